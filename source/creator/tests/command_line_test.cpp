/* The program's command line, run as the built executable: exit statuses and the exact texts
 * of the options; and the background interrupt handler, in a child process. */

#include "creator_intern.h"
#include "run_program.h"

#include "QKE_global.h"
#include "QKE_main.h"

#include "QVI_args.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include <gtest/gtest.h>
#include <array>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Nearly every test here starts the real program in a fresh temporary folder holding a copy of the
// start-up document, then checks the exit status, both output streams and the files left in the
// folder. The fixture makes and removes that folder, so tests share nothing on disk, though the
// rows of one table do share it. Options act in the order given, which is why the argument lists
// put the document before what changes its scene. The permission, interrupt and build string tests
// call the program's own functions instead, so they have to reset or isolate the global state they
// touch. The last tests load the rendered pictures and compare pixels.
extern char **environ;

namespace
{

// Collects output until read returns 0 or an error. The end of a pipe is only reported once every
// copy of its writing end is closed, so the caller must close its own copy first or this blocks
// for good.
std::string read_all(int fd)
{
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0) {
    text.append(buffer, size_t(n));
  }
  return text;
}

// One folder and one document per test. Tests build the expected messages from these two paths, so
// both have to be spelled exactly as the program prints them.
struct CommandLine : testing::Test {
  std::filesystem::path folder;
  std::string doc;

