/* The layout engine: row sharing and squeezing, alignment, column flows, splits, boxes,
 * absolute areas, alignment groups and the introspection text. */
#include "interface_layout_fixture.h"

#include "MEM_guardedalloc.h"

#include <set>
#include <string>
#include <vector>

// Checks the geometry the layout engine gives to buttons. A test opens a root, nests rows, columns
// or other containers, adds buttons that ask for a size, and calls place(); just then do the
// button rectangles hold final positions. Buttons go into the block's current layout, which each
// new container takes over, so the order of calls decides the nesting. Y falls from the root's top
// at 0, so lower items have negative coordinates.
class LayoutTest : public LayoutFixture {
 protected:
  // The position is 0, 0 because the layout sets it; w and h are just the size asked for, which an
  // expanding or squeezed row changes.
  uiBut *push(int w, int h = 20, const char *label = "B")
  {
    return uiButDefine(block, BTYPE_PUSH, 0, label, 0, 0, short(w), short(h), nullptr, 0, 0, 0,
                       0, "");
  }

  uiLayout *root(int width, int type = LAYOUT_PANEL)
  {
    return uiLayoutRootBegin(block, 1, type, 0, 0, width, 10, &style);
  }

  void place()
  {
    // The call reports a position through these, which the tests do not need.
    int x, y;
    uiBlockPlaceLayouts(block, &x, &y);
  }

  static int width(const uiBut *but) { return int(but->x2 - but->x1); }
};

TEST_F(LayoutTest, ExpandingRowSharesTheWidthAndTheLastTakesTheRest)
{
  uiLayout *row = uiLayoutRow(root(200), 0);
  // Rows made with 0 leave a gap of 8 between items; those made with 1 are aligned and leave none.
  EXPECT_EQ(row->space, 8);
  uiBut *a = push(100), *b = push(100), *c = push(100);
  place();
  // Two gaps of 8 leave 184 of the 200. A third is 61.33, cut to 61, and the last item runs from
  // 138 to 200, which makes it 62, so no pixel is lost to rounding.
  EXPECT_EQ(width(a), 61);
  EXPECT_EQ(width(b), 61);
  EXPECT_EQ(width(c), 62);
  EXPECT_EQ(a->x1, 0.0f);
  EXPECT_EQ(b->x1, 69.0f);
  EXPECT_EQ(c->x1, 138.0f);
  EXPECT_EQ(c->x2, 200.0f);
  // Placing uses up the layout trees, so layout pointers such as row must not be followed after
  // it.
  EXPECT_TRUE(block->layouts.first == nullptr);
  EXPECT_TRUE(block->current_layout == nullptr);
}

TEST_F(LayoutTest, NarrowRowItemKeepsItsWidthWhenSqueezed)
{
  uiLayout *row = uiLayoutRow(root(100), 1);
  // The two ask for 330 in a row of 100. A proportional share would cut the small one to about 9,
  // but it keeps its 30 and the wide one gets the other 70.
  uiBut *small = push(30), *wide = push(300);
  place();
  EXPECT_EQ(width(small), 30);
  EXPECT_EQ(width(wide), 70);
  EXPECT_EQ(wide->x1, 30.0f);
  (void)row;
}

/* An item at the minimum width is fixed; the items after it in the same pass still get the
 * widths they asked for when the row holds them all (a header's View, Frame, Playback). */
