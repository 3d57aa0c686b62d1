/*
 * Checks texture evaluation from the dispatch by type in texture_evaluate, through slot sampling
 * on top of it, down to the functions that blend a sample into a colour or value. The fixture
 * resets one texture and one result before each of its tests, with neutral brightness, contrast
 * and colour factors, so a test sets just what it is about. Procedural intensities are compared
 * with a direct call of the procedural evaluator at the expected coordinate, which tests the
 * mapping and not the pattern. The blend tests need no fixture and compare with worked numbers.
 */
#include "RE_texture.h"
#include "texture_evaluators.h"

#include "image_types.h"
#include "texture_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{

struct TextureEvaluateTest : testing::Test {
  Tex tex;
  TextureSampleResult res;
  void SetUp() override
  {
    std::memset(&tex, 0, sizeof(tex));
    tex.bright = 1.0f;
    tex.contrast = 1.0f;
    tex.rfac = tex.gfac = tex.bfac = 1.0f;
    tex.noisesize = 0.25f;
    res = {};
  }
  /* The procedural evaluator's own intensity at co, as the dispatcher adjusts it. */
  float procedural_at(const float co[3])
  {
    TextureSampleResult ref = {};
    texture_procedural_evaluate(&tex, co, &ref);
    texture_brightness_contrast(&tex, &ref);
    return ref.intensity;
  }
};

const float seen_co[3] = {0.3f, 0.2f, 0.1f};

TEST_F(TextureEvaluateTest, NoneGivesZeroIntensityAndIgnoresTheColourBand)
{
  ColorBand band = {};
  band.tot = 1;
  band.data[0] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0};
  tex.coba = &band;
  tex.flag = TEX_COLORBAND;
  res.intensity = 0.7f;
  res.uses_alpha = 1;
  EXPECT_EQ(texture_evaluate(&tex, seen_co, nullptr, nullptr, 0, &res, 0, 0), 0);
  EXPECT_EQ(res.intensity, 0.0f);
  EXPECT_EQ(res.uses_alpha, 0);

  /* Any other type gets the band's colour last, even without an evaluator. */
  tex.type = TEX_CLOUDS;
  EXPECT_EQ(texture_evaluate(&tex, seen_co, nullptr, nullptr, 0, &res, 0, 0), TEX_SAMPLE_COLOUR);
  EXPECT_EQ(res.uses_alpha, 1);
  EXPECT_EQ(res.red, 1.0f);
  EXPECT_EQ(res.green, 0.0f);

  /* A band without keys leaves the evaluator's colour. */
  band.tot = 0;
  res = {};
  EXPECT_EQ(texture_evaluate(&tex, seen_co, nullptr, nullptr, 0, &res, 0, 0), 0);
  EXPECT_EQ(res.uses_alpha, 0);
}

TEST_F(TextureEvaluateTest, NoiseTypesSeeTheCoordinateDividedByTheNoiseSize)
{
  const float co[3] = {0.3f, 0.45f, -0.2f};
  struct Case {
    short type, stype;
    float scale;
    bool called;
  };
  // With noisesize 0.25 a scaled type sees 0.3 as 1.2. Scale 1 marks the types that get the
  // coordinate as given; the row with called false must leave the preset 0.9.
  const Case cases[] = {{TEX_CLOUDS, 0, 1.0f, true},    {TEX_VORONOI, 0, 4.0f, true},
                        {TEX_MUSGRAVE, 4, 4.0f, true},  {TEX_DISTNOISE, 0, 4.0f, true},
                        {TEX_MUSGRAVE, 5, 0.0f, false}, {TEX_WOOD, 0, 1.0f, true}};
  for (const Case &c : cases) {
    tex.type = c.type;
    tex.stype = c.stype;
    res.intensity = 0.9f;
    texture_evaluate(&tex, co, nullptr, nullptr, 0, &res, 0, 0);
    if (c.called) {
      const float scaled[3] = {co[0] * c.scale, co[1] * c.scale, co[2] * c.scale};
      EXPECT_FLOAT_EQ(res.intensity, procedural_at(scaled)) << c.type;
    }
    else {
      EXPECT_EQ(res.intensity, 0.9f) << "an unknown musgrave type leaves the result";
    }
  }
}

int plugin_seen_stype;
float plugin_seen_normal;

