/* Window cursors, pointer grab and paint cursors. */

#include "WM_cursors.h"
#include "HOOK_registry.h"

#include "WM_draw_api.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_operator_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_ptcache_bake.h"
#include "QVI_listbase.h"
#include "WSYS_api.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cstdlib>
#include <cstring>

/* ---------------------------------------------------------------------- */
/* Built-in bitmap cursors                                                 */

/* The shapes are our own: a cross through the hot spot, with a diagonal towards the middle when
 * the hot spot sits at an edge (pointers that aim with a tip); the mask is the shape grown by one
 * pixel so that it shows on any background. */

static wmBitmapCursor wm_cursor_table[WM_CURSOR_BITMAP_LAST + 1];
// Set once the table is filled, so the shapes are drawn a single time. The table is indexed by
// cursor id itself, which is why it has one slot more than the last id.
static bool wm_cursor_table_ready = false;

// Rows are packed eight pixels to a byte with the least significant bit leftmost, so size must be
// a multiple of 8. In a 16 pixel bitmap, x 10 and y 3 give byte 3 * 2 + 1 = 7 and bit 2. Pixels
// outside are dropped, which lets shapes run over the edge.
static void wm_bitmap_pixel_set(uint8_t *bits, int size, int x, int y)
{
  if (x < 0 || y < 0 || x >= size || y >= size) {
    return;
  }
  const int row = size / 8;
  bits[y * row + x / 8] |= uint8_t(1u << (x % 8));
}

// Outside pixels read as clear, so the mask step can look at all neighbours of a border pixel
// without its own range checks.
static bool wm_bitmap_pixel_get(const uint8_t *bits, int size, int x, int y)
{
  if (x < 0 || y < 0 || x >= size || y >= size) {
    return false;
  }
  const int row = size / 8;
  return (bits[y * row + x / 8] >> (x % 8)) & 1;
}

// Only sets bits, so both buffers must arrive zeroed. At size 16 the arm is 6, and the cross
// covers distances 2 to 6 on each side of the hot spot.
static void wm_bitmap_shape_draw(uint8_t *bitmap, uint8_t *mask, int size, int hot_x, int hot_y)
{
  const int arm = size / 2 - 2;
  for (int d = -arm; d <= arm; d++) {
    if (d == -1 || d == 0 || d == 1) {
      continue; /* the hot spot itself stays open, so the target pixel is visible */
    }
    wm_bitmap_pixel_set(bitmap, size, hot_x + d, hot_y);
    wm_bitmap_pixel_set(bitmap, size, hot_x, hot_y + d);
  }
  // At size 16 this holds for coordinates 0, 1, 14 and 15. A hot spot at (0, 15) steps right and
  // up, drawing ten pixels from (0, 15) to (9, 6), including the hot spot itself.
  const bool at_edge = hot_x < 2 || hot_y < 2 || hot_x > size - 3 || hot_y > size - 3;
  if (at_edge) {
    const int step_x = hot_x < size / 2 ? 1 : -1;
    const int step_y = hot_y < size / 2 ? 1 : -1;
    for (int i = 0; i < size / 2 + 2; i++) {
      wm_bitmap_pixel_set(bitmap, size, hot_x + i * step_x, hot_y + i * step_y);
    }
  }
  // Reads the bitmap and writes only the mask, so the growth stops at one pixel and does not feed
  // on itself. Without the diagonal the hot spot stays clear in the mask too, as the nearest cross
  // pixels are two away.
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; dy++) {
        for (int dx = -1; dx <= 1 && !near; dx++) {
          near = wm_bitmap_pixel_get(bitmap, size, x + dx, y + dy);
        }
      }
      if (near) {
        wm_bitmap_pixel_set(mask, size, x, y);
      }
    }
  }
}

// One row serves each id from first to last inclusive. The big hot spot is used only when big is
// set, and the two colour values are handed on to the window layer as they are.
struct wmCursorLayout {
  int first, last;
  uint8_t hot_x, hot_y;
  bool big;
  uint8_t big_hot_x, big_hot_y;
  uint8_t foreground, background;
};

