/* The scene and game actuators: requests to the engine, carried out between frames. */
#include "DV_GameActuator.h"
#include "DV_SceneActuator.h"

#include "DV_ActuatorTarget.h"
#include "DV_Camera.h"
#include "DV_DravelEngine.h"
#include "DV_GlobalDictFile.h"
#include "DV_Scene.h"
#include "SCA_IScene.h"

DV_SceneActuator::DV_SceneActuator(SCA_IObject *owner, int mode, DV_Scene *scene,
                                   DV_DravelEngine *engine, const TextString &next_scene_name,
                                   DV_Camera *camera)
    : SCA_IActuator(owner, KIND), m_mode(mode), m_scene(scene), m_engine(engine),
      m_next_scene_name(next_scene_name), m_camera(camera)
{
  DV_NoteTarget(m_camera, this);
}

DV_SceneActuator::~DV_SceneActuator()
{
  DV_ForgetTarget(m_camera, this);
}

void DV_SceneActuator::SetCamera(DV_Camera *camera)
{
  DV_SwitchTarget(m_camera, camera, this);
}

bool DV_SceneActuator::Step()
{
  if (TakeNegativeOnly()) {
    return false;
  }
  if (m_mode == DV_SCENE_RESTART && m_engine != nullptr && m_scene != nullptr) {
    m_engine->QueueSceneReplace(m_scene->GetName(), m_scene->GetName());
  }
  if (m_mode == DV_SCENE_SET_CAMERA && m_scene != nullptr) {
    if (m_camera != nullptr) {
      m_scene->MakeActiveCamera(m_camera);
    }
    else if (m_owner != nullptr && m_owner->GameObjectKind() == 1) {
      m_scene->MakeActiveCamera(static_cast<DV_Camera *>(m_owner));
    }
  }
  if (m_next_scene_name.Length() == 0 || m_engine == nullptr) {
    return false;
  }
  switch (m_mode) {
    case DV_SCENE_SET_SCENE:
      if (m_scene != nullptr) {
        m_engine->QueueSceneReplace(m_scene->GetName(), m_next_scene_name);
      }
      break;
    case DV_SCENE_ADD_FRONT_SCENE:
      m_engine->QueueSceneAdd(m_next_scene_name, true);
      break;
    case DV_SCENE_ADD_BACK_SCENE:
      m_engine->QueueSceneAdd(m_next_scene_name, false);
      break;
    case DV_SCENE_REMOVE_SCENE:
      m_engine->QueueSceneRemove(m_next_scene_name);
      break;
    case DV_SCENE_SUSPEND:
      m_engine->PauseScene(m_next_scene_name);
      break;
    case DV_SCENE_RESUME:
      m_engine->ContinueScene(m_next_scene_name);
      break;
    default:
      break;
  }
  return false;
}

CValue *DV_SceneActuator::MakeReplica()
{
  DV_SceneActuator *replica = new DV_SceneActuator(*this);
  replica->PrepareReplica();
  return replica;
}

void DV_SceneActuator::PrepareReplica()
{
  SCA_IActuator::PrepareReplica();
  DV_NoteTarget(m_camera, this);
}

bool DV_SceneActuator::ForgetObject(SCA_IObject *object)
{
  if (object == nullptr || object != static_cast<SCA_IObject *>(m_camera)) {
    return false;
  }
  m_camera = nullptr;
  return true;
}

void DV_SceneActuator::RetargetObjects(const std::map<SCA_IObject *, SCA_IObject *> &map)
{
  auto it = m_camera != nullptr ? map.find(m_camera) : map.end();
  if (it != map.end()) {
    SetCamera(static_cast<DV_Camera *>(it->second));
  }
}

void DV_SceneActuator::MoveToScene(SCA_IScene *scene)
{
  m_scene = static_cast<DV_Scene *>(scene);
}

DV_GameActuator::DV_GameActuator(SCA_IObject *owner, int mode, const TextString &file_name,
                                 SCA_IScene *scene, DV_DravelEngine *engine)
    : SCA_IActuator(owner, KIND), m_mode(mode), m_file_name(file_name), m_scene(scene),
      m_engine(engine)
{
}

bool DV_GameActuator::Step()
{
  if (TakeNegativeOnly() || m_engine == nullptr) {
    return false;
  }
  const auto note = [this](const char *text) {
    if (m_scene != nullptr) {
      m_scene->NoteDebugProperty(m_owner, TextString(text));
    }
  };
  switch (m_mode) {
    case DV_GAME_LOAD:
    case DV_GAME_START:
      m_engine->RequestGameExit(DV_DravelEngine::StartOtherGame);
      m_engine->SetNextGameFile(m_file_name);
      note("start other game");
      break;
    case DV_GAME_RESTART:
      m_engine->RequestGameExit(DV_DravelEngine::RestartGame);
      m_engine->SetNextGameFile(m_file_name);
      note("restarting game");
      break;
    case DV_GAME_QUIT:
      m_engine->RequestGameExit(DV_DravelEngine::QuitGame);
      note("quiting game");
      break;
    case DV_GAME_SAVECFG:
      DV_SaveGlobalDict();
      break;
    case DV_GAME_LOADCFG:
      DV_LoadGlobalDict("warning");
      break;
    default:
      break;
  }
  return false;
}

CValue *DV_GameActuator::MakeReplica()
{
  DV_GameActuator *replica = new DV_GameActuator(*this);
  replica->PrepareReplica();
  return replica;
}
