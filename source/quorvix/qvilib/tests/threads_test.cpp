/*
 * Exercises the thread layer through its public calls: thread lists, worker pools, read/write and
 * global locks, the timer and the processor count. Most tests start small jobs on a list or pool
 * and watch them through atomics in a probe on the test's stack, so the list or pool must end
 * before the probe goes out of scope. Two fixtures swap entries of the shared table
 * qvi_threads_platform, to log the allocator's lock callbacks or to make thread starts fail, and
 * put the saved table back afterwards.
 */
#include "QVI_threads.h"

#include "MEM_guardedalloc.h"
#include "QVI_threads_platform.h"

#include <gtest/gtest.h>

#include "qv_test_affinity.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

/* A job that runs until released, so a test decides when slots come free. */
struct GatedJob {
  // True by default, so a job runs straight through unless the test clears this before inserting
  // it.
  std::atomic<bool> release{true};
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  // Optional counter shared between jobs; null means the run is not counted.
  std::atomic<int> *runs = nullptr;
};

// The flags are set in a fixed order: started before the wait, the count before done. Whoever sees
// done can therefore rely on the count including this job.
static void *gated_job(void *data)
{
  GatedJob *job = static_cast<GatedJob *>(data);
  job->started = true;
  while (!job->release) {
    QVI_sleep_ms(1);
  }
  if (job->runs) {
    (*job->runs)++;
  }
  job->done = true;
  return nullptr;
}

/* Polls flag for up to five seconds; a slow machine must not fail a correct lock. */
static bool becomes_true(const std::atomic<bool> &flag)
{
  const double end = QVI_time_now_seconds() + 5.0;
  while (!flag && QVI_time_now_seconds() < end) {
    QVI_sleep_ms(1);
  }
  // Reads the flag once more, so a change during the last sleep still counts even though the
  // deadline has passed.
  return flag;
}

/* Records every lock-callback change the thread layer makes and passes it on. */
class AllocatorHandover : public testing::Test
{
protected:
  // One list for the whole process, because the hook below is a plain function pointer and has no
  // object to write to. It outlives each test, hence the clearing in SetUp and at the start of
  // each row.
  static std::vector<std::string> &events()
  {
    static std::vector<std::string> list;
    return list;
  }
  static void record(void (*lock)(void), void (*unlock)(void))
  {
    // "half" stands for a call with just one of the two callbacks null. No test expects it, so
    // such a call fails the comparison.
    events().push_back(lock && unlock ? "install" : (!lock && !unlock ? "remove" : "half"));
    // The real setter still has to run, or the allocator would stay unlocked while jobs are
    // running.
    MEM_set_lock_callbacks(lock, unlock);
  }
  void SetUp() override
  {
    saved_ = qvi_threads_platform;
    qvi_threads_platform.set_lock_callbacks = record;
    events().clear();
  }
  void TearDown() override { qvi_threads_platform = saved_; }

  QVI_ThreadsPlatform saved_;
};

