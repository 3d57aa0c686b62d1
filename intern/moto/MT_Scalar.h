/* Scalar thresholds shared by every class of the double-precision algebra library. */
#pragma once

#include <cmath>

/* Squared-length threshold of the vector fuzzy tests (zero and equality). */
inline constexpr double MT_FUZZY_LENGTH2 = 1e-10;
/* Length under which normalized_safe gives up on the direction. */
inline constexpr double MT_SAFE_LENGTH = 1e-10;
/* Magnitude under which a scalar counts as zero. */
inline constexpr double MT_FUZZY_SCALAR = 1e-20;

inline bool MT_fuzzy_zero(double x)
{
  return std::fabs(x) < MT_FUZZY_SCALAR;
}
