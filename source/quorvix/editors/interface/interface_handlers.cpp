/* Button handling: the region handler installed on every region, the window-modal handler of a
 * button in a modal state, choosing the active button under the pointer, the states of the
 * active button and the handlers of the simple and colour button types. Text, number, slider and
 * popup behaviour live in their own files. */
#include "UI_interface.h"
#include "UI_color_edit.h"
#include "UI_context_menu.h"
#include "UI_menu_string.h"
#include "UI_number_drag.h"
#include "UI_panel.h"
#include "UI_popup.h"
#include "UI_popup_handle.h"
#include "UI_text_edit.h"
#include "UI_tooltip.h"
#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_color.h"
#include "RNA_access.h"
#include "WM_cursors.h"
#include "WM_dragdrop_api.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_window_api.h"

#include "id_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* UserDef.flag: tooltips on. UserDef.uiflag: number drags grab the pointer. */
constexpr int UI_USER_TOOLTIPS = 0x800;

// Declared ahead because uiButSetHandleState adds and removes this handler by address, while its
// body calls uiButProcessEvent and so has to come later.
static int active_button_handler(bContext *C, const wmEvent *event, void *userdata);

/* The letter keys under names of their own, since C names the context here. */
enum {
  KEY_C = ::C,
  KEY_D = ::D,
  KEY_I = ::I,
  KEY_K = ::K,
  KEY_V = ::V,
};

// Both a null region and an unset hook are ignored, so callers pass data->region without testing
// it.
static void region_redraw(ARegion *region)
{
  if (region && WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
}

// A button counts as active from the moment its handle data is attached, hovering included. The
// search stops at the first hit, which relies on one active button per region;
// uiButActivateReplacing keeps that rule when a button is activated over another.
uiBut *uiRegionActiveButton(ARegion *region)
{
  for (uiBlock *block = static_cast<uiBlock *>(region->uiblocks.first); block;
       block = block->next) {
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->active) {
        return but;
      }
    }
  }
  return nullptr;
}

int uiRegionHasActiveButton(ARegion *region) { return uiRegionActiveButton(region) != nullptr; }

// Judged by type alone, so a text field that is merely hovered also answers yes, not just one
// being typed into.
int uiContextActiveIsTextField(const bContext *C)
{
  ARegion *region = CTX_get_region(C);
  uiBut *but = region ? uiRegionActiveButton(region) : nullptr;
  return but && (but->type == BTYPE_TEXT || but->type == BTYPE_IDPOINTER ||
                 but->type == BTYPE_SEARCH_MENU);
}

// Compares addresses and does not read through the target, so it can be asked about a pointer that
// may no longer be valid. hover_check uses it that way on the button carried by an event.
int uiRegionFindButton(ARegion *region, const uiBut *target)
{
  for (uiBlock *block = static_cast<uiBlock *>(region->uiblocks.first); block;
       block = block->next) {
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but == target) {
        return 1;
      }
    }
  }
  return 0;
}

// Walks blocks and buttons in list order and returns the first that the callback accepts, or null
// when there is no region or no match.
uiBut *uiContextRegionFindButton(const bContext *C, bool (*match)(const uiBut *but))
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return nullptr;
  }
  for (uiBlock *block = static_cast<uiBlock *>(region->uiblocks.first); block;
       block = block->next) {
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (match(but)) {
        return but;
      }
    }
  }
  return nullptr;
}

// Takes window coordinates, edges included. This is more than a test: a point outside the region
// also clears autoopen on all its blocks, so menus stop opening by themselves once the pointer has
// left.
int uiRegionContainsMouse(ARegion *region, int x, int y)
{
  const rcti &w = region->winrct;
  if (x < w.xmin || x > w.xmax || y < w.ymin || y > w.ymax) {
    for (uiBlock *block = static_cast<uiBlock *>(region->uiblocks.first); block;
         block = block->next) {
      block->autoopen = 0;
    }
    return 0;
  }
  const View2D &v2d = region->v2d;
  // A mask without width means there is no view area to limit the test, so the whole region
  // rectangle counts.
  if (v2d.mask.xmin == v2d.mask.xmax) {
    return 1;
  }
  rcti mask = v2d.mask;
  // Works on a copy of the mask. Its left or right edge is taken from the vert rectangle, so the
  // accepted area reaches to that edge; the left side wins if both side bits are set. The
  // horizontal case below does the same for bottom and top.
  if (v2d.scroll & (0x80 | 0x200)) {
    if (v2d.scroll & 0x1) {
      mask.xmin = v2d.vert.xmin;
    }
    else if (v2d.scroll & 0x2) {
      mask.xmax = v2d.vert.xmax;
    }
  }
  if (v2d.scroll & (0x100 | 0x400)) {
    if (v2d.scroll & (0x8 | 0x10)) {
      mask.ymin = v2d.hor.ymin;
    }
    else if (v2d.scroll & 0x4) {
      mask.ymax = v2d.hor.ymax;
    }
  }
  // The mask is relative to the region's corner while the pointer is relative to the window. With
  // w.xmin at 100, a pointer at 130 is compared as 30.
  int rx = x - w.xmin, ry = y - w.ymin;
  return rx >= mask.xmin && rx <= mask.xmax && ry >= mask.ymin && ry <= mask.ymax;
}

// The lower edges are excluded and the upper ones included, so neighbours sharing an edge cannot
// both be hit. With buttons spanning 0 to 40 and 40 to 80, x = 40 belongs to the first alone.
static bool but_point_inside(const uiBut *but, float x, float y)
{
  return but->x1 < x && x <= but->x2 && but->y1 < y && y <= but->y2;
}

int uiButContainsMouse(ARegion *region, uiBut *but, int x, int y)
{
  // Tested first, so a button that reaches beyond the visible mask is not hit there, even if its
  // own rectangle holds the point.
  if (!uiRegionContainsMouse(region, x, y)) {
    return 0;
  }
  float fx = float(x), fy = float(y);
  ui_window_to_block_coords(region, but->block, &fx, &fy);
  return but_point_inside(but, fx, fy);
}

// Labels react to the pointer only when they carry something to drag. Disabled buttons are still
// hoverable, so they can show a tooltip; uiButDispatchEvent is what keeps events from them.
static bool but_is_hoverable(const uiBut *but)
{
  if (but->type == BTYPE_LABEL && !but->drag_data) {
    return false;
  }
  if (but->type == BTYPE_SEPARATOR || but->type == BTYPE_ROUNDBOX ||
      but->type == BTYPE_LISTBOX) {
    return false;
  }
  return !(but->flag & BUT_HIDDEN);
}

uiBut *uiRegionButtonAtMouse(ARegion *region, int x, int y)
{
  if (!uiRegionContainsMouse(region, x, y)) {
    return nullptr;
  }
  uiBut *found = nullptr;
  // The loops do not stop at a match: where buttons overlap, the later one in the list wins, and a
  // later block wins over an earlier one. The point is converted anew for each block, since every
  // block has its own coordinates.
  for (uiBlock *block = static_cast<uiBlock *>(region->uiblocks.first); block;
       block = block->next) {
    float fx = float(x), fy = float(y);
    ui_window_to_block_coords(region, block, &fx, &fy);
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but_is_hoverable(but) && but_point_inside(but, fx, fy)) {
        found = but;
      }
    }
  }
  return found;
}

