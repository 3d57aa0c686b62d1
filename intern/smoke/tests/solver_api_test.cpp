/*
 * Checks the flat interface where it adds behaviour of its own: the fading of density and heat,
 * the refusal of unusable sizes, and the order in which the grids are handed out.
 */
#include <gtest/gtest.h>

#include "smoke_testing.h"

TEST(SmokeApi, DissolveLinearlyOrLogarithmically)
{
  const struct {
    int logarithmic;
    float density, heat;
    float density_after, heat_after;
  } cases[] = {
      {1, 1.0f, -2.0f, 0.8f, -1.6f}, {0, 1.0f, -2.0f, 0.8f, -1.8f}, {0, 0.1f, 0.1f, 0.0f, 0.0f},
      {0, 0.5f, 2.0f, 0.3f, 1.8f},   {1, 0.0f, 0.1f, 0.0f, 0.08f},
  };
  // A speed of 5 makes the step 0.2. A heat of -2 goes to -1.6 by the factor 0.8 and to -1.8
  // linearly, while 0.1 lies within one linear step and becomes 0.
  for (const auto &c : cases) {
    SmokeSolver s(4, 4, 4);
    const int i = s.at(1, 2, 1);
    s->density[i] = c.density;
    s->heat[i] = c.heat;
    s->densityPrev[i] = 9.0f;
    smoke_solver_dissolve(s.fluid.get(), 5, c.logarithmic);
    EXPECT_FLOAT_EQ(s->density[i], c.density_after);
    EXPECT_FLOAT_EQ(s->heat[i], c.heat_after);
    EXPECT_EQ(s->densityPrev[i], 9.0f);
    EXPECT_EQ(s->density[s.at(2, 2, 1)], 0.0f); /* never below zero */
  }
}

TEST(SmokeApi, UnusableResolutionsGiveNoSolver)
{
  const float p0[3] = {0.0f, 0.0f, 0.0f};
  const int flat[3] = {32, 2, 16};
  // The count is 2 to the power 36, far above the int range, so this must be refused by the size
  // computed in 64 bits.
  const int huge[3] = {4096, 4096, 4096}; /* cell count overflows an int */
  testing::internal::CaptureStderr();
  EXPECT_EQ(smoke_solver_new(flat, p0, 0.1f), nullptr);
  EXPECT_EQ(smoke_solver_new(huge, p0, 0.1f), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("32 x 2 x 16"), std::string::npos) << err;
  EXPECT_NE(err.find("not enough memory for a domain of 4096 x 4096 x 4096"), std::string::npos)
      << err;
  smoke_solver_delete(nullptr);
}

TEST(SmokeApi, ArraysComeInTheCacheOrder)
{
  SmokeSolver s(4, 5, 6);
  float *g[10];
  unsigned char *obstacles;
  smoke_solver_arrays(s.fluid.get(), &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7],
                      &g[8], &g[9], &obstacles);
  // Two grids exchanged in this order would still compile, since ten of them share one type, but
  // cached data would then land in the wrong grid.
  const float *expect[10] = {s->density,  s->densityPrev, s->heat,     s->heatPrev, s->velX,
                             s->velY,     s->velZ,        s->velPrevX, s->velPrevY, s->velPrevZ};
  for (int k = 0; k < 10; k++) {
    EXPECT_EQ(g[k], expect[k]) << k;
  }
  EXPECT_EQ(obstacles, smoke_solver_obstacles(s.fluid.get()));
  EXPECT_EQ(smoke_solver_velocity_z(s.fluid.get()), s->velZ);
  EXPECT_EQ(smoke_solver_force_y(s.fluid.get()), s->forceY);
}
