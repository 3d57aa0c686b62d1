/* The Matrix type: 2 to 4 rows and columns, row-major, with live row views. */

#include "mathutils_intern.h"

#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// An unchecked cast. The binary operators can receive the matrix on either side, so they test with
// MatrixObject_Check first.
#define MAT(o) reinterpret_cast<MatrixObject *>(o)

// Each used entry of rows points into data, i * col_count floats in: for 3x4 the rows begin at 0,
// 4 and 8, and rows[3] is null. This must run again whenever data or the counts change, or the
// pointers would follow the old layout or lead into freed memory.
static void matrix_rows_point(MatrixObject *self)
{
  for (int i = 0; i < 4; i++) {
    self->rows[i] = i < self->row_count ? self->data + i * self->col_count : nullptr;
  }
}

// values holds rows * cols floats in row-major order. Outside wrap mode they are copied, which
// lets callers pass local arrays; in wrap mode the pointer is kept, so it must be non-null and
// outlive the object. Null values give the identity for a square matrix and zeros for others. A
// null type means matrix_Type.
PyObject *mathutils_matrix_new(float *values, int rows, int cols, int mode, PyTypeObject *type)
{
  // The upper limit is what makes the local buffers of 16 and 4 floats, and the four row pointers,
  // large enough in the functions below.
  if (rows < 2 || rows > 4 || cols < 2 || cols > 4) {
    PyErr_SetString(PyExc_RuntimeError, "matrix(): row and column sizes must be between 2 and 4");
    return nullptr;
  }
  float *data = values;
  if (mode != MATHUTILS_WRAP) {
    data = math_floats_alloc(rows * cols, "matrix(): problem allocating pointer space\n");
    if (!data) {
      return nullptr;
    }
    if (values) {
      std::memcpy(data, values, sizeof(float) * size_t(rows * cols));
    } else {
      /* Zero first: a non-square matrix without values would otherwise hold garbage. */
      std::memset(data, 0, sizeof(float) * size_t(rows * cols));
      if (rows == cols) {
        for (int i = 0; i < rows; i++) {
          // Diagonal elements lie cols + 1 apart: 0, 4 and 8 for 3x3.
          data[i * cols + i] = 1.0f;
        }
      }
    }
  }
  PyTypeObject *t = type ? type : &matrix_Type;
  MatrixObject *self = MAT(t->tp_alloc(t, 0));
  if (!self) {
    if (mode != MATHUTILS_WRAP) {
      PyMem_Free(data);
    }
    return nullptr;
  }
  math_base_init(self, data, mode == MATHUTILS_WRAP ? MATHUTILS_WRAP : MATHUTILS_NEW);
  // The counts go in before matrix_rows_point, which computes from them.
  self->row_count = static_cast<unsigned char>(rows);
  self->col_count = unsigned(cols);
  matrix_rows_point(self);
  return reinterpret_cast<PyObject *>(self);
}

// The matrix starts as the identity, or as zeros when not square, before it is bound. It holds a
// strong reference to the owner; slot and subtype must fit 0 to 255.
PyObject *mathutils_matrix_new_owned(PyObject *owner, int rows, int cols, int slot, int subtype)
{
  PyObject *object = mathutils_matrix_new(nullptr, rows, cols, MATHUTILS_NEW, nullptr);
  if (object) {
    MatrixObject *self = MAT(object);
    self->owner = Py_NewRef(owner);
    self->owner_slot = static_cast<unsigned char>(slot);
    self->owner_subtype = static_cast<unsigned char>(subtype);
  }
  return object;
}

static const char *matrix_args_message = "mathutils.Matrix(): expects 0-4 numeric sequences of the same size\n";

// There are three forms: no argument gives a 4x4 identity, a single Matrix is copied in its own
// size, and otherwise each argument is one row. type is handed on, so a subclass call yields that
// subclass.
static PyObject *matrix_new(PyTypeObject *type, PyObject *args, PyObject *)
{
  const Py_ssize_t n = PyTuple_GET_SIZE(args);
  if (n == 0) {
    return mathutils_matrix_new(nullptr, 4, 4, MATHUTILS_NEW, type);
  }
  if (n > 4) {
    PyErr_SetString(PyExc_AttributeError, matrix_args_message);
    return nullptr;
  }
  // Tested ahead of the row form, which would take a lone Matrix for a single row.
  if (n == 1 && MatrixObject_Check(PyTuple_GET_ITEM(args, 0))) {
    MatrixObject *m = MAT(PyTuple_GET_ITEM(args, 0));
    if (!math_refresh(m)) {
      return nullptr;
    }
    return mathutils_matrix_new(m->data, m->row_count, int(m->col_count), MATHUTILS_NEW, type);
  }
  float values[16];
  Py_ssize_t cols = -1;
  for (Py_ssize_t i = 0; i < n; i++) {
    PyObject *row = PyTuple_GET_ITEM(args, i);
    if (!PySequence_Check(row)) {
      PyErr_SetString(PyExc_TypeError, matrix_args_message);
      return nullptr;
    }
    const Py_ssize_t len = PySequence_Size(row);
    // cols is -1 until the first row has set it, and later rows must match it. A failed size call
    // also returns -1: the range test below catches it in the first row, this test in later ones.
    if (cols != -1 && len != cols) {
      PyErr_SetString(PyExc_AttributeError, matrix_args_message);
      return nullptr;
    }
    cols = len;
    // Has to precede the inner loop: with at most 4 rows and 4 columns the index i * cols + j
    // stays within 15.
    if (cols < 2 || cols > 4) {
      PyErr_SetString(PyExc_RuntimeError, "matrix(): row and column sizes must be between 2 and 4");
      return nullptr;
    }
    for (Py_ssize_t j = 0; j < cols; j++) {
      PyObject *item = PySequence_GetItem(row, j);
      if (!item) {
        PyErr_SetString(PyExc_RuntimeError, "mathutils.Matrix(): failed to parse arguments...\n");
        return nullptr;
      }
      const double d = PyFloat_AsDouble(item);
      Py_DECREF(item);
      // -1.0 is a legal element too, so it counts as a failure only together with a pending error.
      if (d == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        PyErr_SetString(PyExc_AttributeError, matrix_args_message);
        return nullptr;
      }
      values[i * cols + j] = float(d);
    }
  }
  // A lone row of numbers gets this far and is refused by the constructor, since one row is below
  // the minimum of 2.
  return mathutils_matrix_new(values, int(n), int(cols), MATHUTILS_NEW, type);
}

