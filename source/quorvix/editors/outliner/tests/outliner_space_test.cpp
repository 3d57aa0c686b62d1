/* The space type, its copies and listeners, and the view sizes and row positions the draw
 * leaves for the hit tests. */
#include "ED_outliner.h"
#include "outliner_fixture.h"

#include "MEM_guardedalloc.h"
#include "ED_screen.h"
#include "QKE_screen.h"
#include "WM_notifier_api.h"

#include "notifier_codes.h"
#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

namespace
{

class OutlinerSpace : public OutlinerFixture
{
};

// Frees a space made by outliner_space_new or outliner_space_duplicate. The outliner's own free
// leaves the regions and the struct to its caller, so both follow here. The block goes last
// because the region list is reached through it.
void space_release(SpaceLink *sl)
{
  auto *soops = reinterpret_cast<SpaceOops *>(sl);
  outliner_space_free(sl);
  QVI_list_free_links(&soops->regionbase);
  MEM_free_block(soops);
}

TEST_F(OutlinerSpace, NewSpaceHasHeaderAndListMainRegion)
{
  SpaceLink *sl = outliner_space_new(nullptr);
  auto *soops = reinterpret_cast<SpaceOops *>(sl);
  EXPECT_EQ(soops->spacetype, SPACE_OUTLINER);
  // The order in the list is part of the check: the header comes first and the main region is
  // reached as its next link.
  auto *header = static_cast<ARegion *>(soops->regionbase.first);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->regiontype, RGN_TYPE_HEADER);
  EXPECT_EQ(header->alignment, RGN_ALIGN_BOTTOM);
  ARegion *main = header->next;
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->regiontype, RGN_TYPE_WINDOW);
  EXPECT_EQ(main->v2d.scroll, 0x12);
  EXPECT_EQ(main->v2d.keeptot, 2);
  EXPECT_EQ(main->v2d.keepzoom, 0x303);
  EXPECT_EQ(main->v2d.align, 6);
  EXPECT_EQ(main->v2d.minzoom, 1.0f);
  space_release(sl);
}

TEST_F(OutlinerSpace, SpaceTypeRegistersItsRegionTypes)
{
  ED_spacetype_outliner();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_OUTLINER);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "Outliner");
  // The space type has no listener of its own. The Listeners test below asks the functions of the
  // two regions instead.
  EXPECT_EQ(st->listener, nullptr);
  auto *art = static_cast<ARegionType *>(st->regiontypes.first);
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(art->regionid, RGN_TYPE_WINDOW);
  EXPECT_EQ(art->keymapflag, 0x3);
  ASSERT_NE(art->next, nullptr);
  EXPECT_EQ(art->next->regionid, RGN_TYPE_HEADER);
  EXPECT_EQ(art->next->prefsizey, 26);
  EXPECT_EQ(art->next->keymapflag, 0x53);
  // The registry is looked up by id alone, not through the fixture, so the entry is removed here
  // to keep it from outlasting the test.
  QKE_spacetypes_free();
}

TEST_F(OutlinerSpace, DuplicateKeepsModeAndFilterWithAFreshStore)
{
  Scene *sce = scene("Scene");
  object("Cube", sce);
  SpaceLink *orig = outliner_space_new(nullptr);
  auto *src = reinterpret_cast<SpaceOops *>(orig);
  src->outlinevis = OUTLINER_VISIBLE_LAYERS;
  QVI_str_copy_bounded(src->search_string, "Cu", sizeof(src->search_string));
  outliner_tree_rebuild(src, &bmain, sce);
  // New store elements start closed. Opening the row in the source makes the two spaces differ, so
  // a store shared with the copy would show up as an open row there.
  outliner_store_elem(src, static_cast<TreeElem *>(src->tree.first))->flag &= ~STORE_CLOSED;

  SpaceLink *copy = outliner_space_duplicate(orig);
  auto *dup = reinterpret_cast<SpaceOops *>(copy);
  EXPECT_EQ(dup->outlinevis, OUTLINER_VISIBLE_LAYERS);
  EXPECT_STREQ(dup->search_string, "Cu");
  EXPECT_EQ(dup->tree.first, nullptr);
  EXPECT_EQ(dup->treestore, nullptr);
  // The copy has no rows and no store until this rebuild. Its row then gets a new store element,
  // which is closed, while the source row checked below stays open.
  outliner_tree_rebuild(dup, &bmain, sce);
  EXPECT_TRUE(outliner_element_closed(dup, static_cast<TreeElem *>(dup->tree.first)));
  EXPECT_FALSE(outliner_element_closed(src, static_cast<TreeElem *>(src->tree.first)));
  /* The caller copies the regions; this copy shares none. */
  dup->regionbase = {};
  space_release(copy);
  space_release(orig);
}

