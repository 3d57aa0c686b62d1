/* Custom-data layer sets: the per-element attribute layers of meshes, edit meshes and derived
 * meshes. A set is an array of layers sorted by type; each layer owns one array of elements
 * (array form) or occupies `size` bytes at `offset` inside every element's block (block form).
 * The layer kinds, masks and operations are in QKE_customdata.h. */
#pragma once

struct CustomDataExternal;
struct QVI_Mempool;

struct CustomDataLayer {
  int type;   /* layer kind, 0 to 23 (CustomDataKind) */
  int offset; /* byte offset of the element inside a block: the sum of the preceding sizes */
  int flag;   /* CD_FLAG_* */
  /* Which layer of the type is active, rendered, the clone source and the mask, each as an
   * offset from the first layer of the type. Only the first layer's values count; the others
   * carry copies. */
  int active;
  int active_rnd;
  int active_clone;
  int active_mask;
  char pad[4];
  char name[32]; /* at most 31 characters */
  void *data;    /* count elements of the type's size, or null */
};

static_assert(sizeof(CustomDataLayer) == 72,
              "CustomDataLayer is laid out without implicit padding");

struct CustomData {
  struct CustomDataLayer *layers; /* maxlayer records, totlayer in use */
  int totlayer, maxlayer;
  int totsize; /* bytes of one block: the sum of the layers' type sizes */
  int pad;
  struct QVI_Mempool *pool; /* block pool of the block form; run-time only */
  struct CustomDataExternal *external;
};

static_assert(sizeof(CustomData) == 40, "CustomData is laid out without implicit padding");

/* The file that holds the data of the set's external layers. */
struct CustomDataExternal {
  char filename[240]; /* may be "//"-relative to the document */
};

/* CustomDataLayer.flag */
#define CD_FLAG_NOCOPY 1     /* skipped when layers are merged into another set */
#define CD_FLAG_NOFREE 2     /* the array is referenced, not owned */
#define CD_FLAG_TEMPORARY 4  /* with CD_FLAG_NOCOPY: a temporary layer of evaluation code */
#define CD_FLAG_EXTERNAL 8   /* the elements belong in the set's external file */
#define CD_FLAG_IN_MEMORY 16 /* the external elements have been loaded */
