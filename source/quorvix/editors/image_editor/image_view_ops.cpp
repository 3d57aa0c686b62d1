/* Navigation of the image editor's main region: pan, zoom by drag, wheel or ratio, fit the image
 * and centre on the selected UVs. They change only the space's offset and zoom; the next draw
 * rebuilds the region's view from them. */
#include "ED_image.h"
#include "image_intern.h"

#include "ED_screen.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Each operator turns its input into a new offset or zoom on SpaceImage and tags the region for
// redraw. The two drags share one life cycle: invoke stores the start state through drag_begin,
// modal recomputes the view from that start on each mouse move, and a button release or a cancel
// ends in drag_end, which frees the state. New zoom values go through image_zoom_set, which may
// refuse them; cancelling a zoom drag instead writes the old value back directly. Centring on the
// selection depends on the selection_bounds hook, which is null until something fills it.
ED_ImageUVHooks ED_image_uv_hooks = {};
HOOK_TABLE_BEGIN(ED_ImageUVHooks, ED_image_uv_hooks)
  HOOK_SLOT(selection_bounds)
  HOOK_SLOT(set_face_image)
HOOK_TABLE_END(ED_image_uv_hooks)

namespace
{

/* The window manager's free-move cursor, shown while dragging. */
constexpr int VIEW_CURSOR = 14;

// Start state of a pan drag: x and y are the mouse position in window pixels, xof and yof the
// offset that moves are measured from and that a cancel restores.
struct ImageViewPanData {
  float x, y;
  float xof, yof;
};

// Start state of a zoom drag. Moves multiply this stored zoom, not the current one, so rounding
// and refused steps do not pile up.
struct ImageViewZoomData {
  float x, y;
  float zoom;
};

void region_redraw(bContext *C)
{
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
}

/* A drag starts: data held by the operator, the move cursor, a modal handler. */
int drag_begin(bContext *C, wmOperator *op, void *data)
{
  // The operator owns the block from here on. It must come from the MEM allocator, because
  // drag_end releases it with MEM_free_block.
  op->customdata = data;
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_modal_set(win, VIEW_CURSOR);
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

/* A drag ends (result finished or cancelled): its data freed, the cursor back, a redraw. */
int drag_end(bContext *C, wmOperator *op, int result)
{
  // Callers must take what they need from customdata before this point; the pointer is cleared so
  // that nothing finds the freed block later.
  if (op->customdata) {
    MEM_free_block(op->customdata);
    op->customdata = nullptr;
  }
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_modal_restore(win);
  }
  region_redraw(C);
  return result;
}

/* The release of the left or middle button ends a drag; other events keep it running. */
bool is_drag_end(const wmEvent *event)
{
  // The button that began the drag is not remembered, so a left release also ends a drag started
  // with the middle button.
  return (event->kind == LEFTMOUSE || event->kind == MIDDLEMOUSE) &&
         event->state == WM_EVENT_RELEASE;
}

// The exec and invoke callbacks dereference the context's image space without testing it, so they
// must not run where there is none.
bool poll_space(bContext *C)
{
  return image_poll_space(C);
}

bool poll_view_selected(bContext *C)
{
  return image_poll_space(C) && ED_poll_uvedit(C);
}

/* ---- Pan. ---- */

int view_pan_exec(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  float offset[2];
  RNA_float_get_array(op->ptr, "offset", offset);
  // The property is a relative move: running the operator again with the same offset shifts the
  // view by that much again.
  sima->xof += offset[0];
  sima->yof += offset[1];
  region_redraw(C);
  return OPERATOR_FINISHED;
}

int view_pan_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceImage *sima = CTX_get_image_space(C);
  if (event->kind == TRACKPADPAN) {
    // A trackpad event is complete in itself, so it pans once and finishes without a modal
    // handler. Dividing by the zoom turns screen pixels into image pixels: 30 pixels at zoom 2
    // move the offset by 15.
    const float offset[2] = {float(event->win_x - event->last_x) / sima->zoom,
                             float(event->win_y - event->last_y) / sima->zoom};
    RNA_float_set_array(op->ptr, "offset", offset);
    view_pan_exec(C, op);
    return OPERATOR_FINISHED;
  }
  auto *vpd = MEM_calloc_struct<ImageViewPanData>("ImageViewPanData");
  vpd->x = event->win_x;
  vpd->y = event->win_y;
  vpd->xof = sima->xof;
  vpd->yof = sima->yof;
  return drag_begin(C, op, vpd);
}

