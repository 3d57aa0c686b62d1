/* Editing the layout with the mouse: when a corner drag becomes a gesture, where moved and
 * split edges land, cancelling, and joining and swapping areas. */

#include "ED_screen_area_ops.h"
#include "screen_test_fixture.h"

#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"

namespace
{

// Drives the area operators without an event loop: each test makes an operator with make(), fills
// its properties or builds events by hand, and calls the type's on_invoke, on_modal or on_exec
// directly. The context holds the fixture's window and the first area of a fresh screen, and
// results are read back from the vertices, the window's queue and the operator itself.
class AreaOps : public ScreenTest {
 protected:
  bScreen *screen = nullptr;
  wmEvent state = {};
  // Holds what make() created; TearDown releases these before the operator types they point to are
  // freed.
  std::vector<wmOperator *> ops;

  void SetUp() override
  {
    ScreenTest::SetUp();
    RNA_init();
    // The types must be registered before make() can look one up by name.
    ED_operatortypes_screen();
    screen = shown_screen("edit");
    // The window only borrows this member, so TearDown sets the pointer back to null before the
    // base class takes the window down.
    win.eventstate = &state;
    CTX_set_window(C, &win);
    CTX_set_area(C, first_area());
  }
  void TearDown() override
  {
    // Operators that were left running modal may still have handlers here; the list is emptied
    // before the operators are released.
    QVI_list_free_links(&win.modalhandlers);
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    ops.clear();
    // Frees events that operators queued, such as the corner gesture with its data.
    wm_window_events_release_all(&win);
    win.eventstate = nullptr;
    WM_operatortypes_free_all();
    RNA_shutdown();
    ScreenTest::TearDown();
  }
  ScrArea *first_area()
  {
    return static_cast<ScrArea *>(screen->areabase.first);
  }
  wmOperator *make(const char *idname)
  {
    wmOperator *op =
        wm_operator_instance_create(&wm, WM_operatortype_lookup_silent(idname), nullptr, nullptr);
    ops.push_back(op);
    return op;
  }
  static wmEvent event(int kind, int x, int y, int value = WM_EVENT_PRESS)
  {
    wmEvent e = {};
    e.kind = short(kind);
    e.state = short(value);
    e.win_x = short(x);
    e.win_y = short(y);
    return e;
  }
  /* Two areas side by side ('v', the edge at x) or one above the other ('h', the edge at y). */
  void two_areas(char dir, int at)
  {
    // The halfway split only creates the shared edge; its two vertices are then moved to the
    // wanted place. After 'h' the old area is the lower one, so the edge is its top side, v2 and
    // v3. After 'v' it is the right one, so the edge is its left side, v1 and v2. Both areas point
    // to the same vertices and follow together.
    ScrArea *area = first_area();
    ASSERT_NE(screen_area_divide(&win, screen, area, dir, 0.5f), nullptr);
    ScrVert *a = dir == 'h' ? area->v2 : area->v1;
    ScrVert *b = dir == 'h' ? area->v3 : area->v2;
    a->vec[dir == 'h' ? 1 : 0] = b->vec[dir == 'h' ? 1 : 0] = short(at);
    // Brings the areas' rectangles in line with the vertices that were just written.
    ED_screen_rebuild(&wm, &win);
  }
  // Finds an inner edge by the vertex where it meets the line at_other. Corners are skipped
  // because their coordinate is 0 or at least the window size minus 1. With a vertical edge at x
  // 104, the vertex (104, 0) answers 104 for at_other 0; -1 means that no inner edge ends there.
  int edge_coordinate(char dir, int at_other)
  {
    for (auto *v = static_cast<ScrVert *>(screen->vertbase.first); v; v = v->next) {
      const int other = dir == 'v' ? v->vec[1] : v->vec[0];
      const int mine = dir == 'v' ? v->vec[0] : v->vec[1];
      if (other == at_other && mine > 0 && mine < (dir == 'v' ? win.sizex - 1 : win.sizey - 1)) {
        return mine;
      }
    }
    return -1;
  }
  int queued_kind()
  {
    auto *e = static_cast<wmEvent *>(win.queue.last);
    return e ? e->kind : 0;
  }
};

TEST_F(AreaOps, ACornerDragBecomesAGestureAfterTwelvePixels)
{
  // The 12 pixel case has to come first: it expects an empty queue, and the 13 pixel case leaves
  // its gesture event there.
  for (const auto &[distance, gesture] : {std::pair{12, false}, std::pair{13, true}}) {
    ScrArea *area = first_area();
    const int x = area->totrct.xmin + 2, y = area->totrct.ymin + 2;
    state.win_x = short(x);
    state.win_y = short(y);
    wmOperator *op = make("SCREEN_OT_actionzone");
    wmEvent press = event(LEFTMOUSE, x, y);
    ASSERT_EQ(op->type->on_invoke(C, op, &press), OPERATOR_RUNNING_MODAL);
    // Straight up from the lower left corner, which is why the gesture is expected to be 'n'.
    wmEvent move = event(MOUSEMOVE, x, y + distance);
    EXPECT_EQ(op->type->on_modal(C, op, &move),
              gesture ? OPERATOR_FINISHED : OPERATOR_RUNNING_MODAL)
        << distance;
    if (gesture) {
      ASSERT_EQ(queued_kind(), EVT_ACTIONZONE_AREA);
      auto *sad = static_cast<sActionzoneData *>(static_cast<wmEvent *>(win.queue.last)->data);
      EXPECT_EQ(sad->gesture, 'n');
      EXPECT_EQ(sad->area_from, area);
      // 13 pixels up the pointer is still inside the only area, so source and target are the same.
      EXPECT_EQ(sad->area_to, area);
    } else {
      EXPECT_EQ(queued_kind(), 0);
      // Ends the drag that is still waiting before the next round makes another operator.
      wmEvent esc = event(ESC, x, y);
      EXPECT_EQ(op->type->on_modal(C, op, &esc), OPERATOR_CANCELLED);
    }
  }
}

TEST_F(AreaOps, PressOutsideAZonePassesThrough)
{
  ScrArea *area = first_area();
  wmOperator *op = make("SCREEN_OT_actionzone");
  // The centre is far from the corners, so the press is left for later handlers.
  wmEvent press = event(LEFTMOUSE, (area->totrct.xmin + area->totrct.xmax) / 2,
                        (area->totrct.ymin + area->totrct.ymax) / 2);
  EXPECT_EQ(op->type->on_invoke(C, op, &press), OPERATOR_PASS_THROUGH);
}

// One drag of an edge that starts at 100: its direction, the mouse distance and the coordinate
// where it must end.
struct EdgeMove {
  char dir;
  int delta;
  int end;
};

/* gtest would otherwise print the record's bytes, padding included. */
[[maybe_unused]] static void PrintTo(const EdgeMove &m, std::ostream *os)
{
  *os << m.dir << ' ' << m.delta << " -> " << m.end;
}

class MovedEdges : public AreaOps, public testing::WithParamInterface<EdgeMove> {};

TEST_P(MovedEdges, LandOnMultiplesOfFour)
{
  const EdgeMove &c = GetParam();
  two_areas(c.dir, 100);
  wmOperator *op = make("SCREEN_OT_area_move");
  // The point has to lie on the edge to pick it: (100, 400) for the vertical one, (500, 100) for
  // the horizontal one.
  RNA_int_set(op->ptr, "x", c.dir == 'v' ? 100 : 500);
  RNA_int_set(op->ptr, "y", c.dir == 'v' ? 400 : 100);
  RNA_int_set(op->ptr, "delta", c.delta);
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED);
  EXPECT_EQ(edge_coordinate(c.dir, 0), c.end);
}

