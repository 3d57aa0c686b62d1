/* Ripping the mesh open along the selection towards the mouse, and deleting vertices, edges or
 * faces by method. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"
#include "mesh_tool_ops.h"
#include "HOOK_registry.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "QVI_editmesh_types.h"
#include "object_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <cmath>

// Rip picks the quad nearest the mouse, gives every selected vertex a duplicate linked through
// tmp.v, moves that quad and the faces marked by the face loop onto the duplicates, and then
// clears away what was left without a face. Its steps hand state on through tmp.v, mark1 and the
// select flags, so their order matters. Delete maps the chosen method to a fixed series of release
// passes, with faces going before edges and edges before vertices, because each kind points at the
// next. The hook table lets another module add transform properties to the rip operator when its
// type is set up.
ED_MeshOperatorHooks ED_mesh_operator_hooks;
HOOK_TABLE_BEGIN(ED_MeshOperatorHooks, ED_mesh_operator_hooks)
  HOOK_SLOT(transform_properties_define)
HOOK_TABLE_END(ED_mesh_operator_hooks)

namespace
{

template<typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}
template<typename T> T *last(const ListBase &list)
{
  return static_cast<T *>(list.last);
}

// Starting value for the nearest searches. The comparisons are strict, so a candidate this many
// pixels away or further is never picked.
constexpr float RIP_FAR = 1000000.0f;

// Clamping the parameter keeps the closest point on the segment itself. With a = (0,0), b = (10,0)
// and p = (13,4), a parameter of 1.3 becomes 1, the closest point is b, and the result is 5 rather
// than the 4 measured to the endless line.
float point_segment_distance(const float p[2], const float a[2], const float b[2])
{
  const float t = em_segment_param(p, a, b);
  const float c = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  const float dx = a[0] + c * (b[0] - a[0]) - p[0];
  const float dy = a[1] + c * (b[1] - a[1]) - p[1];
  return std::sqrt(dx * dx + dy * dy);
}

// Meaningful only after rip_invoke has filled tmp.v for the whole vertex list; null means the
// vertex was not selected and stays shared by both sides of the rip.
EditMeshVert *duplicate_of(const EditMeshVert *eve)
{
  return eve->tmp.v;
}

/* Corners with a duplicate take it; the sides are rebuilt between the new corners. */
void face_onto_duplicates(EditMesh *em, EditMeshFace *efa)
{
  // Pointers to the face's own fields let the loops replace corners and sides in place. A triangle
  // has a count of 3, so its fourth fields are left alone.
  EditMeshVert **corners[4] = {&efa->v1, &efa->v2, &efa->v3, &efa->v4};
  const int count = em_face_corner_count(efa);
  for (int i = 0; i < count; i++) {
    if (EditMeshVert *dup = duplicate_of(*corners[i])) {
      *corners[i] = dup;
    }
  }
  // Runs after all corners are replaced, as each side needs both of its final ends; the modulo
  // closes the ring, so side 3 of a quad joins corner 3 to corner 0. The old side is passed along
  // as the example for the new one.
  EditMeshEdge **edges[4] = {&efa->e1, &efa->e2, &efa->e3, &efa->e4};
  for (int i = 0; i < count; i++) {
    *edges[i] = EM_edge_create(em, *corners[i], *corners[(i + 1) % count], *edges[i]);
  }
  // Takes the face out of the mark1 == 1 set that rip_invoke scans, so it is handled once.
  efa->mark1 = 2;
}

bool face_has_duplicated_corner(const EditMeshFace *efa)
{
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    if (duplicate_of(em_face_vert(efa, i))) {
      return true;
    }
  }
  return false;
}

void release_face(EditMesh *em, EditMeshFace *efa)
{
  QVI_list_unlink(&em->faces, efa);
  EM_face_release(em, efa);
}

void release_vert(EditMesh *em, EditMeshVert *eve)
{
  QVI_list_unlink(&em->verts, eve);
  EM_vert_release(em, eve);
}

void release_edge(EditMesh *em, EditMeshEdge *eed)
{
  EM_edge_detach(em, eed);
  EM_edge_release(em, eed);
}

