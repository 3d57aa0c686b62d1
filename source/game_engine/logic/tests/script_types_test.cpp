/* The script side of logic bricks, sensors and the joystick sensor. */
#include "QGE_logic_hooks.h"
#include "IntValue.h"
#include "SCA_2DFilterActuator.h"
#include "SCA_ActuatorSensor.h"
#include "SCA_DelaySensor.h"
#include "SCA_LogicGates.h"
#include "SCA_PropertyActuator.h"
#include "SCA_PropertySensor.h"
#include "SCA_RandomActuator.h"
#include "SCA_IInputDevice.h"
#include "SCA_JoystickSensor.h"
#include "SCA_KeyboardManager.h"
#include "SCA_KeyboardSensor.h"
#include "SCA_MouseManager.h"
#include "SCA_MouseSensor.h"
#include "SCA_RandomSensor.h"
#include "logic_test_bricks.h"
#include "script_eval.h"

#include <gtest/gtest.h>

namespace
{

/* Links the sensor to a live controller and runs one frame. */
void watch_frame(LogicScene &scene, SCA_IObject *object, SCA_ISensor *sensor)
{
  // A sensor without a live controller is not evaluated, so this one exists only to give it a
  // link.
  NotingController *controller = scene.Add(object, new NotingController(object, "w", nullptr));
  controller->AssignStateMask(1);
  scene.manager.ConnectSensor(controller, sensor);
  // Or-ing the bit in keeps whatever states the object already had, so its other controllers stay
  // live.
  object->ChangeState(object->State() | 1);
  scene.Frame();
}

// The expected text is that of the script's result variable, "error: Type: message" when the code
// raises, or empty when it sets no result.
struct ScriptRow {
  const char *name;
  const char *code;
  const char *expected;
};

void run_rows(PyObject *proxy, const char *bound, const std::vector<ScriptRow> &rows)
{
  // All rows work on the same object, so a row sees what the ones before it changed. Put new rows
  // where that does no harm.
  for (const ScriptRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(script_eval(row.code, proxy, bound), row.expected);
  }
}

TEST(SensorScript, PulseAttributesAndLevelAgainstTap)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  SwitchSensor *sensor = scene.Add(object, new SwitchSensor(object, scene.basic, "Near"));
  // SharedProxy returns a reference that the test owns and gives back after the rows.
  PyObject *proxy = sensor->SharedProxy();
  // The C++ class is SwitchSensor, but the script sees SCA_ISensor, as the test class brings no
  // script type of its own. Level and tap exclude each other, so each row sets one and expects the
  // other cleared. No frame has run, hence the three zeros.
  run_rows(proxy, "s",
           {
               {"type", "result = type(s).__name__ + ' ' + type(s).__mro__[1].__name__",
                "SCA_ISensor SCA_ILogicBrick"},
               {"name and owner", "result = s.name + ' ' + s.owner.name", "Near Cube"},
               {"level clears tap", "s.tap = True\ns.level = 1\nresult = (s.level, s.tap)",
                "(1, 0)"},
               {"tap clears level", "s.level = True\ns.tap = 1\nresult = (s.level, s.tap)",
                "(0, 1)"},
               {"frequency clamps", "s.frequency = 200000\nresult = s.frequency", "100000"},
               {"status of a fresh sensor", "result = (s.positive, s.status, s.triggered)",
                "(0, 0, 0)"},
               {"reset", "result = s.reset()", "None"},
           });
  Py_DECREF(proxy);
}

