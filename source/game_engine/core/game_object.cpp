/*
 * Ties a game object to its scene-graph node, physics body, graphic controller and mesh slots, and
 * keeps them in step. Setters write the node's local transform and, for a root object, the body as
 * well; world values follow once the node's world is updated, so a write needs an UpdateWorldNow
 * or a scene-graph update after it. Changes then reach physics through the transform callbacks and
 * the renderer through the drawing matrix that the mesh slots point at. Node and body can both be
 * missing, as on a fresh replica, so they are tested before use.
 */
#include "DV_GameObject.h"
#include "DV_IPhysicsController.h"
#include "PHY_IGraphicController.h"

#include "DV_ClientObjectInfo.h"
#include "DV_EulerRotation.h"
#include "DV_ParentRelations.h"
#include "DV_Scene.h"
#include "ListValue.h"
#include "SCA_IActuator.h"
#include "SCA_ISensor.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"
#include "SG_Controller.h"
#include "object_types.h"

#include <cmath>
#include <cstdio>

// The node gets this object as its client object and the scene as its client info. Both are stored
// untyped: GetScene casts the client info back to DV_Scene, and the parent and child walks cast
// the client object back to DV_GameObject, so nothing else may be put there.
DV_GameObject::DV_GameObject(void *scene, const SG_CallbackSet &callbacks)
{
  m_client_info = new DV_ClientObjectInfo(DV_ClientObjectInfo::ACTOR, this);
  m_exempt = false;
  m_node = new SG_Node(this, scene, callbacks);
  m_node->AttachRelation(new DV_NormalParentRelation);
  // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so this starts as the identity and
  // can be read before the first rebuild.
  for (int i = 0; i < 16; i++) {
    m_drawing_matrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
  }
}

/* Everything but the mesh slots, which the replica gets when its meshes register it. */
DV_GameObject::DV_GameObject(const DV_GameObject &other)
    : SCA_IObject(other), m_dynamic(other.m_dynamic), m_client_info(other.m_client_info),
      m_text(other.m_text), m_layer(other.m_layer), m_meshes(other.m_meshes),
      m_document_object(other.m_document_object),
      m_document_group_object(other.m_document_group_object),
      m_dynamics_suspended(other.m_dynamics_suspended),
      m_use_object_color(other.m_use_object_color), m_negative_scaling(other.m_negative_scaling),
      m_object_color(other.m_object_color), m_visible(other.m_visible), m_culled(other.m_culled),
      m_occluder(other.m_occluder), m_physics_controller(other.m_physics_controller),
      m_graphic_controller(other.m_graphic_controller), m_ray_property(other.m_ray_property),
      m_ray_xray(other.m_ray_xray), m_ray_hit_object(other.m_ray_hit_object),
      m_node(other.m_node), m_deformable(other.m_deformable),
      m_attribute_dict(other.m_attribute_dict)
{
  // Until PrepareReplica has run, the copy still holds the original's client info, graphic
  // controller, node and dictionary pointers. Deleting it in that state would free things the
  // original uses.
  for (int i = 0; i < 16; i++) {
    m_drawing_matrix[i] = other.m_drawing_matrix[i];
  }
}

DV_GameObject::~DV_GameObject()
{
  // The mesh slots hold a pointer to m_drawing_matrix inside this object, so they have to go
  // before its memory does.
  RemoveMeshes();
  delete m_graphic_controller;
  delete m_client_info;
  // The node is not deleted here and may outlive the object. Its controllers are told to drop the
  // node, and its client object becomes null, which GetParent and the child walks take as a node
  // without an object and step over.
  if (m_node != nullptr) {
    for (SG_Controller *controller : m_node->GetControllers()) {
      controller->ClearNode();
    }
    m_node->SetClientObject(nullptr);
  }
  if (m_attribute_dict != nullptr) {
    // Scripts can still hold this dictionary through attrDict. Clearing it first releases the
    // stored values now, even if such a reference keeps the empty dictionary alive.
    PyDict_Clear(m_attribute_dict);
    Py_DECREF(m_attribute_dict);
  }
}

bool DV_GameObject::ForgetObject(SCA_IObject *object)
{
  bool forgot = false;
  for (SCA_ISensor *sensor : m_sensors) {
    // The call stands left of the || so that it runs for each sensor. With forgot first, the loop
    // would stop calling ForgetObject after the first sensor that returned true.
    forgot = sensor->ForgetObject(object) || forgot;
  }
  return forgot;
}

PyObject *DV_GameObject::ReprText()
{
  return PyUnicode_FromStringAndSize(m_name.Text() ? m_name.Text() : "", m_name.Length());
}

