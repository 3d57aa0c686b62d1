/* The script math values (Vector, Matrix, Quaternion, Euler, Color) and their module. Every math
 * object starts with MathWrapBase; its floats are its own, someone else's (wrapped) or its own
 * copy of an owner's, refreshed and written back through the owner's callback table. All of it
 * runs with the interpreter lock held. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define MATHUTILS_NEW 1
#define MATHUTILS_WRAP 2

struct MathWrapBase {
  PyObject_VAR_HEAD
  float *data;
  PyObject *owner;
  unsigned char owner_slot;
  unsigned char owner_subtype;
  unsigned char wrapped;
};

/* Each returns non-zero on success, 0 when the owner is no longer valid. */
struct MathOwnerCallbacks {
  int (*check)(MathWrapBase *self, int subtype);
  int (*read)(MathWrapBase *self, int subtype);
  int (*write)(MathWrapBase *self, int subtype);
  int (*read_index)(MathWrapBase *self, int subtype, int index);
  int (*write_index)(MathWrapBase *self, int subtype, int index);
};

struct VectorObject : MathWrapBase {
  unsigned char size;
};
struct MatrixObject : MathWrapBase {
  unsigned char row_count;
  unsigned int col_count;
  float *rows[4];
};
struct QuaternionObject : MathWrapBase {};
struct EulerObject : MathWrapBase {
  unsigned char order;
};
struct ColorObject : MathWrapBase {};

extern PyTypeObject vector_Type, matrix_Type, quaternion_Type, euler_Type, color_Type;
#define VectorObject_Check(v) PyObject_TypeCheck((v), &vector_Type)
#define MatrixObject_Check(v) PyObject_TypeCheck((v), &matrix_Type)
#define QuaternionObject_Check(v) PyObject_TypeCheck((v), &quaternion_Type)
#define EulerObject_Check(v) PyObject_TypeCheck((v), &euler_Type)
#define ColorObject_Check(v) PyObject_TypeCheck((v), &color_Type)

/* The slot (0-7) of table: the one already holding it, else the first empty one; -1 when all
 * eight hold other tables. */
int mathutils_owner_callbacks_register(MathOwnerCallbacks *table);
/* 1 on success; else the system error "<type> user has become invalid" and 0. */
int mathutils_owner_read(MathWrapBase *self);
int mathutils_owner_write(MathWrapBase *self);
int mathutils_owner_read_index(MathWrapBase *self, int index);
int mathutils_owner_write_index(MathWrapBase *self, int index);

/* Refresh and write back: no-ops (success) without an owner. */
inline bool math_refresh(MathWrapBase *self)
{
  return !self->owner || mathutils_owner_read(self);
}
inline bool math_write_back(MathWrapBase *self)
{
  return !self->owner || mathutils_owner_write(self);
}
inline bool math_refresh_index(MathWrapBase *self, int index)
{
  return !self->owner || mathutils_owner_read_index(self, index);
}
inline bool math_write_back_index(MathWrapBase *self, int index)
{
  return !self->owner || mathutils_owner_write_index(self, index);
}

/* Floats of a script sequence of min..max items; the length, or -1 after raising. */
int mathutils_sequence_to_floats(float *out, int min, int max, PyObject *value,
                                 const char *prefix);
bool mathutils_floats_equal_ulps(float a, float b, int steps);
bool mathutils_arrays_equal_ulps(const float *a, const float *b, int count, int steps);
/* The order code 1-6 of "XYZ" .. "ZYX", or -1 after raising "<prefix>: invalid euler order". */
int mathutils_euler_order_parse(const char *text, const char *prefix);
/* q v q̄ for a Quaternion and a Vector in either order; a new 3D Vector. */
PyObject *mathutils_quat_rotate_vector(PyObject *a, PyObject *b);

/* Constructors for other subsystems; type null means the math type itself. */
PyObject *mathutils_vector_new(float *values, int size, int mode, PyTypeObject *type);
PyObject *mathutils_vector_new_owned(PyObject *owner, int size, int slot, int subtype);
/* values row-major (rows x cols). */
PyObject *mathutils_matrix_new(float *values, int rows, int cols, int mode, PyTypeObject *type);
PyObject *mathutils_matrix_new_owned(PyObject *owner, int rows, int cols, int slot, int subtype);
PyObject *mathutils_quaternion_new(float *values, int mode, PyTypeObject *type);
PyObject *mathutils_quaternion_new_owned(PyObject *owner, int slot, int subtype);
PyObject *mathutils_euler_new(float *values, int order, int mode, PyTypeObject *type);
PyObject *mathutils_euler_new_owned(PyObject *owner, int order, int slot, int subtype);
PyObject *mathutils_color_new(float *values, int mode, PyTypeObject *type);
PyObject *mathutils_color_new_owned(PyObject *owner, int slot, int subtype);

/* Readies the types, makes the module and stores it in sys.modules["mathutils"]; a new
 * reference, or null. */
PyObject *mathutils_module_init(void);
