/*
 * Implements operators that change settings of the scene or the 3D view, each as a thin callback
 * that takes its data from the context and then does the work or passes it to a plain function.
 * Those functions take their structs directly, which lets them run without an operator. The render
 * border goes from a box gesture through the operator's four integer properties to fractions of
 * the camera frame. Background pictures live in a list owned by the view, and the cursor is
 * written in place through a pointer. The manipulator relies on a table of hooks that may be
 * empty, so each hook is tested before it is called.
 */
#include "view3d_border_cursor.h"
#include "HOOK_registry.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"

#include "RNA_access.h"
#include "RNA_define.h"

#include "WM_event_types.h"
#include "WM_gesture_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "image_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <climits>

ED_View3DManipulatorHooks ED_view3d_manipulator_hooks;
HOOK_TABLE_BEGIN(ED_View3DManipulatorHooks, ED_view3d_manipulator_hooks)
  HOOK_SLOT(manipulator_click_transform)
  HOOK_SLOT(constraint_props_define)
HOOK_TABLE_END(ED_view3d_manipulator_hooks)

/* ---- Render border ---- */

void view3d_render_border_set(Scene *scene, const rctf *frame, const rcti *rect)
{
  auto fraction = [](float value, float lo, float hi) {
    // A frame with no extent gives 0 rather than a division by zero, which makes both edges equal
    // and so turns the border off below.
    const float f = hi != lo ? (value - lo) / (hi - lo) : 0.0f;
    return std::clamp(f, 0.0f, 1.0f);
  };
  rctf &b = scene->r.border;
  // With a frame from 100 to 500, a box from 200 to 400 is stored as 0.25 to 0.75.
  b.xmin = fraction(float(rect->xmin), frame->xmin, frame->xmax);
  b.xmax = fraction(float(rect->xmax), frame->xmin, frame->xmax);
  b.ymin = fraction(float(rect->ymin), frame->ymin, frame->ymax);
  b.ymax = fraction(float(rect->ymax), frame->ymin, frame->ymax);
  const bool whole = b.xmin <= 0.0f && b.xmax >= 1.0f && b.ymin <= 0.0f && b.ymax >= 1.0f;
  // Clamping makes a box that lies wholly beside the frame empty too: 520 to 600 on the same frame
  // becomes 1 to 1. The fractions are stored even when the flag is cleared.
  if (whole || b.xmin == b.xmax || b.ymin == b.ymax) {
    scene->r.mode &= ~R_BORDER;
  }
  else {
    scene->r.mode |= R_BORDER;
  }
}

static int view3d_render_border_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  ARegion *region = CTX_get_region(C);
  View3D *v3d = CTX_get_view3d_space(C);
  RegionView3D *rv3d = ED_view3d_context_region_view(C);
  if (!scene || !region || !v3d || !rv3d) {
    return OPERATOR_CANCELLED;
  }
  // The properties are in region pixels, so the frame is worked out from the view as it stands
  // now; the same numbers give another border after a zoom or pan.
  rctf frame;
  view3d_camera_frame_rect(scene, region, rv3d, v3d, &frame);
  rcti rect;
  rect.xmin = RNA_int_get(op->ptr, "xmin");
  rect.xmax = RNA_int_get(op->ptr, "xmax");
  rect.ymin = RNA_int_get(op->ptr, "ymin");
  rect.ymax = RNA_int_get(op->ptr, "ymax");
  view3d_render_border_set(scene, &frame, &rect);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, nullptr);
  return OPERATOR_FINISHED;
}

static int view3d_render_border_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  RegionView3D *rv3d = ED_view3d_context_region_view(C);
  // The border is relative to the camera frame, so a drag starts only in camera view. Elsewhere
  // the event is passed on for other handlers to use.
  if (!rv3d || rv3d->persp != RV3D_CAMOB) {
    return OPERATOR_PASS_THROUGH;
  }
  return WM_gesture_box_invoke(C, op, event);
}

/* ---- Background pictures ---- */

BGpic *view3d_background_image_add(View3D *v3d)
{
  BGpic *bgpic = MEM_calloc_struct<BGpic>("Background Image");
  if (!bgpic) {
    return nullptr;
  }
  // Fields not set here keep the zero from the allocation. The image pointer is one of them, so a
  // new entry holds no image user until one is assigned.
  bgpic->size = 5.0f;
  bgpic->blend = 0.5f;
  bgpic->iuser.fie_ima = 2;
  bgpic->iuser.ok = 1;
  bgpic->view = 0;
  QVI_list_push_back(&v3d->bgpicbase, bgpic);
  return bgpic;
}