TEST(JoystickSensorScript, AxisAttributesAndSingleAxisMode)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Pad");
  // Built without an event manager, so there is no joystick to read: lists are empty, counts are 0
  // and connected is False, all without an error. Written values are clamped: axis 0 becomes 1 and
  // threshold 40000 becomes 32768.
  SCA_JoystickSensor *axis = scene.Add(
      object, new SCA_JoystickSensor(nullptr, object, 0, SCA_JoystickSensor::KX_JOYSENSORMODE_AXIS,
                                     1, 0, 3200, 0, 1, 1, false));
  // The counterpart in single-axis mode. Here axisSingle is allowed and reads 0 without a
  // joystick, where the first sensor raises a TypeError.
  SCA_JoystickSensor *single = scene.Add(
      object, new SCA_JoystickSensor(nullptr, object, 0,
                                     SCA_JoystickSensor::KX_JOYSENSORMODE_AXIS_SINGLE, 2, 0, 3200,
                                     0, 1, 1, false));
  PyObject *proxy = axis->SharedProxy();
  run_rows(proxy, "j",
           {
               {"axisSingle outside its mode",
                "result = j.axisSingle",
                "error: TypeError: val = sensor.axisSingle: Joystick Sensor, not 'Single Axis' "
                "type"},
               {"axis [0, 2] stores axis 1", "j.axis = [0, 2]\nresult = j.axis", "[1, 2]"},
               {"no joystick: empty lists, zero counts",
                "result = (j.axisValues, j.hatValues, j.numAxis, j.numButtons, j.connected)",
                "([], [], 0, 0, False)"},
               {"button status without joystick", "result = j.getButtonStatus(3)", "False"},
               {"threshold clamps", "j.threshold = 40000\nresult = j.threshold", "32768"},
           });
  Py_DECREF(proxy);
  // The variable is reused, so the first proxy must have been released before this line or its
  // reference would be lost.
  proxy = single->SharedProxy();
  run_rows(proxy, "j", {{"single axis without joystick", "result = j.axisSingle", "0"}});
  Py_DECREF(proxy);
}

struct TableDevice : SCA_IInputDevice {
  // Held keys and those pressed this frame both count as down, as both differ from the empty
  // status.
  bool KeyIsDown(int code) override { return EventSlot(code).status != NO_INPUTSTATUS; }
};

