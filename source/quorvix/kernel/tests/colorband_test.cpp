/*
 * Checks how a color band is created, reset, evaluated and baked into a table, mostly with grey
 * keys whose blends can be worked out by hand. band_of builds bands by value, so only bands from
 * QKE_colorband_create and the baked tables need MEM_free_block. Spline types get their four key
 * weights from the global QKE_texture_hooks, which the fixture saves before a test and puts back
 * after it. Tests swap in weight functions that record their arguments or single out one key,
 * which reveals what the evaluation hands over.
 */
#include "QKE_colorband.h"

#include "QKE_texture_hooks.h"

#include "texture_types.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

namespace
{

/* A band with keys of grey level g at the given positions (alpha 1). */
ColorBand band_of(std::initializer_list<std::pair<float, float>> keys, short ipotype)
{
  // Keys are stored in the order given, without sorting; the calls here list them by rising
  // position.
  ColorBand coba = {};
  for (const auto &[pos, grey] : keys) {
    CBData &key = coba.data[coba.tot++];
    key.r = key.g = key.b = grey;
    key.a = 1.0f;
    key.pos = pos;
  }
  coba.ipotype = ipotype;
  return coba;
}

struct ColorBandTest : testing::Test {
  QKE_TextureHooks saved = {};
  void SetUp() override { saved = QKE_texture_hooks; }
  void TearDown() override { QKE_texture_hooks = saved; }
};

TEST_F(ColorBandTest, NewBandRunsFromBlackToWhite)
{
  for (int range_type : {0, 1}) {
    SCOPED_TRACE(range_type);
    ColorBand *coba = QKE_colorband_create(range_type);
    ASSERT_NE(coba, nullptr);
    EXPECT_EQ(coba->tot, 2);
    EXPECT_EQ(coba->ipotype, COLBAND_INTERP_LINEAR);
    // range_type touches the alpha of the black key: 0 makes it transparent, 1 opaque.
    EXPECT_EQ(coba->data[0].a, range_type ? 1.0f : 0.0f);
    EXPECT_EQ(coba->data[1].pos, 1.0f);
    // tot is 2, yet slots beyond it hold values as well: the one at 31 is mid grey at 0.5.
    EXPECT_EQ(coba->data[31].pos, 0.5f);
    EXPECT_EQ(coba->data[31].r, 0.5f);
    MEM_free_block(coba);
  }
}

TEST_F(ColorBandTest, ResetKeepsInterpolationAndSelection)
{
  // A single key away from 0, so that two keys and a first position of 0 can only come from the
  // reset.
  ColorBand coba = band_of({{0.1f, 0.3f}}, COLBAND_INTERP_EASE);
  coba.cur = 1;
  coba.flag = 4;
  QKE_colorband_reset(&coba, 1);
  EXPECT_EQ(coba.ipotype, COLBAND_INTERP_EASE);
  EXPECT_EQ(coba.cur, 1);
  EXPECT_EQ(coba.flag, 4);
  EXPECT_EQ(coba.tot, 2);
  EXPECT_EQ(coba.data[0].pos, 0.0f);
}

/* Black at 0 and white at 1: hand-worked values of the four blending types. */
TEST_F(ColorBandTest, BlendsTwoKeys)
{
  struct Row {
    const char *name;
    short ipotype;
    float position;
    float expected;
  };
  // The factor weighs the left key. For ease at 0.25 it is 0.75, so black gets 3 * 0.5625 - 2 *
  // 0.421875 = 0.84375 and white the remaining 0.15625.
  const Row rows[] = {
      {"linear a quarter in: 75 % black, 25 % white", COLBAND_INTERP_LINEAR, 0.25f, 0.25f},
      {"linear before the first key", COLBAND_INTERP_LINEAR, -0.5f, 0.0f},
      {"linear beyond the last key", COLBAND_INTERP_LINEAR, 1.5f, 1.0f},
      {"ease at a quarter: 3t^2 - 2t^3 of t = 0.75 from white", COLBAND_INTERP_EASE, 0.25f,
       1.0f - 0.84375f},
      {"ease beyond the last key", COLBAND_INTERP_EASE, 2.0f, 1.0f},
      {"constant takes the key on the left", COLBAND_INTERP_CONSTANT, 0.75f, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ColorBand coba = band_of({{0.0f, 0.0f}, {1.0f, 1.0f}}, row.ipotype);
    // No expected channel is negative, so one that was never written fails the checks.
    float out[4] = {-1, -1, -1, -1};
    ASSERT_EQ(QKE_colorband_evaluate(&coba, row.position, out), 1);
    EXPECT_NEAR(out[0], row.expected, 1e-6f);
    EXPECT_NEAR(out[2], row.expected, 1e-6f);
    EXPECT_NEAR(out[3], 1.0f, 1e-6f);
  }
}

TEST_F(ColorBandTest, LinearMixOfColouredKeys)
{
  ColorBand coba = {};
  coba.tot = 2;
  // Red with alpha 0 at position 0, blue with alpha 1 at position 1. Alpha is blended like the
  // colors and not multiplied into them, so red keeps 0.75 at a quarter.
  coba.data[0] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0};
  coba.data[1] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0};
  float out[4];
  ASSERT_EQ(QKE_colorband_evaluate(&coba, 0.25f, out), 1);
  EXPECT_FLOAT_EQ(out[0], 0.75f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.25f);
  EXPECT_FLOAT_EQ(out[3], 0.25f);
}

