/*
 * Checks the conversions between Euler angles and matrices, quaternions and axis-angle form in six
 * axis orders, and the choice among the many angle triples that give one rotation. Expected
 * rotations are composed from single-axis turns or written out as sines and cosines, so a
 * conversion is not judged by its own inverse alone. Where several triples are right, the tests
 * compare matrices or ask for a particular solution: the smaller one, or the one nearest to old
 * angles. A tolerance of 0 marks places where two routes must give identical values.
 */
#include "QVI_math_rotation.h"

#include "math_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using qvi_test::floats_near;
using qvi_test::m3_near;

namespace
{

const float kTwoPi = 6.2831855f;

/* Turn about a single world axis, built from the axis-angle form (an independent route). */
void axis_turn(float m[3][3], int axis, float angle)
{
  float a[3] = {0, 0, 0};
  a[axis] = 1;
  QVI_axis_angle_to_m3(m, a, angle);
}

// The axis numbers say which axis turns at which step, while an angle triple is indexed by axis
// and not by step. For XZY the second turn is about axis 2 and so uses eul[2].
struct OrderRow {
  const char *name;
  short order;
  int first, second, third;
};
/* Order n turns about its first axis, then the second, then the third (all world axes). */
const OrderRow kOrders[] = {
    {"XYZ", 1, 0, 1, 2}, {"XZY", 2, 0, 2, 1}, {"YXZ", 3, 1, 0, 2},
    {"YZX", 4, 1, 2, 0}, {"ZXY", 5, 2, 0, 1}, {"ZYX", 6, 2, 1, 0},
};

} // namespace

TEST(MathEuler, OrdersComposeSingleAxisTurns)
{
  const float eul[3] = {0.3f, -0.2f, 1.1f};
  for (const OrderRow &row : kOrders) {
    SCOPED_TRACE(row.name);
    float r1[3][3], r2[3][3], r3[3][3], expected[3][3];
    axis_turn(r1, row.first, eul[row.first]);
    axis_turn(r2, row.second, eul[row.second]);
    axis_turn(r3, row.third, eul[row.third]);
    // The factors stand in the order the turns are applied, since rows are the images of the axes.
    QVI_m3_mul_chain(expected, r1, r2, r3);

    float m[3][3];
    QVI_euler_order_to_m3(m, eul, row.order);
    EXPECT_TRUE(m3_near(m, expected, 1e-6f));

    /* Quaternion and matrix forms agree; the input is not changed. */
    float q[4], mq[3][3];
    QVI_euler_order_to_quat(q, eul, row.order);
    QVI_quat_to_m3(mq, q);
    EXPECT_TRUE(m3_near(mq, m, 1e-6f));
    EXPECT_TRUE(floats_near(eul, (const float[3]){0.3f, -0.2f, 1.1f}, 3, 0.0f));

    float m4[4][4], m4_3[3][3];
    QVI_euler_order_to_m4(m4, eul, row.order);
    QVI_m3_from_m4(m4_3, m4);
    // No tolerance: the 4x4 form must hold exactly the 3x3 result.
    EXPECT_TRUE(m3_near(m4_3, m, 0.0f));
    EXPECT_EQ(m4[3][3], 1.0f);

    float axis[3], angle, qa[4];
    QVI_euler_order_to_axis_angle(axis, &angle, eul, row.order);
    QVI_axis_angle_to_quat(qa, axis, angle);
    // q and -q are the same rotation, so a comparison component by component would be too strict
    // here.
    EXPECT_TRUE(qvi_test::same_rotation(qa, q, 1e-6f));
  }

  /* The fixed-order forms are order 1: m[0] = (cos y cos z, cos y sin z, -sin y). */
  float m[3][3], q[4], mo[3][3], qo[4];
  QVI_euler_to_m3(m, eul);
  // Row 0 is the image of the X axis. The first turn is about X itself and leaves it alone, so the
  // angle 0.3 does not appear.
  const float row0[3] = {cosf(-0.2f) * cosf(1.1f), cosf(-0.2f) * sinf(1.1f), -sinf(-0.2f)};
  EXPECT_TRUE(floats_near(m[0], row0, 3, 1e-6f));
  QVI_euler_order_to_m3(mo, eul, QVI_EULER_XYZ);
  EXPECT_TRUE(m3_near(m, mo, 0.0f));
  QVI_euler_to_quat(q, eul);
  QVI_euler_order_to_quat(qo, eul, QVI_EULER_XYZ);
  EXPECT_TRUE(floats_near(q, qo, 4, 0.0f));
}

