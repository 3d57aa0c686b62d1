/* Gestures driven by synthetic events: tweak directions and endings, box, circle, lasso and
 * straight-line modal callbacks with the properties they fill, and the gesture modal keymaps. */

#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "QKE_context.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "rect_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include "wm_test_events.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

namespace
{

/* What the test operators' exec saw. */
struct ExecCall {
  // Values stand in the order of the name list given to exec_record, so an expected list has to
  // follow the same order.
  std::vector<int> values;
};
// One entry for each recorded exec. SetUp empties it, so its size tells how often a gesture has
// run its operator.
std::vector<ExecCall> g_calls;

// The axes come in pairs: a recorded {20, 80, 80, 110, mode} reads as x from 20 to 80 and y from
// 80 to 110.
const char *const kBorderProps[] = {"xmin", "xmax", "ymin", "ymax", "gesture_mode"};
// gesture_mode is left out although the circle operator has it; the circle test reads it from the
// operator instead.
const char *const kCircleProps[] = {"x", "y", "radius"};
const char *const kLineProps[] = {"xstart", "ystart", "xend", "yend"};

// Reads the named integer properties at the moment of the call and keeps them in g_calls, since
// the operator changes again with the next event. N is deduced from the array, so there is no
// separate count to keep in step with a list.
template <size_t N> int exec_record(wmOperator *op, const char *const (&names)[N])
{
  ExecCall call;
  for (const char *name : names) {
    call.values.push_back(RNA_int_get(op->ptr, name));
  }
  g_calls.push_back(call);
  return OPERATOR_FINISHED;
}

// on_exec is a plain function pointer with no place for a name list, so each operator kind has a
// small wrapper that fixes its list.
int exec_border(bContext *, wmOperator *op)
{
  return exec_record(op, kBorderProps);
}
int exec_circle(bContext *, wmOperator *op)
{
  return exec_record(op, kCircleProps);
}
int exec_line(bContext *, wmOperator *op)
{
  return exec_record(op, kLineProps);
}

// One path for each exec, flattened to x, y, x, y: a path of n points gives 2n floats.
std::vector<std::vector<float>> g_lasso_paths;
int exec_lasso(bContext *, wmOperator *op)
{
  std::vector<float> path;
  CollectionIterator iter;
  RNA_collection_begin(op->ptr, "path", &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    float loc[2];
    RNA_float_get_array(&iter.ptr, "loc", loc);
    path.push_back(loc[0]);
    path.push_back(loc[1]);
  }
  // Pairs with the begin above and runs for an empty path too, where the loop body is never
  // entered.
  RNA_property_collection_finish(&iter);
  g_lasso_paths.push_back(path);
  return OPERATOR_FINISHED;
}

void define_border(wmOperatorType *ot)
{
  ot->ui_name = "Border";
  ot->idname = "TEST_OT_border";
  ot->on_exec = exec_border;
  WM_op_props_define_border_gesture(ot, true);
}

void define_circle(wmOperatorType *ot)
{
  ot->ui_name = "Circle";
  ot->idname = "TEST_OT_circle";
  ot->on_exec = exec_circle;
  // The name list that exec_circle reads also defines the properties, so the two cannot drift
  // apart. The full int range keeps values written by the gesture from being clipped.
  for (const char *name : kCircleProps) {
    RNA_def_int_prop(ot->props_struct, name, 0, INT_MIN, INT_MAX, name, "", INT_MIN, INT_MAX);
  }
  RNA_def_int_prop(ot->props_struct, "gesture_mode", 0, INT_MIN, INT_MAX, "Gesture Mode", "",
                   INT_MIN, INT_MAX);
}

void define_line(wmOperatorType *ot)
{
  ot->ui_name = "Line";
  ot->idname = "TEST_OT_line";
  ot->on_exec = exec_line;
  // With 0 the operator gets no "cursor" property, which the test of the property sets checks.
  WM_op_props_define_straight_line(ot, 0);
}

void define_line_with_cursor(wmOperatorType *ot)
{
  ot->ui_name = "Line With Cursor";
  ot->idname = "TEST_OT_line_cursor";
  ot->on_exec = exec_line;
  // The 9 becomes the default of the "cursor" property, which the cursor test reads back before it
  // starts the gesture.
  WM_op_props_define_straight_line(ot, 9);
}

void define_lasso(wmOperatorType *ot)
{
  ot->ui_name = "Lasso";
  ot->idname = "TEST_OT_lasso";
  ot->on_exec = exec_lasso;
  // The type of one path point. It has to exist before the collection below can name it as its
  // item type.
  StructRNA *item = RNA_def_struct(&QUORVIX_RNA, "OperatorMousePath", "OperatorProperties");
  item->idproperties = WM_operator_properties_struct_base()->idproperties;
  RNA_def_float_xyz_prop(item, "loc", 2, nullptr, -FLT_MAX, FLT_MAX, "Location", "", -FLT_MAX,
                         FLT_MAX);
  RNA_def_collection_runtime_prop(ot->props_struct, "path", item, "Path", "");
}

/* One window with one region whose sub-window starts at (40, 30). */
struct Gestures : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  wmWindow *win = nullptr;

