/* Values between scripts and data-access properties: reading a property, storing a script value
 * into a property or a method parameter, keyword dictionaries, enums and nested sequences into
 * arrays. Every failure raises with the caller's prefix at the front. */
#include "qpy_intern.h"
#include "qpy_script_modules.h"

#include "RNA_access.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Carries values both ways between Python objects and typed data-access properties or method
// parameter slots. Reading goes through pyrna_prop_to_py or pyrna_param_to_py, which switch on the
// property type and share the enum helpers. Storing goes through pyrna_py_to_prop: with null data
// it writes the property and then runs its update, otherwise data is the slot that scalars, arrays
// and pointers fill, without an update. Dictionaries recurse, since pyrna_keywords_to_props stores
// each entry with pyrna_py_to_prop, which returns to it for operator properties and collection
// items. Array and number conversions can run script code, so they compare an owner-link epoch
// before using the property again.
static const char *qpy_type_identifier(PointerRNA *ptr)
{
  return ptr->type ? RNA_struct_identifier_get(ptr->type) : "<unknown>";
}

/* ---- enums ---- */

char *pyrna_enum_items_text(PointerRNA *ptr, PropertyRNA *prop)
{
  const EnumPropertyItem *items = nullptr;
  int count = 0, free_items = 0;
  RNA_property_enum_item_list(qpy_current_context_get(), ptr, prop, &items, &count, &free_items);
  // A missing item list still gives an allocated string, so callers can release the result with
  // MEM_free_block without a special case. The text has to be built before the items are released
  // below.
  char *text = items ? qpy_enum_items_as_string(items) : QVI_str_dup("");
  if (free_items) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
  return text;
}

// Returns 0 with the item's value in r_value, or -1 with a TypeError that lists the accepted
// names. The list text is released only after PyErr_Format, which copies it into the message.
int pyrna_enum_value_from_id(const EnumPropertyItem *items, const char *identifier, int *r_value,
                             const char *prefix)
{
  if (RNA_enum_items_find_value(items, identifier, r_value)) {
    return 0;
  }
  char *list = qpy_enum_items_as_string(items);
  PyErr_Format(PyExc_TypeError, "%s: '%.200s' not found in (%s)", prefix, identifier, list);
  MEM_free_block(list);
  return -1;
}

// ORs together the values of the named items, so with A=1 and C=4 the set {"A", "C"} gives 5 and
// an empty set gives 0. The value must already be known to be a set or frozenset, because
// _PySet_NextEntry does not accept other objects. On failure r_value may hold the bits gathered so
// far, so callers must go by the return code.
int pyrna_set_to_enum_bits(const EnumPropertyItem *items, PyObject *value, int *r_value,
                           const char *prefix)
{
  *r_value = 0;
  Py_ssize_t pos = 0;
  PyObject *key;
  Py_hash_t hash;
  // The key is a borrowed reference owned by the set, which is why it is not released here.
  while (_PySet_NextEntry(value, &pos, &key, &hash)) {
    const char *identifier = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : nullptr;
    if (!identifier) {
      PyErr_Format(PyExc_TypeError, "%.200s expected a string. found a %.200s", prefix,
                   Py_TYPE(key)->tp_name);
      return -1;
    }
    int bit = 0;
    if (pyrna_enum_value_from_id(items, identifier, &bit, prefix) == -1) {
      return -1;
    }
    *r_value |= bit;
  }
  return 0;
}

// Wraps pyrna_set_to_enum_bits with the property's own item list, which is asked for with the
// current context. An enum without items accepts just the empty set, giving 0; a name in the set
// is an error there. A list flagged by free_items belongs to this call and is released on failure
// as well as on success, hence the single exit.
static int pyrna_prop_set_to_enum_bits(PointerRNA *ptr, PropertyRNA *prop, PyObject *value,
                                       int *r_value, const char *prefix)
{
  const EnumPropertyItem *items = nullptr;
  int count = 0, free_items = 0;
  RNA_property_enum_item_list(qpy_current_context_get(), ptr, prop, &items, &count, &free_items);
  int result = 0;
  *r_value = 0;
  if (items && items->identifier) {
    result = pyrna_set_to_enum_bits(items, value, r_value, prefix);
  } else if (PySet_GET_SIZE(value) > 0) {
    PyErr_Format(PyExc_TypeError,
                 "%.200s: empty enum \"%.200s\" could not have any values assigned.", prefix,
                 RNA_property_identifier_get(prop));
    result = -1;
  }
  if (free_items) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
  return result;
}

// Names each item whose bits are all present in value. With A=1, B=2 and AB=3, the value 3 gives
// all three names, while 1 gives just A. Bits that no item covers are left out, and a null item
// list gives an empty set.
PyObject *pyrna_enum_bits_to_set(const EnumPropertyItem *items, int value)
{
  PyObject *set = PySet_New(nullptr);
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    // Entries with an empty identifier carry no name a script could use. Zero-valued items are
    // skipped because (value & 0) == 0 holds for any value, which would put them in every set.
    if (item->identifier[0] && item->value && (value & item->value) == item->value) {
      PyObject *name = PyUnicode_FromString(item->identifier);
      PySet_Add(set, name);
      Py_DECREF(name);
    }
  }
  return set;
}

