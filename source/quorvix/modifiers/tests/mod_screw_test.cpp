/* Screw: ring counts, closed and open sweeps, offsets and the profile ordering. */
#include "mod_fixture.h"

#include <cmath>
#include <string>

using ScrewTest = ModifierTest;

// The profile is one edge with two vertices. A closed sweep of n steps has n rings: 2n vertices, n
// + 2n edges and n faces, so 4 steps give 8, 12, 4. An open sweep has one ring more: 16 steps give
// 17 rings, 34 vertices, 17 + 32 = 49 edges and 16 faces.
TEST_F(ScrewTest, Counts)
{
  const struct {
    const char *name;
    int steps;
    float angle;
    int iter;
    float offset;
    Counts expected;
  } cases[] = {
      {"4 closed steps", 4, 6.2831855f, 1, 0, {8, 12, 4}},
      {"defaults", 16, 6.2831855f, 1, 0, {32, 48, 16}},
      {"half turn", 16, 3.1415927f, 1, 0, {34, 49, 16}},
      {"steps 0", 0, 6.2831855f, 1, 0, {4, 6, 2}},
      {"steps 1 open", 1, 3.0f, 1, 0, {4, 4, 1}},
      {"tiny offset is closed", 4, 6.2831855f, 1, 1.0e-5f, {8, 12, 4}},
      {"iter 2 with offset", 4, 6.2831855f, 2, 1.0f, {18, 25, 8}},
  };
  for (const auto &c : cases) {
    ScrewModifierData *ltmd = create<ScrewModifierData>(MODIFIER_TYPE_SCREW);
    ltmd->steps = c.steps;
    ltmd->angle = c.angle;
    ltmd->iter = c.iter;
    ltmd->screw_ofs = c.offset;
    DerivedMesh *dm = make_dm({{1, 0, 0}, {1, 0, 1}}, {}, {{0, 1}});
    DerivedMesh *result = apply(&ltmd->modifier, dm);
    ASSERT_NE(result, dm) << c.name;
    EXPECT_EQ(counts(result), c.expected) << c.name;
    if (c.iter == 2) {
      // Index 17 is the second profile vertex in the last ring, 8 * 2 + 1.
      EXPECT_FLOAT_EQ(CDDM_vert_at(result, 17)->co[2], 3.0f); /* 1 + the whole offset 2 */
    }
    release(result);
    release(dm);
    QKE_modifier_destroy(&ltmd->modifier);
  }
}

TEST_F(ScrewTest, EmptyInputAndLooseVertices)
{
  ScrewModifierData *ltmd = create<ScrewModifierData>(MODIFIER_TYPE_SCREW);
  ltmd->steps = 4;
  DerivedMesh *empty = make_dm({}, {});
  DerivedMesh *result = apply(&ltmd->modifier, empty);
  EXPECT_EQ(counts(result), (Counts{0, 0, 0}));
  release(result);
  release(empty);
  DerivedMesh *point = make_dm({{1, 0, 0}}, {});
  result = apply(&ltmd->modifier, point);
  // A loose vertex sweeps a closed ring of 4 vertices and 4 edges. Faces come only from profile
  // edges, so there are none.
  EXPECT_EQ(counts(result), (Counts{4, 4, 0}));
  release(result);
  release(point);
  QKE_modifier_destroy(&ltmd->modifier);
}

// A zero in v4 marks a triangle, so a quad that uses vertex 0 must be rotated until that index is
// in v1 or v2. Storing the edge as 1, 0 changes the corner order and puts vertex 0 where the
// rotation is needed.
TEST_F(ScrewTest, FaceWithVertexZeroLateIsRotated)
{
  ScrewModifierData *ltmd = create<ScrewModifierData>(MODIFIER_TYPE_SCREW);
  ltmd->steps = 4;
  DerivedMesh *dm = make_dm({{1, 0, 0}, {1, 0, 1}}, {}, {{1, 0}});
  DerivedMesh *result = apply(&ltmd->modifier, dm);
  for (int i = 0; i < result->faceCount(result); i++) {
    const MFace *mf = CDDM_face_at(result, i);
    EXPECT_NE(mf->v3, 0);
    EXPECT_NE(mf->v4, 0);
    EXPECT_EQ(mf->flag & ME_FACE_SMOOTH, ME_FACE_SMOOTH);
  }
  release(result);
  release(dm);
  QKE_modifier_destroy(&ltmd->modifier);
}

