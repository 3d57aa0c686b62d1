/* Lasso geometry, base selection helpers, and the edit-mesh index arrays, element selection and
 * hit-set answers that picking relies on. */
#include "ED_editmesh_index.h"
#include "ED_mesh.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "QKE_global.h"

#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

using Points = std::vector<std::array<short, 2>>;

// Views the points as the plain array of short pairs that the lasso functions take. Each
// std::array<short, 2> is laid out like short[2], so nothing is copied and the pointer is valid
// only while the vector lives and is not resized.
const short (*pts(const Points &p))[2]
{
  return reinterpret_cast<const short(*)[2]>(p.data());
}

const Points SQUARE = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
/* Twice around the same square: the winding sum doubles. */
const Points SQUARE_TWICE = {{0, 0}, {100, 0}, {100, 100}, {0, 100},
                             {0, 0}, {100, 0}, {100, 100}, {0, 100}};
/* A concave "U": the notch from x 40 to 60 reaches down to y 30. */
const Points U_SHAPE = {{0, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 30}, {40, 30}, {40, 100},
                        {0, 100}};

// A point inside sums to a full turn of 360 degrees, one outside to zero. The doubled square sums
// to 720, so the answer must accept more than exactly one turn. In the U, (50, 80) lies between x
// 40 and 60 above y 30, hence outside although the bounding box holds it.
TEST(LassoGeometry, ContainsByWindingAngle)
{
  struct Case {
    const char *what;
    const Points *lasso;
    int x, y;
    int inside;
  };
  for (const Case &c : {Case{"centre", &SQUARE, 50, 50, 1},
                        Case{"outside to the right", &SQUARE, 150, 50, 0},
                        Case{"outside below", &SQUARE, 50, -20, 0},
                        Case{"wound twice still holds its point", &SQUARE_TWICE, 50, 50, 1},
                        Case{"wound twice, outside", &SQUARE_TWICE, 150, 150, 0},
                        Case{"in the arm of a U", &U_SHAPE, 20, 80, 1},
                        Case{"in the notch of a U", &U_SHAPE, 50, 80, 0},
                        Case{"below the notch", &U_SHAPE, 50, 10, 1},
                        Case{"the unprojectable sentinel", &SQUARE, PROJECT_INVALID_SHORT, 50, 0}}) {
    EXPECT_EQ(ED_view3d_lasso_contains(pts(*c.lasso), int(c.lasso->size()), c.x, c.y), c.inside)
        << c.what;
  }
  // Walking the corners backwards flips the sign of the angle sum, which must not change the
  // answer.
  Points reversed(SQUARE.rbegin(), SQUARE.rend());
  EXPECT_EQ(ED_view3d_lasso_contains(pts(reversed), 4, 50, 50), 1) << "either winding";
}

TEST(LassoGeometry, EdgeCrossings)
{
  struct Case {
    const char *what;
    const Points *lasso;
    int x0, y0, x1, y1;
    int crosses;
  };
  // Crossing covers ends that lie inside as well as real intersections. At y 90 the segment from x
  // 45 to 55 stays within the notch and meets no side, while the one from 50 to 30 passes the
  // arm's wall at x 40.
  for (const Case &c : {Case{"one end inside", &SQUARE, 50, 50, 200, 200, 1},
                        Case{"through, both ends out", &SQUARE, -50, 50, 150, 50, 1},
                        Case{"touching a corner", &SQUARE, -50, -50, 0, 0, 1},
                        Case{"passing by", &SQUARE, -50, 150, 150, 150, 0},
                        Case{"across the notch of a U only", &U_SHAPE, 45, 90, 55, 90, 0},
                        Case{"from the notch into an arm", &U_SHAPE, 50, 90, 30, 90, 1},
                        Case{"an unprojectable end", &SQUARE, PROJECT_INVALID_SHORT, 50, 50, 50,
                             0}}) {
    EXPECT_EQ(ED_view3d_lasso_edge_crosses(pts(*c.lasso), int(c.lasso->size()), c.x0, c.y0, c.x1,
                                           c.y1),
              c.crosses)
        << c.what;
  }
}

TEST(LassoGeometry, EdgesAgainstARectangle)
{
  // Spans 10 to 20 on both axes, with the bounds themselves counting as inside.
  const rcti rect = {10, 20, 10, 20};
  struct Case {
    const char *what;
    int x0, y0, x1, y1;
    int in;
  };
  // The two corner cases differ by one unit. Points on the segment from (0, 19) to (19, 0) have x
  // + y = 19 and miss the corner (10, 10), whose sum is 20; the segment from (0, 20) to (20, 0)
  // runs exactly through it.
  for (const Case &c : {Case{"both ends inside, bounds included", 10, 10, 20, 20, 1},
                        Case{"both beyond the same side", 0, 0, 30, 5, 0},
                        Case{"through the rectangle", 0, 15, 30, 15, 1},
                        Case{"past the lower-left corner", 0, 19, 19, 0, 0},
                        Case{"touching the lower-left corner", 0, 20, 20, 0, 1},
                        Case{"one end inside", 15, 15, 90, 90, 1}}) {
    EXPECT_EQ(ED_view3d_edge_in_rect(&rect, c.x0, c.y0, c.x1, c.y1), c.in) << c.what;
  }
}

