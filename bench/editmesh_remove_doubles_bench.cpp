// Removing doubles of a flat 1000 x 1000 quad grid stored as a soup (every quad with its own
// four corners: 4M vertices, 4M edges, 1M faces, all selected) beside CGAL's
// merge_duplicate_points_in_polygon_soup on the same soup as points and index quads. Both end
// with the 1001 x 1001 shared corners and every quad on them; the edit mesh also rebuilds its
// edges and checks for doubled faces.

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"

#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr int GRID = 1000;

struct SoupEditMesh {
  EditMesh *em = MEM_calloc_struct<EditMesh>("bench edit mesh");

  SoupEditMesh()
  {
    em_block_alloc_begin(4 * GRID * GRID, 4 * GRID * GRID, GRID * GRID, em);
    for (int y = 0; y < GRID; y++) {
      for (int x = 0; x < GRID; x++) {
        EditMeshVert *c[4];
        const int dx[4] = {0, 1, 1, 0}, dy[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; i++) {
          const float co[3] = {float(x + dx[i]), float(y + dy[i]), 0.0f};
          c[i] = EM_vert_create(em, co, nullptr);
          c[i]->select = EM_SELECT;
        }
        EM_face_create(em, c[0], c[1], c[2], c[3], nullptr, nullptr);
      }
    }
    em_block_alloc_end();
  }
  ~SoupEditMesh()
  {
    EM_editmesh_free(em);
    MEM_free_block(em);
  }
};

void BM_EditMeshRemoveDoublesQuadSoup(benchmark::State &state)
{
  for (auto _ : state) {
    state.PauseTiming();
    auto *soup = new SoupEditMesh;
    state.ResumeTiming();
    const int removed = EM_remove_doubles(soup->em, EM_SELECT, 0, 0.0001f);
    state.PauseTiming();
    if (removed != 4 * GRID * GRID - (GRID + 1) * (GRID + 1) || soup->em->totface != GRID * GRID) {
      state.SkipWithError("the soup did not weld into the grid");
    }
    delete soup;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 4 * GRID * GRID);
}
BENCHMARK(BM_EditMeshRemoveDoublesQuadSoup)->Unit(benchmark::kMillisecond)->Iterations(3);

/* n vertices at one place, as a merge at the centre leaves them: 250k and 1M grow alike. */
void BM_EditMeshRemoveDoublesOnePoint(benchmark::State &state)
{
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    EditMesh *em = MEM_calloc_struct<EditMesh>("bench edit mesh");
    em_block_alloc_begin(n, 0, 0, em);
    for (int i = 0; i < n; i++) {
      const float co[3] = {0.5f, -2.0f, 3.0f};
      EM_vert_create(em, co, nullptr)->select = EM_SELECT;
    }
    em_block_alloc_end();
    state.ResumeTiming();
    const int removed = EM_remove_doubles(em, EM_SELECT, 0, 0.0001f);
    state.PauseTiming();
    if (removed != n - 1) {
      state.SkipWithError("the vertices did not weld into one");
    }
    EM_editmesh_free(em);
    MEM_free_block(em);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EditMeshRemoveDoublesOnePoint)
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

using Kernel = CGAL::Simple_cartesian<double>;

void BM_CgalMergeDuplicatePointsQuadSoup(benchmark::State &state)
{
  std::vector<Kernel::Point_3> points_template;
  std::vector<std::array<std::size_t, 4>> polygons_template;
  points_template.reserve(size_t(4) * GRID * GRID);
  polygons_template.reserve(size_t(GRID) * GRID);
  for (int y = 0; y < GRID; y++) {
    for (int x = 0; x < GRID; x++) {
      const int dx[4] = {0, 1, 1, 0}, dy[4] = {0, 0, 1, 1};
      std::array<std::size_t, 4> quad;
      for (int i = 0; i < 4; i++) {
        quad[size_t(i)] = points_template.size();
        points_template.emplace_back(double(x + dx[i]), double(y + dy[i]), 0.0);
      }
      polygons_template.push_back(quad);
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto points = points_template;
    auto polygons = polygons_template;
    state.ResumeTiming();
    const std::size_t removed =
        CGAL::Polygon_mesh_processing::merge_duplicate_points_in_polygon_soup(points, polygons);
    benchmark::DoNotOptimize(removed);
    state.PauseTiming();
    if (points.size() != size_t(GRID + 1) * (GRID + 1)) {
      state.SkipWithError("CGAL did not weld the soup");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 4 * GRID * GRID);
}
BENCHMARK(BM_CgalMergeDuplicatePointsQuadSoup)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
