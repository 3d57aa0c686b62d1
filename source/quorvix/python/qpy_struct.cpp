/* The struct wrapper qpy_struct: one data-access pointer as a script object, the class of each
 * struct type, attribute and item access, the animation and path helpers and identity. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include "RNA_access.h"
#include "rna_internal_types.h"

#include "QKE_animsys.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_idprop.h"

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "anim_types.h"
#include "idprop_types.h"
#include "scene_types.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

// Wraps a PointerRNA as a Python object whose class is found, or made on first use, for its struct
// type. Data passes from pyrna_struct_wrap through pyrna_struct_class_get to
// qpy_struct_new_instance, which also links the wrapper to its owner; access to RNA attributes,
// custom properties and paths asks qpy_struct_freed first. Attribute access tries RNA before plain
// Python attributes, while item access goes to the custom properties. A struct type holds one
// reference to its class, and classes detached from a type wait in a shared dictionary. Keyframe
// and driver calls go through this hook table, whose slots may be null.
QPY_AnimEditorHooks QPY_anim_editor_hooks = {};
HOOK_TABLE_BEGIN(QPY_AnimEditorHooks, QPY_anim_editor_hooks)
HOOK_SLOT(keyframe_insert_path)
HOOK_SLOT(keyframe_delete_path)
HOOK_SLOT(driver_create_at_path)
HOOK_SLOT(driver_remove_at_path)
HOOK_TABLE_END(QPY_anim_editor_hooks)

static bool qpy_struct_freed(QPy_StructRef *self)
{
  // Callers return their failure value at once when this is true and set no error themselves, so
  // the check has to leave the Python error set.
  return qpy_owner_link_check(&self->owner, "qpy_struct");
}

static const char *qpy_struct_identifier(const QPy_StructRef *self)
{
  // The type can be null, so messages and repr come here instead of asking RNA directly.
  return self->ptr.type ? RNA_struct_identifier_get(self->ptr.type) : "<unknown>";
}

/* ---- classes ---- */

static PyObject *qpy_struct_new_instance(PyTypeObject *type, PointerRNA *ptr)
{
  // tp_alloc gives zeroed memory of the size that type asks for, so the same code serves
  // qpy_struct and the classes derived from it.
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(type->tp_alloc(type, 0));
  if (!self) {
    return nullptr;
  }
  self->ptr = *ptr;
  // A new wrapper only refers to its data. With this flag raised, pyrna_struct_dealloc takes
  // ptr.data for an IDProperty and frees it, so the flag must not be raised for data of another
  // kind.
  self->free_on_release = 0;
  // The link lies inside the object, so it must be removed before the object is freed or pointed
  // elsewhere, as pyrna_struct_dealloc and pyrna_struct_repoint do.
  qpy_owner_link_add(&self->owner, ptr->owner_id, ptr->data, ptr->type);
  return reinterpret_cast<PyObject *>(self);
}

PyObject *pyrna_struct_base_class_get(StructRNA *type)
{
  // The result is a borrowed reference, unlike that of pyrna_struct_class_get. The two functions
  // call each other up the chain of base structs, so asking for one class also makes those of its
  // bases. A struct with no base, or listed as its own base, ends the climb at qpy_struct_Type.
  StructRNA *base = type ? RNA_struct_base_get(type) : nullptr;
  if (!base || base == type) {
    return reinterpret_cast<PyObject *>(&qpy_struct_Type);
  }
  PyObject *cls = pyrna_struct_class_get(base);
  // A base whose class could not be made does not stop the derived one, which then derives from
  // qpy_struct directly.
  if (!cls) {
    return reinterpret_cast<PyObject *>(&qpy_struct_Type);
  }
  Py_DECREF(cls); /* the struct type keeps its own reference */
  return cls;
}

void pyrna_class_bind_struct(PyObject *cls, StructRNA *type)
{
  // Taken before the old class is released: if cls is already bound to this type, the release
  // below could otherwise drop its last reference.
  Py_INCREF(cls);
  PyObject *old = static_cast<PyObject *>(RNA_struct_py_type_get(type));
  if (old) {
    qpy_debug_print_object("RNA WAS SET - ", old);
    Py_DECREF(old);
  }
  // From here on pyrna_struct_class_get finds cls for this type, so a lookup made while the
  // properties are bound does not create a second class.
  RNA_struct_py_type_set(type, cls);
  PointerRNA description;
  RNA_pointer_make(nullptr, RNA_struct_find("Struct"), type, &description);
  /* A plain wrapper: its class would be this very class. */
  PyObject *rna = qpy_struct_new_instance(&qpy_struct_Type, &description);
  if (rna) {
    PyObject_SetAttrString(cls, "qv_rna", rna);
    Py_DECREF(rna);
  }
  qpy_props_bind_class(cls);
  // The function returns nothing, so an error from setting qv_rna or binding the properties is
  // cleared here rather than left pending for the next Python call.
  PyErr_Clear();
}

PyObject *pyrna_srna_ExternalType(StructRNA *type)
{
  // Looks in qpy_types for a class with the struct's name. Null sends pyrna_struct_class_get on to
  // generate one, so a failed import is printed and cleared instead of raised. The class comes
  // back as a borrowed reference.
  PyObject *module = PyImport_ImportModule("qpy_types");
  if (!module) {
    qpy_error_print();
    PyErr_Clear();
    std::fprintf(stderr, "pyrna_srna_ExternalType: failed to find 'qpy_types' module\n");
    return nullptr;
  }
  const char *identifier = RNA_struct_identifier_get(type);
  PyObject *cls = PyDict_GetItemString(PyModule_GetDict(module), identifier); /* borrowed */
  // The interpreter's module table still holds the module, so its dictionary and cls outlive this
  // release.
  Py_DECREF(module);
  if (!cls || !PyType_Check(cls)) {
    return nullptr;
  }
  // tp_dict holds what the class itself defines, so an inherited __slots__ does not pass. A class
  // without its own __slots__ would give each instance a __dict__.
  PyObject *cls_dict = reinterpret_cast<PyTypeObject *>(cls)->tp_dict;
  if (!PyDict_GetItemString(cls_dict, "__slots__")) {
    std::fprintf(stderr,
                 "pyrna_srna_ExternalType: expected class '%s' to have __slots__ defined\n\nSee "
                 "qpy_types.py\n",
                 identifier);
    return nullptr;
  }
  PyObject *bases = reinterpret_cast<PyTypeObject *>(cls)->tp_bases;
  if (bases && PyTuple_GET_SIZE(bases) > 0) {
    // The first base must be the very class bound to the base struct, or isinstance tests in
    // scripts would not follow the struct hierarchy. Asking for it here may create it.
    PyObject *expected = pyrna_struct_base_class_get(type);
    if (PyTuple_GET_ITEM(bases, 0) != expected) {
      std::fprintf(
          stderr, "pyrna_srna_ExternalType: incorrect subclassing of SRNA '%s'\nSee qpy_types.py\n",
          identifier);
      qpy_debug_print_object("Expected! ", expected);
      return nullptr;
    }
  }
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("SRNA Subclassed: '%s'\n", identifier);
  }
  return cls;
}

