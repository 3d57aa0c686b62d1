/* The Buffer type of the OpenGL script module. */

#include "qgl_buffer.h"

#include "MEM_guardedalloc.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstring>

// Implements a Python object around one flat block of elements, with the list of dimensions kept
// beside it. A buffer from qgl_buffer_create owns its memory, while indexing one with several
// dimensions gives a view that points into that memory and holds a reference to the buffer it came
// from. Reads and writes step down one dimension at a time through such views until the last,
// where the element type picks the conversion. Range assignment and the nested list recurse
// through the same item functions. qgl_buffer_type_ready has to run before buffers are created.
int qgl_type_size(int type)
{
  switch (type) {
    case GL_BYTE:
      return 1;
    case GL_SHORT:
      return 2;
    case GL_INT:
    case GL_FLOAT:
      return 4;
    case GL_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

/* The element count of the trailing dimensions from first on; false when it overflows. */
static bool qgl_elements_of(const int *dimensions, int first, int ndimensions, size_t *r_count)
{
  size_t count = 1;
  for (int i = first; i < ndimensions; i++) {
    // The limit is SIZE_MAX / 8 because the count is later multiplied by an element size of up to
    // 8 bytes, and that product must fit too. Dividing tests this without overflowing, and a zero
    // size skips the test to avoid a division by zero.
    if (dimensions[i] != 0 && count > SIZE_MAX / 8 / size_t(dimensions[i])) {
      return false;
    }
    count *= size_t(dimensions[i]);
  }
  *r_count = count;
  return true;
}

// Gives the object its own copy of the dimensions, so a view does not depend on its parent's
// array. Element memory is left to the caller: qgl_buffer_create allocates it, qgl_buffer_view
// points into another buffer.
static QGL_Buffer *qgl_buffer_alloc(int type, int ndimensions, const int *dimensions)
{
  QGL_Buffer *self = PyObject_New(QGL_Buffer, &qgl_buffer_Type);
  if (!self) {
    return nullptr;
  }
  self->parent = nullptr;
  self->type = type;
  self->ndimensions = ndimensions;
  self->dimensions = static_cast<int *>(
      MEM_alloc_block(sizeof(int) * size_t(ndimensions > 0 ? ndimensions : 1), "Buffer dimensions"));
  if (ndimensions > 0) {
    std::memcpy(self->dimensions, dimensions, sizeof(int) * size_t(ndimensions));
  }
  self->data = nullptr;
  self->nbytes = 0;
  return self;
}

QGL_Buffer *qgl_buffer_create(int type, int ndimensions, const int *dimensions, const void *initial)
{
  // Negative sizes have to be refused first, since qgl_elements_of casts to size_t, where -1 would
  // become a huge value.
  for (int i = 0; i < ndimensions; i++) {
    if (dimensions[i] < 0) {
      PyErr_SetString(PyExc_ValueError, "Buffer dimensions must not be negative");
      return nullptr;
    }
  }
  size_t count;
  if (!qgl_elements_of(dimensions, 0, ndimensions, &count)) {
    PyErr_SetString(PyExc_ValueError, "Buffer dimensions are too large");
    return nullptr;
  }
  QGL_Buffer *self = qgl_buffer_alloc(type, ndimensions, dimensions);
  if (!self) {
    return nullptr;
  }
  // type must be one that qgl_type_size knows, otherwise nbytes is 0. GL_SHORT with [4, 3] gives
  // 12 elements and 24 bytes.
  self->nbytes = count * size_t(qgl_type_size(type));
  /* A block of at least one byte, so an empty buffer still has memory to hand to OpenGL. */
  self->data = MEM_alloc_block_zeroed(self->nbytes ? self->nbytes : 1, "Buffer buffer");
  if (!self->data) {
    Py_DECREF(self);
    PyErr_SetString(PyExc_MemoryError, "Buffer dimensions are too large");
    return nullptr;
  }
  if (initial) {
    std::memcpy(self->data, initial, self->nbytes);
  }
  return self;
}

static void qgl_buffer_dealloc(PyObject *object)
{
  QGL_Buffer *self = reinterpret_cast<QGL_Buffer *>(object);
  // A view frees no element memory but releases the buffer it points into. That buffer may be a
  // view itself, so the release can run up to the owner.
  if (self->parent) {
    Py_DECREF(self->parent);
  } else if (self->data) {
    MEM_free_block(self->data);
  }
  MEM_free_block(self->dimensions);
  PyObject_Free(object);
}

// The length is the size of the first dimension, not the element total: 2 for [2, 3]. Without
// dimensions it is 0, so indexing raises although one element exists.
static Py_ssize_t qgl_buffer_len(PyObject *object)
{
  QGL_Buffer *self = reinterpret_cast<QGL_Buffer *>(object);
  return self->ndimensions > 0 ? self->dimensions[0] : 0;
}

/* The view of sub-array i (i already checked). */
static QGL_Buffer *qgl_buffer_view(QGL_Buffer *self, Py_ssize_t i)
{
  size_t inner = 1;
  // For GL_FLOAT and [2, 3, 4], inner is 3 * 4 = 12 and bytes is 48, so view 1 starts 48 bytes in
  // and has dimensions [3, 4]. The result needs no check: a valid i means the first size is at
  // least 1, so inner cannot exceed the count accepted at creation.
  qgl_elements_of(self->dimensions, 1, self->ndimensions, &inner);
  QGL_Buffer *view = qgl_buffer_alloc(self->type, self->ndimensions - 1, self->dimensions + 1);
  if (!view) {
    return nullptr;
  }
  const size_t bytes = inner * size_t(qgl_type_size(self->type));
  view->parent = Py_NewRef(reinterpret_cast<PyObject *>(self));
  view->data = static_cast<char *>(self->data) + size_t(i) * bytes;
  view->nbytes = bytes;
  return view;
}

static PyObject *qgl_buffer_item(PyObject *object, Py_ssize_t i)
{
  QGL_Buffer *self = reinterpret_cast<QGL_Buffer *>(object);
  // The interpreter adds the length to a negative index before calling, so with length 4 an index
  // of -1 arrives as 3, while -5 arrives as -1 and raises. This IndexError also ends a for loop
  // over the buffer.
  if (i < 0 || i >= qgl_buffer_len(object)) {
    PyErr_SetString(PyExc_IndexError, "array index out of range");
    return nullptr;
  }
  if (self->ndimensions > 1) {
    return reinterpret_cast<PyObject *>(qgl_buffer_view(self, i));
  }
  switch (self->type) {
    case GL_BYTE:
      return PyLong_FromLong(static_cast<unsigned char *>(self->data)[i]);
    case GL_SHORT:
      return PyLong_FromLong(static_cast<short *>(self->data)[i]);
    case GL_INT:
      return PyLong_FromLong(static_cast<int *>(self->data)[i]);
    case GL_FLOAT:
      return PyFloat_FromDouble(static_cast<float *>(self->data)[i]);
    case GL_DOUBLE:
      return PyFloat_FromDouble(static_cast<double *>(self->data)[i]);
  }
  Py_RETURN_NONE;
}

static int qgl_buffer_ass_item(PyObject *object, Py_ssize_t i, PyObject *value)
{
  QGL_Buffer *self = reinterpret_cast<QGL_Buffer *>(object);
  if (i < 0 || i >= qgl_buffer_len(object)) {
    PyErr_SetString(PyExc_IndexError, "array assignment index out of range");
    return -1;
  }
  // The interpreter passes a null value for del buf[i].
  if (!value) {
    PyErr_SetString(PyExc_TypeError, "Buffer elements cannot be deleted");
    return -1;
  }
  if (self->ndimensions == 1) {
    char *at = static_cast<char *>(self->data) + size_t(i) * size_t(qgl_type_size(self->type));
    const bool ints = self->type == GL_BYTE || self->type == GL_SHORT || self->type == GL_INT;
    // The parser stores the converted value straight into the element, so the format's C type has
    // to be as wide as the element. "b" accepts 0 to 255, which is why qgl_buffer_item reads
    // GL_BYTE as unsigned.
    const char *format = self->type == GL_BYTE    ? "b"
                         : self->type == GL_SHORT ? "h"
                         : self->type == GL_INT   ? "i"
                         : self->type == GL_FLOAT ? "f"
                                                  : "d";
    if (PyArg_Parse(value, format, at)) {
      return 0;
    }
    /* A value of the wrong kind gets the buffer's own text; a range error stays as it is. */
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_SetString(PyExc_TypeError, ints ? "Coordinates must be ints" : "Coordinates must be floats");
    }
    return -1;
  }
  QGL_Buffer *view = qgl_buffer_view(self, i);
  if (!view) {
    return -1;
  }
  // Assigning above the last dimension replaces a whole sub-array, so value has to be a sequence.
  // dimensions[0] exists in the view because ndimensions is at least 2 here: a buffer without
  // dimensions has already failed the index check.
  const int result = qgl_buffer_assign_range(view, 0, view->dimensions[0], value);
  Py_DECREF(view);
  return result;
}

int qgl_buffer_assign_range(QGL_Buffer *self, Py_ssize_t start, Py_ssize_t end, PyObject *seq)
{
  const Py_ssize_t length = qgl_buffer_len(reinterpret_cast<PyObject *>(self));
  // Clamps much like a Python slice: with length 5, a range of 2 to 10 becomes 2 to 5, and seq
  // must then hold exactly 3 items.
  start = start < 0 ? 0 : start;
  end = end > length ? length : end;
  start = start > end ? end : start;
  if (!PySequence_Check(seq)) {
    PyErr_SetString(PyExc_TypeError, "illegal argument type for built-in operation");
    return -1;
  }
  const Py_ssize_t n = PySequence_Size(seq);
  // A failed PySequence_Size returns -1, which cannot equal the range's length, so it ends here
  // too and PyErr_Clear drops its error.
  if (n != end - start) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "size mismatch in assignment. Expected size: %d (size provided: %d)",
                 int(end - start), int(n));
    return -1;
  }
  // Items are stored one by one, so a failure partway leaves the earlier elements changed. With
  // more dimensions below, qgl_buffer_ass_item calls back into this function, which is how nested
  // sequences are handled.
  for (Py_ssize_t i = 0; i < n; i++) {
    PyObject *item = PySequence_GetItem(seq, i);
    if (!item) {
      return -1;
    }
    const int result = qgl_buffer_ass_item(reinterpret_cast<PyObject *>(self), start + i, item);
    Py_DECREF(item);
    if (result < 0) {
      return -1;
    }
  }
  return 0;
}

