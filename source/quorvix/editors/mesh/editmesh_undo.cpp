/* Edit-mode undo: one program-wide stack of snapshots shared by every edit mode, the mesh
 * snapshot and its conversion to and from an edit mesh, and the two paint stacks (image painting
 * and sculpting) of the same design. Main thread only; nothing here locks. */

#include "ED_mesh.h"
#include "HOOK_registry.h"
#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"

#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "ED_space_api.h"
#include "WM_undo_api.h"

#include "id_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "userdef_types.h"

#include <cstdio>
#include <cstring>

// Edit-mode history and paint history are kept as linked lists of steps, each list with a pointer
// to its current step. An edit-mode push drops the steps after the current one, appends a new
// step, fills it through the callbacks it was given and trims the list from its old end by count
// and memory. Undo, redo and going to a name first drop the steps that do not fit the present edit
// object, then restore a neighbouring snapshot through the step's own callbacks. The mesh
// callbacks store elements as arrays linked by index and rebuild an edit mesh from them. A paint
// step is opened, filled by its caller, then closed, and only the close applies the memory limit.
struct EditModeUndoStep {
  EditModeUndoStep *next, *prev;
  ID id; /* the edit object's header at push time: its name ties the step to the object */
  Object *object;
  int type;
  int _pad;
  void *undo_data;
  size_t undo_size;
  char name[64];
  ED_UndoGetEditFn get_edit_data;
  ED_UndoFreeFn free_undo;
  ED_UndoToEditFn to_edit_data;
  ED_UndoFromEditFn from_edit_data;
  ED_UndoValidateFn validate;
};

namespace
{

// The steps run from oldest to newest. Between calls `current` is null only when the list is
// empty: a push sets it, cleaning moves it to a survivor and clearing resets it together with the
// list.
struct EditModeUndoStack {
  ListBase steps;
  EditModeUndoStep *current;
};

EditModeUndoStack editmode_stack = {};

bool undo_debug(void)
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

void editmode_step_free(EditModeUndoStep *step)
{
  // A step may hold no snapshot, because there was no edit data at push time or memory ran out.
  // The test on undo_data is needed, since mesh_undo_free reads through its pointer unchecked.
  if (step->undo_data && step->free_undo) {
    step->free_undo(step->undo_data);
  }
  // Only the list is updated here. A caller that frees the current step has to repoint or clear
  // `current` itself.
  QVI_list_unlink(&editmode_stack.steps, step);
  MEM_free_block(step);
}

void editmode_free_before(EditModeUndoStep *keep)
{
  // `keep` has to be in the list. A pointer that is not would never match, and the loop would free
  // every step.
  while (editmode_stack.steps.first != keep) {
    editmode_step_free(static_cast<EditModeUndoStep *>(editmode_stack.steps.first));
  }
}

} // namespace

