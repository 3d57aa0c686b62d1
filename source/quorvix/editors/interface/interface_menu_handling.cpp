/* Events in open menus and popup blocks: keyboard navigation, number keys, the closing rules,
 * the aim grace towards a submenu, the recursion through open submenus and the results they
 * pass back to their parents and openers. */
#include "UI_popup.h"

#include "interface_intern.h"

#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <cfloat>
#include <cmath>

namespace {

double seconds_now()
{
  return WM_time_now();
}

// A range test that depends on the order of the BSTATE values: a state inserted between the two
// ends counts as modal too.
bool is_modal_state(int state) { return state >= BSTATE_WAIT_RELEASE && state <= BSTATE_MENU_OPEN; }

bool has_modifier(const wmEvent *event)
{
  return event->shift_key || event->ctrl_key || event->alt_key || event->os_key;
}

bool rect_contains(const rctf &r, float x, float y)
{
  return x >= r.xmin && x <= r.xmax && y >= r.ymin && y <= r.ymax;
}

// With DBL_MAX as the start time the elapsed time comes out hugely negative, so the one-second
// limit in uiMenuAimCheck cannot run out. A held aim ends when the pointer leaves the cone towards
// the block.
void aim_hold(uiPopupBlockHandle *handle, int x, int y)
{
  handle->aim_active = 1;
  handle->aim_x = x;
  handle->aim_y = y;
  handle->aim_time = DBL_MAX;
}

/* 0 for keys that are no number keys. */
int number_key(const wmEvent *event)
{
  // Keys 1 to 9 give their digit and 0 gives 10, on the main row and the numpad alike. Alt adds
  // ten, so Alt+3 is 13 and Alt+0 is 20; the test on n keeps Alt with some other key at 0.
  int n = 0;
  if (event->kind >= ONE && event->kind <= NINE) {
    n = event->kind - ZERO;
  }
  else if (event->kind == ZERO) {
    n = 10;
  }
  else if (event->kind >= NUMPAD_1 && event->kind <= NUMPAD_9) {
    n = event->kind - NUMPAD_0;
  }
  else if (event->kind == NUMPAD_0) {
    n = 10;
  }
  if (n && event->alt_key) {
    n += 10;
  }
  return n;
}

// Layer buttons are matched by their property index and row toggles by their bit, both counted
// from zero, so their place in the block does not matter. Plain buttons go by position without
// labels and separators: in label, A, separator, B the number 2 finds B.
uiBut *number_key_button(uiBlock *block, int n)
{
  int count = 0;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->type != BTYPE_LABEL && but->type != BTYPE_SEPARATOR) {
      count++;
    }
    if (but->prop_ref) {
      const int subtype = RNA_property_value_subtype(but->prop_ref);
      if ((subtype == PROP_LAYER || subtype == PROP_LAYER_MEMBERSHIP) &&
          but->prop_index == n - 1) {
        return but;
      }
    }
    else if (but->type == BTYPE_TOGGLE_R) {
      if (but->bitindex == n - 1) {
        return but;
      }
    }
    else if (count == n) {
      return but;
    }
  }
  return nullptr;
}

