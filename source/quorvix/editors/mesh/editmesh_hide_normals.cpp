/* Hiding and revealing, seam and sharp marks, vertex smoothing, face flipping, consistent
 * normals and solidify, with their operators. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "ED_screen.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_report.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace
{

// Edits the open edit mesh in place by walking its linked lists of vertices, edges and faces. Each
// MESH_OT function ties an operator name, and properties where needed, to an exec callback. The
// callback fetches the object and mesh through mesh_tool_edit_object, cancels if there is none,
// does the work and then sends a notifier or calls mesh_tool_changed. The passes share the scratch
// fields mark1, mark2 and tmp, whose meaning differs from function to function, so each function
// sets them up before reading them. Winding changes go through EM_face_flip, and its callers
// finish with EM_normals_recompute.
template<typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}
template<typename T> T *last(const ListBase &list)
{
  return static_cast<T *>(list.last);
}

// A null edge counts as visible, so an empty edge slot of a face can be passed in. Only the
// EM_EDGE_HIDDEN bit is tested, because hide is a set of bits on edges, while vertices and faces
// use it here as plain 0 or 1.
bool edge_hidden(const EditMeshEdge *eed)
{
  return eed && (eed->hide & EM_EDGE_HIDDEN);
}

bool face_has_hidden_edge(const EditMeshFace *efa)
{
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    if (edge_hidden(em_face_edge(efa, i))) {
      return true;
    }
  }
  return false;
}

// Carries edge hiding over to the faces, so the edge flags must be set before this runs. One
// hidden edge is enough: a quad with three visible edges and one hidden edge is hidden and
// deselected. Faces are never revealed here.
void hide_faces_with_hidden_edges(EditMesh *em)
{
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (face_has_hidden_edge(efa)) {
      efa->hide = 1;
      efa->select &= ~EM_SELECT;
    }
  }
}

void tri_centroid(float out[3], const float a[3], const float b[3], const float c[3])
{
  for (int k = 0; k < 3; k++) {
    out[k] = (a[k] + b[k] + c[k]) / 3.0f;
  }
}

// A null v4 marks a triangle. The corners are read in their current order, so the order must be
// final before the call.
void face_normal_compute(EditMeshFace *efa)
{
  if (efa->v4) {
    QVI_v3_quad_normal(efa->n, efa->v1->co, efa->v2->co, efa->v3->co, efa->v4->co);
  }
  else {
    QVI_v3_tri_normal(efa->n, efa->v1->co, efa->v2->co, efa->v3->co);
  }
}

} // namespace

// Hides the selected elements, or with swap the unselected ones, working on vertices if vertex
// mode is on, else on edges, else on faces. In vertex and edge mode hiding first spreads up to the
// faces. The later passes spread it down, using mark1 to collect bit 1 for a hidden user and bit 2
// for a visible one.
void EM_hide_mesh(EditMesh *em, int swap)
{
  if (!em) {
    return;
  }
  // Compared for equality with the masked flag, so one test serves both directions: EM_SELECT
  // matches selected elements, 0 matches unselected ones.
  const int qualifies = swap ? 0 : EM_SELECT;
  if (em->selectmode & SCE_SELECT_VERTEX) {
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if ((eve->select & EM_SELECT) == qualifies) {
        eve->select &= ~EM_SELECT;
        eve->hide = 1;
      }
    }
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->v1->hide || eed->v2->hide) {
        eed->hide |= EM_EDGE_HIDDEN;
        eed->select &= ~EM_SELECT;
      }
    }
    hide_faces_with_hidden_edges(em);
  }
  else if (em->selectmode & SCE_SELECT_EDGE) {
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if ((eed->select & EM_SELECT) == qualifies) {
        eed->hide |= EM_EDGE_HIDDEN;
        EM_edge_select_flag_set(eed, 0);
      }
    }
    hide_faces_with_hidden_edges(em);
  }
  else {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if ((efa->select & EM_SELECT) == qualifies) {
        efa->hide = 1;
        EM_face_select_flag_set(efa, 0);
      }
    }
  }

  /* An edge or vertex is hidden only when everything using it is. */
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = 0;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = 0;
  }
  if (em->selectmode & SCE_SELECT_FACE) {
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      // An edge between a hidden and a visible face ends with 1 | 2 = 3 and stays visible. An edge
      // used only by hidden faces ends with 1 and is hidden below. An edge without faces keeps 0
      // and is left alone.
      const short bit = efa->hide ? 1 : 2;
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        EditMeshEdge *eed = em_face_edge(efa, i);
        if (eed) {
          eed->mark1 |= bit;
        }
      }
      /* Edges shared with the faces just hidden keep the selection of the ones left. */
      if (swap && em->selectmode == SCE_SELECT_FACE && (efa->select & EM_SELECT)) {
        EM_face_select_flag_set(efa, 1);
      }
    }
  }
  // Edges have to be settled before vertices, since each edge passes its final state on to its two
  // ends. In pure vertex mode this block is skipped, mark1 stays 0 and the vertex loop hides
  // nothing more.
  if (em->selectmode > SCE_SELECT_VERTEX) {
    for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (eed->mark1 == 1) {
        eed->hide |= EM_EDGE_HIDDEN;
      }
      const unsigned char bit = edge_hidden(eed) ? 1 : 2;
      eed->v1->mark1 |= bit;
      eed->v2->mark1 |= bit;
    }
  }
  if (em->selectmode > 0) {
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (eve->mark1 == 1) {
        eve->hide = 1;
      }
    }
  }
  em->totvertsel = em->totedgesel = em->totfacesel = 0;
}

