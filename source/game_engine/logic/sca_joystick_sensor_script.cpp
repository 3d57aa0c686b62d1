/* The script type "SCA_JoystickSensor". */
#include "SCA_Joystick.h"
#include "SCA_JoystickSensor.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include <algorithm>

// Joined by literal concatenation, so prefix has to be a string literal and not a variable.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

static constexpr auto engine_sensor = PyObjectPlus::MethodEngineObject<SCA_JoystickSensor>;

static PyObject *joystick_button_active_list(PyObject *self, PyObject *)
{
  SCA_JoystickSensor *sensor =
      engine_sensor(self, FREED("SCA_JoystickSensor.GetButtonActiveList()"));
  // Returning null tells Python that an exception is set, so this relies on engine_sensor having
  // raised one when it yields no sensor.
  if (sensor == nullptr) {
    return nullptr;
  }
  PyObject *list = PyList_New(0);
  SCA_Joystick *joystick = sensor->Joystick();
  // Without a joystick the list comes back empty. If the list could not be created, the loop does
  // not start and null is returned with Python's own error.
  for (int b = 0; list != nullptr && joystick != nullptr && b < joystick->NumberOfButtons(); b++) {
    if (joystick->ButtonDown(b)) {
      PyObject *index = PyLong_FromLong(b);
      PyList_Append(list, index);
      // PyList_Append takes a reference of its own, so the one from PyLong_FromLong is given up
      // here.
      Py_XDECREF(index);
    }
  }
  return list;
}

static PyObject *joystick_button_status(PyObject *self, PyObject *args)
{
  SCA_JoystickSensor *sensor =
      engine_sensor(self, FREED("SCA_JoystickSensor.GetButtonStatus(...)"));
  int index = 0;
  // PyArg_ParseTuple sets the exception itself when the argument is not a usable integer.
  if (sensor == nullptr || !PyArg_ParseTuple(args, "i:getButtonStatus", &index)) {
    return nullptr;
  }
  SCA_Joystick *joystick = sensor->Joystick();
  // An index outside the range gives False and no exception; with 10 buttons the last valid index
  // is 9.
  return PyBool_FromLong(joystick != nullptr && index >= 0 &&
                         index < joystick->NumberOfButtons() && joystick->ButtonDown(index));
}

static PyObject *values_list(SCA_Joystick *joystick, int count, bool hats)
{
  // The list gets its full length at once because PyList_SET_ITEM fills existing slots and does
  // not grow a list. It also takes over the reference to each new integer, so nothing is released
  // in the loop.
  PyObject *list = PyList_New(joystick ? count : 0);
  for (int i = 0; list != nullptr && joystick != nullptr && i < count; i++) {
    PyList_SET_ITEM(list, i, PyLong_FromLong(hats ? joystick->HatValue(i) : joystick->AxisValue(i)));
  }
  return list;
}

static PyObject *joystick_axis_values(PyObjectPlus *self, const ScriptAttributeDef *)
{
  SCA_Joystick *joystick = static_cast<SCA_JoystickSensor *>(self)->Joystick();
  return values_list(joystick, joystick ? joystick->NumberOfAxes() : 0, false);
}

static PyObject *joystick_hat_values(PyObjectPlus *self, const ScriptAttributeDef *)
{
  SCA_Joystick *joystick = static_cast<SCA_JoystickSensor *>(self)->Joystick();
  return values_list(joystick, joystick ? joystick->NumberOfHats() : 0, true);
}

static PyObject *joystick_axis_single(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *sensor = static_cast<SCA_JoystickSensor *>(self);
  // This attribute raises TypeError in other modes, whereas hatSingle answers in any mode.
  if (sensor->GetMode() != SCA_JoystickSensor::KX_JOYSENSORMODE_AXIS_SINGLE) {
    PyErr_SetString(PyExc_TypeError,
                    "val = sensor.axisSingle: Joystick Sensor, not 'Single Axis' type");
    return nullptr;
  }
  SCA_Joystick *joystick = sensor->Joystick();
  // m_axis counts from 1 and AxisValue from 0, so axis 1 reads entry 0. An axis outside the cache
  // reads as 0.
  return PyLong_FromLong(joystick ? joystick->AxisValue(sensor->GetAxis() - 1) : 0);
}

