/* Direct sparse solve of a 2D Poisson problem: the 5-point Laplacian on a k x k
 * grid (Dirichlet boundary), all right-hand side values 1. The 316 x 316 grid has
 * 99856 unknowns. Each iteration assembles, factorises and solves; the front end
 * (SuperLU with COLAMD) is compared with Eigen's SparseLU (also COLAMD), both in
 * single precision. The residual counter checks that both really solved it, and the two
 * solutions of the small grid are compared once before anything is timed. */

#include "NL_sparsenl.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

/* Calls add(row, column, value) for every entry of the grid Laplacian. */
template <typename Add> static void laplacian_entries(int k, Add add)
{
  for (int y = 0; y < k; y++) {
    for (int x = 0; x < k; x++) {
      const int i = y * k + x;
      add(i, i, 4.0f);
      if (x > 0) {
        add(i, i - 1, -1.0f);
      }
      if (x + 1 < k) {
        add(i, i + 1, -1.0f);
      }
      if (y > 0) {
        add(i, i - k, -1.0f);
      }
      if (y + 1 < k) {
        add(i, i + k, -1.0f);
      }
    }
  }
}

/* Largest |A u - 1| over the grid. */
static double laplacian_residual(int k, const std::vector<float> &u)
{
  std::vector<double> r(size_t(k) * k, -1.0);
  laplacian_entries(k, [&](int i, int j, float v) { r[size_t(i)] += double(v) * u[size_t(j)]; });
  double worst = 0.0;
  for (double value : r) {
    worst = std::max(worst, std::fabs(value));
  }
  return worst;
}

/* Assembles, factorises and solves through the front end; false when it fails. */
static bool solve_sparsenl(int k, std::vector<float> &u)
{
  const int n = k * k;
  SparseNLContext *context = nlContextCreate();
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, n);
  nlBeginBlock(NL_BLOCK_SYSTEM);
  nlBeginBlock(NL_BLOCK_MATRIX);
  laplacian_entries(k, [](int i, int j, float v) { nlAddMatrixEntry(i, j, v); });
  for (int i = 0; i < n; i++) {
    nlAddRightHandSide(0, i, 1.0f);
  }
  nlEndBlock(NL_BLOCK_MATRIX);
  nlEndBlock(NL_BLOCK_SYSTEM);
  const bool solved = nlSolveSystem();
  for (int i = 0; solved && i < n; i++) {
    u[size_t(i)] = nlGetVariable(0, i);
  }
  nlContextDelete(context);
  return solved;
}

/* The same through Eigen's SparseLU; false when it fails. */
static bool solve_eigen(int k, std::vector<float> &u)
{
  const int n = k * k;
  std::vector<Eigen::Triplet<float>> triplets;
  triplets.reserve(size_t(n) * 5);
  laplacian_entries(k, [&](int i, int j, float v) { triplets.emplace_back(i, j, v); });
  Eigen::SparseMatrix<float> A(n, n);
  A.setFromTriplets(triplets.begin(), triplets.end());
  Eigen::VectorXf b = Eigen::VectorXf::Ones(n);

  Eigen::SparseLU<Eigen::SparseMatrix<float>, Eigen::COLAMDOrdering<int>> solver;
  solver.analyzePattern(A);
  solver.factorize(A);
  if (solver.info() != Eigen::Success) {
    return false;
  }
  const Eigen::VectorXf x = solver.solve(b);
  std::copy(x.data(), x.data() + n, u.begin());
  return true;
}

/* Both solvers give the same solution of the small grid, to single-precision rounding of values
 * that reach about k^2 / 16. Checked once per run. */
static bool same_solutions()
{
  const int k = 100;
  std::vector<float> ours(size_t(k) * k), theirs(size_t(k) * k);
  if (!solve_sparsenl(k, ours) || !solve_eigen(k, theirs)) {
    return false;
  }
  for (size_t i = 0; i < ours.size(); i++) {
    if (!(std::fabs(ours[i] - theirs[i]) <= 1e-4f * (1.0f + std::fabs(theirs[i])))) {
      return false;
    }
  }
  return true;
}

static bool check(benchmark::State &state)
{
  static const bool ok = same_solutions();
  if (!ok) {
    state.SkipWithError("the front end and Eigen disagree on the solution");
  }
  return ok;
}

static void BM_SparseNL_Laplacian(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  const int k = int(state.range(0));
  std::vector<float> u(size_t(k) * k);
  for (auto _ : state) {
    if (!solve_sparsenl(k, u)) {
      state.SkipWithError("the front end failed to solve");
      return;
    }
  }
  state.counters["unknowns"] = double(k) * k;
  state.counters["residual"] = laplacian_residual(k, u);
}

static void BM_EigenSparseLU_Laplacian(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  const int k = int(state.range(0));
  std::vector<float> u(size_t(k) * k);
  for (auto _ : state) {
    if (!solve_eigen(k, u)) {
      state.SkipWithError("Eigen SparseLU failed to factorise");
      return;
    }
  }
  state.counters["unknowns"] = double(k) * k;
  state.counters["residual"] = laplacian_residual(k, u);
}

BENCHMARK(BM_SparseNL_Laplacian)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenSparseLU_Laplacian)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
