/* Joints between bodies, soft-body anchors and ray-cast vehicles. Ids come from one process-wide
 * counter shared by constraints and vehicles and are never reused. */
#include "CcdPhysicsController.h"
#include "CcdPhysicsEnvironment.h"
#include "WrapperVehicle.h"

#include "btBulletDynamicsCommon.h"
#include "BulletSoftBody/btSoftBody.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"

namespace
{

// Starts at 1 so that 0 stays free: the create functions return 0 when no constraint was made.
int constraint_uid = 1;

/* The second body of joints made without one. */
btRigidBody &fixed_body(int which)
{
  // Built on first use and shared by the environments of the process. Mass 0 makes them immovable,
  // and their transform is the identity, so a frame given relative to them is a world frame.
  static btRigidBody cone_twist(0.0f, nullptr, nullptr);
  static btRigidBody six_dof(0.0f, nullptr, nullptr);
  return which == 0 ? cone_twist : six_dof;
}

// A missing body counts as static, since a joint without a second body is tied to the fixed world.
bool static_body(btRigidBody *rb)
{
  return rb == nullptr || rb->isStaticOrKinematicObject();
}

// Compares squared distances, which order the same way as distances and need no root. On a tie the
// lower index wins: squared distances 4, 1, 1 give node 1. A body without nodes gives -1, which
// callers must test. The point has to be in world space, as the node positions are.
int nearest_node(btSoftBody *sb, const btVector3 &point)
{
  int best = -1;
  btScalar best_dist = 0.0f;
  for (int n = 0; n < sb->m_nodes.size(); n++) {
    const btScalar d = (sb->m_nodes[n].m_x - point).length2();
    if (best == -1 || d < best_dist) {
      best = n;
      best_dist = d;
    }
  }
  return best;
}

} // namespace

// The chassis needs a rigid body, which createConstraint has checked before it calls this. The
// wrapper goes into m_wrapperVehicles, where getVehicleConstraint and the wheel handling find it,
// and the vehicle into the world, which steps it.
int CcdPhysicsEnvironment::createVehicle(CcdPhysicsController *chassis)
{
  btRaycastVehicle::btVehicleTuning *tuning = new btRaycastVehicle::btVehicleTuning();
  btVehicleRaycaster *raycaster = new btDefaultVehicleRaycaster(m_dynamicsWorld);
  btRaycastVehicle *vehicle = new btRaycastVehicle(*tuning, chassis->GetRigidBody(), raycaster);
  WrapperVehicle *wrapper = new WrapperVehicle(vehicle, chassis, raycaster, tuning);
  m_wrapperVehicles.push_back(wrapper);
  m_dynamicsWorld->addVehicle(vehicle);
  const int id = constraint_uid++;
  vehicle->setUserConstraintId(id);
  vehicle->setUserConstraintType(PHY_VEHICLE_CONSTRAINT);
  return id;
}

