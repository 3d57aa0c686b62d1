/*
 * Turns an object's physics settings into a Bullet collision shape and a controller, and can later
 * rebuild a mesh shape in place. The conversion checks the numbers, makes a motion state and a
 * reference-counted shape description, and builds the shape for the bound class. A compound child
 * then joins the shape of its parent and gets no controller, while other objects get a controller
 * linked to their scene node. A compound parent must therefore be converted before its children.
 * The rebuild reuses the description and settings kept by the controller.
 */
#include "DV_ConvertPhysicsObject.h"

#include "CcdPhysicsEnvironment.h"
#include "CcdShapeDescription.h"
#include "DV_BulletPhysicsController.h"
#include "DV_ClientObjectInfo.h"
#include "DV_GameObject.h"
#include "DV_MotionState.h"
#include "DV_PhysicsObjectSettings.h"
#include "DV_Scene.h"
#include "PHY_BodySettings.h"
#include "PHY_SurfaceSettings.h"
#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"

#include "btBulletDynamicsCommon.h"

#include <cmath>
#include <cstdio>

namespace
{

// Infinities are refused as well as NaN, and an empty list passes.
bool finite_all(std::initializer_list<double> values)
{
  for (double v : values) {
    if (!std::isfinite(v)) {
      return false;
    }
  }
  return true;
}

/* Values a hand-made document may hold that would put NaN into the world. */
bool settings_finite(const PHY_BodySettings &body, const PHY_SurfaceSettings &surface,
                     const DV_PhysicsObjectSettings &obj)
{
  // The whole set is checked whatever the bound class is, so a bad box size stops a sphere too.
  return finite_all({body.m_mass, body.m_inertia, body.m_lin_drag, body.m_ang_drag,
                     body.m_friction_scaling[0], body.m_friction_scaling[1],
                     body.m_friction_scaling[2], body.m_clamp_vel_min, body.m_clamp_vel_max,
                     surface.m_restitution, surface.m_friction, surface.m_fh_spring,
                     surface.m_fh_damping, surface.m_fh_distance, obj.m_radius, obj.m_margin,
                     obj.m_boundobject.box.m_extends[0], obj.m_boundobject.box.m_extends[1],
                     obj.m_boundobject.box.m_extends[2]});
}

bool vertices_finite(const CcdShapeDescription *shapeInfo)
{
  // The array is flat, one number per element, so the loop tests coordinates and not points. An
  // empty array passes.
  for (int i = 0; i < shapeInfo->m_vertexArray.size(); i++) {
    if (!std::isfinite(shapeInfo->m_vertexArray[i])) {
      return false;
    }
  }
  return true;
}

void report_not_finite(DV_GameObject *gameobj, const char *what)
{
  const char *name = gameobj->ValueName().Text();
  // Printing a null pointer with %s is undefined, so a missing name is shown as an empty one.
  std::fprintf(stderr, "Physics: object \"%s\" has %s that is not a number; it gets no body\n",
               name != nullptr ? name : "", what);
}

btVector3 to_bt(const MT_Vector3 &v)
{
  return btVector3(float(v[0]), float(v[1]), float(v[2]));
}

btMatrix3x3 to_bt(const MT_Mat3 &m)
{
  // The Bullet constructor takes its nine numbers row by row, which is the order they are read in
  // here.
  return btMatrix3x3(float(m[0][0]), float(m[0][1]), float(m[0][2]), float(m[1][0]), float(m[1][1]),
                     float(m[1][2]), float(m[2][0]), float(m[2][1]), float(m[2][2]));
}

/* The touch sensors compare material names without their two-letter prefix. */
void *material_name_without_prefix(RAS_MeshObject *meshobj)
{
  if (meshobj == nullptr) {
    return nullptr;
  }
  RAS_MeshMaterialEntry *entry = meshobj->GetMaterialEntry(0);
  if (entry == nullptr || entry->m_bucket == nullptr) {
    return nullptr;
  }
  const TextString &name = entry->m_bucket->GetBucketMaterial()->GetMaterialName();
  if (name.Length() == 0 || name.Text() == nullptr) {
    return nullptr;
  }
  // The result points into the material's own text and is not a copy, so it must not be freed and
  // lasts no longer than that text. "MAStone" gives "Stone", and a name of one letter gives an
  // empty string, because the offset never passes the end.
  return const_cast<char *>(name.Text() + (name.Length() >= 2 ? 2 : name.Length()));
}

} // namespace