TEST_F(LayoutTest, RowItemAtTheMinimumWidthLeavesTheOthersTheirWidths)
{
  struct Case {
    const char *name;
    int room;
    std::vector<int> asked, given;
  };
  // 40 is the minimum width here. The first two cases ask for exactly 147, so nothing may shrink,
  // wherever the 40 stands. With 120 the fixed item leaves 80, or 40 for each of the others; with
  // 140 it leaves 100, or 50 each.
  const Case cases[] = {
      {"room for all", 147, {40, 47, 60}, {40, 47, 60}},
      {"minimum item last", 147, {47, 60, 40}, {47, 60, 40}},
      {"squeezed: the free items share what the fixed one leaves", 120, {40, 50, 50},
       {40, 40, 40}},
      {"squeezed wide items", 140, {40, 100, 100}, {40, 50, 50}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    block = region_block(c.name);
    uiLayout *row = uiLayoutRow(root(c.room), 1);
    std::vector<uiBut *> buts;
    for (int w : c.asked) {
      buts.push_back(push(w));
    }
    place();
    for (size_t i = 0; i < buts.size(); i++) {
      EXPECT_EQ(width(buts[i]), c.given[i]) << "item " << i;
    }
    (void)row;
  }
}

TEST_F(LayoutTest, RowAlignmentShiftsByTheFreeSpace)
{
  struct Case {
    int alignment;
    float first_x;
    int first_w;
  };
  // Two buttons of 50 leave 200 free in a row of 300: right alignment starts at 200, centre at
  // half of that, 100. Expand has no shift and widens both to 150.
  const Case cases[] = {
      {LAYOUT_ALIGN_LEFT, 0.0f, 50},
      {LAYOUT_ALIGN_RIGHT, 200.0f, 50},
      {LAYOUT_ALIGN_CENTER, 100.0f, 50},
      {LAYOUT_ALIGN_EXPAND, 0.0f, 150},
  };
  for (const Case &c : cases) {
    block = region_block(("align" + std::to_string(c.alignment)).c_str());
    uiLayout *row = uiLayoutRow(root(300), 1);
    uiLayoutAlignmentSet(row, c.alignment);
    uiBut *a = push(50), *b = push(50);
    place();
    EXPECT_EQ(a->x1, c.first_x) << c.alignment;
    EXPECT_EQ(width(a), c.first_w) << c.alignment;
    // The row is aligned, so the second button starts right where the first ends.
    EXPECT_EQ(b->x1, c.first_x + float(c.first_w)) << c.alignment;
  }
}

TEST_F(LayoutTest, ColumnFlowOfTenInThreeColumnsHoldsFourOneFive)
{
  uiLayout *flow = uiLayoutFlow(root(300), 3, 0);
  std::vector<uiBut *> buts;
  for (int i = 0; i < 10; i++) {
    buts.push_back(push(50));
  }
  place();
  // Buttons of one column share the same x1, so it serves as the key, and the map's order gives
  // the columns from left to right.
  std::map<float, int> per_column;
  for (uiBut *but : buts) {
    per_column[but->x1]++;
  }
  ASSERT_EQ(per_column.size(), 3u);
  std::vector<int> counts;
  for (auto &[x, n] : per_column) {
    counts.push_back(n);
  }
  EXPECT_EQ(counts, (std::vector<int>{4, 1, 5}));
  /* (300 - 2 * 8) / 3 = 94 wide; the last column takes 284 less its start offset. */
  EXPECT_EQ(width(buts[0]), 94);
  // Index 4 is alone in the second column, at 94 + 8 = 102; index 5 opens the third at 102 + 94 +
  // 8 = 204, which leaves 284 - 204 = 80 for its width.
  EXPECT_EQ(buts[4]->x1, 102.0f);
  EXPECT_EQ(buts[5]->x1, 204.0f);
  EXPECT_EQ(width(buts[9]), 80);
  EXPECT_EQ(buts[0]->y2, 0.0f);
  // 20 for the first button plus a vertical gap of 2.
  EXPECT_EQ(buts[1]->y2, -22.0f);
  EXPECT_EQ(buts[5]->y2, 0.0f);
  (void)flow;
}

TEST_F(LayoutTest, AutomaticColumnFlowFitsTheUnitWidth)
{
  /* unit_w 200 (10 units) over 60-wide items: 3 columns. */
  uiLayoutFlow(root(300), 0, 0);
  // Counts distinct left edges, one for each column. Three items of 60 take 180 of the 200, while
  // a fourth would need 240.
  std::set<float> columns;
  std::vector<uiBut *> buts;
  for (int i = 0; i < 6; i++) {
    buts.push_back(push(60));
  }
  place();
  for (uiBut *but : buts) {
    columns.insert(but->x1);
  }
  EXPECT_EQ(columns.size(), 3u);
}

TEST_F(LayoutTest, SplitGivesTheFirstItsShare)
{
  struct Case {
    float percentage;
    int children;
    std::vector<int> widths;
  };
  // With two children 300 - 8 = 292 is shared: 0.3 of it is 87.6, cut to 87, and 205 remain. A
  // percentage of 0 means equal shares: 146 each, or for three children 284 / 3 cut to 94, with
  // the remaining 190 halved to 95 each.
  const Case cases[] = {
      {0.3f, 2, {87, 205}},
      {0.0f, 2, {146, 146}},
      {0.0f, 3, {94, 95, 95}},
  };
  int n = 0;
  for (const Case &c : cases) {
    block = region_block(("split" + std::to_string(n++)).c_str());
    uiLayout *split = uiLayoutSplitItem(root(300), c.percentage, 0);
    std::vector<uiBut *> buts;
    for (int i = 0; i < c.children; i++) {
      uiLayout *col = uiLayoutColumn(split, 0);
      buts.push_back(push(10));
      // The new column became the current layout, which is how push() put its button there; this
      // makes the split current again.
      uiBlockLayoutSet(block, split);
      (void)col;
    }
    place();
    for (int i = 0; i < c.children; i++) {
      EXPECT_EQ(width(buts[i]), c.widths[i]) << c.percentage << " child " << i;
    }
    EXPECT_EQ(buts[1]->x1, float(c.widths[0] + 8));
  }
}

TEST_F(LayoutTest, BoxHoldsItsButtonsInsideBoxspace)
{
  uiLayout *col = uiLayoutColumn(root(300), 0);
  uiLayout *box = uiLayoutBoxItem(col);
  // The cast relies on the box item starting with its uiLayout, so both have the same address.
  uiBut *box_button = reinterpret_cast<uiLayoutItemBx *>(box)->box_button;
  ASSERT_NE(box_button, nullptr);
  EXPECT_EQ(box_button->type, BTYPE_ROUNDBOX);
  uiBut *a = push(100);
  place();
  // The box spans the full 300 and keeps 5 free on each side, so its content gets 290, starting at
  // 5.
  EXPECT_EQ(width(a), 290);
  EXPECT_EQ(a->x1, 5.0f);
  EXPECT_EQ(box_button->x1, 0.0f);
  EXPECT_EQ(box_button->x2, 300.0f);
  EXPECT_LE(box_button->y1, a->y1 - 5.0f);
  EXPECT_GE(box_button->y2, a->y2);
}

TEST_F(LayoutTest, ColumnStacksDownwardsWithSpace)
{
  uiLayout *col = uiLayoutColumn(root(120), 0);
  uiBut *a = push(50), *b = push(80, 30);
  place();
  EXPECT_EQ(a->y2, 0.0f);
  EXPECT_EQ(a->y1, -20.0f);
  // The first button ends at -20 and the gap is 2. The second is 30 tall and so ends at -52. Both
  // are stretched to the column's 120, whatever width they asked for.
  EXPECT_EQ(b->y2, -22.0f);
  EXPECT_EQ(b->y1, -52.0f);
  EXPECT_EQ(width(a), 120);
  EXPECT_EQ(width(b), 120);
  (void)col;
}

TEST_F(LayoutTest, HeaderRootLaysOutAsARow)
{
  uiLayoutRootBegin(block, 0, LAYOUT_HEADER, 10, 20, 20, 1, &style);
  uiBut *a = push(40), *b = push(60);
  place();
  EXPECT_EQ(a->x1, 10.0f);
  EXPECT_EQ(width(a), 40);
  // The root starts at x 10, the first button is 40 wide and the header's gap is 5: 10 + 40 + 5 =
  // 55. Both buttons keep the width they asked for.
  EXPECT_EQ(b->x1, 55.0f);
  EXPECT_EQ(a->y1, 0.0f);
}

TEST_F(LayoutTest, AbsoluteAreaKeepsHandPlacedOffsets)
{
  uiLayout *col = uiLayoutColumn(root(0), 0);
  uiLayoutAbsolute(col, 0);
  uiBut *a = uiButDefine(block, BTYPE_PUSH, 0, "A", 0, 15, 15, 15, nullptr, 0, 0, 0, 0, "");
  uiBut *b = uiButDefine(block, BTYPE_PUSH, 0, "B", 15, 0, 15, 15, nullptr, 0, 0, 0, 0, "");
  place();
  // Just the distances between the two are compared, since the area as a whole may be moved. The
  // hand-given offsets of 15 and the width of 15 must come through unchanged.
  EXPECT_EQ(b->x1 - a->x1, 15.0f);
  EXPECT_EQ(a->y1 - b->y1, 15.0f);
  EXPECT_EQ(width(a), 15);
}

TEST_F(LayoutTest, AlignedLayoutGroupsItsButtonsAndDisabledFlagsThem)
{
  uiLayout *col = uiLayoutColumn(root(200), 0);
  uiLayout *row = uiLayoutRow(col, 1);
  EXPECT_EQ(row->space, 0);
  uiBut *a = push(50), *b = push(50);
  uiBut *label = uiButDefine(block, BTYPE_LABEL, 0, "L", 0, 0, 50, 20, nullptr, 0, 0, 0, 0, "");
  uiLayout *off = uiLayoutRow(col, 0);
  uiLayoutEnabledSet(off, 0);
  // Set after the row's buttons were added, while off was disabled before its button was. Both
  // states must show on the buttons once the layout is placed.
  uiLayoutActiveSet(row, 0);
  uiBut *c = push(50);
  place();
  EXPECT_NE(a->aligngroup, 0);
  EXPECT_EQ(a->aligngroup, b->aligngroup);
  // A label stays out of the group even inside an aligned row.
  EXPECT_EQ(label->aligngroup, 0);
  EXPECT_EQ(c->aligngroup, 0);
  EXPECT_TRUE(c->flag & BUT_DISABLED);
  EXPECT_TRUE(a->flag & BUT_INACTIVE);
  EXPECT_FALSE(c->flag & BUT_INACTIVE);
}

TEST_F(LayoutTest, ScaledLayoutScalesItsChildren)
{
  // The root has width 0, so the row falls back on its natural width and the scaled size can be
  // seen without stretching.
  uiLayout *col = uiLayoutColumn(root(0), 0);
  uiLayout *row = uiLayoutRow(col, 0);
  uiLayoutScaleXSet(row, 0.5f);
  push(100);
  push(60);
  place();
  (void)row;
  /* 50 + 30 + space 8 as natural width of the row: the column takes it at width 0. */
  EXPECT_EQ(width(static_cast<uiBut *>(block->buttons.first)), 50);
}

TEST_F(LayoutTest, ContextPointerReachesLaterButtons)
{
  uiLayout *col = uiLayoutColumn(root(100), 0);
  uiBut *before = push(10);
  // Set between the two buttons on purpose: a button takes the context that the layout has when it
  // is made, so the earlier one keeps none.
  uiLayoutContextPointerSet(col, "lamp", &ptr);
  uiBut *after = push(10);
  EXPECT_EQ(before->context, nullptr);
  ASSERT_NE(after->context, nullptr);
  EXPECT_EQ(after->context->used, 1);
  place();
}

TEST_F(LayoutTest, DescribeListsTheTree)
{
  uiLayout *top = root(200);
  // A root without items gives an empty list; the trailing comma and space belong to the format.
  EXPECT_STREQ(uiLayoutDescribe(top), "[], ");
  uiLayout *row = uiLayoutRow(top, 0);
  uiButDefine(block, BTYPE_PUSH, 0, "Go", 0, 0, 20, 20, nullptr, 0, 0, 0, 0, "Tip");
  uiButDefineR(block, BTYPE_NUMBER, 0, "", 0, 0, 20, 20, &ptr, "count", 0, 0, 0, 0, 0, "");
  (void)row;
  const std::string text = uiLayoutDescribe(top);
  // Tests just the start of the text. The 512 is the type value of the BTYPE_PUSH button made
  // above.
  EXPECT_EQ(text.rfind("[{'type':'ROW', 'items':[{'type':'BUTTON', 'type':512, "
                       "'draw_string':'''Go''', 'tip':'''Tip''', }, {'type':'BUTTON', ",
                       0),
            0u)
      << text;
  // The property button names its struct, property and index; the brackets after it close the
  // button, the row's items, the row and the root's list.
  EXPECT_NE(text.find("'rna':'UITestLamp.count[0]', }], }], "), std::string::npos) << text;
  place();
}

/* The test main fails on leaked guarded blocks: a tree left behind by the free shows there. */
TEST_F(LayoutTest, FreedBlockFreesAnUnplacedTree)
{
  uiLayoutRow(root(100), 0);
  push(10);
  // A placed tree is already gone, so without this the test could pass without reaching the code
  // that frees an unplaced one.
  ASSERT_NE(block->layouts.first, nullptr) << "the tree must still be unplaced when freed";
  const size_t before = MEM_blocks_in_use();
  // The block is taken out of the region's list first, so that the list does not keep a pointer to
  // freed memory.
  QVI_list_unlink(&region.uiblocks, block);
  uiBlockFree(C, block);
  EXPECT_LT(MEM_blocks_in_use(), before);
}

TEST_F(LayoutTest, FinishPlacesLayoutsThroughTheHook)
{
  uiLayoutRow(root(200), 0);
  uiBut *a = push(100), *b = push(100);
  // No place() here: finishing the block must do the placing. The row shares 200 - 8 = 192, so
  // each button gets 96 and the second starts at 104.
  uiBlockFinish(C, block);
  EXPECT_EQ(width(a), 96);
  EXPECT_EQ(b->x1, 104.0f);
}
