/*
 * Checks the voxel samplers, which read a value at a position in the unit cube from a flat array
 * of cells. Grid fills such an array from a function of the cell indices, so each expected value
 * can be worked out from the same formula. The smooth filters share one table and are held to
 * common properties, linear and constant fields, while nearest sampling, spikes and unusable grids
 * have tests of their own.
 */
#include "QVI_voxel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

/* A grid holding a function of the cell indices. */
struct Grid {
  int res[3];
  std::vector<float> data;

  Grid(int x, int y, int z, const std::function<float(int, int, int)> &f) : res{x, y, z}
  {
    data.resize(size_t(x) * size_t(y) * size_t(z));
    for (int k = 0; k < z; k++) {
      for (int j = 0; j < y; j++) {
        for (int i = 0; i < x; i++) {
          // x runs fastest, then y, then z, which is the layout the samplers expect. In a 4 x 3 x
          // 2 grid cell (1, 2, 1) is at 1 + 4 * (2 + 3 * 1) = 21.
          data[size_t(i + x * (j + y * k))] = f(i, j, k);
        }
      }
    }
  }
};

using Sampler = std::function<float(const float *, const int *, const float *)>;

struct Method {
  const char *name;
  Sampler sample;
};

// The last argument of the tricubic sampler selects the B-spline (1) or Catmull-Rom (0), so
// lambdas bind it to fit the common signature. Nearest is left out because its steps cannot follow
// a linear field.
const Method smooth_methods[] = {
    {"trilinear", QVI_voxel_sample_trilinear},
    {"triquadratic", QVI_voxel_sample_triquadratic},
    {"tricubic B-spline", [](const float *d, const int *r,
                             const float *c) { return QVI_voxel_sample_tricubic(d, r, c, 1); }},
    {"tricubic Catmull-Rom", [](const float *d, const int *r,
                                const float *c) { return QVI_voxel_sample_tricubic(d, r, c, 0); }},
};

} // namespace

TEST(Voxel, TrilinearAtACellCentreIsThatCell)
{
  Grid grid(2, 2, 2, [](int i, int j, int k) { return float(1 + i + 2 * j + 4 * k); });
  const float centre[3] = {0.25f, 0.25f, 0.25f};
  // The sample falls on a cell index exactly (0.25 * 2 - 0.5 = 0), so the neighbours get no weight
  // and exact comparison holds.
  EXPECT_EQ(QVI_voxel_sample_trilinear(grid.data.data(), grid.res, centre), 1.0f);
  const float far_centre[3] = {0.75f, 0.75f, 0.75f};
  EXPECT_EQ(QVI_voxel_sample_trilinear(grid.data.data(), grid.res, far_centre), 8.0f);
}

TEST(Voxel, SmoothFiltersReproduceLinearFields)
{
  /* Each filter's weights sum to 1 and have their centre of mass at the sample, so a linear
   * field is reproduced wherever the footprint stays inside the grid: cell (i, j, k) is
   * centred at ((i, j, k) + 0.5) / res. */
  Grid grid(8, 9, 10, [](int i, int j, int k) { return 1.0f + 2.0f * i + 3.0f * j - 1.0f * k; });
  const auto field = [&](const float co[3]) {
    // Inverts the cell-centre formula: at 0.5 on all axes u = 3.5, v = 4 and w = 4.5, so the field
    // is 1 + 7 + 12 - 4.5 = 15.5.
    const float u = co[0] * 8 - 0.5f, v = co[1] * 9 - 0.5f, w = co[2] * 10 - 0.5f;
    return 1.0f + 2.0f * u + 3.0f * v - 1.0f * w;
  };
  // A cubic filter reads from one cell before the sample to two after it. The lowest x, 0.33, is u
  // = 2.14 and needs cells 1 to 4, so clamping at the border plays no part.
  const float positions[][3] = {
      {0.5f, 0.5f, 0.5f}, {0.33f, 0.41f, 0.6f}, {0.61f, 0.55f, 0.37f}, {0.4f, 0.64f, 0.52f}};
  for (const Method &m : smooth_methods) {
    SCOPED_TRACE(m.name);
    for (const auto &co : positions) {
      EXPECT_NEAR(m.sample(grid.data.data(), grid.res, co), field(co), 1e-4f);
    }
  }
}

