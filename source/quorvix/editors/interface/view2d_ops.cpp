/* The 2D-view operators (pan, scroll, step, drag and border zoom, scroll-bar drags, reset) and
 * the "View2D" and "View2D Buttons List" keymaps. */
#include "UI_view2d.h"
#include "HOOK_registry.h"

#include "view2d_intern.h"

#include "ED_space_api.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "outliner_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace
{

// Implements the operators that move and scale the visible rectangle of a 2D view, and binds them
// to keys. Pan, zoom and scroll-bar drags share one scheme: a start or invoke step allocates state
// in op->customdata, an apply step changes v2d->cur, and whichever path ends the operator frees
// the state. For pan and zoom the amounts travel through the operator's properties, so the same
// apply step serves direct runs and mouse drags, and a finished drag leaves its totals there.
// After a change the rectangle is validated, the region redrawn and linked views synchronised. The
// hooks at the end connect the operator types and keymaps to the editor module.
constexpr int V2D_USER_ZOOM_TO_MOUSE = 0x100000; /* UserDef.uiflag */
constexpr int V2D_ZOOM_CONTINUE = 0;
// Values of the user's zoom style. A value other than these two gives the plain drag, which works
// like the continuous one without its slowdown.
constexpr int V2D_ZOOM_SCALE = 1;
// Share of the size taken off each end per step: a width of 100 loses 3.75 on both sides and
// becomes 92.5.
constexpr float V2D_STEP_ZOOM = 0.0375f;
constexpr int V2D_HANDLE_ZONE = 12; /* pixels around a handle end that grab the end */

/* Modal cursors: vertical-only, horizontal-only and free panning. */
constexpr int V2D_CURSOR_FREE = 14;
constexpr int V2D_CURSOR_Y_ONLY = 15;
constexpr int V2D_CURSOR_X_ONLY = 16;

// State of one pan, from pan_start until customdata_free.
struct v2dViewPanData {
  bScreen *screen;
  ScrArea *area;
  ARegion *region;
  View2D *v2d;
  // Fixed at the start; panning does not change the scale, so they hold for the whole drag.
  float units_per_pixel_x, units_per_pixel_y;
  // The start gives the totals stored at the end, the last position the movement of each single
  // event.
  int mouse_start_x, mouse_start_y;
  int mouse_last_x, mouse_last_y;
};

// State of one zoom. Step zooms use it to carry the mouse position; drags also use the running
// totals.
struct v2dViewZoomData {
  View2D *v2d;
  ARegion *region;
  int mouse_last_x, mouse_last_y;
  // Sum of all amounts applied during a drag, in view units per end.
  float total_dx, total_dy;
  // The point that zooming to the mouse holds in place, in view units.
  float mouse_view_x, mouse_view_y;
};

// State of one scroll-bar drag or click.
struct v2dScrollerMove {
  View2D *v2d;
  ARegion *region;
  // The value returned by the hit test: 'h' for the horizontal bar, otherwise the vertical one.
  char bar;
  short hit_zone;
  float units_per_bar_pixel;
  // Movement of the last event in bar pixels. It starts at zero from the zeroed allocation.
  float bar_delta;
  // Length of the handle in pixels when pressed; a click beside the handle jumps by a share of it.
  float handle_size;
  int mouse_last_x, mouse_last_y;
};

// The two ends change one edge of the view, the handle moves both, and the last two jump when the
// button is released.
enum { ZONE_LOWER_END = -1, ZONE_HANDLE = 0, ZONE_UPPER_END = 1, ZONE_BEFORE = 2, ZONE_AFTER = 3 };

bool zoom_to_mouse() { return QKE_userdef.uiflag & V2D_USER_ZOOM_TO_MOUSE; }

// With one free axis zooming still makes sense, so the operators refuse only when both are locked.
bool both_zoom_locked(const View2D *v2d)
{
  return (v2d->keepzoom & V2D_LOCKZOOM_X) && (v2d->keepzoom & V2D_LOCKZOOM_Y);
}

// A locked horizontal offset leaves vertical movement, and the other way round.
int pan_cursor(const View2D *v2d)
{
  if (v2d->keepofs & V2D_LOCKOFS_X) {
    return V2D_CURSOR_Y_ONLY;
  }
  if (v2d->keepofs & V2D_LOCKOFS_Y) {
    return V2D_CURSOR_X_ONLY;
  }
  return V2D_CURSOR_FREE;
}

void cursor_modal_set(bContext *C, int cursor)
{
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_modal_set(win, cursor);
  }
}

void cursor_modal_restore(bContext *C)
{
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_modal_restore(win);
  }
}

// Does nothing without a region or when the redraw hook is not installed.
void tag_redraw(ARegion *region)
{
  if (region && WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
}

/* What every change of a view ends with: validation, redraw, synchronised views and a mouse
 * move so that hover states follow the moved content. */
void view_changed(bContext *C, View2D *v2d, ARegion *region)
{
  // Comes before the synchronisation so that linked views receive the corrected rectangle.
  UI_view2d_current_rect_check(v2d);
  tag_redraw(region);
  UI_view2d_sync_regions(CTX_get_screen(C), CTX_get_area(C), v2d, 1);
  WM_event_request_mousemove(C);
}

// The window rectangle includes its last pixel, hence + 1. At least 1, because callers divide by
// it.
float region_width(const ARegion *region)
{
  return float(std::max(region->winrct.xmax - region->winrct.xmin + 1, 1));
}

float region_height(const ARegion *region)
{
  return float(std::max(region->winrct.ymax - region->winrct.ymin + 1, 1));
}

// Clearing the pointer makes a second call harmless, so paths that may have freed already can call
// it again. T has to be the type that was allocated.
template <typename T> void customdata_free(wmOperator *op)
{
  if (op->customdata) {
    MEM_free_block(static_cast<T *>(op->customdata));
    op->customdata = nullptr;
  }
}

/* ---- Pan and scroll. ---- */

bool pan_start(bContext *C, wmOperator *op)
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return false;
  }
  View2D *v2d = &region->v2d;
  // A view locked on both axes is refused before the allocation, so a false result leaves nothing
  // to free.
  if ((v2d->keepofs & V2D_LOCKOFS_X) && (v2d->keepofs & V2D_LOCKOFS_Y)) {
    return false;
  }
  auto *vpd = MEM_calloc_struct<v2dViewPanData>("v2dViewPanData");
  vpd->screen = CTX_get_screen(C);
  vpd->area = CTX_get_area(C);
  vpd->region = region;
  vpd->v2d = v2d;
  // A view 200 units wide in a region of 400 pixels gives 0.5, so 10 pixels of mouse movement
  // shift it by 5 units.
  vpd->units_per_pixel_x = view2d_width(v2d->cur) / region_width(region);
  vpd->units_per_pixel_y = view2d_height(v2d->cur) / region_height(region);
  op->customdata = vpd;
  return true;
}

