/* Rendering the scene from the interface: the render operator, its background job, the
 * renderer's callbacks, the statistics line and the conversion of finished rows into the
 * displayed 8-bit image. */

#include "ED_render.h"
#include "render_intern.h"

#include "ED_object.h"
#include "ED_screen.h"
#include "ED_screen_playback.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_jobs_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_multires.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_color.h"
#include "QVI_rand.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "event_codes.h"
#include "image_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "report_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

// Renders a scene in the background or in place and turns the float pixels into the 8-bit image on
// display. On the background path render_operator_invoke stops other jobs, fills a RenderJob and
// hands it to the job system; render_job_start then calls the renderer, which reports back through
// callbacks that receive the same RenderJob. Finished rows pass through
// render_result_rect_to_imbuf_ex into the viewer's buffer, and the statistics line goes into the
// render result under its write lock. A render is asked to stop through the global break flag or
// the job's own stop flag. render_operator_exec blocks until the render is done and needs no
// RenderJob.
constexpr int RENDER_JOB_FLAGS = WM_JOB_PRIORITY | WM_JOB_EXCL_RENDER;
constexpr int OB_MODE_SCULPT_BIT = 0x2;
// Both the allocation of info_text and the limit given to render_stats_text_build use this value,
// so the two can't drift apart.
constexpr int RENDER_TEXT_SIZE = 512;

// State of one background render. The job system owns it once WM_job_set_data has run and gives it
// back through render_job_free; the scene, session, image and report list it points to are
// borrowed and are not freed with it.
struct RenderJob {
  Scene *scene;
  RenderSession *render;
  wmWindow *window;
  // Null renders the scene as a whole; otherwise it is the single layer to render again.
  SceneRenderLayer *render_layer;
  unsigned int layer_mask;
  int animation;
  Image *image;
  ImageUser image_user;
  // Both flags belong to the job system and stay null until render_job_start stores them, which is
  // why the callbacks test them before use.
  std::atomic<short> *stop;
  std::atomic<short> *do_update;
  ReportList *reports;
  /* The display update runs in render threads: its dither noise has a generator of its own. */
  RNG *dither;
  Main *main;
};

void render_job_free(void *data)
{
  auto *job = static_cast<RenderJob *>(data);
  QVI_rng_free(job->dither);
  MEM_free_block(job);
}

// Returns 1 when the render has to stop. The global flag is looked at first, then the job's own
// flag, so either of them is enough.
int render_job_test_break(void *data)
{
  auto *job = static_cast<RenderJob *>(data);
  if (QKE_globals_break_flag()) {
    return 1;
  }
  return job->stop && job->stop->load() ? 1 : 0;
}

void render_job_error_report(void *reports, const char *message)
{
  QKE_report_list_add(static_cast<ReportList *>(reports), RPT_ERROR, message);
}

// Rewrites the statistics line and then raises do_update, in that order, so the text is already in
// place when the flag is seen.
void render_job_stats_update(void *data, RenderStatsInfo *stats)
{
  auto *job = static_cast<RenderJob *>(data);
  render_result_info_text_set(job->render, job->scene, stats);
  if (job->do_update) {
    job->do_update->store(1);
  }
}

void render_job_display_update(void *data, RenderResult *rr, rcti *rect)
{
  auto *job = static_cast<RenderJob *>(data);
  /* The user looks at an older render slot. */
  if (!QKE_image_render_slot_is_live(job->image)) {
    return;
  }
  // The lock is handed back below even when no buffer came, so the acquire and the release stay
  // paired on both paths.
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(job->image, &job->image_user, &lock);
  if (ibuf) {
    render_result_rect_to_imbuf_ex(job->scene, rr, ibuf, rect, job->dither);
    if (job->do_update) {
      job->do_update->store(1);
    }
  }
  QKE_image_release_buffer(job->image, lock);
}

// The job body. The flags have to be stored before the renderer is called, because its callbacks
// read them from the job while the render runs.
void render_job_start(void *data, std::atomic<short> *stop, std::atomic<short> *do_update)
{
  auto *job = static_cast<RenderJob *>(data);
  job->stop = stop;
  job->do_update = do_update;
  Scene *scene = job->scene;
  if (job->animation) {
    RE_render_animation(job->render, job->main, scene, job->layer_mask, scene->r.sfra,
                        scene->r.efra, scene->r.frame_step, job->reports);
  } else {
    RE_render_frame(job->render, job->main, scene, job->render_layer, job->layer_mask,
                    scene->r.cfra);
  }
}

