/* Script views of ID-property trees: groups as mappings, numeric arrays as sequences, an iterator
 * over a group, and the conversion of script values into new properties. The wrappers do not own
 * the properties; a wrapper whose data block was freed raises ReferenceError. */
#include "qpy_intern.h"

#include "QKE_idprop.h"

#include "MEM_guardedalloc.h"

#include "id_types.h"
#include "idprop_types.h"

#include <climits>
#include <cstdio>
#include <cstring>

/* The record of both the group and the array wrapper. */
struct QPy_IDProperty {
  // Handed on to every wrapper made from this one and read for the repr; it may be null, and
  // qpy_idgroup_repr then prints an empty name.
  PyObject_HEAD ID *id;
  IDProperty *prop;
  // Ties the wrapper to the property's lifetime. Code that reaches prop checks this link first,
  // because prop may point at released memory once the link is marked freed.
  QPy_OwnerLink owner;
};

// Walks the linked members of one group. It holds a reference to the group wrapper rather than a
// link of its own, so the wrapper's owner link answers for the iterator too.
struct QPy_IDGroupIter {
  PyObject_HEAD QPy_IDProperty *group;
  // The member the next call hands out; null once the last one has been returned, and from the
  // start for an empty group.
  IDProperty *current;
  int mode; /* 0 names, 1 (name, value) pairs */
};

// The three types stay zeroed until qpy_idprop_types_ready fills and readies them, so no wrapper
// may be created before that call has succeeded.
static PyTypeObject qpy_idgroup_Type;
static PyTypeObject qpy_idarray_Type;
static PyTypeObject qpy_iditer_Type;

/* ---- wrapping and plain values ---- */

/* A group or array wrapper that follows its owner's lifetime; null with the memory error. */
static PyObject *idprop_ref_new(PyTypeObject *type, ID *id, IDProperty *prop)
{
  QPy_IDProperty *ref = PyObject_New(QPy_IDProperty, type);
  if (!ref) {
    return nullptr;
  }
  ref->id = id;
  ref->prop = prop;
  // From here on, freeing the block or the property can mark this wrapper; qpy_idref_dealloc takes
  // the link out again.
  qpy_owner_link_add(&ref->owner, id, prop);
  return reinterpret_cast<PyObject *>(ref);
}

// Scalars and strings come back as independent Python values, while groups and numeric arrays come
// back as live wrappers that read and write the property itself. Returns a new reference, or null
// with an exception set.
PyObject *qpy_idprop_wrap(ID *id, IDProperty *prop)
{
  switch (prop->type) {
  case IDP_STRING:
    // len counts the terminating null, so "abc" is stored with len 4 and gives 3 characters; a len
    // of 0 gives an empty string instead of a negative size.
    return PyUnicode_FromStringAndSize(static_cast<const char *>(prop->data.pointer),
                                       prop->len > 0 ? prop->len - 1 : 0);
  case IDP_INT:
    return PyLong_FromLong(IDP_int_get(prop));
  case IDP_FLOAT:
    return PyFloat_FromDouble(IDP_float_get(prop));
  case IDP_DOUBLE:
    return PyFloat_FromDouble(IDP_double_get(prop));
  case IDP_GROUP:
    return idprop_ref_new(&qpy_idgroup_Type, id, prop);
  case IDP_ARRAY:
    return idprop_ref_new(&qpy_idarray_Type, id, prop);
  case IDP_IDPARRAY: {
    // A property array becomes an ordinary list built anew on each access. Its group items are
    // live wrappers, but appending to or removing from the list does not change the property.
    PyObject *list = PyList_New(prop->len);
    if (!list) {
      PyErr_Format(PyExc_RuntimeError,
                   "QPy_IDGroup_MapDataToPy, IDP_IDPARRAY: PyList_New(%d) failed", prop->len);
      return nullptr;
    }
    IDProperty *items = static_cast<IDProperty *>(prop->data.pointer);
    for (int i = 0; i < prop->len; i++) {
      PyObject *item = qpy_idprop_wrap(id, &items[i]);
      if (!item) {
        // Dropping the list also drops the items placed so far; slots not yet filled are null,
        // which a list being destroyed accepts.
        Py_DECREF(list);
        return nullptr;
      }
      // The list takes over the item's reference, so there is no matching Py_DECREF.
      PyList_SET_ITEM(list, i, item);
    }
    return list;
  }
  }
  // A type code with no case above reads as None here, whereas qpy_idprop_to_plain raises
  // RuntimeError for it.
  Py_RETURN_NONE;
}

// Reads one element by the array's subtype. The index is not checked here: callers loop below
// prop->len or test the range first.
static PyObject *qpy_idarray_item_value(IDProperty *prop, int index)
{
  switch (prop->subtype) {
  case IDP_INT:
    return PyLong_FromLong(static_cast<int *>(prop->data.pointer)[index]);
  case IDP_FLOAT:
    return PyFloat_FromDouble(static_cast<float *>(prop->data.pointer)[index]);
  case IDP_DOUBLE:
    return PyFloat_FromDouble(static_cast<double *>(prop->data.pointer)[index]);
  }
  PyErr_SetString(PyExc_RuntimeError, "invalid/corrupt array type!");
  return nullptr;
}

