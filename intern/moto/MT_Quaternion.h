/* Quaternions stored (x, y, z, w): vector part first, scalar part last. Rotations built
 * from them divide by the squared length, so they need not be of unit length; the zero
 * quaternion gives no defined rotation. */
#pragma once

#include "MT_Vector4.h"

#include <cmath>

class MT_Quaternion : public MT_Vector4
{
public:
  MT_Quaternion() {}
  MT_Quaternion(double x, double y, double z, double w) : MT_Vector4(x, y, z, w) {}
  explicit MT_Quaternion(const float *v) : MT_Vector4(v) {}
  explicit MT_Quaternion(const double *v) : MT_Vector4(v) {}
  explicit MT_Quaternion(const MT_Vector4 &v) : MT_Vector4(v) {}
  MT_Quaternion(const MT_Quaternion &) = default;
  MT_Quaternion &operator=(const MT_Quaternion &) = default;
  ~MT_Quaternion() override = default;

  MT_Quaternion &operator/=(double s)
  {
    MT_Vector4::operator/=(s);
    return *this;
  }
  double length2() const { return dot(*this); }
  /* Spherical interpolation from this (t = 0) towards q (t = 1) on the shorter arc;
   * nearly equal quaternions interpolate linearly. */
  MT_Quaternion slerp(const MT_Quaternion &q, double t) const;
};

inline MT_Quaternion operator+(const MT_Quaternion &a, const MT_Quaternion &b)
{
  return MT_Quaternion(a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]);
}
inline MT_Quaternion operator-(const MT_Quaternion &a, const MT_Quaternion &b)
{
  return MT_Quaternion(a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]);
}
inline MT_Quaternion operator*(const MT_Quaternion &a, double s)
{
  return MT_Quaternion(a[0] * s, a[1] * s, a[2] * s, a[3] * s);
}
inline MT_Quaternion operator*(double s, const MT_Quaternion &a)
{
  return a * s;
}

inline MT_Quaternion MT_Quaternion::slerp(const MT_Quaternion &q, double t) const
{
  double d = dot(q);
  double sign = 1.0;
  if (d < 0.0) {
    d = -d;
    sign = -1.0;
  }
  double s = 1.0, w1 = 1.0 - t, w2 = t;
  if (1.0 - d > 0.0001) {
    const double angle = std::acos(d);
    s = 1.0 / std::sin(angle);
    w1 = std::sin((1.0 - t) * angle);
    w2 = std::sin(t * angle);
  }
  w2 *= sign;
  return MT_Quaternion((*this * w1 + q * w2) * s);
}
