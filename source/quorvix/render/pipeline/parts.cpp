/* Parts and render threads: the division of the image into parts, the part loop that hands
 * parts to free thread slots and keeps the display and statistics current, the work of one part
 * thread, panorama slices and the hand-over of finished parts. */

#include "RE_hooks.h"
#include "IMB_exr.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "RE_view.h"
#include "halo.h"
#include "render_intern.h"
#include "part_rows.h"
#include "render_parts.h"
#include "result_buffers.h"
#include "sss.h"
#include "tile_shading.h"
#include "zbuf.h"
#include "zbuf_bins.h"
#include "zbuf_solid.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"

#include "scene_types.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

static int part_test_break(void * /*handle*/)
{
  return render_thread_break.load(std::memory_order_acquire);
}

void render_parts_free(RenderSession *re)
{
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
    if (pa->rectp) {
      MEM_free_block(pa->rectp);
    }
    if (pa->rectz) {
      MEM_free_block(pa->rectz);
    }
    if (pa->recto) {
      MEM_free_block(pa->recto);
    }
    if (pa->rectmask) {
      MEM_free_block(pa->rectmask);
    }
  }
  QVI_list_free_links(&re->parts);
  zbuf_bins_invalidate(re);
}

float pano_pixel_angle(const RenderSession *re)
{
  const float w = re->view_plane.xmax - re->view_plane.xmin;
  const float psize = w / float(re->win_width);
  const float phi = std::atan(psize / re->clip_start);
  const float xfac = std::atan(0.5f * (w / float(re->parts_x)) / re->clip_start);
  return phi * (xfac / (0.5f * phi * float(re->part_width)));
}

void render_parts_init(RenderSession *re)
{
  render_parts_free(re);
  re->stats.part_count = 0;
  re->stats.parts_done = 0;

  const int width = re->width, height = re->height;
  int xparts = re->settings.xparts, yparts = re->settings.yparts;
  if (xparts < 1) {
    xparts = 1;
  }
  if (yparts < 1) {
    yparts = 1;
  }
  if (!(re->settings.scemode & (R_EXR_TILE_FILE | R_FULL_SAMPLE))) {
    if (re->settings.mode & R_PANORAMA) {
      if (std::ceil(double(width) / double(xparts)) < 8.0) {
        xparts = width / 8 + 1;
      }
    }
    else if (std::ceil(double(width) / double(xparts)) < 64.0) {
      xparts = width / 64 + 1;
    }
    if (std::ceil(double(height) / double(yparts)) < 64.0) {
      yparts = height / 64 + 1;
    }
    /* Nor larger than RE_PART_SIZE_MAX a side, whatever count is asked: a scene's busy area
     * then spreads over every thread instead of a few large parts, and the division (so the
     * image) stays the same at any thread count. Panorama slices keep their width. */
    if (!(re->settings.mode & R_PANORAMA)) {
      xparts = std::max(xparts, (width + RE_PART_SIZE_MAX - 1) / RE_PART_SIZE_MAX);
    }
    yparts = std::max(yparts, (height + RE_PART_SIZE_MAX - 1) / RE_PART_SIZE_MAX);
  }
  re->parts_x = xparts;
  re->parts_y = yparts;
  re->part_width = int(std::ceil(double(width) / double(xparts)));
  re->part_height = int(std::ceil(double(height) / double(yparts)));
  if (re->settings.mode & R_PANORAMA) {
    re->pano_pixel_angle = pano_pixel_angle(re);
  }

  const bool crop = re->settings.filtertype != R_FILTER_BOX || (re->settings.mode & R_EDGE);
  for (int nr = 0; nr < xparts * yparts; nr++) {
    const int column = nr % xparts, row = nr / xparts;
    rcti rect;
    rect.xmin = re->disp_rect.xmin + column * re->part_width;
    rect.ymin = re->disp_rect.ymin + row * re->part_height;
    rect.xmax = column == xparts - 1 ? re->disp_rect.xmax :
                                       std::min(rect.xmin + re->part_width, re->disp_rect.xmax);
    rect.ymax = row == yparts - 1 ? re->disp_rect.ymax :
                                    std::min(rect.ymin + re->part_height, re->disp_rect.ymax);
    if (rect.xmax - rect.xmin <= 0 || rect.ymax - rect.ymin <= 0) {
      continue;
    }
    RenderPart *pa = MEM_calloc_struct<RenderPart>("new part");
    if (crop) {
      pa->crop = 2;
      rect.xmin -= 2;
      rect.ymin -= 2;
      rect.xmax += 2;
      rect.ymax += 2;
    }
    pa->disp_rect = rect;
    pa->width = rect.xmax - rect.xmin;
    pa->height = rect.ymax - rect.ymin;
    QVI_list_push_back(&re->parts, pa);
    re->stats.part_count++;
  }
}

