/* Fly mode on a 400 by 300 region with the clock in the test's hands: the dead zone, wheel
 * acceleration, speed changes, what confirm and cancel keep or restore, camera flights with
 * automatic keys, and the start errors. */
#include "view3d_view_test_fixture.h"

#include "view3d_fly.h"

#include "QKE_report.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "constraint_types.h"
#include "object_types.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// At namespace scope because the time source and the keying hook are lambdas without captures,
// which can reach only such variables.
double clock_now = 0.0;
std::vector<std::string> keyed;

// Drives the fly operator directly through its invoke, modal and cancel callbacks. Tests call
// start, then modal, move and step; op is non-null only while a flight is running, and the helpers
// release it as soon as a callback returns without OPERATOR_RUNNING_MODAL.
class Fly : public ViewFixture
{
protected:
  WM_HandlerHooks saved_handler_hooks = {};
  View3DFlyHooks saved_fly_hooks = {};
  ReportList reports = {};
  wmOperator *op = nullptr;

  void SetUp() override
  {
    ViewFixture::SetUp();
    view3d_fly_modal_keymap(keyconf);
    // Both hook tables are global, so they are saved here and put back in TearDown, whatever a
    // test installs.
    saved_handler_hooks = WM_handler_hooks;
    saved_fly_hooks = view3d_fly_hooks;
    WM_time_source_set([] { return clock_now; });
    clock_now = 100.0;
    keyed.clear();
    QKE_report_list_init(&reports, RPT_STORE);
    /* A level view looking down -z from 10 units: viewinv is the identity. */
    rv3d.ofs[0] = 1.0f;
    rv3d.ofs[1] = 2.0f;
  }
  void TearDown() override
  {
    // Handlers still listed on the window are unlinked and freed here, before the operator is
    // released.
    while (auto *h = static_cast<wmHandlerEntry *>(win.modalhandlers.first)) {
      QVI_list_unlink(&win.modalhandlers, h);
      MEM_free_block(h);
    }
    if (op) {
      // An operator is still here only if a test stopped in mid-flight, for example at a failed
      // assertion. Cancelling it first lets the operator end its own flight before it is released.
      if (op->customdata) {
        op->type->on_cancel(C, op);
      }
      WM_operator_release(op);
    }
    QKE_report_list_clear(&reports);
    WM_handler_hooks = saved_handler_hooks;
    WM_time_source_set(nullptr);
    view3d_fly_hooks = saved_fly_hooks;
    ViewFixture::TearDown();
  }

  // The defaults put the pointer at 200, 150, the middle of the 400 by 300 region, where it does
  // not turn the view.
  static wmEvent event(int kind, int x = 200, int y = 150, int value = WM_EVENT_PRESS)
  {
    wmEvent e = {};
    e.kind = short(kind);
    e.state = short(value);
    e.win_x = short(x);
    e.win_y = short(y);
    return e;
  }
  // Invokes the operator with the pointer at x, y, which need not be the centre. If it does not go
  // modal it is released at once, so a refused start leaves op null.
  int start(int x = 200, int y = 150)
  {
    op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("VIEW3D_OT_fly"), nullptr,
                                     &reports);
    const wmEvent e = event(F, x, y);
    const int result = op->type->on_invoke(C, op, &e);
    if (!(result & OPERATOR_RUNNING_MODAL)) {
      WM_operator_release(op);
      op = nullptr;
    }
    return result;
  }
  int modal(int value)
  {
    // Modal keymap actions arrive as EVT_MODAL_MAP events whose state holds the action, so the
    // tests bypass key lookup.
    const wmEvent e = event(EVT_MODAL_MAP, 200, 150, value);
    return finish_if_done(op->type->on_modal(C, op, &e));
  }
  int move(int x, int y)
  {
    const wmEvent e = event(MOUSEMOVE, x, y);
    return finish_if_done(op->type->on_modal(C, op, &e));
  }
  /* One timer step at the clock's time plus dt. */
  int step(double dt)
  {
    // The clock has to advance before the event is handled, since the step length comes from the
    // time source.
    clock_now += dt;
    wmEvent e = event(TIMER);
    e.data = wm.timers.first;
    return finish_if_done(op->type->on_modal(C, op, &e));
  }
  // Once this has released the operator, op is null and none of modal, move or step may be called
  // until the next start.
  int finish_if_done(int result)
  {
    if (!(result & OPERATOR_RUNNING_MODAL)) {
      WM_operator_release(op);
      op = nullptr;
    }
    return result;
  }
  /* The speed that moved ofs along z by dz in a first step of dt after standing still. */
  static float speed_of(float dz, float dt)
  {
    // Inverts the first step from rest, dz = speed * dt * 0.25 * k / (1 + k) with k = 5 * dt,
    // where the last factor is the smoothing. For dt = 0.1 it is 0.5 / 1.5 = 1/3, so a speed of 11
    // moves ofs by about 0.0917.
    return dz / (dt * 0.25f * (5.0f * dt / (1.0f + 5.0f * dt)));
  }
  std::string report_text()
  {
    // The string is allocated for the caller, or null; it is copied and freed here so that tests
    // can use a plain std::string.
    char *text = QKE_report_list_to_string(&reports, RPT_ERROR);
    std::string s = text ? text : "";
    if (text) {
      MEM_free_block(text);
    }
    return s;
  }
};

