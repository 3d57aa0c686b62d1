/* A real window under a private X server with one region of buttons and the popups they open:
 * XTest moves and clicks, frames drawn and read back, screenshots saved as PNG. The test target
 * defines QV_SCREENSHOT_DIR and, where found, QV_MESA_SOFTWARE_DRIVER. */
#pragma once

#include "UI_hooks.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_menu_string.h"
#include "UI_popup.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "interface_intern.h"
#include "interface_draw.h"
#include "interface_widgets.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_screen.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "WM_notifier_api.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_window_api.h"
#include "WSYS_api.h"
#include "qv_test_wait.h"
#include "qv_test_xvfb.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <vector>

/* Last: Xlib's macros (None, Bool) clash with names above. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace popup_window {

using Rgb = std::array<int, 3>;

struct PopupWindow : testing::Test {
  /* The window's size; a derived fixture may change it before SetUp. */
  int width = 320, height = 240;
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  wmWindow *win = nullptr;
  ScrArea area = {};
  ARegion region = {};
  UserDef saved_userdef = {};
  UI_ToolkitHooks saved_hooks = {};
  Display *display = nullptr;
  std::vector<unsigned char> pixels;

  void SetUp() override
  {
    QV_XVFB_REQUIRE();
#ifdef QV_MESA_SOFTWARE_DRIVER
    /* Mesa's driver is unloaded with the last context; its caches then look leaked. */
    dlopen(QV_MESA_SOFTWARE_DRIVER, RTLD_NOW | RTLD_NODELETE);
#endif
    QKE_globals_init();
    QKE_kernel_init();
    RNA_init();
    IMB_library_init();
    saved_userdef = QKE_userdef;
    saved_hooks = UI_hooks;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_main(C, QKE_globals.main);
    ASSERT_TRUE(wm_window_system_start(C));
    win = wm_window_create(C);
    win->posx = 50;
    win->posy = 50;
    win->sizex = width;
    win->sizey = height;
    win->screen = &screen;
    wm_windows_os_open_all(&wm);
    ASSERT_NE(win->wsyswin, nullptr);
    WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));

    area.totrct = {0, width - 1, 0, height - 1};
    region.winrct = {0, width - 1, 0, height - 1};
    region.winx = width;
    region.winy = height;
    region.swinid = short(wm_subwindow_add(win, &region.winrct));
    QVI_list_push_back(&area.regionbase, &region);
    QVI_list_push_back(&screen.areabase, &area);
    uiRegionEventHandlerInstall(&region.handlers);

    QKE_userdef.themes = {nullptr, nullptr};
    QKE_userdef.uifonts = {nullptr, nullptr};
    QKE_userdef.uistyles = {nullptr, nullptr};
    UI_theme_default_init();
    UI_theme_set(SPACE_BUTS, UI_THEME_REGION_MAIN);
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    QKE_userdef.dpi = 72;
    uiStyleInit();
    UI_draw_hooks_install();
    UI_popup_hooks_install();
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }

  void TearDown() override
  {
    if (!C) {
      return;
    }
    if (display) {
      XCloseDisplay(display);
    }
    CTX_set_window(C, win);
    CTX_set_region(C, &region);
    WM_handlers_release(C, &win->modalhandlers);
    WM_handlers_release(C, &region.handlers);
    uiBlocksFree(C, &region.uiblocks);
    EXPECT_EQ(screen.regionbase.first, nullptr) << "every popup region was freed";
    QVF_library_exit();
    CTX_set_region(C, nullptr);
    CTX_set_window(C, nullptr);
    screen.areabase = {nullptr, nullptr};
    while (wmWindow *w = static_cast<wmWindow *>(wm.windows.first)) {
      QVI_list_unlink(&wm.windows, w);
      wm_window_release(C, &wm, w);
    }
    wm_window_system_dispose();
    QKE_report_list_clear(&wm.reports);
    wm_notifier_queue_free(&wm);
    QVI_list_free_links(&QKE_userdef.uifonts);
    QVI_list_free_links(&QKE_userdef.uistyles);
    QVI_list_free_links(&QKE_userdef.themes);
    UI_theme_set(0, UI_THEME_REGION_MAIN);
    UI_hooks = saved_hooks;
    CTX_free(C);
    IMB_library_exit();
    RNA_shutdown();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_userdef = saved_userdef;
  }

  /* A loaded machine can take seconds to deliver an XTest event or a tooltip timer; only a
   * failing wait runs to the deadline. */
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

  bool pump(const std::function<bool()> &done, int timeout_ms = 20000)
  {
    return QV_wait_until(
        [&] {
          step();
          return done();
        },
        std::chrono::milliseconds(timeout_ms), std::chrono::milliseconds(10));
  }

  /* The window may still be placed: wait for its origin to stay put. */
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

  /* XTest moves the pointer to window pixel (x, y), origin lower left. */
  void move_to(int x, int y)
  {
    int32_t sx, sy;
    WSYS_api_window_client_to_screen(static_cast<WSYS_IWindow *>(win->wsyswin), x,
                                     win->sizey - 1 - y, &sx, &sy);
    XTestFakeMotionEvent(display, -1, sx, sy, 0);
    XSync(display, False);
  }

  void click()
  {
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
  }

  ARegion *popup() { return static_cast<ARegion *>(screen.regionbase.first); }

  void frame(uiBlock *block)
  {
    WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));
    CTX_set_window(C, win);
    CTX_set_region(C, &region);
    wmSubWindowSet(win, region.swinid, nullptr);
    UI_theme_set(SPACE_BUTS, UI_THEME_REGION_MAIN);
    UI_theme_clear_color(THC_BACK);
    glClear(GL_COLOR_BUFFER_BIT);
    uiBlockDrawButtons(C, block);
    for (ARegion *r = popup(); r; r = r->next) {
      wmSubWindowSet(win, r->swinid, nullptr);
      CTX_set_menu_region(C, r);
      if (r->type && r->type->draw) {
        r->type->draw(C, r);
      }
      else {
        uiPopupRegionDraw(C, r);
      }
      CTX_set_menu_region(C, nullptr);
    }
    glFinish();
    pixels.assign(size_t(width) * height * 4, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    CTX_set_region(C, nullptr);
    CTX_set_window(C, nullptr);
  }

  Rgb at(int x, int y) const
  {
    const unsigned char *p = &pixels[4 * (size_t(y) * width + size_t(x))];
    return {p[0], p[1], p[2]};
  }

  void save(const std::string &path)
  {
    ImBuf *ibuf = IMB_imbuf_create(width, height, 32, IMBUF_BYTE_PIXELS);
    ASSERT_NE(ibuf, nullptr);
    unsigned char *out = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    std::memcpy(out, pixels.data(), pixels.size());
    for (size_t i = 3; i < pixels.size(); i += 4) {
      out[i] = 255;
    }
    ibuf->file_type = IMBUF_FTYPE_PNG;
    EXPECT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1) << path;
    IMB_imbuf_release(ibuf);
  }

  /* The window rectangle of a popup item, shrunk by inset pixels. */
  rcti item_rect(const uiBut *item, int inset) const
  {
    const ARegion *r = static_cast<const ARegion *>(screen.regionbase.first);
    return {r->winrct.xmin + int(item->x1) + inset, r->winrct.xmin + int(item->x2) - inset,
            r->winrct.ymin + int(item->y1) + inset, r->winrct.ymin + int(item->y2) - inset};
  }

  int count_pixels(const rcti &rect, const std::function<bool(const Rgb &)> &test) const
  {
    int n = 0;
    for (int y = rect.ymin; y <= rect.ymax; y++) {
      for (int x = rect.xmin; x <= rect.xmax; x++) {
        n += test(at(x, y)) ? 1 : 0;
      }
    }
    return n;
  }
};

}  // namespace popup_window
