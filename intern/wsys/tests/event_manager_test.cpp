#include "WSYS_EventManager.h"
#include "WSYS_IEvent.h"
#include "WSYS_IEventConsumer.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

struct Log {
  std::vector<int> keys;
  WSYS_EventManager *manager = nullptr;
  int push_on_key = -1; /* queues key 999 when this key is delivered */
  int handled = 0;
};

int log_keys(WSYS_IEvent *event, void *user)
{
  auto *log = static_cast<Log *>(user);
  const auto *key = static_cast<const WSYS_EventKeyData *>(event->payload());
  log->keys.push_back(key ? key->key : -1);
  if (key && key->key == log->push_on_key) {
    log->manager->push(new WSYS_EventKey(0, WSYS_EVENT_KEY_DOWN, nullptr, 999, 0));
  }
  return log->handled;
}

WSYS_IEvent *key_event(int key, WSYS_IWindow *window = nullptr)
{
  return new WSYS_EventKey(0, WSYS_EVENT_KEY_DOWN, window, key, 0);
}

} // namespace

TEST(WSYS_EventManager, DeliversInOrderIncludingEventsPushedMeanwhile)
{
  WSYS_EventManager manager;
  Log log;
  log.manager = &manager;
  log.push_on_key = 2;
  ASSERT_TRUE(manager.subscribe(new WSYS_CallbackEventConsumer(log_keys, &log)));
  for (int k : {1, 2, 3}) {
    ASSERT_TRUE(manager.push(key_event(k)));
  }
  EXPECT_EQ(manager.size(), 3u);
  EXPECT_TRUE(manager.dispatchAll());
  EXPECT_EQ(log.keys, (std::vector<int>{1, 2, 3, 999}));
  EXPECT_EQ(manager.size(), 0u);
  EXPECT_FALSE(manager.dispatchAll()); /* empty */
}

TEST(WSYS_EventManager, AnswersFalseOnceAConsumerHandled)
{
  WSYS_EventManager manager;
  Log a, b;
  b.handled = 1;
  manager.subscribe(new WSYS_CallbackEventConsumer(log_keys, &a));
  manager.subscribe(new WSYS_CallbackEventConsumer(log_keys, &b));
  manager.push(key_event(5));
  EXPECT_FALSE(manager.dispatchAll());
  EXPECT_EQ(a.keys.size(), 1u); /* every consumer still sees it */
  EXPECT_EQ(b.keys.size(), 1u);
  EXPECT_FALSE(manager.offer(nullptr));
}

TEST(WSYS_EventManager, SubscribingTwiceFails)
{
  WSYS_EventManager manager;
  Log log;
  auto *consumer = new WSYS_CallbackEventConsumer(log_keys, &log);
  EXPECT_TRUE(manager.subscribe(consumer));
  EXPECT_FALSE(manager.subscribe(consumer));
  EXPECT_TRUE(manager.unsubscribe(consumer));
  EXPECT_FALSE(manager.unsubscribe(consumer));
  delete consumer;
}

TEST(WSYS_EventManager, CoalescesPointerMotionOfOneWindow)
{
  WSYS_EventManager manager;
  auto *w1 = reinterpret_cast<WSYS_IWindow *>(0x10);
  auto *w2 = reinterpret_cast<WSYS_IWindow *>(0x20);
  manager.push(new WSYS_EventCursor(1, WSYS_EVENT_CURSOR_MOVE, w1, 1, 1));
  manager.push(new WSYS_EventCursor(2, WSYS_EVENT_CURSOR_MOVE, w1, 5, 6));
  EXPECT_EQ(manager.size(), 1u);
  manager.push(new WSYS_EventCursor(3, WSYS_EVENT_CURSOR_MOVE, w2, 7, 7));
  manager.push(new WSYS_EventButton(4, WSYS_EVENT_BUTTON_DOWN, w2, WSYS_BUTTON_LEFT));
  manager.push(new WSYS_EventCursor(5, WSYS_EVENT_CURSOR_MOVE, w2, 8, 8));
  EXPECT_EQ(manager.size(), 4u); /* never across a window or a button */

  WSYS_IEvent *first = manager.takeOldest();
  const auto *pos = static_cast<const WSYS_EventCursorData *>(first->payload());
  EXPECT_EQ(pos->x, 5);
  EXPECT_EQ(pos->y, 6);
  EXPECT_EQ(first->stamp(), 2u);
  delete first;
  EXPECT_EQ(manager.countOfKind(WSYS_EVENT_CURSOR_MOVE), 2u);
}

