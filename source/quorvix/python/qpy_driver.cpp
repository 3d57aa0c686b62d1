/* Scripted driver expressions: one namespace shared by every driver, each expression compiled
 * once and cached in its driver with its variables' names, every failure a value of 0 and a
 * message that marks the driver invalid. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_idtype.h"
#include "QKE_main.h"

#include "anim_types.h"
#include "fcurve_types.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

// Built on the first evaluation that needs it and dropped again after a failed expression, so a
// null here means "build before use", not an error.
static PyObject *qpy_driver_namespace = nullptr;
/* Driver expressions running now. */
static int qpy_driver_depth = 0;

// Returns true with a RuntimeError already set, so the caller just has to return its own failure
// value. Outside a driver expression it returns false and leaves the Python error state alone.
bool qpy_driver_refuses_call(const char *owner, const char *name)
{
  if (qpy_driver_depth == 0) {
    return false;
  }
  PyErr_Format(PyExc_RuntimeError, "%.200s.%.200s(): not callable from a driver expression", owner,
               name);
  return true;
}

// Returns 0 on success, and -1 when the dictionary exists already or cannot be created. Callers
// test the pointer first, so an existing namespace is not rebuilt under running code.
static int qpy_driver_namespace_build(void)
{
  if (qpy_driver_namespace) {
    return -1;
  }
  PyObject *ns = PyDict_New();
  if (!ns) {
    return -1;
  }
  qpy_driver_namespace = ns;
  PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins());
  PyObject *math = PyImport_ImportModule("math");
  if (math) {
    // The final 0 keeps keys already present, so the module cannot replace the "__builtins__" set
    // above. After this an expression can write sin(x), math.sin(x) or m.sin(x) alike.
    PyDict_Merge(ns, PyModule_GetDict(math), 0);
    PyDict_SetItemString(ns, "math", math);
    PyDict_SetItemString(ns, "m", math);
    Py_DECREF(math);
  } else {
    // A missing math module is tolerated: the pending import error is dropped and the namespace is
    // still usable.
    PyErr_Clear();
  }
  qpy_namespace_add_module(ns, "qpy");
  return 0;
}

// Does not take the interpreter lock itself, so the caller must hold it. Calling it with no
// namespace does nothing.
void qpy_driver_namespace_release(void)
{
  if (qpy_driver_namespace) {
    // Clearing first empties the dictionary even when something else, such as a function that has
    // it as globals, still holds a reference.
    PyDict_Clear(qpy_driver_namespace);
    Py_CLEAR(qpy_driver_namespace);
  }
}

static void qpy_driver_expression_failed(ChannelDriver *driver)
{
  // Dropping the namespace makes the next evaluation of any driver start from a fresh one, without
  // whatever the failed expression may have left in it.
  qpy_driver_namespace_release();
  driver->flag |= DRIVER_FLAG_INVALID;
  std::fprintf(stderr, "\nError in Driver: The following Python expression failed:\n\t'%s'\n\n",
               driver->expression);
  std::fflush(stderr);
  // A cached compile failure arrives here with no Python error pending on later evaluations; then
  // just the expression text is printed.
  if (PyErr_Occurred()) {
    qpy_error_print();
  }
  PyErr_Clear();
}

/* A driver stuck on one unusable value is evaluated on every redraw and frame: it is reported
 * when the value first turns unusable or becomes another one, not at each evaluation. The last
 * reported value lives in the driver's cache, so a recompiled expression reports afresh. */
static bool qpy_driver_unusable_value_is_new(PyObject *cache, bool unusable, double value)
{
  PyObject *last = PyTuple_GET_ITEM(cache, 2);
  // A usable value forgets the last report. For the results inf, inf, 1.0, inf the function
  // returns true, false, false, true.
  if (!unusable) {
    if (last != Py_None) {
      // PyTuple_SET_ITEM steals the reference it is given and does not release the old item, hence
      // the explicit count on None and the release of the old value after the swap.
      Py_INCREF(Py_None);
      PyTuple_SET_ITEM(cache, 2, Py_None);
      Py_DECREF(last);
    }
    return false;
  }
  if (last != Py_None) {
    const double reported = PyFloat_AS_DOUBLE(last);
    // NaN never equals itself, so two NaNs need their own test or a driver stuck on NaN would be
    // reported at each evaluation.
    if ((std::isnan(reported) && std::isnan(value)) || reported == value) {
      return false;
    }
  }
  PyObject *now = PyFloat_FromDouble(value);
  if (!now) {
    PyErr_Clear();
    return true;
  }
  PyTuple_SET_ITEM(cache, 2, now);
  Py_DECREF(last);
  return true;
}

