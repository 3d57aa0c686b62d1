/* 3x3 double matrices as three row vectors; element [r][c] is component c of row r.
 * A matrix times a vector treats the vector as a column, a vector times a matrix as a row.
 * inverse() does not test for a singular matrix: callers avoid inverting one. */
#pragma once

#include "MT_Quaternion.h"
#include "MT_Vector3.h"

class MT_Mat3
{
public:
  MT_Mat3() {}
  /* Elements row after row. */
  MT_Mat3(double xx, double xy, double xz, double yx, double yy, double yz, double zx, double zy,
          double zz)
  {
    setValue(xx, xy, xz, yx, yy, yz, zx, zy, zz);
  }
  explicit MT_Mat3(const MT_Quaternion &q) { set_rotation(q); }
  MT_Mat3(const MT_Mat3 &) = default;
  MT_Mat3 &operator=(const MT_Mat3 &) = default;

  MT_Vector3 &operator[](int r) { return m_el[r]; }
  const MT_Vector3 &operator[](int r) const { return m_el[r]; }

  void setValue(double xx, double xy, double xz, double yx, double yy, double yz, double zx,
                double zy, double zz)
  {
    m_el[0].setValue(xx, xy, xz);
    m_el[1].setValue(yx, yy, yz);
    m_el[2].setValue(zx, zy, zz);
  }
  void set_identity() { setValue(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0); }

  MT_Mat3 transposed() const
  {
    return MT_Mat3(m_el[0][0], m_el[1][0], m_el[2][0], m_el[0][1], m_el[1][1], m_el[2][1],
                   m_el[0][2], m_el[1][2], m_el[2][2]);
  }
  void transpose() { *this = transposed(); }
  /* row 0 . (row 1 x row 2) */
  double determinant() const { return MT_triple(m_el[0], m_el[1], m_el[2]); }
  /* Adjugate over determinant. */
  MT_Mat3 inverse() const;

  /* this = this * m; m may be this matrix. */
  MT_Mat3 &operator*=(const MT_Mat3 &m);
  /* Multiplies column c by the c-th factor: this times diag(x, y, z). */
  void scale(double x, double y, double z);

  void set_rotation(const MT_Quaternion &q);
  /* Quaternion of a rotation matrix (Shoemake's trace method, largest diagonal first
   * when the trace is not positive). */
  MT_Quaternion get_rotation() const;

  /* Twelve values: the three columns one after another, each followed by a 0, as OpenGL
   * takes the upper 3x4 part of a matrix. */
  void get_gl_columns(float *m) const;
  void get_gl_doubles(double *m) const;

private:
  MT_Vector3 m_el[3];
};

inline MT_Vector3 operator*(const MT_Mat3 &m, const MT_Vector3 &v)
{
  return MT_Vector3(m[0].dot(v), m[1].dot(v), m[2].dot(v));
}
inline MT_Vector3 operator*(const MT_Vector3 &v, const MT_Mat3 &m)
{
  return MT_Vector3(v[0] * m[0][0] + v[1] * m[1][0] + v[2] * m[2][0],
                    v[0] * m[0][1] + v[1] * m[1][1] + v[2] * m[2][1],
                    v[0] * m[0][2] + v[1] * m[1][2] + v[2] * m[2][2]);
}
/* Inline: the IK solver multiplies bases for every segment of every iteration. */
inline MT_Mat3 operator*(const MT_Mat3 &a, const MT_Mat3 &b)
{
  MT_Mat3 p;
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      p[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    }
  }
  return p;
}
