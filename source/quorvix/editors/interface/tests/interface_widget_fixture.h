/* Drawing buttons off-screen: the built-in Default theme as the first theme (properties space
 * current), the built-in font at 72 dpi with the default style, a block of aspect 1, and a
 * region-coloured (114, 114, 114) background. */
#pragma once

#include "interface_widgets.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_hooks.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "interface_gl_fixture.h"
#include "rect_types.h"
#include "space_types.h"
#include "style_types.h"
#include "theme_types.h"
#include "userdef_types.h"

#include <array>

template <int Size> class WidgetDrawFixture : public InterfaceGLTest<Size>
{
protected:
  uiBlock block = {};
  const uiStyle *style = nullptr;
  UI_ToolkitHooks saved_hooks = {};

  void SetUp() override
  {
    InterfaceGLTest<Size>::SetUp();
    if (this->IsSkipped() || this->HasFatalFailure()) {
      return;
    }
    saved_hooks = UI_hooks;
    UI_theme_default_init();
    UI_theme_set(SPACE_BUTS, UI_THEME_REGION_MAIN);
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    QKE_userdef.dpi = 72;
    uiStyleInit();
    style = UI_style_get();
    ASSERT_NE(style, nullptr);
    block.aspect = 1.0f;
    glClearColor(114 / 255.0f, 114 / 255.0f, 114 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override
  {
    if (style) {
      QVF_library_exit();
      QVI_list_free_links(&QKE_userdef.uifonts);
      QVI_list_free_links(&QKE_userdef.uistyles);
      QVI_list_free_links(&QKE_userdef.themes);
      UI_theme_set(0, UI_THEME_REGION_MAIN);
      UI_hooks = saved_hooks;
    }
    InterfaceGLTest<Size>::TearDown();
  }

  /* A whole button record of the test's block. */
  void button_init(uiBut &but, int type, const char *text, unsigned int flag = 0)
  {
    but = uiBut{};
    but.type = short(type);
    but.flag = flag;
    but.block = &block;
    but.aspect = 1.0f;
    but.cursor = -1;
    but.emboss = EMBOSS_NORMAL;
    QVI_str_copy_bounded(but.drawtext, text, sizeof(but.drawtext));
  }

  /* A button bound to a float over 0..max. */
  void value_button_init(uiBut &but, int type, float *value, float max)
  {
    button_init(but, type, "");
    but.data = value;
    but.datatype = DATA_FLOAT;
    but.soft_min = but.hard_min = 0.0f;
    but.soft_max = but.hard_max = max;
  }

  /* Draws but as a button of a menu block. */
  void draw_in_menu(uiBut &but, const rcti &rect)
  {
    block.flag = BLOCK_MENU;
    UI_button_draw(nullptr, nullptr, style, &but, &rect);
    block.flag = 0;
  }

  static std::array<int, 3> pixel(int x, int y)
  {
    unsigned char px[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
  }
};
