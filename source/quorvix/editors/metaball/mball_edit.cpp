/* Metaball edit mode: entering and leaving, the new element, click selection by ring, the
 * element operators and the edit-mode undo steps of the element list. */

#include "ED_mball.h"

#include "ED_mesh.h"
#include "ED_screen.h"
#include "ED_space_api.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "HOOK_registry.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QVI_rand.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "event_codes.h"
#include "metaball_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "rect_types.h"
#include "windowmanager_types.h"

#include <cstring>

// Edits metaball elements directly in the list the data block owns: editelems points at mb->elems,
// so leaving edit mode has nothing to copy back. ED_metaball_edit_make has to run first, because
// edit_metaball yields null, and the operators' polls fail, until editelems is set. lastelem and
// pick_start are plain pointers into that list, so deleting elements or restoring an undo step
// also has to clear or rebuild them. Selection changes send a notifier only, while changes to the
// elements or their visibility go through data_changed, which also tags the depsgraph. Undo steps
// own separate copies of the list.
#define MB_SELECT 1
// Tells which ring was picked last: metaball_pick_from_hits sets it for selcol1 and clears it for
// selcol2. New elements start with it set.
#define MB_SCALE_RAD 16

namespace
{

/* Where the pick's walk starts; forgotten whenever the element may be freed. */
const MetaElem *pick_start = nullptr;

// The common gate of the operators, the pick and undo. Null unless the edit object is a metaball
// with data and ED_metaball_edit_make has set editelems, so a non-null result means editelems may
// be dereferenced.
MetaBall *edit_metaball(bContext *C)
{
  Object *obedit = CTX_get_edit_object(C);
  if (!obedit || obedit->type != OB_META || !obedit->data) {
    return nullptr;
  }
  MetaBall *mb = static_cast<MetaBall *>(obedit->data);
  return mb->editelems ? mb : nullptr;
}

MetaElem *elem_first(MetaBall *mb)
{
  return static_cast<MetaElem *>(mb->editelems->first);
}

// For edits that alter the elements or what is shown of them; selection_changed is the lighter
// counterpart, without the depsgraph tag.
void data_changed(bContext *C, MetaBall *mb)
{
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, mb);
  DAG_tag_id_and_flush(&mb->id, 2);
}

} // namespace

void ED_metaball_pick_forget(const MetaElem *ml)
{
  // With a pointer the start is dropped only on a match: if the walk starts at A, forgetting B
  // keeps A.
  if (!ml || ml == pick_start) {
    pick_start = nullptr;
  }
}

const MetaElem *ED_metaball_pick_start(void)
{
  return pick_start;
}

void ED_metaball_edit_make(Object *ob)
{
  if (!ob || ob->type != OB_META || !ob->data) {
    return;
  }
  MetaBall *mb = static_cast<MetaBall *>(ob->data);
  // lastelem is rebuilt from the select flags, and the last match in list order wins: flags 0, 1,
  // 0, 1 give the fourth element. It stays null when nothing is selected.
  mb->lastelem = nullptr;
  for (MetaElem *ml = static_cast<MetaElem *>(mb->elems.first); ml; ml = ml->next) {
    if (ml->flag & MB_SELECT) {
      mb->lastelem = ml;
    }
  }
  mb->editelems = &mb->elems;
  // pick_start is shared by all metaballs, so the one left from an earlier edit session must not
  // carry over.
  ED_metaball_pick_forget(nullptr);
}

void ED_metaball_edit_load(Object *ob)
{
  if (!ob || ob->type != OB_META || !ob->data) {
    return;
  }
  MetaBall *mb = static_cast<MetaBall *>(ob->data);
  // From here on edit_metaball returns null for this object. The elements themselves stay in
  // mb->elems.
  mb->editelems = nullptr;
  mb->lastelem = nullptr;
  /* Outside edit mode the elements may be freed with the data block. */
  ED_metaball_pick_forget(nullptr);
}