/* ---- sequence protocol ---- */

static Py_ssize_t matrix_len(PyObject *self)
{
  return MAT(self)->row_count;
}

// The result is a view and not a copy, so m[1][2] = x reaches the matrix. An index that is still
// negative here lies before the first row. The IndexError past the last row is also what ends a
// loop over the rows.
static PyObject *matrix_item(PyObject *object, Py_ssize_t i)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (i < 0 || i >= self->row_count) {
    PyErr_SetString(PyExc_IndexError, "matrix[attribute]: array index out of range");
    return nullptr;
  }
  return matrix_row_view(self, int(i));
}

/* Reads seq as cols floats into out; messages of the row and slice assignments. */
static int matrix_row_parse(float *out, PyObject *seq, unsigned cols, const char *type_msg,
                            const char *size_msg, const char *read_msg, const char *number_msg)
{
  if (!PySequence_Check(seq)) {
    PyErr_SetString(PyExc_TypeError, type_msg);
    return -1;
  }
  // A failed size call gives -1, which cannot equal cols; its own error is cleared in favour of
  // the caller's message.
  if (PySequence_Size(seq) != Py_ssize_t(cols)) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, size_msg);
    return -1;
  }
  for (unsigned j = 0; j < cols; j++) {
    PyObject *item = PySequence_GetItem(seq, j);
    if (!item) {
      PyErr_SetString(PyExc_RuntimeError, read_msg);
      return -1;
    }
    const double d = PyFloat_AsDouble(item);
    // Released before the error test, so neither outcome leaks the item.
    Py_DECREF(item);
    if (d == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, number_msg);
      return -1;
    }
    out[j] = float(d);
  }
  return 0;
}

// The sequence is parsed into a local row and copied once it is complete, so a bad element leaves
// the matrix as it was. The refresh is needed because the whole matrix is written back, not just
// this row.
static int matrix_ass_item(PyObject *object, Py_ssize_t i, PyObject *value)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return -1;
  }
  if (i < 0 || i >= self->row_count) {
    PyErr_SetString(PyExc_TypeError, "matrix[attribute] = x: bad column\n");
    return -1;
  }
  float row[4];
  if (!value || matrix_row_parse(row, value, self->col_count,
                                 "matrix[attribute] = x: expects a sequence of column size\n",
                                 "matrix[attribute] = x: bad sequence size\n",
                                 "matrix[attribute] = x: unable to read sequence\n",
                                 "matrix[attribute] = x: sequence argument not a number\n") < 0) {
    // On a deletion the row parser was not run, so the error has to be set here.
    if (!value) {
      PyErr_SetString(PyExc_TypeError, "matrix[attribute] = x: expects a sequence of column size\n");
    }
    return -1;
  }
  std::memcpy(self->rows[i], row, sizeof(float) * self->col_count);
  return math_write_back(self) ? 0 : -1;
}

static PyObject *matrix_subscript(PyObject *object, PyObject *key)
{
  MatrixObject *self = MAT(object);
  Py_ssize_t begin = 0, end = 0, step = 1;
  switch (math_key_parse(key, self->row_count, &begin, &end, &step)) {
    case MATH_KEY_INDEX:
      return matrix_item(object, begin);
    case MATH_KEY_SLICE: {
      if (step != 1) {
        PyErr_SetString(PyExc_TypeError, "slice steps not supported with matricies");
        return nullptr;
      }
      if (begin == end) {
        return PyList_New(0);
      }
      if (!math_refresh(self)) {
        return nullptr;
      }
      // The list is new but its entries are live views: for m[1:3] it holds rows 1 and 2, and
      // changing one of them changes the matrix.
      PyObject *list = PyList_New(end - begin);
      for (Py_ssize_t i = begin; i < end; i++) {
        PyObject *row = matrix_row_view(self, int(i));
        if (!row) {
          // Places not filled yet are null, which the list's deallocation accepts, so this also
          // releases the rows made so far.
          Py_DECREF(list);
          return nullptr;
        }
        // Takes over the reference to row, so no release follows.
        PyList_SET_ITEM(list, i - begin, row);
      }
      return list;
    }
    case MATH_KEY_OTHER:
      PyErr_Format(PyExc_TypeError, "matrix indices must be integers, not %.200s",
                   Py_TYPE(key)->tp_name);
      break;
  }
  return nullptr;
}

