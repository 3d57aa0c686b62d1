/* The script type "CListValue": indexing by position or element name, `in`, `+`, and the
 * methods append, reverse, index, count, get and from_id. Every slot first fetches the engine
 * list and raises its own freed error when it is gone. */
#include "ListValue.h"
#include "BoolValue.h"
#include "ScriptAttributeDef.h"

// Joins two literals at compile time, so prefix must be a string literal.
#define FREED(prefix) prefix SCRIPT_FREED_TEXT

// The cast is unchecked: self has to be a proxy of a list. The result is null once the engine
// object is gone.
static CListValue *engine_list(PyObject *self)
{
  return static_cast<CListValue *>(PyObjectPlus::ProxyEngineObject(self));
}

static CListValue *engine_list_or_raise(PyObject *self, const char *message)
{
  CListValue *list = engine_list(self);
  if (list == nullptr) {
    PyErr_SetString(PyExc_SystemError, message);
  }
  return list;
}

/* The element as scripts see it: its plain script value, or its shared proxy. */
static PyObject *element_to_script(CValue *element)
{
  if (element == nullptr) {
    Py_RETURN_NONE;
  }
  PyObject *value = element->ToScriptValue();
  return value != nullptr ? value : element->SharedProxy();
}

// A freed list has length 0 and raises nothing, unlike the other slots.
static Py_ssize_t list_length(PyObject *self)
{
  CListValue *list = engine_list(self);
  return list == nullptr ? 0 : list->Count();
}

static PyObject *list_item(PyObject *self, Py_ssize_t index)
{
  CListValue *list = engine_list_or_raise(self, FREED("val = CList[i], "));
  if (list == nullptr) {
    return nullptr;
  }
  const Py_ssize_t count = list->Count();
  // Negative positions count from the end: with 4 elements -1 becomes 3, while -5 becomes -1 and
  // fails the range check below.
  if (index < 0) {
    index += count;
  }
  if (index < 0 || index >= count) {
    PyErr_SetString(PyExc_IndexError, "CList[i]: Python ListIndex out of range in CValueList");
    return nullptr;
  }
  return element_to_script(list->ElementAt(int(index)));
}

// Returns null in both cases, so callers can return its result directly; if repr itself fails,
// that exception stays pending instead of the KeyError.
static PyObject *key_not_in_list(PyObject *key)
{
  PyObject *repr = PyObject_Repr(key);
  if (repr != nullptr) {
    PyErr_Format(PyExc_KeyError, "CList[key]: '%U' key not in list", repr);
    Py_DECREF(repr);
  }
  return nullptr;
}

static PyObject *list_subscript(PyObject *self, PyObject *key)
{
  if (PyLong_Check(key)) {
    const Py_ssize_t index = PyLong_AsSsize_t(key);
    // -1 is also a valid index, so only a pending exception tells a failed conversion. An integer
    // too large for Py_ssize_t is then reported as a missing key rather than as an overflow.
    if (index == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return key_not_in_list(key);
    }
    return list_item(self, index);
  }
  CListValue *list = engine_list_or_raise(self, FREED("value = CList[i], "));
  if (list == nullptr) {
    return nullptr;
  }
  if (PyUnicode_Check(key)) {
    const char *name = PyUnicode_AsUTF8(key);
    CValue *element = name != nullptr ? list->FindByName(name) : nullptr;
    if (element != nullptr) {
      return element_to_script(element);
    }
    // PyUnicode_AsUTF8 leaves an exception when the text cannot be encoded, for instance with a
    // lone surrogate; it is cleared so that the caller gets the KeyError.
    PyErr_Clear();
  }
  return key_not_in_list(key);
}

// Strings are looked up as element names and proxies of engine values by identity. Anything else,
// a number for instance, is simply not contained, even if an element has an equal value.
static int list_contains(PyObject *self, PyObject *value)
{
  CListValue *list = engine_list_or_raise(self, FREED("val in CList, "));
  if (list == nullptr) {
    return -1;
  }
  if (PyUnicode_Check(value)) {
    const char *name = PyUnicode_AsUTF8(value);
    if (name == nullptr) {
      return -1;
    }
    return list->FindByName(name) != nullptr;
  }
  if (PyObject_TypeCheck(value, CValue::ScriptType())) {
    PyObjectPlus *object = PyObjectPlus::ProxyEngineObject(value);
    // A proxy whose engine object is gone counts as not contained and raises no error.
    return object != nullptr && list->ContainsValue(static_cast<CValue *>(object));
  }
  return 0;
}

