/* Both conversions of a 1000 x 1000 quad grid with a UV layer beside OpenMesh, one run: our side
 * builds the edit mesh from the stored mesh and writes it back (edges with their drawing flags,
 * UVs, normals); OpenMesh builds a PolyMesh with per-corner texture coordinates from the same
 * arrays, updates its normals and writes vertex, edge, face and UV arrays back out. Each side's
 * result must be the grid again: positions, edges, face corners and their UVs. */

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

// A million quads give 1,001 x 1,001 = 1,002,001 vertices and 2 * 1,000 * 1,001 = 2,002,000 edges,
// and the counts still fit an int.
constexpr int GRID = 1000; /* quads per side */
constexpr int SIDE = GRID + 1;

// Flat arrays that both benchmarks take their input from and are checked against. Vertex (x, y) is
// number y * SIDE + x; corner k of face f has its vertex at quads[f * 4 + k] and its UV at uv[f *
// 8 + k * 2], u before v.
struct Grid {
  std::vector<float> co;   /* 3 per vertex */
  std::vector<int> quads;  /* 4 per face */
  std::vector<float> uv;   /* 8 per face: 4 corners */
};

// Built on the first call and kept until the program ends. Both benchmarks call it before their
// timing loops, so filling the arrays is not measured.
const Grid &grid()
{
  static Grid g = [] {
    Grid out;
    out.co.resize(size_t(SIDE) * SIDE * 3);
    for (int y = 0; y < SIDE; y++) {
      for (int x = 0; x < SIDE; x++) {
        float *c = &out.co[(size_t(y) * SIDE + size_t(x)) * 3];
        c[0] = float(x);
        c[1] = float(y);
        // The height waves in both directions, so normals differ across the surface instead of all
        // pointing along z.
        c[2] = std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.05f);
      }
    }
    out.quads.resize(size_t(GRID) * GRID * 4);
    out.uv.resize(size_t(GRID) * GRID * 8);
    for (int y = 0; y < GRID; y++) {
      for (int x = 0; x < GRID; x++) {
        const size_t f = size_t(y) * GRID + size_t(x);
        const int v0 = y * SIDE + x;
        // Counter-clockwise seen from +z: face 0 gets 0, 1, 1002, 1001. Neighbouring faces thus
        // run along their shared edge in opposite directions, which a halfedge mesh needs to
        // accept both.
        const int corners[4] = {v0, v0 + 1, v0 + 1 + SIDE, v0 + SIDE};
        const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
          out.quads[f * 4 + size_t(k)] = corners[k];
          // A corner shared by two faces gets the same float from both: the right side of column 3
          // is (3 + 1) / 1000 and the left side of column 4 is (4 + 0) / 1000.
          out.uv[f * 8 + size_t(k) * 2] = (float(x) + uvs[k][0]) / GRID;
          out.uv[f * 8 + size_t(k) * 2 + 1] = (float(y) + uvs[k][1]) / GRID;
        }
      }
    }
    return out;
  }();
  return g;
}

