/* Removes its owner at the end of the logic frame, on a positive event. */
#pragma once

#include "SCA_IActuator.h"

class SCA_IScene;

class DV_SCA_EndObjectActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_SCA_EndObjectActuator")

  DV_SCA_EndObjectActuator(SCA_IObject *owner, SCA_IScene *scene)
      : SCA_IActuator(owner, 6), m_scene(scene)
  {
  }

  bool Step() override;
  CValue *MakeReplica() override;
  void MoveToScene(SCA_IScene *scene) override { m_scene = scene; }
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();

private:
  DV_SCA_EndObjectActuator(const DV_SCA_EndObjectActuator &other) = default;

  SCA_IScene *m_scene;
};
