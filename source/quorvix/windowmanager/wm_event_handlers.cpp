/* Handlers of windows, areas and regions, the event pass and keymap matching. */

#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"
#include "WM_cursors.h"
#include "WM_dragdrop_api.h"
#include "WM_gesture_api.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "rect_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include "QVI_threads.h"
#include <cstdio>
#include <cstring>

// Keeps the handler lists and runs the queued events of the windows through them. WM_events_handle
// offers an event to the window's modal handlers, then to the regions and areas it concerns, then
// to the window's own handlers, until a result carries WM_HANDLER_BREAK. Lists go through
// wm_handlers_process, which also retries an unhandled release as a double click or click.
// Handlers may remove others or read a new document: removals wait for the outermost walk to end,
// and a cleared context window tells callers to leave the event and window alone.
WM_HandlerHooks WM_handler_hooks = {};
HOOK_TABLE_BEGIN(WM_HandlerHooks, WM_handler_hooks)
  HOOK_SLOT(screen_subwindow_active_update)
  HOOK_WINDOW(reports_popup)
  HOOK_SLOT(file_browser_call)
HOOK_TABLE_END(WM_handler_hooks)

static double (*wm_time_source)(void) = nullptr;

// Passing null goes back to the system clock.
void WM_time_source_set(double (*now)(void))
{
  wm_time_source = now;
}

double WM_time_now(void)
{
  return wm_time_source ? wm_time_source() : QVI_time_now_seconds();
}

// Both edges count as inside, so a point on an edge shared by two rectangles is in both. Lookups
// that stop at the first match then depend on list order.
static bool rect_contains(const rcti *r, int x, int y)
{
  return x >= r->xmin && x <= r->xmax && y >= r->ymin && y <= r->ymax;
}

/* Handler walks can remove handlers of any list: those are marked while a walk runs and
 * freed once the outermost walk is over. */
static int wm_walk_depth = 0;
// The list is remembered with the handler because the sweep unlinks from it later. It must
// therefore outlive the walk, or the entry must be dropped first, as WM_handlers_release does.
struct wmPendingRemoval {
  wmPendingRemoval *next, *prev;
  ListBase *list;
  wmHandlerEntry *handler;
};
static ListBase wm_pending_removals = {nullptr, nullptr};

static void wm_handler_free(wmHandlerEntry *handler)
{
  MEM_free_block(handler);
}

// Outside a walk the handler is freed at once, and the caller must not touch it afterwards. During
// a walk it stays linked and marked, so that a walk holding it as its next entry can still step
// over it.
void WM_handler_remove(ListBase *handlers, wmHandlerEntry *handler)
{
  if (wm_walk_depth > 0) {
    // A second removal of the same handler must not queue it twice, or the sweep would free it
    // twice.
    if (!handler->removed) {
      handler->removed = 1;
      wmPendingRemoval *pending = static_cast<wmPendingRemoval *>(
          MEM_alloc_block_zeroed(sizeof(wmPendingRemoval), "handler removal"));
      pending->list = handlers;
      pending->handler = handler;
      QVI_list_push_back(&wm_pending_removals, pending);
    }
    return;
  }
  QVI_list_unlink(handlers, handler);
  wm_handler_free(handler);
}

static void wm_pending_removals_sweep(void)
{
  while (wmPendingRemoval *pending = static_cast<wmPendingRemoval *>(wm_pending_removals.first)) {
    QVI_list_unlink(&wm_pending_removals, pending);
    QVI_list_unlink(pending->list, pending->handler);
    wm_handler_free(pending->handler);
    MEM_free_block(pending);
  }
}

// Such events are offered past a handler that breaks, and to areas and regions wherever the
// pointer is.
int wm_event_is_broadcast(const wmEvent *event)
{
  return wm_event_kind_is_timer_or_deactivate(event->kind) ? 1 : 0;
}

ScrArea *wm_area_at(bContext *C, int x, int y)
{
  bScreen *screen = CTX_get_screen(C);
  if (!screen) {
    return nullptr;
  }
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    if (rect_contains(&area->totrct, x, y)) {
      return area;
    }
  }
  return nullptr;
}

// Looks just in the context's area, so the area has to be set before this is called, as
// WM_events_handle does.
ARegion *wm_region_at(bContext *C, int x, int y)
{
  ScrArea *area = CTX_get_area(C);
  if (!area) {
    return nullptr;
  }
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (rect_contains(&region->winrct, x, y)) {
      return region;
    }
  }
  return nullptr;
}

static wmHandlerEntry *wm_handler_new(const char *tag)
{
  return static_cast<wmHandlerEntry *>(MEM_alloc_block_zeroed(sizeof(wmHandlerEntry), tag));
}

