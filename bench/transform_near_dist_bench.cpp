/* The proportional order of a transform run: the straight distance of each of 990,000
 * unselected elements to the nearest of 10,000 selected ones and the sort of the unselected tail
 * by it (trans_near_dist_set through the program's k-d tree, then the run's quicksort), beside
 * nanoflann queries (leaf size 10) filling the same fields and std::sort of the same elements.
 * Both work on identical copies of one array of 1M elements with centres uniform in the unit
 * cube; restoring the copy is not timed. Before timing, both orders are checked to agree. */
#include "transform.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"

#include <benchmark/benchmark.h>
#ifdef QV_HAVE_NANOFLANN
#include <nanoflann.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

constexpr int kElements = 1000000;
constexpr int kSelected = 10000;

struct Elements {
  std::vector<TransData> pristine;
  Elements() : pristine(size_t(kElements))
  {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < kElements; i++) {
      TransData &td = pristine[size_t(i)];
      std::memset(&td, 0, sizeof(td));
      td.center[0] = unit(gen);
      td.center[1] = unit(gen);
      td.center[2] = unit(gen);
      QVI_m3_identity(td.to_global);
      QVI_m3_identity(td.from_global);
      QVI_m3_identity(td.axes);
      td.flag = i < kSelected ? TDF_SELECTED : 0;
    }
  }
};

const Elements &elements()
{
  static const Elements e;
  return e;
}

/* A run over a working copy of the elements. */
struct Run {
  TransInfo info = {};
  std::vector<TransData> work;
  Run() : work(elements().pristine)
  {
    info.flag = TF_PROP_EDIT;
    info.count = kElements;
    info.elements = work.data();
  }
  void reset()
  {
    std::memcpy(work.data(), elements().pristine.data(), sizeof(TransData) * work.size());
  }
};

void ours(Run &run)
{
  trans_near_dist_set(&run.info, 1);
  trans_elements_sort_by_distance(&run.info);
}

#ifdef QV_HAVE_NANOFLANN
struct Cloud {
  const TransData *selected;
  size_t kdtree_get_point_count() const { return kSelected; }
  float kdtree_get_pt(size_t i, size_t dim) const { return selected[i].center[dim]; }
  template <class BBox> bool kdtree_get_bbox(BBox &) const { return false; }
};
using NanoTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>,
                                                     Cloud, 3, unsigned int>;

void peer(Run &run)
{
  TransData *e = run.work.data();
  const Cloud cloud{e};
  NanoTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  tree.buildIndex();
  for (int i = kSelected; i < kElements; i++) {
    unsigned int index;
    float dist_sq;
    tree.knnSearch(e[i].center, 1, &index, &dist_sq);
    e[i].near_dist = e[i].prop_dist = std::sqrt(dist_sq);
  }
  std::sort(e + kSelected, e + kElements,
            [](const TransData &a, const TransData &b) { return a.near_dist < b.near_dist; });
}

bool same_order()
{
  Run a, b;
  ours(a);
  peer(b);
  for (int i = kSelected; i < kElements; i++) {
    if (std::fabs(a.work[size_t(i)].near_dist - b.work[size_t(i)].near_dist) > 1e-6f) {
      return false;
    }
  }
  return true;
}
#else
bool same_order()
{
  return true; /* nothing to compare with */
}
#endif

bool check(benchmark::State &state)
{
  static const bool ok = same_order();
  if (!ok) {
    state.SkipWithError("the two orders disagree");
  }
  return ok;
}

/* One timed pass of order over a fresh copy per iteration. */
void time_order(benchmark::State &state, void (*order)(Run &))
{
  if (!check(state)) {
    return;
  }
  Run run;
  for (auto _ : state) {
    state.PauseTiming();
    run.reset();
    state.ResumeTiming();
    order(run);
    benchmark::DoNotOptimize(run.work.data());
  }
  state.SetItemsProcessed(state.iterations() * (kElements - kSelected));
}

void BM_TransNearDistAndSort(benchmark::State &state)
{
  time_order(state, ours);
}
BENCHMARK(BM_TransNearDistAndSort)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_NANOFLANN
void BM_NanoflannNearestAndStdSort(benchmark::State &state)
{
  time_order(state, peer);
}
BENCHMARK(BM_NanoflannNearestAndStdSort)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
