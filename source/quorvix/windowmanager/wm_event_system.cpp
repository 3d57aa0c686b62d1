/* Window-system events into window events, the per-window queues and the user remapping. */

#include "WM_event_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "WSYS_Types.h"
#include "WSYS_api.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <climits>
#include <cstring>

// Each incoming window-system notification starts as a copy of the window's eventstate, which
// holds the last known pointer position and modifiers, and is then filled in by kind and appended
// to that window's queue. Pointer moves and key presses also write back to eventstate, so later
// events depend on earlier ones having been translated in order. Moves and clicks that fall
// outside the window can be passed to another window under the pointer. Queued events own their
// data only when data_owned is set. User preferences are not applied while queueing; separate
// functions resolve or rewrite event codes for them.
constexpr int USER_LMOUSESELECT = 0x4000;
constexpr int USER_TWOBUTTONMOUSE = 0x1000;
constexpr int USER_NONUMPAD = 0x2000;
constexpr int USER_RELEASECONFIRM = 0x200000;
// Tested against QKE_userdef.uiflag, while the other constants here are bits of QKE_userdef.flag.
constexpr int USER_WHEELZOOMDIR = 0x4;

// Saturates instead of letting the narrowing cast wrap: 40000 becomes 32767, where a plain cast to
// a 16-bit short would give -25536, on the opposite side of the window.
short wm_event_coord_clamp(int value)
{
  if (value > SHRT_MAX) {
    return SHRT_MAX;
  }
  if (value < SHRT_MIN) {
    return SHRT_MIN;
  }
  return static_cast<short>(value);
}

// The queue gets its own block, but the copy is shallow, so the data pointer is shared with the
// caller's event. When data_owned is set, the queued copy is the one that frees the data, and the
// caller must not release it as well.
void WM_event_queue_append(wmWindow *win, const wmEvent *event)
{
  wmEvent *copy = static_cast<wmEvent *>(MEM_alloc_block(sizeof(wmEvent), "event"));
  *copy = *event;
  QVI_list_push_back(&win->queue, copy);
}

// Does not unlink the event, so one that is still in a queue must be taken out first. Data with
// data_owned at 0, such as a timer or an operator, is left alone.
void wm_event_release(wmEvent *event)
{
  if (event->data && event->data_owned) {
    /* A list (the window manager's drags) is a field of its owner, not a block of its own. */
    if (event->data_kind == WM_EVENT_DATA_LISTBASE) {
      QVI_list_free_links(static_cast<ListBase *>(event->data));
    }
    else {
      MEM_free_block(event->data);
    }
  }
  MEM_free_block(event);
}

void wm_window_events_release_all(wmWindow *win)
{
  while (wmEvent *event = static_cast<wmEvent *>(win->queue.first)) {
    // Unlinking comes before the release because the list links live inside the block that is
    // about to be freed.
    QVI_list_unlink(&win->queue, event);
    wm_event_release(event);
  }
}

/* The window system numbers its letter, digit, numeric-pad and function keys in runs; so do the
 * event codes keymaps store, and the runs must be as long. */
static_assert(Z - A == WSYS_KEY_Z - WSYS_KEY_A, "letter keys");
static_assert(NINE - ZERO == WSYS_KEY_9 - WSYS_KEY_0, "digit keys");
static_assert(NUMPAD_9 - NUMPAD_0 == WSYS_KEY_NUMPAD_9 - WSYS_KEY_NUMPAD_0, "numeric pad keys");
// 18 is the same span that the function key range test in wm_key_code_from_system spells out as a
// literal; the two must change together.
static_assert(F19 - F1 == 18, "function keys");

