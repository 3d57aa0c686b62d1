/*
 * Connects the game object side of physics, with its MT_ vector types, to the float based
 * CcdPhysicsController and the Bullet body under it. SetNode ties a controller to the game object
 * of its node, and the destructor undoes that tie. Changes of mass, suspension and restoring go
 * through the physics environment, which rebuilds the body with new mass, flags and collision
 * filters. Compound children are merged into the root's shape description and Bullet shape
 * together, while their own controllers are disabled until they are removed again.
 */
#include "DV_BulletPhysicsController.h"

#include "CcdPhysicsEnvironment.h"
#include "CcdShapeDescription.h"
#include "DV_GameObject.h"
#include "DV_MotionState.h"
#include "PHY_IMotionState.h"

#include "btBulletDynamicsCommon.h"
#include "BulletSoftBody/btSoftBody.h"

namespace
{

btMatrix3x3 to_bt(const MT_Mat3 &m)
{
  return btMatrix3x3(float(m[0][0]), float(m[0][1]), float(m[0][2]), float(m[1][0]), float(m[1][1]),
                     float(m[1][2]), float(m[2][0]), float(m[2][1]), float(m[2][2]));
}

} // namespace

DV_BulletPhysicsController::DV_BulletPhysicsController(const CcdControllerSettings &ci, bool dyna,
                                                       bool sensor, bool compound)
    : DV_IPhysicsController(dyna, sensor, compound, nullptr), CcdPhysicsController(ci)
{
  // With several base classes the PHY_IPhysicsController part can lie at another address than the
  // object itself, so whoever reads this pointer back has to cast it to that same type.
  m_userdata = static_cast<PHY_IPhysicsController *>(this);
}

// A copy takes over the suspension state but needs its own m_userdata, or collision code would be
// led to the original. The child shape pointer is copied too; MakeReplica clears it afterwards.
DV_BulletPhysicsController::DV_BulletPhysicsController(const DV_BulletPhysicsController &other)
    : DV_IPhysicsController(other.m_bDyna, other.m_bSensor, other.m_bCompound, nullptr),
      CcdPhysicsController(other), m_savedCollisionFlags(other.m_savedCollisionFlags),
      m_savedCollisionFilterGroup(other.m_savedCollisionFilterGroup),
      m_savedCollisionFilterMask(other.m_savedCollisionFilterMask), m_savedMass(other.m_savedMass),
      m_savedDyna(other.m_savedDyna), m_suspended(other.m_suspended),
      m_bulletChildShape(other.m_bulletChildShape)
{
  m_userdata = static_cast<PHY_IPhysicsController *>(this);
}

DV_BulletPhysicsController::~DV_BulletPhysicsController()
{
  if (m_node != nullptr && m_node->GetClientObject() != nullptr) {
    DV_GameObject *gameobj = static_cast<DV_GameObject *>(m_node->GetClientObject());
    // The object may have been given another controller in the meantime; only a link to this one
    // is cut.
    if (gameobj->GetPhysicsController() == this) {
      gameobj->SetPhysicsController(nullptr, false);
    }
  }
}

// Expects a non-null node. A node without a client object is stored and nothing more is set up.
// Otherwise the game object and the controller get to know each other here, and a sensor also asks
// the object to keep its transform in sync.
void DV_BulletPhysicsController::SetNode(SG_IObject *node)
{
  SG_Controller::SetNode(node);
  DV_GameObject *gameobj = static_cast<DV_GameObject *>(node->GetClientObject());
  if (gameobj == nullptr) {
    return;
  }
  gameobj->SetPhysicsController(this, gameobj->IsDynamic());
  SetClientInfo(gameobj->GetClientInfo());
  if (m_bSensor) {
    gameobj->SetSensorTransformSync(true);
  }
}

void DV_BulletPhysicsController::ApplyImpulse(const MT_Point3 &attach, const MT_Vector3 &impulse)
{
  CcdPhysicsController::ApplyImpulse(float(attach[0]), float(attach[1]), float(attach[2]),
                                     float(impulse[0]), float(impulse[1]), float(impulse[2]));
}

void DV_BulletPhysicsController::SetMargin(float margin)
{
  CcdPhysicsController::SetMargin(margin);
}

void DV_BulletPhysicsController::RelativeTranslate(const MT_Vector3 &dloc, bool local)
{
  CcdPhysicsController::RelativeTranslate(float(dloc[0]), float(dloc[1]), float(dloc[2]), local);
}

