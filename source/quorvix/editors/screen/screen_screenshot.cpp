/* Saving a screenshot of the window or of the context area. */

#include "ED_screen_screenshot.h"

#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_jobs_api.h"
#include "WM_notifier_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_image_format.h"
#include "QKE_report.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "report_types.h"
#include "scene_types.h"
#include "userdef_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace
{

// Reads window pixels through OpenGL and writes them to image files, once for a screenshot and
// repeatedly for a screencast. For a screenshot, the invoke callback stores the pixels in
// op->customdata, and exec or cancel later uses and frees them. For a screencast,
// screencast_update reads a frame and passes it through the atomic pending pointer to
// screencast_thread, which saves it and empties the slot again. The path kept here outlives the
// operator and is offered the next time the file selector opens.
char last_screenshot_path[256] = "";

// Fills r_rect with x, y, width and height, not with two corners. Without a window the size is 0,
// which both callers treat as a reason to cancel.
void capture_rect(bContext *C, bool full, int r_rect[4])
{
  wmWindow *win = CTX_get_window(C);
  ScrArea *area = CTX_get_area(C);
  if (full || !area) {
    r_rect[0] = r_rect[1] = 0;
    r_rect[2] = win ? win->sizex : 0;
    r_rect[3] = win ? win->sizey : 0;
  } else {
    r_rect[0] = area->totrct.xmin;
    r_rect[1] = area->totrct.ymin;
    // totrct includes its last column and row, hence the added 1: xmin 0 and xmax 99 make a width
    // of 100.
    r_rect[2] = area->totrct.xmax - area->totrct.xmin + 1;
    r_rect[3] = area->totrct.ymax - area->totrct.ymin + 1;
  }
}

// Clearing customdata makes a second call harmless and lets screenshot_exec see that there are no
// pixels left.
void screenshot_data_free(wmOperator *op)
{
  if (auto *data = static_cast<ScreenshotData *>(op->customdata)) {
    MEM_free_block(data->pixels);
    MEM_free_block(data);
    op->customdata = nullptr;
  }
}

/* The pixels are taken when the operator is invoked: without them there is nothing to save. */
int screenshot_exec(bContext *C, wmOperator *op)
{
  auto *data = static_cast<ScreenshotData *>(op->customdata);
  if (!data) {
    return OPERATOR_CANCELLED;
  }
  char path[256];
  RNA_string_get(op->ptr, "path", path);
  // The path is remembered before it is made absolute and gets its extension, so the next file
  // selector shows it as it was entered.
  QVI_str_copy_bounded(last_screenshot_path, path, sizeof(last_screenshot_path));
  QVI_path_make_absolute(path, QKE_globals.document_path);
  Scene *scene = CTX_get_scene(C);
  const RenderData *r = scene ? &scene->r : nullptr;
  // The length limit keeps room in the 256 byte buffer: a path of 234 characters and its
  // terminator leave 21 bytes for the extension.
  if (r && (r->scemode & R_EXTENSION) && std::strlen(path) < 235) {
    QKE_image_path_add_extension(path, r->imtype);
  }
  bool saved = false;
  if (ImBuf *ibuf = IMB_imbuf_create(data->width, data->height, 24, 0)) {
    // The image buffer only borrows the pixels. They still belong to the ScreenshotData, so the
    // pointer is taken back before the release and screenshot_data_free does the freeing.
    ibuf->byte_pixels = data->pixels;
    saved = QKE_image_buffer_write(scene, ibuf, path, r ? r->imtype : 0, r ? r->subimtype : 0,
                                   r ? r->quality : 90) != 0;
    ibuf->byte_pixels = nullptr;
    IMB_imbuf_release(ibuf);
  }
  // The pixels go whether or not the file was written, so another attempt needs a new invoke.
  screenshot_data_free(op);
  if (!saved) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Cannot save screenshot %s", path);
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_FINISHED;
}

int screenshot_cancel(bContext *, wmOperator *op)
{
  screenshot_data_free(op);
  return OPERATOR_CANCELLED;
}

int screenshot_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  int rect[4];
  capture_rect(C, RNA_boolean_get(op->ptr, "full"), rect);
  if (rect[2] <= 0 || rect[3] <= 0) {
    return OPERATOR_CANCELLED;
  }
  auto *data = MEM_calloc_struct<ScreenshotData>("screenshot");
  data->width = rect[2];
  data->height = rect[3];
  // Four bytes per pixel, one for each RGBA channel: 1920 by 1080 takes 8294400 bytes. The casts
  // make the product a size_t, so it does not overflow an int for large sizes.
  data->pixels = static_cast<unsigned int *>(
      MEM_alloc_block(size_t(rect[2]) * size_t(rect[3]) * 4, "dumprect"));
  // The front buffer holds the picture on display. Reading it now, before a file selector is asked
  // for, keeps the selector out of the screenshot; the read buffer is then set to the back buffer
  // again.
  glReadBuffer(GL_FRONT);
  glReadPixels(rect[0], rect[1], rect[2], rect[3], GL_RGBA, GL_UNSIGNED_BYTE, data->pixels);
  glReadBuffer(GL_BACK);
  op->customdata = data;
  // A caller that supplies the path gets the file at once, without a file selector.
  if (RNA_property_was_set(op->ptr, "path")) {
    return screenshot_exec(C, op);
  }
  RNA_string_set(op->ptr, "path", last_screenshot_path);
  // Once the file selector is up, the operator keeps the pixels until exec or cancel is called. If
  // it cannot be opened neither will follow, so they are freed here.
  if (!WM_event_add_fileselect(C, op)) {
    screenshot_data_free(op);
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_RUNNING_MODAL;
}

} // namespace