// Keys in a run are translated by their offset from its start, so WSYS_KEY_A + 2 becomes A + 2.
// The remaining keys are matched one by one. Codes listed as having no use give NONE, while codes
// not listed at all give WM_KEY_UNMAPPED; wm_event_from_system queues the key event in either
// case.
int wm_key_code_from_system(int key)
{
  if (key >= WSYS_KEY_A && key <= WSYS_KEY_Z) {
    return A + (key - WSYS_KEY_A);
  }
  if (key >= WSYS_KEY_0 && key <= WSYS_KEY_9) {
    return ZERO + (key - WSYS_KEY_0);
  }
  if (key >= WSYS_KEY_NUMPAD_0 && key <= WSYS_KEY_NUMPAD_9) {
    return NUMPAD_0 + (key - WSYS_KEY_NUMPAD_0);
  }
  if (key >= WSYS_KEY_F1 && key <= WSYS_KEY_F1 + 18) {
    return F1 + (key - WSYS_KEY_F1);
  }
  switch (key) {
    case WSYS_KEY_BACKSPACE: return BACK_SPACE;
    case WSYS_KEY_TAB: return TAB;
    case 2: return LINE_FEED;
    case WSYS_KEY_RETURN: return RET;
    case WSYS_KEY_ESCAPE: return ESC;
    case WSYS_KEY_SPACE: return SPACE;
    case WSYS_KEY_QUOTE: return QUOTE;
    case WSYS_KEY_COMMA: return COMMA;
    case WSYS_KEY_MINUS: return MINUS;
    case WSYS_KEY_PERIOD: return PERIOD;
    case WSYS_KEY_SLASH: return SLASH;
    case WSYS_KEY_SEMICOLON: return SEMI_COLON;
    case WSYS_KEY_EQUAL: return EQUAL;
    case WSYS_KEY_LEFT_BRACKET: return LEFT_BRACKET;
    case WSYS_KEY_BACKSLASH: return BACK_SLASH;
    case WSYS_KEY_RIGHT_BRACKET: return RIGHT_BRACKET;
    case WSYS_KEY_ACCENT_GRAVE: return ACCENT_GRAVE;
    case WSYS_KEY_LEFT_SHIFT: return LEFT_SHIFT;
    case WSYS_KEY_RIGHT_SHIFT: return RIGHT_SHIFT;
    case WSYS_KEY_LEFT_CONTROL: return LEFT_CTRL;
    case WSYS_KEY_RIGHT_CONTROL: return RIGHT_CTRL;
    case WSYS_KEY_LEFT_ALT: return LEFT_ALT;
    case WSYS_KEY_RIGHT_ALT: return RIGHT_ALT;
    case WSYS_KEY_OS: return COMMAND;
    case WSYS_KEY_GR_LESS: return WM_KEY_GR_LESS;
    case 264: return WM_KEY_LAYER_264;
    case WSYS_KEY_LEFT_ARROW: return LEFT_ARROW;
    case WSYS_KEY_RIGHT_ARROW: return RIGHT_ARROW;
    case WSYS_KEY_UP_ARROW: return UP_ARROW;
    case WSYS_KEY_DOWN_ARROW: return DOWN_ARROW;
    case WSYS_KEY_PAUSE: return PAUSE;
    case WSYS_KEY_INSERT: return INSERT;
    case WSYS_KEY_DELETE: return DEL;
    case WSYS_KEY_HOME: return HOME;
    case WSYS_KEY_END: return END;
    case WSYS_KEY_PAGE_UP: return PAGE_UP;
    case WSYS_KEY_PAGE_DOWN: return PAGE_DOWN;
    case WSYS_KEY_NUMPAD_PERIOD: return NUMPAD_PERIOD;
    case WSYS_KEY_NUMPAD_ENTER: return NUMPAD_ENTER;
    case WSYS_KEY_NUMPAD_PLUS: return NUMPAD_PLUS;
    case WSYS_KEY_NUMPAD_MINUS: return NUMPAD_MINUS;
    case WSYS_KEY_NUMPAD_ASTERISK: return NUMPAD_ASTERIX;
    case WSYS_KEY_NUMPAD_SLASH: return NUMPAD_SLASH;
    case 3:
    case 265:
    case 266:
    case WSYS_KEY_PRINT_SCREEN: return NONE;
    default: return WM_KEY_UNMAPPED;
  }
}