/* Classes a built-in type let go of when a subclass registered, by type address: the classes
 * scripts already derived from must stay the type's class when it is next asked for. */
static PyObject *detached_classes = nullptr;

void pyrna_struct_class_detach(StructRNA *type)
{
  PyObject *cls = static_cast<PyObject *>(RNA_struct_py_type_get(type));
  /* A registered class other registered classes derive from stays its type's: the type's
   * callbacks run it, and quitting releases it through that link. */
  if (!cls || (type->flag & SF_RUNTIME)) {
    return;
  }
  RNA_struct_py_type_set(type, nullptr);
  if (!detached_classes) {
    detached_classes = PyDict_New();
  }
  // The key is the type's address, so an entry is good only while the type stays where it is.
  // Run-time types, which can be freed earlier, were turned away above.
  PyObject *key = PyLong_FromVoidPtr(type);
  // PyDict_SetItem takes a reference of its own, so the type's one becomes two here and is one
  // again after the release below. If the key or the dictionary could not be made, nothing
  // replaces the type's reference and the next lookup has to find or make a class anew.
  if (!detached_classes || !key || PyDict_SetItem(detached_classes, key, cls) != 0) {
    PyErr_Clear();
  }
  Py_XDECREF(key);
  Py_DECREF(cls); /* the dictionary holds it now, when it could */
}

/* The class the type let go of, linked to it again; null when it has none. New reference. */
static PyObject *struct_class_reattach(StructRNA *type)
{
  if (!detached_classes || (type->flag & SF_RUNTIME)) {
    return nullptr;
  }
  PyObject *key = PyLong_FromVoidPtr(type);
  PyObject *cls = key ? PyDict_GetItem(detached_classes, key) : nullptr; /* borrowed */
  if (cls) {
    // One reference is added for the type and a second for the caller. The first must come before
    // the entry is deleted, since the dictionary may hold the last one.
    Py_INCREF(cls); /* the type's reference */
    RNA_struct_py_type_set(type, cls);
    PyDict_DelItem(detached_classes, key);
    Py_INCREF(cls);
  }
  Py_XDECREF(key);
  // A null result means only that there is no detached class, so no error may stay pending when
  // the caller goes on to the next source.
  PyErr_Clear();
  return cls;
}

PyObject *pyrna_struct_class_get(StructRNA *type)
{
  if (!type) {
    return nullptr;
  }
  // The sources are tried in a fixed order: the linked class, a detached one, one from qpy_types,
  // and last a generated one. The detached class must come before the last two, or script classes
  // derived from it would no longer derive from the type's class. Each successful way out gives
  // the caller a new reference.
  PyObject *cls = static_cast<PyObject *>(RNA_struct_py_type_get(type));
  if (cls) {
    Py_INCREF(cls);
    return cls;
  }
  cls = struct_class_reattach(type);
  if (cls) {
    return cls;
  }
  cls = pyrna_srna_ExternalType(type);
  if (cls) {
    pyrna_class_bind_struct(cls, type);
    // pyrna_srna_ExternalType lent the class and the binding took a reference for the type, so the
    // caller needs one more.
    Py_INCREF(cls);
    return cls;
  }
  PyObject *base = pyrna_struct_base_class_get(type);
  const char *description = RNA_struct_ui_description_get(type);
  // The call amounts to type("FCurve", (base,), {"__module__": "qpy.types", "__doc__": ...,
  // "__slots__": ()}) for a struct named FCurve. The empty __slots__ keeps the class from adding
  // an instance dictionary.
  cls = PyObject_CallFunction(reinterpret_cast<PyObject *>(&PyType_Type), "s(O){sssss()}",
                              RNA_struct_identifier_get(type), base, "__module__", "qpy.types",
                              "__doc__", description && description[0] ? description : "(no docs)",
                              "__slots__");
  if (!cls) {
    qpy_error_print();
    PyErr_Clear();
    return nullptr;
  }
  pyrna_class_bind_struct(cls, type);
  return cls; /* the reference of the call; the struct type took its own */
}

PyObject *pyrna_struct_wrap(PointerRNA *ptr)
{
  // Only a pointer with neither data nor type becomes None. A type alone still gets a wrapper, on
  // which the RNA lookups are skipped for lack of data.
  if (!ptr->data && !ptr->type) {
    Py_RETURN_NONE;
  }
  StructRNA *type = ptr->type;
  // A pointer of type Struct describes another struct type, and its data is that type. The wrapper
  // of the description of FCurve thus gets the FCurve class, while its ptr keeps the type Struct.
  if (type && ptr->data && strcmp(RNA_struct_identifier_get(type), "Struct") == 0) {
    type = static_cast<StructRNA *>(ptr->data);
  }
  PyObject *cls = pyrna_struct_class_get(type);
  PyObject *self;
  if (cls) {
    self = qpy_struct_new_instance(reinterpret_cast<PyTypeObject *>(cls), ptr);
    Py_DECREF(cls);
  } else {
    std::fprintf(stderr, "Could not make type\n");
    // Without a class of its own the data is still reachable through the plain wrapper, because
    // attribute access works from ptr.type and not from the Python class.
    self = qpy_struct_new_instance(&qpy_struct_Type, ptr);
  }
  if (!self) {
    PyErr_SetString(PyExc_MemoryError, "couldn't create qpy_struct object");
  }
  return self;
}

void pyrna_struct_repoint(PyObject *wrapper, PointerRNA *ptr)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(wrapper);
  // The old link goes before ptr changes, and the new one is made from the new pointer. The object
  // keeps its Python class even if the new type differs, but its hash comes from ptr.data and
  // changes with the address, so a wrapper used as a dictionary key must not be repointed.
  qpy_owner_link_remove(&self->owner);
  self->ptr = *ptr;
  qpy_owner_link_add(&self->owner, ptr->owner_id, ptr->data, ptr->type);
}

static void qpy_structs_foreach(void (*fn)(StructRNA *type))
{
  // The next link is read after fn returns, so fn must not free the type or take it out of the
  // list.
  for (StructRNA *type = static_cast<StructRNA *>(QUORVIX_RNA.structs.first); type;
       type = static_cast<StructRNA *>(type->cont.next)) {
    fn(type);
  }
}