// Replaces rows begin to end - 1 by exactly as many new ones; rows cannot be inserted or removed
// this way. The new rows are collected in values first, so a failure in the last one leaves the
// earlier ones unchanged as well.
static int matrix_ass_slice(MatrixObject *self, Py_ssize_t begin, Py_ssize_t end, PyObject *seq)
{
  if (!math_refresh(self)) {
    return -1;
  }
  static const char *type_msg = "matrix[begin:end] = []: illegal argument type for built-in operation\n";
  static const char *size_msg = "matrix[begin:end] = []: size mismatch in slice assignment\n";
  if (!seq || !PySequence_Check(seq)) {
    PyErr_SetString(PyExc_TypeError, type_msg);
    return -1;
  }
  const Py_ssize_t n = PySequence_Size(seq);
  if (n != end - begin) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, size_msg);
    return -1;
  }
  float values[16];
  for (Py_ssize_t i = 0; i < n; i++) {
    PyObject *row = PySequence_GetItem(seq, i);
    if (!row) {
      PyErr_SetString(PyExc_RuntimeError, "matrix[begin:end] = []: unable to read sequence\n");
      return -1;
    }
    const int ok = matrix_row_parse(values + i * self->col_count, row, self->col_count, type_msg,
                                    size_msg, "matrix[begin:end] = []: unable to read sequence",
                                    "matrix[begin:end] = []: sequence argument not a number\n");
    Py_DECREF(row);
    if (ok < 0) {
      return -1;
    }
  }
  // The parsed rows are packed col_count apart, just as in data, so one copy places them all. For
  // m[1:3] in a 4x3 matrix, 2 * 3 = 6 floats go to data + 3.
  std::memcpy(self->rows[begin], values, sizeof(float) * size_t(n) * self->col_count);
  return math_write_back(self) ? 0 : -1;
}

static int matrix_ass_subscript(PyObject *object, PyObject *key, PyObject *value)
{
  MatrixObject *self = MAT(object);
  Py_ssize_t begin = 0, end = 0, step = 1;
  switch (math_key_parse(key, self->row_count, &begin, &end, &step)) {
    case MATH_KEY_INDEX:
      return matrix_ass_item(object, begin, value);
    case MATH_KEY_SLICE:
      if (step != 1) {
        PyErr_SetString(PyExc_TypeError, "slice steps not supported with matricies");
        return -1;
      }
      return matrix_ass_slice(self, begin, end, value);
    case MATH_KEY_OTHER:
      PyErr_Format(PyExc_TypeError, "matrix indices must be integers, not %.200s",
                   Py_TYPE(key)->tp_name);
      break;
  }
  return -1;
}

/* ---- helpers ---- */

static void matrix_3x3_of(const MatrixObject *self, float m[3][3])
{
  // Reads through rows because the stride varies: row 1 starts at data + 3 in a 3x3 but at data +
  // 4 in a 4x4. At least 3 rows and 3 columns are required, which the callers test.
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      m[i][j] = self->rows[i][j];
    }
  }
}

// Expects a refreshed, square matrix; both callers check this first. Rows (4, 7) and (2, 6) give 4
// * 6 - 7 * 2 = 10. Size 3 is expanded along the first row, and what is left is size 4, so the
// copy of 16 floats matches data.
static float matrix_determinant_of(const MatrixObject *self)
{
  const int n = self->row_count;
  const float *d = self->data;
  if (n == 2) {
    return d[0] * d[3] - d[1] * d[2];
  }
  if (n == 3) {
    return d[0] * (d[4] * d[8] - d[5] * d[7]) - d[1] * (d[3] * d[8] - d[5] * d[6]) +
           d[2] * (d[3] * d[7] - d[4] * d[6]);
  }
  float m[4][4];
  std::memcpy(m, d, sizeof(m));
  return QVI_m4_determinant(m);
}

// Sets the error itself, so a caller just returns null.
static bool matrix_square_check(MatrixObject *self, const char *message)
{
  if (self->row_count != self->col_count) {
    PyErr_SetString(PyExc_AttributeError, message);
    return false;
  }
  return true;
}

// Common ending of the in-place methods: writes back and returns a new reference to the same
// matrix, which allows chained calls.
static PyObject *self_written(PyObject *object)
{
  return math_write_back(MAT(object)) ? Py_NewRef(object) : nullptr;
}

/* ---- attributes ---- */

static PyObject *matrix_row_size_get(PyObject *self, void *)
{
  // The counts are kept in the object beside the floats, so reading them needs no refresh.
  return PyLong_FromLong(MAT(self)->row_count);
}