TEST_F(ColorBandTest, EmptyAndSingleKeyBands)
{
  float out[4] = {7, 7, 7, 7};
  EXPECT_EQ(QKE_colorband_evaluate(nullptr, 0.5f, out), 0);
  ColorBand empty = {};
  EXPECT_EQ(QKE_colorband_evaluate(&empty, 0.5f, out), 0);
  EXPECT_EQ(out[0], 7.0f) << "nothing written without keys";

  // One key leaves nothing to blend: position 0, well left of the key at 0.7, still gets its grey.
  ColorBand single = band_of({{0.7f, 0.4f}}, COLBAND_INTERP_LINEAR);
  ASSERT_EQ(QKE_colorband_evaluate(&single, 0.0f, out), 1);
  EXPECT_EQ(out[0], 0.4f);
}

TEST_F(ColorBandTest, SplineOnAKeyPositionPairUsesFactorZero)
{
  // Static, so that the lambda can write it without a capture; a lambda that captures does not
  // convert to a plain function pointer.
  static float seen_fac = -1.0f;
  QKE_texture_hooks.key_interp_weights = [](float t, float w[4], int) {
    seen_fac = t;
    w[0] = w[1] = w[2] = w[3] = 0.25f;
  };
  ColorBand coba = band_of({{0.0f, 0.0f}, {1.0f, 1.0f}}, COLBAND_INTERP_B_SPLINE);
  // Both positions lie outside keys that stand exactly at 0 and 1, so the end key and its moved
  // copy are zero apart. Dividing by that gap would give no finite factor.
  for (float position : {1.5f, -0.5f}) {
    SCOPED_TRACE(position);
    // Reset in each pass, so a value from the previous position cannot satisfy the check.
    seen_fac = -1.0f;
    float out[4];
    ASSERT_EQ(QKE_colorband_evaluate(&coba, position, out), 1);
    EXPECT_EQ(seen_fac, 0.0f) << "the moved end key lies on the real one";
  }
}

TEST_F(ColorBandTest, KeyCountBeyondTheArrayIsCut)
{
  ColorBand coba = band_of({{0.0f, 0.0f}, {1.0f, 1.0f}}, COLBAND_INTERP_LINEAR);
  // Once the count is cut to the array size, these slots become real keys, so they get white at
  // position 1 like the last key given.
  for (int a = 2; a < MAXCOLORBAND; a++) {
    coba.data[a].pos = 1.0f;
    coba.data[a].r = 1.0f;
  }
  coba.tot = 1000; /* as a damaged document could hold */
  float out[4];
  ASSERT_EQ(QKE_colorband_evaluate(&coba, 2.0f, out), 1);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
}

/* The spline types weigh four keys; which four is the band's business, the weights the
 * geometry kernel's. A weight set picking one key at a time shows which key sits where. */
static int picked_weight = 0;
static void pick_weight(float, float w[4], int)
{
  for (int a = 0; a < 4; a++) {
    w[a] = (a == picked_weight) ? 1.0f : 0.0f;
  }
}

