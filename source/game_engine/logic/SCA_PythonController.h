/* Runs a game script: in script mode a compiled text block, in module mode a function reached
 * by its dotted "module.function" path, given the controller when it takes one argument. While
 * it runs it is the process-wide current controller, through which scripts find it, learn which
 * sensors triggered it and start or stop its actuators. Script failures are printed with their
 * traceback and never reach the engine. */
#pragma once

#include "SCA_IController.h"
#include "TextString.h"

#include <Python.h>

#include <vector>

class SCA_PythonController : public SCA_IController
{
public:
  GUARDED_CLASS_ALLOC("SCA_PythonController")

  enum Mode { SCA_PYEXEC_SCRIPT = 0, SCA_PYEXEC_MODULE = 1 };

  SCA_PythonController(SCA_IObject *owner, int mode);
  ~SCA_PythonController() override;

  CValue *MakeReplica() override;
  void RunController(SCA_LogicManager *manager) override;
  void RecordTriggeringSensor(SCA_ISensor *sensor) override;

  void AssignScriptText(const TextString &text);
  void AssignScriptName(const TextString &name);
  /* Keeps a copy of namespace_dict, whose "__file__" becomes the script name. */
  void AssignNamespace(PyObject *namespace_dict);
  void AssignDebug(bool debug) { m_debug = debug; }
  bool CompileScript();
  bool ImportFunction();
  bool WasTriggeredBy(const SCA_ISensor *sensor) const;

  int Mode() const { return m_mode; }
  const TextString &ScriptText() const { return m_script_text; }

  /* Null outside a run. */
  static SCA_PythonController *Running();
  /* The manager of the latest run; kept after it for the scripts' name look-ups. */
  static SCA_LogicManager *CurrentLogicManager();
  /* GameLogic.getCurrentController: the running controller's proxy, or SystemError. */
  static PyObject *RunningControllerProxy();

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  SCA_PythonController(const SCA_PythonController &other);
  void Run(SCA_LogicManager *manager);
  void ReportScriptError(const char *message);
  void ReleaseNamespace();

  /* What every run reads first, together. */
  PyObject *m_function = nullptr;
  /* The sensors that queued it this frame; mostly one, which needs no allocation. */
  SCA_ISensor *m_first_trigger = nullptr;
  std::vector<SCA_ISensor *> m_more_triggers;
  int m_function_argc = 0;
  int m_mode;
  bool m_modified = true;
  bool m_debug = false;
  PyObject *m_code = nullptr;
  PyObject *m_namespace = nullptr;
  TextString m_script_text;
  TextString m_script_name;
};
