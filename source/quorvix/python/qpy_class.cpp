/* Script classes on registrable data-access types: qpy.types with register and unregister, the
 * check of a class against its type, the calls the program makes into class methods, the
 * release of a class and the property definitions written in a class body. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal.h"
#include "rna_internal_types.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"

#include "WM_types.h"

#include "report_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>

namespace
{

/* Classes registered since the interpreter started. */
int qpy_class_registration_count = 0;

// Tells a struct type capsule from other capsules. pyrna_srna_from_self accepts only this name.
const char *struct_type_capsule_name = "qpy struct type";

// For an object that is not a class, gives the name of its type, so the error messages can name
// whatever was passed in.
const char *class_name(PyObject *cls)
{
  return PyType_Check(cls) ? reinterpret_cast<PyTypeObject *>(cls)->tp_name
                           : Py_TYPE(cls)->tp_name;
}

// Without a current context, the global main stands in.
Main *current_main(void)
{
  bContext *C = qpy_current_context_get();
  return C ? CTX_get_main(C) : QKE_globals.main;
}

/* ---- qpy.types ---- */

PyTypeObject qpy_types_Type;

// A struct type's name is tried first and gives its Python class, and other names fall through to
// the ordinary attributes, which hold the methods. The name "register" skips the struct search.
PyObject *types_getattro(PyObject *self, PyObject *pyname)
{
  const char *name = PyUnicode_Check(pyname) ? PyUnicode_AsUTF8(pyname) : nullptr;
  StructRNA *type = name && std::strcmp(name, "register") != 0 ? RNA_struct_find(name) : nullptr;
  if (!type) {
    // Drops an error left by a name that could not be read as UTF-8, before the ordinary lookup
    // runs.
    PyErr_Clear();
    return PyObject_GenericGetAttr(self, pyname);
  }
  PyObject *cls = pyrna_struct_class_get(type);
  if (!cls) {
    PyErr_Format(PyExc_SystemError,
                 "qpy.types.%.200s subtype could not be generated, this is a bug!", name);
  }
  return cls;
}

// The struct types are not real attributes of the object, so their names are gathered from the
// type list and the three methods are added by hand.
PyObject *types_dir(PyObject *, PyObject *)
{
  PyObject *list = PyList_New(0);
  for (StructRNA *type = static_cast<StructRNA *>(QUORVIX_RNA.structs.first); list && type;
       type = static_cast<StructRNA *>(type->cont.next)) {
    PyObject *item = PyUnicode_FromString(RNA_struct_identifier_get(type));
    PyList_Append(list, item);
    Py_XDECREF(item);
  }
  for (const char *name : {"__dir__", "register", "unregister"}) {
    PyObject *item = PyUnicode_FromString(name);
    PyList_Append(list, item);
    Py_XDECREF(item);
  }
  return list;
}

