/* Armature sketching: strokes drawn with the mouse in the 3D view of armature edit mode, their
 * points placed on the plane of the last point or snapped to strokes, objects or object
 * volumes, overdrawn onto earlier strokes, selected, displayed and, in quick mode, converted
 * into bones as soon as they are finished. */
#include "ED_armature.h"
#include "armature_intern.h"

#include "ED_screen.h"
#include "ED_transform.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_sketch.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_types.h"
#include "event_codes.h"
#include "transform.h"

#include "armature_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

namespace
{

// These three are bits tested with & in bone_sketching, so several can be on at once.
constexpr int SKETCH_ON = 1, SKETCH_QUICK = 2, SKETCH_OVERDRAW = 4;
// A whole value of bone_sketching_convert, compared with ==, not a bit; finish_stroke sends other
// values to the plain conversion.
constexpr int SKETCH_RETARGET = 3;
constexpr int PT_SNAP = 0, PT_PROJECT = 1;
// The two fours belong to different settings: the first is compared with the whole snap_mode, the
// second is a bit of snap_flag.
constexpr int SNAP_MODE_VOLUME = 4, SNAP_PEEL_OBJECT = 4;
// The radii are screen distances as measured by manhattan(), compared with <, so a point exactly
// at the radius does not count. The limit is a number of points.
constexpr int SNAP_RADIUS = 30, OVERDRAW_RADIUS = 60, OVERDRAW_LIMIT = 5;

/* The overdraw of the active stroke onto an earlier one. */
struct SketchOverdraw {
  // Borrowed from the sketch's stroke list; remove_stroke clears it when that stroke goes, so it
  // must not outlive the list entry.
  SK_Stroke *target = nullptr;
  // Start and end are point indices into the target, and -1 marks an end where the stroke did not
  // meet it. Count grows with every point drawn near the target and is compared with
  // OVERDRAW_LIMIT before anything is merged or shown.
  int start = -1, end = -1, count = 0;
};
SketchOverdraw overdraw;

/* The last snapped preview position, the reference of the next volume snap. */
float last_snap[3];
// Written by the preview operator alone; while false, last_snap holds no usable position.
bool last_snap_valid = false;

void overdraw_reset()
{
  overdraw = SketchOverdraw();
}

ToolSettings *tool_settings(bContext *C)
{
  return CTX_get_tool_settings(C);
}

bArmature *sketch_armature(bContext *C)
{
  Object *obedit = CTX_get_edit_object(C);
  return obedit && obedit->type == OB_ARMATURE ? armature_of(obedit) : nullptr;
}

// Creates the sketch on first use and stores it in the armature. The drawing operators use this
// one; code that merely looks at a sketch uses sketch_of, which gives null rather than making an
// empty one.
SK_Sketch *sketch_ensure(bContext *C)
{
  bArmature *arm = sketch_armature(C);
  if (!arm) {
    return nullptr;
  }
  if (!arm->sketch) {
    arm->sketch = QKE_sketch_create();
  }
  return arm->sketch;
}

SK_Sketch *sketch_of(bContext *C)
{
  bArmature *arm = sketch_armature(C);
  return arm ? arm->sketch : nullptr;
}

void sketch_redraw(bContext *C)
{
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_mark_redraw(area);
  }
}

// Strokes of the list should be removed through here: it first drops the two borrowed pointers,
// active_stroke and the overdraw target, that could still refer to the stroke.
void remove_stroke(SK_Sketch *sketch, SK_Stroke *stroke)
{
  if (sketch->active_stroke == stroke) {
    sketch->active_stroke = nullptr;
  }
  if (overdraw.target == stroke) {
    overdraw_reset();
  }
  QKE_sketch_remove_stroke(sketch, stroke);
}

void project_short(ARegion *region, const float co[3], short out[2])
{
  ED_view3d_project_short_unclipped(region, co, out);
}

// Sums the horizontal and vertical offsets, so the reach is a diamond and not a circle: an offset
// of (20, 15) counts as 35 and misses SNAP_RADIUS, although the straight distance is 25.
int manhattan(const short a[2], const short b[2])
{
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]);
}

/* A point under the mouse on the plane through the stroke's last point (or the origin) facing
 * the view. */
void draw_point(ViewContext3D *vc, SK_Stroke *stroke, const SK_DrawData *dd, SK_Point *pt)
{
  *pt = SK_Point();
  // Row 2 of the inverted view matrix is the view's Z axis in world space; without a region view
  // there is none to hand over.
  const float *view_z = vc->region_view ? vc->region_view->viewinv[2] : nullptr;
  QKE_point_init(pt, dd, view_z);
  pt->type = dd->type;
  pt->mode = PT_PROJECT;
  // Starting from the last point gives the new one its depth; the mouse then moves it across the
  // view. Without a region the point simply stays at the last position.
  if (SK_Point *last = QKE_stroke_last_point(stroke)) {
    QVI_v3_copy(pt->position, last->position);
  }
  short mouse[2] = {dd->mval[0], dd->mval[1]};
  if (vc->region && vc->region_view) {
    ED_view3d_move_point_under_mouse(vc, pt->position, mouse);
  }
}

