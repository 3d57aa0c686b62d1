/*
 * Turns the owner so that a chosen axis points at the target. Each step takes the direction to the
 * target, makes it and an up vector perpendicular, builds an orientation from them, eases towards
 * it if a time is set, and writes it as a local rotation. The parent found at construction is held
 * without a reference; DV_NoteTarget and DV_ForgetTarget keep track of that pointer, so every copy
 * must register its own.
 */
#include "DV_TrackToActuator.h"

#include "DV_ActuatorTarget.h"
#include "DV_EulerSmoothing.h"
#include "DV_GameObject.h"
#include "ScriptAttributeDef.h"

namespace
{

// Normalizes, but replaces a vector shorter than about 1e-10 with +X, which avoids dividing by
// zero.
MT_Vector3 safe(const MT_Vector3 &v)
{
  return v.length2() < 1e-20 ? MT_Vector3(1.0, 0.0, 0.0) : v / v.length();
}

/* The columns of the new orientation for the tracked axis. */
MT_Mat3 track_matrix(int axis, const MT_Vector3 &d, const MT_Vector3 &u)
{
  MT_Vector3 x, y, z;
  // Worked case for axis 1: d = (0, 1, 0) and u = (0, 0, 1) give x = d cross u = (1, 0, 0), so the
  // result is the identity. The negative axes use the reversed direction.
  switch (axis) {
    case 0:
      x = safe(d);
      y = -safe(x.cross(u));
      z = u;
      break;
    case 1:
      y = d;
      x = safe(d.cross(u));
      z = u;
      break;
    case 2:
      z = safe(d);
      y = safe(u);
      x = safe(y.cross(z));
      break;
    case 4:
      y = -d;
      x = safe(-(d.cross(u)));
      z = u;
      break;
    case 5:
      z = -safe(d);
      y = safe(u);
      x = safe(y.cross(z));
      break;
    default: /* -X, and any other code */
      x = -safe(d);
      y = -safe(x.cross(u));
      z = u;
      break;
  }
  return MT_Mat3(x[0], y[0], z[0], x[1], y[1], z[1], x[2], y[2], z[2]);
}

} // namespace

DV_TrackToActuator::DV_TrackToActuator(SCA_IObject *owner, SCA_IObject *target, int time,
                                       bool allow_3d, int track_axis, int up_axis)
    : DV_TargetingActuator(owner, KIND, target), m_allow_3d(allow_3d), m_time(time),
      m_track_axis(track_axis), m_up_axis(up_axis)
{
  m_parent_local_orientation.set_identity();
  DV_GameObject *object = static_cast<DV_GameObject *>(owner);
  if (object != nullptr && !object->ParentUsesVertexRelation()) {
    // GetParent hands over a reference, which is released below once the pointer is noted. The
    // parent's local rotation is captured here once and used in each step.
    if (DV_GameObject *parent = object->GetParent()) {
      m_parent_local_orientation = parent->GetLocalRotationMatrix();
      m_parent = parent;
      DV_NoteTarget(m_parent, this);
      parent->ReleaseReference();
    }
  }
}

DV_TrackToActuator::~DV_TrackToActuator()
{
  DV_ForgetTarget(m_parent, this);
}

CValue *DV_TrackToActuator::MakeReplica()
{
  DV_TrackToActuator *replica = new DV_TrackToActuator(*this);
  replica->PrepareReplica();
  return replica;
}

void DV_TrackToActuator::PrepareReplica()
{
  DV_TargetingActuator::PrepareReplica();
  // The copied m_parent is still registered for the original alone; this registers it for the
  // replica too.
  DV_NoteTarget(m_parent, this);
}

void DV_TrackToActuator::RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  DV_TargetingActuator::RetargetObjects(map);
  DV_RetargetTarget(m_parent, this, map);
}

bool DV_TrackToActuator::ForgetObject(SCA_IObject *object)
{
  // Both results are computed before they are combined, so a match on the target cannot skip
  // clearing the same object as parent.
  const bool target = DV_TargetingActuator::ForgetObject(object);
  const bool parent = DV_ForgetIfTarget(m_parent, this, object);
  return target || parent;
}

bool DV_TrackToActuator::Step(double, bool)
{
  if (TakeNegativeOnly() || m_target == nullptr) {
    return false;
  }
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  DV_GameObject *target = static_cast<DV_GameObject *>(m_target);
  MT_Vector3 d = target->GetWorldLocation() - owner->GetWorldLocation();
  if (d.length2() != 0.0) {
    d.normalize();
  }
  MT_Vector3 u(0.0, 0.0, 1.0);
  if (m_allow_3d) {
    // Tilts up until it is perpendicular to d: for d = (0.6, 0, 0.8), u becomes (-0.48, 0, 0.36),
    // normalized to (-0.8, 0, 0.6).
    u = safe(u - u.dot(d) * d);
  }
  else {
    // Flattens the direction instead: (0.6, 0, 0.8) becomes (1, 0, 0). A target straight above or
    // at the same place leaves nothing, and safe supplies +X.
    d = safe(d - u.dot(d) * u);
  }
  MT_Mat3 matrix = track_matrix(m_track_axis, d, u);
  // A time of 0 applies the full turn in one step.
  if (m_time > 0) {
    matrix = DV_EaseOrientation(owner->GetWorldRotationMatrix(), matrix, m_time);
  }
  if (DV_GameObject *parent = static_cast<DV_GameObject *>(m_parent)) {
    // The matrix is a world orientation, so the parent's world rotation is taken out before the
    // stored parent rotation is applied. The local location is read first and written back, so the
    // turn does not shift the owner.
    const MT_Point3 local = owner->GetLocalLocation();
    matrix = parent->GetWorldRotationMatrix().inverse() * matrix;
    matrix = m_parent_local_orientation * matrix;
    owner->SetLocalRotationMatrix(matrix);
    owner->SetLocalLocation(local);
  }
  else {
    owner->SetLocalRotationMatrix(matrix);
  }
  return true;
}

static int track_to_object_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  return DV_TargetingActuator::SetScriptTarget(self, value,
                                               "actuator.object = value: DV_TrackToActuator");
}

ScriptAttributeDef DV_TrackToActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_INT_RW("time", 0, 1000, true, DV_TrackToActuator, m_time),
    SCRIPT_ATTRIBUTE_BOOL_RW("use3D", DV_TrackToActuator, m_allow_3d),
    SCRIPT_ATTRIBUTE_FUNCTION("object", SCRIPT_ATTR_RW, DV_TargetingActuator::GetScriptTarget,
                              track_to_object_set),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *DV_TrackToActuator::ScriptType()
{
  static PyTypeObject type;
  return ScriptTypeOnce(type, "DV_TrackToActuator", SCA_ILogicBrick::ScriptType(), nullptr,
                        Attributes);
}

PyTypeObject *DV_TrackToActuator::TypeRecord()
{
  return ScriptType();
}