// Stricter than but_is_hoverable about labels, which are refused even with drag data, but it
// ignores the hidden and disabled flags.
static bool is_selectable(const uiBut *but)
{
  return !(but->type == BTYPE_LABEL || but->type == BTYPE_SEPARATOR ||
           but->type == BTYPE_ROUNDBOX || but->type == BTYPE_LISTBOX);
}

// Starts from the neighbour, so the given button is not returned, and gives null at the start of
// the block instead of wrapping round.
uiBut *uiButPrevSelectable(uiBut *but)
{
  for (but = but->prev; but && !is_selectable(but); but = but->prev) {
  }
  return but;
}

uiBut *uiButNextSelectable(uiBut *but)
{
  for (but = but->next; but && !is_selectable(but); but = but->next) {
  }
  return but;
}

// Returns null for an empty block and for one holding nothing selectable.
uiBut *uiBlockFirstSelectable(uiBlock *block)
{
  uiBut *but = static_cast<uiBut *>(block->buttons.first);
  return (but && !is_selectable(but)) ? uiButNextSelectable(but) : but;
}

uiBut *uiBlockLastSelectable(uiBlock *block)
{
  uiBut *but = static_cast<uiBut *>(block->buttons.last);
  return (but && !is_selectable(but)) ? uiButPrevSelectable(but) : but;
}

static bool is_text_field(const uiBut *but)
{
  return but->type == BTYPE_TEXT || but->type == BTYPE_IDPOINTER ||
         but->type == BTYPE_SEARCH_MENU;
}

// Number and slider types count as well as text, so stepping between fields can move from a name
// to a value. Disabled fields are left out.
static bool is_editable_field(const uiBut *but)
{
  return !(but->flag & BUT_DISABLED) &&
         (is_text_field(but) || but->type == BTYPE_NUMBER || but->type == BTYPE_NUMBER_ABS ||
          but->type == BTYPE_NUMSLIDER || but->type == BTYPE_SLIDER ||
          but->type == BTYPE_HSVSLIDER);
}

// Searches from the button to the end of the block, then from the block's start up to the button.
// With fields A, B and C, and C disabled, the field after B is A. The button itself is not a
// candidate, so a lone field gives null.
uiBut *uiTextEditNextField(uiBlock *block, uiBut *but)
{
  for (uiBut *b = but->next; b; b = b->next) {
    if (is_editable_field(b)) {
      return b;
    }
  }
  for (uiBut *b = static_cast<uiBut *>(block->buttons.first); b && b != but; b = b->next) {
    if (is_editable_field(b)) {
      return b;
    }
  }
  return nullptr;
}

// The mirror of uiTextEditNextField: back to the start of the block, then from its end down to the
// button.
uiBut *uiTextEditPrevField(uiBlock *block, uiBut *but)
{
  for (uiBut *b = but->prev; b; b = b->prev) {
    if (is_editable_field(b)) {
      return b;
    }
  }
  for (uiBut *b = static_cast<uiBut *>(block->buttons.last); b && b != but; b = b->prev) {
    if (is_editable_field(b)) {
      return b;
    }
  }
  return nullptr;
}

// Takes the address of the timer field so that it can be cleared along with the removal. A second
// call then does nothing, and a stale pointer cannot match a later event.
static void timer_remove(uiHandleButtonData *data, wmTimer **timer)
{
  if (*timer) {
    WM_window_timer_remove(data->window_manager, data->window, *timer);
    *timer = nullptr;
  }
}

// Ends both stages of a tooltip: the timer still waiting to open it and the region already opened.
static void tooltip_stop(bContext *C, uiHandleButtonData *data)
{
  timer_remove(data, &data->tooltip_timer);
  uiScreenOverlayRegionRemove(C, data->tooltip_region);
  data->tooltip_region = nullptr;
}

// The flash timer is left running, so a choice already made in BSTATE_WAIT_FLASH still applies.
void uiButTimersStop(bContext *C, uiBut *but)
{
  if (uiHandleButtonData *data = but->active) {
    tooltip_stop(C, data);
    timer_remove(data, &data->auto_open_timer);
  }
}

// Any timer still running is dropped first, so the half second counts from the latest call. No
// tooltip is scheduled when the user has them off, the block has them disabled or something is
// being dragged.
static void tooltip_restart(uiBut *but, uiHandleButtonData *data)
{
  timer_remove(data, &data->tooltip_timer);
  if (!data->window_manager || !data->window) {
    return;
  }
  if ((QKE_userdef.flag & UI_USER_TOOLTIPS) && !but->block->tooltip_disabled &&
      !data->window_manager->drags.first) {
    data->tooltip_timer =
        WM_window_timer_add(data->window_manager, data->window, TIMER, 0.5);
  }
}

// Depends on the order of the state enum: any state declared between these two gets the
// window-modal handler from uiButSetHandleState.
static bool is_modal_state(int state)
{
  return state >= BSTATE_WAIT_RELEASE && state <= BSTATE_MENU_OPEN;
}

