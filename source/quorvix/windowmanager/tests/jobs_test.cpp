/* Background jobs: launching, conflicts, new data for a running job, updates, and ending a job
 * with its window. */

#include "WM_jobs_api.h"
#include "WM_notifier_api.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{

// The data of one run. A test gives each run its own value, so the end callback can show which run
// ended; the atomic is written from the job's start callback.
struct JobRun {
  int value;
  std::atomic<int> started{0};
};

// Values of the runs that have ended, oldest first. It is a plain vector, so tests read it after a
// poll or an ending call has come back, not while a run is being wound up.
std::vector<int> g_ended;
// Set to 1 by a test to make the running thread ask for one update.
std::atomic<int> g_want_update{0};

void *run_new(int value)
{
  // The block comes from the guarded allocator, but JobRun holds an atomic and so must be
  // constructed in place. run_free is the matching release and has to be given to the job together
  // with this data.
  void *memory = MEM_alloc_block_zeroed(sizeof(JobRun), "job data");
  auto *run = new (memory) JobRun();
  run->value = value;
  return run;
}
void run_free(void *data)
{
  // Undoes run_new in reverse: the destructor runs by hand, then the block goes back to its own
  // allocator. A plain delete would hand it to the wrong one.
  static_cast<JobRun *>(data)->~JobRun();
  MEM_free_block(data);
}

/* Runs until asked to stop; asks for one update when told to. */
void start_until_stopped(void *data, std::atomic<short> *stop, std::atomic<short> *do_update)
{
  static_cast<JobRun *>(data)->started = 1;
  while (!*stop) {
    // The exchange reads and clears in one step, so one request gives one update however often the
    // loop turns. do_update is written only on this branch, which is why start_other can pass null
    // as long as g_want_update stays 0.
    if (g_want_update.exchange(0)) {
      *do_update = 1;
    }
    QVI_sleep_ms(1);
  }
}
// The same loop behind a different function address. With it two jobs have different start
// callbacks, so a conflict between them has to come from their flags.
void start_other(void *data, std::atomic<short> *stop, std::atomic<short> *)
{
  start_until_stopped(data, stop, nullptr);
}
void end_record(void *data)
{
  // Reads the run's data, so it relies on being called before run_free.
  g_ended.push_back(static_cast<JobRun *>(data)->value);
}
int g_updates = 0;
void update_count(void *)
{
  g_updates++;
}

struct Jobs : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow *win = nullptr;
  WM_WindowHooks saved = {};

  void SetUp() override
  {
    // The context and window must exist before the hooks are swapped, and the old hooks are copied
    // first because installing overwrites the global table.
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    win = wm_window_create(C);
    saved = WM_window_hooks;
    wm_jobs_hooks_install();
    g_ended.clear();
    g_updates = 0;
  }
  void TearDown() override
  {
    // Jobs end first, so no thread is still running when the windows and the notifier queue go
    // away. The manager is a plain member rather than an allocated block, so its lists are emptied
    // here by hand.
    WM_jobs_end_all(&wm);
    while (wmWindow *w = static_cast<wmWindow *>(wm.windows.first)) {
      QVI_list_unlink(&wm.windows, w);
      wm_window_release(C, &wm, w);
    }
    wm_notifier_queue_free(&wm);
    WM_window_hooks = saved;
    CTX_free(C);
  }
  // Gives a job that is ready for data and launch. The second of the two notifier codes is the one
  // the restart test counts once per ended run.
  wmWorkerJob *job(void *owner, int flags, wmJobStartFunc start = start_until_stopped)
  {
    wmWorkerJob *j = WM_job_get_for_owner(&wm, win, owner, flags);
    WM_job_set_timing(j, 0.01, 0x0B000000u, 0x0C000000u);
    WM_job_set_callbacks(j, start, nullptr, update_count, end_record);
    return j;
  }
  /* Polls the job's timer until the thread has ended and the poll took note of it. */
  void poll_until_run_ends(wmWorkerJob *j)
  {
    // The start callbacks here loop until told to stop, so a stop must have been requested before
    // this is called; otherwise the wait never finishes.
    while (!j->ready) {
      QVI_sleep_ms(1);
    }
    // No event loop runs in the test, so the timer is fired by hand. When no new data is waiting,
    // this call also removes the job, and j must not be used after it.
    wm_jobs_timer_fire(C, &wm, j->timer);
  }
};

TEST_F(Jobs, LaunchWithoutDataIsRefused)
{
  wmWorkerJob *j = job(&wm, 0);
  // The launch returns nothing to check, so the refusal is seen through the printed line and the
  // untouched fields.
  testing::internal::CaptureStdout();
  WM_job_launch(&wm, j);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "job fails, not initialized\n");
  EXPECT_FALSE(j->running);
  EXPECT_EQ(j->timer, nullptr);
  EXPECT_EQ(wm.timers.first, nullptr);
}

TEST_F(Jobs, SameOwnerGivesTheSameJobWithItsFirstWindow)
{
  wmWorkerJob *j = job(&wm, 0);
  wmWindow *other = wm_window_create(C);
  EXPECT_EQ(WM_job_get_for_owner(&wm, other, &wm, 0), j);
  EXPECT_EQ(j->window, win);
  // Owners are told apart by address: &other is a new key even though nothing about the window
  // itself is looked at.
  EXPECT_NE(WM_job_get_for_owner(&wm, other, &other, 0), j);
}

