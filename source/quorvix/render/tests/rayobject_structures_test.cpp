/* The acceleration structures against a brute-force loop over the same faces, and the shapes the
 * builders must produce. */
#include "ray_fixture.h"
#include "rayobject_intern.h"
#include "rayobject_vbvh_blocks.h"
#include "rayobject_vbvh_lanes.h"
#include "rayobject_vbvh_partition.h"

#include "QVI_cpu.h"
#include "QVI_math_matrix.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>

namespace
{

/* A node's children: 1 for a leaf. */
int child_count(const VBVHBox *node)
{
  if (node->handle) {
    return 1;
  }
  int k = 0;
  for (const VBVHBox *c = node->child; c; c = c->sibling) {
    k++;
  }
  return k;
}

/* Shape of a built tree: whether the root is a leaf and how many children it has; -1 when
 * there is no root. */
int vbvh_root_children(RayAccelObject *object, int *r_is_leaf)
{
  const VBVHBox *root = vbvh_of(RE_rayaccel_address<RayAccelObject>(object))->root;
  if (!root) {
    return -1;
  }
  *r_is_leaf = root->handle != nullptr;
  return child_count(root);
}

/* A hash of a built tree's child blocks, every byte in their order (0 without blocks): equal for
 * the same tree laid out the same way over the same handles. */
unsigned long long vbvh_block_digest(RayAccelObject *object)
{
  const VBVHObject *tree = vbvh_of(RE_rayaccel_address<RayAccelObject>(object));
  unsigned long long hash = 1469598103934665603ull;
  for (size_t i = 0; tree->blocks && i < tree->block_bytes; i++) {
    hash = (hash ^ static_cast<unsigned char>(tree->blocks[i])) * 1099511628211ull;
  }
  return hash;
}

/* The wide tree's test of a block of child boxes, with the entry-distance check of the pop: 1
 * in r_hits for each box the ray passes within its distance, by either way of pushing. */
void vbvh_lanes_box_hits(const RayQuery *query, const float (*boxes)[6], int count, int *r_hits,
                         bool branchless)
{
  char *base = static_cast<char *>(MEM_alloc_block_zeroed(block_size(count), "vbvh test block"));
  VBVHBlock *block = reinterpret_cast<VBVHBlock *>(base);
  block->count = count;
  block->lanes = (count + 3) & ~3;
  block->box_rows = 6;
  for (int j = 0; j < count; j++) {
    for (int a = 0; a < 6; a++) {
      block_rows(block)[a * block->lanes + j] = boxes[j][a];
    }
    block_words(block)[j] = uintptr_t(j);
    r_hits[j] = 0;
  }
  VBVHEntry local[4];
  VBVHStack stack(local, 4);
  RayQuery copy = *query;
  VBVHFaceMode mode(&copy);
  int hit = 0;
  if (branchless) {
    vbvh_push_hits<true>(base, 0, VBVHLaneRay(query), stack, mode, &copy, &hit);
  }
  else {
    vbvh_push_hits<false>(base, 0, VBVHLaneRay(query), stack, mode, &copy, &hit);
  }
  for (int i = 0; i < stack.count; i++) {
    if (!(stack.entries[i].enter > query->dist)) {
      r_hits[stack.entries[i].word] = 1;
    }
  }
  MEM_free_block(base);
}

/* A soup of small random triangles in [-1, 1]^3 and quads mixed in. */
struct Soup : RaySoup {
  std::vector<RayAccelObject *> handles;

  explicit Soup(int count, unsigned seed = 7)
  {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-1.0f, 1.0f), off(-0.15f, 0.15f);
    for (int i = 0; i < count; i++) {
      const float cx = pos(rng), cy = pos(rng), cz = pos(rng);
      RenderVertex *a = vert(cx + off(rng), cy + off(rng), cz + off(rng));
      RenderVertex *b = vert(cx + off(rng), cy + off(rng), cz + off(rng));
      RenderVertex *c = vert(cx + off(rng), cy + off(rng), cz + off(rng));
      RenderVertex *d = nullptr;
      if (i % 5 == 0) {
        /* A planar quad: the fourth corner completes the parallelogram. */
        d = vert(a->co[0] + c->co[0] - b->co[0], a->co[1] + c->co[1] - b->co[1],
                 a->co[2] + c->co[2] - b->co[2]);
      }
      handles.push_back(traced(face(a, b, c, d)));
    }
  }

  RayAccelObject *build(RayAccelObject *tree)
  {
    for (RayAccelObject *h : handles) {
      RE_rayaccel_insert(tree, h);
    }
    RE_rayaccel_build(tree);
    return tree;
  }

  /* Nearest hit over every face, as the reference. */
  int brute(RayQuery *q) const
  {
    ray_query_setup(q);
    int hit = 0;
    for (RayAccelObject *h : handles) {
      hit |= RE_rayaccel_intersect(h, q);
    }
    return hit;
  }
};

