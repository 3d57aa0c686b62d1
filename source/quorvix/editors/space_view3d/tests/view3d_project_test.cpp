/*
 * Checks how world points become region pixels, and the view planes, view matrix, clipping planes
 * and layer bits around that, against numbers worked out by hand. ProjectTest hands the functions
 * a region whose regiondata points to its own RegionView3D; with the identity as persmat a
 * coordinate c lands at half + half * c, and a test alters only the matrix, size or clipping state
 * it needs. ViewPlaneTest shares a lens, distance and clip range in the same way. The remaining
 * tests build their state locally, and all of it is plain data with no GL context set up.
 */
#include "ED_view3d.h"

#include "object_types.h"
#include "rect_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

/* A 100 x 80 main region whose persmat is set by each test. */
class ProjectTest : public ::testing::Test
{
protected:
  ARegion region{};
  RegionView3D rv3d{};

  void SetUp() override
  {
    region.winx = 100;
    region.winy = 80;
    region.regiondata = &rv3d;
    // With the identity w is 1 for every point, so x and y from -1 to 1 span the region: x = 0
    // gives 50 and y = 0 gives 40.
    identity(rv3d.persmat);
  }
  static void identity(float m[4][4])
  {
    std::memset(m, 0, sizeof(float[4][4]));
    for (int i = 0; i < 4; i++) {
      m[i][i] = 1.0f;
    }
  }
  /* w = -z, so points with z > 0 lie behind the eye. */
  void perspective_w()
  {
    // Points are row vectors, so w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3]. These two
    // entries turn the identity's constant 1 into -z.
    rv3d.persmat[2][3] = -1.0f;
    rv3d.persmat[3][3] = 0.0f;
  }
};

// x = -1 gives 50 - 50 = 0. The clipped form takes 0 as outside, while the unclipped one returns
// it as a valid pixel. The 7s set beforehand make sure that the results were really written.
TEST_F(ProjectTest, LeftEdgeIsInvalidClippedButValidUnclipped)
{
  const float left_edge[3] = {-1.0f, 0.0f, 0.0f};
  short clipped[2] = {7, 7}, unclipped[2] = {7, 7};
  ED_view3d_project_short_clipped(&region, left_edge, clipped);
  ED_view3d_project_short_unclipped(&region, left_edge, unclipped);
  EXPECT_EQ(clipped[0], PROJECT_INVALID_SHORT);
  EXPECT_EQ(unclipped[0], 0);
  EXPECT_EQ(unclipped[1], 40);
}

// For 0.999 the values are 99.95 and 79.96, which become 99 and 79 and not the rounded 100 and 80.
// For -0.99 they are 0.5 and 0.4: still above 0, so the clipped form accepts them although the
// pixel is 0.
TEST_F(ProjectTest, InsidePointsFloorTheScaledValue)
{
  struct Case {
    float x, y;
    short px, py;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 50, 40},
      {0.5f, -0.5f, 75, 20},
      {0.999f, 0.999f, 99, 79},
      {-0.99f, -0.99f, 0, 0},
  };
  for (const Case &c : cases) {
    const float p[3] = {c.x, c.y, 0.0f};
    short out[2] = {0, 0};
    ED_view3d_project_short_clipped(&region, p, out);
    EXPECT_EQ(out[0], c.px) << c.x;
    EXPECT_EQ(out[1], c.py) << c.y;
  }
}

// The integer form computes 50 + 50 * 1 = 100 and the float form 50.5 + 50.5 * 1 = 101, so on odd
// sizes the two differ by up to a pixel.
TEST_F(ProjectTest, OddRegionSizesUseIntegerHalves)
{
  region.winx = 101;
  const float p[3] = {1.0f, 0.0f, 0.0f};
  int out[2];
  ED_view3d_project_int(&region, p, out);
  EXPECT_EQ(out[0], 100) << "half of 101 is 50, so x = 1 maps to 100, not 101";
  float f[2];
  ED_view3d_project_float_region(&region, p, f);
  EXPECT_FLOAT_EQ(f[0], 101.0f) << "the float form uses winx * 0.5";
}