// Turns the member-wise copy into an object of its own. Body, graphic controller and node are set
// to null rather than shared, since the destructor deletes the graphic controller and clears the
// node's client object. Until the replica is given a node, its transform getters return neutral
// values and its transform setters do nothing.
void DV_GameObject::PrepareReplica()
{
  CValue::PrepareReplica();
  m_physics_controller = nullptr;
  m_graphic_controller = nullptr;
  m_node = nullptr;
  DV_ClientObjectInfo *source_info = m_client_info;
  // The info is duplicated and then pointed at the replica, because the ray tests find the object
  // they hit through m_gameobject, and each destructor deletes its own info.
  m_client_info = new DV_ClientObjectInfo(*source_info);
  m_client_info->m_gameobject = this;
  m_state = 0;
  if (m_attribute_dict != nullptr) {
    // PyDict_Copy is shallow: the replica gets its own dictionary, but the values in it are the
    // same Python objects as the original's. The original keeps its reference to the old
    // dictionary.
    m_attribute_dict = PyDict_Copy(m_attribute_dict);
  }
}

CValue *DV_GameObject::MakeReplica()
{
  DV_GameObject *replica = new DV_GameObject(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  return replica;
}

void DV_GameObject::RelinkLogic(const std::map<SCA_IObject *, SCA_IObject *> &object_map)
{
  for (SCA_ISensor *sensor : m_sensors) {
    sensor->RetargetObjects(object_map);
  }
  for (SCA_IActuator *actuator : m_actuators) {
    actuator->RetargetObjects(object_map);
  }
}

DV_Scene *DV_GameObject::GetScene() const
{
  return m_node != nullptr ? static_cast<DV_Scene *>(m_node->GetClientInfo()) : nullptr;
}

// Creates the dictionary on first use and returns a borrowed pointer, which is null if Python
// could not allocate it. Code that just wants to look something up uses GetAttributeDictionary
// instead, so that reading does not create one.
PyObject *DV_GameObject::EnsureAttributeDictionary()
{
  if (m_attribute_dict == nullptr) {
    m_attribute_dict = PyDict_New();
  }
  return m_attribute_dict;
}

// Without a node the transform getters return the origin, the identity rotation or a scaling of
// one, so callers can multiply by the results without a test of their own.
MT_Point3 DV_GameObject::GetWorldLocation() const
{
  return m_node != nullptr ? m_node->GetWorldLocation() : MT_Point3(0.0, 0.0, 0.0);
}

MT_Point3 DV_GameObject::GetLocalLocation() const
{
  return m_node != nullptr ? m_node->GetLocalLocation() : MT_Point3(0.0, 0.0, 0.0);
}

static const MT_Mat3 identity_matrix(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);

MT_Mat3 DV_GameObject::GetWorldRotationMatrix() const
{
  return m_node != nullptr ? m_node->GetWorldRotation() : identity_matrix;
}

MT_Mat3 DV_GameObject::GetLocalRotationMatrix() const
{
  return m_node != nullptr ? m_node->GetLocalRotation() : identity_matrix;
}

MT_Vector3 DV_GameObject::GetWorldScaling() const
{
  return m_node != nullptr ? m_node->GetWorldScaling() : MT_Vector3(1.0, 1.0, 1.0);
}

MT_Vector3 DV_GameObject::GetLocalScaling() const
{
  return m_node != nullptr ? m_node->GetLocalScaling() : MT_Vector3(1.0, 1.0, 1.0);
}

/* The physics body follows local changes of root objects only; a child's body moves with the
 * compound or by the transform push after the scene-graph update. */
DV_IPhysicsController *DV_GameObject::RootBody() const
{
  return (m_node != nullptr && m_node->GetParent() == nullptr) ? m_physics_controller : nullptr;
}

template <typename Value>
static void set_local(SG_Node *node, DV_IPhysicsController *root_body, const Value &value,
                      void (DV_IPhysicsController::*set_body)(const Value &),
                      void (SG_Spatial::*set_node)(const Value &))
{
  // Without a node nothing is written, not even to the body, so that the two cannot drift apart.
  // Only the local value changes here; the world value stays old until the node's world is
  // updated.
  if (node == nullptr) {
    return;
  }
  if (root_body != nullptr) {
    (root_body->*set_body)(value);
  }
  (node->*set_node)(value);
}

void DV_GameObject::SetLocalLocation(const MT_Point3 &location)
{
  set_local(m_node, RootBody(), location, &DV_IPhysicsController::SetPosition,
            &SG_Spatial::SetLocalLocation);
}

void DV_GameObject::SetLocalRotationMatrix(const MT_Mat3 &rotation)
{
  set_local(m_node, RootBody(), rotation, &DV_IPhysicsController::SetOrientation,
            &SG_Spatial::SetLocalRotation);
}

void DV_GameObject::SetLocalScaling(const MT_Vector3 &scaling)
{
  set_local(m_node, RootBody(), scaling, &DV_IPhysicsController::SetScaling,
            &SG_Spatial::SetLocalScaling);
}

void DV_GameObject::ScaleBy(const MT_Vector3 &scaling)
{
  if (m_node != nullptr) {
    m_node->MultiplyLocalScaling(scaling);
    // The body takes an absolute scaling, so it is sent the product read back from the node. With
    // a local scaling of 2 and a factor of 3 the body receives 6, not 3.
    if (DV_IPhysicsController *body = RootBody()) {
      body->SetScaling(m_node->GetLocalScaling());
    }
  }
}

// Converts a world rotation to the parent's frame by multiplying with the parent's inverse
// rotation from the left. It writes to the node directly rather than through set_local, so the
// body's SetOrientation is not called from here.
void DV_GameObject::SetWorldRotationMatrix(const MT_Mat3 &rotation)
{
  if (m_node == nullptr) {
    return;
  }
  SG_Node *parent = m_node->GetParent();
  m_node->SetLocalRotation(parent != nullptr ? parent->GetWorldRotation().inverse() * rotation :
                                               rotation);
}

// Undoes the parent's transform in reverse order: translation, then rotation, then scaling. With
// an unrotated parent at (10, 0, 0) scaled by 2, the world location (14, 0, 0) becomes the local
// location (2, 0, 0).
void DV_GameObject::SetWorldLocation(const MT_Point3 &location)
{
  if (m_node == nullptr) {
    return;
  }
  SG_Node *parent = m_node->GetParent();
  if (parent == nullptr) {
    SetLocalLocation(location);
    return;
  }
  const MT_Vector3 &s = parent->GetWorldScaling();
  for (int i = 0; i < 3; i++) {
    // The division below needs a usable scale on each axis. If one is nearly zero the object stays
    // where it is, and the caller is not told.
    if (std::fabs(s[i]) < DV_SCALING_EPSILON) {
      return;
    }
  }
  MT_Vector3 local = parent->GetWorldRotation().inverse() *
                     (location - parent->GetWorldLocation());
  SetLocalLocation(MT_Point3(local[0] / s[0], local[1] / s[1], local[2] / s[2]));
}

// The body is moved along with the node whether or not the object has a parent, unlike in
// SetLocalLocation, which goes through RootBody.
void DV_GameObject::MoveBy(const MT_Vector3 &v, bool local)
{
  if (m_node != nullptr) {
    if (m_physics_controller != nullptr) {
      m_physics_controller->RelativeTranslate(v, local);
    }
    m_node->TranslateBy(v, m_node->GetParent(), local);
  }
}

void DV_GameObject::RotateBy(const MT_Vector3 &angles, bool local)
{
  if (m_node != nullptr) {
    // The angles are turned into one matrix that both node and body receive, so the two are given
    // the same rotation.
    const MT_Mat3 rotation = DV_EulerMatrix(angles);
    m_node->RotateBy(rotation, local);
    if (m_physics_controller != nullptr) {
      m_physics_controller->RelativeRotate(rotation, local);
    }
  }
}

/* Mixes the axis toward v by factor (not by angle); exactly 1 takes v itself. */
static MT_Vector3 mixed_axis(const MT_Vector3 &v, const MT_Vector3 &o, double factor)
{
  // With v = (1, 0, 0), o = (0, 1, 0) and factor 0.25 the mix is (0.25, 0.75, 0), about 18.4
  // degrees away from o, where a quarter of the angle would be 22.5. Opposite vectors at factor
  // 0.5 cancel out, and v is then returned instead of dividing by zero.
  if (factor == 1.0) {
    return v;
  }
  MT_Vector3 b = factor * v + (1.0 - factor) * o;
  const double len = b.length();
  return len < 1e-10 ? v : b / len;
}

// Turns the object so that its given axis (0, 1 or 2) points along vector, fully at factor 1 and
// partly below that. A null vector or a wrong axis prints a message and changes nothing; a factor
// of zero or less returns silently. The caller has to update the world afterwards.
void DV_GameObject::alignAxisToVect(const MT_Vector3 &vector, int axis, double factor)
{
  if (m_node == nullptr) {
    return;
  }
  const double len = vector.length();
  if (len < 1e-10) {
    printf("alignAxisToVect() Error: Null vector!\n");
    return;
  }
  if (factor <= 0.0) {
    return;
  }
  const MT_Vector3 v = vector / len;
  if (axis < 0 || axis > 2) {
    printf("alignAxisToVect(): Wrong axis '%d'\n", axis);
    return;
  }
  const MT_Mat3 &rot = m_node->GetWorldRotation();
  MT_Vector3 old_axes[3];
  for (int i = 0; i < 3; i++) {
    // The object's axes in world space are the columns of the rotation, hence the fixed second
    // index.
    old_axes[i] = MT_Vector3(rot[0][i], rot[1][i], rot[2][i]);
  }
  /* The aligned axis a, then the next two in cyclic order, each from the cross of the two
   * before; the helper is the last old axis unless v is parallel to it. */
  const int a = axis, b = (axis + 1) % 3, c = (axis + 2) % 3;
  const double parallel = 0.9999999997;
  // A helper parallel to v would make the cross product below vanish, so the other remaining axis
  // is used then. For an unrotated object with axis 2 and vector (1, 0, 0), a is 2, b is 0 and c
  // is 1. The helper is the old y, and the new axes are x = (0, 0, -1), y = (0, 1, 0), z = (1, 0,
  // 0), which is still right-handed.
  const MT_Vector3 &p = std::fabs(v.dot(old_axes[c])) > parallel ? old_axes[b] : old_axes[c];
  MT_Vector3 axes[3];
  axes[a] = mixed_axis(v, old_axes[a], factor);
  axes[b] = p.cross(axes[a]);
  axes[c] = axes[a].cross(axes[b]);
  MT_Vector3 &x = axes[0], &y = axes[1], &z = axes[2];
  x.normalize();
  y.normalize();
  z.normalize();
  const MT_Mat3 m(x[0], y[0], z[0], x[1], y[1], z[1], x[2], y[2], z[2]);
  SG_Node *parent = m_node->GetParent();
  // The matrix built above is a world rotation, but the setter takes a local one, so a parent's
  // rotation has to be taken out first.
  SetLocalRotationMatrix(parent != nullptr ? parent->GetWorldRotation().inverse() * m : m);
}

void DV_GameObject::UpdateWorldNow(double time)
{
  if (m_node != nullptr) {
    m_node->UpdateWorld(time, false);
  }
}

void DV_GameObject::UpdateAnimationAt(double time, bool recurse)
{
  if (m_node == nullptr) {
    return;
  }
  // The time has to reach the node's controllers before UpdateWorld, which works out the transform
  // for that time. The push to physics comes last so that it follows the new world transform.
  m_node->PropagateSimulationTime(time, recurse);
  m_node->UpdateWorld(time, false);
  PushTransformToPhysics(m_node, this, m_node->GetClientInfo());
}

void DV_GameObject::SetControllerOptions(bool as_force, bool additive, bool local)
{
  if (m_node == nullptr) {
    return;
  }
  for (SG_Controller *controller : m_node->GetControllers()) {
    controller->SetOption(4, 1);
    controller->SetOption(1, as_force);
    controller->SetOption(2, additive);
    controller->SetOption(3, local);
  }
}

// The force and velocity methods below do nothing, or return zero, when the object has no body, so
// callers need not test for one.
void DV_GameObject::ApplyForce(const MT_Vector3 &force, bool local)
{
  if (m_physics_controller != nullptr) {
    m_physics_controller->ApplyForce(force, local);
  }
}

void DV_GameObject::ApplyTorque(const MT_Vector3 &torque, bool local)
{
  if (m_physics_controller != nullptr) {
    m_physics_controller->ApplyTorque(torque, local);
  }
}

void DV_GameObject::SetLinearVelocity(const MT_Vector3 &velocity, bool local)
{
  if (m_physics_controller != nullptr) {
    m_physics_controller->SetLinearVelocity(velocity, local);
  }
}

void DV_GameObject::AddLinearVelocity(const MT_Vector3 &velocity, bool local)
{
  if (m_physics_controller != nullptr) {
    // The body can only be given a whole velocity, so the sum is formed here in world axes. A
    // local velocity is rotated to world first, as adding it to the world velocity unrotated would
    // mix two frames.
    const MT_Vector3 v = local ? GetWorldRotationMatrix() * velocity : velocity;
    m_physics_controller->SetLinearVelocity(v + m_physics_controller->GetLinearVelocity(), false);
  }
}

void DV_GameObject::SetAngularVelocity(const MT_Vector3 &velocity, bool local)
{
  if (m_physics_controller != nullptr) {
    m_physics_controller->SetAngularVelocity(velocity, local);
  }
}

void DV_GameObject::ResolveCombinedVelocities(const MT_Vector3 &lin_vel, const MT_Vector3 &ang_vel,
                                              bool lin_local, bool ang_local)
{
  if (m_physics_controller != nullptr) {
    // Each vector has its own local flag and is rotated on its own, because the body's version
    // takes no flags and gets both in world axes.
    const MT_Vector3 lv = lin_local ? GetWorldRotationMatrix() * lin_vel : lin_vel;
    const MT_Vector3 av = ang_local ? GetWorldRotationMatrix() * ang_vel : ang_vel;
    m_physics_controller->ResolveCombinedVelocities(lv, av);
  }
}

MT_Vector3 DV_GameObject::GetLinearVelocity(bool local)
{
  if (m_physics_controller == nullptr) {
    return MT_Vector3(0.0, 0.0, 0.0);
  }
  const MT_Vector3 v = m_physics_controller->GetLinearVelocity();
  // For a pure rotation the transpose is the inverse, so this takes world axes to local ones. An
  // object turned 90 degrees about z and moving along world y, (0, 1, 0), has the local velocity
  // (1, 0, 0).
  return local ? GetWorldRotationMatrix().transposed() * v : v;
}

MT_Vector3 DV_GameObject::GetAngularVelocity(bool local)
{
  if (m_physics_controller == nullptr) {
    return MT_Vector3(0.0, 0.0, 0.0);
  }
  const MT_Vector3 v = m_physics_controller->GetAngularVelocity();
  return local ? GetWorldRotationMatrix().transposed() * v : v;
}

MT_Vector3 DV_GameObject::GetVelocity(const MT_Point3 &point)
{
  return m_physics_controller != nullptr ? m_physics_controller->GetVelocity(point) :
                                           MT_Vector3(0.0, 0.0, 0.0);
}

double DV_GameObject::GetMass()
{
  return m_physics_controller != nullptr ? m_physics_controller->GetMass() : 0.0;
}

// Stores the pointer without deleting the controller held before, and the destructor does not
// delete it either, so the body's lifetime is managed by whoever sets it. SetGraphicController
// differs: it deletes the one it replaces.
void DV_GameObject::SetPhysicsController(DV_IPhysicsController *controller, bool dynamic)
{
  m_physics_controller = controller;
  m_dynamic = dynamic;
}

void DV_GameObject::SuspendDynamics()
{
  // The flag makes repeated calls harmless: the body is suspended once, and RestoreDynamics
  // restores it once. The flag is set even when there is no body.
  if (!m_dynamics_suspended && m_physics_controller != nullptr) {
    m_physics_controller->SuspendDynamics(false);
  }
  m_dynamics_suspended = true;
}

void DV_GameObject::RestoreDynamics()
{
  if (m_dynamics_suspended && m_physics_controller != nullptr) {
    m_physics_controller->RestoreDynamics();
  }
  m_dynamics_suspended = false;
}

void DV_GameObject::SuspendActivity()
{
  if (m_exempt || m_suspended) {
    return;
  }
  SuspendLogic();
  if (m_physics_controller != nullptr) {
    m_physics_controller->SuspendDynamics(false);
  }
}

void DV_GameObject::ResumeActivity()
{
  if (!m_suspended) {
    return;
  }
  ResumeLogic();
  if (m_physics_controller != nullptr) {
    m_physics_controller->RestoreDynamics();
  }
}

// Climbs past nodes that carry no object to the nearest one that does. The result comes with an
// added reference that the caller must release.
DV_GameObject *DV_GameObject::GetParent() const
{
  if (m_node == nullptr) {
    return nullptr;
  }
  for (SG_Node *up = m_node->GetParent(); up != nullptr; up = up->GetParent()) {
    if (up->GetClientObject() != nullptr) {
      DV_GameObject *parent = static_cast<DV_GameObject *>(up->GetClientObject());
      parent->AddReference();
      return parent;
    }
  }
  return nullptr;
}

bool DV_GameObject::ParentUsesVertexRelation() const
{
  if (m_node == nullptr || m_node->GetParent() == nullptr) {
    return false;
  }
  SG_ParentRelation *relation = m_node->GetParent()->GetParentRelation();
  return relation != nullptr && relation->IsVertexRelation();
}

// Scalings are divided by when a child is parented, so a component this close to zero, of either
// sign, rules the operation out.
static bool has_near_zero_component(const MT_Vector3 &s)
{
  return std::fabs(s[0]) < DV_SCALING_EPSILON || std::fabs(s[1]) < DV_SCALING_EPSILON ||
         std::fabs(s[2]) < DV_SCALING_EPSILON;
}

void DV_GameObject::SetParent(DV_GameObject *parent, bool add_to_compound, bool ghost)
{
  if (parent == nullptr || parent == this || m_node == nullptr || parent->m_node == nullptr) {
    return;
  }
  /* A child goes with its parent's node, but leaves only its own scene's lists: under a parent
   * of another scene it stayed listed here, freed, once that scene went. */
  if (parent->GetScene() != GetScene()) {
    const char *name = parent->ValueName().Text();
    const char *scene = GetScene() != nullptr ? GetScene()->GetName().Text() : nullptr;
    std::fprintf(stderr, "setParent: \"%s\" is not an object of scene \"%s\"; not parented\n",
                 name != nullptr ? name : "", scene != nullptr ? scene : "");
    return;
  }
  SG_Node *parent_node = parent->m_node;
  // Already being the child of this parent needs no work. If the new parent lies below this
  // object, attaching would close a loop, and walks up or down the tree would never end.
  if (m_node->GetParent() == parent_node || m_node->IsAncestorOf(parent_node)) {
    return;
  }
  const MT_Vector3 p_scaling = parent_node->GetWorldScaling();
  if (has_near_zero_component(p_scaling) || has_near_zero_component(m_node->GetWorldScaling())) {
    return;
  }
  DV_Scene *scene = GetScene();
  // Leaving the old parent first makes the current world transform the local one and may put the
  // object on the scene's root list. It is taken off that list again further down.
  RemoveParent(scene);
  parent_node->AddChildNode(m_node);
  if (m_physics_controller != nullptr) {
    m_physics_controller->SuspendDynamics(ghost);
  }
  const MT_Mat3 inv = parent_node->GetWorldRotation().inverse();
  // The node's world values are still those from before the attachment, as UpdateWorldNow runs
  // only after all three local values are set. Dividing by the parent's world scaling keeps the
  // object where it was: a world scaling of 6 under a parent scaled by 2 becomes a local 3. The
  // node has a parent by now, so RootBody is null and these setters leave the body alone.
  const MT_Vector3 w_scaling = m_node->GetWorldScaling();
  SetLocalScaling(MT_Vector3(w_scaling[0] / p_scaling[0], w_scaling[1] / p_scaling[1],
                             w_scaling[2] / p_scaling[2]));
  MT_Vector3 local = inv * (m_node->GetWorldLocation() - parent_node->GetWorldLocation());
  SetLocalLocation(MT_Point3(local[0] / p_scaling[0], local[1] / p_scaling[1],
                             local[2] / p_scaling[2]));
  SetLocalRotationMatrix(inv * m_node->GetWorldRotation());
  UpdateWorldNow(0.0);
  // The root list holds a counted reference, which RemoveParent takes when it appends the object.
  // It is given back when the object was really on the list.
  if (scene != nullptr && scene->GetRootParentList()->RemoveEvery(this)) {
    ReleaseReference();
  }
  if (m_physics_controller != nullptr && add_to_compound) {
    // The shape is added to the body of the topmost object, not of the direct parent, and only if
    // that body is a compound.
    DV_GameObject *root = static_cast<DV_GameObject *>(parent_node->GetRootNode()->GetClientObject());
    if (root != nullptr && root->m_physics_controller != nullptr && root->m_physics_controller->IsCompound()) {
      root->m_physics_controller->AddCompoundChild(m_physics_controller);
    }
  }
}

void DV_GameObject::RemoveParent(DV_Scene *scene)
{
  if (m_node == nullptr || m_node->GetParent() == nullptr) {
    return;
  }
  // Looked up before detaching, because afterwards the root of this node would be the node itself.
  DV_GameObject *root = static_cast<DV_GameObject *>(m_node->GetRootNode()->GetClientObject());
  // The world transform becomes the local one while it can still be read, so the object does not
  // jump when the parent's transform stops applying.
  m_node->SetLocalScaling(m_node->GetWorldScaling());
  m_node->SetLocalRotation(m_node->GetWorldRotation());
  m_node->SetLocalLocation(m_node->GetWorldLocation());
  m_node->DetachFromParent();
  m_node->UpdateWorld(0.0, false);
  if (scene != nullptr && !scene->GetRootParentList()->ContainsValue(this)) {
    scene->GetRootParentList()->Append(AddReference());
  }
  if (m_physics_controller == nullptr) {
    return;
  }
  DV_IPhysicsController *root_body = root != nullptr ? root->m_physics_controller : nullptr;
  if (root_body != nullptr && root_body->IsCompound()) {
    root_body->RemoveCompoundChild(m_physics_controller);
  }
  m_physics_controller->RestoreDynamics();
  if (m_physics_controller->IsDyna() && root_body != nullptr) {
    // A dynamic body takes over the motion it had as part of the root. The point passed is an
    // offset from the root in world axes: root at (1, 0, 0) and child at (4, 0, 0) give (3, 0, 0).
    const MT_Point3 offset(m_node->GetWorldLocation() - root->m_node->GetWorldLocation());
    m_physics_controller->SetLinearVelocity(root_body->GetVelocity(offset), false);
    m_physics_controller->SetAngularVelocity(root_body->GetAngularVelocity(), false);
  }
}

// Appends objects with a reference for the list. A node without an object is looked through even
// when recursive is false, so an object below such a node still counts as a direct child.
static void collect_children(SG_Node *node, CListValue *list, bool recursive)
{
  for (SG_Node *child : node->GetChildren()) {
    CValue *object = static_cast<DV_GameObject *>(child->GetClientObject());
    if (object != nullptr) {
      list->Append(object->AddReference());
    }
    if (recursive || object == nullptr) {
      collect_children(child, list, recursive);
    }
  }
}

CListValue *DV_GameObject::GetChildren()
{
  CListValue *list = new CListValue;
  if (m_node != nullptr) {
    collect_children(m_node, list, false);
  }
  return list;
}

CListValue *DV_GameObject::GetChildrenRecursive()
{
  CListValue *list = new CListValue;
  if (m_node != nullptr) {
    collect_children(m_node, list, true);
  }
  return list;
}

// Visits parents before their children and goes on below nodes without an object. Since it walks
// the whole subtree itself, the functions passed to it must not recurse again, which is why the
// calls below pass false.
template <typename F> static void for_each_object_below(SG_Node *node, F f)
{
  for (SG_Node *child : node->GetChildren()) {
    if (DV_GameObject *object = static_cast<DV_GameObject *>(child->GetClientObject())) {
      f(object);
    }
    for_each_object_below(child, f);
  }
}

void DV_GameObject::SetVisible(bool visible, bool recursive)
{
  if (m_node == nullptr) {
    return;
  }
  m_visible = visible;
  if (m_graphic_controller != nullptr) {
    m_graphic_controller->Activate(visible);
  }
  if (recursive) {
    for_each_object_below(m_node, [visible](DV_GameObject *o) { o->SetVisible(visible, false); });
  }
}

void DV_GameObject::SetOccluder(bool occluder, bool recursive)
{
  if (m_node == nullptr) {
    return;
  }
  m_occluder = occluder;
  if (recursive) {
    for_each_object_below(m_node, [occluder](DV_GameObject *o) {
      if (o->m_node != nullptr) {
        o->m_occluder = occluder;
      }
    });
  }
}

void DV_GameObject::SetGraphicController(PHY_IGraphicController *controller)
{
  if (controller != m_graphic_controller) {
    delete m_graphic_controller;
  }
  m_graphic_controller = controller;
}

void DV_GameObject::ActivateGraphicController(bool recursive)
{
  if (m_graphic_controller != nullptr) {
    m_graphic_controller->Activate(m_visible);
  }
  if (recursive && m_node != nullptr) {
    for_each_object_below(m_node, [](DV_GameObject *o) { o->ActivateGraphicController(false); });
  }
}

// First half of the ray filter. In x-ray mode with a property name set, objects lacking that
// property are refused here, so the ray can pass through them. Otherwise the object is let through
// and RayHit checks the property.
bool DV_GameObject::NeedRayCast(DV_ClientObjectInfo *client)
{
  if (client->m_kind >= 2) {
    printf("Invalid client type %d found in ray casting\n", client->m_kind);
    return false;
  }
  if (m_ray_xray && m_ray_property.Length() > 0) {
    DV_GameObject *candidate = client->m_gameobject;
    return candidate != nullptr && candidate->FindProperty(m_ray_property) != nullptr;
  }
  return true;
}

bool DV_GameObject::RayHit(DV_ClientObjectInfo *client, DV_RayCast *, void *)
{
  DV_GameObject *candidate = client->m_gameobject;
  // Without x-ray mode, an object lacking the wanted property is not recorded. The return value is
  // true either way, so a match shows only in m_ray_hit_object.
  if (m_ray_xray || m_ray_property.Length() == 0 ||
      (candidate != nullptr && candidate->FindProperty(m_ray_property) != nullptr))
  {
    m_ray_hit_object = candidate;
  }
  return true;
}

void DV_GameObject::SetObjectColor(const MT_Vector4 &rgba)
{
  m_use_object_color = true;
  m_object_color = rgba;
}

// Needs a node; the callers check for one. It fills the array in place, so slots that point at it
// see the new transform without being touched, and then clears the node's dirty mark.
void DV_GameObject::RebuildDrawingMatrix()
{
  const MT_Point3 &location = m_node->GetWorldLocation();
  const MT_Mat3 &rotation = m_node->GetWorldRotation();
  const MT_Vector3 &s = m_node->GetWorldScaling();
  // True for an odd number of negative axes, when the transform mirrors the mesh: (-1, 1, 1) gives
  // true, while (-1, -1, 1) is a plain rotation and gives false.
  m_negative_scaling = (s[0] < 0.0) ^ (s[1] < 0.0) ^ (s[2] < 0.0);
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      // Columns are stored one after another, each rotation column multiplied by its axis scale.
      // The location fills elements 12 to 14.
      m_drawing_matrix[4 * c + r] = rotation[r][c] * s[c];
    }
    m_drawing_matrix[4 * c + 3] = 0.0;
    m_drawing_matrix[12 + c] = location[c];
  }
  m_drawing_matrix[15] = 1.0;
  m_node->SetMatrixDirty(false);
}

