/* The texture-paint operators: the painting stroke (image editor, or the 3D view directly or by
 * projection), the radial controls, the clone tools, colour sampling, the mode toggle and the
 * re-projection commands, with the polls and the brush circle other paint keymaps use. */
#include "ED_sculpt.h"
#include "paint_image.h"
#include "paint_image_undo.h"
#include "paint_pick.h"
#include "paint_stroke.h"
#include "sculpt_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "GPU_draw.h"
#include "IMB_imbuf.h"
#include "IMB_rect.h"
#include "MEM_guardedalloc.h"
#include "QKE_brush.h"
#include "QKE_brush_painter.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_paint.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_glutil.h"
#include "UI_view2d.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_radial_control_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "IMB_imbuf_types.h"
#include "brush_types.h"
#include "event_codes.h"
#include "image_types.h"
#include "mesh_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

/* ImagePaintSettings.flag */
#define IMAGEPAINT_DRAWING 0x1
// When set, paint_image_op_init picks direct painting in the 3D view instead of projection.
#define IMAGEPAINT_PROJECT_DISABLE 0x8
/* SpaceImage.flag: the image editor paints. */
#define SPACE_IMAGE_PAINTING 0x8

// The mode is settled once in paint_image_op_init and decides which half of PaintOperation is
// used: the two modes without projection paint through s, and projection paints through ps.
#define PAINT_MODE_IMAGE 0
#define PAINT_MODE_3D_DIRECT 1
#define PAINT_MODE_3D_PROJECT 2

// Everything one stroke needs between its events, kept in op->customdata from the start until
// paint_image_op_exit. It is allocated zeroed, so painter, timer and the warning names start as
// null. In projection mode s still supplies the brush, while the painting state is in ps.
struct PaintOperation {
  int mode;
  BrushPainter *painter;
  PaintCanvasState s;
  ProjectionPaintState ps;
  int first;
  int prev_mouse[2];
  float prev_pressure;
  int orig_brush_size;
  double start_time;
  ViewContext3D vc;
  wmTimer *timer;
};

static ImagePaintSettings *image_paint_settings(Scene *scene)
{
  return scene && scene->toolsettings ? &scene->toolsettings->imapaint : nullptr;
}

// Null when the scene, its tool settings or an active brush is missing, so callers need this one
// test.
static Brush *image_paint_brush(Scene *scene)
{
  ImagePaintSettings *settings = image_paint_settings(scene);
  return settings ? QKE_paint_active_brush(&settings->paint) : nullptr;
}

/* ---- Polls ---- */

int paint_image_poll(bContext *C)
{
  // A brush is required in both cases. After that, either the active object is in texture paint
  // mode and the context has a 3D view, or the image editor is set to painting and the pointer is
  // in its main region.
  if (!image_paint_brush(CTX_get_scene(C))) {
    return 0;
  }
  Object *ob = CTX_get_active_object(C);
  if (ob && (ob->mode & OB_MODE_TEXTURE_PAINT) && CTX_get_view3d_region_data(C)) {
    return 1;
  }
  SpaceImage *sima = CTX_get_image_space(C);
  ARegion *region = CTX_get_region(C);
  return sima && (sima->flag & SPACE_IMAGE_PAINTING) && region &&
         region->regiontype == RGN_TYPE_WINDOW;
}

static bool image_poll(bContext *C)
{
  return paint_image_poll(C) != 0;
}

static bool image_view3d_poll(bContext *C)
{
  return CTX_get_view3d_region_data(C) && paint_image_poll(C);
}

// Besides the usual poll this demands a brush with a clone image, which is why grab_clone_invoke
// reads the brush without testing it.
static bool grab_clone_poll(bContext *C)
{
  Brush *brush = image_paint_brush(CTX_get_scene(C));
  return !CTX_get_view3d_region_data(C) && paint_image_poll(C) && brush &&
         brush->imagepaint_tool == PAINT_TOOL_CLONE && brush->clone.image;
}

int paint_mode_toggle_poll(bContext *C)
{
  return !CTX_get_edit_object(C) && CTX_get_active_object(C);
}

static bool mode_toggle_poll(bContext *C)
{
  return paint_mode_toggle_poll(C) != 0;
}

int paint_texture_mode_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  return !CTX_get_edit_object(C) && ob && (ob->mode & OB_MODE_TEXTURE_PAINT);
}

static bool texture_mode_poll(bContext *C)
{
  return paint_texture_mode_poll(C) != 0;
}

int paint_texture_keymap_poll(bContext *C)
{
  return paint_texture_mode_poll(C) || paint_image_poll(C);
}

int paint_face_mask_poll(bContext *C)
{
  return QKE_paint_face_mask_enabled(CTX_get_active_object(C));
}

/* ---- Brush circle ---- */

/* The image editor's pixels per image pixel, vertically. */
static float image_space_zoom(SpaceImage *sima, ARegion *region)
{
  // Without an image a height of 256 is assumed. For a region 512 pixels high that shows 0.5 of
  // the vertical range of an image 512 high, the zoom is 512 / (0.5 * 512) = 2. The + 1 is there
  // because ymax is itself the last pixel row.
  ImBuf *ibuf = sima && sima->image ? QKE_image_get_buffer(sima->image, &sima->iuser) : nullptr;
  const float height = ibuf ? float(ibuf->height) : 256.0f;
  const float curh = region ? region->v2d.cur.ymax - region->v2d.cur.ymin : 0.0f;
  if (!region || curh == 0.0f) {
    return 1.0f;
  }
  return float(region->winrct.ymax - region->winrct.ymin + 1) / (curh * height);
}

