/* The engine's script environment for one game run: each run gets the engine's script modules
 * (also as the attributes of "qge") and the shared math, geometry, OpenGL and font modules,
 * with the document's folders first on the search path; the editor's interpreter is put back
 * as it was afterwards. */
#pragma once

#include "DV_DocumentPaths.h"

#include <Python.h>

class DV_DravelEngine;
class DV_Scene;
struct Main;

/* The game-logic module (new reference or null) and its keys at set-up (new list or null);
 * global_dict, when given, becomes its "globalDict". */
void DV_SetupEngineScripting(DV_DravelEngine *engine, DV_Scene *scene, Main *main,
                             PyObject *global_dict, PyObject **r_gamelogic,
                             PyObject **r_gamelogic_keys, int argc, char **argv);
/* Puts the interpreter's search path and module table back as they were before the first
 * set-up, which drops the run's engine modules, so the next run makes them anew. */
void DV_ExitGameScripting();

/* The main namespace (borrowed) after readying the game types, the document's text imports and
 * the search path. */
PyObject *DV_InitGameScripting(Main *main);
/* The search path and module table as they are now, kept for DV_RestoreScriptPaths. */
void DV_SaveScriptPaths();
/* The folder of file_path (absolute against the current document) at the front of path_list,
 * unless the list has it already. */
void DV_AddScriptFolder(PyObject *path_list, const char *file_path);
/* The kept search path (taken now when none is kept), then the folders of the linked
 * libraries and of the current document in front. */
void DV_SetupScriptPaths(Main *main);
void DV_RestoreScriptPaths();
