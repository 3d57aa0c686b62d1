/*
 * Solves the linearised goal equations J * dtheta = beta for damped joint steps. arm sizes and
 * resets a system, the goals fill its rows, and invert decomposes J into singular values and
 * vectors before turning them into steps. The decomposition has several routes, picked by the
 * shape of J and by how far its singular values spread, and they all leave m_U, m_w and m_V_rows
 * for damped_solve. freeze then takes a degree of freedom out between two inversions, and
 * solve_secondary adds steps from a second system that the primary goals do not feel, to first
 * order.
 */
#include "IK_QDampedSystem.h"

#include "CPU_features.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

// Negative means that no failure is armed.
static int ik_allocations_until_failure = -1;

// Counts only resizes that change the shape: with 0 the next one throws, with 2 two succeed and
// the third throws. The counter is then back at -1, so a single failure is raised.
void IK_QMatrix::fail_allocation_after(int n)
{
  ik_allocations_until_failure = n;
}

// Existing values are not cleared or rearranged for the new shape, so a caller that needs zeros
// must fill. The shape is recorded last, so a throw leaves the old one in place.
void IK_QMatrix::resize(int rows, int cols)
{
  if (rows == m_rows && cols == m_cols) {
    return;
  }
  if (ik_allocations_until_failure >= 0 && ik_allocations_until_failure-- == 0) {
    throw std::bad_alloc();
  }
  m_data.resize(std::size_t(rows) * std::size_t(cols));
  m_rows = rows;
  m_cols = cols;
}

void IK_QMatrix::fill(double value)
{
  std::fill(m_data.begin(), m_data.end(), value);
}

// out must not be a, because resizing it would change the shape being read.
void IK_QMatrix::transpose(const IK_QMatrix &a, IK_QMatrix &out)
{
  out.resize(a.m_cols, a.m_rows);
  for (int r = 0; r < a.m_rows; r++) {
    for (int c = 0; c < a.m_cols; c++) {
      out[c][r] = a[r][c];
    }
  }
}

// out must be neither a nor b, since it is cleared before they are read. The loop order runs along
// the rows of b and out instead of down their columns.
void IK_QMatrix::multiply(const IK_QMatrix &a, const IK_QMatrix &b, IK_QMatrix &out)
{
  out.resize(a.m_rows, b.m_cols);
  out.fill(0.0);
  for (int r = 0; r < a.m_rows; r++) {
    double *row = out[r];
    for (int k = 0; k < a.m_cols; k++) {
      const double v = a[r][k];
      const double *brow = b[k];
      for (int c = 0; c < b.m_cols; c++) {
        row[c] += v * brow[c];
      }
    }
  }
}

void IK_QVector::fill(double value)
{
  std::fill(m_data.begin(), m_data.end(), value);
}

/* Givens rotation zeroing g against f; a zero hypotenuse gives a null rotation instead of a
 * division by zero. */
static double ik_givens(double f, double g, double &cs, double &sn)
{
  const double t = std::sqrt(f * f + g * g);
  if (t == 0.0) {
    cs = 0.0;
    sn = 0.0;
  } else {
    const double inv = 1.0 / t;
    cs = f * inv;
    sn = g * inv;
  }
  return t;
}

