/*
 * Compares float arrays within an absolute tolerance and prints them when they differ. The matrix
 * checks hand floats_near their 9 or 16 elements as one flat array, and same_rotation runs it
 * against both signs of a quaternion. Those return an AssertionResult for the caller to wrap in
 * EXPECT_TRUE or EXPECT_FALSE, while expect_v3_near raises its own failures, one per component.
 */
#pragma once

/* Comparisons of float arrays for the math tests, printing both arrays on failure. */

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace qvi_test
{

/* A 3-vector written inline in a table of cases. */
struct V3 {
  float x, y, z;
  const float *p() const { return &x; }
  float *p() { return &x; }
};

inline void expect_v3_near(const float *got, const V3 &want, float tol)
{
  EXPECT_NEAR(got[0], want.x, tol);
  EXPECT_NEAR(got[1], want.y, tol);
  EXPECT_NEAR(got[2], want.z, tol);
}


inline std::string format_floats(const float *v, int n)
{
  std::ostringstream s;
  // Nine significant digits are enough to tell any two different floats apart.
  s.precision(9);
  s << "(";
  for (int i = 0; i < n; i++) {
    s << (i ? ", " : "") << v[i];
  }
  s << ")";
  return s.str();
}

inline ::testing::AssertionResult floats_near(const float *actual, const float *expected, int n,
                                              float eps)
{
  for (int i = 0; i < n; i++) {
    // Written as a negated <= so that NaN fails: a NaN difference makes the comparison false,
    // while a test for > eps would let it pass.
    if (!(std::fabs(actual[i] - expected[i]) <= eps)) {
      return ::testing::AssertionFailure()
             << "element " << i << ": got " << format_floats(actual, n) << ", expected "
             << format_floats(expected, n) << " within " << eps;
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult m3_near(const float a[3][3], const float b[3][3], float eps)
{
  return floats_near(&a[0][0], &b[0][0], 9, eps);
}

inline ::testing::AssertionResult m4_near(const float a[4][4], const float b[4][4], float eps)
{
  return floats_near(&a[0][0], &b[0][0], 16, eps);
}

/* q and -q are the same rotation. */
inline ::testing::AssertionResult same_rotation(const float a[4], const float b[4], float eps)
{
  const float nb[4] = {-b[0], -b[1], -b[2], -b[3]};
  // Each sign is tried on all four components, so a result with only some signs flipped fails.
  if (floats_near(a, b, 4, eps) || floats_near(a, nb, 4, eps)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << format_floats(a, 4) << ", expected +-"
                                       << format_floats(b, 4) << " within " << eps;
}

} // namespace qvi_test