// Every change of state goes through here, so that what the old state started is stopped and what
// the new one needs is set up. The new state is stored near the end, so functions called on the
// way still see the old one in data->state. BSTATE_EXIT only marks the button; uiButProcessEvent
// does the actual deactivation afterwards.
void uiButSetHandleState(bContext *C, uiBut *but, int state)
{
  uiHandleButtonData *data = but->active;
  const int old = data->state;
  if (old == state) {
    return;
  }
  bool skip_text_end = false;
  if (state == BSTATE_HOVER) {
    but->flag &= ~BUT_SELECT;
    tooltip_restart(but, data);
    // Only buttons activated by the pointer open by themselves. One highlighted from the keyboard
    // has opened_by_mouse unset and waits for a key or click.
    if ((but->type == BTYPE_BLOCK || but->type == BTYPE_ICONTEXTROW ||
         but->type == BTYPE_PULLDOWN) &&
        data->opened_by_mouse && !data->auto_open_timer && data->window_manager) {
      // Zero means no automatic opening and -1 means almost at once. A block with autoopen at 2
      // takes the short delay, menu items and other auto-opening blocks use the second user
      // threshold, and remaining buttons use the first, if the user option is on.
      int delay = 0;
      if (but->block->autoopen == 2) {
        delay = -1;
      }
      else if (((but->block->flag & BLOCK_MENU) && but->type != BTYPE_BLOCK) ||
               but->block->autoopen) {
        delay = QKE_userdef.menuthreshold2;
      }
      else if (QKE_userdef.uiflag & 0x200) {
        delay = QKE_userdef.menuthreshold1;
      }
      if (delay) {
        // The user thresholds count in tenths of a second: a value of 5 gives 5 * 5 * 0.02 = 0.5
        // seconds. The -1 case waits 0.02 seconds.
        double seconds = delay < 0 ? 0.02 : delay * 5 * 0.02;
        data->auto_open_timer =
            WM_window_timer_add(data->window_manager, data->window, TIMER, seconds);
      }
    }
  }
  else {
    // This holds for every state but hover, BSTATE_EXIT included, so a handler that needs to know
    // whether the button was selected must read the flag before it exits.
    but->flag |= BUT_SELECT;
    tooltip_stop(C, data);
    timer_remove(data, &data->auto_open_timer);
    // Coming back from BSTATE_TEXT_SELECT continues the same edit, so the text is not started
    // again, which would lose what was typed.
    if (state == BSTATE_TEXT_EDIT && old != BSTATE_TEXT_SELECT) {
      uiTextEditStart(data, but, C);
      skip_text_end = true;
    }
  }
  // Moving between editing and selecting text keeps the edit open; going from either to another
  // state ends it.
  if (!skip_text_end && ((old == BSTATE_TEXT_EDIT && state != BSTATE_TEXT_SELECT) ||
                         (old == BSTATE_TEXT_SELECT && state != BSTATE_TEXT_EDIT))) {
    uiTextEditStop(data, but, C);
  }
  /* Number fields drag on past the screen edge with the pointer grabbed and hidden. */
  const bool continuous_grab = (QKE_userdef.uiflag & USER_CONTINUOUS_MOUSE) &&
                               (but->type == BTYPE_NUMBER || but->type == BTYPE_NUMBER_ABS);
  // The pointer is grabbed before the drag edit starts and released after it has stopped, so the
  // whole edit runs under the grab.
  if (state == BSTATE_NUM_EDIT) {
    if (continuous_grab) {
      WM_window_cursor_grab(data->window, false, true, nullptr);
    }
    uiDragEditStart(data, but);
  }
  else if (old == BSTATE_NUM_EDIT) {
    uiDragEditStop(data, but);
    if (continuous_grab) {
      WM_window_cursor_ungrab(data->window);
    }
  }
  if (state == BSTATE_MENU_OPEN) {
    uiButMenuOpen(but, data, C);
  }
  else if (old == BSTATE_MENU_OPEN) {
    // Leaving the menu drops the temporary edit values and notes the time. uiButActivate compares
    // against that time to decide whether the block keeps opening menus by itself.
    but->editing_value = nullptr;
    but->editing_vector = nullptr;
    but->block->autoopen_time = WM_time_now();
    // The handle is taken out of the data before the region is closed, so nothing reached from the
    // close can find a submenu that is going away.
    uiPopupBlockHandle *submenu = data->submenu;
    data->submenu = nullptr;
    uiPopupRegionClose(C, submenu);
  }
  // The button stays selected briefly so that the choice can be seen; the timer event then makes
  // uiButProcessEvent exit it, which applies the value.
  if (state == BSTATE_WAIT_FLASH) {
    if (data->window_manager && data->window) {
      data->flash_timer =
          WM_window_timer_add(data->window_manager, data->window, TIMER, 0.02);
      /* What is typed after the choice waits for it to apply, rather than go to the menu. */
      data->flash_timer->holds_input = 50;
    }
  }
  else {
    timer_remove(data, &data->flash_timer);
  }
  /* Popups opened without a button have their own window handler. */
  bool own_popup = but->block->handle && but->block->handle->is_popup;
  // The window handler is touched only when the modal range is entered or left, so going from one
  // modal state to another keeps the one already installed. The data pointer serves to identify
  // the registration: the removal has to pass the same one, while the handler itself finds the
  // button through the region.
  if (!own_popup && data->window) {
    if (is_modal_state(state) && !is_modal_state(old)) {
      WM_ui_handler_add(C, &data->window->modalhandlers, active_button_handler, nullptr, data);
    }
    else if (!is_modal_state(state) && is_modal_state(old)) {
      WM_ui_handler_remove(&data->window->modalhandlers, active_button_handler, nullptr, data);
    }
  }
  // Undoes the selection set above, since a press that may turn into a drag should not look like a
  // pressed button yet.
  if (state == BSTATE_WAIT_DRAG) {
    but->flag &= ~BUT_SELECT;
  }
  data->state = state;
  if (state != BSTATE_EXIT) {
    ui_but_update(but);
  }
  region_redraw(data->region);
}

// Attaches fresh handle data and enters hover; the other kinds go on from there to their own
// state, so each start passes through the hover setup. The region should have no other active
// button at this point; use uiButActivateReplacing when it might. ACT_PLAIN stays in hover,
// without the pointer flag.
void uiButActivate(bContext *C, ARegion *region, uiBut *but, int kind)
{
  auto *data = MEM_calloc_struct<uiHandleButtonData>("uiHandleButtonData");
  data->window_manager = CTX_get_window_manager(C);
  data->window = CTX_get_window(C);
  data->region = region;
  data->applies_live = !(but->type == BTYPE_CURVE || but->type == BTYPE_SEARCH_MENU);
  // Starting outside the hover state matters: uiButSetHandleState ignores a change to the current
  // state, and the first hover would otherwise set nothing up.
  data->state = BSTATE_INIT;
  // The zeroed memory would leave 0 here, which is an index a point can have.
  data->drag_point_index = -1;
  but->flag |= BUT_ACTIVE_NOW;
  but->active = data;
  // Moving between menu buttons keeps automatic opening alive for 0.3 seconds. If a menu closed at
  // 10.0, hovering its neighbour at 10.2 keeps the block's autoopen, while at 10.4 it is cleared.
  if (kind == ACT_HOVER) {
    double now = WM_time_now();
    if (but->block->autoopen && now - but->block->autoopen_time > 0.3) {
      but->block->autoopen = 0;
    }
    // Must be set before the hover state is entered, because the auto-open timer is decided there.
    data->opened_by_mouse = 1;
  }
  uiButSetHandleState(C, but, BSTATE_HOVER);
  // Such a button listens for its key as soon as it is activated, without a click first.
  if (but->type == BTYPE_HOTKEY && (but->flag & BUT_IMMEDIATE)) {
    uiButSetHandleState(C, but, BSTATE_WAIT_KEY);
  }
  if (kind == ACT_OPEN) {
    uiButSetHandleState(C, but, BSTATE_MENU_OPEN);
    /* A menu opened by key shows its first item highlighted. */
    uiPopupBlockHandle *popup = but->active ? but->active->submenu : nullptr;
    ARegion *popup_region = popup ? popup->region : nullptr;
    uiBlock *popup_block =
        popup_region ? static_cast<uiBlock *>(popup_region->uiblocks.first) : nullptr;
    // Any missing link in the chain, from submenu to region to block, leaves this null and nothing
    // is highlighted. The item is activated as ACT_PLAIN, so its own submenu does not open on a
    // timer.
    if (uiBut *first = popup_block ? uiBlockFirstSelectable(popup_block) : nullptr) {
      uiButActivate(C, popup_region, first, ACT_PLAIN);
    }
  }
  else if (kind == ACT_TEXT_EDIT) {
    uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
  }
  else if (kind == ACT_APPLY) {
    // Takes the same route as pressing Return on a push button: the value applies when the flash
    // timer fires.
    uiButSetHandleState(C, but, BSTATE_WAIT_FLASH);
  }
}