int CcdPhysicsEnvironment::createConstraint(PHY_IPhysicsController *ctrl0, PHY_IPhysicsController *ctrl1,
                                            PHY_ConstraintType type, float pivotX, float pivotY,
                                            float pivotZ, float axisX, float axisY, float axisZ,
                                            float axis1X, float axis1Y, float axis1Z, float axis2X,
                                            float axis2Y, float axis2Z, int flags)
{
  CcdPhysicsController *c0 = static_cast<CcdPhysicsController *>(ctrl0);
  CcdPhysicsController *c1 = static_cast<CcdPhysicsController *>(ctrl1);
  if (c0 == nullptr || c0->GetCollisionObject() == nullptr) {
    return 0;
  }
  // Bit 128 of the flags switches off collision between the two linked bodies.
  const bool disableCollisionBetweenLinkedBodies = (flags & 128) != 0;
  btRigidBody *rb0 = c0->GetRigidBody();
  btRigidBody *rb1 = c1 != nullptr ? c1->GetRigidBody() : nullptr;
  const bool rb0static = static_body(rb0);
  const bool rb1static = static_body(rb1);
  const btVector3 pivotInA(pivotX, pivotY, pivotZ);

  btSoftBody *sb0 = c0->GetSoftBody();
  btSoftBody *sb1 = c1 != nullptr ? c1->GetSoftBody() : nullptr;
  // Soft bodies get an anchor or a pinned node instead of a constraint object. The result is 0
  // even when that succeeds, so no id exists to look it up or remove it by. Two soft bodies are
  // not joined.
  if (sb0 != nullptr || sb1 != nullptr) {
    if (sb0 == nullptr && sb1 != nullptr) {
      const btVector3 pivotWorld = c0->GetCollisionObject()->getWorldTransform() * pivotInA;
      const int node = nearest_node(sb1, pivotWorld);
      if (node >= 0) {
        if (rb0 != nullptr) {
          sb1->appendAnchor(node, rb0, disableCollisionBetweenLinkedBodies);
        }
        else {
          // Without a rigid body to hold on to, mass 0 makes the node immovable where it is.
          sb1->setMass(node, 0.0f);
        }
      }
    }
    else if (sb0 != nullptr && sb1 == nullptr) {
      // The pivot is in the first body's space, so it goes to world space before the nodes are
      // compared.
      const btVector3 pivotWorld = sb0->getWorldTransform() * pivotInA;
      const int node = nearest_node(sb0, pivotWorld);
      if (node >= 0) {
        if (rb1 != nullptr) {
          sb0->appendAnchor(node, rb1, disableCollisionBetweenLinkedBodies);
        }
        else {
          sb0->setMass(node, 0.0f);
        }
      }
    }
    return 0;
  }
  // A joint between two immovable bodies could do nothing. A static first body with no second is
  // refused too, while a moving one with no second goes on and is tied to the world.
  if (rb0 == nullptr || (rb0static && rb1static)) {
    return 0;
  }
  // Takes the pivot from A's space to the world and then into B's, so both sides name the same
  // point. With A at (1, 0, 0) and B at (4, 0, 0), unrotated, pivot (1, 0, 0) is world (2, 0, 0)
  // and (-2, 0, 0) in B.
  const btVector3 pivotInB = rb1 != nullptr ?
                                 rb1->getCenterOfMassTransform().inverse()(rb0->getCenterOfMassTransform()(pivotInA)) :
                                 rb0->getCenterOfMassTransform() * pivotInA;
  const btVector3 axisInA(axisX, axisY, axisZ);
  btTypedConstraint *constraint = nullptr;
  switch (type) {
    case PHY_POINT2POINT_CONSTRAINT:
      constraint = rb1 != nullptr ? new btPoint2PointConstraint(*rb0, *rb1, pivotInA, pivotInB) :
                                    new btPoint2PointConstraint(*rb0, pivotInA);
      break;
    case PHY_LINEHINGE_CONSTRAINT:
    case PHY_ANGULAR_CONSTRAINT: {
      btHingeConstraint *hinge;
      if (rb1 != nullptr) {
        // An axis is a direction, so only the rotations are applied; the full transforms would add
        // the bodies' positions to it.
        const btVector3 axisInB = rb1->getCenterOfMassTransform().getBasis().inverse() *
                                  (rb0->getCenterOfMassTransform().getBasis() * axisInA);
        hinge = new btHingeConstraint(*rb0, *rb1, pivotInA, pivotInB, axisInA, axisInB, false);
      }
      else {
        hinge = new btHingeConstraint(*rb0, pivotInA, axisInA, false);
      }
      // The two hinge types differ only here: angular-only keeps the axes aligned but no longer
      // holds the pivots together.
      hinge->setAngularOnly(type == PHY_ANGULAR_CONSTRAINT);
      constraint = hinge;
      break;
    }
    case PHY_CONE_TWIST_CONSTRAINT:
    case PHY_GENERIC_6DOF_CONSTRAINT: {
      btVector3 axis1(axis1X, axis1Y, axis1Z), axis2(axis2X, axis2Y, axis2Z);
      btTransform frameInA, frameInB;
      // With no second axis, or no second body, the other two axes are made perpendicular to the
      // first and the given ones are dropped. Axis (1, 0, 0) yields (0, 1, 0) and (0, 0, 1).
      if (rb1 == nullptr || axis1.length() == 0.0f) {
        btPlaneSpace1(axisInA, axis1, axis2);
      }
      // setValue takes rows, so the three axes end up as the columns of the basis, with the main
      // axis as the frame's X.
      frameInA.getBasis().setValue(axisInA.x(), axis1.x(), axis2.x(), axisInA.y(), axis1.y(),
                                   axis2.y(), axisInA.z(), axis1.z(), axis2.z());
      frameInA.setOrigin(pivotInA);
      btRigidBody *second = rb1;
      if (rb1 != nullptr) {
        // Expresses the same world frame in B's space, so the joint starts with no error to
        // correct and the bodies do not jump.
        frameInB = rb1->getCenterOfMassTransform().inverse() * rb0->getCenterOfMassTransform() * frameInA;
      }
      else {
        frameInB = rb0->getCenterOfMassTransform() * frameInA;
        second = &fixed_body(type == PHY_CONE_TWIST_CONSTRAINT ? 0 : 1);
      }
      if (type == PHY_CONE_TWIST_CONSTRAINT) {
        constraint = new btConeTwistConstraint(*rb0, *second, frameInA, frameInB);
      }
      else {
        // The last argument makes Bullet measure the linear limits in frame A.
        constraint = new btGeneric6DofSpringConstraint(*rb0, *second, frameInA, frameInB, true);
      }
      break;
    }
    case PHY_VEHICLE_CONSTRAINT:
      // Returns early because createVehicle registers the vehicle and draws its id itself; the
      // second controller, pivot and axes play no part.
      return createVehicle(c0);
    default:
      return 0;
  }
  m_dynamicsWorld->addConstraint(constraint, disableCollisionBetweenLinkedBodies);
  m_madeConstraints.push_back(constraint);
  const int id = constraint_uid++;
  constraint->setUserConstraintId(id);
  constraint->setUserConstraintType(type);
  return id;
}