// A bit-flag enum reads as a set of names, any other as one string. A value that matches no item
// falls back to the first item's identifier: with A=0 and B=1, a stored 7 reads as "A". Only when
// there are no items at all is the warning printed and an empty string returned.
PyObject *pyrna_enum_value_text(PointerRNA *ptr, PropertyRNA *prop, int value)
{
  bContext *C = qpy_current_context_get();
  if (RNA_property_flags_get(prop) & PF_ENUM_BITS) {
    const EnumPropertyItem *items = nullptr;
    int count = 0, free_items = 0;
    RNA_property_enum_item_list(C, ptr, prop, &items, &count, &free_items);
    PyObject *set = pyrna_enum_bits_to_set(items, value);
    if (free_items) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    return set;
  }
  const char *identifier = nullptr;
  if (RNA_property_enum_identifier_of(C, ptr, prop, value, &identifier) && identifier) {
    return PyUnicode_FromString(identifier);
  }
  const EnumPropertyItem *items = nullptr;
  int count = 0, free_items = 0;
  RNA_property_enum_item_list(C, ptr, prop, &items, &count, &free_items);
  PyObject *result;
  if (items && items->identifier) {
    result = PyUnicode_FromString(items->identifier);
  } else {
    char fixed[64];
    // The name lands in the stack buffer if it fits and in an allocated block otherwise, so
    // comparing the returned pointer with fixed decides whether there is anything to release.
    char *name = RNA_struct_name_read_alloc(ptr, fixed, sizeof(fixed));
    std::printf("RNA Warning: Current value \"%d\" matches no enum in '%s', '%s', '%s'\n", value,
                qpy_type_identifier(ptr), name ? name : "", RNA_property_identifier_get(prop));
    if (name && name != fixed) {
      MEM_free_block(name);
    }
    result = PyUnicode_FromString("");
  }
  if (free_items) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
  return result;
}

// The string counterpart of pyrna_prop_set_to_enum_bits: it looks one identifier up among the
// property's items in the current context. A value that is not a string, or has no UTF-8 form, is
// told apart from an unknown name by the message. The caller's value is written by the lookup
// alone.
static int pyrna_enum_value_from_text(PyObject *value, PointerRNA *ptr, PropertyRNA *prop,
                                      int *r_value, const char *prefix)
{
  const char *identifier = PyUnicode_Check(value) ? PyUnicode_AsUTF8(value) : nullptr;
  if (!identifier) {
    char *list = pyrna_enum_items_text(ptr, prop);
    /* The whole list: cut at 200 bytes it stopped in the middle of the modifier types. */
    PyErr_Format(PyExc_TypeError, "%.200s expected a string enum type in (%s)", prefix, list);
    MEM_free_block(list);
    return -1;
  }
  if (!RNA_property_enum_value_by_identifier(qpy_current_context_get(), ptr, prop, identifier,
                                             r_value)) {
    char *list = pyrna_enum_items_text(ptr, prop);
    PyErr_Format(PyExc_TypeError, "%.200s enum \"%.200s\" not found in (%s)", prefix,
                 identifier, list);
    MEM_free_block(list);
    return -1;
  }
  return 0;
}

/* ---- reading ---- */

/* Arrays stored by value read as a plain list of their values (row-major for several
 * dimensions). */
static PyObject *pyrna_array_as_list(PointerRNA *ptr, PropertyRNA *prop)
{
  const int length = RNA_property_array_count(ptr, prop);
  const PropertyType type = RNA_property_value_type(prop);
  int stack_i[32];
  float stack_f[32];
  // Up to 32 values use the stack, so a 4x4 matrix with its 16 values needs no allocation; 33 or
  // more go to a block that must be released after the list is filled.
  const bool heap = length > 32;
  PyObject *list = PyList_New(length);
  if (type == PROP_FLOAT) {
    float *values =
        heap ? static_cast<float *>(MEM_alloc_block(sizeof(float) * length, "qpy array")) : stack_f;
    RNA_property_float_read_array(ptr, prop, values);
    for (int i = 0; i < length; i++) {
      // PyList_SET_ITEM takes over the new reference and does not release what the slot held. That
      // is right only because PyList_New leaves the slots null and each index is filled once.
      PyList_SET_ITEM(list, i, PyFloat_FromDouble(values[i]));
    }
    if (heap) {
      MEM_free_block(values);
    }
  } else {
    int *values =
        heap ? static_cast<int *>(MEM_alloc_block(sizeof(int) * length, "qpy array")) : stack_i;
    // Booleans are read into the same int buffer as integers; the property type then decides
    // whether an element becomes True/False or a number.
    if (type == PROP_BOOLEAN) {
      RNA_property_boolean_read_array(ptr, prop, values);
    } else {
      RNA_property_int_read_array(ptr, prop, values);
    }
    for (int i = 0; i < length; i++) {
      PyList_SET_ITEM(
          list, i, type == PROP_BOOLEAN ? PyBool_FromLong(values[i]) : PyLong_FromLong(values[i]));
    }
    if (heap) {
      MEM_free_block(values);
    }
  }
  return list;
}

