/* The "GameKeys" script module: the names of the input devices' key and mouse codes, and the
 * name or character of a code. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* New reference to the module, made and entered into the module table the first time; null
 * (reported) when it could not be made. */
PyObject *DV_InitGameKeys();