static void paint_image_cursor_draw(bContext *C, int x, int y, void * /*custom_data*/)
{
  Brush *brush = image_paint_brush(CTX_get_scene(C));
  if (!brush) {
    return;
  }
  // The 3D view has no image space and keeps a zoom of 1, so there the brush size is in screen
  // pixels.
  float zoom = 1.0f;
  if (SpaceImage *sima = CTX_get_image_space(C)) {
    zoom = image_space_zoom(sima, CTX_get_region(C));
  }
  glPushMatrix();
  glTranslatef(float(x), float(y), 0.0f);
  glScalef(zoom, zoom, 1.0f);
  glColor4ub(255, 255, 255, 128);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The brush size is a diameter, and the arc wants a radius.
  UI_gl_arc(0.0f, float(M_PI * 2.0), float(brush->size) * 0.5f, 40);
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glPopMatrix();
}

// The stored handle tells whether the circle is registered, so enabling twice adds one cursor and
// disabling twice removes it once. The handle must be cleared after removal, or the next enable
// would do nothing.
void paint_image_cursor_toggle(int enable, bContext *C)
{
  ImagePaintSettings *settings = image_paint_settings(CTX_get_scene(C));
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!settings || !wm) {
    return;
  }
  if (enable && !settings->paintcursor) {
    settings->paintcursor = WM_paint_cursor_add(wm, image_poll, paint_image_cursor_draw, nullptr);
  }
  else if (!enable && settings->paintcursor) {
    WM_paint_cursor_remove(wm, static_cast<wmPaintCursor *>(settings->paintcursor));
    settings->paintcursor = nullptr;
  }
}

/* ---- The painting stroke ---- */

static void report_canvas_warnings(ReportList *reports, const PaintCanvasState &s, bool names)
{
  // The names are left out when a stroke fails to start on the editor's one image. They are given
  // at the end of a stroke, since painting on a mesh can pass over several images and the user has
  // to know which was refused.
  if (s.warn_channels_name) {
    if (names) {
      QKE_report_list_add_formatted(reports, RPT_WARNING,
                                    "Image requires 4 color channels to paint: %s",
                                    s.warn_channels_name);
    }
    else {
      QKE_report_list_add(reports, RPT_WARNING, "Image requires 4 color channels to paint");
    }
  }
  if (s.warn_packed_name) {
    if (names) {
      QKE_report_list_add_formatted(reports, RPT_WARNING,
                                    "Packed MultiLayer files cannot be painted: %s",
                                    s.warn_packed_name);
    }
    else {
      QKE_report_list_add(reports, RPT_WARNING, "Packed MultiLayer files cannot be painted");
    }
  }
}

// Frees the canvas state and the block and nothing more. The painter, the timer, the undo step and
// the projection state have to be ended first, as paint_image_op_exit does; a start that fails has
// not created the first three yet.
static void paint_operation_free(PaintOperation *pop)
{
  paint_canvas_release(&pop->s);
  MEM_free_block(pop);
}

/* The 3D view's stroke state once the operation knows its mode; 0 when it cannot start. */
static int paint_image_op_init_3d(bContext *C, PaintOperation *pop)
{
  Object *ob = CTX_get_active_object(C);
  pop->s.object = ob;
  pop->s.mesh = ob && ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
  if (!pop->s.mesh) {
    return 0;
  }
  if (pop->mode != PAINT_MODE_3D_PROJECT) {
    return 1;
  }
  ProjectionPaintState *ps = &pop->ps;
  proj_paint_settings_from_context(C, ps, ob);
  ps->source = PROJ_SRC_VIEW;
  View3D *v3d = CTX_get_view3d_space(C);
  ps->view = v3d;
  ps->view_region_data = CTX_get_view3d_region_data(C);
  ps->region = CTX_get_region(C);
  // The layers are bit masks: an object that shares no layer with the view is not shown there, and
  // the stroke does not start.
  if (!ps->object || !v3d || !(ps->object->lay & v3d->lay)) {
    return 0;
  }
  // Projection paints with a size of at least 2. This changes the user's brush itself, so every
  // way out from here on has to put orig_brush_size back; paint_image_op_init stores it before
  // calling this function.
  if (pop->s.brush->size <= 1) {
    pop->s.brush->size = 2;
  }
  proj_paint_begin(ps);
  // Without an evaluated mesh there is nothing to project onto. What proj_paint_begin set up is
  // ended here, because the caller frees just the operation.
  if (!ps->mesh_eval) {
    proj_paint_end(ps);
    pop->s.brush->size = pop->orig_brush_size;
    return 0;
  }
  return 1;
}

// Builds the stroke for both exec and invoke. Everything that can fail comes before the drawing
// flag, the undo step and the painter, so a failed start has none of these to take back. A null
// result means that nothing was started.
static PaintOperation *paint_image_op_init(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  ImagePaintSettings *settings = image_paint_settings(scene);
  Brush *brush = image_paint_brush(scene);
  if (!settings || !brush) {
    return nullptr;
  }
  auto *pop = MEM_calloc_struct<PaintOperation>("PaintOperation");
  pop->first = 1;
  pop->s.face_index = -1;
  if (CTX_get_view3d_region_data(C)) {
    pop->mode = (settings->flag & IMAGEPAINT_PROJECT_DISABLE) ? PAINT_MODE_3D_DIRECT
                                                                : PAINT_MODE_3D_PROJECT;
    if (pop->mode == PAINT_MODE_3D_DIRECT) {
      // Direct painting needs the view context for picking faces; projection reads the view
      // through ps instead.
      ED_view3d_context_fill(C, &pop->vc);
    }
  }
  else {
    pop->mode = PAINT_MODE_IMAGE;
    pop->s.image_space = CTX_get_image_space(C);
    ARegion *region = CTX_get_region(C);
    pop->s.v2d = region ? &region->v2d : nullptr;
  }
  pop->s.scene = scene;
  pop->s.screen = CTX_get_screen(C);
  pop->s.brush = brush;
  pop->s.tool = brush->imagepaint_tool;
  // Direct painting on a mesh has no clone: the brush then paints its own colour. The change is
  // made to the copy in the state, so the brush keeps its tool.
  if (pop->mode == PAINT_MODE_3D_DIRECT && pop->s.tool == PAINT_TOOL_CLONE) {
    pop->s.tool = PAINT_TOOL_DRAW;
  }
  pop->s.mix_mode = brush->blend;
  pop->orig_brush_size = brush->size;

  // The image editor has its canvas from the start. On a mesh the canvas is set later, by
  // paint_canvas_sub_stroke, whenever the pointer meets a face with another image.
  if (pop->mode == PAINT_MODE_IMAGE) {
    Image *ima = pop->s.image_space ? pop->s.image_space->image : nullptr;
    if (!paint_canvas_set(&pop->s, ima)) {
      report_canvas_warnings(op->reports, pop->s, false);
      paint_operation_free(pop);
      return nullptr;
    }
  }
  else if (!paint_image_op_init_3d(C, pop)) {
    paint_operation_free(pop);
    return nullptr;
  }

  // Pairs with paint_image_op_exit, which clears the flag and closes the undo step. All tiles
  // saved in between belong to that one step.
  settings->flag |= IMAGEPAINT_DRAWING;
  undo_image_step_begin();
  pop->painter = QKE_stroke_painter_create(brush);
  return pop;
}

