/*
 * Checks edit-mesh normals, face queries, UV vertex maps and solidify against values worked out by
 * hand on tiny meshes. Apart from the convexity table, the tests fill an EditMeshRecords, call the
 * function under test on its em member and read the results back through the verts and faces
 * vectors. Faces name their corners by position in the order of vert() calls, so vertices have to
 * be added first, and adding one in the middle renumbers those after it. grid() and fold() build
 * shapes shared by several tests, while UvMapTest prepares two triangles with a UV layer.
 */
#include "EM_editmesh.h"

#include "editmesh_records_fixture.h"

#include "QKE_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Failures are reported at the lines of this helper, not at the caller, so calls that are hard to
// tell apart need a SCOPED_TRACE. The tolerance is absolute and applies to each component.
static void expect_v3_near(const float v[3], float x, float y, float z, float eps = 1e-6f)
{
  EXPECT_NEAR(v[0], x, eps);
  EXPECT_NEAR(v[1], y, eps);
  EXPECT_NEAR(v[2], z, eps);
}

/* A flat grid of n x n quads in z = 0, counter-clockwise seen from +z. */
static void grid(EditMeshRecords &m, int n)
{
  for (int y = 0; y <= n; y++) {
    for (int x = 0; x <= n; x++) {
      m.vert(float(x), float(y), 0.0f);
    }
  }
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      // A row holds n + 1 vertices, so a is the quad's lower left corner and a + n + 1 the one
      // above it. With n = 2, x = 1 and y = 1, a is 4 and the face is (4, 5, 8, 7).
      const int a = y * (n + 1) + x;
      m.face(a, a + 1, a + n + 2, a + n + 1);
    }
  }
}

/* Two unit quads folded 90 degrees along the y axis: one in z = 0 (x from 0 to 1) facing +z,
 * one in x = 0 (z from 0 to 1) facing +x. Vertices 0 and 1 lie on the fold. */
static void fold(EditMeshRecords &m)
{
  m.vert(0, 0, 0);
  m.vert(0, 1, 0);
  m.vert(1, 0, 0);
  m.vert(1, 1, 0);
  m.vert(0, 0, 1);
  m.vert(0, 1, 1);
  // Corner order decides the facing: going along +x and then +y gives +z, and +y then +z gives +x.
  // The shared edge runs from 1 to 0 here and from 0 to 1 in the second quad, so the two windings
  // agree.
  m.face(0, 2, 3, 1);
  m.face(0, 1, 5, 4);
}

TEST(EditMeshNormals, LooseVerticesPointAwayFromTheOrigin)
{
  EditMeshRecords m;
  // The length is 5, which gives (0, 0.6, 0.8). The vertex at the origin has no direction and must
  // keep a zero normal; a NaN from dividing by its length would fail the check.
  m.vert(0.0f, 3.0f, 4.0f);
  m.vert(0.0f, 0.0f, 0.0f);
  EM_normals_recompute(&m.em);
  expect_v3_near(m.verts[0]->no, 0.0f, 0.6f, 0.8f);
  expect_v3_near(m.verts[1]->no, 0.0f, 0.0f, 0.0f);
}

TEST(EditMeshNormals, FacesGetNormalAndCentreAndVerticesTheirSum)
{
  EditMeshRecords m;
  fold(m);
  // These become vertices 6 to 8, since fold() made 0 to 5. A triangle's centre must average three
  // corners, not four: (5 + 6 + 5) / 3 = 16 / 3 in x and y.
  m.vert(5, 5, 5);
  m.vert(6, 5, 5);
  m.vert(5, 6, 5);
  EditMeshFace *tri = m.face(6, 7, 8);
  EM_normals_recompute(&m.em);

  expect_v3_near(m.faces[0]->n, 0, 0, 1);
  expect_v3_near(m.faces[0]->cent, 0.5f, 0.5f, 0);
  expect_v3_near(m.faces[1]->n, 1, 0, 0);
  expect_v3_near(tri->n, 0, 0, 1);
  expect_v3_near(tri->cent, 16.0f / 3.0f, 16.0f / 3.0f, 5);
  // Vertex 0 lies on both quads: (0, 0, 1) + (1, 0, 0) has length sqrt(2), leaving sqrt(1/2) in x
  // and z. Vertices 3 and 5 touch one quad each and take its normal.
  const float h = std::sqrt(0.5f);
  expect_v3_near(m.verts[0]->no, h, 0, h);
  expect_v3_near(m.verts[3]->no, 0, 0, 1);
  expect_v3_near(m.verts[5]->no, 1, 0, 0);
}

