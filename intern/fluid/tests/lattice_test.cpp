/*
 * Checks the lattice tables and the equilibrium function on their own, then the solver's work on
 * single cells. The table tests sum over all directions, so a wrong weight or vector shows up as a
 * wrong density or momentum. The solver tests allocate a small grid, write flags or values into
 * chosen cells of the current set, and read back what the solver made of them.
 */
#include "fluid_testing.h"

#include "core/lattice.h"

TEST(Lattice, EquilibriumAtRestIsTheWeight)
{
  float sum = 0.0f;
  for (int l = 0; l < dfCount; l++) {
    EXPECT_FLOAT_EQ(equilibriumDf(l, 1.0f, 0.0f, 0.0f, 0.0f), dfLength[l]);
    // The weights add up to 1, so at rest the sum is the density itself, here 1.3.
    sum += equilibriumDf(l, 1.3f, 0.0f, 0.0f, 0.0f);
  }
  EXPECT_NEAR(sum, 1.3f, 1e-6f);
}

TEST(Lattice, EquilibriumCarriesTheMomentum)
{
  const float u[3] = {0.05f, -0.02f, 0.01f};
  float rho = 0.0f, m[3] = {};
  for (int l = 0; l < dfCount; l++) {
    const float f = equilibriumDf(l, 1.0f, u[0], u[1], u[2]);
    rho += f;
    m[0] += f * dfDvecX[l];
    m[1] += f * dfDvecY[l];
    m[2] += f * dfDvecZ[l];
  }
  EXPECT_NEAR(rho, 1.0f, 1e-6f);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(m[k], u[k], 1e-6f);
  }
}

TEST(Lattice, InverseAndMirrorTables)
{
  EXPECT_EQ(dfInverse[0], 0);
  for (int l = 0; l < dfCount; l++) {
    SCOPED_TRACE(l);
    // Streaming and bounce-back rely on the inverse pointing exactly the other way.
    const int i = dfInverse[l];
    EXPECT_EQ(dfVecX[i], -dfVecX[l]);
    EXPECT_EQ(dfVecY[i], -dfVecY[l]);
    EXPECT_EQ(dfVecZ[i], -dfVecZ[l]);
    // A zero entry means that the direction has no mirror partner. The mirror keeps x and turns
    // round the other axis: (1, 1, 0) becomes (1, -1, 0), so the sum of y and z goes from 1 to -1,
    // whichever of the two is set.
    if (mirrorKeepX[l]) {
      EXPECT_EQ(dfVecX[mirrorKeepX[l]], dfVecX[l]);
      EXPECT_EQ(dfVecY[mirrorKeepX[l]] + dfVecZ[mirrorKeepX[l]], -(dfVecY[l] + dfVecZ[l]));
    }
  }
}

TEST(Lattice, FlagText)
{
  struct Row {
    CellFlagType flags;
    const char *text;
  } rows[] = {
      {0, "[emptyCFT]"},
      {0x22, "[1<cCFEmpty|5<cCFFluid]"},
      {cCFFluid | cCFGrNorm, "[5<cCFFluid|16<cCFGrNorm]"},
      {cCFBndInMotion, "[12<cfUNKNOWN_12_TYPE]"},
      {1u << 26, "[26<cfOID_2_TYPE]"},
  };
  // Set bits are listed from the lowest up: 0x22 is 2 + 32, bits 1 and 5.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(cellFlagsToText(row.flags), row.text);
  }
}

TEST_F(FluidSolverTest, CellInitialisationAndFlagChange)
{
  allocate(16, 0);
  LevelData &lev = fine();
  // Object number 7 in the bits from 24 up, and the inflow mark, must survive a change of cell
  // type.
  const CellFlagType object = (7u << 24) | cCFMbndInflow;
  lev.flag(lev.currentSet, 3, 3, 3) = object | cCFBnd | cCFBndNoSlip;
  solver->changeFlag(0, 3, 3, 3, lev.currentSet, cCFFluid);
  EXPECT_EQ(lev.flag(lev.currentSet, 3, 3, 3), object | cCFFluid);

  solver->initEmptyCell(0, 4, 4, 4, cCFInter, 1.0f, 0.0f);
  const LbmFloat *cell = lev.cell(lev.currentSet, 4, 4, 4);
  EXPECT_EQ(cell[valueFill], 0.0f);
  EXPECT_EQ(cell[valueFlux], 9.5f);
  // Fill is mass over density, 1.2 / 1.2 = 1.
  solver->initEmptyCell(0, 4, 4, 4, cCFInter, 1.2f, 1.2f);
  EXPECT_FLOAT_EQ(cell[valueFill], 1.0f);
  EXPECT_FLOAT_EQ(cell[0], 1.2f / 3.0f);
  EXPECT_EQ(lev.flag(lev.otherSet, 4, 4, 4), cCFInter);
}

TEST_F(FluidSolverTest, InterpolationWithoutSourcesIsAtRest)
{
  allocate(16, 0);
  LevelData &lev = fine();
  lev.flag(lev.currentSet, 6, 5, 5) = cCFBnd;
  LbmFloat rho = 0.0f;
  lbxVec3f vel(1.0f);
  solver->interpolateCellValues(0, 5, 5, 5, lev.currentSet, rho, vel);
  EXPECT_EQ(rho, 1.0f);
  EXPECT_EQ(vel, lbxVec3f());

  // With a single source the average is that cell's own density and velocity.
  solver->initVelocityCell(0, 4, 5, 5, cCFFluid, 1.1f, 1.1f, lbxVec3f(0.1f, 0.0f, 0.0f));
  solver->interpolateCellValues(0, 5, 5, 5, lev.currentSet, rho, vel);
  EXPECT_NEAR(rho, 1.1f, 1e-6f);
  EXPECT_NEAR(vel.x, 0.1f, 1e-6f);
}
