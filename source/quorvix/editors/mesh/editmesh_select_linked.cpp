/* Selection of everything connected to a start (the element under the mouse or the current
 * selection), over visible edges or, limited by seams, over the faces of a UV island. */

#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "object_types.h"

namespace
{

// Two operators spread a selection: one starts from the element nearest the mouse, the other from
// what is already selected. Their invoke callbacks settle the limit property first, and its value
// then picks the walk: vertex to vertex along edges, or face to face across sides that are not
// seams. The limited walk keeps its progress in tmp.l of edges and faces and the unlimited pick in
// mark1 of vertices, overwriting whatever was there, while the unlimited spread from the selection
// grows the select flags directly.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}
template <typename T> T *last(const ListBase &list)
{
  return static_cast<T *>(list.last);
}

/* Passes over the edge list, alternately forward and backward, in which a visible edge with
 * exactly one end passing is_set gets the other end set; until a pass sets nothing. */
template <typename IsSet, typename Set>
void grow_over_edges(EditMesh *em, IsSet is_set, Set set)
{
  bool forward = true;
  // Changing direction saves passes on chains listed against the spread. With edges AB, BC, CD and
  // only D set, the forward pass sets C, the backward pass sets B and A, and a third pass finds
  // nothing and ends the loop. The loop ends only because set makes is_set true for that vertex
  // and nothing unsets it.
  for (bool changed = true; changed; forward = !forward) {
    changed = false;
    EditMeshEdge *eed = forward ? first<EditMeshEdge>(em->edges) : last<EditMeshEdge>(em->edges);
    for (; eed; eed = forward ? eed->next : eed->prev) {
      if (eed->hide & EM_EDGE_HIDDEN) {
        continue;
      }
      const bool a = is_set(eed->v1), b = is_set(eed->v2);
      if (a != b) {
        set(a ? eed->v2 : eed->v1);
        changed = true;
      }
    }
  }
}

// Marks seam sides too; the walk that reads these marks does the seam test itself.
void face_reach(EditMeshFace *efa)
{
  efa->tmp.l = 1;
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    em_face_edge(efa, i)->tmp.l = 1;
  }
}

bool face_corners_marked(const EditMeshFace *efa)
{
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    if (!em_face_vert(efa, i)->mark1) {
      return false;
    }
  }
  return true;
}

bool selection_is_faces_only(const EditMesh *em)
{
  // An equality test, so face mode combined with vertex or edge mode does not count.
  return em->selectmode == SCE_SELECT_FACE;
}

// Turns the seam limit on in pure face mode, but leaves a value the caller set explicitly, even a
// 0.
void limit_default(EditMesh *em, wmOperator *op)
{
  if (!RNA_property_was_set(op->ptr, "limit") && selection_is_faces_only(em)) {
    RNA_boolean_set(op->ptr, "limit", 1);
  }
}

} // namespace

void EM_linked_all_select(EditMesh *em)
{
  grow_over_edges(
      em, [](const EditMeshVert *eve) { return (eve->select & EM_SELECT) != 0; },
      [](EditMeshVert *eve) { eve->select |= EM_SELECT; });
  // The growth touched vertex flags only, so edges and faces have to be brought in line with them.
  EM_flush_select_from_verts(em);
}

// Clears the tmp.l marks, seeds them, floods over faces and only then changes select flags, so the
// flood never sees its own result as a seed. Apart from the early exits, it reports finished only
// if some face changed state.
int em_linked_limited_select(ViewContext3D *vc, int from_selection, int select)
{
  EditMesh *em = vc->edit_mesh;
  if (!em->faces.first) {
    return OPERATOR_CANCELLED;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->tmp.l = 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->tmp.l = 0;
  }
  if (from_selection) {
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->select & EM_SELECT) {
        eed->tmp.l = 1;
      }
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      // A selected face gets just its own mark, and the flood skips marked faces. It therefore
      // spreads only through sides that the edge loop above marked as selected.
      if (efa->select & EM_SELECT) {
        efa->tmp.l = 1;
      }
    }
  }
  else {
    EditMeshVert *eve = nullptr;
    EditMeshEdge *eed = nullptr;
    EditMeshFace *efa = nullptr;
    if (!EM_nearest_element_find(vc, &eve, &eed, &efa)) {
      return OPERATOR_FINISHED;
    }
    if (efa) {
      face_reach(efa);
    }
    else if (eed) {
      eed->tmp.l = 1;
    }
    else {
      for (EditMeshEdge *e = first<EditMeshEdge>(em->edges); e; e = e->next) {
        if (EM_edge_uses_vert(e, eve)) {
          e->tmp.l = 1;
          break;
        }
      }
    }
  }

  // Repeats until a pass reaches no new face, since list order need not follow adjacency. For a
  // strip listed F1, F2, F3 and started at F3, the first pass reaches F2, the second F1, and the
  // third ends it. Hidden faces are neither reached nor crossed.
  for (bool changed = true; changed;) {
    changed = false;
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->hide || efa->tmp.l) {
        continue;
      }
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        const EditMeshEdge *side = em_face_edge(efa, i);
        // A seam blocks only this crossing: the face beyond it is still reached if a path around
        // the seam exists.
        if (side->tmp.l && !side->seam) {
          face_reach(efa);
          changed = true;
          break;
        }
      }
    }
  }

  bool changed = false;
  if (select) {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->tmp.l && !(efa->select & EM_SELECT)) {
        EM_face_select_flag_set(efa, 1);
        changed = true;
      }
    }
  }
  else {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->tmp.l && (efa->select & EM_SELECT)) {
        EM_face_select_flag_set(efa, 0);
        changed = true;
      }
    }
    /* Corners and sides shared with faces that stay selected stay selected. */
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      // Has to wait until all clears are done, or a later clear could take a shared side away
      // again.
      if (efa->select & EM_SELECT) {
        EM_face_select_flag_set(efa, 1);
      }
    }
  }
  return changed ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

