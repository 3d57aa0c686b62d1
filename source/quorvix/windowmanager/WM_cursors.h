/* Window cursors: pointer shapes by cursor id, modal and wait cursors, the number cursor, pointer
 * grab, and the list of paint cursors the draw pass calls. Main thread only. */
#pragma once

#include <cstdint>

struct ARegion;
struct bContext;
struct wmEvent;
struct wmWindow;
struct wmWindowManager;

/* Cursor ids: 1 and 1000..1009 are the layer's standard shapes, 2..18 the built-in bitmaps. */
enum {
  WM_CURSOR_DEFAULT = 1,
  WM_CURSOR_BITMAP_FIRST = 2,
  WM_CURSOR_TEXT_EDIT = 11,
  WM_CURSOR_EYEDROPPER = 17,
  WM_CURSOR_BITMAP_LAST = 18,
  WM_CURSOR_STANDARD = 1000,
  WM_CURSOR_WAIT = 1001,
  WM_CURSOR_EDIT = 1002, /* the built-in bitmap 6 */
  WM_CURSOR_X_MOVE = 1003,
  WM_CURSOR_Y_MOVE = 1004,
  WM_CURSOR_HELP = 1005,
  WM_CURSOR_NORMAL = 1006,
  WM_CURSOR_NONE = 1007, /* hides the pointer */
  WM_CURSOR_STOP = 1008,
  WM_CURSOR_CROSS = 1009,
};

/* wmWindow.grabcursor */
enum {
  WM_CURSOR_GRAB_NONE = 0,
  WM_CURSOR_GRAB_NORMAL = 1,
  WM_CURSOR_GRAB_WRAP = 2,
  WM_CURSOR_GRAB_HIDE = 3,
};

/* A built-in bitmap cursor in the layer's custom-cursor format (rows of whole bytes, least
 * significant bit leftmost). */
struct wmBitmapCursor {
  uint8_t small_bitmap[16 * 2], small_mask[16 * 2];
  uint8_t small_width, small_height, small_hot_x, small_hot_y;
  uint8_t big_bitmap[32 * 4], big_mask[32 * 4];
  uint8_t has_big;
  uint8_t big_width, big_height, big_hot_x, big_hot_y;
  uint8_t foreground, background; /* colour indices */
};

/* One paint cursor on the window manager's paintcursors (allocation tag "paint cursor"). */
struct wmPaintCursor {
  wmPaintCursor *next, *prev;
  void *custom_data;
  bool (*poll)(bContext *C); /* null: always drawn */
  void (*draw)(bContext *C, int x, int y, void *custom_data);
};

/* Fills the table of built-in bitmap cursors; cheap to call again. */
void wm_cursor_table_init(void);
/* The built-in cursor of id 2..18, null for any other id. */
const wmBitmapCursor *wm_cursor_bitmap_get(int id);

/* Nothing without a window. 1007 hides the pointer and keeps the stored cursor. */
void WM_window_cursor_set(wmWindow *win, int id);
/* Sets id and saves the cursor before it, unless one is saved already. */
void WM_window_cursor_modal_set(wmWindow *win, int id);
/* Sets the saved cursor again, if any, and forgets it. */
void WM_window_cursor_modal_restore(wmWindow *win);
/* Every window of the context's window manager: on shows the wait cursor, off restores. */
void WM_windows_busy_cursor(bContext *C, bool on);
/* Shows the last four decimal digits of number as the window's cursor (hot spot 7, 7). */
void WM_window_cursor_number(wmWindow *win, int number);
/* The 16 x 16 bitmap of the number cursor (rows of two bytes), for callers and tests. */
void wm_cursor_number_bitmap(int number, uint8_t r_bitmap[16][2]);

/* bounds: left, top, right, bottom in window pixels (y up), or null for the whole window.
 * Nothing in debug mode; with an active tablet pen only grabcursor records the mode. */
void WM_window_cursor_grab(wmWindow *win, bool wrap, bool hide, const int *bounds);
void WM_window_cursor_ungrab(wmWindow *win);

/* The handle stays valid until WM_paint_cursor_remove or the window manager is released. */
wmPaintCursor *WM_paint_cursor_add(wmWindowManager *wm, bool (*poll)(bContext *C),
                                   void (*draw)(bContext *C, int x, int y, void *custom_data),
                                   void *custom_data);
/* A handle not in the list is ignored. */
void WM_paint_cursor_remove(wmWindowManager *wm, wmPaintCursor *handle);
void wm_paint_cursors_free(wmWindowManager *wm);

/* After a pointer move: tags the regions under the new and the previous pointer position whose
 * paint cursors apply, so that the draw pass redraws them. */
void wm_paint_cursor_test(bContext *C, const wmEvent *event);
void wm_paint_cursors_tag(bContext *C, wmWindowManager *wm, ARegion *region);

/* Fills the point-cache bake's busy cursor over every window. */
void wm_cursor_hooks_install(void);