TEST_F(Fly, TheCentreMarginsOfATenthDoNotTurnTheView)
{
  struct Case {
    int dx, dy;
    bool turns;
  };
  /* Margins: 400 / 20 = 20 and 300 / 20 = 15 pixels each way. */
  const Case cases[] = {
      {0, 0, false}, {19, 14, false}, {-20, -15, false}, {21, 0, true}, {0, -16, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy);
    // The previous case may have turned the view, and the check below relies on starting from the
    // identity.
    QVI_quat_identity(rv3d.viewquat);
    ASSERT_EQ(start(), OPERATOR_RUNNING_MODAL);
    // The mouse move and the timer step are both needed: one gives the pointer position, the other
    // lets time pass so that the view can turn.
    move(200 + c.dx, 150 + c.dy);
    step(0.1);
    // The identity has zero x, y and z parts, so any non-zero one means a rotation.
    const bool turned = rv3d.viewquat[1] != 0.0f || rv3d.viewquat[2] != 0.0f ||
                        rv3d.viewquat[3] != 0.0f;
    EXPECT_EQ(turned, c.turns);
    EXPECT_EQ(modal(FLY_MODAL_CANCEL), OPERATOR_CANCELLED);
  }
}

TEST_F(Fly, FastWheelNotchesAccelerateUpToElevenGridUnitsSlowOnesOne)
{
  struct Case {
    double delay;
    float speed;
  };
  // The speeds fit 1 + 10 * (1 - delay / 0.5) up to half a second, so 0.25 gives 1 + 5 = 6, and
  // stay at 1 for longer delays.
  const Case cases[] = {{0.0, 11.0f}, {0.25, 6.0f}, {0.5, 1.0f}, {3.0, 1.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.delay);
    rv3d.ofs[2] = 0.0f;
    ASSERT_EQ(start(), OPERATOR_RUNNING_MODAL);
    step(c.delay); /* standing still: only the step time moves on */
    modal(FLY_MODAL_ACCELERATE);
    const float before = rv3d.ofs[2];
    // Exactly one step of 0.1, since speed_of holds only for the first step after standing still.
    step(0.1);
    EXPECT_NEAR(speed_of(rv3d.ofs[2] - before, 0.1f), c.speed, 1e-3f);
    modal(FLY_MODAL_CANCEL);
  }
}

