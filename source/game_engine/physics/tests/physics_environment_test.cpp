/* The Bullet world of a game scene: its start settings, the step, the settings that change
 * nothing, and the refusal of values that would poison Bullet. */
#include "CcdPhysicsEnvironment.h"

#include "btBulletDynamicsCommon.h"
#include "BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h"
#include "BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{

/* A unit box of mass 1 at height 10. */
struct FallingBox {
  // The size passed in is a half extent, so the box is 2 wide on each axis and starts out spanning
  // z 9 to 11. The body keeps raw pointers to shape and motion, so both are declared before it and
  // are destroyed after it.
  btBoxShape shape{btVector3(1, 1, 1)};
  btDefaultMotionState motion{btTransform(btQuaternion(0, 0, 0, 1), btVector3(0, 0, 10))};
  std::unique_ptr<btRigidBody> body;
  btDynamicsWorld *world;
  explicit FallingBox(btDynamicsWorld *w) : world(w)
  {
    btVector3 inertia;
    // Fills inertia from the box and its mass: 1/12 * (2*2 + 2*2), about 0.667 on each axis. The
    // body needs it at construction to be able to turn.
    shape.calculateLocalInertia(1, inertia);
    body = std::make_unique<btRigidBody>(1.0f, &motion, &shape, inertia);
    body->setAngularVelocity(btVector3(0.3f, 0.2f, 0.1f));
    world->addRigidBody(body.get());
  }
  // The world holds only a raw pointer to the body, so it is taken out before the members go. A
  // FallingBox must therefore be destroyed before its world.
  ~FallingBox() { world->removeRigidBody(body.get()); }
  // Reads the body's own transform and not the motion state, which Bullet may interpolate between
  // fixed steps.
  btVector3 position() const { return body->getWorldTransform().getOrigin(); }
};

// Drops one box in the environment and returns its centre after each step, one entry per frame.
// The box leaves the world on return.
std::vector<btVector3> fall(CcdPhysicsEnvironment &env, int frames)
{
  FallingBox box(env.getDynamicsWorld());
  std::vector<btVector3> positions;
  for (int i = 0; i < frames; i++) {
    env.advance(i / 60.0, 1.0f / 60, 1.0f / 60);
    positions.push_back(box.position());
  }
  return positions;
}

// Compares bit patterns and not values, so a difference in the last bit fails, and so does 0
// against -0. Lists of different length are never equal.
bool same_bits(const std::vector<btVector3> &a, const std::vector<btVector3> &b)
{
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); i++) {
    // Only x, y and z are compared; the fourth float of a btVector3 is padding here.
    if (std::memcmp(a[i].m_floats, b[i].m_floats, 3 * sizeof(float)) != 0) {
      return false;
    }
  }
  return true;
}

TEST(CcdPhysicsEnvironment, StartsWithEarthGravityOneSubStepAndNoDrawer)
{
  CcdPhysicsEnvironment env;
  const btVector3 g = env.getGravity();
  EXPECT_EQ(g.x(), 0.0f);
  EXPECT_EQ(g.z(), -9.81f);
  // The soft-body world info has a gravity of its own beside the world's, so both are checked.
  EXPECT_EQ(env.getDynamicsWorld()->getWorldInfo().m_gravity.z(), -9.81f);
  EXPECT_EQ(env.getNumTimeSubSteps(), 1);
  EXPECT_EQ(env.getSolverType(), 1);
  EXPECT_EQ(env.getDynamicsWorld()->getDebugDrawer(), nullptr);
  env.setDebugMode(1); /* nothing to pass it to */
  env.drawDebugWorld();
  EXPECT_EQ(env.getContactPointCount(), 0);
}

// Collects the length of every internal step. Bullet's tick callback is a plain function, so the
// record travels as the world's user info and is cast back in tick.
struct TickRecord {
  std::vector<float> steps;
  static void tick(btDynamicsWorld *world, btScalar timeStep)
  {
    static_cast<TickRecord *>(world->getWorldUserInfo())->steps.push_back(timeStep);
  }
};

TEST(CcdPhysicsEnvironment, SubStepsDivideTheLogicStep)
{
  struct Row {
    const char *name;
    int asked;
    int runs;
    float step;
  };
  // Asking for 4 gives four steps of (1/60)/4, about 0.00417 s; zero and negative counts give one
  // step of the full 1/60.
  const Row rows[] = {
      {"4 sub-steps", 4, 4, (1.0f / 60) / 4.0f},
      {"0 counts as 1", 0, 1, 1.0f / 60},
      {"-3 counts as 1", -3, 1, 1.0f / 60},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CcdPhysicsEnvironment env;
    TickRecord record;
    // This call also stores &record as the world user info, which tick relies on.
    env.getDynamicsWorld()->setInternalTickCallback(TickRecord::tick, &record);
    env.setNumTimeSubSteps(row.asked);
    env.advance(0.0, 1.0f / 60, 1.0f / 60);
    // An ASSERT, because steps[0] below must not be read from an empty list.
    ASSERT_EQ(int(record.steps.size()), row.runs);
    EXPECT_EQ(record.steps[0], row.step);
  }
}

