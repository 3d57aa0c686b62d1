/* A small primitive (a 10 x 10 grid, a 32 x 16 UV sphere, a ten-sided prism, an ico sphere of
 * two and of four levels, and the plane, cube, circle, tube, cone and monkey as their operators
 * make them) added to the edit mesh of a big quad grid, at n and 2n (4x the elements): the part
 * that grows with the mesh should be a few passes over it, not one per row, segment or level of
 * the primitive. The primitive is taken off again between runs. */

#include "editmesh_bench_grid.h"

#include "ED_mesh.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "mesh_types.h"

#include <benchmark/benchmark.h>

#include <cmath>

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

/* The counts and sizes a build takes: the operators' own, except the first four kinds, which
 * keep the sizes the bench has always had. */
struct PrimitiveArgs {
  int tot, seg, subdiv;
  float dia, depth;
  int ext, fill;
};

enum BenchPrimitive {
  BENCH_GRID,
  BENCH_UV_SPHERE,
  BENCH_PRISM,
  BENCH_ICO_SPHERE,
  BENCH_ICO_SPHERE_4,
  BENCH_PLANE,
  BENCH_CUBE,
  BENCH_CIRCLE,
  BENCH_TUBE,
  BENCH_CONE,
  BENCH_MONKEY,
};

struct BenchCase {
  int type;
  PrimitiveArgs args;
};

const BenchCase bench_cases[] = {
    {PRIM_GRID, {10, 10, 2, 1.0f, 1.0f, 1, 1}},
    {PRIM_UVSPHERE, {16, 32, 2, 1.0f, 1.0f, 1, 1}},
    {PRIM_CUBE, {10, 10, 2, 1.0f, 1.0f, 1, 1}},
    {PRIM_ICOSPHERE, {10, 10, 2, 1.0f, 1.0f, 1, 1}},
    {PRIM_ICOSPHERE, {0, 0, 4, 1.0f, 0.0f, 0, 0}},
    {PRIM_PLANE, {4, 0, 0, float(M_SQRT2), 0.0f, 0, 1}},
    {PRIM_CUBE, {4, 0, 0, float(M_SQRT2), 1.0f, 1, 1}},
    {PRIM_CIRCLE, {32, 0, 0, 1.0f, 0.0f, 0, 0}},
    {PRIM_TUBE, {32, 0, 0, 1.0f, 1.0f, 1, 1}},
    {PRIM_CONE, {32, 0, 0, 1.0f, 1.0f, 0, 0}},
    {PRIM_MONKEY, {0, 0, 2, 0.0f, 0.0f, 0, 0}},
};

void BM_EditMeshPrimitiveAdd(benchmark::State &state)
{
  const int n = int(state.range(0));
  const BenchCase &c = bench_cases[state.range(1)];
  const PrimitiveArgs &a = c.args;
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
    EM_primitive_build(&edit.ob, c.type, mat, a.tot, a.seg, a.subdiv, a.dia, a.depth, a.ext,
                       a.fill);
    state.PauseTiming();
    added = QVI_list_count(&grid.em->verts) - int(grid.verts.size());
    remove_after(grid.em, last_vert, last_edge, last_face);
    state.ResumeTiming();
  }
  state.counters["added"] = double(added);
  state.SetItemsProcessed(state.iterations() * int64_t(grid.verts.size()));
}
BENCHMARK(BM_EditMeshPrimitiveAdd)
    ->ArgNames({"n", "primitive"})
    ->ArgsProduct({{100, 200},
                   {BENCH_GRID, BENCH_UV_SPHERE, BENCH_PRISM, BENCH_ICO_SPHERE, BENCH_ICO_SPHERE_4,
                    BENCH_PLANE, BENCH_CUBE, BENCH_CIRCLE, BENCH_TUBE, BENCH_CONE, BENCH_MONKEY}})
    ->Args({447, BENCH_GRID})
    ->Args({447, BENCH_UV_SPHERE})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