// Ranges must stay within the table, since wm_cursor_table_init indexes it by these ids. In the
// row for 5 to 6, both ids get a 16 pixel shape aimed at (7, 7) and a 32 pixel one aimed at (15,
// 15).
static const wmCursorLayout wm_cursor_layouts[] = {
    {2, 3, 6, 7, false, 0, 0, 0, 1},     {4, 4, 7, 6, false, 0, 0, 0, 1},
    {5, 6, 7, 7, true, 15, 15, 0, 1},    {7, 8, 9, 8, false, 0, 0, 0, 1},
    {11, 11, 9, 8, false, 0, 0, 0, 1},   {9, 9, 0, 15, true, 0, 31, 0, 1},
    {10, 10, 0, 0, true, 0, 0, 0, 1},    {12, 12, 0, 15, false, 0, 0, 0, 1},
    {13, 16, 8, 8, false, 0, 0, 0, 1},   {17, 17, 1, 15, false, 0, 0, 0, 1},
    {18, 18, 8, 8, false, 0, 0, 5, 3},
};

void wm_cursor_table_init(void)
{
  // Later calls return here, so wm_cursor_bitmap_get can call this on each lookup.
  if (wm_cursor_table_ready) {
    return;
  }
  for (const wmCursorLayout &layout : wm_cursor_layouts) {
    for (int id = layout.first; id <= layout.last; id++) {
      wmBitmapCursor &c = wm_cursor_table[id];
      c = {};
      c.small_width = c.small_height = 16;
      c.small_hot_x = layout.hot_x;
      c.small_hot_y = layout.hot_y;
      wm_bitmap_shape_draw(c.small_bitmap, c.small_mask, 16, c.small_hot_x, c.small_hot_y);
      if (layout.big) {
        c.has_big = 1;
        c.big_width = c.big_height = 32;
        c.big_hot_x = layout.big_hot_x;
        c.big_hot_y = layout.big_hot_y;
        wm_bitmap_shape_draw(c.big_bitmap, c.big_mask, 32, c.big_hot_x, c.big_hot_y);
      }
      c.foreground = layout.foreground;
      c.background = layout.background;
    }
  }
  wm_cursor_table_ready = true;
}

const wmBitmapCursor *wm_cursor_bitmap_get(int id)
{
  // Checked before the table is touched, so any id can be passed; callers must handle the null
  // result.
  if (id < WM_CURSOR_BITMAP_FIRST || id > WM_CURSOR_BITMAP_LAST) {
    return nullptr;
  }
  wm_cursor_table_init();
  return &wm_cursor_table[id];
}

/* ---------------------------------------------------------------------- */
/* Cursor shapes                                                           */

/* The layer's shape of a standard cursor id, -1 for ids without one. */
static int wm_cursor_standard_shape(int id)
{
  switch (id) {
    case WM_CURSOR_DEFAULT:
      return 0;
    case WM_CURSOR_STANDARD:
      return 1;
    case WM_CURSOR_WAIT:
      return 8;
    case WM_CURSOR_X_MOVE:
      return 12;
    case WM_CURSOR_Y_MOVE:
      return 11;
    case WM_CURSOR_HELP:
      return 5;
    case WM_CURSOR_NORMAL:
      return 0;
    case WM_CURSOR_STOP:
      return 24;
    case WM_CURSOR_CROSS:
      return 21;
    default:
      return -1;
  }
}

