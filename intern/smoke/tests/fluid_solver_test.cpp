/*
 * Checks the solver's setup and the stages of a step one at a time, then a whole step through the
 * flat interface. Buoyancy adds to the force grids, integration writes velocity plus force times
 * the time step into the temporary velocity, and smoothing reads that and leaves its result in the
 * force grids. The force grids thus serve two purposes within a step, and the last test makes sure
 * they end up cleared. Stages take a range of z slabs with the end excluded; here they get the
 * full height.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MEM_guardedalloc.h"
#include "smoke_testing.h"

TEST(FluidSolver, WallsOnTheFourSidesOnly)
{
  SmokeSolver s(6, 5, 7);
  for (int z = 0; z < 7; z++) {
    for (int y = 0; y < 5; y++) {
      for (int x = 0; x < 6; x++) {
        // The slabs z = 0 and z = 6 get no walls of their own: below and above, the domain stays
        // open.
        const bool side = x == 0 || x == 5 || y == 0 || y == 4;
        EXPECT_EQ(s->obstacles[s.at(x, y, z)] != 0, side) << x << " " << y << " " << z;
      }
    }
  }
  EXPECT_EQ(s->cellCount, 210);
  EXPECT_EQ(s->slabCells, 30);
  // The longest side is scaled to length 1, here the 7 cells along z.
  EXPECT_FLOAT_EQ(s->cellSize, 1.0f / 7.0f);
  EXPECT_EQ(s->solverIterations, 100);
}

TEST(FluidSolver, VorticityStrengthFollowsTheLongestSide)
{
  const struct {
    int resMax;
    float strength;
  } cases[] = {{32, 1.0f}, {24, 0.75f}, {64, 2.0f}, {100, 2.0f}};
  for (const auto &c : cases) {
    SmokeSolver s(4, 4, c.resMax);
    EXPECT_FLOAT_EQ(s->vortStrength, c.strength) << c.resMax;
  }
}

TEST(FluidSolver, HeatRaisesTheForceAndTheIntegratedVelocity)
{
  SmokeSolver s(8, 8, 8);
  const int i = s.at(3, 4, 5);
  s->heat[i] = 1.0f;
  s->velZ[i] = 0.5f;
  s->applyBuoyancy(0, s->resZ);
  // The fixture's beta of 0.1 times a heat of 1. The cell below stays at zero, so heat lifts only
  // the cell it is in.
  EXPECT_FLOAT_EQ(s->forceZ[i], 0.1f);
  EXPECT_EQ(s->forceZ[s.at(3, 4, 4)], 0.0f);
  s->integrateForces(0, s->resZ);
  // The force of 0.1 over a time step of 0.1 adds 0.01.
  EXPECT_FLOAT_EQ(s->velTempZ[i], 0.5f + 0.01f);
  EXPECT_EQ(s->velTempX[i], 0.0f);

  /* Density sinks with the default alpha. */
  SmokeSolver d(8, 8, 8);
  d->density[i] = 2.0f;
  d->applyBuoyancy(0, d->resZ);
  // The fixture's alpha of -0.001 times a density of 2.
  EXPECT_FLOAT_EQ(d->forceZ[i], -0.002f);
}

/* A velocity field whose every interior cell differs from the mean of its neighbours. */
static void fill_noisy_velocity(FLUID_3D *f)
{
  // The products must fit an int. The 216 cells used here reach about 279 million; a grid of more
  // than 1653 cells would overflow in the last line.
  for (int i = 0; i < f->cellCount; i++) {
    f->velTempX[i] = float((i * 7919) % 13) * 0.1f;
    f->velTempY[i] = float((i * 104729) % 11) * 0.1f;
    f->velTempZ[i] = float((i * 1299709) % 7) * 0.1f;
  }
}

