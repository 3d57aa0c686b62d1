/* Three-component double vectors: the plain tuple and the direction vector.
 * Value types: the default constructors leave the components unset. Division by zero and
 * normalising a zero vector with the unguarded forms give no defined result. */
#pragma once

#include "MT_Scalar.h"

#include <cmath>

class MT_Tuple3
{
public:
  MT_Tuple3() {}
  MT_Tuple3(double x, double y, double z) { setValue(x, y, z); }
  explicit MT_Tuple3(const float *v) { setValue(v); }
  explicit MT_Tuple3(const double *v) { setValue(v); }

  double &operator[](int i) { return m_co[i]; }
  const double &operator[](int i) const { return m_co[i]; }

  double &x() { return m_co[0]; }
  double &y() { return m_co[1]; }
  double &z() { return m_co[2]; }
  const double &x() const { return m_co[0]; }
  const double &y() const { return m_co[1]; }
  const double &z() const { return m_co[2]; }

  void setValue(double x, double y, double z)
  {
    m_co[0] = x;
    m_co[1] = y;
    m_co[2] = z;
  }
  /* Reads three values from v. */
  void setValue(const float *v) { setValue(v[0], v[1], v[2]); }
  void setValue(const double *v) { setValue(v[0], v[1], v[2]); }
  /* Writes three values to v; the float form rounds. */
  void getValue(float *v) const
  {
    v[0] = float(m_co[0]);
    v[1] = float(m_co[1]);
    v[2] = float(m_co[2]);
  }
  void getValue(double *v) const
  {
    v[0] = m_co[0];
    v[1] = m_co[1];
    v[2] = m_co[2];
  }

protected:
  double m_co[3];
};

class MT_Vector3 : public MT_Tuple3
{
public:
  MT_Vector3() {}
  MT_Vector3(double x, double y, double z) : MT_Tuple3(x, y, z) {}
  explicit MT_Vector3(const float *v) : MT_Tuple3(v) {}
  explicit MT_Vector3(const double *v) : MT_Tuple3(v) {}
  MT_Vector3(const MT_Vector3 &) = default;
  MT_Vector3 &operator=(const MT_Vector3 &) = default;
  /* Inline: a temporary of a known type then costs no destructor call. */
  virtual ~MT_Vector3() = default;

  MT_Vector3 &operator+=(const MT_Vector3 &v)
  {
    m_co[0] += v[0];
    m_co[1] += v[1];
    m_co[2] += v[2];
    return *this;
  }
  MT_Vector3 &operator-=(const MT_Vector3 &v)
  {
    m_co[0] -= v[0];
    m_co[1] -= v[1];
    m_co[2] -= v[2];
    return *this;
  }
  MT_Vector3 &operator*=(double s)
  {
    m_co[0] *= s;
    m_co[1] *= s;
    m_co[2] *= s;
    return *this;
  }
  MT_Vector3 &operator/=(double s) { return *this *= 1.0 / s; }

  double dot(const MT_Vector3 &v) const { return m_co[0] * v[0] + m_co[1] * v[1] + m_co[2] * v[2]; }
  double length2() const { return dot(*this); }
  double length() const { return std::sqrt(length2()); }
  bool is_fuzzy_zero() const { return std::fabs(length2()) < MT_FUZZY_LENGTH2; }

  MT_Vector3 &normalize() { return *this /= length(); }
  MT_Vector3 normalized() const;
  /* (1, 0, 0) when the length is under MT_SAFE_LENGTH, so a degenerate direction still
   * gives a unit vector. */
  MT_Vector3 normalized_safe() const;

  void scale(double x, double y, double z)
  {
    m_co[0] *= x;
    m_co[1] *= y;
    m_co[2] *= z;
  }
  MT_Vector3 absolute() const
  {
    return MT_Vector3(std::fabs(m_co[0]), std::fabs(m_co[1]), std::fabs(m_co[2]));
  }
  MT_Vector3 cross(const MT_Vector3 &v) const
  {
    return MT_Vector3(m_co[1] * v[2] - m_co[2] * v[1], m_co[2] * v[0] - m_co[0] * v[2],
                      m_co[0] * v[1] - m_co[1] * v[0]);
  }
  /* Index of the component of largest magnitude; ties go to the lower index. */
  int closest_axis() const;

  /* Length and squared length of v - this. */
  double distance(const MT_Vector3 &v) const;
  double distance2(const MT_Vector3 &v) const;
};

inline MT_Vector3 operator+(const MT_Vector3 &a, const MT_Vector3 &b)
{
  return MT_Vector3(a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}
inline MT_Vector3 operator-(const MT_Vector3 &a, const MT_Vector3 &b)
{
  return MT_Vector3(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}
inline MT_Vector3 operator-(const MT_Vector3 &a)
{
  return MT_Vector3(-a[0], -a[1], -a[2]);
}
inline MT_Vector3 operator*(const MT_Vector3 &a, double s)
{
  return MT_Vector3(a[0] * s, a[1] * s, a[2] * s);
}
inline MT_Vector3 operator*(double s, const MT_Vector3 &a)
{
  return a * s;
}
inline MT_Vector3 operator/(const MT_Vector3 &a, double s)
{
  return a * (1.0 / s);
}
/* Component-wise product. */
inline MT_Vector3 operator*(const MT_Vector3 &a, const MT_Vector3 &b)
{
  return MT_Vector3(a[0] * b[0], a[1] * b[1], a[2] * b[2]);
}

inline double MT_dot(const MT_Vector3 &a, const MT_Vector3 &b)
{
  return a.dot(b);
}
/* a . (b x c): the signed volume of the parallelepiped. */
inline double MT_triple(const MT_Vector3 &a, const MT_Vector3 &b, const MT_Vector3 &c)
{
  return a.dot(b.cross(c));
}
inline bool MT_fuzzy_equal(const MT_Vector3 &a, const MT_Vector3 &b)
{
  return (a - b).is_fuzzy_zero();
}

inline MT_Vector3 MT_Vector3::normalized() const
{
  return *this / length();
}
inline MT_Vector3 MT_Vector3::normalized_safe() const
{
  const double len = length();
  if (std::fabs(len) < MT_SAFE_LENGTH) {
    return MT_Vector3(1.0, 0.0, 0.0);
  }
  return *this / len;
}
inline int MT_Vector3::closest_axis() const
{
  const MT_Vector3 a = absolute();
  if (a[0] >= a[1]) {
    return a[0] >= a[2] ? 0 : 2;
  }
  return a[1] >= a[2] ? 1 : 2;
}
inline double MT_Vector3::distance(const MT_Vector3 &v) const
{
  return (v - *this).length();
}
inline double MT_Vector3::distance2(const MT_Vector3 &v) const
{
  return (v - *this).length2();
}
