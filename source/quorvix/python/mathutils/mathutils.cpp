/* The math module: the owner-callback registry, sequence parsing, float equality, the shared
 * object head and the matrix-building module functions. */

#include "mathutils_intern.h"

#include "QVI_math_rotation.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Backs the script math types with shared storage rules, owner synchronisation and matrix
// builders. An object with an owner names a slot in this table and a subtype; reads and writes
// look up the callbacks there and pass the subtype on, and a failed call leaves a Python exception
// set. Matrix rows use the same mechanism, with the matrix as owner and the row number as subtype,
// so a row access can pass through to the matrix's own owner. The builder functions lay matrices
// out for row vectors, which puts translation in the last row. Module init must run before row
// views are made, because it registers their slot.
static MathOwnerCallbacks *mathutils_owner_tables[8] = {};
// Holds -1 until mathutils_module_init registers the row callbacks; matrix_row_view passes it on
// as the slot of each row vector.
int mathutils_matrix_row_slot = -1;

int mathutils_owner_callbacks_register(MathOwnerCallbacks *table)
{
  // The whole table is searched for an existing entry before an empty slot is taken, so
  // registering the same table twice gives the same slot. Only the pointer is stored, so the table
  // must outlive every object that uses the slot.
  for (int i = 0; i < 8; i++) {
    if (mathutils_owner_tables[i] == table) {
      return i;
    }
  }
  for (int i = 0; i < 8; i++) {
    if (!mathutils_owner_tables[i]) {
      mathutils_owner_tables[i] = table;
      return i;
    }
  }
  return -1;
}

// Supplies the type name for the invalid-owner message. Whatever fails the four checks is reported
// as "color", so a new math type needs its own branch here.
static const char *math_type_word(MathWrapBase *self)
{
  PyObject *o = reinterpret_cast<PyObject *>(self);
  if (VectorObject_Check(o)) {
    return "vector";
  }
  if (MatrixObject_Check(o)) {
    return "matrix";
  }
  if (QuaternionObject_Check(o)) {
    return "quaternion";
  }
  if (EulerObject_Check(o)) {
    return "euler";
  }
  return "color";
}

// Keeps an exception that a callback has already raised, since it says more than the generic one.
// The constant 0 lets the callers use this as the failure arm of their conditional.
static int math_owner_failed(MathWrapBase *self)
{
  if (!PyErr_Occurred()) {
    PyErr_Format(PyExc_SystemError, "%s user has become invalid", math_type_word(self));
  }
  return 0;
}

static MathOwnerCallbacks *math_owner_table(MathWrapBase *self)
{
  // The slot is an unsigned char, so one upper bound is enough: a -1 stored in it becomes 255 and
  // gives null here. The callers turn null into the invalid-owner error instead of indexing past
  // the table.
  return self->owner_slot < 8 ? mathutils_owner_tables[self->owner_slot] : nullptr;
}

// Does not test self->owner itself; math_refresh does that first. A missing table, a missing
// callback and a callback returning 0 all end in the same failure path, and any non-zero result is
// normalised to 1.
int mathutils_owner_read(MathWrapBase *self)
{
  MathOwnerCallbacks *cb = math_owner_table(self);
  return cb && cb->read && cb->read(self, self->owner_subtype) ? 1 : math_owner_failed(self);
}

int mathutils_owner_write(MathWrapBase *self)
{
  MathOwnerCallbacks *cb = math_owner_table(self);
  return cb && cb->write && cb->write(self, self->owner_subtype) ? 1 : math_owner_failed(self);
}

int mathutils_owner_read_index(MathWrapBase *self, int index)
{
  MathOwnerCallbacks *cb = math_owner_table(self);
  return cb && cb->read_index && cb->read_index(self, self->owner_subtype, index)
             ? 1
             : math_owner_failed(self);
}

int mathutils_owner_write_index(MathWrapBase *self, int index)
{
  MathOwnerCallbacks *cb = math_owner_table(self);
  return cb && cb->write_index && cb->write_index(self, self->owner_subtype, index)
             ? 1
             : math_owner_failed(self);
}

