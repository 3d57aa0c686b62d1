/* The OpenGL render: what a 3D view draws, rendered off-screen at the output size into the
 * "Render Result" viewer, one frame or, stepped by a window timer, every frame of the animation
 * into image files or a movie. */

#include "ED_render.h"
#include "render_intern.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "RE_pipeline.h"
#include "RE_view.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_jobs_api.h"
#include "WM_notifier_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "GPU_extensions.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_image_format.h"
#include "QKE_image_stamp.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_writeavi.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "event_codes.h"
#include "image_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "report_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

namespace
{

// Draws a 3D view into an off-screen buffer, reads the pixels back into the scene's render result
// and converts them into the viewer image. opengl_render_init builds an OGLRender and keeps it in
// op->customdata, opengl_render_frame draws one image, and opengl_render_end restores the state
// and frees it. An animation adds opengl_render_anim_init and then repeats
// opengl_render_anim_step, from timer events in opengl_render_modal or from a plain loop in
// opengl_render_exec. The step calls opengl_render_end itself when it returns false, so its
// callers must not touch the OGLRender after that.
constexpr int STAMP_FIELDS = 0x7BF;
// This bit isn't part of STAMP_FIELDS, so a stamp needs both the switch and at least one field:
// 0x40 alone draws nothing, 0x41 does.
constexpr int STAMP_DRAW = 0x40;

// Lives from opengl_render_init to opengl_render_end. It owns the off-screen buffer and the timer;
// the view, region and window are remembered here so that later steps don't depend on what the
// context points to by then.
struct OGLRender {
  RenderSession *render;
  Scene *scene;
  View3D *view3d;
  RegionView3D *region_view3d;
  ARegion *region;
  Image *image;
  ImageUser image_user;
  GPUOffScreen *offscreen;
  int size_x, size_y;
  ReportList *reports;
  MovieWriterHandle movie_writer;
  // The scene's frame before the animation, put back by opengl_render_end.
  int saved_frame;
  // The next frame to draw; frames before it are evaluated without being drawn.
  int next_frame;
  /* Set once the animation started: its end gives the frame back, with or without a timer. */
  bool animating;
  // Stays null when the operator runs through opengl_render_exec, which steps without events.
  wmTimer *timer;
  wmWindowManager *wm;
  wmWindow *window;
};

ARegion *view3d_main_region(ScrArea *area)
{
  for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == RGN_TYPE_WINDOW) {
      return region;
    }
  }
  return nullptr;
}

// Prefers the context's own area and falls back to the first 3D view on the screen, so the
// operator also works when called from another editor.
ScrArea *view3d_area(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  if (area && area->spacetype == SPACE_VIEW3D) {
    return area;
  }
  bScreen *screen = CTX_get_screen(C);
  for (area = screen ? static_cast<ScrArea *>(screen->areabase.first) : nullptr; area;
       area = area->next) {
    if (area->spacetype == SPACE_VIEW3D) {
      return area;
    }
  }
  return nullptr;
}

void cursor_set(bContext *C, int cursor)
{
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_set(win, cursor);
  }
}