wmHandlerEntry *WM_event_add_keymap_handler(ListBase *handlers, wmKeyMap *keymap)
{
  if (!keymap) {
    printf("WM_event_add_keymap_handler called with NULL keymap\n");
    return nullptr;
  }
  // Adding the same keymap again returns the existing handler, which makes repeated setup
  // harmless. One marked as removed does not count, since the sweep is about to free it.
  for (wmHandlerEntry *h = static_cast<wmHandlerEntry *>(handlers->first); h; h = h->next) {
    if (h->bound_keymap == keymap && !h->removed) {
      return h;
    }
  }
  wmHandlerEntry *handler = wm_handler_new("event keymap handler");
  handler->bound_keymap = keymap;
  // Keymap handlers go to the back, while modal, interface and drop handlers go to the front and
  // so get events before them.
  QVI_list_push_back(handlers, handler);
  return handler;
}

wmHandlerEntry *WM_event_add_keymap_handler_clipped(ListBase *handlers, wmKeyMap *keymap,
                                                    const rcti *local, const rcti *window)
{
  wmHandlerEntry *handler = WM_event_add_keymap_handler(handlers, keymap);
  if (handler) {
    // The pointers are stored, not the rectangles: both must live as long as the handler, and
    // later changes to them take effect at once. If the keymap was already in the list, its
    // handler gets these bounds in place of the earlier ones.
    handler->local_bounds = local;
    handler->window_bounds = window;
  }
  return handler;
}

wmHandlerEntry *WM_event_add_modal_op_handler(bContext *C, wmOperator *op)
{
  wmWindow *win = CTX_get_window(C);
  if (!win) {
    return nullptr;
  }
  wmHandlerEntry *handler = wm_handler_new("event modal handler");
  // For a step of a macro, the handler runs the macro, and the macro's opm is pointed at this
  // step. wm_modal_keymap_translate uses that link to find the step's modal keymap.
  if (op->opm) {
    op->opm->opm = op;
    handler->run_operator = op->opm;
  }
  else {
    handler->run_operator = op;
  }
  // Area and region are remembered so that wm_handler_context_restore can bring them back when an
  // event arrives with the pointer elsewhere.
  handler->run_area = CTX_get_area(C);
  handler->run_region = CTX_get_region(C);
  QVI_list_push_front(&win->modalhandlers, handler);
  return handler;
}

void wm_macro_modal_handler_remove(bContext *C, wmOperator *op)
{
  wmWindow *win = CTX_get_window(C);
  if (!win) {
    return;
  }
  /* The step that went modal added a handler for the macro in front: one of the two goes, or
   * every event would reach the macro twice and the second call would find its step ended. */
  for (wmHandlerEntry *h = static_cast<wmHandlerEntry *>(win->modalhandlers.first); h;
       h = h->next) {
    // New modal handlers go to the front, so the search from the head finds the most recently
    // added one of this operator.
    if (!h->removed && h->run_operator == op) {
      WM_handler_remove(&win->modalhandlers, h);
      return;
    }
  }
}

bool WM_file_browser_available(void)
{
  return WM_handler_hooks.file_browser_call != nullptr;
}

wmHandlerEntry *WM_event_add_fileselect(bContext *C, wmOperator *op)
{
  wmWindow *win = CTX_get_window(C);
  if (!win) {
    return nullptr;
  }
  /* Nothing would ever answer the handler: the operator would wait for good, and its
   * properties would outlive the program's end. */
  if (!WM_file_browser_available()) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "%s: no file browser to choose a file with yet",
                                  op->type->ui_name ? op->type->ui_name : op->idname);
    std::fprintf(stderr, "%s: no file browser to choose a file with yet\n",
                 op->type->ui_name ? op->type->ui_name : op->idname);
    return nullptr;
  }
  wmHandlerEntry *handler = wm_handler_new("fileselect handler");
  handler->handler_kind = WM_HANDLER_FILESELECT;
  handler->run_operator = op;
  handler->run_area = CTX_get_area(C);
  handler->run_region = CTX_get_region(C);
  // The handler is linked before the broadcast goes out, so it is already in place for whatever
  // the broadcast sets off.
  QVI_list_push_front(&win->modalhandlers, handler);
  wm_event_broadcast_fileselect(C, op, WM_FILESELECT_FULL_OPEN);
  return handler;
}

wmHandlerEntry *WM_ui_handler_add(bContext *C, ListBase *handlers, wmUIHandlerFunc callback,
                                  wmUIHandlerRemoveFunc release, void *data)
{
  wmHandlerEntry *handler = wm_handler_new("event ui handler");
  handler->ui_callback = callback;
  handler->ui_release = release;
  handler->ui_data = data;
  // Without a context the three remembered places stay null, and wm_ui_handler_call then leaves
  // the current context in place for the callback.
  if (C) {
    handler->ui_area_ctx = CTX_get_area(C);
    handler->ui_region_ctx = CTX_get_region(C);
    handler->ui_menu_ctx = CTX_get_menu_region(C);
  }
  QVI_list_push_front(handlers, handler);
  return handler;
}