// Reads the pixel deltas from the properties and adds them to both edges of each unlocked axis, so
// the size stays the same. Positive values move the view right and up.
void pan_apply(bContext *C, wmOperator *op)
{
  auto *vpd = static_cast<v2dViewPanData *>(op->customdata);
  View2D *v2d = vpd->v2d;
  const float dx = vpd->units_per_pixel_x * float(RNA_int_get(op->ptr, "deltax"));
  const float dy = vpd->units_per_pixel_y * float(RNA_int_get(op->ptr, "deltay"));
  if (!(v2d->keepofs & V2D_LOCKOFS_X)) {
    v2d->cur.xmin += dx;
    v2d->cur.xmax += dx;
  }
  if (!(v2d->keepofs & V2D_LOCKOFS_Y)) {
    v2d->cur.ymin += dy;
    v2d->cur.ymax += dy;
  }
  UI_view2d_current_rect_check(v2d);
  tag_redraw(vpd->region);
  // Uses the screen and area stored at the start of the pan.
  UI_view2d_sync_regions(vpd->screen, vpd->area, v2d, 1);
  WM_event_request_mousemove(C);
  /* The outliner keeps its tree on the redraw a pan asks for. */
  if (vpd->area && vpd->area->spacetype == SPACE_OUTLINER && vpd->area->spacedata.first) {
    static_cast<SpaceOops *>(vpd->area->spacedata.first)->storeflag |= STOREFLAG_KEEP_TREE;
  }
}

// Stores the whole movement, so that running pan_exec with these properties repeats the drag in
// one go. Has to run before the state is freed.
void pan_totals_store(wmOperator *op)
{
  const auto *vpd = static_cast<const v2dViewPanData *>(op->customdata);
  RNA_int_set(op->ptr, "deltax", vpd->mouse_start_x - vpd->mouse_last_x);
  RNA_int_set(op->ptr, "deltay", vpd->mouse_start_y - vpd->mouse_last_y);
}

// Applies the deltas already in the properties, with no event involved.
int pan_exec(bContext *C, wmOperator *op)
{
  if (!pan_start(C, op)) {
    return OPERATOR_CANCELLED;
  }
  pan_apply(C, op);
  customdata_free<v2dViewPanData>(op);
  return OPERATOR_FINISHED;
}

int pan_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!pan_start(C, op)) {
    // Lets the event reach other handlers when the view cannot pan.
    return OPERATOR_PASS_THROUGH;
  }
  auto *vpd = static_cast<v2dViewPanData *>(op->customdata);
  vpd->mouse_start_x = vpd->mouse_last_x = event->win_x;
  vpd->mouse_start_y = vpd->mouse_last_y = event->win_y;
  // A trackpad event carries its whole movement, so it is applied at once without a modal phase.
  if (event->kind == TRACKPADPAN) {
    RNA_int_set(op->ptr, "deltax", event->last_x - event->win_x);
    RNA_int_set(op->ptr, "deltay", event->last_y - event->win_y);
    pan_apply(C, op);
    customdata_free<v2dViewPanData>(op);
    return OPERATOR_FINISHED;
  }
  RNA_int_set(op->ptr, "deltax", 0);
  RNA_int_set(op->ptr, "deltay", 0);
  cursor_modal_set(C, pan_cursor(vpd->v2d));
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int pan_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *vpd = static_cast<v2dViewPanData *>(op->customdata);
  switch (event->kind) {
    case MOUSEMOVE:
      // Last minus current, so that the content follows the mouse: from 100 to 110 the delta is
      // -10 and the view moves left.
      RNA_int_set(op->ptr, "deltax", vpd->mouse_last_x - event->win_x);
      RNA_int_set(op->ptr, "deltay", vpd->mouse_last_y - event->win_y);
      vpd->mouse_last_x = event->win_x;
      vpd->mouse_last_y = event->win_y;
      pan_apply(C, op);
      return OPERATOR_RUNNING_MODAL;
    case LEFTMOUSE:
      if (event->state == WM_EVENT_PRESS) {
        /* A left press during the pan turns it into a zoom drag. */
        pan_totals_store(op);
        // The state and the cursor are given up before the zoom starts, because the zoom operator
        // sets its own.
        customdata_free<v2dViewPanData>(op);
        cursor_modal_restore(C);
        WM_operator_call_by_name(C, "VIEW2D_OT_zoom", WM_OP_INVOKE_DEFAULT, nullptr);
        return OPERATOR_FINISHED;
      }
      // A left release goes on to end the pan like the middle button.
      [[fallthrough]];
    case MIDDLEMOUSE:
    case ESC:
      // Escape also takes effect on release, and it keeps the position reached.
      if (event->state == WM_EVENT_RELEASE) {
        pan_totals_store(op);
        customdata_free<v2dViewPanData>(op);
        cursor_modal_restore(C);
        return OPERATOR_FINISHED;
      }
      return OPERATOR_RUNNING_MODAL;
    default:
      return OPERATOR_RUNNING_MODAL;
  }
}

// Does not move the view back; it only frees the state and restores the cursor.
int pan_cancel(bContext *C, wmOperator *op)
{
  customdata_free<v2dViewPanData>(op);
  cursor_modal_restore(C);
  return OPERATOR_CANCELLED;
}

/* A scroll passes through when its axis is locked, so that the keymap's next item for the same
 * event (the sideways scroll) gets it. */
int scroll_exec(bContext *C, wmOperator *op, int deltax, int deltay)
{
  if (!pan_start(C, op)) {
    return OPERATOR_PASS_THROUGH;
  }
  const View2D *v2d = static_cast<v2dViewPanData *>(op->customdata)->v2d;
  // Each scroll operator moves along one axis, so a non-zero deltax is enough to tell which lock
  // applies.
  const int lock = deltax ? V2D_LOCKOFS_X : V2D_LOCKOFS_Y;
  // pan_start has refused views locked on both axes; this covers a lock on the scrolled axis
  // alone, and the state it allocated has to be freed here.
  if (v2d->keepofs & lock) {
    customdata_free<v2dViewPanData>(op);
    return OPERATOR_PASS_THROUGH;
  }
  // Overwrites values set by a caller, so each scroll operator moves by a fixed amount.
  RNA_int_set(op->ptr, "deltax", deltax);
  RNA_int_set(op->ptr, "deltay", deltay);
  pan_apply(C, op);
  customdata_free<v2dViewPanData>(op);
  return OPERATOR_FINISHED;
}

