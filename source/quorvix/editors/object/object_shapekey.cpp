/* Shape-key commands of object mode: adding a block, removing the active one, zeroing the
 * influences, mirroring the active block along X and moving it in the list. */

#include "ED_object.h"
#include "object_data_intern.h"

#include "EM_editmesh.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QKE_main.h"
#include "QKE_object_bounds.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "id_types.h"
#include "key_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "notifier_codes.h"
#include "object_types.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace
{

// Object category and draw data are ORed into one code; the commands below send it once a change
// is made.
constexpr unsigned NOTE_OB_DRAW = NOTIFY_OBJECT | NDATA_DRAW;

// Yields null when the context holds no object. The polls test for that; the exec functions rely
// on the poll and use the pointer straight away.
Object *context_object(bContext *C)
{
  return static_cast<Object *>(CTX_get_pointer(C, "object").data);
}

bool in_edit_mode(const Object *ob)
{
  return ob->mode & OB_MODE_EDIT;
}

// Refuses an object without data, and also one where the object or its data is linked from a
// library, because the commands write to both.
bool shape_key_poll(bContext *C)
{
  Object *ob = context_object(C);
  const ID *data = static_cast<const ID *>(ob ? ob->data : nullptr);
  return ob && !ob->id.lib && data && !data->lib;
}

bool shape_key_mode_poll(bContext *C)
{
  // The order matters: shape_key_poll has ruled out a null object before in_edit_mode reads its
  // mode.
  return shape_key_poll(C) && !in_edit_mode(context_object(C));
}

int finish(bContext *C, Object *ob)
{
  return object_data_changed(C, ob, NOTE_OB_DRAW);
}

int add_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  const bool from_mix = RNA_boolean_get(op->ptr, "from_mix");
  // If no block could be added, the active number stays as it was and no redraw is sent, yet the
  // operator still reports finished.
  if (QKE_object_add_shape_key_block(CTX_get_scene(C), ob, nullptr, from_mix)) {
    Key *key = QKE_object_shape_key(ob);
    // shapenr counts from 1, so the length of the list makes its last block active: with three
    // blocks after the add it becomes 3. Without a key it is 0.
    ob->shapenr = short(key ? QVI_list_count(&key->block) : 0);
    WM_notifier_add(C, NOTE_OB_DRAW, ob);
  }
  return OPERATOR_FINISHED;
}

/* The owner's key pointer: mesh, curve or lattice. */
Key **owner_key(ID *owner)
{
  // A null owner gives code 0 and ends in the default case, so callers may pass key->from
  // unchecked. The address of the pointer is returned so that the caller can clear it.
  switch (owner ? QKE_id_code(owner) : 0) {
    case ID_ME: return &reinterpret_cast<Mesh *>(owner)->key;
    case ID_CU: return &reinterpret_cast<Curve *>(owner)->key;
    case ID_LT: return &reinterpret_cast<Lattice *>(owner)->key;
    default: return nullptr;
  }
}