/* Golub-Kahan-Reinsch: Householder bidiagonalisation, then implicitly shifted QR. */
static void ik_svd_gkr(IK_QMatrix &A, IK_QMatrix &U, IK_QVector &s, IK_QMatrix &V,
                       IK_QVector &work, IK_QVector &e, int max_passes)
{
  const int m = A.rows();
  const int n = A.cols();
  U.resize(m, n);
  V.resize(n, n);
  s.resize(n);
  e.resize(n);
  work.resize(m);
  if (n == 0) {
    return;
  }

  // Numbers of column and row reflectors. A 6 x 3 matrix takes 3 and 1; a 3 x 3 one takes 2 and 1,
  // and its last diagonal entry is picked up as it stands after the loop.
  const int nct = std::min(m - 1, n);
  const int nrt = std::max(0, std::min(n - 2, m));
  for (int k = 0; k < std::max(nct, nrt); k++) {
    if (k < nct) {
      double norm2 = 0.0;
      for (int i = k; i < m; i++) {
        norm2 += A[i][k] * A[i][k];
      }
      s[k] = std::sqrt(norm2);
      if (s[k] != 0.0) {
        // Giving the norm the sign of the diagonal entry makes the scaled entry non-negative, so
        // adding 1 cannot cancel. It ends up at 1 or more and serves as a divisor further down.
        if (A[k][k] < 0.0) {
          s[k] = -s[k];
        }
        const double inv = 1.0 / s[k];
        for (int i = k; i < m; i++) {
          A[i][k] *= inv;
        }
        A[k][k] += 1.0;
      }
      s[k] = -s[k];
    }
    for (int j = k + 1; j < n; j++) {
      if (k < nct && s[k] != 0.0) {
        double t = 0.0;
        for (int i = k; i < m; i++) {
          t += A[i][k] * A[i][j];
        }
        t = -t / A[k][k];
        for (int i = k; i < m; i++) {
          A[i][j] += t * A[i][k];
        }
      }
      // Row k is kept in e, from which the row reflector below is built.
      e[j] = A[k][j];
    }
    if (k < nct) {
      for (int i = k; i < m; i++) {
        U[i][k] = A[i][k];
      }
    }
    // The same reduction for row k, right of the superdiagonal. The reflector is saved in V, to be
    // expanded once the bidiagonal form is complete.
    if (k < nrt) {
      double norm2 = 0.0;
      for (int i = k + 1; i < n; i++) {
        norm2 += e[i] * e[i];
      }
      e[k] = std::sqrt(norm2);
      if (e[k] != 0.0) {
        if (e[k + 1] < 0.0) {
          e[k] = -e[k];
        }
        const double inv = 1.0 / e[k];
        for (int i = k + 1; i < n; i++) {
          e[i] *= inv;
        }
        e[k + 1] += 1.0;
      }
      e[k] = -e[k];
      if (k + 1 < m && e[k] != 0.0) {
        for (int i = k + 1; i < m; i++) {
          work[i] = 0.0;
        }
        for (int j = k + 1; j < n; j++) {
          for (int i = k + 1; i < m; i++) {
            work[i] += e[j] * A[i][j];
          }
        }
        for (int j = k + 1; j < n; j++) {
          const double t = -e[j] / e[k + 1];
          for (int i = k + 1; i < m; i++) {
            A[i][j] += t * work[i];
          }
        }
      }
      for (int i = k + 1; i < n; i++) {
        V[i][k] = e[i];
      }
    }
  }

  int p = std::min(n, m + 1);
  if (nct < n) {
    s[nct] = A[nct][nct];
  }
  if (m < p) {
    s[p - 1] = 0.0;
  }
  if (nrt + 1 < p) {
    e[nrt] = A[nrt][p - 1];
  }
  e[p - 1] = 0.0;

  // Columns without a reflector start as unit vectors. U[j][j] exists for each of them because
  // decompose passes matrices with at least as many rows as columns.
  for (int j = nct; j < n; j++) {
    for (int i = 0; i < m; i++) {
      U[i][j] = 0.0;
    }
    U[j][j] = 1.0;
  }
  // Expands the stored reflectors into U from last to first. Column k still holds its reflector
  // while the later columns are updated, and only then becomes a column of U.
  for (int k = nct - 1; k >= 0; k--) {
    if (s[k] != 0.0) {
      for (int j = k + 1; j < n; j++) {
        double t = 0.0;
        for (int i = k; i < m; i++) {
          t += U[i][k] * U[i][j];
        }
        t = -t / U[k][k];
        for (int i = k; i < m; i++) {
          U[i][j] += t * U[i][k];
        }
      }
      for (int i = k; i < m; i++) {
        U[i][k] = -U[i][k];
      }
      U[k][k] = 1.0 + U[k][k];
      /* Everything above the diagonal, U[k-1][k] included: U keeps whatever an earlier
       * decomposition left in it, and the next column's update reads that entry. */
      for (int i = 0; i < k; i++) {
        U[i][k] = 0.0;
      }
    } else {
      for (int i = 0; i < m; i++) {
        U[i][k] = 0.0;
      }
      U[k][k] = 1.0;
    }
  }
  for (int k = n - 1; k >= 0; k--) {
    if (k < nrt && e[k] != 0.0) {
      for (int j = k + 1; j < n; j++) {
        double t = 0.0;
        for (int i = k + 1; i < n; i++) {
          t += V[i][k] * V[i][j];
        }
        t = -t / V[k + 1][k];
        for (int i = k + 1; i < n; i++) {
          V[i][j] += t * V[i][k];
        }
      }
    }
    for (int i = 0; i < n; i++) {
      V[i][k] = 0.0;
    }
    V[k][k] = 1.0;
  }

  // p shrinks as values are finished, while pp keeps the last index for the sorting.
  const int pp = p - 1;
  static const double eps = std::pow(2.0, -52.0);
  // Each pass does one thing: deflate, split, sweep, or finish the last value and shorten the
  // active range. max_passes bounds all passes together; when it runs out, the remaining values
  // stay as they are.
  for (int pass = 0; p > 0 && pass < max_passes; pass++) {
    int k, kase;
    // Looks from the end for a negligible superdiagonal entry; the active block starts just after
    // it, or at 0 when none is found and k ends at -1.
    for (k = p - 2; k >= 0; k--) {
      if (std::fabs(e[k]) <= eps * (std::fabs(s[k]) + std::fabs(s[k + 1]))) {
        e[k] = 0.0;
        break;
      }
    }
    // The last value stands alone. With p == 1 the search does not run and k is -1, which also
    // lands here.
    if (k == p - 2) {
      kase = 4;
    } else {
      int ks;
      // Looks for a negligible diagonal entry inside the block. None means an ordinary sweep, one
      // at the end is deflated, and one in between splits the block.
      for (ks = p - 1; ks > k; ks--) {
        const double t = (ks != p ? std::fabs(e[ks]) : 0.0) +
                         (ks != k + 1 ? std::fabs(e[ks - 1]) : 0.0);
        if (std::fabs(s[ks]) <= eps * t) {
          s[ks] = 0.0;
          break;
        }
      }
      if (ks == k) {
        kase = 3;
      } else if (ks == p - 1) {
        kase = 1;
      } else {
        kase = 2;
        k = ks;
      }
    }
    k++;

    double cs, sn;
    switch (kase) {
    case 1: { /* deflate a negligible s[p-1] */
      double f = e[p - 2];
      e[p - 2] = 0.0;
      // Rotates the leftover superdiagonal entry upwards until it leaves the block. These
      // rotations act on columns, so V takes them.
      for (int j = p - 2; j >= k; j--) {
        s[j] = ik_givens(s[j], f, cs, sn);
        if (j != k) {
          f = -sn * e[j - 1];
          e[j - 1] = cs * e[j - 1];
        }
        for (int i = 0; i < n; i++) {
          const double t = cs * V[i][j] + sn * V[i][p - 1];
          V[i][p - 1] = -sn * V[i][j] + cs * V[i][p - 1];
          V[i][j] = t;
        }
      }
      break;
    }
    case 2: { /* split at a negligible s[k-1] */
      double f = e[k - 1];
      e[k - 1] = 0.0;
      // Here the leftover entry moves along the row instead, so the rotations go into U.
      for (int j = k; j < p; j++) {
        s[j] = ik_givens(s[j], f, cs, sn);
        f = -sn * e[j];
        e[j] = cs * e[j];
        for (int i = 0; i < m; i++) {
          const double t = cs * U[i][j] + sn * U[i][k - 1];
          U[i][k - 1] = -sn * U[i][j] + cs * U[i][k - 1];
          U[i][j] = t;
        }
      }
      break;
    }
    case 3: { /* one shifted QR sweep */
      // Dividing by the largest entry involved keeps the squares in the shift from overflowing or
      // vanishing.
      const double scale = std::max(
          {std::fabs(s[p - 1]), std::fabs(s[p - 2]), std::fabs(e[p - 2]), std::fabs(s[k]),
           std::fabs(e[k])});
      const double sp = s[p - 1] / scale;
      const double spm1 = s[p - 2] / scale;
      const double epm1 = e[p - 2] / scale;
      const double sk = s[k] / scale;
      const double ek = e[k] / scale;
      const double b = ((spm1 + sp) * (spm1 - sp) + epm1 * epm1) / 2.0;
      const double c = (sp * epm1) * (sp * epm1);
      double shift = 0.0;
      // The shift comes from the trailing 2 x 2 block and speeds up convergence. The root takes
      // the sign of b, so the sum in the divisor does not cancel; with b and c both 0 it would be
      // 0 / 0.
      if (b != 0.0 || c != 0.0) {
        shift = std::sqrt(b * b + c);
        if (b < 0.0) {
          shift = -shift;
        }
        shift = c / (b + shift);
      }
      double f = (sk + sp) * (sk - sp) + shift;
      double g = sk * ek;
      // The first rotation creates an entry outside the bidiagonal, and each following pair pushes
      // it one place down until it drops off the end. Column rotations go into V, row rotations
      // into U.
      for (int j = k; j < p - 1; j++) {
        double t = ik_givens(f, g, cs, sn);
        if (j != k) {
          e[j - 1] = t;
        }
        f = cs * s[j] + sn * e[j];
        e[j] = cs * e[j] - sn * s[j];
        g = sn * s[j + 1];
        s[j + 1] = cs * s[j + 1];
        for (int i = 0; i < n; i++) {
          t = cs * V[i][j] + sn * V[i][j + 1];
          V[i][j + 1] = -sn * V[i][j] + cs * V[i][j + 1];
          V[i][j] = t;
        }
        s[j] = ik_givens(f, g, cs, sn);
        f = cs * e[j] + sn * s[j + 1];
        s[j + 1] = -sn * e[j] + cs * s[j + 1];
        g = sn * e[j + 1];
        e[j + 1] = cs * e[j + 1];
        if (j < m - 1) {
          for (int i = 0; i < m; i++) {
            t = cs * U[i][j] + sn * U[i][j + 1];
            U[i][j + 1] = -sn * U[i][j] + cs * U[i][j + 1];
            U[i][j] = t;
          }
        }
      }
      e[p - 2] = f;
      break;
    }
    default: { /* converged: make it non-negative and sort it into place */
      // Turning the sign of a singular value needs the matching column of V turned too, or the
      // product would change.
      if (s[k] <= 0.0) {
        s[k] = s[k] < 0.0 ? -s[k] : 0.0;
        for (int i = 0; i <= pp; i++) {
          V[i][k] = -V[i][k];
        }
      }
      // Values behind k are already in descending order, so swapping forward is enough: 1 in front
      // of 4 and 2 gives 4, 2, 1. The columns of U and V move along with their value.
      while (k < pp) {
        if (s[k] >= s[k + 1]) {
          break;
        }
        std::swap(s[k], s[k + 1]);
        if (k < n - 1) {
          for (int i = 0; i < n; i++) {
            std::swap(V[i][k], V[i][k + 1]);
          }
        }
        if (k < m - 1) {
          for (int i = 0; i < m; i++) {
            std::swap(U[i][k], U[i][k + 1]);
          }
        }
        k++;
      }
      p--;
      break;
    }
    }
  }
}

