/* Menu strings: the parse of titles, values, icons and separators, item names, stepping, the
 * column grid and the menu layout they fill. */
#include "interface_layout_fixture.h"

#include "UI_menu_string.h"
#include "UI_popup_handle.h"

#include <string>
#include <vector>

// Checks how a menu string becomes entries, first as parsed data and then as buttons on a block.
// The plain tests call the parser, the grid calculation and the name lookup directly, while the
// fixture tests step a button's value and lay out whole menus. An entry without a value of its own
// takes its one-based position, counted with separators but without the title: Plane is second and
// gets 2, Circle is fourth, after the separator, and gets 4. Parsed data belongs to the caller,
// who gives it back with MenuDataFree.
TEST(MenuStringTest, ParsesTitleValuesSeparatorsAndIcons)
{
  MenuData *md = MenuDataParse("Add%t|Cube%x3|Plane|%l|Circle%i5");
  ASSERT_NE(md->heading, nullptr);
  EXPECT_STREQ(md->heading, "Add");
  ASSERT_EQ(md->count, 4);
  struct Expect {
    const char *text;
    int value, icon, separator;
  };
  const Expect expect[] = {
      {"Cube", 3, 0, 0}, {"Plane", 2, 0, 0}, {"", -1, 0, 1}, {"Circle", 4, 5, 0}};
  for (int i = 0; i < 4; i++) {
    EXPECT_STREQ(md->items[i].text, expect[i].text) << i;
    EXPECT_EQ(md->items[i].value, expect[i].value) << i;
    EXPECT_EQ(md->items[i].icon, expect[i].icon) << i;
    EXPECT_EQ(md->items[i].separator, expect[i].separator) << i;
  }
  MenuDataFree(md);
}

TEST(MenuStringTest, OddTextsAndCodes)
{
  struct Case {
    const char *string;
    std::vector<std::string> texts;
    std::vector<int> values;
  };
  // A bar right after a percent sign is text, so "100%|x%y" stays one entry, while the space in
  // "100% |x%y" lets the bar split it. "Group%l" is a separator with a label: its value is -1, yet
  // it takes up a position, so "one" gets 2.
  const Case cases[] = {
      {"a\nb", {"a", "b"}, {1, 2}},
      {"%x7late", {"late"}, {7}},
      {"100% |x%y", {"100% ", "x%y"}, {1, 2}},
      {"100%|x%y", {"100|x%y"}, {1}},
      {"50%% off", {"50% off"}, {1}},
      {"%zed", {"zed"}, {1}},
      {"Group%l|one", {"Group", "one"}, {-1, 2}},
      {"", {}, {}},
  };
  for (const Case &c : cases) {
    MenuData *md = MenuDataParse(c.string);
    ASSERT_EQ(md->count, int(c.texts.size())) << c.string;
    for (int i = 0; i < md->count; i++) {
      EXPECT_EQ(md->items[i].text, c.texts[size_t(i)]) << c.string;
      EXPECT_EQ(md->items[i].value, c.values[size_t(i)]) << c.string;
    }
    MenuDataFree(md);
  }
}

TEST(MenuStringTest, ManyItemsMakeColumns)
{
  struct Case {
    int count, columns, rows;
  };
  // Rows are the count divided by the columns, rounded up: 41 over 3 gives 14 and 200 over 9 gives
  // 23. No entries still make a grid of one by one, so neither number is zero.
  const Case cases[] = {{41, 3, 14}, {200, 9, 23}, {1, 1, 1}, {0, 1, 1}, {19, 1, 19}};
  for (const Case &c : cases) {
    int columns, rows;
    uiMenuStringGrid(c.count, &columns, &rows);
    EXPECT_EQ(columns, c.columns) << c.count;
    EXPECT_EQ(rows, c.rows) << c.count;
  }
}

