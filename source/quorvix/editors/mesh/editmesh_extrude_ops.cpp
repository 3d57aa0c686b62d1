/* The operators that grow geometry out of the selection: one extrusion of a chosen kind, split,
 * repeated extrusion along the view, and spin and screw about an axis through the 3D cursor. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_report.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"
#include "WM_cursors.h"
#include "WM_notifier_api.h"
#include "WM_types.h"

#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <cmath>
#include <cstdio>

namespace
{

/* ToolSettings.editbutflag */
constexpr int EDIT_OPT_CLOCKWISE = 1;
// em_spin looks at this bit only when it extrudes: one duplicate of the selection is then made
// before the first step. With dupli the bit has no effect.
constexpr int EDIT_OPT_KEEP_SOURCE = 2;

// The values start at 1 so that 0 can stand for no kind, which mesh_extrude_exec refuses. They
// must stay consecutive, because extrude_kind_list counts from EXTRUDE_REGION to EXTRUDE_VERTS.
enum ExtrudeKind { EXTRUDE_REGION = 1, EXTRUDE_FACES = 2, EXTRUDE_EDGES = 3, EXTRUDE_VERTS = 4 };

// Registered as the full item list of the "type" property, and also the source from which
// extrude_kind_list copies items by value. A new kind therefore needs a row here, and the zero row
// must stay last as the end mark.
const EnumPropertyItem extrude_kind_items[] = {
    {EXTRUDE_REGION, "REGION", 0, "Region", ""},
    {EXTRUDE_FACES, "FACES", 0, "Individual Faces", ""},
    {EXTRUDE_EDGES, "EDGES", 0, "Only Edges", ""},
    {EXTRUDE_VERTS, "VERTS", 0, "Only Vertices", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Gives null for no object, an object of another type or one without data, and passes on a null
// edit_mesh as it is, so a caller has one pointer to test.
EditMesh *edit_mesh_of(Object *obedit)
{
  return obedit && obedit->type == OB_MESH && obedit->data
             ? static_cast<Mesh *>(obedit->data)->edit_mesh
             : nullptr;
}

// Without a scene or tool settings both options count as off.
int edit_options(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  return scene && scene->toolsettings ? scene->toolsettings->editbutflag : 0;
}

// Tags the mesh data, not the object, for re-evaluation. obedit must not be null, so callers get
// here only after edit_mesh_of has given them a mesh.
void data_recalc_tag(Object *obedit)
{
  DAG_tag_id_and_flush(static_cast<ID *>(obedit->data), OB_RECALC_DATA);
}

// To be called after an edit that stays in the mesh, including a run that was cut short but kept
// its finished steps. A cancelled run returns without it.
void geometry_changed(bContext *C, Object *obedit)
{
  data_recalc_tag(obedit);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data);
}

/* ---- Extrude ---- */

/* What the selection can be extruded as, in the select mode's terms. */
EnumPropertyItem *extrude_kind_list(bContext *C, PointerRNA *, int *free)
{
  // A null context is accepted and handled like a context without an edit mesh: the list then
  // holds all four kinds.
  EditMesh *em = C ? edit_mesh_of(CTX_get_edit_object(C)) : nullptr;
  EnumPropertyItem *items = nullptr;
  int count = 0;
  const auto add = [&](int kind) {
    RNA_enum_item_append_by_value(&items, &count, extrude_kind_items, kind);
  };
  if (!em) {
    for (int kind = EXTRUDE_REGION; kind <= EXTRUDE_VERTS; kind++) {
      add(kind);
    }
  }
  else {
    // The selection totals read below are only as good as the last update, so they are refreshed
    // before any decision.
    EM_counts_update(em);
    /* Region and individual faces need selected faces, the other kinds what the mode shows. */
    const bool vertex_mode = (em->selectmode & SCE_SELECT_VERTEX) != 0;
    // With several select modes on at once, vertex mode wins over edge mode and edge mode over
    // face mode, so the two flags are never both true.
    const bool edge_mode = !vertex_mode && (em->selectmode & SCE_SELECT_EDGE);
    const int shown = vertex_mode ? em->totvertsel : edge_mode ? em->totedgesel : em->totfacesel;
    // In vertex or edge mode, a single selected element or a selection without a full face cannot
    // be extruded as a region. Two vertices joined by an edge give shown = 2 and totfacesel = 0,
    // so only edges and vertices are offered.
    const bool only_loose = vertex_mode || edge_mode ? shown == 1 || em->totfacesel == 0 : false;
    // Vertices without a selected edge between them leave vertex extrusion as the one choice. It
    // is tested before only_loose, which is also true for them and would offer edges.
    if (vertex_mode && shown > 0 && (shown == 1 || em->totedgesel == 0)) {
      add(EXTRUDE_VERTS);
    }
    else if (shown > 0 && only_loose) {
      add(EXTRUDE_EDGES);
      if (vertex_mode) {
        add(EXTRUDE_VERTS);
      }
    }
    else if (shown > 0) {
      // Four selected vertices of one quad in vertex mode end here: region, edges and vertices are
      // offered, but not individual faces, since for a single face that needs totfacesel above 1.
      add(EXTRUDE_REGION);
      if (em->totfacesel > 1) {
        add(EXTRUDE_FACES);
      }
      if (vertex_mode || edge_mode) {
        add(EXTRUDE_EDGES);
      }
      if (vertex_mode) {
        add(EXTRUDE_VERTS);
      }
    }
  }
  // With an edit mesh but nothing selected no add ran, so there is no array to terminate and none
  // for the caller to free.
  if (!items) {
    *free = 0;
    return nullptr;
  }
  // The list is closed only after the last append. From here on the array belongs to the caller,
  // which free = 1 tells it.
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

// Runs the one extrusion that "type" names. Running out of memory cancels without tagging the
// mesh; the other outcomes tag it and finish.
int mesh_extrude_exec(bContext *C, wmOperator *op)
{
  Object *obedit = CTX_get_edit_object(C);
  EditMesh *em = edit_mesh_of(obedit);
  const int kind = RNA_enum_get(op->ptr, "type");
  if (!em || kind <= 0) {
    return OPERATOR_CANCELLED;
  }
  float nor[3];
  char moved;
  switch (kind) {
    case EXTRUDE_REGION: moved = EM_extrude_by_flag(obedit, em, EM_SELECT, nor, 0); break;
    case EXTRUDE_VERTS: moved = EM_extrude_verts_individual(em, EM_SELECT); break;
    case EXTRUDE_EDGES: moved = EM_extrude_edges_individual(em, EM_SELECT, nor); break;
    // The individual faces kind has no case of its own, so any positive value other than the three
    // above is extruded this way too.
    default: moved = EM_extrude_faces_individual(em); break;
  }
  // This code is tested before the zero test below, because it is a result of its own and not a
  // count of what was extruded.
  if (moved == EM_EXTRUDE_OUT_OF_MEMORY) {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "Out of memory for the extrusion, nothing was extruded");
    return OPERATOR_CANCELLED;
  }
  EM_counts_update(em);
  if (moved == 0) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Not a valid selection for extrude");
  }
  else {
    // The fgon flags are worked out again only when there is new geometry for them to cover.
    EM_fgon_flags_compute(em);
  }
  geometry_changed(C, obedit);
  return OPERATOR_FINISHED;
}

