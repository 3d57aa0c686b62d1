/*
 * Checks the two task solvers and the singular value decomposition beneath them on small tasks
 * whose answers are known beforehand. A solver test fills a Task, calls prepare with the column
 * count before the row count, then solve, and compares qdot and sometimes the nonlinearity value.
 * The decomposition tests call the routines directly and rebuild the input from the factors. Where
 * a loop runs over selective, both solvers must give the same answer.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "Taskspace_Solver.h"

using KINE::Matrix;
using KINE::Vector;
using namespace Taskspace;

namespace {

// Unit weights make the weighted task equal to the plain one. qdot starts at 7 so that a solve
// which leaves it untouched cannot pass for a zero result.
struct Task {
  Matrix A, Wq;
  Vector Wy, ydot, qdot;
  Task(int nc, int nq) : A(nc, nq), Wq(nq, nq), Wy(nc), ydot(nc), qdot(nq)
  {
    A.setZero();
    Wq.setIdentity();
    Wy.fill(1.0);
    ydot.setZero();
    qdot.fill(7.0);
  }
};

// Row groups alternate in runs of three: with nc 6, rows 0 to 2 are false and rows 3 to 5 true.
// The check is EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a
// value.
std::unique_ptr<Solver> makeSolver(bool selective, int nq, int nc)
{
  std::unique_ptr<Solver> s;
  if (selective) {
    s = std::make_unique<WSDLSSolver>();
  }
  else {
    s = std::make_unique<WDLSSolver>();
  }
  std::vector<bool> groups(static_cast<size_t>(nc), false);
  for (int i = 0; i < nc; i++) {
    groups[size_t(i)] = (i / 3) % 2 == 1;
  }
  EXPECT_TRUE(s->prepare(unsigned(nq), unsigned(nc), groups));
  return s;
}

}  // namespace

TEST(TaskspaceSolver, ZeroAndNegligibleTasks)
{
  for (bool selective : {false, true}) {
    for (int nc : {3, 6}) {
      Task t(nc, 4);
      for (int r = 0; r < nc; r++) {
        for (int c = 0; c < 4; c++) {
          t.A(r, c) = std::sin(1.0 + r * 4 + c);
        }
      }
      // One solver serves both tasks below, so the second solve also shows that nothing carries
      // over from the first.
      auto s = makeSolver(selective, 4, nc);
      double nl = -1;
      ASSERT_TRUE(s->solve(t.A, t.Wy, t.ydot, t.Wq, t.qdot, nl));
      for (int i = 0; i < 4; i++) {
        EXPECT_EQ(t.qdot[i], 0.0) << selective << " " << nc;
      }
      /* All singular values below 1e-6. */
      Task tiny(nc, 4);
      // The only nonzero entry makes the largest singular value 1e-8, so the solver loop stops at
      // its first step. No gap is ever recorded, which is why nl comes out as the fallback 1e-6.
      tiny.A(0, 0) = 1e-8;
      tiny.ydot.fill(1.0);
      ASSERT_TRUE(s->solve(tiny.A, tiny.Wy, tiny.ydot, tiny.Wq, tiny.qdot, nl));
      for (int i = 0; i < 4; i++) {
        EXPECT_EQ(tiny.qdot[i], 0.0);
      }
      EXPECT_EQ(nl, 1e-6);
    }
  }
}

TEST(TaskspaceSolver, OneByOneTask)
{
  // A ydot of 200 over a factor of 2 asks for 100, which the default velocity limit cuts to 50.
  // The negative case shows that the cut keeps the sign.
  struct Case {
    double a, ydot, expect;
  } cases[] = {{2, 1, 0.5}, {2, 200, 50}, {2, -200, -50}};
  for (const Case &c : cases) {
    Task t(1, 1);
    t.A(0, 0) = c.a;
    t.ydot[0] = c.ydot;
    WDLSSolver s;
    ASSERT_TRUE(s.prepare(1, 1, {}));
    double nl;
    ASSERT_TRUE(s.solve(t.A, t.Wy, t.ydot, t.Wq, t.qdot, nl));
    EXPECT_DOUBLE_EQ(t.qdot[0], c.expect) << c.ydot;
  }
}

