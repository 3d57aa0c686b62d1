/* Runs the actuator sensors; before the actuators step it lets each note whether its actuator
 * is running. */
#pragma once

#include "SCA_EventManager.h"

class SCA_ActuatorEventManager : public SCA_EventManager
{
public:
  GUARDED_CLASS_ALLOC("SCA_ActuatorEventManager")

  explicit SCA_ActuatorEventManager(SCA_LogicManager *manager)
      : SCA_EventManager(manager, ACTUATOR_EVENTMGR)
  {
  }
  void PollSensors() override { RunAllSensors(false); }
  void AfterActuators() override;
};
