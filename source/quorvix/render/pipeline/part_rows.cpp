/*
 * Lets idle threads share the rows of published jobs: the owner publishes a job and runs it, while
 * helpers pick a job, join and take rows. The mutex guards the job list and serial, atomic
 * counters hand out rows and track helpers, and the owner returns only once no helper is inside.
 */
#include "part_rows.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

std::mutex published_lock;
std::condition_variable published_cv;
PartRowJob *published = nullptr;
unsigned published_serial = 0;

void job_unpublish(PartRowJob *job)
{
  std::lock_guard<std::mutex> guard(published_lock);
  for (PartRowJob **p = &published; *p; p = &(*p)->published_next) {
    if (*p == job) {
      *p = job->published_next;
      break;
    }
  }
  job->published_next = nullptr;
}

/* A thread without its state (no memory) takes no row, so every row taken is shaded. */
void job_rows_take(PartRowJob *job, void *&state, int thread)
{
  if (!state) {
    if (job->next.load(std::memory_order_relaxed) >= job->rows) {
      return;
    }
    state = job->thread_begin(job, thread);
    if (!state) {
      return;
    }
  }
  // Each thread's last fetch_add overshoots: with 10 rows and three threads, next can end at 13.
  for (int row = job->next.fetch_add(1, std::memory_order_relaxed); row < job->rows;
       row = job->next.fetch_add(1, std::memory_order_relaxed)) {
    job->shade_row(job, state, row);
  }
}

} // namespace

void part_rows_publish(PartRowJob *job)
{
  {
    std::lock_guard<std::mutex> guard(published_lock);
    job->published_next = published;
    published = job;
    published_serial++;
  }
  published_cv.notify_all();
}

void part_rows_run(PartRowJob *job, void *owner_state)
{
  job_rows_take(job, owner_state, -1);
  // Must precede the wait: once unlisted, the job gains no new helpers, so the count can only
  // fall.
  job_unpublish(job);
  /* The rows others took are theirs until they leave; a row is a few milliseconds at most. */
  while (job->helpers.load(std::memory_order_acquire) != 0) {
    std::this_thread::yield();
  }
}

bool part_rows_help(int thread)
{
  PartRowJob *job = nullptr;
  {
    std::lock_guard<std::mutex> guard(published_lock);
    int most = 0;
    for (PartRowJob *j = published; j; j = j->published_next) {
      const int left = j->rows - j->next.load(std::memory_order_relaxed);
      // A job at 13 of 10 rows has -3 left and is passed over, as most starts at 0.
      if (left > most) {
        most = left;
        job = j;
      }
    }
    if (!job) {
      return false;
    }
    // Counted under the lock, so the owner cannot unlist the job and see zero helpers between its
    // choice and this join.
    job->helpers.fetch_add(1, std::memory_order_relaxed);
  }
  void *state = nullptr;
  job_rows_take(job, state, thread);
  if (state) {
    job->thread_end(job, state);
  }
  /* The last touch of the job: its owner may free it from here on. */
  job->helpers.fetch_sub(1, std::memory_order_release);
  return true;
}

void part_rows_wait(int timeout_us)
{
  std::unique_lock<std::mutex> lock(published_lock);
  const unsigned seen = published_serial;
  published_cv.wait_for(lock, std::chrono::microseconds(timeout_us),
                        [&] { return published_serial != seen; });
}

void part_rows_notify()
{
  {
    std::lock_guard<std::mutex> guard(published_lock);
    // Without a new serial, woken waiters would find their predicate false and sleep again.
    published_serial++;
  }
  published_cv.notify_all();
}
