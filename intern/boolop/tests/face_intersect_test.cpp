#include "BOP_Intersect.h"
#include "BOP_MathUtils.h"
#include "boolop_test_mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

TEST(BOPIntersect, SegmentOfATriangleByAPlane)
{
  TestMesh m;
  const BOP_Plane z0(0, 0, 1, 0);
  struct Case {
    double z1, z2, z3;
    int config1, config2;
  };
  const Case cases[] = {
      {1, 1, 1, 0, 0},   {0, 0, 0, 0, 0},   {-1, 1, 1, 11, 13}, {0, 1, -1, 1, 12},
      {0, 0, 1, 1, 2},   {1, 0, 1, 2, 0},   {1, -1, 0, 11, 3},  {1, 1, -1, 12, 13},
      {1, 1, 0, 3, 0},   {0, 1, 0, 1, 3},
  };
  for (const Case &c : cases) {
    const BOP_Index a = m.v(0, 0, c.z1), b = m.v(1, 0, c.z2), d = m.v(0, 1, c.z3);
    const BOP_Face3 f(a, b, d, BOP_Plane(), 0);
    const BOP_Segment s = BOP_faceSegment(z0, m.mesh, &f);
    EXPECT_EQ(s.config1, c.config1) << c.z1 << " " << c.z2 << " " << c.z3;
    EXPECT_EQ(s.config2, c.config2) << c.z1 << " " << c.z2 << " " << c.z3;
  }
}

TEST(BOPIntersect, CombinedAndOrderedConfigurations)
{
  struct Case {
    int c1, c2, combined;
  };
  const Case cases[] = {{0, 12, 12}, {1, 2, 11}, {3, 2, 12}, {1, 3, 13}, {2, 12, 12},
                        {1, 12, 20}, {13, 13, 13}, {11, 12, 20}, {20, 3, 20}};
  for (const Case &c : cases) {
    BOP_Segment s;
    s.config1 = c.c1;
    s.config2 = c.c2;
    s.vertex1 = 7;
    s.vertex2 = 8;
    EXPECT_EQ(s.combined(), c.combined) << c.c1 << " " << c.c2;
    s.order();
    EXPECT_GE(s.config1, s.config2);
    EXPECT_EQ(s.vertex1, c.c1 >= c.c2 ? 7u : 8u);
  }
}

TEST(BOPIntersect, CoincidentCornersOfAAndBBecomeAsVertex)
{
  TestMesh m;
  const BOP_Index a0 = m.v(0, 0, 0), a1 = m.v(2, 0, 0), a2 = m.v(0, 2, 0);
  BOP_Face *fa = m.tri(m.A, a0, a1, a2, 0);
  /* B stands in y = 0 on A's corner a0, crossing A's plane inside A's first side */
  const BOP_Index b0 = m.v(0, 0, 0), b1 = m.v(1, 0, 1), b2 = m.v(1, 0, -1);
  BOP_Face *fb = m.tri(m.B, b0, b1, b2, 10);
  BOP_intersectNonCoplanarFaces(m.mesh, m.A, m.B, fa, fb);
  EXPECT_EQ(m.mesh.getVertex(b0)->tag, DISCARDED);
  EXPECT_EQ(fa->getTag(), DISCARDED);
  EXPECT_EQ(fb->getTag(), DISCARDED);
  BOP_Index cut = 0;
  bool found = false;
  for (BOP_Index i = 0; i < m.mesh.vertexCount(); i++) {
    if (m.p(i).distance(MT_Point3(1, 0, 0)) < 1e-12) {
      cut = i;
      found = true;
    }
  }
  ASSERT_TRUE(found);
  int bPieces = 0, withCut = 0;
  for (const BOP_Face *f : m.live()) {
    EXPECT_FALSE(f->containsVertex(b0));
    withCut += f->containsVertex(cut);
    if (f->getSourceFace() == 10) {
      bPieces++;
      EXPECT_TRUE(f->containsVertex(a0) || f->containsVertex(cut));
    }
  }
  EXPECT_EQ(bPieces, 2);
  EXPECT_EQ(withCut, 4);
}

TEST(BOPIntersect, SegmentsThatDoNotOverlapCutNothing)
{
  TestMesh m;
  BOP_Face *fa = m.tri(m.A, m.v(0, 0, 0), m.v(1, 0, 0), m.v(0, 1, 0), 0);
  BOP_Face *fb = m.tri(m.B, m.v(2, 0.25, -1), m.v(3, 0.25, 1), m.v(2, 0.25, 1), 1);
  const size_t vertices = m.mesh.vertexCount();
  BOP_intersectNonCoplanarFaces(m.mesh, m.A, m.B, fa, fb);
  EXPECT_EQ(m.mesh.faceCount(), 2u);
  EXPECT_EQ(m.mesh.vertexCount(), vertices);
  EXPECT_EQ(fa->getTag(), UNCLASSIFIED);
  EXPECT_EQ(fb->getTag(), UNCLASSIFIED);
}

