/* The manipulator drawn and picked in a real GL context: nothing without a selection, handles
 * the view sees end-on, locked channels, which handle a pick finds where several overlap, the
 * faded colour of an axis at a shallow angle and lit shapes under a mirrored matrix. */

#include "transform_test_manipulator.h"

#include "ED_view3d.h"
#include "GPU_extensions.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "UI_resources.h"

#include "gpu_test_context.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

/* Mesa's software rasterizer keeps a block of its own from the selection mode past the last
 * pick; it is not ours. */
extern "C" const char *__lsan_default_suppressions()
{
  return "leak:swrast_dri.so\n";
}

namespace
{

constexpr int kSize = 128;

struct ManipulatorGL : GPUContextTest, ManipulatorScene {
  GPUOffScreen *ofs = nullptr;
  std::vector<unsigned char> pixels;

  void SetUp() override
  {
    GPUContextTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    manipulator_setup();
    UI_theme_default_init();
    UI_theme_set(1, 0);
    QKE_userdef.tw_size = 8;
    region.winx = region.winy = kSize;
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    v3d.lens = 35.0f;
    v3d.near = 0.01f;
    v3d.far = 100.0f;
    rv3d.persp = RV3D_ORTHO;
    rv3d.dist = 10.0f;
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    glViewport(0, 0, kSize, kSize);
    view_from_eye_axes(nullptr);
  }
  void TearDown() override
  {
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    if (!IsSkipped()) {
      QVI_list_free_links(&QKE_userdef.themes);
      manipulator_teardown();
    }
  }