// Returns a new reference, or null with an exception set. A null pointer property reads as None,
// and a collection is wrapped rather than copied out. Arrays split on PF_BY_VALUE: those without
// it go to pyrna_array_value, the others become a math view or a plain list.
PyObject *pyrna_prop_to_py(PointerRNA *ptr, PropertyRNA *prop)
{
  const PropertyType type = RNA_property_value_type(prop);
  if (RNA_property_is_array(prop) &&
      (type == PROP_BOOLEAN || type == PROP_INT || type == PROP_FLOAT)) {
    if (!(RNA_property_flags_get(prop) & PF_BY_VALUE)) {
      return pyrna_array_value(ptr, prop);
    }
    if (type == PROP_FLOAT) {
      PyObject *view = pyrna_math_view(ptr, prop);
      // Null without an exception means no view applies to this property, and the plain list below
      // is used. Null with an exception is a real failure and has to be passed on, or the list
      // would be returned with an error still pending.
      if (view || PyErr_Occurred()) {
        return view;
      }
    }
    return pyrna_array_as_list(ptr, prop);
  }
  switch (type) {
  case PROP_BOOLEAN:
    return PyBool_FromLong(RNA_property_boolean_read(ptr, prop));
  case PROP_INT:
    return PyLong_FromLong(RNA_property_int_read(ptr, prop));
  case PROP_FLOAT:
    return PyFloat_FromDouble(RNA_property_float_read(ptr, prop));
  case PROP_STRING: {
    char fixed[128];
    char *text = RNA_property_string_read_alloc(ptr, prop, fixed, sizeof(fixed));
    // PyUnicode_FromString copies the text, so an allocated block can be released right after. A
    // pointer equal to fixed is the stack buffer and must not be passed to MEM_free_block.
    PyObject *result = PyUnicode_FromString(text ? text : "");
    if (text && text != fixed) {
      MEM_free_block(text);
    }
    return result;
  }
  case PROP_ENUM:
    return pyrna_enum_value_text(ptr, prop, RNA_property_enum_read(ptr, prop));
  case PROP_POINTER: {
    PointerRNA target = RNA_property_pointer_read(ptr, prop);
    if (!target.data) {
      Py_RETURN_NONE;
    }
    return pyrna_struct_wrap(&target);
  }
  case PROP_COLLECTION:
    return pyrna_prop_wrap(ptr, prop);
  }
  PyErr_Format(PyExc_TypeError, "qpy_struct internal error: unknown type \"%d\" (pyrna_prop_to_py)",
               int(type));
  return nullptr;
}

/* ---- method parameters ---- */

/* The list element of a collection parameter. */
struct PyCollectionPointerLink {
  // Elements are reached by a cast from the untyped ListBase, so the order and types of these
  // fields must match the records the list is filled with.
  PyCollectionPointerLink *next, *prev;
  PointerRNA ptr;
};

// Reads one parameter slot, where data is the address of the slot and not always of the value. The
// property's flags tell how the slot is laid out, so each case has to check them before it
// dereferences: the same type can be stored inline or behind a pointer.
PyObject *pyrna_param_to_py(PointerRNA *funcptr, MethodParameterList *parms, PropertyRNA *prop,
                            void *data)
{
  const PropertyType type = RNA_property_value_type(prop);
  const int flags = RNA_property_flags_get(prop);
  if (RNA_property_is_array(prop) &&
      (type == PROP_BOOLEAN || type == PROP_INT || type == PROP_FLOAT)) {
    int length = RNA_property_array_count(funcptr, prop);
    void *values = data;
    // A dynamic-length array keeps a pointer to its values in the slot, and its real length comes
    // from the parameter list. A fixed one has its values directly at data, with the length the
    // property declares.
    if (flags & PF_DYNAMIC_LENGTH) {
      length = RNA_parameter_dynamic_length_read(parms, prop, data);
      values = *static_cast<void **>(data);
    }
    /* Vectors and matrices come with the math module; until then every array is a tuple. */
    PyObject *tuple = PyTuple_New(length);
    for (int i = 0; i < length; i++) {
      PyObject *item;
      if (type == PROP_FLOAT) {
        item = PyFloat_FromDouble(static_cast<float *>(values)[i]);
      } else if (type == PROP_BOOLEAN) {
        item = PyBool_FromLong(static_cast<int *>(values)[i]);
      } else {
        item = PyLong_FromLong(static_cast<int *>(values)[i]);
      }
      PyTuple_SET_ITEM(tuple, i, item);
    }
    return tuple;
  }
  switch (type) {
  case PROP_BOOLEAN:
    return PyBool_FromLong(*static_cast<int *>(data));
  case PROP_INT:
    return PyLong_FromLong(*static_cast<int *>(data));
  case PROP_FLOAT:
    return PyFloat_FromDouble(*static_cast<float *>(data));
  case PROP_STRING: {
    // With PF_BY_VALUE the characters themselves sit in the slot; otherwise the slot holds a
    // pointer to them, which may be null and then reads as an empty string.
    const char *text =
        (flags & PF_BY_VALUE) ? static_cast<const char *>(data) : *static_cast<const char **>(data);
    return PyUnicode_FromString(text ? text : "");
  }
  case PROP_ENUM:
    return pyrna_enum_value_text(funcptr, prop, *static_cast<int *>(data));
  case PROP_POINTER: {
    PointerRNA target;
    // A slot with this flag holds a complete PointerRNA, including type and owner. Without it
    // there is just a bare address, and the record has to be rebuilt from the declared target
    // type.
    if (flags & PF_PASS_POINTER_RECORD) {
      target = *static_cast<PointerRNA *>(data);
    } else {
      StructRNA *target_type = RNA_property_target_struct(funcptr, prop);
      void *address = *static_cast<void **>(data);
      // An ID is its own owner, so its record is made from the ID itself. Any other struct takes
      // the owner of funcptr. A null address must not reach the ID branch, which works from the ID
      // it is given.
      if (target_type && RNA_struct_is_id_type(target_type) && address) {
        RNA_pointer_make_for_id(static_cast<ID *>(address), &target);
      } else {
        RNA_pointer_make(funcptr->owner_id, target_type, address, &target);
      }
    }
    if (!target.data) {
      Py_RETURN_NONE;
    }
    return pyrna_struct_wrap(&target);
  }
  case PROP_COLLECTION: {
    PyObject *list = PyList_New(0);
    ListBase *links = static_cast<ListBase *>(data);
    for (PyCollectionPointerLink *link = static_cast<PyCollectionPointerLink *>(links->first); link;
         link = link->next) {
      PyObject *item = pyrna_struct_wrap(&link->ptr);
      PyList_Append(list, item);
      // PyList_Append adds its own reference, unlike PyTuple_SET_ITEM above, so the one from
      // pyrna_struct_wrap has to be dropped here.
      Py_XDECREF(item);
    }
    return list;
  }
  }
  PyErr_Format(PyExc_TypeError, "RNA Error: unknown type \"%d\" (pyrna_param_to_py)", int(type));
  return nullptr;
}

