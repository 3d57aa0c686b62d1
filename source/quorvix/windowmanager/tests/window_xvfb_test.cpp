/* Real windows under a private X server: the grey of a new window, the clipboard, a key
 * pressed with XTest reaching an operator through the event pass, cursors, pointer moves and
 * the pointer grab, the drawing state a new context starts from. */

#include "WM_notifier_api.h"
#include "WM_cursors.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"
#include "WM_api.h"
#include "WM_builtin_operators.h"
#include "WM_hooks.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"
#include "GPU_draw.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "WSYS_Window.h"
#include "WSYS_api.h"
#include "qv_test_wait.h"
#include "qv_test_xvfb.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

/* Last: Xlib's macros (None, Bool) clash with names above. */
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

int g_exec_calls = 0;

int exec_count(bContext *, wmOperator *)
{
  g_exec_calls++;
  return OPERATOR_FINISHED;
}
void define_key_operator(wmOperatorType *ot)
{
  ot->ui_name = "Key";
  ot->idname = "TEST_OT_key";
  ot->on_exec = exec_count;
}

struct RealWindow : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  wmWindow *win = nullptr;

  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    RNA_init();
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    ASSERT_TRUE(wm_window_system_start(C));
    win = wm_window_create(C);
    win->posx = 50;
    win->posy = 50;
    win->sizex = 320;
    win->sizey = 240;
    win->screen = &screen;
    wm_windows_os_open_all(&wm);
    ASSERT_NE(win->wsyswin, nullptr);
  }
  void TearDown() override
  {
    if (!C) {
      return;
    }
    while (wmWindow *w = static_cast<wmWindow *>(wm.windows.first)) {
      QVI_list_unlink(&wm.windows, w);
      wm_window_release(C, &wm, w);
    }
    wm_window_system_dispose();
    WM_operator_stack_empty(C);
    QKE_report_list_clear(&wm.reports);
    wm_notifier_queue_free(&wm);
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }

  /* The window manager may still place or reparent a new window: pointer positions in window
   * coordinates mean something once its origin on the screen has stayed put for a while. */
  void wait_until_placed()
  {
    int32_t last_x = INT32_MIN, last_y = INT32_MIN;
    int still = 0;
    pump([&] {
      int32_t x, y;
      WSYS_api_window_client_to_screen(static_cast<WSYS_IWindow *>(win->wsyswin), 0, 0, &x, &y);
      still = (x == last_x && y == last_y) ? still + 1 : 0;
      last_x = x;
      last_y = y;
      return still >= 5;
    });
  }

  /* One round of the window system and the window manager; true when events came in. */
  bool step()
  {
    const bool got = WSYS_api_events_process(WSYS_api_system_create(), 0);
    WSYS_api_events_dispatch(WSYS_api_system_create());
    WM_events_handle(C);
    return got;
  }

  bool pump(const std::function<bool()> &done)
  {
    return QV_wait_until(
        [&] {
          step();
          return done();
        },
        std::chrono::seconds(10), std::chrono::milliseconds(10));
  }
};

TEST_F(RealWindow, NewWindowIsClearedToGrey)
{
  /* The window is shown once the server has mapped it. */
  int rounds = 0;
  pump([&] { return ++rounds == 20; });
  WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));
  glFinish();
  glReadBuffer(GL_BACK); /* Mesa keeps the swapped picture in the back buffer */
  unsigned char pixel[4] = {};
  glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 140);
  EXPECT_EQ(pixel[1], 140);
  EXPECT_EQ(pixel[2], 140);
}

/* Every window's context starts from the drawing layer's defaults, not GL's own (depth test
 * "less", no normalising, the plain material): the views draw from the same state whichever
 * window they are in. */
TEST_F(RealWindow, NewContextsStartFromTheDrawingDefaults)
{
  auto expect_defaults = [](WSYS_IWindow *os, const char *which) {
    WSYS_api_window_drawing_context_activate(os);
    GLint depth_func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    EXPECT_EQ(depth_func, GL_LEQUAL) << which;
    EXPECT_EQ(glIsEnabled(GL_NORMALIZE), GL_TRUE) << which;
    EXPECT_EQ(glIsEnabled(GL_LIGHT0), GL_TRUE) << which;
    GLfloat shininess = 0.0f, ambient[4] = {1, 1, 1, 1};
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    EXPECT_EQ(shininess, 35.0f) << which;
    EXPECT_EQ(ambient[0], 0.0f) << which;
    GLubyte stipple[32 * 4] = {};
    glGetPolygonStipple(stipple);
    EXPECT_EQ(stipple[0], 0x22) << which;
    EXPECT_EQ(stipple[4], 0x88) << which;
  };
  expect_defaults(static_cast<WSYS_IWindow *>(win->wsyswin), "first window");
  wmWindow *second = wm_window_create(C);
  second->posx = 400;
  second->posy = 50;
  second->sizex = 200;
  second->sizey = 150;
  second->screen = &screen;
  wm_windows_os_open_all(&wm);
  ASSERT_NE(second->wsyswin, nullptr);
  expect_defaults(static_cast<WSYS_IWindow *>(second->wsyswin), "second window");
}

