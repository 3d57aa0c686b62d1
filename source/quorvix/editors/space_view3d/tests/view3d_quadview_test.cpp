/* Locked quad views: the clipping box the side views span, how navigating and framing one view
 * moves the others, applying the lock flags, and the clipping-border toggle. */

#include "view3d_view_test_fixture.h"

#include "QVI_math_vector.h"
#include "RNA_notifier.h"
#include "object_types.h"

#include <cmath>
#include <cstring>

namespace
{

// Sets up four views that the tests address by number: views[i] belongs to regions[i], with 0 the
// front, 1 the right, 2 the top and 3 the free view.
class QuadView : public ViewFixture
{
protected:
  /* Four quad regions: front, right, top (box-previewed) and a free camera-less perspective. */
  void make_quad(int winx, int winy, short lock)
  {
    // The loop starts at 1 because region 0 already exists in the base fixture; it only gets its
    // size below.
    for (int i = 1; i < 4; i++) {
      region_add(i, winx, winy);
    }
    regions[0].winx = short(winx);
    regions[0].winy = short(winy);
    const short view_numbers[4] = {RV3D_VIEW_FRONT, RV3D_VIEW_RIGHT, RV3D_VIEW_TOP, 0};
    for (int i = 0; i < 4; i++) {
      regions[i].alignment = RGN_ALIGN_QSPLIT;
      views[i].view = view_numbers[i];
      // The free view stays unlocked, so tests can use it to show that locked-view changes pass it
      // by.
      views[i].viewlock = i < 3 ? lock : 0;
      views[i].persp = RV3D_ORTHO;
    }
  }
};

// The top view supplies x and y of the box, and the front view supplies z. The centre is the
// negated offset, here (-1, 0, 2). For 400 x 200 x runs from -11 to 9, y from -5 to 5, and z from
// 0 to 4, as the front view's 4 * 200 / 400 = 2 reaches either way.
TEST_F(QuadView, ClipBoxSpansTheTopViewAlongTheRegionsAspect)
{
  struct Case {
    int winx, winy;
    float x1, y1;
  };
  make_quad(300, 300, RV3D_VIEWLOCK_ROTATION | RV3D_VIEWLOCK_BOX_PREVIEW | RV3D_VIEWLOCK_BOX_CLIP);
  for (const Case &c : {Case{400, 200, 10.0f, 5.0f}, Case{200, 400, 5.0f, 10.0f}}) {
    SCOPED_TRACE(::testing::Message() << c.winx << " x " << c.winy);
    for (ARegion &r : regions) {
      r.winx = short(c.winx);
      r.winy = short(c.winy);
    }
    views[2].dist = 10.0f;
    views[2].ofs[0] = 1.0f;
    views[0].dist = 4.0f;
    views[0].ofs[2] = -2.0f;
    view3d_quad_clip_update(&area);
    for (int i = 0; i < 3; i++) {
      ASSERT_NE(views[i].clipbb, nullptr);
      EXPECT_TRUE(views[i].rflag & RV3D_FLAG_CLIPPING);
    }
    // The view without the clip lock gets no box of its own.
    EXPECT_EQ(views[3].clipbb, nullptr);
    const float(*corner)[3] = views[2].clipbb->vec;
    EXPECT_FLOAT_EQ(corner[1][0], c.x1 - 1.0f);
    EXPECT_FLOAT_EQ(corner[0][0], -c.x1 - 1.0f);
    EXPECT_FLOAT_EQ(corner[2][1], c.y1);
    /* The front view gives the depth: dist * height / width when wide, else dist. */
    const float z1 = c.winx > c.winy ? 4.0f * float(c.winy) / float(c.winx) : 4.0f;
    EXPECT_FLOAT_EQ(corner[0][2], z1 + 2.0f);
    EXPECT_FLOAT_EQ(corner[4][2], -z1 + 2.0f);
    /* Every plane keeps the box's centre inside and its own corners on it. */
    const float centre[3] = {-1.0f, 0.0f, 2.0f};
    // The centre must lie strictly on the positive side, which is the side that clipping keeps.
    for (int p = 0; p < 6; p++) {
      const float *plane = views[0].clip[p];
      EXPECT_GT(QVI_v3_dot(plane, centre) + plane[3], 0.0f) << "plane " << p;
    }
    // Corners 0 to 3 have the larger z and 4 to 7 the smaller. Side plane k goes through corner k
    // and the corner below it, k + 4.
    for (int k = 0; k < 4; k++) {
      const float *plane = views[0].clip[k];
      EXPECT_NEAR(QVI_v3_dot(plane, corner[k]) + plane[3], 0.0f, 1e-4f);
      EXPECT_NEAR(QVI_v3_dot(plane, corner[k + 4]) + plane[3], 0.0f, 1e-4f);
    }
  }
}

// The front view looks along y, so it shares x with the top view and z with the side view. Its own
// y of 2 is depth and reaches neither of them. The distance goes to both, which keeps the views at
// one scale.
TEST_F(QuadView, PanningTheFrontViewMovesTopXAndSideZOnly)
{
  make_quad(300, 300, RV3D_VIEWLOCK_ROTATION | RV3D_VIEWLOCK_BOX_PREVIEW);
  views[0].ofs[0] = 1.0f;
  views[0].ofs[1] = 2.0f;
  views[0].ofs[2] = 3.0f;
  views[0].dist = 7.0f;
  view3d_quad_sync(&regions[0], &area);
  EXPECT_EQ(views[1].ofs[0], 0.0f);
  EXPECT_EQ(views[1].ofs[1], 0.0f);
  EXPECT_EQ(views[1].ofs[2], 3.0f);
  EXPECT_EQ(views[2].ofs[0], 1.0f);
  EXPECT_EQ(views[2].ofs[1], 0.0f);
  EXPECT_EQ(views[2].ofs[2], 0.0f);
  EXPECT_EQ(views[1].dist, 7.0f);
  EXPECT_EQ(views[2].dist, 7.0f);
  /* An unlocked view is left alone. */
  EXPECT_EQ(views[3].dist, 10.0f);
  EXPECT_EQ(views[3].ofs[0], 0.0f);
  EXPECT_EQ(regions[2].do_draw, RGN_DRAW_FULL);
}

// Unlike the panning above, this hands over all three offset components, the framed view's depth
// included. The free view keeps its distance of 10.
TEST_F(QuadView, FramingOneViewCopiesItsWholeOffset)
{
  make_quad(300, 300, RV3D_VIEWLOCK_ROTATION | RV3D_VIEWLOCK_BOX_PREVIEW);
  const float ofs[3] = {1.0f, 2.0f, 3.0f};
  QVI_v3_copy(views[1].ofs, ofs);
  views[1].dist = 2.0f;
  view3d_quad_copy(&area, &regions[1]);
  for (int i : {0, 2}) {
    EXPECT_EQ(views[i].dist, 2.0f);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(views[i].ofs[k], ofs[k]);
    }
  }
  EXPECT_EQ(views[3].dist, 10.0f);
}