/* Decomposition of a tall matrix given transposed (At is n x m, m >= n): Householder QR
 * first, A = H R, so the QR sweeps rotate n rows instead of m; then U = H [P; 0] with
 * R = P diag(s) V^T. The reflectors are rows of At, so every inner loop runs along memory.
 * At is consumed. */
static void ik_svd_tall(IK_QMatrix &At, IK_QMatrix &U, IK_QVector &s, IK_QMatrix &V,
                        IK_QVector &work, IK_QVector &e, int max_passes)
{
  const int n = At.rows();
  const int m = At.cols();
  /* Scratch keeps its size from call to call. */
  static thread_local IK_QMatrix R, P;
  static thread_local IK_QVector tau;
  tau.resize(n);
  for (int k = 0; k < n; k++) {
    double *v = At[k];
    double norm2 = 0.0;
    for (int i = k; i < m; i++) {
      norm2 += v[i] * v[i];
    }
    const double alpha = v[k];
    // Nothing below the diagonal to remove. A tau of 0 marks the reflector as absent, and the loop
    // that builds U skips it.
    if (norm2 == 0.0 || norm2 == alpha * alpha) {
      tau[k] = 0.0;
      continue;
    }
    // beta takes the sign opposite to alpha, so alpha - beta cannot cancel. For the column (3, 4),
    // beta is -5, the scale 1/8, the stored tail 0.5 and tau 1.6; applying it gives d = (3 + 0.5 *
    // 4) * 1.6 = 8 and the column (-5, 0).
    const double beta = alpha >= 0.0 ? -std::sqrt(norm2) : std::sqrt(norm2);
    const double scale = 1.0 / (alpha - beta);
    for (int i = k + 1; i < m; i++) {
      v[i] *= scale;
    }
    tau[k] = (beta - alpha) / beta;
    // The diagonal of R takes the place of the reflector's leading 1, which is why the sums below
    // start from a[k] without a factor.
    v[k] = beta;
    for (int j = k + 1; j < n; j++) {
      double *a = At[j];
      double d = a[k];
      for (int i = k + 1; i < m; i++) {
        d += v[i] * a[i];
      }
      d *= tau[k];
      a[k] -= d;
      for (int i = k + 1; i < m; i++) {
        a[i] -= d * v[i];
      }
    }
  }
  R.resize(n, n);
  for (int r = 0; r < n; r++) {
    for (int c = 0; c < n; c++) {
      // At is transposed, so entry (r, c) of R is read from row c. What lies on the other side of
      // the diagonal is reflector data and must not get into R.
      R[r][c] = c >= r ? At[c][r] : 0.0;
    }
  }
  ik_svd_gkr(R, P, s, V, work, e, max_passes);

  U.resize(m, n);
  for (int r = 0; r < m; r++) {
    for (int c = 0; c < n; c++) {
      U[r][c] = r < n ? P[r][c] : 0.0;
    }
  }
  work.resize(m);
  // Applies the reflectors in reverse order to [P; 0]. d collects the reflector's product with all
  // n columns in one go, so U is read and written row by row.
  for (int k = n - 1; k >= 0; k--) {
    if (tau[k] == 0.0) {
      continue;
    }
    const double *v = At[k];
    double *d = &work[0];
    for (int c = 0; c < n; c++) {
      d[c] = U[k][c];
    }
    for (int i = k + 1; i < m; i++) {
      const double *u = U[i];
      for (int c = 0; c < n; c++) {
        d[c] += v[i] * u[c];
      }
    }
    for (int c = 0; c < n; c++) {
      d[c] *= tau[k];
      U[k][c] -= d[c];
    }
    for (int i = k + 1; i < m; i++) {
      double *u = U[i];
      for (int c = 0; c < n; c++) {
        u[c] -= d[c] * v[i];
      }
    }
  }
}

