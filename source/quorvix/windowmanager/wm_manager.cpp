/* The window manager data block of the current document: taking it into the context, setting up
 * its windows once, releasing it. */

#include "WM_api.h"
#include "WM_hooks.h"
#include "WM_document_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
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
  if (!wm->defaultconf) {
    wm->defaultconf = WM_keyconfig_create(wm, "Quorvix");
  }
  if (!CTX_get_script_started(C) || (wm->initialized & WM_INIT_KEYMAP)) {
    return;
  }
  wm_keymaps_fill(C);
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
    wm_autosave_timer_start(wm);
  }
  wm_windows_os_open_all(wm);
  if (!(wm->initialized & WM_INIT_WINDOW) && WM_module_hooks.screens_init) {
    WM_module_hooks.screens_init(C);
    wm->initialized |= WM_INIT_WINDOW;
  }
}

void wm_manager_release(bContext *C, wmWindowManager *wm)
{
  if (!wm) {
    return;
  }
  if (C && CTX_get_window_manager(C)) {
    wm_autosave_timer_stop(CTX_get_window_manager(C));
  }
  while (wmWindow *win = static_cast<wmWindow *>(wm->windows.first)) {
    QVI_list_unlink(&wm->windows, win);
    win->screen = nullptr;
    wm_window_release(C, C ? CTX_get_window_manager(C) : nullptr, win);
  }
  wm_manager_runtime_release(wm);
  wm_manager_blocks_free(wm);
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
    /* Freed outside the kernel's block free: a script that kept a wrapper of it (or of its key
     * configurations) gets an error instead of freed memory. */
    if (QKE_id_hooks.id_freed) {
      QKE_id_hooks.id_freed(&wm->id);
    }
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
  wmWindow *previous = CTX_get_window(C);
  CTX_set_window(C, static_cast<wmWindow *>(wm->windows.first));
  WM_operator_call_by_name(C, "WM_OT_splash", WM_OP_INVOKE_DEFAULT, nullptr);
  CTX_set_window(C, previous);
}

void wm_game_autostart(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm || !wm->windows.first) {
    return;
  }
  wmWindow *previous = CTX_get_window(C);
  wmWindow *win = static_cast<wmWindow *>(wm->windows.first);
  CTX_set_window(C, win);
  /* The operator asks for an area; it finds the 3D view itself. */
  if (win->screen) {
    CTX_set_area(C, static_cast<ScrArea *>(win->screen->areabase.first));
  }
  WM_operator_call_by_name(C, "VIEW3D_OT_game_start", WM_OP_EXEC_DEFAULT, nullptr);
  CTX_set_window(C, previous);
}
