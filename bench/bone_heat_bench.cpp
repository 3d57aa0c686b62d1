/* The solve of bone-heat weighting: a tube of rings x 100 vertices along y with three bones on
 * its axis. The heat system is exported once; each iteration factorises it and solves it for
 * the three bones, through the sparse front end (SuperLU, least squares: the normal equations
 * are formed inside) and through Eigen's SparseLU on the same normal equations, formed inside
 * the timed loop too. The two solutions of the small tube are compared once before timing. */

#include "armature_intern.h"

#include "NL_sparsenl.h"

#include "mesh_types.h"
#include "meshdata_types.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr int RING = 100;
constexpr int SOURCES = 3;

// The n x n matrix as (row, column, value) triplets, with one sparse right-hand side of (row,
// value) pairs for each bone. Both solvers read it unchanged.
struct HeatSystem {
  int n = 0;
  std::vector<Eigen::Triplet<float>> entries;
  std::vector<std::vector<std::pair<int, float>>> rhs = std::vector<std::vector<std::pair<int, float>>>(SOURCES);
};

// Builds a tube of radius 1 and length 10 and collects its heat system through the export
// callbacks. Vertex k of ring r has index r * RING + k. At least two rings are needed, since the
// height divides by rings - 1.
HeatSystem tube_system(int rings)
{
  const float length = 10.0f;
  std::vector<float> co;
  for (int r = 0; r < rings; r++) {
    for (int k = 0; k < RING; k++) {
      const float a = 2.0f * float(M_PI) * float(k) / RING;
      co.insert(co.end(), {std::cos(a), length * float(r) / float(rings - 1), std::sin(a)});
    }
  }
  std::vector<MFace> faces;
  for (int r = 0; r + 1 < rings; r++) {
    for (int k = 0; k < RING; k++) {
      // The modulo closes the ring: for r = 0 and k = 99, a is 99 and b is 0, giving the quad 99,
      // 0, 100, 199.
      const int a = r * RING + k, b = r * RING + (k + 1) % RING;
      faces.push_back(MFace{a, b, b + RING, a + RING, 0, 0, 0});
    }
  }
  // The mesh only borrows the face array, so the vector must neither grow nor go away before the
  // export is done.
  Mesh me = {};
  me.totvert = rings * RING;
  me.totface = int(faces.size());
  me.mface = faces.data();
  float root[SOURCES][3], tip[SOURCES][3];
  for (int j = 0; j < SOURCES; j++) {
    root[j][0] = tip[j][0] = root[j][2] = tip[j][2] = 0.0f;
    // The bones share the axis end to end: 0 to 3.33, 3.33 to 6.67 and 6.67 to 10.
    root[j][1] = length * float(j) / SOURCES;
    tip[j][1] = length * float(j + 1) / SOURCES;
  }
  HeatSystem sys;
  sys.n = me.totvert;
  // The callbacks capture nothing, so they convert to plain function pointers; the system they
  // fill travels through the user pointer.
  heat_bone_system_export(
      &me, reinterpret_cast<float(*)[3]>(co.data()), SOURCES, root, tip,
      [](void *user, int row, int column, float value) {
        static_cast<HeatSystem *>(user)->entries.emplace_back(row, column, value);
      },
      [](void *user, int source, int row, float value) {
        static_cast<HeatSystem *>(user)->rhs[size_t(source)].emplace_back(row, value);
      },
      &sys);
  return sys;
}

// Solves for the bones one after another in one context, writing into arrays the caller has
// already sized. A failure ends the loop, yet the context is still deleted; the output for that
// bone is then left as it was.
bool solve_sparsenl(const HeatSystem &sys, std::vector<std::vector<float>> &out)
{
  SparseNLContext *context = nlContextCreate();
  nlSetParameter(NL_PARAM_VARIABLE_COUNT, sys.n);
  nlSetParameter(NL_PARAM_LEAST_SQUARES, 1);
  bool solved = true;
  for (int j = 0; j < SOURCES && solved; j++) {
    nlBeginBlock(NL_BLOCK_SYSTEM);
    nlBeginBlock(NL_BLOCK_MATRIX);
    // The matrix is handed over for the first bone only. Later passes give just a new right-hand
    // side, so the context must live across the whole loop.
    if (j == 0) {
      for (const auto &t : sys.entries) {
        nlAddMatrixEntry(t.row(), t.col(), t.value());
      }
    }
    for (const auto &[row, value] : sys.rhs[size_t(j)]) {
      nlAddRightHandSide(0, row, value);
    }
    nlEndBlock(NL_BLOCK_MATRIX);
    nlEndBlock(NL_BLOCK_SYSTEM);
    solved = nlSolveSystemAdvanced(nullptr, 1);
    for (int v = 0; solved && v < sys.n; v++) {
      out[size_t(j)][size_t(v)] = nlGetVariable(0, v);
    }
  }
  nlContextDelete(context);
  return solved;
}

