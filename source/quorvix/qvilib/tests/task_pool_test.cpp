#include "QVI_task_pool.h"

#include "MEM_guardedalloc.h"
#include "QVI_threads.h"
#include "QVI_threads_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{

struct RangeLog {
  std::mutex mutex;
  std::vector<std::pair<int, int>> ranges;
  std::vector<std::atomic<int>> hits;
  explicit RangeLog(int n) : hits(size_t(n)) {}
};

void log_range(void *data, int begin, int end)
{
  RangeLog *log = static_cast<RangeLog *>(data);
  /* Loop bodies may allocate: the allocator is locked while workers run. */
  void *block = MEM_alloc_block(16, "task pool test");
  for (int i = begin; i < end; i++) {
    log->hits[size_t(i)]++;
  }
  MEM_free_block(block);
  std::lock_guard<std::mutex> lock(log->mutex);
  log->ranges.emplace_back(begin, end);
}

} // namespace

TEST(TaskPool, EveryIndexRunsOnceInRangesThatDoNotDependOnTheThreads)
{
  const struct {
    const char *name;
    int n, grain;
  } rows[] = {
      {"one range", 5, 64},
      {"uneven last range", 1000, 64},
      {"grain of one", 40, 1},
      {"grain below one", 7, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::pair<int, int>> first;
    for (int threads : {1, 4, 15}) {
      SCOPED_TRACE(threads);
      RangeLog log(row.n);
      QVI_task_parallel_range(row.n, row.grain, threads, log_range, &log);
      for (int i = 0; i < row.n; i++) {
        ASSERT_EQ(log.hits[size_t(i)].load(), 1) << i;
      }
      std::sort(log.ranges.begin(), log.ranges.end());
      if (first.empty()) {
        first = log.ranges;
      }
      EXPECT_EQ(log.ranges, first);
    }
  }
  RangeLog none(1);
  QVI_task_parallel_range(0, 4, 8, log_range, &none);
  EXPECT_TRUE(none.ranges.empty());
}

namespace
{

struct Nested {
  std::atomic<int> inner{0};
};

void count_inner(void *data, int begin, int end)
{
  static_cast<Nested *>(data)->inner += end - begin;
}

void run_nested(void *data, int begin, int end)
{
  for (int i = begin; i < end; i++) {
    QVI_task_parallel_range(100, 10, 8, count_inner, data);
  }
}

} // namespace

TEST(TaskPool, ALoopInsideALoopRunsOnItsCaller)
{
  Nested nested;
  QVI_task_parallel_range(32, 1, 8, run_nested, &nested);
  EXPECT_EQ(nested.inner.load(), 32 * 100);
}

namespace
{

std::atomic<int> thread_starts{0};
int (*real_create)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *) = nullptr;

int counting_create(pthread_t *thread, const pthread_attr_t *attr, void *(*func)(void *), void *arg)
{
  thread_starts++;
  return real_create(thread, attr, func, arg);
}

void *note_job(void *data)
{
  (*static_cast<std::atomic<int> *>(data))++;
  return nullptr;
}

} // namespace

TEST(TaskPool, ThreadListJobsRunOnWorkersStartedOnce)
{
  const QVI_ThreadsPlatform saved = qvi_threads_platform;
  real_create = saved.thread_create;
  qvi_threads_platform.thread_create = counting_create;
  std::atomic<int> runs{0};
  for (int pass = 0; pass < 20; pass++) {
    ListBase list = {nullptr, nullptr};
    QVI_threads_init(&list, note_job, 4);
    for (int k = 0; k < 4; k++) {
      ASSERT_EQ(QVI_threads_insert(&list, &runs), 1);
    }
    QVI_threads_end(&list);
  }
  qvi_threads_platform = saved;
  EXPECT_EQ(runs.load(), 80);
  /* Fresh threads for every pass would be 80 starts. */
  EXPECT_LE(thread_starts.load(), 4);
}

namespace
{

struct SlowRanges {
  std::vector<std::atomic<int>> finished;
  explicit SlowRanges(int n) : finished(size_t(n)) {}
};

void finish_slowly(void *data, int begin, int end)
{
  SlowRanges *slow = static_cast<SlowRanges *>(data);
  /* Long enough that the caller runs out of ranges while workers still hold theirs. */
  std::this_thread::sleep_for(std::chrono::milliseconds(begin % 3 == 0 ? 5 : 1));
  for (int i = begin; i < end; i++) {
    slow->finished[size_t(i)].store(1, std::memory_order_relaxed);
  }
}

} // namespace

