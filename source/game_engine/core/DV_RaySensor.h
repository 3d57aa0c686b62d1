/* A ray from the owner along one of its local axes, cast every logic frame: positive while it
 * hits an object, or one with a property or material; with x-ray the others are looked
 * through. */
#pragma once

#include "DV_HeldHitObject.h"
#include "SCA_ISensor.h"

#include "MT_Point3.h"
#include "MT_Vector3.h"

class DV_GameObject;
class DV_RayCast;
class DV_Scene;
struct DV_ClientObjectInfo;

class DV_RaySensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("DV_RaySensor")

  /* Code 0 is +Y and code 1 +X. */
  enum Axis { POS_Y, POS_X, POS_Z, NEG_X, NEG_Y, NEG_Z };

  DV_RaySensor(SCA_EventManager *manager, SCA_IObject *owner, const TextString &name,
               bool find_material, bool xray, double range, int axis, DV_Scene *scene);

  bool EvaluateSensor() override;
  bool ReadsPositive() override { return m_ray_hit != m_invert; }
  void ResetSensor() override;
  void ReleaseBrick() override;
  bool ForgetObject(SCA_IObject *object) override { return m_hit_object.Forget(object); }
  CValue *MakeReplica() override;
  void MoveToScene(SCA_IScene *scene) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  bool NeedRayCast(DV_ClientObjectInfo *client);
  bool RayHit(DV_ClientObjectInfo *client, DV_RayCast *result, void *data);

  DV_GameObject *HitObject() const { return m_hit_object.Get(); }
  const float *HitPosition() const { return m_hit_position; }
  const float *HitNormal() const { return m_hit_normal; }
  const float *RayDirection() const { return m_ray_direction; }
  float Range() const { return m_range; }
  bool LooksThrough() const { return m_xray; }

protected:
  DV_RaySensor(const DV_RaySensor &other) = default;
  bool Qualifies(DV_GameObject *object, const DV_ClientObjectInfo *client) const;

  TextString m_name;
  bool m_find_material;
  bool m_xray;
  float m_range;
  DV_Scene *m_scene;
  bool m_triggered = false;
  int m_axis;
  bool m_ray_hit = false;
  float m_hit_position[3] = {0.0f, 0.0f, 0.0f};
  DV_HeldHitObject m_hit_object;
  float m_hit_normal[3] = {1.0f, 0.0f, 0.0f};
  float m_ray_direction[3] = {0.0f, 0.0f, 0.0f};
};