  void SetUp() override
  {
    // Comes before the registrations, because the define functions above add properties to RNA
    // structs.
    RNA_init();
    g_calls.clear();
    g_lasso_paths.clear();
    for (auto define :
         {define_border, define_circle, define_line, define_line_with_cursor, define_lasso}) {
      WM_operatortype_register(define);
    }
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    // The context must already name the manager, as it is the only argument here; the window ends
    // up in wm.windows, from where TearDown unlinks it.
    win = wm_window_create(C);
    win->sizex = 320;
    win->sizey = 240;
    win->screen = &screen;
    // Allocated rather than a fixture member, because this window is released as a whole by
    // wm_window_release.
    win->eventstate = MEM_calloc_struct<wmEvent>("window event state");
    // In the order xmin, xmax, ymin, ymax, with both ends included: 160 by 120 pixels. Expected
    // gesture values are relative to this corner, so the window point (140, 130) is (100, 100) in
    // the region.
    region.winrct = {40, 199, 30, 149};
    auto *swin = MEM_calloc_struct<wmSubWindow>("swinopen");
    // The sub-window is tied to the region only by number: sub_id here and region.swinid below
    // must both be 2.
    swin->sub_id = 2;
    swin->win_rect = region.winrct;
    QVI_list_push_back(&win->subwindows, swin);
    region.swinid = 2;
    QVI_list_push_back(&area.regionbase, &region);
    CTX_set_window(C, win);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    // Takes down in the reverse order of SetUp: the window goes while the context it is released
    // with still exists, and the operator types go before RNA, whose structs they use.
    QVI_list_unlink(&wm.windows, win);
    wm_window_release(C, &wm, win);
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }

  // Creates the operator without starting it, so that a test can call the gesture's start and step
  // functions itself, one event at a time.
  wmOperator *operator_make(const char *idname)
  {
    return wm_operator_instance_create(&wm, WM_operatortype_lookup_silent(idname), nullptr,
                                       nullptr);
  }
  // x and y are window coordinates; the gestures turn them into region coordinates by taking off
  // 40 and 30.
  static wmEvent event(int kind, int state, int x, int y)
  {
    return wm_test_event(kind, state, x, y);
  }
  static wmEvent move(int x, int y)
  {
    return event(MOUSEMOVE, 0, x, y);
  }
  // Stands for an event already translated by a modal keymap, with the modal value in its state.
  // The position is 0, 0 and does not disturb a shape: the box test ends with such an event and
  // still gets the corner from its last move.
  static wmEvent modal(int value)
  {
    return event(EVT_MODAL_MAP, value, 0, 0);
  }
  // Flattens the queue to kind, state, kind, state, so one comparison checks number, order and
  // content. The events stay queued.
  std::vector<int> queued_kinds_and_values()
  {
    std::vector<int> out;
    for (auto *e = static_cast<wmEvent *>(win->queue.first); e; e = e->next) {
      out.push_back(e->kind);
      out.push_back(e->state);
    }
    return out;
  }
};

TEST_F(Gestures, TweakDirectionFromTheDragPastTenPixels)
{
  struct Case {
    // dx and dy are measured from the press; direction 0 means that the drag is still too short.
    int dx, dy, direction;
  };
  // The limit itself does not count: 10 along one axis is too short and 11 is enough. The axes are
  // taken together, since 8, 8 starts a tweak although neither reaches ten.
  const Case cases[] = {
      {10, 0, 0},   {5, -5, 0},  {11, 0, EVT_GESTURE_E},   {8, 8, EVT_GESTURE_NE},
      {0, 11, EVT_GESTURE_N},    {-8, 8, EVT_GESTURE_NW},  {-11, 0, EVT_GESTURE_W},
      {-8, -8, EVT_GESTURE_SW},  {0, -11, EVT_GESTURE_S},  {8, -8, EVT_GESTURE_SE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "drag " << c.dx << ", " << c.dy);
    wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 100, 100);
    // The last argument is the handlers' result for the event; 0 means that nobody has handled it.
    WM_tweak_follow_event(C, win, &press, 0);
    ASSERT_NE(win->tweak, nullptr);
    wmEvent drag = move(100 + c.dx, 100 + c.dy);
    WM_tweak_follow_event(C, win, &drag, 0);
    if (c.direction) {
      EXPECT_EQ(queued_kinds_and_values(), (std::vector<int>{EVT_TWEAK_L, c.direction}));
      // Once the tweak event is queued the pending tweak is gone, so further moves of the same
      // drag cannot queue a second one.
      EXPECT_EQ(win->tweak, nullptr);
    } else {
      EXPECT_TRUE(win->queue.first == nullptr);
      // A drag that stays too short leaves the tweak pending; it must go before the next case
      // presses again.
      wm_gestures_free(win);
    }
    wm_window_events_release_all(win);
    EXPECT_TRUE(win->gesture.first == nullptr);
  }
}