TEST_F(Fly, DecelerateFirstStopsForwardFlightThenFliesBackward)
{
  ASSERT_EQ(start(), OPERATOR_RUNNING_MODAL);
  modal(FLY_MODAL_FORWARD);
  float z = rv3d.ofs[2];
  step(0.1);
  // ofs is the negated eye position, so flying forward along -z makes ofs z grow.
  EXPECT_GT(rv3d.ofs[2], z) << "forward";
  modal(FLY_MODAL_DECELERATE);
  // The smoothing closes a third of the gap in a 0.1 step from rest. At that rate 40 steps leave
  // (2/3)^40, about 1e-7, of the old velocity, below the tolerance of the check.
  for (int i = 0; i < 40; i++) {
    step(0.1); /* the smoothing runs out */
  }
  z = rv3d.ofs[2];
  step(0.1);
  EXPECT_NEAR(rv3d.ofs[2], z, 1e-5f) << "stopped";
  // One second is past the half second within which notches accelerate, so the next one is worth a
  // single unit.
  step(1.0); /* a slow notch next */
  modal(FLY_MODAL_DECELERATE);
  z = rv3d.ofs[2];
  step(0.1);
  EXPECT_NEAR(speed_of(rv3d.ofs[2] - z, 0.1f), -1.0f, 1e-3f) << "backward, one unit";
}

