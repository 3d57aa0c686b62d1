// Ten smooth passes over a 1000 x 1000 quad grid (1M vertices) beside OpenMesh's
// JacobiLaplaceSmootherT on the same mesh with the same number of passes.
#include "MOD_modifiertypes.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "mod_intern.h"
#include "modifier_types.h"

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Smoother/JacobiLaplaceSmootherT.hh>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Two benchmarks smooth the same wavy height field, one through the modifier and one through
// OpenMesh. Both build their mesh from the shared corner and height helpers, so a vertex has the
// same index and start position in each. Smoothing overwrites the positions, so each iteration
// first restores them with the clock paused. GRID counts quads along a side, which makes loops
// over vertices inclusive of it and loops over faces exclusive.
constexpr int GRID = 999; /* 1000 x 1000 vertices */
constexpr int PASSES = 10;

// Row-major with a stride of 1000, so corner(2, 3) is 3002. Vertices must be created in this order
// for the faces to refer to the right ones.
int corner(int x, int y)
{
  return y * (GRID + 1) + x;
}

float height(int x, int y)
{
  return 0.25f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f);
}

// The caller owns the mesh and must release it.
DerivedMesh *grid_mesh()
{
  const int verts = (GRID + 1) * (GRID + 1);
  DerivedMesh *dm = CDDM_new(verts, 0, GRID * GRID);
  for (int y = 0; y <= GRID; y++) {
    for (int x = 0; x <= GRID; x++) {
      MVert *mv = CDDM_vert_at(dm, corner(x, y));
      mv->co[0] = float(x);
      mv->co[1] = float(y);
      mv->co[2] = height(x, y);
    }
  }
  for (int y = 0; y < GRID; y++) {
    for (int x = 0; x < GRID; x++) {
      MFace *mf = CDDM_face_at(dm, y * GRID + x);
      // The corners run around the quad, not row by row: the first face is 0, 1, 1001, 1000.
      mf->v1 = corner(x, y);
      mf->v2 = corner(x + 1, y);
      mf->v3 = corner(x + 1, y + 1);
      mf->v4 = corner(x, y + 1);
    }
  }
  // The mesh was created with 0 edges. They are derived from the faces, so this has to come after
  // the face loop.
  CDDM_calc_edges(dm);
  return dm;
}

void BM_SmoothModifierTenPasses(benchmark::State &state)
{
  QKE_modifier_types_fill();
  DerivedMesh *dm = grid_mesh();
  const int count = dm->vertCount(dm);
  std::vector<float> start(size_t(count) * 3), cos(size_t(count) * 3);
  for (int i = 0; i < count; i++) {
    MVert mv;
    dm->copyVert(dm, i, &mv);
    for (int k = 0; k < 3; k++) {
      start[size_t(i) * 3 + size_t(k)] = mv.co[k];
    }
  }
  SmoothModifierData smd = {};
  smd.fac = 0.5f;
  smd.flag = 2 | 4 | 8;
  smd.repeat = PASSES;
  for (auto _ : state) {
    state.PauseTiming();
    cos = start;
    state.ResumeTiming();
    smoothModifier_do(&smd, nullptr, dm, reinterpret_cast<float(*)[3]>(cos.data()), count);
    // Reads the height of vertex (499, 499), index 499499, at float 1498499 of the flat array.
    benchmark::DoNotOptimize(cos[size_t(corner(GRID / 2, GRID / 2)) * 3 + 2]);
  }
  // One item is one vertex in one pass, so an iteration counts 10 million.
  state.SetItemsProcessed(state.iterations() * int64_t(count) * PASSES);
  dm->release(dm);
}

using OMesh = OpenMesh::PolyMesh_ArrayKernelT<>;

void BM_OpenMeshJacobiLaplaceTenPasses(benchmark::State &state)
{
  OMesh mesh;
  std::vector<OMesh::VertexHandle> handles;
  handles.reserve(size_t(GRID + 1) * (GRID + 1));
  for (int y = 0; y <= GRID; y++) {
    for (int x = 0; x <= GRID; x++) {
      handles.push_back(mesh.add_vertex(OMesh::Point(float(x), float(y), height(x, y))));
    }
  }
  for (int y = 0; y < GRID; y++) {
    for (int x = 0; x < GRID; x++) {
      mesh.add_face({handles[size_t(corner(x, y))], handles[size_t(corner(x + 1, y))],
                     handles[size_t(corner(x + 1, y + 1))], handles[size_t(corner(x, y + 1))]});
    }
  }
  mesh.request_vertex_normals();
  mesh.request_face_normals();
  // Both normal properties must be requested first: vertex normals are averaged from the face
  // normals.
  mesh.update_normals();
  std::vector<OMesh::Point> start;
  for (auto vh : mesh.vertices()) {
    start.push_back(mesh.point(vh));
  }
  for (auto _ : state) {
    state.PauseTiming();
    size_t i = 0;
    for (auto vh : mesh.vertices()) {
      // Relies on the vertices being visited in the order in which start was filled, which holds
      // as none are added or deleted in between.
      mesh.set_point(vh, start[i++]);
    }
    OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh> smoother(mesh);
    smoother.initialize(OpenMesh::Smoother::SmootherT<OMesh>::Tangential_and_Normal,
                        OpenMesh::Smoother::SmootherT<OMesh>::C0);
    state.ResumeTiming();
    smoother.smooth(PASSES);
    benchmark::DoNotOptimize(mesh.point(handles[size_t(corner(GRID / 2, GRID / 2))])[2]);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(handles.size()) * PASSES);
}

} // namespace

BENCHMARK(BM_SmoothModifierTenPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMeshJacobiLaplaceTenPasses)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
