/* The process-wide task pool.
 *
 * Every worker is in one of three states: idle (spinning briefly, then asleep), holding a job
 * of a thread list, or helping a parallel loop. A job takes an idle worker by moving it from
 * idle to taken under the pool's mutex; a worker joins a loop only by moving itself from idle
 * to loop, so a job never waits behind a loop's ranges, and a loop never waits for a job.
 *
 * A loop dispatch must cost microseconds (the cloth and soft-body solvers split loops of a few
 * thousand indices many times a frame): idle workers yield for about a millisecond before they
 * sleep, and ranges are claimed one at a time, so a worker the system does not run holds up no
 * more than the range it took. */
#include "QVI_task_pool.h"

#include "QVI_threads.h"
#include "QVI_threads_platform.h"
#include "task_pool_intern.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sched.h>

namespace
{

enum WorkerState : int { IDLE = 0, TAKEN = 1, LOOP = 2 };

constexpr int SPIN_ROUNDS = 2000;

struct Pool;

struct Worker {
  Pool *pool = nullptr;
  std::atomic<int> state{TAKEN};
  std::atomic<bool> has_job{false};
  QVI_TaskJob *job = nullptr; /* written by the starter before has_job */
  Worker *next = nullptr;     /* under the pool's mutex */
  int index = 0;              /* the lowest free when started; loops use the lowest */
  bool quit = false;          /* set with has_job and no job: the worker ends */
  pthread_t thread;
};

/* One parallel loop, on its caller's stack while it runs. Participant p (the caller is 0,
 * worker i is i + 1) owns the p-th of equal runs of the ranges and takes them in order; one
 * that is done takes what is left of the others' runs. The same worker so gets the same indices
 * pass after pass, and their data stays in its cache, while a worker late or busy elsewhere holds
 * up nothing. */
struct Loop {
  struct alignas(64) Run {
    std::atomic<int> next; /* phases: counts the run's ranges taken, phase after phase */
    int first, end;
  };
  /* Per range, the phases it has finished; a line each, as the ranges of two workers meet. */
  struct alignas(64) RangeDone {
    std::atomic<int> phases;
  };
  QVI_TaskRangeFunc fn = nullptr;
  QVI_TaskPhaseFunc phase_fn = nullptr; /* set: a loop in phases */
  void *data;
  int n, grain, ranges, helpers_max;
  int phases = 0, reach = 0;
  /* Set: phase k's ranges wait for below[k] ranges below and above[k] above instead of reach. */
  const int *below = nullptr, *above = nullptr;
  RangeDone *done = nullptr;
  unsigned generation;
  Run runs[QVI_MAX_THREADS + 1];
  /* Participant p takes its own ranges; the others take them only when one they wait for is
   * long in coming (run_claimed). */
  std::atomic<bool> joined[QVI_MAX_THREADS + 1];

  void prepare()
  {
    const int participants = helpers_max + 1;
    for (int p = 0; p < participants; p++) {
      runs[p].first = int(long(ranges) * p / participants);
      runs[p].end = int(long(ranges) * (p + 1) / participants);
      runs[p].next.store(phase_fn ? 0 : runs[p].first, std::memory_order_relaxed);
      joined[p].store(p == 0, std::memory_order_relaxed);
    }
    for (int r = 0; phase_fn && r < ranges; r++) {
      done[r].phases.store(0, std::memory_order_relaxed);
    }
  }

  /* The next range of run q up to phase k, as the count of the run's ranges taken; -1 when none
   * is left. */
  int claim(int q, int k)
  {
    Run &run = runs[q];
    const int len = run.end - run.first;
    int c = run.next.load(std::memory_order_relaxed);
    while (c < (k + 1) * len) {
      if (run.next.compare_exchange_weak(c, c + 1)) {
        return c;
      }
    }
    return -1;
  }

  /* The run range r belongs to. */
  int run_of(int r) const
  {
    int q = 0;
    while (runs[q].end <= r) {
      q++;
    }
    return q;
  }

