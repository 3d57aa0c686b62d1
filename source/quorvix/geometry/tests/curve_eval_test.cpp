/*
 * Runs the display list builder on small curve and surface objects and checks what it leaves in
 * cu->disp, cu->bev and the bound box. Shape flags such as CU_3D count only at the next build, so
 * a test that changes one builds again before it looks. Render lists and orco arrays are handed to
 * the caller, and the tests free them. The hook test also swaps a shared modifier type and must
 * put the old one back.
 */
#include "curve_object_fixture.h"

#include "QKE_modifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_scene.h"
#include "modifier_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace curve_test;

namespace {

class CurveEvalTest : public CurveObjectTest {};

int count_type(ListBase *list, int type)
{
  int n = 0;
  for (DisplayList *dl = static_cast<DisplayList *>(list->first); dl; dl = dl->next) {
    n += dl->type == type;
  }
  return n;
}

Nurb *square_bezier()
{
  return bezier_new({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
}

TEST_F(CurveEvalTest, PlainClosedFlatCurveGivesOutlineAndFill)
{
  Object *ob = curve_object_with(square_bezier());
  Curve *cu = curve_of(ob);
  cu->flag &= ~CU_3D;
  QKE_curve_build_displists(nullptr, ob, 0);
  EXPECT_EQ(count_type(&cu->disp, DL_POLYGON), 1);
  EXPECT_EQ(count_type(&cu->disp, DL_TRIANGLES), 1);
  /* The bound box comes from the lists. */
  ASSERT_NE(cu->bb, nullptr);
  EXPECT_GT(cu->bb->vec[6][0], 0.9f);
  EXPECT_LT(cu->bb->vec[0][0], 0.1f);

  /* 3D curves are not filled. */
  cu->flag |= CU_3D;
  // The count of one polygon after this second build also shows that a build replaces the earlier
  // lists and does not append to them.
  QKE_curve_build_displists(nullptr, ob, 0);
  EXPECT_EQ(count_type(&cu->disp, DL_TRIANGLES), 0);
  EXPECT_EQ(count_type(&cu->disp, DL_POLYGON), 1);
}

TEST_F(CurveEvalTest, ExtrusionAloneSweepsTwoPointRows)
{
  Object *ob = curve_object_with(square_bezier());
  Curve *cu = curve_of(ob);
  cu->ext1 = 0.25f;
  cu->flag &= ~(CU_FRONT | CU_BACK);
  QKE_curve_build_displists(nullptr, ob, 0);
  DisplayList *dl = QKE_displist_find_type(&cu->disp, DL_SURFACE);
  ASSERT_NE(dl, nullptr);
  const CurveBevelList *bl = static_cast<const CurveBevelList *>(cu->bev.first);
  ASSERT_NE(bl, nullptr);
  // Each bevel point becomes one row across the extrusion. A row has two points, at z = -0.25 and
  // z = 0.25, whose z values are verts[2] and verts[5].
  EXPECT_EQ(dl->parts, bl->count);
  EXPECT_EQ(dl->points, 2);
  EXPECT_EQ(dl->flag & (DL_FRONT_PART | DL_BACK_PART), DL_FRONT_PART | DL_BACK_PART);
  EXPECT_TRUE(dl->flag & DL_CYCLIC_V);
  EXPECT_FALSE(dl->flag & DL_CYCLIC_U);
  // One face spans each gap between neighbouring rows. The sweep is closed along V, so the last
  // row also joins the first and there are as many faces as rows, not one fewer.
  EXPECT_EQ(dl->indexCount, dl->parts);
  ASSERT_NE(dl->splitFlags, nullptr);
  EXPECT_FLOAT_EQ(dl->verts[2], -0.25f);
  EXPECT_FLOAT_EQ(dl->verts[5], 0.25f);

  /* With both caps the closed sweep gets its front and back filled. */
  cu->flag |= CU_FRONT | CU_BACK;
  QKE_curve_build_displists(nullptr, ob, 0);
  EXPECT_EQ(count_type(&cu->disp, DL_TRIANGLES), 2);
}

TEST_F(CurveEvalTest, WidthOffsetsTheOutlineWithoutBevel)
{
  Object *ob = curve_object_with(points_new(CU_POLY, {{0, 0, 0}, {2, 0, 0}}, 0, 4));
  Curve *cu = curve_of(ob);
  cu->flag &= ~CU_3D;
  cu->width = 1.5f;
  QKE_curve_build_displists(nullptr, ob, 0);
  DisplayList *dl = static_cast<DisplayList *>(cu->disp.first);
  ASSERT_NE(dl, nullptr);
  EXPECT_EQ(dl->type, DL_SEGMENT);
  EXPECT_EQ(dl->points, 2);
  // The line runs along x, so the offset shows in y. Its size is the width less 1, here 1.5 - 1 =
  // 0.5, and fabs leaves the side open.
  EXPECT_NEAR(std::fabs(dl->verts[1]), 0.5f, 1e-6f);
}

TEST_F(CurveEvalTest, SurfacesIncludeHiddenNurbsWhenRendering)
{
  Object *ob = add_object(OB_SURFACE);
  Curve *cu = curve_of(ob);
  Nurb *nu = grid_new(3, 3, 3);
  nu->hide = 1;
  QVI_list_push_back(&cu->nurb, nu);
  QVI_list_push_back(&cu->nurb, points_new(CU_NURBS, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, CU_NURB_ENDPOINT, 3));

  QKE_curve_build_displists(nullptr, ob, 0);
  EXPECT_EQ(count_type(&cu->disp, DL_SURFACE), 0);
  EXPECT_EQ(count_type(&cu->disp, DL_SEGMENT), 1);

  ListBase render = {nullptr, nullptr};
  QKE_curve_build_displists_render(nullptr, ob, &render, nullptr, 0);
  DisplayList *surf = QKE_displist_find_type(&render, DL_SURFACE);
  ASSERT_NE(surf, nullptr);
  // Three points times the resolution of 4 set by grid_new give 12 samples each way. The grid is
  // open in both directions, so it has 11 x 11 faces.
  EXPECT_EQ(surf->parts, 12);
  EXPECT_EQ(surf->points, 12);
  EXPECT_EQ(surf->indexCount, 11 * 11);
  QKE_displist_free_list(&render);

  /* Orco of the surface from its parameters. */
  cu->flag |= CU_UV_ORCO;
  nu->hide = 0;
  float(*orco)[3] = QKE_surface_orco(ob);
  EXPECT_FLOAT_EQ(orco[0][0], -1.0f);
  EXPECT_FLOAT_EQ(orco[0][1], -1.0f);
  EXPECT_FLOAT_EQ(orco[12 * 12 - 1][0], 1.0f);
  MEM_free_block(orco);
}

TEST_F(CurveEvalTest, SplinesBeyondTheEvaluationLimitAreSkipped)
{
  /* Each count is within its own limit; the products are not. */
  Object *ob = add_object(OB_SURFACE);
  Curve *cu = curve_of(ob);
  // 100 points at resolution 1024 are 102400 samples per direction, and their product, about 10.5
  // billion, no longer fits a 32-bit int.
  Nurb *nu = grid_new(100, 100, 2);
  nu->resolu = nu->resolv = 1024;
  QVI_list_push_back(&cu->nurb, nu);
  testing::internal::CaptureStderr();
  QKE_curve_build_displists(nullptr, ob, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(QKE_displist_find_type(&cu->disp, DL_SURFACE), nullptr);
  EXPECT_NE(err.find("curve Surf"), std::string::npos) << err;
  EXPECT_NE(err.find("skipped"), std::string::npos) << err;

  Nurb *bez = nurb_new(CU_BEZIER, 0);
  bez->pntsu = 20000;
  bez->resolu = 1024;
  // 20000 points still fit a short, but at resolution 1024 they ask for about 20 million samples.
  bez->bezt = static_cast<BezTriple *>(MEM_alloc_block_zeroed(sizeof(BezTriple) * 20000, "long bezt"));
  Object *line = curve_object_with(bez);
  testing::internal::CaptureStderr();
  QKE_curve_build_displists(nullptr, line, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("skipped"), std::string::npos);
  const CurveBevelList *bl = static_cast<const CurveBevelList *>(curve_of(line)->bev.first);
  ASSERT_NE(bl, nullptr);
  // A skipped spline keeps its place in cu->bev with a count of 0, so code that walks the bevel
  // lists must accept empty ones.
  EXPECT_EQ(bl->count, 0);
  EXPECT_EQ(curve_of(line)->disp.first, nullptr);
}

TEST_F(CurveEvalTest, BevelAndTaperLoopsEndWithoutOutline)
{
  Object *a = curve_object_with(square_bezier());
  Object *b = curve_object_with(square_bezier());
  // a and b are each other's bevel object and a is also its own taper object, so following these
  // links without a stop would never end.
  curve_of(a)->bevobj = b;
  curve_of(b)->bevobj = a;
  curve_of(a)->taperobj = a;
  QKE_curve_build_displists(nullptr, a, 0);
  EXPECT_NE(curve_of(a)->disp.first, nullptr);
  QKE_curve_build_displists(nullptr, b, 0);
  EXPECT_NE(curve_of(b)->disp.first, nullptr);
}

TEST_F(CurveEvalTest, CurveOrcoFromTheOrcoDisplayLists)
{
  Object *ob = curve_object_with(square_bezier());
  Curve *cu = curve_of(ob);
  cu->flag &= ~CU_3D;
  QKE_curve_build_displists(nullptr, ob, 0); /* texture space from the lists */
  float(*orco)[3] = QKE_curve_orco(nullptr, ob);
  ASSERT_NE(orco, nullptr);
  /* One triangles list from the fill: its vertices mapped into the texture space. */
  for (int a = 0; a < 48; a++) {
    for (int k = 0; k < 2; k++) {
      EXPECT_GE(orco[a][k], -1.0001f);
      EXPECT_LE(orco[a][k], 1.0001f);
    }
  }
  MEM_free_block(orco);

  cu->flag |= CU_UV_ORCO;
  orco = QKE_curve_orco(nullptr, ob);
  EXPECT_FLOAT_EQ(orco[0][0], -1.0f);
  EXPECT_FLOAT_EQ(orco[47][0], 1.0f);
  MEM_free_block(orco);
}

TEST_F(CurveEvalTest, SceneResetFreesTheListsOfCurveObjects)
{
  Scene *scene = QKE_scene_add("Scene");
  ASSERT_NE(scene, nullptr);
  Object *ob = QKE_object_add_of_type(scene, OB_CURVE);
  ASSERT_NE(ob, nullptr);
  QVI_list_push_back(&ob->disp, QKE_displist_new(DL_SEGMENT));
  QKE_scene_displists_reset(scene);
  EXPECT_EQ(ob->disp.first, nullptr);
}

/* A deform-only modifier standing in for a hook: moves every position by +1 in z. */
void lift_deform(ModifierData *, Object *, DerivedMesh *, float (*positions)[3], int count, int, int)
{
  for (int a = 0; a < count; a++) {
    positions[a][2] += 1.0f;
  }
}

TEST_F(CurveEvalTest, DeformBeforeTessellationRestoresTheControlPoints)
{
  ModifierTypeRecord hook = {};
  std::strcpy(hook.name, "Hook");
  std::strcpy(hook.structName, "HookModifierData");
  hook.structSize = int(sizeof(HookModifierData));
  hook.kind = MODIFIER_KIND_DEFORM_ONLY;
  hook.deformVerts = lift_deform;
  // Registered types are shared by the whole test program. The old entry is fetched before it is
  // replaced and put back at the end, or later tests would run lift_deform as their hook.
  const ModifierTypeRecord *saved = QKE_modifier_typeinfo_get(MODIFIER_TYPE_HOOK);
  ASSERT_TRUE(QKE_modifier_type_register(MODIFIER_TYPE_HOOK, &hook));

  Object *ob = curve_object_with(points_new(CU_POLY, {{0, 0, 0}, {1, 0, 0}}, 0, 4));
  Curve *cu = curve_of(ob);
  cu->flag |= CU_3D;
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_HOOK);
  ASSERT_NE(md, nullptr);
  QVI_list_push_back(&ob->modifiers, md);
  EXPECT_EQ(QKE_curve_tessellate_point(ob, nullptr, 0, 0), md);

  QKE_curve_build_displists(nullptr, ob, 0);
  DisplayList *dl = static_cast<DisplayList *>(cu->disp.first);
  ASSERT_NE(dl, nullptr);
  // The list shows the lifted z of 1 while the stored point still has 0: the deformed positions
  // serve for the build only and must not stay in the curve.
  EXPECT_FLOAT_EQ(dl->verts[2], 1.0f);
  const Nurb *nu = static_cast<const Nurb *>(cu->nurb.first);
  EXPECT_FLOAT_EQ(nu->bp[0].vec[2], 0.0f);

  QVI_list_unlink(&ob->modifiers, md);
  QKE_modifier_destroy(md);
  QKE_modifier_type_register(MODIFIER_TYPE_HOOK, saved);
}

}  // namespace