/* Point p lies in the triangle (a, b, c), edges included. */
bool in_triangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy)
{
  auto side = [](float x1, float y1, float x2, float y2, float x3, float y3) {
    // A cross product whose sign tells on which side of the line from point 2 to point 3 point 1
    // lies; zero means on the line.
    return (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
  };
  const float d1 = side(px, py, ax, ay, bx, by);
  const float d2 = side(px, py, bx, by, cx, cy);
  const float d3 = side(px, py, cx, cy, ax, ay);
  // Mixed signs mean outside, whichever way round the corners are given. For the triangle (0,0),
  // (4,0), (0,4) the point (1,1) gives 4, 8, 4 and is inside, while (5,5) gives 20 and -24 for the
  // first two and is outside.
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

} // namespace

// Tells whether the pointer is still on its way from the stored aim start to the block, in block
// coordinates. Once it clears aim_active, the grace is over until uiMenuProcessEvent starts a new
// aim or one is held again.
int uiMenuAimCheck(uiBlock *block, uiPopupBlockHandle *handle, int mx, int my)
{
  if (!handle->aim_active) {
    return 0;
  }
  // A block that opens above or below its opener gets no grace.
  if (block->direction & (UI_DIR_TOP | UI_DIR_DOWN)) {
    handle->aim_active = 0;
    return 0;
  }
  const float x0 = block->minx - 20, x1 = block->maxx + 20;
  const float y0 = block->miny - 20, y1 = block->maxy + 20;
  const float sx = float(handle->aim_x), sy = float(handle->aim_y);
  const float px = float(mx), py = float(my);
  // Within four units of the start the direction says too little to judge, so the aim stands,
  // whatever time has passed.
  if (std::hypot(px - sx, py - sy) < 4.0f) {
    return 1;
  }
  // The four triangles from the aim start to the sides of the block, widened by 20, together form
  // the cone the pointer may move in.
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  bool towards = false;
  for (int i = 0; i < 4 && !towards; i++) {
    const float *a = corners[i], *b = corners[(i + 1) % 4];
    towards = in_triangle(px, py, sx, sy, a[0], a[1], b[0], b[1]);
  }
  if (!towards || seconds_now() - handle->aim_time > 1.0) {
    handle->aim_active = 0;
  }
  return handle->aim_active;
}

// Passes a finished submenu's result up one level. Cancel and accept close this menu as well
// unless it is a stay-open block, while POPUP_LEFT ends just the submenu.
int uiMenuTakeSubmenuResult(uiPopupBlockHandle *handle, bContext *C, const wmEvent *event)
{
  ARegion *region = handle->region;
  auto *block = static_cast<uiBlock *>(region->uiblocks.first);
  uiBut *but = uiRegionActiveButton(region);
  uiPopupBlockHandle *submenu = but && but->active ? but->active->submenu : nullptr;
  if (submenu && block) {
    const int result = submenu->menu_result;
    if ((result & (POPUP_CANCELLED | POPUP_ACCEPTED)) && !(block->flag & BLOCK_STAY_OPEN)) {
      handle->menu_result = result;
      handle->but_result = but->active->result_value;
    }
    if (result) {
      uiButTakePopupResult(C, event, but);
    }
  }
  if (block) {
    int mx = event->win_x, my = event->win_y;
    ui_window_to_block_int(region, block, &mx, &my);
    // The pointer may still be where the submenu was, outside this block. The held aim keeps the
    // next pointer moves from closing this menu at once.
    aim_hold(handle, mx, my);
  }
  // Passing on a set result makes uiMenuProcessNested look at it one level up, so an accept in a
  // third-level menu can climb to the top within one event.
  return handle->menu_result ? HANDLER_PASS : HANDLER_CONSUMED;
}

// Runs in three stages: navigation and number keys, then the closing rules for menus, then the
// buttons. A stage shows its outcome through retval and handle->menu_result, and the buttons are
// reached when neither has settled the event.
int uiMenuProcessEvent(bContext *C, const wmEvent *event, uiPopupBlockHandle *handle,
                       int /*is_top*/)
{
  ARegion *region = handle->region;
  auto *block = static_cast<uiBlock *>(region->uiblocks.first);
  if (!block) {
    return HANDLER_PASS;
  }
  float fx = event->win_x, fy = event->win_y;
  ui_window_to_block_coords(region, block, &fx, &fy);
  const int mx = int(fx), my = int(fy);
  const bool inside = fx >= block->minx && fx <= block->maxx && fy >= block->miny &&
                      fy <= block->maxy;
  const bool is_menu = block->flag & BLOCK_MENU;
  const bool press = event->state == WM_EVENT_PRESS;
  uiBut *but = uiRegionActiveButton(region);
  int retval = HANDLER_PASS;
  bool to_buttons_only = false;

  if (but && is_modal_state(but->active->state) && but->type != BTYPE_SEARCH_MENU) {
    // A button in the middle of an interaction gets the event ahead of navigation and closing, so
    // Escape goes to that button and does not close the menu. The aim is held so that the menu
    // also survives the first pointer moves afterwards.
    aim_hold(handle, mx, my);
    to_buttons_only = true;
  }
  else if (event->kind != TIMER) {
    if (event->kind == MOUSEMOVE && !handle->aim_active) {
      handle->aim_active = 1;
      handle->aim_x = mx;
      handle->aim_y = my;
      handle->aim_time = seconds_now();
    }
    // The block's own function comes before the navigation. Consuming the event skips navigation
    // and the buttons, but the closing rules below still see it.
    if (block->event_func && block->event_func(C, block, event)) {
      retval = HANDLER_CONSUMED;
    }
    else if (!(but && but->type == BTYPE_SEARCH_MENU)) {
      const int kind = event->kind;
      const bool vertical = kind == UP_ARROW || kind == DOWN_ARROW || kind == WHEELUPMOUSE ||
                            kind == WHEELDOWNMOUSE;
      const int number = number_key(event);
      if (vertical && !has_modifier(event)) {
        if (inside || is_menu) {
          // Only the press moves the selection, but the release is consumed with it so that it
          // does not reach the buttons.
          if (press) {
            const bool forward = kind == DOWN_ARROW || kind == WHEELDOWNMOUSE;
            uiBut *next = nullptr;
            if (but) {
              next = forward ? uiButNextSelectable(but) : uiButPrevSelectable(but);
            }
            // Covers both a menu without an active button and a step past the end, which wraps
            // round: down goes to the first selectable button, up to the last.
            if (!next) {
              next = forward ? uiBlockFirstSelectable(block) : uiBlockLastSelectable(block);
            }
            if (next) {
              uiButActivateReplacing(C, region, next, ACT_PLAIN);
            }
          }
          retval = HANDLER_CONSUMED;
        }
        else {
          to_buttons_only = true;
        }
      }
      else if (number && press && (block->flag & BLOCK_NUMBER_KEYS)) {
        if (uiBut *chosen = number_key_button(block, number)) {
          uiButActivateReplacing(C, region, chosen, ACT_APPLY);
        }
        // A number without a matching button is consumed as well.
        retval = HANDLER_CONSUMED;
      }
      else if (kind == LEFT_ARROW && press && is_menu && block->safety_rects.first) {
        handle->menu_result = POPUP_LEFT;
        retval = HANDLER_CONSUMED;
      }
      else if (kind == RIGHT_ARROW && press && is_menu) {
        // Without an active button, the key picks the first selectable one, or the last in a block
        // that opens upwards. A button that opens nothing is left alone.
        uiBut *target = but;
        if (!target) {
          target = (block->direction & UI_DIR_TOP) ? uiBlockLastSelectable(block) :
                                                     uiBlockFirstSelectable(block);
        }
        if (target && (target->type == BTYPE_BLOCK || target->type == BTYPE_PULLDOWN)) {
          uiButActivateReplacing(C, region, target, ACT_OPEN);
        }
        retval = HANDLER_CONSUMED;
      }
    }
  }

  if (is_menu && !to_buttons_only) {
    const int kind = event->kind;
    // Leaving a stay-open or leave-accepts block counts as accepting it, so the accept callback
    // runs where other menus would cancel.
    const int leave_result = (block->flag & (BLOCK_STAY_OPEN | BLOCK_LEAVE_ACCEPTS)) ?
                                 POPUP_ACCEPTED :
                                 POPUP_LEFT;
    auto *own = static_cast<uiSafetyRct *>(block->safety_rects.first);
    const float wx = event->win_x, wy = event->win_y;
    // A press on the menu's own opener is not counted as a press outside.
    if ((kind == LEFTMOUSE || kind == MIDDLEMOUSE || kind == RIGHTMOUSE) && press && !inside &&
        !(own && rect_contains(own->opener_rect, wx, wy))) {
      handle->menu_result = leave_result;
    }
    if (!handle->menu_result) {
      if (kind == ESC && press) {
        handle->menu_result = POPUP_CANCELLED;
      }
      else if ((kind == RET || kind == NUMPAD_ENTER) && press && !but) {
        handle->menu_result = POPUP_ACCEPTED;
      }
      else {
        const int aiming = uiMenuAimCheck(block, handle, mx, my);
        if (!inside && (block->flag & BLOCK_CLOSE_ON_LEAVE)) {
          bool kept = false;
          // The list starts with this menu's own rectangles and goes on to further ones. A pointer
          // move is checked against the first entry, other events against the whole list.
          for (uiSafetyRct *s = own; s && !kept; s = s->next) {
            kept = rect_contains(s->opener_rect, wx, wy) || rect_contains(s->keep_rect, wx, wy);
            /* Keyboard navigation may wander into the parents; the pointer only into this. */
            if (kind == MOUSEMOVE) {
              break;
            }
          }
          // Consuming the move also skips the hover check below, so buttons passed on the way are
          // not activated.
          if (aiming && kind == MOUSEMOVE) {
            retval = HANDLER_CONSUMED;
          }
          else if (!kept) {
            handle->menu_result = leave_result;
          }
        }
      }
    }
  }

  if (((handle->menu_result == 0 || handle->menu_result == POPUP_UPDATED) &&
       retval == HANDLER_PASS) ||
      event->kind == TIMER) {
    if (but) {
      // The button runs in the area and region the popup was opened from, with this menu as the
      // menu region. The caller's context is put back afterwards, as parent menus go on using it.
      ScrArea *area = CTX_get_area(C);
      ARegion *ctx_region = CTX_get_region(C);
      ARegion *menu_region = CTX_get_menu_region(C);
      CTX_set_area(C, handle->opener_area);
      CTX_set_region(C, handle->opener_region);
      CTX_set_menu_region(C, region);
      uiButProcessEvent(C, event, but);
      CTX_set_area(C, area);
      CTX_set_region(C, ctx_region);
      CTX_set_menu_region(C, menu_region);
    }
    else {
      ARegion *menu_region = CTX_get_menu_region(C);
      CTX_set_menu_region(C, region);
      uiButHoverCheck(C, region, event);
      CTX_set_menu_region(C, menu_region);
    }
  }

  // A set result must be passed on, not consumed, or uiMenuProcessNested would stop at the parent
  // before taking it.
  if (handle->menu_result) {
    return HANDLER_PASS;
  }
  // Inside the block even an unused event is consumed, so parents underneath do not react to it.
  return inside ? HANDLER_CONSUMED : retval;
}

// Goes down to the deepest open submenu first and lets each parent see what its child has passed
// on.
int uiMenuProcessNested(bContext *C, const wmEvent *event, uiPopupBlockHandle *handle)
{
  uiBut *but = uiRegionActiveButton(handle->region);
  uiPopupBlockHandle *submenu = nullptr;
  if (but && but->active && but->active->state == BSTATE_MENU_OPEN) {
    submenu = but->active->submenu;
  }
  if (submenu) {
    const int result = uiMenuProcessNested(C, event, submenu);
    // Timer events are not stopped by a submenu, so they also reach the parents.
    if (result == HANDLER_CONSUMED && event->kind != TIMER) {
      return HANDLER_CONSUMED;
    }
    if (submenu->menu_result) {
      return uiMenuTakeSubmenuResult(handle, C, event);
    }
  }
  return uiMenuProcessEvent(C, event, handle, submenu == nullptr);
}

int uiPopupEventHandler(bContext *C, const wmEvent *event, uiPopupBlockHandle *handle)
{
  uiMenuProcessNested(C, event, handle);
  if (handle->menu_result) {
    // What is needed later is copied out first, because the handle is not to be read once
    // uiPopupRegionClose has run. The callbacks then act with the popup already closed.
    const int result = handle->menu_result;
    const uiPopupAcceptFunc accept = handle->accept_callback;
    const uiPopupCancelFunc cancel = handle->cancel_callback;
    void *arg = handle->callback_arg;
    wmOperatorType *optype = handle->accept_optype;
    const int opcontext = handle->accept_opcontext;
    const float value = handle->chosen_value;
    if (wmWindow *win = CTX_get_window(C)) {
      uiPopupEventHandlerUninstall(&win->modalhandlers, handle);
    }
    uiPopupRegionClose(C, handle);
    // An exact comparison: cancelled, left and updated results all end in the cancel callback.
    if (result == POPUP_ACCEPTED) {
      if (accept) {
        accept(C, arg, int(value));
      }
      if (optype) {
        WM_operator_call_by_name(C, optype->idname, opcontext, nullptr);
      }
    }
    else if (cancel) {
      cancel(arg);
    }
  }
  else if (event->kind == MOUSEMOVE &&
           (event->win_x != event->last_x || event->win_y != event->last_y)) {
    for (auto *block = static_cast<uiBlock *>(handle->region->uiblocks.first); block;
         block = block->next) {
      block->tooltip_disabled = 0;
    }
  }
  uiRunQueuedCallbacks(C);
  return HANDLER_CONSUMED;
}

// Does not touch the window's handler list, so the caller has to take the handler out itself.
void uiPopupEventHandlerRemove(bContext *C, uiPopupBlockHandle *handle)
{
  /* Removed unanswered (its window closes): the popup is cancelled, so that what it owns (an
   * operator waiting for OK) is freed as on escape. */
  const uiPopupCancelFunc cancel = handle->cancel_callback;
  void *arg = handle->callback_arg;
  uiPopupRegionClose(C, handle);
  if (cancel) {
    cancel(arg);
  }
  uiRunQueuedCallbacks(C);
}