TEST_F(RealWindow, FullscreenToggleCoversTheDisplayAndGoesBack)
{
  wm_operatortypes_register();
  wait_until_placed();
  CTX_set_window(C, win); /* the event pass leaves the context without a window */
  int display_w = 0, display_h = 0;
  wm_display_size_get(&display_w, &display_h);
  auto client_size_is = [&](int w, int h) {
    return pump([&] {
      int cw = 0, ch = 0;
      wm_window_client_size_get(win, &cw, &ch);
      return cw == w && ch == h;
    });
  };
  EXPECT_EQ(WM_operator_call_by_name(C, "WM_OT_window_fullscreen_toggle", WM_OP_EXEC_DEFAULT,
                                     nullptr),
            OPERATOR_FINISHED);
  EXPECT_EQ(WSYS_api_window_state_get(static_cast<WSYS_IWindow *>(win->wsyswin)),
            WSYS_WINDOW_STATE_FULLSCREEN);
  EXPECT_TRUE(client_size_is(display_w, display_h));
  CTX_set_window(C, win);
  WM_operator_call_by_name(C, "WM_OT_window_fullscreen_toggle", WM_OP_EXEC_DEFAULT, nullptr);
  EXPECT_EQ(WSYS_api_window_state_get(static_cast<WSYS_IWindow *>(win->wsyswin)),
            WSYS_WINDOW_STATE_NORMAL);
  EXPECT_TRUE(client_size_is(320, 240));
  WM_operator_stack_empty(C);
}

TEST_F(RealWindow, DuplicateOpensASecondWindowBesideTheFirst)
{
  wm_operatortypes_register();
  wm.initialized |= WM_INIT_WINDOW;
  wait_until_placed();
  CTX_set_window(C, win);
  EXPECT_EQ(WM_operator_call_by_name(C, "WM_OT_window_duplicate", WM_OP_EXEC_DEFAULT, nullptr),
            OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&wm.windows), 2);
  wmWindow *copy = static_cast<wmWindow *>(wm.windows.last);
  ASSERT_NE(copy->wsyswin, nullptr) << "the copy has a window of its own";
  EXPECT_NE(copy->wsyswin, win->wsyswin);
  EXPECT_EQ(copy->posx, win->posx + 10);
  EXPECT_EQ(copy->posy, win->posy);
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  EXPECT_TRUE(pump([&] {
    WSYS_api_window_client_to_screen(static_cast<WSYS_IWindow *>(win->wsyswin), 0, 0, &x0, &y0);
    WSYS_api_window_client_to_screen(static_cast<WSYS_IWindow *>(copy->wsyswin), 0, 0, &x1,
                                     &y1);
    int w = 0, h = 0;
    wm_window_client_size_get(copy, &w, &h);
    return x1 - x0 == 10 && y1 == y0 && w == 320 && h == 240;
  })) << "copy at " << x1 - x0 << ", " << y1 - y0 << " from the first";
  WM_operator_stack_empty(C);
}

TEST_F(RealWindow, ClipboardRoundTrip)
{
  WM_clipboard_text_set("one\ntwo", 0);
  char *text = WM_clipboard_text_get(0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "one\ntwo");
  MEM_free_block(text);
}

TEST_F(RealWindow, XTestKeyRunsTheOperatorOnce)
{
  WM_operatortype_register(define_key_operator);
  wmKeyMap keymap = {};
  WM_keymap_item_add(&keymap, "TEST_OT_key", A, WM_EVENT_PRESS, 0, 0);
  WM_event_add_keymap_handler(&win->handlers, &keymap);

  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  /* Without a window manager the focus follows the pointer: put it over the window. */
  int screen_height = DisplayHeight(display, DefaultScreen(display));
  XTestFakeMotionEvent(display, -1, 50 + 100, screen_height - 50 - 120, 0);
  XSync(display, False);
  ASSERT_TRUE(pump([&] { return true; }));
  KeyCode code = XKeysymToKeycode(display, XK_a);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XSync(display, False);
  g_exec_calls = 0;
  EXPECT_TRUE(pump([&] { return g_exec_calls > 0; }));
  pump([&] { return win->queue.first == nullptr; });
  EXPECT_EQ(g_exec_calls, 1);
  XCloseDisplay(display);

  WM_handlers_release(C, &win->handlers);
  WM_keymap_items_clear(&keymap);
}

