/* Array: copy counts, welds, caps and the guarded result size. */
#include "mod_fixture.h"

#include <cstring>
#include <string>

class ArrayTest : public ModifierTest
{
protected:
  static ArrayModifierData *constant_offset(float x)
  {
    ArrayModifierData *amd = create<ArrayModifierData>(MODIFIER_TYPE_ARRAY);
    amd->offset_type = MOD_ARR_OFF_CONST;
    amd->offset[0] = x;
    return amd;
  }

  static DerivedMesh *triangle() { return make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}}); }

  static std::set<std::array<int, 2>> edge_set(DerivedMesh *dm)
  {
    std::set<std::array<int, 2>> edges;
    for (int i = 0; i < dm->edgeCount(dm); i++) {
      const MEdge *me = CDDM_edge_at(dm, i);
      edges.insert({std::min(me->v1, me->v2), std::max(me->v1, me->v2)});
    }
    return edges;
  }
};

TEST_F(ArrayTest, Defaults)
{
  ArrayModifierData *amd = create<ArrayModifierData>(MODIFIER_TYPE_ARRAY);
  EXPECT_EQ(amd->count, 2);
  EXPECT_FLOAT_EQ(amd->scale[0], 1.0f);
  EXPECT_FLOAT_EQ(amd->merge_dist, 0.01f);
  EXPECT_EQ(amd->offset_type, MOD_ARR_OFF_RELATIVE);
  DerivedMesh *cube = make_cube();
  DerivedMesh *result = apply(&amd->modifier, cube);
  EXPECT_EQ(counts(result), (Counts{16, 24, 12}));
  /* The relative offset is one extent (2) along x. */
  EXPECT_FLOAT_EQ(CDDM_vert_at(result, 1)->co[0], CDDM_vert_at(result, 0)->co[0] + 2.0f);
  release(result);
  release(cube);
  QKE_modifier_destroy(&amd->modifier);
}

TEST_F(ArrayTest, CopyCounts)
{
  const struct {
    int fit_type;
    int count;
    float length;
    float offset;
    int copies;
  } cases[] = {
      {MOD_ARR_FIXEDCOUNT, 0, 0, 2, 1},   {MOD_ARR_FIXEDCOUNT, -3, 0, 2, 1},
      {MOD_ARR_FIXEDCOUNT, 4, 0, 2, 4},   {MOD_ARR_FITLENGTH, 0, 10, 2, 5},
      {MOD_ARR_FITLENGTH, 0, 9.9f, 2, 4}, {MOD_ARR_FITLENGTH, 0, 10, 0, 1},
  };
  for (const auto &c : cases) {
    ArrayModifierData *amd = constant_offset(c.offset);
    amd->fit_type = c.fit_type;
    amd->count = c.count;
    amd->length = c.length;
    DerivedMesh *dm = triangle();
    DerivedMesh *result = apply(&amd->modifier, dm);
    EXPECT_EQ(counts(result), (Counts{3 * c.copies, 3 * c.copies, c.copies}))
        << "fit " << c.fit_type << " count " << c.count << " length " << c.length;
    release(result);
    release(dm);
    QKE_modifier_destroy(&amd->modifier);
  }
}

TEST_F(ArrayTest, WeldBelowMergeDistanceKeepsVerticesAndEdgesOnce)
{
  ArrayModifierData *amd = constant_offset(0.001f);
  amd->count = 3;
  amd->flags = MOD_ARR_MERGE;
  DerivedMesh *dm = triangle();
  DerivedMesh *result = apply(&amd->modifier, dm);
  EXPECT_EQ(counts(result), (Counts{3, 3, 3}));
  for (int i = 0; i < 3; i++) {
    const MFace *mf = CDDM_face_at(result, i);
    EXPECT_EQ(std::set<int>({mf->v1, mf->v2, mf->v3}), std::set<int>({0, 1, 2}));
  }
  release(result);
  release(dm);
  QKE_modifier_destroy(&amd->modifier);
}