void qpy_struct_classes_create_all(void)
{
  /* Run-time types (operator properties) are freed by their owners before the interpreter
   * ends: they get their classes on first use instead. */
  qpy_structs_foreach([](StructRNA *type) {
    if (type->flag & SF_RUNTIME) {
      return;
    }
    PyObject *cls = pyrna_struct_class_get(type);
    // Only the caller's reference is dropped; the type keeps the class alive. The pointer is null
    // when the class could not be made.
    Py_XDECREF(cls);
  });
}

static void qpy_struct_class_unlink(StructRNA *type)
{
  PyObject *cls = static_cast<PyObject *>(RNA_struct_py_type_get(type));
  if (cls) {
    // The link is cleared first because releasing a class can run other Python code, which must
    // not find the type still pointing at it.
    RNA_struct_py_type_set(type, nullptr);
    Py_DECREF(cls);
  }
}

void qpy_struct_classes_unlink_all(void)
{
  qpy_structs_foreach(qpy_struct_class_unlink);
  // Detached classes are linked to no type, so the walk above does not release the dictionary's
  // references to them.
  Py_CLEAR(detached_classes);
}

void qpy_struct_runtime_classes_unlink(void)
{
  // Releases the classes of run-time types while those types still exist; built-in types keep
  // theirs.
  qpy_structs_foreach([](StructRNA *type) {
    if (type->flag & SF_RUNTIME) {
      qpy_struct_class_unlink(type);
    }
  });
}

/* Data that the data-access layer can read: with a type and an address. */
static bool qpy_struct_has_data(const QPy_StructRef *self)
{
  return self->ptr.type && self->ptr.data;
}

/* Wrappers of data without a type of its own, or of no data, have no custom properties. */
static bool qpy_struct_idprops_supported(const QPy_StructRef *self)
{
  return self->ptr.type && RNA_struct_supports_id_properties(self->ptr.type);
}

static IDProperty *qpy_struct_idprops(QPy_StructRef *self, int create)
{
  // Readers pass 0 and take null to mean that there are no custom properties. Item assignment
  // passes 1 and takes null to mean that the type does not support them.
  return qpy_struct_has_data(self) ? RNA_struct_id_properties_get(&self->ptr, create) : nullptr;
}

/* ---- slots ---- */

static void pyrna_struct_dealloc(PyObject *object)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  // An owned property goes in two steps, first its contents and then its block, and both must
  // happen while the object still holds the pointer.
  if (self->free_on_release && self->ptr.data) {
    IDProperty *group = static_cast<IDProperty *>(self->ptr.data);
    IDP_release_data(group);
    MEM_free_block(group);
    self->ptr.data = nullptr;
  }
  qpy_owner_link_remove(&self->owner);
  Py_TYPE(object)->tp_free(object);
}

static PyObject *pyrna_struct_repr(PyObject *object)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  // The flag is read directly, since qpy_struct_freed would raise and repr has to give text for a
  // freed block too. Only the type is used here, not the data.
  if (self->owner.freed) {
    return PyUnicode_FromFormat("<qpy_struct, %.200s of a freed data block>",
                                qpy_struct_identifier(self));
  }
  if (self->ptr.type && self->ptr.data && RNA_struct_name_property(self->ptr.type)) {
    char fixed[64];
    // The name comes back either in fixed or, when it does not fit there, in a block of its own.
    // The pointers are compared below so that only such a block is freed.
    char *name = RNA_struct_name_read_alloc(&self->ptr, fixed, sizeof(fixed));
    if (name) {
      PyObject *repr = PyUnicode_FromFormat("<qpy_struct, %.200s(\"%.200s\")>",
                                            qpy_struct_identifier(self), name);
      if (name != fixed) {
        MEM_free_block(name);
      }
      return repr;
    }
  }
  return PyUnicode_FromFormat("<qpy_struct, %.200s at %p>", qpy_struct_identifier(self),
                              self->ptr.data);
}

static Py_hash_t pyrna_struct_hash(PyObject *object)
{
  // Hash and comparison both rest on ptr.data alone, so two wrappers made separately for the same
  // data are equal and find the same dictionary entry. The struct type plays no part.
  return _Py_HashPointer(reinterpret_cast<QPy_StructRef *>(object)->ptr.data);
}

static PyObject *pyrna_struct_richcmp(PyObject *a, PyObject *b, int op)
{
  return qpy_identity_compare(QPy_StructRef_Check(a) && QPy_StructRef_Check(b) &&
                                  reinterpret_cast<QPy_StructRef *>(a)->ptr.data ==
                                      reinterpret_cast<QPy_StructRef *>(b)->ptr.data,
                              op);
}

static PyObject *qpy_context_member_value(QPy_StructRef *self, const char *name, bool *r_done)
{
  *r_done = false;
  // There are three outcomes: r_done true with a value, r_done true with null and an error set,
  // and r_done false with null and no error. The last one tells pyrna_struct_getattro to go on to
  // ordinary attributes.
  bContext *C = static_cast<bContext *>(self->ptr.data);
  if (!C) {
    *r_done = true;
    PyErr_Format(PyExc_AttributeError,
                 "qpy_struct: Context is 'NULL', can't get \"%.200s\" from context", name);
    return nullptr;
  }
  PointerRNA ptr = {};
  ListBase list = {};
  short kind = 0;
  const int found = CTX_get_member(C, name, &ptr, &list, &kind);
  if (found == 0) {
    return nullptr;
  }
  *r_done = true;
  // A negative result reads as None, whereas zero, handled above, lets the lookup continue and
  // perhaps end in an AttributeError.
  if (found < 0) {
    Py_RETURN_NONE;
  }
  if (kind == CTX_RESULT_POINTER) {
    if (!ptr.data) {
      Py_RETURN_NONE;
    }
    return pyrna_struct_wrap(&ptr);
  }
  if (kind == CTX_RESULT_COLLECTION) {
    PyObject *items = PyList_New(0);
    for (ContextCollectionItem *item = static_cast<ContextCollectionItem *>(list.first); item;
         item = item->next) {
      PyObject *wrapper = pyrna_struct_wrap(&item->ptr);
      PyList_Append(items, wrapper);
      Py_XDECREF(wrapper);
    }
    // Each wrapper holds its own copy of the item's PointerRNA, so the links are not needed once
    // the loop is over.
    QVI_list_free_links(&list);
    return items;
  }
  QVI_list_free_links(&list);
  PyErr_Format(PyExc_AttributeError,
               "qpy_struct: Context type invalid %d, can't get \"%.200s\" from context", kind,
               name);
  return nullptr;
}

