/*
 * Runs a Python script, or a function from a module, when the controller is triggered. New script
 * text only sets m_modified; the compile or import happens on the next run. RunController
 * publishes the controller and the logic manager in two static pointers, which script calls read
 * to find out who is running, and then forgets the sensors recorded for that run. Errors are
 * printed and cleared here, so no Python exception is left pending for the engine.
 */
#include "SCA_PythonController.h"

#include "SCA_ISensor.h"

#include <algorithm>
#include <cstdio>

// Set only while RunController is at work and null otherwise, whereas the logic manager below
// stays set after the run.
static SCA_PythonController *running_controller = nullptr;
static SCA_LogicManager *current_logic_manager = nullptr;

static const char *text_of(const TextString &text)
{
  return text.Text() != nullptr ? text.Text() : "";
}

SCA_PythonController::SCA_PythonController(SCA_IObject *owner, int mode)
    : SCA_IController(owner), m_mode(mode)
{
}

SCA_PythonController::SCA_PythonController(const SCA_PythonController &other)
    : SCA_IController(other), m_function(other.m_function),
      m_function_argc(other.m_function_argc), m_mode(other.m_mode),
      m_modified(other.m_modified), m_debug(other.m_debug), m_code(other.m_code),
      m_script_text(other.m_script_text), m_script_name(other.m_script_name)
{
  // The copied pointers are shared with the source, and each controller drops its own reference in
  // its destructor.
  Py_XINCREF(m_code);
  Py_XINCREF(m_function);
  if (m_code == nullptr) {
    /* A module-mode replica imports again. */
    m_modified = true;
  }
  // The copy is shallow: each replica has its own set of names, but the values behind them are
  // shared.
  m_namespace = other.m_namespace != nullptr ? PyDict_Copy(other.m_namespace) : nullptr;
}

SCA_PythonController::~SCA_PythonController()
{
  Py_XDECREF(m_code);
  Py_XDECREF(m_function);
  ReleaseNamespace();
  // Keeps Running() from handing out a pointer to a deleted controller.
  if (running_controller == this) {
    running_controller = nullptr;
  }
}

void SCA_PythonController::ReleaseNamespace()
{
  if (m_namespace != nullptr) {
    /* Functions the script defined refer back to it: clearing breaks the cycle. */
    PyDict_Clear(m_namespace);
    Py_DECREF(m_namespace);
    m_namespace = nullptr;
  }
}

CValue *SCA_PythonController::MakeReplica()
{
  SCA_PythonController *replica = new SCA_PythonController(*this);
  replica->PrepareReplica();
  return replica;
}

void SCA_PythonController::AssignScriptText(const TextString &text)
{
  m_script_text = text;
  m_modified = true;
}

void SCA_PythonController::AssignScriptName(const TextString &name)
{
  m_script_name = name;
}

void SCA_PythonController::AssignNamespace(PyObject *namespace_dict)
{
  ReleaseNamespace();
  // Working on a copy keeps __file__ out of the caller's dictionary. The script name is read here,
  // so it must be assigned before the namespace. If the copy fails, m_namespace stays null and
  // runs start from an empty dictionary.
  m_namespace = PyDict_Copy(namespace_dict);
  if (m_namespace == nullptr) {
    PyErr_Clear();
    return;
  }
  PyObject *file = PyUnicode_FromString(text_of(m_script_name));
  if (file != nullptr) {
    PyDict_SetItemString(m_namespace, "__file__", file);
    Py_DECREF(file);
  }
  PyErr_Clear();
}

bool SCA_PythonController::WasTriggeredBy(const SCA_ISensor *sensor) const
{
  return sensor != nullptr &&
         (sensor == m_first_trigger ||
          std::find(m_more_triggers.begin(), m_more_triggers.end(), sensor) !=
              m_more_triggers.end());
}

