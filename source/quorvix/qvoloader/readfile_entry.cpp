/* The reader's entry points: whole reads from a file, from memory and from an undo memory file,
 * freeing what a read returns, browsing a document through a handle, and the names of the
 * data-block types.
 *
 * Browsing walks the blocks of a handle from the first; the lists it builds are prepended to,
 * so they hold their items last block first. */

#include "QVO_readfile.h"
#include "windowmanager_types.h"
#include "QKE_idprop.h"

#include "readfile_intern.h"

#include "QVO_format.h"
#include "main_split.h"

#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_linklist.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "id_types.h"
#include "previewimage_types.h"
#include "userdef_types.h"

#include "SDNA.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void (*QVO_keymap_free_hook)(void *keymap) = nullptr;

/* ---------------------------------------------------------------------- */
/* Whole reads                                                             */

QuorvFileData *QVO_read_document_file(const char *path, ReportList *reports)
{
  FileData *fd = qvo_open_file(path, reports);
  if (!fd) {
    return nullptr;
  }
  fd->reports = reports;
  QuorvFileData *qfd = qvo_read_document(fd, path);
  qvo_filedata_free(fd);
  return qfd;
}

QuorvFileData *QVO_read_document_memory(const void *buffer, int64_t size, ReportList *reports)
{
  FileData *fd = qvo_open_memory(buffer, size, reports);
  if (!fd) {
    return nullptr;
  }
  fd->reports = reports;
  QuorvFileData *qfd = qvo_read_document(fd, "");
  qvo_filedata_free(fd);
  return qfd;
}

/* Undo reads take linked data from the old main instead of the library documents:
 *   1. the old main is split into its library mains, whose blocks enter the library map as
 *      themselves (their "ID" blocks in the memory file are skipped; when one names a block
 *      that has left the libraries since, the library mains join the read, which takes the
 *      block from its library again);
 *   2. image buffers and node previews of the old main enter the image map;
 *   3. after the read the new main takes over the libraries and the library mains are joined
 *      into it (into the old main again when the read failed). */
QuorvFileData *QVO_read_document_undo(Main *oldmain, const char *path, MemFile *memfile,
                                      ReportList *reports)
{
  FileData *fd = qvo_open_memfile(memfile, reports);
  if (!fd) {
    return nullptr;
  }
  fd->reports = reports;
  QVI_str_copy_bounded(fd->relabase, path ? path : "", sizeof(fd->relabase));

  ListBase mainlist = {nullptr, nullptr};
  if (oldmain) {
    qvo_undo_clear_proxies(oldmain);
    /* Out of memory leaves the blocks of the libraries without a main in the old main. */
    qvo_split_main(&mainlist, oldmain);
    qvo_undo_prefill_libmap(fd, &mainlist);
    fd->undo_mainlist = &mainlist;
  }
  qvo_undo_make_image_map(fd, oldmain);

  QuorvFileData *qfd = qvo_read_document(fd, path ? path : "");

  qvo_undo_restore_image_map(fd, oldmain);
  if (oldmain) {
    if (qfd && (oldmain->next || fd->undo_mains_taken > 0)) {
      Main *newmain = qfd->main;
      QVI_list_move_all_to_tail(&newmain->libraries, &oldmain->libraries);
      QVI_list_unlink(&mainlist, oldmain);
      oldmain->next = oldmain->prev = nullptr;
      newmain->next = newmain->prev = nullptr;
      QVI_list_push_front(&mainlist, newmain);
    }
    qvo_join_main(&mainlist);
    Main *first = static_cast<Main *>(mainlist.first);
    if (first) {
      first->next = first->prev = nullptr;
    }
  }
  qvo_filedata_free(fd);
  return qfd;
}

