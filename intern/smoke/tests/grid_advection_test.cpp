/*
 * Checks how fields are carried along the velocity, both through the grid functions and through
 * the solver. A value is fetched by tracing back from a cell by dt0 times its velocity and
 * interpolating there, which gives the first-order result. The MacCormack pass needs that result
 * as input and refines it within the limits of the old values; where a trace comes near a face or
 * an obstacle, the first-order value is put back. The order is therefore fixed: first the forward
 * pass, then the correction. The last test runs complete steps and watches that no density appears
 * from nowhere.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "grid_ops.h"
#include "smoke_testing.h"

TEST(GridAdvection, ZeroVelocityKeepsEveryInteriorCell)
{
  SmokeSolver s(9, 8, 10);
  for (int i = 0; i < s->cellCount; i++) {
    s->density[i] = float((i * 37) % 17) * 0.25f;
    s->heat[i] = float((i * 11) % 5) - 2.0f;
    s->velX[i] = 0.0f;
  }
  // Copies are needed because the swap and the advection below change what the current grids hold.
  std::vector<float> density(s->density, s->density + s->cellCount);
  std::vector<float> heat(s->heat, s->heat + s->cellCount);
  s.clear_obstacles();
  // Advection reads the previous grids and writes the current ones, so the test values have to
  // move over first, as they do in a step.
  std::swap(s->density, s->densityPrev);
  std::swap(s->heat, s->heatPrev);
  s->advectForward(0, s->resZ);
  s->advectCorrected(0, s->resZ);
  for (int z = 0; z < 10; z++) {
    for (int y = 0; y < 8; y++) {
      for (int x = 0; x < 9; x++) {
        const int i = s.at(x, y, z);
        const bool face = x == 0 || x == 8 || y == 0 || y == 7 || z == 0 || z == 9;
        // With no motion a cell fetches its own value, so the comparison can be exact. The six
        // faces are set to zero instead of being advected.
        EXPECT_EQ(s->density[i], face ? 0.0f : density[i]);
        EXPECT_EQ(s->heat[i], face ? 0.0f : heat[i]);
        EXPECT_EQ(s->velTempX[i], 0.0f);
      }
    }
  }
}

TEST(GridAdvection, SamplesAreClampedHalfACellInside)
{
  const int res[3] = {4, 4, 4};
  std::vector<float> g(64, 0.0f);
  for (int i = 0; i < 64; i++) {
    g[i] = float(i % 4); /* the x coordinate */
  }
  // Positions are held between 0.5 and the resolution minus 1.5, here 2.5, so the upper corner
  // never passes the last cell. As the grid stores x, the sample shows the clamped position: 0 and
  // -5 both give 0.5, and 3 gives 2.5. The last case goes out of range in y and z.
  const struct {
    float p[3];
    float expect;
  } cases[] = {
      {{0.0f, 1.0f, 1.0f}, 0.5f},  {{-5.0f, 1.0f, 1.0f}, 0.5f}, {{1.25f, 2.0f, 1.0f}, 1.25f},
      {{3.0f, 1.0f, 1.0f}, 2.5f},  {{2.5f, 9.0f, -3.0f}, 2.5f},
  };
  for (const auto &c : cases) {
    EXPECT_FLOAT_EQ(grid_sample_trilinear(g.data(), c.p, res), c.expect) << c.p[0];
  }
  std::vector<unsigned char> bytes(64, 0);
  bytes[smoke_cell_index(1, 4, 1, 4, 1)] = 1;
  const float p[3] = {1.5f, 1.5f, 1.5f};
  // Halfway between cells on every axis, the one solid corner weighs 0.5 x 0.5 x 0.5.
  EXPECT_FLOAT_EQ(grid_sample_trilinear_bytes(bytes.data(), p, res), 0.125f);
}