TEST(CcdPhysicsEnvironment, StoredOnlySettingsChangeNothingAndMatchAHandBuiltWorld)
{
  CcdPhysicsEnvironment plain;
  const std::vector<btVector3> reference = fall(plain, 120);
  // Two seconds of free fall take the box from 10 to about -9.8, well under this bound of about
  // 0.68. Without the check, runs in which nothing moved would match each other too.
  EXPECT_LT(reference.back().z(), 10.0f - 9.81f / 2 * 1.9f);

  const std::vector<std::pair<const char *, std::function<void(CcdPhysicsEnvironment &)>>> settings = {
      {"solver type 0 then 1", [](CcdPhysicsEnvironment &e) { e.setSolverType(0); e.setSolverType(1); }},
      {"iterations", [](CcdPhysicsEnvironment &e) { e.setNumIterations(3); }},
      {"sor", [](CcdPhysicsEnvironment &e) { e.setSorConstant(0.2f); }},
      {"epa", [](CcdPhysicsEnvironment &e) { e.setUseEpa(true); }},
      {"tau and damping", [](CcdPhysicsEnvironment &e) { e.setSolverTau(0.1f); e.setSolverDamping(0.3f); }},
      {"ccd and air damping", [](CcdPhysicsEnvironment &e) { e.setCcdMode(1); e.setLinearAirDamping(0.5f); }},
      {"deactivation thresholds", [](CcdPhysicsEnvironment &e) {
         e.setDeactivationLinearTreshold(5.0f);
         e.setDeactivationAngularTreshold(5.0f);
       }},
  };
  for (const auto &setting : settings) {
    SCOPED_TRACE(setting.first);
    // A new environment for each row, with the setting applied before fall() adds its box, so a
    // value handed to newly added bodies would show up as well.
    CcdPhysicsEnvironment env;
    setting.second(env);
    EXPECT_TRUE(same_bits(fall(env, 120), reference));
  }
  // Read without an instance: the threshold is static and outlives the environment that set it.
  EXPECT_EQ(CcdPhysicsEnvironment::getDeactivationLinearTreshold(), 5.0f);

  /* Built by hand in the environment's order, stepped with (interval, 25, sub-step). */
  btSoftBodyRigidBodyCollisionConfiguration config;
  // The world keeps pointers to the configuration, dispatcher, broadphase and solver, so they are
  // declared first and destroyed after it.
  btCollisionDispatcher dispatcher(&config);
  btGImpactCollisionAlgorithm::registerAlgorithm(&dispatcher);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, 0, -9.81f));
  world.getWorldInfo().m_gravity = btVector3(0, 0, -9.81f);
  std::vector<btVector3> by_hand;
  {
    FallingBox box(&world);
    for (int i = 0; i < 120; i++) {
      // The interval equals the sub-step, so each call runs one internal step; 25 is only the
      // upper limit.
      world.stepSimulation(1.0f / 60, 25, 1.0f / 60);
      by_hand.push_back(box.position());
    }
  }
  EXPECT_TRUE(same_bits(by_hand, reference));
}