// Takes the active block out of the list, repairs the numbers by which other blocks refer to each
// other, then frees it. When the list ends up empty the key itself is released too.
int remove_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  Key *key = QKE_object_shape_key(ob);
  if (!key) {
    return OPERATOR_CANCELLED;
  }
  auto *kb = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, ob->shapenr - 1));
  if (kb) {
    // relative is a list index from 0 while shapenr counts from 1. Blocks that were relative to
    // the removed one fall back to index 0.
    const int removed = ob->shapenr - 1;
    for (auto *other = static_cast<KeyBlock *>(key->block.first); other; other = other->next) {
      if (other->relative == removed) {
        other->relative = 0;
      }
    }
    QVI_list_unlink(&key->block, kb);
    key->totkey--;
    // The reference must not point at the block about to be freed; the new first block takes over,
    // or null if none is left.
    if (key->refkey == kb) {
      key->refkey = static_cast<KeyBlock *>(key->block.first);
    }
    /* Later blocks move up one place: their relative numbers follow. */
    for (auto *other = static_cast<KeyBlock *>(key->block.first); other; other = other->next) {
      // With index 2 removed, a block relative to 4 is now relative to 3, and one relative to 1 is
      // unchanged. This loop needs the old shapenr, so it runs before the active number is
      // lowered.
      if (other->relative > removed) {
        other->relative--;
      }
      if (other->adrcode >= ob->shapenr) {
        other->adrcode--;
      }
    }
    // Both addresses are reported while they are still valid; kb->data is read again below, so the
    // block itself is freed last.
    QKE_id_data_block_freed(&key->id, kb->data);
    QKE_id_data_block_freed(&key->id, kb);
    if (kb->data) {
      MEM_free_block(kb->data);
    }
    MEM_free_block(kb);
    // The block before the removed one becomes active: 3 turns into 2. At 1 the number stays,
    // which selects the block that moved up into first place.
    if (ob->shapenr > 1) {
      ob->shapenr--;
    }
  }
  if (!key->block.first) {
    // key->from and ob->data may be the same datablock or different ones. A slot is cleared only
    // if it holds this key, and that happens before the key is released, so neither owner is left
    // pointing at it.
    for (ID *owner : {key->from, static_cast<ID *>(ob->data)}) {
      Key **slot = owner_key(owner);
      if (slot && *slot == key) {
        *slot = nullptr;
      }
    }
    Main *main = CTX_get_main(C) ? CTX_get_main(C) : QKE_globals.main;
    QKE_id_free_user(main ? &main->keys : nullptr, &key->id);
  }
  return finish(C, ob);
}

// Having an active block is a condition for running, but the influence of every block in the list
// is set to zero, not just that of the active one.
int clear_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  Key *key = QKE_object_shape_key(ob);
  if (!key || !QKE_object_active_key_block(ob)) {
    return OPERATOR_CANCELLED;
  }
  for (auto *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
    kb->curval = 0.0f;
  }
  return finish(C, ob);
}

// Pairs are found from the mesh's own vertices, not from the block's coordinates, so the swaps
// made along the way don't disturb later lookups. For curves and lattices nothing is changed.
int mirror_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  Key *key = QKE_object_shape_key(ob);
  if (!key) {
    return OPERATOR_CANCELLED;
  }
  KeyBlock *kb = QKE_object_active_key_block(ob);
  if (kb && ob->type == OB_MESH) {
    Mesh *me = static_cast<Mesh *>(ob->data);
    auto *co = static_cast<float(*)[3]>(kb->data);
    // The block and the mesh can differ in length; the smaller count keeps the index valid in both
    // arrays.
    const int count = kb->totelem < me->totvert ? kb->totelem : me->totvert;
    // The lookup table is started with 's', queried with 'u' and ended with 'e'. The loop has no
    // early return, so the end call is reached.
    ED_mesh_mirror_spatial_table(ob, nullptr, nullptr, 's');
    std::vector<char> marked(size_t(count > 0 ? count : 0), 0);
    for (int i = 0; co && i < count; i++) {
      const float mirrored[3] = {-me->mvert[i].co[0], me->mvert[i].co[1], me->mvert[i].co[2]};
      const intptr_t found = ED_mesh_mirror_spatial_table(ob, nullptr, mirrored, 'u');
      if (found < 0 || found >= count) {
        continue;
      }
      const int m = int(found);
      // A vertex that is its own mirror image, such as one at x = 0, only has its X flipped.
      if (m == i) {
        co[i][0] = -co[i][0];
      }
      else if (!marked[size_t(i)] && !marked[size_t(m)]) {
        // For partners at x = 1 and x = -1, block positions (1.5, 0, 0) and (-1, 2, 0) become (1,
        // 2, 0) and (-1.5, 0, 0).
        for (int axis = 0; axis < 3; axis++) {
          const float swap = co[i][axis];
          co[i][axis] = co[m][axis];
          co[m][axis] = swap;
        }
        co[i][0] = -co[i][0];
        co[m][0] = -co[m][0];
      }
      // Marks both partners, since the loop reaches the second one later and would otherwise swap
      // the pair back.
      marked[size_t(m)] = marked[size_t(i)] = 1;
    }
    ED_mesh_mirror_spatial_table(ob, nullptr, nullptr, 'e');
  }
  return finish(C, ob);
}

