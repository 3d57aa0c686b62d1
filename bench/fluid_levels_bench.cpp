/* Two grid levels: the free-surface solver's 128^3 tank of standing water at mMaxRefine 1 (the
 * coarse 64^3 level holds the deep water, the fine level the walls and the surface) beside
 * Palabos's two-level MultiGridLattice3D over the same box: a 64^3 coarse lattice refined around
 * the water's surface, SmagorinskyBGKdynamics with the same relaxation and Smagorinsky constant,
 * single precision for both. One iteration is one coarse step and the two fine steps within it;
 * items are the cells updated in it (fine plus coarse), so items_per_second is cell updates per
 * second. */

#include "fluid_water_box.h"

#include "palabos3D.h"
/* Debian's Palabos 1.5 instantiates no templates: their definitions are compiled here. The
 * multi-grid part's coarseGridProcessors3D.hh comes from the build folder, a copy with the one
 * line this compiler refuses mended (see the bench's CMake lines). */
// clang-format off: the order of palabos3D.hh
#include "parallelism/headers3D.hh"
#include "latticeBoltzmann/headers3D.hh"
#include "core/headers3D.hh"
#include "basicDynamics/headers3D.hh"
#include "boundaryCondition/headers3D.hh"
#include "complexDynamics/headers3D.hh"
#include "multiPhysics/headers3D.hh"
#include "io/headers3D.hh"
#include "atomicBlock/headers3D.hh"
#include "multiBlock/headers3D.hh"
#include "algorithm/headers3D.hh"
#include "dataProcessors/headers3D.hh"
#include "coProcessors/headers3D.hh"
#include "multiGrid/headers3D.hh"
#include "multiGrid/gridRefinement.hh"
#include "multiGrid/gridRefinementDynamics.hh"
// clang-format on

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int FINE = 128;
constexpr int COARSE = FINE / 2;
constexpr float OMEGA = 1.7f;
constexpr float CSMAGO = 0.02f;
constexpr double GRAVITY = 5e-5; /* lattice units of the fine level */
constexpr float WATER_HEIGHT = 0.45f;

struct StandingTank : WaterBox {
  StandingTank() : WaterBox(FINE, GRAVITY, OMEGA, lbxVec3f(1.0f, 1.0f, WATER_HEIGHT), 1, CSMAGO)
  {
    /* the post-initialisation's one step leaves the coarse level due next */
    if (ready && (solver->mStepCount & 1)) {
      solver->stepMain();
    }
  }

  /* Cells the coarse step collides or interpolates. */
  int64_t coarseCells() const
  {
    const LevelData &lev = solver->mLevel[0];
    int64_t n = 0;
    for (int i = 0; i < lev.cellCount; i++) {
      const CellFlagType f = lev.flags[lev.currentSet][i];
      n += (f & cCFFluid) && !(f & cCFGrFromFine) ? 1 : 0;
    }
    return n;
  }
};

void BM_TwoLevelStandingTank(benchmark::State &state)
{
  StandingTank tank;
  if (!tank.ready) {
    state.SkipWithError("solver set-up failed");
    return;
  }
  int64_t items = 0;
  for (auto _ : state) {
    /* coarse and fine, then fine alone */
    tank.solver->stepMain();
    items += tank.solver->mNumUsedCells;
    tank.solver->stepMain();
    items += tank.solver->mNumUsedCells;
    state.PauseTiming();
    items += tank.coarseCells();
    state.ResumeTiming();
  }
  state.counters["mass"] = tank.solver->mCurrentMass;
  state.SetItemsProcessed(items);
}
BENCHMARK(BM_TwoLevelStandingTank)->Unit(benchmark::kMillisecond)->MinTime(3.0);

using PlbD3Q19 = plb::descriptors::D3Q19Descriptor<float>;

int64_t bulkCells(const plb::MultiBlock3D &block)
{
  int64_t n = 0;
  for (const auto &bulk : block.getSparseBlockStructure().getBulks()) {
    n += int64_t(bulk.second.nCells());
  }
  return n;
}

void BM_PalabosMultiGridTank(benchmark::State &state)
{
  using namespace plb;
  MultiGridManagement3D management(COARSE, COARSE, COARSE, 2, 0);
  /* the fine level around the surface at 0.45 of the height, over the whole width */
  const plint surface = plint(WATER_HEIGHT * COARSE);
  management.refine(0, Box3D(0, COARSE - 1, 0, COARSE - 1, surface - 6, surface + 6));
  MultiGridLattice3D<float, descriptors::D3Q19Descriptor> lattice(
      management, new SmagorinskyBGKdynamics<float, descriptors::D3Q19Descriptor>(OMEGA, CSMAGO));
  for (plint level = 0; level < 2; level++) {
    MultiBlockLattice3D<float, descriptors::D3Q19Descriptor> &block = lattice.getComponent(level);
    initializeAtEquilibrium(block, block.getBoundingBox(), 1.0f, Array<float, 3>(0.0f, 0.0f, 0.0f));
  }
  lattice.initialize();
  const int64_t perIteration = bulkCells(lattice.getComponent(0)) +
                               2 * bulkCells(lattice.getComponent(1));
  for (auto _ : state) {
    lattice.collideAndStream();
  }
  state.SetItemsProcessed(state.iterations() * perIteration);
}
BENCHMARK(BM_PalabosMultiGridTank)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char **argv)
{
  plb::plbInit(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
