/* The effect table and the compositing kernels, byte values worked out by hand from the
 * kernels' integer formulas. */

#include "SEQ_effects.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using byte = unsigned char;

TEST(SeqEffectTable, InputCountsAndEarlyOuts)
{
  // Colour and multicam make their picture without strip inputs and count 0, as an image strip
  // does. Wipe counts one although its kernel can take a second picture.
  const struct {
    int type, inputs;
  } counts[] = {{SEQ_TYPE_IMAGE, 0}, {16, 0},          {SEQ_TYPE_CROSS, 2}, {SEQ_TYPE_OVERDROP, 2},
                {SEQ_TYPE_WIPE, 1},  {SEQ_TYPE_SPEED, 1}, {SEQ_TYPE_COLOR, 0}, {SEQ_TYPE_MULTICAM, 0}};
  for (const auto &c : counts) {
    EXPECT_EQ(seq_effect_input_count(c.type), c.inputs) << "type " << c.type;
  }

  Sequence cross = {};
  cross.type = SEQ_TYPE_CROSS;
  // The table is returned by value and picked by the strip's type, so it must be fetched again
  // when the type changes.
  SeqEffectOps ops = seq_effect_get(&cross);
  ASSERT_NE(ops.execute, nullptr);
  const struct {
    float fac;
    // Factor 0 shows input 1 alone and factor 1 input 2 alone, so the kernel need not run at
    // either end.
    int early_out;
  } outs[] = {{0.0f, SEQ_EARLY_OUT_USE_INPUT1}, {1.0f, SEQ_EARLY_OUT_USE_INPUT2},
              {0.5f, SEQ_EARLY_OUT_COMPUTE}};
  for (const auto &o : outs) {
    EXPECT_EQ(ops.early_out_test(&cross, o.fac, o.fac), o.early_out) << o.fac;
  }

  /* The default fade at the first shown frame, and half a frame later in the second field. */
  cross.startdisp = 40;
  cross.len = 8;
  // Both start at -1, outside the fade's range, so a factor that is never written would be
  // noticed.
  float fac = -1.0f, facf = -1.0f;
  // Frame 40 is 0 frames into a length of 8, giving 0 / 8 = 0. The second field is half a frame
  // on, giving 0.5 / 8 = 0.0625.
  ops.default_factor(&cross, 40.0f, &fac, &facf);
  EXPECT_FLOAT_EQ(fac, 0.0f);
  EXPECT_FLOAT_EQ(facf, 0.5f / 8.0f);
  /* No length (inputs apart): finite factors. */
  cross.len = -3;
  ops.default_factor(&cross, 40.0f, &fac, &facf);
  EXPECT_FLOAT_EQ(fac, 0.0f);

  Sequence image = {};
  const SeqEffectOps none = seq_effect_get(&image);
  // A strip that is no effect gets a table with null entries, so a caller must test an entry
  // before calling it.
  EXPECT_EQ(none.execute, nullptr);
  EXPECT_EQ(none.init, nullptr);
  Sequence blended = {};
  blended.blend_mode = SEQ_TYPE_ADD;
  // The blend lookup goes by blend_mode and ignores the type: this strip has type 0, whose own
  // table was just seen to be empty, and still gets the add kernel.
  EXPECT_NE(seq_blend_get(&blended).execute, nullptr);
  blended.blend_mode = SEQ_BLEND_REPLACE;
  // Replace has nothing to compute, so its table is empty like that of a plain strip.
  EXPECT_EQ(seq_blend_get(&blended).execute, nullptr);
}

