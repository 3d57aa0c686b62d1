/* The grease-pencil data operators run through exec on a scene's data, as the window manager
 * would, and the conversion of a layer into curves. */
#include "gpencil_test_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_gpencil.h"
#include "QVI_listbase.h"
#include "RNA_access.h"

#include "curve_types.h"
#include "gpencil_types.h"
#include "object_types.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Each test calls an operator's exec directly through the base fixture's op() and exec(), then
// looks at the scene, at QKE_globals.main and at last_error(). Tests that depend on the kind of
// editor also put the area below into the context.
class GpencilEditTest : public GpencilOperatorTest
{
protected:
  // The context keeps a pointer to this area, so once CTX_set_area has run, changing spacetype
  // alone is enough to switch editors within a test.
  ScrArea area{};

  /* The scene's data with one layer holding a frame numbered framenum. */
  bGPDframe *scene_frame(int framenum)
  {
    // Overwrites scene->gpd, so pointers taken from earlier data no longer refer to what the scene
    // uses.
    scene->gpd = QKE_gpencil_data_create("GPencil");
    bGPDlayer *layer = QKE_gpencil_layer_create(scene->gpd);
    return QKE_gpencil_frame_create(layer, framenum);
  }
  // The points are copied into an allocation the stroke holds, because the vector ends with this
  // call. The stroke itself is linked into the frame, which must already exist.
  static void add_stroke(bGPDframe *frame, std::vector<bGPDspoint> points, short flag)
  {
    auto *stroke = MEM_calloc_struct<bGPDstroke>("gp_stroke");
    stroke->totpoints = int(points.size());
    stroke->points = MEM_calloc_array<bGPDspoint>(points.size(), "gp_stroke_points");
    std::copy(points.begin(), points.end(), stroke->points);
    // The radius and weight expected by the conversion tests are multiples of this 3, so changing
    // it means changing them too.
    stroke->thickness = 3;
    stroke->flag = flag;
    QVI_list_push_back(&frame->strokes, stroke);
  }
  // A wrong count is recorded but does not stop the test, as ASSERT macros need a void function.
  // With no curve the result is null, so callers check it before use.
  Curve *only_curve()
  {
    EXPECT_EQ(QVI_list_count(&QKE_globals.main->curves), 1);
    return static_cast<Curve *>(QKE_globals.main->curves.first);
  }
};

TEST_F(GpencilEditTest, DataOperatorsWithoutAPlaceAreRefused)
{
  CTX_set_scene(C, nullptr);
  area.spacetype = SPACE_VIEW3D;
  CTX_set_area(C, &area);
  for (const char *idname :
       {"GPENCIL_OT_layer_add", "GPENCIL_OT_data_add", "GPENCIL_OT_data_unlink"}) {
    SCOPED_TRACE(idname);
    EXPECT_EQ(exec(op(idname)), OPERATOR_CANCELLED);
    EXPECT_EQ(last_error(), "Nowhere for Grease Pencil data to go");
  }
  // The refusal has to come before any data is created, or a block without an owner would be left
  // in main.
  EXPECT_EQ(QKE_globals.main->gpencil.first, nullptr);
  /* An area that keeps no data, even with a scene. */
  CTX_set_scene(C, scene);
  area.spacetype = SPACE_INFO;
  EXPECT_EQ(exec(op("GPENCIL_OT_layer_add")), OPERATOR_CANCELLED);
  EXPECT_EQ(scene->gpd, nullptr);
}

TEST_F(GpencilEditTest, LayerAddMakesDataFirstAndUnlinkTakesAUser)
{
  EXPECT_EQ(exec(op("GPENCIL_OT_layer_add")), OPERATOR_FINISHED);
  ASSERT_NE(scene->gpd, nullptr);
  EXPECT_STREQ(scene->gpd->id.name + 2, "GPencil");
  EXPECT_EQ(scene->gpd->flag, 22);
  EXPECT_EQ(exec(op("GPENCIL_OT_layer_add")), OPERATOR_FINISHED);
  auto *second = static_cast<bGPDlayer *>(scene->gpd->layers.last);
  // Both layers start from the same default name, so the second gets a numbered suffix to stay
  // unique.
  EXPECT_STREQ(second->info, "GP_Layer.001");
  EXPECT_EQ(QKE_gpencil_layer_active_get(scene->gpd), second);

  bGPdata *gpd = scene->gpd;
  // Read before the unlink so that the check is on the difference, whatever count new data starts
  // with.
  const short users = gpd->id.us;
  EXPECT_EQ(exec(op("GPENCIL_OT_data_unlink")), OPERATOR_FINISHED);
  EXPECT_EQ(scene->gpd, nullptr);
  EXPECT_EQ(gpd->id.us, users - 1);

  EXPECT_EQ(exec(op("GPENCIL_OT_data_add")), OPERATOR_FINISHED);
  EXPECT_NE(scene->gpd, nullptr);
  // Unlinking dropped a user but left the old block in main, so a different pointer proves that
  // new data was made, and main then holds two.
  EXPECT_NE(scene->gpd, gpd);
  EXPECT_EQ(QVI_list_count(&QKE_globals.main->gpencil), 2);
}

