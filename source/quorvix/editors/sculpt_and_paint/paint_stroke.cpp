/*
 * Drives a modal brush stroke and turns its events into dabs, each recorded on the operator and
 * handed to the mode's step callback. The event handler and the replay function both read the
 * stroke from the operator's customdata, and both free it when they end. Brush and view are
 * captured when the stroke is created, while the last dab position feeds the spacing, the lag
 * filter and the line drawn from the pointer. The cursor callbacks look the active paint mode up
 * again on each call.
 */
#include "paint_stroke.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_paint.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"
#include "rna_internal_types.h"

#include "brush_types.h"
#include "event_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <GL/gl.h>

#include <cfloat>
#include <cmath>

// Allocated zeroed, so started, the timer and the cursor begin unset. mode_data belongs to the
// painting mode: it is stored and returned here but not freed with the stroke.
struct PaintStroke {
  void *mode_data;
  wmPaintCursor *smooth_stroke_cursor;
  wmTimer *timer;
  ViewContext3D vc;
  ViewGLMatrices mats;
  Brush *brush;
  // Window coordinates of the last dab or, until there is one, of the event that started the
  // stroke.
  float last_mouse_position[2];
  int started;
  StrokeLocationFn location_fn;
  StrokeStartFn start_fn;
  StrokeStepFn step_fn;
  StrokeDoneFn done_fn;
};

PaintStroke *paint_stroke_create(bContext *C, StrokeLocationFn location_fn, StrokeStartFn start_fn,
                                 StrokeStepFn step_fn, StrokeDoneFn done_fn)
{
  auto *stroke = MEM_calloc_struct<PaintStroke>("PaintStroke");
  stroke->brush = QKE_paint_active_brush(QKE_paint_of_active_mode(CTX_get_scene(C)));
  ED_view3d_context_fill(C, &stroke->vc);
  if (stroke->vc.region && stroke->vc.region_view) {
    ED_view3d_gl_matrices_get(stroke->vc.region, stroke->vc.region_view, stroke->vc.active_object,
                              &stroke->mats);
  }
  stroke->location_fn = location_fn;
  stroke->start_fn = start_fn;
  stroke->step_fn = step_fn;
  stroke->done_fn = done_fn;
  return stroke;
}

void paint_stroke_free(bContext *C, PaintStroke *stroke)
{
  if (!stroke) {
    return;
  }
  wmWindowManager *wm = CTX_get_window_manager(C);
  // The cursor holds the stroke as its custom data, so it must be removed before the memory goes,
  // or a later redraw would read a freed stroke.
  if (stroke->smooth_stroke_cursor && wm) {
    WM_paint_cursor_remove(wm, stroke->smooth_stroke_cursor);
  }
  if (stroke->timer && wm) {
    WM_window_timer_remove(wm, CTX_get_window(C), stroke->timer);
  }
  MEM_free_block(stroke);
}

// Points into the stroke, so it is valid only until paint_stroke_free; the GL matrices below are
// handed out the same way.
ViewContext3D *paint_stroke_get_view(PaintStroke *stroke)
{
  return &stroke->vc;
}

void *paint_stroke_mode_ptr(PaintStroke *stroke)
{
  return stroke->mode_data;
}

void paint_stroke_store_mode_ptr(PaintStroke *stroke, void *mode_data)
{
  stroke->mode_data = mode_data;
}

ViewGLMatrices *paint_stroke_gl_matrices(PaintStroke *stroke)
{
  return &stroke->mats;
}

StructRNA *paint_stroke_element_struct(void)
{
  return WM_operator_stroke_element_struct();
}

/* ---- Dabs ----
 *
 * Per event: the start test until it succeeds, the release that ends the stroke, then for the
 * first event, pointer moves and this stroke's airbrush ticks a dab position through the lag
 * filter, and one dab there or spaced dabs from the last one up to it. */

static bool brush_is_grab(const Brush *brush)
{
  return brush->sculpt_tool == SCULPT_TOOL_GRAB;
}

/* false while the pointer is still inside the lag radius. */
static bool stroke_lag_filter(const PaintStroke *stroke, const float p[2], float r_out[2])
{
  const Brush *brush = stroke->brush;
  r_out[0] = p[0];
  r_out[1] = p[1];
  if (!(brush->flag & BRUSH_SMOOTH_STROKE) || brush_is_grab(brush)) {
    return true;
  }
  const float *l = stroke->last_mouse_position;
  const float dx = p[0] - l[0], dy = p[1] - l[1];
  const float radius = float(brush->smooth_stroke_radius);
  // Compares squared lengths, which needs no root; a distance equal to the radius passes.
  if (radius * radius > dx * dx + dy * dy) {
    return false;
  }
  // The factor is the weight of the old position: with 0.9, last x = 0 and pointer x = 30, the dab
  // lands at 3.
  const float f = brush->smooth_stroke_factor;
  r_out[0] = f * l[0] + (1.0f - f) * p[0];
  r_out[1] = f * l[1] + (1.0f - f) * p[1];
  return true;
}

