/* Holds the eight shared joysticks and, while joystick sensors are registered, reads their
 * events once per frame before running the sensors. */
#pragma once

#include "SCA_EventManager.h"
#include "SCA_Joystick.h"

class SCA_JoystickManager : public SCA_EventManager
{
public:
  GUARDED_CLASS_ALLOC("SCA_JoystickManager")

  explicit SCA_JoystickManager(SCA_LogicManager *manager);
  ~SCA_JoystickManager() override;

  void PollSensors() override;
  SCA_Joystick *JoystickAt(short index) const;

private:
  SCA_Joystick *m_joysticks[SCA_Joystick::JOYINDEX_MAX];
};