void ED_editmode_undo_push(bContext *C, const char *name, ED_UndoGetEditFn get_edit_data,
                           ED_UndoFreeFn free_undo, ED_UndoToEditFn to_edit_data,
                           ED_UndoFromEditFn from_edit_data, ED_UndoValidateFn validate)
{
  EditModeUndoStack &s = editmode_stack;
  /* Also when there is no current step: a new push starts a fresh line. */
  while (s.steps.last && s.steps.last != s.current) {
    // These are the steps that were undone. Once a new change is made from the current step they
    // can no longer be reached by redo.
    editmode_step_free(static_cast<EditModeUndoStep *>(s.steps.last));
  }

  auto *step = MEM_calloc_struct<EditModeUndoStep>("undo editmode");
  QVI_str_copy_bounded(step->name, name ? name : "", sizeof(step->name));
  step->get_edit_data = get_edit_data;
  step->free_undo = free_undo;
  step->to_edit_data = to_edit_data;
  step->from_edit_data = from_edit_data;
  step->validate = validate;
  QVI_list_push_back(&s.steps, step);
  s.current = step;

  // Counts back from the newest step, the new one included. With a limit of 3 and 5 steps in the
  // list, the third from the end becomes `keep` and the two oldest are freed. With fewer steps
  // than the limit the walk ends on null and nothing is freed. A limit of 0 means no limit.
  if (QKE_userdef.undosteps > 0) {
    int nr = 0;
    EditModeUndoStep *keep = static_cast<EditModeUndoStep *>(s.steps.last);
    for (; keep; keep = keep->prev) {
      if (++nr == QKE_userdef.undosteps) {
        break;
      }
    }
    if (keep) {
      editmode_free_before(keep);
    }
  }

  // The size of a snapshot is taken as the growth of the allocator's total around the callback, so
  // no edit mode has to report it. The trimming above has to stay outside this span, or the memory
  // it frees would be subtracted from the new step's size.
  const size_t before = MEM_bytes_in_use();
  void *edit_data = get_edit_data ? get_edit_data(C) : nullptr;
  step->undo_data = (edit_data && from_edit_data) ? from_edit_data(edit_data) : nullptr;
  const size_t after = MEM_bytes_in_use();
  step->undo_size = after > before ? after - before : 0;

  // The copied header is what later matches the step to its object, by name and type. With no edit
  // object these fields stay zero.
  if (Object *obedit = CTX_get_edit_object(C)) {
    step->object = obedit;
    step->id = obedit->id;
    step->type = obedit->type;
  }

  if (QKE_userdef.undomemory > 0) {
    // Widened to size_t before multiplying: a limit of 4096 megabytes is 2^32 bytes, which a
    // 32-bit int cannot hold.
    const size_t maxmem = size_t(QKE_userdef.undomemory) * 1024 * 1024;
    size_t totmem = 0;
    EditModeUndoStep *walk = static_cast<EditModeUndoStep *>(s.steps.last);
    // Adds sizes from the newest step backwards and stops before counting the oldest. With a limit
    // of 10 MB and sizes 6, 6, 4, 5, 3 from oldest to newest, the sum goes 3, 8, 12 and the walk
    // stops at the 4. The step before it has another before it, so that one is kept too and only
    // the oldest is freed. If the sum never goes over, the walk ends at the oldest step and
    // nothing is freed.
    while (walk && walk->prev) {
      totmem += walk->undo_size;
      if (totmem > maxmem) {
        break;
      }
      walk = walk->prev;
    }
    if (walk) {
      /* The step where the sum went over stays, and the one before it too unless it is the
       * oldest. */
      if (walk->prev && walk->prev->prev) {
        walk = walk->prev;
      }
      editmode_free_before(walk);
    }
  }
}

// Drops each step that does not belong to the object now in edit mode. Without an edit object that
// is the whole stack. The step functions run this before they look at `current`, `prev` or `next`,
// so those then lead only to steps of this object.
void editmode_undo_stack_clean(bContext *C)
{
  EditModeUndoStack &s = editmode_stack;
  Object *obedit = CTX_get_edit_object(C);
  for (EditModeUndoStep *step = static_cast<EditModeUndoStep *>(s.steps.first); step;) {
    // Read before the step can be freed below.
    EditModeUndoStep *next = step->next;
    bool keep = false;
    // Matched by name and type rather than by the stored pointer, which may no longer be the
    // address of the object with that name.
    if (obedit && step->type == obedit->type && std::strcmp(step->id.name, obedit->id.name) == 0) {
      // A step without a validate callback is kept on the name match alone, as mesh steps are. One
      // with a validate callback also needs a way to get the edit data, or it is dropped.
      keep = !step->validate ||
             (step->get_edit_data && step->validate(step->undo_data, step->get_edit_data(C)));
    }
    if (keep) {
      // The kept step is pointed at the object as it is now.
      step->object = obedit;
    }
    else {
      if (step == s.current) {
        s.current = nullptr;
      }
      editmode_step_free(step);
    }
    step = next;
  }
  // If the current step was dropped, the newest survivor takes its place, or null when none is
  // left.
  if (!s.current) {
    s.current = static_cast<EditModeUndoStep *>(s.steps.last);
  }
}

/* False when the step's restore was refused: the edit data is then as it was. */
static bool editmode_undo_apply(bContext *C)
{
  EditModeUndoStep *step = editmode_stack.current;
  // Having nothing to restore counts as success, so the position still moves over such a step.
  // Only a callback that returns 0 is a refusal.
  if (!step || !step->get_edit_data || !step->to_edit_data) {
    return true;
  }
  void *edit_data = step->get_edit_data(C);
  return !edit_data || step->to_edit_data(step->undo_data, edit_data) != 0;
}

