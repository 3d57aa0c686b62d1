/* Invoke helpers that answer an operator call with a popup, the searches over enum items and
 * operator types, the data-block item lists of editor operators, and the debug and menu-call
 * operators. Blocks and buttons are the interface toolkit's, reached through WM_popup_hooks. */

#include "WM_popup_api.h"
#include "HOOK_registry.h"

#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QKE_main.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"

#include "id_types.h"
#include "windowmanager_types.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Turns operator calls into popups and acts on what the user picks in them. An invoke helper
// checks the operator's type and properties, describes the wanted popup in a small struct and
// passes it to an entry of this table, which starts out empty, so the entry is tested before it is
// called. A search hands over two callbacks, one that lists matches for the typed text and one
// that runs the choice. Operator popups get a property group on the operator first, so that their
// buttons have values to edit.
WM_PopupHooks WM_popup_hooks = {};
HOOK_TABLE_BEGIN(WM_PopupHooks, WM_popup_hooks)
  HOOK_WINDOW(enum_menu)
  HOOK_WINDOW(confirm_menu)
  HOOK_WINDOW(search_popup)
  HOOK_WINDOW(operator_popup)
  HOOK_WINDOW(menu_invoke)
HOOK_TABLE_END(WM_popup_hooks)

namespace
{

/* What each search has typed, kept between popups as the toolkit's field edits it in place. */
char enum_search_text[WM_SEARCH_TEXT_LENGTH];
// Separate from the enum search text, so that typing in one search leaves the other's text alone.
char operator_search_text[WM_SEARCH_TEXT_LENGTH];

// A null needle is treated as empty text, and strcasestr finds empty text in any string, so an
// untouched search field lists everything. A null haystack does not match.
bool contains_ignoring_case(const char *haystack, const char *needle)
{
  return haystack && strcasestr(haystack, needle ? needle : "") != nullptr;
}

/* The type's usable enum property, or null after printing why not (prefix names the caller). */
PropertyRNA *enum_property_of(wmOperatorType *ot, const char *prefix)
{
  PropertyRNA *prop = ot->menu_prop;
  if (!prop) {
    std::printf("%s: %s has no enum property set\n", prefix, ot->idname);
    return nullptr;
  }
  // The search callbacks read menu_prop as an enum without looking again, so a property of another
  // type has to be stopped here.
  if (RNA_property_value_type(prop) != PROP_ENUM) {
    std::printf("%s: %s \"%s\" is not an enum property\n", prefix, ot->idname,
                RNA_property_identifier_get(prop));
    return nullptr;
  }
  return prop;
}

void enum_search_items(bContext *C, void *arg, const char *text, void *items,
                       WM_SearchAddFn add)
{
  // arg is the operator type that WM_enum_search_popup_invoke stored in the search source. The
  // pointer made from it has a type but no values, which is enough to ask for the item list.
  auto *ot = static_cast<wmOperatorType *>(arg);
  PointerRNA ptr;
  WM_op_properties_pointer_from_type(&ptr, ot);
  const EnumPropertyItem *list = nullptr;
  int free_list = 0;
  RNA_property_enum_item_list(C, &ptr, ot->menu_prop, &list, nullptr, &free_list);
  // The list ends at a null identifier. An entry whose identifier is empty cannot be chosen and is
  // skipped.
  for (const EnumPropertyItem *item = list; item && item->identifier; item++) {
    if (!item->identifier[0] || !contains_ignoring_case(item->name, text)) {
      continue;
    }
    // The enum value itself travels as the item's pointer, widened through intptr_t;
    // enum_search_choose narrows it back to int. Value 0 therefore arrives there as a null pointer
    // and is a valid choice.
    if (!add(items, item->name, reinterpret_cast<void *>(intptr_t(item->value)), item->icon)) {
      // Leaves the loop rather than the function when add takes no more items, because a list
      // built for this call still has to be freed below.
      break;
    }
  }
  if (free_list) {
    MEM_free_block(const_cast<EnumPropertyItem *>(list));
  }
}

void enum_search_choose(bContext *C, void *arg, void *pointer)
{
  auto *ot = static_cast<wmOperatorType *>(arg);
  IDPropertyTemplate tmpl = {};
  PointerRNA ptr;
  // The chosen value goes into a fresh property group, separate from the operator that opened the
  // search. The group has to outlive the call, so it is released after it.
  RNA_pointer_make(nullptr, ot->props_struct, IDP_create(IDP_GROUP, tmpl, "wmOpItemProp"), &ptr);
  RNA_property_enum_write(&ptr, ot->menu_prop, int(intptr_t(pointer)));
  WM_operator_call_by_name(C, ot->idname, WM_OP_EXEC_DEFAULT, &ptr);
  WM_op_properties_release(&ptr);
}

void operator_search_items(bContext *C, void *, const char *text, void *items,
                           WM_SearchAddFn add)
{
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    // The cheap text match comes first, so that poll runs just for the types whose name matches.
    if (!contains_ignoring_case(ot->ui_name, text) || !WM_operatortype_poll_check(C, ot)) {
      continue;
    }
    char label[256];
    QVI_str_copy_bounded(label, ot->ui_name, sizeof(label));
    char key[128];
    // The label holds 256 bytes. A name of 249 characters leaves 7, room for the bar, five
    // characters of shortcut and the terminator; from 250 characters on the shortcut is left out.
    if (std::strlen(ot->ui_name) < 250 &&
        WM_operator_shortcut_text(C, ot->idname, WM_OP_EXEC_DEFAULT, nullptr, key,
                                  sizeof(key))) {
      const size_t used = std::strlen(label);
      QVI_str_format_bounded(label + used, sizeof(label) - used, "|%s", key);
    }
    if (!add(items, label, ot, 0)) {
      break;
    }
  }
}

