/*
 * Checks a graph of nodes and arcs on small hand-built cases: adjacency, cycles, subtree shapes,
 * mirroring, merging of nodes and symmetry marking. The fixture turns tables of points and arcs
 * into linked nodes and arcs and has the adjacency built, so tests can name both by creation
 * index. Callbacks write into one global record that SetUp clears. Table tests that rebuild the
 * graph first empty it and both pointer vectors; where a row's callback counts matter they also
 * run SetUp again, because TearDown drops the callbacks.
 */
#include "QVI_graph.h"

#include "QVI_listbase.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using Point = std::array<float, 3>;

// Head and tail are indices into the points of the same build. The length is stated, not measured,
// so arcs can have equal lengths while their end points lie at different distances.
struct ArcDef {
  int head, tail;
  float length;
};

// Root and ring_count hold the values of the last symmetry call, and root stays null until one
// comes.
struct Calls {
  int free_arc = 0, free_node = 0;
  int axial = 0, radial = 0;
  QVI_GraphNode *root = nullptr;
  int ring_count = 0;
};
// Global because the callbacks get graph elements but no pointer to the test. SetUp resets it, so
// counts do not carry over between tests.
Calls g_calls;

void count_free_arc(QVI_GraphArc *)
{
  g_calls.free_arc++;
}
void count_free_node(QVI_GraphNode *)
{
  g_calls.free_node++;
}
void count_radial(QVI_GraphNode *root, QVI_RadialArc *, int count)
{
  g_calls.radial++;
  g_calls.root = root;
  g_calls.ring_count = count;
}
void count_axial(QVI_GraphNode *root, QVI_GraphNode *, QVI_GraphNode *, QVI_GraphArc *,
                 QVI_GraphArc *)
{
  g_calls.axial++;
  g_calls.root = root;
}

/* A graph built from positions and arcs, with every callback counting its calls. */
class Graph : public testing::Test
{
protected:
  QVI_Graph graph = {};
  // Plain pointers in creation order. Removing an element from the graph leaves its entry here, so
  // both vectors must be cleared after a TearDown inside a test.
  std::vector<QVI_GraphNode *> nodes;
  std::vector<QVI_GraphArc *> arcs;

  void SetUp() override
  {
    g_calls = Calls();
    graph.free_arc = count_free_arc;
    graph.free_node = count_free_node;
    graph.axial_symmetry = count_axial;
    graph.radial_symmetry = count_radial;
  }
  void TearDown() override
  {
    /* No callbacks here: they belong to what a test checks. */
    graph.free_arc = nullptr;
    graph.free_node = nullptr;
    // Each call has to unlink the first element, or the loop would not end. On an empty graph both
    // loops do nothing, so a test may call TearDown itself between rows.
    while (graph.nodes.first != nullptr) {
      QVI_graph_remove_node(&graph, static_cast<QVI_GraphNode *>(graph.nodes.first));
    }
    while (graph.arcs.first != nullptr) {
      QVI_graph_remove_arc(&graph, static_cast<QVI_GraphArc *>(graph.arcs.first));
    }
  }

  // Expects an empty nodes vector on entry: arc indices are looked up in it, so leftovers from an
  // earlier build would make them land on old nodes.
  void build(const std::vector<Point> &points, const std::vector<ArcDef> &defs)
  {
    for (const Point &p : points) {
      QVI_GraphNode *node = MEM_calloc_struct<QVI_GraphNode>("test node");
      node->p[0] = p[0];
      node->p[1] = p[1];
      node->p[2] = p[2];
      QVI_list_push_back(&graph.nodes, node);
      nodes.push_back(node);
    }
    for (const ArcDef &def : defs) {
      QVI_GraphArc *arc = MEM_calloc_struct<QVI_GraphArc>("test arc");
      arc->head = nodes[size_t(def.head)];
      arc->tail = nodes[size_t(def.tail)];
      arc->length = def.length;
      // Degrees must be complete before the adjacency build, which takes them as the number of
      // arcs a node's list has room for.
      arc->head->degree++;
      arc->tail->degree++;
      QVI_list_push_back(&graph.arcs, arc);
      arcs.push_back(arc);
    }
    QVI_graph_build_adjacency(&graph);
  }