// Copies the elements into nested Python lists, one level per dimension, so [2, 2] gives two lists
// of two numbers.
static PyObject *qgl_buffer_list(QGL_Buffer *self)
{
  const Py_ssize_t n = qgl_buffer_len(reinterpret_cast<PyObject *>(self));
  PyObject *list = PyList_New(n);
  for (Py_ssize_t i = 0; i < n; i++) {
    PyObject *item = qgl_buffer_item(reinterpret_cast<PyObject *>(self), i);
    if (item && QGL_Buffer_Check(item)) {
      PyObject *inner = qgl_buffer_list(reinterpret_cast<QGL_Buffer *>(item));
      Py_DECREF(item);
      item = inner;
    }
    if (!item) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, i, item);
  }
  return list;
}

// Answers two names and raises AttributeError for the rest, with no generic lookup behind it. Both
// lists are built anew at each access, so changing one does not change the buffer.
static PyObject *qgl_buffer_getattro(PyObject *object, PyObject *name)
{
  QGL_Buffer *self = reinterpret_cast<QGL_Buffer *>(object);
  const char *text = PyUnicode_AsUTF8(name);
  if (!text) {
    return nullptr;
  }
  if (std::strcmp(text, "list") == 0) {
    return qgl_buffer_list(self);
  }
  if (std::strcmp(text, "dimensions") == 0) {
    PyObject *list = PyList_New(self->ndimensions);
    for (int i = 0; i < self->ndimensions; i++) {
      PyList_SET_ITEM(list, i, PyLong_FromLong(self->dimensions[i]));
    }
    return list;
  }
  PyErr_SetString(PyExc_AttributeError, text);
  return nullptr;
}

