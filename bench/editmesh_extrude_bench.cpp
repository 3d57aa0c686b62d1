// Region extrusion of a 1000 x 1000 quad grid with every face selected, beside CGAL's
// extrude_mesh on a Surface_mesh of the same grid. Both end with the grid, a reversed copy moved
// one unit along the normal and the side quads along the border (an open grid is attached to
// nothing, so the edit mesh keeps its old faces). The edit mesh is rebuilt between iterations
// outside the timing, as the extrusion changes it; CGAL writes a new output mesh each time. Freeing
// either result is not timed.

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/extrude.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int GRID = 1000;

int corner(int x, int y)
{
  return y * (GRID + 1) + x;
}

/* The grid loaded as entering edit mode loads a mesh: records from reserved blocks. */
struct GridEditMesh {
  EditMesh *em = MEM_calloc_struct<EditMesh>("bench edit mesh");

  explicit GridEditMesh(short selectmode)
  {
    const int totvert = (GRID + 1) * (GRID + 1);
    const int totedge = 2 * GRID * (GRID + 1);
    std::vector<EditMeshVert *> verts(size_t(totvert), nullptr);
    em_block_alloc_begin(totvert, totedge, GRID * GRID, em);
    for (int y = 0; y <= GRID; y++) {
      for (int x = 0; x <= GRID; x++) {
        const float co[3] = {float(x), float(y), 0.0f};
        verts[size_t(corner(x, y))] = EM_vert_create(em, co, nullptr);
      }
    }
    for (int y = 0; y < GRID; y++) {
      for (int x = 0; x < GRID; x++) {
        EM_face_create(em, verts[size_t(corner(x, y))], verts[size_t(corner(x + 1, y))],
                       verts[size_t(corner(x + 1, y + 1))], verts[size_t(corner(x, y + 1))],
                       nullptr, nullptr);
      }
    }
    em_block_alloc_end();
    em->selectmode = selectmode;
    EM_flag_set_all(em, EM_SELECT);
  }
  ~GridEditMesh()
  {
    EM_editmesh_free(em);
    MEM_free_block(em);
  }
};

void edit_mesh_extrude(benchmark::State &state, short selectmode)
{
  size_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto grid = std::make_unique<GridEditMesh>(selectmode);
    state.ResumeTiming();
    float nor[3];
    EM_extrude_by_flag(nullptr, grid->em, EM_SELECT, nor, 0);
    EM_translate_by_flag(grid->em, EM_SELECT, nor);
    faces = size_t(grid->em->totface);
    benchmark::DoNotOptimize(faces);
    state.PauseTiming();
    grid.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = double(faces);
}

void BM_EditMeshExtrudeRegionVertexMode(benchmark::State &state)
{
  edit_mesh_extrude(state, SCE_SELECT_VERTEX);
}
BENCHMARK(BM_EditMeshExtrudeRegionVertexMode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EditMeshExtrudeRegionFaceMode(benchmark::State &state)
{
  edit_mesh_extrude(state, SCE_SELECT_FACE);
}
BENCHMARK(BM_EditMeshExtrudeRegionFaceMode)->Unit(benchmark::kMillisecond)->Iterations(5);

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

void BM_CgalExtrudeMesh(benchmark::State &state)
{
  SurfaceMesh input;
  std::vector<SurfaceMesh::Vertex_index> verts;
  verts.reserve(size_t((GRID + 1) * (GRID + 1)));
  for (int y = 0; y <= GRID; y++) {
    for (int x = 0; x <= GRID; x++) {
      verts.push_back(input.add_vertex(Kernel::Point_3(x, y, 0)));
    }
  }
  for (int y = 0; y < GRID; y++) {
    for (int x = 0; x < GRID; x++) {
      input.add_face(verts[size_t(corner(x, y))], verts[size_t(corner(x + 1, y))],
                     verts[size_t(corner(x + 1, y + 1))], verts[size_t(corner(x, y + 1))]);
    }
  }
  size_t faces = 0;
  for (auto _ : state) {
    auto output = std::make_unique<SurfaceMesh>();
    CGAL::Polygon_mesh_processing::extrude_mesh(input, *output, Kernel::Vector_3(0, 0, 1));
    faces = output->number_of_faces();
    benchmark::DoNotOptimize(faces);
    state.PauseTiming();
    output.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = double(faces);
}
BENCHMARK(BM_CgalExtrudeMesh)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
