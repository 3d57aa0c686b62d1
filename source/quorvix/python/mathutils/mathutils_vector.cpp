/* The Vector type: 2 to 4 floats with swizzles, arithmetic and the vector methods. */

#include "mathutils_intern.h"

#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include <cmath>
#include <cstring>

// Implements a Python extension type holding two to four floats, which may sit in memory of its
// own, in memory supplied by a caller, or in an object linked to an owner. The usual path of an
// operation is to check types and sizes, call math_refresh, compute in a local array of four
// floats, and then either return a new object or store the values and call math_write_back. When
// math_refresh or math_write_back reports failure, the operation returns an error. The function
// tables are joined to the type in vector_type_ready, which has to run before Python can use it.
static VectorObject *vector_alloc(PyTypeObject *type)
{
  return reinterpret_cast<VectorObject *>((type ? type : &vector_Type)->tp_alloc(type ? type : &vector_Type, 0));
}

// Central constructor that the other creation paths end in. MATHUTILS_WRAP makes the object point
// straight at values, so that memory must outlive the object; other modes allocate a buffer and
// copy. A null type falls back to vector_Type, while passing a type lets a subclass get instances
// of itself.
PyObject *mathutils_vector_new(float *values, int size, int mode, PyTypeObject *type)
{
  // The local float[4] arrays across the type rely on this limit, since loops run up to size
  // without checking it again.
  if (size < 2 || size > 4) {
    return nullptr;
  }
  float *data = values;
  if (mode != MATHUTILS_WRAP) {
    data = math_floats_alloc(size, "vector(): problem allocating pointer space\n");
    if (!data) {
      return nullptr;
    }
    // Null values ask for defaults instead of a copy: zeros, with the fourth element set to 1 when
    // there is one. A size of 4 therefore gives (0, 0, 0, 1) and a size of 3 gives (0, 0, 0).
    if (values) {
      std::memcpy(data, values, sizeof(float) * size);
    } else {
      std::memset(data, 0, sizeof(float) * size);
      if (size == 4) {
        data[3] = 1.0f;
      }
    }
  }
  VectorObject *self = vector_alloc(type);
  if (!self) {
    // Release the buffer only if it was allocated above. In wrap mode data still belongs to the
    // caller and must survive this failure.
    if (mode != MATHUTILS_WRAP) {
      PyMem_Free(data);
    }
    return nullptr;
  }
  // Any mode other than wrap is stored as MATHUTILS_NEW, so later tests of the wrapped field see
  // just two states.
  math_base_init(self, data, mode == MATHUTILS_WRAP ? MATHUTILS_WRAP : MATHUTILS_NEW);
  self->size = static_cast<unsigned char>(size);
  return reinterpret_cast<PyObject *>(self);
}

// Builds a vector linked to another Python object. The floats start at the constructor's defaults,
// and the owner, slot and subtype record where the vector belongs.
PyObject *mathutils_vector_new_owned(PyObject *owner, int size, int slot, int subtype)
{
  PyObject *object = mathutils_vector_new(nullptr, size, MATHUTILS_NEW, nullptr);
  if (object) {
    VectorObject *self = reinterpret_cast<VectorObject *>(object);
    // The vector holds its own reference, so the owner cannot be destroyed while the vector still
    // points at it.
    self->owner = Py_NewRef(owner);
    self->owner_slot = static_cast<unsigned char>(slot);
    self->owner_subtype = static_cast<unsigned char>(subtype);
  }
  return object;
}

// Python-level construction. No argument gives a 3D zero vector, and a single sequence decides the
// size by its length, so Vector((1, 2)) is 2D. Separate numbers, as in Vector(1, 2, 3), are
// rejected.
static PyObject *vector_new(PyTypeObject *type, PyObject *args, PyObject *)
{
  float values[4] = {0, 0, 0, 0};
  int size = 3;
  const Py_ssize_t n = PyTuple_GET_SIZE(args);
  if (n == 1) {
    // The converter is given the bounds 2 and 4, and its return value becomes the size. A result
    // of -1 means failure, and null is passed on to Python.
    size = mathutils_sequence_to_floats(values, 2, 4, PyTuple_GET_ITEM(args, 0),
                                        "mathutils.Vector()");
    if (size == -1) {
      return nullptr;
    }
  } else if (n > 1) {
    PyErr_SetString(PyExc_TypeError, "mathutils.Vector(): more then a single arg given");
    return nullptr;
  }
  return mathutils_vector_new(values, size, MATHUTILS_NEW, type);
}

// An unchecked cast. Use it on self arguments, whose type Python guarantees, or after
// VectorObject_Check has passed.
#define VEC(o) reinterpret_cast<VectorObject *>(o)

// Does not refresh, so the caller must do that first or the copy takes stale floats.
static PyObject *vector_copy_of(VectorObject *self, PyTypeObject *type)
{
  return mathutils_vector_new(self->data, self->size, MATHUTILS_NEW, type);
}

/* ---- sequence protocol ---- */

static Py_ssize_t vector_len(PyObject *self)
{
  return VEC(self)->size;
}

// Reads one element for both indexing and the x, y, z, w attributes. Because the attributes pass
// through here, asking a 2D vector for z raises IndexError, not AttributeError.
static PyObject *vector_item(PyObject *object, Py_ssize_t i)
{
  VectorObject *self = VEC(object);
  if (i < 0 || i >= self->size) {
    PyErr_SetString(PyExc_IndexError, "vector[index]: out of range\n");
    return nullptr;
  }
  // Only the requested element is refreshed, and the bounds test comes first so that the index
  // handed on is valid.
  if (!math_refresh_index(self, int(i))) {
    return nullptr;
  }
  return PyFloat_FromDouble(self->data[i]);
}

// Writes one element. A null value is how Python requests deletion, and it is refused with the
// same TypeError as a value that is not a number.
static int vector_ass_item(PyObject *object, Py_ssize_t i, PyObject *value)
{
  VectorObject *self = VEC(object);
  // PyFloat_AsDouble returns -1.0 both for a real -1.0 and for a failure, so PyErr_Occurred has to
  // tell them apart. Assigning -1.0 is therefore accepted.
  const double d = value ? PyFloat_AsDouble(value) : -1.0;
  if (!value || (d == -1.0 && PyErr_Occurred())) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "vector[index] = x: index argument not a number\n");
    return -1;
  }
  if (i < 0 || i >= self->size) {
    PyErr_SetString(PyExc_IndexError, "vector[index] = x: assignment index out of range\n");
    return -1;
  }
  self->data[i] = float(d);
  // Just this element is written back; the other elements were not refreshed here and may be out
  // of date.
  return math_write_back_index(self, int(i)) ? 0 : -1;
}

