/* 2D views: set-up by kind, validation, masks, conversions, tabs and synchronisation. */
#include "UI_view2d.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "WM_draw_api.h"

#include "screen_types.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Runs the 2D view functions on hand-built View2D values and compares the resulting rectangles,
// flags and return values with figures worked out by hand. Tests of masks, validation and
// conversions need no window: they set the size and the rules directly, call one function and read
// the struct back. Table-driven tests name each row, and SCOPED_TRACE adds that name to a failure.
// Tests of synchronisation and scroller hits use a fixture that links regions into two areas of
// one screen and replaces the global redraw hook with a counter.
void expect_rect(const rctf &r, float xmin, float xmax, float ymin, float ymax)
{
  EXPECT_FLOAT_EQ(r.xmin, xmin);
  EXPECT_FLOAT_EQ(r.xmax, xmax);
  EXPECT_FLOAT_EQ(r.ymin, ymin);
  EXPECT_FLOAT_EQ(r.ymax, ymax);
}

// Compares exactly, because masks and bars are whole pixels with inclusive bounds; float
// rectangles go through expect_rect, which allows for rounding.
bool rect_equal(const rcti &a, const rcti &b)
{
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

// Gives a view with no bars, no zoom rule and no alignment, so that each test switches on just the
// rules it checks. The masks are updated here because validation and conversions read the mask,
// not winx and winy.
View2D sized_view(int winx, int winy)
{
  View2D v = {};
  v.winx = short(winx);
  v.winy = short(winy);
  UI_view2d_masks_update(&v);
  return v;
}

} // namespace

