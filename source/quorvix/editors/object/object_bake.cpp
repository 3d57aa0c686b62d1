/* Image baking: the checks, the scene and world settings a bake needs for its duration, the
 * background job with its progress display and the direct bake scripts run and wait for. */

#include "ED_object.h"
#include "object_data_intern.h"

#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_jobs_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "GPU_draw.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "RE_bake.h"
#include "RE_pipeline.h"

#include "event_codes.h"
#include "image_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"
#include "world_types.h"

#include <atomic>

namespace
{

// Bakes the shading of the selected objects into images, either as a background job started by
// bake_invoke or in a blocking call, bake_exec, which gives the shading to one worker thread and
// waits for it. Both routes pass bake_checks, fill a BakeRecord in bake_prepare, build the render
// database, shade, and end in bake_finish. The record remembers the scene and world mode bits that
// bake_prepare turns on, so each prepare needs its finish to put them back. In the job, job_free
// makes that call.
constexpr short WORLD_AMBIENT_OCCLUSION = 0x40;

// Lives for one bake: on the heap for the job, on the stack of bake_exec for the direct bake. Both
// callers value-initialise it, so tot, ready and the prev_ fields start at zero.
struct BakeRecord {
  RenderSession *re;
  Main *main;
  Scene *scene;
  Object *actob;
  int tot;
  std::atomic<int> ready;
  ReportList *reports;
  std::atomic<short> *stop, *do_update;
  ListBase threads;
  ScrArea *area;
  // Holds the masked bit, not 0 or 1: 0x40 here means ambient occlusion was already on, and
  // bake_finish then leaves it on.
  short prev_world_ao;
  int prev_raytrace;
};

ScrArea *largest_image_area(bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  ScrArea *best = nullptr;
  int best_size = 0;
  for (auto *area = screen ? static_cast<ScrArea *>(screen->areabase.first) : nullptr; area;
       area = area->next) {
    const int size = int(area->winx) * area->winy;
    // Both sides must exceed 10, so the smallest area that qualifies is 11 by 11, with size 121.
    // The strict comparison keeps the first of two areas of equal size.
    if (area->spacetype == SPACE_IMAGE && area->winx > 10 && area->winy > 10 && size > best_size) {
      best = area;
      best_size = size;
    }
  }
  return best;
}

/* The three checks; false after the error report. */
bool bake_checks(bContext *C, ReportList *reports)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return false;
  }
  const char *message = nullptr;
  // The tests form one chain, so the user sees a single message for the first that fails. A
  // missing scene returned false earlier without a message.
  if (scene->r.renderer != 0) {
    message = "Bake only supported for Internal Renderer";
  }
  else if ((scene->r.bake_flag & RE_BAKE_TO_ACTIVE) && !CTX_get_active_object(C)) {
    message = "No active object";
  }
  else if (scene->r.bake_mode == RE_BAKE_AO && !scene->world) {
    message = "No world set up";
  }
  if (message) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "%s", message);
    return false;
  }
  return true;
}

void bake_prepare(bContext *C, BakeRecord *bkr, ReportList *reports)
{
  Scene *scene = CTX_get_scene(C);
  bkr->area = largest_image_area(C);
  bkr->main = CTX_get_main(C);
  bkr->scene = scene;
  // Null means the bake is not aimed at the active object. bake_finish reads this field again to
  // tell whether ray tracing was forced on.
  bkr->actob = (scene->r.bake_flag & RE_BAKE_TO_ACTIVE) ? CTX_get_active_object(C) : nullptr;
  bkr->re = RE_render_acquire_named("_Bake View_");
  bkr->reports = reports;
  const bool ao = scene->r.bake_mode == RE_BAKE_AO;
  if (ao) {
    bkr->prev_world_ao = scene->world->mode & WORLD_AMBIENT_OCCLUSION;
    scene->world->mode |= WORLD_AMBIENT_OCCLUSION;
  }
  // Either case alone forces ray tracing. bake_finish tests the same pair before it looks at
  // prev_raytrace, because the field is filled in here and nowhere else.
  if (ao || bkr->actob) {
    bkr->prev_raytrace = scene->r.mode & R_RAYTRACE;
    scene->r.mode |= R_RAYTRACE;
  }
}

int bake_break_test(void *)
{
  return QKE_globals_break_flag();
}

void bake_finish(BakeRecord *bkr)
{
  Scene *scene = bkr->scene;
  QVI_threads_end(&bkr->threads);
  const bool ao = scene->r.bake_mode == RE_BAKE_AO;
  if (ao && scene->world && !bkr->prev_world_ao) {
    scene->world->mode &= ~WORLD_AMBIENT_OCCLUSION;
  }
  if ((ao || bkr->actob) && !bkr->prev_raytrace) {
    scene->r.mode &= ~R_RAYTRACE;
  }
  if (bkr->re) {
    render_db_free(bkr->re);
  }
  // tot is the result of RE_bake_shade_all_selected; zero means nothing was baked and leads to the
  // error below instead of the image refresh.
  if (bkr->tot) {
    for (auto *ima = bkr->main ? static_cast<Image *>(bkr->main->images.first) : nullptr; ima;
         ima = static_cast<Image *>(ima->id.next)) {
      auto *ibuf = static_cast<ImBuf *>(ima->ibufs.first);
      // Textures and mipmaps made from the old pixels are dropped for images whose first buffer is
      // marked as changed, so that they get rebuilt from the baked result.
      if (ibuf && (ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED)) {
        GPU_image_textures_free(ima);
        IMB_mipmaps_free(ibuf);
      }
    }
  }
  else {
    QKE_report_list_add_formatted(bkr->reports, RPT_ERROR, "%s", "No Images found to bake to");
  }
}

