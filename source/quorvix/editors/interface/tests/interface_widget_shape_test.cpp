/*
 * Checks the geometry and colour helpers beneath the widgets, first by numbers alone and then on
 * screen. An outline is built in two steps, widget_shape_init and then widget_shape_from_rect,
 * which fills the outer and inner points. Marks are added to the shape as triangles, and
 * widget_shape_draw paints the result with a set of colours. The drawing tests use the GL fixture
 * because they read pixels back.
 */
#include "interface_widget_shape.h"

#include "MEM_guardedalloc.h"
#include "interface_gl_fixture.h"
#include "rect_types.h"

#include <gtest/gtest.h>

namespace
{

TEST(WidgetShape, PointCountsFollowTheCorners)
{
  struct Case {
    int corners, count, half;
  };
  // A rounded corner takes 9 points and a square one 1, starting at the bottom-left: 12 is 9 + 1 +
  // 1 + 1. half_count covers the two bottom corners, here 9 + 1 = 10.
  const Case cases[] = {
      {0, 4, 2},
      {ROUND_ALL, 36, 18},
      {ROUND_TOP_LEFT | ROUND_TOP_RIGHT, 20, 2},
      {ROUND_BOTTOM_LEFT, 12, 10},
  };
  const rcti rect = {0, 100, 0, 20};
  for (const Case &c : cases) {
    uiWidgetShape shape;
    widget_shape_init(&shape);
    widget_shape_from_rect(&shape, &rect, c.corners, 4.0f, 3.0f);
    EXPECT_EQ(shape.vertex_count, c.count) << c.corners;
    EXPECT_EQ(shape.half_count, c.half) << c.corners;
    for (int i = 0; i < shape.vertex_count; i++) {
      EXPECT_GE(shape.inner_uv[i][0], -1e-5f);
      EXPECT_LE(shape.inner_uv[i][0], 1.0f + 1e-5f);
    }
  }
}

TEST(WidgetShape, RadiusTooLargeMakesARoundEnd)
{
  uiWidgetShape shape;
  widget_shape_init(&shape);
  const rcti rect = {10, 30, 40, 60};
  widget_shape_from_rect(&shape, &rect, ROUND_ALL, 15.0f, 14.0f);
  /* Radius 10 on a 20 x 20 box: the bottom-left arc runs from the left middle to the bottom
   * middle, so the outline is a circle. */
  EXPECT_FLOAT_EQ(shape.outer[0][0], 10.0f);
  EXPECT_FLOAT_EQ(shape.outer[0][1], 50.0f);
  EXPECT_FLOAT_EQ(shape.outer[8][0], 20.0f);
  EXPECT_FLOAT_EQ(shape.outer[8][1], 40.0f);
  EXPECT_FLOAT_EQ(shape.outer[9][0], 20.0f) << "bottom-right starts where bottom-left ended";
  // The inner outline lies 1 further in, and its radius of 14 is limited to 9, half of the 18
  // pixels left.
  EXPECT_FLOAT_EQ(shape.inner[0][0], 11.0f);
  EXPECT_FLOAT_EQ(shape.inner[0][1], 50.0f) << "inner radius 9";
}

TEST(WidgetShape, ShadowOutlineAlwaysHas36Points)
{
  float points[WIDGET_SIZE_MAX][2];
  const rcti rect = {0, 50, 0, 100};
  for (int corners : {0, ROUND_ALL, ROUND_BOTTOM_LEFT}) {
    EXPECT_EQ(widget_shadow_outline(points, &rect, 4.0f, corners, 3.0f), 36);
  }
  // Reads the outline of the last round. Point 9 is on the left edge, 0 - 3 = -3, unlike in
  // widget_shape_from_rect, where it opens the bottom-right corner.
  EXPECT_FLOAT_EQ(points[9][0], -3.0f) << "grown by the step";
}

TEST(WidgetState, HighlightAndMix)
{
  struct Case {
    int in, out;
  };
  // Highlighting adds 15 and stops at 255: 245 would give 260, which wraps to 4 in a byte.
  for (const Case c : {Case{245, 255}, {239, 254}, {240, 255}, {0, 15}}) {
    unsigned char col[4] = {static_cast<unsigned char>(c.in), 0, 0, 7};
    widget_state_highlight(col);
    EXPECT_EQ(col[0], c.out) << c.in;
    EXPECT_EQ(col[3], 7);
  }
  unsigned char col[4] = {100, 100, 100, 50};
  const unsigned char target[4] = {200, 0, 101, 255};
  widget_state_mix(col, target, 0.5f);
  EXPECT_EQ(col[0], 150);
  EXPECT_EQ(col[1], 50);
  // Half way from 100 to 101 is 100.5, which is cut and not rounded up.
  EXPECT_EQ(col[2], 100);
  EXPECT_EQ(col[3], 50);
}

TEST(WidgetTriangles, MarksSitInTheirRectangle)
{
  const rcti rect = {0, 40, 0, 20};
  uiWidgetTriangles tria;
  widget_arrow_triangle(&tria, &rect, 0.6f, 'r');
  EXPECT_EQ(tria.count, 1);
  for (int i = 0; i < 3; i++) {
    EXPECT_GT(tria.points[i][0], 20.0f);
  }
  widget_scroll_dot(&tria, &rect, 0.6f, 'l');
  EXPECT_EQ(tria.count, 14);
  // The count falls from 14 to 2, so a call starts the set afresh and does not append to it.
  widget_menu_arrows(&tria, &rect);
  EXPECT_EQ(tria.count, 2);
  EXPECT_FLOAT_EQ(tria.points[2][0], 40.0f - 0.3f * 20.0f) << "aspect 2 puts arrows nearer";
  widget_check_mark(&tria, &rect);
  EXPECT_EQ(tria.count, 4);
}

using WidgetDrawTest = InterfaceGLTest<128>;

TEST_F(WidgetDrawTest, ScrollHandleUnderTwoPixelsDrawsOnlyTheTrough)
{
  uiWidgetColors colors = {};
  colors.inner[3] = 255;
  colors.item[0] = 255;
  colors.item[3] = 255;
  const rcti trough = {10, 110, 10, 24};
  const rcti thin = {40, 41, 10, 24};
  const rcti handle = {40, 60, 10, 24};
  // The thin handle is 1 pixel long, so the result, the number of parts drawn, stays at 1.
  EXPECT_EQ(UI_scroll_bar_draw(&colors, &trough, &thin, 0), 1);
  EXPECT_EQ(UI_scroll_bar_draw(&colors, &trough, &handle, SCROLL_HANDLE_ENDS), 2);
  unsigned char px[4];
  glReadPixels(50, 17, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_GT(px[0], 100) << "the handle is filled with the item colour";
}

TEST_F(WidgetDrawTest, MenuShadowRingsAndNoAllocation)
{
  const rcti menu = {10, 110, 10, 110};
  const size_t blocks = MEM_blocks_in_use();
  EXPECT_EQ(widget_soft_shadow_draw(&menu, ROUND_ALL, 8.0f, 8.0f), 8);
  uiWidgetShape shape;
  widget_shape_init(&shape);
  widget_shape_from_rect(&shape, &menu, ROUND_ALL, 8.0f, 7.0f);
  widget_menu_arrows(&shape.mark1, &menu);
  uiWidgetColors colors = {};
  colors.shaded = 1;
  colors.shadetop = 20;
  colors.inner[3] = 255;
  widget_shape_draw(&shape, &colors);
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "drawing widgets allocates nothing";
  /* The shadow starts 16 below the top (min(0.2 * 100, 2 * 8)): just below the menu's top-left
   * outside corner there is no shadow, further down there is. */
  unsigned char above[4], below[4];
  glClearColor(1, 1, 1, 1);
  // On white, with the shadow drawn alone, any darkening is the shadow's. It starts at 110 - 16 =
  // 94, so y = 100 is above it and y = 60 within its height.
  glClear(GL_COLOR_BUFFER_BIT);
  widget_soft_shadow_draw(&menu, ROUND_ALL, 8.0f, 8.0f);
  glReadPixels(5, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, above);
  glReadPixels(8, 60, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, below);
  EXPECT_EQ(above[0], 255);
  EXPECT_LT(below[0], 255);
}

} // namespace
