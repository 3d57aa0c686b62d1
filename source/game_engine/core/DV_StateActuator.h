/* Changes its owner's state mask once per positive event. State actuators run before every other
 * actuator: they wait in one queue shared by all objects, grouped by owner and ordered by
 * priority within an owner. */
#pragma once

#include "SCA_IActuator.h"

class DV_StateActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_StateActuator")

  static constexpr int KIND = 21;
  enum Operation {
    DV_STATE_OP_CPY = 0,
    DV_STATE_OP_SET = 1,
    DV_STATE_OP_CLR = 2,
    DV_STATE_OP_NEG = 3,
  };

  DV_StateActuator(SCA_IObject *owner, int operation, unsigned int mask);

  bool Step() override;
  void JoinActiveQueue(SG_DList &active_list) override;
  void LeaveActiveQueue() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  DV_StateActuator(const DV_StateActuator &other) = default;

  int m_operation;
  int m_mask;
};
