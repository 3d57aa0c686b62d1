/* Rounded boxes and their corner word, drop shadows, and the buttons that draw their own
 * content (curve mappings, normal balls, colour bands, the image button), read back from an
 * off-screen buffer. */
#include "UI_draw.h"
#include "interface_draw.h"
#include "interface_gl_fixture.h"
#include "interface_widget_shape.h"

#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "UI_hooks.h"
#include "UI_interface.h"
#include "WM_dragdrop_api.h"
#include "colortools_types.h"
#include "rect_types.h"
#include "screen_types.h"
#include "texture_types.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace
{

using Rgb = GLRgb;

// Exercises the drawing primitives at two levels: geometry and colour helpers are called directly
// and their numbers compared, while the PrimitiveDrawTest cases draw into a 128-pixel buffer and
// sample it through pixel(). Which corners are rounded depends on one shared word that stays set
// between calls, so the tests that set it hold a CornerWordGuard. Buttons with their own content
// are filled in by hand with a type and a data pointer and handed straight to their draw function,
// without a block or a window.
Rgb pixel(int x, int y) { return gl_pixel_rgb(x, y); }

/* Restores the shared corner word for the tests after. */
class CornerWordGuard
{
public:
  CornerWordGuard() : saved_(UI_roundbox_corners_get()) {}
  ~CornerWordGuard() { UI_roundbox_corners_set(saved_); }

private:
  int saved_;
};

TEST(RoundBox, CornerWordChoosesRoundedCorners)
{
  CornerWordGuard guard;
  struct Case {
    int corners, points;
  };
  // A rounded corner gives nine points and a square one gives a single point: 4 * 9 = 36, 4 * 1 =
  // 4, and 9 + 3 = 12 for one rounded corner. The extra bit 16 leaves the count at 36.
  const Case cases[] = {{ROUND_ALL, 36}, {0, 4}, {ROUND_TOP_LEFT, 12}, {ROUND_ALL | 16, 36}};
  for (const Case &c : cases) {
    UI_roundbox_corners_set(c.corners);
    float points[UI_ROUNDBOX_POINTS_MAX][2];
    // The fractions are optional: null is passed where only the points are wanted.
    EXPECT_EQ(ui_roundbox_points(points, nullptr, 0, 0, 40, 20, 5), c.points) << c.corners;
  }
  UI_roundbox_corners_set(0);
  float points[UI_ROUNDBOX_POINTS_MAX][2], fac[UI_ROUNDBOX_POINTS_MAX];
  ui_roundbox_points(points, fac, 0, 0, 40, 20, 5);
  // Each row is x, y and shading fraction. The outline starts at the bottom right and runs
  // counter-clockwise; the fraction is 0 on the bottom edge and 1 on the top edge.
  const float expected[4][3] = {{40, 0, 0}, {40, 20, 1}, {0, 20, 1}, {0, 0, 0}};
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(points[i][0], expected[i][0]) << i;
    EXPECT_FLOAT_EQ(points[i][1], expected[i][1]) << i;
    EXPECT_FLOAT_EQ(fac[i], expected[i][2]) << i;
  }
}

TEST(RoundBox, ShadingFractionsAtTheCornerEndsAreTheirHeights)
{
  CornerWordGuard guard;
  UI_roundbox_corners_set(ROUND_ALL);
  float points[UI_ROUNDBOX_POINTS_MAX][2], fac[UI_ROUNDBOX_POINTS_MAX];
  ASSERT_EQ(ui_roundbox_points(points, fac, 0, 10, 40, 30, 5), 36);
  // With nine points per corner these are the first and last of each arc. The box runs from y 10
  // to 30 with radius 5, so the arcs end at heights 10, 15, 25 and 30, which gives fractions 0,
  // 0.25, 0.75 and 1.
  for (int i : {0, 8, 9, 17, 18, 26, 27, 35}) {
    EXPECT_NEAR(fac[i], (points[i][1] - 10.0f) / 20.0f, 1e-5f) << i;
  }
}