void view3d_background_image_remove(View3D *v3d, int index)
{
  BGpic *bgpic = static_cast<BGpic *>(QVI_list_link_at(&v3d->bgpicbase, index));
  if (!bgpic) {
    return;
  }
  QVI_list_unlink(&v3d->bgpicbase, bgpic);
  // The entry counts as one user of its image. Removing it drops that user but leaves the image
  // itself alone, and it has to happen before the entry is freed.
  if (bgpic->ima) {
    QKE_id_user_decrement(&bgpic->ima->id);
  }
  MEM_free_block(bgpic);
}

static int view3d_background_image_add_exec(bContext *C, wmOperator *)
{
  View3D *v3d = CTX_get_view3d_space(C);
  if (!v3d || !view3d_background_image_add(v3d)) {
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_FINISHED;
}

static int view3d_background_image_add_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  return view3d_background_image_add_exec(C, op);
}

static int view3d_background_image_remove_exec(bContext *C, wmOperator *op)
{
  View3D *v3d = CTX_get_view3d_space(C);
  if (!v3d) {
    return OPERATOR_CANCELLED;
  }
  // An index past the end removes nothing, and the operator still reports that it finished.
  view3d_background_image_remove(v3d, RNA_int_get(op->ptr, "index"));
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, v3d);
  return OPERATOR_FINISHED;
}

/* ---- The 3D cursor ---- */

void view3d_cursor3d_place(Scene *scene, View3D *v3d, ARegion *region, const short mouse[2],
                           int use_depth)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  // Points at the stored cursor itself, so each write through it moves the cursor at once.
  float *cursor = ED_view3d_cursor_location(scene, v3d);
  short projected[2];
  ED_view3d_project_short_unclipped(region, cursor, projected);
  // Sets the view's zoom factor for the cursor's present depth, ahead of the conversions from
  // pixels to world space below.
  ED_view3d_zoom_factor_init(rv3d, cursor);
  // Only the first component is tested for the marker. With no valid pixel position there is no
  // offset to measure, so the point is taken straight from the mouse.
  if (projected[0] == PROJECT_INVALID_SHORT) {
    ED_view3d_region_to_world(region, cursor, mouse[0], mouse[1]);
    return;
  }
  if (use_depth) {
    float point[3];
    // When no surface is found under the mouse, control falls through to the move at the cursor's
    // own depth.
    if (view3d_depth_point_redraw(scene, region, v3d, mouse, point)) {
      cursor[0] = point[0];
      cursor[1] = point[1];
      cursor[2] = point[2];
      return;
    }
  }
  float delta[3];
  // Measures from the mouse to the old position and then subtracts. A cursor seen at x 120 with
  // the mouse at 100 gives the world vector for 20 pixels to the right, and taking it away brings
  // the cursor back under the mouse.
  ED_view3d_pixel_delta_to_world(region, delta, float(projected[0] - mouse[0]),
                                 float(projected[1] - mouse[1]));
  for (int k = 0; k < 3; k++) {
    cursor[k] -= delta[k];
  }
}

static int view3d_cursor3d_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  Scene *scene = CTX_get_scene(C);
  ARegion *region = CTX_get_region(C);
  View3D *v3d = CTX_get_view3d_space(C);
  // The region data is checked here because the placing function reads it without a test.
  if (!scene || !region || !v3d || !region->regiondata) {
    return OPERATOR_CANCELLED;
  }
  // Events are in window pixels while projection works in region pixels: an event at 260 in a
  // region that starts at 200 becomes 60.
  const short mouse[2] = {short(event->win_x - region->winrct.xmin),
                          short(event->win_y - region->winrct.ymin)};
  const bool use_depth = (QKE_userdef.uiflag & USER_AUTO_DEPTH) != 0;
  if (use_depth) {
    // The depth lookup needs a current GL context, which the plain move does not.
    view3d_operator_needs_opengl(C);
  }
  view3d_cursor3d_place(scene, v3d, region, mouse, use_depth);
  // In local view the change is announced for this view, otherwise for the scene, so that other
  // users of the scene hear of it.
  if (v3d->localvd) {
    WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, v3d);
  }
  else {
    WM_notifier_add(C, NOTIFY_SCENE | NOTIFY_ACTION_EDITED, scene);
  }
  return OPERATOR_FINISHED;
}

/* ---- The manipulator ---- */

static int view3d_manipulator_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  View3D *v3d = CTX_get_view3d_space(C);
  // Both low bits of twflag must be set; one alone lets the click through.
  if (!v3d || (v3d->twflag & 0x3) != 0x3 || (event->held_key != 0 && event->held_key != 1)) {
    return OPERATOR_PASS_THROUGH;
  }
  view3d_operator_needs_opengl(C);
  // With no hook, or when the click misses, the event passes through so that the same button can
  // still serve other operators.
  if (ED_view3d_manipulator_hooks.manipulator_click_transform &&
      ED_view3d_manipulator_hooks.manipulator_click_transform(C, event, op)) {
    return OPERATOR_FINISHED;
  }
  return OPERATOR_PASS_THROUGH;
}

