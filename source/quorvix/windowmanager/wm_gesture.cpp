/* Gesture records of a window, tweak detection, the operator property sets and the ready-made
 * invoke and modal callbacks of box, circle, lasso and straight-line gestures. */

#include "WM_gesture_api.h"

#include "WM_cursors.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_types.h"

#include "QKE_context.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "RNA_access.h"
#include "RNA_define.h"

#include "rect_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

int circle_last_radius = 25;

/* The sub-window origin of a gesture's region; the window's origin when it has none. */
void gesture_origin(wmWindow *win, int swinid, int *r_x, int *r_y)
{
  *r_x = *r_y = 0;
  if (win && swinid) {
    wm_subwindow_corner_get(win, swinid, r_x, r_y);
  }
}

bool has_property(wmOperator *op, const char *name)
{
  return op->ptr && RNA_struct_lookup_property(op->ptr, name) != nullptr;
}

bool is_tweak_event(int kind)
{
  return kind >= EVT_TWEAK_L && kind <= EVT_TWEAK_S;
}

/* Ends the operator's gesture: the area is redrawn, the modal cursor restored. */
void gesture_modal_end(bContext *C, wmOperator *op)
{
  if (auto *gesture = static_cast<wmGesture *>(op->customdata)) {
    WM_gesture_finish(C, gesture);
    op->customdata = nullptr;
  }
  if (ScrArea *area = CTX_get_area(C); area && WM_draw_hooks.region_tag_redraw) {
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      WM_draw_hooks.region_tag_redraw(region);
    }
  }
  if (has_property(op, "cursor")) {
    if (wmWindow *win = CTX_get_window(C)) {
      WM_window_cursor_modal_restore(win);
    }
  }
}

int gesture_modal_start(bContext *C, wmOperator *op, const wmEvent *event, int type)
{
  op->customdata = WM_gesture_begin(C, event, type);
  if (!op->customdata) {
    return OPERATOR_CANCELLED;
  }
  WM_event_add_modal_op_handler(C, op);
  WM_gesture_redraw_tag(C);
  return OPERATOR_RUNNING_MODAL;
}

void modal_cursor_from_property(bContext *C, wmOperator *op)
{
  if (has_property(op, "cursor")) {
    if (wmWindow *win = CTX_get_window(C)) {
      WM_window_cursor_modal_set(win, RNA_int_get(op->ptr, "cursor"));
    }
  }
}

/* Starts the gesture with the modal cursor of the operator's "cursor" property. */
int gesture_modal_start_with_cursor(bContext *C, wmOperator *op, const wmEvent *event, int type)
{
  const int result = gesture_modal_start(C, op, event, type);
  modal_cursor_from_property(C, op);
  return result;
}

/* The event position in the gesture's sub-window. */
void event_in_gesture(bContext *C, const wmGesture *gesture, const wmEvent *event, int *r_x,
                      int *r_y)
{
  int sx, sy;
  gesture_origin(CTX_get_window(C), gesture->swinid, &sx, &sy);
  *r_x = event->win_x - sx;
  *r_y = event->win_y - sy;
}

/* Moves the end corner to the event, or both corners while the shape has not begun. */
void rect_follow_event(bContext *C, wmGesture *gesture, const wmEvent *event, bool both)
{
  auto *rect = static_cast<rcti *>(gesture->customdata);
  event_in_gesture(C, gesture, event, &rect->xmax, &rect->ymax);
  if (both) {
    rect->xmin = rect->xmax;
    rect->ymin = rect->ymax;
  }
}

int exec_run(bContext *C, wmOperator *op)
{
  return op->type->on_exec ? op->type->on_exec(C, op) : OPERATOR_CANCELLED;
}

/* Box: normalised, applied only with width and height. */
bool box_apply(bContext *C, wmOperator *op, int gesture_mode)
{
  auto *gesture = static_cast<wmGesture *>(op->customdata);
  auto *rect = static_cast<rcti *>(gesture->customdata);
  rcti r = *rect;
  if (r.xmin > r.xmax) {
    std::swap(r.xmin, r.xmax);
  }
  if (r.ymin > r.ymax) {
    std::swap(r.ymin, r.ymax);
  }
  if (r.xmin == r.xmax || r.ymin == r.ymax) {
    return false;
  }
  RNA_int_set(op->ptr, "xmin", r.xmin);
  RNA_int_set(op->ptr, "ymin", r.ymin);
  RNA_int_set(op->ptr, "xmax", r.xmax);
  RNA_int_set(op->ptr, "ymax", r.ymax);
  if (has_property(op, "gesture_mode")) {
    RNA_int_set(op->ptr, "gesture_mode", gesture_mode);
  }
  exec_run(C, op);
  return true;
}