// Shows everything and selects what was hidden, leaving the selection of elements that were
// already visible to the final flush. Elements are selected directly only at the level the select
// mode works on, apart from vertices, which are selected in every mode.
void EM_reveal_mesh(EditMesh *em)
{
  if (!em) {
    return;
  }
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (eve->hide) {
      eve->hide = 0;
      eve->select |= EM_SELECT;
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (edge_hidden(eed)) {
      // Clears the one bit only, so that other bits stored in hide survive.
      eed->hide &= ~EM_EDGE_HIDDEN;
      if (!(em->selectmode & SCE_SELECT_VERTEX)) {
        EM_edge_select_flag_set(eed, 1);
      }
    }
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (efa->hide) {
      efa->hide = 0;
      if (!(em->selectmode & (SCE_SELECT_VERTEX | SCE_SELECT_EDGE))) {
        EM_face_select_flag_set(efa, 1);
      }
    }
  }
  EM_fgon_flags_compute(em);
  EM_selectmode_flush(em);
}

// Reverses the winding while v1 stays the first corner. Edge slot i joins corner i to the next
// one, so the edges must be swapped along with the vertices. A quad v1 v2 v3 v4 becomes v1 v4 v3
// v2, and its first edge is then the old e4, which joins v1 and v4. The index arguments 0, 3, 2, 1
// give the corner data the same order. Only this face's normal is redone here.
void EM_face_flip(EditMesh *em, EditMeshFace *efa)
{
  if (efa->v4) {
    std::swap(efa->v2, efa->v4);
    std::swap(efa->e1, efa->e4);
    std::swap(efa->e2, efa->e3);
    EM_face_data_interpolate(em, efa, nullptr, efa, 0, 3, 2, 1);
  }
  else {
    std::swap(efa->v2, efa->v3);
    std::swap(efa->e1, efa->e3);
    if (efa->e2) {
      // In a triangle e2 keeps its slot but now runs from the old v3 to the old v2.
      efa->e2->dir = (unsigned char)(1 - efa->e2->dir);
    }
    EM_face_data_interpolate(em, efa, nullptr, efa, 0, 2, 1, 3);
  }
  face_normal_compute(efa);
}

