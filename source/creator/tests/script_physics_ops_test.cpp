/* The physics buttons' operators from scripts, end to end: `quorvix -b doc.quorv -P ops.py`
 * adds and removes particle systems in and out of particle edit mode, and bakes every cache of
 * the scene with the console progress of background mode. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace
{

// Runs the particle-system and cache-baking operators in a real background process and judges them
// by what comes back. Each case starts from its own copy of the start-up document, so nothing one
// script adds can reach the next. Results travel two ways: values the script says come back as a
// string, while console output is read from the captured standard output in Outcome.
struct ScriptPhysicsOps : ScriptFolderTest {
  void SetUp() override
  {
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
};

// Both systems are made HAIR before the mode is toggled. Removing one of two leaves the object in
// PARTICLE_EDIT; removing the second brings the count to 0 and the mode back to OBJECT.
TEST_F(ScriptPhysicsOps, RemovingTheLastSystemLeavesParticleEditMode)
{
  Outcome r;
  const std::string out =
      script({"doc.quorv"},
             "ob = [o for o in qpy.data.objects if o.type == 'MESH'][0]\n"
             "qpy.context.scene.objects.active = ob\n"
             "say(qpy.ops.object.particle_system_add(), qpy.ops.object.particle_system_add())\n"
             "for ps in ob.particle_systems:\n"
             "    ps.settings.type = 'HAIR'\n"
             "qpy.ops.particle.particle_edit_toggle()\n"
             "say(len(ob.particle_systems), ob.mode)\n"
             "qpy.ops.object.particle_system_remove()\n"
             "say(len(ob.particle_systems), ob.mode)\n"
             "qpy.ops.object.particle_system_remove()\n"
             "say(len(ob.particle_systems), ob.mode)\n",
             &r);
  EXPECT_EQ(out, "{'FINISHED'} {'FINISHED'}\n"
                 "2 PARTICLE_EDIT\n"
                 "1 PARTICLE_EDIT\n"
                 "0 OBJECT\n")
      << r.err;
}

TEST_F(ScriptPhysicsOps, BakingAllInBackgroundPrintsItsProgressOnTheConsole)
{
  Outcome r;
  const std::string out =
      script({"doc.quorv"},
             "ob = [o for o in qpy.data.objects if o.type == 'MESH'][0]\n"
             "ob.modifiers.new('Sparks', 'PARTICLE_SYSTEM')\n"
             "qpy.context.scene.frame_end = 4\n"
             "import sys\n"
             "sys.stdout.write('<<')\n"
             "sys.stdout.flush()\n"
             "say(qpy.ops.ptcache.bake_all(bake=True))\n"
             "sys.stdout.write('>>')\n"
             "sys.stdout.flush()\n",
             &r);
  EXPECT_EQ(out, "{'FINISHED'}\n") << r.err;
  // The script flushes after each marker because Python buffers its own standard output;
  // unflushed, a marker could land on the wrong side of the progress text.
  const size_t from = r.out.find("<<"), to = r.out.find(">>");
  // These must stop the test, since the substr arithmetic below means nothing with npos.
  ASSERT_NE(from, std::string::npos) << r.out;
  ASSERT_NE(to, std::string::npos) << r.out;
  const std::string bake = r.out.substr(from + 2, to - from - 2);
  /* Carriage-return-led percentages, right-aligned in three, up to 100, then a line end. */
  std::vector<std::string> progress;
  // Spaces count among the three characters, so a padded one-digit percentage matches as well as
  // 100.
  const std::regex line("\rbake: ([ 0-9]{3})%");
  for (auto it = std::sregex_iterator(bake.begin(), bake.end(), line);
       it != std::sregex_iterator(); ++it)
  {
    progress.push_back((*it)[1]);
  }
  // back() and front() below need at least one element.
  ASSERT_FALSE(progress.empty()) << bake;
  EXPECT_EQ(progress.back(), "100") << bake;
  EXPECT_EQ(progress.front().size(), 3u);
  const size_t last = bake.rfind("\rbake: 100%");
  EXPECT_NE(bake.find('\n', last), std::string::npos) << "a final line end";
}

}  // namespace
