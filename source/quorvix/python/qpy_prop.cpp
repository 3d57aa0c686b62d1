/* The property wrappers: qpy_prop (one property of one pointer), qpy_prop_array (boolean, int
 * and float arrays and the sub-arrays of multi-dimensional ones) and qpy_prop_collection
 * (collections of structs, with their API struct's members and the bulk foreach transfer). */
#include "qpy_intern.h"
#include "qpy_script_modules.h"

#include "RNA_access.h"
#include "rna_internal.h"
#include "rna_internal_types.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"

#include "report_types.h"

#include <cstdio>
#include <cstring>
#include <string>

// Exposes struct properties to Python through three static types that share one object layout: a
// pointer, a property and, for sub-arrays, a dimension and an offset. pyrna_prop_wrap readies the
// types, picks one by the kind of property and links the new wrapper to the owner of its data;
// prop_dealloc unlinks it. Item reads and writes go from the Python slots through a freed check to
// the RNA accessors, and array writes end with prop_update. Iteration walks a list built up front,
// while lengths and lookups ask the property again at each call.
PyTypeObject qpy_prop_Type;
PyTypeObject qpy_prop_array_Type;
PyTypeObject qpy_prop_collection_Type;

namespace
{

// A plain cast that checks nothing: the object has to be an instance of one of the three types or
// of a subclass, which begin with the same QPy_PropertyRNA fields.
QPy_PropertyRNA *as_prop(PyObject *object)
{
  return reinterpret_cast<QPy_PropertyRNA *>(object);
}

// Gives messages and repr a printable name even when the pointer carries no type.
const char *struct_id(const PointerRNA *ptr)
{
  return ptr->type ? RNA_struct_identifier_get(ptr->type) : "<unknown>";
}

// True means the wrapper may not be used: its link was marked freed, with ReferenceError set, or
// qpy_thread_refused answered true. The caller then returns its own failure value (nullptr or -1)
// at once, since self->ptr may point at released memory.
bool prop_freed(QPy_PropertyRNA *self)
{
  return qpy_owner_link_check(&self->owner, "qpy_prop");
}

// Runs the property's update with the current context. Writers call it once the value is stored:
// array_element_assign for a single element, array_ass_subscript once for a whole slice.
void prop_update(QPy_PropertyRNA *self)
{
  RNA_property_update_in_context(qpy_current_context_get(), &self->ptr, self->prop);
}

/* ---- qpy_prop ---- */

void prop_dealloc(PyObject *object)
{
  // The link is part of the object itself, so it must leave the owner's list before the memory is
  // released; otherwise a later free of the data would write its mark into memory that is gone.
  qpy_owner_link_remove(&as_prop(object)->owner);
  Py_TYPE(object)->tp_free(object);
}

// The table is indexed by the enum value, so its order must follow PropertyType. A value outside 0
// to 6 gives nullptr, which prop_repr turns into SystemError.
const char *prop_type_name(PropertyType type)
{
  static const char *names[] = {"boolean", "int",     "float",     "string",
                                "enum",    "pointer", "collection"};
  return int(type) >= 0 && int(type) <= 6 ? names[type] : nullptr;
}

// Builds text such as <qpy_float[3], S.p> for an array of three floats p in a struct S. The count
// appears for collections and arrays, and a pointer whose target has a name adds that name in
// brackets and quotes.
PyObject *prop_repr(PyObject *object)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  const PropertyType type = RNA_property_value_type(self->prop);
  const char *type_name = prop_type_name(type);
  if (!type_name) {
    PyErr_SetString(PyExc_SystemError, "could not use property type, internal error");
    return nullptr;
  }
  std::string text = type_name;
  char count[32] = "";
  if (type == PROP_COLLECTION) {
    snprintf(count, sizeof(count), "[%d]", RNA_property_collection_count(&self->ptr, self->prop));
  } else if (RNA_property_is_array(self->prop)) {
    snprintf(count, sizeof(count), "[%d]", pyrna_prop_array_length(self));
  }
  text += count;
  if (type == PROP_POINTER) {
    PointerRNA target = RNA_property_pointer_read(&self->ptr, self->prop);
    char fixed[256];
    // The name comes back in fixed when it fits there and in a new block otherwise, which is why
    // it is freed below only when it differs from fixed. A null target skips the lookup and falls
    // through to the plain form.
    char *name = target.data ? RNA_struct_name_read_alloc(&target, fixed, sizeof(fixed)) : nullptr;
    if (name) {
      PyObject *result = PyUnicode_FromFormat("<qpy_%.200s, %.200s.%.200s(\"%.200s\")>",
                                              text.c_str(), struct_id(&self->ptr),
                                              RNA_property_identifier_get(self->prop), name);
      if (name != fixed) {
        MEM_free_block(name);
      }
      return result;
    }
  }
  return PyUnicode_FromFormat("<qpy_%.200s, %.200s.%.200s>", text.c_str(), struct_id(&self->ptr),
                              RNA_property_identifier_get(self->prop));
}

// Mixes the same two pointers that prop_richcmp compares, so that wrappers which compare equal
// also hash equal. Changing one of the two functions means changing the other.
Py_hash_t prop_hash(PyObject *object)
{
  QPy_PropertyRNA *self = as_prop(object);
  Py_hash_t x = self->ptr.data ? _Py_HashPointer(self->ptr.data) : 0;
  x ^= _Py_HashPointer(self->prop);
  // Python reserves -1 as the error result of a hash, so that value is moved to -2.
  return x == -1 ? -2 : x;
}

// Equality is identity of data and property, not of the values behind them: two wrappers made
// separately for the same property are equal. Only addresses are compared, so no data is read
// here.
PyObject *prop_richcmp(PyObject *a, PyObject *b, int op)
{
  const bool same = QPy_PropertyRNA_Check(a) && QPy_PropertyRNA_Check(b) &&
                    as_prop(a)->prop == as_prop(b)->prop &&
                    as_prop(a)->ptr.data == as_prop(b)->ptr.data;
  return qpy_identity_compare(same, op);
}

