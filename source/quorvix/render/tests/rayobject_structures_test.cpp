/* The acceleration structures against a brute-force loop over the same faces, and the shapes the
 * builders must produce. */
#include "ray_fixture.h"
#include "rayobject_intern.h"

#include "QVI_math_matrix.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{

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

TEST(RayStructures, NearestHitMatchesBruteForce)
{
  Soup soup(400);
  const std::vector<RayQuery> rays = random_rays(2000, 11);
  testing::internal::CaptureStdout(); /* the octree prints its box */
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.name);
    RayAccelObject *tree = soup.build(kind.create(int(soup.handles.size())));
    int hits = 0;
    for (RayQuery ray : rays) {
      RayQuery ref = ray;
      const int expected = soup.brute(&ref);
      RayQuery got = ray;
      ASSERT_EQ(RE_rayaccel_cast(tree, &got), expected);
      if (expected) {
        hits++;
        EXPECT_EQ(got.hit_face, ref.hit_face);
        EXPECT_FLOAT_EQ(got.dist, ref.dist);
        EXPECT_EQ(got.hit_part, ref.hit_part);
      }
      /* Shadow rays: any hit, and only when there is one. */
      RayQuery shadow = ray;
      shadow.mode = RE_RAY_SHADOW;
      EXPECT_EQ(RE_rayaccel_cast(tree, &shadow), expected);
    }
    EXPECT_GT(hits, 100);
    RE_rayaccel_release(tree);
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
  const float d[3] = {0, 0, 0}, e[3] = {1, 0, 0}, f[3] = {0, 1, 0};
  RayAccelObject *right = soup.tri(a, b, c), *left = soup.tri(d, e, f);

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

  /* Two handles split at offset 1 on axis 0: the lower x first, whatever the insertion order. */
  RTBuilder *builder = RTBuilder_create(2);
  RTBuilder_insert(builder, right);
  RTBuilder_insert(builder, left);
  RTBuilder_close(builder, nullptr);
  ASSERT_EQ(RTBuilder_split(builder, 2), 2);
  EXPECT_EQ(builder->split_offsets[1], 1);
  RTBuilder view;
  RTBuilder_child_view(builder, 0, &view);
  ASSERT_EQ(RTBuilder_count(&view), 1);
  EXPECT_EQ(RTBuilder_handle_at(&view, 0), left);
  RTBuilder_release(builder);
}

TEST(RayVBVH, SweepPrefersTheSeparatingAxis)
{
  /* Two clusters far apart on y, spread a little on x: the split falls between the clusters. */
  RaySoup soup;
  std::vector<RayAccelObject *> low, high;
  RTBuilder *builder = RTBuilder_create(8);
  for (int i = 0; i < 4; i++) {
    const float x = float(i) * 0.3f;
    const float a[3] = {x, 0, 0}, b[3] = {x + 0.2f, 0, 0}, c[3] = {x, 0.2f, 0};
    const float d[3] = {x + 0.1f, 50, 0}, e[3] = {x + 0.3f, 50, 0}, f[3] = {x + 0.1f, 50.2f, 0};
    low.push_back(soup.tri(a, b, c));
    high.push_back(soup.tri(d, e, f));
    RTBuilder_insert(builder, low.back());
    RTBuilder_insert(builder, high.back());
  }
  RTBuilder_close(builder, nullptr);
  ASSERT_EQ(RTBuilder_split(builder, 2), 2);
  EXPECT_EQ(builder->split_offsets[1], 4);
  RTBuilder view;
  RTBuilder_child_view(builder, 0, &view);
  for (int i = 0; i < RTBuilder_count(&view); i++) {
    EXPECT_NE(std::find(low.begin(), low.end(), RTBuilder_handle_at(&view, i)), low.end());
  }
  RTBuilder_release(builder);
}

/* Recursive splits of a random soup: every child view keeps each axis array in the order the
 * close sorted it (the partition is stable) and holds the same handles on all three axes. */