// The handler is found by callback, release and data together, and the first match goes. The
// release function serves only to identify it and is not run here, so cleaning up the data is left
// to the caller.
void WM_ui_handler_remove(ListBase *handlers, wmUIHandlerFunc callback,
                          wmUIHandlerRemoveFunc release, void *data)
{
  for (wmHandlerEntry *h = static_cast<wmHandlerEntry *>(handlers->first); h; h = h->next) {
    if (!h->removed && h->ui_callback == callback && h->ui_release == release &&
        h->ui_data == data) {
      WM_handler_remove(handlers, h);
      return;
    }
  }
}

// One handler per set of drop boxes: adding the same set again returns the one already there.
wmHandlerEntry *WM_event_add_drop_handler(ListBase *handlers, ListBase *drop_boxes)
{
  for (wmHandlerEntry *h = static_cast<wmHandlerEntry *>(handlers->first); h; h = h->next) {
    if (h->drop_boxes == drop_boxes && !h->removed) {
      return h;
    }
  }
  wmHandlerEntry *handler = wm_handler_new("dropbox handler");
  handler->drop_boxes = drop_boxes;
  QVI_list_push_front(handlers, handler);
  return handler;
}

/* Runs an interface handler's release in the context it was added in. */
static void wm_ui_handler_release(bContext *C, wmUIHandlerRemoveFunc release, void *data,
                                  ScrArea *area_ctx, ARegion *region_ctx, ARegion *menu_ctx)
{
  // The caller's context is saved and put back around the release, which may work on another area
  // than the one in hand.
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  ARegion *menu = CTX_get_menu_region(C);
  CTX_set_area(C, area_ctx);
  CTX_set_region(C, region_ctx);
  CTX_set_menu_region(C, menu_ctx);
  release(C, data);
  CTX_set_area(C, area);
  CTX_set_region(C, region);
  CTX_set_menu_region(C, menu);
}

void WM_handlers_remove_for_area(bContext *C, ListBase *handlers, ScrArea *area)
{
  /* A release may remove other handlers of the list: look again from the head after each. */
  for (;;) {
    wmHandlerEntry *h = static_cast<wmHandlerEntry *>(handlers->first);
    // Removed handlers must be skipped: during a walk they stay in the list, and finding them
    // again from the head would loop for ever. File browser handlers are left alone even when
    // their area matches.
    while (h && (h->removed || h->handler_kind == WM_HANDLER_FILESELECT || h->ui_area_ctx != area)) {
      h = h->next;
    }
    if (!h) {
      return;
    }
    // What the release needs is read out first, because outside a walk WM_handler_remove frees the
    // handler. Releasing after the removal also keeps a release that walks the list from meeting
    // its own handler.
    wmUIHandlerRemoveFunc release = h->ui_callback ? h->ui_release : nullptr;
    void *data = h->ui_data;
    ARegion *region_ctx = h->ui_region_ctx, *menu_ctx = h->ui_menu_ctx;
    WM_handler_remove(handlers, h);
    if (release && C) {
      wm_ui_handler_release(C, release, data, area, region_ctx, menu_ctx);
    }
  }
}

// Operators with the undo flag raise the depth while one of their callbacks runs. Calls come in
// pairs of 1 and -1 around the callback; an unmatched one would leave the count wrong for good.
static void wm_operator_callback_undo_depth(bContext *C, wmOperator *op, int delta)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (wm && (op->type->flag & OPTYPE_UNDO)) {
    wm->op_undo_depth += delta;
  }
}

void WM_handlers_release(bContext *C, ListBase *handlers)
{
  while (wmHandlerEntry *h = static_cast<wmHandlerEntry *>(handlers->first)) {
    // Unlinking before any callback runs means that a callback changing this list does not meet
    // the handler being released, and the loop can go on from the new head.
    QVI_list_unlink(handlers, h);
    if (h->removed) {
      /* Already pending: the sweep must not touch it again. */
      for (wmPendingRemoval *p = static_cast<wmPendingRemoval *>(wm_pending_removals.first); p;
           p = p->next) {
        if (p->handler == h) {
          QVI_list_unlink(&wm_pending_removals, p);
          MEM_free_block(p);
          break;
        }
      }
    }
    else if (h->run_operator) {
      /* A browser still open holds its operator only by reference: cancelled (its cancel frees
       * what its invoke made) and released with the handler, or it outlives the program. */
      wmOperator *op = h->run_operator;
      if (op->type->on_cancel) {
        ScrArea *area = CTX_get_area(C);
        ARegion *region = CTX_get_region(C);
        wm_handler_context_restore(C, h);
        wm_operator_callback_undo_depth(C, op, 1);
        op->type->on_cancel(C, op);
        wm_operator_callback_undo_depth(C, op, -1);
        CTX_set_area(C, area);
        CTX_set_region(C, region);
      }
      // A modal operator may have grabbed the cursor, so it is let go here; a handler waiting for
      // the file browser is left out of that.
      if (h->handler_kind != WM_HANDLER_FILESELECT && CTX_get_window(C)) {
        WM_window_cursor_ungrab(CTX_get_window(C));
      }
      WM_operator_release(op);
    }
    else if (h->ui_callback && h->ui_release) {
      wm_ui_handler_release(C, h->ui_release, h->ui_data, h->ui_area_ctx, h->ui_region_ctx,
                            h->ui_menu_ctx);
    }
    wm_handler_free(h);
  }
}

