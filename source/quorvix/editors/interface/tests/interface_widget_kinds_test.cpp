/* Widget kinds: the table, the corners of aligned buttons, the choice of kind per button and
 * what the shapes put on screen. */
#include "interface_widget_fixture.h"
#include "interface_widget_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// An edge aligned to a neighbour loses the rounding of both its corners. Flags add up, so bottom
// with right leaves the top-left corner alone, and two opposite flags leave none.
TEST(WidgetCorners, AlignmentRoundsOnlyTheOuterCorners)
{
  struct Case {
    unsigned int align;
    int corners;
    // Shift expected in the rectangle: left alignment moves xmin by -1 and top alignment moves
    // ymax by +1, while the other two sides stay put. Top with left turns {10, 50, 10, 30} into
    // {9, 50, 10, 31}.
    int dxmin, dymax;
  };
  const Case cases[] = {
      {0, ROUND_ALL, 0, 0},
      {BUT_ALIGN_TOP, ROUND_BOTTOM_LEFT | ROUND_BOTTOM_RIGHT, 0, 1},
      {BUT_ALIGN_BOTTOM, ROUND_TOP_LEFT | ROUND_TOP_RIGHT, 0, 0},
      {BUT_ALIGN_LEFT, ROUND_TOP_RIGHT | ROUND_BOTTOM_RIGHT, -1, 0},
      {BUT_ALIGN_RIGHT, ROUND_TOP_LEFT | ROUND_BOTTOM_LEFT, 0, 0},
      {BUT_ALIGN_BOTTOM | BUT_ALIGN_RIGHT, ROUND_TOP_LEFT, 0, 0},
      {BUT_ALIGN_BOTTOM | BUT_ALIGN_LEFT, ROUND_TOP_RIGHT, -1, 0},
      {BUT_ALIGN_TOP | BUT_ALIGN_RIGHT, ROUND_BOTTOM_LEFT, 0, 1},
      {BUT_ALIGN_TOP | BUT_ALIGN_LEFT, ROUND_BOTTOM_RIGHT, -1, 1},
      {BUT_ALIGN_LEFT | BUT_ALIGN_RIGHT, 0, -1, 0},
      {BUT_ALIGN_TOP | BUT_ALIGN_BOTTOM, 0, 0, 1},
  };
  for (const Case &c : cases) {
    uiBut but = {};
    // BUT_SELECT rides along so that comparing the whole flag word, and not just its alignment
    // bits, would miss the expected result.
    but.flag = c.align | BUT_SELECT;
    rcti rect = {10, 50, 10, 30};
    EXPECT_EQ(widget_corners_for_alignment(&but, &rect), c.corners) << std::hex << c.align;
    EXPECT_EQ(rect.xmin, 10 + c.dxmin) << std::hex << c.align;
    EXPECT_EQ(rect.ymax, 30 + c.dymax) << std::hex << c.align;
    EXPECT_EQ(rect.xmax, 50);
    EXPECT_EQ(rect.ymin, 10);
  }
}

TEST(WidgetLink, CurveRunsFromTheMinCornerToTheMaxCorner)
{
  float points[25][2];
  const rcti rect = {100, 20, 10, 50}; /* from (100, 10) to (20, 50): not ordered */
  EXPECT_EQ(UI_link_curve_points(&rect, points, 24), 1);
  EXPECT_NEAR(points[0][0], 100.0f, 1e-3f);
  EXPECT_NEAR(points[0][1], 10.0f, 1e-3f);
  EXPECT_NEAR(points[24][0], 20.0f, 1e-3f);
  EXPECT_NEAR(points[24][1], 50.0f, 1e-3f);
  EXPECT_NEAR(points[12][0], 60.0f, 1e-3f);
  EXPECT_NEAR(points[12][1], 30.0f, 1e-3f);
  // A straight line would have climbed 40 / 24, about 1.7, after one step; staying within 0.5
  // shows that the curve starts off along x.
  EXPECT_NEAR(points[1][1], 10.0f, 0.5f) << "leaves horizontally";
}

using WidgetKindTest = WidgetDrawFixture<200>;