TEST(MenuStringTest, ItemNameOfAValue)
{
  char out[32] = "";
  // Two entries share the value 3 and the later one is returned. The blank before its code stays
  // part of the name.
  EXPECT_EQ(uiMenuStringItemName("M%t|a %x3|b %x3|c%x4", 3, out, sizeof(out)), 1);
  EXPECT_STREQ(out, "b ");
  EXPECT_EQ(uiMenuStringItemName("M%t|a %x3", 9, out, sizeof(out)), 0);
}

class MenuStringLayoutTest : public LayoutFixture {};

TEST_F(MenuStringLayoutTest, StepSkipsSeparatorsAndStopsAtTheEnds)
{
  int value = 1;
  uiBut *but = uiButDefineInt(block, BTYPE_MENU, 0, "M%t|a%x1|%l|b%x5|c%x9", 0, 0, 100, 20,
                              &value, 0, 0, 0, 0, "");
  EXPECT_EQ(uiButStepMenuValue(but, 1), 5);
  value = 9;
  EXPECT_EQ(uiButStepMenuValue(but, 1), 9);
  EXPECT_EQ(uiButStepMenuValue(but, -1), 5);
  // 42 belongs to no entry, and a step back from it lands on the last one, 9.
  value = 42;
  EXPECT_EQ(uiButStepMenuValue(but, -1), 9);
}

TEST_F(MenuStringLayoutTest, FillsMenuItemsOnTheChosenValue)
{
  uiPopupBlockHandle handle = {};
  block->handle = &handle;
  block->flag |= BLOCK_KEEP_ORDER;
  uiLayout *layout = uiLayoutRootBegin(block, 1, LAYOUT_MENU, 0, 0, 200, 10, &style);
  char menu[] = "Add%t|Cube%x3|Plane|%l|Circle%i5";
  uiMenuStringBlock(C, layout, menu);
  uiBlockPlaceLayouts(block, nullptr, nullptr);
  std::vector<uiBut *> items;
  for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    if (but->type == BTYPE_MENUITEM) {
      items.push_back(but);
      EXPECT_EQ(but->data, &handle.chosen_value);
      EXPECT_EQ(but->retvalue, -1);
    }
  }
  ASSERT_EQ(items.size(), 3u);
  // An item keeps the value it will choose in hard_min: 3 was written in the string, 2 is the
  // entry's position.
  EXPECT_EQ(items[0]->hard_min, 3.0f);
  EXPECT_EQ(items[1]->hard_min, 2.0f);
  EXPECT_EQ(items[2]->icon, 5);
  EXPECT_TRUE(block->flag & BLOCK_CLOSE_ON_LEAVE);
  uiBut *title = static_cast<uiBut *>(block->buttons.first);
  EXPECT_STREQ(title->drawtext, "Add");
  EXPECT_EQ(title->flag, unsigned(BUT_TEXT_LEFT));
  // The handle is a local of this test, so the block must not keep pointing to it when the fixture
  // tears down.
  block->handle = nullptr;
}

TEST_F(MenuStringLayoutTest, IconRowsOfferOneItemPerValue)
{
  uiPopupBlockHandle handle = {};
  int value = 2;
  // The range from 2 to 4 includes both ends, which makes three items. The icon rises with the
  // value, from 100 for 2 to 102 for 4.
  uiBut *row = uiButDefineIcon(block, BTYPE_ICONROW | DATA_INT, 0, 100, 0, 0, 20, 20, &value, 2,
                               4, 0, 0, "");
  ASSERT_NE(row, nullptr);
  uiBlock *menu = region_block("menu");
  menu->handle = &handle;
  uiLayout *layout = uiLayoutRootBegin(menu, 1, LAYOUT_MENU, 0, 0, 200, 10, &style);
  uiIconRowBlock(C, layout, row);
  uiBlockPlaceLayouts(menu, nullptr, nullptr);
  std::vector<int> icons, values;
  for (uiBut *but = static_cast<uiBut *>(menu->buttons.first); but; but = but->next) {
    icons.push_back(but->icon);
    values.push_back(int(but->hard_min));
  }
  EXPECT_EQ(icons, (std::vector<int>{100, 101, 102}));
  EXPECT_EQ(values, (std::vector<int>{2, 3, 4}));
  menu->handle = nullptr;
}