/* ---- arrays from nested sequences ---- */

static bool qpy_item_check(PropertyType type, PyObject *item)
{
  if (type == PROP_BOOLEAN) {
    return PyBool_Check(item);
  }
  if (type == PROP_INT) {
    return PyLong_Check(item);
  }
  return PyFloat_Check(item) || PyLong_Check(item);
}

static const char *qpy_item_type_name(PropertyType type)
{
  return type == PROP_BOOLEAN ? "boolean" : type == PROP_INT ? "int" : "float";
}

// Checks the nesting below seq, where dim is the level seq itself stands at. Each child sequence
// is measured against dims[dim + 1], and the innermost items are checked for type. The length of
// the outermost sequence is not checked here; the caller's count of all items catches it.
static int pyrna_validate_array_type(PyObject *seq, int dim, int totdim, const int dims[3],
                                     PropertyType type, const char *prefix)
{
  const Py_ssize_t len = PySequence_Size(seq);
  for (Py_ssize_t i = 0; i < len; i++) {
    PyObject *item = PySequence_GetItem(seq, i);
    if (!item) {
      return -1;
    }
    // The outcome is kept in ok so that the item's reference is dropped on each path before the
    // loop returns.
    int ok = 0;
    if (dim + 1 < totdim) {
      if (!PySequence_Check(item) || PyUnicode_Check(item)) {
        PyErr_Format(PyExc_TypeError, "%s expected a sequence of %s", prefix,
                     qpy_item_type_name(type));
        ok = -1;
      } else if (PySequence_Size(item) != dims[dim + 1]) {
        PyErr_Format(PyExc_ValueError, "%s sequences of dimension %d should contain %d items",
                     prefix, dim + 1, dims[dim + 1]);
        ok = -1;
      } else {
        ok = pyrna_validate_array_type(item, dim + 1, totdim, dims, type, prefix);
      }
    } else if (!qpy_item_check(type, item)) {
      PyErr_Format(PyExc_TypeError, "sequence items should be of type %s",
                   qpy_item_type_name(type));
      ok = -1;
    }
    Py_DECREF(item);
    if (ok == -1) {
      return -1;
    }
  }
  return 0;
}

// Counts the values at the bottom of the nesting: [[1, 2], [3, 4]] gives 4. A string counts as one
// leaf, because its items are strings again and the recursion would not end. qpy_fill_leaves uses
// the same test, and the two must stay alike since this count sizes the buffer it fills.
static int qpy_count_leaves(PyObject *value)
{
  if (!PySequence_Check(value) || PyUnicode_Check(value)) {
    return 1;
  }
  int total = 0;
  const Py_ssize_t len = PySequence_Size(value);
  for (Py_ssize_t i = 0; i < len; i++) {
    PyObject *item = PySequence_GetItem(value, i);
    if (item) {
      total += qpy_count_leaves(item);
      Py_DECREF(item);
    }
  }
  return total;
}

/* NaN is no value of any range and spreads through everything computed from it (into the
 * document): it is refused. Other values clamp to the hard range, in double precision so that
 * a value beyond the float range does not overflow the conversion. */
int pyrna_float_for_property(PointerRNA *ptr, PropertyRNA *prop, double value, float *r_value,
                             const char *prefix)
{
  if (std::isnan(value)) {
    PyErr_Format(PyExc_ValueError, "%.200s%s%.200s.%.200s expected a number, not NaN", prefix,
                 prefix[0] ? " " : "", qpy_type_identifier(ptr), RNA_property_identifier_get(prop));
    return -1;
  }
  // With a hard range of 0 to 1, the value 1e300 is compared as a double and becomes 1.0 before it
  // is narrowed to float.
  float min, max;
  RNA_property_float_hard_range(ptr, prop, &min, &max);
  *r_value = float(value < double(min) ? double(min) : value > double(max) ? double(max) : value);
  return 0;
}

// Writes the leaves depth first, so [[1, 2], [3, 4]] lands as 1, 2, 3, 4. The index is shared
// through all levels of the recursion and ends at the number of leaves written. For PROP_FLOAT,
// out must be an array of doubles, for the other types an array of ints, with room for what
// qpy_count_leaves returned.
static void qpy_fill_leaves(PyObject *value, PropertyType type, void *out, int *index)
{
  if (!PySequence_Check(value) || PyUnicode_Check(value)) {
    if (type == PROP_FLOAT) {
      /* Kept as doubles: the caller clamps them into the property's range. */
      static_cast<double *>(out)[(*index)++] = PyFloat_AsDouble(value);
    } else if (type == PROP_BOOLEAN) {
      static_cast<int *>(out)[(*index)++] = PyObject_IsTrue(value) ? 1 : 0;
    } else {
      static_cast<int *>(out)[(*index)++] = int(PyLong_AsLong(value));
    }
    return;
  }
  const Py_ssize_t len = PySequence_Size(value);
  for (Py_ssize_t i = 0; i < len; i++) {
    PyObject *item = PySequence_GetItem(value, i);
    if (item) {
      qpy_fill_leaves(item, type, out, index);
      Py_DECREF(item);
    }
  }
}

