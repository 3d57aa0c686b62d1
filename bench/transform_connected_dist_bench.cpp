/* G with connected proportional editing on an edit mesh of 1000 x 1000 quads (1001 x 1001
 * vertices over the unit square, gently waved in Z) with the centre vertex selected: the
 * connected distances of every vertex along edges and quad diagonals, beside Boost Graph's
 * dijkstra_shortest_paths from the same vertex over the same connections, once on a compressed
 * sparse row graph built before timing and once with that graph built from the edit mesh's
 * lists as ours is. Before timing, every distance is checked to agree within 0.0001. The whole
 * conversion of the run's elements (with their sort) is timed as well. */
#include "transform.h"

#include "EM_editmesh.h"
#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_matrix.h"

#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <benchmark/benchmark.h>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <utility>
#include <vector>

namespace
{

constexpr int kQuads = 1000;
constexpr int kSide = kQuads + 1;
constexpr int kSource = (kSide / 2) * kSide + kSide / 2;

struct EdgeWeight {
  double w;
};
using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeWeight>;

/* Both directions of every edge and quad diagonal, weighted by length. */
Graph graph_from_editmesh(EditMesh *em, int count)
{
  intptr_t index = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    eve->tmp.l = index++;
  }
  std::vector<std::pair<int, int>> pairs;
  std::vector<EdgeWeight> weights;
  pairs.reserve(size_t(em->totedge + 2 * em->totface) * 2);
  weights.reserve(pairs.capacity());
  auto add = [&](const EditMeshVert *a, const EditMeshVert *b) {
    const double dx = double(b->co[0] - a->co[0]), dy = double(b->co[1] - a->co[1]),
                 dz = double(b->co[2] - a->co[2]);
    const double w = std::sqrt(dx * dx + dy * dy + dz * dz);
    pairs.emplace_back(int(a->tmp.l), int(b->tmp.l));
    weights.push_back({w});
    pairs.emplace_back(int(b->tmp.l), int(a->tmp.l));
    weights.push_back({w});
  };
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    add(eed->v1, eed->v2);
  }
  for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    add(efa->v1, efa->v3);
    add(efa->v2, efa->v4);
  }
  return Graph(boost::edges_are_unsorted_multi_pass, pairs.begin(), pairs.end(), weights.begin(),
               size_t(count));
}

struct Scene3 {
  Object ob = {};
  Mesh me = {};
  EditMesh *em = nullptr;
  ToolSettings settings = {};
  Graph graph;
  int count = 0;

  Scene3()
  {
    em = MEM_calloc_struct<EditMesh>("bench editmesh");
    std::vector<EditMeshVert *> verts;
    verts.reserve(size_t(kSide) * kSide);
    const float step = 1.0f / float(kQuads);
    for (int y = 0; y < kSide; y++) {
      for (int x = 0; x < kSide; x++) {
        const float co[3] = {float(x) * step, float(y) * step,
                             0.02f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.03f)};
        verts.push_back(EM_vert_create(em, co, nullptr));
      }
    }
    for (int y = 0; y < kQuads; y++) {
      for (int x = 0; x < kQuads; x++) {
        const int a = y * kSide + x;
        EM_face_create(em, verts[size_t(a)], verts[size_t(a + 1)], verts[size_t(a + kSide + 1)],
                       verts[size_t(a + kSide)], nullptr, nullptr);
      }
    }
    verts[kSource]->select |= EM_SELECT;
    count = int(verts.size());
    graph = graph_from_editmesh(em, count);

    ob.type = OB_MESH;
    ob.data = &me;
    QVI_m4_identity(ob.obmat);
    me.edit_mesh = em;
    settings.selectmode = SCE_SELECT_VERTEX;
  }
  ~Scene3()
  {
    EM_editmesh_free(em);
    MEM_free_block(em);
  }
};

Scene3 &scene()
{
  static Scene3 s;
  return s;
}

void boost_distances(const Graph &g, std::vector<double> &dist)
{
  dist.assign(size_t(scene().count), 0.0);
  boost::dijkstra_shortest_paths(
      g, boost::vertex(kSource, g),
      boost::distance_map(boost::make_iterator_property_map(dist.begin(),
                                                            boost::get(boost::vertex_index, g)))
          .weight_map(boost::get(&EdgeWeight::w, g)));
}

bool ours_distances(std::vector<float> &dist, std::vector<unsigned char> &state)
{
  float identity[3][3];
  QVI_m3_identity(identity);
  dist.resize(size_t(scene().count));
  state.resize(size_t(scene().count));
  return trans_editmesh_connectivity_distances(scene().em, identity, scene().count, dist.data(),
                                               state.data()) != 0;
}

bool same_distances()
{
  std::vector<double> expected;
  std::vector<float> dist;
  std::vector<unsigned char> state;
  boost_distances(scene().graph, expected);
  if (!ours_distances(dist, state)) {
    return false;
  }
  for (size_t i = 0; i < expected.size(); i++) {
    if (state[i] == TRANS_CONNECT_UNVISITED || std::fabs(double(dist[i]) - expected[i]) > 0.0001)
    {
      return false;
    }
  }
  return true;
}

bool check(benchmark::State &state)
{
  static const bool ok = same_distances();
  if (!ok) {
    state.SkipWithError("the connected distances disagree with Boost Graph's");
  }
  return ok;
}

void BM_TransConnectedDistances(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  std::vector<float> dist;
  std::vector<unsigned char> flags;
  for (auto _ : state) {
    ours_distances(dist, flags);
    benchmark::DoNotOptimize(dist.data());
  }
  state.SetItemsProcessed(state.iterations() * scene().count);
}
BENCHMARK(BM_TransConnectedDistances)->Unit(benchmark::kMillisecond);

void BM_BoostDijkstraShortestPaths(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  std::vector<double> dist;
  for (auto _ : state) {
    boost_distances(scene().graph, dist);
    benchmark::DoNotOptimize(dist.data());
  }
  state.SetItemsProcessed(state.iterations() * scene().count);
}
BENCHMARK(BM_BoostDijkstraShortestPaths)->Unit(benchmark::kMillisecond);

/* The same job as ours from the edit mesh: Boost's graph built from its lists, then the search. */
void BM_BoostGraphFromEditMeshAndDijkstra(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  std::vector<double> dist;
  for (auto _ : state) {
    const Graph g = graph_from_editmesh(scene().em, scene().count);
    boost_distances(g, dist);
    benchmark::DoNotOptimize(dist.data());
  }
  state.SetItemsProcessed(state.iterations() * scene().count);
}
BENCHMARK(BM_BoostGraphFromEditMeshAndDijkstra)->Unit(benchmark::kMillisecond);

/* The run's whole conversion: elements of every visible vertex, distances, sort. */
void BM_TransEditMeshConnectedConversion(benchmark::State &state)
{
  if (!check(state)) {
    return;
  }
  Scene3 &s = scene();
  for (auto _ : state) {
    TransInfo t = {};
    t.spacetype = SPACE_VIEW3D;
    t.mode = TFM_TRANSLATION;
    t.flag = TF_PROP_EDIT | TF_PROP_CONNECTED;
    t.obedit = &s.ob;
    t.settings = &s.settings;
    t.around = V3D_AROUND_MEDIAN;
    trans_data_create(nullptr, &t);
    benchmark::DoNotOptimize(t.elements);
    MEM_free_block(t.elements);
  }
  state.SetItemsProcessed(state.iterations() * s.count);
}
BENCHMARK(BM_TransEditMeshConnectedConversion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