TEST_F(Gestures, TweakEventNamesTheButtonThatStartedIt)
{
  const int starts[][2] = {{LEFTMOUSE, EVT_TWEAK_L}, {MIDDLEMOUSE, EVT_TWEAK_M},
                           {RIGHTMOUSE, EVT_TWEAK_R}};
  for (const auto &start : starts) {
    wmEvent press = event(start[0], WM_EVENT_PRESS, 50, 50);
    WM_tweak_follow_event(C, win, &press, 0);
    // Twenty pixels straight up, clearly past the limit, so the direction is north for all three
    // buttons and only the event kind differs.
    wmEvent drag = move(50, 70);
    WM_tweak_follow_event(C, win, &drag, 0);
    EXPECT_EQ(queued_kinds_and_values(), (std::vector<int>{start[1], EVT_GESTURE_N}));
    wm_window_events_release_all(win);
  }
}

TEST_F(Gestures, ATweakIsHandledBeforeTheReleaseQueuedBehindItsDrag)
{
  /* A busy machine queues the whole drag and the release before any of it is handled: the
   * release must not come first and be taken for the end of a click. */
  wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 100, 100);
  WM_tweak_follow_event(C, win, &press, 0);
  wmEvent drag = move(130, 100);
  // Set on the drag alone and not in the window state, so the tweak can have it only from the drag
  // event.
  drag.ctrl_key = 1;
  WM_event_queue_append(win, &drag);
  wmEvent release = event(LEFTMOUSE, WM_EVENT_RELEASE, 130, 100);
  WM_event_queue_append(win, &release);
  win->eventstate->win_x = 180; /* the end of the batch */
  win->eventstate->win_y = 100;
  // The drag being followed is itself the head of the queue, so the tweak has to be put right
  // behind it. Appended at the end it would come after the release.
  WM_tweak_follow_event(C, win, static_cast<wmEvent *>(win->queue.first), 0);
  EXPECT_EQ(queued_kinds_and_values(), (std::vector<int>{MOUSEMOVE, 0, EVT_TWEAK_L, EVT_GESTURE_E,
                                                         LEFTMOUSE, WM_EVENT_RELEASE}));
  // Second in the queue, between the move and the release.
  const auto *tweak = static_cast<const wmEvent *>(win->queue.first)->next;
  ASSERT_NE(tweak, nullptr);
  EXPECT_EQ(tweak->win_x, 130) << "where the drag crossed the threshold";
  EXPECT_EQ(tweak->ctrl_key, 1) << "with what was held then";
  wm_window_events_release_all(win);
}

/* What ends a pending tweak, and what the ending event becomes. */
TEST_F(Gestures, TweakEndings)
{
  struct Case {
    const char *what;
    wmEvent event;
    // The handler result passed along with the event. WM_HANDLER_BREAK marks one that a handler
    // has used.
    int result;
    bool ends;
    // The state the event must show after the call. Only the repeated press of the tweak's own
    // button is changed, from press to release; the other events keep theirs.
    int state_after;
  };
  const Case cases[] = {
      {"release of its button", event(LEFTMOUSE, WM_EVENT_RELEASE, 50, 50), 0, true,
       WM_EVENT_RELEASE},
      {"press of its button again", event(LEFTMOUSE, WM_EVENT_PRESS, 50, 50), 0, true,
       WM_EVENT_RELEASE},
      {"handled event", event(A, WM_EVENT_PRESS, 50, 50), WM_HANDLER_BREAK, true,
       WM_EVENT_PRESS},
      {"key", event(A, WM_EVENT_PRESS, 50, 50), 0, true, WM_EVENT_PRESS},
      {"other button", event(RIGHTMOUSE, WM_EVENT_PRESS, 50, 50), 0, true, WM_EVENT_PRESS},
      {"timer", event(TIMER, 0, 50, 50), 0, false, 0},
      {"job timer", event(WM_TIMER_JOBS, 0, 50, 50), 0, false, 0},
      {"short move", move(53, 53), 0, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 50, 50);
    WM_tweak_follow_event(C, win, &press, 0);
    // A working copy, because following the tweak may change the event's state while the table is
    // const.
    wmEvent e = c.event;
    WM_tweak_follow_event(C, win, &e, c.result);
    EXPECT_EQ(win->tweak == nullptr, c.ends);
    EXPECT_EQ(e.state, c.state_after);
    EXPECT_TRUE(win->queue.first == nullptr);
    // Needed for the timers and the short move, which leave their tweak pending; otherwise it
    // would run into the next case.
    wm_gestures_free(win);
  }
}

