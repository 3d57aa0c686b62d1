/*
 * Checks the vector routines on hand-worked cases: lengths, angles, interpolation, projection,
 * frames, bounds and gap filling. The tests share no state; most loop over a local table and name
 * the failing row with SCOPED_TRACE. Where a 2-D or 4-D form exists, several tests reuse the 3-D
 * row by folding or extending its components. Inputs are copied before calls that work in place,
 * and a zero tolerance marks results that must be exact.
 */
#include "QVI_math_vector.h"

#include "math_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using qvi_test::floats_near;

// The guard compares the squared length, so its limit lies between 1e-36 and 1e-34. Below it the
// vector is set to zero and 0 is returned; above it the vector becomes unit length and its old
// length is returned.
TEST(MathVectorNormalize, GuardOnSquaredLength)
{
  struct Row {
    const char *name;
    float in[3];
    float expected[3];
    float length;
  };
  const Row rows[] = {
      {"3-4-5 triangle", {0, 3, 4}, {0, 0.6f, 0.8f}, 5},
      {"squared length 1e-36 is below the guard", {1e-18f, 0, 0}, {0, 0, 0}, 0},
      {"squared length 1e-34 is above the guard", {1e-17f, 0, 0}, {1, 0, 0}, 1e-17f},
      {"zero stays zero", {0, 0, 0}, {0, 0, 0}, 0},
      {"negative axis", {0, 0, -2}, {0, 0, -1}, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float v[3] = {row.in[0], row.in[1], row.in[2]};
    EXPECT_FLOAT_EQ(QVI_v3_normalize(v), row.length);
    EXPECT_TRUE(floats_near(v, row.expected, 3, 1e-7f));

    /* The 2-D form applies the same guard to the first two components of the yz plane. */
    float v2[2] = {row.in[1] + row.in[0], row.in[2]};
    const float len2 = QVI_v2_normalize(v2);
    // In each row at most one of x and y is non-zero, so their sum keeps the length: (0, 3, 4)
    // becomes (3, 4). The expected vector is folded the same way.
    const float e2[2] = {row.expected[1] + row.expected[0], row.expected[2]};
    EXPECT_FLOAT_EQ(len2, row.length);
    EXPECT_TRUE(floats_near(v2, e2, 2, 1e-7f));
  }
}

// Squaring 1e30 gives 1e60, far beyond the float limit of about 3.4e38, so a sum of squares held
// in float would become infinite.
TEST(MathVectorLength, FarComponentsGiveFiniteLengths)
{
  /* The squared lengths overflow float; the lengths themselves do not. */
  struct Row {
    const char *name;
    float in[3];
    float length;
    float unit[3];
  };
  const Row rows[] = {
      {"1e30 on one axis", {0, 1e30f, 0}, 1e30f, {0, 1, 0}},
      {"3-4-5 at 1e20", {3e20f, 4e20f, 0}, 5e20f, {0.6f, 0.8f, 0}},
      {"near the float limit", {-3e38f, 0, 0}, 3e38f, {-1, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // EXPECT_FLOAT_EQ allows a few units in the last place, so it scales with the value; a fixed
    // tolerance would be meaningless at 1e30.
    EXPECT_FLOAT_EQ(QVI_v3_length(row.in), row.length);
    const float zero[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(QVI_v3_dist(row.in, zero), row.length);
    float v[3] = {row.in[0], row.in[1], row.in[2]};
    EXPECT_FLOAT_EQ(QVI_v3_normalize(v), row.length);
    EXPECT_TRUE(floats_near(v, row.unit, 3, 1e-6f));
  }
}

// Rounding can push a cosine just past 1, where plain acos and asin return NaN. Inputs are clamped
// to -1..1 instead, so -5 gives the same angles as -1.
TEST(MathVectorSafeTrig, ClampedOutsideUnitRange)
{
  struct Row {
    const char *name;
    float x;
    float acos_expected;
    float asin_expected;
  };
  const Row rows[] = {
      {"rounded past 1", 1.0000001f, 0.0f, 0.5f * QVI_PI_F},
      {"exactly 1", 1.0f, 0.0f, 0.5f * QVI_PI_F},
      {"rounded past -1", -1.0000001f, QVI_PI_F, -0.5f * QVI_PI_F},
      {"far outside", -5.0f, QVI_PI_F, -0.5f * QVI_PI_F},
      {"zero", 0.0f, 0.5f * QVI_PI_F, 0.0f},
      {"half", 0.5f, 1.0471976f, 0.5235988f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FLOAT_EQ(QVI_safe_acos(row.x), row.acos_expected);
    EXPECT_FLOAT_EQ(QVI_safe_asin(row.x), row.asin_expected);
  }
}

TEST(MathVectorAngle, ChordFormsKeepSmallAndNearPiAngles)
{
  // At this angle cosf rounds to exactly 1, so only the y component still carries the angle.
  const float e = 1e-4f;
  struct Row {
    const char *name;
    float a[3], b[3];
    float expected;
    // Tolerance per row: equal and opposite vectors must be exact, a tiny angle can be held to
    // 1e-9, but floats near pi are themselves about 2.4e-7 apart.
    float eps;
  };
  /* Both inputs unit length; near 0 and pi, acos of the dot would be off by ~3e-4. */
  const Row rows[] = {
      {"equal", {1, 0, 0}, {1, 0, 0}, 0.0f, 0.0f},
      {"opposite", {0, 1, 0}, {0, -1, 0}, QVI_PI_F, 0.0f},
      {"perpendicular", {1, 0, 0}, {0, 0, 1}, 0.5f * QVI_PI_F, 1e-6f},
      {"small angle", {1, 0, 0}, {cosf(e), sinf(e), 0}, e, 1e-9f},
      {"near pi", {1, 0, 0}, {-cosf(e), sinf(e), 0}, QVI_PI_F - e, 1e-6f},
      {"sixty degrees", {1, 0, 0}, {0.5f, 0.8660254f, 0}, 1.0471976f, 1e-6f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(QVI_v3_angle_unit(row.a, row.b), row.expected, row.eps);
    // No row uses y and z of one vector together, so adding them drops into the plane without
    // changing the angle: (0, 0, 1) becomes (0, 1).
    const float a2[2] = {row.a[0], row.a[1] + row.a[2]};
    const float b2[2] = {row.b[0], row.b[1] + row.b[2]};
    EXPECT_NEAR(QVI_v2_angle_unit(a2, b2), row.expected, row.eps);
  }

  /* The non-unit forms normalise copies; a zero vector counts as zero: 2 asin(0.5) = pi/3. */
  const float zero[3] = {0, 0, 0}, x5[3] = {5, 0, 0}, y2[3] = {0, 2, 0};
  EXPECT_NEAR(QVI_v3_angle(zero, x5), QVI_PI_F / 3.0f, 1e-6f);
  EXPECT_NEAR(QVI_v3_angle(x5, y2), 0.5f * QVI_PI_F, 1e-6f);
  EXPECT_FLOAT_EQ(x5[0], 5.0f);
  const float zero2[2] = {0, 0}, x2[2] = {3, 0}, d2[2] = {1, 1};
  EXPECT_NEAR(QVI_v2_angle(zero2, x2), QVI_PI_F / 3.0f, 1e-6f);
  EXPECT_NEAR(QVI_v2_angle(x2, d2), 0.25f * QVI_PI_F, 1e-6f);
}

// Angles are listed in corner order. In the 30-60-90 row the legs from the first corner are 2 and
// 3.4641 long, so the second corner has tan = 1.732, or 60 degrees. The kite's corners are 135,
// 90, 90 and 45 degrees, adding up to 360.
TEST(MathVectorAngle, PolygonCorners)
{
  struct Row {
    const char *name;
    float p[4][3];
    int corners; /* 3 for a triangle, 4 for a quad */
    float expected[4];
  };
  const float h = 0.5f * QVI_PI_F, q = 0.25f * QVI_PI_F, t = QVI_PI_F / 3.0f;
  const Row rows[] = {
      {"right isosceles triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3, {h, q, q}},
      {"equilateral triangle", {{0, 0, 0}, {1, 0, 0}, {0.5f, 0.8660254f, 0}}, 3, {t, t, t}},
      {"30-60-90 off the plane",
       {{0, 0, 1}, {0, 0, 3}, {0, 3.4641016f, 1}},
       3,
       {h, t, QVI_PI_F / 6.0f}},
      {"unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 4, {h, h, h, h}},
      {"kite", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}}, 4, {3 * q, h, h, q}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float angles[4];
    if (row.corners == 3) {
      QVI_v3_tri_angles(angles, row.p[0], row.p[1], row.p[2]);
      EXPECT_NEAR(angles[0] + angles[1] + angles[2], QVI_PI_F, 1e-6f);
      // The middle argument is the corner being measured, so this is the angle at p[0] and must
      // match the first expected entry.
      EXPECT_NEAR(QVI_v3_angle_at(row.p[2], row.p[0], row.p[1]), row.expected[0], 1e-5f);
    } else {
      QVI_v3_quad_angles(angles, row.p[0], row.p[1], row.p[2], row.p[3]);
    }
    // Comparing only row.corners entries matters for triangles, whose fourth angle is never
    // written.
    EXPECT_TRUE(floats_near(angles, row.expected, row.corners, 1e-5f));
  }
}

// The weights in each row add up to 1. For interp4, 0.5 * (1, 2, 3) + 0.25 * (0, 0, 10) + 0.25 *
// (-4, 0, 0) gives (-0.5, 1, 4). Lerp does not clamp t: at t = 2 the first component is 1 + 2 * (3
// - 1) = 5.
TEST(MathVectorInterpolate, WeightedSums)
{
  const float a[3] = {1, 2, 3}, b[3] = {3, 6, -1}, c[3] = {0, 0, 10}, d[3] = {-4, 0, 0};
  struct Row {
    const char *name;
    int routine; /* 0 lerp, 1 interp3, 2 interp4, 3 midpoint */
    float t;
    float w[4];
    float expected[3];
  };
  const Row rows[] = {
      {"lerp start", 0, 0.0f, {}, {1, 2, 3}},
      {"lerp end", 0, 1.0f, {}, {3, 6, -1}},
      {"lerp quarter", 0, 0.25f, {}, {1.5f, 3, 2}},
      {"lerp extrapolates", 0, 2.0f, {}, {5, 10, -5}},
      {"interp3 corner", 1, 0, {0, 1, 0}, {3, 6, -1}},
      {"interp3 centroid", 1, 0, {0.5f, 0.25f, 0.25f}, {1.25f, 2.5f, 3.75f}},
      {"interp4 weights", 2, 0, {0.5f, 0, 0.25f, 0.25f}, {-0.5f, 1, 4}},
      {"midpoint", 3, 0, {}, {2, 4, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // No row expects -99, so a component the routine fails to write shows up as a mismatch.
    float out[3] = {-99, -99, -99};
    switch (row.routine) {
    case 0:
      QVI_v3_lerp(out, a, b, row.t);
      break;
    case 1:
      QVI_v3_interp3(out, a, b, c, row.w);
      break;
    case 2:
      QVI_v3_interp4(out, a, b, c, d, row.w);
      break;
    default:
      QVI_v3_midpoint(out, a, b);
      break;
    }
    EXPECT_TRUE(floats_near(out, row.expected, 3, 1e-6f));

    if (row.routine == 0) {
      float out2[2], out4[4];
      // The fourth component runs from 8 down to 0, giving it a value of its own to check: 6 at t
      // = 0.25 and -8 at t = 2.
      const float a4[4] = {a[0], a[1], a[2], 8}, b4[4] = {b[0], b[1], b[2], 0};
      QVI_v2_lerp(out2, a, b, row.t);
      QVI_v4_lerp(out4, a4, b4, row.t);
      EXPECT_TRUE(floats_near(out2, row.expected, 2, 1e-6f));
      EXPECT_TRUE(floats_near(out4, row.expected, 3, 1e-6f));
      EXPECT_FLOAT_EQ(out4[3], 8.0f * (1.0f - row.t));
    }
    if (row.routine == 1) {
      float out2[2];
      QVI_v2_interp3(out2, a, b, c, row.w);
      EXPECT_TRUE(floats_near(out2, row.expected, 2, 1e-6f));
    }
  }
}

// Projection divides by b's squared length, so b need not be unit: (3, 4, 5) onto (0, 2, 0) is 8 /
// 4 * b = (0, 4, 0), and a zero b yields zero rather than 0 / 0. Reflection is a - 2 (a.n) n with
// a unit n. The bisector is the normalised sum of the directions p1 to p2 and p2 to p3, which
// cancels to zero on a full reversal.
TEST(MathVectorProject, ProjectionReflectionBisector)
{
  struct Row {
    const char *name;
    int routine; /* 0 project a onto b, 1 reflect a at n = b, 2 bisect p1 = a, p2 = b, p3 = c */
    float a[3], b[3], c[3];
    float expected[3];
  };
  const float r = 0.70710678f;
  const Row rows[] = {
      {"project onto long axis", 0, {3, 4, 5}, {0, 2, 0}, {}, {0, 4, 0}},
      {"project perpendicular", 0, {1, 0, 0}, {0, 0, 3}, {}, {0, 0, 0}},
      {"project onto diagonal", 0, {2, 0, 0}, {1, 1, 0}, {}, {1, 1, 0}},
      {"project onto zero", 0, {3, 4, 5}, {0, 0, 0}, {}, {0, 0, 0}},
      {"project zero onto zero", 0, {0, 0, 0}, {0, 0, 0}, {}, {0, 0, 0}},
      {"reflect at floor", 1, {1, -1, 0}, {0, 1, 0}, {}, {1, 1, 0}},
      {"reflect head-on", 1, {0, 0, -2}, {0, 0, 1}, {}, {0, 0, 2}},
      {"bisect right angle", 2, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {r, r, 0}},
      {"bisect straight line", 2, {0, 0, 0}, {2, 0, 0}, {5, 0, 0}, {1, 0, 0}},
      {"bisect coincident points", 2, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
      {"bisect full reversal", 2, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float out[3];
    if (row.routine == 0) {
      QVI_v3_project_onto(out, row.a, row.b);
    } else if (row.routine == 1) {
      QVI_v3_reflect(out, row.a, row.b);
    } else {
      QVI_v3_bisect(out, row.a, row.b, row.c);
    }
    EXPECT_TRUE(floats_near(out, row.expected, 3, 1e-6f));
  }
}

TEST(MathVectorOrthoBasis, RightHandedFrames)
{
  struct Row {
    const char *name;
    float n[3];
    // False where only the frame's properties are checked, because turning a and b about n gives
    // other frames that are just as valid.
    bool check_exact;
    float a[3], b[3];
  };
  const Row rows[] = {
      {"down the Z axis", {0, 0, -1}, true, {-1, 0, 0}, {0, 1, 0}},
      {"up the Z axis", {0, 0, 1}, true, {1, 0, 0}, {0, 1, 0}},
      {"X axis", {1, 0, 0}, true, {0, -1, 0}, {0, 0, -1}},
      {"diagonal", {0.57735026f, 0.57735026f, 0.57735026f}, false, {}, {}},
      {"mostly down", {0.1f, -0.2f, -0.97467943f}, false, {}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float a[3], b[3], axb[3];
    QVI_v3_ortho_basis(a, b, row.n);
    // Between the two Z rows a changes sign while b stays, which keeps a x b equal to n in both.
    if (row.check_exact) {
      EXPECT_TRUE(floats_near(a, row.a, 3, 0.0f));
      EXPECT_TRUE(floats_near(b, row.b, 3, 0.0f));
    }
    EXPECT_NEAR(QVI_v3_dot(a, row.n), 0.0f, 1e-6f);
    EXPECT_NEAR(QVI_v3_dot(b, row.n), 0.0f, 1e-6f);
    EXPECT_NEAR(QVI_v3_dot(a, b), 0.0f, 1e-6f);
    EXPECT_NEAR(QVI_v3_length(a), 1.0f, 1e-6f);
    EXPECT_NEAR(QVI_v3_length(b), 1.0f, 1e-6f);
    // The order of the operands fixes the handedness: a left-handed pair would pass the checks
    // above but give -n here.
    QVI_v3_cross(axb, a, b);
    EXPECT_TRUE(floats_near(axb, row.n, 3, 1e-6f));
  }
}

TEST(MathVectorMinMax, GrowsWithStrictComparisons)
{
  // The bounds start inverted so that the first point replaces both. They then accumulate over
  // calls, and each component may come from a different point.
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  const float pts[][3] = {{1, -2, 3}, {-1, 5, 3}, {0, 0, -7}};
  for (const float *p : pts) {
    QVI_v3_minmax(min, max, p);
  }
  const float emin[3] = {-1, -2, -7}, emax[3] = {1, 5, 3};
  EXPECT_TRUE(floats_near(min, emin, 3, 0.0f));
  EXPECT_TRUE(floats_near(max, emax, 3, 0.0f));

  /* Strict: a NaN never replaces a bound. */
  const float nan_point[3] = {NAN, NAN, NAN};
  QVI_v3_minmax(min, max, nan_point);
  EXPECT_TRUE(floats_near(min, emin, 3, 0.0f));
  EXPECT_TRUE(floats_near(max, emax, 3, 0.0f));
}

TEST(MathVectorBasic, CrossProductAndAliasing)
{
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  float c[3];
  QVI_v3_cross(c, x, y);
  EXPECT_TRUE(floats_near(c, z, 3, 0.0f));
  QVI_v3_cross(c, z, y);
  const float minus_x[3] = {-1, 0, 0};
  EXPECT_TRUE(floats_near(c, minus_x, 3, 0.0f));

  /* The per-component operations may write into an input. */
  float v[3] = {1, 2, 3};
  const float w[3] = {4, 5, 6};
  // Each step reads the previous result in place: (1, 2, 3) becomes (5, 7, 9), returns to (1, 2,
  // 3) when w is subtracted, and ends as (4, 10, 18). Small whole numbers are exact in float, so
  // no tolerance is needed.
  QVI_v3_add(v, v, w);
  QVI_v3_madd(v, v, w, -1.0f);
  QVI_v3_mul(v, v, w);
  const float expected[3] = {4, 10, 18};
  EXPECT_TRUE(floats_near(v, expected, 3, 0.0f));
  EXPECT_FLOAT_EQ(QVI_v3_dist(v, w), sqrtf(0 + 25 + 144));
  const float a2[2] = {1, 0}, b2[2] = {0, 1};
  EXPECT_FLOAT_EQ(QVI_v2_cross(a2, b2), 1.0f);
  EXPECT_FLOAT_EQ(QVI_v2_cross(b2, a2), -1.0f);
}

TEST(MathVectorSparseArray, GapsAreInterpolatedAndEndsHeld)
{
  constexpr float X = -1.0f; /* the invalid value */
  const struct {
    const char *name;
    std::vector<float> in, out;
    // 1 when at least one entry is valid, even if nothing had to be filled; 0 when none is, which
    // includes the empty array.
    int result;
  } cases[] = {
      {"inner gap", {0, X, X, 3}, {0, 1, 2, 3}, 1},
      {"ends take the nearest valid value", {X, 2, X, 4, X, X}, {2, 2, 3, 4, 4, 4}, 1},
      {"nothing to replace", {5, 6}, {5, 6}, 1},
      {"no valid entry leaves the array", {X, X, X}, {X, X, X}, 0},
      {"empty", {}, {}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Filled in place, so the table's input is copied first. In the ends row the leading gap
    // becomes 2, the middle one (2 + 4) / 2 = 3, and the trailing pair 4.
    std::vector<float> a = c.in;
    EXPECT_EQ(QVI_interp_sparse_array(a.data(), int(a.size()), X), c.result);
    EXPECT_EQ(a, c.out);
  }
}
