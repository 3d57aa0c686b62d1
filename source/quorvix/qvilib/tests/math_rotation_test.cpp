/*
 * Checks the quaternion and axis-angle routines against hand-worked values and against the matrix
 * routines. Quaternions are stored as w, x, y, z, and the matrices they convert to have the
 * rotated axes as rows. Where a formula would break down, such as at half turns, zero lengths or
 * opposite vectors, a named table row covers the case. Elsewhere the tests go round by another
 * path, for instance turning a quaternion into a matrix and comparing what both do to a vector.
 * Since q and -q are the same rotation, many checks compare rotations instead of elements.
 */
#include "QVI_math_rotation.h"

#include "math_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using qvi_test::floats_near;
using qvi_test::m3_near;
using qvi_test::same_rotation;

namespace
{

const float kR2 = 0.70710678f; /* cos and sin of 45 degrees */

/* Rotation by angle about a unit axis, from the definition (cos(a/2), n sin(a/2)). */
void quat_about(float q[4], float x, float y, float z, float angle)
{
  // Worked in double and rounded once at the end, so the reference carries little error of its
  // own. The axis must have unit length or the result will not.
  const float s = float(sin(double(angle) / 2.0));
  q[0] = float(cos(double(angle) / 2.0));
  q[1] = x * s;
  q[2] = y * s;
  q[3] = z * s;
}

/* A handful of unit quaternions away from the special axes. */
const float kSampleQuats[][4] = {
    {1, 0, 0, 0},
    {0.5f, 0.5f, 0.5f, 0.5f},
    {0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f},
    {-0.6f, 0.0f, 0.8f, 0.0f},
    {0.9238795f, 0.0f, 0.0f, 0.38268343f},
    {0.0f, 0.6f, 0.0f, -0.8f},
};

} // namespace

