#include "BOP_Interface.h"
#include "boolop_test_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<CSG_VertexElement> square = {
    {{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}, {{5, 5, 5}}};

std::vector<BOP_Index> corners(const BOP_Face *f)
{
  std::vector<BOP_Index> out;
  for (unsigned int k = 0; k < f->size(); k++) {
    out.push_back(f->getVertex(k));
  }
  return out;
}

}  // namespace

/* The first diagonal unless a triangle of it would face against the quad (the cross of its
 * diagonals), as where the quad is concave at corner 1 or 3; a quad only warped keeps it. */
TEST(BOPInterface, QuadInputBecomesTwoTrianglesOnADiagonalInsideIt)
{
  struct Case {
    const char *name;
    float corners[4][3];
    bool invert;
    std::vector<BOP_Index> first, second;
  };
  const Case cases[] = {
      {"convex", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false, {0, 2, 3}, {0, 1, 2}},
      {"convex, inverted",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
       true,
       {2, 0, 3},
       {2, 1, 0}},
      {"concave at 1",
       {{0, 0, 0}, {0.5f, 0.6f, 0}, {1, 1, 0}, {0, 1, 0}},
       false,
       {0, 1, 3},
       {1, 2, 3}},
      {"concave at 1, inverted",
       {{0, 0, 0}, {0.5f, 0.6f, 0}, {1, 1, 0}, {0, 1, 0}},
       true,
       {3, 1, 0},
       {3, 2, 1}},
      {"concave at 3",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.6f, 0.5f, 0}},
       false,
       {0, 1, 3},
       {1, 2, 3}},
      {"concave at 0",
       {{0.6f, 0.6f, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
       false,
       {0, 2, 3},
       {0, 1, 2}},
      /* its two first triangles meet at more than a right angle, yet both face its way */
      {"thin and warped across its first diagonal",
       {{1, 1, 0.25f}, {1, 0.625f, -0.05f}, {-1, -1, 0.25f}, {-1, -0.625f, -0.05f}},
       false,
       {0, 2, 3},
       {0, 1, 2}},
  };
  for (const Case &c : cases) {
    std::vector<CSG_VertexElement> v;
    for (const auto &p : c.corners) {
      v.push_back({{p[0], p[1], p[2]}});
    }
    Input in(v, {{{0, 1, 2, 3}, 4, 9}});
    BOP_Mesh mesh;
    BOP_Faces faces;
    BOP_loadInput(mesh, faces, in.fit, in.vit, c.invert);
    ASSERT_EQ(faces.size(), 2u) << c.name;
    EXPECT_EQ(corners(faces[0]), c.first) << c.name;
    EXPECT_EQ(corners(faces[1]), c.second) << c.name;
    const MT_Point3 p0(c.corners[0][0], c.corners[0][1], c.corners[0][2]),
        p1(c.corners[1][0], c.corners[1][1], c.corners[1][2]),
        p2(c.corners[2][0], c.corners[2][1], c.corners[2][2]),
        p3(c.corners[3][0], c.corners[3][1], c.corners[3][2]);
    const MT_Vector3 facing = (p2 - p0).cross(p3 - p1) * (c.invert ? -1.0 : 1.0);
    for (const BOP_Face *f : faces) {
      EXPECT_EQ(f->getSourceFace(), 9) << c.name;
      EXPECT_GT(f->getPlane().normal().dot(facing), 0.0) << c.name;
    }
  }
}

TEST(BOPInterface, SecondInputIsOffsetByTheFirstsVertices)
{
  Input a(square, {{{0, 1, 2, 0}, 3, 0}});
  Input b(square, {{{0, 1, 2, 0}, 3, 1}});
  BOP_Mesh mesh;
  BOP_Faces fa, fb;
  BOP_loadInput(mesh, fa, a.fit, a.vit, false);
  BOP_loadInput(mesh, fb, b.fit, b.vit, true);
  EXPECT_EQ(mesh.vertexCount(), 10u);
  EXPECT_EQ(corners(fb[0]), (std::vector<BOP_Index>{7, 6, 5}));
}

