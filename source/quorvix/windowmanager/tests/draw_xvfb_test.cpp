/* Window drawing with real GL under a private X server: sub-window viewports and projections,
 * picking colours read back, the triple-buffer textures and their failure. */

#include "WM_api.h"
#include "WM_draw_api.h"
#include "WM_dragdrop_api.h"
#include "WM_gesture_api.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "WSYS_Window.h"
#include "WSYS_api.h"
#include "qv_test_xvfb.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#ifdef QV_WITH_SANITIZER
#  include <sanitizer/lsan_interface.h>
#endif

/* Last: Xlib's macros clash with names above. */
#include <GL/gl.h>

namespace
{

/* Region drawing stand-in: fills the region's sub-window with its colour. */
unsigned char g_fill[3] = {255, 0, 0};
// Tells whether a region was really drawn or its picture came from a kept buffer; tests set it to
// zero before they count.
int g_region_draws = 0;
// glClear ignores the viewport but obeys the scissor test, so without enabling the latter the
// colour would fill the whole window instead of the sub-window.
void fill_region(bContext *C, ARegion *region)
{
  wmWindow *win = CTX_get_window(C);
  wmSubWindowSetWhole(win, region->swinid);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(g_fill[0] / 255.0f, g_fill[1] / 255.0f, g_fill[2] / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  region->do_draw = 0;
  g_region_draws++;
}

// A window of 320 by 240 with one sub-window for all of it and one for a region on its left half.
// SetUp starts the window system, opens the window and makes it current before adding sub-windows,
// because adding one already sets GL state.
struct GLWindow : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  wmWindow *win = nullptr;
  WM_DrawHooks saved_hooks = {};
  WM_DrawGpuQueries saved_queries = {};
  int saved_method = 0;
  bool lsan_disabled = false;

  void SetUp() override
  {
    QV_XVFB_REQUIRE();
#ifdef QV_WITH_SANITIZER
    /* Mesa's software rasterizer keeps allocations of its own past the context; this module's
     * records are checked by the guarded allocator's count instead. */
    __lsan_disable();
    lsan_disabled = true;
#endif
    saved_hooks = WM_draw_hooks;
    saved_queries = WM_draw_gpu_queries;
    saved_method = QKE_userdef.wmdrawmethod;
    WM_draw_hooks = {};
    WM_draw_hooks.region_draw = fill_region;
    RNA_init();
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    ASSERT_TRUE(wm_window_system_start(C));
    win = wm_window_create(C);
    win->sizex = 320;
    win->sizey = 240;
    win->screen = &screen;
    wm_windows_os_open_all(&wm);
    ASSERT_NE(win->wsyswin, nullptr);
    wm_window_make_current(C, win);
    const rcti whole = {0, 319, 0, 239};
    // This sub-window and the region's are open in every test, which is why the first one that a
    // test adds gets id 3.
    screen.mainwin = short(wm_subwindow_add(win, &whole));
    region.winrct = {0, 159, 0, 239};
    region.swinid = short(wm_subwindow_add(win, &region.winrct));
    QVI_list_push_back(&area.regionbase, &region);
    QVI_list_push_back(&screen.areabase, &area);
  }
  void TearDown() override
  {
    // The context is still null when the X server requirement ends SetUp early. No hook or
    // preference has been changed by then, so nothing needs to be put back.
    if (!C) {
      return;
    }
    while (wmWindow *w = static_cast<wmWindow *>(wm.windows.first)) {
      // GL objects can only be deleted with their context current, so this comes before the draw
      // state is released.
      wm_window_make_current(C, w);
      wm_draw_state_release(w);
      QVI_list_unlink(&wm.windows, w);
      wm_window_release(C, &wm, w);
    }
    wm_window_system_dispose();
    QKE_report_list_clear(&wm.reports);
    CTX_free(C);
    RNA_shutdown();
    WM_draw_hooks = saved_hooks;
    WM_draw_gpu_queries = saved_queries;
    QKE_userdef.wmdrawmethod = saved_method;
#ifdef QV_WITH_SANITIZER
    // Disabling and enabling have to be paired, so this is skipped when SetUp never got as far as
    // disabling.
    if (lsan_disabled) {
      __lsan_enable();
    }
#endif
  }

  void use_method(int method)
  {
    QKE_userdef.wmdrawmethod = method;
    win->drawmethod = method;
  }
  // Reads one pixel of the back buffer in window coordinates, with the origin at the lower left.
  // glFinish makes sure that earlier drawing has landed, and alpha is read but dropped.
  void pixel_at(int x, int y, unsigned char out[3])
  {
    glFinish();
    glReadBuffer(GL_BACK);
    unsigned char px[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    out[0] = px[0];
    out[1] = px[1];
    out[2] = px[2];
  }
};

TEST_F(GLWindow, SubWindowSetsViewportAndItsPixelProjection)
{
  // Both edges count, so the size is 139 - 40 + 1 = 100 by 69 - 20 + 1 = 50. Adding the sub-window
  // also makes it current, as the viewport shows.
  const rcti rect = {40, 139, 20, 69};
  const int id = wm_subwindow_add(win, &rect);
  EXPECT_EQ(id, 3);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 40);
  EXPECT_EQ(viewport[1], 20);
  EXPECT_EQ(viewport[2], 100);
  EXPECT_EQ(viewport[3], 50);
  int w = 0, h = 0, x = 0, y = 0;
  wm_subwindow_size_get(win, id, &w, &h);
  wm_subwindow_corner_get(win, id, &x, &y);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 20);