// Paints one recorded stroke point. Live events and replayed strokes both come through here, so
// whatever should survive a repeat has to be read from the item and not from the event.
static void paint_image_op_apply(bContext *C, PaintOperation *pop, PointerRNA *item)
{
  float mousef[2];
  RNA_float_get_array(item, "mouse", mousef);
  const double time = RNA_float_get(item, "time");
  const float pressure = RNA_float_get(item, "pressure");
  /* A script's stroke may hold any float: far off, a point stays far off as an int. */
  auto pixel = [](float v) {
    constexpr float reach = float(1 << 30);
    // Converting NaN, infinity or a float beyond the int range to int is undefined. An x of 3e9
    // becomes 1073741824, and NaN becomes the same.
    return int(std::isfinite(v) ? std::clamp(v, -reach, reach) : reach);
  };
  const int mouse[2] = {pixel(mousef[0]), pixel(mousef[1])};

  // The clone offset is fixed at the first point of the stroke, so that source and brush keep
  // their distance while the pointer moves.
  if (pop->first && pop->mode == PAINT_MODE_3D_PROJECT && pop->ps.tool == PAINT_TOOL_CLONE) {
    proj_paint_clone_offset_init(&pop->ps, mousef);
  }
  int redraw = 0;
  if (pop->mode == PAINT_MODE_3D_DIRECT) {
    // The default picker reads the back buffer and the GL matrices, so GL has to be ready before
    // the sub-stroke.
    view3d_operator_needs_opengl(C);
  }
  if (pop->mode == PAINT_MODE_3D_PROJECT) {
    redraw = proj_paint_stroke_segment(&pop->ps, pop->painter, mouse, time, pressure);
  }
  else {
    redraw = paint_canvas_sub_stroke(&pop->vc, &pop->s, pop->painter,
                                     pop->mode == PAINT_MODE_3D_DIRECT, pop->prev_mouse, mouse,
                                     time, pressure);
  }
  // Stored after painting, because the sub-stroke needs the position of the point before this one.
  pop->prev_mouse[0] = mouse[0];
  pop->prev_mouse[1] = mouse[1];
  if (redraw) {
    // With live update on, a notice about the image is sent out; otherwise redrawing the region
    // that is being painted is enough.
    if (pop->s.image_space && pop->s.image_space->lock) {
      WM_notifier_add(C, NOTIFY_IMAGE | NOTIFY_ACTION_EDITED, pop->s.image);
    }
    else if (ARegion *region = CTX_get_region(C)) {
      ED_region_mark_redraw(region);
    }
  }
  pop->first = 0;
}

// Turns a pointer or timer event into a stroke item, with position, time and pressure, and paints
// that item. Tablet data can change the pressure and the blend mode for this event.
static void paint_image_op_apply_event(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *pop = static_cast<PaintOperation *>(op->customdata);
  ARegion *region = CTX_get_region(C);
  const int ox = region ? region->winrct.xmin : 0, oy = region ? region->winrct.ymin : 0;
  const int mouse[2] = {event->win_x - ox + 1, event->win_y - oy + 1};

  // Reset on every event, so that erasing with the tablet ends as soon as the tablet no longer
  // reports it.
  pop->s.mix_mode = pop->s.brush->blend;
  pop->ps.mix_mode = pop->s.brush->blend;
  float pressure;
  bool tablet = false;
  const auto *wmtab = event->data_kind == WM_EVENT_DATA_TABLET
                          ? static_cast<const wmTabletData *>(event->data)
                          : nullptr;
  if (wmtab && wmtab->active != 0) {
    tablet = true;
    pressure = wmtab->pressure;
    // This value of active erases alpha in place of the brush's blend mode, in both states, since
    // the mode decides which one paints.
    if (wmtab->active == 2) {
      pop->s.mix_mode = IMB_BLEND_ERASE_ALPHA;
      pop->ps.mix_mode = IMB_BLEND_ERASE_ALPHA;
    }
  }
  else {
    // An event without tablet data, such as an airbrush tick between two pen moves, goes on with
    // the last pressure. At the start of a mouse stroke prev_pressure is 0, which gives full
    // pressure.
    pressure = pop->prev_pressure != 0.0f ? pop->prev_pressure : 1.0f;
  }

  const double now = QVI_time_now_seconds();
  if (pop->first) {
    pop->start_time = now;
    pop->prev_mouse[0] = mouse[0];
    pop->prev_mouse[1] = mouse[1];
    /* Some tablets report full pressure on first touch: that event is skipped. */
    if ((pop->s.brush->flag &
         (BRUSH_ALPHA_PRESSURE | BRUSH_SIZE_PRESSURE | BRUSH_SPACING_PRESSURE)) &&
        tablet && pressure >= 0.99f)
    {
      // Nothing is recorded and first stays set, so the next event becomes the start of the stroke
      // with its own start time and previous position.
      return;
    }
  }

  // The item is stored in the operator's properties before it is painted. These items are what
  // paint_image_exec walks through when the stroke is run again.
  PointerRNA item;
  RNA_collection_add(op->ptr, "stroke", &item);
  const float mousef[2] = {float(mouse[0]), float(mouse[1])};
  RNA_float_set_array(&item, "mouse", mousef);
  // Time is kept relative to the start: a float would lose the fractions of a large clock value.
  RNA_float_set(&item, "time", float(now - pop->start_time));
  RNA_float_set(&item, "pressure", pressure);
  paint_image_op_apply(C, pop, &item);
  pop->prev_pressure = pressure;
}