/* Below this ratio of smallest to largest singular value a wide system is decomposed by
 * reflectors and bidiagonal sweeps; above it the eigenvectors of J J^T give the same values. */
static constexpr double IK_GRAM_MIN_RATIO = 1.0 / 64.0;

// With 3 columns, 6 rows count as tall and 5 do not.
static bool ik_is_tall(int m, int n)
{
  return n > 0 && m >= 2 * n;
}

// Treat A as consumed: the direct route overwrites it, while the tall route works on a transposed
// copy.
void IK_svd_decompose(IK_QMatrix &A, IK_QMatrix &U, IK_QVector &s, IK_QMatrix &V,
                      IK_QVector &work, IK_QVector &e, int max_passes)
{
  if (!ik_is_tall(A.rows(), A.cols())) {
    ik_svd_gkr(A, U, s, V, work, e, max_passes);
    return;
  }
  static thread_local IK_QMatrix At;
  IK_QMatrix::transpose(A, At);
  ik_svd_tall(At, U, s, V, work, e, max_passes);
}

// Has to run before the goals fill rows and before weights are set, since it resets both. lo is
// the number of singular values: 3 rows and 8 degrees of freedom give a 3 x 3 m_U and an 8 x 3
// m_V.
void IK_QDampedSystem::arm(int dof, int rows)
{
  m_dof = dof;
  m_rows = rows;
  m_transposed = rows < dof;
  const int lo = std::min(rows, dof);
  const int hi = std::max(rows, dof);
  m_J.resize(rows, dof);
  // A goal writes only the columns of its own chain, so the others must already be 0.
  m_J.fill(0.0);
  m_N.resize(dof, dof);
  m_beta.resize(rows);
  m_beta.fill(0.0);
  m_dtheta.resize(dof);
  m_dtheta.fill(0.0);
  m_rho.resize(dof);
  m_rho.fill(0.0);
  m_contribution.resize(dof);
  m_weight.resize(dof);
  m_weight.fill(1.0);
  m_weight_root.resize(dof);
  m_weight_root.fill(1.0);
  m_weight_inverse.resize(dof);
  m_weight_inverse.fill(1.0);
  /* The tall decomposition of a wide J works on a copy of J itself. */
  if (m_transposed && ik_is_tall(dof, rows)) {
    m_A.resize(rows, dof);
  } else {
    m_A.resize(hi, lo);
  }
  if (m_transposed) {
    m_B.resize(rows, dof);
    m_G.resize(rows, dof);
  }
  m_U.resize(rows, lo);
  m_V.resize(dof, lo);
  m_Vt.resize(lo, dof);
  m_w.resize(lo);
  m_work.resize(hi);
  m_e.resize(lo);
}

