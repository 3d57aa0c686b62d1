/* The data-access layer's public types: the typed pointer, property kinds, subtypes, units and
 * flag words, enum items, collection iterators, raw blocks and method parameter lists.
 * StructRNA, PropertyRNA and MethodRNA stay opaque outside the module. Main thread only. */
#pragma once

#include "QKE_rna_pointer.h" /* PointerRNA */

#include "listbase_types.h"

struct IDProperty;
struct MethodRNA;
struct PropertyRNA;
struct StructRNA;

enum PropertyType : int {
  PROP_BOOLEAN = 0,
  PROP_INT = 1,
  PROP_FLOAT = 2,
  PROP_STRING = 3,
  PROP_ENUM = 4,
  PROP_POINTER = 5,
  PROP_COLLECTION = 6,
};

/* Units: bits 16 to 23 of the subtype word. */
#define RNA_SUBTYPE_UNIT(subtype) ((subtype) & 0x00FF0000)
#define RNA_SUBTYPE_VALUE(subtype) ((subtype) & ~0x00FF0000)
#define RNA_SUBTYPE_UNIT_VALUE(subtype) ((subtype) >> 16)

enum PropertyUnit : int {
  PROP_UNIT_NONE = (0 << 16),
  PROP_UNIT_LENGTH = (1 << 16),
  PROP_UNIT_AREA = (2 << 16),
  PROP_UNIT_VOLUME = (3 << 16),
  PROP_UNIT_ROTATION = (5 << 16),
  PROP_UNIT_TIME = (6 << 16),
  PROP_UNIT_VELOCITY = (7 << 16),
  PROP_UNIT_ACCELERATION = (8 << 16),
};

/* The whole subtype word as stored, unit included. */
enum PropertySubType : int {
  PROP_NONE = 0,
  PROP_FILEPATH = 1,
  PROP_DIRPATH = 2,
  PROP_FILENAME = 3,
  PROP_UNSIGNED = 13,
  PROP_PERCENTAGE = 14,
  PROP_FACTOR = 15,
  PROP_ANGLE = 16 | PROP_UNIT_ROTATION,
  PROP_TIME = 17 | PROP_UNIT_TIME,
  PROP_DISTANCE = 18 | PROP_UNIT_LENGTH,
  PROP_COLOR = 20,
  PROP_TRANSLATION = 21 | PROP_UNIT_LENGTH,
  PROP_DIRECTION = 22,
  PROP_VELOCITY = 23 | PROP_UNIT_VELOCITY,
  PROP_ACCELERATION = 24 | PROP_UNIT_ACCELERATION,
  PROP_MATRIX = 25,
  PROP_EULER = 26 | PROP_UNIT_ROTATION,
  PROP_QUATERNION = 27,
  PROP_AXISANGLE = 28,
  PROP_XYZ = 29,
  PROP_COLOR_GAMMA = 30,
  PROP_LAYER = 40,
  PROP_LAYER_MEMBERSHIP = 41,
};

/* Property flag word. */
enum PropertyFlag : int {
  PF_EDITABLE = 0x1,
  PF_ANIMATABLE = 0x2,
  PF_REQUIRED = 0x4,
  PF_OUTPUT = 0x8,
  PF_REGISTERED = 0x10,
  PF_REGISTERED_OPTIONAL = 0x20,
  PF_COUNTS_USERS = 0x40,
  PF_BUILT_IN = 0x80,
  PF_EXPORTED = 0x100,
  PF_RUNTIME = 0x200,
  PF_ID_PROPERTY_BACKED = 0x400,
  PF_PASS_POINTER_RECORD = 0x800,
  PF_ICON_PER_VALUE = 0x1000,
  PF_RAW_ITEM = 0x2000,
  PF_RAW_ARRAY = 0x4000,
  PF_OWNS_TEXTS = 0x8000,
  PF_EDITABLE_IN_LIBRARY = 0x10000,
  PF_DYNAMIC_LENGTH = 0x20000,
  PF_NEVER_NONE = 0x40000,
  PF_HIDDEN = 0x80000,
  PF_NOT_SELF = 0x100000,
  PF_ENUM_BITS = 0x200000,
  PF_UPDATE_WITH_CONTEXT = 0x400000,
  PF_BY_VALUE = 0x800000,
};

/* Struct flag word. */
enum StructFlag : int {
  SF_ID = 0x1,
  SF_COUNTS_USERS = 0x2,
  SF_RUNTIME = 0x4,
  SF_OWNS_TEXTS = 0x10,
};

/* Method flag word. */
enum MethodFlag : int {
  MF_STATIC = 0x1,
  MF_USE_CONTEXT = 0x2,
  MF_USE_REPORTS = 0x4,
  MF_REGISTERED = 0x8,
  MF_REGISTERED_OPTIONAL = 0x10,
  MF_BUILT_IN = 0x80,
  MF_RUNTIME = 0x200,
  MF_OWNS_TEXTS = 0x400,
  MF_USE_OWNER_ID = 0x800,
};

/* Raw element types of collection bulk access; -1 for none. */
enum RawPropertyType : int {
  PROP_RAW_UNSET = -1,
  PROP_RAW_INT = 0,
  PROP_RAW_SHORT = 1,
  PROP_RAW_CHAR = 2,
  PROP_RAW_DOUBLE = 3,
  PROP_RAW_FLOAT = 4,
};

/* Lists end with an item whose identifier is null; an empty identifier is a separator (with a
 * UI name, a heading). */
struct EnumPropertyItem {
  int value;
  const char *identifier;
  int icon;
  const char *name;
  const char *description;
};

typedef int (*IteratorSkipFunc)(struct CollectionIterator *iter, void *data);

/* Owned by the caller, passed by address; zeroed when iteration begins. */
struct CollectionIterator {
  PointerRNA parent;
  PointerRNA builtin_parent;
  PropertyRNA *prop;
  void *internal; /* ListBaseIterator, ArrayIterator or null */
  int idprop;
  int level;
  int valid;
  PointerRNA ptr; /* the current item */
};

struct ListBaseIterator {
  struct Link *link;
  int flag;
  IteratorSkipFunc skip;
};

struct ArrayIterator {
  char *ptr;
  char *endptr;
  void *free_ptr; /* owned array freed at the end, or null */
  int itemsize;
  IteratorSkipFunc skip;
};

struct RawBlock {
  void *array;
  int type; /* RawPropertyType */
  int len;
  int stride;
};

struct MethodParameterList {
  void *data;
  int alloc_size;
  int arg_count;
  int ret_count;
  MethodRNA *method;
};

struct MethodParameterIterator {
  MethodParameterList *parms;
  PointerRNA funcptr;
  void *data;
  int size;
  int offset;
  PropertyRNA *parm;
  int valid;
};

/* The scripting layer's record behind a run-time struct type: its data first. */
typedef int (*StructValidateFunc)(PointerRNA *ptr, void *data, int *have_function);
typedef int (*StructCallbackFunc)(PointerRNA *ptr, MethodRNA *method, MethodParameterList *list);
typedef void (*StructFreeFunc)(void *data);

struct ExtensionRNA {
  void *data;
  StructRNA *srna;
  StructCallbackFunc call;
  StructFreeFunc free;
};