// Clears the rendering flag that render_operator_invoke set. The job data isn't needed here, so
// the argument is ignored.
void render_job_end(void *)
{
  QKE_globals_rendering_set(false);
  WM_notifier_add_global(NOTIFY_WINDOW, nullptr);
}

/* The viewer image the render shows in, its old render kept in the last slot. */
Image *render_viewer_image(Scene *scene)
{
  Image *ima = QKE_image_viewer_get_or_create(RENDER_IMAGE_TYPE_RESULT, "Render Result");
  if (ima) {
    QKE_image_handle_signal(ima, nullptr, QKE_IMAGE_SIGNAL_FREE);
    QKE_image_backup_render(scene, ima);
  }
  return ima;
}

void windows_cursor_set(wmWindowManager *wm, int cursor)
{
  for (auto *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    WM_window_cursor_set(win, cursor);
  }
}

} // namespace

/* A scene named name (after its two-letter code) and its render layer called layer. */
bool render_layer_lookup(Main *main, const char *scene_name, const char *layer_name,
                         Scene **r_scene, SceneRenderLayer **r_layer)
{
  if (!main) {
    return false;
  }
  for (auto *sce = static_cast<Scene *>(main->scenes.first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    // The first two characters of an ID name are its type code, so "SCShot" is compared as "Shot".
    if (std::strcmp(sce->id.name + 2, scene_name) != 0) {
      continue;
    }
    // A scene with the right name but without the layer doesn't end the search; the outer loop
    // goes on to the next scene.
    for (auto *srl = static_cast<SceneRenderLayer *>(sce->r.layers.first); srl; srl = srl->next) {
      if (std::strcmp(srl->name, layer_name) == 0) {
        *r_scene = sce;
        *r_layer = srl;
        return true;
      }
    }
  }
  return false;
}

namespace
{

// Starts the background render and stays modal while it runs. The early returns come before the
// RenderJob is allocated, so they have no job data to free.
int render_operator_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  Scene *scene = CTX_get_scene(C);
  Main *main = CTX_get_main(C);
  if (!wm || !scene || !main) {
    return OPERATOR_CANCELLED;
  }
  // The scene is the job's owner, so a second call for a scene that is already rendering is
  // refused. This has to come before render_jobs_stop_all, which would end that very render.
  if (WM_job_is_running_for_owner(wm, scene)) {
    return OPERATOR_CANCELLED;
  }
  render_jobs_stop_all(C);
  // The call is a toggle: without the test for a running timer it would start playback instead of
  // stopping it.
  if (bScreen *screen = CTX_get_screen(C); screen && screen->animtimer) {
    ED_screen_playback_toggle(C, 0, 0);
  }
  windows_cursor_set(wm, WM_CURSOR_WAIT);

  Object *active = CTX_get_active_object(C);
  // Sculpting on a multires modifier keeps changes that must be brought up to date before the
  // renderer reads the mesh.
  if (active && (active->mode & OB_MODE_SCULPT_BIT) && QKE_multires_modifier_of(active)) {
    QKE_multires_force_update_in_sculpt(active);
  }
  /* Refused, the render would show the mesh without the edits. */
  if (CTX_get_edit_object(C) && !ED_object_editmode_leave(C, EM_FREEDATA | 8)) {
    // The wait cursor was set on every window above, so this early way out has to put it back.
    windows_cursor_set(wm, WM_CURSOR_DEFAULT);
    QKE_report_list_add(op->reports, RPT_ERROR,
                        "Out of memory for leaving edit mode, nothing was rendered");
    return OPERATOR_CANCELLED;
  }

  render_view_place(C, event ? event->win_x : 0, event ? event->win_y : 0);

  SceneRenderLayer *srl = nullptr;
  // When the named scene or layer isn't found, scene and srl keep their values and the whole
  // context scene is rendered.
  if (RNA_property_was_set(op->ptr, "layer")) {
    // The buffer lengths match the limits 32 and 19 given to these properties in RENDER_OT_render;
    // change them together.
    char layer_name[32], scene_name[19];
    RNA_string_get(op->ptr, "layer", layer_name);
    RNA_string_get(op->ptr, "scene", scene_name);
    Scene *found = nullptr;
    SceneRenderLayer *found_layer = nullptr;
    if (render_layer_lookup(main, scene_name, layer_name, &found, &found_layer)) {
      scene = found;
      srl = found_layer;
    }
  }

  auto *job = MEM_calloc_struct<RenderJob>("render job");
  job->scene = scene;
  job->main = main;
  job->window = CTX_get_window(C);
  job->render_layer = srl;
  // The mask is built from the scene chosen above, which may differ from the context's scene, plus
  // the layers of the context's 3D view.
  job->layer_mask = render_layer_mask(C, scene);
  job->animation = RNA_boolean_get(op->ptr, "animation");
  job->reports = op->reports;
  job->dither = QVI_rng_create(0x5eed1u);
  job->image_user.ok = 1;
  job->image_user.scene = scene;

  wmWorkerJob *wjob = WM_job_get_for_owner(wm, job->window, scene, RENDER_JOB_FLAGS);
  // From here the job system frees the data. The image and session are still filled in below,
  // which works because the worker isn't started before WM_job_launch.
  WM_job_set_data(wjob, job, render_job_free);
  WM_job_set_timing(wjob, 0.2, NOTIFY_SCENE | NDATA_RENDER_RESULT, 0);
  WM_job_set_callbacks(wjob, render_job_start, nullptr, nullptr, render_job_end);

  job->image = render_viewer_image(scene);
  job->render = RE_render_acquire_named(scene->id.name);
  // The break, display and statistics callbacks get the RenderJob as their data, while the error
  // callback gets the report list itself.
  RE_test_break_callback_set(job->render, job, render_job_test_break);
  RE_display_update_callback_set(job->render, job, render_job_display_update);
  RE_stats_callback_set(job->render, job, render_job_stats_update);
  // A break flag left over from an earlier render would make render_job_test_break return 1 at
  // once, so it is cleared before the launch.
  QKE_globals_break_flag_set(0);
  RE_error_callback_set(job->render, op->reports, render_job_error_report);

  WM_job_launch(wm, wjob);
  windows_cursor_set(wm, WM_CURSOR_DEFAULT);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_RESULT, scene);

  QKE_globals_rendering_set(true);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

// Doesn't drive the render, only follows it: once no job runs for the scene the operator finishes
// and lets the event through to others. While the job runs, Esc is kept from other handlers and
// the remaining events pass on.
int render_operator_modal(bContext *C, wmOperator *, const wmEvent *event)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm || !WM_job_is_running_for_owner(wm, CTX_get_scene(C))) {
    return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
  }
  /* Stopping goes through the job system and the test-break. */
  if (event && event->kind == ESC) {
    return OPERATOR_RUNNING_MODAL;
  }
  return OPERATOR_PASS_THROUGH;
}

