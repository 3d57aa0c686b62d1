/* Edge rings under the mouse: the one-click ring selection and the loop cut, which previews the
 * cut lines across the ring while the mouse moves and the wheel changes the cut count, and cuts
 * the ring on a click. */

#include "EM_editmesh.h"
#include "mesh_intern.h"
#include "mesh_tool_ops.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "ED_view3d.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <climits>
#include <cstring>

namespace
{

/* Drawn after the region's own drawing, in the view's matrices. */
constexpr int PREVIEW_DRAW_PHASE = 0;
// Each search copies this into a local first, because EM_nearest_edge_find takes the distance
// through a pointer.
constexpr int EDGE_SEARCH_PIXELS = 75;

// State of one run, held in op->customdata from ring_op_begin to ring_op_end and also handed to
// the draw callback as a raw pointer. It comes from a zeroed block with no constructor run, so
// members must be plain data for which zero is a valid start.
struct RingSelectData {
  ARegion *region;
  void *draw_handle;
  // Segments as pairs of xyz end points in the object's local space; preview_count of them are
  // filled and preview_room are allocated.
  float (*preview_lines)[2][3];
  int preview_count;
  int preview_room;
  ViewContext3D view;
  Object *object;
  EditMesh *edit_mesh;
  // Null while no edge is close enough to the mouse.
  EditMeshEdge *edge;
  int extend;
  int do_cut;
};

// The list head is untyped, so the caller must name the real element type; nothing checks it.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

void preview_free(RingSelectData *lcd)
{
  if (lcd->preview_lines) {
    MEM_free_block(lcd->preview_lines);
  }
  // All three fields are reset together: the draw callback then sees a count of zero, and the next
  // preview_add allocates afresh.
  lcd->preview_lines = nullptr;
  lcd->preview_count = 0;
  lcd->preview_room = 0;
}

/* False when the array cannot grow: the preview then shows the segments it has. */
bool preview_add(RingSelectData *lcd, const float a[3], const float b[3])
{
  // Room goes 0, 32, 64, 128 and so on, so the 33rd segment triggers the first reallocation. The
  // check on INT_MAX / 2 keeps the doubling from overflowing int.
  if (lcd->preview_count == lcd->preview_room) {
    if (lcd->preview_room > INT_MAX / 2) {
      return false;
    }
    const int room = lcd->preview_room ? lcd->preview_room * 2 : 32;
    const size_t bytes = sizeof(float[2][3]) * size_t(room);
    void *grown = lcd->preview_lines
                      ? MEM_reallocate_block(lcd->preview_lines, bytes)
                      : MEM_alloc_block(bytes, "edges" "source/quorvix/editors/mesh/loopcut" " ");
    if (!grown) {
      return false;
    }
    // Pointer and room are stored only once the allocation has succeeded, so a failure leaves both
    // fields as they were.
    lcd->preview_lines = static_cast<float(*)[2][3]>(grown);
    lcd->preview_room = room;
  }
  float(*seg)[3] = lcd->preview_lines[lcd->preview_count++];
  for (int c = 0; c < 3; c++) {
    seg[0][c] = a[c];
    seg[1][c] = b[c];
  }
  return true;
}

bool edge_hidden(const EditMeshEdge *eed)
{
  return eed->hide == 1;
}

/* The cut lines of count cuts across every visible quad of the marked ring. */
void preview_lines_build(RingSelectData *lcd, int count)
{
  EditMesh *em = lcd->edit_mesh;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    // A face without v4 is a triangle and has no opposite edge for a cut line to run to.
    if (efa->hide || !efa->v4) {
      continue;
    }
    const float *a, *b, *c, *d;
    // The pair a-b lies on the marked edge and c-d on the opposite one, both in the same direction
    // (v1 to v2 and v4 to v3). Reversing one of them would make the cut lines cross inside the
    // quad.
    if (efa->e1->mark2 && !edge_hidden(efa->e1) && !edge_hidden(efa->e3)) {
      a = efa->v1->co, b = efa->v2->co, c = efa->v4->co, d = efa->v3->co;
    }
    else if (efa->e2->mark2 && !edge_hidden(efa->e2) && !edge_hidden(efa->e4)) {
      a = efa->v2->co, b = efa->v3->co, c = efa->v1->co, d = efa->v4->co;
    }
    else {
      continue;
    }
    for (int k = 1; k <= count; k++) {
      // Dividing by count + 1 spaces the cuts evenly and leaves out both ends: three cuts give t =
      // 0.25, 0.5 and 0.75.
      const float t = float(k) / float(count + 1);
      float p[3], q[3];
      for (int i = 0; i < 3; i++) {
        p[i] = a[i] + t * (b[i] - a[i]);
        q[i] = c[i] + t * (d[i] - c[i]);
      }
      if (!preview_add(lcd, p, q)) {
        return;
      }
    }
  }
}

