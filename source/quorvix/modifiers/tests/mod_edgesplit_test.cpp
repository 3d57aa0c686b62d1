/* Edge split: which edges are sharp and what the split leaves. */
#include "mod_fixture.h"

using EdgeSplitTest = ModifierTest;

// Applies edge split to small meshes and judges it mainly by vertex, edge and face counts, since a
// split edge shows up as extra vertices and edges while the faces stay the same in number.
// Sharpness comes from the fold angle, from a flag on the edge, or from both, as the modifier's
// flags choose. With either source enabled the result is a new mesh, to be released apart from the
// input; with neither, the input itself comes back.
TEST_F(EdgeSplitTest, Cases)
{
  const std::vector<Co> two_quads = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                     {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
  // Two joined quads have 6 vertices and 7 edges; splitting the shared edge doubles it and both
  // its ends, giving 8 and 8. Three triangles on one edge come apart completely, 9 and 9, even at
  // 180 degrees. The bow-tie shares only vertex 0, which is doubled although no edge is shared, so
  // 5 vertices become 6.
  const struct {
    const char *name;
    int flags;
    float angle;
    std::vector<Co> cos;
    std::vector<Face> faces;
    Counts expected;
  } cases[] = {
      {"coplanar quads", 6, 30, two_quads, {{0, 1, 4, 3}, {1, 2, 5, 4}}, {6, 7, 2}},
      {"quads folded at a right angle",
       MOD_EDGESPLIT_FROMANGLE,
       30,
       {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}},
       {{0, 1, 4, 3}, {1, 2, 5, 4}},
       {8, 8, 2}},
      {"folded quads, by sharp flag, none set", MOD_EDGESPLIT_FROMFLAG, 30,
       {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}},
       {{0, 1, 4, 3}, {1, 2, 5, 4}}, {6, 7, 2}},
      {"three faces on one edge, 180 degrees",
       MOD_EDGESPLIT_FROMANGLE,
       180,
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
       {{0, 1, 2, 0}, {1, 0, 3, 0}, {0, 1, 4, 0}},
       {9, 9, 3}},
      {"bow-tie",
       6,
       30,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}},
       {{0, 1, 2, 0}, {0, 3, 4, 0}},
       {6, 6, 2}},
  };
  for (const auto &c : cases) {
    EdgeSplitModifierData *emd = create<EdgeSplitModifierData>(MODIFIER_TYPE_EDGESPLIT);
    emd->flags = c.flags;
    emd->split_angle = c.angle;
    DerivedMesh *dm = make_dm(c.cos, c.faces);
    DerivedMesh *result = apply(&emd->modifier, dm);
    // This holds for the coplanar quads too: an enabled modifier builds a new mesh even when no
    // edge is sharp.
    ASSERT_NE(result, dm) << c.name;
    EXPECT_EQ(counts(result), c.expected) << c.name;
    release(result);
    release(dm);
    QKE_modifier_destroy(&emd->modifier);
  }
}

TEST_F(EdgeSplitTest, DefaultCubeSplitsEveryEdge)
{
  EdgeSplitModifierData *emd = create<EdgeSplitModifierData>(MODIFIER_TYPE_EDGESPLIT);
  EXPECT_EQ(emd->flags, 6);
  EXPECT_FLOAT_EQ(emd->split_angle, 30.0f);
  DerivedMesh *cube = make_cube();
  DerivedMesh *result = apply(&emd->modifier, cube);
  // Cube faces meet at 90 degrees, above the default 30, so each of the 6 faces ends with 4
  // vertices and 4 edges of its own.
  EXPECT_EQ(counts(result), (Counts{24, 24, 6}));
  /* Every face has four vertices of its own. */
  std::set<int> used;
  for (int i = 0; i < 6; i++) {
    const MFace *mf = CDDM_face_at(result, i);
    for (int v : {mf->v1, mf->v2, mf->v3, mf->v4}) {
      // The insert fails for a vertex already seen, which catches corners shared between faces
      // that the totals alone would not.
      EXPECT_TRUE(used.insert(v).second) << v;
    }
  }
  release(result);

  emd->flags = MOD_EDGESPLIT_FROMANGLE;
  // No fold between two faces exceeds 180 degrees, so this limit leaves the cube whole.
  emd->split_angle = 180.0f;
  result = apply(&emd->modifier, cube);
  EXPECT_EQ(counts(result), (Counts{8, 12, 6}));
  release(result);

  emd->flags = 0;
  EXPECT_EQ(apply(&emd->modifier, cube), cube);
  release(cube);
  QKE_modifier_destroy(&emd->modifier);
}

TEST_F(EdgeSplitTest, SharpFlagAlone)
{
  EdgeSplitModifierData *emd = create<EdgeSplitModifierData>(MODIFIER_TYPE_EDGESPLIT);
  emd->flags = MOD_EDGESPLIT_FROMFLAG;
  DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                            {{0, 1, 4, 3}, {1, 2, 5, 4}});
  for (int i = 0; i < dm->edgeCount(dm); i++) {
    MEdge *me = CDDM_edge_at(dm, i);
    // The edge may be stored with either end first, so both orders are matched. 1-4 is the side
    // the two quads share.
    if (std::min(me->v1, me->v2) == 1 && std::max(me->v1, me->v2) == 4) {
      me->flag |= 0x200;
    }
  }
  DerivedMesh *result = apply(&emd->modifier, dm);
  EXPECT_EQ(counts(result), (Counts{8, 8, 2}));
  release(result);
  release(dm);
  QKE_modifier_destroy(&emd->modifier);
}

TEST_F(EdgeSplitTest, FaceSideWithoutEdgeLeavesThatFaceUnsplit)
{
  /* Two triangles folded at a right angle along 0-1; the second lacks its side 2-0... */
  EdgeSplitModifierData *emd = create<EdgeSplitModifierData>(MODIFIER_TYPE_EDGESPLIT);
  // The explicit edge list leaves out 3-1, the side from the second face's last corner back to its
  // first.
  DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                            {{0, 1, 2, 0}, {1, 0, 3, 0}},
                            {{0, 1}, {1, 2}, {2, 0}, {0, 3}});
  DerivedMesh *result = apply(&emd->modifier, dm);
  ASSERT_NE(result, dm);
  EXPECT_EQ(result->faceCount(result), 2);
  const MFace *second = CDDM_face_at(result, 1);
  // The face without a full set of edges must keep its original corners, even though its fold
  // along 0-1 is sharp by angle.
  EXPECT_EQ((std::array<int, 3>{second->v1, second->v2, second->v3}),
            (std::array<int, 3>{1, 0, 3}));
  for (int i = 0; i < result->faceCount(result); i++) {
    const MFace *mf = CDDM_face_at(result, i);
    for (int v : {mf->v1, mf->v2, mf->v3}) {
      // Splitting renumbers corners, so each index is checked against the new vertex count.
      EXPECT_LT(v, result->vertCount(result));
    }
  }
  release(result);
  release(dm);
  QKE_modifier_destroy(&emd->modifier);
}