int plugin_doit_v6(int stype, float *data, float *co, float *dx, float *dy, float *result)
{
  plugin_seen_stype = stype;
  plugin_seen_normal = result[5];
  // The caller does pass dx and dy arrays, but with 0 in the argument after them, and the plugin
  // then gets null pointers.
  EXPECT_EQ(dx, nullptr);
  EXPECT_EQ(dy, nullptr);
  // Entry 0 is the intensity, 1 to 3 the colour, 4 the alpha and 5 the first normal component.
  // With co 0.5 and data 0.25 the intensity is 0.75, which contrast 2 turns into (0.75 - 0.5) * 2
  // + 0.5 = 1.
  result[0] = co[0] + data[0];
  result[1] = 0.75f;
  result[2] = 0.25f;
  result[3] = 1.5f;
  result[4] = 0.5f;
  result[5] = 9.0f;
  return TEX_SAMPLE_COLOUR | TEX_SAMPLE_NORMAL;
}

float plugin_old_result[8];

// Takes no result array, so it writes to the static buffer that pit.result names; the evaluator
// has to read it from there.
int plugin_doit_old(int, float *, float *co, float *, float *)
{
  plugin_old_result[0] = co[0];
  return 0;
}

TEST_F(TextureEvaluateTest, PluginsExchangeValuesByTheirVersion)
{
  PluginTex pit;
  std::memset(&pit, 0, sizeof(pit));
  tex.type = TEX_PLUGIN;
  tex.stype = 3;
  tex.plugin = &pit;
  /* Not loaded: intensity 0, nothing else. */
  res.intensity = 0.5f;
  EXPECT_EQ(texture_evaluate(&tex, seen_co, nullptr, nullptr, 0, &res, 0, 0), 0);
  EXPECT_EQ(res.intensity, 0.0f);

  pit.version = 6;
  pit.data[0] = 0.25f;
  // The pointer type of doit does not tell the real signature; the call has to go by pit.version,
  // so version and function must be changed together.
  pit.doit = reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(plugin_doit_v6));
  float normal[3] = {0.0f, 0.0f, 0.5f};
  float dx[3] = {}, dy[3] = {};
  res.normal = normal;
  tex.contrast = 2.0f;
  const float co[3] = {0.5f, 0.0f, 0.0f};
  EXPECT_EQ(texture_evaluate(&tex, co, dx, dy, 0, &res, 0, 0),
            TEX_SAMPLE_COLOUR | TEX_SAMPLE_NORMAL);
  EXPECT_EQ(plugin_seen_stype, 3);
  EXPECT_EQ(plugin_seen_normal, 0.0f);
  EXPECT_EQ(normal[0], 9.0f);
  /* Contrast 2 around 0.5: 0.75 -> 1, 0.25 -> 0, 1.5 -> 2.5 (colour unclamped above). */
  EXPECT_FLOAT_EQ(res.intensity, 1.0f);
  EXPECT_FLOAT_EQ(res.red, 1.0f);
  EXPECT_FLOAT_EQ(res.green, 0.0f);
  EXPECT_FLOAT_EQ(res.blue, 2.5f);
  EXPECT_FLOAT_EQ(res.alpha, 0.5f);

  pit.version = 5;
  pit.result = plugin_old_result;
  pit.doit = reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(plugin_doit_old));
  res.normal = nullptr;
  tex.contrast = 1.0f;
  const float co2[3] = {0.375f, 0.0f, 0.0f};
  EXPECT_EQ(texture_evaluate(&tex, co2, nullptr, nullptr, 0, &res, 0, 0), 0);
  EXPECT_FLOAT_EQ(res.intensity, 0.375f);
}

TEST_F(TextureEvaluateTest, SlotSampleWithoutColourGivesTheSlotColour)
{
  tex.type = TEX_CLOUDS;
  MTex slot;
  std::memset(&slot, 0, sizeof(slot));
  slot.tex = &tex;
  slot.projx = 1;
  slot.projy = 3;
  // Projection values count axes from 1, and 0 feeds in 0. The offset is added before scaling, so
  // the third coordinate is 2 * (0 + 0.5) = 1.
  slot.projz = 0;
  slot.size[0] = slot.size[1] = slot.size[2] = 2.0f;
  slot.ofs[2] = 0.5f;
  slot.r = 0.1f;
  slot.g = 0.2f;
  slot.b = 0.3f;
  const float pos[3] = {1.0f, 2.0f, 3.0f};
  float i = -1, r = -1, g = -1, b = -1, a = -1;
  EXPECT_EQ(RE_texture_slot_sample(&slot, pos, &i, &r, &g, &b, &a), 0);
  /* Projected (x, z, -) and scaled by 2 with the offset: the texture reads (2, 6, 1). */
  const float mapped[3] = {2.0f, 6.0f, 1.0f};
  EXPECT_FLOAT_EQ(i, procedural_at(mapped));
  EXPECT_FLOAT_EQ(r, 0.1f);
  EXPECT_FLOAT_EQ(b, 0.3f);

  /* No texture: the outputs stay as they were. */
  slot.tex = nullptr;
  i = -1;
  EXPECT_EQ(RE_texture_slot_sample(&slot, pos, &i, &r, &g, &b, &a), 0);
  EXPECT_EQ(i, -1.0f);
}