// Vertical edges snap down: 100 + 7 = 107 gives 104 and 93 gives 92. Horizontal ones snap up: 105
// gives 108 and 95 gives 96. The last drag asks for 860 in a window 800 high and stops at 773,
// which leaves 27 pixels above the edge; this limit is not a multiple of four.
INSTANTIATE_TEST_SUITE_P(AreaOps, MovedEdges,
                         testing::Values(EdgeMove{'v', 7, 104}, EdgeMove{'h', 5, 108},
                                         EdgeMove{'v', -7, 92}, EdgeMove{'h', -5, 96},
                                         EdgeMove{'h', 760, 773}));

TEST_F(AreaOps, EdgeMovesStopAtTheAreaMinimum)
{
  two_areas('v', 100);
  wmOperator *op = make("SCREEN_OT_area_move");
  RNA_int_set(op->ptr, "x", 100);
  RNA_int_set(op->ptr, "y", 400);
  // Would put the edge at 10; it stops at 32, the least width left for the area on its left.
  RNA_int_set(op->ptr, "delta", -90);
  op->type->on_exec(C, op);
  EXPECT_EQ(edge_coordinate('v', 0), 32);
}

TEST_F(AreaOps, EscReturnsTheEdgeAndCtrlStepsByTen)
{
  two_areas('v', 100);
  wmOperator *op = make("SCREEN_OT_area_move");
  wmEvent press = event(LEFTMOUSE, 100, 400);
  ASSERT_EQ(op->type->on_invoke(C, op, &press), OPERATOR_RUNNING_MODAL);
  wmEvent move = event(MOUSEMOVE, 107, 400);
  op->type->on_modal(C, op, &move);
  EXPECT_EQ(edge_coordinate('v', 0), 104);
  wmEvent step = event(EVT_MODAL_MAP, 0, 0, KM_MODAL_STEP10);
  op->type->on_modal(C, op, &step);
  move = event(MOUSEMOVE, 127, 400);
  op->type->on_modal(C, op, &move);
  // The pointer is 27 away from the press, and with steps on this is cut to 20.
  EXPECT_EQ(RNA_int_get(op->ptr, "delta"), 20);
  wmEvent cancel = event(EVT_MODAL_MAP, 0, 0, KM_MODAL_CANCEL);
  EXPECT_EQ(op->type->on_modal(C, op, &cancel), OPERATOR_CANCELLED);
  EXPECT_EQ(edge_coordinate('v', 0), 100);
}