// Builds a new list and leaves both operands as they were. The engine elements are shared by
// reference rather than replicated, while the items of a Python list are converted to new entries
// behind them.
static PyObject *list_concat(PyObject *self, PyObject *other)
{
  CListValue *list = engine_list_or_raise(self, FREED("CList+other, "));
  if (list == nullptr) {
    return nullptr;
  }
  CListValue *result = new CListValue;
  if (result == nullptr) {
    return PyErr_NoMemory();
  }
  const int count = list->Count();
  if (PyList_Check(other)) {
    const Py_ssize_t extra = PyList_GET_SIZE(other);
    result->Resize(int(count + extra));
    for (int i = 0; i < count; i++) {
      CValue *element = list->ElementAt(i);
      result->SetElementAt(i, element != nullptr ? element->AddReference() : nullptr);
    }
    for (Py_ssize_t i = 0; i < extra; i++) {
      CValue *value = CValue::FromScriptValue(PyList_GET_ITEM(other, i), "cList + pyList: CListValue, ");
      if (value == nullptr) {
        // Cuts off the places not yet filled before the release. With 3 own elements and a failure
        // at the second Python item, i is 1 and 4 entries remain.
        result->Resize(int(count + i));
        result->ReleaseReference();
        return nullptr;
      }
      result->SetElementAt(int(count + i), value);
    }
  }
  else if (PyObject_TypeCheck(other, CListValue::ScriptType())) {
    CListValue *second = engine_list(other);
    if (second == nullptr) {
      result->ReleaseReference();
      PyErr_SetString(PyExc_SystemError, FREED("CList+other, "));
      return nullptr;
    }
    result->AppendAll(list);
    result->AppendAll(second);
  }
  // The proxy is asked to take ownership, so this function does not release the result itself.
  return result->ProxyWithOwnership(true);
}

/* x matches e when they are one value or x = e gives a true value. */
static bool values_match(CValue *x, CValue *e)
{
  if (x == e) {
    return true;
  }
  // A null element matches nothing; x itself must not be null.
  if (e == nullptr) {
    return false;
  }
  CValue *result = x->Calc(VALUE_EQL_OPERATOR, e);
  if (result == nullptr) {
    return false;
  }
  // Compares addresses, since a string value may hold the same characters as the true text. The
  // comparison has to come before the release, because the text may belong to the result.
  const bool match = &result->AsText() == &CBoolValue::TrueText();
  result->ReleaseReference();
  return match;
}

// The value is converted before the ownership check, so an unconvertible value raises its
// conversion error even on a list that refuses changes.
static PyObject *list_append(PyObject *self, PyObject *value)
{
  CListValue *list = engine_list_or_raise(self, FREED("CListValue.append(value) - "));
  if (list == nullptr) {
    return nullptr;
  }
  CValue *converted = CValue::FromScriptValue(value, "CList.append(i): CValueList, ");
  if (converted == nullptr) {
    return nullptr;
  }
  if (!reinterpret_cast<ScriptProxy *>(self)->owned) {
    // Append is not reached on this path, so the converted value has to be given back here.
    converted->ReleaseReference();
    PyErr_SetString(PyExc_TypeError,
                    "CList.append(i): this CValueList is used internally for the game engine and "
                    "can't be modified");
    return nullptr;
  }
  // Append takes over the reference to the converted value, so there is no release afterwards.
  list->Append(converted);
  Py_RETURN_NONE;
}

static PyObject *list_reverse(PyObject *self, PyObject * /*args*/)
{
  CListValue *list = engine_list_or_raise(self, FREED("CListValue.reverse() - "));
  if (list == nullptr) {
    return nullptr;
  }
  list->Reverse();
  Py_RETURN_NONE;
}

// Returns the position of the first match, using the comparison of values_match, and raises
// ValueError if there is none.
static PyObject *list_index(PyObject *self, PyObject *value)
{
  CListValue *list = engine_list_or_raise(self, FREED("CListValue.index(value) - "));
  if (list == nullptr) {
    return nullptr;
  }
  CValue *x = CValue::FromScriptValue(value, "val = cList[i]: CValueList, ");
  if (x == nullptr) {
    return nullptr;
  }
  int found = -1;
  for (int i = 0; i < list->Count() && found < 0; i++) {
    if (values_match(x, list->ElementAt(i))) {
      found = i;
    }
  }
  // x served only for the comparison and is released before either way out.
  x->ReleaseReference();
  if (found < 0) {
    PyErr_SetString(PyExc_ValueError, "CList.index(x): x not in CListValue");
    return nullptr;
  }
  return PyLong_FromLong(found);
}

