/* Watches one constraint of one bone of its owner armature: reports when the constraint is
 * switched on or off, or when the linear or rotational error its inverse-kinematics evaluation
 * left crosses a threshold. */
#pragma once

#include "SCA_ISensor.h"
#include "TextString.h"

struct bConstraint;

class DV_ArmatureSensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("DV_ArmatureSensor")

  enum {
    DV_ARMSENSOR_STATE_CHANGED = 0,
    DV_ARMSENSOR_LIN_ERROR_BELOW,
    DV_ARMSENSOR_LIN_ERROR_ABOVE,
    DV_ARMSENSOR_ROT_ERROR_BELOW,
    DV_ARMSENSOR_ROT_ERROR_ABOVE,
  };

  DV_ArmatureSensor(SCA_EventManager *manager, SCA_IObject *owner, const TextString &posechannel,
                    const TextString &constraint, int test, float value);
  DV_ArmatureSensor(const DV_ArmatureSensor &other) = default;

  bool EvaluateSensor() override;
  bool ReadsPositive() override { return m_result != m_invert; }
  void ResetSensor() override;
  void AssignOwner(SCA_IObject *owner) override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  bConstraint *Constraint() const { return m_constraint; }
  const TextString &PoseChannelName() const { return m_posechannel; }
  const TextString &ConstraintName() const { return m_constraintname; }

private:
  void FindConstraint();

  bConstraint *m_constraint = nullptr;
  TextString m_posechannel;
  TextString m_constraintname;
  int m_test;
  float m_value;
  bool m_result = false;
  bool m_last_result = false;
};
