/* Advances every timer property by one logic tic's duration per logic frame. No sensor
 * registers here. */
#pragma once

#include "SCA_EventManager.h"

#include <vector>

class CValue;

class SCA_TimeEventManager : public SCA_EventManager
{
public:
  GUARDED_CLASS_ALLOC("SCA_TimeEventManager")

  explicit SCA_TimeEventManager(SCA_LogicManager *manager)
      : SCA_EventManager(manager, TIME_EVENTMGR)
  {
  }
  ~SCA_TimeEventManager() override;

  void PollSensorsTimed(double current_time, double fixed_step) override;
  void AdmitSensor(SCA_ISensor * /*sensor*/) override {}
  void DismissSensor(SCA_ISensor * /*sensor*/) override {}

  void AddTimerProperty(CValue *timer);
  void RemoveTimerProperty(CValue *timer);
  /* Other's timers, with their references, follow this manager's own; other keeps none. */
  void TakeTimersFrom(SCA_TimeEventManager &other);

private:
  std::vector<CValue *> m_timers;
};
