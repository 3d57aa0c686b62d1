/* Radial control: where the centre goes, the values pointer moves give in each mode with and
 * without ctrl, clamping, and how the control ends. */

#include "WM_cursors.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_radial_control_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include "wm_test_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

int g_exec_calls = 0;
// No value in these tests is negative, so -1 means that the exec has not run since SetUp.
float g_exec_value = -1.0f;

// Keeps the value at the moment of the run, which shows that new_value was up to date before exec
// was called.
int radial_exec(bContext *, wmOperator *op)
{
  g_exec_calls++;
  g_exec_value = RNA_float_get(op->ptr, "new_value");
  return OPERATOR_FINISHED;
}

// Wires the shared begin and step functions in as invoke and modal, as an operator using the
// control would, and adds the properties they read and write.
void define_radial(wmOperatorType *ot)
{
  ot->ui_name = "Radial";
  ot->idname = "TEST_OT_radial";
  ot->on_exec = radial_exec;
  ot->on_invoke = WM_radial_control_begin;
  ot->on_modal = WM_radial_control_step;
  WM_op_props_define_radial_control(ot);
}

struct RadialControl : testing::Test {
  bContext *C = nullptr;
  wmWindowManager wm = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  wmWindow *win = nullptr;
  wmOperator *op = nullptr;

  void SetUp() override
  {
    RNA_init();
    g_exec_calls = 0;
    g_exec_value = -1.0f;
    WM_operatortype_register(define_radial);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    win = wm_window_create(C);
    win->sizex = 800;
    win->sizey = 600;
    win->screen = &screen;
    // The region starts at 0,0 and covers the whole 800 by 600 window, so region and window
    // coordinates are the same and the expected centres need no offset.
    region.winrct = {0, 799, 0, 599};
    QVI_list_push_back(&area.regionbase, &region);
    CTX_set_window(C, win);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("TEST_OT_radial"),
                                     nullptr, nullptr);
  }
  void TearDown() override
  {
    if (op) {
      // A test may end with the control still running. An ESC press makes the control release its
      // own data and paint cursor before the operator goes.
      if (op->customdata) {
        wmEvent esc = wm_test_event(ESC, WM_EVENT_PRESS, 0, 0);
        WM_radial_control_step(C, op, &esc);
      }
      /* The modal handler the begin added holds op. */
      QVI_list_free_links(&win->modalhandlers);
      WM_operator_release(op);
    }
    QVI_list_unlink(&wm.windows, win);
    wm_window_release(C, &wm, win);
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }

  // Mode and initial value have to be set before the begin, which works out the centre from them
  // and from the pointer position.
  int begin(int mode, float initial, int x, int y)
  {
    RNA_enum_set(op->ptr, "mode", mode);
    RNA_float_set(op->ptr, "initial_value", initial);
    wmEvent e = wm_test_event(MOUSEMOVE, 0, x, y);
    return WM_radial_control_begin(C, op, &e);
  }
  float move(int x, int y, bool ctrl = false)
  {
    wmEvent e = wm_test_event(MOUSEMOVE, 0, x, y);
    e.ctrl_key = ctrl;
    EXPECT_EQ(WM_radial_control_step(C, op, &e), OPERATOR_RUNNING_MODAL);
    return RNA_float_get(op->ptr, "new_value");
  }
  // Valid only while the control runs: the pointer is null again after an ending event.
  const wmRadialControl *control() const
  {
    return static_cast<const wmRadialControl *>(op->customdata);
  }
};

// The centre is placed to the left of the pointer by the initial size, 400 - 50 = 350, so the
// control starts at 50 without a jump. initial_mouse holds this centre and not the pointer's own
// position.
TEST_F(RadialControl, SizeStartsWithTheCentreAtTheInitialDistance)
{
  EXPECT_EQ(begin(WM_RADIALCONTROL_SIZE, 50.0f, 400, 300), OPERATOR_RUNNING_MODAL);
  ASSERT_NE(control(), nullptr);
  EXPECT_EQ(control()->center_x, 350);
  EXPECT_EQ(control()->center_y, 300);
  EXPECT_FLOAT_EQ(RNA_float_get(op->ptr, "new_value"), 50.0f);
  int mouse[2];
  RNA_int_get_array(op->ptr, "initial_mouse", mouse);
  EXPECT_EQ(mouse[0], 350);
  EXPECT_EQ(mouse[1], 300);
  EXPECT_EQ(QVI_list_count(&wm.paintcursors), 1);
}

// Strength falls from 1 at the centre to 0 at 200 pixels, so 0.75 puts the centre 50 pixels away.
// The angle is given in radians but reported in degrees: for a quarter turn the centre lies 200
// pixels below the pointer, 300 - 200 = 100.
TEST_F(RadialControl, StrengthAndAngleCentres)
{
  begin(WM_RADIALCONTROL_STRENGTH, 0.75f, 400, 300);
  EXPECT_EQ(control()->center_x, 350);
  EXPECT_FLOAT_EQ(RNA_float_get(op->ptr, "new_value"), 0.75f);
  // Both halves share one operator, so the first control is ended before the next begin replaces
  // its data.
  wmEvent esc = wm_test_event(ESC, WM_EVENT_PRESS, 0, 0);
  WM_radial_control_step(C, op, &esc);

  begin(WM_RADIALCONTROL_ANGLE, float(M_PI / 2), 400, 300);
  EXPECT_EQ(control()->center_x, 400);
  EXPECT_EQ(control()->center_y, 100);
  EXPECT_NEAR(RNA_float_get(op->ptr, "new_value"), 90.0f, 0.01f);
}

