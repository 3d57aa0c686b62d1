/* The manager of the sensors that need no input of their own (always, delay, property, random). */
#pragma once

#include "SCA_EventManager.h"

class SCA_BasicEventManager : public SCA_EventManager
{
public:
  GUARDED_CLASS_ALLOC("SCA_BasicEventManager")

  explicit SCA_BasicEventManager(SCA_LogicManager *manager)
      : SCA_EventManager(manager, BASIC_EVENTMGR)
  {
  }
  void PollSensors() override { RunAllSensors(false); }
};
