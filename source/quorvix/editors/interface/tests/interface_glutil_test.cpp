/*
 * Draws test images through the UI_gl helpers into a 512 x 512 off-screen buffer and reads the
 * pixels back. The images encode each texel's column and row as colour, so a single pixel tells
 * which part of the image landed there. Clipped drawing runs under the projection set up by the
 * fixture, while the texture tests first switch to an exact one. Two further tests check the
 * matrices themselves: that a polygon offset can be taken back and that matrices are reported
 * relative to the region.
 */
#include "UI_glutil.h"

#include "interface_gl_fixture.h"
#include "rect_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class GLUtilTest : public InterfaceGLTest<512>
{
protected:
  void SetUp() override
  {
    InterfaceGLTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    // The rectangle has inclusive ends, so 0..511 covers all 512 pixels.
    const rcti area = {0, kSize - 1, 0, kSize - 1};
    UI_gl_area_2d_define(&area);
  }
  void TearDown() override
  {
    // The work texture has to go while the GL context and buffer still exist, so before the base
    // class. When set-up was skipped there is no buffer and no texture to free.
    if (ofs) {
      UI_gl_work_texture_free();
    }
    InterfaceGLTest::TearDown();
  }
  /* Pixel projection without the quarter-pixel shift, so texels land exactly on pixels. */
  void exact_projection()
  {
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so the projection of the fixture has to be cleared
    // first.
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
  }
  std::vector<unsigned char> read(int x, int y, int w, int h)
  {
    // Four bytes a pixel keep every row a multiple of four, so GL's default pack alignment adds no
    // padding and the vector can be indexed directly.
    std::vector<unsigned char> out(size_t(w) * size_t(h) * 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }
};

/* Red is the image column, green the row. */
std::vector<unsigned char> coordinate_image(int w, int h)
{
  std::vector<unsigned char> img(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      unsigned char *p = &img[(size_t(y) * size_t(w) + size_t(x)) * 4];
      // Red wraps after 256 columns and blue tells the laps apart: column 299 is stored as red 43,
      // blue 100. Green holds the row unwrapped, so an image must stay below 257 rows.
      p[0] = static_cast<unsigned char>(x % 256);
      p[1] = static_cast<unsigned char>(y);
      p[2] = static_cast<unsigned char>(x / 256 * 100);
      p[3] = 255;
    }
  }
  return img;
}

