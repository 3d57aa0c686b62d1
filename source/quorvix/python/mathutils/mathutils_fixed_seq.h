/* The sequence protocol shared by the fixed-size math types (Quaternion 4, Euler and Color 3):
 * the same steps with each type's own messages. */
#pragma once

#include "mathutils_intern.h"

struct MathFixedSeqTexts {
  int size;
  const char *item_range;       /* q[i] out of range */
  const char *assign_not_number;
  const char *assign_range;
  const char *slice_step_read;
  const char *slice_step_write;
  const char *bad_key;          /* "%.200s" with the key's type name */
  const char *slice_prefix;     /* sequence-parsing prefix of slice assignments */
  const char *slice_size;
};

PyObject *math_fixed_item(PyObject *self, Py_ssize_t i, const MathFixedSeqTexts &t);
int math_fixed_ass_item(PyObject *self, Py_ssize_t i, PyObject *value, const MathFixedSeqTexts &t);
PyObject *math_fixed_subscript(PyObject *self, PyObject *key, const MathFixedSeqTexts &t);
int math_fixed_ass_subscript(PyObject *self, PyObject *key, PyObject *value,
                             const MathFixedSeqTexts &t);
/* == and != by 1-ulp equality after refreshing both; a mixed pair gives != True. */
PyObject *math_fixed_richcompare(PyObject *a, PyObject *b, int op, PyTypeObject *type, int size);

/* A new object of type (or base) holding size floats: values, defaults when null, or values
 * themselves in wrap mode. */
PyObject *math_fixed_new(PyTypeObject *type, PyTypeObject *base, float *values, int size,
                         const float *defaults, int mode);
/* Binds a new object to its owner's slot and subtype. */
void math_owner_bind(PyObject *object, PyObject *owner, int slot, int subtype);
