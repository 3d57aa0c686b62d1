/*
 * Computes the singular value decomposition A = U * S * V transposed by the Golub-Reinsch method.
 * Householder reflections first reduce the matrix to a diagonal w and a superdiagonal rv1, then
 * the stored reflections are expanded into V and U, and shifted QR sweeps shrink rv1 until w alone
 * remains. Both entry points copy A into U if needed and run the same in-place routine, which
 * returns 0 on success and -2 when the iteration limit is reached, leaving the outputs half
 * finished.
 */
#include <cmath>
#include <cstring>

#include "Taskspace_Solver.h"

namespace Taskspace {

namespace {

// Factoring out the larger magnitude keeps the squares from overflowing or underflowing. For 3 and
// 4 the ratio is 0.75 and the result 4 * 1.25 = 5.
double hypotenuse(double a, double b)
{
  const double x = std::fabs(a), y = std::fabs(b);
  if (x > y) {
    const double r = y / x;
    return x * std::sqrt(1.0 + r * r);
  }
  // Reached with y zero only if both inputs are zero, where the ratio below would be 0 / 0.
  if (y == 0.0) {
    return 0.0;
  }
  const double r = x / y;
  return y * std::sqrt(1.0 + r * r);
}

double withSign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

struct Reflection {
  double scale = 0.0;
  double g = 0.0;
  double h = 0.0;
};

/* Householder set-up over x(from) .. x(to - 1), pivot x(from): scales them by the sum of their
 * magnitudes and leaves f - g in the pivot. A zero scale means nothing to reflect (g, h stay 0). */
template<typename At> Reflection reflection_begin(At x, int from, int to)
{
  Reflection r;
  for (int k = from; k < to; k++) {
    r.scale += std::fabs(x(k));
  }
  if (r.scale != 0.0) {
    double s = 0.0;
    for (int k = from; k < to; k++) {
      x(k) /= r.scale;
      s += x(k) * x(k);
    }
    const double f = x(from);
    // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. For (3, 4) the
    // scale is 7, f = 3/7, g = -5/7, h = -40/49 and the pivot becomes 8/7; scale * g = -5 is the
    // reduced entry.
    r.g = -withSign(std::sqrt(s), f);
    r.h = f * r.g - s;
    x(from) = f - r.g;
  }
  return r;
}

/* Golub-Reinsch on column-major storage: u (m x n, holding A on entry), w (n), v (n x n),
 * rv1 (n). */
int decompose(double *u, int m, int n, double *w, double *v, double *rv1, int maxIterations)
{
  auto a = [u, m](int r, int c) -> double & { return u[r + c * m]; };
  auto V = [v, n](int r, int c) -> double & { return v[r + c * n]; };
  double g = 0.0, scale = 0.0, anorm = 0.0;
  int l = 0;
  for (int i = 0; i < n; i++) {
    l = i + 1;
    // Stores the superdiagonal entry made by the row reflection of the previous round. For i = 0
    // it is zero, which the later sweeps depend on.
    rv1[i] = scale * g;
    g = scale = 0.0;
    if (i < m) {
      const Reflection r = reflection_begin([&a, i](int k) -> double & { return a(k, i); }, i, m);
      scale = r.scale;
      g = r.g;
      if (scale != 0.0) {
        const double h = r.h;
        for (int j = l; j < n; j++) {
          double sum = 0.0;
          for (int k = i; k < m; k++) {
            sum += a(k, i) * a(k, j);
          }
          const double fj = sum / h;
          for (int k = i; k < m; k++) {
            a(k, j) += fj * a(k, i);
          }
        }
        for (int k = i; k < m; k++) {
          a(k, i) *= scale;
        }
      }
    }
    w[i] = scale * g;
    g = scale = 0.0;
    if (i < m && i != n - 1) {
      const Reflection r = reflection_begin([&a, i](int k) -> double & { return a(i, k); }, l, n);
      scale = r.scale;
      g = r.g;
      if (scale != 0.0) {
        const double h = r.h;
        for (int k = l; k < n; k++) {
          // The part of rv1 beyond i serves as scratch space here; each of these entries gets its
          // real value when i reaches it.
          rv1[k] = a(i, k) / h;
        }
        for (int j = l; j < m; j++) {
          double sum = 0.0;
          for (int k = l; k < n; k++) {
            sum += a(j, k) * a(i, k);
          }
          for (int k = l; k < n; k++) {
            a(j, k) += sum * rv1[k];
          }
        }
        for (int k = l; k < n; k++) {
          a(i, k) *= scale;
        }
      }
    }
    // The largest diagonal plus superdiagonal magnitude is the yardstick for convergence: an entry
    // is negligible when adding it to anorm changes nothing.
    anorm = std::fmax(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
  }
  for (int i = n - 1; i >= 0; i--) {
    if (i < n - 1) {
      if (g != 0.0) {
        for (int j = l; j < n; j++) {
          V(j, i) = (a(i, j) / a(i, l)) / g;
        }
        for (int j = l; j < n; j++) {
          double s = 0.0;
          for (int k = l; k < n; k++) {
            s += a(i, k) * V(k, j);
          }
          for (int k = l; k < n; k++) {
            V(k, j) += s * V(k, i);
          }
        }
      }
      for (int j = l; j < n; j++) {
        V(i, j) = V(j, i) = 0.0;
      }
    }
    V(i, i) = 1.0;
    g = rv1[i];
    l = i;
  }
  for (int i = (m < n ? m : n) - 1; i >= 0; i--) {
    l = i + 1;
    g = w[i];
    for (int j = l; j < n; j++) {
      // This part of the row still held the row reflection, so V has to be built before the loop
      // clears it.
      a(i, j) = 0.0;
    }
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j < n; j++) {
        double s = 0.0;
        for (int k = l; k < m; k++) {
          s += a(k, i) * a(k, j);
        }
        const double f = (s / a(i, i)) * g;
        for (int k = i; k < m; k++) {
          a(k, j) += f * a(k, i);
        }
      }
      for (int j = i; j < m; j++) {
        a(j, i) *= g;
      }
    }
    else {
      // A zero diagonal entry has no usable reflection. The column is cleared and the addition
      // below turns it into a unit column.
      for (int j = i; j < m; j++) {
        a(j, i) = 0.0;
      }
    }
    a(i, i) += 1.0;
  }
  for (int k = n - 1; k >= 0; k--) {
    for (int its = 1;; its++) {
      bool flag = true;
      int nm = 0;
      for (l = k; l >= 0; l--) {
        nm = l - 1;
        // Looks upward for a place to split the matrix. Since rv1[0] is zero, this test succeeds
        // at l = 0 at the latest, before w[nm] would be read at index -1.
        if (std::fabs(rv1[l]) + anorm == anorm) {
          flag = false;
          break;
        }
        if (std::fabs(w[nm]) + anorm == anorm) {
          break;
        }
      }
      if (flag) {
        // w[l - 1] is negligible, so rotations of column nm against columns l to k remove rv1[l],
        // and the block splits there.
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; i++) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) {
            break;
          }
          g = w[i];
          double h = hypotenuse(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (int j = 0; j < m; j++) {
            const double y = a(j, nm), z = a(j, i);
            a(j, nm) = y * c + z * s;
            a(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[k];
      if (l == k) {
        if (z < 0.0) {
          w[k] = -z;
          for (int j = 0; j < n; j++) {
            V(j, k) = -V(j, k);
          }
        }
        break;
      }
      // Checked after the convergence test, so a value that has already settled is still accepted.
      // With a limit of 150 each value gets at most 149 sweeps.
      if (its >= maxIterations) {
        return -2;
      }
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      double h = rv1[k];
      // Derives the shift from the lower end of the block, which makes rv1[k] shrink quickly. The
      // divisors h and y are not negligible here, or the search above would have split the block.
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = hypotenuse(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + withSign(g, f))) - h)) / x;
      double c = 1.0, s = 1.0;
      for (int j = l; j <= nm; j++) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = hypotenuse(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        double *vj = v + j * n, *vi = v + i * n;
        for (int jj = 0; jj < n; jj++) {
          const double xv = vj[jj], zv = vi[jj];
          vj[jj] = xv * c + zv * s;
          vi[jj] = zv * c - xv * s;
        }
        z = hypotenuse(f, h);
        w[j] = z;
        // With z zero any rotation will do, so the previous c and s stay and the division is
        // avoided.
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        double *uj = u + j * m, *ui = u + i * m;
        for (int jj = 0; jj < m; jj++) {
          const double yu = uj[jj], zu = ui[jj];
          uj[jj] = yu * c + zu * s;
          ui[jj] = zu * c - yu * s;
        }
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  /* Decreasing order, columns of U and V following. */
  for (int i = 0; i < n; i++) {
    int best = i;
    for (int j = i + 1; j < n; j++) {
      if (w[j] > w[best]) {
        best = j;
      }
    }
    if (best != i) {
      std::swap(w[i], w[best]);
      for (int r = 0; r < m; r++) {
        std::swap(u[r + i * m], u[r + best * m]);
      }
      for (int r = 0; r < n; r++) {
        std::swap(v[r + i * n], v[r + best * n]);
      }
    }
  }
  return 0;
}

}  // namespace

// U may be the same object as A, which is then factored in place. S and work only grow, so a
// longer S keeps old entries past the first n, and callers should read just n values.
int singularValueDecomposition(const KINE::Matrix &A, KINE::Matrix &U, KINE::Vector &S,
                               KINE::Matrix &V, KINE::Vector &work, int maxIterations)
{
  const int m = A.rows(), n = A.cols();
  if (&U != &A) {
    U = A;
  }
  if (V.rows() != n || V.cols() != n) {
    V.resize(n, n);
  }
  if (S.size() < n) {
    S.resize(n);
  }
  if (work.size() < n) {
    work.resize(n);
  }
  if (n == 0) {
    return 0;
  }
  return decompose(U.data(), m, n, S.data(), V.data(), work.data(), maxIterations);
}

int singularValueDecomposition6(const double A[36], double U[36], double S[6], double V[36],
                                int maxIterations)
{
  double work[6];
  // U may also be A itself, and memcpy must not be given overlapping ranges.
  if (U != A) {
    std::memcpy(U, A, sizeof(double) * 36);
  }
  return decompose(U, 6, 6, S, V, work, maxIterations);
}

}  // namespace Taskspace