void IK_QDampedSystem::set_targets(int row, int /*size*/, const MT_Vector3 &v)
{
  m_beta[row] = v.x();
  m_beta[row + 1] = v.y();
  m_beta[row + 2] = v.z();
}

void IK_QDampedSystem::set_dof_weight(int dof, double weight)
{
  if (!(weight > 0.0) || !std::isfinite(weight)) {
    weight = 0.0;
  }
  m_weight[dof] = weight;
  m_weight_root[dof] = std::sqrt(weight);
  m_weight_inverse[dof] = weight > 0.0 ? 1.0 / weight : 0.0;
}

// Treats step d as decided: its effect moves into the targets and its column becomes 0, so the
// next inversion gives this degree of freedom no step and spreads what remains over the others.
// With an entry of 2 and d = 0.1, a target of 0.5 becomes 0.3.
void IK_QDampedSystem::freeze(int dof, double d)
{
  for (int r = 0; r < m_rows; r++) {
    m_beta[r] -= d * m_J[r][dof];
    m_J[r][dof] = 0.0;
  }
  m_rho[dof] = 0.0;
  m_dtheta[dof] = 0.0;
}

// Covers the secondary steps as well once solve_secondary has added them.
double IK_QDampedSystem::max_step() const
{
  double m = 0.0;
  for (int j = 0; j < m_dof; j++) {
    m = std::max(m, std::fabs(m_dtheta[j]));
  }
  return m;
}

