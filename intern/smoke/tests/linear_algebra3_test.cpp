/*
 * Checks the 3 x 3 matrix helpers, with matrices given as nine floats row by row. The eigenvalue
 * moduli are compared with known values or, where none are listed, with the determinant. The LU
 * tests factor a matrix once and hand the factors to the singularity test and to the solve.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "linear_algebra3.h"

TEST(EigenModuli, KnownMatrices)
{
  const struct {
    const char *name;
    float a[9];
    float sorted[3]; /* moduli, ascending */
  } cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}},
      {"rotation about z", {0, -1, 0, 1, 0, 0, 0, 0, 1}, {1, 1, 1}},
      {"diagonal", {3, 0, 0, 0, 0.25f, 0, 0, 0, 1}, {0.25f, 1, 3}},
      {"symmetric", {2, 1, 0, 1, 2, 0, 0, 0, 5}, {1, 3, 5}},
      {"upper triangular", {2, 7, 1, 0, -3, 4, 0, 0, 0.5f}, {0.5f, 2, 3}},
      {"shear and scale", {1.5f, 0.2f, 0, 0, 1.5f, 0, 0.1f, 0, 0.8f}, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    float m[3];
    eig3_moduli(c.a, m);
    // Sorted so that the test does not depend on the order in which the moduli are returned.
    std::sort(m, m + 3);
    // Three zeros in the table mean that no moduli are listed. For the shear case the determinant
    // is 1.5 x 1.5 x 0.8 = 1.8.
    if (c.sorted[2] == 0.0f) {
      /* Compare with the characteristic polynomial: the product of moduli is |det|. */
      const float *a = c.a;
      const float det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                        a[2] * (a[3] * a[7] - a[4] * a[6]);
      EXPECT_NEAR(m[0] * m[1] * m[2], std::fabs(det), 1e-4f) << c.name;
      continue;
    }
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(m[k], c.sorted[k], 1e-5f) << c.name << " " << k;
    }
  }
}

TEST(LU3, SolvesWithPivotingAndDetectsSingularity)
{
  // The first pivot is zero, so rows 0 and 1 must be exchanged; that one exchange makes the sign
  // -1.
  const float perm[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  const LU3 f = lu3_decompose(perm);
  EXPECT_EQ(f.sign, -1);
  EXPECT_EQ(f.piv[0], 1);
  EXPECT_EQ(f.piv[1], 0);
  EXPECT_TRUE(lu3_is_nonsingular(f));
  const float b[3] = {1, 2, 3};
  float x[3];
  lu3_solve(f, x, b);
  EXPECT_FLOAT_EQ(x[0], 2.0f);
  EXPECT_FLOAT_EQ(x[1], 1.0f);
  EXPECT_FLOAT_EQ(x[2], 3.0f);

  const float general[9] = {2, -1, 0.5f, 4, 3, -2, -1, 0.25f, 5};
  const LU3 g = lu3_decompose(general);
  lu3_solve(g, x, b);
  for (int r = 0; r < 3; r++) {
    EXPECT_NEAR(general[3 * r] * x[0] + general[3 * r + 1] * x[1] + general[3 * r + 2] * x[2],
                b[r], 1e-5f);
  }

  const float zero_column[9] = {1, 0, 2, 3, 0, 4, 5, 0, 6};
  const LU3 s = lu3_decompose(zero_column);
  EXPECT_FALSE(lu3_is_nonsingular(s));
  // Filled with 7 so that the zeros below prove the solve wrote them: a singular matrix yields a
  // zero vector.
  x[0] = x[1] = x[2] = 7.0f;
  lu3_solve(s, x, b);
  EXPECT_EQ(x[0], 0.0f);
  EXPECT_EQ(x[1], 0.0f);
  EXPECT_EQ(x[2], 0.0f);
}