// The event is not used: the kind comes from the property alone, so invoking and executing give
// the same result.
int mesh_extrude_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  return mesh_extrude_exec(C, op);
}

// Turns the int answer of the editor's poll into the bool this operator type expects.
bool poll_editmesh(bContext *C)
{
  return ED_poll_editmesh(C) != 0;
}

// Used by spin and screw, whose invoke functions read the cursor and the view axes. Extrude repeat
// uses the plain mesh poll and tests for the view itself.
bool poll_editmesh_view3d(bContext *C)
{
  return ED_poll_editmesh_and_view3d(C) != 0;
}

/* ---- Split ---- */

int mesh_split_exec(bContext *C, wmOperator *op)
{
  Object *obedit = CTX_get_edit_object(C);
  EditMesh *em = edit_mesh_of(obedit);
  if (!em) {
    return OPERATOR_CANCELLED;
  }
  // The busy cursor covers all windows, so both ways out below have to switch it off again.
  WM_windows_busy_cursor(C, true);
  // The copy is made before anything is deleted, so a shortage of memory at this point costs no
  // geometry.
  if (!EM_duplicate_by_flag(em, EM_SELECT)) {
    WM_windows_busy_cursor(C, false);
    QKE_report_list_add(op->reports, RPT_ERROR, "Out of memory for the split, nothing was split");
    return OPERATOR_CANCELLED;
  }
  // Nothing in this function sets EM_TEMP_MARK: the delete relies on the duplication just above
  // having left that flag on what has to go, so no other call that touches the flag may come
  // between them.
  EM_delete_by_flag(em, EM_TEMP_MARK);
  EM_normals_recompute(em);
  WM_windows_busy_cursor(C, false);
  geometry_changed(C, obedit);
  return OPERATOR_FINISHED;
}

