/* The parametrizer's lattice values, step limits and steps per frame. */
#include "fluid_testing.h"

#include <cmath>

/* Domain 0.1 m over 50 cells, normalised g* 0.005, gravity -9.81 along z. */
static void standard(Parametrizer &p)
{
  p.setSize(50, 50, 50);
  p.setDomainSize(0.1);
  p.setViscosity(1e-6);
  p.setNormalizedGStar(0.005);
  p.setGravity(0.0, 0.0, -9.81);
  p.setAniFrameTime(0.04);
}

TEST(Parametrizer, LatticeValuesFromTheDomain)
{
  FluidMessages messages(0);
  Parametrizer p;
  standard(p);
  ASSERT_TRUE(p.calculateAllMissingValues(0.0, false));
  // 0.1 m over 50 cells is 0.002 m, and 0.005 over 50 cells gives a g* of 0.0001.
  EXPECT_DOUBLE_EQ(p.mCellSize, 0.002);
  EXPECT_DOUBLE_EQ(p.mGStar, 0.0001);
  EXPECT_NEAR(p.getTimestep(), 0.0001428, 1e-7);
  // The step is chosen so that gravity in lattice units, g dt^2 / dx, equals g*; solved for dt
  // this is the root below.
  EXPECT_NEAR(p.getTimestep(), std::sqrt(0.002 * 0.0001 / 9.81), 1e-12);
  EXPECT_DOUBLE_EQ(p.getMaxTimestep(), p.getTimestep());
  EXPECT_EQ(p.getMinTimestep(), 0.0) << "with max omega 2 the relaxation time is 0.5";
  const lbxVec3d g = p.calculateGravity(0.0);
  EXPECT_NEAR(g.z, -9.81 * p.getTimestep() * p.getTimestep() / 0.002, 1e-12);
}

TEST(Parametrizer, NormalisedGStarAtTheLimitIsReplaced)
{
  FluidMessages messages(0);
  Parametrizer p;
  standard(p);
  // Too small to be used, so the default of 0.005 takes its place and is stored.
  p.setNormalizedGStar(1e-6);
  ASSERT_TRUE(p.calculateAllMissingValues(0.0, true));
  EXPECT_DOUBLE_EQ(p.mNormalizedGStar, 0.005);
}

TEST(Parametrizer, WithoutGravityTheStepIsTheFrame)
{
  FluidMessages messages(0);
  Parametrizer p;
  standard(p);
  // Without gravity the formula for the step would divide by zero; the frame time of 0.04 is used
  // instead.
  p.setGravity(0.0, 0.0, 0.0);
  ASSERT_TRUE(p.calculateAllMissingValues(0.0, true));
  EXPECT_DOUBLE_EQ(p.getTimestep(), 0.04);
}

TEST(Parametrizer, RelaxationLimitOverLevels)
{
  FluidMessages messages(1);
  Parametrizer p;
  standard(p);
  // The finest relaxation time is 1 / 1.9 = 0.526316. Its distance from 0.5 doubles with every
  // further level: 0.026316, 0.052632, 0.105263, hence 0.605263 for three levels.
  p.mTadapMaxOmega = 1.9;
  p.setTadapLevels(3);
  ASSERT_TRUE(p.calculateAllMissingValues(0.0, false));
  const std::string text = messages.text();
  EXPECT_NE(text.find("minRelaxTime=0.6052632 levels=3"), std::string::npos) << text;
  const double tau = 0.605263157894737;
  // The smallest step is the one whose lattice viscosity, (2 tau - 1) / 6, matches the real one:
  // 0.0350877 x 0.000004 / 0.000001 = 0.14035.
  EXPECT_NEAR(p.getMinTimestep(), (2 * tau - 1) / 6 * 0.002 * 0.002 / 1e-6, 1e-9);
  for (int levels = 1; levels <= 2; levels++) {
    Parametrizer q;
    standard(q);
    q.mTadapMaxOmega = 1.9;
    q.setTadapLevels(levels);
    q.calculateAllMissingValues(0.0, true);
    const double t = levels == 1 ? 0.526316 : 0.552632;
    EXPECT_NEAR(q.getMinTimestep(), (2 * t - 1) / 6 * 0.002 * 0.002 / 1e-6, 1e-6);
  }
}