// After the Gram route the right vectors exist only as rows of m_B. They are transposed into m_V
// on first request, as the solve itself reads them by rows.
const IK_QMatrix &IK_QDampedSystem::right() const
{
  if (m_V_from_rows) {
    IK_QMatrix::transpose(m_B, m_V);
    m_V_from_rows = false;
  }
  return m_V;
}

// Every route works on a copy or leaves m_J as it is, because freeze and restrict_to still need
// it. When J is wide, the fallback routes decompose its transpose, so m_U and m_V trade places in
// those calls.
void IK_QDampedSystem::decompose()
{
  m_V_rows = &m_Vt;
  m_V_from_rows = false;
  // A false result sends the system on to the reflector routes.
  if (m_transposed && IK_gram_decompose(m_J, m_U, m_w, m_B, m_G, IK_GRAM_MIN_RATIO)) {
    m_V_rows = &m_B;
    m_V_from_rows = true;
    return;
  }
  if (m_transposed && ik_is_tall(m_dof, m_rows)) {
    /* J itself is the transpose the tall decomposition wants. */
    for (int r = 0; r < m_rows; r++) {
      std::copy(m_J[r], m_J[r] + m_dof, m_A[r]);
    }
    ik_svd_tall(m_A, m_V, m_w, m_U, m_work, m_e, 200);
  } else if (m_transposed) {
    IK_QMatrix::transpose(m_J, m_A);
    IK_svd_decompose(m_A, m_V, m_w, m_U, m_work, m_e, 200);
  } else {
    for (int r = 0; r < m_rows; r++) {
      std::copy(m_J[r], m_J[r] + m_dof, m_A[r]);
    }
    IK_svd_decompose(m_A, m_U, m_w, m_V, m_work, m_e, 200);
  }
}

void IK_QDampedSystem::invert()
{
  decompose();
  damped_solve();
}

void IK_QDampedSystem::damped_solve()
{
  /* V^T: each singular vector's entries side by side, so the loops over the degrees of
   * freedom below run along memory. */
  if (m_V_rows != &m_B) {
    IK_QMatrix::transpose(m_V, m_Vt);
    m_V_rows = &m_Vt;
  }
#if CPU_AVX2_VARIANTS
  if (CPU_has_avx2_fma()) {
    ik_damped_solve_avx2(*this);
    return;
  }
#endif
  damped_solve_rows();
}