TEST(LassoGeometry, BoundsStartFromTheFirstPoint)
{
  // Each point supplies at least one bound, and no coordinate is zero, so bounds that started from
  // zero instead of the first point would show up as a minimum of 0.
  const Points lasso = {{30, 40}, {10, 90}, {70, 50}};
  rcti r;
  ED_view3d_lasso_bounds(&r, pts(lasso), 3);
  EXPECT_EQ(r.xmin, 10);
  EXPECT_EQ(r.xmax, 70);
  EXPECT_EQ(r.ymin, 40);
  EXPECT_EQ(r.ymax, 90);
}

/* A quad and a triangle sharing edge v1-v2, the two forming one face group. */
class EditMeshFixture : public ::testing::Test
{
protected:
  // Lives in the fixture, while the elements linked into its lists are allocated one by one in
  // SetUp and freed in TearDown. The arrays below only point at those elements.
  EditMesh em{};
  EditMeshVert *v[5] = {};
  EditMeshEdge *e[6] = {};
  EditMeshFace *quad = nullptr, *tri = nullptr, *loose_face = nullptr;

  void SetUp() override
  {
    ED_mesh_hooks_install();
    for (auto &vert : v) {
      vert = MEM_calloc_struct<EditMeshVert>("test edit vertex");
      QVI_list_push_back(&em.verts, vert);
    }
    // Linking a vertex into the list does not touch this count, so it is set by hand to match the
    // five vertices.
    em.totvert = 5;
    // Vertex indices of each edge. Edge 1 joins v1 and v2 and is the one used by both faces; edges
    // 4 and 5 belong to the triangle alone.
    const int pairs[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {2, 4}, {4, 1}};
    for (int i = 0; i < 6; i++) {
      e[i] = MEM_calloc_struct<EditMeshEdge>("test edit edge");
      e[i]->v1 = v[pairs[i][0]];
      e[i]->v2 = v[pairs[i][1]];
      QVI_list_push_back(&em.edges, e[i]);
    }
    quad = face({0, 1, 2, 3}, {0, 1, 2, 3});
    tri = face({1, 4, 2, -1}, {5, 4, 1, -1});
  }
  // Builds a face from vertex and edge indices, where -1 leaves the pointer null, as in the fourth
  // slot of a triangle. Edge slot k joins corner k to the next one: the triangle's corners 1, 4, 2
  // go with edges 5, 4, 1.
  EditMeshFace *face(std::array<int, 4> vi, std::array<int, 4> ei)
  {
    EditMeshFace *f = MEM_calloc_struct<EditMeshFace>("test edit face");
    EditMeshVert **fv[4] = {&f->v1, &f->v2, &f->v3, &f->v4};
    EditMeshEdge **fe[4] = {&f->e1, &f->e2, &f->e3, &f->e4};
    for (int i = 0; i < 4; i++) {
      *fv[i] = vi[size_t(i)] >= 0 ? v[vi[size_t(i)]] : nullptr;
      *fe[i] = ei[size_t(i)] >= 0 ? e[ei[size_t(i)]] : nullptr;
    }
    QVI_list_push_back(&em.faces, f);
    return f;
  }
  void TearDown() override
  {
    // The index arrays and the hit set are kept outside the fixture, so they are dropped here
    // before the elements they may refer to are freed and before the next test starts.
    view3d_em_index_arrays_release();
    view3d_em_backbuf_free();
    QVI_list_free_links(&em.verts);
    QVI_list_free_links(&em.edges);
    QVI_list_free_links(&em.faces);
  }
};

TEST_F(EditMeshFixture, IndexArraysFollowListOrderAndAnswerNoneOutside)
{
  EXPECT_EQ(view3d_em_vert_at_index(0), nullptr) << "before building";
  // The three flags ask for vertices, edges and faces in that order; here edges are left out.
  view3d_em_index_arrays_build(&em, 1, 0, 1);
  EXPECT_EQ(view3d_em_vert_at_index(4), v[4]);
  EXPECT_EQ(view3d_em_vert_at_index(5), nullptr);
  EXPECT_EQ(view3d_em_vert_at_index(-1), nullptr);
  EXPECT_EQ(view3d_em_edge_at_index(0), nullptr) << "edges were not asked for";
  EXPECT_EQ(view3d_em_face_at_index(1), tri);
  view3d_em_index_arrays_build(&em, 0, 1, 0);
  EXPECT_EQ(view3d_em_edge_at_index(5), e[5]);
  EXPECT_EQ(view3d_em_vert_at_index(0), nullptr) << "a rebuild releases the earlier arrays";
  view3d_em_index_arrays_release();
  EXPECT_EQ(view3d_em_edge_at_index(5), nullptr);
}

