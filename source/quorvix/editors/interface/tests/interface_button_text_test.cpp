/* Button text and icons: clipping as fields narrow, the text after "|" in menus, the editing
 * cursor, and where icons go at which aspect and alpha. */
#include "interface_widget_fixture.h"

#include "IMB_formats.h"
#include "QVI_string_utf8.h"
#include "UI_interface_icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* Where drawing changed the background: bounding box and the summed difference. */
struct Ink {
  // The box starts inside out, with huge minimums and maximums of -1, so the first changed pixel
  // sets all four sides. An x1 still below 0 means that nothing was drawn.
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  long sum = 0;
  bool empty() const { return x1 < 0; }
  // Both ends belong to the box, hence the + 1: x0 = 62 and x1 = 77 give a width of 16.
  int width() const { return empty() ? 0 : x1 - x0 + 1; }
  int height() const { return empty() ? 0 : y1 - y0 + 1; }
};

/* Text and icons with the compiled-in icon sheet. */
class ButtonTextTest : public WidgetDrawFixture<200>
{
protected:
  // Set once the libraries are up, so that TearDown() after a skipped or failed set-up does not
  // free what was not made.
  bool icons = false;
  void SetUp() override
  {
    WidgetDrawFixture<200>::SetUp();
    // A skip or fatal failure in the base class returns here normally, so it has to be asked for
    // before going on.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    IMB_library_init();
    UI_icons_init(UI_ICON_PREVIEW_FIRST);
    icons = true;
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override
  {
    // Icons and image library go down before the base class, the reverse of the order in which
    // they came up.
    if (icons) {
      UI_icons_free();
      IMB_library_exit();
    }
    WidgetDrawFixture<200>::TearDown();
  }

  /* Columns of area holding a pixel of the text colour (dark or bright): first and last, -1
   * for none. */
  static std::pair<int, int> text_columns(const rcti &area, bool dark)
  {
    int first = -1, last = -1;
    for (int x = area.xmin; x < area.xmax; x++) {
      for (int y = area.ymin; y < area.ymax; y++) {
        const int v = pixel(x, y)[0];
        // The red channel alone decides. The background's 114 lies between the two limits, so it
        // counts as neither dark nor bright text.
        if (dark ? v < 90 : v > 180) {
          first = first < 0 ? x : first;
          last = x;
          // One matching pixel is enough for a column. The break leaves the inner loop, and last
          // moves on with each further column that matches.
          break;
        }
      }
    }
    return {first, last};
  }

  /* What differs from the region's grey in the whole canvas. */
  static Ink ink()
  {
    std::vector<unsigned char> px(size_t(kSize) * kSize * 4);
    // Drawing has to be finished before the pixels are read back.
    glFinish();
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    Ink ink;
    for (int y = 0; y < kSize; y++) {
      for (int x = 0; x < kSize; x++) {
        const unsigned char *p = &px[4 * (size_t(y) * kSize + size_t(x))];
        const int d = std::abs(p[0] - 114) + std::abs(p[1] - 114) + std::abs(p[2] - 114);
        // Small deviations count as background: a pixel of 116, 116, 116 differs by 6 and is
        // ignored, while 117, 116, 116 differs by 7 and is ink.
        if (d > 6) {
          ink.x0 = std::min(ink.x0, x);
          ink.y0 = std::min(ink.y0, y);
          ink.x1 = std::max(ink.x1, x);
          ink.y1 = std::max(ink.y1, y);
          ink.sum += d;
        }
      }
    }
    return ink;
  }

  // Clears the canvas first, so the result measures this one icon. The default rectangle is 100 x
  // 20 pixels, and the expected positions in the icon tests are worked out from it.
  Ink icon_ink(uiBut &but, int icon, float alpha = 1.0f, const rcti &rect = {20, 120, 20, 40})
  {
    glClear(GL_COLOR_BUFFER_BIT);
    widget_icon_draw(&but, icon, alpha, &rect);
    return ink();
  }
};

// Clipping hides the start of a text by raising textofs and the end by shortening drawtext, so
// what is seen is drawtext from that offset on.
std::string visible(const uiBut &but)
{
  return std::string(but.drawtext + but.textofs);
}

/* Every lead byte followed by as many continuation bytes as it announces, and no others. */
bool whole_characters(const std::string &s)
{
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A continuation byte in lead position (0x80 to 0xbf) gives 0 and fails, as does a character
    // cut off by the end of the string. For example 0xe2 announces 3 bytes, so two more must
    // follow.
    const size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) {
      return false;
    }
    for (size_t k = 1; k < n; k++) {
      if (!QVI_str_utf8_is_continuation(s[i + k])) {
        return false;
      }
    }
    i += n;
  }
  return true;
}