// Takes an existing wrapper as its single argument. For the three built-in types the result is
// made by pyrna_prop_wrap, so its type follows the property and not the type that was called; a
// subclass gets an instance of itself with the source's fields copied.
PyObject *prop_new(PyTypeObject *type, PyObject *args, PyObject *)
{
  PyObject *base = nullptr;
  if (!PyArg_ParseTuple(args, "O!:Base QPy_PropertyRNA", &qpy_prop_Type, &base)) {
    return nullptr;
  }
  QPy_PropertyRNA *src = as_prop(base);
  if (type == &qpy_prop_Type || type == &qpy_prop_array_Type || type == &qpy_prop_collection_Type) {
    return pyrna_prop_wrap(&src->ptr, src->prop);
  }
  QPy_PropertyRNA *self = as_prop(type->tp_alloc(type, 0));
  if (!self) {
    return nullptr;
  }
  self->ptr = src->ptr;
  self->prop = src->prop;
  self->arraydim = src->arraydim;
  self->arrayoffset = src->arrayoffset;
  // The copy needs a link of its own: the owner's list holds wrappers one by one, and prop_dealloc
  // removes this one when the object dies.
  qpy_owner_link_add(&self->owner, src->ptr.owner_id, src->ptr.data, src->prop);
  return reinterpret_cast<PyObject *>(self);
}

PyObject *prop_path_from_id(PyObject *object, PyObject *)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  // The path is a new block that belongs to this method. PyUnicode_FromString copies the
  // characters, so the block can be released straight after.
  char *path = RNA_path_from_id_to_property_build(&self->ptr, self->prop);
  if (!path) {
    PyErr_Format(PyExc_TypeError,
                 "%.200s.%.200s.path_from_id() does not support path creation for this type",
                 struct_id(&self->ptr), RNA_property_identifier_get(self->prop));
    return nullptr;
  }
  PyObject *result = PyUnicode_FromString(path);
  MEM_free_block(path);
  return result;
}

// Ignores a null or non-dict argument, so callers can pass a type's dictionary unchecked. The keys
// from PyDict_Next are borrowed, and the list takes its own references to them.
void append_dict_keys(PyObject *list, PyObject *dict)
{
  if (!dict || !PyDict_Check(dict)) {
    return;
  }
  PyObject *key, *value;
  Py_ssize_t pos = 0;
  while (PyDict_Next(dict, &pos, &key, &value)) {
    PyList_Append(list, key);
  }
}

PyObject *prop_dir(PyObject *object, PyObject *)
{
  QPy_PropertyRNA *self = as_prop(object);
  PyObject *list = PyList_New(0);
  if (!list) {
    return nullptr;
  }
  PyTypeObject *type = Py_TYPE(object);
  // Only subclasses contribute dictionary names; for the three built-in types the list holds just
  // the API members added below, and stays empty for a property without an API struct.
  if (type != &qpy_prop_Type && type != &qpy_prop_array_Type && type != &qpy_prop_collection_Type) {
    PyObject *dict = PyObject_GenericGetDict(object, nullptr);
    if (dict) {
      append_dict_keys(list, dict);
      Py_DECREF(dict);
    } else {
      // An instance without a dictionary is no failure here. The pending exception has to be
      // cleared, because returning a list with an error still set would make Python raise
      // SystemError.
      PyErr_Clear();
    }
    append_dict_keys(list, type->tp_dict);
  }
  PointerRNA api;
  // A collection can have an API struct with methods and properties of its own. They are listed
  // here because collection_getattro resolves them by name and they are in no Python dictionary.
  if (RNA_property_value_type(self->prop) == PROP_COLLECTION &&
      RNA_property_collection_api_pointer(&self->ptr, self->prop, &api)) {
    for (Link *link = static_cast<Link *>(RNA_struct_methods_list(api.type)->first); link;
         link = link->next) {
      // The list is walked through its Link headers, so this cast relies on a method's list link
      // being at its very start.
      MethodRNA *method = reinterpret_cast<MethodRNA *>(link);
      PyObject *name = PyUnicode_FromString(RNA_method_identifier_get(method));
      PyList_Append(list, name);
      Py_DECREF(name);
    }
    CollectionIterator iter;
    PointerRNA type_ptr;
    // The struct type is itself wrapped as data of type RNA_Struct, so that its properties can be
    // walked like any other collection.
    RNA_pointer_make(nullptr, &RNA_Struct, api.type, &type_ptr);
    RNA_collection_begin(&type_ptr, "properties", &iter);
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      char fixed[256];
      char *name = RNA_struct_name_read_alloc(&iter.ptr, fixed, sizeof(fixed));
      if (name) {
        PyObject *text = PyUnicode_FromString(name);
        PyList_Append(list, text);
        Py_DECREF(text);
        if (name != fixed) {
          MEM_free_block(name);
        }
      }
    }
    RNA_property_collection_finish(&iter);
  }
  return list;
}

PyMethodDef prop_methods[] = {
    {"path_from_id", prop_path_from_id, METH_NOARGS, "The data path from the data block."},
    {"__dir__", prop_dir, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

/* ---- qpy_prop_array ---- */

Py_ssize_t array_length(PyObject *object)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return -1;
  }
  return pyrna_prop_array_length(self);
}

// Number of dimensions of the whole property, not of the sub-array that self may stand for. The
// accessor fills at most the three lengths this buffer has room for, and they are dropped here.
int total_dims(QPy_PropertyRNA *self)
{
  int dims[3];
  return RNA_property_array_dims(&self->ptr, self->prop, dims);
}

// The index counts within this wrapper's own dimension. With length 3, -1 becomes 2, while -4
// becomes -1 and raises IndexError. The result is a number or bool at the last dimension and a
// sub-array wrapper before it.
PyObject *array_item(PyObject *object, Py_ssize_t index)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  const int length = pyrna_prop_array_length(self);
  if (index < 0) {
    index += length;
  }
  if (index < 0 || index >= length) {
    PyErr_Format(PyExc_IndexError, "qpy_prop_array[index]: index %zd out of range", index);
    return nullptr;
  }
  return pyrna_py_from_array_index(self, &self->ptr, self->prop, int(index));
}