TEST_F(Fly, ConfirmKeepsTheFlightAndPerspectiveCancelRestoresTheView)
{
  struct Case {
    int modal, result;
    bool restored;
  };
  for (const Case &c : {Case{FLY_MODAL_CONFIRM, OPERATOR_FINISHED, false},
                        Case{FLY_MODAL_CANCEL, OPERATOR_CANCELLED, true}}) {
    SCOPED_TRACE(c.modal);
    rv3d.persp = RV3D_ORTHO;
    // A turn of 45 degrees about x: cos and sin of 22.5 degrees. A start other than the identity
    // shows that the old rotation really comes back.
    const float quat[4] = {0.9238795f, 0.3826834f, 0.0f, 0.0f};
    QVI_quat_copy(rv3d.viewquat, quat);
    QVI_quat_to_m4(rv3d.viewinv, quat); /* what a redraw would have left */
    const float ofs[3] = {1.0f, 2.0f, 3.0f};
    QVI_v3_copy(rv3d.ofs, ofs);
    rv3d.dist = 10.0f;
    ASSERT_EQ(start(), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(rv3d.persp, RV3D_PERSP);
    EXPECT_EQ(rv3d.dist, 0.0f) << "the eye is ofs while flying";
    EXPECT_TRUE(rv3d.rflag & RV3D_FLAG_NAVIGATING);
    // The pointer is 100 and 70 pixels off the centre, beyond the margins of 20 and 15, so the
    // flight changes the rotation as well as the position.
    move(300, 220);
    modal(FLY_MODAL_FORWARD);
    step(0.05);
    step(0.05);
    EXPECT_EQ(modal(c.modal), c.result);
    // The distance comes back on both ways out, because it was set to 0 only for the flight; the
    // perspective, rotation and offset come back only on cancel.
    EXPECT_EQ(rv3d.dist, 10.0f);
    EXPECT_EQ(rv3d.rflag & (RV3D_FLAG_NAVIGATING | RV3D_FLAG_NAV_CORNERS), 0);
    EXPECT_EQ(wm.timers.first, nullptr);
    EXPECT_EQ(rv3d.persp, c.restored ? RV3D_ORTHO : RV3D_PERSP);
    // Compared bit for bit: cancel has to put back the stored values, as flying back would leave
    // rounding errors.
    EXPECT_EQ(std::memcmp(rv3d.viewquat, quat, sizeof(quat)) == 0, c.restored);
    EXPECT_EQ(std::memcmp(rv3d.ofs, ofs, sizeof(ofs)) == 0, c.restored);
  }
}

TEST_F(Fly, CancelInCameraViewRestoresTheCameraExactlyAndKeepsItsKeys)
{
  Object camera = {};
  camera.type = OB_CAMERA;
  camera.loc[0] = 3.0f;
  camera.loc[1] = -4.0f;
  camera.loc[2] = 2.5f;
  camera.rot[0] = 1.1f;
  camera.rot[2] = 0.3f;
  camera.size[0] = camera.size[1] = camera.size[2] = 1.0f;
  v3d.camera = &camera;
  rv3d.persp = RV3D_CAMOB;
  // Allows automatic keys for whatever is asked about, and the next hook records the keying set
  // names instead of inserting keys.
  view3d_fly_hooks.autokey_allowed = [](Scene *, ID *) { return 1; };
  view3d_fly_hooks.builtin_keyingset_apply = [](bContext *, Object *, const char *name, float) {
    keyed.push_back(name);
  };
  const Object saved = camera;

  ASSERT_EQ(start(), OPERATOR_RUNNING_MODAL);
  EXPECT_NEAR(rv3d.ofs[0], -3.0f, 1e-5f) << "the eye stands at the camera";
  EXPECT_NEAR(rv3d.ofs[2], -2.5f, 1e-5f);
  modal(FLY_MODAL_FORWARD);
  // 60 pixels right of the centre is outside the 20 pixel margin, so each step both turns and
  // moves the camera.
  move(260, 150);
  step(0.05);
  step(0.05);
  EXPECT_NE(camera.loc[2], saved.loc[2]) << "the camera flies with the view";
  // Two steps, each keying the rotation before the location.
  EXPECT_EQ(keyed, (std::vector<std::string>{"Rotation", "Location", "Rotation", "Location"}));
  EXPECT_EQ(modal(FLY_MODAL_CANCEL), OPERATOR_CANCELLED);
  EXPECT_EQ(std::memcmp(camera.loc, saved.loc, sizeof(saved.loc)), 0);
  EXPECT_EQ(std::memcmp(camera.rot, saved.rot, sizeof(saved.rot)), 0);
  EXPECT_EQ(std::memcmp(camera.size, saved.size, sizeof(saved.size)), 0);
  EXPECT_EQ(keyed.size(), 4u) << "keys inserted on the way stay";
}

TEST_F(Fly, AParentedCameraFliesItsTopParentWhichCancelRestores)
{
  Object top = {}, middle = {}, camera = {};
  for (Object *ob : {&top, &middle, &camera}) {
    ob->size[0] = ob->size[1] = ob->size[2] = 1.0f;
  }
  top.loc[1] = 2.0f;
  middle.parent = &top;
  camera.parent = &middle;
  camera.type = OB_CAMERA;
  camera.loc[2] = 3.0f;
  for (Object *ob : {&middle, &camera}) {
    QVI_m4_identity(ob->parentinv);
  }
  for (Object *ob : {&top, &middle}) {
    // Parents go first: the matrix of middle is built on that of top, so the order of this list
    // matters.
    QKE_object_evaluate_transform(&scene, ob); /* what the scene update leaves for a parent */
  }
  v3d.camera = &camera;
  rv3d.persp = RV3D_CAMOB;
  const Object saved_top = top, saved_camera = camera;
  ASSERT_EQ(start(), OPERATOR_RUNNING_MODAL);
  // The camera's own z of 3 and the top parent's y of 2 add up to a world position of 0, 2, 3, and
  // ofs is its negative.
  EXPECT_NEAR(rv3d.ofs[1], -2.0f, 1e-5f) << "the eye stands at the camera's world place";
  EXPECT_NEAR(rv3d.ofs[2], -3.0f, 1e-5f);
  modal(FLY_MODAL_FORWARD);
  step(0.05);
  step(0.05);
  EXPECT_NE(top.loc[2], saved_top.loc[2]) << "the top of the chain moves";
  // The camera moves only through its parent, so its own location must stay bit for bit the same.
  EXPECT_EQ(std::memcmp(camera.loc, saved_camera.loc, sizeof(camera.loc)), 0);
  EXPECT_EQ(modal(FLY_MODAL_CANCEL), OPERATOR_CANCELLED);
  EXPECT_EQ(std::memcmp(top.loc, saved_top.loc, sizeof(top.loc)), 0);
  EXPECT_EQ(std::memcmp(top.rot, saved_top.rot, sizeof(top.rot)), 0);
}

TEST_F(Fly, LockedCameraLocationAxesStayPut)
{
  Object camera = {};
  camera.type = OB_CAMERA;
  camera.size[0] = camera.size[1] = camera.size[2] = 1.0f;
  camera.loc[0] = 1.5f;
  camera.protectflag = 0x1; /* x location */
  v3d.camera = &camera;
  rv3d.persp = RV3D_CAMOB;
  // A turn of 45 degrees about y, without which forward flight would leave x alone and the lock
  // would go untested.
  const float quat[4] = {0.9238795f, 0.0f, 0.3826834f, 0.0f};
  QVI_quat_copy(rv3d.viewquat, quat);
  QVI_quat_to_m4(rv3d.viewinv, quat); /* forward has an x component */
  ASSERT_EQ(start(), OPERATOR_RUNNING_MODAL);
  modal(FLY_MODAL_FORWARD);
  step(0.05);
  EXPECT_NEAR(camera.loc[0], 1.5f, 1e-5f);
  EXPECT_EQ(modal(FLY_MODAL_CONFIRM), OPERATOR_FINISHED);
}

TEST_F(Fly, StartErrorsCancelWithoutChange)
{
  Object camera = {};
  camera.type = OB_CAMERA;
  Library library = {};
  Object centre = {};
  bConstraint constraint = {};
  struct Case {
    const char *message;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"Cannot fly a camera from an external library",
       [&] {
         camera.id.lib = &library;
         rv3d.persp = RV3D_CAMOB;
       }},
      {"Cannot fly when the view is locked to an object", [&] { v3d.ob_centre = &centre; }},
      {"Cannot fly an object with constraints",
       [&] {
         QVI_list_push_back(&camera.constraints, &constraint);
         rv3d.persp = RV3D_CAMOB;
       }},
  };
  v3d.camera = &camera;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    // Undoes what the previous case arranged, so that each start is refused for its own reason
    // only.
    camera.id.lib = nullptr;
    camera.constraints = {};
    v3d.ob_centre = nullptr;
    rv3d.persp = RV3D_PERSP;
    c.arrange();
    // Copied after arrange, so the comparison covers only what the refused start itself changes.
    const RegionView3D before = rv3d;
    QKE_report_list_clear(&reports);
    EXPECT_EQ(start(), OPERATOR_CANCELLED);
    EXPECT_NE(report_text().find(c.message), std::string::npos) << report_text();
    EXPECT_EQ(std::memcmp(&before, &rv3d, sizeof(rv3d)), 0);
    // A refused start must leave neither a timer nor a modal handler behind.
    EXPECT_EQ(wm.timers.first, nullptr);
    EXPECT_EQ(win.modalhandlers.first, nullptr);
  }
  // The last case left its constraint on the camera, and that would give an error of its own.
  camera.constraints = {};
  rv3d.viewlock = 1;
  rv3d.persp = RV3D_PERSP;
  QKE_report_list_clear(&reports);
  EXPECT_EQ(start(), OPERATOR_CANCELLED);
  EXPECT_EQ(report_text(), "") << "a locked view cancels silently";
}

