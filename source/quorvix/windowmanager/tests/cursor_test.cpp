/* Window cursors over a window-system layer of no display: shapes by id, modal, wait and
 * number cursors, the pointer grab and the paint-cursor list. */

#include "WM_cursors.h"

#include "WM_draw_api.h"
#include "WM_handler_api.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "WSYS_SystemNull.h"
#include "WSYS_api.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

/* A layer window that records the custom cursors it is given, and whose tablet can report a
 * pen in use. */
class TestWindow : public WSYS_WindowNull
{
public:
  // The tests build this window as a local and never pass it to WSYS_api_window_dispose. It is
  // destroyed when the test body ends, before TearDown disposes of the system it was built on.
  TestWindow(WSYS_SystemNull *system, bool pen)
      : WSYS_WindowNull(system, "test", 0, 0, 100, 100, WSYS_WINDOW_STATE_NORMAL,
                        WSYS_DRAWING_CONTEXT_NONE, false, 0),
        m_pen_active(pen)
  {
  }
  // Null means no tablet data, so one class serves both the recording test and the pen test.
  const WSYS_TabletData *tabletData() const override { return m_pen_active ? &m_pen : nullptr; }
  bool osCustomCursor(const uint8_t *bitmap, const uint8_t *mask, int width, int height,
                      int hot_x, int hot_y, int foreground, int background) override
  {
    // The arguments are noted before the base class handles them, so the layer's own state still
    // changes as it would for a plain window.
    last = {width, height, hot_x, hot_y, foreground, background};
    return WSYS_WindowNull::osCustomCursor(bitmap, mask, width, height, hot_x, hot_y,
                                           foreground, background);
  }
  // Holds the latest call alone: a test has to read it before it sets the next cursor. It is all
  // zeros until the first custom cursor arrives.
  struct {
    int width, height, hot_x, hot_y, foreground, background;
  } last = {};

private:
  bool m_pen_active;
  WSYS_TabletData m_pen = {WSYS_TABLET_STYLUS, 0.5f, 0.0f, 0.0f};
};

// Every test gets a new system and layer window. The wmWindow is a plain zeroed record that only
// borrows the layer window through wsyswin, so nothing has to free it.
struct Cursors : testing::Test {
  WSYS_SystemNull *system = nullptr;
  WSYS_Window *os = nullptr;
  wmWindow win = {};

  void SetUp() override
  {
    system = static_cast<WSYS_SystemNull *>(WSYS_api_system_create_null());
    os = static_cast<WSYS_Window *>(WSYS_api_window_create(system, "cursors", 0, 0, 200, 100,
                                                           WSYS_WINDOW_STATE_NORMAL,
                                                           WSYS_DRAWING_CONTEXT_NONE, 0));
    ASSERT_NE(os, nullptr);
    win.wsyswin = os;
    // The record's size repeats the layer window's 200 by 100, because the grab test expects y
    // coordinates flipped against a height of 100.
    win.sizex = 200;
    win.sizey = 100;
    wm_cursor_table_init();
  }
  void TearDown() override
  {
    // The window goes first, since it was created from the system.
    WSYS_api_window_dispose(system, os);
    WSYS_api_system_dispose(system);
    // These two settings are global and outlive the fixture. The large-cursor test ends with
    // curssize at 1, which would give later tests the 32-pixel bitmaps.
    QKE_globals.flags &= ~QKE_GFLAG_DEBUG;
    QKE_userdef.curssize = 0;
  }
};

