/* The data-access records in full: struct types, properties by kind, methods and the root
 * record. Generated static records and the define files fill them; everything else goes through
 * RNA_access.h. Standard layout throughout, so a property's magic word sits where an
 * IDProperty keeps its type, subtype and flag. */
#pragma once

#include "RNA_types.h"

/* Records that describe types at run time, tied together by embedding and by callbacks. A
   StructRNA lists its properties in the ContainerRNA at its head and its methods in a second list;
   a MethodRNA starts with the same head, so code that walks properties can serve both. Each kind
   of property embeds a PropertyRNA as its first member, which lets one list hold all kinds and
   lets a PropertyRNA pointer be cast to the full record once its type has been read. The callbacks
   receive the data they work on through a PointerRNA or, while a collection is being walked,
   through the CollectionIterator. */
struct RNAPropertyHash;
struct Main;
struct ReportList;
struct Scene;
struct bContext;

typedef void (*UpdateFunc)(Main *main, Scene *scene, PointerRNA *ptr);
/* Stored in the same update field as an UpdateFunc although the first parameters differ, so the
   flag has to be tested and the pointer cast back to this type before the call. */
typedef void (*ContextUpdateFunc)(bContext *C, PointerRNA *ptr);
typedef int (*EditableFunc)(PointerRNA *ptr);
typedef int (*ItemEditableFunc)(PointerRNA *ptr, int index);
typedef IDProperty *(*IDPropertiesFunc)(PointerRNA *ptr, int create);
typedef StructRNA *(*StructRefineFunc)(PointerRNA *ptr);
typedef char *(*StructPathFunc)(PointerRNA *ptr);
typedef StructRNA *(*StructRegisterFunc)(Main *main, ReportList *reports, void *data,
                                         const char *identifier, StructValidateFunc validate,
                                         StructCallbackFunc call, StructFreeFunc free);
typedef void (*StructUnregisterFunc)(Main *main, StructRNA *type);
typedef int (*PropArrayLengthGetFunc)(PointerRNA *ptr, int length[3]);

typedef int (*PropBooleanGetFunc)(PointerRNA *ptr);
typedef void (*PropBooleanSetFunc)(PointerRNA *ptr, int value);
typedef void (*PropBooleanArrayGetFunc)(PointerRNA *ptr, int *values);
typedef void (*PropBooleanArraySetFunc)(PointerRNA *ptr, const int *values);
typedef int (*PropIntGetFunc)(PointerRNA *ptr);
typedef void (*PropIntSetFunc)(PointerRNA *ptr, int value);
typedef void (*PropIntArrayGetFunc)(PointerRNA *ptr, int *values);
typedef void (*PropIntArraySetFunc)(PointerRNA *ptr, const int *values);
typedef void (*PropIntRangeFunc)(PointerRNA *ptr, int *min, int *max);
typedef float (*PropFloatGetFunc)(PointerRNA *ptr);
typedef void (*PropFloatSetFunc)(PointerRNA *ptr, float value);
typedef void (*PropFloatArrayGetFunc)(PointerRNA *ptr, float *values);
typedef void (*PropFloatArraySetFunc)(PointerRNA *ptr, const float *values);
typedef void (*PropFloatRangeFunc)(PointerRNA *ptr, float *min, float *max);
/* No buffer size is passed, so the caller must provide room for the text that PropStringLengthFunc
   measures plus the terminating zero. */
typedef void (*PropStringGetFunc)(PointerRNA *ptr, char *value);
typedef int (*PropStringLengthFunc)(PointerRNA *ptr);
typedef void (*PropStringSetFunc)(PointerRNA *ptr, const char *value);
typedef int (*PropEnumGetFunc)(PointerRNA *ptr);
typedef void (*PropEnumSetFunc)(PointerRNA *ptr, int value);
/* The last parameter is an output: a callback that allocates its list sets it to 1, and the caller
   then has to free the returned array. */
typedef EnumPropertyItem *(*EnumPropertyItemFunc)(bContext *C, PointerRNA *ptr, int *free);
typedef PointerRNA (*PropPointerGetFunc)(PointerRNA *ptr);
typedef void (*PropPointerSetFunc)(PointerRNA *ptr, PointerRNA value);
typedef StructRNA *(*PropPointerTypeFunc)(PointerRNA *ptr);
/* The next, end and get callbacks are given no PointerRNA, so begin must leave in the iterator
   whatever the later steps need. */
typedef void (*PropCollectionBeginFunc)(CollectionIterator *iter, PointerRNA *ptr);
typedef void (*PropCollectionNextFunc)(CollectionIterator *iter);
typedef void (*PropCollectionEndFunc)(CollectionIterator *iter);
typedef PointerRNA (*PropCollectionGetFunc)(CollectionIterator *iter);
typedef int (*PropCollectionLengthFunc)(PointerRNA *ptr);
typedef PointerRNA (*PropCollectionLookupIntFunc)(PointerRNA *ptr, int key);
typedef PointerRNA (*PropCollectionLookupStringFunc)(PointerRNA *ptr, const char *key);
typedef void (*CallFunc)(bContext *C, ReportList *reports, PointerRNA *ptr,
                         MethodParameterList *parms);

