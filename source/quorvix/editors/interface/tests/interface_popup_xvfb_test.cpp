/* A menu button in a real window under a private X server: an XTest click opens its popup, the
 * pointer highlights the second item (read back from the window and kept as
 * interface_popup_menu_screenshot.png in the test's build folder), a click chooses it. */
#include "UI_hooks.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_menu_string.h"
#include "UI_popup.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "interface_intern.h"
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
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "RNA_access.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_window_api.h"
#include "WSYS_api.h"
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

namespace {

constexpr int kWidth = 320, kHeight = 240;
using Rgb = std::array<int, 3>;

struct MenuWindow : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  wmWindow *win = nullptr;
  ScrArea area = {};
  ARegion region = {};
  UserDef saved_userdef = {};
  UI_ToolkitHooks saved_hooks = {};
  bScreen *(*saved_window_screen)(wmWindow *) = nullptr;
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
    saved_window_screen = CTX_hooks.window_screen;
    CTX_hooks.window_screen = [](wmWindow *w) { return w->screen; };
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_main(C, QKE_globals.main);
    ASSERT_TRUE(wm_window_system_start(C));
    win = wm_window_create(C);
    win->posx = 50;
    win->posy = 50;
    win->sizex = kWidth;
    win->sizey = kHeight;
    win->screen = &screen;
    wm_windows_os_open_all(&wm);
    ASSERT_NE(win->wsyswin, nullptr);
    WSYS_api_window_drawing_context_activate(static_cast<WSYS_IWindow *>(win->wsyswin));

    area.totrct = {0, kWidth - 1, 0, kHeight - 1};
    region.winrct = {0, kWidth - 1, 0, kHeight - 1};
    region.winx = kWidth;
    region.winy = kHeight;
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
    UI_widget_hooks_install();
    UI_layout_hooks_install();
    UI_menu_string_hooks_install();
    UI_popup_hooks_install();
    UI_hooks.text_width = UI_style_text_width;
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
    QVI_list_free_links(&QKE_userdef.uifonts);
    QVI_list_free_links(&QKE_userdef.uistyles);
    QVI_list_free_links(&QKE_userdef.themes);
    UI_theme_set(0, UI_THEME_REGION_MAIN);
    UI_hooks = saved_hooks;
    CTX_hooks.window_screen = saved_window_screen;
    CTX_free(C);
    IMB_library_exit();
    RNA_shutdown();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_userdef = saved_userdef;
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
      uiPopupRegionDraw(C, r);
      CTX_set_menu_region(C, nullptr);
    }
    glFinish();
    pixels.assign(size_t(kWidth) * kHeight * 4, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    CTX_set_region(C, nullptr);
    CTX_set_window(C, nullptr);
  }

  Rgb at(int x, int y) const
  {
    const unsigned char *p = &pixels[4 * (size_t(y) * kWidth + size_t(x))];
    return {p[0], p[1], p[2]};
  }

  void save(const std::string &path)
  {
    ImBuf *ibuf = IMB_imbuf_create(kWidth, kHeight, 32, IMBUF_BYTE_PIXELS);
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

uiBut *item_named(uiBlock *block, const char *label)
{
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->type == BTYPE_MENUITEM && strcmp(but->label, label) == 0) {
      return but;
    }
  }
  return nullptr;
}

bool is_white(const Rgb &c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool is_black(const Rgb &c) { return c[0] < 50 && c[1] < 50 && c[2] < 50; }
/* The fill is shaded: its bottom row has the theme colour, rows above lighten towards the top. */
bool is_fill(const Rgb &c)
{
  return std::abs(c[0] - 86) <= 2 && std::abs(c[1] - 128) <= 2 && std::abs(c[2] - 194) <= 2;
}
bool is_blue(const Rgb &c) { return c[2] > c[0] + 80 && c[2] > c[1] + 40; }

TEST_F(MenuWindow, ClickOpensTheMenuThePointerHighlightsAndAClickChooses)
{
  short value = 1;
  CTX_set_window(C, win);
  uiBlock *block = uiBlockCreate(C, &region, "menus", EMBOSS_NORMAL);
  uiBut *menu = uiButDefineShort(block, BTYPE_MENU, 0, "Mode%t|First%x1|Second%x2|Third%x3",
                                 100, 180, 120, 20, &value, 0, 0, 0, 0, "");
  ASSERT_NE(menu, nullptr);
  uiBlockFinish(C, block);
  CTX_set_window(C, nullptr);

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

  move_to(160, 190);
  ASSERT_TRUE(pump([&] { return menu->active != nullptr; })) << "the menu button is hovered";
  click();
  ASSERT_TRUE(pump([&] { return popup() != nullptr; })) << "the click opens the popup";
  uiBlock *items = static_cast<uiBlock *>(popup()->uiblocks.first);
  ASSERT_NE(items, nullptr);
  uiBut *first = item_named(items, "First"), *second = item_named(items, "Second"),
        *third = item_named(items, "Third");
  ASSERT_TRUE(first && second && third);
  EXPECT_GT(first->y1, second->y1) << "the items read from the top";

  const rcti second_rect = item_rect(second, 0);
  move_to((second_rect.xmin + second_rect.xmax) / 2, (second_rect.ymin + second_rect.ymax) / 2);
  ASSERT_TRUE(pump([&] { return second->active != nullptr; })) << "the pointer highlights it";

  frame(block);
  save(std::string(QV_SCREENSHOT_DIR) + "/interface_popup_menu_screenshot.png");
  const rcti highlighted = item_rect(second, 2);
  const int width = highlighted.xmax - highlighted.xmin;
  EXPECT_GT(count_pixels(highlighted, is_fill), width / 2) << "the theme's fill (86, 128, 194)";
  EXPECT_GT(count_pixels(highlighted, is_blue), width * 8) << "the fill covers the item";
  EXPECT_GT(count_pixels(highlighted, is_black), 5) << "black text on the fill";
  EXPECT_EQ(count_pixels(highlighted, is_white), 0);
  for (const uiBut *other : {first, third}) {
    const rcti rect = item_rect(other, 2);
    EXPECT_GT(count_pixels(rect, is_white), 5) << other->label << ": white text";
    EXPECT_EQ(count_pixels(rect, is_blue), 0) << other->label;
    const Rgb backdrop = at(rect.xmax - 1, (rect.ymin + rect.ymax) / 2);
    EXPECT_LT(std::max({backdrop[0], backdrop[1], backdrop[2]}), 60)
        << other->label << ": the dark backdrop";
  }

  click();
  EXPECT_TRUE(pump([&] { return value == 2 && popup() == nullptr; }))
      << "the click sets the value and closes the popup";
  EXPECT_EQ(value, 2);
  EXPECT_EQ(menu->active == nullptr || menu->active->state != BSTATE_MENU_OPEN, true);
}

}  // namespace