std::vector<RayQuery> random_rays(int count, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-1.5f, 1.5f), dir(-1.0f, 1.0f);
  std::vector<RayQuery> rays;
  for (int i = 0; i < count; i++) {
    RayQuery q = ray_query(pos(rng), pos(rng), pos(rng), dir(rng), dir(rng), dir(rng), 4.0f);
    if (i % 7 == 0) {
      q.dir[i % 3] = 0.0f; /* axis-parallel rays cross slabs with infinite inverses */
    }
    rays.push_back(q);
  }
  return rays;
}

struct Kind {
  const char *name;
  RayAccelObject *(*create)(int size);
};

RayAccelObject *octree_64(int size)
{
  return RE_rayaccel_octree_create(64, size);
}

const Kind kinds[] = {
    {"VBVH", RE_rayaccel_vbvh_create},
    {"k-DOP BVH", RE_rayaccel_bvh_create},
    {"octree", octree_64},
};

/* Faces with corners on a coarse grid (a quad among every four when asked): many equal keys,
 * zeros of both signs. */
struct GridSoup : RaySoup {
  std::vector<RayAccelObject *> handles;

  RayAccelObject *build(RayAccelObject *tree)
  {
    for (RayAccelObject *h : handles) {
      RE_rayaccel_insert(tree, h);
    }
    RE_rayaccel_build(tree);
    return tree;
  }
  int brute(RayQuery *q) const
  {
    ray_query_setup(q);
    int hit = 0;
    for (RayAccelObject *h : handles) {
      hit |= RE_rayaccel_intersect(h, q);
    }
    return hit;
  }

  GridSoup(int count, unsigned seed, bool with_quads = false)
  {
    std::mt19937 rng(seed);
    const auto grid = [&rng]() {
      const int k = int(rng() % 9) - 4;
      return k == 0 && rng() % 2 ? -0.0f : float(k) * 0.25f;
    };
    for (int i = 0; i < count; i++) {
      RenderVertex *a = vert(grid(), grid(), grid());
      RenderVertex *b = vert(grid(), grid(), grid());
      RenderVertex *c = vert(grid(), grid(), grid());
      RenderVertex *d = nullptr;
      if (with_quads && i % 4 == 0) {
        /* A planar quad, its fourth corner on the grid too. */
        d = vert(a->co[0] + c->co[0] - b->co[0], a->co[1] + c->co[1] - b->co[1],
                 a->co[2] + c->co[2] - b->co[2]);
      }
      handles.push_back(traced(face(a, b, c, d)));
    }
  }
};

/* Rays through the grid's points and along its lines: they meet corners and edges exactly, where
 * the tree's four-lane face test must decide as the exact test does. */
std::vector<RayQuery> grid_rays(int count, unsigned seed)
{
  std::mt19937 rng(seed);
  const auto grid = [&rng]() { return float(int(rng() % 9) - 4) * 0.25f; };
  std::vector<RayQuery> rays;
  for (int i = 0; i < count; i++) {
    const float to[3] = {grid(), grid(), grid()};
    float from[3] = {grid(), grid(), grid()};
    from[i % 3] = i % 2 ? 1.5f : -1.5f;
    rays.push_back(ray_query(from[0], from[1], from[2], to[0] - from[0], to[1] - from[1],
                             to[2] - from[2], 4.0f));
  }
  return rays;
}

/* Every structure against the brute-force loop, bit for bit: the hit and its distance, and the
 * face, part and coordinates. Faces at exactly the same distance (the grid's shared edges and
 * coplanar overlaps) may be taken in either order: then the structure's face, tested alone, must
 * give that same distance. Shadow rays find a hit exactly when there is one. */
template<typename S> void expect_brute_force_hits(const S &soup, RayAccelObject *tree,
                                                  const std::vector<RayQuery> &rays, int min_hits)
{
  const auto same_bits = [](float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  int hits = 0;
  for (size_t i = 0; i < rays.size(); i++) {
    SCOPED_TRACE(testing::Message() << "ray " << i);
    RayQuery ref = rays[i];
    const int expected = soup.brute(&ref);
    RayQuery got = rays[i];
    ASSERT_EQ(RE_rayaccel_cast(tree, &got), expected);
    if (expected) {
      hits++;
      EXPECT_TRUE(same_bits(got.dist, ref.dist)) << got.dist << " " << ref.dist;
      if (got.hit_face == ref.hit_face) {
        EXPECT_EQ(got.hit_part, ref.hit_part);
        EXPECT_TRUE(same_bits(got.u, ref.u) && same_bits(got.v, ref.v));
      }
      else {
        RayQuery alone = rays[i];
        ray_query_setup(&alone);
        ASSERT_EQ(RE_rayaccel_intersect(got.previous_hit, &alone), 1);
        EXPECT_EQ(alone.hit_face, got.hit_face);
        EXPECT_TRUE(same_bits(alone.dist, ref.dist)) << alone.dist << " " << ref.dist;
      }
    }
    RayQuery shadow = rays[i];
    shadow.mode = RE_RAY_SHADOW;
    EXPECT_EQ(RE_rayaccel_cast(tree, &shadow), expected);
  }
  EXPECT_GT(hits, min_hits);
}

TEST(RayStructures, NearestHitMatchesBruteForce)
{
  Soup soup(400);
  GridSoup grid(300, 4, true);
  const std::vector<RayQuery> rays = random_rays(2000, 11);
  const std::vector<RayQuery> on_grid = grid_rays(2000, 12);
  testing::internal::CaptureStdout(); /* the octree prints its box */
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.name);
    RayAccelObject *tree = soup.build(kind.create(int(soup.handles.size())));
    expect_brute_force_hits(soup, tree, rays, 100);
    RE_rayaccel_release(tree);
    RayAccelObject *grid_tree = grid.build(kind.create(int(grid.handles.size())));
    expect_brute_force_hits(grid, grid_tree, on_grid, 100);
    RE_rayaccel_release(grid_tree);
  }
  testing::internal::GetCapturedStdout();
}