TEST_F(EditMeshFixture, FacesSelectTheirElementsOrTheirWholeGroup)
{
  // Only the quad changes while the faces have no group. v4 belongs to the triangle alone, so it
  // shows whether the selection leaked across the shared edge.
  view3d_em_face_select_set(&em, quad, 1);
  EXPECT_EQ(quad->select & 1, 1);
  EXPECT_EQ(tri->select & 1, 0);
  EXPECT_EQ(v[4]->select & 1, 0);
  EXPECT_EQ(e[3]->select & 1, 1);

  /* The shared edge lies inside the group made of both faces. */
  quad->fgon_flag = tri->fgon_flag = 2;
  e[1]->hide = 2;
  // A nonzero number on the shared edge is what ties the two faces into one group; setting it back
  // to 0 further down breaks that tie.
  e[1]->fgon_index = 7;
  view3d_em_face_select_set(&em, quad, 0);
  EXPECT_EQ(tri->select & 1, 0);
  view3d_em_face_select_set(&em, tri, 1);
  EXPECT_EQ(quad->select & 1, 1) << "selecting one face of a group selects the group";
  EXPECT_EQ(v[4]->select & 1, 1);

  /* A group face without a group edge cannot be resolved: the state goes to every group face
   * with an unnumbered edge, here both. */
  e[1]->fgon_index = 0;
  // The debug flag is global, so it is raised just for this call and lowered again afterwards. The
  // check on the printed text is an EXPECT, which does not stop the test, so the flag is cleared
  // even when the text differs.
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  view3d_em_face_select_set(&em, tri, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "wrong fgon select\n");
  QKE_globals.flags &= ~QKE_GFLAG_DEBUG;
  EXPECT_EQ(tri->select & 1, 0);
  EXPECT_EQ(quad->select & 1, 0);

  // Edge 4 runs from v2 to v4, so both of these vertices must end up deselected along with it.
  view3d_em_edge_select_set(e[4], 0);
  EXPECT_EQ(e[4]->select & 1, 0);
  EXPECT_EQ(v[2]->select & 1, 0);
  EXPECT_EQ(v[4]->select & 1, 0);
}

TEST_F(EditMeshFixture, WithoutAHitSetEverythingPassesAndVisibleElementsAreApplied)
{
  // With no hit set built, every index is accepted, from 0 to numbers far beyond the mesh.
  EXPECT_EQ(view3d_em_backbuf_check(0), 1);
  EXPECT_EQ(view3d_em_backbuf_check(123456), 1);
  v[2]->hide = 1;
  e[0]->hide = 1;
  tri->hide = 1;
  ED_view3d_backbuf_select_faces(&em, 1);
  EXPECT_EQ(quad->select & 1, 1);
  EXPECT_EQ(tri->select & 1, 0) << "a hidden face is not selected";
  EXPECT_EQ(v[4]->select & 1, 0) << "nor its own vertex";
  // Selecting the quad also selected its corners, the hidden v2 among them. Without this reset the
  // vertex check below would see that leftover instead of the result of its own call.
  for (EditMeshVert *vert : v) {
    vert->select = 0;
  }
  ED_view3d_backbuf_select_verts(&em, 1);
  EXPECT_EQ(v[2]->select & 1, 0) << "a hidden vertex is not selected";
  EXPECT_EQ(v[3]->select & 1, 1);
  // Edge 0 was selected through the quad and is hidden, so deselecting passes over it. v3 was
  // selected by the vertex call just before and loses that through its visible edges 2 and 3.
  ED_view3d_backbuf_select_edges(&em, 0);
  EXPECT_EQ(e[0]->select & 1, 1) << "a hidden edge keeps its selection";
  EXPECT_EQ(e[1]->select & 1, 0);
  EXPECT_EQ(v[3]->select & 1, 0) << "deselected with its edges";
}

// Uses no fixture and builds no hit set, so all three faces must take the new state. The flags
// start at zero, and bit 0x2 is the one that carries the selection.
TEST(PaintFaces, TheHitSetAppliesToFacesFromOne)
{
  MFace faces[3] = {};
  Mesh me{};
  me.mface = faces;
  me.totface = 3;
  ED_view3d_backbuf_select_paint_faces(&me, 1);
  for (const MFace &f : faces) {
    EXPECT_EQ(f.flag & 0x2, 0x2);
  }
  ED_view3d_backbuf_select_paint_faces(&me, 0);
  EXPECT_EQ(faces[2].flag & 0x2, 0);
}

} // namespace
