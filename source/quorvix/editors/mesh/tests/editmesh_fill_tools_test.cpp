/* Fill, beautify, quads to triangles and back, edge flip and rotate on small flat meshes. */

#include "editmesh_test_fixture.h"

#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

// Copies the list into a vector in list order. The tests below index the result and read v[0] to
// v[3] as the corners in the order they were created, so they depend on new vertices being
// appended.
template <typename T> std::vector<T *> elements(const ListBase &list)
{
  std::vector<T *> out;
  for (T *e = static_cast<T *>(list.first); e; e = e->next) {
    out.push_back(e);
  }
  return out;
}

// Selects by way of the faces, so loose edges and vertices are not touched.
void select_all(EditMesh *em)
{
  for (EditMeshFace *efa : elements<EditMeshFace>(em->faces)) {
    EM_face_select_flag_set(efa, 1);
  }
}

bool has_edge(EditMesh *em, EditMeshVert *a, EditMeshVert *b)
{
  return EM_edge_lookup(em, a, b) != nullptr;
}

// A check on retriangulation: swapping a diagonal inside a convex outline keeps the sum, while
// overlapping or missing triangles change it.
float total_area(EditMesh *em)
{
  float area = 0.0f;
  for (EditMeshFace *efa : elements<EditMeshFace>(em->faces)) {
    area += EM_face_area(efa);
  }
  return area;
}

/* The corners of a quad in the z = 0 plane, counter-clockwise. */
struct Quad {
  EditMeshVert *v[4];
};

Quad quad_verts(EditMeshFixture &fx, const float co[4][2])
{
  Quad q;
  for (int i = 0; i < 4; i++) {
    q.v[i] = fx.vert(co[i][0], co[i][1], 0.0f);
  }
  return q;
}

TEST(QuadsToTris, SplitsAlongTheShorterDiagonalAndSquaresAlongC1C3)
{
  // `along_13` says whether the new edge joins corners 1 and 3, which are q.v[0] and q.v[2] here,
  // or corners 2 and 4.
  struct Case {
    float co[4][2];
    bool along_13;
  };
  // The square and the rectangle have diagonals of equal length, and a tie goes to c1-c3. In the
  // third row c1-c3 is 4 long and c2-c4 is 2, so the split follows c2-c4; the last row has the
  // lengths the other way round.
  const Case cases[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
      {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, true},
      {{{-2, 0}, {0, -1}, {2, 0}, {0, 1}}, false}, /* c2-c4 is the shorter diagonal */
      {{{1, 0}, {0, 2}, {-1, 0}, {0, -2}}, true},  /* c1-c3 shorter */
  };
  for (const Case &c : cases) {
    EditMeshFixture fx;
    Quad q = quad_verts(fx, c.co);
    EditMeshFace *efa = EM_face_create(fx.em, q.v[0], q.v[1], q.v[2], q.v[3], nullptr, nullptr);
    // A material other than the default 0, so that the check below shows both triangles inheriting
    // it.
    efa->mat_nr = 2;
    select_all(fx.em);
    EM_quads_to_tris(fx.em);
    ASSERT_EQ(fx.em->totface, 2);
    EXPECT_EQ(has_edge(fx.em, q.v[0], q.v[2]), c.along_13);
    EXPECT_EQ(has_edge(fx.em, q.v[1], q.v[3]), !c.along_13);
    for (EditMeshFace *tri : elements<EditMeshFace>(fx.em->faces)) {
      EXPECT_EQ(tri->v4, nullptr);
      EXPECT_TRUE(tri->select & EM_SELECT);
      EXPECT_EQ(tri->mat_nr, 2);
      EXPECT_GT(tri->n[2], 0.99f) << "winding kept";
    }
  }
}

TEST(QuadsToTris, LeavesUnselectedQuads)
{
  EditMeshFixture fx;
  fx.quad(0);
  EM_face_select_flag_set(fx.quad(2), 1);
  EM_quads_to_tris(fx.em);
  // One untouched quad plus the two triangles of the selected one.
  EXPECT_EQ(fx.em->totface, 3);
}