void SCA_PythonController::RecordTriggeringSensor(SCA_ISensor *sensor)
{
  // The first sensor has a field of its own, so a run with a single trigger does not touch the
  // vector. WasTriggeredBy looks in both places.
  if (m_first_trigger == nullptr) {
    m_first_trigger = sensor;
  }
  else {
    m_more_triggers.push_back(sensor);
  }
}

SCA_PythonController *SCA_PythonController::Running()
{
  return running_controller;
}

SCA_LogicManager *SCA_PythonController::CurrentLogicManager()
{
  return current_logic_manager;
}

PyObject *SCA_PythonController::RunningControllerProxy()
{
  if (running_controller == nullptr) {
    PyErr_SetString(PyExc_SystemError,
                    "GameLogic.getCurrentController(), this function is being run outside the "
                    "python controllers context, or quorvixs internal state is corrupt.");
    return nullptr;
  }
  return running_controller->SharedProxy();
}

/* Printed and dropped: kept as sys.last_traceback (or in sys.last_value, which holds it too) it
 * would keep its frames, and the objects they hold, alive; and PyErr_Print would end the whole
 * program, and the user's unsaved work, on a script's SystemExit. */
static void print_and_clear_error()
{
  // The message printed with printf must be out before Python writes the traceback to its own
  // stream, or the two could appear in the wrong order.
  std::fflush(stdout);
  PyObject *type, *value, *traceback;
  // Fetching clears the pending error and hands over three references, any of which may be null.
  // All three are released below.
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback != nullptr && value != nullptr) {
    PyException_SetTraceback(value, traceback);
  }
  if (type != nullptr) {
    PyErr_Display(type, value, traceback);
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  PySys_SetObject("last_traceback", nullptr);
  PyErr_Clear();
}

void SCA_PythonController::ReportScriptError(const char *message)
{
  std::printf("%s - controller \"%s\":\n", message, text_of(ValueName()));
  print_and_clear_error();
}

bool SCA_PythonController::CompileScript()
{
  // Cleared before the compile, so a script with a syntax error is reported once. Later runs find
  // m_code null and return quietly until new text is assigned.
  m_modified = false;
  Py_CLEAR(m_code);
  m_code = Py_CompileStringFlags(text_of(m_script_text), text_of(m_script_name), Py_file_input,
                                 nullptr);
  if (m_code == nullptr) {
    ReportScriptError("Python error compiling script");
    return false;
  }
  return true;
}

bool SCA_PythonController::ImportFunction()
{
  m_modified = false;
  Py_CLEAR(m_function);
  const char *name = text_of(ValueName());
  const char *text = text_of(m_script_text);
  const std::vector<TextString> parts = m_script_text.Split('.');
  // For "mod.Class.func", mod is imported, and Class and func are then read as attributes one
  // after the other. A bare "mod" has one part and is refused. Only the first part is imported, so
  // a submodule is found only if its package already has it as an attribute.
  if (parts.size() < 2) {
    std::printf("Python module name formatting error \"%s\":\n\texpected \"SomeModule.Func\", got "
                "\"%s\"\n",
                name, text);
    return false;
  }
  PyObject *current = PyImport_ImportModule(text_of(parts[0]));
  if (current == nullptr) {
    ReportScriptError("Python module not found");
    return false;
  }
  for (size_t i = 1; i < parts.size() && current != nullptr; i++) {
    // In debug mode each module on the path is reloaded before the next name is read from it, so
    // edits to the module take effect. After a failed reload the error is still pending and is
    // reported below.
    if (m_debug && PyModule_Check(current)) {
      PyObject *reloaded = PyImport_ReloadModule(current);
      Py_DECREF(current);
      current = reloaded;
      if (current == nullptr) {
        break;
      }
    }
    PyObject *next = PyObject_GetAttrString(current, text_of(parts[i]));
    Py_DECREF(current);
    current = next;
  }
  if (current == nullptr) {
    if (PyErr_Occurred()) {
      ReportScriptError("Python controller found the module but could not access the function");
    }
    else {
      std::printf("Python module error \"%s\":\n \"%s\" module found but function missing\n",
                  name, text);
    }
    return false;
  }
  if (!PyCallable_Check(current)) {
    Py_DECREF(current);
    std::printf("Python module function error \"%s\":\n \"%s\" not callable\n", name, text);
    return false;
  }
  // Only plain Python functions are asked for their argument count; other callables keep 0 and are
  // called with no argument. A function with one positional parameter gives 1 and receives the
  // controller, while one with only *args gives 0.
  m_function_argc = 0;
  if (PyFunction_Check(current)) {
    PyObject *code = PyObject_GetAttrString(current, "__code__");
    PyObject *count = code != nullptr ? PyObject_GetAttrString(code, "co_argcount") : nullptr;
    if (count != nullptr) {
      m_function_argc = int(PyLong_AsLong(count));
    }
    Py_XDECREF(count);
    Py_XDECREF(code);
    PyErr_Clear();
  }
  if (m_function_argc >= 2) {
    Py_DECREF(current);
    std::printf("Python module function has \"%s\":\n \"%s\" takes %d args, should be zero or 1 "
                "controller arg\n",
                name, text, m_function_argc);
    return false;
  }
  // The reference held by current passes to m_function, which is why it is not dropped on this
  // path.
  m_function = current;
  return true;
}