TEST_F(Gestures, NoTweakStartsOutsideARegionOrFromAKey)
{
  // The region is still set here, so it is the key alone that starts nothing.
  wmEvent key = event(A, WM_EVENT_PRESS, 50, 50);
  WM_tweak_follow_event(C, win, &key, 0);
  EXPECT_EQ(win->tweak, nullptr);
  // The same left press starts a tweak in the tests above; here only the region is missing.
  CTX_set_region(C, nullptr);
  wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 50, 50);
  WM_tweak_follow_event(C, win, &press, 0);
  EXPECT_EQ(win->tweak, nullptr);
}

TEST_F(Gestures, BoxDrawnInTheRegionFillsTheOperatorAndRuns)
{
  wmOperator *op = operator_make("TEST_OT_border");
  // (140, 130) in the window is (100, 100) in the region.
  wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 140, 130);
  ASSERT_EQ(WM_gesture_box_invoke(C, op, &press), OPERATOR_RUNNING_MODAL);
  auto *gesture = static_cast<wmGesture *>(op->customdata);
  ASSERT_NE(gesture, nullptr);
  // A button press starts with a cross that waits for its begin event; started from a tweak, as in
  // the next test, the gesture is a box at once.
  EXPECT_EQ(gesture->type, WM_GESTURE_CROSS_RECT);
  EXPECT_EQ(screen.do_draw_gesture, 1);
  ASSERT_NE(win->modalhandlers.first, nullptr);
  EXPECT_EQ(static_cast<wmHandlerEntry *>(win->modalhandlers.first)->run_operator, op);

  /* Before it begins the cross moves with the pointer. */
  wmEvent m = move(120, 110);
  WM_gesture_box_modal(C, op, &m);
  const rcti *rect = static_cast<const rcti *>(gesture->customdata);
  // 120 - 40 and 110 - 30. The corner has left the place of the press, which a box already begun
  // would have kept.
  EXPECT_EQ(rect->xmin, 80);
  EXPECT_EQ(rect->ymin, 80);
  // Fixes the first corner at (80, 80); the moves after it change only the opposite one.
  wmEvent begin = modal(GESTURE_MODAL_BEGIN);
  WM_gesture_box_modal(C, op, &begin);
  // (60, 140) is (20, 110) in the region, to the left of the first corner. The operator still gets
  // its ends in order, 20 before 80 in x and 80 before 110 in y.
  m = move(60, 140);
  WM_gesture_box_modal(C, op, &m);
  wmEvent select = modal(GESTURE_MODAL_SELECT);
  EXPECT_EQ(WM_gesture_box_modal(C, op, &select), OPERATOR_FINISHED);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].values, (std::vector<int>{20, 80, 80, 110, GESTURE_MODAL_SELECT}));
  // The gesture is gone by now, so gesture and rect from above must not be used any more.
  EXPECT_EQ(op->customdata, nullptr);
  EXPECT_TRUE(win->gesture.first == nullptr);
}