static bool qpy_struct_is_context(const QPy_StructRef *self)
{
  return self->ptr.type && strcmp(RNA_struct_identifier_get(self->ptr.type), "Context") == 0;
}

static PyObject *pyrna_struct_getattro(PyObject *object, PyObject *pyname)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  const char *name = PyUnicode_AsUTF8(pyname);
  if (!name) {
    return nullptr;
  }
  // Names with a leading underscore pass by RNA and the freed check, so Python's own lookups, such
  // as __class__, still work on the wrapper of a freed block.
  if (name[0] == '_') {
    // The mapping slots belong to the common type, so these two names would seem to exist on every
    // struct. Raising AttributeError makes hasattr() answer False where the type has no custom
    // properties.
    if ((strcmp(name, "__getitem__") == 0 || strcmp(name, "__setitem__") == 0) &&
        !qpy_struct_idprops_supported(self)) {
      PyErr_SetString(PyExc_AttributeError, "qpy_struct: no __getitem__ support for this type");
      return nullptr;
    }
    return PyObject_GenericGetAttr(object, pyname);
  }
  if (qpy_struct_freed(self)) {
    return nullptr;
  }
  if (self->ptr.type && self->ptr.data) {
    // RNA comes before the Python class, so a property named "keys" hides the wrapper's keys()
    // method. RNA methods follow, then context members, and the class's own attributes come last.
    PropertyRNA *prop = RNA_struct_lookup_property(&self->ptr, name);
    if (prop) {
      return pyrna_prop_to_py(&self->ptr, prop);
    }
    MethodRNA *method = RNA_struct_find_method(&self->ptr, name);
    // A method without a call behind it is passed over, and the lookup goes on as if the name were
    // unknown.
    if (method && RNA_method_has_call(method)) {
      return pyrna_method_wrap(object, method);
    }
  }
  if (qpy_struct_is_context(self)) {
    bool done = false;
    PyObject *value = qpy_context_member_value(self, name, &done);
    if (done) {
      return value;
    }
  }
  return PyObject_GenericGetAttr(object, pyname);
}

static int pyrna_struct_setattro(PyObject *object, PyObject *pyname, PyObject *value)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  const char *name = PyUnicode_AsUTF8(pyname);
  if (!name) {
    return -1;
  }
  // Only names that RNA knows are written to the data. Other names fall through to Python's own
  // handling at the end, which raises AttributeError when the class has neither a matching
  // attribute nor an instance dictionary.
  if (name[0] != '_' && self->ptr.type && self->ptr.data) {
    if (qpy_struct_freed(self)) {
      return -1;
    }
    PropertyRNA *prop = RNA_struct_lookup_property(&self->ptr, name);
    if (prop) {
      // Python passes a null value for "del item.attr", which must be caught before the conversion
      // below tries to read it.
      if (!value) {
        PyErr_Format(PyExc_AttributeError,
                     "qpy_struct: attribute \"%.200s\" from \"%.200s\" cannot be deleted",
                     RNA_property_identifier_get(prop), qpy_struct_identifier(self));
        return -1;
      }
      if (!RNA_property_editable_flag(&self->ptr, prop)) {
        PyErr_Format(PyExc_AttributeError,
                     "qpy_struct: attribute \"%.200s\" from \"%.200s\" is read-only",
                     RNA_property_identifier_get(prop), qpy_struct_identifier(self));
        return -1;
      }
      return pyrna_py_to_prop(&self->ptr, prop, nullptr, nullptr, value,
                              "qpy_struct: item.attr = val:");
    }
  }
  return PyObject_GenericSetAttr(object, pyname, value);
}

/* ---- ID properties ---- */

static int pyrna_struct_contains(PyObject *object, PyObject *key)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  if (qpy_struct_freed(self)) {
    return -1;
  }
  if (!PyUnicode_Check(key)) {
    PyErr_SetString(PyExc_TypeError, "qpy_struct.__contains__: expected a string");
    return -1;
  }
  if (!qpy_struct_idprops_supported(self)) {
    PyErr_SetString(PyExc_TypeError, "qpy_struct: this type doesnt support IDProperties");
    return -1;
  }
  IDProperty *group = qpy_struct_idprops(self, 0);
  // Nothing has been stored yet, so the key is simply absent. The test must not create the group,
  // hence the 0 above.
  if (!group) {
    return 0;
  }
  const char *name = qpy_key_text(key);
  return name && IDP_group_find_by_name(group, name) != nullptr;
}

static PyObject *pyrna_struct_subscript(PyObject *object, PyObject *key)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  if (qpy_struct_freed(self)) {
    return nullptr;
  }
  if (!qpy_struct_idprops_supported(self)) {
    PyErr_SetString(PyExc_TypeError, "this type doesn't support IDProperties");
    return nullptr;
  }
  const char *name = qpy_key_text(key);
  // Two cases share the null name: a string that cannot serve as a key counts as a missing key,
  // while an object of another type is a type error. The new exception replaces one that
  // qpy_key_text may have set.
  if (!name) {
    if (PyUnicode_Check(key)) {
      PyErr_Format(PyExc_KeyError, "qpy_struct[key]: key %R not found", key);
    } else {
      PyErr_SetString(PyExc_TypeError,
                      "qpy_struct[key]: only strings are allowed as keys of ID properties");
    }
    return nullptr;
  }
  IDProperty *group = qpy_struct_idprops(self, 0);
  IDProperty *member = group ? IDP_group_find_by_name(group, name) : nullptr;
  if (!member) {
    PyErr_Format(PyExc_KeyError, "qpy_struct[key]: key \"%s\" not found", name);
    return nullptr;
  }
  return qpy_idprop_wrap(self->ptr.owner_id, member);
}

static int pyrna_struct_ass_subscript(PyObject *object, PyObject *key, PyObject *value)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  if (qpy_struct_freed(self)) {
    return -1;
  }
  // Item assignment is the one access that asks for the group to be created, so the first custom
  // property can be stored. For "del item[key]" the value handed on below is null.
  IDProperty *group = qpy_struct_idprops(self, 1);
  if (!group) {
    PyErr_SetString(PyExc_TypeError,
                    "qpy_struct[key] = val: id properties not supported for this type");
    return -1;
  }
  return qpy_idprop_group_assign(group, key, value);
}

