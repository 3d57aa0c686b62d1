/* Window events: the record queued per window and kept as each window's event state, and the
 * event codes keymaps, operators and scripts use. */
#pragma once

#include "event_codes.h"
#include "listbase_types.h"

struct wmEvent {
  wmEvent *next, *prev;
  short kind;  /* event code */
  short state; /* WM_EVENT_* value */
  short win_x, win_y;       /* window pixels, origin lower left */
  short region_x, region_y; /* relative to the handling region */
  unsigned char char_code;  /* 0 for releases, control characters and keys without one */
  char utf8[5]; /* the character a press types as UTF-8, terminated (beyond Latin-1 too) */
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

/* The text a key press types as UTF-8, terminated, in out, and its length (0 for none): the
 * window system's character, or for events made without it (scripts, tests) the Latin-1
 * character code. */
inline int WM_event_typed_text(const wmEvent *event, char out[5])
{
  int n = 0;
  if (event->utf8[0]) {
    while (n < 4 && event->utf8[n]) {
      out[n] = event->utf8[n];
      n++;
    }
  }
  else if (event->char_code >= 0x80) {
    out[n++] = char(0xc0 | (event->char_code >> 6));
    out[n++] = char(0x80 | (event->char_code & 0x3f));
  }
  else if (event->char_code) {
    out[n++] = char(event->char_code);
  }
  out[n] = '\0';
  return n;
}

/* Timer codes and the window deactivation reach every area and region. */
inline bool wm_event_kind_is_timer_or_deactivate(int kind)
{
  return (kind >= TIMER && kind <= WM_TIMER_AUTOSAVE) || kind == WINDOW_DEACTIVATE;
}
