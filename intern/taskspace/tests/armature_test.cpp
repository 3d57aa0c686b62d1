/*
 * Tests the armature on small chains whose results can be worked out by hand. Segments are added
 * first, then limits, constraints and end effectors, and completeSetup closes the structure before
 * any stepping. The stepping tests set joint velocities, call applyJointLocks and compare the next
 * joint values and the recorded lock calls with the expected numbers.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "KINE_pose_helpers.h"
#include "Taskspace_Armature.h"

using namespace Taskspace;

namespace {

// Records lock requests in place of a solver. A plain lockJoint leaves v empty, which lets the
// tests tell it from a lock at a given velocity.
struct LockRecorder : ControlledObject::JointLockCallback {
  struct Call {
    unsigned q, n;
    std::vector<double> v;
  };
  void lockJointAtVelocity(unsigned q, unsigned n, const double *v) override
  {
    calls.push_back({q, n, std::vector<double>(v, v + n)});
  }
  void lockJoint(unsigned q, unsigned n) override { calls.push_back({q, n, {}}); }
  std::vector<Call> calls;
};

// A tip one unit along y, so each segment in a chain adds 1 to the arm length.
const KINE::Pose tipY = makePose(KINE::Rot3{}, KINE::Vec3{0, 1, 0});

bool holdAtOne(const StepStamp &, ConstraintValueGroup *groups, unsigned count, void *)
{
  for (unsigned i = 0; i < count; i++) {
    groups[i].values[0].target = 1.0;
  }
  return true;
}

StepStamp stepOf(double dt, uint32_t flags = 0)
{
  StepStamp s;
  s.realTime = 1.0;
  s.timeStep = dt;
  s.flags = flags;
  return s;
}

void setVelocities(Armature &arm, std::vector<double> v)
{
  KINE::Vector vel(int(v.size()));
  for (size_t i = 0; i < v.size(); i++) {
    vel[int(i)] = v[i];
  }
  arm.setJointVelocities(vel);
}

}  // namespace

TEST(TaskspaceArmature, ConstructionAndEffectors)
{
  Armature arm;
  const double rest[3] = {0.0, 0.0, 0.0};
  ASSERT_TRUE(arm.addSegment("ball", "root", KINE::Joint(KINE::Spherical), rest, tipY));
  ASSERT_TRUE(arm.addSegment("swing", "ball", KINE::Joint(KINE::Swing), rest, tipY));
  EXPECT_FALSE(arm.addSegment("swing", "ball", KINE::Joint(KINE::RotateZ), rest));
  // Three values for the spherical joint and two for the swing; the refused duplicate adds none.
  EXPECT_EQ(arm.jointValueCount, 5u);

  EXPECT_EQ(arm.registerEndEffector("missing"), -1);
  EXPECT_EQ(arm.registerEndEffector("swing"), 0);
  EXPECT_EQ(arm.registerEndEffector("swing"), 0);

  // Limits are refused on the spherical joint, on a third swing index and on an unknown segment.
  EXPECT_EQ(arm.setJointLimit("ball", 0, -1, 1), -1);
  EXPECT_EQ(arm.setJointLimit("swing", 2, -1, 1), -1);
  EXPECT_EQ(arm.setJointLimit("missing", 0, -1, 1), -1);
  EXPECT_EQ(arm.setJointLimit("swing", 1, -0.2, 0.3), 0);
  // The swing starts after the three spherical values, so its second value is joint 3 + 1 = 4.
  EXPECT_TRUE(arm.jointInfo[4].limited);
  EXPECT_EQ(arm.jointInfo[4].lowerLimit, -0.2);
  EXPECT_FALSE(arm.jointInfo[3].limited);

  /* A swing constraint has the ids 2 and 4 and two rows. */
  EXPECT_EQ(arm.addJointConstraint("swing", nullptr, nullptr, false, false), 0);
  EXPECT_EQ(arm.constraintRowCount, 2u);
  EXPECT_EQ(arm.jointConstraints[0]->values[1].id, 4);

  arm.completeSetup();
  EXPECT_NEAR(arm.armLengthOf(), 2.0, 1e-12);
  EXPECT_EQ(arm.registerEndEffector("ball"), -1);
  EXPECT_EQ(arm.addJointConstraint("ball", nullptr, nullptr, false, false), -1);
  EXPECT_EQ(arm.constraintJacobian(1, 4), 1.0);

  Armature bare;
  bare.addSegment("a", "root", KINE::Joint(KINE::RotateZ), rest, tipY);
  bare.completeSetup();
  // No end effector is registered here, and the length stays at Epsilon despite the unit tip.
  EXPECT_EQ(bare.armLengthOf(), KINE::Epsilon);
}

TEST(TaskspaceArmature, JointConstraintVelocityAndCache)
{
  Armature arm;
  const double rest = 0.9;
  arm.addSegment("a", "root", KINE::Joint(KINE::RotateZ), &rest, tipY);
  arm.addJointConstraint("a", holdAtOne, nullptr, false, false);
  arm.registerEndEffector("a");
  arm.completeSetup();
  arm.computeControlOutput(stepOf(0.1));
  // The joint is 0.1 short of the target of 1, and the expected velocity is twenty times that
  // error.
  EXPECT_NEAR(arm.constraintVelocities[0], 2.0, 1e-12);

  EXPECT_TRUE(arm.setJointControlValue(-1, 1, SET_WEIGHT, 0.3, 0.0));
  EXPECT_EQ(arm.constraintWeights[0], 0.3);
  EXPECT_FALSE(arm.setJointControlValue(1, 1, SET_WEIGHT, 0.3, 0.0));

  Cache cache;
  arm.attachCache(&cache);
  EXPECT_FALSE(arm.popQ(0));
  EXPECT_EQ(arm.jointValues(0), 0.9);
  arm.jointValues(0) = 0.2;
  arm.pushQ(100);
  arm.jointValues(0) = 0.5;
  EXPECT_TRUE(arm.popQ(50));
  // The latest entry before time 50 is the initial 0.9, not the 0.2 pushed at 100. The pose must
  // follow the restored value: turning (0, 1, 0) by 0.9 about z gives x = -sin(0.9).
  EXPECT_EQ(arm.jointValues(0), 0.9);
  EXPECT_NEAR(arm.framePose(0).p.x, -std::sin(0.9), 1e-12);
}