void check_split_views(RTBuilder *builder)
{
  const int n = RTBuilder_count(builder);
  if (n < 2) {
    return;
  }
  const int children = RTBuilder_split(builder, 2);
  for (int c = 0; c < children; c++) {
    RTBuilder view;
    RTBuilder_child_view(builder, c, &view);
    const int m = RTBuilder_count(&view);
    std::vector<RayAccelObject *> sets[3];
    for (int a = 0; a < 3; a++) {
      for (int i = 0; i < m; i++) {
        const RTBuilderItem &e = view.axis_sorted[a][i];
        sets[a].push_back(RTBuilder_item_handle(&view, e));
        if (i > 0) {
          const RTBuilderItem &p = view.axis_sorted[a][i - 1];
          ASSERT_TRUE(p.bb[a] < e.bb[a] ||
                      (p.bb[a] == e.bb[a] &&
                       RTBuilder_item_handle(&view, p) < RTBuilder_item_handle(&view, e)))
              << "axis " << a << " entry " << i << " of " << m;
        }
      }
      std::sort(sets[a].begin(), sets[a].end());
    }
    ASSERT_EQ(sets[0], sets[1]);
    ASSERT_EQ(sets[0], sets[2]);
    check_split_views(&view);
  }
}

/* Triangles with corners on a coarse grid: many equal keys, zeros of both signs. */
struct GridSoup : RaySoup {
  std::vector<RayAccelObject *> handles;

  GridSoup(int count, unsigned seed)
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
      handles.push_back(traced(face(a, b, c)));
    }
  }
};

/* Equal keys are ordered by handle address, so the handles go in shuffled as well as in order. */
TEST(RayVBVH, SplitsKeepEveryAxisSorted)
{
  for (int count : {3, 40, 300}) {
    for (bool grid : {false, true}) {
      for (bool shuffled : {false, true}) {
        SCOPED_TRACE(testing::Message() << count << (grid ? " grid" : "")
                                        << (shuffled ? " shuffled" : ""));
        Soup soup(grid ? 0 : count, unsigned(count));
        GridSoup grid_soup(grid ? count : 0, unsigned(count));
        std::vector<RayAccelObject *> handles = grid ? grid_soup.handles : soup.handles;
        if (shuffled) {
          std::shuffle(handles.begin(), handles.end(), std::mt19937(unsigned(count)));
        }
        RTBuilder *builder = RTBuilder_create(count);
        for (RayAccelObject *h : handles) {
          RTBuilder_insert(builder, h);
        }
        RTBuilder_close(builder, nullptr);
        check_split_views(builder);
        RTBuilder_release(builder);
      }
    }
  }
}

/* The cheapest split of a view by trying every offset on every axis with the bounds merged
 * afresh: the offset, and the axis whose order the split follows; the first on equal costs. */
std::pair<int, int> cheapest_split(const RTBuilder *view)
{
  const int n = RTBuilder_count(view);
  float best = 3.4028235e38f;
  std::pair<int, int> pick{0, n / 2};
  for (int a = 0; a < 3; a++) {
    const RTBuilderItem *items = view->axis_sorted[a];
    for (int i = 1; i < n; i++) {
      float l[6], r[6];
      std::copy(items[0].bb, items[0].bb + 6, l);
      std::copy(items[n - 1].bb, items[n - 1].bb + 6, r);
      float lc = items[0].cost, rc = items[n - 1].cost;
      for (int j = 1; j < i; j++) {
        for (int k = 0; k < 3; k++) {
          l[k] = std::min(l[k], items[j].bb[k]);
          l[k + 3] = std::max(l[k + 3], items[j].bb[k + 3]);
        }
        lc += items[j].cost;
      }
      for (int j = n - 2; j >= i; j--) {
        for (int k = 0; k < 3; k++) {
          r[k] = std::min(items[j].bb[k], r[k]);
          r[k + 3] = std::max(items[j].bb[k + 3], r[k + 3]);
        }
        rc = items[j].cost + rc;
      }
      const float total = box_surface_area(l) * (std::log(float(i)) + lc) +
                          box_surface_area(r) * (std::log(float(n - i)) + rc);
      if (total < best) {
        best = total;
        pick = {a, i};
      }
    }
  }
  return pick;
}

/* Soups on a coarse grid, where many boxes are equal or share faces and zeros come signed, split
 * where trying every offset does and keep the chosen axis's first entries on the left. */
