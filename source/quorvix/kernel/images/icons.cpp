/*
 * Keeps the preview pictures of data-blocks and a hash table that ties integer icon ids to icon
 * records. A data-block gets its id on the first successful QKE_icon_getid, which also writes it
 * into the block, so record and block refer to each other until QKE_icon_delete undoes both sides.
 * QKE_icons_init has to run before ids can be handed out. Previews are made on first request, and
 * a changed icon only has its preview sizes marked, with no drawing done here.
 */
#include "QKE_icons.h"
#include "HOOK_registry.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_object_hooks.h"

#include "image_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "texture_types.h"
#include "world_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

/* Preview images. */

PreviewImage *QKE_previewimg_create(void)
{
  PreviewImage *preview = MEM_calloc_struct<PreviewImage>("img_prv");
  if (!preview) {
    return nullptr;
  }
  for (int i = 0; i < PREVIEW_SIZE_COUNT; i++) {
    preview->changed[i] = 1;
  }
  return preview;
}

// Takes the address of the owner's pointer so that it can be set to null; a second call then does
// nothing.
void QKE_previewimg_free(PreviewImage **preview)
{
  if (!preview || !*preview) {
    return;
  }
  for (int i = 0; i < PREVIEW_SIZE_COUNT; i++) {
    if ((*preview)->rect[i]) {
      MEM_free_block((*preview)->rect[i]);
    }
  }
  MEM_free_block(*preview);
  *preview = nullptr;
}

PreviewImage *QKE_previewimg_copy(const PreviewImage *preview)
{
  if (!preview) {
    return nullptr;
  }
  // The duplicate still holds the source's rect pointers until the loop replaces each one. Leaving
  // one in place would make two previews free the same buffer.
  PreviewImage *copy = static_cast<PreviewImage *>(MEM_duplicate_block(preview));
  if (!copy) {
    return nullptr;
  }
  for (int i = 0; i < PREVIEW_SIZE_COUNT; i++) {
    /* A buffer that cannot be copied leaves that size without a picture, to be rendered. */
    copy->rect[i] = static_cast<int *>(MEM_duplicate_block(preview->rect[i]));
    if (preview->rect[i] && !copy->rect[i]) {
      copy->w[i] = copy->h[i] = 0;
      copy->changed[i] = 1;
    }
  }
  return copy;
}

// Returns the address of the field so that the getter can store a new preview in it. The casts
// rely on ID being the first member of each type; null means the type has no preview.
static PreviewImage **qke_id_preview_field(ID *id)
{
  switch (QKE_id_code(id)) {
  case ID_LA:
    return &reinterpret_cast<Lamp *>(id)->preview;
  case ID_MA:
    return &reinterpret_cast<Material *>(id)->preview;
  case ID_TE:
    return &reinterpret_cast<Tex *>(id)->preview;
  case ID_IM:
    return &reinterpret_cast<Image *>(id)->preview;
  case ID_WO:
    return &reinterpret_cast<World *>(id)->preview;
  default:
    return nullptr;
  }
}

PreviewImage *QKE_previewimg_get(ID *id)
{
  if (!id) {
    return nullptr;
  }
  PreviewImage **field = qke_id_preview_field(id);
  if (!field) {
    return nullptr;
  }
  if (!*field) {
    *field = QKE_previewimg_create();
  }
  return *field;
}

/* Icons. */

static GHash *qke_icons = nullptr;
static int qke_icon_first_id = 0;
static int qke_icon_next_id = 0;

static void *qke_icon_key(int icon_id)
{
  // The number itself is the key, with no memory behind it, so keys need no free function.
  return reinterpret_cast<void *>(intptr_t(icon_id));
}

/* Counting in unsigned arithmetic makes the wrap past INT_MAX defined: the next id then lies
 * below the first one, which switches to reusing free ids. */
static int qke_icon_id_after(int icon_id)
{
  return int(unsigned(icon_id) + 1u);
}

/* Hands out ids upwards from the first dynamic id; once the counter has wrapped, the smallest
 * id from the first one up that has no record; 0 when that search wraps too. */
