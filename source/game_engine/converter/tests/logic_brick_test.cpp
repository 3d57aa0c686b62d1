/* One object's logic bricks and game properties converted into its game object: names,
 * priorities, links, the warnings about clashing and lost links, and bricks of kinds this
 * engine does not have yet. */

#include "QV_LogicBrickConversion.h"

#include "DV_ActiveScene.h"
#include "DV_ArmatureSensor.h"
#include "DV_SCA_DynamicActuator.h"
#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "CcdPhysicsEnvironment.h"
#include "DV_CameraActuator.h"
#include "DV_ConstraintActuator.h"
#include "DV_ConvertPhysicsObject.h"
#include "DV_ObjectActuator.h"
#include "DV_MouseFocusSensor.h"
#include "DV_NearSensor.h"
#include "DV_PhysicsObjectSettings.h"
#include "DV_RadarSensor.h"
#include "DV_RaySensor.h"
#include "DV_TouchSensor.h"
#include "DV_TrackToActuator.h"
#include "PHY_BodySettings.h"
#include "PHY_SurfaceSettings.h"
#include "DV_ISystem.h"
#include "DV_QuorvixSceneConverter.h"
#include "DV_Scene.h"
#include "QV_ShapeActionActuator.h"
#include "ListValue.h"
#include "SCA_EventManager.h"
#include "SCA_IController.h"
#include "SCA_ISensor.h"
#include "SCA_LogicManager.h"
#include "SCA_PropertyActuator.h"
#include "SCA_PythonController.h"
#include "SCA_RandomSensor.h"
#include "DV_SCA_AddObjectActuator.h"
#include "DV_SCA_DynamicActuator.h"
#include "DV_SCA_ReplaceMeshActuator.h"
#include "DV_DocumentPaths.h"
#include "SystemParameters.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "logic_types.h"
#include "material_types.h"
#include "object_types.h"
#include "property_types.h"
#include "scene_types.h"
#include "text_types.h"

#include "script_eval.h"
#include "engine_test_services.h"
#include "DV_GameLogic.h"
#include "DV_PhysicsConstraints.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>

namespace
{

// The engine's time stands still at whatever a test last wrote to now, which makes values derived
// from the clock repeatable.
struct SetClock : DV_ISystem {
  double GetTimeInSeconds() override { return now; }
  double now = 0.0;
};

// Holds both sides of a conversion: the document (main, ob and the brick structs) and the engine
// (scene, converter, object), tied together by RegisterGameObject. A test adds bricks to ob, runs
// ConvertBricks and then inspects object. Settings structs belong to the test and are only pointed
// at, so they must live until the conversion is over.
struct LogicFixture : testing::Test {
  Main *main = nullptr;
  DV_Scene *scene = nullptr;
  DV_QuorvixSceneConverter *converter = nullptr;
  SetClock clock;
  DV_DravelEngine *engine = nullptr;
  Object ob{};
  DV_GameObject *object = nullptr;
  // Deques, because the lists of ob and the link arrays keep raw pointers to these elements.
  // emplace_back on a deque leaves existing elements where they are, while a growing vector would
  // move them.
  std::deque<bSensor> sensors;
  std::deque<bController> controllers;
  std::deque<bActuator> actuators;
  std::deque<bProperty> properties;
  // Storage behind the links pointers of sensors and controllers, one entry per brick. It lives as
  // long as the fixture because the bricks point into it.
  std::deque<std::deque<void *>> link_arrays;

  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    main = MEM_calloc_struct<Main>("test main");
    // Document names carry a two-letter type code in front. The game object is named plain "Cube"
    // below, and that is the name the expected messages quote.
    QVI_str_copy_bounded(ob.id.name, "OBCube", sizeof(ob.id.name));
    ob.type = OB_EMPTY;
    ob.lay = 1;
    // Being on this list is what makes ob part of the document. A brick that links an object
    // missing from it is converted without the link, as LinkOutsideTheDocumentIsDropped checks.
    QVI_list_push_back(&main->objects, &ob);
    engine = new DV_DravelEngine(&clock);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
    converter = new DV_QuorvixSceneConverter(main, engine);
    object = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
    object->SetValueName("Cube");
    // Two lists hold the object, so it needs two references: the extra one goes to the object
    // list, and the one that came with new goes to the root list.
    scene->GetObjectList()->Append(object->AddReference());
    scene->GetRootParentList()->Append(object);
    // Lets a brick's link to a document object lead to its game object; the camera and track-to
    // test depends on such a lookup.
    converter->RegisterGameObject(object, &ob);
  }
  void TearDown() override
  {
    // Taken down in reverse: the converter was built on main and the engine, and the scene must
    // stop being the active one before it is deleted, since a test may have made it so.
    delete converter;
    DV_SetActiveScene(nullptr);
    delete scene;
    delete engine;
    // Frees the one block of main. The objects on its lists are members or locals, so nothing is
    // freed through the lists, and locals must be unlinked by their test beforehand.
    MEM_free_block(main);
  }

  // Links are given as pointers to controllers that exist already, so a test builds backwards:
  // actuators, then controllers, then sensors. A null data stands for a brick without settings.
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
    // Null when there are no links, because an empty deque has no first element whose address
    // could be taken.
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
    // The bit of state 1, the state ConvertBricks switches the object to at its end. It has to
    // match the argument of ChangeState there.
    c.state_mask = 1;
    QVI_str_copy_bounded(c.name, name, sizeof(c.name));
    std::deque<void *> &array = link_arrays.emplace_back(links.begin(), links.end());
    c.totlinks = short(links.size());
    c.links = reinterpret_cast<bActuator **>(array.empty() ? nullptr : &array[0]);
    QVI_list_push_back(&ob.controllers, &c);
    return &c;
  }
  // Takes no links: an actuator is the end of the chain and is only pointed at by controllers.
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
  // The type is the document's raw number and data the stored integer: type 1 with data 3 is
  // expected to read back as the number 3.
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
    // Only standard output is caught and returned. Messages on the error stream need a capture of
    // the test's own around this call.
    testing::internal::CaptureStdout();
    SCA_LogicManager *logic = scene->GetLogicManager();
    // Actuators go first, then controllers, then sensors, because each pass links to what the one
    // before it made. A second call converts whatever ob lists at that moment, so tests that
    // convert twice empty the list in between.
    QV_ConvertActuatorBricks("", &ob, object, logic, scene, engine, 1, true, nullptr, converter);
    QV_ConvertControllerBricks(&ob, object, logic, 1, true, converter);
    QV_ConvertSensorBricks(&ob, object, logic, scene, engine, 1, true, nullptr, converter);
    // Enters the state that AddController put in each mask. It runs inside the capture, so
    // anything it prints is part of the result too.
    object->ChangeState(1);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(LogicFixture, ControllersGetNumberedNamesSensorsAndActuatorsKeepTheirs)
{
  bPropertyActuator assign{};
  QVI_str_copy_bounded(assign.name, "score", sizeof(assign.name));
  QVI_str_copy_bounded(assign.value, "1", sizeof(assign.value));
  // Only this first actuator is linked below; the second shares its name and settings, which shows
  // that equal names are neither merged nor numbered.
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
  // The priority is the place in the object's list counted from zero, so the second actuator has
  // 1.
  EXPECT_EQ(object->Actuators()[1]->ExecutePriority(), 1);
  /* The links: the first sensor feeds both controllers, the first controller one actuator. */
  EXPECT_EQ(object->Sensors()[0]->LinkedControllers().size(), 2u);
  EXPECT_EQ(object->Controllers()[0]->LinkedActuators().size(), 1u);
  // The links are also kept from the controller's side: both sensors name the second controller,
  // so it counts two although it was never told about them itself.
  EXPECT_EQ(object->Controllers()[1]->LinkedSensors().size(), 2u);
}