// Finds the struct type the class derives from, lets that type's callback create the new type,
// binds the class to it, and then adds the properties written in the class body.
PyObject *types_register(PyObject *, PyObject *cls)
{
  const char *prefix = "qpy.types.register(...):";
  // Looks only in the class's own dictionary. Each subclass inherits qv_rna from its base, so an
  // inherited one does not mean that this class was registered.
  if (PyType_Check(cls) &&
      PyDict_GetItemString(reinterpret_cast<PyTypeObject *>(cls)->tp_dict, "qv_rna")) {
    PyErr_SetString(PyExc_AttributeError, "qpy.types.register(...): already registered as a subclass.");
    return nullptr;
  }
  // Here the inherited entry is wanted, because it names the base type to register on.
  StructRNA *base = pyrna_class_struct_type(cls, true, prefix);
  if (!base) {
    return nullptr;
  }
  StructRegisterFunc reg = RNA_struct_register_callback(base);
  if (!reg) {
    PyErr_SetString(PyExc_ValueError,
                    "qpy.types.register(...): expected a Type subclassed from a registerable rna "
                    "type (no register supported).");
    return nullptr;
  }
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  // identifier points into this string object, so the reference is held until the callback has
  // returned.
  PyObject *name = PyObject_GetAttrString(cls, "__name__");
  const char *identifier = name && PyUnicode_Check(name) ? PyUnicode_AsUTF8(name) : nullptr;
  if (!identifier) {
    PyErr_Clear();
    identifier = "";
  }
  // The type receives the class with three callbacks: one to check it, one to run its methods and
  // one to let go of it.
  StructRNA *registered = reg(current_main(), &reports, cls, identifier, qpy_class_attributes_check,
                              qpy_class_method_run, qpy_class_release);
  Py_XDECREF(name);
  if (!registered) {
    // The check may have raised a precise Python error, which is kept. Otherwise the reports
    // supply one, and if they hold none a general message is raised, so null is not returned
    // without an exception.
    if (!PyErr_Occurred()) {
      qpy_reports_to_error(&reports);
    }
    QKE_report_list_clear(&reports);
    if (!PyErr_Occurred()) {
      PyErr_Format(PyExc_ValueError, "%s the type refused the class", prefix);
    }
    return nullptr;
  }
  QKE_report_list_clear(&reports);
  qpy_class_registration_count++;
  pyrna_class_bind_struct(cls, registered);
  if (PyObject *old = static_cast<PyObject *>(RNA_struct_py_type_get(base))) {
    /* The base type finds this same class again when it is next asked for. */
    if (old != cls) {
      pyrna_struct_class_detach(base);
    }
  }
  /* An operator's input properties belong to its type's property struct. */
  StructRNA *props_owner = registered;
  StructRNA *operator_type = RNA_struct_find("Operator");
  if (operator_type && registered->extension &&
      RNA_struct_derives_from(registered, operator_type)) {
    // For an operator type, extension holds its wmOperatorType. The cast is valid only because of
    // the derivation test above.
    props_owner = static_cast<wmOperatorType *>(registered->extension)->props_struct;
  }
  if (PyType_Check(cls) &&
      pyrna_class_body_props_register(props_owner,
                                      reinterpret_cast<PyTypeObject *>(cls)->tp_dict) != 0) {
    return nullptr;
  }
  Py_RETURN_NONE;
}

// Accepts only a class with its own qv_rna, so a subclass that was not registered cannot remove
// its base's type.
PyObject *types_unregister(PyObject *, PyObject *cls)
{
  StructRNA *type = pyrna_class_struct_type(cls, false, "qpy.types.unregister(...):");
  if (!type) {
    return nullptr;
  }
  StructUnregisterFunc unreg = RNA_struct_unregister_callback(type);
  if (!unreg) {
    PyErr_SetString(PyExc_ValueError,
                    "qpy.types.unregister(...): expected a Type subclassed from a registerable "
                    "rna type (no unregister supported).");
    return nullptr;
  }
  /* Stored data of the type stays in its blocks, read through the definitions that point at the
   * type: they go first (RemoveProperty), so that none reads a freed type. */
  if (const int users = RNA_struct_runtime_users(type)) {
    PyErr_Format(PyExc_RuntimeError,
                 "qpy.types.unregister(...): %s is still the type of %d pointer or collection "
                 "properties, remove them first",
                 RNA_struct_identifier_get(type), users);
    return nullptr;
  }
  /* Wrappers of its instances and of their properties read through the type. */
  qpy_owner_links_mark_property_freed(type);
  // Done while the property list still exists, since the callback below may free it together with
  // the type.
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(type->cont.properties.first); prop;
       prop = prop->next) {
    qpy_owner_links_mark_property_freed(prop);
  }
  /* The callback's release of the class may drop the last reference the program held. */
  Py_INCREF(cls);
  unreg(current_main(), type);
  // qpy_class_release may have removed the entry already, so a failed delete is expected and its
  // error is dropped.
  if (PyObject_DelAttrString(cls, "qv_rna") != 0) {
    PyErr_Clear();
  }
  Py_DECREF(cls);
  Py_RETURN_NONE;
}

