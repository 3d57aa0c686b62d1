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

#include <algorithm>
#include <functional>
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

/* A visible quad whose edges each have at most two faces: one a ring crosses. */
bool quad_carries_ring(const EditMeshFace *efa, EditMeshEdge *const e[4])
{
  return !efa->hide && efa->v4 && e[0] && e[1] && e[2] && e[3] && e[0]->mark1 <= 2 &&
         e[1]->mark1 <= 2 && e[2]->mark1 <= 2 && e[3]->mark1 <= 2;
}

/* Tags (through tag) the sides opposite the quad's tagged ones, the first pair before the
 * second; true when it had a tagged side. */
template <typename Tag> bool quad_ring_fire(EditMeshEdge *const e[4], Tag tag)
{
  bool fired = false;
  if (e[0]->mark2) {
    tag(e[2]);
    fired = true;
  }
  else if (e[1]->mark2) {
    tag(e[3]);
    fired = true;
  }
  if (e[2]->mark2) {
    tag(e[0]);
    fired = true;
  }
  if (e[3]->mark2) {
    tag(e[1]);
    fired = true;
  }
  return fired;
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
      EditMeshEdge *const e[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
      if (efa->mark1 || !quad_carries_ring(efa, e)) {
        continue;
      }
      if (quad_ring_fire(e, [](EditMeshEdge *eed) { eed->mark2 = 1; })) {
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

namespace
{

/* Positions (edge or face tmp.l) to visit in list order, as the sweeps over the whole list of
 * a single walk meet them. */
struct PositionHeap {
  int *items = nullptr;
  size_t size = 0, room = 0;

  PositionHeap() = default;
  PositionHeap(const PositionHeap &) = delete;
  PositionHeap &operator=(const PositionHeap &) = delete;
  ~PositionHeap() { MEM_free_block(items); }
  void push(int position)
  {
    if (size == room) {
      room = room ? room * 2 : 64;
      items = static_cast<int *>(items ? MEM_reallocate_block(items, sizeof(int) * room) :
                                         MEM_alloc_block(sizeof(int) * room, "loop walk"));
    }
    items[size++] = position;
    std::push_heap(items, items + size, std::greater<int>());
  }
  int pop()
  {
    std::pop_heap(items, items + size, std::greater<int>());
    return items[--size];
  }
  void swap(PositionHeap &other)
  {
    std::swap(items, other.items);
    std::swap(size, other.size);
    std::swap(room, other.room);
  }
};

/* What the walks from every selected edge share: the topology counts of one reset, the edges
 * at each vertex, the visible faces of each edge, the list by position, and the elements the
 * current walk tagged (so only those are cleared after it). */
struct MultiLoopWalk {
  EditMesh *em;
  EdgeFaces faces;
  EditMeshEdge **edge_at;
  EditMeshFace **face_at;
  int *vert_edges_start;
  EditMeshEdge **vert_edges;
  EditMeshEdge **walked;
  int walked_len = 0;
  EditMeshVert **tagged_verts;
  int tagged_verts_len = 0;
  EditMeshFace **fired;
  int fired_len = 0;
  int totedge = 0, totface = 0;

  explicit MultiLoopWalk(EditMesh *in_em) : em(in_em), faces(in_em)
  {
    int totvert = 0;
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      eve->mark1 = 0;
      eve->mark2 = 0;
      eve->tmp.l = totvert++;
    }
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      totedge++;
      if (!eed->hide) {
        eed->v1->mark1++;
        eed->v2->mark1++;
      }
    }
    edge_marks_reset(em);
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      efa->tmp.l = totface++;
    }
    edge_at = MEM_calloc_array<EditMeshEdge *>(size_t(totedge) + 1, "loop walk");
    face_at = MEM_calloc_array<EditMeshFace *>(size_t(totface) + 1, "loop walk");
    walked = MEM_calloc_array<EditMeshEdge *>(size_t(totedge) + 1, "loop walk");
    tagged_verts = MEM_calloc_array<EditMeshVert *>(size_t(totvert) + 1, "loop walk");
    fired = MEM_calloc_array<EditMeshFace *>(size_t(totface) + 1, "loop walk");
    vert_edges_start = MEM_calloc_array<int>(size_t(totvert) + 2, "loop walk");
    vert_edges = MEM_calloc_array<EditMeshEdge *>(size_t(totedge) * 2 + 1, "loop walk");
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      edge_at[eed->tmp.l] = eed;
      vert_edges_start[eed->v1->tmp.l + 2]++;
      vert_edges_start[eed->v2->tmp.l + 2]++;
    }
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      face_at[efa->tmp.l] = efa;
    }
    for (int i = 0; i < totvert; i++) {
      vert_edges_start[i + 2] += vert_edges_start[i + 1];
    }
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      vert_edges[vert_edges_start[eed->v1->tmp.l + 1]++] = eed;
      vert_edges[vert_edges_start[eed->v2->tmp.l + 1]++] = eed;
    }
  }
  ~MultiLoopWalk()
  {
    for (void *block : {static_cast<void *>(edge_at), static_cast<void *>(face_at),
                        static_cast<void *>(walked), static_cast<void *>(tagged_verts),
                        static_cast<void *>(fired), static_cast<void *>(vert_edges_start),
                        static_cast<void *>(vert_edges)}) {
      MEM_free_block(block);
    }
  }
  MultiLoopWalk(const MultiLoopWalk &) = delete;
  MultiLoopWalk &operator=(const MultiLoopWalk &) = delete;

  template <typename Fn> void for_each_edge_at(const EditMeshVert *eve, Fn fn) const
  {
    for (int i = vert_edges_start[eve->tmp.l]; i < vert_edges_start[eve->tmp.l + 1]; i++) {
      fn(vert_edges[i]);
    }
  }
  template <typename Fn> void for_each_face_of(const EditMeshEdge *eed, Fn fn) const
  {
    for (int i = faces.start[eed->tmp.l]; i < faces.start[eed->tmp.l + 1]; i++) {
      fn(faces.face_of[i]);
    }
  }
  static bool face_holds(const EditMeshFace *efa, const EditMeshEdge *eed)
  {
    return efa->e1 == eed || efa->e2 == eed || efa->e3 == eed || efa->e4 == eed;
  }

  void tag_edge(EditMeshEdge *eed)
  {
    eed->mark2 = 1;
    walked[walked_len++] = eed;
  }
  void clear()
  {
    for (int i = 0; i < walked_len; i++) {
      walked[i]->mark2 = 0;
    }
    for (int i = 0; i < tagged_verts_len; i++) {
      tagged_verts[i]->mark2 = 0;
    }
    for (int i = 0; i < fired_len; i++) {
      fired[i]->mark1 = 0;
    }
    walked_len = tagged_verts_len = fired_len = 0;
  }

  /* The edge loop through start, as the sweeps over the edge list tag it: an edge that fails
   * can only pass later once one of its vertices is tagged, so only the edges at a vertex just
   * tagged are looked at again, in this sweep when they come later in the list, else in the
   * next. */
  static constexpr int POLE = 5;
  void loop(EditMeshEdge *start)
  {
    PositionHeap sweep, next_sweep;
    int position = -1;
    auto tag_vert = [&](EditMeshVert *eve) {
      if (eve->mark1 >= POLE || eve->mark2) {
        return;
      }
      eve->mark2 = 1;
      tagged_verts[tagged_verts_len++] = eve;
      for_each_edge_at(eve, [&](EditMeshEdge *eed) {
        (eed->tmp.l > position ? sweep : next_sweep).push(eed->tmp.l);
      });
    };
    auto continues = [](const EditMeshVert *eve) { return eve->mark2 && eve->mark1 < POLE; };
    tag_edge(start);
    tag_vert(start->v1);
    tag_vert(start->v2);
    while (sweep.size) {
      while (sweep.size) {
        position = sweep.pop();
        EditMeshEdge *eed = edge_at[position];
        if (eed->hide || eed->mark2 || !(continues(eed->v1) || continues(eed->v2)) ||
            eed->mark1 != start->mark1 || !em_edge_not_in_tagged_face(faces, eed))
        {
          continue;
        }
        tag_edge(eed);
        tag_vert(eed->v1);
        tag_vert(eed->v2);
      }
      position = -1;
      sweep.swap(next_sweep);
    }
  }

  /* True when a walk from any edge of the loop just tagged tags the same loop: each visible
   * face of its edges holds only one of them, and every other edge that could continue it at
   * one of its vertices shares a face with each of the loop's edges there, so it is refused
   * whichever way the walk came. */
  bool loop_is_order_free(const EditMeshEdge *start) const
  {
    for (int i = 0; i < walked_len; i++) {
      bool one_each = true;
      for_each_face_of(walked[i], [&](const EditMeshFace *efa) {
        int tagged = 0;
        for (const EditMeshEdge *side : {efa->e1, efa->e2, efa->e3, efa->e4}) {
          tagged += edge_tagged(side);
        }
        one_each = one_each && tagged == 1;
      });
      if (!one_each) {
        return false;
      }
    }
    for (int i = 0; i < tagged_verts_len; i++) {
      const EditMeshVert *eve = tagged_verts[i];
      bool refused = true;
      for_each_edge_at(eve, [&](const EditMeshEdge *other) {
        if (other->mark2 || other->hide || other->mark1 != start->mark1) {
          return;
        }
        for_each_edge_at(eve, [&](const EditMeshEdge *on_loop) {
          if (!on_loop->mark2) {
            return;
          }
          bool shared = false;
          for_each_face_of(other, [&](const EditMeshFace *efa) {
            shared = shared || face_holds(efa, on_loop);
          });
          refused = refused && shared;
        });
      });
      if (!refused) {
        return false;
      }
    }
    return true;
  }

  /* The edge ring through start, as the sweeps over the face list tag it: a face fires once,
   * when it is reached with a tagged edge, so only the faces of an edge just tagged are looked
   * at again. */
  void ring(EditMeshEdge *start)
  {
    PositionHeap sweep, next_sweep;
    int position = -1;
    auto tag = [&](EditMeshEdge *eed) {
      if (eed->mark2) {
        return;
      }
      tag_edge(eed);
      for_each_face_of(eed, [&](EditMeshFace *efa) {
        (efa->tmp.l > position ? sweep : next_sweep).push(efa->tmp.l);
      });
    };
    tag(start);
    while (sweep.size) {
      while (sweep.size) {
        position = sweep.pop();
        EditMeshFace *efa = face_at[position];
        EditMeshEdge *const e[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
        if (!efa->mark1 && quad_carries_ring(efa, e) && quad_ring_fire(e, tag)) {
          efa->mark1 = 1;
          fired[fired_len++] = efa;
        }
      }
      position = -1;
      sweep.swap(next_sweep);
    }
  }

  /* True when a walk from any edge of the ring just tagged tags the same ring: every quad
   * that can carry it and holds one of its edges holds exactly two, on opposite sides. */
  bool ring_is_order_free() const
  {
    for (int i = 0; i < walked_len; i++) {
      bool paired = true;
      for_each_face_of(walked[i], [&](const EditMeshFace *efa) {
        EditMeshEdge *const e[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
        if (!quad_carries_ring(efa, e)) {
          return;
        }
        const bool a = e[0]->mark2 && e[2]->mark2, b = e[1]->mark2 && e[3]->mark2;
        const int tagged = e[0]->mark2 + e[1]->mark2 + e[2]->mark2 + e[3]->mark2;
        paired = paired && tagged == 2 && (a || b);
      });
      if (!paired) {
        return false;
      }
    }
    return true;
  }
};

} // namespace