// The old button is marked cancelled before it is deactivated, so that its pending change is
// dropped rather than applied because focus moved on. The false argument tells uiButDeactivate
// that another button takes over.
void uiButActivateReplacing(bContext *C, ARegion *region, uiBut *but, int kind)
{
  if (uiBut *old = uiRegionActiveButton(region)) {
    old->active->cancelled = 1;
    uiButDeactivate(C, old, old->active, false);
  }
  uiButActivate(C, region, but, kind);
}

// Only changes the state; the handle data stays attached until uiButProcessEvent has finished with
// the event. Handlers may therefore still read and set data after calling this.
static void but_exit(bContext *C, uiBut *but) { uiButSetHandleState(C, but, BSTATE_EXIT); }

// With a drag image the whole button can be dragged. Otherwise it is a square as wide as the
// button is high, at the left or in the middle: for a button 100 wide and 20 high, the centred
// square runs from (0 + 100 - 20) / 2 = 40 to 60.
static bool over_drag_icon(const uiBut *but, const wmEvent *event, ARegion *region)
{
  if (!but->drag_data) {
    return false;
  }
  float x = float(event->win_x), y = float(event->win_y);
  ui_window_to_block_coords(region, but->block, &x, &y);
  if (but->drag_image) {
    return but_point_inside(but, x, y);
  }
  float size = but->y2 - but->y1;
  float x1 = (but->flag & BUT_ICON_LEFT) ? but->x1 : (but->x1 + but->x2 - size) / 2.0f;
  return x1 < x && x <= x1 + size && but->y1 < y && y <= but->y2;
}

/* A drag of the button's data starts once the pointer is 4 pixels away from the press. */
static bool but_start_drag(bContext *C, uiBut *but, uiHandleButtonData *data,
                           const wmEvent *event)
{
  WM_gestures_clear(C);
  // The two axes are added, not measured diagonally: 2 pixels right and 2 up make 4 and start the
  // drag, while 3 pixels to one side do not.
  if (std::abs(data->drag_start_x - event->win_x) + std::abs(data->drag_start_y - event->win_y) <
      4) {
    return false;
  }
  // The value is read while the button is still active, then the button exits as cancelled, so
  // that starting a drag does not also apply it. Exiting first also takes the modal handler away
  // before the drag begins.
  const double value = ui_but_get_value(but);
  data->cancelled = 1;
  but_exit(C, but);
  wmDragData *drag = WM_drag_start(C, but->icon, but->drag_kind, but->drag_data, value);
  if (drag && but->drag_image) {
    WM_drag_image_set(drag, but->drag_image, but->drag_scale, int(but->x2 - but->x1),
                      int(but->y2 - but->y1));
  }
  return true;
}

// A mouse press only arms the button and the release applies it, so the user can still slide off
// to cancel. Return and Enter have no such second step and go through the flash state.
static int handle_push(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event)
{
  if (data->state == BSTATE_HOVER) {
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_PRESS) {
      uiButSetHandleState(C, but, BSTATE_WAIT_RELEASE);
      return HANDLER_CONSUMED;
    }
    // In a popup a release counts without a press on the same item: the user may press on the menu
    // button, move to an item and let go there.
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE && but->block->handle) {
      but_exit(C, but);
      return HANDLER_CONSUMED;
    }
    if ((event->kind == RET || event->kind == NUMPAD_ENTER) && event->state == WM_EVENT_PRESS) {
      uiButSetHandleState(C, but, BSTATE_WAIT_FLASH);
      return HANDLER_CONSUMED;
    }
  }
  else if (data->state == BSTATE_WAIT_RELEASE) {
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
      // Selection is cleared by uiButProcessEvent when the pointer leaves the button, so an
      // unselected release means cancel. It has to be read before but_exit, which sets the flag
      // again.
      if (!(but->flag & BUT_SELECT)) {
        data->cancelled = 1;
      }
      but_exit(C, but);
      return HANDLER_CONSUMED;
    }
  }
  return HANDLER_PASS;
}

// Releases are left out, so the mouse release that follows an applied press does not apply a
// second time.
static bool is_apply_key(const wmEvent *event)
{
  return (event->kind == LEFTMOUSE || event->kind == RET || event->kind == NUMPAD_ENTER) &&
         event->state == WM_EVENT_PRESS;
}

/* Link buttons press and release like push buttons while the line end follows the pointer. */
static int handle_link(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event)
{
  // Runs for each event that reaches the button, before the push logic, so the line end is already
  // up to date when the release comes. Coordinates are relative to the region.
  if (data->region) {
    int x = event->win_x, y = event->win_y;
    ui_window_to_region_coords(data->region, &x, &y);
    but->link_end[0] = short(x);
    but->link_end[1] = short(y);
  }
  return handle_push(C, but, data, event);
}

// These types apply on the press itself. Only a press on the drag icon waits, because it may
// become a drag instead of a click.
static int handle_exit_on_press(bContext *C, uiBut *but, uiHandleButtonData *data,
                                const wmEvent *event)
{
  if (data->state == BSTATE_HOVER) {
    bool on_icon = over_drag_icon(but, event, data->region);
    if (event->kind == LEFTMOUSE && on_icon) {
      uiButSetHandleState(C, but, BSTATE_WAIT_DRAG);
      data->drag_start_x = event->win_x;
      data->drag_start_y = event->win_y;
      return HANDLER_PASS;
    }
    if (is_apply_key(event)) {
      but_exit(C, but);
      // A left press on the icon has already returned above, so the pass here concerns Return or
      // Enter with the pointer over a drag image.
      return (but->drag_data && but->drag_image && on_icon) ? HANDLER_PASS : HANDLER_CONSUMED;
    }
  }
  else if (data->state == BSTATE_WAIT_DRAG) {
    // Once the drag has begun the button has exited as cancelled. A release before that was just a
    // click, so it exits without cancelling and the value applies.
    if (but_start_drag(C, but, data, event)) {
      return HANDLER_CONSUMED;
    }
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
      but_exit(C, but);
      return HANDLER_PASS;
    }
    return HANDLER_CONSUMED;
  }
  return HANDLER_PASS;
}

// The modifiers are stored because the toggle is applied when the button is deactivated, after
// this handler has returned. Holding Shift clears toggle_alone.
static int handle_toggle(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event)
{
  if (data->state == BSTATE_HOVER && is_apply_key(event)) {
    data->toggle_with_ctrl = event->ctrl_key != 0;
    data->toggle_alone = event->shift_key == 0;
    but_exit(C, but);
    return HANDLER_CONSUMED;
  }
  return HANDLER_PASS;
}

