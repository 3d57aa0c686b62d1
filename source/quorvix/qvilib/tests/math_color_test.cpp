/*
 * Checks the colour conversions against tables of known values and, for pairs that are inverses,
 * by converting there and back. Where a function may refuse its input, the outputs are filled with
 * a marker beforehand, so that leaving them alone can be told from writing zero. RGB components
 * run from 0 to 1, whereas the YCC values use a 0 to 255 scale, so tolerances differ between the
 * two sides of one test.
 */
#include "QVI_math_color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Also carries YCC triples further down, where r, g and b are merely three slots for the luma and
// the two chroma values.
struct Rgb {
  float r, g, b;
};
// Lies outside both the 0 to 1 and the 0 to 255 range, so no expected result can be mistaken for
// it. It is stored and not computed, which is why some tests can compare it with EXPECT_EQ.
constexpr float kUnset = -99.0f;
} // namespace

TEST(ColorHsvToRgb, SectorsAndRangeGuard)
{
  struct Row {
    const char *name;
    // Hue is a fraction of a full turn, so sector boundaries fall at multiples of 1/6, and 0 and 1
    // are both red.
    float h, s, v;
    // For the orange row, hue 1/12 is halfway through the first sector: red stays at v = 0.5,
    // green has risen to half of that, 0.25, and blue is v * (1 - s) = 0.
    Rgb expected;
  };
  /* Hand-worked: each sector boundary of the hexcone at full saturation. */
  const Row rows[] = {
      {"red", 0.0f, 1.0f, 1.0f, {1, 0, 0}},
      {"full turn is red", 1.0f, 1.0f, 1.0f, {1, 0, 0}},
      {"yellow", 1.0f / 6.0f, 1.0f, 1.0f, {1, 1, 0}},
      {"green", 2.0f / 6.0f, 1.0f, 1.0f, {0, 1, 0}},
      {"cyan", 0.5f, 1.0f, 1.0f, {0, 1, 1}},
      {"blue", 4.0f / 6.0f, 1.0f, 1.0f, {0, 0, 1}},
      {"magenta", 5.0f / 6.0f, 1.0f, 1.0f, {1, 0, 1}},
      {"orange half value", 1.0f / 12.0f, 1.0f, 0.5f, {0.5f, 0.25f, 0}},
      {"half saturation", 0.0f, 0.5f, 1.0f, {1, 0.5f, 0.5f}},
      {"grey ignores hue", 3.0f, 0.0f, 0.25f, {0.25f, 0.25f, 0.25f}},
      {"hue above one writes nothing", 1.5f, 1.0f, 1.0f, {kUnset, kUnset, kUnset}},
      {"negative hue writes nothing", -0.1f, 1.0f, 1.0f, {kUnset, kUnset, kUnset}},
      {"NaN hue writes nothing", NAN, 1.0f, 1.0f, {kUnset, kUnset, kUnset}},
      {"huge hue writes nothing", 1e30f, 1.0f, 1.0f, {kUnset, kUnset, kUnset}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Rgb out = {kUnset, kUnset, kUnset};
    // The grey row has hue 3 and still expects output, so zero saturation must be dealt with
    // before an out-of-range hue is refused.
    QVI_color_hsv_to_rgb(row.h, row.s, row.v, &out.r, &out.g, &out.b);
    EXPECT_NEAR(out.r, row.expected.r, 1e-5f);
    EXPECT_NEAR(out.g, row.expected.g, 1e-5f);
    EXPECT_NEAR(out.b, row.expected.b, 1e-5f);
  }
}

TEST(ColorRgbToHsv, Cases)
{
  struct Row {
    const char *name;
    Rgb in;
    // With red taken as the largest channel, magenta gives (g - b) / 1 = -1, a hue of -1/6, and
    // adding a full turn makes it 5/6. Grey and black have no hue, and both hue and saturation are
    // reported as 0.
    float h, s, v;
  };
  const Row rows[] = {
      {"grey", {0.5f, 0.5f, 0.5f}, 0, 0, 0.5f},
      {"black", {0, 0, 0}, 0, 0, 0},
      {"red", {1, 0, 0}, 0, 1, 1},
      {"blue", {0, 0, 1}, 2.0f / 3.0f, 1, 1},
      {"green", {0, 1, 0}, 1.0f / 3.0f, 1, 1},
      {"magenta wraps below zero", {1, 0, 1}, 5.0f / 6.0f, 1, 1},
      {"dim orange", {0.5f, 0.25f, 0}, 1.0f / 12.0f, 1, 0.5f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float h = kUnset, s = kUnset, v = kUnset;
    QVI_color_rgb_to_hsv(row.in.r, row.in.g, row.in.b, &h, &s, &v);
    EXPECT_NEAR(h, row.h, 1e-6f);
    EXPECT_NEAR(s, row.s, 1e-6f);
    EXPECT_NEAR(v, row.v, 1e-6f);
  }
}

TEST(ColorRgbToHsv, RoundTripsThroughHsvToRgb)
{
  // Hue is measured from the largest channel, so the set has blue, red and green largest in turn,
  // followed by a red-green and a green-blue tie.
  const Rgb colours[] = {{0.2f, 0.4f, 0.9f},
                         {0.9f, 0.1f, 0.3f},
                         {0.3f, 0.8f, 0.2f},
                         {0.7f, 0.7f, 0.1f},
                         {0.05f, 0.6f, 0.6f}};
  for (const Rgb &c : colours) {
    float h, s, v;
    QVI_color_rgb_to_hsv(c.r, c.g, c.b, &h, &s, &v);
    Rgb back = {kUnset, kUnset, kUnset};
    QVI_color_hsv_to_rgb(h, s, v, &back.r, &back.g, &back.b);
    EXPECT_NEAR(back.r, c.r, 1e-5f);
    EXPECT_NEAR(back.g, c.g, 1e-5f);
    EXPECT_NEAR(back.b, c.b, 1e-5f);
  }
}

TEST(ColorHexToRgb, Cases)
{
  struct Row {
    const char *name;
    // Two hexadecimal digits per channel, divided by 255: 80 is 128, about 0.502. One readable
    // field is enough for all three outputs to be written, with the missing ones set to 0; with
    // none, nothing is written.
    const char *text;
    Rgb expected;
  };
  const Row rows[] = {
      {"with hash", "#FF8000", {1.0f, 128.0f / 255.0f, 0.0f}},
      {"lower case without hash", "ff8000", {1.0f, 128.0f / 255.0f, 0.0f}},
      {"not hexadecimal writes nothing", "zz", {kUnset, kUnset, kUnset}},
      {"empty writes nothing", "", {kUnset, kUnset, kUnset}},
      {"only hash writes nothing", "#", {kUnset, kUnset, kUnset}},
      {"one field leaves the rest zero", "#80", {128.0f / 255.0f, 0.0f, 0.0f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Rgb out = {kUnset, kUnset, kUnset};
    QVI_color_hex_to_rgb(row.text, &out.r, &out.g, &out.b);
    EXPECT_NEAR(out.r, row.expected.r, 1e-6f);
    EXPECT_NEAR(out.g, row.expected.g, 1e-6f);
    EXPECT_NEAR(out.b, row.expected.b, 1e-6f);
  }
  // Checks the quotient used in the table, not the library.
  EXPECT_NEAR(128.0f / 255.0f, 0.50196f, 1e-5f);
  Rgb out = {kUnset, kUnset, kUnset};
  QVI_color_hex_to_rgb(nullptr, &out.r, &out.g, &out.b);
  EXPECT_EQ(out.r, kUnset);
}

TEST(ColorTransferCurve, SrgbAndLinear)
{
  struct Row {
    const char *name;
    float in;
    // Both columns start from the same input, so they are separate results and not a round trip.
    // 0.02 is below the decoding limit of 0.04045, hence the plain division, but above the
    // encoding limit of 0.0031308, hence the power curve.
    float to_linear;
    float to_srgb;
  };
  /* Reference values from the IEC 61966-2-1 formulas evaluated in double precision. */
  const Row rows[] = {
      {"negative clamps to zero", -0.5f, 0.0f, 0.0f},
      {"zero", 0.0f, 0.0f, 0.0f},
      {"both linear segments", 0.002f, 0.002f / 12.92f, 0.002f * 12.92f},
      {"linear in, power out", 0.02f, 0.02f / 12.92f, 0.1517037f},
      {"half", 0.5f, 0.2140411f, 0.7353570f},
      {"one", 1.0f, 1.0f, 1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(QVI_color_srgb_to_linear(row.in), row.to_linear, 2e-6f);
    EXPECT_NEAR(QVI_color_linear_to_srgb(row.in), row.to_srgb, 2e-6f);
  }
}

TEST(ColorTransferCurve, VectorFormsRoundTrip)
{
  const float in[3] = {0.001f, 0.3f, 0.9f};
  float lin[3], back[3];
  QVI_color_srgb_to_linear_v3(lin, in);
  QVI_color_linear_to_srgb_v3(back, lin);
  for (int i = 0; i < 3; i++) {
    // Zero tolerance: the vector form must match the scalar one exactly.
    EXPECT_NEAR(lin[i], QVI_color_srgb_to_linear(in[i]), 0.0f);
    EXPECT_NEAR(back[i], in[i], 1e-5f);
  }
}

TEST(ColorYcc, WhiteAndBlackPerSpace)
{
  struct Row {
    const char *name;
    // 0 is BT.601, 1 is BT.709 and 2 is full-range JPEG. Black and white carry no colour, so both
    // chroma values sit at the midpoint, 128, in each space.
    int space;
    Rgb in;
    Rgb ycc;
  };
  /* Studio range puts white at 235 and black at 16; full range at 255 and 0. */
  const Row rows[] = {
      {"BT.601 white", 0, {1, 1, 1}, {235, 128, 128}},
      {"BT.601 black", 0, {0, 0, 0}, {16, 128, 128}},
      {"BT.709 white", 1, {1, 1, 1}, {235, 128, 128}},
      {"JPEG white", 2, {1, 1, 1}, {255, 128, 128}},
      {"JPEG black", 2, {0, 0, 0}, {0, 128, 128}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Rgb ycc = {kUnset, kUnset, kUnset};
    QVI_color_rgb_to_ycc(row.in.r, row.in.g, row.in.b, &ycc.r, &ycc.g, &ycc.b, row.space);
    EXPECT_NEAR(ycc.r, row.ycc.r, 0.6f);
    EXPECT_NEAR(ycc.g, row.ycc.g, 0.6f);
    EXPECT_NEAR(ycc.b, row.ycc.b, 0.6f);
    Rgb back = {kUnset, kUnset, kUnset};
    QVI_color_ycc_to_rgb(ycc.r, ycc.g, ycc.b, &back.r, &back.g, &back.b, row.space);
    EXPECT_NEAR(back.r, row.in.r, 0.01f);
    EXPECT_NEAR(back.g, row.in.g, 0.01f);
    EXPECT_NEAR(back.b, row.in.b, 0.01f);
  }
}

TEST(ColorYcc, UnknownSpaceWritesNothing)
{
  Rgb out = {kUnset, kUnset, kUnset};
  QVI_color_rgb_to_ycc(1, 1, 1, &out.r, &out.g, &out.b, 3);
  // Both calls share one output, so a write by either would show. The colour values are ordinary
  // ones, which leaves the space number as the only reason to refuse.
  QVI_color_ycc_to_rgb(200, 128, 128, &out.r, &out.g, &out.b, -1);
  EXPECT_EQ(out.r, kUnset);
  EXPECT_EQ(out.g, kUnset);
  EXPECT_EQ(out.b, kUnset);
}

TEST(ColorYuv, RoundTripWithinCoefficientRounding)
{
  const Rgb colours[] = {{1, 1, 1}, {1, 0, 0}, {0.2f, 0.5f, 0.8f}};
  for (const Rgb &c : colours) {
    float y, u, v;
    QVI_color_rgb_to_yuv(c.r, c.g, c.b, &y, &u, &v);
    Rgb back;
    QVI_color_yuv_to_rgb(y, u, v, &back.r, &back.g, &back.b);
    EXPECT_NEAR(back.r, c.r, 0.01f);
    EXPECT_NEAR(back.g, c.g, 0.01f);
    EXPECT_NEAR(back.b, c.b, 0.01f);
  }
  float y, u, v;
  // White has no colour difference, so u and v vanish, and y is the sum of the three luma weights,
  // which has to be 1.
  QVI_color_rgb_to_yuv(1, 1, 1, &y, &u, &v);
  EXPECT_NEAR(y, 1.0f, 1e-6f);
  EXPECT_NEAR(u, 0.0f, 1e-6f);
  EXPECT_NEAR(v, 0.0f, 1e-6f);
}

TEST(ColorXyzToRgb, D65WhiteGivesWhiteInSrgbSpace)
{
  /* The D65 white point (0.95047, 1, 1.08883) maps to linear (1, 1, 1) with sRGB primaries. */
  Rgb out = {kUnset, kUnset, kUnset};
  QVI_color_xyz_to_rgb(0.95047f, 1.0f, 1.08883f, &out.r, &out.g, &out.b, 1);
  EXPECT_NEAR(out.r, 1.0f, 2e-3f);
  EXPECT_NEAR(out.g, 1.0f, 2e-3f);
  EXPECT_NEAR(out.b, 1.0f, 2e-3f);

  Rgb none = {kUnset, kUnset, kUnset};
  // 7 selects no known set of primaries, so the outputs stay untouched.
  QVI_color_xyz_to_rgb(1, 1, 1, &none.r, &none.g, &none.b, 7);
  EXPECT_EQ(none.r, kUnset);

  /* A saturated colour outside the gamut keeps its negative component. */
  Rgb neg;
  // With only Y set, red is that column's matrix entry, about -1.54 for sRGB, so clamping would
  // hide the sign.
  QVI_color_xyz_to_rgb(0.0f, 1.0f, 0.0f, &neg.r, &neg.g, &neg.b, 1);
  EXPECT_LT(neg.r, 0.0f);
}

TEST(ColorBytesAndGray, Cases)
{
  const unsigned char bytes[3] = {255, 0, 51};
  float rgb[3];
  QVI_color_byte_to_float(bytes, rgb);
  EXPECT_FLOAT_EQ(rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[1], 0.0f);
  // 51 / 255 is 0.2, which shows that the divisor is 255 and not 256.
  EXPECT_FLOAT_EQ(rgb[2], 0.2f);
  const float white[3] = {1, 1, 1};
  EXPECT_NEAR(QVI_color_to_gray(white), 1.0f, 1e-6f);
  const float green[3] = {0, 1, 0};
  // With green alone, the result is that channel's weight; white above gives the sum of the
  // weights.
  EXPECT_NEAR(QVI_color_to_gray(green), 0.58f, 1e-6f);
}
