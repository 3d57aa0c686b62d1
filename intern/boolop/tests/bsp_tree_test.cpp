#include "BOP_BSPTree.h"
#include "BOP_MathUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <pthread.h>
#include <vector>

using Tri = std::array<MT_Point3, 3>;

static BOP_Plane tri_plane(const Tri &t)
{
  return BOP_Plane::fromPoints(t[0], t[1], t[2]);
}

static void add_tri(BOP_BSPTree &tree, const Tri &t)
{
  tree.addFace(t[0], t[1], t[2], tri_plane(t));
}

static BOP_TAG full(const BOP_BSPTree &tree, const Tri &t)
{
  return tree.classifyFace(t[0], t[1], t[2], tri_plane(t));
}

static BOP_TAG fast(const BOP_BSPTree &tree, const Tri &t)
{
  return tree.classifyFaceFast(t[0], t[1], t[2], tri_plane(t));
}

static BOP_TAG piece(const BOP_BSPTree &tree, const Tri &t)
{
  return tree.classifyPiece(t[0], t[1], t[2], tri_plane(t));
}

/* The floor z = 0 facing up (outside is +z). */
static const Tri floor_up{MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)};

static Tri at_z(double z0, double z1, double z2)
{
  return Tri{MT_Point3(0, 0, z0), MT_Point3(1, 0, z1), MT_Point3(0, 1, z2)};
}

