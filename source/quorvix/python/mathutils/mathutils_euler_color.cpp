/* The Euler and Color types: three floats each, an Euler with its rotation order, a Color with
 * its HSV view. */

#include "mathutils_fixed_seq.h"

#include "QVI_math_color.h"
#include "QVI_math_rotation.h"

#include <cmath>
#include <cstring>

// The cast checks nothing, so the object must already be known to be an Euler. For self the
// interpreter sees to that; the argument of make_compatible is tested with EulerObject_Check
// before it is cast.
#define EUL(o) reinterpret_cast<EulerObject *>(o)
#define COL(o) reinterpret_cast<ColorObject *>(o)

// The order is stored after math_fixed_new, which knows nothing of orders; the methods below work
// with 1 to 6. Null values give zero angles and a null type gives euler_Type. In wrap mode values
// itself becomes the storage, so it must be non-null and outlive the object.
PyObject *mathutils_euler_new(float *values, int order, int mode, PyTypeObject *type)
{
  static const float zero[3] = {0, 0, 0};
  PyObject *object = math_fixed_new(type, &euler_Type, values, 3, zero, mode);
  if (object) {
    reinterpret_cast<EulerObject *>(object)->order = static_cast<unsigned char>(order);
  }
  return object;
}

// The angles start as zeros and the binding follows; the methods below call math_refresh before
// they read them. If the allocation fails there is nothing to bind and null is returned.
PyObject *mathutils_euler_new_owned(PyObject *owner, int order, int slot, int subtype)
{
  PyObject *object = mathutils_euler_new(nullptr, order, MATHUTILS_NEW, nullptr);
  if (object) {
    math_owner_bind(object, owner, slot, subtype);
  }
  return object;
}

// The channels are stored as given: RGB is not clamped here, unlike the values passed to the HSV
// setters.
PyObject *mathutils_color_new(float *values, int mode, PyTypeObject *type)
{
  static const float zero[3] = {0, 0, 0};
  return math_fixed_new(type, &color_Type, values, 3, zero, mode);
}

PyObject *mathutils_color_new_owned(PyObject *owner, int slot, int subtype)
{
  PyObject *object = mathutils_color_new(nullptr, MATHUTILS_NEW, nullptr);
  if (object) {
    math_owner_bind(object, owner, slot, subtype);
  }
  return object;
}

// The leading 3 is the element count that the shared steps use as their bound for indexes and
// slices, so it must agree with three_len. The texts are matched to the struct fields by position
// alone, and the one holding %.200s is used as a format for the key's type name.
static const MathFixedSeqTexts euler_texts = {
    3,
    "euler[attribute]: array index out of range",
    "euler[attribute] = x: argument not a number",
    "euler[attribute] = x: array assignment index out of range\n",
    "slice steps not supported with eulers",
    "slice steps not supported with euler",
    "euler indices must be integers, not %.200s",
    "mathutils.Euler[begin:end] = []",
    "euler[begin:end] = []: size mismatch in slice assignment"};

static const MathFixedSeqTexts color_texts = {
    3,
    "color[attribute]: array index out of range",
    "color[attribute] = x: argument not a number",
    "color[attribute] = x: array assignment index out of range\n",
    "slice steps not supported with color",
    "slice steps not supported with color",
    "color indices must be integers, not %.200s",
    "mathutils.Color[begin:end] = []",
    "color[begin:end] = []: size mismatch in slice assignment"};

// Serves both types. CPython adds this length to a negative index before it calls the item slot,
// so PySequence_GetItem(e, -1) arrives there as 2.
static Py_ssize_t three_len(PyObject *)
{
  return 3;
}

/* ---- Euler ---- */

