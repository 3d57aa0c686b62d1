/* The window manager's answers to the data-access definitions of events, running operators,
 * key configurations and notifiers (RNA_window_hooks). */
#include "RNA_wm_services.h"

#include "WM_document_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "HOOK_registry.h"
#include "QKE_context.h"
#include "RNA_access.h"

#include "windowmanager_types.h"

namespace
{

// One reader for all event fields, so the data-access side needs only a field code and an untyped
// pointer. Key codes, modifier states and coordinates all come back as int, and an unknown code
// gives 0.
int event_field(const void *data, int field)
{
  const wmEvent *event = static_cast<const wmEvent *>(data);
  switch (field) {
    case RNA_EVENT_TYPE:
      return event->kind;
    case RNA_EVENT_VALUE:
      return event->state;
    case RNA_EVENT_ASCII:
      return event->char_code;
    case RNA_EVENT_SHIFT:
      return event->shift_key;
    case RNA_EVENT_CTRL:
      return event->ctrl_key;
    case RNA_EVENT_ALT:
      return event->alt_key;
    case RNA_EVENT_OSKEY:
      return event->os_key;
    case RNA_EVENT_MOUSE_X:
      return event->win_x;
    case RNA_EVENT_MOUSE_Y:
      return event->win_y;
    case RNA_EVENT_MOUSE_REGION_X:
      return event->region_x;
    case RNA_EVENT_MOUSE_REGION_Y:
      return event->region_y;
    case RNA_EVENT_MOUSE_PREV_X:
      return event->last_x;
    case RNA_EVENT_MOUSE_PREV_Y:
      return event->last_y;
    default:
      return 0;
  }
}

// The hooks pass operators as void pointers; the lambdas below turn them back here. The pointer
// must really be a wmOperator, since the cast checks nothing.
wmOperator *as_op(void *op)
{
  return static_cast<wmOperator *>(op);
}

// Finds the properties of one step in a macro. The step's own pointer data wins over its plain
// property group when both exist. If the operator type is not registered, type and data are both
// null, so callers receive an empty pointer and not a stale one.
PointerRNA macro_step_properties(void *data)
{
  const wmOperatorTypeMacro *step = static_cast<const wmOperatorTypeMacro *>(data);
  PointerRNA result;
  wmOperatorType *ot = WM_operatortype_lookup_silent(step->idname);
  RNA_pointer_make(nullptr, ot ? ot->props_struct : nullptr,
                   ot ? (step->ptr ? step->ptr->data : step->properties) : nullptr, &result);
  return result;
}

// An unknown operator name and an operator without a modal key map both give null, so the caller
// cannot tell them apart.
wmKeyMap *operator_modal_keymap(const char *idname)
{
  const wmOperatorType *ot = WM_operatortype_lookup(idname, false);
  return ot ? ot->modal_keymap : nullptr;
}

} // namespace

// Fills the shared hook table, and has to run before the data-access code calls through it.
// Functions whose signatures already fit are set directly; the lambdas adapt the others by casting
// the operator or dropping an argument.
void wm_rna_window_hooks_install(void)
{
  RNA_WindowHooks &h = RNA_window_hooks;
  HOOK_SET(h, event_field, event_field);
  HOOK_SET(h, operator_reports, [](void *op) { return as_op(op)->reports; });
  HOOK_SET(h, operator_layout, [](void *op) { return as_op(op)->layout; });
  HOOK_SET(h, macro_step_properties, macro_step_properties);
  HOOK_SET(h, fileselect_add, [](bContext *C, void *op) { WM_event_add_fileselect(C, as_op(op)); });
  HOOK_SET(h, modal_handler_add, [](bContext *C, void *op) {
    // The caller needs only success or failure, so the handler pointer is reduced to a bool.
    return WM_event_add_modal_op_handler(C, as_op(op)) != nullptr;
  });
  HOOK_SET(h, props_popup, [](bContext *C, void *op, const void *) {
    return WM_operator_exec_with_redo_popup(C, as_op(op));
  });
  HOOK_SET(h, props_dialog, [](bContext *C, void *op, int width, int height) {
    return WM_operator_props_dialog_popup(C, as_op(op), width, height);
  });
  HOOK_SET(h, search_popup, [](bContext *C, void *op) {
    // No event exists on this path, so null is passed in its place.
    WM_enum_search_popup_invoke(C, as_op(op), nullptr);
  });
  HOOK_SET(h, ui_popup, [](bContext *C, void *op, int width, int height) {
    return WM_operator_ui_popup(C, as_op(op), width, height);
  });
  HOOK_SET(h, keyconfig_add, WM_keyconfig_create_user);
  HOOK_SET(h, keyconfig_remove, WM_keyconfig_delete);
  HOOK_SET(h, operator_modal_keymap, operator_modal_keymap);
  HOOK_SET(h, keymap_active, [](bContext *C, wmKeyMap *keymap) {
    // Key maps are resolved against the window manager of the calling context, which is why this
    // hook needs C as well as the key map.
    return WM_keymap_resolve_active(CTX_get_window_manager(C), keymap);
  });
  HOOK_SET(h, keymap_item_restore, WM_keymap_item_reset_to_default);
  HOOK_SET(h, notifier_add, [](bContext *C, unsigned int type, void *reference) {
    WM_notifier_add(C, type, reference);
  });
}
