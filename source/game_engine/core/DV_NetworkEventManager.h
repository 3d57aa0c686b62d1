/* The event manager of message sensors: they evaluate every logic frame. */
#pragma once

#include "SCA_EventManager.h"

class NG_NetworkDeviceInterface;

class DV_NetworkEventManager : public SCA_EventManager
{
public:
  GUARDED_CLASS_ALLOC("DV_NetworkEventManager")

  DV_NetworkEventManager(SCA_LogicManager *manager, NG_NetworkDeviceInterface *device)
      : SCA_EventManager(manager, NETWORK_EVENTMGR), m_device(device)
  {
  }
  void PollSensors() override { RunAllSensors(false); }
  NG_NetworkDeviceInterface *Device() const { return m_device; }

private:
  NG_NetworkDeviceInterface *m_device;
};