static int view3d_enable_manipulator_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  View3D *v3d = CTX_get_view3d_space(C);
  if (!v3d) {
    return OPERATOR_CANCELLED;
  }
  // Packs the three choices as bits 1, 2 and 4: translate with scale gives 5. The value is
  // replaced, not merged, so a choice left off is switched off.
  v3d->twtype = short((RNA_boolean_get(op->ptr, "translate") ? 1 : 0) |
                      (RNA_boolean_get(op->ptr, "rotate") ? 2 : 0) |
                      (RNA_boolean_get(op->ptr, "scale") ? 4 : 0));
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, v3d);
  return OPERATOR_FINISHED;
}

/* ---- Registration ---- */

static bool poll_view3d_active(bContext *C)
{
  return ED_poll_view3d_active(C) != 0;
}

static void set_names(wmOperatorType *ot, const char *idname, const char *ui_name,
                      const char *tip)
{
  ot->idname = idname;
  ot->ui_name = ui_name;
  ot->tip = tip;
  // Gives each operator here the same poll, so none of them runs outside an active 3D view.
  ot->on_poll = poll_view3d_active;
}

void VIEW3D_OT_render_border(wmOperatorType *ot)
{
  set_names(ot, "VIEW3D_OT_render_border", "Set Render Border",
            "Set the boundries of the border render and enables border render ");
  ot->on_invoke = view3d_render_border_invoke;
  ot->on_exec = view3d_render_border_exec;
  ot->on_modal = WM_gesture_box_modal;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  for (const char *name : {"xmin", "xmax", "ymin", "ymax"}) {
    static const char *const ui[] = {"X Min", "X Max", "Y Min", "Y Max"};
    // Reads the axis from the first letter and min or max from the third: "xmin" gives 0, "xmax"
    // 1, "ymin" 2 and "ymax" 3, matching the order of ui.
    const int i = name[0] == 'x' ? (name[2] == 'i' ? 0 : 1) : (name[2] == 'i' ? 2 : 3);
    RNA_def_int_prop(ot->props_struct, name, 0, INT_MIN, INT_MAX, ui[i], "", INT_MIN, INT_MAX);
  }
}

void VIEW3D_OT_add_background_image(wmOperatorType *ot)
{
  set_names(ot, "VIEW3D_OT_add_background_image", "Add Background Image",
            "Add a new background image");
  ot->on_invoke = view3d_background_image_add_invoke;
  ot->on_exec = view3d_background_image_add_exec;
}

void VIEW3D_OT_remove_background_image(wmOperatorType *ot)
{
  set_names(ot, "VIEW3D_OT_remove_background_image", "Remove Background Image",
            "Remove a background image from the 3D view");
  ot->on_exec = view3d_background_image_remove_exec;
  RNA_def_int_prop(ot->props_struct, "index", 0, 0, INT_MAX, "Index",
                   "Background image index to remove ", 0, INT_MAX);
}

void VIEW3D_OT_cursor3d(wmOperatorType *ot)
{
  set_names(ot, "VIEW3D_OT_cursor3d", "Set 3D Cursor", "Set the location of the 3D cursor");
  ot->on_invoke = view3d_cursor3d_invoke;
}

void VIEW3D_OT_manipulator(wmOperatorType *ot)
{
  set_names(ot, "VIEW3D_OT_manipulator", "3D Manipulator", "Manipulate selected item by axis");
  ot->on_invoke = view3d_manipulator_invoke;
  // Read once, while the type is being registered, so the hook has to be filled before that;
  // setting it later adds no properties to this type.
  if (ED_view3d_manipulator_hooks.constraint_props_define) {
    ED_view3d_manipulator_hooks.constraint_props_define(ot);
  }
}

void VIEW3D_OT_enable_manipulator(wmOperatorType *ot)
{
  set_names(ot, "VIEW3D_OT_enable_manipulator", "Enable 3D Manipulator",
            "Enable the transform manipulator for use");
  ot->on_invoke = view3d_enable_manipulator_invoke;
  RNA_def_boolean_prop(ot->props_struct, "translate", 0, "Translate",
                       "Enable the translate manipulator");
  RNA_def_boolean_prop(ot->props_struct, "rotate", 0, "Rotate", "Enable the rotate manipulator");
  RNA_def_boolean_prop(ot->props_struct, "scale", 0, "Scale", "Enable the scale manipulator");
}

void view3d_border_cursor_operatortypes(void)
{
  WM_operatortype_register(VIEW3D_OT_render_border);
  WM_operatortype_register(VIEW3D_OT_add_background_image);
  WM_operatortype_register(VIEW3D_OT_remove_background_image);
  WM_operatortype_register(VIEW3D_OT_cursor3d);
  WM_operatortype_register(VIEW3D_OT_manipulator);
  WM_operatortype_register(VIEW3D_OT_enable_manipulator);
}
