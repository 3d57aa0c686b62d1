/*
 * Defines the keying set type hook table and lists its lookup, add and remove slots.
 */
#include "RNA_armature_services.h"

#include "HOOK_registry.h"

RNA_KeyingSetInfoHooks RNA_keyingset_info_hooks = {};
HOOK_TABLE_BEGIN(RNA_KeyingSetInfoHooks, RNA_keyingset_info_hooks, "editors/animation")
  HOOK_SLOT(typeinfo_lookup)
  HOOK_SLOT(typeinfo_add)
  HOOK_SLOT(typeinfo_remove)
HOOK_TABLE_END(RNA_keyingset_info_hooks)