// The result is relative to the window with y counted upwards from the bottom, so in a window 600
// high client row 0 becomes 599 and row 599 becomes 0. Points outside the window are kept, giving
// negative or oversized values up to the range of a short.
void wm_window_screen_to_event(const wmWindow *win, int x, int y, short *r_x, short *r_y)
{
  // Subtracting the window position is only the fallback for a window with no system window behind
  // it.
  int cx = x - win->posx, cy = y - win->posy;
  if (win->wsyswin) {
    int32_t ox = 0, oy = 0;
    WSYS_api_window_screen_to_client(static_cast<WSYS_IWindow *>(win->wsyswin), x, y, &ox, &oy);
    cx = ox;
    cy = oy;
  }
  *r_x = wm_event_coord_clamp(cx);
  *r_y = wm_event_coord_clamp(win->sizey - cy - 1);
}

// Expects an event that carries no owned data yet, since the data pointer is overwritten. Without
// a system window or an active tablet tool the event is left untouched.
void wm_event_tablet_data_attach(wmWindow *win, wmEvent *event)
{
  if (!win->wsyswin) {
    return;
  }
  const WSYS_TabletData *td =
      WSYS_api_window_tablet_data_get(static_cast<WSYS_IWindow *>(win->wsyswin));
  if (!td || td->active == WSYS_TABLET_NONE) {
    return;
  }
  // The values are copied because the event may wait in the queue while the tablet state moves on.
  // The block is marked as owned below, so wm_event_release frees it.
  wmTabletData *copy =
      static_cast<wmTabletData *>(MEM_alloc_block(sizeof(wmTabletData), "customdata tablet"));
  copy->active = td->active;
  copy->pressure = td->pressure;
  copy->xtilt = td->xtilt;
  copy->ytilt = td->ytilt;
  event->data_kind = WM_EVENT_DATA_TABLET;
  event->data = copy;
  event->data_owned = 1;
}

// Returns the window that should get the event instead of win, or null when win keeps it. The
// event's position is rewritten only when a window is returned, so callers pass a throwaway copy.
wmWindow *wm_event_target_other_window(wmWindowManager *wm, wmWindow *win, wmEvent *event)
{
  if (wm->windows.first == wm->windows.last) {
    return nullptr;
  }
  int x = event->win_x, y = event->win_y;
  // The edges count as inside, and so do 30 extra units above the top: with sizey 600, y = 625
  // still belongs to this window.
  if (x >= 0 && x <= win->sizex && y >= 0 && y <= win->sizey + 30) {
    return nullptr;
  }
  // A window with modal handlers keeps its events even when the pointer has left it.
  if (win->modalhandlers.first) {
    return nullptr;
  }
  // The position is moved to shared coordinates and then made relative to the other window. With
  // posx 100, x = 900 becomes 1000, which is x = 0 in a window whose posx is 1000.
  x += win->posx;
  y += win->posy;
  // The first match in list order wins; overlapping windows are not compared by stacking.
  for (wmWindow *other = static_cast<wmWindow *>(wm->windows.first); other;
       other = other->next) {
    if (other == win) {
      continue;
    }
    if (x >= other->posx && x <= other->posx + other->sizex && y >= other->posy &&
        y <= other->posy + other->sizey) {
      event->win_x = wm_event_coord_clamp(x - other->posx);
      event->win_y = wm_event_coord_clamp(y - other->posy);
      return other;
    }
  }
  return nullptr;
}

// The key to leave out is recognised by address, so self must point into the same state event.
static bool wm_modifier_other_down(const wmEvent *state, const short *self)
{
  const short *keys[4] = {&state->shift_key, &state->ctrl_key, &state->alt_key, &state->os_key};
  for (const short *key : keys) {
    if (key != self && *key) {
      return true;
    }
  }
  return false;
}

