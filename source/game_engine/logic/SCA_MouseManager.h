/* Runs the mouse sensors, first giving each the pointer position in canvas pixels. */
#pragma once

#include "SCA_EventManager.h"

class RAS_ICanvas;
class SCA_IInputDevice;

class SCA_MouseManager : public SCA_EventManager
{
public:
  GUARDED_CLASS_ALLOC("SCA_MouseManager")

  SCA_MouseManager(SCA_LogicManager *manager, SCA_IInputDevice *device, RAS_ICanvas *canvas)
      : SCA_EventManager(manager, MOUSE_EVENTMGR), m_device(device), m_canvas(canvas)
  {
  }
  void PollSensors() override;
  SCA_IInputDevice *InputDevice() const { return m_device; }
  RAS_ICanvas *Canvas() const { return m_canvas; }

private:
  SCA_IInputDevice *m_device;
  RAS_ICanvas *m_canvas;
  short m_reserved_x = 0;
  short m_reserved_y = 0;
};
