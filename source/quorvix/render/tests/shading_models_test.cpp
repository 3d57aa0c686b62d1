/*
 * Checks the specular, diffuse, Fresnel and area lamp functions by calling them directly with
 * hand-made vectors, without a session or a scene. Expected values come from cases that can be
 * worked out on paper: mirror directions, neutral settings, limits of a parameter and surfaces
 * facing away. The tests share nothing but a constant normal and a helper that builds unit
 * vectors, so they can run in any order.
 */
#include "render_lamp.h"
#include "shading_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

const float up[3] = {0.0f, 0.0f, 1.0f};

// The vector must not be zero, as its length is the divisor.
void unit(float out[3], float x, float y, float z)
{
  const float len = std::sqrt(x * x + y * y + z * z);
  out[0] = x / len;
  out[1] = y / len;
  out[2] = z / len;
}

TEST(ShadingModelsTest, HardnessPowerFollowsTheBitsOfTheHardness)
{
  struct Case {
    float x;
    int hardness;
    float expected;
  };
  // The power is built from the bits of the hardness: 3 is 1 + 2, so 0.5 x 0.25 = 0.125. 512 sets
  // none of the bits used and acts like 0. A base of 0 or less gives 0 even at hardness 0. The
  // square is held at 0.01 or more, so 0.05 squared gives 0.01 and not 0.0025.
  const Case cases[] = {
      {0.5f, 0, 1.0f},   {0.3f, 0, 1.0f},     {0.5f, 1, 0.5f},  {0.5f, 2, 0.25f},
      {0.5f, 512, 1.0f}, {0.5f, 3, 0.125f},   {1.0f, 50, 1.0f}, {0.0f, 0, 0.0f},
      {-0.2f, 7, 0.0f},  {0.05f, 2, 0.01f},
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(spec_power(c.x, c.hardness), c.expected) << c.x << " ^ " << c.hardness;
  }
  /* Large powers of a small base vanish instead of underflowing slowly. */
  EXPECT_EQ(spec_power(0.5f, 0x100), 0.0f);
  EXPECT_NEAR(spec_power(0.9f, 50), std::pow(0.9f, 50.0f), 0.02f);
}

TEST(ShadingModelsTest, SpecularModelsPeakAtTheMirrorDirection)
{
  float l[3], v[3];
  unit(l, 0.3f, 0.0f, -1.0f);
  unit(v, -0.3f, 0.0f, -1.0f);
  /* Light and view reflect about n = (0, 0, -1) with h = n. */
  const float n[3] = {0.0f, 0.0f, -1.0f};
  EXPECT_FLOAT_EQ(spec_phong(n, l, v, 50, 0), 1.0f);
  // With n along -z, -v[2] is the cosine between normal and view, about 0.958, so the result is
  // near 0.945.
  EXPECT_NEAR(spec_cooktorr(n, l, v, 50, 0), 1.0f / (-v[2] + 0.1f), 1e-5f);
  EXPECT_FLOAT_EQ(spec_toon(n, l, v, 0.5f, 0.1f, 0), 1.0f);
  EXPECT_GT(spec_blinn(n, l, v, 4.0f, 50.0f, 0), 0.0f);
  EXPECT_GT(spec_wardiso(n, l, v, 0.1f, 0), 0.0f);

  /* Facing away gives nothing. */
  const float away[3] = {0.0f, 0.0f, 1.0f};
  EXPECT_EQ(spec_phong(away, l, v, 50, 0), 0.0f);
  EXPECT_EQ(spec_cooktorr(away, l, v, 50, 0), 0.0f);
  EXPECT_EQ(spec_blinn(away, l, v, 4.0f, 50.0f, 0), 0.0f);
}

TEST(ShadingModelsTest, BlinnWithoutRefractionOrHardnessIsZero)
{
  float l[3], v[3];
  unit(l, 0.3f, 0.0f, -1.0f);
  unit(v, -0.3f, 0.0f, -1.0f);
  const float n[3] = {0.0f, 0.0f, -1.0f};
  // A refraction below 1 or a hardness of 0 returns zero early.
  EXPECT_EQ(spec_blinn(n, l, v, 0.99f, 50.0f, 0), 0.0f);
  EXPECT_EQ(spec_blinn(n, l, v, 4.0f, 0.0f, 0), 0.0f);
  /* Off the mirror direction: the width switches from sqrt(1 / p) to 10 / p at 100 without a
   * jump, and narrows with the hardness past it. */
  float n2[3];
  unit(n2, 0.1f, 0.0f, -1.0f);
  // Both width formulas give 0.1 at 100: sqrt(1 / 100) and 10 / 100. At 400 the width is 10 / 400
  // = 0.025. The normal has to be tilted, since at the exact mirror direction the angle is 0 and
  // the width would not show.
  const float at99 = spec_blinn(n2, l, v, 4.0f, 99.0f, 0);
  const float at100 = spec_blinn(n2, l, v, 4.0f, 100.0f, 0);
  EXPECT_NEAR(at99, at100, 0.01f);
  EXPECT_GT(at100, spec_blinn(n2, l, v, 4.0f, 400.0f, 0) * 1.5f);
}