TEST(SeqEffectTable, SettingsBlocksAreOwnedPerStrip)
{
  Sequence glow = {};
  glow.type = SEQ_TYPE_GLOW;
  SeqEffectOps ops = seq_effect_get(&glow);
  ops.init(&glow);
  const GlowVars *vars = static_cast<const GlowVars *>(glow.effectdata);
  ASSERT_NE(vars, nullptr);
  EXPECT_FLOAT_EQ(vars->fMini, 0.25f);
  EXPECT_EQ(vars->dQuality, 3);
  // The plain struct copy shares the settings pointer. Only ops.copy, destination first, gives the
  // copy its own block; without it the two frees below would release the same memory twice.
  Sequence copy = glow;
  ops.copy(&copy, &glow);
  EXPECT_NE(copy.effectdata, glow.effectdata);
  ops.free(&copy);
  ops.free(&glow);
  // Free also clears the pointer, so the strip does not keep an address to released memory.
  EXPECT_EQ(glow.effectdata, nullptr);

  Sequence cross = {};
  cross.type = SEQ_TYPE_CROSS;
  // With a null copy entry the struct copy alone is enough, and the caller has to check for it.
  EXPECT_EQ(seq_effect_get(&cross).copy, nullptr) << "no effect data to duplicate";

  /* Alpha over is created with its inputs exchanged. */
  Sequence a = {}, b = {}, over = {};
  over.type = SEQ_TYPE_ALPHAOVER;
  over.seq1 = &a;
  over.seq2 = &b;
  seq_effect_get(&over).init(&over);
  // Whoever builds such a strip must assign the inputs before init if they are to be exchanged,
  // and after it if they are to stay as given.
  EXPECT_EQ(over.seq1, &b);
  EXPECT_EQ(over.seq2, &a);

  /* A strip read from a document runs its load once. */
  Sequence speed = {};
  speed.type = SEQ_TYPE_SPEED;
  seq_effect_get(&speed).init(&speed);
  SpeedControlVars *sv = static_cast<SpeedControlVars *>(speed.effectdata);
  // The address is not a real allocation, so the load must drop it without freeing or reading it.
  sv->frameMap = reinterpret_cast<float *>(0x10); /* a stale stored address */
  sv->length = 5;
  // The flag makes the next seq_effect_get run the load and then clear the flag. The lookup
  // therefore changes the strip, and the settings are only usable after it.
  speed.flag |= SEQ_EFFECT_NOT_LOADED;
  SeqEffectOps speed_ops = seq_effect_get(&speed);
  EXPECT_EQ(sv->frameMap, nullptr);
  EXPECT_EQ(sv->length, 0);
  EXPECT_EQ(speed.flag & SEQ_EFFECT_NOT_LOADED, 0);
  speed_ops.free(&speed);
}

/* One pixel of each input, every channel the same value. */
static std::array<byte, 4> one_pixel(void (*kernel)(float, float, int, int, const byte *,
                                                    const byte *, byte *),
                                     float fac, std::array<byte, 4> a, std::array<byte, 4> b)
{
  // The same factor serves both fields. A single pixel has only row 0, so the second one has no
  // effect on the result.
  std::array<byte, 4> out = {};
  kernel(fac, fac, 1, 1, a.data(), b.data(), out.data());
  return out;
}

// The gamma cross takes one factor for all rows. This wrapper drops the field factor so that the
// kernel fits the signature used in the table of cases.
static void gamma_cross_fields(float fac, float, int w, int h, const byte *a, const byte *b,
                               byte *out)
{
  gamma_cross_byte(fac, w, h, a, b, out);
}

