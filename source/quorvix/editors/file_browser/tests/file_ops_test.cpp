#include "file_ops.h"
#include "file_browser_test_folder.h"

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
  std::snprintf(full, sizeof(full), "%s9", std::string(78, 'a').c_str());
  EXPECT_FALSE(file_name_number_add(full, 1)) << "a name that would not fit stays";
  EXPECT_EQ(std::string(full), std::string(78, 'a') + "9");
}
