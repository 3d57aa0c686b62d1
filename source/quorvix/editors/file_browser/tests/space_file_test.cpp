/* The list a browser lets go of when an undo keeps the interface: still readable by the last
 * draw's buttons, freed at the next refresh or with the space. */
#include "file_browser_test_space.h"
#include "file_intern.h"
#include "filelist.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

using SpaceFileUndoTest = FileBrowserSpaceTest;

TEST_F(SpaceFileUndoTest, ReleasedListStaysReadableUntilTheNextRefresh)
{
  make_file("a.png");
  make_file("b.txt");
  file_space_refresh(C, &area);
  ASSERT_NE(space.files, nullptr);
  const size_t shown = MEM_blocks_in_use();
  FileList *old = space.files;

  file_space_undo_release(reinterpret_cast<SpaceLink *>(&space));

  EXPECT_EQ(space.files, nullptr);
  EXPECT_EQ(space.folders_prev, nullptr);
  ASSERT_GE(old->entry_count, 2);
  EXPECT_NE(filelist_find_visible(old, "b.txt"), -1); /* what a drawn button may still read */
  file_space_refresh(C, &area);
  ASSERT_NE(space.files, nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), shown); /* the old list freed, the new one read */
}

TEST_F(SpaceFileUndoTest, ReleasedListIsFreedWithTheSpace)
{
  make_file("a.png");
  const size_t before = MEM_blocks_in_use();
  file_space_refresh(C, &area);
  file_space_undo_release(reinterpret_cast<SpaceLink *>(&space));
  file_space_undo_release(reinterpret_cast<SpaceLink *>(&space)); /* nothing left to hand */

  file_space_free(reinterpret_cast<SpaceLink *>(&space));

  EXPECT_EQ(space.params, nullptr);
  EXPECT_LT(MEM_blocks_in_use(), before); /* the lists and the parameters are gone */
  space.params = MEM_calloc_struct<FileSelectParams>("test params"); /* for TearDown */
}