PyMethodDef types_methods[] = {
    {"__dir__", types_dir, METH_NOARGS, nullptr},
    {"register", types_register, METH_O, nullptr},
    {"unregister", types_unregister, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

void types_dealloc(PyObject *self)
{
  // The link is embedded in the object, so it has to leave its list before the memory is freed.
  qpy_owner_link_remove(&reinterpret_cast<QPy_PropertyRNA *>(self)->owner);
  Py_TYPE(self)->tp_free(self);
}

/* ---- calls into classes ---- */

int input_count(MethodRNA *method)
{
  // The class check and the argument tuple of qpy_class_method_run both use this count, so a class
  // that passed the check is called with the number of arguments it declares.
  int count = 0;
  for (PropertyRNA *parm = static_cast<PropertyRNA *>(method->cont.properties.first); parm;
       parm = parm->next) {
    if (!(parm->flag & PF_OUTPUT)) {
      count++;
    }
  }
  return count;
}

/* The instance a method runs on: an operator keeps its own across calls. New reference. */
PyObject *class_instance(PointerRNA *ptr, PyObject *py_class)
{
  // ptr->data may be null when a method is called without an instance. Then op stays null and
  // nothing is cached.
  StructRNA *operator_type = RNA_struct_find("Operator");
  wmOperator *op = nullptr;
  if (ptr->data && operator_type && RNA_struct_derives_from(ptr->type, operator_type)) {
    op = static_cast<wmOperator *>(ptr->data);
    // Reusing the kept instance lets attributes that a script sets on self in one method be read
    // in the next.
    if (op->py_instance) {
      PyObject *kept = static_cast<PyObject *>(op->py_instance);
      Py_INCREF(kept);
      return kept;
    }
  }
  PyObject *wrapper = pyrna_struct_wrap(ptr);
  // May return null with no Python error set, which is why the caller tests for one before
  // printing.
  if (!wrapper || wrapper == Py_None || !py_class) {
    Py_XDECREF(wrapper);
    return nullptr;
  }
  // The script class is constructed with the plain struct wrapper as its only argument.
  PyObject *instance = PyObject_CallOneArg(py_class, wrapper);
  Py_DECREF(wrapper);
  if (instance && op) {
    // This second reference belongs to the operator, and the first goes to the caller.
    Py_INCREF(instance);
    op->py_instance = instance;
  }
  return instance;
}

} // namespace

// Reads the struct type out of a class's qv_rna. With inherited false only the class's own entry
// counts, and with true a base's entry will do. Returns null with an error set when none is found.
StructRNA *pyrna_class_struct_type(PyObject *cls, bool inherited, const char *prefix)
{
  PyObject *rna = nullptr;
  if (PyType_Check(cls)) {
    rna = PyDict_GetItemString(reinterpret_cast<PyTypeObject *>(cls)->tp_dict, "qv_rna");
    // The dictionary gives a borrowed reference and the attribute lookup a new one. Taking one
    // here lets both be released alike below.
    Py_XINCREF(rna);
  }
  if (!rna && inherited) {
    rna = PyObject_GetAttrString(cls, "qv_rna");
    PyErr_Clear();
  }
  if (!rna) {
    PyErr_Format(PyExc_SystemError,
                 "%.200s internal error, self of type '%.200s' had no qv_rna attribute, should "
                 "never happen",
                 prefix, Py_TYPE(cls)->tp_name);
    return nullptr;
  }
  if (!QPy_StructRef_Check(rna)) {
    PyErr_Format(PyExc_SystemError,
                 "%.200s internal error, qv_rna was of type '%.200s', instead of %.200s instance",
                 prefix, Py_TYPE(rna)->tp_name, "qpy_struct");
    Py_DECREF(rna);
    return nullptr;
  }
  PointerRNA *ptr = &reinterpret_cast<QPy_StructRef *>(rna)->ptr;
  StructRNA *type = nullptr;
  // Only a wrapper whose own type is "Struct" has a StructRNA as its data. Any other wrapper would
  // be cast to the wrong type.
  if (ptr->type && std::strcmp(RNA_struct_identifier_get(ptr->type), "Struct") == 0) {
    type = static_cast<StructRNA *>(ptr->data);
  }
  // The type was read out of the wrapper before this reference is dropped.
  Py_DECREF(rna);
  if (!type) {
    PyErr_Format(PyExc_SystemError,
                 "%.200s internal error, qv_rna was not a RNA_Struct type of rna struct", prefix);
  }
  return type;
}

// Finds the type a property definition is meant for. A class body being registered passes a
// capsule, and a direct call on a class passes the class. A module or null gives null with no
// error, which tells the caller that there is no target yet.
StructRNA *pyrna_srna_from_self(PyObject *self, const char *prefix)
{
  PyErr_Clear();
  if (!self || PyModule_Check(self)) {
    return nullptr;
  }
  if (PyCapsule_CheckExact(self)) {
    return static_cast<StructRNA *>(PyCapsule_GetPointer(self, struct_type_capsule_name));
  }
  if (PyType_Check(self)) {
    return pyrna_class_struct_type(self, false, prefix);
  }
  return nullptr;
}

PyObject *pyrna_struct_type_capsule(StructRNA *type)
{
  // The capsule borrows the type and has no destructor, so it must not outlive the type.
  return PyCapsule_New(type, struct_type_capsule_name, nullptr);
}

// A definition in a class body is a pair of a capsule with the defining function and a dictionary
// of keywords. Each pair found is called here with the type as its target. Returns 0, or -1 with
// an error set.
int pyrna_class_body_props_register(StructRNA *type, PyObject *dict)
{
  const char *struct_id = RNA_struct_identifier_get(type);
  // When the class carries a list named "order", properties are added in that sequence. Otherwise
  // a snapshot of the dictionary's keys is walked.
  PyObject *order = PyDict_GetItemString(dict, "order");
  PyObject *names = order && PyList_CheckExact(order) ? order : nullptr;
  PyObject *keys = names ? nullptr : PyDict_Keys(dict);
  PyObject *visit = names ? names : keys;
  if (!visit) {
    return -1;
  }
  PyObject *self = pyrna_struct_type_capsule(type);
  int result = self ? 0 : -1;
  for (Py_ssize_t i = 0; result == 0 && i < PyList_GET_SIZE(visit); i++) {
    PyObject *key = PyList_GET_ITEM(visit, i);
    PyObject *value = PyDict_GetItem(dict, key);
    // Ordinary class attributes, and names in the list that the class no longer has, are passed
    // over.
    if (!value || !PyTuple_CheckExact(value) || PyTuple_GET_SIZE(value) != 2) {
      continue;
    }
    PyObject *fn_capsule = PyTuple_GET_ITEM(value, 0);
    PyObject *kw = PyTuple_GET_ITEM(value, 1);
    if (!PyCapsule_CheckExact(fn_capsule) || !PyDict_CheckExact(kw)) {
      continue;
    }
    const char *name = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : nullptr;
    if (!name) {
      PyErr_Clear();
      continue;
    }
    // A leading underscore is refused with an error and not skipped, so the writer learns that the
    // property would not exist.
    if (name[0] == '_') {
      PyErr_Format(PyExc_ValueError,
                   "qpy_struct \"%.200s\" registration error: %.200s could not register because "
                   "the property starts with an '_'\n",
                   struct_id, name);
      result = -1;
      break;
    }
    auto fn = reinterpret_cast<PyCFunctionWithKeywords>(
        PyCapsule_GetPointer(fn_capsule, qpy_props_capsule_name));
    // A capsule with a different name is some other object, so the attribute is left alone.
    if (!fn) {
      PyErr_Clear();
      continue;
    }
    // The attribute's name becomes a keyword: size = (function, {"default": 1}) ends as a call
    // with default=1 and attr="size". The entry is written into the class's own dictionary.
    PyDict_SetItemString(kw, "attr", key);
    PyObject *args = PyTuple_New(0);
    PyObject *done = args ? fn(self, args, kw) : nullptr;
    Py_XDECREF(args);
    if (!done) {
      // The detailed error is printed first, because the shorter one raised below replaces it.
      qpy_error_print();
      PyErr_Clear();
      PyErr_Format(PyExc_ValueError,
                   "qpy_struct \"%.200s\" registration error: %.200s could not register\n",
                   struct_id, name);
      result = -1;
      break;
    }
    Py_DECREF(done);
  }
  Py_XDECREF(self);
  Py_XDECREF(keys);
  return result;
}

// Checks the class and also fills the dummy: registered property values are written into it and
// have_function records which methods exist. Returns 0, or -1 with a Python error set.
int qpy_class_attributes_check(PointerRNA *dummy, void *data, int *have_function)
{
  PyObject *cls = static_cast<PyObject *>(data);
  StructRNA *type = dummy->type;
  const char *struct_id = RNA_struct_identifier_get(type);
  PyObject *base_class = static_cast<PyObject *>(RNA_struct_py_type_get(type));
  // The test may also return -1 for an error, which is refused the same way as a plain no.
  if (base_class && PyObject_IsSubclass(cls, base_class) != 1) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "expected %.200s subclass of class \"%.200s\"", struct_id,
                 class_name(cls));
    return -1;
  }
  int entry = 0;
  for (MethodRNA *method = static_cast<MethodRNA *>(RNA_struct_methods_list(type)->first); method;
       method = static_cast<MethodRNA *>(method->cont.next)) {
    if (!(method->flag & MF_REGISTERED)) {
      continue;
    }
    // Slots are counted over registered methods only, in list order, so the reader of the array
    // must use the same order.
    int *flag = have_function ? &have_function[entry++] : nullptr;
    PyObject *item = PyObject_GetAttrString(cls, method->identifier);
    // A method the class lacks is not an error: it is marked 0 in the array.
    if (!item) {
      PyErr_Clear();
      if (flag) {
        *flag = 0;
      }
      continue;
    }
    if (flag) {
      *flag = 1;
    }
    // A class method comes back bound, so the plain function is taken out of it before its code is
    // read.
    PyObject *fn = PyMethod_Check(item) ? PyMethod_GET_FUNCTION(item) : item;
    if (!PyFunction_Check(fn)) {
      PyErr_Format(PyExc_TypeError, "expected %.200s, %.200s class \"%.200s\" attribute to be a function",
                   struct_id, class_name(cls), method->identifier);
      Py_DECREF(item);
      return -1;
    }
    // The 1 stands for self. A method with two inputs and one output expects 3, since outputs are
    // returned and not passed.
    const int expected = 1 + input_count(method);
    // co_argcount leaves out *args, so def execute(self, *args) counts as 1.
    const int found = reinterpret_cast<PyCodeObject *>(PyFunction_GET_CODE(fn))->co_argcount;
    Py_DECREF(item);
    if (found != expected) {
      PyErr_Format(PyExc_AttributeError,
                   "expected %.200s, %.200s class \"%.200s\" function to have %d args, found %d",
                   struct_id, class_name(cls), method->identifier, expected, found);
      return -1;
    }
  }
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(type->cont.properties.first); prop;
       prop = prop->next) {
    if (!(prop->flag & PF_REGISTERED)) {
      continue;
    }
    const char *id = prop->identifier;
    PyObject *item = PyObject_GetAttrString(cls, id);
    bool given = item != nullptr;
    if (!item) {
      PyErr_Clear();
      // A class may leave out these two attributes, and its Python name or docstring is then used.
      const char *stand_in = std::strcmp(id, "qv_idname") == 0        ? "__name__"
                             : std::strcmp(id, "qv_description") == 0 ? "__doc__"
                                                                      : nullptr;
      if (stand_in) {
        item = PyObject_GetAttrString(cls, stand_in);
        given = item != nullptr;
        PyErr_Clear();
      }
    }
    // None counts as given, yet nothing is converted and the dummy keeps its value. A class
    // without a docstring passes this way.
    if (item && item != Py_None) {
      const int done = pyrna_py_to_prop(dummy, prop, nullptr, nullptr, item, "validating class error:");
      Py_DECREF(item);
      if (done != 0) {
        return -1;
      }
    } else {
      Py_XDECREF(item);
    }
    const bool optional = (prop->flag & (PF_REGISTERED | PF_REGISTERED_OPTIONAL)) ==
                          (PF_REGISTERED | PF_REGISTERED_OPTIONAL);
    if (!given && !optional) {
      PyErr_Format(PyExc_AttributeError,
                   "expected %.200s, %.200s class to have an \"%.200s\" attribute", struct_id,
                   class_name(cls), id);
      return -1;
    }
  }
  return 0;
}