// Copies a whole property tree into plain Python values: lists for arrays, dictionaries for
// groups. The result holds no wrapper and no link to the property, so it stays valid after the
// property is freed; qpy_idgroup_pop depends on that.
PyObject *qpy_idprop_to_plain(IDProperty *prop)
{
  switch (prop->type) {
  case IDP_STRING:
  case IDP_INT:
  case IDP_FLOAT:
  case IDP_DOUBLE:
    // These four types never reach a wrapper in qpy_idprop_wrap, so no owning block is needed.
    return qpy_idprop_wrap(nullptr, prop);
  case IDP_ARRAY: {
    PyObject *list = PyList_New(prop->len);
    if (!list) {
      PyErr_Format(PyExc_RuntimeError, "QPy_IDGroup_MapDataToPy, IDP_ARRAY: PyList_New(%d) failed",
                   prop->len);
      return nullptr;
    }
    for (int i = 0; i < prop->len; i++) {
      PyObject *item = qpy_idarray_item_value(prop, i);
      if (!item) {
        Py_DECREF(list);
        return nullptr;
      }
      PyList_SET_ITEM(list, i, item);
    }
    return list;
  }
  case IDP_IDPARRAY: {
    PyObject *list = PyList_New(prop->len);
    IDProperty *items = static_cast<IDProperty *>(prop->data.pointer);
    // A failed PyList_New skips the loop, and a failed item clears the list, so both cases leave
    // through the same return with null and the exception still set.
    for (int i = 0; list && i < prop->len; i++) {
      PyObject *item = qpy_idprop_to_plain(&items[i]);
      if (!item) {
        Py_CLEAR(list);
        break;
      }
      PyList_SET_ITEM(list, i, item);
    }
    return list;
  }
  case IDP_GROUP: {
    PyObject *dict = PyDict_New();
    for (IDProperty *member = static_cast<IDProperty *>(prop->data.group.first); member;
         member = member->next) {
      PyObject *value = qpy_idprop_to_plain(member);
      if (!value) {
        Py_DECREF(dict);
        return nullptr;
      }
      PyDict_SetItemString(dict, member->name, value);
      // Unlike PyList_SET_ITEM, PyDict_SetItemString takes its own reference, so the one held here
      // has to be dropped or each member's value would leak.
      Py_DECREF(value);
    }
    return dict;
  }
  }
  PyErr_Format(PyExc_RuntimeError, "eek!! '%s' property exists with a bad type code '%d' !!!",
               prop->name, int(prop->type));
  return nullptr;
}

/* ---- storing ---- */

static const char *qpy_idprop_array_message =
    "only floats, ints and dicts are allowed in ID property arrays";

// This message and the int one below are recognised by address in the dictionary branch of
// qpy_idprop_from_value_nested. They must therefore be passed on as these same pointers, not as
// equal text.
static const char *qpy_idprop_nesting_message =
    "the value is nested too deeply for an ID property (or contains itself)";
static const char *qpy_idprop_int_message = "ID property ints are limited to 32 bits";

/* An ID property int: false (nothing set) for a Python int outside 32 bits. */
static bool qpy_idprop_int_get(PyObject *value, int *r_value)
{
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
  // -1 is both a valid value and the error result, so it counts as a failure only with an
  // exception set. 2147483647 passes; 2147483648 fits a long long but is refused by the INT_MAX
  // test.
  if (overflow || (v == -1 && PyErr_Occurred()) || v < INT_MIN || v > INT_MAX) {
    PyErr_Clear();
    return false;
  }
  *r_value = int(v);
  return true;
}

// Declared ahead because the conversion is mutually recursive: a list of dictionaries calls this
// directly, and a dictionary comes back to it through qpy_idprop_store. Every level thus passes
// the recursion guard.
static IDProperty *qpy_idprop_from_value(const char *name, PyObject *value, const char **r_error);

