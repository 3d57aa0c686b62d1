/*
 * Checks nearest, n-nearest and range queries of a k-d tree against brute-force scans of the same
 * points, and its tie order and node layout by walking its nodes directly. The fixture keeps the
 * points beside the tree, with each point's position in the vector as its index, so a returned
 * index leads straight back to the coordinates. Its build() creates, fills and balances the tree
 * in that order, and TearDown deletes it. The plain TEST cases at the end create and delete their
 * own trees, because they look at the states before, between and after builds.
 */
#include "QVI_kdtree.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace
{

// Wraps the array so that it can be copied and held in a std::vector, which a bare float[3]
// cannot.
struct Point {
  float co[3];
};

/* Squared distance, times 10 behind the plane through q with normal nor; written out from the
 * definition so the tree is checked against a plain scan. */
float weighted_dist_sq(const float p[3], const float q[3], const float *nor)
{
  // Points from the query q to p, so a negative dot product with nor means p lies behind q.
  const float d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // Only the sign of the dot product counts, so nor need not have unit length. A point exactly on
  // the plane keeps its plain distance.
  if (nor != nullptr && d[0] * nor[0] + d[1] * nor[1] + d[2] * nor[2] < 0.0f) {
    s *= 10.0f;
  }
  return s;
}

/* Indexes of all points sorted by weighted distance (ties by index). */
std::vector<int> scan_sorted(const std::vector<Point> &points, const float q[3], const float *nor)
{
  std::vector<std::pair<float, int>> keyed(points.size());
  for (size_t i = 0; i < keyed.size(); i++) {
    keyed[i] = {weighted_dist_sq(points[i].co, q, nor), int(i)};
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<int> order;
  for (const auto &k : keyed) {
    order.push_back(k.second);
  }
  return order;
}

/* A tree over points, index i for point i, built. */
class KDTreeFixture : public ::testing::Test
{
protected:
  std::vector<Point> points;
  KDTree *tree = nullptr;

  // The ASSERT macros return from the function they stand in, so this has to return void. Call it
  // once per test: a second call would overwrite the pointer that TearDown deletes.
  void build(const std::vector<Point> &pts)
  {
    points = pts;
    tree = QVI_kdtree_create(int(points.size()));
    ASSERT_NE(tree, nullptr);
    for (size_t i = 0; i < points.size(); i++) {
      // The capacity equals the point count, so every add has to be accepted.
      ASSERT_EQ(QVI_kdtree_add_point(tree, int(i), points[i].co, nullptr), 1);
    }
    QVI_kdtree_build(tree);
  }

  // Runs after a failed ASSERT too. The tree is still null if the test never called build(), and
  // deleting null is allowed.
  void TearDown() override { QVI_kdtree_delete(tree); }

  static std::vector<Point> random_points(int count, unsigned seed, float scale)
  {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-scale, scale);
    std::vector<Point> pts(static_cast<size_t>(count));
    for (Point &p : pts) {
      // A braced list is evaluated left to right, so x, y and z take consecutive draws and a seed
      // keeps giving the same points.
      p = {{dist(gen), dist(gen), dist(gen)}};
    }
    return pts;
  }

  /* Points on an integer grid: many equal distances from grid and half-grid queries. */
  static std::vector<Point> grid_points(int side)
  {
    // Point (x, y, z) gets index x * side * side + y * side + z; with side 9, (4, 4, 4) is 324 +
    // 36 + 4 = 364.
    std::vector<Point> pts;
    for (int x = 0; x < side; x++) {
      for (int y = 0; y < side; y++) {
        for (int z = 0; z < side; z++) {
          pts.push_back({{float(x), float(y), float(z)}});
        }
      }
    }
    return pts;
  }
};

} // namespace