int mathutils_sequence_to_floats(float *out, int min, int max, PyObject *value, const char *prefix)
{
  // The prefix doubles as the TypeError text when value is not iterable, so it has to read
  // sensibly on its own.
  PyObject *fast = PySequence_Fast(value, prefix);
  if (!fast) {
    return -1;
  }
  const Py_ssize_t size = PySequence_Fast_GET_SIZE(fast);
  // The length is checked before anything is stored, so out needs room for max floats and no more.
  if (size < min || size > max) {
    if (min == max) {
      PyErr_Format(PyExc_ValueError, "%.200s: sequence size is %d, expected %d", prefix,
                   int(size), max);
    } else {
      PyErr_Format(PyExc_ValueError, "%.200s: sequence size is %d, expected [%d - %d]", prefix,
                   int(size), min, max);
    }
    Py_DECREF(fast);
    return -1;
  }
  PyObject **items = PySequence_Fast_ITEMS(fast);
  // Items are converted from last to first. On failure the later entries of out are already
  // overwritten: with three items and a bad one at index 1, out[2] has changed and out[0] has not.
  // The index reported is the highest bad one.
  for (Py_ssize_t i = size - 1; i >= 0; i--) {
    const double d = PyFloat_AsDouble(items[i]);
    // -1.0 is also a valid item, so only a pending exception marks a failure. That exception is
    // then replaced by a ValueError naming the index.
    if (d == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_Format(PyExc_ValueError, "%.200s: sequence index %d is not a float", prefix, int(i));
      Py_DECREF(fast);
      return -1;
    }
    out[i] = float(d);
  }
  Py_DECREF(fast);
  return int(size);
}

// Compares by counting representable floats between a and b, so the tolerance grows with the
// magnitude of the values. It works on bits: two NaNs with the same bits count as equal, and the
// largest finite float is one step from infinity.
bool mathutils_floats_equal_ulps(float a, float b, int steps)
{
  /* Negative floats mapped below zero in order, so -0 meets +0 whichever side it is on and
   * neighbouring floats are one step apart across the sign change too. */
  int32_t ia, ib;
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  // Negative floats have bit patterns that grow as the value falls, so they are mirrored. -0 has
  // the pattern INT32_MIN and maps to 0; the next float below it maps to -1. The 64-bit type keeps
  // the later difference of two far-apart values from overflowing.
  const int64_t la = ia < 0 ? int64_t(INT32_MIN) - ia : ia;
  const int64_t lb = ib < 0 ? int64_t(INT32_MIN) - ib : ib;
  const int64_t diff = la - lb;
  // The OR is non-negative only if both terms are, which means |diff| <= steps. With steps 1 and
  // diff 2 the terms are -1 and 3, the sign bit survives and the result is false.
  return ((int64_t(steps) - diff) | (int64_t(steps) + diff)) >= 0;
}

bool mathutils_arrays_equal_ulps(const float *a, const float *b, int count, int steps)
{
  // The tolerance applies to each component separately and does not add up over the array. A count
  // of 0 compares equal.
  for (int i = 0; i < count; i++) {
    if (!mathutils_floats_equal_ulps(a[i], b[i], steps)) {
      return false;
    }
  }
  return true;
}

int mathutils_euler_order_parse(const char *text, const char *prefix)
{
  static const char *names[6] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
  for (int i = 0; i < 6; i++) {
    if (std::strcmp(text, names[i]) == 0) {
      // Codes start at 1, so "YXZ" at index 2 gives 3 and 0 is never returned. The match is exact
      // and case-sensitive.
      return i + 1;
    }
  }
  PyErr_Format(PyExc_TypeError, "%s: invalid euler order '%s'", prefix, text);
  return -1;
}

/* ---- the shared head ---- */

void math_base_init(MathWrapBase *self, float *data, int mode)
{
  self->data = data;
  self->owner = nullptr;
  self->owner_slot = 0;
  self->owner_subtype = 0;
  self->wrapped = static_cast<unsigned char>(mode);
}

void math_base_dealloc(PyObject *object)
{
  MathWrapBase *self = reinterpret_cast<MathWrapBase *>(object);
  // Wrapped floats belong to someone else and must stay allocated; in the other modes the buffer
  // goes with the object.
  if (self->wrapped != MATHUTILS_WRAP) {
    PyMem_Free(self->data);
  }
  // Drops the reference held on the owner, so whoever sets owner must have taken one. This has to
  // come before tp_free, which releases the memory holding the field.
  Py_CLEAR(self->owner);
  Py_TYPE(object)->tp_free(object);
}