/* An object that counts the rays reaching it and reports a hit when its flag says so. */
struct Probe {
  RayAccelObject header;
  float bb[6];
  int casts;
};

int probe_cast(RayAccelObject *object, RayQuery *q)
{
  Probe *p = reinterpret_cast<Probe *>(object);
  p->casts++;
  q->dist = p->bb[2];
  return 1;
}
void probe_bounds(RayAccelObject *object, float min[3], float max[3])
{
  Probe *p = reinterpret_cast<Probe *>(object);
  for (int a = 0; a < 3; a++) {
    min[a] = std::min(min[a], p->bb[a]);
    max[a] = std::max(max[a], p->bb[a + 3]);
  }
}
float probe_cost(RayAccelObject *)
{
  return 1.0f;
}
const RayAccelOps probe_ops = {probe_cast, nullptr, nullptr, nullptr, probe_bounds, probe_cost,
                               nullptr};

TEST(RayVBVH, ShapesOfSmallTrees)
{
  RaySoup soup;
  const float a[3] = {5, 0, 0}, b[3] = {6, 0, 0}, c[3] = {5, 1, 0};
  RayAccelObject *right = soup.tri(a, b, c);

  RayAccelObject *one = RE_rayaccel_vbvh_create(1);
  RE_rayaccel_insert(one, right);
  RE_rayaccel_build(one);
  int is_leaf = 0;
  EXPECT_EQ(vbvh_root_children(one, &is_leaf), 1);
  EXPECT_TRUE(is_leaf);
  RayQuery q = ray_query(5.2f, 0.2f, 1, 0, 0, -1);
  EXPECT_EQ(RE_rayaccel_cast(one, &q), 1);
  EXPECT_EQ(RE_rayaccel_cost(one), 1.0f);
  RE_rayaccel_release(one);

  /* Up to four handles are the root's own leaves; more split into at most four children. */
  for (int count : {2, 4, 5, 40}) {
    SCOPED_TRACE(count);
    Soup many(count);
    RayAccelObject *tree = many.build(RE_rayaccel_vbvh_create(count));
    EXPECT_EQ(vbvh_root_children(tree, &is_leaf), std::min(count, 4));
    EXPECT_FALSE(is_leaf);
    RE_rayaccel_release(tree);
  }
  RayAccelObject *none = RE_rayaccel_vbvh_create(0);
  RE_rayaccel_build(none);
  EXPECT_EQ(vbvh_root_children(none, &is_leaf), -1);
  RE_rayaccel_release(none);
}

/* Blocks that hold only faces: the walk tells one from the word that leads to it (the root's from
 * its header), then reads its rows at fixed places. A root of two to four faces, and the face
 * blocks below larger roots, must hit as the loop over every face does, by rays aimed into each
 * face from anywhere and by random ones. */
TEST(RayVBVH, BlocksOfFacesOnlyHitAsBruteForce)
{
  for (int count : {2, 3, 4, 5, 9, 17, 64}) {
    SCOPED_TRACE(count);
    Soup soup(count, unsigned(count));
    std::vector<RayQuery> rays = random_rays(200, unsigned(count) + 100);
    std::mt19937 rng{unsigned(count)};
    std::uniform_real_distribution<float> weight(0.05f, 0.45f), pos(-1.5f, 1.5f);
    for (RayAccelObject *h : soup.handles) {
      const TraceFace *f = RE_rayaccel_address<TraceFace>(h);
      for (int k = 0; k < 4; k++) {
        const float a = weight(rng), b = weight(rng);
        const float from[3] = {pos(rng), pos(rng), pos(rng)};
        float d[3];
        for (int i = 0; i < 3; i++) {
          d[i] = f->co1[i] + a * (f->co2[i] - f->co1[i]) + b * (f->co3[i] - f->co1[i]) - from[i];
        }
        rays.push_back(ray_query(from[0], from[1], from[2], d[0], d[1], d[2]));
      }
    }
    RayAccelObject *tree = soup.build(RE_rayaccel_vbvh_create(count));
    expect_brute_force_hits(soup, tree, rays, 2 * count);
    RE_rayaccel_release(tree);
  }
}

/* Faces whose corners are not numbers or infinite: their bounds give the binning no usable
 * extent, and the build still places every face, so the finite ones are hit as by brute force. */