const double *DV_GameObject::GetDrawingMatrix()
{
  if (m_node != nullptr) {
    RebuildDrawingMatrix();
  }
  return m_drawing_matrix;
}

void DV_GameObject::UpdateOwnBuckets()
{
  if (m_node == nullptr) {
    return;
  }
  if (m_node->IsMatrixDirty()) {
    RebuildDrawingMatrix();
  }
  // The slots form a ring with m_mesh_slots as its head, so the walk ends on coming back to the
  // head, or on null.
  for (SG_QList *q = m_mesh_slots.QFirst(); q != nullptr && q != &m_mesh_slots; q = q->QNext()) {
    RAS_MeshSlot *slot = static_cast<RAS_MeshSlot *>(q);
    slot->m_bObjectColour = m_use_object_color;
    slot->m_RGBAcolour = m_object_color;
    slot->m_bVisible = m_visible;
    slot->m_bCulled = m_culled || !m_visible;
    if (!slot->m_bCulled && slot->Empty() && slot->m_bucket != nullptr) {
      slot->m_bucket->ActivateMeshSlot(*slot);
    }
  }
}

void DV_GameObject::AddMeshUser()
{
  for (RAS_MeshObject *mesh : m_meshes) {
    mesh->AddClientSlots(this, &m_mesh_slots, GetDeformer());
  }
  for (SG_QList *q = m_mesh_slots.QFirst(); q != nullptr && q != &m_mesh_slots; q = q->QNext()) {
    // The slots keep the address of this object's matrix, not a copy, so the array must stay at
    // the same place for as long as they exist.
    static_cast<RAS_MeshSlot *>(q)->m_OpenGLMatrix = m_drawing_matrix;
  }
  UpdateBuckets(false);
}

