/* The keymap handlers every window gets when its OS window opens. */

#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_window_api.h"

#include "windowmanager_types.h"

// Adds the "Window" and "Screen" keymaps to the window's ordinary handlers and "Screen Editing" to
// its modal ones; while the window manager has no default key configuration it adds nothing.
void wm_window_keymap_handlers_add(wmWindowManager *wm, wmWindow *win)
{
  if (!wm->defaultconf) {
    return;
  }
  WM_event_add_keymap_handler(&win->handlers, WM_keymap_ensure(wm->defaultconf, "Window", 0, 0));
  WM_event_add_keymap_handler(&win->handlers, WM_keymap_ensure(wm->defaultconf, "Screen", 0, 0));
  WM_event_add_keymap_handler(&win->modalhandlers,
                              WM_keymap_ensure(wm->defaultconf, "Screen Editing", 0, 0));
}
