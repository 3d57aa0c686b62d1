/* Click selection of the element under the mouse, and edge loops, edge rings and face loops
 * through an edge, with their operators. */

#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "view3d_types.h"

#include <initializer_list>

namespace
{

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

Object *edit_mesh_object(bContext *C, EditMesh **r_em)
{
  Object *obedit = CTX_get_edit_object(C);
  if (!obedit || obedit->type != OB_MESH) {
    return nullptr;
  }
  *r_em = static_cast<Mesh *>(obedit->data)->edit_mesh;
  return *r_em ? obedit : nullptr;
}

} // namespace

int EM_mouse_select(bContext *C, const short mouse[2], int extend)
{
  ViewContext3D vc;
  EM_view_context_fill(C, &vc);
  EditMesh *em = vc.edit_mesh;
  if (!em || !vc.edit_object) {
    return 0;
  }
  vc.mouse[0] = mouse[0];
  vc.mouse[1] = mouse[1];
  EditMeshVert *eve;
  EditMeshEdge *eed;
  EditMeshFace *efa;
  if (!EM_nearest_element_find(&vc, &eve, &eed, &efa)) {
    return 0;
  }
  if (!extend) {
    EM_flag_clear_all(em, EM_SELECT);
  }
  if (efa) {
    EM_active_face_set(em, efa);
    if (!(efa->select & EM_SELECT)) {
      EM_selection_history_add(em, efa, EDITFACE);
      EM_face_select_with_fgon(em, efa, 1);
    }
    else if (extend) {
      EM_selection_history_remove(em, efa);
      EM_face_select_with_fgon(em, efa, 0);
    }
  }
  else if (eed) {
    if (!(eed->select & EM_SELECT)) {
      EM_selection_history_add(em, eed, EDITEDGE);
      EM_edge_select_flag_set(eed, 1);
    }
    else if (extend) {
      EM_selection_history_remove(em, eed);
      EM_edge_select_flag_set(eed, 0);
    }
  }
  else if (eve) {
    if (!(eve->select & EM_SELECT)) {
      eve->select |= EM_SELECT;
      EM_selection_history_add(em, eve, EDITVERT);
    }
    else if (extend) {
      EM_selection_history_remove(em, eve);
      eve->select &= static_cast<unsigned char>(~EM_SELECT);
    }
  }
  EM_selectmode_flush(em);
  if (efa && vc.edit_object->actcol != efa->mat_nr + 1) {
    vc.edit_object->actcol = efa->mat_nr + 1;
    em->mat_nr = efa->mat_nr;
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, vc.edit_object->data);
  return 1;
}

/* ---- Loops and rings ---- */

namespace
{

/* The visible faces of each edge, by the edge's position in tmp.l: face_of[start[i]] up to
 * face_of[start[i + 1]]. */
struct EdgeFaces {
  int *start = nullptr;
  EditMeshFace **face_of = nullptr;

  explicit EdgeFaces(EditMesh *em)
  {
    int edges = 0;
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      eed->tmp.l = edges++;
    }
    start = static_cast<int *>(MEM_alloc_block_zeroed(sizeof(int) * (size_t(edges) + 1), "edge faces"));
    int uses = 0;
    for_each_side(em, [&](EditMeshEdge *eed, EditMeshFace *) {
      start[eed->tmp.l + 1]++;
      uses++;
    });
    for (int i = 0; i < edges; i++) {
      start[i + 1] += start[i];
    }
    face_of = static_cast<EditMeshFace **>(
        MEM_alloc_block(sizeof(EditMeshFace *) * (size_t(uses) + 1), "edge faces"));
    int *fill = static_cast<int *>(MEM_alloc_block(sizeof(int) * (size_t(edges) + 1), "edge faces"));
    for (int i = 0; i <= edges; i++) {
      fill[i] = start[i];
    }
    for_each_side(em, [&](EditMeshEdge *eed, EditMeshFace *efa) { face_of[fill[eed->tmp.l]++] = efa; });
    MEM_free_block(fill);
  }
  ~EdgeFaces()
  {
    MEM_free_block(start);
    MEM_free_block(face_of);
  }
  EdgeFaces(const EdgeFaces &) = delete;
  EdgeFaces &operator=(const EdgeFaces &) = delete;

