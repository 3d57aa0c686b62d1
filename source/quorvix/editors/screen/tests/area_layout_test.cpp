/* Area rectangles, region layout by alignment, sub-windows of the regions that fit, action
 * zones, and changing what an area shows. */

#include "screen_test_fixture.h"

#include "QKE_global.h"

#include <cstdio>
#include <string>

namespace {

// Checks area layout by building a one-area screen in the fixture's 1000 pixel wide window, adding
// regions, laying them out and comparing rectangles as "xmin xmax ymin ymax" text, with both ends
// inclusive. Each test calls one_area() first, then adds regions in the order the layout should
// see them, and only then calls setup(), which assigns rectangles, sub-windows and action zones.
// Tests that switch, swap or hide something also put the area into the context before the call.
class AreaLayout : public ScreenTest {
 protected:
  bScreen *screen = nullptr;
  ScrArea *area = nullptr;

  /* The window's screen with one area of the given height (from y 0) and full width. */
  void one_area(int height)
  {
    // The height has to be in the window before the screen is created, because the screen's area
    // takes its size from it.
    win.sizey = short(height);
    screen = ED_screen_create(&win, nullptr, "Layout");
    win.screen = screen;
    area = static_cast<ScrArea *>(screen->areabase.first);
    area->spacetype = area->butspacetype = SPACE_VIEW3D;
    screen_test_space_add(area, SPACE_VIEW3D);
  }

  void setup()
  {
    ED_area_setup(&wm, &win, area);
  }
};

// The dividing edge lies at y 396 and belongs to neither side: the lower area ends at 395, the
// upper starts at 397. Since ends are inclusive, rows 0 to 395 give a winy of 396.
TEST_F(AreaLayout, InteriorEdgesBelongToNoArea)
{
  one_area(800);
  ScrArea *upper = screen_area_divide(&win, screen, area, 'h', 0.5f);
  area_rect_compute(area, win.sizex, win.sizey);
  area_rect_compute(upper, win.sizex, win.sizey);
  EXPECT_EQ(rect(area->totrct), "0 999 0 395");
  EXPECT_EQ(rect(upper->totrct), "0 999 397 799");
  EXPECT_EQ(area->winx, 1000);
  EXPECT_EQ(area->winy, 396);

  // The clamped value widens the margin at the interior edge: 396 + 1 + 16 = 413. The global is
  // reset right after the call so that later layouts are not shifted.
  QKE_globals.debug_value = 40; /* clamped to 16 */
  area_rect_compute(upper, win.sizex, win.sizey);
  QKE_globals.debug_value = 0;
  EXPECT_EQ(upper->totrct.ymin, 396 + 17);
}

TEST_F(AreaLayout, HeaderOf26PixelsNeedsAGapOf26)
{
  // An area 27 high spans rows 0 to 26, a difference of 26, so the header just fits and leaves row
  // 26 to the main region. At 26 high the difference is 25 and the header is dropped.
  struct Case {
    int area_height;
    bool header_fits;
  } cases[] = {{27, true}, {26, false}, {100, true}};
  for (const Case &c : cases) {
    one_area(c.area_height);
    ARegion *header = screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM);
    ARegion *main_region = screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
    setup();
    EXPECT_EQ(!(header->flag & RGN_FLAG_TOO_SMALL), c.header_fits) << c.area_height;
    if (c.header_fits) {
      EXPECT_EQ(header->winy, 26);
      EXPECT_NE(header->swinid, 0);
      EXPECT_EQ(main_region->winrct.ymin, 26);
    } else {
      EXPECT_EQ(header->swinid, 0) << "a region that does not fit gets no sub-window";
      EXPECT_EQ(rect(main_region->winrct), rect(area->totrct)) << "the main region takes all";
      EXPECT_EQ(header->winrct.ymax, header->winrct.ymin) << "collapsed onto its edge";
    }
    // Each pass builds its own screen, so this one is closed while the window still refers to it,
    // then freed, and the window's pointer cleared so it does not dangle.
    ED_screen_close(C, &win, screen);
    QKE_id_free_from_list(&bmain.screens, &screen->id);
    win.screen = nullptr;
  }
}