TEST_F(OutlinerSpace, Listeners)
{
  // Each code packs category, data and action into one number, which the loop splits with the
  // three masks. Pairs such as 0x12000005 and 0x12000001, or 0x08290000 and 0x08280000, share
  // their leading digits but get different answers, so the category alone does not decide.
  struct Case {
    unsigned code;
    bool main, header;
  };
  const Case cases[] = {
      {0x12000005u, true, false}, /* any data block renamed */
      {0x12000001u, false, false},
      {0x04030000u, true, false},  {0x040c0000u, true, true},  {0x04050000u, false, false},
      {0x05ff0000u, true, false},  {0x09010000u, true, false}, {0x08290000u, true, false},
      {0x08280000u, false, false}, {0x0f070000u, true, true},  {0x06000000u, false, false},
  };
  for (const Case &c : cases) {
    wmNoticeEntry note = {};
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    note.action_part = c.code & NOTIFY_ACTION_MASK;
    EXPECT_EQ(outliner_main_region_listens(&note), c.main) << std::hex << c.code;
    EXPECT_EQ(outliner_header_region_listens(&note), c.header) << std::hex << c.code;
  }
}

TEST_F(OutlinerSpace, ViewSizeByMode)
{
  /* One top row of width 100 and, open, one child at 118. */
  auto *top = MEM_calloc_struct<TreeElem>("tree elem");
  QVI_list_push_back(&soops.tree, top);
  int owner = 0;
  outliner_store_find_or_add(&soops, OE_MODIFIER, top, &owner, 0);
  int w = 0, h = 0, column = 0;
  outliner_view_size(&soops, &w, &h, &column);
  // The width is the 100 of the row plus 162, which goes away once OUTLINER_HIDE_RESTRICT is set
  // below. The height is one row of 19 plus 17.
  EXPECT_EQ(w, 100 + 162);
  EXPECT_EQ(h, 19 + 17);
  soops.flag |= OUTLINER_HIDE_RESTRICT;
  outliner_view_size(&soops, &w, &h, &column);
  EXPECT_EQ(w, 100);

  /* The rows' widest start: 100 plus an indent per open level. */
  soops.outlinevis = OUTLINER_KEYMAPS;
  outliner_view_size(&soops, &w, &h, &column);
  // A tree 100 wide plus a gap of 50 would put the column at 150, but it does not start left of
  // 300 here. The key-map view adds 500 to that, giving 800.
  EXPECT_EQ(w, 800); /* tree 100 wide: column at 300 */
  EXPECT_EQ(column, 300);
  TreeElem *parent = top;
  // Builds one chain of 17 nested rows. All share one owner, so the level serves as the number
  // that keeps their store keys apart. The parent must be opened because rows below a closed one
  // do not count towards the width.
  for (int level = 1; level <= 17; level++) {
    auto *te = MEM_calloc_struct<TreeElem>("tree elem");
    QVI_list_push_back(&parent->subtree, te);
    outliner_store_find_or_add(&soops, OE_MODIFIER, te, &owner, level);
    open(parent);
    parent = te;
  }
  int tree_width = 0;
  outliner_rows_width(&soops, &soops.tree, &tree_width, 0);
  ASSERT_EQ(tree_width, 100 + 17 * 18);
  outliner_view_size(&soops, &w, &h, &column);
  // Now the tree decides: 100 + 17 * 18 = 406, so the column moves to 456. The total is 956 for
  // key maps and 656 for data blocks, which add 200 instead of 500.
  EXPECT_EQ(column, tree_width + 50);
  EXPECT_EQ(w, tree_width + 50 + 500);
  soops.outlinevis = OUTLINER_DATABLOCKS;
  outliner_view_size(&soops, &w, &h, &column);
  EXPECT_EQ(w, tree_width + 50 + 200);
}

TEST_F(OutlinerSpace, RowsOutOfViewKeepTheirPositionButNoWidth)
{
  Scene *sce = scene("Scene");
  for (const char *name : {"a", "b", "c", "d"}) {
    object(name, sce);
  }
  soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
  rebuild(sce);
  View2D v2d = {};
  // Four rows of 19 make the total height of 76, counted downwards from 0.
  v2d.tot = {0, 300, -76, 0};
  /* Only the first row reaches into view. */
  v2d.cur = {0, 300, -19, 0};
  // The layout takes the bottom edge of the first row and lowers it by 19 for each row. After four
  // rows it has gone from -19 to -95, which is the -19 * 5 checked at the end.
  int y = -19;
  outliner_tree_layout(&soops, nullptr, &v2d, &soops.tree, 0, &y, false);
  std::vector<TreeElem *> rows = children(soops.tree);
  ASSERT_EQ(rows.size(), 4u);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(rows[i]->ys, -19.0f * float(i + 1)) << i;
    EXPECT_EQ(rows[i]->xs, 0.0f);
  }
  EXPECT_GE(rows[0]->xend, 36);
  EXPECT_GE(rows[1]->xend, 36); /* its top edge is within two rows of the view */
  // The fourth row lies at -76, too far below the view to be drawn. Its end equals its start, so
  // it has no width, yet its position was still recorded above.
  EXPECT_EQ(rows[3]->xend, short(rows[3]->xs));
  EXPECT_EQ(y, -19 * 5);
}

} // namespace
