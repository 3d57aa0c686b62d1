/* Rows of a part's shading that render threads with no part left to take shade beside the
 * part's own thread. The costliest parts are started first, but one of them can still run long
 * after every other thread has finished (on a loaded machine, or when a few parts hold most of
 * the frame's work); its rows then spread over the idle threads. Each row is shaded by one
 * thread with that thread's own state, and the part's thread adds the rows' samples into the
 * result in the order of one thread alone, so the image stays the same. */
#pragma once

#include <atomic>

struct PartRowJob {
  /* Per-thread state for a thread that joins (its thread slot; null: it takes no row),
   * shading a row with it, and its end. */
  void *(*thread_begin)(PartRowJob *job, int thread);
  void (*shade_row)(PartRowJob *job, void *state, int row);
  void (*thread_end)(PartRowJob *job, void *state);
  int rows;
  std::atomic<int> next{0};    /* the next row to take */
  std::atomic<int> helpers{0}; /* threads other than the owner inside the job */
  PartRowJob *published_next = nullptr;
};

/* Opens the job to idle render threads. */
void part_rows_publish(PartRowJob *job);
/* Shades rows of the job on the owner's thread (owner_state) until none is left, takes the job
 * out of reach of other threads and returns when every row is shaded. */
void part_rows_run(PartRowJob *job, void *owner_state);
/* Takes rows of the published job with the most left, as thread, until none is left; false
 * when no job has rows left. */
bool part_rows_help(int thread);
/* Waits until a job is published or at most timeout_us microseconds. */
void part_rows_wait(int timeout_us);
/* Wakes the threads waiting in part_rows_wait (a part ended). */
void part_rows_notify();
