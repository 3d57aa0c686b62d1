/* 3 x 3 LU and eigenvalues, in float. The eigenvalue routines follow the EISPACK procedures
 * tred2, tql2, orthes and hqr2 in the form of the public-domain JAMA library (NIST), reduced
 * to what eigenvalues need: the Hessenberg path accumulates no eigenvectors. */
#include "linear_algebra3.h"

#include <cmath>

// Works column by column on a copy of the matrix. For the rows (0 1 0), (2 0 0), (0 0 3) the first
// column forces an exchange of rows 0 and 1, giving piv = {1, 0, 2}, sign = -1 and the diagonal 2,
// 1, 3.
LU3 lu3_decompose(const float a[9])
{
  LU3 f;
  for (int k = 0; k < 9; k++) {
    f.lu[k] = a[k];
  }
  f.sign = 1;
  for (int i = 0; i < 3; i++) {
    f.piv[i] = i;
  }
  auto LU = [&](int r, int c) -> float & { return f.lu[3 * r + c]; };
  for (int j = 0; j < 3; j++) {
    float col[3];
    for (int i = 0; i < 3; i++) {
      col[i] = LU(i, j);
    }
    for (int i = 0; i < 3; i++) {
      // Row i of L ends before column i and column j of U ends at row j, so only the first min(i,
      // j) products count. The col[k] they use are already final, as rows are handled from top to
      // bottom.
      const int kmax = i < j ? i : j;
      float s = 0.0f;
      for (int k = 0; k < kmax; k++) {
        s += LU(i, k) * col[k];
      }
      col[i] -= s;
      LU(i, j) = col[i];
    }
    int p = j;
    for (int i = j + 1; i < 3; i++) {
      // The largest remaining element becomes the pivot, which keeps the multipliers at magnitude
      // 1 or less; on a tie the upper row stays.
      if (std::fabs(col[i]) > std::fabs(col[p])) {
        p = i;
      }
    }
    if (p != j) {
      // Whole rows are exchanged, including multipliers already stored in earlier columns, so that
      // L stays in step with piv.
      for (int k = 0; k < 3; k++) {
        const float t = LU(p, k);
        LU(p, k) = LU(j, k);
        LU(j, k) = t;
      }
      const int t = f.piv[p];
      f.piv[p] = f.piv[j];
      f.piv[j] = t;
      f.sign = -f.sign;
    }
    // A zero pivot means that everything below it is zero too, since the pivot is the largest.
    // Skipping the division leaves zero multipliers, and the zero on the diagonal marks the matrix
    // as singular.
    if (LU(j, j) != 0.0f) {
      for (int i = j + 1; i < 3; i++) {
        LU(i, j) /= LU(j, j);
      }
    }
  }
  return f;
}

bool lu3_is_nonsingular(const LU3 &lu)
{
  return lu.lu[0] != 0.0f && lu.lu[4] != 0.0f && lu.lu[8] != 0.0f;
}

void lu3_solve(const LU3 &lu, float x[3], const float b[3])
{
  if (!lu3_is_nonsingular(lu)) {
    x[0] = x[1] = x[2] = 0.0f;
    return;
  }
  auto LU = [&](int r, int c) { return lu.lu[3 * r + c]; };
  for (int i = 0; i < 3; i++) {
    // x must not be the same array as b, because the permutation reads entries of b after x has
    // been partly written. With piv = {1, 0, 2}, b = (4, 5, 6) becomes (5, 4, 6).
    x[i] = b[lu.piv[i]];
  }
  // Forward substitution with L; its diagonal is 1, so nothing is divided.
  for (int k = 0; k < 3; k++) {
    for (int i = k + 1; i < 3; i++) {
      x[i] -= x[k] * LU(i, k);
    }
  }
  // Back substitution with U. Continuing the example with the diagonal 2, 1, 3, the solution is
  // (2.5, 4, 2).
  for (int k = 2; k >= 0; k--) {
    x[k] /= LU(k, k);
    for (int i = 0; i < k; i++) {
      x[i] -= x[k] * LU(i, k);
    }
  }
}

static const float EIG_EPS = float(std::pow(2.0, -52.0));

