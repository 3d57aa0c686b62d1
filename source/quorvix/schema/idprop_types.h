/* ID properties: typed, named values attached to data blocks, bones, operator settings and
 * other records. The document stores these records as they lie in memory. */
#pragma once

#include "listbase_types.h"

struct IDPropertyData {
  void *pointer;  /* string text, array elements or the records of a property array */
  ListBase group; /* members of a group */
  /* An int or a float in val; a double in the 8 bytes of val and val2. */
  int val, val2;
};

static_assert(sizeof(IDPropertyData) == 32, "IDPropertyData is laid out without implicit padding");

struct IDProperty {
  struct IDProperty *next, *prev; /* links in the member list of the owning group */
  char type;                      /* IDP_* */
  char subtype;                   /* element kind of an array */
  short flag;                     /* copied with the property, meaning owned by its users */
  char name[32];                  /* at most IDP_MAX_NAME characters and a terminator */
  int saved;
  IDPropertyData data;
  /* Strings: length including the terminator. Arrays and property arrays: element count.
   * Groups: member count. */
  int len;
  /* Allocated capacity: elements for arrays and property arrays, bytes for strings. */
  int totallen;
};

static_assert(sizeof(IDProperty) == 96, "IDProperty is laid out without implicit padding");

#define IDP_MAX_NAME 31

/* IDProperty.type; kinds 3, 4 and 7 are reserved and have no operations. */
#define IDP_STRING 0
#define IDP_INT 1
#define IDP_FLOAT 2
#define IDP_ARRAY 5
#define IDP_GROUP 6
#define IDP_DOUBLE 8
#define IDP_IDPARRAY 9
#define IDP_NUMTYPES 10
