/* The script types of the game core: game objects (properties, the attribute dictionary, linked
 * vectors), scenes (their dictionary and draw callbacks), the brick sequence views and the
 * "GameTypes" module. */
#include "engine_test_services.h"

#include "DV_ActiveScene.h"
#include "DV_GameLogic.h"
#include "DV_GameObject.h"
#include "DV_GameTypes.h"
#include "DV_LightObject.h"
#include "DV_PythonSeq.h"
#include "DV_Scene.h"
#include "IntValue.h"
#include "ListValue.h"
#include "QGE_core_hooks.h"
#include "QGE_logic_hooks.h"
#include "SystemParameters.h"
#include "logic_test_bricks.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One script check. The code either leaves its answer in "result", which is compared as text, or
// raises, in which case the expected text is "error: ", the exception type and the message.
struct ScriptRow {
  const char *name;
  const char *code;
  const char *expected;
};

/* Each row runs with the bound objects unpacked under names (the code's first line). */
void run_rows(PyObject *bound, const char *unpack, const std::vector<ScriptRow> &rows)
{
  for (const ScriptRow &row : rows) {
    SCOPED_TRACE(row.name);
    // Rows run in order against the same bound objects, so what one row changes is what the next
    // one finds. Moving or dropping a row can change the expected text of later ones.
    EXPECT_EQ(script_eval(std::string(unpack) + "\n" + row.code, bound, "bound"), row.expected);
  }
}

// Fixture for scripts working on one scene, "Level", which is also the active one. Tests add
// objects to it and reach them from Python through proxies().
struct GameScripts : testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "Level", nullptr, nullptr);
    // Scripts that name an object by string search the active scene, so lookups such as
    // getDistanceTo('Sphere') depend on this.
    DV_SetActiveScene(scene);
  }
  void TearDown() override
  {
    // The global pointer is cleared before the scene it names is freed.
    DV_SetActiveScene(nullptr);
    delete scene;
  }
  DV_GameObject *add(const char *name, const MT_Point3 &at)
  {
    DV_GameObject *object = add_listed_object(scene, name, at);
    // Gives the object a current world transform, so scripts and tests can read its place without
    // a frame having run.
    object->UpdateWorldNow(0.0);
    return object;
  }
  /* A new tuple of the objects' shared proxies. */
  static PyObject *proxies(std::initializer_list<PyObjectPlus *> objects)
  {
    PyObject *tuple = PyTuple_New(Py_ssize_t(objects.size()));
    Py_ssize_t i = 0;
    for (PyObjectPlus *object : objects) {
      // PyTuple_SET_ITEM takes over the new reference that SharedProxy() returns. Releasing the
      // tuple therefore releases every proxy in it, and callers have just the one object to clean
      // up.
      PyTuple_SET_ITEM(tuple, i++, object->SharedProxy());
    }
    return tuple;
  }

  /* Outlives the scene: the sensors of its objects are made with its event manager. */
  LogicScene logic;
  // Deleted in TearDown(), which runs before the fixture's members are destroyed, so the logic
  // member is still there while the scene's sensors go.
  DV_Scene *scene = nullptr;
};

