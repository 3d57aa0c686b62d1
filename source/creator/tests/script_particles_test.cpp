/* Particle settings and systems from scripts, end to end: `quorvix -b doc.quorv -P
 * particles.py -- out.txt` adds a particle system to the document's mesh and drives its
 * settings' frame and path limits, the kinds hair may be drawn as, the extra force field, and
 * the reassignment of settings with their users; and hair dynamics, whose cloth data is made
 * once, runs on the system's cache and comes back from a saved document. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct ScriptParticles : ScriptFolderTest {
  void SetUp() override
  {
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
};

TEST_F(ScriptParticles, SettingsAndSystemsOfAMeshEmitter)
{
  Outcome r;
  const std::string out =
      script({"doc.quorv"},
             "ob = [o for o in qpy.data.objects if o.type == 'MESH'][0]\n"
             "ob.modifiers.new('Sparks', 'PARTICLE_SYSTEM')\n"
             "ps = ob.particle_systems[0]\n"
             "s = ps.settings\n"
             "s.frame_end = 100\n"
             "s.frame_start = 150\n"
             "s.lifetime = 50\n"
             "say(s.frame_start, s.frame_end)\n"
             "s.path_start, s.path_end = 0.25, 0.5\n"
             "s.abs_path_time = True\n"
             "say(s.path_start, s.path_end)\n"
             "s.abs_path_time = False\n"
             "say(round(s.path_start, 4), round(s.path_end, 4))\n"
             "s.type = 'HAIR'\n"
             "fails(lambda: setattr(s, 'draw_as', 'DOT'))\n"
             "s.draw_as = 'PATH'\n"
             "say(s.draw_as, s.force_field_2 == s.force_field_2, s.force_field_2.type)\n"
             "other = qpy.data.particles.new('Other')\n"
             "before = s.users, other.users\n"
             "ps.settings = other\n"
             "say(s.users - before[0], other.users - before[1], ps.settings.name)\n"
             "ps.vertex_group_size = 'Missing'\n"
             "say(repr(ps.vertex_group_size), len(ps.targets), ps.active_particle_target)\n",
             &r);
  EXPECT_EQ(out, "100.0 100.0\n"
                 "112.5 125.0\n"
                 "0.25 0.5\n"
                 "TypeError: qpy_struct: item.attr = val: enum \"DOT\" not found in ('NONE', "
                 "'RENDER', 'PATH')\n"
                 "PATH True NONE\n"
                 "-1 1 Other\n"
                 "'' 0 None\n")
      << r.err;
}

TEST_F(ScriptParticles, HairDynamicsClothDataIsMadeOnceAndSaved)
{
  Outcome r;
  const std::string saved = (folder / "hair.quorv").string();
  std::string out =
      script({"doc.quorv"},
             "ob = [o for o in qpy.data.objects if o.type == 'MESH'][0]\n"
             "ob.modifiers.new('Hair', 'PARTICLE_SYSTEM')\n"
             "ps = ob.particle_systems[0]\n"
             "ps.settings.type = 'HAIR'\n"
             "say(ps.cloth)\n"
             "ps.hair_dynamics = True\n"
             "c = ps.cloth\n"
             "say(c.settings.goal_spring, c.settings.pin_cloth,\n"
             "    c.collision_settings.enable_self_collision, c.point_cache == ps.point_cache)\n"
             "c.settings.mass = 2.5\n"
             "ps.hair_dynamics = False\n"
             "ps.hair_dynamics = True\n"
             "say(ps.cloth == c)\n"
             "qpy.ops.wm.save_mainfile(path=r'" +
                 saved + "')\n",
             &r);
  EXPECT_EQ(out, "None\n0.0 True False True\nTrue\n") << r.err;

  out = script({"hair.quorv"},
               "ps = [o for o in qpy.data.objects if o.type == 'MESH'][0].particle_systems[0]\n"
               "say(ps.hair_dynamics, ps.cloth.settings.mass, ps.cloth.settings.goal_spring,\n"
               "    ps.cloth.point_cache == ps.point_cache)\n",
               &r);
  EXPECT_EQ(out, "True 2.5 0.0 True\n") << r.err;
}

/* Script lines that give the document's mesh a hair system, apply settings to its settings ps,
 * and grow the hair at frame 1. */
