/* The services a game start attaches to the engine, as the core's tests need them: a clock
 * they set by hand, a converter that builds empty scenes by name and deletes them, and a
 * physics environment that records its steps. */
#pragma once

#include "DV_ActiveScene.h"
#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_ISceneConverter.h"
#include "DV_ISystem.h"
#include "DV_Scene.h"
#include "DummyPhysicsEnvironment.h"
#include "SystemParameters.h"
#include "ListValue.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ManualClock : DV_ISystem {
  double GetTimeInSeconds() override { return now; }
  double now = 0.0;
};

struct PhysicsStep {
  double time;
  float timestep;
  float interval;
};

struct RecordingPhysics : DummyPhysicsEnvironment {
  bool advance(double time, float timestep, float interval) override
  {
    steps->push_back({time, timestep, interval});
    if (on_advance) {
      on_advance();
    }
    return true;
  }
  void finishFrame() override { (*finished)++; }
  std::vector<PhysicsStep> *steps;
  int *finished;
  /* Run after the step is recorded, as a script of the scene's frame would. */
  std::function<void()> on_advance;
};

/* Scenes come from no document: each is named as asked and gets a recording physics
 * environment. */
struct SceneMaker : DV_ISceneConverter {
  void ConvertScene(DV_Scene *scene, RAS_IRenderTools *, RAS_ICanvas *) override
  {
    RecordingPhysics *physics = new RecordingPhysics;
    physics->steps = &steps;
    physics->finished = &finished;
    scene->AttachPhysics(physics);
    scene->AttachConverter(this);
  }
  void RemoveScene(DV_Scene *scene) override
  {
    removed.emplace_back(scene->GetName().Text());
    delete scene;
  }
  bool MergeSceneData(DV_Scene *from, DV_Scene *to) override
  {
    merged.emplace_back(from, to);
    return true;
  }
  void ResetPhysicsObjectsAnimation(bool) override {}
  void WritePhysicsObjectsToAnimation(int) override {}
  void FinishRecording() override {}
  void ResetNonDynamicObjects() override {}
  Scene *FindDocumentScene(const TextString &) override { return nullptr; }

  std::vector<PhysicsStep> steps;
  std::vector<std::string> removed;
  /* (from, to) of each merge handed over. */
  std::vector<std::pair<DV_Scene *, DV_Scene *>> merged;
  int finished = 0;
};

/* An engine over those services with one running scene named first_scene, started at clock
 * time 0; without a joystick manager, so that no test opens the joystick library. */
struct EngineUnderTest {
  explicit EngineUnderTest(const char *first_scene = "Main")
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    engine.AttachSceneConverter(&converter);
    DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, first_scene, nullptr, nullptr);
    converter.ConvertScene(scene, nullptr, nullptr);
    engine.InsertScene(scene);
    engine.StartGameLoop(true);
  }
  ~EngineUnderTest() { engine.StopGameLoop(); }

  std::vector<std::string> scene_names()
  {
    std::vector<std::string> names;
    for (DV_Scene *scene : engine.GetScenes()) {
      names.emplace_back(scene->GetName().Text());
    }
    return names;
  }

  ManualClock clock;
  SceneMaker converter;
  DV_DravelEngine engine{&clock};
};

/* An object listed in the scene: one reference each in the objects and the root parents. */
inline DV_GameObject *add_listed_object(DV_Scene *scene, const char *name, const MT_Point3 &at)
{
  DV_GameObject *object = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
  object->SetValueName(name);
  object->SetLocalLocation(at);
  scene->GetObjectList()->Append(object->AddReference());
  scene->GetRootParentList()->Append(object);
  return object;
}

/* Takes a test's GameLogic module (DV_InitGameLogic's result) out of the interpreter and forgets
 * the engine and scene it was made over. */
inline void forget_game_logic(PyObject *module)
{
  PyDict_DelItemString(PyImport_GetModuleDict(), "GameLogic");
  DV_SetActiveEngine(nullptr);
  DV_SetActiveScene(nullptr);
  Py_XDECREF(module);
}
