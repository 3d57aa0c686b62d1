/* The mouse sensor's "mouse over" forms: each logic frame the pointer becomes a ray through a
 * camera, and the first object it hits decides whether the owner (or any object) is under the
 * pointer. */
#pragma once

#include "DV_HeldHitObject.h"
#include "SCA_MouseSensor.h"

#include "MT_Point3.h"
#include "MT_Vector3.h"

/* Keeps the outcome of a pointer ray between evaluations: the object hit, the ray's two end
   points, and the position, normal and UV of the hit. The getters read this stored state and cast
   no ray. The object is held apart from the numbers, because it can go while they stay. */
class DV_Camera;
class DV_DravelEngine;
class DV_GameObject;
class DV_RayCast;
class DV_Scene;
struct DV_ClientObjectInfo;

class DV_MouseFocusSensor : public SCA_MouseSensor
{
public:
  GUARDED_CLASS_ALLOC("DV_MouseFocusSensor")

  enum FocusMode { PLAIN = 0, OVER_OWNER = 1, OVER_ANY = 2 };

  DV_MouseFocusSensor(SCA_EventManager *manager, int start_x, int start_y, short mouse_mode,
                      int focus_mode, bool pulse_on_focus_change, DV_Scene *scene,
                      DV_DravelEngine *engine, SCA_IObject *owner);

  bool EvaluateSensor() override;
  /* Invert flips the result: a positive event reads true without it and false with it, and no
     event reads true with it. */
  bool ReadsPositive() override { return m_positive_event != m_invert; }
  void ResetSensor() override;
  void ReleaseBrick() override;
  bool ForgetObject(SCA_IObject *object) override { return m_hit_object.Forget(object); }
  CValue *MakeReplica() override;
  void MoveToScene(SCA_IScene *scene) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  bool NeedRayCast(DV_ClientObjectInfo *) { return true; }
  bool RayHit(DV_ClientObjectInfo *client, DV_RayCast *result, void *data);

  /* Null without a hit and also once the hit object has lost its node; position, normal and UV are
     not cleared along with it. */
  DV_GameObject *HitObject() const { return m_hit_object.Get(); }
  const MT_Point3 &RaySource() const { return m_previous_source; }
  const MT_Point3 &RayTarget() const { return m_previous_target; }
  const MT_Point3 &HitPosition() const { return m_hit_position; }
  const MT_Vector3 &HitNormal() const { return m_hit_normal; }
  const double *HitUV() const { return m_hit_uv; }

protected:
  /* The held hit's own copy constructor starts empty, so a copy has no hit object to be told
     about, while the scene and engine pointers are copied as they are. */
  DV_MouseFocusSensor(const DV_MouseFocusSensor &other) = default;
  bool ParentFocus();
  bool CameraFocus(DV_Camera *camera);

  DV_HeldHitObject m_hit_object;
  DV_GameObject *m_previous_hit_object = nullptr;
  int m_focus_mode;
  bool m_mouse_over_in_previous_frame = false;
  bool m_pulse_on_focus_change;
  bool m_positive_event = false;
  MT_Point3 m_hit_position{0.0, 0.0, 0.0};
  MT_Point3 m_previous_target{0.0, 0.0, 0.0};
  MT_Point3 m_previous_source{0.0, 0.0, 0.0};
  MT_Vector3 m_hit_normal{0.0, 0.0, 1.0};
  double m_hit_uv[2] = {0.0, 0.0};
  DV_Scene *m_scene;
  DV_DravelEngine *m_engine;
};
