/*
 * Checks bounding boxes and the work done with them: corner order, extents, flags, min/max growth
 * and ray tests, and some further object helpers for point cache indices, transform backups, base
 * flags and texture space. Boxes are attached straight to metaball objects, and duplicates and
 * texture spaces come from fakes set in the hook tables. The fakes read namespace-level variables,
 * which a test must fill before it calls the function under test.
 */
#include "object_fixture.h"

#include "QKE_duplilist.h"
#include "QKE_object_bounds.h"

#include "QVI_math_matrix.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace
{

struct BoundsTest : ObjectFixture {
  /* A metaball object owns its box, so it needs no geometry kernel. */
  Object *boxed(const float min[3], const float max[3])
  {
    Object *ob = object(OB_META, "Ball");
    ob->bb = MEM_calloc_struct<BoundBox>("bb");
    QKE_boundbox_fill_min_max(ob->bb, min, max);
    return ob;
  }
};

TEST_F(BoundsTest, CornersFollowTheFixedNumbering)
{
  // The size of the numbers differs per axis, so a mix-up of two axes would show.
  const float min[3] = {-1.0f, -2.0f, -3.0f};
  const float max[3] = {1.0f, 2.0f, 3.0f};
  BoundBox bb = {};
  QKE_boundbox_fill_min_max(&bb, min, max);
  /* x, y, z of each corner: 0 min, 1 max. */
  const int pattern[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0},
                             {1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}};
  for (int corner = 0; corner < 8; corner++) {
    SCOPED_TRACE(corner);
    for (int axis = 0; axis < 3; axis++) {
      EXPECT_EQ(bb.vec[corner][axis], pattern[corner][axis] ? max[axis] : min[axis]);
    }
  }
}

TEST_F(BoundsTest, DefaultBoxIsDegenerateAtMinusOne)
{
  BoundBox *bb = QKE_boundbox_alloc_default();
  ASSERT_NE(bb, nullptr);
  for (int corner = 0; corner < 8; corner++) {
    EXPECT_EQ(bb->vec[corner][0], -1.0f);
    EXPECT_EQ(bb->vec[corner][1], -1.0f);
    EXPECT_EQ(bb->vec[corner][2], -1.0f);
  }
  EXPECT_EQ(bb->flag, 0);
  // The caller owns the box it gets and has to free it.
  MEM_free_block(bb);
}

TEST_F(BoundsTest, ExtentScalesByTheWorldMatrix)
{
  const float min[3] = {0.0f, 0.0f, 0.0f};
  const float max[3] = {2.0f, 4.0f, 0.0f};
  Object *ob = boxed(min, max);
  ob->obmat[0][0] = -3.0f; /* a mirrored axis still has a positive length */
  ob->obmat[1][1] = 0.5f;
  float extent[3];
  // The extent is the box size times the length of the matching matrix axis: 2 * 3 = 6 and 4 * 0.5
  // = 2.
  QKE_object_extent_get(ob, extent);
  EXPECT_FLOAT_EQ(extent[0], 6.0f);
  EXPECT_FLOAT_EQ(extent[1], 2.0f);
  EXPECT_FLOAT_EQ(extent[2], 0.0f);

  ob->size[2] = 5.0f;
  const float wanted[3] = {1.0f, 8.0f, 9.0f};
  // Divides the wanted dimension by the size of the box alone, not by the matrix: 1 / 2 = 0.5 and
  // 8 / 4 = 2. The third axis has size 0 and is skipped, as there is nothing to divide by.
  QKE_object_extent_set(ob, wanted);
  EXPECT_FLOAT_EQ(ob->size[0], 0.5f);
  EXPECT_FLOAT_EQ(ob->size[1], 2.0f);
  EXPECT_EQ(ob->size[2], 5.0f) << "a flat axis keeps its size";

  Object *empty = object(OB_EMPTY, "Empty");
  QKE_object_extent_get(empty, extent);
  EXPECT_EQ(extent[0] + extent[1] + extent[2], 0.0f);
  // Without a box there is no size to divide by, so the object keeps its scale of 1.
  QKE_object_extent_set(empty, wanted);
  EXPECT_EQ(empty->size[1], 1.0f);
}

/* Dimensions at the end of their range over an axis shorter than 1 give the largest size, not
 * an infinite one (whose world matrix would hold NaN). */
TEST_F(BoundsTest, ExtentAtTheEndOfTheRangeKeepsTheSizeFinite)
{
  const float min[3] = {0.0f, 0.0f, 0.0f};
  const float max[3] = {0.5f, 2.0f, 0.25f};
  Object *ob = boxed(min, max);
  const float wanted[3] = {FLT_MAX, -FLT_MAX, 1e38f};
  QKE_object_extent_set(ob, wanted);
  // FLT_MAX / 0.5 does not fit in a float and is cut to FLT_MAX. The next axis divides by 2 and
  // stays in range with its sign kept, while 1e38 / 0.25 = 4e38 is again too large.
  EXPECT_EQ(ob->size[0], FLT_MAX);
  EXPECT_FLOAT_EQ(ob->size[1], -FLT_MAX / 2.0f);
  EXPECT_EQ(ob->size[2], FLT_MAX);
}

