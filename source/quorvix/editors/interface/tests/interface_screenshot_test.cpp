/* A block of toggles, a number field and a label drawn in a real window under a private X
 * server over the properties editor's background, read back from the window's buffer and kept
 * as interface_widgets_screenshot.png in the test's build folder. */
#include "interface_popup_window_fixture.h"

namespace
{

using popup_window::Rgb;
using WidgetWindow = popup_window::PopupWindow;

TEST_F(WidgetWindow, BlockOverThePropertiesBackground)
{
  short off = 0, on = 0x2, hover = 0;
  int count = 250;
  CTX_set_window(C, win);
  CTX_set_region(C, &region);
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
  CTX_set_region(C, nullptr);
  CTX_set_window(C, nullptr);
  hover_toggle->flag |= BUT_ACTIVE_NOW;
  EXPECT_STREQ(number->drawtext, "Count: 250");

  frame(block);
  const size_t blocks = MEM_blocks_in_use();
  frame(block);
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "a frame of widgets allocates nothing";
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