MetaElem *ED_metaball_element_add(bContext *C, const float mat[4][4], int type)
{
  MetaBall *mb = edit_metaball(C);
  if (!mb) {
    return nullptr;
  }
  for (MetaElem *ml = elem_first(mb); ml; ml = ml->next) {
    ml->flag &= ~MB_SELECT;
  }
  MetaElem *ml = MEM_calloc_struct<MetaElem>("metaelem");
  if (!ml) {
    return nullptr;
  }
  // Row 3 of the matrix holds the translation; the rotation and scale rows are not used.
  ml->x = mat[3][0];
  ml->y = mat[3][1];
  ml->z = mat[3][2];
  // 1 | 16 gives 17: selected, with the first ring active.
  ml->flag = MB_SELECT | MB_SCALE_RAD;
  // calloc left the other three components at zero, so this makes the identity rotation.
  ml->quat[0] = 1.0f;
  ml->rad = 2.0f;
  ml->s = 2.0f;
  ml->type = short(type);
  ml->expx = ml->expy = ml->expz = 1.0f;
  if (type == MB_ELIPSOID) {
    ml->expx = 1.2f;
    ml->expy = 0.8f;
  }
  // lastelem already points at the element although it is not in the list yet. The caller has to
  // append it before an undo push, since the undo step stores the active element by its list
  // index.
  mb->lastelem = ml;
  return ml;
}

MetaElem *metaball_pick_from_hits(ListBase *elems, const unsigned int *buffer, int hits)
{
  MetaElem *first = static_cast<MetaElem *>(elems->first);
  // The start may be unset or belong to another metaball's list. Walking from an element outside
  // this list would never come back to it, so the walk falls back to the first element. On an
  // empty list the start becomes null.
  if (!pick_start || QVI_list_index_of(elems, pick_start) < 0) {
    pick_start = first;
  }
  if (hits <= 0 || !first) {
    return nullptr;
  }
  MetaElem *start = const_cast<MetaElem *>(pick_start);
  MetaElem *ml = start;
  // Goes once round the list, wrapping from the last element to the first, and stops on returning
  // to the start. The order of the walk decides between elements, not the order of the hits: with
  // A named 10 and 11, B named 20 and 21, a start at A and hits 21 then 10, A is picked. A pick
  // does not move pick_start, so the same hits give the same element again.
  do {
    MetaElem *found = nullptr;
    // The hits are scanned to the end even after a match, so when both rings of one element were
    // hit, the later record decides the ring bit. Elements that don't match keep their flags.
    for (int i = 0; i < hits; i++) {
      const unsigned int name = buffer[4 * i + 3];
      if (name == unsigned(ml->selcol1)) {
        ml->flag |= MB_SCALE_RAD;
        found = ml;
      }
      if (name == unsigned(ml->selcol2)) {
        ml->flag &= ~MB_SCALE_RAD;
        found = ml;
      }
    }
    if (found) {
      return found;
    }
    ml = ml->next ? ml->next : first;
  } while (ml != start);
  return nullptr;
}

int ED_metaball_mouse_select(bContext *C, const short mouse[2], int extend)
{
  MetaBall *mb = edit_metaball(C);
  if (!mb) {
    return 0;
  }
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  if (!vc.region || !vc.view3d) {
    return 0;
  }
  // Static to keep this large array off the stack; each call overwrites it, which fits main thread
  // use.
  static unsigned int buffer[10000];
  // A square reaching 12 pixels to each side of the mouse: a click at (100, 50) covers x 88 to 112
  // and y 38 to 62.
  rcti rect = {mouse[0] - 12, mouse[0] + 12, mouse[1] - 12, mouse[1] + 12};
  const short hits = ED_view3d_opengl_select(&vc, buffer, 10000, &rect);
  // OpenGL selection reports a negative count when the hit records overflow the buffer. The count
  // then becomes 2500, which is 10000 words divided by the four words of a record.
  MetaElem *picked = metaball_pick_from_hits(mb->editelems, buffer, hits < 0 ? 2500 : hits);
  if (!picked) {
    return 0;
  }
  // Extend toggles the picked element and leaves the others alone; a plain click makes it the only
  // selected one.
  if (extend) {
    picked->flag ^= MB_SELECT;
  }
  else {
    for (MetaElem *ml = elem_first(mb); ml; ml = ml->next) {
      ml->flag &= ~MB_SELECT;
    }
    picked->flag |= MB_SELECT;
  }
  // The picked element becomes active even when extend has just deselected it.
  mb->lastelem = picked;
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, mb);
  return 1;
}