/* qpy_idprop_from_value below the recursion guard. */
static IDProperty *qpy_idprop_from_value_nested(const char *name, PyObject *value,
                                                const char **r_error)
{
  IDPropertyTemplate tmpl = {};
  // The Python type picks the stored type: 3.0 becomes a double and 3 an int. bool is a subclass
  // of int, so True is stored as the int 1.
  if (PyFloat_Check(value)) {
    tmpl.d = PyFloat_AsDouble(value);
    return IDP_create(IDP_DOUBLE, tmpl, name);
  }
  if (PyLong_Check(value)) {
    if (!qpy_idprop_int_get(value, &tmpl.i)) {
      *r_error = qpy_idprop_int_message;
      return nullptr;
    }
    return IDP_create(IDP_INT, tmpl, name);
  }
  if (PyUnicode_Check(value)) {
    Py_ssize_t size = 0;
    tmpl.str = PyUnicode_AsUTF8AndSize(value, &size);
    if (!tmpl.str) {
      // Failures travel through r_error, and the caller chooses the exception type, so the Python
      // exception is cleared here. Text that cannot be encoded as UTF-8, such as a lone surrogate,
      // ends up here.
      PyErr_Clear();
      *r_error = "invalid property value";
      return nullptr;
    }
    /* Stored as a C string: an embedded null would silently cut it short. */
    if (std::strlen(tmpl.str) != size_t(size)) {
      *r_error = "ID property strings cannot contain null characters";
      return nullptr;
    }
    return IDP_create(IDP_STRING, tmpl, name);
  }
  // PySequence_Check is false for dictionaries, so they fall through to their own branch below. An
  // array wrapper fills sq_item and is converted as a new array; a group wrapper does not, and is
  // refused at the end.
  if (PySequence_Check(value)) {
    PyObject *fast = PySequence_Fast(value, "");
    if (!fast) {
      PyErr_Clear();
      *r_error = "invalid property value";
      return nullptr;
    }
    const Py_ssize_t len = PySequence_Fast_GET_SIZE(fast);
    int kind = IDP_INT; /* empty: an int array */
    bool numbers = false, mappings = false;
    // Settles one element kind for the whole array. Numbers and dictionaries may not be mixed, and
    // anything else, such as a nested list or a string, gives -1.
    for (Py_ssize_t i = 0; i < len; i++) {
      PyObject *item = PySequence_Fast_GET_ITEM(fast, i);
      if (PyFloat_Check(item) || PyLong_Check(item)) {
        if (mappings) {
          kind = -1;
          break;
        }
        numbers = true;
        // One float turns the whole array into doubles, and a later int does not turn it back: [1,
        // 2.5] and [2.5, 1] both become double arrays.
        if (PyFloat_Check(item)) {
          kind = IDP_DOUBLE;
        }
      } else if (PyDict_Check(item)) {
        if (numbers) {
          kind = -1;
          break;
        }
        mappings = true;
        kind = IDP_GROUP;
      } else {
        kind = -1;
        break;
      }
    }
    if (kind == -1 || len > 32767) {
      Py_DECREF(fast);
      /* The array's length is kept in 16 bits. */
      *r_error = kind == -1 ? qpy_idprop_array_message :
                              "ID property arrays are limited to 32767 items";
      return nullptr;
    }
    IDProperty *prop;
    if (kind == IDP_GROUP) {
      prop = IDP_property_array_create(name);
      for (Py_ssize_t i = 0; i < len; i++) {
        IDProperty *item = qpy_idprop_from_value("", PySequence_Fast_GET_ITEM(fast, i), r_error);
        if (!item) {
          // r_error was already set by the failed item. Freeing the array also disposes of the
          // items appended before it.
          IDP_free_property(prop);
          Py_DECREF(fast);
          return nullptr;
        }
        IDP_property_array_append(prop, item);
        // Only the loose record is released, not the property with its contents as
        // IDP_free_property does on failure: the array keeps its items as inline records, and
        // those now hold whatever the item contained.
        MEM_free_block(item);
      }
    } else {
      tmpl.array.type = short(kind);
      tmpl.array.len = short(len);
      prop = IDP_create(IDP_ARRAY, tmpl, name);
      // When IDP_create returns null the loop is skipped and null is returned without a message;
      // qpy_idprop_store then supplies its general one.
      for (Py_ssize_t i = 0; prop && i < len; i++) {
        PyObject *item = PySequence_Fast_GET_ITEM(fast, i);
        if (kind == IDP_INT) {
          if (!qpy_idprop_int_get(item, &static_cast<int *>(prop->data.pointer)[i])) {
            IDP_free_property(prop);
            Py_DECREF(fast);
            *r_error = qpy_idprop_int_message;
            return nullptr;
          }
        } else {
          /* Kept at single precision, as the arrays are written and read back. */
          static_cast<double *>(prop->data.pointer)[i] = double(float(PyFloat_AsDouble(item)));
        }
      }
      // The float conversions above are not checked one by one. An int too large for a double, as
      // in [1.0, 10**400], leaves its exception set and is caught here.
      if (PyErr_Occurred()) {
        PyErr_Clear();
        IDP_free_property(prop);
        Py_DECREF(fast);
        *r_error = "invalid property value";
        return nullptr;
      }
    }
    Py_DECREF(fast);
    return prop;
  }
  if (PyDict_Check(value)) {
    IDProperty *group = IDP_create(IDP_GROUP, tmpl, name);
    Py_ssize_t pos = 0;
    PyObject *key, *item;
    while (PyDict_Next(value, &pos, &key, &item)) {
      // Keys that are not usable text make qpy_key_text return null, which fails the whole
      // dictionary. The length limit on names is applied to each key inside qpy_idprop_store.
      const char *key_name = qpy_key_text(key);
      const char *inner = key_name ? qpy_idprop_store(key_name, group, item) : nullptr;
      if (!key_name || inner) {
        PyErr_Clear();
        // The partly filled group is freed as a whole, so a failing dictionary leaves nothing
        // behind. The nesting and 32-bit messages are kept from any depth, while other causes
        // become the general subgroup message.
        IDP_free_property(group);
        *r_error = inner == qpy_idprop_nesting_message || inner == qpy_idprop_int_message ?
                       inner :
                       "invalid element in subgroup dict template!";
        return nullptr;
      }
    }
    return group;
  }
  *r_error = "invalid property value";
  return nullptr;
}

/* The new property for value (caller owns it), or null with *r_error set. A value that contains
 * itself would recurse without end. */
static IDProperty *qpy_idprop_from_value(const char *name, PyObject *value, const char **r_error)
{
  // On failure Python has raised RecursionError; it is replaced by the message so that the caller
  // reports it like other refused values.
  if (Py_EnterRecursiveCall(" while storing an ID property")) {
    PyErr_Clear();
    *r_error = qpy_idprop_nesting_message;
    return nullptr;
  }
  IDProperty *prop = qpy_idprop_from_value_nested(name, value, r_error);
  // Pairs with a successful Py_EnterRecursiveCall only; the early return above must not reach it,
  // or the depth count would go wrong.
  Py_LeaveRecursiveCall();
  return prop;
}

