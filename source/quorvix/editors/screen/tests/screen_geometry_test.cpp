/* The screen graph: split positions, dividing and joining, the clean-up passes, edge picking,
 * fitting to the window and copying layouts. */

#include "screen_test_fixture.h"

#include <set>
#include <utility>

namespace {

/* One area with corners (x0, y0)..(x1, y1) on its own screen. */
struct LoneArea {
  // Held by value, so the destructor frees only the lists that the helpers filled, not the screen.
  bScreen screen = {};
  ScrArea *area = nullptr;
  LoneArea(short x0, short y0, short x1, short y1)
  {
    // The corners run clockwise from the lower left: v1 lower left, v2 upper left, v3 upper right,
    // v4 lower right, with y growing upwards.
    ScrVert *v1 = screen_vert_new(&screen, x0, y0);
    ScrVert *v2 = screen_vert_new(&screen, x0, y1);
    ScrVert *v3 = screen_vert_new(&screen, x1, y1);
    ScrVert *v4 = screen_vert_new(&screen, x1, y0);
    area = screen_area_new(&screen, v1, v2, v3, v4, 1, 0);
  }
  ~LoneArea()
  {
    QVI_list_free_links(&screen.vertbase);
    QVI_list_free_links(&screen.edgebase);
    QVI_list_free_links(&screen.areabase);
  }
};

TEST(ScreenSplitPosition, KeepsMarginsAndSnapsToFour)
{
  struct Case {
    char dir;
    short x0, y0, x1, y1;
    float fraction;
    // The coordinate of the cut, or 0 when the area is too small to be cut at all.
    int expected;
  } cases[] = {
      {'v', 0, 0, 64, 100, 0.5f, 0},     /* exactly 64 wide: too narrow */
      {'v', 0, 0, 65, 100, 0.5f, 32},    /* raw 32 is not within the margin: 32 - 32 % 4 */
      {'v', 10, 0, 75, 100, 0.1f, 42},   /* raw 16: v1.x + 32 */
      {'v', 10, 0, 75, 100, 0.9f, 43},   /* raw 68: v4.x - 32 */
      {'v', 0, 0, 400, 100, 2.0f, 368},  /* fraction clamped to 1 */
      {'h', 0, 0, 100, 54, 0.5f, 0},     /* 54 high: too low */
      {'h', 0, 0, 100, 99, 0.5f, 48},    /* 49 snapped down */
      {'h', 0, 0, 100, 600, 0.99f, 573}, /* upper strip clamped to 27 */
      {'h', 0, 0, 100, 600, -1.0f, 27},
  };
  // Snapping applies only between the margins; a clamped position stays as it is. In the third
  // case 10 + 0.1 * 65 gives 16, which is raised to 10 + 32 = 42, and 42 is not rounded to a
  // multiple of four. In the same way 0.99 of 600 is 594 and becomes 600 - 27 = 573.
  for (const Case &c : cases) {
    LoneArea a(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(screen_area_split_position(c.dir, a.area, c.fraction), c.expected)
        << c.dir << " " << c.x0 << ".." << c.x1 << " x " << c.y0 << ".." << c.y1 << " at "
        << c.fraction;
  }
}

TEST(ScreenEdges, StoredInAddressOrderAndFoundFromEitherEnd)
{
  bScreen screen = {};
  ScrVert *a = screen_vert_new(&screen, 0, 0);
  ScrVert *b = screen_vert_new(&screen, 0, 10);
  // The ends are passed with the higher address first, so the function has to swap them whatever
  // the allocator returned.
  ScrEdge *e = screen_edge_new(&screen, std::max(a, b), std::min(a, b));
  EXPECT_LT(e->v1, e->v2);
  EXPECT_EQ(screen_edge_find(&screen, a, b), e);
  EXPECT_EQ(screen_edge_find(&screen, b, a), e);
  QVI_list_free_links(&screen.vertbase);
  QVI_list_free_links(&screen.edgebase);
}

// The window of the fixture is 1000 by 800 pixels, so a new layout runs from 0 to 999 and from 0
// to 799, the last pixels.
class ScreenGeometry : public ScreenTest {};

TEST_F(ScreenGeometry, CreatedScreenIsOneEmptyAreaOfTheWindowSize)
{
  bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(count(screen->vertbase), 4);
  EXPECT_EQ(count(screen->edgebase), 4);
  ASSERT_EQ(count(screen->areabase), 1);
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  EXPECT_EQ(area->v3->vec[0], 999);
  EXPECT_EQ(area->v3->vec[1], 799);
  EXPECT_EQ(area->headertype, 1);
  EXPECT_EQ(area->spacetype, 0);
  EXPECT_EQ(screen->do_refresh, 1);
  EXPECT_EQ(screen->winid, 1);
}

TEST_F(ScreenGeometry, SplitThenJoinLeavesFourEdgesAndFourVertices)
{
  // Each direction gets a screen of its own, so the counts start from four again.
  for (char dir : {'h', 'v'}) {
    bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
    auto *area = static_cast<ScrArea *>(screen->areabase.first);
    ScrArea *created = screen_area_divide(&win, screen, area, dir, 0.5f);
    ASSERT_NE(created, nullptr) << dir;
    EXPECT_EQ(count(screen->areabase), 2);
    // The cut adds one vertex on each of two opposite sides. Those two sides are replaced by four
    // halves and the cut itself is one more edge: 4 - 2 + 4 + 1 = 7.
    EXPECT_EQ(count(screen->vertbase), 6);
    EXPECT_EQ(count(screen->edgebase), 7) << "the cut sides replaced by their halves";
    if (dir == 'h') {
      // Half of 799 is 399 after truncation, and 399 - 399 % 4 = 396. For the vertical cut 999
      // gives 499 and then 496.
      EXPECT_EQ(created->v1->vec[1], 396) << "the new area is the upper part";
      EXPECT_EQ(area->v2, created->v1);
    } else {
      EXPECT_EQ(created->v4->vec[0], 496) << "the new area is the left part";
      EXPECT_EQ(area->v1, created->v4);
    }
    // The merge alone does not tidy the graph; the three passes after it do. Edges go before
    // vertices, so that the two cut points have no edges left when unused vertices are dropped.
    EXPECT_EQ(screen_area_merge(C, screen, area, created), 1);
    screen_edges_remove_duplicates(screen);
    screen_edges_remove_unused(screen);
    screen_verts_remove_unused(screen);
    EXPECT_EQ(count(screen->areabase), 1);
    EXPECT_EQ(count(screen->edgebase), 4) << dir;
    EXPECT_EQ(count(screen->vertbase), 4) << dir;
    EXPECT_EQ(area->v3->vec[0], 999);
    EXPECT_EQ(area->v3->vec[1], 799);
  }
}

TEST_F(ScreenGeometry, DivideRefusesSmallAreasAndNull)
{
  // The area then runs from 0 to 49, too low for two strips of 27 pixels.
  win.sizey = 50;
  bScreen *screen = ED_screen_create(&win, nullptr, "Low");
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  EXPECT_EQ(screen_area_divide(&win, screen, area, 'h', 0.5f), nullptr);
  EXPECT_EQ(screen_area_divide(&win, screen, nullptr, 'v', 0.5f), nullptr);
  EXPECT_EQ(count(screen->areabase), 1);
  // A refused cut must not leave new vertices behind.
  EXPECT_EQ(count(screen->vertbase), 4);
}

TEST_F(ScreenGeometry, DividedAreaCopiesSpacesAndRegions)
{
  bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  area->spacetype = area->butspacetype = SPACE_VIEW3D;
  screen_test_space_add(area, SPACE_VIEW3D);
  screen_test_region_add(area, RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM);
  screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  ScrArea *created = screen_area_divide(&win, screen, area, 'v', 0.5f);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->spacetype, SPACE_VIEW3D);
  EXPECT_EQ(count(created->spacedata), 1);
  EXPECT_EQ(count(created->regionbase), 2);
  // The new area has regions of its own, so either area can be changed or freed without the other.
  EXPECT_NE(created->regionbase.first, area->regionbase.first);
}

TEST_F(ScreenGeometry, MergeOfAreasNotSharingASideOnlyClearsTheMarks)
{
  bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  ScrArea *upper = screen_area_divide(&win, screen, area, 'h', 0.5f);
  // The answer is the side of the first area that touches the second: 0 left, 1 top, 2 right, 3
  // bottom, and -1 for none. Swapping the arguments gives the opposite side.
  EXPECT_EQ(screen_area_adjacency(screen, area, upper), 1);
  EXPECT_EQ(screen_area_adjacency(screen, upper, area), 3);
  ScrArea *upper_left = screen_area_divide(&win, screen, upper, 'v', 0.5f);
  EXPECT_EQ(screen_area_adjacency(screen, upper, upper_left), 0);
  EXPECT_EQ(screen_area_adjacency(screen, upper_left, upper), 2);
  EXPECT_EQ(screen_area_adjacency(screen, area, upper_left), -1) << "half a side is not enough";
  EXPECT_EQ(screen_area_adjacency(screen, nullptr, area), -1);
  // The maximized flag is set as well, to show that a refused merge clears the two merge marks and
  // leaves other flags alone.
  area->flag = AREA_FLAG_MERGE_SOURCE | AREA_FLAG_MAXIMIZED;
  upper_left->flag = AREA_FLAG_MERGE_TARGET;
  EXPECT_EQ(screen_area_merge(C, screen, area, upper_left), 0);
  EXPECT_EQ(area->flag, AREA_FLAG_MAXIMIZED);
  EXPECT_EQ(upper_left->flag, 0);
  EXPECT_EQ(count(screen->areabase), 3);
}

TEST_F(ScreenGeometry, CleanUpMergesTwinVerticesAndReportsMissingSides)
{
  bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  ScrVert *twin = screen_vert_new(screen, area->v1->vec[0], area->v1->vec[1]);
  screen_edge_new(screen, twin, area->v2); /* a duplicate of the left side once merged */
  // Has to run before the edge pass: the extra edge repeats the left side only when its twin end
  // has been replaced by v1.
  screen_verts_merge_duplicates(screen);
  EXPECT_EQ(count(screen->vertbase), 4);
  screen_edges_remove_duplicates(screen);
  EXPECT_EQ(count(screen->edgebase), 4);

  // Takes away the top side, from v2 to v3, which the message below calls edge 2. The text goes to
  // standard output, hence the capture.
  QVI_list_unlink_free(&screen->edgebase, screen_edge_find(screen, area->v2, area->v3));
  testing::internal::CaptureStdout();
  screen_edges_remove_unused(screen);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: area 0 edge 2 doesn't exist\n");
  EXPECT_EQ(count(screen->edgebase), 3) << "the pass never creates edges";
  // The pass uses the edge flag as a mark and must leave it cleared, or a later pass would take
  // old marks for its own.
  for (ScrEdge *e = static_cast<ScrEdge *>(screen->edgebase.first); e; e = e->next) {
    EXPECT_EQ(e->flag, 0);
  }
}

TEST_F(ScreenGeometry, EdgeUnderThePointerWithinTwoPixels)
{
  bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  screen_area_divide(&win, screen, area, 'v', 0.5f); /* vertical edge at x 496 */
  struct Case {
    int x, y;
    bool found;
  } cases[] = {{498, 400, true},  {494, 400, true},  {499, 400, false}, {493, 400, false},
               {496, 0, true},    {496, 799, true},  {300, 2, true},    {300, 3, false}};
  // The cut at 496 is hit from 494 to 498 and missed at 493 and 499. Near the lower border y 2
  // still hits the side at y 0 and y 3 does not. At (496, 0) and (496, 799) the ends of the cut
  // count as well.
  for (const Case &c : cases) {
    ScrEdge *edge = screen_edge_find_at(screen, c.x, c.y);
    EXPECT_EQ(edge != nullptr, c.found) << c.x << ", " << c.y;
  }
  ScrEdge *cut = screen_edge_find_at(screen, 497, 400);
  ASSERT_NE(cut, nullptr);
  EXPECT_FALSE(screen_edge_is_horizontal(cut));
  // The ends are stored in address order, so v1 may be the upper or the lower one; on a vertical
  // edge both have the same x.
  EXPECT_EQ(cut->v1->vec[0], 496);
}

TEST_F(ScreenGeometry, ConnectedRunFollowsOneLineOnly)
{
  bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  ScrArea *upper = screen_area_divide(&win, screen, area, 'h', 0.5f);
  screen_area_divide(&win, screen, upper, 'v', 0.5f);
  // Cutting the upper area put a vertex at (496, 396), so the horizontal line is now two edges and
  // this is the right one.
  ScrEdge *middle = screen_edge_find_at(screen, 700, 396);
  ASSERT_NE(middle, nullptr);
  screen_edge_select_connected(screen, middle);
  std::set<std::pair<int, int>> marked;
  for (ScrVert *v = static_cast<ScrVert *>(screen->vertbase.first); v; v = v->next) {
    if (v->flag) {
      marked.insert({v->vec[0], v->vec[1]});
    }
  }
  // The run crosses to the left half but does not turn up the vertical edge at 496, so (496, 799)
  // stays unmarked.
  EXPECT_EQ(marked, (std::set<std::pair<int, int>>{{0, 396}, {496, 396}, {999, 396}}));
}

TEST_F(ScreenGeometry, FitScalesOnceToTheWindowBorder)
{
  bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  // The new layout ends at 999 and 799, so the first fit stretches it by one pixel each way; the
  // second call finds nothing to scale.
  screen_fit_to_window(screen, 1000, 800);
  EXPECT_EQ(area->v3->vec[0], 1000);
  EXPECT_EQ(area->v3->vec[1], 800);
  EXPECT_EQ(area->v1->vec[0], 0);
  screen_fit_to_window(screen, 1000, 800);
  EXPECT_EQ(area->v3->vec[0], 1000) << "a layout of the window's size stays";

  screen_fit_to_window(screen, 500, 400);
  EXPECT_EQ(area->v3->vec[0], 500);
  EXPECT_EQ(area->v3->vec[1], 400);
}

TEST_F(ScreenGeometry, FitGrowsAHeaderStripBackTo27Pixels)
{
  bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  screen_fit_to_window(screen, 1000, 800);
  // 0.99 of 800 is 792, which is clamped to 773 and leaves a strip of exactly 27 pixels.
  ScrArea *top = screen_area_divide(&win, screen, area, 'h', 0.99f);
  ASSERT_NE(top, nullptr);
  /* Squeeze the strip to 20 pixels by moving its lower edge run up. */
  top->v1->vec[1] = top->v4->vec[1] = short(top->v2->vec[1] - 20);
  // The layout already has the window's size, so only the height correction acts: the lower edge
  // went from 773 to 780 and comes back to 773.
  screen_fit_to_window(screen, 1000, 800);
  EXPECT_EQ(top->v2->vec[1] - top->v1->vec[1], 27);
  EXPECT_EQ(area->v2->vec[1], top->v1->vec[1]) << "the area below follows the moved edge";
}

TEST_F(ScreenGeometry, CloneCopiesTheLayoutUnlessMaximized)
{
  bScreen *screen = ED_screen_create(&win, nullptr, "Layout");
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  screen_test_space_add(area, 0);
  screen_test_region_add(area, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  screen_area_divide(&win, screen, area, 'v', 0.5f);

  bScreen *copy = ED_screen_clone(&win, screen);
  ASSERT_NE(copy, nullptr);
  EXPECT_STRNE(copy->id.name, screen->id.name) << "the main database makes the name unique";
  EXPECT_EQ(count(copy->areabase), 2);
  EXPECT_EQ(count(copy->vertbase), count(screen->vertbase));
  EXPECT_EQ(count(copy->edgebase), count(screen->edgebase));
  auto *ca = static_cast<ScrArea *>(copy->areabase.first);
  auto *sa = static_cast<ScrArea *>(screen->areabase.first);
  EXPECT_NE(ca->v1, sa->v1);
  EXPECT_EQ(ca->v3->vec[0], sa->v3->vec[0]);
  // Pointers differ between the copies, so matching corners are compared by their place in the
  // vertex lists.
  EXPECT_EQ(QVI_list_index_of(&copy->vertbase, ca->v3), QVI_list_index_of(&screen->vertbase, sa->v3));
  EXPECT_EQ(count(ca->regionbase), 1);
  EXPECT_NE(ca->regionbase.first, sa->regionbase.first);
  // While copying, newv leads from an old vertex to its copy. It must be null afterwards, or the
  // source would keep pointers into another screen.
  for (ScrVert *v = static_cast<ScrVert *>(screen->vertbase.first); v; v = v->next) {
    EXPECT_EQ(v->newv, nullptr);
  }

  // A screen that shows one maximized area is not copied.
  screen->full = 1;
  EXPECT_EQ(ED_screen_clone(&win, screen), nullptr);
}

} // namespace
