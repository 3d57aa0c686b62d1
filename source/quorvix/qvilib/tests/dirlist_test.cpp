#include "QVI_dirlist.h"

#include "MEM_guardedalloc.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/* A temporary folder with a file of the given size (sparse) and a fixed modification time. */
class DirListTest : public testing::Test
{
protected:
  std::string dir;
  void SetUp() override
  {
    char pattern[] = "/tmp/qvi_dirlist_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    /* Times below are worked out for UTC. */
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void make_file(const std::string &name, long long size)
  {
    const std::string path = dir + "/" + name;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    /* 1700000000 is Tue Nov 14 22:13:20 2023 UTC. */
    const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
  }
  void make_dir(const std::string &name) { ASSERT_EQ(mkdir((dir + "/" + name).c_str(), 0755), 0); }
};

static std::vector<std::string> names_of(const QVIDirEntry *entries, int count)
{
  std::vector<std::string> names;
  for (int i = 0; i < count; i++) {
    names.push_back(entries[i].name);
  }
  return names;
}

TEST_F(DirListTest, SortsFoldersThenFilesInNaturalOrder)
{
  make_file("file10", 1);
  make_file("file2", 1);
  make_file("File1", 1);
  make_file("b", 1);
  make_dir("sub");
  make_dir("Alpha");
  make_dir("dir9");
  make_dir("dir10");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);

  char cwd_before[PATH_MAX], cwd_after[PATH_MAX];
  ASSERT_NE(getcwd(cwd_before, sizeof(cwd_before)), nullptr);
  QVIDirEntry *entries = nullptr;
  const int count = QVI_dir_list(dir.c_str(), &entries);
  ASSERT_NE(getcwd(cwd_after, sizeof(cwd_after)), nullptr);
  EXPECT_STREQ(cwd_before, cwd_after) << "listing changed the working folder";

  ASSERT_NE(entries, nullptr);
  const std::vector<std::string> expected = {".", "..",    "Alpha", "dir9",   "dir10", "sub",
                                             "b", "File1", "file2", "file10", "pipe"};
  EXPECT_EQ(names_of(entries, count), expected);
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(std::string(entries[i].path), dir + "/" + entries[i].name);
    EXPECT_EQ(entries[i].flags, 0u);
    EXPECT_EQ(entries[i].type, entries[i].status.st_mode);
  }
  QVI_dir_list_free(entries, count);
}

TEST_F(DirListTest, FolderWithSeparatorJoinsWithoutDoubling)
{
  make_file("a", 1);
  QVIDirEntry *entries = nullptr;
  const int count = QVI_dir_list((dir + "/").c_str(), &entries);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::string(entries[2].path), dir + "/a");
  QVI_dir_list_free(entries, count);
}

TEST_F(DirListTest, SizeTextsAndDisplayLine)
{
  struct Row {
    const char *name;
    long long size;
    const char *size_text;
    const char *grouped;
  };
  const Row rows[] = {
      {"empty", 0, "0 B", "         0"},
      {"999", 999, "999 B", "       999"},
      {"1000", 1000, "1000 B", "     1 000"},
      {"1024", 1024, "1024 B", "     1 024"},
      {"1500", 1500, "1 KB", "     1 500"},
      {"1048577", 1048577, "1.0 MB", " 1 048 577"},
      {"99999999", 99999999, "95.4 MB", "99 999 999"},
      {"100000000", 100000000, "95.4 MB", " 100000000"},
      {"1073741825", 1073741825LL, "1.00 GB", "1073741825"},
      {"6442450944", 6442450944LL, "6.00 GB", "6442450944"},
  };
  for (const Row &row : rows) {
    make_file(row.name, row.size);
  }
  QVIDirEntry *entries = nullptr;
  const int count = QVI_dir_list(dir.c_str(), &entries);
  ASSERT_EQ(count, int(std::size(rows)) + 2);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const QVIDirEntry *entry = nullptr;
    for (int i = 0; i < count; i++) {
      if (std::string(entries[i].name) == row.name) {
        entry = &entries[i];
      }
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->status.st_size, row.size);
    EXPECT_STREQ(entry->size_text, row.size_text);
    EXPECT_STREQ(entry->time, "22:13");
    EXPECT_STREQ(entry->date, "14-Nov-23");
    EXPECT_EQ(std::string(entry->line),
              std::string("--- --- ---    user 14-Nov-23 22:13 ") + row.grouped + " " + row.name);
  }
  QVI_dir_list_free(entries, count);
}

TEST_F(DirListTest, MissingFolderListsNothing)
{
  QVIDirEntry *entries = reinterpret_cast<QVIDirEntry *>(this);
  testing::internal::CaptureStderr();
  EXPECT_EQ(QVI_dir_list((dir + "/missing").c_str(), &entries), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("missing"), std::string::npos);
  EXPECT_EQ(entries, nullptr);
  QVI_dir_list_free(nullptr, 0);
}
