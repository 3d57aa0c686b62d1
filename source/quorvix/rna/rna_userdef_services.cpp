/*
 * Defines the initially empty hook table for mipmap option changes and autosave timer restarts.
 */
#include "RNA_userdef_services.h"

#include "HOOK_registry.h"

RNA_UserdefHooks RNA_userdef_hooks = {};
HOOK_TABLE_BEGIN(RNA_UserdefHooks, RNA_userdef_hooks)
  HOOK_SLOT(mipmap_option_set)
  HOOK_SLOT(autosave_timer_restart)
HOOK_TABLE_END(RNA_userdef_hooks)
