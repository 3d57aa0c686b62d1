/* Hooks the file browser into the window manager's start-up and exit. */
#include "ED_fileselect.h"
#include "file_intern.h"
#include "file_ops.h"
#include "fsmenu.h"

#include "ED_screen_hooks.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "WM_handler_api.h"
#include "WM_file_commands_api.h"
#include "WM_hooks.h"

// Fills slots in the hook tables of the window manager, the screen code and the editor registry
// with the browser's functions, so that those modules reach it through their tables.
// file_overwrite_confirm and file_browser_handler_call serve browsers opened for an operator.
void ED_file_browser_install()
{
  HOOK_SET(WM_module_hooks, bookmarks_read, file_browser_startup);
  HOOK_SET(WM_module_hooks, bookmarks_release, file_browser_shutdown);
  HOOK_SET(WM_file_command_hooks, overwrite_confirm, file_overwrite_confirm);
  HOOK_SET(WM_handler_hooks, file_browser_call, file_browser_handler_call);
  HOOK_SET(ED_screen_hooks, file_browser_exit, file_browser_exit);
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_FILE], ED_spacetype_file);
  HOOK_SET(ED_editor_hooks, macros[ED_MACRO_FILE], file_operator_macros_define);
}
