/* Mirror: shared plane vertices, axis combinations, the unchanged input, vertex-group mirroring. */
#include "mod_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "deform_types.h"

using MirrorTest = ModifierTest;

TEST_F(MirrorTest, VertexAtToleranceIsShared)
{
  MirrorModifierData *mmd = create<MirrorModifierData>(MODIFIER_TYPE_MIRROR);
  EXPECT_EQ(mmd->flag, MOD_MIR_AXIS_X | MOD_MIR_VGROUP);
  EXPECT_FLOAT_EQ(mmd->tolerance, 0.001f);
  /* Vertex 1 lies exactly at the tolerance, vertex 2 just beyond it. */
  DerivedMesh *dm = make_dm({{1, 0, 0}, {0.001f, 1, 0}, {0.0011f, -1, 0}}, {{0, 1, 2, 0}});
  DerivedMesh *result = apply(&mmd->modifier, dm);
  ASSERT_NE(result, dm);
  // Three vertices would double to six, but the shared one is stored once, giving 5. No edge has
  // both ends shared, so all 3 edges double to 6, and the face doubles to 2.
  EXPECT_EQ(counts(result), (Counts{5, 6, 2}));
  /* First copies: 0, 2 (shared), 3; vertex 0's mirror copy is 1, vertex 2's is 4. */
  const MVert *mv = CDDM_vert_array(result);
  // The shared vertex carries bit 0x40 and is moved onto the plane, from x = 0.001 to 0. Its
  // unshared neighbour at index 3 must have the bit clear.
  EXPECT_EQ(mv[2].flag & 0x40, 0x40);
  EXPECT_FLOAT_EQ(mv[2].co[0], 0.0f);
  EXPECT_EQ(mv[3].flag & 0x40, 0);
  EXPECT_FLOAT_EQ(mv[1].co[0], -1.0f);
  EXPECT_FLOAT_EQ(mv[4].co[0], -0.0011f);
  /* The mirrored face is turned around: v1 and v3 swapped. */
  const MFace *mf = CDDM_face_array(result);
  EXPECT_EQ(mf[0].v1, 0);
  // The source triangle 0, 1, 2 becomes 0, 2, 3 in output indices and its mirror 1, 2, 4. Swapping
  // the first and third corners gives 4, 2, 1, which keeps the mirrored face's winding consistent
  // with its reflected side.
  EXPECT_EQ(mf[1].v1, 4);
  EXPECT_EQ(mf[1].v2, 2);
  EXPECT_EQ(mf[1].v3, 1);
  release(result);
  release(dm);
  QKE_modifier_destroy(&mmd->modifier);
}

// Each enabled axis doubles what the earlier ones produced. All coordinates are at least 1, far
// from every plane, so nothing merges and 3 vertices, 3 edges and 1 face grow by 2, 4 and 8.
TEST_F(MirrorTest, AxisCombinations)
{
  const struct {
    short flag;
    Counts expected;
  } cases[] = {
      {MOD_MIR_AXIS_X, {6, 6, 2}},
      {MOD_MIR_AXIS_X | MOD_MIR_AXIS_Y, {12, 12, 4}},
      {MOD_MIR_AXIS_X | MOD_MIR_AXIS_Y | MOD_MIR_AXIS_Z, {24, 24, 8}},
  };
  for (const auto &c : cases) {
    MirrorModifierData *mmd = create<MirrorModifierData>(MODIFIER_TYPE_MIRROR);
    mmd->flag = c.flag;
    DerivedMesh *dm = make_dm({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}, {{0, 1, 2, 0}});
    DerivedMesh *result = apply(&mmd->modifier, dm);
    EXPECT_EQ(counts(result), c.expected) << c.flag;
    release(result);
    release(dm);
    QKE_modifier_destroy(&mmd->modifier);
  }
}

// All three vertices have x = 0 and are shared, so a mirrored edge or face would use the very same
// vertices as its source. Such copies are dropped: the result is 3, 3, 1 and not 3, 6, 2.
TEST_F(MirrorTest, FaceOnThePlaneIsNotDoubled)
{
  MirrorModifierData *mmd = create<MirrorModifierData>(MODIFIER_TYPE_MIRROR);
  DerivedMesh *dm = make_dm({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 0}});
  DerivedMesh *result = apply(&mmd->modifier, dm);
  EXPECT_EQ(counts(result), (Counts{3, 3, 1}));
  release(result);
  release(dm);
  QKE_modifier_destroy(&mmd->modifier);
}