TEST_F(Gestures, BoxWithoutWidthOrHeightIsCancelled)
{
  /* From (140, 130): straight up, straight right, nowhere. */
  const int ends[][2] = {{140, 160}, {180, 130}, {140, 130}};
  for (const auto &end : ends) {
    wmOperator *op = operator_make("TEST_OT_border");
    // A tweak fixes the first corner at once, so no begin event is needed before the move.
    wmEvent tweak = event(EVT_TWEAK_L, EVT_GESTURE_E, 140, 130);
    WM_gesture_box_invoke(C, op, &tweak);
    EXPECT_EQ(static_cast<wmGesture *>(op->customdata)->type, WM_GESTURE_RECT);
    wmEvent m = move(end[0], end[1]);
    WM_gesture_box_modal(C, op, &m);
    wmEvent select = modal(GESTURE_MODAL_DESELECT);
    EXPECT_EQ(WM_gesture_box_modal(C, op, &select), OPERATOR_CANCELLED);
    EXPECT_TRUE(win->gesture.first == nullptr);
  }
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Gestures, CircleResizesAndAppliesOnceBegun)
{
  // The last radius outlives the operator that set it, so it is given a known value here and does
  // not depend on circles drawn earlier.
  wm_gesture_circle_last_radius_set(3);
  wmOperator *op = operator_make("TEST_OT_circle");
  wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 100, 100);
  ASSERT_EQ(WM_gesture_circle_start(C, op, &press), OPERATOR_RUNNING_MODAL);
  // A circle is kept in a rectangle whose xmax holds the radius. The pointer goes into the
  // gesture's own data, so the loop below sees each change without fetching it again.
  const rcti *rect = static_cast<const rcti *>(static_cast<wmGesture *>(op->customdata)->customdata);
  EXPECT_EQ(rect->xmax, 3) << "a new circle takes the last radius";

  struct Step {
    int value, radius;
  };
  /* 3 shrinks to 1 and never below 1; growing adds radius/10 + 2. */
  const Step steps[] = {{GESTURE_MODAL_CIRCLE_SUB, 1}, {GESTURE_MODAL_CIRCLE_SUB, 1},
                        {GESTURE_MODAL_CIRCLE_ADD, 3}, {GESTURE_MODAL_CIRCLE_ADD, 5}};
  // The division is on integers: from 1, 1 / 10 + 2 adds 2 and gives 3; from 3 it adds 2 again and
  // gives 5.
  for (const Step &s : steps) {
    wmEvent e = modal(s.value);
    WM_gesture_circle_step(C, op, &e);
    EXPECT_EQ(rect->xmax, s.radius);
  }
  // (60, 50) is (20, 20) in the region. The centre moves there, although nothing is applied yet.
  wmEvent m = move(60, 50);
  WM_gesture_circle_step(C, op, &m);
  EXPECT_TRUE(g_calls.empty()) << "moves apply only once begun";
  // Applies at once at the current centre, which is the first recorded call, and makes the
  // following moves apply as well.
  wmEvent select = modal(GESTURE_MODAL_SELECT);
  WM_gesture_circle_step(C, op, &select);
  // Gives the second call, with x at 70 - 40 = 30.
  m = move(70, 50);
  WM_gesture_circle_step(C, op, &m);
  // Stops the applying but not the gesture: the move to 80 after it adds no call, and the operator
  // still answers to the confirm below.
  wmEvent nop = modal(GESTURE_MODAL_NOP);
  WM_gesture_circle_step(C, op, &nop);
  m = move(80, 50);
  WM_gesture_circle_step(C, op, &m);
  ASSERT_EQ(g_calls.size(), 2u) << "no applying while the mode is no-operation";
  EXPECT_EQ(g_calls[0].values, (std::vector<int>{20, 20, 5}));
  EXPECT_EQ(g_calls[1].values, (std::vector<int>{30, 20, 5}));
  EXPECT_EQ(RNA_int_get(op->ptr, "gesture_mode"), GESTURE_MODAL_NOP);
  // The radius reached here is remembered, so the next circle would start with 5.
  EXPECT_EQ(wm_gesture_circle_last_radius(), 5);
  wmEvent confirm = modal(GESTURE_MODAL_CONFIRM);
  EXPECT_EQ(WM_gesture_circle_step(C, op, &confirm), OPERATOR_FINISHED);
  EXPECT_TRUE(win->gesture.first == nullptr);
}

