/*
 * Tolerant geometric tests on points, planes, circles and boxes. Most go through shared comparison
 * helpers, so a 0 means near enough rather than identical. The functions keep no state and report
 * degenerate input only through what they return, which callers have to know.
 */
#include "BOP_BBox.h"
#include "BOP_MathUtils.h"
#include "BOP_Tag.h"

#include <algorithm>
#include <cmath>

int BOP_compClose(double a, double b)
{
  int ea, eb, e;
  std::frexp(a, &ea);
  std::frexp(b, &eb);
  const double diff = a - b;
  const double mant = std::frexp(diff, &e);
  const int emax = std::max(ea, eb);
  // Equal when the gap is under 2^-31, or its exponent at least 32 below the larger value's.
  // Against 1024 (exponent 11) a gap of 2^-22 has exponent -21, 32 below, so it is 0; a gap of
  // 2^-21 still counts.
  if (float(mant) == 0.0f || e < -30 || emax - e > 31) {
    return 0;
  }
  return diff < 0.0 ? -1 : 1;
}

int BOP_comparePoints(const MT_Point3 &p, const MT_Point3 &q)
{
  for (int i = 0; i < 3; i++) {
    const int r = BOP_comp(p[i], q[i]);
    if (r != 0) {
      return r;
    }
  }
  return 0;
}

int BOP_classifyPoint(const MT_Point3 &p, const BOP_Plane &plane)
{
  return BOP_comp0(plane.signedDistance(p));
}

bool BOP_pointOnPlane(const MT_Point3 &p, const BOP_Plane &plane)
{
  return BOP_fuzzyZero(plane.signedDistance(p));
}

// t is not clamped, so the point may lie beyond p or q. For the plane z = 2 (d = -2), p at z 0 and
// q at z 4, m is 4 and t 0.5.
MT_Point3 BOP_intersectPlane(const BOP_Plane &plane, const MT_Point3 &p, const MT_Point3 &q)
{
  const MT_Vector3 n = plane.normal();
  const MT_Vector3 v = q - p;
  const double m = n.dot(v);
  // A parallel line yields the origin, which looks like any other point, so callers must already
  // know that p and q differ in distance.
  if (m == 0.0) {
    return MT_Point3(0.0, 0.0, 0.0);
  }
  const double t = -(n.dot(p) + plane.d) / m;
  return p + v * t;
}

bool BOP_collinear(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3)
{
  // Coincident points leave no direction to normalise.
  if (BOP_comparePoints(p2, p1) == 0 || BOP_comparePoints(p3, p2) == 0) {
    return true;
  }
  const MT_Vector3 u = (p2 - p1).normalized();
  const MT_Vector3 w = (p3 - p2).normalized();
  const MT_Vector3 x = u.cross(w);
  return BOP_fuzzyZero(x[0]) && BOP_fuzzyZero(x[1]) && BOP_fuzzyZero(x[2]);
}

// The ends are excluded: with v at a, the second distance equals ab.
bool BOP_between(const MT_Point3 &v, const MT_Point3 &a, const MT_Point3 &b)
{
  const double ab = a.distance(b);
  return a.distance(v) < ab && v.distance(b) < ab && BOP_collinear(v, a, b);
}

// Takes the corners in order; each diagonal must separate the other two. A corner on a diagonal
// passes, so joinTriangles() tests for straight corners itself.
bool BOP_convex(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                const MT_Point3 &p4)
{
  const MT_Vector3 d13 = p3 - p1, d24 = p4 - p2;
  const MT_Vector3 n = d13.cross(d24);
  const BOP_Plane e = BOP_Plane::fromNormalPoint(n.cross(d24), p2);
  if (BOP_comp0(e.signedDistance(p1)) == BOP_comp0(e.signedDistance(p3))) {
    return false;
  }
  const BOP_Plane g = BOP_Plane::fromNormalPoint(n.cross(d13), p1);
  return BOP_comp0(g.signedDistance(p2)) != BOP_comp0(g.signedDistance(p4));
}

std::optional<MT_Point3> BOP_circumcentre(const MT_Point3 &p1, const MT_Point3 &p2,
                                          const MT_Point3 &p3)
{
  const MT_Vector3 n = BOP_Plane::fromPoints(p1, p2, p3).normal();
  MT_Vector3 d1 = (p2 - p1).cross(n);
  MT_Vector3 d2 = (p3 - p1).cross(n);
  if (d1.length() < 1e-10 || d2.length() < 1e-10) {
    return std::nullopt;
  }
  d1.normalize();
  d2.normalize();
  const MT_Point3 m12 = p1.lerp(p2, 0.5), m13 = p1.lerp(p3, 0.5);
  // Intersects the perpendicular bisectors of p1p2 and p1p3 in the first coordinate pair whose
  // determinant is clear of zero. (0,0,0), (2,0,0), (0,2,0) have midpoints (1,0,0) and (0,1,0) and
  // centre (1,1,0).
  double det = d2[0] * d1[1] - d1[0] * d2[1];
  double t;
  if (!BOP_fuzzyZero(det)) {
    t = (d1[0] * (m13[1] - m12[1]) - d1[1] * (m13[0] - m12[0])) / det;
  }
  else if (det = d2[2] * d1[1] - d1[2] * d2[1]; !BOP_fuzzyZero(det)) {
    t = (d1[2] * (m13[1] - m12[1]) - d1[1] * (m13[2] - m12[2])) / det;
  }
  else if (det = d1[0] * d2[2] - d1[2] * d2[0]; !BOP_fuzzyZero(det)) {
    t = (d1[2] * (m13[0] - m12[0]) - d1[0] * (m13[2] - m12[2])) / det;
  }
  else {
    return std::nullopt;
  }
  return m13 + d2 * t;
}

// Points on the circle count as inside, as does any point when the corners have no circle.
bool BOP_inCircle(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                  const MT_Point3 &q)
{
  const std::optional<MT_Point3> c = BOP_circumcentre(p1, p2, p3);
  if (!c) {
    return true;
  }
  return BOP_comp(q.distance(*c), p1.distance(*c)) <= 0;
}

bool BOP_inCircleEither(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3,
                        const MT_Point3 &q, const MT_Point3 &r)
{
  const std::optional<MT_Point3> c = BOP_circumcentre(p1, p2, p3);
  if (!c) {
    return true;
  }
  const double rad = p1.distance(*c);
  return !(BOP_comp(q.distance(*c), rad) > 0 && BOP_comp(r.distance(*c), rad) > 0);
}

BOP_BBox::BOP_BBox(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3)
    : minX(std::min({p1[0], p2[0], p3[0]})),
      minY(std::min({p1[1], p2[1], p3[1]})),
      minZ(std::min({p1[2], p2[2], p3[2]})),
      maxX(std::max({p1[0], p2[0], p3[0]})),
      maxY(std::max({p1[1], p2[1], p3[1]})),
      maxZ(std::max({p1[2], p2[2], p3[2]}))
{
}

bool BOP_BBox::intersect(const BOP_BBox &o) const
{
  return BOP_comp(maxX, o.minX) >= 0 && BOP_comp(o.maxX, minX) >= 0 &&
         BOP_comp(maxY, o.minY) >= 0 && BOP_comp(o.maxY, minY) >= 0 &&
         BOP_comp(maxZ, o.minZ) >= 0 && BOP_comp(o.maxZ, minZ) >= 0;
}
