/* Framing and direction operators: view all and view selected bounds and distances, the aspect
 * correction, orbit steps, locked numpad views, perspective toggles and the border-zoom depth
 * search. */

#include "view3d_view_test_fixture.h"

#include "QVI_math_vector.h"

#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <array>
#include <cfloat>
#include <cmath>

namespace
{

constexpr int AUTO_PERSPECTIVE = 0x800;

// Runs view operators on a 300 by 300 region with up to two empties whose world matrices are
// written directly, so no scene update is needed. The objects and bases are members, which lets
// the scene list link to them for the whole test.
class Framing : public ViewFixture
{
protected:
  Object objects[2] = {};
  Base bases[2] = {};

  void SetUp() override
  {
    ViewFixture::SetUp();
    regions[0].winx = regions[0].winy = 300;
    for (int i = 0; i < 2; i++) {
      objects[i].type = OB_EMPTY;
      for (int k = 0; k < 4; k++) {
        // Value initialisation leaves the matrix all zero, so the diagonal is set to make it the
        // identity.
        objects[i].obmat[k][k] = 1.0f;
      }
      bases[i].object = &objects[i];
      bases[i].lay = objects[i].lay = 1;
    }
  }
  // Puts object i at x on the world x axis and links its base into the scene. Call it once per
  // index, as the base is the list link itself and cannot be in the list twice.
  void add_base(int i, float x, bool selected)
  {
    objects[i].obmat[3][0] = x;
    if (selected) {
      // Selection is kept on both the base and the object, and the two are set together to agree.
      bases[i].flag = objects[i].flag = BA_SELECT;
    }
    QVI_list_push_back(&scene.base, &bases[i]);
  }
  static std::function<void(PointerRNA *)> enum_type(int type)
  {
    // The type is captured by value because the callback runs after this function has returned.
    return [type](PointerRNA *ptr) { RNA_enum_set(ptr, "type", type); };
  }
};

TEST_F(Framing, ViewAllWithCentreAndNothingVisibleOnlyMovesTheCursor)
{
  scene.cursor[0] = 4.0f;
  add_base(0, 3.0f, false);
  // Moves the base off the layer it shares with its object, so that the view shows nothing to
  // frame.
  bases[0].lay = 2;
  EXPECT_EQ(run("VIEW3D_OT_view_all", [](PointerRNA *p) { RNA_boolean_set(p, "center", 1); }),
            OPERATOR_FINISHED);
  // The cursor is reset even though there is nothing to frame, while distance and offset keep
  // their values.
  EXPECT_EQ(scene.cursor[0], 0.0f);
  EXPECT_EQ(rv3d.dist, 10.0f);
  EXPECT_EQ(rv3d.ofs[0], 0.0f);
}

TEST_F(Framing, AZeroExtentObjectIsFramedOnlyByViewSelected)
{
  add_base(0, 2.0f, true);
  EXPECT_EQ(run("VIEW3D_OT_view_all"), OPERATOR_FINISHED);
  EXPECT_EQ(rv3d.dist, 10.0f);
  EXPECT_EQ(rv3d.ofs[0], 0.0f);

  EXPECT_EQ(run("VIEW3D_OT_view_selected"), OPERATOR_FINISHED);
  // A single point has no size to derive a distance from, so the result rests on the near clip:
  // 1.5 times its value.
  EXPECT_FLOAT_EQ(rv3d.dist, 1.5f * v3d.near);
  EXPECT_FLOAT_EQ(rv3d.ofs[0], -2.0f);

  /* In an orthographic view it is centred at the same distance. */
  rv3d.persp = RV3D_ORTHO;
  // An orthographic view keeps the distance it had; 6 differs from the earlier result, so a
  // recomputed one would show.
  rv3d.dist = 6.0f;
  objects[0].obmat[3][0] = 5.0f;
  run("VIEW3D_OT_view_selected");
  EXPECT_EQ(rv3d.dist, 6.0f);
  EXPECT_FLOAT_EQ(rv3d.ofs[0], -5.0f);
}

TEST_F(Framing, TheAspectRatioScalesTheFramingDistanceEitherWay)
{
  add_base(0, 0.0f, true);
  add_base(1, 2.0f, true);
  struct Case {
    int winx, winy;
    float dist;
  };
  // The points at 0 and 2 give an extent of 2 and a distance of 0.7 * 2 = 1.4 in a square region.
  // An aspect of 2 to 1 doubles that to 2.8 whichever side is longer.
  for (const Case &c : {Case{300, 300, 1.4f}, Case{400, 200, 2.8f}, Case{200, 400, 2.8f}}) {
    SCOPED_TRACE(::testing::Message() << c.winx << " x " << c.winy);
    region.winx = short(c.winx);
    region.winy = short(c.winy);
    rv3d.dist = 10.0f;
    run("VIEW3D_OT_view_all");
    EXPECT_FLOAT_EQ(rv3d.dist, c.dist);
    // The centre of the two points is x = 1, and ofs holds its negative.
    EXPECT_FLOAT_EQ(rv3d.ofs[0], -1.0f);
  }
}

TEST_F(Framing, ViewAllFromCameraViewLeavesItForPerspective)
{
  add_base(0, 0.0f, false);
  add_base(1, 2.0f, false);
  rv3d.persp = RV3D_CAMOB;
  run("VIEW3D_OT_view_all");
  EXPECT_EQ(rv3d.persp, RV3D_PERSP);
  // Same distance as for the square region, though nothing is selected: view all does not depend
  // on the selection.
  EXPECT_FLOAT_EQ(rv3d.dist, 1.4f);
}

TEST_F(Framing, OrbitStepsTurnByTheRotationAngle)
{
  QKE_userdef.pad_rot_angle = 15;
  struct Case {
    int type;
    float angle; /* about world z for 1 and 2, about the view's x for 3 and 4 */
  };
  for (const Case &c : {Case{1, 15.0f}, Case{2, -15.0f}, Case{4, 15.0f}, Case{3, -15.0f}}) {
    SCOPED_TRACE(c.type);
    // Each case starts from the identity, so the result is that one step and not a sum of steps.
    QVI_quat_identity(rv3d.viewquat);
    EXPECT_EQ(run("VIEW3D_OT_view_orbit", enum_type(c.type)), OPERATOR_FINISHED);
    // A quaternion holds half the angle: 15 degrees become 7.5, or 15 * pi / 360 = 0.1309 radians.
    const float half = c.angle * float(M_PI) / 360.0f;
    EXPECT_NEAR(rv3d.viewquat[0], std::cos(half), 1e-6f);
    // Component 3 is the z axis and component 1 the x axis, as w comes first.
    const int axis = c.type <= 2 ? 3 : 1;
    EXPECT_NEAR(rv3d.viewquat[axis], std::sin(half), 1e-6f);
    EXPECT_EQ(rv3d.view, 0);
  }
  rv3d.viewlock = RV3D_VIEWLOCK_ROTATION;
  QVI_quat_identity(rv3d.viewquat);
  run("VIEW3D_OT_view_orbit", enum_type(1));
  EXPECT_EQ(rv3d.viewquat[0], 1.0f) << "a locked view does not orbit";
}

TEST_F(Framing, ALockedViewOnlyFlipsToTheOppositeSide)
{
  rv3d.viewlock = RV3D_VIEWLOCK_ROTATION;
  struct Case {
    short from;
    int to;
    short result;
  };
  // Back to front, front to back and top to bottom are opposite pairs and flip. Front to top and
  // left to bottom are not, so the view stays as it was.
  for (const Case &c : {Case{RV3D_VIEW_BACK, RV3D_VIEW_FRONT, RV3D_VIEW_FRONT},
                        Case{RV3D_VIEW_FRONT, RV3D_VIEW_BACK, RV3D_VIEW_BACK},
                        Case{RV3D_VIEW_FRONT, RV3D_VIEW_TOP, RV3D_VIEW_FRONT},
                        Case{RV3D_VIEW_LEFT, RV3D_VIEW_BOTTOM, RV3D_VIEW_LEFT},
                        Case{RV3D_VIEW_TOP, RV3D_VIEW_BOTTOM, RV3D_VIEW_BOTTOM}}) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
    rv3d.view = c.from;
    QVI_quat_identity(rv3d.viewquat);
    run("VIEW3D_OT_viewnumpad", enum_type(c.to));
    EXPECT_EQ(rv3d.view, c.result);
    EXPECT_EQ(rv3d.viewquat[0], 1.0f) << "the rotation of a locked view stays";
  }
}

