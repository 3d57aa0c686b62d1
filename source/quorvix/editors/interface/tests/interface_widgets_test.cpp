/* Working colours of the widget kinds' state callbacks, from the built-in colour sets. */
#include "interface_widgets.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "theme_types.h"
#include "userdef_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace
{

using Rgb = std::array<int, 3>;

// Widens the bytes to int, so that a failed comparison prints numbers and not characters. Alpha is
// left out and checked on its own where it matters.
Rgb rgb(const unsigned char *c)
{
  return {c[0], c[1], c[2]};
}

// Gives each test a theme of its own with the default widget colours, at the head of the user's
// theme list. The kinds built from it only borrow pointers into that theme and are not valid after
// TearDown.
class WidgetStateTest : public ::testing::Test
{
protected:
  bTheme *theme = nullptr;
  void SetUp() override
  {
    theme = static_cast<bTheme *>(MEM_alloc_block_zeroed(sizeof(bTheme), "test theme"));
    UI_widget_colors_default(&theme->tui);
    // Put in front because theme lookups use the first entry of the list.
    QVI_list_push_front(&QKE_userdef.themes, theme);
  }
  void TearDown() override
  {
    // Unlinked before it is freed, or the list would keep a dangling entry. The theme is then
    // selected again, so that a choice made during the test does not outlive its memory.
    QVI_list_unlink(&QKE_userdef.themes, theme);
    MEM_free_block(theme);
    UI_theme_set(0, UI_THEME_REGION_MAIN);
  }
  // The pointer to member picks one colour set out of the theme. The working colours start at zero
  // and are filled by the state callback under test.
  uiWidgetKind kind_of(uiWidgetColors ThemeUI::*set)
  {
    uiWidgetKind kind = {};
    kind.colors_theme = &(theme->tui.*set);
    kind.colors_state = &theme->tui.wcol_state;
    return kind;
  }
};

TEST_F(WidgetStateTest, RegularFillByStateFlags)
{
  struct Case {
    int state;
    Rgb inner;
    Rgb text;
  };
  // State colours are mixed in by half: animated red is (153 + 115) / 2 = 134, and highlighting
  // then adds 15 for 149. Selection outranks highlighting, which leaves 100 as it is. The key
  // colour wins when all three animation flags are set. A selected button mixes with a darker
  // variant of the state colour, so driven red is 126 and not 140.
  const Case cases[] = {
      {0, {153, 153, 153}, {0, 0, 0}},
      {BUT_ACTIVE_NOW, {168, 168, 168}, {0, 0, 0}},
      {BUT_SELECT, {100, 100, 100}, {255, 255, 255}},
      {BUT_SELECT | BUT_ACTIVE_NOW, {100, 100, 100}, {255, 255, 255}},
      {BUT_ANIMATED, {134, 171, 114}, {0, 0, 0}},
      {BUT_ANIMATED | BUT_ACTIVE_NOW, {149, 186, 129}, {0, 0, 0}},
      {BUT_KEY_ON_FRAME | BUT_ANIMATED | BUT_DRIVEN, {196, 194, 126}, {0, 0, 0}},
      {BUT_DRIVEN, {166, 76, 204}, {0, 0, 0}},
      {BUT_SELECT | BUT_DRIVEN, {126, 50, 165}, {255, 255, 255}},
      {BUT_SELECT | BUT_KEY_ON_FRAME, {157, 155, 87}, {255, 255, 255}},
  };
  for (const Case &c : cases) {
    uiWidgetKind kind = kind_of(&ThemeUI::wcol_regular);
    widget_state_regular(&kind, c.state);
    EXPECT_EQ(rgb(kind.colors.inner), c.inner) << std::hex << c.state;
    EXPECT_EQ(rgb(kind.colors.text), c.text) << std::hex << c.state;
    EXPECT_EQ(kind.colors.inner[3], 255);
  }
  // The callback may only change the working copy in the kind, since the theme set is shared by
  // all widgets that use it.
  EXPECT_EQ(rgb(theme->tui.wcol_regular.inner), (Rgb{153, 153, 153})) << "theme set untouched";
}

TEST_F(WidgetStateTest, SelectedSwapsShadingUnlessEdited)
{
  struct Case {
    int state, top, down;
  };
  // Selection swaps the two shades, from (-20, 0) to (0, -20), but a field being edited keeps the
  // theme's order even while selected.
  for (const Case c : {Case{0, -20, 0},
                       {BUT_SELECT, 0, -20},
                       {BUT_SELECT | BUT_TEXTEDIT_DRAW, -20, 0},
                       {BUT_TEXTEDIT_DRAW, -20, 0}}) {
    uiWidgetKind kind = kind_of(&ThemeUI::wcol_num);
    widget_state_regular(&kind, c.state);
    EXPECT_EQ(kind.colors.shadetop, c.top) << std::hex << c.state;
    EXPECT_EQ(kind.colors.shadedown, c.down) << std::hex << c.state;
  }
}

TEST_F(WidgetStateTest, EveryCallStartsAgainFromTheThemeSet)
{
  uiWidgetKind kind = kind_of(&ThemeUI::wcol_num);
  widget_state_regular(&kind, BUT_SELECT);
  // Spoils the working copy on top of the selected state; neither the 7 nor the swapped shades may
  // survive the next call.
  kind.colors.inner[0] = 7;
  widget_state_regular(&kind, 0);
  EXPECT_EQ(rgb(kind.colors.inner), (Rgb{180, 180, 180}));
  EXPECT_EQ(kind.colors.shadetop, -20);
}

TEST_F(WidgetStateTest, SliderItemMovesLessTowardsTheStateColour)
{
  struct Case {
    int state;
    Rgb item;
  };
  // The item takes about 0.3 of the state colour where the fill takes half: 0.7 * 128 + 0.3 * 115
  // = 124.1 gives 124, against 121 for an even mix. Highlighting leaves the item alone.
  const Case cases[] = {
      {0, {128, 128, 128}},
      {BUT_ANIMATED, {124, 146, 112}},
      {BUT_SELECT | BUT_ANIMATED, {116, 139, 104}},
      {BUT_ACTIVE_NOW, {128, 128, 128}},
  };
  for (const Case &c : cases) {
    uiWidgetKind kind = kind_of(&ThemeUI::wcol_numslider);
    widget_state_slider(&kind, c.state);
    EXPECT_EQ(rgb(kind.colors.item), c.item) << std::hex << c.state;
  }
}

TEST_F(WidgetStateTest, PlainTextTakesTheSpaceTextColours)
{
  const unsigned char text[4] = {10, 20, 30, 255}, text_hi[4] = {200, 210, 220, 128};
  std::copy(text, text + 4, theme->tv3d.text);
  std::copy(text_hi, text_hi + 4, theme->tv3d.text_hi);
  UI_theme_set(0, UI_THEME_REGION_MAIN);
  uiWidgetKind kind = kind_of(&ThemeUI::wcol_regular);
  widget_state_plain_text(&kind, 0);
  EXPECT_EQ(rgb(kind.colors.text), (Rgb{10, 20, 30}));
  widget_state_plain_text(&kind, BUT_SELECT);
  EXPECT_EQ(rgb(kind.colors.text), (Rgb{200, 210, 220}));
  EXPECT_EQ(kind.colors.text[3], 128);
  // Selected fill of the regular set: the callback runs the regular state and then replaces the
  // text colour, so the reverse order would lose the space's text colours.
  EXPECT_EQ(rgb(kind.colors.inner), (Rgb{100, 100, 100})) << "the regular state ran first";
}

TEST_F(WidgetStateTest, ThemeOnlyIgnoresTheState)
{
  uiWidgetKind kind = kind_of(&ThemeUI::wcol_scroll);
  widget_state_theme_only(&kind, BUT_SELECT | BUT_ACTIVE_NOW | BUT_ANIMATED);
  EXPECT_EQ(rgb(kind.colors.inner), (Rgb{80, 80, 80}));
  EXPECT_EQ(kind.colors.shadetop, 5);
}

TEST_F(WidgetStateTest, MenuOpenerAndMenuEntry)
{
  uiWidgetKind opener = kind_of(&ThemeUI::wcol_pulldown);
  widget_state_menu_opener(&opener, 0);
  EXPECT_EQ(rgb(opener.colors.inner), (Rgb{86, 128, 194}));
  EXPECT_EQ(rgb(opener.colors.outline), (Rgb{86, 128, 194}));
  // Changes the theme through the kind's pointer, so that text, with a red of 40, can be told from
  // text_sel, with a red of 0.
  opener.colors_theme->text[0] = 40;
  widget_state_menu_opener(&opener, 0);
  EXPECT_EQ(opener.colors.text[0], 40);
  widget_state_menu_opener(&opener, BUT_ACTIVE_NOW);
  EXPECT_EQ(opener.colors.text[0], 0) << "text_sel when highlighted";

  struct Case {
    int state;
    Rgb inner;
    Rgb text;
    int shaded;
  };
  // Disabled outranks highlighted, so that entry gets neither fill nor shading. Its text is mixed
  // half way to the black fill: 255 / 2 gives 127.
  const Case cases[] = {
      {0, {0, 0, 0}, {255, 255, 255}, 0},
      {BUT_ACTIVE_NOW, {86, 128, 194}, {0, 0, 0}, 1},
      {BUT_DISABLED | BUT_ACTIVE_NOW, {0, 0, 0}, {127, 127, 127}, 0},
      {BUT_INACTIVE, {0, 0, 0}, {127, 127, 127}, 0},
  };
  for (const Case &c : cases) {
    uiWidgetKind kind = kind_of(&ThemeUI::wcol_menu_item);
    widget_state_menu_entry(&kind, c.state);
    EXPECT_EQ(rgb(kind.colors.inner), c.inner) << std::hex << c.state;
    EXPECT_EQ(rgb(kind.colors.text), c.text) << std::hex << c.state;
    EXPECT_EQ(kind.colors.shaded, c.shaded) << std::hex << c.state;
  }
}

TEST(WidgetStateNoTheme, KindWithoutAThemeSetGetsAnEmptyWorkingSet)
{
  uiWidgetKind kind = {};
  // A leftover in the working colours: with both set pointers null a callback must empty them, not
  // return early and keep the 9.
  kind.colors.inner[0] = 9;
  for (auto state_fn :
       {widget_state_regular, widget_state_slider, widget_state_plain_text, widget_state_theme_only,
        widget_state_menu_opener, widget_state_menu_entry}) {
    state_fn(&kind, BUT_SELECT | BUT_ACTIVE_NOW | BUT_ANIMATED);
    EXPECT_EQ(kind.colors.inner[0], 0);
  }
}

} // namespace