TEST(SensorScript, KeyboardMouseDelayRandomAndController)
{
  LogicScene scene;
  TableDevice keys, mouse_device;
  SCA_KeyboardManager *keyboard = new SCA_KeyboardManager(&scene.manager, &keys);
  SCA_MouseManager *mouse = new SCA_MouseManager(&scene.manager, &mouse_device, nullptr);
  scene.manager.AppendEventManager(keyboard);
  scene.manager.AppendEventManager(mouse);
  SCA_IObject *object = scene.Object("Cube");
  // Listens for code 97, the same code that the device table below marks as pressed.
  SCA_KeyboardSensor *key =
      scene.Add(object, new SCA_KeyboardSensor(keyboard, 97, 0, 0, false, "", "", object));
  // The 3 and 4 are the starting pointer position, which the position row reads back as [3, 4].
  SCA_MouseSensor *button = scene.Add(object, new SCA_MouseSensor(mouse, 3, 4, 1, object));
  // The three settings come back in the first row as delay 2, duration 3 and repeat 0.
  SCA_DelaySensor *delay = scene.Add(object, new SCA_DelaySensor(scene.basic, object, 2, 3, false));
  SCA_RandomSensor *random = scene.Add(object, new SCA_RandomSensor(scene.basic, object, 5));
  NotingController *controller = scene.Add(object, new NotingController(object, "c", nullptr));
  // The script's state attribute returns this mask, 4, whatever state the object itself is in.
  controller->AssignStateMask(4);
  // Status first, then value. No frame is run in this test, so the script calls read these entries
  // straight from the device tables: 1 for key 97 and 2 for the right button.
  keys.EventSlot(97) = {1, 1};
  mouse_device.EventSlot(SCA_IInputDevice::MOUSE_RIGHT) = {2, 1};

  struct Bound {
    PyObject *proxy;
    const char *name;
    std::vector<ScriptRow> rows;
  };
  // Each proxy is created once in this table and released once in the loop below. The two status
  // calls differ on a wrong type: the keyboard raises a ValueError while the mouse returns None.
  // Out-of-range values are clamped for attributes, key 500 to 186 and delay -4 to 0, but a bad
  // code in a call is an error.
  const Bound bound[] = {
      {key->SharedProxy(), "k",
       {{"status of a", "result = k.getKeyStatus(97)", "1"},
        {"not an int", "result = k.getKeyStatus('a')",
         "error: ValueError: sensor.getKeyStatus(int): Keyboard Sensor, expected an int"},
        {"out of range", "result = k.getKeyStatus(200)",
         "error: AttributeError: sensor.getKeyStatus(int): Keyboard Sensor, invalid keycode "
         "specified!"},
        {"events", "result = k.events", "[[97, 1]]"},
        {"key clamps", "k.key = 500\nresult = k.key", "186"}}},
      {button->SharedProxy(), "m",
       {{"right button", "result = m.getButtonStatus(191)", "2"},
        {"not an int", "result = m.getButtonStatus('x')", "None"},
        {"not a button", "result = m.getButtonStatus(100)",
         "error: ValueError: sensor.getButtonStatus(int): Mouse Sensor, invalid button "
         "specified!"},
        {"position", "result = m.position", "[3, 4]"}}},
      {delay->SharedProxy(), "d",
       {{"fields", "result = (d.delay, d.duration, d.repeat)", "(2, 3, 0)"},
        {"clamped", "d.delay = -4\nresult = d.delay", "0"}}},
      {random->SharedProxy(), "r",
       {{"seed", "result = r.seed", "5"},
        {"reseed", "r.seed = 9\nresult = r.seed", "9"},
        {"seed must be int", "r.seed = 'x'",
         "error: TypeError: sensor.seed = int: Random Sensor, expected an integer"}}},
      {controller->SharedProxy(), "c",
       {{"state", "result = c.state", "4"},
        {"high priority", "c.useHighPriority = True\nresult = c.useHighPriority", "1"},
        /* The views are the core's sequence type; the core's tests read them. */
        {"sensors without the core", "result = c.sensors",
         "error: SystemError: the script sequence type of the game engine's core is not "
         "available"}}},
  };
  for (const Bound &b : bound) {
    SCOPED_TRACE(b.name);
    run_rows(b.proxy, b.name, b.rows);
    // Reached even when a row fails, because EXPECT only records the failure and goes on.
    Py_DECREF(b.proxy);
  }
  // Read on the C++ side, so the script's assignment changed the controller and not just an
  // attribute of the proxy.
  EXPECT_TRUE(controller->IsHighPriority());
}

TEST(BrickScript, RandomActuatorWritesIntoTheNameAScriptGaveIt)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  for (const char *name : {"health", "mana"}) {
    // The new value carries one reference for its creator. The object keeps its own when storing,
    // so the creator's is released right after and the property lives on.
    CValue *v = new CIntValue(0);
    object->StoreProperty(name, v);
    v->ReleaseReference();
  }
  // The constant distribution always gives 7, so the value written is known and only its
  // destination is under test.
  SCA_RandomActuator *random = scene.Add(
      object, new SCA_RandomActuator(object, 3, SCA_RandomActuator::KX_RANDOMACT_INT_CONST, 7.0f,
                                     0.0f, "health"));
  // Posting an event and stepping by hand replaces the controller and the frame. This first step
  // writes 7 into health, so the actuator has already used its old name when the script changes
  // it.
  random->PostEvent(true);
  random->Step();
  PyObject *proxy = random->SharedProxy();
  run_rows(proxy, "a", {{"retarget", "a.propName = 'mana'\nresult = a.propName", "mana"}});
  Py_DECREF(proxy);
  // Puts health back to mana's 0. Without this the 7 from the first step would hide whether the
  // second step wrote to health again.
  object->FindProperty("health")->AssignFrom(object->FindProperty("mana"));
  random->PostEvent(true);
  random->Step();
  // Only the new target may change: health stays 0 and mana becomes 7. A target remembered from
  // the first step would give the reverse.
  EXPECT_EQ(object->FindProperty("health")->AsNumber(), 0);
  EXPECT_EQ(object->FindProperty("mana")->AsNumber(), 7);
}