TEST_F(Cursors, IdsSelectLayerShapes)
{
  struct Row {
    int id;
    // This can differ from the id asked for: 1002 is stored as 6, a bitmap cursor, and so shows
    // shape 22.
    int stored; /* the window's cursor afterwards */
    int shape;  /* the layer's shape; 22 is its custom bitmap */
  };
  const Row rows[] = {
      {1, 1, 0},         {1000, 1000, 1},   {1001, 1001, 8},  {1002, 6, 22},  {1003, 1003, 12},
      {1004, 1004, 11},  {1005, 1005, 5},   {1006, 1006, 0},  {1008, 1008, 24}, {1009, 1009, 21},
      {2, 2, 22},        {18, 18, 22},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.id);
    // No row expects shape 3, so a set that failed to reach the layer would be noticed instead of
    // passing on the shape left by the row before.
    os->changeCursorShape(3);
    WM_window_cursor_set(&win, row.id);
    EXPECT_EQ(win.cursor, row.stored);
    EXPECT_EQ(os->cursorShape(), row.shape);
    EXPECT_TRUE(os->cursorVisible());
  }
  /* An id outside every range is stored and changes nothing more. */
  os->changeCursorShape(3);
  WM_window_cursor_set(&win, 500);
  EXPECT_EQ(win.cursor, 500);
  EXPECT_EQ(os->cursorShape(), 3);
  WM_window_cursor_set(nullptr, 1000); /* no window: nothing */
}

TEST_F(Cursors, HiddenUntilAnotherCursorIsSet)
{
  WM_window_cursor_set(&win, 1004);
  WM_window_cursor_set(&win, WM_CURSOR_NONE);
  // Hiding acts on the layer only: the window goes on storing 1004, not WM_CURSOR_NONE.
  EXPECT_FALSE(os->cursorVisible());
  EXPECT_EQ(win.cursor, 1004);
  // Setting an ordinary id is enough to bring the pointer back; no separate call to show it is
  // needed.
  WM_window_cursor_set(&win, 1000);
  EXPECT_TRUE(os->cursorVisible());
  EXPECT_EQ(win.cursor, 1000);
}

TEST_F(Cursors, BitmapTableSizesHotSpotsAndColours)
{
  struct Row {
    int id;
    int hot_x, hot_y;
    // When this is false the two big_hot fields are mere filler and are not compared.
    bool big;
    int big_hot_x, big_hot_y;
    int foreground, background;
  };
  // A hot spot in a corner stays in that corner at both sizes: id 9 has (0, 15) in the 16-pixel
  // bitmap and (0, 31) in the 32-pixel one, the last row each time. Id 18 is the one row with
  // colours other than 0 on 1.
  const Row rows[] = {
      {2, 6, 7, false, 0, 0, 0, 1},   {4, 7, 6, false, 0, 0, 0, 1},
      {5, 7, 7, true, 15, 15, 0, 1},  {6, 7, 7, true, 15, 15, 0, 1},
      {8, 9, 8, false, 0, 0, 0, 1},   {9, 0, 15, true, 0, 31, 0, 1},
      {10, 0, 0, true, 0, 0, 0, 1},   {11, 9, 8, false, 0, 0, 0, 1},
      {12, 0, 15, false, 0, 0, 0, 1}, {16, 8, 8, false, 0, 0, 0, 1},
      {17, 1, 15, false, 0, 0, 0, 1}, {18, 8, 8, false, 0, 0, 5, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.id);
    const wmBitmapCursor *c = wm_cursor_bitmap_get(row.id);
    // The checks below read through the pointer, so a missing entry has to end the test here.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->small_width, 16);
    EXPECT_EQ(c->small_hot_x, row.hot_x);
    EXPECT_EQ(c->small_hot_y, row.hot_y);
    EXPECT_EQ(bool(c->has_big), row.big);
    if (row.big) {
      EXPECT_EQ(c->big_width, 32);
      EXPECT_EQ(c->big_hot_x, row.big_hot_x);
      EXPECT_EQ(c->big_hot_y, row.big_hot_y);
    }
    EXPECT_EQ(c->foreground, row.foreground);
    EXPECT_EQ(c->background, row.background);
    /* Every drawn pixel is inside the mask, or it would not show. */
    for (int i = 0; i < 32; i++) {
      // The 32 bytes are 16 rows of 16 pixels at one bit each. A bitmap byte of 0x18 under a mask
      // byte of 0x10 would leave 0x08 and fail.
      EXPECT_EQ(c->small_bitmap[i] & ~c->small_mask[i], 0);
    }
  }
  // Ids 1 and 19 lie just outside the two ends of the bitmap range; both must give null, not a
  // neighbouring entry.
  EXPECT_EQ(wm_cursor_bitmap_get(1), nullptr);
  EXPECT_EQ(wm_cursor_bitmap_get(19), nullptr);
}