/* Every kind converts now; a brick whose settings are missing makes nothing, and the links to
 * it are given up with one warning while the rest still works. */
TEST_F(LogicFixture, BricksWithoutSettingsConvertToNothingAndTheRestStillWorks)
{
  // Of the five bricks here the camera actuator, the script controller and the armature sensor
  // lack settings they need. The OR controller and the always sensor need none, so these two are
  // all that is left.
  bActuator *act = AddActuator(ACT_CAMERA, "Follow", nullptr);
  bController *python = AddController(CONT_PYTHON, "Script");
  bController *gate = AddController(CONT_LOGIC_OR, "OR", {act});
  AddSensor(SENS_ARMATURE, "Bones", nullptr, {gate});
  AddSensor(SENS_ALWAYS, "Always", nullptr, {gate, python});
  const std::string out = ConvertBricks();
  EXPECT_EQ(out.find("Skipped"), std::string::npos) << out;
  /* The always sensor lost its link to the script without settings and keeps the one to OR. */
  EXPECT_NE(out.find("Warning, sensor \"Always\" could not find its controller (link 2 of 2)"),
            std::string::npos)
      << out;
  ASSERT_EQ(object->Sensors().size(), 1u);
  // The surviving link is the first of the two, to the OR controller; losing the second must not
  // take the whole sensor along.
  EXPECT_EQ(object->Sensors()[0]->LinkedControllers().size(), 1u);
  EXPECT_TRUE(object->Actuators().empty());
  // The OR controller is second in the document but gets number 1: the number counts controllers
  // made, not controllers listed.
  EXPECT_STREQ(object->Controllers()[0]->ValueName().Text(), "OR#CONTR#1");
}

/* Script controllers come with the document: made in any case, so that links hold, but live
 * only where the user lets documents' scripts run; otherwise one line names the document. */
struct ScriptControllerConversion : LogicFixture, testing::WithParamInterface<bool> {
};

TEST_P(ScriptControllerConversion, LiveOnlyWhereDocumentScriptsMayRun)
{
  const bool allowed = GetParam();
  // The path that the refusal message quotes.
  QVI_str_copy_bounded(main->name, "/games/level.quorv", sizeof(main->name));
  bPythonCont settings{};
  settings.mode = 1;
  QVI_str_copy_bounded(settings.module, "ctl.run", sizeof(settings.module));
  bController *first = AddController(CONT_PYTHON, "First");
  bController *second = AddController(CONT_PYTHON, "Second");
  // Both controllers share one settings struct, so two scripts are refused in the forbidden case,
  // while the message is expected only once.
  first->data = second->data = &settings;
  // The flags are global to the process. They are put back right after the conversion, before an
  // ASSERT can leave the test early and pass the changed flag on to other tests.
  const int saved = QKE_globals.flags;
  QKE_globals.flags = allowed ? (saved | QKE_GFLAG_SCRIPT_AUTOEXEC) :
                                (saved & ~QKE_GFLAG_SCRIPT_AUTOEXEC);
  const std::string out = ConvertBricks();
  QKE_globals.flags = saved;
  ASSERT_EQ(object->Controllers().size(), 2u);
  for (SCA_IController *controller : object->Controllers()) {
    auto *script = static_cast<SCA_PythonController *>(controller);
    EXPECT_EQ(script->Mode(), SCA_PythonController::SCA_PYEXEC_MODULE);
    // A refused controller keeps its mode but loses its text. The length is asked first, so that
    // Text() is read only when there is something in it.
    EXPECT_EQ(std::string(script->ScriptText().Length() ? script->ScriptText().Text() : ""),
              allowed ? "ctl.run" : "");
    // Both controllers are in the state the object has entered, so an inactive one here is due to
    // the refusal and not to its state mask.
    EXPECT_EQ(script->IsActive(), allowed);
  }
  EXPECT_EQ(out, allowed ? "" :
                           "Game scripts of \"/games/level.quorv\" are not run: automatic "
                           "execution of scripts in documents is disabled (-Y or \"Auto Run "
                           "Python Scripts\" allows it)\n");
}

// Runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(ScriptsAllowed, ScriptControllerConversion, testing::Bool());

TEST_F(LogicFixture, ActionActuatorsOnTheWrongObjectKindAreDiscarded)
{
  bActionActuator settings{};
  AddActuator(ACT_ACTION, "Walk", &settings);
  EXPECT_EQ(ConvertBricks(), "Discarded action actuator from non-armature object [Cube]\n");
  // An armature would suit the action actuator but not the shape action, which needs a mesh. So
  // the second half meets the other refusal, with its own wording.
  ob.type = OB_ARMATURE;
  // Empties the list so that the next conversion does not meet "Walk" again. The struct itself
  // stays in the fixture's deque.
  ob.actuators.first = ob.actuators.last = nullptr;
  AddActuator(ACT_SHAPEACTION, "Smile", &settings);
  EXPECT_EQ(ConvertBricks(), "Discarded shape action actuator from non-mesh object [Cube]\n");
  EXPECT_TRUE(object->Actuators().empty());
}

/* The shape action row: its settings reach the actuator, and "action" finds the document
 * actions by name through the scene's logic manager. */
