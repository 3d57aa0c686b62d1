/* The draw pass without GL: texture splits and the quads drawn from them, selection colours by
 * depth, draw-method resolution, what needs drawing, overlap tagging, the exchange redraw and
 * paint cursors. */

#include "WM_api.h"
#include "WM_cursors.h"
#include "WM_draw_api.h"
#include "WM_event_types.h"

#include "GPU_extensions.h"
#include "QKE_context.h"
#include "QKE_global.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Parts are powers of two that together cover the size. 1300 takes 1024, leaving 276, then 256,
// leaving 20, which rounds up to 32. 1000 goes straight to 1024 instead of using up several parts.
TEST(TripleTextures, SizesSplitIntoAtMostThreePowersOfTwo)
{
  struct Case {
    int size;
    std::vector<int> parts;
  } cases[] = {
      {1300, {1024, 256, 32}}, {1000, {1024}}, {1024, {1024}}, {700, {512, 128, 64}},
      {3, {2, 1}},             {1, {1}},       {1500, {1024, 512}},
  };
  for (const Case &c : cases) {
    int parts[3] = {};
    const int count = wm_triple_split_size(c.size, 3, parts);
    // Only the first count entries are compared, as the split may use fewer than three.
    EXPECT_EQ(std::vector<int>(parts, parts + count), c.parts) << c.size;
  }
}

TEST(TripleTextures, LastColumnAndRowTakeTheRemainingPixels)
{
  wmDrawTriple triple = {};
  triple.tex_count_x = wm_triple_split_size(1300, 3, triple.tex_widths);
  triple.tex_count_y = wm_triple_split_size(200, 3, triple.tex_heights);
  ASSERT_EQ(triple.tex_count_x, 3);
  ASSERT_EQ(triple.tex_count_y, 3); /* 128, 64, 8 */
  // Three columns by three rows, stored row by row with x running fastest: 0 to 2 are the first
  // row and 8 is the last column of the last row.
  rcti rects[9];
  wm_triple_quads_get(&triple, 1300, 200, rects);
  // The last texture is 32 wide, but only 1300 - 1024 - 256 = 20 pixels of it are shown. The last
  // row likewise starts at 128 + 64 = 192 and ends at 200.
  const int widths[3] = {1024, 256, 20};
  const int xmins[3] = {0, 1024, 1280};
  for (int x = 0; x < 3; x++) {
    EXPECT_EQ(rects[x].xmin, xmins[x]);
    EXPECT_EQ(rects[x].xmax - rects[x].xmin, widths[x]);
  }
  EXPECT_EQ(rects[8].ymin, 192);
  EXPECT_EQ(rects[8].ymax, 200);
}

// The largest index depends on how many bits each channel keeps. Depths 15 and 16 share 0x7FFF,
// five bits for each of three channels, and depth 8 stops at 0x3F, two bits each.
TEST(Picking, IndicesSurviveTheColourRoundTripAtEveryDepth)
{
  struct Case {
    int bits;
    unsigned int largest;
  } cases[] = {{8, 0x3F}, {12, 0xFFF}, {15, 0x7FFF}, {16, 0x7FFF}, {18, 0x3FFFF},
               {24, 0xFFFFFF}};
  for (const Case &c : cases) {
    // A third of the largest index has alternating bits, such as 0xFFF / 3 = 0x555, which shows up
    // shifted or swapped channels that a value of all ones would hide.
    for (unsigned int index : {1u, 5u, c.largest / 3, c.largest}) {
      const unsigned int colour = wm_index_to_backbuf_color_bits(index, c.bits);
      EXPECT_EQ(wm_backbuf_color_to_index_bits(colour, c.bits), index)
          << c.bits << " bits, index " << index;
    }
    EXPECT_EQ(wm_backbuf_color_to_index_bits(0, c.bits), 0u) << c.bits;
  }
  /* Low bits of each channel are set so that reduced channels still read back. */
  EXPECT_EQ(wm_index_to_backbuf_color_bits(0x7FFF, 16), 0xFFFFFFu);
  // Index 0 is not black at this depth: the three low bits of each channel are set, and the five
  // above them carry the index.
  EXPECT_EQ(wm_index_to_backbuf_color_bits(0, 16), 0x070707u);
}

int g_platform_device = 0, g_platform_os = 0, g_platform_driver = 0;
// All three masks have to share a bit with the pretended platform, so a query that fits the device
// but not the system or driver gets 0.
int fake_platform_matches(int device, int os, int driver)
{
  return (device & g_platform_device) && (os & g_platform_os) && (driver & g_platform_driver);
}