/* ---- Undo ---- */

namespace
{

/* A copy of the element list and the active element's index (-1 for none). */
struct UndoMetaBall {
  ListBase elems;
  // An index and not a pointer, because restoring a step frees the edit list and builds new
  // elements at other addresses.
  int lastelem;
};

// Appends to dst without emptying it, so callers pass an empty list.
void elems_duplicate(ListBase *dst, const ListBase *src)
{
  for (const MetaElem *ml = static_cast<const MetaElem *>(src->first); ml; ml = ml->next) {
    if (MetaElem *copy = static_cast<MetaElem *>(MEM_duplicate_block(ml))) {
      // The block copy also brings the source's links, which would point into the other list.
      copy->next = copy->prev = nullptr;
      QVI_list_push_back(dst, copy);
    }
  }
}

void elems_free(ListBase *elems)
{
  // Takes the head off before freeing it, so the loop never reads a link from a freed element.
  while (MetaElem *ml = static_cast<MetaElem *>(elems->first)) {
    QVI_list_unlink(elems, ml);
    QKE_id_data_block_freed(nullptr, ml);
    MEM_free_block(ml);
  }
}

} // namespace

// Supplies the pointer that the two callbacks below receive as data. It is the MetaBall and not
// its element list, because they need lastelem as well as editelems.
void *mball_undo_get_data(bContext *C)
{
  return edit_metaball(C);
}

void *mball_undo_from_edit(void *data)
{
  MetaBall *mb = static_cast<MetaBall *>(data);
  UndoMetaBall *undo = MEM_calloc_struct<UndoMetaBall>("listbase undo");
  if (!undo) {
    return nullptr;
  }
  // calloc left undo->elems as an empty list, ready to be appended to.
  elems_duplicate(&undo->elems, mb->editelems);
  // With two elements and the second one active this stores 1; without an active element it stores
  // -1.
  undo->lastelem = mb->lastelem ? QVI_list_index_of(mb->editelems, mb->lastelem) : -1;
  return undo;
}

int mball_undo_to_edit(void *undo_data, void *data)
{
  UndoMetaBall *undo = static_cast<UndoMetaBall *>(undo_data);
  MetaBall *mb = static_cast<MetaBall *>(data);
  // Without a step, or outside edit mode, the metaball is left as it is.
  if (!undo || !mb->editelems) {
    return 1;
  }
  // Every element of the edit list is about to be freed, so the start is dropped whichever one it
  // is.
  ED_metaball_pick_forget(nullptr);
  elems_free(mb->editelems);
  // The step is copied, not moved into the metaball, so it keeps its own elements and can be
  // applied again.
  elems_duplicate(mb->editelems, &undo->elems);
  // Must follow the rebuild: the old lastelem was freed with the list, and the index is looked up
  // among the new copies.
  mb->lastelem = undo->lastelem >= 0
                     ? static_cast<MetaElem *>(QVI_list_link_at(mb->editelems, undo->lastelem))
                     : nullptr;
  return 1;
}

void mball_undo_free(void *undo_data)
{
  UndoMetaBall *undo = static_cast<UndoMetaBall *>(undo_data);
  if (!undo) {
    return;
  }
  elems_free(&undo->elems);
  MEM_free_block(undo);
}

void ED_metaball_undo_push(bContext *C, const char *name)
{
  ED_editmode_undo_push(C, name, mball_undo_get_data, mball_undo_free, mball_undo_to_edit,
                        mball_undo_from_edit, nullptr);
}