/* Two triangles over the quad (a, b, c, d) split along a-c. */
std::vector<EditMeshFace *> split_square(EditMeshFixture &fx, const float co[4][2], bool along_ac)
{
  // With `along_ac` false the split runs along b-d instead. Both splits keep the quad's direction,
  // so the two triangles run along their common edge in opposite directions and face the same way.
  Quad q = quad_verts(fx, co);
  EditMeshVert **v = q.v;
  if (along_ac) {
    return {EM_face_create(fx.em, v[0], v[1], v[2], nullptr, nullptr, nullptr),
            EM_face_create(fx.em, v[0], v[2], v[3], nullptr, nullptr, nullptr)};
  }
  return {EM_face_create(fx.em, v[0], v[1], v[3], nullptr, nullptr, nullptr),
          EM_face_create(fx.em, v[1], v[2], v[3], nullptr, nullptr, nullptr)};
}

TEST(TrisToQuads, TwoCoplanarRightTrianglesJoin)
{
  const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EditMeshFixture fx;
  split_square(fx, square, true);
  // The crease goes on all five edges, diagonal included, before joining. The four outer edges
  // must still carry it afterwards, whether they were kept or made again for the quad.
  for (EditMeshEdge *eed : elements<EditMeshEdge>(fx.em->edges)) {
    eed->crease = 0.25f;
  }
  select_all(fx.em);
  EM_tris_to_quads(fx.em);
  ASSERT_EQ(fx.em->totface, 1);
  EditMeshFace *quad = static_cast<EditMeshFace *>(fx.em->faces.first);
  EXPECT_NE(quad->v4, nullptr);
  EXPECT_TRUE(quad->select & EM_SELECT);
  EXPECT_GT(quad->n[2], 0.99f);
  EXPECT_EQ(fx.em->totedge, 4) << "the diagonal is gone";
  for (EditMeshEdge *eed : elements<EditMeshEdge>(fx.em->edges)) {
    EXPECT_FLOAT_EQ(eed->crease, 0.25f) << "creases kept";
  }
}

TEST(TrisToQuads, AStripJoinsBestPairsAndUsesNoTriangleTwice)
{
  /* A 3x1 strip of unit squares, each split along its rising diagonal: five pairs share an
   * edge, the three square pairs are the best. */
  EditMeshFixture fx;
  EditMeshVert *bottom[4], *top[4];
  for (int i = 0; i < 4; i++) {
    bottom[i] = fx.vert(float(i), 0, 0);
    top[i] = fx.vert(float(i), 1, 0);
  }
  for (int i = 0; i < 3; i++) {
    EM_face_create(fx.em, bottom[i], bottom[i + 1], top[i + 1], nullptr, nullptr, nullptr);
    EM_face_create(fx.em, bottom[i], top[i + 1], top[i], nullptr, nullptr, nullptr);
  }
  for (EditMeshEdge *eed : elements<EditMeshEdge>(fx.em->edges)) {
    eed->crease = 0.5f;
  }
  select_all(fx.em);
  EM_tris_to_quads(fx.em);
  // The six triangles form a chain in which neighbours share a diagonal or an upright side. Three
  // faces are possible only by pairing across the three diagonals; a pair taken across an upright
  // side would strand two triangles and leave four faces.
  EXPECT_EQ(fx.em->totface, 3);
  for (EditMeshFace *efa : elements<EditMeshFace>(fx.em->faces)) {
    ASSERT_NE(efa->v4, nullptr);
    EXPECT_NEAR(EM_face_area(efa), 1.0f, 1e-5f) << "unit squares";
  }
  for (EditMeshEdge *eed : elements<EditMeshEdge>(fx.em->edges)) {
    EXPECT_FLOAT_EQ(eed->crease, 0.5f);
  }
}

TEST(TrisToQuads, APairOverAnExistingQuadStays)
{
  /* Both triangles of a split square and the square itself as a quad whose corners start
   * elsewhere: joining would make the quad twice. */
  const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EditMeshFixture fx;
  Quad q = quad_verts(fx, square);
  EM_face_create(fx.em, q.v[0], q.v[1], q.v[2], nullptr, nullptr, nullptr);
  EM_face_create(fx.em, q.v[0], q.v[2], q.v[3], nullptr, nullptr, nullptr);
  // Same four corners as the pair, but starting at the third. The duplicate must be recognised
  // whatever corner a face starts from.
  EM_face_create(fx.em, q.v[2], q.v[3], q.v[0], q.v[1], nullptr, nullptr);
  select_all(fx.em);
  EM_tris_to_quads(fx.em);
  // Nothing was joined: two triangles and the one existing quad remain.
  EXPECT_EQ(fx.em->totface, 3);
  int quads = 0;
  for (EditMeshFace *efa : elements<EditMeshFace>(fx.em->faces)) {
    quads += efa->v4 ? 1 : 0;
  }
  EXPECT_EQ(quads, 1);
}