TEST(EditMeshFaceQueries, FaceExistsMatchesCornersInAnyOrderOfTheSameCount)
{
  EditMeshRecords m;
  for (int i = 0; i < 5; i++) {
    // No three points of the parabola y = x * x are collinear, so neither face is degenerate.
    // Vertex 4 stays out of both faces and serves as the foreign corner.
    m.vert(float(i), float(i * i), 0);
  }
  EditMeshFace *quad = m.face(0, 1, 2, 3);
  EditMeshFace *tri = m.face(2, 0, 1);
  std::vector<EditMeshVert *> &v = m.verts;
  struct Case {
    const char *name;
    // A null d makes it a triangle query.
    EditMeshVert *a, *b, *c, *d;
    EditMeshFace *expected;
  };
  const Case cases[] = {
      {"three corners find the triangle, not the quad holding them", v[0], v[1], v[2], nullptr,
       tri},
      {"four corners in another order find the quad", v[3], v[2], v[1], v[0], quad},
      {"a triangle query with a foreign corner", v[0], v[1], v[4], nullptr, nullptr},
      {"a quad query with a foreign corner", v[0], v[1], v[2], v[4], nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EM_face_exists(&m.em, c.a, c.b, c.c, c.d), c.expected);
  }
}

TEST(EditMeshFaceQueries, QuadConvexityInTheDominantPlane)
{
  // Each quad lies in an axis plane, and projecting it along the wrong axis would flatten it to a
  // line. The bow-ties swap the square's second and third corners so that two sides cross. The
  // dart's corner (0.5, 0.5) falls on the origin's side of the line x + y = 2 through its
  // neighbours, which makes it reflex.
  struct Case {
    const char *name;
    float v[4][3];
    int convex;
  };
  const Case cases[] = {
      {"square in z = 0", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1},
      {"bow-tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, 0},
      {"dart with a reflex corner", {{0, 0, 0}, {2, 0, 0}, {0.5f, 0.5f, 0}, {0, 2, 0}}, 0},
      {"square in x = 0", {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, 1},
      {"square in y = 0", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, 1},
      {"bow-tie in y = 0", {{0, 0, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EM_quad_is_convex(c.v[0], c.v[1], c.v[2], c.v[3]), c.convex);
  }
}

TEST(EditMeshFaceQueries, AreaAndPerimeter)
{
  EditMeshRecords m;
  m.vert(0, 0, 0);
  m.vert(2, 0, 0);
  m.vert(2, 3, 0);
  m.vert(0, 3, 0);
  m.vert(3, 0, 5);
  m.vert(3, 4, 5);
  m.vert(0, 0, 5);
  EditMeshFace *quad = m.face(0, 1, 2, 3);
  EditMeshFace *tri = m.face(4, 5, 6);
  EXPECT_FLOAT_EQ(EM_face_area(quad), 6.0f);
  EXPECT_FLOAT_EQ(EM_face_perimeter(quad), 10.0f);
  // The right angle is at vertex 4 with legs 4 and 3, so the area is 4 * 3 / 2 = 6 and the
  // perimeter 3 + 4 + 5 = 12.
  EXPECT_FLOAT_EQ(EM_face_area(tri), 6.0f);
  EXPECT_FLOAT_EQ(EM_face_perimeter(tri), 12.0f);
}

/* Groups of a vertex's map entries as (face, corner) lists, split at separate entries. */
static std::vector<std::vector<std::pair<int, int>>> groups_of(UvVertMap *vmap, int v)
{
  std::vector<std::vector<std::pair<int, int>>> groups;
  for (UvMapVert *e = EM_uv_vert_map_get(vmap, v); e; e = e->next) {
    if (e->separate) {
      groups.emplace_back();
    }
    EXPECT_FALSE(groups.empty()) << "a vertex's first entry starts a group";
    // EXPECT_FALSE lets the function continue after a failure, and back() on an empty vector is
    // undefined, hence the second check.
    if (!groups.empty()) {
      groups.back().emplace_back(e->face, e->corner);
    }
  }
  return groups;
}

using Groups = std::vector<std::vector<std::pair<int, int>>>;

/* Two triangles (0, 1, 2) and (2, 1, 3) sharing the edge 1-2. */
struct UvMapTest : testing::Test {
  EditMeshRecords m;
  void SetUp() override
  {
    m.uv_layer_add();
    m.vert(0, 0, 0);
    m.vert(1, 0, 0);
    m.vert(0, 1, 0);
    m.vert(1, 1, 0);
    m.face(0, 1, 2);
    m.face(2, 1, 3);
  }
};

TEST_F(UvMapTest, CornersGroupByUvWithinTheLimits)
{
  /* Vertex 1 is corner 1 of both faces with equal UVs; vertex 2 (corners 2 and 0) sits on a
   * seam. */
  m.uvs_set(m.faces[0], {{{0, 0}, {1, 0}, {0, 1}, {0, 0}}});
  // Corner 0 of this face is vertex 2, whose UV (5, 5) differs from the (0, 1) it has in the first
  // face. The fourth UV belongs to no corner of a triangle.
  m.uvs_set(m.faces[1], {{{5, 5}, {1, 0}, {6, 6}, {0, 0}}});
  struct Case {
    const char *name;
    float limit[2];
    Groups vert1, vert2;
  };
  // A difference must be below the limit, not equal to it, which is why limits of 0 separate
  // identical UVs. Across the seam the differences are 5 and 4, both under 10.
  const Case cases[] = {
      {"equal UVs join, a seam splits", {0.001f, 0.001f}, {{{0, 1}, {1, 1}}}, {{{0, 2}}, {{1, 0}}}},
      {"limits 0 split even equal UVs", {0.0f, 0.0f}, {{{0, 1}}, {{1, 1}}}, {{{0, 2}}, {{1, 0}}}},
      {"wide limits join across the seam", {10.0f, 10.0f}, {{{0, 1}, {1, 1}}}, {{{0, 2}, {1, 0}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    UvVertMap *vmap = EM_uv_vert_map_build(&m.em, 0, 1, c.limit);
    ASSERT_NE(vmap, nullptr);
    EXPECT_EQ(groups_of(vmap, 1), c.vert1);
    EXPECT_EQ(groups_of(vmap, 2), c.vert2);
    EXPECT_EQ(groups_of(vmap, 0), (Groups{{{0, 0}}}));
    EXPECT_EQ(groups_of(vmap, 3), (Groups{{{1, 2}}}));
    EM_uv_vert_map_free(vmap);
  }
  EXPECT_EQ(EM_face_at_index(0), nullptr) << "the face index array built for the map is gone";
}

TEST_F(UvMapTest, SelectedOnlyTakesVisibleSelectedFaces)
{
  const float limit[2] = {0.001f, 0.001f};
  // With 1 as the second argument, having no face to take gives null rather than an empty map.
  EXPECT_EQ(EM_uv_vert_map_build(&m.em, 1, 0, limit), nullptr) << "nothing selected";
  m.faces[0]->select = EM_SELECT;
  m.faces[1]->select = EM_SELECT;
  m.faces[1]->hide = 1;
  UvVertMap *vmap = EM_uv_vert_map_build(&m.em, 1, 0, limit);
  ASSERT_NE(vmap, nullptr);
  EXPECT_EQ(groups_of(vmap, 1), (Groups{{{0, 1}}}));
  // Vertex 3 is used only by the hidden face, so it has no entries even though that face is
  // selected.
  EXPECT_EQ(EM_uv_vert_map_get(vmap, 3), nullptr);
  EM_uv_vert_map_free(vmap);
  EM_uv_vert_map_free(nullptr);
}

TEST(EditMeshUvMap, NoMapWithoutAUvLayer)
{
  EditMeshRecords m;
  m.vert(0, 0, 0);
  m.vert(1, 0, 0);
  m.vert(0, 1, 0);
  m.face(0, 1, 2);
  const float limit[2] = {1, 1};
  // The second argument is 0, so the unselected face would qualify; the missing layer alone
  // accounts for the null.
  EXPECT_EQ(EM_uv_vert_map_build(&m.em, 0, 1, limit), nullptr);
}

TEST(EditMeshAngleWeightedNormals, FlatGridVerticesTakeTheFaceNormal)
{
  EditMeshRecords m;
  grid(m, 2);
  EM_vertex_normals_angle_weighted(&m.em);
  for (EditMeshVert *eve : m.verts) {
    expect_v3_near(eve->no, 0, 0, 1);
  }
  // Rows have three vertices here, so the centre (1, 1) is 1 * 3 + 1 = 4, the one vertex without a
  // border edge.
  EXPECT_LT(m.verts[4]->tmp.l, 0) << "the centre vertex, with only flat edges, remembers a face";
  EXPECT_EQ(EM_vert_at_index(0), nullptr) << "index arrays released";
}

TEST(EditMeshAngleWeightedNormals, AFoldWeighsItsEdgeByTheAngle)
{
  EditMeshRecords m;
  fold(m);
  EM_vertex_normals_angle_weighted(&m.em);
  /* On the fold: the folded edge (angle pi/2, along the bisector) and two border edges of one
   * face each (pi/2 each) sum to (1 + sqrt(1/2), 0, 1 + sqrt(1/2)) before normalising. */
  const float h = std::sqrt(0.5f);
  expect_v3_near(m.verts[0]->no, h, 0, h);
  // Vertices 2 and 4 belong to one quad each, so whatever the angle weights, normalising leaves
  // that quad's normal.
  expect_v3_near(m.verts[2]->no, 0, 0, 1);
  expect_v3_near(m.verts[4]->no, 1, 0, 0);
}

TEST(EditMeshSolidify, FlatQuadMovesExactlyTheThickness)
{
  EditMeshRecords m;
  m.vert(0, 0, 0);
  m.vert(1, 0, 0);
  m.vert(1, 1, 0);
  m.vert(0, 1, 0);
  m.vert(5, 5, 5);
  m.face(0, 1, 2, 3)->select = EM_SELECT;
  EM_solidify(&m.em, 0.1f);
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    // Compared without tolerance: on a flat quad the move must not pick up any rounding.
    EXPECT_EQ(m.verts[i]->co[2], 0.1f);
  }
  expect_v3_near(m.verts[0]->co, 0, 0, 0.1f);
  expect_v3_near(m.verts[2]->co, 1, 1, 0.1f);
  {
    SCOPED_TRACE("a vertex of no selected face stays");
    expect_v3_near(m.verts[4]->co, 5, 5, 5);
  }
}

TEST(EditMeshSolidify, FoldKeepsTheThicknessFromEachFace)
{
  EditMeshRecords m;
  fold(m);
  m.faces[0]->select = EM_SELECT;
  m.faces[1]->select = EM_SELECT;
  EM_solidify(&m.em, 0.1f);
  /* The fold vertex moves along the bisector by 0.1 / cos(45 degrees): 0.1 off both planes. */
  expect_v3_near(m.verts[0]->co, 0.1f, 0, 0.1f);
  // The step is 0.1 * 1.41421 = 0.14142, and a bisector component of 0.70711 turns it back into
  // 0.1 along x and z.
  expect_v3_near(m.verts[1]->co, 0.1f, 1, 0.1f);
  expect_v3_near(m.verts[3]->co, 1, 1, 0.1f);
  expect_v3_near(m.verts[5]->co, 0.1f, 1, 1);
}

TEST(EditMeshSolidify, OnlySelectedFacesCount)
{
  EditMeshRecords m;
  fold(m);
  m.faces[0]->select = EM_SELECT;
  // Vertex normals still take in the unselected quad, so vertex 0 moves in x as well. Selection
  // limits which corners add to the thickness factor, not which faces shape the normal.
  EM_solidify(&m.em, 0.1f);
  /* The fold vertex gets only the flat face's corner: its factor 1 / cos 45 along the bisector. */
  expect_v3_near(m.verts[0]->co, 0.1f, 0, 0.1f);
  expect_v3_near(m.verts[2]->co, 1, 0, 0.1f);
  {
    SCOPED_TRACE("only on the unselected face");
    expect_v3_near(m.verts[4]->co, 0, 0, 1);
  }
}
