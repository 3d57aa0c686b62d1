/* The smoke solver's pressure solve against Eigen's preconditioned conjugate gradient on the
 * same seven-point system, and whole steps of the solver with and without turbulence. */
#include <benchmark/benchmark.h>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>

#include <cmath>
#include <vector>

#include "FLUID_3D.h"
#include "WTURBULENCE.h"
#include "smoke_API.h"

namespace {

// Each benchmark starts from the same box of flow around a solid sphere. The two solve benchmarks
// turn its velocities into one right-hand side and hand it either to the smoke solver or to an
// Eigen matrix assembled from the same obstacle flags, then report the iteration count beside the
// time. The step benchmark instead advances the domain itself, optionally followed by the
// turbulence pass. Buoyancy and strength are bound by address, so these variables sit at namespace
// scope, where they outlive the solvers.
float g_alpha = -0.001f, g_beta = 0.1f, g_strength = 2.0f;

/* A domain with a sphere obstacle in the middle of an upward stream. */
FLUID_3D *sphere_domain(int n)
{
  const int res[3] = {n, n, n};
  const float p0[3] = {0, 0, 0};
  FLUID_3D *f = smoke_solver_new(res, p0, 0.1f);
  f->bindBuoyancy(&g_alpha, &g_beta);
  // For n = 64 the centre is 31.5 and the radius 12.8 cells. The loops leave out the outermost
  // layer, so face cells keep what the new solver gave them.
  const float c = 0.5f * float(n - 1), r = 0.2f * float(n);
  for (int z = 1; z < n - 1; z++) {
    for (int y = 1; y < n - 1; y++) {
      for (int x = 1; x < n - 1; x++) {
        const int i = smoke_cell_index(x, n, y, n, z);
        const float dx = float(x) - c, dy = float(y) - c, dz = float(z) - c;
        if (dx * dx + dy * dy + dz * dz < r * r) {
          f->obstacles[i] = 1;
        }
        else {
          f->velZ[i] = 1.0f;
          // velX varies only with y and velZ is constant, so neither adds divergence except next
          // to the sphere or the box faces.
          f->velX[i] = 0.1f * std::sin(0.3f * float(y));
        }
      }
    }
  }
  return f;
}

/* The right-hand side the projection builds (solid neighbours mirror the velocity). */
std::vector<float> divergence_of(const FLUID_3D *f)
{
  // Outer cells stay 0, because the loops below stop one cell short of each face. That also keeps
  // the six neighbour indices inside the arrays.
  std::vector<float> b(size_t(f->cellCount), 0.0f);
  const int sx = 1, sy = f->resX, sz = f->slabCells;
  for (int z = 1; z < f->resZ - 1; z++) {
    for (int y = 1; y < f->resY - 1; y++) {
      for (int x = 1; x < f->resX - 1; x++) {
        const int i = smoke_cell_index(x, f->resX, y, f->resY, z);
        auto nb = [&](const float *v, int j) { return f->obstacles[j] ? -v[i] : v[j]; };
        // A free cell just below the sphere, with velZ 1 in itself and in the cell under it, gets
        // -1 - 1 = -2 from the z pair, so that pair adds +cellSize to b.
        b[i] = -0.5f * f->cellSize *
               (nb(f->velX, i + sx) - nb(f->velX, i - sx) + nb(f->velY, i + sy) -
                nb(f->velY, i - sy) + nb(f->velZ, i + sz) - nb(f->velZ, i - sz));
      }
    }
  }
  return b;
}

void BM_PressureSolve_Smoke(benchmark::State &state)
{
  FLUID_3D *f = sphere_domain(int(state.range(0)));
  const std::vector<float> b = divergence_of(f);
  std::vector<float> x(b.size());
  int iterations = 0;
  for (auto _ : state) {
    // Without the reset, the next solve would be handed the previous answer in x. Eigen likewise
    // gets an explicit zero guess.
    std::fill(x.begin(), x.end(), 0.0f);
    iterations = f->solvePressure(x.data(), b.data(), f->obstacles);
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["iterations"] = iterations;
  smoke_solver_delete(f);
}

void BM_PressureSolve_EigenCG(benchmark::State &state)
{
  FLUID_3D *f = sphere_domain(int(state.range(0)));
  const std::vector<float> b = divergence_of(f);
  /* Unknowns: the free interior cells. Free face cells hold a fixed 0 and only add to the
   * diagonal, as in the smoke solver. */
  std::vector<int> unknown(size_t(f->cellCount), -1);
  int n = 0;
  for (int z = 1; z < f->resZ - 1; z++) {
    for (int y = 1; y < f->resY - 1; y++) {
      for (int x = 1; x < f->resX - 1; x++) {
        const int i = smoke_cell_index(x, f->resX, y, f->resY, z);
        if (!f->obstacles[i]) {
          unknown[size_t(i)] = n++;
        }
      }
    }
  }
  std::vector<Eigen::Triplet<float>> entries;
  Eigen::VectorXf rhs(n);
  const int offs[6] = {1, -1, f->resX, -f->resX, f->slabCells, -f->slabCells};
  for (int i = 0; i < f->cellCount; i++) {
    const int row = unknown[size_t(i)];
    // Solid and outer cells have no row. Skipping them also keeps i + o in range below, since only
    // interior cells were numbered.
    if (row < 0) {
      continue;
    }
    int free = 0;
    for (int o : offs) {
      // A solid neighbour adds nothing to the row, while a free one without an unknown raises just
      // the diagonal. With one neighbour of each kind and four numbered ones, the row has diagonal
      // 5 and four entries of -1.
      if (!f->obstacles[i + o]) {
        free++;
        if (unknown[size_t(i + o)] >= 0) {
          entries.emplace_back(row, unknown[size_t(i + o)], -1.0f);
        }
      }
    }
    entries.emplace_back(row, row, float(free));
    rhs[row] = b[size_t(i)];
  }
  Eigen::SparseMatrix<float> A(n, n);
  A.setFromTriplets(entries.begin(), entries.end());
  // A holds both triangles, so the solver may use the full matrix. It refers to A instead of
  // copying it, so A must stay alive and unchanged through the loop.
  Eigen::ConjugateGradient<Eigen::SparseMatrix<float>, Eigen::Lower | Eigen::Upper,
                           Eigen::DiagonalPreconditioner<float>>
      cg;
  cg.setMaxIterations(100);
  cg.setTolerance(1e-9f);
  cg.compute(A);
  long iterations = 0;
  for (auto _ : state) {
    Eigen::VectorXf x = cg.solveWithGuess(rhs, Eigen::VectorXf::Zero(n));
    iterations = cg.iterations();
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["iterations"] = double(iterations);
  smoke_solver_delete(f);
}

// The domain is not rebuilt between iterations: each step continues from the last, and only the
// source patch is written again.
void BM_SmokeStep(benchmark::State &state)
{
  const int n = int(state.range(0));
  const bool turbulence = state.range(1) != 0;
  FLUID_3D *f = sphere_domain(n);
  WTURBULENCE *wt = nullptr;
  if (turbulence) {
    const int res[3] = {n, n, n};
    wt = smoke_upres_new(res, 2, 1);
    smoke_upres_bind_strength(wt, &g_strength);
  }
  for (auto _ : state) {
    /* A hot, dense source at the bottom, as a flow would leave it. */
    for (int y = n / 2 - 3; y < n / 2 + 3; y++) {
      for (int x = n / 2 - 3; x < n / 2 + 3; x++) {
        const int i = smoke_cell_index(x, n, y, n, 2);
        f->density[i] = 1.0f;
        f->heat[i] = 1.0f;
      }
    }
    smoke_solver_step(f);
    if (wt) {
      // The turbulence step reads the domain f, so it follows the base step of the same iteration.
      smoke_upres_step(wt, f);
    }
  }
  smoke_upres_delete(wt);
  smoke_solver_delete(f);
}

} // namespace

BENCHMARK(BM_PressureSolve_Smoke)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressureSolve_EigenCG)->Arg(64)->Unit(benchmark::kMillisecond);
// Six runs, each size without and with turbulence. The fixed count makes each of them time the
// same first three steps after setup.
BENCHMARK(BM_SmokeStep)
    ->ArgsProduct({{32, 64, 128}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