static const char *euler_order_names[7] = {"", "XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};

static PyObject *euler_new(PyTypeObject *, PyObject *args, PyObject *)
{
  PyObject *seq = nullptr;
  const char *order_text = nullptr;
  if (!PyArg_ParseTuple(args, "|Os:mathutils.Euler", &seq, &order_text)) {
    return nullptr;
  }
  // These defaults stand for arguments left out: Euler() is (0, 0, 0) in order 1, which is XYZ.
  float eul[3] = {0, 0, 0};
  int order = 1;
  if (seq && mathutils_sequence_to_floats(eul, 3, 3, seq, "mathutils.Euler()") == -1) {
    return nullptr;
  }
  if (order_text) {
    order = mathutils_euler_order_parse(order_text, "mathutils.Euler()");
    // The failure value has to be caught while order is still an int; narrowed to unsigned char it
    // would become 255.
    if (order == -1) {
      return nullptr;
    }
  }
  return mathutils_euler_new(eul, order, MATHUTILS_NEW, nullptr);
}

static PyObject *euler_item(PyObject *self, Py_ssize_t i)
{
  return math_fixed_item(self, i, euler_texts);
}
static int euler_ass_item(PyObject *self, Py_ssize_t i, PyObject *value)
{
  return math_fixed_ass_item(self, i, value, euler_texts);
}
static PyObject *euler_subscript(PyObject *self, PyObject *key)
{
  return math_fixed_subscript(self, key, euler_texts);
}
static int euler_ass_subscript(PyObject *self, PyObject *key, PyObject *value)
{
  return math_fixed_ass_subscript(self, key, value, euler_texts);
}
// One getter serves x, y and z. The closure pointer holds the element index itself, not an
// address, so it is converted back and not dereferenced. For y it is 1, and e.y takes the same
// path as the item slot with index 1.
static PyObject *euler_axis_get(PyObject *self, void *closure)
{
  return euler_item(self, Py_ssize_t(reinterpret_cast<intptr_t>(closure)));
}
// Deleting an axis arrives here as a null value, which the item setter turns into its not-a-number
// TypeError.
static int euler_axis_set(PyObject *self, PyObject *value, void *closure)
{
  return euler_ass_item(self, Py_ssize_t(reinterpret_cast<intptr_t>(closure)), value);
}

static PyObject *euler_order_get(PyObject *object, void *)
{
  EulerObject *self = EUL(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  // Entry 0 of the name table is an empty filler so that an order can index it directly, 1 giving
  // XYZ and 6 giving ZYX. An order outside that range reads as XYZ instead of reaching past the
  // seven entries.
  return PyUnicode_FromString(self->order >= 1 && self->order <= 6 ? euler_order_names[self->order] : "XYZ");
}

// A refused value leaves the order as it was, because it is stored after the last check. The
// angles are not converted, so the same three numbers stand for a different rotation afterwards.
static int euler_order_set(PyObject *object, PyObject *value, void *)
{
  EulerObject *self = EUL(object);
  Py_ssize_t size = 0;
  // A deletion, a non-string and a string that cannot be encoded as UTF-8 all end as null and
  // share one TypeError, which is why a pending encoding error is cleared first. size receives the
  // byte length for the comparison below.
  const char *text =
      value && PyUnicode_Check(value) ? PyUnicode_AsUTF8AndSize(value, &size) : nullptr;
  if (!text) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "euler.order: expected a string");
    return -1;
  }
  /* Read as a C string the order would be its text before the null, as the constructor refuses. */
  if (std::strlen(text) != size_t(size)) {
    // For XYZ followed by a null and one more letter, strlen gives 3 while size is 5.
    PyErr_SetString(PyExc_ValueError, "euler.order: embedded null character");
    return -1;
  }
  const int order = mathutils_euler_order_parse(text, "euler.order");
  if (order == -1) {
    return -1;
  }
  self->order = static_cast<unsigned char>(order);
  return math_write_back(self) ? 0 : -1;
}