/* The group does not say whose it is, so wrappers of any block are looked at. */
void qpy_idprop_wrappers_release(IDProperty *prop)
{
  // Nested members can have wrappers of their own, each pointing at its own record, so marking
  // just the top property would leave those reading freed memory. The walk follows the tree's
  // links and therefore has to run before anything is unlinked or freed.
  if (prop->type == IDP_GROUP) {
    for (IDProperty *member = static_cast<IDProperty *>(prop->data.group.first); member;
         member = member->next) {
      qpy_idprop_wrappers_release(member);
    }
  } else if (prop->type == IDP_IDPARRAY && prop->data.pointer) {
    IDProperty *items = static_cast<IDProperty *>(prop->data.pointer);
    for (int i = 0; i < prop->len; i++) {
      qpy_idprop_wrappers_release(&items[i]);
    }
  }
  // The range covers exactly this one record, which is the address a wrapper's prop holds.
  qpy_owner_links_mark_data_freed(nullptr, prop, sizeof(IDProperty));
}

// Converts value and puts it into group: appended when group is a property array, otherwise
// replacing a member of the same name. Returns null on success and a message on failure, with no
// exception type chosen; qpy_idprop_group_assign turns it into a KeyError.
const char *qpy_idprop_store(const char *name, IDProperty *group, PyObject *value)
{
  // The limit counts bytes, not characters: a name of 16 two-byte UTF-8 characters is 32 bytes
  // long and is refused.
  if (std::strlen(name) >= 32) {
    return "the length of IDProperty names is limited to 31 characters";
  }
  const char *error = nullptr;
  // The conversion comes before any change to the group, so a refused value leaves the existing
  // member of that name in place.
  IDProperty *prop = qpy_idprop_from_value(name, value, &error);
  if (!prop) {
    return error ? error : "invalid property value";
  }
  if (group->type == IDP_IDPARRAY) {
    /* The items may move to a bigger block. */
    if (group->data.pointer) {
      // The range spans the allocated slots (totallen), not just the used ones. Wrappers of all
      // existing items raise ReferenceError after an append and have to be fetched again from the
      // array.
      qpy_owner_links_mark_data_freed(nullptr, group->data.pointer,
                                      sizeof(IDProperty) * size_t(group->totallen));
    }
    IDP_property_array_append(group, prop);
    MEM_free_block(prop);
  } else {
    if (IDProperty *old = IDP_group_find_by_name(group, name)) {
      // The replaced member's wrappers are marked while its tree still exists. After g =
      // group["a"] and group["a"] = 1, using g raises ReferenceError.
      qpy_idprop_wrappers_release(old);
    }
    IDP_group_replace(group, prop);
  }
  return nullptr;
}

// Stores value under key, or deletes the member when value is null, as Python's item assignment
// slot asks for del group[key]. Returns 0, or -1 with an exception set.
int qpy_idprop_group_assign(IDProperty *group, PyObject *key, PyObject *value)
{
  if (group->type != IDP_GROUP) {
    PyErr_SetString(PyExc_TypeError, "unsubscriptable object");
    return -1;
  }
  const char *name = qpy_key_text(key);
  if (!name) {
    PyErr_SetString(PyUnicode_Check(key) ? PyExc_ValueError : PyExc_TypeError,
                    PyUnicode_Check(key) ?
                        "ID property names are UTF-8 text without null characters" :
                        "only strings are allowed as subgroup keys");
    return -1;
  }
  if (!value) {
    IDProperty *member = IDP_group_find_by_name(group, name);
    if (!member) {
      PyErr_SetString(PyExc_KeyError, "property not found in group");
      return -1;
    }
    // The order matters: wrappers are marked while the member's tree is intact, then the member is
    // unlinked, and only then freed.
    qpy_idprop_wrappers_release(member);
    IDP_group_remove(group, member);
    IDP_free_property(member);
    return 0;
  }
  const char *error = qpy_idprop_store(name, group, value);
  if (error) {
    PyErr_SetString(PyExc_KeyError, error);
    return -1;
  }
  return 0;
}

/* ---- lists of a group ---- */

/* The member count, mended (with the message) when it disagrees with the links. */
static int qpy_idprop_group_count_checked(IDProperty *group)
{
  int count = 0;
  for (IDProperty *member = static_cast<IDProperty *>(group->data.group.first); member;
       member = member->next) {
    count++;
  }
  if (count != group->len) {
    std::printf("ID Property Error found and corrected in QPy_IDGroup_GetKeys/Values/Items!\n");
    group->len = count;
  }
  return count;
}

// kind selects the list: 0 gives names, 1 values, and anything else (name, value) tuples. Values
// come from qpy_idprop_wrap, so nested groups in the list are live wrappers.
static PyObject *qpy_idprop_group_list(ID *id, IDProperty *group, int kind)
{
  // The list is sized up front, so the count must match the links: too high a stored len would
  // leave null slots in a list handed to scripts.
  const int count = qpy_idprop_group_count_checked(group);
  PyObject *list = PyList_New(count);
  int i = 0;
  for (IDProperty *member = static_cast<IDProperty *>(group->data.group.first); member && i < count;
       member = member->next, i++) {
    PyObject *item;
    if (kind == 0) {
      item = PyUnicode_FromString(member->name);
    } else if (kind == 1) {
      item = qpy_idprop_wrap(id, member);
    } else {
      PyObject *value = qpy_idprop_wrap(id, member);
      // The N format gives the tuple the reference to value, so it is not dropped here.
      item = value ? Py_BuildValue("(sN)", member->name, value) : nullptr;
    }
    if (!item) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, i, item);
  }
  return list;
}