TEST_F(GLUtilTest, ClippedPixelsStartAtTheHiddenPixel)
{
  const std::vector<unsigned char> img = coordinate_image(100, 60);
  // The offset hides 50 columns and 20 rows, so the buffer's corner shows column 50, row 20. The
  // 50 x 40 pixels that remain end at (49, 39) with column 99, row 59.
  UI_gl_draw_pixels_clipped(-50, -20, 100, 60, 100, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
  std::vector<unsigned char> px = read(0, 0, 1, 1);
  EXPECT_EQ(px[0], 50);
  EXPECT_EQ(px[1], 20);
  px = read(49, 39, 1, 1);
  EXPECT_EQ(px[0], 99);
  EXPECT_EQ(px[1], 59);
  EXPECT_EQ(read(50, 0, 1, 1)[0], 0) << "nothing right of the image";

  glClear(GL_COLOR_BUFFER_BIT);
  // The first call starts 10 pixels beyond the right edge, the second passes a type the helper
  // does not draw. Neither may leave a pixel or a GL error.
  UI_gl_draw_pixels_clipped(kSize + 10, 0, 100, 60, 100, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
  UI_gl_draw_pixels_clipped(0, 0, 100, 60, 100, GL_RGBA, GL_UNSIGNED_SHORT, img.data());
  const std::vector<unsigned char> all = read(0, 0, kSize, kSize);
  for (size_t i = 0; i < all.size(); i += 4) {
    ASSERT_EQ(all[i] + all[i + 1], 0) << "outside the window or an unsupported type";
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

/* An image editor panned or zoomed to its limits places the image further off, or hides more
 * of it, than an int counts pixels: none of it shows and nothing overflows. */
TEST_F(GLUtilTest, ClippedPixelsFarOffOrZoomedToTheLimitsDrawOnlyWhatShows)
{
  const std::vector<unsigned char> img = coordinate_image(100, 60);
  // Each row breaks a plain conversion to int: 3.0e9 exceeds the limit of about 2.1e9, 50 hidden
  // pixels divided by a zoom of 1.0e-30 come to 5e31, and a zoom of zero would divide by zero.
  const struct {
    const char *name;
    float x, y, zoom;
  } rows[] = {
      {"far left", -3.0e9f, 0.0f, 1.0f},
      {"far right and up", 3.0e9f, 3.0e9f, 1.0f},
      {"left, zoomed out to nothing", -50.0f, -20.0f, 1.0e-30f},
      {"zoom of zero", 10.0f, 10.0f, 0.0f},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelZoom(row.zoom, row.zoom);
    UI_gl_draw_pixels_clipped(row.x, row.y, 100, 60, 100, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
    // The zoom is GL state that outlasts the draw, so it is reset before the assertions, which may
    // leave the test early.
    glPixelZoom(1.0f, 1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<unsigned char> all = read(0, 0, kSize, kSize);
    for (size_t i = 0; i < all.size(); i += 4) {
      ASSERT_EQ(all[i] + all[i + 1] + all[i + 2], 0) << "nothing of the image shows";
    }
  }
}

TEST_F(GLUtilTest, WideImageGoesThroughTwoSeamedTiles)
{
  exact_projection();
  const std::vector<unsigned char> img = coordinate_image(300, 200);
  UI_gl_draw_pixels_tex(0, 0, 300, 200, GL_UNSIGNED_BYTE, img.data());
  // Two columns more than the image has, so the same read shows the background right after it.
  // Checking every column catches a gap or a repeat wherever the tiles meet.
  const std::vector<unsigned char> row = read(0, 100, 302, 1);
  for (int x = 0; x < 300; x++) {
    SCOPED_TRACE(x);
    ASSERT_EQ(row[size_t(x) * 4], x % 256);
    ASSERT_EQ(row[size_t(x) * 4 + 1], 100);
    ASSERT_EQ(row[size_t(x) * 4 + 2], x / 256 * 100);
  }
  EXPECT_EQ(row[300 * 4 + 3], 255) << "cleared background is opaque black";
  EXPECT_EQ(row[300 * 4], 0);
  EXPECT_EQ(read(10, 199, 1, 1)[1], 199);
  EXPECT_EQ(read(10, 200, 1, 1)[1], 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLUtilTest, SmallImageIsOneTileWithItsEdgesRepeated)
{
  exact_projection();
  const std::vector<unsigned char> img = coordinate_image(100, 100);
  // The image now covers 200 pixels, and the centre of pixel 199 falls on 99.75, past the centre
  // of the last column at 99.5. Linear filtering therefore takes a quarter from the next column:
  // zeros there would give about 74 instead of 99.
  UI_gl_draw_pixels_tex_scaled(0, 0, 100, 100, GL_UNSIGNED_BYTE, img.data(), 2.0f, 2.0f);
  /* Scaled by two, the last column's far half samples the repeated column, not the zeros. */
  const std::vector<unsigned char> px = read(199, 50, 1, 1);
  EXPECT_EQ(px[0], 99);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLUtilTest, PolygonOffsetUndoesExactly)
{
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  float before[16], shifted[16], after[16];
  glGetFloatv(GL_PROJECTION_MATRIX, before);
  UI_gl_polygon_offset(10.0f, 0.0f);
  glGetFloatv(GL_PROJECTION_MATRIX, after);
  // Element 14 is the depth translation of the column-major matrix, the one the offset changes.
  EXPECT_EQ(after[14], before[14]) << "a reset without an offset leaves the projection";
  // Two offsets add up, 0.0005 each at this distance, and the one reset below has to take both
  // back. The helper must therefore remember the total between calls.
  UI_gl_polygon_offset(10.0f, 1.0f);
  UI_gl_polygon_offset(10.0f, 1.0f);
  glGetFloatv(GL_PROJECTION_MATRIX, shifted);
  EXPECT_FLOAT_EQ(shifted[14], before[14] - 2 * 0.0005f);
  UI_gl_polygon_offset(10.0f, 0.0f);
  glGetFloatv(GL_PROJECTION_MATRIX, after);
  for (int i = 0; i < 16; i++) {
    EXPECT_FLOAT_EQ(after[i], before[i]) << i;
  }
  EXPECT_EQ(UI_gl_get_integer(GL_MATRIX_MODE), GL_MODELVIEW);
}

TEST_F(GLUtilTest, MatricesAreTakenInRegionCoordinates)
{
  // Inclusive ends again: 10..109 by 20..69 is 100 x 50. The viewport comes back starting at 0, 0
  // and not at the area's corner, and the first projection element is 2 / width = 0.02.
  const rcti area = {10, 109, 20, 69};
  UI_gl_area_2d_define(&area);
  ViewGLMatrices mats;
  UI_gl_matrices_get(&mats);
  EXPECT_EQ(mats.viewport[0], 0);
  EXPECT_EQ(mats.viewport[1], 0);
  EXPECT_EQ(mats.viewport[2], 100);
  EXPECT_EQ(mats.viewport[3], 50);
  EXPECT_EQ(mats.modelview[0], 1.0);
  EXPECT_NEAR(mats.projection[0], 2.0 / 100.0, 1e-9);
}

} // namespace