TEST(MathEuler, RoundTripInEveryOrder)
{
  // In every order the middle angle, one of these three, is below pi/2 in size, which keeps clear
  // of gimbal lock. The other solution has a much larger sum of angles, so these are the values
  // that must come back.
  const float eul[3] = {0.3f, -0.2f, 1.1f};
  for (const OrderRow &row : kOrders) {
    SCOPED_TRACE(row.name);
    float m[3][3], back[3], q[4];
    QVI_euler_order_to_m3(m, eul, row.order);
    QVI_m3_to_euler_order(back, row.order, m);
    EXPECT_TRUE(floats_near(back, eul, 3, 1e-6f));

    QVI_euler_order_to_quat(q, eul, row.order);
    QVI_quat_to_euler_order(back, row.order, q);
    EXPECT_TRUE(floats_near(back, eul, 3, 1e-6f));

    /* The 4x4 form normalises scaled rows first. */
    float m4[4][4];
    QVI_m4_from_m3(m4, m);
    QVI_m4_scale_axes(m4, 3.0f);
    QVI_m4_to_euler_order(back, row.order, m4);
    EXPECT_TRUE(floats_near(back, eul, 3, 1e-6f));

    /* The second solution describes the same rotation. */
    float e1[3], e2[3], m2[3][3];
    QVI_m3_to_euler_order_pair(e1, e2, m, row.order);
    EXPECT_TRUE(floats_near(e1, eul, 3, 1e-6f));
    QVI_euler_order_to_m3(m2, e2, row.order);
    EXPECT_TRUE(m3_near(m2, m, 1e-6f));
    // The pair must hold two distinct solutions. In the second one the outer angles are half a
    // turn away, far more than 0.1.
    EXPECT_FALSE(floats_near(e2, e1, 3, 0.1f));

    float axis[3], angle;
    QVI_euler_order_to_axis_angle(axis, &angle, eul, row.order);
    QVI_axis_angle_to_euler_order(back, row.order, axis, angle);
    EXPECT_TRUE(floats_near(back, eul, 3, 1e-5f));
  }
}

TEST(MathEuler, OrderOutsideTableMeansXyz)
{
  const float eul[3] = {0.4f, 0.9f, -1.3f};
  float ref[3][3], qref[4];
  QVI_euler_order_to_m3(ref, eul, QVI_EULER_XYZ);
  QVI_euler_order_to_quat(qref, eul, QVI_EULER_XYZ);
  // Both neighbours of the valid range 1 to 6, and values out to the ends of short.
  const short orders[] = {0, -1, -32768, 7, 32767};
  for (short order : orders) {
    SCOPED_TRACE(order);
    float m[3][3], q[4], back[3], g[3][3], gref[3][3];
    QVI_euler_order_to_m3(m, eul, order);
    EXPECT_TRUE(m3_near(m, ref, 0.0f));
    QVI_euler_order_to_quat(q, eul, order);
    EXPECT_TRUE(floats_near(q, qref, 4, 0.0f));
    // Reading angles back takes the same fallback; an order used as an unchecked table index would
    // fail here.
    QVI_m3_to_euler_order(back, order, ref);
    EXPECT_TRUE(floats_near(back, eul, 3, 1e-6f));
    QVI_euler_order_gimbal_axes(g, eul, order);
    QVI_euler_order_gimbal_axes(gref, eul, QVI_EULER_XYZ);
    EXPECT_TRUE(m3_near(g, gref, 0.0f));
  }
}