// Ctrl snaps to the nearest step: sizes 57 and 54 give 60 and 50, strength 1 - 48/200 = 0.76 gives
// 0.8, and 135 degrees gives 140. Beyond the range values are clamped: 300 pixels give size 200 or
// strength 0. Pointing straight right reads as 360, not 0.
TEST_F(RadialControl, PointerMovesGiveTheClampedValueOfTheMode)
{
  struct Case {
    int mode;
    int dx, dy;
    bool ctrl;
    float value;
  };
  const Case cases[] = {
      {WM_RADIALCONTROL_SIZE, 57, 0, false, 57.0f},
      {WM_RADIALCONTROL_SIZE, 57, 0, true, 60.0f},
      {WM_RADIALCONTROL_SIZE, 54, 0, true, 50.0f},
      {WM_RADIALCONTROL_SIZE, 300, 0, false, 200.0f},
      {WM_RADIALCONTROL_STRENGTH, 0, 0, false, 1.0f},
      {WM_RADIALCONTROL_STRENGTH, 50, 0, false, 0.75f},
      {WM_RADIALCONTROL_STRENGTH, 48, 0, true, 0.8f},
      {WM_RADIALCONTROL_STRENGTH, 300, 0, false, 0.0f},
      {WM_RADIALCONTROL_ANGLE, 100, 0, false, 360.0f},
      {WM_RADIALCONTROL_ANGLE, 0, 100, false, 90.0f},
      {WM_RADIALCONTROL_ANGLE, -100, 0, false, 180.0f},
      {WM_RADIALCONTROL_ANGLE, 0, -100, false, 270.0f},
      {WM_RADIALCONTROL_ANGLE, -100, 100, true, 140.0f},
  };
  for (const Case &c : cases) {
    begin(c.mode, 0.0f, 400, 300);
    // Read after the begin because the centre depends on the mode; the offsets of each case are
    // measured from it.
    const int cx = control()->center_x, cy = control()->center_y;
    EXPECT_NEAR(move(cx + c.dx, cy + c.dy, c.ctrl), c.value, 1e-5f)
        << c.mode << " " << c.dx << " " << c.dy << " " << c.ctrl;
    wmEvent esc = wm_test_event(ESC, WM_EVENT_PRESS, 0, 0);
    WM_radial_control_step(C, op, &esc);
  }
}

// Left button and numpad enter run the exec once, right button and ESC do not. The pointer is
// moved to 80 pixels from the centre at 350 first, and new_value stays 80 either way, although the
// ending event itself carries position 0,0.
TEST_F(RadialControl, EndingEvents)
{
  struct Case {
    int kind;
    int result;
    int exec_calls;
  };
  for (const Case &c : {Case{LEFTMOUSE, OPERATOR_FINISHED, 1}, Case{NUMPAD_ENTER, OPERATOR_FINISHED, 1},
                        Case{RIGHTMOUSE, OPERATOR_CANCELLED, 0}, Case{ESC, OPERATOR_CANCELLED, 0}}) {
    g_exec_calls = 0;
    begin(WM_RADIALCONTROL_SIZE, 50.0f, 400, 300);
    move(350 + 80, 300);
    wmEvent e = wm_test_event(c.kind, WM_EVENT_PRESS, 0, 0);
    EXPECT_EQ(WM_radial_control_step(C, op, &e), c.result) << c.kind;
    EXPECT_EQ(g_exec_calls, c.exec_calls) << c.kind;
    EXPECT_FLOAT_EQ(RNA_float_get(op->ptr, "new_value"), 80.0f) << c.kind;
    EXPECT_EQ(op->customdata, nullptr);
    EXPECT_EQ(QVI_list_count(&wm.paintcursors), 0);
  }
  // Not reset in the loop, so it still holds the value from the last confirmed run; the cancelled
  // ones did not touch it.
  EXPECT_FLOAT_EQ(g_exec_value, 80.0f);
}

// A key without a meaning here neither ends the control nor changes the value, even though its
// event carries another position.
TEST_F(RadialControl, OtherEventsKeepRunning)
{
  begin(WM_RADIALCONTROL_SIZE, 50.0f, 400, 300);
  wmEvent key = wm_test_event(A, WM_EVENT_PRESS, 0, 0);
  EXPECT_EQ(WM_radial_control_step(C, op, &key), OPERATOR_RUNNING_MODAL);
  EXPECT_FLOAT_EQ(RNA_float_get(op->ptr, "new_value"), 50.0f);
}

// The text is built from the mode and new_value properties alone, so no control has to be running.
// Size is cut to a whole number and not rounded: 57.6 reads as 57.
TEST_F(RadialControl, HeaderText)
{
  struct Case {
    int mode;
    float value;
    const char *text;
  };
  for (const Case &c : {Case{WM_RADIALCONTROL_SIZE, 57.6f, "Size: 57"},
                        Case{WM_RADIALCONTROL_STRENGTH, 1.0f, "Strength: 1"},
                        Case{WM_RADIALCONTROL_ANGLE, 90.0f, "Angle: 90"}}) {
    RNA_enum_set(op->ptr, "mode", c.mode);
    RNA_float_set(op->ptr, "new_value", c.value);
    char text[32];
    WM_radial_control_string(op, text, sizeof(text));
    EXPECT_STREQ(text, c.text);
  }
}

} // namespace