TEST_F(KDTreeFixture, NearestMatchesAScan)
{
  build(random_points(3000, 1, 10.0f));
  const float normals[][3] = {{0, 0, 1}, {0.6f, -0.8f, 0}};
  std::mt19937 gen(2);
  // Wider than the cloud, which ends at 10, so some queries start outside it.
  std::uniform_real_distribution<float> dist(-12.0f, 12.0f);
  for (int q = 0; q < 300; q++) {
    const float co[3] = {dist(gen), dist(gen), dist(gen)};
    for (const float *nor : {static_cast<const float *>(nullptr), normals[0], normals[1]}) {
      float best = INFINITY;
      for (const Point &p : points) {
        best = std::min(best, weighted_dist_sq(p.co, co, nor));
      }
      KDTreeNearestHit hit;
      const int index = QVI_kdtree_nearest(tree, co, nor, &hit);
      // Stops before a -1 could be used as a vector index below.
      ASSERT_GE(index, 0);
      EXPECT_EQ(hit.index, index);
      // Both values come from the same function on the same stored coordinates, so they can be
      // compared exactly; the returned distance has gone through a square root and gets a
      // tolerance.
      EXPECT_EQ(weighted_dist_sq(points[size_t(index)].co, co, nor), best) << "query " << q;
      EXPECT_FLOAT_EQ(hit.dist, std::sqrt(best));
      EXPECT_EQ(hit.co[0], points[size_t(index)].co[0]);
      EXPECT_EQ(hit.co[1], points[size_t(index)].co[1]);
      EXPECT_EQ(hit.co[2], points[size_t(index)].co[2]);
    }
  }
}

TEST_F(KDTreeFixture, NearestAmongTiesIsOneOfTheNearest)
{
  build(grid_points(9));
  // (3.5, 3.5, 3.5) has eight grid points at squared distance 0.75, and (4.5, 4, 4) has two at
  // 0.25. Any of them is a right answer, so distances are compared rather than indexes.
  const float queries[][3] = {
      {4, 4, 4}, {3.5f, 3.5f, 3.5f}, {0.5f, 8, 2.5f}, {-1, -1, -1}, {4.5f, 4, 4}};
  for (const auto &co : queries) {
    const std::vector<int> order = scan_sorted(points, co, nullptr);
    KDTreeNearestHit hit;
    const int index = QVI_kdtree_nearest(tree, co, nullptr, &hit);
    ASSERT_GE(index, 0);
    EXPECT_EQ(weighted_dist_sq(points[size_t(index)].co, co, nullptr),
              weighted_dist_sq(points[size_t(order[0])].co, co, nullptr));
  }
}

