#include "QV_EngineScripting.h"

#include "DV_ActiveScene.h"
#include "DV_DravelEngine.h"
#include "DV_GameKeys.h"
#include "DV_GameLogic.h"
#include "DV_GameTypes.h"
#include "DV_RasterizerScript.h"
#include "QV_GameTypes.h"
#include "SCA_PythonController.h"
#include "SCA_PythonInputLifetime.h"

static void forget_module(PyObject *modules, const char *name)
{
  if (PyDict_GetItemString(modules, name) != nullptr) {
    PyDict_DelItemString(modules, name);
  }
}

void DV_SetupEngineScripting(DV_DravelEngine *engine, DV_Scene *scene, Main *, PyObject *global_dict,
                             PyObject **r_gamelogic, PyObject **r_gamelogic_keys, int, char **)
{
  *r_gamelogic = nullptr;
  *r_gamelogic_keys = nullptr;
  PyObject *main_module = PyImport_AddModule("__main__");
  PyObject *main_dict = main_module != nullptr ? PyModule_GetDict(main_module) : nullptr;
  if (main_dict == nullptr) {
    PyErr_Print();
    return;
  }
  engine->AttachScriptNamespace(main_dict);
  QV_RegisterGameTypes();
  DV_RegisterGameType("SCA_PythonController", SCA_PythonController::ScriptType);
  DV_InitGameTypes();

  PyObject *gamelogic = DV_InitGameLogic(engine, scene);
  PyObject *dict = PyModule_GetDict(gamelogic);
  if (global_dict != nullptr) {
    PyDict_SetItemString(dict, "globalDict", global_dict);
  }
  *r_gamelogic_keys = PyDict_Keys(dict);
  PyDict_SetItemString(main_dict, "GameLogic", gamelogic);
  *r_gamelogic = gamelogic;
  for (PyObject *module :
       {DV_InitGameKeys(), DV_InitRasterizer(engine->GetRasterizer(), engine->GetCanvas())}) {
    if (module != nullptr) {
      PyDict_SetItemString(main_dict, PyModule_GetName(module), module);
      Py_DECREF(module);
    }
  }
  if (PyErr_Occurred()) {
    PyErr_Print();
  }
}

void DV_LeaveEngineScripting()
{
  /* Scripts may keep the module past the game: it then acts on no engine. */
  DV_SetActiveEngine(nullptr);
  SCA_ForgetPythonInputDevices();
  PyObject *modules = PyImport_GetModuleDict();
  forget_module(modules, "GameLogic");
  forget_module(modules, "GameTypes");
  /* the module outlives the game; its canvas and rasterizer do not */
  Py_XDECREF(DV_InitRasterizer(nullptr, nullptr));
  if (PyObject *main_module = PyImport_AddModule("__main__")) {
    forget_module(PyModule_GetDict(main_module), "GameLogic");
  }
  PyErr_Clear();
}