TEST_F(WidgetKindTest, TableNamesSetsAndCallbacks)
{
  // Pointers are compared, not contents: a kind must refer to the sets inside the first theme
  // itself, and a copy with equal colours would fail.
  ThemeUI &tui = static_cast<bTheme *>(QKE_userdef.themes.first)->tui;
  using DrawFn = void (*)(uiWidgetColors *, rcti *, int, int);
  using CustomFn = void (*)(uiBut *, uiWidgetColors *, rcti *, int, int);
  using StateFn = void (*)(uiWidgetKind *, int);
  struct Case {
    int kind;
    uiWidgetColors *set;
    StateFn state;
    DrawFn draw;
    // Drawer that also gets the button, for pictures that need more than colours, rectangle and
    // state. The label and icon rows have neither drawer, so they put down no shape at all.
    CustomFn custom;
  };
  // The bare numbers probe the lookup itself: 14 must give the same row as UI_WK_MENU, and 9 and
  // -3 that of UI_WK_REGULAR, so even a negative kind yields a usable entry and not a null
  // pointer.
  const Case cases[] = {
      {UI_WK_REGULAR, &tui.wcol_regular, widget_state_regular, widget_draw_plain, nullptr},
      {UI_WK_LABEL, &tui.wcol_regular, widget_state_plain_text, nullptr, nullptr},
      {UI_WK_TOGGLE, &tui.wcol_toggle, widget_state_regular, widget_draw_plain, nullptr},
      {UI_WK_CHECKBOX, &tui.wcol_option, widget_state_regular, widget_draw_check_box, nullptr},
      {UI_WK_RADIO, &tui.wcol_radio, widget_state_regular, widget_draw_plain, nullptr},
      {UI_WK_NUMBER, &tui.wcol_num, widget_state_regular, widget_draw_number, nullptr},
      {UI_WK_SLIDER, &tui.wcol_numslider, widget_state_slider, widget_draw_plain,
       widget_draw_slider},
      {UI_WK_PUSH, &tui.wcol_tool, widget_state_regular, widget_draw_push, nullptr},
      {UI_WK_TEXT, &tui.wcol_text, widget_state_regular, widget_draw_plain, nullptr},
      {UI_WK_MENU, &tui.wcol_menu, widget_state_regular, widget_draw_menu, nullptr},
      {14, &tui.wcol_menu, widget_state_regular, widget_draw_menu, nullptr},
      {UI_WK_MENU_ICON, &tui.wcol_menu, widget_state_regular, widget_draw_plain, nullptr},
      {UI_WK_MENU_OPENER, &tui.wcol_pulldown, widget_state_menu_opener, widget_draw_menu_opener,
       nullptr},
      {UI_WK_MENU_ENTRY, &tui.wcol_menu_item, widget_state_menu_entry, widget_draw_menu_entry,
       nullptr},
      {UI_WK_MENU_BACKDROP, &tui.wcol_menu_back, widget_state_regular, widget_draw_menu_backdrop,
       nullptr},
      {UI_WK_ICON, &tui.wcol_regular, widget_state_regular, nullptr, nullptr},
      {UI_WK_SWATCH, &tui.wcol_regular, widget_state_regular, widget_draw_plain,
       widget_draw_swatch},
      {UI_WK_BOX, &tui.wcol_box, widget_state_regular, widget_draw_plain, widget_draw_box},
      {UI_WK_SCROLL, &tui.wcol_scroll, widget_state_theme_only, widget_draw_plain,
       widget_draw_scroll},
      {UI_WK_LIST_ROW, &tui.wcol_list_item, widget_state_regular, widget_draw_list_row, nullptr},
      {9, &tui.wcol_regular, widget_state_regular, widget_draw_plain, nullptr},
      {-3, &tui.wcol_regular, widget_state_regular, widget_draw_plain, nullptr},
  };
  for (const Case &c : cases) {
    const uiWidgetKind *kind = UI_widget_kind_get(c.kind);
    EXPECT_EQ(kind->colors_theme, c.set) << c.kind;
    EXPECT_EQ(kind->colors_state, &tui.wcol_state) << c.kind;
    EXPECT_EQ(kind->state, c.state) << c.kind;
    EXPECT_EQ(kind->draw, c.draw) << c.kind;
    EXPECT_EQ(kind->custom, c.custom) << c.kind;
    EXPECT_EQ(kind->text, widget_text_icon_draw) << c.kind;
  }
}

