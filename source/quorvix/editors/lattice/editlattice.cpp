/* Lattice edit mode: the edit copy, its writing back (into the points or the active shape key),
 * click selection, the two lattice operators and the edit-mode undo steps. */

#include "ED_lattice.h"

#include "ED_mesh.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "HOOK_registry.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_key.h"
#include "QKE_lattice.h"
#include "QKE_mesh.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"

#include "curve_types.h"
#include "key_types.h"
#include "lattice_types.h"
#include "meshdata_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "screen_types.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{

// Yields null for a null object, another object type or missing data, so callers need only one
// null check before touching lattice fields.
Lattice *object_lattice(Object *ob)
{
  return ob && ob->type == OB_LATTICE && ob->data ? static_cast<Lattice *>(ob->data) : nullptr;
}

// Length of the point and weight arrays: 4 by 3 by 2 gives 24. It reads the current counts, so an
// array must be freed or walked with the counts it was allocated under.
int point_count(const Lattice *lt)
{
  return lt->pntsu * lt->pntsv * lt->pntsw;
}

// The result belongs to the caller and is released with QKE_deform_verts_free using the same
// count. Null means no weights, no points or a failed allocation.
MDeformVert *dverts_duplicate(const MDeformVert *src, int count)
{
  if (!src || count <= 0) {
    return nullptr;
  }
  MDeformVert *dst = static_cast<MDeformVert *>(
      MEM_alloc_block_zeroed(sizeof(MDeformVert) * size_t(count), "Lattice MDeformVert"));
  if (dst) {
    QKE_deform_verts_copy(dst, src, count);
  }
  return dst;
}

// Non-null only while the edit object is a lattice with an edit copy, which is why the operators
// use it as their edit-mode test.
Lattice *edit_lattice(bContext *C)
{
  Lattice *lt = object_lattice(CTX_get_edit_object(C));
  return lt && lt->editlatt ? lt->editlatt : nullptr;
}

} // namespace

// Does nothing when there is no copy. Unsaved edits are lost, so ED_lattice_edit_load has to run
// first if they are to be kept.
void ED_lattice_edit_free(Object *ob)
{
  Lattice *lt = object_lattice(ob);
  if (!lt || !lt->editlatt) {
    return;
  }
  Lattice *edit = lt->editlatt;
  if (edit->def) {
    MEM_free_block(edit->def);
  }
  if (edit->dvert) {
    // Needs the copy's own counts, so it must run before the edit record is released.
    QKE_deform_verts_free(edit->dvert, point_count(edit));
  }
  if (edit->latticedata) {
    MEM_free_block(edit->latticedata);
  }
  MEM_free_block(edit);
  lt->editlatt = nullptr;
}

// Any earlier edit copy is discarded, not merged. On return the copy owns its own points and
// weights, independent of the lattice.
void ED_lattice_edit_make(Object *ob)
{
  Lattice *lt = object_lattice(ob);
  if (!lt) {
    return;
  }
  ED_lattice_edit_free(ob);
  if (KeyBlock *kb = QKE_object_active_key_block(ob)) {
    // Must precede the duplication below, so that the copy starts from the active shape's points.
    QKE_key_block_to_lattice(kb, lt);
  }
  Lattice *edit = static_cast<Lattice *>(MEM_duplicate_block(lt));
  if (!edit) {
    return;
  }
  // The record was duplicated with its pointers still aimed at the lattice's blocks. Each owned
  // pointer is replaced or cleared here; otherwise ED_lattice_edit_free would release memory the
  // lattice still uses.
  edit->def = lt->def ? static_cast<BPoint *>(MEM_duplicate_block(lt->def)) : nullptr;
  edit->dvert = dverts_duplicate(lt->dvert, point_count(lt));
  edit->latticedata = nullptr;
  edit->editlatt = nullptr;
  lt->editlatt = edit;
}

