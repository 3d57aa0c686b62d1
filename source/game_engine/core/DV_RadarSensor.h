/* Actors inside a cone that opens from the owner along one of its six axes, through a cone
 * body of the sensor's own. */
#pragma once

#include "DV_NearSensor.h"

class DV_RadarSensor : public DV_NearSensor
{
public:
  GUARDED_CLASS_ALLOC("DV_RadarSensor")

  enum Axis { POS_X, POS_Y, POS_Z, NEG_X, NEG_Y, NEG_Z };

  DV_RadarSensor(SCA_EventManager *manager, DV_GameObject *owner, PHY_IPhysicsController *shape,
                 float cone_radius, float cone_height, int axis, float margin, float reset_margin,
                 bool find_material, const TextString &touched_name);

  void SynchronizeTransform() override;
  int BelongsToTouchFamily() override { return 3; }
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  const float *ConeOrigin() const { return m_cone_origin; }
  const float *ConeTarget() const { return m_cone_target; }
  float ConeRadius() const { return m_cone_radius; }
  int Axis() const { return m_axis; }

protected:
  DV_RadarSensor(const DV_RadarSensor &other) = default;

  float m_cone_radius;
  float m_cone_height;
  int m_axis;
  float m_cone_origin[3] = {0.0f, 0.0f, 0.0f};
  float m_cone_target[3] = {0.0f, 0.0f, 0.0f};
};