// A rejected point is marked in element 0 only, so callers must test that one; element 1 keeps
// whatever it held before, here the 4.
TEST_F(ProjectTest, BehindTheEyeLeavesSentinelsAndYUntouched)
{
  perspective_w();
  const float behind[3] = {0.0f, 0.0f, 1.0f};

  short s[2] = {3, 4};
  ED_view3d_project_short_clipped(&region, behind, s);
  EXPECT_EQ(s[0], PROJECT_INVALID_SHORT);
  EXPECT_EQ(s[1], 4);
  // Reset so that the sentinel checked next has to come from the unclipped call and is not left
  // over from the clipped one.
  s[0] = 3;
  ED_view3d_project_short_unclipped(&region, behind, s);
  EXPECT_EQ(s[0], PROJECT_INVALID_SHORT);
  EXPECT_EQ(s[1], 4);

  int i[2] = {3, 4};
  ED_view3d_project_int(&region, behind, i);
  EXPECT_EQ(i[0], PROJECT_INVALID_INT);
  EXPECT_EQ(i[1], 4);

  float f[2] = {3.0f, 4.0f};
  ED_view3d_project_float_region(&region, behind, f);
  // The float form has no sentinel of its own and stores the short one converted to float, not
  // PROJECT_INVALID_INT.
  EXPECT_EQ(f[0], float(PROJECT_INVALID_SHORT));
  EXPECT_EQ(f[1], 4.0f);
}

// At z = 0 w is 0 and no division is possible. The noclip forms then ignore x and y and return the
// middle of the region, (50, 40), so the caller always gets a position and no sentinel.
TEST_F(ProjectTest, NoclipFormsGiveTheRegionCentreInTheEyePlane)
{
  perspective_w();
  const float in_eye_plane[3] = {0.3f, 0.2f, 0.0f};
  int i[2];
  ED_view3d_project_int_noclip(&region, in_eye_plane, i);
  EXPECT_EQ(i[0], 50);
  EXPECT_EQ(i[1], 40);
  float f[2];
  ED_view3d_project_float_noclip(&region, in_eye_plane, f);
  EXPECT_FLOAT_EQ(f[0], 50.0f);
  EXPECT_FLOAT_EQ(f[1], 40.0f);

  /* Behind the eye the noclip forms still project (|w| > 0.001). */
  const float behind[3] = {0.0f, 0.0f, 2.0f};
  ED_view3d_project_int_noclip(&region, behind, i);
  EXPECT_EQ(i[0], 50);
}

// At the origin w equals m[3][3]. When it is tiny this function writes 0, 0 instead of the
// region's centre as the noclip forms do. With w = 1 the same point gives 50 again.
TEST_F(ProjectTest, ProjectWithMatrixGivesZeroAtTinyW)
{
  float m[4][4];
  identity(m);
  m[3][3] = 1.1920929e-7f;
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  float out[2] = {5.0f, 5.0f};
  ED_view3d_project_with_matrix(&region, origin, out, m);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);

  m[3][3] = 1.0f;
  ED_view3d_project_with_matrix(&region, origin, out, m);
  EXPECT_FLOAT_EQ(out[0], 50.0f);
}

// The limit lies a little below 32767, the largest value of a 16-bit short. The two points land 50
// pixels to either side of it.
TEST_F(ProjectTest, ShortRangeStopsAt32700)
{
  const float far_right[3] = {654.0f, 0.0f, 0.0f}; /* 50 * 655 = 32750 */
  short s[2] = {1, 1};
  ED_view3d_project_short_unclipped(&region, far_right, s);
  EXPECT_EQ(s[0], PROJECT_INVALID_SHORT);
  const float near_right[3] = {652.0f, 0.0f, 0.0f}; /* 32650 */
  ED_view3d_project_short_unclipped(&region, near_right, s);
  EXPECT_EQ(s[0], 32650);
}