// The edit copy stays in place and keeps its own blocks, so editing can go on after a load.
void ED_lattice_edit_load(Object *ob)
{
  Lattice *lt = object_lattice(ob);
  if (!lt || !lt->editlatt) {
    return;
  }
  Lattice *edit = lt->editlatt;
  // With an active shape key only the positions go into the key; the lattice's own points, counts
  // and types are left alone.
  if (KeyBlock *kb = QKE_object_active_key_block(ob)) {
    const int count = point_count(edit);
    const int elemsize = lt->key && lt->key->elemsize > 0 ? lt->key->elemsize : 12;
    char *data = static_cast<char *>(
        MEM_alloc_block_zeroed(size_t(count) * size_t(elemsize), "actkey->data"));
    // The old key data is dropped only once the new block exists, so a failed allocation leaves
    // the shape as it was.
    if (data) {
      if (kb->data) {
        MEM_free_block(kb->data);
      }
      kb->data = data;
      kb->totelem = count;
      for (int i = 0; edit->def && i < count; i++) {
        // Elements are elemsize bytes apart but only the three floats are written: at 12 bytes
        // point 5 starts at byte 60, at 16 at byte 80 with its last 4 bytes left zero.
        std::memcpy(data + ptrdiff_t(i) * elemsize, edit->def[i].vec, sizeof(float[3]));
      }
    }
  }
  else {
    if (lt->def) {
      QKE_id_data_block_freed(&lt->id, lt->def);
      MEM_free_block(lt->def);
    }
    // A duplicate, because the edit copy will free its own block later.
    lt->def = edit->def ? static_cast<BPoint *>(MEM_duplicate_block(edit->def)) : nullptr;
    lt->flag = edit->flag;
    lt->pntsu = edit->pntsu;
    lt->pntsv = edit->pntsv;
    lt->pntsw = edit->pntsw;
    lt->typeu = edit->typeu;
    lt->typev = edit->typev;
    lt->typew = edit->typew;
  }
  if (lt->dvert) {
    /* The weights were made for the lattice's counts before any resize. */
    QKE_deform_verts_free(lt->dvert, point_count(lt));
    lt->dvert = nullptr;
  }
  lt->dvert = dverts_duplicate(edit->dvert, point_count(edit));
}

// Overwrites the whole of f1, not just the selection bit. Hidden points keep their state.
void ED_lattice_select_flags_set(Object *ob, int value)
{
  Lattice *lt = object_lattice(ob);
  Lattice *edit = lt ? lt->editlatt : nullptr;
  if (!edit || !edit->def) {
    return;
  }
  const int count = point_count(edit);
  for (int i = 0; i < count; i++) {
    if (edit->def[i].hide == 0) {
      edit->def[i].f1 = short(value);
    }
  }
}

