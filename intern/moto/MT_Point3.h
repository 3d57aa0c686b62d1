/* Positions: a point plus or minus a vector is a point, a point minus a point a vector. */
#pragma once

#include "MT_Vector3.h"

class MT_Point3 : public MT_Vector3
{
public:
  MT_Point3() {}
  MT_Point3(double x, double y, double z) : MT_Vector3(x, y, z) {}
  explicit MT_Point3(const float *v) : MT_Vector3(v) {}
  explicit MT_Point3(const double *v) : MT_Vector3(v) {}
  explicit MT_Point3(const MT_Vector3 &v) : MT_Vector3(v) {}
  MT_Point3(const MT_Point3 &) = default;
  MT_Point3 &operator=(const MT_Point3 &) = default;
  ~MT_Point3() override = default;

  /* this + t (p - this); t outside [0, 1] extrapolates. */
  MT_Point3 lerp(const MT_Point3 &p, double t) const
  {
    return MT_Point3(m_co[0] + t * (p[0] - m_co[0]), m_co[1] + t * (p[1] - m_co[1]),
                     m_co[2] + t * (p[2] - m_co[2]));
  }
};

inline MT_Point3 operator+(const MT_Point3 &p, const MT_Vector3 &v)
{
  return MT_Point3(p[0] + v[0], p[1] + v[1], p[2] + v[2]);
}
inline MT_Point3 operator-(const MT_Point3 &p, const MT_Vector3 &v)
{
  return MT_Point3(p[0] - v[0], p[1] - v[1], p[2] - v[2]);
}
inline MT_Vector3 operator-(const MT_Point3 &a, const MT_Point3 &b)
{
  return MT_Vector3(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}
