/* The physics records of one document object, read from its game settings, handed to the
 * core's conversion. Compound children wait for the second pass, when their root's compound
 * shape exists. */
#include "QV_GameSceneBuild.h"

#include "DV_ConvertPhysicsObject.h"
#include "DV_GameObject.h"
#include "DV_PhysicsObjectSettings.h"
#include "DV_QuorvixSceneConverter.h"
#include "DV_Scene.h"
#include "ListValue.h"
#include "PHY_BodySettings.h"
#include "PHY_SurfaceSettings.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>

namespace
{

/* Object.gameflag and gameflag2 bits of the game physics. */
enum : int {
  kDynamic = 0x1,
  kCompound = 0x2,
  kActor = 0x4,
  kMaterialPhysics = 0x40,
  kRotateFromNormal = 0x80,
  kAnisotropic = 0x100,
  kGhost = 0x200,
  kRigidBody = 0x400,
  kCollisionBounds = 0x800,
  kNoSleeping = 0x1000,
  kCollision = 0x10000,
  kSoftBody = 0x20000,
  kSensor = 0x80000,
};
enum : int { kLockX = 0x4, kLockY = 0x8, kLockZ = 0x10, kLockRotX = 0x20, kLockRotY = 0x40, kLockRotZ = 0x80 };
constexpr int kPhysicsBullet = 5;

Object *root_of(Object *ob)
{
  /* A cycle in a damaged document ends where it started. */
  Object *root = ob;
  // For A parented to B and B to A, the walk from A stops at B, the last object before it would
  // return to A. A cycle that does not contain ob is cut by the guard after 1000 steps.
  for (int guard = 0; root->parent != nullptr && root->parent != ob && guard < 1000; guard++) {
    root = root->parent;
  }
  return root;
}

/* The dynamic compound root whose body this object's shape joins, or null. */
Object *compound_root(Object *ob)
{
  Object *root = root_of(ob);
  if (root == ob || !(ob->gameflag & kCompound)) {
    return nullptr;
  }
  const int flags = root->gameflag;
  // All three flags are required: without kCollision the root is turned away by
  // DV_ConvertPhysicsObject, and there would be no body to join.
  return ((flags & kCompound) && (flags & kDynamic) && (flags & kCollision)) ? root : nullptr;
}

bool has_compound_children(Object *ob, DV_QuorvixSceneConverter *converter, DV_Scene *scene)
{
  // A compound root has no parent and is dynamic, the same terms compound_root sets, so root and
  // child agree on whether they belong together.
  if (ob->parent != nullptr || !(ob->gameflag & kCompound) || !(ob->gameflag & kDynamic)) {
    return false;
  }
  CListValue *objects = scene->GetObjectList();
  for (int i = 0; i < objects->Count(); i++) {
    Object *other = static_cast<DV_GameObject *>(objects->ElementAt(i))->GetDocumentObject();
    // Children that will not be converted, for lack of kCollision or of a game object, must not
    // make the root a compound.
    if (other != nullptr && other != ob && (other->gameflag & kCollision) && compound_root(other) == ob &&
        converter->FindGameObject(other) != nullptr)
    {
      return true;
    }
  }
  return false;
}

/* The mesh's local box: centre and full size per axis; a unit box without vertices. */
void mesh_box(Object *ob, float centre[3], float size[3])
{
  Mesh *me = ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
  if (me == nullptr || me->totvert == 0 || me->mvert == nullptr) {
    // Centre 0 and size 2 span -1 to 1 on each axis.
    for (int c = 0; c < 3; c++) {
      centre[c] = 0.0f;
      size[c] = 2.0f;
    }
    return;
  }
  float lo[3], hi[3];
  for (int c = 0; c < 3; c++) {
    lo[c] = hi[c] = me->mvert[0].co[c];
  }
  for (int v = 1; v < me->totvert; v++) {
    for (int c = 0; c < 3; c++) {
      lo[c] = std::min(lo[c], me->mvert[v].co[c]);
      hi[c] = std::max(hi[c], me->mvert[v].co[c]);
    }
  }
  for (int c = 0; c < 3; c++) {
    // An axis running from -1 to 3 gets centre 1 and size 4.
    centre[c] = (lo[c] + hi[c]) / 2.0f;
    size[c] = hi[c] - lo[c];
  }
}

} // namespace