TEST(DropShadow, RadiusIsLimitedByTheHeight)
{
  const rctf rect = {0, 100, 0, 20};
  uiDropShadowRing rings[32];
  const int n = ui_drop_shadow_rings(&rect, 8.0f, 1.0f, rings, 32);
  // The requested radius of 8 is cut to 5 for a box 20 high. The rings come outermost first: ring
  // 0 has grow 12, radius 17 and alpha 2, and ring 11 has grow 1, radius 6 and alpha 24, so the
  // shadow gets denser towards the box.
  ASSERT_EQ(n, 12);
  for (int i = 0; i < n; i++) {
    EXPECT_FLOAT_EQ(rings[i].grow, float(12 - i)) << i;
    EXPECT_FLOAT_EQ(rings[i].radius, 5.0f + rings[i].grow) << i;
    EXPECT_EQ(rings[i].alpha, 2 * (i + 1)) << i;
  }
  EXPECT_EQ(ui_drop_shadow_rings(&rect, 8.0f, 0.0f, rings, 32), 0) << "no endless rings";
}

TEST(CurveBackdrop, LighteningStopsAt255)
{
  struct Case {
    int in, amount, out;
  };
  // Sums outside a byte are clamped rather than wrapped: 250 + 20 = 270 becomes 255, and 10 - 20 =
  // -10 becomes 0. Only the first channel is compared.
  for (const Case c : {Case{250, 20, 255}, {250, 16, 255}, {100, 50, 150}, {10, -20, 0}}) {
    const unsigned char in[3] = {static_cast<unsigned char>(c.in), 0, 255};
    unsigned char out[3];
    ui_color_lighten(out, in, c.amount);
    EXPECT_EQ(out[0], c.out) << c.in << " + " << c.amount;
  }
}

using PrimitiveDrawTest = InterfaceGLTest<128>;

TEST_F(PrimitiveDrawTest, SquaredCornersStayUntilSetAgain)
{
  CornerWordGuard guard;
  // Set once for both boxes: drawing a box must not reset the word.
  UI_roundbox_corners_set(0);
  glColor3f(1, 1, 1);
  UI_roundbox_draw(GL_POLYGON, 10, 10, 60, 60, 12);
  UI_roundbox_draw(GL_POLYGON, 70, 10, 120, 60, 12);
  EXPECT_EQ(pixel(11, 11), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(71, 58), (Rgb{255, 255, 255})) << "the second box is square too";
  UI_roundbox_corners_set(ROUND_ALL);
  glClear(GL_COLOR_BUFFER_BIT);
  UI_roundbox_draw(GL_POLYGON, 10, 10, 60, 60, 12);
  // The centre of this pixel is 10.5 from the arc's centre (22, 22) on each axis, about 14.8 along
  // the diagonal. That is beyond the radius of 12, so it stays black.
  EXPECT_EQ(pixel(11, 11), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(35, 35), (Rgb{255, 255, 255}));
}

