#include "RNA_layout_services.h"

#include "RNA_types.h"

#include "HOOK_registry.h"

RNA_LayoutHooks RNA_layout_hooks = {};
HOOK_TABLE_BEGIN(RNA_LayoutHooks, RNA_layout_hooks, "editors/interface")
  HOOK_SLOT(state)
  HOOK_SLOT(row)
  HOOK_SLOT(column)
  HOOK_SLOT(column_flow)
  HOOK_SLOT(box)
  HOOK_SLOT(split)
  HOOK_SLOT(context_pointer_set)
  HOOK_SLOT(prop_full)
  HOOK_SLOT(props_enum)
  HOOK_SLOT(prop_menu_enum)
  HOOK_SLOT(prop_enum)
  HOOK_SLOT(prop_search)
  HOOK_SLOT(operator_item)
  HOOK_SLOT(operator_enums)
  HOOK_SLOT(operator_menu_enum)
  HOOK_SLOT(label)
  HOOK_SLOT(menu)
  HOOK_SLOT(separator)
  HOOK_SLOT(introspect)
  HOOK_SLOT(icon_identifier)
HOOK_TABLE_END(RNA_layout_hooks)