void WM_window_cursor_set(wmWindow *win, int id)
{
  if (!win) {
    return;
  }
  WSYS_IWindow *os = static_cast<WSYS_IWindow *>(win->wsyswin);
  // Hiding leaves win->cursor alone, so the window still remembers its last visible shape. The
  // next call with another id makes the pointer visible again.
  if (id == WM_CURSOR_NONE) {
    if (os) {
      WSYS_api_window_cursor_visible_set(os, 0);
    }
    return;
  }
  if (id == WM_CURSOR_EDIT) {
    id = 6;
  }
  if (os) {
    WSYS_api_window_cursor_visible_set(os, 1);
  }
  // Recorded even without a system window, and after WM_CURSOR_EDIT has become 6, so the saving
  // and restoring code sees the id that is really used.
  win->cursor = short(id);
  if (!os) {
    return;
  }
  // A standard id without a shape leaves the displayed shape as it was, although win->cursor
  // already holds the new id.
  if (id >= WM_CURSOR_STANDARD || id == WM_CURSOR_DEFAULT) {
    const int shape = wm_cursor_standard_shape(id);
    if (shape >= 0) {
      WSYS_api_window_cursor_shape_set(os, shape);
    }
    return;
  }
  const wmBitmapCursor *c = wm_cursor_bitmap_get(id);
  if (!c) {
    return;
  }
  // The large bitmap needs both the user's size preference and a cursor that has one; otherwise
  // the 16 pixel version is used.
  if (QKE_userdef.curssize && c->has_big) {
    WSYS_api_window_cursor_custom_set(os, c->big_bitmap, c->big_mask, c->big_width,
                                      c->big_height, c->big_hot_x, c->big_hot_y, c->foreground,
                                      c->background);
  }
  else {
    WSYS_api_window_cursor_custom_set(os, c->small_bitmap, c->small_mask, c->small_width,
                                      c->small_height, c->small_hot_x, c->small_hot_y,
                                      c->foreground, c->background);
  }
}

// lastcursor holds the cursor to return to, with 0 meaning none is saved. If 5 is showing, a call
// with 9 saves 5 and shows 9; a further call with 12 does nothing, so restoring goes back to 5.
void WM_window_cursor_modal_set(wmWindow *win, int id)
{
  if (!win || win->lastcursor != 0) {
    return;
  }
  win->lastcursor = win->cursor;
  WM_window_cursor_set(win, id);
}

void WM_window_cursor_modal_restore(wmWindow *win)
{
  if (!win) {
    return;
  }
  if (win->lastcursor) {
    WM_window_cursor_set(win, win->lastcursor);
  }
  // Cleared so that the next modal cursor can be saved; a nonzero value would make
  // WM_window_cursor_modal_set return early.
  win->lastcursor = 0;
}

void WM_windows_busy_cursor(bContext *C, bool on)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm) {
    return;
  }
  for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    if (on) {
      // A window that already has a saved cursor keeps its present one, since saving again would
      // overwrite the id to return to. Switching off restores each window with a saved cursor,
      // whichever call saved it.
      if (win->lastcursor == 0) {
        win->lastcursor = win->cursor;
        WM_window_cursor_set(win, WM_CURSOR_WAIT);
      }
    }
    else if (win->lastcursor) {
      WM_window_cursor_set(win, win->lastcursor);
      win->lastcursor = 0;
    }
  }
}

/* 8 x 8 digits, one byte per row from the top, least significant bit leftmost. */
static const uint8_t wm_cursor_digits[10][8] = {
    {0x00, 0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38},
    {0x00, 0x18, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38},
    {0x00, 0x3c, 0x42, 0x20, 0x10, 0x08, 0x04, 0x7e},
    {0x00, 0x7c, 0x20, 0x10, 0x38, 0x40, 0x42, 0x3c},
    {0x00, 0x20, 0x30, 0x28, 0x24, 0x7e, 0x20, 0x20},
    {0x00, 0x7c, 0x04, 0x3c, 0x40, 0x40, 0x44, 0x38},
    {0x00, 0x38, 0x04, 0x04, 0x3c, 0x44, 0x44, 0x38},
    {0x00, 0x7c, 0x40, 0x20, 0x10, 0x08, 0x08, 0x08},
    {0x00, 0x3c, 0x42, 0x42, 0x3c, 0x42, 0x42, 0x3c},
    {0x00, 0x38, 0x44, 0x44, 0x78, 0x40, 0x44, 0x38},
};

// For 1234 the loop puts 4 bottom right, 3 bottom left, 2 top right and 1 top left. Unused
// quarters stay blank, so 7 fills only the bottom right and 0 draws nothing. Above four digits
// only the last four show: 12345 gives 2345.
void wm_cursor_number_bitmap(int number, uint8_t r_bitmap[16][2])
{
  memset(r_bitmap, 0, 16 * 2);
  /* A negative number shows its digits; the magnitude of INT_MIN fits an unsigned value. */
  unsigned int rest = number < 0 ? 0u - unsigned(number) : unsigned(number);
  /* Units bottom right, tens bottom left, hundreds top right, thousands top left. */
  for (int place = 0; place < 4 && rest; place++) {
    const uint8_t *glyph = wm_cursor_digits[rest % 10];
    rest /= 10;
    // Places 0 and 1 use the lower eight rows, 2 and 3 the upper eight. Even places take the right
    // byte of the row.
    const int row0 = place < 2 ? 8 : 0;
    const int column = place % 2 == 0 ? 1 : 0;
    for (int row = 0; row < 8; row++) {
      r_bitmap[row0 + row][column] = glyph[row];
    }
  }
}