// Orients faces one connected group at a time: picks a start face, turns it by its position
// relative to the origin, then spreads that winding across shared edges. A face's mark1 is 1 while
// it waits, and left counts those faces. An edge's mark2 is 0 until a finished face uses it, then
// 1 if that face runs it from v1 to v2, or 2 if the other way. With selected_only, unselected
// faces are neither turned nor used to pass winding on.
void EM_normals_make_consistent(EditMesh *em, int inside, int selected_only)
{
  if (!em) {
    return;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = 0;
    eed->mark2 = 0;
  }
  int left = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    efa->mark1 = 0;
    if (selected_only && !(efa->select & EM_SELECT)) {
      continue;
    }
    efa->mark1 = 1;
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      if (EditMeshEdge *eed = em_face_edge(efa, i)) {
        eed->mark1++;
      }
    }
    left++;
  }

  while (left > 0) {
    /* The face farthest from the origin faces away from it on a closed surface. */
    EditMeshFace *start = nullptr;
    bool second_triangle = false;
    // Squared distances are never negative, so the first finite one beats this value.
    float best = -1e10f;
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->mark1 != 1) {
        continue;
      }
      float cent[3];
      tri_centroid(cent, efa->v1->co, efa->v2->co, efa->v3->co);
      float dist = QVI_v3_dot(cent, cent);
      if (dist > best) {
        best = dist;
        start = efa;
        second_triangle = false;
      }
      // A quad is measured as two triangles, and the farther one also supplies the normal tested
      // below. This matters when the quad is bent and its halves face different ways.
      if (efa->v4) {
        tri_centroid(cent, efa->v1->co, efa->v3->co, efa->v4->co);
        dist = QVI_v3_dot(cent, cent);
        if (dist > best) {
          best = dist;
          start = efa;
          second_triangle = true;
        }
      }
    }
    if (!start) {
      break; /* positions that are not numbers compare with nothing */
    }
    const EditMeshVert *a = start->v1;
    const EditMeshVert *b = second_triangle ? start->v3 : start->v2;
    const EditMeshVert *c = second_triangle ? start->v4 : start->v3;
    float nor[3], cent[3];
    QVI_v3_tri_normal(nor, a->co, b->co, c->co);
    tri_centroid(cent, a->co, b->co, c->co);
    const float side = QVI_v3_dot(nor, cent);
    // A negative value means the normal points back toward the origin. With centroid (0, 0, 2) and
    // normal (0, 0, -1) side is -2, so the face is flipped unless inside is set. At exactly 0 the
    // winding is kept.
    if ((!inside && side < 0.0f) || (inside && side > 0.0f)) {
      EM_face_flip(em, start);
    }
    // Has to follow the flip, because the marks record the direction in which the final winding
    // runs each edge.
    for (int k = 0; k < em_face_corner_count(start); k++) {
      if (EditMeshEdge *eed = em_face_edge(start, k)) {
        eed->mark2 = eed->v1 == em_face_vert(start, k) ? 1 : 2;
      }
    }
    start->mark1 = 0;
    left--;

    bool forward = true;
    bool changed = true;
    // Marks set during a sweep count at once for the faces after it in the list. Sweeping back and
    // forth lets winding spread quickly whichever way the neighbours are ordered. A sweep without
    // change means the group is done, and the outer loop picks a new start among the faces left.
    while (changed && left > 0) {
      changed = false;
      for (EditMeshFace *efa = forward ? first<EditMeshFace>(em->faces) : last<EditMeshFace>(em->faces);
           efa; efa = forward ? efa->next : efa->prev)
      {
        if (efa->mark1 != 1) {
          continue;
        }
        const int corners = em_face_corner_count(efa);
        int k = 0;
        for (; k < corners; k++) {
          const EditMeshEdge *eed = em_face_edge(efa, k);
          if (eed && eed->mark2) {
            break;
          }
        }
        if (k == corners) {
          continue;
        }
        const EditMeshEdge *decide = em_face_edge(efa, k);
        const EditMeshVert *corner = em_face_vert(efa, k);
        // Neighbours with matching winding run their shared edge in opposite directions. If a
        // finished face ran it from v1 to v2, mark2 is 1; a face whose corner here is also v1 runs
        // it the same way and must be flipped.
        const bool flip = (decide->v1 == corner && decide->mark2 == 1) ||
                          (decide->v2 == corner && decide->mark2 == 2);
        for (int j = 0; j < corners; j++) {
          if (EditMeshEdge *eed = em_face_edge(efa, j)) {
            const bool starts = eed->v1 == em_face_vert(efa, j);
            // Written before the flip, so the direction is inverted in advance when flip is set.
            // An edge that starts at v1 now, on a face about to be flipped, gets 2.
            eed->mark2 = (starts != flip) ? 1 : 2;
          }
        }
        if (flip) {
          EM_face_flip(em, efa);
        }
        efa->mark1 = 0;
        left--;
        changed = true;
      }
      forward = !forward;
    }
  }
  EM_normals_recompute(em);
}

