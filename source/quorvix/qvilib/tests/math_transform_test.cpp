/*
 * Checks building, turning, blending and projecting 4x4 matrices, plus the lens and angle
 * conversions. Most tests walk a table of rows, with SCOPED_TRACE naming the row that failed.
 * Expected values are either worked out by hand or built through a second route, such as an
 * axis-angle matrix multiplied in. Matrices keep their axes in m[0] to m[2] and the location in
 * m[3], which the direct element checks rely on.
 */
#include "QVI_math_transform.h"

#include "math_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using qvi_test::floats_near;
using qvi_test::m3_near;
using qvi_test::m4_near;

namespace
{

const float kLoc[3] = {1, 2, 3};
const float kQuarterZ[3] = {0, 0, 0.5f * QVI_PI_F};
// Only X is stretched, so scaling after the turn instead of before it would give a different
// point.
const float kSize[3] = {2, 1, 1};

} // namespace

// Scale comes first, then rotation, then location: (1, 0, 0) is doubled to (2, 0, 0), turned to
// (0, 2, 0) and moved by (1, 2, 3) to (1, 4, 3).
TEST(MathTransformCompose, ScaleRotateMove)
{
  /* The same quarter turn about Z as XYZ angles, ZXY angles and a quaternion. */
  struct Row {
    const char *name;
    void (*build)(float m[4][4]);
    float in[3];
    float expected[3];
  };
  const Row rows[] = {
      {"Euler: X doubled, turned onto Y, moved",
       [](float m[4][4]) { QVI_m4_from_loc_euler_size(m, kLoc, kQuarterZ, kSize); },
       {1, 0, 0},
       {1, 4, 3}},
      {"Euler: Y keeps its length, turned onto -X",
       [](float m[4][4]) { QVI_m4_from_loc_euler_size(m, kLoc, kQuarterZ, kSize); },
       {0, 1, 0},
       {0, 2, 3}},
      {"Euler: origin lands on loc",
       [](float m[4][4]) { QVI_m4_from_loc_euler_size(m, kLoc, kQuarterZ, kSize); },
       {0, 0, 0},
       {1, 2, 3}},
      {"ordered Euler",
       [](float m[4][4]) {
         QVI_m4_from_loc_euler_order_size(m, kLoc, kQuarterZ, kSize, QVI_EULER_ZXY);
       },
       {1, 0, 0},
       {1, 4, 3}},
      {"quaternion",
       [](float m[4][4]) {
         // The real part comes first. A quarter turn uses half its angle, so both w and z are cos
         // 45 = sin 45 = 0.7071.
         static const float q[4] = {0.70710678f, 0, 0, 0.70710678f};
         QVI_m4_from_loc_quat_size(m, kLoc, q, kSize);
       },
       {1, 0, 0},
       {1, 4, 3}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float m[4][4], p[3];
    row.build(m);
    EXPECT_EQ(m[3][3], 1.0f);
    EXPECT_EQ(m[0][3] + m[1][3] + m[2][3], 0.0f);
    QVI_m4_transform_point_to(p, m, row.in);
    EXPECT_TRUE(floats_near(p, row.expected, 3, 1e-6f));
  }
}

TEST(MathTransformCompose, TranslateAndRotateAxis)
{
  float m[4][4];
  QVI_m4_scalar(m, 2.0f);
  m[3][0] = 1;
  QVI_m4_translate(m, 1, 2, 3);
  // The offset is measured along the matrix's own scaled axes: the old location (1, 0, 0) plus 2 *
  // (1, 2, 3) gives (3, 4, 6).
  const float moved[4] = {3, 4, 6, 1};
  EXPECT_TRUE(floats_near(m[3], moved, 4, 0.0f));

  /* m = R.m: the turned matrix transforms by R first. */
  const float base[4][4] = {{1, 2, 0, 0.5f}, {0, 1, 3, 0}, {2, 0, 1, 0}, {4, 5, 6, 1}};
  struct Row {
    const char *name;
    char letter;
    int axis; /* -1: unchanged */
  };
  const Row rows[] = {
      {"X", 'X', 0}, {"Y", 'Y', 1}, {"Z", 'Z', 2}, {"lower-case x", 'x', -1}, {"digit", '1', -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float got[4][4], expected[4][4];
    QVI_m4_copy(got, base);
    QVI_m4_rotate_axis(got, row.letter, 0.7f);
    if (row.axis < 0) {
      // Only upper-case letters name an axis; anything else must leave every element exactly as it
      // was, hence the zero tolerance.
      EXPECT_TRUE(m4_near(got, base, 0.0f));
      continue;
    }
    float axis[3] = {0, 0, 0}, r[4][4];
    axis[row.axis] = 1;
    QVI_axis_angle_to_m4(r, axis, 0.7f);
    QVI_m4_mul(expected, r, base);
    EXPECT_TRUE(m4_near(got, expected, 1e-6f));
  }
}

// Half way, the angle is pi/4 and the scale 2. Blending the matrices element by element would
// instead turn the X axes (1, 0, 0) and (0, 3, 0) into (0.5, 1.5, 0), whose length is about 1.58.
TEST(MathTransformInterpolate, RotationScaleLocationApart)
{
  float a[4][4], b[4][4], out[4][4], expected[4][4];
  const float zero[3] = {0, 0, 0}, ones[3] = {1, 1, 1}, threes[3] = {3, 3, 3};
  const float loc_b[3] = {4, -2, 8};
  const float eighth_z[3] = {0, 0, 0.25f * QVI_PI_F};
  const float twos[3] = {2, 2, 2}, loc_half[3] = {2, -1, 4};
  QVI_m4_from_loc_euler_size(a, zero, zero, ones);
  QVI_m4_from_loc_euler_size(b, loc_b, kQuarterZ, threes);

  struct Row {
    const char *name;
    float t;
    const float *loc, *eul, *size;
  };
  const Row rows[] = {
      {"start", 0.0f, zero, zero, ones},
      {"half way", 0.5f, loc_half, eighth_z, twos},
      {"end", 1.0f, loc_b, kQuarterZ, threes},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QVI_m4_interpolate(out, a, b, row.t);
    QVI_m4_from_loc_euler_size(expected, row.loc, row.eul, row.size);
    EXPECT_TRUE(m4_near(out, expected, 2e-6f));

    // The 3x3 form must agree with the upper-left part of the same expected matrix, which holds
    // rotation and scale but no location.
    float a3[3][3], b3[3][3], o3[3][3], e3[3][3];
    QVI_m3_from_m4(a3, a);
    QVI_m3_from_m4(b3, b);
    QVI_m3_interpolate(o3, a3, b3, row.t);
    QVI_m3_from_m4(e3, expected);
    EXPECT_TRUE(m3_near(o3, e3, 2e-6f));
  }

  /* At t = 0 a is rebuilt from its rotation and axis lengths: a mirror is not reproduced. */
  const float mirror[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  float o3[3][3];
  QVI_m3_interpolate(o3, mirror, mirror, 0.0f);
  // All three axis lengths are 1, so the sign of the flipped Z is lost and the result has a
  // positive determinant.
  EXPECT_FALSE(m3_near(o3, mirror, 0.1f));
  EXPECT_EQ(QVI_m3_is_negative(o3), 0);
}

TEST(MathTransformProjection, OrthoAndFrustum)
{
  // The eye looks down -Z, so the near plane is at z = -1 and the far plane at z = -11. The box is
  // off centre in x, which exercises the shift terms too: its middle is (1, 0, -6).
  const float l = -1, r = 3, b = -2, t = 2, n = 1, f = 11;
  struct Row {
    const char *name;
    bool frustum;
    float eye[4]; /* an eye-space point on the clip box */
    float ndc[3];
  };
  // The frustum widens with depth: at the far plane its right edge is 3 * 11 = 33, and dividing by
  // w = 11 brings it back to the near plane's 3.
  const float k = f / n;
  const Row rows[] = {
      {"ortho near lower left", false, {l, b, -n, 1}, {-1, -1, -1}},
      {"ortho far upper right", false, {r, t, -f, 1}, {1, 1, 1}},
      {"ortho centre", false, {1, 0, -6, 1}, {0, 0, 0}},
      {"frustum near lower left", true, {l, b, -n, 1}, {-1, -1, -1}},
      {"frustum far upper right", true, {r * k, t * k, -f, 1}, {1, 1, 1}},
      {"frustum far lower right", true, {r * k, b * k, -f, 1}, {1, -1, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float m[4][4], v[4] = {row.eye[0], row.eye[1], row.eye[2], row.eye[3]};
    if (row.frustum) {
      QVI_m4_frustum_projection(m, l, r, b, t, n, f);
      // These two elements make w equal to -z, which is what gives the perspective divide; the
      // ortho matrix leaves w at 1.
      EXPECT_EQ(m[3][3], 0.0f);
      EXPECT_EQ(m[2][3], -1.0f);
    } else {
      QVI_m4_ortho_projection(m, l, r, b, t, n, f);
    }
    QVI_m4_transform_v4(m, v);
    const float ndc[3] = {v[0] / v[3], v[1] / v[3], v[2] / v[3]};
    EXPECT_TRUE(floats_near(ndc, row.ndc, 3, 1e-5f));
  }

  /* An empty range leaves the matrix untouched. */
  const float ranges[][6] = {{1, 1, b, t, n, f}, {l, r, 2, 2, n, f}, {l, r, b, t, 5, 5}};
  for (const float *g : ranges) {
    float m[4][4], sentinel[4][4];
    QVI_m4_scalar(sentinel, 7.0f);
    QVI_m4_copy(m, sentinel);
    QVI_m4_ortho_projection(m, g[0], g[1], g[2], g[3], g[4], g[5]);
    EXPECT_TRUE(m4_near(m, sentinel, 0.0f));
    QVI_m4_frustum_projection(m, g[0], g[1], g[2], g[3], g[4], g[5]);
    EXPECT_TRUE(m4_near(m, sentinel, 0.0f));
  }
}

// The rows follow angle = 2 atan(16 / lens), so 16 mm gives 2 atan(1) = pi/2. Each row is checked
// in both directions.
TEST(MathTransformLens, AngleConversions)
{
  struct Row {
    const char *name;
    float lens;
    float angle;
  };
  const Row rows[] = {
      {"32 mm: 2 atan(0.5)", 32.0f, 0.92729522f},
      {"16 mm: a right angle", 16.0f, 0.5f * QVI_PI_F},
      {"35 mm", 35.0f, 2.0f * 0.42877803f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(QVI_lens_to_angle(row.lens), row.angle, 1e-6f);
    EXPECT_NEAR(QVI_angle_to_lens(row.angle), row.lens, 1e-4f);
  }
}
