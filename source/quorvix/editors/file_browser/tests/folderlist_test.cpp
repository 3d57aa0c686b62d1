/*
 * Checks the folder history as a stack: a pop drops the newest entry and hands back the one
 * beneath it.
 */
#include "folderlist.h"

#include "listbase_types.h"

#include <gtest/gtest.h>
#include <string>

TEST(FolderListTest, PushPopAndDuplicate)
{
  ListBase *list = folderlist_create();
  folderlist_push(list, "/one/");
  folderlist_push(list, "/two/");
  // Pushing the folder already on top adds nothing, so one pop from "/three/" and one more reach
  // "/one/".
  folderlist_push(list, "/two/");
  folderlist_push(list, "/three/");
  ListBase *copy = folderlist_duplicate(list);
  char folder[160] = "";
  folderlist_pop(list, folder);
  EXPECT_STREQ(folder, "/two/");
  folderlist_pop(list, folder);
  EXPECT_STREQ(folder, "/one/");
  folderlist_pop(list, folder);
  EXPECT_STREQ(folder, "/one/") << "nothing left: the folder stays";
  EXPECT_EQ(list->first, nullptr);

  char last[160] = "";
  folderlist_pop(copy, last);
  EXPECT_STREQ(last, "/two/") << "the copy kept all three";
  folderlist_free(list);
  folderlist_free(copy);
}

TEST(FolderListTest, LongNamesAreKeptShort)
{
  ListBase *list = folderlist_create();
  const std::string longname(300, 'x');
  folderlist_push(list, longname.c_str());
  folderlist_push(list, "/a/");
  char folder[160];
  folderlist_pop(list, folder);
  // Of 300 characters 159 remain, which with the terminator fill the 160-byte buffer.
  EXPECT_EQ(std::string(folder), std::string(159, 'x'));
  folderlist_free(list);
}
