/*
 * Covers the curve data-block from creation to copying and unlinking, together with the hook
 * tables through which other modules read it. The tests look mostly at ownership: font users, the
 * shape key's back pointer, and which object keeps which curve after a linked one is made local.
 * Kind and object type are derived from the contents of the curve, so they change as Nurbs or a
 * font are added.
 */
#include "curve_object_fixture.h"

#include "QKE_key.h"

#include "MEM_guardedalloc.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_vfont.h"
#include "vfont_types.h"

#include <cstring>

using namespace curve_test;

namespace {

class CurveBlockTest : public CurveObjectTest {};

TEST_F(CurveBlockTest, CreationDefaultsAndKind)
{
  Curve *cu = QKE_curve_create("Curve", OB_CURVE);
  ASSERT_NE(cu, nullptr);
  EXPECT_EQ(cu->flag, 0x1006);
  EXPECT_EQ(cu->resolu, 12);
  EXPECT_EQ(cu->pathlen, 100);
  EXPECT_EQ(cu->twist_mode, CU_TWIST_MINIMUM);
  EXPECT_FLOAT_EQ(cu->width, 1.0f);
  ASSERT_NE(cu->bb, nullptr);
  EXPECT_EQ(cu->bb->vec[7][0], -1.0f);
  EXPECT_EQ(QKE_curve_kind(cu), OB_CURVE);

  Nurb *surface = grid_new(2, 2, 2);
  QVI_list_push_back(&cu->nurb, surface);
  // The curve was created as OB_CURVE, so the answer comes from its Nurbs and not from the type
  // given at creation.
  EXPECT_EQ(QKE_curve_kind(cu), OB_SURFACE);
  /* A font makes it a text whatever its Nurbs. */
  VFont font = {};
  cu->vfont = &font;
  EXPECT_EQ(QKE_curve_kind(cu), OB_TEXT);
  // The font lives on the stack and the curve outlasts it, so the pointer is cleared before the
  // test returns.
  cu->vfont = nullptr;
}

TEST_F(CurveBlockTest, TextCurveGivesItsFontUsersBack)
{
  VFont *font = QKE_vfont_get_builtin();
  if (!font) {
    GTEST_SKIP() << "no built-in font recorded in this build";
  }
  // The built-in font may already have users, so the counts are compared with this starting value
  // and not with fixed numbers.
  const short before = font->id.us;
  Curve *cu = QKE_curve_create("Text", OB_TEXT);
  // A text curve takes four users on the font. Unlinking has to return all four, or the font would
  // look used for good.
  EXPECT_EQ(font->id.us, before + 4);
  EXPECT_STREQ(cu->str, "Text");
  EXPECT_EQ(cu->len, 4);
  EXPECT_EQ(MEM_block_length(cu->tb) >= 256 * sizeof(TextBox), true);
  QKE_curve_unlink(cu);
  EXPECT_EQ(font->id.us, before);
  EXPECT_EQ(cu->vfont, nullptr);
}

TEST_F(CurveBlockTest, TextureSpaceFromTheDisplayLists)
{
  Curve *cu = QKE_curve_create("Curve", OB_CURVE);
  // With no display lists there are no points to measure, and the box falls back to -1 to 1 around
  // the origin.
  QKE_curve_texture_space(cu);
  EXPECT_EQ(cu->bb->vec[0][0], -1.0f);
  EXPECT_EQ(cu->bb->vec[6][2], 1.0f);
  EXPECT_EQ(cu->loc[0], 0.0f);
  EXPECT_EQ(cu->size[2], 1.0f);

  DisplayList *dl = QKE_displist_new(DL_SEGMENT);
  dl->parts = 1;
  dl->points = 2;
  dl->verts = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]) * 2, "verts"));
  const float pts[2][3] = {{0, 0, 3}, {4, 2, 3}};
  std::memcpy(dl->verts, pts, sizeof(pts));
  QVI_list_push_back(&cu->disp, dl);
  QKE_curve_texture_space(cu);
  // Location is the middle of the bounds and size is half their extent: x runs from 0 to 4, giving
  // 2 and 2, and y from 0 to 2, giving a size of 1. The flat z axis gets size 1 in place of 0.
  EXPECT_FLOAT_EQ(cu->loc[0], 2.0f);
  EXPECT_FLOAT_EQ(cu->size[0], 2.0f);
  EXPECT_FLOAT_EQ(cu->size[1], 1.0f);
  EXPECT_FLOAT_EQ(cu->size[2], 1.0f); /* flat in z */
  EXPECT_FLOAT_EQ(cu->loc[2], 3.0f);

  // Moves the second point to x = 0.000001. The half extent of 0.0000005 is not zero, so it is
  // raised to the minimum of 0.00001 and not replaced by 1.
  dl->verts[3] = 0.000001f;
  QKE_curve_texture_space(cu);
  EXPECT_FLOAT_EQ(cu->size[0], 0.00001f);
}