// Marks the ring through lcd->edge, then either builds preview lines (preview_cuts above zero and
// select zero) or changes the selection of the marked edges. Without an edge it returns before
// touching the old preview or the selection.
void ring_walk(RingSelectData *lcd, int preview_cuts, int select)
{
  EditMeshEdge *start = lcd->edge;
  if (!start) {
    return;
  }
  EditMesh *em = lcd->edit_mesh;
  preview_free(lcd);
  // This must come before the start edge's flag is read below. With extend off the ring therefore
  // ends up selected; with extend on, picking a ring whose start edge is already selected
  // deselects it.
  if (!lcd->extend) {
    EM_flag_clear_all(em, EM_SELECT);
  }
  em_edge_ring_mark(em, start);
  if (preview_cuts > 0 && !select) {
    preview_lines_build(lcd, preview_cuts);
    return;
  }
  /* Read once: the start edge is itself on the ring. */
  const int state = (start->select & EM_SELECT) ? 0 : 1;
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    if (eed->mark2) {
      EM_edge_select_flag_set(eed, state);
    }
  }
}

// The edge-less case is handled here because ring_walk returns early then and would leave stale
// lines on screen.
void ring_preview_update(RingSelectData *lcd, int preview_cuts)
{
  if (lcd->edge) {
    ring_walk(lcd, preview_cuts, 0);
  }
  else {
    preview_free(lcd);
  }
}

void redraw(RingSelectData *lcd)
{
  if (lcd->region) {
    ED_region_mark_redraw(lcd->region);
  }
}

// Selects the ring and, for the loop cut, subdivides it. Returns 0 only when the subdivision
// fails; having no edge counts as done. The caller still has to call ring_op_end in every case.
int ring_apply(bContext *C, wmOperator *op)
{
  auto *lcd = static_cast<RingSelectData *>(op->customdata);
  if (!lcd->edge) {
    return 1;
  }
  EditMesh *em = lcd->edit_mesh;
  // The selection has to be made first, since EM_subdivide_edges is told which edges to cut by the
  // EM_SELECT flag.
  ring_walk(lcd, 0, 1);
  Object *obedit = lcd->object;
  if (!lcd->do_cut) {
    EM_selectmode_flush(em);
    WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
    return 1;
  }
  const int cuts = RNA_int_get(op->ptr, "number_cuts");
  if (!EM_subdivide_edges(obedit, em, EM_SELECT, 0.0f, 0.0f, 0, cuts, SUBDIV_CORNER_PATH,
                          SUBDIV_SELECT_LOOPCUT)) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "Not enough memory to cut the loop with %d cuts", cuts);
    return 0;
  }
  // The result of a cut is a loop of edges, so face mode is dropped. Edge plus face becomes edge;
  // face alone is replaced by edge, because clearing its only bit would leave no mode at all.
  if (em->selectmode & SCE_SELECT_FACE) {
    if (em->selectmode == SCE_SELECT_FACE) {
      em->selectmode = SCE_SELECT_EDGE;
    }
    else {
      em->selectmode &= short(~SCE_SELECT_FACE);
    }
    if (Scene *scene = CTX_get_scene(C); scene && scene->toolsettings) {
      // The scene's tool settings hold their own copy of the mode and must agree with the mesh.
      scene->toolsettings->selectmode = em->selectmode;
    }
    EM_selectmode_apply(em);
  }
  mesh_tool_changed(C, obedit);
  return 1;
}

