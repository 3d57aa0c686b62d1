#include "DV_ObjectActuator.h"

#include "DV_ActuatorTarget.h"
#include "DV_GameObject.h"
#include "ScriptAttributeDef.h"

#include <algorithm>
#include <cmath>

namespace
{

/* The motion brick's own notion of zero, looser than the math library's. */
bool counts_as_zero(const MT_Vector3 &v)
{
  return std::fabs(v.length2()) < 1e-10;
}

} // namespace

DV_ObjectActuator::DV_ObjectActuator(SCA_IObject *owner, SCA_IObject *reference,
                                     const MT_Vector3 &force, const MT_Vector3 &torque,
                                     const MT_Vector3 &dloc, const MT_Vector3 &drot,
                                     const MT_Vector3 &linV, const MT_Vector3 &angV,
                                     short damping, const DV_LocalFlags &flags)
    : SCA_IActuator(owner, KIND), m_force(force), m_torque(torque), m_dloc(dloc), m_drot(drot),
      m_linear_velocity(linV), m_angular_velocity(angV), m_pid(0.0, 0.0, 0.0),
      m_damping(damping), m_flags(flags), m_reference(reference)
{
  if (m_flags.servoControl) {
    m_flags.useLocalForce = m_flags.useLocalLinV;
    m_pid = m_torque;
  }
  DV_NoteTarget(m_reference, this);
  RefreshZeroFlags();
}

DV_ObjectActuator::~DV_ObjectActuator()
{
  DV_ForgetTarget(m_reference, this);
}

CValue *DV_ObjectActuator::MakeReplica()
{
  DV_ObjectActuator *replica = new DV_ObjectActuator(*this);
  replica->PrepareReplica();
  return replica;
}

void DV_ObjectActuator::PrepareReplica()
{
  SCA_IActuator::PrepareReplica();
  DV_NoteTarget(m_reference, this);
}

void DV_ObjectActuator::RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  DV_RetargetTarget(m_reference, this, map);
}

bool DV_ObjectActuator::ForgetObject(SCA_IObject *object)
{
  return DV_ForgetIfTarget(m_reference, this, object);
}

void DV_ObjectActuator::RefreshZeroFlags()
{
  m_flags.zeroForce = counts_as_zero(m_force);
  m_flags.zeroTorque = counts_as_zero(m_torque);
  m_flags.zeroDLoc = counts_as_zero(m_dloc);
  m_flags.zeroDRot = counts_as_zero(m_drot);
  m_flags.zeroLinV = counts_as_zero(m_linear_velocity);
  m_flags.zeroAngV = counts_as_zero(m_angular_velocity);
  m_linear_length2 = m_flags.zeroLinV ? 0.0 : m_linear_velocity.length2();
  m_angular_length2 = m_flags.zeroAngV ? 0.0 : m_angular_velocity.length2();
}

MT_Vector3 DV_ObjectActuator::Ramp(const MT_Vector3 &target, double length2,
                                   const MT_Vector3 &current, double &factor,
                                   bool &active) const
{
  if (m_damping <= 0) {
    return target;
  }
  if (!active) {
    factor = current.dot(target) / length2;
    active = true;
  }
  if (factor < 1.0) {
    factor += 1.0 / m_damping;
  }
  if (factor > 1.0) {
    factor = 1.0;
  }
  return factor * target;
}