// Moves each selected vertex halfway toward the average midpoint of its edges. Sums for all
// vertices are gathered before any vertex moves, so no midpoint depends on list order. Here mark1
// counts the edges added, mark2 holds one bit per axis to pin at zero, and tmp.p points to the
// vertex's slot in sums.
void em_vertices_smooth_once(bContext *C)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return;
  }
  int selected = 0;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    selected += (eve->select & EM_SELECT) ? 1 : 0;
  }
  if (selected == 0) {
    return;
  }
  float(*sums)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(selected), "vertsmooth"));
  if (!sums) {
    return;
  }
  int next = 0;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (eve->select & EM_SELECT) {
      // The condition matches the counting loop above, so next never runs past the slots
      // allocated.
      eve->tmp.p = sums[next++];
      eve->mark1 = 0;
      eve->mark2 = 0;
    }
  }
  for (ModifierData *md = first<ModifierData>(obedit->modifiers); md; md = md->next) {
    if (md->type != MODIFIER_TYPE_MIRROR) {
      continue;
    }
    const auto *mmd = reinterpret_cast<const MirrorModifierData *>(md);
    // The axis is used both as an index into co and as a shift, so values outside 0 to 2 are
    // skipped. Closeness to the mirror plane is judged before smoothing moves the vertex.
    if (!(mmd->flag & MOD_MIR_CLIPPING) || mmd->axis < 0 || mmd->axis > 2) {
      continue;
    }
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if ((eve->select & EM_SELECT) && std::fabs(eve->co[mmd->axis]) < mmd->tolerance) {
        eve->mark2 |= (unsigned char)(1 << mmd->axis);
      }
    }
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (!((eed->v1->select | eed->v2->select) & EM_SELECT)) {
      continue;
    }
    float mid[3];
    QVI_v3_midpoint(mid, eed->v1->co, eed->v2->co);
    for (EditMeshVert *end : {eed->v1, eed->v2}) {
      // The cap keeps the counter from wrapping. The sum stops growing together with the count, so
      // the average still holds for the edges taken.
      if ((end->select & EM_SELECT) && end->mark1 < 255) {
        QVI_v3_add(static_cast<float *>(end->tmp.p), static_cast<float *>(end->tmp.p), mid);
        end->mark1++;
      }
    }
  }
  const Mesh *me = static_cast<const Mesh *>(obedit->data);
  const bool mirror = (me->editflag & ME_EDIT_MIRROR_X) != 0;
  int index = 0;
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next, index++) {
    // A selected vertex without edges has no midpoints. Skipping it also avoids dividing by zero
    // below.
    if (!(eve->select & EM_SELECT) || eve->mark1 == 0) {
      continue;
    }
    // The lookup is given the vertex's coordinates, so it must come before they change.
    EditMeshVert *partner =
        mirror ? ED_editmesh_mirror_vert(obedit, em, eve, eve->co, index) : nullptr;
    const float *sum = static_cast<const float *>(eve->tmp.p);
    // For a vertex at x = 0 with neighbours at 2 and 4, the midpoints 1 and 2 sum to 3. With two
    // edges share is 0.25, so the new x is 0.5 * 0 + 0.25 * 3 = 0.75.
    const float share = 0.5f / float(eve->mark1);
    for (int k = 0; k < 3; k++) {
      eve->co[k] = 0.5f * eve->co[k] + share * sum[k];
      if (eve->mark2 & (1 << k)) {
        eve->co[k] = 0.0f;
      }
    }
    // A vertex that is its own partner must be left out, or its x would just change sign.
    if (partner && partner != eve) {
      partner->co[0] = -eve->co[0];
      partner->co[1] = eve->co[1];
      partner->co[2] = eve->co[2];
    }
  }
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (eve->select & EM_SELECT) {
      // The slots lie inside sums, so the pointers are cleared before the block is freed.
      eve->tmp.p = nullptr;
    }
  }
  MEM_free_block(sums);
  if (mirror) {
    ED_mesh_mirror_end();
  }
  EM_normals_recompute(em);
}

/* ---- Operators ---- */

