/* The Boolean modifier's glue to the modeller: world-space input, local-space result. */
#include "mod_fixture.h"

#include "CSG_BooleanOps.h"
#include "MOD_boolean.h"
#include "MOD_modifiertypes.h"
#include "QVI_math_matrix.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using BooleanGlueTest = ModifierTest;

// Mirroring an odd number of axes turns a face's winding round, which the iterator makes up for by
// exchanging two corners. Two negative axes cancel out, and a zero scale counts as not mirrored.
// Only the first face is read, and the 7 given at set-up must come back as its source_face.
TEST_F(BooleanGlueTest, NegativeScaleOnAnOddNumberOfAxesSwapsCornersOneAndThree)
{
  struct Case {
    float sx, sy, sz;
    bool swapped;
  };
  const Case cases[] = {
      {1, 1, 1, false}, {-1, 1, 1, true}, {-1, -2, 1, false}, {-1, -1, -1, true}, {1, 0, 1, false}};
  DerivedMesh *cube = make_cube();
  for (const Case &c : cases) {
    Object ob = {};
    ob.size[0] = c.sx;
    ob.size[1] = c.sy;
    ob.size[2] = c.sz;
    CSG_Iterator it = {};
    boolean_face_iterator_init(&it, &ob, cube, 7);
    ASSERT_NE(it.handle, nullptr);
    EXPECT_EQ(it.count, 6);
    CSG_FaceElement f;
    it.Fill(it.handle, &f);
    EXPECT_EQ(f.vertex_index[0], c.swapped ? 3 : 1) << c.sx << c.sy << c.sz;
    EXPECT_EQ(f.vertex_index[1], 0);
    EXPECT_EQ(f.vertex_index[2], c.swapped ? 1 : 3);
    EXPECT_EQ(f.vertex_index[3], 2);
    EXPECT_EQ(f.vertex_count, 4);
    EXPECT_EQ(f.source_face, 7);
    boolean_iterators_free(nullptr, &it);
    EXPECT_EQ(it.handle, nullptr);
  }
  release(cube);
}

TEST_F(BooleanGlueTest, ResultIsInTheModifiedObjectsSpaceWithMaterialZero)
{
  /* ob at x = 10, the operand's cube at (11, 0.5, 0.25) in the world: no face planes shared */
  Object operand = {};
  QVI_m4_identity(operand.obmat);
  operand.obmat[3][0] = 11.0f;
  operand.obmat[3][1] = 0.5f;
  operand.obmat[3][2] = 0.25f;
  operand.size[0] = operand.size[1] = operand.size[2] = 1.0f;
  ob_.obmat[3][0] = 10.0f;
  ob_.size[0] = ob_.size[1] = ob_.size[2] = 1.0f;
  struct Case {
    int type;
    double volume;
  };
  // Both cubes span -1..1, and relative to ob_ the operand is moved by (1, 0.5, 0.25). The overlap
  // is therefore 1 * 1.5 * 1.75 = 2.625, which makes the union 13.375 and the difference 5.375.
  const double overlap = 1.0 * 1.5 * 1.75;
  const Case cases[] = {{1, overlap}, {2, 16.0 - overlap}, {3, 8.0 - overlap}};
  for (const Case &c : cases) {
    DerivedMesh *a = make_cube();
    DerivedMesh *b = make_cube();
    for (int i = 0; i < 6; i++) {
      // A non-zero material on the input, so that the zeros checked below cannot simply be
      // inherited.
      a->faceArray(a)[i].mat_nr = 3;
    }
    DerivedMesh *r = QKE_boolean_dm_new(b, &operand, a, &ob_, c.type);
    ASSERT_NE(r, nullptr) << c.type;
    EXPECT_NEAR(volume(r), c.volume, 1e-4) << c.type;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    r->minMax(r, lo, hi);
    // The bounds tell what the volumes cannot: a result left in world space would lie around x =
    // 10, and a difference taken the other way round would reach x = 2 with the same volume.
    EXPECT_NEAR(lo[0], c.type == 3 ? -1.0 : (c.type == 1 ? 0.0 : -1.0), 1e-5) << c.type;
    EXPECT_NEAR(hi[0], c.type == 2 ? 2.0 : 1.0, 1e-5) << c.type;
    for (int i = 0; i < r->faceCount(r); i++) {
      EXPECT_EQ(r->faceArray(r)[i].mat_nr, 0);
    }
    EXPECT_GT(r->edgeCount(r), 0);
    release(r);
    release(a);
    release(b);
  }
}

TEST_F(BooleanGlueTest, FailuresGiveNoMeshAndTheMessage)
{
  Object operand = {};
  QVI_m4_identity(operand.obmat);
  DerivedMesh *cube = make_cube();
  DerivedMesh *empty = make_dm({{0, 0, 0}}, {});
  EXPECT_EQ(QKE_boolean_dm_new(empty, &operand, cube, &ob_, 2), nullptr);
  DerivedMesh *bad = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                             {{0, 1, 2, 0}, {0, 1, 3, 0}, {1, 2, 3, 0}, {0, 3, 2, 0}});
  bad->faceArray(bad)[2].v3 = 40; /* names a vertex the mesh does not have */
  // Capturing starts after the call with the empty mesh, so the text compared belongs to the
  // broken index alone.
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_boolean_dm_new(bad, &operand, cube, &ob_, 2), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown internal error in boolean");
  release(bad);
  release(empty);
  release(cube);
}

}  // namespace