/* The grid's edges, each as its lower and higher vertex, sorted. */
const std::vector<std::pair<int, int>> &grid_edges()
{
  static std::vector<std::pair<int, int>> edges = [] {
    const Grid &g = grid();
    std::vector<std::pair<int, int>> out;
    for (size_t f = 0; f < size_t(GRID) * GRID; f++) {
      for (size_t k = 0; k < 4; k++) {
        // The % 4 pairs corner 3 with corner 0 to close the face. With the lower vertex first, two
        // faces on one edge emit equal pairs.
        const int a = g.quads[f * 4 + k], b = g.quads[f * 4 + (k + 1) % 4];
        out.emplace_back(std::min(a, b), std::max(a, b));
      }
    }
    // std::unique drops only adjacent equals, hence the sort before it. The 4,000,000 pairs shrink
    // to 2,002,000, as an inner edge comes from two faces.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return edges;
}

/* What a side gave back is the grid: the same positions, the same edges, and per face the same
 * corners with the same UVs (a face may start at another corner). edges holds vertex pairs. */
bool same_as_grid(const float *co, size_t totvert, std::vector<std::pair<int, int>> edges,
                  const int *quads, const float *uv, size_t totface)
{
  const Grid &g = grid();
  // The counts must be tested first: std::equal reads g.co.size() floats from co, and the face
  // loop indexes by totface. Floats are compared exactly, so a conversion has to carry values
  // through unchanged.
  if (totvert != size_t(SIDE) * SIDE || totface != size_t(GRID) * GRID ||
      !std::equal(g.co.begin(), g.co.end(), co)) {
    return false;
  }
  // edges was passed by value, so it can be reordered here. Duplicates are not removed: an edge
  // returned twice makes the list longer than the grid's and fails the comparison.
  for (auto &e : edges) {
    e = {std::min(e.first, e.second), std::max(e.first, e.second)};
  }
  std::sort(edges.begin(), edges.end());
  if (edges != grid_edges()) {
    return false;
  }
  for (size_t f = 0; f < totface; f++) {
    bool found = false;
    // start is the place of the grid's corner 0 in the returned face. If face 0 came back as 1,
    // 1002, 1001, 0, then start = 3 reads places 3, 0, 1, 2 and matches. A face with reversed
    // winding matches at no start, and face f is compared only with face f.
    for (size_t start = 0; start < 4 && !found; start++) {
      found = true;
      for (size_t k = 0; k < 4 && found; k++) {
        const size_t from = f * 4 + (start + k) % 4, to = f * 4 + k;
        found = quads[from] == g.quads[to] && uv[from * 2] == g.uv[to * 2] &&
                uv[from * 2 + 1] == g.uv[to * 2 + 1];
      }
    }
    if (!found) {
      return false;
    }
  }
  return true;
}

/* A scene with one mesh object holding the grid, its edges and a UV layer. */
struct QuorvixGrid {
  Scene *scene = nullptr;
  Object *ob = nullptr;

  // Google Benchmark may call a benchmark function several times while it settles on an iteration
  // count, so this setup can run repeatedly in one process, each time paired with the destructor.
  QuorvixGrid()
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    scene->toolsettings->selectmode = 1;
    ob = QKE_object_add_of_type(scene, OB_MESH);
    Mesh *me = static_cast<Mesh *>(ob->data);
    const Grid &g = grid();
    // The layers are released with the counts they were made for, so this has to come before
    // totvert, totedge and totface are overwritten.
    CustomData_release_set(&me->vdata, me->totvert);
    CustomData_release_set(&me->edata, me->totedge);
    CustomData_release_set(&me->fdata, me->totface);
    me->totvert = SIDE * SIDE;
    // No edges are stored by hand; QKE_mesh_build_edges derives them from the faces further down.
    me->totedge = 0;
    me->totface = GRID * GRID;
    auto *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (int v = 0; v < me->totvert; v++) {
      std::memcpy(mv[v].co, &g.co[size_t(v) * 3], sizeof(mv[v].co));
    }
    auto *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    auto *tf = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
    for (int f = 0; f < me->totface; f++) {
      const int *q = &g.quads[size_t(f) * 4];
      mf[f].v1 = q[0];
      mf[f].v2 = q[1];
      mf[f].v3 = q[2];
      mf[f].v4 = q[3];
      std::memcpy(tf[f].uv, &g.uv[size_t(f) * 8], sizeof(tf[f].uv));
    }
    // The layers were replaced above, so the mesh's direct array pointers are renewed before the
    // edges are built, and once more after that step has changed the edge data.
    QKE_mesh_refresh_layer_pointers(me);
    QKE_mesh_build_edges(me, 0);
    QKE_mesh_refresh_layer_pointers(me);
  }
  ~QuorvixGrid()
  {
    QKE_main_destroy(QKE_globals.main);
    // Cleared so that the global does not keep pointing at destroyed data.
    QKE_globals.main = nullptr;
  }
};

