/* The motion brick's script type. Its velocities go out as math vectors linked to the actuator,
 * so a script changing one component changes what the next update applies. */
#include "DV_ObjectActuator.h"

#include "DV_GameObject.h"
#include "DV_ScriptMath.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include "mathutils.h"

#include <algorithm>

namespace
{

// These values travel through mathutils as the callback subtype, and tell the shared callbacks
// which of the two velocities a vector is linked to.
enum VelocitySubtype { LINEAR_VELOCITY = 1, ANGULAR_VELOCITY = 2 };

// One slot serves all the motion actuators. It stays negative until RegisterMathCallbacks has run.
int velocity_slot = -1;

// The callbacks treat a null result as an actuator that can no longer be reached and report
// failure instead of touching it.
DV_ObjectActuator *owner_actuator(MathWrapBase *math)
{
  return static_cast<DV_ObjectActuator *>(PyObjectPlus::ProxyEngineObject(math->owner));
}

int velocity_check(MathWrapBase *math, int)
{
  return owner_actuator(math) != nullptr;
}

// The engine's doubles are narrowed to the vector's floats here, so a value that goes out and
// comes back may lose precision.
int velocity_read(MathWrapBase *math, int subtype)
{
  DV_ObjectActuator *actuator = owner_actuator(math);
  if (actuator == nullptr) {
    return 0;
  }
  const MT_Vector3 &v = subtype == LINEAR_VELOCITY ? actuator->LinV() : actuator->AngV();
  for (int i = 0; i < 3; i++) {
    math->data[i] = float(v[i]);
  }
  return 1;
}

int velocity_write(MathWrapBase *math, int subtype)
{
  DV_ObjectActuator *actuator = owner_actuator(math);
  if (actuator == nullptr) {
    return 0;
  }
  const MT_Vector3 v(math->data);
  if (subtype == LINEAR_VELOCITY) {
    actuator->SetLinV(v);
  }
  else {
    actuator->SetAngV(v);
  }
  return 1;
}

// Reading one component refreshes all three, which leaves the vector's data consistent as a whole.
int velocity_read_index(MathWrapBase *math, int subtype, int)
{
  return velocity_read(math, subtype);
}

/* The other components are read fresh, so only the one written changes. */
int velocity_write_index(MathWrapBase *math, int subtype, int index)
{
  // The new component must be saved first because velocity_read overwrites the whole data array.
  // If the script writes 9 at index 1 while the actuator holds (4, 5, 6), the read restores (4, 5,
  // 6), the saved 9 goes back in, and (4, 9, 6) is written.
  const float kept = math->data[index];
  if (!velocity_read(math, subtype)) {
    return 0;
  }
  math->data[index] = kept;
  return velocity_write(math, subtype);
}

// The order is fixed by the callback struct: check, read, write, read index, write index.
MathOwnerCallbacks velocity_callbacks = {velocity_check, velocity_read, velocity_write,
                                         velocity_read_index, velocity_write_index};

template <int subtype>
PyObject *velocity_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // Registration comes first because the linked vector stores the slot number, and a slot of -1
  // would lead to no callbacks.
  DV_ObjectActuator::RegisterMathCallbacks();
  return DV_LinkedVector(self, 3, velocity_slot, subtype);
}

template <int subtype>
int velocity_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  double v[3];
  // A value that does not convert returns 1 before the actuator is touched, so the old velocity
  // stays.
  if (!DV_PySequenceToVector3(value, v)) {
    return 1;
  }
  DV_ObjectActuator *actuator = static_cast<DV_ObjectActuator *>(self);
  if (subtype == LINEAR_VELOCITY) {
    actuator->SetLinV(MT_Vector3(v));
  }
  else {
    actuator->SetAngV(MT_Vector3(v));
  }
  return 0;
}

} // namespace

void DV_ObjectActuator::RegisterMathCallbacks()
{
  // The test makes repeated calls cheap and keeps a second registration from using up another
  // slot.
  if (velocity_slot < 0) {
    velocity_slot = mathutils_owner_callbacks_register(&velocity_callbacks);
  }
}

// Attached to the force, torque, dLoc and dRot attributes. Without it, a force raised from zero by
// a script would still carry its zero flag and Step would pass over it.
int DV_ObjectActuator::CheckZeroFlags(PyObjectPlus *self, const ScriptAttributeDef *)
{
  static_cast<DV_ObjectActuator *>(self)->RefreshZeroFlags();
  return 0;
}

int DV_ObjectActuator::CheckPid(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // The attribute's own range, -100 to 200, has to cover all three gains, so each gets its
  // narrower limits here. Gains of (150, 5, -50) become (150, 3, -50); values out of range are
  // pulled in, not refused.
  MT_Vector3 &pid = static_cast<DV_ObjectActuator *>(self)->m_pid;
  pid[0] = std::clamp(pid[0], 0.0, 200.0);
  pid[1] = std::clamp(pid[1], 0.0, 3.0);
  pid[2] = std::clamp(pid[2], -100.0, 100.0);
  return 0;
}

/* The servo reuses these local switches as the axes' limit switches. */
static bool &limit_switch(DV_LocalFlags &flags, int axis)
{
  // Axis 0 is x, 1 is y, and any other value selects the z switch. The reference returned lets
  // SetForceLimit assign through it.
  return axis == 0 ? flags.useLocalTorque : axis == 1 ? flags.useLocalDLoc : flags.useLocalDRot;
}