// Names need no owning block, so none is passed.
PyObject *qpy_idprop_group_keys(IDProperty *group)
{
  return qpy_idprop_group_list(nullptr, group, 0);
}
PyObject *qpy_idprop_group_values(ID *id, IDProperty *group)
{
  return qpy_idprop_group_list(id, group, 1);
}
PyObject *qpy_idprop_group_items(ID *id, IDProperty *group)
{
  return qpy_idprop_group_list(id, group, 2);
}

/* ---- group wrapper ---- */

#define QPY_GROUP(o) reinterpret_cast<QPy_IDProperty *>(o)
// The same cast as QPY_GROUP, since both wrappers share one record. That is also why one freed
// check and one dealloc serve both types.
#define QPY_ARRAY(o) reinterpret_cast<QPy_IDProperty *>(o)

// True means the exception has already been set, so callers return their error value at once. It
// must come before any use of prop.
static bool qpy_group_freed(PyObject *self)
{
  return qpy_owner_link_check(&QPY_GROUP(self)->owner, Py_TYPE(self)->tp_name);
}

static void qpy_idref_dealloc(PyObject *self)
{
  // Unlinked before the memory goes, or a later pass over the links would touch a freed record.
  // The property itself is left alone because the wrapper does not own it.
  qpy_owner_link_remove(&QPY_GROUP(self)->owner);
  PyObject_Free(self);
}

static PyObject *qpy_idgroup_repr(PyObject *self)
{
  // Tests the flag directly instead of calling qpy_group_freed, so that printing a stale wrapper
  // gives a text rather than an exception.
  if (QPY_GROUP(self)->owner.freed) {
    return PyUnicode_FromString("<qpy ID property of a freed data block>");
  }
  ID *id = QPY_GROUP(self)->id;
  return PyUnicode_FromFormat("<qpy ID property from \"%s\">", id ? id->name : "");
}

static Py_ssize_t qpy_idgroup_length(PyObject *self)
{
  if (qpy_group_freed(self)) {
    return -1;
  }
  IDProperty *prop = QPY_GROUP(self)->prop;
  if (prop->type != IDP_GROUP) {
    PyErr_SetString(PyExc_TypeError, "len() of unsized object");
    return -1;
  }
  return prop->len;
}

static PyObject *qpy_idgroup_subscript(PyObject *self, PyObject *key)
{
  if (qpy_group_freed(self)) {
    return nullptr;
  }
  IDProperty *prop = QPY_GROUP(self)->prop;
  if (prop->type != IDP_GROUP) {
    PyErr_SetString(PyExc_TypeError, "unsubscriptable object");
    return nullptr;
  }
  const char *name = qpy_key_text(key);
  if (!name) {
    PyErr_SetString(PyExc_TypeError, "only strings are allowed as keys of ID properties");
    return nullptr;
  }
  // Looks up direct members only; a nested member is reached by subscripting the wrapper returned
  // for its group.
  IDProperty *member = IDP_group_find_by_name(prop, name);
  if (!member) {
    PyErr_SetString(PyExc_KeyError, "key not in subgroup dict");
    return nullptr;
  }
  return qpy_idprop_wrap(QPY_GROUP(self)->id, member);
}

static int qpy_idgroup_ass_subscript(PyObject *self, PyObject *key, PyObject *value)
{
  if (qpy_group_freed(self)) {
    return -1;
  }
  return qpy_idprop_group_assign(QPY_GROUP(self)->prop, key, value);
}

// Answers the in operator by a name lookup. Without this slot Python would fall back to iterating
// over the names. Returns 1, 0, or -1 with an exception set.
static int qpy_idgroup_contains(PyObject *self, PyObject *key)
{
  if (qpy_group_freed(self)) {
    return -1;
  }
  const char *name = qpy_key_text(key);
  if (!name) {
    PyErr_SetString(PyExc_TypeError, "expected a string");
    return -1;
  }
  return IDP_group_find_by_name(QPY_GROUP(self)->prop, name) != nullptr;
}

static PyObject *qpy_iditer_new(PyObject *group, int mode)
{
  QPy_IDGroupIter *iter = PyObject_New(QPy_IDGroupIter, &qpy_iditer_Type);
  // The iterator keeps the wrapper alive, so group["a"] may be iterated without the script holding
  // the wrapper itself.
  Py_INCREF(group);
  iter->group = QPY_GROUP(group);
  iter->current = static_cast<IDProperty *>(QPY_GROUP(group)->prop->data.group.first);
  iter->mode = mode;
  return reinterpret_cast<PyObject *>(iter);
}

static PyObject *qpy_idgroup_iter(PyObject *self)
{
  if (qpy_group_freed(self)) {
    return nullptr;
  }
  // Plain iteration yields names, as it does for a dictionary.
  return qpy_iditer_new(self, 0);
}

