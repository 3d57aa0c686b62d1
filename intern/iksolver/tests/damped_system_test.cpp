#include "IK_QDampedSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

/* A system with the given rows (three per block) and columns of J, all weights 1. */
static void ik_fill(IK_QDampedSystem &sys, int rows, int dof, const std::vector<double> &J,
                    const std::vector<double> &beta)
{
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
    ik_fill(sys, c.rows, c.dof, c.J, std::vector<double>(std::size_t(c.rows), 0.0));
    sys.invert();
    const IK_QMatrix &U = sys.left(), &V = sys.right();
    const IK_QVector &w = sys.singular_values();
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
    EXPECT_LT(sys.max_step(), q);
  }
}

TEST(IKDampedSystem, FreezeKeepsTheStepAndSolvesTheRest)
{
  IK_QDampedSystem sys;
  ik_fill(sys, 3, 2, {1, 0.5, 0, 1, 0, 0}, {0.1, 0.05, 0});
  sys.invert();
  sys.freeze(0, 0.1);
  EXPECT_NEAR(sys.targets()[0], 0.0, 1e-15) << "beta - d * column 0";
  EXPECT_NEAR(sys.targets()[1], 0.05, 1e-15);
  EXPECT_EQ(sys.jacobian()[0][0], 0.0);
  sys.invert();
  EXPECT_NEAR(sys.step_of(0), 0.0, 1e-15);
  /* Column 1 alone: 0.8 * (c . beta) / |c|^2 = 0.8 * 0.05 / 1.25. */
  EXPECT_NEAR(sys.step_of(1), 0.032, 1e-12);
}

TEST(IKDampedSystem, WeightThatCannotDivideFreezes)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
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
  std::vector<double> alone(4);
  for (int j = 0; j < 4; j++) {
    alone[std::size_t(j)] = primary.step_of(j);
  }
  ik_fill(secondary, 3, 4, Js, bs);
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
  IK_svd_decompose(copy, p, w, q, work, e, 1);
  /* One pass cannot converge all three values; what was reached is returned. */
  bool all_exact = true;
  copy = a;
  IK_QMatrix p2, q2;
  IK_QVector w2;
  IK_svd_decompose(copy, p2, w2, q2, work, e, 200);
  for (int i = 0; i < 3; i++) {
    all_exact = all_exact && std::fabs(w[i] - w2[i]) < 1e-12;
  }
  EXPECT_FALSE(all_exact);
}