int render_poll_user_break(void *)
{
  return QKE_poll_user_break();
}

// Renders in the calling thread and returns when it is done. The break test polls for the user
// directly and takes no data, since there is no job with a stop flag here.
int render_operator_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Main *main = CTX_get_main(C);
  if (!scene || !main) {
    return OPERATOR_CANCELLED;
  }
  RenderSession *re = RE_render_acquire_named(scene->id.name);
  const unsigned int lay = render_layer_mask(C, scene);
  QKE_globals_break_flag_set(0);
  RE_test_break_callback_set(re, nullptr, render_poll_user_break);
  RE_error_callback_set(re, op->reports, render_job_error_report);
  render_viewer_image(scene);
  if (RNA_boolean_get(op->ptr, "animation")) {
    RE_render_animation(re, main, scene, lay, scene->r.sfra, scene->r.efra, scene->r.frame_step,
                        op->reports);
  } else {
    RE_render_frame(re, main, scene, nullptr, lay, scene->r.cfra);
  }
  QKE_scene_evaluate_frame(scene, scene->lay);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_RESULT, scene);
  return OPERATOR_FINISHED;
}

bool render_poll(bContext *C)
{
  return ED_poll_screen_active(C) != 0;
}

} // namespace

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The two early returns clamp the range,
// without which a value such as 1.2 would become 306 and wrap around in the byte.
unsigned char render_channel_to_byte(float value)
{
  if (value <= 0.0f) {
    return 0;
  }
  if (value > 1.0f - 0.5f / 255.0f) {
    return 255;
  }
  return static_cast<unsigned char>(int(double(value) * 255.0 + 0.5));
}