  /* A sub-window's projection is GL's; the main one's is computed. */
  float gl_proj[4][4], main_proj[4][4];
  wm_subwindow_projection_get(win, id, gl_proj);
  EXPECT_NEAR(gl_proj[0][0], 2.0f / 100.0f, 1e-6f);
  // A scale of 2 / 100 means that right - left is 100, and this term means that right + left is
  // 99.25. The projection therefore runs from -0.375 to 99.625, slightly off whole pixels.
  EXPECT_NEAR(gl_proj[3][0], -(99.25f) / 100.0f, 1e-6f);
  wm_subwindow_projection_get(win, screen.mainwin, main_proj);
  EXPECT_NEAR(main_proj[0][0], 2.0f / 320.0f, 1e-6f);
  EXPECT_NEAR(main_proj[1][1], 2.0f / 240.0f, 1e-6f);
  // The depth term of an orthographic projection is -2 / (far - near), so the depth range is 200.
  EXPECT_NEAR(main_proj[2][2], -2.0f / 200.0f, 1e-6f);

  /* Positions are limited to the window. */
  const rcti beyond = {300, 999, 200, 999};
  // The far edges are limited to the window's 320 and 240. With both edges counted that leaves 320
  // - 300 + 1 = 21 by 240 - 200 + 1 = 41.
  wm_subwindow_position(win, id, &beyond);
  wm_subwindow_size_get(win, id, &w, &h);
  EXPECT_EQ(w, 21);
  EXPECT_EQ(h, 41);

  testing::internal::CaptureStdout();
  wm_subwindow_close(win, id);
  // The first close is silent. The second finds no such id and prints a message, and so does
  // selecting the closed id, which gives the two lines expected below.
  wm_subwindow_close(win, id);
  wmSubWindowSetWhole(win, id);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "wm_subwindow_close: Internal error, bad winid: 3\nwmSubWindowSet 3: doesn't "
            "exist\n");
  EXPECT_EQ(wm_subwindow_add(win, &rect), 3) << "ids follow the largest open one";
}

TEST_F(GLWindow, ColourDepthAskedInsideABeginIsAskedAgainLater)
{
  wmSubWindowSetWhole(win, screen.mainwin);
  // GL allows no state queries between glBegin and glEnd, so the depth asked for here is
  // unreliable and its result is dropped. A function that remembered it would fail the comparison
  // after glEnd.
  glBegin(GL_POINTS);
  (void)wm_framebuffer_color_bits();
  glEnd();
  GLint r = 0, g = 0, b = 0;
  glGetIntegerv(GL_RED_BITS, &r);
  glGetIntegerv(GL_GREEN_BITS, &g);
  glGetIntegerv(GL_BLUE_BITS, &b);
  ASSERT_GT(r + g + b, 0);
  EXPECT_EQ(wm_framebuffer_color_bits(), int(r + g + b));
}