// Amounts are region pixels; pan_apply scales them, so a scroll covers the same distance on screen
// at every zoom level.
int scroll_left_exec(bContext *C, wmOperator *op) { return scroll_exec(C, op, -20, 0); }
int scroll_right_exec(bContext *C, wmOperator *op) { return scroll_exec(C, op, 20, 0); }
int scroll_up_exec(bContext *C, wmOperator *op) { return scroll_exec(C, op, 0, 40); }
int scroll_down_exec(bContext *C, wmOperator *op) { return scroll_exec(C, op, 0, -40); }

void delta_int_props_define(wmOperatorType *ot)
{
  RNA_def_int_prop(ot->props_struct, "deltax", 0, INT_MIN, INT_MAX, "Delta X", "", INT_MIN,
                   INT_MAX);
  RNA_def_int_prop(ot->props_struct, "deltay", 0, INT_MIN, INT_MAX, "Delta Y", "", INT_MIN,
                   INT_MAX);
}

// Takes the property names because step zooms use factors and drags use amounts in view units.
void delta_float_props_define(wmOperatorType *ot, const char *x, const char *x_name,
                              const char *y, const char *y_name)
{
  RNA_def_float_prop(ot->props_struct, x, 0.0f, -FLT_MAX, FLT_MAX, x_name, "", -FLT_MAX, FLT_MAX);
  RNA_def_float_prop(ot->props_struct, y, 0.0f, -FLT_MAX, FLT_MAX, y_name, "", -FLT_MAX, FLT_MAX);
}

void VIEW2D_OT_pan(wmOperatorType *ot)
{
  ot->ui_name = "Pan View";
  ot->idname = "VIEW2D_OT_pan";
  ot->tip = "Pan the view";
  ot->on_exec = pan_exec;
  ot->on_invoke = pan_invoke;
  ot->on_modal = pan_modal;
  ot->on_cancel = pan_cancel;
  ot->flag = OPTYPE_BLOCKING | OPTYPE_GRAB_POINTER;
  delta_int_props_define(ot);
}

// The types get no poll; scroll_exec checks the region and the locks itself and passes the event
// on.
void scroll_type_define(wmOperatorType *ot, const char *ui_name, const char *idname,
                        const char *tip, int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  delta_int_props_define(ot);
}

void VIEW2D_OT_scroll_left(wmOperatorType *ot)
{
  scroll_type_define(ot, "Scroll Left", "VIEW2D_OT_scroll_left", "Scroll the view left",
                     scroll_left_exec);
}

void VIEW2D_OT_scroll_right(wmOperatorType *ot)
{
  scroll_type_define(ot, "Scroll Right", "VIEW2D_OT_scroll_right", "Scroll the view right",
                     scroll_right_exec);
}

void VIEW2D_OT_scroll_up(wmOperatorType *ot)
{
  scroll_type_define(ot, "Scroll Up", "VIEW2D_OT_scroll_up", "Scroll the view up",
                     scroll_up_exec);
}

void VIEW2D_OT_scroll_down(wmOperatorType *ot)
{
  scroll_type_define(ot, "Scroll Down", "VIEW2D_OT_scroll_down", "Scroll the view down",
                     scroll_down_exec);
}

/* ---- Zoom. ---- */

bool zoom_poll(bContext *C)
{
  const ARegion *region = CTX_get_region(C);
  return region && !both_zoom_locked(&region->v2d);
}

bool initialised_poll(bContext *C)
{
  const ARegion *region = CTX_get_region(C);
  return region && (region->v2d.flag & V2D_IS_INITIALISED);
}

// Allocates the zoom state, or returns false with nothing allocated when there is no region or
// both axes are locked.
bool zoom_start(bContext *C, wmOperator *op)
{
  ARegion *region = CTX_get_region(C);
  if (!region || both_zoom_locked(&region->v2d)) {
    return false;
  }
  auto *vzd = MEM_calloc_struct<v2dViewZoomData>("v2dViewZoomData");
  vzd->v2d = &region->v2d;
  vzd->region = region;
  /* Runs without an invoke zoom around the centre; an invoke stores the mouse instead. */
  vzd->mouse_view_x = 0.5f * (region->v2d.cur.xmin + region->v2d.cur.xmax);
  // With the anchor in the middle, zooming to the mouse comes out the same as zooming evenly on
  // both ends.
  vzd->mouse_view_y = 0.5f * (region->v2d.cur.ymin + region->v2d.cur.ymax);
  op->customdata = vzd;
  return true;
}

void mouse_view_store(v2dViewZoomData *vzd, const wmEvent *event)
{
  // Events are in window pixels, while the conversion expects pixels counted from the region's
  // corner.
  const int x = event->win_x - vzd->region->winrct.xmin;
  const int y = event->win_y - vzd->region->winrct.ymin;
  UI_view2d_from_region_coords(vzd->v2d, x, y, &vzd->mouse_view_x, &vzd->mouse_view_y);
}

/* One axis of a zoom by d units at each end: a locked offset keeps the lower end, a kept offset
 * the end the alignment names (step zooms only), zooming to the mouse keeps the point under it. */
void zoom_axis(float &lo, float &hi, float d, bool lock_ofs, bool keep_ofs, bool keep_upper,
               bool to_mouse, float mouse)
{
  const float size = hi - lo;
  if (lock_ofs) {
    // Takes both shares off one end, so the size changes as much as when both ends move: 0..100
    // with d = 10 becomes 0..80.
    hi -= 2.0f * d;
  }
  else if (keep_ofs) {
    if (keep_upper) {
      lo += 2.0f * d;
    }
    else {
      hi -= 2.0f * d;
    }
  }
  else if (to_mouse && size != 0.0f) {
    // m is the mouse's place in the range, from 0 to 1. For 0..100, d = 10 and the mouse at 25, m
    // is 0.25 and ofs is -5, so the range becomes 5..85. The point 25 is still a quarter of the
    // way in.
    const float m = (mouse - lo) / size;
    const float ofs = m * d - (1.0f - m) * d;
    lo += d + ofs;
    hi -= d - ofs;
  }
  else {
    lo += d;
    hi -= d;
  }
}

/* Units taken off each end of size for a step factor f; a negative factor undoes the positive
 * one, so that zooming out then in comes back. */
float step_amount(float size, float f, bool positive)
{
  // A size of 100 with factor 0.0375 gives 3.75 per end, leaving 92.5.
  if (positive) {
    return size * f;
  }
  // Measures the step against the size before zooming in: from 92.5 with -0.0375 the divisor is
  // 0.925 and the result -3.75, which brings the size back to 100. A factor of -0.5 would divide
  // by zero and gives no zoom.
  const float denominator = 1.0f + 2.0f * f;
  return denominator != 0.0f ? f * size / denominator : 0.0f;
}