/* Alt and the wheel step a menu to its next or previous item, or a colour's value by 0.05. */
static bool wheel_step(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event)
{
  if (!event->alt_key || (event->kind != WHEELUPMOUSE && event->kind != WHEELDOWNMOUSE)) {
    return false;
  }
  // One wheel notch is a complete edit: the new value is applied live and the button exits
  // straight away, so on true the caller must not handle the event further.
  const int direction = event->kind == WHEELUPMOUSE ? 1 : -1;
  if (but->type == BTYPE_MENU || but->type == BTYPE_ICONROW || but->type == BTYPE_ICONTEXTROW) {
    data->edit_value = uiButStepMenuValue(but, direction);
  }
  else if (but->type == BTYPE_COLOR) {
    float rgb[3], hsv[3];
    ui_get_but_vectorf(but, rgb);
    QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &hsv[0], &hsv[1], &hsv[2]);
    // Only the third HSV component changes, keeping hue and saturation as converted. A value of
    // 0.98 stepped up gives 1.03 and is held at 1.0.
    hsv[2] = std::clamp(hsv[2] + 0.05f * float(direction), 0.0f, 1.0f);
    QVI_color_hsv_to_rgb(hsv[0], hsv[1], hsv[2], &rgb[0], &rgb[1], &rgb[2]);
    ui_set_but_vectorf(but, rgb);
    memcpy(data->edit_vector, rgb, sizeof(rgb));
  }
  else {
    return false;
  }
  uiButApplyLive(C, but->block, but, data);
  but_exit(C, but);
  return true;
}

// A press opens the menu at once, except over the drag icon. There the decision waits for the
// release, so that the same spot can both start a drag and open the menu.
static int handle_menu_opener(bContext *C, uiBut *but, uiHandleButtonData *data,
                              const wmEvent *event)
{
  if (data->state == BSTATE_HOVER) {
    if (wheel_step(C, but, data, event)) {
      return HANDLER_CONSUMED;
    }
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_PRESS &&
        over_drag_icon(but, event, data->region)) {
      uiButSetHandleState(C, but, BSTATE_WAIT_DRAG);
      data->drag_start_x = event->win_x;
      data->drag_start_y = event->win_y;
      return HANDLER_CONSUMED;
    }
    if (is_apply_key(event)) {
      uiButSetHandleState(C, but, BSTATE_MENU_OPEN);
      return HANDLER_CONSUMED;
    }
  }
  else if (data->state == BSTATE_WAIT_DRAG) {
    // The drag is tried first on every event. When it does not start, a release over the icon
    // opens the menu and one elsewhere cancels.
    if (!but_start_drag(C, but, data, event) && event->kind == LEFTMOUSE &&
        event->state == WM_EVENT_RELEASE) {
      if (over_drag_icon(but, event, data->region)) {
        uiButSetHandleState(C, but, BSTATE_MENU_OPEN);
      }
      else {
        data->cancelled = 1;
        but_exit(C, but);
      }
    }
    return HANDLER_CONSUMED;
  }
  return HANDLER_PASS;
}

// The first click or Return starts listening, and the next named key press becomes the value. A
// button whose value is already ESC does not start listening.
static int handle_key_capture(bContext *C, uiBut *but, uiHandleButtonData *data,
                              const wmEvent *event)
{
  if (data->state == BSTATE_HOVER) {
    if (is_apply_key(event) && int(ui_but_get_value(but)) != ESC) {
      uiButSetHandleState(C, but, BSTATE_WAIT_KEY);
      return HANDLER_CONSUMED;
    }
  }
  else if (data->state == BSTATE_WAIT_KEY) {
    // Movement and releases are swallowed; otherwise letting go of the click that started the
    // capture would end it.
    if (event->kind == MOUSEMOVE || event->state != WM_EVENT_PRESS) {
      return HANDLER_CONSUMED;
    }
    // Escape and events without a name cancel, which leaves the stored key as it was.
    if (event->kind != ESC && WM_event_type_name(event->kind)[0]) {
      ui_but_set_value(but, event->kind);
    }
    else {
      data->cancelled = 1;
    }
    but_exit(C, but);
    return HANDLER_CONSUMED;
  }
  return HANDLER_PASS;
}

// Works like handle_key_capture but records modifiers too, showing them while they are held and
// ending only on an acceptable main key.
static int handle_hotkey(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event)
{
  if (data->state == BSTATE_HOVER) {
    if (is_apply_key(event)) {
      // Clears what is shown, not the stored key, which is replaced only when a new one is
      // accepted.
      but->drawtext[0] = '\0';
      but->hotkey_mods = 0;
      uiButSetHandleState(C, but, BSTATE_WAIT_KEY);
      return HANDLER_CONSUMED;
    }
  }
  else if (data->state == BSTATE_WAIT_KEY) {
    if (event->kind == MOUSEMOVE) {
      return HANDLER_CONSUMED;
    }
    if (event->kind == ESC) {
      // A button that began listening on its own is given 0 as its key by Escape, whereas one
      // started by a click keeps its old key.
      if (but->flag & BUT_IMMEDIATE) {
        ui_but_set_value(but, 0);
      }
      else {
        data->cancelled = 1;
      }
      but_exit(C, but);
      return HANDLER_CONSUMED;
    }
    // One bit per modifier: Shift 1, Ctrl 2, Alt 4 and the system key 8, so Ctrl with Shift gives
    // 3. This is done before the press test, so that releasing a modifier also updates what the
    // button shows.
    but->hotkey_mods = short((event->shift_key ? 1 : 0) | (event->ctrl_key ? 2 : 0) |
                             (event->alt_key ? 4 : 0) | (event->os_key ? 8 : 0));
    ui_but_update(but);
    region_redraw(data->region);
    if (event->state != WM_EVENT_PRESS) {
      return HANDLER_CONSUMED;
    }
    int code = event->kind;
    // Accepts the general key range and the mouse events, minus two inner ranges. The one
    // beginning at LEFT_CTRL is why holding Ctrl only changes hotkey_mods and the button goes on
    // waiting for the main key.
    if (!((code >= 32 && code <= 320) || (code >= LEFTMOUSE && code <= MOUSEROTATE)) ||
        (code >= LEFT_CTRL && code <= ESC) || (code >= WM_KEY_UNMAPPED && code <= WM_KEY_GR_LESS)) {
      return HANDLER_CONSUMED;
    }
    if (WM_event_type_name(code)[0]) {
      ui_but_set_value(but, code);
    }
    else {
      data->cancelled = 1;
    }
    but_exit(C, but);
    return HANDLER_CONSUMED;
  }
  return HANDLER_PASS;
}

