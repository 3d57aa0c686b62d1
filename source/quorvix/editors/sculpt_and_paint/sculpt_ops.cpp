/* The operators of sculpt mode: the brush stroke (interactive and replayed), entering and
 * leaving the mode, the brush's radial control and the reset of the layer tool's persistent
 * base. */
#include "ED_sculpt.h"
#include "sculpt_intern.h"

#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_brush.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_key.h"
#include "QKE_multires.h"
#include "QKE_object.h"
#include "QKE_paint.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_radial_control_api.h"
#include "WM_types.h"
#include "paint_stroke.h"

#include "brush_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include <cfloat>
#include <cmath>

/* ---- Polls ---- */

int sculpt_object_mode_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  return ob && (ob->mode & OB_MODE_SCULPT);
}

// Stricter than the plain mode test: the paint cursor's own poll must pass too, and it is asked
// only once the active object is known to be in sculpt mode.
int sculpt_stroke_poll(bContext *C)
{
  return sculpt_object_mode_poll(C) && paint_stroke_cursor_poll(C);
}

// The bool form that operator types and the brush cursor take as their poll; the shared function
// returns int.
static bool stroke_poll(bContext *C)
{
  return sculpt_stroke_poll(C) != 0;
}

static bool object_mode_poll(bContext *C)
{
  return sculpt_object_mode_poll(C) != 0;
}

static bool context_object_poll(bContext *C)
{
  return CTX_get_active_object(C) != nullptr;
}

/* ---- The session ---- */

void sculpt_session_create(Object *ob, Scene *scene)
{
  auto *ss = MEM_calloc_struct<SculptSession>("sculpt session");
  // The session hangs on the object before the refresh below, because sculpt_refresh_mesh_arrays
  // finds it through ob->sculpt and returns at once without it. Zeroed memory means no stroke
  // cache, no hierarchy and no persistent base yet.
  ob->sculpt = ss;
  ss->object = ob;
  ss->scene = scene;
  sculpt_refresh_mesh_arrays(scene, ob, 0);
  sculpt_reference_key_apply(ss);
}

/* ---- Brush stroke ---- */

static int sculpt_stroke_prepare(bContext *C, ReportList *reports)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!ob || !ob->sculpt) {
    return 0;
  }
  // Refused before anything in the session changes. Only with the lock does
  // sculpt_refresh_mesh_arrays pick the active key block as the shape to sculpt.
  if (QKE_object_shape_key(ob) && !(ob->shapeflag & OB_SHAPE_LOCK)) {
    QKE_report_list_add(reports, RPT_ERROR, "Shape key sculpting requires a locked shape.");
    return 0;
  }
  // A stroke replayed outside a 3D view has no region data, so the OpenGL setup is skipped for it.
  if (CTX_get_region_data(C)) {
    view3d_operator_needs_opengl(C);
  }
  Sculpt *sd = sculpt_settings(scene);
  SculptSession *ss = ob->sculpt;
  ss->object = ob;
  ss->scene = scene;
  sculpt_refresh_texcache(sd, ss);
  Brush *brush = sculpt_active_brush(sd);
  // The vertex to face map is asked for only with the smooth tool, the one tool that uses it;
  // other brushes leave ss->face_map null.
  sculpt_refresh_mesh_arrays(scene, ob, brush && brush->sculpt_tool == SCULPT_TOOL_SMOOTH);
  return 1;
}