TEST_F(GpencilEditTest, ActiveFrameDeleteNeedsAFrameAtOrBeforeTheCurrentOne)
{
  EXPECT_EQ(exec(op("GPENCIL_OT_active_frame_delete")), OPERATOR_CANCELLED);
  EXPECT_EQ(last_error(), "No Grease Pencil data");

  bGPDframe *frame = scene_frame(5);
  bGPDlayer *layer = QKE_gpencil_layer_active_get(scene->gpd);
  // The only frame is number 5, so at frame 3 nothing has started yet and the layer must stay
  // untouched.
  scene->r.cfra = 3;
  EXPECT_EQ(exec(op("GPENCIL_OT_active_frame_delete")), OPERATOR_CANCELLED);
  EXPECT_EQ(last_error(), "No active frame to delete");
  EXPECT_EQ(layer->frames.first, frame);

  // At frame 8, frame 5 is the latest one at or before the current frame, so it is the one
  // deleted.
  scene->r.cfra = 8;
  EXPECT_EQ(exec(op("GPENCIL_OT_active_frame_delete")), OPERATOR_FINISHED);
  EXPECT_EQ(layer->frames.first, nullptr);
  // The layer's own pointer must be cleared along with the list, or it would still refer to the
  // deleted frame.
  EXPECT_EQ(layer->actframe, nullptr);
}

TEST_F(GpencilEditTest, ConvertRefusesMissingDataAndUnknownTypes)
{
  wmOperator *o = op("GPENCIL_OT_convert");
  RNA_enum_set(o->ptr, "type", GP_STROKECONVERT_CURVE);
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_error(), "No Grease Pencil data to work on.");

  // With a usable stroke in place, only the type can be the reason for the second refusal.
  add_stroke(scene_frame(1), {{0, 0, 0, 1}, {1, 0, 0, 1}}, GP_STROKE_3DSPACE);
  wmOperator *unknown = op("GPENCIL_OT_convert");
  RNA_enum_set(unknown->ptr, "type", 7);
  EXPECT_EQ(exec(unknown), OPERATOR_CANCELLED);
  EXPECT_EQ(last_error(), "Unknown conversion option.");
  EXPECT_EQ(QKE_globals.main->curves.first, nullptr);
}

TEST_F(GpencilEditTest, ConvertingAFrameWithoutStrokesMakesNothingAndFinishes)
{
  // The data, layer and frame all exist, so this differs from the missing-data error: exec
  // finishes but adds neither an object nor a curve.
  scene_frame(1);
  wmOperator *o = op("GPENCIL_OT_convert");
  RNA_enum_set(o->ptr, "type", GP_STROKECONVERT_PATH);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(QKE_globals.main->objects.first, nullptr);
  EXPECT_EQ(QKE_globals.main->curves.first, nullptr);
}