// Returns the selected elements as a plain Python list rather than a vector, so one-element and
// empty ranges are possible even though a vector needs at least two.
static PyObject *vector_slice(VectorObject *self, Py_ssize_t begin, Py_ssize_t end)
{
  if (!math_refresh(self)) {
    return nullptr;
  }
  // Clamp both ends into 0 to size, then pull begin down to end if they cross. For size 3, the
  // range 2 to 9 becomes 2 to 3 and yields one element, while 5 to 1 becomes 1 to 1 and yields
  // none.
  begin = begin < 0 ? 0 : (begin > self->size ? self->size : begin);
  end = end < 0 ? 0 : (end > self->size ? self->size : end);
  if (begin > end) {
    begin = end;
  }
  PyObject *list = PyList_New(end - begin);
  for (Py_ssize_t i = begin; i < end; i++) {
    PyList_SET_ITEM(list, i - begin, PyFloat_FromDouble(self->data[i]));
  }
  return list;
}

// Replaces a range of elements without changing the vector's size. All elements are refreshed
// first because the whole vector is written back at the end, including those outside the range.
static int vector_ass_slice(VectorObject *self, Py_ssize_t begin, Py_ssize_t end, PyObject *seq)
{
  if (!math_refresh(self)) {
    return -1;
  }
  begin = begin < 0 ? 0 : (begin > self->size ? self->size : begin);
  end = end < 0 ? 0 : (end > self->size ? self->size : end);
  if (begin > end) {
    begin = end;
  }
  const Py_ssize_t n = seq ? PySequence_Size(seq) : -1;
  // After clamping, end - begin is at least 0, so the -1 that stands for a deletion or an
  // unreadable length can never match. Both cases therefore end in this error, and any earlier
  // exception is cleared to make room for it.
  if (n != end - begin) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError,
                    "vector[begin:end] = []: size mismatch in slice assignment\n");
    return -1;
  }
  // Convert everything into a local array before touching data, so a bad item halfway leaves the
  // vector's values as they were. The length test above keeps n at 4 or less.
  float values[4];
  for (Py_ssize_t i = 0; i < n; i++) {
    PyObject *item = PySequence_GetItem(seq, i);
    if (!item) {
      PyErr_SetString(PyExc_RuntimeError, "vector[begin:end] = []: unable to read sequence\n");
      return -1;
    }
    const double d = PyFloat_AsDouble(item);
    // PySequence_GetItem returned a new reference; it is dropped before the error test so that
    // both outcomes release it.
    Py_DECREF(item);
    if (d == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError,
                      "vector[begin:end] = []: sequence argument not a number\n");
      return -1;
    }
    values[i] = float(d);
  }
  std::memcpy(self->data + begin, values, sizeof(float) * size_t(n));
  return math_write_back(self) ? 0 : -1;
}

// Sorts the key into index or slice with math_key_parse and forwards to the matching reader. An
// unsupported key gets its TypeError here; a result matching no case falls through to null.
static PyObject *vector_subscript(PyObject *object, PyObject *key)
{
  VectorObject *self = VEC(object);
  Py_ssize_t begin = 0, end = 0, step = 1;
  switch (math_key_parse(key, self->size, &begin, &end, &step)) {
    case MATH_KEY_INDEX:
      return vector_item(object, begin);
    case MATH_KEY_SLICE:
      if (step != 1) {
        PyErr_SetString(PyExc_TypeError, "slice steps not supported with vectors");
        return nullptr;
      }
      // An empty slice needs no element values, so it returns at once without a refresh.
      return begin == end ? PyList_New(0) : vector_slice(self, begin, end);
    case MATH_KEY_OTHER:
      PyErr_Format(PyExc_TypeError, "vector indices must be integers, not %.200s",
                   Py_TYPE(key)->tp_name);
      break;
  }
  return nullptr;
}

// Assignment counterpart of vector_subscript. Deletion arrives with a null value, which the two
// functions called here turn into a TypeError.
static int vector_ass_subscript(PyObject *object, PyObject *key, PyObject *value)
{
  VectorObject *self = VEC(object);
  Py_ssize_t begin = 0, end = 0, step = 1;
  switch (math_key_parse(key, self->size, &begin, &end, &step)) {
    case MATH_KEY_INDEX:
      return vector_ass_item(object, begin, value);
    case MATH_KEY_SLICE:
      if (step != 1) {
        PyErr_SetString(PyExc_TypeError, "slice steps not supported with vectors");
        return -1;
      }
      // An empty range is not cut short as it is when reading: vector_ass_slice still has to check
      // that the assigned sequence is empty too.
      return vector_ass_slice(self, begin, end, value);
    case MATH_KEY_OTHER:
      PyErr_Format(PyExc_TypeError, "vector indices must be integers, not %.200s",
                   Py_TYPE(key)->tp_name);
      break;
  }
  return -1;
}

/* ---- attributes ---- */

static PyObject *vector_axis_get(PyObject *self, void *closure)
{
  // The closure carries the element number itself, stored in the pointer by vector_getset_fill,
  // and is never dereferenced.
  return vector_item(self, Py_ssize_t(reinterpret_cast<intptr_t>(closure)));
}

static int vector_axis_set(PyObject *self, PyObject *value, void *closure)
{
  return vector_ass_item(self, Py_ssize_t(reinterpret_cast<intptr_t>(closure)), value);
}

// Square root of the sum of squares, taken from data as it stands; callers refresh beforehand.
static double vector_length_of(const VectorObject *self)
{
  double sum = 0.0;
  for (int i = 0; i < self->size; i++) {
    // The product is formed in double. An element of 1e20 squares to 1e40, which would overflow a
    // float.
    sum += double(self->data[i]) * self->data[i];
  }
  return std::sqrt(sum);
}

static PyObject *vector_length_get(PyObject *object, void *)
{
  VectorObject *self = VEC(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  return PyFloat_FromDouble(vector_length_of(self));
}

// Rescales the vector to the given length while keeping its direction. Negative lengths are
// refused and zero clears every element.
static int vector_length_set(PyObject *object, PyObject *value, void *)
{
  VectorObject *self = VEC(object);
  if (!math_refresh(self)) {
    return -1;
  }
  const double param = value ? PyFloat_AsDouble(value) : -1.0;
  if (!value || (param == -1.0 && PyErr_Occurred())) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "length must be set to a number");
    return -1;
  }
  if (param < 0.0) {
    PyErr_SetString(PyExc_TypeError, "cannot set a vectors length to a negative value");
    return -1;
  }
  // Zero is handled apart because it needs no direction, so it also works for a vector that is
  // already zero.
  if (param == 0.0) {
    std::memset(self->data, 0, sizeof(float) * self->size);
  } else {
    const double dot = vector_length_of(self);
    // A zero vector has no direction to scale along and stays zero, and a vector already at the
    // target length is left alone. Otherwise (3, 4) set to length 10 has dot 5 and f 2, giving (6,
    // 8).
    if (dot != 0.0 && dot != param) {
      const double f = param / dot;
      for (int i = 0; i < self->size; i++) {
        self->data[i] = float(self->data[i] * f);
      }
    }
  }
  return math_write_back(self) ? 0 : -1;
}

