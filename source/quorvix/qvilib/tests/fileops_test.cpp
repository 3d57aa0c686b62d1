/*
 * Exercises file and folder helpers on real files: queries, delete, copy, rename, touch, gzip,
 * line reading and folder creation. The fixture makes a temporary folder for each test and routes
 * error reports into g_reported, which tests compare with the exact expected text. Some failures
 * are printed to standard error instead, and those tests capture that stream around the call.
 * Return conventions differ between the helpers: delete and copy give 0 for success, while touch
 * and folder creation give a true value.
 */
#include "QVI_fileops.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"
#include "QVI_linklist.h"
#include "qv_test_fsync.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

// Global because the callback receives just the message and has no argument through which a test
// could pass its own list.
static std::vector<std::string> g_reported;

static void capture_report(const char *message)
{
  // The vector keeps a copy of the text, so it does not matter how long the message buffer lives
  // after the call.
  g_reported.push_back(message);
}

// The stream is closed when the function returns, so the content is in the file before the helper
// under test opens it.
static void write_file(const std::string &path, const std::string &content)
{
  std::ofstream out(path, std::ios::binary);
  out << content;
}

static std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Sets access and modification time to the same whole second. Tests use it to get a known age
// without sleeping.
static void set_mtime(const std::string &path, time_t seconds)
{
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

static time_t mtime_of(const std::string &path)
{
  struct stat st;
  // A function that returns a value cannot use the ASSERT macros, so this check does not stop the
  // test.
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mtime;
}

/* A fresh temporary folder per test, with reports captured. */
class FileOpsTest : public testing::Test
{
protected:
  std::string dir;
  void SetUp() override
  {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qvi_fileops_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    g_reported.clear();
    QVI_set_error_callback(capture_report);
  }
  void TearDown() override
  {
    // The callback is process-wide state. Setting it back to null sends reports to standard error
    // again, which the first ErrorReport test relies on for its opening message.
    QVI_set_error_callback(nullptr);
    // Removes links themselves and does not follow them, so tests may leave links in the folder
    // that point elsewhere.
    std::filesystem::remove_all(dir);
  }
  std::string at(const std::string &name) const { return dir + "/" + name; }
};

// A message without a newline gets one on standard error, and one that already ends in a newline
// does not get a second. The callback receives the text as it was passed.
TEST(ErrorReport, GoesToTheCallbackOrElseToStandardError)
{
  g_reported.clear();
  testing::internal::CaptureStderr();
  QVI_report_error("no callback yet");
  QVI_set_error_callback(capture_report);
  QVI_report_error("kept");
  QVI_set_error_callback(nullptr);
  QVI_report_error("no callback again\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no callback yet\nno callback again\n");
  EXPECT_EQ(g_reported, std::vector<std::string>{"kept"});
}

// Path and reason are inserted before a closing full stop, newline or both. With errno EACCES and
// no path, "Failed to open /d for writing." becomes "Failed to open /d for writing: Permission
// denied." A null path or a zero errno leaves its part out.
TEST(ErrorReport, PathAndReasonJoinTheMessageBeforeItsEnding)
{
  struct Row {
    const char *name;
    const char *message;
    const char *path;
    int errnum;
    const char *expected;
  };
  const Row rows[] = {
      {"path and reason", "Unable to delete file", "/d/f", ENOENT,
       "Unable to delete file: /d/f: No such file or directory"},
      {"before the newline", "Unable to create directory\n", "/d", EEXIST,
       "Unable to create directory: /d: File exists\n"},
      {"before the full stop", "Failed to open /d for writing.", nullptr, EACCES,
       "Failed to open /d for writing: Permission denied."},
      {"full stop and newline", "Error reading file /d.\n", nullptr, EIO,
       "Error reading file /d: Input/output error.\n"},
      {"neither", "Plain.", nullptr, 0, "Plain."},
  };
  QVI_set_error_callback(capture_report);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    g_reported.clear();
    QVI_report_error_path(row.message, row.path, row.errnum);
    EXPECT_EQ(g_reported, std::vector<std::string>{row.expected});
  }
  QVI_set_error_callback(nullptr);

  testing::internal::CaptureStderr();
  QVI_error_print("/d", EACCES, "Unable to remove %s", "directory");
  // 5000 characters are meant to overflow the line buffer, which must not cost the final newline.
  QVI_error_print(nullptr, 0, "%s", std::string(5000, 'x').c_str());
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
            "Unable to remove directory: /d: Permission denied\n");
  /* A line too long for the buffer is cut but still ends the line. */
  EXPECT_EQ(printed.back(), '\n');
  // One newline for each of the two calls, so the cut line is neither split nor run into the
  // other.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2);
}