TEST_F(BoundsTest, BoxFlagNeedsABox)
{
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  Object *ob = boxed(zero, zero);
  // Sets two bits, then clears one of them, so 0x2 has to remain.
  QKE_object_bound_box_set_flag(ob, 0x3, 1);
  QKE_object_bound_box_set_flag(ob, 0x1, 0);
  EXPECT_EQ(ob->bb->flag, 0x2);
  QKE_object_bound_box_set_flag(object(OB_EMPTY, "Empty"), 0x1, 1);
  EXPECT_EQ(QKE_object_bound_box_get(object(OB_LAMP, "Lamp")), nullptr);
}

TEST_F(BoundsTest, EmptyWidensByOriginAndSize)
{
  Object *ob = object(OB_EMPTY, "Empty");
  QVI_m4_identity(ob->obmat);
  ob->obmat[3][0] = 10.0f;
  ob->size[0] = 2.0f;
  // Starts inverted, with min far above max, so that the first point added replaces both.
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  QKE_object_expand_min_max(ob, min, max);
  // The origin at 10 minus and plus the size 2 gives 8 and 12. The other axes have origin 0 and
  // size 1.
  EXPECT_EQ(min[0], 8.0f);
  EXPECT_EQ(max[0], 12.0f);
  EXPECT_EQ(min[1], -1.0f);
  EXPECT_EQ(max[2], 1.0f);
}

TEST_F(BoundsTest, MeshWithoutBoxFallsBackToOrigin)
{
  Object *ob = object(OB_MESH, "Mesh");
  ob->obmat[3][1] = 3.0f;
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  QKE_object_expand_min_max(ob, min, max);
  // With no box, the object counts as its origin with 1 to each side: 3 - 1 and 3 + 1.
  EXPECT_EQ(min[1], 2.0f);
  EXPECT_EQ(max[1], 4.0f);
}

/* The duplicates of an instancer, as the animation kernel would list them. */
ListBase *duplis_made = nullptr;
// The hook's arguments do not carry this object, so the test must set it before asking for
// duplicates.
Object *dupli_source = nullptr;

// Makes two duplicates, moved to x = 5 and x = -5. The list belongs to the caller, who returns it
// through the release hook.
ListBase *fake_make_duplilist(Scene *, Object *)
{
  ListBase *duplis = MEM_calloc_struct<ListBase>("duplilist");
  for (float x : {5.0f, -5.0f}) {
    DupliObject *dob = MEM_calloc_struct<DupliObject>("dupli");
    dob->ob = dupli_source;
    QVI_m4_identity(dob->mat);
    dob->mat[3][0] = x;
    QVI_list_push_back(duplis, dob);
  }
  duplis_made = duplis;
  return duplis;
}

void fake_release_duplilist(ListBase *duplis)
{
  // The links go first, as the list block holds the pointers to them.
  QVI_list_free_links(duplis);
  MEM_free_block(duplis);
}

TEST_F(BoundsTest, DuplicatesWidenByTheirBoxes)
{
  const float min_box[3] = {-1.0f, -1.0f, -1.0f}, max_box[3] = {1.0f, 1.0f, 1.0f};
  dupli_source = boxed(min_box, max_box);
  QKE_scene_hooks.object_make_duplilist = fake_make_duplilist;
  QKE_scene_hooks.object_release_duplilist = fake_release_duplilist;

  Object *instancer = object(OB_EMPTY, "Instancer");
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  EXPECT_EQ(QKE_object_expand_min_max_of_duplicates(nullptr, instancer, min, max), 0)
      << "no dupli bit, no duplicates";
  instancer->transflag = 0x10;
  EXPECT_EQ(QKE_object_expand_min_max_of_duplicates(nullptr, instancer, min, max), 1);
  // The box reaches 1 to each side of its centre, so the duplicates at -5 and 5 stretch x to -6
  // and 6.
  EXPECT_EQ(min[0], -6.0f);
  EXPECT_EQ(max[0], 6.0f);
  EXPECT_EQ(max[2], 1.0f);
}

TEST_F(BoundsTest, RayHitsOrMissesTheBox)
{
  BoundBox bb = {};
  const float min[3] = {-1.0f, -1.0f, -1.0f}, max[3] = {1.0f, 1.0f, 1.0f};
  QKE_boundbox_fill_min_max(&bb, min, max);
  // The test is one-sided: a box behind the start does not count even if it lies on the same line,
  // while a start inside the box does.
  struct Row {
    const char *name;
    float start[3], dir[3];
    int hit;
  } rows[] = {
      {"through the middle along x", {-5, 0, 0}, {1, 0, 0}, 1},
      {"from above", {0.5f, 0.5f, 9}, {0, 0, -1}, 1},
      {"from inside", {0, 0, 0}, {0, 1, 0}, 1},
      {"pointing away", {-5, 0, 0}, {-1, 0, 0}, 0},
      {"passing beside", {-5, 3, 0}, {1, 0, 0}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QKE_boundbox_ray_test(&bb, row.start, row.dir), row.hit);
  }
}