TEST_F(Framing, NumpadViewsSetTheRotationAndAutoPerspectiveMakesThemOrthographic)
{
  run("VIEW3D_OT_viewnumpad", enum_type(RV3D_VIEW_FRONT));
  EXPECT_EQ(rv3d.view, RV3D_VIEW_FRONT);
  // The front view is a quarter turn about x, whose quaternion has a part of size sin(45 degrees).
  EXPECT_FLOAT_EQ(rv3d.viewquat[1], -0.7071068f);
  // Without the preference the numpad view leaves the perspective alone; the next view, with it
  // set, goes orthographic.
  EXPECT_EQ(rv3d.persp, RV3D_PERSP);
  QKE_userdef.uiflag = AUTO_PERSPECTIVE;
  run("VIEW3D_OT_viewnumpad", enum_type(RV3D_VIEW_TOP));
  EXPECT_EQ(rv3d.persp, RV3D_ORTHO);
  EXPECT_EQ(rv3d.viewquat[0], 1.0f);
  EXPECT_EQ(view3d_last_persp, RV3D_ORTHO);
  // This is a global that outlives the fixture, so it is set back for the tests that follow.
  view3d_last_persp = RV3D_PERSP;
}

TEST_F(Framing, CameraNumpadViewKeepsTheViewAndReturnsToIt)
{
  EXPECT_EQ(run("VIEW3D_OT_viewnumpad", enum_type(RV3D_VIEW_CAMERA)), OPERATOR_CANCELLED)
      << "no camera";
  Object camera_ob = {};
  camera_ob.type = OB_CAMERA;
  Base base = {};
  base.object = &camera_ob;
  base.lay = 1;
  QVI_list_push_back(&scene.base, &base);
  // The view has no camera of its own yet, so the active object, being a camera, is taken and
  // stored in v3d.camera.
  scene.basact = &base;
  rv3d.view = RV3D_VIEW_RIGHT;
  // The temporary array lives until the end of this statement, long enough for the copy.
  QVI_quat_copy(rv3d.viewquat, std::array<float, 4>{0.5f, -0.5f, -0.5f, -0.5f}.data());
  EXPECT_EQ(run("VIEW3D_OT_viewnumpad", enum_type(RV3D_VIEW_CAMERA)), OPERATOR_FINISHED);
  EXPECT_EQ(v3d.camera, &camera_ob);
  EXPECT_EQ(rv3d.persp, RV3D_CAMOB);
  // The view and perspective in use before are kept in lview and lpersp, and the second call below
  // goes back to them.
  EXPECT_EQ(rv3d.lview, RV3D_VIEW_RIGHT);
  EXPECT_EQ(rv3d.lpersp, RV3D_PERSP);
  EXPECT_EQ(run("VIEW3D_OT_viewnumpad", enum_type(RV3D_VIEW_CAMERA)), OPERATOR_FINISHED);
  EXPECT_EQ(rv3d.persp, RV3D_PERSP);
  EXPECT_EQ(rv3d.view, RV3D_VIEW_RIGHT);
}