TEST_F(CurveBlockTest, CopyOwnsItsNurbsAndShapeKey)
{
  Curve *cu = QKE_curve_create("Curve", OB_CURVE);
  QVI_list_push_back(&cu->nurb, bezier_new({{0, 0, 0}, {1, 0, 0}}, false));
  Key *key = QKE_key_create_for_id(&cu->id);
  ASSERT_NE(key, nullptr);
  cu->key = key;
  DisplayList *dl = QKE_displist_new(DL_SEGMENT);
  QVI_list_push_back(&cu->disp, dl);

  Curve *copy = QKE_curve_duplicate(cu);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->key, nullptr);
  EXPECT_NE(copy->key, key);
  // Each key has to point back at its own curve; a copy that kept the old owner would tie its
  // shape key to the source.
  EXPECT_EQ(copy->key->from, &copy->id);
  EXPECT_EQ(key->from, &cu->id);
  EXPECT_NE(copy->nurb.first, cu->nurb.first);
  // Display lists are derived data and are not carried over to the copy.
  EXPECT_EQ(copy->disp.first, nullptr);
  EXPECT_NE(copy->bb, cu->bb);
}

TEST_F(CurveBlockTest, MakeLocalSplitsLocalAndLinkedUsers)
{
  Object *local = add_object(OB_CURVE);
  Object *linked = QKE_object_create_bare(OB_CURVE, "Linked");
  Curve *cu = curve_of(local);
  linked->data = cu;
  // The object's data pointer is set directly, which does not count a user, so the second user is
  // added by hand.
  cu->id.us++;
  Library fake_lib = {};
  cu->id.lib = &fake_lib;
  linked->id.lib = &fake_lib;

  QKE_curve_make_local(cu);
  EXPECT_EQ(linked->data, cu);
  EXPECT_EQ(cu->id.lib, &fake_lib);
  ASSERT_NE(local->data, cu);
  Curve *mine = curve_of(local);
  // The local object gets a new curve without a library while the linked object keeps the old one.
  // The two users are split, one on each curve.
  EXPECT_EQ(mine->id.lib, nullptr);
  EXPECT_EQ(mine->id.us, 1);
  EXPECT_EQ(cu->id.us, 1);
  // The library is a local variable, so both pointers to it are reset before it goes out of scope.
  cu->id.lib = nullptr;
  linked->id.lib = nullptr;
}

TEST_F(CurveBlockTest, KernelHooksReadTheCurve)
{
  Object *ob = add_object(OB_CURVE);
  Curve *cu = curve_of(ob);
  Object *bevel = add_object(OB_CURVE);
  cu->bevobj = bevel;
  cu->flag |= CU_PATH;
  QKE_DagCurveInfo info = {};
  ASSERT_NE(QKE_dag_hooks.curve_info, nullptr);
  ASSERT_EQ(QKE_dag_hooks.curve_info(ob, &info), 1);
  // No Nurb has been added yet, so the hook reports no splines although the bevel object and the
  // path flag are set.
  EXPECT_EQ(info.has_splines, 0);
  EXPECT_EQ(info.bevobj, bevel);
  EXPECT_TRUE(info.flag & CU_PATH);
  EXPECT_EQ(QKE_dag_hooks.curve_info(add_object(OB_LATTICE), &info), 0);

  /* Clearing references to a removed object. */
  ASSERT_NE(QKE_object_hooks.curve_clear_object_refs, nullptr);
  // The return value 1 reports that a reference was cleared.
  EXPECT_EQ(QKE_object_hooks.curve_clear_object_refs(&cu->id, bevel), 1);
  EXPECT_EQ(cu->bevobj, nullptr);

  QVI_list_push_back(&cu->nurb, bezier_new({{0, 0, 0}, {1, 0, 0}}, false));
  int points = 0;
  ASSERT_NE(QKE_object_eval_hooks.curve_points, nullptr);
  QKE_object_eval_hooks.curve_points(
      ob, [](void *user, int, const float *) { ++*static_cast<int *>(user); }, &points);
  // One call per key point: the handles of the two Bezier points are not visited.
  EXPECT_EQ(points, 2);
}

TEST_F(CurveBlockTest, ObjectTypeFollowsTheCurve)
{
  Object *ob = add_object(OB_CURVE);
  QVI_list_push_back(&curve_of(ob)->nurb, grid_new(2, 2, 2));
  // Adding the surface to the curve does not touch the object, whose type stays OB_CURVE until
  // this call.
  QKE_object_curve_type_sync(ob);
  EXPECT_EQ(ob->type, OB_SURFACE);
}

}  // namespace
