/*
 * Owns an object's sensors, controllers and actuators, holding one reference on each from its
 * Append call until the destructor gives it up through ReleaseBrick. Two more lists record the
 * actuators and objects that point at this one, so that the destructor can tell them to forget it.
 * A copy is made in steps: the copy constructor shares the brick pointers, then ReplicateLogic
 * swaps in replicas owned by the new object. State changes are passed on to the controllers,
 * suspension to the sensors.
 */
#include "SCA_IObject.h"

#include "FalseOperand.h"
#include "SCA_IActuator.h"
#include "SCA_IController.h"
#include "SCA_ISensor.h"

#include <algorithm>

SCA_IObject::SCA_IObject() = default;

/* A replica keeps the source's brick vectors until ReplicateLogic gives it its own; the queues
 * start empty. */
SCA_IObject::SCA_IObject(const SCA_IObject &other)
    : CValue(other), m_sensors(other.m_sensors), m_controllers(other.m_controllers),
      m_actuators(other.m_actuators), m_targeting_actuators(other.m_targeting_actuators),
      m_referring_objects(other.m_referring_objects), m_exempt(other.m_exempt),
      m_suspended(other.m_suspended), m_subclass_word1(other.m_subclass_word1),
      m_state(other.m_state), m_subclass_word2(other.m_subclass_word2), m_name(other.m_name)
{
}

SCA_IObject::~SCA_IObject()
{
  for (SCA_ISensor *sensor : m_sensors) {
    sensor->ReleaseBrick();
  }
  for (SCA_IController *controller : m_controllers) {
    controller->ReleaseBrick();
  }
  /* ForgetObject may unregister from this very vector. */
  SCA_ActuatorList targeting = m_targeting_actuators;
  for (SCA_IActuator *actuator : targeting) {
    actuator->ForgetObject(this);
  }
  for (SCA_IActuator *actuator : m_actuators) {
    actuator->ReleaseBrick();
  }
  // ForgetObject may come back through ForgetReferringObject, so this loop runs over a copy as
  // well.
  std::vector<SCA_IObject *> referring = m_referring_objects;
  for (SCA_IObject *object : referring) {
    object->ForgetObject(this);
  }
  m_active_actuators.QDelink();
  m_active_actuators.Delink();
  m_triggered_controllers.QDelink();
  m_triggered_controllers.Delink();
}

CValue *SCA_IObject::Calc(VALUE_OPERATOR op, CValue *val)
{
  return SCA_CalcAsFalse(op, val);
}

CValue *SCA_IObject::CalcFinal(VALUE_DATA_TYPE dtype, VALUE_OPERATOR op, CValue *val)
{
  return SCA_CalcFinalAsFalse(dtype, op, val);
}

CValue *SCA_IObject::MakeReplica()
{
  SCA_IObject *replica = new SCA_IObject(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  // Until this has run, the copy holds brick pointers it took no reference on, and destroying it
  // would release the source's bricks.
  replica->ReplicateLogic();
  return replica;
}

void SCA_IObject::AppendSensor(SCA_ISensor *sensor)
{
  sensor->AddReference();
  m_sensors.push_back(sensor);
}

void SCA_IObject::AppendController(SCA_IController *controller)
{
  controller->AddReference();
  m_controllers.push_back(controller);
}

void SCA_IObject::AppendActuator(SCA_IActuator *actuator)
{
  actuator->AddReference();
  m_actuators.push_back(actuator);
}

// Fills the gap with the last entry, so order is not kept: taking A out of A, B, C leaves C, B.
// Only the first match goes, and an absent item changes nothing.
template <typename T> static void remove_by_moving_last(std::vector<T *> &list, T *item)
{
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) {
    *it = list.back();
    list.pop_back();
  }
}

void SCA_IObject::ForgetTargetingActuator(SCA_IActuator *actuator)
{
  remove_by_moving_last(m_targeting_actuators, actuator);
}

void SCA_IObject::ForgetReferringObject(SCA_IObject *object)
{
  remove_by_moving_last(m_referring_objects, object);
}

SCA_IActuator *SCA_IObject::ActuatorNamed(const TextString &name)
{
  for (SCA_IActuator *actuator : m_actuators) {
    if (actuator->ValueName() == name) {
      return actuator;
    }
  }
  return nullptr;
}

void SCA_IObject::ReplicateLogic()
{
  // Each pointer is taken by reference, so the replica replaces the source's brick in place. The
  // old pointer is not released, because this object never took a reference on it.
  for (SCA_IActuator *&actuator : m_actuators) {
    SCA_IActuator *replica = static_cast<SCA_IActuator *>(actuator->MakeReplica());
    replica->AssignOwner(this);
    replica->SetActive(false);
    replica->ClearLinks();
    actuator = replica;
  }
  for (SCA_IController *&controller : m_controllers) {
    SCA_IController *replica = static_cast<SCA_IController *>(controller->MakeReplica());
    replica->AssignOwner(this);
    replica->SetActive(false);
    controller = replica;
  }
  for (SCA_ISensor *&sensor : m_sensors) {
    SCA_ISensor *replica = static_cast<SCA_ISensor *>(sensor->MakeReplica());
    replica->AssignOwner(this);
    replica->SetActive(false);
    replica->ClearLinks();
    sensor = replica;
  }
  // The copied entries refer to the source, not to this replica, so they are dropped without
  // telling anyone.
  m_targeting_actuators.clear();
  m_referring_objects.clear();
}

void SCA_IObject::SuspendLogic()
{
  if (m_exempt || m_suspended) {
    return;
  }
  m_suspended = true;
  for (SCA_ISensor *sensor : m_sensors) {
    sensor->SuspendSensor();
  }
}

void SCA_IObject::ResumeLogic()
{
  // Only m_suspended is tested, so an object that became exempt while suspended can still be
  // resumed.
  if (!m_suspended) {
    return;
  }
  m_suspended = false;
  for (SCA_ISensor *sensor : m_sensors) {
    sensor->ResumeSensor();
  }
}

void SCA_IObject::ApplyStateToControllers(unsigned int state)
{
  for (SCA_IController *controller : m_controllers) {
    controller->EnterState(state);
  }
}

/* Controllers of both states stay live throughout, those of added states go live first and
 * those only of removed states are released last. */
void SCA_IObject::ChangeState(unsigned int state)
{
  // Going from state 1 to 2 applies 3 and then 2. From 1 to 3 only the first call is made, from 3
  // to 1 only the second, and an unchanged state makes neither.
  const unsigned int both = m_state | state;
  if (both != m_state) {
    ApplyStateToControllers(both);
  }
  m_state = state;
  if (state != both) {
    ApplyStateToControllers(state);
  }
}