int view_pan_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceImage *sima = CTX_get_image_space(C);
  auto *vpd = static_cast<ImageViewPanData *>(op->customdata);
  if (event->kind == MOUSEMOVE) {
    // Back to the start offset first, because the offset computed below covers the whole drag and
    // view_pan_exec adds it. Without this reset each move would add the full distance again.
    sima->xof = vpd->xof;
    sima->yof = vpd->yof;
    // Start minus current, so the image follows the mouse: from x 300 to 280 at zoom 2 gives (300
    // - 280) / 2 = 10. The property ends up holding the total pan of the drag.
    const float offset[2] = {(vpd->x - float(event->win_x)) / sima->zoom,
                             (vpd->y - float(event->win_y)) / sima->zoom};
    RNA_float_set_array(op->ptr, "offset", offset);
    view_pan_exec(C, op);
  }
  else if (is_drag_end(event)) {
    return drag_end(C, op, OPERATOR_FINISHED);
  }
  return OPERATOR_RUNNING_MODAL;
}

int view_pan_cancel(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  auto *vpd = static_cast<ImageViewPanData *>(op->customdata);
  // The old offset has to be read here, before drag_end frees the data that holds it.
  if (sima && vpd) {
    sima->xof = vpd->xof;
    sima->yof = vpd->yof;
  }
  return drag_end(C, op, OPERATOR_CANCELLED);
}

void IMAGE_OT_view_pan(wmOperatorType *ot)
{
  ot->ui_name = "View Pan";
  ot->idname = "IMAGE_OT_view_pan";
  ot->on_exec = view_pan_exec;
  ot->on_invoke = view_pan_invoke;
  ot->on_modal = view_pan_modal;
  ot->on_cancel = view_pan_cancel;
  ot->on_poll = poll_space;
  ot->flag = OPTYPE_BLOCKING;
  PropertyRNA *prop = RNA_def_property(ot->props_struct, "offset", PROP_FLOAT, PROP_NONE);
  RNA_def_property_array(prop, 2);
  RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
  RNA_def_property_ui_range(prop, -FLT_MAX, FLT_MAX, 1, 3);
  RNA_def_property_ui_text_set(prop, "Offset",
                               "Offset in floating point units, 1.0 is the width and height of "
                               "the image.");
}

/* ---- Zoom. ---- */

void zoom_by(bContext *C, float zoom)
{
  // The redraw is tagged even if image_zoom_set keeps the old zoom.
  image_zoom_set(CTX_get_image_space(C), CTX_get_region(C), zoom);
  region_redraw(C);
}

int view_zoom_exec(bContext *C, wmOperator *op)
{
  // An unset factor is 0, which gives zoom 0; image_zoom_set refuses that, so the view stays as it
  // was.
  zoom_by(C, CTX_get_image_space(C)->zoom * RNA_float_get(op->ptr, "factor"));
  return OPERATOR_FINISHED;
}

int view_zoom_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  SpaceImage *sima = CTX_get_image_space(C);
  if (event->kind == TRACKPADZOOM) {
    // Both axes count, right and up zooming in: 15 pixels right and 15 up give 1 + 30 / 300 = 1.1.
    const float factor =
        1.0f + float(event->win_x + event->win_y - event->last_x - event->last_y) / 300.0f;
    RNA_float_set(op->ptr, "factor", factor);
    zoom_by(C, sima->zoom * factor);
    return OPERATOR_FINISHED;
  }
  auto *vzd = MEM_calloc_struct<ImageViewZoomData>("ImageViewZoomData");
  vzd->x = event->win_x;
  vzd->y = event->win_y;
  vzd->zoom = sima->zoom;
  return drag_begin(C, op, vzd);
}

