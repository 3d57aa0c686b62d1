/*
 * Ties a game object to a Bullet rigid or soft body. Construction scales the shape, derives the
 * inertia and builds a soft body if the settings and shape allow it, otherwise a rigid one. Moves
 * requested by game logic go to the body, except for static objects, which follow their motion
 * state; after a step, SyncMotionState carries the body's pose back to the motion state. The
 * environment holds the registration, so operations that replace the body take it out of the world
 * first and add it again.
 */
#include "CcdPhysicsController.h"

#include "CcdPhysicsEnvironment.h"
#include "CcdShapeDescription.h"
#include "DefaultMotionState.h"
#include "PHY_IMotionState.h"
#include "QuorvixBulletMotionState.h"
#include "RAS_MeshMaterialEntry.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"
#include "RAS_MeshVertex.h"

#include "btBulletDynamicsCommon.h"
#include "BulletCollision/Gimpact/btGImpactShape.h"
#include "BulletSoftBody/btSoftBody.h"
#include "BulletSoftBody/btSoftBodyHelpers.h"
#include "BulletSoftBody/btSoftRigidDynamicsWorld.h"
#include "LinearMath/btConvexHull.h"

#include <cfloat>
#include <cmath>

namespace
{

// Compared with squared lengths: its root is about 1.19e-7, and shorter vectors are treated as
// zero.
const float ignore_below_sq = 1.4210855e-14f;

/* Each vertex of the game mesh's base slots draws the soft-body node nearest to it; the first
 * of equally near nodes wins. */
void map_mesh_vertices_to_nodes(CcdShapeDescription *shape, const btSoftBody *psb)
{
  // Shapes made without a game mesh, sensors for example, have no vertices to map.
  RAS_MeshObject *mesh = shape ? shape->GetMesh() : nullptr;
  if (mesh == nullptr) {
    return;
  }
  const btSoftBody::tNodeArray &nodes = psb->m_nodes;
  for (int m = 0; m < mesh->NumMaterials(); m++) {
    RAS_MeshMaterialEntry *entry = mesh->GetMaterialEntry(m);
    if (entry == nullptr || entry->m_baseslot == nullptr) {
      continue;
    }
    RAS_MeshSlot::iterator it;
    RAS_MeshSlot &slot = *entry->m_baseslot;
    for (slot.Begin(it); !slot.IsEnd(it); slot.Next(it)) {
      for (int i = it.startvertex; i < it.endvertex; i++) {
        RAS_MeshVertex &vertex = it.vertex[i];
        const float *xyz = vertex.getXYZ();
        const btVector3 p(xyz[0], xyz[1], xyz[2]);
        btScalar best = btScalar(1e30);
        int bestIndex = 0;
        for (int n = 0; n < nodes.size(); n++) {
          // Squared distances order the nodes just as distances would, without a root for each
          // pair. The strict comparison below is what lets the first of equal nodes win.
          const btScalar d = (nodes[n].m_x - p).length2();
          if (d < best) {
            best = d;
            bestIndex = n;
          }
        }
        vertex.SetSoftBodyIndex(int16_t(bestIndex));
      }
    }
  }
}

btTransform motion_state_transform(PHY_IMotionState *ms)
{
  float pos[3], ori[12];
  ms->readPosition(pos[0], pos[1], pos[2]);
  ms->readOrientationMatrix(ori);
  btTransform t;
  t.setOrigin(btVector3(pos[0], pos[1], pos[2]));
  // The 12 floats hold three columns of four, while setValue takes rows, so the first row is
  // elements 0, 4 and 8.
  t.getBasis().setValue(ori[0], ori[4], ori[8], ori[1], ori[5], ori[9], ori[2], ori[6], ori[10]);
  return t;
}

btMatrix3x3 matrix_from_12(const float *m)
{
  return btMatrix3x3(m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]);
}

} // namespace

// Takes over the motion state and the shape; both are deleted with the controller. The body is not
// in the world yet: addPhysicsController or enablePhysicsController puts it there.
CcdPhysicsController::CcdPhysicsController(const CcdControllerSettings &ci) : m_cci(ci)
{
  m_softbodyStartTrans.setIdentity();
  m_MotionState = ci.m_MotionState;
  m_collisionShape = ci.m_collisionShape;
  if (m_collisionShape != nullptr) {
    // Scaling comes before the inertia, which is computed from the scaled dimensions.
    m_collisionShape->setLocalScaling(m_cci.m_scaling);
    if (m_cci.m_mass != 0.0f) {
      m_collisionShape->calculateLocalInertia(m_cci.m_mass, m_cci.m_localInertiaTensor);
    }
  }
  m_shapeInfo = ci.m_shapeInfo;
  if (m_shapeInfo != nullptr) {
    // Matched by the Release in the destructor.
    m_shapeInfo->AddRef();
  }
  // Last, because it reads the motion state, shape and inertia set up above.
  CreateRigidbody();
}

// A shallow copy: body, shape and motion states are still those of the original, and the shape
// description has no added reference. PostProcessReplica must give the copy its own before it is
// used or destroyed.
CcdPhysicsController::CcdPhysicsController(const CcdPhysicsController &other)
    : PHY_IPhysicsController(other), m_object(other.m_object), m_MotionState(other.m_MotionState),
      m_bulletMotionState(other.m_bulletMotionState), m_collisionShape(other.m_collisionShape),
      m_shapeInfo(other.m_shapeInfo), m_softbodyMappingDone(other.m_softbodyMappingDone),
      m_softBodyTransformInitialized(other.m_softBodyTransformInitialized),
      m_prototypeTransformInitialized(other.m_prototypeTransformInitialized),
      m_softbodyStartTrans(other.m_softbodyStartTrans), m_newClientInfo(other.m_newClientInfo),
      m_registerCount(other.m_registerCount), m_cci(other.m_cci), m_parentCtrl(other.m_parentCtrl)
{
}