namespace
{

int hide_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  EM_hide_mesh(em, RNA_boolean_get(op->ptr, "unselected"));
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

int reveal_exec(bContext *C, wmOperator *)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  EM_reveal_mesh(em);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

// Shared by seam and sharp marking; the member pointer selects which edge field is written.
// Selected edges that are hidden are left as they are.
int edge_mark(bContext *C, wmOperator *op, short draw_bit, unsigned char EditMeshEdge::*mark)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  const bool clear = RNA_boolean_get(op->ptr, "clear") != 0;
  if (!clear) {
    // Turns on the display bit when marking. Clearing leaves it on, since other edges may still
    // carry the mark.
    static_cast<Mesh *>(obedit->data)->drawflag |= draw_bit;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (!edge_hidden(eed) && (eed->select & EM_SELECT)) {
      eed->*mark = clear ? 0 : 1;
    }
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int mark_seam_exec(bContext *C, wmOperator *op)
{
  return edge_mark(C, op, ME_DRAW_SEAMS, &EditMeshEdge::seam);
}

int mark_sharp_exec(bContext *C, wmOperator *op)
{
  return edge_mark(C, op, ME_DRAW_SHARP, &EditMeshEdge::sharp);
}

int vertices_smooth_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  int repeat = RNA_int_get(op->ptr, "repeat");
  repeat = repeat < 1 ? 1 : repeat;
  // Every pass starts from the positions the previous one left, so repeats add up.
  for (int i = 0; i < repeat; i++) {
    em_vertices_smooth_once(C);
  }
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int flip_normals_exec(bContext *C, wmOperator *)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    if (efa->select & EM_SELECT) {
      EM_face_flip(em, efa);
    }
  }
  // EM_face_flip renews only the normal of the face it turns, so the mesh-wide update runs once
  // after the loop.
  EM_normals_recompute(em);
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

int solidify_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  // Taken before the extrusion, so that putting the mesh back undoes both the extrusion and the
  // thickness step.
  void *guard = EM_finite_guard_begin(em);
  float nor[3] = {0.0f, 0.0f, 1.0f};
  if (EM_extrude_by_flag(obedit, em, EM_SELECT, nor, 1) == EM_EXTRUDE_OUT_OF_MEMORY) {
    // With OPERATOR_CANCELLED the guard skips the coordinate check and just frees the snapshot.
    EM_finite_guard_end(guard, em, op->reports, OPERATOR_CANCELLED);
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "Out of memory for the extrusion, nothing was solidified");
    return OPERATOR_CANCELLED;
  }
  EM_solidify(em, RNA_float_get(op->ptr, "thickness"));
  EM_normals_recompute(em);
  mesh_tool_changed(C, obedit);
  // Checks the finished coordinates and frees the snapshot. If any are inf or NaN and the mesh can
  // be put back, the result turns into OPERATOR_CANCELLED.
  return EM_finite_guard_end(guard, em, op->reports, OPERATOR_FINISHED);
}

int normals_make_consistent_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  EM_normals_make_consistent(em, RNA_boolean_get(op->ptr, "inside"), 1);
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

} // namespace

void MESH_OT_hide(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Hide Selection", "MESH_OT_hide",
                  "Hide (un)selected vertices, edges or faces", hide_exec);
  // The identifier has to match the string hide_exec reads; the value becomes the swap argument of
  // EM_hide_mesh.
  RNA_def_boolean_prop(ot->props_struct, "unselected", 0, "Unselected",
                       "Hide unselected rather than selected.");
}

void MESH_OT_reveal(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Reveal Hidden", "MESH_OT_reveal",
                  "Reveal all hidden vertices, edges and faces", reveal_exec);
}

void MESH_OT_mark_seam(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Mark Seam", "MESH_OT_mark_seam", "(un)mark selected edges as a seam",
                  mark_seam_exec);
  RNA_def_boolean_prop(ot->props_struct, "clear", 0, "Clear", "");
}

void MESH_OT_mark_sharp(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Mark Sharp", "MESH_OT_mark_sharp", "(un)mark selected edges as sharp",
                  mark_sharp_exec);
  RNA_def_boolean_prop(ot->props_struct, "clear", 0, "Clear", "");
}

void MESH_OT_vertices_smooth(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Smooth Vertex", "MESH_OT_vertices_smooth",
                  "Flatten angles of selected vertices", vertices_smooth_exec);
  RNA_def_int_prop(ot->props_struct, "repeat", 1, 1, 100, "Smooth Iterations", "", 1, 100);
}

void MESH_OT_flip_normals(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Flip Normals", "MESH_OT_flip_normals",
                  "Toggle the direction of selected face's vertex and face normals",
                  flip_normals_exec);
}

void MESH_OT_solidify(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Solidify", "MESH_OT_solidify",
                  "Create a solid skin by extruding, compensating for sharp angles",
                  solidify_exec);
  // The hard limits span the whole float range while the interface stays within -10 to 10. Values
  // set outside the interface can therefore be large enough to overflow coordinates, which is why
  // solidify_exec holds a guard.
  PropertyRNA *prop = RNA_def_float_prop(ot->props_struct, "thickness", 0.01f, -FLT_MAX, FLT_MAX,
                                         "Thickness", "", -10.0f, 10.0f);
  RNA_def_property_ui_range(prop, -10.0, 10.0, 0.1, 4);
}

void MESH_OT_normals_make_consistent(wmOperatorType *ot)
{
  mesh_tool_define(ot, "Make Normals Consistent", "MESH_OT_normals_make_consistent",
                  "Flip all selected vertex and face normals in a consistent direction",
                  normals_make_consistent_exec);
  // Off turns each start face away from the origin, on turns it toward the origin.
  RNA_def_boolean_prop(ot->props_struct, "inside", 0, "Inside", "");
}
