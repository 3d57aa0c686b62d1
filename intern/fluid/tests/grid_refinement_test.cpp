/* Grid levels working together: the schedule of the level steps, interpolation from the coarser
 * level, restriction from the finer, the flux areas and step of a coarse level and the
 * adaptation of the refined region. */
#include "fluid_testing.h"

#include "core/collision.h"
#include "core/control_data.h"

#include <cmath>

// Exercises the coupling of grid levels on small grids whose cells are filled by hand. Level 0 is
// the coarsest, and the coarse cell (x,y,z) has the finer cell (2x,2y,2z) as its counterpart. The
// helpers write flags and equilibrium values into both cell sets, so a test need not care which
// set a step reads. Tests first fill whole levels and then change single cells, since a fill would
// wipe out those changes; after that they call one solver step and compare cells, counters or
// mass.
struct GridLevels : FluidSolverTest {
  LevelData &level(int L) { return solver->mLevel[L]; }

  void SetUp() override
  {
    FluidSolverTest::SetUp();
    /* as the post-initialisation sets them: 1/8 halved per non-zero component */
    for (int l = 0; l < dirCount; l++) {
      // A direction with no non-zero component weighs 1/8, with one 1/16, with two 1/32 and with
      // three 1/64. Over the 27 directions this sums to 1/8 + 6/16 + 12/32 + 8/64 = 1, the full
      // area of a cell.
      const int k = (dfVecX[l] != 0) + (dfVecY[l] != 0) + (dfVecZ[l] != 0);
      solver->fluxAreaWeights[l] = 0.125f / LbmFloat(1 << k);
    }
  }

  /* Every cell of a level (both sets) at the equilibrium of rho and u with the given flag. */
  void fillLevel(int L, CellFlagType flag, LbmFloat rho, const lbxVec3f &u = lbxVec3f())
  {
    LevelData &lev = level(L);
    for (int s = 0; s < 2; s++) {
      for (int i = 0; i < lev.cellCount; i++) {
        lev.flags[s][i] = flag;
      }
      for (int z = 0; z < lev.sizeZ; z++) {
        for (int y = 0; y < lev.sizeY; y++) {
          for (int x = 0; x < lev.sizeX; x++) {
            setEquilibrium(lev.cell(s, x, y, z), rho, u);
          }
        }
      }
    }
  }
  static void setEquilibrium(LbmFloat *c, LbmFloat rho, const lbxVec3f &u)
  {
    // Writes the distribution values alone; fill, mass and flux of the cell keep what they had.
    for (int l = 0; l < dfCount; l++) {
      c[l] = equilibriumDf(l, rho, u.x, u.y, u.z);
    }
  }
  /* The same flag in both sets of one cell. */
  static void setBoth(LevelData &lev, int x, int y, int z, CellFlagType flag)
  {
    lev.flag(0, x, y, z) = lev.flag(1, x, y, z) = flag;
  }
};

TEST_F(GridLevels, LevelsStepOnTheirSchedule)
{
  allocate(16, 2);
  struct Row {
    int n;
    int steps[3];
  } rows[] = {{0, {1, 1, 1}}, {1, {0, 0, 1}}, {2, {0, 1, 1}}, {3, {0, 0, 1}}, {4, {1, 1, 1}}};
  // The rows are consecutive steps of one solver and cannot be reordered. Level L moves when the
  // step number is a multiple of 2^(2-L): at step 2 that is levels 1 and 2, at step 4 all three.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.n);
    ASSERT_EQ(solver->mStepCount, row.n);
    int before[3];
    for (int L = 0; L < 3; L++) {
      before[L] = level(L).stepCount;
    }
    solver->stepMain();
    for (int L = 0; L < 3; L++) {
      EXPECT_EQ(level(L).stepCount - before[L], row.steps[L]) << "level " << L;
    }
  }
}