TEST_F(Cursors, LargeCursorPreferenceTakesTheBigBitmapWhereThereIsOne)
{
  TestWindow recording(system, false);
  wmWindow w = {};
  w.wsyswin = &recording;
  struct Row {
    int curssize, id;
    int width, hot_x, hot_y, foreground, background;
  };
  // The first two rows set id 9 twice running with only the preference changed. The second set
  // must therefore reach the layer even though the window already stores that id.
  const Row rows[] = {
      {0, 9, 16, 0, 15, 0, 1},
      {1, 9, 32, 0, 31, 0, 1},
      {1, 5, 32, 15, 15, 0, 1},
      {1, 12, 16, 0, 15, 0, 1}, /* no big version */
      {1, 18, 16, 8, 8, 5, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "curssize " << row.curssize << " id " << row.id);
    // The preference is read at the moment a cursor is set, so it has to be in place before the
    // call.
    QKE_userdef.curssize = short(row.curssize);
    WM_window_cursor_set(&w, row.id);
    EXPECT_EQ(recording.last.width, row.width);
    // The bitmaps are square, so the width column serves for the height too.
    EXPECT_EQ(recording.last.height, row.width);
    EXPECT_EQ(recording.last.hot_x, row.hot_x);
    EXPECT_EQ(recording.last.hot_y, row.hot_y);
    EXPECT_EQ(recording.last.foreground, row.foreground);
    EXPECT_EQ(recording.last.background, row.background);
  }
  /* The number cursor is always 16 by 16 with its hot spot in the middle. */
  WM_window_cursor_number(&w, 7);
  // curssize is still 1 from the last row, which shows that the preference does not enlarge the
  // number cursor.
  EXPECT_EQ(recording.last.width, 16);
  EXPECT_EQ(recording.last.hot_x, 7);
  EXPECT_EQ(recording.last.hot_y, 7);
}

TEST_F(Cursors, SecondModalCursorIsIgnored)
{
  WM_window_cursor_set(&win, 1000);
  WM_window_cursor_modal_set(&win, 11);
  EXPECT_EQ(win.cursor, 11);
  // The first modal cursor moves the ordinary one into lastcursor, the single place there is to
  // save it.
  EXPECT_EQ(win.lastcursor, 1000);
  // With lastcursor in use the call is dropped whole. If it were obeyed, 11 would be saved over
  // 1000 and the restore would end on the wrong cursor.
  WM_window_cursor_modal_set(&win, 17);
  EXPECT_EQ(win.cursor, 11);
  EXPECT_EQ(win.lastcursor, 1000);
  WM_window_cursor_modal_restore(&win);
  EXPECT_EQ(win.cursor, 1000);
  // Zero marks the place as free, which lets the next modal cursor in and makes a further restore
  // do nothing.
  EXPECT_EQ(win.lastcursor, 0);
  WM_window_cursor_modal_restore(&win); /* nothing saved: stays */
  EXPECT_EQ(win.cursor, 1000);
}