// Converts one block of rows, or the whole result when rect is null. In both cases xmin and ymin
// are source coordinates, while xmax and ymax hold a width and a height despite their names.
void render_result_rect_to_imbuf_ex(Scene *scene, RenderResult *rr, ImBuf *ibuf, rcti *rect,
                                    RNG *random)
{
  if (!rr || !ibuf) {
    return;
  }
  int xmin, ymin, xmax, ymax;
  if (rect) {
    if (!rr->shown_layer && !rr->layers.first) {
      return;
    }
    if (rect->ymax >= rr->resolution_y) {
      return;
    }
    // With xmin 10, xmax 74 and a crop of 2, the block starts at source column 12 and is 64 pixels
    // wide. Blocks narrower or lower than 2 pixels are left out.
    xmin = rect->xmin + rr->crop;
    xmax = rect->xmax - rect->xmin;
    if (xmax < 2) {
      return;
    }
    ymin = rect->ymin + rr->crop;
    ymax = rect->ymax - rect->ymin;
    if (ymax < 2) {
      return;
    }
    /* The next update starts at the first row not converted yet. */
    rect->ymin = rect->ymax;
  } else {
    // Leaves out the crop border on both sides: a resolution of 100 with a crop of 2 starts at 2
    // and covers 96 pixels.
    xmin = ymin = rr->crop;
    xmax = rr->resolution_x - 2 * rr->crop;
    ymax = rr->resolution_y - 2 * rr->crop;
  }

  // The block's place in the displayed image is shifted by the tile's origin. A start outside the
  // image is refused and the size is then cut at the right and top edges, so the loops below can't
  // write past the buffer.
  const int dest_x = rr->tile_rect.xmin + xmin;
  const int dest_y = rr->tile_rect.ymin + ymin;
  if (dest_x < 0 || dest_y < 0 || dest_x >= ibuf->width || dest_y >= ibuf->height) {
    return;
  }
  if (dest_x + xmax > ibuf->width) {
    xmax = ibuf->width - dest_x;
  }
  if (dest_y + ymax > ibuf->height) {
    ymax = ibuf->height - dest_y;
  }
  if (xmax < 1 || ymax < 1) {
    return;
  }

  // The combined float pixels come first, then the shown layer, then the first layer in the list.
  // A result that has just byte pixels offers no float source, so nothing is converted.
  const float *src = rr->float_rgba;
  if (!src) {
    if (rr->bytes_rgba) {
      return;
    }
    RenderLayer *rl = rr->shown_layer ? rr->shown_layer
                                      : static_cast<RenderLayer *>(rr->layers.first);
    if (!rl || !rl->rect) {
      return;
    }
    src = rl->rect;
  }
  if (!ibuf->byte_pixels) {
    imb_addrectImBuf(ibuf);
    if (!ibuf->byte_pixels) {
      return;
    }
  }

  const bool colour_managed = scene && (scene->r.color_mgt_flag & R_COLOR_MANAGEMENT);
  const float dither = ibuf->dither_amount / 255.0f;
  for (int y = 0; y < ymax; y++) {
    // Source rows are resolution_x pixels wide and target rows ibuf->width, so each side needs its
    // own stride. The size_t casts keep the products from overflowing int on large images.
    const float *in = src + 4 * (size_t(ymin + y) * size_t(rr->resolution_x) + size_t(xmin));
    auto *out = reinterpret_cast<unsigned char *>(ibuf->byte_pixels) +
                4 * (size_t(dest_y + y) * size_t(ibuf->width) + size_t(dest_x));
    for (int x = 0; x < xmax; x++, in += 4, out += 4) {
      float rgb[3] = {in[0], in[1], in[2]};
      if (colour_managed) {
        for (float &c : rgb) {
          c = QVI_color_linear_to_srgb(c);
        }
      }
      if (dither != 0.0f) {
        // One noise value is shared by the three channels, so it shifts brightness rather than
        // tint. It is added after the sRGB step and so counts in displayed byte steps: with a
        // random value from 0 to 1, an amount of 1 moves a channel by at most half a byte.
        const float noise =
            ((random ? QVI_rng_float(random) : QVI_rand_global_float()) - 0.5f) * dither;
        for (float &c : rgb) {
          c += noise;
        }
      }
      out[0] = render_channel_to_byte(rgb[0]);
      out[1] = render_channel_to_byte(rgb[1]);
      out[2] = render_channel_to_byte(rgb[2]);
      // Alpha is coverage, not colour, so it gets neither the sRGB curve nor the dither noise.
      out[3] = render_channel_to_byte(in[3]);
    }
  }
}

void render_result_rect_to_imbuf(Scene *scene, RenderResult *rr, ImBuf *ibuf, rcti *rect)
{
  render_result_rect_to_imbuf_ex(scene, rr, ibuf, rect, nullptr);
}

