/* Redraw tags, header text, the panel-list drawer's total size and the editor-type menu, drawn
 * by the interface toolkit; the clear colours are read back from a GL context. */

#include "screen_test_fixture.h"

#include "gpu_test_context.h"

#include "UI_interface.h"
#include "UI_resources.h"

#include "userdef_types.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Covers how redraw requests combine: partial ones widen drawrct, while a full one empties it and
// then absorbs later partial ones.
TEST(RegionRedraw, PartialRequestsGrowToTheirUnionUntilAFullOne)
{
  ARegion region = {};
  // The order is xmin, xmax, ymin, ymax. The union of x 0..10 with 20..30 and y 0..10 with 5..8 is
  // x 0..30, y 0..10, so the gap between the two is redrawn as well.
  const rcti a = {0, 10, 0, 10}, b = {20, 30, 5, 8};
  ED_region_mark_redraw_partial(&region, &a);
  ED_region_mark_redraw_partial(&region, &b);
  EXPECT_EQ(region.do_draw, RGN_DRAW_PARTIAL);
  EXPECT_EQ(rect(region.drawrct), "0 30 0 10");
  ED_region_mark_redraw(&region);
  EXPECT_EQ(region.do_draw, RGN_DRAW_FULL);
  EXPECT_EQ(rect(region.drawrct), "0 0 0 0");
  ED_region_mark_redraw_partial(&region, &b);
  EXPECT_EQ(region.do_draw, RGN_DRAW_FULL) << "a full redraw wins";
  EXPECT_EQ(rect(region.drawrct), "0 0 0 0");
  // Null is accepted by both calls; there is nothing to compare, the test only needs them to
  // return.
  ED_region_mark_redraw(nullptr);
  ED_area_mark_redraw(nullptr);
}

// Global because a draw callback is a plain function with no place for test data; SetUp sets it
// back to 0 so that each test counts from there.
int g_draw_calls = 0;
void count_draw(const bContext *, ARegion *)
{
  g_draw_calls++;
}

class RegionDraw : public ScreenTest {
 protected:
  void SetUp() override
  {
    ScreenTest::SetUp();
    g_draw_calls = 0;
  }
  void TearDown() override
  {
    // Runs before the base class tears down, as it still needs C and the regions. A region given
    // to block_of twice is listed twice and gets this call twice.
    for (ARegion *region : with_blocks) {
      UI_region_blocks_free(C, region);
    }
    ScreenTest::TearDown();
  }
  std::vector<ARegion *> with_blocks;
  /* A button block of region, freed with the test. */
  uiBlock *block_of(ARegion *region)
  {
    with_blocks.push_back(region);
    return UI_block_begin(C, region, "test buttons");
  }
  // An area with a header and a main region. The tests take regionbase.first as the header and
  // regionbase.last as the main region, so the order of the two additions below matters.
  ScrArea *shown_area()
  {
    bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
    win.screen = screen;
    auto *area = static_cast<ScrArea *>(screen->areabase.first);
    // Both fields start equal: the editor menu's button writes butspacetype, and its callback then
    // brings spacetype in line.
    area->spacetype = area->butspacetype = SPACE_VIEW3D;
    screen_test_space_add(area, SPACE_VIEW3D);
    screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM);
    screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
    // Comes last, so that the rebuild covers the space and both regions.
    ED_screen_rebuild(&wm, &win);
    return area;
  }
};