namespace
{

/* The n-nearest walk as first described: pointer children, an unpruned stack, the far child
 * pushed before the near one. The library prunes by subtree bounds and walks a packed copy; on
 * ties the first point found wins, so the visiting order shows in the results and must match. */
int plain_walk_n_nearest(const KDTree *tree, int n, const float q[3], const float *nor,
                         std::vector<KDTreeNearestHit> &hits)
{
  // Until the last loop, the first found entries of hits hold squared weighted distances in
  // ascending order.
  int found = 0;
  // Anything fits while the list is short of n. Once it is full, only a strictly smaller distance
  // gets in, so on a tie the earlier point stays.
  auto within = [&](float s) { return found < n || s < hits[size_t(n - 1)].dist; };
  auto insert = [&](const KDTreeNode *node, float s) {
    // A full list gives up its last slot, the worst hit. With n = 3, distances 1, 4, 4 and s = 2,
    // one 4 moves into the last slot and the result is 1, 2, 4. Equal entries are not shifted, so
    // a newcomer lands after them.
    int i = (found < n) ? found++ : n - 1;
    for (; i > 0 && hits[size_t(i - 1)].dist > s; i--) {
      hits[size_t(i)] = hits[size_t(i - 1)];
    }
    hits[size_t(i)].index = node->index;
    hits[size_t(i)].dist = s;
  };
  // Needs a built, non-empty tree and n of at least 1, as the root is read and inserted before any
  // test.
  const KDTreeNode *root = tree->root;
  insert(root, weighted_dist_sq(root->co, q, nor));
  std::vector<const KDTreeNode *> stack;
  // The near side goes on the stack last and so comes off first. If the query lies exactly on the
  // root's plane, the right side counts as near here, while the loop below takes the left for t ==
  // 0. Making the two alike would change which tied point is found first.
  const bool root_above = root->co[root->d] > q[root->d];
  for (const KDTreeNode *child :
       {root_above ? root->right : root->left, root_above ? root->left : root->right}) {
    if (child != nullptr) {
      stack.push_back(child);
    }
  }
  while (!stack.empty()) {
    const KDTreeNode *node = stack.back();
    stack.pop_back();
    // Signed offset along the split axis from the query to the node's plane.
    const float t = node->co[node->d] - q[node->d];
    const KDTreeNode *far_child = (t < 0) ? node->left : node->right;
    const KDTreeNode *near_child = (t < 0) ? node->right : node->left;
    // t * t is a lower bound for the node and everything beyond its plane, and the factor for
    // points behind the normal only raises distances, so the bound holds with a normal too. With a
    // worst hit of 4 and t = -3, 9 does not fit: the node and its left side are dropped and the
    // right side is still walked.
    if (within(t * t)) {
      const float s = weighted_dist_sq(node->co, q, nor);
      if (within(s)) {
        insert(node, s);
      }
      if (far_child != nullptr) {
        stack.push_back(far_child);
      }
    }
    if (near_child != nullptr) {
      stack.push_back(near_child);
    }
  }
  // Roots are taken last because within() and insert() compare squared values.
  for (int i = 0; i < found; i++) {
    hits[size_t(i)].dist = std::sqrt(hits[size_t(i)].dist);
  }
  return found;
}

} // namespace

TEST_F(KDTreeFixture, TiesResolveInWalkOrder)
{
  /* Duplicated grid points and grid or half-grid queries: nearly every distance is tied. */
  std::vector<Point> pts = grid_points(7);
  // A vector must not be given its own range to insert, hence the copy. Points i and i + 343 then
  // coincide.
  const std::vector<Point> copy = pts;
  pts.insert(pts.end(), copy.begin(), copy.end());
  build(pts);
  const float nor[3] = {0.6f, 0.8f, 0.0f};
  std::mt19937 gen(10);
  // Halved below, this gives -0.5 to 6.5, half a step past the grid on both sides. Multiples of
  // 0.5 are exact in float, so tied distances are truly equal and not split by rounding.
  std::uniform_int_distribution<int> cell(-1, 13);
  for (int q = 0; q < 400; q++) {
    const float co[3] = {0.5f * float(cell(gen)), 0.5f * float(cell(gen)), 0.5f * float(cell(gen))};
    for (const float *use_nor : {static_cast<const float *>(nullptr), nor}) {
      for (int n : {1, 5, 30}) {
        std::vector<KDTreeNearestHit> expected(static_cast<size_t>(n)), got(static_cast<size_t>(n));
        const int expected_found = plain_walk_n_nearest(tree, n, co, use_nor, expected);
        ASSERT_EQ(QVI_kdtree_find_n_nearest(tree, n, co, use_nor, got.data()), expected_found);
        for (int i = 0; i < expected_found; i++) {
          EXPECT_EQ(got[size_t(i)].index, expected[size_t(i)].index)
              << "query " << q << " rank " << i;
          EXPECT_EQ(got[size_t(i)].dist, expected[size_t(i)].dist);
        }
        // The single-point query has to settle ties the same way as the list query with n = 1.
        if (n == 1) {
          EXPECT_EQ(QVI_kdtree_nearest(tree, co, use_nor, nullptr), expected[0].index);
        }
      }
    }
  }
}

