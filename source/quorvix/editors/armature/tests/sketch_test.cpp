/* Sketching in a 3D-view region of armature edit mode: the points a drag adds, the end of a
 * drag, quick conversion, cancelling and deleting strokes. */
#include "armature_fixture.h"
#include "armature_intern.h"

#include "QKE_sketch.h"
#include "QVI_math_rotation.h"

#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cmath>

namespace
{

class SketchTest : public ArmatureFixture
{
protected:
  // Area, region and views are plain members, linked into the lists by address. They belong to the
  // fixture and aren't heap blocks for those lists to free.
  ScrArea area{};
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
  Object *ob = nullptr;
  short saved_dist = 0;

  void SetUp() override
  {
    ArmatureFixture::SetUp();
    // The move threshold is a global user preference, so it is saved here and put back in
    // TearDown.
    saved_dist = QKE_userdef.gp_manhattendist;
    QKE_userdef.gp_manhattendist = 1;
    v3d.spacetype = SPACE_VIEW3D;
    v3d.lay = 1;
    area.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&area.spacedata, &v3d);
    region.regiontype = RGN_TYPE_WINDOW;
    // The bounds are inclusive: 0 to 399 is the width of 400 set below, and 0 to 299 the height of
    // 300.
    region.winrct = {0, 399, 0, 299};
    region.winx = 400;
    region.winy = 300;
    region.regiondata = &rv3d;
    QVI_list_push_back(&area.regionbase, &region);
    QVI_quat_identity(rv3d.viewquat);
    rv3d.dist = 10.0f;
    // All view matrices are the identity, so there is no perspective and pixels map to positions
    // in the view by scale and offset alone.
    for (int k = 0; k < 4; k++) {
      rv3d.persmat[k][k] = rv3d.persinv[k][k] = rv3d.viewinv[k][k] = rv3d.viewmat[k][k] = 1.0f;
      rv3d.winmat[k][k] = 1.0f;
    }
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    ob = armature({});
    edit(ob);
    // Bit 1 turns sketching on and bit 2 adds quick mode, which the tests that need it set
    // themselves.
    scene->toolsettings->bone_sketching = 1;
  }
  void TearDown() override
  {
    // The sketch is freed while the armature still exists, and the pointer is cleared so that the
    // base class's teardown doesn't meet a freed sketch.
    if (bArmature *arm = arm_of(ob); arm->sketch) {
      QKE_sketch_free(arm->sketch);
      arm->sketch = nullptr;
    }
    QKE_userdef.gp_manhattendist = saved_dist;
    ArmatureFixture::TearDown();
  }
  SK_Sketch *sketch() { return arm_of(ob)->sketch; }
  static wmEvent event(int kind, int state, int x, int y)
  {
    wmEvent e = {};
    e.kind = short(kind);
    e.state = short(state);
    e.region_x = short(x);
    e.region_y = short(y);
    return e;
  }
  /* A drag through the points; the operator stays with the modal handler until the release. */
  void drag(const std::vector<std::pair<int, int>> &points)
  {
    run_drag("SKETCH_OT_draw_stroke", points);
  }
  void run_drag(const char *idname, const std::vector<std::pair<int, int>> &points)
  {
    wmOperator *draw = op(idname);
    wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, points[0].first, points[0].second);
    ASSERT_EQ(draw->type->on_invoke(C, draw, &press), OPERATOR_RUNNING_MODAL);
    for (size_t i = 1; i < points.size(); i++) {
      wmEvent move = event(MOUSEMOVE, 0, points[i].first, points[i].second);
      draw->type->on_modal(C, draw, &move);
    }
    // The release comes at the last point of the drag, so it ends the stroke there instead of
    // leading it somewhere new.
    wmEvent release = event(LEFTMOUSE, WM_EVENT_RELEASE, points.back().first, points.back().second);
    EXPECT_EQ(draw->type->on_modal(C, draw, &release), OPERATOR_FINISHED);
    // No event loop runs in the tests, so the handler added by the invoke has to be taken off by
    // hand.
    handler_done();
  }
  /* What the window manager does with the handler of a finished operator. */
  void handler_done()
  {
    // The first entry is fetched again on each pass, because removing a handler invalidates it and
    // its links.
    while (auto *h = static_cast<wmHandlerEntry *>(win.modalhandlers.first)) {
      WM_handler_remove(&win.modalhandlers, h);
    }
  }
  /* A gesture along the corners, with a point every few pixels between them. */
  void gesture(const std::vector<std::pair<int, int>> &corners)
  {
    std::vector<std::pair<int, int>> points;
    for (size_t c = 0; c + 1 < corners.size(); c++) {
      // k stops at 9, so a corner shared by two segments is added once, as the start of the
      // second; the very last corner is added after the loop. From {190, 50} to {210, 250} the
      // steps are 2 across and 20 up.
      for (int k = 0; k < 10; k++) {
        points.emplace_back(corners[c].first + (corners[c + 1].first - corners[c].first) * k / 10,
                            corners[c].second +
                                (corners[c + 1].second - corners[c].second) * k / 10);
      }
    }
    points.push_back(corners.back());
    run_drag("SKETCH_OT_gesture", points);
    EXPECT_EQ(sketch()->gesture, nullptr);
  }
  /* A finished horizontal stroke at height y from x0 to x1. */
  SK_Stroke *horizontal(int y, int x0, int x1)
  {
    drag({{x0, y}, {x1, y}});
    // The pointer is read before the finish ends the active stroke. It stays usable only outside
    // quick mode, which removes a stroke once it is converted.
    SK_Stroke *stroke = sketch()->active_stroke;
    exec(op("SKETCH_OT_finish_stroke"));
    return stroke;
  }
  static std::vector<std::pair<int, int>> arc(int count)
  {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; i++) {
      // Half a circle from (300, 100) over the top near (200, 200) to (100, 100). The division
      // needs a count of at least 2.
      const float a = float(M_PI) * float(i) / float(count - 1);
      out.emplace_back(200 + int(100 * std::cos(a)), 100 + int(100 * std::sin(a)));
    }
    return out;
  }
};