// The single way out of a started stroke, shared by finish, cancel and replay. A null customdata
// means that it has already run, and it returns at once.
static void paint_image_op_exit(bContext *C, wmOperator *op)
{
  auto *pop = static_cast<PaintOperation *>(op->customdata);
  if (!pop) {
    return;
  }
  Scene *scene = CTX_get_scene(C);
  // The timer exists for airbrush strokes alone. It is removed before the operation is freed, as
  // the modal handler compares events with it.
  if (pop->timer) {
    WM_window_timer_remove(CTX_get_window_manager(C), CTX_get_window(C), pop->timer);
  }
  if (ImagePaintSettings *settings = image_paint_settings(scene)) {
    settings->flag &= ~IMAGEPAINT_DRAWING;
  }
  paint_canvas_release(&pop->s);
  QKE_stroke_painter_release(pop->painter);
  if (pop->mode == PAINT_MODE_3D_PROJECT) {
    // Undoes the size raised in paint_image_op_init_3d.
    pop->s.brush->size = pop->orig_brush_size;
    proj_paint_end(&pop->ps);
  }
  // The textures are dropped so that they are built again from the finished image, whatever
  // partial updates the stroke made.
  if (pop->s.image) {
    GPU_image_textures_free(pop->s.image);
  }
  /* A projection stroke has no one image: the notice without one reaches every image editor. */
  WM_notifier_add(C, NOTIFY_IMAGE | NOTIFY_ACTION_EDITED, pop->s.image);
  undo_image_step_end();
  // Has to come before the free below, since the warning names are kept in the operation.
  report_canvas_warnings(op->reports, pop->s, true);
  paint_operation_free(pop);
  op->customdata = nullptr;
}

// Replays the stored stroke items without events. The mode, brush and tool come from the current
// context and not from the time of recording.
static int paint_image_exec(bContext *C, wmOperator *op)
{
  PaintOperation *pop = paint_image_op_init(C, op);
  if (!pop) {
    return OPERATOR_CANCELLED;
  }
  op->customdata = pop;
  CollectionIterator iter;
  RNA_collection_begin(op->ptr, "stroke", &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    paint_image_op_apply(C, pop, &iter.ptr);
  }
  RNA_property_collection_finish(&iter);
  paint_image_op_exit(C, op);
  return OPERATOR_FINISHED;
}

static int paint_image_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  PaintOperation *pop = paint_image_op_init(C, op);
  if (!pop) {
    return OPERATOR_CANCELLED;
  }
  op->customdata = pop;
  // The press itself paints the first point, before any movement, so a single click leaves a dab
  // unless the tablet rule above skips it.
  paint_image_op_apply_event(C, op, event);
  WM_event_add_modal_op_handler(C, op);
  // An airbrush goes on painting while the pointer rests: the timer sends an event every 0.01
  // seconds.
  if (pop->s.brush->flag & BRUSH_AIRBRUSH) {
    pop->timer =
        WM_window_timer_add(CTX_get_window_manager(C), CTX_get_window(C), TIMER, 0.01);
  }
  return OPERATOR_RUNNING_MODAL;
}

static int paint_image_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *pop = static_cast<PaintOperation *>(op->customdata);
  // Any event of these three buttons ends the stroke, whether press or release. Other events are
  // swallowed and the stroke goes on.
  switch (event->kind) {
    case LEFTMOUSE:
    case MIDDLEMOUSE:
    case RIGHTMOUSE:
      paint_image_op_exit(C, op);
      return OPERATOR_FINISHED;
    case MOUSEMOVE:
      paint_image_op_apply_event(C, op, event);
      break;
    case TIMER:
      // Other timers send TIMER events too, so the event has to carry this stroke's own timer.
      if (pop && event->data == pop->timer) {
        paint_image_op_apply_event(C, op, event);
      }
      break;
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

static int paint_image_cancel(bContext *C, wmOperator *op)
{
  paint_image_op_exit(C, op);
  return OPERATOR_CANCELLED;
}

static void PAINT_OT_image_paint(wmOperatorType *ot)
{
  ot->ui_name = "Image Paint";
  ot->idname = "PAINT_OT_image_paint";
  ot->on_exec = paint_image_exec;
  ot->on_invoke = paint_image_invoke;
  ot->on_modal = paint_image_modal;
  ot->on_cancel = paint_image_cancel;
  ot->on_poll = image_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
  RNA_def_collection_runtime_prop(ot->props_struct, "stroke", paint_stroke_element_struct(),
                                  "Stroke", "");
}

/* ---- Radial controls ---- */

static float region_zoom(bContext *C)
{
  if (CTX_get_view3d_region_data(C)) {
    return 1.0f;
  }
  return image_space_zoom(CTX_get_image_space(C), CTX_get_region(C));
}

// Hides the brush circle while the control draws its own, then loads the brush value into the
// operator. The scale is halved because the brush stores a diameter and the control shows a
// radius.
static int radial_control_begin(bContext *C, wmOperator *op, const wmEvent *event, float scale)
{
  paint_image_cursor_toggle(0, C);
  if (Brush *brush = image_paint_brush(CTX_get_scene(C))) {
    QKE_brush_radial_control_begin(op, brush, scale * 0.5f);
  }
  return WM_radial_control_begin(C, op, event);
}

static int radial_control_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  const int result = WM_radial_control_step(C, op, event);
  // Finished and cancelled alike bring the brush circle back, undoing the toggle in
  // radial_control_begin.
  if (result != OPERATOR_RUNNING_MODAL) {
    paint_image_cursor_toggle(1, C);
  }
  return result;
}

