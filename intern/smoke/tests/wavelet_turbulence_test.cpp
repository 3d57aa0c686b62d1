/*
 * Checks the turbulence through its smoke_upres_* calls, and the texture derivatives and the
 * substep rule directly. Tests that need an object get it from make(), which ties the fixture's
 * strength to it, and delete it themselves. The suite moves the whole process into its own folder
 * before the first test and back after the last, so code that opens relative paths depends on that
 * set-up having run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "MEM_guardedalloc.h"
#include "WTURBULENCE.h"
#include "smoke_testing.h"

namespace fs = std::filesystem;

/* The turbulence reads its tile from the current folder: work in a folder of our own, with
 * the tile generated once for the whole suite. */
class Turbulence : public testing::Test {
protected:
  // Static because the suite-wide set-up and tear-down share them, while a new fixture object is
  // built for each test.
  static inline fs::path dir, previous;
  // make() hands over the address, not the value, so a test can change the strength after
  // construction and the next step sees it.
  float strength = 2.0f;

  static void SetUpTestSuite()
  {
    previous = fs::current_path();
    // The process id keeps test runs that overlap in time from sharing a folder, and from deleting
    // each other's.
    dir = fs::temp_directory_path() / ("qv_turbulence_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  static void TearDownTestSuite()
  {
    // Leave the folder before deleting it, or the process would be left with a current folder that
    // no longer exists.
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  WTURBULENCE *make(int rx, int ry, int rz, int amplification)
  {
    const int res[3] = {rx, ry, rz};
    // Loading or generating the tile prints to stdout; the capture keeps that out of the test log.
    testing::internal::CaptureStdout();
    WTURBULENCE *wt = smoke_upres_new(res, amplification, 1);
    testing::internal::GetCapturedStdout();
    smoke_upres_bind_strength(wt, &strength);
    return wt;
  }
};

TEST_F(Turbulence, OctavesFollowTheAmplification)
{
  // The octave count is log2 of the amplification rounded to nearest: 5 gives 2.32 and so 2, 6
  // gives 2.58 and so 3, 11 gives 3.46 and so 3.
  const struct {
    int amplification, octaves;
  } cases[] = {{2, 1}, {3, 2}, {5, 2}, {6, 3}, {11, 3}};
  for (const auto &c : cases) {
    WTURBULENCE *wt = make(4, 4, 4, c.amplification);
    EXPECT_EQ(wt->octaves, c.octaves) << c.amplification;
    int res[3] = {0, 0, 0};
    smoke_upres_resolution(wt, res);
    EXPECT_EQ(res[2], 4 * c.amplification);
    smoke_upres_delete(wt);
  }
}

TEST_F(Turbulence, NoAmplificationNoTurbulence)
{
  const int res[3] = {8, 8, 8};
  // Comparing block counts shows that the refused construction leaves no allocation behind.
  const size_t blocks = MEM_blocks_in_use();
  EXPECT_EQ(smoke_upres_new(res, 0, 1), nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  // The sevens are markers: a null object must leave the caller's array as it was.
  int out[3] = {7, 7, 7};
  smoke_upres_resolution(nullptr, out);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(smoke_upres_density(nullptr), nullptr);
  float *grids[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  smoke_upres_arrays(nullptr, &grids[0], &grids[1], &grids[2], &grids[3], &grids[4]);
  EXPECT_EQ(grids[0], nullptr);
  smoke_upres_delete(nullptr);
}

TEST_F(Turbulence, SubstepsKeepTheFineStepShort)
{
  // The product over five is truncated and held to 1..25: 9.9 gives 1, 15 gives 3, 125 gives 25,
  // and 640 would give 128 but is capped.
  const struct {
    float vmax, dtBig;
    int substeps;
  } cases[] = {{0.0f, 6.4f, 1}, {1.0f, 9.9f, 1}, {2.0f, 7.5f, 3},
               {12.5f, 10.0f, 25}, {100.0f, 6.4f, 25}};
  for (const auto &c : cases) {
    EXPECT_EQ(WTURBULENCE::substepCount(c.vmax, c.dtBig), c.substeps) << c.vmax * c.dtBig;
  }
}

TEST_F(Turbulence, StillFlowSynthesisesNothing)
{
  SmokeSolver s(8, 8, 8);
  WTURBULENCE *wt = make(8, 8, 8, 2);
  // Neighbouring cells differ, so a density displaced by even one cell would show.
  for (int i = 0; i < wt->totalCellsBig; i++) {
    wt->densityBig[i] = float(i % 9) * 0.1f;
  }
  std::vector<float> before(wt->densityBig, wt->densityBig + wt->totalCellsBig);
  std::vector<float> texU(wt->texU, wt->texU + wt->totalCellsSm);
  smoke_upres_step(wt, s.fluid.get());
  EXPECT_EQ(wt->stepCountBig, 1);
  for (int z = 0; z < 16; z++) {
    for (int y = 0; y < 16; y++) {
      for (int x = 0; x < 16; x++) {
        const int i = smoke_cell_index(x, 16, y, 16, z);
        const bool face = x == 0 || y == 0 || z == 0 || x == 15 || y == 15 || z == 15;
        // Interior cells must come back bit for bit, hence the exact comparison; the outermost
        // layer is cleared at the end of the step.
        ASSERT_EQ(wt->densityBig[i], face ? 0.0f : before[i]) << x << " " << y << " " << z;
      }
    }
  }
  /* Interior coordinates stay; the faces take their inner neighbours'. */
  for (int x = 0; x < 8; x++) {
    const int i = smoke_cell_index(x, 8, 3, 8, 4);
    EXPECT_FLOAT_EQ(wt->texU[i], texU[x == 0 ? i + 1 : (x == 7 ? i - 1 : i)]) << x;
  }
  smoke_upres_delete(wt);
}

TEST_F(Turbulence, UndistortedCoordinatesHaveTheIdentityJacobian)
{
  WTURBULENCE *wt = make(8, 8, 8, 2);
  // These positions reach each branch of the difference: right only at 0 and 1, all three at 4,
  // left only at 6 and 7.
  for (int x : {0, 1, 4, 6, 7}) {
    EXPECT_FLOAT_EQ(tc_min_dx(wt->texU, *wt, x, 3, 3), 1.0f) << x;
    EXPECT_FLOAT_EQ(tc_min_dy(wt->texU, *wt, x, 3, 3), 0.0f);
    EXPECT_FLOAT_EQ(tc_min_dz(wt->texW, *wt, 3, 3, x), 1.0f);
  }
  smoke_upres_delete(wt);
}

TEST_F(Turbulence, StretchedCoordinatesAreReset)
{
  SmokeSolver s(8, 8, 8);
  WTURBULENCE *wt = make(8, 8, 8, 2);
  for (int i = 0; i < wt->totalCellsSm; i++) {
    wt->texU[i] *= 3.0f; /* an eigenvalue of 3: too distorted */
  }
  smoke_upres_step(wt, s.fluid.get());
  // Without the reset this cell would hold 12/8.
  EXPECT_FLOAT_EQ(wt->texU[smoke_cell_index(4, 8, 4, 8, 4)], 4.0f / 8.0f);
  EXPECT_FLOAT_EQ(wt->texU[smoke_cell_index(6, 8, 1, 8, 2)], 6.0f / 8.0f);
  smoke_upres_delete(wt);
}

TEST_F(Turbulence, EnergeticFlowGainsDetail)
{
  /* The same swirl with and without noise strength: the noise changes the fine density. */
  std::vector<float> result[2];
  for (int run = 0; run < 2; run++) {
    SmokeSolver s(12, 12, 12);
    for (int z = 1; z < 11; z++) {
      for (int y = 1; y < 11; y++) {
        for (int x = 1; x < 11; x++) {
          const int i = s.at(x, y, z);
          s->velX[i] = ((x + y) % 2 ? 1.0f : -1.0f) * 0.4f;
          s->velY[i] = ((y + z) % 2 ? 1.0f : -1.0f) * 0.4f;
        }
      }
    }
    WTURBULENCE *wt = make(12, 12, 12, 2);
    // Set before the step, which reads it through the bound pointer; at 0 the noise amplitude is
    // 0.
    strength = run == 0 ? 0.0f : 2.0f;
    for (int i = 0; i < wt->totalCellsBig; i++) {
      wt->densityBig[i] = (i / 7) % 3 == 0 ? 1.0f : 0.0f;
    }
    smoke_upres_step(wt, s.fluid.get());
    // Fetched after the step, since a step swaps the two density buffers and an earlier pointer
    // could name the other one.
    float *d = smoke_upres_density(wt);
    result[run].assign(d, d + wt->totalCellsBig);
    // The input is only 0 and 1, so a value outside that range would mean the advection
    // overshoots.
    for (float v : result[run]) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
    }
    smoke_upres_dissolve(wt, 2, 1);
    // d is the live grid and result[run] a copy from before the dissolve, so the two can be
    // compared.
    EXPECT_FLOAT_EQ(d[smoke_cell_index(10, 24, 10, 24, 10)],
                    0.5f * result[run][smoke_cell_index(10, 24, 10, 24, 10)]);
    smoke_upres_delete(wt);
  }
  EXPECT_NE(result[0], result[1]);
}