TEST_F(RealWindow, HiddenCursorAndNumberCursor)
{
  WSYS_IWindow *os = static_cast<WSYS_IWindow *>(win->wsyswin);
  WM_window_cursor_set(win, 1004);
  WM_window_cursor_set(win, WM_CURSOR_NONE);
  EXPECT_FALSE(os->cursorVisible());
  WM_window_cursor_set(win, 5); /* a bitmap cursor reaches X as a custom cursor */
  EXPECT_TRUE(os->cursorVisible());
  EXPECT_EQ(os->cursorShape(), 22);
  WM_window_cursor_number(win, 12345);
  EXPECT_EQ(win->lastcursor, 5);
  WM_window_cursor_modal_restore(win);
  EXPECT_EQ(win->cursor, 5);
}

/* The X pointer in window coordinates, y up. */
void x_pointer_in_window(Display *display, wmWindow *win, int *r_x, int *r_y)
{
  Window root, child;
  int root_x, root_y, x, y;
  unsigned int mask;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y,
                &mask);
  int32_t cx, cy;
  WSYS_api_window_screen_to_client(static_cast<WSYS_IWindow *>(win->wsyswin), root_x, root_y,
                                   &cx, &cy);
  *r_x = cx;
  *r_y = win->sizey - cy - 1;
}

TEST_F(RealWindow, PointerMoveAndHiddenGrabPutTheXPointerBack)
{
  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  wait_until_placed();
  WM_pointer_move_to(win, 30, 40);
  int x = 0, y = 0;
  /* The warp goes through the layer's own connection: wait for the server to have it. */
  pump([&] {
    x_pointer_in_window(display, win, &x, &y);
    return x == 30 && y == 40;
  });
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(win->eventstate->last_x, 30);
  EXPECT_EQ(win->eventstate->last_y, 40);

  /* A hidden grab puts the pointer back where it started when it ends. */
  WM_window_cursor_grab(win, false, true, nullptr);
  EXPECT_EQ(win->grabcursor, WM_CURSOR_GRAB_HIDE);
  EXPECT_EQ(static_cast<WSYS_Window *>(win->wsyswin)->grabMode(), WSYS_GRAB_HIDE);
  WM_pointer_move_to(win, 200, 150);
  pump([&] { return true; });
  WM_window_cursor_ungrab(win);
  EXPECT_EQ(win->grabcursor, 0);
  XSync(display, False);
  pump([&] {
    x_pointer_in_window(display, win, &x, &y);
    return x == 30 && y == 40;
  });
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  XCloseDisplay(display);
}

/* The GPU layer starts from the first window's GL: llvmpipe has non-power-of-two textures. */
TEST_F(RealWindow, GpuLayerStartsOnTheWindowsContext)
{
  EXPECT_EQ(GPU_npot_textures_supported(), 0);
  WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));
  wm_gpu_start();
  EXPECT_EQ(GPU_npot_textures_supported(), 1);
  GPU_free_deferred_images();
}

TEST_F(RealWindow, ReleaseAtExitFreesTheBufferPool)
{
  WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));
  wm_gpu_release();
  const size_t blocks = MEM_blocks_in_use();
  GPU_buffer_free(GPU_buffer_alloc(64, nullptr), nullptr);
  EXPECT_GT(MEM_blocks_in_use(), blocks) << "the program-wide pool holds the buffer";
  wm_gpu_release();
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
}