static PyObject *matrix_col_size_get(PyObject *self, void *)
{
  return PyLong_FromLong(long(MAT(self)->col_count));
}

static bool matrix_3x3_or_4x4(const MatrixObject *self)
{
  return (self->row_count == 3 && self->col_count == 3) ||
         (self->row_count == 4 && self->col_count == 4);
}

// In a 4x4 just the upper-left 3x3 is measured, so the translation row has no influence.
static PyObject *matrix_median_scale_get(PyObject *object, void *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!matrix_3x3_or_4x4(self)) {
    PyErr_SetString(PyExc_AttributeError,
                    "Matrix.median_scale: inappropriate matrix size - expects 3x3 or 4x4 matrix\n");
    return nullptr;
  }
  float m[3][3];
  matrix_3x3_of(self, m);
  return PyFloat_FromDouble(QVI_m3_mean_scale(m));
}

// Takes the sign of the determinant of the upper-left 3x3. One mirrored axis, as in the diagonal
// (-1, 1, 1), gives -1 and True; two, as in (-1, -1, 1), give 1 and False. A determinant of zero
// is not negative.
static PyObject *matrix_is_negative_get(PyObject *object, void *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!matrix_3x3_or_4x4(self)) {
    PyErr_SetString(PyExc_AttributeError,
                    "Matrix.is_negative: inappropriate matrix size - expects 3x3 or 4x4 matrix\n");
    return nullptr;
  }
  float m[3][3];
  matrix_3x3_of(self, m);
  const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  return PyBool_FromLong(det < 0.0f);
}

static PyGetSetDef matrix_getset[] = {
    {"row_size", matrix_row_size_get, nullptr, "The row size of the matrix (readonly).\n\n:type: int", nullptr},
    {"col_size", matrix_col_size_get, nullptr, "The column size of the matrix (readonly).\n\n:type: int", nullptr},
    {"median_scale", matrix_median_scale_get, nullptr, "The average scale applied to each axis (readonly).\n\n:type: float", nullptr},
    {"is_negative", matrix_is_negative_get, nullptr, "True if this matrix results in a negative scale, 3x3 and 4x4 only, (readonly).\n\n:type: bool", nullptr},
    {"is_wrapped", math_is_wrapped_get, nullptr, "True when this wraps external data (read-only).\n\n:type: boolean", nullptr},
    {"_owner", math_owner_get, nullptr, "The item this is wrapping or None  (read-only).", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

/* ---- methods ---- */

static PyObject *matrix_zero(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  // The rows lie in data without gaps, so one call clears them all. With every float overwritten,
  // no refresh has to come first.
  std::memset(self->data, 0, sizeof(float) * self->row_count * self->col_count);
  return self_written(object);
}

static PyObject *matrix_identity(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!matrix_square_check(self, "Matrix.identity: only square matrices are supported\n")) {
    return nullptr;
  }
  for (int i = 0; i < self->row_count; i++) {
    for (unsigned j = 0; j < self->col_count; j++) {
      self->rows[i][j] = int(j) == i ? 1.0f : 0.0f;
    }
  }
  return self_written(object);
}

static PyObject *matrix_transpose(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!matrix_square_check(self, "Matrix.transpose(d): only square matrices are supported")) {
    return nullptr;
  }
  for (int i = 0; i < self->row_count; i++) {
    // Starting at i + 1 swaps each pair once; starting at 0 would swap it twice and restore the
    // old order.
    for (int j = i + 1; j < self->row_count; j++) {
      const float t = self->rows[i][j];
      self->rows[i][j] = self->rows[j][i];
      self->rows[j][i] = t;
    }
  }
  return self_written(object);
}

static PyObject *matrix_determinant(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!matrix_square_check(self, "Matrix.determinant: only square matrices are supported")) {
    return nullptr;
  }
  return PyFloat_FromDouble(matrix_determinant_of(self));
}

// Replaces the matrix by its adjugate divided by the determinant. Rows (4, 7) and (2, 6) have
// determinant 10 and adjugate 6, -7, -2, 4, so they become (0.6, -0.7) and (-0.2, 0.4). A singular
// matrix raises ValueError before anything is written.
static PyObject *matrix_invert(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!matrix_square_check(self, "Matrix.invert(ed): only square matrices are supported")) {
    return nullptr;
  }
  const float det = matrix_determinant_of(self);
  // This is an exact test: a tiny determinant passes, and the division then yields large elements.
  if (det == 0.0f) {
    PyErr_SetString(PyExc_ValueError, "matrix does not have an inverse");
    return nullptr;
  }
  const int n = self->row_count;
  // The adjugate is built beside data because its later elements need originals that earlier
  // writes would have replaced.
  float adj[16];
  if (n == 2) {
    const float *d = self->data;
    adj[0] = d[3];
    adj[1] = -d[1];
    adj[2] = -d[2];
    adj[3] = d[0];
  } else if (n == 3) {
    float m[3][3], a[3][3];
    matrix_3x3_of(self, m);
    QVI_m3_adjoint(a, m);
    std::memcpy(adj, a, sizeof(a));
  } else {
    float m[4][4], a[4][4];
    std::memcpy(m, self->data, sizeof(m));
    QVI_m4_adjoint(a, m);
    std::memcpy(adj, a, sizeof(a));
  }
  for (int i = 0; i < n * n; i++) {
    self->data[i] = adj[i] / det;
  }
  return self_written(object);
}