// Bounds are inclusive, so a 100 by 80 region without bars has the mask 0..99 by 0..79. A bar on
// the right moves mask.xmax from 99 to 82, and one at the bottom moves mask.ymin from 0 to 18.
TEST(View2DMasks, BarsTakeTheirPixelsFromTheMask)
{
  struct Row {
    const char *name;
    short scroll;
    rcti mask, vert, hor;
  };
  const Row rows[] = {
      {"no bars", 0, {0, 99, 0, 79}, {}, {}},
      {"right and bottom", 0x2 | 0x8, {0, 82, 18, 79}, {83, 100, 18, 79}, {0, 82, 0, 17}},
      {"left and top", 0x1 | 0x4, {18, 99, 0, 61}, {0, 17, 0, 61}, {18, 99, 62, 79}},
      {"bottom wins over top", 0x4 | 0x8, {0, 99, 18, 79}, {}, {0, 99, 0, 17}},
      {"left wins over right", 0x1 | 0x2, {18, 99, 0, 79}, {0, 17, 0, 79}, {}},
      {"hidden vertical bar", 0x2 | 0x80, {0, 99, 0, 79}, {}, {}},
      {"hidden horizontal bar", 0x10 | 0x100, {0, 99, 0, 79}, {}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    View2D v = {};
    v.scroll = row.scroll;
    v.winx = 100;
    v.winy = 80;
    UI_view2d_masks_update(&v);
    EXPECT_TRUE(rect_equal(v.mask, row.mask))
        << v.mask.xmin << " " << v.mask.xmax << " " << v.mask.ymin << " " << v.mask.ymax;
    EXPECT_TRUE(rect_equal(v.vert, row.vert));
    EXPECT_TRUE(rect_equal(v.hor, row.hor));
  }
}

// With one pixel, tot and cur both start as 0..0 in x. The width becomes 1 and the kept aspect
// makes the height 1 * 50 / 1 = 50. Growing around the centre gives -0.5..0.5 in x, which the
// alignment then moves to 0..1.
TEST(View2DValidate, OnePixelWideRegionNeverDividesByZero)
{
  View2D v = {};
  UI_view2d_setup_for_type(&v, UI_V2D_STANDARD, 1, 50);
  EXPECT_EQ(v.winx, 1);
  EXPECT_EQ(v.mask.xmin, 0);
  EXPECT_EQ(v.mask.xmax, 0);
  EXPECT_EQ(v.oldwinx, 1);
  /* The zero-wide cur counts as 1 unit; kept aspect and no negative x put it at (0, 1). */
  expect_rect(v.cur, 0.0f, 1.0f, 0.0f, 50.0f);
  EXPECT_TRUE(v.flag & V2D_IS_INITIALISED);
}

// The first row shows 10 units on 100 pixels, a zoom of 10. The limit of 2 allows 50 units, placed
// around the old centre 5, hence -20..30. The second has zoom 0.25 and shrinks from 400 to 200
// units around 200.
TEST(View2DValidate, ZoomLimitedByFactorStopsAtItsLimits)
{
  struct Row {
    const char *name;
    rctf cur;
    rctf expected;
  };
  /* A 100-pixel mask with limits 0.5 .. 2 pixels per unit. */
  const Row rows[] = {
      {"zoomed in past maxzoom", {0, 10, 0, 100}, {-20, 30, 0, 100}},
      {"zoomed out past minzoom", {0, 400, 0, 100}, {100, 300, 0, 100}},
      {"within the limits", {0, 150, 0, 100}, {0, 150, 0, 100}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    View2D v = sized_view(100, 100);
    v.keepzoom = V2D_LIMITZOOM;
    v.minzoom = 0.5f;
    v.maxzoom = 2.0f;
    v.cur = row.cur;
    UI_view2d_current_rect_check(&v);
    expect_rect(v.cur, row.expected.xmin, row.expected.xmax, row.expected.ymin,
                row.expected.ymax);
  }
  View2D v = sized_view(100, 100);
  v.keepzoom = V2D_LIMITZOOM;
  v.minzoom = 0.5f;
  v.maxzoom = 2.0f;
  // One unit grows to 50 around 3.5, giving -21.5..28.5. These values are exact in a float, so the
  // limit can be compared without a tolerance.
  v.cur = {3, 4, 0, 100};
  UI_view2d_current_rect_check(&v);
  EXPECT_EQ(100.0f / (v.cur.xmax - v.cur.xmin), 2.0f);
}

// Without a zoom flag the min and max sizes apply. The width 100 is cut to 50 around the centre
// 50, and the height 2 is raised to 5 around the centre 1.
TEST(View2DValidate, ZoomLimitedBySizeClampsCur)
{
  View2D v = sized_view(100, 100);
  v.min[0] = 10;
  v.max[0] = 50;
  v.min[1] = 5;
  v.max[1] = 500;
  v.cur = {0, 100, 0, 2};
  UI_view2d_current_rect_check(&v);
  expect_rect(v.cur, 25, 75, -1.5f, 3.5f);
}

TEST(View2DValidate, StrictListViewNarrowingMovesLeftByTheLostPixels)
{
  struct Row {
    const char *name;
    short keeptot;
    float xmin;
  };
  /* cur (300, 500) in a 200-pixel list narrowed to 150: a bounded view rescales around its
   * centre 400, the strict one first moves 50 pixels left. */
  const Row rows[] = {{"bounds", V2D_KEEPTOT_BOUNDS, 325}, {"strict", V2D_KEEPTOT_STRICT, 275}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    View2D v = {};
    UI_view2d_setup_for_type(&v, UI_V2D_LIST, 200, 200);
    expect_rect(v.tot, 0, 200, -200, 0);
    expect_rect(v.cur, 0, 200, -200, 0);
    // A total width of 1000 leaves free room on both sides of cur, so the move back inside tot
    // cannot hide the difference between the two rules.
    UI_view2d_total_rect_set(&v, 1000, 200);
    v.keeptot = row.keeptot;
    v.cur = {300, 500, -200, 0};
    // The view is already initialised, so this call keeps the changed keeptot and only validates
    // cur for the new size.
    UI_view2d_setup_for_type(&v, UI_V2D_LIST, 150, 200);
    // In the strict row cur first moves to 250..450, then shrinks to 150 units around 350, which
    // gives 275..425.
    expect_rect(v.cur, row.xmin, row.xmin + 150, -200, 0);
    EXPECT_EQ(v.oldwinx, 150);
  }
}

// Keeping cur inside tot first lifts it from -200..0 to -50..150. The alignment forbids positive y
// and runs later, so it brings the top back to 0.
TEST(View2DValidate, ListShorterThanRegionStaysAtTheTop)
{
  View2D v = {};
  UI_view2d_setup_for_type(&v, UI_V2D_LIST, 200, 200);
  UI_view2d_total_rect_set(&v, 200, 50);
  expect_rect(v.tot, 0, 200, -50, 0);
  EXPECT_FLOAT_EQ(v.cur.ymax, 0.0f);
  EXPECT_FLOAT_EQ(v.cur.ymin, -200.0f);
}

// Both sides grow by 20 pixels. A tie corrects y, so the width stays 100 and the height becomes
// 58.33 around the old centre 25.
TEST(View2DValidate, KeptAspectCorrectsYWhenBothSidesGrowAlike)
{
  View2D v = sized_view(120, 70);
  v.keepzoom = V2D_KEEPASPECT;
  v.min[0] = v.min[1] = 1;
  v.max[0] = v.max[1] = 1000;
  v.oldwinx = 100;
  v.oldwiny = 50;
  v.cur = {0, 100, 0, 50};
  UI_view2d_current_rect_check(&v);
  EXPECT_FLOAT_EQ(v.cur.xmax - v.cur.xmin, 100.0f);
  EXPECT_FLOAT_EQ(v.cur.ymax - v.cur.ymin, 100.0f * 70.0f / 120.0f);
  EXPECT_FLOAT_EQ(v.cur.ymin + v.cur.ymax, 50.0f);
  EXPECT_EQ(v.oldwinx, 120);
  EXPECT_EQ(v.oldwiny, 70);
}

// Each row breaks one rule and leaves the other axis alone, so the expected rectangle shows a
// single correction. The centred row moves -10..130 from its centre 60 to the centre 50 of tot.
TEST(View2DValidate, KeepInsideTotAndAlignment)
{
  struct Row {
    const char *name;
    short keeptot, keepzoom, align;
    rctf cur;
    rctf expected;
  };
  const rctf tot = {0, 100, 0, 100};
  const Row rows[] = {
      {"wider than tot is clamped", 1, 0, 0, {-10, 120, 10, 20}, {0, 100, 10, 20}},
      {"wider than tot with limited zoom is centred", 1, V2D_LIMITZOOM, 0, {-10, 130, 10, 20},
       {-20, 120, 10, 20}},
      {"strict moves right instead of centring", 2, V2D_LIMITZOOM, 0, {-10, 130, 10, 20},
       {0, 140, 10, 20}},
      {"past the right edge moves left", 1, 0, 0, {50, 150, 10, 20}, {0, 100, 10, 20}},
      {"past the top moves down without a limit", 1, V2D_LIMITZOOM, 0, {10, 20, 50, 250},
       {10, 20, -100, 100}},
      {"no positive x", 0, 0, V2D_ALIGN_NO_POS_X, {10, 20, 10, 20}, {-10, 0, 10, 20}},
      {"no negative y", 0, 0, V2D_ALIGN_NO_NEG_Y, {10, 20, -15, -5}, {10, 20, 0, 10}},
      {"both x bits count as none", 0, 0, V2D_ALIGN_NO_POS_X | V2D_ALIGN_NO_NEG_X,
       {10, 20, 10, 20}, {10, 20, 10, 20}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    View2D v = sized_view(100, 100);
    v.tot = tot;
    v.keeptot = row.keeptot;
    v.keepzoom = row.keepzoom;
    // Very wide limits keep the zoom rule from changing cur in the rows that set V2D_LIMITZOOM.
    v.minzoom = 0.001f;
    v.maxzoom = 1000.0f;
    v.align = row.align;
    // Rows without a zoom flag clamp to these sizes; a maximum left at zero would collapse cur.
    v.min[0] = v.min[1] = 1;
    v.max[0] = v.max[1] = 1000;
    v.cur = row.cur;
    UI_view2d_current_rect_check(&v);
    expect_rect(v.cur, row.expected.xmin, row.expected.xmax, row.expected.ymin,
                row.expected.ymax);
  }
}

TEST(View2DTotal, BarsComeOffTheSizeAndOnlyZeroIsRefused)
{
  View2D v = sized_view(100, 100);
  v.scroll = V2D_SCROLL_RIGHT | V2D_SCROLL_BOTTOM;
  v.align = V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_NEG_Y;
  UI_view2d_masks_update(&v);
  UI_view2d_total_rect_set(&v, 10, 10);
  EXPECT_FLOAT_EQ(v.tot.xmax - v.tot.xmin, -7.0f);
  EXPECT_FLOAT_EQ(v.tot.ymax - v.tot.ymin, -7.0f);

  v.tot = {1, 2, 3, 4};
  // The bar takes 17 from the width of 17 and leaves zero, so the call returns and tot keeps its
  // old values.
  UI_view2d_total_rect_set(&v, 17, 40);
  expect_rect(v.tot, 1, 2, 3, 4);
  // Signs are dropped before the bars are taken off: 57 - 17 = 40 and 37 - 17 = 20.
  UI_view2d_total_rect_set(&v, -57, -37);
  expect_rect(v.tot, 0, 40, 0, 20);
}

// One bit of an axis puts the content on one side of zero, while none or both centre it on zero.
TEST(View2DTotal, AlignmentPlacesTheContent)
{
  struct Row {
    const char *name;
    short align;
    rctf expected;
  };
  const Row rows[] = {
      {"none", 0, {-20, 20, -10, 10}},
      {"no positive x and y", V2D_ALIGN_NO_POS_X | V2D_ALIGN_NO_POS_Y, {-40, 0, -20, 0}},
      {"no negative x, no positive y", V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_POS_Y, {0, 40, -20, 0}},
      {"both y bits", V2D_ALIGN_NO_POS_Y | V2D_ALIGN_NO_NEG_Y, {-20, 20, -10, 10}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    View2D v = sized_view(100, 100);
    v.align = row.align;
    UI_view2d_total_rect_set(&v, 40, 20);
    expect_rect(v.tot, row.expected.xmin, row.expected.xmax, row.expected.ymin,
                row.expected.ymax);
  }
}

// A header view is set up twice. The second call must leave the rules alone and still follow the
// new region size.
TEST(View2DSetup, KindsOnlyConfigureTheFirstCall)
{
  View2D v = {};
  UI_view2d_setup_for_type(&v, UI_V2D_HEADER, 300, 26);
  EXPECT_EQ(v.keepzoom, 0x303);
  EXPECT_EQ(v.keepofs, V2D_LOCKOFS_Y);
  EXPECT_EQ(v.flag & 0xC, 0xC);
  EXPECT_FLOAT_EQ(v.min[0], 299.0f);
  expect_rect(v.tot, 0, 300, 0, 26);
  // Clearing the offset lock shows whether the next call would write the kind's settings again.
  v.keepofs = 0;
  UI_view2d_setup_for_type(&v, UI_V2D_HEADER, 400, 26);
  EXPECT_EQ(v.keepofs, 0);
  EXPECT_EQ(v.winx, 400);
  EXPECT_EQ(v.mask.xmax, 399);

  View2D p = {};
  // The panels kind has to clear this flag, or its vertical bar would stay hidden and the mask
  // would not end at 199 - 17 = 182.
  p.scroll = V2D_SCROLL_VERTICAL_HIDE;
  UI_view2d_setup_for_type(&p, UI_V2D_PANELS_UI, 200, 300);
  EXPECT_EQ(p.scroll, 0x100 | 0x8 | 0x2);
  expect_rect(p.tot, 0, 200, -300, 0);
  EXPECT_EQ(p.mask.xmax, 182);

  View2D c = {};
  // The custom kind has no settings of its own, so the caller's value must survive the set-up.
  c.keepzoom = 0x42;
  UI_view2d_setup_for_type(&c, UI_V2D_CUSTOM, 50, 50);
  EXPECT_EQ(c.keepzoom, 0x42);
  EXPECT_TRUE(c.flag & V2D_IS_INITIALISED);
}

// The mask spans 99 pixels from first to last, so the middle of cur lands on 49.5 and is cut to
// 49. Both edges of cur count as inside, and one axis outside marks both results as clipped.
TEST(View2DConvert, ClippedConversionClipsBothAxes)
{
  struct Row {
    const char *name;
    float x, y;
    short rx, ry;
  };
  const Row rows[] = {
      {"inside", 50, 50, 49, 49},
      {"on the upper edges", 100, 100, 99, 99},
      {"just above cur", 50, 100.01f, UI_VIEW2D_CLIPPED, UI_VIEW2D_CLIPPED},
      {"just left of cur", -0.01f, 50, UI_VIEW2D_CLIPPED, UI_VIEW2D_CLIPPED},
  };
  View2D v = sized_view(100, 100);
  v.cur = {0, 100, 0, 100};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    short rx = 0;
    short ry = 0;
    UI_view2d_to_region_clipped(&v, row.x, row.y, &rx, &ry);
    EXPECT_EQ(rx, row.rx);
    EXPECT_EQ(ry, row.ry);
  }
  short only_y = 0;
  // Either output may be null; here 0.75 * 99 = 74.25 is cut to 74.
  UI_view2d_to_region_clipped(&v, 25, 75, nullptr, &only_y);
  EXPECT_EQ(only_y, 74);
}

// A region one pixel wide has equal mask bounds and nothing to divide by in x. Both results are
// given up, although y alone could be converted.
TEST(View2DConvert, ZeroExtentMaskGivesTheClippedValue)
{
  View2D v = sized_view(1, 100);
  v.cur = {0, 10, 0, 100};
  float fx = 0;
  float fy = 0;
  UI_view2d_from_region_coords(&v, 0, 10, &fx, &fy);
  EXPECT_EQ(fx, float(UI_VIEW2D_CLIPPED));
  EXPECT_EQ(fy, float(UI_VIEW2D_CLIPPED));
  short sx = 0;
  short sy = 0;
  UI_view2d_to_region_clipped(&v, 5, 50, &sx, &sy);
  EXPECT_EQ(sx, UI_VIEW2D_CLIPPED);
  EXPECT_EQ(sy, UI_VIEW2D_CLIPPED);
}

// The mask spans 200 by 100 pixels for 200 by 50 units, so a pixel is one unit wide and half a
// unit high: (150, 20) becomes (50, 10).
TEST(View2DConvert, RegionAndViewCoordinatesRoundTrip)
{
  View2D v = sized_view(201, 101);
  v.cur = {-100, 100, 0, 50};
  float fx = 0;
  float fy = 0;
  UI_view2d_from_region_coords(&v, 150, 20, &fx, &fy);
  EXPECT_FLOAT_EQ(fx, 50.0f);
  EXPECT_FLOAT_EQ(fy, 10.0f);
  int ix = 0;
  int iy = 0;
  UI_view2d_to_region_coords(&v, fx, fy, &ix, &iy);
  EXPECT_EQ(ix, 150);
  EXPECT_EQ(iy, 20);
  // Unlike the clipped variant this one extrapolates, and results outside the range of an int stop
  // at its ends.
  UI_view2d_to_region_coords(&v, 1e30f, -1e30f, &ix, &iy);
  EXPECT_EQ(ix, INT_MAX);
  EXPECT_EQ(iy, INT_MIN);
  float sx = 0;
  float sy = 0;
  UI_view2d_pixels_per_unit(&v, &sx, nullptr);
  EXPECT_FLOAT_EQ(sx, 1.0f);
  UI_view2d_pixels_per_unit(&v, nullptr, &sy);
  EXPECT_FLOAT_EQ(sy, 2.0f);
}

// The bars leave a mask of 100 by 100 pixels starting at 18. A pixel is 0.5 units wide and 1 high,
// so the bars add 9 units on the left and 18 below.
TEST(View2DConvert, MaskedRectCoversTheBars)
{
  View2D v = sized_view(118, 118);
  v.scroll = V2D_SCROLL_LEFT | V2D_SCROLL_BOTTOM;
  UI_view2d_masks_update(&v);
  v.cur = {0, 50, 0, 100};
  rctf r;
  UI_view2d_current_rect_masked(&v, &r);
  expect_rect(r, -9, 50, -18, 100);
}

// Positions count by their distance from zero, so the negative y of a list growing downwards
// works: 25 / 10 gives row 2. 39.6 rounds to 40 and reaches column 2, while 9.4 rounds to 9 and
// stays in row 0.
TEST(View2DListCell, CellsCountFromTheStart)
{
  View2D v = {};
  struct Row {
    const char *name;
    int column_width, row_height;
    float view_x, view_y;
    int column, row;
  };
  const Row rows[] = {
      {"plain", 20, 10, 45, -25, 2, 2},
      {"rounded to the nearest unit", 20, 10, 39.6f, -9.4f, 2, 0},
      {"no columns", 0, 10, 45, -25, 0, 2},
      {"no cells", 0, -1, 45, -25, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int column = -1;
    int r = -1;
    UI_view2d_list_cell_at(&v, row.column_width, row.row_height, 0, 0, row.view_x, row.view_y,
                           &column, &r);
    EXPECT_EQ(column, row.column);
    EXPECT_EQ(r, row.row);
  }
  int column = -1;
  // Without a view the cell is 0, although the same position would otherwise give column 2.
  UI_view2d_list_cell_at(nullptr, 20, 10, 0, 0, 45, 25, &column, nullptr);
  EXPECT_EQ(column, 0);
}

TEST(View2DTabs, EachTabRemembersItsTopLeftCorner)
{
  View2D v = sized_view(100, 100);
  v.cur = {10, 110, -50, 50};
  // The first call has no stored offsets, so it moves nothing and only records the corner (10,
  // 50).
  EXPECT_EQ(UI_view2d_tab_switch(&v, 0), 0);
  EXPECT_EQ(v.tab_num, 1);
  // Tab 2 has no stored corner yet, so the view jumps to (0, 0) and keeps its size of 100 by 100.
  EXPECT_EQ(UI_view2d_tab_switch(&v, 2), 1);
  expect_rect(v.cur, 0, 100, -100, 0);
  EXPECT_EQ(v.tab_num, 3);
  /* A call for the current tab remembers where it is now. */
  v.cur = {5, 105, -80, 20};
  EXPECT_EQ(UI_view2d_tab_switch(&v, 2), 0);
  EXPECT_EQ(UI_view2d_tab_switch(&v, 0), 1);
  expect_rect(v.cur, 10, 110, -50, 50);
  EXPECT_EQ(UI_view2d_tab_switch(&v, 2), 1);
  expect_rect(v.cur, 5, 105, -80, 20);
  EXPECT_EQ(UI_view2d_tab_switch(&v, -1), 0);
  // The view owns this array and nothing in the test frees the view itself, so the block is
  // released by hand.
  MEM_free_block(v.tab_offset);
}

// Links regions 0 to 2 into one area and region 3 into another. The lists link the fixture's own
// members, so these must outlive every call that walks the lists.
class View2DRegions : public ::testing::Test {
 protected:
  bScreen screen = {};
  ScrArea area = {}, other_area = {};
  ARegion regions[4] = {};
  WM_DrawHooks saved = {};
  // Static because the hook is a lambda without captures, which cannot reach a member of the
  // fixture object.
  static inline int tagged = 0;

  void SetUp() override
  {
    saved = WM_draw_hooks;
    tagged = 0;
    WM_draw_hooks.region_tag_redraw = [](ARegion *) { tagged++; };
    QVI_list_push_back(&screen.areabase, &area);
    QVI_list_push_back(&screen.areabase, &other_area);
    QVI_list_push_back(&area.regionbase, &regions[0]);
    QVI_list_push_back(&area.regionbase, &regions[1]);
    QVI_list_push_back(&area.regionbase, &regions[2]);
    QVI_list_push_back(&other_area.regionbase, &regions[3]);
    for (int i = 0; i < 4; i++) {
      // Each region gets its own ranges, for example 20..25 by 2..3 for region 2, so that a copied
      // range shows where it came from.
      regions[i].v2d.cur = {float(10 * i), float(10 * i + 5), float(i), float(i + 1)};
    }
  }
  // The hooks are global; without this the counter would stay installed for later tests.
  void TearDown() override { WM_draw_hooks = saved; }
};

// Region 0 takes the y range of region 1 and then that of region 2, so 2..3 remains. Its x range
// stays, and both partners are tagged.
TEST_F(View2DRegions, TakingRangesLeavesTheLastPartnersRange)
{
  for (ARegion &r : regions) {
    r.v2d.flag = V2D_VIEWSYNC_AREA_VERTICAL;
  }
  UI_view2d_sync_regions(&screen, &area, &regions[0].v2d, 0);
  expect_rect(regions[0].v2d.cur, 0, 5, 2, 3);
  EXPECT_EQ(tagged, 2);
  /* Other areas are not vertical partners. */
  expect_rect(regions[3].v2d.cur, 30, 35, 3, 4);
}

// Only the x range crosses over: region 3 gets 0..5 and keeps its own y. Region 1 lacks the flag
// and is left alone.
TEST_F(View2DRegions, WritingTimeRangesReachesEveryAreaOfTheScreen)
{
  regions[0].v2d.flag = V2D_VIEWSYNC_SCREEN_TIME;
  regions[3].v2d.flag = V2D_VIEWSYNC_SCREEN_TIME;
  UI_view2d_sync_regions(&screen, &area, &regions[0].v2d, 1);
  expect_rect(regions[3].v2d.cur, 0, 5, 3, 4);
  expect_rect(regions[1].v2d.cur, 10, 15, 1, 2);
  EXPECT_EQ(tagged, 1);
  // Without a sync flag on the calling view nothing is copied, even though region 3 still has its
  // own.
  regions[0].v2d.flag = 0;
  regions[0].v2d.cur.xmin = -1;
  UI_view2d_sync_regions(&screen, &area, &regions[0].v2d, 1);
  EXPECT_FLOAT_EQ(regions[3].v2d.cur.xmin, 0.0f);
}

// Hits are given in window pixels. With the region starting at (100, 50), the point (195, 55)
// becomes (95, 5): right of the horizontal bar, which ends at 82, and below the vertical one,
// which starts at 18.
TEST_F(View2DRegions, ScrollerHitIsRegionRelative)
{
  bContext *C = CTX_create();
  ARegion &region = regions[0];
  region.winrct = {100, 199, 50, 149};
  region.v2d.winx = 100;
  region.v2d.winy = 100;
  region.v2d.scroll = V2D_SCROLL_RIGHT | V2D_SCROLL_BOTTOM;
  UI_view2d_masks_update(&region.v2d);
  CTX_set_area(C, &area);
  CTX_set_region(C, &region);
  EXPECT_EQ(UI_view2d_of_context(C), &region.v2d);
  struct Row {
    const char *name;
    int x, y, hit;
  };
  const Row rows[] = {
      {"horizontal bar", 150, 55, 'h'},
      {"vertical bar", 195, 120, 'v'},
      {"the corner belongs to neither", 195, 55, 0},
      {"inside the mask", 150, 120, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(UI_view2d_scroller_hit(C, &region.v2d, row.x, row.y), row.hit);
  }
  // The masks are not updated after this, so the old bar rectangle is still there and the flag
  // alone must stop the hit.
  region.v2d.scroll |= V2D_SCROLL_HORIZONTAL_HIDE;
  EXPECT_EQ(UI_view2d_scroller_hit(C, &region.v2d, 150, 55), 0);
  CTX_set_area(C, nullptr);
  EXPECT_EQ(UI_view2d_of_context(C), nullptr);
  CTX_free(C);
}
