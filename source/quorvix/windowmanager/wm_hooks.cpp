/* The hook tables and the exit-failure flag, shared by the start-up document tool. */

#include "WM_hooks.h"
#include "wm_intern.h"
#include "HOOK_registry.h"

// Holds process-wide state that start-up and shutdown consult. The hook table starts zeroed, so an
// unfilled slot stays null and wm_call passes over it. The two exit flags can only be raised, and
// WM_shutdown tests the termination flag first, so 128 + SIGTERM takes precedence over the failure
// status 1.
WM_ModuleHooks WM_module_hooks = {};
HOOK_TABLE_BEGIN(WM_ModuleHooks, WM_module_hooks)
  HOOK_SLOT(screens_init)
  HOOK_SLOT(window_handlers_release)
  HOOK_SLOT(fonts_start)
  HOOK_SLOT(fonts_locale_setup)
  HOOK_SLOT(fonts_shutdown)
  HOOK_SLOT(ui_startup)
  HOOK_SLOT(ui_shutdown)
  HOOK_SLOT(bookmarks_read)
  HOOK_SLOT(bookmarks_release)
  HOOK_SLOT(node_drawing_setup)
  HOOK_SLOT(preview_scene_startup)
  HOOK_SLOT(preview_scene_release)
  HOOK_SLOT(texture_copybuffer_clear)
  HOOK_SLOT(armature_buffers_free)
  HOOK_SLOT(pose_buffers_free)
  HOOK_SLOT(anim_copybuffer_free)
  HOOK_SLOT(anim_channel_defs_free)
  HOOK_SLOT(script_context_assign)
  HOOK_SLOT(script_interpreter_start)
  HOOK_SLOT(script_text_modules_load)
  HOOK_SLOT(script_interpreter_end)
  HOOK_SLOT(script_threads_stop)
  HOOK_SLOT(script_classes_release)
  HOOK_SLOT(script_run)
HOOK_TABLE_END(WM_module_hooks)

static bool wm_exit_failure = false;

void WM_exit_failure_set(void)
{
  wm_exit_failure = true;
}

bool wm_exit_failure_get(void)
{
  return wm_exit_failure;
}

static bool wm_exit_terminated = false;

void wm_exit_terminated_set(void)
{
  wm_exit_terminated = true;
}

bool wm_exit_terminated_get(void)
{
  return wm_exit_terminated;
}

WM_InitialWindowGeometry WM_initial_window_geometry = {};

// The final true distinguishes a geometry that was given from the zeroed initial one, even when
// the position is 0, 0. A second call replaces all the values.
void wm_initial_window_geometry_set(int x, int y, int width, int height)
{
  WM_initial_window_geometry = {x, y, width, height, true};
}
