/*
 * Builds the list of input events that a script reads from the keyboard object, using a helper
 * that takes the device and code range as arguments so that the mouse object can share it.
 */
#include "SCA_PythonKeyboard.h"

#include "SCA_IInputDevice.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

// Returns a new list of (code, status) tuples for the codes from first to last, both included,
// leaving out idle ones. A null device gives an empty list; null means a Python error.
PyObject *SCA_InputEventList(SCA_IInputDevice *device, int first, int last)
{
  PyObject *list = PyList_New(0);
  if (list == nullptr || device == nullptr) {
    return list;
  }
  for (int code = first; code <= last; code++) {
    const int status = device->EventSlot(code).status;
    if (status == SCA_IInputDevice::NO_INPUTSTATUS) {
      continue;
    }
    PyObject *event = Py_BuildValue("(ii)", code, status);
    if (event == nullptr || PyList_Append(list, event) != 0) {
      Py_XDECREF(event);
      Py_DECREF(list);
      return nullptr;
    }
    // PyList_Append takes its own reference, so ours must go on success as well as on failure.
    Py_DECREF(event);
  }
  return list;
}

static PyObject *keyboard_events(PyObjectPlus *self, const ScriptAttributeDef *)
{
  return SCA_InputEventList(static_cast<SCA_PythonKeyboard *>(self)->Keyboard(),
                            SCA_IInputDevice::EVENT_FIRST_KEY, SCA_IInputDevice::EVENT_LAST_KEY);
}

ScriptAttributeDef SCA_PythonKeyboard::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("events", SCRIPT_ATTR_RO, keyboard_events, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_PythonKeyboard, PyObjectPlus, nullptr, Attributes)
