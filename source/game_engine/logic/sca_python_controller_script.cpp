/* The "SCA_PythonController" script type. */
#include "SCA_IActuator.h"
#include "SCA_LogicManager.h"
#include "SCA_PythonController.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

// The prefix must be a string literal, since the compiler joins it to the shared freed text.
#define FREED(prefix) prefix " - " SCRIPT_FREED_TEXT

// Resolves a script value, either a name or a brick object, to one of the actuators linked to this
// controller. A value that matches nothing gives null with no Python error set, so the caller can
// raise one uniform ValueError. If two linked actuators share a name, the first in the list wins.
static SCA_IActuator *linked_actuator(SCA_PythonController *controller, PyObject *value)
{
  if (PyUnicode_Check(value)) {
    const char *name = PyUnicode_AsUTF8(value);
    if (name == nullptr) {
      // A string that cannot be encoded as UTF-8, such as one with a lone surrogate, leaves an
      // exception pending. It is cleared so that only the caller's own error is seen.
      PyErr_Clear();
      return nullptr;
    }
    for (SCA_IActuator *actuator : controller->LinkedActuators()) {
      if (actuator->ValueName() == TextString(name)) {
        return actuator;
      }
    }
    return nullptr;
  }
  if (PyObject_TypeCheck(value, SCA_ILogicBrick::ScriptType())) {
    // The type check admits any logic brick, so identity with a linked actuator decides. The
    // pointer returned is the list's own, already of the right type, and no downcast of the value
    // is needed.
    PyObjectPlus *brick = PyObjectPlus::ProxyEngineObject(value);
    for (SCA_IActuator *actuator : controller->LinkedActuators()) {
      if (actuator == brick) {
        return actuator;
      }
    }
  }
  return nullptr;
}

// Shared body of activate and deactivate, which differ only in the event's sign and the text for a
// freed controller. All checks come before the actuator is touched, so a call that raises has
// posted nothing.
static PyObject *post_to_actuator(PyObject *self, PyObject *value, bool positive,
                                  const char *freed_text)
{
  auto *controller = static_cast<SCA_PythonController *>(PyObjectPlus::ProxyEngineObject(self));
  if (controller == nullptr) {
    PyErr_SetString(PyExc_SystemError, freed_text);
    return nullptr;
  }
  // A script can keep a reference to another controller; posting through it is refused unless that
  // controller is the one now running.
  if (controller != SCA_PythonController::Running()) {
    PyErr_SetString(PyExc_SystemError, "Cannot add an actuator from a non-active controller");
    return nullptr;
  }
  SCA_IActuator *actuator = linked_actuator(controller, value);
  if (actuator == nullptr) {
    PyObject *repr = PyObject_Repr(value);
    PyErr_Format(PyExc_ValueError, "'%s' not in this python controllers actuator list",
                 repr != nullptr ? PyUnicode_AsUTF8(repr) : "");
    Py_XDECREF(repr);
    return nullptr;
  }
  // Activation and queueing happen for a negative event too. Only PostEvent carries the sign, so
  // deactivate also puts the actuator on the active list.
  actuator->SetActive(true);
  actuator->JoinActiveQueue(SCA_PythonController::CurrentLogicManager()->ActiveActuatorList());
  actuator->PostEvent(positive);
  Py_RETURN_NONE;
}

static PyObject *controller_activate(PyObject *self, PyObject *value)
{
  return post_to_actuator(self, value, true, FREED("SCA_PythonController.Activate(value)"));
}

static PyObject *controller_deactivate(PyObject *self, PyObject *value)
{
  return post_to_actuator(self, value, false, FREED("SCA_PythonController.DeActivate(value)"));
}

static PyObject *script_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  const TextString &text = static_cast<SCA_PythonController *>(self)->ScriptText();
  return PyUnicode_FromStringAndSize(text.Text() ? text.Text() : "", text.Length());
}

// Returns 0 on success and 1 with an exception set. A non-string and a string that cannot be
// encoded both end as the same TypeError, and the old script text stays in place.
static int script_set(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  const char *text = PyUnicode_Check(value) ? PyUnicode_AsUTF8(value) : nullptr;
  if (text == nullptr) {
    PyErr_SetString(PyExc_TypeError,
                    "controller.script = string: Python Controller, expected a string script text");
    return 1;
  }
  static_cast<SCA_PythonController *>(self)->AssignScriptText(TextString(text));
  return 0;
}

static PyObject *mode_get(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return PyLong_FromLong(static_cast<SCA_PythonController *>(self)->Mode());
}

static PyMethodDef python_controller_methods[] = {
    {"activate", controller_activate, METH_O, nullptr},
    {"deactivate", controller_deactivate, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

ScriptAttributeDef SCA_PythonController::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("script", SCRIPT_ATTR_RW, script_get, script_set),
    SCRIPT_ATTRIBUTE_FUNCTION("mode", SCRIPT_ATTR_RO, mode_get, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_PythonController, SCA_IController, python_controller_methods, Attributes)