bool solve_eigen(const HeatSystem &sys, std::vector<std::vector<float>> &out)
{
  Eigen::SparseMatrix<float> A(sys.n, sys.n);
  // Triplets that name the same cell are summed.
  A.setFromTriplets(sys.entries.begin(), sys.entries.end());
  const Eigen::SparseMatrix<float> At = A.transpose();
  // The matrix is multiplied by its transpose here, inside the timed call, to match the
  // least-squares work of the other solver.
  const Eigen::SparseMatrix<float> normal = At * A;
  Eigen::SparseLU<Eigen::SparseMatrix<float>, Eigen::COLAMDOrdering<int>> solver;
  // Ordering and factorisation happen once and serve all three bones; only the triangular solves
  // are repeated.
  solver.analyzePattern(normal);
  solver.factorize(normal);
  if (solver.info() != Eigen::Success) {
    return false;
  }
  for (int j = 0; j < SOURCES; j++) {
    Eigen::VectorXf b = Eigen::VectorXf::Zero(sys.n);
    for (const auto &[row, value] : sys.rhs[size_t(j)]) {
      b[row] += value;
    }
    // The right-hand side needs the same transpose as the matrix, or the solution would belong to
    // another system.
    const Eigen::VectorXf x = solver.solve(At * b);
    std::copy(x.data(), x.data() + sys.n, out[size_t(j)].begin());
  }
  return true;
}

std::vector<std::vector<float>> solutions(int n)
{
  return std::vector<std::vector<float>>(SOURCES, std::vector<float>(size_t(n)));
}

// Compares the solvers on 40 rings, 4000 vertices, by the largest difference at any vertex and
// bone. A failed solve counts as disagreement.
bool same_solutions()
{
  const HeatSystem sys = tube_system(40);
  auto ours = solutions(sys.n), theirs = solutions(sys.n);
  if (!solve_sparsenl(sys, ours) || !solve_eigen(sys, theirs)) {
    return false;
  }
  float worst = 0.0f;
  for (int j = 0; j < SOURCES; j++) {
    for (int v = 0; v < sys.n; v++) {
      worst = std::max(worst, std::fabs(ours[size_t(j)][size_t(v)] - theirs[size_t(j)][size_t(v)]));
    }
  }
  /* Both solve the normal equations in single precision, whose condition is the square of the
   * Laplacian's: weights (0 to 1) agree to a few thousandths, well inside the 0.025 cut-off. */
  return worst <= 1e-2f;
}

// Keeps the last system built, because the benchmark library may call a benchmark function several
// times while settling on an iteration count. Asking for another size overwrites the system behind
// references returned earlier.
const HeatSystem &system_of(int rings)
{
  static int made_rings = 0;
  static HeatSystem sys;
  if (made_rings != rings) {
    sys = tube_system(rings);
    made_rings = rings;
  }
  return sys;
}

bool check(benchmark::State &state)
{
  // The comparison runs once and both benchmarks share its result; the skip must still be set on
  // each state, and the caller must return before its timed loop.
  static const bool ok = same_solutions();
  if (!ok) {
    state.SkipWithError("the front end and Eigen disagree on the heat solution");
  }
  return ok;
}

void BM_BoneHeat_SparseNL(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  const HeatSystem &sys = system_of(int(state.range(0)));
  // Allocated outside the loop and overwritten by each iteration, so the allocation is not timed.
  auto out = solutions(sys.n);
  for (auto _ : state) {
    if (!solve_sparsenl(sys, out)) {
      state.SkipWithError("the front end failed to solve");
      return;
    }
  }
  state.counters["vertices"] = sys.n;
}

void BM_BoneHeat_EigenSparseLU(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  const HeatSystem &sys = system_of(int(state.range(0)));
  auto out = solutions(sys.n);
  for (auto _ : state) {
    if (!solve_eigen(sys, out)) {
      state.SkipWithError("Eigen SparseLU failed to factorise");
      return;
    }
  }
  state.counters["vertices"] = sys.n;
}

} // namespace

// 1000 rings make 100,000 vertices, 25 times the size of the compared tube.
BENCHMARK(BM_BoneHeat_SparseNL)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoneHeat_EigenSparseLU)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