static void qvo_free_userdef(UserDef *user)
{
  if (!user) {
    return;
  }
  QVI_list_free_links(&user->themes);
  for (wmKeyMap *keymap = static_cast<wmKeyMap *>(user->keymaps.first); keymap;
       keymap = keymap->next) {
    if (QVO_keymap_free_hook) {
      QVO_keymap_free_hook(keymap);
      continue;
    }
    for (wmKeyMapItem *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi;
         kmi = kmi->next) {
      if (kmi->properties) {
        IDP_free_property(kmi->properties);
      }
    }
    QVI_list_free_links(&keymap->items);
  }
  QVI_list_free_links(&user->keymaps);
  QVI_list_free_links(&user->addons);
  MEM_free_block(user);
}

void QVO_free_document_data(QuorvFileData *qfd)
{
  if (!qfd) {
    return;
  }
  QKE_main_destroy(qfd->main);
  qvo_free_userdef(qfd->user);
  MEM_free_block(qfd);
}

/* ---------------------------------------------------------------------- */
/* Handles                                                                 */

QVO_DocumentHandle *QVO_open_document_handle(const char *path)
{
  /* A list that neither prints nor stores: browsing leaves failures to its caller. */
  ReportList silent;
  QKE_report_list_init(&silent, 0);
  QVO_DocumentHandle *handle = qvo_open_file(path, &silent);
  QKE_report_list_clear(&silent);
  return handle;
}

void QVO_close_document_handle(QVO_DocumentHandle *handle)
{
  qvo_filedata_free(handle);
}

/* The stored name without its two-letter code, as a system-heap string; null when the block
 * holds no name. */
static char *qvo_block_name_copy(const FileData *fd, const BHead *bhead)
{
  char name[24];
  if (!qvo_bhead_id_name(fd, bhead, name) || std::strlen(name) < 2) {
    return nullptr;
  }
  return strdup(name + 2);
}

LinkNode *QVO_handle_datablock_names(QVO_DocumentHandle *handle, short idcode)
{
  LinkNode *names = nullptr;
  if (!handle) {
    return nullptr;
  }
  const int code = QVO_idcode_block_code(idcode);
  for (BHead *bhead = qvo_bhead_first(handle); bhead && bhead->code != QVO_CODE_ENDB;
       bhead = qvo_bhead_next(handle, bhead)) {
    if (bhead->code != code) {
      continue;
    }
    char *name = qvo_block_name_copy(handle, bhead);
    if (name && !QVI_linknode_prepend(&names, name)) {
      std::free(name);
    }
  }
  return names;
}

static bool qvo_has_preview(short code)
{
  return code == ID_LA || code == ID_MA || code == ID_TE || code == ID_IM || code == ID_WO;
}

/* The pixels of one size of a preview from the raw block after it. The record is trusted for
 * nothing: a size without a positive w and h, or whose block is no "DATA" block of at least
 * w * h 32-bit values, stays empty (and the block is left to the walk). Returns the last block
 * used. */
static BHead *qvo_preview_pixels(FileData *fd, BHead *bhead, PreviewImage *prv, int size,
                                 bool stored)
{
  const int w = prv->w[size], h = prv->h[size];
  prv->w[size] = prv->h[size] = 0;
  prv->rect[size] = nullptr;
  if (!stored) {
    return bhead;
  }
  BHead *pixels = qvo_bhead_next(fd, bhead);
  if (!pixels || pixels->code != QVO_CODE_DATA) {
    return bhead;
  }
  const int64_t bytes = int64_t(w) * int64_t(h) * 4;
  if (w <= 0 || h <= 0 || bytes > int64_t(pixels->len)) {
    return pixels;
  }
  int *rect = static_cast<int *>(MEM_alloc_block(size_t(bytes), "prvrect"));
  if (!rect) {
    return pixels;
  }
  std::memcpy(rect, qvo_bhead_data(pixels), size_t(bytes));
  prv->w[size] = w;
  prv->h[size] = h;
  prv->rect[size] = rect;
  return pixels;
}