static int radial_control_apply(bContext *C, wmOperator *op, float scale)
{
  Brush *brush = image_paint_brush(CTX_get_scene(C));
  if (!brush) {
    return OPERATOR_CANCELLED;
  }
  const int result = QKE_brush_radial_control_apply(op, brush, scale);
  WM_notifier_add(C, NOTIFY_BRUSH | NOTIFY_ACTION_EDITED, brush);
  return result;
}

static int image_radial_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  return radial_control_begin(C, op, event, region_zoom(C));
}

static int image_radial_exec(bContext *C, wmOperator *op)
{
  // The inverse of the factor used at the start: with a zoom of 4, invoke scales by 4 * 0.5 = 2
  // and this by 2 / 4 = 0.5, so a value left alone comes back unchanged.
  return radial_control_apply(C, op, 2.0f / region_zoom(C));
}

static int texture_radial_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // A circle over the 3D view is not zoomed, so the scale is fixed at 1 here and at 2 on the way
  // back.
  return radial_control_begin(C, op, event, 1.0f);
}

static int texture_radial_exec(bContext *C, wmOperator *op)
{
  return radial_control_apply(C, op, 2.0f);
}

static void PAINT_OT_image_paint_radial_control(wmOperatorType *ot)
{
  WM_op_props_define_radial_control(ot);
  ot->ui_name = "Image Paint Radial Control";
  ot->idname = "PAINT_OT_image_paint_radial_control";
  ot->on_invoke = image_radial_invoke;
  ot->on_modal = radial_control_modal;
  ot->on_exec = image_radial_exec;
  ot->on_poll = image_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
}

static void PAINT_OT_texture_paint_radial_control(wmOperatorType *ot)
{
  WM_op_props_define_radial_control(ot);
  ot->ui_name = "Texture Paint Radial Control";
  ot->idname = "PAINT_OT_texture_paint_radial_control";
  ot->on_invoke = texture_radial_invoke;
  ot->on_modal = radial_control_modal;
  ot->on_exec = texture_radial_exec;
  ot->on_poll = texture_mode_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- Grab clone ---- */

struct GrabClone {
  // The clone offset before the drag and the pointer's window position at that moment. Every move
  // is measured from these two.
  float startoffset[2];
  int startx, starty;
};

static int grab_clone_exec(bContext *C, wmOperator *op)
{
  Brush *brush = image_paint_brush(CTX_get_scene(C));
  if (!brush) {
    return OPERATOR_CANCELLED;
  }
  float delta[2];
  RNA_float_get_array(op->ptr, "delta", delta);
  // Adds to the offset that is already there, so repeating the operator moves the clone image by
  // the same amount again.
  brush->clone.offset[0] += delta[0];
  brush->clone.offset[1] += delta[1];
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
  return OPERATOR_FINISHED;
}

// Paints no change yet: it stores the starting point and waits for moves. The block belongs to the
// operator until the modal or cancel callback frees it.
static int grab_clone_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Brush *brush = image_paint_brush(CTX_get_scene(C));
  auto *cmv = MEM_calloc_struct<GrabClone>("GrabClone");
  cmv->startoffset[0] = brush->clone.offset[0];
  cmv->startoffset[1] = brush->clone.offset[1];
  cmv->startx = event->win_x;
  cmv->starty = event->win_y;
  op->customdata = cmv;
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

static int grab_clone_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *cmv = static_cast<GrabClone *>(op->customdata);
  switch (event->kind) {
    case LEFTMOUSE:
    case MIDDLEMOUSE:
    case RIGHTMOUSE:
      MEM_free_block(cmv);
      op->customdata = nullptr;
      return OPERATOR_FINISHED;
    case MOUSEMOVE: {
      Brush *brush = image_paint_brush(CTX_get_scene(C));
      ARegion *region = CTX_get_region(C);
      if (!brush || !region) {
        break;
      }
      // Both points are converted with the view as it is now, so the difference is in image
      // coordinates and does not depend on the zoom.
      float start[2], now[2];
      UI_view2d_from_region_coords(&region->v2d, cmv->startx - region->winrct.xmin,
                                   cmv->starty - region->winrct.ymin, &start[0], &start[1]);
      UI_view2d_from_region_coords(&region->v2d, event->win_x - region->winrct.xmin,
                                   event->win_y - region->winrct.ymin, &now[0], &now[1]);
      const float delta[2] = {now[0] - start[0], now[1] - start[1]};
      RNA_float_set_array(op->ptr, "delta", delta);
      // The starting offset is put back before the whole delta is applied; otherwise each move
      // would add the full distance again. For moves to 0.1 and then 0.3 the offset ends 0.3 from
      // the start, not 0.4, and the stored delta is right for a repeat.
      brush->clone.offset[0] = cmv->startoffset[0];
      brush->clone.offset[1] = cmv->startoffset[1];
      grab_clone_exec(C, op);
      break;
    }
    default:
      break;
  }
  return OPERATOR_RUNNING_MODAL;
}

static int grab_clone_cancel(bContext * /*C*/, wmOperator *op)
{
  MEM_free_block(op->customdata);
  op->customdata = nullptr;
  return OPERATOR_CANCELLED;
}

static void PAINT_OT_grab_clone(wmOperatorType *ot)
{
  ot->ui_name = "Grab Clone";
  ot->idname = "PAINT_OT_grab_clone";
  ot->on_exec = grab_clone_exec;
  ot->on_invoke = grab_clone_invoke;
  ot->on_modal = grab_clone_modal;
  ot->on_cancel = grab_clone_cancel;
  ot->on_poll = grab_clone_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
  static const float zero[2] = {0.0f, 0.0f};
  RNA_def_float_xyz_prop(ot->props_struct, "delta", 2, zero, -FLT_MAX, FLT_MAX, "Delta",
                         "Delta offset of clone image in 0.0..1.0 coordinates.", -FLT_MAX,
                         FLT_MAX);
}

