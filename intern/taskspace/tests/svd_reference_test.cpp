/*
 * Compares the singular values with those of Eigen's JacobiSVD on a full-rank, a rank-deficient
 * and a small square matrix. Each input has at least as many rows as columns, the shape
 * decomposeTask also passes on.
 */
#include <random>

#include <Eigen/SVD>
#include <gtest/gtest.h>

#include "Taskspace_Solver.h"

namespace {

void expectSameSingularValues(const Eigen::MatrixXd &M, const char *what)
{
  KINE::Matrix A(int(M.rows()), int(M.cols())), U, V;
  KINE::Vector S, work;
  for (int c = 0; c < M.cols(); c++) {
    for (int r = 0; r < M.rows(); r++) {
      A(r, c) = M(r, c);
    }
  }
  ASSERT_EQ(Taskspace::singularValueDecomposition(A, U, S, V, work, 150), 0) << what;
  const Eigen::VectorXd ref = Eigen::JacobiSVD<Eigen::MatrixXd>(M).singularValues();
  // Eigen sorts its values in decreasing order, so ref[0] is the largest and the tolerance is
  // relative to it. Values that should be zero are thus allowed rounding error in proportion to
  // the matrix.
  const double scale = ref[0];
  for (int i = 0; i < ref.size(); i++) {
    EXPECT_LE(std::abs(S[i] - ref[i]), 1e-12 * scale) << what << " value " << i;
  }
}

}  // namespace

TEST(TaskspaceSvdReference, MatchesJacobiSvd)
{
  // The fixed seed gives the same matrices on every run.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Eigen::MatrixXd random(60, 40);
  for (int c = 0; c < 40; c++) {
    for (int r = 0; r < 60; r++) {
      random(r, c) = u(rng);
    }
  }
  expectSameSingularValues(random, "random 60x40");
  /* Rank 10: product of thin factors. */
  Eigen::MatrixXd left(50, 10), right(10, 30);
  for (int i = 0; i < left.size(); i++) {
    left.data()[i] = u(rng);
  }
  for (int i = 0; i < right.size(); i++) {
    right.data()[i] = u(rng);
  }
  // Rank 10 leaves 20 of the 30 values at zero up to rounding.
  expectSameSingularValues(left * right, "rank-deficient 50x30");
  Eigen::MatrixXd square(6, 6);
  for (int i = 0; i < 36; i++) {
    square.data()[i] = u(rng);
  }
  expectSameSingularValues(square, "6x6");
}
