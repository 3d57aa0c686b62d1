/* Suspends or restores its owner's dynamics, switches rigid-body mode or sets the mass, once
 * per positive event. */
#pragma once

#include "SCA_IActuator.h"

class DV_SCA_DynamicActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_SCA_DynamicActuator")

  static constexpr int KIND = 7;
  enum Operation {
    DV_DYN_RESTORE_DYNAMICS = 0,
    DV_DYN_DISABLE_DYNAMICS = 1,
    DV_DYN_ENABLE_RIGID_BODY = 2,
    DV_DYN_DISABLE_RIGID_BODY = 3,
    DV_DYN_SET_MASS = 4,
  };

  DV_SCA_DynamicActuator(SCA_IObject *owner, short operation, float mass);

  bool Step() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  DV_SCA_DynamicActuator(const DV_SCA_DynamicActuator &other) = default;

  short m_operation;
  float m_mass;
};