// Stores in the operator's properties what depends on the object and the event at the start of the
// stroke. A replay never comes through here: sculpt_brush_stroke_exec goes straight to
// sculpt_cache_setup with the properties it was given.
static void sculpt_stroke_props_init(bContext *C, wmOperator *op, const wmEvent *event)
{
  Object *ob = CTX_get_active_object(C);
  float scale[3];
  for (int c = 0; c < 3; c++) {
    // The inverse of the object's scale per axis: a size of 2 gives 0.5, and a size of 0 gives 0
    // instead of a division by zero. A size as small as 1e-39 overflows to infinity and is then
    // held at FLT_MAX, the upper limit of the property.
    scale[c] = ob->size[c] != 0.0f ? 1.0f / ob->size[c] : 0.0f;
    if (!std::isfinite(scale[c])) {
      scale[c] = FLT_MAX;
    }
  }
  RNA_float_set_array(op->ptr, "scale", scale);

  int flag = 0;
  float tolerance[3] = {0.0f, 0.0f, 0.0f};
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    // A mirror that is switched off in the viewport does not clip the stroke either.
    if (md->type != MODIFIER_TYPE_MIRROR || !(md->mode & MOD_MODE_REALTIME)) {
      continue;
    }
    auto *mmd = reinterpret_cast<MirrorModifierData *>(md);
    if (!(mmd->flag & MOD_MIR_CLIPPING)) {
      continue;
    }
    /* The axes live in the flag bits; only old documents' modifiers name one in axis. */
    int axes = (mmd->flag & MOD_MIR_AXIS_X ? 1 : 0) | (mmd->flag & MOD_MIR_AXIS_Y ? 2 : 0) |
               (mmd->flag & MOD_MIR_AXIS_Z ? 4 : 0);
    // The old axis number becomes the same kind of bit: axis 1 gives 1 << 1 = 2, which is y. A
    // number outside 0 to 2 clips nothing.
    if (!axes && mmd->axis >= 0 && mmd->axis < 3) {
      axes = 1 << mmd->axis;
    }
    for (int c = 0; c < 3; c++) {
      if (axes & (1 << c)) {
        flag |= 1 << c;
        // Several clipping mirrors on one axis share the widest tolerance: 0.001 and 0.01 on x
        // give 0.01.
        tolerance[c] = std::fmax(tolerance[c], mmd->tolerance);
      }
    }
  }
  RNA_int_set(op->ptr, "flag", flag);
  RNA_float_set_array(op->ptr, "clip_tolerance", tolerance);
  const float mouse[2] = {float(event->win_x), float(event->win_y)};
  RNA_float_set_array(op->ptr, "initial_mouse", mouse);
}

// Decides whether the stroke begins. A mouse position that misses the mesh returns 0 before
// properties, stroke cache or undo step exist, so there is nothing to take back; a hit sets up all
// three.
static int sculpt_stroke_start_test(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *stroke = static_cast<PaintStroke *>(op->customdata);
  Object *ob = CTX_get_active_object(C);
  if (!stroke || !ob || !ob->sculpt) {
    return 0;
  }
  const float mouse[2] = {float(event->win_x), float(event->win_y)};
  float location[3];
  if (!sculpt_ray_location(C, stroke, location, mouse)) {
    return 0;
  }
  if (ViewContext3D *vc = paint_stroke_get_view(stroke); vc->region_view) {
    ED_view3d_object_matrices_set(ob, vc->region_view);
  }
  Sculpt *sd = sculpt_settings(CTX_get_scene(C));
  // The properties are filled before op goes to sculpt_cache_setup, so that it gets them complete,
  // as it does in a replay.
  sculpt_stroke_props_init(C, op, event);
  sculpt_cache_setup(C, sd, ob->sculpt, op, stroke);
  sculpt_undo_step_begin(sd);
  return 1;
}

