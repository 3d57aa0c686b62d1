/* Every edge of an n x n quad grid selected, then the loops (and the rings) through all of them
 * added to the selection, at n and 2n (4x the faces): the time should grow with the edges, not
 * with the edges times the loops. Beside it, the same selection made by walking the loop of
 * each selected edge in turn (small grids only: it grows with the square of the edges and
 * more). */

#include "editmesh_bench_grid.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void select_all_edges(EditMesh *em)
{
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    EM_edge_select_flag_set(eed, 1);
  }
}

void BM_EditMeshLoopMultiSelect(benchmark::State &state)
{
  EditMeshBenchGrid grid(int(state.range(0)));
  grid.em->selectmode = SCE_SELECT_EDGE;
  const int ring = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    select_all_edges(grid.em);
    state.ResumeTiming();
    EM_loop_multi_select(grid.em, ring);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_EditMeshLoopMultiSelect)
    ->ArgNames({"n", "ring"})
    ->Args({16, 0})
    ->Args({32, 0})
    ->Args({120, 0})
    ->Args({240, 0})
    ->Args({16, 1})
    ->Args({32, 1})
    ->Args({120, 1})
    ->Args({240, 1})
    ->Unit(benchmark::kMillisecond);

void BM_EditMeshLoopsOneByOne(benchmark::State &state)
{
  EditMeshBenchGrid grid(int(state.range(0)));
  grid.em->selectmode = SCE_SELECT_EDGE;
  const int ring = int(state.range(1));
  std::vector<EditMeshEdge *> starts;
  for (auto *eed = static_cast<EditMeshEdge *>(grid.em->edges.first); eed; eed = eed->next) {
    starts.push_back(eed);
  }
  for (auto _ : state) {
    state.PauseTiming();
    select_all_edges(grid.em);
    state.ResumeTiming();
    for (EditMeshEdge *start : starts) {
      if (ring) {
        EM_edge_ring_select(grid.em, start, 1);
      }
      else {
        EM_edge_loop_select(grid.em, start, 1);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_EditMeshLoopsOneByOne)
    ->ArgNames({"n", "ring"})
    ->Args({16, 0})
    ->Args({32, 0})
    ->Args({16, 1})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