TEST_F(Fly, TheModalKeymapIsMadeOnceAndBoundToFly)
{
  wmKeyMap *km = WM_modal_keymap_find_by_name(keyconf, "View3D Fly Modal");
  ASSERT_NE(km, nullptr);
  const int items = QVI_list_count(&km->items);
  // SetUp has already made the keymap, so this repeated call must add no items and keep the same
  // map.
  view3d_fly_modal_keymap(keyconf);
  EXPECT_EQ(QVI_list_count(&km->items), items);
  EXPECT_EQ(WM_modal_keymap_find_by_name(keyconf, "View3D Fly Modal"), km);
  struct Case {
    int type, value, modal;
  };
  for (const Case &c : {Case{ESC, WM_EVENT_PRESS, FLY_MODAL_CANCEL},
                        Case{WHEELUPMOUSE, WM_EVENT_PRESS, FLY_MODAL_ACCELERATE},
                        Case{LEFT_SHIFT, WM_EVENT_RELEASE, FLY_MODAL_PRECISION_DISABLE}}) {
    bool found = false;
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      // An item counts only if key, press or release, and action match together; the action is
      // held in propvalue.
      found |= kmi->type == c.type && kmi->val == c.value && kmi->propvalue == c.modal;
    }
    EXPECT_TRUE(found) << c.type;
  }
}

}  // namespace