  /* Rows: the eye's X, Y and Z axes in world space (Z toward the viewer); null: top view. */
  void view_from_eye_axes(const float (*axes)[3])
  {
    float rot[3][3];
    QVI_m3_identity(rot);
    if (axes) {
      for (int i = 0; i < 3; i++) {
        QVI_v3_copy(rot[i], axes[i]);
      }
    }
    QVI_m4_identity(rv3d.viewinv);
    for (int i = 0; i < 3; i++) {
      QVI_v3_copy(rv3d.viewinv[i], rot[i]);
    }
    QVI_v3_scale(rv3d.viewinv[3], rot[2], rv3d.dist);
    QVI_m4_invert(rv3d.viewmat, rv3d.viewinv);
    float view3[3][3];
    QVI_m3_from_m4(view3, rv3d.viewmat);
    QVI_m3_to_quat(rv3d.viewquat, view3);
    ED_view3d_window_matrix_set(&region, &v3d, nullptr);
    QVI_m4_mul(rv3d.persmat, rv3d.viewmat, rv3d.winmat);
    QVI_m4_invert(rv3d.persinv, rv3d.persmat);
  }
  /* The eye turned about the world X axis by degrees from the top view. */
  void view_tilted_about_x(float degrees)
  {
    const float a = degrees * float(M_PI) / 180.0f;
    const float axes[3][3] = {{1, 0, 0}, {0, std::cos(a), std::sin(a)},
                              {0, -std::sin(a), std::cos(a)}};
    view_from_eye_axes(axes);
  }
  /* Places the manipulator as a draw would; 1 when shown. */
  int place()
  {
    return manip_place(C, &region);
  }
  /* Region pixels of a point given in the manipulator's axes (units of its size). */
  void project_manipulator_point(float x, float y, float z, short r_mouse[2])
  {
    float p[3];
    QVI_v3_copy(p, rv3d.twmat[3]);
    const float local[3] = {x, y, z};
    for (int i = 0; i < 3; i++) {
      QVI_v3_madd(p, p, rv3d.twmat[i], local[i]);
    }
    float out[2];
    ED_view3d_project_float_noclip(&region, p, out);
    r_mouse[0] = short(std::lround(out[0]));
    r_mouse[1] = short(std::lround(out[1]));
  }
  /* Picks with the click's first radius, or with hotspot pixels. */
  int pick_at(float x, float y, float z, float hotspot = 0.0f)
  {
    short mouse[2];
    project_manipulator_point(x, y, z, mouse);
    if (hotspot == 0.0f) {
      hotspot = 0.5f * float(QKE_userdef.tw_hotspot);
    }
    return manip_pick(mouse, hotspot, &area, &region);
  }
  void draw()
  {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&rv3d.winmat[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&rv3d.viewmat[0][0]);
    ED_manipulator_draw(C, &region);
    pixels.assign(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  const unsigned char *at(int x, int y) const
  {
    return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
  }
  int lit_pixels() const
  {
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      n += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
    }
    return n;
  }
};

TEST_F(ManipulatorGL, NothingSelectedDrawsNothing)
{
  add_object(0, 0, 0, false);
  v3d.twtype = V3D_MANIP_TRANSLATE | V3D_MANIP_ROTATE | V3D_MANIP_SCALE;
  draw();
  EXPECT_EQ(lit_pixels(), 0);
  EXPECT_EQ(v3d.twflag & V3D_MANIP_DRAWN, 0);
  bases.back()->flag = BA_SELECT;
  draw();
  EXPECT_GT(lit_pixels(), 100);
  EXPECT_NE(v3d.twflag & V3D_MANIP_DRAWN, 0);
}

TEST_F(ManipulatorGL, AnAxisSeenEndOnLosesArrowAndCubeButKeepsItsRing)
{
  add_object(0, 0, 0, true);
  struct Case {
    float tilt;
    bool shown;
  };
  for (const Case &c : {Case{4.0f, false}, Case{6.0f, true}, Case{30.0f, true}}) {
    view_tilted_about_x(c.tilt);
    v3d.twtype = V3D_MANIP_TRANSLATE;
    ASSERT_EQ(place(), 1);
    /* The finer radius, clear of the centre circle. */
    EXPECT_EQ(pick_at(0, 0, 1, 2.8f) == MANIP_MOVE_Z, c.shown) << c.tilt;
    v3d.twtype = V3D_MANIP_SCALE;
    ASSERT_EQ(place(), 1);
    /* The cube sits at 1 when scale is alone. */
    EXPECT_EQ(pick_at(0, 0, 1, 2.8f) == MANIP_SCALE_Z, c.shown) << c.tilt;

    /* The Z ring's half facing the viewer, at 45 degrees between the X and Y rings. */
    v3d.twtype = V3D_MANIP_ROTATE;
    ASSERT_EQ(place(), 1);
    const float s = float(M_SQRT1_2);
    const float toward = rv3d.viewinv[2][1] > 0.0f ? s : -s;
    EXPECT_EQ(pick_at(s, toward, 0), MANIP_ROT_Z) << c.tilt;
  }
}

TEST_F(ManipulatorGL, RotationPicksTheTrackballAndViewCirclesButNotTheHelpCircle)
{
  add_object(0, 0, 0, true);
  v3d.twtype = V3D_MANIP_ROTATE;
  ASSERT_EQ(place(), 1);
  /* Top view: the Z ring faces the viewer and is clipped away; the help circle lies at 1. */
  const float s = float(M_SQRT1_2);
  struct Case {
    float radius;
    int picked;
  };
  for (const Case &c : {Case{0.2f, MANIP_ROT_TRACKBALL}, Case{1.0f, 0}, Case{1.2f, MANIP_ROT_VIEW}}) {
    /* The click's second, finer radius: the Y ring passes the centre. */
    EXPECT_EQ(pick_at(c.radius * s, c.radius * s, 0, 2.8f), c.picked) << c.radius;
  }
}

TEST_F(ManipulatorGL, OverlappingHandlesPickTheCentreThenTheArrow)
{
  add_object(0, 0, 0, true);
  const float eye[3][3] = {{0.7071f, -0.7071f, 0}, {0.4082f, 0.4082f, 0.8165f},
                           {-0.5774f, -0.5774f, 0.5774f}};
  view_from_eye_axes(eye);
  v3d.twtype = V3D_MANIP_TRANSLATE | V3D_MANIP_ROTATE;
  ASSERT_EQ(place(), 1);
  /* The X axis line ends where the Z ring's grip and the Y ring pass. */
  EXPECT_EQ(pick_at(1, 0, 0), MANIP_MOVE_X);
  v3d.twtype = V3D_MANIP_ROTATE;
  ASSERT_EQ(place(), 1);
  EXPECT_NE(pick_at(1, 0, 0) & MANIP_ROT_ALL, 0) << "a ring is there";

  /* The translation centre circle lies on the trackball circle, an axis line starts on it. */
  v3d.twtype = V3D_MANIP_TRANSLATE | V3D_MANIP_ROTATE | V3D_MANIP_SCALE;
  ASSERT_EQ(place(), 1);
  /* On the circle, in the screen direction of the X axis. */
  float dir[3], p[3];
  const float *toward = rv3d.viewinv[2];
  QVI_v3_madd(dir, rv3d.twmat[0], toward, -QVI_v3_dot(rv3d.twmat[0], toward));
  QVI_v3_normalize(dir);
  QVI_v3_madd(p, rv3d.twmat[3], dir, 0.2f * QVI_v3_length(rv3d.twmat[0]));
  float out[2];
  ED_view3d_project_float_noclip(&region, p, out);
  const short mouse[2] = {short(std::lround(out[0])), short(std::lround(out[1]))};
  EXPECT_EQ(manip_pick(mouse, 7.0f, &area, &region), MANIP_MOVE_ALL);
}

TEST_F(ManipulatorGL, ALockedXLocationHidesTheXArrow)
{
  Object *ob = add_object(0, 0, 0, true);
  view_tilted_about_x(30.0f);
  v3d.twtype = V3D_MANIP_TRANSLATE;
  ASSERT_EQ(place(), 1);
  EXPECT_EQ(pick_at(1, 0, 0), MANIP_MOVE_X);
  ob->protectflag = 0x1;
  ASSERT_EQ(place(), 1);
  EXPECT_EQ(pick_at(1, 0, 0), 0);
  EXPECT_EQ(pick_at(0, 1, 0), MANIP_MOVE_Y);
}

TEST_F(ManipulatorGL, AnAxisAtTwelveAndAHalfDegreesIsDrawnAtHalfAlpha)
{
  add_object(0, 0, 0, true);
  QKE_userdef.tw_handlesize = 100; /* a cone wide enough to read */
  v3d.twtype = V3D_MANIP_TRANSLATE;
  struct Case {
    float degrees;
    int alpha;
  };
  for (const Case &c : {Case{12.5f, 127}, Case{30.0f, 255}}) {
    /* The X axis at degrees to the eye's Z axis. */
    const float a = c.degrees * float(M_PI) / 180.0f;
    const float eye[3][3] = {{std::sin(a), 0, -std::cos(a)}, {0, 1, 0},
                             {std::cos(a), 0, std::sin(a)}};
    view_from_eye_axes(eye);
    ASSERT_EQ(place(), 1);
    EXPECT_NEAR(rv3d.twangle[0], c.degrees, 0.01f);
    /* Only front faces: one layer of the convex cone over the black background. */
    glEnable(GL_CULL_FACE);
    draw();
    glDisable(GL_CULL_FACE);
    short base[2];
    project_manipulator_point(1.0f, 0, 0, base);
    /* Beside the axis line, inside the cone's disc. */
    const unsigned char *p = at(base[0], base[1] + 2);
    EXPECT_NEAR(p[0], 220 * c.alpha / 255, 3) << c.degrees;
    EXPECT_LE(p[1], 2) << c.degrees;
  }
}

TEST_F(ManipulatorGL, AMirroredMatrixStillShowsLitOutwardShapes)
{
  Object *ob = add_object(0, 0, 0, true);
  QKE_userdef.tw_handlesize = 100;
  v3d.twmode = TRANS_ORIENT_LOCAL;
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);
  /* Top view: the X cone seen from its side, the X cube from its top face. */
  for (const short twtype : {V3D_MANIP_TRANSLATE, V3D_MANIP_SCALE}) {
    int brightness[2];
    for (int mirrored = 0; mirrored < 2; mirrored++) {
      QVI_m4_identity(ob->obmat);
      ob->obmat[0][0] = mirrored ? -1.0f : 1.0f;
      v3d.twtype = twtype;
      ASSERT_EQ(place(), 1);
      ASSERT_EQ(manip_matrix_is_flipped(rv3d.twmat), mirrored);
      glLoadIdentity();
      draw();
      short mouse[2];
      project_manipulator_point(1.0f, 0, 0, mouse);
      brightness[mirrored] = at(mouse[0], mouse[1])[0];
    }
    /* Lit front faces; back faces left after culling would only get the ambient part. */
    EXPECT_GT(brightness[0], 120) << twtype;
    EXPECT_NEAR(brightness[1], brightness[0], 12) << twtype;
  }
  glDisable(GL_NORMALIZE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHTING);
}

} // namespace