TEST_F(WidgetKindTest, ToggleFillByState)
{
  struct Case {
    unsigned int flag;
    int fill;
  };
  // The plain fill is 153; selection replaces it by 100, and highlighting adds 15, which gives
  // 168.
  for (const Case c : {Case{0, 153}, {BUT_SELECT, 100}, {BUT_ACTIVE_NOW, 168}}) {
    uiBut but;
    // The empty label keeps glyphs away from the probed pixel, which lies 10 in from the left edge
    // and half way up, clear of the rounded corners.
    button_init(but, BTYPE_TOGGLE, "", c.flag);
    const rcti rect = {20, 120, 20, 40};
    UI_button_draw(nullptr, nullptr, style, &but, &rect);
    EXPECT_EQ(pixel(30, 30), (std::array<int, 3>{c.fill, c.fill, c.fill})) << std::hex << c.flag;
  }
}

TEST_F(WidgetKindTest, NumberFieldShadesFromTopToBottom)
{
  uiBut but;
  button_init(but, BTYPE_NUMBER, "");
  const rcti rect = {20, 160, 20, 40};
  UI_button_draw(nullptr, nullptr, style, &but, &rect);
  /* The fill's top points are 159 and its bottom points 179; rows between interpolate across
   * the rounded ends' points, so the outermost rows come within 2 of them. */
  const int top = pixel(90, 38)[0], bottom = pixel(90, 21)[0];
  EXPECT_NEAR(top, 159, 2);
  EXPECT_NEAR(bottom, 179, 2);
  // 0 means that no row has been read yet, and the first row is then compared with itself. This
  // works since the fill stays far above 0.
  int last = 0;
  for (int y = 21; y <= 38; y++) {
    const int v = pixel(90, y)[0];
    // Rows are read upwards, so the value may only fall or stay equal; rounding can give
    // neighbouring rows the same byte.
    EXPECT_GE(last == 0 ? v : last, v) << "lighter towards the bottom, row " << y;
    last = v;
  }
}

// A shape callback narrows the rectangle it is given to the part left for the text, so a caller
// has to draw the shape before it places the text.
TEST_F(WidgetKindTest, ShapesLeaveTheTextArea)
{
  struct Case {
    void (*draw)(uiWidgetColors *, rcti *, int, int);
    int state;
    rcti expect;
  };
  // At height 20 the number field gives up 7 pixels at either end, edited or not, and the menu
  // button 20 on the right; the plain shape leaves everything.
  const Case cases[] = {
      {widget_draw_plain, 0, {20, 120, 20, 40}},
      {widget_draw_number, 0, {27, 113, 20, 40}},
      {widget_draw_number, BUT_TEXTEDIT_DRAW, {27, 113, 20, 40}},
      {widget_draw_menu, 0, {20, 100, 20, 40}},
      /* delta 1 + 20 / 8 = 3; 0.7 * 20 + 3 = 17 */
      {widget_draw_check_box, 0, {37, 120, 20, 40}},
  };
  ThemeUI &tui = static_cast<bTheme *>(QKE_userdef.themes.first)->tui;
  for (const Case &c : cases) {
    // A copy, because the drawers take the colours by non-const pointer and the theme must not
    // change. The choice of set has no bearing on the geometry checked here.
    uiWidgetColors colors = tui.wcol_num;
    rcti rect = {20, 120, 20, 40};
    c.draw(&colors, &rect, c.state, ROUND_ALL);
    EXPECT_EQ(rect.xmin, c.expect.xmin);
    EXPECT_EQ(rect.xmax, c.expect.xmax);
    EXPECT_EQ(rect.ymin, c.expect.ymin);
    EXPECT_EQ(rect.ymax, c.expect.ymax);
  }
}

TEST_F(WidgetKindTest, CheckBoxWithoutIconKeepsItsTextLeft)
{
  uiBut but;
  button_init(but, BTYPE_OPTION, "Use");
  const rcti rect = {20, 120, 20, 40};
  UI_button_draw(nullptr, nullptr, style, &but, &rect);
  EXPECT_TRUE(but.flag & BUT_TEXT_LEFT);
  // The draw itself stores the flag in the button, so the second draw finds it already set and
  // must leave it so, which flipping the bit would not.
  UI_button_draw(nullptr, nullptr, style, &but, &rect);
  EXPECT_TRUE(but.flag & BUT_TEXT_LEFT);
  uiBut with_icon;
  button_init(with_icon, BTYPE_OPTION_N, "Use", BUT_HAS_ICON);
  UI_button_draw(nullptr, nullptr, style, &with_icon, &rect);
  EXPECT_FALSE(with_icon.flag & BUT_TEXT_LEFT) << "an option with an icon draws as a toggle";
  EXPECT_EQ(pixel(25, 30)[0], 153) << "toggle fill";
}