/* Head shared by StructRNA and MethodRNA. */
struct ContainerRNA {
  /* Untyped because the same head links StructRNA records into one list and MethodRNA records into
     another. */
  void *next, *prev;
  RNAPropertyHash *prophash; /* identifier -> PropertyRNA, or null */
  ListBase properties;
};

/* Must stay the first member of every kind record below, since the casts between the two rely on
   both sharing one address. */
struct PropertyRNA {
  PropertyRNA *next, *prev;
  /* Tells a PropertyRNA from an IDProperty when only the pointer is known. Moving it, or adding a
     field before it, breaks that test. */
  int magic; /* always -1 */
  const char *identifier;
  int flag;
  const char *name;
  const char *description;
  int icon;
  int type;    /* PropertyType */
  int subtype; /* PropertySubType, unit included */
  PropArrayLengthGetFunc getlength;
  int arraydimension;
  int arraylength[3];
  int totarraylength;
  UpdateFunc update; /* a ContextUpdateFunc with PF_UPDATE_WITH_CONTEXT */
  int noteflag;
  EditableFunc editable;
  ItemEditableFunc itemeditable;
  int rawoffset;
  int rawtype;   /* RawPropertyType */
  StructRNA *srna; /* the collection's API type */
};

struct BooleanPropertyRNA {
  PropertyRNA property;
  PropBooleanGetFunc get;
  PropBooleanSetFunc set;
  PropBooleanArrayGetFunc getarray;
  PropBooleanArraySetFunc setarray;
  int defaultvalue;
  /* Only a pointer is kept, so the array it refers to has to outlive the record. */
  const int *defaultarray;
};

struct IntPropertyRNA {
  PropertyRNA property;
  PropIntGetFunc get;
  PropIntSetFunc set;
  PropIntArrayGetFunc getarray;
  PropIntArraySetFunc setarray;
  /* Yields a single minimum and maximum, whereas the record itself holds a soft and a hard pair. */
  PropIntRangeFunc range;
  int softmin, softmax;
  int hardmin, hardmax;
  int step;
  int defaultvalue;
  const int *defaultarray;
};

struct FloatPropertyRNA {
  PropertyRNA property;
  PropFloatGetFunc get;
  PropFloatSetFunc set;
  PropFloatArrayGetFunc getarray;
  PropFloatArraySetFunc setarray;
  PropFloatRangeFunc range;
  float softmin, softmax;
  float hardmin, hardmax;
  float step;
  int precision;
  float defaultvalue;
  const float *defaultarray;
};

struct StringPropertyRNA {
  PropertyRNA property;
  PropStringGetFunc get;
  PropStringLengthFunc length;
  PropStringSetFunc set;
  int maxlength; /* 0 for unbounded */
  const char *defaultvalue;
};

struct EnumPropertyRNA {
  PropertyRNA property;
  PropEnumGetFunc get;
  PropEnumSetFunc set;
  /* Builds a list for one particular item of data, where the item array is the same for all data
     of the type. */
  EnumPropertyItemFunc itemf;
  /* The list ends at an entry with a null identifier. An entry with an empty identifier is a
     separator and does not end it. */
  const EnumPropertyItem *item;
  int totitem;
  int defaultvalue;
};

struct PointerPropertyRNA {
  PropertyRNA property;
  PropPointerGetFunc get;
  PropPointerSetFunc set;
  PropPointerTypeFunc typef;
  StructRNA *type;
};

struct CollectionPropertyRNA {
  PropertyRNA property;
  PropCollectionBeginFunc begin;
  /* A callback that advances the iterator, not a list link; the next property in the list is
     property.next. */
  PropCollectionNextFunc next;
  PropCollectionEndFunc end;
  PropCollectionGetFunc get;
  PropCollectionLengthFunc length;
  PropCollectionLookupIntFunc lookupint;
  PropCollectionLookupStringFunc lookupstring;
  StructRNA *item_type;
};

struct MethodRNA {
  ContainerRNA cont;
  const char *identifier;
  int flag;
  const char *description;
  CallFunc call;
  PropertyRNA *c_ret;
};

struct StructRNA {
  ContainerRNA cont;
  void *py_type;   /* the scripting layer's class object */
  void *extension; /* ExtensionRNA of a run-time type, or the record it stands for */
  const char *identifier;
  int flag;
  const char *name;
  const char *description;
  int icon;
  /* Points at one of the struct's own properties, which need not be called name: KeyMapItem uses
     idname. */
  PropertyRNA *nameproperty;
  PropertyRNA *iteratorproperty;
  StructRNA *base;
  StructRNA *nested;
  StructRefineFunc refine;
  StructPathFunc path;
  StructRegisterFunc reg;
  StructUnregisterFunc unreg;
  IDPropertiesFunc idproperties;
  ListBase functions; /* MethodRNA */
};

/* The root: every struct type, the static ones in identifier order. */
struct QuorvixRNA {
  ListBase structs;
};