TEST(DrawMethod, AutomaticFollowsThePlatform)
{
  const WM_DrawGpuQueries saved = WM_draw_gpu_queries;
  WM_draw_gpu_queries.platform_matches = fake_platform_matches;
  struct Case {
    int device, os, driver, method;
  } cases[] = {
      {GPU_DEVICE_ATI, 0x40000, GPU_DRIVER_OPENSOURCE, WM_DRAW_OVERLAP},
      {GPU_DEVICE_SOFTWARE, 0x10000, GPU_DRIVER_SOFTWARE, WM_DRAW_OVERLAP_FLIP},
  };
  wmWindow win = {};
  win.drawmethod = WM_DRAW_AUTOMATIC;
  for (const Case &c : cases) {
    g_platform_device = c.device;
    g_platform_os = c.os;
    g_platform_driver = c.driver;
    EXPECT_EQ(wm_window_draw_method(&win), c.method) << c.device;
  }
  // The software platform of the last case is still in force and would give WM_DRAW_OVERLAP_FLIP,
  // so this shows that an explicit method is not replaced.
  win.drawmethod = WM_DRAW_FULL;
  EXPECT_EQ(wm_window_draw_method(&win), WM_DRAW_FULL);
  WM_draw_gpu_queries = saved;
}

std::vector<ARegion *> g_drawn;
// Clearing the tag lets the next pass find the region idle; the recorded order is the drawing
// order.
void record_region_draw(bContext *, ARegion *region)
{
  g_drawn.push_back(region);
  region->do_draw = 0;
}

/* One window with a 3D view area of two regions side by side and room for a popup. */
struct Drawing : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow *win = nullptr;
  bScreen screen = {};
  ScrArea area = {};
  View3D v3d = {};
  ARegion left = {}, right = {}, popup = {};
  WM_DrawHooks saved_hooks = {};
  int saved_method = 0;

  // The arguments follow the field order of rcti: xmin, xmax, ymin, ymax. Both edges belong to the
  // rectangle, so 0 to 199 is 200 pixels wide.
  static void set_rect(ARegion &r, int x1, int x2, int y1, int y2, short swinid)
  {
    r.winrct = {x1, x2, y1, y2};
    r.swinid = swinid;
  }
  void SetUp() override
  {
    saved_hooks = WM_draw_hooks;
    saved_method = QKE_userdef.wmdrawmethod;
    WM_draw_hooks = {};
    WM_draw_hooks.region_draw = record_region_draw;
    g_drawn.clear();
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    // Allocated directly, not through wm_window_create, so TearDown frees the plain block itself.
    win = MEM_calloc_struct<wmWindow>("test window");
    win->sizex = 400;
    win->sizey = 300;
    win->screen = &screen;
    QVI_list_push_back(&wm.windows, win);
    area.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&area.spacedata, &v3d);
    set_rect(left, 0, 199, 0, 299, 2);
    set_rect(right, 200, 399, 0, 299, 3);
    // Straddles the border between the two halves at 200. It is not linked into a list here; a
    // test that wants it drawn does that.
    set_rect(popup, 150, 250, 100, 150, 4);
    QVI_list_push_back(&area.regionbase, &left);
    QVI_list_push_back(&area.regionbase, &right);
    QVI_list_push_back(&screen.areabase, &area);
  }
  void TearDown() override
  {
    MEM_free_block(win);
    CTX_free(C);
    WM_draw_hooks = saved_hooks;
    QKE_userdef.wmdrawmethod = saved_method;
  }
  // Sets the user preference and the window's own method to the same value, so a test does not
  // hang on which of them the pass reads.
  void use_method(int method)
  {
    QKE_userdef.wmdrawmethod = method;
    win->drawmethod = method;
  }
};

TEST_F(Drawing, OnlyTaggedWindowsNeedDrawing)
{
  EXPECT_EQ(wm_window_needs_draw(win), 0);
  struct Case {
    const char *what;
    short *tag;
  } cases[] = {{"screen", &screen.do_draw},
               {"refresh", &screen.do_refresh},
               {"gesture", &screen.do_draw_gesture},
               {"paint cursor", &screen.do_draw_paintcursor},
               {"area region", &left.do_draw}};
  for (const Case &c : cases) {
    *c.tag = 1;
    // One tag is set at a time and cleared before the next, so each answer is owed to that tag
    // alone.
    EXPECT_EQ(wm_window_needs_draw(win), 1) << c.what;
    *c.tag = 0;
  }
  /* A region without a sub-window draws nothing. */
  left.swinid = 0;
  left.do_draw = 1;
  EXPECT_EQ(wm_window_needs_draw(win), 0);
}