TEST_F(WidgetKindTest, SliderFillFollowsTheValue)
{
  struct Case {
    float value;
    int x;
    bool filled;
  };
  /* Backdrop 180 shaded down to 160; the filled part is the item colour 128 shaded the other
   * way. */
  const Case cases[] = {
      {0.0f, 60, false},  {0.0f, 150, false}, {0.5f, 60, true},
      {0.5f, 130, false}, {1.0f, 150, true},  {1.0f, 157, true},
  };
  for (const Case &c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    float value = c.value;
    uiBut but;
    value_button_init(but, BTYPE_NUMSLIDER, &value, 1.0f);
    // 140 pixels stand for the whole range: 0.5 ends the fill near x = 90, between the probes at
    // 60 and 130, and 1.0 must reach 157, 3 pixels from the end.
    const rcti rect = {20, 160, 20, 40};
    UI_button_draw(nullptr, nullptr, style, &but, &rect);
    const int v = pixel(c.x, 30)[0];
    // At mid height the backdrop is about 170 and the fill about 128. The limits 140 and 150 leave
    // a gap, so a half-blended pixel fails either way.
    if (c.filled) {
      EXPECT_LT(v, 140) << c.value << " at " << c.x;
    } else {
      EXPECT_GT(v, 150) << c.value << " at " << c.x;
    }
  }
}

TEST_F(WidgetKindTest, ScrollHandleAsLongAsTheBarIsThickAtTheFarEnd)
{
  float value = 100.0f;
  uiBut but;
  value_button_init(but, BTYPE_SCROLL, &value, 100.0f);
  but.extra1 = 2.0f; /* a page of 2 maps to 2 pixels of 100 */
  // The bar is 100 long and 10 thick. A handle of 2 pixels is stretched to the thickness and, with
  // the value at its maximum, covers 110 to 120.
  const rcti rect = {20, 120, 20, 30};
  UI_button_draw(nullptr, nullptr, style, &but, &rect);
  EXPECT_GT(pixel(115, 25)[0], 110) << "handle inside the bar's far end";
  EXPECT_LT(pixel(100, 25)[0], 105) << "trough";
  EXPECT_LT(pixel(105, 25)[0], 105) << "the handle is only as long as the bar is thick";
}

TEST_F(WidgetKindTest, MenuBackdropOpenedDownwardsHasSquareTopAndReachesLower)
{
  struct Case {
    short direction;
    unsigned int flag;
    // The pixels for lower and higher lie 2 outside the bottom and top edges. They go dark when
    // the backdrop extends that way, down for direction 2 and up for direction 1; BLOCK_AT_MOUSE
    // cancels the effect of direction 2.
    bool top_left, lower, higher;
  };
  /* Rectangle 40..140 each way; top_left is a pixel cut off by a rounded top-left corner. */
  const Case cases[] = {
      {0, 0, false, false, false},
      {2, 0, true, true, false},
      {2, BLOCK_AT_MOUSE, false, false, false},
      {1, 0, true, false, true},
  };
  for (const Case &c : cases) {
    // The backdrop is translucent, so without a clear it would mix with the last round's picture,
    // extension included.
    glClear(GL_COLOR_BUFFER_BIT);
    block.direction = c.direction;
    block.flag = c.flag;
    const rcti rect = {40, 140, 40, 140};
    UI_menu_backdrop_draw(style, &block, &rect);
    /* The backdrop is (25, 25, 25) at alpha 230 over the region's 114. */
    EXPECT_EQ(pixel(40, 139)[0] < 50, c.top_left) << c.direction << " " << c.flag;
    // 25 * 230 / 255 + 114 * 25 / 255 is about 34, so a limit of 50 separates the backdrop from
    // the bare background.
    EXPECT_EQ(pixel(90, 38)[0] < 50, c.lower) << c.direction << " " << c.flag;
    EXPECT_EQ(pixel(90, 142)[0] < 50, c.higher) << c.direction << " " << c.flag;
    EXPECT_LT(pixel(90, 90)[0], 50);
  }
  block.direction = 0;
  block.flag = 0;
  glClear(GL_COLOR_BUFFER_BIT);
  const rcti rect = {40, 140, 40, 140};
  UI_menu_backdrop_draw(style, nullptr, &rect);
  EXPECT_LT(pixel(90, 90)[0], 50) << "no block: flag and direction 0";
}