/* Makes `to` the current step and restores it. Where the restore is refused the position goes
 * back, so that the next step starts from the state the edit data still holds. */
static bool editmode_undo_move(bContext *C, EditModeUndoStep *to)
{
  EditModeUndoStack &s = editmode_stack;
  EditModeUndoStep *from = s.current;
  // Set before the restore, because editmode_undo_apply reads the step from `current`.
  s.current = to;
  if (editmode_undo_apply(C)) {
    return true;
  }
  s.current = from;
  std::fprintf(stderr,
               "Undo: the step \"%s\" could not be restored; the position stays at \"%s\"\n",
               to->name, from ? from->name : "");
  return false;
}

static void editmode_undo_finish(bContext *C)
{
  Object *obedit = CTX_get_edit_object(C);
  if (!obedit) {
    return;
  }
  // A restored mesh brings back the select mode of its snapshot, so the scene is given the same
  // mode.
  if (obedit->type == OB_MESH) {
    EM_selectmode_to_scene(CTX_get_scene(C), obedit);
  }
  DAG_tag_id_and_flush(&obedit->id, OB_RECALC_DATA);
}

// Takes 1 for undo, -1 for redo and 0 to restore the current step again. A snapshot holds the
// state as it was when its step was pushed, so undoing a step means restoring the one before it.
// With steps A, B and C and C current, undo restores B and redo then restores C. The oldest step
// has no predecessor and cannot be undone.
void ED_editmode_undo_step(bContext *C, int step)
{
  EditModeUndoStack &s = editmode_stack;
  editmode_undo_stack_clean(C);
  if (step == 0) {
    editmode_undo_apply(C);
  }
  else if (step == 1) {
    if (s.current && s.current->prev) {
      // Printed before the move, while `current` is still the step being undone. Redo prints after
      // it, when `current` is the step that was redone.
      if (undo_debug()) {
        std::printf("undo %s\n", s.current->name);
      }
      editmode_undo_move(C, s.current->prev);
    }
  }
  else if (step == -1) {
    if (s.current && s.current->next && editmode_undo_move(C, s.current->next) && undo_debug()) {
      std::printf("redo %s\n", s.current->name);
    }
  }
  editmode_undo_finish(C);
}

// Goes back to the state before the newest step of that name by restoring its predecessor. The
// search starts at the end of the list, not at the current step. If the name is not found, or
// belongs to the oldest step, nothing is restored. The steps after the new position stay for redo
// until the next push.
void ED_editmode_undo_to_name(bContext *C, const char *name)
{
  EditModeUndoStack &s = editmode_stack;
  if (!name) {
    return;
  }
  /* Cleaned first: the steps it drops cannot be gone to, nor be the position to keep. */
  editmode_undo_stack_clean(C);
  EditModeUndoStep *step = static_cast<EditModeUndoStep *>(s.steps.last);
  while (step && std::strcmp(step->name, name) != 0) {
    step = step->prev;
  }
  if (step && step->prev) {
    editmode_undo_move(C, step->prev);
    editmode_undo_finish(C);
  }
}

void ED_editmode_undo_clear(void)
{
  while (editmode_stack.steps.first) {
    editmode_step_free(static_cast<EditModeUndoStep *>(editmode_stack.steps.first));
  }
  // Freeing the steps leaves this pointer as it was, so it has to be reset by hand.
  editmode_stack.current = nullptr;
}

/* ---- The mesh snapshot ---- */

struct EditMeshUndoVert {
  float no[3];
  float co[3];
  unsigned char select, hide;
  // The weight is stored in steps of 1/255 and the fraction is cut off: 0.5 becomes 127 and comes
  // back as about 0.498. Edge crease and bevel weight are stored the same way.
  short bweight;
  int key_index;
};

struct EditMeshUndoEdge {
  // Positions in the snapshot's vertex array. Pointers would not do, since a restore makes all
  // vertices anew.
  int v1, v2;
  unsigned char select, hide, seam, sharp;
  short crease, bweight, fgon_index;
};