void operator_search_choose(bContext *C, void *, void *pointer)
{
  // Here a null pointer means that nothing was chosen, unlike in the enum search, where it stands
  // for value 0.
  if (auto *ot = static_cast<wmOperatorType *>(pointer)) {
    WM_operator_call_by_name(C, ot->idname, WM_OP_INVOKE_DEFAULT, nullptr);
  }
}

/* Opens a search popup and starts its search at once with a button-open event on the window. */
void search_popup_open(bContext *C, char *text, const WM_SearchSource &source)
{
  if (!WM_popup_hooks.search_popup) {
    return;
  }
  // The source is a local of the calling function and is passed by address, so whatever the hook
  // needs after it returns has to be copied.
  void *field = WM_popup_hooks.search_popup(C, text, &source);
  wmWindow *win = CTX_get_window(C);
  if (field && win) {
    wmEvent event = {};
    // Starts from the window's last event state, so the new event carries its remaining fields.
    // The list links are cleared because the copy is not a member of the list the original may be
    // in.
    if (win->eventstate) {
      event = *win->eventstate;
      event.next = event.prev = nullptr;
    }
    event.kind = EVT_OPEN_REQUEST;
    event.state = WM_EVENT_PRESS;
    event.data_kind = 0;
    // The field stays the property of the popup: the event refers to it and must not free it.
    event.data_owned = 0;
    event.data = field;
    WM_event_queue_append(win, &event);
  }
}

// Gives the operator an empty property group if it has none. The operator and its data pointer
// must refer to the same group, so both are set together; an existing group and its values are
// left as they are.
void properties_ensure(wmOperator *op)
{
  if (!op->properties) {
    IDPropertyTemplate tmpl = {};
    op->properties = IDP_create(IDP_GROUP, tmpl, "wmOperatorProperties");
    op->ptr->data = op->properties;
  }
}

void operator_popup_open(bContext *C, wmOperator *op, const WM_OperatorPopup &popup)
{
  properties_ensure(op);
  if (WM_popup_hooks.operator_popup) {
    WM_popup_hooks.operator_popup(C, op, &popup);
  }
}