/* ---- Sample colour ---- */

static int sample_color_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return OPERATOR_CANCELLED;
  }
  // The location is in region pixels and comes from the properties, so a script can call this
  // without an event.
  int location[2];
  RNA_int_get_array(op->ptr, "location", location);
  paint_pick_screen_color(scene, region, location[0], location[1]);
  WM_notifier_add(C, NOTIFY_BRUSH | NOTIFY_ACTION_EDITED, image_paint_brush(scene));
  return OPERATOR_FINISHED;
}

static int sample_color_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  // The event holds window pixels; taking off the region's corner gives what exec expects.
  const int location[2] = {event->win_x - (region ? region->winrct.xmin : 0),
                           event->win_y - (region ? region->winrct.ymin : 0)};
  RNA_int_set_array(op->ptr, "location", location);
  return sample_color_exec(C, op);
}

static void PAINT_OT_sample_color(wmOperatorType *ot)
{
  ot->ui_name = "Sample Color";
  ot->idname = "PAINT_OT_sample_color";
  ot->on_exec = sample_color_exec;
  ot->on_invoke = sample_color_invoke;
  ot->on_poll = image_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  static const int zero[2] = {0, 0};
  // Negative values are ruled out. The 16384 is a limit for the user interface, while the property
  // itself goes up to INT_MAX.
  RNA_def_int_xyz_prop(ot->props_struct, "location", 2, zero, 0, INT_MAX, "Location",
                       "Cursor location in region coordinates.", 0, 16384);
}

/* ---- Clone cursor ---- */

static int clone_cursor_set_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  // This is a pointer to the stored cursor, so reading the property into it below moves the cursor
  // directly.
  float *cursor = ED_view3d_cursor_location(scene, CTX_get_view3d_space(C));
  if (!cursor) {
    return OPERATOR_CANCELLED;
  }
  RNA_float_get_array(op->ptr, "location", cursor);
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_mark_redraw(area);
  }
  return OPERATOR_FINISHED;
}

/* The world position of the surface under region pixel (x, y) from the depth buffer; false
 * where nothing was drawn. */
static bool depth_world_position(bContext *C, ARegion *region, int x, int y, float r_co[3])
{
  auto *rv3d = static_cast<RegionView3D *>(region->regiondata);
  View3D *v3d = CTX_get_view3d_space(C);
  if (!rv3d || !v3d || x < 0 || y < 0 || x >= region->winx || y >= region->winy) {
    return false;
  }
  // The depth buffer is drawn and read back before use, so that rv3d->depths matches the present
  // view.
  ED_view3d_depth_draw(CTX_get_scene(C), region, v3d, nullptr, nullptr);
  ED_view3d_depths_update(region);
  const ViewDepths *depths = rv3d->depths;
  // The stored depths have a size of their own, so the pixel is checked against it as well as
  // against the region.
  if (!depths || !depths->values || x >= depths->width || y >= depths->height) {
    return false;
  }
  const double depth = depths->values[y * depths->width + x];
  // A depth at the far end of the range means that no surface was drawn on this pixel.
  if (depth >= depths->range[1]) {
    return false;
  }
  // Pixel and depth are brought to -1..1. The 0.5 aims at the middle of the pixel: in a region 100
  // wide, x 0 gives 2 * 0.5 / 100 - 1 = -0.99. A depth of 0.5 gives 0.
  const float ndc[4] = {2.0f * (float(x) + 0.5f) / float(region->winx) - 1.0f,
                        2.0f * (float(y) + 0.5f) / float(region->winy) - 1.0f,
                        float(2.0 * depth - 1.0), 1.0f};
  float world[4];
  QVI_m4_transform_v4_to(world, rv3d->persinv, ndc);
  if (world[3] == 0.0f) {
    return false;
  }
  for (int c = 0; c < 3; c++) {
    // Dividing by the fourth component undoes the perspective; the test above keeps a zero out of
    // it.
    r_co[c] = world[c] / world[3];
  }
  return true;
}

static int clone_cursor_set_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return OPERATOR_CANCELLED;
  }
  // GL has to be ready before depth_world_position draws and reads the depth buffer.
  view3d_operator_needs_opengl(C);
  float location[3];
  if (!depth_world_position(C, region, event->win_x - region->winrct.xmin,
                            event->win_y - region->winrct.ymin, location))
  {
    return OPERATOR_CANCELLED;
  }
  RNA_float_set_array(op->ptr, "location", location);
  return clone_cursor_set_exec(C, op);
}

static void PAINT_OT_clone_cursor_set(wmOperatorType *ot)
{
  ot->ui_name = "Set Clone Cursor";
  ot->idname = "PAINT_OT_clone_cursor_set";
  ot->on_exec = clone_cursor_set_exec;
  ot->on_invoke = clone_cursor_set_invoke;
  ot->on_poll = image_view3d_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  static const float zero[3] = {0.0f, 0.0f, 0.0f};
  RNA_def_float_xyz_prop(ot->props_struct, "location", 3, zero, -FLT_MAX, FLT_MAX, "Location",
                         "Cursor location in world space coordinates.", -10000.0f, 10000.0f);
}

/* ---- Mode toggle ---- */

