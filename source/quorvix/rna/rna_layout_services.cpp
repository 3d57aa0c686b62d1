#include "RNA_layout_services.h"

#include "RNA_types.h"

#include "HOOK_registry.h"

/* Filled by the interface toolkit's start-up, which runs only with windows: layouts are made
 * only while regions draw. */
RNA_LayoutHooks RNA_layout_hooks = {};
HOOK_TABLE_BEGIN(RNA_LayoutHooks, RNA_layout_hooks, "editors/interface")
  HOOK_WINDOW(state)
  HOOK_WINDOW(row)
  HOOK_WINDOW(column)
  HOOK_WINDOW(column_flow)
  HOOK_WINDOW(box)
  HOOK_WINDOW(split)
  HOOK_WINDOW(context_pointer_set)
  HOOK_WINDOW(prop_full)
  HOOK_WINDOW(props_enum)
  HOOK_WINDOW(prop_menu_enum)
  HOOK_WINDOW(prop_enum)
  HOOK_WINDOW(prop_search)
  HOOK_WINDOW(operator_item)
  HOOK_WINDOW(operator_enums)
  HOOK_WINDOW(operator_menu_enum)
  HOOK_WINDOW(label)
  HOOK_WINDOW(menu)
  HOOK_WINDOW(separator)
  HOOK_WINDOW(introspect)
  HOOK_WINDOW(icon_identifier)
HOOK_TABLE_END(RNA_layout_hooks)
