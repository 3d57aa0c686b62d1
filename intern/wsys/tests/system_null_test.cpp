/*
 * Runs the windowing API against the null system, whose clock, modifier keys and window failures
 * the tests set by hand. The fixture creates that system, registers a consumer that logs what it
 * is handed in `received`, and disposes the system after the test. An event takes two steps: a
 * process call queues what was fed, and a dispatch call hands the queue to the consumer. Tests on
 * grabs, cursors and full screen skip the queue and read the state back from the window or the
 * system.
 */
#include "WSYS_EventManager.h"
#include "WSYS_IEvent.h"
#include "WSYS_ITimerTask.h"
#include "WSYS_Rect.h"
#include "WSYS_SystemNull.h"
#include "WSYS_api.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// The vectors run in parallel: index i in both describes the same event, since `record` pushes to
// both on each call.
struct Received {
  std::vector<WSYS_EventType> types;
  std::vector<WSYS_IWindow *> windows;
};

// `user` must be the Received given when the consumer was created. Window pointers are stored for
// comparison only, as the window may be gone by the time a test looks at them.
int record(WSYS_IEvent *event, void *user)
{
  auto *r = static_cast<Received *>(user);
  r->types.push_back(WSYS_api_event_type_get(event));
  r->windows.push_back(WSYS_api_event_window_get(event));
  return 1;
}

class WSYS_SystemNullApi : public testing::Test
{
protected:
  void SetUp() override
  {
    system = WSYS_api_system_create_null();
    ASSERT_NE(system, nullptr);
    // An unchecked downcast, valid because the system was made by the null creator just above.
    null = static_cast<WSYS_SystemNull *>(system);
    // `received` is a fixture member, so it is still alive when TearDown disposes the system that
    // holds its address.
    ASSERT_TRUE(
        WSYS_api_event_consumer_add(system, WSYS_api_event_consumer_create(record, &received)));
  }
  // The system is a singleton: left undisposed, it would be handed to the next test with its
  // changed clock, keys and consumers.
  void TearDown() override { EXPECT_TRUE(WSYS_api_system_dispose(system)); }

  WSYS_ISystem *system = nullptr;
  WSYS_SystemNull *null = nullptr;
  Received received;
};

} // namespace

TEST_F(WSYS_SystemNullApi, SecondCreateReturnsTheSingleton)
{
  EXPECT_EQ(WSYS_api_system_create_null(), system);
}