// Toggle types are tested before the switch, so a case for a type that ui_but_is_toggle accepts
// would never be reached. A type without a case can be hovered but ignores its events.
static int dispatch_by_type(bContext *C, uiBut *but, uiHandleButtonData *data,
                            const wmEvent *event)
{
  if (ui_but_is_toggle(but->type)) {
    return handle_toggle(C, but, data, event);
  }
  switch (but->type) {
    case BTYPE_PUSH:
    case BTYPE_MENUITEM:
      return handle_push(C, but, data, event);
    case BTYPE_LINK:
    case BTYPE_INLINK:
      return handle_link(C, but, data, event);
    case BTYPE_RADIO:
    case BTYPE_LABEL:
    case BTYPE_TOGGLE3:
    case BTYPE_ROUNDBOX:
    case BTYPE_LISTBOX:
    case BTYPE_LISTROW:
    case BTYPE_IMAGE:
      return handle_exit_on_press(C, but, data, event);
    case BTYPE_COLOR:
      // An extra1 of 9.0f makes a colour button exit on the press; the others open a menu and also
      // get the Alt and wheel step.
      return but->extra1 == 9.0f ? handle_exit_on_press(C, but, data, event)
                                 : handle_menu_opener(C, but, data, event);
    case BTYPE_TEXT:
    case BTYPE_IDPOINTER:
    case BTYPE_SEARCH_MENU:
      return uiHandleTextButton(event, but, data, C);
    case BTYPE_NUMBER:
    case BTYPE_NUMBER_ABS:
      return uiHandleNumberButton(event, but, data, C);
    case BTYPE_SLIDER:
    case BTYPE_NUMSLIDER:
    case BTYPE_HSVSLIDER:
      return uiHandleSliderButton(event, but, data, C);
    case BTYPE_SCROLL:
      return uiHandleScrollButton(event, but, data, C);
    case BTYPE_NORMAL:
      return uiHandleNormalButton(event, but, data, C);
    case BTYPE_HSVCUBE:
      return uiHandleHsvCubeButton(event, but, data, C);
    case BTYPE_HSVCIRCLE:
      return uiHandleHsvCircleButton(event, but, data, C);
    case BTYPE_COLORBAND:
      return uiHandleColorbandButton(event, but, data, C);
    case BTYPE_CURVE:
      return uiHandleCurveButton(event, but, data, C);
    case BTYPE_HISTOGRAM:
      return uiHandleHistogramButton(event, but, data, C);
    case BTYPE_WAVEFORM:
      return uiHandleWaveformButton(event, but, data, C);
    case BTYPE_VECTORSCOPE:
      return uiHandleVectorscopeButton(event, but, data, C);
    case BTYPE_MENU:
    case BTYPE_ICONROW:
    case BTYPE_ICONTEXTROW:
    case BTYPE_BLOCK:
    case BTYPE_PULLDOWN:
      return handle_menu_opener(C, but, data, event);
    case BTYPE_KEYEVENT:
      return handle_key_capture(C, but, data, event);
    case BTYPE_HOTKEY:
      return handle_hotkey(C, but, data, event);
    default:
      return HANDLER_PASS;
  }
}

/* Dragged data blocks dropped on a text field: the (last) name is edited in and applied. */
static void drop_names_into_field(bContext *C, uiBut *but, uiHandleButtonData *data,
                                  const ListBase *drags)
{
  bool taken = false;
  for (const wmDragData *drag = static_cast<const wmDragData *>(drags->first); drag;
       drag = drag->next) {
    if (drag->type != WM_DRAG_ID || !drag->poin) {
      continue;
    }
    // Editing begins at the first usable item, so a drop without any data block leaves the button
    // in hover. Later items write over the same text, which is why the last name remains.
    if (data->state != BSTATE_TEXT_EDIT) {
      uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
    }
    if (data->edit_text && data->text_capacity > 0) {
      // The first two characters of an ID name are skipped, since they are its type code: ABCube
      // is entered as Cube. The copy is limited to the capacity of the edit text.
      ui_text_copy(data->edit_text, static_cast<const ID *>(drag->poin)->name + 2,
                   size_t(data->text_capacity));
    }
    taken = true;
  }
  if (taken) {
    but_exit(C, but);
  }
}

// Filters events before the type handlers see them. A disabled button passes everything on, the
// shortcuts apply only while hovering so that they cannot interrupt typing or a drag, and the
// checks on locks and data come last, ahead of anything that could change the value.
int uiButDispatchEvent(bContext *C, const wmEvent *event, uiBlock * /*block*/, uiBut *but)
{
  uiHandleButtonData *data = but->active;
  if (but->flag & BUT_DISABLED) {
    return HANDLER_PASS;
  }
  const bool press = event->state == WM_EVENT_PRESS;
  if (data->state == BSTATE_HOVER) {
    if ((event->kind == KEY_C || event->kind == KEY_V) && press &&
        (event->ctrl_key || event->os_key)) {
      uiButClipboardExchange(C, but, data, event->kind == KEY_V ? 'v' : 'c');
      return HANDLER_CONSUMED;
    }
    if (event->kind == EVT_DRAG_DROPPED && is_text_field(but) &&
        event->data_kind == WM_EVENT_DATA_LISTBASE && event->data) {
      drop_names_into_field(C, but, data, static_cast<const ListBase *>(event->data));
      return HANDLER_PASS;
    }
    // Alt is not among the refused modifiers because it turns insert or add into delete or remove.
    if ((event->kind == KEY_I || event->kind == KEY_D || event->kind == KEY_K) && press &&
        !event->ctrl_key && !event->os_key && !event->shift_key) {
      bool remove = event->alt_key != 0;
      if (event->kind == KEY_I) {
        remove ? ui_but_anim_keyframe_delete(C) : ui_but_anim_keyframe_insert(C);
      }
      else if (event->kind == KEY_D) {
        remove ? ui_but_anim_driver_remove(C) : ui_but_anim_driver_add(C);
      }
      else {
        remove ? ui_but_anim_keyingset_remove(C) : ui_but_anim_keyingset_add(C);
      }
      region_redraw(data->region);
      return HANDLER_CONSUMED;
    }
    // There is no return here, so after the reset the key still goes to the handler for the type.
    if (event->kind == ZERO && press && but->type != BTYPE_HSVCIRCLE &&
        but->type != BTYPE_HSVCUBE && but->type != BTYPE_HISTOGRAM) {
      ui_but_reset_default(C, but);
    }
    if (event->kind == RIGHTMOUSE && press && uiButContextMenu(C, but)) {
      return HANDLER_CONSUMED;
    }
  }
  // Applies in every state and to release as well as press, so a button that becomes locked while
  // held down still cancels.
  if (event->kind == LEFTMOUSE || event->kind == RET) {
    if (but->lock && but->lock_message) {
      QKE_report_list_add(nullptr, RPT_WARNING, but->lock_message);
      data->cancelled = 1;
      but_exit(C, but);
      return HANDLER_CONSUMED;
    }
    // The button names a data type but has neither a pointer nor a property to read or write, so
    // it is cancelled before a handler tries to use its value.
    if (but->datatype && !but->data && !but->prop_ref) {
      char message[UI_LABELBUF_SIZE + 64];
      snprintf(message, sizeof(message), "DoButton pointer error: %s", but->label);
      QKE_report_list_add(nullptr, RPT_WARNING, message);
      data->cancelled = 1;
      but_exit(C, but);
      return HANDLER_CONSUMED;
    }
  }
  return dispatch_by_type(C, but, data, event);
}

// Every timer sends the same kind of event, so the timer's address tells them apart. The null test
// keeps an event without data from matching a timer that is not running.
static bool event_timer_is(const wmEvent *event, const wmTimer *timer)
{
  return timer && event->kind == TIMER && event->data == timer;
}

static void blocks_tooltip_enable(ARegion *region)
{
  for (uiBlock *block = static_cast<uiBlock *>(region->uiblocks.first); block;
       block = block->next) {
    block->tooltip_disabled = 0;
  }
}

// Move events can arrive without a change of position; only real movement should restart tooltips.
static bool pointer_moved(const wmEvent *event)
{
  return event->kind == MOUSEMOVE &&
         (event->win_x != event->last_x || event->win_y != event->last_y);
}