  void run_claimed(int q, int c)
  {
    const int len = runs[q].end - runs[q].first;
    const int k = c / len, r = runs[q].first + c % len;
    if (k > 0) {
      const int down = below ? std::clamp(below[k], 0, ranges) : reach;
      const int up = above ? std::clamp(above[k], 0, ranges) : reach;
      const int last = std::min(ranges - 1, r + up);
      for (int near = std::max(0, r - down); near <= last; near++) {
        for (int round = 0; done[near].phases.load(std::memory_order_acquire) < k; round++) {
          /* A wait this long: the owner of near's run is likely set aside by the system, and
           * its ranges not yet begun of the phases before are taken here, so that one thread
           * off its core holds up only the range it is in. They are of earlier phases than
           * this one, so whatever they wait for never waits for this range. */
          if (round >= kPauseRounds) {
            const int owner = run_of(near);
            const int stolen = claim(owner, k - 1);
            if (stolen >= 0) {
              run_claimed(owner, stolen);
              continue;
            }
          }
          relax(round);
        }
      }
    }
    const int begin = r * grain;
    phase_fn(data, k, begin, std::min(n, begin + grain));
    done[r].phases.store(k + 1, std::memory_order_release);
  }

  /* A participant goes through the phases in order: its own ranges of the phase, then those of
   * every run no participant has joined, so that when it moves on every range of the phase is
   * taken or belongs to a participant that goes through them itself. A range so waits only for
   * ranges that a running thread has or will take, and never for one that nobody would. */
  void run_phases(int own)
  {
    const int participants = helpers_max + 1;
    if (own >= 0) {
      joined[own].store(true);
    }
    for (int k = 0; k < phases; k++) {
      if (own >= 0) {
        for (int c = claim(own, k); c >= 0; c = claim(own, k)) {
          run_claimed(own, c);
        }
      }
      for (int q = 0; q < participants; q++) {
        if (q == own || joined[q].load()) {
          continue;
        }
        for (int c = claim(q, k); c >= 0; c = claim(q, k)) {
          run_claimed(q, c);
        }
      }
    }
  }

  /* Waits of a few hundred cycles are common between the phases: a pause first, the system
   * later. */
  static constexpr int kPauseRounds = 200;
  static void relax(int round)
  {
#if defined(__x86_64__) || defined(__i386__)
    if (round < kPauseRounds) {
      __builtin_ia32_pause();
      return;
    }
#endif
    (void)round;
    sched_yield();
  }

  /* Runs what is left of participant p's run. A run that is out is only read: every
   * participant claiming from every spent run took each run's line from its owner's cache. */
  void run_from(int p)
  {
    Run &run = runs[p];
    if (run.next.load(std::memory_order_relaxed) >= run.end) {
      return;
    }
    for (int r = run.next.fetch_add(1); r < run.end; r = run.next.fetch_add(1)) {
      const int begin = r * grain;
      fn(data, begin, std::min(n, begin + grain));
    }
  }