TEST(JoinMeasure, RectanglesScoreZeroAndBendsScoreHigh)
{
  const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {2, 1, 0}, d[3] = {0, 1, 0};
  EXPECT_NEAR(EM_quad_join_measure(a, b, c, d, 0.8f), 0.0f, 1e-6f);
  // Moves the third corner within the plane, so the quad stays flat but loses its right angles.
  // `up` instead lifts that corner by 2 out of the plane, which has to score worse than the flat
  // distortion.
  const float kite[3] = {3, 2, 0};
  const float skew = EM_quad_join_measure(a, b, kite, d, 0.8f);
  EXPECT_GT(skew, 0.0f);
  EXPECT_LT(skew, 0.8f);
  const float up[3] = {2, 1, 2};
  EXPECT_GT(EM_quad_join_measure(a, b, up, d, 0.8f), skew) << "bent across a diagonal";
}

TEST(Beautify, FlatRhombusSwapsToItsShortDiagonal)
{
  // The a-c diagonal is 4 long and b-d is 1, so the start split gives two thin triangles. The area
  // is 4 * 1 / 2 = 2 and must be the same after the swap.
  const float rhombus[4][2] = {{0, 0}, {2, -0.5f}, {4, 0}, {2, 0.5f}};
  EditMeshFixture fx;
  fx.em->selectmode = SCE_SELECT_FACE;
  split_square(fx, rhombus, true);
  EditMeshVert *v[4];
  std::vector<EditMeshVert *> verts = elements<EditMeshVert>(fx.em->verts);
  // The corners are read back from the mesh's vertex list, so v[1]-v[3] is the short diagonal and
  // v[0]-v[2] the long one.
  std::copy(verts.begin(), verts.end(), v);
  select_all(fx.em);
  EM_beautify_fill(fx.em);
  EXPECT_EQ(fx.em->totface, 2);
  EXPECT_TRUE(has_edge(fx.em, v[1], v[3])) << "short diagonal";
  EXPECT_FALSE(has_edge(fx.em, v[0], v[2]));
  EXPECT_NEAR(total_area(fx.em), 2.0f, 1e-5f);
  for (EditMeshFace *efa : elements<EditMeshFace>(fx.em->faces)) {
    EXPECT_GT(efa->n[2], 0.99f);
    EXPECT_TRUE(efa->select & EM_SELECT);
  }
}

TEST(Beautify, RectangleAndDegeneratePairsStay)
{
  struct Case {
    float co[4][2];
  };
  // The rectangle's diagonals are equally long, so a swap gains nothing. In the second row all
  // four corners coincide, and lengths and areas of zero must not lead to a swap either.
  const Case cases[] = {
      {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}},
      {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, /* every side of zero length */
  };
  for (const Case &c : cases) {
    EditMeshFixture fx;
    fx.em->selectmode = SCE_SELECT_FACE;
    std::vector<EditMeshFace *> before = split_square(fx, c.co, true);
    select_all(fx.em);
    EM_beautify_fill(fx.em);
    // Compares the face pointers themselves, so replacing a face with an identical new one would
    // also fail.
    EXPECT_EQ(elements<EditMeshFace>(fx.em->faces), before);
  }
}

