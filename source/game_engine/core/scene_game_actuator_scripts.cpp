/* The script types of the scene and game actuators. */
#include "DV_GameActuator.h"
#include "DV_SceneActuator.h"

#include "DV_Camera.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

static PyObject *scene_actuator_camera_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  DV_Camera *camera = static_cast<DV_SceneActuator *>(self)->Camera();
  return PyObjectPlus::SharedProxyOrNone(camera);
}

static int scene_actuator_camera_set(PyObjectPlus *self, const ScriptAttributeDef *,
                                     PyObject *value)
{
  DV_Camera *camera = nullptr;
  if (!DV_ConvertToCamera(value, &camera, true, "actu.camera = value: DV_SceneActuator")) {
    return 1;
  }
  static_cast<DV_SceneActuator *>(self)->SetCamera(camera);
  return 0;
}

ScriptAttributeDef DV_SceneActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_STRING_RW("scene", 0, 32, true, DV_SceneActuator, m_next_scene_name),
    SCRIPT_ATTRIBUTE_FUNCTION("camera", SCRIPT_ATTR_RW, scene_actuator_camera_get,
                              scene_actuator_camera_set),
    SCRIPT_ATTRIBUTE_BOOL_RW("useRestart", DV_SceneActuator, m_restart),
    SCRIPT_ATTRIBUTE_INT_RW("mode", DV_SCENE_RESTART, DV_SCENE_RESUME, true, DV_SceneActuator,
                            m_mode),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_SceneActuator, SCA_ILogicBrick, nullptr, Attributes)

ScriptAttributeDef DV_GameActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_STRING_RW("fileName", 0, 100, false, DV_GameActuator, m_file_name),
    SCRIPT_ATTRIBUTE_INT_RW("mode", DV_GAME_LOAD, DV_GAME_LOADCFG, true, DV_GameActuator, m_mode),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(DV_GameActuator, SCA_ILogicBrick, nullptr, Attributes)