// Called by the program to run a script's method. Builds the arguments from parms, calls the
// class's function and writes what it returns back into parms. Errors are printed here because the
// caller is not Python: it sees only 0 or -1.
int qpy_class_method_run(PointerRNA *ptr, MethodRNA *method, MethodParameterList *parms)
{
  if (!QPY_interpreter_running()) {
    return -1;
  }
  bContext *C = qpy_current_context_get();
  PyGILState_STATE lock;
  // Each return after this point has to pass through qpy_context_leave, or the interpreter lock
  // and the context stay taken.
  qpy_context_enter(C, &lock);
  const char *struct_id = RNA_struct_identifier_get(ptr->type);
  PyObject *py_class = static_cast<PyObject *>(RNA_struct_py_type_get(ptr->type));
  PyObject *instance = class_instance(ptr, py_class);
  int result = -1;
  PyObject *fn = nullptr, *args = nullptr, *ret = nullptr;
  if (!instance) {
    if (PyErr_Occurred()) {
      qpy_error_print();
      PyErr_Clear();
    }
    PyErr_Format(PyExc_RuntimeError,
                 "could not create instance of %.200s to call callback function %.200s.",
                 struct_id, method->identifier);
    qpy_error_print();
    PyErr_Clear();
    qpy_context_leave(C, &lock);
    return -1;
  }
  // Taken from the class and not from the instance, so the instance must be passed explicitly as
  // the first argument.
  fn = PyObject_GetAttrString(py_class, method->identifier);
  if (!fn) {
    qpy_error_print();
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "could not find function %.200s in %.200s to execute callback.",
                 method->identifier, struct_id);
    qpy_error_print();
    PyErr_Clear();
    Py_DECREF(instance);
    qpy_context_leave(C, &lock);
    return -1;
  }
  PointerRNA funcptr;
  RNA_pointer_make(ptr->owner_id, &RNA_Function, method, &funcptr);
  args = PyTuple_New(1 + input_count(method));
  int outputs = 0, filled = 1;
  PropertyRNA *first_out = nullptr;
  void *first_out_data = nullptr;
  bool failed = args == nullptr;
  if (args) {
    // The tuple takes over one reference, and the other is released at the end.
    Py_INCREF(instance);
    PyTuple_SET_ITEM(args, 0, instance);
    MethodParameterIterator iter;
    RNA_parameter_list_begin(parms, &iter);
    for (; iter.valid && !failed; RNA_parameter_list_next(&iter)) {
      // Outputs are counted but not passed. The first is kept for the common case of a single
      // return value.
      if (iter.parm->flag & PF_OUTPUT) {
        if (outputs++ == 0) {
          first_out = iter.parm;
          first_out_data = iter.data;
        }
        continue;
      }
      PyObject *value = pyrna_param_to_py(&funcptr, parms, iter.parm, iter.data);
      if (!value) {
        failed = true;
        break;
      }
      PyTuple_SET_ITEM(args, filled++, value);
    }
  }
  if (!failed) {
    ret = PyObject_Call(fn, args, nullptr);
    failed = ret == nullptr;
  }
  if (!failed) {
    // With one output the return value itself is converted. With several it must be a tuple of
    // exactly that many items, in declaration order. With none it is ignored.
    if (outputs == 1) {
      failed = pyrna_py_to_prop(&funcptr, first_out, parms, first_out_data, ret,
                                "calling class function:") != 0;
    } else if (outputs > 1) {
      if (!PyTuple_Check(ret)) {
        PyErr_Format(PyExc_RuntimeError,
                     "expected class %.200s, function %.200s to return a tuple of size %d.",
                     struct_id, method->identifier, outputs);
        failed = true;
      } else if (PyTuple_GET_SIZE(ret) != outputs) {
        PyErr_Format(PyExc_RuntimeError,
                     "class %.200s, function %.200s to returned %d items, expected %d.",
                     struct_id, method->identifier, int(PyTuple_GET_SIZE(ret)), outputs);
        failed = true;
      } else {
        int i = 0;
        MethodParameterIterator iter;
        RNA_parameter_list_begin(parms, &iter);
        for (; iter.valid && !failed; RNA_parameter_list_next(&iter)) {
          if (iter.parm->flag & PF_OUTPUT) {
            failed = pyrna_py_to_prop(&funcptr, iter.parm, parms, iter.data,
                                      PyTuple_GET_ITEM(ret, i++), "calling class function:") != 0;
          }
        }
      }
    }
  }
  if (failed) {
    qpy_error_print();
    PyErr_Clear();
  } else {
    result = 0;
  }
  // The result and the tuple may be null after an early failure. A tuple filled only in part can
  // still be released.
  Py_XDECREF(ret);
  Py_XDECREF(args);
  Py_DECREF(fn);
  Py_DECREF(instance);
  qpy_context_leave(C, &lock);
  return result;
}

