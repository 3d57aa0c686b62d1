/*
 * Gives scripts the mouse's events, pointer position and visibility as attributes of one object.
 * Events and position readings come from the input device, while the canvas scales the position,
 * moves the pointer and holds its visibility. Getters fall back to a default when the device or
 * canvas they need is absent. Setters without a canvas still check the value but change nothing.
 */
#include "SCA_PythonMouse.h"

#include "SCA_IInputDevice.h"
#include "SCA_PythonKeyboard.h"
#include "ScriptAttributeDef.h"

#include "RAS_ICanvas.h"
#include "ScriptTypeRecord.h"

static SCA_PythonMouse *mouse_of(PyObjectPlus *self)
{
  return static_cast<SCA_PythonMouse *>(self);
}

static PyObject *mouse_events(PyObjectPlus *self, const ScriptAttributeDef *)
{
  // The helper includes its last code, so the count has to be reduced by one.
  return SCA_InputEventList(mouse_of(self)->Mouse(), SCA_IInputDevice::MOUSE_FIRST,
                            SCA_IInputDevice::EVENT_COUNT - 1);
}

static PyObject *mouse_position(PyObjectPlus *self, const ScriptAttributeDef *)
{
  SCA_IInputDevice *mouse = mouse_of(self)->Mouse();
  RAS_ICanvas *canvas = mouse_of(self)->Canvas();
  if (mouse == nullptr || canvas == nullptr) {
    return Py_BuildValue("(ff)", 0.0f, 0.0f);
  }
  return Py_BuildValue("(ff)",
                       double(canvas->WindowToNormalizedX(mouse->EventSlot(SCA_IInputDevice::MOUSE_X).value)),
                       double(canvas->WindowToNormalizedY(mouse->EventSlot(SCA_IInputDevice::MOUSE_Y).value)));
}

static int mouse_set_position(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  float x = 0.0f, y = 0.0f;
  // Any sequence of two numbers will do, a list as well as a tuple, but PyArg_ParseTuple accepts
  // only a real tuple, hence the conversion.
  PyObject *pair = PySequence_Check(value) ? PySequence_Tuple(value) : nullptr;
  const bool parsed = pair != nullptr && PyArg_ParseTuple(pair, "ff:position", &x, &y);
  Py_XDECREF(pair);
  if (!parsed) {
    // A value that is no sequence reaches this point without an exception; a failed conversion has
    // already set one, which is kept.
    if (!PyErr_Occurred()) {
      PyErr_SetString(PyExc_TypeError, "position takes a pair of floats");
    }
    return 1;
  }
  if (RAS_ICanvas *canvas = mouse_of(self)->Canvas()) {
    // The script gives fractions of the canvas size: (0.5, 0.25) on an 800 by 600 canvas moves the
    // pointer to (400, 150).
    canvas->SetPointerPosition(int(float(canvas->GetWidth()) * x),
                               int(float(canvas->GetHeight()) * y));
  }
  return 0;
}

static PyObject *mouse_visible(PyObjectPlus *self, const ScriptAttributeDef *)
{
  RAS_ICanvas *canvas = mouse_of(self)->Canvas();
  return PyBool_FromLong(canvas == nullptr ||
                         canvas->GetPointerState() != RAS_ICanvas::POINTER_INVISIBLE);
}

static int mouse_set_visible(PyObjectPlus *self, const ScriptAttributeDef *, PyObject *value)
{
  const int truth = PyObject_IsTrue(value);
  // Any object with a truth value is accepted. -1 means that its truth test raised, and that error
  // is replaced by this one.
  if (truth == -1) {
    PyErr_SetString(PyExc_AttributeError,
                    "SCA_PythonMouse.visible = bool: SCA_PythonMouse, expected True or False");
    return 1;
  }
  if (RAS_ICanvas *canvas = mouse_of(self)->Canvas()) {
    canvas->SetPointerState(truth ? RAS_ICanvas::POINTER_NORMAL : RAS_ICanvas::POINTER_INVISIBLE);
  }
  return 0;
}

ScriptAttributeDef SCA_PythonMouse::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("events", SCRIPT_ATTR_RO, mouse_events, nullptr),
    SCRIPT_ATTRIBUTE_FUNCTION("position", SCRIPT_ATTR_RW, mouse_position, mouse_set_position),
    SCRIPT_ATTRIBUTE_FUNCTION("visible", SCRIPT_ATTR_RW, mouse_visible, mouse_set_visible),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(SCA_PythonMouse, PyObjectPlus, nullptr, Attributes)
