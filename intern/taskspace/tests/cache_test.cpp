/*
 * Tests the time-stamped cache, which keeps a history of items per device and channel. The helpers
 * write and read single doubles, and the tests check lookups at an exact time and before a time,
 * the loss of later history on a rewrite, storage across several blocks, clearing, and the refusal
 * of bad arguments.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Taskspace_Cache.h"

using Taskspace::Cache;

namespace {

// Only the address matters, as the key of a device; the value is never read.
const int device = 0;
const void *const dev = &device;

// Returns -1 when there is no item at exactly time t, so the tests must not store -1 as data.
double valueAt(Cache &cache, int id, unsigned t)
{
  const void *item = cache.getCurrentCacheItem(dev, id, t);
  double v = -1.0;
  if (item != nullptr) {
    std::memcpy(&v, item, sizeof(v));
  }
  return v;
}

// A failed ASSERT leaves only this helper, and the calling test carries on; the streamed time
// shows which write failed.
void put(Cache &cache, int id, unsigned t, double v)
{
  ASSERT_NE(cache.addCacheItem(dev, id, t, &v, sizeof(v)), nullptr) << t;
}

}  // namespace

TEST(TaskspaceCache, ChannelSizing)
{
  struct Case {
    unsigned maxItem, blockWords, segmentWords;
  } cases[] = {{8, 4890, 64}, {96, 8192, 64}, {262128, 65536, 65536}};
  Cache cache;
  for (const Case &c : cases) {
    const int id = cache.addChannel(dev, "sized", c.maxItem);
    ASSERT_GE(id, 0);
    EXPECT_EQ(id, 0) << "a channel of the same name is replaced in place";
    // With null data the call still has to reserve room for the largest item. 262128 bytes is the
    // largest size accepted, and one byte more is refused below, both for a channel and for an
    // item.
    ASSERT_NE(cache.addCacheItem(dev, id, 5, nullptr, c.maxItem), nullptr);
  }
  EXPECT_EQ(cache.addChannel(dev, "big", 262129), -1);
  EXPECT_EQ(cache.addCacheItem(dev, 0, 6, nullptr, 262129), nullptr);
}

TEST(TaskspaceCache, RewriteEarlierTimeTruncates)
{
  Cache cache;
  const int id = cache.addChannel(dev, "q", 8);
  put(cache, id, 10, 1.0);
  put(cache, id, 20, 2.0);
  put(cache, id, 30, 3.0);
  put(cache, id, 20, 22.0);
  EXPECT_EQ(valueAt(cache, id, 10), 1.0);
  EXPECT_EQ(valueAt(cache, id, 20), 22.0);
  EXPECT_EQ(valueAt(cache, id, 30), -1.0);

  /* Equal data at 20 keeps the later history. */
  const int vid = cache.addChannel(dev, "v", 16);
  const double a[2] = {1, 2}, b[2] = {3, 4}, c[2] = {5, 6}, b2[2] = {3, 4 + 1e-9};
  ASSERT_NE(cache.addCacheVectorIfDifferent(dev, vid, 10, a, 2, 1e-6), nullptr);
  ASSERT_NE(cache.addCacheVectorIfDifferent(dev, vid, 20, b, 2, 1e-6), nullptr);
  ASSERT_NE(cache.addCacheVectorIfDifferent(dev, vid, 30, c, 2, 1e-6), nullptr);
  // b2 differs from b by 1e-9, within the tolerance of 1e-6, so nothing is rewritten and the item
  // at 30 survives. The later d differs by 1, which counts as a rewrite and drops it.
  ASSERT_NE(cache.addCacheVectorIfDifferent(dev, vid, 20, b2, 2, 1e-6), nullptr);
  EXPECT_NE(cache.getCurrentCacheItem(dev, vid, 30), nullptr);
  const double d[2] = {3, 5};
  ASSERT_NE(cache.addCacheVectorIfDifferent(dev, vid, 20, d, 2, 1e-6), nullptr);
  EXPECT_EQ(cache.getCurrentCacheItem(dev, vid, 30), nullptr);
}

