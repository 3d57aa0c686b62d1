/* KDTree build, nearest and n-nearest queries on 1M uniform random points in the unit cube,
 * against nanoflann (leaf size 10, its default) on the same points and queries. Build times
 * cover filling and balancing (ours copies the points into its nodes and its packed walk array;
 * nanoflann indexes the caller's array). Queries are uniform in the same cube, cycled through a
 * fixed list of 65536. */
#include "QVI_kdtree.h"

#include <benchmark/benchmark.h>
#ifdef QV_HAVE_NANOFLANN
#include <nanoflann.hpp>
#endif

#include <cstddef>
#include <random>
#include <vector>

namespace
{

constexpr int kPoints = 1000000;
constexpr int kQueries = 1 << 16;

struct Point {
  float co[3];
};

struct Data {
  std::vector<Point> points;
  std::vector<Point> queries;
  Data() : points(kPoints), queries(kQueries)
  {
    std::mt19937 gen(42);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (Point &p : points) {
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
    QVI_kdtree_add_point(tree, i, d.points[size_t(i)].co, nullptr);
  }
  QVI_kdtree_build(tree);
  return tree;
}

void BM_KDTree_Build(benchmark::State &state)
{
  data();
  for (auto _ : state) {
    KDTree *tree = build_tree();
    benchmark::DoNotOptimize(tree->root);
    QVI_kdtree_delete(tree);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_KDTree_Build)->Unit(benchmark::kMillisecond);

void BM_KDTree_Nearest(benchmark::State &state)
{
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
  const Data &d = data();
  const int n = int(state.range(0));
  KDTree *tree = build_tree();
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
struct Cloud {
  const std::vector<Point> &points;
  size_t kdtree_get_point_count() const { return points.size(); }
  float kdtree_get_pt(size_t i, size_t dim) const { return points[i].co[dim]; }
  template <class BBox> bool kdtree_get_bbox(BBox &) const { return false; }
};
using NanoTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>,
                                                     Cloud, 3, unsigned int>;

void BM_Nanoflann_Build(benchmark::State &state)
{
  const Cloud cloud{data().points};
  for (auto _ : state) {
    NanoTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    benchmark::DoNotOptimize(tree.root_node);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Nanoflann_Build)->Unit(benchmark::kMillisecond);

void BM_Nanoflann_Nearest(benchmark::State &state)
{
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
BENCHMARK(BM_Nanoflann_NNearest)->Arg(5)->Arg(10)->Arg(50);
#endif

} // namespace
BENCHMARK_MAIN();