  // Called before each shape measurement on the built graph, so no flag left on a node carries
  // over into the next one.
  void clear_flags()
  {
    for (QVI_GraphNode *node : nodes) {
      node->flag = 0;
    }
  }
};

/* Point at distance r from c, at angle t (degrees) in the xy plane. */
Point around(const Point &c, float r, float t)
{
  // The angle is rounded to float, so around({0, 0, 1}, 1, 90) gives y = 1 but an x that only
  // comes close to 0. Ring points therefore match within a tolerance, not exactly.
  const float rad = t * float(M_PI) / 180.0f;
  return {c[0] + r * std::cos(rad), c[1] + r * std::sin(rad), c[2]};
}

} // namespace

TEST_F(Graph, BuildsAdjacencyLists)
{
  // Node 0 is the head of arc 0 and the tail of arc 1. Its list must hold both in arc order,
  // whichever end it forms.
  build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 1}, {2, 0, 1}});
  ASSERT_EQ(nodes[0]->degree, 2);
  EXPECT_EQ(nodes[0]->arcs[0], arcs[0]);
  EXPECT_EQ(nodes[0]->arcs[1], arcs[1]);
  EXPECT_EQ(nodes[1]->arcs[0], arcs[0]);
  EXPECT_EQ(nodes[2]->arcs[0], arcs[1]);

  /* Rebuilding replaces the old lists (the leak check at exit sees a lost one). */
  QVI_graph_build_adjacency(&graph);
  EXPECT_EQ(nodes[0]->arcs[1], arcs[1]);
}

TEST_F(Graph, ReportsADegreeThatDoesNotMatchTheArcs)
{
  build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 1}, {0, 2, 1}});
  // Lowered after the first build, so the second one makes room for one arc while two still end at
  // node 0: the "2 arcs out of 1" of the message.
  nodes[0]->degree = 1;
  testing::internal::CaptureStdout();
  QVI_graph_build_adjacency(&graph);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Added only 2 arcs out of 1"), std::string::npos) << out;
  /* Only the first arc fits; the second must not be written past the list. */
  EXPECT_EQ(nodes[0]->arcs[0], arcs[0]);
}

// Only connections matter, so all points coincide. Two arcs between the same nodes already close a
// cycle. The last row has its cycle 3 - 4 - 5 in a part that node 0 cannot reach, so a search from
// the first node alone would miss it.
TEST_F(Graph, DetectsCycles)
{
  struct Row {
    const char *name;
    int nodes;
    std::vector<ArcDef> arcs;
    int cyclic;
  };
  const Row rows[] = {
      {"no arc", 2, {}, 0},
      {"chain", 3, {{0, 1, 1}, {1, 2, 1}}, 0},
      {"star", 4, {{0, 1, 1}, {0, 2, 1}, {3, 0, 1}}, 0},
      {"triangle", 3, {{0, 1, 1}, {1, 2, 1}, {2, 0, 1}}, 1},
      {"double arc", 2, {{0, 1, 1}, {1, 0, 1}}, 1},
      {"tree and a separate cycle", 6, {{0, 1, 1}, {1, 2, 1}, {3, 4, 1}, {4, 5, 1}, {5, 3, 1}}, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // SetUp is not called again, so the callbacks stay null from here on; this test reads no
    // counts.
    TearDown();
    nodes.clear();
    arcs.clear();
    build(std::vector<Point>(size_t(row.nodes), Point{0, 0, 0}), row.arcs);
    EXPECT_EQ(QVI_graph_is_cyclic(&graph), row.cyclic);
  }
}

TEST_F(Graph, MeasuresSubtreeShapes)
{
  /*      0
   *      |  a0
   *      1
   *  a1 / \ a2
   *    2   3
   *        | a3
   *        4 ... chain of 11 nodes from 4 on, for the saturation */
  std::vector<Point> points(16, Point{0, 0, 0});
  std::vector<ArcDef> defs = {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}, {3, 4, 1}};
  // Four arcs are listed already, so arc i joins nodes i and i + 1 here. Arc 13, used by a row
  // below, lies between nodes 13 and 14.
  for (int i = 4; i < 15; i++) {
    defs.push_back({i, i + 1, 1});
  }
  build(points, defs);

  struct Row {
    const char *name;
    int node, arc;
    // 0 measures from the given node away from the arc; 1 takes the node as the near end and
    // measures only what lies beyond the arc.
    int include_root;
    int shape;
  };
  // A leaf gives 1, another node 10 times the sum of its branches plus 1. Node 14 away from arc 13
  // has only leaf 15 below it: 10 * 1 + 1 = 11. Nodes 6 to 15 are ten levels, so ten ones, which
  // still fits in an int.
  const Row rows[] = {
      {"a leaf", 2, 1, 0, 1},
      {"a leaf seen from its parent", 1, 1, 1, 1},
      {"a chain of two", 14, 13, 0, 11},
      /* 3 -> 4 -> ... -> 15: thirteen levels exceed 32 bits of base 10 */
      {"deep chain saturates", 3, 2, 0, INT_MAX},
      {"a chain of ten", 6, 5, 0, 1111111111},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    clear_flags();
    EXPECT_EQ(
        QVI_graph_subtree_shape(nodes[size_t(row.node)], arcs[size_t(row.arc)], row.include_root),
        row.shape);
  }

  /* Without an adjacency list a node has no shape. */
  QVI_GraphNode lone = {};
  EXPECT_EQ(QVI_graph_subtree_shape(&lone, nullptr, 0), 0);
}

