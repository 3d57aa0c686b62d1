/* The script types of the controllers and of the delay, keyboard, mouse and random sensors. */
#include "SCA_AlwaysSensor.h"
#include "SCA_DelaySensor.h"
#include "SCA_IController.h"
#include "SCA_IInputDevice.h"
#include "SCA_KeyboardSensor.h"
#include "SCA_MouseSensor.h"
#include "SCA_RandomSensor.h"
#include "QGE_logic_hooks.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

// Works on string literals only, since the two texts are joined at compile time.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

static PyObject *controller_state(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // Converted as unsigned so that a mask with its highest bit set still reads as a positive
  // number.
  return PyLong_FromUnsignedLong(static_cast<SCA_IController *>(self)->StateMask());
}

// Shared by the sensors and actuators attributes, which differ only in the kind they pass. The
// sequence object is made by a callback from the hook table, so this code does not depend on its
// type.
static PyObject *controller_view(PyObjectPlus *self, QGE_ControllerViewKind kind)
{
  // A program that never installs the hook gets a Python exception here instead of a call through
  // a null pointer.
  if (QGE_logic_script_hooks.controller_view == nullptr) {
    PyErr_SetString(PyExc_SystemError,
                    "the script sequence type of the game engine's core is not available");
    return nullptr;
  }
  return QGE_logic_script_hooks.controller_view(static_cast<SCA_IController *>(self), kind);
}

static PyObject *controller_sensors(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return controller_view(self, QGE_VIEW_SENSORS);
}

static PyObject *controller_actuators(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return controller_view(self, QGE_VIEW_ACTUATORS);
}

// state, sensors and actuators have no setter and are read-only. useHighPriority is bound straight
// to its member, so no function in this table runs when a script changes it.
ScriptAttributeDef SCA_IController::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("state", SCRIPT_ATTR_RO, controller_state, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("sensors", SCRIPT_ATTR_RO, controller_sensors, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("actuators", SCRIPT_ATTR_RO, controller_actuators, nullptr),
    SCRIPT_ATTRIBUTE_BOOL_RW("useHighPriority", SCA_IController, m_high_priority),
    SCRIPT_ATTRIBUTE_NULL,
};

// SCA_PythonController names this type as its parent in its own record, so a change to these
// attributes reaches Python controllers too.
SCRIPT_TYPE_RECORD(SCA_IController, SCA_ILogicBrick, nullptr, Attributes)

ScriptAttributeDef SCA_DelaySensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_INT_RW("delay", 0, 100000, true, SCA_DelaySensor, m_delay),
    SCRIPT_ATTRIBUTE_INT_RW("duration", 0, 100000, true, SCA_DelaySensor, m_duration),
    SCRIPT_ATTRIBUTE_BOOL_RW("repeat", SCA_DelaySensor, m_repeat),
    SCRIPT_ATTRIBUTE_NULL,
};

/* The always sensor adds nothing to the sensor's attributes. */
SCRIPT_TYPE_RECORD(SCA_AlwaysSensor, SCA_ISensor, nullptr, nullptr)

SCRIPT_TYPE_RECORD(SCA_DelaySensor, SCA_ISensor, nullptr, Attributes)

static PyObject *keyboard_key_status(PyObject *self, PyObject *value)
{
  // A method is called with the Python proxy, which can outlive the sensor; null means that the
  // sensor is gone. The attribute getters are handed the engine object itself and so have no such
  // check.
  auto *sensor = static_cast<SCA_KeyboardSensor *>(PyObjectPlus::ProxyEngineObject(self));
  if (sensor == nullptr) {
    PyErr_SetString(PyExc_SystemError, FREED("SCA_KeyboardSensor.getKeyStatus(value)"));
    return nullptr;
  }
  if (!PyLong_Check(value)) {
    PyErr_SetString(PyExc_ValueError, "sensor.getKeyStatus(int): Keyboard Sensor, expected an int");
    return nullptr;
  }
  const long code = PyLong_AsLong(value);
  // Both ends of the range are valid. The test is made on the long, before the cast to int, so a
  // huge number cannot wrap round into a valid code.
  if (code < SCA_IInputDevice::EVENT_FIRST_KEY || code > SCA_IInputDevice::EVENT_LAST_KEY) {
    PyErr_SetString(PyExc_AttributeError,
                    "sensor.getKeyStatus(int): Keyboard Sensor, invalid keycode specified!");
    return nullptr;
  }
  SCA_IInputDevice *device = sensor->Device();
  // Without a device the answer is 0, not an exception.
  return PyLong_FromLong(device ? device->EventSlot(int(code)).status : 0);
}

// Differs from SCA_InputEventList in what scripts see: each entry is a two-item list, [code,
// status], not a tuple. Without a device the list is empty.
static PyObject *keyboard_events(PyObjectPlus *self, const ScriptAttributeDef *)
{
  SCA_IInputDevice *device = static_cast<SCA_KeyboardSensor *>(self)->Device();
  PyObject *list = PyList_New(0);
  for (int code = SCA_IInputDevice::EVENT_FIRST_KEY;
       list != nullptr && device != nullptr && code <= SCA_IInputDevice::EVENT_LAST_KEY; code++) {
    const int status = device->EventSlot(code).status;
    if (status != SCA_IInputDevice::NO_INPUTSTATUS) {
      PyObject *pair = Py_BuildValue("[ii]", code, status);
      PyList_Append(list, pair);
      // The list holds its own reference to the pair, so the one from Py_BuildValue is dropped.
      Py_XDECREF(pair);
    }
  }
  return list;
}