static bool part_waiting(const RenderPart *pa)
{
  return !pa->ready.load(std::memory_order_acquire) && pa->order == 0;
}

RenderPart *part_find_next(RenderSession *re, int column)
{
  int cx = re->win_width / 2, cy = re->win_height / 2, count = 1;
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
    if (pa->ready.load(std::memory_order_acquire)) {
      cx += (pa->disp_rect.xmin + pa->disp_rect.xmax) / 2;
      cy += (pa->disp_rect.ymin + pa->disp_rect.ymax) / 2;
      count++;
    }
  }
  cx /= count;
  cy /= count;
  const bool pano = (re->settings.mode & R_PANORAMA) != 0;
  /* The costliest first (a costly part started last keeps every other thread waiting for it),
   * then the nearest the centre of the finished ones. */
  RenderPart *best = nullptr;
  float best_cost = 0.0f;
  long mindist = long(re->win_width) * long(re->win_height);
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
    if (!part_waiting(pa) || (pano && pa->disp_rect.xmin != column)) {
      continue;
    }
    const double dx = double(cx - (pa->disp_rect.xmin + pa->disp_rect.xmax) / 2);
    const double dy = double(cy - (pa->disp_rect.ymin + pa->disp_rect.ymax) / 2);
    const long dist = long(std::sqrt(dx * dx + dy * dy));
    if (pa->cost > best_cost || (pa->cost == best_cost && dist < mindist)) {
      best = pa;
      best_cost = pa->cost;
      mindist = dist;
    }
  }
  return best;
}

RenderPart *pano_slice_find_next(RenderSession *re, int *column, const rctf *viewplane)
{
  RenderPart *best = nullptr;
  *column = re->win_width;
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
    if (part_waiting(pa) && pa->disp_rect.xmin < *column) {
      best = pa;
      *column = pa->disp_rect.xmin;
    }
  }
  if (best) {
    const float phi = pano_pixel_angle(re);
    re->pano_dx_pixels =
        float((re->win_width - (best->disp_rect.xmin + best->disp_rect.xmax)) / 2);
    re->pano_dx_view = (viewplane->xmax - viewplane->xmin) * re->pano_dx_pixels /
                       float(re->win_width);
    rctf plane = *viewplane;
    plane.xmin += re->pano_dx_view;
    plane.xmax += re->pano_dx_view;
    RE_view_set_window(re, &plane, re->clip_start, re->clip_end);
    const float angle = re->pano_dx_pixels * phi;
    halos_project(re, project_point_diagonal, 1, -angle);
    re->pano_sin = std::sin(angle);
    re->pano_cos = std::cos(angle);
  }
  return best;
}

void part_stats_print(RenderSession *re, RenderPart *pa)
{
  char text[96];
  const char *scene = re->scene ? re->scene->id.name + 2 : re->stats.scene_name;
  std::snprintf(text, sizeof(text), "%s, Part %d-%d", scene, int(pa->order),
                re->stats.part_count);
  re->stats.info_text = text;
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  re->stats.info_text = nullptr;
}

RenderResult *part_full_sample_results_new(RenderSession *re, ListBase *lb, rcti *rect, int crop)
{
  const int count = re->sample_count ? re->sample_count : 1;
  for (int i = 0; i < count; i++) {
    RenderResult *rr = render_result_new(re, rect, crop, 0);
    if (!rr) {
      break;
    }
    rr->sample_index = short(i);
    QVI_list_push_back(lb, rr);
  }
  return static_cast<RenderResult *>(lb->first);
}

