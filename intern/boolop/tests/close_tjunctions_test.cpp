/*
 * Builds a small mesh around one long side a-b with a corner m on or near it, runs
 * BOP_closeTJunctions and counts which live faces still use a-b, a-m and m-b. A count of 2 means
 * the faces above and below meet along the same side, 1 that the side is open. Source numbers tell
 * the parts apart: 0 for the face above, 1 for the two triangles across, 2 for slivers. The last
 * test watches the allocator's counters around the call instead.
 */
#include "BOP_Split.h"
#include "boolop_test_mesh.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

/* Side a-b of face (a, b, c), with (b, m, d) and (m, a, d) across it; m lies off the side
 * by `off`, so the faces across cut the side at a corner the face lacks. */
struct SideFixture : TestMesh {
  BOP_Index a, b, c, d, m;
  explicit SideFixture(double off)
  {
    a = v(0, 0, 0);
    b = v(2, 0, 0);
    c = v(1, 2, 0);
    d = v(1, -2, 0);
    m = v(0.7, off, 0);
  }
  void across()
  {
    tri(A, b, m, d, 1);
    tri(A, m, a, d, 1);
  }
  // Either order of x and y counts, as getEdgeIndex matches a side both ways; a quad's diagonal is
  // no side.
  int uses(BOP_Index x, BOP_Index y) const
  {
    int n = 0;
    for (const BOP_Face *f : live()) {
      unsigned int side;
      n += f->getEdgeIndex(x, y, side) ? 1 : 0;
    }
    return n;
  }
  double total_area(int source) const
  {
    double s = 0.0;
    for (const BOP_Face *f : live()) {
      s += f->getSourceFace() == source ? area(f) : 0.0;
    }
    return s;
  }
};

}  // namespace

TEST(BOPCloseTJunctions, SideWithANeighbourCornerOnItIsSplitThere)
{
  struct Case {
    const char *name;
    std::function<void(SideFixture &)> face;
    double area;
  };
  const Case cases[] = {
      {"triangle", [](SideFixture &m) { m.tri(m.A, m.a, m.b, m.c, 0); }, 2.0},
      {"quad",
       [](SideFixture &m) {
         // With a and b these corners make a 2 by 1 rectangle, so its area is 2, the same as the
         // triangle's.
         const BOP_Index e = m.v(2, 1, 0), f = m.v(0, 1, 0);
         BOP_Face *q =
             new BOP_Face4(m.a, m.b, e, f, BOP_Plane::fromPoints(m.p(m.a), m.p(m.b), m.p(e)), 0);
         m.A.push_back(q);
         m.mesh.addFace(q);
       },
       2.0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // 3e-8 still counts as on the side, while 1e-6 in the next test does not. Splitting at m trims
    // 2 * 3e-8 / 2 = 3e-8 off the area, well within the 1e-6 allowed below.
    SideFixture m(3e-8);
    k.face(m);
    m.across();
    BOP_closeTJunctions(m.mesh);
    EXPECT_EQ(m.uses(m.a, m.b), 0);
    // One user is a piece of the split face, the other a triangle across.
    EXPECT_EQ(m.uses(m.a, m.m), 2);
    EXPECT_EQ(m.uses(m.m, m.b), 2);
    EXPECT_NEAR(m.total_area(0), k.area, 1e-6);
    for (const BOP_Face *f : m.live()) {
      EXPECT_GT(m.area(f), 0.0) << "pieces face the parent's way";
    }
  }
}

TEST(BOPCloseTJunctions, CornerOffTheSideOrAClosingSliverIsLeftAlone)
{
  struct Case {
    const char *name;
    double off;
    bool sliver;
  };
  const Case cases[] = {
      {"corner 1e-6 off the side", 1e-6, false},
      {"corner on the side, a sliver closing it", 0.0, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    SideFixture m(k.off);
    m.tri(m.A, m.a, m.b, m.c, 0);
    m.across();
    if (k.sliver) {
      // The flat face (a, m, b) is a second user of a-b, so the side is already matched and its
      // count has to stay at 2.
      m.tri(m.A, m.a, m.m, m.b, 2);
    }
    const size_t before = m.live().size();
    BOP_closeTJunctions(m.mesh);
    EXPECT_EQ(m.live().size(), before);
    EXPECT_EQ(m.uses(m.a, m.b), k.sliver ? 2 : 1);
  }
}

TEST(BOPCloseTJunctions, SliversStackedOnSharedSidesLeave)
{
  struct Case {
    const char *name;
    std::function<void(SideFixture &)> slivers;
  };
  const Case cases[] = {
      {"one sliver over a split side", [](SideFixture &m) { m.tri(m.A, m.a, m.m, m.b, 2); }},
      {"two slivers sharing a side",
       [](SideFixture &m) {
         // n lies on a-b beyond m, so the slivers (a, m, n) and (a, n, b) share a-n, and only the
         // second reaches a-b.
         const BOP_Index n = m.v(1.4, 0, 0);
         m.tri(m.A, m.a, m.m, n, 2);
         m.tri(m.A, m.a, n, m.b, 2);
       }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    SideFixture m(0.0);
    // The face above is already in two pieces meeting at m, so without the slivers the surface is
    // matched. These two and the two across are the 4 faces expected to remain.
    m.tri(m.A, m.a, m.m, m.c, 0);
    m.tri(m.A, m.m, m.b, m.c, 0);
    m.across();
    k.slivers(m);
    BOP_closeTJunctions(m.mesh);
    EXPECT_EQ(m.live().size(), 4u);
    EXPECT_EQ(m.uses(m.a, m.m), 2);
    EXPECT_EQ(m.uses(m.m, m.b), 2);
    EXPECT_EQ(m.uses(m.a, m.b), 0);
  }
}

TEST(BOPCloseTJunctions, SideKeysAreAGuardedBlockLetGoByTheEnd)
{
  SideFixture m(1e-6);
  m.tri(m.A, m.a, m.b, m.c, 0);
  m.across();
  // Taken once the mesh is built, so its own blocks are in the baseline. At 1e-6 off, m causes no
  // split, and no new faces blur the block count.
  const size_t blocks = MEM_blocks_in_use();
  const size_t bytes = MEM_bytes_in_use();
  // Four 64-bit keys for each face, a lower bound: 3 faces give 96 bytes. The peak is reset first
  // so that it covers this call alone.
  const size_t keys = 4 * sizeof(uint64_t) * m.mesh.faceCount();
  MEM_reset_peak_bytes();
  BOP_closeTJunctions(m.mesh);
  EXPECT_GE(MEM_peak_bytes(), bytes + keys);
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
}
