/* Smooth view transitions (at once, timed by the angle, stepped by the timer, ended and freed),
 * the camera operators and local views. */

#include "view3d_view_test_fixture.h"

#include "QKE_main.h"
#include "QKE_screen.h"
#include "QVI_math_vector.h"

#include "camera_types.h"
#include "object_types.h"
#include "smoothview_types.h"

#include <cmath>
#include <string>

namespace
{

// Starts view changes and runs view operators on the fixture's view, then checks the fields they
// leave in rv3d, v3d, the objects and the bases. No test waits for real time: a SmoothView test
// sets QKE_userdef.smooth_viewtx, starts a transition, writes the timer's elapsed value itself and
// sends the TIMER1 event by hand. While a transition runs, rv3d.sms holds its store and
// rv3d.smooth_timer its timer; both are null again once it ends. The LocalView tests run a single
// operator that enters local view on the first call and leaves it on the second.
constexpr float FRONT[4] = {0.7071068f, -0.7071068f, 0.0f, 0.0f};
// Quaternions are stored w first: FRONT turns 90 degrees about x from the identity, BOTTOM 180
// degrees.
constexpr float BOTTOM[4] = {0.0f, -1.0f, 0.0f, 0.0f};

class SmoothView : public ViewFixture
{
protected:
  Object camera_ob = {};
  Camera camera = {};