TEST(TaskspaceArmature, LimitsClampAndLock)
{
  const double zero[2] = {0.0, 0.0};
  auto twoJoints = [&](double q0) {
    auto arm = std::make_unique<Armature>();
    arm->addSegment("a", "root", KINE::Joint(KINE::RotateZ), &q0, tipY);
    arm->addSegment("b", "a", KINE::Joint(KINE::RotateZ), zero, tipY);
    arm->setJointLimit("a", 0, -1.0, 1.0);
    arm->completeSetup();
    return arm;
  };
  {
    auto arm = twoJoints(0.9);
    setVelocities(*arm, {1.0, 0.3});
    LockRecorder lock;
    EXPECT_TRUE(arm->applyJointLocks(stepOf(0.2), lock));
    EXPECT_DOUBLE_EQ(arm->nextJointValues(0), 1.0);
    ASSERT_EQ(lock.calls.size(), 1u);
    ASSERT_EQ(lock.calls[0].v.size(), 1u);
    // A full step would reach 0.9 + 1.0 * 0.2 = 1.1. The joint stops at 1.0, so the velocity
    // reported to the solver is (1.0 - 0.9) / 0.2 = 0.5.
    EXPECT_NEAR(lock.calls[0].v[0], 0.5, 1e-12);
    /* Next call (after the re-solve) skips the locked joint and integrates the other. */
    EXPECT_FALSE(arm->applyJointLocks(stepOf(0.2), lock));
    EXPECT_NEAR(arm->nextJointValues(1), 0.06, 1e-12);
  }
  {
    auto arm = twoJoints(1.0);
    setVelocities(*arm, {1.0, 0.3});
    LockRecorder lock;
    EXPECT_TRUE(arm->applyJointLocks(stepOf(0.2), lock));
    ASSERT_EQ(lock.calls.size(), 1u);
    // A joint that starts on its limit is locked without a velocity, and the same call goes on to
    // integrate the second joint to 0.3 * 0.2 = 0.06.
    EXPECT_TRUE(lock.calls[0].v.empty());
    EXPECT_NEAR(arm->nextJointValues(1), 0.06, 1e-12);
  }
  {
    Armature lone;
    const double q0 = 0.0;
    lone.addSegment("a", "root", KINE::Joint(KINE::RotateZ), &q0, tipY);
    lone.completeSetup();
    lone.jointInfo[0].locked = 1;
    LockRecorder lock;
    EXPECT_FALSE(lone.applyJointLocks(stepOf(0.2), lock));
  }
}

TEST(TaskspaceArmature, SwingAndSphericalIntegration)
{
  // The swing limits form an ellipse, and a step beyond it is scaled back along its own direction.
  // Case one gives (0.5/0.5)^2 + (0.2/0.2)^2 = 2, hence the division by sqrt(2). In case two z is
  // negative and is measured against zLow: 0.6^2 + 2^2 = 4.36.
  struct Case {
    double v[2];
    double zLow, zHigh;
    double x, z;
  } cases[] = {
      {{0.5, 0.2}, -0.2, 0.2, 0.5 / std::sqrt(2.0), 0.2 / std::sqrt(2.0)},
      {{0.3, -0.4}, -0.2, 0.3, 0.3 / std::sqrt(4.36), -0.4 / std::sqrt(4.36)},
  };
  for (const Case &c : cases) {
    Armature arm;
    const double zero[3] = {0, 0, 0};
    arm.addSegment("s", "root", KINE::Joint(KINE::Swing), zero, tipY);
    arm.addSegment("t", "s", KINE::Joint(KINE::RotateZ), zero, tipY);
    arm.setJointLimit("s", 0, -0.5, 0.5);
    arm.setJointLimit("s", 1, c.zLow, c.zHigh);
    arm.completeSetup();
    setVelocities(arm, {c.v[0], c.v[1], 0.0});
    LockRecorder lock;
    EXPECT_TRUE(arm.applyJointLocks(stepOf(1.0), lock));
    EXPECT_NEAR(arm.nextJointValues(0), c.x, 1e-9);
    EXPECT_NEAR(arm.nextJointValues(1), c.z, 1e-9);
    ASSERT_EQ(lock.calls.size(), 1u);
    EXPECT_EQ(lock.calls[0].n, 2u);
    // Starting from zero with a time step of 1, the lock velocity equals the clamped position.
    EXPECT_NEAR(lock.calls[0].v[0], c.x, 1e-9);
  }
  Armature ball;
  const double zero[3] = {0, 0, 0};
  ball.addSegment("b", "root", KINE::Joint(KINE::Spherical), zero, tipY);
  ball.completeSetup();
  setVelocities(ball, {0.0, 0.0, 3.0});
  LockRecorder lock;
  EXPECT_FALSE(ball.applyJointLocks(stepOf(0.5), lock));
  EXPECT_TRUE(lock.calls.empty());
  // A spherical joint without limits turns freely, so 3.0 * 0.5 = 1.5 is reached and no lock is
  // requested.
  EXPECT_NEAR(ball.nextJointValues(2), 1.5, 1e-12);
}