/* Householder reduction of a symmetric matrix to tridiagonal form. */
void eig3_tred2(float V[3][3], float d[3], float e[3])
{
  const int n = 3;
  for (int j = 0; j < n; j++) {
    d[j] = V[n - 1][j];
  }
  for (int i = n - 1; i > 0; i--) {
    float scale = 0.0f, h = 0.0f;
    for (int k = 0; k < i; k++) {
      // Dividing by this sum keeps the squares below from overflowing or vanishing. A sum of 0
      // means that the row is already reduced, and h stays 0 to say that no reflection was made.
      scale += std::fabs(d[k]);
    }
    if (scale == 0.0f) {
      e[i] = d[i - 1];
      for (int j = 0; j < i; j++) {
        d[j] = V[i - 1][j];
        V[i][j] = 0.0f;
        V[j][i] = 0.0f;
      }
    }
    else {
      for (int k = 0; k < i; k++) {
        d[k] /= scale;
        h += d[k] * d[k];
      }
      float f = d[i - 1];
      float g = std::sqrt(h);
      // g takes the sign opposite to f, so f - g cannot cancel and h stays positive for the
      // divisions. For the row part (3, 4) the scale is 7, g is -5/7 and e[i] becomes -5, minus
      // the length of the vector.
      if (f > 0) {
        g = -g;
      }
      e[i] = scale * g;
      h -= f * g;
      d[i - 1] = f - g;
      for (int j = 0; j < i; j++) {
        e[j] = 0.0f;
      }
      // Multiplies the symmetric matrix by the reflection vector using the lower triangle alone,
      // so each element off the diagonal contributes twice. The vector is also saved in column i
      // for the accumulation later.
      for (int j = 0; j < i; j++) {
        f = d[j];
        V[j][i] = f;
        g = e[j] + V[j][j] * f;
        for (int k = j + 1; k <= i - 1; k++) {
          g += V[k][j] * d[k];
          e[k] += V[k][j] * f;
        }
        e[j] = g;
      }
      f = 0.0f;
      for (int j = 0; j < i; j++) {
        e[j] /= h;
        f += e[j] * d[j];
      }
      const float hh = f / (h + h);
      for (int j = 0; j < i; j++) {
        e[j] -= hh * d[j];
      }
      for (int j = 0; j < i; j++) {
        f = d[j];
        g = e[j];
        for (int k = j; k <= i - 1; k++) {
          // Symmetric rank-two update of the lower triangle, equal to applying the reflection from
          // both sides.
          V[k][j] -= (f * e[k] + g * d[k]);
        }
        d[j] = V[i - 1][j];
        V[i][j] = 0.0f;
      }
    }
    // Until the accumulation has read it, d[i] holds h rather than a diagonal element.
    d[i] = h;
  }
  for (int i = 0; i < n - 1; i++) {
    // The reduced diagonal element is parked in the last row, because its own place is needed for
    // the growing transformation; the final loop collects the row into d.
    V[n - 1][i] = V[i][i];
    V[i][i] = 1.0f;
    const float h = d[i + 1];
    if (h != 0.0f) {
      for (int k = 0; k <= i; k++) {
        d[k] = V[k][i + 1] / h;
      }
      for (int j = 0; j <= i; j++) {
        float g = 0.0f;
        for (int k = 0; k <= i; k++) {
          g += V[k][i + 1] * V[k][j];
        }
        for (int k = 0; k <= i; k++) {
          V[k][j] -= g * d[k];
        }
      }
    }
    for (int k = 0; k <= i; k++) {
      V[k][i + 1] = 0.0f;
    }
  }
  for (int j = 0; j < n; j++) {
    d[j] = V[n - 1][j];
    V[n - 1][j] = 0.0f;
  }
  V[n - 1][n - 1] = 1.0f;
  e[0] = 0.0f;
}

