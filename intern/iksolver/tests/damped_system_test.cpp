/*
 * Checks the damped least-squares solver from its matrix decompositions up to the joint steps. A
 * system is armed, filled with targets and columns and inverted, after which its steps can be
 * read, frozen one by one or extended by a secondary system. The expected values come from small
 * cases worked by hand, from rebuilding the input out of its factors, and from a plain reference
 * computation of the damped steps. Generated matrices use fixed seeds, so a failure repeats on the
 * next run.
 */
#include "IK_QDampedSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

/* A system with the given rows (three per block) and columns of J, all weights 1. */
static void ik_fill(IK_QDampedSystem &sys, int rows, int dof, const std::vector<double> &J,
                    const std::vector<double> &beta)
{
  // Note that arm takes the degrees of freedom first, while this helper takes the rows first. J is
  // stored row by row, so entry (r, j) is J[r * dof + j], and rows must be a multiple of three.
  sys.arm(dof, rows);
  for (int r = 0; r < rows; r += 3) {
    sys.set_targets(r, 3, MT_Vector3(beta[r], beta[r + 1], beta[r + 2]));
    for (int j = 0; j < dof; j++) {
      sys.set_column(r, j,
                     MT_Vector3(J[r * dof + j], J[(r + 1) * dof + j], J[(r + 2) * dof + j]));
    }
  }
}

TEST(IKDampedSystem, DecompositionRebuildsJ)
{
  struct Case {
    const char *what;
    int rows, dof;
    std::vector<double> J;
  };
  const Case cases[] = {
      {"fewer rows than dof: the transpose is decomposed", 3, 5,
       {1, 2, 0, -1, 0.5, 0, 1, 3, 0.2, -2, 4, 0, 1, 1, 0.3}},
      {"more rows than dof", 6, 2, {1, 0.5, 0, 1, 2, 0, -1, 3, 0.25, 0, 0, 1}},
      {"square and rank deficient", 3, 3, {1, 2, 3, 2, 4, 6, 0, 1, 0}},
      {"zero", 3, 2, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    IK_QDampedSystem sys;
    // The targets are zero because only the factors of J are examined here.
    ik_fill(sys, c.rows, c.dof, c.J, std::vector<double>(std::size_t(c.rows), 0.0));
    sys.invert();
    const IK_QMatrix &U = sys.left(), &V = sys.right();
    const IK_QVector &w = sys.singular_values();
    // There are as many singular values as the smaller dimension, whichever way round the matrix
    // was decomposed.
    const int n = std::min(c.rows, c.dof);
    ASSERT_EQ(w.size(), n);
    for (int i = 0; i < n; i++) {
      EXPECT_GE(w[i], 0.0);
      if (i > 0) {
        EXPECT_GE(w[i - 1], w[i]);
      }
    }
    for (int r = 0; r < c.rows; r++) {
      for (int j = 0; j < c.dof; j++) {
        double sum = 0.0;
        for (int i = 0; i < n; i++) {
          sum += U[r][i] * w[i] * V[j][i];
        }
        EXPECT_NEAR(sum, c.J[r * c.dof + j], 1e-12) << r << "," << j;
      }
    }
    /* Columns of V belonging to non-zero singular values are orthonormal. */
    for (int a = 0; a < n; a++) {
      for (int b = 0; b < n; b++) {
        // A zero singular value adds nothing to the product, so its column of V is not held to
        // being orthonormal.
        if (w[a] < 1e-10 || w[b] < 1e-10) {
          continue;
        }
        double dot = 0.0;
        for (int j = 0; j < c.dof; j++) {
          dot += V[j][a] * V[j][b];
        }
        EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12);
      }
    }
  }
}

