/* Engine math values to script math objects and back. Going out, each value becomes a new math
 * object of float copies. Coming in, the readers accept math objects and plain sequences; each
 * returns true, or false with a script error set, and writes its output only on success. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "MT_Mat3.h"
#include "MT_Mat4.h"
#include "MT_Quaternion.h"

class PyObjectPlus;

/* Column 0 top to bottom, then column 1 ...: script row i is column i. */
PyObject *DV_Matrix4ToScript(const MT_Mat4 &mat);
PyObject *DV_Matrix3ToScript(const MT_Mat3 &mat);
PyObject *DV_Vector3ToScript(const double vec[3]);
PyObject *DV_Vector2ToScript(const double vec[2]);
/* A vector of size that reads and writes object through the math callbacks registered at slot,
 * holding object's script proxy; null with a script error when there is none. */
PyObject *DV_LinkedVector(PyObjectPlus *object, int size, int slot, int subtype);

bool DV_PySequenceToVector3(PyObject *value, double out[3]);
bool DV_ScriptToVector2(PyObject *value, double out[2]);
bool DV_ScriptToVector4(PyObject *value, double out[4]);
/* Given as (w, x, y, z). */
bool DV_ScriptToQuaternion(PyObject *value, MT_Quaternion &out);
/* Three sequences of three numbers, item i column i. */
bool DV_ScriptToMatrix3(PyObject *value, MT_Mat3 &out);
bool DV_ScriptToMatrix4(PyObject *value, MT_Mat4 &out);
/* A quaternion (w first), three Euler angles in radians, or a 3x3 matrix; prefix names the
 * caller in the error. */
bool DV_ScriptToOrientation(PyObject *value, MT_Mat3 &out, const char *prefix);
