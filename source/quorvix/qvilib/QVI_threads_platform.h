/* Platform calls of the POSIX thread layer that its tests replace: watching the
 * allocator hand-over and making a thread start fail cannot be done from outside.
 * All default to the real calls; nothing but tests assigns them. */
#pragma once

#include <pthread.h>

struct QVI_ThreadsPlatform {
  int (*thread_create)(pthread_t *thread, const pthread_attr_t *attr, void *(*func)(void *),
                       void *arg);
  void (*set_lock_callbacks)(void (*lock)(void), void (*unlock)(void));
  /* 1: a job goes to an idle worker of the task pool when there is one; 0: every job starts a
   * worker of its own through thread_create, so a test can make the start fail. */
  int reuse_workers;
};

extern QVI_ThreadsPlatform qvi_threads_platform;