TEST(FluidSolver, SmoothingAlternatesCheckerboardHalvesOnOddSteps)
{
  const struct {
    int stepCount;
    int smoothedParity; /* -1: nothing smoothed */
  } cases[] = {{0, -1}, {1, 1}, {2, -1}, {3, 0}, {5, 1}};
  // Even steps smooth nothing. Odd steps take turns between the two halves, so an interior cell is
  // smoothed once in four steps: steps 1 and 5 treat the cells with an odd coordinate sum, step 3
  // those with an even one.
  for (const auto &c : cases) {
    SmokeSolver s(6, 6, 6);
    fill_noisy_velocity(s.fluid.get());
    // The half is chosen from the step counter, so setting it by hand replaces running that many
    // steps.
    s->stepCount = c.stepCount;
    s->smoothVelocity(0, s->resZ);
    int smoothed = 0;
    for (int z = 0; z < 6; z++) {
      for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 6; x++) {
          const int i = s.at(x, y, z);
          const bool interior = x > 0 && x < 5 && y > 0 && y < 5 && z > 0 && z < 5;
          const bool expect = interior && c.smoothedParity >= 0 &&
                              (x + y + z) % 2 == c.smoothedParity;
          // Cells left out, faces included, must be copied across, so that the force grid holds a
          // complete velocity field afterwards.
          if (!expect) {
            EXPECT_EQ(s->forceX[i], s->velTempX[i]);
            continue;
          }
          // The neighbours come from the unsmoothed input, so the order of the cells does not
          // matter. The weights 0.1 + 6 x 0.15 add up to 1 and leave a constant field as it is.
          const float *g = s->velTempX;
          const float sum = g[i - 1] + g[i + 1] + g[i - 6] + g[i + 6] + g[i - 36] + g[i + 36];
          EXPECT_FLOAT_EQ(s->forceX[i], 0.1f * g[i] + 0.15f * sum);
          smoothed += s->forceX[i] != g[i];
        }
      }
    }
    EXPECT_EQ(smoothed > 0, c.smoothedParity >= 0) << c.stepCount;
  }
}

TEST(FluidSolver, VorticityConfinementWithoutStrengthAllocatesNothing)
{
  SmokeSolver s(8, 8, 8);
  for (int i = 0; i < s->cellCount; i++) {
    s->velX[i] = float(i % 5);
    s->velY[i] = float(i % 3);
  }
  s->vortStrength = 0.0f;
  // Counted once the solver exists, so its own grids do not disturb the comparison.
  const size_t blocks = MEM_blocks_in_use();
  s->applyVorticityConfinement(0, s->resZ);
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  for (int i = 0; i < s->cellCount; i++) {
    ASSERT_EQ(s->forceX[i], 0.0f);
    ASSERT_EQ(s->forceZ[i], 0.0f);
  }
}

TEST(FluidSolver, VorticityConfinementPushesAlongTheCurlGradient)
{
  /* A solid-body rotation about z inside a larger still domain: the force sits only in the
   * interior, has no z part (the curl is along z everywhere) and turns with the rotation. */
  SmokeSolver s(12, 12, 6);
  for (int z = 0; z < 6; z++) {
    for (int y = 3; y < 9; y++) {
      for (int x = 3; x < 9; x++) {
        s->velX[s.at(x, y, z)] = -(float(y) - 5.5f);
        s->velY[s.at(x, y, z)] = float(x) - 5.5f;
      }
    }
  }
  s->applyVorticityConfinement(0, s->resZ);
  // The other checks would also pass if no force were applied, so the largest one is kept and must
  // be above zero.
  float largest = 0.0f;
  for (int z = 0; z < 6; z++) {
    for (int y = 0; y < 12; y++) {
      for (int x = 0; x < 12; x++) {
        const int i = s.at(x, y, z);
        if (z == 0 || z == 5 || x == 0 || x == 11 || y == 0 || y == 11) {
          EXPECT_EQ(s->forceX[i], 0.0f);
          EXPECT_EQ(s->forceY[i], 0.0f);
        }
        EXPECT_NEAR(s->forceZ[i], 0.0f, 1e-6f);
        largest = std::max(largest, std::fabs(s->forceX[i]) + std::fabs(s->forceY[i]));
      }
    }
  }
  EXPECT_GT(largest, 0.0f);
}

TEST(FluidSolver, AStepCountsAndClearsTheForces)
{
  SmokeSolver s(8, 8, 8);
  s->heat[s.at(4, 4, 3)] = 1.0f;
  // The density pulls down with 0.001 against a lift of 0.1 from the heat, so the cell must still
  // rise.
  s->density[s.at(4, 4, 3)] = 1.0f;
  s->forceX[s.at(4, 4, 3)] = 1.0f;
  smoke_solver_step(s.fluid.get());
  EXPECT_EQ(s->stepCount, 1);
  EXPECT_FLOAT_EQ(s->simTime, 0.1f);
  for (int i = 0; i < s->cellCount; i++) {
    ASSERT_EQ(s->forceX[i], 0.0f);
    ASSERT_EQ(s->forceZ[i], 0.0f);
  }
  /* The hot cell rises. */
  EXPECT_GT(s->velZ[s.at(4, 4, 3)], 0.0f);
}