  void SetUp() override
  {
    // mkdtemp writes the chosen name over the six X characters in place, so the pattern has to be
    // a modifiable string and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_cli_XXXXXX").string();
    folder = mkdtemp(pattern.data());
    // The temporary directory may be reached through a symbolic link. Resolving it makes the
    // folder match what a program running inside it gets as its current directory, and the printed
    // absolute paths are compared with it character by character.
    folder = std::filesystem::canonical(folder);
    doc = (folder / "doc.quorv").string();
    std::filesystem::copy_file(QV_STARTUP_DOC, doc);
  }
  void TearDown() override
  {
    // The overload with an error code doesn't throw, so a file that can't be removed doesn't turn
    // into a test failure.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // Runs from the test's folder, so a bare "doc.quorv" in the arguments names the copy made in
  // SetUp.
  Outcome run(const std::vector<std::string> &args) { return run_quorvix(args, folder); }
};

bool contains(const std::string &text, const std::string &part)
{
  return text.find(part) != std::string::npos;
}

TEST_F(CommandLine, VersionHelpAndEngineListExitAtOnce)
{
  const Outcome version = run({"-v"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can only match at the very start, so this is a prefix test: it yields 0
  // on a match and npos otherwise.
  EXPECT_EQ(version.out.rfind("Quorvix 2.52 (sub 5) Build\n", 0), 0u) << version.out;
  for (const char *line : {"\tbuild date: ", "\tbuild time: ", "\tbuild revision: ",
                           "\tbuild platform: Linux\n", "\tbuild type: "}) {
    EXPECT_TRUE(contains(version.out, line)) << line;
  }
  // The title line and the five tabbed lines make 6 line ends, so an extra line fails here even
  // though each expected one was found.
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 6) << version.out;

  const Outcome help = run({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "      [1-64], 0 for systems processor count.\n"));
  EXPECT_TRUE(contains(help.out, "Usage: quorvix [args ...] [file] [args ...]\n"));
  EXPECT_TRUE(help.out.ends_with("    \"quorvix -b test.quorv -o /tmp -f 1\" works as expected.\n\n"));

  const Outcome engines = run({"-b", "-E", "help"});
  EXPECT_EQ(engines.status, 0);
  // The whole output is compared: listing the engines ends the run without the "Quorvix quit" line
  // that other background runs close with.
  EXPECT_EQ(engines.out, "\tQUORVIX_RENDER\n\tQUORVIX_GAME\n");
}

TEST_F(CommandLine, BackgroundLoadsTheDocumentAndQuits)
{
  const std::string read_line = "read quorv: " + doc + "\n";
  const struct {
    const char *name;
    std::vector<std::string> args;
    bool loads;
  } rows[] = {
      {"-b first", {"-b", "doc.quorv"}, true},
      {"-b after the document", {"doc.quorv", "-b"}, true},
      {"-B", {"-B", "doc.quorv"}, true},
      {"nothing after -- loads", {"-b", "--", "doc.quorv"}, false},
      {"start-up document only", {"-b"}, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome r = run(row.args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared as two booleans so that rows which must not load the document are checked as
    // strictly as those which must.
    EXPECT_EQ(contains(r.out, read_line), row.loads) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nQuorvix quit\n")) << r.out;
    EXPECT_FALSE(contains(r.out + r.err, "Error Totblock")) << r.out << r.err;
  }
}

/* A damaged document is refused with one line that names it and says why; nothing else about
 * it is printed (before, the reader's reason went to standard output without the file, and the
 * refusal named the file without the reason). */
TEST_F(CommandLine, RefusedDocumentIsOneLineWithThePathAndTheReason)
{
  std::ifstream in(doc, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Guards the table below: half of a tiny or empty file would not test a document that breaks off
  // midway.
  ASSERT_GT(bytes.size(), 1000u);
  /* The structure schema is the last block before the end: damage its "TYPE" mark. */
  std::string bad_schema = bytes;
  // The same four letters may occur earlier in the document's data, so the search runs from the
  // end. Only one byte changes, giving "XYPE", and the length stays the same, so the file is still
  // complete and just the mark is wrong.
  const size_t type_mark = bad_schema.rfind("TYPE");
  ASSERT_NE(type_mark, std::string::npos);
  bad_schema[type_mark] = 'X';
  const struct {
    const char *name;
    std::string bytes;
    std::string reason;
  } rows[] = {
      {"cut before the schema", bytes.substr(0, bytes.size() / 2), "File incomplete"},
      {"not a document", std::string(64, 'Q'), "File is not a Quorvix file"},
      {"damaged schema", bad_schema, "File has a damaged structure schema: TYPE error in SDNA file"},
  };
  // Every row overwrites the same bad.quorv, so the refusal has the same path each time and only
  // the reason differs.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = (folder / "bad.quorv").string();
    write_text_file(path, row.bytes);
    const Outcome r = run({"-b", "bad.quorv"});
    EXPECT_EQ(r.status, 1);
    /* The sanitizer build's leak-check footer is not the program's. */
    std::istringstream lines(r.err);
    int said = 0;
    for (std::string line; std::getline(lines, line);) {
      // Counts the lines that are the program's own. Blank lines, lines starting with a dash or a
      // space and the "Suppressions" line belong to the footer. The refusal starts with an
      // absolute path, so it begins with a slash and counts as 1.
      said += !(line.empty() || line[0] == '-' || line[0] == ' ' || line.starts_with("Suppressions"));
    }
    EXPECT_EQ(said, 1) << r.err;
    EXPECT_TRUE(r.err.starts_with(path + ": cannot load the document: " + row.reason)) << r.err;
    EXPECT_FALSE(contains(r.out, "Error")) << r.out;
    EXPECT_FALSE(contains(r.out, "refused")) << r.out;
  }
}

TEST_F(CommandLine, PlaybackWithoutBackgroundEndsAtOnce)
{
  // No -b is given, yet nothing may be printed: the run has to end before it tries to open a
  // display, which would fail with status 1 as in OptionSpellings.
  const Outcome r = run({"-a", "doc.quorv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(CommandLine, SceneOptionsActOnTheLoadedDocument)
{
  /* Frame numbers are clamped to 300000; the frames render and save into the output path. */
  const Outcome frame =
      run({"-b", "doc.quorv", "-o", "//f_", "-F", "PNG", "-x", "1", "-j", "5", "-j", "0", "-f",
           "400000"});
  // A leading "//" stands for the folder of the loaded document, so "//f_" becomes the test folder
  // plus "f_". Frame 400000 is clamped to 300000, whose six digits are written in full, while
  // smaller numbers are padded to four.
  EXPECT_TRUE(contains(frame.out, "Saved: " + (folder / "f_300000.png").string())) << frame.out;
  EXPECT_EQ(frame.status, 0) << frame.err;

  // The start -5 becomes 0 and the step 400000 becomes 300000, so the first step from frame 0
  // already passes the end at 12. Exactly one frame is due, and the absence of r_0001.png shows
  // that the step was obeyed.
  const Outcome range = run({"-b", "doc.quorv", "-o", "//r_", "-F", "PNG", "-x", "1", "-s", "-5",
                             "-e", "12", "-j", "400000", "-a"});
  EXPECT_TRUE(contains(range.out, "Saved: " + (folder / "r_0000.png").string())) << range.out;
  EXPECT_FALSE(std::filesystem::exists(folder / "r_0001.png"));

  /* Without a document the start-up document's scene is current. */
  const std::string startup_out = (folder / "s_").string();
  // The range runs from 3 to 2, which is empty, but -f names its own frame and renders it anyway.
  // The output path is absolute because no document was named for "//" to refer to.
  const Outcome startup = run({"-b", "-o", startup_out, "-F", "PNG", "-s", "3", "-e", "2", "-f", "1"});
  EXPECT_FALSE(contains(startup.out, "no quorv loaded")) << startup.out;
  EXPECT_TRUE(contains(startup.out, "Saved: " + (folder / "s_0001.png").string())) << startup.out;
  EXPECT_EQ(startup.status, 0) << startup.err;

  // With nothing after it, -f reports the missing value on standard output and the run still
  // succeeds. A value that is present but malformed fails the run instead, as
  // ValuesThatAreNotNumbersFailNamingTheOptionAndTheValue checks.
  const Outcome missing_values = run({"-b", "doc.quorv", "-f"});
  EXPECT_TRUE(contains(missing_values.out, "\nError: frame number must follow '-f'.\n"));
  EXPECT_EQ(missing_values.status, 0);
}

TEST_F(CommandLine, PassFourMessagesInArgumentOrder)
{
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::string printed;
  } rows[] = {
      {"-e without a value", {"-b", "doc.quorv", "-e"}, "\nError: frame number must follow '-e'.\n"},
      {"-j without a value", {"-b", "doc.quorv", "-j"},
       "\nError: number of frames to step must follow '-j'.\n"},
      {"-F unknown", {"-b", "doc.quorv", "-F", "GIF"},
       "\nError: Format from '-F' not known or not compiled in this release.\n"},
      {"-x neither 0 nor 1", {"-b", "doc.quorv", "-x", "2"},
       "\nError: Use '-x 1' or '-x 0' To set the extension option.\n"},
      {"-g assignment without value", {"-b", "-g", "fixedtime", "="},
       "error: argument assignment (fixedtime) without value.\n"},
      {"-S without a name", {"-b", "-S"}, "\nError: Scene name must follow '-S'.\n"},
      {"-P without a script", {"-b", "-P"}, "\nError: you must specify a Python script after '-P '.\n"},
  };
  // The exit status is left out on purpose of these checks: it differs between rows, since a
  // refused value such as "-x 2" fails the run while a missing one does not.
  // RefusedValuesFailTheRunAndClampedOnesAreSaid covers the refused ones.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome r = run(row.args);
    EXPECT_TRUE(contains(r.out, row.printed)) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nQuorvix quit\n")) << "processing goes on";
  }
}

TEST_F(CommandLine, ValuesThatAreNotNumbersFailNamingTheOptionAndTheValue)
{
  // The whole value has to be a number: "1x" must not pass as 1, nor "2.5" as 2. In the -p row
  // only the third of four values is bad, and the run has no -b, so the error has to come from
  // reading the arguments.
  const struct {
    const char *option;
    const char *value;
    std::vector<std::string> args;
  } rows[] = {
      {"-f", "abc", {"-b", "-f", "abc"}},
      {"-f", "1x", {"-b", "-o", "//n_", "-F", "PNG", "-f", "1x"}},
      {"-f", "", {"-b", "-o", "//n_", "-f", ""}},
      {"-f", "-", {"-b", "-o", "//n_", "-f", "-"}},
      {"-s", "abc", {"-b", "doc.quorv", "-s", "abc"}},
      {"-e", "2.5", {"-b", "doc.quorv", "-e", "2.5"}},
      {"-j", "x", {"-b", "doc.quorv", "-j", "x"}},
      {"-t", "four", {"-b", "-t", "four"}},
      {"-p", "abc", {"-p", "1", "2", "abc", "4"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.option) + " " + row.value);
    const Outcome r = run(row.args);
    EXPECT_NE(r.status, 0);
    // The option is expected in single quotes and the value in double quotes, so the two checks
    // can't be met by the same piece of text.
    EXPECT_TRUE(contains(r.err, std::string("'") + row.option + "'")) << r.err;
    EXPECT_TRUE(contains(r.err, std::string("\"") + row.value + "\"")) << r.err;
    EXPECT_FALSE(contains(r.out, "Fra:")) << "nothing renders: " << r.out;
    EXPECT_FALSE(contains(r.out, "Saved:")) << r.out;
  }
  /* Signs and numbers past the int range are still numbers (clamped as before). */
  const Outcome signed_frame = run({"-b", "-o", "//p_", "-F", "PNG", "-x", "1", "-f", "+2"});
  EXPECT_EQ(signed_frame.status, 0) << signed_frame.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "p_0002.png")) << signed_frame.out;
  // Twenty digits are too many even for a 64-bit integer, so this also covers overflow during
  // conversion: the value has to end at the upper limit, 300000, and not wrap round.
  const Outcome huge = run({"-b", "-o", "//h_", "-F", "PNG", "-x", "1", "-f", "99999999999999999999"});
  EXPECT_EQ(huge.status, 0) << huge.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "h_300000.png")) << huge.out;
}

TEST_F(CommandLine, UnsavableOutputNamesThePathAndTheReasonAndSavesNothing)
{
  /* A folder nobody can make, root included: its parent is a file. */
  std::ofstream(folder / "file") << "x";
  struct Row {
    std::string prefix;
    std::string reason;
  };
  std::vector<Row> rows = {{(folder / "file" / "dir" / "r_").string(), "Not a directory"}};
  /* The literal missing folder, where this user cannot make it. */
  if (access("/", W_OK) != 0 && !std::filesystem::exists("/nonexistent")) {
    rows.push_back({"/nonexistent/dir/r_", "No such file or directory"});
  }
  for (const Row &row : rows) {
    SCOPED_TRACE(row.prefix);
    const Outcome r = run({"-b", "-o", row.prefix, "-F", "PNG", "-f", "1"});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(contains(r.out, "Saved:")) << r.out;
    EXPECT_TRUE(contains(r.err, "Render error: cannot save " + row.prefix + "0001.png: " +
                                    row.reason + "\n"))
        << r.err;
    /* The library's own errors reach standard error too. */
    EXPECT_FALSE(contains(r.out, "Unable to create directory")) << r.out;
  }
  // Uses rows[0], so the row with the file in place of a folder has to stay first. The message
  // names the path that blocks the way, not the folder that was asked for.
  EXPECT_TRUE(contains(run({"-b", "-o", rows[0].prefix, "-F", "PNG", "-f", "1"}).err,
                       "Unable to create directory: " + (folder / "file").string() +
                           ": Not a directory\n"));
  // A failed save may leave no partly written file under a temporary name either. This looks at
  // the top level of the folder only.
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

/* A frame whose write is cut short (a full disk; here a file size limit the child inherits) is
 * an error naming the file and the reason in every still format, and the frame already saved
 * under that name stays whole. */
TEST_F(CommandLine, OutputCutShortIsAnErrorAndKeepsTheSavedFrame)
{
  // EXR and MULTILAYER share the extension "exr". The format is part of the prefix below, so their
  // frames still get different names and can't overwrite each other.
  const struct {
    const char *format;
    const char *extension;
  } rows[] = {{"PNG", "png"},   {"JPEG", "jpg"},   {"TGA", "tga"},   {"BMP", "bmp"},
              {"EXR", "exr"},   {"HDR", "hdr"},    {"IRIS", "rgb"},  {"CINEON", "cin"},
              {"DPX", "dpx"},   {"MULTILAYER", "exr"}};
  // Each format runs twice with the same arguments: first freely, to get a good frame, then under
  // a shell that limits file size. Ignoring XFSZ survives exec, so a write past the limit fails
  // with "File too large" and the program can report it, where the signal would otherwise kill it.
  // Since exec replaces the shell, the status is the program's own.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.format);
    const std::string prefix = (folder / (std::string("cut_") + row.format + "_")).string();
    const std::filesystem::path frame = prefix + "0001." + row.extension;
    const Outcome whole = run({"-b", "doc.quorv", "-o", prefix, "-F", row.format, "-x", "1", "-f",
                               "1"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string saved = read_text_file(frame);
    // The limit of 2 blocks means 1024 or 2048 bytes, depending on whether the shell counts in
    // blocks of 512 or 1024. A frame above 2048 bytes is cut short in both cases; a smaller one
    // might fit and the second run would succeed.
    ASSERT_GT(saved.size(), size_t(2048));
    /* Standard output goes to a device, past the limit's reach. */
    const Outcome cut = run_program(
        "/bin/sh",
        {"-c", "ulimit -f 2; trap '' XFSZ; exec \"$0\" \"$@\" > /dev/null", QV_QUORVIX_EXE, "-b",
         "doc.quorv", "-o", prefix, "-F", row.format, "-x", "1", "-f", "1"},
        folder);
    EXPECT_NE(cut.status, 0) << cut.err;
    EXPECT_TRUE(contains(cut.err, "Render error: cannot save " + frame.string() +
                                      ": File too large\n"))
        << cut.err;
    // Comparing inside EXPECT_TRUE keeps the bytes of a whole picture out of the failure message.
    EXPECT_TRUE(read_text_file(frame) == saved) << "the saved frame changed";
  }
  /* A movie cut short names itself and the reason too. */
  for (const char *format : {"AVIRAW", "AVIJPEG"}) {
    SCOPED_TRACE(format);
    const std::string prefix = (folder / (std::string("cut_") + format + "_")).string();
    // Same shell line as above: the executable becomes $0 and the arguments after it "$@", so they
    // reach the program unchanged, spaces included.
    const Outcome cut = run_program(
        "/bin/sh",
        {"-c", "ulimit -f 2; trap '' XFSZ; exec \"$0\" \"$@\" > /dev/null", QV_QUORVIX_EXE, "-b",
         "doc.quorv", "-o", prefix, "-F", format, "-x", "1", "-f", "1"},
        folder);
    EXPECT_NE(cut.status, 0) << cut.err;
    // A movie's name carries the first and last frame of a range, here 0001_0250, even though -f
    // asks for a single frame.
    const std::string movie = prefix + "0001_0250.avi: ";
    const size_t at = cut.err.find(movie);
    ASSERT_NE(at, std::string::npos) << cut.err;
    // The search starts at the movie's name, so a reason printed earlier for something else
    // doesn't count.
    EXPECT_NE(cut.err.find(": File too large\n", at), std::string::npos) << cut.err;
  }
}

/* A frame too small to render (below 2 pixels, a movie below 16) renders nothing: the run
 * fails after saying so, and no file is made. */
TEST_F(CommandLine, FramesTooSmallToRenderFailTheRun)
{
  // The size that counts is the one after the percentage: 4 at 25 % is 1 pixel, below 2; 15 at 100
  // % stays 15 and 16 at 50 % is 8, both below the 16 a movie needs.
  const struct {
    const char *format;
    int size, percentage;
  } rows[] = {{"PNG", 4, 25}, {"AVIRAW", 15, 100}, {"AVIJPEG", 16, 50}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.format);
    // Rewritten for each row. The script has to run before the frame is rendered, so -P stands
    // ahead of -f in the arguments.
    write_text_file(folder / "small.py",
                    "import qpy\n"
                    "r = qpy.context.scene.render\n"
                    "r.resolution_x = r.resolution_y = " + std::to_string(row.size) + "\n"
                    "r.resolution_percentage = " + std::to_string(row.percentage) + "\n");
    const std::string prefix = (folder / (std::string("small_") + row.format + "_")).string();
    const Outcome r =
        run({"-b", "doc.quorv", "-P", "small.py", "-o", prefix, "-F", row.format, "-f", "1"});
    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "ERROR: Image too small\n")) << r.out;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
      // Only names starting with "small_" are output. The script small.py lives in the same folder
      // and doesn't match because of the underscore.
      EXPECT_EQ(entry.path().filename().string().rfind("small_", 0), std::string::npos)
          << entry.path();
    }
  }
}

