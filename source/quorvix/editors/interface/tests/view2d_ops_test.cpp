/* 2D-view operators run through the window manager: keymap items, exec and invoke calls and
 * the modal drags. */
#include "UI_view2d.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "WM_draw_api.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "outliner_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

namespace
{

// Runs the 2D-view operators as the window manager would, on a window, screen, area and region
// that are plain members linked together in SetUp. A test reaches an operator either through a
// keymap with keymap_event, or by name with call. An operator that starts a drag leaves a handler
// on the window, and modal_event then feeds it mouse moves and releases. The outcome is read from
// the region's cur, which starts at one view unit per pixel. Drags take their start from the
// window's event state, so tests set state.win_x and state.win_y before invoking one.
class View2DOps : public ::testing::Test {
 protected:
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  wmEvent state = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  SpaceOops outliner = {};
  wmKeyConfig *keyconf = nullptr;
  WM_DrawHooks saved_draw = {};
  int saved_uiflag = 0;
  short saved_viewzoom = 0;
  // Static because the hook that counts redraws is a lambda without captures and cannot reach the
  // fixture object. It therefore outlives a test and is zeroed in SetUp.
  static inline int redraws = 0;

  void SetUp() override
  {
    RNA_init();
    UI_view2d_operatortypes_register();
    saved_draw = WM_draw_hooks;
    redraws = 0;
    WM_draw_hooks.region_tag_redraw = [](ARegion *) { redraws++; };
    saved_uiflag = QKE_userdef.uiflag;
    saved_viewzoom = QKE_userdef.viewzoom;
    // Clears the zoom-to-mouse bit, so zooms are centred unless a test sets it.
    QKE_userdef.uiflag &= ~0x100000;

    win.eventstate = &state;
    win.screen = &screen;
    QVI_list_push_back(&wm.windows, &win);
    QVI_list_push_back(&screen.areabase, &area);
    QVI_list_push_back(&area.regionbase, &region);
    // The region starts at the window's origin, so window and region coordinates are the same
    // numbers in these tests.
    region.winrct = {0, 199, 0, 99};
    region.winx = 200;
    region.winy = 100;
    View2D &v = region.v2d;
    v.flag = V2D_IS_INITIALISED;
    v.winx = 200;
    v.winy = 100;
    // The smallest allowed size is one unit, which the flat strip in the border zoom test runs
    // into.
    v.min[0] = v.min[1] = 1;
    v.max[0] = v.max[1] = 100000;
    v.tot = {0, 1000, 0, 1000};
    // 200 units over 200 pixels and 100 over 100 make one unit per pixel on both axes, so expected
    // values can be read straight from mouse distances.
    v.cur = {100, 300, 100, 200};
    UI_view2d_masks_update(&v);

    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    keyconf = WM_keyconfig_create(&wm, "test");
    UI_view2d_keymap_register(keyconf);
  }

  void TearDown() override
  {
    // Handlers are released first, while the context they are released with and the operator types
    // still exist. The saved globals go back last, so the redraw hook stays in place during the
    // cleanup.
    WM_handlers_release(C, &win.modalhandlers);
    WM_handlers_release(C, &region.handlers);
    wm_window_events_release_all(&win);
    WM_keyconfig_delete(&wm, keyconf);
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
    WM_draw_hooks = saved_draw;
    QKE_userdef.uiflag = saved_uiflag;
    QKE_userdef.viewzoom = saved_viewzoom;
  }

  View2D &v2d() { return region.v2d; }

  wmEvent event(short kind, short value, int x = 0, int y = 0)
  {
    wmEvent e = {};
    e.kind = kind;
    e.state = value;
    e.win_x = short(x);
    e.win_y = short(y);
    return e;
  }

  /* Sends an event to the region's handlers of the named keymap. */
  int keymap_event(const char *keymap, wmEvent e)
  {
    /* As the event pass does for the region under the mouse. */
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    // The handler lives for this one event only, so a later call with another keymap does not also
    // meet this one.
    WM_event_add_keymap_handler(&region.handlers, WM_keymap_ensure(keyconf, keymap, 0, 0));
    const int result = wm_handlers_process(C, &e, &region.handlers);
    WM_handlers_release(C, &region.handlers);
    return result;
  }

  // Reaches only the handlers that a running drag has put on the window. The event state is not
  // updated from e.
  int modal_event(wmEvent e) { return wm_handlers_process(C, &e, &win.modalhandlers); }