void circle_apply(bContext *C, wmOperator *op)
{
  auto *gesture = static_cast<wmGesture *>(op->customdata);
  auto *rect = static_cast<rcti *>(gesture->customdata);
  if (has_property(op, "gesture_mode") &&
      RNA_int_get(op->ptr, "gesture_mode") == GESTURE_MODAL_NOP) {
    return;
  }
  RNA_int_set(op->ptr, "x", rect->xmin);
  RNA_int_set(op->ptr, "y", rect->ymin);
  RNA_int_set(op->ptr, "radius", rect->xmax);
  exec_run(C, op);
  circle_last_radius = rect->xmax;
}

bool straightline_apply(bContext *C, wmOperator *op)
{
  auto *gesture = static_cast<wmGesture *>(op->customdata);
  auto *rect = static_cast<rcti *>(gesture->customdata);
  if (rect->xmin == rect->xmax && rect->ymin == rect->ymax) {
    return false;
  }
  RNA_int_set(op->ptr, "xstart", rect->xmin);
  RNA_int_set(op->ptr, "ystart", rect->ymin);
  RNA_int_set(op->ptr, "xend", rect->xmax);
  RNA_int_set(op->ptr, "yend", rect->ymax);
  exec_run(C, op);
  return true;
}

/* Appends a point, growing the array by a step when full. False when out of memory. */
bool lasso_point_add(wmGesture *gesture, int x, int y)
{
  if (gesture->points == gesture->size) {
    const int size = gesture->size + WM_LASSO_POINTS_STEP;
    void *grown = MEM_reallocate_block(gesture->customdata, sizeof(short[2]) * size_t(size));
    if (!grown) {
      return false;
    }
    std::printf("realloc\n");
    gesture->customdata = grown;
    gesture->size = size;
  }
  auto *points = static_cast<short(*)[2]>(gesture->customdata);
  points[gesture->points][0] = wm_event_coord_clamp(x);
  points[gesture->points][1] = wm_event_coord_clamp(y);
  gesture->points++;
  return true;
}

void lasso_apply(bContext *C, wmOperator *op)
{
  auto *gesture = static_cast<wmGesture *>(op->customdata);
  const auto *points = static_cast<const short(*)[2]>(gesture->customdata);
  for (int i = 0; i < gesture->points; i++) {
    PointerRNA item;
    RNA_collection_add(op->ptr, "path", &item);
    const float loc[2] = {float(points[i][0]), float(points[i][1])};
    RNA_float_set_array(&item, "loc", loc);
  }
  gesture_modal_end(C, op);
  exec_run(C, op);
}

int tweak_event_kind(int start_kind)
{
  switch (start_kind) {
    case LEFTMOUSE:
      return EVT_TWEAK_L;
    case RIGHTMOUSE:
      return EVT_TWEAK_R;
    default:
      return EVT_TWEAK_M;
  }
}

bool is_mouse_button(int kind)
{
  return kind == LEFTMOUSE || kind == MIDDLEMOUSE || kind == RIGHTMOUSE;
}

} // namespace

/* ---------------------------------------------------------------------- */
/* Records                                                                 */

wmGesture *WM_gesture_begin(bContext *C, const wmEvent *event, int type)
{
  wmWindow *win = CTX_get_window(C);
  if (!win) {
    return nullptr;
  }
  auto *gesture = MEM_calloc_struct<wmGesture>("new gesture");
  gesture->event_type = event->kind;
  gesture->type = type;
  ARegion *region = CTX_get_region(C);
  gesture->swinid = region ? region->swinid : 0;
  int sx, sy;
  gesture_origin(win, gesture->swinid, &sx, &sy);
  const int x = event->win_x - sx, y = event->win_y - sy;

  if (type == WM_GESTURE_LASSO || type == WM_GESTURE_LINES) {
    gesture->customdata = MEM_alloc_block(sizeof(short[2]) * WM_LASSO_POINTS_STEP, "lasso points");
    gesture->size = WM_LASSO_POINTS_STEP;
    auto *points = static_cast<short(*)[2]>(gesture->customdata);
    points[0][0] = wm_event_coord_clamp(x);
    points[0][1] = wm_event_coord_clamp(y);
    gesture->points = 1;
  } else {
    auto *rect = MEM_calloc_struct<rcti>("gesture rect new");
    rect->xmin = rect->xmax = x;
    rect->ymin = rect->ymax = y;
    if (type == WM_GESTURE_CIRCLE) {
      rect->xmax = circle_last_radius;
    }
    gesture->customdata = rect;
  }
  QVI_list_push_back(&win->gesture, gesture);
  return gesture;
}