CcdPhysicsController::~CcdPhysicsController()
{
  // The world still points at the body, so it is taken out before anything is freed. The
  // environment must therefore outlive the controller, unless SetEnvironment has detached it.
  if (m_cci.m_physicsEnv != nullptr) {
    m_cci.m_physicsEnv->removePhysicsController(this);
  }
  delete m_MotionState;
  delete m_bulletMotionState;
  // The body goes before its shape, since it refers to it.
  delete m_object;
  DeleteShape();
  if (m_shapeInfo != nullptr) {
    m_shapeInfo->Release();
  }
}

// Bullet's upcast checks the object's type, so a soft body yields null here and a rigid body
// yields null from GetSoftBody. Most methods choose their path by these two results.
btRigidBody *CcdPhysicsController::GetRigidBody()
{
  return btRigidBody::upcast(m_object);
}

btSoftBody *CcdPhysicsController::GetSoftBody()
{
  return btSoftBody::upcast(m_object);
}

bool CcdPhysicsController::IsStaticOrKinematic() const
{
  return m_object != nullptr && m_object->isStaticOrKinematicObject();
}

void CcdPhysicsController::CreateRigidbody()
{
  // Made first, since CreateSoftbody reads the start pose through it.
  m_bulletMotionState = new QuorvixBulletMotionState(m_MotionState);
  // A false result means no soft body was wanted or possible, and the controller falls back to a
  // rigid one.
  if (CreateSoftbody()) {
    return;
  }
  btRigidBody::btRigidBodyConstructionInfo rbci(m_cci.m_mass, m_bulletMotionState, m_collisionShape,
                                                m_cci.m_localInertiaTensor * m_cci.m_inertiaFactor);
  rbci.m_linearDamping = m_cci.m_linearDamping;
  rbci.m_angularDamping = m_cci.m_angularDamping;
  rbci.m_friction = m_cci.m_friction;
  rbci.m_restitution = m_cci.m_restitution;
  btRigidBody *body = new btRigidBody(rbci);
  m_object = body;
  if (m_cci.m_bSensor) {
    // Clears the flags Bullet's constructor chose, so that a sensor carries exactly those of its
    // settings. Disabled deactivation keeps it from falling asleep and missing overlaps.
    m_object->setCollisionFlags(0);
    m_object->setActivationState(DISABLE_DEACTIVATION);
  }
  // Added to the existing flags, so the static flag that Bullet gives a body of mass zero
  // survives.
  m_object->setCollisionFlags(m_object->getCollisionFlags() | m_cci.m_collisionFlags);
  body->setGravity(m_cci.m_gravity);
  body->setDamping(m_cci.m_linearDamping, m_cci.m_angularDamping);
  if (!m_cci.m_bRigid) {
    // Objects that are dynamic but not rigid bodies do not tumble on contact. ApplyTorque lifts
    // this factor briefly to turn them on purpose.
    body->setAngularFactor(0.0f);
  }
  body->setContactProcessingThreshold(m_cci.m_contactProcessingThreshold);
  if (m_cci.m_do_anisotropic) {
    body->setAnisotropicFriction(m_cci.m_anisotropicFriction);
  }
}

/* The soft-body solver squares the distances between nodes: nodes farther out than half the
 * square root of the largest float make them infinite, and the step then never ends. */
static bool nodes_within_reach(const btSoftBody &psb)
{
  // About 9.2e18.
  const float reach = std::sqrt(FLT_MAX) / 2.0f;
  for (int i = 0; i < psb.m_nodes.size(); i++) {
    const btVector3 &x = psb.m_nodes[i].m_x;
    // Written as a negated "within reach" so that NaN coordinates, for which each comparison is
    // false, are refused too.
    if (!(std::fabs(x.x()) <= reach && std::fabs(x.y()) <= reach && std::fabs(x.z()) <= reach)) {
      return false;
    }
  }
  return true;
}

