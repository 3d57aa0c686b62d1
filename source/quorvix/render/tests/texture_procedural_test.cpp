/*
 * Evaluates procedural textures at fixed coordinates and compares them with values worked out by
 * hand or derived from a second evaluation. The fixture supplies neutral settings, and eval picks
 * a type and variant and returns the intensity; tests that need the return flags call the
 * evaluator directly. Results go into the shared res, so a channel needed later has to be copied
 * before the next evaluation.
 */
#include "texture_evaluators.h"

#include "RE_texture.h"

#include "texture_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

struct ProceduralTest : testing::Test {
  Tex tex;
  TextureSampleResult res;
  void SetUp() override
  {
    std::memset(&tex, 0, sizeof(tex));
    tex.bright = 1.0f;
    tex.contrast = 1.0f;
    tex.rfac = tex.gfac = tex.bfac = 1.0f;
    tex.noisesize = 0.25f;
    tex.turbul = 5.0f;
    tex.noisedepth = 2;
    tex.nabla = 0.025f;
    tex.mg_H = 1.0f;
    tex.mg_lacunarity = 2.0f;
    tex.mg_octaves = 2.0f;
    tex.mg_offset = 1.0f;
    tex.mg_gain = 1.0f;
    tex.ns_outscale = 1.0f;
    tex.dist_amount = 1.0f;
    tex.vn_w1 = 1.0f;
    tex.vn_mexp = 2.5f;
    // Leaves res.normal null, so no bump normal is computed unless a test supplies a buffer.
    res = {};
  }
  // The type and variant stay set on tex after the call, and the returned flags are dropped.
  float eval(short type, short stype, float x, float y, float z)
  {
    tex.type = type;
    tex.stype = stype;
    const float co[3] = {x, y, z};
    texture_procedural_evaluate(&tex, co, &res);
    return res.intensity;
  }
};

TEST_F(ProceduralTest, BlendShapesBeforeTheAdjustment)
{
  struct Case {
    short stype;
    float x, y, expect;
  };
  // The linear ramp is (1 + x) / 2, so x = 0.5 gives 0.75. Radial is the angle over 2π plus 0.5,
  // giving 1 at (-1, 0). Variant 4 falls to 0 at distance 1, and variant 5 squares that falloff:
  // (1 - 0.5)² = 0.25.
  const Case cases[] = {
      {2, -1.0f, 0.0f, 0.0f}, {2, 0.0f, 0.0f, 0.5f}, {2, 1.0f, 0.0f, 1.0f},   /* EASING */
      {6, 1.0f, 0.0f, 0.5f},  {6, -1.0f, 0.0f, 1.0f},                         /* RADIAL */
      {0, 0.5f, 0.0f, 0.75f}, {1, -3.0f, 0.0f, 0.0f}, {3, 1.0f, 1.0f, 1.0f}, /* linear.. */
      {4, 0.6f, 0.8f, 0.0f},  {5, 0.5f, 0.0f, 0.25f}, {9, 0.0f, 0.0f, 1.0f},
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(eval(TEX_BLEND, c.stype, c.x, c.y, 0.0f), c.expect, 1e-6f)
        << "stype " << c.stype << " at " << c.x << "," << c.y;
  }
  tex.flag |= TEX_FLIPBLEND;
  // Unflipped, x = 0 would give 0.5; reading y = 0.5 gives 0.75.
  EXPECT_NEAR(eval(TEX_BLEND, 0, 0.0f, 0.5f, 0.0f), 0.75f, 1e-6f) << "vertical reads y";
}

TEST_F(ProceduralTest, NoiseWithoutDepthIsAQuarterStep)
{
  tex.type = TEX_NOISE;
  tex.noisedepth = 0;
  bool seen[4] = {};
  // If the four steps are equally likely, 64 draws miss one of them about 4 times in 10^8.
  for (int i = 0; i < 64; i++) {
    texture_noise_evaluate(&tex, &res, short(i % 3));
    const float steps = res.intensity * 3.0f;
    // Stops the test on a value between steps before it is rounded into an index.
    ASSERT_NEAR(steps, std::round(steps), 1e-5f) << res.intensity;
    seen[int(std::round(steps))] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]) << "every call gives new noise";
}

TEST_F(ProceduralTest, WoodOutsideItsVariantsIsZero)
{
  tex.bright = 1.0f;
  for (short stype : {short(-1), short(4), short(100)}) {
    EXPECT_EQ(eval(TEX_WOOD, stype, 0.3f, 0.2f, 0.1f), 0.0f) << stype;
  }
  /* BANDS with the saw wave: 10·s = π lands half way along the saw. */
  tex.noisebasis2 = 1;
  const float s = 3.14159265f / 10.0f;
  EXPECT_NEAR(eval(TEX_WOOD, 0, s, 0.0f, 0.0f), 0.5f, 1e-5f);
}