void DV_BulletPhysicsController::RelativeRotate(const MT_Mat3 &drot, bool local)
{
  // Three columns of four floats, the fourth being padding: drot[r][c] goes to rot[4 * c + r], so
  // drot[1][2] lands in rot[9], and entries 3, 7 and 11 are zero.
  float rot[12];
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      rot[4 * c + r] = float(drot[r][c]);
    }
    rot[4 * c + 3] = 0.0f;
  }
  CcdPhysicsController::RelativeRotate(rot, local);
}

void DV_BulletPhysicsController::ApplyTorque(const MT_Vector3 &torque, bool local)
{
  CcdPhysicsController::ApplyTorque(float(torque[0]), float(torque[1]), float(torque[2]), local);
}

void DV_BulletPhysicsController::ApplyForce(const MT_Vector3 &force, bool local)
{
  CcdPhysicsController::ApplyForce(float(force[0]), float(force[1]), float(force[2]), local);
}

MT_Vector3 DV_BulletPhysicsController::GetLinearVelocity()
{
  float v[3];
  CcdPhysicsController::GetLinearVelocity(v[0], v[1], v[2]);
  return MT_Vector3(v[0], v[1], v[2]);
}

MT_Vector3 DV_BulletPhysicsController::GetAngularVelocity()
{
  float v[3];
  CcdPhysicsController::GetAngularVelocity(v[0], v[1], v[2]);
  return MT_Vector3(v[0], v[1], v[2]);
}

MT_Vector3 DV_BulletPhysicsController::GetVelocity(const MT_Point3 &pos)
{
  float v[3];
  GetVelocityAt(float(pos[0]), float(pos[1]), float(pos[2]), v[0], v[1], v[2]);
  return MT_Vector3(v[0], v[1], v[2]);
}

void DV_BulletPhysicsController::SetAngularVelocity(const MT_Vector3 &ang_vel, bool local)
{
  CcdPhysicsController::SetAngularVelocity(float(ang_vel[0]), float(ang_vel[1]), float(ang_vel[2]), local);
}

void DV_BulletPhysicsController::SetLinearVelocity(const MT_Vector3 &lin_vel, bool local)
{
  CcdPhysicsController::SetLinearVelocity(float(lin_vel[0]), float(lin_vel[1]), float(lin_vel[2]), local);
}

void DV_BulletPhysicsController::GetOrientation(MT_Quaternion &orn)
{
  float q[4];
  CcdPhysicsController::GetOrientation(q[0], q[1], q[2], q[3]);
  orn = MT_Quaternion(q[0], q[1], q[2], q[3]);
}

void DV_BulletPhysicsController::SetOrientation(const MT_Mat3 &orn)
{
  SetWorldOrientation(to_bt(orn));
}

void DV_BulletPhysicsController::SetPosition(const MT_Point3 &pos)
{
  CcdPhysicsController::SetPosition(float(pos[0]), float(pos[1]), float(pos[2]));
}

void DV_BulletPhysicsController::SetScaling(const MT_Vector3 &scaling)
{
  CcdPhysicsController::SetScaling(float(scaling[0]), float(scaling[1]), float(scaling[2]));
}

// Takes the transform from the motion state, which must exist, and forces it on the body.
// RestoreDynamics relies on this to start from the place the object has now.
void DV_BulletPhysicsController::SetTransform()
{
  float pos[3], scale[3], ori[12];
  m_MotionState->readPosition(pos[0], pos[1], pos[2]);
  m_MotionState->readScaling(scale[0], scale[1], scale[2]);
  m_MotionState->readOrientationMatrix(ori);
  // The matrix arrives column by column with a stride of four, while btMatrix3x3 takes its
  // elements row by row; the first row is therefore ori[0], ori[4], ori[8].
  const btMatrix3x3 basis(ori[0], ori[4], ori[8], ori[1], ori[5], ori[9], ori[2], ori[6], ori[10]);
  ForceWorldTransform(basis, btVector3(pos[0], pos[1], pos[2]));
}

// A soft body answers with its total mass. A rigid body stores only the inverse, so 0.5 gives a
// mass of 2. An inverse of zero is Bullet's mark for an immovable body and is returned as mass 0,
// as is a controller without a body.
double DV_BulletPhysicsController::GetMass()
{
  btSoftBody *sb = GetSoftBody();
  if (sb != nullptr) {
    return sb->getTotalMass();
  }
  btRigidBody *body = GetRigidBody();
  if (body != nullptr) {
    const btScalar invMass = body->getInvMass();
    return invMass != 0.0f ? 1.0 / double(invMass) : 0.0;
  }
  return 0.0;
}