void WM_window_cursor_number(wmWindow *win, int number)
{
  if (!win) {
    return;
  }
  // Saved only the first time, so a running count can call this repeatedly and
  // WM_window_cursor_modal_restore still returns to the original cursor. win->cursor itself is not
  // changed.
  if (win->lastcursor == 0) {
    win->lastcursor = win->cursor;
  }
  uint8_t bitmap[16][2];
  uint8_t mask[16][2];
  // A full mask covers the whole 16 by 16 square, not just the digit strokes.
  memset(mask, 0xff, sizeof(mask));
  wm_cursor_number_bitmap(number, bitmap);
  if (win->wsyswin) {
    WSYS_api_window_cursor_custom16_set(static_cast<WSYS_IWindow *>(win->wsyswin), bitmap, mask,
                                        7, 7);
  }
}

/* ---------------------------------------------------------------------- */
/* Pointer grab                                                            */

static bool wm_tablet_pen_active(WSYS_IWindow *os)
{
  const WSYS_TabletData *tablet = WSYS_api_window_tablet_data_get(os);
  // Missing tablet data counts as no pen, so an ordinary mouse can be grabbed.
  return tablet && tablet->active != WSYS_TABLET_NONE;
}

void WM_window_cursor_grab(wmWindow *win, bool wrap, bool hide, const int *bounds)
{
  // Hiding takes precedence over wrapping when both are asked for. The value is cast to
  // WSYS_GrabCursorMode below, so the two sets of constants must agree in number.
  const int mode = hide ? WM_CURSOR_GRAB_HIDE : wrap ? WM_CURSOR_GRAB_WRAP : WM_CURSOR_GRAB_NORMAL;
  // In debug mode nothing is grabbed and grabcursor is left untouched; WM_window_cursor_ungrab
  // makes the same test, so the pair stays balanced.
  if ((QKE_globals.flags & QKE_GFLAG_DEBUG) || !win) {
    return;
  }
  WSYS_IWindow *os = static_cast<WSYS_IWindow *>(win->wsyswin);
  if (os && !wm_tablet_pen_active(os)) {
    /* Callers without a region pass -1 corners: the whole window. */
    const bool bounded = bounds && !(bounds[0] == -1 && bounds[2] == -1);
    int32_t rect[4] = {};
    if (bounded) {
      for (int i = 0; i < 4; i++) {
        rect[i] = bounds[i];
      }
    }
    WSYS_api_window_cursor_grab_set(os, WSYS_GrabCursorMode(mode), bounded ? rect : nullptr);
  }
  // Recorded even when an active pen or a missing system window kept the pointer from being
  // grabbed, so this holds the requested mode and not proof of a grab.
  win->grabcursor = mode;
}

void WM_window_cursor_ungrab(wmWindow *win)
{
  if ((QKE_globals.flags & QKE_GFLAG_DEBUG) || !win) {
    return;
  }
  // The pen is not tested here, so a grab begun with the mouse is still released if a pen has
  // become active since.
  if (win->wsyswin) {
    WSYS_api_window_cursor_grab_set(static_cast<WSYS_IWindow *>(win->wsyswin), WSYS_GRAB_DISABLED,
                                    nullptr);
  }
  win->grabcursor = WM_CURSOR_GRAB_NONE;
}

/* ---------------------------------------------------------------------- */
/* Paint cursors                                                           */