// Pairs up the places where the ray under the mouse passes through an object and takes the middle
// of a pair, so that points land inside the volume. Returns false with pt untouched when nothing
// was hit.
bool volume_snap(bContext *C, SK_Sketch *sketch, SK_Stroke *stroke, const SK_DrawData *dd,
                 SK_Point *pt)
{
  ToolSettings *ts = tool_settings(C);
  // The previous peels are dropped before the new ones are gathered. The list stays in the sketch
  // afterwards because ED_sketch_draw shows it.
  QVI_list_free_links(&sketch->depth_peels);
  const float mval[2] = {float(dd->mval[0]), float(dd->mval[1])};
  ED_transform_peel_objects_context(C, &sketch->depth_peels, mval);
  // The reference picks among several candidate volumes: the last continuous point of the stroke,
  // else the last snapped preview. This keeps a drag in the volume it is already in.
  const float *reference = nullptr;
  SK_Point *last = QKE_stroke_last_point(stroke);
  if (last && last->type == PT_CONTINUOUS) {
    reference = last->position;
  }
  else if (last_snap_valid) {
    reference = last_snap;
  }
  bool found = false;
  float best_dist = 0.0f, best[3] = {0, 0, 0}, best_size = 0.0f;
  for (auto *p1 = static_cast<DepthPeel *>(sketch->depth_peels.first); p1; p1 = p1->next) {
    // Peels consumed as the partner of an earlier one are skipped, so no peel enters two pairs.
    if (p1->used) {
      continue;
    }
    p1->used = 1;
    DepthPeel *p2 = nullptr;
    for (auto *p = p1->next; p; p = p->next) {
      if (p->object == p1->object && !p->used) {
        // With the flag set, the search runs to the object's last peel and uses up those between;
        // otherwise it stops at the next one. For one object hit at depths 1, 2, 5 and 6, the flag
        // gives a single pair 1-6 with its middle at 3.5 and size 5; without it there are two
        // pairs, 1-2 and 5-6, with middles at 1.5 and 5.5 and size 1 each.
        if (ts->snap_flag & SNAP_PEEL_OBJECT) {
          p->used = 1;
          p2 = p;
        }
        else {
          p2 = p;
          break;
        }
      }
    }
    float position[3], size = 0.0f;
    if (p2) {
      p2->used = 1;
      QVI_v3_add(position, p1->point, p2->point);
      QVI_v3_scale(position, position, 0.5f);
      size = QVI_v3_dist(p1->point, p2->point);
    }
    else {
      // A peel without a partner is used as it is, with size 0.
      QVI_v3_copy(position, p1->point);
    }
    const float dist = reference ? QVI_v3_dist(position, reference) : 0.0f;
    // The first candidate is taken in any case; later ones replace it when they are strictly
    // nearer to the reference. With no reference there is nothing to compare, so the search ends
    // at the first.
    if (!found || (reference && dist < best_dist)) {
      found = true;
      best_dist = dist;
      QVI_v3_copy(best, position);
      best_size = size;
      if (!reference) {
        break;
      }
    }
  }
  if (!found) {
    return false;
  }
  QVI_v3_copy(pt->position, best);
  // Half the distance between the two peels, so the size reaches from the middle to the surface.
  pt->size = best_size / 2.0f;
  pt->type = dd->type;
  pt->mode = PT_SNAP;
  return true;
}

/* Snaps to a point of another stroke (or an exact point of the stroke being drawn), then to
 * unselected objects within the remaining distance. */
bool snap_point(bContext *C, ViewContext3D *vc, SK_Sketch *sketch, SK_Stroke *stroke,
                const SK_DrawData *dd, SK_Point *pt)
{
  // Volume snapping replaces the search below entirely; points of strokes are not considered in
  // that mode.
  if (tool_settings(C)->snap_mode == SNAP_MODE_VOLUME) {
    return volume_snap(C, sketch, stroke, dd, pt);
  }
  // One shrinking limit is shared by both searches. If a stroke point lies at distance 12, the
  // object snap below is called with 12 instead of 30 and so has to beat it.
  int dist = SNAP_RADIUS;
  bool found = false;
  for (auto *stk = static_cast<SK_Stroke *>(sketch->strokes.first); stk; stk = stk->next) {
    for (int i = 0; i < stk->point_count; i++) {
      // The continuous points of the stroke being drawn lie right behind the mouse and would catch
      // each new point. Its exact points remain available, for instance to close a loop.
      if (stk == stroke && stk->points[i].type != PT_EXACT) {
        continue;
      }
      short screen[2];
      project_short(vc->region, stk->points[i].position, screen);
      const int d = manhattan(screen, dd->mval);
      if (d < dist) {
        dist = d;
        QVI_v3_copy(pt->position, stk->points[i].position);
        found = true;
      }
    }
  }
  const float mval[2] = {float(dd->mval[0]), float(dd->mval[1])};
  float loc[3], no[3];
  if (ED_transform_snap_objects_context(C, mval, &dist, loc, no, 1)) {
    QVI_v3_copy(pt->position, loc);
    found = true;
  }
  // Without a hit pt keeps what the caller put there, which the preview relies on to fall back to
  // the view plane.
  if (found) {
    pt->type = dd->type;
    pt->mode = PT_SNAP;
    pt->size = 0.0f;
  }
  return found;
}

