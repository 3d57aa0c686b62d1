/* The environment's registry of controllers, the sensor shapes and the contact callbacks
 * through which collisions reach the game logic. */
#include "CcdOverlapFilterCallBack.h"
#include "CcdPhysicsController.h"
#include "CcdPhysicsEnvironment.h"
#include "DefaultMotionState.h"
#include "WrapperVehicle.h"

#include "btBulletDynamicsCommon.h"
#include "BulletSoftBody/btSoftBody.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

#include <cstdio>

namespace
{

// Same value as the group make_sensor assigns. The overlap filter recognises a sensor by this bit.
const short sensor_group_bit = 16;

// findLinearSearch returns the array size when nothing matches, so an index below the size means
// the object is present. The search walks the world's object array, so its cost grows with the
// scene.
bool in_world(btCollisionWorld *world, btCollisionObject *obj)
{
  return world->getCollisionObjectArray().findLinearSearch(obj) < world->getCollisionObjectArray().size();
}

} // namespace

// Chooses the Bullet call by the kind of object: rigid bodies and plain collision objects are
// added with their filter group and mask, soft bodies without them. A controller that has no
// collision object is ignored and not registered.
void CcdPhysicsEnvironment::addPhysicsController(CcdPhysicsController *ctrl)
{
  btCollisionObject *obj = ctrl->GetCollisionObject();
  if (obj == nullptr) {
    return;
  }
  // This pointer is the way back from Bullet to the game: contact reports and the overlap filter
  // read the controller from it.
  obj->setUserPointer(ctrl);
  btRigidBody *body = ctrl->GetRigidBody();
  if (body != nullptr) {
    body->setGravity(m_gravity);
  }
  m_controllers.insert(ctrl);
  if (body != nullptr) {
    m_dynamicsWorld->addRigidBody(body, ctrl->GetCollisionFilterGroup(), ctrl->GetCollisionFilterMask());
  }
  else if (ctrl->GetSoftBody() != nullptr) {
    if (!in_world(m_dynamicsWorld, obj)) {
      m_dynamicsWorld->addSoftBody(ctrl->GetSoftBody());
    }
  }
  else if (obj->getCollisionShape() != nullptr) {
    m_dynamicsWorld->addCollisionObject(obj, ctrl->GetCollisionFilterGroup(), ctrl->GetCollisionFilterMask());
  }
  // Static and kinematic objects start asleep. Waking one later takes a forced activation, as
  // StaticMovedByLogic does with true.
  if (obj->isStaticOrKinematicObject()) {
    obj->setActivationState(ISLAND_SLEEPING);
  }
}

// Detaches everything in the world that refers to the body before the body itself, so the caller
// may delete the controller afterwards. The result tells whether the controller was registered
// here; SetEnvironment uses it to decide whether to register it in the new environment.
bool CcdPhysicsEnvironment::removePhysicsController(CcdPhysicsController *ctrl)
{
  btCollisionObject *obj = ctrl->GetCollisionObject();
  btRigidBody *body = ctrl->GetRigidBody();
  if (body != nullptr) {
    /* Bullet notes a joint at its bodies only when it keeps them from colliding, so the world's
     * joints are searched: one left behind would step with the body once it is freed. */
    for (int i = m_dynamicsWorld->getNumConstraints() - 1; i >= 0; i--) {
      // Counting down matters: Bullet fills the gap of a removed joint with the last one, which
      // this loop has already looked at.
      btTypedConstraint *con = m_dynamicsWorld->getConstraint(i);
      if (&con->getRigidBodyA() == body || &con->getRigidBodyB() == body) {
        // The joint leaves the world but is not deleted here.
        m_dynamicsWorld->removeConstraint(con);
        body->removeConstraintRef(con);
      }
    }
    /* A car goes with its chassis: its ray casts and wheels work on the chassis body. */
    for (size_t i = m_wrapperVehicles.size(); i-- > 0;) {
      WrapperVehicle *vehicle = m_wrapperVehicles[i];
      if (vehicle->GetChassis() == ctrl) {
        // The world must let go of the vehicle before the wrapper is deleted, or the next step
        // would still update it.
        m_dynamicsWorld->removeVehicle(vehicle->GetVehicle());
        m_wrapperVehicles.erase(m_wrapperVehicles.begin() + long(i));
        delete vehicle;
      }
    }
    m_dynamicsWorld->removeRigidBody(body);
  }
  else if (ctrl->GetSoftBody() != nullptr) {
    m_dynamicsWorld->removeSoftBody(ctrl->GetSoftBody());
  }
  else if (obj != nullptr) {
    m_dynamicsWorld->removeCollisionObject(obj);
  }
  // A count above zero means contact reports were requested and not dropped. This is only
  // reported; the removal goes on and ends the reports below.
  if (ctrl->GetRegisterCount() != 0) {
    std::printf("Warning: removing controller with non-zero m_registerCount: %d\n", ctrl->GetRegisterCount());
  }
  m_triggerControllers.erase(ctrl);
  return m_controllers.erase(ctrl) != 0;
}