// Runs one event through the current state and then completes an exit if one was requested.
// Handlers only mark BSTATE_EXIT, so the deactivation happens in one place, after they have
// stopped using the data. The button must be active on entry.
int uiButProcessEvent(bContext *C, const wmEvent *event, uiBut *but)
{
  uiHandleButtonData *data = but->active;
  ARegion *region = data->region;
  int result = HANDLER_PASS;
  switch (data->state) {
    case BSTATE_HOVER:
      // These do not move the pointer, but they show the user is busy, so the waiting tooltip is
      // dropped before the button gets the event.
      if (event->kind == MIDDLEMOUSE || event->kind == WHEELUPMOUSE ||
          event->kind == WHEELDOWNMOUSE) {
        timer_remove(data, &data->tooltip_timer);
        result = uiButDispatchEvent(C, event, but->block, but);
      }
      else if (event->kind == MOUSEMOVE) {
        // Being inside the rectangle is not enough: if another button lies over this one at that
        // point, this one has to give way.
        if (uiButContainsMouse(region, but, event->win_x, event->win_y) &&
            uiRegionButtonAtMouse(region, event->win_x, event->win_y) == but) {
          if (pointer_moved(event)) {
            // Tooltips are enabled before the restart, since tooltip_restart does nothing on a
            // block that has them disabled.
            blocks_tooltip_enable(region);
            tooltip_restart(but, data);
          }
        }
        else {
          data->cancelled = 1;
          but_exit(C, but);
        }
      }
      else if (event->kind == WINDOW_DEACTIVATE || event->kind == EVT_HANDLERS_CANCEL) {
        data->cancelled = 1;
        but_exit(C, but);
      }
      else if (event->kind == TIMER) {
        if (event_timer_is(event, data->tooltip_timer)) {
          timer_remove(data, &data->tooltip_timer);
          if (!data->tooltip_region) {
            data->tooltip_region = uiTooltipOpen(C, region, but);
          }
        }
        else if (event_timer_is(event, data->auto_open_timer)) {
          timer_remove(data, &data->auto_open_timer);
          // The pointer is checked again when the timer fires, so that a menu does not open for a
          // button it is no longer over.
          if (uiButContainsMouse(region, but, event->win_x, event->win_y)) {
            uiButSetHandleState(C, but, BSTATE_MENU_OPEN);
          }
        }
      }
      else {
        result = uiButDispatchEvent(C, event, but->block, but);
      }
      break;
    case BSTATE_WAIT_RELEASE:
      result = HANDLER_CONSUMED;
      if (event->kind == MOUSEMOVE) {
        // A link is dragged away from its button by design, so it stays selected and receives the
        // moves that carry its line end.
        if (but->type == BTYPE_LINK || but->type == BTYPE_INLINK) {
          but->flag |= BUT_SELECT;
          uiButDispatchEvent(C, event, but->block, but);
          region_redraw(region);
        }
        else {
          // Sliding off a held button cancels it and sliding back arms it again, with a redraw
          // only when the look changes.
          unsigned int before = but->flag & BUT_SELECT;
          if (uiButContainsMouse(region, but, event->win_x, event->win_y)) {
            but->flag |= BUT_SELECT;
            data->cancelled = 0;
          }
          else {
            but->flag &= ~BUT_SELECT;
            data->cancelled = 1;
          }
          if ((but->flag & BUT_SELECT) != before) {
            region_redraw(region);
          }
        }
      }
      else if (event->kind == WINDOW_DEACTIVATE) {
        data->cancelled = 1;
        but_exit(C, but);
      }
      else {
        uiButDispatchEvent(C, event, but->block, but);
      }
      break;
    case BSTATE_WAIT_FLASH:
      // Other events are ignored, so nothing but the button's own timer ends the flash.
      if (event_timer_is(event, data->flash_timer)) {
        but_exit(C, but);
      }
      break;
    case BSTATE_MENU_OPEN:
      if (event->kind == MOUSEMOVE) {
        uiBut *under = uiRegionButtonAtMouse(region, event->win_x, event->win_y);
        if (under && under != but) {
          // Moving on to another button cancels an open menu, but a colour is left uncancelled so
          // that the colour picked so far is not dropped.
          if (but->type != BTYPE_COLOR) {
            data->cancelled = 1;
          }
          but_exit(C, but);
        }
      }
      // The move above may just have ended this button, and an exited button must not handle the
      // event.
      if (data->state != BSTATE_EXIT) {
        uiButDispatchEvent(C, event, but->block, but);
      }
      result = HANDLER_PASS;
      break;
    default:
      result = uiButDispatchEvent(C, event, but->block, but);
      break;
  }

  // Read again because the handlers above may have replaced or cleared the handle data.
  data = but->active;
  if (data && data->state == BSTATE_EXIT) {
    // The successor and its kind are copied out before uiButDeactivate takes the data, just as the
    // region was at the top. The last argument is true only when no other button follows.
    uiBut *next = data->next_button;
    int kind = data->next_activation;
    uiButDeactivate(C, but, data, next == nullptr);
    if (next) {
      uiButActivate(C, region, next, kind);
    }
  }
  return result;
}

// Meant for a region without an active button. It passes the event on even after activating one,
// so hovering does not hide the movement from other handlers.
static int hover_check(bContext *C, ARegion *region, const wmEvent *event)
{
  if (event->kind == MOUSEMOVE) {
    if (uiBut *but = uiRegionButtonAtMouse(region, event->win_x, event->win_y)) {
      uiButActivate(C, region, but, ACT_HOVER);
    }
  }
  else if (event->kind == EVT_OPEN_REQUEST) {
    uiBut *but = static_cast<uiBut *>(event->data);
    // The address comes from the event and is looked up in the region before it is used, in case
    // the button no longer exists.
    if (but && uiRegionFindButton(region, but)) {
      uiButActivate(C, region, but, ACT_HOVER);
      uiButProcessEvent(C, event, but);
    }
  }
  return HANDLER_PASS;
}

int uiButHoverCheck(bContext *C, ARegion *region, const wmEvent *event)
{
  return hover_check(C, region, event);
}

// Needed because uiRegionButtonAtMouse skips list boxes. Here the first match wins.
static uiBut *listbox_at(ARegion *region, int x, int y)
{
  if (!uiRegionContainsMouse(region, x, y)) {
    return nullptr;
  }
  for (uiBlock *block = static_cast<uiBlock *>(region->uiblocks.first); block;
       block = block->next) {
    float fx = float(x), fy = float(y);
    ui_window_to_block_coords(region, block, &fx, &fy);
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (but->type == BTYPE_LISTBOX && but_point_inside(but, fx, fy)) {
        return but;
      }
    }
  }
  return nullptr;
}

/* Keys and the wheel over a list box move its active index, its first row shown or the number
 * of rows shown (the last two live on the block's panel). */
