/* The info space's external-data operators and the sound operators from a script in the
 * program: `quorvix -b [doc] -P ops.py -- out.txt`, the sound from a Debian package. */

#include "run_program.h"

#include "qv_test_debian_package.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// Gives each test a fresh temporary folder and runs Python snippets in it through the program. The
// text a snippet passes to say() comes back as the result of script(), while the program's own
// messages are in the Outcome, so a test can check an operator's result and its report separately.
struct ExternalDataProgram : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    // mkdtemp writes the folder's final name over the six X characters, so it needs a string it
    // can modify.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_ext_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override
  {
    std::error_code ec;
    // With an error code given, a folder that cannot be removed does not throw out of TearDown.
    std::filesystem::remove_all(folder, ec);
  }
  /* Runs body on the start-up document (never saved) with say() writing into out.txt. */
  std::string script(const std::string &body, Outcome *r_outcome)
  {
    write_text_file(folder / "ops.py",
                    "import sys, qpy\n"
                    "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n"
                    "def say(*a):\n"
                    "    out.write(' '.join(str(x) for x in a) + '\\n')\n" +
                        body + "\nout.close()\n");
    *r_outcome = run_quorvix({"-b", "-P", "ops.py", "--", "out.txt"}, folder);
    // Checked on every run, and as an expectation, so the script's text is still returned for the
    // test's own comparison.
    EXPECT_EQ(r_outcome->out.find("Error Totblock"), std::string::npos) << r_outcome->out;
    return read_text_file(folder / "out.txt");
  }
};

TEST_F(ExternalDataProgram, PathOperatorsRefuseAnUnsavedDocument)
{
  Outcome r;
  const std::string out = script("say(sorted(qpy.ops.file.make_paths_relative()))\n"
                                 "say(sorted(qpy.ops.file.make_paths_absolute()))\n"
                                 "say(sorted(qpy.ops.file.unpack_all(method='KEEP')))\n",
                                 &r);
  // unpack_all finishes on the same unsaved document, so only the two path operators are refused.
  // sorted() turns each operator's result into a list.
  EXPECT_EQ(out, "['CANCELLED']\n['CANCELLED']\n['FINISHED']\n") << r.err;
  EXPECT_NE(r.out.find("Can't set relative paths with an unsaved quorv file."), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Can't set absolute paths with an unsaved quorv file."), std::string::npos)
      << r.out;
}

TEST_F(ExternalDataProgram, SoundOpenTakesAWaveFileAndRefusesText)
{
  std::string why;
  const std::string root =
      qv_test::debian_package_root(QV_PROGRAM_TEST_CACHE, "lbreakout2-data", &why);
  // Without the package there is no wave file to open, so the test is skipped rather than failed.
  if (root.empty()) {
    GTEST_SKIP() << "the Debian package lbreakout2-data is not available: " << why;
  }
  write_text_file(folder / "notes.txt", "not a sound\n");
  const std::string wav = root + "/usr/share/games/lbreakout2/sounds/damn.wav";
  Outcome r;
  // The text file goes first, so the count of 0 shows that a refused file leaves no sound behind.
  // The path ends up inside a single-quoted Python string and must not contain a quote.
  const std::string out =
      script("say(sorted(qpy.ops.sound.open(path='notes.txt')), len(qpy.data.sounds))\n"
             "say(sorted(qpy.ops.sound.open(path='" + wav + "', cache=True)), "
             "[s.name for s in qpy.data.sounds])\n",
             &r);
  EXPECT_EQ(out, "['CANCELLED'] 0\n['FINISHED'] ['damn.wav']\n") << r.err << r.out;
  EXPECT_NE(r.out.find("Unsupported audio format"), std::string::npos) << r.out;
}

} // namespace