// Puts a controller back into the world, or a sensor in for the first time. Returns false, with
// nothing changed, when it is already registered.
bool CcdPhysicsEnvironment::enablePhysicsController(CcdPhysicsController *ctrl)
{
  if (!m_controllers.insert(ctrl)) {
    return false;
  }
  btCollisionObject *obj = ctrl->GetCollisionObject();
  if (obj == nullptr) {
    return true;
  }
  obj->setUserPointer(ctrl);
  // The game object may have moved while the controller was out of the world, so the body takes
  // its present pose before the broad phase computes its box.
  if (ctrl->GetMotionState() != nullptr) {
    ctrl->WriteMotionStateToBody(false);
  }
  /* A disabled soft body stayed in the world: it must not be there twice. */
  if (!in_world(m_dynamicsWorld, obj)) {
    m_dynamicsWorld->addCollisionObject(obj, ctrl->GetCollisionFilterGroup(), ctrl->GetCollisionFilterMask());
  }
  return true;
}

// Lighter than removePhysicsController: joints, vehicles and the contact report subscription are
// kept, so enablePhysicsController can bring the controller back. A soft body stays in the world
// and merely leaves the registry.
void CcdPhysicsEnvironment::disablePhysicsController(CcdPhysicsController *ctrl)
{
  if (m_controllers.erase(ctrl) == 0) {
    return;
  }
  btCollisionObject *obj = ctrl->GetCollisionObject();
  if (ctrl->GetRigidBody() != nullptr) {
    m_dynamicsWorld->removeRigidBody(ctrl->GetRigidBody());
  }
  else if (ctrl->GetSoftBody() == nullptr && obj != nullptr) {
    m_dynamicsWorld->removeCollisionObject(obj);
  }
}

// Frees the cached collision algorithms of the object's pairs while keeping the pairs, so the next
// step works out their contacts afresh. An object without a broad-phase handle is not in the world
// and has nothing cached.
void CcdPhysicsEnvironment::refreshPhysicsController(CcdPhysicsController *ctrl)
{
  btCollisionObject *obj = ctrl->GetCollisionObject();
  if (obj != nullptr && obj->getBroadphaseHandle() != nullptr) {
    m_dynamicsWorld->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
        obj->getBroadphaseHandle(), m_dynamicsWorld->getDispatcher());
  }
}

// Takes the object out and adds it again, because the broad-phase proxy stores group and mask when
// it is created.
void CcdPhysicsEnvironment::rebuildPhysicsController(CcdPhysicsController *ctrl, float mass,
                                                     int collisionFlags, short group, short mask)
{
  btCollisionObject *obj = ctrl->GetCollisionObject();
  CcdControllerSettings &ci = ctrl->GetConstructionInfo();
  if (obj != nullptr) {
    m_dynamicsWorld->removeCollisionObject(obj);
    obj->setCollisionFlags(collisionFlags);
    btRigidBody *body = ctrl->GetRigidBody();
    if (body != nullptr) {
      btVector3 inertia(0.0f, 0.0f, 0.0f);
      // Without mass or shape the inertia stays zero, which Bullet takes as no rotation.
      if (mass != 0.0f && obj->getCollisionShape() != nullptr) {
        obj->getCollisionShape()->calculateLocalInertia(mass, inertia);
      }
      // Has to follow setCollisionFlags: setMassProps sets the static flag for a mass of zero and
      // clears it otherwise, so the mass has the last word on that bit.
      body->setMassProps(mass, inertia);
    }
    m_dynamicsWorld->addCollisionObject(obj, group, mask);
  }
  // The settings follow even when there is no object, since later rebuilds and replicas start from
  // them.
  ci.m_mass = mass;
  ci.m_collisionFilterGroup = group;
  ci.m_collisionFilterMask = mask;
  ci.m_collisionFlags = collisionFlags;
}

