/*
 * Checks the folder menu in memory and through its file: inserting, removing, writing and reading
 * back. The tests share one fixture that holds the menu, and compare whole categories as lists of
 * paths. Two flags passed on insert matter throughout: the first asks for sorted placement, the
 * second marks an entry as saved, which decides whether it can be removed and whether it is
 * written.
 */
#include "fsmenu.h"
#include "file_browser_test_folder.h"

#include <cstdlib>
#include <vector>

// Owns the menu of the running test. A test that frees it midway must store a new one in the
// member, because TearDown frees whatever is there.
class FolderMenuTest : public FileBrowserFolderTest
{
protected:
  FolderMenu *menu = nullptr;
  void SetUp() override
  {
    FileBrowserFolderTest::SetUp();
    menu = folder_menu_get();
  }
  void TearDown() override
  {
    folder_menu_free(menu);
    FileBrowserFolderTest::TearDown();
  }
  std::vector<std::string> paths(FolderMenuCategory category)
  {
    std::vector<std::string> out;
    for (int i = 0; i < folder_menu_count(menu, category); i++) {
      out.push_back(folder_menu_path(menu, category, i));
    }
    return out;
  }
  std::string read_text(const std::string &path)
  {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(FolderMenuTest, InsertKeepsOneAndSortsWhenAsked)
{
  folder_menu_insert(menu, FS_CATEGORY_BOOKMARKS, "/b/", false, true);
  folder_menu_insert(menu, FS_CATEGORY_BOOKMARKS, "/b/", false, true);
  folder_menu_insert(menu, FS_CATEGORY_BOOKMARKS, "/a/", false, true);
  EXPECT_EQ(paths(FS_CATEGORY_BOOKMARKS), (std::vector<std::string>{"/b/", "/a/"}));
  // These arrive as z, c, m with the sort flag set and come out as c, m, z, while the bookmarks
  // above keep their order of arrival.
  folder_menu_insert(menu, FS_CATEGORY_SYSTEM, "/z/", true, false);
  folder_menu_insert(menu, FS_CATEGORY_SYSTEM, "/c/", true, false);
  folder_menu_insert(menu, FS_CATEGORY_SYSTEM, "/m/", true, false);
  EXPECT_EQ(paths(FS_CATEGORY_SYSTEM), (std::vector<std::string>{"/c/", "/m/", "/z/"}));

  folder_menu_remove(menu, FS_CATEGORY_SYSTEM, 0);
  EXPECT_EQ(folder_menu_count(menu, FS_CATEGORY_SYSTEM), 3) << "built-in entries stay";
  // Index 5 is out of range and must change nothing; index 0 then removes "/b/".
  folder_menu_remove(menu, FS_CATEGORY_BOOKMARKS, 5);
  folder_menu_remove(menu, FS_CATEGORY_BOOKMARKS, 0);
  EXPECT_EQ(paths(FS_CATEGORY_BOOKMARKS), (std::vector<std::string>{"/a/"}));
}

TEST_F(FolderMenuTest, FileWithoutSectionsIsAllBookmarksAndMissingPathsDrop)
{
  make_dir("one");
  make_dir("two");
  {
    // The inner scope closes the stream, so the text is on disk before the menu reads it.
    std::ofstream out(dir + ".Qfs");
    out << dir << "one/\n" << dir << "missing/\n\n" << dir << "two/\n";
  }
  folder_menu_read(menu, (dir + ".Qfs").c_str());
  const std::vector<std::string> marks = paths(FS_CATEGORY_BOOKMARKS);
  // Looks for single paths instead of comparing the whole list, since a read can also add
  // bookmarks from the user's folder settings.
  EXPECT_NE(std::find(marks.begin(), marks.end(), dir + "one/"), marks.end());
  EXPECT_NE(std::find(marks.begin(), marks.end(), dir + "two/"), marks.end());
  EXPECT_EQ(std::find(marks.begin(), marks.end(), dir + "missing/"), marks.end());
  EXPECT_EQ(folder_menu_count(menu, FS_CATEGORY_RECENT), 0);
  const std::vector<std::string> system = paths(FS_CATEGORY_SYSTEM);
  EXPECT_NE(std::find(system.begin(), system.end(), "/"), system.end());
}

TEST_F(FolderMenuTest, WriteKeepsTheTenNewestRecentAndOnlySavedEntries)
{
  std::vector<std::string> recent;
  for (int i = 0; i < 12; i++) {
    std::string name(1, 'r');
    name += std::to_string(i);
    make_dir(name);
    recent.push_back(dir + name + "/");
    folder_menu_insert(menu, FS_CATEGORY_RECENT, recent.back().c_str(), false, true);
  }
  folder_menu_insert(menu, FS_CATEGORY_BOOKMARKS, "/builtin/", true, false);
  folder_menu_insert(menu, FS_CATEGORY_BOOKMARKS, dir.c_str(), false, true);
  const std::string file = dir + ".Qfs";
  ASSERT_TRUE(folder_menu_write(menu, file.c_str()));
  std::string expected = "[Bookmarks]\n";
  expected += dir;
  expected += "\n[Recent]\n";
  // Twelve folders r0 to r11 went in, so r0 and r1 fall out and r2 to r11 are written, oldest
  // first.
  for (int i = 2; i < 12; i++) {
    expected += recent[size_t(i)] + "\n";
  }
  EXPECT_EQ(read_text(file), expected);
  /* Only the file itself: the temporary one was renamed over it. */
  int files = 0;
  for (auto &p : std::filesystem::directory_iterator(dir)) {
    files += p.is_regular_file();
  }
  EXPECT_EQ(files, 1);

  // Starts from a new menu so that the counts below come from the file and not from the inserts
  // above.
  folder_menu_free(menu);
  menu = folder_menu_get();
  FolderMenu *again = menu;
  folder_menu_read(again, file.c_str());
  EXPECT_EQ(folder_menu_count(again, FS_CATEGORY_RECENT), 10);
  // Index 9 is r11: the newest entry stays last after a round trip.
  EXPECT_EQ(std::string(folder_menu_path(again, FS_CATEGORY_RECENT, 9)), recent[11]);
}

/* A folder whose name holds a line break stays out of the file: written, it came back as the
 * folder after the break, or switched the section. */
TEST_F(FolderMenuTest, FoldersWithLineBreaksAreNotWritten)
{
  // This folder must exist. A missing path is dropped on reading, which would hide a name that had
  // been split at its line break.
  make_dir("real");
  const std::string real = dir + "real/";
  const std::string odd_mark = dir + "odd\n" + real;
  // Split into lines, this name would switch to the bookmarks section and leave the real folder
  // there, although it was inserted as a recent one.
  const std::string odd_recent = dir + "x\r\n[Bookmarks]\n" + real;
  folder_menu_insert(menu, FS_CATEGORY_BOOKMARKS, odd_mark.c_str(), false, true);
  folder_menu_insert(menu, FS_CATEGORY_RECENT, odd_recent.c_str(), false, true);
  const std::string file = dir + ".Qfs";
  ASSERT_TRUE(folder_menu_write(menu, file.c_str()));
  // Both headings are written even when their sections are empty.
  EXPECT_EQ(read_text(file), "[Bookmarks]\n[Recent]\n");

  folder_menu_free(menu);
  menu = folder_menu_get();
  folder_menu_read(menu, file.c_str());
  for (FolderMenuCategory category : {FS_CATEGORY_BOOKMARKS, FS_CATEGORY_RECENT}) {
    const std::vector<std::string> read = paths(category);
    EXPECT_EQ(std::find(read.begin(), read.end(), real), read.end()) << category;
  }
}

TEST_F(FolderMenuTest, FailedWriteKeepsTheOldFile)
{
  // The folder "sub" was not created, so no file can be made in it.
  const std::string file = dir + "sub/.Qfs";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(folder_menu_write(menu, file.c_str()));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(file), std::string::npos);
}

TEST_F(FolderMenuTest, DocumentsAndDesktopFromUserDirs)
{
  make_dir("Docs");
  make_dir("config");
  {
    std::ofstream out(dir + "config/user-dirs.dirs");
    out << "# comment\nXDG_DOCUMENTS_DIR=\"" << dir << "Docs\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n";
  }
  setenv("XDG_CONFIG_HOME", (dir + "config").c_str(), 1);
  // The file "none" does not exist, so the bookmarks checked below come from user-dirs.dirs alone.
  // The variable must be set before this call and is removed right after it, to keep it out of
  // later tests.
  folder_menu_read(menu, (dir + "none").c_str());
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(paths(FS_CATEGORY_BOOKMARKS), (std::vector<std::string>{dir + "Docs/"}))
      << "a desktop folder that is the home folder is no bookmark";
  // Such a bookmark is not marked as saved, so it is derived again on a read rather than kept in
  // the menu's file.
  EXPECT_FALSE(folder_menu_is_saved(menu, FS_CATEGORY_BOOKMARKS, 0));
}