// A handler without window bounds takes events from anywhere. Local bounds are relative to the
// lower corner of the window bounds: with that corner at x 100, a local range of 10 to 50 covers
// 110 to 150 in the window.
int wm_handler_bounds_contain(const wmEvent *event, const wmHandlerEntry *handler)
{
  if (!handler->window_bounds) {
    return 1;
  }
  rcti rect = *handler->window_bounds;
  if (handler->local_bounds) {
    rect = *handler->local_bounds;
    rect.xmin += handler->window_bounds->xmin;
    rect.xmax += handler->window_bounds->xmin;
    rect.ymin += handler->window_bounds->ymin;
    rect.ymax += handler->window_bounds->ymin;
  }
  if (rect_contains(&rect, event->win_x, event->win_y)) {
    return 1;
  }
  // A move also counts when it started inside, so the handler gets the one event that tells it the
  // pointer has left.
  if (event->kind == MOUSEMOVE && rect_contains(&rect, event->last_x, event->last_y)) {
    return 1;
  }
  return 0;
}

// An item value of -1 accepts any state. Otherwise the two are equal or share a bit: an item of 3
// matches an event value of 1 or 2, but an item of 0 needs the modifier to be up.
static bool wm_modifier_matches(short item, short event)
{
  if (item == -1) {
    return true;
  }
  return item == event || (item & event) != 0;
}

// An item matches when kind, state, modifiers and held key all agree, with -1 as a wildcard for
// kind, state and modifiers. The item's type is resolved first, so the comparison is with the kind
// an event really carries.
int wm_keymap_item_matches(const wmKeyMapItem *kmi, const wmEvent *event)
{
  int type = wm_event_type_resolve(kmi->type);
  if (kmi->flag & KMI_INACTIVE) {
    return 0;
  }
  if (type == -2) {
    // A type of -2 takes keys from 32 to 255 that carry text. State, modifiers and held key are
    // not looked at.
    return (event->kind >= 32 && event->kind <= 255 && (event->char_code || event->utf8[0])) ? 1 : 0;
  }
  if (type != -1 && type != event->kind) {
    return 0;
  }
  if (kmi->val != -1 && kmi->val != event->state) {
    return 0;
  }
  if (!wm_modifier_matches(kmi->shift, event->shift_key) ||
      !wm_modifier_matches(kmi->ctrl, event->ctrl_key) ||
      !wm_modifier_matches(kmi->alt, event->alt_key) ||
      !wm_modifier_matches(kmi->oskey, event->os_key)) {
    return 0;
  }
  if (kmi->keymodifier && kmi->keymodifier != event->held_key) {
    return 0;
  }
  // While a key is held, another key in this range matches just the items that name the held key.
  // Without this, an item for the plain key would fire in the middle of a two-key combination.
  if (event->held_key && event->kind >= 32 && event->kind <= 255 &&
      kmi->keymodifier != event->held_key) {
    return 0;
  }
  return 1;
}

void wm_handler_context_restore(bContext *C, wmHandlerEntry *handler)
{
  bScreen *screen = CTX_get_screen(C);
  if (!screen || !handler->run_operator) {
    return;
  }
  // An operator started outside the areas is run with no area, even if the pointer is over one
  // now.
  if (!handler->run_area) {
    CTX_set_area(C, nullptr);
    return;
  }
  // The remembered area and region are compared as pointers and not read, since they may have gone
  // since the handler was added. If the area is no longer in the screen, the context is left as it
  // is.
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    if (area != handler->run_area) {
      continue;
    }
    CTX_set_area(C, area);
    for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region == handler->run_region) {
        CTX_set_region(C, region);
      }
    }
    return;
  }
}

void wm_modal_keymap_translate(wmOperator *op, wmEvent *event, bContext * /*C*/)
{
  wmKeyMap *keymap = op->type->modal_keymap;
  // When the handler runs a macro that has no modal keymap, the one of its running step is used,
  // found through opm.
  if (!keymap && op->opm) {
    keymap = op->opm->type->modal_keymap;
  }
  if (!keymap) {
    return;
  }
  keymap = wm_keymap_active_in_main(keymap);
  for (wmKeyMapItem *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi;
       kmi = kmi->next) {
    if (wm_keymap_item_matches(kmi, event)) {
      event->kind = EVT_MODAL_MAP;
      event->state = kmi->propvalue;
    }
  }
}

// Turns operator flags into handler flags. Pass through alone lets the event go on; with finished
// it gives WM_HANDLER_HANDLED, which does not stop the walk but rules out click retries; with
// running modal it gives a break plus WM_HANDLER_MODAL, which stops the walk yet still counts as
// unhandled. Without pass through the result is a plain break.
static int wm_handler_result_from_operator(int result)
{
  if (result & OPERATOR_PASS_THROUGH) {
    if (result & OPERATOR_FINISHED) {
      return WM_HANDLER_HANDLED;
    }
    if (result & OPERATOR_RUNNING_MODAL) {
      return WM_HANDLER_BREAK | WM_HANDLER_MODAL;
    }
    return WM_HANDLER_CONTINUE;
  }
  return WM_HANDLER_BREAK;
}

