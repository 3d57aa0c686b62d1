/* Number fields and sliders: drag threshold, speed, snapping, continuous grab, and clicks and
 * keys fed through the window manager's event pass. */
#include "interface_handler_fixture.h"

#include "UI_number_drag.h"
#include "UI_text_edit.h"

#include <cmath>

/* A float or int number button on a plain value, with a handling record begun for dragging. */
class NumberDragTest : public InterfaceTest {
 protected:
  float fvalue = 0.0f;
  int ivalue = 0;
  uiBut *but = nullptr;
  uiHandleButtonData data = {};

  void begin_float(float value, float min, float max, float step = 10.0f)
  {
    fvalue = value;
    uiBlock *block = region_block();
    but = uiButDefineFloat(block, BTYPE_NUMBER, 0, "", 0, 0, 100, 20, &fvalue, min, max, step,
                           3, "");
    begin();
  }

  void begin_int(int value, float min, float max)
  {
    ivalue = value;
    uiBlock *block = region_block();
    but = uiButDefineInt(block, BTYPE_NUMBER, 0, "", 0, 0, 100, 20, &ivalue, min, max, 0, 0, "");
    begin();
  }

  // Starts the edit on the current button and puts the press at x 0, so the positions the tests
  // pass to the drag functions are distances from the press. The button must be set beforehand.
  void begin()
  {
    data = {};
    uiDragEditStart(&data, but);
    data.drag_start_x = data.drag_last_x = 0;
  }

  void TearDown() override
  {
    // A test that only calls the snapping functions makes no button and has no edit to stop. The
    // edit is stopped before the base class tears down what the button lives in.
    if (but) {
      uiDragEditStop(&data, but);
    }
    // The preferences are global; clearing the bit here keeps continuous grab from leaking into
    // the next test even when the test that set it fails.
    QKE_userdef.uiflag &= ~0x1000000u;
    InterfaceTest::TearDown();
  }
};

TEST_F(NumberDragTest, ThreePixelsStartNoDragTheFourthDoes)
{
  begin_float(50.0f, 0.0f, 100.0f);
  EXPECT_EQ(uiNumDrag(but, &data, 3, 1.0f, 0), 0);
  EXPECT_EQ(data.drag_pending, 1);
  EXPECT_EQ(data.edit_value, 50.0);
  // This is six pixels from the previous position but three from the press, and the press is what
  // counts.
  EXPECT_EQ(uiNumDrag(but, &data, -3, 1.0f, 0), 0);
  uiNumDrag(but, &data, 4, 1.0f, 0);
  EXPECT_EQ(data.drag_pending, 0);
  EXPECT_EQ(data.drag_start_x, 4);
  EXPECT_EQ(uiNumDrag(but, &data, 60, 1.0f, 0), 1);
  EXPECT_GT(data.edit_value, 50.0);
  EXPECT_EQ(data.drag_changed, 1);
}

TEST_F(NumberDragTest, FloatSnapsByRange)
{
  struct Case {
    float value, range;
    int snap;
    float expect;
  };
  // The step depends on the range and the snap level: 0.1 and 0.01 for a range of 2, 1 and 0.1 for
  // 20, 10 and 1 for 1000. Floats snap downwards, so -3.5 goes to -10 and not to 0, and level 0
  // leaves the value as it is.
  const Case cases[] = {
      {1.37f, 2.0f, 1, 1.3f},    {1.37f, 2.0f, 2, 1.37f},  {7.6f, 20.0f, 1, 7.0f},
      {7.66f, 20.0f, 2, 7.6f},   {347.0f, 1000.0f, 1, 340.0f}, {347.6f, 1000.0f, 2, 347.0f},
      {-3.5f, 1000.0f, 1, -10.0f}, {5.5f, 20.0f, 0, 5.5f},
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(uiSnapFloat(c.value, -1000.0f, 1000.0f, c.range, c.snap), c.expect, 1e-4f)
        << c.value << " range " << c.range << " snap " << c.snap;
  }
  /* The soft limits stay reachable. */
  EXPECT_EQ(uiSnapFloat(999.5f, 0.0f, 999.5f, 999.5f, 1), 999.5f);
  // Integers snap towards zero, unlike floats: -57 gives -50. Level 1 goes by tens and level 2 by
  // hundreds, and a value on the limit, 57 of 57, is kept.
  EXPECT_EQ(uiSnapInt(57, 0, 100, 1), 50);
  EXPECT_EQ(uiSnapInt(-57, -100, 100, 1), -50);
  EXPECT_EQ(uiSnapInt(257, 0, 1000, 2), 200);
  EXPECT_EQ(uiSnapInt(57, 0, 57, 1), 57);
}

