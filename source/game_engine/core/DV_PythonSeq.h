/* "DV_PythonSeq": a light script view of one list of engine objects that another engine object
 * owns (the bricks of a game object or a controller, an armature's constraints or channels). It
 * copies nothing: every access looks the list up again through the owner's proxy, so it fails
 * cleanly once the owner's engine data is gone. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class PyObjectPlus;

enum DV_PythonSeqKind : short {
  DV_SEQ_CONTROLLER_SENSORS = 0,
  DV_SEQ_CONTROLLER_ACTUATORS = 1,
  DV_SEQ_OBJECT_SENSORS = 2,
  DV_SEQ_OBJECT_CONTROLLERS = 3,
  DV_SEQ_OBJECT_ACTUATORS = 4,
  DV_SEQ_ARMATURE_CONSTRAINTS = 5,
  DV_SEQ_ARMATURE_CHANNELS = 6,
  DV_SEQ_KIND_COUNT = 7,
};

/* How one kind reaches its owner's list; owner is the live engine object of the owner proxy.
 * Items are borrowed. */
struct DV_PythonSeqAccess {
  int (*count)(PyObjectPlus *owner);
  /* Null unless 0 <= index < count. */
  PyObjectPlus *(*at)(PyObjectPlus *owner, int index);
  PyObjectPlus *(*named)(PyObjectPlus *owner, const char *name);
};

struct DV_PythonSeq {
  PyObject_HEAD PyObject *owner;
  short kind;
  /* -1 while not being iterated. */
  short position;

  /* New reference; holds one on owner. */
  static PyObject *Create(PyObject *owner, short kind);
  /* Readied on first use. */
  static PyTypeObject *ScriptType();
  /* The kinds whose owners live above the core (the armature's lists) are given by the module
   * that makes those owners; setting the same access again changes nothing. */
  static void SetKindAccess(short kind, const DV_PythonSeqAccess *access);
};
