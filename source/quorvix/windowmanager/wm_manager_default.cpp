/* The default window manager data block, and the freeing of the blocks it holds; what the
 * start-up document tool needs without the running window manager. */

#include "WM_api.h"

#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "screen_types.h"
#include "windowmanager_types.h"

// Builds a window manager block in the current main database with one window on the context's
// screen, and makes both current in the context. It returns null without a main database or when
// the block cannot be created, while a missing screen merely leaves the window without one. The
// freeing half empties the lists such a block holds.
wmWindowManager *wm_manager_create_default(bContext *C)
{
  Main *main = CTX_get_main(C);
  if (!main) {
    return nullptr;
  }
  wmWindowManager *wm =
      reinterpret_cast<wmWindowManager *>(QKE_id_create_in_list(&main->window_managers, ID_WM, "WinMan"));
  if (!wm) {
    return nullptr;
  }
  QKE_report_list_init(&wm->reports, RPT_STORE);
  bScreen *screen = CTX_get_screen(C);
  CTX_set_window_manager(C, wm);

  wmWindow *win = MEM_calloc_struct<wmWindow>("window");
  win->winid = 1;
  win->drawmethod = -1;
  win->screen = screen;
  if (screen) {
    screen->winid = short(win->winid);
    QVI_str_copy_bounded(win->screenname, screen->id.name + 2, 21);
  }
  QVI_list_push_back(&wm->windows, win);
  wm->winactive = win;
  wm->file_saved = 1;
  wm->windrawable = win;
  CTX_set_window(C, win);
  return wm;
}

// The block itself is left for the caller to free. Unlinking a window before freeing it keeps the
// list head valid for the next round.
void wm_manager_blocks_free(wmWindowManager *wm)
{
  while (wmWindow *win = static_cast<wmWindow *>(wm->windows.first)) {
    QVI_list_unlink(&wm->windows, win);
    MEM_free_block(win);
  }
  QVI_list_free_links(&wm->paintcursors);
  QKE_report_list_clear(&wm->reports);
}
