// Merging every other vertex of an n x n quad grid at the centre, at n = 224 and 448 (50k and
// 200k vertices): every selected vertex becomes one, which then has a quarter of the mesh's
// edges and half its faces. The time per vertex stays flat when the welding is linear. The grid
// is rebuilt outside the timing before every run.

#include "EM_editmesh.h"
#include "editmesh_bench_grid.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_EditMeshMergeAlternateAtCentre(benchmark::State &state)
{
  const int n = int(state.range(0));
  const int selected = ((n + 1) * (n + 1) + 1) / 2;
  for (auto _ : state) {
    state.PauseTiming();
    auto grid = std::make_unique<EditMeshBenchGrid>(n);
    for (size_t i = 0; i < grid->verts.size(); i += 2) {
      grid->verts[i]->select = EM_SELECT;
    }
    state.ResumeTiming();
    const int removed = EM_merge_center_or_cursor(nullptr, grid->em, 0, 0);
    benchmark::DoNotOptimize(removed);
    state.PauseTiming();
    grid.reset();
    if (removed != selected - 1) {
      state.SkipWithError("not every selected vertex merged");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (n + 1) * (n + 1));
}
BENCHMARK(BM_EditMeshMergeAlternateAtCentre)
    ->Arg(224)
    ->Arg(448)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