TEST_F(Graph, ShapeCountsBranches)
{
  /* 0 - 1, 1 with leaves 2 and 3: from 1 away from 0 the shape is 10 * 2 + 1. */
  build({{0, 0, 0}, {0, 0, 1}, {1, 0, 2}, {-1, 0, 2}}, {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}});
  clear_flags();
  EXPECT_EQ(QVI_graph_subtree_shape(nodes[1], arcs[0], 0), 21);
  clear_flags();
  // The same subtree as above, entered across the arc from node 0, which adds no digit itself.
  EXPECT_EQ(QVI_graph_subtree_shape(nodes[0], arcs[0], 1), 21);
  clear_flags();
  // With no arc to exclude, node 0 counts as well: 10 * 21 + 1 = 211.
  EXPECT_EQ(QVI_graph_subtree_shape(nodes[0], nullptr, 0), 211);
}

TEST(GraphMirror, ReflectsAcrossThePlane)
{
  struct Row {
    const char *name;
    Point v, center, normal, expected;
  };
  // Expected points follow v - 2 * dot(v - center, n) / dot(n, n) * n, where the length and sign
  // of n cancel out. Off-centre row: the dot product is 2 * -2 = -4, over 4 gives -1, so x = 3 - 2
  // * -1 * -2 = -1. A zero normal has no such quotient and must leave the point alone.
  const Row rows[] = {
      {"unit normal", {1, 2, 3}, {0, 0, 0}, {1, 0, 0}, {-1, 2, 3}},
      {"long normal", {1, 2, 3}, {0, 0, 0}, {0, 0, 4}, {1, 2, -3}},
      {"off-centre plane", {3, 0, 0}, {1, 5, 5}, {-2, 0, 0}, {-1, 0, 0}},
      {"diagonal plane", {1, 0, 0}, {0, 0, 0}, {1, -1, 0}, {0, 1, 0}},
      {"zero normal leaves the point", {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Point v = row.v;
    QVI_graph_mirror_along_axis(v.data(), row.center.data(), row.normal.data());
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(v[size_t(i)], row.expected[size_t(i)], 1e-6f);
    }
  }
}

TEST_F(Graph, FindsTheNearestNodeWithinTheLimit)
{
  build({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, -1, 0}}, {});
  struct Row {
    const char *name;
    Point p;
    float limit;
    int expected; /* -1: none */
  };
  // In the second row all four nodes are 1 away, so list order decides. In the third the distance
  // equals the limit, so the limit is inclusive.
  const Row rows[] = {
      {"nearest", {1.8f, 0, 0}, 5, 1},
      {"equal distances give the first", {1, 0, 0}, 5, 0},
      {"the limit counts", {0, 0, 0.5f}, 0.5f, 0},
      {"none within", {10, 10, 10}, 1, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QVI_GraphNode *found = QVI_graph_find_node_by_position(&graph, row.p.data(), row.limit);
    EXPECT_EQ(found, row.expected < 0 ? nullptr : nodes[size_t(row.expected)]);
  }
}

TEST_F(Graph, RemovesNodesAndArcsThroughTheCallbacks)
{
  build({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 1}});
  QVI_graph_remove_arc(&graph, arcs[0]);
  EXPECT_EQ(g_calls.free_arc, 1);
  EXPECT_EQ(graph.arcs.first, nullptr);

  // Freeing runs the callback and drops the adjacency list but leaves the node linked and
  // readable. Removing, below, also unlinks it.
  QVI_graph_free_node(&graph, nodes[0]);
  EXPECT_EQ(g_calls.free_node, 1);
  EXPECT_EQ(nodes[0]->arcs, nullptr);
  EXPECT_EQ(QVI_list_count(&graph.nodes), 2);

  QVI_graph_remove_node(&graph, nodes[1]);
  EXPECT_EQ(g_calls.free_node, 2);
  EXPECT_EQ(QVI_list_count(&graph.nodes), 1);
}

