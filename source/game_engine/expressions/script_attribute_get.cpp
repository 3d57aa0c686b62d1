/* The generic attribute getter: one script value from a field, by the entry's kind. */
#include "PyObjectPlus.h"
#include "ScriptAttributeDef.h"

#include "MT_Vector3.h"
#include "TextString.h"
#include "mathutils.h"

#include <cstdint>
#include <cstring>

/* The base address of def's field, or null when the access is not valid. */
static char *attribute_base(ScriptProxy *self, const ScriptAttributeDef *def)
{
  // Only object-based proxies are asked for validity, as a plain block has no ref to ask. The test
  // comes before ref serves as a base, so null is the one sign of failure that GetAttributeValue
  // has to handle.
  if (self->object_based && (self->ref == nullptr || !self->ref->IsEngineDataValid())) {
    return nullptr;
  }
  return def->use_plain_pointer ? static_cast<char *>(self->ptr) :
                                  reinterpret_cast<char *>(self->ref);
}

static PyObject *array_get(const char *field, const ScriptAttributeDef *def)
{
  PyObject *list = PyList_New(def->length);
  if (list == nullptr) {
    return nullptr;
  }
  for (size_t i = 0; i < def->length; i++) {
    PyObject *item = nullptr;
    switch (def->kind) {
      case SCRIPT_ATTR_BOOL:
        item = PyLong_FromLong(reinterpret_cast<const bool *>(field)[i]);
        break;
      case SCRIPT_ATTR_SHORT:
        item = PyLong_FromLong(reinterpret_cast<const short *>(field)[i]);
        break;
      case SCRIPT_ATTR_ENUM:
        if (def->size == sizeof(int)) {
          item = PyLong_FromLong(reinterpret_cast<const int *>(field)[i]);
        }
        break;
      case SCRIPT_ATTR_INT:
        item = PyLong_FromLong(reinterpret_cast<const int *>(field)[i]);
        break;
      case SCRIPT_ATTR_FLOAT:
        item = PyFloat_FromDouble(reinterpret_cast<const float *>(field)[i]);
        break;
      default:
        break;
    }
    // A null item with an exception is a real failure; without one, the kind or the enum size has
    // no array form and the script gets None. Releasing the list also releases the items already
    // placed in it.
    if (item == nullptr) {
      Py_DECREF(list);
      if (PyErr_Occurred()) {
        return nullptr;
      }
      Py_RETURN_NONE;
    }
    // The list takes over the item's reference, so there is no Py_DECREF here.
    PyList_SET_ITEM(list, i, item);
  }
  return list;
}

static PyObject *float_get(char *field, const ScriptAttributeDef *def)
{
  float *values = reinterpret_cast<float *>(field);
  // imin and imax serve as dimensions: both set mean a matrix, imax alone a vector, neither a
  // single float. A 3 by 3 matrix must have a size of 9 * 4 = 36 bytes and a vector of 3 must have
  // 12; a mismatch gives None.
  if (def->imin != 0) {
    if (size_t(def->imin) * size_t(def->imax) * sizeof(float) != def->size) {
      Py_RETURN_NONE;
    }
    return mathutils_matrix_new(values, def->imin, def->imax, MATHUTILS_NEW, nullptr);
  }
  if (def->imax != 0) {
    if (size_t(def->imax) * sizeof(float) != def->size) {
      Py_RETURN_NONE;
    }
    return mathutils_vector_new(values, def->imax, MATHUTILS_NEW, nullptr);
  }
  return PyFloat_FromDouble(*values);
}

static PyObject *flag_get(const char *field, const ScriptAttributeDef *def)
{
  unsigned int bits;
  switch (def->size) {
    case 1:
      bits = *reinterpret_cast<const uint8_t *>(field);
      break;
    case 2:
      bits = *reinterpret_cast<const uint16_t *>(field);
      break;
    case 4:
      bits = *reinterpret_cast<const uint32_t *>(field);
      break;
    default:
      Py_RETURN_NONE;
  }
  // imin is the bit mask and a nonzero imax inverts the answer. A field of 6 with mask 4 gives 6 &
  // 4 = 4, so the result is 1, or 0 when inverted. With a wider mask one matching bit is enough.
  bool set = (bits & unsigned(def->imin)) != 0;
  if (def->imax != 0) {
    set = !set;
  }
  return PyLong_FromLong(set ? 1 : 0);
}

PyObject *PyObjectPlus::GetAttributeValue(ScriptProxy *self, const ScriptAttributeDef *def)
{
  char *base = attribute_base(self, def);
  if (base == nullptr) {
    // The "invalid" attribute has to answer for a freed object too, so it is picked out before the
    // error is raised.
    if (def == &PyObjectPlus::Attributes[0]) {
      Py_RETURN_TRUE;
    }
    PyErr_SetString(PyExc_SystemError, SCRIPT_FREED_TEXT);
    return nullptr;
  }
  if (def->kind == SCRIPT_ATTR_DUMMY) {
    Py_RETURN_NONE;
  }
  if (def->kind == SCRIPT_ATTR_FUNCTION) {
    // A missing getter and one that returns null without raising both give None, because Python
    // treats a null result with no exception as an error of its own.
    PyObject *value = def->get != nullptr ? def->get(self->ref, def) : nullptr;
    if (value == nullptr && !PyErr_Occurred()) {
      Py_RETURN_NONE;
    }
    return value;
  }
  char *field = base + def->offset;
  if (def->length > 1) {
    return array_get(field, def);
  }
  switch (def->kind) {
    case SCRIPT_ATTR_BOOL:
      return PyLong_FromLong(*reinterpret_cast<bool *>(field));
    case SCRIPT_ATTR_ENUM:
      if (def->size != sizeof(int)) {
        Py_RETURN_NONE;
      }
      return PyLong_FromLong(*reinterpret_cast<int *>(field));
    case SCRIPT_ATTR_SHORT:
      return PyLong_FromLong(*reinterpret_cast<short *>(field));
    case SCRIPT_ATTR_INT:
      return PyLong_FromLong(*reinterpret_cast<int *>(field));
    case SCRIPT_ATTR_FLOAT:
      return float_get(field, def);
    case SCRIPT_ATTR_STRING: {
      const TextString *text = reinterpret_cast<TextString *>(field);
      return PyUnicode_FromStringAndSize(text->Text() ? text->Text() : "", text->Length());
    }
    case SCRIPT_ATTR_CHAR:
      // strnlen stops at size, so a buffer filled to its last byte without a terminator is not
      // read past its end.
      return PyUnicode_FromStringAndSize(field, strnlen(field, def->size));
    case SCRIPT_ATTR_VECTOR: {
      const MT_Vector3 *vector = reinterpret_cast<MT_Vector3 *>(field);
      float values[3];
      // mathutils takes an array of floats, so the components are fetched through getValue.
      vector->getValue(values);
      return mathutils_vector_new(values, 3, MATHUTILS_NEW, nullptr);
    }
    case SCRIPT_ATTR_FLAG:
      return flag_get(field, def);
    default:
      Py_RETURN_NONE;
  }
}