TEST_F(WSYS_SystemNullApi, FedEventsArriveThroughProcessAndDispatch)
{
  WSYS_IWindow *window = WSYS_api_window_create(
      system, "one", 10, 10, 200, 100, WSYS_WINDOW_STATE_NORMAL, WSYS_DRAWING_CONTEXT_OPENGL, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(WSYS_api_window_is_valid(system, window));
  int tag = 7;
  WSYS_api_window_user_data_set(window, &tag);
  EXPECT_EQ(WSYS_api_window_user_data_get(window), &tag);

  // The null system's own clock stamps both events. They are fed as a key, then a close, and the
  // check below expects that order.
  null->feedEvent(new WSYS_EventKey(null->nowMs(), WSYS_EVENT_KEY_DOWN, window, 65, 'a'));
  null->feedEvent(new WSYS_Event(null->nowMs(), WSYS_EVENT_WINDOW_CLOSE, window));
  EXPECT_FALSE(WSYS_api_events_dispatch(system)); /* not polled yet */
  EXPECT_TRUE(WSYS_api_events_process(system, 0));
  WSYS_api_events_dispatch(system);
  EXPECT_EQ(received.types,
            (std::vector<WSYS_EventType>{WSYS_EVENT_KEY_DOWN, WSYS_EVENT_WINDOW_CLOSE}));
  // Index 1 is the close event, so the window is checked on the event type that carries no key
  // data.
  EXPECT_EQ(received.windows[1], window);
  EXPECT_TRUE(WSYS_api_window_is_valid(system, window)); /* close request only */
  EXPECT_TRUE(WSYS_api_window_dispose(system, window));
  EXPECT_FALSE(WSYS_api_window_is_valid(system, window));
}

TEST_F(WSYS_SystemNullApi, ClosingAWindowDropsItsQueuedEvents)
{
  WSYS_IWindow *a = WSYS_api_window_create(system, "a", 0, 0, 100, 100, WSYS_WINDOW_STATE_NORMAL,
                                           WSYS_DRAWING_CONTEXT_NONE, 0);
  WSYS_IWindow *b = WSYS_api_window_create(system, "b", 0, 0, 100, 100, WSYS_WINDOW_STATE_NORMAL,
                                           WSYS_DRAWING_CONTEXT_NONE, 0);
  // One event for each window tells dropping the events of `a` apart from emptying the whole
  // queue.
  null->feedEvent(new WSYS_Event(0, WSYS_EVENT_WINDOW_UPDATE, a));
  null->feedEvent(new WSYS_Event(0, WSYS_EVENT_WINDOW_UPDATE, b));
  // The events must be in the queue before `a` is disposed, otherwise the drop would have nothing
  // to act on.
  WSYS_api_events_process(system, 0);
  EXPECT_TRUE(WSYS_api_window_dispose(system, a));
  WSYS_api_events_dispatch(system);
  // An event of `a` delivered here would hand the consumer a pointer to a disposed window.
  EXPECT_EQ(received.windows, (std::vector<WSYS_IWindow *>{b}));
  WSYS_api_window_dispose(system, b);
}

TEST_F(WSYS_SystemNullApi, WaitingWithNothingToComeReturnsAtOnce)
{
  // The argument 1 asks for a wait. With no fed event and no timer nothing could end it, so the
  // call has to return false instead of blocking.
  EXPECT_FALSE(WSYS_api_events_process(system, 1));
}

namespace
{
int ticks = 0;
void count_tick(WSYS_ITimerTask * /*task*/, WSYS_Time /*elapsed*/)
{
  ticks++;
}
} // namespace

TEST_F(WSYS_SystemNullApi, WaitingReturnsAfterATimer)
{
  // A fixed start makes the due time exact: 5000 plus the delay of 50 gives 5050.
  null->setNow(5000);
  ticks = 0;
  WSYS_ITimerTask *task = system->addTimer(50, 100, count_tick, nullptr);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->start(), 5050u);
  EXPECT_EQ(ticks, 0);
  // The test does not touch the clock after setting 5000, so the wait itself has to carry it past
  // 5050. A timer fires only when now is greater than its due time, hence the strict comparison
  // below.
  EXPECT_TRUE(WSYS_api_events_process(system, 1));
  EXPECT_EQ(ticks, 1);
  EXPECT_GT(null->nowMs(), 5050u);
  EXPECT_EQ(system->addTimer(0, 0, count_tick, nullptr), nullptr); /* zero interval */
  EXPECT_TRUE(system->dropTimer(task));
  EXPECT_FALSE(system->dropTimer(nullptr));
}

TEST_F(WSYS_SystemNullApi, WindowLargerThanTheWorkAreaShrinksToItsTopLeft)
{
  // The axes are fitted separately. Across, 300 + 5000 passes the width of 1280, so left becomes 0
  // and the width 1280. Down, 200 + 500 = 700 fits, so top and height stay.
  WSYS_IWindow *w = WSYS_api_window_create(system, "big", 300, 200, 5000, 500,
                                           WSYS_WINDOW_STATE_NORMAL, WSYS_DRAWING_CONTEXT_NONE, 0);
  ASSERT_NE(w, nullptr);
  WSYS_Rect *r = WSYS_api_window_client_bounds_get(w);
  int32_t l, t, rr, b;
  WSYS_api_rect_get(r, &l, &t, &rr, &b);
  WSYS_api_rect_dispose(r);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(rr, 1280);
  EXPECT_EQ(t, 200);
  EXPECT_EQ(b, 700);
  WSYS_api_window_dispose(system, w);
}