TEST_F(PrimitiveDrawTest, ShadedBoxRunsFromShadedownToShadetop)
{
  CornerWordGuard guard;
  UI_roundbox_corners_set(0);
  glColor3f(0.5f, 0.5f, 0.5f);
  // The shades are added to the current colour: 0.5 + 0.8 = 1.3 is capped at 1 and 0.5 - 0.8 =
  // -0.3 is floored at 0. Half way up, at y 60, the result is back near 0.5, or 128.
  UI_roundbox_draw_shaded(GL_POLYGON, 10, 10, 60, 110, 5, 0.8f, -0.8f);
  EXPECT_GT(pixel(35, 108)[0], 240) << "top capped at 1";
  EXPECT_LT(pixel(35, 12)[0], 15) << "bottom floored at 0";
  EXPECT_NEAR(pixel(35, 60)[0], 128, 6);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(PrimitiveDrawTest, BevelFrameSwapsItsGreysWithTheFlag)
{
  struct Case {
    int flag, bottom, top;
  };
  /* A line on a pixel edge lands on one of the two rows (columns) beside it. */
  auto horizontal = [](int x, int y) { return std::max(pixel(x, y - 1)[0], pixel(x, y)[0]); };
  // Taking the brighter neighbour works because the buffer is cleared to black and both greys are
  // above 0.
  auto vertical = [](int x, int y) { return std::max(pixel(x - 1, y)[0], pixel(x, y)[0]); };
  for (const Case c : {Case{1, 200, 50}, {0, 50, 200}}) {
    glClear(GL_COLOR_BUFFER_BIT);
    UI_bevel_frame_draw(20, 20, 80, 80, c.flag);
    EXPECT_EQ(horizontal(50, 20), c.bottom) << c.flag;
    EXPECT_EQ(vertical(80, 50), c.bottom) << c.flag << ": right like bottom";
    EXPECT_EQ(horizontal(50, 80), c.top) << c.flag;
    EXPECT_EQ(vertical(20, 50), c.top) << c.flag << ": left like top";
  }
}

TEST_F(PrimitiveDrawTest, PointSquaresAreCentredOnTheirPoints)
{
  const int points[2][2] = {{20, 20}, {90, 60}};
  glColor3f(1, 1, 1);
  UI_point_squares_draw(points, 2, 3);
  // The lit samples are at most 2 pixels from their point on each axis; the dark one at (24, 20)
  // is 4 away.
  EXPECT_EQ(pixel(18, 22), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(92, 58), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(24, 20), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(55, 40), (Rgb{0, 0, 0}));
}

TEST_F(PrimitiveDrawTest, DraggedOperatorLabelsGetAFilledRoundBox)
{
  CornerWordGuard guard;
  // Installing the hooks changes tables that the whole process uses, so both are copied first and
  // put back at the end.
  const WM_DragUIHooks saved_drag = WM_drag_ui_hooks;
  const UI_ToolkitHooks saved_ui = UI_hooks;
  // With the shared word at 0, a black corner pixel shows that the hook asks for rounding itself.
  UI_roundbox_corners_set(0);
  UI_draw_hooks_install();
  ASSERT_NE(WM_drag_ui_hooks.roundbox_draw, nullptr);
  glColor3f(1, 1, 1);
  WM_drag_ui_hooks.roundbox_draw(10, 10, 60, 30, 8);
  EXPECT_EQ(pixel(35, 20), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(11, 11), (Rgb{0, 0, 0})) << "every corner rounded";
  WM_drag_ui_hooks = saved_drag;
  UI_hooks = saved_ui;
}

TEST_F(PrimitiveDrawTest, CurveBackdropLightensOutsideTheClipArea)
{
  CurveMapping *cumap = QKE_curvemapping_new(1, 0, 0, 1, 1);
  ASSERT_NE(cumap, nullptr);
  // The view covers three units while the clip area covers one, so backdrop is visible on every
  // side of it.
  cumap->curr = {-1, 2, -1, 2};
  uiBut but = {};
  but.type = BTYPE_CURVE;
  but.data = cumap;
  ARegion region = {};
  uiWidgetColors colors = {};
  for (unsigned char *c : {colors.inner, colors.item, colors.outline}) {
    // The zeroed colours would otherwise be fully transparent.
    c[3] = 255;
  }
  // Chosen close to the top of the range, so the lightened backdrop saturates at 255 and differs
  // from the clip area's 250.
  colors.inner[0] = colors.inner[1] = colors.inner[2] = 250;
  /* 90 pixels over 3 units: the clip area (0..1) spans 40..70 each way; grid lines every 7.5
   * pixels from 10. */
  const rcti rect = {10, 100, 10, 100};
  widget_curve_draw(&region, &but, &colors, &rect);
  EXPECT_EQ(pixel(14, 14), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(44, 44), (Rgb{250, 250, 250}));
  /* Without a theme the points' text colour is the lookup's magenta. */
  const Rgb point = pixel(41, 41);
  EXPECT_GT(point[0], 200) << "the control point at (0, 0) is drawn";
  EXPECT_EQ(point[1], 0);
  QKE_curvemapping_destroy(cumap);
}

TEST_F(PrimitiveDrawTest, NormalBallIsLitFromTheButtonsVector)
{
  CornerWordGuard guard;
  struct Case {
    const char *name;
    float vector[3];
    bool lit;
  };
  const Case cases[] = {{"towards the viewer", {0, 0, 1}, true},
                        {"from behind", {0, 0, -1}, false}};
  /* The window manager's pixel projection keeps 100 units of depth each way. */
  glMatrixMode(GL_PROJECTION);
  // The ball has depth, so the near and far planes must lie far enough apart not to cut it.
  glLoadIdentity();
  glOrtho(0, kSize, 0, kSize, -100, 100);
  // Later matrix calls act on the current mode, so it must be back on the model view before the
  // ball is drawn.
  glMatrixMode(GL_MODELVIEW);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    glClear(GL_COLOR_BUFFER_BIT);
    // The cases are const and the button's data pointer is not, so the button gets a copy.
    float vec[3] = {c.vector[0], c.vector[1], c.vector[2]};
    uiBut but = {};
    but.type = BTYPE_NORMAL;
    but.data = vec;
    but.datatype = DATA_FLOAT;
    uiWidgetColors colors = {};
    colors.inner[0] = colors.inner[1] = colors.inner[2] = 40;
    colors.inner[3] = 255;
    const rcti rect = {0, 100, 0, 100};
    widget_normal_draw(&but, &colors, &rect);
    const Rgb centre = pixel(50, 50);
    if (c.lit) {
      EXPECT_GT(centre[0], 200);
    }
    else {
      // Darker than the backdrop's 40, which shows that an unlit ball is still drawn over it.
      EXPECT_LT(centre[0], 40);
    }
    // The rectangle's inscribed circle has radius 50 around (50, 50); this point is about 59 from
    // that centre.
    EXPECT_EQ(pixel(8, 8), (Rgb{40, 40, 40})) << "the backdrop outside the sphere";
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  }
}