/* ---- Steps short of memory ---- */

/* A run of extrusion or duplication steps that ran short of memory: the failing step took itself
 * back, the steps before it (when changed says there were any) go with the snapshot of the mesh
 * taken first. Cancelled with the mesh as it was; finished with an error when the snapshot could
 * not be rebuilt either, the mesh then holding the steps done, so that it can be undone. */
int steps_out_of_memory(wmOperator *op, EditMesh *em, void *snapshot, bool changed,
                        const char *what)
{
  // The order of the tests matters. With changed false the snapshot is not looked at, which lets
  // callers pass null when the shortage came before the first step. The snapshot is never freed
  // here; it stays with the caller.
  if (!changed || (snapshot && mesh_undo_to_editmesh(snapshot, em))) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "Out of memory for the %s, the mesh is as it was", what);
    return OPERATOR_CANCELLED;
  }
  QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                "Out of memory for the %s part way, and for putting the mesh "
                                "back: it holds the steps done",
                                what);
  /* The report itself may find no memory. */
  std::fprintf(stderr,
               "Out of memory for the %s part way, and for putting the mesh back: it holds "
               "the steps done\n",
               what);
  // em_spin returns before its own recalculation when memory runs out, so a mesh that keeps its
  // finished steps gets normals and fgon flags here.
  EM_normals_recompute(em);
  EM_fgon_flags_compute(em);
  // Finished rather than cancelled is the signal by which both callers know that the mesh did
  // change and has to be tagged.
  return OPERATOR_FINISHED;
}

/* ---- Extrude repeat ---- */

int mesh_extrude_repeat_exec(bContext *C, wmOperator *op)
{
  Object *obedit = CTX_get_edit_object(C);
  EditMesh *em = edit_mesh_of(obedit);
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  if (!em) {
    return OPERATOR_CANCELLED;
  }
  // The operator's poll asks only for an edit mesh, so the 3D view can be absent at this point.
  if (!rv3d) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Extrude repeat needs a 3D view");
    return OPERATOR_CANCELLED;
  }
  const int steps = RNA_int_get(op->ptr, "steps");
  const float offset = RNA_float_get(op->ptr, "offset");

  float step[3];
  // Normalizing first makes the step exactly offset long in world space, whatever the zoom does to
  // the length of this matrix row.
  QVI_v3_normalize_to(step, rv3d->persinv[2]);
  QVI_v3_scale(step, step, offset);
  float bmat[3][3], imat[3][3];
  // Only the 3x3 part is taken, because the step is a direction and must not pick up the object's
  // position. With an offset of 2 and an object scaled by 2, the step becomes 1 in object space,
  // which is 2 again on screen.
  QVI_m3_from_m4(bmat, obedit->obmat);
  QVI_m3_invert(imat, bmat);
  QVI_m3_transform_v3(imat, step);

  /* One step takes itself back short of memory; more need the mesh as it was first. */
  void *snapshot = steps > 1 ? mesh_undo_from_editmesh(em) : nullptr;
  // Without a snapshot a later failure could not be taken back, so a run of several steps is
  // refused before it starts.
  if (steps > 1 && !snapshot) {
    return steps_out_of_memory(op, em, nullptr, false, "extrusion");
  }
  int result = OPERATOR_FINISHED;
  // With steps at 0 neither the snapshot nor the loop runs, and the operator still finishes.
  for (int a = 0; a < steps; a++) {
    float nor[3];
    if (EM_extrude_by_flag(obedit, em, EM_SELECT, nor, 0) == EM_EXTRUDE_OUT_OF_MEMORY) {
      // A failure at a = 0 comes before any step has changed the mesh, so nothing needs restoring.
      // That covers the single step too, for which no snapshot was taken.
      result = steps_out_of_memory(op, em, snapshot, a > 0, "extrusion");
      break;
    }
    // The next pass extrudes what is selected after this move, so the distances add up: 10 steps
    // with an offset of 2 put the last ring 20 units from the start.
    EM_translate_by_flag(em, EM_SELECT, step);
  }
  if (snapshot) {
    mesh_undo_free(snapshot);
  }
  // A cancelled run has left the mesh as it was and needs no tagging. A run that kept part of its
  // steps goes on to the lines below.
  if (!(result & OPERATOR_FINISHED)) {
    return result;
  }
  EM_normals_recompute(em);
  EM_fgon_flags_compute(em);
  geometry_changed(C, obedit);
  return result;
}