TEST_F(WSYS_SystemNullApi, FailedWindowIsNotReturned)
{
  null->failNextWindow();
  EXPECT_EQ(WSYS_api_window_create(system, "x", 0, 0, 10, 10, WSYS_WINDOW_STATE_NORMAL,
                                   WSYS_DRAWING_CONTEXT_OPENGL, 0),
            nullptr);
}

TEST_F(WSYS_SystemNullApi, ModifierKeysAndClipboard)
{
  WSYS_ModifierKeys keys;
  keys.setKeyDown(WSYS_MODIFIER_RIGHT_SHIFT, true);
  null->setModifierKeys(keys);
  // -1 is neither answer, so a call that succeeds without writing the state is noticed.
  int down = -1;
  EXPECT_TRUE(WSYS_api_modifier_key_state_get(system, WSYS_MODIFIER_RIGHT_SHIFT, &down));
  EXPECT_EQ(down, 1);
  EXPECT_TRUE(WSYS_api_modifier_key_state_get(system, WSYS_MODIFIER_LEFT_SHIFT, &down));
  EXPECT_EQ(down, 0);

  EXPECT_EQ(WSYS_api_clipboard_get(0), nullptr);
  WSYS_api_clipboard_put("text", 0);
  char *text = WSYS_api_clipboard_get(0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "text");
  // The text returned is the caller's own block from the guarded allocator and has to go back to
  // it.
  MEM_free_block(text);
  // Argument 1 selects another buffer, which the put into buffer 0 must not fill.
  EXPECT_EQ(WSYS_api_clipboard_get(1), nullptr);
}

TEST_F(WSYS_SystemNullApi, FullScreenOpensAndLeavesWithTheDisplayRestored)
{
  WSYS_IWindow *full = nullptr;
  ASSERT_TRUE(system->enterFullScreen({1280, 1024, 24, 60}, &full, false));
  EXPECT_TRUE(system->isFullScreen());
  EXPECT_TRUE(system->hasWindow(full));
  // A second entry is refused while full screen is on, and must leave `full` as it was, because
  // the lines below still use it.
  EXPECT_FALSE(system->enterFullScreen({1280, 1024, 24, 60}, &full, false));
  EXPECT_TRUE(WSYS_api_window_dispose(system, full)); /* leaves full screen */
  EXPECT_FALSE(system->isFullScreen());
  EXPECT_FALSE(system->hasWindow(full));
  EXPECT_FALSE(system->leaveFullScreen());
}

TEST_F(WSYS_SystemNullApi, GrabBoundsAreFlippedIntoScreenCoordinates)
{
  WSYS_IWindow *w = WSYS_api_window_create(system, "g", 100, 50, 400, 300, WSYS_WINDOW_STATE_NORMAL,
                                           WSYS_DRAWING_CONTEXT_NONE, 0);
  const int32_t bounds[4] = {10, 290, 390, 10}; /* x min, y max, x max, y min; y up */
  // The client area starts at 100, 50 and is 300 high. The x values only gain 100, giving 110 and
  // 490. The y values are flipped first: 290 becomes 300 - 290 = 10 and so 60 on screen, while 10
  // becomes 290 and so 340.
  EXPECT_TRUE(WSYS_api_window_cursor_grab_set(w, WSYS_GRAB_WRAP, bounds));
  WSYS_Rect grab;
  ASSERT_TRUE(static_cast<WSYS_Window *>(w)->grabBounds(grab));
  EXPECT_EQ(grab.m_l, 110);
  EXPECT_EQ(grab.m_t, 60);
  EXPECT_EQ(grab.m_r, 490);
  EXPECT_EQ(grab.m_b, 340);
  EXPECT_TRUE(WSYS_api_window_cursor_grab_set(w, WSYS_GRAB_DISABLED, nullptr));
  EXPECT_FALSE(static_cast<WSYS_Window *>(w)->grabBounds(grab));
  WSYS_api_window_dispose(system, w);
}

