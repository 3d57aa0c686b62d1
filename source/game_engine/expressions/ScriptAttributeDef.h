/* One data attribute of a game script type: how the generic getter and setter of PyObjectPlus
 * find, convert, range-check and store a field. A class's table is a static array ended by an
 * entry whose name is null (SCRIPT_ATTRIBUTE_NULL). */
#pragma once

#include <cstddef>

class PyObjectPlus;
struct _object;
typedef _object PyObject;

enum ScriptAttributeKind {
  SCRIPT_ATTR_BOOL = 0,
  SCRIPT_ATTR_ENUM = 1,
  SCRIPT_ATTR_SHORT = 2,
  SCRIPT_ATTR_INT = 3,
  SCRIPT_ATTR_FLOAT = 4,
  SCRIPT_ATTR_STRING = 5,
  SCRIPT_ATTR_DUMMY = 6,
  SCRIPT_ATTR_FUNCTION = 7,
  SCRIPT_ATTR_VECTOR = 8,
  SCRIPT_ATTR_FLAG = 9,
  SCRIPT_ATTR_CHAR = 10,
};

enum ScriptAttributeAccess {
  SCRIPT_ATTR_RW = 0,
  SCRIPT_ATTR_RO = 1,
};

/* check: 0 accepts, non-zero refuses (and may set its own error). get: a new reference. set: 0,
 * or 1 with an error set. All receive the engine object, not the proxy. */
typedef int (*ScriptAttributeCheckFunction)(PyObjectPlus *self, const ScriptAttributeDef *def);
typedef PyObject *(*ScriptAttributeGetFunction)(PyObjectPlus *self, const ScriptAttributeDef *def);
typedef int (*ScriptAttributeSetFunction)(PyObjectPlus *self, const ScriptAttributeDef *def,
                                          PyObject *value);

struct ScriptAttributeDef {
  const char *name;
  int kind;
  int access;
  /* Float kinds: matrix rows (0 when not a matrix). Flag kind: the bit mask. */
  int imin;
  /* Float kinds: vector length or matrix columns (0 for one float). Flag kind: non-zero reads
   * the bit inverted. */
  int imax;
  float fmin;
  float fmax;
  /* Out-of-range values are clamped instead of refused; too long strings are cut. */
  bool clamp;
  /* The field is addressed from the proxy's plain pointer; set by registration. */
  bool use_plain_pointer;
  size_t offset;
  /* 4 for enums, 1, 2 or 4 for flags, the buffer size for char arrays, the float count x 4 for
   * float vectors and matrices; 0 otherwise. */
  size_t size;
  /* 1 for one value, 2 or more for a fixed array of that many. */
  size_t length;
  ScriptAttributeCheckFunction check;
  ScriptAttributeSetFunction set;
  ScriptAttributeGetFunction get;
  /* The field offset once more in the word of the entry's kind (bool, short, int, float,
   * string, vector, char array); nothing reads them. */
  size_t kind_offsets[7];
};

/* offsetof on the engine classes, which are not standard-layout but have no virtual bases. */
#define SCRIPT_ATTR_OFFSET(cls, field) \
  ([]() -> size_t { \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return offsetof(cls, field); \
    _Pragma("GCC diagnostic pop") \
  }())

#define SCRIPT_ATTRIBUTE(name, kind, access, imin, imax, fmin, fmax, clamp, cls, field, size, length, \
                         check) \
  { \
    name, kind, access, imin, imax, fmin, fmax, clamp, false, SCRIPT_ATTR_OFFSET(cls, field), size, \
        length, check, nullptr, nullptr, {} \
  }

#define SCRIPT_ATTRIBUTE_BOOL_RW(name, cls, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_BOOL, SCRIPT_ATTR_RW, 0, 1, 0.f, 0.f, false, cls, field, 0, 1, nullptr)
#define SCRIPT_ATTRIBUTE_INT_RW(name, min, max, clamp, cls, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_INT, SCRIPT_ATTR_RW, min, max, 0.f, 0.f, clamp, cls, field, 0, 1, nullptr)
#define SCRIPT_ATTRIBUTE_INT_RW_CHECK(name, min, max, clamp, cls, field, check) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_INT, SCRIPT_ATTR_RW, min, max, 0.f, 0.f, clamp, cls, field, 0, 1, check)
#define SCRIPT_ATTRIBUTE_SHORT_RW(name, min, max, clamp, cls, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_SHORT, SCRIPT_ATTR_RW, min, max, 0.f, 0.f, clamp, cls, field, 0, 1, nullptr)
#define SCRIPT_ATTRIBUTE_ENUM_RW(name, min, max, clamp, cls, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_ENUM, SCRIPT_ATTR_RW, min, max, 0.f, 0.f, clamp, cls, field, \
                   sizeof(((cls *)nullptr)->field), 1, nullptr)
#define SCRIPT_ATTRIBUTE_FLOAT_RW(name, min, max, cls, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, min, max, false, cls, field, 0, 1, nullptr)
#define SCRIPT_ATTRIBUTE_FLOAT_VECTOR_RW(name, min, max, cls, field, n) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, n, min, max, false, cls, field, \
                   (n) * sizeof(float), 1, nullptr)
#define SCRIPT_ATTRIBUTE_FLOAT_MATRIX_RW(name, min, max, cls, field, rows, cols) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, rows, cols, min, max, false, cls, field, \
                   (rows) * (cols) * sizeof(float), 1, nullptr)
#define SCRIPT_ATTRIBUTE_STRING_RW(name, min, max, clamp, cls, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_STRING, SCRIPT_ATTR_RW, min, max, 0.f, 0.f, clamp, cls, field, 0, 1, nullptr)
#define SCRIPT_ATTRIBUTE_VECTOR_RW(name, min, max, clamp, cls, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_VECTOR, SCRIPT_ATTR_RW, 0, 0, min, max, clamp, cls, field, 0, 1, nullptr)
#define SCRIPT_ATTRIBUTE_FLAG_RW(name, cls, field, bit, inverted) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_FLAG, SCRIPT_ATTR_RW, bit, inverted, 0.f, 0.f, false, cls, field, \
                   sizeof(((cls *)nullptr)->field), 1, nullptr)
#define SCRIPT_ATTRIBUTE_CHAR_RW(name, cls, field) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_CHAR, SCRIPT_ATTR_RW, 0, 0, 0.f, 0.f, false, cls, field, \
                   sizeof(((cls *)nullptr)->field), 1, nullptr)
#define SCRIPT_ATTRIBUTE_INT_ARRAY_RW(name, min, max, clamp, cls, field, n) \
  SCRIPT_ATTRIBUTE(name, SCRIPT_ATTR_INT, SCRIPT_ATTR_RW, min, max, 0.f, 0.f, clamp, cls, field, 0, n, nullptr)
#define SCRIPT_ATTRIBUTE_FUNCTION(name, access, get, set) \
  { \
    name, SCRIPT_ATTR_FUNCTION, access, 0, 0, 0.f, 0.f, false, false, 0, 0, 1, nullptr, set, get, {} \
  }
#define SCRIPT_ATTRIBUTE_NULL \
  { \
    nullptr, 0, 0, 0, 0, 0.f, 0.f, false, false, 0, 0, 0, nullptr, nullptr, nullptr, {} \
  }