// The count is clamped at both ends: 100 gives 64 slots and -3 gives none. A list without slots
// never installs the lock, so ending it must not remove one either.
TEST_F(AllocatorHandover, InitClampsSlotCountAndLocksOnlyWithSlots)
{
  struct Row {
    const char *name;
    int count;
    int slots;
  };
  const Row rows[] = {
      {"above the limit", 100, 64}, {"at the limit", 64, 64},       {"one", 1, 1},
      {"zero makes none", 0, 0},    {"negative makes none", -3, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    events().clear();
    ListBase list = {nullptr, nullptr};
    QVI_threads_init(&list, gated_job, row.count);
    EXPECT_EQ(QVI_threads_available_count(&list), row.slots);
    const std::vector<std::string> after_init =
        row.slots ? std::vector<std::string>{"install"} : std::vector<std::string>{};
    EXPECT_EQ(events(), after_init);
    QVI_threads_end(&list);
    EXPECT_EQ(list.first, nullptr);
    const std::vector<std::string> after_end =
        row.slots ? std::vector<std::string>{"install", "remove"} : std::vector<std::string>{};
    EXPECT_EQ(events(), after_end);
  }
}

// The lock is installed by the first list and kept until no list is left. The second init and the
// first end must add no event, whichever list goes first.
TEST_F(AllocatorHandover, RemovedOnlyWhenLastOfTwoListsEnds)
{
  struct Row {
    const char *name;
    bool first_made_ends_first;
  };
  const Row rows[] = {{"first made ends first", true}, {"last made ends first", false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    events().clear();
    ListBase a = {nullptr, nullptr}, b = {nullptr, nullptr};
    QVI_threads_init(&a, gated_job, 2);
    QVI_threads_init(&b, gated_job, 3);
    EXPECT_EQ(events(), std::vector<std::string>{"install"});
    QVI_threads_end(row.first_made_ends_first ? &a : &b);
    EXPECT_EQ(events(), std::vector<std::string>{"install"});
    QVI_threads_end(row.first_made_ends_first ? &b : &a);
    EXPECT_EQ(events(), (std::vector<std::string>{"install", "remove"}));
    /* Ending an ended list must not count down again. */
    QVI_threads_end(&a);
    // Still the same two events: a second "remove" here would mean the holder count had dropped
    // twice for list a.
    EXPECT_EQ(events().size(), 2u);
  }
}

TEST_F(AllocatorHandover, ForeignRunsHoldTheLockLikeLists)
{
  /* A device's run may begin and end on either side of a thread list's life, and two devices'
   * runs overlap: the lock goes only when the last holder lets go. */
  struct Row {
    const char *name;
    bool run_ends_first;
  };
  const Row rows[] = {{"run ends before the list", true}, {"run outlives the list", false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    events().clear();
    // Two runs and the list make three holders but one "install". The first run end leaves two
    // holders, and the row decides which of those lets go last.
    QVI_threads_foreign_run_begin();
    QVI_threads_foreign_run_begin();
    ListBase list = {nullptr, nullptr};
    QVI_threads_init(&list, gated_job, 2);
    QVI_threads_foreign_run_end();
    EXPECT_EQ(events(), std::vector<std::string>{"install"});
    if (row.run_ends_first) {
      QVI_threads_foreign_run_end();
      EXPECT_EQ(events(), std::vector<std::string>{"install"});
      QVI_threads_end(&list);
    }
    else {
      QVI_threads_end(&list);
      EXPECT_EQ(events(), std::vector<std::string>{"install"});
      QVI_threads_foreign_run_end();
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"install", "remove"}));
  }
}

/* Without the allocator's lock, concurrent jobs corrupt its block list. */
static void *allocating_job(void *data)
{
  const char *name = static_cast<const char *>(data);
  for (int i = 0; i < 2000; i++) {
    // Sizes cycle from 16 to 79 bytes, so blocks of different sizes are linked and unlinked at the
    // same time.
    void *block = MEM_alloc_block(size_t(16 + i % 64), name);
    MEM_free_block(block);
  }
  return nullptr;
}

TEST(ThreadList, JobsMayAllocateConcurrently)
{
  // Taken before the list is made, so the comparison at the end also covers what the list itself
  // allocates.
  const size_t blocks_before = MEM_blocks_in_use();
  ListBase list = {nullptr, nullptr};
  QVI_threads_init(&list, allocating_job, 8);
  static const char name[] = "threads test block";
  for (int i = 0; i < 8; i++) {
    // All eight jobs share one string and only read it; the cast is there because insert takes a
    // non-const pointer.
    EXPECT_EQ(QVI_threads_insert(&list, const_cast<char *>(name)), 1);
  }
  QVI_threads_end(&list);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);
}

