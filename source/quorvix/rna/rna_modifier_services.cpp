/*
 * Defines the shared RNA_modifier_hooks object and lists fluidsim_memory_estimate as its hook
 * slot.
 */
#include "RNA_modifier_services.h"

#include "HOOK_registry.h"

RNA_ModifierHooks RNA_modifier_hooks = {};
HOOK_TABLE_BEGIN(RNA_ModifierHooks, RNA_modifier_hooks)
  HOOK_SLOT(fluidsim_memory_estimate)
HOOK_TABLE_END(RNA_modifier_hooks)
