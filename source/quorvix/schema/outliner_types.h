/* The outliner editor (space type 3) as far as the kernel reaches into it: the persistent tree
 * store, whose elements remember the data blocks they showed. The outliner completes these
 * records with its own settings. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct TreeStoreElem {
  struct ID *id; /* the data block the element showed, or null */
};

struct TreeStore {
  int usedelem; /* elements of data in use */
  int pad;
  struct TreeStoreElem *data;
};

/* Begins like SpaceLink (space_types.h). */
struct SpaceOops {
  struct SpaceOops *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct TreeStore *treestore;
};

static_assert(sizeof(TreeStore) == 16, "TreeStore is laid out without implicit padding");
static_assert(sizeof(SpaceOops) % 8 == 0, "SpaceOops holds pointers: its size is a multiple of 8");
