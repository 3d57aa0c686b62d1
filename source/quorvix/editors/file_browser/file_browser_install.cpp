/* Hooks the file browser into the window manager's start-up and exit. */
#include "ED_fileselect.h"
#include "fsmenu.h"

#include "HOOK_registry.h"
#include "WM_hooks.h"

void ED_file_browser_install()
{
  HOOK_SET(WM_module_hooks, bookmarks_read, file_browser_startup);
  HOOK_SET(WM_module_hooks, bookmarks_release, file_browser_shutdown);
}