/* The length of a view-ray step: the difference of a and b along the view's Z axis. */
float depth_distance(const ViewContext3D *vc, const float a[3], const float b[3])
{
  float d[3];
  QVI_v3_sub(d, a, b);
  return vc->region_view ? QVI_v3_dot(d, vc->region_view->viewinv[2]) : 0.0f;
}

/* After a snapped point, spreads the depth jump over the continuous points drawn before it. */
void smooth_depth(ViewContext3D *vc, SK_Stroke *stroke, const float final[3])
{
  const int last = stroke->point_count - 1;
  float total = 0.0f;
  int segments = 0, anchor = -1;
  // Walks back from the point before the snapped one, adding up path length, until it meets a
  // snapped or exact point. That anchor has a deliberate depth and is not moved.
  for (int i = last - 1; i >= 1; i--) {
    total += QVI_v3_dist(stroke->points[i].position, stroke->points[i - 1].position);
    segments++;
    if (stroke->points[i - 1].mode == PT_SNAP || stroke->points[i - 1].type == PT_EXACT) {
      anchor = i - 1;
      break;
    }
  }
  // Nothing is changed when no anchor was found, when just one point lies between the anchor and
  // the snapped one, or when the path has no length, which would make the division by total
  // invalid.
  if (segments <= 1 || anchor < 0 || total <= 0.0f || !vc->region_view) {
    return;
  }
  const float distance = depth_distance(vc, final, stroke->points[anchor].position);
  float run = 0.0f;
  for (int i = anchor + 1; i < last; i++) {
    run += QVI_v3_dist(stroke->points[i].position, stroke->points[i - 1].position);
    const float delta = distance * run / total;
    QVI_v3_madd(stroke->points[i].position, stroke->points[i].position,
                vc->region_view->viewinv[2], delta);
  }
}

// Called after the point was appended, so a point_count of 1 means the stroke's first point. It
// looks for a target while there is none and then stays with that target, measuring how near the
// mouse is to it.
void update_overdraw(ViewContext3D *vc, SK_Sketch *sketch, SK_Stroke *stroke,
                     const SK_DrawData *dd)
{
  SK_Point *last = QKE_stroke_last_point(stroke);
  const bool exact = last && last->type == PT_EXACT;
  // Takes the current limit in r_dist and lowers it to the distance found; returns -1 when no
  // point of the stroke is nearer than the limit. Passing the same variable for several strokes
  // therefore leaves the nearest of them all.
  auto nearest = [&](SK_Stroke *stk, int *r_dist) {
    int index = -1;
    for (int i = 0; i < stk->point_count; i++) {
      short screen[2];
      project_short(vc->region, stk->points[i].position, screen);
      const int d = manhattan(screen, dd->mval);
      if (d < *r_dist) {
        *r_dist = d;
        index = i;
      }
    }
    return index;
  };
  if (!overdraw.target) {
    int dist = OVERDRAW_RADIUS, index = -1;
    SK_Stroke *target = nullptr;
    for (auto *stk = static_cast<SK_Stroke *>(sketch->strokes.first); stk; stk = stk->next) {
      if (stk == stroke) {
        continue;
      }
      const int i = nearest(stk, &dist);
      if (i >= 0) {
        index = i;
        target = stk;
      }
    }
    if (target) {
      overdraw.target = target;
      // An exact point near the target is enough by itself to reach the limit; continuous points
      // have to add up, so that briefly passing another stroke does not count as overdrawing it.
      overdraw.count = exact ? OVERDRAW_LIMIT : overdraw.count + 1;
      // A stroke that starts on the target fixes the start index. One that reaches it later gets
      // just an end index, and start stays -1, which merge_overdraw reads as the target's first
      // point.
      if (stroke->point_count == 1) {
        overdraw.start = index;
      }
      else {
        overdraw.end = index;
      }
    }
    return;
  }
  int dist = OVERDRAW_RADIUS;
  const int index = nearest(overdraw.target, &dist);
  if (index >= 0) {
    overdraw.count = exact ? OVERDRAW_LIMIT : overdraw.count + 1;
    overdraw.end = index;
  }
  else {
    // Leaving the target opens the end again but keeps the target and the count, so coming back
    // near it sets a new end.
    overdraw.end = -1;
  }
}

