/*
 * Multiplies 4x4 matrices with each other and with column vectors, and inverts a matrix in place.
 * The inversion splits a copy into a lower and a unit upper triangle, inverts each and multiplies
 * them back in reverse order. Rows are not exchanged, so a zero pivot ends it with the matrix as
 * it was, even where an inverse exists.
 */
#include "MT_Mat4.h"

// The product is complete in a separate matrix before the assignment, so m may be this matrix.
MT_Mat4 &MT_Mat4::operator*=(const MT_Mat4 &m)
{
  *this = *this * m;
  return *this;
}

MT_Mat4 operator*(const MT_Mat4 &a, const MT_Mat4 &b)
{
  MT_Mat4 out;
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      double sum = 0.0;
      for (int k = 0; k < 4; k++) {
        sum += a[r][k] * b[k][c];
      }
      out[r][c] = sum;
    }
  }
  return out;
}

MT_Vector4 operator*(const MT_Mat4 &m, const MT_Vector4 &v)
{
  return MT_Vector4(m[0].dot(v), m[1].dot(v), m[2].dot(v), m[3].dot(v));
}

void MT_Mat4::invert()
{
  /* Work on a copy: the matrix only changes once every pivot proved non-zero. */
  double a[4][4];
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      a[r][c] = m_el[r][c];
    }
  }
  if (a[0][0] == 0.0) {
    return;
  }
  // Column 0 already is the first column of L, so the first step only has to scale row 0 into U.
  for (int c = 1; c < 4; c++) {
    a[0][c] /= a[0][0];
  }
  // Step i finishes column i of L, then row i of U. The sums read only columns and rows below i,
  // which are final by then, and the row needs the new pivot a[i][i] as its divisor.
  for (int i = 1; i < 4; i++) {
    for (int r = i; r < 4; r++) {
      double sum = 0.0;
      for (int k = 0; k < i; k++) {
        sum += a[r][k] * a[k][i];
      }
      a[r][i] -= sum;
    }
    if (a[i][i] == 0.0) {
      return;
    }
    for (int c = i + 1; c < 4; c++) {
      double sum = 0.0;
      for (int k = 0; k < i; k++) {
        sum += a[i][k] * a[k][c];
      }
      a[i][c] = (a[i][c] - sum) / a[i][i];
    }
  }
  /* a now holds L (diagonal and below) and the unit upper U (above the diagonal). */
  double linv[4][4] = {}, uinv[4][4] = {};
  // Forward substitution: going down the column, linv[k][c] is final for every k < r when row r
  // needs it.
  for (int c = 0; c < 4; c++) {
    linv[c][c] = 1.0 / a[c][c];
    for (int r = c + 1; r < 4; r++) {
      double sum = 0.0;
      for (int k = c; k < r; k++) {
        sum += a[r][k] * linv[k][c];
      }
      linv[r][c] = -sum / a[r][r];
    }
  }
  for (int c = 0; c < 4; c++) {
    uinv[c][c] = 1.0;
    // Goes up from the diagonal because row r needs the rows below it. U has ones on its diagonal,
    // so nothing is divided.
    for (int r = c - 1; r >= 0; r--) {
      double sum = 0.0;
      for (int k = r + 1; k <= c; k++) {
        sum += a[r][k] * uinv[k][c];
      }
      uinv[r][c] = -sum;
    }
  }
  // M = L U, so the inverse is uinv times linv, in that order. This is the first write to the
  // matrix itself.
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      double sum = 0.0;
      for (int k = 0; k < 4; k++) {
        sum += uinv[r][k] * linv[k][c];
      }
      m_el[r][c] = sum;
    }
  }
}