TEST_F(WidgetKindTest, DisabledButtonVeiledInTheColourBehindIt)
{
  uiBut but;
  button_init(but, BTYPE_TOGGLE, "", BUT_DISABLED);
  const rcti rect = {20, 120, 20, 40};
  UI_button_draw(nullptr, nullptr, style, &but, &rect);
  // The veil covers by half: (153 + 114) / 2 = 133. The tolerance takes in the lost remainder and
  // the blend's rounding.
  EXPECT_NEAR(pixel(30, 30)[0], (153 + 114) / 2, 1) << "the region's clear colour";

  uiBut box;
  button_init(box, BTYPE_ROUNDBOX, "");
  const rcti box_rect = {10, 190, 10, 190};
  UI_button_draw(nullptr, nullptr, style, &box, &box_rect);
  // The box has to go first: it changes which colour counts as background for the buttons that
  // follow, and the same disabled button now comes out at (153 + 128) / 2 = 140.
  UI_button_draw(nullptr, nullptr, style, &but, &rect);
  EXPECT_NEAR(pixel(30, 30)[0], (153 + 128) / 2, 1) << "the box's colour";
  // The clear colour is state of the GL context, not of the test object; setting it back to 114
  // restores the background the other checks compare with.
  glClearColor(114 / 255.0f, 114 / 255.0f, 114 / 255.0f, 1.0f);
}

TEST_F(WidgetKindTest, SeparatorsDrawOnlyInMenus)
{
  uiBut but;
  button_init(but, BTYPE_SEPARATOR, "");
  const rcti rect = {20, 120, 20, 40};
  UI_button_draw(nullptr, nullptr, style, &but, &rect);
  // The whole middle column is read, since a line at any height would cross it.
  for (int y = 20; y < 40; y++) {
    EXPECT_EQ(pixel(70, y)[0], 114) << y;
  }
}

TEST_F(WidgetKindTest, SwatchShowsTheColourThroughColourManagement)
{
  struct Case {
    int managed;
    float value;
    int byte;
  };
  /* Linear 0.5 is sRGB 0.735 (188); unmanaged the byte rule alone gives 128. */
  const Case cases[] = {{0, 0.5f, 128}, {1, 0.5f, 188}, {0, -1.0f, 0}, {0, 0.999f, 255}};
  for (const Case &c : cases) {
    float color[3] = {c.value, c.value, c.value};
    block.colormanaged = c.managed;
    uiBut but;
    button_init(but, BTYPE_COLOR, "");
    but.data = color;
    but.datatype = DATA_FLOAT;
    const rcti rect = {20, 120, 20, 40};
    UI_button_draw(nullptr, nullptr, style, &but, &rect);
    // Input at the limits: -1.0 clamps to 0, and 0.999 * 255 = 254.7 comes out as 255.
    EXPECT_NEAR(pixel(70, 30)[0], c.byte, 1) << c.managed << " " << c.value;
  }
  block.colormanaged = 0;
}

TEST_F(WidgetKindTest, SelfDrawnButtonsPaintTheirContentAndNoBox)
{
  struct Case {
    const char *name;
    int type;
    bool with_data;
    bool drawn;
  };
  /* Without their data the content drawers leave the background (114) alone: no box either. */
  const Case cases[] = {
      {"colour square", BTYPE_HSVCUBE, true, true},
      {"colour wheel", BTYPE_HSVCIRCLE, true, true},
      {"normal ball", BTYPE_NORMAL, true, true},
      {"colour band", BTYPE_COLORBAND, false, false},
      {"curve", BTYPE_CURVE, false, false},
      {"histogram", BTYPE_HISTOGRAM, false, false},
      {"waveform", BTYPE_WAVEFORM, false, false},
      {"vector scope", BTYPE_VECTORSCOPE, false, false},
  };
  const rcti rect = {20, 120, 20, 40};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    glClearColor(114 / 255.0f, 114 / 255.0f, 114 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Three floats that suit each kind given data: pure blue for the colour fields and a unit
    // vector along z for the ball.
    float values[3] = {0.0f, 0.0f, 1.0f};
    uiBut but;
    button_init(but, c.type, "");
    if (c.with_data) {
      but.data = values;
      but.datatype = DATA_FLOAT;
    }
    UI_button_draw(nullptr, nullptr, style, &but, &rect);
    const std::array<int, 3> background = {114, 114, 114};
    const std::array<int, 3> centre = pixel(70, 30);
    EXPECT_EQ(centre != background, c.drawn)
        << centre[0] << " " << centre[1] << " " << centre[2];
  }
}