TEST_F(LogicFixture, ShapeActionActuatorOnAMeshCarriesItsSettings)
{
  // The conversion judges by the document object's type; the game object stays the empty one made
  // in SetUp.
  ob.type = OB_MESH;
  bAction smile{};
  QVI_str_copy_bounded(smile.id.name, "ACSmile", sizeof(smile.id.name));
  // Registered under the name without its "AC" code. Scripts use the same plain name when they
  // assign "action" below.
  scene->GetLogicManager()->MapActionName("Smile", &smile);
  bActionActuator settings{};
  settings.sta = 3;
  settings.end = 9;
  // The script reads mode 4 for LOOPEND. The priority is 4 as well, so the two equal numbers in
  // the expected tuple come from different fields.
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
  // The script has only the name to go by, so getting the same pointer back proves that the lookup
  // went through the mapping made above.
  EXPECT_EQ(script_eval("a.action = 'Smile'", proxy, "a"), "");
  EXPECT_EQ(act->GetAction(), &smile);
  // SharedProxy hands over a reference, which the test has to give back.
  Py_DECREF(proxy);
}

/* The armature sensor row keeps its names and test; on an object that is no armature it finds
 * no constraint and answers None to scripts. */
TEST_F(LogicFixture, ArmatureSensorRowCarriesItsSettings)
{
  bArmatureSensor settings{};
  QVI_str_copy_bounded(settings.posechannel, "Forearm", sizeof(settings.posechannel));
  QVI_str_copy_bounded(settings.constraint, "IK", sizeof(settings.constraint));
  settings.type = DV_ArmatureSensor::DV_ARMSENSOR_LIN_ERROR_BELOW;
  // A quarter is exact in binary, so the float reaches the script and prints as 0.25 without stray
  // digits.
  settings.value = 0.25f;
  AddSensor(SENS_ARMATURE, "Reach", &settings);
  EXPECT_EQ(ConvertBricks(), "");
  ASSERT_EQ(object->Sensors().size(), 1u);
  auto *sensor = dynamic_cast<DV_ArmatureSensor *>(object->Sensors()[0]);
  ASSERT_NE(sensor, nullptr);
  EXPECT_STREQ(sensor->PoseChannelName().Text(), "Forearm");
  EXPECT_STREQ(sensor->ConstraintName().Text(), "IK");
  // The sensor has to be served by the scene's basic event manager, the very instance the logic
  // manager holds.
  EXPECT_EQ(sensor->EventManager(),
            scene->GetLogicManager()->EventManagerOfKind(SCA_EventManager::BASIC_EVENTMGR));
  // The names were stored, but this game object has no armature to look "IK" up in, so the result
  // is null here and None in the script.
  EXPECT_EQ(sensor->Constraint(), nullptr);
  PyObject *proxy = sensor->SharedProxy();
  EXPECT_EQ(script_eval("result = (s.type, s.value, s.constraint)", proxy, "s"),
            "(1, 0.25, None)");
  Py_DECREF(proxy);
}

/* Of the edit-object kinds, dynamics (4) becomes the dynamics actuator with its operation and
 * mass. */
TEST_F(LogicFixture, EditObjectDynamicsRowCarriesOperationAndMass)
{
  bEditObjectActuator settings{};
  settings.type = 4;
  // Equal to type only by coincidence: type picks the class of actuator, while this field becomes
  // its mode. Another test pairs type 4 with operation 1.
  settings.dyn_operation = 4;
  settings.mass = 2.5f;
  AddActuator(ACT_EDIT_OBJECT, "Heavy", &settings);
  EXPECT_EQ(ConvertBricks(), "");
  ASSERT_EQ(object->Actuators().size(), 1u);
  auto *act = dynamic_cast<DV_SCA_DynamicActuator *>(object->Actuators()[0]);
  ASSERT_NE(act, nullptr);
  PyObject *proxy = act->SharedProxy();
  EXPECT_EQ(script_eval("result = (a.mode, a.mass)", proxy, "a"), "(4, 2.5)");
  Py_DECREF(proxy);
}

TEST_F(LogicFixture, RandomSeedZeroDiffersBetweenRuns)
{
  // A zeroed struct, so its seed is 0, which asks for a seed that differs from run to run.
  bRandomSensor random{};
  AddSensor(SENS_RANDOM, "Dice", &random);
  clock.now = 12.5;
  ConvertBricks();
  // Name and settings are the same in both conversions and the engine reads its time from this
  // clock, so the moved clock is the difference the seeds can show.
  clock.now = 13.25;
  // Only the document's list is emptied. The object keeps its first sensor, so the second run
  // leaves two to compare.
  ob.sensors.first = ob.sensors.last = nullptr;
  AddSensor(SENS_RANDOM, "Dice", &random);
  ConvertBricks();
  ASSERT_EQ(object->Sensors().size(), 2u);
  const int a = static_cast<SCA_RandomSensor *>(object->Sensors()[0])->Seed();
  const int b = static_cast<SCA_RandomSensor *>(object->Sensors()[1])->Seed();
  EXPECT_NE(a, b);
  // Zero is the request for a varying seed and must not be kept as the seed itself.
  EXPECT_NE(a, 0);
}

/* A hand-made document may point a brick at an object or a text it does not hold. */
TEST_F(LogicFixture, LinkOutsideTheDocumentIsDropped)
{
  // Neither the object nor the text is put on a list of main, which is all that makes them
  // foreign.
  Object stranger{};
  Text foreign_text{};
  bPropertyActuator copy{};
  copy.type = 2; /* COPY */
  copy.ob = &stranger;
  QVI_str_copy_bounded(copy.name, "score", sizeof(copy.name));
  bTwoDFilterActuator custom{};
  custom.type = 12; /* CUSTOMFILTER */
  custom.text = &foreign_text;
  const struct {
    const char *name;
    short type;
    void *data;
    const char *said;
  } rows[] = {
      {"Copy", ACT_PROPERTY, &copy,
       "Logic brick \"Copy\" of object \"Cube\" links an object that is not in the document; "
       "converted without it\n"},
      {"Shader", ACT_2DFILTER, &custom,
       "Logic brick \"Shader\" of object \"Cube\" links a text that is not in the document; "
       "converted without it\n"},
  };
  std::string said;
  for (const auto &row : rows) {
    AddActuator(row.type, row.name, row.data);
    // Warnings come in the order of the actuators, so the expected text grows along with the list.
    said += row.said;
  }
  EXPECT_EQ(ConvertBricks(), said);
  // Only the link is dropped; both actuators must still be there.
  EXPECT_EQ(object->Actuators().size(), std::size(rows));
}