// Vectors are multiplied as rows from the left, so the translation sits in the fourth row and not
// in the last column. A 4x3 matrix therefore qualifies, while a 3x4 does not.
static PyObject *matrix_translation_part(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (self->row_count < 4 || self->col_count < 3) {
    PyErr_SetString(PyExc_AttributeError, "Matrix.translation_part(): inappropriate matrix size");
    return nullptr;
  }
  return mathutils_vector_new(self->rows[3], 3, MATHUTILS_NEW, nullptr);
}

// Accepts 3x4 and 4x3 as well as the square sizes. Scale is not removed; the elements are copied
// as they stand.
static PyObject *matrix_rotation_part(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (self->row_count < 3 || self->col_count < 3) {
    PyErr_SetString(PyExc_AttributeError, "Matrix.rotation_part(): inappropriate matrix size\n");
    return nullptr;
  }
  float m[3][3];
  matrix_3x3_of(self, m);
  return mathutils_matrix_new(&m[0][0], 3, 3, MATHUTILS_NEW, Py_TYPE(object));
}

// Going to Euler angles and back gives a pure rotation; its inverse is multiplied with the
// original and the diagonal is read off. When the rotation is the identity the product is m
// itself, so a diagonal of 2, 3, 4 gives (2, 3, 4). Elements off the diagonal, such as shear, are
// dropped.
static PyObject *matrix_scale_part(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!matrix_3x3_or_4x4(self)) {
    PyErr_SetString(PyExc_AttributeError,
                    "Matrix.scale_part(): inappropriate matrix size - expects 3x3 or 4x4 matrix\n");
    return nullptr;
  }
  float m[3][3], rot[3][3], inv[3][3], tmp[3][3], eul[3];
  matrix_3x3_of(self, m);
  QVI_m3_to_euler(eul, m);
  QVI_euler_to_m3(rot, eul);
  QVI_m3_invert(inv, rot);
  QVI_m3_mul(tmp, inv, m);
  float scale[3] = {tmp[0][0], tmp[1][1], tmp[2][2]};
  return mathutils_vector_new(scale, 3, MATHUTILS_NEW, nullptr);
}

// Exchanges the storage, so it is limited to matrices that hold their own floats and have no
// owner. Old elements keep their row and column: in a 2x2 the element at row 1, column 0 moves
// from data[2] to data[4].
static PyObject *matrix_resize4x4(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (self->wrapped == MATHUTILS_WRAP) {
    PyErr_SetString(PyExc_TypeError, "cannot resize wrapped data - make a copy and resize that");
    return nullptr;
  }
  if (self->owner) {
    PyErr_SetString(PyExc_TypeError, "cannot resize owned data - make a copy and resize that");
    return nullptr;
  }
  // The new block is complete before the old one is freed, so a failed allocation leaves the
  // matrix as it was.
  float *data = static_cast<float *>(PyMem_Malloc(sizeof(float) * 16));
  if (!data) {
    PyErr_SetString(PyExc_MemoryError, "matrix.resize4x4(): problem allocating pointer space");
    return nullptr;
  }
  std::memset(data, 0, sizeof(float) * 16);
  for (int i = 0; i < self->row_count; i++) {
    std::memcpy(data + i * 4, self->rows[i], sizeof(float) * self->col_count);
  }
  // A source with two rows has nothing in the third, so the diagonal element at 2 * 4 + 2 = 10
  // gets the identity's 1.
  if (self->row_count < 3) {
    data[10] = 1.0f;
  }
  data[15] = 1.0f;
  PyMem_Free(self->data);
  self->data = data;
  self->row_count = 4;
  self->col_count = 4;
  // Until this runs, rows still points into the freed block.
  matrix_rows_point(self);
  return Py_NewRef(object);
}

// Builds a new matrix, so wrapped and owned matrices are accepted, unlike in resize4x4. A 3x3
// gains a fourth row and column of zeros with 1 in the corner; other sizes except 4x4 raise
// TypeError.
static PyObject *matrix_to_4x4(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (self->row_count == 4 && self->col_count == 4) {
    return mathutils_matrix_new(self->data, 4, 4, MATHUTILS_NEW, Py_TYPE(object));
  }
  if (self->row_count == 3 && self->col_count == 3) {
    float m[16] = {};
    for (int i = 0; i < 3; i++) {
      std::memcpy(m + i * 4, self->rows[i], sizeof(float) * 3);
    }
    m[15] = 1.0f;
    return mathutils_matrix_new(m, 4, 4, MATHUTILS_NEW, Py_TYPE(object));
  }
  PyErr_SetString(PyExc_TypeError, "Matrix.to_4x4(): inappropriate matrix size");
  return nullptr;
}