TEST_F(GLWindow, PickedIndexReadsBackFromTheFrameBuffer)
{
  wmSubWindowSetWhole(win, screen.mainwin);
  // With the scissor test off the clear reaches the whole buffer, so no colour from earlier
  // drawing can be read as an index.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // The last index needs 21 bits, so it only survives on a frame buffer with 24 colour bits.
  const unsigned int indices[] = {1, 0x7FFF, 0x123456};
  for (int i = 0; i < 3; i++) {
    WM_backbuf_index_color_set(indices[i]);
    glBegin(GL_POINTS);
    // The main sub-window's projection maps units to pixels, so point i can be read back at 10 +
    // 10 * i, 10.
    glVertex2f(10.0f + 10.0f * float(i), 10.0f);
    glEnd();
  }
  for (int i = 0; i < 3; i++) {
    unsigned char px[3];
    pixel_at(10 + 10 * i, 10, px);
    // Red is the lowest byte, then green, then blue, the order the index conversion expects.
    const unsigned int colour = px[0] | (px[1] << 8) | (px[2] << 16);
    EXPECT_EQ(WM_backbuf_color_to_index(colour), indices[i]) << i;
  }
}

int no_support()
{
  return 0;
}
int tiny_max_size()
{
  return 64;
}

TEST_F(GLWindow, TexturesWithoutNonPowerOfTwoSupportAreSplit)
{
  // With both answers negative the texture sizes have to be powers of two, so a width of 1300 is
  // covered by 1024 + 256 + 32 = 1312.
  WM_draw_gpu_queries.rect_textures = no_support;
  WM_draw_gpu_queries.npot_textures = no_support;
  wmDrawTriple triple = {};
  ASSERT_TRUE(wm_triple_textures_create(&triple, 1300, 200));
  ASSERT_EQ(triple.tex_count_x, 3);
  const int widths[3] = {1024, 256, 32};
  for (int x = 0; x < 3; x++) {
    GLint w = 0;
    // The names are stored row by row, so the first three are the columns of the first row.
    glBindTexture(GL_TEXTURE_2D, triple.tex_names[x]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, widths[x]);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // The textures belong to a local record that no window knows about, so TearDown would not delete
  // them.
  glDeleteTextures(triple.tex_count_x * triple.tex_count_y, triple.tex_names);
}

TEST_F(GLWindow, TripleBufferKeepsThePictureOfUntaggedRegions)
{
  use_method(WM_DRAW_TRIPLE);
  region.do_draw = 1;
  g_region_draws = 0;
  WM_windows_draw(C);
  // The first pass creates the textures and keeps them in the window's drawdata for later passes.
  ASSERT_NE(win->drawdata, nullptr);
  EXPECT_EQ(g_region_draws, 1);
  /* Only the paint cursor is tagged: the region comes from the texture. */
  screen.do_draw_paintcursor = 1;
  WM_windows_draw(C);
  EXPECT_EQ(g_region_draws, 1);
  wm_window_make_current(C, win);
  unsigned char px[3];
  // The middle of the region, which spans 0 to 159 by 0 to 239; the red there was drawn in the
  // first pass only.
  pixel_at(80, 120, px);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 0);
}

TEST_F(GLWindow, TextureFailureSwitchesToOverlapForGood)
{
  use_method(WM_DRAW_TRIPLE);
  WM_draw_gpu_queries.rect_textures = no_support;
  WM_draw_gpu_queries.npot_textures = no_support;
  // Three parts of 64 cover at most 192 pixels, less than the window's 320, so no split can fit
  // and the creation has to fail.
  WM_draw_gpu_queries.max_texture_size = tiny_max_size;
  region.do_draw = 1;
  g_region_draws = 0;
  testing::internal::CaptureStderr();
  WM_windows_draw(C);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WM: failed to allocate texture for triple buffer drawing (texture too large for "
            "graphics card).\n");
  EXPECT_EQ(win->drawfail, 1);
  EXPECT_EQ(win->drawdata, nullptr);
  EXPECT_EQ(g_region_draws, 1) << "the same pass draws with overlap";
  // The real answers are back, so the textures could now be made. That drawdata stays null shows
  // that drawfail is remembered between passes.
  WM_draw_gpu_queries = saved_queries;
  region.do_draw = 1;
  WM_windows_draw(C);
  EXPECT_EQ(win->drawdata, nullptr) << "no second try at the textures";
  EXPECT_EQ(g_region_draws, 2);
}