TEST(SeqCompositingKernels, ByteValues)
{
  using Px = std::array<byte, 4>;
  // Input a is input 1, which for alpha over is the upper picture. Results are cut, not rounded:
  // 255 * 0.5 = 127.5 gives 127. Add stops at 255 (200 + 100) and subtract at 0 (50 - 100).
  // Multiply works in 256ths: 200 * 128 >> 8 = 100. The gamma cross comes out brighter than the
  // plain one because it mixes along squares: 255 * sqrt(0.5) is about 180.3, against an expected
  // 181.
  const struct {
    const char *name;
    void (*kernel)(float, float, int, int, const byte *, const byte *, byte *);
    float fac;
    Px a, b, expected;
  } cases[] = {
      {"cross 0.5 of 0 and 255", cross_byte, 0.5f, {0, 0, 0, 0}, {255, 255, 255, 255},
       {127, 127, 127, 127}},
      {"add 200 + 100", add_byte, 1.0f, {200, 200, 200, 200}, {100, 100, 100, 100},
       {255, 255, 255, 255}},
      {"add at 0.5", add_byte, 0.5f, {10, 10, 10, 10}, {100, 100, 100, 100}, {60, 60, 60, 60}},
      {"subtract 50 - 100", subtract_byte, 1.0f, {50, 50, 50, 50}, {100, 100, 100, 100},
       {0, 0, 0, 0}},
      {"subtract at 0.5", subtract_byte, 0.5f, {100, 100, 100, 100}, {100, 100, 100, 100},
       {50, 50, 50, 50}},
      {"multiply 255 by 0", mul_byte, 1.0f, {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"multiply 200 by 128", mul_byte, 1.0f, {200, 200, 200, 200}, {128, 128, 128, 128},
       {100, 100, 100, 100}},
      {"alpha over, opaque over", alpha_over_byte, 1.0f, {10, 20, 30, 255}, {200, 200, 200, 255},
       {10, 20, 30, 255}},
      /* Premultiplied: a transparent pixel has no colour either. */
      {"alpha over, transparent over", alpha_over_byte, 1.0f, {0, 0, 0, 0},
       {200, 201, 202, 203}, {200, 201, 202, 203}},
      {"alpha over at 0", alpha_over_byte, 0.0f, {10, 20, 30, 255}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"alpha under, opaque under", alpha_under_byte, 0.3f, {10, 20, 30, 40},
       {5, 6, 7, 255}, {5, 6, 7, 255}},
      {"alpha under, transparent under", alpha_under_byte, 1.0f, {10, 20, 30, 40},
       {5, 6, 7, 0}, {10, 20, 30, 40}},
      {"gamma cross 0.5 of 0 and 255", gamma_cross_fields, 0.5f, {0, 0, 0, 0},
       {255, 255, 255, 255}, {181, 181, 181, 181}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(one_pixel(c.kernel, c.fac, c.a, c.b), c.expected);
  }
}

TEST(SeqCompositingKernels, FieldsWeighEvenAndOddRowsApart)
{
  /* 2 x 3 pixels: rows 0 and 2 take fac, row 1 facf. */
  std::vector<byte> a(2 * 3 * 4, 0), b(2 * 3 * 4, 255), out(2 * 3 * 4);
  // Factor 0 leaves input 1 on the even rows and factor 1 puts input 2 on the odd one. Row y
  // starts at byte y * 2 * 4, so the three checks read the first pixel of each row.
  cross_byte(0.0f, 1.0f, 2, 3, a.data(), b.data(), out.data());
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2 * 4], 255);
  EXPECT_EQ(out[4 * 4], 0);

  std::vector<float> fa(2 * 3 * 4, 0.0f), fb(2 * 3 * 4, 1.0f), fo(2 * 3 * 4);
  cross_float(0.25f, 0.75f, 2, 3, fa.data(), fb.data(), fo.data());
  EXPECT_FLOAT_EQ(fo[0], 0.25f);
  EXPECT_FLOAT_EQ(fo[2 * 4], 0.75f);
  EXPECT_FLOAT_EQ(fo[4 * 4], 0.25f);
  /* Float add and subtract are not clamped. */
  add_float(1.0f, 1.0f, 2, 3, fb.data(), fb.data(), fo.data());
  // 1 + 1 stays 2, where a byte kernel would have stopped at full white; below, 0 - 1 stays -1.
  EXPECT_FLOAT_EQ(fo[0], 2.0f);
  subtract_float(1.0f, 1.0f, 2, 3, fa.data(), fb.data(), fo.data());
  EXPECT_FLOAT_EQ(fo[0], -1.0f);
}