/* Data-block item lists: each included block by name (without its type code), numbered in
 * order. */
EnumPropertyItem *id_items(bContext *C, int *free, ListBase Main::*list, bool local_only)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  Main *main = C ? CTX_get_main(C) : nullptr;
  int value = 0;
  // Without a context or a main database the walk does not start, and the result is a list with
  // just the terminator.
  for (ID *id = main ? static_cast<ID *>((main->*list).first) : nullptr; id;
       id = static_cast<ID *>(id->next)) {
    if (local_only && id->lib) {
      continue;
    }
    // Numbers are given after the filter. With three groups of which the second is linked from a
    // library, the full list has 0, 1 and 2, while the local list gives the third group 1. A value
    // can thus be turned back into a block only by the same walk with the same filter. The texts
    // point into the block's own name.
    EnumPropertyItem item = {value++, id->name + 2, 0, id->name + 2, ""};
    RNA_enum_item_append(&items, &count, &item);
  }
  // The terminator is added even when no block matched, as readers stop at it. The list is built
  // anew on each call, so the caller is told to free it.
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

int debug_menu_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  RNA_int_set(op->ptr, "debugval", QKE_globals.debug_value);
  const WM_OperatorPopup popup = {WM_POPUP_DEBUG, "_popup", 300, 20, 2, true, false};
  operator_popup_open(C, op, popup);
  return OPERATOR_RUNNING_MODAL;
}

int debug_menu_exec(bContext *C, wmOperator *op)
{
  // The property's range of -10000 to 10000 fits in a short, so the narrowing loses nothing.
  QKE_globals.debug_value = short(RNA_int_get(op->ptr, "debugval"));
  if (wmWindow *win = CTX_get_window(C)) {
    if (WM_draw_hooks.screen_refresh) {
      WM_draw_hooks.screen_refresh(C, win);
    }
  }
  WM_notifier_add(C, NOTIFY_WINDOW, nullptr);
  return OPERATOR_FINISHED;
}

int call_menu_exec(bContext *C, wmOperator *op)
{
  char name[64];
  // The buffer matches the length of 64 that WM_OT_call_menu gives the property; the two have to
  // change together.
  RNA_string_get(op->ptr, "name", name);
  if (WM_popup_hooks.menu_invoke) {
    WM_popup_hooks.menu_invoke(C, name);
  }
  return OPERATOR_CANCELLED;
}

} // namespace

// Runs the operator directly when the caller has already set its enum property, and otherwise
// offers the values in a menu. Opening the menu returns cancelled, since this call has executed
// nothing.
int WM_menu_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  wmOperatorType *ot = op->type;
  PropertyRNA *prop = enum_property_of(ot, "WM_menu_invoke");
  if (!prop) {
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

int WM_enum_search_popup_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  if (enum_property_of(op->type, "WM_enum_search_invoke")) {
    // The callbacks get the type and not the operator, so a later choice does not depend on this
    // operator, whose call ends as cancelled right away.
    const WM_SearchSource source = {enum_search_items, enum_search_choose, op->type};
    search_popup_open(C, enum_search_text, source);
  }
  return OPERATOR_CANCELLED;
}

void WM_operator_search_popup_open(bContext *C)
{
  const WM_SearchSource source = {operator_search_items, operator_search_choose, nullptr};
  search_popup_open(C, operator_search_text, source);
}

// A null message falls back to the type's name, which is how WM_operator_invoke_confirm uses it.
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

int WM_operator_exec_with_redo_popup(bContext *C, wmOperator *op)
{
  if (!op->type->on_exec) {
    return OPERATOR_CANCELLED;
  }
  const int result = op->type->on_exec(C, op);
  if (op->type->flag & OPTYPE_UNDO) {
    ED_undo_push_for_operator(C, op);
  }
  // The result is a set of bits, so cancelled is tested as a bit. The popup's own return value is
  // dropped: WM_operator_redo_popup returns cancelled although the operator has run, and the
  // caller needs the result of on_exec.
  if (!(result & OPERATOR_CANCELLED)) {
    WM_operator_redo_popup(C, op);
  }
  return result;
}

