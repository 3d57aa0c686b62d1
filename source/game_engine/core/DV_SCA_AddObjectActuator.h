/* Adds a copy of an object (usually one on a hidden layer) at its owner's place, with initial
 * velocities and an optional lifetime, once per positive event. */
#pragma once

#include "SCA_IActuator.h"

#include "MT_Vector3.h"

class DV_GameObject;
class SCA_IScene;

class DV_SCA_AddObjectActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_SCA_AddObjectActuator")

  DV_SCA_AddObjectActuator(DV_GameObject *owner, DV_GameObject *source, SCA_IScene *scene,
                           int time, const float linear_velocity[3], bool linear_local,
                           const float angular_velocity[3], bool angular_local);
  ~DV_SCA_AddObjectActuator() override;

  bool Step() override;
  CValue *MakeReplica() override;
  void PrepareReplica() override;
  bool ForgetObject(SCA_IObject *object) override;
  void RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map) override;
  void MoveToScene(SCA_IScene *scene) override { m_scene = scene; }
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();

  /* Nothing without a source object. */
  void InstantAddObject();
  DV_GameObject *GetSourceObject() const { return m_source; }
  /* Moves the registration. */
  void SetSourceObject(DV_GameObject *source);
  DV_GameObject *GetLastCreatedObject() const { return m_last_created; }

private:
  DV_SCA_AddObjectActuator(const DV_SCA_AddObjectActuator &other) = default;
  void SetLastCreated(DV_GameObject *object);

  SCA_IScene *m_scene;
  DV_GameObject *m_source;
  int m_time;
  float m_linear_velocity[3];
  bool m_linear_local;
  float m_angular_velocity[3];
  bool m_angular_local;
  DV_GameObject *m_last_created = nullptr;

  friend struct DV_AddObjectActuatorScript;
};