static int listbox_keys(bContext *C, ARegion *region, const wmEvent *event)
{
  if (event->state != WM_EVENT_PRESS) {
    return HANDLER_PASS;
  }
  const bool arrow = event->kind == UP_ARROW || event->kind == DOWN_ARROW;
  const bool wheel = event->kind == WHEELUPMOUSE || event->kind == WHEELDOWNMOUSE;
  if (!arrow && !wheel) {
    return HANDLER_PASS;
  }
  uiBut *box = listbox_at(region, event->win_x, event->win_y);
  if (!box) {
    return HANDLER_PASS;
  }
  Panel *panel = box->block->panel;
  const int step = (event->kind == UP_ARROW || event->kind == WHEELUPMOUSE) ? -1 : 1;
  // Arrows and Alt with the wheel move the active index, Shift with the wheel changes the number
  // of rows, and the plain wheel only scrolls.
  if (arrow || event->alt_key) {
    PropertyRNA *prop = box->prop_ref;
    if (!prop || RNA_property_value_type(prop) != PROP_INT) {
      return HANDLER_PASS;
    }
    int index = RNA_property_int_read(&box->prop_owner, prop) + step;
    // Scrolls just far enough to keep the index in view. With list_scroll 3 and list_size 5, rows
    // 3 to 7 show; index 8 moves the first row to 8 - 5 + 1 = 4.
    if (panel) {
      if (index < panel->list_scroll) {
        panel->list_scroll = index;
      }
      else if (index > panel->list_scroll + panel->list_size - 1) {
        panel->list_scroll = index - panel->list_size + 1;
      }
    }
    int min = 0, max = 0;
    RNA_property_int_hard_range(&box->prop_owner, prop, &min, &max);
    // An empty list can report a maximum below its minimum, and std::clamp requires ordered
    // bounds, so the upper one is raised to at least the minimum.
    index = std::clamp(index, min, std::max(min, max));
    RNA_property_int_write(&box->prop_owner, prop, index);
    RNA_property_update_in_context(C, &box->prop_owner, prop);
  }
  else if (!panel) {
    return HANDLER_PASS;
  }
  else if (event->shift_key) {
    // A list_grip_size of 0 means no size has been set, so counting starts from the rows shown
    // now: with 5 rows, one step down stores 6. At least one row is kept.
    const int rows = panel->list_grip_size ? panel->list_grip_size : panel->list_size;
    panel->list_grip_size = std::max(1, rows + step);
  }
  else {
    panel->list_scroll += step;
  }
  region_redraw(region);
  return HANDLER_CONSUMED;
}

// The region may be null here, since active_button_handler can run without one.
static void tooltips_reenable(ARegion *region, const wmEvent *event)
{
  if (region && pointer_moved(event)) {
    blocks_tooltip_enable(region);
  }
}

// Offers the event to the panels first, then to a list box under the pointer, and last to the
// active button or, if there is none, to the hover check. Each stage runs only if those before it
// passed.
int uiRegionEventHandler(bContext *C, const wmEvent *event, void * /*userdata*/)
{
  ARegion *region = CTX_get_region(C);
  if (!region || !region->uiblocks.first) {
    return HANDLER_PASS;
  }
  int result = ui_panel_region_handler(C, region, event);
  if (result == HANDLER_PASS) {
    result = listbox_keys(C, region, event);
  }
  if (result == HANDLER_PASS) {
    if (uiBut *but = uiRegionActiveButton(region)) {
      result = uiButProcessEvent(C, event, but);
    }
    else {
      result = hover_check(C, region, event);
    }
  }
  tooltips_reenable(region, event);
  // Callbacks wait until the event is fully handled, because they may change or free the very
  // buttons used above.
  uiRunQueuedCallbacks(C);
  return result;
}

// Installed on the window while a button is in a modal state. It finds the button through the menu
// region, or the plain region if there is none, and consumes every event so that nothing else in
// the window reacts meanwhile.
static int active_button_handler(bContext *C, const wmEvent *event, void * /*userdata*/)
{
  ARegion *region = CTX_get_menu_region(C);
  if (!region) {
    region = CTX_get_region(C);
  }
  uiBut *but = region ? uiRegionActiveButton(region) : nullptr;
  if (but) {
    uiHandleButtonData *data = but->active;
    if (data->state == BSTATE_MENU_OPEN) {
      // The open submenu gets the event first. The button sees what the submenu passed on, and
      // also every timer event, since its own timers arrive here too.
      int nested = data->submenu ? uiMenuProcessNested(C, event, data->submenu)
                                 : int(HANDLER_PASS);
      if (nested == HANDLER_PASS || event->kind == TIMER) {
        // A result means the user has finished in the submenu, so it is taken over instead of
        // handling the event as usual.
        if (data->submenu && data->submenu->menu_result) {
          uiButTakePopupResult(C, event, but);
        }
        else {
          uiButProcessEvent(C, event, but);
        }
      }
    }
    else {
      uiButProcessEvent(C, event, but);
    }
  }
  tooltips_reenable(region, event);
  uiRunQueuedCallbacks(C);
  return HANDLER_CONSUMED;
}

// Runs when the region handler is removed and frees the region's blocks.
static void region_handler_remove(bContext *C, void * /*userdata*/)
{
  ARegion *region = CTX_get_region(C);
  if (!region) {
    return;
  }
  uiBlocksFree(C, &region->uiblocks);
  bScreen *screen = CTX_get_screen(C);
  // A region that is not in the screen's list gets its queued callbacks run here, as it cannot
  // count on a later event of its own to run them.
  if (screen && QVI_list_index_of(&screen->regionbase, region) < 0) {
    uiRunQueuedCallbacks(C);
  }
}

// Removing first makes repeated calls harmless: the list ends up with one copy of the handler, not
// several that would each process the same event.
void uiRegionEventHandlerInstall(ListBase *handlers)
{
  WM_ui_handler_remove(handlers, uiRegionEventHandler, region_handler_remove, nullptr);
  WM_ui_handler_add(nullptr, handlers, uiRegionEventHandler, region_handler_remove, nullptr);
}

// Opens a button from code by activating it as if hovered and then feeding it a made-up request
// event, so it follows the same path as a real one. The region should have no other active button.
int uiButActivateOpen(bContext *C, ARegion *region, uiBut *but)
{
  wmWindow *win = CTX_get_window(C);
  wmEvent event = {};
  if (win && win->eventstate) {
    // Starting from the window's last event gives the request the current pointer position and
    // modifiers; without a window they are zero.
    event = *win->eventstate;
  }
  // The copy must not keep the list links or data of the event it came from. The button is only
  // referred to, so data_owned is 0 and the event does not free it.
  event.next = event.prev = nullptr;
  event.kind = EVT_OPEN_REQUEST;
  event.state = WM_EVENT_PRESS;
  event.data = but;
  event.data_kind = WM_EVENT_DATA_NONE;
  event.data_owned = 0;
  uiButActivate(C, region, but, ACT_HOVER);
  return uiButProcessEvent(C, &event, but);
}

// For a button about to be freed while active. Its edit is cancelled, not applied, and the Freed
// variant is used because the button will not survive the call's aftermath. The cast is needed
// since deactivation takes a context it may change.
void ui_but_active_free(const bContext *C, uiBut *but)
{
  if (but->active) {
    but->active->cancelled = 1;
    uiButDeactivateFreed(const_cast<bContext *>(C), but, but->active);
  }
}
