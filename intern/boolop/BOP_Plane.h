/* A plane a·x + b·y + c·z + d = 0 held as four plain doubles. */
#pragma once

#include "MT_Point3.h"
#include "MT_Vector3.h"

struct BOP_Plane {
  double a = 1.0, b = 0.0, c = 0.0, d = 0.0;

  BOP_Plane() = default;
  BOP_Plane(double a_, double b_, double c_, double d_) : a(a_), b(b_), c(c_), d(d_) {}
  /* The normal is normalised safely: a vanishing one becomes (1, 0, 0). */
  static BOP_Plane fromNormalPoint(const MT_Vector3 &n, const MT_Point3 &p)
  {
    const MT_Vector3 u = n.normalized_safe();
    return BOP_Plane(u[0], u[1], u[2], -u.dot(p));
  }
  /* Oriented by the winding p1, p2, p3. */
  static BOP_Plane fromPoints(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3)
  {
    const MT_Vector3 u = ((p2 - p1).cross(p3 - p2)).normalized_safe();
    return BOP_Plane(u[0], u[1], u[2], -u.dot(p1));
  }

  MT_Vector3 normal() const { return MT_Vector3(a, b, c); }
  double signedDistance(const MT_Point3 &p) const { return a * p[0] + b * p[1] + c * p[2] + d; }
  BOP_Plane negated() const { return BOP_Plane(-a, -b, -c, -d); }
};