// Drops the fourth row and column of a 4x4. Unlike rotation_part it refuses 3x4 and 4x3.
static PyObject *matrix_to_3x3(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!matrix_3x3_or_4x4(self)) {
    PyErr_SetString(PyExc_TypeError, "Matrix.to_3x3(): inappropriate matrix size");
    return nullptr;
  }
  float m[3][3];
  matrix_3x3_of(self, m);
  return mathutils_matrix_new(&m[0][0], 3, 3, MATHUTILS_NEW, Py_TYPE(object));
}

// Both arguments are optional. The O! format admits just Euler instances, so compat needs no
// further type test. Its angles serve as the reference, but its order is not consulted: the
// result's order comes from the order argument, or is XYZ.
static PyObject *matrix_to_euler(PyObject *object, PyObject *args)
{
  MatrixObject *self = MAT(object);
  const char *order_text = nullptr;
  EulerObject *compat = nullptr;
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!PyArg_ParseTuple(args, "|sO!:to_euler", &order_text, &euler_Type, &compat)) {
    return nullptr;
  }
  float ref[3];
  if (compat) {
    if (!math_refresh(compat)) {
      return nullptr;
    }
    std::memcpy(ref, compat->data, sizeof(ref));
  }
  if (!matrix_3x3_or_4x4(self)) {
    PyErr_SetString(PyExc_AttributeError,
                    "Matrix.to_euler(): inappropriate matrix size - expects 3x3 or 4x4 matrix\n");
    return nullptr;
  }
  int order = 1;
  if (order_text) {
    order = mathutils_euler_order_parse(order_text, "Matrix.to_euler()");
    if (order == -1) {
      return nullptr;
    }
  }
  float m[3][3], eul[3];
  matrix_3x3_of(self, m);
  // One rotation has several Euler triples, and the nearest variants pick one close to ref. ref is
  // filled only when compat is given, which is the one case that reads it. In both branches order
  // 1 has its own XYZ routine.
  if (compat) {
    if (order == 1) {
      QVI_m3_to_euler_nearest(eul, ref, m);
    } else {
      QVI_m3_to_euler_order_nearest(eul, ref, short(order), m);
    }
  } else if (order == 1) {
    QVI_m3_to_euler(eul, m);
  } else {
    QVI_m3_to_euler_order(eul, short(order), m);
  }
  return mathutils_euler_new(eul, order, MATHUTILS_NEW, nullptr);
}

static PyObject *matrix_to_quat(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (!matrix_3x3_or_4x4(self)) {
    PyErr_SetString(PyExc_AttributeError,
                    "Matrix.to_quat(): inappropriate matrix size - expects 3x3 or 4x4 matrix");
    return nullptr;
  }
  float q[4];
  // The shape test leaves 3x3 or 4x4, so the other branch has exactly the 16 floats it copies.
  if (self->row_count == 3) {
    float m[3][3];
    matrix_3x3_of(self, m);
    QVI_m3_to_quat(q, m);
  } else {
    float m[4][4];
    std::memcpy(m, self->data, sizeof(m));
    QVI_m4_to_quat(q, m);
  }
  return mathutils_quaternion_new(q, MATHUTILS_NEW, nullptr);
}

// Keeps the size and the type, subclass included. The copy is not bound to the source's owner.
static PyObject *matrix_copy(PyObject *object, PyObject *)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  return mathutils_matrix_new(self->data, self->row_count, int(self->col_count), MATHUTILS_NEW,
                              Py_TYPE(object));
}

#define MDOC(sig, text, ret) ".. method:: " sig "\n\n   " text "\n\n   :return: " ret "\n"
static PyMethodDef matrix_methods[] = {
    {"zero", matrix_zero, METH_NOARGS, MDOC("zero()", "Set all values to zero.", "this matrix.\n   :rtype: :class:`Matrix`")},
    {"identity", matrix_identity, METH_NOARGS, MDOC("identity()", "Set to the identity (square only).", "this matrix.\n   :rtype: :class:`Matrix`")},
    {"transpose", matrix_transpose, METH_NOARGS, MDOC("transpose()", "Transpose in place (square only).", "this matrix.\n   :rtype: :class:`Matrix`")},
    {"determinant", matrix_determinant, METH_NOARGS, MDOC("determinant()", "The determinant (square only).", "the determinant.\n   :rtype: float")},
    {"invert", matrix_invert, METH_NOARGS, MDOC("invert()", "Invert in place (square only).", "this matrix.\n   :rtype: :class:`Matrix`")},
    {"translation_part", matrix_translation_part, METH_NOARGS, MDOC("translation_part()", "The translation of a 4x4 matrix.", "the translation.\n   :rtype: :class:`Vector`")},
    {"rotation_part", matrix_rotation_part, METH_NOARGS, MDOC("rotation_part()", "The upper-left 3x3.", "a new 3x3 matrix.\n   :rtype: :class:`Matrix`")},
    {"scale_part", matrix_scale_part, METH_NOARGS, MDOC("scale_part()", "The scale of a 3x3 or 4x4 matrix.", "the scale.\n   :rtype: :class:`Vector`")},
    {"resize4x4", matrix_resize4x4, METH_NOARGS, MDOC("resize4x4()", "Resize to 4x4 in place.", "this matrix.\n   :rtype: :class:`Matrix`")},
    {"to_4x4", matrix_to_4x4, METH_NOARGS, MDOC("to_4x4()", "A 4x4 copy.", "a new matrix.\n   :rtype: :class:`Matrix`")},
    {"to_3x3", matrix_to_3x3, METH_NOARGS, MDOC("to_3x3()", "A 3x3 copy.", "a new matrix.\n   :rtype: :class:`Matrix`")},
    {"to_euler", matrix_to_euler, METH_VARARGS, ".. method:: to_euler(order, euler_compat)\n\n   The rotation as an Euler.\n\n   :arg order: \"XYZ\" (default) .. \"ZYX\".\n   :type order: string\n   :arg euler_compat: the Euler to stay close to.\n   :type euler_compat: :class:`Euler`\n   :return: a new Euler.\n   :rtype: :class:`Euler`\n"},
    {"to_quat", matrix_to_quat, METH_NOARGS, MDOC("to_quat()", "The rotation as a quaternion.", "a new quaternion.\n   :rtype: :class:`Quaternion`")},
    {"copy", matrix_copy, METH_NOARGS, MDOC("copy()", "A copy with its own values.", "a new matrix.\n   :rtype: :class:`Matrix`")},
    {"__copy__", matrix_copy, METH_NOARGS, MDOC("__copy__()", "A copy with its own values.", "a new matrix.\n   :rtype: :class:`Matrix`")},
    {nullptr, nullptr, 0, nullptr}};