struct EditMeshUndoFace {
  // Vertex positions as for edges, with -1 in v4 for a triangle. Zero cannot mark a triangle here
  // because it is a valid position.
  int v1, v2, v3, v4;
  unsigned char flag, select, hide, fgon_flag;
  short mat_nr;
};

// One entry of the selection list in its original order: the element kind and its position among
// the elements of that kind, or -1 for a kind that is not known.
struct EditMeshUndoSelection {
  short type;
  int index;
};

// Owns its arrays and layer sets. An array is null when its count is 0. The counts also give the
// length of the layer arrays and are passed on when those are released, so they must not change
// once the layers are made.
struct EditMeshUndo {
  EditMeshUndoVert *verts;
  EditMeshUndoEdge *edges;
  EditMeshUndoFace *faces;
  EditMeshUndoSelection *selections;
  int totvert, totedge, totface, totsel;
  int selectmode, shapenr;
  CustomData vdata, edata, fdata;
};

// Null when no mesh is being edited. A push then makes a step without a snapshot, and a restore
// finds nothing to do.
void *mesh_undo_get_editmesh(bContext *C)
{
  Object *obedit = CTX_get_edit_object(C);
  if (obedit && obedit->type == OB_MESH && obedit->data) {
    return static_cast<Mesh *>(obedit->data)->edit_mesh;
  }
  return nullptr;
}

// Copies the edit mesh into arrays. Each element's position is written into its `tmp.l`, which
// overwrites whatever was there, and the later loops read it to turn pointers into positions.
// Vertices therefore come before edges and faces, and the selection comes last. Returns null when
// one of the element arrays cannot be allocated.
void *mesh_undo_from_editmesh(void *edit_data)
{
  auto *em = static_cast<EditMesh *>(edit_data);
  auto *um = MEM_calloc_struct<EditMeshUndo>("undomesh");
  if (!um) {
    return nullptr;
  }
  um->selectmode = em->selectmode;
  um->shapenr = em->shapenr;
  um->totvert = QVI_list_count(&em->verts);
  um->totedge = QVI_list_count(&em->edges);
  um->totface = QVI_list_count(&em->faces);
  um->totsel = QVI_list_count(&em->selected);
  if (um->totvert) {
    um->verts = MEM_calloc_array<EditMeshUndoVert>(size_t(um->totvert), "allvertsC");
  }
  if (um->totedge) {
    um->edges = MEM_calloc_array<EditMeshUndoEdge>(size_t(um->totedge), "alledgesC");
  }
  if (um->totface) {
    um->faces = MEM_calloc_array<EditMeshUndoFace>(size_t(um->totface), "allfacesC");
  }
  if (um->totsel) {
    um->selections = MEM_calloc_array<EditMeshUndoSelection>(size_t(um->totsel), "allselections");
  }
  // Makes the same layers with zeroed arrays of full length. The loops below then fill them one
  // element at a time from the element's own data block.
  CustomData_copy_set(&em->vdata, &um->vdata, CD_MASK_EDITMESH, CD_ZEROED, um->totvert);
  CustomData_copy_set(&em->edata, &um->edata, CD_MASK_EDITMESH, CD_ZEROED, um->totedge);
  CustomData_copy_set(&em->fdata, &um->fdata, CD_MASK_EDITMESH, CD_ZEROED, um->totface);
  // Checked before any element is written. The snapshot was allocated zeroed, so mesh_undo_free
  // can release it half made.
  if ((um->totvert && !um->verts) || (um->totedge && !um->edges) || (um->totface && !um->faces) ||
      (um->totsel && !um->selections)) {
    mesh_undo_free(um);
    return nullptr;
  }

  int a = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve;
       eve = eve->next, a++) {
    EditMeshUndoVert *uv = &um->verts[a];
    std::memcpy(uv->no, eve->no, sizeof(uv->no));
    std::memcpy(uv->co, eve->co, sizeof(uv->co));
    uv->select = eve->select;
    uv->hide = eve->hide;
    uv->key_index = eve->key_index;
    uv->bweight = short(eve->bweight * 255.0f);
    eve->tmp.l = a;
    CustomData_block_to_arrays(&em->vdata, &um->vdata, eve->data, a);
  }
  a = 0;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed;
       eed = eed->next, a++) {
    EditMeshUndoEdge *ue = &um->edges[a];
    ue->v1 = int(eed->v1->tmp.l);
    ue->v2 = int(eed->v2->tmp.l);
    ue->select = eed->select;
    ue->hide = eed->hide;
    ue->seam = eed->seam;
    ue->sharp = eed->sharp;
    ue->crease = short(eed->crease * 255.0f);
    ue->bweight = short(eed->bweight * 255.0f);
    ue->fgon_index = eed->fgon_index;
    eed->tmp.l = a;
    CustomData_block_to_arrays(&em->edata, &um->edata, eed->data, a);
  }
  a = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa;
       efa = efa->next, a++) {
    EditMeshUndoFace *uf = &um->faces[a];
    uf->v1 = int(efa->v1->tmp.l);
    uf->v2 = int(efa->v2->tmp.l);
    uf->v3 = int(efa->v3->tmp.l);
    uf->v4 = efa->v4 ? int(efa->v4->tmp.l) : -1;
    uf->mat_nr = efa->mat_nr;
    uf->flag = efa->flag;
    uf->select = efa->select;
    uf->hide = efa->hide;
    uf->fgon_flag = efa->fgon_flag;
    efa->tmp.l = a;
    CustomData_block_to_arrays(&em->fdata, &um->fdata, efa->data, a);
  }
  a = 0;
  for (EditMeshSelection *ese = static_cast<EditMeshSelection *>(em->selected.first); ese;
       ese = ese->next, a++) {
    um->selections[a].type = ese->type;
    switch (ese->type) {
      case EDITVERT:
        um->selections[a].index = int(static_cast<EditMeshVert *>(ese->data)->tmp.l);
        break;
      case EDITEDGE:
        um->selections[a].index = int(static_cast<EditMeshEdge *>(ese->data)->tmp.l);
        break;
      case EDITFACE:
        um->selections[a].index = int(static_cast<EditMeshFace *>(ese->data)->tmp.l);
        break;
      default: um->selections[a].index = -1; break;
    }
  }
  return um;
}

