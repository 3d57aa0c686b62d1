#include "BOP_BSPTree.h"
#include "BOP_MathUtils.h"
#include "BOP_ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <pthread.h>
#include <random>
#include <utility>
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

/* The chain index against the plain walks: both trees must be node for node the same, with
 * the same depths, and answer every triangle the same. */

struct Face {
  Tri tri;
  BOP_Plane plane;
};

static void build(BOP_BSPTree &tree, const std::vector<Face> &faces)
{
  for (const Face &f : faces) {
    tree.addFace(f.tri[0], f.tri[1], f.tri[2], f.plane);
  }
}

static bool same_plane(const BOP_Plane &a, const BOP_Plane &b)
{
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d;
}

/* Walks both trees in step; the count of nodes that differ in plane, depth or children. */
static int tree_differences(const BOP_BSPNode *a, const BOP_BSPNode *b)
{
  int differences = 0;
  std::vector<std::pair<const BOP_BSPNode *, const BOP_BSPNode *>> stack{{a, b}};
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    if (!x || !y) {
      differences += x != y;
      continue;
    }
    differences += !same_plane(x->plane, y->plane) || x->deep != y->deep;
    stack.push_back({x->inChild, y->inChild});
    stack.push_back({x->outChild, y->outChild});
  }
  return differences;
}

static void expect_same_answers(const BOP_BSPTree &indexed, const BOP_BSPTree &plain,
                                const std::vector<Tri> &queries, const char *what)
{
  for (size_t i = 0; i < queries.size(); i++) {
    const Tri &q = queries[i];
    EXPECT_EQ(full(indexed, q), full(plain, q)) << what << " query " << i;
    EXPECT_EQ(fast(indexed, q), fast(plain, q)) << what << " query " << i;
    EXPECT_EQ(piece(indexed, q), piece(plain, q)) << what << " query " << i;
  }
}

/* Small triangles on the tangent planes of a sphere: each lies strictly behind every other
 * tangent plane, so the tree is one chain of in-children (of out-children when inverted). */
static std::vector<Face> tangent_faces(const MT_Point3 &centre, double r,
                                       const std::vector<MT_Vector3> &dirs, bool inverted)
{
  std::vector<Face> faces;
  for (const MT_Vector3 &d : dirs) {
    const MT_Vector3 n = d.normalized();
    const MT_Vector3 u = (std::fabs(n[0]) < 0.9 ? MT_Vector3(1, 0, 0) : MT_Vector3(0, 1, 0))
                             .cross(n)
                             .normalized();
    const MT_Vector3 v = n.cross(u);
    const MT_Point3 t = centre + n * r;
    const double s = 1e-3 * r;
    Tri tri{t + u * s, t + v * s, t - (u + v) * s};
    BOP_Plane plane = BOP_Plane::fromNormalPoint(n, t);
    if (inverted) {
      std::swap(tri[1], tri[2]);
      plane = plane.negated();
    }
    faces.push_back({tri, plane});
  }
  return faces;
}

/* Directions along a spiral from pole to pole: neighbours in the list are neighbours on the
 * sphere, as the faces of a mesh usually are. */
static std::vector<MT_Vector3> spiral(int n)
{
  std::vector<MT_Vector3> dirs;
  for (int i = 0; i < n; i++) {
    const double z = 1.0 - (2.0 * i + 1.0) / n, rho = std::sqrt(1.0 - z * z);
    const double phi = 2.399963229728653 * i;
    dirs.emplace_back(rho * std::cos(phi), rho * std::sin(phi), z);
  }
  return dirs;
}

/* Parallel floors, each below the last and facing up: a chain whose boxes bound exactly, so
 * a bound too loose by a hair skips the node it should stop at. */