// A plain stat of "file.txt/" fails because the name is not a folder, so the row with a trailing
// separator passes just when separators are dropped first. The root is the exception: dropping its
// separator would leave an empty path.
TEST_F(FileOpsTest, ExistsModeAndFolderTests)
{
  write_file(at("file.txt"), "x");
  ASSERT_EQ(mkdir(at("sub").c_str(), 0755), 0);
  struct Row {
    const char *name;
    std::string path;
    int exists, is_dir;
  };
  const Row rows[] = {
      {"file", at("file.txt"), 1, 0},
      {"file with trailing separator", at("file.txt") + "/", 1, 0},
      {"folder", at("sub"), 1, 1},
      {"folder with separators", at("sub") + "//", 1, 1},
      {"root keeps its separator", "/", 1, 1},
      {"missing", at("missing"), 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A mode of 0 stands for a path that does not exist, as existing files have nonzero type bits.
    EXPECT_EQ(QVI_path_file_mode(row.path.c_str()) != 0, row.exists != 0);
    EXPECT_EQ(QVI_path_is_dir(row.path.c_str()), row.is_dir);
  }
  EXPECT_EQ(QVI_path_exists(at("file.txt").c_str()), 1);
  EXPECT_EQ(QVI_path_exists(at("missing").c_str()), 0);
  EXPECT_TRUE(S_ISREG(QVI_path_file_mode(at("file.txt").c_str())));
}

TEST_F(FileOpsTest, SizesAreSixtyFourBit)
{
  write_file(at("small"), std::string(1500, 'b'));
  EXPECT_EQ(QVI_file_size(at("small").c_str()), 1500);
  // A missing file gives -1, which keeps it apart from an empty file of size 0.
  EXPECT_EQ(QVI_file_size(at("missing").c_str()), -1);

  /* Sparse, so the 5 GiB cost no disk space. */
  const int fd = open(at("big").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // 5 GiB is 5368709120 bytes. Cut to 32 bits it would read as 1 GiB, so a narrow type anywhere on
  // the way shows up as a wrong size.
  const int64_t five_gib = int64_t(5) << 30;
  ASSERT_EQ(ftruncate(fd, off_t(five_gib)), 0);
  EXPECT_EQ(QVI_file_size_fd(fd), five_gib);
  close(fd);
  EXPECT_EQ(QVI_file_size(at("big").c_str()), five_gib);
  EXPECT_EQ(QVI_file_size_fd(-1), -1);
}

TEST_F(FileOpsTest, IsOlderComparesModificationTimes)
{
  write_file(at("old"), "1");
  write_file(at("new"), "2");
  // The times are set by hand because two files written in a row can carry the same timestamp.
  // Older means strictly older: a file compared with itself gives 0, and so does a missing file.
  set_mtime(at("old"), 1000000);
  set_mtime(at("new"), 2000000);
  EXPECT_EQ(QVI_file_is_older(at("old").c_str(), at("new").c_str()), 1);
  EXPECT_EQ(QVI_file_is_older(at("new").c_str(), at("old").c_str()), 0);
  EXPECT_EQ(QVI_file_is_older(at("old").c_str(), at("old").c_str()), 0);
  EXPECT_EQ(QVI_file_is_older(at("missing").c_str(), at("new").c_str()), 0);
}

// The two flags after the path select folder removal and recursion. A folder that still has
// content is refused without the second flag, and its content must survive the attempt.
TEST_F(FileOpsTest, DeleteFilesAndFolders)
{
  write_file(at("file"), "x");
  EXPECT_EQ(QVI_file_delete(at("file").c_str(), 0, 0), 0);
  EXPECT_FALSE(QVI_path_exists(at("file").c_str()));

  EXPECT_EQ(QVI_file_delete(at("file").c_str(), 0, 0), 1);
  EXPECT_EQ(g_reported, std::vector<std::string>{"Unable to delete file: " + at("file") +
                                                 ": No such file or directory"});

  ASSERT_EQ(mkdir(at("empty").c_str(), 0755), 0);
  EXPECT_EQ(QVI_file_delete(at("empty").c_str(), 1, 0), 0);
  EXPECT_FALSE(QVI_path_exists(at("empty").c_str()));

  ASSERT_EQ(mkdir(at("full").c_str(), 0755), 0);
  write_file(at("full/f"), "x");
  // A failed folder removal is printed to standard error, unlike the failed file removal above,
  // which reaches the callback.
  testing::internal::CaptureStderr();
  EXPECT_EQ(QVI_file_delete(at("full").c_str(), 1, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Unable to remove directory: " + at("full") + ": Directory not empty\n");
  EXPECT_TRUE(QVI_path_exists(at("full/f").c_str()));
}

TEST_F(FileOpsTest, RecursiveDeleteRemovesLinksNotTheirTargets)
{
  write_file(at("outside"), "keep me");
  ASSERT_EQ(mkdir(at("tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(at("tree/a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(at("tree/a/b").c_str(), 0755), 0);
  write_file(at("tree/a/b/f"), "x");
  write_file(at("tree/g"), "y");
  ASSERT_EQ(symlink(at("outside").c_str(), at("tree/a/link").c_str()), 0);
  // This link points to the folder that contains the tree itself. A delete that followed it would
  // reach the file outside and come back into the tree.
  ASSERT_EQ(symlink(dir.c_str(), at("tree/dirlink").c_str()), 0);

  EXPECT_EQ(QVI_file_delete(at("tree").c_str(), 1, 1), 0);
  EXPECT_FALSE(QVI_path_exists(at("tree").c_str()));
  EXPECT_EQ(read_file(at("outside")), "keep me");

  // The tree is already gone, so a second recursive delete has to fail and report it.
  EXPECT_EQ(QVI_file_delete(at("tree").c_str(), 1, 1), 1);
  EXPECT_FALSE(g_reported.empty());
}

// The old target is longer than the source on purpose: without truncation the tail of the old
// content would remain after "short".
TEST_F(FileOpsTest, CopyOverwritesAndFillsInTheName)
{
  write_file(at("src.txt"), "short");
  write_file(at("dst.txt"), "a much longer old content");
  EXPECT_EQ(QVI_file_copy(at("src.txt").c_str(), at("dst.txt").c_str()), 0);
  EXPECT_EQ(read_file(at("dst.txt")), "short");

  ASSERT_EQ(mkdir(at("folder").c_str(), 0755), 0);
  // A target ending in a separator names a folder, and the source's file name is added to it,
  // giving folder/src.txt.
  EXPECT_EQ(QVI_file_copy(at("src.txt").c_str(), (at("folder") + "/").c_str()), 0);
  EXPECT_EQ(read_file(at("folder/src.txt")), "short");

  const std::string big(200000, 'q');
  write_file(at("big"), big);
  EXPECT_EQ(QVI_file_copy(at("big").c_str(), at("big_copy").c_str()), 0);
  EXPECT_EQ(read_file(at("big_copy")), big);
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(FileOpsTest, CopyFailuresReportAndKeepData)
{
  write_file(at("src.txt"), "precious");
  struct Row {
    const char *name;
    std::string source, target;
    const char *reason;
  };
  // Opening the target for writing would empty the source if both are one file, so that case must
  // be caught first. The second row reaches it indirectly: the folder plus the source's name is
  // src.txt again.
  const Row rows[] = {
      {"onto itself", at("src.txt"), at("src.txt"), "Invalid argument"},
      {"onto itself through a folder", at("src.txt"), dir + "/", "Invalid argument"},
      {"missing source", at("missing"), at("dst"), "No such file or directory"},
      {"missing target folder", at("src.txt"), at("no/dst"), "No such file or directory"},
      {"folder as source", dir, at("dst"), "Is a directory"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    g_reported.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(QVI_file_copy(row.source.c_str(), row.target.c_str()), 1);
    // The printed line quotes the target as the caller gave it, even when a file name was added to
    // it. The reason appears just here; the callback gets a fixed sentence.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " Copy from '" + row.source + "' to '" +
                                                          row.target + "' failed: " + row.reason +
                                                          "\n");
    EXPECT_EQ(g_reported, std::vector<std::string>{"Unable to copy file!"});
    // Checked after each row, since a failed copy must not have damaged the source.
    EXPECT_EQ(read_file(at("src.txt")), "precious");
  }
}

TEST_F(FileOpsTest, RenameReplacesAtomically)
{
  write_file(at("a.txt"), "new");
  // The names differ in case alone, and the test needs a file system that treats them as two
  // files.
  write_file(at("A.TXT"), "old");
  EXPECT_EQ(QVI_file_rename_replace(at("a.txt").c_str(), at("A.TXT").c_str()), 0);
  EXPECT_EQ(read_file(at("A.TXT")), "new");
  EXPECT_FALSE(QVI_path_exists(at("a.txt").c_str()));

  // On failure the result is -1 and the existing file stays as it was, whether the source is
  // missing or the destination folder is.
  EXPECT_EQ(QVI_file_rename_replace(at("missing").c_str(), at("A.TXT").c_str()), -1);
  EXPECT_EQ(read_file(at("A.TXT")), "new");

  EXPECT_EQ(QVI_file_rename_replace(at("A.TXT").c_str(), at("no/where").c_str()), -1);
  EXPECT_EQ(read_file(at("A.TXT")), "new");
}

/* What a replacing write renames to: links are seen through, anything but a file is refused. */
TEST_F(FileOpsTest, ReplaceTargetFollowsLinksAndRefusesWhatIsNoFile)
{
  write_file(at("file"), "x");
  ASSERT_EQ(symlink(at("file").c_str(), at("link").c_str()), 0);
  ASSERT_EQ(symlink(at("gone").c_str(), at("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(at("folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink(at("pipe").c_str(), at("pipe_link").c_str()), 0);
  // Result 0 means the target can be replaced and 1 means it exists but is not a regular file. A
  // link to a file resolves to the real path, so the rename would replace the file and keep the
  // link. A dangling link resolves to itself. The target is filled in for refused paths too.
  const struct {
    std::string path;
    int result;
    std::string target;
  } rows[] = {
      {at("new"), 0, at("new")},
      {at("file"), 0, at("file")},
      {at("link"), 0, std::filesystem::canonical(at("file")).string()},
      {at("dangling"), 0, at("dangling")},
      {at("pipe"), 1, at("pipe")},
      {at("pipe_link"), 1, std::filesystem::canonical(at("pipe")).string()},
      {at("folder"), 1, at("folder")},
      {"/dev/null", 1, "/dev/null"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.path);
    char target[4096];
    EXPECT_EQ(QVI_file_replace_target(row.path.c_str(), target, sizeof(target)), row.result);
    EXPECT_EQ(std::string(target), row.target);
  }
  char small[8];
  // Cleared first so that ENAMETOOLONG must come from the call below. The temporary path alone is
  // longer than 8 bytes.
  errno = 0;
  EXPECT_EQ(QVI_file_replace_target(at("file").c_str(), small, sizeof(small)), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(FileOpsTest, TouchUpdatesTimeWithoutChangingContent)
{
  write_file(at("full"), "content");
  write_file(at("empty"), "");
  // Set far in the past so that the update shows even though st_mtime counts whole seconds.
  set_mtime(at("full"), 1000000);
  set_mtime(at("empty"), 1000000);

  EXPECT_EQ(QVI_file_touch(at("full").c_str()), 1);
  EXPECT_EQ(read_file(at("full")), "content");
  EXPECT_GT(mtime_of(at("full")), 1000000);

  // An empty file must still be empty after the touch, and a missing one is created with size 0.
  // The result is 1 for success.
  EXPECT_EQ(QVI_file_touch(at("empty").c_str()), 1);
  EXPECT_EQ(QVI_file_size(at("empty").c_str()), 0);

  EXPECT_EQ(QVI_file_touch(at("created").c_str()), 1);
  EXPECT_EQ(QVI_file_size(at("created").c_str()), 0);

  EXPECT_EQ(QVI_file_touch(at("no/where").c_str()), 0);
}

TEST_F(FileOpsTest, IsWritableLeavesNoTestFileBehind)
{
  write_file(at("exists"), "x");
  EXPECT_EQ(QVI_file_is_writable(at("exists").c_str()), 1);
  // A name that does not exist yet counts as writable if it could be created there, and asking
  // must not leave the file behind. A folder is not a writable file.
  EXPECT_EQ(QVI_file_is_writable(at("new").c_str()), 1);
  EXPECT_FALSE(QVI_path_exists(at("new").c_str()));
  EXPECT_EQ(QVI_file_is_writable(at("no/where").c_str()), 0);
  EXPECT_EQ(QVI_file_is_writable(dir.c_str()), 0);
  // A negative answer is an ordinary result here, not an error to report.
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(FileOpsTest, GzipCopyDecompressesToTheSource)
{
  std::string content;
  for (int i = 0; i < 5000; i++) {
    content += "line " + std::to_string(i) + "\n";
  }
  write_file(at("plain"), content);
  // The log of syncs outlives single tests, so it is emptied to make the count below belong to
  // this call.
  qv_test::syncs().clear();
  ASSERT_EQ(QVI_file_gzip(at("plain").c_str(), at("plain.gz").c_str()), 0);
  /* On disk before success is reported. */
  ASSERT_EQ(qv_test::syncs().size(), 1u);
  EXPECT_EQ(qv_test::syncs()[0].path, std::filesystem::canonical(at("plain.gz")).string());

  const std::string packed = read_file(at("plain.gz"));
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f); /* RFC 1952 magic */
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
  EXPECT_LT(packed.size(), content.size());

  gzFile gz = gzopen(at("plain.gz").c_str(), "rb");
  ASSERT_NE(gz, nullptr);
  // The buffer has 16 bytes to spare, so output longer than the source is seen as a mismatch and
  // not cut to fit. A failed read returns a negative count, which becomes an empty string and
  // fails the comparison.
  std::string unpacked(content.size() + 16, '\0');
  const int got = gzread(gz, unpacked.data(), unsigned(unpacked.size()));
  gzclose(gz);
  unpacked.resize(size_t(got > 0 ? got : 0));
  EXPECT_EQ(unpacked, content);
}

/* Large sources go out as several gzip members; zlib reads them back as one stream. */
TEST_F(FileOpsTest, GzipMembersReadBackAsOneStream)
{
  std::string lines;
  for (int i = 0; i < 5000; i++) {
    lines += "line " + std::to_string(i) + "\n";
  }
  // The text is 48890 bytes long. Members of 1000 bytes give 48 full ones and a last one of 890,
  // while members of half the length end exactly at the end of the source. An empty source must
  // still produce a readable stream.
  struct Case {
    const char *name;
    std::string content;
    size_t member;
  } cases[] = {
      {"several members, the last one short", lines, 1000},
      {"a member boundary at the very end", lines, lines.size() / 2},
      {"empty source", "", 1000},
  };
  // An odd length would leave one byte over for a third member, and the boundary case would no
  // longer test its boundary.
  ASSERT_EQ(lines.size() % 2, 0u);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_file(at("plain"), c.content);
    const int in = open(at("plain").c_str(), O_RDONLY);
    const int out = open(at("plain.gz").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_EQ(QVI_file_gzip_fds_members(in, "plain", out, "plain.gz", c.member), 0);
    gzFile gz = gzopen(at("plain.gz").c_str(), "rb");
    ASSERT_NE(gz, nullptr);
    std::string unpacked(c.content.size() + 16, '\0');
    const int got = gzread(gz, unpacked.data(), unsigned(unpacked.size()));
    // When reading, zlib's gzclose returns an error if the last read stopped in the middle of a
    // stream, so Z_OK also shows that the final member is complete.
    EXPECT_EQ(gzclose(gz), Z_OK);
    unpacked.resize(size_t(got > 0 ? got : 0));
    EXPECT_EQ(unpacked, c.content);
  }
}

TEST_F(FileOpsTest, GzipFailures)
{
  write_file(at("plain"), "x");
  // Trouble with the source gives -2 and trouble with the destination gives -1.
  EXPECT_EQ(QVI_file_gzip(at("missing").c_str(), at("out.gz").c_str()), -2);
  EXPECT_EQ(QVI_file_gzip(at("plain").c_str(), at("no/out.gz").c_str()), -1);
  testing::internal::CaptureStderr();
  // A folder can be opened for reading, and the error comes at the first read. That makes the call
  // fail at a later point than a missing source does.
  EXPECT_EQ(QVI_file_gzip(dir.c_str(), at("dir.gz").c_str()), -2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error reading file " + dir + ": Is a directory.\n");
  /* A cut-off stream is not left to pass for a compressed copy. */
  EXPECT_FALSE(QVI_path_exists(at("dir.gz").c_str()));
  EXPECT_FALSE(QVI_path_exists(at("out.gz").c_str()));
}

// The number of lines is the number of newlines plus one: "a\nb\n" has two newlines and gives "a",
// "b" and an empty line.
TEST_F(FileOpsTest, ReadLinesSplitsAtEveryNewline)
{
  struct Row {
    const char *name;
    std::string content;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"final newline gives an empty line", "a\nb\n", {"a", "b", ""}},
      {"empty file gives one empty line", "", {""}},
      {"no newline", "one", {"one"}},
      {"only newlines", "\n\n", {"", "", ""}},
      {"carriage returns are kept", "x\r\ny", {"x\r", "y"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    write_file(at("text"), row.content);
    LinkNode *lines = QVI_file_read_lines(at("text").c_str());
    // Even an empty file yields a node, which leaves null free to mean that the file could not be
    // read.
    ASSERT_NE(lines, nullptr);
    std::vector<std::string> got;
    for (LinkNode *node = lines; node; node = node->next) {
      got.push_back(static_cast<const char *>(node->value));
    }
    EXPECT_EQ(got, row.lines);
    QVI_file_free_lines(lines);
  }
  EXPECT_EQ(QVI_file_read_lines(at("missing").c_str()), nullptr);
  // Freeing a null list is allowed, so a caller may pass on the result of a failed read.
  QVI_file_free_lines(nullptr);
}

TEST_F(FileOpsTest, CreateFoldersRecursively)
{
  const std::string deep = at("a/b/c/");
  EXPECT_TRUE(QVI_dir_create_recursive(deep.c_str()));
  EXPECT_TRUE(QVI_path_is_dir(at("a/b/c").c_str()));
  // Asking again for folders that exist succeeds without a report.
  EXPECT_TRUE(QVI_dir_create_recursive(deep.c_str()));
  EXPECT_TRUE(g_reported.empty());

  write_file(at("file"), "x");
  // The message names the existing file that blocks the way. Asking for file/sub and asking for
  // file therefore report the same path.
  const std::string file_in_the_way =
      "Unable to create directory: " + at("file") + ": Not a directory\n";
  EXPECT_FALSE(QVI_dir_create_recursive(at("file/sub").c_str()));
  EXPECT_EQ(g_reported, std::vector<std::string>{file_in_the_way});
  g_reported.clear();
  EXPECT_FALSE(QVI_dir_create_recursive(at("file").c_str()));
  EXPECT_EQ(g_reported, std::vector<std::string>{file_in_the_way});

  g_reported.clear();
  // A single name of 300 characters exceeds the 255 that common Linux file systems allow.
  const std::string too_long = at(std::string(300, 'l'));
  EXPECT_FALSE(QVI_dir_create_recursive(too_long.c_str()));
  EXPECT_EQ(g_reported, std::vector<std::string>{"Unable to create directory: " + too_long +
                                                 ": File name too long\n"});
}

TEST_F(FileOpsTest, EnsureParentDirCreatesOnlyTheFolder)
{
  EXPECT_TRUE(QVI_path_ensure_parent_dir(at("p/q/file.txt").c_str()));
  EXPECT_TRUE(QVI_path_is_dir(at("p/q").c_str()));
  EXPECT_FALSE(QVI_path_exists(at("p/q/file.txt").c_str()));
  // A name without a folder part has no parent to create, and that counts as success.
  EXPECT_TRUE(QVI_path_ensure_parent_dir("bare_name.txt"));
}