TEST(WSYS_EventManager, RefusesEventsPastItsCapacity)
{
  WSYS_EventManager manager;
  for (uint32_t i = 0; i < WSYS_EventManager::CAPACITY; i++) {
    ASSERT_TRUE(manager.push(key_event(int(i & 0xff))));
  }
  WSYS_IEvent *extra = key_event(1);
  EXPECT_FALSE(manager.push(extra));
  delete extra;
  /* The ring keeps its order across the wrap. */
  delete manager.takeOldest();
  ASSERT_TRUE(manager.push(key_event(4242)));
  WSYS_IEvent *oldest = manager.oldest();
  EXPECT_EQ(static_cast<const WSYS_EventKeyData *>(oldest->payload())->key, 1);
  manager.clear();
  EXPECT_EQ(manager.size(), 0u);
}

TEST(WSYS_EventManager, DropsEventsByWindowAndKind)
{
  WSYS_EventManager manager;
  auto *w1 = reinterpret_cast<WSYS_IWindow *>(0x10);
  auto *w2 = reinterpret_cast<WSYS_IWindow *>(0x20);
  manager.push(key_event(1, w1));
  manager.push(new WSYS_Event(0, WSYS_EVENT_WINDOW_SIZE, w1));
  manager.push(key_event(2, w2));
  manager.push(new WSYS_Event(0, WSYS_EVENT_WINDOW_SIZE, w2));
  manager.push(key_event(3, w1));

  manager.dropEventsOfKind(WSYS_EVENT_WINDOW_SIZE, w2);
  EXPECT_EQ(manager.size(), 4u);
  manager.dropWindowEvents(w1);
  ASSERT_EQ(manager.size(), 1u);
  EXPECT_EQ(manager.oldest()->origin(), w2);
  manager.push(new WSYS_Event(0, WSYS_EVENT_WINDOW_SIZE, w1));
  manager.dropEventsOfKind(WSYS_EVENT_WINDOW_SIZE, nullptr);
  EXPECT_EQ(manager.countOfKind(WSYS_EVENT_WINDOW_SIZE), 0u);
}

TEST(WSYS_EventDragnDrop, DeletingFreesTheWholeFileList)
{
  const size_t blocks = MEM_blocks_in_use();
  auto *list = MEM_calloc_struct<WSYS_FileList>("test file list");
  list->strings = MEM_calloc_array<char *>(3, "test file names");
  for (int i = 0; i < 3; i++) {
    list->strings[i] = static_cast<char *>(MEM_alloc_block(8, "test file name"));
    std::strcpy(list->strings[i], "/tmp/a");
  }
  list->count = 3;
  WSYS_EventManager *manager = new WSYS_EventManager();
  manager->push(
      new WSYS_EventDragnDrop(0, WSYS_EVENT_DRAG_DROP, WSYS_DRAG_FILENAMES, nullptr, 1, 2, list));
  auto *text = static_cast<char *>(MEM_alloc_block(4, "test text"));
  std::strcpy(text, "abc");
  manager->push(
      new WSYS_EventDragnDrop(0, WSYS_EVENT_DRAG_DROP, WSYS_DRAG_STRING, nullptr, 1, 2, text));
  delete manager; /* never delivered */
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
}