TEST_F(Cursors, BusyCursorInEveryWindowAndBack)
{
  bContext *C = CTX_create();
  wmWindowManager wm = {};
  wmWindow other = {};
  // This window has no layer window behind it, so the busy cursor must cope with a null wsyswin
  // and still update the stored ids.
  other.cursor = 1004;
  win.cursor = 1000;
  QVI_list_push_back(&wm.windows, &win);
  QVI_list_push_back(&wm.windows, &other);
  // The busy cursor call is given only the context and finds the windows through this manager's
  // list.
  CTX_set_window_manager(C, &wm);
  WM_windows_busy_cursor(C, true);
  EXPECT_EQ(win.cursor, 1001);
  EXPECT_EQ(os->cursorShape(), 8);
  EXPECT_EQ(other.cursor, 1001);
  // Both windows already have a saved cursor, so this repeat must not save 1001 over 1000 and
  // 1004. One call with false then undoes both calls with true.
  WM_windows_busy_cursor(C, true); /* the saved cursors are kept */
  WM_windows_busy_cursor(C, false);
  EXPECT_EQ(win.cursor, 1000);
  EXPECT_EQ(other.cursor, 1004);
  EXPECT_EQ(win.lastcursor, 0);
  CTX_free(C);
}

TEST_F(Cursors, NumberCursorShowsTheLastFourDigits)
{
  /* Glyph rows 1 and 7 of the digit font (row 0 is blank in every digit). */
  const uint8_t row1[10] = {0x38, 0x18, 0x3c, 0x7c, 0x20, 0x7c, 0x38, 0x7c, 0x3c, 0x38};
  const uint8_t row7[10] = {0x38, 0x38, 0x7e, 0x3c, 0x20, 0x38, 0x38, 0x08, 0x3c, 0x38};
  struct Row {
    int number;
    int cells[4]; /* thousands, hundreds, tens, units; -1 empty */
  };
  // 12345 loses its leading 1. Leading zeros stay blank while inner and trailing ones are drawn,
  // as 1005 and 70 show. Zero draws no digit at all, and -42 is drawn as 42 without a sign.
  const Row rows[] = {
      {12345, {2, 3, 4, 5}}, {5, {-1, -1, -1, 5}}, {0, {-1, -1, -1, -1}},
      {1005, {1, 0, 0, 5}},  {70, {-1, -1, 7, 0}}, {-42, {-1, -1, 4, 2}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.number);
    // Left unset on purpose of the check: wm_cursor_number_bitmap itself has to clear the cells it
    // leaves empty, or the comparisons with 0 would meet old stack contents.
    uint8_t bitmap[16][2];
    wm_cursor_number_bitmap(row.number, bitmap);
    // Each of the 16 rows is two bytes, and a digit fills one byte by eight rows. Thousands and
    // hundreds share the upper half, tens and units the lower, so 12345 reads as 23 above 45.
    const struct {
      int row0, column;
    } cells[4] = {{0, 0}, {0, 1}, {8, 0}, {8, 1}};
    for (int i = 0; i < 4; i++) {
      const int digit = row.cells[i];
      EXPECT_EQ(bitmap[cells[i].row0][cells[i].column], 0);
      // The test for a negative digit comes first, since -1 must not be used as an index.
      EXPECT_EQ(bitmap[cells[i].row0 + 1][cells[i].column], digit < 0 ? 0 : row1[digit]);
      EXPECT_EQ(bitmap[cells[i].row0 + 7][cells[i].column], digit < 0 ? 0 : row7[digit]);
    }
  }
  // The number cursor saves the current cursor as a modal one does, so the modal restore ends it:
  // 1000 comes back, and with it layer shape 1.
  win.cursor = 1000;
  WM_window_cursor_number(&win, 12345);
  EXPECT_EQ(win.lastcursor, 1000);
  EXPECT_EQ(os->cursorShape(), 22);
  WM_window_cursor_modal_restore(&win);
  EXPECT_EQ(os->cursorShape(), 1);
}