void DV_ConvertPhysicsObject(DV_GameObject *gameobj, RAS_MeshObject *meshobj, DerivedMesh *dm,
                             DV_Scene *kxscene, PHY_BodySettings *shapeprops,
                             PHY_SurfaceSettings *smmaterial, DV_PhysicsObjectSettings *objprop)
{
  // The cast gives null for a missing environment and for one of another kind. Both this test and
  // the number check come before the first allocation, so these early returns have nothing to
  // free.
  CcdPhysicsEnvironment *env = dynamic_cast<CcdPhysicsEnvironment *>(kxscene->GetPhysicsEnvironment());
  SG_Node *node = gameobj->GetNode();
  if (env == nullptr || node == nullptr) {
    return;
  }
  if (!settings_finite(*shapeprops, *smmaterial, *objprop)) {
    report_not_finite(gameobj, "a mass, size or damping");
    return;
  }
  const bool isbulletdyna = objprop->m_dyna;
  const bool isbulletsensor = objprop->m_sensor;
  const bool isbulletsoftbody = objprop->m_softbody;
  // From here to the building of the controller, this function owns the motion state and one
  // reference to the description. Each early return has to give both back.
  DV_MotionState *motionstate = new DV_MotionState(node);
  CcdShapeDescription *shapeInfo = new CcdShapeDescription();
  CcdControllerSettings ci;

  // The flags are or-ed in, which keeps those the settings start with.
  ci.m_collisionFlags |= isbulletdyna ? 0 : btCollisionObject::CF_STATIC_OBJECT;
  ci.m_collisionFlags |= objprop->m_ghost ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  ci.m_MotionState = motionstate;
  ci.m_gravity.setValue(0.0f, 0.0f, 0.0f);
  // Bullet takes a mass of 0 to mean a body that forces cannot move, so a mass set on a
  // non-dynamic object is ignored.
  ci.m_mass = isbulletdyna ? float(shapeprops->m_mass) : 0.0f;
  ci.m_clamp_vel_min = float(shapeprops->m_clamp_vel_min);
  ci.m_clamp_vel_max = float(shapeprops->m_clamp_vel_max);
  ci.m_margin = float(objprop->m_margin);
  // The sphere uses this radius as it stands; the cone case replaces it with its own.
  shapeInfo->m_radius = float(objprop->m_radius);
  // Each axis gets a third of the mass: a mass of 3 gives (1, 1, 1), and a static object gets
  // zeros.
  ci.m_localInertiaTensor.setValue(ci.m_mass / 3.0f, ci.m_mass / 3.0f, ci.m_mass / 3.0f);

  // Bullet's usual triangle mesh shape is meant for bodies that stay still, so meshes that move or
  // sense ask for the GImpact kind. Soft bodies are left out because they are built from the mesh
  // in another way.
  const bool bm_gimpact = (isbulletdyna || isbulletsensor) && !isbulletsoftbody;
  btCollisionShape *bm = nullptr;
  // Captured by reference, so it releases the description that shapeInfo names at the time of the
  // call, including a shared one taken by take_mesh. It does not delete the collision shape.
  auto give_up = [&]() {
    delete motionstate;
    shapeInfo->Release();
  };
  /* A static mesh shares the description made for its first user; a hull never does. */
  auto take_mesh = [&](bool polytope) {
    // When a description for this mesh is found, the fresh one is dropped and a new reference to
    // the found one takes its place. Either way shapeInfo holds exactly one reference to release.
    // On false the caller must still call give_up.
    CcdShapeDescription *shared = CcdShapeDescription::FindMesh(meshobj, dm, polytope);
    if (shared != nullptr) {
      shapeInfo->Release();
      shapeInfo = shared->AddRef();
    }
    else if (!shapeInfo->SetMesh(meshobj, dm, polytope)) {
      return false;
    }
    // Runs for a shared description too, so each object that uses a bad mesh is reported by its
    // own name.
    if (!vertices_finite(shapeInfo)) {
      report_not_finite(gameobj, "a collision mesh");
      return false;
    }
    return true;
  };
  switch (objprop->m_boundclass) {
    case DV_BOUND_BOX:
      // Bullet wants half sizes, and the sign of an extent is dropped: an extent of -4 becomes 2.
      shapeInfo->m_halfExtend.setValue(std::fabs(objprop->m_boundobject.box.m_extends[0]) / 2.0f,
                                       std::fabs(objprop->m_boundobject.box.m_extends[1]) / 2.0f,
                                       std::fabs(objprop->m_boundobject.box.m_extends[2]) / 2.0f);
      shapeInfo->m_shapeType = PHY_SHAPE_BOX;
      bm = shapeInfo->CreateBulletShape(ci.m_margin, false, true);
      break;
    case DV_BOUND_SPHERE:
      shapeInfo->m_shapeType = PHY_SHAPE_SPHERE;
      bm = shapeInfo->CreateBulletShape(ci.m_margin, false, true);
      break;
    case DV_BOUND_CYLINDER:
      // The height lies along Z and is halved like the box: radius 0.5 and height 2 give (0.5,
      // 0.5, 1).
      shapeInfo->m_halfExtend.setValue(objprop->m_boundobject.c.m_radius, objprop->m_boundobject.c.m_radius,
                                       objprop->m_boundobject.c.m_height / 2.0f);
      shapeInfo->m_shapeType = PHY_SHAPE_CYLINDER;
      bm = shapeInfo->CreateBulletShape(ci.m_margin, false, true);
      break;
    case DV_BOUND_CONE:
      shapeInfo->m_radius = objprop->m_boundobject.c.m_radius;
      shapeInfo->m_height = objprop->m_boundobject.c.m_height;
      shapeInfo->m_shapeType = PHY_SHAPE_CONE;
      bm = shapeInfo->CreateBulletShape(ci.m_margin, false, true);
      break;
    case DV_BOUND_MESH:
      if (!take_mesh(false)) {
        give_up();
        return;
      }
      if (isbulletsoftbody) {
        // The description is given the square of the setting, so 0.1 is passed on as 0.01. It is
        // set before the shape is created from the description.
        shapeInfo->SetWeldingThreshold(objprop->m_soft_welding * objprop->m_soft_welding);
      }
      // DV_ReinstancePhysicsMesh repeats these three arguments from the stored settings, so a
      // change here has to be made there as well.
      bm = shapeInfo->CreateBulletShape(ci.m_margin, bm_gimpact, !isbulletsoftbody);
      break;
    case DV_BOUND_POLYTOPE:
      if (!take_mesh(true)) {
        give_up();
        return;
      }
      bm = shapeInfo->CreateBulletShape(ci.m_margin, false, true);
      break;
    default:
      // A bound class without a case above leaves the object without a body.
      give_up();
      return;
  }
  // No shape could be made, for example from a mesh without collider polygons, so the object stays
  // without a controller.
  if (bm == nullptr) {
    give_up();
    return;
  }

  // A child whose parent pointer is null skips this block and becomes a body of its own.
  if (objprop->m_isCompoundChild && objprop->m_dynamic_parent != nullptr) {
    DV_BulletPhysicsController *parentCtrl =
        dynamic_cast<DV_BulletPhysicsController *>(objprop->m_dynamic_parent->GetPhysicsController());
    btRigidBody *rigidbody = parentCtrl != nullptr ? parentCtrl->GetRigidBody() : nullptr;
    btCollisionShape *parentShape = rigidbody != nullptr ? rigidbody->getCollisionShape() : nullptr;
    // A non-null parentShape implies a non-null parentCtrl, so the last test may follow the
    // pointer. The order of the tests matters.
    if (parentShape == nullptr || !parentShape->isCompound() || parentCtrl->GetShapeInfo() == nullptr) {
      /* No compound to join: the shape would belong to nothing. */
      delete bm;
      give_up();
      return;
    }
    btCompoundShape *compoundShape = static_cast<btCompoundShape *>(parentShape);
    SG_Node *parentNode = objprop->m_dynamic_parent->GetNode();
    const MT_Vector3 pscale = parentNode->GetWorldScaling();
    // The child is placed in the unscaled space of its parent, so the parent's world scale is
    // divided out of both size and offset. With an unrotated parent at x = 1 and scale 2, a child
    // at x = 5 and scale 1 gets a relative scale of 0.5 and an offset of (5 - 1) / 2 = 2.
    const MT_Vector3 s(1.0 / pscale[0], 1.0 / pscale[1], 1.0 / pscale[2]);
    const MT_Vector3 ownscale = node->GetWorldScaling();
    const MT_Vector3 relativeScale(ownscale[0] * s[0], ownscale[1] * s[1], ownscale[2] * s[2]);
    // For a pure rotation the transpose is the inverse, and it turns world directions into the
    // parent's axes.
    const MT_Mat3 invRot = parentNode->GetWorldRotation().transposed();
    const MT_Vector3 delta = node->GetWorldLocation() - parentNode->GetWorldLocation();
    const MT_Vector3 relativePos = invRot * MT_Vector3(delta[0] * s[0], delta[1] * s[1], delta[2] * s[2]);
    const MT_Mat3 relativeRot = invRot * node->GetWorldRotation();
    shapeInfo->m_childScale = to_bt(relativeScale);
    bm->setLocalScaling(shapeInfo->m_childScale);
    shapeInfo->m_childTrans.setOrigin(to_bt(relativePos));
    shapeInfo->m_childTrans.setBasis(to_bt(relativeRot));
    // The child goes into both the parent's description and its live Bullet shape, with the same
    // transform. Keep the two in step.
    parentCtrl->GetShapeInfo()->AddShape(shapeInfo);
    compoundShape->addChildShape(shapeInfo->m_childTrans, bm);
    // The new child changes how the mass is spread but not its amount. Bullet stores the inverse,
    // so 0.5 stands for a mass of 2, and an inverse of 0 must not be divided by.
    if (!rigidbody->isStaticOrKinematicObject() && rigidbody->getInvMass() != 0.0f) {
      const btScalar mass = 1.0f / rigidbody->getInvMass();
      btVector3 inertia;
      compoundShape->calculateLocalInertia(mass, inertia);
      rigidbody->setMassProps(mass, inertia);
    }
    shapeInfo->Release();
    // A child has no body that could move its node, so its motion state is not needed.
    delete motionstate;
    return;
  }

  // The parent's own shape becomes the first child of a compound, even before there are other
  // children. Without this wrapping, the children converted later would fail the isCompound test
  // above.
  if (objprop->m_hasCompoundChildren) {
    CcdShapeDescription *compoundShapeInfo = new CcdShapeDescription();
    compoundShapeInfo->m_shapeType = PHY_SHAPE_COMPOUND;
    compoundShapeInfo->AddShape(shapeInfo);
    btCompoundShape *compoundShape = new btCompoundShape();
    compoundShape->addChildShape(shapeInfo->m_childTrans, bm);
    shapeInfo->Release();
    // From here shapeInfo names the compound's description, so the single Release further down
    // fits both kinds of object.
    shapeInfo = compoundShapeInfo;
    bm = compoundShape;
  }

  ci.m_collisionShape = bm;
  ci.m_shapeInfo = shapeInfo;
  ci.m_friction = float(smmaterial->m_friction);
  ci.m_restitution = float(smmaterial->m_restitution);
  ci.m_physicsEnv = env;
  // The settings hold the share of speed that is kept while Bullet wants the share that is lost:
  // 0.96 becomes a damping of 0.04.
  ci.m_linearDamping = float(1.0 - shapeprops->m_lin_drag);
  ci.m_angularDamping = float(1.0 - shapeprops->m_ang_drag);
  // A setting of 0.4 gives a factor of 1, and 0.8 gives 2.
  ci.m_inertiaFactor = float(shapeprops->m_inertia / 0.4);
  ci.m_do_anisotropic = shapeprops->m_do_anisotropic;
  ci.m_anisotropicFriction.setValue(float(shapeprops->m_friction_scaling[0]),
                                    float(shapeprops->m_friction_scaling[1]),
                                    float(shapeprops->m_friction_scaling[2]));
  ci.m_do_fh = shapeprops->m_do_fh;
  ci.m_do_rot_fh = shapeprops->m_do_rot_fh;
  ci.m_fh_damping = float(smmaterial->m_fh_damping);
  ci.m_fh_distance = float(smmaterial->m_fh_distance);
  ci.m_fh_normal = smmaterial->m_fh_normal;
  ci.m_fh_spring = float(smmaterial->m_fh_spring);
  ci.m_radius = float(objprop->m_radius);
  ci.m_soft_linStiff = objprop->m_soft_linStiff;
  ci.m_soft_angStiff = objprop->m_soft_angStiff;
  ci.m_soft_volume = objprop->m_soft_volume;
  ci.m_soft_viterations = objprop->m_soft_viterations;
  ci.m_soft_piterations = objprop->m_soft_piterations;
  ci.m_soft_diterations = objprop->m_soft_diterations;
  ci.m_soft_citerations = objprop->m_soft_citerations;
  for (int i = 0; i < 6; i++) {
    ci.m_soft_cluster[i] = objprop->m_soft_cluster[i];
  }
  for (int i = 0; i < 12; i++) {
    ci.m_soft_coefficients[i] = objprop->m_soft_coefficients[i];
  }
  ci.m_soft_collisionflags = objprop->m_soft_collisionflags;
  ci.m_soft_numclusteriterations = objprop->m_soft_numclusteriterations;
  ci.m_gamesoftFlag = objprop->m_gamesoftFlag;
  /* Five filter bits: default 1, static 2, kinematic 4, debris 8, sensor 16. */
  if (isbulletsensor) {
    ci.m_collisionFilterGroup = 16;
    ci.m_collisionFilterMask = 15;
  }
  else if (isbulletdyna) {
    ci.m_collisionFilterGroup = 1;
    ci.m_collisionFilterMask = 31;
  }
  else {
    ci.m_collisionFilterGroup = 2;
    ci.m_collisionFilterMask = 29;
  }
  // A dynamic object without the angular setting still gets a body, but is not marked as rigid.
  ci.m_bRigid = objprop->m_dyna && objprop->m_angular_rigidbody;
  ci.m_contactProcessingThreshold = objprop->m_contactProcessingThreshold;
  ci.m_bSoft = objprop->m_softbody;
  ci.m_bSensor = isbulletsensor;
  ci.m_bGimpact = bm_gimpact;
  ci.m_scaling = to_bt(gameobj->GetWorldScaling());

  DV_BulletPhysicsController *physicscontroller =
      new DV_BulletPhysicsController(ci, isbulletdyna, isbulletsensor, objprop->m_hasCompoundChildren);
  // Drops the reference this function held; the controller was handed the description through the
  // settings.
  shapeInfo->Release();
  gameobj->SetPhysicsController(physicscontroller, isbulletdyna);
  // A soft body was asked for, yet the controller ended up without one. The object still works as
  // a rigid body, so this is reported and the setup goes on.
  if (isbulletsoftbody && physicscontroller->GetSoftBody() == nullptr &&
      (objprop->m_boundclass == DV_BOUND_MESH || objprop->m_boundclass == DV_BOUND_POLYTOPE))
  {
    const char *name = gameobj->ValueName().Text();
    std::fprintf(stderr,
                 "Physics: object \"%s\" has a mesh no soft body can be made of; it is a rigid "
                 "body\n",
                 name != nullptr ? name : "");
  }
  // Sensors are not put into the world here, nor are objects on inactive layers. The rest of the
  // setup still runs for them, so that they can be added later.
  if (!isbulletsensor && objprop->m_in_active_layer) {
    env->addPhysicsController(physicscontroller);
  }
  physicscontroller->SetClientInfo(gameobj->GetClientInfo());
  btRigidBody *rbody = physicscontroller->GetRigidBody();
  if (rbody != nullptr) {
    // A factor of 0 stops movement along or around that axis and 1 leaves it free. The locks count
    // just for objects with the angular setting.
    if (objprop->m_angular_rigidbody) {
      rbody->setLinearFactor(btVector3(objprop->m_lockXaxis ? 0.0f : 1.0f, objprop->m_lockYaxis ? 0.0f : 1.0f,
                                       objprop->m_lockZaxis ? 0.0f : 1.0f));
      rbody->setAngularFactor(btVector3(objprop->m_lockXRotaxis ? 0.0f : 1.0f,
                                        objprop->m_lockYRotaxis ? 0.0f : 1.0f,
                                        objprop->m_lockZRotaxis ? 0.0f : 1.0f));
    }
    if (objprop->m_disableSleeping) {
      // Bullet puts resting bodies to sleep, and this state keeps the body awake for good.
      rbody->setActivationState(DISABLE_DEACTIVATION);
    }
  }
  // Reached by objects that are not compound children. With no parent, or one whose controller is
  // of another kind, the link is set to null.
  physicscontroller->SetParentCtrl(
      objprop->m_dynamic_parent != nullptr ?
          dynamic_cast<DV_BulletPhysicsController *>(objprop->m_dynamic_parent->GetPhysicsController()) :
          nullptr);
  DV_ClientObjectInfo *info = gameobj->GetClientInfo();
  if (info != nullptr) {
    // The kind is a sum of bits: 1 for an actor, 4 for a sensor, 5 for both and 0 for neither.
    info->m_kind = (objprop->m_isactor ? 1 : 0) + (isbulletsensor ? 4 : 0);
    info->m_auxiliary = material_name_without_prefix(meshobj);
  }
  // The node and the controller are linked both ways.
  node->AddController(physicscontroller);
  physicscontroller->SetObject(node);
}

