/* A game scene's physics frame: 600 steps of 1,000 dynamic boxes falling onto a plane through
 * the environment's advance (motion states written into scene nodes, contact reports on), side
 * by side with a plain Bullet soft-and-rigid world of the same shapes, margins and damping. */

#include "CcdPhysicsController.h"
#include "CcdPhysicsEnvironment.h"
#include "DV_MotionState.h"
#include "DV_ParentRelations.h"
#include "SG_Node.h"

#include "btBulletDynamicsCommon.h"
#include "BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

const int box_count = 1000;
// At 1/60 s a step this is ten simulated seconds.
const int steps = 600;

// Rows of 32 boxes, 2.5 apart, with heights cycling through 1.5, 2.5 and 3.5. Box 999 lands at
// (-22.5, 37.5, 1.5). The boxes are one unit wide, so neighbours start 1.5 apart and the lowest
// begin with a gap of 1 above the ground.
btVector3 box_place(int i)
{
  return btVector3(float(i % 32) * 2.5f - 40.0f, float(i / 32) * 2.5f - 40.0f, 1.5f + float(i % 3));
}

bool count_contact(void *user, void *, void *, void *)
{
  ++*static_cast<long *>(user);
  return true;
}

// A mass of zero stands for an immovable box and decides the collision flag, the filter group and
// the mask together.
CcdControllerSettings box_settings(CcdPhysicsEnvironment *env, PHY_IMotionState *ms, float mass,
                                   const btVector3 &half)
{
  CcdControllerSettings ci;
  ci.m_collisionShape = new btBoxShape(half);
  ci.m_collisionShape->setMargin(0.04f);
  ci.m_MotionState = ms;
  ci.m_mass = mass;
  ci.m_collisionFlags = mass == 0.0f ? btCollisionObject::CF_STATIC_OBJECT : 0;
  ci.m_physicsEnv = env;
  ci.m_bRigid = true;
  // Bullet pairs two objects only if each one's mask contains the other's group. Mask 29 lacks bit
  // 2, so static boxes ignore one another; a dynamic box (group 1, mask 31) meets both the ground
  // (2 & 31, 1 & 29) and other dynamic boxes.
  ci.m_collisionFilterGroup = mass == 0.0f ? 2 : 1;
  ci.m_collisionFilterMask = mass == 0.0f ? 29 : 31;
  return ci;
}

void BM_EnvironmentAdvance(benchmark::State &state)
{
  for (auto _ : state) {
    state.PauseTiming();
    auto env = std::make_unique<CcdPhysicsEnvironment>();
    SG_CallbackSet callbacks;
    std::vector<std::unique_ptr<SG_Node>> nodes;
    std::vector<std::unique_ptr<CcdPhysicsController>> ctrls;
    long contacts = 0;
    env->setResponseCallback(3, count_contact, &contacts);
    auto add = [&](const btVector3 &pos, float mass, const btVector3 &half) {
      nodes.push_back(std::make_unique<SG_Node>(nullptr, nullptr, callbacks));
      nodes.back()->AttachRelation(new DV_NormalParentRelation());
      // The world transform has to be current before the motion state is built on the node, since
      // the controller takes its starting place through that motion state.
      nodes.back()->SetLocalLocation(MT_Point3(pos.x(), pos.y(), pos.z()));
      nodes.back()->UpdateWorld(0.0, false);
      ctrls.push_back(std::make_unique<CcdPhysicsController>(
          box_settings(env.get(), new DV_MotionState(nodes.back().get()), mass, half)));
      env->addPhysicsController(ctrls.back().get());
      env->requestContactReports(ctrls.back().get());
    };
    // The ground is a static box with half-height 1 centred at z = -1, so its top face lies at z =
    // 0. It reaches 100 to each side, beyond the outermost boxes at -40 and 37.5.
    add(btVector3(0, 0, -1), 0.0f, btVector3(100, 100, 1));
    for (int i = 0; i < box_count; i++) {
      add(box_place(i), 1.0f, btVector3(0.5f, 0.5f, 0.5f));
    }
    state.ResumeTiming();
    for (int s = 0; s < steps; s++) {
      // Dividing by 60.0 keeps the time fractional: it runs from 0 to 599 / 60, in step with the
      // 1/60 s advanced by each call.
      env->advance(s / 60.0, 1.0f / 60.0f, 1.0f / 60.0f);
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(contacts);
    // Teardown goes from user to used: contact reports first, then the controllers, then the
    // environment. The nodes that the motion states refer to and the contact counter are locals
    // that outlive all three.
    for (auto &c : ctrls) {
      env->dropContactReports(c.get());
    }
    ctrls.clear();
    env.reset();
    state.ResumeTiming();
  }
}

void BM_PlainBulletWorld(benchmark::State &state)
{
  for (auto _ : state) {
    state.PauseTiming();
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    auto world = std::make_unique<btSoftRigidDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, 0, -9.81f));
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    auto add = [&](const btVector3 &pos, float mass, const btVector3 &half) {
      shapes.push_back(std::make_unique<btBoxShape>(half));
      shapes.back()->setMargin(0.04f);
      btVector3 inertia(0, 0, 0);
      // Bullet takes a mass of zero as static and wants zero inertia for it, so only the falling
      // boxes have theirs computed. The body constructor sets the static flag itself from that
      // mass.
      if (mass != 0.0f) {
        shapes.back()->calculateLocalInertia(mass, inertia);
      }
      motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion(0, 0, 0, 1), pos)));
      btRigidBody::btRigidBodyConstructionInfo ci(mass, motions.back().get(), shapes.back().get(), inertia);
      ci.m_friction = 0.5f;
      ci.m_restitution = 0.1f;
      ci.m_linearDamping = ci.m_angularDamping = 0.1f;
      bodies.push_back(std::make_unique<btRigidBody>(ci));
      world->addRigidBody(bodies.back().get(), mass == 0.0f ? 2 : 1, mass == 0.0f ? 29 : 31);
    };
    add(btVector3(0, 0, -1), 0.0f, btVector3(100, 100, 1));
    for (int i = 0; i < box_count; i++) {
      add(box_place(i), 1.0f, btVector3(0.5f, 0.5f, 0.5f));
    }
    state.ResumeTiming();
    for (int s = 0; s < steps; s++) {
      // The time passed equals the fixed step, so each call makes exactly one substep; 25 is only
      // an upper limit.
      world->stepSimulation(1.0f / 60.0f, 25, 1.0f / 60.0f);
    }
    state.PauseTiming();
    // The bodies are declared after the world and would be destroyed before it, so they are taken
    // out while both still exist.
    for (auto &b : bodies) {
      world->removeRigidBody(b.get());
    }
    world.reset();
    state.ResumeTiming();
  }
}

} // namespace

// The count is fixed because every iteration builds a whole new scene outside the timing; a count
// chosen from the timed part alone would not take that cost into account.
BENCHMARK(BM_EnvironmentAdvance)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainBulletWorld)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