// The release callback given at registration. After the interpreter has stopped, the class is left
// alone, because no Python call is possible any more.
void qpy_class_release(void *data)
{
  PyObject *cls = static_cast<PyObject *>(data);
  if (!cls || !QPY_interpreter_running()) {
    return;
  }
  // May be reached from program code that does not hold the interpreter lock.
  PyGILState_STATE lock = PyGILState_Ensure();
  // Without its own qv_rna the class no longer counts as registered, so types_register would
  // accept it again.
  if (PyType_Check(cls) &&
      PyDict_GetItemString(reinterpret_cast<PyTypeObject *>(cls)->tp_dict, "qv_rna") &&
      PyObject_DelAttrString(cls, "qv_rna") != 0) {
    PyErr_Clear();
  }
  // In debug mode a class under watch is only noted here. Without a watch it is reported at once
  // if someone other than the program still refers to it.
  if ((QKE_globals.flags & QKE_GFLAG_DEBUG) && qpy_class_watching()) {
    qpy_class_watch_add(cls);
  }
  else if ((QKE_globals.flags & QKE_GFLAG_DEBUG) && Py_REFCNT(cls) > 1) {
    qpy_debug_print_object("zombie class - ref should be 1", cls);
  }
  // Gives up the reference the program held, which may destroy the class.
  Py_DECREF(cls);
  PyGILState_Release(lock);
}