// Unlike createConstraint, this needs two rigid bodies and takes both frames as given, without
// computing B's from A's.
int CcdPhysicsEnvironment::createSpringConstraint6Dof(PHY_IPhysicsController *ctrl0, PHY_IPhysicsController *ctrl1,
                                                      const btTransform &frameInA, const btTransform &frameInB,
                                                      const btVector3 &linearMinLimits,
                                                      const btVector3 &linearMaxLimits,
                                                      const float angularMinLimits[3],
                                                      const float angularMaxLimits[3], int flags)
{
  CcdPhysicsController *c0 = static_cast<CcdPhysicsController *>(ctrl0);
  CcdPhysicsController *c1 = static_cast<CcdPhysicsController *>(ctrl1);
  btRigidBody *rb0 = c0 != nullptr ? c0->GetRigidBody() : nullptr;
  btRigidBody *rb1 = c1 != nullptr ? c1->GetRigidBody() : nullptr;
  if (rb0 == nullptr || rb1 == nullptr) {
    return 0;
  }
  btGeneric6DofSpringConstraint *constraint = new btGeneric6DofSpringConstraint(*rb0, *rb1, frameInA, frameInB, true);
  constraint->setLinearLowerLimit(linearMinLimits);
  constraint->setLinearUpperLimit(linearMaxLimits);
  for (int i = 0; i < 3; i++) {
    // Bullet counts degrees of freedom 0 to 2 as linear and 3 to 5 as angular, so i = 1 sets
    // number 4, the rotation about Y.
    constraint->setLimit(3 + i, angularMinLimits[i], angularMaxLimits[i]);
  }
  m_dynamicsWorld->addConstraint(constraint, (flags & 128) != 0);
  m_madeConstraints.push_back(constraint);
  const int id = constraint_uid++;
  constraint->setUserConstraintId(id);
  constraint->setUserConstraintType(PHY_GENERIC_6DOF_CONSTRAINT);
  return id;
}

// Searches the world's present constraints only, so the id of a removed joint or of a vehicle
// gives null.
btTypedConstraint *CcdPhysicsEnvironment::findConstraint(int constraintId)
{
  for (int i = 0; i < m_dynamicsWorld->getNumConstraints(); i++) {
    btTypedConstraint *constraint = m_dynamicsWorld->getConstraint(i);
    if (constraint->getUserConstraintId() == constraintId) {
      return constraint;
    }
  }
  return nullptr;
}