TEST_F(ProjectTest, ClippingPlanesRejectPointsOnOrBehindThem)
{
  rv3d.rflag = RV3D_FLAG_CLIPPING;
  // An all-zero plane would give 0 for every point and so reject it. Planes 1 to 3 therefore get a
  // constant 1, which leaves plane 0 alone to decide.
  for (int a = 0; a < 4; a++) {
    rv3d.clip[a][3] = 1.0f; /* 0x + 0y + 0z + 1 > 0: everything inside */
  }
  rv3d.clip[0][0] = 1.0f; /* x + 1 > 0 */
  rv3d.clip[0][3] = 0.5f; /* now x > -0.5 */
  const float inside[3] = {0.0f, 0.0f, 0.0f};
  // 1 * -0.5 + 0.5 = 0, and a point has to be strictly above 0 to count as inside. A result of 1
  // means clipped.
  const float on_plane[3] = {-0.5f, 0.0f, 0.0f};
  EXPECT_EQ(ED_view3d_clipping_point_test(&rv3d, inside, 0), 0);
  EXPECT_EQ(ED_view3d_clipping_point_test(&rv3d, on_plane, 0), 1);
  EXPECT_EQ(ED_view3d_clipping_point_test(&rv3d, inside, 1), 1) << "local planes are all zero";

  short s[2];
  // Without clipping this point would land at x = 25, well within the region, so the sentinel can
  // only come from the clipping plane.
  ED_view3d_project_short_clipped(&region, on_plane, s);
  EXPECT_EQ(s[0], PROJECT_INVALID_SHORT);
  ED_view3d_project_short_clipped(&region, inside, s);
  EXPECT_EQ(s[0], 50);
}

// When no value is set the layers come back unchanged, so a view never ends up with no layer.
// Otherwise bits 0 to 19 are rebuilt from the array: entries 1 and 19 give 0x00080002, the old bit
// 0 is dropped and 0xff000000 above them is kept.
TEST(LayersFromArray, FollowsTheTwentyValuesAndKeepsTheHighBits)
{
  bool none[20] = {};
  EXPECT_EQ(ED_view3d_layers_from_array(0x00300005, none), 0x00300005);
  bool some[20] = {};
  some[1] = some[19] = true;
  EXPECT_EQ(ED_view3d_layers_from_array(int(0xff000001), some), int(0xff080002));
}

// The factor is the size of w. In the eye plane w is 0, which is replaced by 1; z = -3 gives w =
// 3, and z = 2 gives w = -2, turned into 2.
TEST(ZoomFactor, EyePlaneGivesOneAndNegativesTurnPositive)
{
  RegionView3D rv3d{};
  rv3d.persmat[2][3] = -1.0f; /* w = -z */
  const float eye_plane[3] = {1.0f, 2.0f, 0.0f};
  ED_view3d_zoom_factor_init(&rv3d, eye_plane);
  EXPECT_EQ(rv3d.zfac, 1.0f);
  const float ahead[3] = {0.0f, 0.0f, -3.0f};
  ED_view3d_zoom_factor_init(&rv3d, ahead);
  EXPECT_FLOAT_EQ(rv3d.zfac, 3.0f);
  const float behind[3] = {0.0f, 0.0f, 2.0f};
  ED_view3d_zoom_factor_init(&rv3d, behind);
  EXPECT_FLOAT_EQ(rv3d.zfac, 2.0f);
  // A null view is accepted: the call just has to return.
  ED_view3d_zoom_factor_init(nullptr, behind);
}