TEST_F(BoundsTest, PointCacheIndexFillsTheFirstGap)
{
  struct Row {
    const char *name;
    std::vector<int> used;
    int expected;
  } rows[] = {
      {"empty list", {}, 0},
      {"dense", {0, 1, 2}, 3},
      {"gap", {0, 2}, 1},
      {"unsorted with gap at 0", {3, 1}, 0},
      {"unsorted dense", {2, 0, 1}, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Object *ob = object(OB_EMPTY, "Cache");
    for (int index : row.used) {
      LinkData *link = MEM_calloc_struct<LinkData>("PCLink");
      // The index is stored in the pointer itself, so the link refers to no memory that would need
      // freeing.
      link->data = reinterpret_cast<void *>(intptr_t(index));
      QVI_list_push_back(&ob->pc_ids, link);
    }
    EXPECT_EQ(QKE_object_claim_point_cache_index(ob), row.expected);
    // The claimed index is added to the list, which is what keeps the next call from returning it
    // again.
    EXPECT_EQ(QVI_list_count(&ob->pc_ids), int(row.used.size()) + 1);
  }

  Object *ob = object(OB_EMPTY, "Claims");
  for (int expected = 0; expected < 3; expected++) {
    EXPECT_EQ(QKE_object_claim_point_cache_index(ob), expected);
  }
}

TEST_F(BoundsTest, TransformBackupRestoresEveryField)
{
  Object *ob = object(OB_EMPTY, "Moved");
  ob->loc[2] = 3.0f;
  ob->drotAngle = 0.5f;
  ob->imat[2][1] = 7.0f;
  ob->quat[3] = 0.25f;
  ObTfmBack *backup = QKE_object_save_transform(ob);
  ASSERT_NE(backup, nullptr);
  // Copies the whole object, so the comparison at the end covers the changed fields as well as any
  // that loading should have left alone.
  const Object before = *ob;
  ob->loc[2] = 0.0f;
  ob->drotAngle = 0.0f;
  ob->imat[2][1] = 0.0f;
  ob->quat[3] = 0.0f;
  ob->obmat[3][0] = 9.0f;
  QKE_object_load_transform(ob, backup);
  // Loading does not take over the backup, so it is freed here.
  MEM_free_block(backup);
  EXPECT_EQ(std::memcmp(ob, &before, sizeof(Object)), 0);
}

TEST_F(BoundsTest, BaseFlagsReachTheirObjects)
{
  Scene *sce = scene("Scene");
  Object *a = object(OB_EMPTY, "A");
  Object *b = object(OB_EMPTY, "B");
  b->flag = 0x1000;
  base(sce, a)->flag = 0x1;
  base(sce, b)->flag = 0;
  QKE_scene_push_base_flags_to_objects(sce);
  EXPECT_EQ(a->flag, 0x1);
  // The flags are replaced and not merged: the 0x1000 set on this object earlier is gone.
  EXPECT_EQ(b->flag, 0);
}

// Kept outside the function because the fake hands out pointers to these variables, which the test
// then compares by address.
short fake_texflag = 0;
float fake_loc[3], fake_size[3], fake_rot[3];

int fake_obdata_texture_space(ID *, short **texflag, float **loc, float **size, float **rot)
{
  hook_calls().push_back("texspace");
  // Each output is optional, and a caller passes null for the ones it does not want.
  if (texflag) {
    *texflag = &fake_texflag;
  }
  if (loc) {
    *loc = fake_loc;
  }
  if (size) {
    *size = fake_size;
  }
  if (rot) {
    *rot = fake_rot;
  }
  return 1;
}

TEST_F(BoundsTest, TextureSpaceOnlyForMeshCurveAndMetaballData)
{
  QKE_object_hooks.obdata_texture_space = fake_obdata_texture_space;
  struct Row {
    const char *name;
    short code;
    int expected;
  } rows[] = {
      {"mesh", ID_ME, 1}, {"curve", ID_CU, 1},   {"metaball", ID_MB, 1},
      {"lamp", ID_LA, 0}, {"lattice", ID_LT, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    hook_calls().clear();
    Object *ob = object(OB_MESH, "Data");
    ob->data = block(row.code, "Data");
    short *texflag = nullptr;
    float *size = nullptr;
    // A type without texture space must leave the output pointers as they were, so they start as
    // null.
    EXPECT_EQ(QKE_object_data_texture_space(ob, &texflag, nullptr, &size, nullptr), row.expected);
    EXPECT_EQ(texflag, row.expected ? &fake_texflag : nullptr);
    EXPECT_EQ(size, row.expected ? fake_size : nullptr);
    // The expected result doubles as the number of hook calls: 1 for a supported type, and 0 for
    // the others, which are turned away before the hook.
    EXPECT_EQ(hook_calls().size(), size_t(row.expected));
  }
  EXPECT_EQ(
      QKE_object_data_texture_space(object(OB_MESH, "NoData"), nullptr, nullptr, nullptr, nullptr),
      0);
}

} // namespace