/* Each gesture alone over a black region: the faint fill inside, the outline (grey or white by
 * stipple) on its edge, nothing outside. Positions are region pixels. */
TEST_F(GLWindow, GesturesDrawFillsAndOutlinesInTheirRegion)
{
  struct Probe {
    int x, y;
    enum { NOTHING, FILL, OUTLINE } expect;
  };
  struct Case {
    const char *what;
    int type, mode;
    rcti rect; /* circle: x, radius, y, unused */
    // Pairs of x and y in one flat list. When it is empty the test fills the gesture from rect
    // instead.
    std::vector<short> points;
    std::vector<Probe> probes;
  };
  // Probes are picked from the geometry. The cross that has not begun spans the region, so 150,
  // 100 is lit far from its centre; once begun it is a plain rectangle and that pixel is dark. The
  // circle around 80, 120 with radius 20 has its edge at 100, 120. The lasso's 30, 170 is halfway
  // between its last point 40, 190 and its first 20, 150, so it also checks that the outline
  // closes.
  const Case cases[] = {
      {"rectangle", WM_GESTURE_RECT, 0, {20, 60, 20, 50}, {},
       {{40, 35, Probe::FILL}, {20, 35, Probe::OUTLINE}, {40, 50, Probe::OUTLINE},
        {80, 35, Probe::NOTHING}}},
      {"cross before it begins", WM_GESTURE_CROSS_RECT, 0, {100, 100, 100, 100}, {},
       {{150, 100, Probe::OUTLINE}, {100, 10, Probe::OUTLINE}, {150, 150, Probe::NOTHING}}},
      {"cross once begun", WM_GESTURE_CROSS_RECT, 1, {100, 140, 100, 130}, {},
       {{120, 115, Probe::FILL}, {150, 100, Probe::NOTHING}}},
      {"straight line", WM_GESTURE_STRAIGHTLINE, 0, {10, 150, 200, 200}, {},
       {{80, 200, Probe::OUTLINE}, {80, 190, Probe::NOTHING}}},
      {"circle", WM_GESTURE_CIRCLE, 0, {80, 20, 120, 0}, {},
       {{80, 120, Probe::FILL}, {100, 120, Probe::OUTLINE}, {80, 160, Probe::NOTHING}}},
      {"lasso", WM_GESTURE_LASSO, 0, {}, {20, 150, 60, 150, 40, 190},
       {{40, 163, Probe::FILL}, {30, 170, Probe::OUTLINE}, {80, 170, Probe::NOTHING}}},
      {"lines", WM_GESTURE_LINES, 0, {}, {20, 150, 60, 150, 40, 190},
       {{40, 163, Probe::FILL}, {60, 150, Probe::OUTLINE}}},
  };
  // Over black, any brightness that is read comes from the gesture.
  g_fill[0] = g_fill[1] = g_fill[2] = 0;
  CTX_set_window(C, win);
  CTX_set_region(C, &region);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    wmEvent start = {};
    wmGesture *gesture = WM_gesture_begin(C, &start, c.type);
    ASSERT_NE(gesture, nullptr);
    gesture->mode = c.mode;
    if (c.points.empty()) {
      *static_cast<rcti *>(gesture->customdata) = c.rect;
    } else {
      std::copy(c.points.begin(), c.points.end(), static_cast<short *>(gesture->customdata));
      // Counts points, not numbers: six shorts make three points.
      gesture->points = int(c.points.size() / 2);
    }
    // Wipes the picture of the previous gesture, which would otherwise still be there to be read.
    fill_region(C, &region);
    WM_gestures_paint(win);
    for (const Probe &p : c.probes) {
      SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
      /* Lines may fall on either side of a pixel edge: the brightest of the 3 x 3 around. */
      int brightest = 0, centre = 0;
      for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
          unsigned char px[3];
          pixel_at(p.x + dx, p.y + dy, px);
          brightest = std::max<int>(brightest, px[0]);
          if (dx == 0 && dy == 0) {
            centre = px[0];
          }
        }
      }
      switch (p.expect) {
        case Probe::NOTHING:
          EXPECT_EQ(brightest, 0);
          break;
        case Probe::FILL:
          // The fill is judged at the exact pixel, since an outline nearby would raise the
          // brightest value.
          EXPECT_GE(centre, 10);
          EXPECT_LE(centre, 16);
          break;
        case Probe::OUTLINE:
          // The limit of 96 is far above the 16 allowed for a fill, so a fill cannot pass for an
          // outline.
          EXPECT_GE(brightest, 96);
          break;
      }
    }
    // Ended before the next case, or WM_gestures_paint would draw both.
    WM_gesture_finish(C, gesture);
  }
  g_fill[0] = 255;
}

