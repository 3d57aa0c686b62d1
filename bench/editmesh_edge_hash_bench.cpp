/* The edit mesh's edge hash on quad grids of 10,000, 100,000 and 1,000,000 vertices (about
 * 20,000 to 2,000,000 edges, past the 262,144 buckets a fixed table would have): every edge looked
 * up by its two vertices, and the grid's faces made one by one without reserved records, each
 * finding or adding its four edges, so that the table grows as it goes. The cost per edge should
 * stay flat as the mesh grows tenfold and a hundredfold. The floor reads the same edges and their
 * vertices in list order without the hash: once the mesh leaves the cache that read alone costs
 * more per edge. Before timing, every edge must be found, in both orders, as itself; the longest
 * and the mean chain of the table are counted beside the times. */

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{

struct EdgeGrid {
  int side;
  EditMesh *em = nullptr;
  std::vector<EditMeshVert *> verts;
  std::vector<EditMeshEdge *> edges; /* list order */

  EdgeGrid(int side_, bool reserve) : side(side_)
  {
    em = static_cast<EditMesh *>(MEM_alloc_block_zeroed(sizeof(EditMesh), "bench editmesh"));
    em->selectmode = SCE_SELECT_VERTEX;
    if (reserve) {
      /* In blocks, as entering edit mode lays out a stored mesh. */
      em_block_alloc_begin(side * side, 2 * side * (side - 1), (side - 1) * (side - 1), em);
    }
    verts.reserve(size_t(side) * side);
    for (int y = 0; y < side; y++) {
      for (int x = 0; x < side; x++) {
        const float co[3] = {float(x), float(y), 0.0f};
        verts.push_back(EM_vert_create(em, co, nullptr));
      }
    }
    if (reserve) {
      make_faces();
      em_block_alloc_end();
      list_edges();
    }
  }
  EdgeGrid(const EdgeGrid &) = delete;
  EdgeGrid &operator=(const EdgeGrid &) = delete;
  ~EdgeGrid()
  {
    EM_editmesh_free(em);
    MEM_free_block(em);
  }

  EditMeshVert *vert(int x, int y) const { return verts[size_t(y) * size_t(side) + size_t(x)]; }

  void make_faces()
  {
    for (int y = 0; y + 1 < side; y++) {
      for (int x = 0; x + 1 < side; x++) {
        EM_face_create(em, vert(x, y), vert(x + 1, y), vert(x + 1, y + 1), vert(x, y + 1),
                       nullptr, nullptr);
      }
    }
  }

  void list_edges()
  {
    edges.clear();
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      edges.push_back(eed);
    }
  }

  /* The longest chain of edges in a bucket, and the mean over the buckets in use. */
  void count_chains(benchmark::State &state) const
  {
    long used = 0, chained = 0, longest = 0;
    for (unsigned int i = 0; em->edge_hash && i <= em->edge_hash_mask; i++) {
      long length = 0;
      for (EditMeshEdgeHashEntry *e = &em->edge_hash[i]; e && e->edge; e = e->next) {
        length++;
      }
      used += length > 0;
      chained += length;
      longest = std::max(longest, length);
    }
    state.counters["longest_chain"] = double(longest);
    state.counters["mean_chain"] = used ? double(chained) / double(used) : 0.0;
  }

  bool every_edge_found() const
  {
    if (edges.size() != size_t(2) * side * (side - 1)) {
      return false;
    }
    for (EditMeshEdge *eed : edges) {
      if (EM_edge_lookup(em, eed->v1, eed->v2) != eed ||
          EM_edge_lookup(em, eed->v2, eed->v1) != eed) {
        return false;
      }
    }
    return true;
  }
};

int side_for(const benchmark::State &state)
{
  int side = 2;
  while (side * side < state.range(0)) {
    side++;
  }
  return side;
}

void count_edges(benchmark::State &state, const EdgeGrid &grid)
{
  state.counters["edges"] = double(grid.edges.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(grid.edges.size()));
  state.SetComplexityN(int64_t(grid.edges.size()));
}

void BM_EdgeLookupEveryEdge(benchmark::State &state)
{
  EdgeGrid grid(side_for(state), true);
  if (!grid.every_edge_found()) {
    state.SkipWithError("an edge was not found as itself");
    return;
  }
  grid.count_chains(state);
  for (auto _ : state) {
    int found = 0;
    for (EditMeshEdge *eed : grid.edges) {
      found += EM_edge_lookup(grid.em, eed->v2, eed->v1) == eed;
    }
    benchmark::DoNotOptimize(found);
  }
  count_edges(state, grid);
}

void BM_EdgeReadFloor(benchmark::State &state)
{
  EdgeGrid grid(side_for(state), true);
  for (auto _ : state) {
    unsigned int sum = 0;
    for (EditMeshEdge *eed : grid.edges) {
      sum += unsigned(eed->v1->hash_id) ^ unsigned(eed->v2->hash_id);
    }
    benchmark::DoNotOptimize(sum);
  }
  count_edges(state, grid);
}

/* Faces made one at a time after the vertices, as tools add geometry: no records reserved, so
 * the table starts small and grows with the edges. */
void BM_FacesMadeFindingTheirEdges(benchmark::State &state)
{
  const int side = side_for(state);
  {
    EdgeGrid check(side, false);
    check.make_faces();
    check.list_edges();
    if (!check.every_edge_found()) {
      state.SkipWithError("an edge was not found as itself");
      return;
    }
    count_edges(state, check);
    check.count_chains(state);
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto *grid = new EdgeGrid(side, false);
    state.ResumeTiming();
    grid->make_faces();
    state.PauseTiming();
    delete grid;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * side * (side - 1));
}

void mesh_sizes(benchmark::internal::Benchmark *b)
{
  b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
  b->Complexity(benchmark::oN);
}

} // namespace

BENCHMARK(BM_EdgeLookupEveryEdge)->Apply(mesh_sizes);
BENCHMARK(BM_EdgeReadFloor)->Apply(mesh_sizes);
BENCHMARK(BM_FacesMadeFindingTheirEdges)->Apply(mesh_sizes);

BENCHMARK_MAIN();