TEST_F(AreaOps, SplitAndJoinBack)
{
  ScrArea *area = first_area();
  wmOperator *split = make("SCREEN_OT_area_split");
  RNA_enum_set(split->ptr, "direction", 'v');
  RNA_float_set(split->ptr, "factor", 0.5f);
  EXPECT_EQ(split->type->on_exec(C, split), OPERATOR_FINISHED);
  ASSERT_EQ(count(screen->areabase), 2);
  // The join below takes its points from totrct, which must match the split first.
  ED_screen_rebuild(&wm, &win);

  // The new area may stand on either side of the old one in the list.
  ScrArea *other = area->next ? area->next : area->prev;
  wmOperator *join = make("SCREEN_OT_area_join");
  RNA_int_set(join->ptr, "x1", (area->totrct.xmin + area->totrct.xmax) / 2);
  RNA_int_set(join->ptr, "y1", (area->totrct.ymin + area->totrct.ymax) / 2);
  RNA_int_set(join->ptr, "x2", (other->totrct.xmin + other->totrct.xmax) / 2);
  RNA_int_set(join->ptr, "y2", (other->totrct.ymin + other->totrct.ymax) / 2);
  EXPECT_EQ(join->type->on_exec(C, join), OPERATOR_FINISHED);
  EXPECT_EQ(count(screen->areabase), 1);
}

TEST_F(AreaOps, TooSmallAreasRefuseToSplit)
{
  ScrArea *area = first_area();
  // Only the stored width changes, the vertices still span the window, so the refusal rests on
  // winx.
  area->winx = 63;
  wmOperator *split = make("SCREEN_OT_area_split");
  RNA_enum_set(split->ptr, "direction", 'v');
  EXPECT_EQ(split->type->on_exec(C, split), OPERATOR_CANCELLED);
  EXPECT_EQ(count(screen->areabase), 1);
}

TEST_F(AreaOps, AToolShelfDraggedUnder24PixelsHidesAndKeepsItsWidth)
{
  ScrArea *area = first_area();
  ARegion *shelf = screen_test_region_add(area, RGN_TYPE_TOOLS, RGN_ALIGN_LEFT);
  shelf->sizex = 120;
  ED_screen_rebuild(&wm, &win);
  // The zone and the gesture data live on the stack; the start event is passed by hand and never
  // queued, so the queue's clean-up does not touch them.
  ScrActionZone zone = {};
  zone.kind = AZONE_REGION;
  zone.owner_region = shelf;
  zone.side = 'r';
  sActionzoneData sad = {};
  sad.area_from = area;
  sad.zone = &zone;
  wmOperator *op = make("SCREEN_OT_region_scale");
  wmEvent start = event(EVT_ACTIONZONE_REGION, 120, 300);
  start.data = &sad;
  ASSERT_EQ(op->type->on_invoke(C, op, &start), OPERATOR_RUNNING_MODAL);

  struct Step {
    int x;
    int width;
    bool hidden;
  };
  // The drag starts at x 120 with a width of 120, so the width equals the pointer's x. At 20 the
  // result is under 24: the shelf hides and goes back to the 120 it started with, not to the 143
  // of the step before. Moving out to 60 in the same drag shows it again.
  for (const Step &s : {Step{100, 100, false}, Step{143, 143, false}, Step{20, 120, true},
                        Step{-50, 120, true}, Step{60, 60, false}}) {
    wmEvent move = event(MOUSEMOVE, s.x, 300);
    EXPECT_EQ(op->type->on_modal(C, op, &move), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(shelf->sizex, s.width) << s.x;
    EXPECT_EQ(bool(shelf->flag & RGN_FLAG_HIDDEN), s.hidden) << s.x;
  }
  wmEvent release = event(LEFTMOUSE, 60, 300, WM_EVENT_RELEASE);
  EXPECT_EQ(op->type->on_modal(C, op, &release), OPERATOR_FINISHED);
  // The drag's own data must be gone once the operator has finished.
  EXPECT_EQ(op->customdata, nullptr);
}

TEST_F(AreaOps, RegionScaleOnlyFromAZone)
{
  wmOperator *op = make("SCREEN_OT_region_scale");
  // A plain mouse press carries no zone, so the operator must refuse and say why in its reports.
  wmEvent press = event(LEFTMOUSE, 10, 10);
  EXPECT_EQ(op->type->on_invoke(C, op, &press), OPERATOR_CANCELLED);
  ASSERT_NE(op->reports, nullptr);
  ASSERT_NE(op->reports->list.first, nullptr);
  EXPECT_STREQ(static_cast<Report *>(op->reports->list.first)->message,
               "Can only scale region size from an action zone");
}

} // namespace
