/* A lamp's colour swatch of (1, 0, 0) in a real window: an XTest click opens the colour picker,
 * whose wheel is drawn at full value (a white centre) and whose hexadecimal field reads FF0000
 * (the frame is kept as interface_color_picker_screenshot.png in the test's build folder); a
 * click outside keeps the colour and closes it. */
#include "UI_color_picker.h"

#include "lamp_types.h"

#include "interface_popup_window_fixture.h"

namespace
{

using popup_window::PopupWindow;
using popup_window::Rgb;

uiBut *first_of_type(uiBlock *block, int type)
{
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->type == type) {
      return but;
    }
  }
  return nullptr;
}

uiBut *labelled(uiBlock *block, const char *label)
{
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->label && strcmp(but->label, label) == 0) {
      return but;
    }
  }
  return nullptr;
}

/* Room for the picker (about 200 x 280 pixels) above a swatch near the bottom. */
struct PickerWindow : PopupWindow {
  PickerWindow()
  {
    width = 400;
    height = 400;
  }
};

TEST_F(PickerWindow, RedSwatchOpensThePickerWithAWhiteWheelCentreAndHexFF0000)
{
  Lamp *lamp = MEM_calloc_struct<Lamp>("test lamp");
  ASSERT_NE(lamp, nullptr);
  memcpy(lamp->id.name, "LALamp", 7);
  lamp->r = 1.0f;
  PointerRNA ptr;
  RNA_pointer_make_for_id(&lamp->id, &ptr);

  CTX_set_window(C, win);
  uiBlock *block = uiBlockCreate(C, &region, "swatches", EMBOSS_NORMAL);
  uiBut *swatch = uiButDefineR(block, BTYPE_COLOR, 0, "", 100, 20, 60, 20, &ptr, "color", -1,
                               0, 0, 0, 0, "");
  ASSERT_NE(swatch, nullptr);
  uiBlockFinish(C, block);
  CTX_set_window(C, nullptr);

  wait_until_placed();
  move_to(130, 30);
  ASSERT_TRUE(pump([&] { return swatch->active != nullptr; })) << "the swatch is hovered";
  click();
  ASSERT_TRUE(pump([&] { return popup() != nullptr; })) << "the click opens the picker";
  uiBlock *picker = static_cast<uiBlock *>(popup()->uiblocks.first);
  ASSERT_NE(picker, nullptr);
  EXPECT_STREQ(picker->name, "colorpicker");
  uiBut *wheel = first_of_type(picker, BTYPE_HSVCIRCLE);
  ASSERT_NE(wheel, nullptr) << "the preferences' default field is the wheel";
  uiBut *hex = labelled(picker, "Hex: ");
  ASSERT_NE(hex, nullptr);
  char text[16] = "";
  ui_but_get_string(hex, text, sizeof(text));
  EXPECT_STREQ(text, "FF0000");

  frame(block);
  save(std::string(QV_SCREENSHOT_DIR) + "/interface_color_picker_screenshot.png");
  const ARegion *r = popup();
  const int cx = r->winrct.xmin + int((wheel->x1 + wheel->x2) / 2.0f);
  const int cy = r->winrct.ymin + int((wheel->y1 + wheel->y2) / 2.0f);
  /* The fan's white centre vertex lies a third of a pixel from the nearest pixel centre, which
   * takes a trace of the rim's colours. */
  const Rgb centre = at(cx, cy);
  for (int k = 0; k < 3; k++) {
    EXPECT_GE(centre[size_t(k)], 250) << "full value at the centre, channel " << k;
  }
  const Rgb below = at(cx, r->winrct.ymin + int(wheel->y1) + 12);
  EXPECT_GT(below[0], 200) << "red at the bottom of the wheel";
  EXPECT_LT(below[1], 120);

  move_to(390, 10);
  settle(display);
  EXPECT_NE(popup(), nullptr) << "moving away does not close the picker";
  click();
  EXPECT_TRUE(pump([&] { return popup() == nullptr; })) << "a click outside closes it";
  EXPECT_FLOAT_EQ(lamp->r, 1.0f);
  EXPECT_FLOAT_EQ(lamp->g, 0.0f);
  MEM_free_block(lamp);
}

} // namespace
