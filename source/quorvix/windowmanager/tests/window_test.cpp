/* Windows without a display: timers, geometry from the client rectangle, the clipboard
 * conversions. */

#include "WM_event_api.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

namespace
{

TEST(WindowTimers, LateTimerFiresOnceAndKeepsItsBeat)
{
  // Manager, window and event state are locals, so only the timer, the queued events and the
  // context need releasing.
  bContext *C = CTX_create();
  wmWindowManager wm = {};
  wmWindow win = {};
  wmEvent state = {};
  win.eventstate = &state;
  QVI_list_push_back(&wm.windows, &win);
  CTX_set_window_manager(C, &wm);

  wmTimer *timer = WM_window_timer_add(&wm, &win, TIMER1, 0.5);
  double start = timer->start_time;
  // At 1.7 the beats at 0.5, 1.0 and 1.5 are all overdue, yet one event is queued. The next beat
  // stays on the grid at 2.0 instead of moving to 1.7 + 0.5 = 2.2.
  EXPECT_TRUE(wm_timers_fire_at(C, start + 1.7));
  EXPECT_EQ(QVI_list_count(&win.queue), 1);
  EXPECT_NEAR(timer->next_fire, start + 2.0, 1e-9);
  EXPECT_NEAR(timer->elapsed, 1.7, 1e-9);
  wmEvent *event = static_cast<wmEvent *>(win.queue.first);
  EXPECT_EQ(event->kind, TIMER1);
  EXPECT_EQ(event->data_kind, WM_EVENT_DATA_TIMER);
  EXPECT_EQ(event->data, timer);
  EXPECT_FALSE(wm_timers_fire_at(C, start + 1.9));

  WM_window_timer_sleep_set(&wm, &win, timer, true);
  EXPECT_FALSE(wm_timers_fire_at(C, start + 5.0));
  // The queued event points at the timer, so it is released before the timer is removed.
  wm_window_events_release_all(&win);
  WM_window_timer_remove(&wm, &win, timer);
  EXPECT_EQ(wm.timers.first, nullptr);
  CTX_free(C);
}

TEST(WindowGeometry, TopEdgeResizeKeepsTheBottomAndMinimizedIgnores)
{
  const int display_height = 1000;
  wmWindow win = {};
  /* Client rectangle 100..500 across, 200..500 down: bottom edge at 500. */
  EXPECT_TRUE(wm_window_geometry_update(&win, 100, 200, 500, 500, display_height, false));
  EXPECT_EQ(win.sizex, 400);
  EXPECT_EQ(win.sizey, 300);
  EXPECT_EQ(win.posx, 100);
  EXPECT_EQ(win.posy, 500);
  EXPECT_FALSE(wm_window_geometry_update(&win, 100, 200, 500, 500, display_height, false));
  /* The top edge dragged up by 50. */
  EXPECT_TRUE(wm_window_geometry_update(&win, 100, 150, 500, 500, display_height, false));
  EXPECT_EQ(win.sizey, 350);
  EXPECT_EQ(win.posy, 500);
  // While minimized, the 10 by 10 rectangle is not taken over and the old size stays for the
  // restore.
  EXPECT_FALSE(wm_window_geometry_update(&win, 0, 0, 10, 10, display_height, true));
  EXPECT_EQ(win.sizex, 400);
}

TEST(Clipboard, LineEndsBothWays)
{
  // Both conversions return a new block that the caller frees.
  char *in = wm_clipboard_text_from_system("one\r\ntwo\r\n");
  EXPECT_STREQ(in, "one\ntwo\n");
  MEM_free_block(in);
  char *out = wm_clipboard_text_to_system("one\ntwo\n");
  EXPECT_STREQ(out, "one\r\ntwo\r\n");
  MEM_free_block(out);
}

} // namespace
