/* The free-surface solver's fine-level collide-and-stream kernel on a 128^3 box of fluid in
 * no-slip walls, beside Palabos's D3Q19 SmagorinskyBGKdynamics on the same box (bounce-back
 * walls, the same relaxation and Smagorinsky constant, single precision for both). Items are
 * cell updates of the 128^3 inner cells, so items_per_second is cell updates per second.
 *
 * Then whole solver steps (stepMain) on a 96^3 dam break, beside Palabos's free-surface model
 * (FreeSurfaceFields3D with SmagorinskyBGKdynamics) on the same box, fill and gravity: both run
 * the same 300 steps from the same start, items are the inner cells per step. */

#include "fluid_water_box.h"

#include "palabos3D.h"
/* The template definitions the comparison needs; Debian's Palabos 1.5 instantiates none, and its
 * multi-grid part no longer compiles with this compiler. */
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
// clang-format on

#include <benchmark/benchmark.h>

namespace {

constexpr int INNER = 128;
constexpr float OMEGA = 1.7f;
constexpr float CSMAGO = 0.02f;

struct FineBox {
  lbxAttrList attrs;
  Parametrizer param;
  LbmFsgrSolver *solver = static_cast<LbmFsgrSolver *>(createLbmSolver());

  FineBox()
  {
    solver->mpSifAttrs = &attrs;
    solver->mpParametrizer = &param;
    solver->parseStdAttrList();
    solver->mMaxRefine = 0;
    solver->mSizeX = solver->mSizeY = solver->mSizeZ = INNER + 2;
    solver->mGeoStart = lbxVec3f(0.0f);
    solver->mGeoEnd = lbxVec3f(1.0f);
    param.mCellSize = 1.0 / (INNER + 2);
    if (!solver->initializeSolverMemory()) {
      return;
    }
    LevelData &lev = solver->mLevel[0];
    const int n = INNER + 2;
    for (int z = 0; z < n; z++) {
      for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
          const bool wall = x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1;
          solver->initEmptyCell(0, x, y, z, wall ? cCFBnd | cCFBndNoSlip : cCFFluid, 1.0f,
                                wall ? 0.0f : 1.0f);
        }
      }
    }
    lev.viscosity = (2.0f / OMEGA - 1.0f) / 6.0f;
    lev.smagoConstSqr = CSMAGO * CSMAGO;
    lev.gravity[0] = lev.gravity[1] = lev.gravity[2] = 0.0f;
  }
  ~FineBox() { delete solver; }
  void step()
  {
    LevelData &lev = solver->mLevel[0];
    solver->fineCollideStream(0);
    std::swap(lev.currentSet, lev.otherSet);
    solver->mStepCount++;
  }
};

void BM_FineCollideStream(benchmark::State &state)
{
  FineBox box;
  for (auto _ : state) {
    box.step();
    benchmark::DoNotOptimize(box.solver->mLevel[0].mass);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(INNER) * INNER * INNER);
}
BENCHMARK(BM_FineCollideStream)->Unit(benchmark::kMillisecond)->MinTime(3.0);

using PlbDescriptor = plb::descriptors::D3Q19Descriptor<float>;

void BM_PalabosSmagorinskyBGK(benchmark::State &state)
{
  const plb::plint n = INNER + 2;
  plb::MultiBlockLattice3D<float, plb::descriptors::D3Q19Descriptor> lattice(
      n, n, n, new plb::SmagorinskyBGKdynamics<float, plb::descriptors::D3Q19Descriptor>(OMEGA, CSMAGO));
  const plb::Box3D all = lattice.getBoundingBox();
  const plb::Box3D faces[6] = {
      plb::Box3D(0, 0, 0, n - 1, 0, n - 1),         plb::Box3D(n - 1, n - 1, 0, n - 1, 0, n - 1),
      plb::Box3D(0, n - 1, 0, 0, 0, n - 1),         plb::Box3D(0, n - 1, n - 1, n - 1, 0, n - 1),
      plb::Box3D(0, n - 1, 0, n - 1, 0, 0),         plb::Box3D(0, n - 1, 0, n - 1, n - 1, n - 1),
  };
  for (const plb::Box3D &face : faces) {
    plb::defineDynamics(lattice, face, new plb::BounceBack<float, plb::descriptors::D3Q19Descriptor>(1.0f));
  }
  plb::initializeAtEquilibrium(lattice, all, 1.0f, plb::Array<float, 3>(0.0f, 0.0f, 0.0f));
  lattice.initialize();
  for (auto _ : state) {
    lattice.collideAndStream();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(INNER) * INNER * INNER);
}
BENCHMARK(BM_PalabosSmagorinskyBGK)->Unit(benchmark::kMillisecond)->MinTime(3.0);

