/* The editor window's queue while the game runs: mouse rows counted from the region's top, the
 * exit key ending the game, and every event freed, also those behind the exit key. */
#include "QV_QuorvixInputDevice.h"
#include "QV_WindowEvents.h"

#include "MEM_guardedalloc.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "event_codes.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

namespace {

// Each test queues window events with add(), drains them with feed() and reads the result from the
// two devices. The devices live as long as the fixture, so key states and the mouse position carry
// over from one feed() to the next within a test.
struct WindowQueue : testing::Test {
  void SetUp() override
  {
    // Both bounds are inclusive: 209 - 10 + 1 = 200 columns and 119 - 20 + 1 = 100 rows, which
    // winx and winy must match because the row flip uses winy together with ymin.
    region.winrct = {10, 209, 20, 119}; /* xmin, xmax, ymin, ymax */
    region.winx = 200;
    region.winy = 100;
  }
  // Frees events still queued when a test ends before feeding them.
  void TearDown() override { wm_window_events_release_all(&win); }
  void add(int kind, int state, int x = 0, int y = 0, bool with_data = false)
  {
    wmEvent event = {};
    event.kind = short(kind);
    event.state = short(state);
    event.win_x = short(x);
    event.win_y = short(y);
    if (with_data) {
      event.data = MEM_alloc_block_zeroed(sizeof(wmTabletData), "customdata tablet");
      event.data_kind = WM_EVENT_DATA_TABLET;
      // Marks the block as the event's own, so releasing the event has to free it too.
      event.data_owned = 1;
    }
    WM_event_queue_append(&win, &event);
  }
  int feed(int exit_request = 0)
  {
    return QV_FeedWindowEvents(&win, &region, &keyboard, &mouse, exit_request);
  }
  int mouse_value(int code) { return mouse.EventSlot(code).value; }

  wmWindow win = {};
  ARegion region = {};
  DV_QuorvixKeyboardDevice keyboard;
  DV_QuorvixMouseDevice mouse;
};

TEST_F(WindowQueue, MouseRowsCountFromTheRegionsTop)
{
  struct Row {
    const char *name;
    int x, y;
    int game_x, game_y;
  };
  // For "inside", x is 60 - 10 = 50 and y is 100 - 70 + 20 - 1 = 49; the top row 119 gives 0 and
  // the bottom row 20 gives 99.
  const Row rows[] = {
      {"top left", 10, 119, 0, 0},
      {"bottom row", 10, 20, 0, 99},
      {"inside", 60, 70, 50, 49},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    add(MOUSEMOVE, 0, row.x, row.y);
    EXPECT_EQ(feed(), 0);
    EXPECT_EQ(mouse_value(SCA_IInputDevice::MOUSE_X), row.game_x);
    EXPECT_EQ(mouse_value(SCA_IInputDevice::MOUSE_Y), row.game_y);
  }
}

TEST_F(WindowQueue, ExitKeyEndsTheGameAndTheRestOfTheQueueIsFreed)
{
  // Counted before the first add, so the events and both tablet blocks must all be gone for the
  // counts to match.
  const size_t blocks_before = MEM_blocks_in_use();
  add(A, WM_EVENT_PRESS);
  add(ESC, WM_EVENT_PRESS);
  add(LEFTMOUSE, WM_EVENT_PRESS, 0, 0, true);
  add(MOUSEMOVE, 0, 30, 40, true);
  EXPECT_EQ(feed(), 5);
  EXPECT_EQ(win.queue.first, nullptr);
  EXPECT_EQ(win.queue.last, nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before) << "an event or its data was not freed";
  EXPECT_TRUE(mouse.KeyIsDown(SCA_IInputDevice::MOUSE_LEFT)) << "events behind Esc still count";
  EXPECT_TRUE(keyboard.KeyIsDown(SCA_IInputDevice::KEY_A));
}

// Pause alone returns the request passed in, here 0; pressed while Ctrl is down it gives the exit
// key's 5.
TEST_F(WindowQueue, KeysWithoutExitKeepTheRequest)
{
  add(PAUSE, WM_EVENT_PRESS);
  add(PAUSE, WM_EVENT_RELEASE);
  EXPECT_EQ(feed(0), 0);
  add(LEFT_CTRL, WM_EVENT_PRESS);
  add(PAUSE, WM_EVENT_PRESS);
  EXPECT_EQ(feed(0), 5);
}

}  // namespace