/* Implicit QL iteration on the tridiagonal form; eigenvalues sorted ascending. */
void eig3_tql2(float V[3][3], float d[3], float e[3])
{
  const int n = 3;
  // After the shift e[l] couples rows l and l + 1, and the 0 at the end guarantees that the search
  // for a small element stops.
  for (int i = 1; i < n; i++) {
    e[i - 1] = e[i];
  }
  e[n - 1] = 0.0f;
  float f = 0.0f, tst1 = 0.0f;
  for (int l = 0; l < n; l++) {
    tst1 = std::fmax(tst1, std::fabs(d[l]) + std::fabs(e[l]));
    int m = l;
    while (m < n - 1) {
      // An element this small relative to the largest row sum so far splits the matrix. If that
      // happens at m = l, d[l] needs no sweep.
      if (std::fabs(e[m]) <= EIG_EPS * tst1) {
        break;
      }
      m++;
    }
    if (m > l) {
      /* float cannot always meet a double-precision tolerance; the QL sweep converges
       * cubically, so 30 sweeps are far more than a 3 x 3 block ever needs. */
      int iter = 0;
      do {
        iter++;
        float g = d[l];
        // The shift h is the eigenvalue of the leading 2 x 2 block nearer to d[l]. For d = 2, 2
        // and e = 1, p is 0, r is 1 and h is 1, the smaller of the eigenvalues 1 and 3. Giving r
        // the sign of p avoids cancellation in p + r.
        float p = (d[l + 1] - g) / (2.0f * e[l]);
        float r = std::hypot(p, 1.0f);
        if (p < 0) {
          r = -r;
        }
        d[l] = e[l] / (p + r);
        d[l + 1] = e[l] * (p + r);
        const float dl1 = d[l + 1];
        float h = g - d[l];
        for (int i = l + 2; i < n; i++) {
          d[i] -= h;
        }
        // f sums the shifts over all sweeps and is not reset between values of l, because the
        // later diagonal elements have been lowered by the same amounts.
        f += h;
        p = d[m];
        float c = 1.0f, c2 = c, c3 = c;
        const float el1 = e[l + 1];
        float s = 0.0f, s2 = 0.0f;
        // Plane rotations run from the bottom of the block up to l, and the columns of V turn with
        // them.
        for (int i = m - 1; i >= l; i--) {
          c3 = c2;
          c2 = c;
          s2 = s;
          g = c * e[i];
          h = c * p;
          r = std::hypot(p, e[i]);
          e[i + 1] = s * r;
          s = e[i] / r;
          c = p / r;
          p = c * d[i] - s * g;
          d[i + 1] = h + s * (c * g + s * d[i]);
          for (int k = 0; k < n; k++) {
            h = V[k][i + 1];
            V[k][i + 1] = s * V[k][i] + c * h;
            V[k][i] = c * V[k][i] - s * h;
          }
        }
        p = -s * s2 * c3 * el1 * e[l] / dl1;
        e[l] = s * p;
        d[l] = c * p;
      } while (std::fabs(e[l]) > EIG_EPS * tst1 && iter < 30);
    }
    d[l] += f;
    e[l] = 0.0f;
  }
  for (int i = 0; i < n - 1; i++) {
    // Selection sort; the columns of V move with their eigenvalues so that the pairs stay matched.
    int k = i;
    float p = d[i];
    for (int j = i + 1; j < n; j++) {
      if (d[j] < p) {
        k = j;
        p = d[j];
      }
    }
    if (k != i) {
      d[k] = d[i];
      d[i] = p;
      for (int j = 0; j < n; j++) {
        const float t = V[j][i];
        V[j][i] = V[j][k];
        V[j][k] = t;
      }
    }
  }
}

/* Householder reduction of a general matrix to upper Hessenberg form. */
void eig3_orthes(float H[3][3])
{
  const int n = 3, low = 0, high = n - 1;
  float ort[3] = {0.0f, 0.0f, 0.0f};
  // For three rows the loop runs once, with m = 1, and a single reflection removes H[2][0].
  for (int m = low + 1; m <= high - 1; m++) {
    float scale = 0.0f;
    for (int i = m; i <= high; i++) {
      scale += std::fabs(H[i][m - 1]);
    }
    if (scale == 0.0f) {
      continue;
    }
    float h = 0.0f;
    for (int i = high; i >= m; i--) {
      ort[i] = H[i][m - 1] / scale;
      h += ort[i] * ort[i];
    }
    float g = std::sqrt(h);
    if (ort[m] > 0) {
      g = -g;
    }
    h -= ort[m] * g;
    ort[m] -= g;
    // The reflection is applied from the left here and from the right in the next loop; both
    // together form a similarity, which preserves the eigenvalues.
    for (int j = m; j < n; j++) {
      float f = 0.0f;
      for (int i = high; i >= m; i--) {
        f += ort[i] * H[i][j];
      }
      f /= h;
      for (int i = m; i <= high; i++) {
        H[i][j] -= f * ort[i];
      }
    }
    for (int i = 0; i <= high; i++) {
      float f = 0.0f;
      for (int j = high; j >= m; j--) {
        f += ort[j] * H[i][j];
      }
      f /= h;
      for (int j = m; j <= high; j++) {
        H[i][j] -= f * ort[j];
      }
    }
    ort[m] *= scale;
    // Only the new subdiagonal element is stored. H[2][0] keeps its old value; eig3_hqr2 leaves it
    // out of the norm and zeroes it before each QR step.
    H[m][m - 1] = scale * g;
  }
}

