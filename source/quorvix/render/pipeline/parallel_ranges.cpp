/* Ranges of set-up work on threads kept for it. Starting a thread list for each call cost more
 * than the work: binning the bunny's faces took 2.7 ms on 15 threads against 2.2 ms on one,
 * the driving thread starting the other fourteen one after the other. The threads are started
 * once, when a call first needs them, and wait for the next call between calls. */

#include "parallel_ranges.h"

#include "RE_render_types.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{

struct RangePool {
  std::mutex dispatch; /* one call at a time uses the threads; another runs alone */
  std::mutex lock;
  std::condition_variable wake, idle;
  std::vector<std::thread> threads; /* under dispatch */
  bool quit = false;                /* under lock: the threads end */
  unsigned generation = 0;
  int active = 0; /* pool threads inside the current call */
  /* The current call. */
  const std::function<void(size_t, size_t)> *fn = nullptr;
  size_t count = 0, ranges = 0;
  std::atomic<size_t> next{0};
  size_t finished = 0; /* under lock */
  pid_t pid = 0;        /* the process whose pool it is */
  RangePool *parents = nullptr;
};

RangePool &pool()
{
  /* Never destroyed: a thread still waiting on it at exit (a stop left out) finds it there. A
   * forked child has none of its parent's threads (joining one would never return) and finds
   * held whatever lock one of them held at the fork: it makes a pool of its own, keeping the
   * parent's untouched. */
  static std::atomic<RangePool *> current{nullptr};
  const pid_t pid = getpid();
  RangePool *p = current.load(std::memory_order_acquire);
  while (!p || p->pid != pid) {
    RangePool *made = new RangePool;
    made->pid = pid;
    made->parents = p;
    if (current.compare_exchange_strong(p, made, std::memory_order_acq_rel)) {
      return *made;
    }
    delete made;
  }
  return *p;
}

/* Runs ranges of the current call until none is left; the number run. */
size_t ranges_take(RangePool &p)
{
  size_t run = 0;
  for (size_t i = p.next.fetch_add(1); i < p.ranges; i = p.next.fetch_add(1)) {
    (*p.fn)(p.count * i / p.ranges, p.count * (i + 1) / p.ranges);
    run++;
  }
  return run;
}

void pool_thread_main(RangePool *p)
{
  unsigned seen = 0;
  std::unique_lock<std::mutex> guard(p->lock);
  for (;;) {
    p->wake.wait(guard, [&] { return p->generation != seen || p->quit; });
    if (p->quit) {
      return;
    }
    seen = p->generation;
    p->active++;
    guard.unlock();
    const size_t run = ranges_take(*p);
    guard.lock();
    p->finished += run;
    p->active--;
    p->idle.notify_all();
  }
}

/* Up to want pool threads; false when none can be had. */
bool pool_threads_ensure(RangePool &p, int want)
{
  while (int(p.threads.size()) < want) {
    try {
      p.threads.emplace_back(pool_thread_main, &p);
    }
    catch (const std::system_error &) {
      break;
    }
  }
  return !p.threads.empty();
}

}  // namespace

void render_parallel_ranges(int threads, size_t count, size_t min_range,
                            const std::function<void(size_t begin, size_t end)> &fn)
{
  if (count == 0) {
    return;
  }
  const size_t most = std::max<size_t>(count / std::max<size_t>(min_range, 1), 1);
  const size_t ranges = std::min<size_t>(size_t(std::clamp(threads, 1, RE_MAX_THREADS)), most);
  RangePool &p = pool();
  std::unique_lock<std::mutex> dispatch(p.dispatch, std::try_to_lock);
  if (ranges <= 1 || !dispatch.owns_lock() || !pool_threads_ensure(p, int(ranges) - 1)) {
    for (size_t i = 0; i < ranges; i++) {
      fn(count * i / ranges, count * (i + 1) / ranges);
    }
    return;
  }
  {
    std::unique_lock<std::mutex> guard(p.lock);
    /* Threads still inside the last call only look for ranges left of it. */
    p.idle.wait(guard, [&] { return p.active == 0; });
    p.fn = &fn;
    p.count = count;
    p.ranges = ranges;
    p.next = 0;
    p.finished = 0;
    p.generation++;
  }
  p.wake.notify_all();
  const size_t run = ranges_take(p);
  std::unique_lock<std::mutex> guard(p.lock);
  p.finished += run;
  p.idle.wait(guard, [&] { return p.finished == p.ranges; });
}

void render_parallel_ranges_stop()
{
  RangePool &p = pool();
  /* Waits for a call still running; the stopped threads are between calls. */
  std::lock_guard<std::mutex> dispatch(p.dispatch);
  {
    std::lock_guard<std::mutex> guard(p.lock);
    p.quit = true;
  }
  p.wake.notify_all();
  for (std::thread &thread : p.threads) {
    thread.join();
  }
  p.threads.clear();
  std::lock_guard<std::mutex> guard(p.lock);
  p.quit = false;
}