TEST(EdgeFlip, SwapsTheDiagonalOfAConvexPairOnly)
{
  struct Case {
    float co[4][2];
    bool flips;
  };
  // In the second row c = (2, 1) lies inside the triangle a, b, d. Flipping to b-d would give a
  // triangle of area 6 and one of area 2 wound backwards, in place of two of area 2, so the pair
  // must keep its diagonal.
  const Case cases[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
      {{{0, 0}, {4, 0}, {2, 1}, {2, 3}}, false}, /* concave at c */
  };
  for (const Case &c : cases) {
    EditMeshFixture fx;
    fx.em->selectmode = SCE_SELECT_FACE;
    split_square(fx, c.co, true);
    std::vector<EditMeshVert *> v = elements<EditMeshVert>(fx.em->verts);
    select_all(fx.em);
    EM_edge_flip(fx.em);
    EXPECT_EQ(fx.em->totface, 2);
    EXPECT_EQ(has_edge(fx.em, v[1], v[3]), c.flips);
    EXPECT_EQ(has_edge(fx.em, v[0], v[2]), !c.flips);
    // A positive z shows that the winding survived, both for the flipped pair and for the one left
    // alone.
    for (EditMeshFace *efa : elements<EditMeshFace>(fx.em->faces)) {
      EXPECT_GT(efa->n[2], 0.0f);
    }
  }
}

TEST(EdgesShareFace, OnlyDifferentEdgesOfOneFace)
{
  // Two quads that share no edge. Opposite sides of one quad count as sharing a face, but an edge
  // paired with itself does not, although it has a face.
  EditMeshFixture fx;
  EditMeshFace *a = fx.quad(0), *b = fx.quad(2);
  EXPECT_EQ(EM_edges_share_face(fx.em, a->e1, a->e3), 1);
  EXPECT_EQ(EM_edges_share_face(fx.em, a->e1, a->e1), 0);
  EXPECT_EQ(EM_edges_share_face(fx.em, a->e1, b->e1), 0);
}

/* Corner positions of each face, as sets, for comparing the shapes of a rotation's result. */
std::vector<std::vector<std::array<float, 2>>> face_shapes(EditMesh *em)
{
  // Sorting the corners of each face and then the faces makes the result independent of start
  // corner, winding and list order. Exact comparison of floats is sound here, as the tests only
  // move edges between existing vertices and compute no new positions.
  std::vector<std::vector<std::array<float, 2>>> shapes;
  for (EditMeshFace *efa : elements<EditMeshFace>(em->faces)) {
    std::vector<std::array<float, 2>> corners;
    for (EditMeshVert *v : {efa->v1, efa->v2, efa->v3, efa->v4}) {
      if (v) {
        corners.push_back({v->co[0], v->co[1]});
      }
    }
    std::sort(corners.begin(), corners.end());
    shapes.push_back(corners);
  }
  std::sort(shapes.begin(), shapes.end());
  return shapes;
}

TEST(EdgeRotate, TriangleAndQuadTurnOneCornerEachWay)
{
  /* A quad (0,0)-(1,0)-(1,1)-(0,1) beside the triangle (1,0)-(2,0.5)-(1,1): the shared edge
   * x = 1 turns to d-e one way and a-e the other. */
  const std::vector<std::vector<std::array<float, 2>>> either[2] = {
      {{{0, 0}, {0, 1}, {1, 0}, {2, 0.5f}}, {{0, 1}, {1, 1}, {2, 0.5f}}},
      {{{0, 0}, {0, 1}, {1, 1}, {2, 0.5f}}, {{0, 0}, {1, 0}, {2, 0.5f}}},
  };
  // The rows above are written in the sorted order that `face_shapes` produces; whole vectors are
  // compared, so an unsorted row could not match.
  std::vector<std::vector<std::vector<std::array<float, 2>>>> seen;
  for (int direction : {1, 2}) {
    // Each direction starts from a fresh mesh, since the rotation does away with the shared edge
    // b-c.
    EditMeshFixture fx;
    EditMeshVert *a = fx.vert(0, 0, 0), *b = fx.vert(1, 0, 0), *c = fx.vert(1, 1, 0),
                 *d = fx.vert(0, 1, 0), *e = fx.vert(2, 0.5f, 0);
    EM_face_create(fx.em, a, b, c, d, nullptr, nullptr);
    EM_face_create(fx.em, b, e, c, nullptr, nullptr, nullptr);
    EditMeshEdge *shared = EM_edge_lookup(fx.em, b, c);
    ReportList reports{};
    EM_edge_rotate(fx.em, &reports, shared, direction);
    EXPECT_EQ(fx.em->totface, 2);
    EXPECT_FALSE(has_edge(fx.em, b, c));
    // The quad has area 1 and the triangle 0.5. The outline is convex, so either rotation has to
    // cover the same 1.5.
    EXPECT_NEAR(total_area(fx.em), 1.5f, 1e-5f);
    int tris = 0;
    for (EditMeshFace *efa : elements<EditMeshFace>(fx.em->faces)) {
      tris += efa->v4 ? 0 : 1;
      EXPECT_GT(efa->n[2], 0.99f);
    }
    EXPECT_EQ(tris, 1) << "a triangle and a quad again";
    seen.push_back(face_shapes(fx.em));
    QKE_report_list_clear(&reports);
  }
  // Which direction gives which result is left open. The test asks only that each is one of the
  // two valid shapes and, below, that they are not the same one.
  for (const auto &shapes : seen) {
    EXPECT_TRUE(shapes == either[0] || shapes == either[1]);
  }
  EXPECT_NE(seen[0], seen[1]) << "the two directions differ";
}

