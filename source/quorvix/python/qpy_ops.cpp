/* The internal module _qpy.ops: operator calls with keyword properties, an execution context and
 * a context override dictionary; the script text of a call; the operator list; an operator type's
 * properties; and steps of script-defined macros. */
#include "qpy_intern.h"

#include "RNA_access.h"
#include "rna_internal.h"

#include "QKE_context.h"
#include "QKE_idprop.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "idprop_types.h"
#include "report_types.h"

#include <cstdio>

namespace
{

/* Set by the window manager on a report list it keeps with a modal or registered operator. */
constexpr int report_list_taken_over = 4;

// Names accepted for the execution context argument of ops_call. The same table produces the list
// of choices in its error message, so a new entry shows up in both. The null identifier ends the
// table.
const EnumPropertyItem call_context_items[] = {
    {WM_OP_INVOKE_DEFAULT, "INVOKE_DEFAULT", 0, "Invoke Default", ""},
    {WM_OP_INVOKE_REGION_WIN, "INVOKE_REGION_WIN", 0, "Invoke Region Window", ""},
    {WM_OP_INVOKE_REGION_CHANNELS, "INVOKE_REGION_CHANNELS", 0, "Invoke Region Channels", ""},
    {WM_OP_INVOKE_REGION_PREVIEW, "INVOKE_REGION_PREVIEW", 0, "Invoke Region Preview", ""},
    {WM_OP_INVOKE_AREA, "INVOKE_AREA", 0, "Invoke Area", ""},
    {WM_OP_INVOKE_SCREEN, "INVOKE_SCREEN", 0, "Invoke Screen", ""},
    {WM_OP_EXEC_DEFAULT, "EXEC_DEFAULT", 0, "Exec Default", ""},
    {WM_OP_EXEC_REGION_WIN, "EXEC_REGION_WIN", 0, "Exec Region Window", ""},
    {WM_OP_EXEC_REGION_CHANNELS, "EXEC_REGION_CHANNELS", 0, "Exec Region Channels", ""},
    {WM_OP_EXEC_REGION_PREVIEW, "EXEC_REGION_PREVIEW", 0, "Exec Region Preview", ""},
    {WM_OP_EXEC_AREA, "EXEC_AREA", 0, "Exec Area", ""},
    {WM_OP_EXEC_SCREEN, "EXEC_SCREEN", 0, "Exec Screen", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Turns the operator's result bits into the set of names that ops_call returns.
const EnumPropertyItem operator_result_items[] = {
    {OPERATOR_RUNNING_MODAL, "RUNNING_MODAL", 0, "Running Modal", ""},
    {OPERATOR_CANCELLED, "CANCELLED", 0, "Cancelled", ""},
    {OPERATOR_FINISHED, "FINISHED", 0, "Finished", ""},
    {OPERATOR_PASS_THROUGH, "PASS_THROUGH", 0, "Pass Through", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* The converter adds ": " itself. */
const char *props_prefix = "Converting py args to operator properties";

/* The operator's properties over a group of their own (released with WM_op_properties_release),
 * so that the values set here reach the run. */
void props_pointer_make(PointerRNA *ptr, wmOperatorType *ot)
{
  // The type call fills in the pointer first, and only then is its data replaced with a new empty
  // group. Doing it the other way round would lose the group.
  WM_op_properties_pointer_from_type(ptr, ot);
  IDPropertyTemplate tmpl = {};
  ptr->data = IDP_create(IDP_GROUP, tmpl, "wmOperatorProperties");
}

/* True, with the error set, when idname no longer names the type ot (which is freed then). */
bool operator_type_gone(const char *idname, const wmOperatorType *ot)
{
  // Only the address of ot is compared and it is never read through, since it may already be
  // freed. A class registered anew under the same name counts as gone too when its type is a
  // different object.
  if (WM_operatortype_lookup_silent(idname) == ot) {
    return false;
  }
  PyErr_Format(PyExc_SystemError, "Calling operator \"qpy.ops.%s\" error, could not be found",
               idname);
  return true;
}

// Returns 0 on success, and also when there are no keywords at all; -1 means a Python error is
// set.
int apply_keywords(PointerRNA *ptr, PyObject *kw)
{
  if (kw && PyDict_Size(kw) > 0) {
    return pyrna_keywords_to_props(ptr, kw, 0, props_prefix);
  }
  return 0;
}

// The type check has to come first, because the freed mark exists only in struct wrappers and the
// override may hold any Python value.
bool freed_wrapper(PyObject *value)
{
  return QPy_StructRef_Check(value) && reinterpret_cast<QPy_StructRef *>(value)->owner.freed;
}

/* The name of the first member of an override that is (or lists) the wrapper of freed data;
 * null when there is none. */
const char *override_freed_member(PyObject *dict)
{
  // PyDict_Next lends its references, so neither key nor value is released here.
  PyObject *key, *value;
  Py_ssize_t pos = 0;
  while (PyDict_Next(dict, &pos, &key, &value)) {
    bool freed = freed_wrapper(value);
    // Lists and tuples are searched one level deep: a freed wrapper directly inside a list is
    // found, one in a list within that list is not.
    if (!freed && (PyList_Check(value) || PyTuple_Check(value))) {
      for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(value) && !freed; i++) {
        freed = freed_wrapper(PySequence_Fast_GET_ITEM(value, i));
      }
    }
    if (freed) {
      // The text belongs to the key object, so the returned name is valid only while the
      // dictionary keeps that key. A key that is not a string, or cannot be encoded, is reported
      // as "?".
      const char *name = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : nullptr;
      PyErr_Clear();
      return name ? name : "?";
    }
  }
  return nullptr;
}

// Runs one operator in this order: refusals and lookup, argument checks, override in place, poll,
// properties, run, reports, then the old override back. Everything that can fail before the
// override is set returns directly; after that point failures only set a flag, so that the restore
// at the end is reached.
PyObject *ops_call(PyObject *, PyObject *args)
{
  const char *idname;
  PyObject *context_dict = nullptr, *kw = nullptr;
  const char *context_text = nullptr;
  // The context argument is required but may be any object, None included; keywords must be a
  // dictionary, and the execution context is an optional string.
  if (!PyArg_ParseTuple(args, "sO|O!s:_qpy.ops.call", &idname, &context_dict, &PyDict_Type, &kw,
                        &context_text)) {
    return nullptr;
  }
  if (qpy_thread_refused("qpy.ops") || qpy_driver_refuses_call("qpy.ops", idname)) {
    return nullptr;
  }
  wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
  if (!ot) {
    PyErr_Format(PyExc_SystemError, "Calling operator \"qpy.ops.%s\" error, could not be found",
                 idname);
    return nullptr;
  }
  int call_context = WM_OP_EXEC_DEFAULT;
  if (context_text &&
      pyrna_enum_value_from_id(call_context_items, context_text, &call_context, "") == -1) {
    // The converter's own error is replaced by one that names the operator and lists the valid
    // choices.
    PyErr_Clear();
    char *expected = qpy_enum_items_as_string(call_context_items);
    PyErr_Format(PyExc_TypeError,
                 "Calling operator \"qpy.ops.%s\" error, expected a string enum in (%.200s)",
                 idname, expected);
    // The list of choices is a block of its own, freed only once the message has been formatted
    // from it.
    MEM_free_block(expected);
    return nullptr;
  }
  bContext *C = qpy_current_context_get();
  if (!C) {
    PyErr_Format(PyExc_SystemError, "Calling operator \"qpy.ops.%s\" error, no context", idname);
    return nullptr;
  }
  // Remembered so that an operator called from within another operator's script leaves the outer
  // call's override as it found it.
  void *saved_dict = CTX_get_script_context(C);
  // Anything but a dictionary means no override. Null is then set on the context, so an outer
  // call's override does not carry over into this one.
  PyObject *override = context_dict && PyDict_Check(context_dict) ? context_dict : nullptr;
  /* The operator would read the freed data through the member. */
  if (const char *member = override ? override_freed_member(override) : nullptr) {
    PyErr_Format(PyExc_ReferenceError,
                 "Calling operator \"qpy.ops.%s\" error, the context member \"%s\" stands for "
                 "freed data",
                 idname, member);
    return nullptr;
  }
  // This reference keeps the dictionary alive while scripts run during poll and execution; it is
  // dropped only after the previous override is back in place.
  Py_XINCREF(override);
  CTX_set_script_context(C, override);

  int result = 0;
  bool failed = false;
  // Poll runs with the override already set, so it judges the same context the operator will see.
  if (!WM_operatortype_poll_check(C, ot)) {
    PyErr_Format(PyExc_SystemError, "Operator qpy.ops.%.200s.poll() failed, context is incorrect",
                 idname);
    failed = true;
  } else if (operator_type_gone(idname, ot)) {
    /* A script poll can unregister its own class. */
    failed = true;
  } else {
    PointerRNA ptr;
    props_pointer_make(&ptr, ot);
    // On a bad keyword the error is already set and the operator does not run, but the property
    // group still has to be released below.
    failed = apply_keywords(&ptr, kw) == -1;
    if (!failed) {
      // Allocated on the heap, not the stack, because the window manager may keep the list after
      // this call returns.
      ReportList *reports = static_cast<ReportList *>(
          MEM_alloc_block_zeroed(sizeof(ReportList), "wmOperatorReportList"));
      QKE_report_list_init(reports, RPT_STORE);
      result = WM_operator_call_with_reports(C, ot, call_context, &ptr, reports);
      // Has to happen before the list is cleared, since the messages are read from it. A non-zero
      // result means a Python exception is now set, and the call returns null even though the
      // operator ran.
      failed = qpy_reports_to_error(reports) != 0;
      if (reports->list.first) {
        // Reports are echoed to Python's standard output whether or not they became an exception,
        // followed by one empty line.
        for (Report *report = static_cast<Report *>(reports->list.first); report;
             report = report->next) {
          PySys_WriteStdout("%s: %s\n", report->typestr, report->message);
        }
        PySys_WriteStdout("%s\n", "");
      }
      /* A list the window manager took over is its own to free. */
      if (!(reports->flag & report_list_taken_over)) {
        QKE_report_list_clear(reports);
        MEM_free_block(reports);
      }
    }
    // Pairs with props_pointer_make on both paths, whether the keywords were accepted or not.
    WM_op_properties_release(&ptr);
  }
  // Reached after a failed poll as well as after a run, and before the context goes back to the
  // saved override.
  qpy_main_follow(C);
  CTX_set_script_context(C, saved_dict);
  Py_XDECREF(override);
  if (failed) {
    return nullptr;
  }
  return pyrna_enum_bits_to_set(operator_result_items, result);
}

// Builds the same property group as ops_call but never runs the operator. The optional last
// argument, on by default, is passed through to the text builder.
PyObject *ops_as_string(PyObject *, PyObject *args)
{
  const char *idname;
  PyObject *kw = nullptr;
  int all = 1;
  if (!PyArg_ParseTuple(args, "s|O!i:_qpy.ops.as_string", &idname, &PyDict_Type, &kw, &all)) {
    return nullptr;
  }
  wmOperatorType *ot = WM_operatortype_lookup(idname, true);
  if (!ot) {
    PyErr_Format(PyExc_SystemError, "_qpy.ops.as_string: operator \"%s\"could not be found",
                 idname);
    return nullptr;
  }
  PointerRNA ptr;
  props_pointer_make(&ptr, ot);
  PyObject *result = nullptr;
  // When a keyword is refused, result stays null with the error set, and the group is still
  // released before returning.
  if (apply_keywords(&ptr, kw) == 0) {
    char *text = WM_operator_script_string(qpy_current_context_get(), ot, &ptr, all != 0);
    // A null text becomes an empty string; the block is freed afterwards, as Python has made its
    // own copy.
    result = PyUnicode_FromString(text ? text : "");
    if (text) {
      MEM_free_block(text);
    }
  }
  WM_op_properties_release(&ptr);
  return result;
}

PyObject *ops_dir(PyObject *, PyObject *)
{
  PyObject *list = PyList_New(0);
  // The list is part of the loop condition, so if it could not be created nothing is appended and
  // null is returned.
  for (wmOperatorType *ot = WM_operatortype_list_head(); list && ot; ot = ot->next) {
    PyObject *name = PyUnicode_FromString(ot->idname);
    PyList_Append(list, name);
    Py_DECREF(name);
  }
  return list;
}

// Wraps the properties as the type call provides them, without the private group that
// props_pointer_make puts in for a run.
PyObject *ops_get_rna(PyObject *, PyObject *value)
{
  const char *idname = PyUnicode_Check(value) ? PyUnicode_AsUTF8(value) : nullptr;
  // Covers both a value that is not a string and a string that cannot be encoded; the TypeError
  // then takes the place of the encoding error.
  if (!idname) {
    PyErr_SetString(PyExc_TypeError, "_qpy.ops.get_rna() expects a string argument");
    return nullptr;
  }
  wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
  if (!ot) {
    PyErr_Format(PyExc_KeyError, "_qpy.ops.get_rna(\"%s\") not found", idname);
    return nullptr;
  }
  PointerRNA ptr;
  WM_op_properties_pointer_from_type(&ptr, ot);
  PyObject *wrapper = pyrna_struct_wrap(&ptr);
  if (wrapper) {
    // No WM_op_properties_release follows here, unlike in ops_call; the wrapper outlives this
    // function and is flagged instead.
    reinterpret_cast<QPy_StructRef *>(wrapper)->free_on_release = 1;
  }
  return wrapper;
}

/* The macro is the operator type of the class's struct type: an unregistered class reaches
 * only the base type, which names no operator type. */
PyObject *ops_macro_define(PyObject *, PyObject *args)
{
  PyObject *macro_class;
  const char *idname;
  if (!PyArg_ParseTuple(args, "Os:_qpy.ops.macro_define", &macro_class, &idname)) {
    return nullptr;
  }
  // The step's operator is checked before the macro is looked at, so an unknown name fails without
  // changing the macro.
  if (!WM_operatortype_lookup_silent(idname)) {
    PyErr_Format(PyExc_ValueError, "Macro Define: '%s' is not a valid operator id", idname);
    return nullptr;
  }
  // The class check guards the struct type lookup; an instance or any other object ends up in the
  // TypeError below.
  StructRNA *type = PyType_Check(macro_class)
                        ? pyrna_class_struct_type(macro_class, true, "Macro Define:")
                        : nullptr;
  if (!type) {
    // An error already set by the struct type lookup says more than the general one, so it is
    // kept.
    if (!PyErr_Occurred()) {
      PyErr_SetString(PyExc_TypeError, "Macro Define: expected a macro class");
    }
    return nullptr;
  }
  // The link between class and macro is the struct type's identifier, which has to equal the
  // operator type's idname.
  const char *macro_id = RNA_struct_identifier_get(type);
  wmOperatorType *macro = WM_operatortype_lookup_silent(macro_id);
  if (!macro) {
    PyErr_Format(PyExc_ValueError,
                 "Macro Define: '%s' is not a valid macro or hasn't been registered yet", macro_id);
    return nullptr;
  }
  wmOperatorTypeMacro *step = WM_macro_step_add(macro, idname);
  PointerRNA ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("OperatorTypeMacro"), step, &ptr);
  if (!ptr.type) {
    // The step has been added by now, so a missing struct type for wrapping it is no failure: the
    // caller gets None instead of a wrapper.
    Py_RETURN_NONE;
  }
  return pyrna_struct_wrap(&ptr);
}

PyMethodDef ops_methods[] = {
    {"call", ops_call, METH_VARARGS, "Runs an operator with keyword properties."},
    {"as_string", ops_as_string, METH_VARARGS, "An operator call as script text."},
    {"dir", ops_dir, METH_NOARGS, "The identifiers of all operator types."},
    {"get_rna", ops_get_rna, METH_O, "The properties of an operator type."},
    {"macro_define", ops_macro_define, METH_VARARGS, "Adds an operator step to a macro."},
    {nullptr, nullptr, 0, nullptr},
};

// The size of -1 tells Python that the module keeps its state in globals and does not support
// sub-interpreters.
PyModuleDef ops_module_def = {
    PyModuleDef_HEAD_INIT,
    "_qpy.ops",
    "Operator calls.",
    -1,
    ops_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

void qpy_ops_module_add(PyObject *qpy_module)
{
  PyObject *ops = PyModule_Create(&ops_module_def);
  if (!ops) {
    // There is no return value to carry a failure, so the error is printed and the parent module
    // simply goes without "ops".
    qpy_error_print();
    return;
  }
  // The entry in sys.modules lets an import of the dotted name find the module. It takes a
  // reference of its own, which leaves the one from PyModule_Create to be handed over in the next
  // step.
  PyDict_SetItemString(PyImport_GetModuleDict(), "_qpy.ops", ops);
  PyModule_AddObject(qpy_module, "ops", ops); /* steals */
}
