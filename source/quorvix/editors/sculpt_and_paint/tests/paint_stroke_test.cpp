/*
 * Drives the paint stroke event handler directly with hand-made events and checks the dabs, the
 * recorded items and the return values. Three callbacks given to each stroke write into one shared
 * log, which the fixture resets before each test. A test sets the brush flags first, then sends a
 * press and further moves, timer ticks or a release, because the stroke reads the brush while it
 * handles them. The replay test instead fills the operator's collection itself and runs the step
 * over it without sending events.
 */
#include "paint_stroke.h"

#include "sculpt_fixture.h"

#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_window_api.h"

#include "event_codes.h"

#include <vector>

namespace
{

struct StrokeLog {
  int start_calls = 0;
  int start_after = 0; /* the start test succeeds from this call on (1-based) */
  std::vector<std::pair<float, float>> dabs;
  int done_calls = 0;
};
// The callbacks are plain functions with no pointer to the test, so they share this global.
StrokeLog log_;

int test_start(bContext *, wmOperator *, const wmEvent *)
{
  // The call is counted before the comparison: with start_after 3, calls 1 and 2 return 0 and call
  // 3 returns 1.
  return ++log_.start_calls >= log_.start_after;
}
void test_step(bContext *, PaintStroke *, PointerRNA *item)
{
  float mouse[2];
  RNA_float_get_array(item, "mouse", mouse);
  log_.dabs.emplace_back(mouse[0], mouse[1]);
}
void test_done(bContext *, PaintStroke *)
{
  log_.done_calls++;
}

void TEST_OT_stroke(wmOperatorType *ot)
{
  ot->ui_name = "Test Stroke";
  ot->idname = "TEST_OT_stroke";
  ot->on_modal = paint_stroke_on_event;
  RNA_def_collection_runtime_prop(ot->props_struct, "stroke", paint_stroke_element_struct(),
                                  "Stroke", "");
}

} // namespace

class PaintStrokeTest : public SculptFixture
{
protected:
  void SetUp() override
  {
    SculptFixture::SetUp();
    WM_operatortype_register(TEST_OT_stroke);
    log_ = StrokeLog{};
    // Lets the very first start test succeed; a test that needs a delay raises it before sending
    // events.
    log_.start_after = 1;
    // No flags means no spacing, lag filter or airbrush, so a test turns on just the mode it
    // examines.
    brush->flag = 0;
    brush->spacing = 10.0f;
    o = op("TEST_OT_stroke");
    o->customdata = paint_stroke_create(C, nullptr, test_start, test_step, test_done);
  }
  void TearDown() override
  {
    // A finished stroke has already cleared customdata, so only a stroke left running is freed
    // here, while the context it was made with still exists.
    if (o->customdata) {
      paint_stroke_free(C, static_cast<PaintStroke *>(o->customdata));
      o->customdata = nullptr;
    }
    SculptFixture::TearDown();
  }
  int send(int kind, int x, int y, int state = WM_EVENT_PRESS, void *data = nullptr,
           int data_kind = WM_EVENT_DATA_NONE)
  {
    // Zeroed first, so whatever is not set below, such as modifier keys, reads as zero.
    wmEvent ev{};
    ev.kind = short(kind);
    ev.state = short(state);
    ev.win_x = short(x);
    ev.win_y = short(y);
    ev.data = data;
    ev.data_kind = short(data_kind);
    return paint_stroke_on_event(C, o, &ev);
  }
  // Counts the items in the operator's "stroke" collection, which is separate from the dabs logged
  // by test_step.
  int recorded()
  {
    int n = 0;
    CollectionIterator iter;
    RNA_collection_begin(o->ptr, "stroke", &iter);
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      n++;
    }
    RNA_property_collection_finish(&iter);
    return n;
  }
  wmOperator *o = nullptr;
};