  void SetUp() override
  {
    ViewFixture::SetUp();
    camera.lens = 50.0f;
    camera.clipsta = 0.1f;
    camera.clipend = 100.0f;
    camera_ob.type = OB_CAMERA;
    camera_ob.data = &camera;
    for (int i = 0; i < 4; i++) {
      camera_ob.obmat[i][i] = 1.0f;
    }
    // With the identity rotation the camera looks down along -z from z = 5.
    camera_ob.obmat[3][2] = 5.0f;
  }
  SmoothViewStore *store()
  {
    return static_cast<SmoothViewStore *>(rv3d.sms);
  }
  wmTimer *timer()
  {
    return static_cast<wmTimer *>(rv3d.smooth_timer);
  }
  /* One timer step at the given elapsed time. */
  int step(double elapsed)
  {
    timer()->elapsed = elapsed;
    wmEvent e = {};
    e.kind = TIMER1;
    e.data = rv3d.smooth_timer;
    return run("VIEW3D_OT_smoothview", nullptr, &e);
  }
};

TEST_F(SmoothView, WithoutTransitionTimeTargetsApplyAtOnceButACameraLeavesTheView)
{
  const float ofs[3] = {1.0f, 2.0f, 3.0f};
  const float dist = 4.0f;
  ED_view3d_smooth_view(C, nullptr, nullptr, ofs, FRONT, &dist, nullptr);
  EXPECT_EQ(rv3d.sms, nullptr);
  EXPECT_EQ(rv3d.smooth_timer, nullptr);
  EXPECT_EQ(rv3d.ofs[2], 3.0f);
  EXPECT_EQ(rv3d.viewquat[1], FRONT[1]);
  EXPECT_EQ(rv3d.dist, 4.0f);
  EXPECT_EQ(region.do_draw, RGN_DRAW_FULL);

  // The camera's lens is 50 and it stands elsewhere, so unchanged ofs, viewquat, dist and a lens
  // of 35 show that none of its values reached the view.
  ED_view3d_smooth_view(C, nullptr, &camera_ob, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(rv3d.ofs[2], 3.0f);
  EXPECT_EQ(rv3d.viewquat[1], FRONT[1]);
  EXPECT_EQ(rv3d.dist, 4.0f);
  EXPECT_EQ(v3d.lens, 35.0f);
  EXPECT_EQ(rv3d.sms, nullptr);
}

TEST_F(SmoothView, ARotationAloneLastsInProportionToItsAngle)
{
  QKE_userdef.smooth_viewtx = 500;
  struct Case {
    const float *quat;
    double duration;
  };
  for (const Case &c : {Case{FRONT, 0.25}, Case{BOTTOM, 0.5}}) {
    // The duration depends on the angle from the current rotation, so both cases start from the
    // identity. With 500 ms for a half turn, 90 degrees give 0.5 * 90 / 180 = 0.25 s and 180
    // degrees the full 0.5 s.
    QVI_quat_identity(rv3d.viewquat);
    ED_view3d_smooth_view(C, nullptr, nullptr, nullptr, c.quat, nullptr, nullptr);
    ASSERT_NE(store(), nullptr);
    EXPECT_NEAR(store()->duration, c.duration, 1e-5);
  }
  /* With a distance the full time is used. */
  const float dist = 3.0f;
  // The same quarter turn alone would take 0.25 s.
  ED_view3d_smooth_view(C, nullptr, nullptr, nullptr, FRONT, &dist, nullptr);
  EXPECT_DOUBLE_EQ(store()->duration, 0.5);
}

TEST_F(SmoothView, TimerStepsEaseTowardsTheTargetAndTheLastEndsIt)
{
  QKE_userdef.smooth_viewtx = 500;
  rv3d.view = RV3D_VIEW_TOP;
  const float dist = 2.0f;
  ED_view3d_smooth_view(C, nullptr, nullptr, nullptr, nullptr, &dist, nullptr);
  ASSERT_NE(timer(), nullptr);
  EXPECT_EQ(timer()->event_kind, TIMER1);
  EXPECT_DOUBLE_EQ(timer()->interval, 0.01);
  EXPECT_TRUE(rv3d.rflag & RV3D_FLAG_NAVIGATING);
  // The named view is cleared while the view is between two positions; it comes back at the end
  // because only the distance changed.
  EXPECT_EQ(rv3d.view, 0);

  /* A running transition replaced keeps its first view and one timer. */
  ED_view3d_smooth_view(C, nullptr, nullptr, nullptr, nullptr, &dist, nullptr);
  EXPECT_EQ(store()->start_view, RV3D_VIEW_TOP);
  EXPECT_EQ(QVI_list_count(&wm.timers), 1);

  struct Step {
    double elapsed;
    float dist;
  };
  /* Eased: a quarter of the time covers an eighth of the way, three quarters seven eighths. */
  for (const Step &s : {Step{0.125, 10.0f - 8.0f * 0.125f}, Step{0.375, 10.0f - 8.0f * 0.875f}}) {
    EXPECT_EQ(step(s.elapsed), OPERATOR_FINISHED);
    EXPECT_NEAR(rv3d.dist, s.dist, 1e-5f);
    EXPECT_TRUE(rv3d.rflag & RV3D_FLAG_NAVIGATING);
  }
  // An elapsed time equal to the duration already counts as the end.
  EXPECT_EQ(step(0.5), OPERATOR_FINISHED);
  EXPECT_EQ(rv3d.dist, 2.0f);
  EXPECT_EQ(rv3d.view, RV3D_VIEW_TOP);
  EXPECT_FALSE(rv3d.rflag & RV3D_FLAG_NAVIGATING);
  EXPECT_EQ(rv3d.sms, nullptr);
  EXPECT_EQ(rv3d.smooth_timer, nullptr);
  EXPECT_EQ(wm.timers.first, nullptr);
}

TEST_F(SmoothView, OtherTimersPassThrough)
{
  // The event carries no timer and this test has started no transition, so two null pointers must
  // not pass for a match.
  wmEvent e = {};
  e.kind = TIMER1;
  EXPECT_EQ(run("VIEW3D_OT_smoothview", nullptr, &e), OPERATOR_PASS_THROUGH);
}

TEST_F(SmoothView, ATransitionToACameraEndsInCameraViewWithTheOldViewKept)
{
  QKE_userdef.smooth_viewtx = 500;
  rv3d.ofs[0] = 7.0f;
  ED_view3d_smooth_view(C, nullptr, &camera_ob, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(store(), nullptr);
  EXPECT_EQ(rv3d.persp, RV3D_PERSP);
  /* Ten in front of the camera at z 5, which looks down. */
  EXPECT_FLOAT_EQ(store()->end_ofs[2], 5.0f);
  EXPECT_FLOAT_EQ(store()->end_lens, 50.0f);
  // Past the longest possible duration of 0.5 s, so this single step ends the transition.
  step(1.0);
  EXPECT_EQ(rv3d.persp, RV3D_CAMOB);
  // The camera's offset and lens serve only for the movement; afterwards the view has its own
  // values again, ready for leaving the camera.
  EXPECT_EQ(rv3d.ofs[0], 7.0f);
  EXPECT_EQ(v3d.lens, 35.0f);
}

TEST_F(SmoothView, FreeingTheMainRegionFreesItsTransitionAndTimer)
{
  ED_spacetype_view3d();
  Main main = {};
  QVI_list_push_back(&main.window_managers, &wm);
  Main *saved_main = QKE_globals.main;
  QKE_globals.main = &main;
  QKE_userdef.smooth_viewtx = 500;

  ARegion freed = {};
  freed.regiontype = RGN_TYPE_WINDOW;
  freed.winx = freed.winy = 100;
  // Allocated on the heap because freeing the region's data frees it too; the region itself stays
  // on the stack.
  auto *view = MEM_calloc_struct<RegionView3D>("test region view");
  view->dist = 10.0f;
  QVI_quat_identity(view->viewquat);
  freed.regiondata = view;
  CTX_set_region(C, &freed);
  ED_view3d_smooth_view(C, nullptr, nullptr, nullptr, FRONT, nullptr, nullptr);
  ASSERT_NE(view->sms, nullptr);
  ASSERT_NE(wm.timers.first, nullptr);
  QKE_region_free_data(QKE_spacetype_find_by_id(SPACE_VIEW3D), &freed);
  EXPECT_EQ(freed.regiondata, nullptr);
  EXPECT_EQ(wm.timers.first, nullptr);

  /* A closed window frees its timers first; the region keeps the stale pointer, which the
   * region's free must not read (the sanitizer build sees it). */
  view = MEM_calloc_struct<RegionView3D>("test region view");
  view->dist = 10.0f;
  QVI_quat_identity(view->viewquat);
  freed.regiondata = view;
  ED_view3d_smooth_view(C, nullptr, nullptr, nullptr, FRONT, nullptr, nullptr);
  ASSERT_NE(view->smooth_timer, nullptr);
  WM_window_timer_remove(&wm, nullptr, static_cast<wmTimer *>(view->smooth_timer));
  QKE_region_free_data(QKE_spacetype_find_by_id(SPACE_VIEW3D), &freed);
  EXPECT_EQ(freed.regiondata, nullptr);

  // The context and the global main must stop pointing at this test's locals before they go out of
  // scope.
  CTX_set_region(C, &region);
  QKE_globals.main = saved_main;
  QKE_spacetypes_free();
}

TEST_F(SmoothView, CameraOperatorsPlaceTheCameraAndSwitchToIt)
{
  v3d.camera = &camera_ob;
  camera_ob.rotmode = ROT_MODE_QUAT;
  QVI_quat_copy(rv3d.viewquat, FRONT);
  rv3d.ofs[1] = -1.0f;
  // The view matrices are set by hand to agree with FRONT. The view centre lies at y = 1, and the
  // eye 10 behind it at y = 1 - 10 = -9.
  rv3d.viewinv[2][1] = -1.0f; /* looking along +y */
  rv3d.viewinv[2][2] = 0.0f;
  EXPECT_EQ(run("VIEW3D_OT_camera_to_view"), OPERATOR_FINISHED);
  EXPECT_EQ(rv3d.persp, RV3D_CAMOB);
  EXPECT_FLOAT_EQ(camera_ob.loc[1], -10.0f + 1.0f);
  EXPECT_EQ(camera_ob.recalc, OB_RECALC_OB);
  /* The camera's rotation is the inverse of the view's. */
  EXPECT_NEAR(std::fabs(camera_ob.quat[0]), FRONT[0], 1e-5f);
  EXPECT_NEAR(camera_ob.quat[0] * camera_ob.quat[1], -FRONT[0] * FRONT[1], 1e-5f);

  rv3d.viewlock = RV3D_VIEWLOCK_ROTATION;
  wmOperatorType *ot = WM_operatortype_lookup_silent("VIEW3D_OT_camera_to_view");
  EXPECT_FALSE(ot->on_poll(C)) << "a locked view";

  Object other = {};
  Base base = {};
  base.object = &other;
  scene.basact = &base;
  // With the scene lock on, the view's new camera becomes the scene's camera as well.
  v3d.scenelock = 1;
  // The operator before left the view in RV3D_CAMOB; without this reset the last check would prove
  // nothing.
  rv3d.persp = RV3D_PERSP;
  EXPECT_EQ(run("VIEW3D_OT_object_as_camera"), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.camera, &other);
  EXPECT_EQ(scene.camera, &other);
  EXPECT_EQ(rv3d.persp, RV3D_CAMOB);
}

// Three empties in a row at x = 0, 1 and 2, on layer 1 in both object and base. The area is linked
// into a screen of main, so that views can be found from there.
class LocalView : public ViewFixture
{
protected:
  Main main = {};
  bScreen local_screen = {};
  Object objects[3] = {};
  Base bases[3] = {};

  void SetUp() override
  {
    ViewFixture::SetUp();
    QVI_list_push_back(&main.screens, &local_screen);
    QVI_list_push_back(&local_screen.areabase, &area);
    CTX_set_main(C, &main);
    v3d.layact = 1;
    regions[0].winx = regions[0].winy = 300;
    for (int i = 0; i < 3; i++) {
      objects[i].type = OB_EMPTY;
      for (int k = 0; k < 4; k++) {
        objects[i].obmat[k][k] = 1.0f;
      }
      objects[i].obmat[3][0] = float(i);
      objects[i].lay = bases[i].lay = 1;
      bases[i].object = &objects[i];
      QVI_list_push_back(&scene.base, &bases[i]);
    }
  }
};

TEST_F(LocalView, TheSelectionIsIsolatedFramedAndSelectedAgainOnLeaving)
{
  bases[1].flag = objects[1].flag = BA_SELECT;
  bases[2].flag = objects[2].flag = BA_SELECT;
  EXPECT_EQ(run("VIEW3D_OT_localview"), OPERATOR_FINISHED);
  ASSERT_NE(v3d.localvd, nullptr);
  ASSERT_NE(rv3d.localvd, nullptr);
  // Bit 24, the lowest of the eight local view bits. The isolated objects gain it and keep their
  // own layer, hence 0x1000001, while the view shows that bit alone.
  EXPECT_EQ(v3d.lay, 0x1000000);
  EXPECT_EQ(bases[0].lay, 1);
  EXPECT_EQ(bases[1].lay, 0x1000001);
  EXPECT_EQ(objects[2].lay, 0x1000001);
  // The selected empties at x = 1 and 2 have their middle at 1.5, negated in ofs, and their extent
  // of 1 becomes the distance.
  EXPECT_FLOAT_EQ(rv3d.ofs[0], -1.5f);
  EXPECT_FLOAT_EQ(rv3d.dist, 1.0f);
  EXPECT_FLOAT_EQ(v3d.cursor[0], 1.5f);

  // Deselected by hand, so that a selection found after leaving can only come from the operator.
  bases[1].flag = objects[1].flag = 0;
  bases[2].flag = objects[2].flag = 0;
  EXPECT_EQ(run("VIEW3D_OT_localview"), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.localvd, nullptr);
  EXPECT_EQ(rv3d.localvd, nullptr);
  EXPECT_EQ(v3d.lay, 1);
  EXPECT_EQ(rv3d.dist, 10.0f);
  EXPECT_EQ(rv3d.ofs[0], 0.0f);
  for (int i : {1, 2}) {
    EXPECT_EQ(bases[i].lay, 1);
    EXPECT_TRUE(bases[i].flag & BA_SELECT);
    EXPECT_TRUE(objects[i].flag & BA_SELECT);
  }
  EXPECT_FALSE(bases[0].flag & BA_SELECT);
}

TEST_F(LocalView, ATinySelectionIsFramedAtOneHundredth)
{
  // A single empty is a point with extent 0, so the distance stops at its lower limit.
  bases[0].flag = BA_SELECT;
  run("VIEW3D_OT_localview");
  EXPECT_FLOAT_EQ(rv3d.dist, 0.01f);
  EXPECT_LE(v3d.near, 0.1f);
}

TEST_F(LocalView, NothingSelectedChangesNothing)
{
  run("VIEW3D_OT_localview");
  EXPECT_EQ(v3d.localvd, nullptr);
  EXPECT_EQ(v3d.lay, 1);
  for (const Base &base : bases) {
    EXPECT_EQ(base.lay, 1);
  }
}

TEST_F(LocalView, ANinthLocalViewIsRefused)
{
  View3D others = {};
  others.spacetype = SPACE_VIEW3D;
  // Bits 24 to 31 are all taken by this other view, which leaves no free local bit.
  others.lay = int(0xFF000000u);
  QVI_list_push_back(&area.spacedata, &others);
  bases[0].flag = BA_SELECT;
  ::testing::internal::CaptureStdout();
  run("VIEW3D_OT_localview");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Sorry, no more than 8 localviews\n");
  EXPECT_EQ(v3d.localvd, nullptr);
  EXPECT_EQ(v3d.lay, 1);
  EXPECT_EQ(bases[0].lay, 1);
  EXPECT_EQ(rv3d.dist, 10.0f);
  // others is a local, so it must leave the fixture's list before the test returns.
  QVI_list_unlink(&area.spacedata, &others);
}

} // namespace
