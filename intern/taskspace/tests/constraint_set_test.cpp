/*
 * Exercises the behaviour shared by constraint sets through a small translation-only subclass,
 * then the pose-copying and distance constraints that derive from the same base. The sets are
 * driven directly, without a scene: a pose goes in through startFromPose, targets and weights go
 * in through setControlValue, and results are read back from public fields. Time arrives as
 * hand-built StepStamp values whose flags tell a sub-step from a final step or ask for a cache
 * write. The cache tests attach a Cache first, because storing and restoring go through the
 * channel obtained there.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "KINE_pose_helpers.h"
#include "Taskspace_ConstraintSet.h"

using namespace Taskspace;

namespace {

/* The common behaviour over a pure translation model. */
class TranslationSet : public ConstraintSet {
public:
  TranslationSet(unsigned iterations) : ConstraintSet(1, 1e-6, iterations) {}
  void advanceState(const StepStamp &) override {}
  void storeInCache(const StepStamp &) override {}
  // Only the first three coordinates reach the pose and the rotation stays identity, so closing
  // the loop has to leave the rotational coordinates at zero.
  void updateJacobian() override
  {
    updates++;
    internalPose = makePose(KINE::Rot3{}, KINE::Vec3{coordinates[0], coordinates[1],
                                                     coordinates[2]});
  }
  void computeControlOutput(const StepStamp &) override {}
  void attachCache(Cache *) override {}
  ConstraintValueGroup *controlValues(unsigned *) override { return nullptr; }
  bool applyControlValues(ConstraintValueGroup *g, unsigned n, double) override
  {
    applied++;
    // Copied by value, so the test can still inspect the group after setControlValue has returned.
    lastGroup = g[0];
    lastCount = n;
    return true;
  }
  int updates = 0, applied = 0;
  unsigned lastCount = 0;
  ConstraintValueGroup lastGroup{};
};

StepStamp stampWith(uint32_t flags, double step = 0.0)
{
  StepStamp s;
  s.realTime = 1.0;
  s.timeStep = step;
  s.flags = flags;
  return s;
}

}  // namespace

TEST(TaskspaceConstraintSet, CommonBehaviour)
{
  // With zero iterations allowed, startFromPose still records the external pose and rebuilds the
  // model once, but it cannot close the loop and so reports failure.
  TranslationSet set(0);
  const KINE::Pose pose = makePose(KINE::Rot3{}, KINE::Vec3{1, 2, 3});
  EXPECT_FALSE(set.startFromPose(pose));
  EXPECT_EQ(set.externalPose.p.y, 2.0);
  EXPECT_EQ(set.updates, 1);

  double step = 1.0;
  EXPECT_EQ(set.limitTimeStep(step), 1.0);
  // The entry of largest magnitude decides, whatever its sign: the expected step of 0.2 lets the
  // coordinate moving at -2.6 change by 0.52. While the velocities are zero the step passes
  // through unchanged. The step is also rewritten in place, hence the second check on the variable
  // itself.
  const double v[6] = {0.1, -2.6, 0.0, 1.0, 0.0, 0.0};
  set.setCoordinateVelocities(v);
  EXPECT_NEAR(set.limitTimeStep(step), 0.2, 1e-12);
  EXPECT_NEAR(step, 0.2, 1e-12);

  // Action 0 is accepted but never reaches applyControlValues. SET_WEIGHT does, as one group with
  // a value count of 0, meaning that the weight applies to the group and no single value is
  // attached.
  EXPECT_TRUE(set.setControlValue(3, 0, 5.0, 0.0));
  EXPECT_EQ(set.applied, 0);
  EXPECT_TRUE(set.setControlValue(3, SET_WEIGHT, 0.25, 0.0));
  EXPECT_EQ(set.applied, 1);
  EXPECT_EQ(set.lastGroup.count, 0);
  EXPECT_EQ(set.lastGroup.weight, 0.25);
  EXPECT_EQ(set.lastGroup.id, 3);
}

