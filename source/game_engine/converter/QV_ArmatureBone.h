/* The read-only script view of a document bone, reached through an armature channel's "bone".
 * No engine object stands behind it: the proxy points at the bone itself. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

struct Bone;

/* A new proxy for the bone, or None for none. */
PyObject *QV_ArmatureBoneProxy(Bone *bone);
PyTypeObject *QV_ArmatureBoneType();