void DV_BulletPhysicsController::SetMass(double newmass)
{
  btRigidBody *body = GetRigidBody();
  // A suspended body has mass zero for the time being and its real mass sits in m_savedMass, so it
  // is left alone. A body without mass is static and cannot be made dynamic this way.
  if (body == nullptr || m_suspended || newmass <= 1e-10 || GetMass() <= 1e-10) {
    return;
  }
  /* Bullet keeps the acceleration and scales the force by the new mass itself; dividing by
   * the old mass would weaken gravity with every change. */
  const btVector3 grav = body->getGravity();
  // The filters in use are read from the broadphase proxy, since they may differ from those the
  // controller was built with; a body that is not in the broadphase falls back on the construction
  // settings. The body pointer is used again after this call, which relies on the environment
  // changing the rigid body in place.
  m_cci.m_physicsEnv->rebuildPhysicsController(this, float(newmass), body->getCollisionFlags(),
                                               short(body->getBroadphaseHandle() != nullptr ?
                                                         body->getBroadphaseHandle()->m_collisionFilterGroup :
                                                         m_cci.m_collisionFilterGroup),
                                               short(body->getBroadphaseHandle() != nullptr ?
                                                         body->getBroadphaseHandle()->m_collisionFilterMask :
                                                         m_cci.m_collisionFilterMask));
  // Has to follow the rebuild, because setGravity works out the force from the mass the body has
  // at that moment.
  body->setGravity(grav);
}

MT_Vector3 DV_BulletPhysicsController::GetLocalInertia()
{
  btRigidBody *body = GetRigidBody();
  if (body == nullptr) {
    return MT_Vector3(0.0, 0.0, 0.0);
  }
  const btVector3 inv = body->getInvInertiaDiagLocal();
  // One axis with an inverse near zero makes the whole result zero, which avoids a division by
  // zero. Otherwise each axis is inverted: (0.5, 0.25, 0.25) gives (2, 4, 4).
  if (btFabs(inv.x()) < SIMD_EPSILON || btFabs(inv.y()) < SIMD_EPSILON || btFabs(inv.z()) < SIMD_EPSILON) {
    return MT_Vector3(0.0, 0.0, 0.0);
  }
  return MT_Vector3(1.0 / inv.x(), 1.0 / inv.y(), 1.0 / inv.z());
}

// Turns the body into a static one of mass zero and remembers what RestoreDynamics needs. Sensors
// are left out. A second call while suspended does nothing; without that check it would overwrite
// the saved values with the static ones.
void DV_BulletPhysicsController::SuspendDynamics(bool ghost)
{
  btRigidBody *body = GetRigidBody();
  if (body == nullptr || m_suspended || m_bSensor || m_cci.m_physicsEnv == nullptr) {
    return;
  }
  btBroadphaseProxy *handle = body->getBroadphaseHandle();
  // All of this is read before the rebuild, which replaces the mass, flags and filters of the
  // body.
  m_savedCollisionFlags = body->getCollisionFlags();
  m_savedMass = GetMass();
  m_savedDyna = m_bDyna;
  m_savedCollisionFilterGroup = short(handle != nullptr ? handle->m_collisionFilterGroup : m_cci.m_collisionFilterGroup);
  m_savedCollisionFilterMask = short(handle != nullptr ? handle->m_collisionFilterMask : m_cci.m_collisionFilterMask);
  m_suspended = true;
  // A ghost stops pushing other bodies. Without ghost the body keeps whatever contact response it
  // had before, so one that already had none does not become solid.
  const int flags = btCollisionObject::CF_STATIC_OBJECT |
                    (ghost ? btCollisionObject::CF_NO_CONTACT_RESPONSE :
                             (m_savedCollisionFlags & btCollisionObject::CF_NO_CONTACT_RESPONSE));
  // The mask has every filter bit except the static one, so the suspended body does not collide
  // with other static bodies.
  m_cci.m_physicsEnv->rebuildPhysicsController(this, 0.0f, flags, short(btBroadphaseProxy::StaticFilter),
                                               short(btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter));
  m_bDyna = false;
}

void DV_BulletPhysicsController::RestoreDynamics()
{
  btRigidBody *body = GetRigidBody();
  if (body == nullptr || !m_suspended || m_cci.m_physicsEnv == nullptr) {
    return;
  }
  // The object may have been moved while it was static, so the body is put at the current
  // transform before it gets its mass back.
  SetTransform();
  m_cci.m_physicsEnv->rebuildPhysicsController(this, float(m_savedMass), m_savedCollisionFlags,
                                               m_savedCollisionFilterGroup, m_savedCollisionFilterMask);
  // Bullet ignores a plain activate call on static and kinematic bodies, so it comes after the
  // saved flags are handed back.
  body->activate();
  m_bDyna = m_savedDyna;
  m_suspended = false;
}

