/* Rows of a part shared with idle render threads: every row shaded once, each joining thread
 * with its own state begun and ended once, and nothing of the job touched after its owner
 * returns. */
#include "part_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

struct CountedRows : PartRowJob {
  std::vector<std::atomic<int>> shaded;
  std::vector<std::atomic<int>> shaded_by;
  std::atomic<int> begun{0}, ended{0};
  std::atomic<bool> finished{false}; /* set once the owner has returned */
  std::atomic<int> touched_after{0};
  /* The owner's first row waits until a joining thread has shaded a row, so that joining is
   * shown whatever the machine's load (a few seconds at most: a job nobody joins still ends). */
  std::atomic<bool> owner_waits{false};
  std::atomic<int> by_helpers{0};
  explicit CountedRows(int n) : shaded(size_t(n)), shaded_by(size_t(n))
  {
    rows = n;
    thread_begin = [](PartRowJob *job, int thread) -> void * {
      static_cast<CountedRows *>(job)->begun++;
      return new int(thread);
    };
    shade_row = [](PartRowJob *job, void *state, int row) {
      CountedRows &c = *static_cast<CountedRows *>(job);
      if (c.finished) {
        c.touched_after++;
      }
      c.shaded[size_t(row)]++;
      c.shaded_by[size_t(row)] = *static_cast<int *>(state);
      if (*static_cast<int *>(state) != 0) {
        c.by_helpers++;
      }
      else if (c.owner_waits) {
        c.owner_waits = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (c.by_helpers.load() == 0 && std::chrono::steady_clock::now() < until) {
          std::this_thread::yield();
        }
      }
    };
    thread_end = [](PartRowJob *job, void *state) {
      static_cast<CountedRows *>(job)->ended++;
      delete static_cast<int *>(state);
    };
  }
};

TEST(PartRows, EveryRowIsShadedOnceByTheOwnerOrAThreadThatJoined)
{
  const struct {
    int rows, helpers;
    bool published;
  } cases[] = {
      {64, 6, true},  /* idle threads join */
      {64, 0, true},  /* nobody joins: the owner shades them all */
      {64, 6, false}, /* not published: the owner alone although threads wait */
      {1, 4, true},   /* one row */
      {0, 4, true},   /* none */
  };
  for (const auto &c : cases) {
    CountedRows job(c.rows);
    job.owner_waits = c.published && c.helpers > 0 && c.rows > 1;
    std::atomic<bool> stop{false};
    std::vector<std::thread> helpers;
    for (int t = 0; t < c.helpers; t++) {
      helpers.emplace_back([&, t] {
        while (!stop) {
          if (!part_rows_help(t + 1)) {
            part_rows_wait(200);
          }
        }
      });
    }
    if (c.published) {
      part_rows_publish(&job);
    }
    int owner = 0;
    part_rows_run(&job, &owner);
    job.finished = true;
    /* Helpers still looking must not find the job any more. */
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop = true;
    part_rows_notify();
    for (std::thread &t : helpers) {
      t.join();
    }
    for (int r = 0; r < c.rows; r++) {
      EXPECT_EQ(job.shaded[size_t(r)], 1) << "row " << r << " of " << c.rows;
    }
    EXPECT_EQ(job.touched_after, 0);
    EXPECT_EQ(job.begun, job.ended);
    EXPECT_EQ(job.helpers, 0);
    int by_others = 0;
    for (int r = 0; r < c.rows; r++) {
      by_others += job.shaded_by[size_t(r)] != 0;
    }
    if (!c.published || c.helpers == 0) {
      EXPECT_EQ(by_others, 0) << c.rows << " rows, " << c.helpers << " threads";
      EXPECT_EQ(job.begun, 0);
    }
    else if (c.rows > 1) {
      EXPECT_GT(by_others, 0) << "no waiting thread joined";
    }
  }
}

} // namespace