constexpr int DAM = 96;
constexpr int DAM_STEPS = 300;
constexpr double DAM_GRAVITY = 1e-4; /* lattice units */

/* The column over [0, 0.4] x [0, 0.4] x [0, 0.6] of the unit box. */
struct DamBreak : WaterBox {
  DamBreak() : WaterBox(DAM, DAM_GRAVITY, OMEGA, lbxVec3f(0.4f, 0.4f, 0.6f), 0, -1.0f) {}
};

void BM_StepMainDamBreak(benchmark::State &state)
{
  DamBreak dam;
  if (!dam.ready) {
    state.SkipWithError("solver set-up failed");
    return;
  }
  for (auto _ : state) {
    dam.solver->stepMain();
    benchmark::DoNotOptimize(dam.solver->mCurrentMass);
  }
  state.counters["mass"] = dam.solver->mCurrentMass;
  state.SetItemsProcessed(state.iterations() * int64_t(DAM - 2) * (DAM - 2) * (DAM - 2));
}
BENCHMARK(BM_StepMainDamBreak)->Unit(benchmark::kMillisecond)->Iterations(DAM_STEPS);

using PlbForced = plb::descriptors::ForcedD3Q19Descriptor<float>;

void BM_PalabosFreeSurfaceDamBreak(benchmark::State &state)
{
  using namespace plb;
  const plint n = DAM;
  SparseBlockStructure3D blocks(createRegularDistribution3D(n, n, n));
  Dynamics<float, descriptors::ForcedD3Q19Descriptor> *dynamics =
      new SmagorinskyBGKdynamics<float, descriptors::ForcedD3Q19Descriptor>(OMEGA, CSMAGO);
  FreeSurfaceFields3D<float, descriptors::ForcedD3Q19Descriptor> fields(
      blocks, dynamics, 1.0f, 0.0f, -1.0f, Array<float, 3>(0.0f, 0.0f, -float(DAM_GRAVITY)));
  /* Walls on the outer layer, gas inside, and the column of cells whose centres lie in
   * [0, 0.4] x [0, 0.4] x [0, 0.6], as the solver's inside tests find them; defaultInitialize
   * adds the interface between fluid and gas. */
  const plint cx = plint(0.4 * n - 0.5), cz = plint(0.6 * n - 0.5);
  setToConstant(fields.flag, fields.flag.getBoundingBox(), int(twoPhaseFlag::wall));
  setToConstant(fields.flag, Box3D(1, n - 2, 1, n - 2, 1, n - 2), int(twoPhaseFlag::empty));
  setToConstant(fields.flag, Box3D(1, cx, 1, cx, 1, cz), int(twoPhaseFlag::fluid));
  fields.defaultInitialize();
  for (auto _ : state) {
    fields.lattice.executeInternalProcessors();
    fields.lattice.evaluateStatistics();
    fields.lattice.incrementTime();
  }
  state.counters["mass"] = fields.lattice.getInternalStatistics().getSum(0);
  state.SetItemsProcessed(state.iterations() * int64_t(DAM - 2) * (DAM - 2) * (DAM - 2));
}
BENCHMARK(BM_PalabosFreeSurfaceDamBreak)->Unit(benchmark::kMillisecond)->Iterations(DAM_STEPS);

}  // namespace

int main(int argc, char **argv)
{
  plb::plbInit(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