  /* Participant own's run first (none: -1), then the rest. */
  void run(int own)
  {
    if (phase_fn) {
      run_phases(own);
      return;
    }
    const int participants = helpers_max + 1;
    const int first = own < 0 ? 0 : own;
    for (int k = 0; k < participants; k++) {
      run_from((first + k) % participants);
    }
  }
};

struct Pool {
  std::mutex mutex;
  std::condition_variable wake, finished;
  Worker *workers = nullptr;           /* under mutex */
  int worker_count = 0;                /* under mutex */
  unsigned long long indices_used = 0; /* under mutex: bit i, a worker has index i */
  /* The processors this process may run on, asked once: loops ask for the width every call. */
  int processors = QVI_threads_cpu_count();
  unsigned generation = 0; /* under dispatch */
  std::mutex dispatch;
  /* Bit i: worker i sleeps. Only workers below a loop's helper count wait for it: the others
   * sleep instead of spinning, so a loop on two threads keeps one worker awake, not all. */
  alignas(64) std::atomic<unsigned long long> sleeping{0};
  /* The line the waiting workers read; written once a loop. */
  alignas(64) std::atomic<int> width{0}; /* helpers of the last loop published */
  std::atomic<Loop *> loop{nullptr};
  std::atomic<unsigned> published{0};
  /* Worker i is busy from before it reads the loop until it is done with it; the dispatcher
   * clears the loop and waits for no busy worker before the loop goes away. A line each: one
   * counter for all moved between every worker's cache twice a loop, one move after another. */
  struct alignas(64) Slot {
    std::atomic<int> busy{0};
  };
  Slot slots[QVI_MAX_THREADS];
  std::atomic<int> slots_used{0}; /* workers below 64 ever started: the highest index + 1 */
};

std::atomic<Pool *> current_pool{nullptr};

/* A forked child has none of its parent's workers and may find the pool's locks held: it starts
 * a pool of its own and leaves the parent's alone. */
void pool_forget_in_child()
{
  current_pool.store(nullptr);
}

Pool &pool()
{
  Pool *p = current_pool.load(std::memory_order_acquire);
  if (p) {
    return *p;
  }
  static std::once_flag atfork;
  std::call_once(atfork, [] { pthread_atfork(nullptr, nullptr, pool_forget_in_child); });
  Pool *made = new Pool;
  if (!current_pool.compare_exchange_strong(p, made, std::memory_order_acq_rel)) {
    delete made;
    return *p;
  }
  return *made;
}

void worker_run_job(Worker *w)
{
  Pool &p = *w->pool;
  QVI_TaskJob *job = w->job;
  w->job = nullptr;
  w->has_job.store(false, std::memory_order_relaxed);
  job->func(job->data);
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    std::atomic_ref<int>(job->done).store(1, std::memory_order_release);
  }
  p.finished.notify_all();
  w->state.store(IDLE, std::memory_order_release);
}

/* Whether worker w takes part in the last loop published. */
bool worker_wanted(const Pool &p, const Worker *w)
{
  return w->index < p.width.load();
}

void *worker_main(void *arg)
{
  Worker *w = static_cast<Worker *>(arg);
  Pool &p = *w->pool;
  const unsigned long long bit = w->index < 64 ? 1ull << w->index : 0;
  unsigned seen = p.published.load();
  for (;;) {
    if (w->has_job.load(std::memory_order_acquire)) {
      if (w->quit) {
        return nullptr;
      }
      worker_run_job(w);
      continue;
    }
    if (worker_wanted(p, w)) {
      for (int spins = 0; spins < SPIN_ROUNDS && !w->has_job.load(std::memory_order_acquire) &&
                          p.published.load() == seen;
           spins++) {
        sched_yield();
      }
    }
    if (!w->has_job.load(std::memory_order_acquire) &&
        (p.published.load() == seen || !worker_wanted(p, w))) {
      std::unique_lock<std::mutex> lock(p.mutex);
      p.sleeping.fetch_or(bit);
      p.wake.wait(lock, [&] {
        return w->has_job.load() || (p.published.load() != seen && worker_wanted(p, w));
      });
      p.sleeping.fetch_and(~bit);
    }
    if (w->has_job.load(std::memory_order_acquire)) {
      continue;
    }
    const unsigned wanted = p.published.load();
    int idle = IDLE;
    /* Only workers below 64 are ever wanted, and each has a slot. */
    if (w->index < QVI_MAX_THREADS && w->state.compare_exchange_strong(idle, LOOP)) {
      std::atomic<int> &busy = p.slots[w->index].busy;
      busy.store(1);
      Loop *loop = p.loop.load();
      if (loop && loop->generation == wanted) {
        loop->run(w->index < loop->helpers_max ? w->index + 1 : -1);
      }
      busy.store(0, std::memory_order_release);
      w->state.store(IDLE, std::memory_order_release);
    }
    /* A loop gone already or replaced: the next round picks up whatever is current. A worker
     * taken for a job meanwhile finds it on the next round. */
    seen = wanted;
  }
  return nullptr;
}

