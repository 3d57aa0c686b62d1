/* Popups: temporary screen regions holding a popup block, their placement next to the button
 * that opened them, the handling of events in open menus, and popup menus built from menu
 * strings, fill callbacks or registered menu types. Main thread only. */
#pragma once

#include "UI_interface.h"
#include "UI_popup_handle.h"

struct ARegionType;
struct MenuType;
struct ReportList;
struct bScreen;
struct wmEvent;
struct wmOperator;
struct wmOperatorType;
struct wmWindow;
struct uiHandleButtonData;

typedef uiBlock *(*uiBlockHandleCreateFunc)(bContext *C, uiPopupBlockHandle *handle, void *arg);

/* uiBlock.direction */
enum {
  UI_DIR_TOP = 0x1,
  UI_DIR_DOWN = 0x2,
  UI_DIR_LEFT = 0x4,
  UI_DIR_RIGHT = 0x8,
  UI_DIR_CENTRE = 0x10,
  UI_DIR_SHIFT_FLIPPED = 0x20,
};

/* One area around a popup inside which the pointer may move without closing it (window
 * pixels; tag "uiSafetyRct"). */
struct uiSafetyRct {
  uiSafetyRct *next, *prev;
  rctf opener_rect;
  rctf keep_rect;
};

/* Temporary regions of the screen, floating above the areas. Search lists and tooltips make
 * theirs with a region type of their own. */
ARegion *uiScreenOverlayRegionAdd(bScreen *screen);
void uiScreenOverlayRegionRemove(bContext *C, ARegion *region);
/* Gives the region its window rectangle, sub-window and pixel projection and marks it for
 * redraw. */
void uiScreenOverlayRegionInit(bContext *C, ARegion *region, const rcti *winrct);

/* Exactly one of create and handle_create is given. */
uiPopupBlockHandle *uiPopupRegionOpen(bContext *C, ARegion *opener_region, uiBut *opener,
                                      uiBlockCreateFunc create,
                                      uiBlockHandleCreateFunc handle_create, void *arg);
void uiPopupPlace(uiBlock *block, wmWindow *win, ARegion *opener_region, uiBut *opener);
void uiPopupRegionClose(bContext *C, uiPopupBlockHandle *handle);
void uiPopupRegionDraw(const bContext *C, ARegion *region);
/* Opens the popup of a menu-opening button; its handle goes to data->submenu. */
void uiButMenuOpen(uiBut *but, uiHandleButtonData *data, bContext *C);

/* Popups at the mouse: is_popup, the window handler and a synthetic pointer move. */
void uiPopupAtMouseStart(bContext *C, uiPopupBlockHandle *handle);
uiPopupBlockHandle *uiPupBlockOpen(bContext *C, uiBlockCreateFunc create, void *arg);
uiPopupBlockHandle *uiPupBlockForOperator(bContext *C, uiBlockCreateFunc create,
                                          wmOperator *op, int opcontext);
void uiPupBlockDismiss(bContext *C, uiBlock *block);
/* Callbacks of popups confirming an operator instance: run it when value is above 0, else
 * free it. */
void ui_popup_operator_accept(bContext *C, void *arg, int value);
void ui_popup_operator_cancel(void *arg);
/* The window manager's operator popups: a title, the operator's layout or its properties and
 * an "OK"; a redo popup repeats the operator at each change and never owns it. */
struct WM_OperatorPopup;
void uiOperatorPopupOpen(bContext *C, wmOperator *op, const WM_OperatorPopup *popup);

/* Menu handling. */
int uiMenuProcessNested(bContext *C, const wmEvent *event, uiPopupBlockHandle *handle);
int uiMenuProcessEvent(bContext *C, const wmEvent *event, uiPopupBlockHandle *handle,
                       int is_top);
int uiMenuTakeSubmenuResult(uiPopupBlockHandle *handle, bContext *C, const wmEvent *event);
int uiMenuAimCheck(uiBlock *block, uiPopupBlockHandle *handle, int mx, int my);
int uiPopupEventHandler(bContext *C, const wmEvent *event, uiPopupBlockHandle *handle);
void uiPopupEventHandlerRemove(bContext *C, uiPopupBlockHandle *handle);

/* Popup menus. */
struct uiPupMenuRecord {
  uiBlock *block;
  uiLayout *layout;
  uiBut *opener;
  int mouse_x, mouse_y;
  int at_mouse;
  int from_popup;
  uiMenuCreateFunc fill;
  void *fill_arg;
};

uiPopupBlockHandle *uiPopupMenuOpen(bContext *C, ARegion *opener_region, uiBut *opener,
                                    uiMenuCreateFunc fill, void *arg, const char *menu);
uiBlock *uiPopupMenuBlock(bContext *C, uiPopupBlockHandle *handle, void *record);
uiPupMenuRecord *uiPupMenuBegin(bContext *C, const char *title, int icon);
uiLayout *uiPupMenuLayout(uiPupMenuRecord *record);
void uiPupMenuFinish(bContext *C, uiPupMenuRecord *record);
void uiPupMenuInvoke(bContext *C, const char *name);
void uiPupMenuConfirmName(bContext *C, const char *opname, const char *title,
                          const char *item_format, ...) __attribute__((format(printf, 4, 5)));
void uiPupMenuOkay(bContext *C, const char *opname, const char *item_format, ...)
    __attribute__((format(printf, 3, 4)));
void uiPupMenuShowError(bContext *C, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void uiPupMenuConfirmOperator(bContext *C, wmOperator *op, const char *title, const char *item);
void uiReportsPopup(bContext *C, ReportList *reports);
/* With a button remembers it as the block's last choice; without, returns that button. */
uiBut *uiPopupMenuRecall(uiBlock *block, uiBut *but);
/* Copies text into out (capacity bytes) with '%' and '|' escaped, so that a menu string shows
 * it as written. */
void uiMenuStringEscape(char *out, const char *text, int capacity);
/* The string hash of a menu title (h = h * 37 + byte). */
int uiMenuTitleHash(const char *title);

/* Fills the window manager's popup slots. */
void UI_popup_hooks_install(void);
