/* The weighted damped least-squares solve on a 60-output, 60-coordinate task beside the same
 * damped solve written on Eigen's JacobiSVD. */
#include <cmath>
#include <random>

#include <Eigen/SVD>
#include <benchmark/benchmark.h>

#include "Taskspace_Solver.h"

namespace {

constexpr int N = 60;

// The fixed seed gives both benchmarks the same numbers, as long as the order of the draws stays
// the same: the matrix first, then ydot.
struct Task {
  KINE::Matrix A{N, N}, Wq{N, N};
  KINE::Vector Wy{N}, ydot{N}, qdot{N};
  Task()
  {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int c = 0; c < N; c++) {
      for (int r = 0; r < N; r++) {
        A(r, c) = u(rng);
      }
    }
    // Clears the off-diagonal entries. The loop then replaces the diagonal with weights from 0.5
    // to 1.09.
    Wq.setIdentity();
    for (int i = 0; i < N; i++) {
      Wq(i, i) = 0.5 + 0.01 * i;
      Wy[i] = 1.0 + 0.02 * i;
      ydot[i] = u(rng);
    }
    qdot.setZero();
  }
};

void BM_TaskspaceWDLS(benchmark::State &state)
{
  Task t;
  Taskspace::WDLSSolver solver;
  // Sizes the solver once, before the timing, for the dimensions used by every solve.
  solver.prepare(N, N, std::vector<bool>(N, false));
  double nl = 0;
  for (auto _ : state) {
    solver.solve(t.A, t.Wy, t.ydot, t.Wq, t.qdot, nl);
    benchmark::DoNotOptimize(t.qdot.data());
  }
}
BENCHMARK(BM_TaskspaceWDLS);

void BM_EigenJacobiDamped(benchmark::State &state)
{
  Task t;
  // The maps view the task's own storage, read column by column, so nothing is copied and t has to
  // outlive them.
  Eigen::Map<const Eigen::MatrixXd> A(t.A.data(), N, N), Wq(t.Wq.data(), N, N);
  Eigen::Map<const Eigen::VectorXd> Wy(t.Wy.data(), N), ydot(t.ydot.data(), N);
  const double lambda = 0.5, epsilon = 0.1, maxVelocity = 50.0;
  Eigen::VectorXd qdot(N);
  for (auto _ : state) {
    // The weighting is done inside the loop, so its cost counts as part of the solve.
    const Eigen::MatrixXd weighted = A * Wq;
    const Eigen::MatrixXd scaled = Wy.asDiagonal() * weighted;
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd wydot = Wy.cwiseProduct(ydot);
    // Takes the right singular vectors back through the joint weights, so both the speed limit and
    // the sum below work on real joint speeds.
    const Eigen::MatrixXd wv = Wq * svd.matrixV();
    qdot.setZero();
    for (int i = 0; i < N; i++) {
      const double S = svd.singularValues()[i];
      if (S <= 1e-6) {
        // The values are sorted from large to small, so nothing useful follows.
        break;
      }
      const double r = S / epsilon;
      // Zero from S = 0.1 upwards, and close to 0.25 as S nears the cutoff.
      const double lambda2 = S < epsilon ? (1.0 - r * r) * lambda * lambda : 0.0;
      double d = svd.matrixU().col(i).dot(wydot) * S / (S * S + lambda2);
      const double m = wv.col(i).cwiseAbs().maxCoeff();
      if (std::fabs(m * d) > maxVelocity) {
        d = d * maxVelocity / std::fabs(m * d);
      }
      qdot += d * wv.col(i);
    }
    benchmark::DoNotOptimize(qdot.data());
  }
}
BENCHMARK(BM_EigenJacobiDamped);

}  // namespace
BENCHMARK_MAIN();
