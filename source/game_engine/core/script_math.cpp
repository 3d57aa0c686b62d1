/*
 * Converts between script values and the engine's double-precision vectors, quaternions and
 * matrices. Towards scripts, numbers are narrowed to float and packed into new mathutils objects,
 * or a vector is linked to an owner object. From scripts, read_sequence() and read_columns() check
 * sizes and items and gather the numbers in scratch storage, which is copied out once the whole
 * read has succeeded. A failed read returns false and leaves the output as it was.
 * DV_ScriptToOrientation() chooses among these readers by the value's length.
 */
#include "DV_ScriptMath.h"
#include "PyObjectPlus.h"

#include "mathutils.h"

#include <cmath>

namespace
{

void size_error(Py_ssize_t size, int expected)
{
  PyErr_Format(PyExc_AttributeError, "error setting vector, %d args, should be %d", int(size),
               expected);
}

/* Items of a sequence as doubles, into a scratch array the caller copies out on success. */
bool sequence_items(PyObject *value, Py_ssize_t count, int expected, double *scratch)
{
  if (count != expected) {
    size_error(count, expected);
    return false;
  }
  bool failed = false;
  for (int i = 0; i < expected; i++) {
    PyObject *item = PySequence_GetItem(value, i);
    // PyFloat_AsDouble() uses -1.0 as its error mark, yet it is also a valid item: (1.0, -1.0,
    // 0.0) passes because no error is pending. A missing item gets the same number as filler.
    scratch[i] = item != nullptr ? PyFloat_AsDouble(item) : -1.0;
    Py_XDECREF(item);
    if (item == nullptr || (scratch[i] == -1.0 && PyErr_Occurred())) {
      failed = true;
    }
  }
  if (failed) {
    PyErr_SetString(PyExc_AttributeError, "one or more of the items in the sequence was not a float");
    return false;
  }
  return true;
}

// Reads the data directly, so the caller must run math_refresh() first, as read_sequence() does.
bool math_floats(MathWrapBase *math, int size, int expected, double *scratch)
{
  if (size != expected) {
    size_error(size, expected);
    return false;
  }
  for (int i = 0; i < expected; i++) {
    scratch[i] = math->data[i];
  }
  return true;
}

// n must not exceed 4, the size of scratch; the callers pass 2, 3 or 4. The mathutils types are
// read straight from their float data, other sequences item by item.
bool read_sequence(PyObject *value, int n, double *out)
{
  double scratch[4];
  bool ok;
  if (VectorObject_Check(value)) {
    VectorObject *vec = reinterpret_cast<VectorObject *>(value);
    if (!math_refresh(vec)) {
      return false;
    }
    ok = math_floats(vec, vec->size, n, scratch);
  }
  else if (QuaternionObject_Check(value)) {
    if (!math_refresh(reinterpret_cast<MathWrapBase *>(value))) {
      return false;
    }
    ok = math_floats(reinterpret_cast<MathWrapBase *>(value), 4, n, scratch);
  }
  else if (EulerObject_Check(value)) {
    if (!math_refresh(reinterpret_cast<MathWrapBase *>(value))) {
      return false;
    }
    ok = math_floats(reinterpret_cast<MathWrapBase *>(value), 3, n, scratch);
  }
  else if (PyTuple_Check(value)) {
    ok = sequence_items(value, PyTuple_GET_SIZE(value), n, scratch);
  }
  else if (PyObjectPlus::IsGameType(Py_TYPE(value))) {
    // Game types are refused here even if they would pass the PySequence_Check() test that
    // follows.
    PyErr_SetString(PyExc_AttributeError, "expected a sequence type");
    return false;
  }
  else if (!PySequence_Check(value)) {
    PyErr_Format(PyExc_AttributeError, "not a sequence type, expected a sequence of numbers size %d", n);
    return false;
  }
  else {
    const Py_ssize_t count = PySequence_Size(value);
    // A failed length call gives -1. Its error is dropped, and since -1 never equals n,
    // sequence_items() reports a wrong size instead.
    if (count < 0) {
      PyErr_Clear();
    }
    ok = sequence_items(value, count, n, scratch);
  }
  if (ok) {
    for (int i = 0; i < n; i++) {
      out[i] = scratch[i];
    }
  }
  return ok;
}

/* An n x n matrix, item i of value giving column i; columns[i][j] is row j of column i. */
bool read_columns(PyObject *value, int n, double columns[4][4])
{
  bool ok = PySequence_Check(value) && !PyObjectPlus::IsGameType(Py_TYPE(value)) &&
            PySequence_Size(value) == n;
  // Once ok is false both loops stop, so no further item is fetched while an error is pending.
  // With n at 3, the fourth entries of columns stay unset.
  for (int i = 0; ok && i < n; i++) {
    PyObject *column = PySequence_GetItem(value, i);
    ok = column != nullptr && PySequence_Check(column) && PySequence_Size(column) == n;
    for (int j = 0; ok && j < n; j++) {
      PyObject *item = PySequence_GetItem(column, j);
      columns[i][j] = item != nullptr ? PyFloat_AsDouble(item) : -1.0;
      ok = item != nullptr && !(columns[i][j] == -1.0 && PyErr_Occurred());
      Py_XDECREF(item);
    }
    Py_XDECREF(column);
  }
  if (!ok) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "could not be converted to a matrix (sequence of sequences)");
  }
  return ok;
}

} // namespace

