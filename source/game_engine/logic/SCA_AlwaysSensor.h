/* Reports one change after each reset and otherwise fires through the pulse modes only. */
#pragma once

#include "SCA_ISensor.h"

class SCA_AlwaysSensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("SCA_AlwaysSensor")

  SCA_AlwaysSensor(const SCA_AlwaysSensor &other) = default;

  SCA_AlwaysSensor(SCA_EventManager *manager, SCA_IObject *owner) : SCA_ISensor(owner, manager) {}

  bool EvaluateSensor() override
  {
    const bool first = m_first;
    m_first = false;
    return first;
  }
  bool ReadsPositive() override { return !m_invert; }
  void ResetSensor() override { m_first = true; }
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();

private:
  bool m_first = true;
};
