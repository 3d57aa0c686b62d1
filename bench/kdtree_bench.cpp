/* KDTree build, nearest and n-nearest queries on 1M uniform random points in the unit cube,
 * against nanoflann (leaf size 10, its default) on the same points and queries. Build times
 * cover filling and balancing (ours copies the points into its nodes and its packed walk array;
 * nanoflann indexes the caller's array). Queries are uniform in the same cube, cycled through a
 * fixed list of 65536. Before anything is timed, the first 1024 queries' nearest and 10 nearest
 * distances of both trees are compared once. */
#include "QVI_kdtree.h"

#include <benchmark/benchmark.h>
#ifdef QV_HAVE_NANOFLANN
#include <nanoflann.hpp>
#endif

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace
{

// Each benchmark starts with check, which runs same_answers the first time and keeps its result,
// so one disagreement skips them all. The points and queries live in data(), built on first use
// and only read afterwards. build_tree hands its caller a new KDTree, which that caller deletes.
// Query benchmarks build their tree before the timed loop, while build benchmarks make and destroy
// one in every iteration. Without QV_HAVE_NANOFLANN the check passes with no comparison and only
// the KDTree benchmarks remain.
constexpr int kPoints = 1000000;
// Must stay a power of two, because the query loops wrap with a mask: after 65535, 65536 & 65535
// gives 0.
constexpr int kQueries = 1 << 16;

struct Point {
  float co[3];
};

struct Data {
  std::vector<Point> points;
  std::vector<Point> queries;
  Data() : points(kPoints), queries(kQueries)
  {
    // The fixed seed repeats the same data in each run. Points and queries share one generator, so
    // changing kPoints also changes the queries.
    std::mt19937 gen(42);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (Point &p : points) {
      // A braced list evaluates left to right, which fixes the order of the three draws.
      p = {{unit(gen), unit(gen), unit(gen)}};
    }
    for (Point &p : queries) {
      p = {{unit(gen), unit(gen), unit(gen)}};
    }
  }
};

const Data &data()
{
  static const Data d;
  return d;
}

KDTree *build_tree()
{
  const Data &d = data();
  KDTree *tree = QVI_kdtree_create(kPoints);
  for (int i = 0; i < kPoints; i++) {
    // The point's position in d.points serves as its index in the tree.
    QVI_kdtree_add_point(tree, i, d.points[size_t(i)].co, nullptr);
  }
  QVI_kdtree_build(tree);
  return tree;
}

#ifdef QV_HAVE_NANOFLANN
// Holds a reference, not a copy, so the vector must outlive the cloud and any tree over it.
struct Cloud {
  const std::vector<Point> &points;
  size_t kdtree_get_point_count() const { return points.size(); }
  float kdtree_get_pt(size_t i, size_t dim) const { return points[i].co[dim]; }
  // Returning false makes nanoflann compute the bounding box itself.
  template <class BBox> bool kdtree_get_bbox(BBox &) const { return false; }
};
using NanoTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>,
                                                     Cloud, 3, unsigned int>;

bool near_distance(float ours, float nanoflann_squared)
{
  // The added 1 keeps an absolute tolerance near zero, where a purely relative one would vanish:
  // 0.5 against 0.25 may differ by 1.25e-6.
  return std::fabs(ours * ours - nanoflann_squared) <= 1e-6f * (1.0f + nanoflann_squared);
}

/* Our distances are square roots, nanoflann's squared. */
bool same_answers()
{
  const Data &d = data();
  KDTree *tree = build_tree();
  const Cloud cloud{d.points};
  NanoTree nano(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  constexpr int n = 10;
  KDTreeNearestHit hits[n];
  unsigned int indices[n];
  float dists[n];
  bool ok = true;
  for (int q = 0; q < 1024 && ok; q++) {
    const float *co = d.queries[size_t(q)].co;
    KDTreeNearestHit hit;
    ok = QVI_kdtree_nearest(tree, co, nullptr, &hit) >= 0 &&
         nano.knnSearch(co, 1, indices, dists) == 1 && near_distance(hit.dist, dists[0]);
    // Short-circuiting keeps an earlier failure. Hits are then compared rank by rank, so both
    // lists must run from nearest to farthest; comparing distances rather than indices lets
    // equally distant points swap places.
    ok = ok && QVI_kdtree_find_n_nearest(tree, n, co, nullptr, hits) == n &&
         nano.knnSearch(co, n, indices, dists) == n;
    for (int i = 0; i < n && ok; i++) {
      ok = near_distance(hits[i].dist, dists[i]);
    }
  }
  QVI_kdtree_delete(tree);
  return ok;
}
#else
bool same_answers()
{
  return true; /* nothing to compare with */
}
#endif

bool check(benchmark::State &state)
{
  static const bool ok = same_answers();
  if (!ok) {
    state.SkipWithError("the trees disagree on the nearest points");
  }
  return ok;
}

void BM_KDTree_Build(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  for (auto _ : state) {
    KDTree *tree = build_tree();
    benchmark::DoNotOptimize(tree->root);
    // Deletion is timed too, as is the NanoTree destructor in BM_Nanoflann_Build.
    QVI_kdtree_delete(tree);
  }
  // Items here are points, whereas the query benchmarks count one item per query, whatever n is.
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_KDTree_Build)->Unit(benchmark::kMillisecond);

void BM_KDTree_Nearest(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  const Data &d = data();
  KDTree *tree = build_tree();
  size_t q = 0;
  for (auto _ : state) {
    KDTreeNearestHit hit;
    benchmark::DoNotOptimize(QVI_kdtree_nearest(tree, d.queries[q].co, nullptr, &hit));
    q = (q + 1) & (kQueries - 1);
  }
  state.SetItemsProcessed(state.iterations());
  QVI_kdtree_delete(tree);
}
BENCHMARK(BM_KDTree_Nearest);

void BM_KDTree_NNearest(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  const Data &d = data();
  const int n = int(state.range(0));
  KDTree *tree = build_tree();
  // Allocated once outside the loop, so only the search is timed.
  std::vector<KDTreeNearestHit> hits(static_cast<size_t>(n));
  size_t q = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        QVI_kdtree_find_n_nearest(tree, n, d.queries[q].co, nullptr, hits.data()));
    q = (q + 1) & (kQueries - 1);
  }
  state.SetItemsProcessed(state.iterations());
  QVI_kdtree_delete(tree);
}
BENCHMARK(BM_KDTree_NNearest)->Arg(5)->Arg(10)->Arg(50);

