/*
 * Runs stepMain() on small grids and checks the bookkeeping around a step: reported mass, step
 * counters, the exchange of the cell sets, the mass monitor and the speed average. start()
 * allocates the levels and fills the finest with fluid or gas; members that steer the step are set
 * after it. The reported mass is the finest level's mass plus mMassCorrection, which lets a grid
 * of gas stand for any chosen mass.
 */
#include "fluid_testing.h"

#include <cmath>

struct StepDriver : FluidSolverTest {
  /* size^3 with maxRefine levels; the inner cells of the finest level fluid or all gas. */
  void start(int size, int maxRefine, bool fluid)
  {
    allocate(size, maxRefine);
    if (fluid) {
      boxOfFluid(cCFBnd | cCFBndNoSlip);
    } else {
      LevelData &lev = fine();
      for (int i = 0; i < lev.cellCount; i++) {
        // Both sets are cleared, because the sets change roles from step to step.
        lev.flags[0][i] = lev.flags[1][i] = cCFEmpty;
      }
    }
  }
};

TEST_F(StepDriver, SingleLevelRunsOnlyTheFineStep)
{
  start(10, 0, true);
  solver->mMassCorrection = 0.5f;
  solver->stepMain();
  EXPECT_FLOAT_EQ(solver->mCurrentMass, 0.5f + fine().mass);
  // The walls take one layer on each side, leaving 8 * 8 * 8 = 512 full cells of the 10^3.
  EXPECT_NEAR(fine().mass, 512.0f, 1e-2f);
  EXPECT_EQ(solver->mStepCount, 1);
  EXPECT_EQ(fine().stepCount, 1);
  EXPECT_EQ(fine().currentSet, 1) << "the sets were exchanged";
  EXPECT_EQ(solver->mInitialMass, 0.0f) << "no mass monitor on one level";
  EXPECT_EQ(solver->mMaxNoCells, solver->mNumUsedCells);
  EXPECT_EQ(solver->mMinNoCells, solver->mNumUsedCells);
}

TEST_F(StepDriver, TwoLevelsAtStepZeroTakeTheInitialMass)
{
  start(16, 1, true);
  FluidMessages messages(2);
  solver->stepMain();
  const std::string text = messages.text();
  EXPECT_NE(text.find("Second Initial Mass Init: "), std::string::npos) << text;
  EXPECT_FLOAT_EQ(solver->mInitialMass, solver->mCurrentMass);
  EXPECT_EQ(fine().stepCount, 1);
}

TEST_F(StepDriver, MassMonitorMovesTheReportedMassTowardsTheInitialOne)
{
  struct Row {
    const char *name;
    // The monitor shifts the mass by a thousandth of itself: 9 * 1.001 = 9.009 when the initial
    // mass is higher and 9 * 0.999 = 8.991 when it is lower.
    float initial, expected;
  } rows[] = {{"below", 10.0f, 9.009f}, {"above", 8.0f, 8.991f}, {"equal", 9.0f, 9.0f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    start(16, 1, false);
    solver->mMassCorrection = 9.0f;
    solver->mInitialMass = row.initial;
    solver->stepMain();
    EXPECT_FLOAT_EQ(solver->mCurrentMass, row.expected);
  }
}

TEST_F(StepDriver, StepsTooShortToMeasureAreNotAveraged)
{
  start(6, 0, true);
  solver->mInitialised = 1;
  int unmeasured = 0;
  for (int i = 0; i < 50; i++) {
    solver->stepMain();
    // -1 marks a step whose duration was too short to measure; such a step must not enter the sum
    // or the count, or the average would no longer be meaningful.
    if (solver->mMLSUPS == -1.0f) {
      unmeasured++;
    } else {
      EXPECT_TRUE(solver->mMLSUPS >= 0.0f && solver->mMLSUPS <= 10000.0f) << solver->mMLSUPS;
    }
  }
  EXPECT_GT(unmeasured, 0) << "64 cells take well below a millisecond";
  EXPECT_TRUE(std::isfinite(solver->mSumMLSUPS));
  EXPECT_LT(solver->mCountMLSUPS, 50.0);
}