// A box is hidden only when all eight corners are beyond the same side of the view, so a box whose
// corners are all outside but on different sides still counts as visible.
TEST(BoundBoxVisible, AllCornersOutsideOneSideIsHidden)
{
  RegionView3D rv3d{};
  float ident[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  std::memcpy(rv3d.persmat, ident, sizeof(ident));
  BoundBox box{};
  // The bits of a corner's number choose its side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
  // is thus x1, -0.5, 0.5.
  auto fill = [&](float x0, float x1) {
    for (int a = 0; a < 8; a++) {
      box.vec[a][0] = (a & 1) ? x1 : x0;
      box.vec[a][1] = (a & 2) ? 0.5f : -0.5f;
      box.vec[a][2] = (a & 4) ? 0.5f : -0.5f;
    }
  };
  fill(2.0f, 3.0f);
  EXPECT_EQ(ED_view3d_boundbox_visible(&rv3d, ident, &box), 0) << "right of the view";
  fill(0.5f, 3.0f);
  EXPECT_EQ(ED_view3d_boundbox_visible(&rv3d, ident, &box), 1) << "partly in view";
  // Four corners lie left of the view and four right of it. No corner is inside, yet the box
  // crosses the view.
  fill(-5.0f, 5.0f);
  EXPECT_EQ(ED_view3d_boundbox_visible(&rv3d, ident, &box), 1) << "spans the view";
  fill(2.0f, 3.0f);
  // The same extent was hidden above. With this flag set, or with no box at all, the corners
  // aren't consulted and the answer is visible.
  box.flag = 0x1;
  EXPECT_EQ(ED_view3d_boundbox_visible(&rv3d, ident, &box), 1) << "flagged invalid";
  EXPECT_EQ(ED_view3d_boundbox_visible(&rv3d, ident, nullptr), 1);
}

// Holds the values that the expected planes are computed from. persp is left for each test to set,
// since it selects the formula.
class ViewPlaneTest : public ::testing::Test
{
protected:
  View3D v3d{};
  RegionView3D rv3d{};
  void SetUp() override
  {
    v3d.lens = 35.0f;
    v3d.near = 0.01f;
    v3d.far = 500.0f;
    rv3d.dist = 10.0f;
  }
};

// The longer side of the region gets dist on either side of the centre and the shorter one is
// scaled by the aspect: 10 * 100 / 200 = 5. The depth range is half of the view's far value in
// both directions, 500 / 2 = 250, and its near value isn't used. The return value 1 stands for
// orthographic.
TEST_F(ViewPlaneTest, OrthographicWideRegionSpansDistHorizontally)
{
  rv3d.persp = RV3D_ORTHO;
  rctf plane;
  float near, far, pixsize;
  EXPECT_EQ(ED_view3d_viewplane_get(&v3d, &rv3d, 200, 100, &plane, &near, &far, &pixsize), 1);
  EXPECT_FLOAT_EQ(plane.xmin, -10.0f);
  EXPECT_FLOAT_EQ(plane.xmax, 10.0f);
  EXPECT_FLOAT_EQ(plane.ymin, -5.0f);
  EXPECT_FLOAT_EQ(plane.ymax, 5.0f);
  EXPECT_FLOAT_EQ(far, 250.0f);
  EXPECT_FLOAT_EQ(near, -250.0f);
  EXPECT_FLOAT_EQ(pixsize, 1.0f / 200.0f);

  /* A tall region spans dist vertically. */
  ED_view3d_viewplane_get(&v3d, &rv3d, 100, 200, &plane, &near, &far, nullptr);
  // The call above passes null for the pixel size, which is an optional result.
  EXPECT_FLOAT_EQ(plane.ymax, 10.0f);
  EXPECT_FLOAT_EQ(plane.xmax, 5.0f);
}

TEST_F(ViewPlaneTest, PerspectiveUsesTheLensAndNear)
{
  rv3d.persp = RV3D_PERSP;
  rctf plane;
  float near, far, pixsize;
  EXPECT_EQ(ED_view3d_viewplane_get(&v3d, &rv3d, 200, 100, &plane, &near, &far, &pixsize), 0);
  // Half the plane's width at the near distance is 0.01 * 32 / 35, about 0.00914, and half its
  // height is half of that. dist plays no part here. The pixel size expected below equals this
  // half width divided by 200.
  const float dfac = 64.0f / (2.0f * 35.0f * 200.0f);
  EXPECT_FLOAT_EQ(plane.xmax, 0.01f * 200.0f * dfac);
  EXPECT_FLOAT_EQ(plane.ymax, 0.01f * 100.0f * dfac);
  EXPECT_FLOAT_EQ(near, 0.01f);
  EXPECT_FLOAT_EQ(far, 500.0f);
  EXPECT_FLOAT_EQ(pixsize, 0.01f / (200.0f * 35.0f / 32.0f));
}

TEST_F(ViewPlaneTest, ClipRangeOfTheViewAndOfOrthographicViews)
{
  float near, far;
  rv3d.persp = RV3D_PERSP;
  EXPECT_EQ(ED_view3d_clip_range_get(&v3d, &rv3d, &near, &far), 0);
  EXPECT_FLOAT_EQ(near, 0.01f);
  EXPECT_FLOAT_EQ(far, 500.0f);
  rv3d.persp = RV3D_ORTHO;
  EXPECT_EQ(ED_view3d_clip_range_get(&v3d, &rv3d, &near, &far), 1);
  EXPECT_FLOAT_EQ(far, 250.0f);
  EXPECT_FLOAT_EQ(near, -250.0f);
  EXPECT_EQ(ED_view3d_is_ortho(&v3d, &rv3d), 1);
  // v3d has no camera object, and without one a camera view counts as perspective.
  rv3d.persp = RV3D_CAMOB;
  EXPECT_EQ(ED_view3d_is_ortho(&v3d, &rv3d), 0) << "camera view without a camera";
}

// ofs holds the negated pivot, so the matrix first brings the pivot to the origin, 2 + -2 = 0, and
// then moves it 10 down the eye's -z.
TEST(ViewMatrix, UserViewIsTheRotationPulledBackByDistAndMovedByOfs)
{
  Scene *scene = nullptr;
  View3D v3d{};
  RegionView3D rv3d{};
  rv3d.viewquat[0] = 1.0f;
  rv3d.dist = 10.0f;
  rv3d.persp = RV3D_PERSP;
  rv3d.ofs[0] = -2.0f; /* the pivot is at x = 2 */
  ED_view3d_view_matrix_set(scene, &v3d, &rv3d);
  const float pivot[3] = {2.0f, 0.0f, 0.0f};
  float eye[3];
  // Multiplies a row vector by the matrix: the rows are weighted by x, y and z, and row 3 adds the
  // translation.
  for (int j = 0; j < 3; j++) {
    eye[j] = pivot[0] * rv3d.viewmat[0][j] + pivot[1] * rv3d.viewmat[1][j] +
             pivot[2] * rv3d.viewmat[2][j] + rv3d.viewmat[3][j];
  }
  EXPECT_NEAR(eye[0], 0.0f, 1e-6f);
  EXPECT_NEAR(eye[1], 0.0f, 1e-6f);
  EXPECT_NEAR(eye[2], -10.0f, 1e-6f) << "the pivot lies dist ahead of the eye";

  /* Locked to the front view the rotation is replaced. */
  rv3d.viewlock = 1;
  rv3d.view = 1;
  ED_view3d_view_matrix_set(scene, &v3d, &rv3d);
  // This is a turn of -90 degrees about x, stored by its half angle of 45 degrees. It replaces the
  // identity rotation set above.
  EXPECT_NEAR(rv3d.viewquat[0], std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(rv3d.viewquat[1], -std::sqrt(0.5f), 1e-6f);
}

} // namespace

namespace
{

TEST(ClipPlanesFromRect, OrthographicBoxGivesInwardPlanesThroughTheRectangle)
{
  ViewGLMatrices mats{};
  // The matrices are flat arrays of 16, so steps of 5 walk the diagonal and make both the
  // identity.
  for (int i = 0; i < 4; i++) {
    mats.modelview[i * 5] = 1.0;
    mats.projection[i * 5] = 1.0;
  }
  mats.viewport[0] = 30; /* reset to 0 by the call */
  mats.viewport[1] = 40;
  mats.viewport[2] = 100;
  mats.viewport[3] = 100;
  // The order is xmin, xmax, ymin, ymax. In a 100 x 100 viewport starting at 0 this maps to x from
  // -0.5 to 0.5 and y from 0 to 1. Had the old origin of 30 been kept, the left side would come
  // out at -1.1.
  const rcti rect = {25, 75, 50, 100};
  float corners[8][3], planes[4][4];
  ED_view3d_clip_planes_from_rect(corners, planes, &mats, &rect);
  EXPECT_EQ(mats.viewport[0], 0);
  EXPECT_NEAR(corners[0][0], -0.5f, 1e-5f);
  EXPECT_NEAR(corners[0][1], 0.0f, 1e-5f);
  EXPECT_NEAR(corners[0][2], -1.0f, 1e-5f) << "depth 0 is the near side";
  // Corner 6 is the far corner diagonally opposite corner 0, so these two pin down the whole box.
  EXPECT_NEAR(corners[6][0], 0.5f, 1e-5f);
  EXPECT_NEAR(corners[6][1], 1.0f, 1e-5f);
  EXPECT_NEAR(corners[6][2], 1.0f, 1e-5f);
  /* A point inside the rectangle's prism lies on the same side of all four planes. */
  const float inside[3] = {0.0f, 0.5f, 0.0f};
  const float outside[3] = {0.0f, -0.5f, 0.0f};
  int inside_sign = 0, outside_hits = 0;
  for (const auto &p : planes) {
    const float d = p[0] * inside[0] + p[1] * inside[1] + p[2] * inside[2] + p[3];
    inside_sign += d > 0.0f ? 1 : -1;
    const float e = p[0] * outside[0] + p[1] * outside[1] + p[2] * outside[2] + p[3];
    outside_hits += (d > 0.0f) != (e > 0.0f) ? 1 : 0;
  }
  // The absolute value accepts planes that face inwards or outwards, as long as all four agree.
  EXPECT_EQ(std::abs(inside_sign), 4);
  EXPECT_EQ(outside_hits, 1) << "below the rectangle only the bottom plane separates";
}

} // namespace