/* A closed unit cube [0, 1]^3 with outward faces, two triangles a side. */
static std::vector<Tri> unit_cube()
{
  const MT_Point3 v[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  std::vector<Tri> out;
  for (const auto &q : quads) {
    out.push_back({v[q[0]], v[q[1]], v[q[2]]});
    out.push_back({v[q[0]], v[q[2]], v[q[3]]});
  }
  return out;
}

TEST(BOPBSPTree, EmptyTreeSaysOut)
{
  const BOP_BSPTree tree;
  EXPECT_EQ(tree.getDeep(), 0);
  EXPECT_EQ(full(tree, floor_up), OUT);
  EXPECT_EQ(fast(tree, floor_up), OUT);
}

TEST(BOPBSPTree, OneFaceTree)
{
  BOP_BSPTree tree;
  add_tri(tree, floor_up);
  EXPECT_EQ(tree.getDeep(), 1);
  /* pieceTag: a triangle across the surface goes with its centroid, else as the fast one */
  struct Case {
    const char *name;
    Tri tri;
    BOP_TAG fullTag, fastTag, pieceTag;
  };
  const Tri flipped{floor_up[0], floor_up[2], floor_up[1]};
  const Case cases[] = {
      {"in front", at_z(1, 1, 2), OUT, OUT, OUT},
      {"behind", at_z(-1, -2, -1), IN, IN, IN},
      {"coplanar same facing", floor_up, IN_ON, IN, IN},
      {"coplanar opposite facing", flipped, OUT_ON, OUT, OUT},
      {"within 2^-30 of the plane", at_z(5e-10, -5e-10, 0), IN_ON, IN, IN},
      {"touching from the front", at_z(0, 1, 1), OUT_ON, OUT, OUT},
      {"touching from behind", at_z(0, -1, -1), IN_ON, IN, IN},
      {"split with a corner on the plane", at_z(0, 1, -1), IN_OUT, OUT, OUT},
      {"split lone corner behind", at_z(1, 1, -1), IN_OUT, IN, OUT},
      {"split lone corner in front", at_z(-1, -1, 1), IN_OUT, OUT, IN},
      {"lone corner a hair in front", at_z(-1, -1, 1e-6), IN_OUT, OUT, IN},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(full(tree, c.tri), c.fullTag) << c.name;
    EXPECT_EQ(fast(tree, c.tri), c.fastTag) << c.name;
    EXPECT_EQ(piece(tree, c.tri), c.pieceTag) << c.name;
  }
}

TEST(BOPBSPTree, CubeClassifiesAgainstItsSolid)
{
  BOP_BSPTree tree;
  for (const Tri &t : unit_cube()) {
    add_tri(tree, t);
  }
  EXPECT_GE(tree.getDeep(), 6);
  const Tri inside{MT_Point3(0.2, 0.2, 0.5), MT_Point3(0.8, 0.2, 0.5), MT_Point3(0.5, 0.8, 0.5)};
  const Tri outside{MT_Point3(2.2, 0.2, 0.5), MT_Point3(2.8, 0.2, 0.5),
                    MT_Point3(2.5, 0.8, 0.5)};
  const Tri across{MT_Point3(0.5, 0.5, 0.5), MT_Point3(1.5, 0.5, 0.5), MT_Point3(0.5, 1.5, 0.5)};
  EXPECT_EQ(full(tree, inside), IN);
  EXPECT_EQ(fast(tree, inside), IN);
  EXPECT_EQ(full(tree, outside), OUT);
  EXPECT_EQ(fast(tree, outside), OUT);
  EXPECT_EQ(full(tree, across), IN_OUT);
  const BOP_TAG f = fast(tree, across);
  EXPECT_TRUE(f == IN || f == OUT);
  EXPECT_EQ(piece(tree, inside), IN);
  EXPECT_EQ(piece(tree, outside), OUT);
  /* half of it inside, and its centroid (5/6, 5/6, 1/2) */
  EXPECT_EQ(piece(tree, across), IN);
}

TEST(BOPBSPTree, DepthFollowsNesting)
{
  /* parallel floors, each above the last: every new face lands in front of all earlier
   * ones, so the tree is one chain as long as the face count */
  const int n = 3000;
  BOP_BSPTree tree;
  for (int i = 0; i < n; i++) {
    add_tri(tree, at_z(i, i, i));
  }
  EXPECT_EQ(tree.getDeep(), n);
  EXPECT_EQ(full(tree, at_z(n + 1, n + 1, n + 1)), OUT);
  EXPECT_EQ(fast(tree, at_z(-1, -1, -1)), IN);
  EXPECT_EQ(full(tree, at_z(n - 1.5, n - 1.5, n - 1.5)), IN);

  /* a face spanning two children adds one to the deeper side */
  BOP_BSPTree split;
  add_tri(split, floor_up);
  add_tri(split, at_z(1, 1, 1));
  add_tri(split, at_z(-1, -1, -1));
  EXPECT_EQ(split.getDeep(), 2);
  const Tri wall{MT_Point3(0, 0, -2), MT_Point3(0, 1, -2), MT_Point3(0, 0, 2)};
  add_tri(split, wall);
  EXPECT_EQ(split.getDeep(), 3);
  EXPECT_EQ(split.getRoot()->compareDepth(), 0);
}

/* Building and classifying a chain thousands of nodes deep on a thread with a small stack:
 * the walks keep their own stacks, so depth costs heap, not call frames. */
TEST(BOPBSPTree, DeepChainNeedsNoDeepCallStack)
{
  struct Work {
    int depth = 0;
    BOP_TAG above = UNCLASSIFIED, below = UNCLASSIFIED, across = UNCLASSIFIED,
            pieceBelow = UNCLASSIFIED;
  } work;
  auto body = [](void *arg) -> void * {
    Work &w = *static_cast<Work *>(arg);
    const int n = 6000;
    BOP_BSPTree tree;
    for (int i = 0; i < n; i++) {
      add_tri(tree, at_z(i, i, i));
    }
    w.depth = tree.getDeep();
    w.above = full(tree, at_z(n + 1, n + 1, n + 1));
    w.below = fast(tree, at_z(-1, -1, -1));
    w.across = full(tree, at_z(-1, n + 1, -1));
    w.pieceBelow = piece(tree, at_z(-2, -1, -2));
    return nullptr;
  };
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  /* a recursion as deep as the chain would need several times this */
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, body, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(work.depth, 6000);
  EXPECT_EQ(work.above, OUT);
  EXPECT_EQ(work.below, IN);
  EXPECT_EQ(work.across, IN_OUT);
  EXPECT_EQ(work.pieceBelow, IN);
}