/* Shifted QR iteration on the Hessenberg form (real and complex eigenvalues). */
void eig3_hqr2(float H[3][3], float d[3], float e[3])
{
  const int nn = 3, low = 0, high = nn - 1;
  int n = nn - 1;
  float exshift = 0.0f, p = 0, q = 0, r = 0, s = 0, z = 0, w, x, y;
  float norm = 0.0f;
  for (int i = 0; i < nn; i++) {
    if (i < low || i > high) {
      d[i] = H[i][i];
      e[i] = 0.0f;
    }
    for (int j = (i - 1 > 0 ? i - 1 : 0); j < nn; j++) {
      norm += std::fabs(H[i][j]);
    }
  }
  int iter = 0, passes = 0;
  while (n >= low) {
    // Counts passes over the whole run, unlike iter, which restarts after each split.
    if (++passes > 100) {
      for (int i = 0; i < nn; i++) {
        d[i] = e[i] = 10000.0f;
      }
      return;
    }
    int l = n;
    while (l > low) {
      s = std::fabs(H[l - 1][l - 1]) + std::fabs(H[l][l]);
      // With two zero diagonal elements the strict comparison below could never succeed, so the
      // norm serves as the scale.
      if (s == 0.0f) {
        s = norm;
      }
      if (std::fabs(H[l][l - 1]) < EIG_EPS * s) {
        break;
      }
      l--;
    }
    if (l == n) { /* one root */
      // exshift holds the shifts already subtracted from the diagonal; a root must get them back.
      H[n][n] += exshift;
      d[n] = H[n][n];
      e[n] = 0.0f;
      n--;
      iter = 0;
    }
    else if (l == n - 1) { /* two roots */
      w = H[n][n - 1] * H[n - 1][n];
      p = (H[n - 1][n - 1] - H[n][n]) / 2.0f;
      // q is the discriminant of the block. For the rows (4 1) and (2 3), w = 2, p = 0.5 and q =
      // 2.25, so z becomes 2 and the roots are 3 + 2 = 5 and 3 - 2/2 = 2. Taking the second root
      // from the quotient avoids subtracting nearly equal numbers.
      q = p * p + w;
      z = std::sqrt(std::fabs(q));
      H[n][n] += exshift;
      H[n - 1][n - 1] += exshift;
      x = H[n][n];
      if (q >= 0) {
        z = p >= 0 ? p + z : p - z;
        d[n - 1] = x + z;
        d[n] = d[n - 1];
        if (z != 0.0f) {
          d[n] = x - w / z;
        }
        e[n - 1] = 0.0f;
        e[n] = 0.0f;
      }
      else {
        // A negative discriminant gives a conjugate pair: the rows (0 -1) and (1 0) yield real
        // parts 0 and imaginary parts 1 and -1.
        d[n - 1] = x + p;
        d[n] = x + p;
        e[n - 1] = z;
        e[n] = -z;
      }
      n -= 2;
      iter = 0;
    }
    else {
      x = H[n][n];
      y = 0.0f;
      w = 0.0f;
      if (l < n) {
        y = H[n - 1][n - 1];
        w = H[n][n - 1] * H[n - 1][n];
      }
      // After ten steps without a split the usual shift is replaced once to break a stall. The
      // shift is also taken off the diagonal and recorded in exshift.
      if (iter == 10) { /* Wilkinson's ad hoc shift */
        exshift += x;
        for (int i = low; i <= n; i++) {
          H[i][i] -= x;
        }
        s = std::fabs(H[n][n - 1]) + std::fabs(H[n - 1][n - 2]);
        x = y = 0.75f * s;
        w = -0.4375f * s * s;
      }
      if (iter == 30) { /* MATLAB's ad hoc shift */
        s = (y - x) / 2.0f;
        s = s * s + w;
        if (s > 0) {
          s = std::sqrt(s);
          if (y < x) {
            s = -s;
          }
          s = x - w / ((y - x) / 2.0f + s);
          for (int i = low; i <= n; i++) {
            H[i][i] -= s;
          }
          exshift += s;
          x = y = w = 0.964f;
        }
      }
      iter++;
      // This branch needs at least three active rows, so here n = 2 and l = 0; m starts at 0 and
      // the search ends on its first pass.
      int m = n - 2;
      while (m >= l) {
        z = H[m][m];
        r = x - z;
        s = y - z;
        // p, q and r are, up to a common factor, the first column of the doubly shifted matrix
        // product. Working with both shifts at once keeps the arithmetic real even when they are
        // complex.
        p = (r * s - w) / H[m + 1][m] + H[m][m + 1];
        q = H[m + 1][m + 1] - z - r - s;
        r = H[m + 2][m + 1];
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p /= s;
        q /= s;
        r /= s;
        if (m == l) {
          break;
        }
        if (std::fabs(H[m][m - 1]) * (std::fabs(q) + std::fabs(r)) <
            EIG_EPS * (std::fabs(p) * (std::fabs(H[m - 1][m - 1]) + std::fabs(z) +
                                       std::fabs(H[m + 1][m + 1])))) {
          break;
        }
        m--;
      }
      for (int i = m + 2; i <= n; i++) {
        // Clears what eig3_orthes or the previous double step left below the subdiagonal.
        H[i][i - 2] = 0.0f;
        if (i > m + 2) {
          H[i][i - 3] = 0.0f;
        }
      }
      /* Double QR step on rows l..n and columns m..n. */
      for (int k = m; k <= n - 1; k++) {
        // The last reflection spans two rows instead of three, as there is no row k + 2.
        const bool notlast = k != n - 1;
        if (k != m) {
          // From the second reflection on, the vector is the bulge that the previous one pushed
          // into column k - 1.
          p = H[k][k - 1];
          q = H[k + 1][k - 1];
          r = notlast ? H[k + 2][k - 1] : 0.0f;
          x = std::fabs(p) + std::fabs(q) + std::fabs(r);
          if (x == 0.0f) {
            continue;
          }
          p /= x;
          q /= x;
          r /= x;
        }
        s = std::sqrt(p * p + q * q + r * r);
        // s takes the sign of p so that p + s cannot cancel before it is used as a divisor.
        if (p < 0) {
          s = -s;
        }
        if (s != 0) {
          if (k != m) {
            H[k][k - 1] = -s * x;
          }
          else if (l != m) {
            H[k][k - 1] = -H[k][k - 1];
          }
          p += s;
          x = p / s;
          y = q / s;
          z = r / s;
          q /= p;
          r /= p;
          for (int j = k; j < nn; j++) {
            p = H[k][j] + q * H[k + 1][j];
            if (notlast) {
              p += r * H[k + 2][j];
              H[k + 2][j] -= p * z;
            }
            H[k][j] -= p * x;
            H[k + 1][j] -= p * y;
          }
          const int imax = n < k + 3 ? n : k + 3;
          // The column update completes the similarity; rows below k + 3 are still zero in these
          // columns.
          for (int i = 0; i <= imax; i++) {
            p = x * H[i][k] + y * H[i][k + 1];
            if (notlast) {
              p += z * H[i][k + 2];
              H[i][k + 2] -= p * r;
            }
            H[i][k] -= p;
            H[i][k + 1] -= p * q;
          }
        }
      }
    }
  }
}

void eig3_moduli(const float a[9], float moduli[3])
{
  bool symmetric = true;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < i; j++) {
      // The comparison is exact, so a difference in the last bit already selects the general path.
      symmetric = symmetric && a[3 * i + j] == a[3 * j + i];
    }
  }
  float M[3][3], d[3] = {0, 0, 0}, e[3] = {0, 0, 0};
  for (int i = 0; i < 9; i++) {
    M[i / 3][i % 3] = a[i];
  }
  if (symmetric) {
    eig3_tred2(M, d, e);
    eig3_tql2(M, d, e);
  }
  else {
    eig3_orthes(M);
    eig3_hqr2(M, d, e);
  }
  for (int i = 0; i < 3; i++) {
    // For symmetric input e is 0 and this is the absolute value of d. The ascending order applies
    // before the sign is dropped: eigenvalues -3, 1, 2 give moduli 3, 1, 2.
    moduli[i] = std::sqrt(d[i] * d[i] + e[i] * e[i]);
  }
}