int rip_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  ARegion *region = CTX_get_region(C);
  if (!obedit || !region || !region->regiondata) {
    return OPERATOR_CANCELLED;
  }
  auto *rv3d = static_cast<RegionView3D *>(region->regiondata);
  const float mouse[2] = {float(event->region_x), float(event->region_y)};

  // The checks below read select flags on faces, edges and vertices alike, so these are brought in
  // line with the select mode first.
  EM_selectmode_apply(em);
  float projection[4][4];
  ED_view3d_object_projection_matrix(rv3d, obedit, projection);

  EditMeshFace *rip = nullptr;
  float nearest = RIP_FAR;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    // Comes before the quad test, so a selected triangle cancels the rip too. Nothing has been
    // duplicated at this point, so returning needs no undoing.
    if (efa->select & EM_SELECT) {
      QKE_report_list_add(op->reports, RPT_ERROR,
                          "Can't perform ripping with faces selected this way");
      return OPERATOR_CANCELLED;
    }
    // Triangles and faces that don't touch the selection can't be the face to start from.
    if (!efa->v4 || !EM_face_any_vert_flag(efa, EM_SELECT)) {
      continue;
    }
    int selected_edges = 0;
    for (int i = 0; i < 4; i++) {
      selected_edges += (em_face_edge(efa, i)->select & EM_SELECT) ? 1 : 0;
    }
    // The choice of a seed edge further down relies on the ripped quad having at most one selected
    // side.
    if (selected_edges > 1) {
      QKE_report_list_add(op->reports, RPT_ERROR,
                          "Can't perform ripping with faces selected this way");
      return OPERATOR_CANCELLED;
    }
    float centre[2];
    ED_view3d_project_with_matrix(region, efa->cent, centre, projection);
    const float dist = std::hypot(centre[0] - mouse[0], centre[1] - mouse[1]);
    if (dist < nearest) {
      nearest = dist;
      rip = efa;
    }
  }
  if (!rip) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No proper selection or faces included");
    return OPERATOR_CANCELLED;
  }

  // Going from the tail backwards keeps vertices appended during the loop from being visited and
  // duplicated in turn. Selection moves to the duplicate, so from here on a selected vertex is a
  // duplicate and an original is known by its tmp.v.
  for (EditMeshVert *eve = last<EditMeshVert>(em->verts); eve; eve = eve->prev) {
    eve->tmp.v = nullptr;
    if (eve->select & EM_SELECT) {
      EditMeshVert *dup = EM_vert_create(em, eve->co, eve);
      eve->select &= ~EM_SELECT;
      dup->select |= EM_SELECT;
      eve->tmp.v = dup;
    }
  }

  // At most one of these four tests can hold. The seed is a side next to the selected one, so a
  // selected e4 gives e3, and the face loop starts across the selected side's neighbour.
  EditMeshEdge *seed = nullptr;
  if (rip->e1->select & EM_SELECT) {
    seed = rip->e2;
  }
  if (rip->e2->select & EM_SELECT) {
    seed = rip->e1;
  }
  if (rip->e3->select & EM_SELECT) {
    seed = rip->e2;
  }
  if (rip->e4->select & EM_SELECT) {
    seed = rip->e3;
  }
  // No side is selected, only corners: take the side nearest the mouse on screen among those that
  // touch a duplicated vertex.
  if (!seed) {
    float best = RIP_FAR;
    for (int i = 0; i < 4; i++) {
      EditMeshEdge *eed = em_face_edge(rip, i);
      if (!duplicate_of(eed->v1) && !duplicate_of(eed->v2)) {
        continue;
      }
      float a[2], b[2];
      ED_view3d_project_with_matrix(region, eed->v1->co, a, projection);
      ED_view3d_project_with_matrix(region, eed->v2->co, b, projection);
      const float dist = point_segment_distance(mouse, a, b);
      if (dist < best) {
        best = dist;
        seed = eed;
      }
    }
  }
  if (!seed) {
    /* Nothing is attached to the duplicates yet: give the originals their selection back. */
    for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      if (EditMeshVert *dup = eve->tmp.v) {
        eve->select |= EM_SELECT;
        eve->tmp.v = nullptr;
        // Only the duplicate is released, so the loop can still read the next pointer of the
        // original.
        release_vert(em, dup);
      }
    }
    QKE_report_list_add(op->reports, RPT_ERROR, "No proper edge found to start");
    return OPERATOR_CANCELLED;
  }

  // The faces to move are read afterwards from mark1 == 1, so this has to run before the
  // reassignment loop.
  EM_face_loop_select(em, seed, 2);

  for (EditMeshEdge *eed = last<EditMeshEdge>(em->edges); eed; eed = eed->prev) {
    eed->tmp.e = nullptr;
    EditMeshVert *a = duplicate_of(eed->v1), *b = duplicate_of(eed->v2);
    if (!a && !b) {
      continue;
    }
    // An end without a duplicate is kept. If only A of edge A-B was duplicated to A', the copy is
    // A'-B; if both were, it is A'-B'.
    EditMeshEdge *copy = EM_edge_create(em, a ? a : eed->v1, b ? b : eed->v2, eed);
    if (copy && (eed->select & EM_SELECT)) {
      // The selection passes from the old edge to its copy, and the old one also leaves the
      // selection history.
      EM_edge_select_flag_set(eed, 0);
      EM_selection_history_remove(em, eed);
      copy->select |= EM_SELECT;
    }
    eed->tmp.e = copy;
  }

  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = 0;
  }
  // The picked quad moves whatever its own mark says.
  face_onto_duplicates(em, rip);
  // Ends with a pass that changes nothing. Each moved face goes from mark 1 to 2, so the passes
  // can't go on forever.
  for (bool changed = true; changed;) {
    changed = false;
    for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      if (efa->mark1 == 1 && face_has_duplicated_corner(efa)) {
        face_onto_duplicates(em, efa);
        changed = true;
      }
    }
  }

  /* What no face uses any more and was duplicated or selected goes. */
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    eve->mark1 = 0;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    eed->mark1 = 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      em_face_edge(efa, i)->mark1 = 1;
    }
  }
  // Edges go first, because the survivors mark the vertices still in use. The touched test spares
  // loose edges elsewhere in the mesh: it accepts originals through tmp.v and duplicates through
  // their selection.
  for (EditMeshEdge *eed = last<EditMeshEdge>(em->edges), *prev; eed; eed = prev) {
    prev = eed->prev;
    const bool touched = duplicate_of(eed->v1) || duplicate_of(eed->v2) ||
                         ((eed->v1->select | eed->v2->select) & EM_SELECT);
    if (eed->mark1 == 0 && touched) {
      release_edge(em, eed);
    }
    else {
      eed->v1->mark1 = 1;
      eed->v2->mark1 = 1;
    }
  }
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts), *next; eve; eve = next) {
    next = eve->next;
    // A vertex no surviving edge uses goes only if it took part in the rip; unrelated lone
    // vertices stay.
    if (eve->mark1 == 0 && (duplicate_of(eve) || (eve->select & EM_SELECT))) {
      release_vert(em, eve);
    }
  }

  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