static PyObject *qgl_buffer_repr(PyObject *object)
{
  PyObject *list = qgl_buffer_list(reinterpret_cast<QGL_Buffer *>(object));
  if (!list) {
    return nullptr;
  }
  PyObject *text = PyObject_Repr(list);
  Py_DECREF(list);
  return text;
}

static PySequenceMethods qgl_buffer_as_sequence = {};
PyTypeObject qgl_buffer_Type;

int qgl_buffer_type_ready(void)
{
  PyTypeObject &t = qgl_buffer_Type;
  if (t.tp_flags & Py_TPFLAGS_READY) {
    return 0;
  }
  // The type object is zeroed static storage without a head initialiser, so its reference count is
  // set by hand.
  Py_SET_REFCNT(&t, 1);
  qgl_buffer_as_sequence.sq_length = qgl_buffer_len;
  qgl_buffer_as_sequence.sq_item = qgl_buffer_item;
  qgl_buffer_as_sequence.sq_ass_item = qgl_buffer_ass_item;
  t.tp_name = "buffer";
  t.tp_basicsize = sizeof(QGL_Buffer);
  t.tp_dealloc = qgl_buffer_dealloc;
  t.tp_repr = qgl_buffer_repr;
  t.tp_getattro = qgl_buffer_getattro;
  t.tp_as_sequence = &qgl_buffer_as_sequence;
  t.tp_flags = Py_TPFLAGS_DEFAULT;
  return PyType_Ready(&t);
}

