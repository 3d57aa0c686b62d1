/*
 * Connects the shared joysticks to the sensor system. The manager acquires one joystick per index
 * when it is built and drops them when it is destroyed; PollSensors first collects the events and
 * then runs its sensors. Each sensor finds its joystick through the manager, does nothing if the
 * kind of event it waits for did not occur, and otherwise compares the fresh reading with its last
 * one. Axes and hats are numbered from 1 here and from 0 in SCA_Joystick.
 */
#include "SCA_JoystickManager.h"
#include "SCA_JoystickSensor.h"

#include <algorithm>
#include <cstdio>

SCA_JoystickManager::SCA_JoystickManager(SCA_LogicManager *manager)
    : SCA_EventManager(manager, JOY_EVENTMGR)
{
  for (short i = 0; i < SCA_Joystick::JOYINDEX_MAX; i++) {
    m_joysticks[i] = SCA_Joystick::AcquireInstance(i);
  }
}

SCA_JoystickManager::~SCA_JoystickManager()
{
  for (SCA_Joystick *joystick : m_joysticks) {
    // An index that yielded null added nothing to the use count, so it must not be dropped.
    if (joystick != nullptr) {
      SCA_Joystick::DropInstance();
    }
  }
}

void SCA_JoystickManager::PollSensors()
{
  if (m_sensors.Empty()) {
    return;
  }
  // The events must be in before the sensors run, because they test the flags this call sets.
  SCA_Joystick::HandleEvents();
  RunAllSensors(true);
}

SCA_Joystick *SCA_JoystickManager::JoystickAt(short index) const
{
  return (index >= 0 && index < SCA_Joystick::JOYINDEX_MAX) ? m_joysticks[index] : nullptr;
}

SCA_JoystickSensor::SCA_JoystickSensor(SCA_EventManager *manager, SCA_IObject *owner,
                                       short joystick_index, short mode, int axis,
                                       int axis_direction, int threshold, int button, int hat,
                                       int hat_direction, bool all_events)
    : SCA_ISensor(owner, manager), m_axis(axis), m_axis_direction(axis_direction),
      m_button(button), m_hat(hat), m_hat_direction(hat_direction), m_threshold(threshold),
      m_last(m_invert), m_mode(mode), m_joystick_index(joystick_index), m_all_events(all_events)
{
  m_reset_pending = true;
}

void SCA_JoystickSensor::ResetSensor()
{
  m_previous = false;
  m_last = m_invert;
  m_reset_pending = true;
}

CValue *SCA_JoystickSensor::MakeReplica()
{
  SCA_JoystickSensor *replica = new SCA_JoystickSensor(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
    replica->ResetSensor();
  }
  return replica;
}

SCA_Joystick *SCA_JoystickSensor::Joystick() const
{
  // The pointer is looked up on each call, so a new m_joystick_index takes effect at once.
  return m_event_manager ?
             static_cast<SCA_JoystickManager *>(m_event_manager)->JoystickAt(m_joystick_index) :
             nullptr;
}

void SCA_JoystickSensor::SetAxis(int axis, int direction)
{
  m_axis = std::clamp(axis, 1, 16);
  m_axis_direction = direction;
}

void SCA_JoystickSensor::SetHat(int hat, int direction)
{
  m_hat = std::clamp(hat, 1, 4);
  m_hat_direction = direction;
}

bool SCA_JoystickSensor::EvaluateSensor()
{
  SCA_Joystick *j = Joystick();
  const bool result = m_reset_pending && m_level;
  if (j == nullptr) {
    return false;
  }
  // Cleared only once a joystick was found, so a pending reset survives for as long as there is
  // none.
  m_reset_pending = false;
  /* Unplugged: nothing fresh to read, and the last result must not linger. */
  if (!j->IsConnected()) {
    const bool changed = m_last;
    m_last = false;
    return result || changed;
  }
  bool value = false;
  bool known_mode = true;
  switch (m_mode) {
    case KX_JOYSENSORMODE_AXIS:
      // A pending reset on a level sensor forces a reading even without an event, so that the
      // starting position is noticed.
      if (!j->AxisEvent() && !result) {
        return false;
      }
      // The joystick is shared and other sensors may have set their own threshold, so it is set
      // again before each axis test.
      j->SetPrecision(m_threshold);
      value = m_all_events ? j->AxisPairMoved(m_axis - 1) :
                             j->AxisPairInDirection(m_axis - 1, m_axis_direction);
      break;
    case KX_JOYSENSORMODE_BUTTON:
      if (!j->ButtonEvent() && !result) {
        return false;
      }
      value = m_all_events ? j->AnyButtonDown() : j->ButtonDown(m_button);
      break;
    case KX_JOYSENSORMODE_HAT:
      if (!j->HatEvent() && !result) {
        return false;
      }
      value = m_all_events ? (j->HatValue(m_hat - 1) != 0 || j->HatIs(m_hat - 1, m_hat_direction)) :
                             j->HatIs(m_hat - 1, m_hat_direction);
      break;
    case KX_JOYSENSORMODE_AXIS_SINGLE:
      if (!j->AxisEvent() && !result) {
        return false;
      }
      j->SetPrecision(m_threshold);
      value = j->AxisMoved(m_axis - 1);
      break;
    default:
      printf("Error invalid switch statement\n");
      known_mode = false;
      break;
  }
  bool changed = false;
  if (known_mode && value) {
    m_last = true;
    changed = true;
  }
  else if (known_mode) {
    changed = m_last;
    m_last = false;
  }
  // With all events on, every event that leaves the reading positive is reported, and so is the
  // first negative one after it.
  if (m_all_events) {
    return result || changed;
  }
  // Otherwise only a change counts: while the chosen button is held, events from other buttons
  // leave m_last equal to m_previous and report nothing.
  if (m_last == m_previous) {
    return result;
  }
  m_previous = m_last;
  return result || changed;
}
