/* What the math type files share beyond the public header. */
#pragma once

#include "mathutils.h"

/* The slot of the matrix-row table (a row view's owner is its matrix, subtype the row). */
extern int mathutils_matrix_row_slot;

/* Head set-up shared by the constructors: data already set. */
void math_base_init(MathWrapBase *self, float *data, int mode);
void math_base_dealloc(PyObject *self);
/* "is_wrapped" and "_owner". */
PyObject *math_is_wrapped_get(PyObject *self, void *closure);
PyObject *math_owner_get(PyObject *self, void *closure);
/* Allocates count floats with the interpreter's allocator; null with a memory error. */
float *math_floats_alloc(int count, const char *message);
/* The rich compare tail: Py_EQ/Py_NE from equal; other operators print the comparison notice. */
PyObject *math_compare_result(int op, bool equal);
PyObject *math_floats_tuple(const float *values, int count);

/* The slots every wrapped math type fills the same way. */
struct MathTypeSlots {
  lenfunc len;
  ssizeargfunc item;
  ssizeobjargproc ass_item;
  binaryfunc subscript;
  objobjargproc ass_subscript;
  reprfunc repr;
  richcmpfunc richcompare;
  PyMethodDef *methods;
  PyGetSetDef *getset;
  newfunc tp_new;
};
/* The type head (one reference, the shared dealloc, default and base-type flags) with its
 * sequence and mapping tables; number methods and readying are the caller's. */
void math_type_fill(PyTypeObject *type, const char *name, Py_ssize_t size, const char *doc,
                    PySequenceMethods *seq, PyMappingMethods *map, const MathTypeSlots &slots);

/* A Vector view of one matrix row. */
PyObject *matrix_row_view(MatrixObject *self, int row);
int vector_type_ready(void);
int matrix_type_ready(void);
int quaternion_type_ready(void);
int euler_color_types_ready(void);
/* Vector by matrix (v * M); the Vector type's multiply calls it. */
PyObject *vector_times_matrix(VectorObject *vec, MatrixObject *mat);
/* Matrix by vector (M * v, a row vector from the left). */
PyObject *matrix_times_vector(MatrixObject *mat, VectorObject *vec);
/* Round half to even at ndigits decimals. */
double math_double_round(double x, int ndigits);

/* A subscript key: MATH_KEY_INDEX (negative counted once from the end) in *r_begin, or
 * MATH_KEY_SLICE clamped to [0, size] with begin <= end, MATH_KEY_OTHER, or -1 after an error. */
enum { MATH_KEY_OTHER = 0, MATH_KEY_INDEX = 1, MATH_KEY_SLICE = 2 };
int math_key_parse(PyObject *key, Py_ssize_t size, Py_ssize_t *r_begin, Py_ssize_t *r_end,
                   Py_ssize_t *r_step);
/* A plain number (not a sequence) as a double. */
bool math_number_of(PyObject *value, double *r);