TEST_F(Cursors, GrabModesReachTheLayer)
{
  struct Row {
    bool wrap, hide;
    int mode;
  };
  // Hiding outranks wrapping: with both asked for the mode is 3, the same as for hiding alone.
  const Row rows[] = {{false, false, 1}, {true, false, 2}, {false, true, 3}, {true, true, 3}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.mode);
    WM_window_cursor_grab(&win, row.wrap, row.hide, nullptr);
    EXPECT_EQ(win.grabcursor, row.mode);
    EXPECT_EQ(os->grabMode(), row.mode);
    // Releasing in every turn makes the next row start from mode 0, so a grab that did nothing
    // cannot pass on the mode left before it.
    WM_window_cursor_ungrab(&win);
    EXPECT_EQ(win.grabcursor, 0);
    EXPECT_EQ(os->grabMode(), WSYS_GRAB_DISABLED);
  }
  /* Bounds in window pixels with y up: a 50-pixel band at the window's top is the layer's
   * screen rows 0..50. */
  const int bounds[4] = {10, 100, 60, 50};
  // The corners are left, top, right, bottom. With a height of 100, top 100 becomes 100 - 100 = 0
  // and bottom 50 becomes 100 - 50 = 50, while x passes through unchanged.
  WM_window_cursor_grab(&win, true, false, bounds);
  WSYS_Rect rect;
  ASSERT_TRUE(os->grabBounds(rect));
  EXPECT_EQ(rect.m_l, 10);
  EXPECT_EQ(rect.m_r, 60);
  EXPECT_EQ(rect.m_t, 0);
  EXPECT_EQ(rect.m_b, 50);
  WM_window_cursor_ungrab(&win);
  /* Callers without a region pass -1 corners: the whole window, no bounds of their own. */
  const int none[4] = {-1, -1, -1, -1};
  WM_window_cursor_grab(&win, true, false, none);
  ASSERT_TRUE(os->grabBounds(rect));
  // The right edge is the window's full width. It differs from the 60 of the earlier band, so
  // bounds that survived the ungrab would show.
  EXPECT_EQ(rect.m_r, 200);
  WM_window_cursor_ungrab(&win);
}

TEST_F(Cursors, GrabSkippedInDebugModeAndWithAPen)
{
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  WM_window_cursor_grab(&win, true, false, nullptr);
  // In debug mode the grab is refused before the window records anything, unlike the pen case
  // below.
  EXPECT_EQ(win.grabcursor, 0);
  EXPECT_EQ(os->grabMode(), WSYS_GRAB_DISABLED);
  // Cleared before the pen case, which would otherwise be skipped for the debug flag and prove
  // nothing about the pen.
  QKE_globals.flags &= ~QKE_GFLAG_DEBUG;

  TestWindow pen(system, true);
  wmWindow pen_win = {};
  pen_win.wsyswin = &pen;
  WM_window_cursor_grab(&pen_win, true, false, nullptr);
  // With a pen the window still records the wrap mode it was asked for; only the layer is left
  // ungrabbed.
  EXPECT_EQ(pen_win.grabcursor, 2);
  EXPECT_EQ(pen.grabMode(), WSYS_GRAB_DISABLED);
}

bool poll_false(bContext *)
{
  return false;
}
// The tests look at the list and at the tagging and never draw, so the callback needs no body.
void draw_nothing(bContext *, int, int, void *) {}

TEST(PaintCursors, AddRemoveAndForeignHandles)
{
  wmWindowManager wm = {};
  int data = 0;
  wmPaintCursor *a = WM_paint_cursor_add(&wm, nullptr, draw_nothing, &data);
  wmPaintCursor *b = WM_paint_cursor_add(&wm, poll_false, draw_nothing, nullptr);
  // New cursors go to the back of the list, so the order of adding is kept.
  EXPECT_EQ(wm.paintcursors.first, a);
  EXPECT_EQ(wm.paintcursors.last, b);
  EXPECT_EQ(a->custom_data, &data);
  // A record that was never in the list, and a local at that: remove has to find a handle in the
  // list before it unlinks or frees it.
  wmPaintCursor foreign = {};
  WM_paint_cursor_remove(&wm, &foreign);
  WM_paint_cursor_remove(&wm, nullptr);
  EXPECT_EQ(QVI_list_count(&wm.paintcursors), 2);
  WM_paint_cursor_remove(&wm, a);
  EXPECT_EQ(wm.paintcursors.first, b);
  // The pointer no longer names a list entry, so remove may compare it with the entries but must
  // not read through it.
  WM_paint_cursor_remove(&wm, a); /* already gone: the list is not searched past its end */
  wm_paint_cursors_free(&wm);
  EXPECT_EQ(wm.paintcursors.first, nullptr);
}

