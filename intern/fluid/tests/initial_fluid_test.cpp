/* The start state: large-eddy helpers, prerelaxation, the first interface, standing fluid and
 * the domain walls. */
#include "fluid_testing.h"
#include "geometry_object_double.h"
#include "core/les_helpers.h"
#include "scene/geometry_scene.h"
#include "scene/sim_globals.h"

struct InitialFluid : FluidSolverTest {
  // Leaves a no-slip wall one cell thick around empty cells, in set 0 and without gravity. Walls
  // get density 0, the inside density 1, and the mass is 0 in both, so a test just has to place
  // its fluid.
  void start(int size)
  {
    allocate(size, 0);
    LevelData &lev = fine();
    for (int z = 0; z < size; z++) {
      for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
          const bool border =
              x == 0 || y == 0 || z == 0 || x == size - 1 || y == size - 1 || z == size - 1;
          solver->initEmptyCell(0, x, y, z, border ? cCFBnd | cCFBndNoSlip : cCFEmpty,
                                border ? 0.0f : 1.0f, 0.0f);
        }
      }
    }
    for (float &g : lev.gravity) {
      g = 0.0f;
    }
  }
  void fluid(int x, int y, int z) { solver->initEmptyCell(0, x, y, z, cCFFluid, 1.0f, 1.0f); }
  // Looks up the current set at the time of the call, so the same coordinates follow the solver
  // when it swaps sets.
  LbmFloat *cell(int x, int y, int z) { return fine().cell(fine().currentSet, x, y, z); }
  CellFlagType flag(int x, int y, int z) { return fine().flag(fine().currentSet, x, y, z); }
  // Sums the distribution values of the current set; the mass is held apart in valueMass and
  // doesn't enter.
  LbmFloat density(int x, int y, int z)
  {
    LbmFloat rho = 0.0f;
    for (int l = 0; l < dfCount; l++) {
      rho += cell(x, y, z)[l];
    }
    return rho;
  }
};

TEST_F(InitialFluid, LargeEddyHelpers)
{
  LbmFloat df[dfCount], feq[dfCount];
  for (int l = 0; l < dfCount; l++) {
    df[l] = feq[l] = dfLength[l];
  }
  EXPECT_EQ(lesStressNorm(df, feq), 0.0f);
  df[dNE] += 0.01f;
  // The diagonal direction adds 0.01 to the xx, yy, xy and yx parts of the stress, and sqrt(4 *
  // 0.01 * 0.01) = 0.02.
  EXPECT_NEAR(lesStressNorm(df, feq), 0.02f, 1e-6f);

  const LbmFloat omega = 1.9f, k = 0.02f, nu = (2.0f / omega - 1.0f) / 6.0f;
  // With these numbers nu is about 0.00877 and the result about 1.884, so omega drops a little
  // below 1.9 even without stress.
  EXPECT_NEAR(lesOmega(omega, k, 0.0f), 1.0f / (3.0f * (nu / 6.0f + nu - k * k * nu) + 0.5f),
              1e-5f);
  LbmFloat previous = lesOmega(omega, k, 0.0f);
  for (LbmFloat Q : {0.001f, 0.01f, 0.1f}) {
    const LbmFloat now = lesOmega(omega, k, Q);
    // More stress means more viscosity and so a lower omega; the first comparison is against the
    // value at Q = 0.
    EXPECT_LT(now, previous) << "Q " << Q;
    previous = now;
  }
}

TEST_F(InitialFluid, TwoPrerelaxationsRestoreTheSet)
{
  start(10);
  for (int z = 1; z < 9; z++) {
    for (int y = 1; y < 9; y++) {
      for (int x = 1; x < 9; x++) {
        fluid(x, y, z);
      }
    }
  }
  // A step writes the other set and makes it current, so it takes an even number of steps to end
  // in set 0 again.
  solver->preRelaxationStep();
  EXPECT_EQ(fine().currentSet, 1);
  solver->preRelaxationStep();
  EXPECT_EQ(fine().currentSet, 0);
  EXPECT_NEAR(density(4, 4, 4), 1.0f, 1e-6f) << "fluid at rest without gravity stays";
  EXPECT_EQ(solver->mNumUsedCells, 0) << "no statistics";
}

TEST_F(InitialFluid, SingleFluidCellGetsAnInterfaceAround)
{
  start(10);
  fluid(5, 5, 5);
  solver->initSurfaceCells();
  for (int l = 1; l < dfCount; l++) {
    SCOPED_TRACE(l);
    const int x = 5 + dfVecX[l], y = 5 + dfVecY[l], z = 5 + dfVecZ[l];
    EXPECT_TRUE(flag(x, y, z) & cCFInter);
    EXPECT_FLOAT_EQ(cell(x, y, z)[valueMass], 0.45f);
  }
  // Two cells from the fluid: the interface is one layer thick, and the exact match shows that no
  // other bit was set.
  EXPECT_EQ(flag(7, 5, 5), cCFEmpty);
}