TEST_F(LogicFixture, PropertyNamesClashingWithScriptNamesWarn)
{
  struct Case {
    const char *name;
    const char *warning; /* empty for none */
  };
  // An attribute and a method clash are worded differently, so there is one row for each, and one
  // harmless name that must print nothing.
  const Case cases[] = {
      {"position", "Warning! user defined property name \"position\" is also a python attribute "
                   "for object \"Cube\"\n\tUse ob[\"position\"] syntax to avoid conflict\n"},
      {"endObject", "Warning! user defined property name \"endObject\" is also a python method "
                    "for object \"Cube\"\n\tUse ob[\"endObject\"] syntax to avoid conflict\n"},
      {"health", ""},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // Leaves just the one property of this row on the list; otherwise the warnings of earlier rows
    // would be printed again.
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
  // With this flag set the conversion must add one debug entry, "__state__". The two properties
  // did not ask for one, hence the count of 1.
  ob.scaflag = 0x4000;
  QV_ConvertGameProperties(&ob, object, scene->GetTimeEventManager(), scene, true);
  ASSERT_NE(object->FindProperty("lives"), nullptr);
  EXPECT_EQ(object->FindProperty("lives")->AsNumber(), 3.0);
  // The property of type 0 holds 1 and also answers as a number, 1.0.
  EXPECT_EQ(object->FindProperty("alive")->AsNumber(), 1.0);
  ASSERT_EQ(scene->DebugProperties().size(), 1u);
  EXPECT_STREQ(scene->DebugProperties()[0]->name.Text(), "__state__");
}

// Each row gives one actuator a force and a linear velocity. A vector with a NaN or an infinity in
// it must be replaced by zero and named in one error line, while the other vectors of the same
// actuator keep working.
TEST_F(LogicFixture, MotionVectorsSnapNearZeroAndNonFiniteOnesApplyNothing)
{
  struct Row {
    const char *name;
    float force_x, linv_y;
    const char *error_line;
    bool force_zero, linv_zero;
  } rows[] = {
      {"Finite", 3.0f, 2.0f, "", false, false},
      {"NaN", NAN, 2.0f,
       "Motion actuator \"NaN\" of object \"Cube\": force not finite; applied as nothing\n",
       true, false},
      {"Infinite", INFINITY, -INFINITY,
       "Motion actuator \"Infinite\" of object \"Cube\": force, linear velocity not finite; "
       "applied as nothing\n",
       true, true},
  };
  std::deque<bObjectActuator> settings;
  std::string expected_errors;
  for (const Row &row : rows) {
    bObjectActuator &o = settings.emplace_back();
    std::memset(&o, 0, sizeof(o));
    o.forceloc[0] = row.force_x;
    // Small enough to be snapped to zero, next to a 1.0 that must survive. Both are the same in
    // all three rows, so they also show that a bad force leaves the movement alone.
    o.dloc[0] = 0.00005f;
    o.dloc[1] = 1.0f;
    o.drot[0] = 0.00005f;
    o.drot[1] = 0.00005f;
    o.linearvelocity[1] = row.linv_y;
    AddActuator(ACT_OBJECT, row.name, &o);
    // The finite row adds an empty string, so two lines are expected, in the order of the rows.
    expected_errors += row.error_line;
  }
  // These messages go to the error stream, which ConvertBricks does not catch; its own result must
  // stay empty.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConvertBricks(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected_errors);
  ASSERT_EQ(object->Actuators().size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    const Row &row = rows[i];
    SCOPED_TRACE(row.name);
    auto *motion = dynamic_cast<DV_ObjectActuator *>(object->Actuators()[i]);
    ASSERT_NE(motion, nullptr);
    // In the "NaN" row the force is dropped and the velocity of 2 kept, so the two flags differ;
    // in the "Infinite" row both are set.
    EXPECT_EQ(motion->Flags().zeroForce, row.force_zero);
    EXPECT_EQ(motion->Flags().zeroLinV, row.linv_zero);
    EXPECT_EQ(motion->DLoc().x(), 0.0);
    EXPECT_EQ(motion->DLoc().y(), 1.0);
    EXPECT_EQ(motion->DRot().x(), 0.0);
    // The same input as x, but expected to be scaled, not snapped: 0.00005 / 0.02 is 0.0025, and
    // times pi / 180 that is about 0.0000436. The float constant is widened first, so that its
    // rounding is part of the expected value.
    EXPECT_NEAR(motion->DRot().y(), double(0.00005f) / 0.02 * 0.017453292519943295, 1e-12);
  }
}

/* Touch-family sensors need a physics scene and a body on their object. */
struct PhysicsLogicFixture : LogicFixture {
  void SetUp() override
  {
    LogicFixture::SetUp();
    // The environment is handed to the scene and the fixture keeps no pointer to it. It must be
    // attached before GiveBody can make a body in this scene.
    scene->AttachPhysics(new CcdPhysicsEnvironment());
  }
  // Gives the fixture's object a dynamic body. Call it before ConvertBricks: a touch or collision
  // sensor on an object without a body is left out.
  void GiveBody()
  {
    DV_PhysicsObjectSettings objprop;
    objprop.m_dyna = true;
    PHY_BodySettings body;
    PHY_SurfaceSettings surface;
    // Brings the object's world transform up to date before the body is made from it.
    object->UpdateWorldNow(0.0);
    DV_ConvertPhysicsObject(object, nullptr, nullptr, scene, &body, &surface, &objprop);
  }
};

TEST_F(PhysicsLogicFixture, TouchAndCollisionSensorsTakeBoundedNames)
{
  GiveBody();
  Material steel{};
  QVI_str_copy_bounded(steel.id.name, "MASteel", sizeof(steel.id.name));
  Material unterminated{};
  // Fills the whole field, leaving no terminating zero. Reading it as a string would run past its
  // end, so the conversion has to notice and refuse the sensor.
  std::memset(unterminated.id.name, 'x', sizeof(unterminated.id.name));
  QVI_list_push_back(&main->materials, &steel);
  QVI_list_push_back(&main->materials, &unterminated);
  bTouchSensor touch{};
  touch.ma = &steel;
  bTouchSensor touch_full{};
  touch_full.ma = &unterminated;
  bCollisionSensor collision{};
  // Mode 2 makes the sensor pulse on change and look for the property name; mode 1, used below,
  // makes it look for the material name. That is why the overlong material name matters only
  // there.
  collision.mode = 2;
  QVI_str_copy_bounded(collision.name, "key", sizeof(collision.name));
  bCollisionSensor collision_full{};
  collision_full.mode = 1;
  std::memset(collision_full.materialName, 'y', sizeof(collision_full.materialName));
  AddSensor(SENS_TOUCH, "Steel", &touch);
  AddSensor(SENS_TOUCH, "Long", &touch_full);
  AddSensor(SENS_COLLISION, "Key", &collision);
  AddSensor(SENS_COLLISION, "LongToo", &collision_full);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConvertBricks(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Sensor \"Long\" of object \"Cube\": its material name fills its 24-byte field "
            "without an end; it is not converted\n"
            "Sensor \"LongToo\" of object \"Cube\": its material name fills its 32-byte field "
            "without an end; it is not converted\n");
  struct Row {
    const char *name;
    const char *touched;
    bool material, pulse;
  } rows[] = {{"Steel", "Steel", true, false}, {"Key", "key", false, true}};
  // Of the four sensors the two with unterminated names are gone, so "Key", third in the document,
  // is now second.
  ASSERT_EQ(object->Sensors().size(), 2u);
  for (size_t i = 0; i < 2; i++) {
    SCOPED_TRACE(rows[i].name);
    auto *sensor = dynamic_cast<DV_TouchSensor *>(object->Sensors()[i]);
    ASSERT_NE(sensor, nullptr);
    EXPECT_STREQ(sensor->TouchedName().Text(), rows[i].touched);
    EXPECT_EQ(sensor->FindsMaterial(), rows[i].material);
    EXPECT_EQ(sensor->PulsesOnChange(), rows[i].pulse);
  }
  // The materials are locals and the list links run through them, so they are taken off before
  // they go out of scope.
  QVI_list_unlink(&main->materials, &steel);
  QVI_list_unlink(&main->materials, &unterminated);
}

TEST_F(PhysicsLogicFixture, TouchSensorOnAnObjectWithoutBodyIsLeftOut)
{
  bCollisionSensor collision{};
  AddSensor(SENS_COLLISION, "Hit", &collision);
  // No GiveBody in this test. The sensor is left out without a word on standard output.
  EXPECT_EQ(ConvertBricks(), "");
  EXPECT_TRUE(object->Sensors().empty());
}

TEST_F(PhysicsLogicFixture, NearAndRadarSensorsGetTheirShapes)
{
  // No GiveBody here either: these sensors bring a shape of their own, which is why a physics
  // controller is expected below.
  bNearSensor near{};
  near.dist = 2.0f;
  near.resetdist = 4.0f;
  QVI_str_copy_bounded(near.name, "enemy", sizeof(near.name));
  bRadarSensor radar{};
  // The cone's radius follows from angle and range: half of 90 degrees is 45, whose tangent is 1,
  // times the range of 3 gives 3.
  radar.angle = 90.0f;
  radar.range = 3.0f;
  radar.axis = 4;
  bNearSensor unterminated{};
  std::memset(unterminated.name, 'z', sizeof(unterminated.name));
  AddSensor(SENS_NEAR, "Near", &near);
  AddSensor(SENS_RADAR, "Radar", &radar);
  AddSensor(SENS_NEAR, "Long", &unterminated);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConvertBricks(), "");
  // The refused sensor is reported on the error stream and leaves the two before it untouched.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Sensor \"Long\" of object \"Cube\": its property name fills its 32-byte field "
            "without an end; it is not converted\n");
  ASSERT_EQ(object->Sensors().size(), 2u);
  auto *n = dynamic_cast<DV_NearSensor *>(object->Sensors()[0]);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->BelongsToTouchFamily(), 2);
  EXPECT_EQ(n->Margin(), 2.0f);
  EXPECT_EQ(n->ResetMargin(), 4.0f);
  EXPECT_STREQ(n->TouchedName().Text(), "enemy");
  EXPECT_NE(n->GetPhysicsController(), nullptr);
  auto *r = dynamic_cast<DV_RadarSensor *>(object->Sensors()[1]);
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(r->ConeRadius(), 3.0f, 1e-5f);
  EXPECT_EQ(r->Axis(), 4);
}