TEST(RayVBVH, BoundsThatAreNotFiniteStillBuild)
{
  Soup soup(60, 5);
  const float bad[][3] = {{NAN, 0, 0}, {INFINITY, 0, 0}, {-INFINITY, 1, 0}, {0, NAN, NAN}};
  for (int i = 0; i < 8; i++) {
    const float *x = bad[i % 4];
    const float o[3] = {0.1f * float(i), 0, 0}, p[3] = {0, 0.1f, 0};
    soup.handles.push_back(soup.tri(x, o, p));
  }
  RayAccelObject *tree = soup.build(RE_rayaccel_vbvh_create(int(soup.handles.size())));
  int hits = 0;
  for (RayQuery ray : random_rays(500, 9)) {
    RayQuery ref = ray;
    const int expected = soup.brute(&ref);
    RayQuery got = ray;
    ASSERT_EQ(RE_rayaccel_cast(tree, &got), expected);
    if (expected) {
      hits++;
      EXPECT_EQ(got.hit_face, ref.hit_face);
      EXPECT_EQ(got.dist, ref.dist);
    }
  }
  EXPECT_GT(hits, 10);
  RE_rayaccel_release(tree);
}

/* The branchless box test that occlusion walks take against the one with early exits: the same
 * answer for boxes around, behind, beside and past the ray, for flat, reversed and NaN boxes and
 * for directions with zero components (infinite inverses, NaN slab distances on a face). */
TEST(RayBoxHit, BranchlessAgreesWithTheEarlyExits)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, INFINITY, NAN};
  int hits = 0, total = 0;
  for (int r = 0; r < 20000; r++) {
    float d[3] = {u(rng), u(rng), u(rng)};
    if (r % 5 == 0) {
      d[r % 3] = 0.0f;
    }
    RayQuery q = ray_query(u(rng), u(rng), u(rng), d[0], d[1], d[2],
                           (r % 3 == 0) ? std::fabs(u(rng)) : 1e30f);
    ray_query_setup(&q);
    float box[6];
    for (int a = 0; a < 3; a++) {
      const float x = u(rng), y = u(rng);
      box[a] = std::min(x, y);
      box[a + 3] = std::max(x, y);
    }
    if (r % 7 == 0) {
      box[r % 6] = specials[(r / 7) % 6];
    }
    if (r % 11 == 0) {
      /* Flat on the start: slab distances of 0 * inf. */
      box[r % 3] = box[r % 3 + 3] = q.start[r % 3];
    }
    const int expected = ray_box_hit(&q, box);
    EXPECT_EQ(ray_box_hit_branchless(&q, box), expected) << "case " << r;
    hits += expected;
    total++;
  }
  EXPECT_GT(hits, total / 20) << "too few hits to show anything";
  EXPECT_LT(hits, total - total / 20) << "too few misses to show anything";
}

/* The wide tree tests a node's child boxes four at a time and checks the distance on the pop:
 * each lane must give ray_box_hit's answer, over the same boxes and rays as above, with blocks of
 * one to nine boxes so that partly filled lanes are covered. */
TEST(RayBoxHit, ChildBlockLanesAgreeWithTheSingleTest)
{
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, INFINITY, NAN};
  int hits = 0, total = 0;
  for (int r = 0; r < 4000; r++) {
    float d[3] = {u(rng), u(rng), u(rng)};
    if (r % 5 == 0) {
      d[r % 3] = 0.0f;
    }
    RayQuery q = ray_query(u(rng), u(rng), u(rng), d[0], d[1], d[2],
                           (r % 3 == 0) ? std::fabs(u(rng)) : 1e30f);
    ray_query_setup(&q);
    const int count = 1 + r % 9;
    float boxes[9][6];
    for (int j = 0; j < count; j++) {
      float *box = boxes[j];
      for (int a = 0; a < 3; a++) {
        const float x = u(rng), y = u(rng);
        box[a] = std::min(x, y);
        box[a + 3] = std::max(x, y);
      }
      const int k = r * 9 + j;
      if (k % 7 == 0) {
        box[k % 6] = specials[(k / 7) % 6];
      }
      if (k % 11 == 0) {
        box[k % 3] = box[k % 3 + 3] = q.start[k % 3];
      }
    }
    for (bool branchless : {false, true}) {
      int lanes[9];
      vbvh_lanes_box_hits(&q, boxes, count, lanes, branchless);
      for (int j = 0; j < count; j++) {
        const int expected = ray_box_hit(&q, boxes[j]);
        EXPECT_EQ(lanes[j], expected) << "case " << r << " box " << j << " branchless "
                                      << branchless;
        hits += expected;
        total++;
      }
    }
  }
  EXPECT_GT(hits, total / 20) << "too few hits to show anything";
  EXPECT_LT(hits, total - total / 20) << "too few misses to show anything";
}

int always_break(void *)
{
  return 1;
}

/* The wide tree's two partitions of a run of prims at these centres (count of them, a run short
 * enough to be measured at once), by the bins of one axis from split on: true when the
 * branch-free one leaves the prims in the sweep's order with the same middle. */
