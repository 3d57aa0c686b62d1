/* The script module "qvf": text drawing with the interface's font library. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Makes the module and stores it in sys.modules["qvf"]; a new reference, or null. */
PyObject *qvf_script_module_init(void);
