/* Whole runs through the solver's stages: memory, geometry, initial fluid, post-initialisation
 * and steps, on boxes filled by a fluid object of the scene. */
#include "fluid_testing.h"
#include "geometry_object_double.h"
#include "scene/geometry_scene.h"
#include "scene/sim_globals.h"

#include <cmath>

/* Under AddressSanitizer the kernel runs some ten times slower; the runs there are shorter. */
#if defined(__SANITIZE_ADDRESS__)
constexpr int run_scale = 4;
#else
constexpr int run_scale = 1;
#endif

struct ReferenceRun : FluidSolverTest {
  lbxSimGlobals globals;
  lbxScene scene{&globals, false};
  GeometryObjectDouble water;

  bool waterAdded = false;

  /* size^3 cells over the unit cube, lattice gravity g along -z, fluid relaxation 1.9, with
   * maxRefine coarser levels. */
  void start(int size, const lbxVec3f &fluidMin, const lbxVec3f &fluidMax, double g,
             int maxRefine = 0)
  {
    const double dx = 1.0 / size;
    const double dt = std::sqrt(g * dx / 9.81);
    const double nu = (2.0 / 1.9 - 1.0) / 6.0;
    param.setViscosity(nu * dx * dx / dt);
    param.setGravity(0.0, 0.0, -9.81);
    param.setNormalizedGStar(g * size);
    water.mGeoInitType = FGI_FLUID;
    water.boxMin = fluidMin;
    water.boxMax = fluidMax;
    if (!waterAdded) {
      scene.addGeoObject(&water);
      waterAdded = true;
    }
    scene.buildScene(0.0, false);
    globals.mpSimulationScene = &scene;
    solver->mpGlobals = &globals;
    allocate(size, maxRefine);
    ASSERT_TRUE(solver->initializeSolverGrids());
    ASSERT_TRUE(solver->initializeSolverPostin());
    ASSERT_EQ(getLibraryState(), 0) << getLibraryErrorString();
  }
  /* Height of the water in the middle column of the finest level, in its cells: fluid and the
   * cells the coarser level holds count whole, interface cells by their fill. */
  float middleHeight()
  {
    const LevelData &lev = fine();
    float h = 0.0f;
    for (int z = 1; z < lev.sizeZ - 1; z++) {
      const CellFlagType f = lev.flag(lev.currentSet, lev.sizeX / 2, lev.sizeY / 2, z);
      if (f & (cCFFluid | cCFUnused)) {
        h += 1.0f;
      } else if (f & cCFInter) {
        h += lev.cell(lev.currentSet, lev.sizeX / 2, lev.sizeY / 2, z)[valueFill];
      }
    }
    return h;
  }
};

TEST_F(ReferenceRun, HalfFullBoxStaysAtRest)
{
  start(32, lbxVec3f(0.0f), lbxVec3f(1.0f, 1.0f, 0.5f), 5e-5);
  const float initial = solver->mCurrentMass;
  ASSERT_GT(initial, 30.0f * 30.0f * 14.0f);
  const int steps = 2000 / run_scale;
  for (int i = 0; i < steps; i++) {
    solver->step();
    ASSERT_NEAR(solver->mCurrentMass, initial, 0.005f * initial) << "step " << i;
  }
  EXPECT_LT(norm(solver->mMxv), 1e-3f);
}

TEST_F(ReferenceRun, DamBreakKeepsItsMass)
{
  start(48, lbxVec3f(0.0f), lbxVec3f(0.4f, 0.4f, 0.6f), 1e-4);
  const float initial = solver->mCurrentMass;
  ASSERT_GT(initial, 1000.0f);
  const int steps = 3000 / run_scale;
  float fastest = 0.0f;
  for (int i = 0; i < steps; i++) {
    solver->step();
    ASSERT_NEAR(solver->mCurrentMass, initial, 0.01f * initial) << "step " << i;
    fastest = std::max(fastest, norm(solver->mMxv));
  }
  EXPECT_GT(fastest, 0.01f) << "the column falls";
}

TEST_F(ReferenceRun, StandingWaterOnTwoLevelsMatchesOneLevel)
{
  const int steps = 500 / run_scale;
  const lbxVec3f top(1.0f, 1.0f, 0.45f);
  start(64, lbxVec3f(0.0f), top, 5e-5, 0);
  for (int i = 0; i < steps; i++) {
    solver->step();
  }
  const float singleLevelHeight = middleHeight();
  ASSERT_GT(singleLevelHeight, 20.0f);

  TearDown();
  SetUp();
  start(64, lbxVec3f(0.0f), top, 5e-5, 1);
  const LevelData &coarse = solver->mLevel[0];
  int regular = 0;
  for (int i = 0; i < coarse.cellCount; i++) {
    regular += (coarse.flags[coarse.currentSet][i] & cCFGrNorm) ? 1 : 0;
  }
  ASSERT_GT(regular, 1000) << "the coarse level holds the deep water";
  const float initial = solver->mCurrentMass;
  for (int i = 0; i < steps; i++) {
    solver->step();
    ASSERT_NEAR(solver->mCurrentMass, initial, 0.01f * initial) << "step " << i;
  }
  EXPECT_NEAR(middleHeight(), singleLevelHeight, 1.0f);
}
