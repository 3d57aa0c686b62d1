/* 2D-view grid steps and spacing, scroll-bar geometry. */
#include "UI_view2d.h"

#include "QKE_context.h"
#include "QKE_global.h"

#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"

#include <gtest/gtest.h>

namespace
{

// Checks the numbers behind 2D-view drawing without drawing anything: how a raw spacing is rounded
// to a grid step, where the first line falls, and where scroll bars and their handles lie. Views
// come from view_of_size, which sets size and scroll flags before it derives the masks, and each
// test then fills in tot (the content) and cur (the visible part). Grids and scrollers are
// computed from such a view, compared field by field and released by the test. The grid tests pin
// the global minimum line distance to 35 pixels, which their expected steps depend on.
View2D view_of_size(int winx, int winy, short scroll)
{
  View2D v = {};
  v.winx = short(winx);
  v.winy = short(winy);
  v.scroll = scroll;
  UI_view2d_masks_update(&v);
  return v;
}

// Saves and restores the global line distance, so the value of 35 does not leak into other tests
// in the same process.
class View2DGridTest : public ::testing::Test {
 protected:
  short saved_gridsize = 0;
  void SetUp() override
  {
    saved_gridsize = QKE_userdef.v2d_min_gridsize;
    QKE_userdef.v2d_min_gridsize = 35;
  }
  void TearDown() override { QKE_userdef.v2d_min_gridsize = saved_gridsize; }
};

} // namespace

TEST(View2DGridStep, RoundsToOneTwoFive)
{
  struct Row {
    const char *name;
    float raw;
    int unit;
    float step;
    int decimals;
  };
  // The step is the next 1, 2 or 5 times a power of ten at or above the raw value. The decimals
  // are that power plus one: 37 becomes 5 * 10^1, so 2, and 0.03 becomes 5 * 10^-2, so -1. The
  // frames row shows that raising the step to 1 leaves the decimals of the unraised 0.1, which are
  // 0.
  const Row rows[] = {
      {"0.03 gives two decimals", 0.03f, V2D_UNIT_VALUES, 0.05f, -1},
      {"37 gives none", 37.0f, V2D_UNIT_VALUES, 50.0f, 2},
      {"frames never below 1", 0.07f, V2D_UNIT_FRAMES, 1.0f, 0},
      {"0.07 rounds up to a whole power", 0.07f, V2D_UNIT_VALUES, 0.1f, 0},
      {"0.15", 0.15f, V2D_UNIT_VALUES, 0.2f, 0},
      {"1.5", 1.5f, V2D_UNIT_VALUES, 2.0f, 1},
      {"8 rounds to ten", 8.0f, V2D_UNIT_VALUES, 10.0f, 2},
      {"640", 640.0f, V2D_UNIT_VALUES, 1000.0f, 4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float step = row.raw;
    int decimals = 99;
    UI_view2d_grid_step(&step, &decimals, row.unit);
    EXPECT_FLOAT_EQ(step, row.step);
    EXPECT_EQ(decimals, row.decimals);
  }
  // A zero step has no power of ten. It stays zero, and the decimals are still written, so the
  // caller's 5 does not survive.
  float zero = 0.0f;
  int decimals = 5;
  UI_view2d_grid_step(&zero, &decimals, V2D_UNIT_VALUES);
  EXPECT_EQ(zero, 0.0f);
  EXPECT_EQ(decimals, 0);
}

TEST_F(View2DGridTest, AxesNeedBothArguments)
{
  View2D v = view_of_size(101, 101, 0);
  v.cur = {-33, 17, 12, 62};
  // Each axis has one dummy here, x its unit and y its clamp, so neither counts as requested and
  // no grid is made.
  EXPECT_EQ(UI_view2d_grid_compute(nullptr, &v, V2D_ARG_DUMMY, V2D_GRID_NOCLAMP, V2D_UNIT_VALUES,
                                   V2D_ARG_DUMMY, 101, 101),
            nullptr);
  View2DGrid *grid = UI_view2d_grid_compute(nullptr, &v, V2D_ARG_DUMMY, V2D_GRID_NOCLAMP,
                                            V2D_UNIT_VALUES, V2D_GRID_NOCLAMP, 101, 100);
  ASSERT_NE(grid, nullptr);
  // The axis left out starts at the unrounded cur.xmin and has a zero step.
  EXPECT_FLOAT_EQ(grid->first_x, -33.0f);
  EXPECT_FLOAT_EQ(grid->step_x, 0.0f);
  /* 50 units over 100 pixels at 35 pixels a line: 17.5 rounds to 20. */
  EXPECT_FLOAT_EQ(grid->step_y, 20.0f);
  // The first line is the multiple of the step at or below the edge: 12 with a step of 20 gives 0.
  EXPECT_FLOAT_EQ(grid->first_y, 0.0f);
  float dy = 0;
  // Either output pointer may be null when only one step is wanted.
  UI_view2d_grid_steps_get(grid, nullptr, &dy);
  EXPECT_FLOAT_EQ(dy, 20.0f);
  UI_view2d_grid_release(grid);
  UI_view2d_grid_release(nullptr);
}

TEST_F(View2DGridTest, SpacingFollowsTheMaskAndUnits)
{
  struct Row {
    const char *name;
    rctf cur;
    int xunits, xclamp, yclamp;
    short fps;
    float step_x, first_x, step_y, first_y;
    int decimals_x, decimals_y;
  };
  // Row one: 50 units over 100 pixels give 17.5, so 20, and -33 goes down to -40. Row two has the
  // same y range as row one, but clamping raises its step from 0.5 to 1 and its decimals from 0 to
  // 1. Row three: 17.5 frames are 0.7 seconds, which round up to one second, or 25 frames.
  const Row rows[] = {
      {"plain, left edge below zero", {-33, 17, 10, 11}, V2D_UNIT_VALUES, 0, 0, 25, 20, -40, 0.5f,
       10, 2, 0},
      {"clamped steps", {0, 0.5f, 10, 11}, V2D_UNIT_VALUES, 1, 1, 25, 0.2f, 0, 1, 10, -2, 1},
      {"seconds at 25 frames a second", {0, 50, 0, 50}, V2D_UNIT_SECONDS, 0, 0, 25, 25, 0, 20, 0,
       3, 2},
  };
  Scene scene = {};
  bContext *C = CTX_create();
  CTX_set_scene(C, &scene);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The frame rate is read through the context's scene, so it must be set before the grid is
    // computed. It matters for the seconds row.
    scene.r.frs_sec = row.fps;
    scene.r.frs_sec_base = 1.0f;
    View2D v = view_of_size(101, 101, 0);
    v.cur = row.cur;
    View2DGrid *grid = UI_view2d_grid_compute(C, &v, row.xunits, row.xclamp, V2D_UNIT_VALUES,
                                              row.yclamp, 101, 100);
    ASSERT_NE(grid, nullptr);
    EXPECT_FLOAT_EQ(grid->step_x, row.step_x);
    EXPECT_FLOAT_EQ(grid->first_x, row.first_x);
    EXPECT_FLOAT_EQ(grid->step_y, row.step_y);
    EXPECT_FLOAT_EQ(grid->first_y, row.first_y);
    EXPECT_EQ(grid->decimals_x, row.decimals_x);
    EXPECT_EQ(grid->decimals_y, row.decimals_y);
    UI_view2d_grid_release(grid);
  }
  CTX_free(C);
}

