/* The engine's script environment for one game run. The script modules arrive with the engine's
 * scripting; until then a run has no game-logic module and these only keep the document path. */
#pragma once

#include <Python.h>

class DV_DravelEngine;
class DV_Scene;
struct Main;

/* The game-logic module (new reference or null) and its keys at set-up (new list or null). */
void DV_SetupEngineScripting(DV_DravelEngine *engine, DV_Scene *scene, Main *main,
                             PyObject *global_dict, PyObject **r_gamelogic,
                             PyObject **r_gamelogic_keys, int argc, char **argv);
/* Restores sys.path and sys.modules. */
void DV_LeaveEngineScripting();
void DV_ClearFirstDocumentPath();
void DV_SetGameDocumentPath(const char *path);
const char *DV_GetGameDocumentPath();
