/* The main loop and the polling of OS events, in the loop and from long work's break test. */

#include "WM_api.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_window_api.h"

#include "QVI_threads.h"


static bool wm_system_events_process(void)
{
  if (!WM_module_hooks.window_system_process_events) {
    return false;
  }
  const bool got = WM_module_hooks.window_system_process_events(false);
  if (got && WM_module_hooks.window_system_dispatch_events) {
    WM_module_hooks.window_system_dispatch_events();
  }
  return got;
}

void wm_events_poll(bContext *C)
{
  const bool got_events = wm_system_events_process();
  const bool fired = WM_module_hooks.timers_fire && WM_module_hooks.timers_fire(C);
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

void WM_run_loop(bContext *C)
{
  for (;;) {
    wm_events_poll(C);
    if (WM_module_hooks.gpu_deferred_free) {
      WM_module_hooks.gpu_deferred_free();
    }
    WM_events_handle(C);
    if (WM_module_hooks.notifiers_dispatch) {
      WM_module_hooks.notifiers_dispatch(C);
    }
    if (WM_module_hooks.windows_draw) {
      WM_module_hooks.windows_draw(C);
    }
    wm_window_system_sync_answer();
  }
}
