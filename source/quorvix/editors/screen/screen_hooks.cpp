/* The screen module's entries in the window manager's slot tables. */

#include "ED_scene_stats.h"
#include "ED_screen.h"
#include "ED_screen_hooks.h"
#include "ED_screen_playback.h"
#include "screen_intern.h"

#include "ED_space_api.h"
#include "UI_templates.h"
#include "WM_builtin_operators.h"
#include "WM_draw_api.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_notifier_api.h"
#include "WM_window_api.h"

#include "HOOK_registry.h"
#include "QKE_context.h"
#include "QKE_screen.h"

#include "screen_types.h"
#include "windowmanager_types.h"

namespace {

// The slot passes only the context and the window, so the window manager is taken from the
// context.
void hook_screen_refresh(bContext *C, wmWindow *win)
{
  ED_screen_rebuild(CTX_get_window_manager(C), win);
}

void hook_region_draw(bContext *C, ARegion *region)
{
  ED_region_draw(C, region);
}

void hook_area_azones_draw(wmWindow *win, bScreen * /*screen*/)
{
  screen_action_zones_draw(win);
}

void hook_screens_init(bContext *C)
{
  if (wmWindowManager *wm = CTX_get_window_manager(C)) {
    ED_window_screens_setup(wm);
  }
}

// A window may have no screen, in which case there is nothing to close.
void hook_screen_exit(bContext *C, wmWindow *win)
{
  if (win->screen) {
    ED_screen_close(C, win, win->screen);
  }
}

// Works on the context's window, which must therefore be set to the one being cleared. Both
// handler lists are released before the screen is closed.
void hook_window_handlers_release(bContext *C)
{
  wmWindow *win = CTX_get_window(C);
  if (!win) {
    return;
  }
  WM_handlers_release(C, &win->handlers);
  WM_handlers_release(C, &win->modalhandlers);
  if (win->screen) {
    ED_screen_close(C, win, win->screen);
  }
}

void hook_subwindow_active_update(bContext *C, const wmEvent *event)
{
  if (wmWindow *win = CTX_get_window(C)) {
    ED_screen_active_region_update(win, event);
  }
}

// Runs the refresh callback if the area's type has one. The request is cleared in any case, so an
// area without a callback does not stay pending. Clearing comes after the callback, so a request
// it sets on this same area is dropped.
void hook_area_refresh(bContext *C, ScrArea *area)
{
  if (area->type && area->type->refresh) {
    area->type->refresh(C, area);
  }
  area->do_refresh = 0;
}

void hook_area_space_change(bContext *C, ScrArea *area, int space_type)
{
  ED_area_space_set(C, area, space_type);
}

} // namespace

// Connects the screen module to the slot tables through which other modules call it. Functions go
// in directly where they fit the slot; the hook_ wrappers above add a context lookup, a null check
// or a changed argument list. The plus sign before the frame change lambda turns it into a plain
// function pointer, which works only while it captures nothing.
void ED_screen_hooks_install(void)
{

  HOOK_SET(WM_draw_hooks, screen_refresh, hook_screen_refresh);
  HOOK_SET(WM_draw_hooks, region_draw, hook_region_draw);
  HOOK_SET(WM_draw_hooks, region_tag_redraw, ED_region_mark_redraw);
  HOOK_SET(WM_draw_hooks, region_pixelspace, ED_region_ortho_pixels);
  HOOK_SET(WM_draw_hooks, area_azones_tag, area_action_zones_tag_for_region);
  HOOK_SET(WM_draw_hooks, area_azones_draw, hook_area_azones_draw);
  HOOK_SET(WM_draw_hooks, screen_edges_draw, ED_screen_edges_draw);

  // The same function also fills screen_set in WM_window_hooks below, so a change to
  // ED_screen_switch affects both routes.
  HOOK_SET(WM_notifier_hooks, screen_set, ED_screen_switch);
  HOOK_SET(WM_notifier_hooks, screen_delete, ED_screen_remove);
  HOOK_SET(WM_notifier_hooks, scene_set, ED_screen_scene_change);
  HOOK_SET(WM_notifier_hooks, scene_delete, ED_screen_scene_removed);
  HOOK_SET(WM_notifier_hooks, screen_listen, ED_screen_notifier_listen);
  HOOK_SET(WM_notifier_hooks, region_listen, ED_region_notifier_listen);
  HOOK_SET(WM_notifier_hooks, area_refresh, hook_area_refresh);
  HOOK_SET(WM_notifier_hooks, scene_stats_clear, ED_scene_stats_invalidate);
  /* A frame changed through a notifier updates the scene like playback does, sound muted. */
  HOOK_SET(WM_notifier_hooks, frame_change_update,
           +[](bContext *C) { ED_screen_frame_changed(C, 1); });

  HOOK_SET(WM_window_hooks, screen_exit, hook_screen_exit);
  // Can return null, for example for a screen whose full is not 0, so callers of this slot need to
  // check the result. The same holds for screen_add below, which gives null when there is no main
  // database.
  HOOK_SET(WM_window_hooks, screen_duplicate, ED_screen_clone);
  HOOK_SET(WM_window_hooks, screen_add, ED_screen_create);
  HOOK_SET(WM_window_hooks, screen_set, ED_screen_switch);
  HOOK_SET(WM_window_hooks, area_space_change, hook_area_space_change);

  HOOK_SET(WM_handler_hooks, screen_subwindow_active_update, hook_subwindow_active_update);
  HOOK_SET(WM_module_hooks, screens_init, hook_screens_init);
  HOOK_SET(WM_module_hooks, window_handlers_release, hook_window_handlers_release);
  // The editor tables are arrays with one place per module, so the index must be the screen's own
  // or another module's entry is overwritten.
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_SCREEN], ED_operatortypes_screen);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_SCREEN], ED_keymap_screen);
  HOOK_SET(UI_header_hooks, editor_type_button, ED_area_header_editor_type_button);
  HOOK_SET(UI_header_hooks, pulldown_toggle_button, ED_area_header_pulldown_toggle_button);
}