// Builds a new vector from the axes packed in the closure, so changing the result does not change
// this vector. The result has the same Python type as the source.
static PyObject *vector_swizzle_get(PyObject *object, void *closure)
{
  VectorObject *self = VEC(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  unsigned key = unsigned(reinterpret_cast<uintptr_t>(closure));
  float values[4];
  int count = 0;
  // Each axis takes three bits: the low two hold its number and the bit worth 4 says that an axis
  // is present, which separates x, number 0, from the end. The key 52 yields axis 0, shifts to 6,
  // yields axis 2, and shifts to 0, which stops the loop: that is xz.
  while (key & 4) {
    const unsigned axis = key & 3;
    // The attribute table is shared by vectors of every size, so an axis such as w can only be
    // rejected here, once the actual size is known.
    if (axis >= self->size) {
      PyErr_SetString(PyExc_AttributeError, "Error: vector does not have specified axis.");
      return nullptr;
    }
    values[count++] = self->data[axis];
    key >>= 3;
  }
  return mathutils_vector_new(values, count, MATHUTILS_NEW, Py_TYPE(object));
}

// Assigns to several axes at once, from one number or from a sequence with as many values as the
// swizzle has letters. The table gives this setter only to swizzles without repeated letters, so
// each value has its own destination.
static int vector_swizzle_set(PyObject *object, PyObject *value, void *closure)
{
  VectorObject *self = VEC(object);
  if (!math_refresh(self)) {
    return -1;
  }
  unsigned axes[4];
  int count = 0;
  // The axes are decoded and checked before any value is read or stored, so a missing axis leaves
  // the elements unmodified.
  for (unsigned key = unsigned(reinterpret_cast<uintptr_t>(closure)); key & 4; key >>= 3) {
    axes[count] = key & 3;
    if (axes[count] >= self->size) {
      PyErr_SetString(PyExc_AttributeError, "Error: vector does not have specified axis.\n");
      return -1;
    }
    count++;
  }
  float values[4];
  // One number is spread over all named axes, so v.xy = 2 sets both to 2. Objects that act as both
  // number and sequence take the sequence branch.
  if (value && PyNumber_Check(value) && !PySequence_Check(value)) {
    const double d = PyFloat_AsDouble(value);
    if (d == -1.0 && PyErr_Occurred()) {
      return -1;
    }
    for (int i = 0; i < count; i++) {
      values[i] = float(d);
    }
  } else {
    const int n = value ? mathutils_sequence_to_floats(values, 2, 4, value,
                                                       "mathutils.Vector.**** = swizzle assignment")
                        : -1;
    if (n == -1) {
      // For a null value no conversion was attempted, so no exception is set yet and one must be
      // raised here.
      if (!value) {
        PyErr_SetString(PyExc_TypeError, "cannot delete a swizzle attribute");
      }
      return -1;
    }
    if (n != count) {
      PyErr_SetString(PyExc_AttributeError, "Error: vector size does not match swizzle.\n");
      return -1;
    }
  }
  // Storing from values rather than from the source object keeps self-assignment right: with v =
  // (1, 2, 3), v.zyx = v gives (3, 2, 1) because no source element is overwritten before it is
  // read.
  for (int i = 0; i < count; i++) {
    self->data[axes[i]] = values[i];
  }
  return math_write_back(self) ? 0 : -1;
}

/* 8 plain attributes, 336 swizzles and the end mark. */
static PyGetSetDef vector_getset[8 + 336 + 1];
// The getset entries point into these buffers, so they need static storage. Five characters hold
// the longest swizzle of four letters plus the terminator.
static char vector_swizzle_names[336][5];

// Fills the attribute table at run time, deriving the swizzle entries from the axis numbers. It
// must finish before PyType_Ready, which reads the table to create the descriptors.
static void vector_getset_fill(void)
{
  static const char letters[4] = {'x', 'y', 'z', 'w'};
  static const char *axis_docs[4] = {"Vector X axis.\n\n:type: float",
                                     "Vector Y axis.\n\n:type: float",
                                     "Vector Z axis (3D Vectors only).\n\n:type: float",
                                     "Vector W axis (4D Vectors only).\n\n:type: float"};
  int n = 0;
  for (int i = 0; i < 4; i++) {
    // Each letter in the literal is followed by a zero byte, so offset 2 * i starts a separate
    // one-letter string: i = 2 starts at offset 4 and reads "z". The closure holds i for the axis
    // getter and setter.
    vector_getset[n++] = {const_cast<char *>(&"x\0y\0z\0w"[2 * i]), vector_axis_get,
                          vector_axis_set, axis_docs[i],
                          reinterpret_cast<void *>(intptr_t(i))};
  }
  vector_getset[n++] = {"length", vector_length_get, vector_length_set,
                        "Vector Length.\n\n:type: float", nullptr};
  vector_getset[n++] = {"magnitude", vector_length_get, vector_length_set,
                        "Vector Length.\n\n:type: float", nullptr};
  vector_getset[n++] = {"is_wrapped", math_is_wrapped_get, nullptr,
                        "True when this wraps external data (read-only).\n\n:type: boolean",
                        nullptr};
  vector_getset[n++] = {"_owner", math_owner_get, nullptr,
                        "The item this is wrapping or None  (read-only).", nullptr};
  int s = 0;
  /* Depth first over x, y, z, w: "xx", "xxx", "xxxx", "xxxy", ... */
  auto add = [&](const int *axes, int count) {
    unsigned key = 0;
    bool distinct = true;
    for (int i = 0; i < count; i++) {
      // Packs the axes with the first letter in the lowest bits, the order in which the getter and
      // setter unpack them. For xz this is 4 for x plus 6 shifted left by 3, or 52.
      key |= unsigned(axes[i] | 4) << (3 * i);
      vector_swizzle_names[s][i] = letters[axes[i]];
      for (int j = 0; j < i; j++) {
        distinct = distinct && axes[j] != axes[i];
      }
    }
    vector_swizzle_names[s][count] = '\0';
    // A repeated letter removes the setter, which makes the attribute read-only: xx would
    // otherwise put two values into one element.
    vector_getset[n++] = {vector_swizzle_names[s], vector_swizzle_get,
                          distinct ? vector_swizzle_set : nullptr, nullptr,
                          reinterpret_cast<void *>(uintptr_t(key))};
    s++;
  };
  // Each pair contributes itself, 4 triples and 16 quadruples, so 16 pairs make 16 * 21 = 336
  // entries, matching the array sizes. A change to the loops has to change those sizes as well.
  for (int a = 0; a < 4; a++) {
    for (int b = 0; b < 4; b++) {
      int axes[4] = {a, b, 0, 0};
      add(axes, 2);
      for (int c = 0; c < 4; c++) {
        // Positions beyond count may hold values left from earlier rounds; add reads only the
        // first count entries.
        axes[2] = c;
        add(axes, 3);
        for (int d = 0; d < 4; d++) {
          axes[3] = d;
          add(axes, 4);
        }
      }
    }
  }
  vector_getset[n] = {nullptr, nullptr, nullptr, nullptr, nullptr};
}

/* ---- arithmetic ---- */


static PyObject *vector_add_sub(PyObject *a, PyObject *b, bool sub, bool in_place)
{
  if (!VectorObject_Check(a) || !VectorObject_Check(b)) {
    PyErr_SetString(PyExc_AttributeError,
                    sub ? "Vector subtraction: arguments not valid for this operation....\n"
                        : "Vector addition: arguments not valid for this operation....\n");
    return nullptr;
  }
  VectorObject *va = VEC(a), *vb = VEC(b);
  if (va->size != vb->size) {
    PyErr_SetString(PyExc_AttributeError,
                    sub ? "Vector subtraction: vectors must have the same dimensions for this operation\n"
                        : "Vector addition: vectors must have the same dimensions for this operation\n");
    return nullptr;
  }
  if (!math_refresh(va) || !math_refresh(vb)) {
    return nullptr;
  }
  // Computing into r first means the operands are untouched until all results exist, which also
  // covers v += v.
  float r[4];
  for (int i = 0; i < va->size; i++) {
    r[i] = sub ? va->data[i] - vb->data[i] : va->data[i] + vb->data[i];
  }
  if (in_place) {
    std::memcpy(va->data, r, sizeof(float) * va->size);
    if (!math_write_back(va)) {
      return nullptr;
    }
    // In-place slots must return a new reference to the result, here the left operand itself, so
    // its count is raised.
    return Py_NewRef(a);
  }
  return mathutils_vector_new(r, va->size, MATHUTILS_NEW, nullptr);
}

static PyObject *vector_add(PyObject *a, PyObject *b)
{
  return vector_add_sub(a, b, false, false);
}
static PyObject *vector_sub(PyObject *a, PyObject *b)
{
  return vector_add_sub(a, b, true, false);
}
static PyObject *vector_iadd(PyObject *a, PyObject *b)
{
  return vector_add_sub(a, b, false, true);
}
static PyObject *vector_isub(PyObject *a, PyObject *b)
{
  return vector_add_sub(a, b, true, true);
}

static PyObject *vector_negative(PyObject *object)
{
  VectorObject *self = VEC(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  float r[4];
  for (int i = 0; i < self->size; i++) {
    r[i] = -self->data[i];
  }
  return mathutils_vector_new(r, self->size, MATHUTILS_NEW, nullptr);
}

// Scales into a new vector; reached from vector_mul when the other operand is a number.
static PyObject *vector_scaled(VectorObject *vec, double f)
{
  if (!math_refresh(vec)) {
    return nullptr;
  }
  float r[4];
  for (int i = 0; i < vec->size; i++) {
    r[i] = float(vec->data[i] * f);
  }
  return mathutils_vector_new(r, vec->size, MATHUTILS_NEW, nullptr);
}

/* The vector length after appending w = 1 for a 3D vector against 4 columns, or 0 when the
 * sizes do not pair: v must match cols (or be 3 for 4) and the matrix must give every element. */
static int vector_matrix_size(int vsize, int cols, int rows_needed)
{
  int n = vsize;
  if (vsize == 3 && cols == 4) {
    n = 4;
  } else if (vsize != cols) {
    return 0;
  }
  // The row test uses the original size because one result element is produced per row. A 3D
  // vector with 4 columns and 3 rows gives 4, while the same vector with only 2 rows gives 0.
  return rows_needed >= vsize ? n : 0;
}

// Treats the vector as a column: result element i is row i of the matrix times the vector. The
// result keeps the vector's size, so for a 3D vector a fourth row is not evaluated and no division
// by w takes place.
PyObject *vector_times_matrix(VectorObject *vec, MatrixObject *mat)
{
  const int n = vector_matrix_size(vec->size, int(mat->col_count), mat->row_count);
  if (!n) {
    PyErr_SetString(PyExc_AttributeError,
                    "vector * matrix: matrix column size and the vector size must be the same");
    return nullptr;
  }
  if (!math_refresh(vec) || !math_refresh(mat)) {
    return nullptr;
  }
  // The copy replaces only the first size elements, so a 3D vector keeps w = 1 and picks up the
  // fourth column as an offset. With a first row of (1, 0, 0, 5), the vector (1, 2, 3) gives 1 + 5
  // = 6 as its first element.
  float v[4] = {0, 0, 0, 1};
  std::memcpy(v, vec->data, sizeof(float) * vec->size);
  float r[4];
  for (int i = 0; i < vec->size; i++) {
    double dot = 0.0;
    for (unsigned j = 0; j < mat->col_count; j++) {
      dot += double(mat->rows[i][j]) * v[j];
    }
    r[i] = float(dot);
  }
  return mathutils_vector_new(r, vec->size, MATHUTILS_NEW, nullptr);
}

// The type of the other operand selects the meaning: a vector of equal size gives the dot product
// as a Python float, a matrix transforms, a quaternion rotates and a number scales.
static PyObject *vector_mul(PyObject *a, PyObject *b)
{
  const bool va = VectorObject_Check(a), vb = VectorObject_Check(b);
  if (va && vb) {
    VectorObject *x = VEC(a), *y = VEC(b);
    if (x->size != y->size) {
      PyErr_SetString(PyExc_AttributeError,
                      "Vector multiplication: vectors must have the same dimensions for this operation\n");
      return nullptr;
    }
    if (!math_refresh(x) || !math_refresh(y)) {
      return nullptr;
    }
    double dot = 0.0;
    for (int i = 0; i < x->size; i++) {
      dot += double(x->data[i]) * y->data[i];
    }
    return PyFloat_FromDouble(dot);
  }
  // Python calls this slot only when at least one operand belongs to the type, so if a is not a
  // vector then b is. From here on, the side on which the vector stood makes no difference.
  PyObject *vector_operand = va ? a : b, *other = va ? b : a;
  VectorObject *vec = VEC(vector_operand);
  if (MatrixObject_Check(other)) {
    return vector_times_matrix(vec, reinterpret_cast<MatrixObject *>(other));
  }
  if (QuaternionObject_Check(other)) {
    if (vec->size != 3) {
      PyErr_SetString(PyExc_TypeError,
                      "Vector multiplication: only 3D vector rotations (with quats) currently supported\n");
      return nullptr;
    }
    return mathutils_quat_rotate_vector(other, vector_operand);
  }
  // The number test comes last, after the specific types have been handled.
  double f;
  if (math_number_of(other, &f)) {
    return vector_scaled(vec, f);
  }
  PyErr_SetString(PyExc_TypeError,
                  "Vector multiplication: arguments not acceptable for this operation\n");
  return nullptr;
}

// Multiplies in place by a matrix or a number; another vector is refused, since a dot product
// could not be stored back. The left operand needs no type check because Python picks this slot
// from its type.
static PyObject *vector_imul(PyObject *a, PyObject *b)
{
  VectorObject *vec = VEC(a);
  if (MatrixObject_Check(b)) {
    MatrixObject *mat = reinterpret_cast<MatrixObject *>(b);
    // Passing 4 as the row count makes the helper's minimum-row test always pass, as this path
    // limits the rows from above instead. The test against n keeps k within the prepared elements
    // of v, so a 3D vector with 4 rows needs 4 columns.
    const int n = vector_matrix_size(vec->size, int(mat->col_count), 4);
    if (!n || n < mat->row_count) {
      PyErr_SetString(PyExc_AttributeError,
                      "vector * matrix: matrix column size and the vector size must be the same");
      return nullptr;
    }
    if (!math_refresh(vec) || !math_refresh(mat)) {
      return nullptr;
    }
    // The loop overwrites vec->data while later columns still need the original elements, so it
    // reads from this copy. The 1 in the last place lets a 3D vector pick up the fourth row of a 4
    // by 4 matrix.
    float v[4] = {0, 0, 0, 1};
    std::memcpy(v, vec->data, sizeof(float) * vec->size);
    const int cols = vec->size < int(mat->col_count) ? vec->size : int(mat->col_count);
    for (int j = 0; j < cols; j++) {
      double dot = 0.0;
      for (int k = 0; k < mat->row_count; k++) {
        // Here the vector acts as a row: element j sums v[k] times column j. A 3D vector stops
        // after three columns, leaving the fourth unused.
        dot += double(v[k]) * mat->rows[k][j];
      }
      vec->data[j] = float(dot);
    }
  } else {
    double f;
    if (!math_number_of(b, &f)) {
      PyErr_SetString(PyExc_TypeError,
                      "Vector multiplication: arguments not acceptable for this operation\n");
      return nullptr;
    }
    if (!math_refresh(vec)) {
      return nullptr;
    }
    for (int i = 0; i < vec->size; i++) {
      vec->data[i] = float(vec->data[i] * f);
    }
  }
  if (!math_write_back(vec)) {
    return nullptr;
  }
  return Py_NewRef(a);
}

// Shared by / and /=. The vector must be on the left, so dividing a number by a vector is a
// TypeError.
static PyObject *vector_div_impl(PyObject *a, PyObject *b, bool in_place)
{
  double f;
  if (!VectorObject_Check(a) || !math_number_of(b, &f)) {
    PyErr_SetString(PyExc_TypeError, "Vector division: Vector must be divided by a float\n");
    return nullptr;
  }
  // Floating-point division by zero would give infinities or NaN without complaint, so Python's
  // ZeroDivisionError is raised explicitly, before any element changes.
  if (f == 0.0) {
    PyErr_SetString(PyExc_ZeroDivisionError, "Vector division: divide by zero error.\n");
    return nullptr;
  }
  VectorObject *vec = VEC(a);
  if (!math_refresh(vec)) {
    return nullptr;
  }
  float r[4];
  for (int i = 0; i < vec->size; i++) {
    r[i] = float(vec->data[i] / f);
  }
  if (in_place) {
    std::memcpy(vec->data, r, sizeof(float) * vec->size);
    return math_write_back(vec) ? Py_NewRef(a) : nullptr;
  }
  return mathutils_vector_new(r, vec->size, MATHUTILS_NEW, nullptr);
}

static PyObject *vector_div(PyObject *a, PyObject *b)
{
  return vector_div_impl(a, b, false);
}
static PyObject *vector_idiv(PyObject *a, PyObject *b)
{
  return vector_div_impl(a, b, true);
}

// Comparison with something that is not a vector, or with a vector of another size, raises
// nothing: != is true and every other operator is false.
static PyObject *vector_richcompare(PyObject *a, PyObject *b, int op)
{
  if (!VectorObject_Check(a) || !VectorObject_Check(b)) {
    return PyBool_FromLong(op == Py_NE);
  }
  VectorObject *x = VEC(a), *y = VEC(b);
  if (!math_refresh(x) || !math_refresh(y)) {
    return nullptr;
  }
  if (x->size != y->size) {
    return PyBool_FromLong(op == Py_NE);
  }
  // The ordering operators compare these plain element sums: (1, 2) < (2, 2) because 3 < 4.
  // Equality does not use them and goes element by element.
  double sa = 0.0, sb = 0.0;
  for (int i = 0; i < x->size; i++) {
    sa += x->data[i];
    sb += y->data[i];
  }
  const double eps = double(1e-6f);
  bool result = false;
  switch (op) {
    case Py_EQ:
      // Equality goes through the ULP comparison with a limit of 1, so it is not a bitwise test.
      result = mathutils_arrays_equal_ulps(x->data, y->data, x->size, 1);
      break;
    case Py_NE:
      result = !mathutils_arrays_equal_ulps(x->data, y->data, x->size, 1);
      break;
    case Py_LT:
      result = sa < sb;
      break;
    case Py_GT:
      result = sa > sb;
      break;
    case Py_LE:
      // The tolerance applies to <= and >= but not to < and >. With sums 1.0000005 and 1.0 the
      // difference is below eps, so both <= and >= hold, and > holds too.
      result = sa < sb || std::fabs(sa - sb) < eps;
      break;
    case Py_GE:
      result = sa > sb || std::fabs(sa - sb) < eps;
      break;
  }
  return PyBool_FromLong(result);
}

static PyObject *vector_repr(PyObject *object)
{
  VectorObject *self = VEC(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  PyObject *tuple = math_floats_tuple(self->data, self->size);
  // The tuple's own parentheses are part of its repr, so the text reads Vector((1.0, 2.0, 3.0)), a
  // form the constructor accepts.
  PyObject *text = PyUnicode_FromFormat("Vector(%R)", tuple);
  Py_DECREF(tuple);
  return text;
}

/* ---- methods ---- */

static PyObject *vector_zero(PyObject *object, PyObject *)
{
  VectorObject *self = VEC(object);
  // No refresh is needed because every element is overwritten without being read.
  std::memset(self->data, 0, sizeof(float) * self->size);
  return math_write_back(self) ? Py_NewRef(object) : nullptr;
}

static PyObject *vector_normalize(PyObject *object, PyObject *)
{
  VectorObject *self = VEC(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  // Take the length once before the loop, since the loop changes the elements it is computed from.
  // For (3, 4) it is 5 and the result is (0.6, 0.8).
  const double len = vector_length_of(self);
  for (int i = 0; i < self->size; i++) {
    self->data[i] = float(self->data[i] / len);
  }
  return math_write_back(self) ? Py_NewRef(object) : nullptr;
}

static PyObject *vector_negate(PyObject *object, PyObject *)
{
  VectorObject *self = VEC(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  for (int i = 0; i < self->size; i++) {
    self->data[i] = -self->data[i];
  }
  return math_write_back(self) ? Py_NewRef(object) : nullptr;
}

// Changes the number of elements in place and returns the same object. The size must be 2, 3 or 4,
// because size - 2 also selects the message text.
static PyObject *vector_resize(PyObject *object, int size)
{
  VectorObject *self = VEC(object);
  static const char *wrapped_msg[3] = {
      "vector.resize2D(): cannot resize wrapped data - only python vectors\n",
      "vector.resize3D(): cannot resize wrapped data - only python vectors\n",
      "vector.resize4D(): cannot resize wrapped data - only python vectors"};
  static const char *owner_msg[3] = {"vector.resize2D(): cannot resize a vector that has an owner",
                                     "vector.resize3D(): cannot resize a vector that has an owner",
                                     "vector.resize4D(): cannot resize a vector that has an owner"};
  static const char *alloc_msg[3] = {"vector.resize2D(): problem allocating pointer space\n\n",
                                     "vector.resize3D(): problem allocating pointer space\n\n",
                                     "vector.resize4D(): problem allocating pointer space\n\n"};
  // Wrapped memory was not allocated by this object, so it must not be passed to PyMem_Realloc.
  if (self->wrapped == MATHUTILS_WRAP) {
    PyErr_SetString(PyExc_TypeError, wrapped_msg[size - 2]);
    return nullptr;
  }
  // An owned vector has storage of its own, but its size has to stay as it was when it was tied to
  // the owner.
  if (self->owner) {
    PyErr_SetString(PyExc_TypeError, owner_msg[size - 2]);
    return nullptr;
  }
  // The result goes into a local first: on failure PyMem_Realloc leaves the old block valid, and
  // self->data must keep pointing at it.
  float *data = static_cast<float *>(PyMem_Realloc(self->data, sizeof(float) * size_t(size)));
  if (!data) {
    PyErr_SetString(PyExc_MemoryError, alloc_msg[size - 2]);
    return nullptr;
  }
  self->data = data;
  // The added floats are uninitialised and need defaults. Growing from 2 to 4 sets z to 0 and w to
  // 1, and going from 4 to 3 and back to 4 resets w to 1 rather than restoring it.
  if (size >= 3 && self->size == 2) {
    data[2] = 0.0f;
  }
  if (size == 4 && self->size < 4) {
    data[3] = 1.0f;
  }
  // Update the size last, because the tests above compare against the old one.
  self->size = static_cast<unsigned char>(size);
  return Py_NewRef(object);
}

static PyObject *vector_resize2D(PyObject *o, PyObject *)
{
  return vector_resize(o, 2);
}
static PyObject *vector_resize3D(PyObject *o, PyObject *)
{
  return vector_resize(o, 3);
}
static PyObject *vector_resize4D(PyObject *o, PyObject *)
{
  return vector_resize(o, 4);
}

// Returns the elements as a tuple of Python floats, passing them through math_double_round when a
// digit count is given.
static PyObject *vector_to_tuple(PyObject *object, PyObject *args)
{
  VectorObject *self = VEC(object);
  int ndigits = -1;
  // The default -1 means no rounding and is allowed only when the argument was omitted. An
  // explicit -1 makes the argument tuple non-empty and fails the range test.
  if (!PyArg_ParseTuple(args, "|i:to_tuple", &ndigits) ||
      (PyTuple_GET_SIZE(args) && (ndigits < 0 || ndigits > 21))) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError,
                    "vector.to_tuple(ndigits): ndigits must be between 0 and 21");
    return nullptr;
  }
  if (!math_refresh(self)) {
    return nullptr;
  }
  PyObject *tuple = PyTuple_New(self->size);
  for (int i = 0; i < self->size; i++) {
    // Without rounding the float is simply widened to double, so an element stored from 0.1 shows
    // up as about 0.10000000149.
    const double v = ndigits >= 0 ? math_double_round(self->data[i], ndigits) : self->data[i];
    PyTuple_SET_ITEM(tuple, i, PyFloat_FromDouble(v));
  }
  return tuple;
}

// Parses the two axis names, validates them and hands the direction to QVI_quat_from_direction.
// Leaving out both arguments tracks along Z with Y up.
static PyObject *vector_to_track_quat(PyObject *object, PyObject *args)
{
  VectorObject *self = VEC(object);
  const char *track_text = "Z", *up_text = "Y";
  if (!PyArg_ParseTuple(args, "|ss:to_track_quat", &track_text, &up_text)) {
    PyErr_SetString(PyExc_TypeError, "expected optional two strings\n");
    return nullptr;
  }
  if (self->size != 3) {
    PyErr_SetString(PyExc_TypeError, "only for 3D vectors\n");
    return nullptr;
  }
  if (!math_refresh(self)) {
    return nullptr;
  }
  // The position in this table is the axis number passed on: 0 to 2 for the positive axes and 3 to
  // 5 for the negative ones. Up accepts the first three only. Matching is exact, so a lower-case
  // "x" is rejected.
  static const char *tracks[6] = {"X", "Y", "Z", "-X", "-Y", "-Z"};
  int track = -1, up = -1;
  for (int i = 0; i < 6; i++) {
    if (std::strcmp(track_text, tracks[i]) == 0) {
      track = i;
    }
    if (i < 3 && std::strcmp(up_text, tracks[i]) == 0) {
      up = i;
    }
  }
  if (track < 0) {
    PyErr_SetString(PyExc_ValueError, "only X, -X, Y, -Y, Z or -Z for track axis\n");
    return nullptr;
  }
  if (up < 0) {
    PyErr_SetString(PyExc_ValueError, "only X, Y or Z for up axis\n");
    return nullptr;
  }
  if (track == up) {
    PyErr_SetString(PyExc_ValueError, "Can't have the same axis for track and up\n");
    return nullptr;
  }
  const float dir[3] = {-self->data[0], -self->data[1], -self->data[2]};
  float q[4];
  QVI_quat_from_direction(q, dir, short(track), short(up));
  return mathutils_quaternion_new(q, MATHUTILS_NEW, nullptr);
}

/* Checks other is a Vector and refreshes both; message is the type error. */
static VectorObject *vector_other(VectorObject *, PyObject *other, const char *message)
{
  if (!VectorObject_Check(other)) {
    PyErr_SetString(PyExc_TypeError, message);
    return nullptr;
  }
  return VEC(other);
}

// Loads both operands before their data is read. Callers need this as a separate step because
// vector_other tests only the type.
static bool refresh_pair(VectorObject *a, VectorObject *b)
{
  return math_refresh(a) && math_refresh(b);
}

// Computes v - 2 (v . n) n with n the normalised mirror. The two sizes may differ, since both are
// brought to three elements first. The result keeps this vector's size and Python type.
static PyObject *vector_reflect(PyObject *object, PyObject *value)
{
  VectorObject *self = VEC(object);
  VectorObject *mirror = vector_other(self, value, "vec.reflect(value): expected a vector argument");
  if (!mirror || !refresh_pair(self, mirror)) {
    return nullptr;
  }
  // Work on copies with z = 0 for 2D input, so normalising does not alter the mirror object. For v
  // = (1, -1) and mirror (0, 2), n is (0, 1, 0), dot2 is -2 and the result is (1, 1).
  float n[3] = {mirror->data[0], mirror->data[1], mirror->size > 2 ? mirror->data[2] : 0.0f};
  float v[3] = {self->data[0], self->data[1], self->size > 2 ? self->data[2] : 0.0f};
  QVI_v3_normalize(n);
  const float dot2 = 2.0f * (v[0] * n[0] + v[1] * n[1] + v[2] * n[2]);
  /* A 4D vector keeps its w: the reflection is in 3D. */
  float r[4] = {v[0] - dot2 * n[0], v[1] - dot2 * n[1], v[2] - dot2 * n[2],
                self->size > 3 ? self->data[3] : 0.0f};
  return mathutils_vector_new(r, self->size, MATHUTILS_NEW, Py_TYPE(object));
}

// Order matters: swapping the operands flips the sign. The vector (1, 0, 0) crossed with (0, 1, 0)
// gives (0, 0, 1).
static PyObject *vector_cross(PyObject *object, PyObject *value)
{
  VectorObject *self = VEC(object);
  VectorObject *other = vector_other(self, value, "vec.cross(value): expected a vector argument");
  if (!other) {
    return nullptr;
  }
  if (self->size != 3 || other->size != 3) {
    PyErr_SetString(PyExc_AttributeError, "vec.cross(value): expects both vectors to be 3D\n");
    return nullptr;
  }
  if (!refresh_pair(self, other)) {
    return nullptr;
  }
  const float *a = self->data, *b = other->data;
  float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return mathutils_vector_new(r, 3, MATHUTILS_NEW, nullptr);
}

// Common entry check for dot, angle and project. A non-null return means that the type and size
// match and that both vectors are refreshed, so callers may read data at once. No reference is
// added: the pointer is value itself.
static VectorObject *vector_same_size(VectorObject *self, PyObject *value, const char *type_msg,
                                      const char *size_msg)
{
  VectorObject *other = vector_other(self, value, type_msg);
  if (!other) {
    return nullptr;
  }
  if (other->size != self->size) {
    PyErr_SetString(PyExc_AttributeError, size_msg);
    return nullptr;
  }
  return refresh_pair(self, other) ? other : nullptr;
}

// Sums in double so that large elements do not overflow and less is lost to rounding. It reads
// exactly n floats from both arrays, so the caller ensures they are that long.
static double dot_of(const float *a, const float *b, int n)
{
  double dot = 0.0;
  for (int i = 0; i < n; i++) {
    dot += double(a[i]) * b[i];
  }
  return dot;
}

static PyObject *vector_dot(PyObject *object, PyObject *value)
{
  VectorObject *self = VEC(object);
  VectorObject *other = vector_same_size(self, value, "vec.dot(value): expected a vector argument",
                                         "vec.dot(value): expects both vectors to have the same size\n");
  return other ? PyFloat_FromDouble(dot_of(self->data, other->data, self->size)) : nullptr;
}

static PyObject *vector_angle(PyObject *object, PyObject *value)
{
  VectorObject *self = VEC(object);
  VectorObject *other = vector_same_size(self, value, "vec.angle(value): expected a vector argument",
                                         "vec.angle(value): expects both vectors to have the same size\n");
  if (!other) {
    return nullptr;
  }
  // These are squared lengths; the roots are taken only after zero lengths have been refused,
  // which keeps the division below from having a zero divisor.
  const double la = dot_of(self->data, self->data, self->size);
  const double lb = dot_of(other->data, other->data, self->size);
  if (la == 0.0 || lb == 0.0) {
    PyErr_SetString(PyExc_AttributeError,
                    "vector.angle(other): zero length vectors are not acceptable arguments\n");
    return nullptr;
  }
  const float c = float(dot_of(self->data, other->data, self->size) / (std::sqrt(la) * std::sqrt(lb)));
  float angle;
  // Rounding can push the cosine of parallel vectors slightly past 1 or -1, where acos returns
  // NaN, so the ends are fixed to pi and 0. For (1, 0) and (1, 1) the cosine is about 0.7071 and
  // the angle about 0.7854.
  if (c <= -1.0f) {
    angle = 3.1415927f;
  } else if (c >= 1.0f) {
    angle = 0.0f;
  } else {
    angle = float(std::acos(c));
  }
  return PyFloat_FromDouble(angle);
}

// Accepts 3D and 4D vectors in any mix, because only the first three elements are used.
static PyObject *vector_difference(PyObject *object, PyObject *value)
{
  VectorObject *self = VEC(object);
  VectorObject *other = vector_other(self, value, "vec.difference(value): expected a vector argument");
  if (!other) {
    return nullptr;
  }
  if (self->size < 3 || other->size < 3) {
    PyErr_SetString(PyExc_AttributeError,
                    "vec.difference(value): expects both vectors to be size 3 or 4\n");
    return nullptr;
  }
  if (!refresh_pair(self, other)) {
    return nullptr;
  }
  // Copies are normalised so that neither operand is modified.
  float a[3] = {self->data[0], self->data[1], self->data[2]};
  float b[3] = {other->data[0], other->data[1], other->data[2]};
  QVI_v3_normalize(a);
  QVI_v3_normalize(b);
  float q[4];
  QVI_quat_between_v3(q, a, b);
  return mathutils_quaternion_new(q, MATHUTILS_NEW, nullptr);
}

// Scales other by the ratio of two dot products, so other need not have unit length. Projecting
// (2, 3) onto (4, 0) gives f = 8 / 16 = 0.5 and the result (2, 0).
static PyObject *vector_project(PyObject *object, PyObject *value)
{
  VectorObject *self = VEC(object);
  VectorObject *other = vector_same_size(self, value, "vec.project(value): expected a vector argument",
                                         "vec.project(value): expects both vectors to have the same size\n");
  if (!other) {
    return nullptr;
  }
  const double f = dot_of(self->data, other->data, self->size) /
                   dot_of(other->data, other->data, self->size);
  float r[4];
  for (int i = 0; i < self->size; i++) {
    r[i] = float(f * other->data[i]);
  }
  return mathutils_vector_new(r, self->size, MATHUTILS_NEW, nullptr);
}

static PyObject *vector_lerp(PyObject *object, PyObject *args)
{
  VectorObject *self = VEC(object);
  VectorObject *other = nullptr;
  float fac;
  // O! checks the type and stores a borrowed reference, so other must not be released here. A
  // parsing error is replaced by the more specific message.
  if (!PyArg_ParseTuple(args, "O!f:lerp", &vector_Type, &other, &fac)) {
    PyErr_SetString(PyExc_TypeError, "vector.lerp(): expects a vector of the same size and float");
    return nullptr;
  }
  if (other->size != self->size) {
    PyErr_SetString(PyExc_AttributeError,
                    "vector.lerp(): expects (2) vector objects of the same size");
    return nullptr;
  }
  if (!refresh_pair(self, other)) {
    return nullptr;
  }
  float r[4];
  for (int i = 0; i < self->size; i++) {
    // The factor is not clamped, so values outside 0 to 1 extrapolate: between 1 and 3, a factor
    // of 2 gives -1 + 6 = 5.
    r[i] = (1.0f - fac) * self->data[i] + fac * other->data[i];
  }
  return mathutils_vector_new(r, self->size, MATHUTILS_NEW, nullptr);
}

// Refreshes before copying, as vector_copy_of does not. The copy has its own storage even if the
// source is wrapped, and a subclass instance is copied to the same subclass.
static PyObject *vector_copy(PyObject *object, PyObject *)
{
  VectorObject *self = VEC(object);
  if (!math_refresh(self)) {
    return nullptr;
  }
  return vector_copy_of(self, Py_TYPE(object));
}

// The flags decide what the second C parameter holds: null for METH_NOARGS, the single argument
// for METH_O and a tuple for METH_VARARGS. Changing a flag therefore means changing the function
// too. The __copy__ entry lets Python's copy.copy use the same function as copy.
static PyMethodDef vector_methods[] = {
    {"zero", vector_zero, METH_NOARGS, ".. method:: zero()\n\n   Set all values to zero.\n\n   :return: this vector.\n   :rtype: :class:`Vector`\n"},
    {"normalize", vector_normalize, METH_NOARGS, ".. method:: normalize()\n\n   Normalize the vector to a length of 1.0.\n\n   :return: this vector.\n   :rtype: :class:`Vector`\n"},
    {"negate", vector_negate, METH_NOARGS, ".. method:: negate()\n\n   Negate all values.\n\n   :return: this vector.\n   :rtype: :class:`Vector`\n"},
    {"resize2D", vector_resize2D, METH_NOARGS, ".. method:: resize2D()\n\n   Resize to 2D.\n\n   :return: this vector.\n   :rtype: :class:`Vector`\n"},
    {"resize3D", vector_resize3D, METH_NOARGS, ".. method:: resize3D()\n\n   Resize to 3D (z 0).\n\n   :return: this vector.\n   :rtype: :class:`Vector`\n"},
    {"resize4D", vector_resize4D, METH_NOARGS, ".. method:: resize4D()\n\n   Resize to 4D (w 1).\n\n   :return: this vector.\n   :rtype: :class:`Vector`\n"},
    {"to_tuple", vector_to_tuple, METH_VARARGS, ".. method:: to_tuple(precision)\n\n   The values as a tuple.\n\n   :arg precision: decimal places to round to (0 - 21).\n   :type precision: int\n   :return: the values.\n   :rtype: tuple\n"},
    {"to_track_quat", vector_to_track_quat, METH_VARARGS, ".. method:: to_track_quat(track, up)\n\n   The rotation pointing the track axis along this vector.\n\n   :arg track: \"X\", \"Y\", \"Z\", \"-X\", \"-Y\" or \"-Z\".\n   :type track: string\n   :arg up: \"X\", \"Y\" or \"Z\".\n   :type up: string\n   :return: the rotation.\n   :rtype: :class:`Quaternion`\n"},
    {"reflect", vector_reflect, METH_O, ".. method:: reflect(mirror)\n\n   This vector reflected about a plane.\n\n   :arg mirror: the plane's normal.\n   :type mirror: :class:`Vector`\n   :return: the reflection.\n   :rtype: :class:`Vector`\n"},
    {"cross", vector_cross, METH_O, ".. method:: cross(other)\n\n   The cross product.\n\n   :arg other: a 3D vector.\n   :type other: :class:`Vector`\n   :return: the cross product.\n   :rtype: :class:`Vector`\n"},
    {"dot", vector_dot, METH_O, ".. method:: dot(other)\n\n   The dot product.\n\n   :arg other: a vector of the same size.\n   :type other: :class:`Vector`\n   :return: the dot product.\n   :rtype: float\n"},
    {"angle", vector_angle, METH_O, ".. method:: angle(other)\n\n   The angle between two vectors.\n\n   :arg other: a vector of the same size.\n   :type other: :class:`Vector`\n   :return: the angle in radians.\n   :rtype: float\n"},
    {"difference", vector_difference, METH_O, ".. method:: difference(other)\n\n   The rotation from this vector to other.\n\n   :arg other: a 3D or 4D vector.\n   :type other: :class:`Vector`\n   :return: the rotation.\n   :rtype: :class:`Quaternion`\n"},
    {"project", vector_project, METH_O, ".. method:: project(other)\n\n   The projection onto other.\n\n   :arg other: a vector of the same size.\n   :type other: :class:`Vector`\n   :return: the projection.\n   :rtype: :class:`Vector`\n"},
    {"lerp", vector_lerp, METH_VARARGS, ".. method:: lerp(other, factor)\n\n   Linear interpolation.\n\n   :arg other: a vector of the same size.\n   :type other: :class:`Vector`\n   :arg factor: 0.0 gives this vector, 1.0 other.\n   :type factor: float\n   :return: the interpolated vector.\n   :rtype: :class:`Vector`\n"},
    {"copy", vector_copy, METH_NOARGS, ".. method:: copy()\n\n   A copy with its own values.\n\n   :return: a new vector.\n   :rtype: :class:`Vector`\n"},
    {"__copy__", vector_copy, METH_NOARGS, ".. method:: __copy__()\n\n   A copy with its own values.\n\n   :return: a new vector.\n   :rtype: :class:`Vector`\n"},
    {nullptr, nullptr, 0, nullptr}};

// The type keeps pointers to these tables, so they are static and live as long as it does.
static PySequenceMethods vector_as_sequence = {};
static PyMappingMethods vector_as_mapping = {};
static PyNumberMethods vector_as_number = {};
PyTypeObject vector_Type;

// Prepares the type and returns 0 on success or -1 with a Python exception set. The flag is set by
// PyType_Ready, so once that has succeeded further calls return at once and do not rebuild the
// tables.
int vector_type_ready(void)
{
  if (vector_Type.tp_flags & Py_TPFLAGS_READY) {
    return 0;
  }
  vector_getset_fill();
  // The number slots are filled by hand before PyType_Ready, which looks at them to add methods
  // such as __add__ to the type.
  vector_as_number.nb_add = vector_add;
  vector_as_number.nb_subtract = vector_sub;
  vector_as_number.nb_multiply = vector_mul;
  vector_as_number.nb_true_divide = vector_div;
  vector_as_number.nb_negative = vector_negative;
  vector_as_number.nb_inplace_add = vector_iadd;
  vector_as_number.nb_inplace_subtract = vector_isub;
  vector_as_number.nb_inplace_multiply = vector_imul;
  vector_as_number.nb_inplace_true_divide = vector_idiv;
  vector_Type.tp_as_number = &vector_as_number;
  math_type_fill(&vector_Type, "vector", sizeof(VectorObject),
                 "This object gives access to Vectors in the program.",
                 &vector_as_sequence, &vector_as_mapping,
                 {.len = vector_len,
                  .item = vector_item,
                  .ass_item = vector_ass_item,
                  .subscript = vector_subscript,
                  .ass_subscript = vector_ass_subscript,
                  .repr = vector_repr,
                  .richcompare = vector_richcompare,
                  .methods = vector_methods,
                  .getset = vector_getset,
                  .tp_new = vector_new});
  return PyType_Ready(&vector_Type);
}