// Lets a body that is not dynamic, a suspended one included, be moved by the game. The argument
// has no influence. Bullet skips the kinematic update of a sleeping body, hence the active state.
void DV_BulletPhysicsController::MarkKinematic(bool /*nondynaonly*/)
{
  btRigidBody *body = GetRigidBody();
  if (!m_bDyna && !m_bSensor && body != nullptr) {
    body->setActivationState(ACTIVE_TAG);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  }
}

// Keeps the mass but works out the inertia again for the changed compound shape: an inverse mass
// of 0.25 gives mass 4, and the shape supplies the inertia for it. Immovable bodies return early,
// before the division. The caller must have made sure that there is a rigid body, as CompoundChild
// does.
void DV_BulletPhysicsController::RecomputeCompoundMass()
{
  btRigidBody *body = GetRigidBody();
  if (body->isStaticOrKinematicObject() || body->getInvMass() == 0.0f) {
    return;
  }
  const btScalar mass = 1.0f / body->getInvMass();
  btVector3 inertia;
  body->getCollisionShape()->calculateLocalInertia(mass, inertia);
  body->setMassProps(mass, inertia * m_cci.m_inertiaFactor);
  // The inertia tensor in world axes is derived from the local one, so it is refreshed once the
  // mass properties are set.
  body->updateInertiaTensor();
}

// The shared precondition check for adding and removing: both sides need a rigid body, and this
// one must be a compound in its settings as well as in its Bullet shape. A null child fails the
// dynamic_cast. The compound argument is written only on success.
DV_BulletPhysicsController *DV_BulletPhysicsController::CompoundChild(DV_IPhysicsController *child,
                                                                      btCompoundShape *&compound)
{
  DV_BulletPhysicsController *childCtrl = dynamic_cast<DV_BulletPhysicsController *>(child);
  btRigidBody *rootBody = GetRigidBody();
  if (childCtrl == nullptr || !IsCompound() || rootBody == nullptr || childCtrl->GetRigidBody() == nullptr ||
      rootBody->getCollisionShape() == nullptr || !rootBody->getCollisionShape()->isCompound())
  {
    return nullptr;
  }
  compound = static_cast<btCompoundShape *>(rootBody->getCollisionShape());
  return childCtrl;
}

// Merges the child's shape into this compound. The description and the Bullet shape both get an
// entry, then the mass properties and the environment are brought up to date, and last the child's
// own controller is disabled so that its shape does not take part twice.
void DV_BulletPhysicsController::AddCompoundChild(DV_IPhysicsController *child)
{
  btCompoundShape *rootShape = nullptr;
  DV_BulletPhysicsController *childCtrl = CompoundChild(child, rootShape);
  if (childCtrl == nullptr) {
    return;
  }
  btRigidBody *rootBody = GetRigidBody();
  btRigidBody *childBody = childCtrl->GetRigidBody();
  btCollisionShape *childShape = childBody->getCollisionShape();
  // Compounds are not nested; a child that is itself a compound is left as it was.
  if (childShape == nullptr || childShape->isCompound()) {
    return;
  }
  btTransform rootTrans, childTrans;
  rootBody->getMotionState()->getWorldTransform(rootTrans);
  childBody->getMotionState()->getWorldTransform(childTrans);
  const btVector3 rootScale = rootShape->getLocalScaling();
  // Scale and offset are expressed relative to the root. With an unrotated root at x = 1 and scale
  // 2, a child at x = 5 and scale 1 gets the offset (5 - 1) * 0.5 = 2 and the scale 0.5. No
  // component of the root's scale may be zero.
  const btVector3 s(1.0f / rootScale.x(), 1.0f / rootScale.y(), 1.0f / rootScale.z());
  const btVector3 relativeScale = childShape->getLocalScaling() * s;
  // The transpose equals the inverse for a pure rotation, so the basis must not carry any scale.
  const btMatrix3x3 rootRotInverse = rootTrans.getBasis().transpose();
  const btVector3 relativePos = rootRotInverse * ((childTrans.getOrigin() - rootTrans.getOrigin()) * s);
  const btMatrix3x3 relativeRot = rootRotInverse * childTrans.getBasis();
  CcdShapeDescription *proxyShapeInfo = new CcdShapeDescription();
  proxyShapeInfo->m_childTrans.setOrigin(relativePos);
  proxyShapeInfo->m_childTrans.setBasis(relativeRot);
  proxyShapeInfo->m_childScale = relativeScale;
  // RemoveCompoundChild finds the entry again by this controller pointer together with the child's
  // shape info.
  proxyShapeInfo->m_userData = childCtrl;
  CcdShapeDescription *childInfo = childCtrl->GetShapeInfo();
  if (childInfo == nullptr) {
    proxyShapeInfo->Release();
    return;
  }
  // The proxy refers to the child's description and does not copy it; the extra reference taken
  // here goes with it.
  proxyShapeInfo->SetProxy(childInfo->AddRef());
  m_shapeInfo->AddShape(proxyShapeInfo);
  btCollisionShape *newChildShape = proxyShapeInfo->CreateBulletShape(
      childCtrl->GetMargin(), childCtrl->GetConstructionInfo().m_bGimpact, true);
  // Gives up the local reference only. The description is still read below for the child
  // transform, which relies on the compound's description holding it since AddShape.
  proxyShapeInfo->Release();
  if (newChildShape == nullptr) {
    return;
  }
  newChildShape->setLocalScaling(relativeScale);
  rootShape->addChildShape(proxyShapeInfo->m_childTrans, newChildShape);
  // Remembered so that RemoveCompoundChild can pick this exact shape out of the compound and
  // delete it.
  childCtrl->m_bulletChildShape = newChildShape;
  RecomputeCompoundMass();
  m_cci.m_physicsEnv->refreshPhysicsController(this);
  m_cci.m_physicsEnv->disablePhysicsController(childCtrl);
}

