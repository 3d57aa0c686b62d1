/* The OpenGL script module's Buffer: a typed, fixed-size, multi-dimensional array whose element
 * memory wrapped OpenGL functions receive as their pointer arguments. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

struct QGL_Buffer {
  PyObject_VAR_HEAD
  PyObject *parent; /* the buffer this views, or null */
  int type;         /* GL_BYTE, GL_SHORT, GL_INT, GL_FLOAT or GL_DOUBLE */
  int ndimensions;
  int *dimensions;
  void *data;
  size_t nbytes; /* of data: the product of the dimensions times the element size */
};

extern PyTypeObject qgl_buffer_Type;
#define QGL_Buffer_Check(v) PyObject_TypeCheck((v), &qgl_buffer_Type)

int qgl_buffer_type_ready(void);
/* Bytes per element of type, 0 for any other type. */
int qgl_type_size(int type);
/* A buffer owning zeroed (or initial's) memory; null with a value error for a negative size or a
 * size past the address range. No dimensions gives one element. */
QGL_Buffer *qgl_buffer_create(int type, int ndimensions, const int *dimensions,
                              const void *initial);
/* Items of seq into elements (or sub-arrays) start..end-1 of the first dimension; -1 on error. */
int qgl_buffer_assign_range(QGL_Buffer *self, Py_ssize_t start, Py_ssize_t end, PyObject *seq);
/* The module function Buffer(type, dimensions, [template]). */
extern PyMethodDef qgl_buffer_def;
