/* The script module "qgl": OpenGL 1.1 and GLU wrapped one to one, the Buffer type and the
 * OpenGL constants. The wrappers draw into whatever context is current. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Makes the module and stores it in sys.modules["qgl"]; a new reference, or null. */
PyObject *qgl_script_module_init(void);
