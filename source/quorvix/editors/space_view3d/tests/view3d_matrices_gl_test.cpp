/*
 * Checks the 3D view's clip planes, view matrices and picking against a live OpenGL context,
 * comparing GL state with the matrices kept in rv3d. The fixture looks down the Z axis from 10
 * units away at a 200 x 100 region. Matrix setup has to run before projecting or casting rays,
 * because those calls receive the region and read what setup stored there.
 */
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "gpu_test_context.h"

#include "rect_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

class ViewMatricesGLTest : public GPUContextTest
{
protected:
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};

  void SetUp() override
  {
    GPUContextTest::SetUp();
    region.winx = 200;
    region.winy = 100;
    region.regiondata = &rv3d;
    v3d.lens = 35.0f;
    v3d.near = 0.01f;
    v3d.far = 500.0f;
    rv3d.viewquat[0] = 1.0f;
    rv3d.dist = 10.0f;
    rv3d.persp = RV3D_PERSP;
  }
  void TearDown() override
  {
    if (!IsSkipped()) {
      ED_view3d_clipping_disable();
    }
  }
};

TEST_F(ViewMatricesGLTest, UserClipPlanesAreSixWithViewlockElseFour)
{
  for (int viewlock : {0, 1}) {
    rv3d.viewlock = short(viewlock);
    // Clears the four planes of the first pass, so they can't add to the count of the second.
    ED_view3d_clipping_disable();
    ED_view3d_clipping_enable(&rv3d);
    int enabled = 0;
    for (int a = 0; a < 6; a++) {
      enabled += glIsEnabled(GLenum(GL_CLIP_PLANE0 + a)) ? 1 : 0;
    }
    EXPECT_EQ(enabled, viewlock ? 6 : 4) << "viewlock " << viewlock;
  }
  ED_view3d_clipping_disable();
  EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

TEST_F(ViewMatricesGLTest, SetupProjectsThePivotToTheRegionCentreAndBack)
{
  view3d_matrices_setup(nullptr, nullptr, &v3d, nullptr, &region);
  float gl_projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, gl_projection);
  EXPECT_FLOAT_EQ(gl_projection[0], rv3d.winmat[0][0]);
  EXPECT_NE(rv3d.winmat[0][0], 0.0f);
  EXPECT_EQ(rv3d.winmat[2][3], -1.0f) << "a perspective frustum";

  const float pivot[3] = {0.0f, 0.0f, 0.0f};
  short s[2];
  ED_view3d_project_short_clipped(&region, pivot, s);
  // With a zero offset the pivot is the view centre: half of 200 and half of 100.
  EXPECT_EQ(s[0], 100);
  EXPECT_EQ(s[1], 50);
  EXPECT_GT(rv3d.pixsize, 0.0f);

  /* The ray under the centre pixel runs from the eye through the pivot. */
  const float mouse[2] = {100.0f, 50.0f};
  float start[3], dir[3];
  ED_view3d_win_to_ray(&region, &v3d, mouse, start, dir);
  // The ray starts on the near plane, not at the eye: 10 - 0.01 = 9.99.
  EXPECT_NEAR(start[2], 10.0f - 0.01f, 1e-4f);
  EXPECT_NEAR(dir[2], -1.0f, 1e-5f);

  /* A point moved under another mouse position projects there. */
  ViewContext3D vc{};
  vc.region = &region;
  vc.region_view = &rv3d;
  float p[3] = {0.0f, 0.0f, 0.0f};
  short target[2] = {150, 70};
  ED_view3d_move_point_under_mouse(&vc, p, target);
  ED_view3d_project_short_clipped(&region, p, s);
  EXPECT_NEAR(s[0], 150, 1);
  EXPECT_NEAR(s[1], 70, 1);
}

TEST_F(ViewMatricesGLTest, PickRectangleIsRewrittenIntoViewPlaneUnits)
{
  rv3d.persp = RV3D_ORTHO;
  rctf pick = {0.0f, 100.0f, 0.0f, 100.0f};
  ED_view3d_window_matrix_set(&region, &v3d, &pick);
  // The view plane spans -10 to 10 over 200 pixels, 0.1 per pixel, so x 0..100 becomes -10..0 and
  // y 0..100 becomes -5..5.
  EXPECT_FLOAT_EQ(pick.xmin, -10.0f);
  EXPECT_FLOAT_EQ(pick.xmax, 0.0f);
  EXPECT_FLOAT_EQ(pick.ymin, -5.0f);
  EXPECT_FLOAT_EQ(pick.ymax, 5.0f);
  EXPECT_NEAR(rv3d.winmat[0][0], 2.0f / 10.0f, 1e-6f);
}

} // namespace