void DV_GameObject::RemoveMeshes()
{
  for (RAS_MeshObject *mesh : m_meshes) {
    mesh->RemoveClientSlots(this);
  }
  m_meshes.clear();
}

void DV_GameObject::UpdateBuckets(bool recursive)
{
  if (m_node == nullptr) {
    return;
  }
  UpdateOwnBuckets();
  if (recursive) {
    for_each_object_below(m_node, [](DV_GameObject *o) { o->UpdateOwnBuckets(); });
  }
}

void DV_GameObject::WriteToDocumentObject(Object *object)
{
  // A null argument means the object's own document object. If that is null as well, nothing is
  // written.
  if (object == nullptr) {
    object = m_document_object;
  }
  if (object == nullptr) {
    return;
  }
  const MT_Point3 location = GetWorldLocation();
  const MT_Mat3 rotation = GetWorldRotationMatrix();
  const MT_Vector3 s = GetWorldScaling();
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      object->obmat[c][r] = float(rotation[r][c] * s[c]);
    }
    object->obmat[c][3] = 0.0f;
    object->obmat[3][c] = float(location[c]);
  }
  object->obmat[3][3] = 1.0f;
}

void DV_GameObject::UpdateMaterialData(unsigned int, const MT_Vector4 &, const MT_Vector3 &,
                                       double, double, double, double, double)
{
}