  /* Calls idname with properties set by set_props (may be null). */
  template <typename F> int call(const char *idname, int context, F set_props)
  {
    PointerRNA *ptr = nullptr;
    IDProperty *properties = nullptr;
    // Allocates the pointer and its properties. The call only borrows them, so they are released
    // here afterwards, contents first and then the block itself.
    WM_op_item_properties_ensure(&ptr, &properties, idname);
    set_props(ptr);
    const int result = WM_operator_call_by_name(C, idname, context, ptr);
    WM_op_properties_release(ptr);
    MEM_free_block(ptr);
    return result;
  }
  int call(const char *idname, int context)
  {
    return call(idname, context, [](PointerRNA *) {});
  }
};

void expect_cur(const View2D &v, float xmin, float xmax, float ymin, float ymax)
{
  EXPECT_FLOAT_EQ(v.cur.xmin, xmin);
  EXPECT_FLOAT_EQ(v.cur.xmax, xmax);
  EXPECT_FLOAT_EQ(v.cur.ymin, ymin);
  EXPECT_FLOAT_EQ(v.cur.ymax, ymax);
}

} // namespace

TEST_F(View2DOps, WheelScrollsPassThroughLockedAxes)
{
  struct Row {
    const char *name;
    short keepofs;
    short kind;
    short ctrl, shift;
    float dx, dy;
  };
  /* One view unit per pixel: scrolls move 20 units sideways or 40 up and down. The plain wheel
   * zooms first; a view locked in both zoom axes (a list) passes it to the scrolls. */
  const Row rows[] = {
      {"wheel down scrolls down", 0, WHEELDOWNMOUSE, 0, 0, 0, -40},
      {"wheel down with y locked scrolls right", V2D_LOCKOFS_Y, WHEELDOWNMOUSE, 0, 0, 20, 0},
      {"wheel up with y locked scrolls left", V2D_LOCKOFS_Y, WHEELUPMOUSE, 0, 0, -20, 0},
      {"ctrl wheel up scrolls left", 0, WHEELUPMOUSE, 1, 0, -20, 0},
      {"shift wheel up scrolls up", 0, WHEELUPMOUSE, 0, 1, 0, 40},
      {"both offsets locked moves nothing", V2D_LOCKOFS_X | V2D_LOCKOFS_Y, WHEELDOWNMOUSE, 0, 0,
       0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    v2d().cur = {100, 300, 100, 200};
    v2d().keepofs = row.keepofs;
    // With both zoom axes locked the zoom operators let the wheel through, so the scroll items
    // later in the keymap get it.
    v2d().keepzoom = V2D_LOCKZOOM_X | V2D_LOCKZOOM_Y;
    wmEvent e = event(row.kind, WM_EVENT_PRESS);
    e.ctrl_key = row.ctrl;
    e.shift_key = row.shift;
    keymap_event("View2D", e);
    expect_cur(v2d(), 100 + row.dx, 300 + row.dx, 100 + row.dy, 200 + row.dy);
  }
  v2d().keepzoom = 0;
  v2d().keepofs = 0;
  // Without locks the same wheel event is taken by the zoom: cur grows at both ends instead of
  // moving.
  keymap_event("View2D", event(WHEELDOWNMOUSE, WM_EVENT_PRESS));
  EXPECT_LT(v2d().cur.xmin, 100.0f);
  EXPECT_GT(v2d().cur.xmax, 300.0f);
}

TEST_F(View2DOps, ScrollPropertiesAreAlwaysOverwritten)
{
  // The 500s must have no effect: the operator writes its own deltas, 0 and 40, so ymin goes from
  // 100 to 140.
  call("VIEW2D_OT_scroll_up", WM_OP_EXEC_DEFAULT, [](PointerRNA *ptr) {
    RNA_int_set(ptr, "deltax", 500);
    RNA_int_set(ptr, "deltay", 500);
  });
  expect_cur(v2d(), 100, 300, 140, 240);
  // A scroll moves content under a resting mouse, so a mouse move is requested along with the
  // redraw.
  EXPECT_EQ(win.addmousemove, 1);
  EXPECT_GT(redraws, 0);
}

TEST_F(View2DOps, PanExecMovesByPixelsAndFlagsTheOutliner)
{
  area.spacetype = SPACE_OUTLINER;
  QVI_list_push_back(&area.spacedata, &outliner);
  /* cur is 400 units over a 200-pixel region: two units a pixel in x. */
  v2d().cur = {0, 400, 0, 100};
  // 10 pixels at two units each move x by 20, and y, at one unit per pixel, moves by -5.
  const int result = call("VIEW2D_OT_pan", WM_OP_EXEC_DEFAULT, [](PointerRNA *ptr) {
    RNA_int_set(ptr, "deltax", 10);
    RNA_int_set(ptr, "deltay", -5);
  });
  EXPECT_EQ(result, OPERATOR_FINISHED);
  expect_cur(v2d(), 20, 420, -5, 95);
  EXPECT_TRUE(outliner.storeflag & STOREFLAG_KEEP_TREE);
  area.spacedata = {nullptr, nullptr};

  // With both offsets locked there is no direction left to pan in, so the call is cancelled.
  v2d().keepofs = V2D_LOCKOFS_X | V2D_LOCKOFS_Y;
  EXPECT_EQ(call("VIEW2D_OT_pan", WM_OP_EXEC_DEFAULT), OPERATOR_CANCELLED);
}

TEST_F(View2DOps, PanDragFollowsTheMouseAndALeftPressTurnsItIntoAZoom)
{
  // With 2 the zoom follows the distance dragged; the continuous form tested further down uses 0.
  QKE_userdef.viewzoom = 2;
  state.win_x = 50;
  state.win_y = 50;
  EXPECT_EQ(call("VIEW2D_OT_pan", WM_OP_INVOKE_DEFAULT), OPERATOR_RUNNING_MODAL);
  // The mouse goes 10 left and 5 down, and cur moves by +10 and +5, so the content stays under the
  // mouse.
  modal_event(event(MOUSEMOVE, WM_EVENT_NOTHING, 40, 45));
  expect_cur(v2d(), 110, 310, 105, 205);
  EXPECT_EQ(win.cursor, 14);

  // The state is moved along by hand so that the zoom drag starts where the pan ended, and not at
  // 50, 50.
  state.win_x = 40;
  state.win_y = 45;
  modal_event(event(LEFTMOUSE, WM_EVENT_PRESS, 40, 45));
  /* The zoom drag now runs: moving right by 10 zooms in by 10 % of the width at each end. */
  modal_event(event(MOUSEMOVE, WM_EVENT_NOTHING, 50, 45));
  // Ten percent of 200 is 20 at each end, so 110..310 becomes 130..290. The mouse kept its height,
  // so y is unchanged.
  expect_cur(v2d(), 130, 290, 105, 205);
  modal_event(event(MIDDLEMOUSE, WM_EVENT_RELEASE, 50, 45));
  modal_event(event(LEFTMOUSE, WM_EVENT_RELEASE, 50, 45));
  // Neither the pan nor the zoom may leave a handler behind once both buttons are up.
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

TEST_F(View2DOps, TrackpadPanMovesByTheGesture)
{
  wmEvent e = event(TRACKPADPAN, WM_EVENT_NOTHING, 50, 50);
  // The move is the last position minus the present one: 60 - 50 = 10 in x and 40 - 50 = -10 in y.
  // It is complete in one event, so no drag starts.
  e.last_x = 60;
  e.last_y = 40;
  keymap_event("View2D", e);
  expect_cur(v2d(), 110, 310, 90, 190);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

TEST_F(View2DOps, ContinuousZoomKeepsItsRateWhileTheMouseRests)
{
  QKE_userdef.viewzoom = 0;
  state.win_x = 50;
  state.win_y = 50;
  EXPECT_EQ(call("VIEW2D_OT_zoom", WM_OP_INVOKE_DEFAULT), OPERATOR_RUNNING_MODAL);
  /* 20 pixels right of the start: 20 % of the width, a twentieth of it per event. */
  modal_event(event(MOUSEMOVE, WM_EVENT_NOTHING, 70, 50));
  const float first = v2d().cur.xmin - 100;
  // 20 % of 200 is 40, and a twentieth of that is 2 units at each end.
  EXPECT_FLOAT_EQ(first, 2.0f);
  const float width = v2d().cur.xmax - v2d().cur.xmin;
  // The same position again still zooms, since the rate depends on the distance from the start.
  // The width is now 196, so this step is 196 * 0.01 * 20 / 20 = 1.96.
  modal_event(event(MOUSEMOVE, WM_EVENT_NOTHING, 70, 50));
  EXPECT_NEAR(v2d().cur.xmin - 100 - first, width * 0.01f * 20 / 20, 1e-4);
  modal_event(event(LEFTMOUSE, WM_EVENT_RELEASE, 70, 50));
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

TEST_F(View2DOps, StepZoomWithoutInvokeZoomsAroundTheCentre)
{
  struct Row {
    const char *name;
    const char *idname;
    bool zoom_to_mouse;
    float side;
  };
  // The two factors undo each other: zooming in scales the width by 1 - 2 * 0.0375 = 0.925, and
  // zooming out by 1 + 0.075 / 0.925 = 1 / 0.925. For a width of 200, zooming in gives
  // 107.5..292.5.
  const Row rows[] = {
      {"zoom out widens by 0.0375 / 0.925 each side", "VIEW2D_OT_zoom_out", false,
       -0.0375f / 0.925f},
      {"zoom in narrows by 0.0375 each side", "VIEW2D_OT_zoom_in", false, 0.0375f},
      {"zoom to the mouse without a mouse uses the centre", "VIEW2D_OT_zoom_out", true,
       -0.0375f / 0.925f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The last row sets the flag but calls exec, which has no event to take a position from, so
    // the result equals the first row.
    QKE_userdef.uiflag = row.zoom_to_mouse ? 0x100000 : 0;
    v2d().cur = {100, 300, 100, 200};
    EXPECT_EQ(call(row.idname, WM_OP_EXEC_DEFAULT), OPERATOR_FINISHED);
    expect_cur(v2d(), 100 + 200 * row.side, 300 - 200 * row.side, 100 + 100 * row.side,
               200 - 100 * row.side);
  }
}

TEST_F(View2DOps, StepZoomToTheMouseKeepsThePointUnderIt)
{
  QKE_userdef.uiflag = 0x100000;
  state.win_x = 50;
  state.win_y = 80;
  float before_x = 0;
  float before_y = 0;
  // The view point under the mouse is taken before and after the zoom and has to stay the same
  // within rounding.
  UI_view2d_from_region_coords(&v2d(), 50, 80, &before_x, &before_y);
  EXPECT_EQ(call("VIEW2D_OT_zoom_in", WM_OP_INVOKE_DEFAULT), OPERATOR_FINISHED);
  float after_x = 0;
  float after_y = 0;
  UI_view2d_from_region_coords(&v2d(), 50, 80, &after_x, &after_y);
  EXPECT_NEAR(after_x, before_x, 1e-3);
  EXPECT_NEAR(after_y, before_y, 1e-3);
  // Without this check a zoom that did nothing would pass the two comparisons above.
  EXPECT_LT(v2d().cur.xmax - v2d().cur.xmin, 200.0f);
}

TEST_F(View2DOps, ZoomPollsAndLocks)
{
  v2d().keepzoom = V2D_LOCKZOOM_X | V2D_LOCKZOOM_Y;
  // Passing through, and not cancelling, lets another item in the keymap use the same event.
  EXPECT_EQ(call("VIEW2D_OT_zoom_in", WM_OP_EXEC_DEFAULT), OPERATOR_PASS_THROUGH);
  expect_cur(v2d(), 100, 300, 100, 200);

  v2d().keepzoom = V2D_LOCKZOOM_Y;
  // One locked axis does not stop the operator: x widens and y stays as it was.
  EXPECT_EQ(call("VIEW2D_OT_zoom_out", WM_OP_EXEC_DEFAULT), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(v2d().cur.ymin, 100.0f);
  EXPECT_LT(v2d().cur.xmin, 100.0f);

  // Without V2D_IS_INITIALISED the reset must leave cur alone.
  v2d().flag = 0;
  v2d().cur = {30, 130, 40, 90};
  call("VIEW2D_OT_reset", WM_OP_EXEC_DEFAULT);
  expect_cur(v2d(), 30, 130, 40, 90);
}

TEST_F(View2DOps, DragZoomExecAndLockedOffset)
{
  struct Row {
    const char *name;
    short keepofs;
    rctf expected;
  };
  // A delta moves both ends inwards by that amount. With the x offset locked xmin cannot move, so
  // xmax takes both shares, 300 - 2 * 10 = 280, and the width is 180 either way.
  const Row rows[] = {
      {"both ends move", 0, {110, 290, 105, 195}},
      {"a locked x offset keeps xmin", V2D_LOCKOFS_X, {100, 280, 105, 195}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    v2d().cur = {100, 300, 100, 200};
    v2d().keepofs = row.keepofs;
    EXPECT_EQ(call("VIEW2D_OT_zoom", WM_OP_EXEC_DEFAULT,
                   [](PointerRNA *ptr) {
                     RNA_float_set(ptr, "deltax", 10);
                     RNA_float_set(ptr, "deltay", 5);
                   }),
              OPERATOR_FINISHED);
    expect_cur(v2d(), row.expected.xmin, row.expected.xmax, row.expected.ymin,
               row.expected.ymax);
  }
}

TEST_F(View2DOps, BorderZoomInAndOut)
{
  struct Row {
    const char *name;
    int mode;
    rcti border;
    rctf expected;
  };
  /* The mask is 0..199 by 0..99 over cur (100, 300) x (100, 200). */
  const Row rows[] = {
      {"in takes the border", GESTURE_MODAL_IN, {0, 199, 0, 99}, {100, 300, 100, 200}},
      {"in to a flat strip keeps one unit", GESTURE_MODAL_IN, {0, 199, 0, 0}, {100, 300, 99.5f, 100.5f}},
      {"out by twice", GESTURE_MODAL_OUT, {0, 199, 0, 99}, {0, 400, 50, 250}},
      {"a flat border leaves that axis", GESTURE_MODAL_OUT, {0, 199, 50, 50}, {0, 400, 100, 200}},
  };
  for (const Row &row : rows) {
    // The whole-mask border maps onto cur itself, so zooming in changes nothing, while zooming out
    // doubles the size around the centre: 100..300 becomes 0..400. The flat strip at pixel 0 is
    // widened around y = 100 to one unit, 99.5..100.5. Zooming out by a flat border has no height
    // to scale by, so y is kept.
    SCOPED_TRACE(row.name);
    v2d().cur = {100, 300, 100, 200};
    call("VIEW2D_OT_zoom_border", WM_OP_EXEC_DEFAULT, [&row](PointerRNA *ptr) {
      RNA_int_set(ptr, "gesture_mode", row.mode);
      RNA_int_set(ptr, "xmin", row.border.xmin);
      RNA_int_set(ptr, "xmax", row.border.xmax);
      RNA_int_set(ptr, "ymin", row.border.ymin);
      RNA_int_set(ptr, "ymax", row.border.ymax);
    });
    expect_cur(v2d(), row.expected.xmin, row.expected.xmax, row.expected.ymin,
               row.expected.ymax);
  }
}

TEST_F(View2DOps, ResetPutsAPanelListAtTheTopLeft)
{
  View2D &v = v2d();
  // These flags keep the view at x of zero or more and y of zero or less, so the top left corner
  // is (0, 0).
  v.align = V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_POS_Y;
  v.tot = {0, 1000, -1000, 0};
  v.cur = {30, 130, -70, -20};
  keymap_event("View2D Buttons List", event(HOME, WM_EVENT_PRESS));
  // The size also returns to one unit per pixel: 200 by 100 for this region.
  expect_cur(v, 0, 200, -100, 0);
}

// Adds a tall region with a vertical bar on the right, for clicks and drags on its handle.
class View2DScrollBar : public View2DOps {
 protected:
  void SetUp() override
  {
    View2DOps::SetUp();
    /* A 100 x 300 region with a right bar over 3000 units, showing 1500 .. 1800. */
    region.winrct = {0, 99, 0, 299};
    View2D &v = v2d();
    v.winx = 100;
    v.winy = 300;
    v.scroll = V2D_SCROLL_RIGHT;
    // The masks are made again because the size and the scroll flags differ from those the base
    // class used.
    UI_view2d_masks_update(&v);
    v.tot = {0, 100, 0, 3000};
    v.cur = {0, 100, 1500, 1800};
  }
  // A drag is scaled by the whole bar, 0..299, and not by the inset one the handle is drawn in.
  // One pixel is about 10.03 units.
  float units_per_bar_pixel() const { return 3000.0f / 299.0f; }
  int press(int y)
  {
    // x = 90 lies on the 18-pixel bar at 82..99. The position goes into both the state and the
    // event, so they agree whichever is read.
    state.win_x = 90;
    state.win_y = short(y);
    return keymap_event("View2D", event(LEFTMOUSE, WM_EVENT_PRESS, 90, y));
  }
};

TEST_F(View2DScrollBar, ClickBelowTheHandleJumpsByMostOfIt)
{
  View2DScrollers *sc = UI_view2d_scrollers_compute(C, &v2d(), V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                    V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  // The handle's length is taken from the computed scrollers, so the expected jump follows the
  // bar's geometry: 178 - 149 = 29 pixels.
  const float handle = float(sc->vert_handle_hi - sc->vert_handle_lo);
  UI_view2d_scrollers_release(sc);
  press(50);
  EXPECT_EQ(v2d().scroll_ui, V2D_SCROLL_V_ACTIVE);
  modal_event(event(LEFTMOUSE, WM_EVENT_RELEASE, 90, 50));
  // 0.8 * 29 pixels * 10.03 is about 233 units, so the view goes from 1500 to about 1267, keeping
  // some of the old content in sight.
  const float moved = -0.8f * handle * units_per_bar_pixel();
  EXPECT_NEAR(v2d().cur.ymin, 1500 + moved, 1e-2);
  EXPECT_NEAR(v2d().cur.ymax, 1800 + moved, 1e-2);
  EXPECT_EQ(v2d().scroll_ui, 0);
  EXPECT_EQ(win.modalhandlers.first, nullptr);
}

TEST_F(View2DScrollBar, DraggingTheHandleOrItsEnds)
{
  struct Row {
    const char *name;
    short scroll_extra;
    int press_y;
    float ymin_moves, ymax_moves;
  };
  /* The handle spans 149 .. 178; its ends grab only when the bar shows a scale. */
  const Row rows[] = {
      {"the handle moves both ends", 0, 163, 10, 10},
      {"without a scale the top end moves the handle", 0, 176, 10, 10},
      {"with a scale the top end stretches", V2D_SCROLL_SCALE_VERTICAL, 176, 0, 10},
      {"with a scale the bottom end shrinks", V2D_SCROLL_SCALE_VERTICAL, 151, 10, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Both cur and the scroll flags are set again for each row, as the drag before has moved the
    // view.
    v2d().cur = {0, 100, 1500, 1800};
    v2d().scroll = short(V2D_SCROLL_RIGHT | row.scroll_extra);
    press(row.press_y);
    modal_event(event(MOUSEMOVE, WM_EVENT_NOTHING, 90, row.press_y + 10));
    modal_event(event(LEFTMOUSE, WM_EVENT_RELEASE, 90, row.press_y + 10));
    EXPECT_NEAR(v2d().cur.ymin, 1500 + row.ymin_moves * units_per_bar_pixel(), 1e-2);
    EXPECT_NEAR(v2d().cur.ymax, 1800 + row.ymax_moves * units_per_bar_pixel(), 1e-2);
    EXPECT_EQ(win.modalhandlers.first, nullptr);
  }
}

TEST_F(View2DScrollBar, UnusableBarsPassTheClickOn)
{
  struct Row {
    const char *name;
    short scroll_extra;
    short keepofs;
  };
  const Row rows[] = {
      {"full bar", V2D_SCROLL_VERTICAL_FULLR, 0},
      {"locked offset on the handle", 0, V2D_LOCKOFS_Y},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    v2d().scroll = short(V2D_SCROLL_RIGHT | row.scroll_extra);
    v2d().keepofs = row.keepofs;
    // The result is a set of bits. Without the break bit the click remains available to other
    // handlers.
    EXPECT_EQ(press(163) & WM_HANDLER_BREAK, 0);
    EXPECT_EQ(win.modalhandlers.first, nullptr);
    EXPECT_EQ(v2d().scroll_ui, 0);
  }
  v2d().scroll = V2D_SCROLL_RIGHT;
  v2d().keepofs = 0;
  // The same click on a usable bar is consumed, which shows that the rows above failed to grab
  // because of their flags and not because the position missed the handle.
  EXPECT_EQ(press(163) & WM_HANDLER_BREAK, WM_HANDLER_BREAK);
  // Ends the drag that the successful press started.
  modal_event(event(LEFTMOUSE, WM_EVENT_RELEASE, 90, 163));
}
