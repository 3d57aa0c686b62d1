/* The quadrics, the edge heap and the collapse steps, run through the four calls. */
#include "decimation_test_mesh.h"

#include <algorithm>
#include <memory>

namespace
{

// A closed shape with 6 vertices, 12 edges and 8 faces, all wound to face outward.
std::unique_ptr<TestMesh> make_octahedron()
{
  return std::make_unique<TestMesh>(
      std::vector<std::array<float, 3>>{
          {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
      std::vector<std::array<int, 3>>{
          {0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}});
}

// A failed ASSERT leaves only this helper, so the calling test carries on after it.
void load_and_prepare(TestMesh &m)
{
  ASSERT_EQ(LOD_mesh_load(&m.info), 1);
  ASSERT_EQ(LOD_mesh_prepare(&m.info), 1);
}

// Checks that each edge is in the heap, that its heap_slot leads back to its entry, and that no
// key exceeds its parent's. The parent of slot s is (s - 1) / 2, so slots 3 and 4 both hang below
// slot 1.
void expect_heap_consistent(TestMesh &m)
{
  LOD_EdgeHeap &heap = m.decimator().engine().heap();
  const auto &edges = m.mesh().edges();
  ASSERT_EQ(size_t(heap.size()), edges.size());
  for (int s = 0; s < heap.size(); s++) {
    EXPECT_EQ(edges[heap.at(s)].heap_slot, s);
    if (s > 0) {
      EXPECT_GE(edges[heap.at((s - 1) / 2)].key, edges[heap.at(s)].key) << "slot " << s;
    }
  }
}

TEST(DecimationCollapse, OctahedronEdgeMergesItsFirstVertexIntoItsSecond)
{
  std::unique_ptr<TestMesh> m = make_octahedron();
  load_and_prepare(*m);
  LOD_Mesh &mesh = m->mesh();
  // The edge, its ends and the target are read before the step, because the collapse deletes the
  // edge and renumbers elements.
  const LOD_Index e = m->decimator().engine().heap().top();
  const LOD_Index a = mesh.edges()[e].v0(), b = mesh.edges()[e].v1();
  const MT_Vector3 target = m->decimator().engine().quadrics().target(mesh, e);
  // The expected positions are the four vertices the collapse does not touch, plus the target
  // point.
  std::vector<std::array<float, 3>> kept;
  for (int v = 0; v < 6; v++) {
    if (LOD_Index(v) != a && LOD_Index(v) != b) {
      kept.push_back({m->positions[3 * v], m->positions[3 * v + 1], m->positions[3 * v + 2]});
    }
  }
  kept.push_back({float(target[0]), float(target[1]), float(target[2])});

  ASSERT_EQ(LOD_collapse_next(&m->info), 1);
  // One collapse on a closed surface removes one vertex, three edges and two faces: 6, 12 and 8
  // become 5, 9 and 6.
  EXPECT_EQ(mesh.vertices().size(), 5u);
  EXPECT_EQ(mesh.edges().size(), 9u);
  EXPECT_EQ(mesh.faces().size(), 6u);
  EXPECT_EQ(m->info.vertex_total, 5);
  EXPECT_EQ(m->info.triangle_total, 6);
  std::vector<std::array<float, 3>> now;
  for (int v = 0; v < 5; v++) {
    now.push_back({m->positions[3 * v], m->positions[3 * v + 1], m->positions[3 * v + 2]});
  }
  // Deleting a vertex moves the last one into its slot, so positions are compared as sorted sets
  // and not by index.
  std::sort(kept.begin(), kept.end());
  std::sort(now.begin(), now.end());
  EXPECT_EQ(now, kept);
  expect_consistent(*m);
  expect_heap_consistent(*m);
  /* The merged vertex's normal points away from the centre. */
  const MT_Vector3 t = target;
  for (int v = 0; v < 5; v++) {
    const MT_Vector3 p(m->positions.data() + 3 * v);
    // The merged vertex is recognised by its position, since its index may have changed. The limit
    // is a squared distance, so it means 1e-5 in length.
    if ((p - t).length2() < 1e-10) {
      EXPECT_GT(MT_Vector3(m->normals.data() + 3 * v).dot(t), 0.0);
    }
  }
}

// Collapsing any edge of a lone triangle leaves no face, and the edges and vertices left without
// one must go too. The second call finds nothing to collapse and returns 0.
TEST(DecimationCollapse, SingleTriangleVanishesInOneStep)
{
  TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  load_and_prepare(m);
  EXPECT_EQ(LOD_collapse_next(&m.info), 1);
  EXPECT_EQ(m.info.vertex_total, 0);
  EXPECT_EQ(m.info.triangle_total, 0);
  EXPECT_TRUE(m.mesh().edges().empty());
  EXPECT_TRUE(m.mesh().faces().empty());
  EXPECT_TRUE(m.mesh().vertices().empty());
  EXPECT_EQ(LOD_collapse_next(&m.info), 0);
}

TEST(DecimationQuadrics, FlatGridTargetsEdgeMidpoints)
{
  std::unique_ptr<TestMesh> m(make_grid(5));
  load_and_prepare(*m);
  LOD_Mesh &mesh = m->mesh();
  /* Vertices 12 (2, 2) and 13 (3, 2) are inside the grid: only the one plane z = 0. */
  const LOD_Index e = mesh.find_edge(12, 13);
  ASSERT_NE(e, LOD_INDEX_NONE);
  // With z = 0 as the only plane the matrix is singular, so target falls back to the midpoint of
  // (2, 2) and (3, 2).
  const MT_Vector3 t = m->decimator().engine().quadrics().target(mesh, e);
  EXPECT_DOUBLE_EQ(t[0], 2.5);
  EXPECT_DOUBLE_EQ(t[1], 2.0);
  EXPECT_DOUBLE_EQ(t[2], 0.0);
  // The cost is zero and the key its negation; a negative zero still compares equal to 0.0f.
  EXPECT_EQ(mesh.edges()[e].key, 0.0f);
}

TEST(DecimationQuadrics, PlaneQuadricMeasuresSquaredDistance)
{
  const MT_Vector3 n(0.0, 0.6, 0.8);
  const LOD_ErrorQuadric q(n, -2.0);
  const MT_Vector3 p(3.0, 1.0, 4.0);
  // The distance is 3.8 - 2 = 1.8, so the three checks expect about 3.24, 324 and 6.48. The
  // weighted one gets a wider tolerance because rounding grows with the values.
  const double distance = n.dot(p) - 2.0;
  EXPECT_NEAR(q.evaluate(p), distance * distance, 1e-12);
  EXPECT_NEAR(LOD_ErrorQuadric(n, -2.0, 100.0).evaluate(p), 100.0 * distance * distance, 1e-9);
  EXPECT_NEAR((q + q).evaluate(p), 2.0 * distance * distance, 1e-12);
}

TEST(DecimationHeap, EqualKeyRisesAboveItsParent)
{
  std::unique_ptr<TestMesh> m(make_grid(3));
  // The mesh is loaded but not prepared, so the local heap below is the one that sets these edges'
  // slots.
  ASSERT_EQ(LOD_mesh_load(&m->info), 1);
  LOD_Mesh &mesh = m->mesh();
  const float keys[] = {5.0f, 3.0f, 1.0f, 3.0f};
  LOD_EdgeHeap heap;
  for (LOD_Index e = 0; e < 4; e++) {
    mesh.edges()[e].key = keys[e];
    heap.insert(mesh, e);
  }
  // Edges 0, 1 and 2 settle in slots 0, 1 and 2. Edge 3 enters at slot 3 below edge 1, whose key
  // is also 3, and swaps with it; key 5 at the root then stops it.
  EXPECT_EQ(heap.at(0), 0u);
  EXPECT_EQ(heap.at(1), 3u) << "the later edge of key 3 rose past the first";
  EXPECT_EQ(heap.at(3), 1u);
  EXPECT_EQ(mesh.edges()[3].heap_slot, 1);
  heap.remove(mesh, 0);
  // Two edges of key 3 remain, so the key is checked and not which of them is on top.
  EXPECT_EQ(mesh.edges()[heap.top()].key, 3.0f);
  EXPECT_EQ(heap.size(), 3);
}

TEST(DecimationCollapse, StepsKeepMeshAndArraysInStep)
{
  std::unique_ptr<TestMesh> m(make_sphere(8, 12));
  load_and_prepare(*m);
  // The sphere starts with 168 triangles, so the loop runs until at most 42 are left.
  const int start = m->info.triangle_total;
  int steps = 0;
  while (m->info.triangle_total > start / 4 && LOD_collapse_next(&m->info)) {
    steps++;
    expect_consistent(*m);
    expect_heap_consistent(*m);
    // Stops at the first step that breaks something, so the report names that step and later ones
    // do not bury it.
    if (HasFailure()) {
      FAIL() << "after step " << steps;
    }
  }
  // Fails if the loop ended because no further step was possible before the goal was reached.
  EXPECT_LE(m->info.triangle_total, start / 4);
  /* Every remaining vertex stays close to the unit sphere. */
  for (int v = 0; v < m->info.vertex_total; v++) {
    EXPECT_NEAR(MT_Vector3(m->positions.data() + 3 * v).length(), 1.0, 0.25);
  }
}

TEST(DecimationCollapse, OpenGridKeepsItsBorder)
{
  std::unique_ptr<TestMesh> m(make_grid(8));
  load_and_prepare(*m);
  // From 98 triangles down to 20 or fewer, so many collapses have the chance to pull the border
  // inward or out of the plane.
  while (m->info.triangle_total > 20 && LOD_collapse_next(&m->info)) {
  }
  expect_consistent(*m);
  for (int v = 0; v < m->info.vertex_total; v++) {
    EXPECT_NEAR(m->positions[3 * v + 2], 0.0f, 1e-5f);
    EXPECT_GE(m->positions[3 * v], -1e-4f);
    EXPECT_LE(m->positions[3 * v], 7.0001f);
  }
}

TEST(DecimationCollapse, FailedStepGivesBackTheLastCompleteMesh)
{
  std::unique_ptr<TestMesh> m(make_grid(8));
  load_and_prepare(*m);
  LOD_Mesh &mesh = m->mesh();
  /* Break the mesh far from the next collapse: the last edge leaves one vertex's list, so
   * moving it into a freed slot raises once the step is half-written. */
  const LOD_Index top = m->decimator().engine().heap().top();
  const LOD_Index last = LOD_Index(mesh.edges().size() - 1);
  const LOD_MeshEdge &moved = mesh.edges()[last];
  const LOD_MeshEdge &collapsed = mesh.edges()[top];
  // The broken edge must not touch the collapsing one, or the step would meet the damage in
  // another place than the one this test is after.
  ASSERT_FALSE(moved.has_vertex(collapsed.v0()) || moved.has_vertex(collapsed.v1()));
  // Only one end forgets the edge. When delete_edge later moves the last edge, replace_edge on
  // this end finds no entry and throws.
  ASSERT_TRUE(mesh.vertices()[moved.v0()].remove_edge(last));

  // Full copies, so the comparison after the failed step covers every element of the caller's
  // arrays.
  const std::vector<float> positions = m->positions, normals = m->normals;
  const std::vector<int> triangles = m->triangles;
  const int verts = m->info.vertex_total, tris = m->info.triangle_total;
  // A failed step returns 0 and must leave the arrays and both counts as they were before it.
  EXPECT_EQ(LOD_collapse_next(&m->info), 0);
  EXPECT_EQ(m->positions, positions);
  EXPECT_EQ(m->normals, normals);
  EXPECT_EQ(m->triangles, triangles);
  EXPECT_EQ(m->info.vertex_total, verts);
  EXPECT_EQ(m->info.triangle_total, tris);
  /* And it stays stopped. */
  EXPECT_EQ(LOD_collapse_next(&m->info), 0);
  EXPECT_EQ(m->info.triangle_total, tris);
}

TEST(DecimationCollapse, EdgesThatWouldPinchAreParkedOnceThenStepsStop)
{
  /* The seven-vertex torus: every two vertices are neighbours, so the ends of any edge share five
   * neighbours and every collapse would pinch the surface. */
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 3>> tris;
  // Each triangle spans index differences 1, 2 and 3 modulo 7. That gives 7 edges per difference,
  // 21 in all, each shared by two of the 14 triangles.
  for (int i = 0; i < 7; i++) {
    const double a = 2.0 * M_PI * i / 7.0;
    cos.push_back({float(std::cos(a)), float(std::sin(a)), float(0.3 * std::sin(3.0 * a))});
    tris.push_back({i, (i + 1) % 7, (i + 3) % 7});
    tris.push_back({i, (i + 2) % 7, (i + 3) % 7});
  }
  TestMesh m(cos, tris);
  load_and_prepare(m);
  ASSERT_EQ(m.mesh().edges().size(), 21u);
  const std::vector<int> triangles = m.triangles;
  int steps = 0;
  // A call that only parks an edge still returns 1, so the loop counts parked edges. The bound of
  // 100 ends the test if edges were offered again and again.
  while (LOD_collapse_next(&m.info) && steps < 100) {
    steps++;
  }
  EXPECT_EQ(steps, 21);
  EXPECT_EQ(m.info.triangle_total, 14);
  EXPECT_EQ(m.triangles, triangles);
  EXPECT_EQ(LOD_collapse_next(&m.info), 0);
  // Parked edges stay in the heap, so its size must still equal the edge count.
  expect_heap_consistent(m);
}

} // namespace