#ifdef QV_HAVE_NANOFLANN
void BM_Nanoflann_Build(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  const Cloud cloud{data().points};
  for (auto _ : state) {
    // No separate build call follows, so the timing relies on the constructor building the index.
    NanoTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    benchmark::DoNotOptimize(tree.root_node);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Nanoflann_Build)->Unit(benchmark::kMillisecond);

void BM_Nanoflann_Nearest(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  const Data &d = data();
  const Cloud cloud{d.points};
  NanoTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  size_t q = 0;
  for (auto _ : state) {
    unsigned int index;
    float dist_sq;
    benchmark::DoNotOptimize(tree.knnSearch(d.queries[q].co, 1, &index, &dist_sq));
    benchmark::DoNotOptimize(index);
    q = (q + 1) & (kQueries - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Nanoflann_Nearest);

void BM_Nanoflann_NNearest(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  const Data &d = data();
  const size_t n = size_t(state.range(0));
  const Cloud cloud{d.points};
  NanoTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  std::vector<unsigned int> indices(n);
  std::vector<float> dists(n);
  size_t q = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.knnSearch(d.queries[q].co, n, indices.data(), dists.data()));
    q = (q + 1) & (kQueries - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
// Keep these counts equal to those of BM_KDTree_NNearest so the rows can be compared.
BENCHMARK(BM_Nanoflann_NNearest)->Arg(5)->Arg(10)->Arg(50);
#endif

} // namespace
BENCHMARK_MAIN();