void BM_EditMeshConvert(benchmark::State &state)
{
  QuorvixGrid q;
  Mesh *me = static_cast<Mesh *>(q.ob->data);
  for (auto _ : state) {
    // The || runs the write back only after the load has succeeded. From the second iteration on,
    // the load reads what the previous one wrote, so a loss in any round carries through to the
    // check after the loop.
    if (!EM_editmesh_from_mesh(q.scene, q.ob) || !EM_mesh_from_editmesh(q.scene, q.ob)) {
      state.SkipWithError("out of memory");
      break;
    }
    state.PauseTiming();
    // Freed outside the timing, contents first and then the block that holds them. With the
    // pointer null, the next iteration starts without an edit mesh, as the first one did.
    EM_editmesh_free(me->edit_mesh);
    MEM_free_block(me->edit_mesh);
    me->edit_mesh = nullptr;
    state.ResumeTiming();
  }
  std::vector<float> co(size_t(me->totvert) * 3);
  for (int v = 0; v < me->totvert; v++) {
    std::memcpy(&co[size_t(v) * 3], me->mvert[v].co, sizeof(float[3]));
  }
  std::vector<std::pair<int, int>> edges;
  for (int e = 0; e < me->totedge; e++) {
    edges.emplace_back(me->medge[e].v1, me->medge[e].v2);
  }
  const auto *tf = static_cast<const MTFace *>(CustomData_active_layer_data(&me->fdata, CDMTFace));
  std::vector<int> quads(size_t(me->totface) * 4);
  std::vector<float> uv(size_t(me->totface) * 8);
  // Without a UV layer tf is null: the loop is skipped and the test below reports the failure.
  for (int f = 0; f < me->totface && tf; f++) {
    const MFace &mf = me->mface[f];
    const int corners[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    std::memcpy(&quads[size_t(f) * 4], corners, sizeof(corners));
    std::memcpy(&uv[size_t(f) * 8], tf[f].uv, sizeof(tf[f].uv));
  }
  // The edge count is 1,001 rows of 1,000 edges plus as many in the columns. It and tf are tested
  // before the costlier full comparison.
  if (me->totedge != 2 * GRID * SIDE || !tf ||
      !same_as_grid(co.data(), size_t(me->totvert), std::move(edges), quads.data(), uv.data(),
                    size_t(me->totface))) {
    state.SkipWithError("the grid did not come back whole");
  }
}
BENCHMARK(BM_EditMeshConvert)->Unit(benchmark::kMillisecond);

using PolyMesh = OpenMesh::PolyMesh_ArrayKernelT<>;

void BM_OpenMeshConvert(benchmark::State &state)
{
  const Grid &g = grid();
  bool same = true;
  for (auto _ : state) {
    PolyMesh mesh;
    // OpenMesh stores these properties only once requested. UVs sit on halfedges because a
    // halfedge belongs to one face, so faces meeting at a vertex can hold different UVs there;
    // update_normals fills the face and vertex normals requested here.
    mesh.request_halfedge_texcoords2D();
    mesh.request_face_normals();
    mesh.request_vertex_normals();
    const int totvert = SIDE * SIDE, totface = GRID * GRID;
    std::vector<PolyMesh::VertexHandle> verts;
    verts.resize(size_t(totvert));
    for (int v = 0; v < totvert; v++) {
      const float *c = &g.co[size_t(v) * 3];
      verts[size_t(v)] = mesh.add_vertex(PolyMesh::Point(c[0], c[1], c[2]));
    }
    for (int f = 0; f < totface; f++) {
      const int *q = &g.quads[size_t(f) * 4];
      const PolyMesh::FaceHandle fh = mesh.add_face(verts[size_t(q[0])], verts[size_t(q[1])],
                                                    verts[size_t(q[2])], verts[size_t(q[3])]);
      int k = 0;
      // add_face makes the halfedge from corner 3 to corner 0 the face's first, so the walk starts
      // with the one ending at corner 0 and UV k lands on the halfedge pointing to corner k.
      for (auto heh : mesh.fh_range(fh)) {
        const float *uv = &g.uv[size_t(f) * 8 + size_t(k) * 2];
        mesh.set_texcoord2D(heh, PolyMesh::TexCoord2D(uv[0], uv[1]));
        k++;
      }
    }
    mesh.update_normals();

    /* Back to flat arrays: positions, edges, face corners and UVs. */
    std::vector<float> co(mesh.n_vertices() * 3), no(mesh.n_vertices() * 3);
    for (auto vh : mesh.vertices()) {
      const auto &p = mesh.point(vh);
      const auto &n = mesh.normal(vh);
      for (int k = 0; k < 3; k++) {
        co[size_t(vh.idx()) * 3 + size_t(k)] = p[k];
        no[size_t(vh.idx()) * 3 + size_t(k)] = n[k];
      }
    }
    std::vector<int> edges(mesh.n_edges() * 2);
    for (auto eh : mesh.edges()) {
      // Either halfedge would do, since same_as_grid puts the lower vertex first.
      const auto heh = mesh.halfedge_handle(eh, 0);
      edges[size_t(eh.idx()) * 2] = mesh.from_vertex_handle(heh).idx();
      edges[size_t(eh.idx()) * 2 + 1] = mesh.to_vertex_handle(heh).idx();
    }
    std::vector<int> quads(mesh.n_faces() * 4);
    std::vector<float> uv(mesh.n_faces() * 8);
    for (auto fh : mesh.faces()) {
      size_t k = 0;
      for (auto heh : mesh.fh_range(fh)) {
        // The vertex a halfedge points to is the corner its UV was stored for, so the two stay
        // paired.
        quads[size_t(fh.idx()) * 4 + k] = mesh.to_vertex_handle(heh).idx();
        const auto &t = mesh.texcoord2D(heh);
        uv[size_t(fh.idx()) * 8 + k * 2] = t[0];
        uv[size_t(fh.idx()) * 8 + k * 2 + 1] = t[1];
        k++;
      }
    }
    benchmark::DoNotOptimize(uv.data());
    benchmark::DoNotOptimize(edges.data());
    // The mesh and arrays live for one iteration only, so they are checked inside the loop, with
    // the clock stopped.
    state.PauseTiming();
    std::vector<std::pair<int, int>> pairs;
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
      pairs.emplace_back(edges[e], edges[e + 1]);
    }
    // Once false, same stays false and later rounds skip the comparison. A face that add_face
    // refused would show up in the face count.
    same = same && mesh.n_faces() == size_t(GRID) * GRID &&
           mesh.n_edges() == size_t(2) * GRID * SIDE &&
           same_as_grid(co.data(), mesh.n_vertices(), std::move(pairs), quads.data(), uv.data(),
                        mesh.n_faces());
    state.ResumeTiming();
  }
  if (!same) {
    state.SkipWithError("the grid did not come back whole");
  }
}
BENCHMARK(BM_OpenMeshConvert)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
