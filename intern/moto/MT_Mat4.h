/* 4x4 double matrices as four row vectors; element [r][c] is component c of row r. */
#pragma once

#include "MT_Vector4.h"

class MT_Mat4
{
public:
  MT_Mat4() {}
  /* Elements row after row. */
  explicit MT_Mat4(const double *rows)
  {
    for (int r = 0; r < 4; r++) {
      m_el[r] = MT_Vector4(rows + 4 * r);
    }
  }
  MT_Mat4(const MT_Mat4 &) = default;
  MT_Mat4 &operator=(const MT_Mat4 &) = default;

  MT_Mat4(double a00, double a01, double a02, double a03, double a10, double a11, double a12,
          double a13, double a20, double a21, double a22, double a23, double a30, double a31,
          double a32, double a33)
  {
    m_el[0].setValue(a00, a01, a02, a03);
    m_el[1].setValue(a10, a11, a12, a13);
    m_el[2].setValue(a20, a21, a22, a23);
    m_el[3].setValue(a30, a31, a32, a33);
  }

  MT_Vector4 &operator[](int r) { return m_el[r]; }
  const MT_Vector4 &operator[](int r) const { return m_el[r]; }

  /* Sixteen floats column after column, out[4c + r] = [r][c]: the order OpenGL takes. */
  void getColumnMajorFloats(float *out) const
  {
    for (int c = 0; c < 4; c++) {
      for (int r = 0; r < 4; r++) {
        out[4 * c + r] = float(m_el[r][c]);
      }
    }
  }

  /* this = this * m. */
  MT_Mat4 &operator*=(const MT_Mat4 &m);

  /* Crout decomposition without row exchanges. A zero pivot leaves the matrix as it was
   * rather than filling it with infinities. */
  void invert();

private:
  MT_Vector4 m_el[4];
};

MT_Mat4 operator*(const MT_Mat4 &a, const MT_Mat4 &b);
/* Component r is row r dotted with v. */
MT_Vector4 operator*(const MT_Mat4 &m, const MT_Vector4 &v);