TEST(View2DScrollers, HandlesAreAtLeastTwelvePixelsAndStayInTheBar)
{
  struct Row {
    const char *name;
    rctf cur;
    int lo, hi;
  };
  /* A 208-pixel bottom bar is inset to 4..203 (199 pixels) over 10000 units. */
  const Row rows[] = {
      {"a 3-pixel handle mid-bar", {5000, 5150, 0, 10}, 103, 115},
      {"at the end of the bar", {9990, 10000, 0, 10}, 191, 203},
      {"past the start", {-100, 10, 0, 10}, 4, 16},
      {"far past the end", {1e30f, 2e30f, 0, 10}, 191, 203},
      {"a long handle", {2500, 7500, 0, 10}, 53, 153},
  };
  // Traced for the first row: 5000 maps to 4 + 99.5 and 5150 to 4 + 102.5, so 103..106, and the
  // upper end moves to 115 to reach 12 pixels. At the end of the bar the lower end gives way
  // instead: 203 - 12 = 191. The row with 1e30 needs limiting before the conversion to int, which
  // cannot hold such a value.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    View2D v = view_of_size(208, 100, V2D_SCROLL_BOTTOM);
    v.tot = {0, 10000, 0, 10};
    v.cur = row.cur;
    View2DScrollers *sc = UI_view2d_scrollers_compute(nullptr, &v, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                      V2D_ARG_DUMMY, V2D_ARG_DUMMY);
    EXPECT_EQ(sc->hor_bar.xmin, 4);
    EXPECT_EQ(sc->hor_bar.xmax, 203);
    EXPECT_EQ(sc->hor_bar.ymin, 4);
    EXPECT_EQ(sc->hor_bar.ymax, 17);
    EXPECT_EQ(sc->hor_handle_lo, row.lo);
    EXPECT_EQ(sc->hor_handle_hi, row.hi);
    EXPECT_EQ(sc->grid, nullptr);
    UI_view2d_scrollers_release(sc);
  }
}