static void wm_gesture_free(wmWindow *win, wmGesture *gesture)
{
  if (win->tweak == gesture) {
    win->tweak = nullptr;
  }
  QVI_list_unlink(&win->gesture, gesture);
  if (gesture->customdata) {
    MEM_free_block(gesture->customdata);
  }
  MEM_free_block(gesture);
}

void WM_gesture_finish(bContext *C, wmGesture *gesture)
{
  if (wmWindow *win = CTX_get_window(C)) {
    wm_gesture_free(win, gesture);
  }
}

void WM_gestures_clear(bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  while (auto *gesture = win ? static_cast<wmGesture *>(win->gesture.first) : nullptr) {
    WM_gesture_finish(C, gesture);
  }
}

void wm_gestures_free(wmWindow *win)
{
  while (auto *gesture = static_cast<wmGesture *>(win->gesture.first)) {
    wm_gesture_free(win, gesture);
  }
}

void WM_gesture_redraw_tag(bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  bScreen *screen = win ? win->screen : nullptr;
  if (!screen) {
    return;
  }
  screen->do_draw_gesture = 1;
  if (ARegion *region = CTX_get_region(C)) {
    wm_region_redraw_unless_triple(win, region);
  }
}

int wm_gesture_circle_last_radius(void)
{
  return circle_last_radius;
}

void wm_gesture_circle_last_radius_set(int radius)
{
  circle_last_radius = radius;
}

/* ---------------------------------------------------------------------- */
/* Tweaks                                                                  */

int wm_gesture_tweak_direction(const wmGesture *gesture)
{
  if (gesture->type != WM_GESTURE_TWEAK) {
    return 0;
  }
  const auto *rect = static_cast<const rcti *>(gesture->customdata);
  const int dx = rect->xmax - rect->xmin, dy = rect->ymax - rect->ymin;
  if (std::abs(dx) + std::abs(dy) <= 10) {
    return 0;
  }
  const int octant = int(std::floor(std::atan2(double(dy), double(dx)) * 4.0 / M_PI + 0.5));
  switch (octant) {
    case 0:
      return EVT_GESTURE_E;
    case 1:
      return EVT_GESTURE_NE;
    case 2:
      return EVT_GESTURE_N;
    case 3:
      return EVT_GESTURE_NW;
    case -1:
      return EVT_GESTURE_SE;
    case -2:
      return EVT_GESTURE_S;
    case -3:
      return EVT_GESTURE_SW;
    default:
      return EVT_GESTURE_W;
  }
}

void WM_tweak_follow_event(bContext *C, wmWindow *win, wmEvent *event, int result)
{
  wmGesture *tweak = win->tweak;
  if (!tweak) {
    if (CTX_get_region(C) && is_mouse_button(event->kind) && event->state == WM_EVENT_PRESS) {
      win->tweak = WM_gesture_begin(C, event, WM_GESTURE_TWEAK);
    }
    return;
  }
  if (result & WM_HANDLER_BREAK) {
    wm_gesture_free(win, tweak);
    return;
  }
  if (event->kind == tweak->event_type) {
    wm_gesture_free(win, tweak);
    event->state = WM_EVENT_RELEASE;
    return;
  }
  if (event->kind == MOUSEMOVE) {
    auto *rect = static_cast<rcti *>(tweak->customdata);
    int sx, sy;
    gesture_origin(win, tweak->swinid, &sx, &sy);
    rect->xmax = event->win_x - sx;
    rect->ymax = event->win_y - sy;
    if (const int direction = wm_gesture_tweak_direction(tweak)) {
      wmEvent tweak_event = win->eventstate ? *win->eventstate : *event;
      tweak_event.next = tweak_event.prev = nullptr;
      tweak_event.data_kind = WM_EVENT_DATA_NONE;
      tweak_event.data_owned = 0;
      tweak_event.data = nullptr;
      tweak_event.kind = short(tweak_event_kind(tweak->event_type));
      tweak_event.state = short(direction);
      /* Where and with what held the drag crossed the threshold; and handled next, ahead of
       * a release already queued behind this move (a busy machine's single pass), which would
       * else be taken for a click. */
      tweak_event.win_x = event->win_x;
      tweak_event.win_y = event->win_y;
      tweak_event.shift_key = event->shift_key;
      tweak_event.ctrl_key = event->ctrl_key;
      tweak_event.alt_key = event->alt_key;
      tweak_event.os_key = event->os_key;
      WM_event_queue_append(win, &tweak_event);
      if (QVI_list_index_of(&win->queue, event) != -1) {
        void *queued = win->queue.last;
        QVI_list_unlink(&win->queue, queued);
        QVI_list_insert_link(&win->queue, event, queued);
      }
      wm_gesture_free(win, tweak);
    }
    return;
  }
  if (event->kind < TIMER || event->kind > WM_TIMER_AUTOSAVE) {
    wm_gesture_free(win, tweak);
  }
}