RenderResult *session_full_sample_results_new(RenderSession *re)
{
  for (int i = 0; i < re->sample_count; i++) {
    RenderResult *rr = render_result_new(re, &re->disp_rect, 0, 1);
    if (!rr) {
      break;
    }
    rr->sample_index = short(i);
    QVI_list_push_back(&re->full_results, rr);
  }
  return static_cast<RenderResult *>(re->full_results.first);
}

int part_progress_polls = 20;

/* The display callback draws into one picture (and may draw dither noise from one generator):
 * the loop and the part threads showing their own rows take turns. */
static std::mutex part_display_mutex;

static void part_display(RenderSession *re, RenderResult *rr, rcti *rect)
{
  std::lock_guard<std::mutex> lock(part_display_mutex);
  re->on_display_update(re->display_update_handle, rr, rect);
}

/* A running part's result, its rows and drawn_rect are written by its thread alone; only that
 * thread reads them while it runs, so the loop asks for the display instead of reading them. */
void part_progress_show(RenderPart *pa)
{
  if (!pa->show_rows.load(std::memory_order_relaxed) ||
      !pa->show_rows.exchange(0, std::memory_order_relaxed)) {
    return;
  }
  RenderSession *re = render_active;
  if (pa->result && render_display_update_enabled(re) && re->on_display_update) {
    part_display(re, pa->result, &pa->result->drawn_rect);
  }
}

/* The loop's 50 ms poll ends early when a part is handed over, so a free slot is refilled at
 * once instead of at the next poll. */
static std::mutex part_done_mutex;
static std::condition_variable part_done_cv;
static unsigned part_done_count = 0;

static void part_done_notify()
{
  {
    std::lock_guard<std::mutex> lock(part_done_mutex);
    part_done_count++;
  }
  part_done_cv.notify_all();
}

/* One poll: 50 ms or until a part is handed over after the last poll. */
static void part_loop_poll(unsigned &seen)
{
  std::unique_lock<std::mutex> lock(part_done_mutex);
  part_done_cv.wait_for(lock, std::chrono::milliseconds(50),
                        [&] { return part_done_count != seen; });
  seen = part_done_count;
}

static void *part_thread_main(void *data)
{
  RenderPart *pa = static_cast<RenderPart *>(data);
  RenderSession *re = render_active;
  const bool full_sample = (re->settings.scemode & R_FULL_SAMPLE) && !re->sss_points;
  if (!re->test_break(re->test_break_handle)) {
    if (full_sample) {
      pa->result = part_full_sample_results_new(re, &pa->full_results, &pa->disp_rect, pa->crop);
    }
    else {
      pa->result = render_result_new(re, &pa->disp_rect, pa->crop, 0);
    }
    if (pa->result) {
      if (re->sss_points) {
        scatter_tile(pa);
      }
      else {
        render_part_shade(pa);
      }
    }
  }
  if (pa->result) {
    RenderResult *whole = re->result;
    if (whole && whole->exr_handle) {
      RenderResult *file = whole;
      for (RenderResult *rr = pa->result; rr && file; rr = rr->next, file = file->next) {
        render_result_tile_save(file, rr);
      }
    }
    else if (whole && render_display_update_enabled(re) &&
             !(re->test_break(re->test_break_handle) &&
               (re->settings.scemode & R_PREVIEWBUTS))) {
      /* The interface reads the whole result (the image editor shows it) under the read lock. */
      QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
      render_result_merge(whole, pa->result);
      QVI_rw_mutex_unlock(&re->result_lock);
    }
  }
  pa->ready.store(1, std::memory_order_release);
  part_done_notify();
  return nullptr;
}

static void part_results_free(RenderPart *pa)
{
  if (pa->full_results.first) {
    render_result_list_free(&pa->full_results,
                            static_cast<RenderResult *>(pa->full_results.first));
  }
  else {
    render_result_free(pa->result);
  }
  pa->result = nullptr;
}