/* A whole one-dimensional array into ints or floats, on the stack up to 32 elements. */
struct ArrayBuffer {
  int stack_i[32];
  float stack_f[32];
  // The pointers start at the object's own stack arrays, and the destructor frees a pointer only
  // if it was moved away from them. A copy of the object would point into the original's arrays,
  // so it must be used in place.
  int *ints = stack_i;
  float *floats = stack_f;
  ~ArrayBuffer()
  {
    if (ints != stack_i) {
      MEM_free_block(ints);
    }
    if (floats != stack_f) {
      MEM_free_block(floats);
    }
  }
  // Fills floats for a float property and ints for boolean and int ones; the other pointer stays
  // on the stack. The accessors write the whole array, so length must be its full element count.
  // Use it once per buffer: a second large read would replace the block that the destructor is to
  // free.
  void read(PointerRNA *ptr, PropertyRNA *prop, int length)
  {
    const PropertyType type = RNA_property_value_type(prop);
    if (type == PROP_FLOAT) {
      if (length > 32) {
        floats = static_cast<float *>(MEM_alloc_block(sizeof(float) * length, "qpy array read"));
      }
      RNA_property_float_read_array(ptr, prop, floats);
    } else {
      if (length > 32) {
        ints = static_cast<int *>(MEM_alloc_block(sizeof(int) * length, "qpy array read"));
      }
      if (type == PROP_BOOLEAN) {
        RNA_property_boolean_read_array(ptr, prop, ints);
      } else {
        RNA_property_int_read_array(ptr, prop, ints);
      }
    }
  }
};

// Needs 0 <= start < stop <= length, which array_subscript and array_iter ensure before the call.
// A one-dimensional array is read in one go and then converted; with more dimensions each entry
// comes from pyrna_py_from_array_index and may be a sub-array.
PyObject *array_slice(QPy_PropertyRNA *self, int start, int stop)
{
  PyObject *list = PyList_New(stop - start);
  if (!list) {
    return nullptr;
  }
  if (total_dims(self) > 1) {
    for (int i = start; i < stop; i++) {
      PyObject *item = pyrna_py_from_array_index(self, &self->ptr, self->prop, i);
      if (!item) {
        // Slots not filled yet are null, which the list's deallocation accepts, so a partly built
        // list can simply be released.
        Py_DECREF(list);
        return nullptr;
      }
      PyList_SET_ITEM(list, i - start, item);
    }
    return list;
  }
  const PropertyType type = RNA_property_value_type(self->prop);
  if (type != PROP_BOOLEAN && type != PROP_INT && type != PROP_FLOAT) {
    Py_DECREF(list);
    PyErr_SetString(PyExc_TypeError, "not an array type");
    return nullptr;
  }
  ArrayBuffer buffer;
  buffer.read(&self->ptr, self->prop, RNA_property_array_count(&self->ptr, self->prop));
  for (int i = start; i < stop; i++) {
    PyObject *item = type == PROP_FLOAT     ? PyFloat_FromDouble(buffer.floats[i])
                     : type == PROP_BOOLEAN ? PyBool_FromLong(buffer.ints[i])
                                            : PyLong_FromLong(buffer.ints[i]);
    PyList_SET_ITEM(list, i - start, item);
  }
  return list;
}

// Integers are tried before slices, and other keys raise AttributeError. The slice result is a
// plain list of converted values, detached from the property except where its entries are
// sub-array wrappers.
PyObject *array_subscript(PyObject *object, PyObject *key)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  if (PyIndex_Check(key)) {
    const Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
    // -1 is also a valid index, so only a pending exception tells a failed conversion apart from
    // a[-1].
    if (index == -1 && PyErr_Occurred()) {
      return nullptr;
    }
    return array_item(object, index);
  }
  if (PySlice_Check(key)) {
    Py_ssize_t start, stop, step;
    if (PySlice_Unpack(key, &start, &stop, &step) < 0) {
      return nullptr;
    }
    if (step != 1) {
      PyErr_SetString(PyExc_TypeError, "qpy_prop_array[slice]: slice steps not supported with rna");
      return nullptr;
    }
    // Resolves negative and overlong bounds: with length 4, [-2:9] becomes start 2, stop 4 and
    // returns 2. For [3:1] it returns 0 and leaves stop below start, so the empty case has to end
    // here, before array_slice asks for a list of stop - start entries.
    const Py_ssize_t length =
        PySlice_AdjustIndices(pyrna_prop_array_length(self), &start, &stop, 1);
    if (length <= 0) {
      return PyList_New(0);
    }
    return array_slice(self, int(start), int(stop));
  }
  PyErr_SetString(PyExc_AttributeError, "qpy_prop_array[key]: invalid key, key must be an int");
  return nullptr;
}

// Stores one element and runs the update. The index is relative to self and already range-checked
// by array_ass_item; the value is converted in full before the write, so a failed conversion
// changes nothing.
int array_element_assign(QPy_PropertyRNA *self, int index, PyObject *value)
{
  // Only a wrapper at the last dimension holds single elements. With 4 x 4 elements, m[1] = v
  // stops here, because arraydim 0 + 1 is less than 2, while m[1][2] = v has arraydim 1 and goes
  // on.
  if (self->arraydim + 1 < total_dims(self)) {
    PyErr_SetString(PyExc_TypeError,
                    "qpy_prop_array[index] = value: assigning a sub-array is not supported");
    return -1;
  }
  // From here the index counts in the flat array: for m[1][2] in a 4 x 4 array the offset is 4, so
  // element 6 is written.
  index += self->arrayoffset;
  switch (RNA_property_value_type(self->prop)) {
  case PROP_BOOLEAN: {
    const long v = PyLong_Check(value) ? PyLong_AsLong(value) : -1;
    // Other types and integers too large for a long both arrive as -1, so one test refuses them
    // along with numbers such as 2. Any overflow error is cleared first, to leave the TypeError as
    // the one reported.
    if (v != 0 && v != 1) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, "expected True/False or 0/1");
      return -1;
    }
    RNA_property_boolean_write_index(&self->ptr, self->prop, index, int(v));
    break;
  }
  case PROP_INT: {
    const long v = PyLong_AsLong(value);
    if (v == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, "expected an int type");
      return -1;
    }
    int min, max;
    RNA_property_int_hard_range(&self->ptr, self->prop, &min, &max);
    // An integer beyond the hard range is clamped, not refused: with a range of 0 to 100, 250
    // stores 100. The clamp is done in long, before the narrowing to int.
    RNA_property_int_write_index(&self->ptr, self->prop, index,
                                 int(v < min   ? min
                                     : v > max ? max
                                               : v));
    break;
  }
  case PROP_FLOAT: {
    const double v = PyFloat_AsDouble(value);
    if (v == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, "expected a float type");
      return -1;
    }
    float fv = 0.0f;
    // The helper reports a refused number with -1, and fv is stored only after it has accepted the
    // value.
    if (pyrna_float_for_property(&self->ptr, self->prop, v, &fv, "") == -1) {
      return -1;
    }
    RNA_property_float_write_index(&self->ptr, self->prop, index, fv);
    break;
  }
  default:
    PyErr_SetString(PyExc_AttributeError, "not an array type");
    return -1;
  }
  prop_update(self);
  return 0;
}