// The redraw hook is a plain function without user data, so the record has to be global. The tests
// clear it between steps, because it only grows.
std::vector<ARegion *> g_tagged;
void record_tag(ARegion *region)
{
  g_tagged.push_back(region);
}

TEST(PaintCursors, PointerMoveTagsTheRegionsItLeftAndEntered)
{
  /* Two side-by-side areas of one region each; the pointer moves from the right one into the
   * left one. */
  bContext *C = CTX_create();
  wmWindowManager wm = {};
  wmWindow win = {};
  bScreen screen = {};
  ScrArea left = {}, right = {};
  ARegion left_region = {}, right_region = {};
  // The rectangles are xmin, xmax, ymin, ymax: x 50 falls in the left region and x 150 in the
  // right one.
  left.totrct = left_region.winrct = {0, 99, 0, 99};
  right.totrct = right_region.winrct = {100, 199, 0, 99};
  QVI_list_push_back(&left.regionbase, &left_region);
  QVI_list_push_back(&right.regionbase, &right_region);
  QVI_list_push_back(&screen.areabase, &left);
  QVI_list_push_back(&screen.areabase, &right);
  win.screen = &screen;
  CTX_set_window_manager(C, &wm);
  CTX_set_window(C, &win);
  CTX_set_screen(C, &screen);
  CTX_set_area(C, &left);
  CTX_set_region(C, &left_region);
  win.drawmethod = WM_DRAW_OVERLAP; /* redraws tagged regions (triple buffering would not) */
  // The hooks are global, so the whole table is copied here and put back at the end, before other
  // tests use it.
  const WM_DrawHooks saved_draw_hooks = WM_draw_hooks;
  WM_draw_hooks.region_tag_redraw = record_tag;

  wmEvent event = {};
  event.kind = MOUSEMOVE;
  event.win_x = 50;
  event.win_y = 50;
  event.last_x = 150;
  event.last_y = 50;
  wm_paint_cursor_test(C, &event); /* no paint cursors: nothing */
  EXPECT_TRUE(g_tagged.empty());

  // A null poll counts as agreement, so this cursor is active in both regions.
  WM_paint_cursor_add(&wm, nullptr, draw_nothing, nullptr);
  wm_paint_cursor_test(C, &event);
  // The size is asserted before the two entries are indexed.
  ASSERT_EQ(g_tagged.size(), 2u);
  // The region under the pointer now comes first, then the one under its last position.
  EXPECT_EQ(g_tagged[0], &left_region);
  EXPECT_EQ(g_tagged[1], &right_region);
  EXPECT_EQ(screen.do_draw_paintcursor, 1);
  // The right region is tagged too, yet the context must come back with the area and region it had
  // before the call.
  EXPECT_EQ(CTX_get_area(C), &left);
  EXPECT_EQ(CTX_get_region(C), &left_region);

  /* A move inside one region tags it once; a failing poll tags nothing. */
  g_tagged.clear();
  // x 60 and x 50 both lie in the left region, so the old and new positions lead to one tag, not
  // two.
  event.last_x = 60;
  wm_paint_cursor_test(C, &event);
  EXPECT_EQ(g_tagged.size(), 1u);
  // The cursor without a poll has to go first; left in the list it would still agree, and the
  // regions would be tagged whatever the new one says.
  wm_paint_cursors_free(&wm);
  WM_paint_cursor_add(&wm, poll_false, draw_nothing, nullptr);
  g_tagged.clear();
  wm_paint_cursor_test(C, &event);
  EXPECT_TRUE(g_tagged.empty());

  wm_paint_cursors_free(&wm);
  WM_draw_hooks = saved_draw_hooks;
  CTX_free(C);
}

} // namespace