TEST_F(ScrewTest, NormalCalculationWithAJunctionFarthest)
{
  /* Vertex 3, the farthest from the axis, has three edges: its chain takes direction 0. */
  ScrewModifierData *ltmd = create<ScrewModifierData>(MODIFIER_TYPE_SCREW);
  ltmd->steps = 4;
  ltmd->flag = MOD_SCREW_NORMAL_CALC;
  DerivedMesh *dm = make_dm({{1, 0, 0}, {1, 0, 1}, {1, 0, -1}, {3, 0, 0}}, {},
                            {{0, 3}, {1, 3}, {2, 3}});
  DerivedMesh *result = apply(&ltmd->modifier, dm);
  ASSERT_NE(result, dm);
  // Four closed rings of 4 vertices and 3 edges: 16 vertices, 4 * 3 + 4 * 4 = 28 edges and 4 * 3 =
  // 12 faces. The junction must not lose or repeat an edge.
  EXPECT_EQ(counts(result), (Counts{16, 28, 12}));
  release(result);
  release(dm);
  QKE_modifier_destroy(&ltmd->modifier);
}

TEST_F(ScrewTest, NormalCalculationOrdersAChain)
{
  /* A chain stored against its order: with the calculation every strip faces outwards, the
   * same as the chain stored in order. */
  for (bool reversed : {false, true}) {
    ScrewModifierData *ltmd = create<ScrewModifierData>(MODIFIER_TYPE_SCREW);
    ltmd->steps = 8;
    ltmd->flag = MOD_SCREW_NORMAL_CALC;
    std::vector<std::array<int, 2>> edges = {{0, 1}, {1, 2}};
    if (reversed) {
      edges = {{1, 0}, {2, 1}};
    }
    DerivedMesh *dm = make_dm({{1, 0, 0}, {2, 0, 0.5f}, {1, 0, 1}}, {}, edges);
    DerivedMesh *result = apply(&ltmd->modifier, dm);
    // Two profile edges times 8 steps.
    ASSERT_EQ(result->faceCount(result), 16);
    const MFace *mf = CDDM_face_at(result, 0);
    float no[3];
    QVI_v3_quad_normal(no, CDDM_vert_at(result, mf->v1)->co, CDDM_vert_at(result, mf->v2)->co,
                       CDDM_vert_at(result, mf->v3)->co, CDDM_vert_at(result, mf->v4)->co);
    // Vertex 1 of the first ring, at x = 2, is the profile point farthest from the axis, so
    // outwards means a positive x.
    const MVert *first = CDDM_vert_at(result, 1);
    EXPECT_GT(first->no[0], 0) << reversed; /* the profile normal points away from the axis */
    // Static, so that the value from the first pass is still there in the second. The loop has to
    // run the chain in stored order first, since that pass sets the reference.
    static float reference = 0;
    if (!reversed) {
      reference = no[0];
    } else {
      // Only the sign is compared: it tells which way the face looks, whichever corner it starts
      // from.
      EXPECT_EQ(std::signbit(no[0]), std::signbit(reference));
    }
    release(result);
    release(dm);
    QKE_modifier_destroy(&ltmd->modifier);
  }
}

TEST_F(ScrewTest, ResultBeyond32BitsKeepsTheInput)
{
  ScrewModifierData *ltmd = create<ScrewModifierData>(MODIFIER_TYPE_SCREW);
  // 2^30 steps times 8 iterations is 2^33, and two vertices per ring double that. In 32 bits the
  // step product would wrap to 0, so the size has to be judged in a wider type before anything is
  // allocated.
  ltmd->steps = 1 << 30;
  ltmd->iter = 8;
  DerivedMesh *dm = make_dm({{1, 0, 0}, {1, 0, 1}}, {}, {{0, 1}});
  // The refusal returns the input pointer itself, so only dm is released below, and the reason is
  // left in the modifier's error text.
  EXPECT_EQ(apply(&ltmd->modifier, dm), dm);
  ASSERT_NE(ltmd->modifier.error, nullptr);
  EXPECT_NE(std::string(ltmd->modifier.error).find("too large"), std::string::npos);
  release(dm);
  QKE_modifier_destroy(&ltmd->modifier);
}