TEST(GridAdvection, CorrectionStaysWithinTheOldValuesAroundTheTrace)
{
  const int res[3] = {12, 12, 12};
  const int n = 12 * 12 * 12;
  std::vector<float> vx(n), vy(n), vz(n), old(n), forward(n), dst(n), scratch(n);
  for (int i = 0; i < n; i++) {
    vx[i] = float((i * 13) % 7) * 0.05f - 0.15f;
    vy[i] = float((i * 29) % 5) * 0.07f - 0.14f;
    vz[i] = float((i * 3) % 11) * 0.03f - 0.15f;
    old[i] = ((i / 3) % 4 == 0) ? 1.0f : 0.0f; /* sharp fronts invite overshoot */
  }
  const float dt0 = 1.2f;
  // The first-order result must exist before the correction, which takes it as input.
  grid_advect_back(dt0, vx.data(), vy.data(), vz.data(), old.data(), forward.data(), res, 0, 12);
  grid_advect_maccormack(dt0, vx.data(), vy.data(), vz.data(), old.data(), dst.data(),
                         forward.data(), scratch.data(), res, nullptr, 0, 12);
  for (int z = 1; z < 11; z++) {
    for (int y = 1; y < 11; y++) {
      for (int x = 1; x < 11; x++) {
        const int i = smoke_cell_index(x, 12, y, 12, z);
        // Repeats the back-trace independently of the tested code, with the same clamp: 12 cells
        // give a range of 0.5 to 10.5.
        float p[3] = {float(x) - dt0 * vx[i], float(y) - dt0 * vy[i], float(z) - dt0 * vz[i]};
        for (int a = 0; a < 3; a++) {
          p[a] = std::clamp(p[a], 0.5f, 10.5f);
        }
        float lo = 1e30f, hi = -1e30f;
        // The three bits of c choose the corner: c = 5 is one cell further in x and in z, but not
        // in y.
        for (int c = 0; c < 8; c++) {
          const int j = smoke_cell_index(int(p[0]) + (c & 1), 12, int(p[1]) + ((c >> 1) & 1), 12,
                                         int(p[2]) + (c >> 2));
          lo = std::min(lo, old[j]);
          hi = std::max(hi, old[j]);
        }
        // Cells whose trace ends this close to a face are left out of the comparison.
        const bool near_face =
            std::min({p[0], p[1], p[2]}) < 1.0f || std::max({p[0], p[1], p[2]}) > 10.0f;
        if (!near_face) {
          EXPECT_GE(dst[i], lo);
          EXPECT_LE(dst[i], hi);
        }
      }
    }
  }
}

TEST(GridAdvection, TracesNearFacesOrObstaclesKeepTheFirstOrderValue)
{
  const int res[3] = {10, 10, 10};
  const int n = 1000;
  // The 7 stands for the corrected value and the 3 for the first-order one, so the result tells
  // which of them was kept.
  std::vector<float> vx(n, 0.0f), vy(n, 0.0f), vz(n, 0.0f), dst(n, 7.0f), forward(n, 3.0f);
  std::vector<unsigned char> solid(n, 0);
  const int fast = smoke_cell_index(2, 10, 5, 10, 5);
  vx[fast] = 1.0f; /* dt0 1.5: back-trace at x = 0.5 */
  const int near_solid = smoke_cell_index(5, 10, 5, 10, 5);
  vy[near_solid] = 0.5f;
  // The back-trace of that cell ends at y = 5 - 0.75 = 4.25 and does not touch this solid; the
  // same distance forwards is 5.75, between cells 5 and 6, and does.
  solid[smoke_cell_index(5, 10, 6, 10, 5)] = 1;
  const int calm = smoke_cell_index(5, 10, 2, 10, 5);

  grid_clamp_outside_rays(1.5f, vx.data(), vy.data(), vz.data(), dst.data(), res, nullptr,
                          forward.data(), 0, 10);
  EXPECT_EQ(dst[fast], 3.0f);
  EXPECT_EQ(dst[near_solid], 7.0f); /* without an obstacle grid only the range counts */
  EXPECT_EQ(dst[calm], 7.0f);
  grid_clamp_outside_rays(1.5f, vx.data(), vy.data(), vz.data(), dst.data(), res, solid.data(),
                          forward.data(), 0, 10);
  EXPECT_EQ(dst[near_solid], 3.0f);
  EXPECT_EQ(dst[calm], 7.0f);
}

TEST(GridAdvection, StepsWithoutSourcesNeverRaiseTheDensityPeakNorGoNegative)
{
  SmokeSolver s(16, 16, 20);
  // The solver reads both factors through the bound addresses, so changing them here still takes
  // effect. Without buoyancy nothing drives the flow but the velocity set below.
  s.alpha = 0.0f;
  s.beta = 0.0f;
  for (int z = 4; z < 12; z++) {
    for (int y = 4; y < 12; y++) {
      for (int x = 4; x < 12; x++) {
        const int i = s.at(x, y, z);
        s->density[i] = ((x + y + z) % 3 == 0) ? 1.0f : 0.4f;
        s->heat[i] = 0.5f;
        s->velX[i] = -(float(y) - 7.5f) * 0.3f;
        s->velY[i] = (float(x) - 7.5f) * 0.3f;
        s->velZ[i] = 0.2f;
      }
    }
  }
  float peak = 1.0f;
  for (int step = 0; step < 20; step++) {
    smoke_solver_step(s.fluid.get());
    const float *d = smoke_solver_density(s.fluid.get());
    const float now = *std::max_element(d, d + s->cellCount);
    ASSERT_LE(now, peak) << "step " << step;
    ASSERT_GE(*std::min_element(d, d + s->cellCount), 0.0f) << "step " << step;
    // The limit follows the peak downwards, so a step may not even regain what an earlier one
    // lost.
    peak = now;
  }
  // An empty grid would pass the checks in the loop, so some density must be left.
  EXPECT_GT(peak, 0.0f);
}