TEST_F(NumberDragTest, CtrlDragOfAWideFloatLandsOnMultiplesOfTen)
{
  begin_float(500.0f, 0.0f, 1000.0f);
  uiNumDrag(but, &data, 4, 1.0f, 1);
  for (int x = 10; x < 200; x += 17) {
    uiNumDrag(but, &data, x, 1.0f, 1);
    const double v = data.edit_value;
    // The snapped values are whole numbers, which a double holds exactly, so the remainder can be
    // compared with zero without a tolerance.
    EXPECT_TRUE(std::fmod(v, 10.0) == 0.0 || v == 0.0 || v == 1000.0) << v;
  }
  EXPECT_GT(data.edit_value, 500.0);
}

TEST_F(NumberDragTest, IntegerDragIsSlowForSmallRanges)
{
  begin_int(5, 0, 20);
  /* 50 pixels for the whole range of 20; the move past the threshold counts from the press. */
  uiNumDrag(but, &data, 4, 1.0f, 0);
  // 4 of 50 pixels are 0.08 of the range, or 1.6; 5 + 1.6 = 6.6 rounds to 7. At 14 pixels it is 5
  // + 5.6 = 10.6, which rounds to 11.
  EXPECT_EQ(data.edit_value, 7.0);
  uiNumDrag(but, &data, 14, 1.0f, 0);
  EXPECT_EQ(data.edit_value, 11.0);
}

TEST_F(NumberDragTest, ContinuousGrabReversesAtOncePastTheMaximum)
{
  QKE_userdef.uiflag |= 0x1000000;
  begin_float(90.0f, 0.0f, 100.0f, 10.0f);
  uiNumDrag(but, &data, 4, 1.0f, 0);
  /* 0.1 per pixel: 300 pixels on would be 120. */
  uiNumDrag(but, &data, 304, 1.0f, 0);
  EXPECT_EQ(data.edit_value, 100.0);
  // Ten pixels back take 1 off the maximum. Were the overshoot kept, the value here would be 90 +
  // 0.1 * 294, about 119, and still be held at 100.
  uiNumDrag(but, &data, 294, 1.0f, 0);
  EXPECT_LT(data.edit_value, 100.0);
  EXPECT_NEAR(data.edit_value, 99.0, 1e-3);
}

TEST_F(NumberDragTest, SliderFollowsThePointerFromTheDragStart)
{
  fvalue = 0.0f;
  uiBlock *block = region_block();
  but = uiButDefineFloat(block, BTYPE_NUMSLIDER, 0, "", 0, 0, 105, 20, &fvalue, 0.0f, 1.0f, 0,
                         0, "");
  but->aspect = 1.0f;
  begin();
  /* 100 pixels for the range. */
  EXPECT_EQ(uiSliderDrag(but, &data, 50, 0, 0), 1);
  EXPECT_NEAR(data.edit_value, 0.5, 1e-6);
  // The same 50 pixels now count a tenth, 0.05. The result is worked out from the drag start and
  // not added to the 0.5 of the call before.
  uiSliderDrag(but, &data, 50, 1, 0);
  EXPECT_NEAR(data.edit_value, 0.05, 1e-6);
  uiSliderDrag(but, &data, 500, 0, 0);
  EXPECT_EQ(data.edit_value, 1.0);
  // The last argument turns on snapping, which takes 0.37 down to 0.3 and not to the nearer 0.4.
  EXPECT_EQ(uiSliderDrag(but, &data, 37, 0, 1), 1);
  EXPECT_NEAR(data.edit_value, 0.3, 1e-6);
}

