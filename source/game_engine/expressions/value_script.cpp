/* The script side of values: the "CValue" type and conversion of script objects to values. */
#include "ScriptTypeRecord.h"
#include "Value.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "ScriptAttributeDef.h"
#include "StringValue.h"

// The length goes to Python explicitly, so the name is not cut at an embedded zero byte; a null
// text pointer is replaced by an empty literal.
static PyObject *value_name_get(PyObjectPlus *self, const ScriptAttributeDef * /*def*/)
{
  const TextString &name = static_cast<CValue *>(self)->ValueName();
  return PyUnicode_FromStringAndSize(name.Text() ? name.Text() : "", name.Length());
}

ScriptAttributeDef CValue::Attributes[] = {
    SCRIPT_ATTRIBUTE_FUNCTION("name", SCRIPT_ATTR_RO, value_name_get, nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(CValue, PyObjectPlus, nullptr, Attributes)

PyObject *CValue::ReprText()
{
  const TextString &text = AsText();
  return PyUnicode_FromStringAndSize(text.Text() ? text.Text() : "", text.Length());
}

// Returns a reference the caller owns, or null with a Python exception set. Python's bool is a
// subclass of int, so True arrives as CIntValue(1). The prefix is joined directly to the error
// text and must bring its own separator.
CValue *CValue::FromScriptValue(PyObject *obj, const char *prefix)
{
  if (PyFloat_Check(obj)) {
    return new CFloatValue(float(PyFloat_AsDouble(obj)));
  }
  if (PyLong_Check(obj)) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(obj, &overflow);
    // -1 is both a legal result and the error return, so only a pending exception marks failure.
    // For 2**63 overflow becomes 1, and control falls through to the TypeError at the end.
    if (overflow == 0 && !(v == -1 && PyErr_Occurred())) {
      return new CIntValue(v);
    }
    /* Out of 64-bit range: no property can hold it. */
    PyErr_Clear();
  }
  else if (PyUnicode_Check(obj)) {
    const char *text = PyUnicode_AsUTF8(obj);
    if (text == nullptr) {
      // Python has already set the exception, for example for a lone surrogate, which has no UTF-8
      // form.
      return nullptr;
    }
    return new CStringValue(text, "");
  }
  else if (PyObject_TypeCheck(obj, CValue::ScriptType())) {
    PyObjectPlus *engine = PyObjectPlus::ProxyEngineObject(obj);
    if (engine == nullptr) {
      PyErr_Format(PyExc_SystemError, "%s" SCRIPT_FREED_TEXT, prefix);
      return nullptr;
    }
    // The existing value is handed out with one more reference, so the caller shares it with the
    // script.
    return static_cast<CValue *>(engine)->AddReference();
  }
  PyErr_Format(PyExc_TypeError, "%scould convert python value to a game engine property", prefix);
  return nullptr;
}
