/* Background jobs: launching with the conflict check, the timer poll that updates, ends and
 * relaunches them, and ending them. */

#include "WM_jobs_api.h"
#include "HOOK_registry.h"
#include "WM_event_types.h"
#include "WM_hooks.h"
#include "WM_notifier_api.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_session.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <new>

// Keeps one job per owner in the window manager's list and runs its work on a thread. A caller
// gets the job, gives it data, callbacks and timing, then launches it. Launching moves the pending
// data into the run slot, so new data can queue while an old run winds down. The thread only calls
// start_cb and talks back through flags; the timer poll reads them, runs the update and end
// callbacks, and then frees or relaunches the job. Killing a job waits for its thread before
// anything is freed.
wmWorkerJob *WM_job_get_for_owner(wmWindowManager *wm, wmWindow *win, void *owner, int flags)
{
  for (auto *job = static_cast<wmWorkerJob *>(wm->jobs.first); job; job = job->next) {
    // An existing job comes back with the window and flags it was created with; win and flags
    // count only for a new one.
    if (job->owner == owner) {
      return job;
    }
  }
  void *memory = MEM_alloc_block_zeroed(sizeof(wmWorkerJob), "new job");
  auto *job = new (memory) wmWorkerJob();
  job->window = win;
  job->owner = owner;
  job->job_flags = flags;
  QVI_list_push_back(&wm->jobs, job);
  return job;
}

int WM_job_is_running_for_owner(wmWindowManager *wm, void *owner)
{
  for (auto *job = static_cast<wmWorkerJob *>(wm->jobs.first); job; job = job->next) {
    if (job->owner == owner && job->running) {
      return 1;
    }
  }
  return 0;
}

static void wm_job_data_free(void **data, wmJobDataFunc *free)
{
  if (*data && *free) {
    (*free)(*data);
  }
  *data = nullptr;
  *free = nullptr;
}

// Replaces data still waiting to run, freeing the old block unless it is the same pointer. A run
// in progress keeps its own run_data and is asked to stop, so that the poll can start over with
// the new data.
void WM_job_set_data(wmWorkerJob *job, void *data, wmJobDataFunc free)
{
  if (job->pending_data != data) {
    wm_job_data_free(&job->pending_data, &job->pending_free);
  }
  job->pending_data = data;
  job->pending_free = free;
  if (job->running) {
    job->stop_request = 1;
  }
}

void WM_job_set_timing(wmWorkerJob *job, double interval, unsigned int update_note,
                       unsigned int end_note)
{
  // The interval is read when WM_job_launch adds the timer, so changing it while a timer exists
  // does not alter that timer.
  job->interval = interval;
  job->update_note = update_note;
  job->end_note = end_note;
}

void WM_job_set_callbacks(wmWorkerJob *job, wmJobStartFunc start, wmJobDataFunc init,
                          wmJobDataFunc update, wmJobDataFunc end)
{
  job->start_cb = start;
  job->init_cb = init;
  job->update_cb = update;
  job->end_cb = end;
}

// Sets suspended when a running job stands in the way. With WM_JOB_EXCL_RENDER the other job must
// carry that flag too, whatever its start function; without it, two jobs clash when they share
// start_cb.
static void wm_job_conflict_check(wmWindowManager *wm, wmWorkerJob *job)
{
  job->suspended = 0;
  for (auto *other = static_cast<wmWorkerJob *>(wm->jobs.first); other; other = other->next) {
    if (other == job || !other->running) {
      continue;
    }
    const bool conflict = (job->job_flags & WM_JOB_EXCL_RENDER) ?
                              (other->job_flags & WM_JOB_EXCL_RENDER) != 0 :
                              other->start_cb == job->start_cb;
    if (!conflict) {
      continue;
    }
    job->suspended = 1;
    // Priority does not let the job start at once: it asks the other to stop, stays suspended and
    // is tried again by the timer poll.
    if (job->job_flags & WM_JOB_PRIORITY) {
      other->stop_request = 1;
    }
  }
}

static void *wm_job_thread_body(void *data)
{
  auto *job = static_cast<wmWorkerJob *>(data);
  job->start_cb(job->run_data, &job->stop_request, &job->update_request);
  // Set last, because the poll and the join take it to mean that start_cb no longer uses run_data.
  job->ready = 1;
  return nullptr;
}

static void wm_job_start(wmWorkerJob *job)
{
  job->running = 1;
  // Ownership moves to the run slot, leaving the pending slot empty for a WM_job_set_data call
  // made during the run.
  job->run_data = job->pending_data;
  job->run_free = job->pending_free;
  job->pending_data = nullptr;
  job->pending_free = nullptr;
  // init_cb runs on the launching thread, before the worker exists.
  if (job->init_cb) {
    job->init_cb(job->run_data);
  }
  job->stop_request = 0;
  job->ready = 0;
  QVI_threads_init(&job->threads, wm_job_thread_body, 1);
  /* A thread that could not start (reported by the thread pool) ends its run at the next poll
   * instead of leaving the job running for ever. */
  if (!QVI_threads_insert(&job->threads, job)) {
    job->ready = 1;
  }
}

