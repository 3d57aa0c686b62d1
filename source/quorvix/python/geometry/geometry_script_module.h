/* The script module "geometry": ray, line and triangle helpers, polygon filling, box packing,
 * Bezier sampling and the barycentric transfer, over the math module's vectors. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Makes the module and stores it in sys.modules["geometry"]; a new reference, or null. The
 * math module must exist first. */
PyObject *geometry_script_module_init(void);
