/* One object's logic bricks and game properties converted into its game object: names,
 * priorities, links, the warnings about clashing and lost links, and bricks of kinds this
 * engine does not have yet. */

#include "QV_LogicBrickConversion.h"

#include "DV_ActiveScene.h"
#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_ISystem.h"
#include "DV_QuorvixSceneConverter.h"
#include "DV_Scene.h"
#include "QV_ShapeActionActuator.h"
#include "ListValue.h"
#include "SCA_IController.h"
#include "SCA_ISensor.h"
#include "SCA_LogicManager.h"
#include "SCA_PropertyActuator.h"
#include "SCA_PythonController.h"
#include "SCA_RandomSensor.h"
#include "DV_DocumentPaths.h"
#include "SystemParameters.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "logic_types.h"
#include "object_types.h"
#include "property_types.h"
#include "scene_types.h"

#include "script_eval.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

namespace
{

struct SetClock : DV_ISystem {
  double GetTimeInSeconds() override { return now; }
  double now = 0.0;
};

struct LogicFixture : testing::Test {
  Main *main = nullptr;
  DV_Scene *scene = nullptr;
  DV_QuorvixSceneConverter *converter = nullptr;
  SetClock clock;
  DV_DravelEngine *engine = nullptr;
  Object ob{};
  DV_GameObject *object = nullptr;
  std::deque<bSensor> sensors;
  std::deque<bController> controllers;
  std::deque<bActuator> actuators;
  std::deque<bProperty> properties;
  std::deque<std::deque<void *>> link_arrays;

  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    main = MEM_calloc_struct<Main>("test main");
    QVI_str_copy_bounded(ob.id.name, "OBCube", sizeof(ob.id.name));
    ob.type = OB_EMPTY;
    ob.lay = 1;
    QVI_list_push_back(&main->objects, &ob);
    engine = new DV_DravelEngine(&clock);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    converter = new DV_QuorvixSceneConverter(main, engine);
    object = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
    object->SetValueName("Cube");
    scene->GetObjectList()->Append(object->AddReference());
    scene->GetRootParentList()->Append(object);
    converter->RegisterGameObject(object, &ob);
  }
  void TearDown() override
  {
    delete converter;
    DV_SetActiveScene(nullptr);
    delete scene;
    delete engine;
    MEM_free_block(main);
  }

  bSensor *AddSensor(short type, const char *name, void *data,
                     std::initializer_list<bController *> links = {})
  {
    bSensor &s = sensors.emplace_back();
    std::memset(&s, 0, sizeof(s));
    s.type = type;
    QVI_str_copy_bounded(s.name, name, sizeof(s.name));
    s.data = data;
    std::deque<void *> &array = link_arrays.emplace_back(links.begin(), links.end());
    s.totlinks = short(links.size());
    s.links = reinterpret_cast<bController **>(array.empty() ? nullptr : &array[0]);
    QVI_list_push_back(&ob.sensors, &s);
    return &s;
  }
  bController *AddController(short type, const char *name,
                             std::initializer_list<bActuator *> links = {})
  {
    bController &c = controllers.emplace_back();
    std::memset(&c, 0, sizeof(c));
    c.type = type;
    c.state_mask = 1;
    QVI_str_copy_bounded(c.name, name, sizeof(c.name));
    std::deque<void *> &array = link_arrays.emplace_back(links.begin(), links.end());
    c.totlinks = short(links.size());
    c.links = reinterpret_cast<bActuator **>(array.empty() ? nullptr : &array[0]);
    QVI_list_push_back(&ob.controllers, &c);
    return &c;
  }
  bActuator *AddActuator(short type, const char *name, void *data)
  {
    bActuator &a = actuators.emplace_back();
    std::memset(&a, 0, sizeof(a));
    a.type = type;
    QVI_str_copy_bounded(a.name, name, sizeof(a.name));
    a.data = data;
    QVI_list_push_back(&ob.actuators, &a);
    return &a;
  }
  void AddProperty(const char *name, short type, int data = 0)
  {
    bProperty &p = properties.emplace_back();
    std::memset(&p, 0, sizeof(p));
    QVI_str_copy_bounded(p.name, name, sizeof(p.name));
    p.type = type;
    p.data = data;
    QVI_list_push_back(&ob.prop, &p);
  }