void DV_GameObject::PushTransformToPhysics(SG_IObject *, void *gameobject, void *)
{
  // The pointer arrives as void, so it must have been a DV_GameObject pointer when it was handed
  // over; a pointer to a base class could be off after this cast.
  DV_GameObject *object = static_cast<DV_GameObject *>(gameobject);
  if (object == nullptr) {
    return;
  }
  // A dynamic body is moved by the simulation, so just the other kinds are marked as moved by the
  // scene graph.
  if (object->m_physics_controller != nullptr && !object->m_physics_controller->IsDyna()) {
    object->m_physics_controller->MarkKinematic(true);
  }
  if (object->m_graphic_controller != nullptr) {
    object->m_graphic_controller->UpdateBounds();
  }
}

void DV_GameObject::SyncTransformToPhysics(SG_IObject *, void *gameobject, void *)
{
  DV_GameObject *object = static_cast<DV_GameObject *>(gameobject);
  if (object == nullptr) {
    return;
  }
  // Unlike PushTransformToPhysics, this sets the transform on the body at once, whatever its kind.
  if (object->m_physics_controller != nullptr) {
    object->m_physics_controller->SetTransform();
  }
  if (object->m_graphic_controller != nullptr) {
    object->m_graphic_controller->UpdateBounds();
  }
}

void DV_GameObject::SetSensorTransformSync(bool on)
{
  if (m_node != nullptr) {
    m_node->SetTransformChangedCallback(on ? SyncTransformToPhysics : PushTransformToPhysics);
  }
}