// Python passes a null value for del a[i]; that is refused, since the array's length is fixed from
// here.
int array_ass_item(PyObject *object, Py_ssize_t index, PyObject *value)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return -1;
  }
  const int length = pyrna_prop_array_length(self);
  if (index < 0) {
    index += length;
  }
  if (index < 0 || index >= length) {
    PyErr_SetString(PyExc_IndexError, "qpy_prop_array[index] = value: index out of range");
    return -1;
  }
  if (!value) {
    PyErr_SetString(PyExc_TypeError, "qpy_prop_array[index]: deleting items is not supported");
    return -1;
  }
  return array_element_assign(self, int(index), value);
}

// Builds the new contents of the whole array in a buffer and stores them in one write. An item
// that fails to convert ends the method before the write, so no partial slice reaches the
// property. The update is left to array_ass_subscript.
int array_slice_assign(QPy_PropertyRNA *self, int start, int stop, PyObject *value)
{
  if (!value) {
    PyErr_SetString(PyExc_TypeError, "qpy_prop_array[slice] = value: deleting with list types is "
                                     "not supported by qpy_struct.");
    return -1;
  }
  // Gives a list or tuple that can be indexed directly, and a new reference that every later exit
  // has to release. Other iterables are expanded into a list first.
  PyObject *seq = PySequence_Fast(value, "qpy_prop_array[slice] = value: assignment is not a "
                                         "sequence type");
  if (!seq) {
    return -1;
  }
  if (PySequence_Fast_GET_SIZE(seq) != stop - start) {
    Py_DECREF(seq);
    PyErr_SetString(PyExc_TypeError,
                    "qpy_prop_array[slice] = value: resizing qpy_struct arrays isn't supported.");
    return -1;
  }
  const int length = RNA_property_array_count(&self->ptr, self->prop);
  const PropertyType type = RNA_property_value_type(self->prop);
  if (type != PROP_BOOLEAN && type != PROP_INT && type != PROP_FLOAT) {
    Py_DECREF(seq);
    PyErr_SetString(PyExc_TypeError, "not an array type");
    return -1;
  }
  ArrayBuffer buffer;
  // The write below covers the full array, so a partial slice first loads the current values: for
  // [1:3] of four elements, 0 and 3 are written back as they were. A full slice replaces each
  // element and only needs room, on the stack up to 32 and in a block beyond.
  if (start != 0 || stop != length) {
    buffer.read(&self->ptr, self->prop, length);
  } else if (length > 32) {
    if (type == PROP_FLOAT) {
      buffer.floats = static_cast<float *>(MEM_alloc_block(sizeof(float) * length, "qpy slice"));
    } else {
      buffer.ints = static_cast<int *>(MEM_alloc_block(sizeof(int) * length, "qpy slice"));
    }
  }
  int imin = 0, imax = 0;
  if (type == PROP_INT) {
    RNA_property_int_hard_range(&self->ptr, self->prop, &imin, &imax);
  }
  // Conversion errors are left pending and end the loop through its condition, so the results of
  // the calls inside need no separate check. Items are counted from 0 and buffer positions from
  // start, hence i - start.
  for (int i = start; i < stop && !PyErr_Occurred(); i++) {
    PyObject *item = PySequence_Fast_GET_ITEM(seq, i - start);
    if (type == PROP_FLOAT) {
      const double v = PyFloat_AsDouble(item);
      if (!(v == -1.0 && PyErr_Occurred())) {
        pyrna_float_for_property(&self->ptr, self->prop, v, &buffer.floats[i], "");
      }
    } else {
      const long v = PyLong_AsLong(item);
      // Int values are clamped to the hard range read once before the loop, as in
      // array_element_assign.
      buffer.ints[i] = type == PROP_INT ? int(v < imin ? imin : v > imax ? imax : v) : int(v);
    }
  }
  Py_DECREF(seq);
  if (PyErr_Occurred()) {
    return -1;
  }
  if (type == PROP_FLOAT) {
    RNA_property_float_write_array(&self->ptr, self->prop, buffer.floats);
  } else if (type == PROP_BOOLEAN) {
    RNA_property_boolean_write_array(&self->ptr, self->prop, buffer.ints);
  } else {
    RNA_property_int_write_array(&self->ptr, self->prop, buffer.ints);
  }
  return 0;
}

// Checks that the property is editable before it looks at the key, so a read-only array gives the
// same AttributeError for an index and for a slice.
int array_ass_subscript(PyObject *object, PyObject *key, PyObject *value)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return -1;
  }
  if (!RNA_property_editable_flag(&self->ptr, self->prop)) {
    PyErr_Format(PyExc_AttributeError,
                 "qpy_prop_collection: attribute \"%.200s\" from \"%.200s\" is read-only",
                 RNA_property_identifier_get(self->prop), struct_id(&self->ptr));
    return -1;
  }
  int done;
  if (PyIndex_Check(key)) {
    const Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (index == -1 && PyErr_Occurred()) {
      return -1;
    }
    // Returns directly because array_element_assign has already run the update; passing through
    // the end of this method would run it twice.
    return array_ass_item(object, index, value);
  }
  if (PySlice_Check(key)) {
    Py_ssize_t start, stop, step;
    if (PySlice_Unpack(key, &start, &stop, &step) < 0) {
      return -1;
    }
    const Py_ssize_t length = PySlice_AdjustIndices(
        RNA_property_array_count(&self->ptr, self->prop), &start, &stop, step);
    // An empty slice such as [2:2] succeeds here with no write and no update. A step other than 1
    // is still refused when the slice is empty.
    if (length <= 0 && step == 1) {
      return 0;
    }
    if (step != 1) {
      PyErr_SetString(PyExc_TypeError, "slice steps not supported with rna");
      return -1;
    }
    done = array_slice_assign(self, int(start), int(stop), value);
  } else {
    PyErr_SetString(PyExc_AttributeError, "invalid key, key must be an int");
    return -1;
  }
  if (done == 0) {
    prop_update(self);
  }
  return done;
}

