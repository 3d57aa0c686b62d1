/* Methods of data-access structs as script callables: the bound method carries the struct wrapper
 * and the method; a call converts the arguments into a parameter list, runs the method with the
 * current context and a report list, raises its error reports and returns its outputs. */
#include "qpy_intern.h"

#include "RNA_access.h"
#include "rna_internal.h"
#include "rna_internal_types.h"

#include "QKE_report.h"

#include "MEM_guardedalloc.h"

#include "report_types.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// PyCapsule_GetPointer compares this name, so making and reading the capsule must both use it.
const char *method_capsule_name = "qpy method";

// Used in error messages, so a pointer without a type still gives a printable name.
const char *struct_id(const PointerRNA *ptr)
{
  return ptr->type ? RNA_struct_identifier_get(ptr->type) : "<unknown>";
}

// bound is the pair made by pyrna_method_wrap: the struct wrapper at 0 and the method capsule at
// 1. Returns a new reference, or null with a Python error set.
PyObject *pyrna_method_call(PyObject *bound, PyObject *args, PyObject *kw)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(PyTuple_GET_ITEM(bound, 0));
  MethodRNA *method = static_cast<MethodRNA *>(
      PyCapsule_GetPointer(PyTuple_GET_ITEM(bound, 1), method_capsule_name));
  PointerRNA *self_ptr = &self->ptr;
  // The capsule call set an error of its own, which is replaced by one that names the struct.
  if (!method) {
    PyErr_Clear();
    PyErr_Format(PyExc_RuntimeError,
                 "%.200s.<unknown>(): rna function internal function is NULL, this is a bug. "
                 "aborting",
                 struct_id(self_ptr));
    return nullptr;
  }
  // A wrapper can outlive the data it points at, so this comes before the method gets to use that
  // data.
  if (qpy_owner_link_check(&self->owner, "qpy_struct")) {
    return nullptr;
  }
  const char *fn_id = RNA_method_identifier_get(method);
  if (qpy_driver_refuses_call(struct_id(self_ptr), fn_id)) {
    return nullptr;
  }
  // Points at the method itself, so that its parameters can be converted as if they were
  // properties of a struct.
  PointerRNA funcptr;
  RNA_pointer_make(self_ptr->owner_id, &RNA_Function, method, &funcptr);

  const int n_args = int(PyTuple_GET_SIZE(args));
  const int n_kw = kw ? int(PyDict_Size(kw)) : 0;
  MethodParameterList parms;
  RNA_parameter_list_create(&parms, self_ptr, method);
  // Counts positional and keyword arguments together. From here on each way out must release the
  // parameter list.
  if (parms.arg_count < n_args + n_kw) {
    PyErr_Format(PyExc_TypeError, "%.200s.%.200s(): takes at most %d arguments, got %d",
                 struct_id(self_ptr), fn_id, parms.arg_count, n_args + n_kw);
    RNA_parameter_list_release(&parms);
    return nullptr;
  }

  bool failed = false;
  int used_args = 0, used_kw = 0, outputs = 0;
  PropertyRNA *single_out = nullptr;
  void *single_out_data = nullptr;
  MethodParameterIterator iter;
  RNA_parameter_list_begin(&parms, &iter);
  for (; iter.valid && !failed; RNA_parameter_list_next(&iter)) {
    PropertyRNA *parm = iter.parm;
    const int flags = RNA_property_flags_get(parm);
    // Outputs take no argument from the caller. The first one is remembered, so a method with a
    // single output needs no second walk over the list.
    if (flags & PF_OUTPUT) {
      if (outputs++ == 0) {
        single_out = parm;
        single_out_data = iter.data;
      }
      continue;
    }
    const char *parm_id = RNA_property_identifier_get(parm);
    PyObject *item = nullptr;
    bool positional = false;
    // Positional arguments go first, in declaration order, and keywords fill the rest by name. For
    // parameters a, b and c, a call (1, 2, c=3) takes a and b from the tuple and looks only c up
    // in the dictionary.
    if (used_args < n_args) {
      item = PyTuple_GET_ITEM(args, used_args++);
      positional = true;
    } else if (kw) {
      item = PyDict_GetItemString(kw, parm_id);
      if (item) {
        used_kw++;
      }
    }
    // An optional parameter that was not given keeps the value the list was created with.
    if (!item) {
      if (flags & PF_REQUIRED) {
        PyErr_Format(PyExc_TypeError,
                     "%.200s.%.200s(): required parameter \"%.200s\" not specified",
                     struct_id(self_ptr), fn_id, parm_id);
        failed = true;
      }
      continue;
    }
    // The first try has an empty prefix. Only on failure is the message prefix built and the
    // conversion repeated, so that its error names the argument and successful calls skip the
    // formatting.
    if (pyrna_py_to_prop(&funcptr, parm, &parms, iter.data, item, "") == -1) {
      PyErr_Clear();
      char prefix[512];
      if (positional) {
        // used_args has already moved past this argument, so the number shown counts from 1.
        snprintf(prefix, sizeof(prefix), "%s.%s(): error with argument %d, \"%s\" - ",
                 struct_id(self_ptr), fn_id, used_args, parm_id);
      } else {
        snprintf(prefix, sizeof(prefix), "%s.%s(): error with keyword argument \"%s\" - ",
                 struct_id(self_ptr), fn_id, parm_id);
      }
      pyrna_py_to_prop(&funcptr, parm, &parms, iter.data, item, prefix);
      failed = true;
    }
  }

  // A keyword left unused is either unknown or names a parameter that a positional argument
  // already filled. Both end in a TypeError before the method runs.
  if (!failed && used_kw < n_kw) {
    std::string bad, good;
    PyObject *key, *value;
    Py_ssize_t pos = 0;
    while (PyDict_Next(kw, &pos, &key, &value)) {
      const char *name = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : "<unknown>";
      bool found = false;
      MethodParameterIterator it;
      RNA_parameter_list_begin(&parms, &it);
      for (; it.valid; RNA_parameter_list_next(&it)) {
        if (name && strcmp(RNA_property_identifier_get(it.parm), name) == 0) {
          found = true;
          break;
        }
      }
      if (!found) {
        bad += (bad.empty() ? "" : ", ");
        bad += name ? name : "";
      }
    }
    MethodParameterIterator it;
    RNA_parameter_list_begin(&parms, &it);
    for (; it.valid; RNA_parameter_list_next(&it)) {
      // Only inputs are offered as expected names, since a caller cannot pass an output.
      if (!(RNA_property_flags_get(it.parm) & PF_OUTPUT)) {
        good += (good.empty() ? "" : ", ");
        good += RNA_property_identifier_get(it.parm);
      }
    }
    PyErr_Format(
        PyExc_TypeError,
        "%.200s.%.200s(): was called with invalid keyword arguments(s) (%s), expected (%s)",
        struct_id(self_ptr), fn_id, bad.c_str(), good.c_str());
    failed = true;
  }

  PyObject *result = nullptr;
  if (!failed) {
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    RNA_method_call(qpy_current_context_get(), &reports, self_ptr, method, &parms);
    // An error report becomes a Python exception, and the outputs are then not read.
    failed = qpy_reports_to_error(&reports) != 0;
    QKE_report_list_clear(&reports);
  }
  if (!failed) {
    // No output gives None, one gives the bare value, and several give a tuple in declaration
    // order.
    if (outputs == 0) {
      result = Py_None;
      Py_INCREF(result);
    } else if (outputs == 1) {
      result = pyrna_param_to_py(&funcptr, &parms, single_out, single_out_data);
    } else {
      result = PyTuple_New(outputs);
      int i = 0;
      MethodParameterIterator it;
      RNA_parameter_list_begin(&parms, &it);
      for (; result && it.valid; RNA_parameter_list_next(&it)) {
        if (!(RNA_property_flags_get(it.parm) & PF_OUTPUT)) {
          continue;
        }
        PyObject *value = pyrna_param_to_py(&funcptr, &parms, it.parm, it.data);
        if (!value) {
          // Drops the tuple with the values already in it and returns null, with the conversion's
          // error pending.
          Py_CLEAR(result);
          break;
        }
        PyTuple_SET_ITEM(result, i++, value);
      }
    }
  }
  // The output values lie in the parameter list, so it is released only after they are converted.
  RNA_parameter_list_release(&parms);
  return result;
}

PyMethodDef method_def = {
    "<generic rna function>",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(pyrna_method_call)),
    METH_VARARGS | METH_KEYWORDS, "python rna function"};

} // namespace

// The returned function owns the pair, and the pair owns the wrapper, so the wrapper lives as long
// as a script holds the method.
PyObject *pyrna_method_wrap(PyObject *wrapper, MethodRNA *method)
{
  QPy_StructRef *self = reinterpret_cast<QPy_StructRef *>(wrapper);
  if (!method) {
    PyErr_Format(PyExc_RuntimeError, "%.200s: type attempted to get NULL function",
                 struct_id(&self->ptr));
    return nullptr;
  }
  // No destructor is given: the capsule only borrows the method.
  PyObject *capsule = PyCapsule_New(method, method_capsule_name, nullptr);
  if (!capsule) {
    return nullptr;
  }
  PyObject *bound = PyTuple_Pack(2, wrapper, capsule);
  Py_DECREF(capsule);
  if (!bound) {
    return nullptr;
  }
  PyObject *fn = PyCFunction_New(&method_def, bound);
  Py_DECREF(bound);
  return fn;
}