TEST_F(WidgetKindTest, ExtraButtonDrawsThroughTheBlockThenOutlinesItsBox)
{
  struct Call {
    void *data, *arg1, *arg2;
    rcti rect;
  };
  // Static, because the block takes a plain function pointer, to which only a lambda without
  // captures converts, and such a lambda can still reach a static local.
  static std::vector<Call> calls;
  calls.clear();
  int owner = 0, second = 0, drawn = 0;
  block.extra_draw = [](const bContext *, void *data, void *arg1, void *arg2, const rcti *rect) {
    calls.push_back({data, arg1, arg2, *rect});
    glColor3ub(255, 0, 0);
    glRecti(rect->xmin, rect->ymin, rect->xmax, rect->ymax);
  };
  block.extra_draw_arg1 = &owner;
  block.extra_draw_arg2 = &second;
  uiBut but;
  button_init(but, BTYPE_EXTRA, "");
  but.data = &drawn;
  const rcti rect = {20, 120, 20, 80};
  UI_button_draw(nullptr, nullptr, style, &but, &rect);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arg1, &owner);
  EXPECT_EQ(calls[0].arg2, &second);
  EXPECT_EQ(calls[0].data, &drawn) << "the button's data: what to draw";
  EXPECT_EQ(calls[0].rect.xmin, 20);
  EXPECT_EQ(calls[0].rect.ymax, 80);
  EXPECT_EQ(pixel(70, 50), (std::array<int, 3>{255, 0, 0})) << "the drawer's picture stays";
  // The callback painted the whole rectangle red, where green is 0, so 114 in the green channel
  // shows that the corner mask comes after the callback.
  EXPECT_EQ(pixel(20, 79)[1], 114) << "the corner is masked in the region's colour";
  block.extra_draw = nullptr;
  // clear() keeps the memory and the vector lives until the program ends; shrink_to_fit asks for
  // the storage to be released now.
  calls.clear();
  calls.shrink_to_fit();
}

TEST_F(WidgetKindTest, SearchBackdropIsABoxWithASoftShadow)
{
  const rcti rect = {40, 140, 60, 140};
  UI_search_backdrop_draw(style, nullptr, &rect);
  EXPECT_EQ(pixel(90, 100), (std::array<int, 3>{128, 128, 128})) << "the box colour";
  EXPECT_LT(pixel(90, 57)[0], 114) << "shadow below";
  EXPECT_EQ(pixel(90, 150)[0], 114) << "none above";
}

TEST_F(WidgetKindTest, PreviewEntryTextColourByState)
{
  struct Case {
    int state;
    bool bright;
  };
  for (const Case c : {Case{BUT_ACTIVE_NOW, true}, {0, false}}) {
    glClear(GL_COLOR_BUFFER_BIT);
    const rcti rect = {20, 120, 20, 100};
    UI_preview_entry_draw(&style->widget, &rect, "Mat", 5, c.state);
    int brightest = 0, darkest = 255;
    for (int y = 28; y < 45; y++) {
      for (int x = 20; x < 60; x++) {
        // The label's area is scanned for its extreme blue values, since which pixels a glyph
        // covers depends on the font.
        brightest = std::max(brightest, pixel(x, y)[2]);
        darkest = std::min(darkest, pixel(x, y)[2]);
      }
    }
    if (c.bright) {
      EXPECT_GT(brightest, 200) << "the entry's text colour while highlighted";
    } else {
      EXPECT_LT(darkest, 60) << "the selected text colour otherwise";
    }
  }
}

} // namespace
