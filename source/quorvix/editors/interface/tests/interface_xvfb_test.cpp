/* A toggle in a region of a real window under a private X server, clicked with XTest. */
#include "UI_interface.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_undo.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "WM_notifier_api.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_window_api.h"
#include "WSYS_api.h"
#include "qv_test_wait.h"
#include "qv_test_xvfb.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <functional>

/* Last: Xlib's macros (None, Bool) clash with names above. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

struct ToggleWindow : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  wmWindow *win = nullptr;
  UserDef saved_userdef = {};

  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    QKE_globals_init();
    QKE_kernel_init();
    RNA_init();
    saved_userdef = QKE_userdef;
    QKE_userdef.uiflag |= USER_GLOBALUNDO;
    QKE_userdef.undosteps = 32;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_main(C, QKE_globals.main);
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
    QKE_report_list_clear(&wm.reports);
    wm_notifier_queue_free(&wm);
    QKE_undo_clear();
    CTX_free(C);
    RNA_shutdown();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_userdef = saved_userdef;
  }

  /* One round of the window system and the window manager; true when events came in. */
  bool step()
  {
    const bool got = WSYS_api_events_process(WSYS_api_system_create(), 0);
    WSYS_api_events_dispatch(WSYS_api_system_create());
    WM_events_handle(C);
    return got;
  }

  /* Handles events until the input sent so far has arrived and nothing more comes for a few
   * rounds: what follows from it has happened. */
  bool settle(Display *x)
  {
    XSync(x, False);
    return QV_wait_until_quiet([&] { return step(); }, std::chrono::seconds(20));
  }

  /* Only a failing wait runs to the deadline; a loaded machine can be slow to deliver. */
  bool pump(const std::function<bool()> &done, int timeout_ms = 20000)
  {
    return QV_wait_until(
        [&] {
          step();
          return done();
        },
        std::chrono::milliseconds(timeout_ms), std::chrono::milliseconds(10));
  }
};

TEST_F(ToggleWindow, ClickedToggleFlipsWithOneUndoPush)
{
  ScrArea area = {};
  ARegion region = {};
  area.totrct = {0, 319, 0, 239};
  region.winrct = {0, 319, 0, 239};
  region.winx = 320;
  region.winy = 240;
  WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));
  region.swinid = short(wm_subwindow_add(win, &region.winrct));
  QVI_list_push_back(&area.regionbase, &region);
  QVI_list_push_back(&screen.areabase, &area);
  uiRegionEventHandlerInstall(&region.handlers);

  short flags = 0;
  CTX_set_window(C, win);
  uiBlock *block = uiBlockCreate(C, &region, "toggles", EMBOSS_NORMAL);
  uiBut *toggle = uiButDefineBitShort(block, BTYPE_TOGGLE, 0x2, 1, "Show", 100, 100, 100, 20,
                                      &flags, 0, 0, 0, 0, "Show it");
  ASSERT_NE(toggle, nullptr);
  uiBlockFinish(C, block);
  CTX_set_window(C, nullptr);
  const int undo_steps = QVI_list_count(QKE_undo_stack());

  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  /* The window may still be placed: wait for its origin to stay put. */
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
  int32_t sx, sy;
  WSYS_api_window_client_to_screen(static_cast<WSYS_IWindow *>(win->wsyswin), 150,
                                   win->sizey - 1 - 110, &sx, &sy);
  XTestFakeMotionEvent(display, -1, sx, sy, 0);
  XSync(display, False);
  EXPECT_TRUE(pump([&] { return toggle->active != nullptr; })) << "hovered";
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);
  EXPECT_TRUE(pump([&] { return flags != 0; }));
  settle(display);
  EXPECT_EQ(flags, 0x2);
  EXPECT_EQ(QVI_list_count(QKE_undo_stack()) - undo_steps, 1);
  XCloseDisplay(display);

  CTX_set_window(C, win);
  CTX_set_region(C, &region);
  WM_handlers_release(C, &region.handlers);
  uiBlocksFree(C, &region.uiblocks);
  CTX_set_region(C, nullptr);
  CTX_set_window(C, nullptr);
  screen.areabase = {nullptr, nullptr};
}

}  // namespace
