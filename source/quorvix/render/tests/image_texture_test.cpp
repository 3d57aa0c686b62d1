/*
 * Checks image texture lookups against small float images whose pixel values are known in advance.
 * A fixture holds one texture, one result and one image; helpers run the plain or the filtered
 * lookup on them, and the tests compare the result with numbers worked out by hand. Tests change
 * texture settings between lookups, and the result keeps its old values until it is reset or
 * overwritten, so statement order matters inside a test. The last test instead covers the step
 * that turns a 3D coordinate into image coordinates.
 */
#include "image_texture_intern.h"

#include "RE_image_texture.h"

#include "RE_render_types.h"
#include "RE_texture.h"

#include "IMB_imbuf.h"
#include "scene_types.h"
#include "texture_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

struct ImageTextureTest : testing::Test {
  Tex tex;
  TextureSampleResult res;
  // Owned by the fixture: a test assigns at most one image and TearDown releases it. It stays null
  // in tests that need no image.
  ImBuf *ibuf = nullptr;
  void SetUp() override
  {
    std::memset(&tex, 0, sizeof(tex));
    tex.type = TEX_IMAGE;
    // The memset leaves these at zero. Ones make the brightness, contrast and channel factors
    // neutral, so results can be compared directly with the stored pixels.
    tex.bright = tex.contrast = 1.0f;
    tex.rfac = tex.gfac = tex.bfac = 1.0f;
    tex.imaflag = TEX_INTERPOL | TEX_USEALPHA;
    tex.flag = TEX_CHECKER_ODD;
    tex.extend = TEX_REPEAT;
    tex.texfilter = TXF_BOX;
    tex.afmax = 8;
    tex.filtersize = 1.0f;
    tex.checkerdist = 0.0f;
    res = {};
  }
  void TearDown() override
  {
    if (ibuf) {
      IMB_imbuf_release(ibuf);
    }
  }
  /* A float image whose red is the column index and green the row index, alpha 1. */
  void make_gradient(int w, int h)
  {
    ibuf = IMB_imbuf_create(w, h, 32, IMBUF_FLOAT_PIXELS);
    ASSERT_NE(ibuf, nullptr);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        // Four floats per pixel, row by row: in a 4 wide image, pixel (1, 2) starts at float 4 *
        // (2 * 4 + 1) = 36.
        float *p = ibuf->float_pixels + 4 * (y * w + x);
        p[0] = float(x);
        p[1] = float(y);
        p[2] = 0.0f;
        p[3] = 1.0f;
      }
    }
  }
  int plain(float x, float y, float z = 0.0f)
  {
    const float co[3] = {x, y, z};
    return image_texture_lookup(&tex, nullptr, ibuf, co, &res);
  }
  int filtered(float x, float y, float d)
  {
    const float co[3] = {x, y, 0.0f};
    // The footprint is aligned with the axes: d is the step in x along one derivative and in y
    // along the other, in image fractions rather than pixels.
    const float dx[3] = {d, 0.0f, 0.0f}, dy[3] = {0.0f, d, 0.0f};
    return image_texture_lookup_filtered(&tex, nullptr, ibuf, co, dx, dy, &res);
  }
};

TEST_F(ImageTextureTest, PlainLookupEdges)
{
  make_gradient(4, 1);
  tex.imaflag = 0; /* intensity 1, so the colour stays as read */
  struct Case {
    short extend;
    float x;
    float red; /* -1: nothing read */
  };
  // The image is 4 pixels wide, so 0.99 gives 3.96 and column 3. Under repeat, 1.3 gives 5.2,
  // column 5, which wraps to 1, and -0.25 gives column -1, which wraps to 3. Extend clamps to
  // column 0 or 3. The huge coordinate checks that a value far beyond integer range still yields a
  // valid column.
  const Case cases[] = {
      {TEX_CLIP, 1.0f, -1.0f},   {TEX_CLIP, 0.99f, 3.0f},   {TEX_REPEAT, -0.25f, 3.0f},
      {TEX_REPEAT, 1.3f, 1.0f},  {TEX_EXTEND, 7.0f, 3.0f},  {TEX_EXTEND, -2.0f, 0.0f},
      {TEX_CLIPCUBE, 0.5f, 2.0f}, {TEX_REPEAT, 1e20f, 0.0f},
  };
  for (const Case &c : cases) {
    tex.extend = c.extend;
    // Without the reset, colour left by the previous case could pass for this one's.
    res = {};
    EXPECT_EQ(plain(c.x, 0.5f), 1) << "colour flag in every case";
    if (c.red < 0.0f) {
      EXPECT_EQ(res.red, 0.0f) << c.extend << " at " << c.x;
      EXPECT_EQ(res.intensity, 0.0f);
    }
    else {
      EXPECT_EQ(res.red, c.red) << c.extend << " at " << c.x;
      EXPECT_EQ(res.intensity, 1.0f);
    }
  }
  tex.extend = TEX_CLIPCUBE;
  res = {};
  plain(0.5f, 0.5f, 1.5f);
  EXPECT_EQ(res.intensity, 0.0f) << "clip-cube clips z outside -1..1";
  float normal[3] = {};
  res.normal = normal;
  EXPECT_EQ(plain(0.5f, 0.5f), 3) << "a normal request returns 3";
  // 0.5 lands on column 2, whose red is 2; its right neighbour holds 3, so the difference is -1.
  EXPECT_EQ(normal[0], (2.0f) - (3.0f)) << "s0 minus the pixel to the right";
}

