/* Edge subdivision: the patterns that replace cut faces, the grids, the placement options, the
 * selection left behind, hidden faces and cut counts that cannot be had. */

#include "editmesh_test_fixture.h"

#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "modifier_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace
{

// Copies the element pointers of an intrusive list, in list order, by following `next` to null; an
// empty list gives an empty vector. The vector is a snapshot: elements added later are missing
// from it and pointers to removed ones stay in it, so it has to be taken again after each edit.
template <typename T> std::vector<T *> elements(const ListBase &list)
{
  std::vector<T *> out;
  for (T *e = static_cast<T *>(list.first); e; e = e->next) {
    out.push_back(e);
  }
  return out;
}

struct Shape {
  int tris = 0, quads = 0;
  float area = 0.0f;
};

// Tallies the faces by corner count, a null `v4` meaning a triangle, and sums their areas. Counts
// alone would miss a hole or an overlap; the summed area goes down or up with those, so the tests
// compare both.
Shape shape_of(EditMesh *em)
{
  Shape shape;
  for (EditMeshFace *efa : elements<EditMeshFace>(em->faces)) {
    (efa->v4 ? shape.quads : shape.tris)++;
    shape.area += EM_face_area(efa);
  }
  return shape;
}

/* Every face's sides are live edges of the mesh joining its corners, and no two faces have the
 * same corners. */
void expect_faces_sound(EditMesh *em)
{
  const std::vector<EditMeshEdge *> edges = elements<EditMeshEdge>(em->edges);
  // Compares addresses only and never follows the pointer, so it can also be asked about an edge
  // that an edit has removed.
  const auto live = [&](const EditMeshEdge *eed) {
    return std::find(edges.begin(), edges.end(), eed) != edges.end();
  };
  for (EditMeshFace *efa : elements<EditMeshFace>(em->faces)) {
    EditMeshVert *v[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    EditMeshEdge *e[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
    const int count = efa->v4 ? 4 : 3;
    for (int i = 0; i < count; i++) {
      // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
      // later checks still run.
      ASSERT_TRUE(live(e[i]));
      // Side i joins corner i to the next one, wrapping at `count`: a triangle's e3 joins v3 to
      // v1, since (2 + 1) % 3 is 0. Its fourth slots are never read here.
      EXPECT_EQ(e[i], EM_edge_lookup(em, v[i], v[(i + 1) % count]));
    }
    // The lookup gives one answer for a set of corners, so of two faces on the same corners at
    // least one would fail to find itself. For a triangle v[3] is null.
    EXPECT_EQ(EM_face_exists(em, v[0], v[1], v[2], v[3]), efa);
  }
}

// Sides count from 0, side i running from corner i to the next. Side 3 exists only on a quad, so
// triangles are given 0 to 2.
void select_edges(EditMeshFace *efa, std::initializer_list<int> sides)
{
  EditMeshEdge *e[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
  for (int side : sides) {
    EM_edge_select_flag_set(e[side], 1);
  }
}

// Cuts the selected edges with the settings most tests share. The tests take 1 as done and 0 as
// refused.
int subdivide(EditMesh *em, int cuts, int corner = SUBDIV_CORNER_INNER_VERTEX, int options = 0,
              float smooth = 0.0f, Object *ob = nullptr)
{
  return EM_subdivide_edges(ob, em, EM_SELECT, smooth, 0.0f, options, cuts, corner,
                            SUBDIV_SELECT_ORIG);
}

TEST(Subdivide, CutQuadSidesGiveTheirPatterns)
{
  struct Case {
    std::initializer_list<int> sides;
    int corner, cuts, tris, quads;
  };
  // The counts can be checked by hand. A quad with k cut points on its rim and V new inner
  // vertices splits into 2 + k + 2V triangles, a quad counting as two. One side with 2 cuts: 4, as
  // 2 triangles and 1 quad. Two adjacent sides with 3 cuts and the inner vertex pattern: k = 6, V
  // = 3, so 14, as 7 quads. The path and fan rows add no inner vertex: with 1 cut, 4 either way.
  const Case cases[] = {
      {{0}, 1, 1, 3, 0},
      {{0}, 1, 2, 2, 1},
      {{2}, 1, 3, 5, 0},
      {{1}, 1, 4, 4, 1},
      {{0, 2}, 1, 1, 0, 2},
      {{1, 3}, 1, 3, 0, 4},
      {{0, 1}, SUBDIV_CORNER_INNER_VERTEX, 1, 0, 3},
      {{1, 2}, SUBDIV_CORNER_INNER_VERTEX, 3, 0, 7},
      /* More edges than the pass's first guess: its edge table grows. */
      {{0, 1}, SUBDIV_CORNER_INNER_VERTEX, 60, 0, 121},
      {{2, 3}, SUBDIV_CORNER_PATH, 1, 2, 1},
      {{3, 0}, SUBDIV_CORNER_PATH, 2, 2, 2},
      {{0, 1}, SUBDIV_CORNER_FAN, 1, 4, 0},
      {{0, 1}, SUBDIV_CORNER_FAN, 2, 6, 0},
      {{0, 1, 2}, 1, 1, 3, 1},
      {{1, 2, 3}, 1, 2, 2, 3},
      {{0, 2, 3}, 1, 3, 3, 4},
      {{0, 1, 3}, 1, 4, 2, 6},
      {{0, 1, 2, 3}, 1, 1, 0, 4},
      {{0, 1, 2, 3}, 1, 3, 0, 16},
  };
  for (const Case &c : cases) {
    // A new mesh for each case, so that the counts and the area belong to this pattern alone.
    EditMeshFixture fx;
    fx.em->selectmode = SCE_SELECT_EDGE;
    select_edges(fx.quad(0), c.sides);
    ASSERT_EQ(subdivide(fx.em, c.cuts, c.corner), 1);
    const Shape shape = shape_of(fx.em);
    // Names the case in the failures that follow, including those raised inside
    // expect_faces_sound.
    SCOPED_TRACE(testing::Message() << "sides " << c.sides.size() << " corner " << c.corner
                                    << " cuts " << c.cuts);
    EXPECT_EQ(shape.tris, c.tris);
    EXPECT_EQ(shape.quads, c.quads);
    EXPECT_NEAR(shape.area, 1.0f, 1e-5f) << "the pattern covers the square once";
    expect_faces_sound(fx.em);
    for (EditMeshFace *efa : elements<EditMeshFace>(fx.em->faces)) {
      // The square lies in the xy plane facing +z; a piece wound the other way round would have a
      // normal near -1 here while its area stayed right.
      EXPECT_GT(efa->n[2], 0.99f) << "winding kept";
    }
  }
}

TEST(Subdivide, OneCutOfOneQuadEdgeReachesTheFarCorners)
{
  EditMeshFixture fx;
  EditMeshFace *efa = fx.quad(0);
  // Read before the cut, because the face is replaced by its pieces and `efa` must not be used
  // afterwards.
  EditMeshVert *far1 = efa->v3, *far2 = efa->v4;
  select_edges(efa, {0});
  subdivide(fx.em, 1);
  // New vertices go to the end of the list, and one cut of one edge makes exactly one, so the last
  // vertex is the cut.
  EditMeshVert *mid = static_cast<EditMeshVert *>(fx.em->verts.last);
  EXPECT_FLOAT_EQ(mid->co[0], 0.5f);
  EXPECT_FLOAT_EQ(mid->co[1], 0.0f);
  EXPECT_NE(EM_face_exists(fx.em, mid, far1, far2, nullptr), nullptr) << "centre triangle";
}

TEST(Subdivide, FullQuadBecomesAGridOnStraightLines)
{
  for (int n = 1; n <= 5; n++) {
    EditMeshFixture fx;
    fx.em->selectmode = SCE_SELECT_FACE;
    EM_face_select_flag_set(fx.quad(0), 1);
    subdivide(fx.em, n);
    const Shape shape = shape_of(fx.em);
    EXPECT_EQ(shape.quads, (n + 1) * (n + 1));
    EXPECT_EQ(shape.tris, 0);
    // For n = 2: 4 corners, 8 cuts on the sides and 4 inner vertices make 16, with 9 quads and 2 *
    // 3 * 4 = 24 edges. Vertices or edges doubled between neighbouring cells would raise these
    // totals.
    EXPECT_EQ(fx.em->totvert, (n + 2) * (n + 2));
    EXPECT_EQ(fx.em->totedge, 2 * (n + 1) * (n + 2));
    for (EditMeshVert *eve : elements<EditMeshVert>(fx.em->verts)) {
      for (int axis = 0; axis < 2; axis++) {
        // In units of one cell each coordinate must be a whole number: with n = 3 a vertex at 0.25
        // gives 1. This shows that the inner vertices lie on the straight lines between opposite
        // cuts.
        const float cell = eve->co[axis] * float(n + 1);
        EXPECT_NEAR(cell, std::round(cell), 1e-4f) << "n " << n;
      }
    }
    for (EditMeshFace *efa : elements<EditMeshFace>(fx.em->faces)) {
      EXPECT_NEAR(EM_face_area(efa), 1.0f / float((n + 1) * (n + 1)), 1e-5f);
      EXPECT_TRUE(efa->select & EM_SELECT) << "grid faces stay selected";
    }
    expect_faces_sound(fx.em);
  }
}

TEST(Subdivide, TrianglesByCutSides)
{
  struct Case {
    std::initializer_list<int> sides;
    int cuts, tris, quads;
  };
  // With n cuts, one side gives n + 1 triangles, two sides give one triangle and n quads, and all
  // three give (n + 1) squared triangles, so 4 cuts make 25.
  const Case cases[] = {
      {{0}, 1, 2, 0}, {{1}, 3, 4, 0},    {{0, 1}, 1, 1, 1}, {{2, 0}, 2, 1, 2},
      {{0, 1, 2}, 1, 4, 0}, {{0, 1, 2}, 2, 9, 0}, {{0, 1, 2}, 4, 25, 0},
  };
  for (const Case &c : cases) {
    EditMeshFixture fx;
    EditMeshVert *a = fx.vert(0, 0, 0), *b = fx.vert(2, 0, 0), *d = fx.vert(0, 2, 0);
    select_edges(EM_face_create(fx.em, a, b, d, nullptr, nullptr, nullptr), c.sides);
    subdivide(fx.em, c.cuts);
    const Shape shape = shape_of(fx.em);
    EXPECT_EQ(shape.tris, c.tris) << "cuts " << c.cuts;
    EXPECT_EQ(shape.quads, c.quads) << "cuts " << c.cuts;
    // The right triangle has two legs of length 2, so its area is 2 * 2 / 2 = 2.
    EXPECT_NEAR(shape.area, 2.0f, 1e-5f);
    expect_faces_sound(fx.em);
  }
}

TEST(Subdivide, NeighboursShareTheCutsOfTheirCommonEdge)
{
  EditMeshFixture fx;
  EditMeshVert *v[6] = {fx.vert(0, 0, 0), fx.vert(1, 0, 0), fx.vert(2, 0, 0),
                        fx.vert(0, 1, 0), fx.vert(1, 1, 0), fx.vert(2, 1, 0)};
  EditMeshFace *left = EM_face_create(fx.em, v[0], v[1], v[4], v[3], nullptr, nullptr);
  EM_face_create(fx.em, v[1], v[2], v[5], v[4], nullptr, nullptr);
  // Side 1 of the left quad runs from v[1] to v[4], the edge both quads use. Only that edge is
  // selected, yet both faces have to be rebuilt around its cuts.
  select_edges(left, {1});
  subdivide(fx.em, 3);
  // 6 corners and 3 cuts; cutting the edge once for each face would give 12.
  EXPECT_EQ(fx.em->totvert, 9) << "one set of cut vertices";
  EXPECT_NEAR(shape_of(fx.em).area, 2.0f, 1e-5f);
  expect_faces_sound(fx.em);
}

TEST(Subdivide, SelectionKeepsPiecesAndGridNotInnerCutLines)
{
  EditMeshFixture fx;
  fx.em->selectmode = SCE_SELECT_VERTEX;
  EditMeshFace *efa = fx.quad(0);
  EditMeshVert *near1 = efa->v1, *near2 = efa->v2, *far1 = efa->v3, *far2 = efa->v4;
  EditMeshVert *loose = fx.vert(5, 5, 0);
  loose->select = EM_SELECT;
  select_edges(efa, {0});
  /* Selected, but only on edges that end up unselected. */
  far1->select = EM_SELECT;
  subdivide(fx.em, 1);
  EditMeshVert *mid = static_cast<EditMeshVert *>(fx.em->verts.last);
  for (EditMeshEdge *eed : elements<EditMeshEdge>(fx.em->edges)) {
    // The two halves of the cut side both touch `mid` and lie on y = 0. The inner lines touch
    // `mid` too but run up to y = 1, so the height tells them apart.
    const bool piece = EM_edge_uses_vert(eed, mid) && eed->v1->co[1] == 0.0f &&
                       eed->v2->co[1] == 0.0f;
    EXPECT_EQ((eed->select & EM_SELECT) != 0, piece);
  }
  EXPECT_TRUE(mid->select & EM_SELECT) << "vertex mode selects the pieces' ends";
  // `near1` also ends the uncut side 3, and `near2` the uncut side 1. Clearing the ends of
  // unselected edges after marking those of selected ones would lose both.
  EXPECT_TRUE(near1->select & EM_SELECT) << "a piece's end, though unselected sides use it too";
  EXPECT_TRUE(near2->select & EM_SELECT) << "a piece's end, though unselected sides use it too";
  EXPECT_FALSE(far1->select & EM_SELECT);
  EXPECT_FALSE(far2->select & EM_SELECT);
  EXPECT_TRUE(loose->select & EM_SELECT) << "no edge, nothing to change it";
  const auto selected = [](const auto &list) {
    return int(std::count_if(list.begin(), list.end(),
                             [](const auto *e) { return (e->select & EM_SELECT) != 0; }));
  };
  // The mesh keeps running totals of its selection; they must agree with a fresh count of the
  // flags once the pass has changed them.
  EXPECT_EQ(fx.em->totvertsel, selected(elements<EditMeshVert>(fx.em->verts)));
  EXPECT_EQ(fx.em->totedgesel, selected(elements<EditMeshEdge>(fx.em->edges)));
  EXPECT_EQ(fx.em->totfacesel, selected(elements<EditMeshFace>(fx.em->faces)));
}

TEST(Subdivide, RecordsOfRepeatedPassesGoWithTheMeshAfterLaterEdits)
{
  /* Each pass takes its new records from blocks of its own; welding releases some of them
   * again, and freeing the mesh must give every block back once. */
  EditMeshFixture fx;
  fx.em->selectmode = SCE_SELECT_FACE;
  for (int i = 0; i < 3; i++) {
    EM_face_select_flag_set(fx.quad(float(i)), 1);
  }
  ASSERT_EQ(subdivide(fx.em, 2), 1);
  // Three quads, each a 3 x 3 grid after two cuts.
  EXPECT_EQ(fx.em->totface, 27);
  // The first pass leaves its grids selected, so without this the second pass would cut every edge
  // instead of every third one.
  EM_flag_clear_all(fx.em, EM_SELECT);
  fx.em->selectmode = SCE_SELECT_EDGE;
  const std::vector<EditMeshEdge *> edges = elements<EditMeshEdge>(fx.em->edges);
  for (size_t i = 0; i < edges.size(); i += 3) {
    EM_edge_select_flag_set(edges[i], 1);
  }
  ASSERT_EQ(subdivide(fx.em, 1), 1);
  expect_faces_sound(fx.em);
  const float area = shape_of(fx.em).area;
  EXPECT_NEAR(area, 3.0f, 1e-4f);
  EM_flag_set_all(fx.em, EM_SELECT);
  // The first pass leaves cells 1/3 wide and the second halves some of their sides to about 0.167.
  // That is under the weld distance of 0.2, so there is always something to merge.
  EXPECT_GT(EM_remove_doubles(fx.em, EM_SELECT, 0, 0.2f), 0);
  EXPECT_EQ(fx.em->totvert, QVI_list_count(&fx.em->verts));
  EXPECT_EQ(fx.em->totedge, QVI_list_count(&fx.em->edges));
  EXPECT_EQ(fx.em->totface, QVI_list_count(&fx.em->faces));
  for (EditMeshEdge *eed : elements<EditMeshEdge>(fx.em->edges)) {
    // Welding can bring two edges onto the same pair of vertices. Were both kept, the lookup would
    // return one of them for both and this would fail.
    EXPECT_EQ(EM_edge_lookup(fx.em, eed->v1, eed->v2), eed);
  }
}

TEST(Subdivide, SmoothOffsetsPeakAtTheMiddle)
{
  EditMeshFixture fx;
  EditMeshVert *a = fx.vert(0, 0, 0), *b = fx.vert(1, 0, 0);
  EditMeshEdge *eed = EM_edge_create(fx.em, a, b, nullptr);
  // The normals lean apart by the same amount, so their x parts cancel in the offset (0.6 * -0.6 +
  // 0.6 * 0.6 = 0) and their z parts add up (0.48 + 0.48 = 0.96). The cuts therefore rise in z and
  // keep their x.
  const float na[3] = {-0.6f, 0.0f, 0.8f}, nb[3] = {0.6f, 0.0f, 0.8f};
  QVI_v3_copy(a->no, na);
  QVI_v3_copy(b->no, nb);
  EM_edge_select_flag_set(eed, 1);
  const float smooth = 0.5f;
  subdivide(fx.em, 3, 1, EDIT_OPT_SMOOTH, smooth);
  std::vector<EditMeshVert *> verts = elements<EditMeshVert>(fx.em->verts);
  ASSERT_EQ(verts.size(), 5u);
  /* Which end is the edge's first depends on addresses: order the cuts along x. */
  std::sort(verts.begin() + 2, verts.end(),
            [](const EditMeshVert *l, const EditMeshVert *r) { return l->co[0] < r->co[0]; });
  /* |d| = 1, ka = kb = 0.6: the offset is (0, 0, 0.96) * 0.5 * smooth * sqrt(..). */
  const float t[3] = {0.25f, 0.5f, 0.75f};
  for (int i = 0; i < 3; i++) {
    // The weight is 1 at the middle and sqrt(0.5), about 0.707, at the quarters, so the heights
    // are 0.24 and about 0.17.
    const float weight = std::sqrt(std::fabs(1.0f - 2.0f * std::fabs(0.5f - t[i])));
    EXPECT_NEAR(verts[size_t(2 + i)]->co[0], t[i], 1e-6f);
    EXPECT_NEAR(verts[size_t(2 + i)]->co[2], 0.96f * 0.5f * smooth * weight, 1e-6f);
  }
  EXPECT_GT(verts[3]->co[2], verts[2]->co[2]);
  EXPECT_FLOAT_EQ(verts[2]->co[2], verts[4]->co[2]);
}

TEST(Subdivide, SphereOptionProjectsOntoTheRadius)
{
  EditMeshFixture fx;
  EditMeshVert *a = fx.vert(2, 0, 0), *b = fx.vert(0, 2, 0);
  EM_edge_select_flag_set(EM_edge_create(fx.em, a, b, nullptr), 1);
  // With the sphere option the fourth argument, elsewhere the smoothing factor, is the radius. The
  // plain midpoint (1, 1, 0) is only about 1.414 from the origin and has to be pushed out to 2.
  EM_subdivide_edges(nullptr, fx.em, EM_SELECT, 2.0f, 0.0f, EDIT_OPT_SPHERE, 1, 0, 0);
  EditMeshVert *mid = static_cast<EditMeshVert *>(fx.em->verts.last);
  EXPECT_NEAR(QVI_v3_length(mid->co), 2.0f, 1e-6f);
}

TEST(Subdivide, MirrorClippingKeepsCutsOnThePlane)
{
  struct Case {
    const char *what;
    short flag;
    int on_plane;
  };
  /* The old single-axis field stays 0 throughout: only the flag's axes clip. */
  const Case cases[] = {
      {"clipping on x", MOD_MIR_AXIS_X | MOD_MIR_CLIPPING, 2},
      {"clipping on y only", MOD_MIR_AXIS_Y | MOD_MIR_CLIPPING, 0},
      {"x mirrored without clipping", MOD_MIR_AXIS_X, 0},
  };
  for (const Case &c : cases) {
    Object *ob = MEM_calloc_struct<Object>("test object");
    QVI_m4_identity(ob->obmat);
    auto *mmd = MEM_calloc_struct<MirrorModifierData>("test mirror");
    mmd->modifier.type = MODIFIER_TYPE_MIRROR;
    mmd->flag = c.flag;
    mmd->axis = 0;
    mmd->tolerance = 0.01f;
    QVI_list_push_back(&ob->modifiers, mmd);
    {
      EditMeshFixture fx;
      // `a` and `b` are within the 0.01 tolerance of the plane x = 0, on opposite sides of it,
      // while `c3` is far off. Plain thirds of a-b would have x at 0.002 and -0.001, near the
      // plane but not on it.
      EditMeshVert *a = fx.vert(0.005f, 0, 0), *b = fx.vert(-0.004f, 2, 0), *c3 = fx.vert(1, 1, 0);
      EditMeshFace *efa = EM_face_create(fx.em, a, b, c3, nullptr, nullptr, nullptr);
      const float n[3] = {0.3f, 0.0f, 1.0f};
      QVI_v3_copy(a->no, n);
      QVI_v3_copy(b->no, n);
      select_edges(efa, {0, 1});
      subdivide(fx.em, 2, 1, EDIT_OPT_SMOOTH, 1.0f, ob);
      int on_plane = 0;
      for (EditMeshVert *eve : elements<EditMeshVert>(fx.em->verts)) {
        // Compared exactly, because clipping has to set the coordinate to zero and not merely
        // bring it close.
        if (eve != a && eve != b && eve->co[0] == 0.0f) {
          on_plane++;
        }
      }
      EXPECT_EQ(on_plane, c.on_plane) << c.what << ": the cuts of a-b, never those of b-c";
    }
    // The test allocated the modifier and the object itself and frees them by hand, after the
    // inner block has ended and the mesh fixture with it.
    MEM_free_block(mmd);
    MEM_free_block(ob);
  }
}

TEST(Subdivide, BeautyLeavesTwoSidesUncut)
{
  struct Case {
    float width;
    int options;
    int cut_vertical; /* 1: the two short (vertical) sides cut, 0: the long ones */
  };
  const Case cases[] = {
      {2.0f, EDIT_OPT_BEAUTY, 0},
      {2.0f, EDIT_OPT_BEAUTY | EDIT_OPT_BEAUTY_SHORT, 1},
  };
  for (const Case &c : cases) {
    EditMeshFixture fx;
    EditMeshVert *v[4] = {fx.vert(0, 0, 0), fx.vert(c.width, 0, 0), fx.vert(c.width, 1, 0),
                          fx.vert(0, 1, 0)};
    EM_face_select_flag_set(EM_face_create(fx.em, v[0], v[1], v[2], v[3], nullptr, nullptr), 1);
    subdivide(fx.em, 1, 1, c.options);
    int added_at_half_height = 0;
    for (EditMeshVert *eve : elements<EditMeshVert>(fx.em->verts)) {
      // The corners are at y = 0 and y = 1, so only the cuts of the vertical sides can be at 0.5.
      added_at_half_height += eve->co[1] == 0.5f ? 1 : 0;
    }
    EXPECT_EQ(added_at_half_height, c.cut_vertical ? 2 : 0);
    EXPECT_EQ(fx.em->totvert, 6);
    EXPECT_EQ(shape_of(fx.em).quads, 2) << "two opposite sides";
  }
  EditMeshFixture square;
  EditMeshFace *efa = square.quad(0);
  EM_face_select_flag_set(efa, 1);
  // Kept from before the cut, as the face is replaced. Afterwards they serve only as addresses to
  // search for, since the cut ones are expected to be gone.
  EditMeshEdge *e1 = efa->e1, *e2 = efa->e2, *e3 = efa->e3, *e4 = efa->e4;
  EXPECT_EQ(subdivide(square.em, 1, 1, EDIT_OPT_BEAUTY), 1);
  const std::vector<EditMeshEdge *> edges = elements<EditMeshEdge>(square.em->edges);
  const auto live = [&](EditMeshEdge *eed) {
    return std::find(edges.begin(), edges.end(), eed) != edges.end();
  };
  EXPECT_TRUE(live(e1) && live(e2)) << "equal lengths: the first two sides stay";
  EXPECT_FALSE(live(e3) || live(e4));
  EXPECT_EQ(shape_of(square.em).quads, 3) << "two adjacent sides, inner vertex";
}

TEST(Subdivide, HiddenFacesAreReplacedAndStayHidden)
{
  EditMeshFixture fx;
  EditMeshFace *efa = fx.quad(0);
  // Only the face is marked hidden, not its edges, yet every edge of the new pieces is expected to
  // carry the hidden bit. The selected side is cut all the same.
  efa->hide = 1;
  efa->mat_nr = 3;
  efa->flag = 1;
  select_edges(efa, {0});
  subdivide(fx.em, 1);
  // One cut on one side gives three triangles, which is why only e1 to e3 are checked below.
  ASSERT_EQ(fx.em->totface, 3);
  for (EditMeshFace *f : elements<EditMeshFace>(fx.em->faces)) {
    EXPECT_EQ(f->hide, 1);
    EXPECT_EQ(f->mat_nr, 3);
    EXPECT_EQ(f->flag, 1);
    EXPECT_TRUE(f->e1->hide & EM_EDGE_HIDDEN);
    EXPECT_TRUE(f->e2->hide & EM_EDGE_HIDDEN);
    EXPECT_TRUE(f->e3->hide & EM_EDGE_HIDDEN);
  }
}

TEST(Subdivide, CutCountsThatCannotBeHadAreRefused)
{
  // INT_MAX leaves no room for cuts + 1 in an int, and 1 << 20 would ask for a grid of about 2 to
  // the 40th faces; 0 and -1 ask for no cut at all. Each must return 0 with the mesh's counts as
  // they were.
  for (int cuts : {INT_MAX, 1 << 20, 0, -1}) {
    EditMeshFixture fx;
    EM_face_select_flag_set(fx.quad(0), 1);
    EXPECT_EQ(subdivide(fx.em, cuts), 0) << cuts;
    EXPECT_EQ(fx.em->totvert, 4);
    EXPECT_EQ(fx.em->totedge, 4);
    EXPECT_EQ(fx.em->totface, 1);
  }
}

} // namespace