TEST_F(GpencilEditTest, TwoPointStrokeBecomesABezierWithThirtyPercentHandles)
{
  bGPDframe *frame = scene_frame(1);
  add_stroke(frame, {{1, 0, 0, 0.5f}, {11, 0, 0, 1.0f}}, GP_STROKE_3DSPACE);
  wmOperator *o = op("GPENCIL_OT_convert");
  RNA_enum_set(o->ptr, "type", GP_STROKECONVERT_CURVE);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);

  auto *ob = static_cast<Object *>(QKE_globals.main->objects.first);
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ob->type, OB_CURVE);
  EXPECT_STREQ(ob->id.name + 2, "GP_Layer");
  Curve *cu = only_curve();
  ASSERT_NE(cu, nullptr);
  EXPECT_STREQ(cu->id.name + 2, "GP_Layer");
  EXPECT_TRUE(cu->flag & CU_3D);
  auto *nu = static_cast<Nurb *>(cu->nurb.first);
  ASSERT_NE(nu, nullptr);
  EXPECT_EQ(nu->type, CU_BEZIER);
  ASSERT_EQ(nu->pntsu, 2);
  EXPECT_EQ(nu->resolu, 12);
  const BezTriple *b = nu->bezt;
  /* Handles 30 % of the 10-long segment beyond each end and 30 % inwards. */
  const float expected[2][3] = {{-2, 1, 4}, {8, 11, 14}};
  for (int i = 0; i < 2; i++) {
    // In vec, index 1 is the point itself and 0 and 2 are its handles. For the first point at x =
    // 1 that gives 1 - 3 = -2, 1 and 1 + 3 = 4.
    for (int h = 0; h < 3; h++) {
      EXPECT_FLOAT_EQ(b[i].vec[h][0], expected[i][h]) << "point " << i << " handle " << h;
      EXPECT_FLOAT_EQ(b[i].vec[h][1], 0.0f);
    }
    EXPECT_EQ(b[i].h1, HD_FREE);
    EXPECT_EQ(b[i].h2, HD_FREE);
    // The combined value is 1 only if the lowest bit is set in all three flags.
    EXPECT_EQ(b[i].f1 & b[i].f2 & b[i].f3, 1);
  }
  // Pressure times thickness, scaled by 0.1: 0.5 * 3 * 0.1 = 0.15 here, and 0.3 for the second
  // point's weight.
  EXPECT_FLOAT_EQ(b[0].radius, 0.5f * 3 * 0.1f);
  EXPECT_FLOAT_EQ(b[1].weight, 1.0f * 3 * 0.1f);
}

TEST_F(GpencilEditTest, PathConversionKeepsEveryPointWithPressureTimesThickness)
{
  bGPDframe *frame = scene_frame(1);
  add_stroke(frame, {{0, 0, 0, 1}, {1, 2, 3, 0.5f}, {4, 5, 6, 0.25f}}, GP_STROKE_3DSPACE);
  // A stroke of a single point is not dropped; it becomes a spline of its own, hence the count of
  // two below.
  add_stroke(frame, {{7, 7, 7, 1}}, GP_STROKE_3DSPACE);
  wmOperator *o = op("GPENCIL_OT_convert");
  RNA_enum_set(o->ptr, "type", GP_STROKECONVERT_PATH);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  Curve *cu = only_curve();
  ASSERT_NE(cu, nullptr);
  ASSERT_EQ(QVI_list_count(&cu->nurb), 2);
  auto *nu = static_cast<Nurb *>(cu->nurb.first);
  EXPECT_EQ(nu->type, CU_POLY);
  EXPECT_EQ(nu->pntsu, 3);
  EXPECT_EQ(nu->pntsv, 1);
  EXPECT_EQ(nu->orderu, 3);
  EXPECT_EQ(nu->flagu, CU_NURB_ENDPOINT);
  EXPECT_EQ(nu->resolu, 32);
  EXPECT_FLOAT_EQ(nu->bp[1].vec[2], 3.0f);
  EXPECT_FLOAT_EQ(nu->bp[1].vec[3], 0.0f);
  // Unlike the Bezier case there is no factor of 0.1: 0.25 * 3 = 0.75.
  EXPECT_FLOAT_EQ(nu->bp[2].radius, 0.25f * 3);
  EXPECT_FLOAT_EQ(nu->bp[2].weight, 0.25f * 3);
  EXPECT_EQ(nu->bp[0].f1, 1);
}

TEST_F(GpencilEditTest, DataPlaceFollowsTheAreaType)
{
  // The owner argument is optional. The result is the address of the scene's gpd pointer, not the
  // data, so it is valid while that pointer is still null.
  EXPECT_EQ(gpencil_data_get_pointers(C, nullptr), &scene->gpd);
  area.spacetype = SPACE_SEQ;
  CTX_set_area(C, &area);
  ID *owner = nullptr;
  EXPECT_EQ(gpencil_data_get_pointers(C, &owner), &scene->gpd);
  EXPECT_EQ(owner, &scene->id);
  area.spacetype = SPACE_NODE;
  EXPECT_EQ(gpencil_data_get_pointers(C, &owner), nullptr);
  // owner still held the scene from the call before, so null here shows that a failed lookup
  // resets it.
  EXPECT_EQ(owner, nullptr);

  scene->gpd = QKE_gpencil_data_create("GPencil");
  EXPECT_EQ(gpencil_data_get_active_v3d(scene), scene->gpd);
}

} // namespace