/* A preview list entry per block of a type with previews:
 *   1. the block of the code starts a new zero-filled preview, the current one;
 *   2. the first "PreviewImage" record after it (converted through the document's schema) fills
 *      the current preview, each stored size with the raw block that follows;
 *   3. any block that is not "DATA" ends the current preview; "ENDB" ends the walk. */
LinkNode *QVO_handle_previews(QVO_DocumentHandle *handle, short idcode)
{
  LinkNode *previews = nullptr;
  if (!handle || !qvo_has_preview(idcode)) {
    return nullptr;
  }
  const int code = QVO_idcode_block_code(idcode);
  const int preview_index =
      handle->filesdna ? SDNA_struct_index(handle->filesdna, "PreviewImage") : -1;
  PreviewImage *current = nullptr;
  for (BHead *bhead = qvo_bhead_first(handle); bhead && bhead->code != QVO_CODE_ENDB;
       bhead = qvo_bhead_next(handle, bhead)) {
    if (bhead->code == code) {
      current = MEM_calloc_struct<PreviewImage>("newpreview");
      if (current && !QVI_linknode_prepend(&previews, current)) {
        MEM_free_block(current);
        current = nullptr;
      }
      continue;
    }
    if (bhead->code != QVO_CODE_DATA) {
      current = nullptr;
      continue;
    }
    if (!current || preview_index < 0 || bhead->SDNAnr != preview_index) {
      continue;
    }
    PreviewImage *stored = static_cast<PreviewImage *>(
        qvo_read_struct_of(handle, bhead, "PreviewImage", "newpreview"));
    if (!stored) {
      continue;
    }
    *current = *stored;
    MEM_free_block(stored);
    for (int size = 0; size < PREVIEW_SIZE_COUNT; size++) {
      bhead = qvo_preview_pixels(handle, bhead, current, size, current->rect[size] != nullptr);
    }
    current = nullptr;
  }
  return previews;
}

LinkNode *QVO_handle_linkable_groups(QVO_DocumentHandle *handle)
{
  LinkNode *names = nullptr;
  if (!handle) {
    return nullptr;
  }
  GHash *seen = QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare, "linkable_groups gh");
  if (!seen) {
    return nullptr;
  }
  for (BHead *bhead = qvo_bhead_first(handle); bhead && bhead->code != QVO_CODE_ENDB;
       bhead = qvo_bhead_next(handle, bhead)) {
    /* A two-letter code fills the low 16 bits only. */
    if ((uint32_t(bhead->code) >> 16) != 0) {
      continue;
    }
    const QKE_IDCodeInfo *info = QKE_idcode_find(short(bhead->code));
    if (!info || !(info->flags & QKE_IDCODE_LINKABLE) || QVI_ghash_haskey(seen, info->name)) {
      continue;
    }
    char *name = strdup(info->name);
    if (!name) {
      continue;
    }
    if (!QVI_linknode_prepend(&names, name)) {
      std::free(name);
      continue;
    }
    QVI_ghash_insert(seen, const_cast<char *>(info->name), nullptr);
  }
  QVI_ghash_delete(seen, nullptr, nullptr);
  return names;
}

/* ---------------------------------------------------------------------- */
/* Type names                                                              */

short QVO_idcode_from_name(const char *name)
{
  if (!name) {
    return 0;
  }
  for (int i = 0; i < QKE_idcode_table_len; i++) {
    if (std::strcmp(QKE_idcode_table[i].name, name) == 0) {
      return QKE_idcode_table[i].code;
    }
  }
  return 0;
}

const char *QVO_idcode_to_name(short code)
{
  const QKE_IDCodeInfo *info = QKE_idcode_find(code);
  return info ? info->name : nullptr;
}

const char *QVO_idcode_to_plural(short code)
{
  const QKE_IDCodeInfo *info = QKE_idcode_find(code);
  return info ? info->plural : nullptr;
}
