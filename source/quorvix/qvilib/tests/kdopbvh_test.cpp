/*
 * Checks a k-DOP bounding volume tree by reading its node records and by comparing its queries
 * with answers worked out separately. Helpers make triangles or points from a fixed seed, add them
 * as leaves numbered by position, then build; the order matters, since a built tree refuses leaves
 * and an unbuilt one finds nothing. Queries are held against brute force and against recursive
 * walks over the same nodes, which must reach the same leaves in the same order. Exact callbacks
 * get their state through userdata and lower the result's distance, which prunes later nodes.
 */
#include "QVI_kdopbvh.h"

#include "QVI_math_geom.h"
#include "QVI_math_geom_inline.h"
#include "QVI_math_vector.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

/* The thirteen k-DOP directions, typed out again so that a slip in the library's table shows. */
const float kAxes[13][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1},  {1, -1, 1}, {1, 1, -1}, {1, -1, -1},
    {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, -1, 0}, {1, 0, -1}, {0, 1, -1},
};

// A half-open range of rows in kAxes: stop is one past the last. Direction a has its lower bound
// at bv[2 * a] and its upper bound at bv[2 * a + 1].
struct AxisRange {
  int start, stop;
};

// Picks the directions a k-DOP of this many bounds uses. 6, 8 and 14 take the first 3, 4 and 7
// rows, but 18 takes rows 7 to 12 and so leaves out x, y and z. The default stands for 26; a count
// the tree refuses would also land there, so callers must pass a valid one.
AxisRange axis_range(int axis)
{
  switch (axis) {
  case 6:
    return {0, 3};
  case 8:
    return {0, 4};
  case 14:
    return {0, 7};
  case 18:
    return {7, 13};
  default:
    return {0, 13};
  }
}

// Lets unique_ptr own a tree, so a test that leaves early through an ASSERT still frees it.
// unique_ptr skips the deleter for null, so a refused creation needs no special case.
struct TreeDeleter {
  void operator()(BVHTree *tree) const { QVI_bvhtree_delete(tree); }
};
using TreePtr = std::unique_ptr<BVHTree, TreeDeleter>;

struct Tri {
  float co[3][3];
};

// Each triangle gets a centre within extent of the origin and corners within size of that centre
// on each axis, so it spans at most 2 * size per axis and may reach extent + size from the origin.
// The same seed gives the same triangles again within one build of the tests.
std::vector<Tri> random_tris(int count, unsigned seed, float extent, float size)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-extent, extent);
  std::uniform_real_distribution<float> off(-size, size);
  std::vector<Tri> tris(static_cast<size_t>(count));
  for (Tri &t : tris) {
    // Braces evaluate from left to right, so the draws go to x, y and z in that order; separate
    // function arguments would not promise this.
    const float c[3] = {pos(rng), pos(rng), pos(rng)};
    for (auto &v : t.co) {
      for (int i = 0; i < 3; i++) {
        v[i] = c[i] + off(rng);
      }
    }
  }
  return tris;
}

std::vector<std::array<float, 3>> random_points(int count, unsigned seed, float extent)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-extent, extent);
  std::vector<std::array<float, 3>> points(static_cast<size_t>(count));
  for (auto &p : points) {
    p = {pos(rng), pos(rng), pos(rng)};
  }
  return points;
}

// Leaf i holds triangle i, so an index from a query can be used directly in tris. The capacity
// equals the count, and the tree comes back built, so no leaf can be added afterwards.
TreePtr tree_of_tris(const std::vector<Tri> &tris, int tree_type, int axis, float epsilon = 0.0f)
{
  TreePtr tree(
      QVI_bvhtree_create(int(tris.size()), epsilon, (unsigned char)tree_type, (unsigned char)axis));
  for (size_t i = 0; i < tris.size(); i++) {
    // EXPECT and not ASSERT: the fatal macros return without a value, which a function that
    // returns a tree cannot do.
    EXPECT_EQ(QVI_bvhtree_add_leaf(tree.get(), int(i), tris[i].co, 3), 1);
  }
  QVI_bvhtree_build(tree.get());
  return tree;
}

// As tree_of_tris, with one point per leaf. Such a leaf is a box of half-width epsilon around its
// point, since an epsilon of 0 is raised to the tree's floor.
TreePtr tree_of_points(const std::vector<std::array<float, 3>> &points, int tree_type, int axis)
{
  TreePtr tree(
      QVI_bvhtree_create(int(points.size()), 0.0f, (unsigned char)tree_type, (unsigned char)axis));
  for (size_t i = 0; i < points.size(); i++) {
    const float co[1][3] = {{points[i][0], points[i][1], points[i][2]}};
    EXPECT_EQ(QVI_bvhtree_add_leaf(tree.get(), int(i), co, 1), 1);
  }
  QVI_bvhtree_build(tree.get());
  return tree;
}

/* The k-DOP of a triangle widened by eps, as the tree should hold it. */
std::vector<float> kdop_of(const Tri &t, int axis, float eps)
{
  const AxisRange r = axis_range(axis);
  // Room for 13 directions with two bounds each, whatever the axis count, so that direction a sits
  // at the same place in each k-DOP. Entries outside the range stay 0 and must not be compared.
  std::vector<float> bv(26, 0.0f);
  for (int a = r.start; a < r.stop; a++) {
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const auto &v : t.co) {
      // The directions are not unit vectors, so these are plain dot products and not distances.
      // Epsilon is added to them unscaled: a projection of 7 on (1, 1, 1) with eps 0.5 gives the
      // bounds 6.5 and 7.5.
      const float p = v[0] * kAxes[a][0] + v[1] * kAxes[a][1] + v[2] * kAxes[a][2];
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
    bv[2 * a] = lo - eps;
    bv[2 * a + 1] = hi + eps;
  }
  return bv;
}

// Two k-DOPs overlap unless some direction in [start, stop) separates them. The comparisons are
// strict, so touching counts: [0, 1] and [1, 2] overlap, as 1 > 1 is false. Both sides must have
// filled the directions in the range.
bool kdops_overlap(const std::vector<float> &a, const std::vector<float> &b, int start, int stop)
{
  for (int i = start; i < stop; i++) {
    if (a[2 * i] > b[2 * i + 1] || b[2 * i] > a[2 * i + 1]) {
      return false;
    }
  }
  return true;
}

// Copies the pairs out, so the caller still owns the overlap array and may free it right after.
// Sorting takes the order of the walk out of the comparison, while a pair reported twice stays in
// twice and makes the test fail.
std::vector<std::pair<int, int>> sorted_pairs(const BVHTreeOverlap *overlap, int count)
{
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < count; i++) {
    pairs.emplace_back(overlap[i].indexA, overlap[i].indexB);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// One shape of tree to test: tree_type is the largest number of children of a node, axis the
// number of bounds of its k-DOP.
struct Config {
  const char *name;
  int tree_type;
  int axis;
};

// Covers small and large branching and k-DOPs with and without x, y and z in their range. The
// reference walks read bv[0] to bv[5] for each of these, the 18-DOP included, though its own range
// starts at direction 7.
const Config kConfigs[] = {
    {"binary 6-DOP", 2, 6},  {"ternary 14-DOP", 3, 14}, {"quad 6-DOP", 4, 6},
    {"8-ary 26-DOP", 8, 26}, {"32-ary 8-DOP", 32, 8}, {"quad 18-DOP", 4, 18},
};

/* ---- Exact callbacks ---- */

struct PointSet {
  const std::vector<std::array<float, 3>> *points;
  // Counts the leaves tested exactly, which shows how much the bounds have culled.
  int calls = 0;
};

// Measures to the real point and not to the leaf's box. Distances are squared, as is result->dist.
// The strict comparison keeps the first of two equally near points, and lowering result->dist lets
// the walk skip nodes that are farther away.
void nearest_point_cb(void *userdata, int index, const float co[3], BVHNearestResult *result)
{
  PointSet *set = static_cast<PointSet *>(userdata);
  set->calls++;
  const float *p = (*set->points)[size_t(index)].data();
  const float d = QVI_v3_dist_sq(co, p);
  if (d < result->dist) {
    result->index = index;
    result->dist = d;
    QVI_v3_copy(result->co, p);
  }
}

// Exact ray test for the leaf's own triangle; userdata is the triangle vector itself, so leaf
// indices must be positions in it. A hit no nearer than result->dist changes nothing, so
// result->dist works both as the starting limit and as the best hit so far.
void raycast_tri_cb(void *userdata, int index, const BVHRay *ray, BVHRayResult *result)
{
  const std::vector<Tri> &tris = *static_cast<const std::vector<Tri> *>(userdata);
  const Tri &t = tris[size_t(index)];
  float lambda;
  // The order of the two conditions matters: lambda is uninitialised until the intersection
  // reports a hit, so it may be compared only after that.
  if (QVI_v3_ray_tri_intersect(ray->origin, ray->direction, t.co[0], t.co[1], t.co[2], &lambda,
                               nullptr) &&
      lambda < result->dist) {
    result->index = index;
    result->dist = lambda;
    QVI_v3_madd(result->co, ray->origin, ray->direction, lambda);
  }
}

/* ---- Structure ---- */

void subtree_keys(const BVHNode *node, int key, float *lo, float *hi)
{
  // Folds this leaf's bound into lo and hi. The caller must start them at FLT_MAX and -FLT_MAX,
  // since the recursion passes the same two variables through the whole subtree.
  if (node->totnode == 0) {
    *lo = std::min(*lo, node->bv[key]);
    *hi = std::max(*hi, node->bv[key]);
    return;
  }
  for (int k = 0; k < node->totnode; k++) {
    subtree_keys(node->children[k], key, lo, hi);
  }
}

/* The leaves under child k of a node have upper bounds on the node's split axis no greater than
 * those under child k + 1: what the partial ordering of the build promises. */
void check_split_order(const BVHNode *node)
{
  if (node->totnode == 0) {
    return;
  }
  // The index of the upper bound on the split axis: axis 1 gives bv[3].
  const int key = 2 * node->main_axis + 1;
  float prev_hi = -FLT_MAX;
  for (int k = 0; k < node->totnode; k++) {
    float lo = FLT_MAX, hi = -FLT_MAX;
    subtree_keys(node->children[k], key, &lo, &hi);
    // Starting prev_hi at -FLT_MAX lets the first child pass. Equality is allowed, because leaves
    // with the same bound may fall on both sides of a split.
    EXPECT_LE(prev_hi, lo) << "child " << k;
    prev_hi = hi;
    check_split_order(node->children[k]);
  }
}

// Walks down from a branch, checks the links and bounds of the children and appends the leaf
// indices in walk order. Being void, it can use ASSERT, but that leaves just the current call;
// callers go on, and so they compare the collected leaves as well.
void collect_leaves(const BVHTree *tree, const BVHNode *node, std::vector<int> *leaves,
                    int *depth_guard)
{
  // Despite its name the counter holds the nodes entered during the whole walk, not the depth.
  // Links that form a loop would otherwise recurse without end.
  ASSERT_LT(++*depth_guard, 100000) << "the walk does not end";
  if (node->totnode == 0) {
    leaves->push_back(node->index);
    return;
  }
  ASSERT_LE(node->totnode, tree->tree_type);
  // The split axis must be x, y or z, because the walks use it as an index into arrays of three.
  ASSERT_LE(node->main_axis, 2);
  // Goes over the full width of the node and not just totnode, so that unused slots are checked to
  // be null.
  for (int k = 0; k < tree->tree_type; k++) {
    const BVHNode *child = node->children[k];
    if (k >= node->totnode) {
      EXPECT_EQ(child, nullptr) << "slot " << k << " past totnode";
      continue;
    }
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, node);
    // skip[0] leads to the previous sibling and skip[1] to the next; at either end the parent's
    // own link is taken over. Under a binary root, whose links are null, child 0 has {null, child
    // 1} and child 1 has {child 0, null}, so the last child of child 0 skips on to child 1.
    EXPECT_EQ(child->skip[0], k == 0 ? node->skip[0] : node->children[k - 1]);
    EXPECT_EQ(child->skip[1], k + 1 == node->totnode ? node->skip[1] : node->children[k + 1]);
    // A parent must enclose its children in each direction the tree keeps, or a query could reject
    // the parent while a leaf below it still matches.
    for (int a = tree->start_axis; a < tree->stop_axis; a++) {
      EXPECT_LE(node->bv[2 * a], child->bv[2 * a]);
      EXPECT_GE(node->bv[2 * a + 1], child->bv[2 * a + 1]);
    }
    collect_leaves(tree, child, leaves, depth_guard);
  }
}