wmPaintCursor *WM_paint_cursor_add(wmWindowManager *wm, bool (*poll)(bContext *C),
                                   void (*draw)(bContext *C, int x, int y, void *custom_data),
                                   void *custom_data)
{
  // The list owns this entry and the returned pointer is the handle for WM_paint_cursor_remove.
  // custom_data is only stored: neither removal nor wm_paint_cursors_free releases it separately.
  wmPaintCursor *pc = MEM_calloc_struct<wmPaintCursor>("paint cursor");
  pc->poll = poll;
  pc->draw = draw;
  pc->custom_data = custom_data;
  QVI_list_push_back(&wm->paintcursors, pc);
  return pc;
}

void WM_paint_cursor_remove(wmWindowManager *wm, wmPaintCursor *handle)
{
  // The list is searched before the handle is used, so null or a handle no longer in the list is
  // ignored and not freed again.
  if (!handle || QVI_list_index_of(&wm->paintcursors, handle) == -1) {
    return;
  }
  QVI_list_unlink(&wm->paintcursors, handle);
  MEM_free_block(handle);
}

void wm_paint_cursors_free(wmWindowManager *wm)
{
  QVI_list_free_links(&wm->paintcursors);
}

// Polls run against the current context, so a caller asking about another region must put it in
// the context first, as wm_paint_cursor_test does. A cursor without a poll counts as active.
void wm_paint_cursors_tag(bContext *C, wmWindowManager *wm, ARegion *region)
{
  wmWindow *win = CTX_get_window(C);
  for (wmPaintCursor *pc = static_cast<wmPaintCursor *>(wm->paintcursors.first); pc;
       pc = pc->next) {
    if (pc->poll && !pc->poll(C)) {
      continue;
    }
    if (win && win->screen) {
      win->screen->do_draw_paintcursor = 1;
    }
    if (win) {
      wm_region_redraw_unless_triple(win, region);
    }
  }
}

// All four edges are inclusive: xmin 0 and xmax 99 cover 100 pixels.
static bool wm_rect_contains(const rcti &rect, int x, int y)
{
  return x >= rect.xmin && x <= rect.xmax && y >= rect.ymin && y <= rect.ymax;
}

void wm_paint_cursor_test(bContext *C, const wmEvent *event)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm || !wm->paintcursors.first) {
    return;
  }
  ARegion *region = CTX_get_region(C);
  if (region) {
    wm_paint_cursors_tag(C, wm, region);
  }
  const int prev_x = event->last_x, prev_y = event->last_y;
  // While the pointer stays inside one region, the tag above is enough. Otherwise the region it
  // came from needs a redraw too, or the cursor drawn there would remain.
  if (region && wm_rect_contains(region->winrct, prev_x, prev_y)) {
    return;
  }
  ScrArea *area = CTX_get_area(C);
  // The context is moved to the previous position so that the polls judge that region; the saved
  // area and region are put back at the end, because the caller goes on using them.
  CTX_set_area(C, wm_area_at(C, prev_x, prev_y));
  if (ARegion *previous = wm_region_at(C, prev_x, prev_y)) {
    CTX_set_region(C, previous);
    wm_paint_cursors_tag(C, wm, previous);
  }
  CTX_set_area(C, area);
  CTX_set_region(C, region);
}

/* ---------------------------------------------------------------------- */
/* Hooks                                                                   */

/* The bake runs without a context: the wait cursor goes on every window of the document. */
static void wm_bake_busy_cursor(int on)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return;
  }
  for (wmWindowManager *wm = static_cast<wmWindowManager *>(main->window_managers.first); wm;
       wm = static_cast<wmWindowManager *>(wm->id.next)) {
    // Follows the same lastcursor rule as WM_windows_busy_cursor, so a window with a cursor
    // already saved is not saved twice.
    for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
      if (on) {
        if (win->lastcursor == 0) {
          win->lastcursor = win->cursor;
          WM_window_cursor_set(win, WM_CURSOR_WAIT);
        }
      }
      else if (win->lastcursor) {
        WM_window_cursor_set(win, win->lastcursor);
        win->lastcursor = 0;
      }
    }
  }
}

// Registers the callback with the bake's hooks, so the bake can switch the wait cursor without
// calling window code directly.
void wm_cursor_hooks_install(void)
{
  HOOK_SET(QKE_ptcache_bake_hooks, windows_busy_cursor, wm_bake_busy_cursor);
}