static void stroke_dab(bContext *C, wmOperator *op, PaintStroke *stroke, const wmEvent *event,
                       const float mouse[2])
{
  float location[3] = {0.0f, 0.0f, 0.0f};
  if (stroke->location_fn) {
    stroke->location_fn(C, stroke, location, mouse);
  }
  float pressure = 1.0f;
  bool flip = event->shift_key != 0;
  // Tablet pressure counts only while active is nonzero; otherwise it stays at 1. An active value
  // of 2 forces flip on, and holding Shift as well does not turn it off again.
  if (event->data_kind == WM_EVENT_DATA_TABLET && event->data) {
    const auto *tablet = static_cast<const wmTabletData *>(event->data);
    if (tablet->active != 0) {
      pressure = tablet->pressure;
    }
    if (tablet->active == 2) {
      flip = true;
    }
  }
  PointerRNA item;
  // Each dab is added to the operator's stroke collection, which paint_stroke_run_items can
  // replay.
  RNA_collection_add(op->ptr, "stroke", &item);
  RNA_float_set_array(&item, "location", location);
  RNA_float_set_array(&item, "mouse", mouse);
  RNA_boolean_set(&item, "flip", flip);
  RNA_float_set(&item, "pressure", pressure);
  stroke->last_mouse_position[0] = mouse[0];
  stroke->last_mouse_position[1] = mouse[1];
  stroke->step_fn(C, stroke, &item);
}

static void stroke_spaced_dabs(bContext *C, wmOperator *op, PaintStroke *stroke,
                               const wmEvent *event, const float target[2])
{
  const float d[2] = {target[0] - stroke->last_mouse_position[0],
                      target[1] - stroke->last_mouse_position[1]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  // Written as a negation so that a NaN length also returns before the division.
  if (!(length > FLT_EPSILON)) {
    return;
  }
  /* A spacing below one pixel would divide by zero or dab without end. */
  const float spacing = stroke->brush->spacing < 1.0f ? 1.0f : stroke->brush->spacing;
  // With the last dab at x = 0, target 25 and spacing 10, count is 2: dabs land at 10 and 20, and
  // the remaining 5 pixels carry over to the next event because stroke_dab leaves the last
  // position at 20.
  const int count = int(length / spacing);
  const float step[2] = {d[0] * (spacing / length), d[1] * (spacing / length)};
  for (int i = 0; i < count; i++) {
    const float mouse[2] = {stroke->last_mouse_position[0] + step[0],
                            stroke->last_mouse_position[1] + step[1]};
    stroke_dab(C, op, stroke, event, mouse);
  }
}

static void stroke_start(bContext *C, PaintStroke *stroke)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return;
  }
  // The lag line is registered for every brush; its draw function returns early unless smooth
  // stroke is on.
  stroke->smooth_stroke_cursor =
      WM_paint_cursor_add(wm, paint_stroke_cursor_poll, paint_stroke_draw_lag_line, stroke);
  if (stroke->brush && (stroke->brush->flag & BRUSH_AIRBRUSH)) {
    stroke->timer = WM_window_timer_add(wm, CTX_get_window(C), TIMER, stroke->brush->rate);
  }
}

int paint_stroke_on_event(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *stroke = static_cast<PaintStroke *>(op->customdata);
  if (!stroke) {
    return OPERATOR_CANCELLED;
  }
  bool first = false;
  if (!stroke->started) {
    // Renewed on each attempt until start_fn succeeds. On the starting event the distance is
    // therefore 0, so stroke_spaced_dabs places nothing yet, and the lag filter holds the dab back
    // when its radius is above 0.
    stroke->last_mouse_position[0] = float(event->win_x);
    stroke->last_mouse_position[1] = float(event->win_y);
    stroke->started = stroke->start_fn(C, op, event);
    if (stroke->started) {
      stroke_start(C, stroke);
      first = true;
    }
  }

  // Checked before any dab, so a release ends the operator even if the stroke never started;
  // done_fn runs in that case too and must cope with it.
  if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
    if (stroke->done_fn) {
      stroke->done_fn(C, stroke);
    }
    paint_stroke_free(C, stroke);
    op->customdata = nullptr;
    return OPERATOR_FINISHED;
  }

  // Other timers can send TIMER events as well, so the data pointer is compared to accept only
  // this stroke's own.
  const bool dab_event = first || event->kind == MOUSEMOVE ||
                         (event->kind == TIMER && stroke->timer && event->data == stroke->timer);
  if (!dab_event || !stroke->started || !stroke->brush) {
    return OPERATOR_RUNNING_MODAL;
  }
  const float pointer[2] = {float(event->win_x), float(event->win_y)};
  float mouse[2];
  if (!stroke_lag_filter(stroke, pointer, mouse)) {
    return OPERATOR_RUNNING_MODAL;
  }
  const Brush *brush = stroke->brush;
  // Anchored and grab brushes get one dab per event even with spacing on.
  if (!(brush->flag & BRUSH_SPACE) || (brush->flag & BRUSH_ANCHORED) || brush_is_grab(brush)) {
    stroke_dab(C, op, stroke, event, mouse);
  } else {
    stroke_spaced_dabs(C, op, stroke, event, mouse);
  }
  return OPERATOR_RUNNING_MODAL;
}

