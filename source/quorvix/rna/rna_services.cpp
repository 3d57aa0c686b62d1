/*
 * Defines the table of hooks for operator, menu type and keymap services, then lists its slots by
 * name between the table macros. The table starts out empty, and nothing here fills a slot.
 */
#include "RNA_services.h"
#include "HOOK_registry.h"


#include "HOOK_registry.h"

RNA_ServiceHooks RNA_service_hooks = {};
// The type and the variable given here have to match the definition above, and the closing macro
// names the same variable.
HOOK_TABLE_BEGIN(RNA_ServiceHooks, RNA_service_hooks)
  HOOK_SLOT(opname_to_script_form)
  HOOK_SLOT(opname_from_script_form)
  HOOK_SLOT(operator_ui_name)
  HOOK_SLOT(keymap_item_properties_reset)
  HOOK_SLOT(menutype_lookup)
  HOOK_SLOT(menutype_add)
  HOOK_SLOT(menutype_remove)
  HOOK_SLOT(keymap_ensure)
  HOOK_SLOT(modal_keymap_ensure)
  HOOK_SLOT(keymap_item_add)
  HOOK_SLOT(modal_keymap_item_add)
  HOOK_SLOT(keymap_item_delete)
  HOOK_SLOT(keymap_user_poll_copy)
  HOOK_SLOT(keymap_copy_to_user)
  HOOK_SLOT(keymap_reset_to_default)
  HOOK_SLOT(keymap_item_same_binding)
  HOOK_SLOT(operator_register)
  HOOK_SLOT(operator_unregister)
  HOOK_SLOT(operator_text_get)
  HOOK_SLOT(operator_text_set)
  HOOK_SLOT(operator_options_get)
  HOOK_SLOT(operator_options_set)
  HOOK_SLOT(operator_refine)
  HOOK_SLOT(operator_properties)
HOOK_TABLE_END(RNA_service_hooks)