// The values are laid out column after column: mat[r][c] goes to index c * 4 + r, so mat[0][3]
// lands in values[12] and mat[3][0] in values[3].
PyObject *DV_Matrix4ToScript(const MT_Mat4 &mat)
{
  float values[16];
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      values[c * 4 + r] = float(mat[r][c]);
    }
  }
  return mathutils_matrix_new(values, 4, 4, MATHUTILS_NEW, nullptr);
}

PyObject *DV_Matrix3ToScript(const MT_Mat3 &mat)
{
  float values[9];
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      values[c * 3 + r] = float(mat[r][c]);
    }
  }
  return mathutils_matrix_new(values, 3, 3, MATHUTILS_NEW, nullptr);
}

PyObject *DV_Vector3ToScript(const double vec[3])
{
  // Narrowing to float costs digits: 0.1 reaches the script as about 0.1000000015.
  float values[3] = {float(vec[0]), float(vec[1]), float(vec[2])};
  return mathutils_vector_new(values, 3, MATHUTILS_NEW, nullptr);
}

PyObject *DV_Vector2ToScript(const double vec[2])
{
  float values[2] = {float(vec[0]), float(vec[1])};
  return mathutils_vector_new(values, 2, MATHUTILS_NEW, nullptr);
}

PyObject *DV_LinkedVector(PyObjectPlus *object, int size, int slot, int subtype)
{
  PyObject *owner = object->SharedProxy();
  if (owner == nullptr) {
    return nullptr;
  }
  PyObject *vector = mathutils_vector_new_owned(owner, size, slot, subtype);
  // Gives back the reference from SharedProxy() whether or not the vector was made. A vector that
  // was made has to hold its own reference to the owner.
  Py_DECREF(owner);
  return vector;
}

bool DV_PySequenceToVector3(PyObject *value, double out[3])
{
  return read_sequence(value, 3, out);
}

bool DV_ScriptToVector2(PyObject *value, double out[2])
{
  return read_sequence(value, 2, out);
}

bool DV_ScriptToVector4(PyObject *value, double out[4])
{
  return read_sequence(value, 4, out);
}

bool DV_ScriptToQuaternion(PyObject *value, MT_Quaternion &out)
{
  double wxyz[4];
  if (!DV_ScriptToVector4(value, wxyz)) {
    return false;
  }
  // Scripts give w first, while MT_Quaternion takes it last: the identity (1, 0, 0, 0) becomes
  // MT_Quaternion(0, 0, 0, 1).
  out = MT_Quaternion(wxyz[1], wxyz[2], wxyz[3], wxyz[0]);
  return true;
}

bool DV_ScriptToMatrix3(PyObject *value, MT_Mat3 &out)
{
  double columns[4][4];
  if (!read_columns(value, 3, columns)) {
    return false;
  }
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      out[r][c] = columns[c][r];
    }
  }
  return true;
}

bool DV_ScriptToMatrix4(PyObject *value, MT_Mat4 &out)
{
  double columns[4][4];
  if (!read_columns(value, 4, columns)) {
    return false;
  }
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      out[r][c] = columns[c][r];
    }
  }
  return true;
}

// Length 4 is read as a quaternion only; length 3 may be Euler angles or a 3x3 matrix; other
// lengths fail. Whatever went wrong earlier, the caller sees one TypeError that starts with
// prefix.
bool DV_ScriptToOrientation(PyObject *value, MT_Mat3 &out, const char *prefix)
{
  const Py_ssize_t size = PySequence_Check(value) ? PySequence_Size(value) : -1;
  if (size < 0) {
    PyErr_Clear();
  }
  if (size == 4) {
    MT_Quaternion q;
    if (DV_ScriptToQuaternion(value, q)) {
      out = MT_Mat3(q);
      return true;
    }
  }
  else if (size == 3) {
    double angles[3];
    if (DV_PySequenceToVector3(value, angles)) {
      const double ci = std::cos(angles[0]), si = std::sin(angles[0]);
      const double cj = std::cos(angles[1]), sj = std::sin(angles[1]);
      const double ch = std::cos(angles[2]), sh = std::sin(angles[2]);
      // Angles are in radians and turn about X, then Y, then Z. For (0, 0, pi/2), ch is 0 and sh
      // is 1, so the second argument is -1 and the fourth is 1: the X axis turns onto Y.
      out.setValue(cj * ch, sj * si * ch - sh * ci, sj * ci * ch + si * sh,
                   cj * sh, sj * si * sh + ch * ci, sj * ci * sh - ch * si,
                   -sj, cj * si, cj * ci);
      return true;
    }
    // A matrix has sequences as items, so the Euler read fails on it. That error must go before
    // the next attempt, or read_columns() would take a valid -1.0 for a failure.
    PyErr_Clear();
    if (DV_ScriptToMatrix3(value, out)) {
      return true;
    }
  }
  PyErr_Clear();
  PyErr_Format(PyExc_TypeError,
               "%s, could not set the orientation from a 3x3 matrix, quaternion or euler sequence",
               prefix);
  return false;
}
