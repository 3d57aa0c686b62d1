#include "fluid_testing.h"

/* A 12^3 level of fluid at rest in no-slip walls, no gravity; cells are then changed by hand
 * and put on the kernel's lists as a fine step would leave them. */
struct ReinitFlags : FluidSolverTest {
  void SetUp() override
  {
    FluidSolverTest::SetUp();
    allocate(12, 0);
    boxOfFluid(cCFBnd | cCFBndNoSlip);
  }
  int S() { return fine().currentSet; }
  LbmFloat *cell(int x, int y, int z) { return fine().cell(S(), x, y, z); }
  CellFlagType flag(int x, int y, int z) { return fine().flag(S(), x, y, z); }
  void make(int x, int y, int z, CellFlagType f, LbmFloat mass)
  {
    solver->initEmptyCell(0, x, y, z, f, f == cCFEmpty ? 0.0f : 1.0f, mass);
  }
  LbmFloat density(int x, int y, int z)
  {
    LbmFloat rho = 0.0f;
    for (int l = 0; l < dfCount; l++) {
      rho += cell(x, y, z)[l];
    }
    return rho;
  }
};

TEST_F(ReinitFlags, FilledCellAmongFluidGivesItsSurplusToTheCorrection)
{
  make(5, 5, 5, cCFInter, 1.2f);
  solver->mListFull.push_back({5, 5, 5, 0});
  solver->reinitFlags(S());
  EXPECT_EQ(flag(5, 5, 5) & (cCFFluid | cCFInter), cCFFluid);
  EXPECT_FLOAT_EQ(cell(5, 5, 5)[valueMass], density(5, 5, 5));
  EXPECT_NEAR(solver->mMassCorrection, 0.2f, 1e-6f);
  EXPECT_TRUE(solver->mListFull.empty() && solver->mListNewInter.empty());
}

TEST_F(ReinitFlags, GasBesideAFilledCellBecomesInterfaceListedTwice)
{
  /* The filled cell (5, 5, 5) has one gas neighbour above; the filled cell (8, 8, 8) one old
   * interface neighbour. The correction 0.3 is shared per list entry: the new interface cell,
   * listed twice, takes two thirds. */
  make(5, 5, 6, cCFEmpty, 0.0f);
  make(5, 5, 5, cCFInter, 1.0f);
  make(8, 8, 9, cCFInter, 0.5f);
  make(8, 8, 8, cCFInter, 1.0f);
  solver->mListFull.push_back({5, 5, 5, 1});
  solver->mListFull.push_back({8, 8, 8, 1});
  solver->mMassCorrection = 0.3f;
  solver->reinitFlags(S());
  EXPECT_TRUE(flag(5, 5, 6) & cCFInter);
  EXPECT_TRUE(flag(5, 5, 6) & cCFNoDelete);
  EXPECT_NEAR(cell(5, 5, 6)[valueMass], 0.2f, 1e-5f) << "mass 0 plus two shares";
  EXPECT_NEAR(cell(8, 8, 9)[valueMass], 0.6f, 1e-5f) << "0.5 plus one share";
  EXPECT_EQ(solver->mMassCorrection, 0.0f);
}

TEST_F(ReinitFlags, EmptiedCells)
{
  /* (5, 5, 5) fills, its neighbour (5, 5, 6) empties; (8, 8, 8) empties on its own. */
  for (int x = 1; x <= 10; x++) {
    for (int y = 1; y <= 10; y++) {
      make(x, y, 10, cCFEmpty, 0.0f);
    }
  }
  make(5, 5, 5, cCFInter, 1.0f);
  make(5, 5, 6, cCFInter, 0.02f);
  make(8, 8, 8, cCFInter, 0.0f);
  solver->mListFull.push_back({5, 5, 5, 0});
  solver->mListEmpty.push_back({5, 5, 6, 0});
  solver->mListEmpty.push_back({8, 8, 8, 0});
  solver->reinitFlags(S());

  SCOPED_TRACE("beside the filled cell");
  EXPECT_TRUE(flag(5, 5, 6) & cCFInter);
  EXPECT_NEAR(cell(5, 5, 6)[valueMass], 0.02f, 1e-6f) << "keeps its mass";
  SCOPED_TRACE("on its own");
  EXPECT_EQ(flag(8, 8, 8), cCFEmpty);
  EXPECT_EQ(fine().flag(fine().otherSet, 8, 8, 8), cCFEmpty) << "gas in both sets";
  EXPECT_EQ(cell(8, 8, 8)[valueMass], 0.0f);
  for (int l = 1; l < dfCount; l++) {
    EXPECT_TRUE(flag(8 + dfVecX[l], 8 + dfVecY[l], 8 + dfVecZ[l]) & cCFInter)
        << "fluid around it becomes interface, direction " << l;
  }
}
