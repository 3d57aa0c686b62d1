/* The adaptive time step: when the speed estimate shrinks or grows the step, the lock after a
 * change, and the rescale and velocity clamp of the cells. */
#include "fluid_testing.h"

#include <algorithm>
#include <cmath>

// Fixture whose tests set an allowed and a measured speed, call the solver's step control once per
// adapt and look at the step, the change counter and the cells.
struct AdaptiveTimestep : FluidSolverTest {
  double dt = 0.0;
  /* A 10^3 box of resting fluid, steps free to move between dt / 4 and 4 dt. */
  void SetUp() override
  {
    FluidSolverTest::SetUp();
    allocate(10, 0);
    boxOfFluid(cCFBnd | cCFBndNoSlip);
    solver->mQuiet = 1;
    dt = param.getTimestep();
    param.mMinTimestep = dt / 4.0;
    param.mMaxTimestep = dt * 4.0;
    // Equal mass and volume make the mean density 1, the density the rescale test relies on for
    // its resting cell.
    solver->mCurrentMass = solver->mCurrentVolume = 512.0f;
  }
  /* One call with maximum speed S allowed and speed V measured. */
  void adapt(double S, double V)
  {
    param.mTadapMaxSpeed = S;
    param.mMaxSpeed = V;
    solver->adaptTimestep();
  }
  LbmFloat *cell(int x, int y, int z) { return fine().cell(fine().currentSet, x, y, z); }
};