TEST(IKDampedSystem, DampedSteps)
{
  const double q = M_PI / 4.0;
  const double c30 = std::cos(M_PI / 6), s30 = 0.5, c60 = 0.5, s60 = std::sin(M_PI / 3);
  /* Two unit columns 60 degrees apart pulled across both: each singular direction is damped
   * to its own limit, and the two together exceed a quarter turn on dof 1. */
  const double m = 0.8 * q * (c30 + s30);
  struct Case {
    const char *what;
    std::vector<double> J, beta;
    double step0, step1;
  };
  // In the last case the singular values are sqrt(1.5) and sqrt(0.5), and their directions are
  // limited to q * c30 and q * s30. They add up on dof 1 and partly cancel on dof 0. After the
  // factor 0.8, dof 1 would move by m = 0.858, more than q = 0.785, so both steps are multiplied
  // by q / (m + q), which leaves dof 1 at about 0.41.
  const Case cases[] = {
      {"zero targets", {1, 0.5, 0, 1, 0, 0}, {0, 0, 0}, 0, 0},
      {"zero jacobian", {0, 0, 0, 0, 0, 0}, {1, 1, 1}, 0, 0},
      {"singular value 1e-11 adds nothing", {1, 0, 0, 1e-11, 0, 0}, {0.1, 1, 0}, 0.08, 0},
      {"small error: 0.8 of the least-squares step", {1, 0, 0, 1, 0, 0}, {0.1, -0.2, 0}, 0.08,
       -0.16},
      {"step above a quarter turn is scaled to q m / (m + q)",
       {1, c60, 0, s60, 0, 0},
       {0, 3, 0},
       0.8 * q * (c30 - s30) * q / (m + q),
       q * m / (m + q)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    IK_QDampedSystem sys;
    ik_fill(sys, 3, 2, c.J, c.beta);
    sys.invert();
    EXPECT_NEAR(sys.step_of(0), c.step0, 1e-12);
    EXPECT_NEAR(sys.step_of(1), c.step1, 1e-12);
    // Scaling by q / (m + q) turns the largest step into q * m / (m + q), which stays below q
    // however large m is.
    EXPECT_LT(sys.max_step(), q);
  }
}

TEST(IKDampedSystem, FreezeKeepsTheStepAndSolvesTheRest)
{
  IK_QDampedSystem sys;
  ik_fill(sys, 3, 2, {1, 0.5, 0, 1, 0, 0}, {0.1, 0.05, 0});
  sys.invert();
  // Moves the effect of a fixed step into the targets: (0.1, 0.05) - 0.1 * (1, 0) = (0, 0.05). The
  // column is cleared, so the next invert cannot move this joint again.
  sys.freeze(0, 0.1);
  EXPECT_NEAR(sys.targets()[0], 0.0, 1e-15) << "beta - d * column 0";
  EXPECT_NEAR(sys.targets()[1], 0.05, 1e-15);
  EXPECT_EQ(sys.jacobian()[0][0], 0.0);
  sys.invert();
  // The frozen joint now reports zero, so whoever froze it has to remember the 0.1 itself.
  EXPECT_NEAR(sys.step_of(0), 0.0, 1e-15);
  /* Column 1 alone: 0.8 * (c . beta) / |c|^2 = 0.8 * 0.05 / 1.25. */
  EXPECT_NEAR(sys.step_of(1), 0.032, 1e-12);
}

TEST(IKDampedSystem, WeightThatCannotDivideFreezes)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // None of these gives a usable scale for a column. The joint must stay exactly still, and no NaN
  // may spread through the decomposition into joint 1, which keeps its normal step of 0.8 * 0.1 =
  // 0.08.
  const double weights[] = {0.0, -0.5, nan, inf};
  for (double w : weights) {
    SCOPED_TRACE(w);
    IK_QDampedSystem sys;
    sys.arm(2, 3);
    sys.set_dof_weight(0, w);
    sys.set_targets(0, 3, MT_Vector3(0.1, 0.1, 0));
    sys.set_column(0, 0, MT_Vector3(1, 0, 0));
    sys.set_column(0, 1, MT_Vector3(0, 1, 0));
    sys.invert();
    EXPECT_EQ(sys.step_of(0), 0.0);
    EXPECT_NEAR(sys.step_of(1), 0.08, 1e-12);
  }
}