/* ---- Reference walks ----
 * The nearest, ray and range walks written out from the node records, testing each node when
 * its turn comes: the callbacks of the library's queries must come in the same order. */

struct RefRay {
  float origin[3], dir[3], radius;
  // dot has tiny components set to 0 and serves the thick test and the child order; inv keeps the
  // reciprocal of the unrounded component and serves the thin test.
  float dot[3], inv[3];
  // 1 where the ray runs down the axis and so enters a slab through its upper bound, else 0. It is
  // used as an offset into the bounds.
  int near_is_max[3];
};

// Prepares a ray for the reference walk. The direction is normalised first, so the distances that
// follow are lengths, whatever the length of dir.
RefRay ref_ray(const float origin[3], const float dir[3], float radius)
{
  RefRay ray;
  QVI_v3_copy(ray.origin, origin);
  QVI_v3_copy(ray.dir, dir);
  QVI_v3_normalize(ray.dir);
  ray.radius = radius;
  for (int i = 0; i < 3; i++) {
    ray.dot[i] = ray.dir[i];
    // Must come before the small component is set to 0. A component of 1e-8 thus keeps an inverse
    // of about 1e8 for the thin test, while an exact 0 gives an infinite one.
    ray.inv[i] = 1.0f / ray.dot[i];
    if (std::fabs(ray.dot[i]) < FLT_EPSILON) {
      ray.dot[i] = 0.0f;
    }
    ray.near_is_max[i] = ray.inv[i] < 0.0f;
  }
  return ray;
}

// Slab test for a thin ray: returns the distance at which it enters the box, or FLT_MAX for a
// miss. From (-1, 0, 0) along +x, the box [1, 3] x [-1, 1] x [-1, 1] has its near plane on x at 2
// and its far plane at 4, while y and z give -infinity and +infinity, so the entry is 2.
float ref_thin_entry(const RefRay &ray, const float *bv, float dist)
{
  float t_near[3], t_far[3];
  for (int i = 0; i < 3; i++) {
    // With near_is_max 0 the near plane is bv[2 * i] and the far one bv[2 * i + 1]; with 1 the two
    // change places, so no branch on the sign is needed.
    t_near[i] = (bv[2 * i + ray.near_is_max[i]] - ray.origin[i]) * ray.inv[i];
    t_far[i] = (bv[2 * i + 1 - ray.near_is_max[i]] - ray.origin[i]) * ray.inv[i];
  }
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      // The ray misses if it enters one slab after it has left another. The condition is written
      // to detect a miss, so a NaN, which compares false, sets no limit.
      if (i != j && t_near[i] > t_far[j]) {
        return FLT_MAX;
      }
    }
    // The box lies behind the origin, or starts beyond the best distance so far. A box that starts
    // exactly at dist passes here but is dropped by the caller's strict comparison.
    if (t_far[i] < 0.0f || t_near[i] > dist) {
      return FLT_MAX;
    }
  }
  // The ray is in the box once it has entered the last slab. From an origin inside the box this is
  // negative, which still lies below a positive best distance.
  return std::max(t_near[0], std::max(t_near[1], t_near[2]));
}

// Entry distance for a ray with a radius: the x, y and z slabs grow by the radius on both sides,
// then the ray's interval [0, dist] is clipped by each. Unlike the thin test it returns 0, not a
// negative value, when the origin lies inside.
float ref_thick_entry(const RefRay &ray, const float *bv, float dist)
{
  float low = 0.0f, high = dist;
  for (int i = 0; i < 3; i++) {
    const float lo = bv[2 * i] - ray.radius, hi = bv[2 * i + 1] + ray.radius;
    // A ray parallel to the slab has no crossing to divide for: it is inside the slab over its
    // whole length or not at all. This check also keeps the divisions below from dividing by 0.
    if (ray.dot[i] == 0.0f) {
      if (ray.origin[i] < lo || ray.origin[i] > hi) {
        return FLT_MAX;
      }
      continue;
    }
    const float a = (lo - ray.origin[i]) / ray.dot[i], b = (hi - ray.origin[i]) / ray.dot[i];
    low = std::max(low, ray.dot[i] > 0.0f ? a : b);
    high = std::min(high, ray.dot[i] > 0.0f ? b : a);
    if (low > high) {
      return FLT_MAX;
    }
  }
  return low;
}

// Records the leaves in the order their callbacks came. The triangles are borrowed, and tris may
// be null when the callback in use does not read them.
struct RayLog {
  const std::vector<Tri> *tris;
  std::vector<int> calls;
};

void logged_raycast_cb(void *userdata, int index, const BVHRay *ray, BVHRayResult *result)
{
  RayLog *log = static_cast<RayLog *>(userdata);
  log->calls.push_back(index);
  // Forwards to the exact test so that the best distance shrinks in the logged walk too; otherwise
  // nothing would be pruned after a hit. The const_cast is needed for the void pointer alone, as
  // the callee just reads the triangles.
  raycast_tri_cb(const_cast<std::vector<Tri> *>(log->tris), index, ray, result);
}

// Visits a subtree depth first and tests a node when its turn comes, not when its parent is
// opened. A hit in one child thus already shortens the ray for its siblings, which decides who is
// called.
void ref_raycast(const RefRay &ray, const BVHNode *node, RayLog *log, BVHRayResult *hit)
{
  const float entry = ray.radius > 0.0f ? ref_thick_entry(ray, node->bv, hit->dist)
                                        : ref_thin_entry(ray, node->bv, hit->dist);
  // Written as a negation so that a NaN entry also counts as a miss. A miss gives FLT_MAX, which
  // is not below a best distance of FLT_MAX either.
  if (!(entry < hit->dist)) {
    return;
  }
  if (node->totnode == 0) {
    // The empty initialiser leaves leaf_record null, as in a tree without records.
    BVHRay bvh_ray = {};
    QVI_v3_copy(bvh_ray.origin, ray.origin);
    QVI_v3_copy(bvh_ray.direction, ray.dir);
    bvh_ray.radius = ray.radius;
    logged_raycast_cb(log, node->index, &bvh_ray, hit);
    return;
  }
  // Children are ordered by rising upper bound on the split axis, so a ray that goes up the axis
  // takes them first to last and meets the nearer ones early. A component of 0 counts as backward:
  // four children are then taken 3, 2, 1, 0.
  const bool forward = ray.dot[node->main_axis] > 0.0f;
  for (int i = 0; i < node->totnode; i++) {
    ref_raycast(ray, node->children[forward ? i : node->totnode - 1 - i], log, hit);
  }
}

// Squared distance from a point to the x, y, z box of a node, 0 inside it. For x = 4 and the slab
// [0, 1], x adds (4 - 1)^2 = 9. std::clamp needs lower bounds no greater than upper ones, so this
// is used on the point trees, whose leaves all have a point, and not on the trees with empty
// leaves.
float ref_node_dist_sq(const float co[3], const float *bv)
{
  float d = 0.0f;
  for (int i = 0; i < 3; i++) {
    const float c = std::clamp(co[i], bv[2 * i], bv[2 * i + 1]);
    d += (co[i] - c) * (co[i] - c);
  }
  return d;
}

struct NearestLog {
  const std::vector<std::array<float, 3>> *points;
  std::vector<int> calls;
};

void logged_nearest_cb(void *userdata, int index, const float co[3], BVHNearestResult *result)
{
  NearestLog *log = static_cast<NearestLog *>(userdata);
  log->calls.push_back(index);
  // A fresh set per call: its counter is thrown away, as the order in log->calls is what matters
  // here.
  PointSet set{log->points};
  nearest_point_cb(&set, index, co, result);
}