bool DV_ObjectActuator::Step()
{
  const bool negative = TakeNegativeOnly();
  DV_GameObject *owner = static_cast<DV_GameObject *>(m_owner);
  if (negative) {
    if (m_active_combined_velocity && owner != nullptr) {
      owner->ResolveCombinedVelocities(m_linear_velocity, m_angular_velocity,
                                       m_flags.useLocalLinV, m_flags.useLocalAngV);
      m_active_combined_velocity = false;
    }
    m_linear_damping_active = false;
    m_angular_damping_active = false;
    m_error_accumulator.setValue(0.0, 0.0, 0.0);
    m_previous_error.setValue(0.0, 0.0, 0.0);
    return false;
  }
  if (owner == nullptr) {
    return true;
  }

  if (m_flags.servoControl) {
    const double mass = owner->GetMass();
    if (mass < 1e-10) {
      return false;
    }
    MT_Vector3 v = owner->GetLinearVelocity(m_flags.useLocalLinV);
    if (DV_GameObject *reference = static_cast<DV_GameObject *>(m_reference)) {
      const MT_Point3 relpos(owner->GetWorldLocation() - reference->GetWorldLocation());
      MT_Vector3 vel = reference->GetVelocity(relpos);
      if (m_flags.useLocalLinV) {
        vel = owner->GetWorldRotationMatrix().transposed() * vel;
      }
      v -= vel;
    }
    const MT_Vector3 e = m_linear_velocity - v;
    const MT_Vector3 dv = e - m_previous_error;
    MT_Vector3 integral = m_error_accumulator + e;
    m_force = m_pid.x() * e + m_pid.y() * integral + m_pid.z() * dv;
    m_force *= mass;
    /* The integral stands still on an axis while its force is clipped. */
    const bool limited[3] = {m_flags.useLocalTorque, m_flags.useLocalDLoc, m_flags.useLocalDRot};
    for (int axis = 0; axis < 3; axis++) {
      if (!limited[axis]) {
        continue;
      }
      if (m_force[axis] > m_dloc[axis]) {
        m_force[axis] = m_dloc[axis];
        integral[axis] = m_error_accumulator[axis];
      }
      else if (m_force[axis] < m_drot[axis]) {
        m_force[axis] = m_drot[axis];
        integral[axis] = m_error_accumulator[axis];
      }
    }
    m_previous_error = e;
    m_error_accumulator = integral;
    owner->ApplyForce(m_force, m_flags.useLocalLinV);
    return true;
  }

  if (!m_flags.zeroForce) {
    owner->ApplyForce(m_force, m_flags.useLocalForce);
  }
  if (!m_flags.zeroTorque) {
    owner->ApplyTorque(m_torque, m_flags.useLocalTorque);
  }
  if (!m_flags.zeroDLoc) {
    owner->MoveBy(m_dloc, m_flags.useLocalDLoc);
  }
  if (!m_flags.zeroDRot) {
    owner->RotateBy(m_drot, m_flags.useLocalDRot);
  }
  if (!m_flags.zeroLinV) {
    if (m_flags.addLinV) {
      owner->AddLinearVelocity(m_linear_velocity, m_flags.useLocalLinV);
    }
    else {
      m_active_combined_velocity = true;
      owner->SetLinearVelocity(
          Ramp(m_linear_velocity, m_linear_length2, owner->GetLinearVelocity(m_flags.useLocalLinV),
               m_current_linear_factor, m_linear_damping_active),
          m_flags.useLocalLinV);
    }
  }
  if (!m_flags.zeroAngV) {
    m_active_combined_velocity = true;
    owner->SetAngularVelocity(
        Ramp(m_angular_velocity, m_angular_length2,
             owner->GetAngularVelocity(m_flags.useLocalAngV), m_current_angular_factor,
             m_angular_damping_active),
        m_flags.useLocalAngV);
  }
  return true;
}

int DV_ObjectActuator::CheckZeroFlags(PyObjectPlus *self, const ScriptAttributeDef *)
{
  static_cast<DV_ObjectActuator *>(self)->RefreshZeroFlags();
  return 0;
}

int DV_ObjectActuator::CheckPid(PyObjectPlus *self, const ScriptAttributeDef *)
{
  MT_Vector3 &pid = static_cast<DV_ObjectActuator *>(self)->m_pid;
  pid[0] = std::clamp(pid[0], 0.0, 200.0);
  pid[1] = std::clamp(pid[1], 0.0, 3.0);
  pid[2] = std::clamp(pid[2], -100.0, 100.0);
  return 0;
}

void DV_ObjectActuator::SetReference(SCA_IObject *reference)
{
  DV_ForgetTarget(m_reference, this);
  m_reference = reference;
  DV_NoteTarget(m_reference, this);
}

/* The servo reuses these local switches as the axes' limit switches. */
static bool &limit_switch(DV_LocalFlags &flags, int axis)
{
  return axis == 0 ? flags.useLocalTorque : axis == 1 ? flags.useLocalDLoc : flags.useLocalDRot;
}

PyObject *DV_ObjectActuator::ForceLimit(int axis)
{
  return Py_BuildValue("[ddO]", m_drot[axis], m_dloc[axis],
                       limit_switch(m_flags, axis) ? Py_True : Py_False);
}

int DV_ObjectActuator::SetForceLimit(int axis, PyObject *value)
{
  PyObject *seq = PySequence_Check(value) && PySequence_Size(value) == 3 ?
                      PySequence_Fast(value, "") :
                      nullptr;
  double lower = 0.0, upper = 0.0;
  int enabled = -1;
  if (seq != nullptr) {
    PyObject **items = PySequence_Fast_ITEMS(seq);
    lower = PyFloat_AsDouble(items[0]);
    upper = PyFloat_AsDouble(items[1]);
    enabled = PyObject_IsTrue(items[2]);
    Py_DECREF(seq);
  }
  if (seq == nullptr || PyErr_Occurred() || enabled < 0) {
    PyErr_Clear();
    PyErr_SetString(PyExc_ValueError, "expected a sequence of 2 floats and a bool");
    return 1;
  }
  m_drot[axis] = lower;
  m_dloc[axis] = upper;
  limit_switch(m_flags, axis) = enabled != 0;
  return 0;
}