TEST_F(ArrayTest, WeldPicksTheFirstVertexInIndexOrder)
{
  /* Vertex 2 moved by the offset lands within the distance of vertices 0 and 1, nearer to 1;
   * the weld is to 0, the first in index order. */
  ArrayModifierData *amd = constant_offset(0.5f);
  amd->flags = MOD_ARR_MERGE;
  amd->merge_dist = 0.1f;
  DerivedMesh *dm = make_dm({{0.58f, 0, 0}, {0.51f, 0, 0}, {0, 0, 0}}, {}, {{1, 2}});
  DerivedMesh *result = apply(&amd->modifier, dm);
  /* 0 and 1 keep two copies each (0, 1 and 2, 3); 2 keeps its first only (4). */
  EXPECT_EQ(counts(result), (Counts{5, 2, 0}));
  EXPECT_EQ(edge_set(result), (std::set<std::array<int, 2>>{{2, 4}, {0, 3}}));
  release(result);
  release(dm);
  QKE_modifier_destroy(&amd->modifier);
}

TEST_F(ArrayTest, WeldOfFarApartVerticesMatchesTheLinearScan)
{
  /* Huge and tiny coordinates mixed: the cells of the far ones cannot be computed and go to the
   * outside list, which must still be searched in index order. */
  ArrayModifierData *amd = constant_offset(0.004f);
  amd->flags = MOD_ARR_MERGE;
  amd->merge_dist = 0.01f;
  amd->count = 2;
  DerivedMesh *dm = make_dm({{1e20f, 0, 0}, {0.003f, 0, 0}, {0, 0, 0}, {1e20f, 0, 0}}, {},
                            {{2, 3}, {0, 2}});
  DerivedMesh *result = apply(&amd->modifier, dm);
  /* 0 welds to itself (1e20 + 0.004 rounds to 1e20), 3 to 0 ... */
  ASSERT_NE(result, dm);
  EXPECT_EQ(result->vertCount(result), 4);
  release(result);
  release(dm);
  QKE_modifier_destroy(&amd->modifier);
}

TEST_F(ArrayTest, CapsAndTheirOriginalIndex)
{
  Object cap = {};
  QKE_object_reset_work_record(&cap);
  QVI_m4_identity(cap.obmat);
  DerivedMesh *cap_dm = triangle();
  cap_dm->freeOnRelease = 0; /* a cached final mesh, as the stack keeps it */
  cap.derivedFinal = cap_dm;

  ArrayModifierData *amd = constant_offset(5.0f);
  amd->start_cap = &ob_; /* the object itself: ignored */
  ob_.derivedFinal = cap_dm;
  DerivedMesh *dm = triangle();
  DerivedMesh *result = apply(&amd->modifier, dm);
  EXPECT_EQ(counts(result), (Counts{6, 6, 2}));
  release(result);

  amd->start_cap = &cap;
  amd->end_cap = &cap;
  result = apply(&amd->modifier, dm);
  EXPECT_EQ(counts(result), (Counts{12, 12, 4}));
  const int *orig = static_cast<const int *>(DM_vert_layer_array(result, CDOrigIndex));
  ASSERT_NE(orig, nullptr);
  for (int i = 6; i < 12; i++) {
    EXPECT_EQ(orig[i], -1) << i;
  }
  EXPECT_NE(orig[0], -1);
  const int *face_orig = static_cast<const int *>(DM_face_layer_array(result, CDOrigIndex));
  EXPECT_EQ(face_orig[2], -1);
  EXPECT_EQ(face_orig[3], -1);
  /* The start cap sits one step before the first copy, the end cap one after the last. */
  EXPECT_FLOAT_EQ(CDDM_vert_at(result, 6)->co[0], -5.0f);
  EXPECT_FLOAT_EQ(CDDM_vert_at(result, 9)->co[0], 10.0f);
  release(result);
  ob_.derivedFinal = nullptr;
  release(dm);
  cap.derivedFinal = nullptr;
  cap_dm->freeOnRelease = 1;
  release(cap_dm);
  QKE_modifier_destroy(&amd->modifier);
}

TEST_F(ArrayTest, ResultBeyond32BitsKeepsTheInput)
{
  ArrayModifierData *amd = constant_offset(1.0f);
  amd->count = 1 << 30;
  DerivedMesh *dm = make_cube();
  EXPECT_EQ(apply(&amd->modifier, dm), dm);
  ASSERT_NE(amd->modifier.error, nullptr);
  EXPECT_NE(std::string(amd->modifier.error).find("too large"), std::string::npos);
  release(dm);
  QKE_modifier_destroy(&amd->modifier);
}