// Works with or without zoom state: a direct run has none, so it takes the region from the context
// and the centre as anchor. The caller must have checked that there is a region.
void zoom_step_apply(bContext *C, wmOperator *op)
{
  auto *vzd = static_cast<v2dViewZoomData *>(op->customdata);
  ARegion *region = vzd ? vzd->region : CTX_get_region(C);
  View2D *v2d = &region->v2d;
  rctf &cur = v2d->cur;
  const float fx = RNA_float_get(op->ptr, "zoomfacx");
  const float fy = RNA_float_get(op->ptr, "zoomfacy");
  // One sign serves both axes; zoom_step_exec stores the same factor in both properties.
  const bool positive = fx >= 0.0f;
  const float dx = step_amount(view2d_width(cur), fx, positive);
  const float dy = step_amount(view2d_height(cur), fy, positive);
  const float mouse_x = vzd ? vzd->mouse_view_x : 0.5f * (cur.xmin + cur.xmax);
  const float mouse_y = vzd ? vzd->mouse_view_y : 0.5f * (cur.ymin + cur.ymax);
  if (!(v2d->keepzoom & V2D_LOCKZOOM_X)) {
    // When the offset is to be kept, a view aligned to negative x holds its upper end and other
    // views their lower end.
    zoom_axis(cur.xmin, cur.xmax, dx, v2d->keepofs & V2D_LOCKOFS_X, v2d->keepofs & V2D_KEEPOFS_X,
              v2d->align & V2D_ALIGN_NO_POS_X, zoom_to_mouse(), mouse_x);
  }
  if (!(v2d->keepzoom & V2D_LOCKZOOM_Y)) {
    zoom_axis(cur.ymin, cur.ymax, dy, v2d->keepofs & V2D_LOCKOFS_Y, v2d->keepofs & V2D_KEEPOFS_Y,
              v2d->align & V2D_ALIGN_NO_POS_Y, zoom_to_mouse(), mouse_y);
  }
  view_changed(C, v2d, region);
}

// Shared by direct runs and invokes. It writes its factor over the properties and frees the state
// an invoke may have made, also when it refuses.
int zoom_step_exec(bContext *C, wmOperator *op, float factor)
{
  const ARegion *region = CTX_get_region(C);
  if (!region || both_zoom_locked(&region->v2d)) {
    customdata_free<v2dViewZoomData>(op);
    return OPERATOR_PASS_THROUGH;
  }
  RNA_float_set(op->ptr, "zoomfacx", factor);
  RNA_float_set(op->ptr, "zoomfacy", factor);
  zoom_step_apply(C, op);
  customdata_free<v2dViewZoomData>(op);
  return OPERATOR_FINISHED;
}

int zoom_step_invoke(bContext *C, wmOperator *op, const wmEvent *event, float factor)
{
  if (!zoom_start(C, op)) {
    return OPERATOR_PASS_THROUGH;
  }
  // Without this preference the anchor stays at the centre that zoom_start stored.
  if (zoom_to_mouse()) {
    mouse_view_store(static_cast<v2dViewZoomData *>(op->customdata), event);
  }
  return zoom_step_exec(C, op, factor);
}

int zoom_in_exec(bContext *C, wmOperator *op) { return zoom_step_exec(C, op, V2D_STEP_ZOOM); }
int zoom_out_exec(bContext *C, wmOperator *op) { return zoom_step_exec(C, op, -V2D_STEP_ZOOM); }
int zoom_in_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  return zoom_step_invoke(C, op, event, V2D_STEP_ZOOM);
}
int zoom_out_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  return zoom_step_invoke(C, op, event, -V2D_STEP_ZOOM);
}

void VIEW2D_OT_zoom_in(wmOperatorType *ot)
{
  ot->ui_name = "Zoom In";
  ot->idname = "VIEW2D_OT_zoom_in";
  ot->tip = "Zoom in the view";
  ot->on_exec = zoom_in_exec;
  ot->on_invoke = zoom_in_invoke;
  // Frees the state. The conversion to int gives the lambda the return type of the callback.
  ot->on_cancel = [](bContext *, wmOperator *op) {
    customdata_free<v2dViewZoomData>(op);
    return int(OPERATOR_CANCELLED);
  };
  ot->on_poll = zoom_poll;
  delta_float_props_define(ot, "zoomfacx", "Zoom Factor X", "zoomfacy", "Zoom Factor Y");
}

void VIEW2D_OT_zoom_out(wmOperatorType *ot)
{
  // Starts from the zoom-in type and replaces what differs, so the poll, the cancel callback and
  // the properties are shared; a change to zoom-in reaches this type too.
  VIEW2D_OT_zoom_in(ot);
  ot->ui_name = "Zoom Out";
  ot->idname = "VIEW2D_OT_zoom_out";
  ot->tip = "Zoom out the view";
  ot->on_exec = zoom_out_exec;
  ot->on_invoke = zoom_out_invoke;
}

// The properties are view units for each end, not pixels: a positive amount zooms in. Unlike the
// step zoom it ignores the kept-offset flags and obeys the locked ones.
void zoom_drag_apply(bContext *C, wmOperator *op)
{
  auto *vzd = static_cast<v2dViewZoomData *>(op->customdata);
  View2D *v2d = vzd->v2d;
  rctf &cur = v2d->cur;
  const float dx = RNA_float_get(op->ptr, "deltax");
  const float dy = RNA_float_get(op->ptr, "deltay");
  if (!(v2d->keepzoom & V2D_LOCKZOOM_X)) {
    zoom_axis(cur.xmin, cur.xmax, dx, v2d->keepofs & V2D_LOCKOFS_X, false, false,
              zoom_to_mouse(), vzd->mouse_view_x);
  }
  if (!(v2d->keepzoom & V2D_LOCKZOOM_Y)) {
    zoom_axis(cur.ymin, cur.ymax, dy, v2d->keepofs & V2D_LOCKOFS_Y, false, false,
              zoom_to_mouse(), vzd->mouse_view_y);
  }
  view_changed(C, v2d, vzd->region);
}

// No mouse position is known here, so the centre from zoom_start serves as the anchor.
int zoom_exec(bContext *C, wmOperator *op)
{
  if (!zoom_start(C, op)) {
    return OPERATOR_PASS_THROUGH;
  }
  zoom_drag_apply(C, op);
  customdata_free<v2dViewZoomData>(op);
  return OPERATOR_FINISHED;
}

