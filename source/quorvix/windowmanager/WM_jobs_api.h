/* Background jobs: long work on a worker thread of its own, polled by a window timer on the
 * main thread, which runs the job's update and end callbacks and sends its notifiers. */
#pragma once

#include "listbase_types.h"

#include <atomic>

struct bContext;
struct wmTimer;
struct wmWindow;
struct wmWindowManager;

/* The thread body: polls *stop, sets *do_update when the main thread should update. */
using wmJobStartFunc = void (*)(void *data, std::atomic<short> *stop,
                                std::atomic<short> *do_update);
using wmJobDataFunc = void (*)(void *data);

/* wmWorkerJob.job_flags */
#define WM_JOB_PRIORITY 0x1  /* stops conflicting jobs when starting */
#define WM_JOB_EXCL_RENDER 0x2 /* one job of the exclusive group runs at a time */

/* One job (allocation tag "new job"), on the window manager's jobs. The flags the thread
 * shares with the main thread are atomic. */
struct wmWorkerJob {
  wmWorkerJob *next, *prev;
  wmWindow *window;
  void *pending_data;
  wmJobDataFunc pending_free;
  wmJobDataFunc init_cb;
  wmJobStartFunc start_cb;
  wmJobDataFunc update_cb;
  wmJobDataFunc end_cb;
  double interval;
  wmTimer *timer;
  unsigned int update_note, end_note;
  void *owner;
  int job_flags;
  std::atomic<short> suspended, running, ready, update_request, stop_request;
  void *run_data;
  wmJobDataFunc run_free;
  ListBase threads;
};

wmWorkerJob *WM_job_get_for_owner(wmWindowManager *wm, wmWindow *win, void *owner, int flags);
int WM_job_is_running_for_owner(wmWindowManager *wm, void *owner);
void WM_job_set_data(wmWorkerJob *job, void *data, wmJobDataFunc free);
void WM_job_set_timing(wmWorkerJob *job, double interval, unsigned int update_note,
                       unsigned int end_note);
void WM_job_set_callbacks(wmWorkerJob *job, wmJobStartFunc start, wmJobDataFunc init,
                          wmJobDataFunc update, wmJobDataFunc end);
void WM_job_launch(wmWindowManager *wm, wmWorkerJob *job);
void WM_job_stop_for_owner(wmWindowManager *wm, void *owner);
void WM_job_end_for_owner(wmWindowManager *wm, void *owner);
void WM_jobs_end_all(wmWindowManager *wm);
void wm_job_kill_for_timer(wmWindowManager *wm, wmTimer *timer);
void wm_jobs_timer_fire(bContext *C, wmWindowManager *wm, wmTimer *timer);

/* Seconds a stopped job may take before the wait for it is reported. */
#define WM_JOB_STOP_REPORT_SECONDS 5.0

/* Fills the session hooks' kill of every job. */
void wm_jobs_hooks_install(void);
