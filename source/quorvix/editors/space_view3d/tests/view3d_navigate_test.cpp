/* Orbiting, panning and zooming a main region: how trackball and turntable drags turn the view,
 * the axis snap, wheel and camera zoom bounds, the modal keymaps and the depth reads. */

#include "ED_view3d.h"
#include "view3d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace
{

// A quarter turn about X, w first: cos(-45°) and sin(-45°) of the half angle. The snap test builds
// its starting views from it.
constexpr float FRONT[4] = {0.7071068f, -0.7071068f, 0.0f, 0.0f};
// Bit of QKE_userdef.flag that selects trackball rotation; with the bit clear, drags turn the view
// as a turntable.
constexpr int TRACKBALL = 0x20;

// Builds one window with a single 3D view area and calls the operators' callbacks directly,
// without an event loop. The window, area, region and view are plain members, so the lists and the
// context merely point at them; what the window manager allocates is freed in TearDown.
class Navigate : public ::testing::Test
{
protected:
  CTX_ServiceHooks saved_hooks = {};
  UserDef saved_userdef = {};
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  wmEvent state = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  View3D v3d = {};
  RegionView3D rv3d = {};
  wmKeyConfig *keyconf = nullptr;

  void SetUp() override
  {
    // The hooks and the preferences are globals. Saving them here and restoring them in TearDown
    // lets a test set preference bits without cleaning up after itself.
    saved_hooks = CTX_hooks;
    saved_userdef = QKE_userdef;
    QKE_userdef.flag = 0;
    QKE_userdef.uiflag = 0;
    QKE_userdef.viewzoom = 0;
    RNA_init();
    // Types are registered before the keymaps are defined, because defining them also attaches a
    // modal keymap to its operator type.
    view3d_operatortypes_register();
    keyconf = WM_keyconfig_create(&wm, "Quorvix");
    view3d_keymap_define(keyconf);

    v3d.spacetype = SPACE_VIEW3D;
    v3d.grid = 1.0f;
    v3d.far = 500.0f;
    area.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&area.spacedata, &v3d);
    region.regiontype = RGN_TYPE_WINDOW;
    // The rectangle includes both ends: 0..400 is 401 pixels wide, which puts the centre at (200,
    // 150).
    region.winrct = {0, 400, 0, 300};
    region.winx = 401;
    region.winy = 301;
    region.regiondata = &rv3d;
    QVI_list_push_back(&area.regionbase, &region);
    QVI_quat_identity(rv3d.viewquat);
    rv3d.dist = 10.0f;
    rv3d.persp = RV3D_PERSP;
    for (int i = 0; i < 4; i++) {
      // Nothing is drawn here, so identity matrices take the place of those a redraw would leave.
      // A test overwrites single entries where it needs another view.
      rv3d.persmat[i][i] = rv3d.persinv[i][i] = rv3d.viewinv[i][i] = 1.0f;
    }
    win.eventstate = &state;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    // As the tests call on_modal themselves, a handler stays listed even after its operator has
    // finished. view3d_nav_end therefore also meets operators whose customdata is already null.
    // Operators have to be released before their types are freed further down, since op->type
    // points there.
    while (auto *h = static_cast<wmHandlerEntry *>(win.modalhandlers.first)) {
      QVI_list_unlink(&win.modalhandlers, h);
      if (h->run_operator) {
        view3d_nav_end(C, h->run_operator);
        WM_operator_release(h->run_operator);
      }
      MEM_free_block(h);
    }
    CTX_free(C);
    while (auto *kc = static_cast<wmKeyConfig *>(wm.keyconfigs.first)) {
      QVI_list_unlink(&wm.keyconfigs, kc);
      WM_keyconfig_destroy(kc);
    }
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_hooks = saved_hooks;
    QKE_userdef = saved_userdef;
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
  // The event as it looks after keymap translation: the kind is EVT_MODAL_MAP and the state holds
  // the modal value instead of press or release.
  static wmEvent modal(int value, int x, int y)
  {
    return event(EVT_MODAL_MAP, x, y, value);
  }
  /* An operator that ran modal stays with its handler (freed at tear-down). */
  wmOperator *make(const char *idname)
  {
    return wm_operator_instance_create(&wm, WM_operatortype_lookup_silent(idname), nullptr,
                                       nullptr);
  }
  // Releases the operator unless it went modal, in which case its handler keeps it. The caller
  // must not use op after any other result.
  int run_invoke(wmOperator *op, const wmEvent &e)
  {
    const int result = op->type->on_invoke(C, op, &e);
    if (!(result & OPERATOR_RUNNING_MODAL)) {
      WM_operator_release(op);
    }
    return result;
  }
  /* Starts a rotation with a middle-button press at (x, y). */
  wmOperator *start_rotate(int x, int y)
  {
    wmOperator *op = make("VIEW3D_OT_rotate");
    EXPECT_EQ(op->type->on_invoke(C, op, ptr(event(MIDDLEMOUSE, x, y))),
              OPERATOR_RUNNING_MODAL);
    return op;
  }
  // Gives a temporary event an address that outlasts the expression. The next call overwrites it,
  // so a returned pointer is good for one event at a time.
  const wmEvent *ptr(const wmEvent &e)
  {
    held = e;
    return &held;
  }
  wmEvent held = {};
  // Valid while the navigation runs; customdata is null once it has ended.
  ViewNavData *nav(wmOperator *op)
  {
    return static_cast<ViewNavData *>(op->customdata);
  }
};

::testing::AssertionResult quats_near(const float a[4], const float b[4], float tolerance)
{
  // Compares component by component, so q and -q count as different although they describe the
  // same rotation.
  for (int i = 0; i < 4; i++) {
    if (std::fabs(a[i] - b[i]) > tolerance) {
      return ::testing::AssertionFailure()
             << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") vs (" << b[0]
             << ", " << b[1] << ", " << b[2] << ", " << b[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(Navigate, TrackballDragBackToItsStartRestoresTheStartRotationExactly)
{
  QKE_userdef.flag = TRACKBALL;
  // Already of unit length: 0.64 + 0.04 + 0.16 + 0.16 = 1.
  const float start[4] = {0.8f, 0.2f, -0.4f, 0.4f};
  QVI_quat_copy(rv3d.viewquat, start);
  wmOperator *op = start_rotate(150, 120);
  for (const auto &[x, y] : {std::pair{190, 160}, std::pair{20, 280}, std::pair{150, 120}}) {
    EXPECT_EQ(op->type->on_modal(C, op, ptr(event(MOUSEMOVE, x, y))), OPERATOR_RUNNING_MODAL);
  }
  for (int i = 0; i < 4; i++) {
    // Exact equality needs each move to turn the start rotation by the whole drag since the press.
    // Summed steps would leave rounding errors, which is why the turntable test below compares
    // with a tolerance.
    EXPECT_EQ(rv3d.viewquat[i], start[i]) << "component " << i;
  }
  EXPECT_EQ(rv3d.view, 0);
  EXPECT_TRUE(rv3d.rflag & RV3D_FLAG_NAVIGATING);
  // A raw button release ends the rotation as well, without passing through the modal keymap.
  EXPECT_EQ(op->type->on_modal(C, op, ptr(event(MIDDLEMOUSE, 150, 120, WM_EVENT_RELEASE))),
            OPERATOR_FINISHED);
  EXPECT_FALSE(rv3d.rflag & RV3D_FLAG_NAVIGATING);
  EXPECT_EQ(op->customdata, nullptr);
}

TEST_F(Navigate, TurntableStepsAccumulateAboutTheWorldVertical)
{
  wmOperator *op = start_rotate(200, 150);
  for (int x = 210; x <= 240; x += 10) {
    op->type->on_modal(C, op, ptr(event(MOUSEMOVE, x, 150)));
  }
  /* Four steps of ten pixels: 40 * 0.0035 half-radians about Z. */
  const float expected[4] = {std::cos(0.14f), 0.0f, 0.0f, std::sin(0.14f)};
  EXPECT_TRUE(quats_near(rv3d.viewquat, expected, 1e-5f));
  /* Back to the start column turns back: the steps are relative, not absolute. */
  op->type->on_modal(C, op, ptr(event(MOUSEMOVE, 200, 150)));
  const float identity[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(quats_near(rv3d.viewquat, identity, 1e-5f));
}

TEST_F(Navigate, UpsideDownViewTurnsTheOtherWay)
{
  // A negative entry here marks the view as upside down. The sign is taken when the rotation
  // starts, so it must be set before the press. The 20 pixel drag then gives 20 * 0.0035 = 0.07
  // with its direction reversed.
  rv3d.persmat[2][1] = -0.5f;
  wmOperator *op = start_rotate(200, 150);
  EXPECT_EQ(nav(op)->turn_sign, -1.0f);
  op->type->on_modal(C, op, ptr(event(MOUSEMOVE, 220, 150)));
  EXPECT_NEAR(rv3d.viewquat[3], -std::sin(0.07f), 1e-6f);
}

TEST_F(Navigate, TrackballLengthPastTwoPointTwoWraps)
{
  QKE_userdef.flag = TRACKBALL;
  /* From the left edge to the right edge: the trackball points are (2, 0, -0.3025) and
   * (-2, 0, -0.3025), 4 apart, so s = 1.818 wraps to -0.182. */
  wmOperator *op = start_rotate(0, 150);
  op->type->on_modal(C, op, ptr(event(MOUSEMOVE, 400, 150)));
  // The wrapped half angle is -0.182 * pi / 2 = -0.286, with cosine 0.96. Unwrapped it would be
  // 2.856 with cosine -0.96: the same orientation but a negated quaternion, which both checks
  // reject.
  const float s = 4.0f / 2.2f - 2.0f;
  EXPECT_NEAR(rv3d.viewquat[0], std::cos(s * float(M_PI) / 2.0f), 1e-5f);
  EXPECT_GT(rv3d.viewquat[0], 0.9f) << "a short turn, not nearly half a revolution";
}

TEST_F(Navigate, TrackballStepInARegionTooNarrowForItEnds)
{
  QKE_userdef.flag = TRACKBALL;
  // A quarter of this width is less than one pixel, where the trackball scale degenerates. The
  // resulting orientation is not checked; what counts is that the step returns, as a wrap that
  // kept subtracting from an infinite length would not.
  region.winrct = {0, 3, 0, 300};
  region.winx = 4;
  wmOperator *op = start_rotate(0, 150);
  EXPECT_EQ(op->type->on_modal(C, op, ptr(event(MOUSEMOVE, 3, 150))), OPERATOR_RUNNING_MODAL);
}

TEST_F(Navigate, TrackballPointUsesAQuarterOfTheWidth)
{
  const rcti rect = {0, 400, 0, 300};
  float p[3];
  // The scale is 400 / 4 = 100 pixels per unit and x grows to the left, so 100 pixels left of the
  // centre gives +1. At the centre the point lies on the sphere of radius 1.1, hence -1.1 below.
  view3d_trackball_point(&rect, 100, 150, p);
  EXPECT_FLOAT_EQ(p[0], 1.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  EXPECT_FLOAT_EQ(p[2], -0.605f) << "outside the sphere part: the hyperbola 0.605 / d";
  view3d_trackball_point(&rect, 200, 150, p);
  EXPECT_FLOAT_EQ(p[2], -1.1f);
}

/* Where a world point sits in view space under the region view's rotation and offset. */
void view_position(RegionView3D *rv3d, const float world[3], float out[3])
{
  // The matrix is rebuilt on each call, because the drag changes viewquat and ofs between the two
  // measurements. This overwrites rv3d->viewmat.
  View3D v3d = {};
  ED_view3d_view_matrix_set(nullptr, &v3d, rv3d);
  QVI_m4_transform_point_to(out, rv3d->viewmat, world);
}

TEST_F(Navigate, RotationAboutTheSelectionKeepsItsCentreInPlace)
{
  // Static because the hook is a plain function pointer: its lambda can't capture, yet it has to
  // see the centre and the flag that changes per case.
  static const float centre[3] = {2.0f, 1.0f, 0.5f};
  static bool selected = true;
  const auto saved = ED_view3d_hooks.selection_centre;
  ED_view3d_hooks.selection_centre = [](bContext *, float r[3]) {
    if (selected) {
      QVI_v3_copy(r, centre);
    }
    // Zero reports that nothing is selected and leaves r unwritten, so the rotation has to fall
    // back on view3d_selection_pivot.
    return int(selected);
  };
  QKE_userdef.uiflag = 0x4000;
  struct Case {
    int flag;
    bool selected;
    float last_pivot[3];
  };
  // The first two cases seed the last pivot with the origin, so the centre can stay in place only
  // if the hook's answer is used. The third seeds it with the centre itself, as the hook gives
  // none.
  const Case cases[] = {
      {0, true, {0.0f, 0.0f, 0.0f}},
      {TRACKBALL, true, {0.0f, 0.0f, 0.0f}},
      {0, false, {2.0f, 1.0f, 0.5f}}, /* nothing selected: the last pivot again */
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.flag ? "trackball" : (k.selected ? "turntable" : "turntable, no selection"));
    QKE_userdef.flag = k.flag;
    selected = k.selected;
    QVI_v3_copy(view3d_selection_pivot, k.last_pivot);
    const float start[4] = {0.9f, -0.3f, 0.2f, 0.25f};
    QVI_quat_copy(rv3d.viewquat, start);
    QVI_quat_normalize(rv3d.viewquat);
    rv3d.ofs[0] = 0.5f;
    rv3d.ofs[1] = -1.0f;
    rv3d.ofs[2] = 0.0f;
    float before[3], after[3];
    view_position(&rv3d, centre, before);
    wmOperator *op = start_rotate(200, 150);
    op->type->on_modal(C, op, ptr(event(MOUSEMOVE, 240, 120)));
    op->type->on_modal(C, op, ptr(event(MOUSEMOVE, 260, 100)));
    view_position(&rv3d, centre, after);
    // Without this check the position test would also pass for a view that never turned.
    // Normalizing alone changes the component by about 0.001, well below the limit.
    EXPECT_GT(std::fabs(rv3d.viewquat[0] - start[0]), 0.01f) << "the view turned";
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(after[i], before[i], 1e-4f) << "axis " << i;
    }
    // Ends the navigation so that the next case starts from a fresh press.
    op->type->on_modal(C, op, ptr(modal(VIEW3D_NAV_MODAL_CONFIRM, 260, 100)));
  }
  // The fixture saves CTX_hooks but not this table, so the test restores it itself.
  ED_view3d_hooks.selection_centre = saved;
}

// The view field is the expected rv3d.view after the snap; -1 marks a start that is too far from
// any axis orientation, where the rotation must stay as it was.
struct SnapCase {
  const char *what;
  float start[4];
  float expected[4];
  int view;
};

TEST_F(Navigate, AxisSnapKeyTakesTheNearbyOrientation)
{
  // Quaternions hold half the angle: 0.1 here is a turn of 0.2 radians, or 11.5 degrees.
  const float c = std::cos(0.1f), s = std::sin(0.1f);
  float near_front[4];
  const float turn[4] = {c, 0.0f, 0.0f, s}; /* 11.5 degrees about Z */
  QVI_quat_mul(near_front, FRONT, turn);
  // The half angle pi / 16 is a turn of 22.5 degrees, equally far from the front view and from the
  // one turned by 45 degrees, so neither is near enough to snap to.
  const float c2 = std::cos(float(M_PI) / 16.0f), s2 = std::sin(float(M_PI) / 16.0f);
  float front_22[4];
  const float turn22[4] = {c2, 0.0f, 0.0f, s2}; /* 22.5 degrees about Z */
  QVI_quat_mul(front_22, FRONT, turn22);
  // pi / 8 - 0.05 = 0.343 is a turn of 39 degrees, about 6 short of the 45 degree orientation.
  const float c3 = std::cos(float(M_PI) / 8.0f - 0.05f), s3 = std::sin(float(M_PI) / 8.0f - 0.05f);
  float near_45[4];
  const float turn45[4] = {c3, 0.0f, 0.0f, s3}; /* 39 degrees about Z */
  QVI_quat_mul(near_45, FRONT, turn45);
  const SnapCase cases[] = {
      {"near front", {}, {0.7071068f, -0.7071068f, 0.0f, 0.0f}, 1},
      {"near front turned 45 degrees", {}, {0.6532815f, -0.6532815f, 0.2705981f, 0.2705981f}, 0},
      {"half-way between", {}, {}, -1},
  };
  const float *starts[] = {near_front, near_45, front_22};
  for (int i = 0; i < 3; i++) {
    const SnapCase &k = cases[i];
    SCOPED_TRACE(k.what);
    QVI_quat_copy(rv3d.viewquat, starts[i]);
    // A value no case expects, so the checks show that the rotation really rewrote it.
    rv3d.view = 7;
    wmOperator *op = start_rotate(200, 150);
    op->type->on_modal(C, op, ptr(modal(VIEW3D_NAV_MODAL_AXIS_SNAP_ENABLE, 200, 150)));
    if (k.view < 0) {
      EXPECT_TRUE(quats_near(rv3d.viewquat, starts[i], 1e-6f));
      EXPECT_EQ(rv3d.view, 0);
    }
    else {
      for (int j = 0; j < 4; j++) {
        // Exact, because the snap must store the axis orientation itself and not a rotation turned
        // close to it.
        EXPECT_EQ(rv3d.viewquat[j], k.expected[j]) << "component " << j;
      }
      EXPECT_EQ(rv3d.view, k.view);
    }
    op->type->on_modal(C, op, ptr(modal(VIEW3D_NAV_MODAL_AXIS_SNAP_DISABLE, 200, 150)));
    EXPECT_EQ(nav(op)->snap_to_axes, 0);
    EXPECT_EQ(op->type->on_modal(C, op, ptr(modal(VIEW3D_NAV_MODAL_CONFIRM, 200, 150))),
              OPERATOR_FINISHED);
  }
}

TEST_F(Navigate, RotationLeavesOrthographicAndCameraViewsForPerspective)
{
  struct Case {
    short persp;
    int uiflag;
    short expected;
  };
  // Orthographic stays as it is unless bit 0x800 is set, while a camera view changes to
  // perspective even without that bit.
  const Case cases[] = {
      {RV3D_ORTHO, 0, RV3D_ORTHO},
      {RV3D_ORTHO, 0x800, RV3D_PERSP},
      {RV3D_CAMOB, 0, RV3D_PERSP},
  };
  for (const Case &k : cases) {
    rv3d.persp = k.persp;
    QKE_userdef.uiflag = k.uiflag;
    wmOperator *op = start_rotate(200, 150);
    EXPECT_EQ(rv3d.persp, k.expected) << "persp " << k.persp << " uiflag " << k.uiflag;
    op->type->on_modal(C, op, ptr(modal(VIEW3D_NAV_MODAL_CONFIRM, 200, 150)));
  }
}

TEST_F(Navigate, LockedViewRefusesRotation)
{
  // The lock is checked twice: these tests call on_invoke directly and so bypass the poll, and the
  // invoke has to refuse by itself.
  rv3d.viewlock = 1;
  EXPECT_EQ(view3d_rotate_poll(C), 0);
  EXPECT_EQ(run_invoke(make("VIEW3D_OT_rotate"), event(MIDDLEMOUSE, 200, 150)),
            OPERATOR_CANCELLED);
  rv3d.viewlock = 0;
  EXPECT_EQ(view3d_rotate_poll(C), 1);
}

TEST_F(Navigate, TrackpadGesturesRotateOneStepAndFinish)
{
  wmEvent pan = event(TRACKPADPAN, 200, 150, 0);
  // The step runs from the event position to its last position: 220 - 200 = 20 pixels, or 0.07
  // half-radians, just as a mouse drag from 200 to 220 would give.
  pan.last_x = 220;
  pan.last_y = 150;
  EXPECT_EQ(run_invoke(make("VIEW3D_OT_rotate"), pan), OPERATOR_FINISHED);
  EXPECT_NEAR(rv3d.viewquat[3], std::sin(0.07f), 1e-6f);
  // The gesture is finished within the invoke, so no modal handler may be left behind.
  EXPECT_EQ(win.modalhandlers.first, nullptr);
  EXPECT_FALSE(rv3d.rflag & RV3D_FLAG_NAVIGATING);
}

struct CamZoomCase {
  float start;
  int delta;
  float expected;
};

TEST_F(Navigate, CameraViewWheelZoomStepsCamzoomWithinBounds)
{
  rv3d.persp = RV3D_CAMOB;
  // A step is 10 and the result is clamped to -30..300: 295 + 10 stops at 300 and -25 - 10 stops
  // at -30. A delta of zero counts as zooming in.
  const CamZoomCase cases[] = {
      {0.0f, 1, 10.0f},    {295.0f, 1, 300.0f},  {300.0f, 1, 300.0f}, {0.0f, 0, 10.0f},
      {0.0f, -1, -10.0f}, {-25.0f, -1, -30.0f}, {-30.0f, -1, -30.0f},
  };
  for (const CamZoomCase &k : cases) {
    rv3d.camzoom = k.start;
    wmOperator *op = make("VIEW3D_OT_zoom");
    RNA_int_set(op->ptr, "delta", k.delta);
    // Zero goes through on_exec, since an invoke without a delta would start a modal zoom instead
    // of taking one step.
    const int result = k.delta == 0 ? op->type->on_exec(C, op)
                                    : op->type->on_invoke(C, op, ptr(event(WHEELINMOUSE, 5, 5)));
    EXPECT_EQ(result, OPERATOR_FINISHED);
    EXPECT_EQ(op->customdata, nullptr);
    WM_operator_release(op);
    EXPECT_EQ(rv3d.camzoom, k.expected) << "from " << k.start << " by " << k.delta;
    // In a camera view the zoom changes camzoom and leaves the viewing distance alone.
    EXPECT_EQ(rv3d.dist, 10.0f);
  }
}

TEST_F(Navigate, ZoomExecScalesTheDistanceUntilTheBounds)
{
  struct Case {
    float dist;
    int delta;
    float expected;
  };
  // A step in multiplies by 0.83333 and a step out by 1.2. The bound is tested before scaling, so
  // one step may pass it: 4999 becomes 5998.8, while 5000 stays.
  const Case cases[] = {
      {10.0f, 0, 8.3333f},      {10.0f, 1, 8.3333f},        {10.0f, -1, 12.0f},
      {0.001f, 0, 0.001f},      {0.0011f, 0, 0.0011f * 0.83333f}, {5000.0f, -1, 5000.0f},
      {4999.0f, -1, 4999.0f * 1.2f},
  };
  for (const Case &k : cases) {
    rv3d.dist = k.dist;
    wmOperator *op = make("VIEW3D_OT_zoom");
    RNA_int_set(op->ptr, "delta", k.delta);
    EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_FINISHED);
    WM_operator_release(op);
    // The tolerance is relative, because the expected distances run from below 0.001 to almost
    // 6000.
    EXPECT_NEAR(rv3d.dist, k.expected, k.expected * 1e-5f) << k.dist << " by " << k.delta;
  }
}

TEST_F(Navigate, WheelZoomToTheMouseUsesTheGivenPositionElseTheEvents)
{
  QKE_userdef.uiflag = 0x100000;
  rv3d.persinv[3][3] = 1.0f;
  rv3d.zfac = 1.0f;
  struct Case {
    bool given;
    bool moves;
  };
  // The given position (200, 150) is the region centre, where zooming leaves the offset at zero.
  // The event at (20, 30) is off centre and shifts it, so the offset tells which position was
  // used.
  for (const Case k : {Case{true, false}, Case{false, true}}) {
    rv3d.dist = 10.0f;
    rv3d.ofs[0] = rv3d.ofs[1] = rv3d.ofs[2] = 0.0f;
    wmOperator *op = make("VIEW3D_OT_zoom");
    RNA_int_set(op->ptr, "delta", 1);
    if (k.given) {
      RNA_int_set(op->ptr, "mx", 200);
      RNA_int_set(op->ptr, "my", 150);
    }
    EXPECT_EQ(run_invoke(op, event(WHEELINMOUSE, 20, 30)), OPERATOR_FINISHED);
    EXPECT_NEAR(rv3d.dist, 8.3333f, 1e-4f);
    const bool moved = rv3d.ofs[0] != 0.0f || rv3d.ofs[1] != 0.0f;
    EXPECT_EQ(moved, k.moves) << (k.given ? "position given" : "event position");
  }
}

TEST_F(Navigate, ContinuousZoomAtItsStartDoesNothing)
{
  wmOperator *op = make("VIEW3D_OT_zoom");
  ASSERT_EQ(op->type->on_invoke(C, op, ptr(event(MIDDLEMOUSE, 200, 150))), OPERATOR_RUNNING_MODAL);
  ViewNavData *vod = nav(op);
  ASSERT_NE(vod->zoom_timer, nullptr);
  EXPECT_EQ(wm.timers.first, vod->zoom_timer);
  wmEvent tick = event(TIMER, 200, 150, 0);
  // The tick carries the navigation's own timer, which is how it can be told from other timers.
  // The mouse is still at the press point, so the drag is zero and the distance must not change.
  tick.data = vod->zoom_timer;
  op->type->on_modal(C, op, &tick);
  EXPECT_EQ(rv3d.dist, 10.0f);
  EXPECT_EQ(op->type->on_modal(C, op, ptr(event(MIDDLEMOUSE, 200, 150, WM_EVENT_RELEASE))),
            OPERATOR_FINISHED);
  EXPECT_EQ(wm.timers.first, nullptr) << "the zoom timer goes with the navigation";
}

TEST_F(Navigate, DollyZoomFollowsTheVerticalDrag)
{
  QKE_userdef.viewzoom = VIEW3D_ZOOM_DOLLY;
  wmOperator *op = make("VIEW3D_OT_zoom");
  ASSERT_EQ(op->type->on_invoke(C, op, ptr(event(MIDDLEMOUSE, 200, 145))), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(nav(op)->zoom_timer, nullptr);
  /* l1 = 300 - 45 + 5 = 260, l2 = 300 - 145 + 5 = 160: factor 2 * (160 / 260 - 1) + 1. */
  op->type->on_modal(C, op, ptr(event(MOUSEMOVE, 200, 45)));
  // 160 / 260 = 0.615 gives a factor of 0.231 and a distance of 2.31: dragging towards lower y
  // zooms in.
  EXPECT_NEAR(rv3d.dist, 10.0f * (2.0f * (160.0f / 260.0f - 1.0f) + 1.0f), 1e-4f);
}

TEST_F(Navigate, PanInCameraViewShiftsTheFrameWithinOneFrame)
{
  rv3d.persp = RV3D_CAMOB;
  wmOperator *op = make("VIEW3D_OT_move");
  ASSERT_EQ(op->type->on_invoke(C, op, ptr(event(MIDDLEMOUSE, 200, 150))), OPERATOR_RUNNING_MODAL);
  /* A tenth of the larger side (401 pixels) shifts the frame by a tenth. */
  op->type->on_modal(C, op, ptr(event(MOUSEMOVE, 160, 190)));
  // Both axes divide by the larger side, so 40 pixels of height also count as 40 / 401 although
  // the region is 301 high. The frame offset runs against the drag.
  EXPECT_NEAR(rv3d.camdx, 40.0f / 401.0f, 1e-6f);
  EXPECT_NEAR(rv3d.camdy, -40.0f / 401.0f, 1e-6f);
  // This drag adds 1160 / 401, about 2.9, to camdx, which is then clamped to 1.
  op->type->on_modal(C, op, ptr(event(MOUSEMOVE, -1000, 2000)));
  EXPECT_EQ(rv3d.camdx, 1.0f);
  EXPECT_EQ(rv3d.camdy, -1.0f);
  EXPECT_EQ(rv3d.ofs[0], 0.0f);
}

TEST_F(Navigate, ModalKeymapsGiveTheirValues)
{
  // The type and value fields are the raw event; modal is the number that must replace its state
  // after translation. Plain numbers make a renumbered modal value fail here.
  struct Case {
    const char *keymap;
    int type, value, modal;
  };
  const Case cases[] = {
      {"View3D Rotate Modal", MIDDLEMOUSE, WM_EVENT_RELEASE, 1},
      {"View3D Rotate Modal", ESC, WM_EVENT_PRESS, 1},
      {"View3D Rotate Modal", LEFT_ALT, WM_EVENT_PRESS, 2},
      {"View3D Rotate Modal", LEFT_ALT, WM_EVENT_RELEASE, 3},
      {"View3D Rotate Modal", LEFTMOUSE, WM_EVENT_PRESS, 4},
      {"View3D Rotate Modal", LEFT_CTRL, WM_EVENT_PRESS, 4},
      {"View3D Rotate Modal", LEFT_SHIFT, WM_EVENT_PRESS, 5},
      {"View3D Move Modal", MIDDLEMOUSE, WM_EVENT_RELEASE, 1},
      {"View3D Move Modal", LEFTMOUSE, WM_EVENT_PRESS, 4},
      {"View3D Move Modal", LEFT_SHIFT, WM_EVENT_RELEASE, 6},
      {"View3D Zoom Modal", ESC, WM_EVENT_PRESS, 1},
      {"View3D Zoom Modal", LEFT_CTRL, WM_EVENT_RELEASE, 6},
      {"View3D Zoom Modal", LEFT_SHIFT, WM_EVENT_PRESS, 5},
  };
  const char *owners[][2] = {{"View3D Rotate Modal", "VIEW3D_OT_rotate"},
                             {"View3D Move Modal", "VIEW3D_OT_move"},
                             {"View3D Zoom Modal", "VIEW3D_OT_zoom"}};
  for (const auto &o : owners) {
    EXPECT_EQ(WM_operatortype_lookup_silent(o[1])->modal_keymap,
              WM_modal_keymap_find_by_name(keyconf, o[0]));
  }
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.keymap) + " " + std::to_string(k.type));
    // No invoke is needed: translation finds the keymap through the operator's type, which the
    // loop above has checked.
    wmOperator *op = make(
        std::strstr(k.keymap, "Rotate") ? "VIEW3D_OT_rotate"
                                        : (std::strstr(k.keymap, "Move") ? "VIEW3D_OT_move"
                                                                         : "VIEW3D_OT_zoom"));
    wmEvent e = event(k.type, 1, 1, k.value);
    e.shift_key = 1; /* modifiers do not matter */
    wm_modal_keymap_translate(op, &e, C);
    EXPECT_EQ(e.kind, EVT_MODAL_MAP);
    EXPECT_EQ(e.state, k.modal);
    WM_operator_release(op);
  }
  /* A second definition keeps the existing maps as they are. */
  wmKeyMap *km = WM_modal_keymap_find_by_name(keyconf, "View3D Rotate Modal");
  const int before = QVI_list_count(&km->items);
  view3d_keymap_define(keyconf);
  EXPECT_EQ(QVI_list_count(&km->items), before);
}

/* A depth buffer of 6 x 5 values filled with "no surface" (the far end of the range). */
struct DepthFixture {
  // The region view points at this member and depths points at the array inside the same object. A
  // fixture must therefore not be copied, and its test has to reset rv3d.depths before it goes out
  // of scope.
  ViewDepths depths = {};
  float values[30];
  explicit DepthFixture(RegionView3D *rv3d)
  {
    depths.width = 6;
    depths.height = 5;
    depths.range[0] = 0.0;
    depths.range[1] = 1.0;
    depths.values = values;
    for (float &v : values) {
      v = 1.0f;
    }
    rv3d->depths = &depths;
  }
  float &at(int x, int y)
  {
    // Rows follow each other, six values apiece: (5, 4) is index 29, the last one.
    return values[y * 6 + x];
  }
};

TEST_F(Navigate, DepthWithAMarginNeverReadsTheLastRowOrColumn)
{
  DepthFixture f(&rv3d);
  const short corner[2] = {5, 4};
  // Both values are nearer than the rest of the buffer, so either would be returned if the last
  // column or row were read. With none found in the window, the result is FLT_MAX.
  f.at(5, 2) = 0.3f;
  f.at(2, 4) = 0.3f;
  EXPECT_EQ(view3d_depth_at(&region, corner, 4), FLT_MAX);
  f.at(4, 3) = 0.6f;
  EXPECT_EQ(view3d_depth_at(&region, corner, 4), 0.6f);
  /* The window is half-open on the high side even inside the buffer. */
  const short middle[2] = {2, 2};
  f.at(4, 3) = 1.0f;
  // A margin of 1 around (2, 2) covers 1 and 2 on both axes: (3, 3) falls outside, (1, 1) inside.
  f.at(3, 3) = 0.5f;
  EXPECT_EQ(view3d_depth_at(&region, middle, 1), FLT_MAX);
  f.at(1, 1) = 0.7f;
  EXPECT_EQ(view3d_depth_at(&region, middle, 1), 0.7f);
  rv3d.depths = nullptr;
}

TEST_F(Navigate, DepthWithoutMarginReadsThePixelStrictlyInsideTheRange)
{
  DepthFixture f(&rv3d);
  struct Case {
    float value;
    float expected;
  };
  // Both ends of the range are excluded, so 0.0 counts as no surface just like 1.0. Without a
  // margin the last pixel (5, 4) is read, unlike in the test above.
  const Case cases[] = {{0.25f, 0.25f}, {1.0f, FLT_MAX}, {0.0f, FLT_MAX}};
  const short p[2] = {5, 4};
  for (const Case &k : cases) {
    f.at(5, 4) = k.value;
    EXPECT_EQ(view3d_depth_at(&region, p, 0), k.expected) << k.value;
    float d = 0.0f;
    // The sample call reports through its return value what view3d_depth_at expresses with
    // FLT_MAX, so the two must agree.
    EXPECT_EQ(view3d_depth_sample(&region, p, 0, &d), k.expected != FLT_MAX);
  }
  rv3d.depths = nullptr;
}

} // namespace
