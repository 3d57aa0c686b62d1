/* Drawing a block on an off-screen buffer: widget text follows the block's zoom, hidden buttons
 * are skipped, menus draw their backdrop and link lines run between the centres of their
 * buttons. */
#include "interface_region_gl_fixture.h"

#include "UI_interface.h"
#include "UI_interface_icons.h"
#include "UI_link.h"
#include "UI_resources.h"
#include "UI_style.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "WM_draw_api.h"

#include "screen_types.h"
#include "style_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

/* The clear colour, which no widget of the default theme uses. */
const GLRgb kClear = {0, 255, 0};

// Adds the default theme, the fonts and the style to the off-screen region, and starts each test
// on a buffer filled with kClear, so a pixel that reads back as anything else was drawn by the
// block.
class BlockDrawTest : public InterfaceRegionGLTest {
 protected:
  void SetUp() override
  {
    InterfaceRegionGLTest::SetUp();
    // A skip or a fatal failure in the base set-up only returns from that function, so it has to
    // be checked here before any GL call.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    UI_theme_default_init();
    UI_theme_set(0, 0);
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    QKE_userdef.dpi = 72;
    uiStyleInit();
    clear();
  }

  void clear()
  {
    glClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  /* Columns of row band y0..y1 holding anything but the clear colour. */
  int inked_columns(int y0, int y1)
  {
    // Counts a column once, however many of its pixels are inked: the break leaves the inner loop
    // at the first hit. The result lies in 0..64 and measures how wide the text is, not how heavy.
    int columns = 0;
    for (int x = 0; x < 64; x++) {
      for (int y = y0; y <= y1; y++) {
        if (gl_pixel_rgb(x, y) != kClear) {
          columns++;
          break;
        }
      }
    }
    return columns;
  }

  void TearDown() override
  {
    // Without a context there is nothing to undo. Otherwise the region and the fonts go before the
    // base class takes its own set-up down.
    if (C) {
      free_region();
      QVF_library_exit();
      QVI_list_free_links(&QKE_userdef.uifonts);
      QVI_list_free_links(&QKE_userdef.uistyles);
      QVI_list_free_links(&QKE_userdef.themes);
      UI_theme_set(0, 0);
    }
    InterfaceRegionGLTest::TearDown();
  }
};

TEST_F(BlockDrawTest, WidgetTextFollowsTheBlocksZoom)
{
  /* The default style: labels 11 points; 6 points four times smaller, 22 four times larger. */
  const float aspects[] = {4.0f, 1.05f, 0.25f};
  // Starting from 0 makes the first pass demand at least one inked column; after that each smaller
  // aspect must ink strictly more columns than the one before.
  int previous = 0;
  for (float aspect : aspects) {
    SCOPED_TRACE(aspect);
    clear();
    uiBlock *block = uiBlockCreate(C, &region, "zoom", EMBOSS_NORMAL);
    uiButDefine(block, BTYPE_LABEL, 1, "WW", 0, 0, 64, 40, nullptr, 0, 0, 0, 0, "");
    block->aspect = aspect;
    uiBlockDrawButtons(C, block);
    const int columns = inked_columns(0, 40);
    EXPECT_GT(columns, previous) << "a smaller aspect draws larger text";
    previous = columns;
    uiBlocksFree(C, &region.uiblocks);
  }
  // The last pass draws at 22 points, so a draw that wrote its scaled size back into the shared
  // style would show up here.
  EXPECT_EQ(UI_style_get()->widgetlabel.points, 11) << "the preferences' style is left alone";
}

TEST_F(BlockDrawTest, HiddenButtonsAreSkippedAndMenusDrawTheirBackdrop)
{
  struct Case {
    const char *name;
    bool menu;
  };
  const Case cases[] = {{"menu", true}, {"plain block", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    uiBlock *block = uiBlockCreate(C, &region, "menu", EMBOSS_NORMAL);
    // The buttons span x 10..30 and y 10..40. With a margin of 5 the menu's bounds become 5..35 by
    // 5..45, so the backdrop also covers the gap between the two buttons.
    if (c.menu) {
      block->flag |= BLOCK_MENU;
      uiBlockBoundsSet(block, 5);
    }
    uiButDefine(block, BTYPE_PUSH, 1, "", 10, 10, 20, 10, nullptr, 0, 0, 0, 0, "");
    uiBut *hidden = uiButDefine(block, BTYPE_PUSH, 2, "", 10, 30, 20, 10, nullptr, 0, 0, 0, 0,
                                "");
    hidden->flag |= BUT_HIDDEN;
    uiBlockDrawButtons(C, block);
    EXPECT_EQ(block->finished, 1) << "drawing finishes the block";
    // The samples are the middle of the shown button (y 10..20), the middle of the hidden one (y
    // 30..40) and the gap between them.
    const GLRgb shown = gl_pixel_rgb(20, 15);
    const GLRgb skipped = gl_pixel_rgb(20, 35);
    const GLRgb between = gl_pixel_rgb(20, 25);
    EXPECT_NE(shown, kClear);
    EXPECT_NE(shown, skipped);
    // Comparing with the gap instead of kClear lets one check serve both cases: the gap shows the
    // backdrop in a menu and the clear colour in a plain block.
    EXPECT_EQ(skipped, between) << "the hidden button drew nothing";
    EXPECT_EQ(between != kClear, c.menu);
    uiBlocksFree(C, &region.uiblocks);
  }
}

TEST_F(BlockDrawTest, LinkLinesRunBetweenButtonCentresGreyWhenSelected)
{
  // Only the addresses of a and b matter: each item of the array holds the address that one of the
  // INLINK buttons is defined with, which ties the item to that button.
  int a = 0, b = 0;
  void **items = MEM_calloc_array<void *>(2, "test links");
  items[0] = &a;
  items[1] = &b;
  short count = 2;
  clear();
  uiBlock *block = uiBlockCreate(C, &region, "links", EMBOSS_NORMAL);
  uiBut *source = uiButDefine(block, BTYPE_LINK, 0, "", 0, 0, 11, 11, nullptr, 0, 0, 0, 0, "");
  uiButLinkSet(source, nullptr, &items, &count, 1, 7);
  uiButDefine(block, BTYPE_INLINK, 0, "", 40, 20, 10, 10, &a, 7, 0, 0, 0, "");
  uiButDefine(block, BTYPE_INLINK, 0, "", 40, 40, 10, 10, &b, 7, 0, 0, 0, "");
  uiBlockComposeLinks(block);
  // The last line belongs to the last item, &b, so the upper curve is the one marked as selected.
  static_cast<uiLinkLine *>(source->link->lines.last)->flag |= 1;
  uiBlockDrawButtons(C, block);
  /* Each curve passes through the middle of its centres (5, 5) .. (45, 25) and (45, 45). */
  auto darkest = [](int x, int y) {
    // Green separates a line from the background: the clear colour has 255 there, black has 0 and
    // grey lies between. Taking the lowest of three rows tolerates a curve that lands one pixel
    // off.
    int best = 255;
    for (int dy = -1; dy <= 1; dy++) {
      best = std::min(best, gl_pixel_rgb(x, y + dy)[1]);
    }
    return best;
  };
  EXPECT_LT(darkest(25, 15), 60) << "a black line";
  EXPECT_NEAR(darkest(25, 25), 100, 40) << "the selected line is grey";
  EXPECT_EQ(gl_pixel_rgb(25, 35), kClear) << "nothing between the lines";
  MEM_free_block(items);
}

TEST_F(BlockDrawTest, StartUpMakesTheIconsAndShutdownFreesThem)
{
  // The widths are asked between start-up and shutdown, the span in which the icons exist.
  UI_startup();
  EXPECT_EQ(UI_icon_get_width(1), 16) << "a sheet icon";
  EXPECT_EQ(UI_icon_get_width(785), 16) << "a vector icon";
  UI_shutdown();
  /* The test main fails on the icon records when they outlive the shutdown. */
}

}  // namespace