TEST(TaskspaceConstraintSet, LoopClosureOfATranslation)
{
  TranslationSet set(10);
  // Brings internalPose in line with the starting coordinates before the loop is closed towards a
  // different external pose.
  set.updateJacobian();
  set.externalPose = makePose(KINE::Rot3{}, KINE::Vec3{0.5, -1.0, 2.0});
  EXPECT_TRUE(set.closeKinematicLoop());
  EXPECT_NEAR(set.coordinates[0], 0.5, 1e-12);
  EXPECT_NEAR(set.coordinates[1], -1.0, 1e-12);
  EXPECT_NEAR(set.coordinates[2], 2.0, 1e-12);
  EXPECT_NEAR(set.coordinates[3], 0.0, 1e-12);
  EXPECT_TRUE(set.startFromPose(set.externalPose));
}

TEST(TaskspaceCopyPose, OutputsOfTheControlFlags)
{
  // The first mask selects the controlled axes, one bit each, and the second the axes whose
  // targets may change over time. A full mask gives two groups, position and rotation, and a 6 by
  // 6 identity as output Jacobian.
  CopyPose all(0x3f, 0, 2.0, 1e-6, 100);
  EXPECT_EQ(all.constraintCountOf(), 6u);
  EXPECT_EQ(all.groupCount, 2u);
  for (int r = 0; r < 6; r++) {
    for (int c = 0; c < 6; c++) {
      EXPECT_EQ(all.outputJacobian(r, c), r == c ? 1.0 : 0.0);
    }
  }
  CopyPose none(0, 0x3f, 2.0, 1e-6, 100);
  EXPECT_EQ(none.constraintCountOf(), 0u);
  EXPECT_EQ(none.groupCount, 0u);

  // Bits 0 and 2 select x and z. The rows are packed, so z lands in row 1 while keeping column 2,
  // and the value ids are the axis index plus one: 1 and 3. The dynamic bit for y is dropped
  // because y has no row.
  CopyPose xz(0x05, 0x02, 2.0, 1e-6, 100);
  ASSERT_EQ(xz.constraintCountOf(), 2u);
  EXPECT_EQ(xz.outputJacobian(0, 0), 1.0);
  EXPECT_EQ(xz.outputJacobian(1, 2), 1.0);
  EXPECT_EQ(xz.outputJacobian(1, 1), 0.0);
  EXPECT_EQ(xz.positionValues[0].id, 1);
  EXPECT_EQ(xz.positionValues[1].id, 3);
  EXPECT_EQ(xz.dynamicAxes, 0u);  /* y is not controlled */
  EXPECT_EQ(xz.groupCount, 1u);
}

TEST(TaskspaceCopyPose, FeedbackLimitsThePositionError)
{
  CopyPose set(0x3f, 0, 2.0, 1e-6, 100);
  // The z error is 10, yet the expected velocity is -20: the feedback gain of 20 acts on an error
  // limited to 1. The rotation error of 1.5 is used whole, giving -20 * 1.5 = -30.
  set.startFromPose(makePose(rotationAboutZ(1.5), KINE::Vec3{0, 0, 10}));
  set.computeControlOutput(stampWith(substep));
  EXPECT_NEAR(set.constraintVelocities[0], 0.0, 1e-12);
  EXPECT_NEAR(set.constraintVelocities[2], -20.0, 1e-12);
  /* Rotation errors are not clamped. */
  EXPECT_NEAR(set.constraintVelocities[5], -30.0, 1e-9);
}

