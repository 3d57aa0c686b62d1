/*
 * Saves small texts with text_write_file into a folder of the test's own, then checks the bytes on
 * disk, the dirty flag, the reports and what the folder holds. SetUp creates the folder and a
 * report list that stores its messages, and make() points the one Text at a path and gives it
 * lines. The Text borrows its lines, characters and name from the fixture's vectors and string, so
 * these must outlive the save. The last test follows the stored modification time instead of the
 * content.
 */
#include "text_file.h"

#include "QKE_report.h"
#include "QKE_text.h"
#include "QVI_listbase.h"
#include "report_types.h"
#include "text_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

/* A text of the given lines pointing at a file in a fresh folder. */
class TextFileTest : public ::testing::Test {
 protected:
  fs::path dir;
  Text text{};
  std::vector<std::string> src;
  std::vector<TextLine> lines;
  std::string name;
  ReportList reports{};

  void SetUp() override
  {
    dir = fs::temp_directory_path() /
          ("qedtext_file_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left behind by a run that ended before TearDown would upset the counts of
    // files_in_dir().
    fs::remove_all(dir);
    fs::create_directories(dir);
    QKE_report_list_init(&reports, RPT_STORE);
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    fs::remove_all(dir);
  }
  // The lines point into src and the list links into lines, so both vectors get their final size
  // before an address is taken; growing either afterwards would leave dangling pointers. The old
  // list is dropped without a walk, as its links lead into elements that were just reassigned. The
  // dirty flag is set so that a save has something to clear.
  void make(std::vector<std::string> s, const fs::path &path)
  {
    src = std::move(s);
    lines.assign(src.size(), TextLine{});
    text.lines = {};
    for (size_t i = 0; i < src.size(); i++) {
      lines[i].line = src[i].data();
      lines[i].len = int(src[i].size());
      QVI_list_push_back(&text.lines, &lines[i]);
    }
    name = path.string();
    text.name = name.data();
    text.flags = TXT_ISDIRTY;
  }
  static std::string read(const fs::path &p)
  {
    // A file that cannot be opened also reads as an empty string, so the case of one empty line
    // needs the file count as well to show that a file was written.
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string last_report() const
  {
    auto *r = static_cast<Report *>(reports.list.last);
    return r ? r->message : "";
  }
  size_t files_in_dir() const
  {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
  }
};

TEST_F(TextFileTest, LinesAreJoinedByLineFeeds)
{
  struct Case {
    std::vector<std::string> lines;
    std::string bytes;
  };
  // The line feed stands between lines, not after the last: {"a", ""} gives "a\n", so a final
  // newline in the file is an empty last line in the text. A carriage return or an invalid byte
  // passes through unchanged.
  const Case cases[] = {
      {{"a", "b", "c"}, "a\nb\nc"},
      {{"a", ""}, "a\n"},
      {{""}, ""},
      {{"x\r", "\xff\xfe"}, "x\r\n\xff\xfe"},
  };
  for (const Case &c : cases) {
    make(c.lines, dir / "t.py");
    ASSERT_TRUE(text_write_file(&reports, &text));
    EXPECT_EQ(read(dir / "t.py"), c.bytes);
    EXPECT_EQ(text.flags & TXT_ISDIRTY, 0);
    EXPECT_EQ(QKE_text_file_modified(&text), 0) << "just written";
    EXPECT_EQ(files_in_dir(), 1u) << "no temporary file left";
  }
}

TEST_F(TextFileTest, ReplacingKeepsPermissions)
{
  const fs::path p = dir / "script.py";
  std::ofstream(p) << "old";
  // With the usual umask of 022 a newly created file would come out as 0644, so finding 0600 after
  // the save shows that the old file's mode was carried over.
  chmod(p.c_str(), 0600);
  make({"new"}, p);
  ASSERT_TRUE(text_write_file(&reports, &text));
  EXPECT_EQ(read(p), "new");
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TextFileTest, FailedSaveKeepsTheOldFileAndTheFlag)
{
  /* The target is a folder: the rename fails after the bytes are written. */
  const fs::path target = dir / "folder";
  fs::create_directories(target);
  std::ofstream(target / "inside") << "kept";
  make({"a"}, target);
  EXPECT_FALSE(text_write_file(&reports, &text));
  EXPECT_EQ(last_report(), "Unable to save file.");
  EXPECT_EQ(text.flags & TXT_ISDIRTY, TXT_ISDIRTY);
  EXPECT_EQ(read(target / "inside"), "kept");
  // The iterator does not descend, so the one entry is the target folder itself and "inside" is
  // not counted.
  EXPECT_EQ(files_in_dir(), 1u) << "the temporary file is removed";

  make({"a"}, dir / "missing" / "t.py");
  EXPECT_FALSE(text_write_file(&reports, &text));
  EXPECT_EQ(text.flags & TXT_ISDIRTY, TXT_ISDIRTY);

  text.name = nullptr;
  EXPECT_FALSE(text_write_file(&reports, &text)) << "an in-memory text has no file";
}

/* Saving through a link writes the file it names and keeps the link; a pipe is refused, never
 * replaced; each failure names the path and the reason on standard error. */
TEST_F(TextFileTest, SaveFollowsLinksAndRefusesWhatIsNoFile)
{
  const fs::path real = dir / "real.py";
  std::ofstream(real) << "old";
  const fs::path link = dir / "link.py";
  fs::create_symlink(real, link);
  make({"new"}, link);
  ASSERT_TRUE(text_write_file(&reports, &text));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(real), "new");

  const fs::path pipe = dir / "pipe.py";
  // A plain open of a pipe for writing blocks until a reader comes, and there is none here, so the
  // refusal has to come before such an open.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    fs::path path;
    std::string reason;
  } rows[] = {{pipe, "not a regular file"},
              {dir / "missing" / "t.py", "No such file or directory"},
              {real / "t.py", "Not a directory"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.path.string());
    make({"a"}, row.path);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(text_write_file(&reports, &text));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(row.path.string() + ": cannot save the text: " + row.reason),
              std::string::npos)
        << err;
    EXPECT_EQ(last_report(), "Unable to save file.");
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(TextFileTest, IgnoringAChangeOnDiskTakesItsTime)
{
  const fs::path p = dir / "t.py";
  make({"a"}, p);
  ASSERT_TRUE(text_write_file(&reports, &text));
  // Moving the stored time back makes the file on disk look newer, without waiting or touching the
  // file.
  text.mtime -= 100.0;
  EXPECT_EQ(QKE_text_file_modified(&text), 1);
  text_file_modified_ignore(&text);
  EXPECT_EQ(QKE_text_file_modified(&text), 0);
  text.mtime += 1000.0; /* a file older than the stored time is no conflict */
  EXPECT_EQ(QKE_text_file_modified(&text), 0);
  // The stored time is still ahead of the file's here, so the 2 comes from the file being gone and
  // not from comparing times.
  fs::remove(p);
  EXPECT_EQ(QKE_text_file_modified(&text), 2);
}

}  // namespace