TEST(IKDampedSystem, SecondaryStepStaysInTheNullSpace)
{
  /* Primary: one block on four dof, rank 3, so it leaves a null space. */
  const std::vector<double> Jp = {1, 0, 0, 0.5, 0, 1, 0, 0.2, 0, 0, 1, -0.3};
  const std::vector<double> bp = {0.05, -0.02, 0.03};
  const std::vector<double> Js = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0};
  const std::vector<double> bs = {0.1, 0.05, 0};

  IK_QDampedSystem primary, secondary;
  ik_fill(primary, 3, 4, Jp, bp);
  primary.invert();
  // The primary steps are copied first, because solve_secondary changes them in place.
  std::vector<double> alone(4);
  for (int j = 0; j < 4; j++) {
    alone[std::size_t(j)] = primary.step_of(j);
  }
  ik_fill(secondary, 3, 4, Js, bs);
  // The secondary system is only filled, not inverted, before it is handed over.
  primary.solve_secondary(secondary);
  double moved = 0.0;
  for (int r = 0; r < 3; r++) {
    double with = 0.0, without = 0.0;
    for (int j = 0; j < 4; j++) {
      with += Jp[std::size_t(r * 4 + j)] * primary.step_of(j);
      without += Jp[std::size_t(r * 4 + j)] * alone[std::size_t(j)];
    }
    EXPECT_NEAR(with, without, 1e-12) << "the primary tasks see no change";
  }
  for (int j = 0; j < 4; j++) {
    moved += std::fabs(primary.step_of(j) - alone[std::size_t(j)]);
  }
  EXPECT_GT(moved, 1e-3) << "the secondary task moved something";

  /* Rank 2 below 3 primary rows: the secondary step is skipped. */
  IK_QDampedSystem deficient, other;
  ik_fill(deficient, 3, 2, {1, 0, 0, 1, 0, 0}, {0.1, 0.1, 0.1});
  deficient.invert();
  const double s0 = deficient.step_of(0), s1 = deficient.step_of(1);
  ik_fill(other, 3, 2, {1, 0, 0, 1, 0, 0}, {1, -1, 0});
  deficient.solve_secondary(other);
  // Compared exactly, since a skipped secondary step must not touch the primary result at all.
  EXPECT_EQ(deficient.step_of(0), s0);
  EXPECT_EQ(deficient.step_of(1), s1);
}

TEST(IKDampedSystem, DecompositionStopsAfterItsPasses)
{
  IK_QMatrix a(3, 3), p, q;
  IK_QVector w, work, e;
  const double values[3][3] = {{4, 1, 0.5}, {1, 3, 1}, {0.5, 1, 2}};
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      a[r][c] = values[r][c];
    }
  }
  IK_QMatrix copy = a;
  // The last argument limits the passes. Running out of them is no error, so the call must return
  // with whatever values it has reached.
  IK_svd_decompose(copy, p, w, q, work, e, 1);
  /* One pass cannot converge all three values; what was reached is returned. */
  bool all_exact = true;
  // The decomposition works in its input matrix, so the copy is loaded afresh for the second run.
  copy = a;
  IK_QMatrix p2, q2;
  IK_QVector w2;
  IK_svd_decompose(copy, p2, w2, q2, work, e, 200);
  for (int i = 0; i < 3; i++) {
    all_exact = all_exact && std::fabs(w[i] - w2[i]) < 1e-12;
  }
  EXPECT_FALSE(all_exact);
}

/* The output matrices keep what an earlier decomposition left in them; a second one into the
 * same matrices must still rebuild its own input exactly, with orthonormal left vectors. */
TEST(IKDampedSystem, DecompositionIgnoresLeftoversOfTheLastOne)
{
  struct Case {
    const char *what;
    int rows, cols;
  };
  const Case cases[] = {
      {"square", 6, 6},
      {"tall, reduced by reflectors first", 30, 6},
      {"slightly tall", 7, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Declared outside the round loop on purpose: the second round must start with the factors and
    // work vectors filled by the first.
    IK_QMatrix p, q;
    IK_QVector w, work, e;
    for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round);
      IK_QMatrix a(c.rows, c.cols);
      for (int r = 0; r < c.rows; r++) {
        for (int j = 0; j < c.cols; j++) {
          // The round shifts the phase, so the second input differs from the first and stale
          // results could not pass for new ones.
          a[r][j] = std::sin(1.0 + 0.7 * r + 1.3 * j + 2.1 * round) + (r == j ? 0.5 : 0.0);
        }
      }
      IK_QMatrix copy = a;
      IK_svd_decompose(copy, p, w, q, work, e, 200);
      for (int i = 0; i < c.cols; i++) {
        // Unlike the check on V above, no column is skipped, so the left vectors must be
        // orthonormal for every value.
        for (int k = 0; k < c.cols; k++) {
          double d = 0.0;
          for (int r = 0; r < c.rows; r++) {
            d += p[r][i] * p[r][k];
          }
          EXPECT_NEAR(d, i == k ? 1.0 : 0.0, 1e-12) << i << "," << k;
        }
      }
      for (int r = 0; r < c.rows; r++) {
        for (int j = 0; j < c.cols; j++) {
          double sum = 0.0;
          for (int i = 0; i < c.cols; i++) {
            sum += p[r][i] * w[i] * q[j][i];
          }
          EXPECT_NEAR(sum, a[r][j], 1e-12) << r << "," << j;
        }
      }
    }
  }
}