// Creates the object behind qpy.types. Its type is set up on the first call, and the ready flag
// keeps later calls from doing it again.
PyObject *qpy_types_new(void)
{
  if (!(qpy_types_Type.tp_flags & Py_TPFLAGS_READY)) {
    Py_SET_REFCNT(&qpy_types_Type, 1);
    qpy_types_Type.tp_name = "RNA_Types";
    // Must match the struct that PyObject_New allocates below, whose fields types_dealloc relies
    // on.
    qpy_types_Type.tp_basicsize = sizeof(QPy_PropertyRNA);
    qpy_types_Type.tp_dealloc = types_dealloc;
    qpy_types_Type.tp_flags = Py_TPFLAGS_DEFAULT;
    qpy_types_Type.tp_getattro = types_getattro;
    qpy_types_Type.tp_methods = types_methods;
    if (PyType_Ready(&qpy_types_Type) < 0) {
      return nullptr;
    }
  }
  QPy_PropertyRNA *self = PyObject_New(QPy_PropertyRNA, &qpy_types_Type);
  if (!self) {
    return nullptr;
  }
  // The object is laid out as a property wrapper on the "structs" collection. PyObject_New does
  // not clear the memory, so the fields are set one by one.
  RNA_pointer_make(nullptr, &RNA_QuorvixRNA, &QUORVIX_RNA, &self->ptr);
  self->prop = RNA_struct_lookup_property(&self->ptr, "structs");
  self->arraydim = 0;
  self->arrayoffset = 0;
  qpy_owner_link_add(&self->owner, nullptr, nullptr);
  return reinterpret_cast<PyObject *>(self);
}

