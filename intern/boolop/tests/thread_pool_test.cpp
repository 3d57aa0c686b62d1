/*
 * Checks that parallel calls cover their indices, nest, pass on exceptions and follow the default
 * thread count. Ranges leave their results in variables that are checked once the call has
 * returned. The thread count is shared by the whole process, so a test that sets one goes back to
 * 0, the default, at its end.
 */
#include "BOP_ThreadPool.h"

#include <gtest/gtest.h>

#include "qv_test_affinity.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

/* Every index of [0, count) visited exactly once, in ranges no longer than grain. */
void expect_covered(size_t count, size_t grain)
{
  std::vector<std::atomic<int>> seen(count);
  std::atomic<bool> tooLong{false};
  BOP_parallelFor(count, grain, [&](size_t begin, size_t end) {
    // A grain of 0 counts as 1, and an empty range is as wrong as one too long.
    if (end - begin > std::max<size_t>(grain, 1) || end <= begin) {
      tooLong = true;
    }
    for (size_t i = begin; i < end; i++) {
      seen[i]++;
    }
  });
  EXPECT_FALSE(tooLong) << count << " in " << grain;
  for (size_t i = 0; i < count; i++) {
    ASSERT_EQ(seen[i], 1) << "index " << i << " of " << count << " in " << grain;
  }
}

}  // namespace

TEST(BOPThreadPool, EveryIndexRunsOnceAtAnyThreadCount)
{
  // 1000 in 64s makes 16 ranges, the last of only 40; a grain of 5000 makes one range, which the
  // caller runs itself.
  const size_t shapes[][2] = {{0, 4}, {1, 1}, {7, 0}, {1000, 1}, {1000, 64}, {1000, 5000}};
  for (int threads : {1, 2, 8}) {
    BOP_setThreadCount(threads);
    EXPECT_EQ(BOP_threadCount(), threads);
    for (const auto &s : shapes) {
      expect_covered(s[0], s[1]);
    }
  }
  BOP_setThreadCount(0);
  EXPECT_GE(BOP_threadCount(), 1);
  EXPECT_LE(BOP_threadCount(), 8);
}

/* Pinned (taskset, a container's CPU set) to fewer cores than are online, the default takes
 * only those. */
TEST(BOPThreadPool, TheDefaultCountFollowsTheAffinity)
{
  BOP_setThreadCount(0);
  for (size_t pinned : {size_t(1), size_t(2)}) {
    int counted = -1;
    if (QV_run_pinned(pinned, [&] { counted = BOP_threadCount(); })) {
      EXPECT_EQ(counted, int(pinned)) << "pinned to " << pinned;
    }
  }
}

/* Calls nested in a range, and several callers at once, each finish their own work: the
 * caller never waits on a helper that has not started. */
TEST(BOPThreadPool, NestedAndConcurrentCallsFinish)
{
  BOP_setThreadCount(3);
  auto nested = [] {
    std::atomic<long> sum{0};
    BOP_parallelFor(16, 1, [&](size_t begin, size_t) {
      BOP_parallelFor(100, 7, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; i++) {
          sum += long(begin * 100 + i);
        }
      });
    });
    return sum.load();
  };
  // begin * 100 + i takes each value from 0 to 1599 once, which sums to 1279200.
  const long expected = 1600L * 1599L / 2L;
  std::vector<long> sums(4, 0);
  std::vector<std::thread> callers;
  for (size_t t = 0; t < sums.size(); t++) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 20; round++) {
        sums[t] = nested();
        // Stops at the first wrong sum, so that a later good round cannot overwrite it.
        if (sums[t] != expected) {
          return;
        }
      }
    });
  }
  for (std::thread &t : callers) {
    t.join();
  }
  for (long s : sums) {
    EXPECT_EQ(s, expected);
  }
  BOP_setThreadCount(0);
}

TEST(BOPThreadPool, ARangesExceptionReachesTheCaller)
{
  // Needs more than one thread: run inline, the throw at 13 would end the loop after 14 ranges,
  // while through the pool the others still run and ran reaches 64.
  BOP_setThreadCount(4);
  std::atomic<int> ran{0};
  EXPECT_THROW(BOP_parallelFor(64, 1,
                               [&](size_t begin, size_t) {
                                 ran++;
                                 if (begin == 13) {
                                   throw std::runtime_error("range 13");
                                 }
                               }),
               std::runtime_error);
  EXPECT_EQ(ran, 64);
  bool second = false;
  BOP_parallelInvoke([] {}, [&] { second = true; });
  EXPECT_TRUE(second);
  BOP_setThreadCount(0);
}