TEST_F(SketchTest, FirstPointExactSmallMovesAddNothingReleaseEndsExact)
{
  wmOperator *draw = op("SKETCH_OT_draw_stroke");
  wmEvent press = event(LEFTMOUSE, WM_EVENT_PRESS, 100, 100);
  ASSERT_EQ(draw->type->on_invoke(C, draw, &press), OPERATOR_RUNNING_MODAL);
  SK_Stroke *stroke = sketch()->active_stroke;
  ASSERT_NE(stroke, nullptr);
  ASSERT_EQ(stroke->point_count, 1);
  EXPECT_EQ(stroke->points[0].type, PT_EXACT);
  EXPECT_TRUE(stroke->selected);
  // One pixel is no more than the threshold of 1 from SetUp, so the move is ignored.
  wmEvent small = event(MOUSEMOVE, 0, 101, 100);
  draw->type->on_modal(C, draw, &small);
  EXPECT_EQ(stroke->point_count, 1) << "within gp_manhattendist";
  wmEvent move = event(MOUSEMOVE, 0, 140, 120);
  draw->type->on_modal(C, draw, &move);
  ASSERT_EQ(stroke->point_count, 2);
  EXPECT_EQ(stroke->points[1].type, PT_CONTINUOUS);
  // The release is where the last move was, so no third point is needed: the existing end point
  // turns from continuous to exact.
  wmEvent release = event(LEFTMOUSE, WM_EVENT_RELEASE, 140, 120);
  EXPECT_EQ(draw->type->on_modal(C, draw, &release), OPERATOR_FINISHED);
  EXPECT_EQ(stroke->points[1].type, PT_EXACT);
  EXPECT_EQ(sketch()->active_stroke, stroke) << "the stroke stays active for the next drag";
  handler_done();
}