static void wm_event_key(wmWindow *win, wmEvent *event, const WSYS_EventKeyData *kd, bool press)
{
  wmEvent *state = win->eventstate;
  event->kind = static_cast<short>(wm_key_code_from_system(kd->key));
  event->state = press ? WM_EVENT_PRESS : WM_EVENT_RELEASE;
  // Going through unsigned char keeps bytes above 127 positive when they are stored in char_code.
  unsigned char ch = static_cast<unsigned char>(kd->ascii);
  // Releases carry no text, and neither do control codes 1 to 31, so a key that yields code 1 does
  // not get inserted as a character. The utf8 text below follows the same rule.
  event->char_code = (!press || (ch >= 1 && ch <= 31)) ? 0 : ch;
  static_assert(sizeof(event->utf8) == sizeof(kd->utf8));
  std::memcpy(event->utf8, kd->utf8, sizeof(event->utf8));
  if (!press || (ch >= 1 && ch <= 31)) {
    event->utf8[0] = '\0';
  }
  // The system text may fill the whole array, so the last byte is forced to be a terminator.
  event->utf8[sizeof(event->utf8) - 1] = '\0';

  // Left and right variants of a modifier share one field. Both pointers are set together, so
  // testing state_key is enough for both.
  short *state_key = nullptr;
  short *event_key = nullptr;
  switch (event->kind) {
    case LEFT_SHIFT:
    case RIGHT_SHIFT:
      state_key = &state->shift_key;
      event_key = &event->shift_key;
      break;
    case LEFT_CTRL:
    case RIGHT_CTRL:
      state_key = &state->ctrl_key;
      event_key = &event->ctrl_key;
      break;
    case LEFT_ALT:
    case RIGHT_ALT:
      state_key = &state->alt_key;
      event_key = &event->alt_key;
      break;
    case COMMAND:
      state_key = &state->os_key;
      event_key = &event->os_key;
      break;
    default:
      break;
  }
  if (state_key) {
    short value = 0;
    if (press) {
      // 1 means the modifier was pressed alone, 3 that another one was already down: Ctrl then
      // Shift leaves ctrl_key at 1 and sets shift_key to 3.
      value = wm_modifier_other_down(state, state_key) ? 3 : 1;
    }
    *state_key = value;
    *event_key = value;
  }
  else if (press) {
    // event->held_key is still the value copied from the state, so only the first key held is
    // recorded. Pressing A and then B keeps A in the state, and B's event reports A as held, while
    // A's own press event reports none.
    if (event->held_key == 0) {
      state->held_key = event->kind;
    }
  }
  else if (event->kind == state->held_key) {
    state->held_key = 0;
    event->held_key = 0;
  }
  // A key never counts as held for its own event. This matters when A is pressed again while the
  // state already has A as the held key.
  if (event->held_key == event->kind) {
    event->held_key = 0;
  }
  if (event->kind == ESC) {
    // The global flag is raised during translation, before the event reaches the queue.
    QKE_globals_break_flag_set(1);
  }
}

/* A new event carries the window's current modifiers and pointer position, no data. */
static wmEvent wm_event_from_state(const wmWindow *win)
{
  // This copies every field, so the links, the data and the matched item name have to be cleared
  // below; otherwise the new event would point at things belonging to the state event.
  wmEvent event = *win->eventstate;
  event.next = event.prev = nullptr;
  event.data = nullptr;
  event.data_kind = WM_EVENT_DATA_NONE;
  event.data_owned = 0;
  event.matched_item_name = nullptr;
  return event;
}

