/* A small pool for the cloth solver: it splits loops of a few thousand indices many times a
 * frame, so a dispatch must cost microseconds. Workers spin briefly for the next loop and then
 * sleep; ranges are claimed one at a time, so a worker the system does not run holds up no more
 * than the range it took. */
#include "cloth_parallel.h"

#include "QVI_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

/* The machine is shared with the rest of the program; a sheet of a few thousand vertices gains
 * little past four. */
constexpr unsigned MAX_THREADS = 4;
/* About a millisecond of yielding: enough to bridge the gaps within a frame, short enough that
 * idle workers do not burn the time between frames. */
constexpr int SPIN_ROUNDS = 2000;

/* One loop, on the dispatching thread's stack while it runs. */
struct Job {
  void (*fn)(void *, unsigned, unsigned);
  void *data;
  unsigned n, grain, ranges, generation;
  std::atomic<unsigned> next{0}, done{0};

  void run_ranges()
  {
    for (unsigned r = next.fetch_add(1); r < ranges; r = next.fetch_add(1)) {
      const unsigned begin = r * grain;
      fn(data, begin, std::min(n, begin + grain));
      done.fetch_add(1, std::memory_order_release);
    }
  }
};

struct Pool {
  std::mutex mutex;
  std::condition_variable wake;
  /* A worker counts itself busy before it reads the job and stays so while it uses it; the
   * dispatcher clears the job and waits for no busy worker before the job goes away. */
  std::atomic<Job *> job{nullptr};
  std::atomic<unsigned> busy{0};
  std::atomic<unsigned> sleepers{0};
  unsigned generation = 0;
  std::mutex dispatch;
  unsigned threads = 1;
  std::atomic<bool> serial{false};

  /* The generation of the last job published; a worker reads the job itself only while busy. */
  std::atomic<unsigned> published{0};

  void worker()
  {
    unsigned seen = 0;
    for (;;) {
      for (int spins = 0; spins < SPIN_ROUNDS && published.load() == seen; spins++) {
        std::this_thread::yield();
      }
      if (published.load() == seen) {
        std::unique_lock<std::mutex> lock(mutex);
        sleepers.fetch_add(1);
        wake.wait(lock, [&] { return published.load() != seen; });
        sleepers.fetch_sub(1);
      }
      const unsigned wanted = published.load();
      busy.fetch_add(1);
      Job *j = job.load();
      if (j && j->generation == wanted) {
        j->run_ranges();
      }
      busy.fetch_sub(1);
      /* A job gone already or replaced: the next round picks up whatever is current. */
      seen = wanted;
    }
  }

  Pool()
  {
    /* The cores this process may run on: a worker pinned beside the caller only takes turns. */
    const unsigned want = std::min(MAX_THREADS, unsigned(QVI_threads_cpu_count()));
    for (unsigned i = 1; i < want; i++) {
      try {
        std::thread(&Pool::worker, this).detach();
        threads++;
      } catch (...) {
        break;
      }
    }
  }
};

/* Workers outlive every caller: the pool is never destroyed. */
Pool &pool()
{
  static Pool *p = new Pool();
  return *p;
}

}  // namespace

unsigned int cloth_parallel_threads(void)
{
  return pool().threads;
}

void cloth_parallel_serial(int serial)
{
  pool().serial.store(serial != 0);
}

bool cloth_parallel_single(void)
{
  Pool &p = pool();
  return p.threads == 1 || p.serial.load();
}

void cloth_parallel_for(unsigned int n, unsigned int grain,
                        void (*fn)(void *data, unsigned int begin, unsigned int end), void *data)
{
  grain = std::max(grain, 1u);
  Pool &p = pool();
  if (n <= grain || p.threads == 1 || p.serial.load() || !p.dispatch.try_lock()) {
    for (unsigned begin = 0; begin < n; begin += grain) {
      fn(data, begin, std::min(n, begin + grain));
    }
    return;
  }
  Job j;
  j.fn = fn;
  j.data = data;
  j.n = n;
  j.grain = grain;
  j.ranges = (n + grain - 1) / grain;
  /* Never 0, the generation a new worker has seen. */
  p.generation = p.generation + 1 == 0 ? 1 : p.generation + 1;
  j.generation = p.generation;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.job.store(&j);
    p.published.store(j.generation);
  }
  if (p.sleepers.load() != 0) {
    p.wake.notify_all();
  }
  j.run_ranges();
  while (j.done.load(std::memory_order_acquire) != j.ranges) {
    std::this_thread::yield();
  }
  p.job.store(nullptr);
  while (p.busy.load() != 0) {
    std::this_thread::yield();
  }
  p.dispatch.unlock();
}