/* A new worker, taken for job when job is not null; the error of starting its thread. Under
 * the pool's mutex. */
int worker_start(Pool &p, QVI_TaskJob *job)
{
  int index = 0;
  while (index < 64 && ((p.indices_used >> index) & 1) != 0) {
    index++;
  }
  Worker *w = new Worker;
  w->pool = &p;
  w->index = index < 64 ? index : 64 + p.worker_count;
  w->job = job;
  w->has_job.store(job != nullptr);
  w->state.store(job ? TAKEN : IDLE);
  const int error = qvi_threads_platform.thread_create(&w->thread, nullptr, worker_main, w);
  if (error != 0) {
    delete w;
    return error;
  }
  if (index < 64) {
    p.indices_used |= 1ull << index;
    if (index < QVI_MAX_THREADS && index >= p.slots_used.load()) {
      p.slots_used.store(index + 1);
    }
  }
  w->next = p.workers;
  p.workers = w;
  p.worker_count++;
  return 0;
}

} // namespace

int QVI_task_pool_width(void)
{
  return pool().processors;
}

namespace
{

/* Runs loop (its function, data, n, grain and ranges set) on the caller and up to threads - 1
 * workers; the caller holds the pool's dispatch lock, which this releases. */
void loop_dispatch(Pool &p, Loop &loop, int threads)
{
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    /* Workers are started as loops first ask for them, and kept. */
    for (int i = p.worker_count; i < threads - 1; i++) {
      if (worker_start(p, nullptr) != 0) {
        break;
      }
    }
  }
  qvi_thread_levels_add(1);
  loop.helpers_max = std::min(threads, QVI_MAX_THREADS + 1) - 1;
  loop.prepare();
  /* Never 0, the generation a new worker has seen. */
  p.generation = p.generation + 1 == 0 ? 1 : p.generation + 1;
  loop.generation = p.generation;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.loop.store(&loop);
    p.width.store(loop.helpers_max);
    p.published.store(loop.generation);
  }
  const unsigned long long wanted = loop.helpers_max >= 64 ? ~0ull : (1ull << loop.helpers_max) - 1;
  if ((p.sleeping.load() & wanted) != 0) {
    p.wake.notify_all();
  }
  /* Every range is claimed once the caller is through; the workers' are done once they are not
   * busy. */
  loop.run(0);
  p.loop.store(nullptr);
  const int slots = p.slots_used.load();
  for (int i = 0; i < slots; i++) {
    /* In one order with the worker's busy store and its read of the loop. */
    while (p.slots[i].busy.load() != 0) {
      sched_yield();
    }
  }
  qvi_thread_levels_add(-1);
  p.dispatch.unlock();
}

} // namespace

void QVI_task_parallel_range(int n, int grain, int threads, QVI_TaskRangeFunc fn, void *data)
{
  if (n <= 0) {
    return;
  }
  grain = std::max(grain, 1);
  const int ranges = (n - 1) / grain + 1;
  threads = std::min(threads, ranges);
  Pool &p = pool();
  if (threads <= 1 || !p.dispatch.try_lock()) {
    for (int begin = 0; begin < n; begin += grain) {
      fn(data, begin, std::min(n, begin + grain));
    }
    return;
  }
  Loop loop;
  loop.fn = fn;
  loop.data = data;
  loop.n = n;
  loop.grain = grain;
  loop.ranges = ranges;
  loop_dispatch(p, loop, threads);
}