static PyObject *qpy_idgroup_pop(PyObject *self, PyObject *key)
{
  if (qpy_group_freed(self)) {
    return nullptr;
  }
  const char *name = qpy_key_text(key);
  if (!name) {
    PyErr_SetString(PyExc_TypeError, "pop expected at least 1 argument, got 0");
    return nullptr;
  }
  IDProperty *group = QPY_GROUP(self)->prop;
  IDProperty *member = group->type == IDP_GROUP ? IDP_group_find_by_name(group, name) : nullptr;
  if (!member) {
    PyErr_SetString(PyExc_KeyError, "item not in group");
    return nullptr;
  }
  // Converted before the removal, because a live wrapper would point at the member about to be
  // freed. If the conversion fails, the group is left unchanged.
  PyObject *value = qpy_idprop_to_plain(member);
  if (!value) {
    return nullptr;
  }
  qpy_idprop_wrappers_release(member);
  IDP_group_remove(group, member);
  IDP_free_property(member);
  return value;
}

static PyObject *qpy_idgroup_iteritems(PyObject *self, PyObject *)
{
  if (qpy_group_freed(self)) {
    return nullptr;
  }
  return qpy_iditer_new(self, 1);
}

static PyObject *qpy_idgroup_keys(PyObject *self, PyObject *)
{
  return qpy_group_freed(self) ? nullptr : qpy_idprop_group_keys(QPY_GROUP(self)->prop);
}
static PyObject *qpy_idgroup_values(PyObject *self, PyObject *)
{
  return qpy_group_freed(self)
             ? nullptr
             : qpy_idprop_group_values(QPY_GROUP(self)->id, QPY_GROUP(self)->prop);
}
static PyObject *qpy_idgroup_items(PyObject *self, PyObject *)
{
  return qpy_group_freed(self) ? nullptr
                               : qpy_idprop_group_items(QPY_GROUP(self)->id, QPY_GROUP(self)->prop);
}

static PyObject *qpy_idgroup_update(PyObject *self, PyObject *other)
{
  if (qpy_group_freed(self)) {
    return nullptr;
  }
  if (!PyDict_Check(other)) {
    PyErr_SetString(PyExc_TypeError, "expected an object derived from dict.");
    return nullptr;
  }
  Py_ssize_t pos = 0;
  PyObject *key, *value;
  // Items are stored one at a time and not undone on failure: update({"a": 1, "b": 2**40}) stores
  // a, then raises KeyError for b.
  while (PyDict_Next(other, &pos, &key, &value)) {
    if (qpy_idprop_group_assign(QPY_GROUP(self)->prop, key, value) == -1) {
      return nullptr;
    }
  }
  Py_RETURN_NONE;
}

static PyObject *qpy_idgroup_get(PyObject *self, PyObject *args)
{
  const char *key;
  PyObject *fallback = Py_None;
  // The s format raises for a key that is not a string or contains a null character. The freed
  // check runs only after the arguments parsed, so just one of the two sets an exception.
  if (!PyArg_ParseTuple(args, "s|O:get", &key, &fallback) || qpy_group_freed(self)) {
    return nullptr;
  }
  IDProperty *group = QPY_GROUP(self)->prop;
  IDProperty *member = group->type == IDP_GROUP ? IDP_group_find_by_name(group, key) : nullptr;
  if (member) {
    return qpy_idprop_wrap(QPY_GROUP(self)->id, member);
  }
  // The default, None included, is a borrowed reference here, while the caller expects one of its
  // own.
  Py_INCREF(fallback);
  return fallback;
}

static PyObject *qpy_idgroup_to_plain(PyObject *self, PyObject *)
{
  return qpy_group_freed(self) ? nullptr : qpy_idprop_to_plain(QPY_GROUP(self)->prop);
}

static PyObject *qpy_idgroup_name_get(PyObject *self, void *)
{
  return qpy_group_freed(self) ? nullptr : PyUnicode_FromString(QPY_GROUP(self)->prop->name);
}

/* The member of prop's group other than prop that is named name; null when there is none. A
 * wrapped group is a group's member (its siblings linked to it, whichever record holds the group:
 * a block's, a pose channel's, an operator's) or a property array's item, which has none. */
static IDProperty *qpy_idprop_sibling_named(IDProperty *prop, const char *name)
{
  IDProperty *first = prop;
  // The first member has no prev, so walking back to it and then forward visits every sibling
  // without knowing which group holds them.
  while (first->prev) {
    first = first->prev;
  }
  for (IDProperty *member = first; member; member = member->next) {
    // prop itself is skipped, so giving a group the name it already has is not reported as a
    // clash.
    if (member != prop && std::strcmp(member->name, name) == 0) {
      return member;
    }
  }
  return nullptr;
}

static int qpy_idgroup_name_set(PyObject *self, PyObject *value, void *)
{
  if (qpy_group_freed(self)) {
    return -1;
  }
  // value is null when a script runs del group.name, which is refused like any value that is not a
  // string.
  if (!value || !PyUnicode_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "expected a string!");
    return -1;
  }
  /* Names are C strings: one cut at a null would name the group something else. */
  const char *name = qpy_key_text(value);
  if (!name) {
    PyErr_SetString(PyExc_ValueError, "ID property names are UTF-8 text without null characters");
    return -1;
  }
  if (std::strlen(name) > IDP_MAX_NAME) {
    PyErr_SetString(PyExc_TypeError, "string length cannot exceed 31 characters!");
    return -1;
  }
  /* Members are found by name: a second member of one name could never be reached again, and
   * documents would store both. */
  IDProperty *prop = QPY_GROUP(self)->prop;
  if (qpy_idprop_sibling_named(prop, name)) {
    PyErr_Format(PyExc_ValueError, "the group already has a member named \"%s\"", name);
    return -1;
  }
  IDP_member_rename(prop, name);
  return 0;
}