static PyObject *joystick_hat_single(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *sensor = static_cast<SCA_JoystickSensor *>(self);
  SCA_Joystick *joystick = sensor->Joystick();
  return PyLong_FromLong(joystick ? joystick->HatValue(sensor->GetHat() - 1) : 0);
}

// Serves three attributes and tells them apart by the fourth letter of the name: A in numAxis, B
// in numButtons, and anything else, as in numHats, means hats. A further attribute sharing this
// getter needs its own letter in that place.
static PyObject *joystick_count(PyObjectPlus *self, const ScriptAttributeDef *def)
{
  SCA_Joystick *joystick = static_cast<SCA_JoystickSensor *>(self)->Joystick();
  if (joystick == nullptr) {
    return PyLong_FromLong(0);
  }
  const char *name = def->name;
  return PyLong_FromLong(name[3] == 'A' ? joystick->NumberOfAxes() :
                         name[3] == 'B' ? joystick->NumberOfButtons() :
                                          joystick->NumberOfHats());
}

static PyObject *joystick_connected(PyObjectPlus *self, const ScriptAttributeDef *)
{
  SCA_Joystick *joystick = static_cast<SCA_JoystickSensor *>(self)->Joystick();
  return PyBool_FromLong(joystick != nullptr && joystick->IsConnected());
}

// Corrects the number already stored in m_axis, so it has to run after the write. 0 becomes 1,
// which keeps the readers' subtraction of 1 from going below zero. It returns 0 in every case, so
// a corrected number is not reported from here.
int SCA_JoystickSensor::CheckAxis(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *sensor = static_cast<SCA_JoystickSensor *>(self);
  sensor->m_axis = std::clamp(sensor->m_axis, 1, 16);
  return 0;
}

// Does the same for hats with a range of 1 to 4: a stored 12 becomes 4.
int SCA_JoystickSensor::CheckHat(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *sensor = static_cast<SCA_JoystickSensor *>(self);
  sensor->m_hat = std::clamp(sensor->m_hat, 1, 4);
  return 0;
}

// The row of null pointers marks the end of the table for Python and must stay last.
static PyMethodDef joystick_methods[] = {
    {"getButtonActiveList", joystick_button_active_list, METH_NOARGS,
     "getButtonActiveList\n\tReturns a list containing the indicies of the button currently "
     "pressed.\n"},
    {"getButtonStatus", joystick_button_status, METH_VARARGS,
     "getButtonStatus(buttonIndex)\n\tReturns a bool of the current pressed state of the "
     "specified button.\n"},
    {nullptr, nullptr, 0, nullptr},
};

// A threshold of 32768 silences the axis modes, because no reading is larger in magnitude and the
// comparison is strict. The three num rows depend on the spelling of their names, which
// joystick_count inspects.
ScriptAttributeDef SCA_JoystickSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_SHORT_RW("index", 0, 7, true, SCA_JoystickSensor, m_joystick_index),
    SCRIPT_ATTRIBUTE_INT_RW("threshold", 0, 32768, true, SCA_JoystickSensor, m_threshold),
    SCRIPT_ATTRIBUTE_INT_RW("button", 0, 100, false, SCA_JoystickSensor, m_button),
    SCRIPT_ATTRIBUTE("axis", SCRIPT_ATTR_INT, SCRIPT_ATTR_RW, 0, 3, 0.f, 0.f, true,
                     SCA_JoystickSensor, m_axis, 0, 2, SCA_JoystickSensor::CheckAxis),
    SCRIPT_ATTRIBUTE("hat", SCRIPT_ATTR_INT, SCRIPT_ATTR_RW, 0, 12, 0.f, 0.f, true,
                     SCA_JoystickSensor, m_hat, 0, 2, SCA_JoystickSensor::CheckHat),
    SCRIPT_ATTRIBUTE_FUNCTION("axisValues", SCRIPT_ATTR_RO, joystick_axis_values, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("axisSingle", SCRIPT_ATTR_RO, joystick_axis_single, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("hatValues", SCRIPT_ATTR_RO, joystick_hat_values, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("hatSingle", SCRIPT_ATTR_RO, joystick_hat_single, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("numAxis", SCRIPT_ATTR_RO, joystick_count, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("numButtons", SCRIPT_ATTR_RO, joystick_count, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("numHats", SCRIPT_ATTR_RO, joystick_count, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("connected", SCRIPT_ATTR_RO, joystick_connected, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_JoystickSensor, SCA_ISensor, joystick_methods, Attributes)
