/* Hooks the file browser into the window manager's start-up and exit. */
#include "ED_fileselect.h"
#include "file_ops.h"
#include "fsmenu.h"

#include "HOOK_registry.h"
#include "WM_file_commands_api.h"
#include "WM_hooks.h"

void ED_file_browser_install()
{
  HOOK_SET(WM_module_hooks, bookmarks_read, file_browser_startup);
  HOOK_SET(WM_module_hooks, bookmarks_release, file_browser_shutdown);
  HOOK_SET(WM_file_command_hooks, overwrite_confirm, file_overwrite_confirm);
}
