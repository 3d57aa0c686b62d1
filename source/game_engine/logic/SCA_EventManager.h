/* Sensors grouped by kind: once per frame the logic manager asks each manager to run its
 * registered sensors. */
#pragma once

#include "GuardedAllocation.h"
#include "SG_DList.h"

class SCA_ISensor;
class SCA_LogicManager;

class SCA_EventManager
{
public:
  GUARDED_CLASS_ALLOC("SCA_EventManager")

  enum Kind {
    KEYBOARD_EVENTMGR = 0,
    MOUSE_EVENTMGR = 1,
    TOUCH_EVENTMGR = 3,
    TIME_EVENTMGR = 5,
    NETWORK_EVENTMGR = 8,
    JOY_EVENTMGR = 9,
    ACTUATOR_EVENTMGR = 10,
    BASIC_EVENTMGR = 11,
  };

  SCA_EventManager(SCA_LogicManager *manager, int kind) : m_logic_manager(manager), m_kind(kind) {}
  SCA_EventManager(const SCA_EventManager &) = delete;
  SCA_EventManager &operator=(const SCA_EventManager &) = delete;
  /* The sensors stay as they are; only the list head leaves them. */
  virtual ~SCA_EventManager() { m_sensors.Delink(); }

  virtual void DismissSensor(SCA_ISensor *sensor);
  virtual void PollSensors();
  virtual void PollSensorsTimed(double current_time, double fixed_step);
  virtual void AfterActuators() {}
  virtual void EndOfFrame() {}
  virtual void AdmitSensor(SCA_ISensor *sensor);
  virtual void RegisterHook(void * /*pointer*/) {}

  int KindCode() const { return m_kind; }
  SCA_LogicManager *LogicManager() const { return m_logic_manager; }
  /* Sensors it runs trigger their controllers through manager from now on (scene merging). */
  void ReplaceLogicManager(SCA_LogicManager *manager) { m_logic_manager = manager; }

protected:
  /* RunSensor on every registered sensor, in list order. */
  void RunAllSensors(bool skip_suspended);
  template <typename F> void ForEachSensor(F visit)
  {
    for (SG_DList *it = m_sensors.First(); it != nullptr && it != &m_sensors;) {
      SG_DList *next = it->Next();
      visit(SensorOf(it));
      it = next;
    }
  }
  static SCA_ISensor *SensorOf(SG_DList *link);

  SCA_LogicManager *m_logic_manager;
  SG_DList m_sensors;
  int m_kind;
};
