/* The tolerant predicates every position decision of the boolean modeller goes through. */
#pragma once

#include "BOP_Plane.h"

#include "MT_Point3.h"
#include "MT_Vector3.h"

#include <algorithm>
#include <cmath>
#include <optional>

/* 2^-30: the tolerant zero of distances and cross-product components. */
inline constexpr double BOP_ZERO = 9.313225746154785e-10;

inline int BOP_comp0(double x)
{
  if (x >= BOP_ZERO) {
    return 1;
  }
  if (x + BOP_ZERO <= 0.0) {
    return -1;
  }
  return 0;
}
inline bool BOP_fuzzyZero(double x)
{
  return BOP_comp0(x) == 0;
}
/* BOP_comp where the fast test leaves the answer open. */
int BOP_compClose(double a, double b);
/* Comparison relative to the magnitudes of a and b. */
inline int BOP_comp(double a, double b)
{
  /* Clearly apart: a difference of at least 2^-31, and of 2^-31 of the larger magnitude,
   * has an exponent no test rejects. Spares the exponent extraction in most calls. */
  constexpr double TWO_POW_M31 = 4.656612873077393e-10;
  const double diff = a - b, apart = std::fabs(diff);
  const double larger = std::max(std::fabs(a), std::fabs(b));
  if (apart >= TWO_POW_M31 && apart >= larger * TWO_POW_M31 && larger < HUGE_VAL) {
    return diff < 0.0 ? -1 : 1;
  }
  return BOP_compClose(a, b);
}
int BOP_comparePoints(const MT_Point3 &p, const MT_Point3 &q);

int BOP_classifyPoint(const MT_Point3 &p, const BOP_Plane &plane);
bool BOP_pointOnPlane(const MT_Point3 &p, const BOP_Plane &plane);
inline double BOP_normalDot(const BOP_Plane &plane, const MT_Vector3 &v)
{
  return plane.a * v[0] + plane.b * v[1] + plane.c * v[2];
}
/* Where the line through p and q meets the plane; the origin when parallel. */
MT_Point3 BOP_intersectPlane(const BOP_Plane &plane, const MT_Point3 &p, const MT_Point3 &q);
bool BOP_collinear(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3);
bool BOP_between(const MT_Point3 &v, const MT_Point3 &a, const MT_Point3 &b);
/* Whether each diagonal of the quad p1 p2 p3 p4 separates the other two corners. */
bool BOP_convex(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                const MT_Point3 &p4);
std::optional<MT_Point3> BOP_circumcentre(const MT_Point3 &p1, const MT_Point3 &p2,
                                          const MT_Point3 &p3);
/* q inside or on the circle through p1, p2, p3; true when there is no such circle. */
bool BOP_inCircle(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                  const MT_Point3 &q);
bool BOP_inCircleEither(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                        const MT_Point3 &q, const MT_Point3 &r);