TEST_F(RealWindow, WrappingGrabKeepsThePointerInsideAndAccumulatesTheMotion)
{
  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  wait_until_placed();
  WM_pointer_move_to(win, 300, 120);
  pump([&] { return true; });
  WM_window_cursor_grab(win, true, false, nullptr);
  EXPECT_EQ(win->grabcursor, WM_CURSOR_GRAB_WRAP);
  /* 40 pixels past the right edge of the window. */
  int32_t screen_x, screen_y;
  WSYS_api_window_client_to_screen(static_cast<WSYS_IWindow *>(win->wsyswin), win->sizex + 40,
                                   win->sizey - 120 - 1, &screen_x, &screen_y);
  XTestFakeMotionEvent(display, -1, screen_x, screen_y, 0);
  XSync(display, False);
  int x = 0, y = 0;
  EXPECT_TRUE(pump([&] {
    x_pointer_in_window(display, win, &x, &y);
    return x < win->sizex;
  }));
  EXPECT_LT(x, win->sizex);
  EXPECT_GE(x, 0);
  /* The event state goes on past the edge: the wrap adds the jump to the positions. */
  pump([&] { return win->eventstate->win_x >= win->sizex; });
  EXPECT_GE(win->eventstate->win_x, win->sizex);
  WM_window_cursor_ungrab(win);
  wm_window_events_release_all(win);
  XCloseDisplay(display);
}

std::vector<int> g_border;
int exec_border(bContext *, wmOperator *op)
{
  g_border = {RNA_int_get(op->ptr, "xmin"), RNA_int_get(op->ptr, "xmax"),
              RNA_int_get(op->ptr, "ymin"), RNA_int_get(op->ptr, "ymax"),
              RNA_int_get(op->ptr, "gesture_mode")};
  return OPERATOR_FINISHED;
}
void define_border_operator(wmOperatorType *ot)
{
  ot->ui_name = "Border";
  ot->idname = "VIEW3D_OT_select_border";
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_exec = exec_border;
  WM_op_props_define_border_gesture(ot, false);
}

/* A real left-button drag: the press starts a tweak, the drag past ten pixels becomes a tweak
 * event that a region's keymap binds to a border operator, the border follows the pointer and
 * the release, through the "Gesture Border" modal keymap, selects. */
TEST_F(RealWindow, XTestDragRunsABorderGestureThroughTheTweak)
{
  WM_operatortype_register(define_border_operator);
  wm.defaultconf = WM_keyconfig_create(&wm, "Quorvix");
  wm_gesture_keymaps(wm.defaultconf);
  wmKeyMap keymap = {};
  WM_keymap_item_add(&keymap, "VIEW3D_OT_select_border", EVT_TWEAK_L, WM_EVENT_ANY, 0, 0);

  ScrArea area = {};
  ARegion region = {};
  area.totrct = {0, 319, 0, 239};
  region.winrct = {20, 299, 10, 229};
  WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));
  region.swinid = short(wm_subwindow_add(win, &region.winrct));
  QVI_list_push_back(&area.regionbase, &region);
  QVI_list_push_back(&screen.areabase, &area);
  WM_event_add_keymap_handler(&region.handlers, &keymap);

  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  wait_until_placed();
  auto pointer_to = [&](int x, int y) {
    int32_t sx, sy;
    WSYS_api_window_client_to_screen(static_cast<WSYS_IWindow *>(win->wsyswin), x,
                                     win->sizey - 1 - y, &sx, &sy);
    XTestFakeMotionEvent(display, -1, sx, sy, 0);
    XSync(display, False);
    pump([&] { return win->eventstate && win->eventstate->win_x == x &&
                      win->eventstate->win_y == y; });
  };
  pointer_to(100, 100);
  XTestFakeButtonEvent(display, 1, True, 0);
  XSync(display, False);
  pump([&] { return win->tweak != nullptr; });
  ASSERT_NE(win->tweak, nullptr) << "the press starts a tweak";
  pointer_to(130, 100);
  pump([&] { return win->gesture.first && !win->tweak; });
  ASSERT_NE(win->gesture.first, nullptr) << "the tweak event started the border";
  EXPECT_EQ(static_cast<wmGesture *>(win->gesture.first)->type, WM_GESTURE_RECT);
  pointer_to(180, 150);
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);
  g_border.clear();
  EXPECT_TRUE(pump([&] { return !g_border.empty(); }));
  /* Region pixels: the border starts where the tweak fired and ends at the release. */
  EXPECT_EQ(g_border, (std::vector<int>{110, 160, 90, 140, GESTURE_MODAL_SELECT}));
  EXPECT_TRUE(win->gesture.first == nullptr);
  XCloseDisplay(display);

  WM_handlers_release(C, &region.handlers);
  WM_keymap_items_clear(&keymap);
  QVI_list_unlink(&wm.keyconfigs, wm.defaultconf);
  WM_keyconfig_destroy(wm.defaultconf);
  wm.defaultconf = nullptr;
  screen.areabase = {nullptr, nullptr};
}

} // namespace
