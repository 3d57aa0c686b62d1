/* Constants of the engine's script modules. The editor shares the interpreter with the game, so
 * a constant that cannot be added is reported and skipped rather than ending the program. */
#pragma once

#include <Python.h>

/* Stores value (a new reference, taken; null when making it failed) as name in a module's
 * dictionary; false, with one line on standard error and no script error pending, when it
 * could not be stored. */
bool DV_AddModuleConstant(PyObject *dict, const char *module_name, const char *name,
                          PyObject *value);
/* One line on standard error saying module_name could not be made (no script error pending). */
void DV_ReportModuleNotMade(const char *module_name);