TEST_F(InitialFluid, SmoothingCarriesEveryCellIntoTheNewSet)
{
  start(10);
  for (int z = 1; z <= 4; z++) {
    for (int y = 1; y < 9; y++) {
      for (int x = 1; x < 9; x++) {
        fluid(x, y, z);
      }
    }
  }
  solver->mInitSurfaceSmoothing = 1;
  solver->initSurfaceCells();
  // The smoothing pass writes its result to the other set and swaps, so a cell that the pass left
  // out would show stale contents in the checks below.
  EXPECT_EQ(fine().currentSet, 1);
  EXPECT_NEAR(density(4, 4, 2), 1.0f, 1e-6f) << "fluid keeps its values";
  EXPECT_NEAR(density(4, 4, 5), 1.0f, 1e-5f) << "interface keeps its distribution values";
  EXPECT_GT(cell(4, 4, 5)[valueMass], 0.45f) << "and is smoothed towards the fluid below";
  EXPECT_EQ(cell(4, 4, 0)[valueMass], 0.0f) << "walls keep their values";
}

TEST_F(InitialFluid, StandingFluid)
{
  struct Row {
    const char *name;
    float gravity[3];
    int height; /* fluid cells from the floor */
    bool flipped;
    int prerelaxations;
  } rows[] = {
      {"gravity (0, -9.81, -1) picks y", {0.0f, -0.001f, -0.0001f}, 6, false, 1},
      {"gravity (1, 1, 1) picks y, floor at the top", {0.001f, 0.001f, 0.001f}, 6, true, 1},
      {"height 3: no prerelaxation", {0.0f, -0.001f, 0.0f}, 2, false, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // gtest runs SetUp and TearDown once per test, so the loop calls them itself to give each row
    // a new solver that starts in set 0.
    TearDown();
    SetUp();
    start(12);
    for (int k = 0; k < 3; k++) {
      fine().gravity[k] = row.gravity[k];
    }
    for (int z = 1; z <= 10; z++) {
      for (int y = 1; y <= row.height; y++) {
        for (int x = 1; x <= 10; x++) {
          // With the floor at y = 10, heights 1 to 6 land on y = 10 down to 5.
          fluid(x, row.flipped ? 11 - y : y, z);
        }
      }
    }
    solver->initStandingFluid();
    EXPECT_EQ(fine().currentSet, row.prerelaxations & 1);
    // The flipped row compares y = 10 with y = 12 - 6 = 6, one cell below the top of its fluid at
    // y = 5; the other rows use their topmost fluid cell.
    const int floorY = row.flipped ? 10 : 1, upY = row.flipped ? 12 - row.height : row.height;
    EXPECT_GT(density(5, floorY, 5), density(5, upY, 5) + 1e-4f) << "denser at the floor";
    // The first two rows also have gravity along other axes, yet the density must vary along the
    // chosen one alone.
    EXPECT_NEAR(density(3, floorY, 3), density(8, floorY, 8), 1e-5f) << "level across x and z";
    EXPECT_FALSE(flag(1, floorY, 5) & cCFNoBndFluid) << "touches the wall";
  }
}

TEST_F(InitialFluid, DomainWalls)
{
  struct Row {
    const char *bound;
    int objects;
    // The top byte of the wall flags carries the number of scene objects, hence 3 << 24 in the row
    // with three.
    CellFlagType wall;
  } rows[] = {
      {"freeslip", 0, cCFBnd | cCFBndFreeSlip},
      {"partslip", 0, cCFBnd | cCFBndPartSlip},
      {"noslip", 3, (3u << 24) | cCFBnd | cCFBndNoSlip},
      {"no", 0, cCFBnd | cCFBndNoSlip},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.bound);
    TearDown();
    SetUp();
    lbxSimGlobals globals;
    lbxScene scene(&globals, false);
    GeometryObjectDouble objects[3];
    for (int i = 0; i < row.objects; i++) {
      scene.addGeoObject(&objects[i]);
    }
    scene.buildScene(0.0, false);
    // The built scene, the globals and the bound text have to be in place before
    // initializeSolverGrids makes the walls from them.
    globals.mpSimulationScene = &scene;
    solver->mpGlobals = &globals;
    solver->setDomainBound(row.bound);
    allocate(8, 0);
    ASSERT_TRUE(solver->initializeSolverGrids());
    const LevelData &lev = fine();
    const int walls[3][3] = {{0, 4, 4}, {7, 7, 7}, {4, 0, 3}};
    for (const auto &c : walls) {
      EXPECT_EQ(lev.flag(lev.currentSet, c[0], c[1], c[2]), row.wall);
      // Later steps alternate between the sets, so the walls must be in both.
      EXPECT_EQ(lev.flag(lev.otherSet, c[0], c[1], c[2]), row.wall);
    }
    EXPECT_EQ(solver->mCurrentMass, 0.0f) << "no fluid inside";
  }
}