TEST_F(CommandLine, RenderSettingsAreTakenSilently)
{
  const Outcome r = run({"-b", "doc.quorv", "-o", "//render_", "-F", "PNG", "-x", "1", "-E",
                         "QUORVIX_RENDER", "-S", "Scene", "-t", "2", "-g", "nomipmap", "-s", "1",
                         "-e", "1", "-a"});
  // The read message has to be the very first output, so nothing may be printed ahead of it,
  // whichever settings follow.
  EXPECT_TRUE(r.out.starts_with("read quorv: " + doc + "\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "Saved: " + (folder / "render_0001.png").string() + " Time: "))
      << r.out;
  EXPECT_TRUE(r.out.ends_with("\nQuorvix quit\n")) << r.out;
  EXPECT_FALSE(contains(r.out + r.err, "Error Totblock")) << r.out << r.err;
}

TEST_F(CommandLine, OptionSpellings)
{
  // The option is accepted in capitals, and the document after it must still load, so it is
  // neither taken for a file name nor allowed to swallow the next argument.
  const Outcome noaudio = run({"-b", "-NOAUDIO", "doc.quorv"});
  EXPECT_EQ(noaudio.status, 0) << noaudio.out << noaudio.err;
  EXPECT_TRUE(contains(noaudio.out, "read quorv: " + doc + "\n"));

  // Unlike -v, the capital -V is no option. It is taken as a document name relative to the current
  // folder, and the run fails because no such file exists.
  const Outcome v_upper = run({"-b", "-V"});
  EXPECT_TRUE(contains(v_upper.out, "read quorv: " + (folder / "-V").string() + "\n"))
      << v_upper.out;
  EXPECT_TRUE(contains(v_upper.err, (folder / "-V").string() + ": cannot load the document"));
  EXPECT_EQ(v_upper.status, 1);

  // The count is checked before anything is opened, so the message about the four values is the
  // complete output.
  const Outcome geometry = run({"-p", "1", "2", "3"});
  EXPECT_EQ(geometry.status, 1);
  EXPECT_EQ(geometry.out, "-p requires four arguments\n");

  // Without -b a window is needed. Only the end of standard error is compared, because the lines
  // before it come from another layer.
  const Outcome no_display = run({"doc.quorv"});
  EXPECT_EQ(no_display.status, 1);
  /* The window-system layer says why first. */
  EXPECT_TRUE(no_display.err.ends_with("cannot open display (use -b)\n")) << no_display.err;
}

TEST_F(CommandLine, DebugPrintsTheArgumentsAndWaitsAtTheEnd)
{
  const Outcome r = run({"-b", "-d"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("Quorvix 2.52 (sub 5) Build\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "argv[1] = -b\nargv[2] = -d\n")) << r.out;
  // The prompt comes after the quit line, so with -d the output no longer ends with "Quorvix quit"
  // as in other background runs.
  EXPECT_TRUE(r.out.ends_with("\nQuorvix quit\npress enter key to exit...\n\n")) << r.out;
}

/* The document's window manager keeps its windows in background mode too: the script runs
 * with the first one in its context (window-bound operators such as save-as need it). */
TEST_F(CommandLine, ScriptRunsWithTheDocumentsFirstWindow)
{
  const Outcome r = run({"-b", "doc.quorv", "-P", "s.py"});
  EXPECT_FALSE(contains(r.err, "running with missing context data")) << r.err;
}

TEST_F(CommandLine, OverlongDocumentPathIsRefusedNotCut)
{
  // 300 characters, before the folder is even put in front. A shortened path could name a
  // different file, so the program must not get as far as printing a read line.
  const std::string name(300, 'a');
  const Outcome r = run({"-b", name});
  EXPECT_TRUE(contains(r.err, "path too long")) << r.err;
  EXPECT_FALSE(contains(r.out, "read quorv:")) << r.out;
  EXPECT_EQ(r.status, 1);
}

/* The options after a document that cannot be loaded act as with no document: before, they
 * rendered and changed the start-up scene in its place. A document named after it is taken. */
TEST_F(CommandLine, OptionsAfterARefusedDocumentActAsWithNoDocument)
{
  // The file missing.quorv is never created. In the first four rows the options find no document
  // to act on; in the last one doc.quorv follows, so the same kind of options work again and a
  // frame is rendered.
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::string printed;
    bool renders;
  } rows[] = {
      {"-f", {"-b", "missing.quorv", "-f", "1"}, "\nError: no quorv loaded. cannot use '-f'.\n",
       false},
      {"-a", {"-b", "missing.quorv", "-a"}, "\nError: no quorv loaded. cannot use '-a'.\n", false},
      {"-o", {"-b", "missing.quorv", "-o", "//x_"}, "\nError: no quorv loaded. cannot use '-o'.\n",
       false},
      {"-F", {"-b", "missing.quorv", "-F", "PNG"},
       "\nError: no quorv loaded. order the arguments so '-F ' is after the quorv is loaded.\n",
       false},
      {"a document after it",
       {"-b", "missing.quorv", "doc.quorv", "-o", "//d_", "-F", "PNG", "-x", "1", "-f", "1"},
       "read quorv: " + doc + "\n", true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome r = run(row.args);
    // Holds for the last row too: a later document that loads and renders does not clear the
    // failure of the first.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, (folder / "missing.quorv").string() + ": cannot load the document"))
        << r.err;
    EXPECT_TRUE(contains(r.out, row.printed)) << r.out;
    EXPECT_EQ(contains(r.out, "Saved:"), row.renders) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nQuorvix quit\n")) << r.out;
  }
  // Checked after the loop, since only the last row may render. "//d_" resolves to the folder of
  // the document that did load.
  EXPECT_TRUE(std::filesystem::exists(folder / "d_0001.png"));
}

/* A value an option refuses leaves the setting as it was, says so, and fails the run (before,
 * the run ended with status 0); a number outside an option's range is used clamped, said in one
 * line, and the run succeeds. */
TEST_F(CommandLine, RefusedValuesFailTheRunAndClampedOnesAreSaid)
{
  // The table separates two outcomes. Threads outside 0-64 are refused, so 65 gives status 1,
  // while frame numbers are pulled to the nearest limit and give status 0: a start of -5 becomes
  // 0, a step of 0 becomes 1. For -f negative frames are valid, so its lower limit is -300000 and
  // not 0. An empty range fails with -a, as there is no frame to render.
  const struct {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } rows[] = {
      {"-F unknown", {"-F", "GIF"}, 1,
       "\nError: Format from '-F' not known or not compiled in this release.\n", ""},
      {"-x neither 0 nor 1", {"-x", "2"}, 1,
       "\nError: Use '-x 1' or '-x 0' To set the extension option.\n", ""},
      {"-t above 64", {"-t", "65"}, 1, "Error, threads has to be in range 0-64\n", ""},
      {"-t below 0", {"-t", "-1"}, 1, "Error, threads has to be in range 0-64\n", ""},
      {"-E no such engine", {"-E", "NO_SUCH"}, 1, "",
       "'-E' NO_SUCH: no such render engine (-E help lists them)\n"},
      {"-S no such scene", {"-S", "NoSuch"}, 1, "",
       "'-S' NoSuch: no such scene, the current one stays\n"},
      {"-t in range", {"-t", "0", "-t", "64"}, 0, "", ""},
      {"-s below 0", {"-s", "-5"}, 0, "", "'-s' -5 is outside 0..300000, 0 is used\n"},
      {"-e above the last frame", {"-e", "300001"}, 0, "",
       "'-e' 300001 is outside 0..300000, 300000 is used\n"},
      {"-j 0", {"-j", "0"}, 0, "", "'-j' 0 is outside 1..300000, 1 is used\n"},
      {"-f past the int range", {"-o", "//h_", "-F", "PNG", "-f", "-99999999999999999999"}, 0, "",
       "'-f' -99999999999999999999 is outside -300000..300000, -300000 is used\n"},
      {"-a from a start after the end", {"-o", "//r_", "-F", "PNG", "-s", "5", "-e", "2", "-a"}, 1,
       "", "'-a': the start frame 5 is after the end frame 2, no frame rendered\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The document comes first in every run, so the row's options act on a loaded scene and don't
    // stop at "no quorv loaded".
    std::vector<std::string> args = {"-b", "doc.quorv"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_TRUE(contains(r.out, row.out)) << r.out;
    EXPECT_TRUE(contains(r.err, row.err)) << r.err;
    // A row that expects no message must also not report a clamp. This is what checks that 0 and
    // 64, the two ends of the thread range, are taken as they are.
    if (row.err.empty()) {
      EXPECT_FALSE(contains(r.err, " is outside ")) << r.err;
    }
    EXPECT_TRUE(r.out.ends_with("\nQuorvix quit\n")) << "processing goes on: " << r.out;
  }
}

/* Pass 1 alone, in this process: the script permission. */
TEST(PassOne, AutomaticScriptsAreOffUnlessAsked)
{
  // The last of -Y and -y wins, and whatever follows "--" is not read as an option, so a -Y there
  // must not grant the permission.
  const struct {
    const char *name;
    std::vector<const char *> args;
    bool autoexec;
  } rows[] = {
      {"default", {"quorvix"}, false},
      {"-Y", {"quorvix", "-Y"}, true},
      {"-Y then -y", {"quorvix", "-Y", "-y"}, false},
      {"-Y after --", {"quorvix", "--", "-Y"}, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The flags are global and would carry a -Y over from the row before, so each row starts from
    // fresh globals.
    QKE_globals_init();
    SystemParameters *system = nullptr;
    bArgs *ba = QVI_args_create(int(row.args.size()), row.args.data());
    cli_options_register(nullptr, ba, &system);
    QVI_args_parse(ba, 1, nullptr, nullptr);
    QVI_args_free(ba);
    EXPECT_EQ((QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC) != 0, row.autoexec);
    QKE_main_destroy(QKE_globals.main);
    // Cleared so that the global does not keep pointing to the data just destroyed.
    QKE_globals.main = nullptr;
  }
}

/* The handler in a child whose standard output is a pipe. */
TEST(InterruptHandler, FirstBreaksSecondKills)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The second interrupt is meant to end the process, so it has to happen in a child, or it would
  // take the test program with it.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Done before the handler is installed, so all its text goes into the pipe.
    dup2(fds[1], STDOUT_FILENO);
    startup_interrupt_handler_install();
    raise(SIGINT);
    // raise returns only after the handler has run, so the flag can be read at once. Codes 10 and
    // 11 tell the two failures apart: the first interrupt set no break, or the second one did not
    // kill. _exit leaves without running the rest of the tests or flushing output copied from the
    // parent.
    if (QKE_globals.break_flag != 1) {
      _exit(10);
    }
    raise(SIGINT);
    _exit(11);
  }
  // The child holds its own copy of the writing end. Were this one left open, read_all would wait
  // for ever.
  close(fds[1]);
  const std::string out = read_all(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The kill is an orderly exit with status 2. Death by the signal itself would fail here, before
  // the status is looked at.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(out, "\nSent an internal break event. Press ^C again to kill Quorvix\n"
                 "\nQuorvix killed\n");
}

TEST(BuildStrings, SurroundingQuotesAreRemoved)
{
  // The quotes are removed in the global array itself, so the old text is copied first and put
  // back at the end with its terminating zero, hence size() + 1. Without that, a repeated run of
  // this test would fail at its first check.
  const std::string saved = build_platform;
  /* The configured strings carry quotes until start-up removes them. */
  EXPECT_EQ(build_platform[0], '"');
  creator_build_strings_unquote();
  EXPECT_NE(build_platform[0], '"');
  EXPECT_NE(build_platform[std::strlen(build_platform) - 1], '"');
  std::memcpy(build_platform, saved.c_str(), saved.size() + 1);
}

} // namespace

namespace
{
/* R, G, B of the pixel x, y counted from the top left. */
std::array<int, 3> pixel_from_top(const ImBuf *ibuf, int x, int y)
{
  // The picture is stored with its bottom row first, so y is flipped: in a 480 by 270 picture, y
  // 95 is stored row 174 and the pixel at x 220 has index 174 * 480 + 220 = 83740. The index
  // counts whole pixels, so the cast to bytes comes after the addition.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(
      ibuf->byte_pixels + size_t(ibuf->height - 1 - y) * ibuf->width + x);
  return {p[0], p[1], p[2]};
}

/* Frame 1 of the start-up scene at 25 %: the grey world in the corners, the lit cube inside. */
void expect_lit_cube(const ImBuf *ibuf)
{
  // 25 % of 1920 by 1080. The fixed pixel positions below are valid for this size only.
  EXPECT_EQ(ibuf->width, 480);
  EXPECT_EQ(ibuf->height, 270);
  /* The world's 0.25 horizon through sRGB. */
  for (const auto &[x, y] : {std::pair{0, 0}, {479, 0}, {0, 269}, {479, 269}}) {
    // 0.25 encodes to about 0.537 in sRGB, and 0.537 * 255 is 137. The tolerance of 1 leaves room
    // for rounding.
    for (int channel : pixel_from_top(ibuf, x, y)) {
      EXPECT_NEAR(channel, 137, 1) << "corner " << x << ", " << y;
    }
  }
  /* The top face, lit by the lamp above it: grey, and not the background. */
  const std::array<int, 3> top = pixel_from_top(ibuf, 220, 95);
  EXPECT_EQ(top[0], top[1]);
  EXPECT_EQ(top[1], top[2]);
  // The face may be darker or lighter than the background, so the distance is tested: 128 or less,
  // or 146 or more. The next check then rules out a face that is almost black.
  EXPECT_GT(std::abs(top[0] - 137), 8) << top[0];
  EXPECT_GT(top[0], 40) << "the top face is lit";
}
} // namespace

TEST_F(CommandLine, StartUpSceneRendersALitCube)
{
  // The same frame is rendered with 1 thread and with 15 under different prefixes, so both files
  // exist side by side for the comparison.
  const Outcome one = run({"-b", "-o", (folder / "t1_").string(), "-F", "PNG", "-t", "1", "-f", "1"});
  const Outcome many =
      run({"-b", "-o", (folder / "t15_").string(), "-F", "PNG", "-t", "15", "-f", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_TRUE(contains(one.out, "Fra:1 Mem:")) << one.out;
  EXPECT_TRUE(contains(one.out, "Saved: " + (folder / "t1_0001.png").string() + " Time: "))
      << one.out;

  // Loading pictures in this process needs the library started here; it is shut down only after
  // both pictures are released.
  IMB_library_init();
  /* The files' text chunks carry the render date, so the pixels are compared. */
  ImBuf *ibuf = IMB_imbuf_load_file((folder / "t1_0001.png").c_str(), 0);
  ImBuf *threaded = IMB_imbuf_load_file((folder / "t15_0001.png").c_str(), 0);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_NE(threaded, nullptr);
  // Has to stop the test on a mismatch: memcmp below takes its length from the first picture and
  // would read past the end of a smaller second one.
  ASSERT_EQ(ibuf->width * ibuf->height, threaded->width * threaded->height);
  // 4 bytes per pixel, so 480 * 270 * 4 = 518400 bytes have to be identical. That is why only one
  // of the two pictures is then checked for its content.
  EXPECT_EQ(std::memcmp(ibuf->byte_pixels, threaded->byte_pixels,
                        size_t(ibuf->width) * ibuf->height * 4),
            0)
      << "the thread count changes the picture";
  IMB_imbuf_release(threaded);
  expect_lit_cube(ibuf);
  IMB_imbuf_release(ibuf);
  IMB_library_exit();
}

TEST_F(CommandLine, DefaultDocumentRendersBesideItself)
{
  // The document is given by its absolute path here, and "//render_" still has to resolve to the
  // folder it lies in.
  const Outcome o = run({"-b", doc, "-o", "//render_", "-F", "PNG", "-f", "1"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string file = (folder / "render_0001.png").string();
  EXPECT_TRUE(contains(o.out, "Fra:1 Mem:")) << o.out;
  EXPECT_TRUE(contains(o.out, "Saved: " + file + " Time: ")) << o.out;
  IMB_library_init();
  ImBuf *ibuf = IMB_imbuf_load_file(file.c_str(), 0);
  ASSERT_NE(ibuf, nullptr) << file;
  // 3 channels of 8 bits. The file has no alpha even though the loaded pixels take 4 bytes each.
  EXPECT_EQ(ibuf->planes, 24) << "RGB without alpha";
  expect_lit_cube(ibuf);
  IMB_imbuf_release(ibuf);
  IMB_library_exit();
}
