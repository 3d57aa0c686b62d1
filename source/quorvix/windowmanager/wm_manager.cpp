/* The window manager data block of the current document: taking it into the context, setting up
 * its windows once, creating the default one, releasing it. */

#include "WM_api.h"
#include "WM_hooks.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <cstring>

/* UserDef.uiflag: the user turned the splash off. */
constexpr int WM_USER_NO_SPLASH = 0x8000000;

/* The context's window manager, else the first of its main database; null without either. */
static wmWindowManager *wm_manager_of_context(const bContext *C)
{
  if (wmWindowManager *wm = CTX_get_window_manager(C)) {
    return wm;
  }
  Main *main = CTX_get_main(C);
  return main ? static_cast<wmWindowManager *>(main->window_managers.first) : nullptr;
}

void WM_keyconfig_setup(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return;
  }
  if (!wm->defaultconf && WM_module_hooks.keyconfig_create) {
    wm->defaultconf = WM_module_hooks.keyconfig_create(wm, "Quorvix");
  }
  if (!CTX_get_script_started(C) || (wm->initialized & WM_INIT_KEYMAP)) {
    return;
  }
  /* Without the key-map module there is nothing to fill, and the bit stays clear so that the
   * maps are filled once it is there. */
  if (!WM_module_hooks.keymaps_fill) {
    return;
  }
  WM_module_hooks.keymaps_fill(C);
  wm->initialized |= WM_INIT_KEYMAP;
}

void WM_manager_ensure(bContext *C)
{
  wmWindowManager *wm = wm_manager_of_context(C);
  if (!wm) {
    return;
  }
  if (CTX_get_window_manager(C) != wm) {
    CTX_set_window_manager(C, wm);
  }
  if (!wm->windows.first || QKE_globals.background) {
    return;
  }
  if (!(wm->initialized & WM_INIT_WINDOW)) {
    WM_keyconfig_setup(C);
    if (WM_module_hooks.autosave_timer_start) {
      WM_module_hooks.autosave_timer_start(C);
    }
  }
  if (WM_module_hooks.windows_os_open_all) {
    WM_module_hooks.windows_os_open_all(C);
  }
  if (!(wm->initialized & WM_INIT_WINDOW) && WM_module_hooks.screens_init) {
    WM_module_hooks.screens_init(C);
    wm->initialized |= WM_INIT_WINDOW;
  }
}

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

void wm_manager_release(bContext *C, wmWindowManager *wm)
{
  if (!wm) {
    return;
  }
  if (WM_module_hooks.autosave_timer_stop && C) {
    WM_module_hooks.autosave_timer_stop(C);
  }
  while (wmWindow *win = static_cast<wmWindow *>(wm->windows.first)) {
    QVI_list_unlink(&wm->windows, win);
    win->screen = nullptr;
    if (WM_module_hooks.window_release) {
      WM_module_hooks.window_release(C, win);
    } else {
      MEM_free_block(win);
    }
  }
  if (WM_module_hooks.manager_runtime_release) {
    WM_module_hooks.manager_runtime_release(wm);
  }
  QVI_list_free_links(&wm->paintcursors);
  QKE_report_list_clear(&wm->reports);
  if (C && CTX_get_window_manager(C) == wm) {
    CTX_set_window_manager(C, nullptr);
  }
}

/* The kernel's window-manager free runs without a context. */
static void wm_manager_release_no_context(bContext * /*C*/, wmWindowManager *wm)
{
  wm_manager_release(nullptr, wm);
}

void wm_manager_free_callback_install(void)
{
  QKE_set_windowmanager_free_callback(wm_manager_release_no_context);
}

void wm_manager_release_all(bContext *C, ListBase *list)
{
  while (wmWindowManager *wm = static_cast<wmWindowManager *>(list->first)) {
    wm_manager_release(C, wm);
    QVI_list_unlink(list, wm);
    MEM_free_block(wm);
  }
}

void wm_window_sizes_reset(bContext *C)
{
  wmWindowManager *wm = wm_manager_of_context(C);
  if (!wm) {
    return;
  }
  for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    win->posx = win->posy = 0;
    win->sizex = win->sizey = 0;
  }
}

void wm_splash_show(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if ((QKE_userdef.uiflag & WM_USER_NO_SPLASH) || !wm || !wm->windows.first) {
    return;
  }
  if (!WM_module_hooks.operator_call) {
    return;
  }
  wmWindow *previous = CTX_get_window(C);
  CTX_set_window(C, static_cast<wmWindow *>(wm->windows.first));
  WM_module_hooks.operator_call(C, "WM_OT_splash", true);
  CTX_set_window(C, previous);
}

void wm_game_autostart(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm || !wm->windows.first || !WM_module_hooks.operator_call) {
    return;
  }
  wmWindow *previous = CTX_get_window(C);
  CTX_set_window(C, static_cast<wmWindow *>(wm->windows.first));
  WM_module_hooks.operator_call(C, "VIEW3D_OT_game_start", false);
  CTX_set_window(C, previous);
}