void EM_loop_multi_select(EditMesh *em, int ring)
{
  const int count = EM_count_selected_edges(em);
  if (count == 0) {
    return;
  }
  auto **edges = static_cast<EditMeshEdge **>(
      MEM_alloc_block(sizeof(EditMeshEdge *) * size_t(count), "edge array"));
  int len = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed && len < count; eed = eed->next) {
    if (eed->select & EM_SELECT) {
      edges[len++] = eed;
    }
  }
  /* Each selected edge's loop is added to the selection. A loop that comes out the same from
   * each of its edges is walked once: its other selected edges are skipped. */
  MultiLoopWalk walk(em);
  auto *covered = MEM_calloc_array<unsigned char>(size_t(walk.totedge) + 1, "loop walk");
  for (int k = 0; k < len; k++) {
    EditMeshEdge *start = edges[k];
    if (covered[start->tmp.l]) {
      continue;
    }
    if (ring) {
      walk.ring(start);
    }
    else {
      walk.loop(start);
    }
    const bool same_from_each = ring ? walk.ring_is_order_free() :
                                       walk.loop_is_order_free(start);
    for (int i = 0; i < walk.walked_len; i++) {
      EM_edge_select_flag_set(walk.walked[i], 1);
      if (same_from_each) {
        covered[walk.walked[i]->tmp.l] = 1;
      }
    }
    walk.clear();
  }
  MEM_free_block(covered);
  MEM_free_block(edges);
}

static int loop_multi_select_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = edit_mesh_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  EM_loop_multi_select(em, RNA_boolean_get(op->ptr, "ring"));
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