TEST_F(Graph, ReplacesANodeInOneArc)
{
  /* 0 - 1 - 2: move arc 1-2's end at 1 to 0. */
  build({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 1}, {1, 2, 1}});
  QVI_graph_replace_node_in_arc(&graph, arcs[1], nodes[0], nodes[1]);
  EXPECT_EQ(arcs[1]->head, nodes[0]);
  EXPECT_EQ(nodes[0]->degree, 2);
  EXPECT_EQ(nodes[1]->degree, 2); /* not lowered here */
  EXPECT_EQ(QVI_list_count(&graph.nodes), 3);

  /* Arc 0-1 would join 0 to itself: it goes. */
  QVI_graph_replace_node_in_arc(&graph, arcs[0], nodes[0], nodes[1]);
  // Only arc 1 still ends at node 0, hence its degree of 1.
  EXPECT_EQ(QVI_list_count(&graph.arcs), 1);
  EXPECT_EQ(nodes[0]->degree, 1);
  EXPECT_EQ(g_calls.free_arc, 1);
}

TEST_F(Graph, RemovesDoubleNodes)
{
  struct Row {
    const char *name;
    std::vector<Point> points;
    std::vector<ArcDef> arcs;
    float limit;
    int nodes, arcs_left;
  };
  const Row rows[] = {
      /* 0 and 1 coincide: their arc disappears, both arcs to 2 stay (on node 0). */
      {"limit 0 merges coinciding nodes",
       {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
       {{0, 2, 1}, {1, 2, 1}, {0, 1, 1}},
       0.0f,
       2,
       2},
      {"limit 0 keeps nodes apart", {{0, 0, 0}, {0.001f, 0, 0}}, {{0, 1, 1}}, 0.0f, 2, 1},
      /* 1 merges into 0; 2 is within the limit of 1 but not of 0, so it stays. */
      {"nodes merge into an earlier one within the limit",
       {{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}, {5, 0, 0}},
       {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}},
       0.15f,
       3,
       2},
      {"a loose double goes", {{0, 0, 0}, {0, 0, 0}}, {}, 0.0f, 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    nodes.clear();
    arcs.clear();
    build(row.points, row.arcs);
    // Merging can free nodes and arcs the vectors still point to, so the checks below walk the
    // graph's own lists.
    QVI_graph_remove_double_nodes(&graph, row.limit);
    EXPECT_EQ(QVI_list_count(&graph.nodes), row.nodes);
    EXPECT_EQ(QVI_list_count(&graph.arcs), row.arcs_left);
    /* Degrees still count the arc ends. */
    int ends = 0;
    for (QVI_GraphNode *n = static_cast<QVI_GraphNode *>(graph.nodes.first); n != nullptr;
         n = n->next) {
      ends += n->degree;
    }
    // Each arc has two ends. In the first row nodes 0 and 2 share both remaining arcs: 2 + 2 = 4.
    EXPECT_EQ(ends, 2 * row.arcs_left);
    for (QVI_GraphArc *a = static_cast<QVI_GraphArc *>(graph.arcs.first); a != nullptr;
         a = a->next) {
      EXPECT_NE(a->head, a->tail);
    }
  }
}

TEST_F(Graph, IteratorClampsToItsEnds)
{
  // The base has to stay the first member: the callbacks cast a pointer to it back to the whole
  // Iter.
  struct Iter {
    QVI_ArcIterator base;
    int buckets[4];
  };
  Iter it = {};
  it.base.head = [](QVI_ArcIterator *i) -> void * {
    return &reinterpret_cast<Iter *>(i)->buckets[0];
  };
  it.base.tail = [](QVI_ArcIterator *i) -> void * {
    return &reinterpret_cast<Iter *>(i)->buckets[3];
  };
  // Does no range check of its own, so an offset past the four buckets must be caught before this
  // is called.
  it.base.peek = [](QVI_ArcIterator *i, int n) -> void * {
    return &reinterpret_cast<Iter *>(i)->buckets[i->index + n];
  };
  it.base.length = 4;
  it.base.index = 1;
  EXPECT_EQ(QVI_arc_iterator_head(&it.base), &it.buckets[0]);
  EXPECT_EQ(QVI_arc_iterator_peek(&it.base, 1), &it.buckets[2]);
  EXPECT_EQ(QVI_arc_iterator_peek(&it.base, -2), &it.buckets[0]);
  EXPECT_EQ(QVI_arc_iterator_peek(&it.base, 3), &it.buckets[3]);
  // 1 + INT_MAX does not fit in an int, so the clamping cannot rely on that sum.
  EXPECT_EQ(QVI_arc_iterator_peek(&it.base, INT_MAX), &it.buckets[3]);
  EXPECT_EQ(QVI_arc_iterator_peek(nullptr, 0), nullptr);
}

/* ---- Symmetry ----
 * Shapes: a root R at the origin, a first arc up to the branching node N at (0, 0, 1), whose
 * arc R - N (head R) gives the axis. */

TEST_F(Graph, MarksSymmetry)
{
  const Point R = {0, 0, 0}, N = {0, 0, 1};
  struct Row {
    const char *name;
    std::vector<Point> points; /* 0 is the root, 1 the branching node */
    std::vector<ArcDef> arcs;
    // One entry per arc in build order; group 0 means the arc belongs to no group.
    std::vector<int> levels, groups, sides;
    /* Equal angles tie in the ring ordering, so which ring arc gets which number is rounding:
     * compare the side flags as a set. */
    bool sides_as_set;
    int node1_flag;
    int axial, radial;
  };
  const int TAR = SYM_TOPOLOGICAL | SYM_PHYSICAL | SYM_AXIAL;
  const int TRR = SYM_TOPOLOGICAL | SYM_PHYSICAL | SYM_RADIAL;
  // Shape, stated length and position count separately. In the second row both branches are leaves
  // with length 1, so the topological flag is set, but their ends at z = 2 and z = 3 do not
  // mirror, so neither group nor side follows.
  const Row rows[] = {
      {"two mirrored branches form an axial pair",
       {R, N, {1, 0, 2}, {-1, 0, 2}},
       {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}},
       {1, 2, 2},
       {0, 1, 1},
       {0, SYM_SIDE_POSITIVE, SYM_SIDE_NEGATIVE},
       false,
       TAR,
       1,
       0},
      {"branches that do not mirror",
       {R, N, {1, 0, 2}, {-1, 0, 3}},
       {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}},
       {1, 2, 2},
       {0, 0, 0},
       {0, 0, 0},
       false,
       SYM_TOPOLOGICAL,
       0,
       0},
      {"three branches at 120 degrees form a radial group",
       {R, N, around(N, 1, 90), around(N, 1, 210), around(N, 1, 330)},
       {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 4, 1}},
       {1, 2, 2, 2},
       {0, 1, 1, 1},
       {0, SYM_SIDE_RADIAL, SYM_SIDE_RADIAL + 1, SYM_SIDE_RADIAL + 2},
       true,
       TRR,
       0,
       1},
      /* The ring test mirrors each far node onto its neighbour across their bisecting plane,
       * which holds for any angles: what it checks is equal distance from the root. */
      {"three branches at 120 degrees, one further out",
       {R, N, around(N, 1, 90), around(N, 1, 210), around(N, 1.5f, 330)},
       {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 4, 1}},
       {1, 2, 2, 2},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       false,
       SYM_TOPOLOGICAL,
       0,
       0},
      /* Sorted by length 1, 1, 1, 5: the first three are a ring of their own. */
      {"a longer arc splits off the ring",
       {R, N, around(N, 1, 90), around(N, 5, 0), around(N, 1, 210), around(N, 1, 330)},
       {{0, 1, 1}, {1, 2, 1}, {1, 3, 5}, {1, 4, 1}, {1, 5, 1}},
       {1, 2, 2, 2, 2},
       {0, 1, 0, 1, 1},
       {0, SYM_SIDE_RADIAL, 0, SYM_SIDE_RADIAL + 1, SYM_SIDE_RADIAL + 2},
       true,
       TRR,
       0,
       1},
      /* Lengths 1, 3, 3: the single arc makes no group, the pair is group 1. */
      {"a single arc is not counted as a group",
       {R, N, {0, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
       {{0, 1, 1}, {1, 2, 1}, {1, 3, 3}, {1, 4, 3}},
       {1, 2, 2, 2},
       {0, 0, 1, 1},
       {0, 0, SYM_SIDE_POSITIVE, SYM_SIDE_NEGATIVE},
       false,
       TAR,
       1,
       0},
      /* The chain 1 - 2 - 3 is the one subtree of its shape: it continues the axis on level 1,
       * the two leaves at 1 mirror across it. */
      {"a unique subtree continues the axis",
       {R, N, {0, 0, 2}, {0, 0, 3}, {1, 0, 2}, {-1, 0, 2}},
       {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {1, 4, 1}, {1, 5, 1}},
       {1, 1, 1, 2, 2},
       {0, 0, 0, 1, 1},
       {0, 0, 0, SYM_SIDE_POSITIVE, SYM_SIDE_NEGATIVE},
       false,
       TAR,
       1,
       0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    // Puts back the callbacks that TearDown cleared and zeroes the counts, which are compared per
    // row.
    SetUp();
    nodes.clear();
    arcs.clear();
    build(row.points, row.arcs);
    QVI_graph_mark_symmetry(&graph, nodes[0], 0.001f);
    std::vector<int> sides;
    for (size_t i = 0; i < arcs.size(); i++) {
      SCOPED_TRACE("arc " + std::to_string(i));
      EXPECT_EQ(arcs[i]->symmetry_level, row.levels[i]);
      EXPECT_EQ(arcs[i]->symmetry_group, row.groups[i]);
      sides.push_back(arcs[i]->symmetry_flag);
    }
    std::vector<int> expected_sides = row.sides;
    if (row.sides_as_set) {
      std::sort(sides.begin(), sides.end());
      std::sort(expected_sides.begin(), expected_sides.end());
    }
    EXPECT_EQ(sides, expected_sides);
    EXPECT_EQ(nodes[1]->symmetry_flag, row.node1_flag);
    EXPECT_EQ(g_calls.axial, row.axial);
    EXPECT_EQ(g_calls.radial, row.radial);
    if (row.axial + row.radial > 0) {
      EXPECT_EQ(g_calls.root, nodes[1]);
    }
    /* Each node takes the lowest level of its arcs. */
    for (size_t n = 0; n < nodes.size(); n++) {
      // 0 means no marked arc found yet. In the last row node 1 touches arcs of levels 1 and 2 and
      // takes 1, while leaf 4 has only its level 2 arc.
      int lowest = 0;
      for (const QVI_GraphArc *arc : arcs) {
        if ((arc->head == nodes[n] || arc->tail == nodes[n]) && arc->symmetry_level > 0 &&
            (lowest == 0 || arc->symmetry_level < lowest)) {
          lowest = arc->symmetry_level;
        }
      }
      EXPECT_EQ(nodes[n]->symmetry_level, lowest) << "node " << n;
    }
  }
}

TEST_F(Graph, RadialSymmetryTakesTheAxis)
{
  const Point N = {0, 0, 1};
  build({{0, 0, 0}, N, around(N, 1, 90), around(N, 1, 210), around(N, 1, 330)},
        {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 4, 1}});
  QVI_graph_mark_symmetry(&graph, nodes[0], 0.001f);
  EXPECT_EQ(g_calls.ring_count, 3);
  /* The axis runs along the arc R - N, head minus tail. */
  EXPECT_NEAR(nodes[1]->symmetry_axis[0], 0.0f, 1e-6f);
  EXPECT_NEAR(nodes[1]->symmetry_axis[1], 0.0f, 1e-6f);
  // (0, 0, 0) - (0, 0, 1) = (0, 0, -1), so the axis points from N back to the root.
  EXPECT_NEAR(nodes[1]->symmetry_axis[2], -1.0f, 1e-6f);
}

