/* The scene and game actuators: what each mode asks of the engine, what is ignored, and the
 * script attributes' ranges. */
#include "DV_Camera.h"
#include "DV_DocumentPaths.h"
#include "DV_GameActuator.h"
#include "DV_SceneActuator.h"
#include "engine_test_services.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Each test gets an engine of its own with a scene already running in it, and an object listed in
// that scene to own the actuators. The actuators are stepped by hand and not by the scene's logic.
struct SceneGameActuators : testing::Test {
  void SetUp() override
  {
    scene = game.engine.GetScenes().front();
    owner = add_listed_object(scene, "Owner", MT_Point3(0, 0, 0));
  }
  /* One positive event, then the step; true when the actuator stayed active. */
  static bool fire(SCA_IActuator *actuator)
  {
    actuator->PostEvent(true);
    // The answer is taken before the release, which may free the actuator.
    const bool active = actuator->Step();
    // This gives up the reference that came from new, so callers pass a fresh actuator and do not
    // touch it afterwards.
    actuator->ReleaseReference();
    return active;
  }
  void run_one_tic()
  {
    game.clock.now += 1.0 / 60.0;
    game.engine.StepLogicFrames();
  }

  EngineUnderTest game;
  DV_Scene *scene = nullptr;
  DV_GameObject *owner = nullptr;
};

TEST_F(SceneGameActuators, GameModesAskTheEngine)
{
  // Loading and starting make the same request. A restart also hands over the file name, while
  // quitting leaves it empty although the actuator was given one. Modes 0, 7 and -1 match no
  // action: they make no request and leave no note.
  const struct {
    int mode;
    int exit_request;
    const char *next_file;
    const char *note;
  } rows[] = {
      {0, 0, "", nullptr},
      {DV_GameActuator::DV_GAME_LOAD, DV_DravelEngine::StartOtherGame, "next.quorv",
       "start other game"},
      {DV_GameActuator::DV_GAME_START, DV_DravelEngine::StartOtherGame, "next.quorv",
       "start other game"},
      {DV_GameActuator::DV_GAME_RESTART, DV_DravelEngine::RestartGame, "next.quorv",
       "restarting game"},
      {DV_GameActuator::DV_GAME_QUIT, DV_DravelEngine::QuitGame, "", "quiting game"},
      {7, 0, "", nullptr},
      {-1, 0, "", nullptr},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.mode);
    // An engine for each row keeps one row's exit request from showing up in the next.
    EngineUnderTest fresh;
    DV_Scene *fresh_scene = fresh.engine.GetScenes().front();
    // The notes go to the fixture's scene, which all the rows share, so those of the row before
    // are cleared first.
    scene->ClearDebugProperties();
    EXPECT_FALSE(fire(new DV_GameActuator(owner, row.mode, "next.quorv", scene, &fresh.engine)));
    EXPECT_EQ(fresh.engine.PollExitRequest(), row.exit_request);
    EXPECT_STREQ(fresh.engine.GetNextGameFile().Text(), row.next_file);
    // Asserted, because the lines below read the first entry.
    ASSERT_EQ(scene->DebugProperties().size(), row.note ? 1u : 0u);
    if (row.note != nullptr) {
      EXPECT_STREQ(scene->DebugProperties()[0]->name.Text(), row.note);
      EXPECT_EQ(scene->DebugProperties()[0]->object, owner);
    }
    (void)fresh_scene;
  }
  /* without an engine nothing happens */
  EXPECT_FALSE(fire(new DV_GameActuator(owner, DV_GameActuator::DV_GAME_QUIT, "", scene, nullptr)));
}