namespace
{

/* The snapshot's mesh built into fresh; false short of memory, fresh then holding what was made. */
bool editmesh_from_undo(const EditMeshUndo *um, EditMesh *fresh)
{
  fresh->selectmode = short(um->selectmode);
  fresh->shapenr = um->shapenr;

  em_block_alloc_begin(um->totvert, um->totedge, um->totface, fresh);
  // A count of 0 copies only which layers there are. The values come later, when each new element
  // gets its own data block from the arrays.
  CustomData_copy_set(&um->vdata, &fresh->vdata, CD_MASK_EDITMESH, CD_ZEROED, 0);
  CustomData_copy_set(&um->edata, &fresh->edata, CD_MASK_EDITMESH, CD_ZEROED, 0);
  CustomData_copy_set(&um->fdata, &fresh->fdata, CD_MASK_EDITMESH, CD_ZEROED, 0);

  EditMeshVert **verts = um->totvert ? MEM_calloc_array<EditMeshVert *>(size_t(um->totvert),
                                                                         "vertex ar")
                                     : nullptr;
  bool complete = verts || um->totvert == 0;
  for (int a = 0; complete && a < um->totvert; a++) {
    const EditMeshUndoVert *uv = &um->verts[a];
    EditMeshVert *eve = EM_vert_create(fresh, uv->co, nullptr);
    if (!eve) {
      complete = false;
      break;
    }
    verts[a] = eve;
    std::memcpy(eve->no, uv->no, sizeof(eve->no));
    eve->select = uv->select;
    eve->hide = uv->hide;
    eve->key_index = uv->key_index;
    eve->bweight = float(uv->bweight) / 255.0f;
    CustomData_block_from_arrays(&um->vdata, &fresh->vdata, a, &eve->data);
  }
  // A position outside the array gives null instead of a read past the table.
  const auto vert_of = [&](int i) { return i >= 0 && i < um->totvert ? verts[i] : nullptr; };
  for (int a = 0; complete && a < um->totedge; a++) {
    const EditMeshUndoEdge *ue = &um->edges[a];
    EditMeshVert *v1 = vert_of(ue->v1), *v2 = vert_of(ue->v2);
    EditMeshEdge *eed = EM_edge_create(fresh, v1, v2, nullptr);
    if (!eed) {
      /* Damaged ends make no edge; sound ones only for want of memory. */
      complete = !v1 || !v2 || v1 == v2;
      continue;
    }
    eed->select = ue->select;
    eed->hide = ue->hide;
    eed->seam = ue->seam;
    eed->sharp = ue->sharp;
    eed->fgon_index = ue->fgon_index;
    eed->crease = float(ue->crease) / 255.0f;
    eed->bweight = float(ue->bweight) / 255.0f;
    CustomData_block_from_arrays(&um->edata, &fresh->edata, a, &eed->data);
  }
  for (int a = 0; complete && a < um->totface; a++) {
    const EditMeshUndoFace *uf = &um->faces[a];
    EditMeshVert *v1 = vert_of(uf->v1), *v2 = vert_of(uf->v2), *v3 = vert_of(uf->v3);
    // The -1 of a triangle becomes a null fourth corner.
    EditMeshVert *v4 = uf->v4 >= 0 ? vert_of(uf->v4) : nullptr;
    EditMeshFace *efa = EM_face_create(fresh, v1, v2, v3, v4, nullptr, nullptr);
    if (!efa) {
      complete = !v1 || !v2 || !v3 || v1 == v2 || v2 == v3 || v1 == v3;
      continue;
    }
    efa->mat_nr = uf->mat_nr;
    efa->flag = uf->flag;
    efa->select = uf->select;
    efa->hide = uf->hide;
    efa->fgon_flag = uf->fgon_flag;
    CustomData_block_from_arrays(&um->fdata, &fresh->fdata, a, &efa->data);
  }
  em_block_alloc_end();
  if (verts) {
    MEM_free_block(verts);
  }

  if (complete && um->totsel) {
    // The index arrays turn the stored positions back into elements, so they are built only after
    // all elements exist and only when there is a selection to restore. They are released below,
    // also when the loop is left early.
    EM_index_arrays_build(fresh, 1, 1, 1);
    for (int a = 0; a < um->totsel; a++) {
      const EditMeshUndoSelection *us = &um->selections[a];
      void *element = nullptr;
      switch (us->type) {
        case EDITVERT: element = EM_vert_at_index(us->index); break;
        case EDITEDGE: element = EM_edge_at_index(us->index); break;
        case EDITFACE: element = EM_face_at_index(us->index); break;
        default: break;
      }
      // An entry whose element is not found, or whose kind is unknown, is left out. This does not
      // fail the restore.
      if (!element) {
        continue;
      }
      auto *ese = MEM_calloc_struct<EditMeshSelection>("Edit Selection");
      if (!ese) {
        complete = false;
        break;
      }
      ese->type = us->type;
      ese->data = element;
      QVI_list_push_back(&fresh->selected, ese);
    }
    EM_index_arrays_release();
  }
  return complete;
}

} // namespace