// The flags depend on one another: the box preview needs the rotation lock, and the clip needs the
// preview. Rotation with clip alone is thus reduced to rotation, and without rotation nothing
// remains.
TEST_F(QuadView, LockFlagsApplyToEveryQuadRegion)
{
  struct Case {
    short given, applied;
  };
  const short all = RV3D_VIEWLOCK_ROTATION | RV3D_VIEWLOCK_BOX_PREVIEW | RV3D_VIEWLOCK_BOX_CLIP;
  const Case cases[] = {
      {RV3D_VIEWLOCK_BOX_PREVIEW | RV3D_VIEWLOCK_BOX_CLIP, 0},
      {RV3D_VIEWLOCK_ROTATION | RV3D_VIEWLOCK_BOX_CLIP, RV3D_VIEWLOCK_ROTATION},
      {RV3D_VIEWLOCK_ROTATION, RV3D_VIEWLOCK_ROTATION},
      {all, all},
  };
  make_quad(300, 300, all);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    // Every view starts fully locked, so one that the call forgot would still show all flags and
    // fail the cases that expect fewer.
    for (RegionView3D &view : views) {
      view.viewlock = all;
    }
    views[3].viewlock = c.given;
    ED_view3d_quad_lock_apply(&area, &regions[3]);
    for (RegionView3D &view : views) {
      EXPECT_EQ(view.viewlock, c.applied);
    }
  }
  /* A box preview frames the others from the last region. */
  views[3].dist = 3.0f;
  // The last case left view 3 with all flags, the preview among them, and that is what makes its
  // distance spread to the others.
  ED_view3d_quad_lock_apply(&area, &regions[3]);
  EXPECT_EQ(views[0].dist, 3.0f);
}