int ED_lattice_mouse_select(bContext *C, const short mouse[2], int extend)
{
  Object *obedit = CTX_get_edit_object(C);
  Lattice *edit = edit_lattice(C);
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  if (!edit || !edit->def || !vc.region || !vc.region->regiondata) {
    return 0;
  }
  ED_view3d_object_matrices_set(obedit, vc.region_view);
  const int count = point_count(edit);
  // The comparison below is strict, so a score of 100 misses, and on a tie the point earlier in
  // the array wins.
  int best = 100;
  BPoint *picked = nullptr;
  for (int i = 0; i < count; i++) {
    BPoint *bp = &edit->def[i];
    if (bp->hide) {
      continue;
    }
    float world[3];
    QVI_m4_transform_point_to(world, obedit->obmat, bp->vec);
    short pixel[2];
    ED_view3d_project_short_clipped(vc.region, world, pixel);
    if (pixel[0] == PROJECT_INVALID_SHORT) {
      continue;
    }
    // Horizontal plus vertical distance, not a straight line: 3 across and 4 down scores 7.
    int score = std::abs(mouse[0] - pixel[0]) + std::abs(mouse[1] - pixel[1]);
    if (bp->f1 & 1) {
      // A selected point 8 pixels away scores 13 and loses to an unselected one at 12, so repeated
      // clicks can reach overlapping points.
      score += 5;
    }
    if (score < best) {
      best = score;
      picked = bp;
    }
  }
  if (!picked) {
    return 0;
  }
  if (extend) {
    picked->f1 ^= 1;
  }
  else {
    // Clearing comes first, since it would also wipe the picked point; a plain click on a selected
    // point therefore leaves it selected.
    ED_lattice_select_flags_set(obedit, 0);
    picked->f1 |= 1;
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return 1;
}

/* ---- Undo ---- */

namespace
{

// One undo step: its own copy of the points plus the counts they were laid out for. Weights are
// not recorded.
struct UndoLattice {
  BPoint *def;
  int pntsu, pntsv, pntsw;
};

} // namespace

// The pointer returned here is the edit copy, the type the other callbacks cast their data
// argument back to.
void *lattice_undo_get_data(bContext *C)
{
  return edit_lattice(C);
}

// The edit pointer must not be null. The step shares no memory with the copy, so later edits
// cannot alter it.
void *lattice_undo_from_edit(void *data)
{
  Lattice *edit = static_cast<Lattice *>(data);
  UndoLattice *undo = MEM_calloc_struct<UndoLattice>("UndoLattice");
  if (!undo) {
    return nullptr;
  }
  undo->def = edit->def ? static_cast<BPoint *>(MEM_duplicate_block(edit->def)) : nullptr;
  undo->pntsu = edit->pntsu;
  undo->pntsv = edit->pntsv;
  undo->pntsw = edit->pntsw;
  return undo;
}

// Each count is compared, not the total: 2 by 3 by 4 and 4 by 3 by 2 both hold 24 points, but an
// index means a different place in each.
int lattice_undo_validate(void *undo_data, void *data)
{
  const UndoLattice *undo = static_cast<const UndoLattice *>(undo_data);
  const Lattice *edit = static_cast<const Lattice *>(data);
  return undo && edit && undo->pntsu == edit->pntsu && undo->pntsv == edit->pntsv &&
         undo->pntsw == edit->pntsw;
}

// Writes into the existing point block, so pointers to edit->def stay valid.
int lattice_undo_to_edit(void *undo_data, void *data)
{
  const UndoLattice *undo = static_cast<const UndoLattice *>(undo_data);
  Lattice *edit = static_cast<Lattice *>(data);
  /* The stack checks first; the copy is only safe for the same counts. */
  if (!lattice_undo_validate(undo_data, data) || !undo->def || !edit->def) {
    return 1;
  }
  std::memcpy(edit->def, undo->def, sizeof(BPoint) * size_t(point_count(edit)));
  return 1;
}

void lattice_undo_free(void *undo_data)
{
  UndoLattice *undo = static_cast<UndoLattice *>(undo_data);
  if (!undo) {
    return;
  }
  if (undo->def) {
    MEM_free_block(undo->def);
  }
  MEM_free_block(undo);
}

void ED_lattice_undo_push(bContext *C, const char *name)
{
  // The restore and validate callbacks have the same signature, so the compiler would not notice
  // if they were swapped.
  ED_editmode_undo_push(C, name, lattice_undo_get_data, lattice_undo_free, lattice_undo_to_edit,
                        lattice_undo_from_edit, lattice_undo_validate);
}

/* ---- Operators ---- */

namespace
{

int select_all_exec(bContext *C, wmOperator *op)
{
  Object *obedit = CTX_get_edit_object(C);
  Lattice *edit = edit_lattice(C);
  if (!edit || !edit->def) {
    return OPERATOR_CANCELLED;
  }
  const int count = point_count(edit);
  int action = RNA_enum_get(op->ptr, "action");
  // Action 0 is a toggle settled before anything changes: one visible selected point among eight
  // turns it into 2, deselect; none turns it into 1, select. Hidden points have no say.
  if (action == 0) {
    action = 1;
    for (int i = 0; i < count; i++) {
      if (edit->def[i].hide == 0 && edit->def[i].f1) {
        action = 2;
        break;
      }
    }
  }
  for (int i = 0; i < count; i++) {
    BPoint &bp = edit->def[i];
    if (bp.hide) {
      continue;
    }
    switch (action) {
      case 1: bp.f1 = 1; break;
      case 2: bp.f1 = 0; break;
      case 3: bp.f1 ^= 1; break;
    }
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

bool select_all_poll(bContext *C)
{
  return edit_lattice(C) != nullptr;
}

// In edit mode the edit copy is changed, and the lattice gets the result only through
// ED_lattice_edit_load. Otherwise the active object's lattice is changed directly.
int make_regular_exec(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_edit_object(C);
  Lattice *lt = nullptr;
  if (Lattice *edit = edit_lattice(C)) {
    lt = edit;
  }
  else {
    // ob has to switch along with lt, because the tag and the notifier below use it.
    ob = CTX_get_active_object(C);
    lt = object_lattice(ob);
  }
  if (!lt) {
    return OPERATOR_CANCELLED;
  }
  QKE_lattice_resize(lt, lt->pntsu, lt->pntsv, lt->pntsw, nullptr);
  DAG_tag_id_and_flush(&ob->id, 2);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, ob->data);
  return OPERATOR_FINISHED;
}

bool make_regular_poll(bContext *C)
{
  return edit_lattice(C) != nullptr || object_lattice(CTX_get_active_object(C)) != nullptr;
}

} // namespace

void LATTICE_OT_select_all(wmOperatorType *ot)
{
  ot->ui_name = "Select or Deselect All";
  ot->idname = "LATTICE_OT_select_all";
  ot->tip = "Change selection of all UVW control points";
  ot->on_exec = select_all_exec;
  ot->on_poll = select_all_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // Supplies the "action" property that select_all_exec reads by name.
  WM_op_props_define_select_action(ot);
}

void LATTICE_OT_make_regular(wmOperatorType *ot)
{
  ot->ui_name = "Make Regular";
  ot->idname = "LATTICE_OT_make_regular";
  ot->tip = "Set UVW control points a uniform distance apart";
  ot->on_exec = make_regular_exec;
  ot->on_poll = make_regular_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void ED_lattice_hooks_install(void)
{
  HOOK_SET(ED_view3d_select_hooks, lattice_select_pick, ED_lattice_mouse_select);
}