std::string grow_hair(const std::string &settings)
{
  return "scene = qpy.data.scenes[0]\n"
         "ob = [o for o in scene.objects if o.type == 'MESH'][0]\n"
         "ob.modifiers.new('Hair', 'PARTICLE_SYSTEM')\n"
         "ps = ob.particle_systems[0]\n"
         "ps.settings.type = 'HAIR'\n" +
         settings +
         "scene.set_frame(1)\n"
         "ob.create_mesh(scene, True, 'PREVIEW')\n";
}

/* Grown hair keeps its strands as keys from the root (the hair-space origin) out, with weights
 * falling from 1; hair dynamics then steps the strands frame by frame. */
TEST_F(ScriptParticles, GrownHairHasKeysFromItsRootOut)
{
  Outcome r;
  const std::string out =
      script({"doc.quorv"},
             grow_hair("ps.settings.amount = 3\n"
                       "ps.settings.hair_step = 4\n") +
                 "for p in ps.particles:\n"
                 "    say(len(p.hair), tuple(p.hair[0].location), [round(k.weight, 2) for k in p.hair])\n"
                 "ps.hair_dynamics = True\n"
                 "for f in (2, 3):\n"
                 "    scene.set_frame(f)\n"
                 "    ob.create_mesh(scene, True, 'PREVIEW')\n"
                 "say(len(ps.particles[0].hair), ps.cloth.point_cache == ps.point_cache)\n",
             &r);
  const std::string strand = "5 (0.0, 0.0, 0.0) [1.0, 0.75, 0.5, 0.25, 0.0]\n";
  EXPECT_EQ(out, strand + strand + strand + "5 True\n") << r.err;
}

/* Grown hair whose settings turn into an emitter: the type change frees the hair keys, and the
 * program quits with no block left over. */
TEST_F(ScriptParticles, HairTurnedEmitterLeavesNoBlocks)
{
  Outcome r;
  const std::string out =
      script({"doc.quorv"},
             grow_hair("ps.settings.amount = 20\n") +
                 "say(len(ps.particles), len(ps.particles[0].hair))\n"
                 "ps.settings.type = 'EMITTER'\n"
                 "scene.set_frame(2)\n"
                 "ob.create_mesh(scene, True, 'PREVIEW')\n"
                 "say(len(ps.particles), len(ps.particles[0].hair))\n",
             &r);
  EXPECT_EQ(out, "20 6\n20 0\n") << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ((r.out + r.err).find("Error Totblock"), std::string::npos) << r.out << r.err;
}

/* Particles emitted from the faces of a mesh that a modifier rebuilds before the particle system
 * are found on those faces through the original indices: none is left at the object's origin,
 * which lies inside the cube at a distance of at least 1 from every face. */
TEST_F(ScriptParticles, EmittersRebuiltByModifiersKeepTheirParticlesOnTheFaces)
{
  Outcome r;
  const std::string out =
      script({"doc.quorv"},
             "scene = qpy.data.scenes[0]\n"
             "ob = [o for o in scene.objects if o.type == 'MESH'][0]\n"
             "for kind in ('EDGE_SPLIT', 'MIRROR', 'ARRAY', 'SOLIDIFY'):\n"
             "    for m in list(ob.modifiers):\n"
             "        ob.modifiers.remove(m)\n"
             "    ob.modifiers.new('M', kind)\n"
             "    ob.modifiers.new('P', 'PARTICLE_SYSTEM')\n"
             "    s = ob.particle_systems[0].settings\n"
             "    s.amount, s.frame_start, s.frame_end, s.normal_factor = 20, 1, 1, 0.0\n"
             "    for f in (1, 2):\n"
             "        scene.set_frame(f)\n"
             "        ob.create_mesh(scene, True, 'PREVIEW')\n"
             "    near = min(sum(c * c for c in p.location) ** 0.5\n"
             "               for p in ob.particle_systems[0].particles)\n"
             "    say(kind, near > 0.99)\n",
             &r);
  EXPECT_EQ(out, "EDGE_SPLIT True\nMIRROR True\nARRAY True\nSOLIDIFY True\n") << r.err;
}

} // namespace