TEST(ThreadList, FullListReportsOnceAndRunsWhatFits)
{
  std::atomic<int> runs{0};
  GatedJob jobs[3];
  for (GatedJob &job : jobs) {
    // Cleared before the inserts: a job that finished early could free its slot, and the third
    // insert would then be accepted.
    job.release = false;
    job.runs = &runs;
  }
  ListBase list = {nullptr, nullptr};
  QVI_threads_init(&list, gated_job, 2);

  // The capture spans all three inserts, so the exact match also shows that the two accepted ones
  // print nothing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(QVI_threads_insert(&list, &jobs[0]), 1);
  EXPECT_EQ(QVI_threads_insert(&list, &jobs[1]), 1);
  EXPECT_EQ(QVI_threads_insert(&list, &jobs[2]), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: could not insert thread slot\n");
  EXPECT_EQ(QVI_threads_available_count(&list), 0);
  // Index 0 is returned for a full list as well as for a free first slot, so the count has to be
  // checked to tell the two apart.
  EXPECT_EQ(QVI_threads_available_index(&list), 0);

  // The jobs must be released before remove_all, which waits for them and would otherwise never
  // return.
  for (GatedJob &job : jobs) {
    job.release = true;
  }
  QVI_threads_remove_all(&list);
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(jobs[2].started);
  EXPECT_EQ(QVI_threads_available_count(&list), 2);
  QVI_threads_end(&list);
}

TEST(ThreadList, RemoveWaitsOnlyForItsData)
{
  GatedJob quick, held;
  held.release = false;
  ListBase list = {nullptr, nullptr};
  QVI_threads_init(&list, gated_job, 3);
  ASSERT_EQ(QVI_threads_insert(&list, &quick), 1);
  ASSERT_EQ(QVI_threads_insert(&list, &held), 1);
  // The lowest free slot is reported: quick holds 0 and held holds 1, which leaves 2. Once quick
  // is removed the answer goes back to 0.
  EXPECT_EQ(QVI_threads_available_index(&list), 2);

  QVI_threads_remove(&list, &quick);
  EXPECT_TRUE(quick.done);
  EXPECT_EQ(QVI_threads_available_count(&list), 2);
  EXPECT_EQ(QVI_threads_available_index(&list), 0);
  // Polled rather than read once, since a successful insert does not mean the job has begun.
  EXPECT_TRUE(becomes_true(held.started));
  EXPECT_FALSE(held.done);

  /* Free slots hold null data; removing null must not join threads that are gone. */
  QVI_threads_remove(&list, nullptr);
  EXPECT_EQ(QVI_threads_available_count(&list), 2);

  held.release = true;
  QVI_threads_end(&list);
  EXPECT_TRUE(held.done);
}

class ThreadStartFailure : public testing::Test
{
protected:
  static int failing_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)
  {
    return EAGAIN;
  }
  void SetUp() override { saved_ = qvi_threads_platform; }
  void TearDown() override { qvi_threads_platform = saved_; }
  void fail_starts()
  {
    qvi_threads_platform.thread_create = failing_create;
    // With reuse on, a worker left over from an earlier list could take the job and the failing
    // thread_create would never be called.
    qvi_threads_platform.reuse_workers = 0;
  }
  // Brings back only the start function; reuse stays off until TearDown restores the whole table.
  void allow_starts() { qvi_threads_platform.thread_create = saved_.thread_create; }

  QVI_ThreadsPlatform saved_;
};

TEST_F(ThreadStartFailure, SlotStaysFreeAndIsReported)
{
  GatedJob job;
  ListBase list = {nullptr, nullptr};
  QVI_threads_init(&list, gated_job, 2);

  fail_starts();
  testing::internal::CaptureStderr();
  EXPECT_EQ(QVI_threads_insert(&list, &job), 0);
  // Built from EAGAIN and strerror because both the number and the text differ between platforms.
  const std::string expected = "ERROR: could not start thread in slot 0 (error " +
                               std::to_string(EAGAIN) + "): " + std::strerror(EAGAIN) + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  EXPECT_EQ(QVI_threads_available_count(&list), 2);

  /* The free slot must not be joined: removing everything returns at once. */
  QVI_threads_remove_all(&list);
  allow_starts();
  EXPECT_EQ(QVI_threads_insert(&list, &job), 1);
  QVI_threads_end(&list);
  EXPECT_TRUE(job.done);
}

TEST_F(ThreadStartFailure, WorkerInsertFailsWithoutLeaving)
{
  GatedJob job;
  QVI_WorkerPool *pool = QVI_worker_create(gated_job, 1, 1);
  ASSERT_NE(pool, nullptr);
  // Measured after the pool exists, so only blocks left behind by the failed insert would show as
  // a difference.
  const size_t blocks_before = MEM_blocks_in_use();

  fail_starts();
  testing::internal::CaptureStderr();
  EXPECT_EQ(QVI_worker_insert(pool, &job), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);

  allow_starts();
  EXPECT_EQ(QVI_worker_insert(pool, &job), 1);
  QVI_worker_destroy(pool);
  EXPECT_TRUE(job.done);
}