/* ---- Spin and screw ---- */

enum SpinResult { SPIN_DONE, SPIN_NOTHING_SELECTED, SPIN_OUT_OF_MEMORY };

/* steps rotations by degrees / steps about "axis" through "center" (both in world space), each
 * after an extrusion or with dupli after a duplication of the selection; offset (object space,
 * may be null) turns with every step and moves the selection after each rotation. Short of
 * memory r_changed tells whether steps before the refused one changed the mesh. */
SpinResult em_spin(wmOperator *op, bContext *C, float offset[3], int steps, float degrees,
                   bool dupli, bool *r_changed)
{
  *r_changed = false;
  Object *obedit = CTX_get_edit_object(C);
  EditMesh *em = edit_mesh_of(obedit);
  if (!em) {
    return SPIN_NOTHING_SELECTED;
  }
  const int options = edit_options(C);

  float bmat[3][3], imat[3][3];
  QVI_m3_from_m4(bmat, obedit->obmat);
  QVI_m3_invert(imat, bmat);
  float center[3];
  RNA_float_get_array(op->ptr, "center", center);
  // Brings the center into object space, where the vertices lie: first the object's position comes
  // off, then the inverse 3x3 is applied. For an object at x = 10 with scale 2, a cursor at x = 14
  // gives 4 and then 2.
  QVI_v3_sub(center, center, obedit->obmat[3]);
  QVI_m3_transform_v3(imat, center);

  float step_mat[3][3];
  QVI_m3_identity(step_mat);
  // Guards the division by steps. With no steps the matrix stays the identity and the loop below
  // does not run.
  if (steps > 0) {
    // This is half the angle of one step, as a quaternion needs it: 90 degrees in 9 steps is 10
    // degrees a step, and 90 * pi / 360 / 9 is 5 degrees in radians.
    float phi = float(double(degrees) * M_PI / 360.0 / steps);
    if (options & EDIT_OPT_CLOCKWISE) {
      phi = -phi;
    }
    float axis[3];
    RNA_float_get_array(op->ptr, "axis", axis);
    // The property can be set to a vector of any length, and the quaternion below is a pure
    // rotation only for an axis of length 1.
    QVI_v3_normalize(axis);
    const float q[4] = {std::cos(phi), axis[0] * std::sin(phi), axis[1] * std::sin(phi),
                        axis[2] * std::sin(phi)};
    float turn[3][3];
    QVI_quat_to_m3(turn, q);
    /* Into world space, turned there, and back. */
    QVI_m3_mul_chain(step_mat, bmat, turn, imat);
  }

  if (!dupli && (options & EDIT_OPT_KEEP_SOURCE)) {
    // A failure here leaves *r_changed false, so the caller reports the mesh as untouched and does
    // not restore the snapshot.
    if (!EM_duplicate_by_flag(em, EM_SELECT)) {
      return SPIN_OUT_OF_MEMORY;
    }
    *r_changed = true;
  }
  for (int a = 0; a < steps; a++) {
    if (dupli) {
      if (!EM_duplicate_by_flag(em, EM_SELECT)) {
        return SPIN_OUT_OF_MEMORY;
      }
    }
    else {
      float nor[3] = {0.0f, 0.0f, 0.0f};
      const char extruded = EM_extrude_by_flag(obedit, em, EM_SELECT, nor, 0);
      if (extruded == EM_EXTRUDE_OUT_OF_MEMORY) {
        return SPIN_OUT_OF_MEMORY;
      }
      /* Nothing extrudable means nothing is selected: there is nothing to take back. */
      if (!extruded) {
        return SPIN_NOTHING_SELECTED;
      }
    }
    *r_changed = true;
    // Center and matrix are both in object space by now. The matrix covers one step only, and the
    // turns add up because each pass starts from the selection the last one left.
    EM_rotate_by_flag(em, EM_SELECT, center, step_mat);
    if (offset) {
      // The offset is turned in place, so the caller's array is changed by the call. It has to
      // turn along with the selection, or a part of it across the axis would keep pointing in the
      // first step's direction.
      QVI_m3_transform_v3(step_mat, offset);
      EM_translate_by_flag(em, EM_SELECT, offset);
    }
  }
  EM_normals_recompute(em);
  EM_fgon_flags_compute(em);
  // Reached only when all steps succeeded; the notifier is left to spin_finish.
  data_recalc_tag(obedit);
  return SPIN_DONE;
}