static bool part_loop_result_make(RenderSession *re)
{
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  const bool keep = (re->settings.scemode & R_PREVIEWBUTS) && re->result;
  if (!keep) {
    render_result_free(re->result);
    re->result = nullptr;
    if (re->sss_points && !(re->settings.scemode & R_PREVIEWBUTS)) {
      re->result = render_result_new(re, &re->disp_rect, 0, 0);
    }
    else if (re->settings.scemode & R_FULL_SAMPLE) {
      re->result = session_full_sample_results_new(re);
    }
    else {
      re->result = render_result_new(re, &re->disp_rect, 0,
                                     (re->settings.scemode & R_EXR_TILE_FILE) != 0);
    }
  }
  QVI_rw_mutex_unlock(&re->result_lock);
  return re->result != nullptr;
}

/* A waiting part as the queue compares it: its foreseen cost and its centre. */
struct QueuedPart {
  RenderPart *pa;
  float cost;
  int cx, cy;
};

/* The parts a worker thread takes in turn, in part_find_next's order: a worker goes straight on
 * to the next part instead of ending and waiting to be started again. The waiting parts and the
 * centres of the finished ones are kept here, so a take under the lock reads one small array
 * instead of every part of the list, which the part threads are writing. */
struct PartQueue {
  std::mutex lock;
  RenderSession *re = nullptr;
  std::vector<QueuedPart> waiting; /* in the order of the list */
  long finished_cx = 0, finished_cy = 0;
  int finished = 0;
  short order = 1;
  int taken = 0;
  bool closed = false; /* set by the loop when it stops: no part is taken after */
  std::atomic<int> done{0};
};

struct PartWorker {
  PartQueue *queue;
  short index; /* the thread slot, which the part's per-thread state is chosen by */
};

static int part_centre_x(const RenderPart *pa)
{
  return (pa->disp_rect.xmin + pa->disp_rect.xmax) / 2;
}

static int part_centre_y(const RenderPart *pa)
{
  return (pa->disp_rect.ymin + pa->disp_rect.ymax) / 2;
}

static void part_queue_fill(PartQueue *queue, RenderSession *re)
{
  queue->re = re;
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
    if (pa->ready.load(std::memory_order_acquire)) {
      queue->finished_cx += part_centre_x(pa);
      queue->finished_cy += part_centre_y(pa);
      queue->finished++;
    }
    else if (part_waiting(pa)) {
      queue->waiting.push_back({pa, pa->cost, part_centre_x(pa), part_centre_y(pa)});
    }
  }
}

/* part_find_next over the queue's copy. */
static RenderPart *part_queue_take(PartQueue *queue, short thread)
{
  std::lock_guard<std::mutex> guard(queue->lock);
  if (queue->closed || render_thread_break.load(std::memory_order_acquire) ||
      queue->waiting.empty()) {
    return nullptr;
  }
  const RenderSession *re = queue->re;
  const int count = queue->finished + 1;
  const int cx = int((re->win_width / 2 + queue->finished_cx) / count);
  const int cy = int((re->win_height / 2 + queue->finished_cy) / count);
  size_t best = queue->waiting.size();
  float best_cost = 0.0f;
  long mindist = long(re->win_width) * long(re->win_height);
  for (size_t i = 0; i < queue->waiting.size(); i++) {
    const QueuedPart &q = queue->waiting[i];
    const double dx = double(cx - q.cx), dy = double(cy - q.cy);
    const long dist = long(std::sqrt(dx * dx + dy * dy));
    if (q.cost > best_cost || (q.cost == best_cost && dist < mindist)) {
      best = i;
      best_cost = q.cost;
      mindist = dist;
    }
  }
  if (best == queue->waiting.size()) {
    return nullptr;
  }
  RenderPart *pa = queue->waiting[best].pa;
  queue->waiting.erase(queue->waiting.begin() + std::ptrdiff_t(best));
  pa->order = queue->order++;
  pa->thread = thread;
  queue->taken++;
  return pa;
}