TEST(ShadingModelsTest, WardIsoWithZeroRmsUsesTheSmallestWidth)
{
  float l[3], v[3];
  unit(l, 0.3f, 0.0f, -1.0f);
  unit(v, -0.3f, 0.0f, -1.0f);
  const float n[3] = {0.0f, 0.0f, -1.0f};
  // An rms of 0 is raised to 0.001, which keeps the division by it finite.
  const float at0 = spec_wardiso(n, l, v, 0.0f, 0);
  EXPECT_TRUE(std::isfinite(at0));
  EXPECT_FLOAT_EQ(at0, spec_wardiso(n, l, v, 0.001f, 0));
}

TEST(ShadingModelsTest, DiffuseModelsAtTheirNeutralSettings)
{
  float l[3], v[3];
  unit(l, 0.5f, 0.2f, 1.0f);
  unit(v, -0.4f, 0.1f, -1.0f);
  // The normal is +z, so the cosine between normal and light is just l[2].
  const float inp = l[2];
  /* Oren-Nayar with roughness 0 and Minnaert with darkness 1 equal Lambert. */
  EXPECT_FLOAT_EQ(diff_oren_nayar(inp, up, l, v, 0.0f), inp);
  EXPECT_GT(diff_oren_nayar(inp, up, l, v, 1.0f), 0.0f);
  EXPECT_EQ(diff_oren_nayar(-0.1f, up, l, v, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(diff_minnaert(inp, up, v, 1.0f), inp);
  EXPECT_EQ(diff_minnaert(0.0f, up, v, 2.0f), 0.0f);
  /* Toon with smooth 0 is a hard step at the size angle. */
  const float a = std::acos(inp);
  EXPECT_EQ(diff_toon(up, l, a + 0.01f, 0.0f), 1.0f);
  EXPECT_EQ(diff_toon(up, l, a - 0.01f, 0.0f), 0.0f);
  // The light lies 0.05 beyond the size angle, halfway through the smooth band of 0.1, hence 0.5.
  EXPECT_NEAR(diff_toon(up, l, a - 0.05f, 0.1f), 0.5f, 1e-3f);
}

TEST(ShadingModelsTest, FresnelFactorIsClampedAndOneWithoutPower)
{
  float a[3];
  unit(a, 0.0f, 0.6f, 0.8f);
  EXPECT_EQ(fresnel_factor(a, up, 0.3f, 0.0f), 1.0f);
  // The cosine is 0.8, which makes the base 1.8. Blending gives 0 + 1 x 1.8, clamped to 1, then 2
  // - 1.8 = 0.2, then 3 - 2 x 1.8 = -0.6, clamped to 0.
  EXPECT_FLOAT_EQ(fresnel_factor(a, up, 0.0f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(fresnel_factor(a, up, 2.0f, 1.0f), 0.2f);
  EXPECT_FLOAT_EQ(fresnel_factor(a, up, 3.0f, 1.0f), 0.0f);
}

TEST(ShadingModelsTest, NormalizeDoubleGivesZeroForTinyVectors)
{
  double v[3] = {3.0, 0.0, 4.0};
  // Scales the vector in place and returns its former length. Below a small threshold it zeroes
  // the vector and returns 0 instead of dividing.
  EXPECT_DOUBLE_EQ(normalize_double(v), 5.0);
  EXPECT_DOUBLE_EQ(v[2], 0.8);
  double tiny[3] = {1e-9, 1e-9, 0.0};
  EXPECT_EQ(normalize_double(tiny), 0.0);
  EXPECT_EQ(tiny[0], 0.0);
}

TEST(ShadingModelsTest, AreaLampEnergyFacesTheLampAndVanishesBehindIt)
{
  /* A 2 x 2 quad at z = 1 above a point at the origin. */
  const float corners[4][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
  const float co[3] = {0, 0, 0};
  const float toward[3] = {0, 0, 1}, away[3] = {0, 0, -1};
  const float lit = area_lamp_energy(corners, co, toward);
  EXPECT_GT(lit, 0.0f);
  /* The solid angle's form factor: pi / 3 x 4 x ... stays below 2 pi. */
  EXPECT_LT(lit, 2.0f * float(M_PI));
  EXPECT_EQ(area_lamp_energy(corners, co, away), 0.0f);

  RenderLamp lar;
  std::memset(&lar, 0, sizeof(lar));
  std::memcpy(lar.area_corners, corners, sizeof(corners));
  lar.position[2] = 1.0f;
  lar.direction[2] = -1.0f;
  // One x/y pair, matching ray_totsamp = 1. The lamp only points to this array, so it must outlive
  // the calls. With no offset, factors of 1 and an identity matrix, the multisample result must
  // equal the plain one.
  float jitter[2] = {0.0f, 0.0f};
  lar.jitter = jitter;
  lar.ray_totsamp = 1;
  lar.area_factor = 1.0f;
  lar.k = 1.0f;
  for (int i = 0; i < 3; i++) {
    lar.lamp_to_view[i][i] = 1.0f;
  }
  EXPECT_FLOAT_EQ(area_lamp_energy_multisample(&lar, co, toward), lit);
  // The lamp sits at z = 1 and shines down, so a point at z = 2 is behind it.
  const float behind[3] = {0.0f, 0.0f, 2.0f};
  EXPECT_EQ(area_lamp_energy_multisample(&lar, behind, toward), 0.0f);
}

} // namespace
