/* Item, slice and comparison steps of the fixed-size math types. */

#include "mathutils_fixed_seq.h"

#include <cstring>

#define BASE(o) reinterpret_cast<MathWrapBase *>(o)

// Outside wrap mode the object gets its own block, filled from values or, when that is null, from
// defaults. In wrap mode the pointer itself is kept, so values must be non-null and outlive the
// object.
PyObject *math_fixed_new(PyTypeObject *type, PyTypeObject *base, float *values, int size,
                                const float *defaults, int mode)
{
  float *data = values;
  if (mode != MATHUTILS_WRAP) {
    data = math_floats_alloc(size, "problem allocating pointer space\n");
    if (!data) {
      return nullptr;
    }
    std::memcpy(data, values ? values : defaults, sizeof(float) * size_t(size));
  }
  PyTypeObject *t = type ? type : base;
  MathWrapBase *self = reinterpret_cast<MathWrapBase *>(t->tp_alloc(t, 0));
  if (!self) {
    // Frees just the block allocated above; wrapped floats belong to the caller.
    if (mode != MATHUTILS_WRAP) {
      PyMem_Free(data);
    }
    return nullptr;
  }
  math_base_init(self, data, mode == MATHUTILS_WRAP ? MATHUTILS_WRAP : MATHUTILS_NEW);
  return reinterpret_cast<PyObject *>(self);
}

// The new reference overwrites owner without releasing an earlier one, so the object must not be
// bound yet. slot and subtype are narrowed to unsigned char and must fit 0 to 255.
void math_owner_bind(PyObject *object, PyObject *owner, int slot, int subtype)
{
  MathWrapBase *self = reinterpret_cast<MathWrapBase *>(object);
  self->owner = Py_NewRef(owner);
  self->owner_slot = static_cast<unsigned char>(slot);
  self->owner_subtype = static_cast<unsigned char>(subtype);
}


PyObject *math_fixed_item(PyObject *object, Py_ssize_t i, const MathFixedSeqTexts &t)
{
  MathWrapBase *self = BASE(object);
  // Tested before the data are touched. The IndexError also ends a loop that iterates through the
  // item slot.
  if (i < 0 || i >= t.size) {
    PyErr_SetString(PyExc_IndexError, t.item_range);
    return nullptr;
  }
  if (!math_refresh_index(self, int(i))) {
    return nullptr;
  }
  return PyFloat_FromDouble(self->data[i]);
}

int math_fixed_ass_item(PyObject *object, Py_ssize_t i, PyObject *value, const MathFixedSeqTexts &t)
{
  MathWrapBase *self = BASE(object);
  const double d = value ? PyFloat_AsDouble(value) : -1.0;
  if (!value || (d == -1.0 && PyErr_Occurred())) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, t.assign_not_number);
    return -1;
  }
  if (i < 0 || i >= t.size) {
    PyErr_SetString(PyExc_IndexError, t.assign_range);
    return -1;
  }
  // No refresh is needed: one element is overwritten and that one alone is written back.
  self->data[i] = float(d);
  return math_write_back_index(self, int(i)) ? 0 : -1;
}

PyObject *math_fixed_subscript(PyObject *object, PyObject *key, const MathFixedSeqTexts &t)
{
  MathWrapBase *self = BASE(object);
  Py_ssize_t begin = 0, end = 0, step = 1;
  switch (math_key_parse(key, t.size, &begin, &end, &step)) {
    case MATH_KEY_INDEX:
      return math_fixed_item(object, begin, t);
    case MATH_KEY_SLICE: {
      if (step != 1) {
        PyErr_SetString(PyExc_TypeError, t.slice_step_read);
        return nullptr;
      }
      if (begin == end) {
        return PyList_New(0);
      }
      if (!math_refresh(self)) {
        return nullptr;
      }
      // A key of [1:3] gives begin 1 and end 3, hence a list of two floats that no longer follow
      // the object.
      PyObject *list = PyList_New(end - begin);
      for (Py_ssize_t i = begin; i < end; i++) {
        PyList_SET_ITEM(list, i - begin, PyFloat_FromDouble(self->data[i]));
      }
      return list;
    }
    case MATH_KEY_OTHER:
      PyErr_Format(PyExc_TypeError, t.bad_key, Py_TYPE(key)->tp_name);
      break;
  }
  // Also reached when key parsing failed, with its error already set.
  return nullptr;
}

int math_fixed_ass_subscript(PyObject *object, PyObject *key, PyObject *value,
                             const MathFixedSeqTexts &t)
{
  MathWrapBase *self = BASE(object);
  Py_ssize_t begin = 0, end = 0, step = 1;
  switch (math_key_parse(key, t.size, &begin, &end, &step)) {
    case MATH_KEY_INDEX:
      return math_fixed_ass_item(object, begin, value, t);
    case MATH_KEY_SLICE: {
      if (step != 1) {
        PyErr_SetString(PyExc_TypeError, t.slice_step_write);
        return -1;
      }
      // The whole array is written back below, so the elements outside the slice must be current
      // first.
      if (!math_refresh(self)) {
        return -1;
      }
      float values[4];
      // The lower limit of 0 leaves the exact length to the test below: three values for [0:2]
      // parse and are then refused, since the object cannot change size.
      const int n = value ? mathutils_sequence_to_floats(values, 0, t.size, value, t.slice_prefix)
                          : -1;
      if (n == -1 || n != end - begin) {
        // On -1 with a value present the parser has already raised its error, which is kept.
        if (n != -1 || !value) {
          PyErr_SetString(PyExc_TypeError, t.slice_size);
        }
        return -1;
      }
      std::memcpy(self->data + begin, values, sizeof(float) * size_t(n));
      return math_write_back(self) ? 0 : -1;
    }
    case MATH_KEY_OTHER:
      PyErr_Format(PyExc_TypeError, t.bad_key, Py_TYPE(key)->tp_name);
      break;
  }
  return -1;
}

PyObject *math_fixed_richcompare(PyObject *a, PyObject *b, int op, PyTypeObject *type, int size)
{
  // A pair with a foreign type skips math_compare_result, so an ordering operator simply gives
  // False.
  if (!PyObject_TypeCheck(a, type) || !PyObject_TypeCheck(b, type)) {
    return PyBool_FromLong(op == Py_NE);
  }
  if (!math_refresh(BASE(a)) || !math_refresh(BASE(b))) {
    return nullptr;
  }
  return math_compare_result(op, mathutils_arrays_equal_ulps(BASE(a)->data, BASE(b)->data, size, 1));
}