TEST(SeqCompositingKernels, GammaTablesMatchThePowersOnTheGrid)
{
  const float xs[] = {0.0f, 0.25f, 0.5f, 1.0f};
  for (float x : xs) {
    EXPECT_NEAR(gamma_correct(x), x * x, 1e-6f) << x;
    EXPECT_NEAR(gamma_correct_inverse(x), std::sqrt(x), 1e-6f) << x;
  }
  // Negative values keep their sign, so -0.5 gives -(0.5 * 0.5) rather than +0.25.
  EXPECT_NEAR(gamma_correct(-0.5f), -0.25f, 1e-6f);
  EXPECT_NEAR(gamma_correct(2.0f), 4.0f, 1e-6f);
  /* Far past the grid, as bright float pixels (a sun in an HDR picture, a strong gain) are. */
  for (float x : {1.0e7f, 1.0e10f, 1.0e30f}) {
    // The comparison is relative here. The root of 1e30 is 1e15, where a fixed tolerance of 1e-6
    // is far finer than a float can hold.
    EXPECT_FLOAT_EQ(gamma_correct_inverse(x), std::sqrt(x)) << x;
    EXPECT_FLOAT_EQ(gamma_correct_inverse(-x), -std::sqrt(x)) << x;
  }
  // 1e10 is large and its square still fits a float; the square of 1e30 would be infinite.
  EXPECT_FLOAT_EQ(gamma_correct(1.0e10f), 1.0e20f);
  std::vector<float> a(4, 0.0f), b(4, 1.0f), out(4);
  gamma_cross_float(0.5f, 1, 1, a.data(), b.data(), out.data());
  // The plain mix of 0 and 1 is 0.5, and its square is 0.25.
  EXPECT_NEAR(out[0], 0.25f, 1e-4f);
}

TEST(SeqCompositingKernels, OverDropCastsAShadowOnlyBelowTheTopEightRows)
{
  /* Input 1: opaque at pixel 0 only; input 2 mid-grey everywhere. */
  for (int height : {8, 12}) {
    SCOPED_TRACE(height);
    const int width = 12;
    std::vector<byte> a(size_t(width) * height * 4, 0), b(size_t(width) * height * 4, 128);
    std::vector<byte> out(b.size());
    for (int y = 0; y < height; y++) {
      // Alpha is set at pixel 0 of each row, not just once, because row 0 takes its shadow from
      // two rows up. The colour stays black.
      a[size_t(y) * width * 4 + 3] = 255;
    }
    Sequence seq = {};
    seq.type = SEQ_TYPE_OVERDROP;
    ImBuf *i1 = IMB_imbuf_create(width, height, 32, IMBUF_BYTE_PIXELS);
    ImBuf *i2 = IMB_imbuf_create(width, height, 32, IMBUF_BYTE_PIXELS);
    ImBuf *o = IMB_imbuf_create(width, height, 32, IMBUF_BYTE_PIXELS);
    std::memcpy(i1->byte_pixels, a.data(), a.size());
    std::memcpy(i2->byte_pixels, b.data(), b.size());
    // Called through the table as the renderer would do it; this effect needs neither a scene nor
    // a third input.
    seq_effect_get(&seq).execute(nullptr, &seq, 1, 1.0f, 1.0f, width, height, 100, i1, i2,
                                 nullptr, o);
    const byte *px = reinterpret_cast<const byte *>(o->byte_pixels);
    /* Pixel 8 of row 0 lies 8 right of input 1's opaque pixel two rows up. */
    const int shadowed = px[8 * 4];
    if (height <= 8) {
      EXPECT_EQ(shadowed, 128) << "no shadow at 8 rows or fewer";
    }
    else {
      // The shadow takes 70 * 255 >> 8 = 69 from the grey, leaving 59. With 12 rows the top 8 are
      // left out, so only rows 0 to 3 can be darkened.
      EXPECT_EQ(shadowed, 128 - ((70 * 255) >> 8));
    }
    EXPECT_EQ(px[(size_t(height - 1) * width + 8) * 4], 128) << "the top rows keep input 2";
    // Input 2 has alpha 128 here, so 255 can only come from input 1's opaque pixel.
    EXPECT_EQ(px[3], 255) << "input 1 lies over the result";
    IMB_imbuf_release(i1);
    IMB_imbuf_release(i2);
    IMB_imbuf_release(o);
  }
}
