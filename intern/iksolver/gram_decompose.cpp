/* Decomposition of a wide, well-conditioned matrix through the eigenvectors of a a^T: the
 * m x m eigenproblem needs a handful of serial rotations where the bidiagonal sweeps on the
 * n x m transpose need about a hundred. Squaring the matrix squares its condition, so the
 * result is accepted only while the smallest singular value stays close enough to the
 * largest for it to match the backward-stable decomposition to rounding. */
#include "IK_QDampedSystem.h"

#include "CPU_features.h"

#include <algorithm>
#include <cmath>
#include <utility>

/* Four doubles, loaded and stored at any double's alignment. */
typedef double ik_v4d __attribute__((vector_size(32), aligned(8), may_alias));

/* The task rows the fixed work space holds; taller systems take the general path. */
static constexpr int IK_GRAM_MAX_ROWS = 12;

/* Householder reduction of the symmetric z to tridiagonal form: diagonal d, off-diagonal e
 * (e[i] couples i-1 and i, e[0] = 0); z becomes the accumulated orthogonal transform. */
[[gnu::always_inline]] static inline void ik_tridiagonalise(IK_QMatrix &z, double *d, double *e)
{
  const int n = z.rows();
  for (int i = n - 1; i > 0; i--) {
    const int l = i - 1;
    double h = 0.0;
    if (l > 0) {
      double scale = 0.0;
      for (int k = 0; k <= l; k++) {
        scale += std::fabs(z[i][k]);
      }
      if (scale == 0.0) {
        e[i] = z[i][l];
      } else {
        const double inv_scale = 1.0 / scale;
        for (int k = 0; k <= l; k++) {
          z[i][k] *= inv_scale;
          h += z[i][k] * z[i][k];
        }
        double f = z[i][l];
        double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        e[i] = scale * g;
        h -= f * g;
        z[i][l] = f - g;
        f = 0.0;
        const double inv_h = 1.0 / h;
        for (int j = 0; j <= l; j++) {
          z[j][i] = z[i][j] * inv_h;
          g = 0.0;
          for (int k = 0; k <= j; k++) {
            g += z[j][k] * z[i][k];
          }
          for (int k = j + 1; k <= l; k++) {
            g += z[k][j] * z[i][k];
          }
          e[j] = g * inv_h;
          f += e[j] * z[i][j];
        }
        const double hh = f / (h + h);
        for (int j = 0; j <= l; j++) {
          f = z[i][j];
          e[j] = g = e[j] - hh * f;
          for (int k = 0; k <= j; k++) {
            z[j][k] -= f * e[k] + g * z[i][k];
          }
        }
      }
    } else {
      e[i] = z[i][l];
    }
    d[i] = h;
  }
  d[0] = 0.0;
  e[0] = 0.0;
  for (int i = 0; i < n; i++) {
    const int l = i - 1;
    if (d[i] != 0.0) {
      for (int j = 0; j <= l; j++) {
        double g = 0.0;
        for (int k = 0; k <= l; k++) {
          g += z[i][k] * z[k][j];
        }
        for (int k = 0; k <= l; k++) {
          z[k][j] -= g * z[k][i];
        }
      }
    }
    d[i] = z[i][i];
    z[i][i] = 1.0;
    for (int j = 0; j <= l; j++) {
      z[j][i] = z[i][j] = 0.0;
    }
  }
}

/* Implicit QL with Wilkinson-like shifts on the tridiagonal (d, e from above), rotating the
 * rows of zt (the transpose of the accumulated transform, so that each rotation runs along
 * memory) into eigenvectors. False when an eigenvalue fails to converge. */
[[gnu::always_inline]] static inline bool ik_tridiagonal_ql(int n, double (*zt)[IK_GRAM_MAX_ROWS], double *d, double *e)
{
  const double eps = 0x1p-52;
  for (int i = 1; i < n; i++) {
    e[i - 1] = e[i];
  }
  e[n - 1] = 0.0;
  for (int l = 0; l < n; l++) {
    int iterations = 0;
    int m;
    do {
      for (m = l; m < n - 1; m++) {
        if (std::fabs(e[m]) <= eps * (std::fabs(d[m]) + std::fabs(d[m + 1]))) {
          break;
        }
      }
      if (m == l) {
        break;
      }
      if (iterations++ == 60) {
        return false;
      }
      double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
      double r = std::sqrt(g * g + 1.0);
      g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
      double s = 1.0, c = 1.0, p = 0.0;
      int i;
      for (i = m - 1; i >= l; i--) {
        const double f = s * e[i];
        const double b = c * e[i];
        const double q = f * f + g * g;
        r = std::sqrt(q);
        e[i + 1] = r;
        if (r == 0.0) {
          d[i + 1] -= p;
          e[m] = 0.0;
          break;
        }
        /* sqrt(q) / q: the root and the division both wait only on q, so they overlap instead
         * of queueing on the rotation chain, the serial part of the sweep. The plain quotient
         * where 1 / q would overflow or go subnormal. */
        const double inv = q > 0x1p-1000 && q < 0x1p1000 ? r * (1.0 / q) : 1.0 / r;
        s = f * inv;
        c = g * inv;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        double *__restrict zi = zt[i];
        double *__restrict zi1 = zt[i + 1];
        for (int k = 0; k < n; k++) {
          const double a0 = zi[k], a1 = zi1[k];
          zi1[k] = s * a0 + c * a1;
          zi[k] = c * a0 - s * a1;
        }
      }
      if (r == 0.0 && i >= l) {
        continue;
      }
      d[l] -= p;
      e[l] = g;
      e[m] = 0.0;
    } while (true);
  }
  return true;
}

