/*
 * Owns a Bullet world for soft and rigid bodies, with the objects it is built from, and moves it
 * forward on each advance call. The constructor makes the parts before the world and sets gravity
 * last; the destructor takes the world down first. A step has a fixed order: controllers sync,
 * Bullet runs its substeps, surface springs act, controllers sync again, then wheels and contacts
 * follow. Time steps and gravity that are not finite are refused, and the last good values stay in
 * use.
 */
#include "CcdPhysicsEnvironment.h"

#include "CcdOverlapFilterCallBack.h"
#include "CcdPhysicsController.h"
#include "DefaultMotionState.h"
#include "WrapperVehicle.h"

#include "btBulletDynamicsCommon.h"
#include "BulletCollision/BroadphaseCollision/btDbvtBroadphase.h"
#include "BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h"
#include "BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"
#include "BulletSoftBody/btSoftBody.h"

#include <cmath>
#include <cstdio>

namespace
{

/* Stored for scripts, read by nothing. */
float deactivation_linear_threshold = 0.8f;
// At file scope this pair is common to every environment in the process: a value set through one
// is read back through another.
float deactivation_angular_threshold = 1.0f;

bool all_finite(float x, float y, float z)
{
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

} // namespace

CcdPhysicsEnvironment::CcdPhysicsEnvironment(bool useDbvtCulling, btCollisionDispatcher *dispatcher,
                                             btOverlappingPairCache * /*pairCache*/)
    : m_gravity(0.0f, 0.0f, 0.0f)
{
  m_collisionConfiguration = new btSoftBodyRigidBodyCollisionConfiguration();
  // A dispatcher passed in is used as it stands and is not deleted here. Only the one made in this
  // branch gets the GImpact algorithm and is freed by the destructor.
  if (dispatcher == nullptr) {
    m_ownDispatcher = new btCollisionDispatcher(m_collisionConfiguration);
    btGImpactCollisionAlgorithm::registerAlgorithm(m_ownDispatcher);
    dispatcher = m_ownDispatcher;
  }
  m_broadphase = new btDbvtBroadphase();
  if (useDbvtCulling) {
    m_cullingCache = new btNullPairCache();
    m_cullingTree = new btDbvtBroadphase(m_cullingCache);
  }
  m_filterCallback = new CcdOverlapFilterCallBack(this);
  m_broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_filterCallback);
  m_solver = new btSequentialImpulseConstraintSolver();
  m_solverType = 1;
  m_dynamicsWorld = new btSoftRigidDynamicsWorld(dispatcher, m_broadphase, m_solver,
                                                 m_collisionConfiguration);
  setGravity(0.0f, 0.0f, -9.81f);
}

CcdPhysicsEnvironment::~CcdPhysicsEnvironment()
{
  // The world goes first, because its destructor still reaches the broadphase and dispatcher to
  // remove the proxies of objects left in it.
  delete m_dynamicsWorld;
  delete m_ownDispatcher;
  delete m_solver;
  delete m_debugDrawer;
  delete m_filterCallback;
  delete m_collisionConfiguration;
  delete m_broadphase;
  delete m_cullingTree;
  // A btDbvtBroadphase does not free a cache handed to it, so the cache needs its own delete,
  // after the tree.
  delete m_cullingCache;
  for (WrapperVehicle *vehicle : m_wrapperVehicles) {
    delete vehicle;
  }
  for (btTypedConstraint *constraint : m_madeConstraints) {
    delete constraint;
  }
  /* Controllers outlive the environment in no game, but a test may delete one later. */
  for (CcdPhysicsController *ctrl : m_controllers) {
    ctrl->GetConstructionInfo().m_physicsEnv = nullptr;
  }
}