/* ---- arithmetic ---- */

static PyObject *matrix_add_sub(PyObject *a, PyObject *b, bool sub)
{
  // The interpreter can call this slot when just one operand is a Matrix, on either side, so both
  // are tested.
  if (!MatrixObject_Check(a) || !MatrixObject_Check(b)) {
    PyErr_SetString(PyExc_AttributeError, "Matrix addition: arguments not valid for this operation....");
    return nullptr;
  }
  MatrixObject *x = MAT(a), *y = MAT(b);
  if (!math_refresh(x) || !math_refresh(y)) {
    return nullptr;
  }
  if (x->row_count != y->row_count || x->col_count != y->col_count) {
    PyErr_SetString(PyExc_AttributeError,
                    "Matrix addition: matrices must have the same dimensions for this operation");
    return nullptr;
  }
  // The result is collected in a local array, so neither operand changes and the same matrix may
  // stand on both sides.
  float r[16];
  const int n = x->row_count * int(x->col_count);
  for (int i = 0; i < n; i++) {
    r[i] = sub ? x->data[i] - y->data[i] : x->data[i] + y->data[i];
  }
  return mathutils_matrix_new(r, x->row_count, int(x->col_count), MATHUTILS_NEW, nullptr);
}

static PyObject *matrix_add(PyObject *a, PyObject *b)
{
  return matrix_add_sub(a, b, false);
}
static PyObject *matrix_sub(PyObject *a, PyObject *b)
{
  return matrix_add_sub(a, b, true);
}

// Treats the vector as a row: element j is its dot product with column j. A 3D vector against 4
// rows gets a fourth component of 1, which adds the translation. With an identity whose row 3 is
// (10, 20, 30, 1), the vector (1, 2, 3) gives (11, 22, 33). The result keeps the vector's size.
PyObject *matrix_times_vector(MatrixObject *mat, VectorObject *vec)
{
  const int rows = mat->row_count, cols = int(mat->col_count), vsize = vec->size;
  int n = vsize;
  if (vsize == 3 && rows == 4) {
    n = 4;
  }
  /* Every result element must come from the product (a 4D vector keeps w 1 against 3 columns). */
  const bool ok = n == rows && (cols >= vsize || (vsize == 4 && cols == 3));
  if (!ok) {
    PyErr_SetString(PyExc_AttributeError,
                    "matrix * vector: matrix row size and vector size must be the same");
    return nullptr;
  }
  if (!math_refresh(mat) || !math_refresh(vec)) {
    return nullptr;
  }
  float v[4] = {0, 0, 0, 1};
  std::memcpy(v, vec->data, sizeof(float) * vsize);
  float r[4] = {0, 0, 0, 1};
  // Stops at the vector's size, so for a 3D vector the fourth column is not computed and no
  // division by w takes place.
  for (int j = 0; j < cols && j < vsize; j++) {
    double dot = 0.0;
    for (int k = 0; k < rows; k++) {
      dot += double(v[k]) * mat->rows[k][j];
    }
    r[j] = float(dot);
  }
  return mathutils_vector_new(r, vsize, MATHUTILS_NEW, nullptr);
}


