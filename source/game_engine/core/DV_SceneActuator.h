/* Asks the engine, once per positive event, to restart, replace, add, remove, suspend or resume
 * a game scene, or sets its scene's active camera; it never stays active. */
#pragma once

#include "SCA_IActuator.h"
#include "TextString.h"

class DV_Camera;
class DV_DravelEngine;
class DV_Scene;

class DV_SceneActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_SceneActuator")

  static constexpr int KIND = 11;
  enum Mode {
    DV_SCENE_NODEF = 0,
    DV_SCENE_RESTART = 1,
    DV_SCENE_SET_SCENE = 2,
    DV_SCENE_SET_CAMERA = 3,
    DV_SCENE_ADD_FRONT_SCENE = 4,
    DV_SCENE_ADD_BACK_SCENE = 5,
    DV_SCENE_REMOVE_SCENE = 6,
    DV_SCENE_SUSPEND = 7,
    DV_SCENE_RESUME = 8,
  };

  DV_SceneActuator(SCA_IObject *owner, int mode, DV_Scene *scene, DV_DravelEngine *engine,
                   const TextString &next_scene_name, DV_Camera *camera);
  ~DV_SceneActuator() override;

  bool Step() override;
  CValue *MakeReplica() override;
  void PrepareReplica() override;
  bool ForgetObject(SCA_IObject *object) override;
  void RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map) override;
  void MoveToScene(SCA_IScene *scene) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  DV_Camera *Camera() const { return m_camera; }
  /* Moves the registration to the new camera (or none). */
  void SetCamera(DV_Camera *camera);

private:
  DV_SceneActuator(const DV_SceneActuator &other) = default;

  int m_mode;
  bool m_restart = false;
  DV_Scene *m_scene;
  DV_DravelEngine *m_engine;
  TextString m_next_scene_name;
  DV_Camera *m_camera;
};