// Type 0 takes its axis from the flag, while types 1, 2 and 3 take it from mode. Flag 4 means z,
// so the third pair of limits, -3 and 4, must arrive; a flag that names no axis gives mode 0 and
// limits of 0.
TEST_F(LogicFixture, ConstraintLimitsAndModesFromTheDocument)
{
  struct Row {
    const char *name;
    short type, mode, flag;
    int expected_mode;
    float lower, upper;
  } rows[] = {
      {"LOC x", 0, 0, 1, 1, -1.0f, 2.0f},
      {"LOC z", 0, 0, 4, 3, -3.0f, 4.0f},
      {"DIST -X", 1, 8, 0, 10, -1.0f, 2.0f},
      {"FH +Y", 3, 2, 0, 17, -2.0f, 3.0f},
      /* 0 and 60 degrees, kept as cosines */
      {"ORI Y", 2, 2, 0, 14, 1.0f, 0.5f},
      {"no axis", 0, 0, 64, 0, 0.0f, 0.0f},
  };
  std::deque<bConstraintActuator> settings;
  for (const Row &row : rows) {
    bConstraintActuator &c = settings.emplace_back();
    std::memset(&c, 0, sizeof(c));
    c.type = row.type;
    c.mode = row.mode;
    c.flag = row.flag;
    // Each axis has limits of its own, so reading the wrong one shows: "FH +Y" must give -2 and 3,
    // the second pair.
    const float minloc[3] = {-1, -2, -3}, maxloc[3] = {2, 3, 4};
    for (int i = 0; i < 3; i++) {
      c.minloc[i] = minloc[i];
      c.maxloc[i] = maxloc[i];
    }
    // Orientation takes its two angles, in degrees, from the first slots whichever axis is chosen.
    // They are kept as cosines, so the lower limit is the larger number: cos 0 is 1 and cos 60 is
    // 0.5.
    if (row.type == 2) {
      c.minloc[0] = 0.0f;
      c.maxloc[0] = 60.0f;
      // The reference direction, here along y, so that it is not a zero vector.
      c.maxrot[1] = 1.0f;
    }
    AddActuator(ACT_CONSTRAINT, row.name, &c);
  }
  EXPECT_EQ(ConvertBricks(), "");
  ASSERT_EQ(object->Actuators().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); i++) {
    SCOPED_TRACE(rows[i].name);
    auto *constraint = dynamic_cast<DV_ConstraintActuator *>(object->Actuators()[i]);
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(constraint->Mode(), rows[i].expected_mode);
    EXPECT_NEAR(constraint->Minimum(), rows[i].lower, 1e-6f);
    EXPECT_NEAR(constraint->Maximum(), rows[i].upper, 1e-6f);
  }
}