TEST_F(ButtonTextTest, NarrowingNumberFieldLosesLabelThenColonThenDigits)
{
  // The forms a narrowing field may pass through, widest first. The label goes from its end, then
  // the colon and the space, and only then digits from the right.
  const std::vector<std::string> order = {"Count: 250", "Coun: 250", "Cou: 250", "Co: 250",
                                          "C: 250",     ": 250",     " 250",     "250",
                                          "25",         "2"};
  size_t last_index = 0;
  std::vector<bool> seen(order.size(), false);
  for (int width = 120; width >= 12; width--) {
    // A new button for each width, because clipping changes the button's offset and text.
    uiBut but;
    button_init(but, BTYPE_NUMBER, "Count: 250");
    const rcti rect = {0, width, 0, 20};
    widget_number_text_clip(&rect, &style->widget, &but);
    const std::string text = visible(but);
    const auto it = std::find(order.begin(), order.end(), text);
    ASSERT_NE(it, order.end()) << "width " << width << ": \"" << text << "\"";
    const size_t index = size_t(it - order.begin());
    // The index may stay the same or skip ahead as the field narrows, but a step back would mean
    // that a narrower field shows more.
    EXPECT_GE(index, last_index) << "width " << width << ": \"" << text << "\"";
    last_index = index;
    seen[index] = true;
    // Ten pixels of the width are kept free: a field of 60 leaves 50 for the text. At 12 just 2
    // are left, so there the stop below 10 pixels applies instead.
    EXPECT_TRUE(but.textwidth <= width - 10 || but.textwidth < 10) << width;
  }
  // These forms must turn up at some width. The others in the list may be passed over.
  for (const char *step : {"Count: 250", "Cou: 250", "C: 250", "250", "25"}) {
    const size_t index = size_t(std::find(order.begin(), order.end(), step) - order.begin());
    EXPECT_TRUE(seen[index]) << step;
  }
}

TEST_F(ButtonTextTest, NumberClipWithoutALabelOnlyCutsTheEnd)
{
  // None of these has a colon followed by a space, as "Count: 250" has. The offset stays 0 and
  // what is left is a prefix of the text.
  for (const char *text : {"Scale:5", "Scale:", "12345678"}) {
    for (int width = 60; width >= 12; width -= 4) {
      uiBut but;
      button_init(but, BTYPE_NUMSLIDER, text);
      const rcti rect = {0, width, 0, 20};
      widget_number_text_clip(&rect, &style->widget, &but);
      EXPECT_EQ(but.textofs, 0) << text << " " << width;
      // Comparing over the length of drawtext makes this a prefix test.
      EXPECT_EQ(std::strncmp(but.drawtext, text, std::strlen(but.drawtext)), 0)
          << text << " " << width << ": " << but.drawtext;
    }
  }
}