// Closes an interactive stroke. Without a stroke cache no stroke was started, so there is no undo
// step to finish and nothing to redraw.
static void sculpt_stroke_finish(bContext *C, PaintStroke * /*stroke*/)
{
  Object *ob = CTX_get_active_object(C);
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  if (!ss || !ss->stroke_cache) {
    return;
  }
  // Done while the stroke cache still exists: session_keeps_pbvh holds on to the hierarchy through
  // a rebuild of the derived mesh only during a stroke, and the undo records are keyed by its
  // nodes.
  sculpt_check_modifier_refresh(ss, C);
  Brush *brush = ss->stroke_cache->brush;
  if (brush && (brush->flag & BRUSH_SUBDIV)) {
    sculpt_dynamic_subdivide(ss);
  }
  // The brush was read from the cache above and the subdivision has run; from here on
  // ss->stroke_cache is null.
  sculpt_stroke_cache_free(ss);
  sculpt_undo_step_finish();
  if (ss->pbvh) {
    // Brings the grown boxes and the original boxes of the flagged nodes up to date, so that the
    // next stroke starts from the shape this one left.
    QVI_pbvh_refresh_flagged(ss->pbvh, PBVH_UPDATE_GROWN_BB | PBVH_UPDATE_ORIGINAL_BB, nullptr);
  }
  // With a locked shape key the mesh held the sculpted key during the stroke; this puts the
  // reference key's positions back.
  sculpt_reference_key_apply(ss);
  ss->partial_redraw_pending = 0;
  Mesh *me = static_cast<Mesh *>(ob->data);
  // Other users of the same mesh have derived meshes of their own, which a plain redraw would
  // leave at the old shape.
  if (me && me->id.us > 1) {
    sculpt_tag_data_recalc(ob);
  }
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_DRAW, ob);
}

static PaintStroke *sculpt_stroke_new(bContext *C)
{
  return paint_stroke_create(C, sculpt_ray_location, sculpt_stroke_start_test, sculpt_stroke_step,
                             sculpt_stroke_finish);
}

static int sculpt_brush_stroke_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!sculpt_stroke_prepare(C, op->reports)) {
    return OPERATOR_CANCELLED;
  }
  PaintStroke *stroke = sculpt_stroke_new(C);
  op->customdata = stroke;
  // Optional test for a click beside the mesh. The stroke has to exist first because the ray test
  // takes it; on a miss it is freed, customdata is cleared so that no dangling pointer stays, and
  // the event passes through to other handlers.
  if (RNA_boolean_get(op->ptr, "ignore_background_click")) {
    const float mouse[2] = {float(event->win_x), float(event->win_y)};
    float location[3];
    if (!sculpt_ray_location(C, stroke, location, mouse)) {
      paint_stroke_free(C, stroke);
      op->customdata = nullptr;
      return OPERATOR_PASS_THROUGH;
    }
  }
  WM_event_add_modal_op_handler(C, op);
  // The event that started the operator is also handled as its first modal event, so the stroke
  // need not wait for the mouse to move. Unless that already finishes it, the operator reports
  // that it keeps running.
  const int result = op->type->on_modal(C, op, event);
  return result == OPERATOR_FINISHED ? OPERATOR_FINISHED : OPERATOR_RUNNING_MODAL;
}

// Replays a stroke from its stored properties in one go. There is no start test and no modal
// handler, so the cache setup, undo step and cleanup that the interactive path spreads over its
// callbacks happen here in sequence.
static int sculpt_brush_stroke_exec(bContext *C, wmOperator *op)
{
  if (!sculpt_stroke_prepare(C, op->reports)) {
    return OPERATOR_CANCELLED;
  }
  Object *ob = CTX_get_active_object(C);
  SculptSession *ss = ob->sculpt;
  Sculpt *sd = sculpt_settings(CTX_get_scene(C));
  PaintStroke *stroke = sculpt_stroke_new(C);
  op->customdata = stroke;
  sculpt_cache_setup(C, sd, ss, op, stroke);
  /* A replay is undone like the stroke it repeats. */
  sculpt_undo_step_begin(sd);
  paint_stroke_run_items(C, op);
  sculpt_flush_and_redraw(C);
  sculpt_stroke_cache_free(ss);
  sculpt_undo_step_finish();
  if (ss->pbvh) {
    QVI_pbvh_refresh_flagged(ss->pbvh, PBVH_UPDATE_GROWN_BB | PBVH_UPDATE_ORIGINAL_BB, nullptr);
  }
  return OPERATOR_FINISHED;
}

