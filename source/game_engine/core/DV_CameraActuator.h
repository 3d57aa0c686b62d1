/* Makes its owner, usually a camera, follow a target from behind at a height and within a
 * distance band, looking at it; eased per logic update with fixed constants. */
#pragma once

#include "DV_TargetingActuator.h"

class DV_CameraActuator : public DV_TargetingActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_CameraActuator")

  enum { KIND = 2 };

  DV_CameraActuator(SCA_IObject *owner, SCA_IObject *target, float height, float minimum,
                    float maximum, bool use_x);

  CValue *MakeReplica() override;
  bool Step(double current_time, bool frame) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

protected:
  DV_CameraActuator(const DV_CameraActuator &other) = default;

  float m_height;
  float m_minimum;
  float m_maximum;
  bool m_use_x;
};
