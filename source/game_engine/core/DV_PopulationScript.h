/* The script methods through which game scripts cast rays from an object, end an object and add
 * one to a scene; they sit in the game object's and the scene's method tables. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

extern const char DV_RayCastToDoc[];
extern const char DV_RayCastDoc[];

PyObject *DV_GameObject_rayCastTo(PyObject *self, PyObject *args);
PyObject *DV_GameObject_rayCast(PyObject *self, PyObject *args);
PyObject *DV_GameObject_endObject(PyObject *self, PyObject *unused);
PyObject *DV_Scene_addObject(PyObject *self, PyObject *args);
