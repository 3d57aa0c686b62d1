/* Build: the share of faces, edges or vertices shown at a frame. */
#include "mod_fixture.h"

#include "scene_types.h"

#include <memory>

class BuildTest : public ModifierTest
{
protected:
  std::unique_ptr<Scene> scene_ = std::make_unique<Scene>();

  DerivedMesh *build_at(BuildModifierData *bmd, DerivedMesh *dm, int frame)
  {
    scene_->r.framelen = 1.0f;
    scene_->r.cfra = frame;
    bmd->modifier.scene = scene_.get();
    return apply(&bmd->modifier, dm);
  }
};

TEST_F(BuildTest, ShareOfTheCube)
{
  const struct {
    float start, length;
    int frame;
    Counts expected;
  } cases[] = {
      {1, 100, 10, {2, 1, 0}},   /* f 0.1: no face due, one edge with its vertices */
      {1, 100, 0, {0, 0, 0}},    /* frame start - 1 */
      {1, 100, -5, {0, 0, 0}},   /* before it */
      {1, 100, 101, {8, 12, 6}}, /* f 1 */
      {1, 100, 60, {8, 12, 3}},  /* three faces use every vertex: every edge */
      {1, 0, 5, {8, 12, 6}},     /* zero length: whole mesh after the start */
      {1, 0, 0, {0, 0, 0}},      /* and nothing at it */
      {1, -4, 5, {8, 12, 6}},
      {1, -4, -2, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    BuildModifierData *bmd = create<BuildModifierData>(MODIFIER_TYPE_BUILD);
    bmd->start = c.start;
    bmd->length = c.length;
    DerivedMesh *dm = make_cube();
    DerivedMesh *result = build_at(bmd, dm, c.frame);
    ASSERT_NE(result, dm);
    EXPECT_EQ(counts(result), c.expected) << "frame " << c.frame << " length " << c.length;
    release(result);
    release(dm);
    QKE_modifier_destroy(&bmd->modifier);
  }
}

TEST_F(BuildTest, VerticesOnlyAndNumberingByFirstUse)
{
  BuildModifierData *bmd = create<BuildModifierData>(MODIFIER_TYPE_BUILD);
  bmd->length = 10.0f;
  DerivedMesh *points = make_dm({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {});
  DerivedMesh *result = build_at(bmd, points, 5); /* f 0.5 */
  EXPECT_EQ(counts(result), (Counts{2, 0, 0}));
  EXPECT_FLOAT_EQ(CDDM_vert_at(result, 1)->co[0], 1.0f);
  release(result);
  release(points);

  DerivedMesh *cube = make_cube();
  result = build_at(bmd, cube, 2); /* f 0.2: face 0 (1, 0, 3, 2) */
  ASSERT_EQ(counts(result).faces, 1);
  EXPECT_FLOAT_EQ(CDDM_vert_at(result, 0)->co[0], 1.0f); /* input vertex 1 came first */
  release(result);
  release(cube);
  QKE_modifier_destroy(&bmd->modifier);
}

TEST_F(BuildTest, ShuffledFacesStayShownAsTheShareGrows)
{
  BuildModifierData *bmd = create<BuildModifierData>(MODIFIER_TYPE_BUILD);
  bmd->randomize = 1;
  bmd->seed = 7;
  bmd->length = 6.0f;
  DerivedMesh *cube = make_cube();
  std::set<std::array<int, 3>> previous;
  for (int frame = 1; frame <= 6; frame++) {
    DerivedMesh *result = build_at(bmd, cube, frame);
    std::set<std::array<int, 3>> shown;
    for (int i = 0; i < result->faceCount(result); i++) {
      /* A face is told by its corner positions' sum, which the renumbering keeps. */
      const MFace *mf = CDDM_face_at(result, i);
      float sum[3] = {0, 0, 0};
      for (int v : {mf->v1, mf->v2, mf->v3, mf->v4}) {
        for (int a = 0; a < 3; a++) {
          sum[a] += CDDM_vert_at(result, v)->co[a];
        }
      }
      shown.insert({int(sum[0]), int(sum[1]), int(sum[2])});
    }
    EXPECT_EQ(int(shown.size()), frame);
    for (const auto &face : previous) {
      EXPECT_TRUE(shown.count(face)) << "frame " << frame;
    }
    previous = shown;
    release(result);
  }
  release(cube);
  QKE_modifier_destroy(&bmd->modifier);
}