int view_zoom_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *vzd = static_cast<ImageViewZoomData *>(op->customdata);
  if (event->kind == MOUSEMOVE) {
    // Measured from the start point with the opposite sign to the trackpad, so left and down zoom
    // in: 60 pixels to the left give 1 + 60 / 300 = 1.2. Going 300 pixels the other way reaches
    // factor 0, which image_zoom_set refuses.
    const float factor =
        1.0f + ((vzd->x - float(event->win_x)) + (vzd->y - float(event->win_y))) / 300.0f;
    RNA_float_set(op->ptr, "factor", factor);
    zoom_by(C, vzd->zoom * factor);
  }
  else if (is_drag_end(event)) {
    return drag_end(C, op, OPERATOR_FINISHED);
  }
  return OPERATOR_RUNNING_MODAL;
}

int view_zoom_cancel(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  auto *vzd = static_cast<ImageViewZoomData *>(op->customdata);
  if (sima && vzd) {
    // Written straight to the field, bypassing the limits, so that exactly the zoom from before
    // the drag returns.
    sima->zoom = vzd->zoom;
  }
  return drag_end(C, op, OPERATOR_CANCELLED);
}

void IMAGE_OT_view_zoom(wmOperatorType *ot)
{
  ot->ui_name = "View Zoom";
  ot->idname = "IMAGE_OT_view_zoom";
  ot->on_exec = view_zoom_exec;
  ot->on_invoke = view_zoom_invoke;
  ot->on_modal = view_zoom_modal;
  ot->on_cancel = view_zoom_cancel;
  ot->on_poll = poll_space;
  ot->flag = OPTYPE_BLOCKING;
  RNA_def_float_prop(ot->props_struct, "factor", 0.0f, 0.0f, FLT_MAX, "Factor",
                     "Zoom factor, values higher than 1.0 zoom in, lower values zoom out.",
                     -FLT_MAX, FLT_MAX);
}

int view_zoom_in_exec(bContext *C, wmOperator *)
{
  // The step is the reciprocal of the zoom-out step (1.25 * 0.8 = 1), so one in and one out return
  // to the same zoom apart from rounding.
  zoom_by(C, CTX_get_image_space(C)->zoom * 1.25f);
  return OPERATOR_FINISHED;
}

int view_zoom_out_exec(bContext *C, wmOperator *)
{
  zoom_by(C, CTX_get_image_space(C)->zoom * 0.8f);
  return OPERATOR_FINISHED;
}

void IMAGE_OT_view_zoom_in(wmOperatorType *ot)
{
  ot->ui_name = "View Zoom In";
  ot->idname = "IMAGE_OT_view_zoom_in";
  ot->on_exec = view_zoom_in_exec;
  ot->on_poll = poll_space;
}

void IMAGE_OT_view_zoom_out(wmOperatorType *ot)
{
  ot->ui_name = "View Zoom Out";
  ot->idname = "IMAGE_OT_view_zoom_out";
  ot->on_exec = view_zoom_out_exec;
  ot->on_poll = poll_space;
}

int view_zoom_ratio_exec(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  image_zoom_set(sima, CTX_get_region(C), RNA_float_get(op->ptr, "ratio"));
  /* Whole pixels, so that 1:1 shows the image unfiltered. */
  sima->xof = std::trunc(sima->xof);
  // Truncation goes towards zero on both axes, 10.7 to 10 and -10.7 to -10, and is done even if
  // the ratio itself was refused.
  sima->yof = std::trunc(sima->yof);
  region_redraw(C);
  return OPERATOR_FINISHED;
}

void IMAGE_OT_view_zoom_ratio(wmOperatorType *ot)
{
  ot->ui_name = "View Zoom Ratio";
  ot->idname = "IMAGE_OT_view_zoom_ratio";
  ot->on_exec = view_zoom_ratio_exec;
  ot->on_poll = poll_space;
  RNA_def_float_prop(ot->props_struct, "ratio", 0.0f, 0.0f, FLT_MAX, "Ratio",
                     "Zoom ratio, 1.0 is 1:1, higher is zoomed in, lower is zoomed out.",
                     -FLT_MAX, FLT_MAX);
}

