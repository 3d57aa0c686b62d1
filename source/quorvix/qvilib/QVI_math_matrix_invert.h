/* The 4x4 Gauss-Jordan inverse, inline so that callers inverting many matrices in a loop let the
 * processor overlap them. Included by QVI_math_matrix.h; include that instead.
 *
 * Each row of the matrix and of the growing inverse is one 4-float vector. Step i finds the
 * pivot row r (the first largest |t[k][i]| for k >= i), exchanges rows r and i with selects,
 * divides row i by the pivot and subtracts f = t[k][i] times it from every other row k. Each
 * element sees exactly the divisions, products and differences of the element-wise loops, in the
 * same order, so the results are bit for bit those of the scalar form. */
#pragma once

#include <cmath>
#include <cstring>

typedef float QVI_m4_row __attribute__((vector_size(16)));

template <int I> inline bool qvi_m4_invert_step(QVI_m4_row t[4], QVI_m4_row b[4])
{
  int r = I;
  float best = std::fabs(t[I][I]);
#pragma GCC unroll 4
  for (int k = I + 1; k < 4; k++) {
    const float v = std::fabs(t[k][I]);
    const bool larger = v > best;
    best = larger ? v : best;
    r = larger ? k : r;
  }
#pragma GCC unroll 4
  for (int k = I + 1; k < 4; k++) {
    const bool exchange = r == k;
    const QVI_m4_row ti = t[I], bi = b[I];
    t[I] = exchange ? t[k] : ti;
    b[I] = exchange ? b[k] : bi;
    t[k] = exchange ? ti : t[k];
    b[k] = exchange ? bi : b[k];
  }
  const float pivot = t[I][I];
  if (pivot == 0.0f) {
    return false;
  }
  const QVI_m4_row pt = t[I] / pivot;
  const QVI_m4_row pb = b[I] / pivot;
  t[I] = pt;
  b[I] = pb;
#pragma GCC unroll 4
  for (int k = 0; k < 4; k++) {
    if (k != I) {
      const float f = t[k][I];
      t[k] = t[k] - f * pt;
      b[k] = b[k] - f * pb;
    }
  }
  return true;
}

inline int QVI_m4_invert(float inv[4][4], const float m[4][4])
{
  QVI_m4_row t[4], b[4];
  std::memcpy(t, m, sizeof(t));
  b[0] = QVI_m4_row{1.0f, 0.0f, 0.0f, 0.0f};
  b[1] = QVI_m4_row{0.0f, 1.0f, 0.0f, 0.0f};
  b[2] = QVI_m4_row{0.0f, 0.0f, 1.0f, 0.0f};
  b[3] = QVI_m4_row{0.0f, 0.0f, 0.0f, 1.0f};
  const bool ok = qvi_m4_invert_step<0>(t, b) && qvi_m4_invert_step<1>(t, b) &&
                  qvi_m4_invert_step<2>(t, b) && qvi_m4_invert_step<3>(t, b);
  std::memcpy(inv, b, sizeof(b));
  return ok ? 1 : 0;
}