  /* The three brick passes, as the scene converter runs them; what they print. */
  std::string ConvertBricks()
  {
    testing::internal::CaptureStdout();
    SCA_LogicManager *logic = scene->GetLogicManager();
    QV_ConvertActuatorBricks("", &ob, object, logic, scene, engine, 1, true, nullptr, converter);
    QV_ConvertControllerBricks(&ob, object, logic, 1, true, converter);
    QV_ConvertSensorBricks(&ob, object, logic, scene, engine, 1, true, nullptr, converter);
    object->ChangeState(1);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(LogicFixture, ControllersGetNumberedNamesSensorsAndActuatorsKeepTheirs)
{
  bPropertyActuator assign{};
  QVI_str_copy_bounded(assign.name, "score", sizeof(assign.name));
  QVI_str_copy_bounded(assign.value, "1", sizeof(assign.value));
  bActuator *act = AddActuator(ACT_PROPERTY, "Same", &assign);
  AddActuator(ACT_PROPERTY, "Same", &assign);
  bController *first = AddController(CONT_LOGIC_AND, "AND", {act});
  bController *second = AddController(CONT_LOGIC_AND, "AND");
  AddSensor(SENS_ALWAYS, "Always", nullptr, {first, second});
  AddSensor(SENS_ALWAYS, "Always", nullptr, {second});
  EXPECT_EQ(ConvertBricks(), "");

  ASSERT_EQ(object->Controllers().size(), 2u);
  EXPECT_STREQ(object->Controllers()[0]->ValueName().Text(), "AND#CONTR#1");
  EXPECT_STREQ(object->Controllers()[1]->ValueName().Text(), "AND#CONTR#2");
  ASSERT_EQ(object->Sensors().size(), 2u);
  EXPECT_STREQ(object->Sensors()[0]->ValueName().Text(), "Always");
  EXPECT_STREQ(object->Sensors()[1]->ValueName().Text(), "Always");
  ASSERT_EQ(object->Actuators().size(), 2u);
  EXPECT_STREQ(object->Actuators()[1]->ValueName().Text(), "Same");
  EXPECT_EQ(object->Actuators()[1]->ExecutePriority(), 1);
  /* The links: the first sensor feeds both controllers, the first controller one actuator. */
  EXPECT_EQ(object->Sensors()[0]->LinkedControllers().size(), 2u);
  EXPECT_EQ(object->Controllers()[0]->LinkedActuators().size(), 1u);
  EXPECT_EQ(object->Controllers()[1]->LinkedSensors().size(), 2u);
}

TEST_F(LogicFixture, UnconvertedKindsAreNamedAndTheRestStillWorks)
{
  bActuator *act = AddActuator(ACT_CAMERA, "Follow", nullptr);
  bController *python = AddController(CONT_PYTHON, "Script");
  bController *gate = AddController(CONT_LOGIC_OR, "OR", {act});
  AddSensor(SENS_NEAR, "Near", nullptr, {gate});
  AddSensor(SENS_ALWAYS, "Always", nullptr, {gate, python});
  const std::string out = ConvertBricks();
  EXPECT_NE(out.find("Skipped actuator \"Follow\" of object \"Cube\": CAMERA actuators"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Skipped sensor \"Near\" of object \"Cube\": NEAR sensors"),
            std::string::npos);
  /* The always sensor lost its link to the script without settings and keeps the one to OR. */
  EXPECT_NE(out.find("Warning, sensor \"Always\" could not find its controller (link 2 of 2)"),
            std::string::npos);
  ASSERT_EQ(object->Sensors().size(), 1u);
  EXPECT_EQ(object->Sensors()[0]->LinkedControllers().size(), 1u);
  EXPECT_STREQ(object->Controllers()[0]->ValueName().Text(), "OR#CONTR#1");
}

/* Script controllers come with the document: made in any case, so that links hold, but live
 * only where the user lets documents' scripts run; otherwise one line names the document. */
struct ScriptControllerConversion : LogicFixture, testing::WithParamInterface<bool> {
};

TEST_P(ScriptControllerConversion, LiveOnlyWhereDocumentScriptsMayRun)
{
  const bool allowed = GetParam();
  QVI_str_copy_bounded(main->name, "/games/level.quorv", sizeof(main->name));
  bPythonCont settings{};
  settings.mode = 1;
  QVI_str_copy_bounded(settings.module, "ctl.run", sizeof(settings.module));
  bController *first = AddController(CONT_PYTHON, "First");
  bController *second = AddController(CONT_PYTHON, "Second");
  first->data = second->data = &settings;
  const int saved = QKE_globals.flags;
  QKE_globals.flags = allowed ? (saved | QKE_GFLAG_SCRIPT_AUTOEXEC) :
                                (saved & ~QKE_GFLAG_SCRIPT_AUTOEXEC);
  const std::string out = ConvertBricks();
  QKE_globals.flags = saved;
  ASSERT_EQ(object->Controllers().size(), 2u);
  for (SCA_IController *controller : object->Controllers()) {
    auto *script = static_cast<SCA_PythonController *>(controller);
    EXPECT_EQ(script->Mode(), SCA_PythonController::SCA_PYEXEC_MODULE);
    EXPECT_EQ(std::string(script->ScriptText().Length() ? script->ScriptText().Text() : ""),
              allowed ? "ctl.run" : "");
    EXPECT_EQ(script->IsActive(), allowed);
  }
  EXPECT_EQ(out, allowed ? "" :
                           "Game scripts of \"/games/level.quorv\" are not run: automatic "
                           "execution of scripts in documents is disabled (-Y or \"Auto Run "
                           "Python Scripts\" allows it)\n");
}

INSTANTIATE_TEST_SUITE_P(ScriptsAllowed, ScriptControllerConversion, testing::Bool());

TEST_F(LogicFixture, ActionActuatorsOnTheWrongObjectKindAreDiscarded)
{
  bActionActuator settings{};
  AddActuator(ACT_ACTION, "Walk", &settings);
  EXPECT_EQ(ConvertBricks(), "Discarded action actuator from non-armature object [Cube]\n");
  ob.type = OB_ARMATURE;
  ob.actuators.first = ob.actuators.last = nullptr;
  AddActuator(ACT_SHAPEACTION, "Smile", &settings);
  EXPECT_EQ(ConvertBricks(), "Discarded shape action actuator from non-mesh object [Cube]\n");
  EXPECT_TRUE(object->Actuators().empty());
}

/* The shape action row: its settings reach the actuator, and "action" finds the document
 * actions by name through the scene's logic manager. */
TEST_F(LogicFixture, ShapeActionActuatorOnAMeshCarriesItsSettings)
{
  ob.type = OB_MESH;
  bAction smile{};
  QVI_str_copy_bounded(smile.id.name, "ACSmile", sizeof(smile.id.name));
  scene->GetLogicManager()->MapActionName("Smile", &smile);
  bActionActuator settings{};
  settings.sta = 3;
  settings.end = 9;
  settings.type = QV_BlendedActuator::LOOPEND;
  settings.priority = 4;
  settings.act = &smile;
  AddActuator(ACT_SHAPEACTION, "Smile", &settings);
  EXPECT_EQ(ConvertBricks(), "");
  ASSERT_EQ(object->Actuators().size(), 1u);
  auto *act = dynamic_cast<QV_ShapeActionActuator *>(object->Actuators()[0]);
  ASSERT_NE(act, nullptr);
  EXPECT_EQ(act->GetAction(), &smile);
  PyObject *proxy = act->SharedProxy();
  EXPECT_EQ(script_eval("result = (a.frameStart, a.frameEnd, a.mode, a.priority, a.action)",
                        proxy, "a"),
            "(3.0, 9.0, 4, 4, 'Smile')");
  EXPECT_EQ(script_eval("a.action = ''\nresult = a.action", proxy, "a"), "");
  EXPECT_EQ(act->GetAction(), nullptr);
  EXPECT_EQ(script_eval("a.action = 'Smile'", proxy, "a"), "");
  EXPECT_EQ(act->GetAction(), &smile);
  Py_DECREF(proxy);
}

TEST_F(LogicFixture, RandomSeedZeroDiffersBetweenRuns)
{
  bRandomSensor random{};
  AddSensor(SENS_RANDOM, "Dice", &random);
  clock.now = 12.5;
  ConvertBricks();
  clock.now = 13.25;
  ob.sensors.first = ob.sensors.last = nullptr;
  AddSensor(SENS_RANDOM, "Dice", &random);
  ConvertBricks();
  ASSERT_EQ(object->Sensors().size(), 2u);
  const int a = static_cast<SCA_RandomSensor *>(object->Sensors()[0])->Seed();
  const int b = static_cast<SCA_RandomSensor *>(object->Sensors()[1])->Seed();
  EXPECT_NE(a, b);
  EXPECT_NE(a, 0);
}

/* A hand-made document may point a brick at an object it does not hold. */
TEST_F(LogicFixture, LinkToAnObjectOutsideTheDocumentIsDropped)
{
  Object stranger{};
  bPropertyActuator copy{};
  copy.type = 2; /* COPY */
  copy.ob = &stranger;
  QVI_str_copy_bounded(copy.name, "score", sizeof(copy.name));
  AddActuator(ACT_PROPERTY, "Copy", &copy);
  const std::string out = ConvertBricks();
  EXPECT_EQ(out, "Logic brick \"Copy\" of object \"Cube\" links an object that is not in the "
                 "document; converted without it\n");
  EXPECT_EQ(object->Actuators().size(), 1u);
}

TEST_F(LogicFixture, PropertyNamesClashingWithScriptNamesWarn)
{
  struct Case {
    const char *name;
    const char *warning; /* empty for none */
  };
  const Case cases[] = {
      {"position", "Warning! user defined property name \"position\" is also a python attribute "
                   "for object \"Cube\"\n\tUse ob[\"position\"] syntax to avoid conflict\n"},
      {"endObject", "Warning! user defined property name \"endObject\" is also a python method "
                    "for object \"Cube\"\n\tUse ob[\"endObject\"] syntax to avoid conflict\n"},
      {"health", ""},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    ob.prop.first = ob.prop.last = nullptr;
    AddProperty(row.name, 4); /* a kind that makes no value is still checked */
    testing::internal::CaptureStdout();
    QV_ConvertGameProperties(&ob, object, scene->GetTimeEventManager(), scene, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.warning);
  }
}

TEST_F(LogicFixture, PropertiesBecomeValuesAndDebugStateShowsTheState)
{
  AddProperty("lives", 1, 3);
  AddProperty("alive", 0, 1);
  ob.scaflag = 0x4000;
  QV_ConvertGameProperties(&ob, object, scene->GetTimeEventManager(), scene, true);
  ASSERT_NE(object->FindProperty("lives"), nullptr);
  EXPECT_EQ(object->FindProperty("lives")->AsNumber(), 3.0);
  EXPECT_EQ(object->FindProperty("alive")->AsNumber(), 1.0);
  ASSERT_EQ(scene->DebugProperties().size(), 1u);
  EXPECT_STREQ(scene->DebugProperties()[0]->name.Text(), "__state__");
}

} // namespace

namespace
{

/* Scene and game actuators: the document's type becomes the mode, the scene its name without
 * the type code, a game's file name the document's path unless it starts another one. */
TEST_F(LogicFixture, SceneAndGameActuatorsTakeTheirModesAndNames)
{
  DV_ClearFirstDocumentPath();
  DV_SetDocumentPath("/games/first.quorv");
  Scene level{};
  QVI_str_copy_bounded(level.id.name, "SCLevel2", sizeof(level.id.name));
  bSceneActuator set_scene{}, restart{}, unknown_scene{};
  set_scene.type = 1;
  set_scene.scene = &level;
  restart.type = 0;
  restart.scene = &level;
  unknown_scene.type = 9;
  bGameActuator start{}, quit{}, unknown_game{};
  start.type = 0;
  QVI_str_copy_bounded(start.filename, "next.quorv", sizeof(start.filename));
  quit.type = 3;
  QVI_str_copy_bounded(quit.filename, "ignored.quorv", sizeof(quit.filename));
  unknown_game.type = 8;
  AddActuator(ACT_SCENE, "SetScene", &set_scene);
  AddActuator(ACT_SCENE, "Restart", &restart);
  AddActuator(ACT_SCENE, "Unknown", &unknown_scene);
  AddActuator(ACT_GAME, "Start", &start);
  AddActuator(ACT_GAME, "Quit", &quit);
  AddActuator(ACT_GAME, "Odd", &unknown_game);
  EXPECT_EQ(ConvertBricks(), "");
  ASSERT_EQ(object->Actuators().size(), 6u);
  const char *expected[] = {
      "('DV_SceneActuator', 'SetScene', 2, 'Level2')",
      "('DV_SceneActuator', 'Restart', 1, '')",
      "('DV_SceneActuator', 'Unknown', 0, '')",
      "('DV_GameActuator', 'Start', 1, 'next.quorv')",
      "('DV_GameActuator', 'Quit', 4, '/games/first.quorv')",
      "('DV_GameActuator', 'Odd', 0, '/games/first.quorv')",
  };
  for (size_t i = 0; i < 6; i++) {
    SCOPED_TRACE(expected[i]);
    PyObject *proxy = object->Actuators()[i]->SharedProxy();
    EXPECT_EQ(script_eval("a = actuator\n"
                          "result = (type(a).__name__, a.name, a.mode, "
                          "a.scene if hasattr(a, 'scene') else a.fileName)",
                          proxy, "actuator"),
              expected[i]);
    Py_DECREF(proxy);
  }
}

}  // namespace