// Returns false before op->customdata is set, so after a failure there is nothing for
// opengl_render_end to release.
bool opengl_render_init(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  wmWindowManager *wm = CTX_get_window_manager(C);
  ScrArea *area = view3d_area(C);
  ARegion *region = area ? view3d_main_region(area) : nullptr;
  if (!scene || !wm || !region || !region->regiondata) {
    return false;
  }
  // The area may not be the one the context came with, so the context is pointed at the 3D view
  // that is going to be drawn.
  CTX_set_area(C, area);
  CTX_set_region(C, region);
  if (WM_job_is_running_for_owner(wm, scene)) {
    return false;
  }
  render_jobs_stop_all(C);
  cursor_set(C, WM_CURSOR_WAIT);

  // size is a percentage: 50 with an xsch of 1920 gives 960. Very small settings can round down to
  // 0, in which case no buffer is requested and the error below is reported.
  const int size_x = scene->r.size * scene->r.xsch / 100;
  const int size_y = scene->r.size * scene->r.ysch / 100;
  GPUOffScreen *offscreen = size_x > 0 && size_y > 0 ? GPU_offscreen_new(size_x, size_y) : nullptr;
  if (!offscreen) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Failed to create OpenGL offscreen buffer.");
    cursor_set(C, WM_CURSOR_DEFAULT);
    return false;
  }
  auto *oglrender = MEM_calloc_struct<OGLRender>("OGLRender");
  op->customdata = oglrender;
  oglrender->offscreen = offscreen;
  oglrender->size_x = size_x;
  oglrender->size_y = size_y;
  oglrender->scene = scene;
  oglrender->view3d = static_cast<View3D *>(area->spacedata.first);
  oglrender->region_view3d = static_cast<RegionView3D *>(region->regiondata);
  oglrender->region = region;
  oglrender->wm = wm;
  oglrender->window = CTX_get_window(C);

  oglrender->image = QKE_image_viewer_get_or_create(RENDER_IMAGE_TYPE_RESULT, "Render Result");
  if (oglrender->image) {
    QKE_image_handle_signal(oglrender->image, nullptr, QKE_IMAGE_SIGNAL_FREE);
  }
  oglrender->image_user.scene = scene;
  oglrender->image_user.ok = 1;

  oglrender->render = RE_render_acquire_named(scene->id.name);
  RE_render_init_state(oglrender->render, nullptr, &scene->r, nullptr, size_x, size_y, nullptr);
  RenderResult *rr = RE_result_acquire_write(oglrender->render);
  // Four floats per pixel. Pixels already present are kept, and opengl_render_frame checks the
  // result's size before it writes to them.
  if (rr && !rr->float_rgba) {
    rr->float_rgba = MEM_calloc_array<float>(size_t(size_x) * size_t(size_y) * 4, "32 bits rects");
  }
  RE_result_release(oglrender->render);
  return true;
}

// Needs a finished opengl_render_init. The off-screen buffer stays bound from the drawing to the
// end, because glReadPixels reads from whatever is bound.
void opengl_render_frame(OGLRender *oglrender)
{
  Scene *scene = oglrender->scene;
  GPU_offscreen_bind(oglrender->offscreen);
  float winmat[4][4];
  // Left null unless the view looks through a camera; then the render camera's window matrix is
  // used, so the image is framed like a render rather than like the editor region.
  float(*forced)[4] = nullptr;
  if (oglrender->region_view3d->persp == RV3D_PERSP_CAMERA && oglrender->view3d->camera) {
    RE_camera_window_get(oglrender->render, oglrender->view3d->camera, scene->r.cfra, winmat);
    forced = winmat;
  }
  ED_view3d_draw_offscreen(scene, oglrender->view3d, oglrender->region, oglrender->size_x,
                           oglrender->size_y, nullptr, forced);

  /* The frame buffer goes into the result's own pixels: that is a write. */
  RenderResult *rr = RE_result_acquire_write(oglrender->render);
  // glReadPixels writes size_x * size_y * 4 floats without knowing the length of the target, so
  // the result must have exactly that resolution.
  if (rr && rr->float_rgba && rr->resolution_x == oglrender->size_x &&
      rr->resolution_y == oglrender->size_y) {
    glReadPixels(0, 0, oglrender->size_x, oglrender->size_y, GL_RGBA, GL_FLOAT, rr->float_rgba);
    // The stamp goes into the float pixels before they are converted, so the viewer image and the
    // saved files carry it too.
    if ((scene->r.stamp & STAMP_FIELDS) && (scene->r.stamp & STAMP_DRAW)) {
      QKE_stamp_draw_into_buffer(scene, nullptr, rr->float_rgba, rr->resolution_x,
                                 rr->resolution_y, 4);
    }
  }
  RE_result_release(oglrender->render);

  if (oglrender->image) {
    void *lock = nullptr;
    ImBuf *ibuf = QKE_image_acquire_buffer(oglrender->image, &oglrender->image_user, &lock);
    if (ibuf) {
      RenderResult *shown = RE_result_acquire_read(oglrender->render);
      // The null scene turns off the sRGB conversion and the null rect converts the whole result.
      // The write lock was released above, before this read lock is taken.
      render_result_rect_to_imbuf(nullptr, shown, ibuf, nullptr);
      RE_result_release(oglrender->render);
    }
    QKE_image_release_buffer(oglrender->image, lock);
  }
  GPU_offscreen_unbind(oglrender->offscreen);
}