static std::vector<Face> floors(const MT_Point3 &origin, int n, bool inverted)
{
  std::vector<Face> faces;
  for (int j = 0; j < n; j++) {
    const MT_Point3 t = origin - MT_Vector3(0, 0, j);
    Tri tri{t, t + MT_Vector3(1, 0, 0), t + MT_Vector3(0, 1, 0)};
    BOP_Plane plane = BOP_Plane::fromNormalPoint(MT_Vector3(0, 0, 1), t);
    if (inverted) {
      std::swap(tri[1], tri[2]);
      plane = plane.negated();
    }
    faces.push_back({tri, plane});
  }
  return faces;
}

TEST(BOPBSPTree, ChainIndexAnswersAsThePlainWalks)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const int n = 600;
  struct Case {
    const char *name;
    MT_Point3 centre;
    bool shuffled, inverted, flat;
  };
  const Case cases[] = {
      {"spiral at the origin", MT_Point3(0, 0, 0), false, false, false},
      {"spiral, inverted", MT_Point3(0, 0, 0), false, true, false},
      {"shuffled", MT_Point3(0.3, -0.2, 0.1), true, false, false},
      {"shuffled, inverted", MT_Point3(0.3, -0.2, 0.1), true, true, false},
      {"far from the origin", MT_Point3(1e6, -2e6, 5e5), false, false, false},
      {"far from the origin, inverted", MT_Point3(1e6, -2e6, 5e5), true, true, false},
      {"floors", MT_Point3(0, 0, 0), false, false, true},
      {"floors, inverted", MT_Point3(0, 0, 0), false, true, true},
      {"floors far from the origin", MT_Point3(1e6, 1e6, 1e6), false, false, true},
  };
  for (const Case &c : cases) {
    std::vector<MT_Vector3> dirs = spiral(n);
    if (c.shuffled) {
      std::shuffle(dirs.begin(), dirs.end(), rng);
    }
    const std::vector<Face> faces = c.flat ? floors(c.centre, n, c.inverted) :
                                             tangent_faces(c.centre, 1.0, dirs, c.inverted);
    BOP_BSPTree indexed, plain(false);
    build(indexed, faces);
    build(plain, faces);
    EXPECT_EQ(indexed.getDeep(), n) << c.name;
    EXPECT_EQ(tree_differences(indexed.getRoot(), plain.getRoot()), 0) << c.name;

    std::vector<Tri> queries;
    auto random_point = [&](double scale) {
      return c.centre + MT_Vector3(unit(rng), unit(rng), unit(rng)) * scale;
    };
    /* small ones, as the full classification splits a triangle at every plane it crosses;
     * among the floors somewhere down the stack */
    for (int i = 0; i < 300; i++) {
      const double depth = c.flat ? 0.5 * n * (unit(rng) + 1.0) : 0.0;
      const MT_Point3 p = random_point(c.flat ? 0.5 : 1.3) - MT_Vector3(0, 0, depth);
      const MT_Vector3 e1 = random_point(0.05) - c.centre, e2 = random_point(0.05) - c.centre;
      queries.push_back({p, p + e1, p + e2});
    }
    /* one corner at signed distance h from plane k (as the walks compute it near there),
     * the others well behind it: the first node that stops the walk is k itself. Among the
     * ks are the last planes of a leaf and of a block. */
    const double hs[] = {-2e-9, -9.4e-10, -9.3e-10, -5e-10, 0.0, 5e-10, 9.3e-10, 9.4e-10, 2e-9};
    for (int k : {1, 7, 200, n / 2 + 1, 511, n - 2, n - 1}) {
      const BOP_Plane &pk = faces[size_t(k)].plane;
      const MT_Vector3 nk = pk.normal() * (c.inverted ? -1.0 : 1.0);
      const MT_Point3 foot = faces[size_t(k)].tri[0];
      const MT_Vector3 u = faces[size_t(k)].tri[1] - foot, v = faces[size_t(k)].tri[2] - foot;
      for (double h : hs) {
        const MT_Point3 near = foot + nk * h;
        const MT_Point3 deep1 = foot - nk * 0.3 + u * 0.1, deep2 = foot - nk * 0.3 + v * 0.1;
        queries.push_back({near, deep1, deep2});
        queries.push_back({deep2, near, deep1});
      }
      /* coplanar with k, both facings */
      const Tri &on = faces[size_t(k)].tri;
      queries.push_back(on);
      queries.push_back({on[0], on[2], on[1]});
      /* across k, a corner a hair outside */
      queries.push_back({foot + nk * 1e-6, foot - nk * 0.2, foot - nk * 0.2 + u * 0.1});
    }
    expect_same_answers(indexed, plain, queries, c.name);
  }
}

