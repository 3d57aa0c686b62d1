/* Real windows under a private X server: the grey of a new window, the clipboard, and a key
 * pressed with XTest reaching an operator through the event pass. */

#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "WSYS_api.h"
#include "qv_test_xvfb.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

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
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }

  bool pump(const std::function<bool()> &done)
  {
    for (int i = 0; i < 300; i++) {
      WSYS_api_events_process(WSYS_api_system_create(), 0);
      WSYS_api_events_dispatch(WSYS_api_system_create());
      WM_events_handle(C);
      if (done()) {
        return true;
      }
      QVI_sleep_ms(10);
    }
    return false;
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
  wmKeyMapItem *kmi =
      static_cast<wmKeyMapItem *>(MEM_alloc_block_zeroed(sizeof(wmKeyMapItem), "keymap entry"));
  strcpy(kmi->idname, "TEST_OT_key");
  kmi->type = A;
  kmi->val = WM_EVENT_PRESS;
  QVI_list_push_back(&keymap.items, kmi);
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
  QVI_list_free_links(&keymap.items);
}

} // namespace
