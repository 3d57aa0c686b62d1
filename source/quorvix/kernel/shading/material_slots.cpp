/* Material slots of objects and their data: reading, assigning, adding and removing slots and
 * keeping every object that shares a data block in step with it. */

#include "QKE_material.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_material_hooks.h"
#include "QKE_object_hooks.h"

#include "HOOK_registry.h"

#include "object_types.h"

#include "MEM_guardedalloc.h"

#include <cstring>

/* UserDef.flag: a new slot links to the object's material rather than the data's. */
static const int qke_user_mat_on_ob = 0x100;

static QKE_MaterialDataType qke_material_data_types[3] = {};

/* Each data type's slots in the registry: filled by the geometry kernel's mesh, curve and
 * metaball start-up. */
static QKE_MaterialDataType &QKE_mesh_material_slots = qke_material_data_types[0];
static QKE_MaterialDataType &QKE_curve_material_slots = qke_material_data_types[1];
static QKE_MaterialDataType &QKE_metaball_material_slots = qke_material_data_types[2];
HOOK_TABLE_BEGIN(QKE_MaterialDataType, QKE_mesh_material_slots)
  HOOK_SLOT(material_array)
  HOOK_SLOT(material_count)
  HOOK_SLOT(material_index_removed)
HOOK_TABLE_END(QKE_mesh_material_slots)
HOOK_TABLE_BEGIN(QKE_MaterialDataType, QKE_curve_material_slots)
  HOOK_SLOT(material_array)
  HOOK_SLOT(material_count)
  HOOK_SLOT(material_index_removed)
HOOK_TABLE_END(QKE_curve_material_slots)
HOOK_TABLE_BEGIN(QKE_MaterialDataType, QKE_metaball_material_slots)
  HOOK_SLOT(material_array)
  HOOK_SLOT(material_count)
  /* Never called for metaballs, whose elements carry no material index. */
  HOOK_VALUE(material_index_removed)
HOOK_TABLE_END(QKE_metaball_material_slots)

QKE_MaterialDataType *QKE_material_data_type(short code)
{
  switch (code) {
  case ID_ME:
    return &qke_material_data_types[0];
  case ID_CU:
    return &qke_material_data_types[1];
  case ID_MB:
    return &qke_material_data_types[2];
  default:
    return nullptr;
  }
}

/* The data code that objects of type keep their slots in, or 0. */
static short qke_slot_data_code(int object_type)
{
  switch (object_type) {
  case OB_MESH:
    return ID_ME;
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT:
    return ID_CU;
  case OB_META:
    return ID_MB;
  default:
    return 0;
  }
}

/* The slot table of ob's data when the data is of the kind its type says; null otherwise. */
static const QKE_MaterialDataType *qke_object_slot_type(const Object *ob)
{
  if (!ob || !ob->data) {
    return nullptr;
  }
  const short code = qke_slot_data_code(ob->type);
  if (!code || QKE_id_code(static_cast<const ID *>(ob->data)) != code) {
    return nullptr;
  }
  const QKE_MaterialDataType *type = QKE_material_data_type(code);
  return (type->material_array && type->material_count) ? type : nullptr;
}

Material ***QKE_object_data_material_array(Object *ob)
{
  const QKE_MaterialDataType *type = qke_object_slot_type(ob);
  return type ? type->material_array(static_cast<ID *>(ob->data)) : nullptr;
}

short *QKE_object_data_material_count(Object *ob)
{
  const QKE_MaterialDataType *type = qke_object_slot_type(ob);
  return type ? type->material_count(static_cast<ID *>(ob->data)) : nullptr;
}

static int qke_clamp_slot(int slot, int count)
{
  if (slot > count) {
    return count;
  }
  return slot < 1 ? 1 : slot;
}

/* 1. nothing without slots; 2. clamp the slot; 3. a linked slot reads the object's array;
 * 4. else the data's, after lowering totcol to the data's count when that is smaller. */