void SCREEN_OT_screenshot(wmOperatorType *ot)
{
  ot->ui_name = "Save Screenshot";
  ot->idname = "SCREEN_OT_screenshot";
  ot->on_invoke = screenshot_invoke;
  ot->on_exec = screenshot_exec;
  ot->on_cancel = screenshot_cancel;
  ot->on_poll = WM_poll_window_active;
  WM_op_props_define_filebrowser(ot, WM_FILTER_IMAGE | WM_FILTER_FOLDER, 9, true);
  RNA_def_boolean_prop(ot->props_struct, "full", 1, "Full Screen", "");
}

/* Screencast ----------------------------------------------------------- */

ScreencastJob *screencast_job_create(Scene *scene, const int rect[4])
{
  auto *job = static_cast<ScreencastJob *>(MEM_alloc_block_zeroed(sizeof(ScreencastJob),
                                                                  "screenshot job"));
  // The block comes from the guarded allocator, which runs no constructor, so the object is
  // constructed in place. screencast_job_free has to match this with an explicit destructor call
  // before it frees the block.
  new (job) ScreencastJob();
  // The scene is borrowed: the job never frees it, and it has to stay alive as long as the job's
  // thread reads its render settings.
  job->scene = scene;
  job->x = rect[0];
  job->y = rect[1];
  job->width = rect[2];
  job->height = rect[3];
  job->reports = static_cast<ReportList *>(MEM_alloc_block_zeroed(sizeof(ReportList),
                                                                  "screencast reports"));
  QKE_report_list_init(job->reports, RPT_PRINT | RPT_STORE);
  return job;
}

void screencast_job_free(void *data)
{
  auto *job = static_cast<ScreencastJob *>(data);
  // A frame can still be waiting when the thread was stopped before saving it or left its loop
  // after a write error. The exchange takes it out of the slot, so it is freed once.
  if (unsigned int *pixels = job->pending.exchange(nullptr)) {
    MEM_free_block(pixels);
  }
  QKE_report_list_clear(job->reports);
  MEM_free_block(job->reports);
  job->~ScreencastJob();
  MEM_free_block(job);
}