// Serves two kinds of handler. One holding a running operator gets the event through on_modal, in
// the context it was started from; otherwise the operator named by the matched keymap item is
// looked up and invoked with the given properties.
int wm_handler_operator_call(bContext *C, ListBase *handlers, wmHandlerEntry *handler,
                             wmEvent *event, PointerRNA *properties)
{
  int result = OPERATOR_PASS_THROUGH;
  if (handler->run_operator) {
    wmOperator *op = handler->run_operator;
    if (!op->type->on_modal) {
      printf("wm_handler_operator_call error\n");
      return WM_HANDLER_CONTINUE;
    }
    ScrArea *area = CTX_get_area(C);
    ARegion *region = CTX_get_region(C);
    wm_handler_context_restore(C, handler);
    wm_region_mouse_coords_set(C, event);
    // Translation comes before on_modal, so the operator sees the modal keymap's action in place
    // of the raw key.
    wm_modal_keymap_translate(op, event, C);
    wmWindowManager *wm = CTX_get_window_manager(C);
    wm_operator_callback_undo_depth(C, op, 1);
    result = op->type->on_modal(C, op, event);
    // If on_modal read a new document, the context now has another window manager, whose depth was
    // not raised by the call above and must not be lowered.
    if (wm == CTX_get_window_manager(C)) {
      wm_operator_callback_undo_depth(C, op, -1);
    }
    // An event the operator kept goes no further, so the context is cleared instead of being set
    // back to an area or region the operator may have closed. Broadcast and passed events continue
    // and need their context back.
    if (!(result & OPERATOR_PASS_THROUGH) && !wm_event_is_broadcast(event)) {
      area = nullptr;
      region = nullptr;
    }
    CTX_set_area(C, area);
    CTX_set_region(C, region);

    if (result & (OPERATOR_FINISHED | OPERATOR_CANCELLED)) {
      if (op->reports && op->reports->list.first && WM_handler_hooks.reports_popup) {
        WM_handler_hooks.reports_popup(C, op->reports);
      }
      if ((result & OPERATOR_FINISHED) && (QKE_globals.flags & QKE_GFLAG_DEBUG)) {
        wm_operator_print_call(op);
      }
      // A finished operator is handed to wm_operator_conclude, a cancelled one is released here.
      // Either way op must not be used below this point.
      if (result & OPERATOR_FINISHED) {
        wm_operator_conclude(op, C, false);
      }
      else {
        WM_operator_release(op);
      }
      // During a walk the removed handler stays in its list until the sweep, so its pointer to the
      // operator is cleared first.
      handler->run_operator = nullptr;
      if (CTX_get_window(C)) {
        WM_window_cursor_ungrab(CTX_get_window(C));
      }
      WM_handler_remove(handlers, handler);
    }
  }
  else {
    wmOperatorType *type = WM_operatortype_lookup(event->matched_item_name, false);
    if (!type) {
      return WM_HANDLER_CONTINUE;
    }
    result = wm_operator_invoke_run(C, type, event, properties, nullptr);
  }
  return wm_handler_result_from_operator(result);
}

int wm_ui_handler_call(wmHandlerEntry *handler, bContext *C, const wmEvent *event,
                       int pass_always)
{
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  ARegion *menu = CTX_get_menu_region(C);
  if (handler->ui_area_ctx) {
    CTX_set_area(C, handler->ui_area_ctx);
  }
  if (handler->ui_region_ctx) {
    CTX_set_region(C, handler->ui_region_ctx);
  }
  if (handler->ui_menu_ctx) {
    CTX_set_menu_region(C, handler->ui_menu_ctx);
  }
  int used = handler->ui_callback(C, event, handler->ui_data);
  // The old context comes back when the event may go on to other handlers: not used, or a
  // broadcast.
  if (used != 1 || pass_always) {
    CTX_set_area(C, area);
    CTX_set_region(C, region);
    CTX_set_menu_region(C, menu);
    return used == 1 ? WM_HANDLER_BREAK : WM_HANDLER_CONTINUE;
  }
  // A used event ends the walk, and the callback may have closed the region it ran in, so nothing
  // is put back.
  CTX_set_area(C, nullptr);
  CTX_set_region(C, nullptr);
  CTX_set_menu_region(C, nullptr);
  return WM_HANDLER_BREAK;
}

// A modal operator that passed the event through counts as not having handled it, although its
// result carries the break flag.
static bool wm_result_unhandled(int result)
{
  return result == WM_HANDLER_CONTINUE || result == (WM_HANDLER_BREAK | WM_HANDLER_MODAL);
}