void wm_event_from_system(wmWindowManager *wm, wmWindow *win, int kind, double /*time*/,
                          void *data)
{
  // Without an eventstate there is no position or modifier state to start from, so the
  // notification is dropped.
  if (!win->eventstate) {
    return;
  }
  wmEvent event = wm_event_from_state(win);

  switch (kind) {
    case WSYS_EVENT_CURSOR_MOVE: {
      if (!win->active) {
        return;
      }
      const WSYS_EventCursorData *cd = static_cast<const WSYS_EventCursorData *>(data);
      wm_window_screen_to_event(win, cd->x, cd->y, &event.win_x, &event.win_y);
      // The position is stored before queueing because later button, wheel and key events take
      // theirs from eventstate.
      win->eventstate->win_x = event.win_x;
      win->eventstate->win_y = event.win_y;
      event.kind = MOUSEMOVE;
      wm_event_tablet_data_attach(win, &event);
      WM_event_queue_append(win, &event);

      // The probe shares the tablet block that the queued event now owns, so it serves only for
      // finding the target and is not queued. The other window's event is built from its own state
      // and gets its own tablet copy.
      wmEvent probe = event;
      if (wmWindow *other = wm_event_target_other_window(wm, win, &probe)) {
        other->eventstate->win_x = probe.win_x;
        other->eventstate->win_y = probe.win_y;
        wmEvent moved = wm_event_from_state(other);
        moved.kind = MOUSEMOVE;
        wm_event_tablet_data_attach(other, &moved);
        WM_event_queue_append(other, &moved);
      }
      return;
    }
    case WSYS_EVENT_BUTTON_DOWN:
    case WSYS_EVENT_BUTTON_UP: {
      const WSYS_EventButtonData *bd = static_cast<const WSYS_EventButtonData *>(data);
      short button;
      switch (bd->button) {
        case WSYS_BUTTON_LEFT: button = LEFTMOUSE; break;
        case WSYS_BUTTON_RIGHT: button = RIGHTMOUSE; break;
        case WSYS_BUTTON_4: button = BUTTON4MOUSE; break;
        case WSYS_BUTTON_5: button = BUTTON5MOUSE; break;
        // Any button not named above is reported as the middle button.
        default: button = MIDDLEMOUSE; break;
      }
      short value = kind == WSYS_EVENT_BUTTON_DOWN ? WM_EVENT_PRESS : WM_EVENT_RELEASE;
      // The button data's own position is not used: the probe holds the last one recorded in
      // eventstate. Unlike a move, a click passed to another window is not queued here too.
      wmEvent probe = event;
      if (wmWindow *other = wm_event_target_other_window(wm, win, &probe)) {
        wmEvent moved = wm_event_from_state(other);
        moved.win_x = probe.win_x;
        moved.win_y = probe.win_y;
        moved.kind = button;
        moved.state = value;
        wm_event_tablet_data_attach(other, &moved);
        WM_event_queue_append(other, &moved);
        return;
      }
      event.kind = button;
      event.state = value;
      wm_event_tablet_data_attach(win, &event);
      WM_event_queue_append(win, &event);
      return;
    }
    case WSYS_EVENT_WHEEL: {
      const WSYS_EventWheelData *wd = static_cast<const WSYS_EventWheelData *>(data);
      // A z of exactly 0 counts as down. The wheel sends a press with no matching release.
      event.kind = wd->z > 0 ? WHEELUPMOUSE : WHEELDOWNMOUSE;
      event.state = WM_EVENT_PRESS;
      WM_event_queue_append(win, &event);
      return;
    }
    case WM_SYSTEM_EVENT_TRACKPAD: {
      const wmSystemTrackpadData *pd = static_cast<const wmSystemTrackpadData *>(data);
      event.kind = pd->subtype == 2 ? MOUSEROTATE
                                    : (pd->subtype == 4 ? TRACKPADZOOM : TRACKPADPAN);
      wm_window_screen_to_event(win, pd->x, pd->y, &event.win_x, &event.win_y);
      win->eventstate->win_x = event.win_x;
      win->eventstate->win_y = event.win_y;
      // The previous position is worked back from the movement: win_x 300 with deltaX 20 gives
      // last_x 280.
      event.last_x = wm_event_coord_clamp(event.win_x - pd->deltaX);
      event.last_y = wm_event_coord_clamp(event.win_y - pd->deltaY);
      wm_event_tablet_data_attach(win, &event);
      WM_event_queue_append(win, &event);
      return;
    }
    case WSYS_EVENT_KEY_DOWN:
    case WSYS_EVENT_KEY_UP:
      wm_event_key(win, &event, static_cast<const WSYS_EventKeyData *>(data),
                   kind == WSYS_EVENT_KEY_DOWN);
      WM_event_queue_append(win, &event);
      return;
    case WSYS_EVENT_WINDOW_DEACTIVATE:
      event.kind = WINDOW_DEACTIVATE;
      WM_event_queue_append(win, &event);
      return;
    case WM_SYSTEM_EVENT_TIMER:
      event.kind = TIMER;
      event.data_kind = WM_EVENT_DATA_TIMER;
      // data_owned stays 0, so releasing the event does not free the timer.
      event.data = data;
      WM_event_queue_append(win, &event);
      return;
    default:
      return;
  }
}