TEST(MathEuler, GimbalLockAndSmallestSolution)
{
  /* (0, pi/2, 0): cos of the middle angle is 0, so the third angle is set to 0. */
  const float locked[3] = {0.0f, 0.5f * QVI_PI_F, 0.0f};
  float m[3][3], eul[3];
  QVI_euler_to_m3(m, locked);
  QVI_m3_to_euler(eul, m);
  EXPECT_EQ(eul[2], 0.0f);
  EXPECT_NEAR(eul[1], 0.5f * QVI_PI_F, 1e-6f);
  float e1[3], e2[3];
  QVI_m3_to_euler_pair(e1, e2, m);
  // At the lock the two solutions fall together, so the pair holds the same triple twice.
  EXPECT_TRUE(floats_near(e1, e2, 3, 0.0f));

  /* A lock with the outer angles set: their sum survives in the first angle. */
  const float locked2[3] = {0.3f, 0.5f * QVI_PI_F, 0.2f};
  float m2[3][3], back[3];
  QVI_euler_to_m3(m2, locked2);
  QVI_m3_to_euler(eul, m2);
  QVI_euler_to_m3(m, eul);
  // Matrices are compared because the angles cannot come back as given: the third is set to 0 and
  // the first takes up both outer turns, here 0.3 - 0.2 = 0.1.
  EXPECT_TRUE(m3_near(m, m2, 1e-5f));

  /* m3_to_euler picks the solution with the smaller sum of |angles|. */
  const float big[3] = {2.8f, 0.4f, -2.9f};
  QVI_euler_to_m3(m, big);
  QVI_m3_to_euler(eul, m);
  QVI_m3_to_euler_pair(e1, e2, m);
  const float s1 = fabsf(e1[0]) + fabsf(e1[1]) + fabsf(e1[2]);
  const float s2 = fabsf(e2[0]) + fabsf(e2[1]) + fabsf(e2[2]);
  // The second solution is about (-0.34, 2.74, 0.24), with a sum near 3.3 against 6.1 for the
  // angles in big, so the smaller one differs from the input.
  EXPECT_TRUE(floats_near(eul, s1 > s2 ? e2 : e1, 3, 0.0f));
  EXPECT_LT(fabsf(eul[0]) + fabsf(eul[1]) + fabsf(eul[2]), 6.1f); /* the other one sums to 6.1 */

  float m4[4][4];
  QVI_m4_from_m3(m4, m);
  QVI_m4_scale_axes(m4, 0.5f);
  QVI_m4_to_euler(back, m4);
  EXPECT_TRUE(floats_near(back, eul, 3, 1e-6f));
  float q[4];
  QVI_euler_to_quat(q, big);
  QVI_quat_to_euler(back, q);
  // The quaternion route must also settle on the smaller solution, eul, and not return big.
  EXPECT_TRUE(floats_near(back, eul, 3, 1e-5f));
}