void ring_preview_draw(const bContext *, ARegion *, void *caller_data)
{
  auto *lcd = static_cast<RingSelectData *>(caller_data);
  if (!lcd->preview_count) {
    return;
  }
  // Without the depth test the lines stay visible through the mesh surface.
  glDisable(GL_DEPTH_TEST);
  glPushMatrix();
  // The preview points are in local space, so the object's matrix is applied on top of the view's.
  glMultMatrixf(&lcd->object->obmat[0][0]);
  glColor3ub(255, 0, 255);
  glBegin(GL_LINES);
  for (int i = 0; i < lcd->preview_count; i++) {
    glVertex3fv(lcd->preview_lines[i][0]);
    glVertex3fv(lcd->preview_lines[i][1]);
  }
  glEnd();
  glPopMatrix();
  glEnable(GL_DEPTH_TEST);
}

/* False without a mesh in edit mode or a region to draw in. */
bool ring_op_begin(bContext *C, wmOperator *op, int do_cut)
{
  EditMesh *em = nullptr;
  Object *obedit = mesh_tool_edit_object(C, &em);
  ARegion *region = CTX_get_region(C);
  if (!obedit || !region) {
    return false;
  }
  // Nothing is allocated before this point, so callers can return on false without ring_op_end.
  // Zeroing leaves the edge, the preview and the draw handle null, which later code tests for.
  auto *lcd = static_cast<RingSelectData *>(
      MEM_alloc_block_zeroed(sizeof(RingSelectData), "ringsel Modal Op Data"));
  op->customdata = lcd;
  lcd->region = region;
  if (region->type) {
    lcd->draw_handle =
        ED_region_draw_callback_add(region->type, ring_preview_draw, lcd, PREVIEW_DRAW_PHASE);
  }
  lcd->object = obedit;
  lcd->edit_mesh = em;
  // The loop cut defines no "extend" property, so it is read only for the ring selection.
  lcd->extend = do_cut ? 0 : RNA_boolean_get(op->ptr, "extend");
  lcd->do_cut = do_cut;
  EM_view_context_fill(C, &lcd->view);
  redraw(lcd);
  return true;
}

// Safe to call twice, as customdata is cleared at the end. The callback has to go before the block
// is freed because it holds a pointer to it, and the redraw wipes the last preview lines.
void ring_op_end(bContext *, wmOperator *op)
{
  auto *lcd = static_cast<RingSelectData *>(op->customdata);
  if (!lcd) {
    return;
  }
  if (lcd->draw_handle && lcd->region->type) {
    ED_region_draw_callback_remove(lcd->region->type, lcd->draw_handle);
  }
  preview_free(lcd);
  redraw(lcd);
  MEM_free_block(lcd);
  op->customdata = nullptr;
}

int ring_op_cancel(bContext *C, wmOperator *op)
{
  ring_op_end(C, op);
  return OPERATOR_CANCELLED;
}

/* The edge under the mouse at region position x, y; 1 when it changed. */
bool edge_under_mouse_update(RingSelectData *lcd, int x, int y)
{
  lcd->view.mouse[0] = short(x);
  lcd->view.mouse[1] = short(y);
  int dist = EDGE_SEARCH_PIXELS;
  EditMeshEdge *eed = EM_nearest_edge_find(&lcd->view, &dist);
  // An unchanged edge spares the caller a rebuild of the ring. Moving from an edge to empty space
  // counts as a change, so the preview gets cleared.
  if (eed == lcd->edge) {
    return false;
  }
  lcd->edge = eed;
  return true;
}

// Does the whole job in one call, with no modal stage, so each exit after a successful
// ring_op_begin ends the operator data itself.
int edgering_select_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  view3d_operator_needs_opengl(C);
  if (!ring_op_begin(C, op, 0)) {
    return OPERATOR_CANCELLED;
  }
  auto *lcd = static_cast<RingSelectData *>(op->customdata);
  // Only pure face mode is passed on to the loop select operator; mixed modes carry on here. The
  // data and callback are released before the other operator runs.
  if (lcd->edit_mesh->selectmode == SCE_SELECT_FACE) {
    ring_op_end(C, op);
    WM_operator_call_by_name(C, "MESH_OT_loop_select", WM_OP_INVOKE_REGION_WIN, nullptr);
    return OPERATOR_CANCELLED;
  }
  lcd->view.mouse[0] = event->region_x;
  lcd->view.mouse[1] = event->region_y;
  int dist = EDGE_SEARCH_PIXELS;
  EditMeshEdge *eed = EM_nearest_edge_find(&lcd->view, &dist);
  if (!eed) {
    ring_op_end(C, op);
    return OPERATOR_CANCELLED;
  }
  lcd->edge = eed;
  ring_preview_update(lcd, 1);
  ring_apply(C, op);
  ring_op_end(C, op);
  return OPERATOR_FINISHED;
}