static PyMethodDef keyboard_methods[] = {
    {"getKeyStatus", keyboard_key_status, METH_O,
     "getKeyStatus(keycode)\n\tGet the given key's status (DV_NO_INPUTSTATUS, DV_JUSTACTIVATED, "
     "DV_ACTIVE or DV_JUSTRELEASED).\n"},
    {nullptr, nullptr, 0, nullptr},
};

// Script names differ from the members behind them: hold1 and hold2 are m_qualifier1 and
// m_qualifier2. The macro has to fit the member's type, hence INT for key but SHORT for the two
// holds.
ScriptAttributeDef SCA_KeyboardSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("events", SCRIPT_ATTR_RO, keyboard_events, nullptr),
    SCRIPT_ATTRIBUTE_BOOL_RW("useAllKeys", SCA_KeyboardSensor, m_all_keys),
    SCRIPT_ATTRIBUTE_INT_RW("key", 0, 186, true, SCA_KeyboardSensor, m_key),
    SCRIPT_ATTRIBUTE_SHORT_RW("hold1", 0, 186, true, SCA_KeyboardSensor, m_qualifier1),
    SCRIPT_ATTRIBUTE_SHORT_RW("hold2", 0, 186, true, SCA_KeyboardSensor, m_qualifier2),
    SCRIPT_ATTRIBUTE_STRING_RW("toggleProperty", 0, 100, false, SCA_KeyboardSensor,
                               m_toggle_property),
    SCRIPT_ATTRIBUTE_STRING_RW("targetProperty", 0, 100, false, SCA_KeyboardSensor,
                               m_target_property),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_KeyboardSensor, SCA_ISensor, keyboard_methods, Attributes)

static PyObject *mouse_button_status(PyObject *self, PyObject *value)
{
  auto *sensor = static_cast<SCA_MouseSensor *>(PyObjectPlus::ProxyEngineObject(self));
  if (sensor == nullptr) {
    PyErr_SetString(PyExc_SystemError, FREED("SCA_MouseSensor.getButtonStatus(value)"));
    return nullptr;
  }
  // An argument that is no integer returns None without an error, whereas getKeyStatus raises a
  // ValueError for it.
  if (!PyLong_Check(value)) {
    Py_RETURN_NONE;
  }
  const long code = PyLong_AsLong(value);
  // Left and right are both valid, with the codes between them. A code outside raises ValueError
  // here but AttributeError in getKeyStatus, so scripts that catch the error need the right one.
  if (code < SCA_IInputDevice::MOUSE_LEFT || code > SCA_IInputDevice::MOUSE_RIGHT) {
    PyErr_SetString(PyExc_ValueError,
                    "sensor.getButtonStatus(int): Mouse Sensor, invalid button specified!");
    return nullptr;
  }
  SCA_IInputDevice *device = sensor->Device();
  return PyLong_FromLong(device ? device->EventSlot(int(code)).status : 0);
}

static PyObject *mouse_position(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *sensor = static_cast<SCA_MouseSensor *>(self);
  // A new list is made at each read, so a script that changes its items does not affect the
  // sensor.
  return Py_BuildValue("[hh]", sensor->X(), sensor->Y());
}

// Check function of the mode attribute. It reads m_mode back and passes it to SetMode, so it
// relies on the new number having been stored before the call. Returning 0 accepts the value.
int SCA_MouseSensor::CheckMode(PyObjectPlus *self, const ScriptAttributeDef *)
{
  auto *sensor = static_cast<SCA_MouseSensor *>(self);
  sensor->SetMode(sensor->m_mode);
  return 0;
}

static PyMethodDef mouse_methods[] = {
    {"getButtonStatus", mouse_button_status, METH_O,
     "getButtonStatus(button)\n\tGet the given button's status (DV_INPUT_NONE, DV_INPUT_NONE, "
     "DV_INPUT_JUST_ACTIVATED, DV_INPUT_ACTIVE, DV_INPUT_JUST_RELEASED).\n"},
    {nullptr, nullptr, 0, nullptr},
};

// The last argument of mode names CheckMode; without it a script's assignment would change the
// member and bypass SetMode.
ScriptAttributeDef SCA_MouseSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE(
        "mode", SCRIPT_ATTR_SHORT, SCRIPT_ATTR_RW, 0, 9, 0.f, 0.f, true, SCA_MouseSensor, m_mode, 0,
        1, SCA_MouseSensor::CheckMode),
    SCRIPT_ATTRIBUTE_FUNCTION("position", SCRIPT_ATTR_RO, mouse_position, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_MouseSensor, SCA_ISensor, mouse_methods, Attributes)

static PyObject *random_last_draw(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // Reading this draws nothing; the value changes only when the sensor is evaluated or reset.
  return PyBool_FromLong(static_cast<SCA_RandomSensor *>(self)->LastDraw());
}

static PyObject *random_seed_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // This is the seed last set, not the generator's present state, so drawing does not change it.
  return PyLong_FromLong(static_cast<SCA_RandomSensor *>(self)->Seed());
}

// Returns 1 with a TypeError for a non-integer and leaves the seed alone. A Python bool is an int,
// so True is accepted and seeds with 1.
static int random_seed_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  if (!PyLong_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "sensor.seed = int: Random Sensor, expected an integer");
    return 1;
  }
  // Replicas of the sensor share its source, so this changes their later draws too. Bits of the
  // word the sensor has already drawn are still used first.
  static_cast<SCA_RandomSensor *>(self)->Reseed(int(PyLong_AsLong(value)));
  return 0;
}

ScriptAttributeDef SCA_RandomSensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("lastDraw", SCRIPT_ATTR_RO, random_last_draw, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("seed", SCRIPT_ATTR_RW, random_seed_get, random_seed_set),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_RandomSensor, SCA_ISensor, nullptr, Attributes)