TEST(TaskspaceCache, PreviousItems)
{
  Cache cache;
  const int id = cache.addChannel(dev, "q", 8);
  put(cache, id, 0, 100.0);
  put(cache, id, 10, 1.0);
  put(cache, id, 20, 2.0);
  struct Case {
    unsigned t;
    bool found;
    unsigned expectT;
    double value;
  } cases[] = {{20, true, 10, 1.0}, {10, true, 0, 100.0}, {0, false, 0, 0}, {15, true, 10, 1.0},
               {500, true, 20, 2.0}};
  for (const Case &c : cases) {
    unsigned t = c.t;
    // The lookup is strictly earlier than t and writes the time it found back into t. Asking for
    // 20 gives the item at 10, 500 gives the last one at 20, and 0 finds nothing.
    const void *item = cache.getPreviousCacheItem(dev, id, &t);
    ASSERT_EQ(item != nullptr, c.found) << c.t;
    if (item != nullptr) {
      EXPECT_EQ(t, c.expectT);
      double v;
      std::memcpy(&v, item, sizeof(v));
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(TaskspaceCache, ManyItemsAcrossBlocks)
{
  /* 5000 items of 8 bytes need two blocks of 4890 words (1630 items each); a gap of 65536 ms
   * forces another. Every item must be found by both lookups. */
  Cache cache;
  const int id = cache.addChannel(dev, "q", 8);
  unsigned t = 0;
  for (unsigned i = 1; i <= 5000; i++) {
    // Steps of 3 to 7 ms keep the times strictly increasing, and the jump of 70000 exceeds the
    // 65536 ms that one block can span.
    t += (i == 2500) ? 70000 : 3 + i % 5;
    put(cache, id, t, double(i));
  }
  unsigned check = 0;
  for (unsigned i = 1; i <= 5000; i++) {
    check += (i == 2500) ? 70000 : 3 + i % 5;
    EXPECT_EQ(valueAt(cache, id, check), double(i)) << i;
    // One past the item's own time is still before the next item, so the previous item must be
    // this one.
    unsigned probe = check + 1;
    const void *item = cache.getPreviousCacheItem(dev, id, &probe);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(probe, check);
  }
  // The smallest step is 3 ms, so no item lies one millisecond before the last.
  EXPECT_EQ(valueAt(cache, id, check - 1), -1.0);
}

TEST(TaskspaceCache, GapOf65536StartsNewBlock)
{
  Cache cache;
  const int id = cache.addChannel(dev, "q", 8);
  put(cache, id, 1, 1.0);
  put(cache, id, 1 + 65536, 2.0);
  put(cache, id, 1 + 65536 + 10, 3.0);
  /* Clearing from 65537 drops the whole second block; the first stays as the last one. */
  cache.clearCacheFrom(dev, 65537);
  EXPECT_EQ(valueAt(cache, id, 1), 1.0);
  EXPECT_EQ(valueAt(cache, id, 65537), -1.0);
  // After the clear, the item at 1 is the newest again. The write at 40 must therefore append to
  // the first block and leave that item readable.
  put(cache, id, 40, 4.0);
  EXPECT_EQ(valueAt(cache, id, 40), 4.0);
  EXPECT_EQ(valueAt(cache, id, 1), 1.0);
}

TEST(TaskspaceCache, ClearKeepsInitialItems)
{
  Cache cache;
  const int other = 0;
  const int a = cache.addChannel(dev, "a", 8);
  const int b = cache.addChannel(&other, "b", 8);
  for (const void *d : {dev, static_cast<const void *>(&other)}) {
    const int id = d == dev ? a : b;
    const double v0 = 7.0, v1 = 8.0;
    ASSERT_NE(cache.addCacheItem(d, id, 0, &v0, 8), nullptr);
    ASSERT_NE(cache.addCacheItem(d, id, 50, &v1, 8), nullptr);
  }
  // A null device clears all devices. Starting at 1 spares the items at time 0, while the later
  // call with time 0 removes those too, but only for the device it names.
  cache.clearCacheFrom(nullptr, 1);
  for (const void *d : {dev, static_cast<const void *>(&other)}) {
    const int id = d == dev ? a : b;
    EXPECT_NE(cache.getCurrentCacheItem(d, id, 0), nullptr);
    EXPECT_EQ(cache.getCurrentCacheItem(d, id, 50), nullptr);
  }
  cache.clearCacheFrom(dev, 0);
  EXPECT_EQ(cache.getCurrentCacheItem(dev, a, 0), nullptr);
  EXPECT_NE(cache.getCurrentCacheItem(&other, b, 0), nullptr);
}

TEST(TaskspaceCache, BadDevicesAndChannels)
{
  Cache cache;
  const int other = 0;
  const int id = cache.addChannel(dev, "a", 8);
  unsigned t = 5;
  EXPECT_EQ(cache.addCacheItem(&other, id, 1, nullptr, 8), nullptr);
  EXPECT_EQ(cache.addCacheItem(dev, 10, 1, nullptr, 8), nullptr);
  EXPECT_EQ(cache.addCacheItem(dev, -1, 1, nullptr, 8), nullptr);
  // Nine bytes exceed the channel's item size of 8.
  EXPECT_EQ(cache.addCacheItem(dev, id, 1, nullptr, 9), nullptr);
  EXPECT_EQ(cache.getPreviousCacheItem(&other, 0, &t), nullptr);
  EXPECT_EQ(cache.deleteChannel(dev, 3), -1);
  EXPECT_EQ(cache.deleteDevice(&other), -1);
  EXPECT_EQ(cache.deleteChannel(dev, id), 0);
  EXPECT_EQ(cache.getCurrentCacheItem(dev, id, 0), nullptr);
  EXPECT_EQ(cache.deleteChannel(dev, id), -1);
  // The slot of the deleted channel is free again, so the twelve new names receive the ids 0 to 11
  // in order.
  for (int i = 0; i < 12; i++) {
    EXPECT_EQ(cache.addChannel(dev, std::to_string(i).c_str(), 8), i);
  }
  EXPECT_EQ(cache.deleteDevice(dev), 0);
}