static void SCULPT_OT_brush_stroke(wmOperatorType *ot)
{
  ot->ui_name = "Sculpt Mode";
  ot->idname = "SCULPT_OT_brush_stroke";
  ot->on_invoke = sculpt_brush_stroke_invoke;
  ot->on_modal = paint_stroke_on_event;
  ot->on_exec = sculpt_brush_stroke_exec;
  ot->on_poll = stroke_poll;
  // No OPTYPE_UNDO here: the stroke records its own undo step between sculpt_undo_step_begin and
  // sculpt_undo_step_finish.
  ot->flag = OPTYPE_REGISTER | OPTYPE_BLOCKING;
  RNA_def_collection_runtime_prop(ot->props_struct, "stroke", paint_stroke_element_struct(),
                                  "Stroke", "");
  static const float zero[3] = {0.0f, 0.0f, 0.0f};
  RNA_def_float_xyz_prop(ot->props_struct, "scale", 3, zero, 0.0f, FLT_MAX, "Scale", "", 0.0f,
                         1000.0f);
  RNA_def_int_prop(ot->props_struct, "flag", 0, 0, INT32_MAX, "flag", "", 0, INT32_MAX);
  RNA_def_float_xyz_prop(ot->props_struct, "clip_tolerance", 3, zero, 0.0f, FLT_MAX,
                         "clip_tolerance", "", 0.0f, 1000.0f);
  /* The documented range, ±2^31, as the nearest floats. */
  RNA_def_float_xyz_prop(ot->props_struct, "initial_mouse", 2, zero, -2147483648.0f, 2147483648.0f,
                         "initial_mouse", "", -2147483648.0f, 2147483648.0f);
  RNA_def_boolean_prop(ot->props_struct, "ignore_background_click", 0, "Ignore Background Click",
                       "Clicks on the background don't start the stroke");
}

/* ---- Mode toggle ---- */

static int sculpt_mode_toggle_exec(bContext *C, wmOperator * /*op*/)
{
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!scene || !ob) {
    return OPERATOR_CANCELLED;
  }
  MultiresModifierData *mmd = sculpt_active_multires(ob);
  // When the sculpt level and the viewport level differ, say 3 and 1, entering or leaving the mode
  // changes the mesh shown, so both branches tag a recalculation. With equal levels that cost is
  // saved.
  const bool levels_differ = mmd && mmd->sculptlvl != mmd->lvl;
  if (ob->mode & OB_MODE_SCULPT) {
    if (mmd) {
      // Runs while the object is still in sculpt mode and its session, with the hierarchy, is
      // still there; both are gone a few lines below.
      QKE_multires_force_update(ob);
    }
    if (levels_differ) {
      sculpt_tag_data_recalc(ob);
    }
    ob->mode &= ~OB_MODE_SCULPT;
    QKE_object_release_sculpt_session(ob);
    if (ob->sculpt) {
      /* Without the kernel's free slot: the session is ours to free. */
      sculpt_session_free(ob->sculpt);
      ob->sculpt = nullptr;
    }
  } else {
    // The mode bit is set before the session is created, so the mesh evaluation inside
    // sculpt_session_create already sees an object in sculpt mode.
    ob->mode |= OB_MODE_SCULPT;
    if (levels_differ) {
      sculpt_tag_data_recalc(ob);
    }
    ToolSettings *ts = scene->toolsettings;
    // The settings belong to the scene and are made the first time any object in it enters the
    // mode; later entries reuse them.
    if (ts && !ts->sculpt) {
      ts->sculpt = MEM_calloc_struct<Sculpt>("sculpt mode data");
    }
    // A session may already hang on the object, such as one made for an object read in sculpt
    // mode. It is released first, since sculpt_session_create overwrites the pointer without
    // looking.
    if (ob->sculpt) {
      QKE_object_release_sculpt_session(ob);
      if (ob->sculpt) {
        sculpt_session_free(ob->sculpt);
        ob->sculpt = nullptr;
      }
    }
    sculpt_session_create(ob, scene);
    if (ts && ts->sculpt) {
      const unsigned char colour[3] = {255, 100, 100};
      QKE_paint_setup(&ts->sculpt->paint, colour);
      paint_brush_cursor_ensure(C, stroke_poll);
    }
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE, scene);
  return OPERATOR_FINISHED;
}

