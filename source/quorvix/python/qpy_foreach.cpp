/* foreach_get and foreach_set of collections: one attribute of every item moved in one raw
 * transfer, straight through the sequence's buffer when its element format matches. */
#include "qpy_intern.h"

#include "RNA_access.h"
#include "rna_internal_types.h"

#include "QKE_fcurve.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"

#include "report_types.h"

#include <cmath>
#include <cstring>

namespace
{

// Must agree with the element types used by raw_get and raw_set_from_item: it sizes the temporary
// block and the expected buffer length. Types without a case, int and float among them, take 4
// bytes.
int raw_size(int type)
{
  switch (type) {
  case PROP_RAW_SHORT:
    return 2;
  case PROP_RAW_CHAR:
    return 1;
  case PROP_RAW_DOUBLE:
    return 8;
  default:
    return 4;
  }
}

bool format_matches(const char *format, int type, bool is_signed)
{
  // A null format means unsigned bytes in the buffer protocol. A leading '@' or '=' is skipped;
  // another prefix such as '>' is itself taken as the code, matches nothing and sends the data
  // through the item-by-item copy.
  const char f = format ? format[0] == '@' || format[0] == '=' ? format[1] : format[0] : 'B';
  switch (type) {
  case PROP_RAW_INT:
    // Just the exact code counts: a buffer of 'l' is not accepted for an int attribute and is
    // converted item by item instead.
    return f == (is_signed ? 'i' : 'I');
  case PROP_RAW_SHORT:
    return f == (is_signed ? 'h' : 'H');
  case PROP_RAW_CHAR:
    return f == (is_signed ? 'b' : 'B');
  case PROP_RAW_DOUBLE:
    return f == 'd';
  case PROP_RAW_FLOAT:
    return f == 'f';
  default:
    return false;
  }
}

// A double holds each value of these types exactly, 32-bit integers included, so one return type
// serves them all.
double raw_get(const void *array, int type, int i)
{
  switch (type) {
  case PROP_RAW_SHORT:
    return static_cast<const short *>(array)[i];
  case PROP_RAW_CHAR:
    return static_cast<const unsigned char *>(array)[i];
  case PROP_RAW_DOUBLE:
    return static_cast<const double *>(array)[i];
  case PROP_RAW_FLOAT:
    return static_cast<const float *>(array)[i];
  default:
    return static_cast<const int *>(array)[i];
  }
}

// A failed conversion still stores a value and leaves the Python error pending. The caller must
// test for that error before it transfers the array.
void raw_set_from_item(void *array, int type, int i, PyObject *item)
{
  if (type == PROP_RAW_FLOAT || type == PROP_RAW_DOUBLE) {
    const double v = PyFloat_AsDouble(item);
    if (type == PROP_RAW_FLOAT) {
      static_cast<float *>(array)[i] = float(v);
    } else {
      static_cast<double *>(array)[i] = v;
    }
    return;
  }
  const long v = PyLong_AsLong(item);
  switch (type) {
  case PROP_RAW_SHORT:
    static_cast<short *>(array)[i] = short(v);
    break;
  case PROP_RAW_CHAR:
    static_cast<char *>(array)[i] = char(v);
    break;
  default:
    static_cast<int *>(array)[i] = int(v);
  }
}

/* Raw writes bypass the property setters, which refuse NaN: a non-finite value (a float too
 * large for its field becomes one) is refused before anything is written. */
bool values_finite(const void *array, int type, int count, const char *attr)
{
  // Integers have no NaN or infinity, so they pass without a scan.
  if (type != PROP_RAW_FLOAT && type != PROP_RAW_DOUBLE) {
    return true;
  }
  for (int i = 0; i < count; i++) {
    const double v = raw_get(array, type, i);
    if (!std::isfinite(v)) {
      PyErr_Format(PyExc_ValueError,
                   "foreach_set: \"%.200s\" expected finite numbers, item %d is %s", attr, i,
                   std::isnan(v) ? "NaN" : "infinite");
      return false;
    }
  }
  return true;
}

int transfer(ReportList *reports, QPy_PropertyRNA *self, const char *attr, void *array, int type,
             int count, bool set)
{
  return set ? RNA_property_collection_raw_write(reports, &self->ptr, self->prop, attr, array, type,
                                                 count)
             : RNA_property_collection_raw_read(reports, &self->ptr, self->prop, attr, array, type,
                                                count);
}

/* None, or the error the transfer reported (a length that does not match, say). */
PyObject *foreach_result(ReportList *reports, int ok)
{
  // The transfer's own report becomes the Python exception when there is one; SystemError covers a
  // failure that left none.
  if (!ok && !qpy_reports_to_error(reports)) {
    PyErr_SetString(PyExc_SystemError, "internal error setting the array");
  }
  QKE_report_list_clear(reports);
  if (!ok) {
    return nullptr;
  }
  Py_RETURN_NONE;
}

// The attribute's raw type is taken from the first item, then one of two routes is used: a direct
// transfer on the sequence's buffer, or a temporary array converted item by item. For a read the
// sequence is the destination.
PyObject *foreach (PyObject *object, PyObject * args, bool set)
{
  QPy_PropertyRNA *self = reinterpret_cast<QPy_PropertyRNA *>(object);
  const char *attr;
  PyObject *seq;
  if (!PyArg_ParseTuple(args, "sO", &attr, &seq)) {
    return nullptr;
  }
  if (!PySequence_Check(seq)) {
    PyErr_SetString(PyExc_TypeError, "foreach_get(attr, sequence) expects a string and a sequence");
    return nullptr;
  }
  if (qpy_owner_link_check(&self->owner, "qpy_prop_collection")) {
    return nullptr;
  }
  const Py_ssize_t count = PySequence_Size(seq);
  // An empty sequence succeeds before the collection or the attribute is looked at, so an unknown
  // attribute name raises nothing here. A negative size means the length call failed with its
  // error set.
  if (count <= 0) {
    if (count < 0) {
      return nullptr;
    }
    Py_RETURN_NONE;
  }
  int type = PROP_RAW_UNSET;
  bool is_signed = true;
  {
    PointerRNA first;
    if (!RNA_property_collection_find_by_index(&self->ptr, self->prop, 0, &first)) {
      PyErr_Format(PyExc_ValueError, "foreach: a sequence of %zd items for an empty collection",
                   count);
      return nullptr;
    }
    PropertyRNA *itemprop = RNA_struct_lookup_property(&first, attr);
    if (!itemprop) {
      PyErr_Format(PyExc_AttributeError, "foreach: the items have no attribute \"%.200s\"", attr);
      return nullptr;
    }
    type = itemprop->rawtype;
    // Without a raw type the attribute's value type decides: PROP_FLOAT travels as float, the rest
    // as int. Non-empty array attributes in this case are refused.
    if (type == PROP_RAW_UNSET) {
      if (RNA_property_array_count(&first, itemprop) != 0 && RNA_property_is_array(itemprop)) {
        PyErr_SetString(PyExc_AttributeError, "attribute does not support foreach method");
        return nullptr;
      }
      type = RNA_property_value_type(itemprop) == PROP_FLOAT ? PROP_RAW_FLOAT : PROP_RAW_INT;
    }
    // Signedness affects just the format test: an unsigned int attribute needs a buffer of 'I', a
    // signed one 'i'.
    is_signed = RNA_property_value_subtype(itemprop) != PROP_UNSIGNED;
  }
  if (set) {
    /* Raw writes skip the properties' updates: a curve's keys may move under settled handles. */
    StructRNA *fcurve_type = RNA_struct_find("FCurve");
    if (fcurve_type && self->ptr.data && self->ptr.type &&
        RNA_struct_derives_from(self->ptr.type, fcurve_type)) {
      QKE_fcurve_handles_unsettle(static_cast<FCurve *>(self->ptr.data));
    }
  }
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  int ok = 0;
  Py_buffer view;
  // No strides are requested, so an exporter has to refuse a buffer that is not contiguous, and
  // view.buf can be walked as a plain array. Reading asks for a writable buffer because the values
  // land in it.
  if (PyObject_CheckBuffer(seq) &&
      PyObject_GetBuffer(seq, &view,
                         set ? PyBUF_FORMAT | PyBUF_ND
                             : PyBUF_FORMAT | PyBUF_ND | PyBUF_WRITABLE) == 0) {
    // The length test catches buffers whose item count is not their sequence length. A 4 by 3
    // float array has length 4 and 48 bytes, not 4 * 4 = 16, so it leaves the direct route.
    const bool match = format_matches(view.format, type, is_signed) &&
                       view.len == Py_ssize_t(count) * raw_size(type);
    // True when there is nothing to check here: a read, or a mismatch, whose values are checked
    // after conversion below.
    const bool finite = !match || !set || values_finite(view.buf, type, int(count), attr);
    if (match && finite) {
      ok = transfer(&reports, self, attr, view.buf, type, int(count), set);
    }
    // The view is released before any of the exits that follow, as a held view can keep its owner
    // locked against resizing.
    PyBuffer_Release(&view);
    if (!finite) {
      return nullptr;
    }
    if (match) {
      return foreach_result(&reports, ok);
    }
  } else {
    // A refused buffer request is no failure of the call: its error is dropped and the
    // item-by-item route takes over.
    PyErr_Clear();
  }
  // Owned by this function from here on, so each later exit has to free it.
  void *array = MEM_alloc_block_zeroed(size_t(count) * raw_size(type), "qpy foreach");
  if (set) {
    // Stops at the first item that cannot be fetched or converted. The transfer runs after the
    // whole loop, so a bad item, say a string at index 5, leaves the collection's values
    // unwritten.
    for (Py_ssize_t i = 0; i < count && !PyErr_Occurred(); i++) {
      PyObject *item = PySequence_GetItem(seq, i);
      if (item) {
        raw_set_from_item(array, type, int(i), item);
        Py_DECREF(item);
      }
    }
    if (!PyErr_Occurred() && !values_finite(array, type, int(count), attr)) {
      MEM_free_block(array);
      return nullptr;
    }
    if (!PyErr_Occurred()) {
      ok = transfer(&reports, self, attr, array, type, int(count), true);
    }
  } else {
    ok = transfer(&reports, self, attr, array, type, int(count), false);
    // Skipped when the read failed, so the caller's sequence keeps its contents. If an assignment
    // fails midway, the items before it have already been replaced.
    for (Py_ssize_t i = 0; ok && i < count && !PyErr_Occurred(); i++) {
      const double v = raw_get(array, type, int(i));
      PyObject *item = type == PROP_RAW_FLOAT || type == PROP_RAW_DOUBLE ? PyFloat_FromDouble(v)
                                                                         : PyLong_FromDouble(v);
      if (item) {
        // PySequence_SetItem does not steal the reference, so the item is released afterwards. A
        // tuple refuses the assignment, which ends the loop at item 0.
        PySequence_SetItem(seq, i, item);
        Py_DECREF(item);
      }
    }
  }
  MEM_free_block(array);
  // The original error is printed and the script receives a general SystemError in its place.
  // Errors reported by the transfer itself take the other exit, through foreach_result.
  if (PyErr_Occurred()) {
    QKE_report_list_clear(&reports);
    qpy_error_print();
    PyErr_SetString(PyExc_SystemError, "could not access the py sequence");
    return nullptr;
  }
  return foreach_result(&reports, ok);
}

} // namespace

// Fills the given sequence in place and returns None, so the caller must supply one that already
// has its full length.
PyObject *pyrna_prop_collection_foreach_get(PyObject *self, PyObject *args)
{
  return foreach (self, args, false);
}

PyObject *pyrna_prop_collection_foreach_set(PyObject *self, PyObject *args)
{
  return foreach (self, args, true);
}