// Shared by stroke and gesture drawing. Small mouse movements are ignored; otherwise one point is
// appended, snapped if asked for and possible, and dd is prepared for the next call.
void add_point(bContext *C, ViewContext3D *vc, SK_Sketch *sketch, SK_Stroke *stroke,
               SK_DrawData *dd, bool snap)
{
  if (!QKE_draw_data_moved_enough(dd)) {
    return;
  }
  SK_Point pt;
  draw_point(vc, stroke, dd, &pt);
  if (snap && snap_point(C, vc, sketch, stroke, dd, &pt)) {
    float final[3];
    QVI_v3_copy(final, pt.position);
    QKE_stroke_append_point(stroke, &pt);
    smooth_depth(vc, stroke, final);
    QVI_v3_copy(QKE_stroke_last_point(stroke)->position, final);
  }
  else {
    draw_point(vc, stroke, dd, &pt);
    QKE_stroke_append_point(stroke, &pt);
  }
  ToolSettings *ts = tool_settings(C);
  // Gestures are drawn with the same code but are not the active stroke, so they do not touch the
  // overdraw state.
  if (stroke == sketch->active_stroke && (ts->bone_sketching & SKETCH_OVERDRAW)) {
    update_overdraw(vc, sketch, stroke, dd);
  }
  // The position is stored after a point was really added, not on each mouse move, so slow
  // movements add up until they are far enough.
  dd->previous_mval[0] = dd->mval[0];
  dd->previous_mval[1] = dd->mval[1];
  // Just the first point of a drag keeps the type dd started with; the rest of the drag is
  // continuous.
  dd->type = PT_CONTINUOUS;
  QKE_sketch_update_next_point(sketch, stroke);
}

void end_drag(SK_Sketch *sketch, SK_Stroke *stroke)
{
  QKE_stroke_end_continuous(stroke);
  QKE_stroke_filter_last_continuous(stroke);
  QKE_sketch_update_next_point(sketch, stroke);
}

// Replaces a range of the target's points with those of the stroke and removes the stroke. Leaves
// both alone when too few points were near the target or neither end met it.
void merge_overdraw(SK_Sketch *sketch, SK_Stroke *stroke)
{
  if (!overdraw.target || overdraw.count < OVERDRAW_LIMIT ||
      (overdraw.start == -1 && overdraw.end == -1)) {
    return;
  }
  SK_Stroke *target = overdraw.target;
  // An open end takes in the rest of the target: with 10 points, start 4 and end -1 the range is 4
  // to 9.
  int start = overdraw.start == -1 ? 0 : overdraw.start;
  int end = overdraw.end == -1 ? target->point_count - 1 : overdraw.end;
  // The stroke was drawn against the target's direction. For start 7 and end 3 the range becomes 3
  // to 7, and the stroke is reversed so that its points follow the target's order.
  if (end < start) {
    std::swap(start, end);
    QKE_stroke_reverse(stroke);
  }
  // The stroke's end points take over the types of the target points they replace, so exact joints
  // stay exact and continuous ones continuous.
  if (stroke->point_count > 1) {
    stroke->points[0].type = target->points[start].type;
    stroke->points[stroke->point_count - 1].type = target->points[end].type;
  }
  QKE_stroke_insert_points(target, stroke->points, stroke->point_count, start, end);
  remove_stroke(sketch, stroke);
  overdraw_reset();
}

/* 1 when there was an active stroke to finish. */
int finish_stroke(bContext *C, SK_Sketch *sketch)
{
  SK_Stroke *stroke = sketch->active_stroke;
  if (!stroke) {
    return 0;
  }
  ToolSettings *ts = tool_settings(C);
  if (ts->bone_sketching & SKETCH_OVERDRAW) {
    merge_overdraw(sketch, stroke);
  }
  sketch->active_stroke = nullptr;
  // A merge has already taken the stroke out of the list. The membership test then skips
  // conversion, and the target stays as a stroke of the sketch.
  if ((ts->bone_sketching & SKETCH_QUICK) && QVI_list_index_of(&sketch->strokes, stroke) >= 0) {
    if (ts->bone_sketching_convert == SKETCH_RETARGET) {
      ED_sketch_retarget_stroke(C, stroke);
    }
    else {
      ED_sketch_convert_stroke(C, stroke);
    }
    // In quick mode the stroke has served its purpose once the bones exist, so it does not stay in
    // the sketch.
    remove_stroke(sketch, stroke);
  }
  return 1;
}

void cancel_active(SK_Sketch *sketch)
{
  if (sketch->active_stroke) {
    overdraw_reset();
    remove_stroke(sketch, sketch->active_stroke);
  }
}

/* ---- Operators ---- */

bool sketch_poll(bContext *C)
{
  ToolSettings *ts = tool_settings(C);
  return sketch_armature(C) && ts && (ts->bone_sketching & SKETCH_ON);
}

bool sketch_poll_not_quick(bContext *C)
{
  return sketch_poll(C) && !(tool_settings(C)->bone_sketching & SKETCH_QUICK);
}

bool sketch_poll_active(bContext *C)
{
  SK_Sketch *sketch = sketch_poll(C) ? sketch_of(C) : nullptr;
  return sketch && sketch->active_stroke;
}

bool sketch_poll_gesture(bContext *C)
{
  SK_Sketch *sketch = sketch_poll_not_quick(C) ? sketch_of(C) : nullptr;
  return sketch && !sketch->active_stroke;
}

// A gesture takes precedence, so the shared modal code need not know which operator started it.
// Gestures are kept outside the stroke list and are freed by the operator.
SK_Stroke *drawn_stroke(SK_Sketch *sketch)
{
  return sketch->gesture ? sketch->gesture : sketch->active_stroke;
}