static int wm_handlers_walk(bContext *C, wmEvent *event, ListBase *handlers)
{
  int result = WM_HANDLER_CONTINUE;
  for (wmHandlerEntry *h = static_cast<wmHandlerEntry *>(handlers->first), *next; h; h = next) {
    // The next entry is read before the handler runs. It stays valid because WM_handler_remove
    // just marks handlers while a walk is under way.
    next = h->next;
    if (h->removed || !wm_handler_bounds_contain(event, h)) {
      continue;
    }
    int pass_always = wm_event_is_broadcast(event);
    // A blocking handler ends the walk even if it declines the event, but only for events within
    // its bounds.
    if (h->handler_flags & WM_HANDLER_BLOCKING) {
      result |= WM_HANDLER_BREAK;
    }
    if (h->bound_keymap) {
      wmKeyMap *keymap = h->bound_keymap;
      keymap = wm_keymap_active_in_main(keymap);
      if (!keymap->poll || keymap->poll(C)) {
        wmKeyMapItem *const *items;
        // The candidates are picked by event kind alone; state, modifiers and held key are still
        // tested for each of them.
        int count = wm_keymap_candidates(keymap, event->kind, &items);
        unsigned long long generation = wm_keymaps_generation_get();
        for (int i = 0; i < count; i++) {
          wmKeyMapItem *kmi = items[i];
          if (!wm_keymap_item_matches(kmi, event)) {
            continue;
          }
          event->matched_item_name = kmi->idname;
          result |= wm_handler_operator_call(C, handlers, h, event, kmi->ptr);
          if (result & WM_HANDLER_BREAK) {
            break;
          }
          if (generation != wm_keymaps_generation_get()) {
            /* The operator edited keymaps: go on after its item in the new list, or stop when
             * its item is gone. */
            generation = wm_keymaps_generation_get();
            count = wm_keymap_candidates(keymap, event->kind, &items);
            int at = 0;
            while (at < count && items[at] != kmi) {
              at++;
            }
            i = at;
          }
        }
      }
    }
    else if (h->ui_callback) {
      result |= wm_ui_handler_call(h, C, event, pass_always);
    }
    else if (h->handler_kind == WM_HANDLER_FILESELECT) {
      if (WM_handler_hooks.file_browser_call) {
        result |= WM_handler_hooks.file_browser_call(h, C, handlers, event);
      }
    }
    else if (h->drop_boxes) {
      if (event->kind == EVT_DRAG_DROPPED && event->data_kind == WM_EVENT_DATA_LISTBASE) {
        result |= wm_drop_boxes_call(C, h, event);
      }
    }
    else if (h->run_operator) {
      result |= wm_handler_operator_call(C, handlers, h, event, nullptr);
    }
    // For broadcast events the break is taken out of the result again, so the handlers behind, and
    // the lists after this one, get them too.
    if (result & WM_HANDLER_BREAK) {
      if (!pass_always) {
        break;
      }
      result &= ~WM_HANDLER_BREAK;
    }
    // A handler that read a new document has cleared the window. This list may be gone with it, so
    // the next entry must not be touched.
    if (!CTX_get_window(C)) {
      return result;
    }
  }
  return result;
}

int wm_handlers_process(bContext *C, wmEvent *event, ListBase *handlers)
{
  wm_walk_depth++;
  int result = wm_handlers_walk(C, event, handlers);
  /* A document read by a handler has released the windows with their queued events, this one
   * among them; the context's window is cleared then. */
  if (CTX_get_window(C) && wm_result_unhandled(result) && event->state == WM_EVENT_RELEASE) {
    wmWindow *win = CTX_get_window(C);
    if (win && win->eventstate && win->eventstate->last_kind == event->kind &&
        win->eventstate->last_state == WM_EVENT_PRESS) {
      // The time is kept in seconds and the preference compared in milliseconds: with a setting of
      // 350, a release 0.2 s after the last click gives 200 and is tried as a double click.
      if ((WM_time_now() - win->eventstate->last_click_time) * 1000.0 <
          QKE_userdef.dbl_click_time) {
        event->state = WM_EVENT_DBL_CLICK;
        result |= wm_handlers_walk(C, event, handlers);
      }
      // If no handler wanted the double click, the same event is offered once more as a single
      // click.
      if (wm_result_unhandled(result)) {
        event->state = WM_EVENT_CLICK;
        result |= wm_handlers_walk(C, event, handlers);
      }
      if (wm_result_unhandled(result)) {
        // The state goes back to a release, since the event may still be offered to other lists,
        // which must start from the real state.
        event->state = WM_EVENT_RELEASE;
      }
    }
  }
  // Just the outermost walk sweeps. A nested one would free handlers that an outer walk still
  // holds as its next entry.
  if (--wm_walk_depth == 0) {
    wm_pending_removals_sweep();
  }
  return result;
}

// Throws away the item's properties and builds them anew from its operator name. Both pointers are
// null before the rebuild, so nothing of the old set is taken over.
void WM_keymap_item_properties_reset(wmKeyMapItem *kmi)
{
  if (kmi->ptr) {
    WM_op_properties_release(kmi->ptr);
    MEM_free_block(kmi->ptr);
    kmi->ptr = nullptr;
  }
  kmi->properties = nullptr;
  WM_op_item_properties_ensure(&kmi->ptr, &kmi->properties, kmi->idname);
}