static PyObject *qpy_struct_idprop_list(QPy_StructRef *self, const char *method, int kind)
{
  if (qpy_struct_freed(self)) {
    return nullptr;
  }
  if (!qpy_struct_idprops_supported(self)) {
    PyErr_Format(PyExc_TypeError, "qpy_struct.%s(): this type doesn't support IDProperties",
                 method);
    return nullptr;
  }
  IDProperty *group = qpy_struct_idprops(self, 0);
  // A struct whose group was never made gives an empty list, not an error.
  if (!group) {
    return PyList_New(0);
  }
  // Kind 0 asks for the keys, 1 for the values and any other number for the pairs. Values and
  // pairs also need the owner, because their members are handed to scripts as wrappers.
  if (kind == 0) {
    return qpy_idprop_group_keys(group);
  }
  return kind == 1 ? qpy_idprop_group_values(self->ptr.owner_id, group)
                   : qpy_idprop_group_items(self->ptr.owner_id, group);
}

static PyObject *pyrna_struct_keys(PyObject *self, PyObject *)
{
  return qpy_struct_idprop_list(reinterpret_cast<QPy_StructRef *>(self), "keys", 0);
}
static PyObject *pyrna_struct_values(PyObject *self, PyObject *)
{
  return qpy_struct_idprop_list(reinterpret_cast<QPy_StructRef *>(self), "values", 1);
}
static PyObject *pyrna_struct_items(PyObject *self, PyObject *)
{
  return qpy_struct_idprop_list(reinterpret_cast<QPy_StructRef *>(self), "items", 2);
}

static PyObject *pyrna_struct_get(PyObject *object, PyObject *args)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  const char *key;
  PyObject *fallback = Py_None;
  if (!PyArg_ParseTuple(args, "s|O:get", &key, &fallback)) {
    return nullptr;
  }
  if (qpy_struct_freed(self)) {
    return nullptr;
  }
  if (!qpy_struct_idprops_supported(self)) {
    PyErr_SetString(PyExc_TypeError, "this type doesn't support IDProperties");
    return nullptr;
  }
  IDProperty *group = qpy_struct_idprops(self, 0);
  IDProperty *member = group ? IDP_group_find_by_name(group, key) : nullptr;
  if (member) {
    return qpy_idprop_wrap(self->ptr.owner_id, member);
  }
  // The fallback is borrowed from the argument tuple, or is None itself, so the caller needs a
  // reference of its own.
  Py_INCREF(fallback);
  return fallback;
}

static PyObject *pyrna_struct_as_pointer(PyObject *object, PyObject *)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  if (qpy_struct_freed(self)) {
    return nullptr;
  }
  if (!self->ptr.data) {
    Py_RETURN_NONE;
  }
  // The capsule bears the struct's identifier as its name, and C code must give the same name to
  // take the address out. It has no destructor: it does not own the data and does not keep it
  // alive.
  return PyCapsule_New(self->ptr.data,
                       self->ptr.type ? RNA_struct_identifier_get(self->ptr.type) : nullptr,
                       nullptr);
}

/* ---- animation helpers ---- */

/* The path check of the four helpers: the full path (new guarded text) in r_path, or -1. */
static int qpy_struct_anim_path_check(QPy_StructRef *self, const char *path, int *index,
                                      const char *prefix, char **r_path)
{
  // The path is built as the last step, so the earlier failures have no text to free. On success
  // the caller owns r_path and must release it on each way out.
  if (!qpy_struct_has_data(self)) {
    PyErr_Format(PyExc_TypeError, "%.200s this struct has no data, can't be animated", prefix);
    return -1;
  }
  PropertyRNA *prop = RNA_struct_lookup_property(&self->ptr, path);
  if (!prop) {
    PyErr_Format(PyExc_TypeError, "%.200s property \"%s\" not found", prefix, path);
    return -1;
  }
  if (!RNA_property_can_animate(&self->ptr, prop)) {
    PyErr_Format(PyExc_TypeError, "%.200s property \"%s\" not animatable", prefix, path);
    return -1;
  }
  // For an array, -1 means that no element was chosen and is left as it is. With a length of 3 the
  // indices -1 to 2 pass, while -2 and 3 are refused.
  if (RNA_property_is_array(prop)) {
    const int length = RNA_property_array_count(&self->ptr, prop);
    if (*index < -1 || *index >= length) {
      PyErr_Format(PyExc_TypeError,
                   "%.200s index out of range \"%s\", given %d, array length is %d", prefix, path,
                   *index, length);
      return -1;
    }
  } else {
    // A single value takes no index, so only the default -1 passes, and it is turned into 0 below.
    // A caller that must tell "not given" from 0 has to save the index before the check.
    if (*index != -1) {
      PyErr_Format(PyExc_TypeError,
                   "%.200s index %d was given while property \"%s\" is not an array", prefix,
                   *index, path);
      return -1;
    }
    *index = 0;
  }
  *r_path = RNA_path_from_id_to_property_build(&self->ptr, prop);
  if (!*r_path) {
    PyErr_Format(PyExc_TypeError, "%.200s could not make path to \"%s\"", prefix, path);
    return -1;
  }
  return 0;
}

static PyObject *qpy_anim_editors_missing(const char *prefix)
{
  // The null result lets a caller return this call directly, after it has freed its path text.
  PyErr_Format(PyExc_RuntimeError, "%.200s the animation editors are not built", prefix);
  return nullptr;
}

static PyObject *pyrna_struct_keyframe(PyObject *object, PyObject *args, PyObject *kw, bool insert)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  static const char *keywords[] = {"path", "index", "frame", "group", nullptr};
  const char *prefix = insert ? "qpy_struct.keyframe_insert()" : "qpy_struct.keyframe_delete()";
  const char *path = nullptr, *group = nullptr;
  int index = -1;
  // FLT_MAX marks a frame that was not given. It is finite, so it passes the check for NaN and
  // infinity further down.
  float frame = FLT_MAX;
  if (!PyArg_ParseTupleAndKeywords(args, kw,
                                   insert ? "s|ifs:qpy_struct.keyframe_insert()"
                                          : "s|ifs:qpy_struct.keyframe_delete()",
                                   const_cast<char **>(keywords), &path, &index, &frame, &group)) {
    return nullptr;
  }
  // Both tests are followed by a bare null return, so each has to set the Python error itself.
  if (qpy_struct_freed(self) ||
      qpy_driver_refuses_call("qpy_struct", insert ? "keyframe_insert" : "keyframe_delete")) {
    return nullptr;
  }
  /* A key at a NaN or infinite frame cannot be ordered among the others or evaluated. */
  if (!std::isfinite(frame)) {
    PyErr_Format(PyExc_ValueError, "%.200s expected a finite frame, not %s", prefix,
                 std::isnan(frame) ? "NaN" : "infinity");
    return nullptr;
  }
  char *full = nullptr;
  if (qpy_struct_anim_path_check(self, path, &index, prefix, &full) == -1) {
    return nullptr;
  }
  // Without a frame argument the key goes to the current frame of the context's scene: cfra 25
  // gives 25.0, and no scene gives 0.
  if (frame == FLT_MAX) {
    Scene *scene = CTX_get_scene(qpy_current_context_get());
    frame = scene ? float(scene->r.cfra) : 0.0f;
  }
  auto fn = insert ? QPY_anim_editor_hooks.keyframe_insert_path
                   : QPY_anim_editor_hooks.keyframe_delete_path;
  // The hook slot stays null until the animation editors fill it. The path text already exists
  // here and must be freed before the error return.
  if (!fn) {
    MEM_free_block(full);
    return qpy_anim_editors_missing(prefix);
  }
  // A zero result is not raised as an error; the script gets False and has to test it.
  const int done = fn(self->ptr.owner_id, group, full, index, frame, 0);
  MEM_free_block(full);
  return PyBool_FromLong(done);
}