/* The data-access layer reaches the locks and the cursor through the screen that owns them. */
TEST_F(QuadView, DataAccessChangesGoThroughTheViewEditor)
{
  std::strcpy(screen.id.name, "SRScreen");
  // The properties are reached through the screen's id, so the area has to be linked into that
  // screen. It belongs to the fixture and is unlinked again at the end.
  QVI_list_push_back(&screen.areabase, &area);
  const short all = RV3D_VIEWLOCK_ROTATION | RV3D_VIEWLOCK_BOX_PREVIEW | RV3D_VIEWLOCK_BOX_CLIP;
  make_quad(300, 300, all);

  PointerRNA side;
  RNA_pointer_make(&screen.id, RNA_struct_find("RegionView3D"), &views[1], &side);
  RNA_boolean_set(&side, "lock_rotation", false);
  // Setting the value and running the property's update are separate steps. The flags are checked
  // only after both.
  RNA_property_update_with_main(nullptr, &scene, &side,
                                RNA_struct_lookup_property(&side, "lock_rotation"));
  EXPECT_EQ(views[0].viewlock, 0) << "an earlier side view takes the unlocked state";
  EXPECT_EQ(views[1].viewlock, 0) << "unlocking clears the box and the clip";
  EXPECT_EQ(views[2].viewlock, all) << "a later one is not written";

  PointerRNA space;
  RNA_pointer_make(&screen.id, RNA_struct_find("Space"), &v3d, &space);
  const float moved[3] = {1, 2, 3};
  RNA_float_set_array(&space, "cursor_location", moved);
  EXPECT_EQ(scene.cursor[2], 3.0f) << "outside local view the scene's cursor";
  // A non-null localvd is what marks the view as being in local view. The cursor is then written
  // to the view, and the scene's cursor keeps the 1 from before.
  v3d.localvd = MEM_calloc_struct<View3D>("localvd");
  const float local[3] = {4, 5, 6};
  RNA_float_set_array(&space, "cursor_location", local);
  EXPECT_EQ(v3d.cursor[0], 4.0f);
  EXPECT_EQ(scene.cursor[0], 1.0f);

  QVI_list_unlink(&screen.areabase, &area);
  RNA_notifier_record_clear();
}

// With clipping already on, the operator acts as an off switch: it finishes on the key press,
// drops the box and asks for a redraw. No border gesture is started, so the window's gesture list
// stays empty.
TEST_F(QuadView, ClipBorderTurnsClippingOffWithoutAGesture)
{
  rv3d.rflag |= RV3D_FLAG_CLIPPING;
  rv3d.clipbb = MEM_calloc_struct<BoundBox>("clipbb");
  wmEvent e = {};
  e.kind = B;
  e.state = WM_EVENT_PRESS;
  EXPECT_EQ(run("VIEW3D_OT_clip_border", nullptr, &e), OPERATOR_FINISHED);
  EXPECT_FALSE(rv3d.rflag & RV3D_FLAG_CLIPPING);
  EXPECT_EQ(rv3d.clipbb, nullptr);
  EXPECT_EQ(win.gesture.first, nullptr);
  EXPECT_EQ(region.do_draw, RGN_DRAW_FULL);
}

// The update leaves the local planes alone while the clipping flag is off, so the 42 survives and
// the world plane isn't copied.
TEST_F(QuadView, LocalPlanesStayWithoutClipping)
{
  const float obmat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}};
  rv3d.clip[0][0] = 1.0f;
  rv3d.clip_local[0][3] = 42.0f;
  ED_view3d_clipping_local_update(&rv3d, obmat);
  EXPECT_EQ(rv3d.clip_local[0][3], 42.0f);
  EXPECT_EQ(rv3d.clip_local[0][0], 0.0f);
  rv3d.rflag |= RV3D_FLAG_CLIPPING;
  // An object-space point p lies at p + 5 in the world, so the plane's constant becomes 1 * 5 + 0
  // = 5 while its normal stays, as the object isn't rotated.
  ED_view3d_clipping_local_update(&rv3d, obmat);
  /* The world plane x > 0 is x > -5 for the object moved 5 along x. */
  EXPECT_FLOAT_EQ(rv3d.clip_local[0][0], 1.0f);
  EXPECT_FLOAT_EQ(rv3d.clip_local[0][3], 5.0f);
}

} // namespace