Material *QKE_object_material_get(Object *ob, int slot)
{
  short *count = QKE_object_data_material_count(ob);
  if (!count || ob->totcol <= 0) {
    return nullptr;
  }
  slot = qke_clamp_slot(slot, ob->totcol);
  if (ob->matbits && ob->matbits[slot - 1]) {
    return ob->mat ? ob->mat[slot - 1] : nullptr;
  }
  if (*count < ob->totcol) {
    ob->totcol = *count;
  }
  if (slot > ob->totcol) {
    slot = ob->totcol;
  }
  Material ***array = QKE_object_data_material_array(ob);
  if (slot < 1 || !array || !*array) {
    return nullptr;
  }
  return (*array)[slot - 1];
}

static void qke_object_slots_free(Object *ob)
{
  if (ob->mat) {
    /* A material slot wrapper stands for one element of the array. */
    QKE_id_data_block_freed(&ob->id, ob->mat);
    MEM_free_block(ob->mat);
    ob->mat = nullptr;
  }
  if (ob->matbits) {
    MEM_free_block(ob->matbits);
    ob->matbits = nullptr;
  }
}

/* Grows ob's arrays to count entries, keeping the old ones; false (nothing changed) on no
 * memory. */
static bool qke_object_slots_grow(Object *ob, int count, const char *mat_name,
                                  const char *bits_name)
{
  Material **mat = MEM_calloc_array<Material *>(size_t(count), mat_name);
  char *matbits = MEM_calloc_array<char>(size_t(count), bits_name);
  if (!mat || !matbits) {
    if (mat) {
      MEM_free_block(mat);
    }
    if (matbits) {
      MEM_free_block(matbits);
    }
    return false;
  }
  if (ob->totcol > 0) {
    if (ob->mat) {
      std::memcpy(mat, ob->mat, sizeof(*mat) * size_t(ob->totcol));
    }
    if (ob->matbits) {
      std::memcpy(matbits, ob->matbits, size_t(ob->totcol));
    }
  }
  qke_object_slots_free(ob);
  ob->mat = mat;
  ob->matbits = matbits;
  return true;
}

/* For each object using data with count c: at 0 its arrays go, above its totcol they grow (a
 * smaller c keeps them); totcol becomes c and the active slot is kept within 1..c. */
void QKE_object_material_slots_sync(ID *data)
{
  if (!data) {
    return;
  }
  QKE_MaterialDataType *type = QKE_material_data_type(QKE_id_code(data));
  Main *main = QKE_globals.main;
  if (!type || !type->material_count || !main) {
    return;
  }
  const int count = *type->material_count(data);
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->data != data) {
      continue;
    }
    if (count <= 0) {
      qke_object_slots_free(ob);
    } else if (count > ob->totcol && !qke_object_slots_grow(ob, count, "newmatar", "newmatbits")) {
      continue;
    }
    ob->totcol = count > 0 ? count : 0;
    if (ob->totcol && ob->actcol == 0) {
      ob->actcol = 1;
    }
    if (ob->actcol > ob->totcol) {
      ob->actcol = ob->totcol;
    }
  }
}

/* 1. slot within 1..MAXMAT, objects with data slots only; 2. grow the data's array and count;
 * 3. grow the object's arrays, the new slot taking the active slot's link bit (or the
 * preference's); 4. store into the linked array, moving a user; 5. bring the data's users in
 * step. */
void QKE_object_material_assign(Object *ob, Material *ma, int slot)
{
  if (slot > MAXMAT) {
    return;
  }
  if (slot < 1) {
    slot = 1;
  }
  Material ***data_array = QKE_object_data_material_array(ob);
  short *data_count = QKE_object_data_material_count(ob);
  if (!data_array || !data_count) {
    return;
  }

  if (slot > *data_count) {
    Material **array = MEM_calloc_array<Material *>(size_t(slot), "matarray1");
    if (!array) {
      return;
    }
    if (*data_array) {
      if (*data_count > 0) {
        std::memcpy(array, *data_array, sizeof(*array) * size_t(*data_count));
      }
      MEM_free_block(*data_array);
    }
    *data_array = array;
    *data_count = short(slot);
  }

  if (slot > ob->totcol) {
    const int old_totcol = ob->totcol > 0 ? ob->totcol : 0;
    if (!qke_object_slots_grow(ob, slot, "matarray2", "matbits1")) {
      return;
    }
    ob->totcol = slot;
    /* An active slot outside the old arrays has no bit to copy. */
    if (ob->actcol >= 1 && ob->actcol <= old_totcol) {
      ob->matbits[slot - 1] = ob->matbits[ob->actcol - 1];
    } else {
      ob->matbits[slot - 1] = (QKE_userdef.flag & qke_user_mat_on_ob) ? 1 : 0;
    }
  }

  Material **entry =
      (ob->matbits && ob->matbits[slot - 1]) ? &ob->mat[slot - 1] : &(*data_array)[slot - 1];
  if (*entry) {
    QKE_id_user_decrement(&(*entry)->id);
  }
  *entry = ma;
  if (ma) {
    QKE_id_user_increment(&ma->id);
  }

  QKE_object_material_slots_sync(static_cast<ID *>(ob->data));
}

