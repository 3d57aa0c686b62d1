/* What the thread lists take from the task pool: a job runs on an idle worker, or on a new one
 * when every worker is busy, so a job inserted into a thread list starts at once as before. */
#pragma once

#include "QVI_threads.h"

struct QVI_TaskJob {
  QVI_ThreadFunc func;
  void *data;
  int done; /* set by the worker, read through std::atomic_ref */
  int _pad;
};

/* Hands job to a worker; 0 when it runs, else the error of starting a thread for it. */
int qvi_task_job_start(QVI_TaskJob *job);
/* Waits until the job's function has returned. */
void qvi_task_job_join(QVI_TaskJob *job);

/* Counts a user of the allocator lock, as a live thread list is counted (threads_posix.cpp). */
void qvi_thread_levels_add(int delta);