TEST_F(SketchTest, QuickFixedFourMakesFourConnectedBones)
{
  ToolSettings *ts = scene->toolsettings;
  // In quick mode finishing a stroke also converts it, here with the fixed cut into four set
  // below.
  ts->bone_sketching = 1 | 2;
  ts->bone_sketching_convert = 0;
  ts->skgen_subdivision_number = 4;
  drag(arc(40));
  ASSERT_NE(sketch()->active_stroke, nullptr);
  EXPECT_GT(sketch()->active_stroke->point_count, 5) << "a bent drag keeps its inner points";
  EXPECT_EQ(exec(op("SKETCH_OT_finish_stroke")), OPERATOR_FINISHED);
  EXPECT_EQ(sketch()->strokes.first, nullptr) << "quick mode removes the converted stroke";
  std::vector<EditBone *> bones;
  for (auto *b = static_cast<EditBone *>(arm_of(ob)->edbo->first); b; b = b->next) {
    bones.push_back(b);
  }
  ASSERT_EQ(bones.size(), 4u);
  for (size_t i = 1; i < bones.size(); i++) {
    EXPECT_EQ(bones[i]->parent, bones[i - 1]);
    EXPECT_TRUE(bones[i]->flag & BONE_CONNECTED);
  }
}

TEST_F(SketchTest, CancelRemovesTheActiveStrokeAndDeleteTheSelected)
{
  drag({{10, 10}, {60, 40}});
  EXPECT_EQ(exec(op("SKETCH_OT_finish_stroke")), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&sketch()->strokes), 1);
  // The first stroke was finished, so this drag starts another one. It is left unfinished, and
  // cancelling takes only this one away.
  drag({{200, 10}, {260, 80}});
  EXPECT_EQ(exec(op("SKETCH_OT_cancel_stroke")), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&sketch()->strokes), 1);
  EXPECT_EQ(sketch()->active_stroke, nullptr);
  static_cast<SK_Stroke *>(sketch()->strokes.first)->selected = 1;
  EXPECT_EQ(exec(op("SKETCH_OT_delete")), OPERATOR_FINISHED);
  EXPECT_EQ(sketch()->strokes.first, nullptr);
}

TEST_F(SketchTest, OperatorsNeedSketchingOn)
{
  scene->toolsettings->bone_sketching = 0;
  EXPECT_FALSE(WM_operatortype_lookup_silent("SKETCH_OT_draw_stroke")->on_poll(C));
  scene->toolsettings->bone_sketching = 1 | 2;
  EXPECT_TRUE(WM_operatortype_lookup_silent("SKETCH_OT_draw_stroke")->on_poll(C));
  EXPECT_FALSE(WM_operatortype_lookup_silent("SKETCH_OT_delete")->on_poll(C)) << "not in quick mode";
}

TEST_F(SketchTest, StraightGestureCutsWithAnExactPoint)
{
  /* Off the gesture's own points, and not at a right angle: exactly perpendicular segments never
   * cross. */
  SK_Stroke *stroke = horizontal(147, 50, 350);
  // A straight drag is reduced to its two exact ends, so a third point after the gesture can only
  // come from the cut.
  ASSERT_EQ(stroke->point_count, 2);
  gesture({{190, 50}, {210, 250}});
  ASSERT_EQ(stroke->point_count, 3);
  EXPECT_EQ(stroke->points[1].type, PT_EXACT);
}

TEST_F(SketchTest, BackAndForthGestureDeletesAStrokeCrossedTwice)
{
  horizontal(147, 50, 350);
  SK_Stroke *kept = horizontal(280, 50, 350);
  // The gesture climbs from y 50 to 250 and returns, passing 147 twice. The stroke at 280 is above
  // its turning point and isn't touched.
  gesture({{190, 50}, {200, 250}, {210, 50}});
  EXPECT_EQ(QVI_list_count(&sketch()->strokes), 1);
  EXPECT_EQ(sketch()->strokes.first, kept);
}

TEST_F(SketchTest, ThreeSegmentsCrossingThemselvesConvertTheSelectedStrokes)
{
  SK_Stroke *stroke = horizontal(280, 50, 350);
  stroke->selected = 1;
  // The first and third segments are the diagonals of a square and cross at (100, 100). The stroke
  // at y 280 lies well above, so the gesture acts on it through its selection and not by crossing
  // it.
  gesture({{50, 50}, {150, 150}, {150, 50}, {50, 150}});
  EXPECT_EQ(QVI_list_count(&sketch()->strokes), 1) << "the strokes stay";
  // The stroke has only its two end points and nothing between them to cut at, so it becomes a
  // single bone.
  EXPECT_EQ(QVI_list_count(arm_of(ob)->edbo), 1);
}

} // namespace
