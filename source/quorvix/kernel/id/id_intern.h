/* Shared by the data-block files of the kernel only. */
#pragma once

#include "id_types.h"

#include <cstddef>

/* qke_IDTypeRow.flags */
#define QKE_IDTYPE_COPY 1       /* QKE_id_copy dispatches the code */
#define QKE_IDTYPE_MAKE_LOCAL 2 /* QKE_id_make_local dispatches the code */
#define QKE_IDTYPE_ANIMDATA 4   /* an AnimData pointer follows the ID header */

struct ListBase;

/* QKE_id_assign_unique_name for id, a record just made and pushed on the tail of list. */
int qke_id_name_new_block(ListBase *list, ID *id, const char *name);

/* QKE_id_free_from_list for a block whose driver targets the caller has already cleared (a
 * whole database going at once), so the walk over the current database per block is skipped. */
void qke_id_free_targets_cleared(ListBase *list, ID *id);

/* One data-block type with a list in Main. */
struct qke_IDTypeRow {
  short code;
  short flags;
  size_t main_offset;     /* of the type's ListBase inside Main */
  const char *alloc_name; /* guarded allocation name of a new block; null: never created */
  size_t record_size;     /* 0 while the type's record is not laid out: nothing is allocated */
};

/* The row of code, or null for a code without a list. */
const qke_IDTypeRow *qke_idtype_row(short code);

struct PackedFile;

/* The packed-file field and the path field (of path_len bytes) of a font or sound block. */
struct qke_PackedFields {
  PackedFile **packedfile;
  char *path;
  int path_len;
};
/* The fields of id for a font (VF) or sound (SO); all null and 0 for any other block. */
qke_PackedFields qke_packed_fields(ID *id);