bool vbvh_partitions_agree(const float (*centres)[3], int count, int axis, int split)
{
  std::vector<VBVHPrim> sweep(static_cast<size_t>(count)), lists;
  VBVHRange r = {0, count, {}, {}, 0.0f};
  for (int i = 0; i < count; i++) {
    VBVHPrim &p = sweep[size_t(i)];
    std::memset(&p, 0, sizeof(p));
    for (int a = 0; a < 3; a++) {
      p.bb[a] = p.bb[a + 3] = p.centre[a] = centres[i][a];
    }
    p.cost = 1.0f;
    p.index = uint32_t(i);
  }
  const VBVHMeasure m = measure_span(sweep.data(), 0, count);
  lane_box_store(r.bb, m.bb);
  lane_box_store(r.cb, m.cb);
  r.cost = m.cost;
  VBVHBinning binning[3];
  bool usable[3];
  binning_of(r, binning, usable);
  lists = sweep;
  const int mid = partition_sweep(sweep.data(), 0, count, binning[axis], split);
  if (partition_lists(lists.data(), 0, count, binning[axis], split) != mid) {
    return false;
  }
  for (int i = 0; i < count; i++) {
    if (lists[size_t(i)].index != sweep[size_t(i)].index) {
      return false;
    }
  }
  return true;
}

/* The branch-free partition of a split leaves the prims as the sweep does: a lone bin on either
 * side, alternating sides, many equal centres, centres that are not numbers, and the largest run
 * it takes. */
TEST(RayVBVH, BranchFreePartitionKeepsTheSweepsOrder)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  struct Case {
    int count, split;
    const char *what;
  };
  const Case cases[] = {{2, 1, "two"},
                        {5, 1, "small"},
                        {31, 16, "random"},
                        {32, 1, "first bin in front"},
                        {32, 31, "last bin behind"},
                        {100, 16, "alternate"},
                        {257, 8, "ties"},
                        {333, 20, "not numbers"},
                        {4096, 13, "largest"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::array<float, 3>> centres(size_t(c.count));
    for (int i = 0; i < c.count; i++) {
      for (float &x : centres[size_t(i)]) {
        x = u(rng);
      }
      if (std::strcmp(c.what, "alternate") == 0) {
        centres[size_t(i)][0] = (i % 2) ? 1.0f : -1.0f;
      }
      if (std::strcmp(c.what, "ties") == 0) {
        centres[size_t(i)][0] = float(i % 4);
      }
      if (std::strcmp(c.what, "not numbers") == 0 && i % 7 == 3) {
        centres[size_t(i)][0] = NAN;
      }
    }
    for (int axis = 0; axis < 3; axis++) {
      EXPECT_TRUE(vbvh_partitions_agree(
          reinterpret_cast<const float(*)[3]>(centres.data()), c.count, axis, c.split))
          << "axis " << axis;
    }
  }
}

TEST(RayVBVH, PendingBreakLeavesNoRoot)
{
  Soup soup(20);
  RayAccelObject *tree = RE_rayaccel_vbvh_create(20);
  RE_rayaccel_address<RayAccelObject>(tree)->control.test_break = always_break;
  soup.build(tree);
  int is_leaf;
  EXPECT_EQ(vbvh_root_children(tree, &is_leaf), -1);
  RayQuery q = ray_query(0, 0, -2, 0, 0, 1, 10.0f);
  EXPECT_EQ(RE_rayaccel_cast(tree, &q), 0);
  RE_rayaccel_release(tree);
}

/* A tree built on several threads is the tree of one thread: the same blocks byte for byte, and
 * every ray finds the same face at the same distance and coordinates, bit for bit. 20,000 prims:
 * the root's runs are split in chunks, on the threads when there are several. */
TEST(RayVBVH, ThreadedBuildGivesTheTreeOfOneThread)
{
  Soup soup(20000, 3);
  const std::vector<RayQuery> rays = random_rays(3000, 5);
  auto build = [&](int threads) {
    RayAccelObject *tree = RE_rayaccel_vbvh_create(int(soup.handles.size()));
    RE_rayaccel_address<RayAccelObject>(tree)->control.threads = threads;
    return soup.build(tree);
  };
  RayAccelObject *one = build(1);
  for (int threads : {2, 8, 15}) {
    SCOPED_TRACE(threads);
    RayAccelObject *many = build(threads);
    EXPECT_NE(vbvh_block_digest(one), 0ull);
    EXPECT_EQ(vbvh_block_digest(many), vbvh_block_digest(one));
    int hits = 0;
    for (const RayQuery &ray : rays) {
      RayQuery a = ray, b = ray;
      const int hit = RE_rayaccel_cast(one, &a);
      ASSERT_EQ(RE_rayaccel_cast(many, &b), hit);
      hits += hit;
      if (hit) {
        EXPECT_EQ(std::memcmp(&a.dist, &b.dist, sizeof(a.dist)), 0);
        EXPECT_EQ(a.hit_face, b.hit_face);
        EXPECT_EQ(a.hit_part, b.hit_part);
        EXPECT_EQ(std::memcmp(&a.u, &b.u, sizeof(a.u)), 0);
        EXPECT_EQ(std::memcmp(&a.v, &b.v, sizeof(a.v)), 0);
      }
    }
    EXPECT_GT(hits, 1000);
    RE_rayaccel_release(many);
  }
  RE_rayaccel_release(one);
}

/* A break asked once the threaded build has begun (the first ask is the build's own, before
 * it) stops every thread; the tree is left empty. */