/* ---- Fitting. ---- */

int view_all_exec(bContext *C, wmOperator *)
{
  SpaceImage *sima = CTX_get_image_space(C);
  ARegion *region = CTX_get_region(C);
  int width, height;
  ED_space_image_size(sima, &width, &height);
  float aspx, aspy;
  ED_space_image_aspect(sima, &aspx, &aspy);
  // The fit uses the displayed size, with the pixel aspect applied, so images with non-square
  // pixels fit too.
  const float w = float(width) * aspx, h = float(height) * aspy;
  float zoom = 1.0f;
  if (region) {
    // The rectangle's bounds are inclusive: 0 to 63 is 64 pixels wide.
    const float region_w = float(region->winrct.xmax - region->winrct.xmin + 1);
    const float region_h = float(region->winrct.ymax - region->winrct.ymin + 1);
    // An image smaller than the region on both axes stays at zoom 1 and is not enlarged. Passing
    // this test also means z below is at most 1.
    if (region_w > 0.0f && region_h > 0.0f && (w >= region_w || h >= region_h)) {
      // For a 3000 x 2000 image in a 1000 x 800 region z is min(0.333, 0.4), its inverse is 3,
      // log2 of that is about 1.58 and rounds up to 2, so the zoom is 1/4 and the image shows as
      // 750 x 500.
      const float z = std::min(region_w / w, region_h / h);
      /* The largest power-of-two reduction that fits. */
      zoom = 1.0f / std::pow(2.0f, std::ceil(std::log2(1.0f / z)));
    }
  }
  image_zoom_set(sima, region, zoom);
  sima->xof = sima->yof = 0.0f;
  region_redraw(C);
  return OPERATOR_FINISHED;
}

void IMAGE_OT_view_all(wmOperatorType *ot)
{
  ot->ui_name = "View All";
  ot->idname = "IMAGE_OT_view_all";
  ot->on_exec = view_all_exec;
  ot->on_poll = poll_space;
}

int view_selected_exec(bContext *C, wmOperator *)
{
  SpaceImage *sima = CTX_get_image_space(C);
  Scene *scene = CTX_get_scene(C);
  float min[2], max[2];
  // Without a scene, a registered hook or bounds from it the operator cancels before touching the
  // view. The bounds are read only after the hook has returned true.
  if (!scene || !ED_image_uv_hooks.selection_bounds ||
      !ED_image_uv_hooks.selection_bounds(scene, sima->image, CTX_get_edit_object(C), min,
                                          max)) {
    return OPERATOR_CANCELLED;
  }
  int width, height;
  ED_space_image_size(sima, &width, &height);
  // Offset 0 shows the image's centre, which is UV 0.5, hence the subtraction. A selection from
  // 0.5 to 1.0 on a 1024 wide image has its middle at 0.75 and gives 0.25 * 1024 = 256.
  sima->xof = std::trunc(((min[0] + max[0]) / 2.0f - 0.5f) * float(width));
  sima->yof = std::trunc(((min[1] + max[1]) / 2.0f - 0.5f) * float(height));
  float d = std::max(max[0] - min[0], max[1] - min[1]);
  // The larger extent sets the zoom: 0.5 of a 1024 pixel image gives 0.5 * 0.5 * 1024 / 256 = 1,
  // so zoom 0.7. The lower bound keeps a single point, whose extent is 0, from dividing by zero
  // and caps the request at 70.
  d = std::max(d * 0.5f * float(std::max(width, height)) / 256.0f, 0.01f);
  image_zoom_set(sima, CTX_get_region(C), 0.7f / d);
  region_redraw(C);
  return OPERATOR_FINISHED;
}

void IMAGE_OT_view_selected(wmOperatorType *ot)
{
  ot->ui_name = "View Center";
  ot->idname = "IMAGE_OT_view_selected";
  ot->on_exec = view_selected_exec;
  ot->on_poll = poll_view_selected;
}

}  // namespace