TEST_F(KDTreeFixture, NNearestMatchesAScan)
{
  build(random_points(2000, 3, 5.0f));
  std::mt19937 gen(4);
  std::uniform_real_distribution<float> dist(-6.0f, 6.0f);
  const float nor[3] = {1, 0, 0};
  for (int n : {1, 2, 7, 30}) {
    SCOPED_TRACE(n);
    for (int q = 0; q < 100; q++) {
      const float co[3] = {dist(gen), dist(gen), dist(gen)};
      const float *use_nor = (q % 2) ? nor : nullptr;
      const std::vector<int> order = scan_sorted(points, co, use_nor);
      std::vector<KDTreeNearestHit> hits(static_cast<size_t>(n));
      ASSERT_EQ(QVI_kdtree_find_n_nearest(tree, n, co, use_nor, hits.data()), n);
      for (int i = 0; i < n; i++) {
        const float expected = weighted_dist_sq(points[size_t(order[size_t(i)])].co, co, use_nor);
        EXPECT_FLOAT_EQ(hits[size_t(i)].dist, std::sqrt(expected)) << "rank " << i;
        // Compares the distance at each rank, not the index, so two points at equal distance may
        // swap places.
        EXPECT_EQ(weighted_dist_sq(points[size_t(hits[size_t(i)].index)].co, co, use_nor),
                  expected);
      }
    }
  }
}

TEST_F(KDTreeFixture, NNearestBeyondThePointCountReturnsAllSorted)
{
  build(random_points(17, 5, 1.0f));
  const float co[3] = {0.1f, -0.2f, 0.3f};
  // Room for 40 although the tree holds 17, so the return value has to tell how many entries were
  // filled.
  std::vector<KDTreeNearestHit> hits(40);
  ASSERT_EQ(QVI_kdtree_find_n_nearest(tree, 40, co, nullptr, hits.data()), 17);
  const std::vector<int> order = scan_sorted(points, co, nullptr);
  std::vector<int> found;
  for (int i = 0; i < 17; i++) {
    found.push_back(hits[size_t(i)].index);
    if (i > 0) {
      EXPECT_LE(hits[size_t(i - 1)].dist, hits[size_t(i)].dist);
    }
  }
  // Comparing indexes works because the random points are not expected to tie; scan_sorted would
  // order ties by index, the tree by its walk.
  EXPECT_EQ(found, order);
}

TEST_F(KDTreeFixture, RangeSearchMatchesAScan)
{
  build(random_points(2500, 6, 4.0f));
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
  const float nor[3] = {0, 1, 0};
  for (int q = 0; q < 100; q++) {
    const float co[3] = {dist(gen), dist(gen), dist(gen)};
    const float range = 0.2f + 0.01f * float(q);
    const float *use_nor = (q % 3 == 0) ? nor : nullptr;
    std::vector<int> expected;
    for (size_t i = 0; i < points.size(); i++) {
      // The limit is inclusive and applies to the weighted distance: with range 1, a point behind
      // the normal counts only up to about 0.316.
      if (weighted_dist_sq(points[i].co, co, use_nor) <= range * range) {
        expected.push_back(int(i));
      }
    }
    KDTreeNearestHit *hits = nullptr;
    const int found = QVI_kdtree_range_search(tree, range, co, use_nor, &hits);
    ASSERT_EQ(found, int(expected.size())) << "query " << q;
    std::vector<int> got;
    for (int i = 0; i < found; i++) {
      got.push_back(hits[i].index);
      EXPECT_FLOAT_EQ(hits[i].dist,
                      std::sqrt(weighted_dist_sq(points[size_t(hits[i].index)].co, co, use_nor)));
      if (i > 0) {
        EXPECT_LE(hits[i - 1].dist, hits[i].dist);
      }
    }
    // Hits arrive by distance while expected is in index order, so both need the same order before
    // comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    // The result array belongs to the caller. A null array goes with a count of zero.
    if (hits != nullptr) {
      MEM_free_block(hits);
    } else {
      EXPECT_EQ(found, 0);
    }
  }
}