TEST_F(AreaLayout, LastRegionFillsTheRemainderUnlessQuad)
{
  one_area(400);
  ARegion *header = screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_TOP);
  // Aligned right, yet it gets the full width because it is last: the header takes 26 rows, 374 to
  // 399, and everything below goes to this region.
  ARegion *last = screen_test_region_add(area, RGN_TYPE_UI, RGN_ALIGN_RIGHT);
  setup();
  EXPECT_EQ(rect(header->winrct), "0 999 374 399");
  EXPECT_EQ(rect(last->winrct), "0 999 0 373");
}

TEST_F(AreaLayout, FourQuadRegionsTakeOneQuarterEach)
{
  one_area(400);
  ARegion *q[4];
  // The quarters are handed out in list order: bottom left, top left, bottom right, top right,
  // each 500 by 200.
  for (auto &r : q) {
    r = screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_QSPLIT);
  }
  setup();
  EXPECT_EQ(rect(q[0]->winrct), "0 499 0 199");
  EXPECT_EQ(rect(q[1]->winrct), "0 499 200 399");
  EXPECT_EQ(rect(q[2]->winrct), "500 999 0 199");
  EXPECT_EQ(rect(q[3]->winrct), "500 999 200 399");
}

TEST_F(AreaLayout, QuadSplitWithoutFourRegionsGivesNothing)
{
  one_area(400);
  ARegion *a = screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_QSPLIT);
  ARegion *b = screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  setup();
  // The last region was added with no alignment; setup() itself turned it into a part of the quad
  // split, which then has two regions instead of four.
  EXPECT_EQ(b->alignment, RGN_ALIGN_QSPLIT);
  EXPECT_TRUE(b->flag & RGN_FLAG_TOO_SMALL) << rect(b->winrct);
  EXPECT_EQ(rect(a->winrct), rect(area->totrct)) << "the rectangle copied before the split";
}

TEST_F(AreaLayout, OverlappingSideRegionSharesPixelsWithTheMainRegion)
{
  one_area(400);
  // An overlapping region takes its 100 columns without shrinking what is left, so the main
  // region's winrct stays full width and only region_clip_rect() accounts for the covered part.
  ARegion *tools = screen_test_region_add(area, RGN_TYPE_TOOLS, RGN_OVERLAP_LEFT);
  ARegion *main_region = screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  setup();
  EXPECT_EQ(rect(tools->winrct), "0 99 0 399");
  EXPECT_EQ(rect(main_region->winrct), "0 999 0 399");
  rcti visible;
  region_clip_rect(main_region, &visible);
  EXPECT_EQ(rect(visible), "100 999 0 399") << "drawn from one pixel after the side region";
  region_clip_rect(tools, &visible);
  EXPECT_EQ(rect(visible), "0 99 0 399");
}

TEST_F(AreaLayout, SplitPreviousDividesItsPredecessorOnly)
{
  one_area(400);
  ARegion *tools = screen_test_region_add(area, RGN_TYPE_TOOLS, RGN_ALIGN_LEFT);
  // The split takes its rows from the rectangle already given to the tools region: 150 at the
  // bottom, leaving tools 400 - 150 = 250. The main region still starts at 100, as if tools stood
  // there alone.
  ARegion *props = screen_test_region_add(area, RGN_TYPE_TOOL_PROPS, RGN_ALIGN_BOTTOM | RGN_SPLIT_PREV);
  ARegion *main_region = screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  area->type = QKE_spacetype_find_by_id(SPACE_VIEW3D);
  // The preferred height belongs to the region type, not the region, so it must be set before
  // setup() reads it.
  QKE_regiontype_find_by_id(area->type, RGN_TYPE_TOOL_PROPS)->prefsizey = 150;
  setup();
  EXPECT_EQ(rect(props->winrct), "0 99 0 149");
  EXPECT_EQ(rect(tools->winrct), "0 99 150 399");
  EXPECT_EQ(tools->winy, 250);
  EXPECT_EQ(rect(main_region->winrct), "100 999 0 399");
}