TEST_F(LogicFixture, CameraAndTrackToActuatorsNeedTheirObjects)
{
  Object target_ob{};
  QVI_str_copy_bounded(target_ob.id.name, "OBTarget", sizeof(target_ob.id.name));
  // The target needs both steps: on this list it counts as part of the document, and
  // RegisterGameObject below leads from it to its game object.
  QVI_list_push_back(&main->objects, &target_ob);
  DV_GameObject *target = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
  target->SetValueName("Target");
  scene->GetObjectList()->Append(target->AddReference());
  scene->GetRootParentList()->Append(target);
  converter->RegisterGameObject(target, &target_ob);

  bCameraActuator follow{};
  follow.ob = &target_ob;
  follow.axis = 'x';
  // Names no object to follow, so it makes no actuator. "Track", third in the document, is
  // therefore expected at index 1.
  bCameraActuator without{};
  bEditObjectActuator track{};
  // Of the edit-object kinds, 3 becomes the track-to actuator.
  track.type = 3;
  track.ob = &target_ob;
  AddActuator(ACT_CAMERA, "Follow", &follow);
  AddActuator(ACT_CAMERA, "Nothing", &without);
  AddActuator(ACT_EDIT_OBJECT, "Track", &track);
  EXPECT_EQ(ConvertBricks(), "");
  ASSERT_EQ(object->Actuators().size(), 2u);
  auto *camera = dynamic_cast<DV_CameraActuator *>(object->Actuators()[0]);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->Target(), target);
  auto *tracking = dynamic_cast<DV_TrackToActuator *>(object->Actuators()[1]);
  ASSERT_NE(tracking, nullptr);
  EXPECT_EQ(tracking->Target(), target);
  // The target's document object is a local, so it leaves the list before the test ends.
  QVI_list_unlink(&main->objects, &target_ob);
}

TEST_F(LogicFixture, RaySensorRangeHasAFloorAndNamesStayInTheirFields)
{
  // The range stays 0 and is expected to be raised to 0.01.
  bRaySensor zero_range{};
  zero_range.mode = 2;
  QVI_str_copy_bounded(zero_range.propname, "key", sizeof(zero_range.propname));
  bRaySensor unterminated{};
  // Mode 1 makes the ray look for a material, so its unterminated name is read and refused. The
  // first sensor has mode 2, which looks through other objects and goes by the property name.
  unterminated.mode = 1;
  std::memset(unterminated.matname, 'm', sizeof(unterminated.matname));
  AddSensor(SENS_RAY, "Eye", &zero_range);
  AddSensor(SENS_RAY, "Long", &unterminated);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConvertBricks(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Sensor \"Long\" of object \"Cube\": its material name fills its 32-byte field "
            "without an end; it is not converted\n");
  ASSERT_EQ(object->Sensors().size(), 1u);
  auto *ray = dynamic_cast<DV_RaySensor *>(object->Sensors()[0]);
  ASSERT_NE(ray, nullptr);
  EXPECT_EQ(ray->Range(), 0.01f);
  EXPECT_TRUE(ray->LooksThrough());
}

TEST_F(LogicFixture, MouseOverSensorsBecomeFocusSensors)
{
  bMouseSensor over{};
  // Types 16 and 32 watch for the pointer being over something and become focus sensors. Type 1, a
  // button, must still convert, but to another class; hence three sensors and a failed cast for
  // the last.
  over.type = 16;
  bMouseSensor any{};
  any.type = 32;
  bMouseSensor click{};
  click.type = 1;
  AddSensor(SENS_MOUSE, "Over", &over);
  AddSensor(SENS_MOUSE, "Any", &any);
  AddSensor(SENS_MOUSE, "Click", &click);
  EXPECT_EQ(ConvertBricks(), "");
  ASSERT_EQ(object->Sensors().size(), 3u);
  EXPECT_NE(dynamic_cast<DV_MouseFocusSensor *>(object->Sensors()[0]), nullptr);
  EXPECT_NE(dynamic_cast<DV_MouseFocusSensor *>(object->Sensors()[1]), nullptr);
  EXPECT_EQ(dynamic_cast<DV_MouseFocusSensor *>(object->Sensors()[2]), nullptr);
}

} // namespace

// Covers the five edit-object kinds in one list, with the emphasis on adding: an object can be
// added only from a hidden layer. The conversion runs against a second scene that has a document
// with layers, while objects and logic manager stay those of the fixture.
TEST_F(LogicFixture, EditObjectActuatorsAddEndAndReplace)
{
  Object spark{}, lamp{};
  QVI_str_copy_bounded(spark.id.name, "OBSpark", sizeof(spark.id.name));
  // Layers are bit masks: 2 & 1 is 0, so this object is hidden in a document showing layer 1,
  // whereas the lamp's 1 & 1 is not.
  spark.lay = 2; /* hidden */
  QVI_str_copy_bounded(lamp.id.name, "OBLamp", sizeof(lamp.id.name));
  lamp.lay = 1; /* shown */
  QVI_list_push_back(&main->objects, &spark);
  QVI_list_push_back(&main->objects, &lamp);
  DV_GameObject *spark_object = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
  DV_GameObject *lamp_object = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
  for (DV_GameObject *o : {spark_object, lamp_object}) {
    // As in SetUp, the extra reference goes to the object list and the one from new to the root
    // list.
    scene->GetObjectList()->Append(o->AddReference());
    scene->GetRootParentList()->Append(o);
  }
  converter->RegisterGameObject(spark_object, &spark);
  converter->RegisterGameObject(lamp_object, &lamp);

  bEditObjectActuator add_hidden{}, add_shown{}, end{}, replace{}, dynamics{};
  add_hidden.type = 0;
  add_hidden.ob = &spark;
  add_hidden.time = 50;
  add_hidden.localflag = 2;
  add_shown.type = 0;
  add_shown.ob = &lamp;
  end.type = 1;
  replace.type = 2;
  // With both bits set only the physics mesh is meant. No mesh is named, so a null mesh is
  // expected later.
  replace.flag = 2 | 4; /* physics only */
  AddActuator(ACT_EDIT_OBJECT, "AddHidden", &add_hidden);
  AddActuator(ACT_EDIT_OBJECT, "AddShown", &add_shown);
  AddActuator(ACT_EDIT_OBJECT, "End", &end);
  AddActuator(ACT_EDIT_OBJECT, "Replace", &replace);
  dynamics.type = 4;
  dynamics.dyn_operation = 1; /* SUSPENDDYN */
  AddActuator(ACT_EDIT_OBJECT, "Suspend", &dynamics);

  Scene document{};
  document.lay = 1;
  // The fixture's own scene has no document and so no visible layers to compare with.
  DV_Scene shown_layers(nullptr, nullptr, nullptr, "Doc", &document, nullptr);
  testing::internal::CaptureStderr();
  // Called directly and not through ConvertBricks, which would pass the fixture's scene. No
  // controllers or sensors are needed here.
  QV_ConvertActuatorBricks("", &ob, object, scene->GetLogicManager(), &shown_layers, engine, 1,
                           true, nullptr, converter);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning, object \"Cube\" from AddObject actuator \"AddShown\" is not in a hidden "
            "layer.\n");
  ASSERT_EQ(object->Actuators().size(), 5u);
  auto *hidden = dynamic_cast<DV_SCA_AddObjectActuator *>(object->Actuators()[0]);
  auto *shown = dynamic_cast<DV_SCA_AddObjectActuator *>(object->Actuators()[1]);
  ASSERT_NE(hidden, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(hidden->GetSourceObject(), spark_object);
  // The actuator is still made, with its source left null, so the places of the others in the list
  // do not shift.
  EXPECT_EQ(shown->GetSourceObject(), nullptr) << "an object in a shown layer is not added";
  EXPECT_EQ(object->Actuators()[2]->Kind(), 6);
  auto *mesh = dynamic_cast<DV_SCA_ReplaceMeshActuator *>(object->Actuators()[3]);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetMesh(), nullptr);
  EXPECT_NE(dynamic_cast<DV_SCA_DynamicActuator *>(object->Actuators()[4]), nullptr);
  /* The actuators point at the objects: they go first. */
  for (SCA_IActuator *actuator : object->Actuators()) {
    // Releasing is done by hand while the objects and the local scene still exist.
    actuator->ReleaseBrick();
  }
  // The list must forget the released actuators, or the object would meet them again when it is
  // taken down.
  object->Actuators().clear();
}

