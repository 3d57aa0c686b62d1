/*
 * Checks the pressure projection and the implicit heat diffusion on small domains. The tests write
 * velocities, obstacles or right-hand sides straight into the grids of a fresh solver, whose four
 * side walls are already solid, then run one internal stage and inspect the result.
 * projectVelocity is checked as a whole, while the pressure solve, the heat solve and the
 * averaging into obstacles are also called directly. Literal offsets depend on the resolution: in
 * a cube of 10 cells a side, 1, 10 and 100 reach the x, y and z neighbours.
 */
#include <gtest/gtest.h>

#include <vector>

#include "smoke_testing.h"

TEST(FluidProjection, ThinObstaclesAreDroppedBlocksStay)
{
  SmokeSolver s(10, 10, 10);
  s->obstacles[s.at(3, 3, 3)] = 1; /* alone */
  // Each cell of this 2 x 2 x 2 block has three solid neighbours, which must be enough to survive
  // the trimming.
  for (int z = 5; z < 7; z++) {
    for (int y = 5; y < 7; y++) {
      for (int x = 5; x < 7; x++) {
        s->obstacles[s.at(x, y, z)] = 1;
      }
    }
  }
  /* Next to a wall: the wall gives one solid neighbour, still too few. */
  s->obstacles[s.at(1, 5, 2)] = 1;
  // This velocity lies inside the block, so the zero expected there below shows that the
  // projection clears it.
  s->velX[s.at(5, 5, 5)] = 3.0f;
  s->projectVelocity();
  EXPECT_EQ(s->obstacles[s.at(3, 3, 3)], 0);
  EXPECT_EQ(s->obstacles[s.at(1, 5, 2)], 0);
  for (int z = 5; z < 7; z++) {
    for (int y = 5; y < 7; y++) {
      for (int x = 5; x < 7; x++) {
        EXPECT_EQ(s->obstacles[s.at(x, y, z)], 1);
        EXPECT_EQ(s->velX[s.at(x, y, z)], 0.0f);
      }
    }
  }
  EXPECT_EQ(s->obstacles[s.at(0, 4, 4)], 1); /* walls are faces, never trimmed */
}

TEST(FluidProjection, StillFluidStopsAfterOneIteration)
{
  SmokeSolver s(8, 8, 8);
  std::vector<float> pressure(s->cellCount, 0.0f), divergence(s->cellCount, 0.0f);
  // Nothing has to be solved, yet the count is 1 and not 0: the iteration that finds the residual
  // small enough is counted too.
  EXPECT_EQ(s->solvePressure(pressure.data(), divergence.data(), s->obstacles), 1);
  for (float p : pressure) {
    ASSERT_EQ(p, 0.0f);
  }
}

TEST(FluidProjection, PressureSolveReducesTheResidual)
{
  SmokeSolver s(10, 10, 10);
  std::vector<float> x(s->cellCount, 0.0f), b(s->cellCount, 0.0f);
  b[s.at(4, 4, 4)] = 1.0f;
  b[s.at(6, 5, 5)] = -1.0f;
  const int iterations = s->solvePressure(x.data(), b.data(), s->obstacles);
  EXPECT_GT(iterations, 1);
  EXPECT_LE(iterations, 100);
  /* A x = b at the sources: n x_i - sum of free neighbours. */
  for (int i : {s.at(4, 4, 4), s.at(6, 5, 5), s.at(2, 7, 3)}) {
    int free = 0;
    float sum = 0.0f;
    for (int o : {1, -1, 10, -10, 100, -100}) {
      if (!s->obstacles[i + o]) {
        free++;
        sum += x[i + o];
      }
    }
    EXPECT_NEAR(float(free) * x[i] - sum, b[i], 1e-3f) << i;
  }
}

TEST(FluidProjection, ObstaclePressureComesFromOneSidedNeighboursOnly)
{
  SmokeSolver s(8, 8, 8);
  const int c = s.at(4, 4, 4);
  std::vector<float> p(s->cellCount, 0.0f);
  for (int i = 0; i < s->cellCount; i++) {
    p[i] = float(i);
  }
  /* Free on -x and on both y sides; solid on +x, -z and +z. */
  s->obstacles[c] = 1;
  s->obstacles[c + 1] = 1;
  s->obstacles[c + 64] = 1;
  s->obstacles[c - 64] = 1;
  s->averageObstaclePressure(p.data());
  // Cell c is 292. On x only 291 is free, so it counts; on y both 284 and 300 are free, so that
  // axis is left out; on z both sides are solid. Averaging all free neighbours would give about
  // 291.67 instead of 291.
  EXPECT_EQ(p[c], float(c - 1));
}

