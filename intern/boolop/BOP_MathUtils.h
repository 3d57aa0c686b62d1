/* The tolerant predicates every position decision of the boolean modeller goes through. */
#pragma once

#include "BOP_Plane.h"

#include "MT_Point3.h"
#include "MT_Vector3.h"

#include <optional>

/* 2^-30: the tolerant zero of distances and cross-product components. */
inline constexpr double BOP_ZERO = 9.313225746154785e-10;

int BOP_comp0(double x);
inline bool BOP_fuzzyZero(double x)
{
  return BOP_comp0(x) == 0;
}
/* Comparison relative to the magnitudes of a and b. */
int BOP_comp(double a, double b);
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