TEST(TaskspaceSolver, DampingBelowEpsilon)
{
  /* d = S / (S^2 + lambda2) for ydot 1: lambda2 is 0 at epsilon, 0.1875 at 0.05. */
  struct Case {
    // At S 0.05 the ratio to epsilon is 0.5, so lambda2 is (1 - 0.25) * lambda^2, and 0.1875
    // corresponds to a lambda of 0.5.
    double S, lambda2;
  } cases[] = {{0.1, 0.0}, {0.05, 0.1875}, {0.5, 0.0}};
  for (const Case &c : cases) {
    Task t(1, 1);
    t.A(0, 0) = c.S;
    t.ydot[0] = 1.0;
    WDLSSolver s;
    // Parameter 0 is the velocity limit; raising it leaves damping as the only thing that shapes
    // the result.
    s.setParameter(0, 1e9);
    ASSERT_TRUE(s.prepare(1, 1, {}));
    double nl;
    ASSERT_TRUE(s.solve(t.A, t.Wy, t.ydot, t.Wq, t.qdot, nl));
    EXPECT_NEAR(t.qdot[0], c.S / (c.S * c.S + c.lambda2), 1e-12) << c.S;
  }
}

// The solvers treat a singular value of exactly 1e-6 differently: the damped one stops at S <=
// 1e-6 and returns zero, the selective one stops only at S < 1e-6 and returns 1e-6 / 1e-6 = 1.
TEST(TaskspaceSolver, ThresholdSingularValue)
{
  Task t(1, 1);
  t.A(0, 0) = 1e-6;
  t.ydot[0] = 1e-6;
  double nl;
  WDLSSolver wdls;
  ASSERT_TRUE(wdls.prepare(1, 1, {}));
  ASSERT_TRUE(wdls.solve(t.A, t.Wy, t.ydot, t.Wq, t.qdot, nl));
  EXPECT_EQ(t.qdot[0], 0.0);
  WSDLSSolver wsdls;
  ASSERT_TRUE(wsdls.prepare(1, 1, {false}));
  ASSERT_TRUE(wsdls.solve(t.A, t.Wy, t.ydot, t.Wq, t.qdot, nl));
  EXPECT_NEAR(t.qdot[0], 1.0, 1e-9);
}

TEST(TaskspaceSolver, SelectivePrepareChecksRowGroups)
{
  WSDLSSolver s;
  EXPECT_FALSE(s.prepare(2, 3, {true, false}));
  EXPECT_FALSE(s.prepare(0, 3, {true, false, true}));
  EXPECT_FALSE(s.prepare(2, 0, {}));
  // The refused calls return before any size is stored, so nc still has its initial value.
  EXPECT_EQ(s.nc, 0u);
  EXPECT_TRUE(s.prepare(2, 3, {true, false, false}));
}

