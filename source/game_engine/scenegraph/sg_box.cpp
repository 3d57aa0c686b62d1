#include "SG_Box.h"

void SG_Box::Include(const MT_Point3 &point)
{
  for (int i = 0; i < 3; i++) {
    if (point[i] < m_lower[i]) {
      m_lower[i] = point[i];
    }
    else if (point[i] > m_upper[i]) {
      m_upper[i] = point[i];
    }
  }
}

bool SG_Box::Contains(const MT_Point3 &point) const
{
  for (int i = 0; i < 3; i++) {
    if (point[i] < m_lower[i] || point[i] > m_upper[i]) {
      return false;
    }
  }
  return true;
}

void SG_Box::Corners(const MT_Xform &xform, MT_Point3 corners[8]) const
{
  for (int i = 0; i < 8; i++) {
    const MT_Point3 corner((i & 4) ? m_upper[0] : m_lower[0], (i & 2) ? m_upper[1] : m_lower[1],
                           (i & 1) ? m_upper[2] : m_lower[2]);
    corners[i] = sg_transform_point(xform, corner);
  }
}

/* Starting from one transformed corner and including the others: a mirroring transform turns
 * lower into upper, and the result must still enclose every corner. */
SG_Box SG_Box::Transformed(const MT_Xform &xform) const
{
  MT_Point3 corners[8];
  Corners(xform, corners);
  SG_Box box(corners[0], corners[0]);
  for (int i = 1; i < 8; i++) {
    box.Include(corners[i]);
  }
  return box;
}

void SG_Box::TransformedExtremes(const MT_Xform &xform, MT_Point3 &lower, MT_Point3 &upper) const
{
  lower = sg_transform_point(xform, m_lower);
  upper = sg_transform_point(xform, m_upper);
}