/* A narrowing number field drops its label and its digits a whole character at a time. */
TEST_F(ButtonTextTest, NumberClipCutsBetweenCharacters)
{
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and "e" is one. The texts mix characters of one, two and three bytes, in the label,
  // after a colon and with no label at all.
  for (const char *text : {"L\xc3\xa4nge: 250", "Gr\xc3\xb6\xc3\x9f" "e: 12",
                           "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac: 5", "x:\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                           "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"}) {
    // Going down pixel by pixel brings the cut to as many places in the text as possible.
    for (int width = 120; width >= 12; width--) {
      uiBut but;
      button_init(but, BTYPE_NUMBER, text);
      const rcti rect = {0, width, 0, 20};
      widget_number_text_clip(&rect, &style->widget, &but);
      EXPECT_TRUE(whole_characters(visible(but))) << text << " " << width << ": " << visible(but);
    }
  }
}

TEST_F(ButtonTextTest, ClippingStopsBelowTenPixels)
{
  uiBut but;
  button_init(but, BTYPE_NUMBER, "250");
  // A width of 12 leaves 2 pixels after the margin, so the text cannot fit and the 10-pixel limit
  // has to end the clipping.
  const rcti rect = {0, 12, 0, 20};
  widget_number_text_clip(&rect, &style->widget, &but);
  EXPECT_LT(but.textwidth, 10);
  EXPECT_STRNE(but.drawtext, "") << "stops once below 10 pixels, not at an empty text";

  uiBut text;
  button_init(text, BTYPE_TEXT, "Wide words");
  // The field is narrower than its own margin, so the room for text is negative. The offset must
  // still stop short of the end of the text.
  const rcti narrow = {0, 4, 0, 20};
  widget_text_clip_left(&style->widget, &text, &narrow);
  EXPECT_LT(text.textwidth, 10);
  EXPECT_LT(text.textofs, short(std::strlen("Wide words")));
}

TEST_F(ButtonTextTest, TextFieldClipsFromTheLeftUnlessTheCursorIsThere)
{
  const char *long_text = "a long text that goes on and on";
  const int len = int(std::strlen(long_text));
  char edit[64];
  QVI_str_copy_bounded(edit, long_text, sizeof(edit));
  struct Case {
    bool editing;
    int cursor;
    bool start_shown, end_shown;
  };
  // A cursor of -1 means none is set. Only a cursor at 0 while editing shows the start and cuts
  // the end; otherwise the end stays and the start is hidden.
  const Case cases[] = {
      {false, -1, false, true},
      {true, -1, false, true},
      {true, 0, true, false},
      {true, len, false, true},
  };
  for (const Case &c : cases) {
    uiBut but;
    button_init(but, BTYPE_TEXT, long_text);
    but.editing_text = c.editing ? edit : nullptr;
    but.cursor = short(c.cursor);
    const rcti rect = {0, 80, 0, 20};
    widget_text_clip_left(&style->widget, &but, &rect);
    // Both ends are checked separately: an offset of 0 means the start is shown, an uncut drawtext
    // means the end is.
    EXPECT_EQ(but.textofs == 0, c.start_shown) << c.editing << " " << c.cursor;
    EXPECT_EQ(std::strlen(but.drawtext) == size_t(len), c.end_shown)
        << c.editing << " " << c.cursor;
    EXPECT_LE(but.textwidth, 70) << c.editing << " " << c.cursor;
  }
  struct Room {
    unsigned int flag;
    int okwidth;
  };
  // Room left in a field 80 wide: 80 - 10 = 70 as a rule, 80 - 8 = 72 when aligned right, and 70 -
  // 16 = 54 beside an icon.
  for (const Room r : {Room{0, 70}, {BUT_ALIGN_RIGHT, 72}, {BUT_HAS_ICON, 54}}) {
    uiBut but;
    button_init(but, BTYPE_TEXT, long_text, r.flag);
    const rcti rect = {0, 80, 0, 20};
    widget_text_clip_left(&style->widget, &but, &rect);
    EXPECT_LE(but.textwidth, r.okwidth) << std::hex << r.flag;
    // The lower bound catches clipping that drops more than it needs to; 12 pixels leave slack for
    // the width of one character.
    EXPECT_GT(but.textwidth, r.okwidth - 12) << std::hex << r.flag;
  }
}

/* A field too narrow for its text starts its view, and ends it when the cursor is at its start,
 * on a whole character: a click at the view's left edge puts the cursor there. */
TEST_F(ButtonTextTest, TextFieldClipsBetweenCharacters)
{
  auto times = [](const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) {
      out += s;
    }
    return out;
  };
  // The leading "a" and "ab" shift the character boundaries by one and two bytes, so a byte offset
  // that happens to fall on a boundary in one text falls inside a character in another.
  const std::string texts[] = {
      times("\xc3\xa9", 40),
      std::string("a").append(times("\xc3\xa9", 40)),
      times("\xe2\x82\xac", 30),
      std::string("a").append(times("\xe2\x82\xac", 30)),
      std::string("ab").append(times("\xe2\x82\xac", 30)),
      times("\xf0\x9f\x98\x80", 20) + "abc",
  };
  for (const std::string &t : texts) {
    for (const int width : {40, 55, 80, 101}) {
      // With the cursor at the end the start is cut, and with the cursor at 0 the end is, so both
      // cuts are tried on each text.
      for (const bool cursor_at_start : {false, true}) {
        char edit[256];
        QVI_str_copy_bounded(edit, t.c_str(), sizeof(edit));
        uiBut but;
        button_init(but, BTYPE_TEXT, t.c_str());
        but.editing_text = edit;
        // The cursor counts bytes, not characters: forty two-byte characters put it at 80.
        but.cursor = short(cursor_at_start ? 0 : int(t.size()));
        const rcti rect = {0, width, 0, 20};
        widget_text_clip_left(&style->widget, &but, &rect);
        SCOPED_TRACE(t + " " + std::to_string(width) + " " + std::to_string(cursor_at_start));
        // This must hold before visible() is called, which would otherwise read past the
        // terminator of drawtext.
        ASSERT_LE(size_t(but.textofs), std::strlen(but.drawtext));
        EXPECT_TRUE(whole_characters(visible(but)));
      }
    }
  }
}

