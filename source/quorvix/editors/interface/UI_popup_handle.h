/* The handle of an open popup: it ties a popup block to its temporary region and to the button
 * or operator that opened it, and carries the popup's result back to them. */
#pragma once

struct ARegion;
struct ScrArea;
struct bContext;
struct wmOperatorType;

/* uiPopupBlockHandle.menu_result: 0 while the popup is open. */
enum {
  POPUP_CANCELLED = 1,
  POPUP_ACCEPTED = 2,
  POPUP_LEFT = 4,
  POPUP_UPDATED = 8,
};

typedef void (*uiPopupAcceptFunc)(bContext *C, void *arg, int value);
typedef void (*uiPopupCancelFunc)(void *arg);

struct uiPopupBlockHandle {
  ARegion *region;
  int aim_x, aim_y;
  double aim_time;
  int aim_active;
  /* Opened without a button (at the mouse): it has a window handler of its own. */
  int is_popup;
  uiPopupAcceptFunc accept_callback;
  uiPopupCancelFunc cancel_callback;
  void *callback_arg;
  wmOperatorType *accept_optype;
  int accept_opcontext;
  ScrArea *opener_area;
  ARegion *opener_region;
  int but_result;
  int menu_result;
  /* Menu items write their value here (their data pointer points at it). */
  float chosen_value;
  float chosen_vector[3];
};
