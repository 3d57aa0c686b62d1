/* The "GameLogic" script module of a running game: the current scene and controller, the scene
 * list, game ending and restarting, the timing settings, the document folder's game files and
 * the logic bricks' constants. It acts on the engine it was made for and on the scene whose
 * logic runs now. */
#pragma once

#include <Python.h>

class DV_DravelEngine;
class DV_Scene;

/* The module (new reference), entered into the module table; an existing one is returned
 * unchanged; null (reported) when it could not be made. */
PyObject *DV_InitGameLogic(DV_DravelEngine *engine, DV_Scene *scene);
/* Adds the constants to a module dictionary; false when one was left out (reported). */
bool DV_AddGameLogicConstants(PyObject *dict);