TEST_F(AreaLayout, HiddenLeftRegionsGetStackedTabs)
{
  one_area(400);
  ARegion *first = screen_test_region_add(area, RGN_TYPE_TOOLS, RGN_ALIGN_LEFT);
  ARegion *second = screen_test_region_add(area, RGN_TYPE_UI, RGN_ALIGN_LEFT);
  screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  // The flags are set before the layout, so both regions collapse to zero width at the left edge
  // and get no sub-window, only a tab to open them again.
  first->flag = second->flag = RGN_FLAG_HIDDEN;
  setup();
  ScrActionZone *tabs[2] = {};
  // Zones are matched by owner, so their order in the list does not matter; a missing one leaves
  // its entry null and stops the test before it is dereferenced.
  for (auto *az = static_cast<ScrActionZone *>(area->actionzones.first); az; az = az->next) {
    if (az->owner_region == first) {
      tabs[0] = az;
    } else if (az->owner_region == second) {
      tabs[1] = az;
    }
  }
  ASSERT_TRUE(tabs[0] && tabs[1]);
  const int xmin = first->winrct.xmin, ymax = first->winrct.ymax;
  EXPECT_EQ(first->winrct.xmax, xmin);
  EXPECT_EQ(tabs[0]->side, 'r');
  EXPECT_EQ(rect(tabs[0]->bounds), rect({xmin + 8, xmin + 16, ymax - 16, ymax - 8}));
  // The second tab begins where the first ends, at ymax - 16, so the two do not cover each other.
  EXPECT_EQ(rect(tabs[1]->bounds), rect({xmin + 8, xmin + 16, ymax - 32, ymax - 16}));
  EXPECT_EQ(first->swinid, 0);
}

TEST_F(AreaLayout, ActionZonesAtCornersAndRegionEdges)
{
  one_area(400);
  ARegion *header = screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_TOP);
  screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  setup();
  // Corner zones are triangles, not squares: (1, 9) hits but (6, 6) misses, although both its
  // coordinates are below 9. The header's zone starts at its lower edge, 374, and still hits at
  // 378 but not at 379.
  struct Case {
    int x, y;
    int kind; /* 0: no zone */
  } cases[] = {
      {2, 2, AZONE_AREA},       {1, 9, AZONE_AREA},       {6, 6, 0}, {12, 1, 0},
      {998, 398, AZONE_AREA},   {990, 390, 0},
      {500, 374, AZONE_REGION}, {500, 378, AZONE_REGION}, {500, 379, 0},
  };
  for (const Case &c : cases) {
    ScrActionZone *az = area_action_zone_at(area, c.x, c.y);
    EXPECT_EQ(az ? az->kind : 0, c.kind) << c.x << ", " << c.y;
  }
  EXPECT_EQ(area_action_zone_at(area, 500, 376)->owner_region, header);
}

TEST_F(AreaLayout, SwitchingEditorsKeepsEachEditorsRegions)
{
  one_area(400);
  ARegion *view_header = screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM);
  screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  setup();
  CTX_set_area(C, area);
  ED_area_space_set(C, area, SPACE_OUTLINER);
  EXPECT_EQ(area->spacetype, SPACE_OUTLINER);
  EXPECT_EQ(area->butspacetype, SPACE_OUTLINER);
  ASSERT_EQ(count(area->spacedata), 2);
  EXPECT_EQ(static_cast<SpaceLink *>(area->spacedata.first)->spacetype, SPACE_OUTLINER);
  // The space no longer shown moves behind the new one and takes the area's regions with it, as
  // the same objects rather than copies.
  auto *view = static_cast<SpaceLink *>(area->spacedata.last);
  EXPECT_EQ(view->regionbase.first, view_header) << "the 3D view keeps its regions";
  EXPECT_EQ(area->do_refresh, 1);

  // Going back reuses the stored space instead of making another. No setup() follows, yet the
  // header must hold a sub-window.
  ED_area_space_set(C, area, SPACE_VIEW3D);
  EXPECT_EQ(area->regionbase.first, view_header);
  EXPECT_EQ(static_cast<SpaceLink *>(area->spacedata.first), view);
  EXPECT_NE(view_header->swinid, 0);
}

TEST_F(AreaLayout, PreviousSpaceIsTheSecondOrTheInfoEditor)
{
  one_area(400);
  screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  setup();
  CTX_set_area(C, area);
  // With no second space to return to, the info editor is shown. That puts the 3D view second,
  // which is where the next call finds it.
  ED_area_space_previous(C, area);
  EXPECT_EQ(area->spacetype, SPACE_INFO) << "only one space";
  ED_area_space_previous(C, area);
  EXPECT_EQ(area->spacetype, SPACE_VIEW3D) << "back to the second space";
}

