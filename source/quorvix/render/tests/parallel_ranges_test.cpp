/* Set-up work spread over threads: every item in one range, and ranges as the threads and the
 * smallest range allow. */
#include "parallel_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{

TEST(ParallelRanges, EveryItemIsInOneRangeOfTheAllowedCount)
{
  const struct {
    int threads;
    size_t count, min_range, ranges;
  } cases[] = {
      {1, 1000, 10, 1},   /* one thread: one range */
      {8, 1000, 10, 8},   /* as many as the threads */
      {8, 1000, 300, 3},  /* no range below the smallest size */
      {8, 500, 300, 1},   /* below twice the smallest: on the calling thread alone */
      {15, 7, 1, 7},      /* no more ranges than items */
      {0, 100, 1, 1},     /* a thread count below one counts as one */
      {4, 0, 1, 0},       /* nothing to do: no call */
  };
  for (const auto &c : cases) {
    std::vector<std::atomic<int>> seen(c.count);
    std::mutex lock;
    std::vector<std::pair<size_t, size_t>> ranges;
    std::vector<std::thread::id> callers;
    render_parallel_ranges(c.threads, c.count, c.min_range, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; i++) {
        seen[i]++;
      }
      std::lock_guard<std::mutex> guard(lock);
      ranges.emplace_back(begin, end);
      callers.push_back(std::this_thread::get_id());
    });
    EXPECT_EQ(ranges.size(), c.ranges) << c.threads << " threads, " << c.count << " items";
    for (size_t i = 0; i < c.count; i++) {
      EXPECT_EQ(seen[i].load(), 1) << "item " << i;
    }
    for (const auto &r : ranges) {
      EXPECT_GE(r.second - r.first, std::min(c.min_range, c.count));
    }
    if (c.ranges == 1) {
      EXPECT_EQ(callers[0], std::this_thread::get_id()) << "a single range runs here";
    }
  }
}

}  // namespace

/* The kept threads between calls: calls one after the other with thread counts that change, and
 * calls from several threads at once (two renders), each cover their items once and return only
 * when every range of theirs is done. */
TEST(ParallelRanges, CallsInTurnAndAtOnceEachCoverTheirItemsOnce)
{
  auto one_call = [](int threads, size_t count) {
    std::vector<std::atomic<int>> seen(count);
    render_parallel_ranges(threads, count, 16, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; i++) {
        seen[i]++;
      }
    });
    size_t once = 0;
    for (const std::atomic<int> &s : seen) {
      once += s.load() == 1;
    }
    return once == count;
  };
  for (int round = 0; round < 200; round++) {
    const int threads = 1 + (round * 7) % 15;
    ASSERT_TRUE(one_call(threads, 64 + size_t(round))) << "round " << round << ", " << threads;
  }
  std::atomic<int> failed{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; t++) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 100; round++) {
        failed += !one_call(2 + (t + round) % 8, 100 + size_t(t));
      }
    });
  }
  for (std::thread &t : callers) {
    t.join();
  }
  EXPECT_EQ(failed.load(), 0);
}

static int process_thread_count()
{
  int count = 0;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    count += entry.is_directory() ? 1 : 0;
  }
  return count;
}

/* The kept threads end at a stop, also while another thread's call is running (the stop waits
 * for it), and the next call starts them again. */
TEST(ParallelRanges, StopEndsTheKeptThreadsAndTheNextCallStartsThemAgain)
{
  render_parallel_ranges_stop();
  const int alone = process_thread_count();
  auto cover = [](int threads) {
    std::atomic<size_t> items{0};
    render_parallel_ranges(threads, 4096, 16, [&](size_t begin, size_t end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      items += end - begin;
    });
    return items.load();
  };
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    EXPECT_EQ(cover(8), 4096u);
    EXPECT_EQ(process_thread_count(), alone + 7);
    std::atomic<size_t> covered{0};
    std::thread caller([&] { covered = cover(8); });
    render_parallel_ranges_stop();
    caller.join();
    render_parallel_ranges_stop();
    EXPECT_EQ(covered.load(), 4096u);
    EXPECT_EQ(process_thread_count(), alone);
  }
}

/* A forked child has none of its parent's kept threads: its calls and its stop (at its quit)
 * must not wait for them. */
TEST(ParallelRanges, AForkedChildCallsAndStopsWithoutItsParentsThreads)
{
#ifdef QV_WITH_THREAD_SANITIZER
  GTEST_SKIP() << "the thread sanitizer cannot start threads in the child of a threaded fork";
#endif
  GTEST_FLAG_SET(death_test_style, "fast");
  auto cover = [](int threads) {
    std::vector<std::atomic<int>> seen(4096);
    render_parallel_ranges(threads, seen.size(), 16, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; i++) {
        seen[i]++;
      }
    });
    return std::all_of(seen.begin(), seen.end(), [](const std::atomic<int> &s) { return s == 1; });
  };
  ASSERT_TRUE(cover(8));
  auto in_child = [&] {
    alarm(30); /* a child waiting for a thread it does not have fails rather than hangs */
    bool ok = cover(8);
    render_parallel_ranges_stop();
    ok = ok && cover(8);
    render_parallel_ranges_stop();
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(in_child(), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(cover(8)) << "the parent's threads still serve it";
}
