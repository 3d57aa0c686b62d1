/* The script space: its script's file installs the draw callback, which each draw of the space
 * calls; a callback that raises leaves the space to run its file again. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include "script_types.h"
#include "space_editors_types.h"

namespace
{

/* Runs the script's file when it has none of its callbacks yet; true when a draw callback is
 * installed afterwards. */
bool script_space_run_file(bContext *C, SpaceScript *sc)
{
  Script *script = sc->script;
  if (!script || script->py_draw || !script->scriptname[0]) {
    return script && script->py_draw;
  }
  PyGILState_STATE lock;
  qpy_context_enter(C, &lock);
  PyObject *ns = qpy_namespace_new(script->scriptname);
  PyObject *code = qpy_file_compile(script->scriptname);
  PyObject *result = code ? PyEval_EvalCode(code, ns, ns) : nullptr;
  if (!result) {
    qpy_error_print();
    PyErr_Clear();
  }
  Py_XDECREF(result);
  Py_XDECREF(code);
  PyDict_Clear(ns);
  Py_DECREF(ns);
  qpy_context_leave(C, &lock);
  return script->py_draw != nullptr;
}

} // namespace

void qpy_script_space_clear(SpaceScript *sc)
{
  if (!sc || !sc->script) {
    return;
  }
  Script *script = sc->script;
  if (PyErr_Occurred()) {
    qpy_error_print();
    PyErr_Clear();
  }
  Py_XDECREF(static_cast<PyObject *>(sc->but_refs));
  sc->but_refs = nullptr;
  Py_XDECREF(static_cast<PyObject *>(script->py_draw));
  Py_XDECREF(static_cast<PyObject *>(script->py_event));
  Py_XDECREF(static_cast<PyObject *>(script->py_button));
  script->py_draw = script->py_event = script->py_button = nullptr;
  script->py_browsercallback = script->py_globaldict = nullptr;
  script->flags = 0;
  script->scriptname[0] = '\0';
  script->scriptarg[0] = '\0';
}

int QPY_script_space_draw(bContext *C, SpaceScript *sc)
{
  if (!sc || !QPY_interpreter_running() || !script_space_run_file(C, sc)) {
    return 1;
  }
  PyGILState_STATE lock = PyGILState_Ensure();
  PyObject *result = PyObject_CallNoArgs(static_cast<PyObject *>(sc->script->py_draw));
  if (result) {
    Py_DECREF(result);
  } else {
    qpy_script_space_clear(sc);
  }
  PyGILState_Release(lock);
  return 1;
}