TEST(Parametrizer, DesiredStepOverridesOnce)
{
  FluidMessages messages(0);
  Parametrizer p;
  standard(p);
  p.calculateAllMissingValues(0.0, true);
  const double targeted = p.getTimestep();
  // The request is used up by the next calculation, and the one after it returns to the step
  // derived from g*.
  p.setDesiredTimestep(0.00005);
  p.calculateAllMissingValues(0.0, true);
  EXPECT_DOUBLE_EQ(p.getTimestep(), 0.00005);
  p.calculateAllMissingValues(0.0, true);
  EXPECT_DOUBLE_EQ(p.getTimestep(), targeted);
}

TEST(Parametrizer, StepsPerFrame)
{
  // The quotient is cut off, not rounded: 0.03999 / 0.0001 is 399.9 and gives 399. Two million
  // steps, a negative count or a division by zero are fatal errors, and the returned count is then
  // 1, so that a caller still has a usable number.
  struct Row {
    const char *name;
    double frame, step;
    int steps, state;
  } rows[] = {
      {"whole", 0.04, 0.0001, 400, 0},
      {"truncated", 0.03999, 0.0001, 399, 0},
      {"too many", 200.0, 0.0001, 1, -1},
      {"negative", 0.04, -0.0001, 1, -1},
      {"zero step", 0.04, 0.0, 1, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FluidMessages messages(0);
    Parametrizer p;
    p.setAniFrameTime(row.frame);
    p.mTimestep = row.step;
    EXPECT_EQ(p.calculateAniStepsPerFrame(0), row.steps);
    EXPECT_EQ(getLibraryState(), row.state);
    if (row.state) {
      // rfind with position 0 tests for a prefix; the values after it vary from row to row.
      EXPECT_EQ(fatalText().rfind("Invalid step-time (=", 0), 0u) << fatalText();
    }
  }
  FluidMessages messages(0);
  Parametrizer p;
  // No frame time was set at all, which has a message of its own but the same result of 1.
  EXPECT_EQ(p.calculateAniStepsPerFrame(0), 1);
  EXPECT_EQ(fatalText(), "Missing ani frame time argument!");
}

TEST(Parametrizer, NegativeFrameTimeCountsAsZero)
{
  FluidMessages messages(1);
  Parametrizer p;
  p.setAniFrameTime(-0.5);
  // The wrong value is reported and replaced by 0, without a fatal error.
  EXPECT_EQ(p.frameDurationAt(3), 0.0);
  EXPECT_NE(messages.text().find("Invalid frame time:-0.5 at frame 3, resetting to 0"),
            std::string::npos);
}

TEST(Parametrizer, MissingValuesAreListed)
{
  FluidMessages messages(1);
  Parametrizer p;
  // Size, domain and viscosity are given but no g*, so the report must name both of its forms and
  // leave out the viscosity.
  p.setSize(10, 10, 10);
  p.setDomainSize(1.0);
  p.setViscosity(1e-6);
  EXPECT_FALSE(p.calculateAllMissingValues(0.0, false));
  const std::string text = messages.text();
  EXPECT_NE(text.find(" invalid configuration!"), std::string::npos);
  EXPECT_NE(text.find("important:     GStar\n"), std::string::npos) << text;
  EXPECT_NE(text.find("important: NormalizedGStar\n"), std::string::npos);
  EXPECT_EQ(text.find("important: Viscosity"), std::string::npos);

  Parametrizer none;
  EXPECT_FALSE(none.calculateAllMissingValues(0.0, true)) << "no size";
  // Reading settings needs an attribute list, and none was set.
  none.parseAttrList();
  EXPECT_EQ(fatalText(), "mpAttrs pointer not initialized!");
}