// Fills the slots the math types have in common and must run before the type is readied. The type
// keeps the seq and map pointers, so both structs must live as long as it does. The length
// function serves both protocols, while integer and slice keys in brackets go through the mapping
// slots.
void math_type_fill(PyTypeObject *type, const char *name, Py_ssize_t size, const char *doc,
                    PySequenceMethods *seq, PyMappingMethods *map, const MathTypeSlots &slots)
{
  seq->sq_length = slots.len;
  seq->sq_item = slots.item;
  seq->sq_ass_item = slots.ass_item;
  map->mp_length = slots.len;
  map->mp_subscript = slots.subscript;
  map->mp_ass_subscript = slots.ass_subscript;
  Py_SET_REFCNT(type, 1);
  type->tp_name = name;
  type->tp_basicsize = size;
  type->tp_dealloc = math_base_dealloc;
  type->tp_repr = slots.repr;
  type->tp_as_sequence = seq;
  type->tp_as_mapping = map;
  type->tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
  type->tp_doc = doc;
  type->tp_richcompare = slots.richcompare;
  type->tp_methods = slots.methods;
  type->tp_getset = slots.getset;
  type->tp_new = slots.tp_new;
}

PyObject *math_is_wrapped_get(PyObject *self, void *)
{
  // Only the storage mode counts here; having an owner does not by itself make this true.
  return PyBool_FromLong(reinterpret_cast<MathWrapBase *>(self)->wrapped == MATHUTILS_WRAP);
}

PyObject *math_owner_get(PyObject *self, void *)
{
  PyObject *owner = reinterpret_cast<MathWrapBase *>(self)->owner;
  return Py_NewRef(owner ? owner : Py_None);
}

// The floats are uninitialised and the caller has to fill them. On null the MemoryError is already
// set, so callers can simply return.
float *math_floats_alloc(int count, const char *message)
{
  float *data = static_cast<float *>(PyMem_Malloc(sizeof(float) * size_t(count)));
  if (!data) {
    PyErr_SetString(PyExc_MemoryError, message);
  }
  return data;
}

// The caller works out equality once, and this turns it into the answer for == or !=. Ordering
// operators print a notice and give False without raising.
PyObject *math_compare_result(int op, bool equal)
{
  switch (op) {
    case Py_EQ:
      return PyBool_FromLong(equal);
    case Py_NE:
      return PyBool_FromLong(!equal);
    default:
      std::printf("The result of the comparison could not be evaluated");
      Py_RETURN_FALSE;
  }
}

PyObject *math_floats_tuple(const float *values, int count)
{
  PyObject *tuple = PyTuple_New(count);
  for (int i = 0; i < count; i++) {
    PyTuple_SET_ITEM(tuple, i, PyFloat_FromDouble(values[i]));
  }
  return tuple;
}

double math_double_round(double x, int ndigits)
{
  const double pow1 = std::pow(10.0, double(ndigits));
  const double y = x * pow1;
  double z = std::round(y);
  if (std::fabs(y - z) == 0.5) {
    /* Halfway: the even neighbour. */
    z = 2.0 * std::round(y / 2.0);
  }
  return z / pow1;
}

int math_key_parse(PyObject *key, Py_ssize_t size, Py_ssize_t *r_begin, Py_ssize_t *r_end,
                   Py_ssize_t *r_step)
{
  // Sorts a subscript key into index, slice or other. For an index only r_begin is set; for
  // MATH_KEY_OTHER nothing is written and no exception is raised, so the caller must raise its
  // own.
  if (PyIndex_Check(key)) {
    const Py_ssize_t i = PyNumber_AsSsize_t(key, PyExc_IndexError);
    // -1 is a normal index for the last item, so the pending exception decides. A negative index
    // gets size added once and no range check: for size 3, -1 becomes 2 but -5 becomes -2, which
    // the caller still has to reject.
    if (i == -1 && PyErr_Occurred()) {
      return -1;
    }
    *r_begin = i < 0 ? i + size : i;
    return MATH_KEY_INDEX;
  }
  if (PySlice_Check(key)) {
    if (PySlice_Unpack(key, r_begin, r_end, r_step) < 0) {
      return -1;
    }
    PySlice_AdjustIndices(size, r_begin, r_end, *r_step);
    // Makes a backward range empty so that end - begin is never negative: 3:1 on size 4 gives
    // 3..3. The step is handed back unchanged for the caller to examine.
    if (*r_end < *r_begin) {
      *r_end = *r_begin;
    }
    return MATH_KEY_SLICE;
  }
  return MATH_KEY_OTHER;
}