int zoom_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!zoom_start(C, op)) {
    return OPERATOR_PASS_THROUGH;
  }
  auto *vzd = static_cast<v2dViewZoomData *>(op->customdata);
  const rctf &cur = vzd->v2d->cur;
  if (event->kind == TRACKPADZOOM) {
    vzd->mouse_last_x = event->last_x;
    vzd->mouse_last_y = event->last_y;
    // The horizontal movement drives both axes, which scales them by the same share. Ten pixels
    // give 0.1, and divided by 10 that takes 1% of the size off each end.
    const float f = 0.01f * float(event->win_x - event->last_x);
    RNA_float_set(op->ptr, "deltax", f * view2d_width(cur) / 10.0f);
    RNA_float_set(op->ptr, "deltay", f * view2d_height(cur) / 10.0f);
    zoom_drag_apply(C, op);
    customdata_free<v2dViewZoomData>(op);
    return OPERATOR_FINISHED;
  }
  vzd->mouse_last_x = event->win_x;
  vzd->mouse_last_y = event->win_y;
  RNA_float_set(op->ptr, "deltax", 0.0f);
  RNA_float_set(op->ptr, "deltay", 0.0f);
  // Stored once at the start, so the zoom stays around the pressed point while the mouse moves on.
  if (zoom_to_mouse()) {
    mouse_view_store(vzd, event);
  }
  cursor_modal_set(C, pan_cursor(vzd->v2d));
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int zoom_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *vzd = static_cast<v2dViewZoomData *>(op->customdata);
  View2D *v2d = vzd->v2d;
  // The left button counts too, because a left press during a pan hands over to this operator.
  if ((event->kind == LEFTMOUSE || event->kind == MIDDLEMOUSE) &&
      event->state == WM_EVENT_RELEASE) {
    // Leaves the sum of the drag in the properties for a later run of zoom_exec; a locked axis did
    // not move and stores zero.
    RNA_float_set(op->ptr, "deltax", (v2d->keepzoom & V2D_LOCKZOOM_X) ? 0.0f : vzd->total_dx);
    RNA_float_set(op->ptr, "deltay", (v2d->keepzoom & V2D_LOCKZOOM_Y) ? 0.0f : vzd->total_dy);
    customdata_free<v2dViewZoomData>(op);
    cursor_modal_restore(C);
    return OPERATOR_FINISHED;
  }
  // Other events, presses included, are swallowed while the drag goes on.
  if (event->kind != MOUSEMOVE) {
    return OPERATOR_RUNNING_MODAL;
  }
  const float curwidth = view2d_width(v2d->cur);
  const float curheight = view2d_height(v2d->cur);
  float dx;
  float dy;
  if (QKE_userdef.viewzoom == V2D_ZOOM_SCALE) {
    const float hx = 0.5f * float(v2d->mask.xmax - v2d->mask.xmin);
    const float hy = 0.5f * float(v2d->mask.ymax - v2d->mask.ymin);
    // Compares the distance from hx before and now. Distances of 98 and 198 give 1 - 100 / 200 =
    // 0.5, so a quarter of the width goes off each end and the view halves. The added 2 keeps the
    // divisor above zero and calms small distances.
    dx = (1.0f - (std::fabs(float(vzd->mouse_last_x) - hx) + 2.0f) /
                     (std::fabs(float(event->win_x) - hx) + 2.0f)) *
         0.5f * curwidth;
    dy = (1.0f - (std::fabs(float(vzd->mouse_last_y) - hy) + 2.0f) /
                     (std::fabs(float(event->win_y) - hy) + 2.0f)) *
         0.5f * curheight;
  }
  else {
    // One percent of the size per pixel at each end: 5 pixels in a view 100 wide take 5 units off
    // both sides.
    dx = curwidth * 0.01f * float(event->win_x - vzd->mouse_last_x);
    dy = curheight * 0.01f * float(event->win_y - vzd->mouse_last_y);
    // Continuous zooming applies the full distance from the start on every move, so each share is
    // made 20 times smaller.
    if (QKE_userdef.viewzoom == V2D_ZOOM_CONTINUE) {
      dx /= 20.0f;
      dy /= 20.0f;
    }
  }
  RNA_float_set(op->ptr, "deltax", dx);
  RNA_float_set(op->ptr, "deltay", dy);
  vzd->total_dx += dx;
  vzd->total_dy += dy;
  /* Continuous zooming measures from the start, so that its speed follows the distance. */
  if (QKE_userdef.viewzoom != V2D_ZOOM_CONTINUE) {
    vzd->mouse_last_x = event->win_x;
    vzd->mouse_last_y = event->win_y;
  }
  zoom_drag_apply(C, op);
  return OPERATOR_RUNNING_MODAL;
}

// Keeps the zoom reached so far; only the state and the cursor are cleaned up.
int zoom_cancel(bContext *C, wmOperator *op)
{
  customdata_free<v2dViewZoomData>(op);
  cursor_modal_restore(C);
  return OPERATOR_CANCELLED;
}

void VIEW2D_OT_zoom(wmOperatorType *ot)
{
  ot->ui_name = "Zoom View";
  ot->idname = "VIEW2D_OT_zoom";
  ot->tip = "Zoom in/out the view";
  ot->on_exec = zoom_exec;
  ot->on_invoke = zoom_invoke;
  ot->on_modal = zoom_modal;
  ot->on_cancel = zoom_cancel;
  ot->on_poll = zoom_poll;
  delta_float_props_define(ot, "deltax", "Delta X", "deltay", "Delta Y");
}