// pop is registered with METH_O and so takes the key alone, with no default as dict.pop allows;
// get takes a tuple to make its default optional.
static PyMethodDef qpy_idgroup_methods[] = {
    {"pop", qpy_idgroup_pop, METH_O, "Removes a member and returns it as plain values."},
    {"iteritems", qpy_idgroup_iteritems, METH_NOARGS, "An iterator of (name, value) pairs."},
    {"keys", qpy_idgroup_keys, METH_NOARGS, "The member names."},
    {"values", qpy_idgroup_values, METH_NOARGS, "The member values."},
    {"items", qpy_idgroup_items, METH_NOARGS, "(name, value) pairs."},
    {"update", qpy_idgroup_update, METH_O, "Stores every item of a dictionary."},
    {"get", qpy_idgroup_get, METH_VARARGS, "A member, or the default."},
    {"convert_to_pyobject", qpy_idgroup_to_plain, METH_NOARGS, "The group as a dictionary."},
    {nullptr, nullptr, 0, nullptr},
};

static PyGetSetDef qpy_idgroup_getset[] = {
    {"name", qpy_idgroup_name_get, qpy_idgroup_name_set, "The property's name.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The slot tables are filled in qpy_idprop_types_ready; a slot left null means that Python treats
// the operation as unsupported.
static PyMappingMethods qpy_idgroup_as_mapping = {};
static PySequenceMethods qpy_idgroup_as_sequence = {};

/* ---- array wrapper ---- */

#define qpy_array_freed qpy_group_freed

static PyObject *qpy_idarray_repr(PyObject *)
{
  return PyUnicode_FromString("(ID Array)");
}

static Py_ssize_t qpy_idarray_length(PyObject *self)
{
  return qpy_array_freed(self) ? -1 : QPY_ARRAY(self)->prop->len;
}

static PyObject *qpy_idarray_item(PyObject *self, Py_ssize_t index)
{
  if (qpy_array_freed(self)) {
    return nullptr;
  }
  IDProperty *prop = QPY_ARRAY(self)->prop;
  // Python adds the length to a negative index before calling this slot: with 3 items, -1 arrives
  // as 2, while -5 arrives as -2 and is refused. The IndexError also ends for loops, because the
  // array type has no iterator of its own and Python counts up from 0 until it is raised.
  if (index < 0 || index >= prop->len) {
    PyErr_SetString(PyExc_IndexError, "index out of range!");
    return nullptr;
  }
  return qpy_idarray_item_value(prop, int(index));
}

static int qpy_idarray_ass_item(PyObject *self, Py_ssize_t index, PyObject *value)
{
  if (qpy_array_freed(self)) {
    return -1;
  }
  IDProperty *prop = QPY_ARRAY(self)->prop;
  if (index < 0 || index >= prop->len) {
    PyErr_SetString(PyExc_RuntimeError, "index out of range!");
    return -1;
  }
  // Python calls this slot with a null value for del array[i]; the array has a fixed length, so
  // that is refused.
  if (!value) {
    PyErr_SetString(PyExc_TypeError, "ID array items cannot be deleted");
    return -1;
  }
  // Int arrays accept only ints: assigning 2.5 raises TypeError instead of rounding.
  if (prop->subtype == IDP_INT) {
    const long v = PyLong_Check(value) ? PyLong_AsLong(value) : -1;
    if (!PyLong_Check(value) || PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, "expected an int type");
      return -1;
    }
    static_cast<int *>(prop->data.pointer)[index] = int(v);
    return 0;
  }
  const double v = PyFloat_AsDouble(value);
  // -1.0 is a valid value as well as the error result, so the exception decides.
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "expected a float");
    return -1;
  }
  /* The value's __float__ may have deleted or replaced the property. */
  if (qpy_array_freed(self)) {
    return -1;
  }
  if (prop->subtype == IDP_FLOAT) {
    static_cast<float *>(prop->data.pointer)[index] = float(v);
  } else {
    static_cast<double *>(prop->data.pointer)[index] = v;
  }
  return 0;
}

static PyObject *qpy_idarray_len_get(PyObject *self, void *)
{
  return qpy_array_freed(self) ? nullptr : PyLong_FromLong(QPY_ARRAY(self)->prop->len);
}

static PyObject *qpy_idarray_type_get(PyObject *self, void *)
{
  // The element type code as stored in subtype, the same value that qpy_idarray_item_value
  // switches on.
  return qpy_array_freed(self) ? nullptr : PyLong_FromLong(QPY_ARRAY(self)->prop->subtype);
}

static PyObject *qpy_idarray_to_plain(PyObject *self, PyObject *)
{
  return qpy_array_freed(self) ? nullptr : qpy_idprop_to_plain(QPY_ARRAY(self)->prop);
}

static PyMethodDef qpy_idarray_methods[] = {
    {"convert_to_pyobject", qpy_idarray_to_plain, METH_NOARGS, "The array as a list."},
    {nullptr, nullptr, 0, nullptr},
};