// Returns 1 on success and 0 with an exception set, unlike the 0 and -1 of the other converters.
// With param the values go straight into that buffer, which must have room for all of them;
// without it they are gathered in a temporary block and written to the property in one call.
int pyrna_sequence_to_array(PointerRNA *ptr, PropertyRNA *prop, void *param, PyObject *value,
                            const char *prefix)
{
  const PropertyType type = RNA_property_value_type(prop);
  if (type != PROP_BOOLEAN && type != PROP_INT && type != PROP_FLOAT) {
    PyErr_SetString(PyExc_TypeError, "not an array type");
    return 0;
  }
  int dims[3] = {0, 0, 0};
  const int totdim = RNA_property_array_dims(ptr, prop, dims);
  // Reading items from a script's own sequence class can run code that releases the data ptr
  // refers to. The epoch is taken before the first such read and compared before ptr is used
  // again.
  const unsigned epoch = qpy_owner_links_epoch();
  // A property reporting no dimensions is treated as a flat array. For a 4x4 property, three rows
  // of four pass this check, since each row has the right length, and are then refused because 12
  // items are not 16.
  if (pyrna_validate_array_type(value, 0, totdim > 0 ? totdim : 1, dims, type, prefix) == -1) {
    return 0;
  }
  const int count = qpy_count_leaves(value);
  if (qpy_owner_links_freed_since(epoch, prefix)) {
    return 0;
  }
  const int length = RNA_property_array_count(ptr, prop);
  if (RNA_property_flags_get(prop) & PF_DYNAMIC_LENGTH) {
    // A dynamic-length property keeps its present length when assigned directly, while a parameter
    // buffer may take a different number of values.
    if (count != length && !param) {
      PyErr_Format(PyExc_ValueError, "%s %s.%s: array length cannot be changed to %d", prefix,
                   qpy_type_identifier(ptr), RNA_property_identifier_get(prop), count);
      return 0;
    }
  } else if (count != length) {
    PyErr_Format(PyExc_ValueError, "%s sequence must have %d items total", prefix, length);
    return 0;
  }
  if (count == 0) {
    return 1;
  }
  // Both int and float elements take four bytes, so one size serves all three types.
  void *buffer = param ? param : MEM_alloc_block(size_t(count) * 4, "qpy array assignment");
  int index = 0;
  double *doubles = nullptr;
  if (type == PROP_FLOAT) {
    doubles = MEM_calloc_array<double>(size_t(count), "qpy float leaves");
    qpy_fill_leaves(value, type, doubles, &index);
    // The loop condition carries the error handling. A leaf that could not be converted stops it
    // before the first clamp, and a released owner stops it before ptr is asked for its range. The
    // result of pyrna_float_for_property is not read because a NaN leaves an exception set: for
    // [1.0, nan, 2.0] the loop ends after the second item.
    for (int i = 0; i < count && !PyErr_Occurred() && !qpy_owner_links_freed_since(epoch, prefix);
         i++) {
      pyrna_float_for_property(ptr, prop, doubles[i], &static_cast<float *>(buffer)[i], prefix);
    }
    MEM_free_block(doubles);
  } else {
    qpy_fill_leaves(value, type, buffer, &index);
    // The result is not needed here: if the owner was released an exception is set, and the test
    // below picks it up together with failed conversions.
    qpy_owner_links_freed_since(epoch, prefix);
  }
  // Nothing has been written to the property at this point, so a failed conversion leaves its old
  // values in place. A param buffer belongs to the caller and is not released.
  if (PyErr_Occurred()) {
    if (!param) {
      MEM_free_block(buffer);
    }
    return 0;
  }
  if (!param) {
    if (type == PROP_FLOAT) {
      RNA_property_float_write_array(ptr, prop, static_cast<float *>(buffer));
    } else if (type == PROP_BOOLEAN) {
      RNA_property_boolean_write_array(ptr, prop, static_cast<int *>(buffer));
    } else {
      RNA_property_int_write_array(ptr, prop, static_cast<int *>(buffer));
    }
    MEM_free_block(buffer);
  }
  return 1;
}

/* ---- storing ---- */

/* Runs write; a refusal its setter gives meanwhile becomes a ValueError naming the property. */
template <typename Write>
static int qpy_write_telling_refusal(const char *prefix, const char *struct_id,
                                     const char *identifier, Write &&write)
{
  char refusal[256];
  /* One left by a write whose caller did not ask is not this write's. */
  RNA_property_refusal_take(refusal, int(sizeof(refusal)));
  // The write itself reports nothing back, so the refusal has to be taken directly after it,
  // before another write can leave one of its own.
  write();
  if (RNA_property_refusal_take(refusal, int(sizeof(refusal)))) {
    PyErr_Format(PyExc_ValueError, "%.200s %.200s.%.200s: %s", prefix, struct_id, identifier,
                 refusal);
    return -1;
  }
  return 0;
}