int zoom_border_exec(bContext *C, wmOperator *op)
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return OPERATOR_CANCELLED;
  }
  View2D *v2d = &region->v2d;
  rctf rect;
  // The border is stored in region pixels. Both corners are converted before the view changes,
  // since the conversion depends on the current rectangle.
  UI_view2d_from_region_coords(v2d, RNA_int_get(op->ptr, "xmin"), RNA_int_get(op->ptr, "ymin"),
                               &rect.xmin, &rect.ymin);
  UI_view2d_from_region_coords(v2d, RNA_int_get(op->ptr, "xmax"), RNA_int_get(op->ptr, "ymax"),
                               &rect.xmax, &rect.ymax);
  rctf &cur = v2d->cur;
  const bool lock_x = v2d->keepzoom & V2D_LOCKZOOM_X;
  const bool lock_y = v2d->keepzoom & V2D_LOCKZOOM_Y;
  // Zooming in makes the border the new view, so the scales of the two axes may change
  // differently.
  if (RNA_int_get(op->ptr, "gesture_mode") == GESTURE_MODAL_IN) {
    if (!lock_x) {
      cur.xmin = rect.xmin;
      cur.xmax = rect.xmax;
    }
    if (!lock_y) {
      cur.ymin = rect.ymin;
      cur.ymax = rect.ymax;
    }
  }
  else {
    /* A border without width or height leaves that axis as it is. */
    const float rw = view2d_width(rect);
    const float rh = view2d_height(rect);
    if (!lock_x && rw != 0.0f) {
      const float s = view2d_width(cur);
      // Zooming out keeps the centre of the current view and takes only the size of the border,
      // where a smaller border means a stronger zoom. With a view 100 wide and a border of 50, z
      // is 2 and the edges go to 200 either side of the centre.
      const float z = s / rw;
      const float c = 0.5f * (cur.xmin + cur.xmax);
      cur.xmin = c - s * z;
      cur.xmax = c + s * z;
    }
    if (!lock_y && rh != 0.0f) {
      const float s = view2d_height(cur);
      const float z = s / rh;
      const float c = 0.5f * (cur.ymin + cur.ymax);
      cur.ymin = c - s * z;
      cur.ymax = c + s * z;
    }
  }
  view_changed(C, v2d, region);
  return OPERATOR_FINISHED;
}

void VIEW2D_OT_zoom_border(wmOperatorType *ot)
{
  ot->ui_name = "Zoom to Border";
  ot->idname = "VIEW2D_OT_zoom_border";
  ot->tip = "Zoom in the view to the nearest item contained in the border";
  ot->on_exec = zoom_border_exec;
  // The box gesture runs the interaction; zoom_border_exec then works from the properties alone.
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_poll = zoom_poll;
  WM_op_props_define_border_gesture(ot, false);
}

/* ---- Scroll bars. ---- */

/* Which part of a bar from s0 to s1 with its handle from lo to hi the position m is on. */
short scroller_zone(int m, int s0, int s1, int lo, int hi)
{
  // When the handle fills the bar or sits outside it there are no ends to grab, so any press
  // counts as one on the handle.
  const bool covers = lo <= s0 && hi >= s1;
  const bool out_of_view = lo == hi ? (lo <= s0 || hi >= s1) : (hi <= s0 || lo >= s1);
  if (covers || out_of_view) {
    return ZONE_HANDLE;
  }
  // For a handle from 100 to 160 this is 113 to 147; the upper end covers 148 to 172 and the lower
  // end 88 to 112. Handles up to 24 pixels long have no such middle part.
  if (m > lo + V2D_HANDLE_ZONE && m < hi - V2D_HANDLE_ZONE) {
    return ZONE_HANDLE;
  }
  // Tested before the lower end, so it wins where the two overlap: on a handle from 100 to 112,
  // positions from 100 on take the upper end and 88 to 99 the lower one.
  if (m >= hi - V2D_HANDLE_ZONE && m <= hi + V2D_HANDLE_ZONE) {
    return ZONE_UPPER_END;
  }
  if (m >= lo - V2D_HANDLE_ZONE && m <= lo + V2D_HANDLE_ZONE) {
    return ZONE_LOWER_END;
  }
  if (m < lo - V2D_HANDLE_ZONE) {
    return ZONE_BEFORE;
  }
  if (m > hi + V2D_HANDLE_ZONE) {
    return ZONE_AFTER;
  }
  return ZONE_HANDLE;
}

// Turns the bar movement into view units and moves one edge or both, depending on the pressed
// zone.
void scroller_apply(bContext *C, wmOperator *op)
{
  auto *vsm = static_cast<v2dScrollerMove *>(op->customdata);
  View2D *v2d = vsm->v2d;
  const float t = vsm->units_per_bar_pixel * vsm->bar_delta;
  const bool h = vsm->bar == 'h';
  // References into the view, so the code below serves both bars.
  float &lo = h ? v2d->cur.xmin : v2d->cur.ymin;
  float &hi = h ? v2d->cur.xmax : v2d->cur.ymax;
  const bool zoom_locked = v2d->keepzoom & (h ? V2D_LOCKZOOM_X : V2D_LOCKZOOM_Y);
  const bool ofs_locked = v2d->keepofs & (h ? V2D_LOCKOFS_X : V2D_LOCKOFS_Y);
  if (vsm->hit_zone == ZONE_LOWER_END) {
    if (!zoom_locked) {
      // Subtracts because the modal step measures the lower end's movement the other way round;
      // dragging this end down makes the view larger.
      lo -= t;
    }
  }
  else if (vsm->hit_zone == ZONE_UPPER_END) {
    if (!zoom_locked) {
      hi += t;
    }
  }
  else if (!ofs_locked) {
    // Also used for clicks beside the handle, with the jump as bar_delta.
    lo += t;
    hi += t;
  }
  UI_view2d_current_rect_check(v2d);
  tag_redraw(vsm->region);
  UI_view2d_sync_regions(CTX_get_screen(C), CTX_get_area(C), v2d, 1);
  WM_event_request_mousemove(C);
}

// Ends a drag on every path after the handler was added. The pressed marks have to be cleared
// through the state before it is freed, and the redraw shows the bar released.
void scroller_exit(bContext *C, wmOperator *op)
{
  if (auto *vsm = static_cast<v2dScrollerMove *>(op->customdata)) {
    vsm->v2d->scroll_ui &= ~(V2D_SCROLL_H_ACTIVE | V2D_SCROLL_V_ACTIVE);
  }
  customdata_free<v2dScrollerMove>(op);
  tag_redraw(CTX_get_region(C));
}

