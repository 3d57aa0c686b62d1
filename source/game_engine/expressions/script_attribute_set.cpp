/* The generic attribute setter: converts, range-checks and stores one script value, and puts
 * the field back as it was when a conversion or the entry's check function refuses. */
#include "PyObjectPlus.h"
#include "ScriptAttributeDef.h"

#include "MT_Vector3.h"
#include "TextString.h"

#include <cstdint>
#include <cstring>
#include <string>

#define REPORT_TO "quorvix-devel@quorvix.org"

namespace
{

// Raises type with the attribute's name put into format, which must hold exactly one %s. The
// result 1 is the failure value of the setters, so they can return this call directly; the bool
// helpers ignore it and return false.
int fail(PyObject *type, const char *format, const ScriptAttributeDef *def)
{
  PyErr_Format(type, format, def->name);
  return 1;
}

/* Clamps value into [fmin, fmax], or refuses it outside with message; false after raising. */
bool float_range(double *value, const ScriptAttributeDef *def, const char *message)
{
  // With limits 0 and 1, a value of 1.5 becomes 1 when clamp is set and raises a ValueError when
  // it is not.
  if (def->clamp) {
    *value = *value < def->fmin ? def->fmin : *value > def->fmax ? def->fmax : *value;
    return true;
  }
  if (*value < def->fmin || *value > def->fmax) {
    fail(PyExc_ValueError, message, def);
    return false;
  }
  return true;
}

/* One float item of a float attribute; false after raising. */
bool read_float_item(PyObject *item, const ScriptAttributeDef *def, float *out)
{
  double value = PyFloat_AsDouble(item);
  // -1.0 is both a legal value and the error sign, so only a pending exception tells them apart.
  // That exception is replaced by one that names the attribute.
  if (value == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    fail(PyExc_TypeError, "expected float value for attribute \"%s\"", def);
    return false;
  }
  if (!float_range(&value, def, "value out of range for attribute \"%s\"")) {
    return false;
  }
  *out = float(value);
  return true;
}

bool is_int(PyObject *value)
{
  // A script bool passes too, because bool is a subclass of int in Python; True is stored as 1.
  return PyLong_Check(value);
}

/* An integer in [imin, imax] (clamped or refused with message); false after raising. */
bool read_int(PyObject *value, const ScriptAttributeDef *def, const char *range_message, long *out)
{
  if (!is_int(value)) {
    fail(PyExc_TypeError, "expected an integer for attribute \"%s\"", def);
    return false;
  }
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
  // On overflow the call returns -1, which could pass for a value in range. The extreme takes its
  // place: 2 to the power of 70 becomes LLONG_MAX, then imax under clamp or a ValueError without
  // it.
  if (overflow != 0) {
    v = overflow > 0 ? LLONG_MAX : LLONG_MIN;
  }
  if (def->clamp) {
    v = v < def->imin ? def->imin : v > def->imax ? def->imax : v;
  }
  else if (v < def->imin || v > def->imax) {
    fail(PyExc_ValueError, range_message, def);
    return false;
  }
  *out = long(v);
  return true;
}

/* A truth value from an integer or a script bool; false after raising. */
bool read_bool(PyObject *value, const ScriptAttributeDef *def, bool *out)
{
  if (PyBool_Check(value)) {
    *out = value == Py_True;
    return true;
  }
  if (PyLong_Check(value)) {
    int overflow = 0;
    // An integer too large for long long is certainly not zero, so overflow counts as true.
    long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
    *out = overflow != 0 || v != 0;
    return true;
  }
  fail(PyExc_TypeError, "expected an integer or a bool for attribute \"%s\"", def);
  return false;
}

// Items go straight into the field as they are converted, and the undo copy taken beforehand is
// what lets a refused sequence leave the field unchanged. A function entry gets the whole sequence
// instead and does its own storing.
int array_set(char *field, PyObject *value, const ScriptAttributeDef *def, PyObjectPlus *object)
{
  if (!PySequence_Check(value)) {
    return fail(PyExc_TypeError, "expected a sequence for attribute \"%s\"", def);
  }
  // PySequence_Size gives -1 on failure, which becomes a huge number as size_t and so ends in the
  // same refusal as a wrong length.
  if (size_t(PySequence_Size(value)) != def->length) {
    return fail(PyExc_TypeError, "incorrect number of elements in sequence for attribute \"%s\"",
                def);
  }
  // width must equal the element size used by the casts below, as it decides how many bytes are
  // saved: three shorts take 3 * 2 = 6.
  size_t width;
  switch (def->kind) {
    case SCRIPT_ATTR_BOOL:
      width = 1;
      break;
    case SCRIPT_ATTR_SHORT:
      width = 2;
      break;
    case SCRIPT_ATTR_INT:
    case SCRIPT_ATTR_ENUM:
    case SCRIPT_ATTR_FLOAT:
      width = 4;
      break;
    case SCRIPT_ATTR_FUNCTION:
      if (def->set == nullptr) {
        return fail(PyExc_AttributeError,
                    "function attribute without function for attribute \"%s\", report to " REPORT_TO,
                    def);
      }
      return def->set(object, def, value);
    default:
      return fail(PyExc_AttributeError,
                  "Unsupported attribute type for attribute \"%s\", report to " REPORT_TO, def);
  }
  std::string undo(field, def->length * width);
  for (size_t i = 0; i < def->length; i++) {
    PyObject *item = PySequence_GetItem(value, i);
    // A null item comes with Python's own exception, which is kept while the field is put back.
    bool ok = item != nullptr;
    if (ok) {
      switch (def->kind) {
        case SCRIPT_ATTR_BOOL: {
          bool b;
          ok = read_bool(item, def, &b);
          if (ok) {
            reinterpret_cast<bool *>(field)[i] = b;
          }
          break;
        }
        case SCRIPT_ATTR_ENUM:
          if (def->size != sizeof(int)) {
            fail(PyExc_AttributeError, "Size check error for attribute, \"%s\", report to " REPORT_TO,
                 def);
            ok = false;
            break;
          }
          [[fallthrough]];
        case SCRIPT_ATTR_INT:
        case SCRIPT_ATTR_SHORT: {
          long v;
          ok = read_int(item, def, "item value out of range for attribute \"%s\"", &v);
          // read_int tests only against imin and imax, so an entry for shorts needs limits that
          // fit a short, or the narrowing changes the number.
          if (ok && def->kind == SCRIPT_ATTR_SHORT) {
            reinterpret_cast<short *>(field)[i] = short(v);
          }
          else if (ok) {
            reinterpret_cast<int *>(field)[i] = int(v);
          }
          break;
        }
        case SCRIPT_ATTR_FLOAT: {
          double v = PyFloat_AsDouble(item);
          if (v == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            fail(PyExc_TypeError, "expected a float for attribute \"%s\"", def);
            ok = false;
            break;
          }
          if (!float_range(&v, def, "item value out of range for attribute \"%s\"")) {
            ok = false;
            break;
          }
          reinterpret_cast<float *>(field)[i] = float(v);
          break;
        }
        default:
          fail(PyExc_AttributeError, "type check error for attribute \"%s\", report to " REPORT_TO,
               def);
          ok = false;
          break;
      }
    }
    Py_XDECREF(item);
    if (!ok) {
      // Items before the failing one are already stored: if item 2 fails, items 0 and 1 are put
      // back here.
      memcpy(field, undo.data(), undo.size());
      return 1;
    }
  }
  // The check runs after the store because it receives only the object and the entry, not the new
  // value. If it refuses without raising, a default exception is added, since Python expects one
  // with every error result.
  if (def->check != nullptr && def->check(object, def) != 0) {
    if (!PyErr_Occurred()) {
      fail(PyExc_AttributeError, "type check error for attribute \"%s\", reasion unknown", def);
    }
    memcpy(field, undo.data(), undo.size());
    return 1;
  }
  return 0;
}

/* Bytes of the undo copy of a single value; -1 for an unknown kind. */
long undo_size(const ScriptAttributeDef *def)
{
  switch (def->kind) {
    case SCRIPT_ATTR_BOOL:
      return 1;
    case SCRIPT_ATTR_SHORT:
      return 2;
    case SCRIPT_ATTR_INT:
      return 4;
    case SCRIPT_ATTR_ENUM:
    case SCRIPT_ATTR_FLAG:
    case SCRIPT_ATTR_CHAR:
      return long(def->size);
    case SCRIPT_ATTR_FLOAT:
      // An unset dimension counts as 1: imax 3 with imin 0 gives 3 * 1 * 4 = 12 bytes, 4 by 4
      // gives 64, and a single float gives 4.
      return long((def->imax ? def->imax : 1) * (def->imin ? def->imin : 1) * sizeof(float));
    case SCRIPT_ATTR_VECTOR:
      return long(sizeof(MT_Vector3));
    case SCRIPT_ATTR_STRING:
      return 0; /* kept as text, see below */
    default:
      return -1;
  }
}

/* Converts and stores value into field; false after raising. */
bool single_store(char *field, PyObject *value, const ScriptAttributeDef *def)
{
  switch (def->kind) {
    case SCRIPT_ATTR_BOOL: {
      bool b;
      if (!read_bool(value, def, &b)) {
        return false;
      }
      *reinterpret_cast<bool *>(field) = b;
      return true;
    }
    case SCRIPT_ATTR_ENUM:
      // The code below writes a whole int, so only an enum of that size may share it.
      if (def->size != sizeof(int)) {
        fail(PyExc_AttributeError,
             "attribute size check error for attribute \"%s\", report to " REPORT_TO, def);
        return false;
      }
      [[fallthrough]];
    case SCRIPT_ATTR_INT:
    case SCRIPT_ATTR_SHORT: {
      long v;
      if (!read_int(value, def, "value out of range for attribute \"%s\"", &v)) {
        return false;
      }
      if (def->kind == SCRIPT_ATTR_SHORT) {
        *reinterpret_cast<short *>(field) = short(v);
      }
      else {
        *reinterpret_cast<int *>(field) = int(v);
      }
      return true;
    }
    case SCRIPT_ATTR_FLOAT: {
      float *values = reinterpret_cast<float *>(field);
      if (def->imin != 0) {
        const int rows = def->imin, cols = def->imax;
        if (size_t(rows) * size_t(cols) * sizeof(float) != def->size) {
          fail(PyExc_TypeError, "internal error: incorrect field size for attribute \"%s\"", def);
          return false;
        }
        // ok stops both loops at the first bad row or item, and the references taken so far are
        // still released because Py_XDECREF accepts null.
        bool ok = PySequence_Check(value) && PySequence_Size(value) == rows;
        for (int r = 0; ok && r < rows; r++) {
          PyObject *row = PySequence_GetItem(value, r);
          ok = row != nullptr && PySequence_Check(row) && PySequence_Size(row) == cols;
          for (int c = 0; ok && c < cols; c++) {
            PyObject *item = PySequence_GetItem(row, c);
            // Rows lie one after another: with cols 4, row 1 and column 2 go to index 1 * 4 + 2 =
            // 6.
            ok = item != nullptr && read_float_item(item, def, &values[r * cols + c]);
            Py_XDECREF(item);
          }
          Py_XDECREF(row);
        }
        if (!ok) {
          // The cause can be the shape, an item or its range; whatever exception is pending gives
          // way to one message with the expected dimensions.
          PyErr_Clear();
          PyErr_Format(PyExc_TypeError, "expected a sequence of [%d][%d] floats for attribute \"%s\"",
                       rows, cols, def->name);
        }
        return ok;
      }
      if (def->imax != 0) {
        const int n = def->imax;
        if (size_t(n) * sizeof(float) != def->size) {
          fail(PyExc_TypeError, "internal error: incorrect field size for attribute \"%s\"", def);
          return false;
        }
        if (!PySequence_Check(value) || PySequence_Size(value) != n) {
          // A failing PySequence_Size leaves an exception of its own, which is dropped in favour
          // of the clearer one.
          PyErr_Clear();
          PyErr_Format(PyExc_TypeError, "expected a sequence of [%d] floats for attribute \"%s\"", n,
                       def->name);
          return false;
        }
        for (int i = 0; i < n; i++) {
          PyObject *item = PySequence_GetItem(value, i);
          bool ok = item != nullptr && read_float_item(item, def, &values[i]);
          Py_XDECREF(item);
          if (!ok) {
            return false;
          }
        }
        return true;
      }
      return read_float_item(value, def, values);
    }
    case SCRIPT_ATTR_STRING: {
      if (!PyUnicode_Check(value)) {
        fail(PyExc_TypeError, "expected a string for attribute \"%s\"", def);
        return false;
      }
      Py_ssize_t n;
      // n counts UTF-8 bytes, not characters, so imin and imax are byte limits. Text that cannot
      // be encoded returns null with Python's own exception, which is kept.
      const char *text = PyUnicode_AsUTF8AndSize(value, &n);
      if (text == nullptr) {
        return false;
      }
      // Clamping can only shorten: with limits 2 and 5, a text of 8 bytes is cut to 5, but one of
      // 1 byte is still refused.
      if (def->clamp) {
        if (n < def->imin) {
          fail(PyExc_ValueError, "string length too short for attribute \"%s\"", def);
          return false;
        }
        if (n > def->imax) {
          n = def->imax;
        }
      }
      else if (n < def->imin || n > def->imax) {
        fail(PyExc_ValueError, "string length out of range for attribute \"%s\"", def);
        return false;
      }
      reinterpret_cast<TextString *>(field)->SetBytes(text, int(n));
      return true;
    }
    case SCRIPT_ATTR_VECTOR: {
      MT_Vector3 *vector = reinterpret_cast<MT_Vector3 *>(field);
      if (!PySequence_Check(value) || PySequence_Size(value) != 3) {
        PyErr_Clear();
        fail(PyExc_TypeError, "expected a sequence of 3 floats for attribute \"%s\"", def);
        return false;
      }
      for (int i = 0; i < 3; i++) {
        PyObject *item = PySequence_GetItem(value, i);
        // A missing item becomes -1.0 so that it meets the same test as a failed conversion, as an
        // exception is pending in both cases. The item can be released before the test because v
        // is a plain number.
        double v = item ? PyFloat_AsDouble(item) : -1.0;
        Py_XDECREF(item);
        if (v == -1.0 && PyErr_Occurred()) {
          PyErr_Clear();
          fail(PyExc_TypeError, "expected a sequence of 3 floats for attribute \"%s\"", def);
          return false;
        }
        if (!float_range(&v, def, "value out of range for attribute \"%s\"")) {
          return false;
        }
        (*vector)[i] = v;
      }
      return true;
    }
    case SCRIPT_ATTR_FLAG: {
      bool b;
      if (!read_bool(value, def, &b)) {
        return false;
      }
      // A nonzero imax inverts the meaning, matching flag_get. With mask 4 and inversion, storing
      // True in a field of 6 gives 6 & ~4 = 2, which flag_get reads back as 1.
      const bool on = b != (def->imax != 0);
      const unsigned int mask = unsigned(def->imin);
      // The field is accessed at its exact width, so neighbouring bytes stay as they are.
      switch (def->size) {
        case 1: {
          uint8_t &bits = *reinterpret_cast<uint8_t *>(field);
          bits = on ? uint8_t(bits | mask) : uint8_t(bits & ~mask);
          return true;
        }
        case 2: {
          uint16_t &bits = *reinterpret_cast<uint16_t *>(field);
          bits = on ? uint16_t(bits | mask) : uint16_t(bits & ~mask);
          return true;
        }
        case 4: {
          uint32_t &bits = *reinterpret_cast<uint32_t *>(field);
          bits = on ? (bits | mask) : (bits & ~mask);
          return true;
        }
        default:
          fail(PyExc_TypeError, "internal error: unsupported flag field \"%s\"", def);
          return false;
      }
    }
    case SCRIPT_ATTR_CHAR: {
      if (!PyUnicode_Check(value)) {
        fail(PyExc_TypeError, "expected a string for attribute \"%s\"", def);
        return false;
      }
      Py_ssize_t n;
      const char *text = PyUnicode_AsUTF8AndSize(value, &n);
      // An entry of size 0 accepts the text and stores nothing; going on would index field[size -
      // 1] outside the buffer.
      if (text == nullptr || def->size == 0) {
        return text != nullptr;
      }
      // Long text is cut, not refused, and the rest is zeroed so that no old bytes remain. With
      // size 8, a text of 3 bytes is followed by 5 zeros; of 10 bytes, 8 are copied and the last
      // is overwritten by the terminator, leaving 7.
      size_t copy = size_t(n) < def->size ? size_t(n) : def->size;
      memcpy(field, text, copy);
      memset(field + copy, 0, def->size - copy);
      field[def->size - 1] = 0;
      return true;
    }
    default:
      fail(PyExc_AttributeError, "unknown type for attribute \"%s\", report to " REPORT_TO, def);
      return false;
  }
}

} // namespace