TEST_F(GameScripts, GameObjectItemsAttributesAndLinkedVectors)
{
  DV_GameObject *object = add("Cube", MT_Point3(1, 2, 3));
  DV_GameObject *parent = add("Base", MT_Point3(10, 0, 0));
  DV_GameObject *child = add("Arm", MT_Point3(0, 0, 0));
  // Base stands at x = 10 with scale 2, so a local x of 1 on the child is world 10 + 2 * 1 = 12
  // and a local x of 2 is world 14. These are the numbers in the position rows.
  parent->ScaleBy(MT_Vector3(2, 2, 2));
  parent->UpdateWorldNow(0.0);
  child->SetParent(parent, false, false);
  PyObject *bound = proxies({object, parent, child});
  // Several rows build on earlier ones. The world position row moves Cube to (4, 2, 3), and the
  // distance row relies on it: from Base at (10, 0, 0) that is the square root of 36 + 4 + 9,
  // which is 7. In the orientation row the matrix is indexed by column first, so m[0] becomes (0,
  // 1, 0), and this is what the x axis turns into.
  run_rows(
      bound, "o, p, c = bound",
      {
          {"a number becomes an int property",
           "o['hp'] = 3\nresult = (type(o['hp']).__name__, o['hp'], 'hp' in o, "
           "'hp' in o.attrDict)",
           "('int', 3, True, False)"},
          {"a game object goes to the dictionary, a number then makes it a property",
           "o['friend'] = p\nfirst = ('friend' in o.attrDict, o['friend'] is p, "
           "'friend' in o.getPropertyNames())\no['friend'] = 5\n"
           "result = (first, 'friend' in o.attrDict, o['friend'], o.get('friend'))",
           "((True, True, True), False, 5, 5)"},
          {"a key that is not a string lives in the dictionary",
           "o[7] = 'seven'\nresult = (o[7], 7 in o, o.get(8, 'none'))", "('seven', True, 'none')"},
          {"a missing key", "result = o['nope']",
           "error: KeyError: value = gameOb[key]: DV_GameObject, key \"nope\" does not exist"},
          {"a missing key that is not a string", "result = o[2.5]",
           "error: KeyError: value = gameOb[key]: DV_GameObject, key does not exist"},
          {"deleting a key that is nowhere", "del o['nothing']",
           "error: KeyError: gameOb[key] = value: DV_GameObject, key \"nothing\" could not be "
           "set"},
          {"world position x moves along world x",
           "v = o.worldPosition\nv.x = 4.0\nresult = tuple(round(f, 3) for f in o.worldPosition)",
           "(4.0, 2.0, 3.0)"},
          {"local position x moves relative to the parent",
           "v = c.localPosition\nv.x = 1.0\n"
           "result = (round(c.worldPosition.x, 3), round(c.localPosition.x, 3))",
           "(12.0, 1.0)"},
          {"position reads the world place and writes the local one",
           "c.position = (2, 0, 0)\nresult = (round(c.position.x, 3), round(c.localPosition.x, 3))",
           "(14.0, 2.0)"},
          {"a read-only attribute has no setter", "o.worldScale = (1, 1, 1)",
           "error: AttributeError: attribute 'worldScale' of 'DV_GameObject' objects is not "
           "writable"},
          {"parent", "result = (c.parent.name, o.parent)", "('Base', None)"},
          {"children", "result = [x.name for x in p.children]", "['Arm']"},
          {"mass below zero", "o.mass = -1",
           "error: AttributeError: gameOb.mass = float: DV_GameObject, expected a float zero or "
           "above"},
          {"a speed limit below zero", "o.linVelocityMax = -0.5",
           "error: AttributeError: gameOb.linVelocityMax = float: DV_GameObject, expected a float "
           "zero or above"},
          {"state 2**30 is refused", "o.state = 2**30",
           "error: AttributeError: gameOb.state = int: DV_GameObject, state bitfield was not "
           "between 0 and 30 (1<<0 and 1<<29)"},
          {"state 2**30 + 1 is stored whole", "o.state = 2**30 + 1\nresult = o.state",
           "1073741825"},
          {"the six velocity names",
           "result = [n for n in ('linearVelocity', 'localLinearVelocity', "
           "'worldLinearVelocity', 'angularVelocity', 'localAngularVelocity', "
           "'worldAngularVelocity') if n not in dir(type(o))]",
           "[]"},
          {"a linked velocity without physics fails through the math type",
           "result = o.localLinearVelocity.x",
           "error: SystemError: vector user has become invalid"},
          {"getVectTo of its own place",
           "d, w, l = o.getVectTo(o.worldPosition)\n"
           "result = (d, tuple(w), tuple(l))",
           "(0.0, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0))"},
          {"getDistanceTo another object", "result = round(p.getDistanceTo(o), 3)", "7.0"},
          {"getDistanceTo a name that is not there", "p.getDistanceTo('Sphere')",
           "error: ValueError: gameOb.getDistanceTo(value): DV_GameObject, requested name "
           "\"Sphere\" did not match any DV_GameObject in this scene"},
          {"alignAxisToVect with factor 0 does nothing",
           "before = [tuple(r) for r in o.worldOrientation]\n"
           "o.alignAxisToVect((1, 0, 0), 2, 0.0)\n"
           "result = before == [tuple(r) for r in o.worldOrientation]",
           "True"},
          {"a linked orientation writes back",
           "m = o.localOrientation\nm[0][1] = 1.0\nm[0][0] = 0.0\nm[1][0] = -1.0\nm[1][1] = 0.0\n"
           "result = tuple(round(f, 3) for f in o.getAxisVect((1, 0, 0)))",
           "(0.0, 1.0, 0.0)"},
          {"applyImpulse without physics", "o.applyImpulse((0, 0, 0), (0, 0, 1))",
           "error: RuntimeError: This object has no physics controller"},
          {"reaction force", "result = o.getReactionForce()", "(0.0, 0.0, 0.0)"},
      });
  // Only the proxies are released. The game objects belong to the scene, so the checks below can
  // still use them.
  Py_DECREF(bound);
  CValue *hp = object->FindProperty("hp");
  ASSERT_NE(hp, nullptr);
  // Looks at the stored type from the C++ side: a Python int has to arrive as an integer value and
  // not be kept as a Python object.
  EXPECT_NE(dynamic_cast<CIntValue *>(hp), nullptr);
  // Confirms on the object itself that the script's write to one component of the linked vector
  // reached it, and below that the child's local x of 2 became world 14.
  EXPECT_NEAR(object->GetWorldLocation()[0], 4.0, 1e-6);
  EXPECT_NEAR(child->GetWorldLocation()[0], 14.0, 1e-6);
}