// The last field of the x, y and z rows is the element index handed to the accessors. A null
// setter makes an attribute read-only. The all-null row ends the interpreter's walk, so new rows
// belong above it.
static PyGetSetDef euler_getset[] = {
    {"x", euler_axis_get, euler_axis_set, "Euler X axis in radians.\n\n:type: float", reinterpret_cast<void *>(0)},
    {"y", euler_axis_get, euler_axis_set, "Euler Y axis in radians.\n\n:type: float", reinterpret_cast<void *>(1)},
    {"z", euler_axis_get, euler_axis_set, "Euler Z axis in radians.\n\n:type: float", reinterpret_cast<void *>(2)},
    {"order", euler_order_get, euler_order_set, "Euler rotation order.\n\n:type: string in ['XYZ', 'XZY', 'YXZ', 'YZX', 'ZXY', 'ZYX']", nullptr},
    {"is_wrapped", math_is_wrapped_get, nullptr, "True when this wraps external data (read-only).\n\n:type: boolean", nullptr},
    {"_owner", math_owner_get, nullptr, "The item this is wrapping or None  (read-only).", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// Common ending of the methods that change the angles in place; data must already hold the new
// values. Success gives a new reference to the same object, so that calls can be chained.
static PyObject *euler_changed(PyObject *object)
{
  return math_write_back(EUL(object)) ? Py_NewRef(object) : nullptr;
}

// No refresh is needed because all three floats are overwritten and no older value survives.
static PyObject *euler_zero(PyObject *object, PyObject *)
{
  std::memset(EUL(object)->data, 0, sizeof(float) * 3);
  return euler_changed(object);
}

static PyObject *euler_unique(PyObject *object, PyObject *)
{
  return math_refresh(EUL(object)) ? euler_changed(object) : nullptr;
}

// Order 1 goes through the fixed XYZ routine and the other orders through the one that takes an
// order. The matrix gets its own copy of the local array, so later changes of the euler do not
// reach it.
static PyObject *euler_to_matrix(PyObject *object, PyObject *)
{
  EulerObject *self = EUL(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  float m[3][3];
  if (self->order == 1) {
    QVI_euler_to_m3(m, self->data);
  } else {
    QVI_euler_order_to_m3(m, self->data, self->order);
  }
  return mathutils_matrix_new(&m[0][0], 3, 3, MATHUTILS_NEW, nullptr);
}

// Splits by order as to_matrix does. The refresh comes before the order is tested, not just before
// the angles are read.
static PyObject *euler_to_quat(PyObject *object, PyObject *)
{
  EulerObject *self = EUL(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  float q[4];
  if (self->order == 1) {
    QVI_euler_to_quat(q, self->data);
  } else {
    QVI_euler_order_to_quat(q, self->data, self->order);
  }
  return mathutils_quaternion_new(q, MATHUTILS_NEW, nullptr);
}

// Both arguments are checked before the refresh, so a bad call leaves the angles untouched.
static PyObject *euler_rotate(PyObject *object, PyObject *args)
{
  EulerObject *self = EUL(object);
  float angle;
  const char *axis;
  if (!PyArg_ParseTuple(args, "fs:rotate", &angle, &axis)) {
    // Replaces whatever the parser raised, so a wrong count and a wrong type give the same
    // message.
    PyErr_SetString(PyExc_TypeError, "euler.rotate(): expected angle (float) and axis (x,y,z)");
    return nullptr;
  }
  // The length test has to come first: strchr also finds the terminating null, so an empty string
  // would pass the second test on its own. Case matters, and a lower-case x is refused.
  if (std::strlen(axis) != 1 || !std::strchr("XYZ", axis[0])) {
    PyErr_SetString(PyExc_TypeError, "euler.rotate(): expected axis to be 'X', 'Y' or 'Z'");
    return nullptr;
  }
  if (!math_refresh(self)) {
    return nullptr;
  }
  if (self->order == 1) {
    QVI_euler_rotate(self->data, axis[0], angle);
  } else {
    QVI_euler_order_rotate(self->data, self->order, axis[0], angle);
  }
  return euler_changed(object);
}

// METH_O hands over the argument itself, not a tuple. Both eulers are refreshed because both are
// read, but self alone is written back.
static PyObject *euler_make_compatible(PyObject *object, PyObject *value)
{
  EulerObject *self = EUL(object);
  if (!EulerObject_Check(value)) {
    PyErr_SetString(PyExc_TypeError,
                    "euler.make_compatible(euler): expected a single euler argument.");
    return nullptr;
  }
  EulerObject *other = EUL(value);
  if (!math_refresh(self) || !math_refresh(other)) {
    return nullptr;
  }
  // Angles of different orders belong to different axis sequences, so bringing one set close to
  // the other would have no meaning.
  if (self->order != other->order) {
    PyErr_SetString(PyExc_ValueError,
                    "euler.make_compatible(euler): rotation orders don't match\n");
    return nullptr;
  }
  QVI_euler_make_compatible(self->data, other->data);
  return euler_changed(object);
}

// Passing the object's own type keeps a subclass. That type's tp_alloc is called directly, so a
// subclass's __new__ and __init__ do not run. The copy is not bound to the source's owner.
static PyObject *euler_copy(PyObject *object, PyObject *)
{
  EulerObject *self = EUL(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  return mathutils_euler_new(self->data, self->order, MATHUTILS_NEW, Py_TYPE(object));
}

// The pieces are joined by literal concatenation, so each argument must be a string literal; a
// char pointer would not compile.
#define EDOC(sig, text, ret) ".. method:: " sig "\n\n   " text "\n\n   :return: " ret "\n"
// Each flag must match how its function reads the second parameter: null for METH_NOARGS, the
// object itself for METH_O, a tuple for METH_VARARGS.
static PyMethodDef euler_methods[] = {
    {"zero", euler_zero, METH_NOARGS, EDOC("zero()", "Set all angles to zero.", "this euler.\n   :rtype: :class:`Euler`")},
    {"unique", euler_unique, METH_NOARGS, EDOC("unique()", "Refresh and write back; the angles are kept.", "this euler.\n   :rtype: :class:`Euler`")},
    {"to_matrix", euler_to_matrix, METH_NOARGS, EDOC("to_matrix()", "The rotation as a 3x3 matrix.", "a new matrix.\n   :rtype: :class:`Matrix`")},
    {"to_quat", euler_to_quat, METH_NOARGS, EDOC("to_quat()", "The rotation as a quaternion.", "a new quaternion.\n   :rtype: :class:`Quaternion`")},
    {"rotate", euler_rotate, METH_VARARGS, ".. method:: rotate(angle, axis)\n\n   Rotate about an axis.\n\n   :arg angle: angle in radians.\n   :type angle: float\n   :arg axis: \"X\", \"Y\" or \"Z\".\n   :type axis: string\n   :return: this euler.\n   :rtype: :class:`Euler`\n"},
    {"make_compatible", euler_make_compatible, METH_O, ".. method:: make_compatible(other)\n\n   Move the angles by whole turns towards other's.\n\n   :arg other: an Euler of the same order.\n   :type other: :class:`Euler`\n   :return: this euler.\n   :rtype: :class:`Euler`\n"},
    {"copy", euler_copy, METH_NOARGS, EDOC("copy()", "A copy with its own values.", "a new euler.\n   :rtype: :class:`Euler`")},
    {"__copy__", euler_copy, METH_NOARGS, EDOC("__copy__()", "A copy with its own values.", "a new euler.\n   :rtype: :class:`Euler`")},
    {nullptr, nullptr, 0, nullptr}};

static PyObject *euler_richcompare(PyObject *a, PyObject *b, int op)
{
  return math_fixed_richcompare(a, b, op, &euler_Type, 3);
}

// format must hold exactly one %R, which is replaced by the repr of the tuple, as in Euler((0.0,
// 0.0, 0.0)). %R does not take over the tuple's reference, so it is released here once the text
// exists.
static PyObject *three_repr(PyObject *object, const char *format)
{
  MathWrapBase *self = reinterpret_cast<MathWrapBase *>(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  PyObject *tuple = math_floats_tuple(self->data, 3);
  PyObject *text = PyUnicode_FromFormat(format, tuple);
  Py_DECREF(tuple);
  return text;
}

static PyObject *euler_repr(PyObject *object)
{
  return three_repr(object, "Euler(%R)");
}

/* ---- Color ---- */

static PyObject *color_new(PyTypeObject *type, PyObject *args, PyObject *)
{
  // Stays black when no argument is given.
  float rgb[3] = {0, 0, 0};
  const Py_ssize_t n = PyTuple_GET_SIZE(args);
  if (n > 1) {
    PyErr_SetString(PyExc_TypeError, "mathutils.Color(): more then a single arg given");
    return nullptr;
  }
  if (n == 1 &&
      mathutils_sequence_to_floats(rgb, 3, 3, PyTuple_GET_ITEM(args, 0), "mathutils.Color()") == -1) {
    return nullptr;
  }
  // type is handed on, so calling a Color subclass yields an instance of that subclass.
  return mathutils_color_new(rgb, MATHUTILS_NEW, type);
}

static PyObject *color_item(PyObject *self, Py_ssize_t i)
{
  return math_fixed_item(self, i, color_texts);
}
static int color_ass_item(PyObject *self, Py_ssize_t i, PyObject *value)
{
  return math_fixed_ass_item(self, i, value, color_texts);
}
static PyObject *color_subscript(PyObject *self, PyObject *key)
{
  return math_fixed_subscript(self, key, color_texts);
}
static int color_ass_subscript(PyObject *self, PyObject *key, PyObject *value)
{
  return math_fixed_ass_subscript(self, key, value, color_texts);
}
static PyObject *color_channel_get(PyObject *self, void *closure)
{
  return color_item(self, Py_ssize_t(reinterpret_cast<intptr_t>(closure)));
}
static int color_channel_set(PyObject *self, PyObject *value, void *closure)
{
  return color_ass_item(self, Py_ssize_t(reinterpret_cast<intptr_t>(closure)), value);
}

// The object must be refreshed by the caller. HSV is not stored anywhere; it is derived from the
// RGB floats at each use.
static void color_hsv_of(const ColorObject *self, float hsv[3])
{
  QVI_color_rgb_to_hsv(self->data[0], self->data[1], self->data[2], &hsv[0], &hsv[1], &hsv[2]);
}

// Values are cut off, not wrapped round: a hue of 1.2 becomes 1.0 and not 0.2, and -0.1 becomes 0.
static float clamp01(float f)
{
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// The closure indexes the derived triple without a check, so the table must keep it within 0 to 2.
static PyObject *color_hsv_channel_get(PyObject *object, void *closure)
{
  ColorObject *self = COL(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  float hsv[3];
  color_hsv_of(self, hsv);
  return PyFloat_FromDouble(hsv[reinterpret_cast<intptr_t>(closure)]);
}

// One component is changed by a round trip: RGB to HSV, replace, and back to RGB. The refresh is
// needed because the other two components come from the present color. Since RGB alone is kept, a
// hue set on a grey color is lost: with saturation 0 each hue gives the same grey.
static int color_hsv_channel_set(PyObject *object, PyObject *value, void *closure)
{
  ColorObject *self = COL(object);
  // -1.0 is also what PyFloat_AsDouble returns on failure, so a real -1.0 is told apart by the
  // absence of a pending error. It is then clamped to 0.
  const double d = value ? PyFloat_AsDouble(value) : -1.0;
  if (!value || (d == -1.0 && PyErr_Occurred())) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "color.h/s/v = value: argument not a number");
    return -1;
  }
  if (!math_refresh(self)) {
    return -1;
  }
  float hsv[3];
  color_hsv_of(self, hsv);
  hsv[reinterpret_cast<intptr_t>(closure)] = clamp01(float(d));
  QVI_color_hsv_to_rgb(hsv[0], hsv[1], hsv[2], &self->data[0], &self->data[1], &self->data[2]);
  return math_write_back(self) ? 0 : -1;
}

static PyObject *color_hsv_get(PyObject *object, void *)
{
  ColorObject *self = COL(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  float hsv[3];
  color_hsv_of(self, hsv);
  return math_floats_tuple(hsv, 3);
}

// Unlike the single components this needs no refresh, because the three new values replace the
// whole color. They are parsed into a local array, so a bad sequence leaves the channels alone.
static int color_hsv_set(PyObject *object, PyObject *value, void *)
{
  ColorObject *self = COL(object);
  float hsv[3];
  if (!value || mathutils_sequence_to_floats(hsv, 3, 3, value, "mathutils.Color.hsv = value") == -1) {
    // On a deletion the parser was not called and no error is set yet; otherwise the parser's own
    // error stands.
    if (!value) {
      PyErr_SetString(PyExc_TypeError, "mathutils.Color.hsv = value: cannot delete");
    }
    return -1;
  }
  for (float &f : hsv) {
    f = clamp01(f);
  }
  QVI_color_hsv_to_rgb(hsv[0], hsv[1], hsv[2], &self->data[0], &self->data[1], &self->data[2]);
  return math_write_back(self) ? 0 : -1;
}

// The closures start again at 0 for h, s and v. They index the stored floats for r, g and b but
// the derived triple for h, s and v, so each closure goes with its accessor pair.
static PyGetSetDef color_getset[] = {
    {"r", color_channel_get, color_channel_set, "Red color channel.\n\n:type: float", reinterpret_cast<void *>(0)},
    {"g", color_channel_get, color_channel_set, "Green color channel.\n\n:type: float", reinterpret_cast<void *>(1)},
    {"b", color_channel_get, color_channel_set, "Blue color channel.\n\n:type: float", reinterpret_cast<void *>(2)},
    {"h", color_hsv_channel_get, color_hsv_channel_set, "HSV Hue component in [0, 1].\n\n:type: float", reinterpret_cast<void *>(0)},
    {"s", color_hsv_channel_get, color_hsv_channel_set, "HSV Saturation component in [0, 1].\n\n:type: float", reinterpret_cast<void *>(1)},
    {"v", color_hsv_channel_get, color_hsv_channel_set, "HSV Value component in [0, 1].\n\n:type: float", reinterpret_cast<void *>(2)},
    {"hsv", color_hsv_get, color_hsv_set, "HSV Values in [0, 1].\n\n:type: float triplet", nullptr},
    {"is_wrapped", math_is_wrapped_get, nullptr, "True when this wraps external data (read-only).\n\n:type: boolean", nullptr},
    {"_owner", math_owner_get, nullptr, "The item this is wrapping or None  (read-only).", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

static PyObject *color_copy(PyObject *object, PyObject *)
{
  ColorObject *self = COL(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  return mathutils_color_new(self->data, MATHUTILS_NEW, Py_TYPE(object));
}

static PyMethodDef color_methods[] = {
    {"copy", color_copy, METH_NOARGS, ".. method:: copy()\n\n   A copy with its own values.\n\n   :return: a new color.\n   :rtype: :class:`Color`\n"},
    {"__copy__", color_copy, METH_NOARGS, ".. method:: __copy__()\n\n   A copy with its own values.\n\n   :return: a new color.\n   :rtype: :class:`Color`\n"},
    {nullptr, nullptr, 0, nullptr}};

// The stored RGB floats are compared, with no HSV conversion.
static PyObject *color_richcompare(PyObject *a, PyObject *b, int op)
{
  return math_fixed_richcompare(a, b, op, &color_Type, 3);
}

static PyObject *color_repr(PyObject *object)
{
  return three_repr(object, "Color(%R)");
}

// The types keep pointers to these tables, so they need static lifetime; math_type_fill receives
// them empty.
static PySequenceMethods euler_as_sequence = {}, color_as_sequence = {};
static PyMappingMethods euler_as_mapping = {}, color_as_mapping = {};
PyTypeObject euler_Type;
PyTypeObject color_Type;

// Filling comes before PyType_Ready, which builds the type's attributes from the slots, methods
// and getset tables. An entry added to those tables later would not appear as an attribute.
int euler_color_types_ready(void)
{
  if (euler_Type.tp_flags & Py_TPFLAGS_READY) {
    return 0;
  }
  math_type_fill(&euler_Type, "euler", sizeof(EulerObject),
                 "This object gives access to Eulers in the program.",
                 &euler_as_sequence, &euler_as_mapping,
                 {.len = three_len,
                  .item = euler_item,
                  .ass_item = euler_ass_item,
                  .subscript = euler_subscript,
                  .ass_subscript = euler_ass_subscript,
                  .repr = euler_repr,
                  .richcompare = euler_richcompare,
                  .methods = euler_methods,
                  .getset = euler_getset,
                  .tp_new = euler_new});
  math_type_fill(&color_Type, "color", sizeof(ColorObject),
                 "This object gives access to Colors in the program.",
                 &color_as_sequence, &color_as_mapping,
                 {.len = three_len,
                  .item = color_item,
                  .ass_item = color_ass_item,
                  .subscript = color_subscript,
                  .ass_subscript = color_ass_subscript,
                  .repr = color_repr,
                  .richcompare = color_richcompare,
                  .methods = color_methods,
                  .getset = color_getset,
                  .tp_new = color_new});
  if (PyType_Ready(&euler_Type) < 0) {
    return -1;
  }
  return PyType_Ready(&color_Type);
}