void bake_database_build(BakeRecord *bkr)
{
  RE_test_break_callback_set(bkr->re, nullptr, bake_break_test);
  // A flag left over from an earlier break would make bake_break_test ask for a stop as soon as
  // the work begins.
  QKE_globals_break_flag_set(0);
  render_db_build_for_bake(bkr->re, bkr->main, bkr->scene, unsigned(bkr->scene->lay),
                           bkr->scene->r.bake_mode, bkr->actob);
}

/* ---- The job ---- */

void job_start(void *data, std::atomic<short> *stop, std::atomic<short> *do_update)
{
  auto *bkr = static_cast<BakeRecord *>(data);
  bkr->stop = stop;
  bkr->do_update = do_update;
  short update = 0;
  bake_database_build(bkr);
  bkr->tot = RE_bake_shade_all_selected(bkr->re, bkr->scene->r.bake_mode, bkr->actob, &update);
  if (update) {
    *do_update = 1;
  }
}

void job_update(void *data)
{
  auto *bkr = static_cast<BakeRecord *>(data);
  ScrArea *area = bkr->area;
  // The area was picked when the bake started, and the user can switch its editor type while the
  // job runs, so the type is tested again before the cast to SpaceImage.
  if (area && area->spacetype == SPACE_IMAGE && area->spacedata.first) {
    if (Image *ima = RE_bake_last_image()) {
      static_cast<SpaceImage *>(area->spacedata.first)->image = ima;
    }
  }
}

void job_free(void *data)
{
  auto *bkr = static_cast<BakeRecord *>(data);
  bake_finish(bkr);
  delete bkr;
}

int bake_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (!bake_checks(C, op->reports)) {
    return OPERATOR_CANCELLED;
  }
  Scene *scene = CTX_get_scene(C);
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWorkerJob *job = wm ? WM_job_get_for_owner(wm, CTX_get_window(C), scene, 3) : nullptr;
  if (!job) {
    return OPERATOR_CANCELLED;
  }
  auto *bkr = new BakeRecord{};
  bake_prepare(C, bkr, op->reports);
  // From here the job owns the record and releases it through job_free, which is why bake_invoke
  // has no delete of its own.
  WM_job_set_data(job, bkr, job_free);
  WM_job_set_timing(job, 0.2, NOTIFY_IMAGE, 0);
  WM_job_set_callbacks(job, job_start, nullptr, job_update, nullptr);
  QKE_globals_break_flag_set(0);
  WM_job_launch(wm, job);
  if (wmWindow *win = CTX_get_window(C)) {
    WM_window_cursor_modal_restore(win);
  }
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_RESULT, scene);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int bake_modal(bContext *C, wmOperator *, const wmEvent *event)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm || !WM_job_is_running_for_owner(wm, CTX_get_scene(C))) {
    return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
  }
  // Escape is consumed here so that other handlers do not act on it too. Other events pass
  // through, which keeps the interface usable during the bake.
  return event->kind == ESC ? OPERATOR_RUNNING_MODAL : OPERATOR_PASS_THROUGH;
}

/* ---- The direct bake ---- */

void *direct_worker(void *data)
{
  auto *bkr = static_cast<BakeRecord *>(data);
  bkr->tot = RE_bake_shade_all_selected(bkr->re, bkr->scene->r.bake_mode, bkr->actob, nullptr);
  // Written after tot, so once bake_exec sees a non-zero ready the image count is already in place
  // for bake_finish.
  bkr->ready = 1;
  return nullptr;
}

int bake_exec(bContext *C, wmOperator *op)
{
  if (!bake_checks(C, op->reports)) {
    return OPERATOR_CANCELLED;
  }
  // A stack record is enough because this function stays in the loop below until the worker has
  // finished with it.
  BakeRecord bkr{};
  bake_prepare(C, &bkr, op->reports);
  bake_database_build(&bkr);
  QVI_threads_init(&bkr.threads, direct_worker, 1);
  QVI_threads_insert(&bkr.threads, &bkr);
  while (!bkr.ready) {
    QVI_sleep_ms(50);
    // In background mode there is no user to ask for a break, so the loop just sleeps in steps of
    // 50 ms.
    if (!QKE_globals.background) {
      QKE_poll_user_break();
    }
  }
  bake_finish(&bkr);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_RESULT, bkr.scene);
  return OPERATOR_FINISHED;
}

} // namespace

void OBJECT_OT_bake_image(wmOperatorType *ot)
{
  ot->ui_name = "Bake";
  ot->idname = "OBJECT_OT_bake_image";
  ot->tip = "Bake image textures of selected objects";
  ot->on_exec = bake_exec;
  ot->on_invoke = bake_invoke;
  ot->on_modal = bake_modal;
}