// Floods with mark1 instead of the select flags, so other selected parts do not spread and the
// same walk serves for deselecting.
int em_linked_pick(ViewContext3D *vc, int deselect)
{
  EditMesh *em = vc->edit_mesh;
  if (!em->edges.first) {
    return OPERATOR_CANCELLED;
  }
  EditMeshVert *eve = nullptr;
  EditMeshEdge *eed = nullptr;
  EditMeshFace *efa = nullptr;
  if (!EM_nearest_element_find(vc, &eve, &eed, &efa)) {
    return OPERATOR_CANCELLED;
  }
  for (EditMeshVert *v = first<EditMeshVert>(em->verts); v; v = v->next) {
    v->mark1 = 0;
  }
  if (efa) {
    // A quad's fourth corner is left to the growth, which gets there over the quad's visible
    // sides.
    efa->v1->mark1 = efa->v2->mark1 = efa->v3->mark1 = 1;
  }
  else if (eed) {
    eed->v1->mark1 = eed->v2->mark1 = 1;
  }
  else {
    eve->mark1 = 1;
  }
  grow_over_edges(
      em, [](const EditMeshVert *v) { return v->mark1 != 0; }, [](EditMeshVert *v) { v->mark1 = 1; });
  const int on = deselect ? 0 : 1;
  for (EditMeshEdge *e = first<EditMeshEdge>(em->edges); e; e = e->next) {
    // After the growth a visible edge has both ends marked or neither; testing both matters for
    // hidden edges, which may have just one.
    if (e->v1->mark1 && e->v2->mark1) {
      EM_edge_select_flag_set(e, on);
    }
  }
  for (EditMeshFace *f = first<EditMeshFace>(em->faces); f; f = f->next) {
    if (face_corners_marked(f)) {
      EM_face_select_flag_set(f, on);
    }
  }
  return OPERATOR_FINISHED;
}

/* ---- Operators ---- */

static int select_linked_pick_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  view3d_operator_needs_opengl(C);
  ViewContext3D vc;
  EM_view_context_fill(C, &vc);
  if (!vc.edit_mesh || !vc.edit_object) {
    return OPERATOR_CANCELLED;
  }
  vc.mouse[0] = event->region_x;
  vc.mouse[1] = event->region_y;
  // Must come before limit is read below.
  limit_default(vc.edit_mesh, op);
  const int deselect = RNA_boolean_get(op->ptr, "deselect");
  // The two functions take opposite flags: the limited one wants select, the other deselect.
  const int result = RNA_boolean_get(op->ptr, "limit")
                         ? em_linked_limited_select(&vc, 0, !deselect)
                         : em_linked_pick(&vc, deselect);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, vc.edit_object->data);
  return result;
}

static bool select_linked_pick_poll(bContext *C)
{
  return ED_poll_editmesh_view3d(C) != 0;
}

void MESH_OT_select_linked_pick(wmOperatorType *ot)
{
  ot->ui_name = "Select Linked";
  ot->idname = "MESH_OT_select_linked_pick";
  ot->tip = "(un)select all vertices linked to the active mesh";
  // No exec callback is set, because the pick needs the mouse position from an event.
  ot->on_invoke = select_linked_pick_invoke;
  ot->on_poll = select_linked_pick_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "deselect", 0, "Deselect", "");
  RNA_def_boolean_prop(ot->props_struct, "limit", 0, "Limit by Seams", "");
}

// Only ever adds to the selection. Run directly, without invoke, it takes limit as it stands, so
// face mode alone does not turn the seam limit on.
static int select_linked_exec(bContext *C, wmOperator *op)
{
  ViewContext3D vc;
  EM_view_context_fill(C, &vc);
  if (!vc.edit_mesh || !vc.edit_object) {
    return OPERATOR_CANCELLED;
  }
  if (RNA_boolean_get(op->ptr, "limit")) {
    const int result = em_linked_limited_select(&vc, 1, 1);
    WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, vc.edit_object->data);
    return result;
  }
  EM_linked_all_select(vc.edit_mesh);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, vc.edit_object->data);
  return OPERATOR_FINISHED;
}

static int select_linked_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  ViewContext3D vc;
  EM_view_context_fill(C, &vc);
  if (!vc.edit_mesh) {
    return OPERATOR_CANCELLED;
  }
  limit_default(vc.edit_mesh, op);
  return select_linked_exec(C, op);
}

static bool select_linked_poll(bContext *C)
{
  return ED_poll_editmesh(C) != 0;
}

void MESH_OT_select_linked(wmOperatorType *ot)
{
  ot->ui_name = "Select Linked All";
  ot->idname = "MESH_OT_select_linked";
  ot->tip = "Select all vertices linked to the active mesh";
  ot->on_exec = select_linked_exec;
  ot->on_invoke = select_linked_invoke;
  ot->on_poll = select_linked_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "limit", 0, "Limit by Seams", "");
}
