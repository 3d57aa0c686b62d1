/* Quit and close requests that arrive while a caller runs its own loop on the window's events
 * (the game): carried out at once they would free the windows, the region and the interpreter
 * that loop is still using, so they are kept and end that loop's work instead; the main loop
 * carries them out once the hold is off. */

#include "WM_api.h"
#include "WM_window_api.h"
#include "wm_intern.h"

#include "QKE_context.h"
#include "QVI_listbase.h"
#include "MEM_guardedalloc.h"
#include "listbase_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <initializer_list>

namespace
{

bool held = false;
bool quit_kept = false;
/* LinkData of each window whose close was kept; a close asked twice for one window is kept
 * once. */
ListBase close_kept = {};

LinkData *close_kept_of(const wmWindow *win)
{
  for (LinkData *link = static_cast<LinkData *>(close_kept.first); link; link = link->next) {
    if (link->data == win) {
      return link;
    }
  }
  return nullptr;
}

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
  return close_kept_of(win) != nullptr;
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
  if (close_kept_of(win) != nullptr) {
    return;
  }
  LinkData *link = QVI_genericNodeN(win);
  if (link == nullptr) {
    std::fprintf(stderr, "Window close not carried out: out of memory\n");
    return;
  }
  QVI_list_push_back(&close_kept, link);
}

void wm_window_kept_requests_run(bContext *C)
{
  if (held) {
    return;
  }
  if (quit_kept) {
    quit_kept = false;
    QVI_list_free_links(&close_kept);
    wm_exit_terminated_set();
    WM_shutdown(C);
  }
  wmWindowManager *wm = CTX_get_window_manager(C);
  /* Temporary windows first: the close that leaves no ordinary window quits, and by then no
   * kept close is left unfreed. */
  for (const bool ordinary : {false, true}) {
    LinkData *next = nullptr;
    for (LinkData *link = static_cast<LinkData *>(close_kept.first); link; link = next) {
      next = link->next;
      wmWindow *win = static_cast<wmWindow *>(link->data);
      /* Only a window that is still open: the game may have ended with its document. */
      const bool open = wm && QVI_list_index_of(&wm->windows, win) >= 0;
      if (open && (!win->screen || win->screen->full != 3) != ordinary) {
        continue;
      }
      QVI_list_unlink_free(&close_kept, link);
      if (open) {
        wm_window_shut(C, wm, win);
      }
    }
  }
}