// Stores a struct reference or None. With null data it writes the property; otherwise it fills the
// slot with a whole record or a bare address, depending on PF_PASS_POINTER_RECORD. Returns 0, or
// -1 with an exception set.
static int pyrna_py_to_pointer(PointerRNA *ptr, PropertyRNA *prop, void *data, PyObject *value,
                               const char *prefix)
{
  StructRNA *target = RNA_property_target_struct(ptr, prop);
  const int flags = RNA_property_flags_get(prop);
  const char *target_name = target ? RNA_struct_identifier_get(target) : "<unknown>";
  StructRNA *op_props = RNA_struct_find("OperatorProperties");
  // Operator properties also accept a dictionary. The pointer is not replaced then: its current
  // target is read and the entries are stored into it, with properties that have no entry left
  // alone.
  if (target && op_props && RNA_struct_derives_from(target, op_props) && PyDict_Check(value)) {
    PointerRNA current = RNA_property_pointer_read(ptr, prop);
    return pyrna_keywords_to_props(&current, value, 0, prefix);
  }
  if (value != Py_None && !QPy_StructRef_Check(value)) {
    PyErr_Format(PyExc_TypeError, "%.200s %.200s.%.200s expected a %.200s type", prefix,
                 qpy_type_identifier(ptr), RNA_property_identifier_get(prop), target_name);
    return -1;
  }
  if (value == Py_None && (flags & PF_NEVER_NONE)) {
    PyErr_Format(PyExc_TypeError,
                 "%.200s %.200s.%.200s does not support a 'None' assignment %.200s type", prefix,
                 qpy_type_identifier(ptr), RNA_property_identifier_get(prop), target_name);
    return -1;
  }
  QPy_StructRef *other = value == Py_None ? nullptr : reinterpret_cast<QPy_StructRef *>(value);
  // The reference may have outlived the data it points to, so its link is checked before anything
  // in other->ptr is read.
  if (other && qpy_owner_link_check(&other->owner, "qpy_struct")) {
    return -1;
  }
  // The comparison is on the owning ID, so a struct anywhere inside the same ID is refused too,
  // not just the ID itself.
  if (other && (flags & PF_NOT_SELF) && other->ptr.owner_id == ptr->owner_id) {
    PyErr_Format(PyExc_TypeError,
                 "%.200s %.200s.%.200s ID type does not support assignment to its self", prefix,
                 qpy_type_identifier(ptr), RNA_property_identifier_get(prop));
    return -1;
  }
  // A record brings its own type along, so it is copied before the type test. A bare address loses
  // the type, which is why the value must derive from the declared target to get past the test
  // below.
  if (data && (flags & PF_PASS_POINTER_RECORD)) {
    *static_cast<PointerRNA *>(data) = other ? other->ptr : PointerRNA_NULL;
    return 0;
  }
  if (other && !(target && RNA_struct_derives_from(other->ptr.type, target))) {
    PyErr_Format(PyExc_TypeError, "%.200s %.200s.%.200s expected a %.200s type", prefix,
                 qpy_type_identifier(ptr), RNA_property_identifier_get(prop), target_name);
    return -1;
  }
  if (data) {
    *static_cast<void **>(data) = other ? other->ptr.data : nullptr;
  } else {
    return qpy_write_telling_refusal(prefix, qpy_type_identifier(ptr),
                                     RNA_property_identifier_get(prop), [&] {
                                       RNA_property_pointer_write(
                                           ptr, prop, other ? other->ptr : PointerRNA_NULL);
                                     });
  }
  return 0;
}

// Appends one new element for each dictionary in the sequence; elements already in the collection
// stay. Each dictionary must name all the properties of the element, since it is stored with
// all_required set.
static int pyrna_py_to_collection(PointerRNA *ptr, PropertyRNA *prop, PyObject *value,
                                  const char *prefix)
{
  const char *identifier = RNA_property_identifier_get(prop);
  if (!PySequence_Check(value)) {
    PyErr_Format(
        PyExc_TypeError,
        "%.200s %.200s.%.200s expected a sequence for an RNA collection, found a '%.200s' instead",
        prefix, qpy_type_identifier(ptr), identifier, Py_TYPE(value)->tp_name);
    return -1;
  }
  const Py_ssize_t len = PySequence_Size(value);
  for (Py_ssize_t i = 0; i < len; i++) {
    PyObject *item = PySequence_GetItem(value, i);
    if (!item) {
      PyErr_Format(PyExc_TypeError,
                   "%.200s %.200s.%.200s failed to get sequence index '%d' for an RNA collection",
                   prefix, qpy_type_identifier(ptr), identifier, int(i));
      return -1;
    }
    if (!PyDict_Check(item)) {
      PyErr_Format(PyExc_TypeError,
                   "%.200s %.200s.%.200s expected a each sequence member to be a dict for an RNA "
                   "collection, found a '%.200s' instead",
                   prefix, qpy_type_identifier(ptr), identifier, Py_TYPE(item)->tp_name);
      Py_DECREF(item);
      return -1;
    }
    PointerRNA added = PointerRNA_NULL;
    RNA_property_collection_append(ptr, prop, &added);
    // An append that leaves the record empty is how a collection without support for adding shows
    // itself here.
    if (!added.data) {
      PyErr_SetString(PyExc_TypeError,
                      "qpy_prop_collection.add(): not supported for this collection");
      Py_DECREF(item);
      return -1;
    }
    if (pyrna_keywords_to_props(&added, item, 1, "Converting a python list to an RNA collection") ==
        -1) {
      PyObject *type, *error, *traceback;
      // The inner error is taken out so that its text can be placed inside a message naming the
      // collection. The UTF-8 pointer belongs to the text object, so that object is released only
      // after the message is formatted.
      PyErr_Fetch(&type, &error, &traceback);
      PyObject *text = error ? PyObject_Str(error) : nullptr;
      PyErr_Format(PyExc_TypeError,
                   "%.200s %.200s.%.200s error converting a member of a collection from a dicts "
                   "into an RNA collection, failed with: %s",
                   prefix, qpy_type_identifier(ptr), identifier,
                   text ? PyUnicode_AsUTF8(text) : "");
      Py_XDECREF(text);
      Py_XDECREF(type);
      Py_XDECREF(error);
      Py_XDECREF(traceback);
      Py_DECREF(item);
      return -1;
    }
    Py_DECREF(item);
  }
  return 0;
}

