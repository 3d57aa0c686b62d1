/* Dragging in normal balls, HSV fields and wheels, colour bands, curve mappings and scopes,
 * through the window manager's event pass where the order of states matters, and through the
 * drag steps where only the arithmetic does. */
#include "interface_handler_fixture.h"

#include "UI_color_edit.h"
#include "UI_number_drag.h"

#include "QKE_colortools.h"
#include "QKE_curve.h"
#include "QVI_math_color.h"
#include "colortools_types.h"
#include "texture_types.h"

#include <cmath>

namespace
{

// Checks what dragging does to the data behind colour widgets, in two styles. The plain tests fill
// a zeroed button and drag state by hand and call a drag step or the stop sort directly, with the
// button's rectangle giving the pixel scale. The event tests draw a button on a value of their
// own, send pointer and key events to it and read the value back; the pointer has to hover the
// button before the press. Tests that move or add curve points also hold a CurveTablesGuard, which
// swaps global hooks for their duration.
TEST(NormalBallDrag, PastTheRimContinuesOnTheBackHalf)
{
  uiBut but = {};
  but.x2 = 100.0f; /* the sphere's radius is the button's width */
  // Shared by all rows, so their order matters: the last row expects the vector that the row
  // before it left.
  uiHandleButtonData data = {};
  data.vector_before[2] = 1.0f;
  struct Case {
    const char *name;
    int mx;
    float x, z;
  };
  // With a radius of 100, 60 pixels give x = 0.6 and z = sqrt(1 - 0.36) = 0.8. At 150 the 50
  // pixels past the rim fold back to x = 0.5 with z = -sqrt(0.75). At 400 the folded position, -2,
  // is off the sphere as well.
  const Case cases[] = {
      {"no movement keeps the front pole", 0, 0.0f, 1.0f},
      {"inside the rim", 60, 0.6f, 0.8f},
      {"half a radius past the rim", 150, 0.5f, -0.8660254f},
      {"mirrored beyond the back: the last vector stays", 400, 0.5f, -0.8660254f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(uiNormalDrag(&but, &data, c.mx, 0), 1);
    EXPECT_NEAR(data.edit_vector[0], c.x, 1e-5f);
    EXPECT_NEAR(data.edit_vector[1], 0.0f, 1e-5f);
    EXPECT_NEAR(data.edit_vector[2], c.z, 1e-5f);
    // The last position is stored even when the vector could not follow, as in the last row.
    EXPECT_EQ(data.drag_last_x, c.mx);
  }
}

TEST(NormalBallDrag, StartOnTheBackHalfGoesOnFromItsMirror)
{
  uiBut but = {};
  but.x2 = 100.0f;
  uiHandleButtonData data = {};
  // A unit vector, since 0.36 + 0.64 = 1, with a negative z that puts it on the back half.
  data.vector_before[0] = 0.6f;
  data.vector_before[2] = -0.8f;
  uiNormalDrag(&but, &data, 0, 0);
  EXPECT_NEAR(data.edit_vector[0], 0.6f, 1e-4f);
  EXPECT_NEAR(data.edit_vector[2], -0.8f, 1e-4f) << "an unmoved pointer keeps the vector";
}

TEST(ColorbandSort, TheCurrentStopFollowsItsStop)
{
  ColorBand band = {};
  band.tot = 3;
  // Red and green share 0.5, so their order after the sort is left open; the check finds green
  // through cur instead of a fixed index.
  band.data[0] = {1, 0, 0, 1, 0.5f, 0};
  band.data[1] = {0, 1, 0, 1, 0.5f, 0};
  band.data[2] = {0, 0, 1, 1, 0.2f, 0};
  band.cur = 1;
  uiColorbandSort(&band);
  EXPECT_FLOAT_EQ(band.data[0].pos, 0.2f);
  EXPECT_FLOAT_EQ(band.data[band.cur].g, 1.0f) << "the green stop stays current";
}

TEST(ColorbandDrag, MovesTheStopAcrossAnotherAndKeepsItCurrent)
{
  ColorBand band = {};
  band.tot = 2;
  band.data[0] = {1, 0, 0, 1, 0.2f, 0};
  band.data[1] = {0, 0, 1, 1, 0.6f, 0};
  band.cur = 0;
  uiBut but = {};
  but.x2 = 100.0f;
  uiHandleButtonData data = {};
  data.edit_colorband = &band;
  // Points into the band's array, whose entries change places when stops cross. The step has to
  // aim it at the stop's new entry, or the next movement would drag the other stop.
  data.drag_color_stop = &band.data[0];
  data.drag_last_x = 20;
  EXPECT_EQ(uiColorbandDrag(&but, &data, 20), 0) << "no movement";
  // 60 of 100 pixels add 0.6, so red goes from 0.2 to 0.8, past blue at 0.6, and becomes entry 1.
  EXPECT_EQ(uiColorbandDrag(&but, &data, 80), 1);
  EXPECT_EQ(band.cur, 1);
  EXPECT_FLOAT_EQ(band.data[1].r, 1.0f);
  EXPECT_NEAR(band.data[1].pos, 0.8f, 1e-6f);
  EXPECT_EQ(data.drag_color_stop, &band.data[1]);
  // Another 220 pixels would put the stop at 3.0.
  uiColorbandDrag(&but, &data, 300);
  EXPECT_FLOAT_EQ(band.data[1].pos, 1.0f) << "clamped to the band";
}

TEST(ScopeDrag, ZoomAndResize)
{
  uiBut but = {};
  but.y1 = 100.0f;
  but.y2 = 200.0f;
  struct Case {
    const char *name;
    float ymax;
    int start_y, my;
    float expect_ymax;
    int expect_height;
  };
  // Ten pixels add 5 to a zoom of 1 but only 1.25 to a zoom of 0.5, and 100 is the upper limit.
  // The last row starts 5 pixels above the bottom edge: pulling down by 10 makes the height 100 +
  // 10 = 110 and leaves the zoom alone.
  const Case cases[] = {
      {"ten pixels up from 1", 1.0f, 150, 160, 6.0f, 0},
      {"ten pixels up from 100 stays", 100.0f, 150, 160, 100.0f, 0},
      {"small zoom moves slowly", 0.5f, 150, 160, 1.75f, 0},
      {"from the grip it resizes", 3.0f, 105, 95, 3.0f, 110},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // New for each row, so a height still at 0 shows that a zoom did not resize.
    Histogram hist = {};
    hist.ymax = c.ymax;
    but.data = &hist;
    uiHandleButtonData data = {};
    data.drag_start_y = data.drag_last_y = c.start_y;
    EXPECT_EQ(uiHistogramDrag(&but, &data, 0, c.my), 1);
    EXPECT_FLOAT_EQ(hist.ymax, c.expect_ymax);
    EXPECT_EQ(hist.height, c.expect_height);
  }
  Scopes scopes = {};
  scopes.wavefrm_yfac = 1.0f;
  but.data = &scopes;
  uiHandleButtonData data = {};
  data.drag_start_y = data.drag_last_y = 150;
  // 20 pixels add 0.1, which is 0.005 a pixel. The 830 pixels of the next call would add 4.15, so
  // the result stops at the limit of 2.
  uiWaveformDrag(&but, &data, 0, 170);
  EXPECT_FLOAT_EQ(scopes.wavefrm_yfac, 1.1f);
  uiWaveformDrag(&but, &data, 0, 1000);
  EXPECT_FLOAT_EQ(scopes.wavefrm_yfac, 2.0f);
}

/* Curve tables are sampled from Bezier segments: the geometry kernel's, with handles that
 * need no correcting for the test's straight lines. */
class CurveTablesGuard
{
public:
  // Copies the whole hook structure before replacing two entries, so the destructor can put every
  // hook back at once. The hooks are global: keep the guard alive for as long as curve points are
  // edited.
  CurveTablesGuard() : saved_(QKE_curve_hooks)
  {
    QKE_curve_hooks.bezier_forward_differences = QKE_bezier_forward_differences;
    QKE_curve_hooks.bezier_correct_segment = [](float *, float *, float *, float *) {};
  }
  ~CurveTablesGuard() { QKE_curve_hooks = saved_; }

private:
  QKE_CurveHooks saved_;
};

TEST(CurveDrag, CtrlSnapsOnlyAfterThreePixels)
{
  CurveTablesGuard tables;
  CurveMapping *cumap = QKE_curvemapping_new(1, 0, 0, 1, 1);
  ASSERT_NE(cumap, nullptr);
  CurveMap &cuma = cumap->cm[0];
  cuma.curve[1].flag = CUMA_SELECT;
  uiBut but = {};
  // The mapping's view is one unit wide, so a pixel is worth 0.01 and the drag starts on the end
  // point at (1, 1).
  but.x2 = but.y2 = 100.0f;
  but.data = cumap;
  uiHandleButtonData data = {};
  data.drag_point_index = 1;
  data.drag_start_x = data.drag_last_x = 100;
  data.drag_start_y = data.drag_last_y = 100;
  EXPECT_EQ(uiCurveDrag(&but, &data, 1, 98, 100), 1);
  EXPECT_NEAR(cuma.curve[1].x, 0.98f, 1e-5f) << "two pixels: no snapping yet";
  // Nine pixels from the start, so ctrl now takes effect: 0.91 / 0.125 = 7.28 rounds to 7, and 7 /
  // 8 = 0.875.
  EXPECT_EQ(uiCurveDrag(&but, &data, 1, 91, 100), 1);
  EXPECT_FLOAT_EQ(cuma.curve[1].x, 0.875f) << "0.91 lands on the nearest eighth";
  EXPECT_EQ(data.drag_changed, 1);
  QKE_curvemapping_destroy(cumap);
}

TEST(CurveDrag, PanningStaysInsideTheClipRectangle)
{
  CurveMapping *cumap = QKE_curvemapping_new(1, 0, 0, 1, 1);
  ASSERT_NE(cumap, nullptr);
  cumap->curr = {0.2f, 0.8f, 0.2f, 0.8f};
  uiBut but = {};
  but.x2 = but.y2 = 60.0f; /* 100 pixels a unit */
  but.data = cumap;
  uiHandleButtonData data = {};
  // No point is grabbed, which makes the drag pan the view.
  data.drag_point_index = -1;
  data.drag_last_x = data.drag_last_y = 30;
  // 30 pixels to the right would take xmin from 0.2 to -0.1, so it stops at 0. 10 pixels down
  // raise ymin from 0.2 to 0.3, which still fits.
  EXPECT_EQ(uiCurveDrag(&but, &data, 0, 60, 20), 1);
  EXPECT_NEAR(cumap->curr.xmin, 0.0f, 1e-5f) << "limited at the left edge";
  EXPECT_NEAR(cumap->curr.ymin, 0.3f, 1e-5f);
  cumap->flag &= ~CUMA_DO_CLIP;
  // 20 more pixels, counted from the limited view: 0 - 0.2 = -0.2.
  uiCurveDrag(&but, &data, 0, 80, 20);
  EXPECT_NEAR(cumap->curr.xmin, -0.2f, 1e-5f) << "without clipping the view moves freely";
  QKE_curvemapping_destroy(cumap);
}

class ColorEditEventTest : public InterfaceHandlerTest
{
protected:
  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
  }

  void send_ctrl(int kind, int value, int x, int y)
  {
    wmEvent event = {};
    event.kind = short(kind);
    event.state = short(value);
    event.win_x = short(x);
    event.win_y = short(y);
    event.ctrl_key = 1;
    // The position goes into the shared state as well as the event, so both tell the same place.
    state.win_x = event.win_x;
    state.win_y = event.win_y;
    WM_event_queue_append(&win, &event);
    WM_events_handle(C);
    if (win.queue.first) {
      WM_events_handle(C);
    }
  }

  void click(int x, int y)
  {
    // The move comes first because it makes the button under the pointer active, and the press
    // acts on that button.
    send(MOUSEMOVE, 0, x, y);
    send(LEFTMOUSE, WM_EVENT_PRESS, x, y);
    send(LEFTMOUSE, WM_EVENT_RELEASE, x, y);
  }
};

TEST_F(ColorEditEventTest, ValueStripStoresLinearValuesWhenColourManaged)
{
  struct Case {
    const char *name;
    int managed;
    float expect;
  };
  // A click halfway up the strip asks for a displayed 0.5. With colour management the stored value
  // is its linear equivalent, ((0.5 + 0.055) / 1.055)^2.4 = 0.214.
  const Case cases[] = {{"plain", 0, 0.5f}, {"colour-managed display 0.5", 1, 0.214041f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    float rgb[3] = {0.2f, 0.2f, 0.2f};
    uiBlock *block = redraw_begin();
    block->colormanaged = c.managed;
    uiButDefineFloat(block, BTYPE_HSVCUBE, 0, "", 100, 100, 20, 100, rgb, 0.0f, 1.0f, 9, 0, "");
    redraw_end(block);
    click(110, 150);
    EXPECT_NEAR(rgb[0], c.expect, 1e-4f);
    EXPECT_FLOAT_EQ(rgb[0], rgb[2]) << "grey stays grey";
    // Leaves the button while this row's rgb still exists, since deactivating a hovered button
    // reads its value.
    send(MOUSEMOVE, 0, 400, 350);
  }
}

TEST_F(ColorEditEventTest, ZeroResetsTheValueFromTheDefaultOfAColourProperty)
{
  struct Case {
    const char *name;
    const char *propname;
    int index;
    bool reset;
  };
  // Index -1 binds the button to the whole array, and index 0 to a single number.
  const Case cases[] = {{"three elements", "location", -1, true},
                        {"one element does nothing", "factor", 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Set away from the default of 0, so that a reset can be told from no change.
    values().location[0] = values().location[1] = values().location[2] = 0.5f;
    values().factor = 0.5f;
    uiBlock *block = redraw_begin();
    uiButDefineR(block, BTYPE_HSVCUBE, 0, "", 100, 100, 20, 100, &ptr, c.propname, c.index, 0,
                 1, 9, 0, "");
    redraw_end(block);
    send(MOUSEMOVE, 0, 110, 150);
    send(ZERO, WM_EVENT_PRESS, 110, 150);
    EXPECT_EQ(values().location[0], c.reset ? 0.0f : 0.5f) << "the default's value (0)";
    EXPECT_EQ(values().factor, 0.5f);
    send(MOUSEMOVE, 0, 400, 350);
  }
}

TEST_F(ColorEditEventTest, SquareDragSetsItsChannelsAndEscapeRestores)
{
  float rgb[3] = {1.0f, 0.0f, 0.0f};
  uiBlock *block = redraw_begin();
  uiButDefineFloat(block, BTYPE_HSVCUBE, 0, "", 100, 100, 100, 100, rgb, 0.0f, 1.0f, 0, 0, "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 150, 150);
  // The press alone already sets the colour: 50 of 100 pixels each way give 0.5 for both channels.
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 150);
  float h, s, v;
  QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
  EXPECT_NEAR(v, 0.5f, 1e-5f) << "value across";
  EXPECT_NEAR(s, 0.5f, 1e-5f) << "saturation up";
  // 75 pixels across and 90 up from the corner at (100, 100).
  send(MOUSEMOVE, 0, 175, 190);
  QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
  EXPECT_NEAR(v, 0.75f, 1e-5f);
  EXPECT_NEAR(s, 0.9f, 1e-5f);
  // Sent with the mouse button still down, so it cancels the drag and brings back the red from
  // before the press.
  send(ESC, WM_EVENT_PRESS, 175, 190);
  EXPECT_FLOAT_EQ(rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[1], 0.0f);
  /* Freed while rgb lives: deactivating the hovered button reads it. */
  uiBlocksFree(C, &region.uiblocks);
}

TEST_F(ColorEditEventTest, WheelOverADraggedColourWheelStepsItsValue)
{
  float rgb[3] = {0.5f, 0.5f, 0.5f};
  uiBlock *block = redraw_begin();
  uiBut *wheel = uiButDefineFloat(block, BTYPE_HSVCIRCLE, 0, "", 100, 100, 100, 100, rgb, 0.0f,
                                  1.0f, 0, 0, "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 150, 150);
  // The middle of the wheel has no saturation, so the press leaves the grey as it is and the steps
  // below start from a value of 0.5.
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 150);
  ASSERT_NE(wheel->active, nullptr);
  send(WHEELDOWNMOUSE, WM_EVENT_PRESS, 150, 150);
  EXPECT_NEAR(rgb[0], 0.45f, 1e-5f);
  // From 0.45, 15 steps of 0.05 would reach 1.2; the 25 steps down from 1 would reach -0.25. Both
  // loops run past their limit on purpose.
  for (int i = 0; i < 15; i++) {
    send(WHEELUPMOUSE, WM_EVENT_PRESS, 150, 150);
  }
  EXPECT_FLOAT_EQ(rgb[0], 1.0f) << "stops at 1";
  for (int i = 0; i < 25; i++) {
    send(WHEELDOWNMOUSE, WM_EVENT_PRESS, 150, 150);
  }
  EXPECT_FLOAT_EQ(rgb[0], 0.0f) << "stops at 0";
  send(LEFTMOUSE, WM_EVENT_RELEASE, 150, 150);
}

TEST_F(ColorEditEventTest, CtrlClickAddsAStopUnlessTheBandIsFull)
{
  struct Case {
    const char *name;
    short tot;
    short expect_tot;
  };
  const Case cases[] = {{"two stops", 2, 3}, {"31 stops", 31, 31}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ColorBand band = {};
    band.tot = c.tot;
    for (int i = 0; i < c.tot; i++) {
      // Both spacings run from 0 to 1. Each stop's grey equals its position, so the band's colour
      // at any place is the position itself: a click at 125 gives 0.25 for both.
      const float pos = c.tot == 2 ? float(i) : float(i) / 30.0f;
      band.data[i] = {pos, pos, pos, 1.0f, pos, 0};
    }
    uiBlock *block = redraw_begin();
    uiButDefine(block, BTYPE_COLORBAND, 0, "", 100, 100, 100, 20, &band, 0, 0, 0, 0, "");
    redraw_end(block);
    send(MOUSEMOVE, 0, 125, 110);
    send_ctrl(LEFTMOUSE, WM_EVENT_PRESS, 125, 110);
    send_ctrl(LEFTMOUSE, WM_EVENT_RELEASE, 125, 110);
    EXPECT_EQ(band.tot, c.expect_tot);
    if (c.tot == 2) {
      EXPECT_EQ(band.cur, 1) << "the new stop sits between the two and is current";
      EXPECT_FLOAT_EQ(band.data[1].pos, 0.25f);
      EXPECT_NEAR(band.data[1].r, 0.25f, 1e-5f) << "with the band's colour there";
    }
    // The button points at this row's band, so the pointer leaves before the band goes out of
    // scope.
    send(MOUSEMOVE, 0, 400, 350);
  }
}

TEST_F(ColorEditEventTest, ClickPicksTheNearestStopAndDragsIt)
{
  ColorBand band = {};
  band.tot = 2;
  band.data[0] = {0, 0, 0, 1, 0.0f, 0};
  band.data[1] = {1, 1, 1, 1, 1.0f, 0};
  uiBlock *block = redraw_begin();
  uiButDefine(block, BTYPE_COLORBAND, 0, "", 100, 100, 100, 20, &band, 0, 0, 0, 0, "");
  redraw_end(block);
  send(MOUSEMOVE, 0, 192, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 192, 110);
  EXPECT_EQ(band.cur, 1) << "8 pixels from the white stop";
  // The stop moves by the pointer's 50 pixels, from 1.0 to 0.5. It does not jump to the pointer,
  // which would give 0.42.
  send(MOUSEMOVE, 0, 142, 110);
  send(LEFTMOUSE, WM_EVENT_RELEASE, 142, 110);
  EXPECT_NEAR(band.data[1].pos, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(band.data[1].r, 1.0f);
}

class CurveEventTest : public ColorEditEventTest
{
protected:
  CurveMapping *cumap = nullptr;
  CurveTablesGuard *tables = nullptr;
  void SetUp() override
  {
    ColorEditEventTest::SetUp();
    // Installed before the mapping is made and removed after it is destroyed, so the mapping never
    // meets the former hooks.
    tables = new CurveTablesGuard;
    cumap = QKE_curvemapping_new(1, 0, 0, 1, 1);
    ASSERT_NE(cumap, nullptr);
    uiBlock *block = redraw_begin();
    uiButDefine(block, BTYPE_CURVE, 0, "", 100, 100, 100, 100, cumap, 0, 0, 0, 0, "");
    redraw_end(block);
    send(MOUSEMOVE, 0, 150, 150);
  }
  void TearDown() override
  {
    // The base goes first, while the mapping that the drawn button points at still exists; the
    // hooks go last.
    ColorEditEventTest::TearDown();
    QKE_curvemapping_destroy(cumap);
    delete tables;
  }
  CurveMap &curve() { return cumap->cm[0]; }
};

TEST_F(CurveEventTest, CtrlClickInsertsAPointAndDragsItAtOnce)
{
  send(MOUSEMOVE, 0, 150, 180);
  // The point is put at the pointer's height, 0.8, although the line is at 0.5 there.
  send_ctrl(LEFTMOUSE, WM_EVENT_PRESS, 150, 180);
  ASSERT_EQ(curve().totpoint, 3);
  EXPECT_NEAR(curve().curve[1].y, 0.8f, 1e-5f);
  // Sent without ctrl, which would snap the point to an eighth; 10 pixels down give 0.7.
  send(MOUSEMOVE, 0, 150, 170);
  send(LEFTMOUSE, WM_EVENT_RELEASE, 150, 170);
  EXPECT_NEAR(curve().curve[1].y, 0.7f, 1e-5f);
  EXPECT_TRUE(curve().curve[1].flag & CUMA_SELECT);
}

TEST_F(CurveEventTest, ClickNearTheLineInsertsAndGrabsAPoint)
{
  // The line runs through (150, 150), so the pointer is 3 pixels above it, near enough to grab.
  // The new point starts at 0.53 and 13 pixels down take it to 0.4.
  send(MOUSEMOVE, 0, 150, 153);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 153);
  ASSERT_EQ(curve().totpoint, 3);
  send(MOUSEMOVE, 0, 150, 140);
  send(LEFTMOUSE, WM_EVENT_RELEASE, 150, 140);
  EXPECT_NEAR(curve().curve[1].y, 0.4f, 1e-5f);
  EXPECT_FALSE(curve().curve[0].flag & CUMA_SELECT);
}

TEST_F(CurveEventTest, ClickFarFromTheLinePansTheView)
{
  // The view already fills the clip rectangle, so with clipping on it could not move.
  cumap->flag &= ~CUMA_DO_CLIP;
  // 40 pixels below the line, too far to insert a point; 10 pixels to the right then shift xmin by
  // -0.1.
  send(MOUSEMOVE, 0, 150, 110);
  send(LEFTMOUSE, WM_EVENT_PRESS, 150, 110);
  send(MOUSEMOVE, 0, 160, 110);
  send(LEFTMOUSE, WM_EVENT_RELEASE, 160, 110);
  EXPECT_EQ(curve().totpoint, 2) << "no point added";
  EXPECT_NEAR(cumap->curr.xmin, -0.1f, 1e-5f);
}

} // namespace