/* Each job counts how many jobs run beside it, so the pool's width shows. */
struct PoolProbe {
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  std::atomic<int> runs[12] = {};
};
struct PoolJob {
  PoolProbe *probe;
  int index;
};

// Raises most_running to the highest overlap seen. A failed exchange reloads most: with now 3 and
// most 1, if another job stores 2 first, the loop retries against 2; if it stores 3, the loop
// ends.
static void *pool_job(void *data)
{
  PoolJob *job = static_cast<PoolJob *>(data);
  PoolProbe *probe = job->probe;
  const int now = ++probe->running;
  int most = probe->most_running;
  while (now > most && !probe->most_running.compare_exchange_weak(most, now)) {
  }
  void *block = MEM_alloc_block(32, "pool job block");
  // Keeps the job alive long enough for others to overlap with it; without this the width might
  // never be reached or exceeded.
  QVI_sleep_ms(3);
  MEM_free_block(block);
  probe->runs[job->index]++;
  probe->running--;
  return nullptr;
}

TEST(WorkerPool, RunsEveryJobOnceWithinItsWidth)
{
  struct Row {
    const char *name;
    int count;
    int width;
  };
  const Row rows[] = {
      {"count 0 makes one thread", 0, 1},
      {"one thread", 1, 1},
      {"three threads", 3, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PoolProbe probe;
    PoolJob jobs[12];
    QVI_WorkerPool *pool = QVI_worker_create(pool_job, row.count, 1);
    ASSERT_NE(pool, nullptr);
    for (int i = 0; i < 12; i++) {
      jobs[i] = {&probe, i};
      EXPECT_EQ(QVI_worker_insert(pool, &jobs[i]), 1);
    }
    QVI_worker_wait_all(pool);
    for (int i = 0; i < 12; i++) {
      EXPECT_EQ(probe.runs[i], 1) << "job " << i;
    }
    // Only the upper bound is strict. The scheduler may run the jobs one after another even in a
    // wide pool, so the lower bound is just 1.
    EXPECT_GE(probe.most_running, 1);
    EXPECT_LE(probe.most_running, row.width);
    QVI_worker_destroy(pool);
  }
}

/* Tries the lock from another thread while the test thread holds it. */
struct RWProbe {
  QVI_ThreadRWMutex *mutex;
  std::atomic<bool> entered{false};
};

static void *rw_reader(void *data)
{
  RWProbe *probe = static_cast<RWProbe *>(data);
  QVI_rw_mutex_lock(probe->mutex, QVI_RW_READ);
  probe->entered = true;
  QVI_rw_mutex_unlock(probe->mutex);
  return nullptr;
}

TEST(RWMutex, ReadersShareWritersExclude)
{
  struct Row {
    const char *name;
    int held_mode;
    bool reader_enters;
  };
  const Row rows[] = {
      {"read beside read", QVI_RW_READ, true},
      {"read waits for write", QVI_RW_WRITE, false},
      {"any other mode is exclusive", 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QVI_ThreadRWMutex mutex;
    QVI_rw_mutex_init(&mutex);
    RWProbe probe;
    probe.mutex = &mutex;
    ListBase list = {nullptr, nullptr};
    QVI_threads_init(&list, rw_reader, 1);

    QVI_rw_mutex_lock(&mutex, row.held_mode);
    ASSERT_EQ(QVI_threads_insert(&list, &probe), 1);
    if (row.reader_enters) {
      EXPECT_TRUE(becomes_true(probe.entered));
    } else {
      // Gives the reader time to reach the lock. A reader that starts late passes too, so a slow
      // machine cannot fail this row.
      QVI_sleep_ms(50);
      EXPECT_FALSE(probe.entered);
    }
    // Must come before the list ends: ending waits for the reader, which may still be blocked on
    // this mutex.
    QVI_rw_mutex_unlock(&mutex);
    QVI_threads_end(&list);
    EXPECT_TRUE(probe.entered);
    QVI_rw_mutex_end(&mutex);
  }
}

struct GlobalLockProbe {
  QVI_LockType type;
  std::atomic<bool> entered{false};
};

static void *global_locker(void *data)
{
  GlobalLockProbe *probe = static_cast<GlobalLockProbe *>(data);
  QVI_threads_lock_global(probe->type);
  probe->entered = true;
  QVI_threads_unlock_global(probe->type);
  return nullptr;
}

TEST(GlobalLocks, EachTypeIsItsOwnMutex)
{
  /* Out-of-range types lock nothing: every real type stays free below. */
  QVI_threads_lock_global(static_cast<QVI_LockType>(6));
  QVI_threads_lock_global(static_cast<QVI_LockType>(-1));

  // Held by the test thread while the loop tries each type from a job: the other five must be
  // entered at once, this one only after it is unlocked.
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  const QVI_LockType types[] = {QVI_LOCK_IMAGE,   QVI_LOCK_PREVIEW, QVI_LOCK_RENDER_RESULT_IMAGE,
                                QVI_LOCK_GENERAL, QVI_LOCK_SPARE,   QVI_LOCK_OPENGL};
  for (QVI_LockType type : types) {
    SCOPED_TRACE(testing::Message() << "lock type " << int(type));
    GlobalLockProbe probe;
    probe.type = type;
    ListBase list = {nullptr, nullptr};
    QVI_threads_init(&list, global_locker, 1);
    ASSERT_EQ(QVI_threads_insert(&list, &probe), 1);
    if (type != QVI_LOCK_GENERAL) {
      EXPECT_TRUE(becomes_true(probe.entered));
      QVI_threads_end(&list);
      continue;
    }
    QVI_sleep_ms(50);
    EXPECT_FALSE(probe.entered);
    QVI_threads_unlock_global(QVI_LOCK_GENERAL);
    QVI_threads_end(&list);
    EXPECT_TRUE(probe.entered);
    // Taken again so that the types after it in the array are also tried while this one is held.
    QVI_threads_lock_global(QVI_LOCK_GENERAL);
  }
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  QVI_threads_unlock_global(static_cast<QVI_LockType>(6));
  QVI_threads_unlock_global(static_cast<QVI_LockType>(-1));
}

static void *main_thread_probe(void *data)
{
  *static_cast<int *>(data) = QVI_thread_is_main();
  return nullptr;
}

TEST(ThreadsPlatform, MainThreadTimerAndProcessors)
{
  QVI_threads_api_init();
  EXPECT_EQ(QVI_thread_is_main(), 1);
  // Starts at -1 so that a job that never ran cannot pass for the expected 0. It is a plain int,
  // read only after the list has ended and the job is over.
  int in_job = -1;
  ListBase list = {nullptr, nullptr};
  QVI_threads_init(&list, main_thread_probe, 1);
  ASSERT_EQ(QVI_threads_insert(&list, &in_job), 1);
  QVI_threads_end(&list);
  EXPECT_EQ(in_job, 0);

  const int cpus = QVI_threads_cpu_count();
  EXPECT_GE(cpus, 1);
  EXPECT_LE(cpus, QVI_MAX_THREADS);

  /* Seconds, not milliseconds or ticks: a 100 ms sleep reads as about 0.1. */
  const double before = QVI_time_now_seconds();
  QVI_sleep_ms(100);
  const double elapsed = QVI_time_now_seconds() - before;
  EXPECT_GE(elapsed, 0.1);
  // Wide enough for a late wake-up, yet a clock counting milliseconds would read about 100 and
  // fail.
  EXPECT_LT(elapsed, 1.0);
}

/* A process pinned (taskset, a container's CPU set) to fewer processors than are online gets
 * that many automatic threads, not one per online processor. */
TEST(ThreadsPlatform, ProcessorCountFollowsTheAffinity)
{
  for (size_t pinned : {size_t(1), size_t(2)}) {
    int counted = -1;
    // The count is compared only when the helper returns true; otherwise this size is skipped, for
    // example where two processors cannot be had.
    if (QV_run_pinned(pinned, [&] { counted = QVI_threads_cpu_count(); })) {
      EXPECT_EQ(counted, int(pinned)) << "pinned to " << pinned;
    }
  }
}
