/* 2D-view drawing off-screen: the text cache, scroll bars and grid lines. */
#include "UI_view2d.h"

#include "interface_widget_fixture.h"

#include "QKE_context.h"

#include "screen_types.h"

#include <algorithm>
#include <vector>

namespace
{

// Draws the text, scroll bars and grid lines of a 2D view into a 128 by 128 off-screen target and
// checks the result by reading pixels back. A test builds a view with square_view, calls the
// drawing functions and counts with changed_pixels how many pixels of a rectangle differ from the
// background grey of 114. Drawn pixels stay until clear is called, so a test clears before it
// measures a new drawing. Rectangles are inclusive and list xmin, xmax, ymin, ymax: {49, 50, 0,
// 127} is two full columns.
class View2DDrawTest : public WidgetDrawFixture<128>
{
protected:
  /* Pixels of rect (inclusive) that differ from the cleared background. */
  static std::vector<unsigned char> read(const rcti &rect)
  {
    // Only the upper edges are cut to the target, so xmin and ymin must already lie inside it. The
    // + 1 counts the inclusive end: 5..60 is 56 pixels.
    const int w = std::min(rect.xmax, kSize - 1) - rect.xmin + 1;
    const int h = std::min(rect.ymax, kSize - 1) - rect.ymin + 1;
    std::vector<unsigned char> px(size_t(w * h * 4));
    // A row of RGBA bytes is a multiple of four long, so GL's default pack alignment adds no
    // padding and the rows fit px exactly.
    glReadPixels(rect.xmin, rect.ymin, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  static int changed_pixels(const rcti &rect)
  {
    const std::vector<unsigned char> px = read(rect);
    int changed = 0;
    for (size_t i = 0; i < px.size() / 4; i++) {
      if (px[4 * i] != 114 || px[4 * i + 1] != 114 || px[4 * i + 2] != 114) {
        changed++;
      }
    }
    return changed;
  }
  static void clear() { glClear(GL_COLOR_BUFFER_BIT); }
};

// Without bars one view unit is one pixel, as cur spans 0..127. The masks are derived from winx,
// winy and scroll, so those must be set before the update.
View2D square_view(short scroll)
{
  View2D v = {};
  v.winx = 128;
  v.winy = 128;
  v.scroll = scroll;
  UI_view2d_masks_update(&v);
  v.tot = {0, 1000, 0, 1000};
  v.cur = {0, 127, 0, 127};
  return v;
}

} // namespace

TEST_F(View2DDrawTest, TextCacheDrawsOnceInTheAddedColour)
{
  View2D v = square_view(0);
  /* The font's glyph caches are made on the first drawing. */
  rctf warm = {0, 127, 0, 127};
  UI_view2d_deferred_text_add_rect(&v, &warm, "Text far away");
  UI_view2d_deferred_text_flush(nullptr);
  clear();
  // Counted after the first drawing, or the glyph caches would show up as extra blocks below.
  const size_t blocks = MEM_blocks_in_use();
  glColor3f(1, 1, 0);
  // x = 200 is beyond the 128-pixel view, so this text is dropped without an allocation.
  UI_view2d_deferred_text_add(&v, 200, 20, "outside");
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  UI_view2d_deferred_text_add(&v, 10, 60, "Text");
  // Text with a rectangle is stored even when the rectangle is out of view, so it accounts for the
  // second block.
  rctf far = {500, 600, 500, 520};
  UI_view2d_deferred_text_add_rect(&v, &far, "far away");
  EXPECT_EQ(MEM_blocks_in_use(), blocks + 2);
  // Black at flush time shows that the colour is kept from the moment of adding: the text must
  // still come out yellow.
  glColor3f(0, 0, 0);

  UI_view2d_deferred_text_flush(nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  const rcti around = {5, 60, 55, 80};
  EXPECT_GT(changed_pixels(around), 0);
  EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{114, 114, 114}));
  std::vector<unsigned char> px(56 * 26 * 4);
  glReadPixels(5, 55, 56, 26, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  bool yellow = false;
  for (size_t i = 0; i < px.size(); i += 4) {
    yellow |= px[i] > 200 && px[i + 1] > 200 && px[i + 2] < 60;
  }
  EXPECT_TRUE(yellow);

  clear();
  UI_view2d_deferred_text_flush(nullptr);
  EXPECT_EQ(changed_pixels(around), 0);
}

TEST_F(View2DDrawTest, TextInARectangleIsClippedToIt)
{
  View2D v = square_view(0);
  glColor3f(1, 1, 1);
  rctf box = {20, 40, 20, 40};
  UI_view2d_deferred_text_add_rect(&v, &box, "WWWWWWWWWWWWWWWW");
  UI_view2d_deferred_text_flush(nullptr);
  EXPECT_GT(changed_pixels({20, 44, 20, 40}), 0);
  // The 16 letters would need less than 2 pixels each to end before x = 50, so unclipped text
  // would show up here.
  EXPECT_EQ(changed_pixels({50, 127, 0, 127}), 0);
}

TEST_F(View2DDrawTest, FullBarsAreNotDrawn)
{
  struct Row {
    const char *name;
    rctf tot;
    bool drawn;
  };
  const Row rows[] = {
      {"content larger than the view", {0, 1000, 0, 1000}, true},
      {"content inside the view", {0, 50, 0, 50}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    clear();
    // Each row needs a new view, because computing the scrollers can change the full-bar bits in
    // scroll.
    View2D v = square_view(V2D_SCROLL_RIGHT | V2D_SCROLL_BOTTOM);
    v.keeptot = V2D_KEEPTOT_BOUNDS;
    v.tot = row.tot;
    View2DScrollers *sc = UI_view2d_scrollers_compute(nullptr, &v, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                      V2D_ARG_DUMMY, V2D_ARG_DUMMY);
    UI_view2d_scrollers_paint(nullptr, &v, sc);
    EXPECT_EQ(changed_pixels(v.hor) > 0, row.drawn);
    EXPECT_EQ(changed_pixels(v.vert) > 0, row.drawn);
    EXPECT_EQ(changed_pixels(v.mask), 0);
    UI_view2d_scrollers_release(sc);
  }
}

TEST_F(View2DDrawTest, ScaleLabelsAreDrawnOnTheBar)
{
  View2D v = square_view(V2D_SCROLL_BOTTOM | V2D_SCROLL_SCALE_HORIZONTAL);
  QKE_userdef.v2d_min_gridsize = 35;
  View2DScrollers *sc = UI_view2d_scrollers_compute(nullptr, &v, V2D_UNIT_VALUES,
                                                    V2D_GRID_NOCLAMP, V2D_ARG_DUMMY,
                                                    V2D_ARG_DUMMY);
  ASSERT_NE(sc->grid, nullptr);
  UI_view2d_scrollers_paint(nullptr, &v, sc);
  UI_view2d_scrollers_release(sc);
  const std::vector<unsigned char> with_labels = read(v.hor);

  clear();
  v.scroll &= ~V2D_SCROLL_SCALE_HORIZONTAL;
  sc = UI_view2d_scrollers_compute(nullptr, &v, V2D_ARG_DUMMY, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                   V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(nullptr, &v, sc);
  UI_view2d_scrollers_release(sc);
  // v.hor has not changed, so both reads cover the same pixels and differ only by what the scale
  // adds.
  EXPECT_NE(with_labels, read(v.hor));
}

TEST_F(View2DDrawTest, GridLinesFollowTheFlags)
{
  View2D v = square_view(0);
  QKE_userdef.v2d_min_gridsize = 35;
  // 127 units over 128 pixels at 35 pixels a line give about 34.7, which rounds up to a step of
  // 50.
  View2DGrid *grid = UI_view2d_grid_compute(nullptr, &v, V2D_UNIT_VALUES, V2D_GRID_NOCLAMP,
                                            V2D_UNIT_VALUES, V2D_GRID_NOCLAMP, 128, 128);
  UI_view2d_grid_paint(nullptr, &v, grid, V2D_VERTICAL_LINES);
  /* Lines every 50 units: one column at x = 50 is drawn, the row y = 50 only where it crosses. */
  EXPECT_GT(changed_pixels({49, 50, 0, 127}), 100);
  // Row 75 lies midway between the lines at 50 and 100, so only crossing vertical lines may mark
  // it.
  EXPECT_LT(changed_pixels({0, 127, 75, 75}), 10);
  clear();
  UI_view2d_grid_paint(nullptr, &v, grid, V2D_HORIZONTAL_LINES);
  EXPECT_GT(changed_pixels({0, 127, 49, 50}), 100);
  UI_view2d_grid_paint(nullptr, &v, nullptr, V2D_VERTICAL_LINES);
  UI_view2d_grid_release(grid);
}

TEST_F(View2DDrawTest, ProjectionsMapViewUnitsOntoTheMask)
{
  ARegion region = {};
  region.winrct = {0, 127, 0, 127};
  region.winx = 128;
  region.winy = 128;
  bContext *C = CTX_create();
  CTX_set_region(C, &region);
  View2D v = square_view(V2D_SCROLL_LEFT);
  v.cur = {0, 200, 0, 100};
  auto quad = [](float x1, float y1, float x2, float y2) {
    glColor3f(1, 1, 1);
    glRectf(x1, y1, x2, y2);
  };

  /* The left bar takes 18 pixels: view x 0 starts there. */
  UI_view2d_ortho_apply(C, &v);
  // The 200 units of cur share the remaining 110 pixels, so 10 units are about 5.5 pixels, from 18
  // to 23.
  quad(0, 0, 10, 100);
  EXPECT_EQ(changed_pixels({0, 16, 0, 127}), 0);
  EXPECT_GT(changed_pixels({19, 22, 60, 60}), 3);
  EXPECT_EQ(changed_pixels({30, 127, 60, 60}), 0);

  clear();
  UI_view2d_ortho_axis_apply(C, &v, 1);
  quad(0, 10, 10, 20);
  EXPECT_GT(changed_pixels({19, 22, 15, 15}), 3);
  EXPECT_EQ(changed_pixels({19, 22, 30, 30}), 0);

  clear();
  UI_view2d_ortho_restore(C);
  // These are plain pixels again. Under the earlier x mapping, 100 would land near pixel 73 and
  // fail the check of columns 0..99.
  quad(100, 100, 110, 110);
  EXPECT_GT(changed_pixels({101, 108, 105, 105}), 7);
  EXPECT_EQ(changed_pixels({0, 99, 0, 127}), 0);
  CTX_free(C);
}