void CcdPhysicsEnvironment::removeConstraint(int constraintId)
{
  btTypedConstraint *constraint = findConstraint(constraintId);
  if (constraint != nullptr) {
    // Sleeping bodies would otherwise stay hanging where the joint held them. The object itself
    // stays in m_madeConstraints until the environment deletes it.
    constraint->getRigidBodyA().activate();
    constraint->getRigidBodyB().activate();
    m_dynamicsWorld->removeConstraint(constraint);
  }
}

float CcdPhysicsEnvironment::getAppliedImpulse(int constraintId)
{
  btTypedConstraint *constraint = findConstraint(constraintId);
  return constraint != nullptr ? constraint->getAppliedImpulse() : 0.0f;
}

PHY_IVehicle *CcdPhysicsEnvironment::getVehicleConstraint(int constraintId)
{
  for (WrapperVehicle *vehicle : m_wrapperVehicles) {
    if (vehicle->GetVehicle()->getUserConstraintId() == constraintId) {
      return vehicle;
    }
  }
  return nullptr;
}

void CcdPhysicsEnvironment::setConstraintParameter(int constraintId, int param, float value0, float value1)
{
  btTypedConstraint *typed = findConstraint(constraintId);
  // The type check must come before the cast: both functions that store this type make a
  // btGeneric6DofSpringConstraint.
  if (typed == nullptr || typed->getUserConstraintType() != PHY_GENERIC_6DOF_CONSTRAINT) {
    return;
  }
  btGeneric6DofSpringConstraint *constraint = static_cast<btGeneric6DofSpringConstraint *>(typed);
  if (param >= 0 && param <= 5) {
    // In Bullet, equal limits lock the axis and a lower limit above the upper one frees it.
    constraint->setLimit(param, value0, value1);
  }
  else if (param >= 6 && param <= 8) {
    btTranslationalLimitMotor *motor = constraint->getTranslationalLimitMotor();
    const int axis = param - 6;
    motor->m_targetVelocity[axis] = value0;
    motor->m_maxMotorForce[axis] = value1;
    // A maximum force of 0 or less switches the motor off; the rotational motors below follow the
    // same rule.
    motor->m_enableMotor[axis] = value1 > 0.0f;
  }
  else if (param >= 9 && param <= 11) {
    btRotationalLimitMotor *motor = constraint->getRotationalLimitMotor(param - 9);
    motor->m_targetVelocity = value0;
    motor->m_maxMotorForce = value1;
    motor->m_enableMotor = value1 > 0.0f;
  }
  else if (param >= 12 && param <= 17) {
    // Param 12 to 17 maps to degree of freedom 0 to 5, so 16 is the spring on the rotation about
    // Y.
    const int dof = param - 12;
    if (value0 == 0.0f) {
      constraint->enableSpring(dof, false);
    }
    else {
      constraint->setStiffness(dof, value0);
      constraint->setDamping(dof, value1);
      constraint->enableSpring(dof, true);
      // Makes the bodies' present offset the rest position, so setting the stiffness again later
      // also moves the point the spring pulls towards.
      constraint->setEquilibriumPoint(dof);
    }
  }
}

float CcdPhysicsEnvironment::getConstraintParameter(int constraintId, int param)
{
  btTypedConstraint *typed = findConstraint(constraintId);
  if (typed == nullptr || typed->getUserConstraintType() != PHY_GENERIC_6DOF_CONSTRAINT) {
    return 0.0f;
  }
  btGeneric6DofSpringConstraint *constraint = static_cast<btGeneric6DofSpringConstraint *>(typed);
  if (param >= 0 && param <= 2) {
    // Recomputes from where the bodies are now; otherwise the value could date from the last
    // solver step.
    constraint->calculateTransforms();
    return constraint->getRelativePivotPosition(param);
  }
  if (param >= 3 && param <= 5) {
    constraint->calculateTransforms();
    return constraint->getAngle(param - 3);
  }
  return 0.0f;
}