std::atomic<int> break_calls{0};
int break_later(void *)
{
  return break_calls.fetch_add(1) >= 1 ? 1 : 0;
}

TEST(RayVBVH, BreakDuringAThreadedBuildLeavesNoRoot)
{
  Soup soup(20000, 4);
  RayAccelObject *tree = RE_rayaccel_vbvh_create(20000);
  RayAccelObject *record = RE_rayaccel_address<RayAccelObject>(tree);
  record->control.test_break = break_later;
  record->control.threads = 8;
  soup.build(tree);
  int is_leaf;
  EXPECT_EQ(vbvh_root_children(tree, &is_leaf), -1);
  EXPECT_GE(break_calls.load(), 2);
  RE_rayaccel_release(tree);
}

/* The walk for any processor and its AVX2 copy: every hit and everything the cast writes the
 * same bit for bit, for nearest and shadow rays, with and without an origin face. */
TEST(RayVBVH, WalksForAnyProcessorAndForAVX2HitAlike)
{
#if QVI_CPU_AVX2_VARIANTS
  if (!QVI_cpu_has_avx2()) {
    GTEST_SKIP() << "no AVX2 here";
  }
#else
  GTEST_SKIP() << "one walk only";
#endif
  Soup soup(2000, 3);
  GridSoup grid(600, 5, true);
  RayAccelObject *trees[2] = {soup.build(RE_rayaccel_vbvh_create(2000)),
                              grid.build(RE_rayaccel_vbvh_create(600))};
  std::vector<RayQuery> rays = random_rays(3000, 21);
  const std::vector<RayQuery> on_grid = grid_rays(3000, 22);
  rays.insert(rays.end(), on_grid.begin(), on_grid.end());
  int hits = 0;
  for (RayAccelObject *tree : trees) {
    for (size_t i = 0; i < rays.size(); i++) {
      for (const short mode : {short(RE_RAY_TRACE), short(RE_RAY_SHADOW)}) {
        SCOPED_TRACE(testing::Message() << "ray " << i << " mode " << mode);
        RayQuery q[2] = {rays[i], rays[i]};
        int hit[2];
        for (int avx2 = 0; avx2 < 2; avx2++) {
          q[avx2].mode = mode;
          if (i % 3 == 0) {
            /* An origin face, which the origin rule compares with each face passed. */
            q[avx2].origin_face = reinterpret_cast<RenderFace *>(&q[0]);
          }
          vbvh_walk_use_avx2 = avx2 == 1;
          hit[avx2] = RE_rayaccel_cast(tree, &q[avx2]);
        }
        vbvh_walk_use_avx2 = true;
        ASSERT_EQ(hit[0], hit[1]);
        hits += hit[0];
        EXPECT_EQ(std::memcmp(&q[0], &q[1], sizeof(RayQuery)), 0);
      }
    }
  }
  EXPECT_GT(hits, 1000);
  for (RayAccelObject *tree : trees) {
    RE_rayaccel_release(tree);
  }
}

TEST(RayVBVH, ShadowCastStopsAtTheFirstHit)
{
  Probe near_probe = {{&probe_ops, {}}, {0, 0, 1, 1, 1, 1.1f}, 0};
  Probe far_probe = {{&probe_ops, {}}, {0, 0, 5, 1, 1, 5.1f}, 0};
  for (short mode : {RE_RAY_SHADOW, RE_RAY_TRACE}) {
    near_probe.casts = far_probe.casts = 0;
    RayAccelObject *tree = RE_rayaccel_vbvh_create(2);
    RE_rayaccel_insert(tree, RE_rayaccel_tag(&near_probe, 2));
    RE_rayaccel_insert(tree, RE_rayaccel_tag(&far_probe, 2));
    RE_rayaccel_build(tree);
    /* A nearest-hit ray walks the nearer box first: its hit ends before the farther box. */
    RayQuery q = ray_query(0.5f, 0.5f, 0, 0, 0, 1, 10.0f, mode);
    EXPECT_EQ(RE_rayaccel_cast(tree, &q), 1);
    EXPECT_EQ(near_probe.casts + far_probe.casts, 1);
    if (mode == RE_RAY_TRACE) {
      EXPECT_EQ(near_probe.casts, 1);
    }
    /* Starting between the boxes, only the farther one is in reach. */
    RayQuery from_between = ray_query(0.5f, 0.5f, 3, 0, 0, 1, 10.0f, mode);
    near_probe.casts = far_probe.casts = 0;
    EXPECT_EQ(RE_rayaccel_cast(tree, &from_between), 1);
    EXPECT_EQ(far_probe.casts, 1);
    EXPECT_EQ(near_probe.casts, 0);
    RE_rayaccel_release(tree);
  }
}

/* The walk takes a face from its lanes and reads the face's record only where it must. Faces the
 * origin rule turns away (one of no instance and no face, for a ray of no origin; the ray's own
 * face) are walked past as the loop over every face walks past them, quads by either triangle. */