// Returns 0, or -1 with an exception set. Numbers outside the property's range are clamped, while
// a wrong type, NaN or an unknown enum name raises. A filled slot holds the plain C form: an int
// for booleans, integers and enums, a float, or a character pointer.
int pyrna_py_to_prop(PointerRNA *ptr, PropertyRNA *prop, MethodParameterList * /*parms*/,
                     void *data, PyObject *value, const char *prefix)
{
  // Taken before any conversion, because a value's __bool__, __index__ or __float__ can run script
  // code that releases the data behind ptr. The boolean, int and float cases each compare against
  // it before they use ptr.
  const unsigned epoch = qpy_owner_links_epoch();
  const PropertyType type = RNA_property_value_type(prop);
  const char *identifier = RNA_property_identifier_get(prop);
  const char *struct_id = qpy_type_identifier(ptr);
  if (RNA_property_is_array(prop) &&
      (type == PROP_BOOLEAN || type == PROP_INT || type == PROP_FLOAT)) {
    if (!PySequence_Check(value) || PyUnicode_Check(value)) {
      PyErr_Format(PyExc_TypeError,
                   "%.200s RNA array assignment to %.200s.%.200s expected a sequence instead of "
                   "%.200s instance.",
                   prefix, struct_id, identifier, Py_TYPE(value)->tp_name);
      return -1;
    }
    if (!pyrna_sequence_to_array(ptr, prop, data, value, prefix)) {
      return -1;
    }
  } else {
    switch (type) {
    case PROP_BOOLEAN: {
      long v;
      // An output parameter takes any object by its truth, so a returned empty list stores 0.
      // Everywhere else the value must convert to exactly 0 or 1, and 2 is refused.
      if (data && (RNA_property_flags_get(prop) & PF_OUTPUT)) {
        v = PyObject_IsTrue(value);
      } else {
        v = PyLong_AsLong(value);
      }
      if (qpy_owner_links_freed_since(epoch, prefix)) {
        return -1;
      }
      // A failed conversion returns -1, so this one test covers it along with numbers out of
      // range. The first exception is cleared to make room for the message that names the
      // property.
      if (v != 0 && v != 1) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "%.200s %.200s.%.200s expected True/False or 0/1", prefix,
                     struct_id, identifier);
        return -1;
      }
      if (data) {
        *static_cast<int *>(data) = int(v);
      } else {
        RNA_property_boolean_write(ptr, prop, int(v));
      }
      break;
    }
    case PROP_INT: {
      int overflow = 0;
      // On overflow this returns -1 without raising and sets the sign in overflow, so -1 alone is
      // no error. For 2**70 overflow is 1 and the value becomes INT_MAX; for -2**70 it is -1 and
      // gives INT_MIN; 3000000000 fits a long long and is caught by the comparison with INT_MAX.
      // The property's own range is applied after that.
      long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
      if (qpy_owner_links_freed_since(epoch, prefix)) {
        return -1;
      }
      if (v == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "%.200s %.200s.%.200s expected an int type", prefix,
                     struct_id, identifier);
        return -1;
      }
      /* Beyond the int range the value clamps like any other out-of-range value. */
      if (overflow || v > INT_MAX || v < INT_MIN) {
        v = (overflow > 0 || v > INT_MAX) ? INT_MAX : INT_MIN;
      }
      int iv = int(v);
      RNA_property_int_clamp_to_range(ptr, prop, &iv);
      if (data) {
        *static_cast<int *>(data) = iv;
      } else {
        RNA_property_int_write(ptr, prop, iv);
      }
      break;
    }
    case PROP_FLOAT: {
      const double v = PyFloat_AsDouble(value);
      if (qpy_owner_links_freed_since(epoch, prefix)) {
        return -1;
      }
      // -1.0 is an ordinary value as well as the error return, so only a pending exception tells
      // them apart.
      if (v == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "%.200s %.200s.%.200s expected a float type", prefix,
                     struct_id, identifier);
        return -1;
      }
      float fv = 0.0f;
      if (pyrna_float_for_property(ptr, prop, v, &fv, prefix) == -1) {
        return -1;
      }
      if (data) {
        *static_cast<float *>(data) = fv;
      } else {
        RNA_property_float_write(ptr, prop, fv);
      }
      break;
    }
    case PROP_STRING: {
      if (!PyUnicode_Check(value)) {
        PyErr_Format(PyExc_TypeError, "%.200s %.200s.%.200s expected a string type", prefix,
                     struct_id, identifier);
        return -1;
      }
      Py_ssize_t size = 0;
      // The characters belong to the Python string and no copy is made. A parameter slot keeps
      // this very pointer, so value must stay alive for as long as the slot is used. The size is
      // asked for to find embedded nulls: "ab\0c" has size 4, but strlen stops at 2.
      const char *text = PyUnicode_AsUTF8AndSize(value, &size);
      if (!text) {
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError,
                     "%.200s %.200s.%.200s expected a string that can be written as UTF-8", prefix,
                     struct_id, identifier);
        return -1;
      }
      /* The property holds a C string: a null inside would silently cut the value short (a
       * name, or a path a command then writes to). */
      if (std::strlen(text) != size_t(size)) {
        PyErr_Format(PyExc_ValueError,
                     "%.200s %.200s.%.200s expected a string without null characters", prefix,
                     struct_id, identifier);
        return -1;
      }
      if (data) {
        *static_cast<const char **>(data) = text;
      } else if (qpy_write_telling_refusal(prefix, struct_id, identifier, [&] {
                   RNA_property_string_write(ptr, prop, text);
                 }) != 0) {
        return -1;
      }
      break;
    }
    case PROP_ENUM: {
      int v = 0;
      if (PyUnicode_Check(value)) {
        if (pyrna_enum_value_from_text(value, ptr, prop, &v, prefix) == -1) {
          return -1;
        }
      } else if (PyAnySet_Check(value)) {
        // Only a bit-flag enum can hold several names at once, so a set is refused for a plain
        // enum even when it has just one member.
        if (!(RNA_property_flags_get(prop) & PF_ENUM_BITS)) {
          PyErr_Format(PyExc_TypeError, "%.200s, %.200s.%.200s is not a bitflag enum type", prefix,
                       struct_id, identifier);
          return -1;
        }
        if (pyrna_prop_set_to_enum_bits(ptr, prop, value, &v, prefix) == -1) {
          return -1;
        }
      } else {
        char *list = pyrna_enum_items_text(ptr, prop);
        PyErr_Format(PyExc_TypeError,
                     "%.200s %.200s.%.200s expected a string enum or a set of strings in (%.2000s)",
                     prefix, struct_id, identifier, list);
        MEM_free_block(list);
        return -1;
      }
      if (data) {
        *static_cast<int *>(data) = v;
      } else {
        RNA_property_int_write(ptr, prop, v);
      }
      break;
    }
    case PROP_POINTER: {
      StructRNA *target = RNA_property_target_struct(ptr, prop);
      StructRNA *op_props = RNA_struct_find("OperatorProperties");
      const bool dict_form =
          target && op_props && RNA_struct_derives_from(target, op_props) && PyDict_Check(value);
      if (pyrna_py_to_pointer(ptr, prop, data, value, prefix) == -1) {
        return -1;
      }
      // The entries were stored one by one through pyrna_keywords_to_props, and each ran its own
      // update there, so the update of the pointer property is skipped.
      if (dict_form) {
        return 0;
      }
      break;
    }
    case PROP_COLLECTION:
      if (pyrna_py_to_collection(ptr, prop, value, prefix) == -1) {
        return -1;
      }
      break;
    default:
      PyErr_Format(PyExc_AttributeError,
                   "%.200s %.200s.%.200s unknown property type (pyrna_py_to_prop)", prefix,
                   struct_id, identifier);
      return -1;
    }
  }
  // Runs once after a successful store into the property itself. A parameter slot changes no
  // property, so there is nothing to update.
  if (!data) {
    RNA_property_update_in_context(qpy_current_context_get(), ptr, prop);
  }
  return 0;
}