static PyObject *pyrna_struct_keyframe_insert(PyObject *self, PyObject *args, PyObject *kw)
{
  return pyrna_struct_keyframe(self, args, kw, true);
}
static PyObject *pyrna_struct_keyframe_delete(PyObject *self, PyObject *args, PyObject *kw)
{
  return pyrna_struct_keyframe(self, args, kw, false);
}

static PyObject *qpy_driver_fcurve_wrap(ID *id, FCurve *fcu)
{
  PointerRNA ptr;
  // The curve is wrapped with the struct's own data block as its owner, so the wrapper is linked
  // to that block.
  RNA_pointer_make(id, RNA_struct_find("FCurve"), fcu, &ptr);
  return pyrna_struct_wrap(&ptr);
}

static PyObject *pyrna_struct_driver_add(PyObject *object, PyObject *args)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  const char *path;
  int index = -1;
  if (!PyArg_ParseTuple(args, "s|i:driver_add", &path, &index)) {
    return nullptr;
  }
  if (qpy_struct_freed(self) || qpy_driver_refuses_call("qpy_struct", "driver_add")) {
    return nullptr;
  }
  const char *prefix = "qpy_struct.driver_add():";
  char *full = nullptr;
  // Kept because the check turns -1 into 0 for a single value, while the result below depends on
  // whether an index was given.
  const int asked = index;
  if (qpy_struct_anim_path_check(self, path, &index, prefix, &full) == -1) {
    return nullptr;
  }
  if (!QPY_anim_editor_hooks.driver_create_at_path) {
    MEM_free_block(full);
    return qpy_anim_editors_missing(prefix);
  }
  if (!QPY_anim_editor_hooks.driver_create_at_path(self->ptr.owner_id, full, index, 0, 1)) {
    MEM_free_block(full);
    PyErr_SetString(PyExc_TypeError,
                    "qpy_struct.driver_add(): failed because of an internal error");
    return nullptr;
  }
  ID *id = self->ptr.owner_id;
  // Fetched after the hook has run, because creating the driver may be what gives the block its
  // animation data.
  AnimData *adt = QKE_animdata_of_id(id);
  PyObject *result;
  // An array without an index gives a list that ends at the first element with no driver: with
  // drivers on 0, 1 and 2, the lookup of 3 stops the loop. An array with an index, or a single
  // value, gives one curve, or None when it is not found.
  if (asked == -1 && RNA_property_is_array(RNA_struct_lookup_property(&self->ptr, path))) {
    result = PyList_New(0);
    for (int i = 0; adt; i++) {
      FCurve *fcu = QKE_fcurve_lookup(&adt->drivers, full, i);
      if (!fcu) {
        break;
      }
      PyObject *item = qpy_driver_fcurve_wrap(id, fcu);
      PyList_Append(result, item);
      Py_XDECREF(item);
    }
  } else {
    FCurve *fcu = adt ? QKE_fcurve_lookup(&adt->drivers, full, index) : nullptr;
    result = fcu ? qpy_driver_fcurve_wrap(id, fcu) : (Py_INCREF(Py_None), Py_None);
  }
  MEM_free_block(full);
  return result;
}

static PyObject *pyrna_struct_driver_remove(PyObject *object, PyObject *args)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  const char *path;
  int index = -1;
  if (!PyArg_ParseTuple(args, "s|i:driver_remove", &path, &index)) {
    return nullptr;
  }
  if (qpy_struct_freed(self) || qpy_driver_refuses_call("qpy_struct", "driver_remove")) {
    return nullptr;
  }
  const char *prefix = "qpy_struct.driver_remove():";
  char *full = nullptr;
  const int asked = index;
  if (qpy_struct_anim_path_check(self, path, &index, prefix, &full) == -1) {
    return nullptr;
  }
  if (!QPY_anim_editor_hooks.driver_remove_at_path) {
    MEM_free_block(full);
    return qpy_anim_editors_missing(prefix);
  }
  // An index that was not given reaches the hook as -1 even for a single value, for which the
  // check has set 0. Index 2 of an array is passed on as 2.
  const int done = QPY_anim_editor_hooks.driver_remove_at_path(self->ptr.owner_id, full,
                                                               asked == -1 ? -1 : index, 0);
  MEM_free_block(full);
  return PyBool_FromLong(done);
}

/* ---- queries and paths ---- */

static PyObject *pyrna_struct_is_property_set(PyObject *object, PyObject *args)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  const char *name;
  if (!PyArg_ParseTuple(args, "s:is_property_set", &name) || qpy_struct_freed(self)) {
    return nullptr;
  }
  // A wrapper without data answers False instead of raising.
  return PyBool_FromLong(qpy_struct_has_data(self) ? RNA_property_was_set(&self->ptr, name) : 0);
}

static PyObject *pyrna_struct_is_property_hidden(PyObject *object, PyObject *args)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  const char *name;
  if (!PyArg_ParseTuple(args, "s:is_property_hidden", &name) || qpy_struct_freed(self)) {
    return nullptr;
  }
  PropertyRNA *prop =
      qpy_struct_has_data(self) ? RNA_struct_lookup_property(&self->ptr, name) : nullptr;
  // An unknown name, or a wrapper without data, counts as hidden and gives True.
  return PyBool_FromLong(!prop || (RNA_property_flags_get(prop) & PF_HIDDEN));
}