/* count triangles with corners in [-1, 1]^3, sides up to size along each axis: many splits,
 * polygons of every size, many short chains */
static std::vector<Face> random_soup(std::mt19937 &rng, int count, double size)
{
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<Face> faces;
  for (int i = 0; i < count; i++) {
    const MT_Point3 c(unit(rng), unit(rng), unit(rng));
    const Tri t{c, c + MT_Vector3(unit(rng), unit(rng), unit(rng)) * size,
                c + MT_Vector3(unit(rng), unit(rng), unit(rng)) * size};
    faces.push_back({t, tri_plane(t)});
  }
  return faces;
}

/* Random soups split faces into polygons of every size and grow many short chains. The
 * depths settled after building must be those kept on every insertion. */
TEST(BOPBSPTree, SettledDepthsAreThoseKeptOnTheWay)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int soup = 0; soup < 6; soup++) {
    const std::vector<Face> faces = random_soup(rng, 300, soup < 3 ? 0.2 : 1.0);
    BOP_BSPTree indexed, plain(false);
    build(indexed, faces);
    build(plain, faces);
    EXPECT_EQ(indexed.getDeep(), plain.getDeep()) << "soup " << soup;
    EXPECT_EQ(tree_differences(indexed.getRoot(), plain.getRoot()), 0) << "soup " << soup;
    std::vector<Tri> queries;
    for (int i = 0; i < 100; i++) {
      queries.push_back({MT_Point3(unit(rng), unit(rng), unit(rng)),
                         MT_Point3(unit(rng), unit(rng), unit(rng)),
                         MT_Point3(unit(rng), unit(rng), unit(rng))});
    }
    expect_same_answers(indexed, plain, queries, "soup");
  }
}

/* Runs of insertions walked side by side against the tree before the run, then finished in
 * order, must give the tree of one insertion after another: random soups (pieces of every
 * size reach places the same run filled) and the convex case (every face goes to the
 * chain's end), at thread counts that cut the faces into runs of different lengths. */
TEST(BOPBSPTree, InsertionsSharedAmongThreadsGiveTheSameTree)
{
  std::mt19937 rng(5);
  std::vector<std::vector<Face>> inputs;
  for (int soup = 0; soup < 4; soup++) {
    inputs.push_back(random_soup(rng, 700, soup < 2 ? 0.2 : 1.0));
  }
  inputs.push_back(tangent_faces(MT_Point3(0.1, 0.2, 0.3), 1.0, spiral(900), false));
  inputs.push_back(tangent_faces(MT_Point3(0.1, 0.2, 0.3), 1.0, spiral(900), true));
  for (size_t i = 0; i < inputs.size(); i++) {
    const std::vector<Face> &faces = inputs[i];
    BOP_BSPTree one;
    build(one, faces);
    for (int threads : {2, 3, 8}) {
      BOP_setThreadCount(threads);
      BOP_BSPTree shared;
      shared.addFaces(faces.size(), [&](size_t k, MT_Point3 *corners, BOP_Plane &plane) {
        for (int c = 0; c < 3; c++) {
          corners[c] = faces[k].tri[c];
        }
        plane = faces[k].plane;
      });
      EXPECT_EQ(shared.getDeep(), one.getDeep()) << "input " << i << ", " << threads;
      EXPECT_EQ(tree_differences(shared.getRoot(), one.getRoot()), 0)
          << "input " << i << ", " << threads << " threads";
    }
  }
  BOP_setThreadCount(0);
}