// Sets the zoom or leaves the old one in force. The caller is not told of a refusal and can detect
// it only by comparing sima->zoom. The region may be null, which drops the upper limit.
void image_zoom_set(SpaceImage *sima, const ARegion *region, float zoom)
{
  const float old = sima->zoom;
  sima->zoom = zoom;
  // Both bounds are exclusive, so a zoom of exactly 4 still goes through the checks below.
  if (zoom > 0.1f && zoom < 4.0f) {
    return;
  }
  /* Beyond those, refuse a zoom that shrinks the image below 4 pixels or one pixel past the
   * region. */
  int width, height;
  ED_space_image_size(sima, &width, &height);
  // Both sides must fall below 4 pixels for a refusal: at 0.01 a 300 x 200 image (3 x 2) is
  // refused, a 1000 x 200 one (10 x 2) is kept. Zero and negative zooms are caught here as well.
  const int w = int(float(width) * zoom), h = int(float(height) * zoom);
  if (w < 4 && h < 4) {
    sima->zoom = old;
  }
  else if (region && (zoom >= float(region->winrct.xmax - region->winrct.xmin) ||
                      zoom >= float(region->winrct.ymax - region->winrct.ymin))) {
    // The zoom is also the size of one image pixel on screen, so at this value a single pixel
    // would span the region.
    sima->zoom = old;
  }
}

void image_view_operatortypes(void)
{
  WM_operatortype_register(IMAGE_OT_view_all);
  WM_operatortype_register(IMAGE_OT_view_pan);
  WM_operatortype_register(IMAGE_OT_view_selected);
  WM_operatortype_register(IMAGE_OT_view_zoom);
  WM_operatortype_register(IMAGE_OT_view_zoom_in);
  WM_operatortype_register(IMAGE_OT_view_zoom_out);
  WM_operatortype_register(IMAGE_OT_view_zoom_ratio);
}

void image_view_keymap(wmKeyMap *km)
{
  WM_keymap_item_add(km, "IMAGE_OT_view_all", HOME, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "IMAGE_OT_view_selected", NUMPAD_PERIOD, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "IMAGE_OT_view_pan", MIDDLEMOUSE, WM_EVENT_PRESS, 0, 0);
  // Same operator as the middle button; view_pan_invoke tells the two apart by the event kind.
  // Zoom is bound in the same double way below.
  WM_keymap_item_add(km, "IMAGE_OT_view_pan", TRACKPADPAN, WM_EVENT_NOTHING, 0, 0);
  WM_keymap_item_add(km, "IMAGE_OT_view_zoom_in", WHEELINMOUSE, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "IMAGE_OT_view_zoom_in", NUMPAD_PLUS, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "IMAGE_OT_view_zoom_out", WHEELOUTMOUSE, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "IMAGE_OT_view_zoom_out", NUMPAD_MINUS, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "IMAGE_OT_view_zoom", MIDDLEMOUSE, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "IMAGE_OT_view_zoom", TRACKPADZOOM, WM_EVENT_NOTHING, 0, 0);
  // Shift selects the enlarging ratio on a key and no modifier the reducing one: 8 gives 8:1 or
  // 1:8. Of these ratios, 8 and 4 lie outside the range that image_zoom_set accepts unchecked.
  const struct {
    int type, modifier;
    float ratio;
  } ratios[] = {
      {NUMPAD_8, KM_SHIFT, 8.0f}, {NUMPAD_4, KM_SHIFT, 4.0f}, {NUMPAD_2, KM_SHIFT, 2.0f},
      {NUMPAD_1, 0, 1.0f},        {NUMPAD_2, 0, 0.5f},        {NUMPAD_4, 0, 0.25f},
      {NUMPAD_8, 0, 0.125f},
  };
  for (const auto &r : ratios) {
    wm_keymap_item_float_set(WM_keymap_item_add(km, "IMAGE_OT_view_zoom_ratio", r.type,
                                                WM_EVENT_PRESS, r.modifier, 0),
                             "ratio", r.ratio);
  }
}
