/* Invoke helpers that answer an operator call with a popup. */

#include "WM_popup_api.h"

#include "WM_types.h"

#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_types.h"

#include <cstdio>

WM_PopupHooks WM_popup_hooks = {};

int WM_menu_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  wmOperatorType *ot = op->type;
  PropertyRNA *prop = ot->menu_prop;
  if (!prop) {
    std::printf("WM_menu_invoke: %s has no enum property set\n", ot->idname);
    return OPERATOR_CANCELLED;
  }
  if (RNA_property_value_type(prop) != PROP_ENUM) {
    std::printf("WM_menu_invoke: %s \"%s\" is not an enum property\n", ot->idname,
                RNA_property_identifier_get(prop));
    return OPERATOR_CANCELLED;
  }
  if (RNA_property_was_set(op->ptr, RNA_property_identifier_get(prop))) {
    return ot->on_exec ? ot->on_exec(C, op) : OPERATOR_CANCELLED;
  }
  if (WM_popup_hooks.enum_menu) {
    WM_popup_hooks.enum_menu(C, op, ot->ui_name, prop);
  }
  return OPERATOR_CANCELLED;
}

int WM_operator_confirm_message(bContext *C, wmOperator *op, const char *message)
{
  if (WM_popup_hooks.confirm_menu) {
    WM_popup_hooks.confirm_menu(C, op, message ? message : op->type->ui_name);
  }
  return OPERATOR_CANCELLED;
}

int WM_operator_invoke_confirm(bContext *C, wmOperator *op, const wmEvent *)
{
  return WM_operator_confirm_message(C, op, nullptr);
}

bool WM_poll_window_active(bContext *C)
{
  return CTX_get_window(C) != nullptr;
}