void render_result_info_text_set(RenderSession *re, const Scene *scene,
                                 const RenderStatsInfo *stats)
{
  /* Written under the write lock: the interface reads the line under the read lock. */
  if (RenderResult *rr = RE_result_acquire_write(re)) {
    // Allocated on the first update and then reused, so later updates overwrite the text in place.
    if (!rr->info_text) {
      rr->info_text = static_cast<char *>(MEM_alloc_block_zeroed(RENDER_TEXT_SIZE, "rendertext"));
    }
    render_stats_text_build(scene, stats, rr->info_text, RENDER_TEXT_SIZE);
  }
  RE_result_release(re);
}

// Builds the line piece by piece into text, which must have room for at least one byte. Text that
// doesn't fit is cut off and stays terminated.
void render_stats_text_build(const Scene *scene, const RenderStatsInfo *rs, char *text,
                             size_t size)
{
  size_t len = 0;
  bool full = false;
  const auto append = [&](const char *format, ...) {
    if (full) {
      return;
    }
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text + len, size - len, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what it wrote. With size 512 and len 500, a
    // piece of 20 characters stores 11 and the terminator; full is then set and later pieces are
    // dropped, so size - len never reaches 0.
    if (n < 0 || size_t(n) >= size - len) {
      len = size - 1;
      full = true;
      return;
    }
    len += size_t(n);
  };
  text[0] = '\0';
  // The top eight layer bits mark a local view, which takes precedence over the single layer note.
  if (scene->lay & 0xFF000000) {
    append("Localview | ");
  } else if (scene->r.scemode & R_SINGLE_LAYER) {
    append("Single Layer | ");
  }
  // Text supplied by the renderer replaces the frame, geometry and memory figures; the time and
  // the extra info still follow it.
  if (rs->stats_text) {
    append("%s ", rs->stats_text);
  } else {
    append("Fra:%d  Ve:%d Fa:%d ", scene->r.cfra, rs->vertex_count, rs->face_count);
    if (rs->halo_count) {
      append("Ha:%d ", rs->halo_count);
    }
    if (rs->strand_count) {
      append("St:%d ", rs->strand_count);
    }
    const double megabyte = 1024.0 * 1024.0;
    const size_t mapped = MEM_mapped_bytes_in_use();
    const size_t in_use = MEM_bytes_in_use();
    append("La:%d Mem:%.2fM (%.2fM, combined peak %.2fM) ", rs->lamp_count,
           double(in_use - mapped) / megabyte, double(mapped) / megabyte,
           double(MEM_peak_bytes()) / megabyte);
    if (rs->current_field) {
      append("Field %d ", int(rs->current_field));
    }
    if (rs->current_blur) {
      append("Blur %d ", int(rs->current_blur));
    }
  }
  char time[32];
  QVI_str_time_from_seconds(rs->last_frame_time, time);
  append("Time:%s ", time);
  if (rs->info_text && rs->info_text[0]) {
    append("| %s ", rs->info_text);
  }
  if (full && (QKE_globals.flags & QKE_GFLAG_DEBUG)) {
    std::printf("WARNING! renderwin text beyond limit \n");
  }
}

void render_jobs_stop_all(bContext *C)
{
  if (wmWindowManager *wm = CTX_get_window_manager(C)) {
    WM_jobs_end_all(wm);
  }
}

// The union of both masks: scene layers 0x1 and view layers 0x4 give 0x5. Without a 3D view the
// scene's layers stand alone.
unsigned int render_layer_mask(bContext *C, Scene *scene)
{
  unsigned int lay = unsigned(scene->lay);
  if (View3D *v3d = CTX_get_view3d_space(C)) {
    lay |= unsigned(v3d->lay);
  }
  return lay;
}

void RENDER_OT_render(wmOperatorType *ot)
{
  ot->ui_name = "Render";
  ot->tip = "Render active scene";
  ot->idname = "RENDER_OT_render";
  ot->on_invoke = render_operator_invoke;
  ot->on_modal = render_operator_modal;
  ot->on_exec = render_operator_exec;
  ot->on_poll = render_poll;
  RNA_def_boolean_prop(ot->props_struct, "animation", 0, "Animation", "");
  RNA_def_string_prop(ot->props_struct, "layer", "", 32, "Render Layer",
                      "Single render layer to re-render");
  RNA_def_string_prop(ot->props_struct, "scene", "", 19, "Scene",
                      "Re-render single layer in this scene");
}