// Tests for a plain number without leaving an exception behind, so a caller can go on to try other
// operand types. Objects that also act as sequences are refused. After false, r may hold -1.0 and
// must not be used.
bool math_number_of(PyObject *value, double *r)
{
  if (!PyNumber_Check(value) || PySequence_Check(value)) {
    return false;
  }
  *r = PyFloat_AsDouble(value);
  if (*r == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  return true;
}

/* ---- vector rotation by a quaternion ---- */

PyObject *mathutils_quat_rotate_vector(PyObject *a, PyObject *b)
{
  QuaternionObject *quat = nullptr;
  VectorObject *vec = nullptr;
  if (QuaternionObject_Check(a) && VectorObject_Check(b)) {
    quat = reinterpret_cast<QuaternionObject *>(a);
    vec = reinterpret_cast<VectorObject *>(b);
  } else if (VectorObject_Check(a) && QuaternionObject_Check(b)) {
    quat = reinterpret_cast<QuaternionObject *>(b);
    vec = reinterpret_cast<VectorObject *>(a);
  } else {
    PyErr_SetString(PyExc_RuntimeError,
                    "quat_rotation(internal): internal problem rotating vector/point\n");
    return nullptr;
  }
  // Both operands are brought up to date before any component is read, so the formula never mixes
  // fresh and stale values.
  if (!math_refresh(quat) || !math_refresh(vec)) {
    return nullptr;
  }
  const float w = quat->data[0], x = quat->data[1], y = quat->data[2], z = quat->data[3];
  // A 2D vector is rotated as if z were 0, and a fourth component is ignored. The result has three
  // components in either case.
  const float va = vec->data[0], vb = vec->data[1], vc = vec->size > 2 ? vec->data[2] : 0.0f;
  float r[3];
  // This is the expanded product with no normalisation, so the result is scaled by the squared
  // length of the quaternion; a length of 2 makes the vector four times longer. With w = z =
  // sqrt(1/2) and x = y = 0, the vector (1, 0, 0) becomes (0, 1, 0).
  r[0] = w * w * va + 2 * y * w * vc - 2 * z * w * vb + x * x * va + 2 * y * x * vb +
         2 * z * x * vc - z * z * va - y * y * va;
  r[1] = 2 * x * y * va + y * y * vb + 2 * z * y * vc + 2 * w * z * va - z * z * vb +
         w * w * vb - 2 * x * w * vc - x * x * vb;
  r[2] = 2 * x * z * va + 2 * y * z * vb + z * z * vc - 2 * w * y * va - y * y * vc +
         2 * w * x * vb - x * x * vc + w * w * vc;
  return mathutils_vector_new(r, 3, MATHUTILS_NEW, nullptr);
}

/* ---- the matrix-row table ---- */

static MatrixObject *row_matrix(MathWrapBase *row)
{
  // The cast holds because matrix_row_view sets a matrix as the owner of each vector that uses the
  // row slot.
  return reinterpret_cast<MatrixObject *>(row->owner);
}

static int matrix_row_check(MathWrapBase *row, int)
{
  MatrixObject *mat = row_matrix(row);
  return !mat->owner || mathutils_owner_read(mat);
}

// Copies one matrix row into the vector's own buffer. The matrix is refreshed first, so a matrix
// that has an owner itself pulls the current values through both levels. The buffer must hold
// col_count floats, the size matrix_row_view asks for.
static int matrix_row_read(MathWrapBase *row, int subtype)
{
  MatrixObject *mat = row_matrix(row);
  if (!math_refresh(mat)) {
    return 0;
  }
  std::memcpy(row->data, mat->rows[subtype], sizeof(float) * mat->col_count);
  return 1;
}

static int matrix_row_write(MathWrapBase *row, int subtype)
{
  MatrixObject *mat = row_matrix(row);
  // The refresh has to come before the copy. The write back sends the whole matrix, so stale
  // values in the other rows would overwrite newer ones in the owner, and a refresh after the copy
  // would undo the row just stored.
  if (!math_refresh(mat)) {
    return 0;
  }
  std::memcpy(mat->rows[subtype], row->data, sizeof(float) * mat->col_count);
  return math_write_back(mat);
}

static int matrix_row_read_index(MathWrapBase *row, int subtype, int index)
{
  MatrixObject *mat = row_matrix(row);
  if (!math_refresh(mat)) {
    return 0;
  }
  row->data[index] = mat->rows[subtype][index];
  return 1;
}

static int matrix_row_write_index(MathWrapBase *row, int subtype, int index)
{
  MatrixObject *mat = row_matrix(row);
  if (!math_refresh(mat)) {
    return 0;
  }
  // Only this cell changes in the matrix, but the whole matrix is written back, which is why the
  // refresh above is needed here too.
  mat->rows[subtype][index] = row->data[index];
  return math_write_back(mat);
}

// The entries are positional and must follow the field order of MathOwnerCallbacks: check, read,
// write, read_index, write_index.
static MathOwnerCallbacks mathutils_matrix_row_callbacks = {
    matrix_row_check, matrix_row_read, matrix_row_write, matrix_row_read_index,
    matrix_row_write_index};

// Makes a vector that stands for one row: assignments to it reach the matrix through the row
// callbacks. The row number travels as the subtype and is used unchecked as an index into
// mat->rows, so the caller must pass a valid row.
PyObject *matrix_row_view(MatrixObject *self, int row)
{
  PyObject *view = mathutils_vector_new_owned(reinterpret_cast<PyObject *>(self),
                                              int(self->col_count), mathutils_matrix_row_slot, row);
  return view;
}

/* ---- module functions ---- */

static const double math_two_pi = 6.283185307179586;

/* A square matrix of size from the 2x2 or 3x3 values m (row-major), padded for size 4. */
static PyObject *matrix_from_square(const float *m, int n, int size)
{
  float out[16] = {};
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      // The source is indexed with stride n and the target with stride size, so for n = 3 and size
      // = 4 the value m[5] (row 1, column 2) lands in out[6].
      out[i * size + j] = m[i * n + j];
    }
  }
  if (size == 4) {
    // The zero fill leaves the last row and column empty; this corner makes the padded matrix a
    // valid homogeneous transform.
    out[15] = 1.0f;
  }
  return mathutils_matrix_new(out, size, size, MATHUTILS_NEW, nullptr);
}

