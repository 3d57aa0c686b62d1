/* The preferences space type: its regions, their types and duplicating its record. */
#include "ED_preferences.h"

#include "MEM_guardedalloc.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <gtest/gtest.h>

#include <cstring>

// Registers the type anew for each test and frees the registered space types afterwards, so no
// test sees another's state.
class UserprefSpaceFixture : public ::testing::Test
{
protected:
  SpaceType *st = nullptr;
  void SetUp() override
  {
    ED_spacetype_userpref();
    st = QKE_spacetype_find_by_id(SPACE_USERPREF);
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use st without
    // checking it.
    ASSERT_NE(st, nullptr);
  }
  void TearDown() override
  {
    QKE_spacetypes_free();
  }
};

TEST_F(UserprefSpaceFixture, TypeAndRegionTypes)
{
  EXPECT_STREQ(st->name, "Userpref");
  EXPECT_EQ(st->listener, nullptr);
  EXPECT_EQ(st->refresh, nullptr);
  auto *header = static_cast<ARegionType *>(st->regiontypes.first);
  ASSERT_NE(header, nullptr);
  auto *main = header->next;
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(header->regionid, RGN_TYPE_HEADER);
  EXPECT_EQ(header->minsizey, 26);
  EXPECT_EQ(header->prefsizey, 26) << "the layout gives a header its preferred height";
  // This is the three header flags combined. The main region's value below shows ED_KEYMAP_UI to
  // be 0x1, so the other two contribute 0x42.
  EXPECT_EQ(header->keymapflag, 0x43);
  EXPECT_EQ(main->regionid, RGN_TYPE_WINDOW);
  EXPECT_EQ(main->keymapflag, 0x1);
  EXPECT_EQ(main->paneltypes.first, nullptr) << "panels come only from scripts";
}

TEST_F(UserprefSpaceFixture, NewSpaceHasHeaderThenMain)
{
  SpaceLink *sl = st->create(nullptr);
  ASSERT_NE(sl, nullptr);
  EXPECT_EQ(sl->spacetype, SPACE_USERPREF);
  auto *header = static_cast<ARegion *>(sl->regionbase.first);
  ASSERT_NE(header, nullptr);
  ASSERT_NE(header->next, nullptr);
  EXPECT_EQ(header->regiontype, RGN_TYPE_HEADER);
  EXPECT_EQ(header->alignment, 2);
  EXPECT_EQ(header->next->regiontype, RGN_TYPE_WINDOW);
  // The allocator's block header sits directly in front of the data, so stepping back by one
  // header reaches the allocation's name.
  EXPECT_STREQ((reinterpret_cast<const MEM_BlockHeader *>(sl) - 1)->name, "inituserpref");

  auto *spref = reinterpret_cast<SpaceUserPref *>(sl);
  // Gives the record some non-zero content, so the byte comparison also covers a user-set field.
  std::strcpy(spref->filter, "theme");
  SpaceLink *copy = st->duplicate(sl);
  EXPECT_EQ(std::memcmp(copy, sl, sizeof(SpaceUserPref)), 0);
  // The copy is freed as a bare block because its list points at the same regions as the original;
  // they are freed once, through sl.
  MEM_free_block(copy);
  QVI_list_free_links(&sl->regionbase);
  MEM_free_block(sl);
}