void wm_region_ui_handlers_notify_modal(bContext *C)
{
  ARegion *region = CTX_get_region(C);
  wmWindow *win = CTX_get_window(C);
  if (!region || !win || !win->eventstate) {
    return;
  }
  // The cancel event is a copy of the window's event state with its list links cut, so the state
  // itself keeps its kind. It goes directly to the interface callbacks of the context's region,
  // without bounds checks or a walk, and their results are ignored.
  wmEvent event = *win->eventstate;
  event.next = event.prev = nullptr;
  event.kind = EVT_HANDLERS_CANCEL;
  for (wmHandlerEntry *h = static_cast<wmHandlerEntry *>(region->handlers.first); h;
       h = h->next) {
    if (h->ui_callback && !h->removed) {
      h->ui_callback(C, &event, h->ui_data);
    }
  }
}

static bool wm_event_concerns(const wmEvent *event, const rcti *rect)
{
  return wm_event_is_broadcast(event) || rect_contains(rect, event->win_x, event->win_y) ||
         (event->kind == MOUSEMOVE && rect_contains(rect, event->last_x, event->last_y));
}

// Keeps what wm_handlers_process needs to recognise clicks: the last kind, its state and the time
// of the last click. Moves and timer events are left out, or one arriving between a press and its
// release would break the pair.
static void wm_event_click_bookkeeping(wmWindow *win, const wmEvent *event, int result)
{
  wmEvent *state = win->eventstate;
  if (!state || event->kind == MOUSEMOVE || (event->kind >= TIMER && event->kind <= WM_TIMER_AUTOSAVE)) {
    return;
  }
  if (wm_result_unhandled(result)) {
    // A press followed by a release of the same kind records the click time. The next press of
    // that kind leaves the time alone, so its release can be measured against it; another kind
    // sets it back to zero.
    if (state->last_kind == event->kind) {
      if (state->last_state == WM_EVENT_PRESS && event->state == WM_EVENT_RELEASE) {
        state->last_click_time = WM_time_now();
      }
    }
    else {
      state->last_click_time = 0.0;
    }
    state->last_kind = event->kind;
    state->last_state = event->state;
  }
  else if (event->state == WM_EVENT_CLICK) {
    state->last_kind = event->kind;
    state->last_state = WM_EVENT_CLICK;
    state->last_click_time = WM_time_now();
  }
  else {
    // Once a press was consumed, its release must not become a click, so the pairing is broken.
    state->last_kind = -1;
    state->last_state = 0;
    state->last_click_time = 0.0;
  }
}

/* The queue is filled from all pending system input before any of it is handled, so the
 * window's event state is already that of the last queued event while earlier ones run. */
static const wmWindow *in_hand_window = nullptr;
static const wmEvent *in_hand_event = nullptr;

namespace
{
// Marks the event being handled for the duration of a scope. The outer values are saved by the
// member initialisers before the constructor overwrites them and come back in the destructor, so
// nested event passes and the early returns of WM_events_handle leave the right event marked.
struct InHand {
  const wmWindow *outer_window = in_hand_window;
  const wmEvent *outer_event = in_hand_event;
  InHand(const wmWindow *win, const wmEvent *event)
  {
    in_hand_window = win;
    in_hand_event = event;
  }
  ~InHand()
  {
    in_hand_window = outer_window;
    in_hand_event = outer_event;
  }
};
} // namespace

// Null for any window other than the one whose event is being handled; callers then have no
// current event to go by.
const wmEvent *wm_event_in_hand(const wmWindow *win)
{
  return win && win == in_hand_window ? in_hand_event : nullptr;
}

static bool wm_window_still_there(wmWindowManager *wm, wmWindow *win)
{
  // The window is looked for by address and not read, as it may already have been freed.
  return QVI_list_index_of(&wm->windows, win) != -1;
}

/* The first queued event, or while a timer of win holds its input (a chosen item flashing
 * before it applies) the first queued timer event: the events behind wait in the queue instead
 * of going to what the timer is about to close. Null when nothing can be handled now. */
static wmEvent *wm_event_next_to_handle(wmWindowManager *wm, wmWindow *win)
{
  auto *first = static_cast<wmEvent *>(win->queue.first);
  bool held = false;
  for (auto *timer = static_cast<wmTimer *>(wm->timers.first); timer && !held;
       timer = timer->next) {
    held = timer->window == win && timer->holds_input > 0 && !timer->paused;
  }
  if (!held) {
    return first;
  }
  for (wmEvent *event = first; event; event = event->next) {
    if (event->data_kind == WM_EVENT_DATA_TIMER ||
        (event->kind >= TIMER && event->kind <= WM_TIMER_AUTOSAVE)) {
      return event;
    }
  }
  return nullptr;
}