namespace
{

/* Scene and game actuators: the document's type becomes the mode, the scene its name without
 * the type code, a game's file name the document's path unless it starts another one. */
TEST_F(LogicFixture, SceneAndGameActuatorsTakeTheirModesAndNames)
{
  // The first document path is shared by the whole process. It is cleared so that the path set
  // next counts as the first, whatever ran before.
  DV_ClearFirstDocumentPath();
  DV_SetDocumentPath("/games/first.quorv");
  Scene level{};
  QVI_str_copy_bounded(level.id.name, "SCLevel2", sizeof(level.id.name));
  bSceneActuator set_scene{}, restart{}, unknown_scene{};
  // Known types are shifted by one, so 1 becomes mode 2 and a game's 3 becomes 4. Unknown ones, 9
  // and 8 here, become 0.
  set_scene.type = 1;
  set_scene.scene = &level;
  restart.type = 0;
  // A restart needs no scene name: it has a link to one, yet the expected name is empty.
  restart.scene = &level;
  unknown_scene.type = 9;
  bGameActuator start{}, quit{}, unknown_game{};
  start.type = 0;
  QVI_str_copy_bounded(start.filename, "next.quorv", sizeof(start.filename));
  quit.type = 3;
  // Only starting another game uses the file name. For quitting, the document's own path must come
  // out instead.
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
    // Scene actuators have "scene" and game actuators "fileName", so one script can describe both.
    EXPECT_EQ(script_eval("a = actuator\n"
                          "result = (type(a).__name__, a.name, a.mode, "
                          "a.scene if hasattr(a, 'scene') else a.fileName)",
                          proxy, "actuator"),
              expected[i]);
    Py_DECREF(proxy);
  }
}

/* Every script attribute and method of the bricks of each kind, of their object, its scene and
 * the engine's modules, given wrong types, None, NaN and infinities, huge and negative numbers,
 * empty and over-long names and objects of another scene or already gone; then all of it again
 * once the object ended. Each call either works or raises an ordinary error: never a crash, and
 * never a failure the interpreter has to report as an error without exception. */
constexpr const char *kHostileSweep = R"(
import builtins, sys
nan, inf = float('nan'), float('inf')
class Odd:
    def __index__(self): raise RuntimeError('odd index')
    def __float__(self): raise RuntimeError('odd float')
    def __len__(self): return -1
    def __iter__(self): raise RuntimeError('odd iter')
VALUES = [None, nan, inf, -inf, -1, -2**31 - 1, 2**31, 2**63, 2**64 + 1, 10**40, 1e308, '',
          'nope' * 80, '\x00', (), [], (nan, nan, nan), (inf, inf, inf), (1, 2), (1, 2, 3, 4),
          [1e30] * 3, ((nan,) * 3,) * 3, Odd(), {}, b'x', True, 0, -0.0] + builtins.sweep_extra
ORDINARY = (TypeError, ValueError, AttributeError, KeyError, IndexError, SystemError,
            RuntimeError, OverflowError, NotImplementedError)
faults = []
def shown(value):
    try:
        return repr(value)[:40]
    except Exception:
        return type(value).__name__
def note(where, error):
    text = str(error)
    if not isinstance(error, ORDINARY) or 'without setting' in text or 'exception set' in text:
        faults.append('%s: %s: %s' % (where, type(error).__name__, text[:100]))
def sweep(obj, label, skip=()):
    for name in [n for n in dir(obj) if not n.startswith('__') and n not in skip]:
        try:
            attr = getattr(obj, name)
        except Exception as error:
            note(label + '.' + name, error)
            continue
        if callable(attr) and not isinstance(attr, type):
            calls = [()] + [c for v in VALUES
                            for c in ((v,), (v, v), (v, v, v), (v, 1, 1, 1), (1, v), (0, 0, v))]
            for args in calls:
                try:
                    attr(*args)
                except Exception as error:
                    note('%s.%s(%s)' % (label, name, ', '.join(map(shown, args))), error)
            continue
        for v in VALUES + [attr]:
            try:
                setattr(obj, name, v)
            except Exception as error:
                note('%s.%s = %s' % (label, name, shown(v)), error)
    for v in VALUES:
        for use in (lambda: obj[v], lambda: obj.__setitem__(v, v), lambda: obj.__delitem__(v),
                    lambda: v in obj, lambda: len(obj), lambda: list(obj)):
            try:
                use()
            except Exception as error:
                note('%s[%s]' % (label, shown(v)), error)
)";