void WM_job_launch(wmWindowManager *wm, wmWorkerJob *job)
{
  if (job->running) {
    // The old run is only asked to stop; the poll launches the pending data once that run has
    // ended.
    job->stop_request = 1;
    return;
  }
  if (!job->pending_data || !job->start_cb) {
    printf("job fails, not initialized\n");
    return;
  }
  wm_job_conflict_check(wm, job);
  if (!job->suspended) {
    wm_job_start(job);
  }
  // Added for a suspended job too, since the timer poll is what retries it. A relaunch keeps the
  // timer it has.
  if (!job->timer) {
    job->timer = WM_window_timer_add(wm, job->window, WM_TIMER_JOBS, job->interval);
  }
}

/* A stop is a request the thread honours when it next looks; a thread that takes long is
 * reported once, and still waited for, since its data is freed next. */
static void wm_job_thread_join(wmWorkerJob *job)
{
  const double start = QVI_time_now_seconds();
  bool reported = false;
  while (!job->ready) {
    if (!reported && QVI_time_now_seconds() - start > WM_JOB_STOP_REPORT_SECONDS) {
      fprintf(stderr, "background job %p: no stop after %.0f seconds, still waiting\n",
              job->owner, WM_JOB_STOP_REPORT_SECONDS);
      reported = true;
    }
    QVI_sleep_ms(1);
  }
  QVI_threads_end(&job->threads);
}

static void wm_job_free(wmWindowManager *wm, wmWorkerJob *job)
{
  QVI_list_unlink(&wm->jobs, job);
  job->~wmWorkerJob();
  MEM_free_block(job);
}

// Ends a job in a fixed order: stop and join the thread, run end_cb while run_data still exists,
// remove the timer, free both data slots, then free the job itself.
static void wm_job_kill(wmWindowManager *wm, wmWorkerJob *job)
{
  if (job->running) {
    job->stop_request = 1;
    wm_job_thread_join(job);
    if (job->end_cb) {
      job->end_cb(job->run_data);
    }
    job->running = 0;
  }
  if (job->timer) {
    WM_window_timer_remove(wm, job->window, job->timer);
    job->timer = nullptr;
  }
  wm_job_data_free(&job->pending_data, &job->pending_free);
  wm_job_data_free(&job->run_data, &job->run_free);
  wm_job_free(wm, job);
}

void WM_job_stop_for_owner(wmWindowManager *wm, void *owner)
{
  for (auto *job = static_cast<wmWorkerJob *>(wm->jobs.first); job; job = job->next) {
    if (job->owner == owner && job->running) {
      job->stop_request = 1;
    }
  }
}

void WM_job_end_for_owner(wmWindowManager *wm, void *owner)
{
  for (auto *job = static_cast<wmWorkerJob *>(wm->jobs.first); job; job = job->next) {
    if (job->owner == owner) {
      wm_job_kill(wm, job);
      // The job's memory is gone, so the loop must not go on to read job->next.
      return;
    }
  }
}

void WM_jobs_end_all(wmWindowManager *wm)
{
  // The head is read afresh each time because wm_job_kill unlinks it.
  while (auto *job = static_cast<wmWorkerJob *>(wm->jobs.first)) {
    wm_job_kill(wm, job);
  }
}

void wm_job_kill_for_timer(wmWindowManager *wm, wmTimer *timer)
{
  for (auto *job = static_cast<wmWorkerJob *>(wm->jobs.first); job; job = job->next) {
    if (job->timer == timer) {
      wm_job_kill(wm, job);
      return;
    }
  }
}

static void wm_job_notifier(bContext *C, unsigned int note)
{
  if (note) {
    WM_notifier_add(C, note, nullptr);
  }
}

void wm_jobs_timer_fire(bContext *C, wmWindowManager *wm, wmTimer *timer)
{
  for (wmWorkerJob *job = static_cast<wmWorkerJob *>(wm->jobs.first), *next; job; job = next) {
    // Taken beforehand because the job may be freed below.
    next = job->next;
    if (job->timer != timer) {
      continue;
    }
    // Without a thread there is nothing to collect; a suspended job gets another conflict check
    // through WM_job_launch.
    if (!job->threads.first) {
      if (job->suspended) {
        WM_job_launch(wm, job);
      }
      continue;
    }
    if (!job->update_request && !job->ready) {
      continue;
    }
    // Also runs on the last poll, when only ready is set, so the final state is passed on before
    // end_cb.
    if (job->update_cb) {
      job->update_cb(job->run_data);
    }
    wm_job_notifier(C, job->update_note);
    job->update_request = 0;
    if (!job->ready) {
      continue;
    }
    if (job->end_cb) {
      job->end_cb(job->run_data);
    }
    wm_job_data_free(&job->run_data, &job->run_free);
    // Cleared before the relaunch below, or WM_job_launch would take the job as still running and
    // merely request a stop.
    job->running = 0;
    QVI_threads_end(&job->threads);
    wm_job_notifier(C, job->end_note);
    if (!job->pending_data) {
      WM_window_timer_remove(wm, job->window, job->timer);
      job->timer = nullptr;
      wm_job_free(wm, job);
    }
    else {
      WM_job_launch(wm, job);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Hooks                                                                   */

static void wm_hook_jobs_kill_all(wmWindowManager *wm)
{
  if (wm) {
    WM_jobs_end_all(wm);
  }
}

void wm_jobs_hooks_install(void)
{
  HOOK_SET(QKE_session_hooks, jobs_kill_all, wm_hook_jobs_kill_all);
}
