/* Positive while an actuator of its object runs; it also sees one that ran for a single frame. */
#pragma once

#include "SCA_ISensor.h"

class SCA_IActuator;

class SCA_ActuatorSensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("SCA_ActuatorSensor")

  SCA_ActuatorSensor(const SCA_ActuatorSensor &other) = default;

  SCA_ActuatorSensor(SCA_EventManager *manager, SCA_IObject *owner, const TextString &actuator_name);

  bool EvaluateSensor() override;
  bool ReadsPositive() override { return m_last != m_invert; }
  void ResetSensor() override;
  void AssignOwner(SCA_IObject *owner) override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  /* The actuator manager calls it before the actuators step. */
  void RefreshMiddle();
  /* False when the owner has no actuator of that name. */
  bool SetActuatorName(const TextString &name);
  static int CheckActuator(PyObjectPlus *self, const ScriptAttributeDef *def);

private:
  TextString m_actuator_name;
  bool m_last;
  bool m_middle;
  SCA_IActuator *m_actuator;
};
