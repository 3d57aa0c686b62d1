#include "BOP_Split.h"
#include "boolop_test_mesh.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

/* Triangle 0 1 2 with a neighbour 1 0 3 across its first side. */
struct SplitFixture : TestMesh {
  BOP_Index a, b, c, d;
  BOP_Face *face, *across;
  SplitFixture()
  {
    a = v(0, 0, 0);
    b = v(4, 0, 0);
    c = v(0, 4, 0);
    d = v(2, -3, 0);
    face = tri(A, a, b, c, 0);
    across = tri(A, b, a, d, 1);
  }
  std::vector<BOP_Index> corners(const BOP_Face *f) const
  {
    std::vector<BOP_Index> r;
    for (unsigned int k = 0; k < f->size(); k++) {
      r.push_back(f->getVertex(k));
    }
    return r;
  }
  std::vector<BOP_Face *> pieces(int source) const
  {
    std::vector<BOP_Face *> r;
    for (BOP_Face *f : live()) {
      if (f->getSourceFace() == source) {
        r.push_back(f);
      }
    }
    return r;
  }
};

}  // namespace

TEST(BOPSplit, EveryKindCoversItsParentWithSameFacingPieces)
{
  struct Case {
    const char *name;
    size_t pieces;
    std::function<void(SplitFixture &)> split;
  };
  const Case cases[] = {
      {"on side 2", 2,
       [](SplitFixture &m) { BOP_splitOnEdge(m.mesh, m.A, m.face, m.v(2, 2, 0), 2); }},
      {"inside", 3, [](SplitFixture &m) { BOP_splitInside(m.mesh, m.A, m.face, m.v(1, 1, 0)); }},
      {"two sides 3 and 2", 3,
       [](SplitFixture &m) {
         BOP_splitTwoEdges(m.mesh, m.A, m.face, m.v(0, 1, 0), 3, m.v(3, 1, 0), 2);
       }},
      {"same side", 3,
       [](SplitFixture &m) {
         BOP_splitSameEdge(m.mesh, m.A, m.face, m.v(0, 3, 0), m.v(0, 1, 0), 3);
       }},
      {"inside and side", 4,
       [](SplitFixture &m) {
         BOP_splitInsideEdge(m.mesh, m.A, m.face, m.v(1, 1, 0), m.v(2, 2, 0), 2);
       }},
      {"two inside", 5,
       [](SplitFixture &m) {
         BOP_splitTwoInside(m.mesh, m.A, m.face, m.v(0.5, 1, 0), m.v(2, 0.5, 0));
       }},
  };
  for (const Case &c : cases) {
    SplitFixture m;
    const double whole = m.area(m.face);
    c.split(m);
    EXPECT_EQ(m.face->getTag(), DISCARDED) << c.name;
    EXPECT_EQ(m.face->getBBox(), nullptr) << c.name;
    const std::vector<BOP_Face *> pieces = m.pieces(0);
    EXPECT_EQ(pieces.size(), c.pieces) << c.name;
    double sum = 0.0;
    for (const BOP_Face *f : pieces) {
      EXPECT_GT(m.area(f), 0.0) << c.name;
      EXPECT_EQ(f->getTag(), UNCLASSIFIED) << c.name;
      sum += m.area(f);
    }
    EXPECT_NEAR(sum, whole, 1e-12) << c.name;
  }
}

TEST(BOPSplit, TwoPointsOnASideFanFromTheOppositeCornerNearestFirst)
{
  SplitFixture m;
  const BOP_Index far = m.v(3, 0, 0), near = m.v(1, 0, 0);
  BOP_Segment seg;
  seg.config1 = seg.config2 = 11;
  seg.vertex1 = far;
  seg.vertex2 = near;
  BOP_splitFace(m.mesh, m.A, m.face, seg);
  const std::vector<BOP_Face *> mine = m.pieces(0);
  ASSERT_EQ(mine.size(), 3u);
  EXPECT_EQ(m.corners(mine[0]), (std::vector<BOP_Index>{m.a, near, m.c}));
  EXPECT_EQ(m.corners(mine[1]), (std::vector<BOP_Index>{near, far, m.c}));
  EXPECT_EQ(m.corners(mine[2]), (std::vector<BOP_Index>{far, m.b, m.c}));
  /* the neighbour's side runs b to a, so far is its near point */
  const std::vector<BOP_Face *> theirs = m.pieces(1);
  ASSERT_EQ(theirs.size(), 3u);
  EXPECT_EQ(m.corners(theirs[0]), (std::vector<BOP_Index>{m.b, far, m.d}));
  EXPECT_EQ(m.across->getTag(), DISCARDED);
}

TEST(BOPSplit, SidePointToCornerSplitsBothFacesAtTheNewVertex)
{
  SplitFixture m;
  const BOP_Index p = m.v(2, 0, 0);
  BOP_Segment seg;
  seg.config1 = 11;
  seg.config2 = 3;
  seg.vertex1 = p;
  seg.vertex2 = m.c;
  BOP_splitFace(m.mesh, m.A, m.face, seg);
  const std::vector<BOP_Face *> all = m.live();
  ASSERT_EQ(all.size(), 4u);
  for (const BOP_Face *f : all) {
    EXPECT_TRUE(f->containsVertex(p));
  }
}