// Returns 0 on success and 1 on refusal, which attribute_set turns into -1. value must not be
// null; attribute_set sees to that by refusing deletion first.
int PyObjectPlus::SetAttributeValue(ScriptProxy *self, PyObject *value, const ScriptAttributeDef *def)
{
  PyObjectPlus *object = self->ref;
  char *base = def->use_plain_pointer ? static_cast<char *>(self->ptr) :
                                        reinterpret_cast<char *>(object);
  // An engine object is required even when the field lies in ptr, because set and check functions
  // are handed that object.
  if (object == nullptr || !object->IsEngineDataValid() || base == nullptr) {
    PyErr_SetString(PyExc_SystemError, SCRIPT_FREED_TEXT);
    return 1;
  }
  char *field = base + def->offset;
  // Arrays branch off before function entries, so a function entry with length 3 receives only
  // sequences of 3 items.
  if (def->length > 1) {
    return array_set(field, value, def, object);
  }
  if (def->kind == SCRIPT_ATTR_FUNCTION) {
    if (def->set == nullptr) {
      return fail(PyExc_AttributeError,
                  "function attribute without function \"%s\", report to " REPORT_TO, def);
    }
    return def->set(object, def, value);
  }
  /* The undo copy: bytes of the field, or the text of a string. */
  std::string undo;
  bool has_undo = false;
  // The copy must be taken before the store. A check can refuse a value already written, and a
  // vector is written one component at a time, so a bad third one would otherwise leave the first
  // two changed.
  if (def->check != nullptr || def->kind == SCRIPT_ATTR_VECTOR) {
    const long size = undo_size(def);
    // Zero is not an error here: a string reports it because its text is saved instead of its
    // bytes.
    if (size < 0) {
      return fail(PyExc_AttributeError, "unknown type for attribute \"%s\", report to " REPORT_TO,
                  def);
    }
    if (def->kind == SCRIPT_ATTR_STRING) {
      const TextString *text = reinterpret_cast<TextString *>(field);
      undo.assign(text->Text() ? text->Text() : "", text->Length());
      has_undo = true;
    }
    else if (size > 0) {
      undo.assign(field, size_t(size));
      has_undo = true;
    }
  }
  auto restore = [&]() {
    if (!has_undo) {
      return;
    }
    // For a string, undo holds the text and not the bytes of the TextString object, so it goes
    // back through SetBytes.
    if (def->kind == SCRIPT_ATTR_STRING) {
      reinterpret_cast<TextString *>(field)->SetBytes(undo.data(), int(undo.size()));
    }
    else {
      memcpy(field, undo.data(), undo.size());
    }
  };
  if (!single_store(field, value, def)) {
    restore();
    return 1;
  }
  if (def->check != nullptr && def->check(object, def) != 0) {
    restore();
    return 1;
  }
  return 0;
}
