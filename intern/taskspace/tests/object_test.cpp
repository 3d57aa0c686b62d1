/*
 * Covers the objects that constraints act on: a controlled object, through a stub arm that does no
 * kinematics of its own, and the moving frame with its callback, stepping and cache. The stepping
 * test follows the order in which a frame is used: the callback supplies the next pose,
 * computeCoordinateVelocities turns it into a velocity, and advanceState carries the frame there.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "KINE_pose_helpers.h"
#include "Taskspace_Object.h"

using namespace Taskspace;

namespace {

class Arm : public ControlledObject {
public:
  void updateJacobian() override { updated = true; }
  void advanceState(const StepStamp &) override {}
  void storeInCache(const StepStamp &) override {}
  void attachCache(Cache *c) override { cache = c; }
  bool applyJointLocks(const StepStamp &, JointLockCallback &) override { return false; }
  void computeControlOutput(const StepStamp &) override {}
  bool setJointControlValue(int, unsigned, unsigned, double, double) override { return true; }
};

// The angle is read through the data pointer at each call, so the pointed-to double has to outlive
// the frame's use of the callback.
bool rotateTarget(const StepStamp &, const KINE::Pose &, KINE::Pose &next, void *data)
{
  next = makePose(rotationAboutZ(*static_cast<double *>(data)), KINE::Vec3{});
  return true;
}

}  // namespace

TEST(TaskspaceObject, ControlledSpacesAndTimeStep)
{
  Arm arm;
  // Without joints no Jacobians are allocated, even though effectors are asked for.
  arm.allocateSpaces(0, 0, 2);
  EXPECT_TRUE(arm.endEffectorJacobians.empty());
  arm.allocateSpaces(3, 2, 1);
  ASSERT_EQ(arm.endEffectorJacobians.size(), 2u);
  // An index past the end gives the last Jacobian rather than failing.
  EXPECT_EQ(&arm.endEffectorJacobian(7), &arm.endEffectorJacobians[1]);
  EXPECT_EQ(arm.jointWeights(1, 1), 1.0);
  EXPECT_EQ(arm.jointWeights(0, 1), 0.0);
  EXPECT_EQ(arm.constraintWeights[1], 1.0);
  EXPECT_EQ(arm.coordinateCount(), 3);
  // The size of the velocity counts, not its sign: 1.04 * 0.5 = 0.52 is the largest change let
  // through, while 0.1 leaves the step alone.
  struct Case {
    double largest, step, expect;
  } cases[] = {{0.0, 1.0, 1.0}, {1.04, 1.0, 0.5}, {-1.04, 1.0, 0.5}, {0.1, 1.0, 1.0}};
  for (const Case &c : cases) {
    KINE::Vector v(3);
    v.setZero();
    v[2] = c.largest;
    arm.setJointVelocities(v);
    double step = c.step;
    EXPECT_DOUBLE_EQ(arm.limitTimeStep(step), c.expect) << c.largest;
    EXPECT_DOUBLE_EQ(step, c.expect);
  }
}

TEST(TaskspaceObject, MovingFrameJacobian)
{
  MovingFrame frame(makePose(KINE::Rot3{}, KINE::Vec3{1, 2, 3}));
  frame.completeSetup();
  const KINE::Matrix &J = frame.frameJacobian(0);
  // The linear rows give the velocity at the world origin when the frame turns about its own
  // position p, that is p x w. With p = (1, 2, 3), turning about x gives +3 along y.
  EXPECT_EQ(J(1, 3), 3.0);
  EXPECT_EQ(J(0, 5), 2.0);
  EXPECT_EQ(J(2, 4), 1.0);
  EXPECT_EQ(J(4, 4), 1.0);
  EXPECT_EQ(&frame.frameJacobian(5), &frame.frameJacobian(1));
  EXPECT_TRUE(frame.updated);
  // With no cache attached there is nothing to bring back, and the restore still reports success.
  EXPECT_TRUE(frame.restoreFromCache(100));
  EXPECT_EQ(World.coordinateCount(), 0);
}

TEST(TaskspaceObject, MovingFrameStepping)
{
  double angle = 0.1;
  struct Case {
    bool interpolating;
    double rotZ;
  } cases[] = {{false, 0.0}, {true, 0.2}};
  for (const Case &c : cases) {
    MovingFrame frame;
    frame.setPoseCallback(rotateTarget, &angle);
    StepStamp stamp;
    stamp.timeStep = 0.5;
    stamp.flags = c.interpolating ? uint32_t(interpolate) : 0u;
    frame.computeCoordinateVelocities(stamp);
    // Turning 0.1 radians in 0.5 seconds is a velocity of 0.2.
    EXPECT_NEAR(frame.coordinateVelocities[5], c.rotZ, 1e-12);
    EXPECT_NEAR(frame.velocity.rot.z, c.rotZ, 1e-12);
    /* Without interpolation the frame is already at the target. */
    const double reached = c.interpolating ? 0.0 : 0.1;
    EXPECT_NEAR(KINE::getRotationVector(frame.internalPose.M).z, reached, 1e-12);
    if (c.interpolating) {
      StepStamp sub = stamp;
      sub.timeStep = 0.25;
      sub.flags |= substep;
      frame.advanceState(sub);
      EXPECT_NEAR(KINE::getRotationVector(frame.internalPose.M).z, 0.05, 1e-12);
      // The final step lands on the target instead of integrating: 0.05 + 0.2 * 0.5 would
      // overshoot to 0.15.
      frame.advanceState(stamp);
      EXPECT_NEAR(KINE::getRotationVector(frame.internalPose.M).z, 0.1, 1e-12);
    }
  }
}

TEST(TaskspaceObject, MovingFrameCache)
{
  Cache cache;
  MovingFrame frame;
  frame.attachCache(&cache);
  ASSERT_GE(frame.cacheChannel, 0);
  StepStamp stamp;
  stamp.flags = Taskspace::cache;
  stamp.cacheTime = 0;
  frame.storeInCache(stamp);
  frame.internalPose = makePose(rotationAboutX(0.3), KINE::Vec3{1, 0, 0});
  stamp.cacheTime = 40;
  frame.storeInCache(stamp);
  stamp.flags |= substep;
  stamp.cacheTime = 60;
  // A sub-step is not stored, so the cached time stays at 40.
  frame.storeInCache(stamp);
  EXPECT_EQ(frame.cachedTime, 40u);
  /* Back to before 40: the initial pose returns. */
  EXPECT_TRUE(frame.restoreFromCache(30));
  EXPECT_EQ(frame.cachedTime, 0u);
  EXPECT_EQ(frame.internalPose.p.x, 0.0);
  EXPECT_TRUE(frame.restoreFromCache(41));
  EXPECT_EQ(frame.internalPose.p.x, 1.0);
  // An entry for time 0 exists, but the restore needs one from before the time given.
  EXPECT_FALSE(frame.restoreFromCache(0));
}
