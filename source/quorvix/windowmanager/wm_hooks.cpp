/* The hook tables and the exit-failure flag, shared by the start-up document tool. */

#include "WM_hooks.h"
#include "wm_intern.h"

WM_ModuleHooks WM_module_hooks = {};
WM_RenderHooks WM_render_hooks = {};

static bool wm_exit_failure = false;

void WM_exit_failure_set(void)
{
  wm_exit_failure = true;
}

bool wm_exit_failure_get(void)
{
  return wm_exit_failure;
}

WM_InitialWindowGeometry WM_initial_window_geometry = {};

void wm_initial_window_geometry_set(int x, int y, int width, int height)
{
  WM_initial_window_geometry = {x, y, width, height, true};
}