namespace {

struct IKWideCase {
  const char *what;
  int dof;
  double condition;
};

/* Deterministic values in [-1, 1). */
struct IKNoise {
  unsigned state;
  double next()
  {
    // Relies on unsigned arithmetic wrapping around. The sequence is shared by all draws from one
    // generator, so adding a draw or a case changes the matrices that come after it.
    state = state * 1664525u + 1013904223u;
    // Dropping the low 8 bits of a 32-bit state leaves 24 bits; dividing by 2^23 gives [0, 2), and
    // subtracting 1 gives [-1, 1).
    return double(state >> 8) / double(1u << 23) - 1.0;
  }
};

/* A 6 x dof matrix with singular values spread geometrically from 1 down to 1/condition, kept
 * apart so that every singular vector is unique. */
IK_QMatrix ik_wide_matrix(int dof, double condition, IKNoise &noise)
{
  const int rows = 6;
  // g is dof x 6 rather than 6 x dof, so that it has at least as many rows as columns when it is
  // decomposed.
  IK_QMatrix g(dof, rows), h(rows, rows), x, y, unused;
  IK_QVector w, work, e;
  for (int r = 0; r < dof; r++) {
    for (int c = 0; c < rows; c++) {
      g[r][c] = noise.next();
    }
  }
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < rows; c++) {
      h[r][c] = noise.next();
    }
  }
  // Only the left factors are kept, as a source of orthonormal columns. The second call overwrites
  // w, whose values play no part.
  IK_svd_decompose(g, y, w, unused, work, e, 200);
  IK_svd_decompose(h, x, w, unused, work, e, 200);
  double s[rows];
  for (int i = 0; i < rows; i++) {
    // For a condition of 1e4 the values run 1, 0.158, 0.025 and so on down to 1e-4, each then
    // shifted by up to 5 percent.
    s[i] = std::pow(condition, -double(i) / (rows - 1)) * (1.0 + 0.05 * noise.next());
  }
  IK_QMatrix a(rows, dof);
  for (int r = 0; r < rows; r++) {
    for (int j = 0; j < dof; j++) {
      double sum = 0.0;
      for (int i = 0; i < rows; i++) {
        sum += x[r][i] * s[i] * y[j][i];
      }
      a[r][j] = sum;
    }
  }
  return a;
}

/* The damped steps straight from a decomposition J = U diag(w) V^T, all weights 1. */
std::vector<double> ik_reference_steps(const IK_QMatrix &J, const IK_QMatrix &U,
                                       const IK_QVector &w, const IK_QMatrix &V,
                                       const std::vector<double> &beta)
{
  const int rows = J.rows(), dof = J.cols(), blocks = rows / 3;
  const double max_angle = M_PI / 4;
  auto block_length = [](double a, double b, double c) { return std::sqrt(a * a + b * b + c * c); };
  std::vector<double> rho(std::size_t(dof), 0.0), dtheta(std::size_t(dof), 0.0);
  for (int j = 0; j < dof; j++) {
    for (int k = 0; k < blocks; k++) {
      // rho[j] adds up how far a unit turn of joint j moves the end of each block.
      rho[j] += block_length(J[3 * k][j], J[3 * k + 1][j], J[3 * k + 2][j]);
    }
  }
  for (int i = 0; i < w.size(); i++) {
    // Values at or below 1e-10 are dropped, since dividing by them would blow the step up. Written
    // as a negation so that NaN is dropped too.
    if (!(w[i] > 1e-10)) {
      continue;
    }
    double alpha = 0.0, N = 0.0, M = 0.0, largest = 0.0;
    for (int r = 0; r < rows; r++) {
      alpha += U[r][i] * beta[r];
    }
    for (int k = 0; k < blocks; k++) {
      N += block_length(U[3 * k][i], U[3 * k + 1][i], U[3 * k + 2][i]);
    }
    for (int j = 0; j < dof; j++) {
      M += std::fabs(V[j][i]) * rho[j] / w[i];
      largest = std::max(largest, std::fabs(V[j][i] * alpha / w[i]));
    }
    // N is the size of the motion this direction asks for and M bounds the motion its joints could
    // cause. When M is larger, the allowed angle shrinks in proportion: N = 1 and M = 2 allow half
    // of max_angle.
    const double gamma = N >= M ? max_angle : max_angle * N / M;
    // The whole direction is scaled by its largest joint step, so the proportions between joints
    // are kept.
    const double damp = largest > gamma ? gamma / largest : 1.0;
    for (int j = 0; j < dof; j++) {
      dtheta[j] += 0.8 * damp * V[j][i] * alpha / w[i];
    }
  }
  double m = 0.0;
  for (double d : dtheta) {
    m = std::max(m, std::fabs(d));
  }
  // The limits above hold for each direction alone, and their sum can still exceed max_angle.
  if (m > max_angle) {
    for (double &d : dtheta) {
      d *= max_angle / (m + max_angle);
    }
  }
  return dtheta;
}

}  // namespace