TEST(Voxel, ConstantFieldsStayConstantEverywhere)
{
  /* Clamping repeats the border cells, so even far outside the unit cube a constant holds. */
  Grid grid(3, 4, 5, [](int, int, int) { return 2.5f; });
  // 1e9 times the resolution is beyond the int range, so a coordinate must be limited before it
  // becomes a cell index.
  const float positions[][3] = {
      {0, 0, 0}, {1, 1, 1}, {-0.7f, 0.5f, 1.9f}, {0.01f, 0.99f, 0.5f}, {1e9f, -1e9f, 0.5f}};
  for (const Method &m : smooth_methods) {
    SCOPED_TRACE(m.name);
    for (const auto &co : positions) {
      EXPECT_NEAR(m.sample(grid.data.data(), grid.res, co), 2.5f, 1e-5f);
    }
  }
}

TEST(Voxel, CatmullRomInterpolatesBSplineSmooths)
{
  // Along the tested line the cells are 0, 3, 2, 1, uneven enough that a smoothing filter would
  // miss them.
  Grid grid(6, 6, 6, [](int i, int j, int k) { return float((i * 7 + j * 3 + k * 5) % 4); });
  for (int i = 1; i < 5; i++) {
    const float co[3] = {(i + 0.5f) / 6, (2 + 0.5f) / 6, (3 + 0.5f) / 6};
    const float cell = grid.data[size_t(i + 6 * (2 + 6 * 3))];
    EXPECT_NEAR(QVI_voxel_sample_tricubic(grid.data.data(), grid.res, co, 0), cell, 1e-5f);
  }
  /* A single spike: the B-spline spreads it (1/6 + 4/6 + 1/6 per axis, so (2/3)^3 at its
   * centre). */
  Grid spike(5, 5, 5,
             [](int i, int j, int k) { return (i == 2 && j == 2 && k == 2) ? 1.0f : 0.0f; });
  const float centre[3] = {0.5f, 0.5f, 0.5f};
  EXPECT_NEAR(QVI_voxel_sample_tricubic(spike.data.data(), spike.res, centre, 1),
              (2.0f / 3) * (2.0f / 3) * (2.0f / 3), 1e-6f);
}

TEST(Voxel, NearestTruncatesAndClamps)
{
  // The digits of a value spell k, j, i, so a wrong result shows which axis went astray. Nearest
  // has no half-cell shift: 0.3 * 4 = 1.2 truncates to cell 1.
  Grid grid(4, 3, 2, [](int i, int j, int k) { return float(100 * k + 10 * j + i); });
  struct Row {
    const char *name;
    float co[3];
    float expected;
  };
  const Row rows[] = {
      {"inside cell 1 2 1", {0.3f, 0.7f, 0.9f}, 121.0f},
      {"lower border", {0.0f, 0.0f, 0.0f}, 0.0f},
      {"upper border clamps", {1.0f, 1.0f, 1.0f}, 123.0f},
      {"outside below", {-0.6f, -5.0f, -0.1f}, 0.0f},
      {"outside above", {3.0f, 0.5f, 7.0f}, 113.0f},
      {"huge", {1e30f, -1e30f, 0.2f}, 3.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVI_voxel_sample_nearest(grid.data.data(), grid.res, row.co), row.expected);
  }
}

TEST(Voxel, NullGridOrEmptyResolutionGivesZero)
{
  const float co[3] = {0.5f, 0.5f, 0.5f};
  const float data[4] = {1, 2, 3, 4};
  const int res[3] = {2, 2, 1};
  // With no cells on an axis there is no last index to clamp to, so the sampler has to return
  // before reading data.
  const int empty[3] = {2, 0, 2};
  EXPECT_EQ(QVI_voxel_sample_nearest(nullptr, res, co), 0.0f);
  EXPECT_EQ(QVI_voxel_sample_trilinear(nullptr, res, co), 0.0f);
  EXPECT_EQ(QVI_voxel_sample_triquadratic(nullptr, res, co), 0.0f);
  EXPECT_EQ(QVI_voxel_sample_tricubic(nullptr, res, co, 1), 0.0f);
  EXPECT_EQ(QVI_voxel_sample_nearest(data, empty, co), 0.0f);
  EXPECT_EQ(QVI_voxel_sample_tricubic(data, empty, co, 0), 0.0f);
  /* A grid one cell thick on an axis is fine. */
  EXPECT_EQ(QVI_voxel_sample_trilinear(data, res, co), 2.5f);
}