/* The end of spin and screw: guard is the snapshot taken before (null only short of memory). */
int spin_finish(bContext *C, wmOperator *op, EditMesh *em, void *guard, SpinResult result,
                bool changed, const char *what)
{
  // Each of the three results gives up the guard exactly once: here by freeing it after the
  // restore has read it, in the other two by handing it to EM_finite_guard_end.
  if (result == SPIN_OUT_OF_MEMORY) {
    const int ret = steps_out_of_memory(op, em, guard, changed, what);
    if (ret & OPERATOR_FINISHED) {
      geometry_changed(C, CTX_get_edit_object(C));
    }
    if (guard) {
      mesh_undo_free(guard);
    }
    return ret;
  }
  if (result == SPIN_NOTHING_SELECTED) {
    // em can be null here, because mesh_spin_exec leaves the test for a missing edit mesh to
    // em_spin, which answers with this result.
    EM_finite_guard_end(guard, em, op->reports, OPERATOR_CANCELLED);
    QKE_report_list_add(op->reports, RPT_ERROR, "No valid vertices are selected");
    return OPERATOR_CANCELLED;
  }
  geometry_changed(C, CTX_get_edit_object(C));
  // What the operator returns is the guard's answer for a finished run, not a fixed value.
  return EM_finite_guard_end(guard, em, op->reports, OPERATOR_FINISHED);
}

/* "center" from the 3D cursor and "axis" from row of the view's inverse view matrix. */
bool spin_props_from_view(bContext *C, wmOperator *op, int row)
{
  Scene *scene = CTX_get_scene(C);
  RegionView3D *rv3d = ED_view3d_context_region_view(C);
  // Both sources are checked before either property is written, so a failure leaves the two as
  // they were.
  if (!scene || !rv3d) {
    return false;
  }
  RNA_float_set_array(op->ptr, "center", ED_view3d_cursor_location(scene, CTX_get_view3d_space(C)));
  // The rows of this matrix are the view's axes in world space. Spin asks for row 2, the axis
  // along the line of sight, and screw for row 1, the view's upward axis.
  RNA_float_set_array(op->ptr, "axis", rv3d->viewinv[row]);
  return true;
}