TEST_F(KDTreeFixture, RangeIncludesAPointExactlyAtTheRadius)
{
  /* 3-4-5 and 0-0-5 triangles: the squared distances are exactly 25. */
  build({{{3, 4, 0}}, {{0, 0, 5}}, {{0, 5.001f, 0}}, {{1, 1, 1}}});
  const float origin[3] = {0, 0, 0};
  KDTreeNearestHit *hits = nullptr;
  ASSERT_EQ(QVI_kdtree_range_search(tree, 5.0f, origin, nullptr, &hits), 3);
  EXPECT_EQ(hits[0].index, 3);
  // The two points at 5 are tied, so their order is left open and only the distances are checked.
  EXPECT_EQ(hits[1].dist, 5.0f);
  EXPECT_EQ(hits[2].dist, 5.0f);
  MEM_free_block(hits);
}

TEST_F(KDTreeFixture, RangeZeroFindsOnlyCoincidingPoints)
{
  build({{{1, 2, 3}}, {{1, 2, 3}}, {{1, 2, 3.0001f}}, {{0, 0, 0}}});
  const float co[3] = {1, 2, 3};
  KDTreeNearestHit *hits = nullptr;
  ASSERT_EQ(QVI_kdtree_range_search(tree, 0.0f, co, nullptr, &hits), 2);
  // Points 0 and 1 coincide with the query, and either may come first.
  EXPECT_EQ(std::min(hits[0].index, hits[1].index), 0);
  EXPECT_EQ(std::max(hits[0].index, hits[1].index), 1);
  MEM_free_block(hits);

  const float away[3] = {5, 5, 5};
  // Starting from non-null shows that the search itself writes null when a built tree has nothing
  // in range.
  hits = reinterpret_cast<KDTreeNearestHit *>(&hits); /* any non-null value */
  EXPECT_EQ(QVI_kdtree_range_search(tree, 0.5f, away, nullptr, &hits), 0);
  EXPECT_EQ(hits, nullptr);
}

TEST_F(KDTreeFixture, SinglePointAnswersEveryQuery)
{
  build({{{1, 1, 1}}});
  const float co[3] = {1, 1, 4};
  const float facing[3] = {0, 0, -1}; /* the point lies in front: plain distance */
  const float away[3] = {0, 0, 1};    /* the point lies behind: squared distance times 10 */
  struct Row {
    const char *name;
    const float *nor;
    float expected;
  };
  // The offset from query to point is (0, 0, -3): 9 squared, and 90 once the normal points away.
  const Row rows[] = {
      {"no normal", nullptr, 3.0f}, {"facing", facing, 3.0f}, {"away", away, std::sqrt(90.0f)}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    KDTreeNearestHit hit;
    EXPECT_EQ(QVI_kdtree_nearest(tree, co, row.nor, &hit), 0);
    EXPECT_FLOAT_EQ(hit.dist, row.expected);
    KDTreeNearestHit hits[3];
    ASSERT_EQ(QVI_kdtree_find_n_nearest(tree, 3, co, row.nor, hits), 1);
    EXPECT_FLOAT_EQ(hits[0].dist, row.expected);
    KDTreeNearestHit *found = nullptr;
    // The range exceeds the weighted distance of about 9.49, so the point is found in every row.
    ASSERT_EQ(QVI_kdtree_range_search(tree, 100.0f, co, row.nor, &found), 1);
    EXPECT_FLOAT_EQ(found[0].dist, row.expected);
    MEM_free_block(found);
  }
}

