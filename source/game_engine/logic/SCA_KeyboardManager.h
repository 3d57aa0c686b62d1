/* Runs the keyboard sensors over the keyboard device's event table. */
#pragma once

#include "SCA_EventManager.h"

class SCA_IInputDevice;

class SCA_KeyboardManager : public SCA_EventManager
{
public:
  GUARDED_CLASS_ALLOC("SCA_KeyboardManager")

  SCA_KeyboardManager(SCA_LogicManager *manager, SCA_IInputDevice *device)
      : SCA_EventManager(manager, KEYBOARD_EVENTMGR), m_device(device)
  {
  }
  void PollSensors() override { RunAllSensors(false); }
  SCA_IInputDevice *InputDevice() const { return m_device; }

private:
  SCA_IInputDevice *m_device;
};