// Tests the children of a node but not the node itself, so the caller must test the root first.
// Each child is measured against the best distance at its turn, after its earlier siblings may
// have lowered it.
void ref_nearest(const float co[3], const BVHNode *node, NearestLog *log, BVHNearestResult *best)
{
  if (node->totnode == 0) {
    logged_nearest_cb(log, node->index, co, best);
    return;
  }
  const int axis = node->main_axis;
  // Starts at the first child if the point does not lie beyond that child's upper bound on the
  // split axis, else at the last. With a first child that ends at x = 2, a point at x = 1 goes
  // forward and one at x = 5 backward.
  const bool forward = co[axis] <= node->children[0]->bv[2 * axis + 1];
  for (int i = 0; i < node->totnode; i++) {
    const BVHNode *child = node->children[forward ? i : node->totnode - 1 - i];
    if (ref_node_dist_sq(co, child->bv) < best->dist) {
      ref_nearest(co, child, log, best);
    }
  }
}

// Reports leaves whose box is nearer than the radius, with their squared distance. The limit does
// not shrink during the walk, so the children can be taken in their stored order. As in
// ref_nearest, the caller tests the root.
void ref_range(const float co[3], float radius_sq, const BVHNode *node,
               std::vector<std::pair<int, float>> *reported)
{
  for (int i = 0; i < node->totnode; i++) {
    const BVHNode *child = node->children[i];
    const float d = ref_node_dist_sq(co, child->bv);
    if (!(d < radius_sq)) {
      continue;
    }
    if (child->totnode == 0) {
      reported->emplace_back(child->index, d);
    } else {
      ref_range(co, radius_sq, child, reported);
    }
  }
}

/* Runs every query kind on a tree of tris and one of points, against the reference walks. */
void expect_walk_order(const BVHTree *tri_tree, const std::vector<Tri> &tris,
                       const BVHTree *point_tree, const std::vector<std::array<float, 3>> &points,
                       unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // The root is the first branch and follows the leaves directly, so its place is nodes[totleaf].
  // It is a branch even over a single leaf, which the child-testing walks rely on.
  const BVHNode *tri_root = tri_tree->nodes[tri_tree->totleaf];
  const BVHNode *point_root = point_tree->nodes[point_tree->totleaf];
  for (int r = 0; r < 40; r++) {
    const float origin[3] = {u(rng) * 14, u(rng) * 14, u(rng) * 14};
    float dir[3] = {u(rng), u(rng), u(rng)};
    // Rays 0, 8, 16, 24 and 32 lose the component r % 3, that is x, z, y, x and z, so each axis
    // has its parallel rays.
    if (r % 8 == 0) {
      dir[r % 3] = 0.0f; /* parallel to a slab */
    }
    /* A starting bound that ends the ray inside the scene prunes boxes by their near planes. */
    for (const float radius : {0.0f, 0.4f}) {
      for (const float bound : {FLT_MAX, 9.0f}) {
        SCOPED_TRACE("ray " + std::to_string(r) + ", radius " + std::to_string(radius) +
                     ", bound " + std::to_string(bound));
        RayLog got{&tris, {}}, expected{&tris, {}};
        // The distance put in here is the ray's limit. Library and reference must start from the
        // same one, or their pruning would differ.
        BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, bound};
        const int index =
            QVI_bvhtree_raycast(tri_tree, origin, dir, radius, &hit, logged_raycast_cb, &got);
        BVHRayResult ref_hit = {-1, {0, 0, 0}, {0, 0, 0}, bound};
        ref_raycast(ref_ray(origin, dir, radius), tri_root, &expected, &ref_hit);
        // Compares the sequence and not just the set: the same leaves in another order fail.
        EXPECT_EQ(got.calls, expected.calls);
        EXPECT_EQ(index, ref_hit.index);
        EXPECT_EQ(hit.dist, ref_hit.dist);
      }
    }
  }
  for (int q = 0; q < 30; q++) {
    SCOPED_TRACE("point " + std::to_string(q));
    const float co[3] = {u(rng) * 12, u(rng) * 12, u(rng) * 12};
    NearestLog got{&points, {}}, expected{&points, {}};
    BVHNearestResult best = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
    const int index = QVI_bvhtree_nearest(point_tree, co, &best, logged_nearest_cb, &got);
    BVHNearestResult ref_best = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
    // ref_nearest leaves the root untested, so the test stands here.
    if (ref_node_dist_sq(co, point_root->bv) < ref_best.dist) {
      ref_nearest(co, point_root, &expected, &ref_best);
    }
    EXPECT_EQ(got.calls, expected.calls);
    EXPECT_EQ(index, ref_best.index);

    std::vector<std::pair<int, float>> reported, ref_reported;
    // A lambda without captures converts to a plain function pointer; the vector travels through
    // userdata instead.
    auto cb = [](void *userdata, int leaf, float dist_sq) {
      static_cast<std::vector<std::pair<int, float>> *>(userdata)->emplace_back(leaf, dist_sq);
    };
    const float radius = 2.5f;
    const int count = QVI_bvhtree_range_query(point_tree, co, radius, cb, &reported);
    // The query takes a radius, while the walk compares squared distances.
    if (ref_node_dist_sq(co, point_root->bv) < radius * radius) {
      ref_range(co, radius * radius, point_root, &ref_reported);
    }
    EXPECT_EQ(reported, ref_reported);
    EXPECT_EQ(count, int(ref_reported.size()));
  }
}

} // namespace

