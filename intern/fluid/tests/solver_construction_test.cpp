/*
 * Checks what the solver holds before any step runs: its identifier, the shared direction and
 * weight tables, the clamped refinement depth and the relaxation values of the grid levels. The
 * level tests set members of the solver and of `param`, call initLevelOmegas() and read the result
 * from mLevel, where the highest index is the finest grid. That call compares against the last
 * parameters it saw and returns early when they are unchanged, so a test that repeats it has to
 * invalidate mLastOmega first.
 */
#include "fluid_testing.h"

#include <cmath>

TEST_F(FluidSolverTest, Identifier)
{
  EXPECT_EQ(solver->getSolverId(), "FreeSurfaceFsgrSolver[BGK_D3Q19]");
}

TEST_F(FluidSolverTest, SharedTables)
{
  EXPECT_FLOAT_EQ(restEquilibrium[0], 1.0f / 3.0f);
  EXPECT_EQ(restEquilibrium[valueFlux], 9.5f);
  EXPECT_NEAR(solver->smoothingWeights[0], 0.2085f, 1e-4f);
  EXPECT_NEAR(solver->smoothingWeights[dN], 0.07638f, 1e-5f);
  EXPECT_NEAR(solver->smoothingWeights[dNE], 0.02777f, 1e-5f);
  float sum = 0.0f;
  for (int l = 0; l < dirCount; l++) {
    sum += solver->smoothingWeights[l];
  }
  // One centre, six axis and twelve diagonal weights: 0.2085 + 6 * 0.07638 + 12 * 0.02777 is about
  // 1. With another sum, smoothing would scale the field.
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  EXPECT_NEAR(solver->normalizedDir[dNE].x, 1.0f / std::sqrt(2.0f), 1e-6f);
  EXPECT_EQ(solver->normalizedDir[dS], lbxVec3f(0.0f, -1.0f, 0.0f));
  EXPECT_EQ(stressWeightDiag[0][dE], 1.0f);
  EXPECT_EQ(stressWeightOffdiag[0][dNE], 1.0f) << "row (y,x)";
  EXPECT_EQ(stressWeightOffdiag[2][dNB], -1.0f) << "row (z,y)";
}

TEST_F(FluidSolverTest, MaxRefineIsClamped)
{
  struct Row {
    const char *value;
    // The accepted range is 0 to 4, and values outside it move to the nearer end.
    int expected;
  } rows[] = {{"-3", 0}, {"2", 2}, {"9", 4}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.value);
    lbxAttrList list;
    list.set("maxrefine", row.value);
    solver->mpSifAttrs = &list;
    solver->parseStdAttrList();
    EXPECT_EQ(solver->mMaxRefine, row.expected);
  }
}

TEST_F(FluidSolverTest, LevelRelaxation)
{
  struct Row {
    const char *name;
    float csmago;
    int maxRefine;
    // `coarse` is the level directly below the finest one; levels further down are not compared.
    float fine, coarse;
  } rows[] = {
      {"two levels below 0.028", 0.02f, 2, 0.028f, 0.032f},
      {"one level below 0.026", 0.02f, 1, 0.026f, 0.029f},
      {"single level keeps it", 0.02f, 0, 0.02f, 0.02f},
      {"large constants stay", 0.05f, 2, 0.05f, 0.05f},
  };
  param.mTimestep = 0.01;
  param.mCellSize = 0.01;
  param.setViscosity(1e-4);
  param.setGravity(0.0, 0.0, -9.81);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    solver->mInitialCsmago = row.csmago;
    solver->mMaxRefine = row.maxRefine;
    // Makes the stored omega differ from the computed one, so that the call does not return early
    // and leave the previous row's levels in place.
    solver->mLastOmega = 1e10f;
    solver->initLevelOmegas();
    const LevelData &fine = solver->mLevel[row.maxRefine];
    EXPECT_FLOAT_EQ(fine.smagoConst, row.fine);
    EXPECT_FLOAT_EQ(fine.smagoConstSqr, row.fine * row.fine);
    const float omega = float(param.calculateOmega(0.0));
    EXPECT_FLOAT_EQ(fine.omega, omega);
    EXPECT_FLOAT_EQ(fine.viscosity, (2.0f / omega - 1.0f) / 6.0f);
    // Gravity in lattice units is g * dt * dt / dx, here -0.0981, and the level stores it divided
    // by omega.
    EXPECT_FLOAT_EQ(fine.gravity[2], float(-9.81 * 0.01 * 0.01 / 0.01) / omega);
    if (row.maxRefine > 0) {
      const LevelData &coarse = solver->mLevel[row.maxRefine - 1];
      EXPECT_FLOAT_EQ(coarse.smagoConst, row.coarse);
      // The relaxation time 1/omega has its distance from 0.5 halved on the coarser level: omega
      // 1.6 gives 0.625, then 0.5625, so the coarse omega is about 1.778.
      EXPECT_FLOAT_EQ(coarse.omega, 1.0f / ((1.0f / omega - 0.5f) * 0.5f + 0.5f));
      EXPECT_FLOAT_EQ(coarse.timeStep, 2.0f * fine.timeStep);
      // Multiplying by the fine omega undoes the stored division. Time step and cell width both
      // double, so dt * dt / dx doubles as well.
      EXPECT_FLOAT_EQ(coarse.gravity[2], fine.gravity[2] * fine.omega * 2.0f / coarse.omega);
    }
    EXPECT_EQ(solver->mOmega, -100.0f);
  }
}

TEST_F(FluidSolverTest, UnchangedParametersKeepTheLevels)
{
  solver->mMaxRefine = 0;
  solver->initLevelOmegas();
  const float omega = solver->mLevel[0].omega;
  // A marker that the calculation would overwrite; its survival shows that the second call left
  // the level alone.
  solver->mLevel[0].omega = 1.5f;
  solver->initLevelOmegas();
  EXPECT_EQ(solver->mLevel[0].omega, 1.5f) << "returns before touching the levels";
  EXPECT_FLOAT_EQ(solver->mOmega, omega);
}

TEST_F(FluidSolverTest, TwoDimensionalSwapsGravity)
{
  solver->mMaxRefine = 0;
  solver->mInit2dYZ = 1;
  // Gravity is given along y only, so a negative z component on the level can only come from the
  // exchange of the axes.
  param.mcGravity = lbxChannelVec3d(lbxVec3d(0.0, -9.81, 0.0));
  solver->initLevelOmegas();
  EXPECT_EQ(solver->mLevel[0].gravity[1], 0.0f);
  EXPECT_LT(solver->mLevel[0].gravity[2], 0.0f);
}

TEST_F(FluidSolverTest, ZeroSmagorinskyIsFatal)
{
  solver->mMaxRefine = 0;
  solver->mInitialCsmago = 0.0f;
  solver->initLevelOmegas();
  EXPECT_EQ(getLibraryState(), -1);
  EXPECT_EQ(fatalText(), "Csmago-LES = 0 not supported for optimized 3D version...");
  EXPECT_EQ(solver->mLevel[0].omega, 0.0f) << "levels keep their values";
}