/* Inline in RunController: the script call is all that should cost. */
[[gnu::always_inline]] inline void SCA_PythonController::Run(SCA_LogicManager *)
{
  PyObject *result = nullptr;
  PyObject *globals = nullptr;
  if (m_mode == SCA_PYEXEC_MODULE) {
    // A failed import leaves m_function null and m_modified false, so later runs stop at the check
    // below without another message. In debug mode the import is repeated, and its failure
    // reported, on every run.
    if ((m_modified || m_debug) && !ImportFunction()) {
      return;
    }
    if (m_function == nullptr) {
      return;
    }
    /* Through the vector call: no argument tuple is made for each run. */
    if (m_function_argc == 1) {
      PyObject *proxy = reinterpret_cast<PyObject *>(m_proxy);
      if (proxy != nullptr) {
        // The existing proxy is only borrowed from m_proxy, so a reference is taken to match the
        // one that is dropped after the call.
        Py_INCREF(proxy);
      }
      else {
        proxy = SharedProxy();
      }
      result = proxy != nullptr ? PyObject_CallOneArg(m_function, proxy) : nullptr;
      Py_XDECREF(proxy);
    }
    else {
      result = PyObject_CallNoArgs(m_function);
    }
  }
  else {
    if (m_modified && !CompileScript()) {
      return;
    }
    if (m_code == nullptr) {
      return;
    }
    // Each run starts from a fresh copy, so a name the script assigns is gone on the next run. A
    // mutable object placed in m_namespace is shared by the copies and keeps its changes. One
    // dictionary serves as globals and locals, as at the top level of a module.
    globals = m_namespace != nullptr ? PyDict_Copy(m_namespace) : PyDict_New();
    result = globals != nullptr ? PyEval_EvalCode(m_code, globals, globals) : nullptr;
  }
  // Null also covers a proxy or a dictionary that could not be made.
  if (result == nullptr) {
    std::printf("Python script error from controller \"%s\":\n", text_of(ValueName()));
    print_and_clear_error();
  }
  else {
    Py_DECREF(result);
  }
  // The globals are released but not cleared, because a function the script has stored elsewhere
  // may still need them.
  Py_XDECREF(globals);
}

void SCA_PythonController::RunController(SCA_LogicManager *manager)
{
  current_logic_manager = manager;
  running_controller = this;
  Run(manager);
  // The recorded sensors apply to this run alone. They have to stay until Run has returned, since
  // the script asks for them through the triggered attribute, and be gone before the next trigger
  // is recorded.
  m_first_trigger = nullptr;
  m_more_triggers.clear();
  running_controller = nullptr;
}