template <int axis> static PyObject *force_limit_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return static_cast<DV_ObjectActuator *>(self)->ForceLimit(axis);
}

template <int axis>
static int force_limit_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  return static_cast<DV_ObjectActuator *>(self)->SetForceLimit(axis, value);
}

static PyObject *reference_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  SCA_IObject *reference = static_cast<DV_ObjectActuator *>(self)->Reference();
  if (reference == nullptr) {
    Py_RETURN_NONE;
  }
  return reference->SharedProxy();
}

static int reference_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  DV_GameObject *object = nullptr;
  if (!DV_ConvertToGameObject(value, &object, true, "actu.reference = value: DV_ObjectActuator")) {
    return 1;
  }
  static_cast<DV_ObjectActuator *>(self)->SetReference(object);
  return 0;
}

#define OBJECT_ACTUATOR_VECTOR(name, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_VECTOR, SCRIPT_ATTR_RW, 0, 0, -1000.f, 1000.f, true, \
                   DV_ObjectActuator, field, 0, 1, DV_ObjectActuator::CheckZeroFlags)

ScriptAttributeDef DV_ObjectActuator::Attributes[] = {
    OBJECT_ACTUATOR_VECTOR("force", m_force),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalForce", DV_ObjectActuator, m_flags.useLocalForce),
    OBJECT_ACTUATOR_VECTOR("torque", m_torque),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalTorque", DV_ObjectActuator, m_flags.useLocalTorque),
    OBJECT_ACTUATOR_VECTOR("dLoc", m_dloc),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalDLoc", DV_ObjectActuator, m_flags.useLocalDLoc),
    OBJECT_ACTUATOR_VECTOR("dRot", m_drot),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalDRot", DV_ObjectActuator, m_flags.useLocalDRot),
    SCRIPT_ATTRIBUTE(
        "linV", SCRIPT_ATTR_VECTOR, SCRIPT_ATTR_RW, 0, 0, -1e30f, 1e30f, false, DV_ObjectActuator,
        m_linear_velocity, 0, 1, DV_ObjectActuator::CheckZeroFlags),
    SCRIPT_ATTRIBUTE(
        "angV", SCRIPT_ATTR_VECTOR, SCRIPT_ATTR_RW, 0, 0, -1e30f, 1e30f, false, DV_ObjectActuator,
        m_angular_velocity, 0, 1, DV_ObjectActuator::CheckZeroFlags),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalLinV", DV_ObjectActuator, m_flags.useLocalLinV),
    SCRIPT_ATTRIBUTE_BOOL_RW("useLocalAngV", DV_ObjectActuator, m_flags.useLocalAngV),
    SCRIPT_ATTRIBUTE_SHORT_RW("damping", 0, 1000, false, DV_ObjectActuator, m_damping),
    SCRIPT_ATTRIBUTE_FUNCTION("forceLimitX", SCRIPT_ATTR_RW, force_limit_get<0>, force_limit_set<0>),
    SCRIPT_ATTRIBUTE_FUNCTION("forceLimitY", SCRIPT_ATTR_RW, force_limit_get<1>, force_limit_set<1>),
    SCRIPT_ATTRIBUTE_FUNCTION("forceLimitZ", SCRIPT_ATTR_RW, force_limit_get<2>, force_limit_set<2>),
    SCRIPT_ATTRIBUTE(
        "pid", SCRIPT_ATTR_VECTOR, SCRIPT_ATTR_RW, 0, 0, -100.f, 200.f, true, DV_ObjectActuator,
        m_pid, 0, 1, DV_ObjectActuator::CheckPid),
    SCRIPT_ATTRIBUTE_FUNCTION("reference", SCRIPT_ATTR_RW, reference_get, reference_set),
    SCRIPT_ATTRIBUTE_NULL,
};

PyTypeObject *DV_ObjectActuator::ScriptType()
{
  static PyTypeObject type;
  if (type.tp_name == nullptr) {
    ScriptTypeReady(&type, "DV_ObjectActuator", SCA_ILogicBrick::ScriptType(), nullptr,
                    Attributes);
  }
  return &type;
}

PyTypeObject *DV_ObjectActuator::TypeRecord()
{
  return ScriptType();
}
