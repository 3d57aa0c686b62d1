/*
 * On each poll, every mouse sensor that is not suspended gets the pointer position, converted to
 * canvas coordinates if a canvas is set, before it runs, so its evaluation sees the current
 * position.
 */
#include "SCA_MouseManager.h"

#include "RAS_ICanvas.h"
#include "SCA_IInputDevice.h"
#include "SCA_MouseSensor.h"

void SCA_MouseManager::PollSensors()
{
  if (m_device == nullptr) {
    return;
  }
  ForEachSensor([&](SCA_ISensor *sensor) {
    if (sensor->IsSensorSuspended()) {
      return;
    }
    int x = m_device->EventSlot(SCA_IInputDevice::MOUSE_X).value;
    int y = m_device->EventSlot(SCA_IInputDevice::MOUSE_Y).value;
    if (m_canvas != nullptr) {
      x = m_canvas->WindowToCanvasX(x);
      y = m_canvas->WindowToCanvasY(y);
    }
    static_cast<SCA_MouseSensor *>(sensor)->SetPosition(short(x), short(y));
    sensor->RunSensor(m_logic_manager);
  });
}