// Without this slot, the in operator would fall back to iterating and comparing Python objects;
// here the values are compared in pyrna_array_contains.
int array_contains(PyObject *object, PyObject *value)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return -1;
  }
  return pyrna_array_contains(&self->ptr, self->prop, value);
}

/* Iteration over a list taken when it starts. */
PyObject *list_iter(PyObject *list)
{
  // Passes a failed list through with its exception pending. Otherwise it consumes the caller's
  // reference: the iterator holds its own, so the list lives as long as the iteration.
  if (!list) {
    return nullptr;
  }
  PyObject *iter = PyObject_GetIter(list);
  Py_DECREF(list);
  return iter;
}

// The values are converted when iteration starts, so later writes to a one-dimensional array don't
// show up in a running loop. The empty array is handled apart, as array_slice expects at least one
// element.
PyObject *array_iter(PyObject *object)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  const int length = pyrna_prop_array_length(self);
  return list_iter(length > 0 ? array_slice(self, 0, length) : PyList_New(0));
}

// Present on arrays under both foreach names just to raise a TypeError that says where the calls
// do work, instead of an AttributeError for a missing name.
PyObject *array_foreach(PyObject *, PyObject *)
{
  PyErr_SetString(PyExc_TypeError, "foreach_get/foreach_set: not supported on an array property, "
                                   "only on collections");
  return nullptr;
}

PyMethodDef array_methods[] = {
    {"foreach_get", array_foreach, METH_VARARGS, nullptr},
    {"foreach_set", array_foreach, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Both tables are empty until qpy_prop_types_ready fills them, and stay in use by the type for as
// long as it exists, so they need static storage.
PySequenceMethods array_as_sequence = {};
PyMappingMethods array_as_mapping = {};

/* ---- qpy_prop_collection ---- */

Py_ssize_t collection_length(PyObject *object)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return -1;
  }
  return RNA_property_collection_count(&self->ptr, self->prop);
}

// Returns a wrapper of the item, not a copy of its data. The range check catches a bad index with
// IndexError, and the lookup's own failure is reported separately with its index.
PyObject *collection_item(PyObject *object, Py_ssize_t index)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  if (index < 0) {
    index += RNA_property_collection_count(&self->ptr, self->prop);
  }
  const int count = RNA_property_collection_count(&self->ptr, self->prop);
  if (index < 0 || index >= count) {
    PyErr_Format(PyExc_IndexError, "qpy_prop_collection[index]: index %zd out of range", index);
    return nullptr;
  }
  PointerRNA item;
  if (!RNA_property_collection_find_by_index(&self->ptr, self->prop, int(index), &item)) {
    PyErr_Format(PyExc_IndexError, "qpy_prop_collection[index]: index %d could not be found",
                 int(index));
    return nullptr;
  }
  return pyrna_struct_wrap(&item);
}

// Strings look up by name and raise KeyError, integers by position and raise IndexError, and
// slices give a list of wrappers. Other key types raise TypeError with the name of their type.
PyObject *collection_subscript(PyObject *object, PyObject *key)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  if (PyUnicode_Check(key)) {
    const char *name = qpy_key_text(key);
    PointerRNA item;
    if (name && RNA_property_collection_find_by_name(&self->ptr, self->prop, name, &item)) {
      return pyrna_struct_wrap(&item);
    }
    // A string from which qpy_key_text gets no text can't be printed with %s, so the message falls
    // back to the key's repr.
    if (name) {
      PyErr_Format(PyExc_KeyError, "qpy_prop_collection[key]: key \"%.200s\" not found", name);
    } else {
      PyErr_Format(PyExc_KeyError, "qpy_prop_collection[key]: key %R not found", key);
    }
    return nullptr;
  }
  if (PyIndex_Check(key)) {
    const Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (index == -1 && PyErr_Occurred()) {
      return nullptr;
    }
    return collection_item(object, index);
  }
  if (PySlice_Check(key)) {
    Py_ssize_t start, stop, step;
    if (PySlice_Unpack(key, &start, &stop, &step) < 0) {
      return nullptr;
    }
    if (step != 1) {
      PyErr_SetString(PyExc_TypeError,
                      "qpy_prop_collection[slice]: slice steps not supported with rna");
      return nullptr;
    }
    const Py_ssize_t length = PySlice_AdjustIndices(
        RNA_property_collection_count(&self->ptr, self->prop), &start, &stop, 1);
    PyObject *list = PyList_New(0);
    // The condition also ends the loop when the list could not be made, and when the adjusted
    // slice is empty, as for [3:1]. Each item is looked up afresh by its index.
    for (Py_ssize_t i = start; list && length > 0 && i < stop; i++) {
      PointerRNA item;
      if (!RNA_property_collection_find_by_index(&self->ptr, self->prop, int(i), &item)) {
        Py_CLEAR(list);
        PyErr_SetString(PyExc_RuntimeError, "error getting an rna struct from a collection");
        break;
      }
      PyObject *wrapper = pyrna_struct_wrap(&item);
      if (!wrapper) {
        Py_CLEAR(list);
        break;
      }
      PyList_Append(list, wrapper);
      // PyList_Append takes its own reference, unlike PyList_SET_ITEM in array_slice, so the one
      // from pyrna_struct_wrap has to be dropped here.
      Py_DECREF(wrapper);
    }
    return list;
  }
  PyErr_Format(PyExc_TypeError,
               "qpy_prop_collection[key]: invalid key, must be a string or an int instead of "
               "%.200s instance.",
               Py_TYPE(key)->tp_name);
  return nullptr;
}

// Membership tests names only. A non-string key raises TypeError instead of answering false, and a
// string without usable text counts as absent.
int collection_contains(PyObject *object, PyObject *key)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return -1;
  }
  if (!PyUnicode_Check(key)) {
    PyErr_SetString(PyExc_TypeError, "qpy_prop_collection.__contains__: expected a string");
    return -1;
  }
  const char *name = qpy_key_text(key);
  if (!name) {
    return 0;
  }
  PointerRNA item;
  return RNA_property_collection_find_by_name(&self->ptr, self->prop, name, &item) ? 1 : 0;
}

