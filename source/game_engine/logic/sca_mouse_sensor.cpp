/*
 * Turns the status of one button or wheel slot, or of the two mouse axes, into a trigger result.
 * SetMode picks the slot, and EvaluateSensor compares its status with the state remembered in
 * m_last. When no change is found, the result of a pending reset is returned instead.
 */
#include "SCA_MouseSensor.h"

#include "SCA_IInputDevice.h"
#include "SCA_MouseManager.h"

typedef SCA_IInputDevice D;

SCA_MouseSensor::SCA_MouseSensor(SCA_EventManager *manager, int start_x, int start_y, short mode,
                                 SCA_IObject *owner)
    : SCA_ISensor(owner, manager), m_mode(mode), m_x(short(start_x)), m_y(short(start_y))
{
  SetMode(mode);
  m_reset_pending = true;
  m_last = m_invert;
}

void SCA_MouseSensor::SetMode(short mode)
{
  m_mode = mode;
  switch (mode) {
    case MOUSE_LEFTBUTTON:
      m_button_code = D::MOUSE_LEFT;
      break;
    case MOUSE_MIDDLEBUTTON:
      m_button_code = D::MOUSE_MIDDLE;
      break;
    case MOUSE_RIGHTBUTTON:
      m_button_code = D::MOUSE_RIGHT;
      break;
    case MOUSE_WHEELUP:
      m_button_code = D::MOUSE_WHEELUP;
      break;
    case MOUSE_WHEELDOWN:
      m_button_code = D::MOUSE_WHEELDOWN;
      break;
    // Other modes leave m_button_code as it was. EvaluateSensor reads it only in the button and
    // wheel modes.
    default:
      break;
  }
}

void SCA_MouseSensor::ResetSensor()
{
  m_reset_pending = true;
  m_last = m_invert;
}

CValue *SCA_MouseSensor::MakeReplica()
{
  SCA_MouseSensor *replica = new SCA_MouseSensor(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
    // Without this the replica would start with the source's m_last and could miss or invent a
    // change on its first evaluation.
    replica->ResetSensor();
  }
  return replica;
}

SCA_IInputDevice *SCA_MouseSensor::Device() const
{
  return m_event_manager ? static_cast<SCA_MouseManager *>(m_event_manager)->InputDevice() :
                           nullptr;
}

bool SCA_MouseSensor::EvaluateSensor()
{
  const bool result = TakeResetResult();
  SCA_IInputDevice *device = Device();
  if (device == nullptr) {
    return result;
  }
  // The range test relies on the button and wheel modes having consecutive values.
  if (m_mode >= MOUSE_LEFTBUTTON && m_mode <= MOUSE_WHEELDOWN) {
    switch (device->EventSlot(m_button_code).status) {
      case D::JUSTACTIVATED:
        m_last = true;
        return true;
      case D::ACTIVE:
        // An active slot with m_last false means the press itself was not seen, for instance after
        // a reset while the button was held. Only level mode reports this as a trigger of its own.
        if (m_last) {
          return result;
        }
        m_last = true;
        return m_level ? true : result;
      case D::JUSTRELEASED:
        m_last = false;
        return true;
      default:
        if (m_last) {
          m_last = false;
          return true;
        }
        return result;
    }
  }
  if (m_mode == MOUSE_MOVEMENT) {
    const int sx = device->EventSlot(D::MOUSE_X).status;
    const int sy = device->EventSlot(D::MOUSE_Y).status;
    if (sx == D::JUSTACTIVATED || sy == D::JUSTACTIVATED || sx == D::ACTIVE || sy == D::ACTIVE) {
      m_last = true;
      return true;
    }
    // When movement stops, m_last is still true, so one more trigger reports the end.
    if (sx == D::JUSTRELEASED || sy == D::JUSTRELEASED || m_last) {
      m_last = false;
      return true;
    }
  }
  return result;
}