// Stores the dictionary's entries in the order of the struct's properties, not of the dictionary.
// With all_required set, a property without an entry is an error; otherwise it keeps its value. A
// null kw fails at the first property other than rna_type, even when all_required is 0, while an
// empty dictionary is then accepted.
int pyrna_keywords_to_props(PointerRNA *ptr, PyObject *kw, int all_required, const char *prefix)
{
  const Py_ssize_t total = kw ? PyDict_Size(kw) : 0;
  Py_ssize_t used = 0;
  PropertyRNA *iterprop = ptr->type ? RNA_struct_iter_property(ptr->type) : nullptr;
  if (iterprop) {
    CollectionIterator iter;
    RNA_property_collection_start(ptr, iterprop, &iter);
    int result = 0;
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      // The iteration runs over the struct's own property list, so the data of each element is the
      // property itself. The rna_type entry describes the struct and is not something a keyword
      // sets.
      PropertyRNA *prop = static_cast<PropertyRNA *>(iter.ptr.data);
      const char *identifier = prop ? RNA_property_identifier_get(prop) : nullptr;
      if (identifier && strcmp(identifier, "rna_type") == 0) {
        continue;
      }
      if (!kw) {
        PyErr_Format(PyExc_TypeError, "%.200s: no keywords, expected \"%.200s\"", prefix,
                     identifier ? identifier : "<UNKNOWN>");
        result = -1;
        break;
      }
      // PyDict_GetItemString returns a borrowed reference, so the item is not released here.
      PyObject *item = identifier ? PyDict_GetItemString(kw, identifier) : nullptr;
      if (item) {
        if (pyrna_py_to_prop(ptr, prop, nullptr, nullptr, item, prefix) == -1) {
          result = -1;
          break;
        }
        used++;
      } else if (all_required) {
        PyErr_Format(PyExc_TypeError, "%.200s: keyword \"%.200s\" missing", prefix,
                     identifier ? identifier : "<UNKNOWN>");
        result = -1;
        break;
      }
    }
    // Errors leave the loop by break instead of returning, so that the iterator is finished on
    // each path.
    RNA_property_collection_finish(&iter);
    if (result == -1) {
      return -1;
    }
  }
  // Unknown names are looked for only when some keywords were not used. For a struct with a and b,
  // the keywords a, b and c give 2 used out of 3, and the scan then names c. If the counts agree,
  // each keyword found its property and the scan is skipped.
  if (kw && used < total) {
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(kw, &pos, &key, &value)) {
      const char *name = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : "<UNKNOWN>";
      if (!name || !RNA_struct_lookup_property(ptr, name)) {
        PyErr_Format(PyExc_TypeError, "%.200s: keyword \"%.200s\" unrecognized", prefix,
                     name ? name : "<UNKNOWN>");
        return -1;
      }
    }
  }
  return 0;
}
