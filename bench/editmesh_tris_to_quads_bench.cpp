// Joining every triangle pair of an n x n grid of split squares, all selected, at n = 500 and
// 1000 (250k and 1M squares): the time per square stays flat when the join is linear. The grid
// is rebuilt outside the timing before every run.

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

EditMesh *split_grid(int n)
{
  auto *em = static_cast<EditMesh *>(MEM_alloc_block_zeroed(sizeof(EditMesh), "bench editmesh"));
  em->selectmode = SCE_SELECT_VERTEX;
  std::vector<EditMeshVert *> verts;
  verts.reserve(size_t(n + 1) * size_t(n + 1));
  em_block_alloc_begin((n + 1) * (n + 1), 3 * n * n + 2 * n, 2 * n * n, em);
  for (int y = 0; y <= n; y++) {
    for (int x = 0; x <= n; x++) {
      const float co[3] = {float(x), float(y), 0.0f};
      EditMeshVert *eve = EM_vert_create(em, co, nullptr);
      eve->select = EM_SELECT;
      verts.push_back(eve);
    }
  }
  const auto at = [&](int x, int y) { return verts[size_t(y * (n + 1) + x)]; };
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      EM_face_create(em, at(x, y), at(x + 1, y), at(x + 1, y + 1), nullptr, nullptr, nullptr);
      EM_face_create(em, at(x, y), at(x + 1, y + 1), at(x, y + 1), nullptr, nullptr, nullptr);
    }
  }
  em_block_alloc_end();
  EM_selectmode_flush(em);
  return em;
}

void BM_EditMeshTrisToQuads(benchmark::State &state)
{
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    EditMesh *em = split_grid(n);
    state.ResumeTiming();
    EM_tris_to_quads(em);
    benchmark::DoNotOptimize(em->totface);
    state.PauseTiming();
    if (em->totface != n * n) {
      state.SkipWithError("not every pair joined");
    }
    EM_editmesh_free(em);
    MEM_free_block(em);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_EditMeshTrisToQuads)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
