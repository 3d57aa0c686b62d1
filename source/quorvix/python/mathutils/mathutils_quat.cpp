/* The Quaternion type: w, x, y, z. */

#include "mathutils_fixed_seq.h"

#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include <cmath>
#include <cstring>

// Implements a Python type that holds four floats in w, x, y, z order. Indexing, slicing,
// comparison and allocation go to shared fixed-length helpers, while most of the rotation maths
// goes to the QVI functions. Operations call math_refresh before touching the components and give
// up with nullptr if it fails. Methods that edit in place then finish through quat_changed, which
// writes the values back and returns the same object; arithmetic and conversions build a separate
// result. quaternion_type_ready connects the slot tables to the type object. The QUAT cast checks
// nothing, so the object's type must be established before it is used.
#define QUAT(o) reinterpret_cast<QuaternionObject *>(o)

PyObject *mathutils_quaternion_new(float *values, int mode, PyTypeObject *type)
{
  // The scalar part comes first, so the identity is 1 followed by three zeros. The property
  // indices and the loops below rely on the same order.
  static const float identity[4] = {1, 0, 0, 0};
  return math_fixed_new(type, &quaternion_Type, values, 4, identity, mode);
}

// Creates the quaternion without initial values and then ties it to its owner. Slot and subtype
// are handed on untouched to math_owner_bind. Binding is skipped when creation fails, so the
// caller gets nullptr with no half-bound object.
PyObject *mathutils_quaternion_new_owned(PyObject *owner, int slot, int subtype)
{
  PyObject *object = mathutils_quaternion_new(nullptr, MATHUTILS_NEW, nullptr);
  if (object) {
    math_owner_bind(object, owner, slot, subtype);
  }
  return object;
}

// Length and message texts shared by the four item and subscript wrappers below. The entries are
// positional, so their order has to follow the fields of MathFixedSeqTexts. The leading 4 must
// agree with quat_len.
static const MathFixedSeqTexts quat_texts = {
    4,
    "quaternion[attribute]: array index out of range\n",
    "quaternion[index] = x: index argument not a number\n",
    "quaternion[attribute] = x: array assignment index out of range\n",
    "slice steps not supported with quaternions",
    "slice steps not supported with quaternion",
    "quaternion indices must be integers, not %.200s",
    "mathutils.Quaternion[begin:end] = []",
    "quaternion[begin:end] = []: size mismatch in slice assignment"};

// The number of positional arguments picks the form: one is a sequence of four components, two are
// a three-component axis followed by an angle. The format string caps the count at two, so no
// further case is needed.
static PyObject *quat_new(PyTypeObject *, PyObject *args, PyObject *)
{
  PyObject *seq = nullptr;
  float angle = 0.0f;
  if (!PyArg_ParseTuple(args, "|Of:mathutils.Quaternion", &seq, &angle)) {
    return nullptr;
  }
  float q[4] = {0, 0, 0, 0};
  if (PyTuple_GET_SIZE(args) == 1) {
    if (mathutils_sequence_to_floats(q, 4, 4, seq, "mathutils.Quaternion()") == -1) {
      return nullptr;
    }
  } else if (PyTuple_GET_SIZE(args) == 2) {
    float axis[3];
    // Exactly three floats are required here, unlike the four of the single-argument form, because
    // the angle arrives separately.
    if (mathutils_sequence_to_floats(axis, 3, 3, seq, "mathutils.Quaternion()") == -1) {
      return nullptr;
    }
    QVI_axis_angle_to_quat(q, axis, angle);
  }
  return mathutils_quaternion_new(q, MATHUTILS_NEW, nullptr);
}

static Py_ssize_t quat_len(PyObject *)
{
  return 4;
}
static PyObject *quat_item(PyObject *self, Py_ssize_t i)
{
  return math_fixed_item(self, i, quat_texts);
}
static int quat_ass_item(PyObject *self, Py_ssize_t i, PyObject *value)
{
  return math_fixed_ass_item(self, i, value, quat_texts);
}
static PyObject *quat_subscript(PyObject *self, PyObject *key)
{
  return math_fixed_subscript(self, key, quat_texts);
}
static int quat_ass_subscript(PyObject *self, PyObject *key, PyObject *value)
{
  return math_fixed_ass_subscript(self, key, value, quat_texts);
}

