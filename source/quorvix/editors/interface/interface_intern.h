/* Shared between the toolkit's own files. */
#pragma once

#include "UI_interface.h"

#include <cstddef>

/* The toggle types: flipped by a click, applied by the toggle rules. */
inline bool ui_but_is_toggle(int type)
{
  switch (type) {
    case BTYPE_TOGGLE:
    case BTYPE_TOGGLE_R:
    case BTYPE_TOGGLE_N:
    case BTYPE_ICONTOGGLE:
    case BTYPE_ICONTOGGLE_N:
    case BTYPE_TOGGLE_DUAL:
    case BTYPE_TOGGLE_BUT:
    case BTYPE_OPTION:
    case BTYPE_OPTION_N:
      return true;
    default:
      return false;
  }
}

/* Copies src into a buffer of capacity bytes, always terminated; a text too long is cut between
 * UTF-8 characters. */
void ui_text_copy(char *dst, const char *src, size_t capacity);
/* Stores text as the button's label: in labelbuf below 127 characters, else an own copy. */
void ui_but_label_store(uiBut *but, const char *text);
void ui_but_label_free(uiBut *but);
/* Stores text in labelbuf, cut to its size; an own long copy of the old label is freed. */
void ui_but_label_set_bounded(uiBut *but, const char *text);

struct ARegion;
struct wmTimer;
struct wmWindow;
struct wmWindowManager;

/* A point of region (view units when its 2D view is set up, else region pixels) in window
 * pixels. */
void ui_region_view_to_window(const ARegion *region, float x, float y, int *r_x, int *r_y);
/* rect of region in window pixels, moved left to end at the window's right edge when it passes
 * it (not below 0); win may be null. */
void ui_overlay_rect_to_window(const wmWindow *win, const ARegion *region, const rctf *rect,
                               rcti *r_rect);

/* Handling states of the active button. */
enum {
  BSTATE_INIT = 0,
  BSTATE_HOVER = 1,
  BSTATE_WAIT_FLASH = 2,
  BSTATE_WAIT_RELEASE = 3,
  BSTATE_WAIT_KEY = 4,
  BSTATE_NUM_EDIT = 5,
  BSTATE_TEXT_EDIT = 6,
  BSTATE_TEXT_SELECT = 7,
  BSTATE_MENU_OPEN = 8,
  BSTATE_WAIT_DRAG = 9,
  BSTATE_EXIT = 10,
};
enum { ACT_HOVER = 0, ACT_PLAIN = 1, ACT_APPLY = 2, ACT_TEXT_EDIT = 3, ACT_OPEN = 4 };
enum { HANDLER_PASS = 0, HANDLER_CONSUMED = 1 };

/* The handling record of a region's one active button (tag "uiHandleButtonData"). */
struct uiHandleButtonData {
  wmWindowManager *window_manager;
  wmWindow *window;
  ARegion *region;
  int applies_live;
  int state;
  int cancelled;
  int cancelled_by_escape;
  int result_value;
  int was_applied, was_applied_live;
  wmTimer *flash_timer;
  char *edit_text, *text_before;
  double edit_value, value_before, drag_start_value;
  float edit_vector[3], vector_before[3];
  int toggle_with_ctrl, toggle_alone;
  void *edit_colorband, *edit_curves;
  ARegion *tooltip_region;
  wmTimer *tooltip_timer;
  int opened_by_mouse;
  wmTimer *auto_open_timer;
  int text_capacity, select_side, select_anchor_x;
  int drag_last_x, drag_last_y, drag_start_x, drag_start_y;
  int drag_changed, drag_pending;
  int drag_point_index;
  float drag_fraction, drag_start_fraction;
  void *drag_color_stop;
  struct uiPopupBlockHandle *submenu;
  ARegion *search_region;
  int next_activation;
  uiBut *next_button;
};

/* Stops the tooltip and menu auto-open timers of an active button. */
void uiButTimersStop(bContext *C, uiBut *but);
/* A button freed while active: cancelled, then deactivated without a pointer move. */
void ui_but_active_free(const bContext *C, uiBut *but);