[[gnu::always_inline]] static inline double ik_dot(const double *__restrict x, const double *__restrict y, int n)
{
  /* Partial sums shorten the chain of dependent additions. */
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int j = 0;
  for (; j + 3 < n; j += 4) {
    s0 += x[j] * y[j];
    s1 += x[j + 1] * y[j + 1];
    s2 += x[j + 2] * y[j + 2];
    s3 += x[j + 3] * y[j + 3];
  }
  for (; j < n; j++) {
    s0 += x[j] * y[j];
  }
  return (s0 + s1) + (s2 + s3);
}

[[gnu::always_inline]] static inline bool ik_gram_decompose(const IK_QMatrix &a, IK_QMatrix &u,
                                                            IK_QVector &w, IK_QMatrix &b,
                                                            IK_QMatrix &scratch, double min_ratio)
{
  const int m = a.rows();
  const int n = a.cols();
  if (m == 0 || m > n || m > IK_GRAM_MAX_ROWS) {
    return false;
  }
  u.resize(m, m);
  w.resize(m);
  scratch.resize(m, n);
  b.resize(m, n);

  for (int p = 0; p < m; p++) {
    for (int q = 0; q <= p; q++) {
      u[p][q] = u[q][p] = ik_dot(a[p], a[q], n);
    }
  }
  double d[IK_GRAM_MAX_ROWS], e[IK_GRAM_MAX_ROWS];
  ik_tridiagonalise(u, d, e);
  double zt[IK_GRAM_MAX_ROWS][IK_GRAM_MAX_ROWS];
  for (int r = 0; r < m; r++) {
    for (int c = 0; c < m; c++) {
      zt[c][r] = u[r][c];
    }
  }
  if (!ik_tridiagonal_ql(m, zt, d, e)) {
    return false;
  }

  /* Row i of scratch is eigenvector i applied to a; its length gives the singular value more
   * accurately than the square root of the eigenvalue (an error in the vector changes it only
   * to second order). */
  double sv[IK_GRAM_MAX_ROWS];
  double largest = 0.0;
  for (int i = 0; i < m; i++) {
    double *__restrict bi = scratch[i];
    const double *__restrict zi = zt[i];
    const double *__restrict a0 = a[0];
    const double f0 = zi[0];
    for (int j = 0; j < n; j++) {
      bi[j] = f0 * a0[j];
    }
    /* The other rows four columns at a time, summed in registers in the plain loop's order. */
    int j = 0;
    for (; j + 3 < n; j += 4) {
      ik_v4d sum = *reinterpret_cast<const ik_v4d *>(bi + j);
      for (int r = 1; r < m; r++) {
        sum += zi[r] * *reinterpret_cast<const ik_v4d *>(a[r] + j);
      }
      *reinterpret_cast<ik_v4d *>(bi + j) = sum;
    }
    for (; j < n; j++) {
      for (int r = 1; r < m; r++) {
        bi[j] += zi[r] * a[r][j];
      }
    }
    sv[i] = std::sqrt(ik_dot(bi, bi, n));
    if (!std::isfinite(sv[i])) {
      return false;
    }
    largest = std::max(largest, sv[i]);
  }
  for (int i = 0; i < m; i++) {
    if (!(sv[i] > min_ratio * largest) || !(sv[i] > 1e-150)) {
      return false;
    }
  }

  /* Descending order, ties kept in eigenvalue order. */
  int order[IK_GRAM_MAX_ROWS];
  for (int i = 0; i < m; i++) {
    order[i] = i;
  }
  for (int i = 1; i < m; i++) {
    const int key = order[i];
    int k = i;
    for (; k > 0 && sv[order[k - 1]] < sv[key]; k--) {
      order[k] = order[k - 1];
    }
    order[k] = key;
  }
  /* b becomes v transposed: the rows scaled to unit length, each written once in its place. */
  for (int c = 0; c < m; c++) {
    const int i = order[c];
    const double inv = 1.0 / sv[i];
    const double *__restrict si = scratch[i];
    double *__restrict bc = b[c];
    for (int j = 0; j < n; j++) {
      bc[j] = si[j] * inv;
    }
    w[c] = sv[i];
    for (int k = 0; k < m; k++) {
      u[k][c] = zt[i][k];
    }
  }
  return true;
}

/* The same code compiled for processors with AVX2 and FMA, chosen at run time: the products
 * and dot products above are most of an IK iteration. */
#if CPU_AVX2_VARIANTS
CPU_TARGET_AVX2_FMA static bool ik_gram_decompose_avx2(const IK_QMatrix &a, IK_QMatrix &u,
                                                       IK_QVector &w, IK_QMatrix &vt,
                                                       IK_QMatrix &scratch, double min_ratio)
{
  return ik_gram_decompose(a, u, w, vt, scratch, min_ratio);
}
#endif

bool IK_gram_decompose(const IK_QMatrix &a, IK_QMatrix &u, IK_QVector &w, IK_QMatrix &vt,
                       IK_QMatrix &scratch, double min_ratio)
{
#if CPU_AVX2_VARIANTS
  if (CPU_has_avx2_fma()) {
    return ik_gram_decompose_avx2(a, u, w, vt, scratch, min_ratio);
  }
#endif
  return ik_gram_decompose(a, u, w, vt, scratch, min_ratio);
}