// Undoes AddCompoundChild: the entry leaves the description and the Bullet compound, the mass
// properties follow, and the child's controller is enabled again. A child that is not part of this
// compound changes nothing.
void DV_BulletPhysicsController::RemoveCompoundChild(DV_IPhysicsController *child)
{
  btCompoundShape *compound = nullptr;
  DV_BulletPhysicsController *childCtrl = CompoundChild(child, compound);
  if (childCtrl == nullptr) {
    return;
  }
  const int i = m_shapeInfo->FindChildShape(childCtrl->GetShapeInfo(), childCtrl);
  if (i < 0) {
    return;
  }
  m_shapeInfo->RemoveChildShape(i);
  if (childCtrl->m_bulletChildShape != nullptr) {
    for (int j = 0; j < compound->getNumChildShapes(); j++) {
      if (compound->getChildShape(j) == childCtrl->m_bulletChildShape) {
        // Removal by index reorders the remaining children, so the loop ends here. Bullet does not
        // shrink the bounds by itself, hence the recalculation.
        compound->removeChildShapeByIndex(j);
        compound->recalculateLocalAabb();
        break;
      }
    }
    // Deleted only after it was unlinked, because the compound keeps plain pointers to its
    // children.
    delete childCtrl->m_bulletChildShape;
    childCtrl->m_bulletChildShape = nullptr;
  }
  RecomputeCompoundMass();
  m_cci.m_physicsEnv->refreshPhysicsController(this);
  m_cci.m_physicsEnv->enablePhysicsController(childCtrl);
}

// Copies the controller for another node, which must be an SG_Node. The motion state is new and
// bound to that node, so the replica does not follow the original's one, and the parent link of
// the original is dropped.
SG_Controller *DV_BulletPhysicsController::MakeReplica(SG_IObject *destination)
{
  SG_Node *destnode = static_cast<SG_Node *>(destination);
  DV_MotionState *motionstate = new DV_MotionState(destnode);
  DV_BulletPhysicsController *physicsreplica = new DV_BulletPhysicsController(*this);
  physicsreplica->m_parentCtrl = nullptr;
  SG_Node *root = destnode->GetRootNode();
  if (root != destnode && root->GetClientObject() == nullptr) {
    for (SG_Node *childnode : destnode->GetChildren()) {
      if (childnode->GetClientObject() != nullptr) {
        DV_GameObject *childobj = static_cast<DV_GameObject *>(childnode->GetClientObject());
        physicsreplica->m_parentCtrl = dynamic_cast<DV_BulletPhysicsController *>(childobj->GetPhysicsController());
      }
    }
  }
  physicsreplica->PostProcessReplica(motionstate, nullptr);
  physicsreplica->m_userdata = static_cast<PHY_IPhysicsController *>(physicsreplica);
  // The shape belongs to the original; if both kept the pointer, each could delete it when its
  // child is removed from a compound.
  physicsreplica->m_bulletChildShape = nullptr;
  physicsreplica->SG_Controller::ClearNode();
  return physicsreplica;
}