TEST_F(GameScripts, AGoneObjectRaisesTheFreedErrorEverywhere)
{
  DV_GameObject *object = add("Cube", MT_Point3(0, 0, 0));
  PyObject *bound = proxies({object});
  // The vector and the sensor sequence are fetched while the object still exists. Both refer back
  // to it and not to a copy, which is what the later rows test.
  PyObject *vector = PyObject_GetAttrString(PyTuple_GET_ITEM(bound, 0), "worldPosition");
  PyObject *sensors = PyObject_GetAttrString(PyTuple_GET_ITEM(bound, 0), "sensors");
  ASSERT_NE(vector, nullptr);
  ASSERT_NE(sensors, nullptr);
  // Frees the object while Python still holds its proxy, a linked vector and a sequence. From here
  // on each of them has to raise or report itself invalid without reaching into the object.
  scene->DestroyObjectNow(object);
  const char *freed = " - Quorvix Game Engine data has been freed, cannot use this python variable";
  // The strings joined in the first row are temporaries, but they live until the end of this whole
  // call, so their c_str() pointers are good while the rows run. Storing the rows in a variable
  // first would leave those pointers dangling.
  run_rows(bound, "o, = bound",
           {
               {"method", "o.applyForce((0, 0, 1))",
                (std::string("error: SystemError: DV_GameObject.ApplyForce()") + freed).c_str()},
               {"item", "o['x']",
                "error: SystemError: val = gameOb[key]: DV_GameObject, Quorvix Game Engine data "
                "has been freed, cannot use this python variable"},
               {"invalid", "result = o.invalid", "True"},
           });
  // The vector's error comes from the math type, so its wording differs from that of the object
  // and the sequence.
  EXPECT_EQ(script_eval("result = v.x", vector, "v"),
            "error: SystemError: vector user has become invalid");
  EXPECT_EQ(script_eval("result = [s for s in seq]", sensors, "seq"),
            "error: SystemError: for i in seq: Quorvix Game Engine data has been freed, cannot "
            "use this python variable");
  EXPECT_EQ(script_eval("result = len(seq)", sensors, "seq"),
            "error: SystemError: len(seq): Quorvix Game Engine data has been freed, cannot use "
            "this python variable");
  Py_DECREF(vector);
  Py_DECREF(sensors);
  Py_DECREF(bound);
}

