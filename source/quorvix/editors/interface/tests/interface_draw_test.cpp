/* Drawing a block on an off-screen buffer: widgets get a style scaled for the block's zoom,
 * hidden buttons are skipped, menus draw their backdrop and link lines run between the centres
 * of their buttons. */
#include "interface_gl_fixture.h"

#include "UI_hooks.h"
#include "UI_interface.h"
#include "UI_interface_icons.h"
#include "UI_link.h"
#include "UI_style.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "WM_draw_api.h"

#include "screen_types.h"
#include "style_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Drawn {
  const uiBut *but;
  short widget_points, label_points, title_points;
};
std::vector<Drawn> g_drawn;
int g_backdrops;
struct Line {
  rcti rect;
  float grey;
};
std::vector<Line> g_lines;

class BlockDrawTest : public InterfaceGLTest<64> {
 protected:
  bContext *C = nullptr;
  wmWindow win = {};
  bScreen screen = {};
  ARegion region = {};
  UI_ToolkitHooks saved = {};

  void SetUp() override
  {
    InterfaceGLTest<64>::SetUp();
    if (IsSkipped()) {
      return;
    }
    saved = UI_hooks;
    auto *swin = MEM_calloc_struct<wmSubWindow>("swinopen");
    swin->sub_id = 1;
    swin->win_rect = {0, 63, 0, 63};
    QVI_list_push_back(&win.subwindows, swin);
    screen.mainwin = 1;
    win.screen = &screen;
    region.swinid = 1;
    region.winrct = {0, 63, 0, 63};
    region.winx = 64;
    region.winy = 64;
    C = CTX_create();
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_region(C, &region);
    uiStyleNew(&QKE_userdef.uistyles, "test style");
    g_drawn.clear();
    g_lines.clear();
    g_backdrops = 0;
    UI_hooks.widget_draw = [](const bContext *, ARegion *, const uiStyle *style, uiBut *but,
                              const rcti *) {
      g_drawn.push_back({but, style->widget.points, style->widgetlabel.points,
                         style->paneltitle.points});
    };
    UI_hooks.menu_back_draw = [](const uiStyle *, uiBlock *, const rcti *) { g_backdrops++; };
    UI_hooks.link_curve_draw = [](const rcti *rect) {
      float colour[4];
      glGetFloatv(GL_CURRENT_COLOR, colour);
      g_lines.push_back({*rect, colour[0]});
    };
  }

  void TearDown() override
  {
    if (C) {
      uiBlocksFree(C, &region.uiblocks);
      CTX_free(C);
      QVI_list_free_links(&win.subwindows);
      QVI_list_free_links(&QKE_userdef.uistyles);
      UI_hooks = saved;
    }
    InterfaceGLTest<64>::TearDown();
  }
};

TEST_F(BlockDrawTest, WidgetsGetTheStyleScaledForTheBlocksZoom)
{
  struct Case {
    float aspect;
    short widget, label, title;
  };
  /* The default style: widgets and labels 11 points, panel titles 12. */
  const Case cases[] = {{1.05f, 11, 11, 12}, {4.0f, 6, 6, 6}, {0.25f, 22, 22, 24}};
  for (const Case &row : cases) {
    SCOPED_TRACE(row.aspect);
    g_drawn.clear();
    uiBlock *block = uiBlockCreate(C, &region, "zoom", EMBOSS_NORMAL);
    uiButDefine(block, BTYPE_PUSH, 1, "Go", 0, 0, 20, 10, nullptr, 0, 0, 0, 0, "");
    block->aspect = row.aspect;
    uiBlockDrawButtons(C, block);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0].widget_points, row.widget);
    EXPECT_EQ(g_drawn[0].label_points, row.label);
    EXPECT_EQ(g_drawn[0].title_points, row.title);
    uiBlocksFree(C, &region.uiblocks);
  }
  EXPECT_EQ(UI_style_get()->widget.points, 11) << "the preferences' style is left alone";
  EXPECT_EQ(g_backdrops, 0);
}

TEST_F(BlockDrawTest, HiddenButtonsAreSkippedAndMenusDrawTheirBackdrop)
{
  uiBlock *menu = uiBlockCreate(C, nullptr, "menu", EMBOSS_MENU);
  uiBut *shown = uiButDefine(menu, BTYPE_MENUITEM, 1, "A", 0, 0, 20, 10, nullptr, 0, 0, 0, 0, "");
  uiBut *hidden = uiButDefine(menu, BTYPE_MENUITEM, 2, "B", 0, 10, 20, 10, nullptr, 0, 0, 0, 0,
                              "");
  hidden->flag |= BUT_HIDDEN;
  uiBlockDrawButtons(C, menu);
  EXPECT_EQ(menu->finished, 1) << "drawing finishes the block";
  EXPECT_EQ(g_backdrops, 1);
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0].but, shown);
  uiBlockFree(C, menu);
}

TEST_F(BlockDrawTest, LinkLinesRunBetweenButtonCentresGreyWhenSelected)
{
  int a = 0, b = 0;
  void **items = MEM_calloc_array<void *>(2, "test links");
  items[0] = &a;
  items[1] = &b;
  short count = 2;
  uiBlock *block = uiBlockCreate(C, &region, "links", EMBOSS_NORMAL);
  uiBut *source = uiButDefine(block, BTYPE_LINK, 0, "", 0, 0, 11, 11, nullptr, 0, 0, 0, 0, "");
  uiButLinkSet(source, nullptr, &items, &count, 1, 7);
  uiButDefine(block, BTYPE_INLINK, 0, "", 40, 20, 10, 10, &a, 7, 0, 0, 0, "");
  uiButDefine(block, BTYPE_INLINK, 0, "", 40, 40, 10, 10, &b, 7, 0, 0, 0, "");
  uiBlockComposeLinks(block);
  static_cast<uiLinkLine *>(source->link->lines.last)->flag |= 1;
  uiBlockDrawButtons(C, block);
  ASSERT_EQ(g_lines.size(), 2u);
  /* Centres rounded down: (5.5, 5.5) -> (5, 5). */
  EXPECT_EQ(g_lines[0].rect.xmin, 5);
  EXPECT_EQ(g_lines[0].rect.ymin, 5);
  EXPECT_EQ(g_lines[0].rect.xmax, 45);
  EXPECT_EQ(g_lines[0].rect.ymax, 25);
  EXPECT_FLOAT_EQ(g_lines[0].grey, 0.0f);
  EXPECT_EQ(g_lines[1].rect.ymax, 45);
  EXPECT_NEAR(g_lines[1].grey, 100.0f / 255.0f, 1e-3);
  MEM_free_block(items);
}

TEST_F(BlockDrawTest, StartUpMakesTheIconsAndShutdownFreesThem)
{
  UI_startup();
  EXPECT_EQ(UI_icon_get_width(1), 16) << "a sheet icon";
  EXPECT_EQ(UI_icon_get_width(785), 16) << "a vector icon";
  UI_shutdown();
  /* The test main fails on the icon records when they outlive the shutdown. */
}

}  // namespace