TEST_F(ButtonTextTest, MenuEntryShortcutEndsFivePixelsFromTheRightEdge)
{
  const rcti rect = {20, 180, 100, 120};
  UI_menu_entry_draw(&style->widget, &rect, "Open|Ctrl O", 0, 0);
  // Menu entry text is bright, so the scan looks for light pixels. With the rectangle from 20 to
  // 180, the first column must lie in 25 to 27 and the last in 172 to 174.
  const auto [first, last] = text_columns({0, 200, rect.ymin, rect.ymax}, false);
  EXPECT_GE(first, rect.xmin + 5);
  EXPECT_LE(first, rect.xmin + 7);
  EXPECT_LT(last, rect.xmax - 5);
  EXPECT_GE(last, rect.xmax - 8);

  glClear(GL_COLOR_BUFFER_BIT);
  uiBut but;
  button_init(but, BTYPE_PUSH, "Open|Ctrl O");
  const rcti push_rect = {20, 180, 40, 60};
  draw_in_menu(but, push_rect);
  // Button text is dark, and the scan is inset by 3 pixels on each side to leave the button's edge
  // out.
  const auto [pfirst, plast] = text_columns({23, 177, 43, 57}, true);
  EXPECT_LT(plast, push_rect.xmax - 5);
  EXPECT_GE(plast, push_rect.xmax - 8);
  EXPECT_STREQ(but.drawtext, "Open|Ctrl O") << "the bar is put back";
  EXPECT_GT(pfirst, push_rect.xmin + 30) << "the first part stays centred";
}

TEST_F(ButtonTextTest, TextInAMenuFieldKeepsTheBar)
{
  uiBut but;
  button_init(but, BTYPE_TEXT, "a|b");
  draw_in_menu(but, {20, 180, 40, 60});
  // The middle of the field is at 100. Text split at the bar would have its second part near 175,
  // well beyond the limit of 120.
  const auto [first, last] = text_columns({23, 177, 43, 57}, true);
  EXPECT_LT(last, 120) << "drawn as one centred text, nothing at the right edge";
  EXPECT_GT(first, 60);
}

