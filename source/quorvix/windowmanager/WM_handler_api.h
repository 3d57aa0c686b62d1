/* Event handlers of windows, areas and regions, and the event pass that walks them. Main
 * thread only. */
#pragma once

#include "WM_event_types.h"

struct ARegion;
struct ListBase;
struct PointerRNA;
struct ScrArea;
struct bContext;
struct bScreen;
struct rcti;
struct wmKeyMap;
struct wmKeyMapItem;
struct wmOperator;
struct wmWindow;
struct wmWindowManager;

/* Interface callback: 1 when it used the event. */
using wmUIHandlerFunc = int (*)(bContext *C, const wmEvent *event, void *data);
using wmUIHandlerRemoveFunc = void (*)(bContext *C, void *data);

/* One handler of any kind (the kinds are told apart by which fields are set). */
struct wmHandlerEntry {
  wmHandlerEntry *next, *prev;
  int handler_kind;  /* WM_HANDLER_FILESELECT or 0 */
  int handler_flags; /* WM_HANDLER_BLOCKING */
  wmKeyMap *bound_keymap;
  const rcti *local_bounds, *window_bounds;
  wmOperator *run_operator;
  ScrArea *run_area;
  ARegion *run_region;
  wmUIHandlerFunc ui_callback;
  wmUIHandlerRemoveFunc ui_release;
  void *ui_data;
  ScrArea *ui_area_ctx;
  ARegion *ui_region_ctx;
  ARegion *ui_menu_ctx;
  bScreen *browser_screen;
  ListBase *drop_boxes;
  /* Removed while the walk that reached it was running: swept after the walk. */
  int removed;
};

#define WM_HANDLER_FILESELECT 1
#define WM_HANDLER_BLOCKING 1

/* Handler results. */
enum {
  WM_HANDLER_CONTINUE = 0,
  WM_HANDLER_BREAK = 1,
  WM_HANDLER_HANDLED = 2,
  WM_HANDLER_MODAL = 4,
};

/* Calls into modules other issues build; a null slot skips that step. */
struct WM_HandlerHooks {
  /* Screens: updates the active sub-window after a pointer move. */
  void (*screen_subwindow_active_update)(bContext *C, const wmEvent *event);
  /* Interface toolkit: shows an operator's reports in a popup. */
  void (*reports_popup)(bContext *C, void *reports);
  /* File browser: the execute/cancel part of a file-browser handler (the browser also opens
   * on its EVT_FILESELECT). While empty, no operator can ask for a file: see
   * WM_event_add_fileselect. */
  int (*file_browser_call)(wmHandlerEntry *handler, bContext *C, ListBase *handlers,
                           wmEvent *event);
};
extern WM_HandlerHooks WM_handler_hooks;

/* Seconds of the clock event handling and the editors' timed steps read (double clicks, menus
 * opening on hover, flying). */
double WM_time_now(void);
/* For tests that step time themselves; null: the system clock again. */
void WM_time_source_set(double (*now)(void));

void WM_events_handle(bContext *C);
/* Whether every window's queue is empty: none waits behind a timer that holds input, and none
 * was queued by the program itself (the move after a popup opens) for the next round. */
bool WM_events_all_handled(const bContext *C);
/* The event win's handlers are running for, null between events. */
const wmEvent *wm_event_in_hand(const wmWindow *win);
int wm_handlers_process(bContext *C, wmEvent *event, ListBase *handlers);
int wm_keymap_item_matches(const wmKeyMapItem *kmi, const wmEvent *event);
int wm_handler_operator_call(bContext *C, ListBase *handlers, wmHandlerEntry *handler,
                             wmEvent *event, PointerRNA *properties);
int wm_ui_handler_call(wmHandlerEntry *handler, bContext *C, const wmEvent *event,
                       int pass_always);
int wm_handler_bounds_contain(const wmEvent *event, const wmHandlerEntry *handler);
void wm_handler_context_restore(bContext *C, wmHandlerEntry *handler);
void wm_modal_keymap_translate(wmOperator *op, wmEvent *event, bContext *C);

wmHandlerEntry *WM_event_add_keymap_handler(ListBase *handlers, wmKeyMap *keymap);
wmHandlerEntry *WM_event_add_keymap_handler_clipped(ListBase *handlers, wmKeyMap *keymap,
                                                    const rcti *local, const rcti *window);
/* Null without a window. */
wmHandlerEntry *WM_event_add_modal_op_handler(bContext *C, wmOperator *op);
/* Opens the file browser for op: a file-select handler on the context window and an
 * EVT_FILESELECT event of action WM_FILESELECT_FULL_OPEN; null without a window, and null with
 * an error in op's reports (and on standard error) while no file browser has filled its slot.
 * The caller then cancels op. */
wmHandlerEntry *WM_event_add_fileselect(bContext *C, wmOperator *op);
/* Whether a file browser answers WM_event_add_fileselect. */
bool WM_file_browser_available(void);
#define WM_FILESELECT_FULL_OPEN 1
wmHandlerEntry *WM_ui_handler_add(bContext *C, ListBase *handlers, wmUIHandlerFunc callback,
                                  wmUIHandlerRemoveFunc release, void *data);
void WM_ui_handler_remove(ListBase *handlers, wmUIHandlerFunc callback,
                          wmUIHandlerRemoveFunc release, void *data);
wmHandlerEntry *WM_event_add_drop_handler(ListBase *handlers, ListBase *drop_boxes);
/* Removes the handlers of list (file browsers aside) added for area; interface handlers get
 * their release run first with C, so their state goes with them. */
void WM_handlers_remove_for_area(bContext *C, ListBase *handlers, ScrArea *area);
void WM_handlers_release(bContext *C, ListBase *handlers);
/* Unlinks and frees handler, or marks it for the sweep when a walk is running. */
void WM_handler_remove(ListBase *handlers, wmHandlerEntry *handler);
/* A macro whose next step went modal: removes the newest of the macro's modal handlers in the
 * context window (the step's invoke added one of its own). */
void wm_macro_modal_handler_remove(bContext *C, wmOperator *op);

ScrArea *wm_area_at(bContext *C, int x, int y);
ARegion *wm_region_at(bContext *C, int x, int y);
int wm_event_is_broadcast(const wmEvent *event);
void WM_keymap_item_properties_reset(wmKeyMapItem *kmi);