static PyObject *qgl_buffer_new(PyObject *, PyObject *args)
{
  int type;
  PyObject *dims_value, *template_value = nullptr;
  if (!PyArg_ParseTuple(args, "iO|O", &type, &dims_value, &template_value)) {
    PyErr_SetString(PyExc_AttributeError, "expected an int and one or two PyObjects");
    return nullptr;
  }
  if (qgl_type_size(type) == 0) {
    PyErr_SetString(PyExc_AttributeError,
                    "invalid first argument type, should be one of GL_BYTE, GL_SHORT, GL_INT, GL_FLOAT or GL_DOUBLE");
    return nullptr;
  }
  int dims[256];
  int ndimensions = 0;
  auto size_of = [](PyObject *value, int *r) {
    PyObject *number = PyNumber_Long(value);
    if (!number) {
      return false;
    }
    // PyLong_AsLong returns -1 for the number -1 as well as on overflow, and PyErr_Occurred tells
    // them apart. A negative size that fits an int passes here and is refused by
    // qgl_buffer_create.
    const long v = PyLong_AsLong(number);
    Py_DECREF(number);
    if (PyErr_Occurred() || v > INT32_MAX || v < INT32_MIN) {
      PyErr_Clear();
      PyErr_SetString(PyExc_ValueError, "Buffer dimensions are too large");
      return false;
    }
    *r = int(v);
    return true;
  };
  if (PyNumber_Check(dims_value)) {
    if (!size_of(dims_value, &dims[0])) {
      return nullptr;
    }
    ndimensions = 1;
  } else if (PySequence_Check(dims_value)) {
    const Py_ssize_t n = PySequence_Size(dims_value);
    if (n > 256) {
      PyErr_SetString(PyExc_AttributeError, "too many dimensions, max is 256");
      return nullptr;
    }
    for (Py_ssize_t i = 0; i < n; i++) {
      PyObject *item = PySequence_GetItem(dims_value, i);
      if (!item) {
        return nullptr;
      }
      dims[i] = 1;
      const bool number = PyNumber_Check(item) && !PyUnicode_Check(item);
      const bool ok = !number || size_of(item, &dims[i]);
      Py_DECREF(item);
      if (!ok) {
        return nullptr;
      }
    }
    ndimensions = int(n);
  }
  QGL_Buffer *buffer = qgl_buffer_create(type, ndimensions, dims, nullptr);
  if (!buffer) {
    return nullptr;
  }
  // An empty sequence leaves dims[0] unset, so ndimensions is tested before it is read; the
  // template is then not used.
  if (template_value && ndimensions > 0 &&
      qgl_buffer_assign_range(buffer, 0, dims[0], template_value) < 0) {
    Py_DECREF(buffer);
    return nullptr;
  }
  return reinterpret_cast<PyObject *>(buffer);
}

PyMethodDef qgl_buffer_def = {
    "Buffer", qgl_buffer_new, METH_VARARGS,
    "(type, dimensions, [template]) - Create a new Buffer object\n\n(type) - The format to store data in\n(dimensions) - An int or sequence specifying the dimensions of the buffer\n[template] - A sequence of matching dimensions to the buffer to be created\n  which will be used to initialize the Buffer.\n\nIf a template is not passed in all fields will be initialized to 0.\n\nThe type should be one of GL_BYTE, GL_SHORT, GL_INT, GL_FLOAT, or GL_DOUBLE.\nIf the dimensions are specified as an int a linear buffer will be\ncreated. If a sequence is passed for the dimensions the buffer\nwill have len(sequence) dimensions, where the size for each dimension\nis determined by the value in the sequence at that index.\n\nFor example, passing [100, 100] will create a 2 dimensional\nsquare buffer. Passing [16, 16, 32] will create a 3 dimensional\nbuffer which is twice as deep as it is wide or high."};
