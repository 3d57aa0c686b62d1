/* Windows across a document read: the running OS windows are kept while the document is read
 * and handed to the read window records by window id afterwards; the read preferences are
 * applied to the running program. */

#include "WM_window_api.h"
#include "ED_space_api.h"

#include "WM_api.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_jobs_api.h"
#include "WM_keymap_api.h"
#include "wm_intern.h"

#include "MEM_CacheLimiter.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "WSYS_api.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <climits>

void wm_window_match_prepare(bContext *C, ListBase *r_list)
{
  Main *main = CTX_get_main(C);
  *r_list = {nullptr, nullptr};
  if (!main) {
    return;
  }
  *r_list = main->window_managers;
  main->window_managers = {nullptr, nullptr};
  if (!r_list->first) {
    return;
  }
  wmWindow *active = CTX_get_window(C);
  for (wmWindowManager *wm = static_cast<wmWindowManager *>(r_list->first); wm;
       wm = reinterpret_cast<wmWindowManager *>(wm->id.next)) {
    WM_jobs_end_all(wm);
    for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
      CTX_set_window(C, win);
      WM_handlers_release(C, &win->handlers);
      WM_handlers_release(C, &win->modalhandlers);
      if (WM_window_hooks.screen_exit) {
        WM_window_hooks.screen_exit(C, win);
      }
    }
  }
  CTX_set_window(C, active);
  ED_editors_edit_data_free();
}

/* The read document brought its own windows: each takes over the running OS window of its id. */
static void wm_window_match_take_over(bContext *C, wmWindowManager *wm, ListBase *list)
{
  wmWindowManager *old_wm = static_cast<wmWindowManager *>(list->first);
  wm->initialized = 0;
  wm->winactive = nullptr;
  for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    for (wmWindow *old = static_cast<wmWindow *>(old_wm->windows.first); old; old = old->next) {
      if (old->winid != win->winid) {
        continue;
      }
      win->wsyswin = old->wsyswin;
      old->wsyswin = nullptr;
      if (old_wm->winactive == old) {
        wm->winactive = win;
      }
      /* The focus is the OS window's: a record read with none would drop every pointer move
       * until the window is activated anew, so clicks and keys kept the last position. */
      win->active = old->active;
      win->addmousemove = 1;
      /* A record read from a document holds no runtime event state. */
      if (win->eventstate) {
        MEM_free_block(win->eventstate);
      }
      win->eventstate = old->eventstate;
      old->eventstate = nullptr;
      win->posx = old->posx;
      win->posy = old->posy;
      win->sizex = old->sizex;
      win->sizey = old->sizey;
      if (win->wsyswin) {
        WSYS_api_window_user_data_set(static_cast<WSYS_IWindow *>(win->wsyswin), win);
      }
      break;
    }
  }
  /* Key configurations are the running program's, not the document's: the ones the user or an
   * add-on made go on with it, the default one is built again. */
  for (auto *old = static_cast<wmWindowManager *>(list->first); old;
       old = reinterpret_cast<wmWindowManager *>(old->id.next)) {
    wm_keyconfigs_user_move(old, wm);
  }
  wm_manager_release_all(C, list);
}

/* The read document has no windows: the running ones stay and show its current screen. */
static void wm_window_match_keep(bContext *C, ListBase *list)
{
  Main *main = CTX_get_main(C);
  bScreen *screen = CTX_get_screen(C);
  for (wmWindowManager *wm = static_cast<wmWindowManager *>(list->first); wm;
       wm = reinterpret_cast<wmWindowManager *>(wm->id.next)) {
    for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
      if (!screen) {
        win->screen = nullptr;
        continue;
      }
      win->screen = screen;
      if (screen->winid != 0 && WM_window_hooks.screen_duplicate) {
        if (bScreen *copy = WM_window_hooks.screen_duplicate(win, screen)) {
          win->screen = copy;
        }
      }
      QVI_str_copy_bounded(win->screenname, win->screen->id.name + 2, sizeof(win->screenname));
      win->screen->winid = short(win->winid);
    }
  }
  main->window_managers = *list;
  *list = {nullptr, nullptr};
  wmWindowManager *first = static_cast<wmWindowManager *>(main->window_managers.first);
  CTX_set_window_manager(C, first);
  if (WM_module_hooks.screens_init) {
    WM_module_hooks.screens_init(C);
  }
}

void wm_window_match_finish(bContext *C, ListBase *list)
{
  Main *main = CTX_get_main(C);
  if (!main) {
    return;
  }
  wmWindowManager *wm = static_cast<wmWindowManager *>(main->window_managers.first);
  if (list->first && wm) {
    wm_window_match_take_over(C, wm, list);
  }
  else if (list->first) {
    wm_window_match_keep(C, list);
  }
  else if (!wm) {
    wm_manager_create_default(C);
  }
}

void wm_user_preferences_apply(bContext *C)
{
  if (WM_window_hooks.ui_styles_setup) {
    WM_window_hooks.ui_styles_setup();
  }
  /* The limit is in bytes of an int: a preference past 2047 megabytes means no lower limit. */
  const long long bytes = (long long)QKE_userdef.memcachelimit << 20;
  MEM_cache_limiter_set_maximum(bytes > INT_MAX ? INT_MAX : bytes < 0 ? 0 : int(bytes));
  QKE_sound_init(CTX_get_main(C));
  if (!(QKE_userdef.flag & WM_USER_SCRIPT_AUTOEXEC_OFF)) {
    QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
  }
  if (QKE_userdef.tempdir[0]) {
    QKE_userdef_tempdir_apply();
  }
}