// One getter serves w, x, y and z. The closure pointer is not an address but the component index
// stored as an integer, so y arrives as 2 and reads the third float through quat_item.
static PyObject *quat_axis_get(PyObject *self, void *closure)
{
  return quat_item(self, Py_ssize_t(reinterpret_cast<intptr_t>(closure)));
}
static int quat_axis_set(PyObject *self, PyObject *value, void *closure)
{
  return quat_ass_item(self, Py_ssize_t(reinterpret_cast<intptr_t>(closure)), value);
}

// Euclidean length over all four components, computed afresh on each access. For (1, 2, 2, 4) the
// squares add up to 25 and the result is 5.
static PyObject *quat_magnitude_get(PyObject *object, void *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  const float *q = self->data;
  return PyFloat_FromDouble(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]));
}

// Rotation angle in radians, taken as twice the arc cosine of the stored w. Nothing is normalized
// first, so the result is meaningful as a rotation angle only for a unit quaternion.
static PyObject *quat_angle_get(PyObject *object, void *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  const float w = self->data[0];
  // acos is undefined outside -1 to 1, and rounding can push w slightly past either end, so both
  // ends are answered directly: w of 1 or more gives 0, and w of -1 or less gives two pi. In
  // between, w = 0.5 gives about 2.094.
  const float angle = w <= -1.0f ? 2.0f * 3.1415927f : (w >= 1.0f ? 0.0f : 2.0f * std::acos(w));
  return PyFloat_FromDouble(angle);
}

static PyObject *quat_axis_vector_get(PyObject *object, void *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  // Works on a local copy, so normalizing the vector part leaves the quaternion itself unchanged.
  float v[3] = {self->data[1], self->data[2], self->data[3]};
  QVI_v3_normalize(v);
  // Without any rotation the vector part has no direction. If all three components are within 10
  // float steps of zero, x is set to 1 so that callers still receive a usable axis: the identity
  // reports (1, 0, 0).
  if (mathutils_floats_equal_ulps(v[0], 0.0f, 10) && mathutils_floats_equal_ulps(v[1], 0.0f, 10) &&
      mathutils_floats_equal_ulps(v[2], 0.0f, 10)) {
    v[0] = 1.0f;
  }
  return mathutils_vector_new(v, 3, MATHUTILS_NEW, nullptr);
}