/* Drawing into a GL context with the default theme. */
class ThemedRegionDraw : public RegionDraw {
 protected:
  void SetUp() override
  {
    RegionDraw::SetUp();
    std::string reason;
    // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does, so it
    // has to work without the default theme having been made.
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    UI_theme_default_init();
  }
  void TearDown() override
  {
    // The user settings are global: themes left in the list would carry over into the next test.
    QVI_list_free_links(&QKE_userdef.themes);
    UI_theme_set(0, 0); /* no theme is current any more */
    RegionDraw::TearDown();
  }
  /* The colour the last clear colour call set, as bytes. */
  static std::array<int, 3> clear_colour()
  {
    // GL writes four floats here, though only three are returned. Rounding matters: a byte stored
    // as c / 255 may come back slightly below the whole number, and truncation would make it one
    // too small.
    float c[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    return {int(std::lround(c[0] * 255.0f)), int(std::lround(c[1] * 255.0f)),
            int(std::lround(c[2] * 255.0f))};
  }
  /* Colour id of the theme the last region drawn set. */
  static std::array<int, 3> theme_colour(int colour_id)
  {
    unsigned char c[3];
    UI_theme_color_get_bytes3(colour_id, c);
    return {c[0], c[1], c[2]};
  }
};

TEST_F(ThemedRegionDraw, HeaderTextReplacesTheDrawCallbackUntilCleared)
{
  ScrArea *area = shown_area();
  auto *header = static_cast<ARegion *>(area->regionbase.first);
  // The callback belongs to the region's type; g_draw_calls tells whether ED_region_draw reached
  // it.
  header->type->draw = count_draw;

  // Longer than a header keeps: 255 of the 300 characters remain.
  const std::string long_text(300, 'x');
  ED_area_header_text_set(area, long_text.c_str());
  ASSERT_NE(header->headerstr, nullptr);
  EXPECT_EQ(std::strlen(header->headerstr), 255u);
  EXPECT_EQ(header->do_draw, RGN_DRAW_FULL);
  EXPECT_EQ(static_cast<ARegion *>(area->regionbase.last)->headerstr, nullptr)
      << "only header regions";

  CTX_set_area(C, area);
  // Magenta is a marker: if the draw set no clear colour, the read-back would give 255, 0, 255
  // instead of the header's colour.
  glClearColor(1, 0, 1, 0);
  ED_region_draw(C, header);
  EXPECT_EQ(g_draw_calls, 0);
  const int header_back = 6;
  EXPECT_EQ(clear_colour(), theme_colour(header_back)) << "the text goes on the header colour";
  EXPECT_EQ(header->do_draw, 0);

  // Null removes the text, so the next draw goes through the callback again and the count rises
  // from 0 to 1.
  ED_area_header_text_set(area, nullptr);
  EXPECT_EQ(header->headerstr, nullptr);
  ED_region_draw(C, header);
  EXPECT_EQ(g_draw_calls, 1);
}

/* Whatever another screen or a maximised view drew there must not stay on screen. */
TEST_F(ThemedRegionDraw, RegionsWhoseEditorDrawsNothingClearToTheThemeBackground)
{
  ScrArea *area = shown_area();
  auto *header = static_cast<ARegion *>(area->regionbase.first);
  auto *main = static_cast<ARegion *>(area->regionbase.last);
  ASSERT_NE(header->type, nullptr);
  header->type->draw = nullptr;
  main->type->draw = nullptr;
  CTX_set_area(C, area);
  const int header_back = 6, header_unfocused = 7, back = 2;
  // GL holds a single clear colour and theme_colour follows the last region drawn, so each draw is
  // checked before the next one.
  ED_region_draw(C, main);
  EXPECT_EQ(clear_colour(), theme_colour(back));
  ED_region_draw(C, header);
  const std::array<int, 3> header_clear = clear_colour();
  // The test does not set which of the two header states applies, so either colour passes.
  EXPECT_TRUE(header_clear == theme_colour(header_back) ||
              header_clear == theme_colour(header_unfocused));

  /* An editor that draws clears by itself. */
  main->type->draw = count_draw;
  // The counting callback sets no colour, so the marker survives only if ED_region_draw leaves
  // clearing to the editor.
  glClearColor(1, 0, 1, 0);
  ED_region_draw(C, main);
  EXPECT_EQ(g_draw_calls, 1);
  EXPECT_EQ(clear_colour(), (std::array<int, 3>{255, 0, 255}));
}

TEST_F(RegionDraw, EmptyPanelRegionGets340PlusTheScrollBarMargin)
{
  ScrArea *area = shown_area();
  auto *region = static_cast<ARegion *>(area->regionbase.last);
  CTX_set_area(C, area);
  for (bool vertical : {true, false}) {
    // Emptied for each direction, so the second pass cannot succeed on the first one's result.
    // Both sides must come to 340 + 17 = 357.
    region->v2d.tot = {};
    ED_region_panels_build_draw(C, region, vertical, nullptr, -1);
    EXPECT_EQ(region->v2d.tot.xmax - region->v2d.tot.xmin, 357.0f) << vertical;
    EXPECT_EQ(region->v2d.tot.ymax - region->v2d.tot.ymin, 357.0f) << vertical;
  }
  // Reads what the last pass left, which is the one with vertical false: of the two bits in the
  // mask only 0x80 may be set.
  EXPECT_EQ(region->v2d.scroll & 0x180, 0x80) << "horizontal lists scroll sideways";
}

/* The number after "%x" of the entry labelled label, or -1. */
int menu_entry_value(const std::string &menu, const std::string &label)
{
  size_t start = 0;
  // With a trailing '|' start equals the size, which substr still accepts and answers with an
  // empty entry.
  while (start <= menu.size()) {
    size_t end = menu.find('|', start);
    const std::string entry = menu.substr(start, end == std::string::npos ? end : end - start);
    const size_t code = entry.find("%x");
    if (code != std::string::npos) {
      std::string name = entry.substr(0, code);
      while (!name.empty() && name.back() == ' ') {
        name.pop_back();
      }
      if (name == label) {
        // stoi stops at the first character that is not a digit, so "Info %x7" and "Info %x7%i3"
        // both give 7.
        return std::stoi(entry.substr(code + 2));
      }
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return -1;
}

TEST_F(RegionDraw, ChoosingPropertiesInTheEditorMenuShowsSpaceType4)
{
  ScrArea *area = shown_area();
  CTX_set_area(C, area);
  uiBlock *block = block_of(static_cast<ARegion *>(area->regionbase.first));
  // The result is the x where the next button goes: from 2 to 42, so this one takes 40.
  EXPECT_EQ(ED_area_header_editor_type_button(C, block, 2), 42);
  auto *button = static_cast<uiBut *>(block->buttons.first);
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->data, &area->butspacetype);
  EXPECT_EQ(button->hard_min, 1.0f);
  EXPECT_EQ(button->hard_max, 19.0f);
  const std::string menu = button->label;
  EXPECT_EQ(menu_entry_value(menu, "Info"), 7);
  const int properties = menu_entry_value(menu, "Properties");
  // Stands in for the user's choice: the value is stored where the button points, then the
  // callback is run by hand. A missing entry would give -1 and fail below.
  area->butspacetype = char(properties);
  button->callback(C, button->callback_arg1, button->callback_arg2);
  EXPECT_EQ(area->spacetype, 4);
  // The space of the chosen type must also be the first in the list, not just named by the area.
  EXPECT_EQ(static_cast<SpaceLink *>(area->spacedata.first)->spacetype, 4);
}

TEST_F(RegionDraw, PulldownToggleSkipsTheEditorMenuInAMaximizedArea)
{
  ScrArea *area = shown_area();
  CTX_set_area(C, area);
  ARegion *header = static_cast<ARegion *>(area->regionbase.first);
  EXPECT_EQ(ED_area_header_pulldown_toggle_button(C, block_of(header), 2), 62);
  // Any screen will do here, as long as the pointer is not null. The result drops from 62 to 28,
  // which is 34 less without the editor menu.
  area->full = area->full ? area->full : static_cast<bScreen *>(bmain.screens.first);
  EXPECT_EQ(ED_area_header_pulldown_toggle_button(C, block_of(header), 2), 28);
  area->full = nullptr;
}

TEST_F(RegionDraw, ZonesWhoseCentreLiesInTheRegionAreMarked)
{
  ScrArea *area = shown_area();
  auto *header = static_cast<ARegion *>(area->regionbase.first);
  area_action_zones_tag_for_region(area, header);
  int marked = 0;
  for (auto *az = static_cast<ScrActionZone *>(area->actionzones.first); az; az = az->next) {
    // The sum is a count as long as highlight is 0 or 1.
    marked += az->highlight;
  }
  EXPECT_EQ(marked, 2) << "the bottom-left corner and the header's own edge";
}

TEST_F(RegionDraw, FileReadAndWindowNotifiersRedrawEveryRegion)
{
  ScrArea *area = shown_area();
  auto *region = static_cast<ARegion *>(area->regionbase.last);
  struct Case {
    unsigned int code;
    bool redraw;
  } cases[] = {{NOTIFY_WM | NDATA_FILE_READ, true}, {NOTIFY_WINDOW, true},
               {NOTIFY_WM | NDATA_FILE_SAVED, false}, {NOTIFY_SCENE | NDATA_FRAME, false}};
  for (const Case &c : cases) {
    // Cleared for each case, so that a redraw from an earlier notifier is not taken for this
    // one's. The window manager category alone does not decide: a file read redraws, a file save
    // does not.
    region->do_draw = 0;
    wmNoticeEntry note = {};
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    ED_region_notifier_listen(region, &note);
    EXPECT_EQ(region->do_draw == RGN_DRAW_FULL, c.redraw) << std::hex << c.code;
  }
}

} // namespace
