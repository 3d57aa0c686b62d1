/* Window events: the record queued per window and kept as each window's event state, and the
 * event codes keymaps, operators and scripts use. */
#pragma once

#include "listbase_types.h"

struct wmEvent {
  wmEvent *next, *prev;
  short kind;  /* event code */
  short state; /* WM_EVENT_* value */
  short win_x, win_y;       /* window pixels, origin lower left */
  short region_x, region_y; /* relative to the handling region */
  unsigned char char_code;  /* 0 for releases, control characters and keys without one */
  short last_kind, last_state; /* click detection (event state only) */
  short last_x, last_y;
  double last_click_time; /* seconds */
  short shift_key, ctrl_key, alt_key, os_key; /* 0 up, 1 down, 3 pressed while another was down */
  short held_key; /* code of a non-modifier key held down, 0 when none */
  const char *matched_item_name;
  short data_kind; /* WM_EVENT_DATA_* */
  short data_owned;
  void *data;
};

/* wmEvent.state; keymap items use WM_EVENT_ANY. */
enum {
  WM_EVENT_ANY = -1,
  WM_EVENT_NOTHING = 0,
  WM_EVENT_PRESS = 1,
  WM_EVENT_RELEASE = 2,
  WM_EVENT_CLICK = 3,
  WM_EVENT_DBL_CLICK = 4,
};

/* wmEvent.data_kind */
enum {
  WM_EVENT_DATA_NONE = 0,
  WM_EVENT_DATA_TABLET = 1,
  WM_EVENT_DATA_GESTURE = 2,
  WM_EVENT_DATA_TIMER = 3,
  WM_EVENT_DATA_LISTBASE = 4,
};

/* Tablet state attached to an event (allocation tag "customdata tablet"). */
struct wmTabletData {
  int active; /* 1 stylus, 2 eraser */
  float pressure;
  float xtilt, ytilt;
};

enum {
  NONE = 0,
  LEFTMOUSE = 1,
  MIDDLEMOUSE = 2,
  RIGHTMOUSE = 3,
  MOUSEMOVE = 4,
  ACTIONMOUSE = 5,
  SELECTMOUSE = 6,
  BUTTON4MOUSE = 7,
  BUTTON5MOUSE = 8,
  WHEELUPMOUSE = 10,
  WHEELDOWNMOUSE = 11,
  WHEELINMOUSE = 12,
  WHEELOUTMOUSE = 13,
  TRACKPADPAN = 14,
  TRACKPADZOOM = 15,
  MOUSEROTATE = 16,
  ZERO = 48, ONE, TWO, THREE, FOUR, FIVE, SIX, SEVEN, EIGHT, NINE,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  LEFT_ARROW = 137,
  DOWN_ARROW = 138,
  RIGHT_ARROW = 139,
  UP_ARROW = 140,
  NUMPAD_0 = 150, NUMPAD_1, NUMPAD_2, NUMPAD_3, NUMPAD_4, NUMPAD_5, NUMPAD_6, NUMPAD_7,
  NUMPAD_8, NUMPAD_9,
  NUMPAD_ASTERIX = 160,
  NUMPAD_SLASH = 161,
  NUMPAD_MINUS = 162,
  NUMPAD_ENTER = 163,
  NUMPAD_PLUS = 164,
  NUMPAD_PERIOD = 199,
  PAUSE = 165,
  INSERT = 166,
  HOME = 167,
  PAGE_UP = 168,
  PAGE_DOWN = 169,
  END = 170,
  WM_KEY_UNMAPPED = 171, /* a key with no code of its own */
  COMMAND = 172,
  WM_KEY_GR_LESS = 173,  /* between left shift and Z */
  WM_KEY_LAYER_264 = 211,
  LEFT_CTRL = 212,
  LEFT_ALT = 213,
  RIGHT_ALT = 214,
  RIGHT_CTRL = 215,
  RIGHT_SHIFT = 216,
  LEFT_SHIFT = 217,
  ESC = 218,
  TAB = 219,
  RET = 220,
  SPACE = 221,
  LINE_FEED = 222,
  BACK_SPACE = 223,
  DEL = 224,
  SEMI_COLON = 225,
  PERIOD = 226,
  COMMA = 227,
  QUOTE = 228,
  ACCENT_GRAVE = 229,
  MINUS = 230,
  SLASH = 232,
  BACK_SLASH = 233,
  EQUAL = 234,
  LEFT_BRACKET = 235,
  RIGHT_BRACKET = 236,
  WINDOW_DEACTIVATE = 260,
  TIMER = 272,
  TIMER0 = 273,
  TIMER1 = 274,
  TIMER2 = 275,
  WM_TIMER_JOBS = 276,
  WM_TIMER_AUTOSAVE = 277,
  F1 = 300, /* F1 to F19: 300 to 318 */
  F19 = 318,
  EVT_TWEAK_L = 20482,
  EVT_TWEAK_M = 20483,
  EVT_TWEAK_R = 20484,
  EVT_TWEAK_A = 20485,
  EVT_TWEAK_S = 20486,
  EVT_FILESELECT = 20512,
  EVT_BUT_OPEN = 20513,
  EVT_MODAL_MAP = 20514,
  EVT_DROP = 20515,
  EVT_MODAL_STARTED = 20516,
};

/* Timer codes and the window deactivation reach every area and region. */
inline bool wm_event_kind_is_timer_or_deactivate(int kind)
{
  return (kind >= TIMER && kind <= WM_TIMER_AUTOSAVE) || kind == WINDOW_DEACTIVATE;
}