TEST(BOPIntersect, OppositeFacingCoplanarFacesAreNotCut)
{
  TestMesh m;
  m.tri(m.A, m.v(0, 0, 0), m.v(2, 0, 0), m.v(0, 2, 0), 0);
  m.tri(m.B, m.v(0.5, 0.5, 0), m.v(1, -1, 0), m.v(-1, 1, 0), 1);
  BOP_intersectFaces(m.mesh, m.A, m.B);
  BOP_cutCoplanarByB(m.mesh, m.A, m.B);
  EXPECT_EQ(m.mesh.faceCount(), 2u);
  EXPECT_EQ(m.live().size(), 2u);
}

TEST(BOPIntersect, SameFacingCoplanarFacesAreCutAlongEachOther)
{
  TestMesh m;
  BOP_Face *fa = m.tri(m.A, m.v(0, 0, 0), m.v(2, 0, 0), m.v(0, 2, 0), 0);
  BOP_Face *fb = m.tri(m.B, m.v(1, -1, 0), m.v(3, 1, 0), m.v(1, 1, 0), 1);
  const double areaA = m.area(fa), areaB = m.area(fb);
  BOP_intersectFaces(m.mesh, m.A, m.B);
  BOP_cutCoplanarByB(m.mesh, m.A, m.B);
  EXPECT_EQ(fa->getTag(), DISCARDED);
  EXPECT_EQ(fb->getTag(), DISCARDED);
  std::map<int, double> area;
  for (const BOP_Face *f : m.live()) {
    if (f->getTag() != DEGENERATE) {
      area[f->getSourceFace()] += m.area(f);
    }
  }
  EXPECT_NEAR(area[0], areaA, 1e-9);
  EXPECT_NEAR(area[1], areaB, 1e-9);
}

TEST(BOPIntersect, CoveredSameFacingBFacesLeaveAndTheirAFaceIsTagged)
{
  TestMesh m;
  const BOP_Index a0 = m.v(0, 0, 0), a1 = m.v(4, 0, 0), a2 = m.v(0, 4, 0);
  BOP_Face *fa = m.tri(m.A, a0, a1, a2, 0);
  BOP_Face *inside = m.tri(m.B, m.v(1, 1, 0), m.v(2, 1, 0), m.v(1, 2, 0), 1);
  BOP_Face *flipped = m.tri(m.B, a0, a2, a1, 2); /* A's corners, the other way round */
  BOP_Face *apart = m.tri(m.B, m.v(9, 9, 0), m.v(10, 9, 0), m.v(9, 10, 0), 3);
  BOP_removeCoplanarDuplicates(m.mesh, m.A, m.B);
  EXPECT_EQ(inside->getTag(), DISCARDED);
  EXPECT_EQ(flipped->getTag(), UNCLASSIFIED);
  EXPECT_EQ(apart->getTag(), UNCLASSIFIED);
  EXPECT_EQ(m.B, (BOP_Faces{flipped, apart}));
  EXPECT_EQ(fa->getTag(), COPLANAR_MATCH);
}

/* B cut along A's other faces than the one it lies on: no corner strictly inside any A face,
 * yet it lies within A's surface, which its centroid tells. */
TEST(BOPIntersect, BFacesSpanningTwoCoplanarAFacesLeaveByTheirCentroid)
{
  TestMesh m;
  const BOP_Index a0 = m.v(0, 0, 0), a1 = m.v(4, 0, 0), a2 = m.v(4, 4, 0), a3 = m.v(0, 4, 0);
  BOP_Face *lower = m.tri(m.A, a0, a1, a2, 0);
  BOP_Face *upper = m.tri(m.A, a0, a2, a3, 0);
  /* corners on A's sides, one beyond the lower face; centroid (8/3, 2) within it */
  BOP_Face *across = m.tri(m.B, m.v(2, 0, 0), m.v(4, 2, 0), m.v(2, 4, 0), 1);
  /* a corner on A's right side, the rest and the centroid beyond it */
  BOP_Face *mostlyOut = m.tri(m.B, m.v(3, -1, 0), m.v(5, -1, 0), m.v(4, 1, 0), 2);
  BOP_removeCoplanarDuplicates(m.mesh, m.A, m.B);
  EXPECT_EQ(across->getTag(), DISCARDED);
  EXPECT_EQ(lower->getTag(), COPLANAR_MATCH);
  EXPECT_EQ(upper->getTag(), UNCLASSIFIED);
  EXPECT_EQ(mostlyOut->getTag(), UNCLASSIFIED);
  EXPECT_EQ(m.B, (BOP_Faces{mostlyOut}));
}

/* Two overlapping boxes cut along each other: each source face stays covered exactly, by
 * pieces facing its way, and no live corner sits inside another live face's side. */