// Releases everything and resets op->customdata, so a second call returns at the first test.
void opengl_render_end(bContext *C, wmOperator *op)
{
  auto *oglrender = static_cast<OGLRender *>(op->customdata);
  if (!oglrender) {
    return;
  }
  Scene *scene = oglrender->scene;
  // opengl_render_anim_init empties the handle when the writer can't start, so end isn't called
  // for a movie that was never opened.
  if (oglrender->movie_writer.end && QKE_imtype_is_movie(scene->r.imtype)) {
    oglrender->movie_writer.end();
  }
  // A single frame doesn't change cfra, and a failed movie start comes before animating is set; in
  // both cases there is no frame to give back.
  if (oglrender->animating) {
    scene->r.cfra = oglrender->saved_frame;
    QKE_scene_evaluate_frame(scene, scene->lay);
  }
  if (oglrender->timer) {
    WM_window_timer_remove(oglrender->wm, oglrender->window, oglrender->timer);
  }
  cursor_set(C, WM_CURSOR_DEFAULT);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_RESULT, scene);
  GPU_offscreen_free(oglrender->offscreen);
  MEM_free_block(oglrender);
  op->customdata = nullptr;
}

// On failure it has already called opengl_render_end, so the caller just returns. The movie is
// started before the frame is changed.
bool opengl_render_anim_init(bContext *C, wmOperator *op)
{
  auto *oglrender = static_cast<OGLRender *>(op->customdata);
  Scene *scene = oglrender->scene;
  oglrender->reports = op->reports;
  if (QKE_imtype_is_movie(scene->r.imtype)) {
    oglrender->movie_writer = QKE_movie_handle_for_type(scene->r.imtype);
    if (!oglrender->movie_writer.start ||
        !oglrender->movie_writer.start(&scene->r, oglrender->size_x, oglrender->size_y,
                                       op->reports)) {
      oglrender->movie_writer = {};
      opengl_render_end(C, op);
      return false;
    }
  }
  oglrender->saved_frame = scene->r.cfra;
  oglrender->animating = true;
  // Equal to cfra at the start, so the first step draws the first frame without skipping.
  oglrender->next_frame = scene->r.sfra;
  scene->r.cfra = scene->r.sfra;
  return true;
}

// In a local view, 0x01000003 gives 0x01000000, so skipped frames evaluate just the local view's
// objects; without those top bits the full mask is kept.
unsigned int skipped_frame_layers(const Scene *scene)
{
  const unsigned int lay = unsigned(scene->lay);
  return (lay & 0xFF000000u) ? (lay & 0xFF000000u) : lay;
}

// Draws and writes one frame, and returns whether to go on. On false the OGLRender has been freed
// and op->customdata is null.
bool opengl_render_anim_step(bContext *C, wmOperator *op)
{
  auto *oglrender = static_cast<OGLRender *>(op->customdata);
  Scene *scene = oglrender->scene;
  // With a start of 1 and a step of 3, frame 1 is drawn and leaves cfra at 2 and next_frame at 4;
  // the next call evaluates 2 and 3, then draws 4.
  while (scene->r.cfra < oglrender->next_frame) {
    QKE_scene_evaluate_frame(scene, int(skipped_frame_layers(scene)));
    scene->r.cfra++;
  }
  QKE_scene_evaluate_frame(scene, scene->lay);
  // A view locked to the scene follows camera changes made by timeline markers, so the switch must
  // come before the frame is drawn.
  View3D *v3d = oglrender->view3d;
  if (oglrender->region_view3d->persp == RV3D_PERSP_CAMERA && v3d->camera && v3d->scenelock &&
      QKE_scene_switch_camera_by_markers(scene)) {
    v3d->camera = scene->camera;
  }
  opengl_render_frame(oglrender);

  // Stays false when there is no buffer or the write fails, and that ends the animation below.
  bool ok = false;
  void *lock = nullptr;
  ImBuf *ibuf = oglrender->image ? QKE_image_acquire_buffer(oglrender->image,
                                                            &oglrender->image_user, &lock)
                                 : nullptr;
  if (ibuf && ibuf->byte_pixels) {
    if (QKE_imtype_is_movie(scene->r.imtype)) {
      ok = oglrender->movie_writer.append_frame &&
           oglrender->movie_writer.append_frame(&scene->r, scene->r.cfra, ibuf->byte_pixels,
                                                oglrender->size_x, oglrender->size_y,
                                                op->reports);
      if (ok) {
        std::printf("Append frame %d", scene->r.cfra);
        QKE_report_list_add_formatted(op->reports, RPT_INFO, "Appended frame: %d",
                                      scene->r.cfra);
      }
    } else {
      char path[240];
      QKE_image_path_make_frame(path, scene->r.pic, scene->r.cfra, scene->r.imtype,
                                (scene->r.scemode & R_EXTENSION) != 0);
      ok = QKE_image_buffer_write(scene, ibuf, path, scene->r.imtype, scene->r.subimtype,
                                  scene->r.quality) != 0;
      if (ok) {
        std::printf("Saved: %s", path);
        QKE_report_list_add_formatted(op->reports, RPT_INFO, "Saved file: %s", path);
      } else {
        std::printf("Write error: cannot save %s\n", path);
        QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Write error: cannot save %s",
                                      path);
      }
    }
  }
  if (oglrender->image) {
    QKE_image_release_buffer(oglrender->image, lock);
  }
  // Ends the line begun by the messages above, and the flush shows progress at once even when
  // standard output is buffered.
  std::printf("\n");
  std::fflush(stdout);

  // A step of zero or less counts as 1, which keeps next_frame moving along with cfra.
  oglrender->next_frame += scene->r.frame_step > 0 ? scene->r.frame_step : 1;
  scene->r.cfra++;
  if (scene->r.cfra <= scene->r.efra && ok) {
    return true;
  }
  opengl_render_end(C, op);
  return false;
}

