/*
 * Keeps a manager's sensors in a linked list and runs them, passing over suspended ones on
 * request. A manager that needs no times overrides PollSensors alone, since the timed form falls
 * back to it.
 */
#include "SCA_EventManager.h"

#include "SCA_ISensor.h"

SCA_ISensor *SCA_EventManager::SensorOf(SG_DList *link)
{
  return static_cast<SCA_ISensor *>(link);
}

void SCA_EventManager::DismissSensor(SCA_ISensor *sensor)
{
  static_cast<SG_DList *>(sensor)->Delink();
}

void SCA_EventManager::AdmitSensor(SCA_ISensor *sensor)
{
  m_sensors.AddBack(sensor);
}

void SCA_EventManager::PollSensors() {}

void SCA_EventManager::PollSensorsTimed(double /*current_time*/, double /*fixed_step*/)
{
  PollSensors();
}

void SCA_EventManager::RunAllSensors(bool skip_suspended)
{
  ForEachSensor([&](SCA_ISensor *sensor) {
    if (!skip_suspended || !sensor->IsSensorSuspended()) {
      sensor->RunSensor(m_logic_manager);
    }
  });
}