TEST_F(ProceduralTest, VoronoiWithoutWeightsIsBlack)
{
  // The fixture sets no other weight, so the weights now sum to zero. A NaN from dividing by that
  // sum would fail the comparisons with 0 below.
  tex.vn_w1 = 0.0f;
  tex.vn_coltype = 1;
  tex.type = TEX_VORONOI;
  const float co[3] = {0.37f, 1.2f, -0.4f};
  const int flags = texture_procedural_evaluate(&tex, co, &res);
  EXPECT_EQ(flags, TEX_SAMPLE_COLOUR);
  EXPECT_EQ(res.intensity, 0.0f);
  EXPECT_EQ(res.red, 0.0f);
  EXPECT_EQ(res.green, 0.0f);
  EXPECT_EQ(res.blue, 0.0f);
}

TEST_F(ProceduralTest, MagicWithoutDepthOrTurbulenceIsTheFirstWave)
{
  tex.noisedepth = 0;
  tex.turbul = 0.0f;
  // The sum is 0.01, so red is 0.5 - sin(0.05), about 0.45, well inside the range where clamping
  // changes nothing.
  const float x = 0.02f, y = 0.03f, z = -0.04f;
  tex.type = TEX_MAGIC;
  const float co[3] = {x, y, z};
  EXPECT_EQ(texture_procedural_evaluate(&tex, co, &res), TEX_SAMPLE_COLOUR);
  EXPECT_NEAR(res.red, 0.5f - std::sin(5.0f * (x + y + z)), 1e-6f);
  EXPECT_EQ(res.green, 0.0f) << "0.5 - cos(0.25) is clamped by the colour adjustment";
  EXPECT_EQ(res.alpha, 1.0f);
}

TEST_F(ProceduralTest, CloudsColourKeepsItsIntensityFreeOfTheAdjustment)
{
  const float plain = eval(TEX_CLOUDS, 1, 0.3f, 0.7f, 0.1f);
  // Kept now because the next evaluation overwrites res.
  const float red = res.red;
  tex.bright = 1.4f;
  tex.contrast = 2.0f;
  tex.stype = 1;
  const float co[3] = {0.3f, 0.7f, 0.1f};
  EXPECT_EQ(texture_procedural_evaluate(&tex, co, &res), TEX_SAMPLE_COLOUR);
  EXPECT_EQ(res.intensity, plain);
  // Brightness 1.4 gives the offset 1.4 - 0.5 = 0.9 and contrast 2 the slope, so a red of 0.4
  // would become 0.7. Colour is held at 0 from below; the grey value further down is clamped at
  // both ends.
  EXPECT_NEAR(res.red, std::max(0.0f, (red - 0.5f) * 2.0f + 0.9f), 1e-5f);
  /* Greyscale takes the adjustment. */
  const float grey = eval(TEX_CLOUDS, 0, 0.3f, 0.7f, 0.1f);
  EXPECT_NEAR(grey, std::clamp((plain - 0.5f) * 2.0f + 0.9f, 0.0f, 1.0f), 1e-5f);
}

TEST_F(ProceduralTest, BumpNormalsFromThreeSamples)
{
  // Filled with 9 so that a component left unwritten shows up.
  float normal[3] = {9.0f, 9.0f, 9.0f};
  res.normal = normal;
  tex.type = TEX_STUCCI;
  const float co[3] = {0.3f, 0.6f, 0.2f};
  EXPECT_EQ(texture_procedural_evaluate(&tex, co, &res), TEX_SAMPLE_NORMAL);
  EXPECT_EQ(normal[2], 0.0f) << "plastic stucci leans in x and y only";

  /* Marble's normal is the un-adjusted value minus the offset samples. */
  tex.type = TEX_MARBLE;
  tex.bright = 1.3f;
  EXPECT_EQ(texture_procedural_evaluate(&tex, co, &res), TEX_SAMPLE_NORMAL);
  Tex plain = tex;
  plain.bright = 1.0f;
  // Its normal pointer is null, so these extra evaluations leave the normal under test untouched.
  TextureSampleResult base = {};
  texture_procedural_evaluate(&plain, co, &base);
  TextureSampleResult along_x = {};
  const float cx[3] = {co[0] + tex.nabla, co[1], co[2]};
  texture_procedural_evaluate(&plain, cx, &along_x);
  // A plain difference, not divided by the step nabla.
  EXPECT_NEAR(normal[0], base.intensity - along_x.intensity, 1e-5f);

  /* No normal asked for: none computed, no flag. */
  res.normal = nullptr;
  EXPECT_EQ(texture_procedural_evaluate(&tex, co, &res), 0);
}

} // namespace
