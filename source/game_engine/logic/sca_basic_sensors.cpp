/* The always, delay and actuator sensors: their state needs no device. */
#include "SCA_ActuatorEventManager.h"
#include "SCA_ActuatorSensor.h"
#include "SCA_AlwaysSensor.h"
#include "SCA_DelaySensor.h"
#include "SCA_IActuator.h"
#include "SCA_IObject.h"

// Resetting after PrepareReplica makes the copy start afresh instead of going on from the
// original's counter or last state.
template <typename T> static CValue *sensor_replica(const T &sensor)
{
  T *replica = new T(sensor);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  replica->ResetSensor();
  return replica;
}

CValue *SCA_AlwaysSensor::MakeReplica()
{
  return sensor_replica(*this);
}

SCA_DelaySensor::SCA_DelaySensor(SCA_EventManager *manager, SCA_IObject *owner, int delay,
                                 int duration, bool repeat)
    : SCA_ISensor(owner, manager), m_repeat(repeat), m_delay(delay), m_duration(duration)
{
  m_reset_pending = true;
}

void SCA_DelaySensor::ResetSensor()
{
  m_last = false;
  m_counter = -1;
  m_reset_pending = true;
}

// Gives m_delay calls of false, then m_duration calls of true, then a false one. Delay 2 and
// duration 3 give false, false, true, true, true, false; with repeat the seventh call starts over.
// With duration 0 the third call gives true, and without repeat it stays true.
bool SCA_DelaySensor::EvaluateSensor()
{
  // Clearing m_last makes the first true of a cycle count as a change: with delay and duration 0
  // and repeat on, every call reports a true.
  if (m_counter == -1) {
    m_last = false;
    m_counter = 0;
  }
  bool output;
  if (m_counter < m_delay) {
    m_counter++;
    output = false;
  }
  else if (m_duration > 0 && m_counter < m_delay + m_duration) {
    output = true;
    m_counter++;
  }
  else {
    output = m_duration <= 0;
    if (m_repeat) {
      m_counter = -1;
    }
  }
  // TakeResetResult stands first so that the short circuit cannot skip it when the output has
  // changed as well.
  const bool report = TakeResetResult() || output != m_last;
  m_last = output;
  return report;
}

CValue *SCA_DelaySensor::MakeReplica()
{
  return sensor_replica(*this);
}

SCA_ActuatorSensor::SCA_ActuatorSensor(SCA_EventManager *manager, SCA_IObject *owner,
                                       const TextString &actuator_name)
    : SCA_ISensor(owner, manager), m_actuator_name(actuator_name)
{
  m_actuator = owner ? owner->ActuatorNamed(actuator_name) : nullptr;
  m_last = m_middle = m_invert;
  m_reset_pending = true;
}

void SCA_ActuatorSensor::ResetSensor()
{
  m_reset_pending = true;
  // Starting from m_invert, an inverted sensor sees an idle actuator as a change at its first
  // evaluation.
  m_last = m_middle = m_invert;
}

void SCA_ActuatorSensor::AssignOwner(SCA_IObject *owner)
{
  // Looked up again by name, or the sensor would go on watching the former owner's actuator.
  m_actuator = owner ? owner->ActuatorNamed(m_actuator_name) : nullptr;
  SCA_ISensor::AssignOwner(owner);
}

bool SCA_ActuatorSensor::SetActuatorName(const TextString &name)
{
  SCA_IActuator *found = m_owner ? m_owner->ActuatorNamed(name) : nullptr;
  if (found == nullptr) {
    return false;
  }
  m_actuator_name = name;
  m_actuator = found;
  return true;
}

bool SCA_ActuatorSensor::EvaluateSensor()
{
  if (m_actuator == nullptr) {
    return false;
  }
  const bool running = m_actuator->IsActive();
  const bool result = TakeResetResult();
  // m_middle is the state sampled after the actuators ran. If the actuator stopped there and was
  // started again before this call, running equals m_last but not m_middle, and the restart is
  // still reported.
  if (running == m_last && running == m_middle) {
    return result;
  }
  m_last = m_middle = running;
  return true;
}

void SCA_ActuatorSensor::RefreshMiddle()
{
  if (m_actuator != nullptr) {
    m_middle = m_actuator->IsActive() &&
               !(!m_actuator->HasPositiveEvent() && m_actuator->HasNegativeEvent());
  }
}

CValue *SCA_ActuatorSensor::MakeReplica()
{
  return sensor_replica(*this);
}

void SCA_ActuatorEventManager::AfterActuators()
{
  // The cast requires every sensor registered with this manager to be an SCA_ActuatorSensor.
  ForEachSensor([](SCA_ISensor *sensor) {
    static_cast<SCA_ActuatorSensor *>(sensor)->RefreshMiddle();
  });
}
