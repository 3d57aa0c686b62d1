// Edit-mesh normal recomputation on a 1000 x 1000 quad grid beside OpenMesh's update_normals
// on a PolyMesh of the same grid: both compute every face normal and the normalised sum of the
// face normals at each vertex (the edit mesh also its face centres).

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Both benchmarks build their mesh once, before the timed loop, from the same height() and
// corner() functions, and then recompute the normals of unchanged geometry in every iteration.
// GridEditMesh links hand-filled records into an edit mesh, while the OpenMesh side goes through
// add_vertex and add_face; both lay down vertices row by row, which corner() relies on. Each run
// reads back one normal at the middle of the grid and counts faces as items, so the two rates
// compare directly.
constexpr int GRID = 1000;

// A wave within 0.25 of zero, so the normals vary across the grid instead of all pointing straight
// up.
float height(int x, int y)
{
  return 0.25f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f);
}

// Row-major index with GRID + 1 vertices to a row: corner(1, 1) is 1002, and corner(GRID, GRID) is
// 1002000, the last of 1002001.
int corner(int x, int y)
{
  return y * (GRID + 1) + x;
}

/* Records in two arrays, as a bulk load lays them out. */
struct GridEditMesh {
  EditMesh em{};
  EditMeshVert *verts = nullptr;
  EditMeshFace *faces = nullptr;

  GridEditMesh()
  {
    const int totvert = (GRID + 1) * (GRID + 1);
    verts = MEM_calloc_array<EditMeshVert>(size_t(totvert), "bench edit vertices");
    faces = MEM_calloc_array<EditMeshFace>(size_t(GRID) * GRID, "bench edit faces");
    for (int y = 0; y <= GRID; y++) {
      for (int x = 0; x <= GRID; x++) {
        EditMeshVert *eve = &verts[corner(x, y)];
        eve->co[0] = float(x);
        eve->co[1] = float(y);
        eve->co[2] = height(x, y);
        // The record is part of the array, not an allocation of its own; the destructor frees the
        // array whole.
        eve->in_block = 1;
        QVI_list_push_back(&em.verts, eve);
      }
    }
    for (int y = 0; y < GRID; y++) {
      for (int x = 0; x < GRID; x++) {
        EditMeshFace *efa = &faces[y * GRID + x];
        // Counter-clockwise seen from above: the first face takes vertices 0, 1, 1002 and 1001, so
        // its normal points towards positive z.
        efa->v1 = &verts[corner(x, y)];
        efa->v2 = &verts[corner(x + 1, y)];
        efa->v3 = &verts[corner(x + 1, y + 1)];
        efa->v4 = &verts[corner(x, y + 1)];
        efa->in_block = 1;
        QVI_list_push_back(&em.faces, efa);
      }
    }
    // The records were linked straight into the lists, so the totals have to be set by hand.
    em.totvert = totvert;
    em.totface = GRID * GRID;
  }
  ~GridEditMesh()
  {
    MEM_free_block(verts);
    MEM_free_block(faces);
  }
};

void BM_EditMeshNormalsRecompute(benchmark::State &state)
{
  GridEditMesh grid;
  for (auto _ : state) {
    EM_normals_recompute(&grid.em);
    benchmark::DoNotOptimize(grid.verts[corner(GRID / 2, GRID / 2)].no[2]);
  }
  state.SetItemsProcessed(state.iterations() * GRID * GRID);
}
BENCHMARK(BM_EditMeshNormalsRecompute)->Unit(benchmark::kMillisecond);

void BM_OpenMeshUpdateNormals(benchmark::State &state)
{
  using Mesh = OpenMesh::PolyMesh_ArrayKernelT<>;
  Mesh mesh;
  // update_normals fills just the normals that were requested, so both requests must come before
  // it.
  mesh.request_face_normals();
  mesh.request_vertex_normals();
  std::vector<Mesh::VertexHandle> vh;
  vh.reserve(size_t(GRID + 1) * (GRID + 1));
  for (int y = 0; y <= GRID; y++) {
    for (int x = 0; x <= GRID; x++) {
      vh.push_back(mesh.add_vertex(Mesh::Point(float(x), float(y), height(x, y))));
    }
  }
  for (int y = 0; y < GRID; y++) {
    for (int x = 0; x < GRID; x++) {
      mesh.add_face(vh[corner(x, y)], vh[corner(x + 1, y)], vh[corner(x + 1, y + 1)],
                    vh[corner(x, y + 1)]);
    }
  }
  for (auto _ : state) {
    mesh.update_normals();
    benchmark::DoNotOptimize(mesh.normal(vh[corner(GRID / 2, GRID / 2)])[2]);
  }
  state.SetItemsProcessed(state.iterations() * GRID * GRID);
}
BENCHMARK(BM_OpenMeshUpdateNormals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
