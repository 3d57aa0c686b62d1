/* Decomposition of a wide, well-conditioned matrix through the eigenvectors of a a^T: the
 * m x m eigenproblem needs a handful of serial rotations where the bidiagonal sweeps on the
 * n x m transpose need about a hundred. Squaring the matrix squares its condition, so the
 * result is accepted only while the smallest singular value stays close enough to the
 * largest for it to match the backward-stable decomposition to rounding. */
#include "IK_QDampedSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

/* Householder reduction of the symmetric z to tridiagonal form: diagonal d, off-diagonal e
 * (e[i] couples i-1 and i, e[0] = 0); z becomes the accumulated orthogonal transform. */
static void ik_tridiagonalise(IK_QMatrix &z, double *d, double *e)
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
 * columns of z into eigenvectors. False when an eigenvalue fails to converge. */
static bool ik_tridiagonal_ql(IK_QMatrix &z, double *d, double *e)
{
  const int n = z.rows();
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
        r = std::sqrt(f * f + g * g);
        e[i + 1] = r;
        if (r == 0.0) {
          d[i + 1] -= p;
          e[m] = 0.0;
          break;
        }
        const double inv = 1.0 / r;
        s = f * inv;
        c = g * inv;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        for (int k = 0; k < n; k++) {
          const double zi = z[k][i], zi1 = z[k][i + 1];
          z[k][i + 1] = s * zi + c * zi1;
          z[k][i] = c * zi - s * zi1;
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

static double ik_dot(const double *x, const double *y, int n)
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

bool IK_gram_decompose(const IK_QMatrix &a, IK_QMatrix &u, IK_QVector &w, IK_QMatrix &v,
                       IK_QMatrix &b, IK_QVector &scratch, double min_ratio)
{
  const int m = a.rows();
  const int n = a.cols();
  if (m == 0 || m > n) {
    return false;
  }
  u.resize(m, m);
  v.resize(n, m);
  w.resize(m);
  scratch.resize(m);

  for (int p = 0; p < m; p++) {
    for (int q = 0; q <= p; q++) {
      u[p][q] = u[q][p] = ik_dot(a[p], a[q], n);
    }
  }
  double *d = &w[0];
  double *e = &scratch[0];
  ik_tridiagonalise(u, d, e);
  if (!ik_tridiagonal_ql(u, d, e)) {
    return false;
  }

  /* b = u^T a, rows along memory; its row lengths give the singular values more accurately
   * than the square roots of the eigenvalues (an error in u changes them only to second
   * order). */
  b.resize(m, n);
  for (int i = 0; i < m; i++) {
    double *bi = b[i];
    const double f0 = u[0][i];
    const double *a0 = a[0];
    for (int j = 0; j < n; j++) {
      bi[j] = f0 * a0[j];
    }
    for (int r = 1; r < m; r++) {
      const double f = u[r][i];
      const double *ar = a[r];
      for (int j = 0; j < n; j++) {
        bi[j] += f * ar[j];
      }
    }
    w[i] = std::sqrt(ik_dot(bi, bi, n));
  }
  double largest = 0.0;
  for (int i = 0; i < m; i++) {
    if (!std::isfinite(w[i])) {
      return false;
    }
    largest = std::max(largest, w[i]);
  }
  for (int i = 0; i < m; i++) {
    if (!(w[i] > min_ratio * largest) || !(w[i] > 1e-150)) {
      return false;
    }
  }
  for (int i = 0; i < m; i++) {
    const double inv = 1.0 / w[i];
    const double *bi = b[i];
    for (int j = 0; j < n; j++) {
      v[j][i] = bi[j] * inv;
    }
  }

  for (int i = 0; i + 1 < m; i++) {
    int best = i;
    for (int k = i + 1; k < m; k++) {
      if (w[k] > w[best]) {
        best = k;
      }
    }
    if (best != i) {
      std::swap(w[i], w[best]);
      for (int r = 0; r < m; r++) {
        std::swap(u[r][i], u[r][best]);
      }
      for (int j = 0; j < n; j++) {
        std::swap(v[j][i], v[j][best]);
      }
    }
  }
  return true;
}