TEST_F(AreaLayout, SwappingContentsExchangesEditors)
{
  one_area(400);
  screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  ScrArea *upper = screen_area_divide(&win, screen, area, 'h', 0.5f);
  ED_area_space_set(C, upper, SPACE_OUTLINER);
  setup();
  ED_area_setup(&wm, &win, upper);
  // The whole list of spaces changes hands, not just the visible editor: upper held the outliner
  // in front of a 3D view, so area now has two spaces.
  ED_area_swap_contents(C, area, upper);
  EXPECT_EQ(area->spacetype, SPACE_OUTLINER);
  EXPECT_EQ(upper->spacetype, SPACE_VIEW3D);
  EXPECT_EQ(count(area->spacedata), 2);
  EXPECT_EQ(static_cast<SpaceLink *>(area->spacedata.first)->spacetype, SPACE_OUTLINER);
  EXPECT_EQ(win.addmousemove, 1);
}

TEST_F(AreaLayout, HidingARegionReleasesItsSubWindowAndShowingBringsItBack)
{
  one_area(400);
  ARegion *tools = screen_test_region_add(area, RGN_TYPE_TOOLS, RGN_ALIGN_LEFT);
  ARegion *main_region = screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  setup();
  CTX_set_area(C, area);
  // An arbitrary nonzero mark, there only to show that hiding the region clears the view's flags.
  tools->v2d.flag = 0x400;
  ED_region_hide_toggle(C, tools);
  EXPECT_EQ(tools->swinid, 0);
  EXPECT_EQ(tools->v2d.flag, 0);
  EXPECT_EQ(main_region->winrct.xmin, 0);
  // The main region grew over the columns tools gave up, so its old picture no longer matches and
  // it needs a full redraw.
  EXPECT_EQ(main_region->do_draw, RGN_DRAW_FULL);
  ED_region_hide_toggle(C, tools);
  EXPECT_NE(tools->swinid, 0);
  EXPECT_EQ(main_region->winrct.xmin, 100);
}

TEST_F(AreaLayout, UnknownSpaceTypeFallsBackToTheView)
{
  one_area(400);
  area->spacetype = 10; /* never registered */
  QKE_spacetypes_list();
  SpaceType *unused = QKE_spacetype_find_by_id(10);
  // If the fixture registered this id, the type is removed so that the lookup in setup() fails. It
  // is unlinked first, as the list must not keep a freed entry.
  if (unused) {
    QVI_list_unlink(QKE_spacetypes_list(), unused);
    QKE_spacetype_free(unused);
    MEM_free_block(unused);
  }
  setup();
  EXPECT_EQ(area->spacetype, SPACE_VIEW3D);
  EXPECT_EQ(area->type, QKE_spacetype_find_by_id(SPACE_VIEW3D));
}

/* The window manager's empty editor has neither a constructor nor region types: showing it over
 * the 3D view's space left an area that drew nothing and printed a missing region type for each
 * of its regions at every layout. */
TEST_F(AreaLayout, EditorThatMakesNoSpaceLeavesTheAreaAsItIs)
{
  SpaceType *empty = QKE_spacetype_find_by_id(SPACE_EMPTY);
  ASSERT_NE(empty, nullptr);
  QVI_list_unlink(QKE_spacetypes_list(), empty);
  QKE_spacetype_free(empty);
  MEM_free_block(empty);
  // Zeroed memory leaves the constructor null and the region type list empty, which is the
  // condition under test.
  auto *bare = MEM_calloc_struct<SpaceType>("spacetype");
  bare->spaceid = SPACE_EMPTY;
  std::snprintf(bare->name, sizeof(bare->name), "Empty");
  QKE_spacetype_register(bare);

  one_area(400);
  ARegion *header = screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM);
  ARegion *main_region = screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  setup();
  CTX_set_area(C, area);
  // The requested type is set ahead of the switch, so the refused switch has to put it back to the
  // 3D view.
  area->butspacetype = SPACE_EMPTY;
  testing::internal::CaptureStdout();
  ED_area_space_set(C, area, SPACE_EMPTY);
  // A second layout runs while output is still captured, so a message about a missing region type
  // would show up in the comparison.
  setup();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(area->spacetype, SPACE_VIEW3D);
  EXPECT_EQ(area->butspacetype, SPACE_VIEW3D);
  EXPECT_EQ(count(area->spacedata), 1);
  EXPECT_EQ(area->regionbase.first, header);
  EXPECT_NE(header->type, nullptr);
  EXPECT_NE(main_region->type, nullptr);
}

} // namespace