static int texture_paint_toggle_exec(bContext *C, wmOperator *op)
{
  // Leaves the mode when it is on and otherwise enters it, which needs a mesh. Both ways switch
  // the mipmaps and the brush circle; errors return before the object is changed.
  Scene *scene = CTX_get_scene(C);
  Object *ob = CTX_get_active_object(C);
  if (!ob || !scene) {
    return OPERATOR_CANCELLED;
  }
  if (ob->id.lib) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can't edit external libdata.");
    return OPERATOR_CANCELLED;
  }
  if (ob->mode & OB_MODE_TEXTURE_PAINT) {
    ob->mode &= ~OB_MODE_TEXTURE_PAINT;
    if (QKE_userdef.glreslimit != 0) {
      GPU_image_textures_free_all();
    }
    GPU_paint_set_mipmap(1);
    paint_image_cursor_toggle(0, C);
  }
  else if (ob->type == OB_MESH && ob->data) {
    ob->mode |= OB_MODE_TEXTURE_PAINT;
    auto *me = static_cast<Mesh *>(ob->data);
    // Painting needs texture faces, so a mesh without them gets a default layer. The mesh's own
    // pointers do not know of a new layer until they are refreshed.
    if (!me->mtface) {
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_DEFAULT, nullptr, me->totface);
      QKE_mesh_refresh_layer_pointers(me);
    }
    if (ImagePaintSettings *settings = image_paint_settings(scene)) {
      const unsigned char white[3] = {255, 255, 255};
      // Gives the paint settings what they need before the cursor goes on, since the circle and
      // the polls look for an active brush.
      QKE_paint_setup(&settings->paint, white);
    }
    if (QKE_userdef.glreslimit != 0) {
      GPU_image_textures_free_all();
    }
    // Mipmaps are off while the mode is on, and leaving it turns them on again.
    GPU_paint_set_mipmap(0);
    paint_image_cursor_toggle(1, C);
  }
  else {
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "Can only enter texture paint mode for mesh objects.");
    return OPERATOR_CANCELLED;
  }
  sculpt_tag_data_recalc(ob);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE, scene);
  return OPERATOR_FINISHED;
}

static void PAINT_OT_texture_paint_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Texture Paint Toggle";
  ot->idname = "PAINT_OT_texture_paint_toggle";
  ot->on_exec = texture_paint_toggle_exec;
  ot->on_poll = mode_toggle_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- Image from view ---- */

static int image_from_view_exec(bContext *C, wmOperator * /*op*/)
{
  Scene *scene = CTX_get_scene(C);
  ImagePaintSettings *settings = image_paint_settings(scene);
  ARegion *region = CTX_get_region(C);
  View3D *v3d = CTX_get_view3d_space(C);
  // The operator has no poll, so a context without a 3D view is caught here.
  auto *rv3d = region ? static_cast<RegionView3D *>(CTX_get_view3d_region_data(C)) : nullptr;
  if (!settings || !v3d || !rv3d) {
    return OPERATOR_CANCELLED;
  }
  GLint maxsize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxsize);
  int w = settings->screen_grab_size[0], h = settings->screen_grab_size[1];
  // The user's size is cut to the largest texture GL can hold; a limit of 0 means that the query
  // gave nothing, and the size stays. Asked for 8192 by 1024 with a limit of 4096, this gives 4096
  // by 1024, each side cut on its own.
  if (maxsize > 0) {
    w = std::min(w, int(maxsize));
    h = std::min(h, int(maxsize));
  }
  ImBuf *ibuf = w > 0 && h > 0 ? ED_view3d_draw_offscreen_imbuf(scene, v3d, region, w, h)
                               : nullptr;
  Image *image = ibuf ? QKE_image_add_from_buffer(ibuf) : nullptr;
  if (!image) {
    // When no image was made from the buffer, it still has to be released here.
    if (ibuf) {
      IMB_imbuf_release(ibuf);
    }
    return OPERATOR_FINISHED;
  }

  // The view is stored with the image as an ID property, so that project_image_run can later
  // project from the same position, even after the user has turned the view.
  IDProperty *group = IDP_id_properties_get(&image->id, 1);
  IDPropertyTemplate val{};
  val.array.type = IDP_FLOAT;
  val.array.len = PROJ_VIEW_DATA_SIZE;
  IDProperty *view_data = group ? IDP_create(IDP_ARRAY, val, "view_data") : nullptr;
  if (view_data) {
    auto *array = static_cast<float *>(view_data->data.pointer);
    // The layout is fixed: the window matrix in 0..15, the view matrix in 16..31, then clip start,
    // clip end and the orthographic flag. Whatever reads the property back has to keep this order.
    std::memcpy(array, rv3d->winmat, sizeof(float) * 16);
    std::memcpy(array + 16, rv3d->viewmat, sizeof(float) * 16);
    float clipsta = 0.0f, clipend = 0.0f;
    const int is_ortho = ED_view3d_clip_range_get(v3d, rv3d, &clipsta, &clipend);
    // An orthographic range is scaled to a length of 2: -500 to 500 has a scale of 0.002 and
    // becomes -1 to 1. Equal ends are left alone, as they would divide by zero.
    if (is_ortho && clipend != clipsta) {
      const float scale = 2.0f / (clipend - clipsta);
      clipsta *= scale;
      clipend *= scale;
    }
    array[32] = clipsta;
    array[33] = clipend;
    array[34] = is_ortho ? 1.0f : 0.0f;
    IDP_group_replace(group, view_data);
  }
  QKE_id_rename(&image->id, "image_view");
  return OPERATOR_FINISHED;
}

static void PAINT_OT_image_from_view(wmOperatorType *ot)
{
  ot->ui_name = "Image from View";
  ot->idname = "PAINT_OT_image_from_view";
  ot->tip = "Make an image from the current 3D view for re-projection";
  ot->on_exec = image_from_view_exec;
  ot->flag = OPTYPE_REGISTER;
  RNA_def_string_filename_prop(ot->props_struct, "filename", "", 240, "File Name",
                               "Name of the file");
}

/* ---- Project image ---- */

static EnumPropertyItem *image_items(bContext *, PointerRNA *, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  *free = 1;
  int index = 0;
  Main *main = QKE_globals.main;
  for (ID *id = main ? static_cast<ID *>(main->images.first) : nullptr; id;
       id = static_cast<ID *>(id->next), index++)
  {
    // The value of an item is the image's position in the list, which project_image_exec uses to
    // find the image again. The names point into the images and are not copied.
    const EnumPropertyItem item = {index, id->name + 2, 0, id->name + 2, ""};
    RNA_enum_item_append(&items, &count, &item);
  }
  RNA_enum_item_terminate(&items, &count);
  return items;
}