TEST_F(Framing, PerspectiveToggleGoesOrthographicFromCameraView)
{
  struct Case {
    short from, to;
  };
  // Leaving the camera view gives an orthographic view, not the perspective one that a plain swap
  // of two states might suggest.
  for (const Case &c : {Case{RV3D_PERSP, RV3D_ORTHO}, Case{RV3D_ORTHO, RV3D_PERSP},
                        Case{RV3D_CAMOB, RV3D_ORTHO}}) {
    rv3d.persp = c.from;
    run("VIEW3D_OT_view_persportho");
    EXPECT_EQ(rv3d.persp, c.to);
  }
}

TEST_F(Framing, PoseModeFramesTheSelectedBonesOnVisibleLayers)
{
  bArmature arm = {};
  arm.layer = 1;
  Bone bone = {};
  bone.flag = BONE_SELECTED;
  bPoseChannel chan = {};
  chan.bone = &bone;
  const float head[3] = {0.0f, 0.0f, 0.0f}, tail[3] = {0.0f, 0.0f, 4.0f};
  QVI_v3_copy(chan.pose_head, head);
  QVI_v3_copy(chan.pose_tail, tail);
  bPose pose = {};
  QVI_list_push_back(&pose.chanbase, &chan);
  objects[0].type = OB_ARMATURE;
  objects[0].data = &arm;
  objects[0].pose = &pose;
  objects[0].mode = 0x40;
  objects[0].obmat[3][0] = 1.0f;
  add_base(0, 1.0f, true);
  scene.basact = &bases[0];
  struct Case {
    int bone_layer;
    float ofs_z, dist;
  };
  // The order matters: the bone on layer 2, outside the armature's layer 1, is not framed, so the
  // first case expects the untouched starting values. On layer 1 the bone from z = 0 to 4 has its
  // centre at 2, hence ofs z = -2.
  for (const Case &c : {Case{2, 0.0f, 10.0f}, Case{1, -2.0f, 4.0f}}) {
    SCOPED_TRACE(c.bone_layer);
    bone.layer = c.bone_layer;
    run("VIEW3D_OT_view_selected");
    EXPECT_FLOAT_EQ(rv3d.ofs[2], c.ofs_z);
    EXPECT_FLOAT_EQ(rv3d.dist, c.dist);
  }
  // The bone lies at x = 0 in the armature's own space, and the object matrix moves it to x = 1.
  EXPECT_FLOAT_EQ(rv3d.ofs[0], -1.0f) << "the bones in world space";
}