static PyObject *list_count(PyObject *self, PyObject *value)
{
  CListValue *list = engine_list_or_raise(self, FREED("CListValue.count(value) - "));
  if (list == nullptr) {
    return nullptr;
  }
  CValue *x = CValue::FromScriptValue(value, "");
  if (x == nullptr) {
    // A value that cannot be converted cannot equal an element, so the answer is 0 and the
    // exception is dropped; index lets the same exception through.
    PyErr_Clear();
    return PyLong_FromLong(0);
  }
  long count = 0;
  for (int i = 0; i < list->Count(); i++) {
    count += values_match(x, list->ElementAt(i)) ? 1 : 0;
  }
  x->ReleaseReference();
  return PyLong_FromLong(count);
}

// Looks up by name only: the format demands a string, so an integer position raises TypeError.
// Without a default a missing name gives None.
static PyObject *list_get(PyObject *self, PyObject *args)
{
  CListValue *list = engine_list_or_raise(self, FREED("CListValue.get() - "));
  if (list == nullptr) {
    return nullptr;
  }
  const char *key;
  PyObject *deflt = Py_None;
  if (!PyArg_ParseTuple(args, "s|O:get", &key, &deflt)) {
    return nullptr;
  }
  CValue *element = list->FindByName(key);
  if (element != nullptr) {
    return element_to_script(element);
  }
  // The argument tuple only lends the default, and the caller expects a reference of its own.
  Py_INCREF(deflt);
  return deflt;
}

// Finds an element by the address of its current proxy, which is the number Python's id() gives
// for that proxy in CPython.
static PyObject *list_from_id(PyObject *self, PyObject *value)
{
  CListValue *list = engine_list_or_raise(self, FREED("CListValue.from_id(value) - "));
  if (list == nullptr) {
    return nullptr;
  }
  void *id = PyLong_AsVoidPtr(value);
  // Null stands both for the number 0 and for a failed conversion, so the pending exception
  // decides.
  if (id == nullptr && PyErr_Occurred()) {
    return nullptr;
  }
  for (int i = 0; i < list->Count(); i++) {
    CValue *element = list->ElementAt(i);
    if (element != nullptr && element->CurrentProxy() == id) {
      return element->SharedProxy();
    }
  }
  PyErr_SetString(PyExc_IndexError, "from_id(#): id not found in CValueList");
  return nullptr;
}

// METH_O functions receive their argument itself, whereas get receives a tuple to parse. The row
// of nulls ends the table.
static PyMethodDef list_methods[] = {
    {"append", list_append, METH_O, nullptr},
    {"reverse", list_reverse, METH_NOARGS, nullptr},
    {"index", list_index, METH_O, nullptr},
    {"count", list_count, METH_O, nullptr},
    {"get", list_get, METH_VARARGS, nullptr},
    {"from_id", list_from_id, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};


// The order of the entries is fixed by PySequenceMethods, so the empty places must stay.
static PySequenceMethods list_as_sequence = {
    list_length,   /* sq_length */
    list_concat,   /* sq_concat */
    nullptr,       /* sq_repeat */
    list_item,     /* sq_item */
    nullptr,       /* was_sq_slice */
    nullptr,       /* sq_ass_item */
    nullptr,       /* was_sq_ass_slice */
    list_contains, /* sq_contains */
    nullptr,       /* sq_inplace_concat */
    nullptr,       /* sq_inplace_repeat */
};

// Python prefers the mapping slot for list[key], which is how names and positions both reach
// list_subscript.
static PyMappingMethods list_as_mapping = {
    list_length,    /* mp_length */
    list_subscript, /* mp_subscript */
    nullptr,        /* mp_ass_subscript */
};

PyTypeObject *CListValue::ScriptType()
{
  static PyTypeObject type;
  // A static type starts zeroed, so a null name marks the first call. The slot tables are attached
  // before the type is made ready, as Python derives special methods such as __getitem__ from them
  // at that point.
  if (type.tp_name == nullptr) {
    type.tp_as_sequence = &list_as_sequence;
    type.tp_as_mapping = &list_as_mapping;
    ScriptTypeReady(&type, "CListValue", CValue::ScriptType(), list_methods, nullptr);
  }
  return &type;
}

PyTypeObject *CListValue::TypeRecord()
{
  return ScriptType();
}

// Converts the elements into a temporary Python list and borrows its repr, so null elements show
// as None.
PyObject *CListValue::ReprText()
{
  PyObject *items = PyList_New(Count());
  if (items == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < Count(); i++) {
    PyObject *item = element_to_script(ElementAt(i));
    if (item == nullptr) {
      Py_DECREF(items);
      return nullptr;
    }
    // PyList_SET_ITEM takes over the reference to item, so releasing the list later also releases
    // the items.
    PyList_SET_ITEM(items, i, item);
  }
  PyObject *text = PyObject_Repr(items);
  Py_DECREF(items);
  return text;
}