TEST_F(NumberDragTest, EmptyRangeStartsAtFractionZero)
{
  // With equal limits the value's place in the range would be zero divided by zero; the fraction
  // must be 0 and not NaN, which would fail this comparison.
  begin_float(3.0f, 3.0f, 3.0f);
  EXPECT_EQ(data.drag_fraction, 0.0f);
}

class NumberFieldEventTest : public InterfaceHandlerTest {
 protected:
  float value = 1.0f;
  int count = 5;
  uiBut *field = nullptr;
  uiBut *counter = nullptr;

  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    uiBlock *block = redraw_begin();
    field = uiButDefineFloat(block, BTYPE_NUMBER, 1, "", 100, 100, 150, 20, &value, -10.0f,
                             10.0f, 10.0f, 3, "");
    counter = uiButDefineInt(block, BTYPE_NUMBER, 2, "", 100, 200, 150, 20, &count, 0, 5, 0, 0,
                             "");
    redraw_end(block);
  }

  // Sends a press without a release at the pointer's last position, so that it reaches the field
  // being hovered. Alt is carried by the event itself.
  void key(int kind, short alt = 0)
  {
    wmEvent event = {};
    event.kind = short(kind);
    event.state = WM_EVENT_PRESS;
    event.win_x = state.win_x;
    event.win_y = state.win_y;
    event.alt_key = alt;
    WM_event_queue_append(&win, &event);
    WM_events_handle(C);
  }
};

TEST_F(NumberFieldEventTest, ClicksInTheOuterThirdsStepByTheClickStep)
{
  struct Case {
    int x;
    float expect;
  };
  // The field spans x 100 to 250, so each third is 50 wide: 110 lies in the left one and 240 in
  // the right one. The click step of 10 changes the value by 0.1.
  const Case cases[] = {{110, 0.9f}, {240, 1.1f}};
  for (const Case &c : cases) {
    value = 1.0f;
    send(MOUSEMOVE, 0, c.x, 110);
    send(LEFTMOUSE, WM_EVENT_PRESS, c.x, 110);
    send(LEFTMOUSE, WM_EVENT_RELEASE, c.x, 110);
    EXPECT_NEAR(value, c.expect, 1e-6f) << c.x;
    // Moves off the field so that the next case begins with a fresh hover.
    send(MOUSEMOVE, 0, 400, 350);
  }
}

TEST_F(NumberFieldEventTest, MiddleClickTypesAValue)
{
  send(MOUSEMOVE, 0, 175, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 175, 110);
  send(LEFTMOUSE, WM_EVENT_RELEASE, 175, 110);
  ASSERT_NE(field->active, nullptr);
  EXPECT_NE(field->editing_text, nullptr);
  // Ends the text edit before the test does, and must leave the value untouched.
  key(ESC);
  EXPECT_EQ(value, 1.0f);
}

TEST_F(NumberFieldEventTest, MinusNegatesTheHoveredField)
{
  value = 2.5f;
  send(MOUSEMOVE, 0, 175, 110);
  key(MINUS);
  EXPECT_EQ(value, -2.5f);
}

TEST_F(NumberFieldEventTest, DraggingChangesTheValueLiveAndEscapeRestoresIt)
{
  send(MOUSEMOVE, 0, 175, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 175, 110);
  // Three pixels from the press at 175 are still within the threshold; the move to 179 is the one
  // that starts the drag.
  send(MOUSEMOVE, 0, 178, 110);
  EXPECT_EQ(value, 1.0f);
  send(MOUSEMOVE, 0, 179, 110);
  send(MOUSEMOVE, 0, 229, 110);
  EXPECT_GT(value, 1.0f);
  key(ESC);
  EXPECT_EQ(value, 1.0f);
}

TEST_F(NumberFieldEventTest, AltWheelAtTheMaximumLeavesAnIntegerAlone)
{
  send(MOUSEMOVE, 0, 175, 210);
  key(WHEELUPMOUSE, 1);
  EXPECT_EQ(count, 5);
  // The step down shows that the wheel does reach the field, so the unchanged 5 above comes from
  // the limit and not from a lost event.
  key(WHEELDOWNMOUSE, 1);
  EXPECT_EQ(count, 4);
}
