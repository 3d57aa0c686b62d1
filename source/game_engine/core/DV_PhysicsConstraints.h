/* The "PhysicsConstraints" script module: solver settings, gravity and constraints of the
 * active physics environment. Without an active environment its functions do nothing. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* The module's dictionary (borrowed), made and entered into the module table the first time;
 * null (reported) when it could not be made. */
PyObject *DV_InitPhysicsConstraints();