TEST_F(Graph, AxialSymmetryPointsTheNormalPositive)
{
  // The first pair of MarksSymmetry with its branch points swapped: the sides must follow position
  // along the normal, not arc order.
  build({{0, 0, 0}, {0, 0, 1}, {-1, 0, 2}, {1, 0, 2}}, {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}});
  QVI_graph_mark_symmetry(&graph, nodes[0], 0.001f);
  EXPECT_GT(nodes[1]->symmetry_axis[0], 0.0f);
  EXPECT_NEAR(nodes[1]->symmetry_axis[1], 0.0f, 1e-6f);
  EXPECT_NEAR(nodes[1]->symmetry_axis[2], 0.0f, 1e-6f);
  /* The first arc's node is at -x this time: its side is negative. */
  EXPECT_EQ(arcs[1]->symmetry_flag, SYM_SIDE_NEGATIVE);
  EXPECT_EQ(arcs[2]->symmetry_flag, SYM_SIDE_POSITIVE);
}

TEST_F(Graph, MarksNothingWithoutAStart)
{
  struct Row {
    const char *name;
    std::vector<Point> points;
    std::vector<ArcDef> arcs;
  };
  // In the first row the root has no arc to start from; in the second, arc 2 - 3 closes the cycle
  // 1 - 2 - 3.
  const Row rows[] = {
      {"root of degree 0", {{0, 0, 0}, {0, 0, 1}, {1, 0, 2}, {-1, 0, 2}}, {{1, 2, 1}, {1, 3, 1}}},
      {"cyclic graph",
       {{0, 0, 0}, {0, 0, 1}, {1, 0, 2}, {-1, 0, 2}},
       {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}, {2, 3, 1}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    nodes.clear();
    arcs.clear();
    build(row.points, row.arcs);
    QVI_graph_mark_symmetry(&graph, nodes[0], 0.001f);
    for (const QVI_GraphArc *arc : arcs) {
      EXPECT_EQ(arc->symmetry_level, 0);
      EXPECT_EQ(arc->symmetry_flag, 0);
    }
    for (const QVI_GraphNode *node : nodes) {
      EXPECT_EQ(node->symmetry_flag, 0);
    }
    EXPECT_EQ(g_calls.axial + g_calls.radial, 0);
  }
  // Nothing is compared here: with a null root the call only has to return.
  QVI_graph_mark_symmetry(&graph, nullptr, 0.001f);
}