static void SCULPT_OT_sculptmode_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Sculpt Mode";
  ot->idname = "SCULPT_OT_sculptmode_toggle";
  ot->on_exec = sculpt_mode_toggle_exec;
  ot->on_poll = context_object_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- Radial control ---- */

static Brush *stroke_brush(bContext *C)
{
  return sculpt_active_brush(sculpt_settings(CTX_get_scene(C)));
}

// Takes the brush cursor off the window while the radial control runs. The stored pointer is
// cleared with it, so that nothing refers to the removed cursor; sculpt_radial_control_modal puts
// a new one in place.
static int sculpt_radial_control_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Sculpt *sd = sculpt_settings(CTX_get_scene(C));
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (sd && sd->paint.paint_cursor && wm) {
    WM_paint_cursor_remove(wm, static_cast<wmPaintCursor *>(sd->paint.paint_cursor));
  }
  if (sd) {
    sd->paint.paint_cursor = nullptr;
  }
  if (Brush *brush = stroke_brush(C)) {
    QKE_brush_radial_control_begin(op, brush, 1.0f);
  }
  return WM_radial_control_begin(C, op, event);
}

static int sculpt_radial_control_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  const int result = WM_radial_control_step(C, op, event);
  // Any result but running on ends the control, confirmed or cancelled, and both ways need the
  // brush cursor back.
  if (result != OPERATOR_RUNNING_MODAL) {
    paint_brush_cursor_ensure(C, stroke_poll);
  }
  return result;
}

// Applies the stored value to the brush without interaction; the brush cursor is not touched, so
// there is none to restore.
static int sculpt_radial_control_exec(bContext *C, wmOperator *op)
{
  Brush *brush = stroke_brush(C);
  if (!brush) {
    return OPERATOR_CANCELLED;
  }
  const int result = QKE_brush_radial_control_apply(op, brush, 1.0f);
  WM_notifier_add(C, NOTIFY_BRUSH | NOTIFY_ACTION_EDITED, brush);
  return result;
}

static void SCULPT_OT_radial_control(wmOperatorType *ot)
{
  WM_op_props_define_radial_control(ot);
  ot->ui_name = "Sculpt Radial Control";
  ot->idname = "SCULPT_OT_radial_control";
  ot->on_invoke = sculpt_radial_control_invoke;
  ot->on_modal = sculpt_radial_control_modal;
  ot->on_exec = sculpt_radial_control_exec;
  ot->on_poll = stroke_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
}

/* ---- Persistent base ---- */

static int sculpt_set_persistent_base_exec(bContext *C, wmOperator * /*op*/)
{
  Object *ob = CTX_get_active_object(C);
  SculptSession *ss = ob ? ob->sculpt : nullptr;
  // Pointer and count are cleared together, because the count tells how many positions the pointer
  // holds. Without a base the operator still finishes and changes nothing.
  if (ss && ss->layer_base) {
    MEM_free_block(ss->layer_base);
    ss->layer_base = nullptr;
    ss->layer_base_count = 0;
  }
  return OPERATOR_FINISHED;
}

static void SCULPT_OT_set_persistent_base(wmOperatorType *ot)
{
  ot->ui_name = "Set Persistent Base";
  ot->idname = "SCULPT_OT_set_persistent_base";
  ot->on_exec = sculpt_set_persistent_base_exec;
  ot->on_poll = object_mode_poll;
  ot->flag = OPTYPE_REGISTER;
}

void ED_sculpt_register_operators(void)
{
  WM_operatortype_register(SCULPT_OT_radial_control);
  WM_operatortype_register(SCULPT_OT_brush_stroke);
  WM_operatortype_register(SCULPT_OT_sculptmode_toggle);
  WM_operatortype_register(SCULPT_OT_set_persistent_base);
}