// Discards the whole active stroke, including points from earlier drags, along with any gesture
// and the drag data. Clearing customdata keeps the freed block from being used again.
int sketch_draw_cancel(bContext *C, wmOperator *op)
{
  if (SK_Sketch *sketch = sketch_ensure(C)) {
    cancel_active(sketch);
    if (sketch->gesture) {
      QKE_stroke_free(sketch->gesture);
      sketch->gesture = nullptr;
    }
  }
  armature_mem_free(op->customdata);
  op->customdata = nullptr;
  return OPERATOR_CANCELLED;
}

int sketch_draw_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *dd = static_cast<SK_DrawData *>(op->customdata);
  SK_Sketch *sketch = sketch_ensure(C);
  SK_Stroke *stroke = sketch ? drawn_stroke(sketch) : nullptr;
  if (!dd || !stroke) {
    return sketch_draw_cancel(C, op);
  }
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  switch (event->kind) {
    case LEFT_CTRL:
    case RIGHT_CTRL:
      // Ctrl switches snapping during the drag: the property is read again for each mouse move.
      RNA_boolean_set(op->ptr, "snap", event->ctrl_key != 0);
      return OPERATOR_RUNNING_MODAL;
    case MOUSEMOVE:
      dd->mval[0] = event->region_x;
      dd->mval[1] = event->region_y;
      add_point(C, &vc, sketch, stroke, dd, RNA_boolean_get(op->ptr, "snap"));
      sketch_redraw(C);
      return OPERATOR_RUNNING_MODAL;
    case ESC:
      sketch_draw_cancel(C, op);
      sketch_redraw(C);
      return OPERATOR_CANCELLED;
    case LEFTMOUSE:
      if (event->state != WM_EVENT_RELEASE) {
        return OPERATOR_RUNNING_MODAL;
      }
      if (sketch->gesture) {
        end_drag(sketch, sketch->gesture);
        // A gesture of a single point has no line to apply and is just freed.
        if (sketch->gesture->point_count > 1) {
          ED_sketch_gesture_apply(C, sketch, sketch->gesture);
        }
        QKE_stroke_free(sketch->gesture);
        sketch->gesture = nullptr;
      }
      else {
        // Releasing the button ends the drag, not the stroke. It remains active, the next press
        // continues it, and finish_stroke or a cancel ends it.
        end_drag(sketch, stroke);
      }
      sketch_redraw(C);
      armature_mem_free(op->customdata);
      op->customdata = nullptr;
      return OPERATOR_FINISHED;
    default: return OPERATOR_RUNNING_MODAL;
  }
}

SK_DrawData *draw_data_new(const wmEvent *event)
{
  auto *dd = MEM_calloc_struct<SK_DrawData>("SketchDrawData");
  if (dd) {
    const short mval[2] = {event->region_x, event->region_y};
    QKE_draw_data_init(dd, mval);
  }
  return dd;
}

int sketch_draw_stroke_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SK_Sketch *sketch = sketch_ensure(C);
  SK_DrawData *dd = sketch ? draw_data_new(event) : nullptr;
  if (!dd) {
    return OPERATOR_CANCELLED;
  }
  // Handed to the operator before the stroke is created, so that the cancel call below frees it if
  // creation fails.
  op->customdata = dd;
  // With an active stroke already there, this drag adds to it and keeps its overdraw state; a new
  // stroke starts with a fresh one, so that no target carries over from the stroke before.
  if (!sketch->active_stroke) {
    SK_Stroke *stroke = QKE_stroke_create();
    if (!stroke) {
      return sketch_draw_cancel(C, op);
    }
    QKE_sketch_select_all(sketch, -1);
    QVI_list_push_back(&sketch->strokes, stroke);
    sketch->active_stroke = stroke;
    overdraw_reset();
    stroke->selected = 1;
  }
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  add_point(C, &vc, sketch, sketch->active_stroke, dd, RNA_boolean_get(op->ptr, "snap"));
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int sketch_gesture_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SK_Sketch *sketch = sketch_ensure(C);
  if (!sketch) {
    return OPERATOR_CANCELLED;
  }
  cancel_active(sketch);
  SK_DrawData *dd = draw_data_new(event);
  sketch->gesture = dd ? QKE_stroke_create() : nullptr;
  // Covers both failures, no drag data and no stroke; the data is not yet owned by the operator
  // and has to be freed here.
  if (!sketch->gesture) {
    armature_mem_free(dd);
    return OPERATOR_CANCELLED;
  }
  op->customdata = dd;
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  add_point(C, &vc, sketch, sketch->gesture, dd, RNA_boolean_get(op->ptr, "snap"));
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