// Builds an object with many kinds of brick and sweeps it twice, first alive and then through
// proxies kept after its end. The script collects faults: an exception outside its ordinary list,
// or an interpreter message about an error result without an exception or a result with one set.
// SystemError counts as ordinary unless it has such a text.
TEST_F(LogicFixture, HostileScriptValuesRaiseOrdinaryErrors)
{
  /* Zeroed settings for each brick; every object a brick names is its own. */
  std::deque<std::array<char, 512>> settings;
  // Hands out a zeroed block to be used as whichever settings struct a brick needs. That struct
  // must fit in 512 bytes, and the deque keeps earlier blocks in place.
  auto zeroed = [&settings]() {
    settings.emplace_back();
    settings.back().fill(0);
    return static_cast<void *>(settings.back().data());
  };
  // Kinds that act on another object get ob itself, which is part of the document, so the link is
  // kept and the swept actuators have a target.
  for (short type : {ACT_OBJECT, ACT_IPO, ACT_CAMERA, ACT_PROPERTY, ACT_CONSTRAINT, ACT_RANDOM,
                     ACT_MESSAGE, ACT_GAME, ACT_VISIBILITY, ACT_2DFILTER, ACT_PARENT, ACT_STATE,
                     ACT_SCENE, ACT_ARMATURE}) {
    void *data = zeroed();
    switch (type) {
      case ACT_OBJECT:
        static_cast<bObjectActuator *>(data)->type = 1;
        static_cast<bObjectActuator *>(data)->reference = &ob;
        break;
      case ACT_CAMERA: static_cast<bCameraActuator *>(data)->ob = &ob; break;
      case ACT_PROPERTY: static_cast<bPropertyActuator *>(data)->ob = &ob; break;
      case ACT_MESSAGE: static_cast<bMessageActuator *>(data)->toObject = &ob; break;
      case ACT_PARENT: static_cast<bParentActuator *>(data)->ob = &ob; break;
      case ACT_ARMATURE: static_cast<bArmatureActuator *>(data)->target = &ob; break;
      default: break;
    }
    AddActuator(type, "Act", data);
  }
  // Kinds 0 to 4 are add, end, replace, track to and dynamics.
  for (short kind = 0; kind < 5; kind++) {
    bEditObjectActuator *edit = static_cast<bEditObjectActuator *>(zeroed());
    edit->type = kind;
    edit->ob = &ob;
    AddActuator(ACT_EDIT_OBJECT, "Edit", edit);
  }
  for (short type : {CONT_LOGIC_AND, CONT_LOGIC_OR, CONT_EXPRESSION, CONT_PYTHON, CONT_LOGIC_NAND,
                     CONT_LOGIC_NOR, CONT_LOGIC_XOR, CONT_LOGIC_XNOR}) {
    bController *controller = AddController(type, "Cont");
    controller->data = zeroed();
    if (type == CONT_EXPRESSION) {
      // An expression controller gets a short valid expression in place of an empty one.
      std::strcpy(static_cast<bExpressionCont *>(controller->data)->str, "1");
    }
  }
  // Touch, collision, near and radar sensors are not in the list: this fixture attaches no physics
  // to its scene.
  for (short type : {SENS_ALWAYS, SENS_KEYBOARD, SENS_PROPERTY, SENS_MOUSE, SENS_RANDOM,
                     SENS_RAY, SENS_MESSAGE, SENS_JOYSTICK, SENS_ACTUATOR, SENS_DELAY,
                     SENS_ARMATURE}) {
    AddSensor(type, "Sens", zeroed());
  }
  AddProperty("prop", GPROP_INT, 3);
  ConvertBricks();
  // Made active before the modules are swept, because their functions have no scene argument.
  // TearDown clears it again.
  DV_SetActiveScene(scene);
  PyObject *game_logic = DV_InitGameLogic(engine, scene);
  DV_InitPhysicsConstraints();

  DV_Scene *elsewhere = new DV_Scene(nullptr, nullptr, nullptr, "Elsewhere", nullptr, nullptr);
  // An object that is alive but belongs to another scene, to be passed where one of this scene is
  // expected.
  DV_GameObject *stranger = add_listed_object(elsewhere, "Stranger", MT_Point3(1, 1, 1));
  DV_GameObject *gone = add_listed_object(scene, "Gone", MT_Point3(2, 2, 2));
  // The proxies are taken while both objects exist, and "N" passes their references on to the
  // list. Only then is one object destroyed, which leaves a proxy whose object is gone.
  PyObject *extra = Py_BuildValue("[NN]", stranger->SharedProxy(), gone->SharedProxy());
  scene->DestroyObjectNow(gone);
  // The script builds its values from builtins.sweep_extra, so this must be set before it runs.
  // The dictionary takes a reference of its own, so ours can go.
  PyDict_SetItemString(PyEval_GetBuiltins(), "sweep_extra", extra);
  Py_DECREF(extra);

  PyObject *bound = Py_BuildValue("(NN)", object->SharedProxy(), scene->SharedProxy());
  // The swept calls may print a great deal; both streams are caught here and thrown away after the
  // second sweep.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // endObject is skipped because it would end the object in the middle of its own sweep, and the
  // functions that save, load or make libraries are skipped too. sys.kept holds the proxies of the
  // object and its bricks for the second run.
  const std::string live = script_eval(
      std::string(kHostileSweep) +
          "import GameLogic, PhysicsConstraints\n"
          "o, s = bound\n"
          "for i, brick in enumerate(list(o.sensors) + list(o.controllers) + list(o.actuators)):\n"
          "    sweep(brick, '%s %d' % (type(brick).__name__, i))\n"
          "sweep(o, 'object', skip=('endObject',))\n"
          "sweep(s, 'scene')\n"
          "sweep(PhysicsConstraints, 'PhysicsConstraints')\n"
          "sweep(GameLogic, 'GameLogic', skip=('saveGlobalDict', 'loadGlobalDict', 'LibLoad',\n"
          "                                    'LibNew'))\n"
          "sys.kept = [o] + list(o.sensors) + list(o.controllers) + list(o.actuators)\n"
          "result = faults",
      bound, "bound");
  scene->DestroyObjectNow(object);
  // The pointer is no longer valid once the object is destroyed; the scene's deletion in TearDown
  // does not need it.
  object = nullptr;
  // The other scene goes too, so in the second sweep the stranger among the values is also an
  // object that has ended.
  delete elsewhere;
  // The script text starts again with an empty fault list, so this result holds only what the
  // ended objects caused. It drops sys.kept at the end so that no proxy outlives the test there.
  const std::string ended = script_eval(std::string(kHostileSweep) +
                                        "for i, held in enumerate(sys.kept):\n"
                                        "    sweep(held, 'ended %d' % i)\n"
                                        "del sys.kept\n"
                                        "result = faults");
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  // Checked after the captures have ended, so a failure is visible. Each entry names the
  // attribute, the arguments and the error.
  EXPECT_EQ(live, "[]");
  EXPECT_EQ(ended, "[]");
  Py_DECREF(bound);
  // The builtins are shared by every script in the process, so the extra values are removed before
  // another test can see them.
  PyDict_DelItemString(PyEval_GetBuiltins(), "sweep_extra");
  forget_game_logic(game_logic);
}

}  // namespace