int QKE_object_material_slot_add(Object *ob)
{
  if (!ob || ob->totcol >= MAXMAT || !QKE_object_data_material_array(ob)) {
    return 0;
  }
  Material *ma = QKE_object_material_get(ob, ob->actcol);
  QKE_object_material_assign(ob, ma, ob->totcol + 1);
  ob->actcol = ob->totcol;
  return 1;
}

/* Drops slot (1-based) of an object: one user from its object material, the later entries move
 * down, and at 0 slots both arrays go. */
static void qke_object_slot_drop(Object *ob, int slot)
{
  if (slot > ob->totcol) {
    return;
  }
  if (ob->mat) {
    if (ob->mat[slot - 1]) {
      QKE_id_user_decrement(&ob->mat[slot - 1]->id);
    }
    std::memmove(ob->mat + slot - 1, ob->mat + slot, sizeof(*ob->mat) * size_t(ob->totcol - slot));
  }
  if (ob->matbits) {
    std::memmove(ob->matbits + slot - 1, ob->matbits + slot, size_t(ob->totcol - slot));
  }
  ob->totcol--;
  if (ob->actcol > ob->totcol) {
    ob->actcol = ob->totcol;
  }
  if (ob->totcol == 0) {
    qke_object_slots_free(ob);
  }
}

/* 1. nothing without slots; 2. the data's slot goes; 3. so does every sharing object's;
 * 4. the data's element indices move down and ob's display lists are rebuilt later. An active
 * slot outside 1..totcol (a stale one) is taken as the nearest slot. */
int QKE_object_material_slot_remove(Object *ob)
{
  if (!ob || ob->totcol <= 0) {
    return 0;
  }
  Material ***data_array = QKE_object_data_material_array(ob);
  short *data_count = QKE_object_data_material_count(ob);
  if (!data_array || !data_count) {
    return 0;
  }
  const int slot = qke_clamp_slot(ob->actcol, ob->totcol);

  if (slot <= *data_count && *data_array) {
    Material **array = *data_array;
    if (array[slot - 1]) {
      QKE_id_user_decrement(&array[slot - 1]->id);
    }
    std::memmove(array + slot - 1, array + slot, sizeof(*array) * size_t(*data_count - slot));
    (*data_count)--;
    if (*data_count == 0) {
      MEM_free_block(array);
      *data_array = nullptr;
    }
  }

  qke_object_slot_drop(ob, slot);
  Main *main = QKE_globals.main;
  if (main) {
    for (Object *other = static_cast<Object *>(main->objects.first); other;
         other = static_cast<Object *>(other->id.next)) {
      if (other != ob && other->data == ob->data) {
        qke_object_slot_drop(other, slot);
      }
    }
  }

  if (ob->type == OB_MESH || ob->type == OB_CURVE || ob->type == OB_SURFACE) {
    const QKE_MaterialDataType *type = qke_object_slot_type(ob);
    if (type && type->material_index_removed) {
      type->material_index_removed(static_cast<ID *>(ob->data), slot - 1, ob->type);
    }
    if (QKE_object_hooks.displist_free_list) {
      QKE_object_hooks.displist_free_list(&ob->disp);
    }
  }
  return 1;
}

void QKE_object_material_assign_array(Object *ob, Material **materials, int count)
{
  if (!ob) {
    return;
  }
  const int actcol = ob->actcol;
  while (QKE_object_material_slot_remove(ob)) {
  }
  for (int i = 0; i < count && materials; i++) {
    QKE_object_material_assign(ob, materials[i], i + 1);
  }
  ob->actcol = actcol < ob->totcol ? actcol : ob->totcol;
}