int loopcut_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  view3d_operator_needs_opengl(C);
  if (!ring_op_begin(C, op, 1)) {
    return OPERATOR_CANCELLED;
  }
  // From here on the data outlives this call and is released by loopcut_modal or ring_op_cancel.
  WM_event_add_modal_op_handler(C, op);
  auto *lcd = static_cast<RingSelectData *>(op->customdata);
  // Shows a preview at once if an edge is already under the mouse, without waiting for it to move.
  if (edge_under_mouse_update(lcd, event->region_x, event->region_y)) {
    ring_preview_update(lcd, 1);
  }
  return OPERATOR_RUNNING_MODAL;
}

int loopcut_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *lcd = static_cast<RingSelectData *>(op->customdata);
  const int cuts = RNA_int_get(op->ptr, "number_cuts");
  const bool press = event->state == WM_EVENT_PRESS;
  switch (event->kind) {
    case LEFTMOUSE:
      redraw(lcd);
      if (press) {
        // The result is kept in a local because ring_apply needs the operator data that
        // ring_op_end then frees.
        const bool done = ring_apply(C, op);
        ring_op_end(C, op);
        return done ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
      }
      return OPERATOR_RUNNING_MODAL;
    case RIGHTMOUSE:
    case ESC:
      // The redraw comes first, as lcd is gone after ring_op_end. Cancelling happens on release;
      // the press just keeps the operator running.
      redraw(lcd);
      if (event->state == WM_EVENT_RELEASE) {
        ring_op_end(C, op);
        return OPERATOR_CANCELLED;
      }
      return OPERATOR_RUNNING_MODAL;
    case MOUSEMOVE:
      if (edge_under_mouse_update(lcd, event->region_x, event->region_y)) {
        ring_preview_update(lcd, cuts);
      }
      break;
    case WHEELUPMOUSE:
    case PAGE_UP:
      if (!press) {
        return OPERATOR_RUNNING_MODAL;
      }
      // Stops at INT_MAX, where adding one would overflow. The value is read back so that the
      // preview uses what the property really holds.
      RNA_int_set(op->ptr, "number_cuts", cuts < INT_MAX ? cuts + 1 : cuts);
      ring_preview_update(lcd, RNA_int_get(op->ptr, "number_cuts"));
      break;
    case WHEELDOWNMOUSE:
    case PAGE_DOWN:
      if (!press) {
        return OPERATOR_RUNNING_MODAL;
      }
      // The floor of 1 matters beyond the property's range: with 0 cuts ring_walk would change the
      // selection instead of drawing a preview.
      RNA_int_set(op->ptr, "number_cuts", cuts > 1 ? cuts - 1 : 1);
      ring_preview_update(lcd, RNA_int_get(op->ptr, "number_cuts"));
      break;
    default:
      return OPERATOR_RUNNING_MODAL;
  }
  redraw(lcd);
  return OPERATOR_RUNNING_MODAL;
}

bool ring_poll(bContext *C)
{
  return ED_poll_editmesh_view3d(C) != 0;
}

} // namespace

void MESH_OT_edgering_select(wmOperatorType *ot)
{
  ot->ui_name = "Edge Ring Select";
  ot->idname = "MESH_OT_edgering_select";
  ot->tip = "Select an edge ring";
  ot->on_invoke = edgering_select_invoke;
  ot->on_poll = ring_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend", "Extend the selection");
}

void MESH_OT_loopcut(wmOperatorType *ot)
{
  ot->ui_name = "Loop Cut";
  ot->idname = "MESH_OT_loopcut";
  ot->tip = "Add a new loop between existing loops";
  ot->on_invoke = loopcut_invoke;
  ot->on_modal = loopcut_modal;
  ot->on_cancel = ring_op_cancel;
  ot->on_poll = ring_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
  // The hard range is 1 to INT_MAX and the last two numbers are the soft range for the interface,
  // so the wheel can go past 10.
  RNA_def_int_prop(ot->props_struct, "number_cuts", 1, 1, INT_MAX, "Number of Cuts", "", 1, 10);
}
