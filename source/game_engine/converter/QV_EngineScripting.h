/* The engine's script environment for one game run: each run gets the "GameLogic" and
 * "GameTypes" modules, reachable from the main namespace that document scripts run in. */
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
/* Drops the run's engine modules, so the next run makes them anew. */
void DV_LeaveEngineScripting();
