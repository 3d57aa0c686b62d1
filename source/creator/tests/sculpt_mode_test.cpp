/* Sculpt mode in the running program: `quorvix -b doc.quorv -P script.py -- out.txt` enters and
 * leaves sculpt mode on the start-up document's object through qpy.ops, and a document saved in
 * sculpt mode is read back in it. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct SculptMode : ScriptFolderTest {
  void SetUp() override
  {
    ScriptFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  std::string sculpt(const std::string &document, const std::string &body, Outcome *r_outcome)
  {
    const std::string out =
        script({document}, "ob = qpy.context.active_object\n" + body, r_outcome);
    EXPECT_EQ(r_outcome->out.find("Error Totblock"), std::string::npos) << r_outcome->out;
    return out;
  }
};

TEST_F(SculptMode, EnteredLeftAndReadBackFromADocument)
{
  Outcome r;
  std::string out = sculpt("doc.quorv",
                           "say(ob.type, ob.mode)\n"
                           "say(sorted(qpy.ops.sculpt.sculptmode_toggle()), ob.mode)\n"
                           "say(sorted(qpy.ops.sculpt.set_persistent_base()))\n"
                           "say(sorted(qpy.ops.sculpt.sculptmode_toggle()), ob.mode)\n"
                           "say(sorted(qpy.ops.sculpt.sculptmode_toggle()), ob.mode)\n"
                           "say(sorted(qpy.ops.wm.save_mainfile(path=sys.argv[-1].replace("
                           "'out.txt', 'out.quorv'))))\n",
                           &r);
  EXPECT_EQ(out,
            "MESH OBJECT\n"
            "['FINISHED'] SCULPT\n"
            "['FINISHED']\n"
            "['FINISHED'] OBJECT\n"
            "['FINISHED'] SCULPT\n"
            "['FINISHED']\n")
      << r.err;
  ASSERT_TRUE(std::filesystem::exists(folder / "out.quorv")) << r.err;

  out = sculpt("out.quorv",
               "say(ob.mode)\n"
               "say(sorted(qpy.ops.sculpt.sculptmode_toggle()), ob.mode)\n",
               &r);
  EXPECT_EQ(out, "SCULPT\n['FINISHED'] OBJECT\n") << r.err;
}

} // namespace
