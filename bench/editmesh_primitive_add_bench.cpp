/* A small primitive (a 10 x 10 grid, a 32 x 16 UV sphere, a ten-sided prism, an ico sphere of
 * two levels) added to the edit mesh of a big quad grid, at n and 2n (4x the elements): the
 * part that grows with the mesh should be a few passes over it, not one per row or segment of
 * the primitive. The primitive is taken off again between runs. */

#include "editmesh_bench_grid.h"

#include "ED_mesh.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "mesh_types.h"

#include <benchmark/benchmark.h>

namespace
{

/* Releases everything after the given last elements. */
void remove_after(EditMesh *em, EditMeshVert *last_vert, EditMeshEdge *last_edge,
                  EditMeshFace *last_face)
{
  while (em->faces.last != last_face) {
    auto *efa = static_cast<EditMeshFace *>(em->faces.last);
    QVI_list_unlink(&em->faces, efa);
    EM_face_release(em, efa);
  }
  while (em->edges.last != last_edge) {
    auto *eed = static_cast<EditMeshEdge *>(em->edges.last);
    EM_edge_detach(em, eed);
    EM_edge_release(em, eed);
  }
  while (em->verts.last != last_vert) {
    auto *eve = static_cast<EditMeshVert *>(em->verts.last);
    QVI_list_unlink(&em->verts, eve);
    EM_vert_release(em, eve);
  }
}

void BM_EditMeshPrimitiveAdd(benchmark::State &state)
{
  const int n = int(state.range(0));
  const int type = int(state.range(1));
  EditMeshBenchGrid grid(n);
  grid.em->selectmode = SCE_SELECT_VERTEX;
  EditMeshBenchObject edit(grid.em);
  float mat[4][4];
  QVI_m4_identity(mat);
  auto *const last_vert = static_cast<EditMeshVert *>(grid.em->verts.last);
  auto *const last_edge = static_cast<EditMeshEdge *>(grid.em->edges.last);
  auto *const last_face = static_cast<EditMeshFace *>(grid.em->faces.last);
  int added = 0;
  for (auto _ : state) {
    EM_primitive_build(&edit.ob, type, mat, type == PRIM_UVSPHERE ? 16 : 10,
                       type == PRIM_UVSPHERE ? 32 : 10, 2, 1.0f, 1.0f, 1, 1);
    state.PauseTiming();
    added = QVI_list_count(&grid.em->verts) - int(grid.verts.size());
    remove_after(grid.em, last_vert, last_edge, last_face);
    state.ResumeTiming();
  }
  state.counters["added"] = double(added);
  state.SetItemsProcessed(state.iterations() * int64_t(grid.verts.size()));
}
BENCHMARK(BM_EditMeshPrimitiveAdd)
    ->ArgNames({"n", "type"})
    ->Args({100, PRIM_GRID})
    ->Args({200, PRIM_GRID})
    ->Args({100, PRIM_UVSPHERE})
    ->Args({200, PRIM_UVSPHERE})
    ->Args({100, PRIM_CUBE})
    ->Args({200, PRIM_CUBE})
    ->Args({100, PRIM_ICOSPHERE})
    ->Args({200, PRIM_ICOSPHERE})
    ->Args({447, PRIM_GRID})
    ->Args({447, PRIM_UVSPHERE})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