/* ---------------------------------------------------------------------- */
/* Property sets                                                           */

void WM_op_props_define_border_gesture(wmOperatorType *type, bool extend)
{
  void *props = type->props_struct;
  RNA_def_int_prop(props, "gesture_mode", 0, INT_MIN, INT_MAX, "Gesture Mode", "", INT_MIN,
                   INT_MAX);
  RNA_def_int_prop(props, "xmin", 0, INT_MIN, INT_MAX, "X Min", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(props, "xmax", 0, INT_MIN, INT_MAX, "X Max", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(props, "ymin", 0, INT_MIN, INT_MAX, "Y Min", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(props, "ymax", 0, INT_MIN, INT_MAX, "Y Max", "", INT_MIN, INT_MAX);
  if (extend) {
    RNA_def_boolean_prop(props, "extend", 1, "Extend",
                         "Extend selection instead of deselecting everything first");
  }
}

void WM_op_props_define_straight_line(wmOperatorType *type, int cursor)
{
  void *props = type->props_struct;
  RNA_def_int_prop(props, "xstart", 0, INT_MIN, INT_MAX, "X Start", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(props, "xend", 0, INT_MIN, INT_MAX, "X End", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(props, "ystart", 0, INT_MIN, INT_MAX, "Y Start", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(props, "yend", 0, INT_MIN, INT_MAX, "Y End", "", INT_MIN, INT_MAX);
  if (cursor) {
    RNA_def_int_prop(props, "cursor", cursor, 0, INT_MAX, "Cursor",
                     "Mouse cursor style to use during the modal operator", 0, INT_MAX);
  }
}

/* ---------------------------------------------------------------------- */
/* Box                                                                     */

int WM_gesture_box_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  return gesture_modal_start(C, op, event,
                             is_tweak_event(event->kind) ? WM_GESTURE_RECT : WM_GESTURE_CROSS_RECT);
}

int WM_gesture_box_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *gesture = static_cast<wmGesture *>(op->customdata);
  if (!gesture) {
    return OPERATOR_CANCELLED;
  }
  if (event->kind == MOUSEMOVE) {
    rect_follow_event(C, gesture, event,
                      gesture->type == WM_GESTURE_CROSS_RECT && gesture->mode == 0);
    WM_gesture_redraw_tag(C);
  } else if (event->kind == EVT_MODAL_MAP) {
    switch (event->state) {
      case GESTURE_MODAL_BEGIN:
        if (gesture->type == WM_GESTURE_CROSS_RECT && gesture->mode == 0) {
          gesture->mode = 1;
          WM_gesture_redraw_tag(C);
        }
        break;
      case GESTURE_MODAL_SELECT:
      case GESTURE_MODAL_DESELECT:
      case GESTURE_MODAL_IN:
      case GESTURE_MODAL_OUT: {
        const bool applied = box_apply(C, op, event->state);
        gesture_modal_end(C, op);
        return applied ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
      }
      case GESTURE_MODAL_CANCEL:
        gesture_modal_end(C, op);
        return OPERATOR_CANCELLED;
      default:
        break;
    }
  }
  return OPERATOR_RUNNING_MODAL;
}

/* ---------------------------------------------------------------------- */
/* Circle                                                                  */

int WM_gesture_circle_start(bContext *C, wmOperator *op, const wmEvent *event)
{
  return gesture_modal_start(C, op, event, WM_GESTURE_CIRCLE);
}

int WM_gesture_circle_step(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *gesture = static_cast<wmGesture *>(op->customdata);
  if (!gesture) {
    return OPERATOR_CANCELLED;
  }
  auto *rect = static_cast<rcti *>(gesture->customdata);
  if (event->kind == MOUSEMOVE) {
    event_in_gesture(C, gesture, event, &rect->xmin, &rect->ymin);
    WM_gesture_redraw_tag(C);
    if (gesture->mode) {
      circle_apply(C, op);
    }
  } else if (event->kind == EVT_MODAL_MAP) {
    switch (event->state) {
      case GESTURE_MODAL_CIRCLE_ADD:
        rect->xmax += 2 + rect->xmax / 10;
        WM_gesture_redraw_tag(C);
        break;
      case GESTURE_MODAL_CIRCLE_SUB:
        rect->xmax -= 2 + rect->xmax / 10;
        if (rect->xmax < 1) {
          rect->xmax = 1;
        }
        WM_gesture_redraw_tag(C);
        break;
      case GESTURE_MODAL_SELECT:
      case GESTURE_MODAL_DESELECT:
      case GESTURE_MODAL_NOP:
        if (has_property(op, "gesture_mode")) {
          RNA_int_set(op->ptr, "gesture_mode", event->state);
        }
        if (event->state != GESTURE_MODAL_NOP) {
          circle_apply(C, op);
          gesture->mode = 1;
          WM_gesture_redraw_tag(C);
        }
        break;
      case GESTURE_MODAL_CANCEL:
      case GESTURE_MODAL_CONFIRM:
        gesture_modal_end(C, op);
        return OPERATOR_FINISHED;
      default:
        break;
    }
  }
  return OPERATOR_RUNNING_MODAL;
}

/* ---------------------------------------------------------------------- */
/* Lasso and lines                                                         */

int WM_gesture_lasso_start(bContext *C, wmOperator *op, const wmEvent *event)
{
  return gesture_modal_start_with_cursor(C, op, event, WM_GESTURE_LASSO);
}

int WM_gesture_lines_start(bContext *C, wmOperator *op, const wmEvent *event)
{
  return gesture_modal_start_with_cursor(C, op, event, WM_GESTURE_LINES);
}

int WM_gesture_lasso_step(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *gesture = static_cast<wmGesture *>(op->customdata);
  if (!gesture) {
    return OPERATOR_CANCELLED;
  }
  switch (event->kind) {
    case MOUSEMOVE: {
      WM_gesture_redraw_tag(C);
      int x, y;
      event_in_gesture(C, gesture, event, &x, &y);
      if (!lasso_point_add(gesture, x, y)) {
        std::fprintf(stderr, "lasso: out of memory for %d points\n", gesture->size);
      }
      break;
    }
    case LEFTMOUSE:
    case MIDDLEMOUSE:
    case RIGHTMOUSE:
      if (event->state == WM_EVENT_RELEASE) {
        lasso_apply(C, op);
        return OPERATOR_FINISHED;
      }
      break;
    case ESC:
      gesture_modal_end(C, op);
      return OPERATOR_CANCELLED;
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

/* ---------------------------------------------------------------------- */
/* Straight line                                                           */

int WM_gesture_line_start(bContext *C, wmOperator *op, const wmEvent *event)
{
  return gesture_modal_start_with_cursor(C, op, event, WM_GESTURE_STRAIGHTLINE);
}

int WM_gesture_line_step(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *gesture = static_cast<wmGesture *>(op->customdata);
  if (!gesture) {
    return OPERATOR_CANCELLED;
  }
  if (event->kind == MOUSEMOVE) {
    rect_follow_event(C, gesture, event, gesture->mode == 0);
    if (gesture->mode) {
      straightline_apply(C, op);
    }
    WM_gesture_redraw_tag(C);
  } else if (event->kind == EVT_MODAL_MAP) {
    switch (event->state) {
      case GESTURE_MODAL_BEGIN:
        if (gesture->mode == 0) {
          gesture->mode = 1;
          WM_gesture_redraw_tag(C);
        }
        break;
      case GESTURE_MODAL_SELECT: {
        const bool applied = straightline_apply(C, op);
        gesture_modal_end(C, op);
        return applied ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
      }
      case GESTURE_MODAL_CANCEL:
        gesture_modal_end(C, op);
        return OPERATOR_CANCELLED;
      default:
        break;
    }
  }
  return OPERATOR_RUNNING_MODAL;
}