bool DV_ReinstancePhysicsMesh(DV_GameObject *gameobj, DV_GameObject *from_gameobj, RAS_MeshObject *from_meshobj)
{
  DV_BulletPhysicsController *ctrl = dynamic_cast<DV_BulletPhysicsController *>(gameobj->GetPhysicsController());
  // Rebuilding works for triangle meshes alone; any other shape type is refused before anything
  // changes.
  if (ctrl == nullptr || ctrl->GetShapeInfo() == nullptr || ctrl->GetShapeInfo()->m_shapeType != PHY_SHAPE_MESH) {
    return false;
  }
  // This is the controller's own description and not a copy. Static objects may share it, as
  // take_mesh above shows.
  CcdShapeDescription *shapeInfo = ctrl->GetShapeInfo();
  // With no source given, the object is rebuilt from its own mesh.
  if (from_gameobj == nullptr && from_meshobj == nullptr) {
    from_gameobj = gameobj;
  }
  /* The physics side knows no game objects: the object's first mesh stands for it. */
  if (from_meshobj == nullptr && from_gameobj != nullptr && from_gameobj->GetMeshCount() > 0) {
    from_meshobj = from_gameobj->GetMesh(0);
  }
  if (!shapeInfo->UpdateMesh(from_gameobj, from_meshobj)) {
    return false;
  }
  const CcdControllerSettings &ci = ctrl->GetConstructionInfo();
  // The stored margin and kind are used again, so the new shape behaves like the one it replaces.
  btCollisionShape *bm = shapeInfo->CreateBulletShape(ci.m_margin, ci.m_bGimpact, !ci.m_bSoft);
  /* A mesh left without collider polygons keeps its old shape: a body without one would
   * break the world's next step. */
  if (bm == nullptr) {
    return false;
  }
  // The old shape goes once its replacement exists, so each failure above leaves the body as it
  // was.
  ctrl->DeleteShape();
  ctrl->ReplaceShape(bm);
  return true;
}