namespace
{

void parallel_phases(int n, int grain, int phases, int reach, const int *below, const int *above,
                     int threads, QVI_TaskPhaseFunc fn, void *data)
{
  if (n <= 0 || phases <= 0) {
    return;
  }
  grain = std::max(grain, 1);
  const int ranges = (n - 1) / grain + 1;
  threads = std::min(threads, ranges);
  /* The ranges' marks live on this stack; longer loops wait for each whole phase instead. */
  constexpr int kRangesMax = 256;
  if (threads > 1 && ranges > kRangesMax) {
    struct Phase {
      QVI_TaskPhaseFunc fn;
      void *data;
      int k;
    };
    for (int k = 0; k < phases; k++) {
      Phase phase = {fn, data, k};
      QVI_task_parallel_range(
          n, grain, threads,
          [](void *d, int begin, int end) {
            const Phase *ph = static_cast<const Phase *>(d);
            ph->fn(ph->data, ph->k, begin, end);
          },
          &phase);
    }
    return;
  }
  Pool &p = pool();
  if (threads <= 1 || !p.dispatch.try_lock()) {
    for (int k = 0; k < phases; k++) {
      for (int begin = 0; begin < n; begin += grain) {
        fn(data, k, begin, std::min(n, begin + grain));
      }
    }
    return;
  }
  Loop::RangeDone done[kRangesMax];
  Loop loop;
  loop.phase_fn = fn;
  loop.data = data;
  loop.n = n;
  loop.grain = grain;
  loop.ranges = ranges;
  loop.phases = phases;
  /* No wider than the loop: range + reach must not overflow. */
  loop.reach = std::clamp(reach, 0, ranges);
  loop.below = below;
  loop.above = above;
  loop.done = done;
  loop_dispatch(p, loop, threads);
}

} // namespace

void QVI_task_parallel_phases(int n, int grain, int phases, int reach, int threads,
                              QVI_TaskPhaseFunc fn, void *data)
{
  parallel_phases(n, grain, phases, reach, nullptr, nullptr, threads, fn, data);
}

void QVI_task_parallel_phases_sided(int n, int grain, int phases, const int *below,
                                    const int *above, int threads, QVI_TaskPhaseFunc fn,
                                    void *data)
{
  parallel_phases(n, grain, phases, 0, below, above, threads, fn, data);
}

int qvi_task_job_start(QVI_TaskJob *job)
{
  Pool &p = pool();
  std::atomic_ref<int>(job->done).store(0, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(p.mutex);
  if (qvi_threads_platform.reuse_workers) {
    for (Worker *w = p.workers; w; w = w->next) {
      int idle = IDLE;
      if (w->state.compare_exchange_strong(idle, TAKEN)) {
        w->job = job;
        w->has_job.store(true, std::memory_order_release);
        lock.unlock();
        p.wake.notify_all();
        return 0;
      }
    }
  }
  return worker_start(p, job);
}

void qvi_task_job_join(QVI_TaskJob *job)
{
  std::atomic_ref<int> done(job->done);
  if (done.load(std::memory_order_acquire)) {
    return;
  }
  Pool &p = pool();
  std::unique_lock<std::mutex> lock(p.mutex);
  p.finished.wait(lock, [&] { return done.load(std::memory_order_acquire) != 0; });
}

void QVI_task_pool_stop(void)
{
  Pool &p = pool();
  /* After any loop running: no worker is in one. */
  std::lock_guard<std::mutex> dispatch(p.dispatch);
  Worker *ending = nullptr;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    for (Worker **link = &p.workers; *link;) {
      Worker *w = *link;
      int idle = IDLE;
      if (!w->state.compare_exchange_strong(idle, TAKEN)) {
        link = &w->next;
        continue;
      }
      *link = w->next;
      p.worker_count--;
      if (w->index < 64) {
        p.indices_used &= ~(1ull << w->index);
      }
      w->quit = true;
      w->has_job.store(true, std::memory_order_release);
      w->next = ending;
      ending = w;
    }
  }
  p.wake.notify_all();
  while (ending) {
    Worker *w = ending;
    ending = w->next;
    pthread_join(w->thread, nullptr);
    delete w;
  }
}
