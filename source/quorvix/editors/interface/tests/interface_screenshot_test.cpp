/* A block of toggles, a number field and a label drawn in a real window under a private X
 * server over the properties editor's background, read back from the window's buffer and kept
 * as interface_widgets_screenshot.png in the test's build folder. */
#include "UI_hooks.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_style.h"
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
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_draw_api.h"
#include "WM_window_api.h"
#include "WSYS_api.h"
#include "qv_test_xvfb.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <dlfcn.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 320, kHeight = 240;

using Rgb = std::array<int, 3>;

struct WidgetWindow : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  wmWindow *win = nullptr;
  ScrArea area = {};
  ARegion region = {};
  UserDef saved_userdef = {};
  UI_ToolkitHooks saved_hooks = {};
  std::vector<unsigned char> pixels;

  void SetUp() override
  {
    QV_XVFB_REQUIRE();
#ifdef QV_MESA_SOFTWARE_DRIVER
    /* Mesa's driver is unloaded with the last context; its caches then look leaked to the
     * leak checker. Kept loaded, they stay reachable. */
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

    QKE_userdef.themes = {nullptr, nullptr};
    QKE_userdef.uifonts = {nullptr, nullptr};
    QKE_userdef.uistyles = {nullptr, nullptr};
    UI_theme_default_init();
    UI_theme_set(SPACE_BUTS, UI_THEME_REGION_MAIN);
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    QKE_userdef.dpi = 72;
    uiStyleInit();
    UI_draw_hooks_install();
    CTX_set_window(C, win);
    CTX_set_region(C, &region);
  }

  void TearDown() override
  {
    if (!C) {
      return;
    }
    uiBlocksFree(C, &region.uiblocks);
    /* Glyph textures go while their context is still current. */
    QVF_library_exit();
    CTX_set_region(C, nullptr);
    CTX_set_window(C, nullptr);
    screen.areabase = {nullptr, nullptr};
    while (wmWindow *w = static_cast<wmWindow *>(wm.windows.first)) {
      QVI_list_unlink(&wm.windows, w);
      wm_window_release(C, &wm, w);
    }
    wm_window_system_dispose();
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

  void frame(uiBlock *block)
  {
    wmSubWindowSet(win, region.swinid, nullptr);
    UI_theme_clear_color(THC_BACK);
    glClear(GL_COLOR_BUFFER_BIT);
    uiBlockDrawButtons(C, block);
    glFinish();
  }

  void read_back()
  {
    pixels.assign(size_t(kWidth) * kHeight * 4, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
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
      out[i] = 255; /* the window's alpha is not part of the picture */
    }
    ibuf->file_type = IMBUF_FTYPE_PNG;
    EXPECT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1) << path;
    IMB_imbuf_release(ibuf);
  }
};

TEST_F(WidgetWindow, BlockOverThePropertiesBackground)
{
  short off = 0, on = 0x2, hover = 0;
  int count = 250;
  uiBlock *block = uiBlockCreate(C, &region, "widgets", EMBOSS_NORMAL);
  uiBut *off_toggle = uiButDefineBitShort(block, BTYPE_TOGGLE, 0x2, 1, "Off", 20, 200, 100, 20,
                                          &off, 0, 0, 0, 0, "");
  uiBut *on_toggle =
      uiButDefineBitShort(block, BTYPE_TOGGLE, 0x2, 2, "On", 20, 170, 100, 20, &on, 0, 0, 0, 0, "");
  uiBut *hover_toggle = uiButDefineBitShort(block, BTYPE_TOGGLE, 0x2, 3, "Hover", 20, 140, 100, 20,
                                            &hover, 0, 0, 0, 0, "");
  uiBut *number =
      uiButDefineInt(block, BTYPE_NUMBER, 4, "Count:", 20, 100, 150, 20, &count, 0, 1000, 0, 0, "");
  uiBut *label =
      uiButDefine(block, BTYPE_LABEL, 0, "Label text", 20, 60, 150, 20, nullptr, 0, 0, 0, 0, "");
  ASSERT_TRUE(off_toggle && on_toggle && hover_toggle && number && label);
  uiBlockFinish(C, block);
  hover_toggle->flag |= BUT_ACTIVE_NOW;
  EXPECT_STREQ(number->drawtext, "Count: 250");

  frame(block);
  const size_t blocks = MEM_blocks_in_use();
  frame(block);
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "a frame of widgets allocates nothing";
  read_back();
  save(std::string(QV_SCREENSHOT_DIR) + "/interface_widgets_screenshot.png");

  EXPECT_EQ(at(300, 20), (Rgb{114, 114, 114})) << "the properties background";
  EXPECT_EQ(at(26, 210), (Rgb{153, 153, 153})) << "off toggle";
  EXPECT_EQ(at(26, 180), (Rgb{100, 100, 100})) << "on toggle";
  EXPECT_EQ(at(26, 150), (Rgb{168, 168, 168})) << "hovered toggle";

  /* The number field's fill: 159 at its top row to 179 at its bottom row (its shape's top and
   * bottom points; the rows between interpolate across the rounded ends). */
  const int nx = 45;
  EXPECT_NEAR(at(nx, 118)[0], 159, 2);
  EXPECT_NEAR(at(nx, 101)[0], 179, 2);
  for (int y = 102; y <= 118; y++) {
    EXPECT_LE(at(nx, y)[0], at(nx, y - 1)[0]) << "darker towards the top, row " << y;
  }

  int darkest = 255;
  for (int y = 60; y < 80; y++) {
    for (int x = 20; x < 170; x++) {
      darkest = std::min(darkest, at(x, y)[0]);
    }
  }
  EXPECT_LT(darkest, 60) << "label pixels are darker than the background";
  int darkest_in_field = 255;
  for (int y = 102; y < 118; y++) {
    for (int x = 40; x < 150; x++) {
      darkest_in_field = std::min(darkest_in_field, at(x, y)[0]);
    }
  }
  EXPECT_LT(darkest_in_field, 100) << "the field's text is darker than its fill";
}

} // namespace