/* Refreshes vec and divides it by its length in place (no write back). */
static bool axis_normalize_in_place(VectorObject *vec)
{
  if (!math_refresh(vec)) {
    return false;
  }
  double len = 0.0;
  for (int i = 0; i < vec->size; i++) {
    // Summed in double to lose less precision than float would. The caller's vector really
    // changes: (0, 3, 4) becomes (0, 0.6, 0.8). One with an owner gets the owner's values back at
    // its next refresh.
    len += double(vec->data[i]) * vec->data[i];
  }
  len = std::sqrt(len);
  for (int i = 0; i < vec->size; i++) {
    vec->data[i] = float(vec->data[i] / len);
  }
  return true;
}

static PyObject *M_RotationMatrix(PyObject *, PyObject *args)
{
  float angle;
  int size;
  PyObject *axis = nullptr;
  if (!PyArg_ParseTuple(args, "fi|O", &angle, &size, &axis)) {
    PyErr_SetString(PyExc_TypeError,
                    "mathutils.RotationMatrix(angle, size, axis): expected float int and a string or vector\n");
    return nullptr;
  }
  VectorObject *vec = nullptr;
  char letter = 0;
  if (axis && VectorObject_Check(axis)) {
    vec = reinterpret_cast<VectorObject *>(axis);
  } else if (axis) {
    const char *text = PyUnicode_Check(axis) ? PyUnicode_AsUTF8(axis) : nullptr;
    // The length test must come before strchr, which also matches the terminating zero and would
    // accept an empty string.
    if (!text || std::strlen(text) != 1 || !std::strchr("XYZ", text[0])) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError,
                      "mathutils.RotationMatrix(): 3rd argument axis value must be a 3D vector or a string in 'X', 'Y', 'Z'\n");
      return nullptr;
    }
    letter = text[0];
  }
  double a = angle;
  // Brings the angle into -2pi..2pi and keeps its sign: 7 becomes about 0.717 and -7 about -0.717.
  // Sine and cosine are unaffected apart from rounding.
  while (a < -math_two_pi) {
    a += math_two_pi;
  }
  while (a > math_two_pi) {
    a -= math_two_pi;
  }
  const float c = float(std::cos(a)), s = float(std::sin(a));
  // In 2D there is only one rotation, so an axis letter is accepted and ignored, while a vector
  // axis is an error.
  if (size == 2) {
    if (vec) {
      PyErr_SetString(PyExc_AttributeError,
                      "mathutils.RotationMatrix(): cannot create a 2x2 rotation matrix around arbitrary axis\n");
      return nullptr;
    }
    // Laid out for row vectors: (1, 0) times this matrix gives (c, s), so a quarter turn takes x
    // to y.
    const float m[4] = {c, s, -s, c};
    return matrix_from_square(m, 2, 2);
  }
  if (size != 3 && size != 4) {
    PyErr_SetString(PyExc_AttributeError,
                    "mathutils.RotationMatrix(): can only return a 2x2 3x3 or 4x4 matrix\n");
    return nullptr;
  }
  if (!axis) {
    PyErr_SetString(PyExc_AttributeError,
                    "mathutils.RotationMatrix(): please choose an axis of rotation for 3d and 4d matrices\n");
    return nullptr;
  }
  float m[9];
  if (vec) {
    if (vec->size != 3) {
      PyErr_SetString(PyExc_AttributeError,
                      "mathutils.RotationMatrix(): the vector axis must be a 3D vector\n");
      return nullptr;
    }
    if (!math_refresh(vec)) {
      return nullptr;
    }
    float m3[3][3];
    QVI_axis_angle_to_m3(m3, vec->data, float(a));
    std::memcpy(m, m3, sizeof(m));
  } else if (letter == 'X') {
    // Each axis matrix keeps its own axis fixed and follows the same row layout. A positive
    // quarter turn takes y to z here, z to x for 'Y' and x to y for 'Z'.
    const float x[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    std::memcpy(m, x, sizeof(m));
  } else if (letter == 'Y') {
    const float y[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    std::memcpy(m, y, sizeof(m));
  } else {
    const float z[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    std::memcpy(m, z, sizeof(m));
  }
  return matrix_from_square(m, 3, size);
}

/* The axis components as (x, y, z); a 2D axis for a 3D matrix takes z as 0. */
static void axis_components(const VectorObject *vec, float r[3])
{
  r[0] = vec->data[0];
  r[1] = vec->data[1];
  r[2] = vec->size > 2 ? vec->data[2] : 0.0f;
}

static PyObject *M_ScaleMatrix(PyObject *, PyObject *args)
{
  float factor;
  int size;
  VectorObject *vec = nullptr;
  if (!PyArg_ParseTuple(args, "fi|O!", &factor, &size, &vector_Type, &vec)) {
    PyErr_SetString(PyExc_TypeError,
                    "mathutils.ScaleMatrix(): expected float int and optional vector\n");
    return nullptr;
  }
  if (size < 2 || size > 4) {
    PyErr_SetString(PyExc_AttributeError,
                    "mathutils.ScaleMatrix(): can only return a 2x2 3x3 or 4x4 matrix\n");
    return nullptr;
  }
  float m[9] = {};
  const int n = size == 2 ? 2 : 3;
  if (!vec) {
    for (int i = 0; i < n; i++) {
      m[i * n + i] = factor;
    }
  } else {
    // Checked before the normalisation, so a call refused for its size leaves the caller's vector
    // as it was.
    if (size == 2 && vec->size > 2) {
      PyErr_SetString(PyExc_AttributeError,
                      "mathutils.ScaleMatrix(): please use 2D vectors when scaling in 2D\n");
      return nullptr;
    }
    if (!axis_normalize_in_place(vec)) {
      return nullptr;
    }
    float a[3];
    axis_components(vec, a);
    // Builds I + (factor - 1) * a * aT, which scales along the unit axis and leaves perpendicular
    // directions alone. For factor 3 and axis (1, 0, 0), k is 2 and the diagonal becomes 3, 1, 1.
    const float k = factor - 1.0f;
    for (int i = 0; i < n; i++) {
      for (int j = 0; j < n; j++) {
        m[i * n + j] = (i == j ? 1.0f : 0.0f) + k * a[i] * a[j];
      }
    }
  }
  return matrix_from_square(m, n, size);
}

static PyObject *M_OrthoProjectionMatrix(PyObject *, PyObject *args)
{
  const char *plane;
  int size;
  VectorObject *vec = nullptr;
  if (!PyArg_ParseTuple(args, "si|O!", &plane, &size, &vector_Type, &vec)) {
    PyErr_SetString(PyExc_TypeError,
                    "mathutils.OrthoProjectionMatrix(): expected string and int and optional vector\n");
    return nullptr;
  }
  if (size < 2 || size > 4) {
    PyErr_SetString(PyExc_AttributeError,
                    "mathutils.OrthoProjectionMatrix(): can only return a 2x2 3x3 or 4x4 matrix\n");
    return nullptr;
  }
  const int n = size == 2 ? 2 : 3;
  float m[9] = {};
  if (!vec) {
    // Plane names depend on the size: "X" and "Y" are only for 2x2, the two-letter names only for
    // 3x3 and 4x4. The named axes keep a 1 on the diagonal and the others drop to 0, so "XY"
    // discards z.
    const bool two = size == 2;
    if (two && std::strcmp(plane, "X") == 0) {
      m[0] = 1;
    } else if (two && std::strcmp(plane, "Y") == 0) {
      m[3] = 1;
    } else if (!two && std::strcmp(plane, "XY") == 0) {
      m[0] = m[4] = 1;
    } else if (!two && std::strcmp(plane, "XZ") == 0) {
      m[0] = m[8] = 1;
    } else if (!two && std::strcmp(plane, "YZ") == 0) {
      m[4] = m[8] = 1;
    } else {
      PyErr_SetString(PyExc_AttributeError,
                      "mathutils.OrthoProjectionMatrix(): unknown plane - expected: X, Y, XY, XZ, YZ\n");
      return nullptr;
    }
  } else {
    if (size == 2 && vec->size > 2) {
      PyErr_SetString(PyExc_AttributeError,
                      "mathutils.OrthoProjectionMatrix(): please use 2D vectors when scaling in 2D\n");
      return nullptr;
    }
    if (!axis_normalize_in_place(vec)) {
      return nullptr;
    }
    if (std::strcmp(plane, "R") != 0) {
      PyErr_SetString(PyExc_AttributeError,
                      "mathutils.OrthoProjectionMatrix(): unknown plane - expected: 'r' expected for axis designation\n");
      return nullptr;
    }
    float a[3];
    axis_components(vec, a);
    for (int i = 0; i < n; i++) {
      for (int j = 0; j < n; j++) {
        // Subtracts the part along the unit axis, I - a * aT. The axis (0, 0, 1) gives the
        // diagonal 1, 1, 0, the same matrix as plane "XY" without a vector.
        m[i * n + j] = (i == j ? 1.0f : 0.0f) - a[i] * a[j];
      }
    }
  }
  return matrix_from_square(m, n, size);
}

static PyObject *M_ShearMatrix(PyObject *, PyObject *args)
{
  const char *plane;
  float factor;
  int size;
  if (!PyArg_ParseTuple(args, "sfi", &plane, &factor, &size)) {
    PyErr_SetString(PyExc_TypeError, "mathutils.ShearMatrix(): expected string float and int\n");
    return nullptr;
  }
  if (size < 2 || size > 4) {
    PyErr_SetString(PyExc_AttributeError,
                    "mathutils.ShearMatrix(): can only return a 2x2 3x3 or 4x4 matrix\n");
    return nullptr;
  }
  const bool two = size == 2;
  if (two && std::strcmp(plane, "X") == 0) {
    // With row vectors this gives (x + factor * y, y), so factor 2 takes (1, 3) to (7, 3). The "Y"
    // case below adds factor * x to y instead.
    const float m[4] = {1, 0, factor, 1};
    return matrix_from_square(m, 2, 2);
  }
  if (two && std::strcmp(plane, "Y") == 0) {
    const float m[4] = {1, factor, 0, 1};
    return matrix_from_square(m, 2, 2);
  }
  if (!two && std::strcmp(plane, "XY") == 0) {
    // The named plane is the one that gets displaced, in proportion to the remaining coordinate:
    // "XY" gives (x + factor * z, y + factor * z, z). "XZ" is driven by y and "YZ" by x in the
    // same way.
    const float m[9] = {1, 0, 0, 0, 1, 0, factor, factor, 1};
    return matrix_from_square(m, 3, size);
  }
  if (!two && std::strcmp(plane, "XZ") == 0) {
    const float m[9] = {1, 0, 0, factor, 1, factor, 0, 0, 1};
    return matrix_from_square(m, 3, size);
  }
  if (!two && std::strcmp(plane, "YZ") == 0) {
    const float m[9] = {1, factor, factor, 0, 1, 0, 0, 0, 1};
    return matrix_from_square(m, 3, size);
  }
  PyErr_SetString(PyExc_AttributeError,
                  "mathutils.ShearMatrix(): expected: x, y, xy, xz, yz or wrong matrix size for shearing plane\n");
  return nullptr;
}

static PyObject *M_TranslationMatrix(PyObject *, PyObject *value)
{
  if (!VectorObject_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "mathutils.TranslationMatrix(): expected vector\n");
    return nullptr;
  }
  VectorObject *vec = reinterpret_cast<VectorObject *>(value);
  // A 4D vector is accepted, but its fourth component is not used; the corner of the matrix stays
  // 1.
  if (vec->size != 3 && vec->size != 4) {
    PyErr_SetString(PyExc_TypeError, "mathutils.TranslationMatrix(): vector must be 3D or 4D\n");
    return nullptr;
  }
  if (!math_refresh(vec)) {
    return nullptr;
  }
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Elements 12 to 14 are the first three of the last row, which is where a row vector (x, y, z,
  // 1) picks up the offset.
  m[12] = vec->data[0];
  m[13] = vec->data[1];
  m[14] = vec->data[2];
  return mathutils_matrix_new(m, 4, 4, MATHUTILS_NEW, nullptr);
}

// TranslationMatrix is METH_O and receives its argument directly; the METH_VARARGS entries receive
// a tuple to parse. The all-null entry ends the table.
static PyMethodDef mathutils_functions[] = {
    {"RotationMatrix", M_RotationMatrix, METH_VARARGS,
     ".. function:: RotationMatrix(angle, size, axis)\n\n   A rotation matrix.\n\n"
     "   :arg angle: the angle in radians.\n   :type angle: float\n"
     "   :arg size: 2, 3 or 4.\n   :type size: int\n"
     "   :arg axis: \"X\", \"Y\", \"Z\" or a 3D Vector (not for size 2).\n"
     "   :type axis: string or :class:`Vector`\n"
     "   :return: a new rotation matrix.\n   :rtype: :class:`Matrix`\n"},
    {"ScaleMatrix", M_ScaleMatrix, METH_VARARGS,
     ".. function:: ScaleMatrix(factor, size, axis)\n\n   A scale matrix.\n\n"
     "   :arg factor: the scale factor.\n   :type factor: float\n"
     "   :arg size: 2, 3 or 4.\n   :type size: int\n"
     "   :arg axis: scale only along this direction (normalised in place).\n"
     "   :type axis: :class:`Vector`\n"
     "   :return: a new scale matrix.\n   :rtype: :class:`Matrix`\n"},
    {"ShearMatrix", M_ShearMatrix, METH_VARARGS,
     ".. function:: ShearMatrix(plane, factor, size)\n\n   A shear matrix.\n\n"
     "   :arg plane: \"X\" or \"Y\" for size 2, \"XY\", \"XZ\" or \"YZ\" otherwise.\n"
     "   :type plane: string\n   :arg factor: the shear factor.\n   :type factor: float\n"
     "   :arg size: 2, 3 or 4.\n   :type size: int\n"
     "   :return: a new shear matrix.\n   :rtype: :class:`Matrix`\n"},
    {"TranslationMatrix", M_TranslationMatrix, METH_O,
     ".. function:: TranslationMatrix(vector)\n\n   A 4x4 translation matrix.\n\n"
     "   :arg vector: the translation (3D or 4D).\n   :type vector: :class:`Vector`\n"
     "   :return: a new matrix with the translation in its last row.\n"
     "   :rtype: :class:`Matrix`\n"},
    {"OrthoProjectionMatrix", M_OrthoProjectionMatrix, METH_VARARGS,
     ".. function:: OrthoProjectionMatrix(plane, size, axis)\n\n"
     "   An orthographic projection matrix.\n\n"
     "   :arg plane: \"X\", \"Y\", \"XY\", \"XZ\", \"YZ\", or \"R\" with an axis.\n"
     "   :type plane: string\n   :arg size: 2, 3 or 4.\n   :type size: int\n"
     "   :arg axis: project onto the plane normal to this vector.\n"
     "   :type axis: :class:`Vector`\n"
     "   :return: a new projection matrix.\n   :rtype: :class:`Matrix`\n"},
    {nullptr, nullptr, 0, nullptr}};

// The size of -1 tells Python that the module keeps its state in globals, here the owner table and
// the static types, so it does not support separate per-interpreter copies.
static PyModuleDef mathutils_module_def = {
    PyModuleDef_HEAD_INIT, "mathutils",
    "This module provides access to matrices, eulers, quaternions and vectors.", -1,
    mathutils_functions, nullptr, nullptr, nullptr, nullptr};

PyObject *mathutils_module_init(void)
{
  // The static types must be ready before they are published in the module. The first failure
  // stops the chain and returns null.
  if (vector_type_ready() < 0 || matrix_type_ready() < 0 || euler_color_types_ready() < 0 ||
      quaternion_type_ready() < 0) {
    return nullptr;
  }
  PyObject *mod = PyModule_Create(&mathutils_module_def);
  if (!mod) {
    return nullptr;
  }
  // The dictionary takes its own reference, as PyModule_AddObjectRef does for the types, so the
  // reference from PyModule_Create still goes to the caller.
  PyDict_SetItemString(PyImport_GetModuleDict(), "mathutils", mod);
  PyModule_AddObjectRef(mod, "Vector", reinterpret_cast<PyObject *>(&vector_Type));
  PyModule_AddObjectRef(mod, "Matrix", reinterpret_cast<PyObject *>(&matrix_Type));
  PyModule_AddObjectRef(mod, "Euler", reinterpret_cast<PyObject *>(&euler_Type));
  PyModule_AddObjectRef(mod, "Quaternion", reinterpret_cast<PyObject *>(&quaternion_Type));
  PyModule_AddObjectRef(mod, "Color", reinterpret_cast<PyObject *>(&color_Type));
  // Row views depend on this slot. Running init again finds the same table already registered and
  // gets the same number, so existing views stay valid.
  mathutils_matrix_row_slot = mathutils_owner_callbacks_register(&mathutils_matrix_row_callbacks);
  return mod;
}
