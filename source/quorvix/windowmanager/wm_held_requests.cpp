/* Quit and close requests that arrive while a caller runs its own loop on the window's events
 * (the game): carried out at once they would free the windows, the region and the interpreter
 * that loop is still using, so they are kept and end that loop's work instead; the main loop
 * carries them out once the hold is off. */

#include "WM_api.h"
#include "WM_window_api.h"
#include "wm_intern.h"

#include "QKE_context.h"
#include "QVI_listbase.h"
#include "windowmanager_types.h"

namespace
{

bool held = false;
bool quit_kept = false;
/* Windows are few; a close asked twice for one window is kept once. */
wmWindow *close_kept[16] = {};
int close_kept_count = 0;

}  // namespace

void WM_window_requests_hold(bool hold)
{
  held = hold;
}

bool WM_window_request_kept(const wmWindow *win)
{
  if (quit_kept) {
    return true;
  }
  for (int i = 0; i < close_kept_count; i++) {
    if (close_kept[i] == win) {
      return true;
    }
  }
  return false;
}

bool wm_window_requests_held(void)
{
  return held;
}

void wm_window_request_keep_quit(void)
{
  quit_kept = true;
}

void wm_window_request_keep_close(wmWindow *win)
{
  for (int i = 0; i < close_kept_count; i++) {
    if (close_kept[i] == win) {
      return;
    }
  }
  if (close_kept_count < int(sizeof(close_kept) / sizeof(close_kept[0]))) {
    close_kept[close_kept_count++] = win;
  }
}

void wm_window_kept_requests_run(bContext *C)
{
  if (held) {
    return;
  }
  if (quit_kept) {
    quit_kept = false;
    close_kept_count = 0;
    wm_exit_terminated_set();
    WM_shutdown(C);
  }
  wmWindowManager *wm = CTX_get_window_manager(C);
  while (close_kept_count > 0) {
    wmWindow *win = close_kept[--close_kept_count];
    /* Only a window that is still open: the game may have ended with its document. */
    if (wm && QVI_list_index_of(&wm->windows, win) >= 0) {
      wm_window_shut(C, wm, win);
    }
  }
}