TEST_F(TextureEvaluateTest, ImageSamplesOnSeveralThreadsMarkTheImageUsed)
{
  /* Render threads sample one image at once; each sample marks the image used for the
   * collector of unused buffers. */
  Image ima = {};
  tex.type = TEX_IMAGE;
  tex.ima = &ima;
  std::vector<std::thread> threads;
  for (short thread = 0; thread < 4; thread++) {
    threads.emplace_back([this, thread] {
      TextureSampleResult own = {};
      for (int i = 0; i < 200; i++) {
        texture_evaluate(&tex, seen_co, nullptr, nullptr, 0, &own, thread, 0);
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_GT(ima.lastused, 0);
}

TEST(TextureMixTest, RgbBlendTypes)
{
  const float base[3] = {0.5f, 0.25f, 0.8f};
  struct Case {
    int type;
    float tex[3];
    float expected[3];
  };
  // At factor 0.5 the first channels work out as 0.5 * 1 + 0.5 * 0.5 = 0.75 for type 0 and 0.5 *
  // 0.5 + 0.5 * 0.5 / 0.5 = 0.75 for type 4. Type 2 may exceed 1: 0.8 + 0.25 = 1.05.
  const Case cases[] = {
      {0, {1.0f, 0.0f, 0.5f}, {0.75f, 0.125f, 0.65f}},
      {2, {1.0f, 0.0f, 0.5f}, {1.0f, 0.25f, 1.05f}},
      {3, {1.0f, 0.0f, 0.5f}, {0.0f, 0.25f, 0.55f}},
      /* DIVIDE: a texture channel of 0 keeps the target's channel. */
      {4, {0.5f, 0.0f, 2.0f}, {0.75f, -7.0f, 0.6f}},
      {7, {1.0f, 0.0f, 0.5f}, {0.5f, 0.25f, 0.8f}},
      {14, {1.0f, 1.0f, 1.0f}, {-7.0f, -7.0f, -7.0f}},
  };
  for (const Case &c : cases) {
    // -7 is the result of no blend here, so it marks a channel that was left alone, such as those
    // of type 14.
    float target[3] = {-7.0f, -7.0f, -7.0f};
    texture_mix_rgb(target, c.tex, base, 0.5f, 1.0f, c.type);
    for (int k = 0; k < 3; k++) {
      EXPECT_FLOAT_EQ(target[k], c.expected[k]) << "type " << c.type << " channel " << k;
    }
  }
  /* target and base may be one array. */
  float col[3] = {0.5f, 0.5f, 0.5f};
  const float white[3] = {1.0f, 1.0f, 1.0f};
  // The effective factor is 1 * 0.5, so the result is (0.5 + 0.5 * 1) * 0.5 = 0.5. Base is the
  // array being written, so each channel must be read before it is stored.
  texture_mix_rgb(col, white, col, 1.0f, 0.5f, 1);
  EXPECT_FLOAT_EQ(col[0], 0.5f);
}

TEST(TextureMixTest, ValueBlendTypes)
{
  EXPECT_FLOAT_EQ(texture_mix_value(1.0f, 0.5f, 0.5f, 1.0f, 0), 0.75f);
  /* A negative factor swaps the influence. */
  EXPECT_FLOAT_EQ(texture_mix_value(1.0f, 0.0f, 0.25f, -1.0f, 0), 0.75f);
  // Dividing by a texture value of 0 gives 0 and not infinity.
  EXPECT_EQ(texture_mix_value(0.0f, 0.5f, 1.0f, 1.0f, 4), 0.0f);
  EXPECT_FLOAT_EQ(texture_mix_value(0.5f, 0.5f, 1.0f, 1.0f, 4), 1.0f);
  EXPECT_EQ(texture_mix_value(0.5f, 0.5f, 1.0f, 1.0f, 10), 0.0f);
  // Type 16 adds 2 * (texture - 0.5) to the base: 0.25 + 0.5 = 0.75, then 0.25 - 0.5 = -0.25,
  // which is not clamped.
  EXPECT_FLOAT_EQ(texture_mix_value(0.75f, 0.25f, 1.0f, 1.0f, 16), 0.75f);
  EXPECT_FLOAT_EQ(texture_mix_value(0.25f, 0.25f, 1.0f, 1.0f, 16), -0.25f);
}

} // namespace
