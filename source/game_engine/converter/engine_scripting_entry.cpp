/*
 * Prepares the Python interpreter for a game and puts the editor's state back afterwards.
 * DV_SetupEngineScripting enters the game types, sets the search path, creates the engine modules
 * and builds the qge module that gathers them. DV_ExitGameScripting detaches the modules from the
 * engine and restores the saved path and module table. The snapshot has to be taken before
 * anything of the game is entered, and it is dropped once restored, so the next game takes a new
 * one.
 */
#include "QV_EngineScripting.h"

#include "DV_ActiveScene.h"
#include "DV_DocumentPaths.h"
#include "DV_DravelEngine.h"
#include "DV_GameKeys.h"
#include "DV_GameLogic.h"
#include "DV_GameTypes.h"
#include "DV_PhysicsConstraints.h"
#include "DV_RasterizerScript.h"
#include "PyObjectPlus.h"
#include "QV_GameTypes.h"
#include "SCA_PythonController.h"
#include "SCA_PythonInputLifetime.h"

#include "QKE_main.h"
#include "QPY_api.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "geometry_script_module.h"
#include "id_types.h"
#include "mathutils.h"
#include "qgl_script_module.h"
#include "qvf_script_module.h"

#include <cstdio>

/* What the editor's interpreter held before the first game set-up; put back when the game
 * ends, so that the game's modules and folders do not stay behind in the editor. */
static PyObject *saved_search_path = nullptr;
static PyObject *saved_module_table = nullptr;

/* Replaces the contents of list (the interpreter's own object, which others hold) by entries. */
static void replace_list_contents(PyObject *list, PyObject *entries)
{
  PyList_SetSlice(list, 0, PY_SSIZE_T_MAX, entries);
}

// Takes new copies of both objects and lets go of the older ones. The table copy is shallow: it
// keeps the modules themselves alive, not their earlier contents.
void DV_SaveScriptPaths()
{
  Py_XDECREF(saved_search_path);
  Py_XDECREF(saved_module_table);
  saved_search_path = nullptr;
  saved_module_table = nullptr;
  if (PyObject *path = PySys_GetObject("path")) {
    saved_search_path = PySequence_List(path);
  }
  saved_module_table = PyDict_Copy(PyImport_GetModuleDict());
  PyErr_Clear();
}

// Puts the folder of a file at the front of the search path unless it is there already. Failures
// are swallowed, so a bad path costs only its own entry.
void DV_AddScriptFolder(PyObject *path_list, const char *file_path)
{
  char folder[240];
  if (!QVI_path_split_dir_file(file_path, folder, nullptr)) {
    return;
  }
  const char *document = DV_CurrentDocumentPath();
  QVI_path_make_absolute(folder, document);
  QVI_path_make_absolute(folder, document);
  QVI_path_cleanup_file(document, folder);
  PyObject *entry = PyUnicode_FromString(folder);
  if (entry == nullptr) {
    PyErr_Clear();
    return;
  }
  // The test gives 1 for found and -1 for an error; only a clear 0 leads to the insertion.
  if (PySequence_Contains(path_list, entry) == 0) {
    PyList_Insert(path_list, 0, entry);
  }
  // The list holds its own reference after the insertion, so this one is given up in either case.
  Py_DECREF(entry);
  PyErr_Clear();
}

void DV_SetupScriptPaths(Main *main)
{
  PyObject *path_list = PySys_GetObject("path");
  if (path_list == nullptr || !PyList_Check(path_list)) {
    return;
  }
  // Starting again from the saved path keeps the folders of an earlier set-up from piling up.
  if (saved_search_path != nullptr) {
    replace_list_contents(path_list, saved_search_path);
  }
  else {
    DV_SaveScriptPaths();
  }
  if (main != nullptr) {
    for (Library *lib = static_cast<Library *>(main->libraries.first); lib != nullptr;
         lib = static_cast<Library *>(lib->id.next))
    {
      DV_AddScriptFolder(path_list, lib->filename);
    }
  }
  // Added last and therefore searched first. Libraries in /a and /b with a document in /c give /c,
  // /b, /a and then the saved path, if none of them was in it.
  DV_AddScriptFolder(path_list, DV_CurrentDocumentPath());
}

// Does nothing without a snapshot, so a second call is harmless.
void DV_RestoreScriptPaths()
{
  if (saved_search_path == nullptr) {
    return;
  }
  if (PyObject *path_list = PySys_GetObject("path"); path_list != nullptr && PyList_Check(path_list)) {
    replace_list_contents(path_list, saved_search_path);
  }
  Py_CLEAR(saved_search_path);
  if (saved_module_table != nullptr) {
    PyObject *modules = PyImport_GetModuleDict();
    // The table is emptied and refilled in place, because the interpreter goes on using this same
    // dictionary.
    PyDict_Clear(modules);
    PyDict_Update(modules, saved_module_table);
    Py_CLEAR(saved_module_table);
  }
  PyErr_Clear();
}