TEST_F(ColorBandTest, SplineTypesWeighTheFourNeighbours)
{
  /* Keys 0.1, 0.2, 0.3, 0.4 at positions 0, 0.25, 0.5, 0.75 (their own grey levels). */
  ColorBand coba =
      band_of({{0.0f, 0.1f}, {0.25f, 0.2f}, {0.5f, 0.3f}, {0.75f, 0.4f}}, COLBAND_INTERP_B_SPLINE);
  QKE_texture_hooks.key_interp_weights = pick_weight;
  struct Row {
    const char *name;
    float position;
    float grey[4]; /* picked by weight 0 (K0), 1 (K1), 2 (K2), 3 (K3) */
  };
  // Slots run from right to left. At 0.4 the right neighbour, grey 0.3, is K1 and the left one,
  // 0.2, is K2; K0 and K3 lie outside them. Where no outer key exists the nearest is repeated, as
  // at 0.1, where K3 equals K2.
  const Row rows[] = {
      {"between keys 1 and 2", 0.4f, {0.4f, 0.3f, 0.2f, 0.1f}},
      {"between keys 0 and 1: no key before K2", 0.1f, {0.3f, 0.2f, 0.1f, 0.1f}},
      {"past the last key: K1 and K0 are the last key", 0.9f, {0.4f, 0.4f, 0.4f, 0.3f}},
  };
  for (const Row &row : rows) {
    // The shared variable is itself the loop counter: each pass makes pick_weight put the whole
    // weight on the next slot, so out[0] is the grey of that key alone.
    for (picked_weight = 0; picked_weight < 4; picked_weight++) {
      SCOPED_TRACE(std::string(row.name) + ", weight " + std::to_string(picked_weight));
      float out[4];
      ASSERT_EQ(QKE_colorband_evaluate(&coba, row.position, out), 1);
      EXPECT_FLOAT_EQ(out[0], row.grey[picked_weight]);
    }
  }
}

TEST_F(ColorBandTest, SplineResultIsClampedAndTypeSelectsTheWeights)
{
  int seen_type = -1;
  // A static pointer again spares the capture. It still holds the address of the local after the
  // test, so the lambda must not run once TearDown has restored the hooks.
  static int *seen = nullptr;
  seen = &seen_type;
  QKE_texture_hooks.key_interp_weights = [](float, float w[4], int type) {
    *seen = type;
    w[0] = w[1] = w[2] = w[3] = 2.0f; /* overshoots on purpose */
  };
  ColorBand coba = band_of({{0.0f, 0.5f}, {1.0f, 1.0f}}, COLBAND_INTERP_CARDINAL);
  float out[4];
  ASSERT_EQ(QKE_colorband_evaluate(&coba, 0.5f, out), 1);
  EXPECT_EQ(seen_type, 1) << "cardinal";
  // Without the clamp, the greys 1, 1, 0.5 and 0.5 times 2 would add up to 6.
  EXPECT_EQ(out[0], 1.0f);
  coba.ipotype = COLBAND_INTERP_B_SPLINE;
  QKE_colorband_evaluate(&coba, 0.5f, out);
  EXPECT_EQ(seen_type, 2) << "B-spline";
}

TEST_F(ColorBandTest, SplineTypesBlendLinearlyWithoutTheGeometryKernel)
{
  QKE_texture_hooks.key_interp_weights = nullptr;
  ColorBand coba = band_of({{0.0f, 0.0f}, {1.0f, 1.0f}}, COLBAND_INTERP_B_SPLINE);
  float out[4];
  ASSERT_EQ(QKE_colorband_evaluate(&coba, 0.25f, out), 1);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
}

TEST_F(ColorBandTest, BakedTableSamplesEvery256th)
{
  ColorBand coba = band_of({{0.0f, 0.0f}, {1.0f, 1.0f}}, COLBAND_INTERP_LINEAR);
  float *table = nullptr;
  int size = 0;
  QKE_colorband_bake_table(&coba, &table, &size);
  ASSERT_NE(table, nullptr);
  // Entry i samples position i / 256 with both ends included, hence one more than 256. Each entry
  // takes four floats, so entry 64 begins at float 256.
  EXPECT_EQ(size, 257);
  EXPECT_EQ(MEM_block_length(table), 257 * 4 * sizeof(float));
  for (int i : {0, 64, 128, 256}) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(table[i * 4], float(i) / 256.0f);
  }
  // The table belongs to the caller and goes before the next bake overwrites the pointer.
  MEM_free_block(table);

  ColorBand empty = {};
  QKE_colorband_bake_table(&empty, &table, &size);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[4 * 100 + 3], 0.0f) << "a band without keys leaves the table zero";
  MEM_free_block(table);
}

} // namespace