void CcdPhysicsEnvironment::mergeEnvironment(CcdPhysicsEnvironment *other)
{
  // The first element is fetched anew each time, as the removal erases it from the set being
  // walked. Joints and vehicles of the moved bodies are dropped on the way.
  while (!other->m_controllers.empty()) {
    CcdPhysicsController *ctrl = *other->m_controllers.begin();
    other->removePhysicsController(ctrl);
    // The controller's destructor unregisters from the environment stored here, so it must name
    // the new one.
    ctrl->GetConstructionInfo().m_physicsEnv = this;
    addPhysicsController(ctrl);
  }
}

void CcdPhysicsEnvironment::addSensorController(PHY_IPhysicsController *ctrl)
{
  enablePhysicsController(static_cast<CcdPhysicsController *>(ctrl));
}

void CcdPhysicsEnvironment::removeSensorController(PHY_IPhysicsController *ctrl)
{
  disablePhysicsController(static_cast<CcdPhysicsController *>(ctrl));
}

// Classes 0 to 5 are accepted and others ignored. In this code class 3 receives contacts and class
// 5 decides on sensor overlaps; a null callback switches a class off.
void CcdPhysicsEnvironment::setResponseCallback(int responseClass, ResponseCallback callback, void *user)
{
  if (responseClass >= 0 && responseClass < 6) {
    m_responseCallbacks[responseClass] = callback;
    m_responseUserData[responseClass] = user;
  }
}

// Requests are counted, and the result is true just for the one that starts the reports. Two
// requests return true, then false; the two matching drops return false, then true.
bool CcdPhysicsEnvironment::requestContactReports(PHY_IPhysicsController *ctrl)
{
  CcdPhysicsController *ccd = static_cast<CcdPhysicsController *>(ctrl);
  const int before = ccd->GetRegisterCount();
  ccd->SetRegisterCount(before + 1);
  if (before == 0) {
    m_triggerControllers.insert(ccd);
    return true;
  }
  return false;
}

// Counterpart of requestContactReports: the drop that takes the count from 1 to 0 ends the reports
// and returns true.
bool CcdPhysicsEnvironment::dropContactReports(PHY_IPhysicsController *ctrl)
{
  CcdPhysicsController *ccd = static_cast<CcdPhysicsController *>(ctrl);
  const int before = ccd->GetRegisterCount();
  ccd->SetRegisterCount(before - 1);
  if (before == 1) {
    m_triggerControllers.erase(ccd);
    return true;
  }
  return false;
}

// Builds a controller that detects overlaps but pushes nothing. The new controller owns shape and
// motion state and deletes both. It is not in the world until addSensorController is called.
static PHY_IPhysicsController *make_sensor(CcdPhysicsEnvironment *env, btCollisionShape *shape,
                                           const btVector3 &position)
{
  CcdControllerSettings cinfo;
  cinfo.m_localInertiaTensor.setValue(0.0f, 0.0f, 0.0f);
  cinfo.m_scaling.setValue(0.0f, 0.0f, 0.0f);
  cinfo.m_clamp_vel_min = cinfo.m_clamp_vel_max = 0.0f;
  cinfo.m_restitution = cinfo.m_friction = 0.0f;
  cinfo.m_linearDamping = cinfo.m_angularDamping = 0.0f;
  cinfo.m_margin = 0.0f;
  cinfo.m_inertiaFactor = 0.0f;
  cinfo.m_anisotropicFriction.setValue(0.0f, 0.0f, 0.0f);
  cinfo.m_contactProcessingThreshold = 0.0f;
  cinfo.m_collisionFlags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
  cinfo.m_bSensor = true;
  cinfo.m_collisionFilterGroup = 16;
  // 15 covers the bits 1, 2, 4 and 8 but not 16, so two sensors fail the mask test and do not
  // detect each other.
  cinfo.m_collisionFilterMask = 15;
  cinfo.m_physicsEnv = env;
  /* A zero scaling would shrink the shape to a point. */
  cinfo.m_scaling.setValue(1.0f, 1.0f, 1.0f);
  cinfo.m_collisionShape = shape;
  DefaultMotionState *motionState = new DefaultMotionState();
  motionState->writePosition(position.x(), position.y(), position.z());
  cinfo.m_MotionState = motionState;
  return new CcdPhysicsController(cinfo);
}

