/* The main database's lists and the operations over all of its blocks. */

#include "QKE_main.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_sequencer.h"
#include "id_intern.h"
#include "id_name_index.h"

#include "object_legacy_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_path.h"

#include <cstddef>

/* Processing order. Bulk operations walk it backwards: scenes and objects are freed before the
 * object data, materials, textures and images they use. */
static const size_t qke_main_list_order[QKE_MAIN_LIST_COUNT] = {
    offsetof(Main, ipos),      offsetof(Main, actions),
    offsetof(Main, keys),      offsetof(Main, node_groups),
    offsetof(Main, images),    offsetof(Main, textures),
    offsetof(Main, materials), offsetof(Main, fonts),
    offsetof(Main, armatures), offsetof(Main, meshes),
    offsetof(Main, curves),    offsetof(Main, metaballs),
    offsetof(Main, waves),     offsetof(Main, lattices),
    offsetof(Main, lamps),     offsetof(Main, cameras),
    offsetof(Main, texts),     offsetof(Main, sounds),
    offsetof(Main, groups),    offsetof(Main, brushes),
    offsetof(Main, scripts),   offsetof(Main, particles),
    offsetof(Main, worlds),    offsetof(Main, screens),
    offsetof(Main, objects),   offsetof(Main, scenes),
    offsetof(Main, libraries), offsetof(Main, window_managers),
    offsetof(Main, gpencil),
};

static ListBase *qke_main_list_at(Main *main, size_t offset)
{
  return reinterpret_cast<ListBase *>(reinterpret_cast<char *>(main) + offset);
}

static ID *qke_next(ID *id)
{
  return static_cast<ID *>(id->next);
}

ListBase *QKE_main_list_of_idcode(Main *main, short code)
{
  const qke_IDTypeRow *row = qke_idtype_row(code);
  if (!main || !row) {
    return nullptr;
  }
  return qke_main_list_at(main, row->main_offset);
}

int QKE_main_list_array(Main *main, ListBase *array[QKE_MAIN_LIST_ARRAY_LEN])
{
  for (int a = 0; a < QKE_MAIN_LIST_COUNT; a++) {
    array[a] = qke_main_list_at(main, qke_main_list_order[a]);
  }
  array[QKE_MAIN_LIST_COUNT] = nullptr;
  return QKE_MAIN_LIST_COUNT;
}

void QKE_main_destroy(Main *main)
{
  if (!main) {
    return;
  }
  if (main == QKE_globals.main && QKE_sequencer_hooks.main_destroyed) {
    QKE_sequencer_hooks.main_destroyed(main);
  }
  qke_name_index_forget_main(main);
  /* Freeing block by block would walk the current database's animation data once per block,
   * quadratic in the blocks; one pass first clears every target the freed blocks leave. */
  if (QKE_id_hooks.driver_targets_clear_main) {
    QKE_id_hooks.driver_targets_clear_main(QKE_globals.main, main);
  }
  /* Grease pencil comes first in the list array, but objects, scenes and screens still hold
   * users of it and drop them while they are freed: free it after everything else. */
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  int a = QKE_main_list_array(main, lists);
  ListBase *deferred = &main->gpencil;
  while (a--) {
    ListBase *list = lists[a];
    if (list == deferred) {
      continue;
    }
    while (list->first) {
      qke_id_free_targets_cleared(list, static_cast<ID *>(list->first));
    }
  }
  while (deferred->first) {
    qke_id_free_targets_cleared(deferred, static_cast<ID *>(deferred->first));
  }
  MEM_free_block(main);
}

void QKE_main_clear_new_pointers(void)
{
  if (!QKE_globals.main) {
    return;
  }
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  int a = QKE_main_list_array(QKE_globals.main, lists);
  while (a--) {
    for (ID *id = static_cast<ID *>(lists[a]->first); id; id = qke_next(id)) {
      id->newid = nullptr;
      id->flag &= ~ID_FLAG_NEW;
    }
  }
}

static void qke_main_flags_set(Main *main, short bits, bool set)
{
  if (!main) {
    return;
  }
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  int a = QKE_main_list_array(main, lists);
  while (a--) {
    for (ID *id = static_cast<ID *>(lists[a]->first); id; id = qke_next(id)) {
      if (set) {
        id->flag |= bits;
      } else {
        id->flag &= ~bits;
      }
    }
  }
}