TEST_F(ImageTextureTest, FloatAlphaIsUnpremultiplied)
{
  ibuf = IMB_imbuf_create(1, 1, 32, IMBUF_FLOAT_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  const float px[4] = {0.2f, 0.1f, 0.4f, 0.5f};
  std::memcpy(ibuf->float_pixels, px, sizeof(px));
  plain(0.5f, 0.5f);
  // Dividing by the alpha of 0.5 turns red 0.2 into 0.4 and blue 0.4 into 0.8, while the alpha
  // itself becomes the intensity.
  EXPECT_EQ(res.uses_alpha, 1);
  EXPECT_FLOAT_EQ(res.intensity, 0.5f);
  EXPECT_FLOAT_EQ(res.red, 0.4f);
  EXPECT_FLOAT_EQ(res.blue, 0.8f);
  /* Alpha from the colour instead. */
  tex.imaflag = TEX_USEALPHA | TEX_CALCALPHA;
  plain(0.5f, 0.5f);
  // The intensity is now the largest stored channel, blue at 0.4, and the colour is divided by
  // that instead: blue becomes 0.4 / 0.4 = 1.
  EXPECT_EQ(res.uses_alpha, 0);
  EXPECT_FLOAT_EQ(res.intensity, 0.4f);
  EXPECT_FLOAT_EQ(res.blue, 1.0f);
  /* Inverted alpha. */
  tex.imaflag = TEX_USEALPHA;
  tex.flag |= TEX_NEGALPHA;
  plain(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(res.alpha, 0.5f);
  EXPECT_FLOAT_EQ(res.intensity, 0.5f);
}

TEST_F(ImageTextureTest, CheckerTilesAndFlippedAxes)
{
  make_gradient(4, 4);
  tex.imaflag = 0;
  tex.extend = TEX_CHECKER;
  tex.checkerdist = 1.0f; /* no gap */
  struct Case {
    short flags;
    float x, y;
    bool shown;
  };
  // A tile's parity is the sum of its whole x and y. Tiles (0, 0) and (1, 1) have even sums and
  // show with the odd flag; tile (1, 0) has sum 1 and shows with the even flag.
  const Case cases[] = {
      {TEX_CHECKER_ODD, 0.5f, 0.5f, true},     {TEX_CHECKER_ODD, 1.5f, 0.5f, false},
      {TEX_CHECKER_EVEN, 0.5f, 0.5f, false},   {TEX_CHECKER_EVEN, 1.5f, 0.5f, true},
      {TEX_CHECKER_ODD, 1.5f, 1.5f, true},
  };
  for (const Case &c : cases) {
    tex.flag = c.flags;
    res = {};
    plain(c.x, c.y);
    EXPECT_EQ(res.intensity, c.shown ? 1.0f : 0.0f) << c.flags << " tile " << c.x << "," << c.y;
  }
  for (bool box : {false, true}) {
    tex.flag = TEX_CHECKER_ODD;
    res = {};
    if (box) {
      // The footprint of 0.01 is small enough to stay well inside tile (1, 0), so no shown tile
      // can contribute.
      filtered(1.5f, 0.5f, 0.01f);
    }
    else {
      plain(1.5f, 0.5f);
    }
    EXPECT_EQ(res.intensity, 0.0f) << "the filtered lookup hides the same tile";
  }

  /* Exchanging the axes turns the horizontal gradient (red by column) vertical. */
  tex.extend = TEX_REPEAT;
  tex.imaflag = TEX_IMAROT;
  // y 0.9 gives 3.6, column 3, and x 0.1 gives 0.4, row 0.
  plain(0.1f, 0.9f);
  EXPECT_EQ(res.red, 3.0f) << "x now reads the image's column from y";
  EXPECT_EQ(res.green, 0.0f);
}

TEST_F(ImageTextureTest, BoxFilterClipsAndAverages)
{
  ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_FLOAT_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  for (int i = 0; i < 4; i++) {
    float *p = ibuf->float_pixels + 4 * i;
    p[0] = p[1] = p[2] = 0.6f;
    p[3] = 1.0f;
  }
  tex.imaflag = 0;
  tex.extend = TEX_CLIP;
  /* Half of the footprint lies left of the image. */
  filtered(0.0f, 0.5f, 0.4f);
  // The covered half contributes alpha 0.5 and premultiplied red 0.3; dividing gives back 0.6.
  EXPECT_NEAR(res.alpha, 0.5f, 1e-5f);
  EXPECT_NEAR(res.intensity, 0.5f, 1e-5f);
  EXPECT_NEAR(res.red, 0.6f, 1e-5f) << "un-premultiplied to the inside colour";

  /* Averaging over the whole of a two-colour row. */
  ibuf->float_pixels[0] = 0.0f;
  // Floats 0 and 8 are the reds of pixels 0 and 2, the left column in both rows. Red then averages
  // (0 + 0.6) / 2 = 0.3 whichever row is read.
  ibuf->float_pixels[8] = 0.0f;
  tex.extend = TEX_REPEAT;
  filtered(0.5f, 0.5f, 0.5f);
  EXPECT_NEAR(res.red, 0.3f, 1e-5f);
}

TEST_F(ImageTextureTest, MipmapsAndAnisotropicFiltersAverageAUniformImage)
{
  ibuf = IMB_imbuf_create(16, 16, 32, IMBUF_FLOAT_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  for (int i = 0; i < 256; i++) {
    float *p = ibuf->float_pixels + 4 * i;
    p[0] = 0.25f;
    p[1] = 0.5f;
    p[2] = 0.75f;
    p[3] = 1.0f;
  }
  tex.imaflag = TEX_INTERPOL | TEX_MIPMAP;
  for (int filter : {TXF_BOX, TXF_EWA, TXF_FELINE, TXF_AREA}) {
    // On 16 pixels these footprints are about 0.016, 0.8 and 6.4 pixels, from far below one pixel
    // to several. A uniform image must come back unchanged whatever the filter's weights or mipmap
    // level, provided the weights are normalised.
    for (float d : {0.001f, 0.05f, 0.4f}) {
      tex.texfilter = filter;
      res = {};
      EXPECT_EQ(filtered(0.37f, 0.61f, d), 1);
      EXPECT_NEAR(res.red, 0.25f, 1e-4f) << "filter " << filter << " footprint " << d;
      EXPECT_NEAR(res.blue, 0.75f, 1e-4f) << "filter " << filter << " footprint " << d;
      EXPECT_NEAR(res.intensity, 1.0f, 1e-4f);
    }
  }
  EXPECT_GT(ibuf->mip_count, 1) << "mipmaps made on first use";
}

TEST_F(ImageTextureTest, FelineWithOneProbeReadsTheCentre)
{
  make_gradient(8, 8);
  tex.imaflag = 0; /* no interpolation, no mipmaps */
  tex.texfilter = TXF_FELINE;
  tex.afmax = 1;
  filtered(0.3f, 0.6f, 0.02f);
  EXPECT_EQ(res.red, 2.0f) << "pixel trunc(0.3·8)";
  EXPECT_EQ(res.green, 4.0f);
  EXPECT_EQ(image_filter_weights()[0], 1.0f);
  EXPECT_NEAR(image_filter_weights()[1], 0.990965f, 1e-6f);
  EXPECT_NEAR(image_filter_weights()[255], 0.0f, 1e-7f);
}

TEST_F(ImageTextureTest, EwaCoversAtLeastItsMinimumCircle)
{
  /* One lit pixel beside the centre: a tiny footprint still reaches it with interpolation on
   * (radius 1.25 pixels) but not with it off (0.875). */
  ibuf = IMB_imbuf_create(8, 8, 32, IMBUF_FLOAT_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  // Only alpha is written here; the exact zero expected below relies on a new buffer starting with
  // black colours.
  for (int i = 0; i < 64; i++) {
    ibuf->float_pixels[4 * i + 3] = 1.0f;
  }
  ibuf->float_pixels[4 * (4 * 8 + 5)] = 1.0f;
  tex.texfilter = TXF_EWA;
  tex.imaflag = TEX_INTERPOL;
  // This is the centre of pixel (4, 4), one pixel away from the centre of the lit pixel (5, 4).
  // The footprint is under a thousandth of a pixel, so the minimum radius alone decides whether it
  // is reached: 1.25 > 1 > 0.875.
  filtered(4.5f / 8.0f, 4.5f / 8.0f, 1e-4f);
  EXPECT_GT(res.red, 0.0f);
  tex.imaflag = 0;
  filtered(4.5f / 8.0f, 4.5f / 8.0f, 1e-4f);
  EXPECT_EQ(res.red, 0.0f);
}

TEST_F(ImageTextureTest, MissingBuffersGiveZeroWithTheUsualFlags)
{
  const float co[3] = {0.5f, 0.5f, 0.0f};
  // A nonzero start proves that the lookup clears the colour rather than leaving it alone.
  res.red = 0.7f;
  EXPECT_EQ(image_texture_lookup(&tex, nullptr, nullptr, co, &res), 1);
  EXPECT_EQ(res.red, 0.0f);
  float normal[3];
  res.normal = normal;
  const float d[3] = {0.1f, 0.0f, 0.0f};
  EXPECT_EQ(image_texture_lookup_filtered(&tex, nullptr, nullptr, co, d, d, &res), 3);
  float rgba[4] = {9.0f, 9.0f, 9.0f, 9.0f};
  RE_image_buffer_sample(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, rgba);
  EXPECT_EQ(rgba[0], 9.0f) << "no buffer writes nothing";
}

TEST_F(ImageTextureTest, MappingProjectsAndRepeats)
{
  Tex t = tex;
  MTex slot;
  std::memset(&slot, 0, sizeof(slot));
  slot.tex = &t;
  // The zeroed texture has an empty crop range; 0 to 1 selects the whole image.
  t.cropxmax = t.cropymax = 1.0f;
  slot.projx = 1;
  slot.projy = 2;
  slot.projz = 3;
  struct Case {
    char mapping;
    float co[3];
    float fx, fy;
  };
  // Flat and cube mapping take -1..1 to 0..1, so 0.5 becomes (0.5 + 1) / 2 = 0.75. On the tube's
  // axis there is no angle, and both results are 0 even though z is 0.5.
  const Case cases[] = {
      {MTEX_MAP_FLAT, {0.0f, 0.5f, 9.0f}, 0.5f, 0.75f},
      {MTEX_MAP_TUBE, {0.0f, 0.0f, 0.5f}, 0.0f, 0.0f}, /* on the axis */
      {MTEX_MAP_TUBE, {1.0f, 0.0f, 0.0f}, 0.25f, 0.5f},
      {MTEX_MAP_SPHERE, {0.0f, 0.0f, 1.0f}, 0.0f, 1.0f},
      {MTEX_MAP_CUBE, {0.2f, 0.4f, 0.9f}, 0.6f, 0.7f}, /* z dominant: x, y */
      {MTEX_MAP_CUBE, {0.9f, 0.4f, 0.2f}, 0.7f, 0.6f}, /* x dominant: y, z */
  };
  for (const Case &c : cases) {
    slot.mapping = c.mapping;
    // The mapping overwrites its coordinate in place, so it works on a copy of the constant case.
    float co[3] = {c.co[0], c.co[1], c.co[2]};
    texture_2d_mapping(&slot, nullptr, co, nullptr, nullptr);
    EXPECT_NEAR(co[0], c.fx, 1e-5f) << int(c.mapping);
    EXPECT_NEAR(co[1], c.fy, 1e-5f) << int(c.mapping);
  }
  /* Three repeats mirrored in x: the middle copy runs backwards; a crop narrows the range. */
  slot.mapping = MTEX_MAP_FLAT;
  t.extend = TEX_REPEAT;
  t.xrepeat = 3;
  t.yrepeat = 1;
  t.flag |= 0x80;
  float co[3] = {-0.2f, 0.0f, 0.0f}; /* fx 0.4 → 1.2 → 0.2 in the mirrored copy → 0.8 */
  texture_2d_mapping(&slot, nullptr, co, nullptr, nullptr);
  EXPECT_NEAR(co[0], 0.8f, 1e-5f);
  // One repeat leaves only the crop acting: the middle, 0.5, lands halfway through the remaining
  // range 0.5..1, at 0.75.
  t.xrepeat = 1;
  t.cropxmin = 0.5f;
  float cropped[3] = {0.0f, 0.0f, 0.0f};
  texture_2d_mapping(&slot, nullptr, cropped, nullptr, nullptr);
  EXPECT_NEAR(cropped[0], 0.75f, 1e-5f);
}

} // namespace