bool CcdPhysicsEnvironment::advance(double curTime, float timeStep, float interval)
{
  // Both values must be finite or neither is stored, so one bad argument also discards the good
  // one.
  if (std::isfinite(timeStep) && std::isfinite(interval)) {
    m_lastTimeStep = timeStep;
    m_lastInterval = interval;
  }
  else if (!m_timeStepReported) {
    /* Once: a document's frame settings would repeat it every frame. */
    std::fprintf(stderr, "Physics: time step %g or interval %g is not a number; keeping %g and %g\n",
                 double(timeStep), double(interval), double(m_lastTimeStep), double(m_lastInterval));
    m_timeStepReported = true;
  }
  syncControllerMotionStates(m_lastTimeStep);
  // With a time step of 0.02 and 2 substeps, subStep is 0.01. An interval of 0.055 then runs 5
  // substeps, Bullet carries the remaining 0.005 into the next call, and the springs get 0.05.
  const float subStep = m_lastTimeStep / float(m_numTimeSubSteps);
  const int steps = m_dynamicsWorld->stepSimulation(m_lastInterval, 25, subStep);
  applySurfaceSprings(curTime, float(steps) * subStep);
  syncControllerMotionStates(m_lastTimeStep);
  syncVehicleWheels();
  reportContacts();
  return true;
}

void CcdPhysicsEnvironment::syncControllerMotionStates(float timeStep)
{
  for (CcdPhysicsController *ctrl : m_controllers) {
    ctrl->SyncMotionState(timeStep);
  }
}

void CcdPhysicsEnvironment::syncVehicleWheels()
{
  for (WrapperVehicle *vehicle : m_wrapperVehicles) {
    vehicle->SyncWheels();
  }
}

void CcdPhysicsEnvironment::drawDebugWorld()
{
  btIDebugDraw *drawer = m_dynamicsWorld->getDebugDrawer();
  if (drawer != nullptr && drawer->getDebugMode() > 0) {
    m_dynamicsWorld->debugDrawWorld();
  }
}

void CcdPhysicsEnvironment::setDebugMode(int debugMode)
{
  if (m_debugDrawer != nullptr) {
    m_debugDrawer->setDebugMode(debugMode);
  }
}

void CcdPhysicsEnvironment::setNumTimeSubSteps(int numTimeSubSteps)
{
  // advance divides by this count, so 0 or a negative number becomes 1.
  m_numTimeSubSteps = numTimeSubSteps < 1 ? 1 : numTimeSubSteps;
}

void CcdPhysicsEnvironment::setDeactivationTime(float dTime)
{
  // This is a Bullet global, so it changes every world in the process.
  gDeactivationTime = dTime;
}

void CcdPhysicsEnvironment::setDeactivationLinearTreshold(float linTresh)
{
  deactivation_linear_threshold = linTresh;
}

void CcdPhysicsEnvironment::setDeactivationAngularTreshold(float angTresh)
{
  deactivation_angular_threshold = angTresh;
}

float CcdPhysicsEnvironment::getDeactivationLinearTreshold()
{
  return deactivation_linear_threshold;
}

float CcdPhysicsEnvironment::getDeactivationAngularTreshold()
{
  return deactivation_angular_threshold;
}

void CcdPhysicsEnvironment::setContactBreakingTreshold(float contactBreakingTreshold)
{
  gContactBreakingThreshold = contactBreakingTreshold;
}

void CcdPhysicsEnvironment::setGravity(float x, float y, float z)
{
  // One bad component rejects the whole vector, so gravity never mixes old and new parts.
  if (!all_finite(x, y, z)) {
    std::fprintf(stderr, "Physics: gravity (%g, %g, %g) is not a number; keeping (%g, %g, %g)\n",
                 double(x), double(y), double(z), double(m_gravity.x()), double(m_gravity.y()),
                 double(m_gravity.z()));
    return;
  }
  m_gravity.setValue(x, y, z);
  m_dynamicsWorld->setGravity(m_gravity);
  // Soft bodies take their gravity from the world info, so it must change together with the
  // world's own value.
  m_dynamicsWorld->getWorldInfo().m_gravity = m_gravity;
}

btVector3 CcdPhysicsEnvironment::getGravity() const
{
  return m_dynamicsWorld->getGravity();
}

void CcdPhysicsEnvironment::setDebugDrawer(btIDebugDraw *debugDrawer)
{
  /* Null too: the world must not keep the drawer deleted below. */
  m_dynamicsWorld->setDebugDrawer(debugDrawer);
  // Passing the current drawer again must not delete it; a replaced one is deleted because the
  // environment owns its drawer.
  if (m_debugDrawer != debugDrawer) {
    delete m_debugDrawer;
  }
  m_debugDrawer = debugDrawer;
}