/* ---- Operators ---- */

namespace
{

bool editmball_poll(bContext *C)
{
  return edit_metaball(C) != nullptr;
}

void selection_changed(bContext *C, MetaBall *mb)
{
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, mb);
}

int select_all_exec(bContext *C, wmOperator *op)
{
  MetaBall *mb = edit_metaball(C);
  if (!mb || !elem_first(mb)) {
    return OPERATOR_FINISHED;
  }
  int action = RNA_enum_get(op->ptr, "action");
  // Action 0 is a toggle, resolved here to 2 (deselect) if at least one element is selected and to
  // 1 (select) otherwise. Flags 1, 0, 1 thus become 0, 0, 0, and a second run gives 1, 1, 1. The
  // resolved value stays local, so the operator's property still says 0 on the next run.
  if (action == 0) {
    action = 1;
    for (MetaElem *ml = elem_first(mb); ml; ml = ml->next) {
      if (ml->flag & MB_SELECT) {
        action = 2;
        break;
      }
    }
  }
  for (MetaElem *ml = elem_first(mb); ml; ml = ml->next) {
    switch (action) {
      case 1: ml->flag |= MB_SELECT; break;
      case 2: ml->flag &= ~MB_SELECT; break;
      case 3: ml->flag ^= MB_SELECT; break;
    }
  }
  selection_changed(C, mb);
  return OPERATOR_FINISHED;
}

void MBALL_OT_select_all(wmOperatorType *ot)
{
  ot->ui_name = "Select/Deselect All";
  ot->idname = "MBALL_OT_select_all";
  ot->tip = "Change selection of all meta elements";
  ot->on_exec = select_all_exec;
  ot->on_poll = editmball_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  WM_op_props_define_select_action(ot);
}

int select_inverse_exec(bContext *C, wmOperator *)
{
  MetaBall *mb = edit_metaball(C);
  if (!mb || !elem_first(mb)) {
    return OPERATOR_FINISHED;
  }
  for (MetaElem *ml = elem_first(mb); ml; ml = ml->next) {
    ml->flag ^= MB_SELECT;
  }
  selection_changed(C, mb);
  return OPERATOR_FINISHED;
}

void MBALL_OT_select_inverse_metaelems(wmOperatorType *ot)
{
  ot->ui_name = "Inverse";
  ot->idname = "MBALL_OT_select_inverse_metaelems";
  ot->tip = "Select inverse of (un)selected metaelements";
  ot->on_exec = select_inverse_exec;
  ot->on_poll = editmball_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

int select_random_exec(bContext *C, wmOperator *op)
{
  MetaBall *mb = edit_metaball(C);
  const float percent = RNA_float_get(op->ptr, "percent");
  // Zero cancels before the random generator or a flag is touched.
  if (percent == 0.0f) {
    return OPERATOR_CANCELLED;
  }
  if (!mb || !elem_first(mb)) {
    return OPERATOR_FINISHED;
  }
  QVI_rand_global_seed(unsigned(QVI_rand_global_int()));
  for (MetaElem *ml = elem_first(mb); ml; ml = ml->next) {
    // percent is a fraction from 0 to 1: at 0.5 a draw of 0.3 selects and a draw of 0.7 deselects.
    // The earlier selection is replaced, not extended.
    if (percent > QVI_rand_global_float()) {
      ml->flag |= MB_SELECT;
    }
    else {
      ml->flag &= ~MB_SELECT;
    }
  }
  selection_changed(C, mb);
  return OPERATOR_FINISHED;
}

int select_random_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  return WM_operator_exec_with_redo_popup(C, op);
}

void MBALL_OT_select_random_metaelems(wmOperatorType *ot)
{
  ot->ui_name = "Random...";
  ot->idname = "MBALL_OT_select_random_metaelems";
  ot->tip = "Randomly select metaelements";
  ot->on_exec = select_random_exec;
  ot->on_invoke = select_random_invoke;
  ot->on_poll = editmball_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_float_percentage_prop(ot->props_struct, "percent", 0.5f, 0.0f, 1.0f, "Percent",
                                "Percentage of metaelems to select randomly.", 0.0001f, 1.0f);
}