TEST(RayVBVH, SplitTakesTheCheapestOffset)
{
  for (unsigned seed : {1u, 2u, 3u}) {
    for (int count : {3, 17, 120}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " count " << count);
      GridSoup soup(count, seed);
      RTBuilder *builder = RTBuilder_create(count);
      for (RayAccelObject *h : soup.handles) {
        RTBuilder_insert(builder, h);
      }
      RTBuilder_close(builder, nullptr);
      std::vector<RTBuilder> views{*builder};
      for (size_t v = 0; v < views.size() && v < 12; v++) {
        RTBuilder &view = views[v];
        const int n = RTBuilder_count(&view);
        if (n < 3) {
          continue;
        }
        const auto [axis, offset] = cheapest_split(&view);
        std::vector<RayAccelObject *> expect;
        for (int i = 0; i < offset; i++) {
          expect.push_back(RTBuilder_item_handle(&view, view.axis_sorted[axis][i]));
        }
        ASSERT_EQ(RTBuilder_split(&view, 2), 2);
        ASSERT_EQ(view.split_offsets[1], offset) << "view " << v << " of " << n;
        RTBuilder left, right;
        RTBuilder_child_view(&view, 0, &left);
        RTBuilder_child_view(&view, 1, &right);
        for (int a = 0; a < 3; a++) {
          std::vector<RayAccelObject *> got;
          for (int i = 0; i < offset; i++) {
            got.push_back(RTBuilder_item_handle(&left, left.axis_sorted[a][i]));
          }
          if (a == axis) {
            EXPECT_EQ(got, expect) << "axis " << a;
          }
          std::sort(got.begin(), got.end());
          std::vector<RayAccelObject *> sorted = expect;
          std::sort(sorted.begin(), sorted.end());
          EXPECT_EQ(got, sorted) << "axis " << a;
        }
        views.push_back(left);
        views.push_back(right);
      }
      RTBuilder_release(builder);
    }
  }
}

/* Boxes from a few values, infinities and NaN among them, so that bounds are often equal or zeros
 * of both signs: the vector test of holding agrees with the axis by axis one. */
TEST(RayVBVH, BoxHoldingLanesAgree)
{
  const float values[] = {-1.0f, -0.0f, 0.0f, 0.5f, 1.0f, INFINITY, -INFINITY, NAN};
  std::mt19937 rng(23);
  int held = 0;
  for (int k = 0; k < 20000; k++) {
    float outer[6], inner[6];
    for (int a = 0; a < 6; a++) {
      outer[a] = values[rng() % 8];
      inner[a] = values[rng() % 8];
    }
    const int expect = box_contains(outer, inner);
    held += expect;
    ASSERT_EQ(box_contains_lanes(outer, inner), expect) << "case " << k;
  }
  EXPECT_GT(held, 0);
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
    RayQuery q = ray_query(0.5f, 0.5f, 0, 0, 0, 1, 10.0f, mode);
    EXPECT_EQ(RE_rayaccel_cast(tree, &q), 1);
    EXPECT_EQ(near_probe.casts + far_probe.casts, mode == RE_RAY_SHADOW ? 1 : 2);
    RE_rayaccel_release(tree);
  }
}

TEST(RayVBVH, WideNodesOutgrowTheFixedStack)
{
  /* Thousands of copies of one face: equal boxes flatten into one wide node whose children do
   * not fit the 1024-entry stack. */
  RaySoup soup;
  RenderFace *f = soup.face(soup.vert(0, 0, 0), soup.vert(1, 0, 0), soup.vert(0, 1, 0));
  const int count = 3000;
  RayAccelObject *tree = RE_rayaccel_vbvh_create(count);
  RenderFace *last = nullptr;
  for (int i = 0; i < count; i++) {
    last = soup.face(f->v1, f->v2, f->v3);
    RE_rayaccel_insert(tree, soup.traced(last));
  }
  RE_rayaccel_build(tree);
  int is_leaf;
  EXPECT_GT(vbvh_root_children(tree, &is_leaf), 1024);
  RayQuery q = ray_query(0.2f, 0.2f, 1, 0, 0, -1);
  EXPECT_EQ(RE_rayaccel_cast(tree, &q), 1);
  EXPECT_FLOAT_EQ(q.dist, 1.0f);
  RE_rayaccel_release(tree);
}

TEST(RayVBVH, LopsidedSplitsBuildOnASmallStack)
{
  /* Equal boxes split one from the rest at every level: a tree as deep as it has faces, which a
   * recursive build would follow on the call stack. The build runs on a 256 KB stack. */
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