TEST_F(PaintStrokeTest, ClickWithoutMovementGivesOneDabAndReleaseCallsDone)
{
  EXPECT_EQ(send(LEFTMOUSE, 5, 6), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(send(LEFTMOUSE, 5, 6, WM_EVENT_RELEASE), OPERATOR_FINISHED);
  ASSERT_EQ(log_.dabs.size(), 1u);
  EXPECT_EQ(log_.dabs[0], std::make_pair(5.0f, 6.0f));
  EXPECT_EQ(log_.done_calls, 1);
  EXPECT_EQ(o->customdata, nullptr);
  EXPECT_EQ(recorded(), 1);
}

TEST_F(PaintStrokeTest, StartTestIsRepeatedUntilItSucceeds)
{
  log_.start_after = 3;
  send(LEFTMOUSE, 0, 0);
  send(MOUSEMOVE, 1, 0);
  EXPECT_TRUE(log_.dabs.empty());
  send(MOUSEMOVE, 2, 0);
  EXPECT_EQ(log_.start_calls, 3);
  EXPECT_EQ(log_.dabs.size(), 1u) << "the event that starts the stroke is its first";
  send(MOUSEMOVE, 3, 0);
  EXPECT_EQ(log_.start_calls, 3);
}

TEST_F(PaintStrokeTest, LagFilterPassesAtExactlyTheRadius)
{
  brush->flag = BRUSH_SMOOTH_STROKE;
  brush->smooth_stroke_radius = 10;
  brush->smooth_stroke_factor = 0.5f;
  send(LEFTMOUSE, 0, 0);
  EXPECT_TRUE(log_.dabs.empty()) << "the first event lies inside a non-zero radius";
  send(MOUSEMOVE, 6, 8); /* distance 10 */
  ASSERT_EQ(log_.dabs.size(), 1u);
  // Factor 0.5 puts the dab halfway between the last position (0, 0) and the mouse at (6, 8).
  EXPECT_EQ(log_.dabs[0], std::make_pair(3.0f, 4.0f));
  send(MOUSEMOVE, 3, 13); /* 9 from the last dab */
  EXPECT_EQ(log_.dabs.size(), 1u);
}

TEST_F(PaintStrokeTest, SpacedDabsMeasureFromTheLastDab)
{
  brush->flag = BRUSH_SPACE;
  send(LEFTMOUSE, 0, 0);
  ASSERT_EQ(log_.dabs.size(), 0u) << "no distance, no spaced dab";
  // With spacing 10 the dabs fall at 10, 20 and 30; the 5 pixels left over count towards the next
  // event.
  send(MOUSEMOVE, 35, 0);
  ASSERT_EQ(log_.dabs.size(), 3u);
  EXPECT_FLOAT_EQ(log_.dabs[2].first, 30.0f);
  send(MOUSEMOVE, 40, 0);
  ASSERT_EQ(log_.dabs.size(), 4u) << "10 from the third dab";
  EXPECT_FLOAT_EQ(log_.dabs[3].first, 40.0f);
}

TEST_F(PaintStrokeTest, SpacingBelowOnePixelCountsAsOne)
{
  brush->flag = BRUSH_SPACE;
  brush->spacing = 0.0f;
  send(LEFTMOUSE, 0, 0);
  send(MOUSEMOVE, 4, 0);
  // A step of one pixel from 0 to 4 gives dabs at 1, 2, 3 and 4.
  EXPECT_EQ(log_.dabs.size(), 4u);
}

TEST_F(PaintStrokeTest, AnchorAndGrabDabOncePerEvent)
{
  for (int variant = 0; variant < 2; variant++) {
    SCOPED_TRACE(variant ? "grab" : "anchor");
    log_.dabs.clear();
    // Spacing and the lag filter are both on, yet must have no effect: spacing alone would give no
    // dab at the press and three at 35.
    brush->flag = short(BRUSH_SPACE | BRUSH_SMOOTH_STROKE | (variant ? 0 : BRUSH_ANCHORED));
    brush->sculpt_tool = variant ? SCULPT_TOOL_GRAB : SCULPT_TOOL_DRAW;
    // For grab, the moves to 35 and 36 stay inside a radius of 50, so an active lag filter would
    // drop them.
    brush->smooth_stroke_radius = variant ? 50 : 0;
    // No release is sent, so the first variant's stroke is still running and must be replaced
    // before the second.
    paint_stroke_free(C, static_cast<PaintStroke *>(o->customdata));
    o->customdata = paint_stroke_create(C, nullptr, test_start, test_step, test_done);
    send(LEFTMOUSE, 0, 0);
    send(MOUSEMOVE, 35, 0);
    send(MOUSEMOVE, 36, 0);
    EXPECT_EQ(log_.dabs.size(), 3u);
  }
}

TEST_F(PaintStrokeTest, AirbrushDabsOnItsOwnTimerOnly)
{
  brush->flag = BRUSH_AIRBRUSH;
  brush->rate = 0.1f;
  send(LEFTMOUSE, 7, 7);
  ASSERT_EQ(log_.dabs.size(), 1u);
  // The stroke's timer was added last, so it sits at the tail of the list.
  auto *own = static_cast<wmTimer *>(wm.timers.last);
  ASSERT_NE(own, nullptr);
  // The rate is a float, and 0.1f widened to double differs from 0.1.
  EXPECT_DOUBLE_EQ(own->interval, double(0.1f));
  wmTimer other{};
  send(TIMER, 7, 7, WM_EVENT_PRESS, own, WM_EVENT_DATA_TIMER);
  send(TIMER, 7, 7, WM_EVENT_PRESS, own, WM_EVENT_DATA_TIMER);
  send(TIMER, 7, 7, WM_EVENT_PRESS, &other, WM_EVENT_DATA_TIMER);
  // One dab from the press and two from its own timer; the tick carrying the other timer's address
  // adds none.
  EXPECT_EQ(log_.dabs.size(), 3u);
  send(LEFTMOUSE, 7, 7, WM_EVENT_RELEASE);
  EXPECT_EQ(QVI_list_count(&wm.timers), 0) << "the timer goes with the stroke";
  EXPECT_EQ(QVI_list_count(&wm.paintcursors), 1) << "only the brush circle stays";
}

TEST_F(PaintStrokeTest, TabletPressureAndEraserFlip)
{
  wmTabletData tablet{2, 0.25f, 0.0f, 0.0f};
  send(LEFTMOUSE, 1, 1, WM_EVENT_PRESS, &tablet, WM_EVENT_DATA_TABLET);
  CollectionIterator iter;
  RNA_collection_begin(o->ptr, "stroke", &iter);
  ASSERT_TRUE(iter.valid);
  EXPECT_FLOAT_EQ(RNA_float_get(&iter.ptr, "pressure"), 0.25f);
  // The event itself holds no modifier key, so the flip can come only from the tablet data.
  EXPECT_TRUE(RNA_boolean_get(&iter.ptr, "flip"));
  RNA_property_collection_finish(&iter);
}

TEST_F(PaintStrokeTest, ReplayRunsTheStepPerItemAndNeverDone)
{
  // The items are added by hand, so no event or start test is involved in the replay.
  for (int i = 0; i < 4; i++) {
    PointerRNA item;
    RNA_collection_add(o->ptr, "stroke", &item);
  }
  EXPECT_EQ(paint_stroke_run_items(C, o), OPERATOR_FINISHED);
  EXPECT_EQ(log_.dabs.size(), 4u);
  EXPECT_EQ(log_.done_calls, 0);
  EXPECT_EQ(log_.start_calls, 0);
  EXPECT_EQ(o->customdata, nullptr);
  EXPECT_EQ(QVI_list_count(&wm.timers), 0);
}