TEST(BOPInterface, ExportKeepsLiveFacesAndNumbersVerticesByFirstUse)
{
  /* face 1 repeats a corner and never reaches the result; vertex 4 is unused */
  Input in(square, {{{2, 3, 0, 0}, 3, 0}, {{1, 1, 2, 0}, 3, 1}, {{0, 1, 2, 0}, 3, 2}});
  BOP_Mesh mesh;
  BOP_Faces faces;
  BOP_loadInput(mesh, faces, in.fit, in.vit, false);
  mesh.addFace(new BOP_Face4(0, 1, 2, 3, BOP_Plane(0, 0, 1, 0), 7));
  const auto plain = BOP_exportResult(mesh, false);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->faces.size(), 3u);
  EXPECT_EQ(plain->faces[0].vertex_index, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(plain->faces[1].vertex_index, (std::vector<uint32_t>{2, 3, 0}));
  EXPECT_EQ(plain->faces[1].source_face, 2);
  EXPECT_EQ(plain->faces[2].vertex_index, (std::vector<uint32_t>{2, 3, 0, 1}));
  ASSERT_EQ(plain->vertices.size(), 4u);
  EXPECT_EQ(plain->vertices[0].point[0], 1.0); /* mesh vertex 2 came first */
  EXPECT_EQ(plain->vertices[0].point[1], 1.0);
}

TEST(BOPInterface, ExportWithInvertReversesCorners)
{
  BOP_Mesh mesh;
  for (int i = 0; i < 4; i++) {
    mesh.addVertex(MT_Point3(i, i * i, 0));
  }
  const BOP_Plane plane(0, 0, 1, 0);
  mesh.addFace(new BOP_Face3(0, 1, 2, plane, 0));
  mesh.addFace(new BOP_Face4(0, 1, 2, 3, plane, 1));
  const auto out = BOP_exportResult(mesh, true);
  ASSERT_NE(out, nullptr);
  /* written (c, b, a) and (c, b, a, d); the plane stays as given */
  EXPECT_EQ(out->faces[0].vertex_index, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(out->vertices[0].point[0], 2.0);
  EXPECT_EQ(out->faces[1].vertex_index, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(out->vertices[3].point[0], 3.0);
  EXPECT_EQ(out->faces[1].plane.c, 1.0);
  EXPECT_EQ(mesh.getFace(1)->getVertex(0), 2u);
  EXPECT_EQ(mesh.getFace(1)->getVertex(3), 3u);

  BOP_Mesh empty;
  const auto none = BOP_exportResult(empty, false);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->faces.empty());
  EXPECT_TRUE(none->vertices.empty());
}

/* Corners at one place are one corner (as -0 and 0 are): a face through two of them has no
 * area and goes, a quad through two keeps its other three. Kept apart, the sides around such
 * a face were met by neither copy once one copy's face was kept and the other's not. */
TEST(BOPInterface, CornersAtOnePlaceAreOne)
{
  const std::vector<CSG_VertexElement> v = {
      {{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{-0.0f, 0, 0}}};
  Input in(v, {{{0, 1, 3, 0}, 3, 0}, {{0, 1, 2, 0}, 3, 1}, {{1, 2, 4, 3}, 4, 2},
               {{2, 4, 5, 0}, 3, 3}});
  BOP_Mesh mesh;
  BOP_Faces faces;
  ASSERT_TRUE(BOP_loadInput(mesh, faces, in.fit, in.vit, false));
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(corners(faces[0]), (std::vector<BOP_Index>{0, 1, 2}));
  EXPECT_EQ(corners(faces[1]), (std::vector<BOP_Index>{1, 2, 4}));
  EXPECT_EQ(faces[1]->getSourceFace(), 2);
  EXPECT_EQ(corners(faces[2]), (std::vector<BOP_Index>{2, 4, 0}));
}