int scroller_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return OPERATOR_PASS_THROUGH;
  }
  View2D *v2d = &region->v2d;
  const int bar = UI_view2d_scroller_hit(C, v2d, event->win_x, event->win_y);
  // No bar under the mouse: the press belongs to the contents of the view.
  if (!bar) {
    return OPERATOR_PASS_THROUGH;
  }
  auto *vsm = MEM_calloc_struct<v2dScrollerMove>("v2dScrollerMove");
  op->customdata = vsm;
  vsm->v2d = v2d;
  vsm->region = region;
  vsm->bar = char(bar);
  vsm->mouse_last_x = event->win_x;
  vsm->mouse_last_y = event->win_y;

  // Dummy units leave out the scales; what counts here are the handle ends, and the full-range
  // bits that the call refreshes for the test further down.
  View2DScrollers *sc = UI_view2d_scrollers_compute(C, v2d, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                    V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  const bool h = bar == 'h';
  if (h) {
    // Content units per pixel of the bar: 1000 units on 200 pixels make 5, so the handle keeps up
    // with the mouse. The minimum of 1 prevents a division by zero.
    vsm->units_per_bar_pixel =
        view2d_width(v2d->tot) / float(std::max(v2d->hor.xmax - v2d->hor.xmin, 1));
    vsm->hit_zone = scroller_zone(event->win_x - region->winrct.xmin, v2d->hor.xmin,
                                  v2d->hor.xmax, sc->hor_handle_lo, sc->hor_handle_hi);
    vsm->handle_size = float(sc->hor_handle_hi - sc->hor_handle_lo);
  }
  else {
    vsm->units_per_bar_pixel =
        view2d_height(v2d->tot) / float(std::max(v2d->vert.ymax - v2d->vert.ymin, 1));
    vsm->hit_zone = scroller_zone(event->win_y - region->winrct.ymin, v2d->vert.ymin,
                                  v2d->vert.ymax, sc->vert_handle_lo, sc->vert_handle_hi);
    vsm->handle_size = float(sc->vert_handle_hi - sc->vert_handle_lo);
  }
  const bool end_zone = vsm->hit_zone == ZONE_LOWER_END || vsm->hit_zone == ZONE_UPPER_END;
  // Dragging an end zooms, so with that zoom locked it moves the whole handle instead.
  if (end_zone && (v2d->keepzoom & (h ? V2D_LOCKZOOM_X : V2D_LOCKZOOM_Y))) {
    vsm->hit_zone = ZONE_HANDLE;
  }
  UI_view2d_scrollers_release(sc);
  tag_redraw(region);

  // Read after the bars were computed, because that call may have changed the full-range bits.
  const int scroll = v2d->scroll;
  // A bar without a scale has no zoom ends either.
  if (end_zone && !(scroll & (h ? V2D_SCROLL_SCALE_HORIZONTAL : V2D_SCROLL_SCALE_VERTICAL))) {
    vsm->hit_zone = ZONE_HANDLE;
  }
  // Comes after both conversions above, so an end that became a plain handle is refused as well
  // when the offset is locked.
  if (vsm->hit_zone == ZONE_HANDLE && (v2d->keepofs & (h ? V2D_LOCKOFS_X : V2D_LOCKOFS_Y))) {
    customdata_free<v2dScrollerMove>(op);
    return OPERATOR_PASS_THROUGH;
  }
  const int unusable = h ? (V2D_SCROLL_HORIZONTAL_HIDE | V2D_SCROLL_HORIZONTAL_FULLR) :
                           (V2D_SCROLL_VERTICAL_HIDE | V2D_SCROLL_VERTICAL_FULLR);
  // A hidden bar cannot be dragged, and with the whole content in view there is nothing to scroll.
  if (scroll & unusable) {
    customdata_free<v2dScrollerMove>(op);
    return OPERATOR_PASS_THROUGH;
  }
  // Set once nothing can refuse any more, so the early exits above have no mark to clear. Painting
  // reads it to draw the handle pressed.
  v2d->scroll_ui |= h ? V2D_SCROLL_H_ACTIVE : V2D_SCROLL_V_ACTIVE;
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int scroller_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *vsm = static_cast<v2dScrollerMove *>(op->customdata);
  const bool h = vsm->bar == 'h';
  switch (event->kind) {
    case LEFTMOUSE:
      if (event->state != WM_EVENT_RELEASE) {
        return OPERATOR_RUNNING_MODAL;
      }
      /* A click on the free part of the bar jumps by most of a page. */
      if (vsm->hit_zone == ZONE_BEFORE || vsm->hit_zone == ZONE_AFTER) {
        // With a handle of 50 pixels this is 40 pixels of bar, or 200 units at 5 units per pixel,
        // where the view itself shows 250.
        vsm->bar_delta = (vsm->hit_zone == ZONE_BEFORE ? -0.8f : 0.8f) * vsm->handle_size;
        scroller_apply(C, op);
      }
      scroller_exit(C, op);
      return OPERATOR_FINISHED;
    case MOUSEMOVE: {
      const int now = h ? event->win_x : event->win_y;
      const int last = h ? vsm->mouse_last_x : vsm->mouse_last_y;
      // A press beside the handle matches neither branch: bar_delta stays zero and moving the
      // mouse does nothing until the release.
      if (vsm->hit_zone == ZONE_HANDLE || vsm->hit_zone == ZONE_UPPER_END) {
        vsm->bar_delta = float(now - last);
      }
      else if (vsm->hit_zone == ZONE_LOWER_END) {
        // The sign is turned round here and again in scroller_apply, so the lower edge follows the
        // mouse.
        vsm->bar_delta = float(last - now);
      }
      vsm->mouse_last_x = event->win_x;
      vsm->mouse_last_y = event->win_y;
      scroller_apply(C, op);
      return OPERATOR_RUNNING_MODAL;
    }
    default:
      return OPERATOR_RUNNING_MODAL;
  }
}

// The view stays where the drag left it.
int scroller_cancel(bContext *C, wmOperator *op)
{
  scroller_exit(C, op);
  return OPERATOR_CANCELLED;
}

void VIEW2D_OT_scroller_activate(wmOperatorType *ot)
{
  ot->ui_name = "Scroller Activate";
  ot->idname = "VIEW2D_OT_scroller_activate";
  ot->tip = "Scroll view by mouse click and drag";
  ot->on_invoke = scroller_invoke;
  ot->on_modal = scroller_modal;
  ot->on_cancel = scroller_cancel;
  ot->on_poll = initialised_poll;
  ot->flag = OPTYPE_BLOCKING;
}

/* ---- Reset. ---- */

int reset_exec(bContext *C, wmOperator * /*op*/)
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return OPERATOR_CANCELLED;
  }
  View2D *v2d = &region->v2d;
  const float z = UI_view2d_panel_zoom();
  const float w = float(v2d->mask.xmax - v2d->mask.xmin + 1);
  const float h = float(v2d->mask.ymax - v2d->mask.ymin + 1);
  rctf &cur = v2d->cur;
  // One view unit per pixel, keeping the lower left corner. The panel zoom is applied only on an
  // aligned axis below.
  cur.xmax = cur.xmin + w;
  cur.ymax = cur.ymin + h;
  const int align_x = v2d->align & (V2D_ALIGN_NO_POS_X | V2D_ALIGN_NO_NEG_X);
  const int align_y = v2d->align & (V2D_ALIGN_NO_POS_Y | V2D_ALIGN_NO_NEG_Y);
  // A view aligned to negative x ends at 0: 400 pixels at a zoom of 1.5 give -600..0. With both
  // bits or neither set, no branch applies and the corner stays.
  if (align_x == V2D_ALIGN_NO_POS_X) {
    cur.xmin = -w * z;
    cur.xmax = 0.0f;
  }
  else if (align_x == V2D_ALIGN_NO_NEG_X) {
    cur.xmin = 0.0f;
    cur.xmax = w * z;
  }
  if (align_y == V2D_ALIGN_NO_POS_Y) {
    cur.ymin = -h * z;
    cur.ymax = 0.0f;
  }
  else if (align_y == V2D_ALIGN_NO_NEG_Y) {
    cur.ymin = 0.0f;
    cur.ymax = h * z;
  }
  // The validation may still adjust this rectangle to the view's own limits.
  view_changed(C, v2d, region);
  return OPERATOR_FINISHED;
}