TEST(BOPIntersect, OverlappingBoxesAreCutWithoutGapsOrTJunctions)
{
  TestMesh m;
  m.box(m.A, MT_Point3(0, 0, 0), MT_Point3(1, 1, 1), 0);
  m.box(m.B, MT_Point3(0.5, 0.3, 0.2), MT_Point3(1.6, 1.4, 1.3), 100);
  std::map<int, double> before;
  for (const BOP_Face *f : m.live()) {
    before[f->getSourceFace()] += m.area(f);
  }
  BOP_intersectFaces(m.mesh, m.A, m.B);
  std::map<int, double> after;
  const std::vector<BOP_Face *> live = m.live();
  EXPECT_GT(live.size(), 24u);
  for (const BOP_Face *f : live) {
    after[f->getSourceFace()] += m.area(f);
    if (f->getTag() != DEGENERATE) {
      EXPECT_GT(m.area(f), 0.0);
    }
  }
  for (const auto &[source, area] : before) {
    EXPECT_NEAR(after[source], area, 1e-9) << "source " << source;
  }
  for (const BOP_Face *f : live) {
    for (unsigned int k = 0; k < 3; k++) {
      const BOP_Index s = f->getVertex(k), e = f->getVertex((k + 1) % 3);
      for (const BOP_Face *g : live) {
        for (unsigned int j = 0; j < 3; j++) {
          const BOP_Index x = g->getVertex(j);
          if (x != s && x != e) {
            EXPECT_FALSE(BOP_between(m.p(x), m.p(s), m.p(e)))
                << "corner " << x << " inside side " << s << "-" << e;
          }
        }
      }
    }
  }
}

/* A's square in two triangles, both in their list: B is cut where it leaves the square, never
 * along the diagonal the two share, which bounds nothing B could leave. */
TEST(BOPIntersect, SameFacingCoplanarCutsFollowOnlyTheOuterSidesOfARegion)
{
  TestMesh m;
  const BOP_Index a0 = m.v(0, 0, 0), a1 = m.v(4, 0, 0), a2 = m.v(4, 4, 0), a3 = m.v(0, 4, 0);
  m.tri(m.A, a0, a1, a2, 0)->setList(&m.A);
  m.tri(m.A, a0, a2, a3, 0)->setList(&m.A);
  /* across the diagonal, within the square */
  BOP_Face *within = m.tri(m.B, m.v(1, 0.5, 0), m.v(3.5, 1, 0), m.v(1, 3, 0), 1);
  /* across the diagonal, and out through the right side */
  BOP_Face *out = m.tri(m.B, m.v(1.5, 1, 0), m.v(5, 1.5, 0), m.v(1.5, 2.5, 0), 2);
  for (BOP_Face *f : m.B) {
    f->setList(&m.B);
  }
  const double areaOut = m.area(out);
  EXPECT_TRUE(BOP_intersectFaces(m.mesh, m.A, m.B));
  EXPECT_NE(within->getTag(), DISCARDED);
  EXPECT_EQ(out->getTag(), DISCARDED);
  double area = 0.0;
  for (const BOP_Face *f : m.live()) {
    if (f->getSourceFace() != 2) {
      continue;
    }
    area += m.area(f);
    int left = 0, right = 0;
    for (unsigned int k = 0; k < 3; k++) {
      const double x = m.p(f->getVertex(k)).x();
      left += BOP_comp(x, 4.0) < 0;
      right += BOP_comp(x, 4.0) > 0;
    }
    EXPECT_FALSE(left && right) << "a piece across the square's side";
  }
  EXPECT_NEAR(area, areaOut, 1e-9);
}

/* Past the face limit both cutting loops stop and say so, having made no more than one
 * pair's pieces beyond it; without one they run to the end. */
TEST(BOPIntersect, CuttingStopsPastTheFaceLimit)
{
  auto overlapping = [](TestMesh &m) {
    m.box(m.A, MT_Point3(0, 0, 0), MT_Point3(1, 1, 1), 0);
    m.box(m.B, MT_Point3(0.5, 0.3, 0.2), MT_Point3(1.6, 1.4, 1.3), 100);
  };
  auto coplanar = [](TestMesh &m) {
    m.tri(m.A, m.v(0, 0, 0), m.v(2, 0, 0), m.v(0, 2, 0), 0);
    m.tri(m.B, m.v(1, -1, 0), m.v(3, 1, 0), m.v(1, 1, 0), 1);
  };
  struct Case {
    const char *name;
    void (*make)(TestMesh &);
    bool (*cut)(BOP_Mesh &, BOP_Faces &, BOP_Faces &, size_t);
  };
  const Case cases[] = {
      {"intersect", overlapping, BOP_intersectFaces},
      {"coplanar by B", coplanar, BOP_cutCoplanarByB},
  };
  for (const Case &c : cases) {
    TestMesh bounded, free;
    c.make(bounded);
    c.make(free);
    const size_t before = bounded.mesh.faceCount();
    EXPECT_FALSE(c.cut(bounded.mesh, bounded.A, bounded.B, before)) << c.name;
    EXPECT_GT(bounded.mesh.faceCount(), before) << c.name;
    EXPECT_LE(bounded.mesh.faceCount(), before + 16) << c.name;
    EXPECT_TRUE(c.cut(free.mesh, free.A, free.B, SIZE_MAX)) << c.name;
  }
}
