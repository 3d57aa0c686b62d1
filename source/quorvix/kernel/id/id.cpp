/* Creation, user counts, the generic copy and the per-type dispatch of data blocks. */

#include "QKE_id.h"
#include "QKE_idprop.h"

#include "QKE_global.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_material_hooks.h"
#include "QKE_object.h"
#include "QKE_sequencer.h"
#include "id_intern.h"
#include "id_name_index.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cstdio>
#include <cstring>

static void (*qke_windowmanager_free)(bContext *C, wmWindowManager *wm) = nullptr;

void *QKE_id_alloc_record(short code)
{
  const qke_IDTypeRow *row = qke_idtype_row(code);
  if (!row || !row->alloc_name || row->record_size < sizeof(ID)) {
    return nullptr;
  }
  void *record = MEM_alloc_block_zeroed(row->record_size, row->alloc_name);
  if (record) {
    /* Records made one after another come off the heap one after another, and once they
     * outgrow the caches zeroing the next one would wait on memory line by line. Its lines are
     * asked for now, to arrive while this one is named and filled. The span covers the next
     * record with its header and the heap's; past the heap's end a prefetch does nothing. */
    const char *next = static_cast<const char *>(record) + row->record_size;
    for (size_t offset = 0; offset < row->record_size + 128; offset += 64) {
      __builtin_prefetch(next + offset);
    }
  }
  return record;
}

ID *QKE_id_create_in_list(ListBase *list, short code, const char *name)
{
  if (!list) {
    return nullptr;
  }
  ID *id = static_cast<ID *>(QKE_id_alloc_record(code));
  if (!id) {
    return nullptr;
  }
  QVI_list_push_back(list, id);
  id->us = 1;
  id->icon_id = 0;
  id->name[0] = char(code & 0xFF);
  id->name[1] = char((code >> 8) & 0xFF);
  qke_id_name_new_block(list, id, name);
  return id;
}

ID *QKE_id_user_increment(ID *id)
{
  if (id) {
    id->us++;
    QKE_id_make_extern(id);
  }
  return id;
}

ID *QKE_id_user_decrement(ID *id)
{
  if (id) {
    id->us--;
  }
  return id;
}

short QKE_id_make_extern(ID *id)
{
  if (!id) {
    return 0;
  }
  if (id->flag & ID_FLAG_INDIRECT) {
    id->flag &= ~ID_FLAG_INDIRECT;
    id->flag |= ID_FLAG_EXTERN;
  }
  return id->flag;
}

void QKE_id_free_user(ListBase *list, ID *id)
{
  if (!id) {
    return;
  }
  id->us--;
  if (id->us < 0) {
    /* A bad count is somebody's bug: report it and keep the block rather than free memory
     * that is still referenced. */
    if (id->lib) {
      std::printf("ERROR block %s %s users %d\n", id->lib->name, id->name, id->us);
    } else {
      std::printf("ERROR block %s users %d\n", id->name, id->us);
    }
    return;
  }
  if (id->us != 0) {
    return;
  }
  if (QKE_id_code(id) == ID_OB) {
    QKE_object_clear_references(nullptr, reinterpret_cast<Object *>(id));
  }
  QKE_id_free_from_list(list, id);
}

int QKE_id_make_local(ID *id, int test)
{
  if (!id || (id->flag & ID_FLAG_INDIRECT)) {
    return 0;
  }
  const short code = QKE_id_code(id);
  const qke_IDTypeRow *row = qke_idtype_row(code);
  const QKE_IDTypeOps *ops = QKE_idtype_ops(code);
  if (!row || !(row->flags & QKE_IDTYPE_MAKE_LOCAL) || !ops->make_local) {
    return 0;
  }
  if (test) {
    return 1;
  }
  ops->make_local(id);
  if ((code == ID_ME || code == ID_LT || code == ID_CU) && ops->shape_key) {
    ID *key = ops->shape_key(id);
    const QKE_IDTypeOps *key_ops = QKE_idtype_ops(ID_KE);
    if (key && key_ops->make_local) {
      key_ops->make_local(key);
    }
  }
  return 1;
}

/* Local data now uses the materials of its slots directly: without this a material that came
 * in only through the data stays indirect, and the document is saved without it. */
static void qke_obdata_materials_make_extern(ID *data)
{
  const QKE_MaterialDataType *type = QKE_material_data_type(QKE_id_code(data));
  if (!type || !type->material_array || !type->material_count) {
    return;
  }
  Material ***array = type->material_array(data);
  const short *count = type->material_count(data);
  for (int a = 0; array && *array && count && a < *count; a++) {
    QKE_id_make_extern(reinterpret_cast<ID *>((*array)[a]));
  }
}

void QKE_obdata_make_local(ID *id, const QKE_ObdataLocalOps *ops)
{
  if (!id || !id->lib) {
    return;
  }
  if (id->us == 1) {
    ops->become_local(id);
    qke_obdata_materials_make_extern(id);
    return;
  }
  Main *main = QKE_globals.main;
  if (!main) {
    return;
  }
  auto uses = [&](const Object *ob) {
    return ob->data == id && (ops->object_type < 0 || ob->type == ops->object_type);
  };
  bool local_user = false, library_user = false;
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (uses(ob)) {
      (ob->id.lib ? library_user : local_user) = true;
    }
  }
  if (!local_user) {
    return;
  }
  if (!library_user) {
    ops->become_local(id);
    qke_obdata_materials_make_extern(id);
    return;
  }
  ID *copy = ops->duplicate(id);
  if (!copy) {
    return;
  }
  qke_obdata_materials_make_extern(copy);
  copy->us = 0;
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (!uses(ob) || ob->id.lib) {
      continue;
    }
    if (ops->assign) {
      ops->assign(ob, copy);
    } else {
      ob->data = copy;
      copy->us++;
      id->us--;
    }
  }
}

