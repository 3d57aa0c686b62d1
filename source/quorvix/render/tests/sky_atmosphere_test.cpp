/*
 * Checks the sky colour model and the atmosphere effect on one SunSkyRecord. init() fills the
 * record from turbidity, a direction towards the sun and an exposure, and the radiance functions
 * then read it, so init() must run first and can be repeated to change a setting. The atmosphere
 * test also needs atmosphere_init() after it. Directions are unit vectors with z up.
 */
#include "sky_atmosphere.h"

#include "render_lamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

struct SkyTest : testing::Test {
  SunSkyRecord r;
  void SetUp() override { std::memset(&r, 0, sizeof(r)); }
  void init(float turbidity, const float to_sun[3], float exposure = 0.0f)
  {
    sunsky_init(&r, turbidity, to_sun, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, exposure, 0);
  }
};

TEST_F(SkyTest, SunDirectionAndZenithFit)
{
  const float up[3] = {0.0f, 0.0f, 1.0f};
  init(2.0f, up);
  EXPECT_EQ(r.phi, 0.0f);
  EXPECT_EQ(r.theta, 0.0f);
  EXPECT_GT(r.zenith_Y, 1.0f);
  EXPECT_FLOAT_EQ(r.sun_solid_angle, 6.7443012e-05f);

  const float side[3] = {0.0f, 1.0f, 0.0f};
  init(2.0f, side);
  EXPECT_NEAR(r.phi, 1.5707964f, 1e-6f);

  /* A sun below the horizon at high turbidity drives the fit below 0. */
  const float low[3] = {0.0f, 0.9f, -0.43588989f};
  init(10.0f, low);
  // The fitted zenith brightness is held at a small positive floor, so it never becomes negative
  // or zero.
  EXPECT_EQ(r.zenith_Y, 1e-6f);
}

TEST_F(SkyTest, HorizonAndExposure)
{
  const float sun[3] = {0.0f, 0.70710677f, 0.70710677f};
  init(3.0f, sun);
  float below[3], horizon[3];
  const float down[3] = {1.0f, 0.0f, -0.5f}, level[3] = {1.0f, 0.0f, 0.0f};
  sky_xyz_radiance_dir(&r, down, below);
  sky_xyz_radiance_dir(&r, level, horizon);
  // A direction below the horizon has its z raised to the horizon, so the one with z = -0.5
  // matches the level one.
  EXPECT_NEAR(below[1], horizon[1], 1e-4f * horizon[1]) << "lifted to the horizon";
  float faded[3];
  sky_xyz_radiance(&r, 2.0f, 0.0f, faded);
  float at_horizon[3];
  sky_xyz_radiance(&r, 1.5707964f, 0.0f, at_horizon);
  ASSERT_TRUE(std::isfinite(at_horizon[1]) && at_horizon[1] > 0.0f) << "the horizon is finite";
  // For theta = 2, u = 1 - (0.6366 - 0.5) * 2 = 0.7268, and the smooth step u * u * (3 - 2u)
  // leaves about 0.817 of the horizon's value.
  const float u = 1.0f - (2.0f / float(M_PI) - 0.5f) * 2.0f;
  EXPECT_NEAR(faded[1], at_horizon[1] * u * u * (3.0f - 2.0f * u), 1e-5f * at_horizon[1])
      << "the horizon fade below pi/2";

  float linear[3];
  sky_xyz_radiance(&r, 0.5f, 0.3f, linear);
  init(3.0f, sun, 2.0f);
  float exposed[3];
  sky_xyz_radiance(&r, 0.5f, 0.3f, exposed);
  // Exposure 0 returned the linear value above. With exposure 2 it goes through 1 - exp(-2 *
  // value), which stays under 1 however bright the sky is.
  EXPECT_NEAR(exposed[1], 1.0f - std::exp(-2.0f * linear[1]), 1e-6f);
  EXPECT_LT(exposed[1], 1.0f);
}

TEST_F(SkyTest, NightFadesTowardsTheHorizon)
{
  const float set[3] = {0.0f, 0.99498744f, -0.1f};
  init(2.0f, set);
  float zenith[3], near_horizon[3];
  sky_xyz_radiance(&r, 0.0f, 0.0f, zenith);
  sky_xyz_radiance(&r, 1.5f, 1.5707964f, near_horizon);
  EXPECT_EQ(zenith[1], 0.0f) << "night has the zenith dark";
  EXPECT_GT(near_horizon[1], 0.0f) << "the glow stays towards the horizon";
}

TEST_F(SkyTest, AtmosphereAtNoDistanceOnlyAttenuates)
{
  const float sun[3] = {0.0f, 0.0f, 1.0f};
  init(2.9f, sun);
  atmosphere_init(&r, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f);
  EXPECT_EQ(r.hg_g, 0.8f);
  float sunlight[3];
  sunlight_attenuated(r.theta, 2, sunlight);
  const float view[3] = {0.0f, 1.0f, 0.0f};
  float rgb[3] = {1.0f, 1.0f, 1.0f};
  atmosphere_shade(&r, view, 0.0f, rgb);
  for (int k = 0; k < 3; k++) {
    // At distance 0 the colour is just multiplied by the 0.5 given to atmosphere_init() and by the
    // attenuated sunlight. Turbidity 2.9 loses its fraction and is not rounded to 3.
    EXPECT_FLOAT_EQ(rgb[k], 0.5f * sunlight[k]) << "no inscattering, turbidity counted as 2";
  }
  float far[3] = {0.0f, 0.0f, 0.0f};
  atmosphere_shade(&r, view, 1.0f, far);
  // Starting from black, whatever arrives is scattered light alone.
  EXPECT_GT(far[2], far[0]) << "over a short path blue scatters most";
}

} // namespace