// An object is converted in one of the two passes and skipped in the other. The settings are
// gathered in three local records, and the overload that takes those records does the conversion.
void DV_ConvertPhysicsObject(DV_GameObject *object, Object *ob, DV_Scene *scene, int active_layers,
                             int physics_type, DV_QuorvixSceneConverter *converter,
                             bool compound_children_pass)
{
  if (ob == nullptr || physics_type != kPhysicsBullet || !(ob->gameflag & kCollision) ||
      object->GetPhysicsController() != nullptr)
  {
    return;
  }
  Object *root = compound_root(ob);
  // A root that has no game object cannot be joined, so its child is converted on its own in the
  // first pass.
  DV_GameObject *root_object = root != nullptr ? converter->FindGameObject(root) : nullptr;
  const bool compound_child = root_object != nullptr;
  if (compound_child != compound_children_pass) {
    return;
  }
  const int flags = ob->gameflag;
  DV_PhysicsObjectSettings objprop;
  objprop.m_dyna = (flags & kDynamic) != 0;
  objprop.m_softbody = (flags & kSoftBody) != 0;
  objprop.m_angular_rigidbody = (flags & kRigidBody) != 0;
  objprop.m_sensor = (flags & kSensor) != 0;
  /* Sensors move with their object and never react. */
  if (objprop.m_sensor) {
    objprop.m_dyna = false;
    objprop.m_softbody = false;
    objprop.m_angular_rigidbody = false;
  }
  // Despite the field names, the radius comes from inertia, and the body's inertia further down
  // comes from formfactor.
  objprop.m_radius = ob->inertia;
  // One shared layer bit is enough: layers 0x5 against active layers 0x4 leave 0x4, so the object
  // counts as active.
  objprop.m_in_active_layer = (ob->lay & active_layers) != 0;
  objprop.m_ghost = (flags & kGhost) != 0 || objprop.m_sensor;
  objprop.m_isactor = (flags & kActor) != 0;
  objprop.m_disableSleeping = (flags & kNoSleeping) != 0;
  objprop.m_isCompoundChild = compound_child;
  objprop.m_dynamic_parent = root_object;
  objprop.m_hasCompoundChildren = !compound_child && has_compound_children(ob, converter, scene);
  objprop.m_lockXaxis = (ob->gameflag2 & kLockX) != 0;
  objprop.m_lockYaxis = (ob->gameflag2 & kLockY) != 0;
  objprop.m_lockZaxis = (ob->gameflag2 & kLockZ) != 0;
  objprop.m_lockXRotaxis = (ob->gameflag2 & kLockRotX) != 0;
  objprop.m_lockYRotaxis = (ob->gameflag2 & kLockRotY) != 0;
  objprop.m_lockZRotaxis = (ob->gameflag2 & kLockRotZ) != 0;
  objprop.m_margin = ob->margin;
  objprop.m_contactProcessingThreshold = ob->m_contactProcessingThreshold;

  /* Without bounds of their own, moving objects are spheres of their radius and the others
   * their triangle mesh. */
  if (flags & kCollisionBounds) {
    objprop.m_boundclass = ob->boundtype;
  }
  else {
    // m_dyna is read after the sensor reset, so a sensor without its own bounds gets the triangle
    // mesh; a soft body gets it too, even when dynamic.
    objprop.m_boundclass = (objprop.m_dyna && !objprop.m_softbody) ? DV_BOUND_SPHERE : DV_BOUND_MESH;
  }
  float centre[3], size[3];
  mesh_box(ob, centre, size);
  if (objprop.m_boundclass == DV_BOUND_CYLINDER || objprop.m_boundclass == DV_BOUND_CONE) {
    // The round shapes take z as their height: a box of 2 by 4 by 6 gives radius 2 and height 6.
    objprop.m_boundobject.c.m_radius = std::max(size[0], size[1]) / 2.0f;
    objprop.m_boundobject.c.m_height = size[2];
  }
  else {
    for (int c = 0; c < 3; c++) {
      objprop.m_boundobject.box.m_center[c] = centre[c];
      objprop.m_boundobject.box.m_extends[c] = size[c];
    }
  }

  PHY_BodySettings body;
  body.m_mass = ob->mass;
  body.m_inertia = ob->formfactor;
  // The document stores damping, the body takes its complement: damping 0.04 gives 0.96.
  body.m_lin_drag = 1.0 - ob->damping;
  body.m_ang_drag = 1.0 - ob->rdamping;
  for (int c = 0; c < 3; c++) {
    body.m_friction_scaling[c] = ob->anisotropicFriction[c];
  }
  body.m_do_anisotropic = (flags & kAnisotropic) != 0;
  body.m_clamp_vel_min = ob->min_vel;
  body.m_clamp_vel_max = ob->max_vel;
  body.m_do_fh = (flags & kMaterialPhysics) != 0;
  body.m_do_rot_fh = (flags & kRotateFromNormal) != 0;

  /* The material's own physics settings are not in its record yet: the defaults stand. */
  PHY_SurfaceSettings surface;

  // Only the first mesh is handed on; an object without meshes passes null.
  RAS_MeshObject *meshobj = object->GetMeshCount() > 0 ? object->GetMesh(0) : nullptr;
  // The records are locals, so their addresses are valid only until this call returns.
  DV_ConvertPhysicsObject(object, meshobj, nullptr, scene, &body, &surface, &objprop);
}