/* The same code compiled for processors with AVX2 and FMA, chosen at run time. */
#if CPU_AVX2_VARIANTS
CPU_TARGET_AVX2_FMA void ik_damped_solve_avx2(IK_QDampedSystem &system)
{
  system.damped_solve_rows();
}
#endif

/* Four doubles, loaded and stored at any double's alignment. */
typedef double ik_v4d __attribute__((vector_size(32), aligned(8), may_alias));
typedef long long ik_v4i __attribute__((vector_size(32), aligned(8), may_alias));

// Selectively damped least squares: each singular direction gets its own damping, so one near a
// singularity is held back without slowing the rest. The steps are then weighted, and capped
// together.
[[gnu::always_inline]] inline void IK_QDampedSystem::damped_solve_rows()
{
  const double epsilon = 1e-10;
  const double max_angle = 0.7853981633974483;
  // Goals have three rows each, so a block is one goal's vector and the norms are lengths of such
  // vectors.
  const int blocks = m_rows / 3;
  const int lo = m_w.size();

  m_dtheta.fill(0.0);
  m_rho.fill(0.0);
  /* Block by block, so the square roots run along the rows' memory. */
  for (int k = 0; k < blocks; k++) {
    const double *x = m_J[3 * k], *y = m_J[3 * k + 1], *z = m_J[3 * k + 2];
    double *rho = &m_rho[0];
    for (int j = 0; j < m_dof; j++) {
      // rho estimates how far the goals move per unit of degree of freedom j, summed over the
      // goals.
      rho[j] += std::sqrt(x[j] * x[j] + y[j] * y[j] + z[j] * z[j]);
    }
  }

  for (int i = 0; i < lo; i++) {
    const double wi = m_w[i];
    // Skips directions the chain cannot move in, where dividing by wi would blow up; written this
    // way round, the test also skips NaN.
    if (!(wi > epsilon)) {
      continue;
    }
    double alpha = 0.0;
    for (int r = 0; r < m_rows; r++) {
      alpha += m_U[r][i] * m_beta[r];
    }
    double N = 0.0;
    for (int k = 0; k < blocks; k++) {
      const double a = m_U[3 * k][i], b = m_U[3 * k + 1][i], c = m_U[3 * k + 2][i];
      N += std::sqrt(a * a + b * b + c * c);
    }
    double M = 0.0;
    double max_contribution = 0.0;
    const double alpha_w = alpha / wi;
    const double *__restrict vt = (*m_V_rows)[i];
    const double *__restrict rho = &m_rho[0];
    const double *__restrict root = &m_weight_root[0];
    double *__restrict contribution = &m_contribution[0];
    /* Four lanes of partial sums and maxima, written as vectors: the compiler keeps the
     * plain-array form of this loop scalar. */
    ik_v4d M4v = {0.0, 0.0, 0.0, 0.0}, max4v = {0.0, 0.0, 0.0, 0.0};
    const ik_v4i magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL,
                              0x7fffffffffffffffLL};
    int j = 0;
    // Six degrees of freedom put the first four in lanes and leave two to the loop after it. The
    // mask clears the sign bit, which is the absolute value.
    for (; j + 3 < m_dof; j += 4) {
      const ik_v4d v = *reinterpret_cast<const ik_v4d *>(vt + j);
      M4v += ik_v4d(ik_v4i(v) & magnitude) * *reinterpret_cast<const ik_v4d *>(rho + j);
      const ik_v4d con = v * alpha_w;
      *reinterpret_cast<ik_v4d *>(contribution + j) = con;
      const ik_v4d c = ik_v4d(ik_v4i(con) & magnitude) * *reinterpret_cast<const ik_v4d *>(root + j);
      max4v = max4v < c ? c : max4v;
    }
    for (; j < m_dof; j++) {
      const double v = vt[j];
      M += std::fabs(v) * rho[j];
      contribution[j] = v * alpha_w;
      max_contribution = std::max(max_contribution, std::fabs(contribution[j]) * root[j]);
    }
    M += (M4v[0] + M4v[1]) + (M4v[2] + M4v[3]);
    max_contribution = std::max({max_contribution, max4v[0], max4v[1], max4v[2], max4v[3]});
    M /= wi;
    // N is the movement this direction asks of the goals, M the movement its joint steps may cause
    // one by one. Where M is larger, joints work against each other and the allowed angle shrinks:
    // N = 1 and M = 4 allow about 0.196, so a largest contribution of 0.5 is damped by about 0.39.
    const double gamma = N >= M ? max_angle : max_angle * N / M;
    const double damp = max_contribution > gamma ? gamma / max_contribution : 1.0;
    const double *__restrict inverse = &m_weight_inverse[0];
    double *__restrict dtheta = &m_dtheta[0];
    for (int k = 0; k < m_dof; k++) {
      /* A pinned degree of freedom takes no share (its weight would be a divisor). */
      const double share = std::min(damp * inverse[k], 1.0);
      // The weight is multiplied in after this loop, so dividing by it here offsets it, up to a
      // share of 1. With weight 0.25, damp 0.1 gives a share of 0.4 and a net 0.1, while damp 0.5
      // is cut to 1 and nets 0.25. The factor 0.8 keeps the step short of the full solution.
      dtheta[k] += 0.8 * share * contribution[k];
    }
  }

  double m = 0.0;
  for (int j = 0; j < m_dof; j++) {
    m_dtheta[j] *= m_weight[j];
    m = std::max(m, std::fabs(m_dtheta[j]));
  }
  // Scales all steps alike, which keeps their direction, and lands below max_angle: a largest step
  // of twice max_angle is multiplied by 1/3 and ends at two thirds of it.
  if (m > max_angle) {
    const double f = max_angle / (m + max_angle);
    for (int j = 0; j < m_dof; j++) {
      m_dtheta[j] *= f;
    }
  }
}