int QPY_text_is_script_constraint(Text * /*text*/)
{
  return 0;
}

// Stages run in order: make sure the namespace exists, refresh the cached code and names as the
// flags ask, fill the locals, evaluate, then vet the result. Once the lock is taken, each return
// path must release it.
float QPY_driver_expression_eval(ChannelDriver *driver)
{
  if (!driver || !driver->expression[0]) {
    return 0.0f;
  }
  if (!(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
    std::printf("skipping driver '%s', automatic scripts are disabled\n", driver->expression);
    return 0.0f;
  }
  // Tested before the lock is requested, since PyGILState_Ensure needs an initialized interpreter.
  if (!QPY_interpreter_running()) {
    return 0.0f;
  }
  PyGILState_STATE lock = PyGILState_Ensure();
  if (!qpy_driver_namespace && qpy_driver_namespace_build() != 0) {
    std::fprintf(stderr, "Pydriver error: couldn't create Python dictionary");
    PyGILState_Release(lock);
    return 0.0f;
  }
  PyObject *cache = static_cast<PyObject *>(driver->expr_comp);
  // A null cache, as on a new driver or after qpy_drivers_release_all, forces a compile whatever
  // the flags said.
  if (!cache) {
    driver->flag |= DRIVER_FLAG_RECOMPILE;
  }
  PyObject *compile_type = nullptr, *compile_value = nullptr, *compile_traceback = nullptr;
  if (driver->flag & DRIVER_FLAG_RECOMPILE) {
    Py_XDECREF(cache);
    // Slot 0 holds the code object or None after a failed compile, slot 1 the tuple of variable
    // names, slot 2 the last reported unusable value or None.
    cache = PyTuple_New(3);
    PyObject *code = Py_CompileString(driver->expression, "<qpy driver>", Py_eval_input);
    if (!code) {
      /* The error prints with the failure below; the empty item keeps failing until the next
       * recompile. */
      PyErr_Fetch(&compile_type, &compile_value, &compile_traceback);
      Py_INCREF(Py_None);
      code = Py_None;
    }
    PyTuple_SET_ITEM(cache, 0, code);
    Py_INCREF(Py_None);
    PyTuple_SET_ITEM(cache, 1, Py_None);
    Py_INCREF(Py_None);
    PyTuple_SET_ITEM(cache, 2, Py_None);
    driver->expr_comp = cache;
    driver->flag &= ~DRIVER_FLAG_RECOMPILE;
    // Slot 1 is still None here; the step below must replace it with a real tuple before its size
    // is read.
    driver->flag |= DRIVER_FLAG_RENAMEVAR;
  }
  if (driver->flag & DRIVER_FLAG_RENAMEVAR) {
    int count = 0;
    for (DriverVar *dvar = static_cast<DriverVar *>(driver->variables.first); dvar;
         dvar = dvar->next) {
      count++;
    }
    PyObject *names = PyTuple_New(count);
    int i = 0;
    for (DriverVar *dvar = static_cast<DriverVar *>(driver->variables.first); dvar;
         dvar = dvar->next, i++) {
      // Names are stored in list order, so item i belongs to the i-th variable when the locals are
      // filled.
      PyTuple_SET_ITEM(names, i, PyUnicode_InternFromString(dvar->name));
    }
    PyObject *old = PyTuple_GET_ITEM(cache, 1);
    PyTuple_SET_ITEM(cache, 1, names);
    Py_XDECREF(old);
    driver->flag &= ~DRIVER_FLAG_RENAMEVAR;
  }
  PyObject *code = PyTuple_GET_ITEM(cache, 0);
  PyObject *names = PyTuple_GET_ITEM(cache, 1);
  if (code == Py_None) {
    // Right after a compile this brings back the syntax error for printing. On later evaluations
    // the three pointers are null, which leaves no error set.
    PyErr_Restore(compile_type, compile_value, compile_traceback);
    qpy_driver_expression_failed(driver);
    PyGILState_Release(lock);
    return 0.0f;
  }
  PyObject *locals = PyDict_New();
  bool reported = false;
  int i = 0;
  for (DriverVar *dvar = static_cast<DriverVar *>(driver->variables.first); dvar;
       dvar = dvar->next, i++) {
    PyObject *value = PyFloat_FromDouble(QKE_driver_variable_value(driver, dvar));
    PyObject *name = i < PyTuple_GET_SIZE(names) ? PyTuple_GET_ITEM(names, i) : nullptr;
    // A variable that cannot be added does not stop the evaluation; an expression that uses it
    // then fails by its missing name. The heading is printed once, followed by a line for each
    // such variable.
    if (!value || !name || PyDict_SetItem(locals, name, value) != 0) {
      if (!reported) {
        std::fprintf(stderr, "\nQPY_pydriver_eval() - Error while evaluating PyDriver:\n");
        reported = true;
      }
      std::fprintf(stderr, "\tQPY_pydriver_eval() - couldn't add variable '%s' to namespace\n",
                   dvar->name);
      if (PyErr_Occurred()) {
        qpy_error_print();
      }
      PyErr_Clear();
    }
    // PyDict_SetItem takes its own reference, so this one is released whether or not the insert
    // worked.
    Py_XDECREF(value);
  }
  // Raised just around the evaluation, which is what makes qpy_driver_refuses_call refuse. A
  // counter rather than a flag keeps the refusal in force until the outermost of nested
  // evaluations ends.
  qpy_driver_depth++;
  qpy_thread_entry_begin();
  PyObject *result = PyEval_EvalCode(code, qpy_driver_namespace, locals);
  qpy_thread_entry_end();
  qpy_driver_depth--;
  Py_DECREF(locals);
  double value = 0.0;
  if (!result) {
    qpy_driver_expression_failed(driver);
  } else {
    value = PyFloat_AsDouble(result);
    Py_DECREF(result);
    // -1.0 is also a legitimate result, so it counts as a failure just when an error is pending,
    // for example when the expression gave a string.
    if (value == -1.0 && PyErr_Occurred()) {
      qpy_driver_expression_failed(driver);
      value = 0.0;
    } else {
      driver->flag &= ~DRIVER_FLAG_INVALID;
    }
  }
  /* Beyond the float range the driven property would take an infinity. */
  const bool unusable = !std::isfinite(value) || std::fabs(value) > double(FLT_MAX);
  // Called for usable values too, because that is what resets the last report. A result of 1e39 is
  // finite as a double but above FLT_MAX, so it is printed and 0 is returned.
  if (qpy_driver_unusable_value_is_new(cache, unusable, value)) {
    std::fprintf(stderr, "\tQPY_pydriver_eval() - driver '%s' evaluates to '%g'\n",
                 driver->expression, value);
  }
  PyGILState_Release(lock);
  return unusable ? 0.0f : float(value);
}

// Takes no lock, so the caller must hold the interpreter lock while the references are dropped.
void qpy_drivers_release_all(Main *main)
{
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  int a = QKE_main_list_array(main, lists);
  while (a--) {
    for (ID *id = static_cast<ID *>(lists[a]->first); id; id = static_cast<ID *>(id->next)) {
      AnimData *adt = QKE_animdata_of_id(id);
      if (!adt) {
        continue;
      }
      for (FCurve *fcu = static_cast<FCurve *>(adt->drivers.first); fcu; fcu = fcu->next) {
        if (fcu->driver && fcu->driver->expr_comp) {
          Py_DECREF(static_cast<PyObject *>(fcu->driver->expr_comp));
          // The null pointer makes the next evaluation compile again instead of using a released
          // tuple.
          fcu->driver->expr_comp = nullptr;
        }
      }
    }
  }
}
