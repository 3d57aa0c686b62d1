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

private:
  MT_Vector4 m_el[4];
};
