/* The script side of logic bricks, sensors and the joystick sensor. */
#include "SCA_JoystickSensor.h"
#include "logic_test_bricks.h"
#include "script_eval.h"

#include <gtest/gtest.h>

namespace
{

struct ScriptRow {
  const char *name;
  const char *code;
  const char *expected;
};

void run_rows(PyObject *proxy, const char *bound, const std::vector<ScriptRow> &rows)
{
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
  PyObject *proxy = sensor->SharedProxy();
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
  SCA_JoystickSensor *axis = scene.Add(
      object, new SCA_JoystickSensor(nullptr, object, 0, SCA_JoystickSensor::KX_JOYSENSORMODE_AXIS,
                                     1, 0, 3200, 0, 1, 1, false));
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
  proxy = single->SharedProxy();
  run_rows(proxy, "j", {{"single axis without joystick", "result = j.axisSingle", "0"}});
  Py_DECREF(proxy);
}

}  // namespace