PyObject *DV_InitGameScripting(Main *main)
{
  Py_NoSiteFlag = 1;
  Py_FrozenFlag = 1;
  /* Taken before GameTypes is entered, so that the editor does not keep it after the game. */
  if (saved_search_path == nullptr) {
    DV_SaveScriptPaths();
  }
  QV_RegisterGameTypes();
  DV_RegisterGameType("SCA_PythonController", SCA_PythonController::ScriptType);
  DV_InitGameTypes();
  qpy_import_main_set(main);
  DV_SetupScriptPaths(main);
  PyObjectPlus::ForgetDeprecationNotices();
  // Both the module and its dictionary are borrowed references, so callers must not release the
  // result.
  PyObject *main_module = PyImport_AddModule("__main__");
  return main_module != nullptr ? PyModule_GetDict(main_module) : nullptr;
}

/* Scripts reach the engine modules by their own names or through this one module. */
static const char qge_alias_script[] =
    "import sys; qge = type(sys)('qge'); "
    "import GameLogic as _l, Rasterizer as _r, GameKeys as _e, PhysicsConstraints as _c, "
    "GameTypes as _t; qge.logic, qge.render, qge.events, qge.constraints, qge.types = "
    "_l, _r, _e, _c, _t; sys.modules['qge'] = qge";

// Both results stay null if the main namespace or the GameLogic module cannot be made. Later
// failures are printed, and the set-up carries on.
void DV_SetupEngineScripting(DV_DravelEngine *engine, DV_Scene *scene, Main *main,
                             PyObject *global_dict, PyObject **r_gamelogic,
                             PyObject **r_gamelogic_keys, int, char **)
{
  *r_gamelogic = nullptr;
  *r_gamelogic_keys = nullptr;
  PyObject *main_dict = DV_InitGameScripting(main);
  if (main_dict == nullptr) {
    PyErr_Print();
    return;
  }
  engine->AttachScriptNamespace(main_dict);
  Py_XDECREF(DV_InitRasterizer(engine->GetRasterizer(), engine->GetCanvas()));
  PyObject *gamelogic = DV_InitGameLogic(engine, scene);
  if (gamelogic == nullptr) {
    return;
  }
  PyObject *dict = PyModule_GetDict(gamelogic);
  // Entered before the list of keys is taken, so that globalDict is among the keys the caller
  // receives.
  if (global_dict != nullptr) {
    PyDict_SetItemString(dict, "globalDict", global_dict);
  }
  *r_gamelogic_keys = PyDict_Keys(dict);
  PyDict_SetItemString(main_dict, "GameLogic", gamelogic);
  *r_gamelogic = gamelogic;
  Py_XDECREF(DV_InitGameKeys());
  DV_InitPhysicsConstraints();
  PyObject *modules = PyImport_GetModuleDict();
  for (PyObject *(*init)() : {mathutils_module_init, geometry_script_module_init,
                              qgl_script_module_init, qvf_script_module_init})
  {
    PyObject *module = init();
    if (module == nullptr) {
      PyErr_Print();
      // One module that fails to start does not keep the others from being registered.
      continue;
    }
    PyDict_SetItemString(modules, PyModule_GetName(module), module);
    // The module table now holds a reference, so the one from init can go.
    Py_DECREF(module);
  }
  /* Its own names stay out of the namespace the editor shares with the game. */
  PyObject *alias_namespace = PyDict_New();
  PyObject *ran = nullptr;
  // The new dictionary is empty, and the script needs the built-in names for its import statements
  // and for type.
  if (alias_namespace != nullptr &&
      PyDict_SetItemString(alias_namespace, "__builtins__", PyEval_GetBuiltins()) == 0)
  {
    ran = PyRun_String(qge_alias_script, Py_file_input, alias_namespace, alias_namespace);
  }
  Py_XDECREF(ran);
  Py_XDECREF(alias_namespace);
  if (PyErr_Occurred()) {
    PyErr_Print();
  }
}

// Undoes the set-up. The modules are cut off from the engine before the old module table returns,
// since scripts may still hold them.
void DV_ExitGameScripting()
{
  /* Scripts may keep the modules past the game: they then act on no engine. */
  DV_SetActiveEngine(nullptr);
  SCA_ForgetPythonInputDevices();
  Py_XDECREF(DV_InitRasterizer(nullptr, nullptr));
  if (PyObject *main_module = PyImport_AddModule("__main__")) {
    PyObject *main_dict = PyModule_GetDict(main_module);
    // Deleting an absent key would raise an error, as when the set-up stopped before GameLogic was
    // entered.
    if (PyDict_GetItemString(main_dict, "GameLogic") != nullptr) {
      PyDict_DelItemString(main_dict, "GameLogic");
    }
  }
  DV_RestoreScriptPaths();
  qpy_import_main_set(nullptr);
  PyObjectPlus::ClearDeprecationNotices();
  PyErr_Clear();
}