// Events held back by a timer remain in the queue and so count as not handled. Without a window
// manager there is nothing to wait for, and the answer is true.
bool WM_events_all_handled(const bContext *C)
{
  const wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return true;
  }
  for (auto *win = static_cast<const wmWindow *>(wm->windows.first); win; win = win->next) {
    if (win->queue.first) {
      return false;
    }
  }
  return true;
}

void WM_events_handle(bContext *C)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return;
  }
  for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first), *next_win; win;
       win = next_win) {
    // The next window is read before any handler runs, because handling an event may remove this
    // one.
    next_win = win->next;
    if (!win->screen) {
      wm_window_events_release_all(win);
      continue;
    }
    while (wmEvent *event = wm_event_next_to_handle(wm, win)) {
      if ((QKE_globals.flags & QKE_GFLAG_DEBUG) && event->kind != MOUSEMOVE) {
        printf("pass on evt %d val %d\n", event->kind, event->state);
      }
      wm_event_user_remap(event);
      CTX_set_window(C, win);
      // The area has to be set before the region, since wm_region_at searches the area of the
      // context.
      CTX_set_area(C, wm_area_at(C, event->win_x, event->win_y));
      CTX_set_region(C, wm_region_at(C, event->win_x, event->win_y));
      wm_window_make_current(C, win);
      const InHand in_hand(win, event);

      int result = wm_handlers_process(C, event, &win->modalhandlers);
      // With the window cleared, the event and its queue have already been released, so the
      // function returns without unlinking or freeing anything. The same test follows each later
      // list.
      if (!CTX_get_window(C)) {
        return;
      }
      wm_drag_event_update(wm, win, event);
      WM_tweak_follow_event(C, win, event, result);

      bool region_contained = false;
      if (!(result & WM_HANDLER_BREAK)) {
        if (event->kind == MOUSEMOVE) {
          // The active subwindow is updated before the regions get the move, so their handlers see
          // the region the pointer is in now.
          if (WM_handler_hooks.screen_subwindow_active_update) {
            WM_handler_hooks.screen_subwindow_active_update(C, event);
          }
          if (wm->paintcursors.first) {
            wm_paint_cursor_test(C, event);
          }
        }
        for (ScrArea *area = static_cast<ScrArea *>(win->screen->areabase.first); area;
             area = area->next) {
          if (!wm_event_concerns(event, &area->totrct)) {
            continue;
          }
          CTX_set_area(C, area);
          for (ARegion *region = static_cast<ARegion *>(area->regionbase.first);
               region && !(result & WM_HANDLER_BREAK); region = region->next) {
            if (!wm_event_concerns(event, &region->winrct)) {
              continue;
            }
            CTX_set_region(C, region);
            if (event->kind == MOUSEMOVE) {
              wm_region_mouse_coords_set(C, event);
              WM_drags_tooltips_update(C, event);
            }
            result |= wm_handlers_process(C, event, &region->handlers);
            if (!CTX_get_window(C)) {
              return;
            }
            if (rect_contains(&region->winrct, event->win_x, event->win_y)) {
              region_contained = true;
            }
          }
          CTX_set_region(C, nullptr);
          // The area's own handlers come after those of its regions, with no region in the
          // context.
          if (!(result & WM_HANDLER_BREAK)) {
            result |= wm_handlers_process(C, event, &area->handlers);
            if (!CTX_get_window(C)) {
              return;
            }
          }
          CTX_set_area(C, nullptr);
        }
        if (!(result & WM_HANDLER_BREAK)) {
          // The loop above has cleared area and region, so they are looked up again for the
          // window's handlers.
          CTX_set_area(C, wm_area_at(C, event->win_x, event->win_y));
          CTX_set_region(C, wm_region_at(C, event->win_x, event->win_y));
          result |= wm_handlers_process(C, event, &win->handlers);
          if (!CTX_get_window(C) || !wm_window_still_there(wm, win)) {
            return;
          }
        }
      }
      if (region_contained && win->screen->subwinactive != win->screen->mainwin &&
          win->eventstate) {
        // The position stored is that of the event just handled. The window's event state may
        // already describe a later one still in the queue.
        win->eventstate->last_x = event->win_x;
        win->eventstate->last_y = event->win_y;
      }
      wm_event_click_bookkeeping(win, event, result);
      // The event is unlinked before it is released, and only now, since the bookkeeping above
      // still reads it.
      QVI_list_unlink(&win->queue, event);
      wm_event_release(event);
    }
    if (win->addmousemove && win->eventstate) {
      wmEvent event = *win->eventstate;
      event.next = event.prev = nullptr;
      event.kind = MOUSEMOVE;
      // The added move starts and ends at the current position, so it reports no travel, and the
      // payload fields are cleared so that it lays no claim to the event state's data. Being
      // queued after the loop, it waits for the next pass.
      event.last_x = event.win_x;
      event.last_y = event.win_y;
      event.data = nullptr;
      event.data_kind = WM_EVENT_DATA_NONE;
      event.data_owned = 0;
      WM_event_queue_append(win, &event);
      win->addmousemove = 0;
    }
    CTX_set_window(C, nullptr);
  }
}