TEST(TaskPool, ALoopReturnsOnlyOnceTheRangesItsWorkersTookHaveFinished)
{
  for (int pass = 0; pass < 5; pass++) {
    SCOPED_TRACE(pass);
    SlowRanges slow(24);
    QVI_task_parallel_range(24, 1, 8, finish_slowly, &slow);
    for (int i = 0; i < 24; i++) {
      EXPECT_EQ(slow.finished[size_t(i)].load(std::memory_order_relaxed), 1) << i;
    }
  }
}

namespace
{

/* A three-point average, phase after phase, between two buffers: a range reads its neighbours'
 * last values and overwrites what they read, so a range that ran before its neighbours were done
 * with the phase before (or a phase run twice or not at all) gives other values than in order. */
struct Smoothing {
  std::vector<double> buffers[2];
  std::vector<std::atomic<int>> runs;
  int n, phases;
  Smoothing(int n_, int phases_) : runs(size_t(n_) * size_t(phases_)), n(n_), phases(phases_)
  {
    for (std::vector<double> &b : buffers) {
      b.resize(size_t(n));
    }
    for (int i = 0; i < n; i++) {
      buffers[0][size_t(i)] = double((i * 37) % 11);
    }
  }
  const std::vector<double> &result() const
  {
    return buffers[phases % 2];
  }
};

void smooth_range(void *data, int phase, int begin, int end)
{
  Smoothing *s = static_cast<Smoothing *>(data);
  const std::vector<double> &in = s->buffers[phase % 2];
  std::vector<double> &out = s->buffers[(phase + 1) % 2];
  for (int i = begin; i < end; i++) {
    const double left = in[size_t(std::max(i - 1, 0))], right = in[size_t(std::min(i + 1, s->n - 1))];
    out[size_t(i)] = (left + in[size_t(i)] + right) / 3.0;
    s->runs[size_t(phase * s->n + i)]++;
  }
}

void *hold_worker(void *data)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  (*static_cast<std::atomic<int> *>(data))++;
  return nullptr;
}

} // namespace

TEST(TaskPool, PhasesWaitOnlyForRangesWithinReachAndGiveTheResultOfPhaseAfterPhase)
{
  const struct {
    const char *name;
    int n, grain, phases, reach;
  } rows[] = {
      {"ranges of one", 40, 1, 6, 1},
      {"uneven last range", 1000, 64, 5, 1},
      {"fewer ranges than threads", 3, 1, 4, 1},
      {"more ranges than the loop keeps marks for", 600, 1, 3, 1},
      {"a reach past every range", 40, 1, 6, INT_MAX},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Smoothing serial(row.n, row.phases);
    for (int k = 0; k < row.phases; k++) {
      smooth_range(&serial, k, 0, row.n);
    }
    for (int threads : {1, 4, 15}) {
      SCOPED_TRACE(threads);
      Smoothing s(row.n, row.phases);
      QVI_task_parallel_phases(row.n, row.grain, row.phases, row.reach, threads, smooth_range,
                               &s);
      EXPECT_EQ(s.result(), serial.result());
      for (size_t i = 0; i < s.runs.size(); i++) {
        ASSERT_EQ(s.runs[i].load(), 1) << i;
      }
    }
  }
}

namespace
{

/* Two fields on alternating phases, as a spring and a point pass: an even phase sets a[i] from b
 * at i and below, an odd phase sets b[i] from a at i and above; each overwrites only what the
 * ranges it waits for read. */
struct OneSided {
  std::vector<double> a, b;
  int n;
  explicit OneSided(int n_) : a(size_t(n_)), b(size_t(n_)), n(n_)
  {
    for (int i = 0; i < n; i++) {
      b[size_t(i)] = double((i * 37) % 11);
    }
  }
};

void one_sided_range(void *data, int phase, int begin, int end)
{
  OneSided *s = static_cast<OneSided *>(data);
  /* Some ranges late, others early, so that a range not waited for is caught mid-phase. */
  if ((begin * 7 + phase) % 5 == 0) {
    for (int d = 0; d < 20000; d++) {
      std::atomic_signal_fence(std::memory_order_seq_cst);
    }
  }
  for (int i = begin; i < end; i++) {
    if (phase % 2 == 0) {
      s->a[size_t(i)] = s->b[size_t(i)] - 0.5 * s->b[size_t(std::max(i - 2, 0))];
    }
    else {
      s->b[size_t(i)] = s->a[size_t(i)] + 0.25 * s->a[size_t(std::min(i + 2, s->n - 1))];
    }
  }
}

} // namespace