PyObject *DV_ObjectActuator::ForceLimit(int axis)
{
  // The list reads lower limit, upper limit, enabled. The "O" format takes its own reference to
  // the bool, so passing the borrowed Py_True or Py_False is correct.
  return Py_BuildValue("[ddO]", m_drot[axis], m_dloc[axis],
                       limit_switch(m_flags, axis) ? Py_True : Py_False);
}

// Accepts the same three-item layout that ForceLimit returns, so a script can read a limit, change
// an item and assign it back.
int DV_ObjectActuator::SetForceLimit(int axis, PyObject *value)
{
  PyObject *seq = PySequence_Check(value) && PySequence_Size(value) == 3 ?
                      PySequence_Fast(value, "") :
                      nullptr;
  double lower = 0.0, upper = 0.0;
  int enabled = -1;
  if (seq != nullptr) {
    // The items are borrowed from seq, so all three must be read before seq is released.
    PyObject **items = PySequence_Fast_ITEMS(seq);
    lower = PyFloat_AsDouble(items[0]);
    upper = PyFloat_AsDouble(items[1]);
    enabled = PyObject_IsTrue(items[2]);
    Py_DECREF(seq);
  }
  // PyFloat_AsDouble returns -1.0 on failure, which is also a legal limit, so only the pending
  // Python error tells the two apart. Whatever went wrong is then replaced by one ValueError.
  if (seq == nullptr || PyErr_Occurred() || enabled < 0) {
    PyErr_Clear();
    PyErr_SetString(PyExc_ValueError, "expected a sequence of 2 floats and a bool");
    return 1;
  }
  // The limits are stored only after the whole value has been accepted, so a bad assignment leaves
  // the axis as it was.
  m_drot[axis] = lower;
  m_dloc[axis] = upper;
  limit_switch(m_flags, axis) = enabled != 0;
  return 0;
}

// The getter signature has no room for an axis number, so it is fixed as a template argument and
// each axis gets its own function.
template <int axis> static PyObject *force_limit_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return static_cast<DV_ObjectActuator *>(self)->ForceLimit(axis);
}

template <int axis>
static int force_limit_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  return static_cast<DV_ObjectActuator *>(self)->SetForceLimit(axis, value);
}

static int reference_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  return DV_TargetingActuator::SetScriptTarget(self, value,
                                               "actu.reference = value: DV_ObjectActuator");
}

// Binds the range and the zero-flag refresh together, so a vector added through this macro cannot
// miss the refresh.
#define OBJECT_ACTUATOR_VECTOR(name, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_VECTOR, SCRIPT_ATTR_RW, 0, 0, -1000.f, 1000.f, true, \
                   DV_ObjectActuator, field, 0, 1, DV_ObjectActuator::CheckZeroFlags)

// In servo mode "dLoc" and "dRot" are the same storage as the upper and lower values of the
// forceLimit attributes, and "useLocalTorque", "useLocalDLoc" and "useLocalDRot" switch the x, y
// and z limits, so writing one name changes the other.
ScriptAttributeDef DV_ObjectActuator::Attributes[] = {
    OBJECT_ACTUATOR_VECTOR("force", m_force),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalForce", DV_ObjectActuator, m_flags.useLocalForce),
    OBJECT_ACTUATOR_VECTOR("torque", m_torque),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalTorque", DV_ObjectActuator, m_flags.useLocalTorque),
    OBJECT_ACTUATOR_VECTOR("dLoc", m_dloc),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalDLoc", DV_ObjectActuator, m_flags.useLocalDLoc),
    OBJECT_ACTUATOR_VECTOR("dRot", m_drot),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalDRot", DV_ObjectActuator, m_flags.useLocalDRot),
    SCRIPT_ATTRIBUTE_FUNCTION("linV", SCRIPT_ATTR_RW, velocity_get<LINEAR_VELOCITY>,
                              velocity_set<LINEAR_VELOCITY>),
    SCRIPT_ATTRIBUTE_FUNCTION("angV", SCRIPT_ATTR_RW, velocity_get<ANGULAR_VELOCITY>,
                              velocity_set<ANGULAR_VELOCITY>),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalLinV", DV_ObjectActuator, m_flags.useLocalLinV),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalAngV", DV_ObjectActuator, m_flags.useLocalAngV),
    SCRIPT_ATTRIBUTE_SHORT_RW("damping", 0, 1000, false, DV_ObjectActuator, m_damping),
    SCRIPT_ATTRIBUTE_FUNCTION("forceLimitX", SCRIPT_ATTR_RW, force_limit_get<0>, force_limit_set<0>),
    SCRIPT_ATTRIBUTE_FUNCTION("forceLimitY", SCRIPT_ATTR_RW, force_limit_get<1>, force_limit_set<1>),
    SCRIPT_ATTRIBUTE_FUNCTION("forceLimitZ", SCRIPT_ATTR_RW, force_limit_get<2>, force_limit_set<2>),
    SCRIPT_ATTRIBUTE(
        "pid", SCRIPT_ATTR_VECTOR, SCRIPT_ATTR_RW, 0, 0, -100.f, 200.f, true, DV_ObjectActuator,
        m_pid, 0, 1, DV_ObjectActuator::CheckPid),
    SCRIPT_ATTRIBUTE_FUNCTION("reference", SCRIPT_ATTR_RW, DV_TargetingActuator::GetScriptTarget,
                              reference_set),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_ObjectActuator, SCA_ILogicBrick, nullptr, Attributes)