// Only sets a flag on the current window; no event is queued here. Without a window the request is
// ignored.
void WM_event_request_mousemove(bContext *C)
{
  if (wmWindow *win = CTX_get_window(C)) {
    win->addmousemove = 1;
  }
}

void wm_event_broadcast_fileselect(bContext *C, wmOperator *op, int action)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return;
  }
  for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    if (!win->eventstate) {
      continue;
    }
    wmEvent event = wm_event_from_state(win);
    event.kind = EVT_FILESELECT;
    event.state = static_cast<short>(action);
    // All windows' events point at the same operator and none owns it, so it must stay alive until
    // they have been handled.
    event.data = op;
    WM_event_queue_append(win, &event);
  }
}

// Turns preference-dependent codes into physical ones and leaves others unchanged. With left
// select on, SELECTMOUSE gives LEFTMOUSE and ACTIONMOUSE gives RIGHTMOUSE. The preferences are
// read on each call, so a change takes effect at once.
int wm_event_type_resolve(int kind)
{
  bool left_select = (QKE_userdef.flag & USER_LMOUSESELECT) != 0;
  bool inverted_wheel = (QKE_userdef.uiflag & USER_WHEELZOOMDIR) != 0;
  switch (kind) {
    case ACTIONMOUSE: return left_select ? RIGHTMOUSE : LEFTMOUSE;
    case SELECTMOUSE: return left_select ? LEFTMOUSE : RIGHTMOUSE;
    case EVT_TWEAK_A: return left_select ? EVT_TWEAK_R : EVT_TWEAK_L;
    case EVT_TWEAK_S: return left_select ? EVT_TWEAK_L : EVT_TWEAK_R;
    case WHEELINMOUSE: return inverted_wheel ? WHEELDOWNMOUSE : WHEELUPMOUSE;
    case WHEELOUTMOUSE: return inverted_wheel ? WHEELUPMOUSE : WHEELDOWNMOUSE;
    default: return kind;
  }
}

// Rewrites the event in place, so code that needs the original key must read it before this call.
void wm_event_user_remap(wmEvent *event)
{
  static short last_emulated_state = 0;
  if (QKE_userdef.flag & USER_TWOBUTTONMOUSE) {
    if (event->kind == LEFTMOUSE) {
      if (event->alt_key || last_emulated_state == WM_EVENT_PRESS) {
        event->kind = MIDDLEMOUSE;
        // Alt has been used up by the emulation, so it is cleared to keep the result from matching
        // as Alt with the middle button.
        event->alt_key = 0;
      }
      last_emulated_state = event->state;
    }
  }
  if (QKE_userdef.flag & USER_NONUMPAD) {
    if (event->kind >= ZERO && event->kind <= NINE) {
      // Relies on both digit runs having the same order: ZERO + 7 becomes NUMPAD_0 + 7.
      event->kind = static_cast<short>(NUMPAD_0 + (event->kind - ZERO));
    }
    else if (event->kind == MINUS) {
      event->kind = NUMPAD_MINUS;
    }
    else if (event->kind == EQUAL) {
      event->kind = NUMPAD_PLUS;
    }
    else if (event->kind == BACK_SLASH) {
      event->kind = NUMPAD_SLASH;
    }
  }
}

int WM_tweak_modal_exit_test(const wmEvent *event, int start_kind)
{
  if (start_kind == EVT_TWEAK_L || start_kind == EVT_TWEAK_M || start_kind == EVT_TWEAK_R) {
    int tweak_value = (QKE_userdef.flag & USER_RELEASECONFIRM) ? 0 : 1;
    if (event->state == tweak_value) {
      return 1;
    }
  }
  return event->state != 0 ? 1 : 0;
}
