/* Math views of float-array properties: a location reads as a Vector, a rotation as an Euler or
 * Quaternion, a colour as a Color, a 3x3 or 4x4 float array as a Matrix, each mirroring the
 * property through the bridge's two owner-callback tables. The owner is a small record of the
 * pointer and the property; it marks itself gone when the owning data block is freed. */

#include "qpy_intern.h"

#include "mathutils.h"

#include "RNA_access.h"

#include <cstring>

namespace
{

// Python object standing behind one view. It holds its own copy of the pointer, so the caller's
// may go out of scope, and the embedded link is where the freed mark arrives that live_owner tests
// before each access.
struct QPy_MathOwner {
  PyObject_HEAD
  PointerRNA ptr;
  PropertyRNA *prop;
  QPy_OwnerLink owner;
};

PyTypeObject qpy_math_owner_Type;

// The link sits inside the record itself, so it has to be taken off before tp_free releases the
// memory; otherwise whatever tracks the link would be left pointing into freed memory.
void math_owner_dealloc(PyObject *object)
{
  QPy_MathOwner *self = reinterpret_cast<QPy_MathOwner *>(object);
  qpy_owner_link_remove(&self->owner);
  Py_TYPE(object)->tp_free(object);
}

PyObject *math_owner_repr(PyObject *object)
{
  QPy_MathOwner *self = reinterpret_cast<QPy_MathOwner *>(object);
  // A pointer without a struct type prints an empty name before the dot instead of passing null
  // on.
  return PyUnicode_FromFormat("<qpy_prop_array, %s.%s>",
                              self->ptr.type ? RNA_struct_identifier_get(self->ptr.type) : "",
                              RNA_property_identifier_get(self->prop));
}

// Fills in the zero-initialised static type on first use. The ready flag turns later calls into a
// successful no-op, so the fields are never rewritten on a type already in use.
int math_owner_type_ready(void)
{
  PyTypeObject &t = qpy_math_owner_Type;
  if (t.tp_flags & Py_TPFLAGS_READY) {
    return 0;
  }
  // The static object starts with a reference count of zero because no head initialiser is used,
  // so it gets its one reference here.
  Py_SET_REFCNT(&t, 1);
  t.tp_name = "qpy_prop_array";
  t.tp_basicsize = sizeof(QPy_MathOwner);
  t.tp_dealloc = math_owner_dealloc;
  t.tp_repr = math_owner_repr;
  t.tp_flags = Py_TPFLAGS_DEFAULT;
  t.tp_doc = "The float-array property a math view mirrors.";
  return PyType_Ready(&t);
}

/* The live owner record, or null when its property or data block is gone. */
QPy_MathOwner *live_owner(MathWrapBase *math)
{
  // The owner is cast unchecked: only views created by pyrna_math_view, whose owner is a
  // QPy_MathOwner, may use the two callback tables of this namespace.
  QPy_MathOwner *self = reinterpret_cast<QPy_MathOwner *>(math->owner);
  if (!self || !self->prop || self->owner.freed) {
    return nullptr;
  }
  /* The caller says the value is out of reach in its own words. */
  if (qpy_thread_refused("mathutils")) {
    // The refusal's error is dropped, so a null result means the same for a refused thread as for
    // freed data, and the callbacks just return 0.
    PyErr_Clear();
    return nullptr;
  }
  return self;
}

/* Euler views take the struct's rotation order when it has one in 1..6. */
int struct_rotation_mode(PointerRNA *ptr, PropertyRNA **r_prop)
{
  // The property found is handed back even when the result is 0, and it may then be null or not an
  // enum. Callers may use it only after a non-zero mode.
  PropertyRNA *mode = RNA_struct_lookup_property(ptr, "rotation_mode");
  *r_prop = mode;
  if (!mode || RNA_property_value_type(mode) != PROP_ENUM) {
    return 0;
  }
  const int value = RNA_property_enum_read(ptr, mode);
  // Anything outside 1..6 becomes 0, meaning no Euler order: a stored 3 gives 3, while 0, 7 or -1
  // all give 0.
  return value >= 1 && value <= 6 ? value : 0;
}

// Tells whether the view can still be used, without reading or writing any value.
int array_check(MathWrapBase *math, int)
{
  return live_owner(math) != nullptr;
}

// Refreshes the wrapper's whole data array from the property. For Euler views the order is
// refreshed as well, since it lives in a separate property and can change independently of the
// angles.
int array_read(MathWrapBase *math, int subtype)
{
  QPy_MathOwner *self = live_owner(math);
  if (!self) {
    return 0;
  }
  RNA_property_float_read_array(&self->ptr, self->prop, math->data);
  // Colour and matrix views carry subtype 0 too, so the type test is what makes the cast to
  // EulerObject valid.
  if (subtype == 0 && EulerObject_Check(reinterpret_cast<PyObject *>(math))) {
    PropertyRNA *mode_prop;
    const int mode = struct_rotation_mode(&self->ptr, &mode_prop);
    if (mode) {
      reinterpret_cast<EulerObject *>(math)->order = static_cast<unsigned char>(mode);
    }
  }
  return 1;
}

// Number of floats held by the wrapper. Vectors and matrices carry their size, so a 4x4 matrix
// gives 16; quaternions are fixed at 4, and Eulers and colours, the remaining kinds, at 3.
int math_length(MathWrapBase *math)
{
  PyObject *o = reinterpret_cast<PyObject *>(math);
  if (VectorObject_Check(o)) {
    return reinterpret_cast<VectorObject *>(math)->size;
  }
  if (MatrixObject_Check(o)) {
    const MatrixObject *m = reinterpret_cast<MatrixObject *>(math);
    return m->row_count * int(m->col_count);
  }
  return QuaternionObject_Check(o) ? 4 : 3;
}

/* The wrapper's values clamped into the property's range; with a NaN among them nothing is
 * written, the wrapper gets the property's values back and the error is set. */
bool values_to_range(QPy_MathOwner *self, MathWrapBase *math, int n)
{
  for (int i = 0; i < n; i++) {
    // Each value is replaced in place by its clamped form, so on success the wrapper shows exactly
    // what is about to be stored.
    if (pyrna_float_for_property(&self->ptr, self->prop, math->data[i], &math->data[i], "") ==
        -1) {
      // The whole array is read back, not just the failing entry, because earlier entries may
      // already have been clamped. If entry 2 of 3 fails, 0 and 1 are restored as well.
      RNA_property_float_read_array(&self->ptr, self->prop, math->data);
      return false;
    }
  }
  return true;
}

// Writes all values, then runs the property's update. Range checking comes first, so a rejected
// value leaves the property untouched and triggers no update.
int array_write(MathWrapBase *math, int subtype)
{
  QPy_MathOwner *self = live_owner(math);
  if (!self) {
    return 0;
  }
  if (!values_to_range(self, math, math_length(math))) {
    return 0;
  }
  RNA_property_float_write_array(&self->ptr, self->prop, math->data);
  bContext *C = qpy_current_context_get();
  RNA_property_update_in_context(C, &self->ptr, self->prop);
  if (subtype == 0 && EulerObject_Check(reinterpret_cast<PyObject *>(math))) {
    PropertyRNA *mode_prop;
    const int mode = struct_rotation_mode(&self->ptr, &mode_prop);
    const int order = reinterpret_cast<EulerObject *>(math)->order;
    // The order is written only when the struct already uses an Euler order and the wrapper's
    // differs. With a mode of 0 the struct keeps its setting, and an equal order causes no second
    // update.
    if (mode && mode != order) {
      RNA_property_enum_write(&self->ptr, mode_prop, order);
      RNA_property_update_in_context(C, &self->ptr, mode_prop);
    }
  }
  return 1;
}

// Refreshes one component only; the other entries of the wrapper keep their last values, and an
// Euler's order is not looked at.
int array_read_index(MathWrapBase *math, int, int index)
{
  QPy_MathOwner *self = live_owner(math);
  if (!self) {
    return 0;
  }
  math->data[index] = RNA_property_float_get_index(&self->ptr, self->prop, index);
  return 1;
}

int array_write_index(MathWrapBase *math, int, int index)
{
  QPy_MathOwner *self = live_owner(math);
  if (!self) {
    return 0;
  }
  if (pyrna_float_for_property(&self->ptr, self->prop, math->data[index], &math->data[index],
                               "") == -1) {
    // Only this component went through the converter, so restoring it alone brings the wrapper
    // back in line with the property.
    math->data[index] = RNA_property_float_get_index(&self->ptr, self->prop, index);
    return 0;
  }
  RNA_property_float_write_index(&self->ptr, self->prop, index, math->data[index]);
  RNA_property_update_in_context(qpy_current_context_get(), &self->ptr, self->prop);
  return 1;
}

int matrix_read(MathWrapBase *math, int subtype)
{
  return array_read(math, subtype);
}

// Same sequence as array_write without the rotation order step, which concerns Euler views only.
int matrix_write(MathWrapBase *math, int)
{
  QPy_MathOwner *self = live_owner(math);
  if (!self) {
    return 0;
  }
  if (!values_to_range(self, math, math_length(math))) {
    return 0;
  }
  RNA_property_float_write_array(&self->ptr, self->prop, math->data);
  RNA_property_update_in_context(qpy_current_context_get(), &self->ptr, self->prop);
  return 1;
}

// Slot order is check, read, write, read one, write one. The matrix table leaves the last two
// null, so it offers whole-array access only.
MathOwnerCallbacks qpy_array_callbacks = {array_check, array_read, array_write, array_read_index,
                                          array_write_index};
MathOwnerCallbacks qpy_matrix_callbacks = {array_check, matrix_read, matrix_write, nullptr,
                                           nullptr};
// Stay at -1 until registration; pyrna_math_view declines to make views while the array slot is
// negative.
int qpy_array_slot = -1, qpy_matrix_slot = -1;

enum MathViewKind { VIEW_NONE, VIEW_VECTOR, VIEW_MATRIX, VIEW_EULER, VIEW_QUAT, VIEW_COLOR };

// Picks the math type from subtype and length together, VIEW_NONE meaning the property is no math
// value. The lengths accepted here are what the fixed sizes in pyrna_math_view rely on, 16 being
// the largest.
MathViewKind view_kind(PointerRNA *ptr, PropertyRNA *prop, int *r_length)
{
  if (RNA_property_value_type(prop) != PROP_FLOAT || !RNA_property_is_array(prop) ||
      (RNA_property_flags_get(prop) & PF_DYNAMIC_LENGTH)) {
    return VIEW_NONE;
  }
  int dims[3];
  const int totdim = RNA_property_array_dims(ptr, prop, dims);
  const int length = RNA_property_array_count(ptr, prop);
  const int subtype = RNA_property_value_subtype(prop);
  *r_length = length;
  // An array of more than one dimension is accepted only as a matrix; a vector or colour view has
  // no place for rows.
  if (totdim > 1 && subtype != PROP_MATRIX) {
    return VIEW_NONE;
  }
  switch (subtype) {
    case PROP_COLOR:
      return length == 3 ? VIEW_COLOR : VIEW_NONE;
    case PROP_DIRECTION:
    case PROP_XYZ:
    case PROP_TRANSLATION:
    // The two flags combined match no single enumerator, so the label is built from integers.
    case int(PROP_XYZ) | int(PROP_UNIT_LENGTH):
    case PROP_VELOCITY:
    case PROP_ACCELERATION:
      return length >= 2 && length <= 4 ? VIEW_VECTOR : VIEW_NONE;
    case PROP_MATRIX:
      return length == 16 || length == 9 ? VIEW_MATRIX : VIEW_NONE;
    case PROP_EULER:
    case PROP_QUATERNION:
      // Length decides here, not which of the two subtypes is set: three floats become an Euler
      // and four a quaternion.
      return length == 3 ? VIEW_EULER : (length == 4 ? VIEW_QUAT : VIEW_NONE);
    default:
      return VIEW_NONE;
  }
}

} // namespace