// Builds nodes, links and faces from a convex hull or triangle mesh, then applies the soft-body
// settings. m_object stays untouched until the nodes have passed their check, so each false return
// leaves the way free for a rigid body.
bool CcdPhysicsController::CreateSoftbody()
{
  if (!m_cci.m_bSoft || m_collisionShape == nullptr || m_cci.m_physicsEnv == nullptr) {
    return false;
  }
  const int shapeType = m_collisionShape->getShapeType();
  if (shapeType != CONVEX_HULL_SHAPE_PROXYTYPE && shapeType != TRIANGLE_MESH_SHAPE_PROXYTYPE &&
      shapeType != SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
  {
    return false;
  }
  btSoftRigidDynamicsWorld *world = m_cci.m_physicsEnv->getDynamicsWorld();
  btSoftBodyWorldInfo &worldInfo = world->getWorldInfo();
  btSoftBody *psb = nullptr;
  if (shapeType == CONVEX_HULL_SHAPE_PROXYTYPE) {
    btConvexHullShape *convexHull = static_cast<btConvexHullShape *>(m_collisionShape);
    HullResult hres;
    HullLibrary hlib;
    HullDesc hdsc(QF_TRIANGLES, unsigned(convexHull->getNumPoints()), convexHull->getPoints());
    hdsc.mMaxVertices = unsigned(convexHull->getNumPoints());
    hdsc.mNormalEpsilon = 0.001f;
    /* Points of no volume (one place, a line, a plane, or too far apart for floats) give the
     * library no hull; a soft body of no nodes has nothing to hold its pose or mass. */
    if (hlib.CreateConvexHull(hdsc, hres) != QE_OK || hres.mNumOutputVertices == 0) {
      hlib.ReleaseResult(hres);
      return false;
    }
    psb = new btSoftBody(&worldInfo, int(hres.mNumOutputVertices), &hres.m_OutputVertices[0], nullptr);
    for (unsigned i = 0; i < hres.mNumFaces; ++i) {
      const unsigned idx[3] = {hres.m_Indices[i * 3 + 0], hres.m_Indices[i * 3 + 1],
                               hres.m_Indices[i * 3 + 2]};
      // Neighbouring triangles share an edge in opposite directions, and only the rising one adds
      // a link, so an edge is linked once. Triangle 0, 1, 2 adds 0-1 and 1-2; the edge 2-0 comes
      // from the neighbour that runs 0 to 2.
      if (idx[0] < idx[1]) {
        psb->appendLink(int(idx[0]), int(idx[1]));
      }
      if (idx[1] < idx[2]) {
        psb->appendLink(int(idx[1]), int(idx[2]));
      }
      if (idx[2] < idx[0]) {
        psb->appendLink(int(idx[2]), int(idx[0]));
      }
      psb->appendFace(int(idx[0]), int(idx[1]), int(idx[2]));
    }
    // The soft body has copied the vertices by now, so the hull result can go.
    hlib.ReleaseResult(hres);
  }
  else {
    btTriangleMeshShape *trimesh = shapeType == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE ?
                                       static_cast<btScaledBvhTriangleMeshShape *>(m_collisionShape)->getChildShape() :
                                       static_cast<btTriangleMeshShape *>(m_collisionShape);
    btStridingMeshInterface *meshInterface = trimesh->getMeshInterface();
    // Only one part is read below, so a mesh of several parts would lose the rest.
    if (meshInterface->getNumSubParts() != 1) {
      return false;
    }
    const unsigned char *vertexBase, *indexBase;
    int numverts, numfaces, vertexStride, indexStride;
    PHY_ScalarType vertexType, indexType;
    meshInterface->getLockedReadOnlyVertexIndexBase(&vertexBase, numverts, vertexType, vertexStride,
                                                    &indexBase, indexStride, numfaces, indexType, 0);
    // Strides and types are not passed on: the helper reads three packed btScalar per vertex and
    // int indices, so the mesh data must be laid out that way. Its own shuffling of the links is
    // turned off, as that happens further down.
    psb = btSoftBodyHelpers::CreateFromTriMesh(worldInfo, reinterpret_cast<const btScalar *>(vertexBase),
                                               reinterpret_cast<const int *>(indexBase), numfaces, false);
    meshInterface->unLockReadOnlyVertexBase(0);
    for (int i = 0; i < psb->m_faces.size(); i++) {
      // The tag keeps the number of the source triangle through later reordering. It starts at 1,
      // so the first face differs from an untagged one.
      psb->m_faces[i].m_tag = reinterpret_cast<void *>(intptr_t(i + 1));
    }
  }
  if (!nodes_within_reach(*psb)) {
    delete psb;
    return false;
  }
  if (m_cci.m_margin > 0.0f) {
    psb->getCollisionShape()->setMargin(m_cci.m_margin);
    // The margin is part of the bounds, so they are computed again.
    psb->updateBounds();
  }
  m_object = psb;
  btSoftBody::Material *pm = psb->m_materials[0];
  pm->m_kLST = m_cci.m_soft_linStiff;
  pm->m_kAST = m_cci.m_soft_angStiff;
  pm->m_kVST = m_cci.m_soft_volume;
  psb->m_cfg.collisions = 0;
  // Each bit picks clusters over the finer method: 4 for contacts with rigid bodies, 8 for those
  // between soft bodies. A value of 4 gives CL_RS with VF_SS.
  psb->m_cfg.collisions += (m_cci.m_soft_collisionflags & 4) ? btSoftBody::fCollision::CL_RS :
                                                               btSoftBody::fCollision::SDF_RS;
  psb->m_cfg.collisions += (m_cci.m_soft_collisionflags & 8) ? btSoftBody::fCollision::CL_SS :
                                                               btSoftBody::fCollision::VF_SS;
  // The order of this list defines the meaning of m_soft_cluster: index 0 is kSRHR_CL, index 5 is
  // kSS_SPLT_CL.
  btScalar *cluster[6] = {&psb->m_cfg.kSRHR_CL, &psb->m_cfg.kSKHR_CL, &psb->m_cfg.kSSHR_CL,
                          &psb->m_cfg.kSR_SPLT_CL, &psb->m_cfg.kSK_SPLT_CL, &psb->m_cfg.kSS_SPLT_CL};
  for (int i = 0; i < 6; i++) {
    *cluster[i] = m_cci.m_soft_cluster[i];
  }
  // Likewise for m_soft_coefficients: index 0 is kVCF, index 5 is kVC, index 11 is kAHR.
  // Reordering one side alone would mix up the settings.
  btScalar *coef[12] = {&psb->m_cfg.kVCF, &psb->m_cfg.kDP, &psb->m_cfg.kDG, &psb->m_cfg.kLF,
                        &psb->m_cfg.kPR, &psb->m_cfg.kVC, &psb->m_cfg.kDF, &psb->m_cfg.kMT,
                        &psb->m_cfg.kCHR, &psb->m_cfg.kKHR, &psb->m_cfg.kSHR, &psb->m_cfg.kAHR};
  for (int i = 0; i < 12; i++) {
    *coef[i] = m_cci.m_soft_coefficients[i];
  }
  if (m_cci.m_gamesoftFlag & 8) {
    // Links nodes two steps apart, so the surface resists folding.
    psb->generateBendingConstraints(2, pm);
  }
  psb->m_cfg.piterations = m_cci.m_soft_piterations;
  psb->m_cfg.viterations = m_cci.m_soft_viterations;
  psb->m_cfg.diterations = m_cci.m_soft_diterations;
  psb->m_cfg.citerations = m_cci.m_soft_citerations;
  if (m_cci.m_gamesoftFlag & 2) {
    // Shape matching: the pose keeps a frame, from which SyncMotionState later reads position and
    // rotation. The other branch keeps the volume instead and has no frame.
    psb->setPose(false, true);
  }
  else {
    psb->setPose(true, false);
  }
  // After the bending links, so that they are shuffled too. A regular order would bias the
  // iterative solver in one direction.
  psb->randomizeConstraints();
  if (m_cci.m_soft_collisionflags & (4 | 8)) {
    // The first argument is the number of clusters, despite the setting's name; 8192 limits the
    // iterations. Clusters are needed only by the two methods chosen through bits 4 and 8.
    psb->generateClusters(m_cci.m_soft_numclusteriterations, 8192);
  }
  psb->setTotalMass(m_cci.m_mass);
  psb->setCollisionFlags(0);
  // Must run before the nodes are moved to the start pose: here nodes and mesh vertices still
  // share the local space. Copies made through the copy constructor inherit the flag and do not
  // map the shared mesh again.
  if (!m_softbodyMappingDone) {
    map_mesh_vertices_to_nodes(m_shapeInfo, psb);
    m_softbodyMappingDone = true;
  }

  btTransform startTrans;
  // Read before the orientation is overwritten below. The nodes carry the rotation themselves, so
  // the motion state is reset to none; otherwise it would be applied twice.
  m_bulletMotionState->getWorldTransform(startTrans);
  m_MotionState->writePosition(startTrans.getOrigin().x(), startTrans.getOrigin().y(),
                               startTrans.getOrigin().z());
  m_MotionState->writeOrientationQuat(0.0f, 0.0f, 0.0f, 1.0f);
  // The first body is placed here. A replica arrives with this flag set and keeps its nodes in
  // local space until SetPosition and then SetWorldOrientation place it.
  if (!m_prototypeTransformInitialized) {
    m_prototypeTransformInitialized = true;
    m_softBodyTransformInitialized = true;
    psb->transform(startTrans);
  }
  m_object->setCollisionFlags(m_object->getCollisionFlags() | m_cci.m_collisionFlags);
  if (m_cci.m_do_anisotropic) {
    m_object->setAnisotropicFriction(m_cci.m_anisotropicFriction);
  }
  return true;
}

// Registers with the new environment only if the controller was registered with the old one, so a
// disabled controller changes its environment but stays out of the world. A null environment
// detaches it.
void CcdPhysicsController::SetEnvironment(PHY_IPhysicsEnvironment *environment)
{
  CcdPhysicsEnvironment *env = static_cast<CcdPhysicsEnvironment *>(environment);
  if (env != m_cci.m_physicsEnv) {
    const bool registered = m_cci.m_physicsEnv != nullptr && m_cci.m_physicsEnv->removePhysicsController(this);
    if (registered && env != nullptr) {
      env->addPhysicsController(this);
    }
  }
  m_cci.m_physicsEnv = env;
}

// Carries the result of a step to the game object. The time is not used and the result is true on
// each path.
bool CcdPhysicsController::SyncMotionState(float /*time*/)
{
  btSoftBody *sb = GetSoftBody();
  if (sb != nullptr) {
    // With a pose frame, the centre of mass and the matched rotation give the transform. Without
    // one there is no rotation to read, so just the centre of the bounding box is written.
    if (sb->m_pose.m_bframe) {
      const btVector3 &pos = sb->m_pose.m_com;
      btQuaternion rot;
      (sb->m_pose.m_rot * sb->m_pose.m_scl).getRotation(rot);
      m_MotionState->writePosition(pos.x(), pos.y(), pos.z());
      m_MotionState->writeOrientationQuat(rot.x(), rot.y(), rot.z(), rot.w());
    }
    else {
      btVector3 aabbMin, aabbMax;
      sb->getAabb(aabbMin, aabbMax);
      const btVector3 center = (aabbMin + aabbMax) * 0.5f;
      m_MotionState->writePosition(center.x(), center.y(), center.z());
    }
    m_MotionState->commitTransforms();
    return true;
  }
  btRigidBody *body = GetRigidBody();
  /* A sleeping body has not moved, and Bullet skips its motion state too. */
  if (body != nullptr && !body->isStaticObject() && body->getActivationState() != ISLAND_SLEEPING) {
    // A limit of zero is off. The speed is scaled and the direction kept: with a maximum of 10, a
    // speed of 20 is multiplied by 0.5. The minimum skips bodies at rest, which have no direction
    // to speed up in.
    if (m_cci.m_clamp_vel_max > 0.0f || m_cci.m_clamp_vel_min > 0.0f) {
      const btVector3 &linvel = body->getLinearVelocity();
      const btScalar len = linvel.length();
      if (m_cci.m_clamp_vel_max > 0.0f && len > m_cci.m_clamp_vel_max) {
        body->setLinearVelocity(linvel * (m_cci.m_clamp_vel_max / len));
      }
      else if (m_cci.m_clamp_vel_min > 0.0f && !btFuzzyZero(len) && len < m_cci.m_clamp_vel_min) {
        body->setLinearVelocity(linvel * (m_cci.m_clamp_vel_min / len));
      }
    }
    const btTransform &xform = body->getCenterOfMassTransform();
    const btMatrix3x3 &worldOri = xform.getBasis();
    const btVector3 &worldPos = xform.getOrigin();
    float ori[12];
    for (int c = 0; c < 3; c++) {
      for (int r = 0; r < 3; r++) {
        // Column by column, as motion_state_transform reads it: row 0 of column 1 lands in element
        // 4.
        ori[4 * c + r] = worldOri[r][c];
      }
      ori[4 * c + 3] = 0.0f;
    }
    m_MotionState->writeOrientationMatrix(ori);
    m_MotionState->writePosition(worldPos.x(), worldPos.y(), worldPos.z());
    m_MotionState->commitTransforms();
  }
  // Outside the block above, so that a new scale of the game object reaches the shapes of sleeping
  // and static bodies too.
  btVector3 scale;
  m_MotionState->readScaling(scale[0], scale[1], scale[2]);
  /* Only on a change: a box recomputes its dimensions on every call. */
  btCollisionShape *shape = m_object != nullptr ? m_object->getCollisionShape() : nullptr;
  if (shape != nullptr && shape->getLocalScaling() != scale) {
    shape->setLocalScaling(scale);
  }
  return true;
}

// The common path by which the setters move an object. Soft bodies are left alone, since their
// place is in their nodes and not in one transform.
void CcdPhysicsController::SetTransformOfBody(const btTransform &xform)
{
  btRigidBody *body = GetRigidBody();
  if (body != nullptr) {
    body->setCenterOfMassTransform(xform);
    return;
  }
  if (GetSoftBody() != nullptr || m_object == nullptr) {
    return;
  }
  // Must come before the world transform is overwritten: a static or kinematic object keeps its
  // previous pose here.
  m_object->setInterpolationWorldTransform(m_object->isStaticOrKinematicObject() ? m_object->getWorldTransform() : xform);
  m_object->setWorldTransform(xform);
}

// The opposite direction of SyncMotionState: the game object's pose goes to the body. The argument
// has no effect.
void CcdPhysicsController::WriteMotionStateToBody(bool /*nondynaonly*/)
{
  if (m_object != nullptr) {
    SetTransformOfBody(motion_state_transform(m_MotionState));
  }
}

// Wakes the object and tells the caller whether it is static. If so, the caller leaves the body
// alone: the object is made kinematic, and Bullet then fetches its pose from the motion state. The
// static flag stays set, so later calls also return true. Needs a non-null m_object.
bool CcdPhysicsController::StaticMovedByLogic(bool forceWake)
{
  // Without force, Bullet does not wake static or kinematic objects, and a sleeping kinematic body
  // does not follow its motion state.
  m_object->activate(forceWake);
  if (m_object->isStaticObject()) {
    // Sensors stay plainly static; their pose comes through WriteMotionStateToBody.
    if (!m_cci.m_bSensor) {
      m_object->setCollisionFlags(m_object->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    return true;
  }
  return false;
}

void CcdPhysicsController::RelativeTranslate(float dlocX, float dlocY, float dlocZ, bool local)
{
  if (m_object == nullptr || StaticMovedByLogic(true)) {
    return;
  }
  btTransform xform = m_object->getWorldTransform();
  btVector3 dloc(dlocX, dlocY, dlocZ);
  if (local) {
    // A local offset is turned into world axes, because the origin is in world space.
    dloc = xform.getBasis() * dloc;
  }
  xform.setOrigin(xform.getOrigin() + dloc);
  SetTransformOfBody(xform);
}

void CcdPhysicsController::RelativeRotate(const float drot[12], bool local)
{
  if (m_object == nullptr || StaticMovedByLogic(true)) {
    return;
  }
  const btMatrix3x3 drotmat = matrix_from_12(drot);
  float ori[12];
  m_MotionState->readOrientationMatrix(ori);
  const btMatrix3x3 currentOrn = matrix_from_12(ori);
  btTransform xform = m_object->getWorldTransform();
  // For a world rotation D and orientation R, the product R * (R^-1 * D * R) equals D * R, so one
  // right-hand multiplication serves both cases. This holds while the motion state and the body
  // agree on R.
  xform.setBasis(xform.getBasis() * (local ? drotmat : (currentOrn.inverse() * drotmat * currentOrn)));
  SetTransformOfBody(xform);
}

void CcdPhysicsController::GetOrientation(float &quatImag0, float &quatImag1, float &quatImag2, float &quatReal)
{
  // Without an object the answer is no rotation.
  btQuaternion q(0.0f, 0.0f, 0.0f, 1.0f);
  if (m_object != nullptr) {
    q = m_object->getWorldTransform().getRotation();
  }
  quatImag0 = q[0];
  quatImag1 = q[1];
  quatImag2 = q[2];
  quatReal = q[3];
}

// The quaternion comes as x, y, z, w. On a soft body this only wakes it; SetWorldOrientation
// places its nodes.
void CcdPhysicsController::SetOrientation(float quatImag0, float quatImag1, float quatImag2, float quatReal)
{
  if (m_object == nullptr || StaticMovedByLogic(true)) {
    return;
  }
  btTransform xform = m_object->getWorldTransform();
  xform.setRotation(btQuaternion(quatImag0, quatImag1, quatImag2, quatReal));
  SetTransformOfBody(xform);
}

// Unlike SetOrientation, this also writes the transform of a static object instead of leaving it
// to the motion state.
void CcdPhysicsController::SetWorldOrientation(const btMatrix3x3 &orn)
{
  if (m_object == nullptr) {
    return;
  }
  m_object->activate(true);
  if (m_object->isStaticObject() && !m_cci.m_bSensor) {
    m_object->setCollisionFlags(m_object->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  btTransform xform = m_object->getWorldTransform();
  xform.setBasis(orn);
  SetTransformOfBody(xform);
  btSoftBody *sb = GetSoftBody();
  // The one-time placement of a soft replica: its nodes are still in local space and move by this
  // rotation and the origin SetPosition stored. SetPosition must therefore come first; the flag
  // keeps the nodes from being moved twice.
  if (sb != nullptr && !m_softBodyTransformInitialized) {
    m_softbodyStartTrans.setBasis(orn);
    xform.setOrigin(m_softbodyStartTrans.getOrigin());
    sb->transform(xform);
    m_softBodyTransformInitialized = true;
  }
}

void CcdPhysicsController::SetPosition(float posX, float posY, float posZ)
{
  if (m_object == nullptr || StaticMovedByLogic(true)) {
    return;
  }
  btTransform xform = m_object->getWorldTransform();
  xform.setOrigin(btVector3(posX, posY, posZ));
  SetTransformOfBody(xform);
  // Remembers the start position for the placement in SetWorldOrientation, since
  // SetTransformOfBody does not move soft bodies.
  if (!m_softBodyTransformInitialized) {
    m_softbodyStartTrans.setOrigin(xform.getOrigin());
  }
}

// Writes straight into the world transform: the object is not woken, not made kinematic, and its
// interpolation transform stays as it was.
void CcdPhysicsController::ForceWorldTransform(const btMatrix3x3 &mat, const btVector3 &pos)
{
  if (m_object != nullptr) {
    btTransform &xform = m_object->getWorldTransform();
    xform.setBasis(mat);
    xform.setOrigin(pos);
  }
}

void CcdPhysicsController::GetPosition(float pos[3]) const
{
  const btVector3 origin = m_object != nullptr ? m_object->getWorldTransform().getOrigin() : btVector3(0, 0, 0);
  pos[0] = origin.x();
  pos[1] = origin.y();
  pos[2] = origin.z();
}

void CcdPhysicsController::SetScaling(float scaleX, float scaleY, float scaleZ)
{
  const btVector3 scale(scaleX, scaleY, scaleZ);
  // Unchanged scales return early, which spares waking the object and computing its inertia again.
  if (btFuzzyZero(m_cci.m_scaling.x() - scaleX) && btFuzzyZero(m_cci.m_scaling.y() - scaleY) &&
      btFuzzyZero(m_cci.m_scaling.z() - scaleZ))
  {
    return;
  }
  m_cci.m_scaling = scale;
  if (m_object != nullptr && m_object->getCollisionShape() != nullptr) {
    m_object->activate(true);
    m_object->getCollisionShape()->setLocalScaling(scale);
    btRigidBody *body = GetRigidBody();
    if (body != nullptr && m_cci.m_mass != 0.0f) {
      // The inertia depends on the dimensions, so it follows the new scaling. A mass of zero has
      // none to update.
      body->getCollisionShape()->calculateLocalInertia(m_cci.m_mass, m_cci.m_localInertiaTensor);
      body->setMassProps(m_cci.m_mass, m_cci.m_localInertiaTensor * m_cci.m_inertiaFactor);
    }
  }
}

void CcdPhysicsController::ApplyTorque(float torqueX, float torqueY, float torqueZ, bool local)
{
  btVector3 torque(torqueX, torqueY, torqueZ);
  if (m_object == nullptr || torque.length2() <= ignore_below_sq) {
    return;
  }
  m_object->activate(false);
  if (StaticMovedByLogic(false)) {
    return;
  }
  if (local) {
    torque = m_object->getWorldTransform().getBasis() * torque;
  }
  btRigidBody *body = GetRigidBody();
  if (body != nullptr) {
    if (m_cci.m_bRigid) {
      body->applyTorque(torque);
    }
    else {
      const btVector3 angFac = body->getAngularFactor();
      // Bullet multiplies an applied torque by the angular factor, which is zero for bodies that
      // are not rigid. It is raised for this one call and then restored, so contacts still cannot
      // turn them.
      body->setAngularFactor(1.0f);
      body->applyTorque(torque);
      body->setAngularFactor(angFac);
    }
  }
}

void CcdPhysicsController::ApplyForce(float forceX, float forceY, float forceZ, bool local)
{
  btVector3 force(forceX, forceY, forceZ);
  if (m_object == nullptr || force.length2() <= ignore_below_sq) {
    return;
  }
  if (StaticMovedByLogic(false)) {
    return;
  }
  if (local) {
    force = m_object->getWorldTransform().getBasis() * force;
  }
  btRigidBody *body = GetRigidBody();
  if (body != nullptr) {
    body->applyCentralForce(force);
  }
  btSoftBody *soft = GetSoftBody();
  if (soft != nullptr && soft->m_nodes.size() > 0) {
    // The force is divided evenly, so the sum over the nodes equals the request: 10 on 100 nodes
    // is 0.1 each.
    const btVector3 share = force / btScalar(soft->m_nodes.size());
    for (int i = 0; i < soft->m_nodes.size(); i++) {
      soft->addForce(share, i);
    }
  }
}

// Requests below the threshold return early and leave the current spin as it is.
void CcdPhysicsController::SetAngularVelocity(float ang_velX, float ang_velY, float ang_velZ, bool local)
{
  btVector3 angvel(ang_velX, ang_velY, ang_velZ);
  if (m_object == nullptr || angvel.length2() <= ignore_below_sq) {
    return;
  }
  if (StaticMovedByLogic(true)) {
    return;
  }
  if (local) {
    angvel = m_object->getWorldTransform().getBasis() * angvel;
  }
  btRigidBody *body = GetRigidBody();
  if (body != nullptr) {
    body->setAngularVelocity(angvel);
  }
}

// No threshold here: a zero vector is passed on and stops the body.
void CcdPhysicsController::SetLinearVelocity(float lin_velX, float lin_velY, float lin_velZ, bool local)
{
  btVector3 linVel(lin_velX, lin_velY, lin_velZ);
  if (m_object == nullptr || StaticMovedByLogic(true)) {
    return;
  }
  btSoftBody *soft = GetSoftBody();
  if (soft != nullptr) {
    if (local) {
      // The object's transform does not hold a soft body's rotation, so the stored start basis is
      // used.
      linVel = m_softbodyStartTrans.getBasis() * linVel;
    }
    soft->setVelocity(linVel);
    return;
  }
  btRigidBody *body = GetRigidBody();
  if (body != nullptr) {
    if (local) {
      linVel = m_object->getWorldTransform().getBasis() * linVel;
    }
    body->setLinearVelocity(linVel);
  }
}

void CcdPhysicsController::ApplyImpulse(float attachX, float attachY, float attachZ, float impulseX,
                                        float impulseY, float impulseZ)
{
  const btVector3 impulse(impulseX, impulseY, impulseZ);
  if (m_object == nullptr || impulse.length2() <= ignore_below_sq) {
    return;
  }
  m_object->activate(false);
  if (StaticMovedByLogic(false)) {
    return;
  }
  btRigidBody *body = GetRigidBody();
  if (body != nullptr) {
    // Bullet takes the point as an offset from the centre of mass in world axes; a zero offset
    // pushes without spin.
    body->applyImpulse(impulse, btVector3(attachX, attachY, attachZ));
  }
}

// Soft bodies have no single velocity to report and yield zero, here and in the two getters below.
void CcdPhysicsController::GetLinearVelocity(float &linvX, float &linvY, float &linvZ)
{
  btRigidBody *body = GetRigidBody();
  const btVector3 v = body != nullptr ? body->getLinearVelocity() : btVector3(0, 0, 0);
  linvX = v.x();
  linvY = v.y();
  linvZ = v.z();
}

void CcdPhysicsController::GetAngularVelocity(float &angvX, float &angvY, float &angvZ)
{
  btRigidBody *body = GetRigidBody();
  const btVector3 v = body != nullptr ? body->getAngularVelocity() : btVector3(0, 0, 0);
  angvX = v.x();
  angvY = v.y();
  angvZ = v.z();
}

void CcdPhysicsController::GetVelocityAt(float posX, float posY, float posZ, float &linvX, float &linvY, float &linvZ)
{
  btRigidBody *body = GetRigidBody();
  // Adds the share of the spin to the linear velocity. At rest but spinning with (0, 0, 2), the
  // point (1, 0, 0) moves with (0, 2, 0).
  const btVector3 v = body != nullptr ? body->getVelocityInLocalPoint(btVector3(posX, posY, posZ)) : btVector3(0, 0, 0);
  linvX = v.x();
  linvY = v.y();
  linvZ = v.z();
}

void CcdPhysicsController::SetRigidBody(bool rigid)
{
  btRigidBody *body = GetRigidBody();
  if (body != nullptr && !rigid) {
    btVector3 inv = body->getInvInertiaDiagLocal();
    // A zero inverse inertia stops torques from turning the body about its own Y axis. The world
    // tensor is derived from this value, hence the update below. Passing true changes nothing.
    inv.setY(0.0f);
    body->setInvInertiaDiagLocal(inv);
    body->updateInertiaTensor();
  }
}

void CcdPhysicsController::SetMargin(float margin)
{
  if (m_collisionShape != nullptr) {
    m_collisionShape->setMargin(margin);
  }
}

float CcdPhysicsController::GetMargin() const
{
  return m_collisionShape != nullptr ? m_collisionShape->getMargin() : 0.0f;
}

void CcdPhysicsController::SetRadius(float radius)
{
  // Stored for any shape, but only a sphere is resized.
  m_cci.m_radius = radius;
  if (m_collisionShape != nullptr && m_collisionShape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    btSphereShape *sphere = static_cast<btSphereShape *>(m_collisionShape);
    sphere->setUnscaledRadius(radius);
    // For a sphere, Bullet treats the whole radius as margin, so both are kept equal.
    sphere->setMargin(radius);
  }
}

// Second half of a copy: gives the copied controller its own shape, body and motion state. The old
// pointers are overwritten and not freed, because they belong to the original.
void CcdPhysicsController::PostProcessReplica(PHY_IMotionState *motionstate, PHY_IPhysicsController * /*parentctrl*/)
{
  m_MotionState = motionstate;
  m_registerCount = 0;
  m_softBodyTransformInitialized = false;
  m_collisionShape = nullptr;
  if (m_shapeInfo != nullptr) {
    // The copy constructor took the description without a reference; this one balances the Release
    // in the destructor.
    m_shapeInfo->AddRef();
    m_collisionShape = m_shapeInfo->CreateBulletShape(m_cci.m_margin, m_cci.m_bGimpact, !m_cci.m_bSoft);
    if (m_collisionShape != nullptr) {
      m_collisionShape->setLocalScaling(m_cci.m_scaling);
      if (m_cci.m_mass != 0.0f) {
        m_collisionShape->calculateLocalInertia(m_cci.m_mass, m_cci.m_localInertiaTensor);
      }
    }
  }
  m_cci.m_collisionShape = m_collisionShape;
  // This is still the original's body, fetched before the pointer is cleared so that its factors
  // can be read below.
  btRigidBody *oldbody = GetRigidBody();
  m_object = nullptr;
  CreateRigidbody();
  btRigidBody *body = GetRigidBody();
  if (body != nullptr) {
    if (m_cci.m_mass != 0.0f) {
      body->setMassProps(m_cci.m_mass, m_cci.m_localInertiaTensor * m_cci.m_inertiaFactor);
    }
    if (oldbody != nullptr) {
      // Factors and disabled sleeping may have been changed at run time and are not in the
      // settings, so they are copied from the body.
      body->setLinearFactor(oldbody->getLinearFactor());
      body->setAngularFactor(oldbody->getAngularFactor());
      if (oldbody->getActivationState() == DISABLE_DEACTIVATION) {
        body->setActivationState(DISABLE_DEACTIVATION);
      }
    }
  }
  // Sensors stay out until addSensorController enters them.
  if (!m_cci.m_bSensor && m_cci.m_physicsEnv != nullptr) {
    m_cci.m_physicsEnv->addPhysicsController(this);
  }
}

// Builds a fresh controller from the settings instead of copying this one. Supports shapes with a
// description, plain spheres and cones; others return null. The replica gets its own shape because
// each controller deletes its own, a new motion state the caller must set, and no registration.
PHY_IPhysicsController *CcdPhysicsController::GetReplica()
{
  CcdControllerSettings cinfo = m_cci;
  if (m_shapeInfo != nullptr) {
    cinfo.m_collisionShape = m_shapeInfo->CreateBulletShape(m_cci.m_margin, m_cci.m_bGimpact, !m_cci.m_bSoft);
  }
  else if (m_collisionShape != nullptr && m_collisionShape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    btSphereShape *orig = static_cast<btSphereShape *>(m_collisionShape);
    cinfo.m_collisionShape = new btSphereShape(*orig);
  }
  else if (m_collisionShape != nullptr && m_collisionShape->getShapeType() == CONE_SHAPE_PROXYTYPE) {
    btConeShape *orig = static_cast<btConeShape *>(m_collisionShape);
    cinfo.m_collisionShape = new btConeShape(*orig);
  }
  else {
    return nullptr;
  }
  cinfo.m_MotionState = new DefaultMotionState();
  cinfo.m_shapeInfo = m_shapeInfo;
  return new CcdPhysicsController(cinfo);
}

// Needs a non-null m_object. The old shape is dropped but not freed; DeleteShape does that if
// called beforehand.
bool CcdPhysicsController::ReplaceShape(btCollisionShape *newShape)
{
  m_object->setCollisionShape(newShape);
  m_collisionShape = newShape;
  m_cci.m_collisionShape = newShape;
  // A soft body's nodes were made from the old shape, so the body is built anew. The cleared flags
  // make CreateSoftbody map the mesh and place the nodes again.
  if (GetSoftBody() != nullptr && m_cci.m_physicsEnv != nullptr) {
    m_cci.m_physicsEnv->removePhysicsController(this);
    delete m_object;
    m_object = nullptr;
    m_softbodyMappingDone = false;
    m_prototypeTransformInitialized = false;
    m_softBodyTransformInitialized = false;
    delete m_bulletMotionState;
    CreateRigidbody();
    m_cci.m_physicsEnv->addPhysicsController(this);
  }
  if (m_cci.m_physicsEnv != nullptr) {
    btSoftRigidDynamicsWorld *world = m_cci.m_physicsEnv->getDynamicsWorld();
    btCollisionObjectArray &objects = world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); i++) {
      btCollisionObject *obj = objects[i];
      // Cached algorithms may still hold data of the former shape, so the pairs of each object
      // that uses the new one are cleaned. Without a broad-phase handle there are no pairs.
      if (obj->getCollisionShape() == newShape && obj->getBroadphaseHandle() != nullptr) {
        world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(obj->getBroadphaseHandle(),
                                                                               world->getDispatcher());
      }
    }
  }
  return true;
}

static void delete_collision_shape(btCollisionShape *shape)
{
  if (shape->isCompound()) {
    btCompoundShape *compound = static_cast<btCompoundShape *>(shape);
    for (int i = compound->getNumChildShapes() - 1; i >= 0; i--) {
      // Bullet's compound does not own its children, so they are freed first, nested compounds
      // included.
      delete_collision_shape(compound->getChildShape(i));
    }
  }
  else if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
    // The mesh shape does not free its mesh data either, and the pointer to it is lost once the
    // shape is gone.
    delete static_cast<btBvhTriangleMeshShape *>(shape)->getMeshInterface();
  }
  else if (shape->getShapeType() == GIMPACT_SHAPE_PROXYTYPE) {
    /* Each GImpact shape is made over its own index array. */
    delete static_cast<btGImpactMeshShape *>(shape)->getMeshInterface();
  }
  delete shape;
}

// Returns false when there is no shape, so a second call does no harm. The body still points at
// the freed shape: it must be deleted already, as in the destructor, or get a new one through
// ReplaceShape before the next step.
bool CcdPhysicsController::DeleteShape()
{
  if (m_collisionShape == nullptr) {
    return false;
  }
  delete_collision_shape(m_collisionShape);
  m_collisionShape = nullptr;
  m_cci.m_collisionShape = nullptr;
  return true;
}
