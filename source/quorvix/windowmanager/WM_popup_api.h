/* Operator popups: the invoke helpers that answer with a menu of an enum property's values, a
 * search, a confirmation, a dialog or redo panel of the operator's properties; the searches'
 * items; the data-block item lists editor operators offer. Blocks are drawn by the interface
 * toolkit through WM_popup_hooks. Main thread only. */
#pragma once

struct EnumPropertyItem;
struct PointerRNA;
struct PropertyRNA;
struct bContext;
struct wmEvent;
struct wmOperator;
struct wmOperatorType;

/* The bytes of a search popup's typed text. */
#define WM_SEARCH_TEXT_LENGTH 256

/* The toolkit's result list: false once it is full. */
typedef bool (*WM_SearchAddFn)(void *items, const char *name, void *pointer, int icon);

/* What a search popup lists and does. */
struct WM_SearchSource {
  /* Adds the items matching text, in order, through add until it answers false. */
  void (*items)(bContext *C, void *arg, const char *text, void *items, WM_SearchAddFn add);
  /* The user chose the item added with pointer. */
  void (*choose)(bContext *C, void *arg, void *pointer);
  void *arg;
};

enum WM_OperatorPopupKind {
  WM_POPUP_REDO,   /* a change calls WM_operator_popup_property_changed */
  WM_POPUP_DIALOG, /* its "OK" calls WM_operator_popup_confirmed and closes the block */
  WM_POPUP_UI,
  WM_POPUP_DEBUG, /* confirming calls WM_operator_popup_confirmed */
};

/* One operator popup block; it stays open while the pointer is in it, popup bounds margin 4. */
struct WM_OperatorPopup {
  WM_OperatorPopupKind kind;
  const char *block_name;
  int width, height;
  /* The type's draw callback when it has one, else every visible property with label and field
   * in this many columns; 0: the draw callback only. */
  int columns;
  bool title; /* a label with the operator's UI name first */
  bool ok_button; /* an "OK" button 20 high */
};

/* Interface toolkit entries; a null slot opens nothing. */
struct WM_PopupHooks {
  /* A popup menu titled title with one operator button per item of the enum property prop
   * of op's type. */
  void (*enum_menu)(bContext *C, wmOperator *op, const char *title, PropertyRNA *prop);
  /* A popup menu titled "OK?" with the question icon and one button labelled label that runs
   * op (with a copy of its properties) in the region exec context. */
  void (*confirm_menu)(bContext *C, wmOperator *op, const char *label);
  /* Block "_popup": a search field over text (WM_SEARCH_TEXT_LENGTH bytes, edited in place) at
   * (10, 10), 180 x 19, a label below it as tall as the result list, popup bounds margin 6 and
   * offset (0, -20). Returns the search field, which the window manager then opens. */
  void *(*search_popup)(bContext *C, char *text, const WM_SearchSource *source);
  /* The operator popup block described by popup for op. */
  void (*operator_popup)(bContext *C, wmOperator *op, const WM_OperatorPopup *popup);
  /* Pops up the registered menu type called name. */
  void (*menu_invoke)(bContext *C, const char *name);
};
extern WM_PopupHooks WM_popup_hooks;

/* Runs exec when the type's menu property was set by the caller; otherwise opens the menu and
 * answers cancelled (the menu's buttons run the operator). */
int WM_menu_invoke(bContext *C, wmOperator *op, const wmEvent *event);
/* A search over the items of the type's menu property whose names hold the typed text (any
 * case); choosing one runs the operator with it. Answers cancelled. */
int WM_enum_search_popup_invoke(bContext *C, wmOperator *op, const wmEvent *event);
/* The search over every operator type whose UI name holds the typed text and whose poll
 * passes, each followed by "|" and its key when a key runs it. */
void WM_operator_search_popup_open(bContext *C);
/* The "OK?" confirmation; message null labels the button with the operator's UI name.
 * Answers cancelled. */
int WM_operator_confirm_message(bContext *C, wmOperator *op, const char *message);
/* WM_operator_confirm_message without a message. */
int WM_operator_invoke_confirm(bContext *C, wmOperator *op, const wmEvent *event);
/* Cancelled without exec; else runs exec, pushes an undo step for undoable types and, unless
 * cancelled, opens the redo popup. Answers exec's result. */
int WM_operator_exec_with_redo_popup(bContext *C, wmOperator *op);
/* "operator dialog" with an "OK" button; running modal. */
int WM_operator_props_dialog_popup(bContext *C, wmOperator *op, int width, int height);
/* "opui_popup" with the type's draw callback; running modal. */
int WM_operator_ui_popup(bContext *C, wmOperator *op, int width, int height);
/* "redo_popup"; answers cancelled. */
int WM_operator_redo_popup(bContext *C, wmOperator *op);
/* The toolkit's calls back: a redo popup's property changed (undo, then repeat with the new
 * values); a dialog's "OK" or the debug popup confirmed (runs the operator). */
void WM_operator_popup_property_changed(bContext *C, wmOperator *op);
int WM_operator_popup_confirmed(bContext *C, wmOperator *op);
bool WM_poll_window_active(bContext *C);

/* Enum item callbacks of data blocks: value the running index, identifier and name the block's
 * name; the caller frees the list. Empty without a context. */
EnumPropertyItem *WM_enum_items_actions(bContext *C, PointerRNA *ptr, int *free);
EnumPropertyItem *WM_enum_items_groups(bContext *C, PointerRNA *ptr, int *free);
EnumPropertyItem *WM_enum_items_groups_local(bContext *C, PointerRNA *ptr, int *free);
EnumPropertyItem *WM_enum_items_images(bContext *C, PointerRNA *ptr, int *free);
EnumPropertyItem *WM_enum_items_scenes(bContext *C, PointerRNA *ptr, int *free);
EnumPropertyItem *WM_enum_items_scenes_local(bContext *C, PointerRNA *ptr, int *free);

void WM_OT_debug_menu(wmOperatorType *ot);
void WM_OT_call_menu(wmOperatorType *ot);
