/* The render border over the camera frame, background pictures, placing the 3D cursor with a
 * click and the manipulator operators' answers. */
#include "view3d_border_cursor.h"

#include "view3d_view_test_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(RenderBorder, FractionsOfTheCameraFrame)
{
  const rctf frame = {10.0f, 90.0f, 20.0f, 60.0f};
  struct Case {
    const char *what;
    rcti rect;
    bool on;
    rctf border;
  };
  const Case cases[] = {
      {"inside", {30, 50, 30, 40}, true, {0.25f, 0.5f, 0.25f, 0.5f}},
      {"exactly the frame", {10, 90, 20, 60}, false, {0, 1, 0, 1}},
      {"beyond the frame on every side", {0, 99, 0, 99}, false, {0, 1, 0, 1}},
      {"zero height", {30, 50, 40, 40}, false, {0.25f, 0.5f, 0.5f, 0.5f}},
      {"zero width", {50, 50, 30, 40}, false, {0.5f, 0.5f, 0.25f, 0.5f}},
      {"partly outside, clamped", {0, 50, 40, 99}, true, {0, 0.5f, 0.5f, 1}},
  };
  for (const Case &c : cases) {
    Scene scene{};
    scene.r.mode = c.on ? 0 : 0x200;
    view3d_render_border_set(&scene, &frame, &c.rect);
    EXPECT_EQ((scene.r.mode & 0x200) != 0, c.on) << c.what;
    EXPECT_FLOAT_EQ(scene.r.border.xmin, c.border.xmin) << c.what;
    EXPECT_FLOAT_EQ(scene.r.border.xmax, c.border.xmax) << c.what;
    EXPECT_FLOAT_EQ(scene.r.border.ymin, c.border.ymin) << c.what;
    EXPECT_FLOAT_EQ(scene.r.border.ymax, c.border.ymax) << c.what;
  }
}

TEST(BackgroundImages, AddDefaultsAndRemoveByIndex)
{
  View3D v3d{};
  BGpic *first = view3d_background_image_add(&v3d);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size, 5.0f);
  EXPECT_EQ(first->blend, 0.5f);
  EXPECT_EQ(first->iuser.fie_ima, 2);
  EXPECT_EQ(first->iuser.ok, 1);
  EXPECT_EQ(first->ima, nullptr);
  Image ima{};
  ima.id.us = 2;
  view3d_background_image_add(&v3d)->ima = &ima;
  view3d_background_image_add(&v3d);
  view3d_background_image_remove(&v3d, 5);
  EXPECT_EQ(QVI_list_count(&v3d.bgpicbase), 3) << "an index beyond the list changes nothing";
  view3d_background_image_remove(&v3d, 1);
  EXPECT_EQ(QVI_list_count(&v3d.bgpicbase), 2);
  EXPECT_EQ(ima.id.us, 1) << "the image loses the picture's user";
  EXPECT_EQ(v3d.bgpicbase.first, first);
  QVI_list_free_links(&v3d.bgpicbase);
}

/* The fixture's 400 by 300 main region with an identity projection: the origin is at pixel
 * (200, 150). */
class BorderCursorTest : public ViewFixture
{
protected:
  int invoke(const char *idname, const std::function<void(PointerRNA *)> &props = nullptr,
             short held_key = 0)
  {
    wmEvent e{};
    e.win_x = 300;
    e.win_y = 150;
    e.held_key = held_key;
    return run(idname, props, &e);
  }
};

TEST_F(BorderCursorTest, RenderBorderOutsideCameraViewPassesTheEventOn)
{
  rv3d.persp = RV3D_PERSP;
  EXPECT_EQ(invoke("VIEW3D_OT_render_border"), OPERATOR_PASS_THROUGH);
}

TEST_F(BorderCursorTest, ManipulatorKindsFromTheOptions)
{
  struct Case {
    std::function<void(PointerRNA *)> set;
    short twtype;
  };
  const Case cases[] = {
      {nullptr, 0},
      {[](PointerRNA *ptr) {
         RNA_boolean_set(ptr, "translate", 1);
         RNA_boolean_set(ptr, "scale", 1);
       },
       5},
      {[](PointerRNA *ptr) { RNA_boolean_set(ptr, "rotate", 1); }, 2},
  };
  for (const Case &c : cases) {
    v3d.twtype = 7;
    EXPECT_EQ(invoke("VIEW3D_OT_enable_manipulator", c.set), OPERATOR_FINISHED);
    EXPECT_EQ(v3d.twtype, c.twtype);
  }
}

TEST_F(BorderCursorTest, ManipulatorClickNeedsItShownAndEnabled)
{
  struct Case {
    short twflag, held_key;
  };
  for (const Case &c : {Case{0x1, 0}, Case{0x2, 0}, Case{0x3, 5}, Case{0x3, 0}}) {
    v3d.twflag = c.twflag;
    /* Without the transform system nothing starts, so every click passes on. */
    EXPECT_EQ(invoke("VIEW3D_OT_manipulator", nullptr, c.held_key), OPERATOR_PASS_THROUGH);
  }
}

TEST_F(BorderCursorTest, ClickMovesTheCursorUnderTheMouse)
{
  EXPECT_EQ(invoke("VIEW3D_OT_cursor3d"), OPERATOR_FINISHED);
  short s[2];
  ED_view3d_project_short_unclipped(&region, scene.cursor, s);
  EXPECT_EQ(s[0], 300);
  EXPECT_EQ(s[1], 150);
  EXPECT_NEAR(scene.cursor[2], 0.0f, 1e-6f) << "the cursor keeps its depth";
}

TEST_F(BorderCursorTest, CursorBehindTheViewerIsPlacedByTheInverseProjection)
{
  /* Perspective looking down -z: w = -z, so a cursor at z = 5 cannot be projected. */
  float persmat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -1}, {0, 0, -0.2f, 0}};
  std::memcpy(rv3d.persmat, persmat, sizeof(persmat));
  QVI_m4_invert(rv3d.persinv, rv3d.persmat);
  scene.cursor[2] = 5.0f;
  /* Depth placement would need the region's GL context, which this test has none of. */
  QKE_userdef.uiflag = 0x8000;
  const short mouse[2] = {300, 150};
  view3d_cursor3d_place(&scene, &v3d, &region, mouse, 1);
  ASSERT_NEAR(rv3d.zfac, 5.0f, 1e-5f);
  /* dx = 100 * zfac / 200 to the right of the view axis, in front of the viewer (the depth row
   * of persinv has no z here). */
  EXPECT_NEAR(scene.cursor[0], 2.5f, 1e-5f);
  EXPECT_NEAR(scene.cursor[1], 0.0f, 1e-5f);
  EXPECT_NEAR(scene.cursor[2], 0.0f, 1e-5f);
}

} // namespace