void VIEW2D_OT_reset(wmOperatorType *ot)
{
  ot->ui_name = "Reset View";
  ot->idname = "VIEW2D_OT_reset";
  ot->tip = "Reset the view";
  ot->on_exec = reset_exec;
  ot->on_poll = initialised_poll;
}

/* ---- Keymaps. ---- */

struct KeyItem {
  const char *idname;
  int type;
  int value;
  int modifier;
};

constexpr int PRESS = WM_EVENT_PRESS;
constexpr int ANY = WM_EVENT_ANY;

// The order counts for the plain wheel: vertical scrolling stands before sideways scrolling, which
// gets the event when the vertical offset is locked. The names must match the idname of the
// registered types.
const KeyItem view2d_items[] = {
    {"VIEW2D_OT_pan", MIDDLEMOUSE, PRESS, 0},
    {"VIEW2D_OT_pan", MIDDLEMOUSE, PRESS, KM_SHIFT},
    {"VIEW2D_OT_pan", TRACKPADPAN, ANY, 0},
    {"VIEW2D_OT_scroll_right", WHEELDOWNMOUSE, PRESS, KM_CTRL},
    {"VIEW2D_OT_scroll_left", WHEELUPMOUSE, PRESS, KM_CTRL},
    {"VIEW2D_OT_scroll_down", WHEELDOWNMOUSE, PRESS, KM_SHIFT},
    {"VIEW2D_OT_scroll_up", WHEELUPMOUSE, PRESS, KM_SHIFT},
    {"VIEW2D_OT_zoom_out", WHEELOUTMOUSE, PRESS, 0},
    {"VIEW2D_OT_zoom_in", WHEELINMOUSE, PRESS, 0},
    {"VIEW2D_OT_zoom_out", NUMPAD_MINUS, PRESS, 0},
    {"VIEW2D_OT_zoom_in", NUMPAD_PLUS, PRESS, 0},
    {"VIEW2D_OT_scroll_down", WHEELDOWNMOUSE, PRESS, 0},
    {"VIEW2D_OT_scroll_up", WHEELUPMOUSE, PRESS, 0},
    {"VIEW2D_OT_scroll_right", WHEELDOWNMOUSE, PRESS, 0},
    {"VIEW2D_OT_scroll_left", WHEELUPMOUSE, PRESS, 0},
    {"VIEW2D_OT_zoom", MIDDLEMOUSE, PRESS, KM_CTRL},
    {"VIEW2D_OT_zoom", TRACKPADZOOM, ANY, 0},
    {"VIEW2D_OT_zoom_border", B, PRESS, KM_SHIFT},
    {"VIEW2D_OT_scroller_activate", LEFTMOUSE, PRESS, 0},
};

// For regions that list buttons: the page keys scroll and Home resets, and there is no sideways
// scrolling or border zoom.
const KeyItem buttons_list_items[] = {
    {"VIEW2D_OT_pan", MIDDLEMOUSE, PRESS, 0},
    {"VIEW2D_OT_pan", TRACKPADPAN, ANY, 0},
    {"VIEW2D_OT_scroll_down", WHEELDOWNMOUSE, PRESS, 0},
    {"VIEW2D_OT_scroll_up", WHEELUPMOUSE, PRESS, 0},
    {"VIEW2D_OT_scroll_down", PAGE_DOWN, PRESS, 0},
    {"VIEW2D_OT_scroll_up", PAGE_UP, PRESS, 0},
    {"VIEW2D_OT_zoom", MIDDLEMOUSE, PRESS, KM_CTRL},
    {"VIEW2D_OT_zoom", TRACKPADZOOM, ANY, 0},
    {"VIEW2D_OT_zoom_out", NUMPAD_MINUS, PRESS, 0},
    {"VIEW2D_OT_zoom_in", NUMPAD_PLUS, PRESS, 0},
    {"VIEW2D_OT_reset", HOME, PRESS, 0},
    {"VIEW2D_OT_scroller_activate", LEFTMOUSE, PRESS, 0},
};

// Takes the table by reference so that its length is known at compile time, and adds the items in
// table order.
template <size_t N> void keymap_fill(wmKeyConfig *keyconf, const char *name, const KeyItem (&items)[N])
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, name, 0, 0);
  for (const KeyItem &item : items) {
    WM_keymap_item_add(km, item.idname, item.type, item.value, item.modifier, 0);
  }
}

} // namespace

// Every operator named in the two tables is registered here; a new table entry needs its type
// added as well.
void UI_view2d_operatortypes_register(void)
{
  WM_operatortype_register(VIEW2D_OT_pan);
  WM_operatortype_register(VIEW2D_OT_scroll_left);
  WM_operatortype_register(VIEW2D_OT_scroll_right);
  WM_operatortype_register(VIEW2D_OT_scroll_up);
  WM_operatortype_register(VIEW2D_OT_scroll_down);
  WM_operatortype_register(VIEW2D_OT_zoom_in);
  WM_operatortype_register(VIEW2D_OT_zoom_out);
  WM_operatortype_register(VIEW2D_OT_zoom);
  WM_operatortype_register(VIEW2D_OT_zoom_border);
  WM_operatortype_register(VIEW2D_OT_scroller_activate);
  WM_operatortype_register(VIEW2D_OT_reset);
}

void UI_view2d_keymap_register(wmKeyConfig *keyconf)
{
  keymap_fill(keyconf, "View2D", view2d_items);
  keymap_fill(keyconf, "View2D Buttons List", buttons_list_items);
}

// Fills only empty slots, so functions installed earlier stay in place and a second call changes
// nothing.
void UI_view2d_hooks_install(void)
{
  if (!ED_editor_hooks.operatortypes[ED_OPS_VIEW2D]) {
    HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_VIEW2D], UI_view2d_operatortypes_register);
  }
  if (!ED_editor_hooks.keymaps[ED_KM_VIEW2D]) {
    HOOK_SET(ED_editor_hooks, keymaps[ED_KM_VIEW2D], UI_view2d_keymap_register);
  }
}