// Resolves a name first as a property of the collection's API struct, then as one of its callable
// methods, and last as an ordinary Python attribute. An API member therefore hides a method of the
// same name from collection_methods, such as add or remove.
PyObject *collection_getattro(PyObject *object, PyObject *pyname)
{
  QPy_PropertyRNA *self = as_prop(object);
  const char *name = PyUnicode_AsUTF8(pyname);
  if (!name) {
    return nullptr;
  }
  PointerRNA api;
  // Names with a leading underscore skip the API lookup, so special names reach Python's own
  // lookup. The freed mark is read without raising: on a freed collection ordinary attributes
  // still resolve, and self->ptr is left alone.
  if (name[0] != '_' && !self->owner.freed &&
      RNA_property_collection_api_pointer(&self->ptr, self->prop, &api)) {
    PropertyRNA *prop = RNA_struct_lookup_property(&api, name);
    if (prop) {
      return pyrna_prop_to_py(&api, prop);
    }
    MethodRNA *method = RNA_struct_find_method(&api, name);
    if (method && RNA_method_has_call(method)) {
      PyObject *wrapper = pyrna_struct_wrap(&api);
      if (!wrapper) {
        return nullptr;
      }
      PyObject *bound = pyrna_method_wrap(wrapper, method);
      Py_DECREF(wrapper);
      return bound;
    }
  }
  return PyObject_GenericGetAttr(object, pyname);
}

// Can set only properties of the API struct. Deletion, names with a leading underscore, freed data
// and unknown names all end in the same AttributeError, and nothing is ever stored on the wrapper
// itself.
int collection_setattro(PyObject *object, PyObject *pyname, PyObject *value)
{
  QPy_PropertyRNA *self = as_prop(object);
  const char *name = PyUnicode_AsUTF8(pyname);
  if (!name) {
    return -1;
  }
  PointerRNA api;
  if (value && name[0] != '_' && !self->owner.freed &&
      RNA_property_collection_api_pointer(&self->ptr, self->prop, &api)) {
    PropertyRNA *prop = RNA_struct_lookup_property(&api, name);
    if (prop) {
      return pyrna_py_to_prop(&api, prop, nullptr, nullptr, value,
                              "QPy_PropertyRNA - Attribute (setattr):");
    }
  }
  PyErr_Format(PyExc_AttributeError, "qpy_prop_collection: attribute \"%.200s\" not found", name);
  return -1;
}

// Collects wrappers for the items in iteration order. Also serves collection_iter, which passes
// nullptr for the unused argument just as Python does for METH_NOARGS.
PyObject *collection_values(PyObject *object, PyObject *)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  PyObject *list = PyList_New(0);
  CollectionIterator iter;
  RNA_property_collection_start(&self->ptr, self->prop, &iter);
  for (; list && iter.valid; RNA_property_collection_advance(&iter)) {
    PyObject *item = pyrna_struct_wrap(&iter.ptr);
    if (!item) {
      Py_CLEAR(list);
      break;
    }
    PyList_Append(list, item);
    Py_DECREF(item);
  }
  // Reached also after a failed wrap and when the list could not be created, so that each started
  // iterator is finished.
  RNA_property_collection_finish(&iter);
  return list;
}

// Loops run over the list from collection_values, so the RNA iterator is already finished before
// the first pass of the script's loop body.
PyObject *collection_iter(PyObject *object)
{
  return list_iter(collection_values(object, nullptr));
}

/* keys (kind 0) or items (kind 1). */
PyObject *collection_names(PyObject *object, int kind)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  PyObject *list = PyList_New(0);
  CollectionIterator iter;
  int unnamed = 0;
  RNA_property_collection_start(&self->ptr, self->prop, &iter);
  for (; list && iter.valid; RNA_property_collection_advance(&iter)) {
    // Empty entries are left out and don't advance the number used as a key below.
    if (!iter.ptr.data) {
      continue;
    }
    char fixed[256];
    char *name = RNA_struct_name_read_alloc(&iter.ptr, fixed, sizeof(fixed));
    PyObject *entry = nullptr;
    if (kind == 0) {
      if (name) {
        entry = PyUnicode_FromString(name);
      }
    } else {
      PyObject *wrapper = pyrna_struct_wrap(&iter.ptr);
      // An item without a name is keyed by its position among the items with data, because the
      // counter rises for named ones too. Items "A", unnamed and "B" give the keys "A", 1 and "B";
      // collection_keys leaves the unnamed one out.
      PyObject *key = name ? PyUnicode_FromString(name) : PyLong_FromLong(unnamed);
      // PyTuple_Pack takes its own references, so both originals are dropped whether or not the
      // pair was made. A failure clears the list, which ends the loop after the name has been
      // freed.
      entry = wrapper && key ? PyTuple_Pack(2, key, wrapper) : nullptr;
      Py_XDECREF(wrapper);
      Py_XDECREF(key);
      if (!entry) {
        Py_CLEAR(list);
      }
    }
    unnamed++;
    if (name && name != fixed) {
      MEM_free_block(name);
    }
    if (entry) {
      PyList_Append(list, entry);
      Py_DECREF(entry);
    }
  }
  RNA_property_collection_finish(&iter);
  return list;
}

PyObject *collection_keys(PyObject *object, PyObject *)
{
  return collection_names(object, 0);
}

PyObject *collection_items(PyObject *object, PyObject *)
{
  return collection_names(object, 1);
}

// The name lookup of collection_subscript without the KeyError: a missing name gives the second
// argument, or None when there is none.
PyObject *collection_get(PyObject *object, PyObject *args)
{
  QPy_PropertyRNA *self = as_prop(object);
  const char *key;
  PyObject *fallback = Py_None;
  if (!PyArg_ParseTuple(args, "s|O:get", &key, &fallback)) {
    return nullptr;
  }
  if (prop_freed(self)) {
    return nullptr;
  }
  PointerRNA item;
  if (RNA_property_collection_find_by_name(&self->ptr, self->prop, key, &item)) {
    return pyrna_struct_wrap(&item);
  }
  // The fallback is borrowed from the argument tuple or is None itself, while the caller expects a
  // reference of its own.
  Py_INCREF(fallback);
  return fallback;
}

// The collection signals that it can't append by leaving item without data, which is turned into
// TypeError here. On success the script gets a wrapper of the new item.
PyObject *collection_add(PyObject *object, PyObject *)
{
  QPy_PropertyRNA *self = as_prop(object);
  if (prop_freed(self)) {
    return nullptr;
  }
  PointerRNA item;
  RNA_property_collection_append(&self->ptr, self->prop, &item);
  if (!item.data) {
    PyErr_SetString(PyExc_TypeError,
                    "qpy_prop_collection.add(): not supported for this collection");
    return nullptr;
  }
  return pyrna_struct_wrap(&item);
}

