#include "QVI_voxel.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

static inline bool qvi_voxel_valid(const float *data, const int res[3])
{
  return data != nullptr && res[0] >= 1 && res[1] >= 1 && res[2] >= 1;
}

/* An index clamped to 0 .. res - 1. The float is clamped before the conversion, so huge or NaN
 * positions (NaN reads cell 0) never meet an undefined one. */
static inline int qvi_voxel_clamp(float f, int res)
{
  if (!(f > 0.0f)) {
    return 0;
  }
  if (f >= float(res - 1)) {
    return res - 1;
  }
  return int(f);
}

static inline int qvi_voxel_clamp_index(int64_t i, int res)
{
  return (i < 0) ? 0 : (i >= res ? res - 1 : int(i));
}

/* floor(f) as an int, with f first kept inside a range that converts safely; the caller clamps
 * the cells around it to the grid anyway. */
static inline int64_t qvi_voxel_floor(float f, int res)
{
  if (!(f > -4.0f)) {
    return -4;
  }
  if (f > float(res) + 4.0f) {
    return int64_t(res) + 4;
  }
  return int64_t(std::floor(f));
}

static inline float qvi_voxel_at(const float *data, const int res[3], int i, int j, int k)
{
  return data[size_t(i) + size_t(res[0]) * (size_t(j) + size_t(res[1]) * size_t(k))];
}

float QVI_voxel_sample_nearest(const float *data, const int res[3], const float co[3])
{
  if (!qvi_voxel_valid(data, res)) {
    return 0.0f;
  }
  /* Truncation, then the clamp: the truncated value of a negative position is clamped to 0. */
  const int i = qvi_voxel_clamp(std::trunc(co[0] * float(res[0])), res[0]);
  const int j = qvi_voxel_clamp(std::trunc(co[1] * float(res[1])), res[1]);
  const int k = qvi_voxel_clamp(std::trunc(co[2] * float(res[2])), res[2]);
  return qvi_voxel_at(data, res, i, j, k);
}

/* Generic tensor-product filter: N cells per axis starting at floor(u) + first, with the
 * weights a filter gives for the fraction t = u - floor(u). */
template <int N, typename WeightFn>
static float qvi_voxel_filter(const float *data, const int res[3], const float co[3], float shift,
                              int first, WeightFn weights)
{
  int cells[3][N];
  float w[3][N];
  for (int axis = 0; axis < 3; axis++) {
    const float u = co[axis] * float(res[axis]) - shift;
    const int64_t base = qvi_voxel_floor(u, res[axis]);
    const float t = u - std::floor(u);
    weights(t, w[axis]);
    for (int n = 0; n < N; n++) {
      cells[axis][n] = qvi_voxel_clamp_index(base + first + n, res[axis]);
    }
  }
  float sum = 0.0f;
  for (int c = 0; c < N; c++) {
    float plane = 0.0f;
    for (int b = 0; b < N; b++) {
      float row = 0.0f;
      for (int a = 0; a < N; a++) {
        row += w[0][a] * qvi_voxel_at(data, res, cells[0][a], cells[1][b], cells[2][c]);
      }
      plane += w[1][b] * row;
    }
    sum += w[2][c] * plane;
  }
  return sum;
}

float QVI_voxel_sample_trilinear(const float *data, const int res[3], const float co[3])
{
  if (!qvi_voxel_valid(data, res)) {
    return 0.0f;
  }
  /* Cell centres lie at (i + 0.5) / res. */
  return qvi_voxel_filter<2>(data, res, co, 0.5f, 0, [](float t, float w[2]) {
    w[0] = 1.0f - t;
    w[1] = t;
  });
}

float QVI_voxel_sample_triquadratic(const float *data, const int res[3], const float co[3])
{
  if (!qvi_voxel_valid(data, res)) {
    return 0.0f;
  }
  /* The quadratic B-spline centred on cell floor(u) peaks at its centre, so no half-cell shift. */
  return qvi_voxel_filter<3>(data, res, co, 0.0f, -1, [](float t, float w[3]) {
    const float s = 1.0f - t;
    w[0] = 0.5f * s * s;
    w[1] = t * s + 0.5f;
    w[2] = 0.5f * t * t;
  });
}

float QVI_voxel_sample_tricubic(const float *data, const int res[3], const float co[3], int bspline)
{
  if (!qvi_voxel_valid(data, res)) {
    return 0.0f;
  }
  if (bspline) {
    return qvi_voxel_filter<4>(data, res, co, 0.5f, -1, [](float t, float w[4]) {
      const float t2 = t * t, t3 = t2 * t, s = 1.0f - t;
      w[0] = s * s * s / 6.0f;
      w[1] = (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f;
      w[2] = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) / 6.0f;
      w[3] = t3 / 6.0f;
    });
  }
  return qvi_voxel_filter<4>(data, res, co, 0.5f, -1, [](float t, float w[4]) {
    const float t2 = t * t, t3 = t2 * t;
    w[0] = -0.5f * t3 + t2 - 0.5f * t;
    w[1] = 1.5f * t3 - 2.5f * t2 + 1.0f;
    w[2] = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    w[3] = 0.5f * t3 - 0.5f * t2;
  });
}
