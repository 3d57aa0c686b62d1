/* Every edge of an n x n quad grid selected, then the loops (and the rings) through all of them
 * added to the selection, at n and 2n (4x the faces): the time should grow with the edges, not
 * with the edges times the loops. Beside it, the same selection made by walking the loop of
 * each selected edge in turn (small grids only: it grows with the square of the edges and
 * more). */

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Grid {
  EditMesh *em = nullptr;

  explicit Grid(int n)
  {
    em = static_cast<EditMesh *>(MEM_alloc_block_zeroed(sizeof(EditMesh), "bench editmesh"));
    em->selectmode = SCE_SELECT_EDGE;
    std::vector<EditMeshVert *> verts;
    for (int y = 0; y <= n; y++) {
      for (int x = 0; x <= n; x++) {
        const float co[3] = {float(x), float(y), 0.0f};
        verts.push_back(EM_vert_create(em, co, nullptr));
      }
    }
    auto at = [&](int x, int y) { return verts[size_t(y * (n + 1) + x)]; };
    for (int y = 0; y < n; y++) {
      for (int x = 0; x < n; x++) {
        EM_face_create(em, at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), nullptr,
                       nullptr);
      }
    }
  }
  Grid(const Grid &) = delete;
  Grid &operator=(const Grid &) = delete;
  ~Grid()
  {
    EM_index_arrays_release();
    EM_editmesh_free(em);
    MEM_free_block(em);
  }
  void select_all_edges()
  {
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      EM_edge_select_flag_set(eed, 1);
    }
  }
};

void BM_EditMeshLoopMultiSelect(benchmark::State &state)
{
  Grid grid(int(state.range(0)));
  const int ring = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    grid.select_all_edges();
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
  Grid grid(int(state.range(0)));
  const int ring = int(state.range(1));
  std::vector<EditMeshEdge *> starts;
  for (auto *eed = static_cast<EditMeshEdge *>(grid.em->edges.first); eed; eed = eed->next) {
    starts.push_back(eed);
  }
  for (auto _ : state) {
    state.PauseTiming();
    grid.select_all_edges();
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