TEST(CcdPhysicsEnvironment, DeactivationTimeIsProcessWide)
{
  // Holds only while every earlier test in the process leaves Bullet's global at 2, which is why
  // this test puts it back at its end.
  EXPECT_EQ(gDeactivationTime, 2.0f);
  CcdPhysicsEnvironment a, b;
  a.setDeactivationTime(0.5f);
  EXPECT_EQ(gDeactivationTime, 0.5f);
  /* A body resting in b sleeps after the time a set. */
  btStaticPlaneShape ground_shape(btVector3(0, 0, 1), 0);
  btRigidBody ground(0.0f, nullptr, &ground_shape);
  b.getDynamicsWorld()->addRigidBody(&ground);
  btSphereShape ball_shape(1);
  btVector3 inertia;
  ball_shape.calculateLocalInertia(1, inertia);
  btRigidBody ball(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &ball_shape, inertia));
  // Without a motion state the body starts at the origin. A radius of 1 at height 1 just touches
  // the plane, so the ball rests from the first frame.
  ball.setWorldTransform(btTransform(btQuaternion(0, 0, 0, 1), btVector3(0, 0, 1)));
  b.getDynamicsWorld()->addRigidBody(&ball);
  int frames = 0;
  // Half a second is about 30 frames and the default 2 s is 120, so the limit of 60 below tells
  // them apart. The cap of 300 ends the loop if the ball never sleeps.
  while (ball.isActive() && frames < 300) {
    b.advance(frames / 60.0, 1.0f / 60, 1.0f / 60);
    frames++;
  }
  EXPECT_LT(frames, 60); /* well before the 2 s the default would take */
  b.getDynamicsWorld()->removeRigidBody(&ball);
  b.getDynamicsWorld()->removeRigidBody(&ground);
  // Both values are Bullet globals that outlast a and b, so they are restored for the tests that
  // follow.
  a.setDeactivationTime(2.0f);
  a.setContactBreakingTreshold(0.05f);
  EXPECT_EQ(gContactBreakingThreshold, 0.05f);
  a.setContactBreakingTreshold(0.02f);
}

TEST(CcdPhysicsEnvironment, NonFiniteGravityAndTimeStepAreRefused)
{
  const float nan = std::nanf("");
  const float inf = INFINITY;
  CcdPhysicsEnvironment env;
  env.setGravity(0, 0, -5);
  for (float bad : {nan, inf, -inf}) {
    testing::internal::CaptureStderr();
    // Only y is bad. Since z stays -5 and does not become -1, the whole vector is refused, not
    // just the bad component.
    env.setGravity(0, bad, -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("gravity"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_EQ(env.getGravity().y(), 0.0f);
    EXPECT_EQ(env.getGravity().z(), -5.0f);
  }

  FallingBox box(env.getDynamicsWorld());
  // One valid step first: at gravity -5 it brings the box to about 9.9986, so the last check holds
  // although the next two calls are refused.
  env.advance(0.0, 1.0f / 60, 1.0f / 60);
  testing::internal::CaptureStderr();
  env.advance(0.0, nan, 1.0f / 60);
  env.advance(0.0, 1.0f / 60, inf);
  const std::string said = testing::internal::GetCapturedStderr();
  // The two refused steps print one line between them, while each refused gravity above printed
  // its own.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(std::isfinite(box.position().z()));
  EXPECT_LT(box.position().z(), 10.0f);
}

// The counter lives outside the drawer, so the destructor's increment can still be read once the
// drawer is gone.
struct CountingDrawer : btIDebugDraw {
  int *deleted;
  int mode = 0;
  int lines = 0;
  explicit CountingDrawer(int *d) : deleted(d) {}
  ~CountingDrawer() override { (*deleted)++; }
  void drawLine(const btVector3 &, const btVector3 &, const btVector3 &) override { lines++; }
  void drawContactPoint(const btVector3 &, const btVector3 &, btScalar, int, const btVector3 &) override {}
  void reportErrorWarning(const char *) override {}
  void draw3dText(const btVector3 &, const char *) override {}
  void setDebugMode(int m) override { mode = m; }
  int getDebugMode() const override { return mode; }
};

TEST(CcdPhysicsEnvironment, DebugDrawerIsOwnedAndReplacedOnesDeleted)
{
  int deleted = 0;
  {
    // The inner scope destroys the environment before the final count is read. The box is declared
    // after env and so leaves the world first.
    CcdPhysicsEnvironment env;
    CountingDrawer *first = new CountingDrawer(&deleted);
    env.setDebugDrawer(first);
    FallingBox box(env.getDynamicsWorld());
    env.drawDebugWorld();
    EXPECT_EQ(first->lines, 0); /* mode 0 draws nothing */
    env.setDebugMode(1);
    env.drawDebugWorld();
    EXPECT_GT(first->lines, 0);

    CountingDrawer *second = new CountingDrawer(&deleted);
    // Installing the second drawer deletes the first, so the pointer first must not be used from
    // here on.
    env.setDebugDrawer(second);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(env.getDynamicsWorld()->getDebugDrawer(), second);
    EXPECT_EQ(second->getDebugMode(), 0); /* the mode is not carried over */

    env.setDebugDrawer(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(env.getDynamicsWorld()->getDebugDrawer(), nullptr);
    env.drawDebugWorld();
    // Left installed on purpose of the count: the environment's destructor deletes it, which takes
    // deleted from 2 to 3.
    env.setDebugDrawer(new CountingDrawer(&deleted));
  }
  EXPECT_EQ(deleted, 3);
}

} // namespace
