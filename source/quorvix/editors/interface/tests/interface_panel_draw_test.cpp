/* Drawing panels on an off-screen buffer: a dragged panel is drawn after the others, and the
 * collapse triangle points down on an open panel and right on a collapsed one. */
#include "interface_region_gl_fixture.h"

#include "UI_interface.h"
#include "UI_panel.h"
#include "UI_resources.h"
#include "UI_style.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "WM_draw_api.h"

#include "screen_types.h"
#include "style_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<const Panel *> g_drawn_panels;

class PanelDrawTest : public InterfaceRegionGLTest {
 protected:
  PanelType types[2] = {};

  void SetUp() override
  {
    InterfaceRegionGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    uiStyleNew(&QKE_userdef.uistyles, "test style");
    UI_theme_default_init();
    UI_theme_set(0, 0);
    QVI_str_copy_bounded(types[0].idname, "TEST_PT_a", sizeof(types[0].idname));
    QVI_str_copy_bounded(types[1].idname, "TEST_PT_b", sizeof(types[1].idname));
    g_drawn_panels.clear();
  }

  void TearDown() override
  {
    if (C) {
      free_region();
      QVI_list_free_links(&region.panels);
      QVI_list_free_links(&QKE_userdef.uistyles);
      QVI_list_free_links(&QKE_userdef.themes);
    }
    InterfaceRegionGLTest::TearDown();
  }

  std::vector<int> pixel(int x, int y)
  {
    unsigned char c[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, c);
    return {c[0], c[1], c[2]};
  }
};

TEST_F(PanelDrawTest, ADraggedPanelIsDrawnLast)
{
  for (int selected = 0; selected < 2; selected++) {
    SCOPED_TRACE(testing::Message() << "dragging panel " << selected);
    g_drawn_panels.clear();
    uiPanelsBegin(C, &region);
    Panel *panels[2];
    for (int i = 0; i < 2; i++) {
      uiBlock *block = uiBlockCreate(C, &region, types[i].idname, EMBOSS_NORMAL);
      int open = 0;
      panels[i] = uiPanelBegin(nullptr, &region, block, &types[i], &open);
      /* Each panel's content tells the order its block is drawn in. */
      block->extra_draw = [](const bContext *, void *panel, void *, void *, const rcti *) {
        g_drawn_panels.push_back(static_cast<const Panel *>(panel));
      };
      uiButDefine(block, BTYPE_EXTRA, 0, "", 0, 0, 30, 20, panels[i], 0, 0, 0, 0, "");
      uiPanelEnd(block, 30, 20);
      uiBlockFinish(C, block);
    }
    for (int i = 0; i < 2; i++) {
      panels[i]->flag = i == selected ? PANEL_SELECTED : 0;
    }
    uiPanelsEnd(C, &region);
    ASSERT_EQ(g_drawn_panels.size(), 2u);
    EXPECT_EQ(g_drawn_panels.back(), panels[selected]);
    uiBlocksFreeInactive(C, &region.uiblocks);
  }
}

TEST_F(PanelDrawTest, CollapseTrianglePointsDownWhenOpenAndRightWhenCollapsed)
{
  struct Case {
    const char *what;
    short flag;
    int inside[2];  /* a point inside the triangle */
    int outside[2]; /* a point the other direction's triangle covers */
  };
  /* Drawn over grey. The header spans 40..60 over the body; the triangle's square is x 10..20, y 45..55. */
  const Case cases[] = {
      {"open", 0, {15, 52}, {11, 46}},
      {"collapsed upward", PANEL_CLOSED_Y, {12, 50}, {18, 54}},
      {"collapsed sideways", PANEL_CLOSED_X, {12, 50}, {18, 54}},
  };
  unsigned char text[3];
  UI_theme_color_get_bytes3(THC_TEXT, text);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Panel panel = {};
    panel.type = &types[0];
    panel.flag = c.flag;
    panel.runtime_flag = PANEL_FIRST;
    uiBlock *block = uiBlockCreate(C, &region, "drawn", EMBOSS_NORMAL);
    block->panel = &panel;
    block->aspect = 1.0f;
    const rcti rect = {0, 63, 0, 40};
    ui_panel_draw(&region, nullptr, block, &rect);
    std::vector<int> in = pixel(c.inside[0], c.inside[1]);
    for (int k = 0; k < 3; k++) {
      /* Smoothed edges leave the triangle nearer the text colour than the grey. */
      EXPECT_NEAR(in[k], text[k], 64) << "channel " << k;
    }
    EXPECT_EQ(pixel(c.outside[0], c.outside[1]), (std::vector<int>{128, 128, 128}));
    block->panel = nullptr;
    uiBlocksFree(C, &region.uiblocks);
  }
}

}  // namespace
