/* Makes its owner, usually a camera, follow a target from behind at a height and within a
 * distance band, looking at it; eased per logic update with fixed constants. */
#pragma once

#include "SCA_IActuator.h"

class DV_CameraActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_CameraActuator")

  enum { KIND = 2 };

  DV_CameraActuator(SCA_IObject *owner, SCA_IObject *target, float height, float minimum,
                    float maximum, bool use_x);
  ~DV_CameraActuator() override;

  CValue *MakeReplica() override;
  void PrepareReplica() override;
  bool Step(double current_time, bool frame) override;
  void RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map) override;
  bool ForgetObject(SCA_IObject *object) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  SCA_IObject *Target() const { return m_target; }
  void SetTarget(SCA_IObject *target);

protected:
  DV_CameraActuator(const DV_CameraActuator &other) = default;

  SCA_IObject *m_target;
  float m_height;
  float m_minimum;
  float m_maximum;
  bool m_use_x;
};
