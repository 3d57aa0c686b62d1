/*
 * Drives the timer manager with times passed in by hand, so the results do not depend on a clock.
 * The manager takes tasks made with new and deletes them on removal; fireDue runs the due
 * callbacks and moves each task on by its interval.
 */
#include "WSYS_TimerManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
std::vector<WSYS_Time> fired;
void record_elapsed(WSYS_ITimerTask * /*task*/, WSYS_Time elapsed)
{
  fired.push_back(elapsed);
}
} // namespace

TEST(WSYS_TimerManager, FiresStrictlyAfterDueAndCatchesUpOneIntervalPerPass)
{
  fired.clear();
  WSYS_TimerManager manager;
  auto *task = new WSYS_TimerTask(record_elapsed, 1000, 100, nullptr);
  ASSERT_TRUE(manager.add(task));

  EXPECT_FALSE(manager.fireDue(1000));
  EXPECT_TRUE(fired.empty());

  EXPECT_TRUE(manager.fireDue(1001));
  EXPECT_EQ(fired, (std::vector<WSYS_Time>{1}));
  EXPECT_EQ(task->next(), 1100u);

  // The elapsed time counts from the start at 1000, hence 500. The task is 400 late, yet its due
  // time moves by one interval only, from 1100 to 1200.
  EXPECT_TRUE(manager.fireDue(1500));
  EXPECT_EQ(fired, (std::vector<WSYS_Time>{1, 500}));
  EXPECT_EQ(task->next(), 1200u);

  EXPECT_TRUE(manager.fireDue(1500));
  EXPECT_EQ(task->next(), 1300u);
}

TEST(WSYS_TimerManager, AddRemoveAndNextDue)
{
  WSYS_TimerManager manager;
  // The largest time stands for no timer at all.
  EXPECT_EQ(manager.nextDue(), std::numeric_limits<WSYS_Time>::max());
  auto *a = new WSYS_TimerTask(nullptr, 500, 10, nullptr);
  auto *b = new WSYS_TimerTask(nullptr, 200, 10, nullptr);
  EXPECT_TRUE(manager.add(a));
  EXPECT_FALSE(manager.add(a));
  EXPECT_TRUE(manager.add(b));
  EXPECT_EQ(manager.count(), 2u);
  EXPECT_EQ(manager.nextDue(), 200u);
  EXPECT_TRUE(manager.remove(b)); /* deletes b */
  EXPECT_FALSE(manager.contains(b));
  EXPECT_EQ(manager.nextDue(), 500u);
  EXPECT_FALSE(manager.remove(nullptr));
}

namespace
{
WSYS_TimerManager *dropping_manager = nullptr;
void drop_self(WSYS_ITimerTask *task, WSYS_Time /*elapsed*/)
{
  // This deletes the task whose callback is running, so fireDue must not touch the task
  // afterwards.
  dropping_manager->remove(task);
}
} // namespace

TEST(WSYS_TimerManager, CallbackMayDropItsOwnTimer)
{
  WSYS_TimerManager manager;
  dropping_manager = &manager;
  manager.add(new WSYS_TimerTask(drop_self, 0, 10, nullptr));
  EXPECT_TRUE(manager.fireDue(5));
  EXPECT_EQ(manager.count(), 0u);
}