TEST(TaskspaceCopyPose, TargetsRampOverTheStep)
{
  CopyPose set(0x01, 0x01, 2.0, 1e-6, 100);
  // Reaching 1.0 from 0 in 0.5 seconds needs a velocity of 2.0. The current target does not move
  // yet; only advanceState moves it.
  EXPECT_TRUE(set.setControlValue(1, SET_TARGET, 1.0, 0.5));
  const AxisSetpoint &x = set.positionState.axes[0];
  EXPECT_DOUBLE_EQ(x.targetVelocity, 2.0);
  EXPECT_DOUBLE_EQ(x.nextTarget, 1.0);
  EXPECT_DOUBLE_EQ(x.target, 0.0);
  // A sub-step integrates the ramp: 0 + 2.0 * 0.25 = 0.5.
  set.advanceState(stampWith(interpolate | substep, 0.25));
  EXPECT_DOUBLE_EQ(x.target, 0.5);
  // Without the substep flag this ends the ramp: the target arrives at nextTarget and its velocity
  // is cleared, so later steps do not run past it.
  set.advanceState(stampWith(interpolate, 0.25));
  EXPECT_DOUBLE_EQ(x.target, 1.0);
  EXPECT_DOUBLE_EQ(x.targetVelocity, 0.0);

  // A time of zero means no ramp, so the target jumps at once.
  set.setControlValue(1, SET_TARGET, 3.0, 0.0);
  EXPECT_DOUBLE_EQ(x.target, 3.0);
  EXPECT_DOUBLE_EQ(x.targetVelocity, 0.0);

  /* Refused values and foreign groups change nothing. */
  set.setControlValue(0, SET_WEIGHT, -1.0, 0.0);
  set.setControlValue(0, SET_FEEDBACK, 1e-7, 0.0);
  set.setControlValue(9, SET_WEIGHT, 0.5, 0.0);
  EXPECT_EQ(set.positionState.weight, 1.0);
  EXPECT_EQ(set.positionState.feedback, 20.0);
  EXPECT_EQ(set.constraintWeights[0], 1.0);
  // Id 0 addresses the whole position group. An accepted weight has to reach the per-row
  // constraintWeights too, not just the group state.
  set.setControlValue(0, SET_WEIGHT, 0.5, 0.0);
  EXPECT_EQ(set.constraintWeights[0], 0.5);
}

TEST(TaskspaceCopyPose, CacheRestoresDynamicTargets)
{
  Cache cache;
  CopyPose set(0x01, 0x01, 2.0, 1e-6, 100);
  set.attachCache(&cache);
  ASSERT_GE(set.cacheChannel, 0);
  set.setControlValue(1, SET_TARGET, 0.7, 0.0);
  // The flag needs its namespace because the local variable named cache hides it.
  StepStamp s = stampWith(Taskspace::cache);
  s.cacheTime = 40;
  set.storeInCache(s);
  set.setControlValue(1, SET_TARGET, 0.1, 0.0);
  // The live target is now 0.1 and the recorded time is wound back, so the restore at 41 has to
  // bring back the entry stored at 40. Both the internal state and the reported value must follow.
  set.cachedTime = 0;
  EXPECT_TRUE(set.restoreFromCache(41));
  EXPECT_DOUBLE_EQ(set.positionState.axes[0].target, 0.7);
  EXPECT_DOUBLE_EQ(set.positionValues[0].target, 0.7);
}

TEST(TaskspaceDistance, TargetsStayPositive)
{
  Distance set(2.0, 1e-6, 100);
  set.setControlValue(1, SET_TARGET, -3.0, 0.0);
  EXPECT_EQ(set.target, 1e-6);
  set.setControlValue(1, SET_TARGET, 0.5, 0.0);
  // Running at -10 for one second from 0.5 would end at -9.5, so the end of the ramp is raised to
  // the same floor of 1e-6.
  set.setControlValue(1, SET_TARGET_VELOCITY, -10.0, 1.0);
  EXPECT_EQ(set.nextTarget, 1e-6);
  set.targetVelocity = -5.0;
  // The velocity was set by hand to test the integration as well: 0.5 - 5.0 * 1.0 would be -4.5,
  // and the target stops at the floor instead.
  set.advanceState(stampWith(interpolate | substep, 1.0));
  EXPECT_EQ(set.target, 1e-6);
}