TEST_F(Jobs, NewDataForARunningJobRestartsItOnTheSameTimer)
{
  wmWorkerJob *j = job(&wm, 0);
  WM_job_set_data(j, run_new(1), run_free);
  WM_job_launch(&wm, j);
  ASSERT_TRUE(j->running);
  EXPECT_EQ(WM_job_is_running_for_owner(&wm, &wm), 1);
  wmTimer *timer = j->timer;
  ASSERT_NE(timer, nullptr);

  // The first run keeps its own data while it winds down; the new data waits in the job until that
  // run has ended.
  WM_job_set_data(j, run_new(2), run_free);
  EXPECT_TRUE(j->stop_request);
  WM_job_launch(&wm, j); /* only asks the run to stop */
  // One poll does two things: it records the end of run 1 and starts run 2, so the job is running
  // again when the call returns.
  poll_until_run_ends(j);
  EXPECT_EQ(g_ended, std::vector<int>{1});
  ASSERT_TRUE(j->running);
  EXPECT_EQ(static_cast<JobRun *>(j->run_data)->value, 2);
  EXPECT_EQ(j->timer, timer);
  // The restart reuses the timer. A second one in the list would poll the same job twice.
  EXPECT_EQ(QVI_list_count(&wm.timers), 1);

  /* The last run ends the job and its timer. */
  WM_job_stop_for_owner(&wm, &wm);
  poll_until_run_ends(j);
  EXPECT_EQ(g_ended, (std::vector<int>{1, 2}));
  EXPECT_EQ(wm.jobs.first, nullptr);
  EXPECT_EQ(wm.timers.first, nullptr);
  /* Notifiers after every poll that acted, and at each end. */
  int ends = 0;
  // Counts the end code among all queued notifiers: runs 1 and 2 each add one, which gives 2.
  for (auto *note = static_cast<wmNoticeEntry *>(wm.queue.first); note; note = note->next) {
    ends += WM_notifier_code(note) == 0x0C000000u;
  }
  EXPECT_EQ(ends, 2);
}

TEST_F(Jobs, UpdateRequestedByTheThreadRunsOnThePoll)
{
  wmWorkerJob *j = job(&wm, 0);
  WM_job_set_data(j, run_new(1), run_free);
  WM_job_launch(&wm, j);
  wm_jobs_timer_fire(C, &wm, j->timer); /* nothing asked yet */
  EXPECT_EQ(g_updates, 0);
  g_want_update = 1;
  // The request is raised on the thread, so the test waits for it to arrive before polling.
  while (!j->update_request) {
    QVI_sleep_ms(1);
  }
  // This poll runs the update callback on the calling thread and clears the request, and the job
  // goes on running.
  wm_jobs_timer_fire(C, &wm, j->timer);
  EXPECT_EQ(g_updates, 1);
  EXPECT_FALSE(j->update_request);
  EXPECT_TRUE(j->running);
}

TEST_F(Jobs, ExclusiveJobsWaitForEachOther)
{
  struct Case {
    // The first job has the exclusive bit alone in both cases; adding the priority bit to the
    // second is what makes the first be asked to stop.
    int second_flags;
    bool first_asked_to_stop;
  } cases[] = {
      {WM_JOB_EXCL_RENDER, false},
      {WM_JOB_EXCL_RENDER | WM_JOB_PRIORITY, true},
  };
  for (const Case &c : cases) {
    // The addresses of these locals are the owner keys, so both jobs must be gone before the loop
    // body ends.
    int first_owner = 0, second_owner = 0;
    wmWorkerJob *first = job(&first_owner, WM_JOB_EXCL_RENDER);
    wmWorkerJob *second = job(&second_owner, c.second_flags, start_other);
    WM_job_set_data(first, run_new(1), run_free);
    WM_job_launch(&wm, first);
    WM_job_set_data(second, run_new(2), run_free);
    WM_job_launch(&wm, second);
    EXPECT_TRUE(second->suspended);
    EXPECT_FALSE(second->running);
    // The suspended job has no thread yet, but it does have a timer: its polls are what try the
    // launch again.
    ASSERT_NE(second->timer, nullptr);
    EXPECT_EQ(static_cast<bool>(first->stop_request), c.first_asked_to_stop);

    // In the priority case the stop was requested already, and asking again does no harm.
    WM_job_stop_for_owner(&wm, &first_owner);
    poll_until_run_ends(first);
    // With the first job gone, the waiting job's own poll starts it.
    wm_jobs_timer_fire(C, &wm, second->timer);
    EXPECT_TRUE(second->running) << c.second_flags;
    // Unlike a stop request, this needs no poll afterwards: the job is off the list when it
    // returns, so the next case starts with none.
    WM_job_end_for_owner(&wm, &second_owner);
    EXPECT_EQ(wm.jobs.first, nullptr);
  }
  /* Different start callbacks without the exclusive bit do not conflict. */
  int a = 0, b = 0;
  wmWorkerJob *ja = job(&a, 0);
  wmWorkerJob *jb = job(&b, 0, start_other);
  WM_job_set_data(ja, run_new(1), run_free);
  WM_job_set_data(jb, run_new(2), run_free);
  WM_job_launch(&wm, ja);
  WM_job_launch(&wm, jb);
  EXPECT_TRUE(ja->running);
  EXPECT_TRUE(jb->running);
}

TEST_F(Jobs, ClosingTheWindowEndsItsJob)
{
  wmWorkerJob *j = job(&wm, 0);
  WM_job_set_data(j, run_new(7), run_free);
  WM_job_launch(&wm, j);
  ASSERT_TRUE(j->running);
  QVI_list_unlink(&wm.windows, win);
  // The release ends the job by itself, without a poll. The window is unlinked beforehand, as in
  // TearDown, so the list holds no pointer to it.
  wm_window_release(C, &wm, win);
  win = nullptr;
  EXPECT_EQ(g_ended, std::vector<int>{7}); /* the thread was joined first */
  EXPECT_EQ(wm.jobs.first, nullptr);
  EXPECT_EQ(wm.timers.first, nullptr);
}

} // namespace