// Builds N = I - V V^T from the right vectors with a non-negligible singular value; it removes
// from a step whatever would move the primary goals. For the single vector (0.6, 0.8), N is (0.64,
// -0.48; -0.48, 0.36). Returns false when the primary rows are not independent, as is always the
// case with fewer degrees of freedom than rows.
bool IK_QDampedSystem::null_projector()
{
  const double epsilon = 1e-10;
  const int lo = m_w.size();
  int rank = 0;
  for (int i = 0; i < lo; i++) {
    rank += m_w[i] > epsilon ? 1 : 0;
  }
  if (rank < m_rows) {
    return false;
  }
  // Has to go through right(), since m_V may not have been filled by the last decomposition.
  const IK_QMatrix &V = right();
  IK_QMatrix Vr(m_dof, rank);
  for (int j = 0; j < m_dof; j++) {
    for (int i = 0, c = 0; i < lo; i++) {
      if (m_w[i] > epsilon) {
        Vr[j][c++] = V[j][i];
      }
    }
  }
  IK_QMatrix VrT;
  IK_QMatrix::transpose(Vr, VrT);
  IK_QMatrix::multiply(Vr, VrT, m_N);
  for (int r = 0; r < m_dof; r++) {
    for (int c = 0; c < m_dof; c++) {
      m_N[r][c] = (r == c ? 1.0 : 0.0) - m_N[r][c];
    }
  }
  return true;
}

// Changes this system in place: the targets lose what the primary steps already achieve, and the
// projected rows respond only to motion the primary goals leave free.
void IK_QDampedSystem::restrict_to(const IK_QVector &dtheta_primary, const IK_QMatrix &N)
{
  for (int r = 0; r < m_rows; r++) {
    double sum = 0.0;
    for (int j = 0; j < m_dof; j++) {
      sum += m_J[r][j] * dtheta_primary[j];
    }
    m_beta[r] -= sum;
  }
  // multiply clears its output first, so m_J cannot be both factor and result.
  const IK_QMatrix J = m_J;
  IK_QMatrix::multiply(J, N, m_J);
}

// Call it after invert, whose singular values and steps it uses. When the primary system has no
// usable projector, its own steps stand alone and the secondary goals are left out of this pass.
void IK_QDampedSystem::solve_secondary(IK_QDampedSystem &secondary)
{
  if (!null_projector()) {
    return;
  }
  secondary.restrict_to(m_dtheta, m_N);
  secondary.invert();
  for (int j = 0; j < m_dof; j++) {
    m_dtheta[j] += secondary.m_dtheta[j];
  }
}