TEST(BOPSplit, SegmentsAlongCornersSplitNothing)
{
  SplitFixture m;
  BOP_Segment seg;
  seg.config1 = 2;
  seg.config2 = 1;
  seg.vertex1 = m.b;
  seg.vertex2 = m.a;
  BOP_splitFace(m.mesh, m.A, m.face, seg);
  seg = BOP_Segment();
  BOP_splitFace(m.mesh, m.A, m.face, seg);
  EXPECT_EQ(m.mesh.faceCount(), 2u);
  EXPECT_EQ(m.face->getTag(), UNCLASSIFIED);
}

TEST(BOPSplit, PiecesRepeatingACornerOrAListedFaceAreDropped)
{
  SplitFixture m;
  m.face->setTag(DISCARDED); /* listed faces count whatever their tag */
  /* The listed face's corners the other way round are the other side of a fold, and the
   * same corners of another source face are a layer of their own: both stay, or a folded
   * input's pieces no longer add up to its surface. */
  struct Case {
    BOP_Index a, b, c;
    int source;
    bool added;
  };
  const Case cases[] = {
      {m.a, m.a, m.c, 0, false}, {m.b, m.c, m.a, 0, false}, {m.c, m.b, m.a, 0, true},
      {m.a, m.b, m.c, 7, true},  {m.a, m.d, m.c, 0, true},
  };
  for (const Case &c : cases) {
    const size_t before = m.A.size();
    const bool added = BOP_addPiece(
        m.mesh, m.A, new BOP_Face3(c.a, c.b, c.c, BOP_Plane(), c.source), IN);
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(m.A.size(), before + (c.added ? 1 : 0));
    if (added) {
      EXPECT_EQ(m.A.back()->getTag(), IN);
      EXPECT_EQ(m.mesh.getFace(BOP_Index(m.mesh.faceCount() - 1)), m.A.back());
    }
  }
}

/* A later split of a piece at a corner of its grandparent hands the grandparent back: it
 * comes back once (else its area is lost), and no more, so the splits end. */
TEST(BOPSplit, ARetiredAncestorComesBackOnce)
{
  SplitFixture m;
  const BOP_Index p = m.v(2, 2, 0);
  auto piece_on = [&](BOP_Index x, BOP_Index y, BOP_Index z) -> BOP_Face * {
    for (BOP_Face *f : m.pieces(0)) {
      if (f->containsVertex(x) && f->containsVertex(y) && f->containsVertex(z)) {
        return f;
      }
    }
    return nullptr;
  };
  /* (a, b, c) on its side b-c: (a, b, p) and (a, p, c); then (a, b, p) on b-p at c */
  BOP_splitOnEdge(m.mesh, m.A, m.face, p, 2);
  BOP_Face *child = piece_on(m.a, m.b, p);
  ASSERT_TRUE(child);
  BOP_splitOnEdge(m.mesh, m.A, child, m.c, 2);
  BOP_Face *again = piece_on(m.a, m.b, m.c);
  ASSERT_TRUE(again);
  EXPECT_NE(again, m.face);
  EXPECT_EQ(again->getTag(), UNCLASSIFIED);
  /* the same once more: both earlier copies are retired ancestors now */
  BOP_splitOnEdge(m.mesh, m.A, again, p, 2);
  child = piece_on(m.a, m.b, p);
  ASSERT_TRUE(child);
  BOP_splitOnEdge(m.mesh, m.A, child, m.c, 2);
  EXPECT_FALSE(piece_on(m.a, m.b, m.c));
}

TEST(BOPSplit, QuadDiagonalStaysInsideAConcaveQuad)
{
  TestMesh m;
  /* the corner 3 points in, so only the diagonal 1-3 lies inside */
  const BOP_Index i1 = m.v(0, 0, 0), i2 = m.v(4, 0, 0), i3 = m.v(1, 1, 0), i4 = m.v(0, 4, 0);
  const BOP_Plane up(0, 0, 1, 0);
  const BOP_TrianglePair t = BOP_splitQuad(m.mesh, i1, i2, i3, i4, up, 5);
  EXPECT_TRUE(t.first->containsVertex(i1) && t.first->containsVertex(i3));
  EXPECT_TRUE(t.second->containsVertex(i1) && t.second->containsVertex(i3));
  EXPECT_GT(m.area(t.first), 0.0);
  EXPECT_GT(m.area(t.second), 0.0);
  EXPECT_EQ(t.first->getSourceFace(), 5);
  delete t.first;
  delete t.second;
  const BOP_TrianglePair u = BOP_splitQuad(m.mesh, i2, i3, i4, i1, up, 5);
  EXPECT_TRUE(u.first->containsVertex(i3) && u.first->containsVertex(i1));
  EXPECT_TRUE(u.second->containsVertex(i3) && u.second->containsVertex(i1));
  delete u.first;
  delete u.second;
}