void QKE_main_tag_all_ids(Main *main, int set)
{
  qke_main_flags_set(main, ID_FLAG_TAG, set != 0);
}

void QKE_main_set_id_flags(short bits, short set)
{
  qke_main_flags_set(QKE_globals.main, bits, set != 0);
}

void QKE_main_tag_linked_objects_recalc(Main *main)
{
  if (!main) {
    return;
  }
  for (ID *id = static_cast<ID *>(main->objects.first); id; id = qke_next(id)) {
    if (id->lib) {
      reinterpret_cast<Object *>(id)->recalc |= 7;
    }
  }
}

/* What a local object uses from a library is now used directly by the document. */
static void qke_id_lib_make_extern(ID *id)
{
  if (id && id->lib) {
    id->flag &= ~ID_FLAG_INDIRECT;
    id->flag |= ID_FLAG_EXTERN;
  }
}

static void qke_object_lib_users_make_extern(Object *ob)
{
  for (bActionStrip *strip = static_cast<bActionStrip *>(ob->nlastrips.first); strip;
       strip = strip->next) {
    qke_id_lib_make_extern(reinterpret_cast<ID *>(strip->object));
    qke_id_lib_make_extern(reinterpret_cast<ID *>(strip->act));
    qke_id_lib_make_extern(reinterpret_cast<ID *>(strip->ipo));
  }
  if (ob->mat) {
    for (int a = 0; a < ob->totcol; a++) {
      qke_id_lib_make_extern(reinterpret_cast<ID *>(ob->mat[a]));
    }
  }
  qke_id_lib_make_extern(reinterpret_cast<ID *>(ob->dup_group));
  qke_id_lib_make_extern(reinterpret_cast<ID *>(ob->proxy));
  qke_id_lib_make_extern(static_cast<ID *>(ob->data));
}

/* A "//" image path of a library pointed at the library's folder; keep it pointing at the same
 * file from the document's folder. */
static void qke_image_path_rebase(ID *id)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_IM);
  char *path = (ops && ops->file_path) ? ops->file_path(id) : nullptr;
  if (!path || path[0] != '/' || path[1] != '/') {
    return;
  }
  QVI_path_make_absolute(path, id->lib->filename);
  /* A document never saved has no folder: the path stays whole. */
  if (QKE_globals.relbase_valid) {
    QVI_path_make_relative(path, QKE_globals.document_path);
  }
}

/* 1. Every block loses newid; each library block (of lib, or of any library) still marked as
 *    linked or new, and not pre-existing when untagged_only is set, loses the marks, leaves its
 *    library and gets a unique local name.
 * 2. Library blocks of libraries linked through lib become extern, and so does every library
 *    block that a local object uses. */
void QKE_main_make_library_local(Library *lib, int untagged_only)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return;
  }
  const short linked_bits = ID_FLAG_EXTERN | ID_FLAG_INDIRECT | ID_FLAG_NEW;
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];

  int a = QKE_main_list_array(main, lists);
  while (a--) {
    ListBase *list = lists[a];
    ID *id = static_cast<ID *>(list->first);
    while (id) {
      /* Taken first: renaming re-sorts the block. */
      ID *next = qke_next(id);
      id->newid = nullptr;
      const bool treated = (id->flag & linked_bits) &&
                           !(untagged_only && (id->flag & ID_FLAG_PRE_EXISTING)) &&
                           (lib == nullptr || id->lib == lib);
      if (treated) {
        id->flag &= ~linked_bits;
        if (id->lib) {
          if (QKE_id_code(id) == ID_IM) {
            qke_image_path_rebase(id);
          }
          id->lib = nullptr;
          QKE_id_assign_unique_name(list, id, nullptr);
        }
      }
      id = next;
    }
  }

  a = QKE_main_list_array(main, lists);
  while (a--) {
    for (ID *id = static_cast<ID *>(lists[a]->first); id; id = qke_next(id)) {
      if (lib && id->lib && id->lib->parent == lib && (id->flag & ID_FLAG_INDIRECT)) {
        id->flag &= ~ID_FLAG_INDIRECT;
        id->flag |= ID_FLAG_EXTERN;
      }
      if (QKE_id_code(id) == ID_OB && id->lib == nullptr) {
        qke_object_lib_users_make_extern(reinterpret_cast<Object *>(id));
      }
    }
  }
}