TEST_F(PrimitiveDrawTest, ColorBandColumnsShowTheBandAtTheirRightEdge)
{
  ColorBand band = {};
  band.tot = 2;
  band.cur = 0;
  // Red at position 0 and blue at position 1, so the red share falls as the blue share grows.
  band.data[0] = {1, 0, 0, 1, 0, 0};
  band.data[1] = {0, 0, 1, 1, 1, 0};
  uiBut but = {};
  but.type = BTYPE_COLORBAND;
  but.data = &band;
  const rcti rect = {10, 111, 10, 40};
  widget_colorband_draw(&but, nullptr, &rect);
  /* Column 10 + a - 1 shows the band at a / 100. */
  const Rgb left = pixel(30, 30), right = pixel(90, 30);
  EXPECT_NEAR(left[0], 255 * 0.79, 3);
  EXPECT_NEAR(left[2], 255 * 0.21, 3);
  EXPECT_NEAR(right[2], 255 * 0.81, 3);
}

TEST_F(PrimitiveDrawTest, ImageButtonShowsTheBuiltInPicture)
{
  uiBut but = {};
  but.type = BTYPE_IMAGE;
  ARegion region = {};
  const rcti rect = {-300, 201, -100, 182};
  ASSERT_EQ(widget_image_draw(&region, &but, nullptr, &rect), 1);
  bool drawn = false;
  // Samples every eighth pixel, 256 at most, and stops at the first one that is not black.
  for (int y = 0; y < kSize && !drawn; y += 8) {
    for (int x = 0; x < kSize && !drawn; x += 8) {
      drawn = pixel(x, y) != Rgb{0, 0, 0};
    }
  }
  EXPECT_TRUE(drawn) << "a picture placed left of and below the origin is drawn clipped";
}

} // namespace