TEST_F(WSYS_SystemNullApi, WrapGrabAccumulatesTheJump)
{
  auto *w = static_cast<WSYS_Window *>(WSYS_api_window_create(
      system, "g", 0, 0, 100, 100, WSYS_WINDOW_STATE_NORMAL, WSYS_DRAWING_CONTEXT_NONE, 0));
  ASSERT_TRUE(w->changeCursorGrab(WSYS_GRAB_WRAP, nullptr));
  int32_t ex, ey, wx, wy;
  EXPECT_TRUE(w->wrapPointer(50, 50, ex, ey, wx, wy));
  EXPECT_EQ(ex, 50);
  // False means that the pointer has to be warped, here to x = 3. The jump of 99 - 3 = 96 is kept
  // and added to later positions.
  EXPECT_FALSE(w->wrapPointer(99, 50, ex, ey, wx, wy)); /* past 100 - 2 */
  EXPECT_EQ(wx, 3);
  EXPECT_TRUE(w->wrapPointer(4, 50, ex, ey, wx, wy));
  // One pixel of real movement, from 3 to 4, reads as 99 to 100, so the reported motion has no gap
  // at the warp.
  EXPECT_EQ(ex, 4 + 96);
  EXPECT_EQ(ey, 50);
  WSYS_api_window_dispose(system, w);
}

TEST_F(WSYS_SystemNullApi, CursorStateIsRecordedOnlyWhenThePlatformAgrees)
{
  auto *w = static_cast<WSYS_Window *>(WSYS_api_window_create(
      system, "c", 0, 0, 100, 100, WSYS_WINDOW_STATE_NORMAL, WSYS_DRAWING_CONTEXT_NONE, 0));
  const uint8_t bitmap[16][2] = {}, mask[16][2] = {};
  EXPECT_TRUE(WSYS_api_window_cursor_custom16_set(w, bitmap, mask, 0, 0));
  EXPECT_EQ(w->cursorShape(), 22);
  // One bit per pixel: 64 rows of 8 bytes, so the array fits the 64 x 64 size passed and the
  // refusal is about the size.
  const uint8_t big[64 * 8] = {};
  EXPECT_FALSE(WSYS_api_window_cursor_custom_set(w, big, big, 64, 64, 0, 0, 0, 1));
  EXPECT_EQ(w->cursorShape(), 22); /* a refused cursor changes nothing */
  EXPECT_TRUE(WSYS_api_window_cursor_shape_set(w, 9));
  EXPECT_EQ(w->cursorShape(), 9);
  EXPECT_TRUE(WSYS_api_window_cursor_grab_set(w, WSYS_GRAB_NORMAL, nullptr));
  EXPECT_TRUE(WSYS_api_window_cursor_grab_set(w, WSYS_GRAB_NORMAL, nullptr)); /* unchanged */
  EXPECT_EQ(w->grabMode(), WSYS_GRAB_NORMAL);
  WSYS_Rect bounds;
  EXPECT_TRUE(w->grabBounds(bounds)); /* the client area without bounds given */
  EXPECT_EQ(bounds.width(), 100);
  WSYS_api_window_dispose(system, w);
}

TEST(WSYS_ModifierKeys, BitsZeroToSixOnly)
{
  WSYS_ModifierKeys a, b;
  a.setKeyDown(7, true); /* ignored */
  EXPECT_FALSE(a.keyDown(7));
  a.setKeyDown(WSYS_MODIFIER_OS, true);
  EXPECT_FALSE(a.sameAs(b));
  b = a;
  // Assignment copies the key state, so releasing the keys of `b` afterwards acts on the copy.
  EXPECT_TRUE(b.keyDown(WSYS_MODIFIER_OS));
  b.release();
  EXPECT_TRUE(b.sameAs(WSYS_ModifierKeys()));
}