// The closure numbers 0 to 3 index straight into data and must keep the w, x, y, z order. Entries
// with a null setter are read-only from Python, and the all-null row ends the table.
static PyGetSetDef quat_getset[] = {
    {"w", quat_axis_get, quat_axis_set, "Quaternion W value.\n\n:type: float", reinterpret_cast<void *>(0)},
    {"x", quat_axis_get, quat_axis_set, "Quaternion X axis.\n\n:type: float", reinterpret_cast<void *>(1)},
    {"y", quat_axis_get, quat_axis_set, "Quaternion Y axis.\n\n:type: float", reinterpret_cast<void *>(2)},
    {"z", quat_axis_get, quat_axis_set, "Quaternion Z axis.\n\n:type: float", reinterpret_cast<void *>(3)},
    {"magnitude", quat_magnitude_get, nullptr, "Size of the quaternion (readonly).\n\n:type: float", nullptr},
    {"angle", quat_angle_get, nullptr, "angle of the quaternion (readonly).\n\n:type: float", nullptr},
    {"axis", quat_axis_vector_get, nullptr, "quaternion axis as a vector (readonly).\n\n:type: :class:`Vector`", nullptr},
    {"is_wrapped", math_is_wrapped_get, nullptr, "True when this wraps external data (read-only).\n\n:type: boolean", nullptr},
    {"_owner", math_owner_get, nullptr, "The item this is wrapping or None  (read-only).", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// Common ending of the in-place methods, to be called after data has been edited. On success it
// returns a new reference to the same object, as Python expects of a method result, which lets
// calls be chained. A failed write-back turns into nullptr.
static PyObject *quat_changed(PyObject *object)
{
  return math_write_back(QUAT(object)) ? Py_NewRef(object) : nullptr;
}

static PyObject *quat_identity(PyObject *object, PyObject *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  self->data[0] = 1.0f;
  self->data[1] = self->data[2] = self->data[3] = 0.0f;
  return quat_changed(object);
}

// Flips w as well as the vector part. For a unit quaternion the result still describes the same
// rotation, unlike conjugate, which reverses it.
static PyObject *quat_negate(PyObject *object, PyObject *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  for (int i = 0; i < 4; i++) {
    self->data[i] = -self->data[i];
  }
  return quat_changed(object);
}

static PyObject *quat_conjugate(PyObject *object, PyObject *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  // Starts at 1 to leave w alone: (1, 2, 3, 4) becomes (1, -2, -3, -4). For a unit quaternion this
  // equals the inverse.
  for (int i = 1; i < 4; i++) {
    self->data[i] = -self->data[i];
  }
  return quat_changed(object);
}

static PyObject *quat_inverse(PyObject *object, PyObject *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  QVI_quat_invert(self->data);
  return quat_changed(object);
}

static PyObject *quat_normalize(PyObject *object, PyObject *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  QVI_quat_normalize(self->data);
  return quat_changed(object);
}

static PyObject *quat_to_euler(PyObject *object, PyObject *args)
{
  QuaternionObject *self = QUAT(object);
  const char *order_text = nullptr;
  EulerObject *compat = nullptr;
  // Both arguments are optional and positional, so an Euler to stay close to can only be given
  // after an order string. The parsed pointers are borrowed from the argument tuple and need no
  // release.
  if (!PyArg_ParseTuple(args, "|sO!:to_euler", &order_text, &euler_Type, &compat)) {
    return nullptr;
  }
  if (!math_refresh(self)) {
    return nullptr;
  }
  // Order 1 applies when no text is given, and it also selects the conversion functions that take
  // no order argument. A parse result of -1 means failure.
  int order = 1;
  if (order_text) {
    order = mathutils_euler_order_parse(order_text, "Matrix.to_euler()");
    if (order == -1) {
      return nullptr;
    }
  }
  float eul[3];
  if (compat) {
    if (!math_refresh(compat)) {
      return nullptr;
    }
    // The nearest-angle conversions take a matrix rather than a quaternion, so this branch goes
    // through a 3x3 matrix first. Several angle triples can describe one rotation; compat's angles
    // steer which one is chosen.
    float m[3][3];
    QVI_quat_to_m3(m, self->data);
    if (order == 1) {
      QVI_m3_to_euler_nearest(eul, compat->data, m);
    } else {
      QVI_m3_to_euler_order_nearest(eul, compat->data, short(order), m);
    }
  } else if (order == 1) {
    QVI_quat_to_euler(eul, self->data);
  } else {
    QVI_quat_to_euler_order(eul, short(order), self->data);
  }
  return mathutils_euler_new(eul, order, MATHUTILS_NEW, nullptr);
}

static PyObject *quat_to_matrix(PyObject *object, PyObject *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  float m[3][3];
  QVI_quat_to_m3(m, self->data);
  return mathutils_matrix_new(&m[0][0], 3, 3, MATHUTILS_NEW, nullptr);
}

// Shared entry check for cross, dot and difference. The type test comes before the cast because
// QUAT would accept any object. Both operands are refreshed here, so callers can read self->data
// and the returned data at once. The result is the value argument itself, with no added reference,
// or nullptr on failure.
static QuaternionObject *quat_other(QuaternionObject *self, PyObject *value, const char *message)
{
  if (!QuaternionObject_Check(value)) {
    PyErr_SetString(PyExc_TypeError, message);
    return nullptr;
  }
  QuaternionObject *other = QUAT(value);
  return math_refresh(self) && math_refresh(other) ? other : nullptr;
}

static PyObject *quat_cross(PyObject *object, PyObject *value)
{
  QuaternionObject *self = QUAT(object);
  QuaternionObject *other = quat_other(self, value, "quat.cross(value): expected a quaternion argument");
  if (!other) {
    return nullptr;
  }
  float q[4];
  // Quaternion multiplication depends on operand order: self is the left factor and the argument
  // the right one.
  QVI_quat_mul(q, self->data, other->data);
  return mathutils_quaternion_new(q, MATHUTILS_NEW, nullptr);
}

static PyObject *quat_dot(PyObject *object, PyObject *value)
{
  QuaternionObject *self = QUAT(object);
  QuaternionObject *other = quat_other(self, value, "quat.dot(value): expected a quaternion argument");
  if (!other) {
    return nullptr;
  }
  const float *a = self->data, *b = other->data;
  return PyFloat_FromDouble(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
}

// Computes the inverse of self times other, so a non-zero quaternion compared with itself yields
// the identity.
static PyObject *quat_difference(PyObject *object, PyObject *value)
{
  QuaternionObject *self = QUAT(object);
  QuaternionObject *other = quat_other(self, value, "quat.difference(value): expected a quaternion argument");
  if (!other) {
    return nullptr;
  }
  const float *a = self->data;
  // Despite its name this is the squared length, which is the divisor that turns a conjugate into
  // an inverse. For (2, 0, 0, 0) it is 4, making inv (0.5, 0, 0, 0). A zero length skips the
  // division and leaves the conjugate as it is.
  const float len = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3];
  float inv[4] = {a[0], -a[1], -a[2], -a[3]};
  if (len != 0.0f) {
    for (float &f : inv) {
      f /= len;
    }
  }
  float q[4];
  QVI_quat_mul(q, inv, other->data);
  return mathutils_quaternion_new(q, MATHUTILS_NEW, nullptr);
}

static PyObject *quat_slerp(PyObject *object, PyObject *args)
{
  QuaternionObject *self = QUAT(object);
  QuaternionObject *other = nullptr;
  float fac;
  if (!PyArg_ParseTuple(args, "O!f:slerp", &quaternion_Type, &other, &fac)) {
    // Replaces whatever error the argument parser raised with one uniform message.
    PyErr_SetString(PyExc_TypeError, "quat.slerp(): expected Quaternion types and float");
    return nullptr;
  }
  if (!math_refresh(self) || !math_refresh(other)) {
    return nullptr;
  }
  // Both ends are allowed, so 0.0 and 1.0 pass, while anything beyond them raises AttributeError
  // instead of being clamped.
  if (fac > 1.0f || fac < 0.0f) {
    PyErr_SetString(PyExc_AttributeError,
                    "quat.slerp(): interpolation factor must be between 0.0 and 1.0");
    return nullptr;
  }
  float q[4];
  QVI_quat_slerp(q, self->data, other->data, fac);
  return mathutils_quaternion_new(q, MATHUTILS_NEW, nullptr);
}

static PyObject *quat_copy(PyObject *object, PyObject *)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  // Passes on the object's own type, where the other operations pass nullptr, so that a copy can
  // keep a subclass. No owner is bound to the copy.
  return mathutils_quaternion_new(self->data, MATHUTILS_NEW, Py_TYPE(object));
}

// Joins adjacent string literals at compile time, so every argument must itself be a literal. The
// ret text also carries the rtype line.
#define QDOC(sig, text, ret) ".. method:: " sig "\n\n   " text "\n\n   :return: " ret "\n"
// METH_O entries receive their single argument directly, while METH_VARARGS entries get a tuple to
// parse. The __copy__ entry lets Python's copy.copy use the same function as copy.
static PyMethodDef quat_methods[] = {
    {"identity", quat_identity, METH_NOARGS, QDOC("identity()", "Set to the identity.", "this quaternion.\n   :rtype: :class:`Quaternion`")},
    {"negate", quat_negate, METH_NOARGS, QDOC("negate()", "Negate all four values.", "this quaternion.\n   :rtype: :class:`Quaternion`")},
    {"conjugate", quat_conjugate, METH_NOARGS, QDOC("conjugate()", "Negate the vector part.", "this quaternion.\n   :rtype: :class:`Quaternion`")},
    {"inverse", quat_inverse, METH_NOARGS, QDOC("inverse()", "Invert in place.", "this quaternion.\n   :rtype: :class:`Quaternion`")},
    {"normalize", quat_normalize, METH_NOARGS, QDOC("normalize()", "Normalize to unit length.", "this quaternion.\n   :rtype: :class:`Quaternion`")},
    {"to_euler", quat_to_euler, METH_VARARGS, ".. method:: to_euler(order, euler_compat)\n\n   The rotation as an Euler.\n\n   :arg order: \"XYZ\" (default) .. \"ZYX\".\n   :type order: string\n   :arg euler_compat: the Euler to stay close to.\n   :type euler_compat: :class:`Euler`\n   :return: a new Euler.\n   :rtype: :class:`Euler`\n"},
    {"to_matrix", quat_to_matrix, METH_NOARGS, QDOC("to_matrix()", "The rotation as a 3x3 matrix.", "a new matrix.\n   :rtype: :class:`Matrix`")},
    {"cross", quat_cross, METH_O, ".. method:: cross(other)\n\n   The Hamilton product.\n\n   :arg other: the second quaternion.\n   :type other: :class:`Quaternion`\n   :return: a new quaternion.\n   :rtype: :class:`Quaternion`\n"},
    {"dot", quat_dot, METH_O, ".. method:: dot(other)\n\n   The dot product.\n\n   :arg other: the second quaternion.\n   :type other: :class:`Quaternion`\n   :return: the dot product.\n   :rtype: float\n"},
    {"difference", quat_difference, METH_O, ".. method:: difference(other)\n\n   The rotation from this quaternion to other.\n\n   :arg other: the second quaternion.\n   :type other: :class:`Quaternion`\n   :return: a new quaternion.\n   :rtype: :class:`Quaternion`\n"},
    {"slerp", quat_slerp, METH_VARARGS, ".. method:: slerp(other, factor)\n\n   Spherical interpolation.\n\n   :arg other: the second quaternion.\n   :type other: :class:`Quaternion`\n   :arg factor: 0.0 to 1.0.\n   :type factor: float\n   :return: a new quaternion.\n   :rtype: :class:`Quaternion`\n"},
    {"copy", quat_copy, METH_NOARGS, QDOC("copy()", "A copy with its own values.", "a new quaternion.\n   :rtype: :class:`Quaternion`")},
    {"__copy__", quat_copy, METH_NOARGS, QDOC("__copy__()", "A copy with its own values.", "a new quaternion.\n   :rtype: :class:`Quaternion`")},
    {nullptr, nullptr, 0, nullptr}};

// Component-wise sum or difference, chosen by sub. Python may call a number slot with the
// quaternion on either side, so both operands are checked before any cast. A mismatch raises at
// once rather than returning NotImplemented, so Python does not go on to try the other operand's
// type.
static PyObject *quat_add_sub(PyObject *a, PyObject *b, bool sub)
{
  if (!QuaternionObject_Check(a) || !QuaternionObject_Check(b)) {
    PyErr_SetString(PyExc_AttributeError,
                    "Quaternion addition: arguments not valid for this operation....\n");
    return nullptr;
  }
  if (!math_refresh(QUAT(a)) || !math_refresh(QUAT(b))) {
    return nullptr;
  }
  float q[4];
  for (int i = 0; i < 4; i++) {
    q[i] = sub ? QUAT(a)->data[i] - QUAT(b)->data[i] : QUAT(a)->data[i] + QUAT(b)->data[i];
  }
  return mathutils_quaternion_new(q, MATHUTILS_NEW, nullptr);
}

static PyObject *quat_add(PyObject *a, PyObject *b)
{
  return quat_add_sub(a, b, false);
}
static PyObject *quat_sub(PyObject *a, PyObject *b)
{
  return quat_add_sub(a, b, true);
}


// Reads data without refreshing, so the caller must have done that already, as quat_mul does. Each
// product is formed in double and narrowed to float only when stored.
static PyObject *quat_scaled(QuaternionObject *q, double f)
{
  float r[4];
  for (int i = 0; i < 4; i++) {
    r[i] = float(q->data[i] * f);
  }
  return mathutils_quaternion_new(r, MATHUTILS_NEW, nullptr);
}

// The meaning of * depends on the operands: two quaternions give their dot product as a float,
// quaternion times 3D vector rotates the vector, and a number on either side scales. The Hamilton
// product is available only as cross.
static PyObject *quat_mul(PyObject *a, PyObject *b)
{
  const bool qa = QuaternionObject_Check(a), qb = QuaternionObject_Check(b);
  // Refreshes only the operands that really are quaternions, since the other one may be a number
  // or a vector.
  if ((qa && !math_refresh(QUAT(a))) || (qb && !math_refresh(QUAT(b)))) {
    return nullptr;
  }
  if (qa && qb) {
    const float *x = QUAT(a)->data, *y = QUAT(b)->data;
    return PyFloat_FromDouble(x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3]);
  }
  double f;
  if (qa) {
    if (VectorObject_Check(b)) {
      if (reinterpret_cast<VectorObject *>(b)->size != 3) {
        PyErr_SetString(PyExc_TypeError,
                        "Quaternion multiplication: only 3D vector rotations currently supported\n");
        return nullptr;
      }
      return mathutils_quat_rotate_vector(a, b);
    }
    if (!math_number_of(b, &f)) {
      PyErr_SetString(PyExc_TypeError,
                      "Quaternion multiplication: arguments not acceptable for this operation\n");
      return nullptr;
    }
    return quat_scaled(QUAT(a), f);
  }
  // Reached when only the right operand is a quaternion, as in 2.0 * q. The left side must then be
  // a number.
  if (!math_number_of(a, &f)) {
    PyErr_SetString(PyExc_TypeError,
                    "Quaternion multiplication: val * quat, val is not an acceptable type");
    return nullptr;
  }
  return quat_scaled(QUAT(b), f);
}