TEST_F(SceneGameActuators, SavingAndLoadingTheGlobalDictFile)
{
  std::string pattern = (fs::temp_directory_path() / "qv_gameactuator_XXXXXX").string();
  // mkdtemp writes the final name into the pattern itself. The canonical form resolves symbolic
  // links, so that the path agrees with the one expected in the warning.
  const fs::path folder = fs::canonical(mkdtemp(pattern.data()));
  DV_ClearFirstDocumentPath();
  // The settings file takes its place and name from the document: a.quorv gives a.qgeconf in the
  // same folder.
  DV_SetDocumentPath((folder / "a.quorv").c_str());
  PyObject *module = PyImport_AddModule("GameLogic");
  PyObject *global_dict = PyDict_New();
  PyDict_SetItemString(global_dict, "count", PyLong_FromLong(4));
  // The module takes over the reference to the dictionary, so global_dict is borrowed from here on
  // and lasts until the module is dropped at the end.
  PyModule_AddObject(module, "globalDict", global_dict);
  testing::internal::CaptureStdout();
  fire(new DV_GameActuator(owner, DV_GameActuator::DV_GAME_SAVECFG, "", scene, &game.engine));
  // Emptied after saving, so that the count can come back only from the file.
  PyDict_Clear(global_dict);
  fire(new DV_GameActuator(owner, DV_GameActuator::DV_GAME_LOADCFG, "", scene, &game.engine));
  // With the file gone the second load has to print the warning and leave the dictionary as the
  // first load filled it.
  fs::remove(folder / "a.qgeconf");
  fire(new DV_GameActuator(owner, DV_GameActuator::DV_GAME_LOADCFG, "", scene, &game.engine));
  // Output still waiting in the stdio buffer is pushed out before the captured text is read.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "warning: could not open '" + (folder / "a.qgeconf").string() + "'\n");
  EXPECT_EQ(script_repr(global_dict), "{'count': 4}");
  EXPECT_EQ(game.engine.PollExitRequest(), 0);
  // The module would otherwise stay in the interpreter's table for later tests. The dictionary is
  // compared above, before this drops it.
  PyDict_DelItemString(PyImport_GetModuleDict(), "GameLogic");
  fs::remove_all(folder);
}