TEST_F(ButtonTextTest, EditingCursorSitsAtTheCursorCharacter)
{
  char edit[8] = "abc";
  uiBut but;
  button_init(but, BTYPE_TEXT, "abc");
  but.editing_text = edit;
  but.cursor = 0;
  rcti rect = {20, 120, 20, 40};
  const uiWidgetColors colors = static_cast<bTheme *>(QKE_userdef.themes.first)->tui.wcol_text;
  widget_text_draw(&style->widget, &colors, &but, &rect);
  // With the cursor before the first character it is drawn at the left edge of the rectangle,
  // column 20; column 19 must still be background. The tolerance of 1 allows for rounding of the
  // colour.
  const std::array<int, 3> cursor = pixel(20, 23);
  EXPECT_NEAR(cursor[0], 51, 1);
  EXPECT_NEAR(cursor[1], 153, 1);
  EXPECT_NEAR(cursor[2], 230, 1);
  EXPECT_EQ(pixel(19, 30)[0], 114);

  glClear(GL_COLOR_BUFFER_BIT);
  but.selstart = 0;
  but.selend = 3;
  // The rectangle is passed by address, so it is set again to start the second drawing from the
  // same place.
  rect = {20, 120, 20, 40};
  widget_text_draw(&style->widget, &colors, &but, &rect);
  EXPECT_EQ(pixel(21, 23), (std::array<int, 3>{90, 90, 90})) << "selection in the item colour";
}
/* An icon of the sheet whose drawing fills most of its cell, and a vector icon. */
constexpr int kSheetIcon = ICON_VIEW3D;
constexpr int kVectorIcon = ICON_X_VEC;

TEST_F(ButtonTextTest, IconPlacementFollowsFlagsAndBlock)
{
  struct Case {
    const char *what;
    int type;
    unsigned int flag;
    unsigned int block_flag;
    int x; /* left edge of the 16 x 16 icon; the rectangle is 20..120 x 20..40 */
  };
  // The rectangle is 100 wide, so a centred icon starts at 20 + (100 - 16) / 2 = 62. Left icons
  // sit 4 pixels in, 1 in a menu block, 3 in an icon row; the search field keeps its 4 even in a
  // menu.
  const Case cases[] = {
      {"centred", BTYPE_PUSH, 0, 0, 62},
      {"left", BTYPE_PUSH, BUT_ICON_LEFT, 0, 24},
      {"left in a menu", BTYPE_PUSH, BUT_ICON_LEFT, BLOCK_MENU, 21},
      {"search in a menu", BTYPE_SEARCH_MENU, BUT_ICON_LEFT, BLOCK_MENU, 24},
      {"icon row", BTYPE_ICONROW, BUT_ICON_LEFT, 0, 23},
  };
  uiBut ref;
  button_init(ref, BTYPE_PUSH, "");
  const Ink centred = icon_ink(ref, kSheetIcon);
  ASSERT_FALSE(centred.empty());
  // The drawing need not fill its 16 x 16 cell, so its margin inside the cell is taken from the
  // centred icon. Subtracting it later turns the first inked column back into the cell's left
  // edge.
  const int dx = centred.x0 - 62, dy = centred.y0 - 22;
  EXPECT_GE(dx, 0);
  EXPECT_LE(centred.x1, 62 + 15);
  EXPECT_GE(dy, 0);
  EXPECT_LE(centred.y1, 22 + 15);
  for (const Case &c : cases) {
    // The block is shared by the buttons, so its flag is set for each case and put back to 0 after
    // the loop.
    block.flag = c.block_flag;
    uiBut but;
    button_init(but, c.type, "", c.flag);
    const Ink drawn = icon_ink(but, kSheetIcon);
    EXPECT_EQ(drawn.x0 - dx, c.x) << c.what;
    EXPECT_EQ(drawn.y0 - dy, 22) << c.what;
    EXPECT_EQ(drawn.width(), centred.width()) << c.what;
  }
  block.flag = 0;
}

TEST_F(ButtonTextTest, BlockAspectTwoDrawsSheetIconsAtHalfSize)
{
  uiBut but;
  button_init(but, BTYPE_PUSH, "");
  const Ink full = icon_ink(but, kSheetIcon);
  const Ink vector_full = icon_ink(but, kVectorIcon);
  block.aspect = 2.0f;
  const Ink half = icon_ink(but, kSheetIcon);
  const Ink vector_half = icon_ink(but, kVectorIcon);
  block.aspect = 0.5f;
  const Ink zoomed = icon_ink(but, kSheetIcon);
  // Restored before the assertions, because a failing ASSERT leaves the test at once.
  block.aspect = 1.0f;
  ASSERT_FALSE(full.empty());
  ASSERT_FALSE(half.empty());
  /* 8 x 8 at (66, 26): centred on the rectangle as an 8-pixel icon. */
  EXPECT_GE(half.x0, 66);
  EXPECT_LE(half.x1, 73);
  EXPECT_GE(half.y0, 26);
  EXPECT_LE(half.y1, 33);
  // Halving an odd number of pixels cannot come out exact, hence the tolerance of one pixel.
  EXPECT_NEAR(half.width(), full.width() / 2.0, 1.0);
  EXPECT_NEAR(half.height(), full.height() / 2.0, 1.0);
  EXPECT_EQ(vector_half.width(), vector_full.width()) << "vector icons stay 16 x 16";
  EXPECT_EQ(vector_half.height(), vector_full.height());
  EXPECT_LE(vector_full.width(), 16);
  EXPECT_EQ(zoomed.width(), full.width()) << "a zoomed-in block keeps 16-pixel icons";
}

