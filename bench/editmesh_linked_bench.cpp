// Walks over a 1000 x 1000 quad grid from one corner: the linked selection growing from the corner
// vertex and the consistent-normals walk over the faces (half of them flipped first), beside Boost
// Graph's breadth_first_search on the vertex graph and on the face graph; and the shortest edge
// path from the corner edge to the opposite corner's edge, beside Boost Graph's
// dijkstra_shortest_paths on the edge graph with the same step costs, stopped at the target.

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Quads per side: 1,000,000 faces, 1,002,001 vertices and 2 * 1,000 * 1,001 = 2,002,000 edges.
constexpr int GRID = 1000;

// Number of vertex (x, y), row by row, used for both the edit mesh and the Boost vertex graph. The
// far corner (1000, 1000) is 1000 * 1001 + 1000 = 1,002,000, the last index.
int corner(int x, int y)
{
  return y * (GRID + 1) + x;
}

// Owns the edit mesh; the vectors only point at its records, so they are valid just as long as the
// mesh is. Copying is deleted because two owners would free the same mesh.
struct Grid {
  EditMesh *em = nullptr;
  std::vector<EditMeshVert *> verts;
  std::vector<EditMeshEdge *> edges; /* list order */
  std::vector<EditMeshFace *> faces; /* list order */

  Grid()
  {
    em = static_cast<EditMesh *>(MEM_alloc_block_zeroed(sizeof(EditMesh), "bench editmesh"));
    em->selectmode = SCE_SELECT_VERTEX;
    /* In blocks, as entering edit mode lays out a stored mesh. */
    em_block_alloc_begin((GRID + 1) * (GRID + 1), 2 * GRID * (GRID + 1), GRID * GRID, em);
    verts.reserve(size_t(GRID + 1) * (GRID + 1));
    for (int y = 0; y <= GRID; y++) {
      for (int x = 0; x <= GRID; x++) {
        const float co[3] = {float(x), float(y), 0.0f};
        verts.push_back(EM_vert_create(em, co, nullptr));
      }
    }
    for (int y = 0; y < GRID; y++) {
      for (int x = 0; x < GRID; x++) {
        faces.push_back(EM_face_create(em, verts[size_t(corner(x, y))],
                                       verts[size_t(corner(x + 1, y))],
                                       verts[size_t(corner(x + 1, y + 1))],
                                       verts[size_t(corner(x, y + 1))], nullptr, nullptr));
      }
    }
    em_block_alloc_end();
    // The edges came into being as the faces were made, so they are gathered from the mesh's own
    // list afterwards. A position in this vector serves as the edge's node number in the Dijkstra
    // benchmark.
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      edges.push_back(eed);
    }
    EM_normals_recompute(em);
  }
  Grid(const Grid &) = delete;
  Grid &operator=(const Grid &) = delete;
  ~Grid()
  {
    // The index arrays go before the mesh they may refer to, and the mesh's contents before the
    // block holding the EditMesh itself.
    EM_index_arrays_release();
    EM_editmesh_free(em);
    MEM_free_block(em);
  }

  // The two corners must be grid neighbours, as only the sides of quads exist as edges.
  EditMeshEdge *edge(int x0, int y0, int x1, int y1) const
  {
    return EM_edge_lookup(em, verts[size_t(corner(x0, y0))], verts[size_t(corner(x1, y1))]);
  }
};

void BM_EditMeshLinkedAllSelect(benchmark::State &state)
{
  Grid grid;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous run left the whole grid selected, so it is cleared to let the selection grow
    // from a single vertex again.
    EM_flag_clear_all(grid.em, EM_SELECT);
    grid.verts[0]->select = EM_SELECT;
    state.ResumeTiming();
    EM_linked_all_select(grid.em);
    state.PauseTiming();
    // The grid is one connected piece, so the selection must end up covering all 1,000,000 faces.
    if (EM_count_selected_faces(grid.em) != GRID * GRID) {
      state.SkipWithError("not every face selected");
    }
    state.ResumeTiming();
  }
  // Counted in vertices, the same number as the nodes of the Boost vertex graph, so the two rates
  // compare directly.
  state.SetItemsProcessed(state.iterations() * int64_t(grid.verts.size()));
}
BENCHMARK(BM_EditMeshLinkedAllSelect)->Unit(benchmark::kMillisecond)->Iterations(5);

using UndirectedGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;

/* Breadth-first search from node 0, checking that it reached count nodes. */
void boost_bfs(benchmark::State &state, const UndirectedGraph &g)
{
  // Allocated once and reused: breadth_first_search resets the colours to white at its start, so
  // earlier runs leave no trace.
  std::vector<boost::default_color_type> colour(boost::num_vertices(g));
  for (auto _ : state) {
    int reached = 0;
    // Boost copies visitors by value, so the counter is reached through a pointer; a plain int
    // member would be counted up in a copy and lost.
    struct Counter : boost::default_bfs_visitor {
      int *reached;
      void discover_vertex(UndirectedGraph::vertex_descriptor, const UndirectedGraph &) const
      {
        (*reached)++;
      }
    } visitor;
    visitor.reached = &reached;
    boost::breadth_first_search(
        g, 0, boost::visitor(visitor).color_map(boost::make_iterator_property_map(
                  colour.begin(), boost::get(boost::vertex_index, g))));
    benchmark::DoNotOptimize(reached);
    if (size_t(reached) != boost::num_vertices(g)) {
      state.SkipWithError("not every node reached");
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(boost::num_vertices(g)));
}

void BM_BoostBfsVertexGraph(benchmark::State &state)
{
  UndirectedGraph g(size_t(GRID + 1) * (GRID + 1));
  for (int y = 0; y <= GRID; y++) {
    for (int x = 0; x <= GRID; x++) {
      // Linking only to the right and upward adds each undirected edge once; the two bounds keep
      // the last column and row from linking outside the grid.
      if (x < GRID) {
        boost::add_edge(size_t(corner(x, y)), size_t(corner(x + 1, y)), g);
      }
      if (y < GRID) {
        boost::add_edge(size_t(corner(x, y)), size_t(corner(x, y + 1)), g);
      }
    }
  }
  boost_bfs(state, g);
}
BENCHMARK(BM_BoostBfsVertexGraph)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EditMeshNormalsMakeConsistent(benchmark::State &state)
{
  Grid grid;
  for (auto _ : state) {
    state.PauseTiming();
    // As GRID is even, each row starts at an even index and the flipped faces form whole columns:
    // x = 0, 2, 4 and so on. Neighbours across a row then disagree, while those in a column agree.
    for (size_t i = 0; i < grid.faces.size(); i += 2) {
      EM_face_flip(grid.em, grid.faces[i]);
    }
    state.ResumeTiming();
    EM_normals_make_consistent(grid.em, 0, 0);
    state.PauseTiming();
    for (EditMeshFace *efa : grid.faces) {
      // Only agreement with face 0 is asked for, so all normals up or all down both pass. A zero
      // product, from a normal without a z part, counts as disagreement.
      if (efa->n[2] * grid.faces[0]->n[2] <= 0.0f) {
        state.SkipWithError("faces still disagree");
        break;
      }
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(grid.faces.size()));
}
BENCHMARK(BM_EditMeshNormalsMakeConsistent)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BoostBfsFaceGraph(benchmark::State &state)
{
  UndirectedGraph g(size_t(GRID) * GRID);
  for (int y = 0; y < GRID; y++) {
    for (int x = 0; x < GRID; x++) {
      const size_t f = size_t(y) * GRID + size_t(x);
      // The bound stops a link across the row break: face 999 ends row 0, and 999 + 1 is the first
      // face of row 1, which it does not touch.
      if (x + 1 < GRID) {
        boost::add_edge(f, f + 1, g);
      }
      if (y + 1 < GRID) {
        boost::add_edge(f, f + GRID, g);
      }
    }
  }
  boost_bfs(state, g);
}
BENCHMARK(BM_BoostBfsFaceGraph)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EditMeshEdgeTagShortestPath(benchmark::State &state)
{
  Grid grid;
  // Both edges lie along x, at opposite corners: (0, 0)-(1, 0) and (999, 1000)-(1000, 1000).
  EditMeshEdge *source = grid.edge(0, 0, 1, 0);
  EditMeshEdge *target = grid.edge(GRID - 1, GRID, GRID, GRID);
  for (auto _ : state) {
    /* Every run finds the path: it tags it, the next clears it. */
    const int found = EM_edge_tag_shortest_path(nullptr, grid.em, source, target);
    benchmark::DoNotOptimize(found);
    if (!found) {
      state.SkipWithError("no path");
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(grid.edges.size()));
}
BENCHMARK(BM_EditMeshEdgeTagShortestPath)->Unit(benchmark::kMillisecond)->Iterations(5);

// Thrown by the visitor to leave the search early, as Boost's Dijkstra offers a visitor no return
// value to stop it.
struct TargetReached {};

void BM_BoostDijkstraEdgeGraph(benchmark::State &state)
{
  using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property,
                                                   boost::property<boost::edge_weight_t, float>>;
  Grid grid;
  // Each edge carries its node number in tmp.l, so the arcs and the two end points can be turned
  // from pointers into indices. Nothing may overwrite it before source and target are read below.
  for (size_t i = 0; i < grid.edges.size(); i++) {
    grid.edges[i]->tmp.l = intptr_t(i);
  }
  /* Arcs between every two edges sharing a vertex, in both directions. */
  std::vector<std::vector<EditMeshEdge *>> around(grid.verts.size());
  for (size_t v = 0; v < grid.verts.size(); v++) {
    grid.verts[v]->tmp.l = intptr_t(v);
  }
  // An edge is listed at both its ends, so around[v] holds the edges meeting at vertex v: four
  // inside the grid, three on a side, two at a corner.
  for (EditMeshEdge *eed : grid.edges) {
    around[size_t(eed->v1->tmp.l)].push_back(eed);
    around[size_t(eed->v2->tmp.l)].push_back(eed);
  }
  std::vector<std::pair<size_t, size_t>> arcs;
  std::vector<float> weights;
  for (const auto &edges : around) {
    for (EditMeshEdge *a : edges) {
      for (EditMeshEdge *b : edges) {
        // Both (a, b) and (b, a) come up, so an inner vertex with four edges gives 4 * 3 = 12
        // arcs. Two grid edges share at most one vertex, so no arc is added twice.
        if (a != b) {
          arcs.emplace_back(size_t(a->tmp.l), size_t(b->tmp.l));
          // Pushed in step with arcs: weight i belongs to arc i, which is how the graph
          // constructor pairs them.
          weights.push_back(EM_edge_path_step_cost(a, b));
        }
      }
    }
  }
  around.clear();
  // The constructor goes over the arcs more than once, so arcs and weights have to stay whole
  // until it returns.
  Graph g(boost::edges_are_unsorted_multi_pass, arcs.begin(), arcs.end(), weights.begin(),
          grid.edges.size());
  arcs.clear();
  weights.clear();
  const size_t source = size_t(grid.edge(0, 0, 1, 0)->tmp.l);
  const size_t target = size_t(grid.edge(GRID - 1, GRID, GRID, GRID)->tmp.l);
  std::vector<size_t> predecessor(grid.edges.size());
  std::vector<float> distance(grid.edges.size());
  struct StopAtTarget : boost::default_dijkstra_visitor {
    size_t target;
    // Dijkstra examines a node when it leaves the queue, and with non-negative weights its
    // distance is final by then. Stopping here therefore gives the full path cost to the target.
    void examine_vertex(size_t v, const Graph &) const
    {
      if (v == target) {
        throw TargetReached{};
      }
    }
  } visitor;
  visitor.target = target;
  const auto index = boost::get(boost::vertex_index, g);
  for (auto _ : state) {
    bool reached = false;
    try {
      // Each call sets distances and predecessors anew, so both vectors can be reused between
      // runs.
      boost::dijkstra_shortest_paths(
          g, source,
          boost::predecessor_map(boost::make_iterator_property_map(predecessor.begin(), index))
              .distance_map(boost::make_iterator_property_map(distance.begin(), index))
              .visitor(visitor));
    }
    catch (const TargetReached &) {
      // If the queue runs dry without the exception, reached stays false and the run is reported
      // as failed.
      reached = true;
    }
    benchmark::DoNotOptimize(distance[target]);
    if (!reached) {
      state.SkipWithError("target not reached");
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(grid.edges.size()));
}
BENCHMARK(BM_BoostDijkstraEdgeGraph)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