// Computes where the next point would go and stores it in next_point for display, without adding
// it to the stroke.
int sketch_draw_preview_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SK_Sketch *sketch = sketch_of(C);
  if (sketch && sketch->active_stroke) {
    ViewContext3D vc;
    ED_view3d_context_fill(C, &vc);
    SK_DrawData dd;
    const short mval[2] = {event->region_x, event->region_y};
    QKE_draw_data_init(&dd, mval);
    dd.type = PT_CONTINUOUS;
    SK_Point pt;
    draw_point(&vc, sketch->active_stroke, &dd, &pt);
    bool snapped = false;
    if (RNA_boolean_get(op->ptr, "snap")) {
      // snap_point may read the old last_snap as its reference, so the new position is stored
      // after the call.
      snapped = snap_point(C, &vc, sketch, sketch->active_stroke, &dd, &pt);
      last_snap_valid = snapped;
      if (snapped) {
        QVI_v3_copy(last_snap, pt.position);
      }
    }
    else {
      // Without snapping the remembered position would go stale and pull a later volume snap
      // towards an old place.
      last_snap_valid = false;
    }
    sketch->next_point = pt;
    sketch_redraw(C);
  }
  // Passing the event through lets other handlers see the mouse move as well.
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

int sketch_finish_exec(bContext *C, wmOperator *)
{
  SK_Sketch *sketch = sketch_of(C);
  if (sketch && finish_stroke(C, sketch)) {
    sketch_redraw(C);
    return OPERATOR_FINISHED;
  }
  // With nothing to finish, the event is passed on so that it can serve another purpose.
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

int sketch_cancel_exec(bContext *C, wmOperator *)
{
  SK_Sketch *sketch = sketch_of(C);
  if (!sketch) {
    return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
  }
  cancel_active(sketch);
  sketch_redraw(C);
  return OPERATOR_FINISHED;
}

int sketch_select_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  const short mval[2] = {event->region_x, event->region_y};
  ED_sketch_select_stroke(C, mval, 0);
  sketch_redraw(C);
  return OPERATOR_FINISHED;
}

int sketch_delete_exec(bContext *C, wmOperator *)
{
  if (SK_Sketch *sketch = sketch_of(C)) {
    for (auto *stroke = static_cast<SK_Stroke *>(sketch->strokes.first); stroke;) {
      // The successor is read first, because the stroke may be gone after the removal.
      auto *next = stroke->next;
      if (stroke->selected) {
        remove_stroke(sketch, stroke);
      }
      stroke = next;
    }
  }
  sketch_redraw(C);
  return OPERATOR_FINISHED;
}