/* Every element is rebuilt, so element pointers held elsewhere die with the restore. Short of
 * memory the edit mesh stays as it was: the snapshot is built apart and only then swapped in. A
 * step whose snapshot could not be had holds none. */
int mesh_undo_to_editmesh(void *undo_data, void *edit_data)
{
  auto *um = static_cast<EditMeshUndo *>(undo_data);
  auto *em = static_cast<EditMesh *>(edit_data);
  if (!um) {
    fprintf(stderr, "Undo: the step holds no mesh (it was short of memory); the mesh is kept as "
                    "it was\n");
    return 0;
  }
  EditMesh fresh;
  std::memset(static_cast<void *>(&fresh), 0, sizeof(fresh));
  // On failure only the half-built mesh is freed. The live one has not been touched yet.
  if (!editmesh_from_undo(um, &fresh)) {
    EM_editmesh_free(&fresh);
    fprintf(stderr,
            "Undo: out of memory for the edit mesh of %d vertices, %d edges and %d faces; the "
            "mesh is kept as it was\n",
            um->totvert, um->totedge, um->totface);
    return 0;
  }
  // Frees what the old mesh held but not the struct itself, so the mesh's pointer to it stays
  // valid. The copy then hands over everything `fresh` owns, and `fresh` must not be freed after
  // it.
  EM_editmesh_free(em);
  std::memcpy(static_cast<void *>(em), &fresh, sizeof(*em));
  // The snapshot does not store how many elements are selected, so the numbers are counted again
  // from the restored flags.
  EM_count_selected_verts(em);
  EM_count_selected_edges(em);
  EM_count_selected_faces(em);
  return 1;
}