static PyObject *pyrna_struct_path_resolve(PyObject *object, PyObject *value)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  const char *path = PyUnicode_Check(value) ? PyUnicode_AsUTF8(value) : nullptr;
  if (!path) {
    PyErr_SetString(PyExc_TypeError,
                    "qpy_struct.path_resolve(): accepts only a single string argument");
    return nullptr;
  }
  if (qpy_struct_freed(self)) {
    return nullptr;
  }
  PointerRNA r_ptr;
  PropertyRNA *r_prop = nullptr;
  // The path may end in another struct than the one it started from, so the result is built from
  // r_ptr and not from self. It is a property wrapper, not the property's value, and a path that
  // leads nowhere gives None instead of an error.
  if (qpy_struct_has_data(self) &&
      RNA_path_resolve_to_property(&self->ptr, path, &r_ptr, &r_prop)) {
    return pyrna_prop_wrap(&r_ptr, r_prop);
  }
  Py_RETURN_NONE;
}

static PyObject *pyrna_struct_path_from_id(PyObject *object, PyObject *args)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  const char *name = nullptr;
  if (!PyArg_ParseTuple(args, "|s:path_from_id", &name) || qpy_struct_freed(self)) {
    return nullptr;
  }
  const char *identifier = qpy_struct_identifier(self);
  char *path;
  // An empty name is treated like a missing one and asks for the path of the struct itself.
  if (name && name[0]) {
    PropertyRNA *prop =
        qpy_struct_has_data(self) ? RNA_struct_lookup_property(&self->ptr, name) : nullptr;
    if (!prop) {
      PyErr_Format(PyExc_TypeError, "%.200s.path_from_id(\"%.200s\") not found", identifier, name);
      return nullptr;
    }
    path = RNA_path_from_id_to_property_build(&self->ptr, prop);
    if (!path) {
      PyErr_Format(PyExc_TypeError,
                   "%.200s.path_from_id(\"%s\") found but does not support path creation",
                   identifier, name);
      return nullptr;
    }
  } else {
    path = self->ptr.type ? RNA_path_from_id_to_struct_build(&self->ptr) : nullptr;
    if (!path) {
      PyErr_Format(PyExc_TypeError,
                   "%.200s.path_from_id() does not support path creation for this type",
                   identifier);
      return nullptr;
    }
  }
  // PyUnicode_FromString copies the text, so the block can be freed before returning.
  PyObject *result = PyUnicode_FromString(path);
  MEM_free_block(path);
  return result;
}

static PyObject *pyrna_struct_recast_type(PyObject *object, PyObject *)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  if (qpy_struct_freed(self)) {
    return nullptr;
  }
  PointerRNA ptr;
  // The pointer is built anew instead of copied, so that its type can be worked out again from the
  // data. self stays as it is, and the result is a new wrapper.
  RNA_pointer_make(self->ptr.owner_id, self->ptr.type, self->ptr.data, &ptr);
  return pyrna_struct_wrap(&ptr);
}

static void qpy_list_append_dict_keys(PyObject *list, PyObject *dict)
{
  // The instance dictionary can be null when no attribute has been stored yet, and it then adds no
  // names.
  if (!dict || !PyDict_Check(dict)) {
    return;
  }
  PyObject *keys = PyDict_Keys(dict);
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(keys); i++) {
    PyList_Append(list, PyList_GET_ITEM(keys, i));
  }
  Py_DECREF(keys);
}

static PyObject *pyrna_struct_dir(PyObject *object, PyObject *)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  if (qpy_struct_freed(self)) {
    return nullptr;
  }
  PyObject *list = PyList_New(0);
  // A class made for a struct adds its own names here, while the plain wrapper has none to add.
  // With an empty __slots__ there may be no instance dictionary, hence the null test.
  if (Py_TYPE(object) != &qpy_struct_Type) {
    PyObject **instance_dict = _PyObject_GetDictPtr(object);
    if (instance_dict) {
      qpy_list_append_dict_keys(list, *instance_dict);
    }
    qpy_list_append_dict_keys(list, Py_TYPE(object)->tp_dict);
  }
  // This loop and the next climb from the struct's type through its bases, methods first and then
  // properties. Names are not merged, so one found in several places is listed several times.
  for (StructRNA *type = self->ptr.type; type; type = type->base) {
    for (MethodRNA *method = static_cast<MethodRNA *>(type->functions.first); method;
         method = static_cast<MethodRNA *>(method->cont.next)) {
      PyObject *name = PyUnicode_FromString(method->identifier);
      PyList_Append(list, name);
      Py_DECREF(name);
    }
  }
  for (StructRNA *type = self->ptr.type; type; type = type->base) {
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(type->cont.properties.first); prop;
         prop = prop->next) {
      PyObject *name = PyUnicode_FromString(prop->identifier);
      PyList_Append(list, name);
      Py_DECREF(name);
    }
  }
  // Context members are not RNA properties, so they are added from the context itself, to match
  // the extra step in pyrna_struct_getattro.
  if (qpy_struct_is_context(self) && self->ptr.data) {
    ListBase names = CTX_get_member_names(static_cast<bContext *>(self->ptr.data));
    for (LinkData *link = static_cast<LinkData *>(names.first); link; link = link->next) {
      PyObject *name = PyUnicode_FromString(static_cast<const char *>(link->data));
      PyList_Append(list, name);
      Py_DECREF(name);
    }
    QVI_list_free_links(&names);
  }
  return list;
}

/* ---- region draw callbacks ---- */

static PyObject *pyrna_struct_callback_add(PyObject *object, PyObject *args)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  PyObject *callable, *cb_args;
  const char *phase = nullptr;
  if (!PyArg_ParseTuple(args, "OO|s:qpy_struct.callback_add", &callable, &cb_args, &phase) ||
      qpy_struct_freed(self)) {
    return nullptr;
  }
  StructRNA *region = RNA_struct_find("Region");
  if (!region || !RNA_struct_derives_from(self->ptr.type, region)) {
    PyErr_SetString(PyExc_TypeError, "callback_add(): type does not suppport callbacks");
    return nullptr;
  }
  /* Regions have no data-access type before the screen definitions; until then no region wrapper
   * reaches this point. */
  PyErr_SetString(PyExc_TypeError, "callback_add(): type does not suppport callbacks");
  return nullptr;
}

static PyObject *pyrna_struct_callback_remove(PyObject *object, PyObject *args)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  PyObject *handle;
  if (!PyArg_ParseTuple(args, "O!:callback_remove", &PyCapsule_Type, &handle) ||
      qpy_struct_freed(self)) {
    return nullptr;
  }
  if (!PyCapsule_IsValid(handle, "RNA_HANDLE")) {
    PyErr_SetString(PyExc_ValueError,
                    "callback_remove(handle): NULL handle given, invalid or already removed.");
    return nullptr;
  }
  // The new name makes a second callback_remove() with the same handle fail the test above. A
  // capsule does not copy its name, so it has to be a text that outlives it, as this literal does.
  PyCapsule_SetName(handle, "RNA_HANDLE_REMOVED");
  Py_RETURN_NONE;
}

