/* The main loop and the polling of OS events, in the loop and from long work's break test. */

#include "WM_api.h"
#include "WM_handler_api.h"
#include "WM_draw_api.h"
#include "WM_notifier_api.h"
#include "WM_window_api.h"

#include "GPU_draw.h"
#include "wm_intern.h"

#include "QVI_threads.h"


static bool wm_system_events_process(void)
{
  const bool got = wm_window_system_events_process(false);
  if (got) {
    wm_window_system_events_dispatch();
  }
  return got;
}

void wm_events_poll(bContext *C)
{
  const bool got_events = wm_system_events_process();
  const bool fired = wm_timers_fire(C);
  if (!got_events && !fired) {
    QVI_sleep_ms(5);
  }
}

void wm_events_poll_nowait(bContext * /*C*/)
{
  wm_system_events_process();
}

void wm_break_test_poll(void)
{
  static double last_time = 0.0;
  const double now = QVI_time_now_seconds();
  if (now - last_time > 0.05) {
    wm_system_events_process();
    last_time = now;
  }
}

static bool wm_quit_requested = false;

void wm_quit_request(void)
{
  wm_quit_requested = true;
}

void WM_run_loop(bContext *C)
{
  for (;;) {
    /* Asked for by a script (run before the loop or from a handler of the last pass). */
    if (wm_quit_requested) {
      WM_shutdown(C);
    }
    wm_window_kept_requests_run(C);
    wm_events_poll(C);
    GPU_free_deferred_images();
    WM_events_handle(C);
    WM_notifiers_dispatch(C);
    WM_windows_draw(C);
    /* A test that asked must see what its input set off, also where that waits for a later
     * round: the choice a menu item flashes before applying, the move after a popup opens. */
    if (WM_events_all_handled(C)) {
      wm_window_system_sync_answer();
    }
  }
}
