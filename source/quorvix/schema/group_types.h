/* Group data blocks (code "GR"): a named list of objects that objects can instance, particle
 * systems can draw, materials can restrict their lights to and render layers can override
 * lights with.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding on 64-bit
 * builds. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct Object;

/* One member of a group ("groupobject"). */
struct GroupObject {
  struct GroupObject *next, *prev;
  struct Object *ob;
  void *lampren; /* render-time lamp record; not used by the kernel */
  int recalc;    /* the object's recalc bits, saved for instanced evaluation */
  int pad;
};

struct Group {
  ID id;
  ListBase gobject; /* GroupObject */
  int layer;        /* layer bits; a new group gets all 20 */
  float dupli_ofs[3];
};

static_assert(sizeof(GroupObject) == 40, "GroupObject is laid out without implicit padding");
static_assert(sizeof(Group) == 104, "Group is laid out without implicit padding");

/* Group.layer of a new group: all 20 scene layers. */
#define GROUP_LAYER_ALL 0xFFFFF
