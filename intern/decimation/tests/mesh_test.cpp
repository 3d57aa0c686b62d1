/* Loading the caller's arrays into the connected mesh, the element operations and deletions,
 * and the face normals. */
#include "decimation_test_mesh.h"

#include "MEM_guardedalloc.h"

#include <memory>

namespace
{

/* A strip of n triangles over n + 2 vertices along x, alternately up and down. */
std::unique_ptr<TestMesh> make_strip(int n)
{
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 3>> tris;
  for (int i = 0; i < n + 2; i++) {
    // Integer division puts vertices 2k and 2k + 1 both at x = k, one at y = 0 and the other at y
    // = 1.
    cos.push_back({float(i / 2), float(i % 2), 0.0f});
  }
  for (int i = 0; i < n; i++) {
    // Odd triangles swap their first two corners so that all wind the same way: (0, 1, 2), then
    // (2, 1, 3), then (2, 3, 4).
    tris.push_back(i % 2 ? std::array<int, 3>{i + 1, i, i + 2}
                         : std::array<int, 3>{i, i + 1, i + 2});
  }
  return std::make_unique<TestMesh>(cos, tris);
}

TEST(DecimationLoad, TwoTrianglesGiveFourVerticesFiveEdgesTwoFaces)
{
  TestMesh m({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  ASSERT_EQ(LOD_mesh_load(&m.info), 1);
  ASSERT_NE(m.info.handle, nullptr);
  LOD_Mesh &mesh = m.mesh();
  EXPECT_EQ(mesh.vertices().size(), 4u);
  ASSERT_EQ(mesh.edges().size(), 5u);
  EXPECT_EQ(mesh.faces().size(), 2u);
  const LOD_Index shared = mesh.find_edge(0, 2);
  ASSERT_NE(shared, LOD_INDEX_NONE);
  // The lookup must not depend on direction: the edge was created as (2, 0) by the first triangle
  // and used as (0, 2) by the second.
  EXPECT_EQ(mesh.find_edge(2, 0), shared);
  for (LOD_Index e = 0; e < 5; e++) {
    const LOD_MeshEdge &edge = mesh.edges()[e];
    if (e == shared) {
      EXPECT_EQ(edge.face0, 0u);
      EXPECT_EQ(edge.face1, 1u);
    } else {
      EXPECT_NE(edge.face0, LOD_INDEX_NONE);
      // A border edge has its one face in face0, because insert_edge fills that slot first.
      EXPECT_EQ(edge.face1, LOD_INDEX_NONE) << e;
    }
    // Loading alone leaves the key and the heap slot at zero.
    EXPECT_EQ(edge.key, 0.0f);
    EXPECT_EQ(edge.heap_slot, 0);
  }
  /* Edges in insertion order: (0,1), (1,2), (2,0), then face 1's (2,3), (3,0). */
  EXPECT_EQ(mesh.edges()[2].v0(), 2u);
  EXPECT_EQ(mesh.edges()[2].v1(), 0u);
  expect_consistent(m);
}

TEST(DecimationLoad, RefusedInputLeavesNothing)
{
  // Each case fails for its own reason: a third face on an edge, an index out of range on either
  // side, and an edge whose two ends are equal.
  struct Case {
    const char *name;
    std::vector<std::array<float, 3>> cos;
    std::vector<std::array<int, 3>> tris;
  };
  const std::vector<std::array<float, 3>> four = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Case cases[] = {
      /* The edge (0, 1) in three triangles. */
      {"edge of three triangles",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
       {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}},
      {"index beyond the vertices", four, {{0, 1, 4}}},
      {"negative index", four, {{0, -1, 2}}},
      {"vertex twice in a triangle", four, {{0, 1, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestMesh m(c.cos, c.tris);
    const std::vector<float> positions = m.positions;
    const std::vector<int> triangles = m.triangles;
    // Counted after the copies and just before the load, so any difference comes from blocks that
    // the failed load did not give back.
    const size_t blocks = MEM_blocks_in_use();
    EXPECT_EQ(LOD_mesh_load(&m.info), 0);
    EXPECT_EQ(m.info.handle, nullptr);
    EXPECT_EQ(MEM_blocks_in_use(), blocks);
    EXPECT_EQ(m.positions, positions);
    EXPECT_EQ(m.triangles, triangles);
    EXPECT_EQ(m.info.vertex_total, int(c.cos.size()));
  }
}

TEST(DecimationLoad, MissingArraysAndImpossibleCountsFail)
{
  TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  EXPECT_EQ(LOD_mesh_load(nullptr), 0);
  for (int which = 0; which < 3; which++) {
    // A copy is changed, so m.info keeps its valid pointers for the next round. As each load here
    // is expected to fail, no copy should receive a handle to free.
    LOD_DecimationInfo info = m.info;
    if (which == 0) {
      info.positions = nullptr;
    } else if (which == 1) {
      info.normals = nullptr;
    } else {
      info.triangles = nullptr;
    }
    EXPECT_EQ(LOD_mesh_load(&info), 0) << which;
  }
  // 0x1000000 is 1 << 24, the first value that no longer fits below the tag, which starts at bit
  // 24. Such a count must be refused before the arrays are read, since they hold only three
  // vertices.
  for (int count : {-1, 0x1000000}) {
    LOD_DecimationInfo info = m.info;
    info.vertex_total = count;
    EXPECT_EQ(LOD_mesh_load(&info), 0) << count;
    info = m.info;
    info.triangle_total = count;
    EXPECT_EQ(LOD_mesh_load(&info), 0) << count;
  }
}

TEST(DecimationLoad, SecondLoadOfALoadedRecordIsRefused)
{
  TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  ASSERT_EQ(LOD_mesh_load(&m.info), 1);
  void *handle = m.info.handle;
  EXPECT_EQ(LOD_mesh_load(&m.info), 0);
  // The first handle must survive the refused call, because it is the only way to free the loaded
  // data.
  EXPECT_EQ(m.info.handle, handle);
}

TEST(DecimationCalls, OrderAndStateAreChecked)
{
  TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  EXPECT_EQ(LOD_mesh_prepare(nullptr), 0);
  EXPECT_EQ(LOD_collapse_next(nullptr), 0);
  EXPECT_EQ(LOD_data_free(nullptr), 0);
  // Without a handle, each of the three later calls reports 0, even the free.
  EXPECT_EQ(LOD_mesh_prepare(&m.info), 0);
  EXPECT_EQ(LOD_collapse_next(&m.info), 0);
  EXPECT_EQ(LOD_data_free(&m.info), 0);

  ASSERT_EQ(LOD_mesh_load(&m.info), 1);
  const std::vector<float> positions = m.positions;
  const std::vector<int> triangles = m.triangles;
  /* Before preparing: nothing happens. */
  EXPECT_EQ(LOD_collapse_next(&m.info), 0);
  EXPECT_EQ(m.positions, positions);
  EXPECT_EQ(m.triangles, triangles);
  EXPECT_EQ(m.info.vertex_total, 3);
  EXPECT_EQ(m.info.triangle_total, 1);

  ASSERT_EQ(LOD_mesh_prepare(&m.info), 1);
  // Preparing works once per load.
  EXPECT_EQ(LOD_mesh_prepare(&m.info), 0);
  EXPECT_EQ(LOD_data_free(&m.info), 1);
  EXPECT_EQ(m.info.handle, nullptr);
  // A second free is refused without harm, which the destructor of TestMesh relies on when it
  // frees again at the end of this test.
  EXPECT_EQ(LOD_data_free(&m.info), 0);
}

TEST(DecimationMesh, DeletingAFaceMovesTheLastIntoItsSlot)
{
  std::unique_ptr<TestMesh> m = make_strip(10);
  ASSERT_EQ(LOD_mesh_load(&m->info), 1);
  LOD_Mesh &mesh = m->mesh();
  // Copied and not referenced, because the deletion removes slot 9. The edges are looked up
  // beforehand for the same reason.
  const LOD_MeshFace last = mesh.faces()[9];
  const std::array<LOD_Index, 3> last_edges = mesh.face_edges(9);
  mesh.delete_face(3, &m->decimator().writer());
  ASSERT_EQ(mesh.faces().size(), 9u);
  EXPECT_EQ(m->info.triangle_total, 9);
  EXPECT_EQ(mesh.faces()[3].vertices(), last.vertices());
  /* The strip's last triangle is (10, 9, 11). */
  EXPECT_EQ(m->triangles[9], 10);
  EXPECT_EQ(m->triangles[10], 9);
  EXPECT_EQ(m->triangles[11], 11);
  // The edge indices are still valid, since deleting a face moves no edges.
  for (LOD_Index e : last_edges) {
    const LOD_MeshEdge &edge = mesh.edges()[e];
    EXPECT_TRUE(edge.face0 == 3 || edge.face1 == 3) << e;
    EXPECT_TRUE(edge.face0 != 9 && edge.face1 != 9) << e;
  }
}

TEST(DecimationMesh, ElementOperationsRaiseOnMissingElements)
{
  // These elements stand alone without a mesh, so the indices are free to name things that do not
  // exist.
  LOD_MeshEdge edge;
  edge.end0 = 1;
  // Index 2 with tag 7 packed above it; v1 and tag must each return only their own part.
  edge.end1 = 2 | (7u << 24);
  edge.face0 = 4;
  EXPECT_EQ(edge.v1(), 2u);
  EXPECT_EQ(edge.tag(), 7);
  // face1 was never set, so the face across from 4 is the empty index.
  EXPECT_EQ(edge.other_face(4), LOD_INDEX_NONE);
  auto code_of = [](auto &&call) {
    try {
      call();
    } catch (const LOD_MeshException &ex) {
      return ex.code();
    }
    // No exception gives -1, and an exception of another type escapes and fails the test.
    return -1;
  };
  EXPECT_EQ(code_of([&] { edge.other_face(5); }), LOD_MeshException::e_search_error);
  EXPECT_EQ(code_of([&] { edge.replace_face(5, 6); }), LOD_MeshException::e_search_error);
  EXPECT_EQ(code_of([&] { edge.replace_vertex(3, 4); }), LOD_MeshException::e_search_error);
  // Works on a temporary copy, because replace_vertex writes the new end before it throws and
  // would leave the edge as (2, 2) for the checks below.
  EXPECT_EQ(code_of([&] { LOD_MeshEdge(edge).replace_vertex(1, 2); }),
            LOD_MeshException::e_non_manifold);
  edge.replace_vertex(2, 5);
  EXPECT_EQ(edge.v1(), 5u);
  EXPECT_EQ(edge.tag(), 7) << "the tag survives a replacement";

  LOD_MeshFace face;
  face.corner0 = 0;
  face.corner1 = 1;
  face.corner2 = 2;
  EXPECT_EQ(code_of([&] { face.replace_vertex(3, 4); }), LOD_MeshException::e_search_error);
  // Corners become (0, 1, 1), which a face accepts where an edge would throw.
  face.replace_vertex(2, 1);
  EXPECT_TRUE(face.degenerate());

  LOD_MeshVertex vertex;
  vertex.edges = {3, 8, 5};
  EXPECT_EQ(code_of([&] { vertex.replace_edge(4, 1); }), LOD_MeshException::e_search_error);
  EXPECT_TRUE(vertex.remove_edge(3));
  EXPECT_EQ(vertex.edges, (LOD_IndexList{5, 8}));
  EXPECT_FALSE(vertex.remove_edge(3));
}

TEST(DecimationMesh, SetOperationsKeepFirstAppearanceAndClearTags)
{
  std::unique_ptr<TestMesh> m = make_strip(4);
  ASSERT_EQ(LOD_mesh_load(&m->info), 1);
  LOD_Mesh &mesh = m->mesh();
  const LOD_IndexList a = {4, 1, 3}, b = {3, 0, 4, 2};
  LOD_IndexList out;
  // The shared entries 4 and 3 keep their places from a, and only 0 and 2 are added from b.
  mesh.union_edges({&a, &b}, out);
  EXPECT_EQ(out, (LOD_IndexList{4, 1, 3, 0, 2}));
  mesh.difference_edges(b, a, out);
  EXPECT_EQ(out, (LOD_IndexList{0, 2}));
  // A leftover tag would make the next set operation skip that edge, so all of them must read
  // zero.
  for (const LOD_MeshEdge &edge : mesh.edges()) {
    EXPECT_EQ(edge.tag(), 0);
  }
  mesh.vertex_faces({2, 3}, out);
  // Vertex 2 lies in triangles 0, 1 and 2; vertex 3 repeats 1 and 2 and adds only 3.
  EXPECT_EQ(out, (LOD_IndexList{0, 1, 2, 3}));
  for (const LOD_MeshFace &face : mesh.faces()) {
    EXPECT_EQ(face.tag(), 0);
  }
}

TEST(DecimationNormals, FaceNormalsAndTheirZeroAreaFallback)
{
  // The second triangle has its three corners on the x axis, so its cross product is zero and
  // cannot be normalised.
  TestMesh m({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}, {3, 0, 0}}, {{0, 1, 2}, {0, 3, 4}});
  ASSERT_EQ(LOD_mesh_load(&m.info), 1);
  const MT_Vector3 up = LOD_FaceNormals::face_normal(m.mesh(), 0);
  EXPECT_DOUBLE_EQ(up[2], 1.0);
  const MT_Vector3 flat = LOD_FaceNormals::face_normal(m.mesh(), 1);
  // The fallback is the fixed vector (1, 0, 0), so it is compared exactly.
  EXPECT_EQ(flat[0], 1.0);
  EXPECT_EQ(flat[1], 0.0);
  EXPECT_EQ(flat[2], 0.0);
}

} // namespace