int duplicate_exec(bContext *C, wmOperator *)
{
  MetaBall *mb = edit_metaball(C);
  if (!mb || !elem_first(mb)) {
    return OPERATOR_FINISHED;
  }
  // Walks backward while copies are appended at the end, so it never meets a copy it has just
  // made. With A and C selected in A, B, C the list becomes A, B, C, C', A', and A' ends up
  // active.
  for (MetaElem *ml = static_cast<MetaElem *>(mb->editelems->last), *prev = nullptr; ml; ml = prev) {
    prev = ml->prev;
    if (!(ml->flag & MB_SELECT)) {
      continue;
    }
    MetaElem *copy = static_cast<MetaElem *>(MEM_duplicate_block(ml));
    if (!copy) {
      continue;
    }
    copy->next = copy->prev = nullptr;
    QVI_list_push_back(mb->editelems, copy);
    mb->lastelem = copy;
    // Cleared only after copying, so the copy keeps the select bit and the selection moves from
    // the original to it.
    ml->flag &= ~MB_SELECT;
  }
  data_changed(C, mb);
  return OPERATOR_FINISHED;
}

int duplicate_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  const int result = duplicate_exec(C, op);
  if (result == OPERATOR_FINISHED) {
    // The transform operator gets this operator's own properties, so the mode is stored there
    // before the call.
    RNA_int_set(op->ptr, "mode", 1);
    WM_operator_call_by_name(C, "TRANSFORM_OT_transform", WM_OP_INVOKE_REGION_WIN, op->ptr);
  }
  return result;
}

void MBALL_OT_duplicate_metaelems(wmOperatorType *ot)
{
  ot->ui_name = "Duplicate";
  ot->idname = "MBALL_OT_duplicate_metaelems";
  ot->tip = "Delete selected metaelement(s)";
  ot->on_exec = duplicate_exec;
  ot->on_invoke = duplicate_invoke;
  ot->on_poll = editmball_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // duplicate_exec doesn't read this; it exists for duplicate_invoke to pass on to the transform.
  RNA_def_int_prop(ot->props_struct, "mode", 1, 0, 2147483647, "Mode", "", 0, 2147483647);
}

int delete_exec(bContext *C, wmOperator *)
{
  MetaBall *mb = edit_metaball(C);
  if (!mb || !elem_first(mb)) {
    return OPERATOR_FINISHED;
  }
  for (MetaElem *ml = elem_first(mb), *next = nullptr; ml; ml = next) {
    // Read before ml may be freed below.
    next = ml->next;
    if (!(ml->flag & MB_SELECT)) {
      continue;
    }
    // No other element takes over as active; lastelem stays null until something sets it again.
    if (mb->lastelem == ml) {
      mb->lastelem = nullptr;
    }
    // Has to happen before the free, or the next pick would hold a pointer to freed memory.
    ED_metaball_pick_forget(ml);
    QVI_list_unlink(mb->editelems, ml);
    QKE_id_data_block_freed(&mb->id, ml);
    MEM_free_block(ml);
  }
  data_changed(C, mb);
  return OPERATOR_FINISHED;
}

