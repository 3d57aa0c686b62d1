/* Motion states and the environment of scenes without physics. */
#include "DefaultMotionState.h"
#include "DummyPhysicsEnvironment.h"
#include "QuorvixBulletMotionState.h"

#include <gtest/gtest.h>

namespace
{

TEST(DefaultMotionState, FreshStateIsTheIdentity)
{
  DefaultMotionState state;
  // Starting from 9, a value no read should return, shows that every output really is written.
  float x = 9, y = 9, z = 9, w = 9;
  state.readPosition(x, y, z);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
  state.readScaling(x, y, z);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(z, 1.0f);
  state.readOrientationQuat(x, y, z, w);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
  EXPECT_EQ(w, 1.0f);
  float ori[12];
  state.readOrientationMatrix(ori);
  for (int i = 0; i < 12; i++) {
    // In columns of four floats, the diagonal sits at 0, 5 and 10.
    EXPECT_EQ(ori[i], (i == 0 || i == 5 || i == 10) ? 1.0f : 0.0f) << i;
  }
}

TEST(DefaultMotionState, WrittenMatrixReadsBackWithZeroPadding)
{
  DefaultMotionState state;
  /* A quarter turn about z, columns (0, 1, 0), (-1, 0, 0), (0, 0, 1); padding not zero. */
  const float written[12] = {0, 1, 0, 5, -1, 0, 0, 6, 0, 0, 1, 7};
  state.writeOrientationMatrix(written);
  float ori[12];
  state.readOrientationMatrix(ori);
  for (int i = 0; i < 12; i++) {
    // Indices 3, 7 and 11 are the padding: the 5, 6 and 7 written there must come back as 0, not
    // leak through.
    EXPECT_EQ(ori[i], (i % 4 == 3) ? 0.0f : written[i]) << i;
  }
}

TEST(QuorvixBulletMotionState, ForwardsBothWays)
{
  DefaultMotionState state;
  state.writePosition(1, 2, 3);
  // The bridge works on state through a pointer. As state lives on the stack, it must outlive the
  // bridge and is not the bridge's to delete.
  QuorvixBulletMotionState bridge(&state);
  btTransform t;
  bridge.getWorldTransform(t);
  EXPECT_EQ(t.getOrigin().z(), 3.0f);
  t.setOrigin(btVector3(4, 5, 6));
  // A half turn about z, with w = 0.
  t.setRotation(btQuaternion(0, 0, 1, 0));
  bridge.setWorldTransform(t);
  float x, y, z, w;
  state.readPosition(x, y, z);
  EXPECT_EQ(x, 4.0f);
  state.readOrientationQuat(x, y, z, w);
  // The quaternion is rebuilt from a rotation matrix, and q and -q are the same rotation, so z may
  // come back as 1 or -1; squaring accepts both.
  EXPECT_NEAR(z * z, 1.0f, 1e-6f);
}

TEST(DummyPhysicsEnvironment, AcceptsEveryCallAndHitsNothing)
{
  // Used through the interface, as a caller unaware of the dummy would. The null arguments below
  // must be tolerated.
  PHY_IPhysicsEnvironment *env = new DummyPhysicsEnvironment;
  env->setGravity(0, 0, -9.81f);
  env->setNumTimeSubSteps(4);
  env->setDebugMode(1);
  env->startFrame();
  // Reports success although nothing is simulated.
  EXPECT_TRUE(env->advance(0.0, 1.0f / 60, 1.0f / 60));
  env->finishFrame();
  env->drawDebugWorld();
  EXPECT_EQ(env->castRay(nullptr, 0, 0, 10, 0, 0, -10), nullptr);
  // Constraint id 0 stands for no constraint created.
  EXPECT_EQ(env->createConstraint(nullptr, nullptr, PHY_POINT2POINT_CONSTRAINT, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0),
            0);
  EXPECT_EQ(env->getVehicleConstraint(1), nullptr);
  // False tells the caller that no culling was done, not that everything is hidden.
  EXPECT_FALSE(env->cullByPlanes(nullptr, nullptr, nullptr, 0, 0));
  EXPECT_FALSE(env->requestContactReports(nullptr));
  float position[3] = {0, 0, 0};
  EXPECT_EQ(env->makeSphereSensor(1, position), nullptr);
  EXPECT_EQ(env->getFixedStep(), 0.0f);
  EXPECT_EQ(env->getAppliedImpulse(1), 0.0f);
  delete env;
}

} // namespace