TEST_F(SceneGameActuators, SceneModesQueueSceneChanges)
{
  // The expected names are in the engine's order: a background scene comes before the main one and
  // an overlay after it. Setting a scene without a name changes nothing, and removing the only
  // scene leaves an empty list.
  const struct {
    const char *name;
    int mode;
    const char *next;
    std::vector<std::string> scenes;
  } rows[] = {
      {"add overlay", DV_SceneActuator::DV_SCENE_ADD_FRONT_SCENE, "Top", {"Main", "Top"}},
      {"add background", DV_SceneActuator::DV_SCENE_ADD_BACK_SCENE, "Under", {"Under", "Main"}},
      {"set scene", DV_SceneActuator::DV_SCENE_SET_SCENE, "Other", {"Other"}},
      {"set scene without a name", DV_SceneActuator::DV_SCENE_SET_SCENE, "", {"Main"}},
      {"remove", DV_SceneActuator::DV_SCENE_REMOVE_SCENE, "Main", {}},
      {"restart", DV_SceneActuator::DV_SCENE_RESTART, "", {"Main"}},
      {"no mode", 0, "Top", {"Main"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EngineUnderTest fresh;
    DV_Scene *main_scene = fresh.engine.GetScenes().front();
    DV_GameObject *own = add_listed_object(main_scene, "Owner", MT_Point3(0, 0, 0));
    EXPECT_FALSE(fire(
        new DV_SceneActuator(own, row.mode, main_scene, &fresh.engine, row.next, nullptr)));
    // The actuator only queues the change. It shows in the scene list once the clock has moved on
    // by a sixtieth of a second and the engine has stepped.
    fresh.clock.now += 1.0 / 60.0;
    fresh.engine.StepLogicFrames();
    EXPECT_EQ(fresh.scene_names(), row.scenes);
    // A restart ends with the same name in the list as doing nothing would, so the converter's
    // record of the removed scene is what proves the replacement.
    if (std::string(row.name) == "restart") {
      EXPECT_EQ(fresh.converter.removed, std::vector<std::string>{"Main"});
    }
  }
  /* suspend and resume by name */
  fire(new DV_SceneActuator(owner, DV_SceneActuator::DV_SCENE_SUSPEND, scene, &game.engine,
                            "Main", nullptr));
  // Suspending shows at once, with no engine step in between.
  EXPECT_TRUE(scene->IsSuspended());
  fire(new DV_SceneActuator(owner, DV_SceneActuator::DV_SCENE_RESUME, scene, &game.engine, "Main",
                            nullptr));
  EXPECT_FALSE(scene->IsSuspended());
}

TEST_F(SceneGameActuators, SetCameraTakesItsCameraOrACameraOwner)
{
  DV_Camera *first = new DV_Camera(scene, scene->GetNodeCallbacks(), DV_CameraData());
  DV_Camera *second = new DV_Camera(scene, scene->GetNodeCallbacks(), DV_CameraData());
  for (DV_Camera *camera : {first, second}) {
    // Each list holds its own reference to the camera.
    scene->GetObjectList()->Append(camera->AddReference());
    scene->GetRootParentList()->Append(camera);
  }
  scene->MakeActiveCamera(first);
  /* a plain owner without camera does nothing */
  fire(new DV_SceneActuator(owner, DV_SceneActuator::DV_SCENE_SET_CAMERA, scene, &game.engine, "",
                            nullptr));
  EXPECT_EQ(scene->GetActiveCamera(), first);
  fire(new DV_SceneActuator(owner, DV_SceneActuator::DV_SCENE_SET_CAMERA, scene, &game.engine, "",
                            second));
  // The owner is no camera here, so the one given to the actuator is used.
  EXPECT_EQ(scene->GetActiveCamera(), second);
  fire(new DV_SceneActuator(first, DV_SceneActuator::DV_SCENE_SET_CAMERA, scene, &game.engine, "",
                            nullptr));
  // With no camera given, the owner itself is taken, since it is one.
  EXPECT_EQ(scene->GetActiveCamera(), first);
  /* the camera forgets the actuator that points at it, and the actuator forgets a gone camera */
  DV_SceneActuator *kept = new DV_SceneActuator(owner, DV_SceneActuator::DV_SCENE_SET_CAMERA,
                                                scene, &game.engine, "", second);
  // The answer tells whether the object was the camera the actuator points at; another camera
  // leaves it as it was.
  EXPECT_FALSE(kept->ForgetObject(first));
  /* as a camera leaving its scene does: it drops the actuator, the actuator forgets it */
  second->ForgetTargetingActuator(kept);
  EXPECT_TRUE(kept->ForgetObject(second));
  EXPECT_EQ(kept->Camera(), nullptr);
  // The pointer is already null, so a second call finds nothing to forget.
  EXPECT_FALSE(kept->ForgetObject(second));
  kept->ReleaseReference();
}

TEST_F(SceneGameActuators, ScriptAttributesClampTheirRanges)
{
  DV_SceneActuator *scene_actuator = new DV_SceneActuator(
      owner, DV_SceneActuator::DV_SCENE_ADD_FRONT_SCENE, scene, &game.engine, "Top", nullptr);
  DV_GameActuator *game_actuator = new DV_GameActuator(owner, DV_GameActuator::DV_GAME_QUIT,
                                                       "a.quorv", scene, &game.engine);
  // The tuple takes references of its own, so the two that SharedProxy returned are dropped right
  // after and the tuple alone keeps the proxies.
  PyObject *proxies = PyTuple_Pack(2, scene_actuator->SharedProxy(), game_actuator->SharedProxy());
  Py_DECREF(PyTuple_GET_ITEM(proxies, 0));
  Py_DECREF(PyTuple_GET_ITEM(proxies, 1));
  // Each snippet unpacks the tuple into s and g. Both actuators live through all the rows, so the
  // plain reads come before the rows that change the values. A mode is moved to the nearest end of
  // its range, 1 to 8 for the scene actuator and 1 to 6 for the game actuator, and a scene name of
  // 40 letters is cut to 32.
  const struct {
    const char *code, *expected;
  } rows[] = {
      {"s, g = a\nresult = (type(s).__name__, s.scene, s.mode, s.useRestart, s.camera)",
       "('DV_SceneActuator', 'Top', 4, 0, None)"},
      {"s, g = a\ns.mode = 12\ns.scene = 'x' * 40\nresult = (s.mode, len(s.scene))", "(8, 32)"},
      {"s, g = a\ns.mode = -3\nresult = s.mode", "1"},
      {"s, g = a\ns.camera = 'Nothing'\nresult = s.camera",
       "error: ValueError: actu.camera = value: DV_SceneActuator, requested name \"Nothing\" did "
       "not match any DV_Camera in this scene"},
      {"s, g = a\nresult = (type(g).__name__, g.fileName, g.mode)",
       "('DV_GameActuator', 'a.quorv', 4)"},
      {"s, g = a\ng.mode = 9\nresult = g.mode", "6"},
      {"s, g = a\ng.mode = 0\nresult = g.mode", "1"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(script_eval(row.code, proxies, "a"), row.expected);
  }
  // The proxies go before the actuators they speak for.
  Py_DECREF(proxies);
  scene_actuator->ReleaseReference();
  game_actuator->ReleaseReference();
}

}  // namespace