TEST(EdgeRotate, TwoTrianglesTurnToTheOtherDiagonal)
{
  const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EditMeshFixture fx;
  split_square(fx, square, true);
  std::vector<EditMeshVert *> v = elements<EditMeshVert>(fx.em->verts);
  // A side of the outline, not the edge being turned. The faces around it change with the
  // rotation, and its hidden state must survive that.
  EditMeshEdge *hidden = EM_edge_lookup(fx.em, v[0], v[1]);
  hidden->hide = 1;
  v[0]->select = EM_SELECT;
  // A null report list is accepted, here and in the refusal test below.
  EM_edge_rotate(fx.em, nullptr, EM_edge_lookup(fx.em, v[0], v[2]), 1);
  EXPECT_TRUE(has_edge(fx.em, v[1], v[3]));
  EXPECT_FALSE(has_edge(fx.em, v[0], v[2]));
  // Looked up afresh rather than read through `hidden`, so the check holds whether the edge was
  // kept or made anew.
  EXPECT_EQ(EM_edge_lookup(fx.em, v[0], v[1])->hide, 1) << "hidden edges stay hidden";
  EXPECT_NEAR(total_area(fx.em), 1.0f, 1e-5f);
}

TEST(EdgeRotate, RefusesEdgesWithoutExactlyTwoFaces)
{
  EditMeshFixture fx;
  EditMeshFace *single = fx.quad(0);
  // An outer side of a lone quad has one face, so there is nothing to rotate between: the face and
  // its four edges must remain.
  EM_edge_rotate(fx.em, nullptr, single->e1, 1);
  EXPECT_EQ(fx.em->totface, 1);
  EXPECT_EQ(fx.em->totedge, 4);
}

TEST(Fill, ClosedRingBecomesSelectedTrianglesFacingAgainstTheFill)
{
  EditMeshFixture fx;
  // A 2 by 2 square with a triangle of area 1 on its left and right, so the area is 6. A ring of
  // six corners fills with 6 - 2 = 4 triangles.
  const float ring[6][2] = {{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}, {-1, 1}};
  std::vector<EditMeshVert *> v;
  for (const auto &co : ring) {
    v.push_back(fx.vert(co[0], co[1], 0));
  }
  for (size_t i = 0; i < v.size(); i++) {
    // The modulo joins the last vertex back to the first; without that edge the ring would be
    // open.
    EM_edge_select_flag_set(EM_edge_create(fx.em, v[i], v[(i + 1) % v.size()], nullptr), 1);
  }
  EM_fill(fx.em);
  EXPECT_EQ(fx.em->totface, 4);
  EXPECT_NEAR(total_area(fx.em), 6.0f, 1e-4f);
  // Four unit normals add up to 4 or -4 only if all agree; a single reversed triangle would bring
  // the sum to 2 or -2. The absolute value leaves the side open.
  float normal_z = 0.0f;
  for (EditMeshFace *efa : elements<EditMeshFace>(fx.em->faces)) {
    EXPECT_TRUE(efa->select & EM_SELECT);
    normal_z += efa->n[2];
  }
  EXPECT_NEAR(std::fabs(normal_z), 4.0f, 1e-4f) << "all facing one way";
}

TEST(Fill, AlreadyFilledAreasAreNotFilledAgain)
{
  EditMeshFixture fx;
  // Selecting the quad selects its closed ring of four edges, which would be fillable if the face
  // weren't already there.
  EM_face_select_flag_set(fx.quad(0), 1);
  EM_fill(fx.em);
  EXPECT_EQ(fx.em->totface, 1);
}

} // namespace
