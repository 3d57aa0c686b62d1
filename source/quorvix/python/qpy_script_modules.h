/* The script modules beside _qpy (mathutils, geometry, qgl, qvf) and the math views of
 * float-array properties. Interpreter lock held. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct PointerRNA;
struct PropertyRNA;

/* Creates the script modules in the interpreter's module table and registers the bridge's
 * owner callbacks; a module that cannot be made is reported on standard error. */
void qpy_script_modules_init(void);
/* Registers the bridge's array and matrix owner tables; -1 on failure. */
int qpy_math_views_register(void);
/* A Vector, Matrix, Euler, Quaternion or Color mirroring a float-array property whose subtype
 * and length fit one; null (no error set) when none fits. */
PyObject *pyrna_math_view(PointerRNA *ptr, PropertyRNA *prop);