TEST(MathEuler, MakeCompatible)
{
  struct Row {
    const char *name;
    float eul[3], old[3];
    float expected[3];
  };
  // The last row shows both steps. From 0.5 towards 10 the gap is 9.5; one turn gives 6.78 with a
  // gap of 3.22, which is still over 3.2 on a lone axis, so a second turn gives 13.07. With two
  // axes 3.3 off, neither step applies and the angles stay.
  const Row rows[] = {
      {"one turn off", {7, 0, 0}, {0, 0, 0}, {7 - kTwoPi, 0, 0}},
      {"three turns off", {20, 0, 0}, {0, 0, 0}, {20 - 3 * kTwoPi, 0, 0}},
      {"lone axis beyond 3.2 takes a turn", {3.3f, 0, 0}, {0, 0, 0}, {3.3f - kTwoPi, 0, 0}},
      {"lone Y axis", {0, -3.3f, 0.5f}, {0, 0, 0}, {0, -3.3f + kTwoPi, 0.5f}},
      {"lone Z axis", {1, 0, 4}, {0.5f, 0.5f, 0.5f}, {1, 0, 4 - kTwoPi}},
      {"two axes off: no single turn", {3.3f, 3.3f, 0}, {0, 0, 0}, {3.3f, 3.3f, 0}},
      {"close already", {1, 2, -1}, {0.5f, 1.5f, -0.5f}, {1, 2, -1}},
      {"old far away: loop then single turn", {0.5f, 0, 0}, {10, 0, 0}, {0.5f + 2 * kTwoPi, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The angles are adjusted in place, so the const row is copied first.
    float eul[3] = {row.eul[0], row.eul[1], row.eul[2]};
    QVI_euler_make_compatible(eul, row.old);
    EXPECT_TRUE(floats_near(eul, row.expected, 3, 2e-6f));
  }

  /* Angles a float step of 2 pi cannot move, or that are not finite, must not hang the caller. */
  float huge[3] = {1e10f, -3e9f, INFINITY};
  // Near 1e10 neighbouring floats are 1024 apart, so subtracting 2 pi changes nothing and a loop
  // that waits for the gap to shrink would never end.
  const float zero[3] = {0, 0, 0};
  QVI_euler_make_compatible(huge, zero);
  EXPECT_LT(fabsf(huge[0]), 6.3f);
  EXPECT_LT(fabsf(huge[1]), 6.3f);
  // An infinite angle has no nearby equivalent and is left as it is.
  EXPECT_EQ(huge[2], INFINITY);
  float with_nan[3] = {NAN, 7, 0};
  QVI_euler_make_compatible(with_nan, zero);
  EXPECT_TRUE(std::isnan(with_nan[0]));
  // The NaN in the first angle must not stop the second from being brought back: 7 - 2 pi is about
  // 0.72.
  EXPECT_NEAR(with_nan[1], 7 - kTwoPi, 1e-6f);
}

TEST(MathEuler, NearestSolution)
{
  const float eul[3] = {0.3f, -0.2f, 1.1f};
  for (const OrderRow &row : kOrders) {
    SCOPED_TRACE(row.name);
    float m[3][3], e1[3], e2[3], out[3];
    QVI_euler_order_to_m3(m, eul, row.order);
    QVI_m3_to_euler_order_pair(e1, e2, m, row.order);

    QVI_m3_to_euler_order_nearest(out, e1, row.order, m);
    EXPECT_TRUE(floats_near(out, e1, 3, 1e-6f));

    /* Near the second solution, give or take a turn, the second one wins. */
    float old[3] = {e2[0] + 0.05f, e2[1] - 0.05f, e2[2] + kTwoPi};
    QVI_m3_to_euler_order_nearest(out, old, row.order, m);
    const float e2_turned[3] = {e2[0], e2[1], e2[2] + kTwoPi};
    EXPECT_TRUE(floats_near(out, e2_turned, 3, 1e-5f));
  }
  float m[3][3], out[3];
  QVI_euler_to_m3(m, eul);
  // The first angle is one turn up, about 6.58. The result has to follow it there and not fall
  // back to 0.3.
  const float old[3] = {0.3f + kTwoPi, -0.2f, 1.1f};
  QVI_m3_to_euler_nearest(out, old, m);
  EXPECT_TRUE(floats_near(out, old, 3, 1e-5f));
}

TEST(MathEuler, RotateAndGimbalAxes)
{
  // axis is the world axis that the letter should select. Matching is by exact upper-case letter,
  // with Z for whatever is neither X nor Y.
  struct Row {
    const char *name;
    short order;
    char letter;
    int axis;
  };
  const Row rows[] = {
      {"X in XYZ", 1, 'X', 0},
      {"Y in XYZ", 1, 'Y', 1},
      {"Z in XYZ", 1, 'Z', 2},
      {"lower-case x means Z", 1, 'x', 2},
      {"any other letter means Z", 4, '?', 2},
      {"Y in ZXY", 5, 'Y', 1},
      {"X in YZX", 4, 'X', 0},
  };
  const float start[3] = {0.3f, -0.2f, 0.6f};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    float turn[3][3], cur[3][3], expected[3][3], m[3][3];
    axis_turn(turn, row.axis, 0.4f);
    QVI_euler_order_to_m3(cur, start, row.order);
    // The new turn comes after the current rotation, so it is about the fixed world axis and not
    // the already turned one.
    QVI_m3_mul(expected, cur, turn); /* turn . current */

    float eul[3] = {start[0], start[1], start[2]};
    QVI_euler_order_rotate(eul, row.order, row.letter, 0.4f);
    QVI_euler_order_to_m3(m, eul, row.order);
    // Compared as matrices, since the rotated angles may be any triple that gives this rotation.
    EXPECT_TRUE(m3_near(m, expected, 1e-5f));

    // QVI_euler_rotate takes no order and works in XYZ, so it can be held against the XYZ rows
    // alone.
    if (row.order == 1) {
      float e2[3] = {start[0], start[1], start[2]};
      QVI_euler_rotate(e2, row.letter, 0.4f);
      QVI_euler_to_m3(m, e2);
      EXPECT_TRUE(m3_near(m, expected, 1e-5f));
    }
  }

  /* XYZ gimbal: X after the Y and Z turns, Y after the Z turn only, then world Z. */
  const float e[3] = {0.3f, 0.5f, 0.7f};
  float g[3][3];
  QVI_euler_order_gimbal_axes(g, e, QVI_EULER_XYZ);
  // Row i is the axis that angle i turns about. Later turns carry an axis along and its own turn
  // does not, so the X angle 0.3 is absent.
  const float expected[3][3] = {{cosf(0.5f) * cosf(0.7f), cosf(0.5f) * sinf(0.7f), -sinf(0.5f)},
                                {-sinf(0.7f), cosf(0.7f), 0},
                                {0, 0, 1}};
  EXPECT_TRUE(m3_near(g, expected, 1e-6f));

  /* ZYX: Z after the Y and X turns, Y after X only, then world X. */
  QVI_euler_order_gimbal_axes(g, e, QVI_EULER_ZYX);
  // The roles are reversed: X turns last and keeps its world axis, and the Z angle 0.7 is absent.
  // Row 2 starts as Z, becomes (sin 0.5, 0, cos 0.5) after the Y turn and is then turned by 0.3
  // about X.
  const float expected_zyx[3][3] = {
      {1, 0, 0},
      {0, cosf(0.3f), sinf(0.3f)},
      {sinf(0.5f), -cosf(0.5f) * sinf(0.3f), cosf(0.5f) * cosf(0.3f)}};
  EXPECT_TRUE(m3_near(g, expected_zyx, 1e-6f));
}