TEST(TaskspaceDistance, CoordinatesFromPoses)
{
  // Coordinate 0 turns about z starting from the y axis, coordinate 1 lifts towards z and
  // coordinate 2 is the length. For (3, 4, 0) that gives -atan2(3, 4), no lift and length 5.
  // Straight up z the turn is undetermined and is expected as 0; at the origin both angles are 0.
  struct Case {
    KINE::Vec3 p;
    double c0, c1, c2;
  } cases[] = {
      {{0, 0, 5}, 0.0, M_PI / 2, 5.0},
      {{0, 0, 0}, 0.0, 0.0, 0.0},
      {{3, 4, 0}, -std::atan2(3.0, 4.0), 0.0, 5.0},
  };
  for (const Case &c : cases) {
    Distance set(2.0, 1e-6, 100);
    const KINE::Pose pose = makePose(KINE::Rot3{}, c.p);
    EXPECT_TRUE(set.startFromPose(pose));
    EXPECT_NEAR(set.coordinates[0], c.c0, 1e-12);
    EXPECT_NEAR(set.coordinates[1], c.c1, 1e-12);
    EXPECT_NEAR(set.coordinates[2], c.c2, 1e-12);
    /* The model rebuilt from the coordinates is the pose. */
    EXPECT_NEAR(set.internalPose.p.x, c.p.x, 1e-12);
    EXPECT_NEAR(set.internalPose.p.y, c.p.y, 1e-12);
    EXPECT_NEAR(set.internalPose.p.z, c.p.z, 1e-12);
    EXPECT_TRUE(KINE::equalRotation(set.internalPose.M, pose.M, 1e-12));
    EXPECT_TRUE(set.closeKinematicLoop());
  }
  /* A turned pose is rebuilt too. */
  Distance set(2.0, 1e-6, 100);
  const KINE::Pose turned = makePose(KINE::fromRPY(0.3, -0.2, 0.9), KINE::Vec3{1, -2, 0.5});
  set.startFromPose(turned);
  EXPECT_TRUE(KINE::equalRotation(set.internalPose.M, turned.M, 1e-12));
  EXPECT_NEAR(set.internalPose.p.y, -2.0, 1e-12);
}

TEST(TaskspaceDistance, FeedbackAndCache)
{
  Distance set(2.0, 1e-6, 100);
  set.startFromPose(makePose(KINE::Rot3{}, KINE::Vec3{0, 10, 0}));
  set.setControlValue(1, SET_TARGET, 4.0, 0.0);
  set.computeControlOutput(stampWith(0));
  // The distance is 10 and the target 4, but the error of 6 is limited to 1 before the gain of 20
  // is applied.
  EXPECT_DOUBLE_EQ(set.constraintVelocities[0], -20.0);

  Cache cache;
  set.attachCache(&cache);
  ASSERT_GE(set.cacheChannel, 0);
  // Attaching already writes an entry for time 0, so the state can be read back before any
  // storeInCache call.
  const void *item = cache.getCurrentCacheItem(&set, set.cacheChannel, 0);
  ASSERT_NE(item, nullptr);
  double stored[11];
  // The entry is eleven doubles: five of control state with the target at index 2, then the six
  // coordinates. Index 5 + 2 is therefore the distance.
  std::memcpy(stored, item, sizeof(stored));
  EXPECT_EQ(stored[2], 4.0);
  EXPECT_EQ(stored[5 + 2], 10.0);

  /* A later state is restored from the cache at the next step. */
  StepStamp s = stampWith(Taskspace::cache);
  s.cacheTime = 80;
  set.setControlValue(1, SET_TARGET, 6.0, 0.0);
  set.storeInCache(s);
  set.setControlValue(1, SET_TARGET, 2.0, 0.0);
  // Spoils the live coordinate so that the value of 10 after the restore can come only from the
  // entry stored at 80.
  set.coordinates[2] = 1.0;
  set.cachedTime = 0;
  EXPECT_TRUE(set.restoreFromCache(100));
  EXPECT_EQ(set.target, 6.0);
  EXPECT_EQ(set.coordinates[2], 10.0);
  EXPECT_NEAR(set.internalPose.p.y, 10.0, 1e-12);
}