static PyObject *quat_richcompare(PyObject *a, PyObject *b, int op)
{
  return math_fixed_richcompare(a, b, op, &quaternion_Type, 4);
}

static PyObject *quat_repr(PyObject *object)
{
  QuaternionObject *self = QUAT(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  // The nested parentheses of the output, Quaternion((w, x, y, z)), match the one-sequence form
  // accepted by quat_new. %R does not take over the tuple's reference, so it is released
  // afterwards.
  PyObject *tuple = math_floats_tuple(self->data, 4);
  PyObject *text = PyUnicode_FromFormat("Quaternion(%R)", tuple);
  Py_DECREF(tuple);
  return text;
}

// The type object keeps pointers to these tables, so they need static storage. They start out
// zeroed, and a slot left null means the operation is not provided.
static PySequenceMethods quat_as_sequence = {};
static PyMappingMethods quat_as_mapping = {};
static PyNumberMethods quat_as_number = {};
PyTypeObject quaternion_Type;

// Must succeed before the type is used. Later calls see the ready flag and return 0 without
// touching the slots again; otherwise the result is that of PyType_Ready, -1 on failure.
int quaternion_type_ready(void)
{
  if (quaternion_Type.tp_flags & Py_TPFLAGS_READY) {
    return 0;
  }
  // No in-place slots are set here, so q += r falls back to quat_add and binds the name to a new
  // quaternion instead of editing the old one.
  quat_as_number.nb_add = quat_add;
  quat_as_number.nb_subtract = quat_sub;
  quat_as_number.nb_multiply = quat_mul;
  quaternion_Type.tp_as_number = &quat_as_number;
  math_type_fill(&quaternion_Type, "quaternion", sizeof(QuaternionObject),
                 "This object gives access to Quaternions in the program.",
                 &quat_as_sequence, &quat_as_mapping,
                 {.len = quat_len,
                  .item = quat_item,
                  .ass_item = quat_ass_item,
                  .subscript = quat_subscript,
                  .ass_subscript = quat_ass_subscript,
                  .repr = quat_repr,
                  .richcompare = quat_richcompare,
                  .methods = quat_methods,
                  .getset = quat_getset,
                  .tp_new = quat_new});
  // Comes last because PyType_Ready derives the Python-level methods, such as __add__, from the
  // slots already filled in.
  return PyType_Ready(&quaternion_Type);
}