// Pins which parameters give no tree at all. Branching must lie between 2 and 32, the axis count
// must be a known one, and the capacity may be 0 but not negative.
TEST(BVHTreeCreate, RefusesBadParameters)
{
  struct Row {
    const char *name;
    int capacity, tree_type, axis;
    bool made;
  };
  const Row rows[] = {
      {"tree type 1", 10, 1, 6, false},
      {"tree type 0", 10, 0, 6, false},
      {"tree type 33", 10, 33, 6, false},
      {"axis count 7", 10, 2, 7, false},
      {"axis count 0", 10, 2, 0, false},
      {"axis count 27", 10, 2, 27, false},
      {"negative capacity", -1, 2, 6, false},
      {"binary 6-DOP", 10, 2, 6, true},
      {"32-ary 26-DOP", 10, 32, 26, true},
      {"8-DOP", 10, 4, 8, true},
      {"14-DOP", 10, 4, 14, true},
      {"18-DOP", 10, 4, 18, true},
      {"no capacity", 0, 2, 6, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TreePtr tree(QVI_bvhtree_create(row.capacity, 0.0f, (unsigned char)row.tree_type,
                                    (unsigned char)row.axis));
    EXPECT_EQ(tree != nullptr, row.made);
    if (tree) {
      // For the trees that are made, the range of directions must agree with axis_range, on which
      // the expected k-DOPs in the overlap tests rest.
      EXPECT_EQ(tree->start_axis, axis_range(row.axis).start);
      EXPECT_EQ(tree->stop_axis, axis_range(row.axis).stop);
    }
  }
}

// An epsilon below the floor is raised to it. The NaN row matters because NaN compares false with
// everything: a plain test for epsilon < floor would let it through into the bounds.
TEST(BVHTreeCreate, EpsilonHasAFloor)
{
  struct Row {
    const char *name;
    float epsilon, expected;
  };
  const Row rows[] = {
      {"zero", 0.0f, 1.1920929e-7f},
      {"negative", -1.0f, 1.1920929e-7f},
      {"below the floor", 1e-9f, 1.1920929e-7f},
      {"NaN", NAN, 1.1920929e-7f},
      {"kept", 0.25f, 0.25f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TreePtr tree(QVI_bvhtree_create(1, row.epsilon, 2, 6));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(QVI_bvhtree_get_epsilon(tree.get()), row.expected);
  }
}

TEST(BVHTreeAddLeaf, OnePointHasBoundsOfTwiceEpsilon)
{
  /* Projections of (1, 2, 4) on the thirteen directions, worked by hand. */
  const float expected[13] = {1, 2, 4, 7, 3, -1, -5, 3, 5, 6, -1, -3, -2};
  const float eps = 0.5f; /* exact in binary, so min and max are exact too */
  TreePtr tree(QVI_bvhtree_create(1, eps, 2, 26));
  const float co[1][3] = {{1, 2, 4}};
  ASSERT_EQ(QVI_bvhtree_add_leaf(tree.get(), 7, co, 1), 1);
  // nodearray holds the leaves in the order they were added, so the leaf is in slot 0 although its
  // index is 7. Direction 4, (1, -1, 1), gives 1 - 2 + 4 = 3, so bv[8] must be 2.5 and bv[9] 3.5.
  const float *bv = tree->nodearray[0].bv;
  for (int a = 0; a < 13; a++) {
    SCOPED_TRACE(a);
    EXPECT_EQ(bv[2 * a], expected[a] - eps);
    EXPECT_EQ(bv[2 * a + 1], expected[a] + eps);
  }
  EXPECT_EQ(tree->nodearray[0].index, 7);

  /* At the origin the floor epsilon is exact too. */
  TreePtr floor_tree(QVI_bvhtree_create(1, 0.0f, 2, 6));
  const float origin[1][3] = {{0, 0, 0}};
  ASSERT_EQ(QVI_bvhtree_add_leaf(floor_tree.get(), 0, origin, 1), 1);
  const float *fbv = floor_tree->nodearray[0].bv;
  for (int a = 0; a < 3; a++) {
    EXPECT_EQ(fbv[2 * a], -1.1920929e-7f) << "direction " << a;
    EXPECT_EQ(fbv[2 * a + 1], 1.1920929e-7f) << "direction " << a;
  }
}

TEST(BVHTreeAddLeaf, RefusedAfterBuildAndWhenFull)
{
  const float co[1][3] = {{0, 0, 0}};
  TreePtr tree(QVI_bvhtree_create(2, 0.0f, 2, 6));
  EXPECT_EQ(QVI_bvhtree_add_leaf(tree.get(), 0, co, 1), 1);
  EXPECT_EQ(QVI_bvhtree_add_leaf(tree.get(), 1, co, 1), 1);
  EXPECT_EQ(QVI_bvhtree_add_leaf(tree.get(), 2, co, 1), 0) << "capacity 2";
  EXPECT_EQ(tree->totleaf, 2);

  // Room for four but just two used, so the refusal further down comes from the build and not from
  // a full tree.
  TreePtr built(QVI_bvhtree_create(4, 0.0f, 2, 6));
  EXPECT_EQ(QVI_bvhtree_add_leaf(built.get(), 0, co, 1), 1);
  EXPECT_EQ(QVI_bvhtree_add_leaf(built.get(), 1, co, 1), 1);
  QVI_bvhtree_build(built.get());
  const int totbranch = built->totbranch;
  EXPECT_EQ(QVI_bvhtree_add_leaf(built.get(), 2, co, 1), 0);
  EXPECT_EQ(built->totleaf, 2);
  EXPECT_EQ(built->totbranch, totbranch);
  // The root is found through totleaf. A leaf accepted after the build would raise that count and
  // make nodes[totleaf] point past the root.
  EXPECT_EQ(built->nodes[2], &built->nodearray[2]) << "root still follows the leaves";
}

TEST(BVHTreeBuild, EveryLeafHangsOnceUnderTheRoot)
{
  const int leaf_counts[] = {1, 2, 3, 4, 5, 7, 17, 64, 100, 333, 1000};
  const int tree_types[] = {2, 3, 4, 5, 8, 16, 32};
  for (int leaf_count : leaf_counts) {
    const std::vector<Tri> tris = random_tris(leaf_count, unsigned(leaf_count), 10.0f, 0.5f);
    for (int tree_type : tree_types) {
      SCOPED_TRACE(std::to_string(leaf_count) + " leaves, tree type " + std::to_string(tree_type));
      TreePtr tree = tree_of_tris(tris, tree_type, 26);
      // Even a single leaf needs a branch above it, or nodes[totleaf] would not be a root.
      ASSERT_GT(tree->totbranch, 0);
      const BVHNode *root = tree->nodes[tree->totleaf];
      EXPECT_EQ(root->parent, nullptr);
      EXPECT_EQ(root->skip[0], nullptr);
      EXPECT_EQ(root->skip[1], nullptr);
      // Branches stay where they were made, so their pointers match the array. Leaf pointers may
      // be rearranged by the build, which is why later tests read nodes[p]->index.
      for (int i = 0; i < tree->totbranch; i++) {
        EXPECT_EQ(tree->nodes[tree->totleaf + i], &tree->nodearray[tree->totleaf + i]);
      }
      if (leaf_count == 1) {
        EXPECT_EQ(root->totnode, 1);
        EXPECT_EQ(root->children[0], &tree->nodearray[0]);
      }
      std::vector<int> leaves;
      int guard = 0;
      collect_leaves(tree.get(), root, &leaves, &guard);
      check_split_order(root);
      std::sort(leaves.begin(), leaves.end());
      std::vector<int> expected(static_cast<size_t>(leaf_count));
      for (int i = 0; i < leaf_count; i++) {
        expected[size_t(i)] = i;
      }
      // The sorted indices must be exactly 0 to leaf_count - 1, so a lost leaf and a leaf that
      // hangs twice both fail.
      EXPECT_EQ(leaves, expected);
    }
  }
}

// The root splits on the longest of x, y and z, and a tie goes to the later axis: spans of 1, 1
// and 0 give y. The bounds are widened alike on each axis, so equal spans stay equal.
TEST(BVHTreeBuild, SplitAxisIsTheWidestLaterOnTies)
{
  struct Row {
    const char *name;
    float a[3], b[3];
    int axis;
  };
  const Row rows[] = {
      {"x widest", {0, 0, 0}, {2, 1, 1}, 0},  {"y widest", {0, 0, 0}, {1, 2, 1}, 1},
      {"z widest", {0, 0, 0}, {1, 1, 2}, 2},  {"x ties y", {0, 0, 0}, {1, 1, 0}, 1},
      {"x ties z", {0, 0, 0}, {1, 0, 1}, 2},  {"y ties z", {0, 0, 0}, {0, 1, 1}, 2},
      {"all equal", {0, 0, 0}, {1, 1, 1}, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TreePtr tree(QVI_bvhtree_create(2, 0.0f, 2, 6));
    const float a[1][3] = {{row.a[0], row.a[1], row.a[2]}};
    const float b[1][3] = {{row.b[0], row.b[1], row.b[2]}};
    QVI_bvhtree_add_leaf(tree.get(), 0, a, 1);
    QVI_bvhtree_add_leaf(tree.get(), 1, b, 1);
    QVI_bvhtree_build(tree.get());
    // With two leaves the root is nodes[2].
    EXPECT_EQ(tree->nodes[2]->main_axis, row.axis);
  }
}

// Both kinds of tree must give the answer for nothing found, without a result, a callback or
// userdata to work with. The radius of 1e30 has a square too large for a float, so even an
// unlimited range reports nothing.
TEST(BVHTreeQueries, EmptyOrUnbuiltTreesFindNothing)
{
  const float co[3] = {0, 0, 0};
  const float dir[3] = {1, 0, 0};
  const float point[1][3] = {{0, 0, 0}};

  TreePtr empty(QVI_bvhtree_create(0, 0.0f, 4, 6));
  QVI_bvhtree_build(empty.get());
  TreePtr unbuilt(QVI_bvhtree_create(4, 0.0f, 4, 6));
  QVI_bvhtree_add_leaf(unbuilt.get(), 0, point, 1);

  for (BVHTree *tree : {empty.get(), unbuilt.get()}) {
    SCOPED_TRACE(tree == empty.get() ? "built, no leaves" : "leaves, not built");
    EXPECT_EQ(QVI_bvhtree_nearest(tree, co, nullptr, nullptr, nullptr), -1);
    BVHNearestResult nearest = {-1, {0, 0, 0}, {0, 0, 0}, INFINITY};
    EXPECT_EQ(QVI_bvhtree_nearest(tree, co, &nearest, nullptr, nullptr), -1);
    EXPECT_EQ(QVI_bvhtree_raycast(tree, co, dir, 0.0f, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(QVI_bvhtree_raycast(tree, co, dir, 1.0f, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(QVI_bvhtree_range_query(tree, co, 1e30f, nullptr, nullptr), 0);
    // A marker: when there is nothing to walk, the overlap returns null and leaves the count as
    // the caller set it.
    int count = -7;
    EXPECT_EQ(QVI_bvhtree_overlap(tree, tree, &count), nullptr);
    EXPECT_EQ(count, -7);
  }
}

// A single leaf has no sibling and no split to go by, yet each query must pass the root and reach
// it. The point lies 9 from the query point, inside the radius of 9.5, and without a callback the
// queries still return the index or the count.
TEST(BVHTreeQueries, OneLeafIsReachedThroughTheRoot)
{
  const std::vector<std::array<float, 3>> points = {{{1, 2, 3}}};
  for (const Config &config : kConfigs) {
    SCOPED_TRACE(config.name);
    TreePtr tree = tree_of_points(points, config.tree_type, config.axis);
    const float far[3] = {10, 2, 3};
    EXPECT_EQ(QVI_bvhtree_nearest(tree.get(), far, nullptr, nullptr, nullptr), 0);
    const float origin[3] = {-5, 2, 3}, dir[3] = {1, 0, 0};
    EXPECT_EQ(QVI_bvhtree_raycast(tree.get(), origin, dir, 0.0f, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(QVI_bvhtree_range_query(tree.get(), far, 9.5f, nullptr, nullptr), 1);
  }
}

TEST(BVHTreeQueries, CallbacksComeInTheOrderOfTheWalk)
{
  /* Sizes that leave the deepest level partly filled, also after the leaves moved. */
  for (const int leaf_count : {1, 2, 7, 60, 1500}) {
    const std::vector<Tri> tris = random_tris(leaf_count, unsigned(90 + leaf_count), 10.0f, 0.8f);
    const std::vector<std::array<float, 3>> points =
        random_points(leaf_count, unsigned(91 + leaf_count), 10.0f);
    for (const Config &config : kConfigs) {
      SCOPED_TRACE(std::string(config.name) + ", " + std::to_string(leaf_count) + " leaves");
      TreePtr tri_tree = tree_of_tris(tris, config.tree_type, config.axis);
      TreePtr point_tree = tree_of_points(points, config.tree_type, config.axis);
      expect_walk_order(tri_tree.get(), tris, point_tree.get(), points, 92);

      // Moves every third triangle up by 4 on y. The children may then no longer lie in order
      // along the split axis, so this also compares the walks on a tree whose order has gone
      // stale.
      std::vector<Tri> moved = tris;
      for (size_t i = 0; i < moved.size(); i += 3) {
        for (auto &v : moved[i].co) {
          v[1] += 4.0f;
        }
        QVI_bvhtree_update_leaf(tri_tree.get(), int(i), moved[i].co, nullptr, 3);
      }
      // The leaves have new bounds but the branches above them still have the old ones; the refit
      // must come before the queries, which reject whole branches by those bounds.
      QVI_bvhtree_update_tree(tri_tree.get());
      SCOPED_TRACE("moved");
      expect_walk_order(tri_tree.get(), moved, point_tree.get(), points, 93);
    }
  }
}

/* A thin ray along a leaf's bound plane meets it at 0 x infinity, a NaN the slab test must take
 * as no limit: here it misses the first leaf by its other axes, so that only the second, in its
 * path, reaches its callback. The slab tests meet the NaN at different places for different
 * planes, hence one row per plane. Leaves without points have bounds the wrong way round; the
 * walk then still follows the reference. */
TEST(BVHTreeQueries, RaysAlongABoundPlaneAndEmptyLeavesKeepTheWalkOrder)
{
  struct Row {
    const char *name;
    int axis;         /* the plane's: the origin lies on the first leaf's maximum there */
    float second[3];  /* the second leaf, the first lies at 0 */
    float origin[3];  /* but for the plane's axis */
    float dir[3];
  };
  const Row rows[] = {
      {"x plane", 0, {0, 5, 8}, {0, -3, 0}, {0, 1, 1}},
      {"z plane", 2, {5, 8, 0}, {-3, 0, 0}, {1, 1, 0}},
  };
  for (const Config &config : kConfigs) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(config.name) + ", " + row.name);
      const std::vector<std::array<float, 3>> points = {
          {{0, 0, 0}}, {{row.second[0], row.second[1], row.second[2]}}};
      TreePtr tree = tree_of_points(points, config.tree_type, config.axis);
      float origin[3] = {row.origin[0], row.origin[1], row.origin[2]};
      // Read from the leaf and not computed, so that bound minus origin is exactly 0. The
      // direction is 0 on this axis and its inverse infinite, which gives the NaN. In the x row, y
      // passes 0 after 3 along y while z has already left 0, so the first leaf is missed; at 8
      // along y and z the ray stands at (5, 8), in the second leaf.
      origin[row.axis] = tree->nodearray[0].bv[2 * row.axis + 1];
      RayLog got{nullptr, {}};
      BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
      QVI_bvhtree_raycast(tree.get(), origin, row.dir, 0.0f, &hit,
                          [](void *userdata, int index, const BVHRay *, BVHRayResult *) {
                            // Leaves the hit alone, so no leaf is skipped because of an earlier
                            // one and the log shows what the boxes alone let through.
                            static_cast<RayLog *>(userdata)->calls.push_back(index);
                          },
                          &got);
      EXPECT_EQ(got.calls, std::vector<int>{1});
    }

    SCOPED_TRACE(std::string(config.name) + ", empty leaves");
    const std::vector<Tri> tris = random_tris(1500, 95, 10.0f, 0.8f);
    const std::vector<std::array<float, 3>> more = random_points(1500, 96, 10.0f);
    TreePtr tri_tree(QVI_bvhtree_create(int(tris.size()), 0.0f, (unsigned char)config.tree_type,
                                        (unsigned char)config.axis));
    for (size_t i = 0; i < tris.size(); i++) {
      // Leaves 7, 107 and so on to 1407, fifteen in all, are added with no points.
      QVI_bvhtree_add_leaf(tri_tree.get(), int(i), tris[i].co, i % 100 == 7 ? 0 : 3);
    }
    QVI_bvhtree_build(tri_tree.get());
    TreePtr point_tree = tree_of_points(more, config.tree_type, config.axis);
    expect_walk_order(tri_tree.get(), tris, point_tree.get(), more, 97);
  }
}

namespace
{

/* A caller's leaf record, the size of a triangle's corners. */
struct LeafRecord {
  int index;
  float pad[8];
};

struct RecordLog {
  const std::vector<Tri> *tris;
  const std::vector<LeafRecord> *records; /* null: the tree must hand over none */
  std::vector<int> calls;
  int wrong = 0; /* calls whose record is missing, foreign or another leaf's */
};

// Checks the record that comes with the ray, then makes the usual exact test so that the ray is
// shortened as in a plain query.
void record_raycast_cb(void *userdata, int index, const BVHRay *ray, BVHRayResult *result)
{
  RecordLog *log = static_cast<RecordLog *>(userdata);
  log->calls.push_back(index);
  const LeafRecord *rec = static_cast<const LeafRecord *>(ray->leaf_record);
  if (log->records == nullptr) {
    log->wrong += rec != nullptr;
  } else {
    const LeafRecord *begin = log->records->data();
    const bool inside = rec >= begin && rec < begin + log->records->size();
    // The range check comes first and stops the expression, so a pointer from outside the records
    // is counted but not read.
    log->wrong += !inside || rec->index != index;
  }
  raycast_tri_cb(const_cast<std::vector<Tri> *>(log->tris), index, ray, result);
}

} // namespace

/* Records in the tree's leaf order reach the ray-cast callback of their own leaf, thin and thick
 * rays alike, and change neither the calls nor the answers of the ray and nearest queries. */
TEST(BVHTreeQueries, LeafRecordsReachTheirLeafsCallbackAndChangeNoAnswer)
{
  for (const int leaf_count : {1, 2, 7, 60, 1500}) {
    const std::vector<Tri> tris = random_tris(leaf_count, unsigned(70 + leaf_count), 10.0f, 0.8f);
    for (const Config &config : kConfigs) {
      SCOPED_TRACE(std::string(config.name) + ", " + std::to_string(leaf_count) + " leaves");
      TreePtr tree = tree_of_tris(tris, config.tree_type, config.axis);
      std::vector<LeafRecord> records(tris.size());
      for (int p = 0; p < tree->totleaf; p++) {
        // Records go by the leaf's position after the build and not by its index: if nodes[0]
        // holds leaf 4, record 0 must belong to leaf 4. They can therefore be filled only once the
        // tree is built.
        records[size_t(p)].index = tree->nodes[p]->index;
      }
      std::mt19937 rng(unsigned(71 + leaf_count));
      std::uniform_real_distribution<float> u(-1.0f, 1.0f);
      for (int r = 0; r < 200; r++) {
        const float origin[3] = {u(rng) * 15, u(rng) * 15, u(rng) * 15};
        const float towards[3] = {u(rng) * 8, u(rng) * 8, u(rng) * 8};
        float dir[3];
        // Aims at a point within 8 of the centre on each axis, so that many rays meet triangles
        // although they start up to 15 out.
        QVI_v3_sub(dir, towards, origin);
        const float radius = (r % 4 == 0) ? 0.3f : 0.0f;
        SCOPED_TRACE("ray " + std::to_string(r));

        // Takes the records of the previous ray's run away again, so that the plain query must
        // hand its callback a null record.
        QVI_bvhtree_set_leaf_records(tree.get(), nullptr, 0);
        RecordLog plain = {&tris, nullptr, {}};
        BVHRayResult plain_hit = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
        QVI_bvhtree_raycast(tree.get(), origin, dir, radius, &plain_hit, record_raycast_cb, &plain);
        BVHNearestResult plain_near = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
        QVI_bvhtree_nearest(tree.get(), origin, &plain_near, nullptr, nullptr);

        QVI_bvhtree_set_leaf_records(tree.get(), records.data(), int(sizeof(LeafRecord)));
        RecordLog with = {&tris, &records, {}};
        BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
        QVI_bvhtree_raycast(tree.get(), origin, dir, radius, &hit, record_raycast_cb, &with);
        BVHNearestResult near = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
        QVI_bvhtree_nearest(tree.get(), origin, &near, nullptr, nullptr);

        EXPECT_EQ(plain.wrong, 0);
        EXPECT_EQ(with.wrong, 0);
        // Equal call sequences show that the records change what a callback receives and not which
        // leaves the walk reaches.
        EXPECT_EQ(with.calls, plain.calls);
        EXPECT_EQ(hit.index, plain_hit.index);
        EXPECT_EQ(hit.dist, plain_hit.dist);
        EXPECT_EQ(near.index, plain_near.index);
        EXPECT_EQ(near.dist, plain_near.dist);
      }
    }
  }
}

TEST(BVHTreeQueries, LeafRecordsNeedABuiltTreeAndGoWithANewBuild)
{
  const std::vector<Tri> tris = random_tris(5, 75, 10.0f, 0.8f);
  const LeafRecord records[5] = {};
  TreePtr tree(QVI_bvhtree_create(5, 0.0f, 4, 6));
  // Before the build there is no leaf order for records to follow, so the call has no effect.
  QVI_bvhtree_set_leaf_records(tree.get(), records, int(sizeof(LeafRecord)));
  EXPECT_EQ(tree->leaf_records, nullptr);
  for (size_t i = 0; i < tris.size(); i++) {
    QVI_bvhtree_add_leaf(tree.get(), int(i), tris[i].co, 3);
  }
  QVI_bvhtree_build(tree.get());
  // A stride of 0 would give all leaves the same record, so it is refused as well.
  QVI_bvhtree_set_leaf_records(tree.get(), records, 0);
  EXPECT_EQ(tree->leaf_records, nullptr);
  QVI_bvhtree_set_leaf_records(tree.get(), records, int(sizeof(LeafRecord)));
  EXPECT_NE(tree->leaf_records, nullptr);
  /* A new build may put the leaves in another order. */
  QVI_bvhtree_build(tree.get());
  EXPECT_EQ(tree->leaf_records, nullptr);
}

namespace
{

/* The test QVI_bvhtree_set_leaf_triangles describes, on records of corners; counts its calls. */
struct TriangleLog {
  int calls = 0;
};

// Expects a record that starts with nine floats, the three corners one after the other. It does
// not look at the index to find the triangle, so a record of the wrong leaf would give a wrong
// hit.
void leaf_triangle_cb(void *userdata, int index, const BVHRay *ray, BVHRayResult *result)
{
  static_cast<TriangleLog *>(userdata)->calls++;
  const float *co = static_cast<const float *>(ray->leaf_record);
  const float d = QVI_v3_ray_tri_dist_below(ray->origin, ray->direction, co, co + 3, co + 6,
                                            result->dist);
  // A negative or NaN distance, or one no better than the best so far, leaves the result as it
  // was.
  if (d >= 0.0f && d < result->dist) {
    result->index = index;
    result->dist = d;
    QVI_v3_madd(result->co, ray->origin, ray->direction, d);
    QVI_v3_tri_normal(result->no, co, co + 3, co + 6);
  }
}

/* The same, under another address: a tree told of the first still calls this one. */
void leaf_triangle_other_cb(void *userdata, int index, const BVHRay *ray, BVHRayResult *result)
{
  leaf_triangle_cb(userdata, index, ray, result);
}

} // namespace

/* A tree told that its records hold the triangles its ray callback tests makes that test itself:
 * the callback is not called, and every hit (index, distance, point, normal) is the callback's,
 * thin and thick rays alike, rays from inside and rays with a starting bound, finite or not. Other
 * callbacks are still called, and new records or a new build drop the claim. */
TEST(BVHTreeQueries, LeafTrianglesAreTestedAsTheirCallbackWould)
{
  for (const int leaf_count : {1, 5, 60, 2000}) {
    const std::vector<Tri> tris = random_tris(leaf_count, unsigned(90 + leaf_count), 10.0f, 1.5f);
    for (const Config &config : kConfigs) {
      SCOPED_TRACE(std::string(config.name) + ", " + std::to_string(leaf_count) + " leaves");
      TreePtr tree = tree_of_tris(tris, config.tree_type, config.axis);
      std::vector<Tri> records(tris.size());
      for (int p = 0; p < tree->totleaf; p++) {
        // Copies whole triangles into the tree's leaf order, so that record p belongs to nodes[p].
        records[size_t(p)] = tris[size_t(tree->nodes[p]->index)];
      }
      QVI_bvhtree_set_leaf_records(tree.get(), records.data(), int(sizeof(Tri)));
      // Must follow the records: a claim made without them is dropped, and setting records clears
      // an earlier claim.
      QVI_bvhtree_set_leaf_triangles(tree.get(), leaf_triangle_cb);
      std::mt19937 rng(unsigned(91 + leaf_count));
      std::uniform_real_distribution<float> u(-1.0f, 1.0f);
      int hits = 0;
      for (int r = 0; r < 300; r++) {
        // Every fifth ray starts within 4 of the centre on each axis, among the triangles; the
        // others start up to 15 out.
        const float reach = (r % 5 == 0) ? 4.0f : 15.0f;
        const float origin[3] = {u(rng) * reach, u(rng) * reach, u(rng) * reach};
        const float towards[3] = {u(rng) * 8, u(rng) * 8, u(rng) * 8};
        float dir[3];
        QVI_v3_sub(dir, towards, origin);
        const float radius = (r % 4 == 0) ? 0.3f : 0.0f;
        /* An infinite bound: a missed triangle's FLT_MAX is then below it. */
        const float bound = (r % 3 == 0) ? 12.0f : (r % 7 == 0) ? INFINITY : FLT_MAX;
        SCOPED_TRACE("ray " + std::to_string(r));

        TriangleLog own, called;
        // Both results start as copies, so on a miss the fields left untouched compare equal too.
        BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, bound}, ref = hit;
        QVI_bvhtree_raycast(tree.get(), origin, dir, radius, &hit, leaf_triangle_cb, &own);
        // Same test under a different function address: the claim does not cover it, so the tree
        // has to call it, and its answer is the reference.
        QVI_bvhtree_raycast(tree.get(), origin, dir, radius, &ref, leaf_triangle_other_cb,
                            &called);
        EXPECT_EQ(own.calls, 0);
        EXPECT_EQ(hit.index, ref.index);
        EXPECT_EQ(hit.dist, ref.dist);
        for (int i = 0; i < 3; i++) {
          EXPECT_EQ(hit.co[i], ref.co[i]);
          EXPECT_EQ(hit.no[i], ref.no[i]);
        }
        hits += ref.index >= 0;
      }
      // With few triangles most rays may miss, so the count is checked just for the largest scene.
      if (leaf_count > 100) {
        EXPECT_GT(hits, 30) << "too few rays hit to show anything";
      }

      QVI_bvhtree_set_leaf_records(tree.get(), records.data(), int(sizeof(Tri)));
      EXPECT_EQ(tree->leaf_triangle_callback, nullptr) << "new records";
      QVI_bvhtree_set_leaf_triangles(tree.get(), leaf_triangle_cb);
      QVI_bvhtree_build(tree.get());
      EXPECT_EQ(tree->leaf_triangle_callback, nullptr) << "a new build";
    }
  }
}

TEST(BVHTreeQueries, LeafTrianglesNeedRecordsOfACornerTriple)
{
  const std::vector<Tri> tris = random_tris(5, 95, 10.0f, 0.8f);
  TreePtr tree = tree_of_tris(tris, 4, 6);
  QVI_bvhtree_set_leaf_triangles(tree.get(), leaf_triangle_cb);
  EXPECT_EQ(tree->leaf_triangle_callback, nullptr) << "no records";
  // Eight floats per record, 32 bytes, where three corners take nine floats or 36 bytes.
  const float records[5][8] = {};
  QVI_bvhtree_set_leaf_records(tree.get(), records, int(sizeof(records[0])));
  QVI_bvhtree_set_leaf_triangles(tree.get(), leaf_triangle_cb);
  EXPECT_EQ(tree->leaf_triangle_callback, nullptr) << "records shorter than three corners";
}

TEST(BVHTreeOverlap, SelfOverlapGivesBothOrdersNeverTheSame)
{
  const std::vector<Tri> tris = random_tris(300, 11, 5.0f, 0.6f);
  for (const Config &config : kConfigs) {
    SCOPED_TRACE(config.name);
    TreePtr tree = tree_of_tris(tris, config.tree_type, config.axis);
    int count = -1;
    BVHTreeOverlap *overlap = QVI_bvhtree_overlap(tree.get(), tree.get(), &count);
    ASSERT_NE(overlap, nullptr);
    const std::vector<std::pair<int, int>> got = sorted_pairs(overlap, count);
    // The array belongs to the caller and has to be freed through the guarded allocator that made
    // it.
    MEM_free_block(overlap);

    const AxisRange r = axis_range(config.axis);
    // The tree was made with an epsilon of 0 but widened its leaves by the floor, so the value is
    // asked back from the tree.
    const float eps = QVI_bvhtree_get_epsilon(tree.get());
    std::vector<std::vector<float>> bvs;
    for (const Tri &t : tris) {
      bvs.push_back(kdop_of(t, config.axis, eps));
    }
    std::vector<std::pair<int, int>> expected;
    for (size_t a = 0; a < tris.size(); a++) {
      for (size_t b = 0; b < tris.size(); b++) {
        // A leaf does not pair with itself, while two different leaves appear as (a, b) and as (b,
        // a). The nested loops produce the pairs in sorted order, so expected needs no sort.
        if (a != b && kdops_overlap(bvs[a], bvs[b], r.start, r.stop)) {
          expected.emplace_back(int(a), int(b));
        }
      }
    }
    EXPECT_EQ(got, expected);
    for (const auto &[a, b] : got) {
      EXPECT_NE(a, b);
    }
  }
}

// The first index of a pair belongs to the first tree and the second to the other, also when the
// two differ in branching and axis count.
TEST(BVHTreeOverlap, TwoTreesMatchAllPairs)
{
  const std::vector<Tri> tris_a = random_tris(200, 21, 4.0f, 0.5f);
  const std::vector<Tri> tris_b = random_tris(150, 22, 4.0f, 0.5f);
  struct Row {
    const char *name;
    Config a, b;
  };
  const Row rows[] = {
      {"6 with 6", {"", 4, 6}, {"", 2, 6}},
      {"26 with 6 (x, y, z compared)", {"", 8, 26}, {"", 4, 6}},
      {"8 with 14", {"", 3, 8}, {"", 4, 14}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TreePtr a = tree_of_tris(tris_a, row.a.tree_type, row.a.axis);
    TreePtr b = tree_of_tris(tris_b, row.b.tree_type, row.b.axis);
    int count = 0;
    BVHTreeOverlap *overlap = QVI_bvhtree_overlap(a.get(), b.get(), &count);
    ASSERT_NE(overlap, nullptr);
    const std::vector<std::pair<int, int>> got = sorted_pairs(overlap, count);
    MEM_free_block(overlap);

    // Just the directions both trees have can be compared: 26 with 6 leaves rows 0 to 2, and 8
    // with 14 leaves rows 0 to 3. This holds for the rows here because their ranges all start at
    // 0.
    const int start = std::min(axis_range(row.a.axis).start, axis_range(row.b.axis).start);
    const int stop = std::min(axis_range(row.a.axis).stop, axis_range(row.b.axis).stop);
    std::vector<std::pair<int, int>> expected;
    for (size_t i = 0; i < tris_a.size(); i++) {
      // FLT_EPSILON is the floor that EpsilonHasAFloor pins, and both trees were made with 0.
      const std::vector<float> bva = kdop_of(tris_a[i], row.a.axis, FLT_EPSILON);
      for (size_t j = 0; j < tris_b.size(); j++) {
        if (kdops_overlap(bva, kdop_of(tris_b[j], row.b.axis, FLT_EPSILON), start, stop)) {
          expected.emplace_back(int(i), int(j));
        }
      }
    }
    EXPECT_EQ(got, expected);
  }
}

TEST(BVHTreeOverlap, NothingForIncompatibleOrApartTrees)
{
  const std::vector<Tri> near = random_tris(20, 31, 1.0f, 0.5f);
  std::vector<Tri> apart = near;
  for (Tri &t : apart) {
    for (auto &v : t.co) {
      v[0] += 100.0f;
    }
  }
  TreePtr t14 = tree_of_tris(near, 2, 14);
  TreePtr t18 = tree_of_tris(near, 2, 18);
  TreePtr t6 = tree_of_tris(near, 2, 6);
  TreePtr t6_apart = tree_of_tris(apart, 2, 6);
  int count = -3;
  // The 14-DOP uses directions 0 to 6 and the 18-DOP 7 to 12. They share none, so there is nothing
  // to compare, in either order.
  EXPECT_EQ(QVI_bvhtree_overlap(t14.get(), t18.get(), &count), nullptr);
  EXPECT_EQ(QVI_bvhtree_overlap(t18.get(), t14.get(), &count), nullptr);
  EXPECT_EQ(QVI_bvhtree_overlap(t6.get(), t6_apart.get(), &count), nullptr);
  // None of the three calls wrote the count.
  EXPECT_EQ(count, -3);

  /* A lone leaf against itself: the roots overlap but the only pair would be (0, 0). */
  TreePtr lone = tree_of_tris({near[0]}, 2, 6);
  EXPECT_EQ(QVI_bvhtree_overlap(lone.get(), lone.get(), &count), nullptr);
  // The pointer is null here as well, but the count has been written. Callers should therefore
  // test the pointer and not rely on their starting count.
  EXPECT_EQ(count, 0);
}

TEST(BVHTreeNearest, MatchesBruteForce)
{
  const std::vector<std::array<float, 3>> points = random_points(2000, 41, 10.0f);
  // Queries reach 14 out and the points just 10, so some start outside the root's box.
  const std::vector<std::array<float, 3>> queries = random_points(300, 42, 14.0f);
  for (const Config &config : kConfigs) {
    SCOPED_TRACE(config.name);
    TreePtr tree = tree_of_points(points, config.tree_type, config.axis);
    for (const auto &q : queries) {
      float best = FLT_MAX;
      int best_index = -1;
      for (size_t i = 0; i < points.size(); i++) {
        const float d = QVI_v3_dist_sq(q.data(), points[i].data());
        if (d < best) {
          best = d;
          best_index = int(i);
        }
      }
      PointSet set{&points};
      BVHNearestResult result = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
      EXPECT_EQ(QVI_bvhtree_nearest(tree.get(), q.data(), &result, nearest_point_cb, &set),
                best_index);
      EXPECT_EQ(result.dist, best);
      // A tenth of the points. A walk that opened every node would still find the right answer, so
      // speed has to be checked separately.
      EXPECT_LT(set.calls, 200) << "the bounds cull nothing";

      /* A starting bound below the best distance keeps everything out. */
      BVHNearestResult bounded = {-1, {0, 0, 0}, {0, 0, 0}, best * 0.5f};
      EXPECT_EQ(QVI_bvhtree_nearest(tree.get(), q.data(), &bounded, nearest_point_cb, &set), -1);
    }
  }
}

TEST(BVHTreeNearest, WithoutCallbackReportsThePointOnTheBounds)
{
  /* One triangle spanning [0, 2] x [0, 1] x {0}; bounds widened by epsilon 0.5. */
  const Tri tri = {{{0, 0, 0}, {2, 0, 0}, {0, 1, 0}}};
  TreePtr tree(QVI_bvhtree_create(1, 0.5f, 2, 6));
  QVI_bvhtree_add_leaf(tree.get(), 5, tri.co, 3);
  QVI_bvhtree_build(tree.get());
  const float q[3] = {4, 3, 0};
  BVHNearestResult result;
  // Just index and dist are set going in; co is filled by the query and checked below.
  result.index = -1;
  result.dist = FLT_MAX;
  EXPECT_EQ(QVI_bvhtree_nearest(tree.get(), q, &result, nullptr, nullptr), 5);
  /* The corner (2.5, 1.5, 0) of the box, not a point of the triangle. */
  EXPECT_FLOAT_EQ(result.co[0], 2.5f);
  EXPECT_FLOAT_EQ(result.co[1], 1.5f);
  EXPECT_FLOAT_EQ(result.co[2], 0.0f);
  EXPECT_FLOAT_EQ(result.dist, 1.5f * 1.5f + 1.5f * 1.5f);
}

TEST(BVHTreeRaycast, MatchesBruteForce)
{
  const std::vector<Tri> tris = random_tris(3000, 51, 10.0f, 0.8f);
  std::mt19937 rng(52);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (const Config &config : kConfigs) {
    SCOPED_TRACE(config.name);
    /* A margin above float rounding at these coordinates, so that a box never drops a grazing
     * hit that the exact test keeps. */
    TreePtr tree = tree_of_tris(tris, config.tree_type, config.axis, 1e-4f);
    int hits = 0;
    for (int r = 0; r < 300; r++) {
      const float origin[3] = {u(rng) * 15, u(rng) * 15, u(rng) * 15};
      float dir[3] = {u(rng), u(rng), u(rng)};
      /* Some rays run along an axis, the case the slab test treats apart. */
      if (r % 10 == 0) {
        dir[r % 3] = 0.0f;
        dir[(r + 1) % 3] = 0.0f;
      }
      float unit[3];
      // The query returns distances along a unit direction, so the brute force must use one too,
      // or its lambda would be in other units.
      QVI_v3_normalize_to(unit, dir);

      float best = FLT_MAX;
      int best_index = -1;
      for (size_t i = 0; i < tris.size(); i++) {
        float lambda;
        if (QVI_v3_ray_tri_intersect(origin, unit, tris[i].co[0], tris[i].co[1], tris[i].co[2],
                                     &lambda, nullptr) &&
            lambda < best) {
          best = lambda;
          best_index = int(i);
        }
      }
      BVHRayResult result = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
      const int index = QVI_bvhtree_raycast(tree.get(), origin, dir, 0.0f, &result, raycast_tri_cb,
                                            const_cast<std::vector<Tri> *>(&tris));
      EXPECT_EQ(index, best_index) << "ray " << r;
      if (best_index >= 0) {
        hits++;
        EXPECT_EQ(result.dist, best);
      }
    }
    EXPECT_GT(hits, 30) << "too few rays hit to show anything";
  }
}

TEST(BVHTreeRaycast, WithoutCallbackHitsWhereTheRayEntersTheBounds)
{
  /* A box [1, 3] x [-1, 1] x [-1, 1] from two points, epsilon at its floor. */
  const float co[2][3] = {{1, -1, -1}, {3, 1, 1}};
  // The capacity counts leaves and not points, so one leaf of two points fits.
  TreePtr tree(QVI_bvhtree_create(1, 0.0f, 2, 6));
  QVI_bvhtree_add_leaf(tree.get(), 3, co, 2);
  QVI_bvhtree_build(tree.get());

  struct Row {
    const char *name;
    float origin[3], dir[3];
    int expected;
    float dist;
  };
  const Row rows[] = {
      {"along +x, not unit", {-1, 0, 0}, {4, 0, 0}, 3, 2.0f},
      {"along -x", {5, 0.5f, 0.5f}, {-1, 0, 0}, 3, 2.0f},
      {"diagonal", {0, -2, 0}, {1, 1, 0}, 3, std::sqrt(2.0f) * 1.0f},
      {"pointing away", {-1, 0, 0}, {-1, 0, 0}, -1, 0.0f},
      {"passing by", {-1, 1.5f, 0}, {1, 0, 0}, -1, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    BVHRayResult result = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
    EXPECT_EQ(QVI_bvhtree_raycast(tree.get(), row.origin, row.dir, 0.0f, &result, nullptr, nullptr),
              row.expected);
    // On a miss there is no distance or point to compare.
    if (row.expected >= 0) {
      EXPECT_NEAR(result.dist, row.dist, 1e-5f);
      float unit[3], at[3];
      // The first row's direction is 4 long; its distance must still be 2 and not 0.5, so the
      // point is rebuilt from the unit direction.
      QVI_v3_normalize_to(unit, row.dir);
      QVI_v3_madd(at, row.origin, unit, result.dist);
      EXPECT_NEAR(result.co[0], at[0], 1e-5f);
      EXPECT_NEAR(result.co[1], at[1], 1e-5f);
    }
  }
}

TEST(BVHTreeRaycast, SegmentsFromOutsideReachTheBoundsByTheirLength)
{
  /* The box [1, 3] x [-1, 1] x [-1, 1] in a 4-ary tree; segments start 2 before it on x (and for
   * the thick ray 2.5 off it on y), their length the best distance they start with. */
  const float co[2][3] = {{1, -1, -1}, {3, 1, 1}};
  TreePtr tree(QVI_bvhtree_create(1, 0.0f, 4, 26));
  QVI_bvhtree_add_leaf(tree.get(), 5, co, 2);
  QVI_bvhtree_build(tree.get());

  struct Row {
    const char *name;
    float y, radius, length;
    int expected;
  };
  const Row rows[] = {
      {"thin, a little past the bounds", 0.0f, 0.0f, 2.001f, 5},
      {"thin, a little short", 0.0f, 0.0f, 1.999f, -1},
      {"thin, half way", 0.0f, 0.0f, 1.0f, -1},
      {"thin, along x, pointing away", 0.0f, 0.0f, -1.0f, -1},
      {"thick, reaching by its radius", 3.5f, 2.6f, 2.001f, 5},
      {"thick, short of its radius", 3.5f, 2.4f, 2.001f, -1},
      {"thick, short of the widened bounds", 1.2f, 0.5f, 1.0f, -1},
      {"thick, into the widened bounds", 1.2f, 0.5f, 1.6f, 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A negative length marks the row that starts at x = 0 and points away from the box; its
    // absolute value is the limit. The others start at x = -1, 2 before the bounds. For y = 1.2
    // and radius 0.5 the widened box starts at x = 0.5, so 1.5 must be covered: 1.0 falls short
    // and 1.6 reaches it.
    const float origin[3] = {row.length < 0.0f ? 0.0f : -1.0f, row.y, 0};
    const float dir[3] = {row.length < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
    BVHRayResult result = {-1, {0, 0, 0}, {0, 0, 0}, std::fabs(row.length)};
    EXPECT_EQ(
        QVI_bvhtree_raycast(tree.get(), origin, dir, row.radius, &result, nullptr, nullptr),
        row.expected);
  }
}

TEST(BVHTreeRaycast, ThickRayAlongAnAxisMissesOutsideItsWidenedSlab)
{
  /* The box [-1, 1]^3; rays along x (the y and z components below FLT_EPSILON count as 0). */
  const float co[2][3] = {{-1, -1, -1}, {1, 1, 1}};
  TreePtr tree(QVI_bvhtree_create(1, 0.0f, 2, 6));
  QVI_bvhtree_add_leaf(tree.get(), 0, co, 2);
  QVI_bvhtree_build(tree.get());

  struct Row {
    const char *name;
    float y, dy;
    float radius;
    int expected;
  };
  const Row rows[] = {
      {"inside the widened slab", 1.4f, 0.0f, 0.5f, 0},
      {"outside the widened slab", 1.6f, 0.0f, 0.5f, -1},
      {"tiny slope counts as parallel", 1.6f, 1e-8f, 0.5f, -1},
      {"below, inside", -1.45f, 0.0f, 0.5f, 0},
      {"thin ray just outside", 1.01f, 0.0f, 0.0f, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The widened slab on y is [-1.5, 1.5] for a radius of 0.5, so 1.4 and -1.45 lie inside and
    // 1.6 outside.
    const float origin[3] = {-10, row.y, 0};
    const float dir[3] = {1, row.dy, 0};
    EXPECT_EQ(QVI_bvhtree_raycast(tree.get(), origin, dir, row.radius, nullptr, nullptr, nullptr),
              row.expected);
  }
}

// The result is a length and not a fraction of the segment: the first row enters after 1 on a
// segment 3 long. FLT_MAX stands for a miss and 0 for a start inside the box.
TEST(BVHTreeBoxRaycast, EntryDistanceAlongTheSegment)
{
  const float bounds[6] = {0, 1, 0, 1, 0, 1};
  struct Row {
    const char *name;
    float start[3], end[3];
    float dist;
    float position[3];
  };
  const Row rows[] = {
      {"enters the x face", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 1.0f, {0, 0.5f, 0.5f}},
      {"enters the top", {0.5f, 3, 0.25f}, {0.5f, -3, 0.25f}, 2.0f, {0.5f, 1, 0.25f}},
      {"diagonal through a corner", {-1, -1, 0.5f}, {2, 2, 0.5f}, std::sqrt(2.0f), {0, 0, 0.5f}},
      {"starts inside", {0.5f, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, 0.0f, {0, 0, 0}},
      {"misses", {-1, 2, 0.5f}, {2, 2, 0.5f}, FLT_MAX, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A marker that tells an untouched position from a written one.
    float position[3] = {-7, -7, -7};
    const float dist = QVI_bvhtree_box_raycast(bounds, row.start, row.end, position);
    EXPECT_FLOAT_EQ(dist, row.dist);
    if (dist > 0.0f && dist < FLT_MAX) {
      for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(position[i], row.position[i], 1e-6f);
      }
    } else if (dist == 0.0f) {
      EXPECT_EQ(position[0], -7.0f) << "untouched";
    }
  }
}

TEST(BVHTreeRangeQuery, MatchesBruteForce)
{
  const std::vector<std::array<float, 3>> points = random_points(1500, 61, 10.0f);
  const std::vector<std::array<float, 3>> queries = random_points(100, 62, 12.0f);
  for (const Config &config : kConfigs) {
    SCOPED_TRACE(config.name);
    TreePtr tree = tree_of_points(points, config.tree_type, config.axis);
    const float eps = QVI_bvhtree_get_epsilon(tree.get());
    for (const auto &q : queries) {
      const float radius = 2.5f;
      std::set<int> expected;
      for (size_t i = 0; i < points.size(); i++) {
        /* Distance to the point's box of half-width eps. */
        float d2 = 0.0f;
        for (int k = 0; k < 3; k++) {
          const float lo = points[i][size_t(k)] - eps, hi = points[i][size_t(k)] + eps;
          const float c = std::clamp(q[size_t(k)], lo, hi);
          d2 += (q[size_t(k)] - c) * (q[size_t(k)] - c);
        }
        if (d2 < radius * radius) {
          expected.insert(int(i));
        }
      }
      std::set<int> got;
      auto cb = [](void *userdata, int index, float /*dist_sq*/) {
        static_cast<std::set<int> *>(userdata)->insert(index);
      };
      const int count = QVI_bvhtree_range_query(tree.get(), q.data(), radius, cb, &got);
      // The set drops repeats, so a leaf reported twice makes the count larger than the set.
      EXPECT_EQ(count, int(got.size()));
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(BVHTreeUpdate, MovedLeavesAreFoundWhereTheyWent)
{
  std::vector<std::array<float, 3>> points = random_points(500, 71, 5.0f);
  TreePtr tree = tree_of_points(points, 4, 26);
  std::vector<std::array<float, 3>> moved = points;
  for (size_t i = 0; i < moved.size(); i++) {
    // The points lie within 5 of the origin, so a shift of 20 to 26 on x takes them clear of their
    // old places.
    moved[i][0] += 20.0f + float(i % 7);
    const float from[1][3] = {{points[i][0], points[i][1], points[i][2]}};
    const float to[1][3] = {{moved[i][0], moved[i][1], moved[i][2]}};
    /* The first half moves between both positions, the rest jumps. */
    EXPECT_EQ(QVI_bvhtree_update_leaf(tree.get(), int(i), to, i < 250 ? from : nullptr, 1), 1);
  }
  QVI_bvhtree_update_tree(tree.get());

  for (size_t i = 0; i < points.size(); i += 37) {
    PointSet set{&moved};
    // The stretched boxes of moving leaves can overlap a target point too, so the callback
    // measures to the real points to settle which leaf is nearest.
    EXPECT_EQ(QVI_bvhtree_nearest(tree.get(), moved[i].data(), nullptr, nearest_point_cb, &set),
              int(i));
    /* A moving leaf still encloses its old place; a jumped one does not. */
    const int reached =
        QVI_bvhtree_range_query(tree.get(), points[i].data(), 1e-3f, nullptr, nullptr);
    if (i < 250) {
      EXPECT_GE(reached, 1) << "leaf " << i;
    }
  }
  const float co[1][3] = {{0, 0, 0}};
  // With 500 leaves the valid indices are 0 to 499; one past the end and a negative one are
  // refused.
  EXPECT_EQ(QVI_bvhtree_update_leaf(tree.get(), 500, co, nullptr, 1), 0);
  EXPECT_EQ(QVI_bvhtree_update_leaf(tree.get(), -1, co, nullptr, 1), 0);
}

TEST(BVHTreeUpdate, MovedLeafIsSeenBeforeTheRefit)
{
  /* Two leaves under the root, boxes [0, 1]^3 and [4, 5]^3 (epsilon 0.5 around their centres). */
  const std::vector<std::array<float, 3>> points = {{{0.5f, 0.5f, 0.5f}}, {{4.5f, 4.5f, 4.5f}}};
  TreePtr tree(QVI_bvhtree_create(2, 0.5f, 2, 6));
  for (size_t i = 0; i < points.size(); i++) {
    const float co[1][3] = {{points[i][0], points[i][1], points[i][2]}};
    QVI_bvhtree_add_leaf(tree.get(), int(i), co, 1);
  }
  QVI_bvhtree_build(tree.get());

  /* Leaf 0 moves inside the root's box to [2, 3]^3; the root is not refitted. */
  const float moved[1][3] = {{2.5f, 2.5f, 2.5f}};
  ASSERT_EQ(QVI_bvhtree_update_leaf(tree.get(), 0, moved, nullptr, 1), 1);
  const float q[3] = {2.5f, 2.5f, -1.0f};
  BVHNearestResult nearest = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
  EXPECT_EQ(QVI_bvhtree_nearest(tree.get(), q, &nearest, nullptr, nullptr), 0);
  // With its new box [2, 3]^3, leaf 0 is 3 away on z, 9 squared. Its old box [0, 1]^3 would have
  // given 1.5^2 + 1.5^2 + 1 = 5.5. The values are exact in binary, so plain equality will do.
  EXPECT_EQ(nearest.co[2], 2.0f) << "measured to the leaf's new bounds";
  EXPECT_EQ(nearest.dist, 9.0f);

  const float origin[3] = {2.5f, 2.5f, -10.0f}, dir[3] = {0, 0, 1};
  BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
  EXPECT_EQ(QVI_bvhtree_raycast(tree.get(), origin, dir, 0.0f, &hit, nullptr, nullptr), 0);
  EXPECT_EQ(hit.dist, 12.0f);
  // The radius just covers leaf 0 at distance 3; leaf 1 is more than 5 away.
  EXPECT_EQ(QVI_bvhtree_range_query(tree.get(), q, 3.01f, nullptr, nullptr), 1);
}

TEST(BVHTreeUpdate, BeforeTheRefitARayGoesByTheParentsBounds)
{
  /* Four points on x, two under each child of the root; the last moves to x = -0.5, out of its
   * parent's box [9.75, 11.25] and ahead of the first point along the ray. The ray's walk takes
   * the first point (best hit 10), and then skips the second child by its own box; the moved
   * point, nearer than 10 by its new bounds, stays unseen. The ray leans a little off the axis,
   * as rays mostly do (none of its direction's components is 0). */
  const float xs[4] = {0.0f, 1.0f, 10.0f, 11.0f};
  TreePtr tree(QVI_bvhtree_create(4, 0.25f, 2, 6));
  for (int i = 0; i < 4; i++) {
    const float co[1][3] = {{xs[i], 0.0f, 0.0f}};
    QVI_bvhtree_add_leaf(tree.get(), i, co, 1);
  }
  QVI_bvhtree_build(tree.get());
  const float moved[1][3] = {{-0.5f, 0.0f, 0.0f}};
  ASSERT_EQ(QVI_bvhtree_update_leaf(tree.get(), 3, moved, nullptr, 1), 1);

  struct Log {
    float x[4];
    // The last entry is the moved position. Were leaf 3 called, it would report 9.5 and win over
    // 10, so the test would notice.
    std::vector<int> calls;
  } log = {{xs[0], xs[1], xs[2], moved[0][0]}, {}};
  auto cb = [](void *userdata, int index, const BVHRay *ray, BVHRayResult *result) {
    Log &l = *static_cast<Log *>(userdata);
    l.calls.push_back(index);
    // Measured along x alone, which is close enough for a ray that leans by a thousandth.
    const float dist = l.x[index] - ray->origin[0];
    if (dist < result->dist) {
      result->index = index;
      result->dist = dist;
    }
  };
  const float origin[3] = {-10.0f, 0.0f, 0.0f}, dir[3] = {1.0f, 0.001f, 0.001f};
  BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
  EXPECT_EQ(QVI_bvhtree_raycast(tree.get(), origin, dir, 0.0f, &hit, cb, &log), 0);
  EXPECT_EQ(log.calls, std::vector<int>{0});

  /* A child of the root moved out of the root's box: a ray that meets it there misses the root. */
  TreePtr pair(QVI_bvhtree_create(2, 0.25f, 2, 6));
  for (int i = 0; i < 2; i++) {
    const float co[1][3] = {{xs[i], 0.0f, 0.0f}};
    QVI_bvhtree_add_leaf(pair.get(), i, co, 1);
  }
  QVI_bvhtree_build(pair.get());
  // The root's box still ends at about y = 0.25, while the ray runs along y = 20 through the
  // leaf's new place.
  const float far_point[1][3] = {{5.0f, 20.0f, 0.0f}};
  ASSERT_EQ(QVI_bvhtree_update_leaf(pair.get(), 1, far_point, nullptr, 1), 1);
  log.x[1] = far_point[0][0];
  log.calls.clear();
  const float far_origin[3] = {-10.0f, 20.0f, 0.0f};
  hit = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
  EXPECT_EQ(QVI_bvhtree_raycast(pair.get(), far_origin, dir, 0.0f, &hit, cb, &log), -1);
  EXPECT_TRUE(log.calls.empty());
}

TEST(BVHTreeBuild, NaNCoordinatesKeepEveryLeaf)
{
  std::vector<Tri> tris = random_tris(500, 81, 5.0f, 0.5f);
  for (size_t i = 0; i < tris.size(); i += 3) {
    // i is a multiple of 3, so the NaN goes into corner 0, in x for even i and in y for odd i.
    tris[i].co[i % 3][i % 2] = NAN;
  }
  for (int tree_type : {2, 4, 32}) {
    SCOPED_TRACE(tree_type);
    TreePtr tree = tree_of_tris(tris, tree_type, 26);
    std::vector<int> leaves;
    int guard = 0;
    collect_leaves(tree.get(), tree->nodes[tree->totleaf], &leaves, &guard);
    std::sort(leaves.begin(), leaves.end());
    // Fatal, because the loop below pairs each position with an expected index.
    ASSERT_EQ(leaves.size(), tris.size());
    for (size_t i = 0; i < leaves.size(); i++) {
      EXPECT_EQ(leaves[i], int(i));
    }
    const float co[3] = {0, 0, 0}, dir[3] = {1, 1, 1};
    // The answers are not compared here; with NaN among the coordinates the queries just have to
    // come to an end.
    QVI_bvhtree_nearest(tree.get(), co, nullptr, nullptr, nullptr);
    QVI_bvhtree_raycast(tree.get(), co, dir, 0.0f, nullptr, nullptr, nullptr);
  }
}
