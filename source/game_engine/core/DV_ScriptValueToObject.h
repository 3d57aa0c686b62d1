/* The one way script values become engine objects of a kind (game objects, cameras): None when
 * allowed, a name looked up in the active scene, or a proxy of the kind's script type. Every
 * message starts with the caller's prefix and names the kind. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class DV_Scene;
class PyObjectPlus;

/* find: the object of that name in the scene, or null. */
PyObjectPlus *DV_ScriptValueToObject(PyObject *value, bool none_ok, const char *prefix,
                                     const char *kind, PyTypeObject *type,
                                     PyObjectPlus *(*find)(DV_Scene *scene, const char *name),
                                     bool *ok);