TEST_F(KDTreeFixture, NormalAwayFromAllPointsScalesEveryDistance)
{
  /* All points have z <= 0 and the query sits above them looking up: each distance is weighted
   * alike, so the nearest point stays the same and its distance grows by sqrt(10). */
  std::vector<Point> pts = random_points(500, 8, 3.0f);
  for (Point &p : pts) {
    // The query has z = 0.5, so each offset has a z of at most -0.5 and a negative dot product
    // with up.
    p.co[2] = -std::fabs(p.co[2]);
  }
  build(pts);
  const float co[3] = {0.5f, -0.25f, 0.5f};
  const float up[3] = {0, 0, 1};
  KDTreeNearestHit plain, weighted;
  EXPECT_EQ(QVI_kdtree_nearest(tree, co, up, &weighted),
            QVI_kdtree_nearest(tree, co, nullptr, &plain));
  EXPECT_FLOAT_EQ(weighted.dist, plain.dist * std::sqrt(10.0f));
}

TEST_F(KDTreeFixture, DuplicatesBalanceAndAreFound)
{
  std::vector<Point> pts(1000, Point{{2, 2, 2}});
  for (int i = 0; i < 10; i++) {
    // Replaces indexes 0, 97 and so on to 873 with points on the x axis. None of them equals (2,
    // 2, 2), which leaves 990 copies.
    pts[size_t(i * 97)] = Point{{float(i), 0, 0}};
  }
  build(pts);
  const float co[3] = {2, 2, 2};
  KDTreeNearestHit *hits = nullptr;
  EXPECT_EQ(QVI_kdtree_range_search(tree, 0.0f, co, nullptr, &hits), 990);
  MEM_free_block(hits);
  const float probe[3] = {9.2f, 0, 0};
  // Point 873 at x = 9 is 0.2 away, far nearer than the copies.
  EXPECT_EQ(QVI_kdtree_nearest(tree, probe, nullptr, nullptr), 9 * 97);
}

TEST(KDTree, EmptyOrUnbuiltTreesFindNothing)
{
  const float co[3] = {0, 0, 0};
  KDTreeNearestHit hits[2];
  KDTreeNearestHit sentinel;
  // Stays in place for empty, unbuilt and null trees: the range search returns before writing its
  // output, unlike a built tree without hits, which sets it to null.
  KDTreeNearestHit *untouched = &sentinel;

  KDTree *empty = QVI_kdtree_create(0);
  ASSERT_NE(empty, nullptr);
  QVI_kdtree_build(empty);
  KDTree *unbuilt = QVI_kdtree_create(4);
  // Lies exactly on the query, so it would be found at once if the missing build did not hold it
  // back.
  QVI_kdtree_add_point(unbuilt, 7, co, nullptr);

  for (KDTree *tree : {empty, unbuilt, static_cast<KDTree *>(nullptr)}) {
    EXPECT_EQ(QVI_kdtree_nearest(tree, co, nullptr, hits), -1);
    EXPECT_EQ(QVI_kdtree_find_n_nearest(tree, 2, co, nullptr, hits), 0);
    EXPECT_EQ(QVI_kdtree_range_search(tree, 1.0f, co, nullptr, &untouched), 0);
    EXPECT_EQ(untouched, &sentinel);
  }
  QVI_kdtree_build(unbuilt);
  // The answer is the caller's index 7, not the point's slot in the tree.
  EXPECT_EQ(QVI_kdtree_nearest(unbuilt, co, nullptr, nullptr), 7);
  EXPECT_EQ(QVI_kdtree_find_n_nearest(unbuilt, 0, co, nullptr, hits), 0);
  QVI_kdtree_delete(empty);
  QVI_kdtree_delete(unbuilt);
  QVI_kdtree_delete(nullptr);
}