int WM_operator_props_dialog_popup(bContext *C, wmOperator *op, int width, int height)
{
  const WM_OperatorPopup popup = {WM_POPUP_DIALOG, "operator dialog", width, height, 2, true,
                                  true};
  operator_popup_open(C, op, popup);
  return OPERATOR_RUNNING_MODAL;
}

int WM_operator_ui_popup(bContext *C, wmOperator *op, int width, int height)
{
  const WM_OperatorPopup popup = {WM_POPUP_UI, "opui_popup", width, height, 0, false, false};
  operator_popup_open(C, op, popup);
  return OPERATOR_RUNNING_MODAL;
}

int WM_operator_redo_popup(bContext *C, wmOperator *op)
{
  // The type named here gets a popup 500 wide instead of 300, and 1 instead of 2 as the value
  // after the height.
  const bool doc_edit = std::strcmp(op->type->idname, "WM_OT_doc_edit") == 0;
  const WM_OperatorPopup popup = {WM_POPUP_REDO, "redo_popup", doc_edit ? 500 : 300, 20,
                                  doc_edit ? 1 : 2, true, false};
  operator_popup_open(C, op, popup);
  return OPERATOR_CANCELLED;
}

// Restores the undo state before repeating the operator, so that the changed values replace the
// earlier result instead of being applied on top of it.
void WM_operator_popup_property_changed(bContext *C, wmOperator *op)
{
  ED_undo_restore_named(C, op);
  WM_operator_repeat_run(C, op);
}

int WM_operator_popup_confirmed(bContext *C, wmOperator *op)
{
  return WM_operator_run(C, op);
}

bool WM_poll_window_active(bContext *C)
{
  return CTX_get_window(C) != nullptr;
}

EnumPropertyItem *WM_enum_items_actions(bContext *C, PointerRNA *, int *free)
{
  return id_items(C, free, &Main::actions, false);
}
EnumPropertyItem *WM_enum_items_groups(bContext *C, PointerRNA *, int *free)
{
  return id_items(C, free, &Main::groups, false);
}
EnumPropertyItem *WM_enum_items_groups_local(bContext *C, PointerRNA *, int *free)
{
  return id_items(C, free, &Main::groups, true);
}
EnumPropertyItem *WM_enum_items_images(bContext *C, PointerRNA *, int *free)
{
  return id_items(C, free, &Main::images, false);
}
EnumPropertyItem *WM_enum_items_scenes(bContext *C, PointerRNA *, int *free)
{
  return id_items(C, free, &Main::scenes, false);
}
EnumPropertyItem *WM_enum_items_scenes_local(bContext *C, PointerRNA *, int *free)
{
  return id_items(C, free, &Main::scenes, true);
}

void WM_OT_debug_menu(wmOperatorType *ot)
{
  ot->ui_name = "Debug Menu";
  ot->idname = "WM_OT_debug_menu";
  ot->tip = "Open a popup to set the debug level";
  ot->on_invoke = debug_menu_invoke;
  ot->on_exec = debug_menu_exec;
  ot->on_poll = WM_poll_window_active;
  // debug_menu_invoke fills this property before the popup opens, and debug_menu_exec reads it
  // back under the same name.
  RNA_def_int_prop(ot->props_struct, "debugval", 0, -10000, 10000, "Debug Value", "", -10000,
                   10000);
}

void WM_OT_call_menu(wmOperatorType *ot)
{
  ot->ui_name = "Call Menu";
  ot->idname = "WM_OT_call_menu";
  ot->on_exec = call_menu_exec;
  RNA_def_string_prop(ot->props_struct, "name", "", 64, "Name", "Name of the menu");
}
