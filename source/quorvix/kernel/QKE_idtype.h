/* Data-block types: the constant ID-code table, the per-type operation slots that the life cycle
 * of QKE_id.h dispatches to, and the named hooks into the modules that own each type.
 *
 * While a slot or hook is empty (its module not linked or not started), the generic path does
 * only its own part (a free still frees the record) and the copy and make-local
 * dispatchers report 0. Slots are filled once at start-up by the owning module. Main thread. */
#pragma once

#include "id_types.h"

#include <cstddef>

struct AnimData;
struct Main;
struct Object;
struct Scene;

/* QKE_IDCodeInfo.flags: blocks of the code may be linked from another document. */
#define QKE_IDCODE_LINKABLE 1

struct QKE_IDCodeInfo {
  short code;
  short flags;
  const char *name;   /* type name, "Object" */
  const char *plural; /* the collection's name in the scripting and data-access layers */
};

/* The 30 rows, one per code; the reader and the data-access layer look codes up
 * here. PY has a list but no row; ID and SQ have rows but no list. */
extern const QKE_IDCodeInfo QKE_idcode_table[];
extern const int QKE_idcode_table_len;

/* The row of code, or null. */
const QKE_IDCodeInfo *QKE_idcode_find(short code);

/* What a type's own module does for the generic life cycle. Every slot may stay null. */
struct QKE_IDTypeOps {
  /* Frees what the block owns and drops the users it holds, not the record itself. */
  void (*free)(ID *id);
  /* A full copy in the current main database, starting from QKE_id_copy_generic; null on
   * failure. NT: the full copy of the tree. Used only for the codes QKE_id_copy dispatches. */
  ID *(*copy)(ID *id);
  /* Makes a library block local (or gives its local users a copy). Used only for the codes
   * QKE_id_make_local dispatches. */
  void (*make_local)(ID *id);
  /* ME, LT, CU: the block's shape key (its `key`), or null; made local after the block. */
  ID *(*shape_key)(ID *id);
  /* MA, TE: the use_nodes setting, for the browse-menu prefix. */
  int (*uses_nodes)(const ID *id);
  /* IM: the image's file path (240 bytes), rewritten when a library image becomes local. */
  char *(*file_path)(ID *id);
  /* IM: the image's `source` (5 is the viewer). */
  int (*image_source)(const ID *id);
};

/* The mutable slots of code, or null for a code without a list in Main. */
QKE_IDTypeOps *QKE_idtype_ops(short code);
/* 1 when blocks of code carry an AnimData pointer directly after their ID header, else 0. */
int QKE_idtype_has_animdata(short code);

/* Calls the generic life cycle makes into the animation kernel and the scripting layer. */
struct QKE_IDHooks {
  /* The animation kernel: in the drivers of every block's animation data in main, clears each
   * driver-variable target whose id is id. */
  void (*driver_targets_clear_id)(Main *main, ID *id);
  /* The animation kernel: the same for every block of the database freed, in one pass over
   * main (which may be freed itself). */
  void (*driver_targets_clear_main)(Main *main, Main *freed);
  /* The animation kernel: a new AnimData duplicating adt (users added), null for null. */
  AnimData *(*animdata_copy)(AnimData *adt);
  /* The scripting layer: id is about to be freed (its script wrappers stop reaching it). */
  void (*id_freed)(ID *id);
  /* The scripting layer: the part of id in [begin, begin + size) is about to be freed or moved;
   * a null begin stands for every part of id but the block itself, a null id for any block. */
  void (*id_data_freed)(ID *id, const void *begin, size_t size);
};

extern QKE_IDHooks QKE_id_hooks;