TEST(FluidProjection, TopLayerOfTheVerticalVelocityLetsNothingIn)
{
  SmokeSolver s(8, 8, 8);
  for (int i = 0; i < s->cellCount; i++) {
    // The pattern puts downward velocities into the top layer as well: cell 459 is (3, 1, 7) and
    // starts at -1. The domain has no wall there, so a negative value would be flow coming in from
    // above.
    s->velZ[i] = (i % 3 == 0) ? -1.0f : 0.5f;
    s->velX[i] = (i % 5 == 0) ? 1.0f : -0.25f;
  }
  s->projectVelocity();
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      EXPECT_GE(s->velZ[s.at(x, y, 7)], 0.0f) << x << " " << y;
    }
  }
}

TEST(FluidProjection, ProjectionRemovesMostOfTheDivergence)
{
  SmokeSolver s(16, 16, 16);
  // Sums central differences without the factor for the cell spacing, because only the ratio of
  // two sums is used. The range 2 to 13 keeps the neighbours it reads off the face cells.
  auto divergence = [&]() {
    double total = 0.0;
    for (int z = 2; z < 14; z++) {
      for (int y = 2; y < 14; y++) {
        for (int x = 2; x < 14; x++) {
          const int i = s.at(x, y, z);
          total += std::abs(s->velX[i + 1] - s->velX[i - 1] + s->velY[i + 16] - s->velY[i - 16] +
                            s->velZ[i + 256] - s->velZ[i - 256]);
        }
      }
    }
    return total;
  };
  /* A source at the centre: everything flows outwards. */
  for (int z = 1; z < 15; z++) {
    for (int y = 1; y < 15; y++) {
      for (int x = 1; x < 15; x++) {
        const int i = s.at(x, y, z);
        s->velX[i] = (float(x) - 7.5f) * 0.1f;
        s->velY[i] = (float(y) - 7.5f) * 0.1f;
        s->velZ[i] = (float(z) - 7.5f) * 0.1f;
      }
    }
  }
  // Each axis adds 0.2 per cell, so 12 x 12 x 12 cells at 0.6 give about 1037; after the
  // projection less than about 207 may remain.
  const double before = divergence();
  s->projectVelocity();
  EXPECT_LT(divergence(), 0.2 * before);
}

TEST(FluidProjection, HeatSolverIgnoresNegativeResiduals)
{
  SmokeSolver s(8, 8, 8);
  std::vector<float> x(s->cellCount, 0.0f), b(s->cellCount, 0.0f);
  b[s.at(4, 4, 4)] = -50.0f; /* only a negative residual: done after one iteration */
  EXPECT_EQ(s->solveHeat(x.data(), b.data(), s->obstacles), 1);
  // The same system with the sign of its source turned round: a positive residual does keep the
  // solver going.
  std::vector<float> x2(s->cellCount, 0.0f), b2(s->cellCount, 0.0f);
  b2[s.at(4, 4, 4)] = 50.0f;
  EXPECT_GT(s->solveHeat(x2.data(), b2.data(), s->obstacles), 1);
}

TEST(FluidProjection, HeatDiffusionSpreadsAndKeepsSolidsCold)
{
  SmokeSolver s(8, 8, 8);
  s->heat[s.at(4, 4, 4)] = 10.0f;
  s->heat[s.at(0, 4, 4)] = 10.0f; /* a wall cell */
  s->diffuseHeatImplicit();
  EXPECT_LT(s->heat[s.at(4, 4, 4)], 10.0f);
  EXPECT_GT(s->heat[s.at(5, 4, 4)], 0.0f);
  // The wall cell started as hot as the free one and must end at exactly zero, not merely cooler.
  EXPECT_EQ(s->heat[s.at(0, 4, 4)], 0.0f);
}