static int qke_icon_next_free_id(void)
{
  // With a first id of 100 the ids run 100, 101 and on to INT_MAX. The counter then becomes
  // INT_MIN and stays there, so each later call takes the search below.
  if (qke_icon_next_id >= qke_icon_first_id) {
    const int id = qke_icon_next_id;
    qke_icon_next_id = qke_icon_id_after(qke_icon_next_id);
    return id;
  }
  int id = qke_icon_first_id;
  while (QVI_ghash_lookup(qke_icons, qke_icon_key(id))) {
    id = qke_icon_id_after(id);
    if (id < qke_icon_first_id) {
      return 0;
    }
  }
  // The id is not reserved here: it stays free until the caller inserts a record under it.
  return id;
}

static void qke_icon_free(void *value)
{
  QKE_Icon *icon = static_cast<QKE_Icon *>(value);
  if (!icon) {
    return;
  }
  // A record's own free function is called even when drawinfo is null; without one, drawinfo must
  // come from the guarded allocator.
  if (icon->drawinfo_free) {
    icon->drawinfo_free(icon->drawinfo);
  } else if (icon->drawinfo) {
    MEM_free_block(icon->drawinfo);
  }
  MEM_free_block(icon);
}

void QKE_icons_init(int first_id)
{
  qke_icon_first_id = first_id;
  qke_icon_next_id = first_id;
  if (!qke_icons) {
    qke_icons = QVI_ghash_create(QVI_ghash_int_hash, QVI_ghash_ptr_compare, "icons_init gh");
  }
}

void QKE_icons_free(void)
{
  QVI_ghash_delete(qke_icons, nullptr, qke_icon_free);
  qke_icons = nullptr;
}

int QKE_icon_getid(ID *id)
{
  if (!id || QKE_globals.background || !qke_icons) {
    return 0;
  }
  if (id->icon_id) {
    return id->icon_id;
  }
  const int icon_id = qke_icon_next_free_id();
  if (!icon_id) {
    std::printf("QKE_icon_getid: Internal error - not enough IDs\n");
    return 0;
  }
  QKE_Icon *icon = MEM_calloc_struct<QKE_Icon>("texicon");
  if (!icon) {
    return 0;
  }
  icon->obj = id;
  icon->type = QKE_id_code(id);
  // The block gets its id only after the insert worked, so on failure icon_id stays 0 and a later
  // call can try again.
  if (!QVI_ghash_insert(qke_icons, qke_icon_key(icon_id), icon)) {
    MEM_free_block(icon);
    return 0;
  }
  id->icon_id = icon_id;
  return icon_id;
}

QKE_Icon *QKE_icon_get(int icon_id)
{
  QKE_Icon *icon = qke_icons
                       ? static_cast<QKE_Icon *>(QVI_ghash_lookup(qke_icons, qke_icon_key(icon_id)))
                       : nullptr;
  if (!icon) {
    std::printf("QKE_icon_get: Internal error, no icon for icon ID: %d\n", icon_id);
  }
  return icon;
}

void QKE_icon_set(int icon_id, QKE_Icon *icon)
{
  if (!qke_icons) {
    return;
  }
  // An id in use keeps its record; the rejected icon is not freed here and stays with the caller.
  if (QVI_ghash_lookup(qke_icons, qke_icon_key(icon_id))) {
    std::printf("QKE_icon_set: Internal error, icon already set: %d\n", icon_id);
    return;
  }
  QVI_ghash_insert(qke_icons, qke_icon_key(icon_id), icon);
}

void QKE_icon_changed(int icon_id)
{
  if (QKE_globals.background || !qke_icons) {
    return;
  }
  QKE_Icon *icon = static_cast<QKE_Icon *>(QVI_ghash_lookup(qke_icons, qke_icon_key(icon_id)));
  if (!icon) {
    return;
  }
  // obj is taken to be an ID or null, which also binds records added through QKE_icon_set.
  PreviewImage *preview = QKE_previewimg_get(static_cast<ID *>(icon->obj));
  if (preview) {
    for (int i = 0; i < PREVIEW_SIZE_COUNT; i++) {
      preview->changed[i] = 1;
    }
  }
}

void QKE_icon_delete(ID *id)
{
  if (!id || !id->icon_id) {
    return;
  }
  if (qke_icons) {
    QVI_ghash_remove(qke_icons, qke_icon_key(id->icon_id), nullptr, qke_icon_free);
  }
  id->icon_id = 0;
}