static PyGetSetDef qpy_idarray_getset[] = {
    {"len", qpy_idarray_len_get, nullptr, "The element count.", nullptr},
    {"type", qpy_idarray_type_get, nullptr, "The element kind (1 int, 2 float, 8 double).",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

static PySequenceMethods qpy_idarray_as_sequence = {};

/* ---- iterator ---- */

static void qpy_iditer_dealloc(PyObject *self)
{
  // May drop the last reference to the group wrapper, whose own dealloc then removes its owner
  // link.
  Py_XDECREF(reinterpret_cast<QPy_IDGroupIter *>(self)->group);
  PyObject_Free(self);
}

static PyObject *qpy_iditer_repr(PyObject *)
{
  return PyUnicode_FromString("(ID Property Group)");
}

static PyObject *qpy_iditer_self(PyObject *self)
{
  // An iterator returns itself, with a new reference, so the result of iteritems() can be used
  // directly in a for loop.
  Py_INCREF(self);
  return self;
}

static PyObject *qpy_iditer_next(PyObject *object)
{
  QPy_IDGroupIter *self = reinterpret_cast<QPy_IDGroupIter *>(object);
  // Checked on every step, since the loop body can free the group between two calls; the iteration
  // then ends with an exception.
  if (qpy_owner_link_check(&self->group->owner, "Quorvix IDGroup_Iter")) {
    return nullptr;
  }
  IDProperty *member = self->current;
  if (!member) {
    PyErr_SetString(PyExc_StopIteration, "iterator at end");
    return nullptr;
  }
  // Advanced before the result is built, so the iterator no longer points at the member it hands
  // out when the loop body runs.
  self->current = member->next;
  if (self->mode == 0) {
    return PyUnicode_FromString(member->name);
  }
  PyObject *value = qpy_idprop_wrap(self->group->id, member);
  return value ? Py_BuildValue("(sN)", member->name, value) : nullptr;
}

/* What the three wrapper types set alike: one reference, plain default flags. */
static void idprop_type_head(PyTypeObject &type, const char *name, Py_ssize_t size,
                             destructor dealloc, reprfunc repr)
{
  // The types are zero-initialised statics without the usual head initialiser, so the reference
  // that keeps a static type alive is set by hand.
  Py_SET_REFCNT(&type, 1);
  type.tp_name = name;
  type.tp_basicsize = size;
  type.tp_dealloc = dealloc;
  type.tp_repr = repr;
  // Without the base type flag scripts cannot subclass these types, and no tp_new is set, so
  // instances come only from this code. No garbage collection flag is set either, which fits
  // PyObject_New paired with PyObject_Free.
  type.tp_flags = Py_TPFLAGS_DEFAULT;
}

// Must run before the first wrapper is created. Returns 0, or -1 with the exception that
// PyType_Ready set.
int qpy_idprop_types_ready(void)
{
  // PyType_Ready sets this flag, so a repeated call after a successful one changes nothing.
  if (qpy_idgroup_Type.tp_flags & Py_TPFLAGS_READY) {
    return 0;
  }
  // The slots are assigned before PyType_Ready, which derives methods such as __len__ and
  // __getitem__ from those it finds filled.
  qpy_idgroup_as_mapping.mp_length = qpy_idgroup_length;
  qpy_idgroup_as_mapping.mp_subscript = qpy_idgroup_subscript;
  qpy_idgroup_as_mapping.mp_ass_subscript = qpy_idgroup_ass_subscript;
  qpy_idgroup_as_sequence.sq_contains = qpy_idgroup_contains;
  PyTypeObject &g = qpy_idgroup_Type;
  idprop_type_head(g, "Quorvix IDProperty", sizeof(QPy_IDProperty), qpy_idref_dealloc,
                   qpy_idgroup_repr);
  g.tp_as_mapping = &qpy_idgroup_as_mapping;
  g.tp_as_sequence = &qpy_idgroup_as_sequence;
  g.tp_iter = qpy_idgroup_iter;
  g.tp_methods = qpy_idgroup_methods;
  g.tp_getset = qpy_idgroup_getset;

  // Arrays fill only sequence slots, so they take integer indices; a slice such as array[0:2]
  // raises TypeError.
  qpy_idarray_as_sequence.sq_length = qpy_idarray_length;
  qpy_idarray_as_sequence.sq_item = qpy_idarray_item;
  qpy_idarray_as_sequence.sq_ass_item = qpy_idarray_ass_item;
  PyTypeObject &a = qpy_idarray_Type;
  idprop_type_head(a, "Quorvix IDArray", sizeof(QPy_IDProperty), qpy_idref_dealloc,
                   qpy_idarray_repr);
  a.tp_as_sequence = &qpy_idarray_as_sequence;
  a.tp_methods = qpy_idarray_methods;
  a.tp_getset = qpy_idarray_getset;

  PyTypeObject &i = qpy_iditer_Type;
  idprop_type_head(i, "Quorvix IDGroup_Iter", sizeof(QPy_IDGroupIter), qpy_iditer_dealloc,
                   qpy_iditer_repr);
  i.tp_iter = qpy_iditer_self;
  i.tp_iternext = qpy_iditer_next;

  if (PyType_Ready(&g) < 0 || PyType_Ready(&a) < 0 || PyType_Ready(&i) < 0) {
    return -1;
  }
  return 0;
}