  template <typename Fn> static void for_each_side(EditMesh *em, Fn fn)
  {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->hide) {
        continue;
      }
      for (EditMeshEdge *eed : {efa->e1, efa->e2, efa->e3, efa->e4}) {
        if (eed) {
          fn(eed, efa);
        }
      }
    }
  }
};

bool edge_tagged(const EditMeshEdge *eed)
{
  return eed && eed->mark2;
}

/* No visible face of eed holds a tagged edge yet: a loop does not turn the corner of a quad. */
bool em_edge_not_in_tagged_face(const EdgeFaces &faces, const EditMeshEdge *eed)
{
  for (int i = faces.start[eed->tmp.l]; i < faces.start[eed->tmp.l + 1]; i++) {
    const EditMeshFace *efa = faces.face_of[i];
    for (const EditMeshEdge *side : {efa->e1, efa->e2, efa->e3, efa->e4}) {
      if (edge_tagged(side)) {
        return false;
      }
    }
  }
  return true;
}

void edge_marks_reset(EditMesh *em)
{
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = 0;
    eed->mark2 = 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->mark1 = 0;
    if (efa->hide) {
      continue;
    }
    for (EditMeshEdge *eed : {efa->e1, efa->e2, efa->e3, efa->e4}) {
      if (eed) {
        eed->mark1++;
      }
    }
  }
}

/* Tags (edge mark2) the opposite sides of visible quads whose edges each have at most two
 * faces, starting from the start edge; the quads that carried the walk get mark1. */
void quad_walk(EditMesh *em, EditMeshEdge *start)
{
  edge_marks_reset(em);
  start->mark2 = 1;
  for (bool changed = true; changed;) {
    changed = false;
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->hide || efa->mark1 || !efa->v4) {
        continue;
      }
      EditMeshEdge *e[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
      if (!e[0] || !e[1] || !e[2] || !e[3] || e[0]->mark1 > 2 || e[1]->mark1 > 2 ||
          e[2]->mark1 > 2 || e[3]->mark1 > 2)
      {
        continue;
      }
      bool fired = false;
      if (e[0]->mark2) {
        e[2]->mark2 = 1;
        fired = true;
      }
      else if (e[1]->mark2) {
        e[3]->mark2 = 1;
        fired = true;
      }
      if (e[2]->mark2) {
        e[0]->mark2 = 1;
        fired = true;
      }
      if (e[3]->mark2) {
        e[1]->mark2 = 1;
        fired = true;
      }
      if (fired) {
        efa->mark1 = 1;
        changed = true;
      }
    }
  }
}

} // namespace

void em_edge_ring_mark(EditMesh *em, EditMeshEdge *start)
{
  quad_walk(em, start);
}

void EM_edge_loop_select(EditMesh *em, EditMeshEdge *start, int select)
{
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = 0;
    eve->mark2 = 0;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (!eed->hide) {
      eed->v1->mark1++;
      eed->v2->mark1++;
    }
  }
  edge_marks_reset(em);
  EdgeFaces faces(em);
  constexpr int POLE = 5;
  auto tag_vert = [](EditMeshVert *eve) {
    if (eve->mark1 < POLE) {
      eve->mark2 = 1;
    }
  };
  auto continues = [](const EditMeshVert *eve) { return eve->mark2 && eve->mark1 < POLE; };
  start->mark2 = 1;
  tag_vert(start->v1);
  tag_vert(start->v2);
  for (bool changed = true; changed;) {
    changed = false;
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->hide || eed->mark2 || !(continues(eed->v1) || continues(eed->v2)) ||
          eed->mark1 != start->mark1 || !em_edge_not_in_tagged_face(faces, eed))
      {
        continue;
      }
      eed->mark2 = 1;
      tag_vert(eed->v1);
      tag_vert(eed->v2);
      changed = true;
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->mark2) {
      EM_edge_select_flag_set(eed, select);
    }
  }
}

