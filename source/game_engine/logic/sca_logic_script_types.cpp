/* The script types "SCA_IObject", "SCA_ILogicBrick" and "SCA_ISensor". */
#include "SCA_IObject.h"
#include "SCA_ISensor.h"
#include "SCA_PythonController.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

// The pieces are joined as adjacent string literals, so the prefix must be a literal and not a
// variable.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

ScriptAttributeDef SCA_IObject::Attributes[] = {SCRIPT_ATTRIBUTE_NULL};

SCRIPT_TYPE_RECORD(SCA_IObject, CValue, nullptr, Attributes)

static PyObject *brick_owner(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // The cast to a brick is unchecked: this getter may stand only in the attribute table of a type
  // whose engine object is an SCA_ILogicBrick.
  SCA_IObject *owner = static_cast<SCA_ILogicBrick *>(self)->Owner();
  return PyObjectPlus::SharedProxyOrNone(owner);
}

static PyObject *brick_name(PyObjectPlus *self, const ScriptAttributeDef *)
{
  const TextString &name = static_cast<SCA_ILogicBrick *>(self)->ValueName();
  // The text pointer can be null, so an empty literal takes its place. The length is passed on its
  // own, so Python does not search for a terminating zero.
  return PyUnicode_FromStringAndSize(name.Text() ? name.Text() : "", name.Length());
}

ScriptAttributeDef SCA_ILogicBrick::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("owner", SCRIPT_ATTR_RO, brick_owner, nullptr),
    SCRIPT_ATTRIBUTE_INT_RW("executePriority", 0, 100000, false, SCA_ILogicBrick,
                            m_execute_priority),
    SCRIPT_ATTRIBUTE_FUNCTION("name", SCRIPT_ATTR_RO, brick_name, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_ILogicBrick, CValue, nullptr, Attributes)

static PyObject *sensor_reset(PyObject *self, PyObject *)
{
  // A script can keep a proxy longer than the engine object behind it. The lookup then yields
  // null, and the script gets a SystemError instead of a call on a dead sensor.
  auto *sensor = static_cast<SCA_ISensor *>(PyObjectPlus::ProxyEngineObject(self));
  if (sensor == nullptr) {
    PyErr_SetString(PyExc_SystemError, FREED("SCA_ISensor.reset()"));
    return nullptr;
  }
  sensor->Reinitialise();
  Py_RETURN_NONE;
}

static PyObject *sensor_triggered(PyObjectPlus *self, const ScriptAttributeDef *)
{
  const SCA_PythonController *running = SCA_PythonController::Running();
  // The answer is 1 only while a Python controller is running and this sensor is among those
  // recorded for that run. Read at other times, or from a controller that another sensor
  // triggered, it is 0.
  return PyLong_FromLong(
      running != nullptr && running->WasTriggeredBy(static_cast<SCA_ISensor *>(self)) ? 1 : 0);
}

static PyObject *sensor_positive(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return PyLong_FromLong(static_cast<SCA_ISensor *>(self)->State() ? 1 : 0);
}

static PyObject *sensor_status(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return PyLong_FromLong(static_cast<SCA_ISensor *>(self)->Status());
}

int SCA_ISensor::CheckLevel(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // Level and tap exclude each other. This check reads the new value from m_level, so it has to
  // run after the store. Turning level on clears tap, while turning it off leaves tap as it was.
  // No value is refused, so the result is 0 either way.
  SCA_ISensor *sensor = static_cast<SCA_ISensor *>(self);
  if (sensor->m_level) {
    sensor->m_tap = false;
  }
  return 0;
}

int SCA_ISensor::CheckTap(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // Mirror of CheckLevel: with level on, setting tap to true leaves tap on and level off, and
  // setting tap back to false does not bring level back.
  SCA_ISensor *sensor = static_cast<SCA_ISensor *>(self);
  if (sensor->m_tap) {
    sensor->m_level = false;
  }
  return 0;
}

static PyMethodDef sensor_methods[] = {
    {"reset", sensor_reset, METH_NOARGS,
     "reset()\n\tReset sensor internal state, effect depends on the type of sensor and settings.\n"
     "\tThe sensor is put in its initial state as if it was just activated.\n"},
    {nullptr, nullptr, 0, nullptr},
};

// Only level and tap name a check function, since they are the pair that must not both be on. The
// three function attributes are computed at each read and have no setter.
ScriptAttributeDef SCA_ISensor::Attributes[] = {
    SCRIPT_ATTRIBUTE_BOOL_RW("usePosPulseMode", SCA_ISensor, m_positive_pulse),
    SCRIPT_ATTRIBUTE_BOOL_RW("useNegPulseMode", SCA_ISensor, m_negative_pulse),
    SCRIPT_ATTRIBUTE_INT_RW("frequency", 0, 100000, true, SCA_ISensor, m_frequency),
    SCRIPT_ATTRIBUTE_BOOL_RW("invert", SCA_ISensor, m_invert),
    SCRIPT_ATTRIBUTE(
        "level", SCRIPT_ATTR_BOOL, SCRIPT_ATTR_RW, 0, 1, 0.f, 0.f, false, SCA_ISensor, m_level, 0, 1,
        SCA_ISensor::CheckLevel),
    SCRIPT_ATTRIBUTE("tap", SCRIPT_ATTR_BOOL, SCRIPT_ATTR_RW, 0, 1, 0.f, 0.f, false, SCA_ISensor,
                     m_tap, 0, 1, SCA_ISensor::CheckTap),
    SCRIPT_ATTRIBUTE_FUNCTION("triggered", SCRIPT_ATTR_RO, sensor_triggered, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("positive", SCRIPT_ATTR_RO, sensor_positive, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("status", SCRIPT_ATTR_RO, sensor_status, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_ISensor, SCA_ILogicBrick, sensor_methods, Attributes)