PyObject *collection_remove(PyObject *object, PyObject *value)
{
  QPy_PropertyRNA *self = as_prop(object);
  const long index = PyLong_Check(value) ? PyLong_AsLong(value) : -1;
  // -1 doubles as the conversion's error value, so the pending exception decides. A non-integer
  // and a number too large for a long give the same TypeError.
  if (!PyLong_Check(value) || (index == -1 && PyErr_Occurred())) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "qpy_prop_collection.remove(): expected one int argument");
    return nullptr;
  }
  if (prop_freed(self)) {
    return nullptr;
  }
  if (!RNA_property_collection_remove_at(&self->ptr, self->prop, int(index))) {
    PyErr_SetString(PyExc_TypeError, "qpy_prop_collection.remove() not supported for this "
                                     "collection");
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyObject *collection_move(PyObject *object, PyObject *args)
{
  QPy_PropertyRNA *self = as_prop(object);
  int from, to;
  if (!PyArg_ParseTuple(args, "ii", &from, &to)) {
    // Replaces the parser's own message, for a wrong number of arguments as well as for wrong
    // types, with one that names the method.
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "qpy_prop_collection.move(): expected two ints as arguments");
    return nullptr;
  }
  if (prop_freed(self)) {
    return nullptr;
  }
  if (!RNA_property_collection_move_item(&self->ptr, self->prop, from, to)) {
    PyErr_SetString(PyExc_TypeError, "qpy_prop_collection.move() not supported for this "
                                     "collection");
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyMethodDef collection_methods[] = {
    {"foreach_get", pyrna_prop_collection_foreach_get, METH_VARARGS, nullptr},
    {"foreach_set", pyrna_prop_collection_foreach_set, METH_VARARGS, nullptr},
    {"keys", collection_keys, METH_NOARGS, nullptr},
    {"items", collection_items, METH_NOARGS, nullptr},
    {"values", collection_values, METH_NOARGS, nullptr},
    {"get", collection_get, METH_VARARGS, nullptr},
    {"add", collection_add, METH_NOARGS, nullptr},
    {"remove", collection_remove, METH_O, nullptr},
    {"move", collection_move, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PySequenceMethods collection_as_sequence = {};
PyMappingMethods collection_as_mapping = {};

// Fills the fields common to the three types and readies one of them. Type-specific slots must be
// set before the call, and a base must be ready before the types derived from it are.
int type_ready(PyTypeObject &t, const char *name, PyTypeObject *base)
{
  // Makes repeated calls harmless: pyrna_prop_wrap comes through here for each wrapper, and the
  // reference count and flags of a type in use must not be reset.
  if (t.tp_flags & Py_TPFLAGS_READY) {
    return 0;
  }
  // The type objects are defined without an initializer and start zeroed, so the count that a
  // static type normally gets from its head macro is set by hand.
  Py_SET_REFCNT(&t, 1);
  t.tp_name = name;
  t.tp_basicsize = sizeof(QPy_PropertyRNA);
  t.tp_dealloc = prop_dealloc;
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
  t.tp_base = base;
  // Only the root type gets these. PyType_Ready lets the derived types inherit the slots they
  // leave empty, and the methods are found through the base; hash and comparison are inherited
  // together, only while a type sets neither.
  if (!base) {
    t.tp_repr = prop_repr;
    t.tp_hash = prop_hash;
    t.tp_richcompare = prop_richcmp;
    t.tp_new = prop_new;
    t.tp_methods = prop_methods;
    t.tp_doc = "A property of a data-access struct.";
  }
  return PyType_Ready(&t);
}

} // namespace

// Turns one identity answer into the result of a rich comparison. Equality and inequality give a
// bool, the four ordering operators give NotImplemented so that Python can raise its usual
// TypeError, and a number that is no operator is an error.
PyObject *qpy_identity_compare(bool same, int op)
{
  if (op != Py_EQ && op != Py_NE) {
    if (op < Py_LT || op > Py_GE) {
      PyErr_BadArgument();
      return nullptr;
    }
    Py_RETURN_NOTIMPLEMENTED;
  }
  return PyBool_FromLong(op == Py_EQ ? same : !same);
}

// Safe to call repeatedly, as finished types are left alone. Returns -1 with an exception set when
// a type can't be readied; qpy_prop comes first because it is the base of the other two.
int qpy_prop_types_ready(void)
{
  if (type_ready(qpy_prop_Type, "qpy_prop", nullptr) < 0) {
    return -1;
  }
  // The tables have to be complete before type_ready, since PyType_Ready creates special methods
  // such as __len__ and __getitem__ from the slots it finds at that moment.
  array_as_sequence.sq_length = array_length;
  array_as_sequence.sq_item = array_item;
  array_as_sequence.sq_ass_item = array_ass_item;
  array_as_sequence.sq_contains = array_contains;
  array_as_mapping.mp_length = array_length;
  array_as_mapping.mp_subscript = array_subscript;
  array_as_mapping.mp_ass_subscript = array_ass_subscript;
  qpy_prop_array_Type.tp_as_sequence = &array_as_sequence;
  qpy_prop_array_Type.tp_as_mapping = &array_as_mapping;
  qpy_prop_array_Type.tp_iter = array_iter;
  qpy_prop_array_Type.tp_methods = array_methods;
  qpy_prop_array_Type.tp_doc = "A boolean, int or float array property.";
  if (type_ready(qpy_prop_array_Type, "qpy_prop_array", &qpy_prop_Type) < 0) {
    return -1;
  }
  // No assignment slots are set for collections, so c[0] = x and del c[0] raise TypeError in
  // Python itself.
  collection_as_sequence.sq_length = collection_length;
  collection_as_sequence.sq_item = collection_item;
  collection_as_sequence.sq_contains = collection_contains;
  collection_as_mapping.mp_length = collection_length;
  collection_as_mapping.mp_subscript = collection_subscript;
  qpy_prop_collection_Type.tp_as_sequence = &collection_as_sequence;
  qpy_prop_collection_Type.tp_as_mapping = &collection_as_mapping;
  qpy_prop_collection_Type.tp_iter = collection_iter;
  qpy_prop_collection_Type.tp_getattro = collection_getattro;
  qpy_prop_collection_Type.tp_setattro = collection_setattro;
  qpy_prop_collection_Type.tp_methods = collection_methods;
  qpy_prop_collection_Type.tp_doc = "A collection property of structs.";
  return type_ready(qpy_prop_collection_Type, "qpy_prop_collection", &qpy_prop_Type);
}

// Length along the dimension self stands for. In a 4 x 3 array the whole has length 4 and each
// m[i], with arraydim 1, has length 3; a one-dimensional array gives its element count.
int pyrna_prop_array_length(QPy_PropertyRNA *self)
{
  if (total_dims(self) <= 1) {
    return RNA_property_array_count(&self->ptr, self->prop);
  }
  return RNA_property_dimension_length_at(&self->ptr, self->prop, self->arraydim);
}

// Makes a new wrapper at each call, for the whole property. The PointerRNA is copied, so the
// caller's may be temporary, but the data it points to is neither copied nor kept alive.
PyObject *pyrna_prop_wrap(PointerRNA *ptr, PropertyRNA *prop)
{
  if (qpy_prop_types_ready() < 0) {
    return nullptr;
  }
  PyTypeObject *type = RNA_property_value_type(prop) == PROP_COLLECTION ? &qpy_prop_collection_Type
                       : RNA_property_is_array(prop)                    ? &qpy_prop_array_Type
                                                                        : &qpy_prop_Type;
  // PyObject_New leaves the fields uninitialized, so each one must be set before the object is
  // handed out; the link's own fields are set by qpy_owner_link_add.
  QPy_PropertyRNA *self = PyObject_New(QPy_PropertyRNA, type);
  if (!self) {
    PyErr_SetString(PyExc_MemoryError, "couldn't create QPy_rna object");
    return nullptr;
  }
  self->ptr = *ptr;
  self->prop = prop;
  self->arraydim = 0;
  self->arrayoffset = 0;
  qpy_owner_link_add(&self->owner, ptr->owner_id, ptr->data, prop);
  return reinterpret_cast<PyObject *>(self);
}

// Float properties are offered to pyrna_math_view first. A null view without an exception means
// there is none for this property, and the plain array wrapper is used; with an exception, the
// failure is passed on.
PyObject *pyrna_array_value(PointerRNA *ptr, PropertyRNA *prop)
{
  if (RNA_property_value_type(prop) == PROP_FLOAT) {
    PyObject *view = pyrna_math_view(ptr, prop);
    if (view || PyErr_Occurred()) {
      return view;
    }
  }
  return pyrna_prop_wrap(ptr, prop);
}

// One indexing step into an array: a sub-array wrapper while dimensions remain, a Python number or
// bool at the last one. Without self the step starts at the first dimension with offset 0.
PyObject *pyrna_py_from_array_index(QPy_PropertyRNA *self, PointerRNA *ptr, PropertyRNA *prop,
                                    int index)
{
  const int dim = self ? self->arraydim : 0;
  const int offset = self ? self->arrayoffset : 0;
  int dims[3] = {0, 0, 0};
  const int totdim = RNA_property_array_dims(ptr, prop, dims);
  const int length = totdim <= 1 ? RNA_property_array_count(ptr, prop) : dims[dim];
  if (index < 0 || index >= length) {
    if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
      printf("pyrna_py_from_array_index: invalid index %d for array with length=%d\n", index,
             length);
    }
    PyErr_SetString(PyExc_IndexError, "out of range");
    return nullptr;
  }
  if (dim + 1 < totdim) {
    PyObject *sub = pyrna_prop_wrap(ptr, prop);
    if (!sub) {
      return nullptr;
    }
    // The stride is the element count under one index of this dimension. With 2 x 3 x 4 elements,
    // [1] gets stride 3 * 4 = 12 and offset 12, [2] on that gets stride 4 and offset 12 + 8 = 20,
    // and a final [3] reads element 23, the last of 24.
    int stride = 1;
    for (int d = dim + 1; d < totdim; d++) {
      stride *= dims[d];
    }
    // pyrna_prop_wrap returns a wrapper of the whole property, so the position reached so far is
    // entered afterwards.
    as_prop(sub)->arraydim = dim + 1;
    as_prop(sub)->arrayoffset = offset + index * stride;
    return sub;
  }
  const int at = offset + index;
  switch (RNA_property_value_type(prop)) {
  case PROP_BOOLEAN:
    return PyBool_FromLong(RNA_property_boolean_get_index(ptr, prop, at));
  case PROP_INT:
    return PyLong_FromLong(RNA_property_int_get_index(ptr, prop, at));
  case PROP_FLOAT:
    return PyFloat_FromDouble(RNA_property_float_get_index(ptr, prop, at));
  default:
    PyErr_SetString(PyExc_TypeError, "not an array type");
    return nullptr;
  }
}

// Returns 1, 0 or -1 with an exception. An empty array contains nothing whatever its shape or
// type, as that test comes first. A value that can't be converted to the element type counts as
// not contained, and its conversion error is cleared.
int pyrna_array_contains(PointerRNA *ptr, PropertyRNA *prop, PyObject *value)
{
  const int length = RNA_property_array_count(ptr, prop);
  if (length == 0) {
    return 0;
  }
  int dims[3];
  if (RNA_property_array_dims(ptr, prop, dims) > 1) {
    PyErr_SetString(PyExc_TypeError, "PropertyRNA - multi dimensional arrays not supported yet");
    return -1;
  }
  const PropertyType type = RNA_property_value_type(prop);
  if (type != PROP_BOOLEAN && type != PROP_INT && type != PROP_FLOAT) {
    PyErr_SetString(PyExc_TypeError, "PropertyRNA - type not in float/bool/int");
    return -1;
  }
  ArrayBuffer buffer;
  buffer.read(ptr, prop, length);
  if (type == PROP_FLOAT) {
    const double v = PyFloat_AsDouble(value);
    if (v == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return 0;
    }
    for (int i = 0; i < length; i++) {
      // The sought value is rounded to float before comparing, as the stored ones were: 0.1 as a
      // double differs from the 0.1f in the array, and without the rounding it would not be found.
      if (double(buffer.floats[i]) == double(float(v))) {
        return 1;
      }
    }
    return 0;
  }
  const long v = PyLong_AsLong(value);
  if (v == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return 0;
  }
  for (int i = 0; i < length; i++) {
    if (buffer.ints[i] == v) {
      return 1;
    }
  }
  return 0;
}