TEST(MathQuat, AlgebraAndNormalizeGuards)
{
  struct Row {
    const char *name;
    void (*run)(float q[4]);
    float expected[4];
  };
  const Row rows[] = {
      {"i j = k",
       [](float q[4]) {
         const float i[4] = {0, 1, 0, 0}, j[4] = {0, 0, 1, 0};
         QVI_quat_mul(q, i, j);
       },
       {0, 0, 0, 1}},
      {"j i = -k",
       [](float q[4]) {
         const float i[4] = {0, 1, 0, 0}, j[4] = {0, 0, 1, 0};
         // The same factors as above in the other order; the sign of the result changes, so a
         // product with swapped arguments would be caught.
         QVI_quat_mul(q, j, i);
       },
       {0, 0, 0, -1}},
      {"product may overwrite its first input",
       [](float q[4]) {
         const float b[4] = {0, 0, 1, 0};
         q[0] = 0, q[1] = 1, q[2] = 0, q[3] = 0;
         // The output is also the first factor; all four of its elements are needed for each
         // result element, so none may be lost to an early write.
         QVI_quat_mul(q, q, b);
       },
       {0, 0, 0, 1}},
      {"product may overwrite its second input",
       [](float q[4]) {
         const float a[4] = {0, 1, 0, 0};
         q[0] = 0, q[1] = 0, q[2] = 1, q[3] = 0;
         QVI_quat_mul(q, a, q);
       },
       {0, 0, 0, 1}},
      {"zero quaternion normalises to (0, 1, 0, 0)",
       [](float q[4]) {
         q[0] = q[1] = q[2] = q[3] = 0;
         QVI_quat_normalize(q);
       },
       {0, 1, 0, 0}},
      {"normalise divides by the length",
       [](float q[4]) {
         q[0] = 0, q[1] = 3, q[2] = 0, q[3] = -4;
         QVI_quat_normalize(q);
       },
       {0, 0.6f, 0, -0.8f}},
      {"invert is conjugate over squared length",
       [](float q[4]) {
         q[0] = q[1] = q[2] = q[3] = 1;
         // The squared length is 4, so the conjugate (1, -1, -1, -1) becomes (0.25, -0.25, -0.25,
         // -0.25).
         QVI_quat_invert(q);
       },
       {0.25f, -0.25f, -0.25f, -0.25f}},
      {"invert leaves zero alone",
       [](float q[4]) {
         q[0] = q[1] = q[2] = q[3] = 0;
         QVI_quat_invert(q);
       },
       {0, 0, 0, 0}},
      {"add scaled",
       [](float q[4]) {
         const float a[4] = {1, 2, 3, 4}, b[4] = {1, 0, -1, 2};
         // Adds half of b to a: the last element is 4 + 0.5 * 2 = 5.
         QVI_quat_add_scaled(q, a, b, 0.5f);
       },
       {1.5f, 2, 2.5f, 5}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Values outside the expected results, so an element the routine fails to write shows up.
    float q[4] = {-9, -9, -9, -9};
    row.run(q);
    EXPECT_TRUE(floats_near(q, row.expected, 4, 1e-7f));
  }
}

TEST(MathQuat, RotationMatchesMatrixRows)
{
  /* Row i of the matrix is the rotated axis i: a turn by a about Z maps X to (cos a, sin a, 0). */
  float q[4], m[3][3];
  // The angle is 0.5 radians; the helper halves it for the quaternion, while the expected matrix
  // uses the full angle.
  quat_about(q, 0, 0, 1, 0.5f);
  QVI_quat_to_m3(m, q);
  const float expected[3][3] = {
      {cosf(0.5f), sinf(0.5f), 0}, {-sinf(0.5f), cosf(0.5f), 0}, {0, 0, 1}};
  EXPECT_TRUE(m3_near(m, expected, 1e-6f));

  float m4[4][4];
  QVI_quat_to_m4(m4, q);
  EXPECT_EQ(m4[3][3], 1.0f);
  EXPECT_EQ(m4[0][3] + m4[1][3] + m4[2][3] + m4[3][0] + m4[3][1] + m4[3][2], 0.0f);

  for (const float *sq : kSampleQuats) {
    SCOPED_TRACE(qvi_test::format_floats(sq, 4));
    QVI_quat_to_m3(m, sq);
    const float v[3] = {0.3f, -1.2f, 2.0f};
    // The quaternion rotates in place, so it gets its own copy and v stays available for the
    // matrix path.
    float by_quat[3] = {v[0], v[1], v[2]}, by_matrix[3];
    QVI_quat_rotate_v3(sq, by_quat);
    QVI_m3_transform_v3_to(by_matrix, m, v);
    EXPECT_TRUE(floats_near(by_quat, by_matrix, 3, 1e-5f));

    /* The product composes rotations: a (x) b rotates by b, then by a. */
    float ab[4], mab[3][3], ma[3][3], mb[3][3], mprod[3][3];
    // The second factor is a turn about a slanted axis, which in general does not commute with the
    // first, so a reversed order shows.
    QVI_quat_mul(ab, sq, kSampleQuats[2]);
    QVI_quat_to_m3(mab, ab);
    QVI_quat_to_m3(ma, sq);
    QVI_quat_to_m3(mb, kSampleQuats[2]);
    QVI_m3_mul(mprod, ma, mb); /* mb.ma: by b, then by a */
    EXPECT_TRUE(m3_near(mab, mprod, 1e-5f));

    /* The difference a (x) b* is the same rotation as a (x) inverse(b) for a unit b. */
    float diff[4],
        inv_b[4] = {kSampleQuats[2][0], kSampleQuats[2][1], kSampleQuats[2][2], kSampleQuats[2][3]};
    QVI_quat_invert(inv_b);
    QVI_quat_mul(ab, sq, inv_b);
    // When the loop reaches sample 2 itself, the difference is the identity.
    QVI_quat_difference(diff, sq, kSampleQuats[2]);
    EXPECT_TRUE(same_rotation(diff, ab, 1e-6f));
    EXPECT_EQ(kSampleQuats[2][0], 0.18257419f); /* b is left as it was */
  }
}

TEST(MathQuat, MatrixToQuatBranches)
{
  struct Row {
    const char *name;
    // Rows need not have unit length: in the scaled case (0, 0, -3), (0, 2, 0), (0.5, 0, 0)
    // reduces to a quarter turn about Y.
    float m[3][3];
    float expected[4];
  };
  const float c30 = 0.8660254f;
  // The trace decides which element can be divided by. At 60 degrees about Z it is 2, and w =
  // sqrt(1 + 2) / 2 = 0.866. For a half turn it is -1, so w is 0 and one of x, y, z has to serve
  // instead.
  const Row rows[] = {
      {"identity (trace branch)", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 0, 0, 0}},
      {"half turn about X (first fallback)", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 1, 0, 0}},
      {"half turn about Y (second fallback)", {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0, 1, 0}},
      {"half turn about Z (last fallback)", {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 0, 1}},
      {"60 degrees about Z", {{0.5f, c30, 0}, {-c30, 0.5f, 0}, {0, 0, 1}}, {c30, 0, 0, 0.5f}},
      {"rows scaled are normalised first", {{0, 0, -3}, {0, 2, 0}, {0.5f, 0, 0}}, {kR2, 0, kR2, 0}},
      {"half turn about the XY diagonal", {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {0, kR2, kR2, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float q[4];
    QVI_m3_to_quat(q, row.m);
    // A matrix cannot tell q from -q, so the sign of the result is not held against it.
    EXPECT_TRUE(same_rotation(q, row.expected, 1e-6f));
    EXPECT_NEAR(QVI_quat_dot(q, q), 1.0f, 1e-6f);

    float m4[4][4];
    QVI_m4_from_m3(m4, row.m);
    m4[3][0] = 7; /* translation plays no part */
    float q4[4];
    QVI_m4_to_quat(q4, m4);
    // Both sizes must give the same elements, sign included, hence no tolerance.
    EXPECT_TRUE(floats_near(q4, q, 4, 0.0f));
  }

  /* Round trips through every sample rotation, in both conversions. */
  for (const float *sq : kSampleQuats) {
    SCOPED_TRACE(qvi_test::format_floats(sq, 4));
    float m[3][3], q[4], back[3][3];
    QVI_quat_to_m3(m, sq);
    QVI_m3_to_quat(q, m);
    EXPECT_TRUE(same_rotation(q, sq, 1e-6f));
    QVI_m3_to_quat_by_axes(q, m);
    // The second conversion is judged by the matrix it leads back to, so the sign it picks does
    // not matter.
    QVI_quat_to_m3(back, q);
    EXPECT_TRUE(m3_near(back, m, 1e-5f));
  }
}

TEST(MathQuat, SlerpWeights)
{
  float quarter_z[4], eighth_z[4];
  quat_about(quarter_z, 0, 0, 1, 0.5f * QVI_PI_F);
  // Half the angle of quarter_z about the same axis, which is where an even blend from the
  // identity must arrive.
  quat_about(eighth_z, 0, 0, 1, 0.25f * QVI_PI_F);
  const float id[4] = {1, 0, 0, 0};
  const float a[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  const float neg_a[4] = {-0.5f, -0.5f, -0.5f, -0.5f};

  /* b at a dot of 0.9998 (sine weights) and of 0.99995 (linear weights), expected values at
   * t = 0.5 worked in double: sin(o/2)/sin(o) (1 + c, s) against 0.5 (1 + c, s). */
  const float b_sine[4] = {0.9998f, 0.019999f, 0, 0};
  // Linear weights give (1 + 0.99995) / 2 = 0.999975, whereas sine weights would give about
  // 0.9999875; the gap is again larger than the tolerance.
  const float b_lin[4] = {0.99995f, 0.0099998750f, 0, 0};

  struct Row {
    const char *name;
    const float *a, *b;
    float t;
    // Compared with its sign. Where the dot of a and b is negative, the result takes the side of
    // b: the identity against neg_a, with a dot of -0.5, gives (-1, 0, 0, 0) at t = 0.
    float expected[4];
  };
  const Row rows[] = {
      {"t 0 is a", id, quarter_z, 0.0f, {1, 0, 0, 0}},
      {"t 1 is b", id, quarter_z, 1.0f, {quarter_z[0], 0, 0, quarter_z[3]}},
      {"half way", id, quarter_z, 0.5f, {eighth_z[0], 0, 0, eighth_z[3]}},
      {"shorter arc: b negated", id, neg_a, 0.0f, {-1, 0, 0, 0}},
      {"own negation stays -a", a, neg_a, 0.3f, {-0.5f, -0.5f, -0.5f, -0.5f}},
      {"dot 0.9998 uses sine weights", id, b_sine, 0.5f, {0.99995f, 0.0099995f, 0, 0}},
      {"dot 0.99995 uses linear weights", id, b_lin, 0.5f, {0.999975f, 0.0049999375f, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float q[4];
    QVI_quat_slerp(q, row.a, row.b, row.t);
    EXPECT_TRUE(floats_near(q, row.expected, 4, 2e-6f));
  }

  /* Output may be an input. */
  float q[4] = {1, 0, 0, 0};
  // The first input is overwritten by the result, so its elements must not be needed after they
  // are stored.
  QVI_quat_slerp(q, q, quarter_z, 0.5f);
  EXPECT_TRUE(floats_near(q, eighth_z, 4, 1e-6f));
}

TEST(MathAxisAngle, ConversionsAndClampedAcos)
{
  struct Row {
    const char *name;
    float q[4];
    float axis[3];
    // Twice the arc cosine of w: for w = -0.5 that is 2 * 120 = 240 degrees, the 4 pi / 3 in the
    // last row. A w just outside -1 to 1 has no arc cosine and must be clamped first.
    float angle;
  };
  const Row rows[] = {
      {"identity: divisor taken as 1", {1, 0, 0, 0}, {0, 0, 0}, 0.0f},
      {"w rounded past 1 gives 0, not NaN", {1.0000001f, 0, 0, 0}, {0, 0, 0}, 0.0f},
      {"w rounded past -1 gives a full turn", {-1.0000001f, 0, 0, 0}, {0, 0, 0}, 2 * QVI_PI_F},
      {"quarter turn about Y", {kR2, 0, kR2, 0}, {0, 1, 0}, 0.5f * QVI_PI_F},
      {"half turn about X", {0, 1, 0, 0}, {1, 0, 0}, QVI_PI_F},
      {"negative w turns the long way",
       {-0.5f, 0.5f, 0.5f, 0.5f},
       {0.57735026f, 0.57735026f, 0.57735026f},
       4.0f * QVI_PI_F / 3.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Starts at -1, which no row expects, so an angle left unset is noticed.
    float axis[3], angle = -1;
    QVI_quat_to_axis_angle(axis, &angle, row.q);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, row.angle, 1e-6f);
    EXPECT_TRUE(floats_near(axis, row.axis, 3, 1e-6f));
  }

  /* A zero axis gives (cos(angle/2), 0, 0, 0) and the matrix cos(angle) I. */
  const float zero[3] = {0, 0, 0};
  float q[4], m[3][3], m2[3][3];
  QVI_axis_angle_to_quat(q, zero, 1.0f);
  // The axis part vanishes and nothing rescales w, so the result is about (0.878, 0, 0, 0), which
  // is not a unit quaternion.
  const float e_q[4] = {cosf(0.5f), 0, 0, 0};
  EXPECT_TRUE(floats_near(q, e_q, 4, 1e-7f));
  QVI_axis_angle_to_m3(m, zero, 1.0f);
  float e_m[3][3];
  QVI_m3_scalar(e_m, cosf(1.0f));
  EXPECT_TRUE(m3_near(m, e_m, 1e-7f));

  /* Matrix and quaternion forms agree; the unit form equals the normalising one. */
  const float axes[][3] = {{0, 0, 2}, {1, 1, 0}, {-0.3f, 0.2f, 0.9f}, {3, -4, 12}};
  // None of these axes has unit length, so the normalising forms have work to do; the last one has
  // length 13.
  for (const float *axis : axes) {
    SCOPED_TRACE(qvi_test::format_floats(axis, 3));
    // Between 0 and pi, so the way back through the matrix yields this angle about the same axis.
    // A turn past pi could return as the shorter one about the opposite axis.
    const float angle = 2.1f;
    QVI_axis_angle_to_quat(q, axis, angle);
    QVI_quat_to_m3(m, q);
    QVI_axis_angle_to_m3(m2, axis, angle);
    EXPECT_TRUE(m3_near(m2, m, 1e-6f));
    float unit[3], m3u[3][3];
    QVI_v3_normalize_to(unit, axis);
    // This form is given the axis already scaled to length 1, where the other forms above take it
    // as it is in the table.
    QVI_unit_axis_angle_to_m3(m3u, unit, angle);
    EXPECT_TRUE(m3_near(m3u, m, 1e-6f));
    float m4[4][4];
    QVI_axis_angle_to_m4(m4, axis, angle);
    EXPECT_EQ(m4[3][3], 1.0f);

    float back_axis[3], back_angle;
    QVI_m3_to_axis_angle(back_axis, &back_angle, m);
    EXPECT_NEAR(back_angle, angle, 1e-5f);
    EXPECT_TRUE(floats_near(back_axis, unit, 3, 1e-5f));
    QVI_m4_to_axis_angle(back_axis, &back_angle, m4);
    EXPECT_NEAR(back_angle, angle, 1e-5f);
  }
}

TEST(MathQuat, FromDirectionCases)
{
  float quarter_z[4], half_y[4], half_z[4];
  quat_about(quarter_z, 0, 0, 1, 0.5f * QVI_PI_F);
  quat_about(half_y, 0, 1, 0, QVI_PI_F);
  quat_about(half_z, 0, 0, 1, QVI_PI_F);

  struct Row {
    const char *name;
    float dir[3];
    // Values 0 to 5 for axis and 0 to 2 for up are meaningful; 6 and -1 in the table stand for out
    // of range and must give the identity.
    short axis, up;
    const float *expected;
  };
  const float id[4] = {1, 0, 0, 0};
  const Row rows[] = {
      {"X onto Y with Z up: quarter turn about Z", {0, 1, 0}, 3, 2, quarter_z},
      {"zero direction", {0, 0, 0}, 3, 2, id},
      {"X onto -X, no twist: half turn about Y", {1, 0, 0}, 0, 0, half_y},
      {"X onto -X with Z up: half turn about Z", {1, 0, 0}, 0, 2, half_z},
      {"axis out of range", {0, 1, 0}, 6, 2, id},
      {"negative axis", {0, 1, 0}, -1, 2, id},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float q[4];
    QVI_quat_from_direction(q, row.dir, row.axis, row.up);
    EXPECT_TRUE(same_rotation(q, row.expected, 1e-6f));
  }

  /* In general the chosen axis lands on dir (3-5) or -dir (0-2), and the up axis ends at right
   * angles to it and as high as it can: its Z is the horizontal length of the unit direction. */
  const float dirs[][3] = {{1, 2, 3}, {-0.5f, 0.1f, -2}, {0.3f, -4, 0.2f}};
  for (const float *dir : dirs) {
    for (short axis = 0; axis < 6; axis++) {
      for (short up = 0; up < 3; up++) {
        SCOPED_TRACE(testing::Message()
                     << qvi_test::format_floats(dir, 3) << " axis " << axis << " up " << up);
        float q[4], m[3][3], d[3];
        QVI_quat_from_direction(q, dir, axis, up);
        QVI_quat_to_m3(m, q);
        QVI_v3_normalize_to(d, dir);
        // The rest of the loop works with the direction the axis should point in, so for 0 to 2
        // the target is turned round once here.
        if (axis < 3) {
          QVI_v3_negate(d, d);
        }
        // Both halves of the range name the same three rows: 1 and 4 are both Y.
        const int a = axis % 3;
        EXPECT_TRUE(floats_near(m[a], d, 3, 1e-5f));
        // When the up axis is the pointing axis itself, no second condition is left to check.
        if (up != a) {
          EXPECT_NEAR(QVI_v3_dot(m[up], d), 0.0f, 1e-5f);
          // For (1, 2, 3) the unit Z is about 0.802, so the up axis must reach sqrt(1 - 0.643),
          // about 0.598. The root magnifies rounding when the direction is close to vertical,
          // hence the wider tolerance.
          EXPECT_NEAR(m[up][2], sqrtf(1.0f - d[2] * d[2]), 1e-4f);
        }
      }
    }
  }
}

TEST(MathQuat, FromTriangleAndBetweenVectors)
{
  struct Row {
    const char *name;
    // The winding sets the side the normal is on: exchanging the last two points turns (0, 0, 1)
    // into (0, 0, -1). For the tilted triangle the edges (2, 0, 0) and (0, 1, 2) have the cross
    // product (0, -4, 2), which is then normalised.
    float p[3][3];
    float normal[3];
    float edge[3];
  };
  const Row rows[] = {
      {"in the XY plane: identity", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, {1, 0, 0}},
      {"in the YZ plane", {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 0, 0}, {0, 1, 0}},
      {"upside down", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 0, -1}, {0, 1, 0}},
      {"tilted", {{1, 1, 1}, {3, 1, 1}, {1, 2, 3}}, {0, -0.89442719f, 0.4472136f}, {1, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float q[4], m[3][3];
    QVI_quat_from_triangle(q, row.p[0], row.p[1], row.p[2]);
    QVI_quat_to_m3(m, q);
    EXPECT_TRUE(floats_near(m[2], row.normal, 3, 1e-6f)); /* Z onto the normal */
    EXPECT_TRUE(floats_near(m[0], row.edge, 3, 1e-6f));   /* X along p1 -> p2 */
  }

  struct BetweenRow {
    const char *name;
    // Both are unit vectors, so rotating a can land exactly on b.
    float a[3], b[3];
  };
  const BetweenRow between[] = {
      {"equal", {0, 1, 0}, {0, 1, 0}},
      {"perpendicular", {1, 0, 0}, {0, 1, 0}},
      {"general", {0.6f, 0.8f, 0}, {0, 0.6f, -0.8f}},
      {"opposite", {0, 0, 1}, {0, 0, -1}},
      {"opposite, off axis", {0.6f, 0, 0.8f}, {-0.6f, 0, -0.8f}},
  };
  // The result is judged by what it does to a, not by its elements: for opposite vectors a half
  // turn about any perpendicular axis is right.
  for (const BetweenRow &row : between) {
    SCOPED_TRACE(row.name);
    float q[4], v[3] = {row.a[0], row.a[1], row.a[2]};
    QVI_quat_between_v3(q, row.a, row.b);
    EXPECT_NEAR(QVI_quat_dot(q, q), 1.0f, 1e-6f);
    QVI_quat_rotate_v3(q, v);
    EXPECT_TRUE(floats_near(v, row.b, 3, 1e-6f));
  }
  const float y[3] = {0, 1, 0};
  float q[4];
  // Equal vectors must give the exact identity, not just a rotation close to it.
  QVI_quat_between_v3(q, y, y);
  const float id[4] = {1, 0, 0, 0};
  EXPECT_TRUE(floats_near(q, id, 4, 0.0f));
}
