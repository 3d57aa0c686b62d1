/* An axis-aligned box by its lower and upper corner: a node's local bounds. */
#pragma once

#include "MT_Point3.h"
#include "MT_Xform.h"

class SG_Box
{
public:
  /* Taken in the order given, lower first. */
  SG_Box(const MT_Point3 &lower, const MT_Point3 &upper) : m_lower(lower), m_upper(upper) {}
  SG_Box(const SG_Box &) = default;
  SG_Box &operator=(const SG_Box &) = default;

  const MT_Point3 &Lower() const { return m_lower; }
  const MT_Point3 &Upper() const { return m_upper; }

  void Include(const MT_Point3 &point);
  /* Both bounds inclusive. */
  bool Contains(const MT_Point3 &point) const;
  /* The smallest axis-aligned box around the eight transformed corners. */
  SG_Box Transformed(const MT_Xform &xform) const;
  /* (lx,ly,lz), (lx,ly,uz), (lx,uy,lz), (lx,uy,uz), (ux,ly,lz) ... (ux,uy,uz), transformed. */
  void Corners(const MT_Xform &xform, MT_Point3 corners[8]) const;
  void TransformedExtremes(const MT_Xform &xform, MT_Point3 &lower, MT_Point3 &upper) const;

private:
  MT_Point3 m_lower;
  MT_Point3 m_upper;
};

/* basis * p + origin */
inline MT_Point3 sg_transform_point(const MT_Xform &xform, const MT_Point3 &p)
{
  const MT_Vector3 v = xform.basis() * p;
  return MT_Point3(v[0] + xform.origin()[0], v[1] + xform.origin()[1], v[2] + xform.origin()[2]);
}