TEST_F(Framing, PanStepsMoveByPixelsAtTheOriginsDepth)
{
  /* persmat is the identity: the origin lies at depth 1, one pixel is 2 / 300 across. */
  struct Case {
    int type;
    float dx, dy;
  };
  // Types 5 and 6 pan sideways by 32 pixels, 7 and 8 vertically by 25. In offset units that is 64
  // / 300, about 0.213, and 50 / 300, about 0.167.
  for (const Case &c : {Case{5, 32.0f, 0.0f}, Case{6, -32.0f, 0.0f}, Case{8, 0.0f, -25.0f},
                        Case{7, 0.0f, 25.0f}}) {
    SCOPED_TRACE(c.type);
    // Pans add to the offset, so it goes back to the start for each case.
    QVI_v3_zero(rv3d.ofs);
    rv3d.ofs[2] = 4.0f;
    EXPECT_EQ(run("VIEW3D_OT_view_pan", enum_type(c.type)), OPERATOR_FINISHED);
    EXPECT_FLOAT_EQ(rv3d.ofs[0], 2.0f * c.dx / 300.0f);
    EXPECT_FLOAT_EQ(rv3d.ofs[1], 2.0f * c.dy / 300.0f);
  }
}

TEST_F(Framing, CentringOnTheCursorMovesTheViewOrCentresTheCameraFrame)
{
  scene.cursor[0] = 1.0f;
  scene.cursor[2] = -2.0f;
  run("VIEW3D_OT_view_center_cursor");
  EXPECT_EQ(rv3d.ofs[0], -1.0f);
  EXPECT_EQ(rv3d.ofs[2], 2.0f);
  rv3d.persp = RV3D_CAMOB;
  rv3d.camdx = 0.3f;
  // Cleared so that the last check can tell that the camera case leaves the offset alone and only
  // centres the frame.
  QVI_v3_zero(rv3d.ofs);
  run("VIEW3D_OT_view_center_cursor");
  EXPECT_EQ(rv3d.camdx, 0.0f);
  EXPECT_EQ(rv3d.ofs[0], 0.0f);
}

TEST_F(Framing, BorderZoomPassesThroughInCameraView)
{
  rv3d.persp = RV3D_CAMOB;
  wmEvent e = {};
  e.kind = B;
  EXPECT_EQ(run("VIEW3D_OT_zoom_border", nullptr, &e), OPERATOR_PASS_THROUGH);
}

TEST(BorderZoomDepth, NearestDepthStrictlyInsideTheRangeOverTheClampedRectangle)
{
  float values[4 * 3] = {};
  for (float &v : values) {
    v = 1.0f; /* the far plane: nothing drawn */
  }
  // Values are stored row by row, index = y * width + x, so this one is at x = 1, y = 1.
  values[1 * 4 + 1] = 0.5f;
  values[1 * 4 + 2] = 0.25f;
  values[2 * 4 + 3] = 0.1f; /* outside: the last column is never read */
  ViewDepths depths = {};
  depths.width = 4;
  depths.height = 3;
  depths.values = values;
  depths.range[0] = 0.0;
  depths.range[1] = 1.0;
  struct Case {
    rcti rect;
    float nearest;
  };
  // Rectangles are xmin, xmax, ymin, ymax with the maximum not included. The first is clamped to
  // 0..3 by 0..2 and finds 0.25; the second stops before x = 2 and finds 0.5. The last two see
  // only 1.0, which equals the far end of the range and does not count, so FLT_MAX is returned.
  for (const Case &c : {Case{{-5, 10, -5, 10}, 0.25f}, Case{{0, 2, 0, 2}, 0.5f},
                        Case{{0, 1, 0, 3}, FLT_MAX}, Case{{2, 3, 0, 1}, FLT_MAX}}) {
    // The search clamps the rectangle in place, so it gets a copy, which the checks below then
    // inspect.
    rcti rect = c.rect;
    EXPECT_EQ(view3d_depths_nearest_in_rect(&depths, &rect), c.nearest)
        << rect.xmin << " " << rect.xmax << " " << rect.ymin << " " << rect.ymax;
    EXPECT_GE(rect.xmin, 0);
    EXPECT_LE(rect.xmax, 3);
    EXPECT_LE(rect.ymax, 2);
  }
}

} // namespace