/* Whether image holds a "view_data" property that is not a valid stored view. */
static bool view_data_invalid(Image *image)
{
  IDProperty *group = IDP_id_properties_get(&image->id, 0);
  if (!group || !IDP_group_find_by_name(group, "view_data")) {
    return false;
  }
  float view_data[PROJ_VIEW_DATA_SIZE];
  // The property is there, so failing to read it as a view means that its contents are wrong. An
  // image without the property is not invalid; it uses the camera.
  return !proj_paint_view_data_get(image, view_data);
}

static bool view_data_present(Image *image)
{
  IDProperty *group = IDP_id_properties_get(&image->id, 0);
  return group && IDP_group_find_by_name(group, "view_data");
}

/* Projects image (from its stored view or the scene camera) onto the mesh's textures in one
 * pass, as one undo step; 0 when there is nothing to project onto. */
static bool project_image_run(bContext *C, ProjectionPaintState *ps, Image *image, ImBuf *ibuf)
{
  Scene *scene = CTX_get_scene(C);
  ImagePaintSettings *settings = image_paint_settings(scene);
  Brush *brush = ps->brush;
  // A stored view takes precedence over the scene camera. The caller has already made sure that
  // one of them can be used.
  ps->source = view_data_present(image) ? PROJ_SRC_IMAGE_VIEW : PROJ_SRC_IMAGE_CAM;
  ps->source_image = image;
  ps->source_ibuf = ibuf;
  ps->textured_brush = 0;
  ps->airbrush = 1;
  ps->tool = PAINT_TOOL_DRAW;
  /* The buckets are laid out for a 32-pixel brush: 8 pixels each. */
  const int orig_brush_size = brush ? brush->size : 0;
  Brush project_brush{};
  if (!brush) {
    ps->brush = brush = &project_brush;
  }
  // Set before proj_paint_begin, which lays out the buckets from it, and put back at the end if
  // the brush is the user's.
  brush->size = 32;
  settings->flag |= IMAGEPAINT_DRAWING;
  undo_image_step_begin();

  proj_paint_begin(ps);
  bool done = false;
  if (ps->mesh_eval) {
    proj_paint_redraw_cells_reset(ps);
    const float origin[2] = {0.0f, 0.0f};
    // One pass without a painter: the image itself is the source, and there is no pointer
    // movement, so both positions are zero.
    proj_paint_pass(ps, nullptr, origin, origin);
    proj_paint_refresh(ps);
    /* Projection marks no redraw cells: every image's texture is rebuilt whole. */
    for (int k = 0; k < ps->image_count; k++) {
      GPU_image_textures_free(ps->images[k].image);
      WM_notifier_add(C, NOTIFY_IMAGE | NOTIFY_ACTION_EDITED, ps->images[k].image);
    }
    done = true;
  }
  // Runs whether or not a mesh was found, and after the loop above, which still reads the image
  // list from ps.
  proj_paint_end(ps);
  undo_image_step_end();
  settings->flag &= ~IMAGEPAINT_DRAWING;
  if (brush != &project_brush) {
    brush->size = orig_brush_size;
  }
  return done;
}

// Checks everything the projection needs in turn and reports the first thing missing. The result
// stays cancelled unless project_image_run did its work, and the state is freed on every path.
static int project_image_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Main *main = CTX_get_main(C) ? CTX_get_main(C) : QKE_globals.main;
  Image *image = main ? static_cast<Image *>(
                            QVI_list_link_at(&main->images, RNA_enum_get(op->ptr, "image")))
                      : nullptr;
  Object *ob = CTX_get_active_object(C);
  auto *ps = MEM_calloc_struct<ProjectionPaintState>("project image state");
  proj_paint_settings_from_context(C, ps, ob);
  int result = OPERATOR_CANCELLED;
  ImBuf *ibuf = image ? QKE_image_get_buffer(image, nullptr) : nullptr;
  if (!ps->object || ps->object->type != OB_MESH) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No active mesh object.");
  }
  else if (!image) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Image could not be found.");
  }
  else if (!ibuf || !ibuf->byte_pixels) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Image data could not be found.");
  }
  else if (view_data_invalid(image)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Image project data invalid.");
  }
  else if (!view_data_present(image) && !scene->camera) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No active camera set.");
  }
  else if (project_image_run(C, ps, image, ibuf)) {
    result = OPERATOR_FINISHED;
  }
  MEM_free_block(ps);
  return result;
}

static void PAINT_OT_project_image(wmOperatorType *ot)
{
  ot->ui_name = "Project Image";
  ot->idname = "PAINT_OT_project_image";
  ot->tip = "Project an edited render from the active camera back onto the object";
  ot->on_exec = project_image_exec;
  // Invoking opens a search list of images first; exec then runs with the chosen one.
  ot->on_invoke = WM_enum_search_popup_invoke;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // Holds nothing but the terminator, because image_items builds the real list from the images
  // present when it is asked for.
  static const EnumPropertyItem none[] = {{0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "image", none, 0, "Image", "");
  RNA_def_enum_item_callback(prop, image_items);
  ot->menu_prop = prop;
}

void ED_paint_texture_register_operators(void)
{
  WM_operatortype_register(PAINT_OT_texture_paint_toggle);
  WM_operatortype_register(PAINT_OT_texture_paint_radial_control);
  WM_operatortype_register(PAINT_OT_image_paint);
  WM_operatortype_register(PAINT_OT_image_paint_radial_control);
  WM_operatortype_register(PAINT_OT_sample_color);
  WM_operatortype_register(PAINT_OT_grab_clone);
  WM_operatortype_register(PAINT_OT_clone_cursor_set);
  WM_operatortype_register(PAINT_OT_project_image);
  WM_operatortype_register(PAINT_OT_image_from_view);
}