TEST_F(Gestures, LassoCollectsItsPathAndGrowsOnce)
{
  wmOperator *op = operator_make("TEST_OT_lasso");
  // The press is the first point of the path, (1, 1) in the region.
  wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 41, 31);
  ASSERT_EQ(WM_gesture_lasso_start(C, op, &press), OPERATOR_RUNNING_MODAL);
  testing::internal::CaptureStdout();
  // 1999 moves after the press make 2000 points. The last one, i = 1999, lies at 1999 % 100 = 99
  // and 1999 / 100 = 19, the pair checked at the end of the path.
  for (int i = 1; i < 2000; i++) {
    wmEvent m = move(40 + i % 100, 30 + i / 100);
    WM_gesture_lasso_step(C, op, &m);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "realloc\n");
  const wmGesture *gesture = static_cast<const wmGesture *>(op->customdata);
  EXPECT_EQ(gesture->points, 2000);
  // The room grows by one step when the first is full. This relies on 2000 points being more than
  // one step holds and no more than two.
  EXPECT_EQ(gesture->size, 2 * WM_LASSO_POINTS_STEP);
  // A key that the lasso has no use for neither ends it nor adds a point.
  wmEvent key = event(A, WM_EVENT_PRESS, 0, 0);
  EXPECT_EQ(WM_gesture_lasso_step(C, op, &key), OPERATOR_RUNNING_MODAL);
  // The lasso was begun with the left button, yet the release of the middle one ends it as well.
  wmEvent release = event(MIDDLEMOUSE, WM_EVENT_RELEASE, 0, 0);
  EXPECT_EQ(WM_gesture_lasso_step(C, op, &release), OPERATOR_FINISHED);
  ASSERT_EQ(g_lasso_paths.size(), 1u);
  const std::vector<float> &path = g_lasso_paths[0];
  // Two floats for each of the 2000 points.
  ASSERT_EQ(path.size(), 4000u);
  EXPECT_EQ(path[0], 1.0f);
  EXPECT_EQ(path[1], 1.0f);
  EXPECT_EQ(path[3998], 99.0f);
  EXPECT_EQ(path[3999], 19.0f);
  EXPECT_TRUE(win->gesture.first == nullptr);
}

TEST_F(Gestures, LassoEscapeRunsNothing)
{
  wmOperator *op = operator_make("TEST_OT_lasso");
  wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 41, 31);
  // The variant drawn with lines shares its step function with the lasso; only the start and the
  // gesture type differ.
  WM_gesture_lines_start(C, op, &press);
  EXPECT_EQ(static_cast<wmGesture *>(op->customdata)->type, WM_GESTURE_LINES);
  wmEvent esc = event(ESC, WM_EVENT_PRESS, 0, 0);
  EXPECT_EQ(WM_gesture_lasso_step(C, op, &esc), OPERATOR_CANCELLED);
  EXPECT_TRUE(g_lasso_paths.empty());
  EXPECT_TRUE(win->gesture.first == nullptr);
}

TEST_F(Gestures, StraightLineAppliesLiveAndNeedsLength)
{
  wmOperator *op = operator_make("TEST_OT_line");
  wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 50, 40);
  ASSERT_EQ(WM_gesture_line_start(C, op, &press), OPERATOR_RUNNING_MODAL);
  // (60, 50) is (20, 20) in the region. Before the begin event it moves both ends, so this and not
  // the press becomes the start of the line.
  wmEvent m = move(60, 50);
  WM_gesture_line_step(C, op, &m);
  EXPECT_TRUE(g_calls.empty()) << "both ends follow the pointer until begun";
  wmEvent begin = modal(GESTURE_MODAL_BEGIN);
  WM_gesture_line_step(C, op, &begin);
  // (90, 70) is (50, 40), the free end. The operator runs already on this move, before the line is
  // confirmed.
  m = move(90, 70);
  WM_gesture_line_step(C, op, &m);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].values, (std::vector<int>{20, 20, 50, 40}));
  wmEvent select = modal(GESTURE_MODAL_SELECT);
  EXPECT_EQ(WM_gesture_line_step(C, op, &select), OPERATOR_FINISHED);

  wmOperator *again = operator_make("TEST_OT_line");
  WM_gesture_line_start(C, again, &press);
  // Begun without a move, so both ends still lie on the same point and the select is cancelled.
  WM_gesture_line_step(C, again, &begin);
  EXPECT_EQ(WM_gesture_line_step(C, again, &select), OPERATOR_CANCELLED);
  // One call from the move and one from the select that finished the first line; the line without
  // length added none.
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_TRUE(win->gesture.first == nullptr);
}

TEST_F(Gestures, CancelEndsEveryModalGesture)
{
  struct Case {
    const char *idname;
    // Start and step have the same signature for every gesture in the table, so one loop can drive
    // them through pointers.
    int (*start)(bContext *, wmOperator *, const wmEvent *);
    int (*step)(bContext *, wmOperator *, const wmEvent *);
    // What the step returns on cancel. The circle answers finished where the box and the line
    // answer cancelled, so the value is kept for each row.
    int answer;
  };
  const Case cases[] = {
      {"TEST_OT_border", WM_gesture_box_invoke, WM_gesture_box_modal, OPERATOR_CANCELLED},
      {"TEST_OT_line", WM_gesture_line_start, WM_gesture_line_step, OPERATOR_CANCELLED},
      {"TEST_OT_circle", WM_gesture_circle_start, WM_gesture_circle_step, OPERATOR_FINISHED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idname);
    wmOperator *op = operator_make(c.idname);
    wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 50, 40);
    c.start(C, op, &press);
    wmEvent other = event(A, WM_EVENT_PRESS, 0, 0);
    // A key that is no modal event must leave the gesture running; otherwise the cancel below
    // would not be what ends it.
    EXPECT_EQ(c.step(C, op, &other), OPERATOR_RUNNING_MODAL);
    wmEvent cancel = modal(GESTURE_MODAL_CANCEL);
    EXPECT_EQ(c.step(C, op, &cancel), c.answer);
    EXPECT_TRUE(win->gesture.first == nullptr);
  }
  EXPECT_TRUE(g_calls.empty());
}