// Replays recorded dabs through step_fn alone: start_fn, done_fn, the lag filter and spacing are
// not involved. A null stroke skips the replay, and paint_stroke_free accepts null.
int paint_stroke_run_items(bContext *C, wmOperator *op)
{
  auto *stroke = static_cast<PaintStroke *>(op->customdata);
  if (stroke) {
    CollectionIterator iter;
    RNA_collection_begin(op->ptr, "stroke", &iter);
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      stroke->step_fn(C, stroke, &iter.ptr);
    }
    RNA_property_collection_finish(&iter);
  }
  paint_stroke_free(C, stroke);
  op->customdata = nullptr;
  return OPERATOR_FINISHED;
}

/* ---- Cursors ---- */

void paint_brush_cursor_ensure(bContext *C, bool (*poll)(bContext *C))
{
  Paint *paint = QKE_paint_of_active_mode(CTX_get_scene(C));
  wmWindowManager *wm = CTX_get_window_manager(C);
  // One circle cursor per Paint: the stored handle keeps repeated calls from adding another.
  if (paint && wm && !paint->paint_cursor) {
    paint->paint_cursor = WM_paint_cursor_add(wm, poll, paint_brush_circle_draw, nullptr);
  }
}

bool paint_stroke_cursor_poll(bContext *C)
{
  Paint *paint = QKE_paint_of_active_mode(CTX_get_scene(C));
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  return paint && CTX_get_active_object(C) && QKE_paint_active_brush(paint) && area &&
         area->spacetype == SPACE_VIEW3D && region && region->regiontype == RGN_TYPE_WINDOW;
}

static void paint_cursor_gl_begin(const Paint *paint)
{
  glColor4ub(GLubyte(paint->paint_cursor_col[0]), GLubyte(paint->paint_cursor_col[1]),
             GLubyte(paint->paint_cursor_col[2]), GLubyte(paint->paint_cursor_col[3]));
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

static void paint_cursor_gl_end()
{
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
}

void paint_brush_circle_draw(bContext *C, int x, int y, void * /*custom_data*/)
{
  Paint *paint = QKE_paint_of_active_mode(CTX_get_scene(C));
  Brush *brush = QKE_paint_active_brush(paint);
  if (!paint || !brush || !(paint->flags & QKE_PAINT_SHOW_BRUSH)) {
    return;
  }
  paint_cursor_gl_begin(paint);
  // The translation is undone by its negative instead of a matrix pop, so nothing may return
  // between the two calls.
  glTranslatef(float(x), float(y), 0.0f);
  UI_gl_arc(0.0f, float(M_PI * 2.0), float(brush->size), 40);
  glTranslatef(-float(x), -float(y), 0.0f);
  paint_cursor_gl_end();
}

void paint_stroke_draw_lag_line(bContext *C, int x, int y, void *custom_data)
{
  auto *stroke = static_cast<PaintStroke *>(custom_data);
  Paint *paint = QKE_paint_of_active_mode(CTX_get_scene(C));
  if (!stroke || !stroke->brush || !paint || !(stroke->brush->flag & BRUSH_SMOOTH_STROKE)) {
    return;
  }
  ARegion *region = stroke->vc.region;
  // x and y are relative to the region while the stored position is in window coordinates: with
  // xmin = 100, window x 340 becomes 240.
  const float ox = region ? float(region->winrct.xmin) : 0.0f;
  const float oy = region ? float(region->winrct.ymin) : 0.0f;
  paint_cursor_gl_begin(paint);
  glBegin(GL_LINES);
  glVertex2f(float(x), float(y));
  glVertex2f(stroke->last_mouse_position[0] - ox, stroke->last_mouse_position[1] - oy);
  glEnd();
  paint_cursor_gl_end();
}