// For two matrices the rows of B meet the columns of A, so a row vector multiplied by the result
// goes through B first and then A. The row count of A must equal the column count of B: a 3x4 A
// and a 2x3 B give a 2x4 result.
static PyObject *matrix_mul(PyObject *a, PyObject *b)
{
  const bool ma = MatrixObject_Check(a), mb = MatrixObject_Check(b);
  if (ma && mb) {
    MatrixObject *A = MAT(a), *B = MAT(b);
    if (A->row_count != B->col_count) {
      PyErr_SetString(PyExc_AttributeError,
                      "Matrix multiplication: matrix A rowsize must equal matrix B colsize");
      return nullptr;
    }
    if (!math_refresh(A) || !math_refresh(B)) {
      return nullptr;
    }
    float r[16];
    const int rows = B->row_count, cols = int(A->col_count);
    for (int x = 0; x < rows; x++) {
      for (int i = 0; i < cols; i++) {
        double dot = 0.0;
        for (int k = 0; k < A->row_count; k++) {
          dot += double(B->rows[x][k]) * A->rows[k][i];
        }
        r[x * cols + i] = float(dot);
      }
    }
    return mathutils_matrix_new(r, rows, cols, MATHUTILS_NEW, nullptr);
  }
  if (ma && VectorObject_Check(b)) {
    return matrix_times_vector(MAT(a), reinterpret_cast<VectorObject *>(b));
  }
  // One side must be a Matrix for this slot to be called, so when a is not one, b is.
  MatrixObject *mat = MAT(ma ? a : b);
  double f;
  if (math_number_of(ma ? b : a, &f)) {
    if (!math_refresh(mat)) {
      return nullptr;
    }
    float r[16];
    const int n = mat->row_count * int(mat->col_count);
    for (int i = 0; i < n; i++) {
      // Multiplied in double and rounded to float once.
      r[i] = float(mat->data[i] * f);
    }
    return mathutils_matrix_new(r, mat->row_count, int(mat->col_count), MATHUTILS_NEW, nullptr);
  }
  PyErr_SetString(PyExc_AttributeError,
                  "Matrix multiplication: arguments not acceptable for this operation");
  return nullptr;
}

// The ~ operator changes its operand and returns that same object, just as invert() does.
static PyObject *matrix_invert_op(PyObject *object)
{
  return matrix_invert(object, nullptr);
}

static PyObject *matrix_richcompare(PyObject *a, PyObject *b, int op)
{
  if (!MatrixObject_Check(a) || !MatrixObject_Check(b)) {
    return PyBool_FromLong(op == Py_NE);
  }
  MatrixObject *x = MAT(a), *y = MAT(b);
  if (!math_refresh(x) || !math_refresh(y)) {
    return nullptr;
  }
  // Different sizes are unequal and not an error. This has to come before the floats are compared,
  // because the element count is taken from x alone and could run past the end of y.
  if (x->row_count != y->row_count || x->col_count != y->col_count) {
    return PyBool_FromLong(op == Py_NE);
  }
  return math_compare_result(
      op, mathutils_arrays_equal_ulps(x->data, y->data, x->row_count * int(x->col_count), 1));
}

static PyObject *matrix_repr(PyObject *object)
{
  MatrixObject *self = MAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  // Large enough for the longest 4x4: with %f a float takes at most 47 characters (sign, 39
  // digits, point, 6 decimals), so 16 take 752 and the punctuation adds 46. len therefore stays
  // below the size and the subtraction cannot wrap.
  char text[1024];
  size_t len = 0;
  len += size_t(std::snprintf(text + len, sizeof(text) - len, "Matrix("));
  for (unsigned j = 0; j < self->col_count; j++) {
    len += size_t(std::snprintf(text + len, sizeof(text) - len, "%s(", j ? ", " : ""));
    for (int i = 0; i < self->row_count; i++) {
      len += size_t(std::snprintf(text + len, sizeof(text) - len, "%s%f", i ? ", " : "",
                                  double(self->rows[i][j])));
    }
    len += size_t(std::snprintf(text + len, sizeof(text) - len, ")"));
  }
  std::snprintf(text + len, sizeof(text) - len, ")");
  return PyUnicode_FromString(text);
}

static PySequenceMethods matrix_as_sequence = {};
static PyMappingMethods matrix_as_mapping = {};
static PyNumberMethods matrix_as_number = {};
PyTypeObject matrix_Type;

int matrix_type_ready(void)
{
  // PyType_Ready sets this flag, so a repeated call leaves a type already in use alone.
  if (matrix_Type.tp_flags & Py_TPFLAGS_READY) {
    return 0;
  }
  // math_type_fill leaves the number methods to its caller, so they are attached here. They must
  // be in place before PyType_Ready, which derives the operator attributes from them.
  matrix_as_number.nb_add = matrix_add;
  matrix_as_number.nb_subtract = matrix_sub;
  matrix_as_number.nb_multiply = matrix_mul;
  matrix_as_number.nb_invert = matrix_invert_op;
  matrix_Type.tp_as_number = &matrix_as_number;
  math_type_fill(&matrix_Type, "matrix", sizeof(MatrixObject),
                 "This object gives access to Matrices in the program.",
                 &matrix_as_sequence, &matrix_as_mapping,
                 {.len = matrix_len,
                  .item = matrix_item,
                  .ass_item = matrix_ass_item,
                  .subscript = matrix_subscript,
                  .ass_subscript = matrix_ass_subscript,
                  .repr = matrix_repr,
                  .richcompare = matrix_richcompare,
                  .methods = matrix_methods,
                  .getset = matrix_getset,
                  .tp_new = matrix_new});
  return PyType_Ready(&matrix_Type);
}