TEST(KDTree, AddPointPastCapacityIsRefused)
{
  KDTree *tree = QVI_kdtree_create(2);
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0.1f, 0, 0};
  const float nor[3] = {0, 0, 1};
  EXPECT_EQ(QVI_kdtree_add_point(tree, 10, a, nor), 1);
  EXPECT_EQ(QVI_kdtree_add_point(tree, 11, b, nullptr), 1);
  EXPECT_EQ(QVI_kdtree_add_point(tree, 12, c, nullptr), 0);
  EXPECT_EQ(tree->totnode, 2);
  QVI_kdtree_build(tree);
  // Had c been stored, 12 would win at distance 0; a is 0.1 away.
  EXPECT_EQ(QVI_kdtree_nearest(tree, c, nullptr, nullptr), 10);
  EXPECT_EQ(QVI_kdtree_add_point(nullptr, 0, a, nullptr), 0);
  QVI_kdtree_delete(tree);

  // A negative capacity still yields a tree, one that takes no points.
  KDTree *none = QVI_kdtree_create(-5);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(QVI_kdtree_add_point(none, 0, a, nullptr), 0);
  QVI_kdtree_delete(none);
}

TEST(KDTree, PointsAddedAfterBuildWaitForTheNextBuild)
{
  KDTree *tree = QVI_kdtree_create(3);
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {5, 0, 0};
  QVI_kdtree_add_point(tree, 1, a, nullptr);
  QVI_kdtree_add_point(tree, 2, b, nullptr);
  QVI_kdtree_build(tree);
  QVI_kdtree_add_point(tree, 3, c, nullptr);
  const float probe[3] = {5.1f, 0, 0};
  // Point 3 is 0.1 from the probe but not yet part of the tree, so point 2 at 4.9 beats point 1 at
  // 5.1.
  EXPECT_EQ(QVI_kdtree_nearest(tree, probe, nullptr, nullptr), 2);
  KDTreeNearestHit *hits = nullptr;
  EXPECT_EQ(QVI_kdtree_range_search(tree, 1.0f, probe, nullptr, &hits), 0);
  QVI_kdtree_build(tree);
  EXPECT_EQ(QVI_kdtree_nearest(tree, probe, nullptr, nullptr), 3);
  QVI_kdtree_delete(tree);
}

TEST(KDTree, BalancedTreeSplitsAtMedians)
{
  /* Every node splits its subtree: nothing on the left above it, nothing on the right below it,
   * and the two sides differ in size by at most one. */
  std::mt19937 gen(9);
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  KDTree *tree = QVI_kdtree_create(1000);
  for (int i = 0; i < 1000; i++) {
    // The y values take just seven levels, so many nodes tie with the median on that axis.
    const float co[3] = {dist(gen), float(i % 7), dist(gen)};
    QVI_kdtree_add_point(tree, i, co, nullptr);
  }
  QVI_kdtree_build(tree);

  // Static members of a local struct can call themselves, which the recursion over subtrees needs.
  struct Check {
    static int count(const KDTreeNode *node)
    {
      return node ? 1 + count(node->left) + count(node->right) : 0;
    }
    static bool side(const KDTreeNode *node, int d, float v, bool left)
    {
      if (node == nullptr) {
        return true;
      }
      // Only a strict violation fails, as points equal to the splitting value may lie on either
      // side.
      if (left ? node->co[d] > v : node->co[d] < v) {
        return false;
      }
      return side(node->left, d, v, left) && side(node->right, d, v, left);
    }
    static void verify(const KDTreeNode *node, int axis)
    {
      if (node == nullptr) {
        return;
      }
      // The axis follows from the depth alone: x at the root, then y, z and x again.
      EXPECT_EQ(node->d, axis);
      EXPECT_TRUE(side(node->left, axis, node->co[axis], true));
      EXPECT_TRUE(side(node->right, axis, node->co[axis], false));
      // At the root, 999 nodes remain for the two sides, so they have to split 500 to 499.
      EXPECT_LE(std::abs(count(node->left) - count(node->right)), 1);
      verify(node->left, (axis + 1) % 3);
      verify(node->right, (axis + 1) % 3);
    }
  };
  // Counting first shows that no point was lost, which the checks on each split would not notice.
  EXPECT_EQ(Check::count(tree->root), 1000);
  Check::verify(tree->root, 0);
  QVI_kdtree_delete(tree);
}