TEST_F(AdaptiveTimestep, SpeedChoosesTheStep)
{
  // Multiplying by 0.25 is exact, so S sits right on the limit formed with the float 0.8. A plain
  // double 0.8 differs by about 1e-8, far more than the 1e-12 tolerance used below.
  const double S = 0.25 * double(0.8f);
  struct Row {
    const char *name;
    double S, V;
    int fastCount; /* after the call: a change starts it again */
    double factor;
  } rows[] = {
      {"exactly S / 0.8 is not fast", S, 0.25, 0, 1.0},
      {"exactly 0.8 S does not grow", 0.25, S, 0, 1.0},
      {"above a third shrinks at once", 0.1, 0.4, 0, double(0.8f)},
      {"slow grows", 0.25, 0.01, 0, 1.0 / double(0.8f)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs an untouched solver and step. This TearDown pairs with the SetUp that ran
    // before the test, and the last SetUp with the TearDown that follows it.
    TearDown();
    SetUp();
    adapt(row.S, row.V);
    EXPECT_EQ(solver->mFastStepCount, row.fastCount);
    EXPECT_NEAR(param.getTimestep(), dt * row.factor, 1e-12 * dt);
    EXPECT_EQ(solver->mTimestepChanges, row.factor == 1.0 ? 0 : 1);
  }
}

TEST_F(AdaptiveTimestep, ChangesBelowFivePercentAreNotMade)
{
  // The slow speed asks for 1.25 dt, but the maximum caps it at 1.04 dt. That is a change of 4
  // percent, so step and cells must stay exactly as they were.
  param.mMaxTimestep = dt * 1.04;
  const float before = cell(4, 4, 4)[dN];
  adapt(0.25, 0.01);
  EXPECT_EQ(param.getTimestep(), dt);
  EXPECT_EQ(solver->mTimestepChanges, 0);
  EXPECT_EQ(cell(4, 4, 4)[dN], before);
}

TEST_F(AdaptiveTimestep, SixFastCallsShrinkTheStep)
{
  for (int i = 1; i <= 6; i++) {
    SCOPED_TRACE(i);
    // Twice the allowed speed is fast, yet not enough to shrink at once: five calls only count and
    // the sixth changes the step.
    adapt(0.1, 0.2);
    EXPECT_EQ(solver->mTimestepChanges, i < 6 ? 0 : 1);
  }
  EXPECT_NEAR(param.getTimestep(), dt * double(0.8f), 1e-12 * dt);
}

TEST_F(AdaptiveTimestep, ALargerStepWaitsForTheLock)
{
  adapt(0.1, 0.4);
  ASSERT_EQ(solver->mTimestepChanges, 1);
  // For the box of 10 cells the lock lasts 40 calls.
  const int lock = 4 * fine().sizeZ;
  EXPECT_EQ(solver->mTimestepLock, lock);
  std::string text;
  {
    FluidMessages messages(1);
    for (int i = 0; i < lock; i++) {
      adapt(0.25, 0.01);
    }
    text = messages.text();
  }
  EXPECT_EQ(solver->mTimestepChanges, 1);
  // Each locked call prints one D and nothing else, so the text also proves that every call wanted
  // the larger step and was held back.
  EXPECT_EQ(std::count(text.begin(), text.end(), 'D'), lock) << text;
  EXPECT_EQ(text.find_first_not_of('D'), std::string::npos) << text;
  // The first call after the lock grows the step: 0.8 dt times 1.25 is dt again, with a wider
  // tolerance for the rounding of two changes.
  adapt(0.25, 0.01);
  EXPECT_EQ(solver->mTimestepChanges, 2);
  EXPECT_NEAR(param.getTimestep(), dt, 1e-9 * dt);
}

TEST_F(AdaptiveTimestep, ASmallerStepRescalesTheCells)
{
  /* a moving cell gets the new step's velocity; one without density is left as it is */
  LbmFloat *moving = cell(3, 3, 3), *empty = cell(6, 6, 6);
  for (int l = 0; l < dfCount; l++) {
    moving[l] = equilibriumDf(l, 1.0f, 0.05f, 0.0f, 0.0f);
    empty[l] = 0.0f;
  }
  const float atRest = cell(4, 4, 4)[dE];
  adapt(0.1, 0.4);
  ASSERT_EQ(solver->mTimestepChanges, 1);
  LbmFloat rho = 0.0f, ux = 0.0f;
  for (int l = 0; l < dfCount; l++) {
    rho += moving[l];
    // The populations weighted by their directions sum to the momentum, which equals the velocity
    // at density 1. It drops from 0.05 to 0.04 with the step, while the density stays 1.
    ux += moving[l] * dfDvecX[l];
    EXPECT_EQ(empty[l], 0.0f) << l;
  }
  EXPECT_NEAR(ux, 0.05f * 0.8f, 1e-6f);
  EXPECT_NEAR(rho, 1.0f, 1e-6f);
  EXPECT_NEAR(cell(4, 4, 4)[dE], atRest, 1e-7f) << "rest at the mean density stays";
}

TEST_F(AdaptiveTimestep, TooFastAtTheSmallestStepClampsTheVelocities)
{
  // With the smallest step already in use, shrinking is impossible and limiting the cells'
  // velocities is the only way left.
  param.mMinTimestep = dt;
  const float S = 0.1f;
  LbmFloat *fast = cell(3, 3, 3), *slow = cell(5, 5, 5);
  for (int l = 0; l < dfCount; l++) {
    // This speed is the root of 0.05, about 0.224, so it is scaled by about 0.447 to reach 0.1.
    // The other cell moves at 0.05 and must keep its exact values.
    fast[l] = equilibriumDf(l, 1.0f, 0.0f, 0.2f, 0.1f);
    slow[l] = equilibriumDf(l, 1.0f, 0.05f, 0.0f, 0.0f);
  }
  LbmFloat slowBefore[dfCount];
  std::copy(slow, slow + dfCount, slowBefore);
  std::string text;
  {
    FluidMessages messages(1);
    adapt(S, 0.4);
    text = messages.text();
  }
  EXPECT_NE(text.find("Warning - performing Brute-Force rescale... (sim:"), std::string::npos)
      << text;
  // A count of 1 shows that only the fast cell was changed.
  EXPECT_NE(text.find("Brute force rescale done. level:0 rescs:1"), std::string::npos) << text;
  EXPECT_EQ(solver->mTimestepChanges, 0);
  LbmFloat rho = 0.0f, u[3] = {0.0f, 0.0f, 0.0f};
  for (int l = 0; l < dfCount; l++) {
    rho += fast[l];
    u[0] += fast[l] * dfDvecX[l];
    u[1] += fast[l] * dfDvecY[l];
    u[2] += fast[l] * dfDvecZ[l];
    EXPECT_EQ(slow[l], slowBefore[l]) << l;
  }
  EXPECT_NEAR(std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]), S, 1e-6f);
  EXPECT_NEAR(u[1], 2.0f * u[2], 1e-6f) << "the direction stays";
}