int move_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  Key *key = QKE_object_shape_key(ob);
  const int direction = RNA_enum_get(op->ptr, "type");
  if (key) {
    const int a = ob->shapenr - 1;
    const int count = QVI_list_count(&key->block);
    auto *kb = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, a));
    // Stops at either end of the list, so index b below always names an existing neighbour.
    if (!kb || (direction < 0 && a == 0) || (direction > 0 && a == count - 1)) {
      return OPERATOR_CANCELLED;
    }
    const int b = a + direction;
    // Indices a and b trade places in the list, so references to them trade too. Moving index 2 up
    // gives b = 1: relative 2 becomes 1 and relative 1 becomes 2.
    for (auto *other = static_cast<KeyBlock *>(key->block.first); other; other = other->next) {
      if (other->relative == a) {
        other->relative = short(b);
      }
      else if (other->relative == b) {
        other->relative = short(a);
      }
    }
    // The neighbour has to be looked up before the unlink, which shifts the indices: moving 1
    // down, the block at 2 would afterwards sit at 1.
    auto *neighbour = static_cast<KeyBlock *>(QVI_list_link_at(&key->block, b));
    QVI_list_unlink(&key->block, kb);
    if (direction < 0) {
      QVI_list_insert_before(&key->block, neighbour, kb);
    }
    else {
      QVI_list_insert_after(&key->block, neighbour, kb);
    }
    // The active number follows the moved block, so repeating the command carries the same block
    // further.
    ob->shapenr = short(ob->shapenr + direction);
  }
  return finish(C, ob);
}

} // namespace

void OBJECT_OT_shape_key_add(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Add shape key to the object.", "OBJECT_OT_shape_key_add",
                              nullptr, shape_key_mode_poll, add_exec);
  RNA_def_boolean_prop(ot->props_struct, "from_mix", 1, "From Mix",
                       "Create the new shape key from the existing mix of keys.");
}

void OBJECT_OT_shape_key_remove(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Remove shape key from the object.",
                              "OBJECT_OT_shape_key_remove", nullptr, shape_key_mode_poll,
                              remove_exec);
}

void OBJECT_OT_shape_key_clear(wmOperatorType *ot)
{
  // Uses the plain poll, so influences can be zeroed in edit mode as well, unlike the other four
  // commands.
  object_data_operator_define(ot, "Clear Shape Keys", "OBJECT_OT_shape_key_clear",
                              "Clear weights for all shape keys", shape_key_poll, clear_exec);
}

void OBJECT_OT_shape_key_mirror(wmOperatorType *ot)
{
  object_data_operator_define(ot, "Mirror Shape Key", "OBJECT_OT_shape_key_mirror", nullptr,
                              shape_key_mode_poll, mirror_exec);
}

void OBJECT_OT_shape_key_move(wmOperatorType *ot)
{
  // The values double as the step that move_exec adds to the index: -1 towards the head of the
  // list, 1 towards its tail.
  static const EnumPropertyItem directions[] = {{-1, "UP", 0, "Up", ""},
                                                {1, "DOWN", 0, "Down", ""},
                                                {0, nullptr, 0, nullptr, nullptr}};
  object_data_operator_define(ot, "Move Shape Key", "OBJECT_OT_shape_key_move", nullptr,
                              shape_key_mode_poll, move_exec);
  RNA_def_enum(ot->props_struct, "type", directions, 0, "Type", "");
}