/* A wide system is decomposed through J J^T while that keeps every digit that matters, by
 * reflectors otherwise; either way the singular values, each singular pair and the damped
 * steps agree with the reflector decomposition. */
TEST(IKDampedSystem, WideDecompositionMatchesTheReflectorOne)
{
  // J J^T squares the condition: 40 becomes 1600, which costs few digits, but 1e4 becomes 1e8 and
  // 1e9 becomes 1e18, past what a double can resolve. In the last case the smallest value is still
  // above the 1e-10 cutoff, so it takes part in the steps.
  const IKWideCase cases[] = {
      {"well conditioned", 30, 1.5},
      {"moderately conditioned", 30, 40.0},
      {"just inside the squared decomposition", 12, 60.0},
      {"ill conditioned", 30, 1e4},
      {"nearly singular", 9, 1e9},
  };
  IKNoise noise{12345u};
  for (const IKWideCase &c : cases) {
    SCOPED_TRACE(c.what);
    for (int trial = 0; trial < 20; trial++) {
      SCOPED_TRACE(trial);
      const IK_QMatrix J = ik_wide_matrix(c.dof, c.condition, noise);
      IK_QMatrix Jt, P, Q;
      IK_QVector w, work, e;
      // The reference decomposes the transpose, Jt = P diag(w) Q^T, which means J = Q diag(w) P^T.
      // Q therefore stands for U and P for V in the comparisons below.
      IK_QMatrix::transpose(J, Jt);
      IK_svd_decompose(Jt, P, w, Q, work, e, 200);

      std::vector<double> beta(6);
      for (double &b : beta) {
        b = 0.2 * noise.next();
      }
      IK_QDampedSystem sys;
      // Copies the matrix through one pointer range, which relies on its rows lying one after
      // another in memory.
      ik_fill(sys, 6, c.dof, std::vector<double>(J[0], J[0] + 6 * c.dof), beta);
      /* Twice: what the first invert leaves behind must not matter. */
      sys.invert();
      sys.invert();
      const IK_QMatrix &U = sys.left(), &V = sys.right();
      const IK_QVector &ws = sys.singular_values();
      for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(ws[i], w[i], 1e-12) << i;
        /* u v^T is unique where the value is; the signs of u and v are not. */
        double worst = 0.0;
        for (int r = 0; r < 6; r++) {
          for (int j = 0; j < c.dof; j++) {
            // If u and v both change sign their product does not, so the products can be compared
            // where the vectors themselves could not.
            worst = std::max(worst, std::fabs(U[r][i] * V[j][i] - Q[r][i] * P[j][i]));
          }
        }
        EXPECT_LT(worst, 1e-12) << i;
      }
      const std::vector<double> expected = ik_reference_steps(J, Q, w, P, beta);
      for (int j = 0; j < c.dof; j++) {
        EXPECT_NEAR(sys.step_of(j), expected[std::size_t(j)], 1e-12) << j;
      }
    }
  }
}

TEST(IKDampedSystem, SquaredDecompositionDeclinesWhatItCannotResolve)
{
  IKNoise noise{777u};
  IK_QMatrix u, vt, scratch;
  IK_QVector w;
  // The smallest value is about 1/10 of the largest here and about 1/1000 in the next call, on
  // either side of the limit 1/64 = 0.0156.
  EXPECT_TRUE(IK_gram_decompose(ik_wide_matrix(30, 10.0, noise), u, w, vt, scratch, 1.0 / 64));
  EXPECT_FALSE(IK_gram_decompose(ik_wide_matrix(30, 1e3, noise), u, w, vt, scratch, 1.0 / 64));
  IK_QMatrix deficient(3, 4);
  deficient.fill(0.0);
  // The singular values are 1, 1 and 0, so the ratio of smallest to largest is zero.
  deficient[0][0] = deficient[1][1] = 1.0;
  EXPECT_FALSE(IK_gram_decompose(deficient, u, w, vt, scratch, 1.0 / 64));
  IK_QMatrix bad(3, 4);
  bad.fill(1.0);
  bad[2][3] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(IK_gram_decompose(bad, u, w, vt, scratch, 1.0 / 64));
}