PHY_IPhysicsController *CcdPhysicsEnvironment::makeSphereSensor(float radius, float position[3])
{
  return make_sensor(this, new btSphereShape(radius), btVector3(position[0], position[1], position[2]));
}

// The cone stands along its local Y axis, as Bullet's btConeShape does, with its origin halfway
// up. It is made at the world origin, so the caller has to place it.
PHY_IPhysicsController *CcdPhysicsEnvironment::makeConeSensor(float radius, float height)
{
  return make_sensor(this, new btConeShape(radius, height), btVector3(0.0f, 0.0f, 0.0f));
}

// Decides whether two broad-phase boxes become a pair at all; a refused pair gets no narrow phase
// and no contact. The game's callback is asked only when a sensor is involved.
bool CcdOverlapFilterCallBack::needBroadphaseCollision(btBroadphaseProxy *proxy0, btBroadphaseProxy *proxy1) const
{
  // Both sides must accept each other. A sensor with group 16 and mask 15 meets an object of group
  // 1 only if that object's mask contains 16.
  if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
      (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
  {
    return false;
  }
  btCollisionObject *sensorObj, *otherObj;
  if (proxy0->m_collisionFilterGroup & sensor_group_bit) {
    sensorObj = static_cast<btCollisionObject *>(proxy0->m_clientObject);
    otherObj = static_cast<btCollisionObject *>(proxy1->m_clientObject);
  }
  else if (proxy1->m_collisionFilterGroup & sensor_group_bit) {
    sensorObj = static_cast<btCollisionObject *>(proxy1->m_clientObject);
    otherObj = static_cast<btCollisionObject *>(proxy0->m_clientObject);
  }
  else {
    return true;
  }
  if (sensorObj == nullptr || otherObj == nullptr) {
    return false;
  }
  // Without a callback, the mask test alone decides and the sensor pairs with everything that
  // passed it.
  ResponseCallback callback = m_physEnv->getResponseCallback(5);
  if (callback == nullptr) {
    return true;
  }
  return callback(m_physEnv->getResponseUserData(5), sensorObj->getUserPointer(),
                  otherObj->getUserPointer(), nullptr);
}

// Walks the contact manifolds left by the last collision pass, draws their points if asked to, and
// tells the game about pairs in which at least one side requested reports.
void CcdPhysicsEnvironment::reportContacts()
{
  const bool draw = m_debugDrawer != nullptr && (m_debugDrawer->getDebugMode() & btIDebugDraw::DBG_DrawContactPoints);
  if (m_responseCallbacks[3] == nullptr && !draw) {
    return;
  }
  btDispatcher *dispatcher = m_dynamicsWorld->getDispatcher();
  const int numManifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < numManifolds; i++) {
    btPersistentManifold *manifold = dispatcher->getManifoldByIndexInternal(i);
    const int numContacts = manifold->getNumContacts();
    if (numContacts == 0) {
      continue;
    }
    if (draw) {
      for (int j = 0; j < numContacts; j++) {
        const btManifoldPoint &cp = manifold->getContactPoint(j);
        m_debugDrawer->drawContactPoint(cp.m_positionWorldOnB, cp.m_normalWorldOnB, cp.getDistance(),
                                        cp.getLifeTime(), btVector3(1.0f, 0.0f, 0.0f));
      }
    }
    const btCollisionObject *obj0 = manifold->getBody0();
    const btCollisionObject *obj1 = manifold->getBody1();
    CcdPhysicsController *ctrl0 = static_cast<CcdPhysicsController *>(obj0->getUserPointer());
    CcdPhysicsController *ctrl1 = static_cast<CcdPhysicsController *>(obj1->getUserPointer());
    // One call per manifold with points, however many points it holds. The order of the two
    // controllers is Bullet's, so the receiver must check which one is its own.
    if (m_responseCallbacks[3] != nullptr &&
        (m_triggerControllers.count(ctrl0) != 0 || m_triggerControllers.count(ctrl1) != 0))
    {
      m_responseCallbacks[3](m_responseUserData[3], ctrl0, ctrl1, nullptr);
    }
    // Pairs without physical response, such as those with a sensor, lose their points once
    // reported. They are skipped next time unless collision detection finds new ones.
    if (!dispatcher->needsResponse(obj0, obj1)) {
      manifold->clearManifold();
    }
  }
}