TEST_F(ButtonTextTest, IconAlphaByTypeAndState)
{
  struct Case {
    const char *what;
    int type;
    unsigned int flag;
    float extra1, extra2;
    double ratio; /* of the full icon's ink */
  };
  // Toggles, radios and list rows are drawn at half strength until selected or highlighted. A
  // label takes its alpha from extra2 when extra1 is 1, and ignores it when extra1 is 0.
  const Case cases[] = {
      {"push", BTYPE_PUSH, 0, 0, 0, 1.0},
      {"unselected toggle", BTYPE_TOGGLE, 0, 0, 0, 0.5},
      {"unselected radio", BTYPE_RADIO, 0, 0, 0, 0.5},
      {"selected radio", BTYPE_RADIO, BUT_SELECT, 0, 0, 1.0},
      {"highlighted list row", BTYPE_LISTROW, BUT_ACTIVE_NOW, 0, 0, 1.0},
      {"unhighlighted list row", BTYPE_LISTROW, 0, 0, 0, 0.5},
      {"faded label", BTYPE_LABEL, 0, 1.0f, 0.25f, 0.25},
      {"label", BTYPE_LABEL, 0, 0.0f, 0.25f, 1.0},
  };
  uiBut ref;
  button_init(ref, BTYPE_PUSH, "");
  // Blending moves each pixel from the background towards the icon's colour in proportion to
  // alpha, so the summed difference stands for alpha. The tolerance of 0.1 takes up rounding and
  // faint pixels below the ink limit.
  const double full = double(icon_ink(ref, kSheetIcon).sum);
  ASSERT_GT(full, 0.0);
  for (const Case &c : cases) {
    uiBut but;
    button_init(but, c.type, "", c.flag);
    but.extra1 = c.extra1;
    but.extra2 = c.extra2;
    EXPECT_NEAR(double(icon_ink(but, kSheetIcon).sum) / full, c.ratio, 0.1) << c.what;
  }
}

TEST_F(ButtonTextTest, SpecialIcons)
{
  uiBut but;
  button_init(but, BTYPE_PUSH, "");
  EXPECT_TRUE(icon_ink(but, ICON_BLANK1).empty()) << "the blank icon draws nothing";
  EXPECT_TRUE(icon_ink(but, 0).empty());

  but.flag = BUT_SUBMENU_ARROW;
  const Ink arrow = icon_ink(but, ICON_BLANK1);
  ASSERT_FALSE(arrow.empty()) << "only the submenu arrow";
  // The arrow's 16-pixel cell ends 1 pixel before the right edge: 120 - 1 - 16 = 103.
  EXPECT_GE(arrow.x0, 103);
  EXPECT_LE(arrow.x1, 103 + 15);

  uiBut plain;
  button_init(plain, BTYPE_PUSH, "", BUT_ACTIVE_NOW);
  const Ink untinted = icon_ink(plain, kSheetIcon);
  int dragged = 0;
  // The button is active in both drawings, so the pointer is the one difference between them.
  plain.drag_data = &dragged;
  const Ink tinted = icon_ink(plain, kSheetIcon);
  EXPECT_EQ(tinted.x0, untinted.x0) << "a dragged button's tinted icon sits in the same place";
  EXPECT_EQ(tinted.y0, untinted.y0);
  EXPECT_GE(tinted.sum, untinted.sum);

  uiBut preview;
  button_init(preview, BTYPE_PUSH, "", BUT_ICON_PREVIEW);
  EXPECT_TRUE(icon_ink(preview, kSheetIcon).empty()) << "built-in icons have no preview";
}

