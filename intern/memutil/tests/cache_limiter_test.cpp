#include "MEM_CacheLimiter.h"

#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <vector>

/* Every item is a guarded block whose first int is its id, so the destructor can log
 * which items went and in which order. Items the limiter did not destroy are freed by
 * the fixture. */
static std::vector<int> destroyed;
static std::set<void *> live_items;

static void destroy_item(void *data)
{
  destroyed.push_back(*static_cast<int *>(data));
  live_items.erase(data);
  MEM_free_block(data);
}

class CacheLimiterTest : public testing::Test
{
protected:
  void SetUp() override
  {
    saved_maximum = MEM_cache_limiter_get_maximum();
    destroyed.clear();
    limiter = MEM_cache_limiter_create(destroy_item);
    ASSERT_NE(limiter, nullptr);
  }
  void TearDown() override
  {
    MEM_cache_limiter_delete(limiter);
    for (void *item : live_items) {
      MEM_free_block(item);
    }
    live_items.clear();
    MEM_cache_limiter_set_maximum(saved_maximum);
  }

  MEM_CacheLimitHandle *insert(int id, size_t len = sizeof(int))
  {
    int *item = static_cast<int *>(MEM_alloc_block(len, "cache item"));
    *item = id;
    live_items.insert(item);
    MEM_CacheLimitHandle *handle = MEM_cache_limiter_insert(limiter, item);
    EXPECT_NE(handle, nullptr);
    return handle;
  }

  /* Over budget whatever else is allocated: the limiter's own list nodes are guarded
   * blocks, so bytes in use is never below 1 while an item is managed. */
  static void set_over_budget() { MEM_cache_limiter_set_maximum(1); }

  MEM_CacheLimit *limiter = nullptr;
  int saved_maximum = 0;
};

TEST_F(CacheLimiterTest, BudgetKeepsEverythingWhenNotExceeded)
{
  struct Row {
    const char *name;
    int maximum;
  };
  const Row rows[] = {
      {"maximum 0 means no limit", 0},
      {"maximum above the allocator's totals", INT_MAX},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    insert(1, 1 << 20);
    insert(2);
    MEM_cache_limiter_set_maximum(row.maximum);
    MEM_cache_limiter_enforce_limits(limiter);
    EXPECT_TRUE(destroyed.empty());
  }
}

TEST_F(CacheLimiterTest, OverBudgetDestroysEveryUnreferencedItemFrontFirst)
{
  insert(1);
  MEM_CacheLimitHandle *second = insert(2);
  insert(3);
  MEM_CacheLimitHandle *fourth = insert(4);
  /* Use order is now 1 3 4 2; 4 is held by its user. */
  MEM_cache_limiter_touch(second);
  MEM_cache_limiter_ref(fourth);

  set_over_budget();
  MEM_cache_limiter_enforce_limits(limiter);
  EXPECT_EQ(destroyed, (std::vector<int>{1, 3, 2}));

  /* The referenced item stayed queued: once released it goes on the next pass. */
  fourth->refcount--;
  destroyed.clear();
  MEM_cache_limiter_enforce_limits(limiter);
  EXPECT_EQ(destroyed, (std::vector<int>{4}));
}

TEST_F(CacheLimiterTest, ItemSurvivesEnforcementOfItsOwnInsertion)
{
  insert(1);
  /* The image cache's insertion: insert, ref, enforce, release. The new item alone
   * is far above the budget. */
  MEM_cache_limiter_set_maximum(1 << 10);
  MEM_CacheLimitHandle *big = insert(2, 1 << 20);
  MEM_cache_limiter_ref(big);
  MEM_cache_limiter_enforce_limits(limiter);
  big->refcount--;

  EXPECT_EQ(destroyed, (std::vector<int>{1}));
  EXPECT_EQ(live_items.size(), 1u);
}

TEST_F(CacheLimiterTest, TouchingTheOnlyHandleKeepsOneQueueEntry)
{
  MEM_CacheLimitHandle *only = insert(1);
  MEM_cache_limiter_touch(only);
  EXPECT_EQ(limiter->queue.size(), 1u);
  EXPECT_EQ(limiter->queue.front(), only);

  set_over_budget();
  MEM_cache_limiter_enforce_limits(limiter);
  EXPECT_EQ(destroyed, (std::vector<int>{1}));
  EXPECT_TRUE(limiter->queue.empty());
}

TEST_F(CacheLimiterTest, UnmanagedItemIsNeitherDestroyedNorKept)
{
  MEM_CacheLimitHandle *first = insert(1);
  insert(2);
  MEM_cache_limiter_unmanage(first);

  set_over_budget();
  MEM_cache_limiter_enforce_limits(limiter);
  EXPECT_EQ(destroyed, (std::vector<int>{2}));
  EXPECT_TRUE(limiter->elements.empty());
}

TEST_F(CacheLimiterTest, DeletingALimiterCallsNoDestructor)
{
  insert(1);
  MEM_CacheLimitHandle *held = insert(2);
  MEM_cache_limiter_ref(held);

  MEM_cache_limiter_delete(limiter);
  limiter = nullptr;
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(live_items.size(), 2u);
}

TEST_F(CacheLimiterTest, ListNodesAreGuardedBlocksReturnedOnDelete)
{
  const size_t blocks_before = MEM_blocks_in_use();
  MEM_CacheLimit *other = MEM_cache_limiter_create(destroy_item);
  ASSERT_NE(other, nullptr);
  int item = 7;
  ASSERT_NE(MEM_cache_limiter_insert(other, &item), nullptr);
  /* One node in the use queue, one in the element list. */
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before + 2);
  MEM_cache_limiter_delete(other);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);
}