TEST_F(MirrorTest, NoAxisReturnsTheInput)
{
  MirrorModifierData *mmd = create<MirrorModifierData>(MODIFIER_TYPE_MIRROR);
  mmd->flag = MOD_MIR_VGROUP;
  DerivedMesh *dm = make_dm({{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}});
  // A marker value in the normal: it survives only if the modifier neither recalculates normals
  // nor rebuilds the vertex when no axis is set.
  CDDM_vert_at(dm, 0)->no[0] = 1234;
  EXPECT_EQ(apply(&mmd->modifier, dm), dm);
  EXPECT_EQ(CDDM_vert_at(dm, 0)->no[0], 1234);
  // The result is the input pointer itself, so there is one mesh to release, not two.
  release(dm);
  QKE_modifier_destroy(&mmd->modifier);
}

TEST_F(MirrorTest, MirrorObjectPlaneThroughItsOrigin)
{
  MirrorModifierData *mmd = create<MirrorModifierData>(MODIFIER_TYPE_MIRROR);
  Object mirror = {};
  QKE_object_reset_work_record(&mirror);
  QVI_m4_identity(mirror.obmat);
  mirror.obmat[3][0] = 1.0f; /* the plane x = 1 */
  mmd->mirror_ob = &mirror;
  DerivedMesh *dm = make_dm({{1.0005f, 0, 0}, {3, 0, 0}, {3, 1, 0}}, {{0, 1, 2, 0}});
  DerivedMesh *result = apply(&mmd->modifier, dm);
  // Vertex 0 is 0.0005 from the plane x = 1, within the default tolerance, so it is shared: 2 * 3
  // - 1 = 5 vertices. Measured from x = 0 instead, it would not merge.
  EXPECT_EQ(counts(result), (Counts{5, 6, 2}));
  const MVert *mv = CDDM_vert_array(result);
  EXPECT_FLOAT_EQ(mv[0].co[0], 1.0f); /* moved exactly onto the plane */
  // Vertex 0 has no separate copy, so vertex 1 is output at index 1 and its mirror at 2.
  // Reflecting x = 3 in the plane x = 1 gives 2 * 1 - 3 = -1.
  EXPECT_FLOAT_EQ(mv[2].co[0], -1.0f);
  release(result);
  release(dm);
  QKE_modifier_destroy(&mmd->modifier);
}

TEST_F(MirrorTest, LeftWeightsMoveToTheRightTwin)
{
  // The order of this list fixes the group numbers the weights use: 0 is Arm.L, 1 is Arm.R and 2
  // is Other.
  for (const char *name : {"Arm.L", "Arm.R", "Other"}) {
    bDeformGroup *group =
        static_cast<bDeformGroup *>(MEM_alloc_block_zeroed(sizeof(bDeformGroup), "bDeformGroup"));
    QVI_str_copy_bounded(group->name, name, sizeof(group->name));
    QVI_list_push_back(&ob_.defbase, group);
  }
  MirrorModifierData *mmd = create<MirrorModifierData>(MODIFIER_TYPE_MIRROR);
  DerivedMesh *dm = make_dm({{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}});
  MDeformVert *dvert =
      static_cast<MDeformVert *>(DM_vert_layer_add(dm, CDMDeformVert, CD_ZEROED, nullptr));
  ASSERT_NE(dvert, nullptr);
  dvert[0].dw = static_cast<MDeformWeight *>(
      MEM_alloc_block_zeroed(2 * sizeof(MDeformWeight), "deformWeight"));
  dvert[0].totweight = 2;
  // One weight in a group that has a left/right twin and one in a group without, so renumbering
  // and leaving alone are both covered.
  dvert[0].dw[0] = {0, 0.7f};
  dvert[0].dw[1] = {2, 0.3f};
  DerivedMesh *result = apply(&mmd->modifier, dm);
  const MDeformVert *out =
      static_cast<const MDeformVert *>(DM_vert_layer_array(result, CDMDeformVert));
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out[0].totweight, 2);
  EXPECT_EQ(out[0].dw[0].def_nr, 0); /* the first copy keeps its groups */
  // No vertex is near the plane, so out[1] is the mirror copy of vertex 0. Its group 0 (Arm.L)
  // becomes 1 (Arm.R) with the weight 0.7 unchanged.
  ASSERT_EQ(out[1].totweight, 2);
  EXPECT_EQ(out[1].dw[0].def_nr, 1);
  EXPECT_FLOAT_EQ(out[1].dw[0].weight, 0.7f);
  EXPECT_EQ(out[1].dw[1].def_nr, 2); /* an unpaired group stays */
  release(result);
  release(dm);
  QKE_modifier_destroy(&mmd->modifier);
  QVI_list_free_links(&ob_.defbase);
}
