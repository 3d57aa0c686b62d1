// One cut of every edge of a 1000 x 1000 quad grid, all selected, beside one Catmull-Clark step
// of OpenMesh (CatmullClarkT on a PolyMesh) and of CGAL (CatmullClark_subdivision on a
// Surface_mesh): each splits every quad into four around a new face point and edge points. The
// grid is rebuilt outside the timing before every run, its records in one block per kind as
// entering edit mode and undo build them.

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/subdivision_method_3.h>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/CatmullClarkT.hh>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Three benchmarks take the same wavy grid through one subdivision step and check that GRID * GRID
// quads became four times as many, 4,000,000. The step changes the mesh in place, so every
// iteration needs a fresh one: the edit mesh is built anew by grid_edit_mesh(), while OpenMesh and
// CGAL copy a grid built once before the loop. Setup and checks run with the timer paused. Items
// are the input faces in all three, which keeps the rates comparable.
constexpr int GRID = 1000;

float height(int x, int y)
{
  return 0.25f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f);
}

// Matches the order in which all three builders append their vertices, y outside and x inside;
// another loop order would join the wrong corners.
int corner(int x, int y)
{
  return y * (GRID + 1) + x;
}

// Returns a fully selected grid that the caller owns and must release in two steps, the contents
// with EM_editmesh_free and then the struct itself.
EditMesh *grid_edit_mesh()
{
  auto *em = static_cast<EditMesh *>(MEM_alloc_block_zeroed(sizeof(EditMesh), "bench editmesh"));
  em->selectmode = SCE_SELECT_VERTEX;
  std::vector<EditMeshVert *> verts;
  verts.reserve(size_t(GRID + 1) * (GRID + 1));
  // The edge count is GRID edges in each of GRID + 1 rows, and the same again for the columns:
  // 2002000 here, or 4 for a single quad. The vertices and faces have to be created between this
  // call and em_block_alloc_end().
  em_block_alloc_begin((GRID + 1) * (GRID + 1), 2 * GRID * (GRID + 1), GRID * GRID, em);
  for (int y = 0; y <= GRID; y++) {
    for (int x = 0; x <= GRID; x++) {
      const float co[3] = {float(x), float(y), height(x, y)};
      EditMeshVert *eve = EM_vert_create(em, co, nullptr);
      eve->select = EM_SELECT;
      verts.push_back(eve);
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
  // So far just the vertices were flagged. The flush brings edges and faces in line with them,
  // since the cut below works on what carries EM_SELECT.
  EM_selectmode_flush(em);
  EM_normals_recompute(em);
  return em;
}

void BM_EditMeshSubdivideOneCut(benchmark::State &state)
{
  for (auto _ : state) {
    state.PauseTiming();
    EditMesh *em = grid_edit_mesh();
    state.ResumeTiming();
    // The argument 1 is the number of cuts: each edge is split once, which turns every quad into
    // four.
    EM_subdivide_edges(nullptr, em, EM_SELECT, 0.0f, 0.0f, 0, 1, SUBDIV_CORNER_INNER_VERTEX,
                       SUBDIV_SELECT_ORIG);
    benchmark::DoNotOptimize(em->totface);
    state.PauseTiming();
    // SkipWithError does not leave the loop body, so the mesh is still freed below when the count
    // is wrong.
    if (em->totface != 4 * GRID * GRID) {
      state.SkipWithError("wrong face count");
    }
    // The contents go first, because this call still needs the struct that the next one frees.
    EM_editmesh_free(em);
    MEM_free_block(em);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * GRID * GRID);
}
// The iteration count is fixed, as the long paused setup would otherwise be repeated as often as
// the library needs to fill its minimum measured time.
BENCHMARK(BM_EditMeshSubdivideOneCut)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenMeshCatmullClarkStep(benchmark::State &state)
{
  using Mesh = OpenMesh::PolyMesh_ArrayKernelT<>;
  Mesh grid;
  std::vector<Mesh::VertexHandle> vh;
  vh.reserve(size_t(GRID + 1) * (GRID + 1));
  for (int y = 0; y <= GRID; y++) {
    for (int x = 0; x <= GRID; x++) {
      vh.push_back(grid.add_vertex(Mesh::Point(float(x), float(y), height(x, y))));
    }
  }
  for (int y = 0; y < GRID; y++) {
    for (int x = 0; x < GRID; x++) {
      grid.add_face(vh[size_t(corner(x, y))], vh[size_t(corner(x + 1, y))],
                    vh[size_t(corner(x + 1, y + 1))], vh[size_t(corner(x, y + 1))]);
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Without the copy, the second iteration would start from 4,000,000 faces and end with
    // 16,000,000.
    Mesh mesh = grid;
    OpenMesh::Subdivider::Uniform::CatmullClarkT<Mesh> subdivider;
    // Attaching adds the subdivider's working properties to the mesh, so that preparation stays
    // out of the timing.
    subdivider.attach(mesh);
    state.ResumeTiming();
    subdivider(1);
    benchmark::DoNotOptimize(mesh.n_faces());
    state.PauseTiming();
    if (mesh.n_faces() != size_t(4) * GRID * GRID) {
      state.SkipWithError("wrong face count");
    }
    // Removes those properties again while the mesh still exists.
    subdivider.detach();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * GRID * GRID);
}
BENCHMARK(BM_OpenMeshCatmullClarkStep)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CgalCatmullClarkStep(benchmark::State &state)
{
  using Kernel = CGAL::Simple_cartesian<double>;
  using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
  Mesh grid;
  std::vector<Mesh::Vertex_index> vi;
  vi.reserve(size_t(GRID + 1) * (GRID + 1));
  for (int y = 0; y <= GRID; y++) {
    for (int x = 0; x <= GRID; x++) {
      // Coordinates are held as doubles in this kernel, but the height is computed in float as for
      // the other two meshes, so the shape is the same.
      vi.push_back(grid.add_vertex(Kernel::Point_3(x, y, height(x, y))));
    }
  }
  for (int y = 0; y < GRID; y++) {
    for (int x = 0; x < GRID; x++) {
      grid.add_face(vi[size_t(corner(x, y))], vi[size_t(corner(x + 1, y))],
                    vi[size_t(corner(x + 1, y + 1))], vi[size_t(corner(x, y + 1))]);
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    Mesh mesh = grid;
    state.ResumeTiming();
    // One iteration, to match the single cut and the single OpenMesh step.
    CGAL::Subdivision_method_3::CatmullClark_subdivision(
        mesh, CGAL::parameters::number_of_iterations(1));
    benchmark::DoNotOptimize(mesh.number_of_faces());
    state.PauseTiming();
    if (mesh.number_of_faces() != size_t(4) * GRID * GRID) {
      state.SkipWithError("wrong face count");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * GRID * GRID);
}
BENCHMARK(BM_CgalCatmullClarkStep)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