void sketch_define(wmOperatorType *ot, const char *ui_name, const char *idname,
                   bool (*poll)(bContext *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = "";
  ot->on_poll = poll;
  ot->flag = 0;
}

/* The modal drawing operators: stroke and gesture. */
void sketch_define_drawing(wmOperatorType *ot, const char *ui_name, const char *idname,
                           bool (*poll)(bContext *),
                           int (*invoke)(bContext *, wmOperator *, const wmEvent *))
{
  // This call sets flag to 0, so the blocking flag has to be assigned after it.
  sketch_define(ot, ui_name, idname, poll);
  ot->on_invoke = invoke;
  ot->on_modal = sketch_draw_modal;
  ot->on_cancel = sketch_draw_cancel;
  ot->flag = OPTYPE_BLOCKING;
  RNA_def_boolean_prop(ot->props_struct, "snap", 0, "Snap", "");
}

/* ---- Display ---- */

void draw_sphere(const float centre[3], float radius)
{
  constexpr int slices = 8, stacks = 8;
  for (int j = 0; j < stacks; j++) {
    const float a0 = float(M_PI) * (float(j) / stacks - 0.5f);
    const float a1 = float(M_PI) * (float(j + 1) / stacks - 0.5f);
    glBegin(GL_QUAD_STRIP);
    // Includes i == slices, which repeats the first column and closes the band.
    for (int i = 0; i <= slices; i++) {
      const float b = 2.0f * float(M_PI) * float(i) / slices;
      for (float a : {a1, a0}) {
        const float n[3] = {std::cos(a) * std::cos(b), std::cos(a) * std::sin(b), std::sin(a)};
        glNormal3fv(n);
        glVertex3f(centre[0] + radius * n[0], centre[1] + radius * n[1], centre[2] + radius * n[2]);
      }
    }
    glEnd();
  }
}

/* Two unit vectors across axis (a unit vector). */
void perpendiculars(const float axis[3], float u[3], float v[3])
{
  // The helper must not be nearly parallel to the axis, or the cross product would vanish. X is
  // used unless the axis is close to it, then Y: axis (1, 0, 0) gives u = (0, 0, 1) and v = (0,
  // -1, 0).
  const float helper[3] = {std::fabs(axis[0]) < 0.9f ? 1.0f : 0.0f,
                           std::fabs(axis[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
  QVI_v3_cross(u, axis, helper);
  QVI_v3_normalize(u);
  QVI_v3_cross(v, axis, u);
}

/* A cone or cylinder from a (radius ra) to b (radius rb). */
void draw_frustum(const float a[3], const float b[3], float ra, float rb, int slices)
{
  float axis[3], u[3], v[3];
  QVI_v3_sub(axis, b, a);
  // Two points in the same place give no direction, so nothing is drawn.
  if (QVI_v3_normalize(axis) == 0.0f) {
    return;
  }
  perpendiculars(axis, u, v);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= slices; i++) {
    const float t = 2.0f * float(M_PI) * float(i) / float(slices);
    float n[3];
    for (int k = 0; k < 3; k++) {
      n[k] = std::cos(t) * u[k] + std::sin(t) * v[k];
    }
    glNormal3fv(n);
    glVertex3f(a[0] + ra * n[0], a[1] + ra * n[1], a[2] + ra * n[2]);
    glVertex3f(b[0] + rb * n[0], b[1] + rb * n[1], b[2] + rb * n[2]);
  }
  glEnd();
}

void draw_normal_cone(const SK_Point *pt)
{
  float tip[3];
  // The lower bound keeps the cone visible on points with little or no size: size 0 gives length
  // 0.45, size 1 gives 0.9. Both are longer than the radius of the sphere drawn at the same point,
  // so the tip sticks out.
  QVI_v3_madd(tip, pt->position, pt->normal, std::max(0.45f, 0.9f * pt->size));
  glColor3f(0, 1, 1);
  draw_frustum(pt->position, tip, std::max(0.025f, 0.05f * pt->size), 0.0f, 10);
}

// The id selects the use. With -1 the stroke is coloured for display; other values load a
// selection name and leave the current colour alone, so colour may be null. Points from od_start
// to od_end are drawn grey, and an end below the start means none.
void draw_stroke(const SK_Stroke *stroke, int id, const float colour[3], int od_start, int od_end)
{
  if (id != -1) {
    glLoadName(GLuint(id));
  }
  const int n = stroke->point_count;
  for (int i = 0; i < n; i++) {
    const SK_Point *pt = &stroke->points[i];
    if (id == -1) {
      if (i >= od_start && i <= od_end) {
        glColor3f(0.3f, 0.3f, 0.3f);
      }
      else {
        // Fades from the stroke's colour towards white to show the drawing direction. With four
        // points t is 0, 0.25, 0.5 and 0.75, so pure white is not reached.
        const float t = float(i) / float(n);
        glColor3f(colour[0] + t * (1 - colour[0]), colour[1] + t * (1 - colour[1]),
                  colour[2] + t * (1 - colour[2]));
      }
    }
    if (pt->type == PT_EXACT && id == -1) {
      glColor3f(0, 0, 0);
      draw_sphere(pt->position, std::max(0.075f, 0.15f * pt->size));
      draw_normal_cone(pt);
    }
    else {
      draw_sphere(pt->position, std::max(0.05f, 0.1f * pt->size));
    }
    if (i > 0) {
      const SK_Point *prev = &stroke->points[i - 1];
      draw_frustum(prev->position, pt->position, std::max(0.05f, 0.1f * prev->size),
                   std::max(0.05f, 0.1f * pt->size), 8);
    }
  }
}

bool sketching_on(const bContext *C, Object **r_obedit)
{
  Object *obedit = CTX_get_edit_object(C);
  ToolSettings *ts = CTX_get_tool_settings(C);
  *r_obedit = obedit;
  return obedit && obedit->type == OB_ARMATURE && ts && (ts->bone_sketching & SKETCH_ON);
}

} // namespace

void ED_sketch_draw(const bContext *C)
{
  Object *obedit = nullptr;
  if (!sketching_on(C, &obedit)) {
    return;
  }
  SK_Sketch *sketch = armature_of(obedit)->sketch;
  if (!sketch) {
    return;
  }
  // Clearing the depth buffer puts the sketch in front of everything drawn before, while its own
  // parts still hide each other correctly.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  for (auto *stroke = static_cast<SK_Stroke *>(sketch->strokes.first); stroke;
       stroke = stroke->next) {
    const float selected[3] = {1, 0, 0}, plain[3] = {1, 0.5f, 0};
    // An empty range, for strokes without overdraw.
    int start = -1, end = -2;
    // Uses the same conditions and range as merge_overdraw, so the grey points are those a merge
    // would replace; the two have to be changed together.
    if (stroke == overdraw.target && overdraw.count >= OVERDRAW_LIMIT &&
        (overdraw.start != -1 || overdraw.end != -1)) {
      start = overdraw.start == -1 ? 0 : overdraw.start;
      end = overdraw.end == -1 ? stroke->point_count - 1 : overdraw.end;
      if (end < start) {
        std::swap(start, end);
      }
    }
    draw_stroke(stroke, -1, stroke->selected ? selected : plain, start, end);
  }
  if (SK_Stroke *active = sketch->active_stroke) {
    if (SK_Point *last = QKE_stroke_last_point(active)) {
      const SK_Point *next = &sketch->next_point;
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // The translucent preview is green when the next point is snapped and black when it lies on
      // the view plane.
      if (next->mode == PT_SNAP) {
        glColor4f(0, 1, 0, 0.3f);
      }
      else {
        glColor4f(0, 0, 0, 0.3f);
      }
      draw_sphere(next->position, std::max(0.05f, 0.1f * next->size));
      glColor4f(1, 0, 0, 0.3f);
      draw_frustum(last->position, next->position, std::max(0.05f, 0.1f * last->size),
                   std::max(0.05f, 0.1f * next->size), 8);
      glDisable(GL_BLEND);
    }
  }
  static const float peel_colours[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                           {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
  for (auto *p = static_cast<DepthPeel *>(sketch->depth_peels.first); p; p = p->next) {
    // Three bits of the object's address choose the colour, so peels of one object match, though
    // different objects may share a colour. An address ending in 0x60 gives 3, yellow.
    const uintptr_t bits = (reinterpret_cast<uintptr_t>(p->object) >> 5) & 7;
    glColor3fv(peel_colours[bits]);
    draw_sphere(p->point, 0.02f);
  }
  // From here on the gesture is drawn over the strokes, whatever its depth.
  glDisable(GL_DEPTH_TEST);
  if (sketch->gesture) {
    glColor3f(0, 0.5f, 1);
    draw_stroke(sketch->gesture, -2, nullptr, -1, -2);
  }
}

int ED_sketch_draw_names(ViewContext3D *vc)
{
  Object *obedit = vc->edit_object;
  ToolSettings *ts = vc->scene ? vc->scene->toolsettings : nullptr;
  bArmature *arm = obedit && obedit->type == OB_ARMATURE ? armature_of(obedit) : nullptr;
  if (!arm || !ts || !(ts->bone_sketching & SKETCH_ON) || !arm->sketch) {
    return 0;
  }
  // Names start at 1, so a name minus 1 is the stroke's index in the list; ED_sketch_select_stroke
  // depends on this numbering.
  int id = 1;
  for (auto *stroke = static_cast<SK_Stroke *>(arm->sketch->strokes.first); stroke;
       stroke = stroke->next, id++) {
    draw_stroke(stroke, id, nullptr, -1, -2);
  }
  // Anything drawn afterwards must not be credited to the last stroke; read back as an int this
  // name is -1, which selection rejects.
  glLoadName(GLuint(-1));
  return 1;
}

void ED_sketch_select_stroke(bContext *C, const short mval[2], int extend)
{
  SK_Sketch *sketch = sketch_poll(C) ? sketch_of(C) : nullptr;
  if (!sketch) {
    return;
  }
  ViewContext3D vc;
  ED_view3d_context_fill(C, &vc);
  static unsigned int buffer[10000];
  // Strokes within 5 pixels of the mouse on either side can be hit.
  const rcti rect = {mval[0] - 5, mval[0] + 5, mval[1] - 5, mval[1] + 5};
  const short hits = ED_view3d_opengl_select(&vc, buffer, 10000, &rect);
  if (hits <= 0) {
    return;
  }
  // An OpenGL hit record holds the name count, the nearest and farthest depth and then the names,
  // so index 3 is the first name of the first record.
  const int name = int(buffer[3]);
  // Names of 0 or below do not belong to a stroke and leave the selection as it is.
  auto *stroke = name > 0 ? static_cast<SK_Stroke *>(QVI_list_link_at(&sketch->strokes, name - 1))
                          : nullptr;
  if (!stroke) {
    return;
  }
  if (extend) {
    stroke->selected = !stroke->selected;
  }
  else {
    QKE_sketch_select_all(sketch, -1);
    stroke->selected = 1;
  }
}

// Needs quick mode off and no active stroke, since the gesture works on strokes that are already
// finished.
void SKETCH_OT_gesture(wmOperatorType *ot)
{
  sketch_define_drawing(ot, "gesture", "SKETCH_OT_gesture", sketch_poll_gesture,
                        sketch_gesture_invoke);
}

void SKETCH_OT_delete(wmOperatorType *ot)
{
  sketch_define(ot, "delete", "SKETCH_OT_delete", sketch_poll_not_quick);
  ot->on_exec = sketch_delete_exec;
}

// Allowed in quick mode too, and with a stroke already active, which it then continues.
void SKETCH_OT_draw_stroke(wmOperatorType *ot)
{
  sketch_define_drawing(ot, "draw stroke", "SKETCH_OT_draw_stroke", sketch_poll,
                        sketch_draw_stroke_invoke);
}

void SKETCH_OT_draw_preview(wmOperatorType *ot)
{
  sketch_define(ot, "draw preview", "SKETCH_OT_draw_preview", sketch_poll_active);
  ot->on_invoke = sketch_draw_preview_invoke;
  RNA_def_boolean_prop(ot->props_struct, "snap", 0, "Snap", "");
}

void SKETCH_OT_finish_stroke(wmOperatorType *ot)
{
  sketch_define(ot, "end stroke", "SKETCH_OT_finish_stroke", sketch_poll_active);
  ot->on_exec = sketch_finish_exec;
}

void SKETCH_OT_cancel_stroke(wmOperatorType *ot)
{
  sketch_define(ot, "cancel stroke", "SKETCH_OT_cancel_stroke", sketch_poll_active);
  ot->on_exec = sketch_cancel_exec;
}

void SKETCH_OT_select(wmOperatorType *ot)
{
  sketch_define(ot, "select", "SKETCH_OT_select", sketch_poll_not_quick);
  ot->on_invoke = sketch_select_invoke;
}