// Works from the stored properties alone, so it can be repeated without looking at the view again.
int mesh_spin_exec(bContext *C, wmOperator *op)
{
  EditMesh *em = edit_mesh_of(CTX_get_edit_object(C));
  void *guard = EM_finite_guard_begin(em);
  // A null guard means a shortage of memory only when there was a mesh to guard.
  if (em && !guard) {
    return steps_out_of_memory(op, em, nullptr, false, "spin");
  }
  bool changed = false;
  const SpinResult result =
      em_spin(op, C, nullptr, RNA_int_get(op->ptr, "steps"), RNA_float_get(op->ptr, "degrees"),
              RNA_boolean_get(op->ptr, "dupli") != 0, &changed);
  return spin_finish(C, op, em, guard, result, changed, "spin");
}

// Overwrites "center" and "axis" with the present cursor and view, then runs the same code as a
// direct execution.
int mesh_spin_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!spin_props_from_view(C, op, 2)) {
    return OPERATOR_CANCELLED;
  }
  return mesh_spin_exec(C, op);
}

// Checks that the selection is one open chain, takes the advance per step from the chain's two
// ends and leaves the rest to em_spin. The chain's span is thus the pitch of one turn.
int mesh_screw_exec(bContext *C, wmOperator *op)
{
  Object *obedit = CTX_get_edit_object(C);
  EditMesh *em = edit_mesh_of(obedit);
  if (!em) {
    return OPERATOR_CANCELLED;
  }
  const int steps = RNA_int_get(op->ptr, "steps");
  const int turns = RNA_int_get(op->ptr, "turns");
  // steps divides the chain's span further down, so zero has to be refused first.
  if (steps <= 0) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Screw needs at least one step");
    return OPERATOR_CANCELLED;
  }
  // Both factors may go up to INT_MAX, so the product is formed in 64 bits and compared before it
  // is narrowed to the int em_spin takes.
  const int64_t total_steps = int64_t(turns) * steps;
  if (total_steps > INT_MAX) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Too many screw steps");
    return OPERATOR_CANCELLED;
  }

  /* The selected edges must form one open chain: exactly two vertices end one edge. */
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->mark1 = 0;
  }
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    if ((eed->v1->select & EM_SELECT) && (eed->v2->select & EM_SELECT)) {
      for (EditMeshVert *end : {eed->v1, eed->v2}) {
        // The count stops at 2, since only an end (1) has to be told from an inner vertex (2 or
        // more). A chain A-B-C gives 1, 2, 1, so A and C are the ends; a closed ring gives 2
        // throughout and has none.
        if (end->mark1 < 2) {
          end->mark1++;
        }
      }
    }
  }
  EditMeshVert *start = nullptr, *end = nullptr;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    if (eve->mark1 != 1) {
      continue;
    }
    if (!start) {
      start = eve;
    }
    else if (!end) {
      end = eve;
    }
    else {
      // A third end means a branch or a second chain. Clearing both pointers sends this case to
      // the same error as a selection without ends.
      start = end = nullptr;
      break;
    }
  }
  if (!start || !end) {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "You have to select a string of connected vertices too");
    return OPERATOR_CANCELLED;
  }

  float advance[3];
  QVI_v3_sub(advance, start->co, end->co);
  QVI_v3_scale(advance, advance, 1.0f / float(steps));
  // Which end became start depends on the order of the vertex list, so the sign of the advance is
  // arbitrary until this test makes it never point along obmat[2].
  if (QVI_v3_dot(advance, obedit->obmat[2]) > 0.0f) {
    QVI_v3_scale(advance, advance, -1.0f);
  }
  // Taken only after the selection has passed, so the early returns above have no guard to
  // release.
  void *guard = EM_finite_guard_begin(em);
  if (!guard) {
    return steps_out_of_memory(op, em, nullptr, false, "screw");
  }
  bool changed = false;
  // With 9 steps and 2 turns this asks for 18 steps over 720 degrees, 40 degrees each. Every step
  // advances a ninth of the span, so each full turn climbs the span once.
  const SpinResult result =
      em_spin(op, C, advance, int(total_steps), 360.0f * float(turns), false, &changed);
  return spin_finish(C, op, em, guard, result, changed, "screw");
}

int mesh_screw_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!spin_props_from_view(C, op, 1)) {
    return OPERATOR_CANCELLED;
  }
  return mesh_screw_exec(C, op);
}

