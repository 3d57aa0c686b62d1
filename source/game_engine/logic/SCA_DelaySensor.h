/* Turns positive after a delay of evaluations, stays so for a duration (for ever when 0), and
 * with repeat starts over. */
#pragma once

#include "SCA_ISensor.h"

class SCA_DelaySensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("SCA_DelaySensor")

  SCA_DelaySensor(const SCA_DelaySensor &other) = default;

  SCA_DelaySensor(SCA_EventManager *manager, SCA_IObject *owner, int delay, int duration,
                  bool repeat);

  bool EvaluateSensor() override;
  bool ReadsPositive() override { return m_last != m_invert; }
  void ResetSensor() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  void SetDelay(int delay) { m_delay = delay; }
  void SetDuration(int duration) { m_duration = duration; }
  void SetRepeat(bool repeat) { m_repeat = repeat; }

private:
  bool m_last = false;
  bool m_repeat;
  int m_delay;
  int m_duration;
  int m_counter = -1;
};
