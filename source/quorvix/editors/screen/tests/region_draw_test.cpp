/* Redraw tags, header text, the panel-list drawer's total size and the editor-type menu. The
 * toolkit's slots are replaced by recorders; GL calls go to no context. */

#include "screen_test_fixture.h"

#include "ED_screen_toolkit.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(RegionRedraw, PartialRequestsGrowToTheirUnionUntilAFullOne)
{
  ARegion region = {};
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
  ED_region_mark_redraw(nullptr);
  ED_area_mark_redraw(nullptr);
}

int g_draw_calls = 0;
std::string g_text_drawn;
void count_draw(const bContext *, ARegion *)
{
  g_draw_calls++;
}
void record_text(int, int, const char *text)
{
  g_text_drawn = text;
}

class RegionDraw : public ScreenTest {
 protected:
  ED_ToolkitHooks saved = {};
  void SetUp() override
  {
    ScreenTest::SetUp();
    saved = ED_toolkit_hooks;
    g_draw_calls = 0;
    g_text_drawn.clear();
  }
  void TearDown() override
  {
    ED_toolkit_hooks = saved;
    ScreenTest::TearDown();
  }
  ScrArea *shown_area()
  {
    bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
    win.screen = screen;
    auto *area = static_cast<ScrArea *>(screen->areabase.first);
    area->spacetype = area->butspacetype = SPACE_VIEW3D;
    screen_test_space_add(area, SPACE_VIEW3D);
    screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM);
    screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
    ED_screen_rebuild(&wm, &win);
    return area;
  }
};

TEST_F(RegionDraw, HeaderTextReplacesTheDrawCallbackUntilCleared)
{
  ScrArea *area = shown_area();
  auto *header = static_cast<ARegion *>(area->regionbase.first);
  header->type->draw = count_draw;
  ED_toolkit_hooks.text_draw = record_text;

  const std::string long_text(300, 'x');
  ED_area_header_text_set(area, long_text.c_str());
  ASSERT_NE(header->headerstr, nullptr);
  EXPECT_EQ(std::strlen(header->headerstr), 255u);
  EXPECT_EQ(header->do_draw, RGN_DRAW_FULL);
  EXPECT_EQ(static_cast<ARegion *>(area->regionbase.last)->headerstr, nullptr)
      << "only header regions";

  CTX_set_area(C, area);
  ED_region_draw(C, header);
  EXPECT_EQ(g_draw_calls, 0);
  EXPECT_EQ(g_text_drawn, std::string(255, 'x'));
  EXPECT_EQ(header->do_draw, 0);

  ED_area_header_text_set(area, nullptr);
  EXPECT_EQ(header->headerstr, nullptr);
  ED_region_draw(C, header);
  EXPECT_EQ(g_draw_calls, 1);
}

std::vector<int> g_clears;
void record_clear(int colour)
{
  g_clears.push_back(colour);
}

/* Whatever another screen or a maximised view drew there must not stay on screen. */
TEST_F(RegionDraw, RegionsWhoseEditorDrawsNothingClearToTheThemeBackground)
{
  ScrArea *area = shown_area();
  auto *header = static_cast<ARegion *>(area->regionbase.first);
  auto *main = static_cast<ARegion *>(area->regionbase.last);
  ASSERT_NE(header->type, nullptr);
  header->type->draw = nullptr;
  main->type->draw = nullptr;
  ED_toolkit_hooks.theme_clear_color = record_clear;
  CTX_set_area(C, area);
  const int header_back = 6, header_unfocused = 7, back = 2;
  g_clears.clear();
  ED_region_draw(C, main);
  EXPECT_EQ(g_clears, std::vector<int>{back});
  g_clears.clear();
  ED_region_draw(C, header);
  ASSERT_EQ(g_clears.size(), 1u);
  EXPECT_TRUE(g_clears[0] == header_back || g_clears[0] == header_unfocused) << g_clears[0];

  /* An editor that draws clears by itself. */
  main->type->draw = count_draw;
  g_clears.clear();
  ED_region_draw(C, main);
  EXPECT_EQ(g_draw_calls, 1);
  EXPECT_TRUE(g_clears.empty());
}

int g_total_w = 0, g_total_h = 0;
void record_total(View2D *, int w, int h)
{
  g_total_w = w;
  g_total_h = h;
}

TEST_F(RegionDraw, EmptyPanelRegionGets340PlusTheScrollBarMargin)
{
  ScrArea *area = shown_area();
  auto *region = static_cast<ARegion *>(area->regionbase.last);
  ED_toolkit_hooks.view2d_total_rect_set = record_total;
  CTX_set_area(C, area);
  for (bool vertical : {true, false}) {
    g_total_w = g_total_h = 0;
    ED_region_panels_build_draw(C, region, vertical, nullptr, -1);
    EXPECT_EQ(g_total_w, 357) << vertical;
    EXPECT_EQ(g_total_h, 357) << vertical;
  }
  EXPECT_EQ(region->v2d.scroll & 0x180, 0x80) << "horizontal lists scroll sideways";
}

struct MenuButton {
  std::string menu;
  char *value = nullptr;
  int min = 0, max = 0, x = 0, w = 0;
  void (*func)(bContext *, void *) = nullptr;
  void *arg = nullptr;
} g_button;

void record_menu_button(uiBlock *, const char *menu, int, int x, int, int w, int, char *value,
                        int min, int max, const char *, void (*func)(bContext *, void *),
                        void *arg)
{
  g_button = {menu, value, min, max, x, w, func, arg};
}

/* The number after "%x" of the entry labelled label, or -1. */
int menu_entry_value(const std::string &menu, const std::string &label)
{
  size_t start = 0;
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
  ED_toolkit_hooks.menu_button_add = record_menu_button;
  EXPECT_EQ(ED_area_header_editor_type_button(C, nullptr, 2), 42);
  ASSERT_EQ(g_button.value, &area->butspacetype);
  EXPECT_EQ(g_button.min, 1);
  EXPECT_EQ(g_button.max, 19);
  EXPECT_EQ(menu_entry_value(g_button.menu, "Info"), 7);
  const int properties = menu_entry_value(g_button.menu, "Properties");
  *g_button.value = char(properties);
  g_button.func(C, g_button.arg);
  EXPECT_EQ(area->spacetype, 4);
  EXPECT_EQ(static_cast<SpaceLink *>(area->spacedata.first)->spacetype, 4);
}

TEST_F(RegionDraw, PulldownToggleSkipsTheEditorMenuInAMaximizedArea)
{
  ScrArea *area = shown_area();
  CTX_set_area(C, area);
  EXPECT_EQ(ED_area_header_pulldown_toggle_button(C, nullptr, 2), 62);
  area->full = area->full ? area->full : static_cast<bScreen *>(bmain.screens.first);
  EXPECT_EQ(ED_area_header_pulldown_toggle_button(C, nullptr, 2), 28);
  area->full = nullptr;
}

TEST_F(RegionDraw, ZonesWhoseCentreLiesInTheRegionAreMarked)
{
  ScrArea *area = shown_area();
  auto *header = static_cast<ARegion *>(area->regionbase.first);
  area_action_zones_tag_for_region(area, header);
  int marked = 0;
  for (auto *az = static_cast<ScrActionZone *>(area->actionzones.first); az; az = az->next) {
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
    region->do_draw = 0;
    wmNoticeEntry note = {};
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    ED_region_notifier_listen(region, &note);
    EXPECT_EQ(region->do_draw == RGN_DRAW_FULL, c.redraw) << std::hex << c.code;
  }
}

} // namespace
