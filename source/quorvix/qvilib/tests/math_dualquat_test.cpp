/*
 * Checks that a dual quaternion built from a matrix moves points and turns axes as that matrix
 * does, alone and in weighted sums. Cases start from a zeroed DualQuat, fill it with
 * QVI_dquat_from_m4 from a base and a matrix, and read it back through QVI_dquat_transform_point.
 * The blending cases keep a fixed order: zero the sum, add the weighted inputs, then normalise
 * once by the total weight. Matrices hold their axes in rows 0 to 2 and the translation in row 3.
 */
#include "QVI_math_dualquat.h"

#include "QVI_math_transform.h"
#include "math_test_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

using qvi_test::floats_near;
using qvi_test::m3_near;
using qvi_test::m4_near;

namespace
{

const float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// Zero is the neutral start for QVI_dquat_add_weighted, which adds to what the target already
// holds.
DualQuat zeroed_dquat()
{
  DualQuat dq;
  memset(&dq, 0, sizeof(dq));
  return dq;
}

void make_transform(float m[4][4], float lx, float ly, float lz, float ex, float ey, float ez,
                    float sx, float sy, float sz)
{
  const float loc[3] = {lx, ly, lz}, eul[3] = {ex, ey, ez}, size[3] = {sx, sy, sz};
  QVI_m4_from_loc_euler_size(m, loc, eul, size);
}

} // namespace

TEST(MathDualQuat, PureTranslation)
{
  const float move[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
  DualQuat dq = zeroed_dquat();
  QVI_dquat_from_m4(&dq, kIdentity, move);
  // Quaternions are stored w first. With no turn, trans is half the move with a zero w, so (1, 2,
  // 3) gives (0, 0.5, 1, 1.5).
  const float quat[4] = {1, 0, 0, 0}, trans[4] = {0, 0.5f, 1, 1.5f};
  EXPECT_TRUE(floats_near(dq.quat, quat, 4, 1e-7f));
  EXPECT_TRUE(floats_near(dq.trans, trans, 4, 1e-7f));
  EXPECT_EQ(dq.scale_weight, 0.0f);

  float co[3] = {0, 0, 0};
  QVI_dquat_transform_point(co, nullptr, &dq);
  const float moved[3] = {1, 2, 3};
  EXPECT_TRUE(floats_near(co, moved, 3, 1e-6f));
}

/* Whatever the branch, the dual quaternion (with its scale) transforms a point like mat. */
TEST(MathDualQuat, TransformsLikeTheMatrix)
{
  struct Row {
    const char *name;
    float mat[4][4];
    float base[4][4];
    // Expected weight: 0 for a rigid matrix, 1 when scale must be kept beside the rotation. The
    // mirror row has axes of length 1 but a negative determinant, which no rotation can produce,
    // so it counts as scaled.
    float scale_weight;
  };
  Row rows[] = {
      {"rigid", {}, {}, 0},
      {"rigid with a base", {}, {}, 0},
      {"uniform scale", {}, {}, 1},
      {"non-uniform scale with a base", {}, {}, 1},
      {"mirror with unit axes", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}, {}, 1},
  };
  // The matrices left as {} above are filled here. The mirror's mat is written out in the table
  // because a location, rotation and size are not needed for it; it lacks just its base.
  make_transform(rows[0].mat, 1, -2, 0.5f, 0.3f, -0.7f, 1.2f, 1, 1, 1);
  QVI_m4_copy(rows[0].base, kIdentity);
  make_transform(rows[1].mat, 0, 3, 1, 0.9f, 0.1f, -0.4f, 1, 1, 1);
  make_transform(rows[1].base, 2, 0, -1, -0.2f, 0.5f, 0.3f, 1, 1, 1);
  make_transform(rows[2].mat, 1, 2, 3, 0.2f, 0.4f, 0.6f, 2, 2, 2);
  QVI_m4_copy(rows[2].base, kIdentity);
  make_transform(rows[3].mat, -1, 0.5f, 2, 0.5f, -0.3f, 0.8f, 1.5f, 0.5f, 2);
  make_transform(rows[3].base, 0.5f, 1, 0, 0.1f, 0.2f, -0.3f, 1, 1, 1);
  QVI_m4_copy(rows[4].base, kIdentity);

  const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-0.5f, 4, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DualQuat dq = zeroed_dquat();
    QVI_dquat_from_m4(&dq, row.base, row.mat);
    EXPECT_EQ(dq.scale_weight, row.scale_weight);
    // The scale is held apart, so quat stays a unit quaternion for the scaled and mirrored rows
    // too.
    EXPECT_NEAR(QVI_quat_dot(dq.quat, dq.quat), 1.0f, 1e-6f);
    for (const float *p : points) {
      // The point is transformed in place, so p is copied and stays usable as input for the matrix
      // route.
      float co[3] = {p[0], p[1], p[2]}, expected[3];
      QVI_m4_transform_point_to(expected, row.mat, p);
      float defmat[3][3];
      QVI_dquat_transform_point(co, defmat, &dq);
      EXPECT_TRUE(floats_near(co, expected, 3, 2e-5f));

      /* The deform matrix is mat's 3x3. */
      float mat3[3][3];
      QVI_m3_from_m4(mat3, row.mat);
      EXPECT_TRUE(m3_near(defmat, mat3, 2e-5f));
    }
  }
}

