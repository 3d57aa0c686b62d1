/* The script type of a game class whose type record needs nothing beyond its base, methods and
 * attribute table. */
#pragma once

#include "PyObjectPlus.h"

/* Defines cls::ScriptType, readying the record under the class's own name on first use, and
 * cls::TypeRecord answering it. The base's type is asked for only while readying, so later
 * calls cost one check. */
#define SCRIPT_TYPE_RECORD(cls, base, methods, attributes) \
  PyTypeObject *cls::ScriptType() \
  { \
    static PyTypeObject type; \
    static PyTypeObject *const ready = ScriptTypeOnce(type, #cls, base::ScriptType(), methods, \
                                                      attributes); \
    return ready; \
  } \
  PyTypeObject *cls::TypeRecord() \
  { \
    return ScriptType(); \
  }
