// Making faces from a selected edge net ("F" with five or more vertices selected) on an n x n
// grid whose even rows are quads and odd rows loose edges, at n = 224 and 448 (50k and 200k
// vertices), with every vertex or the left half selected: the time per vertex stays flat when
// the net is walked around each vertex. The grid is rebuilt outside the timing before every run.

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

EditMesh *half_faced_grid(int n, bool half_selected)
{
  auto *em = static_cast<EditMesh *>(MEM_alloc_block_zeroed(sizeof(EditMesh), "bench editmesh"));
  em->selectmode = SCE_SELECT_VERTEX;
  std::vector<EditMeshVert *> verts;
  verts.reserve(size_t(n + 1) * size_t(n + 1));
  for (int y = 0; y <= n; y++) {
    for (int x = 0; x <= n; x++) {
      const float co[3] = {float(x), float(y), 0.0f};
      EditMeshVert *eve = EM_vert_create(em, co, nullptr);
      if (!half_selected || 2 * x <= n) {
        eve->select = EM_SELECT;
      }
      verts.push_back(eve);
    }
  }
  const auto at = [&](int x, int y) { return verts[size_t(y * (n + 1) + x)]; };
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      if (y % 2 == 0) {
        EM_face_create(em, at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), nullptr,
                       nullptr);
      }
      else {
        EM_edge_create(em, at(x, y), at(x + 1, y), nullptr);
        EM_edge_create(em, at(x, y), at(x, y + 1), nullptr);
        EM_edge_create(em, at(x + 1, y), at(x + 1, y + 1), nullptr);
        EM_edge_create(em, at(x, y + 1), at(x + 1, y + 1), nullptr);
      }
    }
  }
  EM_selectmode_flush(em);
  return em;
}

void BM_EditMeshFacesFromEdgeNet(benchmark::State &state)
{
  const int n = int(state.range(0));
  const bool half = state.range(1) != 0;
  const int expected = half ? n * n / 2 + (n / 2) * (n / 2) : n * n;
  for (auto _ : state) {
    state.PauseTiming();
    EditMesh *em = half_faced_grid(n, half);
    state.ResumeTiming();
    EM_faces_from_edge_net(em);
    benchmark::DoNotOptimize(em->totface);
    state.PauseTiming();
    const bool filled = em->totface == expected;
    EM_editmesh_free(em);
    MEM_free_block(em);
    if (!filled) {
      state.SkipWithError("the net was not filled");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (n + 1) * (n + 1));
}
BENCHMARK(BM_EditMeshFacesFromEdgeNet)
    ->ArgNames({"n", "half"})
    ->Args({224, 0})
    ->Args({448, 0})
    ->Args({224, 1})
    ->Args({448, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
