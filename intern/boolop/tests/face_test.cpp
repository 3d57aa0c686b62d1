/*
 * Checks the triangle and quad face types by themselves: the corner indices are plain numbers and
 * no mesh is needed. Corner positions count from 0 but side numbers from 1, and the two types
 * differ in how they react to a repeated corner.
 */
#include "BOP_Face.h"

#include <gtest/gtest.h>

TEST(BOPFace, SideOfTwoCorners)
{
  const BOP_Face3 tri(10, 11, 12, BOP_Plane(), 0);
  const BOP_Face4 quad(20, 21, 22, 23, BOP_Plane(), 0);
  struct Case {
    const BOP_Face *face;
    BOP_Index v1, v2;
    bool found;
    unsigned int side;
  };
  // Side k joins the k-th corner to the next, and the last side wraps round: 12-10 is side 3 of
  // the triangle, 20-23 side 4 of the quad. The order of the two corners does not matter, and the
  // diagonals 20-22 and 21-23 are not sides.
  const Case cases[] = {
      {&tri, 10, 11, true, 1},  {&tri, 12, 11, true, 2},  {&tri, 12, 10, true, 3},
      {&tri, 10, 12, true, 3},  {&tri, 10, 99, false, 0}, {&quad, 20, 23, true, 4},
      {&quad, 22, 23, true, 3}, {&quad, 20, 22, false, 0}, {&quad, 21, 23, false, 0},
  };
  for (const Case &c : cases) {
    unsigned int side = 0;
    EXPECT_EQ(c.face->getEdgeIndex(c.v1, c.v2, side), c.found) << c.v1 << "-" << c.v2;
    // On a miss only the return value is checked, so side should be read only after true.
    if (c.found) {
      EXPECT_EQ(side, c.side) << c.v1 << "-" << c.v2;
    }
  }
}

TEST(BOPFace, NewFaceState)
{
  const BOP_Plane plane(0, 0, 1, -2);
  const BOP_Face3 tri(1, 2, 3, plane, 7);
  EXPECT_EQ(tri.getTag(), UNCLASSIFIED);
  EXPECT_EQ(tri.getSplit(), 0u);
  EXPECT_EQ(tri.getBBox(), nullptr);
  EXPECT_EQ(tri.size(), 3u);
  EXPECT_EQ(tri.getSourceFace(), 7);
  EXPECT_EQ(tri.getPlane().d, -2.0);
  EXPECT_EQ(BOP_Face4(1, 2, 3, 4, plane, 0).size(), 4u);
}

TEST(BOPFace, ReplaceVertexIndex)
{
  BOP_Face3 tri(1, 2, 3, BOP_Plane(), 0);
  // 9 is not a corner, so nothing changes.
  tri.replaceVertexIndex(9, 5);
  EXPECT_EQ(tri.getTag(), UNCLASSIFIED);
  EXPECT_EQ(tri.getVertex(0), 1u);
  // 2 is already a corner, so the triangle collapses to (2, 2, 3). The index is still replaced,
  // and the tag marks the face as gone.
  tri.replaceVertexIndex(1, 2);
  EXPECT_EQ(tri.getTag(), DISCARDED);
  EXPECT_EQ(tri.getVertex(0), 2u);
  EXPECT_EQ(tri.getVertex(1), 2u);
  EXPECT_EQ(tri.getVertex(2), 3u);

  BOP_Face3 moved(1, 2, 3, BOP_Plane(), 0);
  moved.replaceVertexIndex(3, 8);
  EXPECT_EQ(moved.getTag(), UNCLASSIFIED);
  EXPECT_TRUE(moved.containsVertex(8));
  EXPECT_FALSE(moved.containsVertex(3));

  /* the quad form only replaces */
  BOP_Face4 quad(1, 2, 3, 4, BOP_Plane(), 0);
  // The quad becomes (2, 2, 3, 4) and keeps its tag, so a caller has to look for the repeat
  // itself.
  quad.replaceVertexIndex(1, 2);
  EXPECT_EQ(quad.getTag(), UNCLASSIFIED);
  EXPECT_EQ(quad.getVertex(0), 2u);
}

TEST(BOPFace, NeighboursAndInvert)
{
  BOP_Face3 tri(1, 2, 3, BOP_Plane(), 0);
  BOP_Index prev, next, opp;
  struct Case3 {
    BOP_Index v, prev, next;
  };
  for (const Case3 &c : {Case3{1, 3, 2}, Case3{2, 1, 3}, Case3{3, 2, 1}}) {
    ASSERT_TRUE(tri.getNeighbours(c.v, prev, next));
    EXPECT_EQ(prev, c.prev);
    EXPECT_EQ(next, c.next);
  }
  EXPECT_FALSE(tri.getNeighbours(4, prev, next));

  BOP_Face4 quad(1, 2, 3, 4, BOP_Plane(), 0);
  struct Case4 {
    BOP_Index v, prev, next, opp;
  };
  // Neighbours wrap round the corner order: corner 1 has 4 before it and 2 after it, and opp is
  // the corner two steps on, 3.
  for (const Case4 &c : {Case4{1, 4, 2, 3}, Case4{2, 1, 3, 4}, Case4{3, 2, 4, 1},
                         Case4{4, 3, 1, 2}}) {
    ASSERT_TRUE(quad.getNeighbours(c.v, prev, next, opp));
    EXPECT_EQ(prev, c.prev);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(opp, c.opp);
  }
  EXPECT_FALSE(quad.getNeighbours(9, prev, next, opp));

  const BOP_Plane plane(0, 1, 0, 0);
  BOP_Face4 inv(1, 2, 3, 4, plane, 0);
  // Swapping the first and third corners is enough to reverse the order: (1, 2, 3, 4) becomes (3,
  // 2, 1, 4). The stored plane is left alone, b staying 1, and a second call restores the corners.
  inv.invert();
  EXPECT_EQ(inv.getVertex(0), 3u);
  EXPECT_EQ(inv.getVertex(1), 2u);
  EXPECT_EQ(inv.getVertex(2), 1u);
  EXPECT_EQ(inv.getVertex(3), 4u);
  EXPECT_EQ(inv.getPlane().b, 1.0);
  inv.invert();
  EXPECT_EQ(inv.getVertex(0), 1u);
  EXPECT_EQ(inv.getVertex(2), 3u);
  tri.invert();
  EXPECT_EQ(tri.getVertex(0), 3u);
  EXPECT_EQ(tri.getVertex(2), 1u);
}

TEST(BOPFace, BoxOwnedByHeapFace)
{
  /* heap faces free their box with them; the test harness fails on a leaked block */
  BOP_Face *f = new BOP_Face3(0, 1, 2, BOP_Plane(), 0);
  // The box spans all three points: minX comes from the third, -1, and so does maxZ, 3.
  f->setBBox(MT_Point3(0, 0, 0), MT_Point3(1, 2, 0), MT_Point3(-1, 0, 3));
  ASSERT_NE(f->getBBox(), nullptr);
  EXPECT_EQ(f->getBBox()->minX, -1.0);
  EXPECT_EQ(f->getBBox()->maxZ, 3.0);
  // A second call replaces the box, whose earlier block must not be left behind either.
  f->setBBox(MT_Point3(0, 0, 0), MT_Point3(1, 1, 1), MT_Point3(2, 2, 2));
  EXPECT_EQ(f->getBBox()->maxX, 2.0);
  delete f;
}