void screencast_update(void *data)
{
  auto *job = static_cast<ScreencastJob *>(data);
  // At most one frame is held. While the thread is still writing the last one, this call is
  // skipped, so slow writing costs frames and not memory.
  if (job->pending.load()) {
    return;
  }
  auto *pixels = static_cast<unsigned int *>(
      MEM_alloc_block(size_t(job->width) * size_t(job->height) * 4, "dumprect"));
  // An OpenGL context is current in one thread at a time, so the reading is done in this callback
  // and the worker thread makes no GL calls.
  glReadPixels(job->x, job->y, job->width, job->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  unsigned int *expected = nullptr;
  // The slot is filled only if it is still empty; otherwise the new pixels have no owner and are
  // freed at once.
  if (!job->pending.compare_exchange_strong(expected, pixels)) {
    MEM_free_block(pixels);
  }
}

void screencast_thread(void *data, std::atomic<short> *stop, std::atomic<short> *do_update)
{
  auto *job = static_cast<ScreencastJob *>(data);
  const RenderData &r = job->scene->r;
  if (QKE_imtype_is_movie(r.imtype)) {
    /* Movie output is written by the movie writers, which this build does not start. */
    std::printf("screencast job stopped\n");
    return;
  }
  int frame = 1;
  // Asks for the first frame; without it the loop would start with an empty slot and no update
  // requested.
  do_update->store(1);
  // stop is looked at between frames, so a file that is being written is finished first.
  while (!stop->load()) {
    unsigned int *pixels = job->pending.load();
    if (!pixels) {
      // The wait is at least 1 millisecond, so a setting of 0 does not turn this into a busy loop.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int>(QKE_userdef.scrcastwait, 1)));
      continue;
    }
    char path[240];
    QKE_image_path_make_frame(path, r.pic, frame, r.imtype, r.scemode & R_EXTENSION);
    bool saved = false;
    if (ImBuf *ibuf = IMB_imbuf_create(job->width, job->height, 24, 0)) {
      ibuf->byte_pixels = pixels;
      ibuf->file_type = QKE_imtype_to_ftype(r.imtype);
      saved = IMB_imbuf_save_file(ibuf, path, 0) != 0;
      ibuf->byte_pixels = nullptr;
      IMB_imbuf_release(ibuf);
    }
    if (!saved) {
      std::printf("Write error: cannot save %s\n", path);
      QKE_report_list_add_formatted(job->reports, RPT_INFO, "Write error: cannot save %s", path);
      break;
    }
    std::printf("Saved file: %s\n", path);
    QKE_report_list_add_formatted(job->reports, RPT_INFO, "Saved file: %s", path);
    // pending pointed to the buffer during the whole write, which kept screencast_update from
    // reading another frame. Emptying the slot comes before the next request, or that request
    // would be skipped.
    if (unsigned int *done = job->pending.exchange(nullptr)) {
      MEM_free_block(done);
    }
    do_update->store(1);
    // The number goes up only after a successful save, so the files are numbered from 1 without
    // gaps.
    frame++;
  }
  QKE_report_list_add(job->reports, RPT_INFO, "Screencast job stopped");
}

namespace
{

int screencast_exec(bContext *C, wmOperator *op)
{
  bScreen *screen = CTX_get_screen(C);
  Scene *scene = CTX_get_scene(C);
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!screen || !scene || !wm) {
    return OPERATOR_CANCELLED;
  }
  if (QKE_imtype_is_movie(scene->r.imtype)) {
    /* Movie output waits for the movie writers; refuse rather than start a job that stops. */
    QKE_report_list_add(op->reports, RPT_ERROR, "Screencast: movie output is not available");
    return OPERATOR_CANCELLED;
  }
  int rect[4];
  capture_rect(C, RNA_boolean_get(op->ptr, "full"), rect);
  if (rect[2] <= 0 || rect[3] <= 0) {
    return OPERATOR_CANCELLED;
  }
  wmWorkerJob *job = WM_job_get_for_owner(wm, CTX_get_window(C), screen, 0);
  // The job gets the data together with the function that frees it. Data, timing and callbacks are
  // all set before the launch, because the thread reads the data as soon as it runs.
  WM_job_set_data(job, screencast_job_create(scene, rect), screencast_job_free);
  WM_job_set_timing(job, 0.1, 0, NOTIFY_SCREEN | NDATA_SCREEN_CAST);
  WM_job_set_callbacks(job, screencast_thread, nullptr, screencast_update, nullptr);
  WM_job_launch(wm, job);
  WM_notifier_add(C, NOTIFY_SCREEN | NDATA_SCREEN_CAST, screen);
  return OPERATOR_FINISHED;
}

int screencast_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  return WM_operator_confirm_message(C, op, nullptr);
}

} // namespace

void SCREEN_OT_screencast(wmOperatorType *ot)
{
  ot->ui_name = "Make Screencast";
  ot->idname = "SCREEN_OT_screencast";
  ot->on_invoke = screencast_invoke;
  ot->on_exec = screencast_exec;
  ot->on_poll = WM_poll_window_active;
  RNA_def_string_file_path_prop(ot->props_struct, "path", "", 240, "", "");
  RNA_def_boolean_prop(ot->props_struct, "full", 1, "Full Screen", "");
}