// Shared by spin and screw, because em_spin and spin_props_from_view look the two properties up by
// these names.
void spin_axis_props_define(wmOperatorType *ot)
{
  RNA_def_float_xyz_prop(ot->props_struct, "center", 3, nullptr, -FLT_MAX, FLT_MAX, "Center",
                         "Center in global view space", -FLT_MAX, FLT_MAX);
  RNA_def_float_xyz_prop(ot->props_struct, "axis", 3, nullptr, -1.0f, 1.0f, "Axis",
                         "Axis in global view space", -FLT_MAX, FLT_MAX);
}

} // namespace

void MESH_OT_extrude(wmOperatorType *ot)
{
  ot->ui_name = "Extrude";
  ot->idname = "MESH_OT_extrude";
  ot->tip = "Extrude selected vertices, edges or faces";
  ot->on_exec = mesh_extrude_exec;
  ot->on_invoke = mesh_extrude_invoke;
  ot->on_poll = poll_editmesh;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  PropertyRNA *prop =
      RNA_def_enum(ot->props_struct, "type", extrude_kind_items, EXTRUDE_REGION, "Type", "");
  RNA_def_property_add_flag(prop, PF_HIDDEN);
  // The static table is what the property is registered with; this callback narrows the choice to
  // what the current selection allows.
  RNA_def_enum_item_callback(prop, extrude_kind_list);
}

void MESH_OT_split(wmOperatorType *ot)
{
  ot->ui_name = "Split";
  ot->idname = "MESH_OT_split";
  ot->tip = "Split selected geometry into separate disconnected mesh";
  ot->on_exec = mesh_split_exec;
  ot->on_poll = poll_editmesh;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

// Has no invoke function: the direction is read from the view during execution and not stored in a
// property.
void MESH_OT_extrude_repeat(wmOperatorType *ot)
{
  ot->ui_name = "Extrude Repeat Mesh";
  ot->idname = "MESH_OT_extrude_repeat";
  ot->tip = "Extrude selected vertices, edges or faces repeatedly";
  ot->on_exec = mesh_extrude_repeat_exec;
  ot->on_poll = poll_editmesh;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_float_prop(ot->props_struct, "offset", 2.0f, 0.0f, 100.0f, "Offset", "", 0.0f, FLT_MAX);
  RNA_def_int_prop(ot->props_struct, "steps", 10, 0, 180, "Steps", "", 0, INT_MAX);
}

void MESH_OT_spin(wmOperatorType *ot)
{
  ot->ui_name = "Spin";
  ot->idname = "MESH_OT_spin";
  ot->tip = "Extrude selected vertices in a circle around the cursor in indicated viewport";
  ot->on_exec = mesh_spin_exec;
  ot->on_invoke = mesh_spin_invoke;
  ot->on_poll = poll_editmesh_view3d;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_int_prop(ot->props_struct, "steps", 9, 0, INT_MAX, "Steps", "Steps", 0, INT_MAX);
  RNA_def_boolean_prop(ot->props_struct, "dupli", 0, "Dupli", "Make Duplicates");
  RNA_def_float_prop(ot->props_struct, "degrees", 90.0f, -FLT_MAX, FLT_MAX, "Degrees", "Degrees",
                     -360.0f, 360.0f);
  spin_axis_props_define(ot);
}

// There is no "degrees" property here, since mesh_screw_exec derives the angle from "turns", and
// no "dupli", since it always extrudes.
void MESH_OT_screw(wmOperatorType *ot)
{
  ot->ui_name = "Screw";
  ot->idname = "MESH_OT_screw";
  ot->tip = "Extrude selected vertices in screw-shaped rotation around the cursor in indicated "
            "viewport";
  ot->on_exec = mesh_screw_exec;
  ot->on_invoke = mesh_screw_invoke;
  ot->on_poll = poll_editmesh_view3d;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_int_prop(ot->props_struct, "steps", 9, 0, INT_MAX, "Steps", "Steps", 0, 256);
  RNA_def_int_prop(ot->props_struct, "turns", 1, 0, INT_MAX, "Turns", "Turns", 0, 256);
  spin_axis_props_define(ot);
}