/* What the drags asked the interface toolkit to draw, with the colour and blending then. */
struct UICall {
  std::string what;
  int x, y;
  float alpha;
  bool blend;
};
std::vector<UICall> g_ui_calls;
// A negative alpha means that the callback was given none, so the alpha of the current GL colour
// is recorded instead. Blending is read at the moment of the call, before the drawing code can
// turn it off.
void record(const char *what, float x, float y, float alpha)
{
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  g_ui_calls.push_back({what, int(x), int(y), alpha < 0 ? colour[3] : alpha,
                        glIsEnabled(GL_BLEND) == GL_TRUE});
}
void ui_icon(float x, float y, int, float alpha)
{
  record("icon", x, y, alpha);
}
void ui_image(float x, float y, ImBuf *, float, float alpha)
{
  record("image", x, y, alpha);
}
void ui_text(int x, int y, const char *text)
{
  record(text, float(x), float(y), -1.0f);
}
void ui_box(float x1, float y1, float, float, float)
{
  record("box", x1, y1, -1.0f);
}

TEST_F(GLWindow, DragsDrawBesideThePointerWithBlending)
{
  const WM_DragUIHooks saved_ui = WM_drag_ui_hooks;
  // Filled by position, so the values have to follow the order of the struct's fields; two hooks
  // stay null.
  WM_drag_ui_hooks = {ui_icon, ui_image, nullptr, ui_text, ui_box, nullptr};
  g_ui_calls.clear();
  // An event state that is already there is kept, as replacing it would lose the block.
  if (!win->eventstate) {
    win->eventstate = MEM_calloc_struct<wmEvent>("window event state");
  }
  win->eventstate->win_x = 100;
  win->eventstate->win_y = 100;
  char path[] = "abc";
  wmDragData *drag = WM_drag_start(C, 3, WM_DRAG_PATH, path, 0.0);
  std::strcpy(drag->opname, "Open");
  // With a null rectangle the drags are drawn; the bounds test passes one and gets the covered
  // area instead.
  WM_drags_draw(C, win, nullptr);
  // The drag's address serves as a non-null image, which works because ui_image never looks at it.
  WM_drag_image_set(drag, reinterpret_cast<ImBuf *>(drag), 1.0f, 40, 20);
  WM_drags_draw(C, win, nullptr);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  // The pointer is at 100, 100, so the icon starts at 100 - 8, 100 - 2 and the image at 100 - 20,
  // 100 - 10. The tooltip text sits 4 pixels inside its box both ways: 92, 116 becomes 96, 120,
  // and 80, 114 becomes 84, 118.
  const std::vector<std::pair<std::string, std::pair<int, int>>> expected = {
      {"icon", {92, 98}},  {"abc", {110, 101}}, {"box", {92, 116}},  {"Open", {96, 120}},
      {"image", {80, 90}}, {"abc", {80, 74}},   {"box", {80, 114}}, {"Open", {84, 118}}};
  ASSERT_EQ(g_ui_calls.size(), expected.size());
  // Four values for the icon pass, then four for the image pass, in the order of the expected
  // calls; the box is the faint one at 50 / 255.
  const float alphas[] = {0.8f, 1.0f, 50.0f / 255.0f, 1.0f, 0.65f, 1.0f, 50.0f / 255.0f, 1.0f};
  for (size_t i = 0; i < expected.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_ui_calls[i].what, expected[i].first);
    EXPECT_EQ(g_ui_calls[i].x, expected[i].second.first);
    EXPECT_EQ(g_ui_calls[i].y, expected[i].second.second);
    EXPECT_NEAR(g_ui_calls[i].alpha, alphas[i], 0.01f);
    EXPECT_TRUE(g_ui_calls[i].blend);
  }
  // This fixture's TearDown does not free drags, so the test has to.
  WM_drags_free(&wm);
  WM_drag_ui_hooks = saved_ui;
}

} // namespace
