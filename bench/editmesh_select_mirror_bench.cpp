/* Mirrored selection on a quad grid at n and 2n (4x the vertices), both as the operator sweep's
 * grid (all on the positive side, so no vertex has a partner) and centred on the mirror plane
 * (every vertex has one), with half of the vertices selected, by position and by topology. The
 * table is rebuilt in every run as the first use in edit mode does; the time should grow with
 * the vertices. */

#include "editmesh_bench_grid.h"

#include "ED_mesh.h"
#include "mesh_types.h"

#include <benchmark/benchmark.h>

namespace {

void BM_EditMeshSelectMirror(benchmark::State &state)
{
  const int n = int(state.range(0));
  const bool centred = state.range(1) != 0;
  const bool topology = state.range(2) != 0;
  EditMeshBenchGrid grid(n);
  EditMeshBenchObject edit(grid.em);
  if (topology) {
    edit.me.editflag |= ME_EDIT_MIRROR_TOPO;
  }
  for (EditMeshVert *eve : grid.verts) {
    eve->co[0] = 0.01f * (centred ? eve->co[0] - 0.5f * float(n) : eve->co[0]);
    eve->co[1] *= 0.01f;
  }
  int selected = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < grid.verts.size(); i++) {
      grid.verts[i]->select = i % 2 == 0 ? EM_SELECT : 0;
    }
    ED_mesh_mirror_end();
    state.ResumeTiming();
    EM_select_mirrored(&edit.ob, grid.em, 1);
    state.PauseTiming();
    selected = 0;
    for (EditMeshVert *eve : grid.verts) {
      selected += (eve->select & EM_SELECT) != 0;
    }
    state.ResumeTiming();
  }
  ED_mesh_mirror_end();
  state.counters["selected"] = double(selected);
  state.SetItemsProcessed(state.iterations() * int64_t(grid.verts.size()));
}
BENCHMARK(BM_EditMeshSelectMirror)
    ->ArgNames({"n", "centred", "topology"})
    ->Args({100, 0, 0})
    ->Args({200, 0, 0})
    ->Args({100, 1, 0})
    ->Args({200, 1, 0})
    ->Args({447, 0, 0})
    ->Args({100, 1, 1})
    ->Args({200, 1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