void MBALL_OT_delete_metaelems(wmOperatorType *ot)
{
  ot->ui_name = "Delete";
  ot->idname = "MBALL_OT_delete_metaelems";
  ot->tip = "Delete selected metaelement(s)";
  ot->on_exec = delete_exec;
  ot->on_poll = editmball_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

int hide_exec(bContext *C, wmOperator *op)
{
  MetaBall *mb = edit_metaball(C);
  if (!mb || !elem_first(mb)) {
    return OPERATOR_FINISHED;
  }
  const bool unselected = RNA_boolean_get(op->ptr, "unselected") != 0;
  for (MetaElem *ml = elem_first(mb); ml; ml = ml->next) {
    // True when the selection state differs from the option: with unselected off the selected
    // elements are hidden, with it on the others are. The select bit itself is not changed.
    if (((ml->flag & MB_SELECT) != 0) != unselected) {
      ml->flag |= MB_HIDE;
    }
  }
  data_changed(C, mb);
  return OPERATOR_FINISHED;
}

void MBALL_OT_hide_metaelems(wmOperatorType *ot)
{
  ot->ui_name = "Hide";
  ot->idname = "MBALL_OT_hide_metaelems";
  ot->tip = "Hide (un)selected metaelement(s)";
  ot->on_exec = hide_exec;
  ot->on_poll = editmball_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "unselected", 0, "Unselected",
                       "Hide unselected rather than selected.");
}

int reveal_exec(bContext *C, wmOperator *)
{
  MetaBall *mb = edit_metaball(C);
  if (!mb || !elem_first(mb)) {
    return OPERATOR_FINISHED;
  }
  for (MetaElem *ml = elem_first(mb); ml; ml = ml->next) {
    ml->flag &= ~MB_HIDE;
  }
  data_changed(C, mb);
  return OPERATOR_FINISHED;
}

void MBALL_OT_reveal_metaelems(wmOperatorType *ot)
{
  ot->ui_name = "Reveal";
  ot->idname = "MBALL_OT_reveal_metaelems";
  ot->tip = "Reveal all hidden metaelements";
  ot->on_exec = reveal_exec;
  ot->on_poll = editmball_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

} // namespace

void ED_metaball_operatortypes_register(void)
{
  // The operator test compares this order with a fixed list, so a new type has to be added there
  // too.
  WM_operatortype_register(MBALL_OT_delete_metaelems);
  WM_operatortype_register(MBALL_OT_duplicate_metaelems);
  WM_operatortype_register(MBALL_OT_hide_metaelems);
  WM_operatortype_register(MBALL_OT_reveal_metaelems);
  WM_operatortype_register(MBALL_OT_select_all);
  WM_operatortype_register(MBALL_OT_select_inverse_metaelems);
  WM_operatortype_register(MBALL_OT_select_random_metaelems);
}

void ED_metaball_keymap_define(wmKeyConfig *keyconf)
{
  struct Item {
    const char *idname;
    int type, modifier;
    // Written to the key item only when true, which separates Shift H (hide unselected) from plain
    // H (hide selected).
    bool unselected;
  };
  static const Item items[] = {
      {"OBJECT_OT_metaball_add", A, KM_SHIFT, false},
      {"MBALL_OT_reveal_metaelems", H, KM_ALT, false},
      {"MBALL_OT_hide_metaelems", H, 0, false},
      {"MBALL_OT_hide_metaelems", H, KM_SHIFT, true},
      {"MBALL_OT_delete_metaelems", X, 0, false},
      {"MBALL_OT_delete_metaelems", DEL, 0, false},
      {"MBALL_OT_delete_metaelems", BACK_SPACE, 0, false},
      {"MBALL_OT_duplicate_metaelems", D, KM_SHIFT, false},
      {"MBALL_OT_select_all", A, 0, false},
      {"MBALL_OT_select_inverse_metaelems", I, KM_CTRL, false},
  };
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Metaball", 0, 0);
  km->poll = ED_poll_editmball;
  for (const Item &it : items) {
    wmKeyMapItem *kmi = WM_keymap_item_add(km, it.idname, it.type, WM_EVENT_PRESS, it.modifier, 0);
    if (kmi && it.unselected) {
      wm_keymap_item_boolean_set(kmi, "unselected", true);
    }
  }
}

// Only fills the slots; the operator types and the keymap come into being when the slots are
// called.
void ED_metaball_hooks_install(void)
{
  HOOK_SET(ED_view3d_select_hooks, mball_select_pick, ED_metaball_mouse_select);
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_METABALL], ED_metaball_operatortypes_register);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_METABALL], ED_metaball_keymap_define);
}
