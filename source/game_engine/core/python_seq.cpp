/* The script sequence view over an engine object's bricks (and, given by the converter, an
 * armature's constraints and channels). */
#include "DV_PythonSeq.h"

#include "PyObjectPlus.h"
#include "SCA_IController.h"
#include "SCA_IObject.h"
#include "SCA_ISensor.h"
#include "SCA_IActuator.h"

#include <cstring>

namespace
{

// A linear search with an exact, case-sensitive match. When names repeat, the first item in list
// order wins; null means no match.
template <typename List> PyObjectPlus *named_in(const List &list, const char *name)
{
  for (auto *item : list) {
    if (std::strcmp(item->ValueName().Text(), name) == 0) {
      return item;
    }
  }
  return nullptr;
}

template <typename List> PyObjectPlus *at_in(const List &list, int index)
{
  // The sign is tested before the cast, because -1 as a size_t would become a huge index.
  return index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr;
}

// An unchecked cast: the view's kind must fit its owner's class, since nothing here verifies it.
SCA_IController *controller(PyObjectPlus *o)
{
  return static_cast<SCA_IController *>(o);
}

SCA_IObject *object(PyObjectPlus *o)
{
  return static_cast<SCA_IObject *>(o);
}

// The three entries of each table are count, item by position and item by name, in the field order
// of the struct. They read the engine's list anew on each call, so a view keeps no copy and
// follows changes to the links.
const DV_PythonSeqAccess controller_sensors = {
    [](PyObjectPlus *o) { return int(controller(o)->LinkedSensors().size()); },
    [](PyObjectPlus *o, int i) { return at_in(controller(o)->LinkedSensors(), i); },
    [](PyObjectPlus *o, const char *n) { return named_in(controller(o)->LinkedSensors(), n); },
};
const DV_PythonSeqAccess controller_actuators = {
    [](PyObjectPlus *o) { return int(controller(o)->LinkedActuators().size()); },
    [](PyObjectPlus *o, int i) { return at_in(controller(o)->LinkedActuators(), i); },
    [](PyObjectPlus *o, const char *n) { return named_in(controller(o)->LinkedActuators(), n); },
};
const DV_PythonSeqAccess object_sensors = {
    [](PyObjectPlus *o) { return int(object(o)->Sensors().size()); },
    [](PyObjectPlus *o, int i) { return at_in(object(o)->Sensors(), i); },
    [](PyObjectPlus *o, const char *n) { return named_in(object(o)->Sensors(), n); },
};
const DV_PythonSeqAccess object_controllers = {
    [](PyObjectPlus *o) { return int(object(o)->Controllers().size()); },
    [](PyObjectPlus *o, int i) { return at_in(object(o)->Controllers(), i); },
    [](PyObjectPlus *o, const char *n) { return named_in(object(o)->Controllers(), n); },
};
const DV_PythonSeqAccess object_actuators = {
    [](PyObjectPlus *o) { return int(object(o)->Actuators().size()); },
    [](PyObjectPlus *o, int i) { return at_in(object(o)->Actuators(), i); },
    [](PyObjectPlus *o, const char *n) { return named_in(object(o)->Actuators(), n); },
};

// Indexed by sequence kind, so the order must follow the kind numbers. The two null entries have
// no access until SetKindAccess fills them.
const DV_PythonSeqAccess *kind_access[DV_SEQ_KIND_COUNT] = {
    &controller_sensors,
    &controller_actuators,
    &object_sensors,
    &object_controllers,
    &object_actuators,
    nullptr,
    nullptr,
};

DV_PythonSeq *seq(PyObject *self)
{
  return reinterpret_cast<DV_PythonSeq *>(self);
}

// A view holds its owner's proxy, not the engine object, which can be gone while the proxy lives
// on. The object is therefore looked up again on each use, and null means it was freed.
PyObjectPlus *owner_of(PyObject *self)
{
  return PyObjectPlus::ProxyEngineObject(seq(self)->owner);
}

const DV_PythonSeqAccess *access_of(PyObject *self)
{
  // Create stores the kind unchecked, so the range is tested here before it indexes the table.
  const short kind = seq(self)->kind;
  return kind >= 0 && kind < DV_SEQ_KIND_COUNT ? kind_access[kind] : nullptr;
}

// Returns a new reference, or null with an exception set. Subscripts, iteration and repr all go
// through here.
PyObject *item_by_position(PyObject *self, Py_ssize_t index)
{
  PyObjectPlus *owner = owner_of(self);
  if (owner == nullptr) {
    PyErr_SetString(PyExc_SystemError, "val = seq[i]: " SCRIPT_FREED_TEXT);
    return nullptr;
  }
  const DV_PythonSeqAccess *access = access_of(self);
  if (access == nullptr) {
    PyErr_SetString(PyExc_SystemError, "invalid sequence type, this is a bug");
    return nullptr;
  }
  const int count = access->count(owner);
  // Negative positions count from the end: with 4 items, -1 becomes 3 and -4 becomes 0, while -5
  // becomes -1 and is rejected below.
  if (index < 0) {
    index += count;
  }
  // The range test runs on the wide type before the cast to int, so a huge index cannot wrap round
  // to a valid one.
  PyObjectPlus *item = index >= 0 && index < count ? access->at(owner, int(index)) : nullptr;
  if (item == nullptr) {
    PyErr_SetString(PyExc_IndexError, "seq[i]: index out of range");
    return nullptr;
  }
  return item->SharedProxy();
}

/* Borrowed; null without an error when nothing has that name. */
PyObjectPlus *item_by_name(PyObject *self, PyObjectPlus *owner, const char *name)
{
  const DV_PythonSeqAccess *access = access_of(self);
  return access != nullptr ? access->named(owner, name) : nullptr;
}

Py_ssize_t seq_length(PyObject *self)
{
  PyObjectPlus *owner = owner_of(self);
  if (owner == nullptr) {
    PyErr_SetString(PyExc_SystemError, "len(seq): " SCRIPT_FREED_TEXT);
    // Python reads -1 from a length slot as failure, with the exception already set.
    return -1;
  }
  const DV_PythonSeqAccess *access = access_of(self);
  if (access == nullptr) {
    PyErr_SetString(PyExc_SystemError, "invalid type, internal error");
    return -1;
  }
  return access->count(owner);
}

PyObject *seq_subscript(PyObject *self, PyObject *key)
{
  PyObjectPlus *owner = owner_of(self);
  if (owner == nullptr) {
    PyErr_SetString(PyExc_SystemError, "val = seq[key], DV_PythonSeq: " SCRIPT_FREED_TEXT);
    return nullptr;
  }
  if (PyLong_Check(key)) {
    const Py_ssize_t index = PyLong_AsSsize_t(key);
    // -1 is also a valid index, so only a pending error shows that the number did not fit.
    // seq[10**30] then raises IndexError instead of OverflowError.
    if (index == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_SetString(PyExc_IndexError, "seq[i]: index out of range");
      return nullptr;
    }
    return item_by_position(self, index);
  }
  if (PyUnicode_Check(key)) {
    const char *name = PyUnicode_AsUTF8(key);
    // A string that cannot be encoded as UTF-8, such as one with a lone surrogate, has already set
    // its own exception.
    if (name == nullptr) {
      return nullptr;
    }
    PyObjectPlus *item = item_by_name(self, owner, name);
    if (item == nullptr) {
      PyErr_Format(PyExc_KeyError, "requested item \"%s\" does not exist", name);
      return nullptr;
    }
    return item->SharedProxy();
  }
  PyErr_SetString(PyExc_TypeError, "expected a string or an index");
  return nullptr;
}

// Follows the Python slot convention: 1 for found, 0 for not found, -1 for an exception. Only
// names can be tested, not items.
int seq_contains(PyObject *self, PyObject *key)
{
  PyObjectPlus *owner = owner_of(self);
  if (owner == nullptr) {
    PyErr_SetString(PyExc_SystemError, "key in seq, DV_PythonSeq: " SCRIPT_FREED_TEXT);
    return -1;
  }
  if (!PyUnicode_Check(key)) {
    PyErr_SetString(PyExc_SystemError, "key in seq, DV_PythonSeq: key must be a string");
    return -1;
  }
  const char *name = PyUnicode_AsUTF8(key);
  if (name == nullptr) {
    return -1;
  }
  return item_by_name(self, owner, name) != nullptr ? 1 : 0;
}

PyObject *seq_get(PyObject *self, PyObject *args)
{
  const char *name;
  PyObject *fallback = Py_None;
  if (!PyArg_ParseTuple(args, "s|O:get", &name, &fallback)) {
    return nullptr;
  }
  PyObjectPlus *owner = owner_of(self);
  // Unlike a subscript, a freed owner raises nothing here and gives the fallback, just as an
  // unknown name does.
  PyObjectPlus *item = owner != nullptr ? item_by_name(self, owner, name) : nullptr;
  if (item != nullptr) {
    return item->SharedProxy();
  }
  // The fallback is borrowed from the argument tuple or is None, so the caller needs a reference
  // of its own.
  return Py_NewRef(fallback);
}

PyObject *seq_iter(PyObject *self)
{
  if (owner_of(self) == nullptr) {
    PyErr_SetString(PyExc_SystemError, "for i in seq: " SCRIPT_FREED_TEXT);
    return nullptr;
  }
  /* A nested loop over the same object gets a fresh view, so both loops see every item. */
  if (seq(self)->position == -1) {
    seq(self)->position = 0;
    return Py_NewRef(self);
  }
  PyObject *fresh = DV_PythonSeq::Create(seq(self)->owner, seq(self)->kind);
  if (fresh != nullptr) {
    // Create leaves the new view marked idle, so it must be put at the first item before Python
    // steps through it.
    seq(fresh)->position = 0;
  }
  return fresh;
}

PyObject *seq_next(PyObject *self)
{
  // The position is checked against the current count at each step, so a list that shrinks during
  // the loop ends it early.
  PyObject *item = item_by_position(self, seq(self)->position);
  if (item == nullptr) {
    // Marks the view idle again, so the next loop can reuse it. A loop left by break skips this,
    // and the next one gets a fresh view.
    seq(self)->position = -1;
    // Replaces the IndexError raised at the end of the list with the exception that ends a Python
    // loop.
    PyErr_SetString(PyExc_StopIteration, "iterator at end");
    return nullptr;
  }
  seq(self)->position++;
  return item;
}

PyObject *seq_compare(PyObject *a, PyObject *b, int op)
{
  if (op != Py_EQ && op != Py_NE) {
    if (op < Py_LT || op > Py_GE) {
      PyErr_BadArgument();
      return nullptr;
    }
    Py_RETURN_NOTIMPLEMENTED;
  }
  PyTypeObject *type = DV_PythonSeq::ScriptType();
  // Equality means the same kind and the same owner proxy; the loop position plays no part.
  const bool same = Py_TYPE(a) == type && Py_TYPE(b) == type && seq(a)->kind == seq(b)->kind &&
                    seq(a)->owner == seq(b)->owner;
  // For !=, the second part is false, so two different views give false == false, which is true.
  return PyBool_FromLong(same == (op == Py_EQ));
}

PyObject *seq_repr(PyObject *self)
{
  const Py_ssize_t count = seq_length(self);
  if (count < 0) {
    return nullptr;
  }
  PyObject *list = PyList_New(0);
  for (Py_ssize_t i = 0; list != nullptr && i < count; i++) {
    PyObject *item = item_by_position(self, i);
    if (item == nullptr || PyList_Append(list, item) != 0) {
      // Clearing the list sets it to null, which ends the loop and marks the failure for the test
      // below.
      Py_CLEAR(list);
    }
    // The list holds its own reference after the append, so this one is dropped on success and
    // failure alike; item may be null.
    Py_XDECREF(item);
  }
  if (list == nullptr) {
    return nullptr;
  }
  PyObject *text = PyObject_Repr(list);
  Py_DECREF(list);
  return text;
}

void seq_dealloc(PyObject *self)
{
  Py_XDECREF(seq(self)->owner);
  PyObject_Free(self);
}

PyMethodDef seq_methods[] = {
    {"get", seq_get, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Slots are filled by position: length is first and contains is eighth. The item slot stays null,
// so integer subscripts go through the mapping table.
PySequenceMethods seq_as_sequence = {
    seq_length, nullptr, nullptr,      nullptr, nullptr,
    nullptr,    nullptr, seq_contains, nullptr, nullptr,
};

PyMappingMethods seq_as_mapping = {seq_length, seq_subscript, nullptr};

} // namespace

PyTypeObject *DV_PythonSeq::ScriptType()
{
  static PyTypeObject type;
  // The static type starts zeroed, so a null name marks the first call and the slots are filled
  // once.
  if (type.tp_name == nullptr) {
    type.ob_base.ob_base.ob_refcnt = 1;
    type.tp_name = "DV_PythonSeq";
    type.tp_basicsize = sizeof(DV_PythonSeq);
    type.tp_dealloc = seq_dealloc;
    type.tp_repr = seq_repr;
    type.tp_as_sequence = &seq_as_sequence;
    type.tp_as_mapping = &seq_as_mapping;
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_richcompare = seq_compare;
    type.tp_iter = seq_iter;
    type.tp_iternext = seq_next;
    type.tp_methods = seq_methods;
    // Must come after the slots are set, because it derives the type's inherited and lookup data
    // from them.
    PyType_Ready(&type);
  }
  return &type;
}

PyObject *DV_PythonSeq::Create(PyObject *owner, short kind)
{
  DV_PythonSeq *self = PyObject_New(DV_PythonSeq, ScriptType());
  if (self == nullptr) {
    return nullptr;
  }
  // PyObject_New fills in only the object header, so owner, kind and position must all be set
  // here. The view keeps its owner's proxy alive until seq_dealloc.
  self->owner = Py_NewRef(owner);
  self->kind = kind;
  // -1 means that no loop is using the view; seq_iter tests for it.
  self->position = -1;
  return reinterpret_cast<PyObject *>(self);
}

void DV_PythonSeq::SetKindAccess(short kind, const DV_PythonSeqAccess *access)
{
  // A kind out of range is ignored silently. The table's address is stored, not a copy, so it must
  // outlive its use by the views.
  if (kind >= 0 && kind < DV_SEQ_KIND_COUNT) {
    kind_access[kind] = access;
  }
}