TEST(View2DScrollers, FullHandlesMarkBoundedViewsOnly)
{
  struct Row {
    const char *name;
    short keeptot;
    rctf tot;
    short scroll_before;
    int spans;
    bool full_bit;
  };
  // The third row starts with the full bit set to show that it is cleared again, not merely left
  // unset. A zero-wide content has to count as one unit because positions on the bar are divided
  // by the content's width.
  const Row rows[] = {
      {"content narrower than cur", 1, {0, 50, 0, 10}, 0, 1, true},
      {"a zero-wide content counts as one unit", 1, {5, 5, 0, 10}, 0, 1, true},
      {"content wider than cur clears the bit", 1, {0, 500, 0, 10}, V2D_SCROLL_HORIZONTAL_FULLR, 0,
       false},
      {"free views keep the bit as it was", 0, {0, 50, 0, 10}, 0, 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    View2D v = view_of_size(208, 100, V2D_SCROLL_BOTTOM);
    v.scroll |= row.scroll_before;
    v.keeptot = row.keeptot;
    v.tot = row.tot;
    v.cur = {0, 100, 0, 10};
    View2DScrollers *sc = UI_view2d_scrollers_compute(nullptr, &v, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                      V2D_ARG_DUMMY, V2D_ARG_DUMMY);
    EXPECT_EQ(sc->hor_handle_spans, row.spans);
    EXPECT_EQ((v.scroll & V2D_SCROLL_HORIZONTAL_FULLR) != 0, row.full_bit);
    if (row.spans) {
      // A handle that spans fills the whole inset bar.
      EXPECT_EQ(sc->hor_handle_lo, 4);
      EXPECT_EQ(sc->hor_handle_hi, 203);
    }
    UI_view2d_scrollers_release(sc);
  }
}

TEST(View2DScrollers, BarInsetsAndShortBars)
{
  View2D v = view_of_size(100, 80, V2D_SCROLL_LEFT | V2D_SCROLL_TOP);
  v.tot = v.cur = {0, 10, 0, 10};
  View2DScrollers *sc = UI_view2d_scrollers_compute(nullptr, &v, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                    V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  /* A left bar loses its left side, a top bar its top side. */
  EXPECT_EQ(sc->vert_bar.xmin, 4);
  EXPECT_EQ(sc->vert_bar.xmax, 17);
  EXPECT_EQ(sc->vert_bar.ymin, 4);
  EXPECT_EQ(sc->vert_bar.ymax, 57);
  // The left bar covers pixels 0..17, so the top bar begins at 18 and its inset of 4 gives 22.
  EXPECT_EQ(sc->hor_bar.xmin, 22);
  EXPECT_EQ(sc->hor_bar.ymin, 62);
  EXPECT_EQ(sc->hor_bar.ymax, 75);
  UI_view2d_scrollers_release(sc);

  View2D narrow = view_of_size(18, 80, V2D_SCROLL_BOTTOM_O);
  narrow.tot = narrow.cur = {0, 10, 0, 10};
  sc = UI_view2d_scrollers_compute(nullptr, &narrow, V2D_ARG_DUMMY, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                   V2D_ARG_DUMMY);
  // Insetting 0..17 by 4 leaves 4..13, only 9 pixels. The upper end stays and the lower one moves
  // to 13 - 12 = 1, so the bar can hold the smallest handle.
  EXPECT_EQ(sc->hor_bar.xmax, 13);
  EXPECT_EQ(sc->hor_bar.xmin, 1);
  /* The second bottom form keeps its inset on the upper side. */
  EXPECT_EQ(sc->hor_bar.ymin, 0);
  EXPECT_EQ(sc->hor_bar.ymax, 13);
  UI_view2d_scrollers_release(sc);
}

TEST(View2DScrollers, ScalesComputeAGridOverTheBars)
{
  View2D v = view_of_size(200, 200, V2D_SCROLL_BOTTOM | V2D_SCROLL_SCALE_HORIZONTAL);
  v.tot = {0, 1000, 0, 100};
  v.cur = {0, 100, 0, 100};
  View2DScrollers *sc = UI_view2d_scrollers_compute(nullptr, &v, V2D_UNIT_FRAMES, V2D_GRID_CLAMP,
                                                    V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  ASSERT_NE(sc->grid, nullptr);
  EXPECT_EQ(sc->x_scale_unit, V2D_UNIT_FRAMES);
  EXPECT_EQ(sc->x_scale_clamp, V2D_GRID_CLAMP);
  EXPECT_EQ(sc->y_scale_unit, V2D_ARG_DUMMY);
  // The line distance is not pinned in this test, so only the sign of the step is checked.
  EXPECT_GT(sc->grid->step_x, 0.0f);
  UI_view2d_scrollers_release(sc);
}