TEST_F(GameScripts, SceneDictionaryDrawCallbacksAndAttributes)
{
  PyObject *bound = proxies({scene});
  // The lambda appended to pre_draw uses the name "calls", which no row defines. That does no harm
  // here because the function is only stored; the name is looked up when it is called, further
  // down.
  run_rows(bound, "s, = bound",
           {
               {"an int key reads back", "s[1] = 'v'\nresult = (s[1], 1 in s, s.get(1))",
                "('v', True, 'v')"},
               {"a missing int key", "result = s[2]",
                "error: KeyError: value = scene[key]: DV_Scene, key does not exist"},
               {"a missing string key", "result = s['gone']",
                "error: KeyError: value = scene[key]: DV_Scene, key \"gone\" does not exist"},
               {"deleting a missing key", "del s['gone']",
                "error: KeyError: del scene[key]: DV_Scene, key could not be deleted"},
               {"pre_draw starts as a kept list",
                "l = s.pre_draw\nl.append(lambda: calls.append(1))\n"
                "result = (s.pre_draw is l, len(s.pre_draw), s.post_draw)",
                "(True, 1, [])"},
               {"a tuple is not a list", "s.pre_draw = ()", "error: ValueError: Expected a list"},
               {"the radius is at least 0.5",
                "s.activity_culling_radius = 0.1\nresult = s.activity_culling_radius", "0.5"},
               {"cameras is a new list each time",
                "result = (s.cameras is s.cameras, len(s.cameras))", "(False, 0)"},
               {"name", "result = (s.name, str(s), s.suspended)", "('Level', 'Level', False)"},
               {"suspend", "s.suspend()\nresult = s.suspended", "True"},
               {"resume", "s.resume()\nresult = s.suspended", "False"},
               {"the name is read-only", "s.name = 'x'",
                "error: AttributeError: attribute 'name' of 'DV_Scene' objects is not writable"},
           });
  // Borrowed from the scene. Its one entry shows that the list the script received and appended to
  // is the one the scene keeps.
  PyObject *callbacks = scene->GetPreDrawCallbacks();
  ASSERT_NE(callbacks, nullptr);
  ASSERT_EQ(PyList_GET_SIZE(callbacks), 1);
  PyObject *calls = PyList_New(0);
  PyObject *function = PyList_GET_ITEM(callbacks, 0);
  PyObject *globals = PyFunction_GetGlobals(function);
  // A function finds its global names in this dictionary at call time, so adding "calls" now is
  // enough for the lambda written earlier.
  PyDict_SetItemString(globals, "calls", calls);
  scene->RunDrawCallbacks(callbacks);
  EXPECT_EQ(PyList_GET_SIZE(calls), 1) << "the appended callable ran";
  // The function holds this dictionary, and the dictionary can hold names that lead back to the
  // function. Clearing it breaks such a loop and drops its reference to the list of calls.
  PyDict_Clear(globals);
  Py_DECREF(calls);

  PyObject *proxy = PyTuple_GET_ITEM(bound, 0);
  // The tuple's item is borrowed, so the proxy needs a reference of its own to outlive the tuple.
  Py_INCREF(proxy);
  Py_DECREF(bound);
  // The scene is freed while its proxy is still held. Afterwards a method and an item access raise
  // the freed error, and "invalid" can still be read.
  delete scene;
  scene = nullptr;
  DV_SetActiveScene(nullptr);
  EXPECT_EQ(script_eval("s.end()", proxy, "s"),
            "error: SystemError: DV_Scene.end(...) - Quorvix Game Engine data has been freed, "
            "cannot use this python variable");
  EXPECT_EQ(script_eval("s[1]", proxy, "s"),
            "error: SystemError: val = scene[key]: DV_Scene, Quorvix Game Engine data has been "
            "freed, cannot use this python variable");
  EXPECT_EQ(script_eval("result = s.invalid", proxy, "s"), "True");
  Py_DECREF(proxy);
  // TearDown() deletes whatever this member holds, so a new scene replaces the deleted one.
  scene = new DV_Scene(nullptr, nullptr, nullptr, "Level", nullptr, nullptr);
}

/* end, restart and replace go to the active engine's queues, applied at the end of the tic. A
 * scene that went is no longer the running one for scripts run before the next tic. */
