#include "BOP_Merge.h"
#include "boolop_test_mesh.h"

#include <gtest/gtest.h>

namespace {

/* A vertex v added on the side a-b of the triangle a b c: its faces around v given as
 * (corners, source). */
struct FanFixture : TestMesh {
  BOP_Index a = v(0, 0, 0), b = v(2, 0, 0), c = v(1, 2, 0), d = v(1, -2, 0), c1 = v(0.5, 1, 0),
            c2 = v(1.5, 1, 0);
  BOP_Index first = BOP_Index(mesh.vertexCount());
  BOP_Index mid = v(1, 0, 0);
  void face(BOP_Index x, BOP_Index y, BOP_Index z, int source) { tri(A, x, y, z, source); }
};

}  // namespace

TEST(BOPOldMerge, OnlyPairsAroundAStraightRunAreMerged)
{
  {
    FanFixture m;
    m.face(m.a, m.mid, m.c, 0);
    m.face(m.mid, m.b, m.c, 0);
    BOP_OldMerge(m.mesh).run(m.first);
    EXPECT_EQ(m.mesh.getVertex(m.mid)->tag, DISCARDED);
    const auto live = m.live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_TRUE(live[0]->containsVertex(m.a) && live[0]->containsVertex(m.b) &&
                live[0]->containsVertex(m.c));
    EXPECT_GT(m.area(live[0]), 0.0);
  }
  {
    /* a group of three around the added vertex is never merged */
    FanFixture m;
    m.face(m.a, m.mid, m.c1, 0);
    m.face(m.mid, m.c2, m.c1, 0);
    m.face(m.mid, m.b, m.c2, 0);
    BOP_OldMerge(m.mesh).mergeFaces();
    EXPECT_NE(m.mesh.getVertex(m.mid)->tag, DISCARDED);
    EXPECT_EQ(m.live().size(), 3u);
  }
}

TEST(BOPOldMerge, TwoTrianglesOfOneSourceMakingAConvexQuadBecomeOne)
{
  TestMesh m;
  const BOP_Index a = m.v(0, 0, 0), b = m.v(2, 0, 0), c = m.v(2, 2, 0), d = m.v(0, 2, 0);
  m.tri(m.A, a, b, c, 4);
  m.tri(m.A, a, c, d, 4);
  m.tri(m.A, a, d, m.v(-1, 1, 0), 5); /* another source: left alone */
  EXPECT_TRUE(BOP_OldMerge(m.mesh).createQuads());
  const auto live = m.live();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0]->getSourceFace(), 5);
  EXPECT_EQ(live[1]->size(), 4u);
  EXPECT_NEAR(m.area(live[1]), 4.0, 1e-12);
}

TEST(BOPNewMerge, SeamVerticesCollapseUnlessThreeSourcesMeet)
{
  {
    FanFixture m;
    m.face(m.a, m.mid, m.c, 0);
    m.face(m.mid, m.b, m.c, 0);
    m.face(m.b, m.mid, m.d, 1);
    m.face(m.mid, m.a, m.d, 1);
    BOP_NewMerge(m.mesh).run(m.first);
    EXPECT_EQ(m.mesh.getVertex(m.mid)->tag, DISCARDED);
    const auto live = m.live();
    ASSERT_EQ(live.size(), 2u);
    for (const BOP_Face *f : live) {
      EXPECT_FALSE(f->containsVertex(m.mid));
      EXPECT_NEAR(m.area(f), 2.0, 1e-12);
    }
  }
  {
    FanFixture m;
    m.face(m.a, m.mid, m.c, 0);
    m.face(m.mid, m.b, m.c, 1);
    m.face(m.b, m.mid, m.d, 2);
    m.face(m.mid, m.a, m.d, 2);
    BOP_NewMerge(m.mesh).run(m.first);
    EXPECT_NE(m.mesh.getVertex(m.mid)->tag, DISCARDED);
    EXPECT_EQ(m.live().size(), 4u);
  }
}

/* Faces the cleanup takes out of the edge lists still reach the result; a vertex of theirs
 * that moved would leave them overlapping its new faces. */
TEST(BOPNewMerge, CornersOfCoplanarMatchesAndDegenerateFacesStay)
{
  for (BOP_TAG tag : {COPLANAR_MATCH, DEGENERATE}) {
    FanFixture m;
    m.face(m.a, m.mid, m.c, 0);
    m.face(m.mid, m.b, m.c, 0);
    m.face(m.b, m.mid, m.d, 1);
    m.face(m.mid, m.a, m.d, 1);
    m.A[1]->setTag(tag);
    BOP_NewMerge(m.mesh).run(m.first);
    EXPECT_NE(m.mesh.getVertex(m.mid)->tag, DISCARDED) << tag;
    double area = 0.0;
    for (const BOP_Face *f : m.live()) {
      area += m.area(f);
    }
    EXPECT_NEAR(area, 4.0, 1e-12) << tag;
  }
}

TEST(BOPNewMerge, TriangleSharingTwoSidesWithAQuadAbsorbsIt)
{
  TestMesh m;
  /* quad a b x d and triangle x b d... sharing sides b-x and x-d around x */
  const BOP_Index a = m.v(0, 0, 0), b = m.v(2, 0, 0), d = m.v(0, 2, 0);
  const BOP_Index x = m.v(0.5, 0.5, 0);
  m.tri(m.A, x, b, d, 3);
  BOP_Face *q = new BOP_Face4(x, d, a, b, BOP_Plane(0, 0, 1, 0), 3);
  m.mesh.addFace(q);
  BOP_NewMerge merge(m.mesh);
  merge.cleanup();
  EXPECT_TRUE(merge.createQuads());
  const auto live = m.live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]->size(), 3u);
  EXPECT_FALSE(live[0]->containsVertex(x));
  EXPECT_NEAR(m.area(live[0]), 2.0, 1e-12);
  EXPECT_TRUE(m.mesh.getVertex(x)->edges.empty());
}
