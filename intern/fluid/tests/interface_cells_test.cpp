/*
 * Runs one kernel step on a single interface cell and checks its mass, flags and flux and the
 * lists of filled and emptied cells. The fixture writes the start state into set 0; the step
 * leaves its result in the other set, which is where target() and targetFlag() look. Cases that
 * need a second state go through TearDown and SetUp first, since lists, counters and the mass
 * total would carry over.
 */
#include "fluid_testing.h"

struct InterfaceCells : FluidSolverTest {
  void SetUp() override
  {
    // The base has to run first, because allocate() needs the solver it sets up.
    FluidSolverTest::SetUp();
    allocate(16, 0);
    for (float &g : fine().gravity) {
      g = 0.0f;
    }
  }
  /* The interface cell (8, 8, 8) at rest with the given mass and extra flag bits, its 18
   * neighbours of one kind; then one kernel step. */
  void run(float mass, CellFlagType bits, CellFlagType neighbours)
  {
    for (int l = 1; l < dfCount; l++) {
      solver->initEmptyCell(0, 8 + dfVecX[l], 8 + dfVecY[l], 8 + dfVecZ[l], neighbours, 1.0f,
                            neighbours == cCFFluid ? 1.0f : 0.0f);
    }
    solver->initEmptyCell(0, 8, 8, 8, cCFInter | bits, 1.0f, mass);
    solver->fineCollideStream(0);
  }
  const LbmFloat *target() { return fine().cell(fine().otherSet, 8, 8, 8); }
  CellFlagType targetFlag() { return fine().flag(fine().otherSet, 8, 8, 8); }
};

TEST_F(InterfaceCells, FilledAndEmptied)
{
  struct Row {
    const char *name;
    float mass;
    CellFlagType bits, neighbours;
    bool full, empty;
  } rows[] = {
      {"above 1.025 fills", 1.03f, 0, cCFEmpty, true, false},
      {"below -0.025 empties", -0.03f, 0, cCFEmpty, false, true},
      {"half full stays", 0.5f, 0, cCFEmpty, false, false},
      {"0.95 among fluid fills by the threshold rule", 0.95f, cCFNoNbEmpty | cCFNoBndFluid,
       cCFFluid, true, false},
      {"0.95 without last step's bits stays", 0.95f, 0, cCFFluid, false, false},
      {"an outflow cell empties whatever its mass", 0.8f, cCFMbndOutflow, cCFEmpty, false, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    run(row.mass, row.bits, row.neighbours);
    // A cell that changes goes into its list and is counted once; a cell that stays appears in
    // neither.
    EXPECT_EQ(solver->mListFull.size(), row.full ? 1u : 0u);
    EXPECT_EQ(solver->mListEmpty.size(), row.empty ? 1u : 0u);
    EXPECT_EQ(solver->mNumFilledCells, row.full ? 1 : 0);
    EXPECT_EQ(solver->mNumEmptiedCells, row.empty ? 1 : 0);
  }
}

TEST_F(InterfaceCells, AllGasAroundGivesNoMassAndRebuildsEveryDirection)
{
  run(0.5f, 0, cCFEmpty);
  EXPECT_EQ(target()[valueMass], 0.5f);
  for (int l = 0; l < dfCount; l++) {
    EXPECT_NEAR(target()[l], dfLength[l], 1e-6f) << "rebuilt from the rest state";
  }
  // The neighbour bits are computed anew: no wall and no fluid nearby, while cCFNoNbEmpty stays
  // unset because the neighbours are empty.
  EXPECT_EQ(targetFlag(), cCFInter | cCFNoBndFluid | cCFNoNbFluid);
  EXPECT_FLOAT_EQ(target()[valueFlux], 9.5f) << "no neighbour that takes part";
}

TEST_F(InterfaceCells, OutflowMassLeaves)
{
  solver->mInitialMass = 3.0f;
  run(0.8f, cCFMbndOutflow, cCFEmpty);
  // 3.0 - 0.8: the mass that the cell gives up also leaves the solver's total.
  EXPECT_NEAR(solver->mInitialMass, 2.2f, 1e-6f);
  EXPECT_EQ(target()[valueMass], 0.0f);
}

TEST_F(InterfaceCells, InflowGainsUntilHalfFull)
{
  solver->mObjectVelocities.assign(1, lbxVec3f());
  run(0.4f, cCFMbndInflow, cCFEmpty);
  // 0.4 is below one half and gains 0.25, and the total grows by the same amount; the second run
  // starts at 0.6 and gains nothing.
  EXPECT_FLOAT_EQ(target()[valueMass], 0.65f);
  EXPECT_FLOAT_EQ(solver->mInitialMass, 0.25f);
  TearDown();
  SetUp();
  solver->mObjectVelocities.assign(1, lbxVec3f());
  run(0.6f, cCFMbndInflow, cCFEmpty);
  EXPECT_FLOAT_EQ(target()[valueMass], 0.6f);
}

TEST_F(InterfaceCells, FluxNextToWalls)
{
  run(0.5f, 0, cCFBnd | cCFBndNoSlip);
  EXPECT_EQ(target()[valueFlux], 9.5f) << "next to a no-slip wall";
  EXPECT_FALSE(targetFlag() & cCFNoBndFluid);
  TearDown();
  SetUp();
  run(0.5f, 0, cCFBnd | cCFBndFreeSlip);
  // Free-slip walls add 1 - 1/3 to the base of 9.5, which makes about 10.17.
  EXPECT_FLOAT_EQ(target()[valueFlux], 9.5f + (1.0f - 1.0f / 3.0f));
}

TEST_F(InterfaceCells, ExchangeBetweenInterfaceCells)
{
  /* two interface neighbours with equal flux: dM = (m_inv - f_l) (phi_y + phi_x) / 2 */
  run(0.5f, cCFNoBndFluid, cCFEmpty);
  // Baseline with gas all around; subtracting it leaves the exchange with the one neighbour added
  // below.
  const float alone = target()[valueMass];
  TearDown();
  SetUp();
  LevelData &lev = fine();
  solver->initEmptyCell(0, 9, 8, 8, cCFInter | cCFNoBndFluid, 1.0f, 0.3f);
  LbmFloat *east = lev.cell(lev.currentSet, 9, 8, 8);
  east[dW] += 0.01f; /* streams into (8, 8, 8) */
  solver->initEmptyCell(0, 8, 8, 8, cCFInter | cCFNoBndFluid, 1.0f, 0.5f);
  solver->fineCollideStream(0);
  // At rest the two directions cancel, so just the extra 0.01 counts, times the mean fill of 0.4:
  // 0.004.
  EXPECT_NEAR(target()[valueMass] - alone, 0.01f * (0.3f + 0.5f) / 2.0f, 1e-6f);
}