TEST(TaskspaceSolver, WideAndTallTasksMeetReachableTargets)
{
  /* Undamped, well conditioned: the solution reproduces ydot (wide) or the least-squares fit
   * (tall, here exact). */
  for (bool selective : {false, true}) {
    // The wide task has many solutions, so the test compares A * qdot with ydot and not qdot with
    // q. Building ydot from q puts it within reach of the tall task too.
    for (auto shape : {std::pair<int, int>{3, 5}, std::pair<int, int>{5, 3}}) {
      const int nc = shape.first, nq = shape.second;
      Task t(nc, nq);
      Vector q(nq);
      for (int c = 0; c < nq; c++) {
        q[c] = 0.1 * (c + 1);
        for (int r = 0; r < nc; r++) {
          // The cosine part has a norm of at most 0.3 * sqrt(15), about 1.2, so against the 4 on
          // the diagonal no singular value drops below about 2.8.
          t.A(r, c) = (r == c ? 4.0 : 0.0) + 0.3 * std::cos(r + 2.0 * c);
        }
      }
      for (int r = 0; r < nc; r++) {
        double y = 0;
        for (int c = 0; c < nq; c++) {
          y += t.A(r, c) * q[c];
        }
        t.ydot[r] = y;
      }
      auto s = makeSolver(selective, nq, nc);
      double nl;
      ASSERT_TRUE(s->solve(t.A, t.Wy, t.ydot, t.Wq, t.qdot, nl));
      for (int r = 0; r < nc; r++) {
        double y = 0;
        for (int c = 0; c < nq; c++) {
          y += t.A(r, c) * t.qdot[c];
        }
        EXPECT_NEAR(y, t.ydot[r], 1e-9) << selective << " " << nc << "x" << nq;
      }
      EXPECT_GT(nl, 0.0);
      EXPECT_LE(nl, 1.0);
    }
  }
}

// Each column is a mix of sin(0.7 r) and cos(0.7 r), so the rank is 2 and three of the five
// singular values are zero up to rounding. Columns are filled in order because column 2 reads
// column 0.
TEST(TaskspaceSvd, SortedAndReconstructs)
{
  const int m = 7, n = 5;
  Matrix A(m, n), U, V;
  Vector S, work;
  for (int c = 0; c < n; c++) {
    for (int r = 0; r < m; r++) {
      A(r, c) = std::sin(0.7 * r + 1.3 * c * c) + (c == 2 ? 2.0 * A(r, 0) : 0.0);
    }
  }
  ASSERT_EQ(singularValueDecomposition(A, U, S, V, work, 150), 0);
  for (int i = 0; i < n; i++) {
    EXPECT_GE(S[i], 0.0);
    if (i > 0) {
      EXPECT_LE(S[i], S[i - 1]);
    }
  }
  for (int r = 0; r < m; r++) {
    for (int c = 0; c < n; c++) {
      double x = 0;
      for (int k = 0; k < n; k++) {
        // V holds the right vectors as columns, not transposed, hence V(c, k).
        x += U(r, k) * S[k] * V(c, k);
      }
      EXPECT_NEAR(x, A(r, c), 1e-12);
    }
  }
  double A6[36], U6[36], S6[6], V6[36];
  for (int i = 0; i < 36; i++) {
    // In a flat 6x6 array every seventh element lies on the diagonal, whether it is stored by rows
    // or by columns.
    A6[i] = (i % 7 == 0 ? 3.0 : 0.0) + 0.1 * i;
  }
  ASSERT_EQ(singularValueDecomposition6(A6, U6, S6, V6, 150), 0);
  for (int i = 1; i < 6; i++) {
    EXPECT_LE(S6[i], S6[i - 1]);
  }
}

TEST(TaskspaceSvd, IterationLimitReported)
{
  Matrix A(4, 4), U, V;
  Vector S, work;
  for (int i = 0; i < 16; i++) {
    A.data()[i] = std::cos(i * 1.7);
  }
  // A single iteration is too few here. decomposeTask turns any negative result into a failed
  // solve.
  EXPECT_EQ(singularValueDecomposition(A, U, S, V, work, 1), -2);
}

TEST(TaskspaceSolver, StorageFailureReportedAsFalse)
{
  /* Tasks too large to hold (the storage both solvers share): prepare reports false instead of throwing into the caller. */
  struct Case {
    // 0x7FFFFFFF is the largest 32-bit int and 1u << 31 is one past it, so the latter does not fit
    // the int that sizeFor converts it to.
    unsigned nq, nc;
  } cases[] = {{1u << 31, 1u << 31}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const Case &c : cases) {
    WDLSSolver s;
    EXPECT_FALSE(s.prepare(c.nq, c.nc, {})) << c.nq;
  }
}
