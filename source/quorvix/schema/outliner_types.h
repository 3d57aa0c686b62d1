/* The outliner editor (space type 3): its settings and the persistent tree store, whose elements
 * remember the open, selected and renamed state of the rows between rebuilds. The row tree
 * itself (TreeElem records in `tree`) is runtime and rebuilt from the data. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"
#include "screen_types.h"

/* The stored state of one outliner row, found again by (type, nr, id) on every rebuild. */
struct TreeStoreElem {
  short type;    /* element type; 0 is a data block */
  short nr;      /* the element's number within its kind */
  short flag;    /* STORE_* */
  short used;    /* 1 once a row of the current build claimed it */
  struct ID *id; /* the owner in the key: a data block for most types, another record for some */
};

/* TreeStoreElem.flag */
#define STORE_CLOSED 1
#define STORE_SELECTED 2
#define STORE_RENAMING 4

struct TreeStore {
  int totelem;                /* capacity of data */
  int usedelem;               /* elements of data in use, never above totelem */
  struct TreeStoreElem *data; /* owned */
};

/* Begins like SpaceLink (space_types.h). */
struct SpaceOops {
  struct SpaceOops *next, *prev;
  ListBase regionbase;
  int spacetype;
  float blockscale;
  short blockhandler[8];

  struct View2D v2d;           /* kept in the format; the regions have their own views */
  ListBase tree;               /* runtime: TreeElem rows */
  struct TreeStore *treestore; /* owned */
  char search_string[32];
  struct TreeStoreElem search_tse; /* kept in the format */
  int search_flags;
  int do_;
  short flag;
  short outlinevis; /* display mode */
  short storeflag;  /* STOREFLAG_* */
  short pad;
};

/* SpaceOops.storeflag */
#define STOREFLAG_COMPACT 1   /* the store is compacted on the next rebuild */
#define STOREFLAG_KEEP_TREE 2 /* the next rebuild keeps the tree */
#define STOREFLAG_TREE_STALE 4 /* the tree shows a freed main: rebuilt before any use */

static_assert(sizeof(TreeStoreElem) == 16, "TreeStoreElem is laid out without implicit padding");
static_assert(sizeof(TreeStore) == 16, "TreeStore is laid out without implicit padding");
static_assert(sizeof(SpaceOops) % 8 == 0, "SpaceOops holds pointers: its size is a multiple of 8");
