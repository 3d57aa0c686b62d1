// Catmull-Clark subdivision of a 100k-face mesh to level 2: the first sync and subdivision of our
// kernel beside OpenSubdiv's Far refiner with stencils evaluated by Osd::CpuEvaluator (Debian
// libosd-dev). Also the incremental cases only our kernel has: a resync after moving one vertex
// and an unchanged re-feed.
#include "CCGSubSurf.h"

#include <benchmark/benchmark.h>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/stencilTable.h>
#include <opensubdiv/far/stencilTableFactory.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>
#include <opensubdiv/osd/cpuEvaluator.h>
#include <opensubdiv/osd/cpuVertexBuffer.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace
{

/* A wavy N x N grid of quads. */
struct Grid {
  // Quads per side; the vertices per side are one more.
  int n;
  std::vector<float> co;
  std::vector<int> quads;
  std::vector<std::pair<int, int>> edges;

  // Fills positions as three floats per vertex, row by row. The height steps through 0 to 0.4:
  // vertex (1, 0) gets 7 % 5 = 2, so 0.2, and vertex (1, 1) gets 20 % 5 = 0.
  explicit Grid(int n_) : n(n_)
  {
    for (int j = 0; j <= n; j++) {
      for (int i = 0; i <= n; i++) {
        co.push_back(float(i));
        co.push_back(float(j));
        co.push_back(float((i * 7 + j * 13) % 5) * 0.1f);
      }
    }
    // Must follow the order in which the positions were pushed. With n = 317 a row has 318
    // vertices, so vertex (0, 1) is number 318.
    auto id = [&](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < n; j++) {
      for (int i = 0; i < n; i++) {
        // The corners run counter-clockwise seen from above, the same way for every face, so
        // neighbours are consistently oriented.
        quads.insert(quads.end(), {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
      }
    }
    // Edges along the rows come first, then those along the columns. Each edge is listed once, 2 *
    // 317 * 318 = 201,612 for the benchmark grid, and its position in the list is its key in feed.
    for (int j = 0; j <= n; j++) {
      for (int i = 0; i < n; i++) {
        edges.emplace_back(id(i, j), id(i + 1, j));
      }
    }
    for (int j = 0; j < n; j++) {
      for (int i = 0; i <= n; i++) {
        edges.emplace_back(id(i, j), id(i, j + 1));
      }
    }
  }
  int num_verts() const { return (n + 1) * (n + 1); }
  int num_faces() const { return n * n; }
};

// Built on the first call and then shared. It is const, so a benchmark that moves vertices has to
// take a copy.
const Grid &grid()
{
  static const Grid g(317); /* 100,489 faces */
  return g;
}

// The caller owns the result and releases it with CCG_subsurf_free.
CCGSubsurf *new_kernel()
{
  CCGSubsurfMeshSizes sizes = {8, 8, 8, 24};
  CCGSubsurf *ss = CCG_subsurf_new(&sizes, 2, nullptr, nullptr);
  CCG_set_calc_vertex_normals(ss, 1, 12);
  return ss;
}

// Vertices go in before the edges that name them, then the faces, and CCG_process_sync closes the
// sync. The keys are plain list indices, so feeding the same grid again presents the same keys,
// which lets the kernel match elements with the previous sync.
void feed(CCGSubsurf *ss, const Grid &g)
{
  CCG_init_full_sync(ss);
  for (int i = 0; i < g.num_verts(); i++) {
    CCG_sync_vertex(ss, uint32_t(i), &g.co[size_t(i) * 3], 0, nullptr);
  }
  for (size_t i = 0; i < g.edges.size(); i++) {
    CCG_sync_edge(ss, uint32_t(i), uint32_t(g.edges[i].first), uint32_t(g.edges[i].second), 0.0f,
                  nullptr);
  }
  for (int i = 0; i < g.num_faces(); i++) {
    const uint32_t v[4] = {uint32_t(g.quads[size_t(i) * 4]), uint32_t(g.quads[size_t(i) * 4 + 1]),
                           uint32_t(g.quads[size_t(i) * 4 + 2]),
                           uint32_t(g.quads[size_t(i) * 4 + 3])};
    CCG_sync_face(ss, uint32_t(i), 4, v, nullptr);
  }
  CCG_process_sync(ss);
}

// Creating the kernel is part of the measured time, while freeing it is kept out by pausing the
// timer.
void BM_Kernel_FirstSyncLevel2(benchmark::State &state)
{
  const Grid &g = grid();
  for (auto _ : state) {
    CCGSubsurf *ss = new_kernel();
    feed(ss, g);
    benchmark::DoNotOptimize(ss);
    state.PauseTiming();
    CCG_subsurf_free(ss);
    state.ResumeTiming();
  }
  state.counters["faces"] = g.num_faces();
}
BENCHMARK(BM_Kernel_FirstSyncLevel2)->Unit(benchmark::kMillisecond);

void BM_OpenSubdiv_RefineStencilsEvalLevel2(benchmark::State &state)
{
  using namespace OpenSubdiv;
  const Grid &g = grid();
  // OpenSubdiv wants a corner count for each face, and here each is 4. The vector is built once,
  // outside the timing.
  std::vector<int> vertsPerFace(size_t(g.num_faces()), 4);
  for (auto _ : state) {
    Far::TopologyDescriptor desc;
    desc.numVertices = g.num_verts();
    desc.numFaces = g.num_faces();
    desc.numVertsPerFace = vertsPerFace.data();
    desc.vertIndicesPerFace = g.quads.data();
    Sdc::Options options;
    // Border edges are treated as sharp, while the grid's four corner vertices are not pinned.
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    Far::TopologyRefiner *refiner = Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Create(
        desc, Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Options(Sdc::SCHEME_CATMARK,
                                                                           options));
    // Two uniform levels turn each quad into 16.
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(2));
    Far::StencilTableFactory::Options sopt;
    // Only points of the last level get a stencil, so the output holds (4 * 317 + 1) squared =
    // 1,610,361 vertices and nothing from level 1.
    sopt.generateIntermediateLevels = false;
    // The CPU evaluator takes the table's offsets as input, so they have to be generated.
    sopt.generateOffsets = true;
    const Far::StencilTable *stencils = Far::StencilTableFactory::Create(*refiner, sopt);
    const int numOut = stencils->GetNumStencils();
    Osd::CpuVertexBuffer *src = Osd::CpuVertexBuffer::Create(3, g.num_verts());
    Osd::CpuVertexBuffer *dst = Osd::CpuVertexBuffer::Create(3, numOut);
    src->UpdateData(g.co.data(), 0, g.num_verts());
    // Offset 0, length 3 and stride 3: tightly packed xyz, matching the three floats per vertex of
    // both buffers.
    Osd::BufferDescriptor srcDesc(0, 3, 3), dstDesc(0, 3, 3);
    Osd::CpuEvaluator::EvalStencils(src, srcDesc, dst, dstDesc, stencils);
    benchmark::DoNotOptimize(dst->BindCpuBuffer());
    // Cleanup is left out of the time here too, as in the kernel's benchmark.
    state.PauseTiming();
    delete src;
    delete dst;
    delete stencils;
    delete refiner;
    state.ResumeTiming();
  }
  state.counters["faces"] = g.num_faces();
}
BENCHMARK(BM_OpenSubdiv_RefineStencilsEvalLevel2)->Unit(benchmark::kMillisecond);

/* Incremental: one vertex moves between syncs, so its neighbourhood is recomputed. */
void BM_Kernel_ResyncOneVertexMoved(benchmark::State &state)
{
  // A copy, because the loop changes a coordinate and the shared grid must stay as it is for the
  // other benchmarks.
  Grid g = grid();
  CCGSubsurf *ss = new_kernel();
  feed(ss, g);
  // Index of a Z value. Of 101,124 vertices it picks number 50,562, which is column 0 of row 159,
  // so the moved vertex lies on the grid's left border.
  const size_t mid = size_t(g.num_verts() / 2) * 3 + 2;
  for (auto _ : state) {
    g.co[mid] += 0.01f;
    // The whole grid is fed again, so the time includes matching every element as well as
    // recomputing near the moved vertex.
    feed(ss, g);
  }
  CCG_subsurf_free(ss);
}
BENCHMARK(BM_Kernel_ResyncOneVertexMoved)->Unit(benchmark::kMillisecond);

/* Unchanged re-feed: matching only, no point is computed. */
void BM_Kernel_UnchangedRefeed(benchmark::State &state)
{
  const Grid &g = grid();
  CCGSubsurf *ss = new_kernel();
  // The first feed does the real subdivision and stays outside the timing.
  feed(ss, g);
  for (auto _ : state) {
    feed(ss, g);
  }
  CCG_subsurf_free(ss);
}
BENCHMARK(BM_Kernel_UnchangedRefeed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
