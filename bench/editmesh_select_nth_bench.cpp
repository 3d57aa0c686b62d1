/* Every n-th face (and vertex) kept from the corner of a fully selected quad grid, at n and 2n
 * (4x the elements): the rings from the start are found in one walk, so the time should grow
 * with the elements, not with the elements times the rings. */

#include "editmesh_bench_grid.h"

#include <benchmark/benchmark.h>

namespace {

void BM_EditMeshDeselectNth(benchmark::State &state)
{
  EditMeshBenchGrid grid(int(state.range(0)));
  const bool verts = state.range(1) != 0;
  grid.em->selectmode = verts ? SCE_SELECT_VERTEX : SCE_SELECT_FACE;
  if (verts) {
    EM_selection_history_add(grid.em, grid.verts[0], EDITVERT);
  }
  else {
    EM_active_face_set(grid.em, grid.faces[0]);
  }
  for (auto _ : state) {
    state.PauseTiming();
    EM_flag_set_all(grid.em, EM_SELECT);
    state.ResumeTiming();
    EM_deselect_nth(grid.em, 2);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_EditMeshDeselectNth)
    ->ArgNames({"n", "verts"})
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
