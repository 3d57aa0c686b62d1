/* Tooltips in a real window: an XTest pointer resting on a button for the tooltip delay opens
 * its tooltip below it; at the window's right edge the tooltip is shifted left so that all of
 * its text stays inside (the frame is kept as interface_tooltip_screenshot.png in the test's
 * build folder); leaving the button closes it. */
#include "UI_tooltip.h"

#include "interface_popup_window_fixture.h"

namespace {

using popup_window::PopupWindow;
using popup_window::Rgb;

/* The main loop's timer pass, which the fixture's pump leaves out. */
struct TooltipWindow : PopupWindow {
  bool timers_fired()
  {
    wm_timers_fire(C);
    return true;
  }
};

/* UserDef.flag: tooltips on. */
constexpr int USER_TOOLTIPS = 0x800;

bool is_white(const Rgb &c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }

/* The tooltip's text rectangle in window pixels. */
rcti text_rect_of(const ARegion *tip)
{
  const auto *data = static_cast<const uiTooltipData *>(tip->regiondata);
  return {tip->winrct.xmin + data->text_rect.xmin, tip->winrct.xmin + data->text_rect.xmax,
          tip->winrct.ymin + data->text_rect.ymin, tip->winrct.ymin + data->text_rect.ymax};
}

TEST_F(TooltipWindow, RestingPointerOpensTheTooltipInsideTheWindow)
{
  QKE_userdef.flag |= USER_TOOLTIPS;
  CTX_set_window(C, win);
  uiBlock *block = uiBlockCreate(C, &region, "tips", EMBOSS_NORMAL);
  const char *tip = "Moves the selected items";
  uiBut *middle = uiButDefine(block, BTYPE_PUSH, 1, "Middle", 60, 150, 80, 20, nullptr, 0, 0, 0,
                              0, tip);
  uiBut *edge = uiButDefine(block, BTYPE_PUSH, 2, "Edge", width - 70, 150, 70, 20, nullptr, 0, 0,
                            0, 0, tip);
  uiBlockFinish(C, block);
  CTX_set_window(C, nullptr);
  wait_until_placed();

  move_to(100, 160);
  ASSERT_TRUE(pump([&] { return middle->active != nullptr; })) << "the button is hovered";
  ASSERT_TRUE(pump([&] { return timers_fired() && popup() != nullptr; }))
      << "the delay opens the tooltip";
  ARegion *first = popup();
  const int first_xmin = first->winrct.xmin;
  EXPECT_EQ(first->regiontype, RGN_TYPE_TEMPORARY);
  ASSERT_NE(first->regiondata, nullptr);
  EXPECT_LT(first->winrct.ymax, 150) << "below the button";
  frame(block);
  const rcti middle_text = text_rect_of(first);
  const int middle_white = count_pixels(middle_text, is_white);
  EXPECT_GT(middle_white, 20) << "the tip is drawn in white";

  move_to(width - 35, 160);
  ASSERT_TRUE(pump([&] { return edge->active != nullptr; })) << "the edge button is hovered";
  ASSERT_TRUE(pump([&] {
    return timers_fired() && popup() != nullptr && popup()->winrct.xmin != first_xmin;
  })) << "the first tooltip closed and the edge button's opened";
  ARegion *second = popup();
  EXPECT_EQ(second->next, nullptr) << "one tooltip at a time";
  const rcti edge_text = text_rect_of(second);
  EXPECT_EQ(edge_text.xmax, width) << "shifted left to end at the window's edge";
  EXPECT_LT(edge_text.xmin, int((edge->x1 + edge->x2) / 2) - 16) << "moved left";
  EXPECT_EQ(edge_text.xmax - edge_text.xmin, middle_text.xmax - middle_text.xmin)
      << "shifted, not narrowed";

  frame(block);
  save(std::string(QV_SCREENSHOT_DIR) + "/interface_tooltip_screenshot.png");
  const rcti visible = {edge_text.xmin, width - 1, edge_text.ymin, edge_text.ymax};
  const int edge_white = count_pixels(visible, is_white);
  EXPECT_GT(edge_white, middle_white * 9 / 10) << "all of the text is inside the window";
  EXPECT_LT(edge_white, middle_white * 11 / 10);
  const Rgb backdrop = at(width - 2, (edge_text.ymin + edge_text.ymax) / 2);
  EXPECT_LT(std::max({backdrop[0], backdrop[1], backdrop[2]}), 100)
      << "the dark backdrop reaches the window's edge";

  move_to(100, 60);
  EXPECT_TRUE(pump([&] { return popup() == nullptr; })) << "leaving the button closes it";
}

}  // namespace