static PyObject *pyrna_struct_new(PyTypeObject *type, PyObject *args, PyObject *)
{
  PyObject *base;
  if (!PyArg_ParseTuple(args, "O!:qpy_struct.__new__", &qpy_struct_Type, &base)) {
    return nullptr;
  }
  QPy_StructRef *other = reinterpret_cast<QPy_StructRef *>(base);
  // Calling qpy_struct itself picks the class from the struct type, while calling a subclass keeps
  // that subclass. This is how a script's own class can be put over existing data; the new wrapper
  // refers to the same data as the argument.
  if (type == &qpy_struct_Type) {
    return pyrna_struct_wrap(&other->ptr);
  }
  return qpy_struct_new_instance(type, &other->ptr);
}

// The two keyframe functions take a third argument for keywords. The casts only fit them to the
// table's field type; METH_KEYWORDS is what makes the interpreter pass that argument, so the flag
// and the function's parameters must change together.
static PyMethodDef pyrna_struct_methods[] = {
    {"keys", pyrna_struct_keys, METH_NOARGS, ".. method:: keys()\n\n   The custom property keys."},
    {"values", pyrna_struct_values, METH_NOARGS,
     ".. method:: values()\n\n   The custom property values."},
    {"items", pyrna_struct_items, METH_NOARGS,
     ".. method:: items()\n\n   (key, value) pairs of the custom properties."},
    {"get", pyrna_struct_get, METH_VARARGS,
     ".. method:: get(key, default=None)\n\n   A custom property, or the default."},
    {"as_pointer", pyrna_struct_as_pointer, METH_NOARGS,
     ".. method:: as_pointer()\n\n   The data's address in a capsule."},
    {"keyframe_insert",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(pyrna_struct_keyframe_insert)),
     METH_VARARGS | METH_KEYWORDS,
     ".. method:: keyframe_insert(path, index=-1, frame=current, group=\"\")\n\n   Keys a "
     "property.\n\n   :rtype: bool"},
    {"keyframe_delete",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(pyrna_struct_keyframe_delete)),
     METH_VARARGS | METH_KEYWORDS,
     ".. method:: keyframe_delete(path, index=-1, frame=current, group=\"\")\n\n   Removes a "
     "key.\n\n   :rtype: bool"},
    {"driver_add", pyrna_struct_driver_add, METH_VARARGS,
     ".. method:: driver_add(path, index=-1)\n\n   Adds drivers."},
    {"driver_remove", pyrna_struct_driver_remove, METH_VARARGS,
     ".. method:: driver_remove(path, index=-1)\n\n   Removes drivers.\n\n   :rtype: bool"},
    {"is_property_set", pyrna_struct_is_property_set, METH_VARARGS,
     ".. method:: is_property_set(property)\n\n   :rtype: bool"},
    {"is_property_hidden", pyrna_struct_is_property_hidden, METH_VARARGS,
     ".. method:: is_property_hidden(property)\n\n   :rtype: bool"},
    {"path_resolve", pyrna_struct_path_resolve, METH_O,
     ".. method:: path_resolve(path)\n\n   The property a path names."},
    {"path_from_id", pyrna_struct_path_from_id, METH_VARARGS,
     ".. method:: path_from_id(property=\"\")\n\n   :rtype: str"},
    {"recast_type", pyrna_struct_recast_type, METH_NOARGS,
     ".. method:: recast_type()\n\n   The data with its type refined again."},
    {"__dir__", pyrna_struct_dir, METH_NOARGS, nullptr},
    {"callback_add", pyrna_struct_callback_add, METH_VARARGS,
     ".. method:: callback_add(callable, args, phase)"},
    {"callback_remove", pyrna_struct_callback_remove, METH_VARARGS,
     ".. method:: callback_remove(handle)"},
    {nullptr, nullptr, 0, nullptr},
};

// Gives None when the pointer has no owner; otherwise a new wrapper is made from the owner's ID.
static PyObject *pyrna_struct_id_data(PyObject *object, void *)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(object);
  if (qpy_struct_freed(self)) {
    return nullptr;
  }
  if (!self->ptr.owner_id) {
    Py_RETURN_NONE;
  }
  PointerRNA ptr;
  RNA_pointer_make_for_id(self->ptr.owner_id, &ptr);
  return pyrna_struct_wrap(&ptr);
}

static PyGetSetDef pyrna_struct_getset[] = {
    {"id_data", pyrna_struct_id_data, nullptr, "The data block this data belongs to, or None.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Both tables start empty and are filled by qpy_struct_type_ready. That has to happen before
// PyType_Ready, which derives methods such as __getitem__ from the slots it finds.
static PySequenceMethods pyrna_struct_as_sequence = {};
static PyMappingMethods pyrna_struct_as_mapping = {};

// All fields are zero until qpy_struct_type_ready has run, so no wrapper or derived class can be
// made before that.
PyTypeObject qpy_struct_Type;

int qpy_struct_type_ready(void)
{
  PyTypeObject &t = qpy_struct_Type;
  // A repeated call finds the type ready and counts as a success.
  if (t.tp_flags & Py_TPFLAGS_READY) {
    return 0;
  }
  // The object has static storage and no header initialiser, so its count would start at 0. The 1
  // stands for the reference that the program itself holds.
  Py_SET_REFCNT(&t, 1);
  pyrna_struct_as_sequence.sq_contains = pyrna_struct_contains;
  pyrna_struct_as_mapping.mp_subscript = pyrna_struct_subscript;
  pyrna_struct_as_mapping.mp_ass_subscript = pyrna_struct_ass_subscript;
  t.tp_name = "qpy_struct";
  t.tp_basicsize = sizeof(QPy_StructRef);
  t.tp_dealloc = pyrna_struct_dealloc;
  t.tp_repr = pyrna_struct_repr;
  // Hash and comparison have to be set together: Python does not pass on the base's hash to a type
  // that defines comparison alone, and wrappers would then be unhashable.
  t.tp_hash = pyrna_struct_hash;
  t.tp_richcompare = pyrna_struct_richcmp;
  t.tp_getattro = pyrna_struct_getattro;
  t.tp_setattro = pyrna_struct_setattro;
  t.tp_as_sequence = &pyrna_struct_as_sequence;
  t.tp_as_mapping = &pyrna_struct_as_mapping;
  // Without Py_TPFLAGS_BASETYPE the per-struct classes of pyrna_struct_class_get could not derive
  // from this type.
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
  t.tp_doc = "A data-access struct.";
  t.tp_methods = pyrna_struct_methods;
  t.tp_getset = pyrna_struct_getset;
  t.tp_new = pyrna_struct_new;
  return PyType_Ready(&t);
}