static void part_queue_finished(PartQueue *queue, const RenderPart *pa)
{
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->finished_cx += part_centre_x(pa);
    queue->finished_cy += part_centre_y(pa);
    queue->finished++;
  }
  queue->done.fetch_add(1, std::memory_order_release);
}

/* True while a part taken from the queue is not finished: it may still open rows to share. */
static bool part_queue_busy(PartQueue *queue)
{
  std::lock_guard<std::mutex> guard(queue->lock);
  return !queue->closed && !render_thread_break.load(std::memory_order_acquire) &&
         queue->taken != queue->done.load(std::memory_order_acquire);
}

/* With no part left to take, a worker shades rows of the parts still running until the last
 * of them ends. */
static void *part_worker_main(void *data)
{
  PartWorker *worker = static_cast<PartWorker *>(data);
  PartQueue *queue = worker->queue;
  for (;;) {
    if (RenderPart *pa = part_queue_take(queue, worker->index)) {
      part_thread_main(pa);
      part_queue_finished(queue, pa);
      part_rows_notify();
      continue;
    }
    if (part_rows_help(worker->index)) {
      continue;
    }
    if (!part_queue_busy(queue)) {
      break;
    }
    part_rows_wait(2000);
  }
  return nullptr;
}

/* Hands finished parts to the display and statistics and frees their results; true while a part
 * is still to be rendered. */
static bool part_loop_collect(RenderSession *re, int &idle, ListBase *threads)
{
  bool rendering = false, shown = false;
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
    if (pa->ready.load(std::memory_order_acquire)) {
      if (threads) {
        QVI_threads_remove(threads, pa);
      }
      if (pa->result) {
        if (render_display_update_enabled(re) && re->on_display_update) {
          part_display(re, pa->result, nullptr);
          shown = true;
        }
        part_stats_print(re, pa);
        part_results_free(pa);
        re->stats.parts_done++;
      }
    }
    else {
      rendering = true;
      if (idle > part_progress_polls && render_display_update_enabled(re) &&
          re->on_display_update) {
        pa->show_rows.store(1, std::memory_order_relaxed);
        shown = true;
      }
    }
  }
  if (shown) {
    idle = 0;
  }
  return rendering;
}

/* Panorama: slices of parts one after the other, the view turned between them, so each part is
 * started from here when a thread slot is free. */
static void part_loop_panorama(RenderSession *re, ListBase *threads, int nthreads,
                               const rctf &viewplane, RE_TestBreakCallback test_break,
                               void *test_break_handle)
{
  int column = 0;
  RenderPart *next = pano_slice_find_next(re, &column, &viewplane);
  int idle = 0;
  short order = 1;
  unsigned seen = 0;
  {
    std::lock_guard<std::mutex> lock(part_done_mutex);
    seen = part_done_count;
  }
  for (;;) {
    if (test_break(test_break_handle)) {
      part_loop_poll(seen);
    }
    else if (next && QVI_threads_available_count(threads)) {
      next->order = order++;
      idle = 0;
      next->thread = short(QVI_threads_available_index(threads));
      /* A part whose thread cannot start is rendered here: skipped, it would never be done. */
      if (!QVI_threads_insert(threads, next)) {
        part_thread_main(next);
      }
      next = part_find_next(re, column);
    }
    else if (!next) {
      if (QVI_threads_available_count(threads) == nthreads) {
        next = pano_slice_find_next(re, &column, &viewplane);
      }
      else {
        part_loop_poll(seen);
        idle++;
      }
    }
    else {
      part_loop_poll(seen);
      idle++;
    }
    const bool rendering = part_loop_collect(re, idle, threads);
    const int brk = test_break(test_break_handle);
    render_thread_break.store(brk, std::memory_order_release);
    if ((brk && QVI_threads_available_count(threads) == nthreads) || !rendering) {
      break;
    }
  }
}

/* Every other render: nthreads workers take the parts themselves; this thread shows the finished
 * ones and passes a break on. */