TEST(MathDualQuat, WeightedSums)
{
  DualQuat dq = zeroed_dquat();
  float mat[4][4];
  make_transform(mat, 1, 2, 3, 0.4f, 0.2f, -0.6f, 1, 1, 1);
  QVI_dquat_from_m4(&dq, kIdentity, mat);

  /* dq and -dq are the same motion: the sum must not cancel. */
  DualQuat neg = dq;
  // Both halves change sign together; negating quat alone would describe a different motion.
  QVI_v4_negate(neg.quat, dq.quat);
  QVI_v4_negate(neg.trans, dq.trans);
  DualQuat sum = zeroed_dquat();
  QVI_dquat_add_weighted(&sum, &dq, 0.5f);
  QVI_dquat_add_weighted(&sum, &neg, 0.5f);
  QVI_dquat_normalize(&sum, 1.0f);
  // The result is dq and not -dq, so the input added first sets the sign of the sum.
  EXPECT_TRUE(floats_near(sum.quat, dq.quat, 4, 1e-6f));
  EXPECT_TRUE(floats_near(sum.trans, dq.trans, 4, 1e-6f));
  EXPECT_EQ(sum.scale_weight, 0.0f);

  /* Weights that do not sum to 1 are averaged away. */
  sum = zeroed_dquat();
  // 2 dq + 1 dq = 3 dq, and normalising by the total weight 3 gives dq back.
  QVI_dquat_add_weighted(&sum, &dq, 2.0f);
  QVI_dquat_add_weighted(&sum, &dq, 1.0f);
  QVI_dquat_normalize(&sum, 3.0f);
  EXPECT_TRUE(floats_near(sum.quat, dq.quat, 4, 1e-6f));
  EXPECT_TRUE(floats_near(sum.trans, dq.trans, 4, 1e-6f));

  /* A scaling bone with weight 0.25 beside a rigid one with 0.75: the missing 0.75 of scale weight
   * counts as identity, added to the diagonal before dividing. */
  DualQuat scaled = zeroed_dquat();
  float smat[4][4];
  make_transform(smat, 0, 0, 0, 0, 0, 0, 2, 2, 2);
  QVI_dquat_from_m4(&scaled, kIdentity, smat);
  ASSERT_EQ(scaled.scale_weight, 1.0f);
  sum = zeroed_dquat();
  QVI_dquat_add_weighted(&sum, &scaled, 0.25f);
  QVI_dquat_add_weighted(&sum, &dq, 0.75f);
  // The rigid input adds nothing to the scale weight, so just the 0.25 of the scaled one is there.
  EXPECT_FLOAT_EQ(sum.scale_weight, 0.25f);
  QVI_dquat_normalize(&sum, 1.0f);
  // On the diagonal, 0.25 * 2 + 0.75 * 1 = 1.25; the last element is 0.25 * 1 + 0.75 * 1 = 1.
  const float expected_scale[4][4] = {
      {1.25f, 0, 0, 0}, {0, 1.25f, 0, 0}, {0, 0, 1.25f, 0}, {0, 0, 0, 1.0f}};
  EXPECT_TRUE(m4_near(sum.scale, expected_scale, 1e-6f));
  EXPECT_EQ(sum.scale_weight, 1.0f);

  DualQuat copy = zeroed_dquat();
  QVI_dquat_copy(&copy, &sum);
  EXPECT_EQ(memcmp(&copy, &sum, sizeof(DualQuat)), 0);
}

TEST(MathDualQuat, UnnormalisedSumIsDividedOut)
{
  /* Blending a turn with its neighbour leaves |quat| < 1; the point still lands on the circle. */
  float m1[4][4], m2[4][4];
  make_transform(m1, 0, 0, 0, 0, 0, 0.0f, 1, 1, 1);
  make_transform(m2, 0, 0, 0, 0, 0, 1.0f, 1, 1, 1);
  DualQuat a = zeroed_dquat(), b = zeroed_dquat(), sum = zeroed_dquat();
  QVI_dquat_from_m4(&a, kIdentity, m1);
  QVI_dquat_from_m4(&b, kIdentity, m2);
  QVI_dquat_add_weighted(&sum, &a, 0.5f);
  QVI_dquat_add_weighted(&sum, &b, 0.5f);
  QVI_dquat_normalize(&sum, 1.0f);
  // Normalising divides by the weight, not by the length. Averaging (1, 0, 0, 0) with (cos 0.5, 0,
  // 0, sin 0.5) leaves a squared length of (1 + cos 0.5) / 2, about 0.94, which the transform has
  // to divide out.
  EXPECT_LT(QVI_quat_dot(sum.quat, sum.quat), 0.99f);

  float co[3] = {2, 0, 0};
  float defmat[3][3];
  QVI_dquat_transform_point(co, defmat, &sum);
  // Equal weights on turns of 0 and 1 radian about z give a turn of 0.5, with the radius still 2.
  const float expected[3] = {2 * cosf(0.5f), 2 * sinf(0.5f), 0};
  EXPECT_TRUE(floats_near(co, expected, 3, 1e-6f));
  EXPECT_NEAR(QVI_m3_mean_scale(defmat), 1.0f, 1e-6f);

  /* A zero quaternion (nothing summed) maps everything to the origin rather than dividing by 0. */
  DualQuat empty = zeroed_dquat();
  float p[3] = {1, 2, 3};
  QVI_dquat_transform_point(p, nullptr, &empty);
  const float origin[3] = {0, 0, 0};
  EXPECT_TRUE(floats_near(p, origin, 3, 0.0f));
}