// Accepts a partly built snapshot but not null. The layer sets are released with the counts they
// were made with, before the struct holding both is freed.
void mesh_undo_free(void *undo_data)
{
  auto *um = static_cast<EditMeshUndo *>(undo_data);
  if (um->verts) {
    MEM_free_block(um->verts);
  }
  if (um->edges) {
    MEM_free_block(um->edges);
  }
  if (um->faces) {
    MEM_free_block(um->faces);
  }
  if (um->selections) {
    MEM_free_block(um->selections);
  }
  CustomData_release_set(&um->vdata, um->totvert);
  CustomData_release_set(&um->edata, um->totedge);
  CustomData_release_set(&um->fdata, um->totface);
  MEM_free_block(um);
}

void ED_mesh_undo_push(bContext *C, const char *name)
{
  // No validate callback is passed, so cleaning keeps every mesh step whose object name and type
  // match.
  ED_editmode_undo_push(C, name, mesh_undo_get_editmesh, mesh_undo_free, mesh_undo_to_editmesh,
                        mesh_undo_from_editmesh, nullptr);
}

/* ---- The paint stacks ---- */

struct PaintUndoStep {
  PaintUndoStep *next, *prev;
  char name[64];
  size_t undo_size;
  // Filled by the painting code through ED_paint_undo_tile_list. The links belong to the step, and
  // what they refer to is released by the `free` callback.
  ListBase elements;
  ED_PaintUndoRestoreFn restore;
  ED_PaintUndoFreeFn free;
};

namespace
{

// Here a null `current` can also mean that every step has been undone while the steps are still
// there for redo.
struct PaintUndoStack {
  ListBase steps;
  PaintUndoStep *current;
};

PaintUndoStack paint_stacks[2] = {};

PaintUndoStack *paint_stack(int stack)
{
  return stack == 0 || stack == 1 ? &paint_stacks[stack] : nullptr;
}

void paint_step_free(PaintUndoStack *s, PaintUndoStep *step)
{
  if (step->free) {
    // The callback runs first because it needs the links, which are freed right after it.
    step->free(&step->elements);
  }
  QVI_list_free_links(&step->elements);
  QVI_list_unlink(&s->steps, step);
  MEM_free_block(step);
}

void paint_free_before(PaintUndoStack *s, PaintUndoStep *keep)
{
  while (s->steps.first != keep) {
    paint_step_free(s, static_cast<PaintUndoStep *>(s->steps.first));
  }
}

} // namespace

// Opens a step and makes it current, so the tile list and the memory count that follow go to it.
// When all steps had been undone, `current` is null and the whole list is dropped first.
void ED_paint_undo_begin(int stack, const char *name, ED_PaintUndoRestoreFn restore,
                         ED_PaintUndoFreeFn free)
{
  PaintUndoStack *s = paint_stack(stack);
  if (!s) {
    return;
  }
  while (s->steps.last && s->steps.last != s->current) {
    paint_step_free(s, static_cast<PaintUndoStep *>(s->steps.last));
  }
  auto *step = MEM_calloc_struct<PaintUndoStep>("undo file");
  QVI_str_copy_bounded(step->name, name ? name : "", sizeof(step->name));
  step->restore = restore;
  step->free = free;
  QVI_list_push_back(&s->steps, step);
  s->current = step;

  if (QKE_userdef.undosteps > 0) {
    int nr = 0;
    PaintUndoStep *keep = static_cast<PaintUndoStep *>(s->steps.last);
    for (; keep; keep = keep->prev) {
      if (++nr == QKE_userdef.undosteps) {
        break;
      }
    }
    if (keep) {
      paint_free_before(s, keep);
    }
  }
}

