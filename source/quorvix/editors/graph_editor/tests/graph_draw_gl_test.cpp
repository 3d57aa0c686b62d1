/* The graph editor's main region drawn into an off-screen buffer and read back: the value
 * cursor line and its flag, and a protected curve's keys in the text colours. */
#include "graph_fixture.h"

#include "GPU_extensions.h"
#include "gpu_offscreen_fixture.h"

#include "UI_resources.h"

#include <GL/gl.h>

#include <string>
#include <vector>

namespace
{

// The buffer and the view share this size, so one pixel covers one frame across and one value unit
// up. A key at frame 20 and value 30 lies at column 20, row 30.
constexpr int kSize = 64;

// Adds an off-screen GL buffer to the operator fixture. A test draws through draw() and then
// inspects the bytes read back into pixels.
class GraphDrawGL : public GPUOffscreenFixture<GraphOps, kSize>
{
protected:
  std::vector<unsigned char> pixels;

  void SetUp() override
  {
    GPUOffscreenFixture<GraphOps, kSize>::SetUp();
    // The base set-up may skip or fail when there is no usable GL, and nothing below may run then.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    region.winx = region.winy = kSize;
    region.v2d.cur = {0.0f, float(kSize), 0.0f, float(kSize)};
    // The mask and window rectangle include their last pixel, so 64 pixels run from 0 to 63, while
    // the view's range above runs to 64.
    region.v2d.mask = {0, kSize - 1, 0, kSize - 1};
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    region.v2d.scroll = 0;
    scene->r.cfra = -100; /* the frame line off to the left */
    // The theme has to exist before its graph editor colours can be chosen.
    UI_theme_default_init();
    UI_theme_set(SPACE_IPO, UI_THEME_REGION_MAIN);
  }
  void TearDown() override
  {
    // A skipped test left SetUp before the theme was made, so there is none to take down.
    if (IsSkipped()) {
      return;
    }
    QVI_list_free_links(&QKE_userdef.themes);
    UI_theme_set(0, UI_THEME_REGION_MAIN);
    GPUOffscreenFixture<GraphOps, kSize>::TearDown();
  }
  /* The view's projection by hand: frames and values 0..64 across and up. */
  template <typename Draw> void draw(Draw body)
  {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    UI_theme_clear_color(THC_BACK);
    glClear(GL_COLOR_BUFFER_BIT);
    body();
    pixels.assign(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  // glReadPixels returns the bottom row first, so y counts upwards like the values in the view.
  // For x = 20, y = 30 the offset is (30 * 64 + 20) * 4 = 7760.
  const unsigned char *at(int x, int y) const
  {
    return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
  }
  /* Rows of column x whose colour is within 8 of colour. */
  int rows_like(int x, const unsigned char colour[3]) const
  {
    int n = 0;
    for (int y = 0; y < kSize; y++) {
      const unsigned char *p = at(x, y);
      // The comparison yields 0 or 1, which is added to the count. Alpha is not compared.
      n += std::abs(p[0] - colour[0]) < 8 && std::abs(p[1] - colour[1]) < 8 &&
           std::abs(p[2] - colour[2]) < 8;
    }
    return n;
  }
};

TEST_F(GraphDrawGL, ValueCursorLineShowsUnlessHidden)
{
  sipo.cursorVal = 37.0f;
  sipo.flag |= SIPO_NODRAWCURSOR;
  auto cursor = [&] { graph_draw_value_cursor(&sipo, &region.v2d); };
  draw(cursor);
  // The picture with the cursor hidden is the baseline, so the test depends on what changes and
  // not on the cursor's colour.
  const std::vector<unsigned char> hidden = pixels;
  sipo.flag &= ~SIPO_NODRAWCURSOR;
  draw(cursor);
  auto changed_in_row = [&](int y) {
    int n = 0;
    for (int x = 0; x < kSize; x++) {
      const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
      n += pixels[i] != hidden[i] || pixels[i + 1] != hidden[i + 1] ||
           pixels[i + 2] != hidden[i + 2];
    }
    return n;
  };
  // More than 32 of the 64 pixels in row 37 must differ, which allows for gaps but not for a short
  // mark. Rows 10 and 50 show that the rest stays as it was.
  EXPECT_GT(changed_in_row(37), kSize / 2) << "a line across the view at the cursor value";
  EXPECT_EQ(changed_in_row(10), 0) << "nothing else changes";
  EXPECT_EQ(changed_in_row(50), 0);
}

TEST_F(GraphDrawGL, ProtectedCurveDrawsItsKeysInTheHighlightedTextColour)
{
  // Columns 20 and 44 run through the two keys, so counting matching rows there finds the key
  // markers.
  FCurve *fcu = curve(act, nullptr, "location", 0, {{20, 30}, {44, 30}},
                      FCURVE_VISIBLE | FCURVE_SELECTED | FCURVE_PROTECTED);
  select_all(fcu, false);
  fcu->color[0] = fcu->color[1] = fcu->color[2] = 0.0f;
  auto curves = [&] {
    // The context is fetched inside the lambda, so both draws start from a fresh one.
    AnimFilterContext ac = context();
    graph_draw_curves(&ac, &sipo, &region, nullptr, true);
  };
  draw(curves);
  unsigned char text_hi[4], vertex[4];
  UI_theme_color_get_bytes4(THC_TEXT_HI, text_hi);
  UI_theme_color_get_bytes4(THC_VERTEX, vertex);
  ASSERT_NE(text_hi[0], 240) << "the theme is set";
  EXPECT_GT(rows_like(20, text_hi), 0) << "an unselected key of a protected curve in text_hi";
  EXPECT_GT(rows_like(44, text_hi), 0);
  // The key must change colour, not be drawn in both. Removing the protection below brings the
  // vertex colour back at the same place.
  EXPECT_EQ(rows_like(20, vertex), 0) << "not the vertex colour";
  fcu->flag &= ~FCURVE_PROTECTED;
  draw(curves);
  EXPECT_GT(rows_like(20, vertex), 0) << "unprotected: the vertex colour";
}

} // namespace
