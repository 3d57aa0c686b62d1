/* Solidify: shell counts, where the halves go, rim creases and vertex-group scaling. */
#include "mod_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "deform_types.h"

using SolidifyTest = ModifierTest;

// Runs the solidify modifier on a quad, a cube and a fan of triangles and compares element counts,
// heights, creases and face order with hand-worked values. Results hold the first shell, then the
// second, then the rim: for the quad, vertices 0-3 and 4-7, and edges 0-3, 4-7 and 8-11. The tests
// release the result, the input and the modifier themselves.
static DerivedMesh *unit_quad()
{
  return ModifierTest::make_dm({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
}

TEST_F(SolidifyTest, QuadWithRim)
{
  SolidifyModifierData *smd = create<SolidifyModifierData>(MODIFIER_TYPE_SOLIDIFY);
  EXPECT_FLOAT_EQ(smd->offset, 0.01f);
  EXPECT_EQ(smd->flag, MOD_SOLIDIFY_RIM);
  smd->crease_rim = 0.5f;
  smd->crease_outer = 1.0f;
  DerivedMesh *dm = unit_quad();
  DerivedMesh *result = apply(&smd->modifier, dm);
  // Two shells of 4 vertices; 4 + 4 shell edges and 4 rim edges; 2 shell faces and 4 rim faces.
  EXPECT_EQ(counts(result), (Counts{8, 12, 6}));
  for (int i = 8; i < 12; i++) {
    const MEdge *me = CDDM_edge_at(result, i);
    EXPECT_EQ(me->v2, me->v1 + 4);
    EXPECT_EQ(me->crease, 128) << i; /* 127.5 rounded */
  }
  EXPECT_EQ(CDDM_edge_at(result, 0)->crease, 255);
  EXPECT_EQ(CDDM_edge_at(result, 4)->crease, 0);
  /* The second layer's face is turned around. */
  const MFace *back = CDDM_face_at(result, 1);
  // Copied straight, this face would be 4, 5, 6, 7. Exchanging its first and third corners puts 6
  // first and 4 third, which flips the normal.
  EXPECT_EQ(back->v1, 6);
  EXPECT_EQ(back->v3, 4);
  release(result);
  release(dm);
  QKE_modifier_destroy(&smd->modifier);
}

TEST_F(SolidifyTest, WhereTheHalvesGo)
{
  // With the default thickness of 0.01 the first shell lies at 0.01 * (1 + offset_fac) / 2 and the
  // second 0.01 below it. A factor of 0 gives 0.005 and -0.005. On a flat quad the two other flags
  // must not change that.
  const struct {
    float offset_fac;
    int flag;
    float first, second;
  } cases[] = {
      {0, 0, 0.005f, -0.005f},
      {1, 0, 0.01f, 0.0f},
      {-1, 0, 0.0f, -0.01f},
      {0, MOD_SOLIDIFY_EVEN, 0.005f, -0.005f},
      {0, MOD_SOLIDIFY_NORMAL_CALC, 0.005f, -0.005f},
      {0, MOD_SOLIDIFY_EVEN | MOD_SOLIDIFY_NORMAL_CALC, 0.005f, -0.005f},
  };
  for (const auto &c : cases) {
    SolidifyModifierData *smd = create<SolidifyModifierData>(MODIFIER_TYPE_SOLIDIFY);
    smd->offset_fac = c.offset_fac;
    smd->flag = c.flag;
    DerivedMesh *dm = unit_quad();
    DerivedMesh *result = apply(&smd->modifier, dm);
    // Setting flag drops the default rim, leaving just the two shells: 4 + 4 edges and 2 faces.
    EXPECT_EQ(counts(result), (Counts{8, 8, 2})) << c.flag;
    EXPECT_NEAR(CDDM_vert_at(result, 0)->co[2], c.first, 1e-6f) << c.offset_fac << " " << c.flag;
    EXPECT_NEAR(CDDM_vert_at(result, 4)->co[2], c.second, 1e-6f) << c.offset_fac << " " << c.flag;
    EXPECT_LT(CDDM_vert_at(result, 4)->no[2], 0);
    release(result);
    release(dm);
    QKE_modifier_destroy(&smd->modifier);
  }
}

TEST_F(SolidifyTest, BoundariesOfClosedAndNonManifoldMeshes)
{
  SolidifyModifierData *smd = create<SolidifyModifierData>(MODIFIER_TYPE_SOLIDIFY);
  DerivedMesh *cube = make_cube();
  DerivedMesh *result = apply(&smd->modifier, cube);
  // A closed cube has no boundary edge, so the default rim adds nothing and 8, 12 and 6 simply
  // double.
  EXPECT_EQ(counts(result), (Counts{16, 24, 12}));
  release(result);
  release(cube);
  /* Three triangles on the edge 0-1: it is no boundary; their 6 outer sides are. */
  DerivedMesh *fan = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                             {{0, 1, 2, 0}, {1, 0, 3, 0}, {0, 1, 4, 0}});
  result = apply(&smd->modifier, fan);
  // The fan has 5 vertices, 7 edges and 3 faces. Its 6 boundary edges add 6 rim faces, and the 5
  // vertices they touch add 5 rim edges.
  EXPECT_EQ(counts(result), (Counts{10, 14 + 5, 6 + 6}));
  release(result);
  release(fan);
  QKE_modifier_destroy(&smd->modifier);
}

TEST_F(SolidifyTest, InvertedVertexGroup)
{
  bDeformGroup *group =
      static_cast<bDeformGroup *>(MEM_alloc_block_zeroed(sizeof(bDeformGroup), "bDeformGroup"));
  QVI_str_copy_bounded(group->name, "Thick", sizeof(group->name));
  QVI_list_push_back(&ob_.defbase, group);
  SolidifyModifierData *smd = create<SolidifyModifierData>(MODIFIER_TYPE_SOLIDIFY);
  QVI_str_copy_bounded(smd->defgrp_name, "Thick", sizeof(smd->defgrp_name));
  smd->flag = MOD_SOLIDIFY_VGROUP_INV;
  // A factor of 1 puts the whole offset on the first shell, so a vertex's height there reads
  // directly as its thickness.
  smd->offset_fac = 1.0f;
  DerivedMesh *dm = unit_quad();
  MDeformVert *dvert =
      static_cast<MDeformVert *>(DM_vert_layer_add(dm, CDMDeformVert, CD_ZEROED, nullptr));
  dvert[1].dw = static_cast<MDeformWeight *>(MEM_alloc_block_zeroed(sizeof(MDeformWeight), "dw"));
  dvert[1].totweight = 1;
  // Index 0 is the group pushed above, the first in the object's list. The other vertices keep
  // zeroed entries and so belong to no group.
  dvert[1].dw[0] = {0, 1.0f};
  DerivedMesh *result = apply(&smd->modifier, dm);
  EXPECT_NEAR(CDDM_vert_at(result, 0)->co[2], 0.01f, 1e-6f); /* outside the group: full */
  EXPECT_NEAR(CDDM_vert_at(result, 1)->co[2], 0.0f, 1e-6f);  /* weight 1, inverted: none */
  release(result);
  release(dm);
  QKE_modifier_destroy(&smd->modifier);
  QVI_list_free_links(&ob_.defbase);
}