TEST_F(GridLevels, InterpolationFromTheCoarserLevel)
{
  allocate(16, 1);
  LevelData &coarse = level(0), &fine = level(1);
  const lbxVec3f u(0.02f, -0.01f, 0.015f);
  struct Row {
    const char *name;
    int x, y, z;
    LbmFloat rhoA, rhoB; /* of the coarse cells (2,2,2) and (3,2,2) */
    lbxVec3f u;
    LbmFloat rhoExpected;
  } rows[] = {
      {"all even over a moving parent", 4, 4, 4, 1.05f, 0.7f, u, 1.05f},
      {"one odd coordinate between two rests", 5, 4, 4, 1.0f, 1.2f, lbxVec3f(), 1.1f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fillLevel(0, cCFGrNorm | cCFFluid, 1.0f);
    setEquilibrium(coarse.cell(coarse.currentSet, 2, 2, 2), row.rhoA, row.u);
    setEquilibrium(coarse.cell(coarse.currentSet, 3, 2, 2), row.rhoB, row.u);
    LbmFloat *cell = fine.cell(0, row.x, row.y, row.z);
    // Interpolation may replace the distributions but must leave these three values as they are.
    cell[valueFill] = 0.25f;
    cell[valueMass] = 0.5f;
    cell[valueFlux] = 0.75f;
    // The old word has bits that the new one lacks, so a flag merged in by OR would show.
    fine.flag(0, row.x, row.y, row.z) = 0xFF000018 | cCFEmpty;
    const int interpolated = solver->mNumInterpolatedCells;
    solver->interpolateCellFromCoarse(1, row.x, row.y, row.z, 0, 0.0f,
                                      cCFGrFromCoarse | cCFFluid);
    EXPECT_EQ(solver->mNumInterpolatedCells, interpolated + 1);
    EXPECT_EQ(fine.flag(0, row.x, row.y, row.z), cCFGrFromCoarse | cCFFluid)
        << "the word is replaced whole";
    for (int l = 0; l < dfCount; l++) {
      EXPECT_NEAR(cell[l], equilibriumDf(l, row.rhoExpected, row.u.x, row.u.y, row.u.z), 1e-7f)
          << l;
    }
    EXPECT_EQ(cell[valueFill], 0.25f);
    EXPECT_EQ(cell[valueMass], 0.5f);
    EXPECT_EQ(cell[valueFlux], 0.75f);
  }
}

TEST_F(GridLevels, InterpolationRescalesWithTheUnstressedRates)
{
  allocate(16, 1);
  LevelData &coarse = level(0), &fine = level(1);
  fillLevel(0, cCFGrNorm | cCFFluid, 1.0f);
  fine.viscosity = 0.1f;
  fine.smagoConstSqr = 0.0009f;
  coarse.viscosity = 0.25f;
  coarse.smagoConstSqr = 0.001f;
  /* A non-equilibrium part without mass, momentum or stress: Q stays 0. */
  const LbmFloat eps = 1e-3f;
  LbmFloat *parent = coarse.cell(coarse.currentSet, 2, 2, 2);
  for (int l = 0; l < dfCount; l++) {
    // The deviation cancels out: -3 for the rest value, 6 times 1 for the axis directions and 12
    // times -0.25 for the diagonals make 0, and the stress along an axis is 2 - 8 * 0.25 = 0.
    parent[l] += eps * (l == 0 ? -3.0f : l <= dB ? 1.0f : -0.25f);
  }
  solver->interpolateCellFromCoarse(1, 4, 4, 4, 0, 0.0f, cCFGrFromCoarse | cCFFluid);
  // The relaxation rate when the stress term is zero. A solver that took the plain viscosity
  // without the part with K would miss the expected values.
  const auto rate = [](const LevelData &lev) {
    const LbmFloat nu = lev.viscosity, K = lev.smagoConstSqr;
    return 1.0f / (3.5f * nu - 3.0f * K * nu + 0.5f);
  };
  // With these settings 1 / rate is about 0.850 on the fine level and 1.374 on the coarse one, so
  // s is about -0.20: the deviation shrinks and changes its sign. The background at density 1 and
  // rest is dfLength, which is why the checks subtract it.
  const LbmFloat s = 0.5f * (1.0f / rate(fine) - 1.0f) / (1.0f / rate(coarse) - 1.0f);
  const LbmFloat *cell = fine.cell(0, 4, 4, 4);
  EXPECT_NEAR(cell[dC] - dfLength[dC], s * -3.0f * eps, 1e-7f);
  EXPECT_NEAR(cell[dN] - dfLength[dN], s * eps, 1e-7f);
  EXPECT_NEAR(cell[dNE] - dfLength[dNE], s * -0.25f * eps, 1e-7f);
}

TEST_F(GridLevels, RestrictionOfEqualEquilibriaGivesThatState)
{
  allocate(16, 1);
  const lbxVec3f u(0.01f, 0.02f, -0.005f);
  // The finer level is uniform, so an average with weights summing to 1 returns the same state.
  // The coarse level starts at density 1, so 1.02 can only have come from the finer cells.
  fillLevel(1, cCFFluid | cCFNoBndFluid, 1.02f, u);
  fillLevel(0, cCFGrNorm | cCFFluid, 1.0f);
  LevelData &coarse = level(0);
  // This one cell is marked as fed from the finer level, hence the counters below rise by exactly
  // one.
  coarse.flag(coarse.currentSet, 3, 3, 3) = cCFGrFromFine | cCFFluid;
  const int interpolated = solver->mNumInterpolatedCells, used = solver->mNumUsedCells;
  solver->coarseRestrictFromFine(0);
  EXPECT_EQ(solver->mNumInterpolatedCells, interpolated + 1);
  EXPECT_EQ(solver->mNumUsedCells, used + 1);
  const LbmFloat *cell = coarse.cell(coarse.currentSet, 3, 3, 3);
  for (int l = 0; l < dfCount; l++) {
    EXPECT_NEAR(cell[l], equilibriumDf(l, 1.02f, u.x, u.y, u.z), 1e-7f) << l;
  }
}

TEST_F(GridLevels, FluxAreaCountsWhatTheFinerLevelDoesNotHold)
{
  allocate(16, 1);
  struct Row {
    const char *name;
    int x, y, z;        /* the coarse cell */
    CellFlagType fine;  /* its finer counterpart */
    CellFlagType around; /* the rest of the finer level */
    LbmFloat area;
  } rows[] = {
      {"over ordinary fluid", 3, 3, 3, cCFFluid, cCFFluid, 0.0f},
      {"over unused", 3, 3, 3, cCFUnused, cCFFluid, 1.0f},
      {"over gas", 3, 3, 3, cCFEmpty, cCFFluid, 1.0f},
      {"only the counterpart from-coarse", 3, 3, 3, cCFGrFromCoarse | cCFFluid, cCFFluid,
       0.125f},
      {"all from-coarse", 3, 3, 3, cCFGrFromCoarse | cCFFluid, cCFUnused, 1.0f},
      /* a corner of the outer layer: only the eight finer cells inside the grid count */
      {"outer layer", 0, 0, 0, cCFGrFromCoarse | cCFFluid, cCFUnused, 0.421875f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fillLevel(1, row.around, 1.0f);
    fillLevel(0, cCFGrNorm | cCFFluid, 1.0f);
    LevelData &fine = level(1);
    setBoth(fine, 2 * row.x, 2 * row.y, 2 * row.z, row.fine);
    solver->coarseCalculateFluxareas(0);
    EXPECT_FLOAT_EQ(level(0).cell(level(0).currentSet, row.x, row.y, row.z)[valueFlux], row.area);
  }
}

TEST_F(GridLevels, CoarseStepKeepsAUniformRestingRegion)
{
  allocate(16, 1);
  // With the finer level unused the coarse one owns its full area, which the mass check below
  // depends on.
  fillLevel(1, cCFUnused, 1.0f);
  fillLevel(0, cCFGrNorm | cCFFluid, 1.0f);
  LevelData &coarse = level(0);
  // Gravity would set the fluid moving, and the cells would no longer match the rest values.
  coarse.gravity[0] = coarse.gravity[1] = coarse.gravity[2] = 0.0f;
  solver->coarseAdvance(0);
  // The step writes into the other set and then makes it the current one.
  EXPECT_EQ(coarse.currentSet, 1);
  EXPECT_EQ(coarse.stepCount, 1);
  for (int z = 1; z < coarse.sizeZ - 1; z++) {
    for (int y = 1; y < coarse.sizeY - 1; y++) {
      for (int x = 1; x < coarse.sizeX - 1; x++) {
        const LbmFloat *cell = coarse.cell(coarse.currentSet, x, y, z);
        for (int l = 0; l < dfCount; l++) {
          ASSERT_NEAR(cell[l], dfLength[l], 1e-6f) << x << "," << y << "," << z << " l" << l;
        }
      }
    }
  }
  /* every inner coarse cell is all this level's: 6^3 cells of eight finest cells each */
  EXPECT_NEAR(coarse.mass, 8.0f * 216.0f, 1e-2f);
}

TEST_F(GridLevels, CoarseStepAppliesTheControlForcesOfItsLevel)
{
  allocate(16, 1);
  fillLevel(1, cCFUnused, 1.0f);
  fillLevel(0, cCFGrNorm | cCFFluid, 1.0f);
  LevelData &coarse = level(0);
  coarse.gravity[0] = coarse.gravity[1] = coarse.gravity[2] = 0.0f;
  ASSERT_NE(solver->mpControl, nullptr);
  solver->mControlStrength = 1.0f;
  // One force list per level; that of level 1 stays empty, as this step reads the list of its own
  // level.
  solver->mpControl->mCpForces.resize(2);
  solver->mpControl->mCpForces[0].assign(
      size_t(coarse.sizeX) * size_t(coarse.sizeY) * size_t(coarse.sizeZ), CpCellForces());
  CpCellForces &pulled = solver->mpControl->mCpForces[0][size_t(coarse.index(3, 3, 3))];
  pulled.attWeight = 1.0f;
  pulled.attForce = lbxVec3f(0.01f, 0.0f, 0.0f);
  solver->coarseAdvance(0);
  // The force acts on the cell it is stored for. The neighbours at x = 2 and x = 4 must still be
  // at rest after one step, which also catches a wrong index into the force list.
  for (int x = 2; x <= 4; x++) {
    SCOPED_TRACE(x);
    LbmFloat rho, ux, uy, uz;
    cellMoments(coarse.cell(coarse.currentSet, x, 3, 3), rho, ux, uy, uz);
    if (x == 3) {
      EXPECT_GT(ux, 0.001f);
    }
    else {
      EXPECT_NEAR(ux, 0.0f, 1e-6f);
    }
  }
}

TEST_F(GridLevels, NoAdaptationOnTheFinestLevel)
{
  allocate(16, 1);
  // Level 1 is the finest here and has nothing finer to adapt to; a negative level is turned away
  // in the same manner.
  EXPECT_EQ(solver->performRefinement(1), 0);
  EXPECT_EQ(solver->performRefinement(-1), 0);
  EXPECT_EQ(solver->mNumRefinementChanges, 0);
}

TEST_F(GridLevels, FromFineOverAnInterfaceIsGivenUp)
{
  allocate(16, 1);
  /* plain fluid next to walls: not suitable, so nothing comes back onto the coarse level */
  fillLevel(1, cCFFluid, 1.0f);
  fillLevel(0, cCFGrNorm | cCFFluid, 1.0f);
  LevelData &coarse = level(0), &fine = level(1);
  setBoth(coarse, 3, 3, 3, cCFGrFromFine | cCFFluid);
  setBoth(fine, 6, 6, 6, cCFInter | cCFNoBndFluid);
  EXPECT_EQ(solver->performRefinement(0), 1);
  // The counterpart (6,6,6) is an interface cell, so the coarse cell can no longer be fed from it
  // and becomes empty.
  EXPECT_EQ(coarse.flag(coarse.currentSet, 3, 3, 3), cCFEmpty);
  // Starts at 1 to leave out the cell itself; the ordinary neighbours must have taken over the
  // from-fine role, so that a closed layer still surrounds the cell given up.
  for (int l = 1; l < dirCount; l++) {
    SCOPED_TRACE(l);
    EXPECT_EQ(coarse.flag(coarse.currentSet, 3 + dfVecX[l], 3 + dfVecY[l], 3 + dfVecZ[l]),
              cCFGrFromFine | cCFGrCoarseInited | cCFFluid);
  }
}

TEST_F(GridLevels, TakingACellBackMovesFineInterfaceMassToTheCorrection)
{
  allocate(16, 1);
  // The cCFNoBndFluid bit marks fluid away from walls and makes the cell suitable to be taken
  // back, unlike the plain fluid of the test before.
  fillLevel(1, cCFFluid | cCFNoBndFluid, 1.0f);
  fillLevel(0, cCFGrNorm | cCFFluid, 1.0f);
  LevelData &coarse = level(0), &fine = level(1);
  setBoth(coarse, 3, 3, 3, cCFGrFromFine | cCFFluid);
  /* next to the removed finer cell (5,5,5), outside the counterpart's neighbourhood */
  setBoth(fine, 4, 4, 4, cCFInter | cCFNoBndFluid);
  fine.cell(fine.currentSet, 4, 4, 4)[valueMass] = 0.3f;
  // Starts from zero, so the 0.3 found afterwards is exactly the mass of the one interface cell.
  solver->mMassCorrection = 0.0f;
  EXPECT_EQ(solver->performRefinement(0), 1);
  EXPECT_EQ(coarse.flag(coarse.currentSet, 3, 3, 3), cCFGrNorm | cCFFluid);
  EXPECT_FLOAT_EQ(solver->mMassCorrection, 0.3f);
  // The cell (4,4,4) now borders on the removed region and is fed from the coarse level. It cannot
  // stay an interface, so its mass would be lost without the correction.
  EXPECT_EQ(fine.flag(fine.currentSet, 4, 4, 4) & (cCFGrFromCoarse | cCFInter), cCFGrFromCoarse);
  // Both sets must agree that the cells are gone, or the next step would read a stale flag from
  // the other one.
  for (int set = 0; set < 2; set++) {
    EXPECT_EQ(fine.flag(set, 5, 5, 5), cCFUnused) << set;
    EXPECT_EQ(fine.flag(set, 7, 7, 7), cCFUnused) << set;
  }
  EXPECT_GT(solver->mNumRefinementChanges, 0);
}