TEST(RayVBVH, FacesTheOriginRuleTurnsAwayAreWalkedPast)
{
  RaySoup soup;
  std::deque<TraceFace> bare;
  std::vector<RayAccelObject *> handles;
  /* Squares at z = 0 ... 7, quads and pairs of triangles by turns; the one at z = 2 has no
   * instance and no face. */
  for (int layer = 0; layer < 8; layer++) {
    const float z = float(layer);
    const float a[3] = {-1, -1, z}, b[3] = {1, -1, z}, c[3] = {1, 1, z}, d[3] = {-1, 1, z};
    if (layer == 2) {
      bare.emplace_back();
      handles.push_back(RE_traceface_init(&bare.back(), nullptr, nullptr, a, b, c, d));
    }
    else if (layer % 2 == 0) {
      handles.push_back(soup.traced(soup.face(soup.vert(a[0], a[1], z), soup.vert(b[0], b[1], z),
                                              soup.vert(c[0], c[1], z), soup.vert(d[0], d[1], z))));
    }
    else {
      handles.push_back(soup.tri(a, b, c));
      handles.push_back(soup.tri(a, c, d));
    }
  }
  RayAccelObject *tree = RE_rayaccel_vbvh_create(int(handles.size()));
  for (RayAccelObject *h : handles) {
    RE_rayaccel_insert(tree, h);
  }
  RE_rayaccel_build(tree);
  const auto brute = [&handles](RayQuery *q) {
    ray_query_setup(q);
    int hit = 0;
    for (RayAccelObject *h : handles) {
      hit |= RE_rayaccel_intersect(h, q);
      if (hit && q->mode == RE_RAY_SHADOW) {
        break;
      }
    }
    return hit;
  };
  const auto same_bits = [](float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  struct Case {
    const char *what;
    float z, dz;
    /* The ray's own face: index into the soup's faces, or -1 for none. */
    int origin;
  };
  const Case cases[] = {
      {"from below, no origin", -1.0f, 1.0f, -1},
      {"onto the bare square, no origin", 3.5f, -1.0f, -1},
      {"from the bare square, no origin", 2.0f, 1.0f, -1},
      {"from a quad, its own face", 0.0f, 1.0f, 0},
      {"from a triangle, its own face", 3.0f, -1.0f, 3},
      {"from a triangle, another face", 3.0f, -1.0f, 4},
  };
  for (const Case &c : cases) {
    for (short mode : {RE_RAY_TRACE, RE_RAY_SHADOW}) {
      for (const float xy : {-0.6f, -0.05f, 0.0f, 0.3f, 0.75f}) {
        SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode << ", at " << xy);
        RayQuery q = ray_query(xy, 0.5f * xy + 0.1f, c.z, 0, 0, c.dz, 100.0f, mode);
        if (c.origin >= 0) {
          q.origin_instance = &soup.obi;
          q.origin_face = &soup.faces[size_t(c.origin)];
        }
        RayQuery ref = q;
        const int expected = brute(&ref);
        ASSERT_EQ(RE_rayaccel_cast(tree, &q), expected);
        if (expected && mode == RE_RAY_TRACE) {
          EXPECT_TRUE(same_bits(q.dist, ref.dist)) << q.dist << " " << ref.dist;
          EXPECT_EQ(q.hit_face, ref.hit_face);
          EXPECT_EQ(q.hit_instance, ref.hit_instance);
          EXPECT_EQ(q.hit_part, ref.hit_part);
          EXPECT_TRUE(same_bits(q.u, ref.u) && same_bits(q.v, ref.v));
          EXPECT_EQ(q.previous_hit, ref.previous_hit);
        }
      }
    }
  }
  RE_rayaccel_release(tree);
}

TEST(RayVBVH, EqualBoxesSplitInTheMiddle)
{
  /* Thousands of copies of one face: no plane parts their centres, so each run is halved in its
   * order and the tree stays four wide and shallow. */
  RaySoup soup;
  RenderFace *f = soup.face(soup.vert(0, 0, 0), soup.vert(1, 0, 0), soup.vert(0, 1, 0));
  const int count = 3000;
  RayAccelObject *tree = RE_rayaccel_vbvh_create(count);
  for (int i = 0; i < count; i++) {
    RE_rayaccel_insert(tree, soup.traced(soup.face(f->v1, f->v2, f->v3)));
  }
  RE_rayaccel_build(tree);
  int is_leaf;
  EXPECT_EQ(vbvh_root_children(tree, &is_leaf), 4);
  RayQuery q = ray_query(0.2f, 0.2f, 1, 0, 0, -1);
  EXPECT_EQ(RE_rayaccel_cast(tree, &q), 1);
  EXPECT_FLOAT_EQ(q.dist, 1.0f);
  RE_rayaccel_release(tree);
}

TEST(RayVBVH, LopsidedSplitsBuildOnASmallStack)
{
  /* Equal boxes, which no plane parts: the build must not follow the splits on the call stack.
   * It runs on a 256 KB stack. */
  RaySoup soup;
  RenderFace *f = soup.face(soup.vert(0, 0, 0), soup.vert(1, 0, 0), soup.vert(0, 1, 0));
  const int count = 8000;
  RayAccelObject *tree = RE_rayaccel_vbvh_create(count);
  for (int i = 0; i < count; i++) {
    RE_rayaccel_insert(tree, soup.traced(soup.face(f->v1, f->v2, f->v3)));
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *t) -> void * {
                  RE_rayaccel_build(static_cast<RayAccelObject *>(t));
                  return nullptr;
                },
                tree),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  RayQuery q = ray_query(0.2f, 0.2f, 1, 0, 0, -1);
  EXPECT_EQ(RE_rayaccel_cast(tree, &q), 1);
  EXPECT_FLOAT_EQ(q.dist, 1.0f);
  RE_rayaccel_release(tree);
}

