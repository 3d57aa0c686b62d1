/* Sculpt mode in the running program: `quorvix -b doc.quorv -P sculpt.py -- out.txt` enters and
 * leaves sculpt mode on the start-up document's object through qpy.ops, and a document saved in
 * sculpt mode is read back in it. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

struct SculptMode : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_sculpt_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string script(const std::string &document, const std::string &body, Outcome *r_outcome)
  {
    write_text_file(folder / "sculpt.py", "import sys, qpy\n"
                                          "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n"
                                          "def say(*a):\n"
                                          "    out.write(' '.join(str(x) for x in a) + '\\n')\n"
                                          "ob = qpy.context.active_object\n" +
                                              body + "\nout.close()\n");
    std::filesystem::remove(folder / "out.txt");
    *r_outcome = run_quorvix({"-b", document, "-P", "sculpt.py", "--", "out.txt"}, folder);
    EXPECT_EQ(r_outcome->out.find("Error Totblock"), std::string::npos) << r_outcome->out;
    return read_text_file(folder / "out.txt");
  }
};

TEST_F(SculptMode, EnteredLeftAndReadBackFromADocument)
{
  Outcome r;
  std::string out = script("doc.quorv",
                           "say(ob.type, ob.mode)\n"
                           "say(sorted(qpy.ops.sculpt.sculptmode_toggle()), ob.mode)\n"
                           "say(sorted(qpy.ops.sculpt.set_persistent_base()))\n"
                           "say(sorted(qpy.ops.sculpt.sculptmode_toggle()), ob.mode)\n"
                           "say(sorted(qpy.ops.sculpt.sculptmode_toggle()), ob.mode)\n"
                           "say(sorted(qpy.ops.wm.save_mainfile(path=sys.argv[-1].replace("
                           "'out.txt', 'out.quorv'))))\n",
                           &r);
  EXPECT_EQ(out, "MESH OBJECT\n"
                 "['FINISHED'] SCULPT\n"
                 "['FINISHED']\n"
                 "['FINISHED'] OBJECT\n"
                 "['FINISHED'] SCULPT\n"
                 "['FINISHED']\n")
      << r.err;
  ASSERT_TRUE(std::filesystem::exists(folder / "out.quorv")) << r.err;

  out = script("out.quorv",
               "say(ob.mode)\n"
               "say(sorted(qpy.ops.sculpt.sculptmode_toggle()), ob.mode)\n",
               &r);
  EXPECT_EQ(out, "SCULPT\n['FINISHED'] OBJECT\n") << r.err;
}

} // namespace
