/*
 * Keeps a zero-initialised table of window-level hooks and lists its slots for the hook registry.
 * A notifier goes through the table only when there is both a context and a filled slot; otherwise
 * it takes the global route, so a null context is allowed.
 */
#include "RNA_wm_services.h"

#include "HOOK_registry.h"
#include "rna_services.h"

RNA_WindowHooks RNA_window_hooks = {};
HOOK_TABLE_BEGIN(RNA_WindowHooks, RNA_window_hooks)
  HOOK_SLOT(event_field)
  HOOK_SLOT(operator_reports)
  HOOK_SLOT(operator_layout)
  HOOK_SLOT(macro_step_properties)
  HOOK_SLOT(fileselect_add)
  HOOK_SLOT(modal_handler_add)
  HOOK_SLOT(props_popup)
  HOOK_SLOT(props_dialog)
  HOOK_SLOT(search_popup)
  HOOK_SLOT(ui_popup)
  HOOK_SLOT(keyconfig_add)
  HOOK_SLOT(keyconfig_remove)
  HOOK_SLOT(operator_modal_keymap)
  HOOK_SLOT(keymap_active)
  HOOK_SLOT(keymap_item_restore)
  HOOK_SLOT(area_space_switch)
  HOOK_SLOT(area_redraw_tag)
  HOOK_SLOT(notifier_add)
HOOK_TABLE_END(RNA_window_hooks)

void rna_notifier_add(bContext *C, unsigned int type, void *reference)
{
  if (C && RNA_window_hooks.notifier_add) {
    RNA_window_hooks.notifier_add(C, type, reference);
  }
  else {
    rna_notifier_add_global(type, reference);
  }
}