/* An operator with a "cursor" property shows that cursor while its gesture runs. */
TEST_F(Gestures, ModalCursorFollowsTheCursorPropertyAndIsRestored)
{
  // Any value other than the operator's 9 would do; it has to come back when the gesture ends.
  win->cursor = 2;
  // Both ways out are tried, as each has to restore the cursor.
  for (const int answer : {GESTURE_MODAL_SELECT, GESTURE_MODAL_CANCEL}) {
    SCOPED_TRACE(answer);
    wmOperator *op = operator_make("TEST_OT_line_cursor");
    EXPECT_EQ(RNA_int_get(op->ptr, "cursor"), 9);
    wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 50, 40);
    WM_gesture_line_start(C, op, &press);
    EXPECT_EQ(win->cursor, 9);
    wmEvent end = modal(answer);
    WM_gesture_line_step(C, op, &end);
    EXPECT_EQ(win->cursor, 2);
    // Nothing may be left remembered after the restore, so the second round begins in the same
    // state as the first.
    EXPECT_EQ(win->lastcursor, 0);
  }
}

TEST_F(Gestures, PropertySetsOfBorderAndStraightLineOperators)
{
  PointerRNA ptr;
  WM_op_properties_pointer_make(&ptr, "TEST_OT_border");
  // The properties are freshly made from the operator's name, so this reads the default.
  EXPECT_EQ(RNA_boolean_get(&ptr, "extend"), 1);
  for (const char *name : kBorderProps) {
    EXPECT_NE(RNA_struct_lookup_property(&ptr, name), nullptr) << name;
  }
  WM_op_properties_pointer_make(&ptr, "TEST_OT_line");
  for (const char *name : kLineProps) {
    EXPECT_NE(RNA_struct_lookup_property(&ptr, name), nullptr) << name;
  }
  EXPECT_EQ(RNA_struct_lookup_property(&ptr, "cursor"), nullptr);
}

/* ---------------------------------------------------------------------- */

void define_named(wmOperatorType *ot, void *name)
{
  ot->ui_name = "Named";
  // Only the pointer is kept, so the name has to live as long as the operator type; the tests pass
  // string literals.
  ot->idname = static_cast<const char *>(name);
}

// Builds the modal keymaps in a key configuration of its own, without a window or a context. A
// test first calls wm_gesture_keymaps and then either looks at the operator types or uses
// modal_value to match events against the items.
struct GestureKeymaps : testing::Test {
  wmWindowManager wm = {};
  wmKeyConfig *conf = nullptr;
  void SetUp() override
  {
    RNA_init();
    conf = WM_keyconfig_create(&wm, "Quorvix");
  }
  void TearDown() override
  {
    // Unlinked before it is destroyed, so that the manager's list does not point to a freed
    // configuration.
    QVI_list_unlink(&wm.keyconfigs, conf);
    WM_keyconfig_destroy(conf);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }
  /* The modal value an event maps to, 0 when none. */
  int modal_value(const char *keymap, int type, int val, bool shift)
  {
    // The keymap has to exist at this point, so wm_gesture_keymaps is called before this helper.
    wmKeyMap *km = WM_modal_keymap_find_by_name(conf, keymap);
    wmEvent e = {};
    e.kind = short(type);
    e.state = short(val);
    e.shift_key = shift ? 1 : 0;
    int value = 0;
    // Goes through all items instead of stopping at the first match, so with several matches the
    // last one counts.
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      if (wm_keymap_item_matches(kmi, &e)) {
        value = kmi->propvalue;
      }
    }
    return value;
  }
};