int QKE_id_copy(ID *id, ID **out, int test)
{
  if (!test) {
    if (!out) {
      return 0;
    }
    *out = nullptr;
  }
  if (!id) {
    return 0;
  }
  const short code = QKE_id_code(id);
  const qke_IDTypeRow *row = qke_idtype_row(code);
  const QKE_IDTypeOps *ops = QKE_idtype_ops(code);
  if (!row || !(row->flags & QKE_IDTYPE_COPY) || !ops->copy) {
    return 0;
  }
  if (!test) {
    *out = ops->copy(id);
  }
  return 1;
}

void QKE_set_windowmanager_free_callback(void (*free_fn)(bContext *C, wmWindowManager *wm))
{
  qke_windowmanager_free = free_fn;
}

void QKE_id_data_freed(ID *id, const void *begin, size_t size)
{
  if ((id || begin) && QKE_id_hooks.id_data_freed) {
    QKE_id_hooks.id_data_freed(id, begin, size);
  }
}

void QKE_id_data_block_freed(ID *id, const void *block)
{
  if (block) {
    QKE_id_data_freed(id, block, MEM_block_length(block));
  }
}

/* 1. the type's free (what the block owns, not the record);
 * 2. the ID properties;
 * 3. out of the list;
 * 4. driver targets in the current main database that point at the block are cleared;
 * 5. the record. */
static void qke_id_free(ListBase *list, ID *id, bool clear_driver_targets)
{
  if (!id) {
    return;
  }
  if (QKE_id_hooks.id_freed) {
    QKE_id_hooks.id_freed(id);
  }
  if (QKE_sequencer_hooks.id_freed) {
    QKE_sequencer_hooks.id_freed(id);
  }
  const short code = QKE_id_code(id);
  if (code == ID_WM) {
    if (qke_windowmanager_free) {
      qke_windowmanager_free(nullptr, reinterpret_cast<wmWindowManager *>(id));
    }
  } else {
    const QKE_IDTypeOps *ops = QKE_idtype_ops(code);
    if (ops && ops->free) {
      ops->free(id);
    }
  }

  if (id->properties) {
    IDP_free_property(id->properties);
    id->properties = nullptr;
  }

  QKE_id_unlink_from_list(list, id);

  if (clear_driver_targets && QKE_id_hooks.driver_targets_clear_id) {
    QKE_id_hooks.driver_targets_clear_id(QKE_globals.main, id);
  }

  MEM_free_block(id);
}

void QKE_id_free_from_list(ListBase *list, ID *id)
{
  qke_id_free(list, id, true);
}

void qke_id_free_targets_cleared(ListBase *list, ID *id)
{
  qke_id_free(list, id, false);
}

void QKE_id_unlink_from_list(ListBase *list, ID *id)
{
  if (!list || !id) {
    return;
  }
  qke_name_index_forget_block(list, id);
  QVI_list_unlink(list, id);
}

void QKE_id_copy_properties_and_animdata(ID *new_id, const ID *old_id)
{
  if (!new_id || !old_id) {
    return;
  }
  new_id->properties = old_id->properties ? IDP_duplicate(old_id->properties) : nullptr;

  if (!QKE_idtype_has_animdata(QKE_id_code(new_id))) {
    return;
  }
  /* The pointer right behind the header, as the byte copy left it. Never leave it shared: the
   * two blocks would free the same animation data. */
  char *slot = reinterpret_cast<char *>(new_id) + sizeof(ID);
  AnimData *adt;
  std::memcpy(&adt, slot, sizeof(adt));
  if (adt) {
    adt = QKE_id_hooks.animdata_copy ? QKE_id_hooks.animdata_copy(adt) : nullptr;
    std::memcpy(slot, &adt, sizeof(adt));
  }
}

ID *QKE_id_copy_generic(ID *id)
{
  if (!id) {
    return nullptr;
  }
  const short code = QKE_id_code(id);
  ListBase *list = QKE_main_list_of_idcode(QKE_globals.main, code);
  ID *copy = QKE_id_create_in_list(list, code, id->name + 2);
  if (!copy) {
    return nullptr;
  }

  /* Both are records of the same type; the shorter length guards against a source that was
   * allocated smaller. */
  size_t length = MEM_block_length(copy);
  const size_t source_length = MEM_block_length(id);
  if (source_length < length) {
    length = source_length;
  }
  if (length > sizeof(ID)) {
    std::memcpy(reinterpret_cast<char *>(copy) + sizeof(ID),
                reinterpret_cast<const char *>(id) + sizeof(ID), length - sizeof(ID));
  }

  id->newid = copy;
  copy->flag |= ID_FLAG_NEW;
  QKE_id_copy_properties_and_animdata(copy, id);
  return copy;
}
