// A closed, rippled 1M-triangle torus decimated to 10 % of its triangles: the decimation library
// through its four calls beside OpenMesh's DecimaterT with ModQuadricT and CGAL's
// edge_collapse with the Garland-Heckbert plane policies. Each run starts from the same flat
// arrays and includes building the peer's own mesh from them.
#include "LOD_decimation.h"

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_ratio_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_plane_policies.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Decimater/DecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModQuadricT.hh>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int AROUND = 1000; /* quads around the ring ... */
constexpr int ACROSS = 500;  /* ... and around the tube: 1,000,000 triangles, all of valence 6 */

// Three floats per vertex in positions and normals and three vertex indices per triangle, with the
// totals kept as int because LOD_DecimationInfo takes them beside the bare pointers.
struct FlatMesh {
  std::vector<float> positions, normals;
  std::vector<int> triangles;
  int vertex_total = 0, triangle_total = 0;
};

/* A torus (radii 1 and 0.3) with a ripple over its surface so the quadrics differ. */
const FlatMesh &torus()
{
  // Built once, on the first call, and shared by all the benchmarks. Each calls torus() before its
  // loop, so the building is not timed.
  static const FlatMesh mesh = [] {
    FlatMesh m;
    for (int i = 0; i < AROUND; i++) {
      const double u = 2.0 * M_PI * i / AROUND;
      for (int j = 0; j < ACROSS; j++) {
        const double v = 2.0 * M_PI * j / ACROSS;
        // The tube's radius runs from 0.27 to 0.33. The ripple has whole numbers of waves, 7 and
        // 5, so it meets itself without a step where the ring and the tube close.
        const double r = 0.3 * (1.0 + 0.1 * std::sin(7.0 * u) * std::sin(5.0 * v));
        const double nx = std::cos(v) * std::cos(u), ny = std::cos(v) * std::sin(u);
        const double nz = std::sin(v);
        m.positions.insert(m.positions.end(), {float(std::cos(u) + r * nx),
                                               float(std::sin(u) + r * ny), float(r * nz)});
        // The normal points straight out from the tube's centre line; the ripple does not tilt it.
        m.normals.insert(m.normals.end(), {float(nx), float(ny), float(nz)});
      }
    }
    // The remainders join the last quads to the first vertices, which closes the surface:
    // vert(1000, 500) is vertex 0 again.
    auto vert = [](int i, int j) { return (i % AROUND) * ACROSS + j % ACROSS; };
    for (int i = 0; i < AROUND; i++) {
      for (int j = 0; j < ACROSS; j++) {
        // For i = j = 0 the corners are 0, 500, 501 and 1, giving triangles 0 500 501 and 0 501 1,
        // both wound the same way.
        const int a = vert(i, j), b = vert(i + 1, j), c = vert(i + 1, j + 1), d = vert(i, j + 1);
        m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
      }
    }
    m.vertex_total = AROUND * ACROSS;
    m.triangle_total = int(m.triangles.size() / 3);
    return m;
  }();
  return mesh;
}

/* The flat arrays as a peer's own mesh: both take points and three vertex handles a face. */
template <typename Point, typename Handle, typename Mesh>
void fill_peer_mesh(Mesh &mesh, const FlatMesh &input)
{
  // Keeps the handle of each added vertex at its index in the flat arrays, so the triangles can be
  // translated from indices to handles.
  std::vector<Handle> verts(size_t(input.vertex_total));
  for (size_t v = 0; v < verts.size(); v++) {
    verts[v] = mesh.add_vertex(
        Point(input.positions[3 * v], input.positions[3 * v + 1], input.positions[3 * v + 2]));
  }
  for (size_t t = 0; t < size_t(input.triangle_total); t++) {
    mesh.add_face(verts[size_t(input.triangles[3 * t])], verts[size_t(input.triangles[3 * t + 1])],
                  verts[size_t(input.triangles[3 * t + 2])]);
  }
}

void BM_DecimateLibrary(benchmark::State &state)
{
  const FlatMesh &input = torus();
  const int target = input.triangle_total / 10;
  for (auto _ : state) {
    state.PauseTiming();
    // The library gets writable pointers into these arrays, so each pass works on a copy and the
    // shared torus stays whole. Copying is not timed.
    FlatMesh work = input;
    state.ResumeTiming();
    LOD_DecimationInfo info = {work.positions.data(), work.normals.data(), work.triangles.data(),
                               work.vertex_total,     work.triangle_total, nullptr};
    // Prepare runs only if loading succeeded. LOD_data_free is called on this path as well as
    // after a full run.
    if (!LOD_mesh_load(&info) || !LOD_mesh_prepare(&info)) {
      state.SkipWithError("the torus did not load");
      LOD_data_free(&info);
      break;
    }
    // The condition does all the work: each call makes one collapse and the loop relies on
    // triangle_total going down with it. It ends at the target or when no further collapse is
    // made, and the counter below shows where it stopped.
    while (info.triangle_total > target && LOD_collapse_next(&info)) {
    }
    state.counters["triangles"] = info.triangle_total;
    LOD_data_free(&info);
  }
}
BENCHMARK(BM_DecimateLibrary)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DecimateOpenMeshQuadric(benchmark::State &state)
{
  using Mesh = OpenMesh::TriMesh_ArrayKernelT<>;
  const FlatMesh &input = torus();
  const size_t target = size_t(input.triangle_total / 10);
  for (auto _ : state) {
    Mesh mesh;
    fill_peer_mesh<Mesh::Point, Mesh::VertexHandle>(mesh, input);
    OpenMesh::Decimater::DecimaterT<Mesh> decimater(mesh);
    OpenMesh::Decimater::ModQuadricT<Mesh>::Handle quadric;
    decimater.add(quadric);
    // Takes away the error limit, so the quadrics only decide the order of the collapses and do
    // not forbid any.
    decimater.module(quadric).unset_max_err();
    decimater.initialize();
    // The 0 sets no target for vertices, so the number of faces alone decides when to stop.
    decimater.decimate_to_faces(0, target);
    // Collapsed elements are only marked as deleted until this call, and n_faces would still count
    // them.
    mesh.garbage_collection();
    state.counters["triangles"] = double(mesh.n_faces());
  }
}
BENCHMARK(BM_DecimateOpenMeshQuadric)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DecimateCGALGarlandHeckbert(benchmark::State &state)
{
  using Kernel = CGAL::Simple_cartesian<double>;
  using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
  namespace SMS = CGAL::Surface_mesh_simplification;
  const FlatMesh &input = torus();
  for (auto _ : state) {
    Mesh mesh;
    fill_peer_mesh<Kernel::Point_3, Mesh::Vertex_index>(mesh, input);
    // The cost and the placement both come from this one object, so it has to live until
    // edge_collapse returns.
    SMS::GarlandHeckbert_plane_policies<Mesh, Kernel> policies(mesh);
    // The ratio is of edges, not triangles. In a closed triangle mesh there are 3 edges for every
    // 2 triangles, so going from 1500000 edges to 150000 also leaves a tenth of the triangles,
    // 100000.
    SMS::Count_ratio_stop_predicate<Mesh> stop(0.1);
    SMS::edge_collapse(
        mesh, stop,
        CGAL::parameters::get_cost(policies.get_cost()).get_placement(policies.get_placement()));
    state.counters["triangles"] = double(mesh.number_of_faces());
  }
}
BENCHMARK(BM_DecimateCGALGarlandHeckbert)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