static void part_loop_workers(RenderSession *re, int nthreads, RE_TestBreakCallback test_break,
                              void *test_break_handle)
{
  PartQueue queue;
  part_queue_fill(&queue, re);
  /* A break asked before the start renders no part. */
  render_thread_break.store(test_break(test_break_handle), std::memory_order_release);
  PartWorker workers[RE_MAX_THREADS];
  ListBase threads = {nullptr, nullptr};
  QVI_threads_init(&threads, part_worker_main, nthreads);
  int started = 0;
  for (int i = 0; i < nthreads; i++) {
    workers[i] = PartWorker{&queue, short(i)};
    started += QVI_threads_insert(&threads, &workers[i]) ? 1 : 0;
  }
  if (started == 0) {
    /* No thread could start: the parts are rendered here. */
    part_worker_main(&workers[0]);
  }
  unsigned seen = 0;
  {
    std::lock_guard<std::mutex> lock(part_done_mutex);
    seen = part_done_count;
  }
  int idle = 0;
  for (;;) {
    part_loop_poll(seen);
    idle++;
    const bool rendering = part_loop_collect(re, idle, nullptr);
    const int brk = test_break(test_break_handle);
    render_thread_break.store(brk, std::memory_order_release);
    bool stop = !rendering;
    if (brk) {
      std::lock_guard<std::mutex> guard(queue.lock);
      stop = stop || queue.taken == queue.done.load(std::memory_order_acquire);
      if (stop) {
        queue.closed = true;
      }
    }
    if (stop) {
      break;
    }
  }
  {
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.closed = true;
  }
  QVI_threads_end(&threads);
  /* Parts finished between the last look and the workers' end. */
  part_loop_collect(re, idle, nullptr);
}

void RE_render_parts(RenderSession *re)
{
  const rctf viewplane = re->view_plane;
  if (!part_loop_result_make(re)) {
    return;
  }
  render_parts_init(re);

  if (re->result->exr_handle) {
    for (RenderResult *rr = re->result; rr; rr = rr->next) {
      char path[1024];
      if (render_result_temp_name(re, path, int(sizeof(path)), rr->sample_index, nullptr)) {
        std::printf("write exr tmp file, %dx%d, %s\n", rr->resolution_x, rr->resolution_y,
                    path);
      }
      render_result_exr_file_begin(re, rr);
    }
  }

  /* The database's faces projected once and handed to the parts they touch; the buffers of
   * finished parts go to the next ones. */
  zbuf_bins_build(re);
  render_buffers_keep_begin();

  const int nthreads = std::clamp(int(re->settings.threads), 1, RE_MAX_THREADS);

  /* Part threads answer the test-break from the flag the loop below sets; the loop itself asks
   * the session's own callback. */
  render_session_activate(re);
  const RE_TestBreakCallback test_break = re->test_break;
  void *const test_break_handle = re->test_break_handle;
  re->test_break = part_test_break;
  re->test_break_handle = nullptr;

  if (re->settings.mode & R_PANORAMA) {
    ListBase threads = {nullptr, nullptr};
    QVI_threads_init(&threads, part_thread_main, nthreads);
    part_loop_panorama(re, &threads, nthreads, viewplane, test_break, test_break_handle);
    render_thread_break.store(0, std::memory_order_release);
    QVI_threads_end(&threads);
  }
  else {
    part_loop_workers(re, nthreads, test_break, test_break_handle);
    render_thread_break.store(0, std::memory_order_release);
  }

  if (re->result->exr_handle) {
    QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
    render_result_empty_tiles_save(re);
    for (RenderResult *rr = re->result; rr; rr = rr->next) {
      if (rr->exr_handle) {
        IMB_exr_handle_free(rr->exr_handle);
      }
      rr->exr_handle = nullptr;
    }
    if (re->full_results.first) {
      render_result_list_free(&re->full_results, re->result);
    }
    else {
      render_result_free(re->result);
    }
    re->result = nullptr;
    QVI_rw_mutex_unlock(&re->result_lock);
    render_result_read_temp(re, 0);
  }

  re->test_break = test_break;
  re->test_break_handle = test_break_handle;
  render_parts_free(re);
  render_buffers_keep_end();
  re->view_plane = viewplane;
}