void EM_edge_ring_select(EditMesh *em, EditMeshEdge *start, int select)
{
  quad_walk(em, start);
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->mark2) {
      EM_edge_select_flag_set(eed, select);
    }
  }
}

void EM_face_loop_select(EditMesh *em, EditMeshEdge *start, int select)
{
  quad_walk(em, start);
  if (select == 2) {
    return;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (efa->mark1) {
      EM_face_select_flag_set(efa, select);
    }
  }
}

void em_mouse_loop_select(bContext *C, const short mouse[2], int extend, int ring)
{
  ViewContext3D vc;
  EM_view_context_fill(C, &vc);
  EditMesh *em = vc.edit_mesh;
  if (!em || !vc.edit_object) {
    return;
  }
  vc.mouse[0] = mouse[0];
  vc.mouse[1] = mouse[1];
  if (vc.view3d) {
    ED_view3d_backbuf_validate(&vc);
  }
  int dist = 50;
  EditMeshEdge *eed = EM_nearest_edge_find(&vc, &dist);
  if (!eed) {
    return;
  }
  if (!extend) {
    EM_flag_clear_all(em, EM_SELECT);
  }
  const int select = extend && (eed->select & EM_SELECT) ? 0 : 1;
  if (em->selectmode & SCE_SELECT_FACE) {
    EM_face_loop_select(em, eed, select);
  }
  else if (ring) {
    EM_edge_ring_select(em, eed, select);
  }
  else {
    EM_edge_loop_select(em, eed, select);
  }
  EM_selectmode_flush(em);
  if (select && (em->selectmode & SCE_SELECT_EDGE)) {
    EM_selection_history_add(em, eed, EDITEDGE);
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, vc.edit_object->data);
}

/* ---- Operators ---- */

static int loop_select_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  view3d_operator_needs_opengl(C);
  const short mouse[2] = {event->region_x, event->region_y};
  em_mouse_loop_select(C, mouse, RNA_boolean_get(op->ptr, "extend"),
                       RNA_boolean_get(op->ptr, "ring"));
  return OPERATOR_FINISHED;
}

static bool loop_select_poll(bContext *C)
{
  return ED_poll_editmesh_view3d(C) != 0;
}

void MESH_OT_loop_select(wmOperatorType *ot)
{
  ot->ui_name = "Loop Select";
  ot->idname = "MESH_OT_loop_select";
  ot->tip = "Select a loop of connected edges";
  ot->on_invoke = loop_select_invoke;
  ot->on_poll = loop_select_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Select", "");
  RNA_def_boolean_prop(ot->props_struct, "ring", 0, "Select Ring", "");
}

static int loop_multi_select_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = edit_mesh_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  const int ring = RNA_boolean_get(op->ptr, "ring");
  const int count = EM_count_selected_edges(em);
  if (count > 0) {
    auto **edges = static_cast<EditMeshEdge **>(
        MEM_alloc_block(sizeof(EditMeshEdge *) * size_t(count), "edge array"));
    int i = 0;
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed && i < count; eed = eed->next) {
      if (eed->select & EM_SELECT) {
        edges[i++] = eed;
      }
    }
    for (int k = 0; k < i; k++) {
      if (ring) {
        EM_edge_ring_select(em, edges[k], 1);
      }
      else {
        EM_edge_loop_select(em, edges[k], 1);
      }
    }
    MEM_free_block(edges);
  }
  EM_selectmode_flush(em);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

static bool loop_multi_select_poll(bContext *C)
{
  return ED_poll_editmesh(C) != 0;
}

void MESH_OT_loop_multi_select(wmOperatorType *ot)
{
  ot->ui_name = "Multi Select Loops";
  ot->idname = "MESH_OT_loop_multi_select";
  ot->tip = "Select a loop of connected edges by connection type";
  ot->on_exec = loop_multi_select_exec;
  ot->on_poll = loop_multi_select_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "ring", 0, "Ring", "");
}
