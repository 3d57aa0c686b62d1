/*
 * Checks the file operations behind the browser on a temporary folder and on plain name buffers.
 * file_new_folder_name only proposes a name, so the test creates the entries itself before asking
 * again, while file_rename_in_folder changes the disk. file_select_matching and
 * file_name_number_add edit the text they are given in place.
 */
#include "file_ops.h"
#include "file_browser_test_folder.h"
#include "filelist.h"

#include <cstring>

using FileOpsTest = FileBrowserFolderTest;

TEST_F(FileOpsTest, NewFolderTakesTheFirstFreeNumber)
{
  char name[FILE_NEW_FOLDER_NAME_MAX];
  ASSERT_TRUE(file_new_folder_name(dir.c_str(), name));
  EXPECT_STREQ(name, "New Folder");
  make_dir("New Folder");
  make_dir("New Folder(1)");
  ASSERT_TRUE(file_new_folder_name(dir.c_str(), name));
  EXPECT_STREQ(name, "New Folder(2)");
  make_file("New Folder(2)");
  ASSERT_TRUE(file_new_folder_name(dir.c_str(), name));
  EXPECT_STREQ(name, "New Folder(3)") << "a file of the name counts as taken too";
}

TEST_F(FileOpsTest, RenameStaysInTheFolderAndNeverReplaces)
{
  // The different sizes tell the two files apart after the renames.
  make_file("a.png", 3);
  make_file("b.png", 5);
  make_dir("sub");
  // The cases run in order on one folder, so a.png is renamed away only after the other cases that
  // start from it. The folder sub exists, so "sub/a.png" is refused for leaving the shown folder
  // and not for a missing target.
  const struct {
    const char *from, *to;
    FileRenameResult result;
  } cases[] = {
      {"a.png", "a.png", FILE_RENAME_UNCHANGED},
      {"a.png", "b.png", FILE_RENAME_REFUSED},
      {"a.png", "../a.png", FILE_RENAME_REFUSED},
      {"a.png", "sub/a.png", FILE_RENAME_REFUSED},
      {"a.png", "..", FILE_RENAME_REFUSED},
      {"..", "up", FILE_RENAME_REFUSED},
      {"missing.png", "c.png", FILE_RENAME_REFUSED},
      {"a.png", "c.png", FILE_RENAME_DONE},
      {"sub", "folder", FILE_RENAME_DONE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(file_rename_in_folder(dir.c_str(), c.from, c.to), c.result);
  }
  EXPECT_EQ(std::filesystem::file_size(dir + "b.png"), 5u) << "the existing name kept its file";
  EXPECT_EQ(std::filesystem::file_size(dir + "c.png"), 3u);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "folder"));
}

TEST_F(FileOpsTest, PatternInTheFileFieldSelectsMatchesAndEmptiesIt)
{
  for (const char *name : {"a.png", "b.png", "c.jpg", "d.PNG"}) {
    make_file(name);
  }
  FileList *list = filelist_create(FILE_BROWSE_FOLDER_DEFAULT);
  filelist_set_dir(list, dir.c_str());
  filelist_read(list);
  filelist_filter_apply(list);
  auto selected = [&](const char *name) {
    return bool(filelist_entry_at(list, filelist_find_visible(list, name))->flags &
                FILE_ENTRY_SELECTED);
  };

  char field[FILE_NEW_FOLDER_NAME_MAX] = "*.tif";
  EXPECT_FALSE(file_select_matching(list, field));
  EXPECT_STREQ(field, "*.tif") << "no match keeps the text";
  // This file exists, so the refusal comes from the missing wildcard and not from a missing match.
  std::strcpy(field, "a.png");
  EXPECT_FALSE(file_select_matching(list, field)) << "a plain name is not a pattern";
  EXPECT_FALSE(selected("a.png"));

  std::strcpy(field, "*.png");
  EXPECT_TRUE(file_select_matching(list, field));
  EXPECT_STREQ(field, "");
  EXPECT_TRUE(selected("a.png"));
  EXPECT_TRUE(selected("b.png"));
  EXPECT_FALSE(selected("c.jpg"));
  EXPECT_FALSE(selected("d.PNG")) << "case counts";
  filelist_free(list);
}

// Leading zeros fix the width: 0100 - 1000 stops at zero and is written 0000. Without them the
// number takes the digits it needs, as in 100 - 1 = 99 or 9 + 1 = 10. A name with no number counts
// from zero, so "shot" becomes "shot1".
TEST(FileNameNumber, IncrementsKeepTheWidth)
{
  const struct {
    const char *name;
    int increment;
    const char *result;
  } cases[] = {
      {"render_0100.png", -100, "render_0000.png"},
      {"render_0100.png", -1000, "render_0000.png"},
      {"render_0100.png", 1, "render_0101.png"},
      {"shot100", -1, "shot99"},
      {"shot10.exr", -1, "shot9.exr"},
      {"shot", 1, "shot1"},
      {"take9.png", 1, "take10.png"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    char name[FILE_NEW_FOLDER_NAME_MAX];
    std::snprintf(name, sizeof(name), "%s", c.name);
    EXPECT_TRUE(file_name_number_add(name, c.increment));
    EXPECT_STREQ(name, c.result);
  }
  char full[FILE_NEW_FOLDER_NAME_MAX];
  // 78 letters and a 9 make 79 characters. Going to 10 would need 80 plus the terminating zero, so
  // the call returns false and leaves the buffer as it was.
  std::snprintf(full, sizeof(full), "%s9", std::string(78, 'a').c_str());
  EXPECT_FALSE(file_name_number_add(full, 1)) << "a name that would not fit stays";
  EXPECT_EQ(std::string(full), std::string(78, 'a') + "9");
}
