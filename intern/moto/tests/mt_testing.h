/* Comparison helpers that print every component of the values compared. */
#pragma once

#include "MT_Mat3.h"
#include "MT_Quaternion.h"
#include "MT_Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

/* GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
   namespace of the types they print, here the global one. */
inline void PrintTo(const MT_Vector3 &v, std::ostream *os)
{
  *os << "(" << v[0] << ", " << v[1] << ", " << v[2] << ")";
}
inline void PrintTo(const MT_Vector4 &v, std::ostream *os)
{
  *os << "(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ")";
}
inline void PrintTo(const MT_Mat3 &m, std::ostream *os)
{
  *os << "[";
  for (int r = 0; r < 3; r++) {
    PrintTo(m[r], os);
  }
  *os << "]";
}

/* The static type T selects the PrintTo overload, so a further type needs its own overload before
   it can be used here. */
template <typename T> std::string mt_str(const T &v)
{
  std::ostringstream s;
  PrintTo(v, &s);
  return s.str();
}

/* Compares each component with tol, not the distance between the vectors, and reports the first
   index that differs. With tol 0 the values must be equal, though 0.0 matches -0.0. */
inline ::testing::AssertionResult MT_VecNear(const MT_Vector3 &a, const MT_Vector3 &b, double tol)
{
  for (int i = 0; i < 3; i++) {
    /* Written as a negated <= so that a NaN fails: comparisons with NaN are false, and a plain >
       would let it pass. */
    if (!(std::fabs(a[i] - b[i]) <= tol)) {
      return ::testing::AssertionFailure() << mt_str(a) << " vs " << mt_str(b) << " at " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

/* Also used for quaternions. It compares signs, so a caller that accepts q and -q as one rotation
   must align them first. */
inline ::testing::AssertionResult MT_Vec4Near(const MT_Vector4 &a, const MT_Vector4 &b, double tol)
{
  for (int i = 0; i < 4; i++) {
    if (!(std::fabs(a[i] - b[i]) <= tol)) {
      return ::testing::AssertionFailure() << mt_str(a) << " vs " << mt_str(b) << " at " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MT_MatNear(const MT_Mat3 &a, const MT_Mat3 &b, double tol)
{
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      /* The negated <= rejects NaN here too; the first mismatch in row order is reported. */
      if (!(std::fabs(a[r][c] - b[r][c]) <= tol)) {
        return ::testing::AssertionFailure()
               << mt_str(a) << " vs " << mt_str(b) << " at [" << r << "][" << c << "]";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

/* Returned by value, so a caller may change its copy without affecting other tests. */
inline MT_Mat3 mt_identity()
{
  MT_Mat3 m;
  m.set_identity();
  return m;
}