// No method has the value 0, since EM_delete_by_type ignores zero and negative types.
enum {
  DELETE_EDGE = 1,
  DELETE_FACE = 2,
  DELETE_ALL = 3,
  DELETE_EDGE_FACE = 4,
  DELETE_ONLY_FACE = 5,
  DELETE_EDGE_LOOP = 6,
  DELETE_VERT = 10,
};

const EnumPropertyItem delete_type_items[] = {
    {DELETE_VERT, "VERT", 0, "Vertices", ""},
    {DELETE_EDGE, "EDGE", 0, "Edges", ""},
    {DELETE_FACE, "FACE", 0, "Faces", ""},
    {DELETE_ALL, "ALL", 0, "All", ""},
    {DELETE_EDGE_FACE, "EDGE_FACE", 0, "Edges & Faces", ""},
    {DELETE_ONLY_FACE, "ONLY_FACE", 0, "Only Faces", ""},
    {DELETE_EDGE_LOOP, "EDGE_LOOP", 0, "Edge Loop", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

int face_selected_edges(const EditMeshFace *efa)
{
  int count = 0;
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    count += (em_face_edge(efa, i)->select & EM_SELECT) ? 1 : 0;
  }
  return count;
}

int face_selected_corners(const EditMeshFace *efa)
{
  int count = 0;
  for (int i = 0; i < em_face_corner_count(efa); i++) {
    count += (em_face_vert(efa, i)->select & EM_SELECT) ? 1 : 0;
  }
  return count;
}

// The next pointer is read before the test, as the face may be gone after it.
template<typename Pred> void release_faces_if(EditMesh *em, Pred pred)
{
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces), *next; efa; efa = next) {
    next = efa->next;
    if (pred(efa)) {
      release_face(em, efa);
    }
  }
}

template<typename Pred> void release_edges_if(EditMesh *em, Pred pred)
{
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges), *next; eed; eed = next) {
    next = eed->next;
    if (pred(eed)) {
      release_edge(em, eed);
    }
  }
}

void release_selected_verts(EditMesh *em)
{
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts), *next; eve; eve = next) {
    next = eve->next;
    if (eve->select & EM_SELECT) {
      release_vert(em, eve);
    }
  }
}