int qpy_math_views_register(void)
{
  if (math_owner_type_ready() < 0) {
    return -1;
  }
  qpy_array_slot = mathutils_owner_callbacks_register(&qpy_array_callbacks);
  qpy_matrix_slot = mathutils_owner_callbacks_register(&qpy_matrix_callbacks);
  return qpy_array_slot < 0 || qpy_matrix_slot < 0 ? -1 : 0;
}

// Returns null without setting an error when the property has no math form, so callers must tell
// that apart from a failed allocation by checking for a Python error.
PyObject *pyrna_math_view(PointerRNA *ptr, PropertyRNA *prop)
{
  int length = 0;
  const MathViewKind kind = view_kind(ptr, prop, &length);
  if (kind == VIEW_NONE || qpy_array_slot < 0) {
    return nullptr;
  }
  if (RNA_property_flags_get(prop) & PF_BY_VALUE) {
    /* Thick properties: a math value with its own copy. */
    float values[16];
    // Sixteen floats are enough because view_kind lets nothing longer than a 4x4 matrix through.
    RNA_property_float_read_array(ptr, prop, values);
    switch (kind) {
      case VIEW_VECTOR:
        return mathutils_vector_new(values, length, MATHUTILS_NEW, nullptr);
      case VIEW_MATRIX:
        return mathutils_matrix_new(values, length == 16 ? 4 : 3, length == 16 ? 4 : 3,
                                    MATHUTILS_NEW, nullptr);
      case VIEW_EULER: {
        PropertyRNA *mode_prop;
        const int mode = struct_rotation_mode(ptr, &mode_prop);
        // No callback will refresh this copy, so the rotation order has to be settled now; 1 is
        // used when the struct gives none.
        return mathutils_euler_new(values, mode ? mode : 1, MATHUTILS_NEW, nullptr);
      }
      case VIEW_QUAT:
        return mathutils_quaternion_new(values, MATHUTILS_NEW, nullptr);
      case VIEW_COLOR:
        return mathutils_color_new(values, MATHUTILS_NEW, nullptr);
      case VIEW_NONE:
        break;
    }
    return nullptr;
  }
  QPy_MathOwner *owner = PyObject_New(QPy_MathOwner, &qpy_math_owner_Type);
  if (!owner) {
    return nullptr;
  }
  owner->ptr = *ptr;
  owner->prop = prop;
  // PyObject_New initialises only the object header, so the link must be cleared before it is
  // added; freed would otherwise hold an arbitrary value.
  std::memset(&owner->owner, 0, sizeof(owner->owner));
  qpy_owner_link_add(&owner->owner, ptr->owner_id, ptr->data, prop);
  PyObject *o = reinterpret_cast<PyObject *>(owner);
  PyObject *view = nullptr;
  switch (kind) {
    case VIEW_VECTOR:
      // The last argument comes back to the callbacks as subtype: 1 for vectors, 2 for quaternions
      // and 0 for the rest, where array_read and array_write look for an Euler.
      view = mathutils_vector_new_owned(o, length, qpy_array_slot, 1);
      break;
    case VIEW_MATRIX:
      view = mathutils_matrix_new_owned(o, length == 16 ? 4 : 3, length == 16 ? 4 : 3,
                                        qpy_matrix_slot, 0);
      break;
    case VIEW_EULER:
      // The order 1 is a starting value; array_read replaces it with the struct's own order when
      // there is one.
      view = mathutils_euler_new_owned(o, 1, qpy_array_slot, 0);
      break;
    case VIEW_QUAT:
      view = mathutils_quaternion_new_owned(o, qpy_array_slot, 2);
      break;
    case VIEW_COLOR:
      view = mathutils_color_new_owned(o, qpy_array_slot, 0);
      break;
    case VIEW_NONE:
      break;
  }
  Py_DECREF(o); /* the view holds its own reference */
  return view;
}