TEST(BrickScript, ActuatorsPropertySensorAndGates)
{
  LogicScene scene;
  SCA_IObject *object = scene.Object("Cube");
  // The 5 matters at the end of the test, where the property sensor compares it with its interval.
  CValue *health = new CIntValue(5);
  object->StoreProperty("health", health);
  health->ReleaseReference();
  SCA_RandomActuator *random =
      scene.Add(object, new SCA_RandomActuator(object, 3, 7, 1.0f, 0.0f, "health"));
  SCA_PropertyActuator *property = scene.Add(
      object, new SCA_PropertyActuator(object, nullptr, "health", "1", 1));
  SCA_ActuatorSensor *watching =
      scene.Add(object, new SCA_ActuatorSensor(scene.basic, object, "Rand"));
  // The "known actuator" row looks for an actuator of the object by this name, so it must be set
  // before the rows run.
  random->SetValueName("Rand");
  // Starts with the interval 1 to 3, which health = 5 lies outside of.
  SCA_PropertySensor *range = scene.Add(
      object, new SCA_PropertySensor(scene.basic, object, "health", "1", "3", 3));
  SCA_2DFilterActuator *filter =
      scene.Add(object, new SCA_2DFilterActuator(object, 4, 0, 0.5f, 1, nullptr, nullptr));
  SCA_IController *gate = scene.Add(object, new SCA_XORController(object));

  struct Bound {
    PyObject *proxy;
    const char *name;
    std::vector<ScriptRow> rows;
  };
  // This object has no mana, so the name is refused by both property actuators. Numbers are
  // clamped and not refused: a Poisson mean of -2.0 becomes 0.0 and pass 500 becomes 100. The max
  // row sets text, '10', and also prepares the check after the loop.
  const Bound bound[] = {
      {random->SharedProxy(), "a",
       {{"int uniform", "a.setIntUniform(1, 6)\nresult = (a.distribution, a.para1, a.para2)",
         "(5, 1.0, 6.0)"},
        {"Poisson below 0", "a.setIntPoisson(-2.0)\nresult = a.para1", "0.0"},
        {"seed", "a.seed = 12\nresult = a.seed", "12"},
        {"seed must be int", "a.seed = 1.5",
         "error: TypeError: actuator.seed = int: Random Actuator, expected an integer"},
        {"unknown property", "a.propName = 'mana'",
         "error: ValueError: string does not correspond to a property"}}},
      {property->SharedProxy(), "p",
       {{"known property", "p.propName = 'health'\nresult = p.propName", "health"},
        {"unknown property", "p.propName = 'mana'",
         "error: ValueError: string does not correspond to a property"}}},
      {watching->SharedProxy(), "w",
       {{"known actuator", "w.actuator = 'Rand'\nresult = w.actuator", "Rand"},
        {"unknown actuator", "w.actuator = 'Nothing'",
         "error: AttributeError: string does not correspond to an actuator"}}},
      {range->SharedProxy(), "r", {{"max rebuilds", "r.max = '10'\nresult = r.max", "10"}}},
      {filter->SharedProxy(), "f",
       {{"pass clamps", "f.passNumber = 500\nresult = f.passNumber", "100"}}},
      {gate->SharedProxy(), "g", {{"type", "result = type(g).__name__", "SCA_XORController"}}},
  };
  for (const Bound &b : bound) {
    SCOPED_TRACE(b.name);
    run_rows(b.proxy, b.name, b.rows);
    Py_DECREF(b.proxy);
  }
  /* The rebuilt interval reads 1 <= health <= 10. */
  watch_frame(scene, object, range);
  // Health is 5: true for 1 to 10 but false for the original 1 to 3, so the new maximum must have
  // reached the evaluation and not only the attribute.
  EXPECT_TRUE(range->State());
}

}  // namespace