TEST_F(GestureKeymaps, ZoomBorderOperatorsEndWithTheZoomKeymap)
{
  static const char *names[] = {"VIEW3D_OT_zoom_border", "VIEW3D_OT_select_border",
                                "VIEW3D_OT_select_circle", "IMAGE_OT_sample_line"};
  for (const char *name : names) {
    // The registration passes its data as a plain void pointer, hence the cast; define_named only
    // reads the name.
    WM_operatortype_register_with_data(define_named, const_cast<char *>(name));
  }
  testing::internal::CaptureStdout();
  wm_gesture_keymaps(conf);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "")
      << "operators of editors that are not there are skipped quietly";
  const char *expected[] = {"Gesture Zoom Border", "Gesture Border", "View3D Gesture Circle",
                            "Gesture Straight Line"};
  // Names and expected keymaps pair by index. The first pair matters most: the zoom operator must
  // end with the zoom keymap, not with the plain border one.
  for (int i = 0; i < 4; i++) {
    wmOperatorType *ot = WM_operatortype_lookup_silent(names[i]);
    ASSERT_NE(ot->modal_keymap, nullptr) << names[i];
    EXPECT_STREQ(ot->modal_keymap->idname, expected[i]);
    EXPECT_TRUE(ot->modal_keymap->flag & KEYMAP_MODAL);
  }
}

TEST_F(GestureKeymaps, EventsMapToModalValues)
{
  // No editor operators are registered in this test. The output is caught only to keep it out of
  // the log and is not checked.
  testing::internal::CaptureStdout();
  wm_gesture_keymaps(conf);
  testing::internal::GetCapturedStdout();
  struct Case {
    const char *keymap;
    int type, val;
    bool shift;
    // 0 stands for an event that matches no item, such as a left press with shift in the border
    // keymap.
    int value;
  };
  const Case cases[] = {
      {"Gesture Border", ESC, WM_EVENT_PRESS, true, GESTURE_MODAL_CANCEL},
      {"Gesture Border", RIGHTMOUSE, WM_EVENT_RELEASE, false, GESTURE_MODAL_CANCEL},
      {"Gesture Border", LEFTMOUSE, WM_EVENT_PRESS, false, GESTURE_MODAL_BEGIN},
      {"Gesture Border", LEFTMOUSE, WM_EVENT_PRESS, true, 0},
      {"Gesture Border", LEFTMOUSE, WM_EVENT_RELEASE, true, GESTURE_MODAL_SELECT},
      {"Gesture Border", MIDDLEMOUSE, WM_EVENT_RELEASE, false, GESTURE_MODAL_DESELECT},
      {"Gesture Zoom Border", LEFTMOUSE, WM_EVENT_RELEASE, false, GESTURE_MODAL_IN},
      {"Gesture Zoom Border", MIDDLEMOUSE, WM_EVENT_RELEASE, false, GESTURE_MODAL_OUT},
      {"View3D Gesture Circle", WHEELUPMOUSE, WM_EVENT_PRESS, false, GESTURE_MODAL_CIRCLE_SUB},
      {"View3D Gesture Circle", NUMPAD_PLUS, WM_EVENT_PRESS, false, GESTURE_MODAL_CIRCLE_ADD},
      {"View3D Gesture Circle", RET, WM_EVENT_PRESS, true, GESTURE_MODAL_CONFIRM},
      {"View3D Gesture Circle", LEFTMOUSE, WM_EVENT_RELEASE, false, GESTURE_MODAL_NOP},
      {"View3D Gesture Circle", MIDDLEMOUSE, WM_EVENT_PRESS, false, GESTURE_MODAL_DESELECT},
      {"Gesture Straight Line", LEFTMOUSE, WM_EVENT_RELEASE, false, GESTURE_MODAL_SELECT},
      {"Gesture Straight Line", MIDDLEMOUSE, WM_EVENT_PRESS, false, 0},
  };
  // Shift counts on some items only: with shift held a left press does not begin a border, yet a
  // left release still selects, so a box can be finished while shift is down.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.keymap << " " << c.type << "/" << c.val);
    EXPECT_EQ(modal_value(c.keymap, c.type, c.val, c.shift), c.value);
  }
}

TEST_F(GestureKeymaps, AnExistingKeymapIsKept)
{
  // Made before the gesture keymaps and left empty, so that both replacing it and filling it would
  // show.
  wmKeyMap *mine = WM_modal_keymap_ensure(conf, "Gesture Border", nullptr);
  testing::internal::CaptureStdout();
  wm_gesture_keymaps(conf);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(WM_modal_keymap_find_by_name(conf, "Gesture Border"), mine);
  EXPECT_TRUE(mine->items.first == nullptr);
  // The four gesture keymaps with this one among them, so no second keymap of the same name was
  // added beside it.
  EXPECT_EQ(QVI_list_count(&conf->keymaps), 4);
}

} // namespace
