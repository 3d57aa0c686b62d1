/* Operator popups: the invoke helpers that answer with a menu of an enum property's values.
 * Menus are drawn by the interface toolkit through WM_popup_hooks. Main thread only. */
#pragma once

struct PropertyRNA;
struct bContext;
struct wmEvent;
struct wmOperator;

/* Interface toolkit entries; a null slot opens nothing. */
struct WM_PopupHooks {
  /* A popup menu titled title with one operator button per item of the enum property prop
   * of op's type. */
  void (*enum_menu)(bContext *C, wmOperator *op, const char *title, PropertyRNA *prop);
  /* A popup menu titled "OK?" with the question icon and one button labelled label that runs
   * op (with a copy of its properties) in the region exec context. */
  void (*confirm_menu)(bContext *C, wmOperator *op, const char *label);
};
extern WM_PopupHooks WM_popup_hooks;

/* Runs exec when the type's menu property was set by the caller; otherwise opens the menu and
 * answers cancelled (the menu's buttons run the operator). */
int WM_menu_invoke(bContext *C, wmOperator *op, const wmEvent *event);
/* The "OK?" confirmation; message null labels the button with the operator's UI name.
 * Answers cancelled. */
int WM_operator_confirm_message(bContext *C, wmOperator *op, const char *message);
/* WM_operator_confirm_message without a message. */
int WM_operator_invoke_confirm(bContext *C, wmOperator *op, const wmEvent *event);
bool WM_poll_window_active(bContext *C);
