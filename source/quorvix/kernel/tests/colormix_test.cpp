/*
 * Runs QKE_color_mix_by_mode on small colours and compares each blend mode with results worked out
 * by hand. The function changes the channels in place, so mix() works on its own copy and returns
 * it, and expect_colour compares the three channels within a small tolerance. One test walks a
 * table of modes, one uses settings that must leave the colour alone, and one passes only a single
 * channel.
 */
#include "QKE_material_render.h"

#include "material_types.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using Colour = std::array<float, 3>;

Colour mix(int mode, Colour x, float fac, Colour col)
{
  QKE_color_mix_by_mode(mode, &x[0], &x[1], &x[2], fac, col.data());
  return x;
}

void expect_colour(const Colour &actual, const Colour &expected)
{
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], 1e-5f) << "channel " << i;
  }
}

/* Hand-worked results of each mode. */
TEST(ColorMix, ModesByHand)
{
  struct Row {
    const char *name;
    // A plain int, so rows can also hold 18 and -1, for which the colour has to come back
    // unchanged.
    int mode;
    Colour x;
    float fac;
    Colour col;
    // Not limited to 0..1: subtract gives 0.2 - 1 = -0.8 and linear light 0.4 + 2 * 1 - 1 = 1.4.
    Colour expected;
  };
  // Overlay branches at 0.5: 0.2 gives 2 * 0.2 * 1 = 0.4, while 0.6 gives 1 - 2 * 0.4 * 0.5 = 0.6.
  // Darken at half factor first draws the colour towards white, 0.5 + 0.5 * 0 = 0.5, and then
  // takes the minimum, so 0.9 drops to 0.5 and 0.4 stays. Soft light on 0.2 with 1 is 0.8 * 0.2 +
  // 0.2 * 1 = 0.36.
  const Row rows[] = {
      {"mix half", MA_RAMP_BLEND, {0.2f, 0.4f, 0.6f}, 0.5f, {1, 0, 0.5f}, {0.6f, 0.2f, 0.55f}},
      {"mix full is the colour", MA_RAMP_BLEND, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {1, 0, 0.5f}},
      {"add", MA_RAMP_ADD, {0.2f, 0.4f, 0.6f}, 0.5f, {1, 0, 0.5f}, {0.7f, 0.4f, 0.85f}},
      {"multiply", MA_RAMP_MULT, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {0.2f, 0, 0.3f}},
      {"subtract", MA_RAMP_SUB, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {-0.8f, 0.4f, 0.1f}},
      {"screen", MA_RAMP_SCREEN, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {1, 0.4f, 0.8f}},
      {"divide skips a zero channel",
       MA_RAMP_DIV,
       {0.2f, 0.4f, 0.6f},
       1,
       {0.5f, 0, 2},
       {0.4f, 0.4f, 0.3f}},
      {"difference", MA_RAMP_DIFF, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {0.8f, 0.4f, 0.1f}},
      {"darken", MA_RAMP_DARK, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {0.2f, 0, 0.5f}},
      {"darken half", MA_RAMP_DARK, {0.9f, 0.4f, 0.6f}, 0.5f, {0, 0, 0}, {0.5f, 0.4f, 0.5f}},
      {"lighten", MA_RAMP_LIGHT, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {1, 0.4f, 0.6f}},
      {"overlay", MA_RAMP_OVERLAY, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {0.4f, 0, 0.6f}},
      /* Dodge: a zero channel stays, f*c >= 1 gives 1. */
      {"dodge", MA_RAMP_DODGE, {0.2f, 0, 0.5f}, 1, {0.5f, 0.7f, 1}, {0.4f, 0, 1}},
      {"dodge clamps at 1", MA_RAMP_DODGE, {0.8f, 0.5f, 0.5f}, 1, {0.5f, 0.5f, 0.5f}, {1, 1, 1}},
      /* Burn: m + f*c <= 0 gives 0. */
      {"burn", MA_RAMP_BURN, {0.8f, 0.5f, 0.5f}, 1, {0.5f, 0, 1}, {0.6f, 0, 0.5f}},
      {"burn clamps at 0", MA_RAMP_BURN, {0.2f, 0.2f, 0.2f}, 1, {0.5f, 0.5f, 0.5f}, {0, 0, 0}},
      {"soft light", MA_RAMP_SOFT, {0.5f, 0.2f, 1}, 1, {0.5f, 1, 0}, {0.5f, 0.36f, 1}},
      {"linear light", MA_RAMP_LINEAR, {0.2f, 0.4f, 0.6f}, 1, {0.5f, 1, 0}, {0.2f, 1.4f, -0.4f}},
      {"hue", MA_RAMP_HUE, {1, 0, 0}, 1, {0, 1, 0}, {0, 1, 0}},
      {"hue keeps saturation and value",
       MA_RAMP_HUE,
       {0.5f, 0.25f, 0.25f},
       1,
       {0, 0, 1},
       {0.25f, 0.25f, 0.5f}},
      {"hue of a grey changes nothing",
       MA_RAMP_HUE,
       {0.5f, 0.25f, 0.25f},
       1,
       {0.3f, 0.3f, 0.3f},
       {0.5f, 0.25f, 0.25f}},
      {"saturation", MA_RAMP_SAT, {0.5f, 0.25f, 0.25f}, 1, {1, 0, 0}, {0.5f, 0, 0}},
      {"saturation of a grey target changes nothing",
       MA_RAMP_SAT,
       {0.4f, 0.4f, 0.4f},
       1,
       {1, 0, 0},
       {0.4f, 0.4f, 0.4f}},
      {"value", MA_RAMP_VAL, {1, 0, 0}, 1, {0.5f, 0.5f, 0.5f}, {0.5f, 0, 0}},
      {"value half", MA_RAMP_VAL, {1, 0.5f, 0}, 0.5f, {0, 0, 0}, {0.5f, 0.25f, 0}},
      {"colour", MA_RAMP_COLOR, {0.5f, 0.25f, 0.25f}, 1, {0, 1, 0}, {0, 0.5f, 0}},
      {"colour of a grey changes nothing",
       MA_RAMP_COLOR,
       {0.5f, 0.25f, 0.25f},
       1,
       {1, 1, 1},
       {0.5f, 0.25f, 0.25f}},
      {"unknown mode", 18, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {0.2f, 0.4f, 0.6f}},
      {"negative mode", -1, {0.2f, 0.4f, 0.6f}, 1, {1, 0, 0.5f}, {0.2f, 0.4f, 0.6f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    expect_colour(mix(row.mode, row.x, row.fac, row.col), row.expected);
  }
}

/* Every mode keeps a colour in 0..1 at factor 0; linear light keeps any colour at c = 0.5. */
TEST(ColorMix, NeutralSettingsLeaveTheColour)
{
  const Colour x = {0.2f, 0.5f, 0.9f};
  // Counts through the constants, so a mode placed after MA_RAMP_LINEAR needs a new end here and
  // in SingleChannel.
  for (int mode = MA_RAMP_BLEND; mode <= MA_RAMP_LINEAR; mode++) {
    SCOPED_TRACE(mode);
    expect_colour(mix(mode, x, 0.0f, {0.7f, 0.1f, 0.3f}), x);
  }
  // The added term fac * (2 * c - 1) is zero at c = 0.5 for any factor; -2 and 7 show that nothing
  // is clamped on the way.
  expect_colour(mix(MA_RAMP_LINEAR, {-2, 0.5f, 7}, 0.8f, {0.5f, 0.5f, 0.5f}), {-2, 0.5f, 7});
}

TEST(ColorMix, SingleChannel)
{
  const float col[3] = {1.0f, 0.0f, 0.5f};
  for (int mode = MA_RAMP_BLEND; mode <= MA_RAMP_LINEAR; mode++) {
    SCOPED_TRACE(mode);
    float r = 0.2f, b = 0.6f;
    // The null second channel selects single-channel mixing. The third pointer is still valid, so
    // b would show a stray write.
    QKE_color_mix_by_mode(mode, &r, nullptr, &b, 1.0f, col);
    EXPECT_EQ(b, 0.6f) << "only the first channel";
    // These modes need all three channels and therefore leave r at 0.2. The range test relies on
    // their constants forming one run.
    const bool hsv_mode = mode >= MA_RAMP_HUE && mode <= MA_RAMP_COLOR;
    float three[3] = {0.2f, 0.4f, 0.6f};
    QKE_color_mix_by_mode(mode, &three[0], &three[1], &three[2], 1.0f, col);
    if (hsv_mode) {
      EXPECT_EQ(r, 0.2f);
    } else {
      EXPECT_EQ(r, three[0]) << "the same first channel as with three";
    }
  }
}

} // namespace