/* Faces with a selected edge, then the selected edges. */
void release_selected_edges_and_their_faces(EditMesh *em)
{
  release_faces_if(em, [](EditMeshFace *efa) { return face_selected_edges(efa) > 0; });
  release_edges_if(em, [](EditMeshEdge *eed) { return (eed->select & EM_SELECT) != 0; });
}

// Edge loops are handed to their own operator, whose result is returned as is; the other methods
// work directly on the edit mesh.
int delete_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  if (!obedit) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  if (type == DELETE_EDGE_LOOP) {
    return WM_operator_call_by_name(C, "MESH_OT_delete_edgeloop", WM_OP_EXEC_DEFAULT, nullptr);
  }
  EM_delete_by_type(obedit, em, op, type);
  mesh_tool_changed(C, obedit);
  return OPERATOR_FINISHED;
}

} // namespace

// Works from the select flags as they stand. An edge loop type removes nothing here and also skips
// the final recompute.
void EM_delete_by_type(Object * /*obedit*/, EditMesh *em, wmOperator * /*op*/, int type)
{
  if (!em || type <= 0) {
    return;
  }
  switch (type) {
    case DELETE_VERT:
      /* Faces go before the edges they name. */
      release_faces_if(em, [](EditMeshFace *efa) {
        return EM_face_any_vert_flag(efa, EM_SELECT) != 0;
      });
      release_edges_if(em, [](EditMeshEdge *eed) {
        return ((eed->v1->select | eed->v2->select) & EM_SELECT) != 0;
      });
      release_selected_verts(em);
      break;
    case DELETE_EDGE:
      release_selected_edges_and_their_faces(em);
      // Vertices still held by a remaining edge are deselected so that the next pass spares them.
      // In a chain A-B-C-D with A-B and B-C selected, C survives through C-D, while A and B are
      // released.
      for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
        eed->v1->select &= ~EM_SELECT;
        eed->v2->select &= ~EM_SELECT;
      }
      release_selected_verts(em);
      break;
    case DELETE_FACE: EM_delete_by_flag(em, EM_SELECT); break;
    case DELETE_ALL:
      em_face_list_release_all(em, &em->faces);
      em_edge_list_release_all(em, &em->edges);
      em_vert_list_release_all(em, &em->verts);
      // The selection list is emptied too, since the elements it could refer to have just been
      // released.
      QVI_list_free_links(&em->selected);
      break;
    case DELETE_EDGE_FACE:
      release_selected_edges_and_their_faces(em);
      // Also catches faces with no selected edge, such as a quad with two opposite corners
      // selected. Vertices are kept by this method.
      release_faces_if(em, [](EditMeshFace *efa) { return face_selected_corners(efa) > 1; });
      break;
    case DELETE_ONLY_FACE:
      release_faces_if(em, [](EditMeshFace *efa) { return (efa->select & EM_SELECT) != 0; });
      break;
    default: break;
  }
  // Removing faces or edges can leave the stored fgon flags out of date.
  if (type != DELETE_EDGE_LOOP) {
    EM_fgon_flags_compute(em);
  }
}

void MESH_OT_rip(wmOperatorType *ot)
{
  ot->ui_name = "Rip";
  ot->idname = "MESH_OT_rip";
  ot->tip = "Rip selection from mesh (quads only)";
  // There is only an invoke callback, as the rip needs the mouse position from the event.
  ot->on_invoke = rip_invoke;
  ot->on_poll = [](bContext *C) { return ED_poll_editmesh_and_view3d(C) != 0; };
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // The hook is optional and is looked at only here, so it must be filled before this function
  // runs for the properties to be added.
  if (ED_mesh_operator_hooks.transform_properties_define) {
    ED_mesh_operator_hooks.transform_properties_define(ot, ED_MESH_RIP_TRANSFORM_PROPERTIES);
  }
}

void MESH_OT_delete(wmOperatorType *ot)
{
  ot->ui_name = "Delete";
  ot->idname = "MESH_OT_delete";
  ot->tip = "Delete selected vertices, edges or faces";
  ot->on_exec = delete_exec;
  ot->on_invoke = WM_menu_invoke;
  ot->on_poll = mesh_tool_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // WM_menu_invoke builds its popup from menu_prop, and the chosen entry reaches delete_exec as
  // "type".
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", delete_type_items, DELETE_VERT, "Type",
                               "Method used for deleting mesh data");
}
