/* Preview images and icon ids. Blocks with previews (lamps, materials, textures, images and
 * worlds) get a numeric icon id on first request; the kernel keeps the process-wide table from
 * icon ids to icon records, which the interface fills with its drawing data, and the preview
 * images themselves.
 *
 * Main thread only: the icon table and its counters are process-wide and not locked. Console
 * messages go to stdout. */
#pragma once

#include "previewimage_types.h"

struct ID;

/* An icon record (runtime, "texicon"). */
struct QKE_Icon {
  void *drawinfo; /* drawing data owned by the interface; null when created here */
  void *obj;      /* the data block */
  short type;     /* the block's ID code */
  short pad;
  void (*drawinfo_free)(void *drawinfo); /* frees drawinfo; null: freed as a guarded block */
};

/* Preview images. */

/* A zeroed preview ("img_prv") with both sizes marked changed; null on no memory. */
PreviewImage *QKE_previewimg_create(void);
/* Frees both pixel buffers and the record and clears *preview. Null or *preview null: nothing. */
void QKE_previewimg_free(PreviewImage **preview);
/* A copy with its own pixel buffers; null for null (or on no memory). Caller frees. */
PreviewImage *QKE_previewimg_copy(const PreviewImage *preview);
/* The block's preview, created on first request, for LA, MA, TE, IM and WO blocks; null for
 * other codes, null id or no memory. The block owns it. */
PreviewImage *QKE_previewimg_get(ID *id);

/* Icons. */

/* Sets the first dynamic id and the next id to give to first_id and creates the table when
 * missing. The interface calls it once it has registered its built-in icons. */
void QKE_icons_init(int first_id);
/* Frees the table with every icon record (and its drawing data); ids given so far become
 * unknown. QKE_icons_init may be called again afterwards. For shutdown. */
void QKE_icons_free(void);
/* The block's icon_id, giving it one with a new icon record on first request. 0 for null, in
 * background mode, without a table, or when no id is left ("QKE_icon_getid: Internal error -
 * not enough IDs" is printed; the block keeps 0 and may ask again). */
int QKE_icon_getid(ID *id);
/* The icon record of icon_id, or null after printing "QKE_icon_get: Internal error, no icon
 * for icon ID: %d". The table keeps owning it. */
QKE_Icon *QKE_icon_get(int icon_id);
/* Hands icon (a guarded block) to the table under icon_id. When the id already has a record,
 * "QKE_icon_set: Internal error, icon already set: %d" is printed and nothing changes (the
 * caller keeps icon). Without a table: nothing. */
void QKE_icon_set(int icon_id, QKE_Icon *icon);
/* Marks both sizes of the preview of icon_id's block (created if missing) as changed. Nothing
 * in background mode, without a table or for an id without icon. */
void QKE_icon_changed(int icon_id);
/* Removes the block's icon from the table and frees it (its drawing data through its
 * drawinfo_free when set), and sets icon_id to 0. Null or a block without icon: nothing. */
void QKE_icon_delete(ID *id);