ListBase *ED_paint_undo_tile_list(int stack)
{
  PaintUndoStack *s = paint_stack(stack);
  return s && s->current ? &s->current->elements : nullptr;
}

void ED_paint_undo_add_memory(int stack, size_t bytes)
{
  PaintUndoStack *s = paint_stack(stack);
  if (s && s->current) {
    s->current->undo_size += bytes;
  }
}

// The memory limit is applied here because the step's size is known only once painting has
// reported it. With a limit of 10 MB and sizes 4, 5, 3, 2 from newest to oldest, the sum goes 4,
// 9, 12: the step of 3 stays and the one of 2 is freed.
void ED_paint_undo_end(int stack)
{
  PaintUndoStack *s = paint_stack(stack);
  if (!s || QKE_userdef.undomemory <= 0) {
    return;
  }
  const size_t maxmem = size_t(QKE_userdef.undomemory) * 1024 * 1024;
  size_t totmem = 0;
  PaintUndoStep *walk = static_cast<PaintUndoStep *>(s->steps.last);
  for (; walk; walk = walk->prev) {
    totmem += walk->undo_size;
    if (totmem > maxmem) {
      break;
    }
  }
  if (walk) {
    paint_free_before(s, walk);
  }
}

void ED_paint_undo_step(bContext *C, int stack, int step)
{
  PaintUndoStack *s = paint_stack(stack);
  if (!s) {
    return;
  }
  if (step == 1) {
    if (PaintUndoStep *cur = s->current) {
      if (undo_debug()) {
        std::printf("undo %s\n", cur->name);
      }
      if (cur->restore) {
        // Undo restores the current step itself and then moves back, unlike the edit-mode stack,
        // which restores the step before. Redo calls the same callback on the same elements and is
        // given no direction, so a callback has to exchange the saved content with the live one
        // for both to work.
        cur->restore(C, &cur->elements);
      }
      s->current = cur->prev;
    }
  }
  else if (step == -1) {
    if (!s->steps.first || (s->current && !s->current->next)) {
      return;
    }
    // From the fully undone position, redo starts at the oldest step.
    s->current = s->current ? s->current->next : static_cast<PaintUndoStep *>(s->steps.first);
    if (s->current->restore) {
      s->current->restore(C, &s->current->elements);
    }
    if (undo_debug()) {
      std::printf("redo %s\n", s->current->name);
    }
  }
}

void ED_paint_undo_free_all(void)
{
  for (PaintUndoStack &s : paint_stacks) {
    while (s.steps.first) {
      paint_step_free(&s, static_cast<PaintUndoStep *>(s.steps.first));
    }
    s.current = nullptr;
  }
}


static void mesh_undo_hook_push(bContext *C, WM_EditUndoKind kind, const char *name)
{
  if (kind == WM_EDIT_UNDO_MESH) {
    ED_mesh_undo_push(C, name);
  }
}

/* The stack is shared by every edit mode: stepping also drops the steps of other objects. */
static void editmode_undo_hook_step(bContext *C, WM_EditUndoKind, int step, const char *name)
{
  // A name takes precedence, and the step number is then ignored.
  if (name) {
    ED_editmode_undo_to_name(C, name);
  }
  else {
    ED_editmode_undo_step(C, step);
  }
}

void ED_mesh_undo_hooks_install(void)
{
  HOOK_SET(WM_undo_hooks, edit_push, mesh_undo_hook_push);
  HOOK_SET(WM_undo_hooks, edit_step, editmode_undo_hook_step);
  // The painting hooks carry no stack number, so each wrapper fixes its own: 0 for image painting
  // and 1 for sculpting.
  HOOK_SET(WM_undo_hooks, image_paint_step,
           [](bContext *C, int step) { ED_paint_undo_step(C, 0, step); });
  HOOK_SET(WM_undo_hooks, sculpt_step,
           [](bContext *C, int step) { ED_paint_undo_step(C, 1, step); });
  HOOK_SET(ED_editor_hooks, editmode_undo_clear, ED_editmode_undo_clear);
  HOOK_SET(ED_editor_hooks, paint_undo_clear, ED_paint_undo_free_all);
}