TEST_F(Drawing, OverlapDrawsOnlyTaggedRegionsAndMarksTheViewBackBufferStale)
{
  use_method(WM_DRAW_OVERLAP);
  right.do_draw = 1;
  WM_windows_draw(C);
  EXPECT_EQ(g_drawn, (std::vector<ARegion *>{&right}));
  EXPECT_TRUE(v3d.flag & 0x8);
  g_drawn.clear();
  WM_windows_draw(C);
  EXPECT_TRUE(g_drawn.empty()) << "an idle window is not drawn";
}

TEST_F(Drawing, ExchangeDrawsARegionAgainInTheNextPass)
{
  use_method(WM_DRAW_OVERLAP_FLIP);
  left.do_draw = 1;
  WM_windows_draw(C);
  // After one pass only one of the two exchanged buffers holds the region. The second pass draws
  // it into the other and reaches WIN_BOTH_OK, after which a third pass has nothing to repeat.
  EXPECT_EQ(left.swap, WIN_BACK_OK);
  g_drawn.clear();
  screen.do_draw_paintcursor = 1; /* something else makes the window draw */
  testing::internal::CaptureStdout();
  WM_windows_draw(C);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "draws swap exchange 2\n");
  EXPECT_EQ(g_drawn, (std::vector<ARegion *>{&left}));
  EXPECT_EQ(left.swap, WIN_BOTH_OK);
  g_drawn.clear();
  screen.do_draw_paintcursor = 1;
  WM_windows_draw(C);
  EXPECT_TRUE(g_drawn.empty());
}

TEST_F(Drawing, ClosingAPopupRedrawsOnlyTheRegionsUnderIt)
{
  use_method(WM_DRAW_OVERLAP);
  // The left region now ends at 99, clear of the popup's 150 to 250, while the right one spans 100
  // to 399 and lies under it.
  set_rect(left, 0, 99, 0, 299, 2);
  set_rect(right, 100, 399, 0, 299, 3);
  popup.winrct = {150, 250, 100, 150};
  wm_draw_region_release_tag(win, &popup);
  EXPECT_EQ(left.do_draw, 0);
  EXPECT_EQ(right.do_draw, 1);
  EXPECT_EQ(screen.do_draw, 1);
}

TEST_F(Drawing, PopupTaggedOverARegionGetsDrawnAfterIt)
{
  use_method(WM_DRAW_OVERLAP);
  QVI_list_push_back(&screen.regionbase, &popup);
  left.do_draw = 1; /* 0..199 overlaps the popup's 150..250 */
  WM_windows_draw(C);
  /* The popup touches both halves, so the right one is redrawn under it too. */
  EXPECT_EQ(g_drawn, (std::vector<ARegion *>{&left, &right, &popup}));
  QVI_list_unlink(&screen.regionbase, &popup);
}

std::vector<std::pair<int, int>> g_cursor_at;
void record_cursor(bContext *, int x, int y, void *)
{
  g_cursor_at.emplace_back(x, y);
}
bool poll_never(bContext *)
{
  return false;
}

TEST_F(Drawing, PaintCursorsDrawInTheActiveRegionRelativeToIt)
{
  g_cursor_at.clear();
  // A local stands in as the window's event state, so the window's pointer is cleared again before
  // the test returns.
  wmEvent state = {};
  state.win_x = 250;
  state.win_y = 40;
  win->eventstate = &state;
  WM_paint_cursor_add(&wm, nullptr, record_cursor, nullptr);
  // The first cursor has no poll and is drawn; this one refuses, so it must not add a second
  // entry.
  WM_paint_cursor_add(&wm, poll_never, record_cursor, nullptr);
  screen.subwinactive = right.swinid;
  CTX_set_window(C, win);
  wm_paint_cursors_draw(C, &left);
  EXPECT_TRUE(g_cursor_at.empty());
  wm_paint_cursors_draw(C, &right);
  // Positions are relative to the region's corner: 250 - 200 = 50 across and 40 - 0 = 40 up.
  EXPECT_EQ(g_cursor_at, (std::vector<std::pair<int, int>>{{50, 40}}));
  CTX_set_window(C, nullptr);
  win->eventstate = nullptr;
  QVI_list_free_links(&wm.paintcursors);
}

} // namespace