TEST(RayOctree, CellChainsAndMisses)
{
  RaySoup soup;
  RayAccelObject *oc = RE_rayaccel_octree_create(64, 10);
  /* Nine tiny faces inside one cell near the origin; one far face spans the box. */
  for (int i = 0; i < 9; i++) {
    const float z = 0.001f * float(i);
    const float a[3] = {0, 0, z}, b[3] = {0.01f, 0, z}, c[3] = {0, 0.01f, z};
    RE_rayaccel_insert(oc, soup.tri(a, b, c));
  }
  const float a[3] = {0, 0, 10}, b[3] = {10, 0, 10}, c[3] = {0, 10, 10};
  RE_rayaccel_insert(oc, soup.tri(a, b, c));
  testing::internal::CaptureStdout();
  RE_rayaccel_build(oc);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find(" - "), std::string::npos);
  EXPECT_EQ(octree_chain_length(oc, 0, 0, 0), 2);
  EXPECT_EQ(octree_chain_length(oc, 40, 40, 0), 0);

  RayQuery into_cell = ray_query(0.002f, 0.002f, -1, 0, 0, 1);
  ASSERT_EQ(RE_rayaccel_cast(oc, &into_cell), 1);
  EXPECT_NEAR(into_cell.dist, 1.0f, 1e-5f);

  RayQuery miss = ray_query(50, 50, -1, 0, 0, 1);
  EXPECT_EQ(RE_rayaccel_cast(oc, &miss), 0);

  /* A tenth face beyond the size given at creation is refused, not written past the array. */
  RayAccelObject *small = RE_rayaccel_octree_create(64, 1);
  RE_rayaccel_insert(small, soup.tri(a, b, c));
  testing::internal::CaptureStderr();
  RE_rayaccel_insert(small, soup.tri(a, b, c));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("octree"), std::string::npos);
  RE_rayaccel_release(small);
  RE_rayaccel_release(oc);
}

TEST(RayInstance, IdentityAndTranslation)
{
  Soup soup(60);
  RayAccelObject *target = soup.build(RE_rayaccel_vbvh_create(int(soup.handles.size())));
  ObjectInstanceRen other{};
  float identity[4][4];
  QVI_m4_identity(identity);
  RayAccelObject *same = RE_rayaccel_instance_create(target, identity, &other, &soup.obi);
  float moved_mat[4][4];
  QVI_m4_identity(moved_mat);
  moved_mat[3][0] = 10.0f;
  RayAccelObject *moved = RE_rayaccel_instance_create(target, moved_mat, &other, &soup.obi);
  EXPECT_EQ(RE_rayaccel_cost(same), 2.0f);

  int hits = 0;
  for (RayQuery ray : random_rays(500, 3)) {
    RayQuery ref = ray;
    const int expected = RE_rayaccel_cast(target, &ref);
    RayQuery got = ray;
    ASSERT_EQ(RE_rayaccel_cast(same, &got), expected);
    RayQuery shifted = ray;
    shifted.start[0] += 10.0f;
    ASSERT_EQ(RE_rayaccel_cast(moved, &shifted), expected);
    if (expected) {
      hits++;
      EXPECT_EQ(got.hit_face, ref.hit_face);
      EXPECT_EQ(got.hit_instance, &other);
      EXPECT_NEAR(got.dist, ref.dist, 1e-6f);
      EXPECT_NEAR(shifted.dist, ref.dist, 1e-4f);
      EXPECT_EQ(shifted.hit_face, ref.hit_face);
    }
    /* The query comes back with its own ray. */
    EXPECT_EQ(shifted.start[0], ray.start[0] + 10.0f);
    EXPECT_EQ(got.dir[1], ray.dir[1]);
  }
  EXPECT_GT(hits, 10);

  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  RE_rayaccel_merge_bounds(moved, min, max);
  EXPECT_GT(min[0], 8.0f);

  /* A ray leaving a face of this instance does not hit that face through the target. */
  RayQuery leave = ray_query(0, 0, 0, 0, 0, 1);
  const TraceFace *first = RE_rayaccel_address<TraceFace>(soup.handles[0]);
  for (int a = 0; a < 3; a++) {
    leave.start[a] = (first->co1[a] + first->co2[a] + first->co3[a]) / 3.0f;
  }
  leave.dir[0] = -leave.start[0];
  leave.dir[1] = -leave.start[1];
  leave.dir[2] = 3.0f - leave.start[2];
  leave.origin_instance = &other;
  leave.origin_face = first->face;
  RE_rayaccel_cast(same, &leave);
  EXPECT_NE(leave.hit_face, first->face);
  EXPECT_EQ(leave.origin_instance, &other);

  RE_rayaccel_release(same);
  RE_rayaccel_release(moved);
  RE_rayaccel_release(target);
}

}  // namespace
