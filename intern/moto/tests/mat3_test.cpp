#include "MT_Mat3.h"

#include "mt_testing.h"

#include <cmath>

/* det = 1(50-48) - 2(40-42) + 3(32-35) = -3: small integers, not symmetric, not orthogonal. */
static const MT_Mat3 mt_sample(1, 2, 3, 4, 5, 6, 7, 8, 10);

TEST(MTMat3, DeterminantAndInverse)
{
  EXPECT_EQ(mt_sample.determinant(), -3.0);
  EXPECT_EQ(MT_Mat3(2, 0, 0, 0, 3, 0, 0, 0, 4).determinant(), 24.0);
  EXPECT_EQ(MT_Mat3(1, 5, 7, 0, 1, 9, 0, 0, 1).determinant(), 1.0);

  /* Adjugate worked by hand: inverse = adj / -3. */
  const MT_Mat3 expected(-2.0 / 3, -4.0 / 3, 1, -2.0 / 3, 11.0 / 3, -2, 1, -2, 1);
  EXPECT_TRUE(MT_MatNear(mt_sample.inverse(), expected, 1e-14));
  EXPECT_TRUE(MT_MatNear(mt_sample * mt_sample.inverse(), mt_identity(), 1e-14));
  EXPECT_TRUE(MT_MatNear(mt_sample.inverse() * mt_sample, mt_identity(), 1e-14));
}

TEST(MTMat3, VectorProductsTakeColumnsOrRows)
{
  /* M * v combines columns, v * M combines rows. */
  EXPECT_TRUE(MT_VecNear(mt_sample * MT_Vector3(1, 0, 0), MT_Vector3(1, 4, 7), 0));
  EXPECT_TRUE(MT_VecNear(MT_Vector3(1, 0, 0) * mt_sample, MT_Vector3(1, 2, 3), 0));
  EXPECT_TRUE(MT_VecNear(mt_sample * MT_Vector3(1, -1, 2), MT_Vector3(5, 11, 19), 0));
  EXPECT_TRUE(MT_VecNear(MT_Vector3(1, -1, 2) * mt_sample, MT_Vector3(11, 13, 17), 0));
}

TEST(MTMat3, ProductOrderAndInPlaceForms)
{
  const MT_Mat3 a(1, 2, 0, 0, 1, 0, 0, 0, 1);  /* shear x += 2y */
  const MT_Mat3 b(0, -1, 0, 1, 0, 0, 0, 0, 1); /* quarter turn about z */
  /* Element [r][c] = sum over k of a[r][k] b[k][c], worked by hand. */
  EXPECT_TRUE(MT_MatNear(a * b, MT_Mat3(2, -1, 0, 1, 0, 0, 0, 0, 1), 0));
  EXPECT_TRUE(MT_MatNear(b * a, MT_Mat3(0, -1, 0, 1, 2, 0, 0, 0, 1), 0));

  MT_Mat3 c = a;
  c *= b;
  EXPECT_TRUE(MT_MatNear(c, a * b, 0));
  c = mt_sample;
  c *= c; /* the operand is the target itself */
  EXPECT_TRUE(MT_MatNear(c, MT_Mat3(30, 36, 45, 66, 81, 102, 109, 134, 169), 0));

  MT_Mat3 t = mt_sample;
  t.transpose();
  EXPECT_TRUE(MT_MatNear(t, MT_Mat3(1, 4, 7, 2, 5, 8, 3, 6, 10), 0));
  EXPECT_TRUE(MT_MatNear(t.transposed(), mt_sample, 0));

  MT_Mat3 s = mt_sample;
  s.scale(2, 3, -1); /* columns, not rows */
  EXPECT_TRUE(MT_MatNear(s, MT_Mat3(2, 6, -3, 8, 15, -6, 14, 24, -10), 0));
}

TEST(MTMat3, RotationFromQuaternion)
{
  const double h = std::sqrt(0.5);
  struct Row {
    const char *name;
    MT_Quaternion q;
    MT_Mat3 expected;
  };
  const Row rows[] = {
      {"scalar 2 is the identity", {0, 0, 0, 2}, mt_identity()},
      {"quarter turn about z", {0, 0, h, h}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"same, length 3", {0, 0, 3 * h, 3 * h}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"half turn about x", {1, 0, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
      {"quarter turn about y", {0, h, 0, h}, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      /* Third of a turn about (1,1,1) cycles the axes: x -> y -> z -> x. */
      {"third turn about diagonal", {0.5, 0.5, 0.5, 0.5}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const MT_Mat3 m(row.q);
    EXPECT_TRUE(MT_MatNear(m, row.expected, 1e-15));
    EXPECT_NEAR(m.determinant(), 1.0, 1e-15);
  }
}

TEST(MTMat3, QuaternionFromRotationCoversEveryBranch)
{
  const double h = std::sqrt(0.5);
  struct Row {
    const char *name;
    MT_Quaternion q; /* unit, w >= 0 */
  };
  /* Positive trace, then the largest diagonal element at x, y and z in turn. */
  const Row rows[] = {
      {"identity", {0, 0, 0, 1}},
      {"small turn", {0.1, -0.2, 0.3, std::sqrt(1 - 0.14)}},
      {"half turn about x", {1, 0, 0, 0}},
      {"half turn about y", {0, 1, 0, 0}},
      {"half turn about z", {0, 0, 1, 0}},
      {"half turn about (1,1,0)", {h, h, 0, 0}},
      {"near half turn about z", {0.1, 0.0, 0.99, std::sqrt(1 - 0.9901)}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MT_Quaternion back = MT_Mat3(row.q).get_rotation();
    if (back.dot(row.q) < 0) {
      back = back * -1.0; /* q and -q are the same rotation */
    }
    EXPECT_TRUE(MT_Vec4Near(back, row.q, 1e-12));
  }
  const MT_Quaternion id = mt_identity().get_rotation();
  EXPECT_TRUE(MT_Vec4Near(id, MT_Vector4(0, 0, 0, 1), 0));
}

TEST(MTMat3, GlLayoutIsColumnsWithZeroPadding)
{
  float f[12];
  double d[12];
  mt_sample.get_gl_columns(f);
  mt_sample.get_gl_doubles(d);
  const double expected[12] = {1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 10, 0};
  for (int i = 0; i < 12; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f[i], float(expected[i]));
    EXPECT_EQ(d[i], expected[i]);
  }
}