TEST(SceneScript, EndRestartAndReplaceQueueEngineRequests)
{
  // One script call and the state after one tic: the names of the engine's scenes, the names the
  // converter was told to remove, and what GameLogic then gives as the current scene.
  const struct {
    const char *name;
    const char *code;
    std::vector<std::string> scenes;
    std::vector<std::string> removed;
    const char *running;
  } rows[] = {
      {"end", "s.end()", {}, {"Main"}, "None"},
      {"restart", "s.restart()", {"Main"}, {"Main"}, "None"},
      {"replace", "s.replace('Next')", {"Next"}, {"Main"}, "None"},
      {"replace needs a name", "s.replace(3)", {"Main"}, {}, "Main"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EngineUnderTest game;
    PyObject *game_logic = DV_InitGameLogic(&game.engine, game.engine.GetScenes()[0]);
    PyObject *proxy = game.engine.GetScenes()[0]->SharedProxy();
    // The returned text is ignored. For the row with a wrong argument the error itself is not
    // checked, only that the engine's scenes stay as they were.
    script_eval(row.code, proxy, "s");
    // Released before the step, so the test holds no proxy of the scene when the engine removes
    // it.
    Py_DECREF(proxy);
    // Moves the clock on by one frame of 1/60 second, so that the step has a tic to run and
    // reaches the point where the requests are applied.
    game.clock.now += 1.0 / 60.0;
    game.engine.StepLogicFrames();
    EXPECT_EQ(game.scene_names(), row.scenes);
    // A restart shows the name in both lists: the old "Main" was removed and a new one stands in
    // its place.
    EXPECT_EQ(game.converter.removed, row.removed);
    // After a restart or a replacement a scene does exist, yet the answer is None, because the new
    // one has not had a tic of its own. The active physics environment follows the same rule.
    EXPECT_EQ(script_eval("import GameLogic\nresult = GameLogic.getCurrentScene()"), row.running);
    EXPECT_EQ(DV_GetActivePhysicsEnvironment() != nullptr, std::string(row.running) != "None");
    // Takes the module set up for this row's engine away again, since the next row makes a new
    // engine and initialises the module anew.
    forget_game_logic(game_logic);
  }
}

TEST_F(GameScripts, BrickSequencesByPositionNameAndIteration)
{
  DV_GameObject *object = add("Cube", MT_Point3(0, 0, 0));
  for (const char *name : {"first", "second", "third"}) {
    SwitchSensor *sensor = new SwitchSensor(object, logic.basic, name);
    object->AppendSensor(sensor);
    // The object keeps its own reference to an appended sensor, so the creator's is given back.
    sensor->ReleaseReference();
  }
  PyObject *bound = proxies({object});
  // The unpack text makes a new view for every row. With three sensors, -1 becomes index 2, while
  // -4 becomes -1 and is refused. Each loop has an iterator of its own, so the nested loops give
  // all 3 * 3 = 9 pairs. Views made separately compare equal when owner and kind match, though
  // they are different Python objects.
  run_rows(
      bound, "o, = bound\ns = o.sensors",
      {
          {"length and -1 is the last", "result = (len(s), s[-1].name, s[0].name)",
           "(3, 'third', 'first')"},
          {"-(length + 1) is out of range", "s[-4]",
           "error: IndexError: seq[i]: index out of range"},
          {"by name", "result = (s['second'].name, 'third' in s, 'fourth' in s)",
           "('second', True, False)"},
          {"a missing name", "s['fourth']",
           "error: KeyError: requested item \"fourth\" does not exist"},
          {"a key of another kind", "s[1.5]", "error: TypeError: expected a string or an index"},
          {"containment of an int", "result = 1 in s",
           "error: SystemError: key in seq, DV_PythonSeq: key must be a string"},
          {"get", "result = (s.get('first').name, s.get('x', 7))", "('first', 7)"},
          {"nested loops over one sequence both start at the first",
           "result = [a.name[0] + b.name[0] for a in s for b in s]",
           "['ff', 'fs', 'ft', 'sf', 'ss', 'st', 'tf', 'ts', 'tt']"},
          {"equal over the same owner and kind",
           "result = (s == o.sensors, s != o.actuators, len(o.controllers))", "(True, True, 0)"},
          {"ordering is not supported", "s < o.sensors",
           "error: TypeError: '<' not supported between instances of 'DV_PythonSeq' and "
           "'DV_PythonSeq'"},
          {"the sensor proxies are shared", "result = s[0] is o.sensors['first']", "True"},
      });
  Py_DECREF(bound);
}

TEST_F(GameScripts, ControllerViewsComeFromTheCoreOnceInstalled)
{
  SCA_IObject *owner = logic.Object("Owner");
  NotingController *controller = logic.Add(owner, new NotingController(owner, "c", nullptr));
  NotingActuator *actuator = logic.Add(owner, new NotingActuator(owner, "act"));
  SwitchSensor *sensor = logic.Add(owner, new SwitchSensor(owner, logic.basic, "key"));
  // Links are made through the logic manager. The controller's views list what it is connected to,
  // which is not the same as everything its owner has.
  logic.manager.ConnectSensor(controller, sensor);
  logic.manager.ConnectActuator(controller, actuator);
  // The hook table is global, so the whole of it is copied and put back at the end; otherwise
  // later tests would run with this test's hooks.
  const QGE_LogicScriptHooks saved = QGE_logic_script_hooks;
  // Emptied first, so a working view afterwards can only come from the install call.
  QGE_logic_script_hooks.controller_view = nullptr;
  QGE_core_hooks_install();
  PyObject *proxy = controller->SharedProxy();
  EXPECT_EQ(script_eval("result = (type(c.sensors).__name__, [x.name for x in c.sensors], "
                        "c.actuators[-1].name, 'key' in c.sensors)",
                        proxy, "c"),
            "('DV_PythonSeq', ['key'], 'act', True)");
  Py_DECREF(proxy);
  // Reached even when the check above fails, because EXPECT_EQ does not leave the test.
  QGE_logic_script_hooks = saved;
}

TEST_F(GameScripts, GameTypesListsTheRegisteredTypesButNotTheSequence)
{
  // Fills the module from the registered types and must run before a script imports it.
  DV_InitGameTypes();
  DV_GameObject *object = add("Cube", MT_Point3(0, 0, 0));
  PyObject *proxy = object->SharedProxy();
  // The types are compared by identity, so the object's own type has to be the very one the module
  // lists, and the camera type has to derive from that same object. The last part makes sure that
  // nothing other than types is exposed.
  EXPECT_EQ(script_eval("import GameTypes\n"
                        "names = [n for n in dir(GameTypes) if not n.startswith('__')]\n"
                        "result = ('DV_PythonSeq' in names, type(o) is GameTypes.DV_GameObject, "
                        "GameTypes.DV_Camera.__base__ is GameTypes.DV_GameObject, "
                        "all(isinstance(getattr(GameTypes, n), type) for n in names))",
                        proxy, "o"),
            "(False, True, True, True)");
  // The full list in sorted order, so registering a further type means adding its name here.
  // Capitals sort before small letters, which puts the "DV_SCA_" names ahead of "DV_Scene".
  EXPECT_EQ(script_eval("import GameTypes\n"
                        "result = sorted(n for n in dir(GameTypes) if not n.startswith('__'))"),
            "['CListValue', 'CValue', 'DV_Camera', 'DV_CameraActuator', 'DV_ConstraintActuator', "
            "'DV_ConstraintWrapper', 'DV_GameActuator', 'DV_GameObject', 'DV_IpoActuator', "
            "'DV_LightObject', 'DV_MeshProxy', 'DV_MouseFocusSensor', 'DV_NearSensor', "
            "'DV_NetworkMessageActuator', 'DV_NetworkMessageSensor', 'DV_ObjectActuator', "
            "'DV_ParentActuator', 'DV_PhysicsObjectWrapper', 'DV_PolyProxy', "
            "'DV_PolygonMaterial', 'DV_QuorvixMaterial', 'DV_RadarSensor', 'DV_RaySensor', "
            "'DV_SCA_AddObjectActuator', 'DV_SCA_DynamicActuator', 'DV_SCA_EndObjectActuator', "
            "'DV_SCA_ReplaceMeshActuator', 'DV_Scene', 'DV_SceneActuator', 'DV_SoundActuator', "
            "'DV_StateActuator', 'DV_TouchSensor', 'DV_TrackToActuator', 'DV_VehicleWrapper', "
            "'DV_VertexProxy', 'DV_VisibilityActuator', 'PyObjectPlus', 'QV_Shader', "
            "'SCA_2DFilterActuator', 'SCA_ANDController', 'SCA_ActuatorSensor', "
            "'SCA_AlwaysSensor', 'SCA_DelaySensor', 'SCA_IController', 'SCA_ILogicBrick', "
            "'SCA_IObject', 'SCA_ISensor', 'SCA_JoystickSensor', 'SCA_KeyboardSensor', "
            "'SCA_MouseSensor', 'SCA_NANDController', 'SCA_NORController', 'SCA_ORController', "
            "'SCA_PropertyActuator', 'SCA_PropertySensor', 'SCA_PythonController', "
            "'SCA_PythonKeyboard', 'SCA_PythonMouse', 'SCA_RandomActuator', 'SCA_RandomSensor', "
            "'SCA_XNORController', 'SCA_XORController']");
  /* A type registered from above the core joins at the next set-up. */
  DV_RegisterGameType("QV_ArmatureObject", DV_LightObject::ScriptType);
  DV_InitGameTypes();
  // The module entry uses the registered name, while __name__ comes from the type itself. The two
  // differ here because the light type is registered under another name.
  EXPECT_EQ(script_eval("import GameTypes\nresult = GameTypes.QV_ArmatureObject.__name__"),
            "DV_LightObject");
  // The registry outlives this test, so the name is registered once more with null in place of the
  // borrowed type.
  DV_RegisterGameType("QV_ArmatureObject", nullptr);
  Py_DECREF(proxy);
}

} // namespace