// Counts successful registrations only. Unregistering does not lower it.
int qpy_class_registrations(void)
{
  return qpy_class_registration_count;
}

void qpy_script_classes_release_all(void)
{
  /* Unregistering may free other run-time types: start over after each one. A type that stays
   * (its callback refused) is not asked again. */
  std::set<StructRNA *> asked;
  bool again = true;
  while (again) {
    again = false;
    for (StructRNA *type = static_cast<StructRNA *>(QUORVIX_RNA.structs.first); type;
         type = static_cast<StructRNA *>(type->cont.next)) {
      PyObject *cls = static_cast<PyObject *>(type->py_type);
      // Leaves out built-in types, types without a script class and types that were asked before.
      if (!(type->flag & SF_RUNTIME) || !type->extension || !cls || !PyType_Check(cls) ||
          asked.count(type)) {
        continue;
      }
      StructUnregisterFunc unreg = RNA_struct_unregister_callback(type);
      if (!unreg) {
        continue;
      }
      // Noted before the call, because the type may be freed by it. As each round adds a type to
      // the set, the outer loop comes to an end.
      asked.insert(type);
      unreg(current_main(), type);
      again = true;
      // The list may have changed, so the next pointer of this type must not be followed.
      break;
    }
  }
}

// Does nothing once the interpreter has stopped. Otherwise it holds the interpreter lock for the
// whole sequence.
void QPY_script_classes_release(void)
{
  if (!QPY_interpreter_running()) {
    return;
  }
  PyGILState_STATE lock = PyGILState_Ensure();
  // Begins before the classes go, since qpy_class_release asks for each class whether a watch is
  // on.
  qpy_class_watch_begin();
  qpy_script_classes_release_all();
  qpy_struct_runtime_classes_unlink();
  PyGILState_Release(lock);
}