TEST_F(ButtonTextTest, DualToggleDotFollowsTheSecondValue)
{
  struct Case {
    int datatype, bit;
    bool on;
  };
  // The first and second values disagree on purpose. Bit 2 is set in shorts[1] but not in
  // shorts[0], and in ints[0] but not in ints[1], so reading the wrong one would swap on and off.
  short shorts[2] = {0, 0x4};
  int ints[2] = {0x4, 0x2};
  long on_ink = 0, off_ink = 0;
  // An "on" case comes before each "off" case, so on_ink is set by the time it is divided by.
  for (const Case c : {Case{DATA_SHORT, 2, true},
                       {DATA_SHORT, 1, false},
                       {DATA_INT, 1, true},
                       {DATA_INT, 2, false}}) {
    glClear(GL_COLOR_BUFFER_BIT);
    uiBut but;
    button_init(but, BTYPE_TOGGLE_DUAL, "");
    but.datatype = short(c.datatype);
    but.data = c.datatype == DATA_SHORT ? static_cast<void *>(shorts) : static_cast<void *>(ints);
    but.bitindex = short(c.bit);
    rcti rect = {20, 120, 20, 40};
    uiWidgetColors colors = {};
    widget_text_icon_draw(&style->widget, &colors, &but, &rect);
    const Ink drawn = ink();
    ASSERT_FALSE(drawn.empty()) << c.datatype << " " << c.bit;
    (c.on ? on_ink : off_ink) = drawn.sum;
    if (!c.on) {
      // The dot is drawn in both states, and when off it has about a quarter of the ink.
      EXPECT_NEAR(double(off_ink) / double(on_ink), 0.25, 0.1) << c.datatype << " " << c.bit;
    }
  }
}

TEST_F(ButtonTextTest, TextStartsPastTheIcon)
{
  struct Case {
    unsigned int flag;
    int min_first, max_first;
  };
  /* Left-aligned text from xmin (20) + icon 16 + 5, or + 5 alone; the icon itself is drawn in
   * the middle (no BUT_ICON_LEFT), right of the text's start. */
  const Case cases[] = {
      {BUT_TEXT_LEFT, 25, 28},
      {BUT_TEXT_LEFT | BUT_HAS_ICON, 41, 44},
  };
  for (const Case &c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    uiBut but;
    button_init(but, BTYPE_LABEL, "Lamp", c.flag);
    // Both cases set an icon, but the text moves over only with BUT_HAS_ICON: it starts from 20 +
    // 5 = 25 without the flag and from 20 + 16 + 5 = 41 with it.
    but.icon = kSheetIcon;
    rcti rect = {20, 180, 40, 60};
    uiWidgetColors colors = {};
    widget_text_icon_draw(&style->widget, &colors, &but, &rect);
    // The scan ends at 90 because the centred icon starts at 20 + (160 - 16) / 2 = 92 and would be
    // taken for text.
    const auto [first, last] = text_columns({20, 90, 40, 60}, true);
    EXPECT_GE(first, c.min_first) << std::hex << c.flag;
    EXPECT_LE(first, c.max_first) << std::hex << c.flag;
  }
  uiBut row;
  button_init(row, BTYPE_ICONTEXTROW, "Text", BUT_HAS_ICON);
  // An icon row draws the icon at icon + iconofs, so starting 2 lower with an offset of 2 arrives
  // at the sheet icon again.
  row.icon = kSheetIcon - 2;
  row.iconofs = 2;
  rcti rect = {20, 180, 40, 60};
  uiWidgetColors colors = {};
  glClear(GL_COLOR_BUFFER_BIT);
  widget_text_icon_draw(&style->widget, &colors, &row, &rect);
  const Ink drawn = ink();
  ASSERT_FALSE(drawn.empty());
  // All the ink has to lie in the centred 16-pixel cell, 92 to 107, which leaves no place for the
  // text.
  EXPECT_GE(drawn.x0, 92) << "an icon row draws its icon and no text";
  EXPECT_LE(drawn.x1, 92 + 15);
}

} // namespace