int opengl_render_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  const bool anim = RNA_boolean_get(op->ptr, "animation");
  if (!opengl_render_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  const int mx = event ? event->win_x : 0, my = event ? event->win_y : 0;
  if (!anim) {
    opengl_render_frame(static_cast<OGLRender *>(op->customdata));
    opengl_render_end(C, op);
    render_view_place(C, mx, my);
    return OPERATOR_FINISHED;
  }
  if (!opengl_render_anim_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  auto *oglrender = static_cast<OGLRender *>(op->customdata);
  render_view_place(C, mx, my);
  WM_event_add_modal_op_handler(C, op);
  // The timer's events drive the animation, one frame for each, so the interface can handle events
  // between frames.
  oglrender->timer = WM_window_timer_add(oglrender->wm, oglrender->window, TIMER, 0.01);
  return OPERATOR_RUNNING_MODAL;
}

int opengl_render_exec(bContext *C, wmOperator *op)
{
  const bool anim = RNA_boolean_get(op->ptr, "animation");
  if (!opengl_render_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  if (!anim) {
    opengl_render_frame(static_cast<OGLRender *>(op->customdata));
    opengl_render_end(C, op);
    return OPERATOR_FINISHED;
  }
  if (!opengl_render_anim_init(C, op)) {
    return OPERATOR_CANCELLED;
  }
  Scene *scene = CTX_get_scene(C);
  // The body is empty because the step does all the work, including the clean-up when it returns
  // false.
  while (opengl_render_anim_step(C, op)) {
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_RESULT, scene);
  return OPERATOR_FINISHED;
}

// Other events are swallowed while the animation runs. Esc ends it at once and still counts as
// finished; frames already written stay.
int opengl_render_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *oglrender = static_cast<OGLRender *>(op->customdata);
  if (event->kind == ESC) {
    opengl_render_end(C, op);
    return OPERATOR_FINISHED;
  }
  // Other timers can send TIMER events too, so the event must carry this operator's own timer.
  if (event->kind != TIMER || !oglrender || event->data != oglrender->timer) {
    return OPERATOR_RUNNING_MODAL;
  }
  // Read before the step, which frees oglrender when the animation ends.
  Scene *scene = oglrender->scene;
  const bool more = opengl_render_anim_step(C, op);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_RESULT, scene);
  return more ? OPERATOR_RUNNING_MODAL : OPERATOR_FINISHED;
}

int opengl_render_cancel(bContext *C, wmOperator *op)
{
  opengl_render_end(C, op);
  return OPERATOR_CANCELLED;
}

bool opengl_poll(bContext *C)
{
  return ED_poll_screen_active(C) != 0;
}

} // namespace

void RENDER_OT_opengl(wmOperatorType *ot)
{
  ot->ui_name = "OpenGL Render";
  ot->tip = "OpenGL render active viewport";
  ot->idname = "RENDER_OT_opengl";
  ot->on_invoke = opengl_render_invoke;
  ot->on_exec = opengl_render_exec;
  ot->on_modal = opengl_render_modal;
  ot->on_cancel = opengl_render_cancel;
  ot->on_poll = opengl_poll;
  RNA_def_boolean_prop(ot->props_struct, "animation", 0, "Animation", "");
}