TEST(TaskPool, OneSidedPhasesGiveTheResultOfPhaseAfterPhase)
{
  const struct {
    const char *name;
    int n, grain, reach;
  } rows[] = {
      {"ranges of one, reach two", 60, 1, 2},
      {"ranges of two, reach one", 61, 2, 1},
      {"reach past every range", 20, 1, INT_MAX},
  };
  const int phases = 12;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<int> below(phases), above(phases);
    for (int k = 1; k < phases; k++) {
      (k % 2 == 0 ? below : above)[size_t(k)] = row.reach;
    }
    OneSided serial(row.n);
    for (int k = 0; k < phases; k++) {
      one_sided_range(&serial, k, 0, row.n);
    }
    for (int threads : {1, 4, 15}) {
      SCOPED_TRACE(threads);
      for (int round = 0; round < 20; round++) {
        OneSided s(row.n);
        QVI_task_parallel_phases_sided(row.n, row.grain, phases, below.data(), above.data(),
                                       threads, one_sided_range, &s);
        ASSERT_EQ(s.a, serial.a);
        ASSERT_EQ(s.b, serial.b);
      }
    }
  }
}

namespace
{

/* The range first of the second participant's run is held until every other range of the
 * first phase has run, or for 20 s: the thread in it stands for one the system set aside. */
struct HeldRange {
  Smoothing smoothing;
  int held, grain;
  std::atomic<int> first_phase_left;
  std::atomic<bool> released_by_others{false};
  HeldRange(int n, int phases, int held_, int grain_)
      : smoothing(n, phases), held(held_), grain(grain_), first_phase_left((n - 1) / grain_)
  {
  }
};

void held_range(void *data, int phase, int begin, int end)
{
  HeldRange *h = static_cast<HeldRange *>(data);
  if (phase == 0 && begin == h->held * h->grain) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (h->first_phase_left.load() > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    h->released_by_others = h->first_phase_left.load() == 0;
  }
  smooth_range(&h->smoothing, phase, begin, end);
  if (phase == 0 && begin != h->held * h->grain) {
    h->first_phase_left--;
  }
}

} // namespace

TEST(TaskPool, PhasesOfAThreadHeldInARangeAreTakenByTheOthers)
{
  const int n = 64, grain = 2, phases = 4;
  Smoothing serial(n, phases);
  for (int k = 0; k < phases; k++) {
    smooth_range(&serial, k, 0, n);
  }
  for (int threads : {4, 15}) {
    SCOPED_TRACE(threads);
    /* The second participant's run starts at this range. */
    HeldRange h(n, phases, (n / grain) / threads, grain);
    QVI_task_parallel_phases(n, grain, phases, 1, threads, held_range, &h);
    EXPECT_TRUE(h.released_by_others);
    EXPECT_EQ(h.smoothing.result(), serial.result());
    for (size_t i = 0; i < h.smoothing.runs.size(); i++) {
      ASSERT_EQ(h.smoothing.runs[i].load(), 1) << i;
    }
  }
}

TEST(TaskPool, PhasesFinishWhenWorkersAreHeldByThreadListJobs)
{
  /* The loop's runs of workers that never come are taken by the others. */
  std::atomic<int> jobs{0};
  ListBase list = {nullptr, nullptr};
  QVI_threads_init(&list, hold_worker, 6);
  for (int k = 0; k < 6; k++) {
    ASSERT_EQ(QVI_threads_insert(&list, &jobs), 1);
  }
  Smoothing serial(200, 8), s(200, 8);
  for (int k = 0; k < 8; k++) {
    smooth_range(&serial, k, 0, 200);
  }
  QVI_task_parallel_phases(200, 8, 8, 1, 8, smooth_range, &s);
  QVI_threads_end(&list);
  EXPECT_EQ(jobs.load(), 6);
  EXPECT_EQ(s.result(), serial.result());
}
