/* A menu button in a real window under a private X server: an XTest click opens its popup, the
 * pointer highlights the second item (read back from the window and kept as
 * interface_popup_menu_screenshot.png in the test's build folder), a click chooses it. */
#include "interface_popup_window_fixture.h"

namespace {

using popup_window::PopupWindow;
using popup_window::Rgb;
using MenuWindow = PopupWindow;

// Other button types with the same label are passed over, and a label without a menu item gives
// null, so the caller has to check the result before using it.
uiBut *item_named(uiBlock *block, const char *label)
{
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->type == BTYPE_MENUITEM && strcmp(but->label, label) == 0) {
      return but;
    }
  }
  return nullptr;
}

// Channels from 50 to 200 match neither this test nor is_black, so blended pixels at glyph edges
// count as neither white nor black.
bool is_white(const Rgb &c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool is_black(const Rgb &c) { return c[0] < 50 && c[1] < 50 && c[2] < 50; }
/* The fill is shaded: its bottom row has the theme colour, rows above lighten towards the top. */
bool is_fill(const Rgb &c)
{
  return std::abs(c[0] - 86) <= 2 && std::abs(c[1] - 128) <= 2 && std::abs(c[2] - 194) <= 2;
}
// Compares channels with each other, so rows that are lighter than the base colour can still
// match. The base (86, 128, 194) passes because 194 > 166 and 194 > 168; greys never do.
bool is_blue(const Rgb &c) { return c[2] > c[0] + 80 && c[2] > c[1] + 40; }

TEST_F(MenuWindow, ClickOpensTheMenuThePointerHighlightsAndAClickChooses)
{
  // Starts as First's value, so the 2 expected at the end has to come from choosing Second.
  short value = 1;
  CTX_set_window(C, win);
  uiBlock *block = uiBlockCreate(C, &region, "menus", EMBOSS_NORMAL);
  uiBut *menu = uiButDefineShort(block, BTYPE_MENU, 0, "Mode%t|First%x1|Second%x2|Third%x3",
                                 100, 180, 120, 20, &value, 0, 0, 0, 0, "");
  ASSERT_NE(menu, nullptr);
  uiBlockFinish(C, block);
  CTX_set_window(C, nullptr);

  // Has to come before move_to, which converts to screen coordinates once; a window that moved
  // afterwards would leave the pointer in the wrong place.
  wait_until_placed();

  // The button's centre: 100 + 120 / 2 = 160 and 180 + 20 / 2 = 190.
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

  // Fills the pixels that save, at and count_pixels read, so it has to follow the highlight and
  // precede the click that closes the popup.
  frame(block);
  save(std::string(QV_SCREENSHOT_DIR) + "/interface_popup_menu_screenshot.png");
  const rcti highlighted = item_rect(second, 2);
  const int width = highlighted.xmax - highlighted.xmin;
  // Only the bottom row has the exact theme colour, so half a row is enough here; the looser blue
  // test below asks for eight rows' worth.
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
  // Both conditions share one wait, so they may come true in different rounds.
  EXPECT_TRUE(pump([&] { return value == 2 && popup() == nullptr; }))
      << "the click sets the value and closes the popup";
  EXPECT_EQ(value, 2);
  EXPECT_EQ(menu->active == nullptr || menu->active->state != BSTATE_MENU_OPEN, true);
}

}  // namespace
