/* Edge loops, edge rings and face loops on small grids, where they stop, and the click selection
 * through a projected (wireframe) view: replace or toggle, the history and the material slot. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "editmesh_context_fixture.h"
#include "editmesh_test_fixture.h"

#include "QVI_listbase.h"

#include "object_types.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

/* A w x h grid of unit quads in z = 0; vertex (x, y) at index y * (w + 1) + x. */
struct Grid : EditMeshFixture {
  int w, h;
  std::vector<EditMeshVert *> v;

  // With split_quad, the quad in column split_x of the bottom row is built as two triangles along
  // its a-c diagonal. The default split_x of -1 matches no column, so a split needs both
  // arguments.
  Grid(int w_, int h_, bool split_quad = false, int split_x = -1) : w(w_), h(h_)
  {
    // The vertices must be added row by row, because at() computes positions in v from that order:
    // on a 4 x 3 grid, at(2, 1) is v[1 * 5 + 2] = v[7].
    for (int y = 0; y <= h; y++) {
      for (int x = 0; x <= w; x++) {
        v.push_back(vert(float(x), float(y), 0));
      }
    }
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        EditMeshVert *a = at(x, y), *b = at(x + 1, y), *c = at(x + 1, y + 1), *d = at(x, y + 1);
        if (split_quad && x == split_x && y == 0) {
          EM_face_create(em, a, b, c, nullptr, nullptr, nullptr);
          EM_face_create(em, a, c, d, nullptr, nullptr, nullptr);
        }
        else {
          // Only faces are created here. The edge lookups of the tests depend on EM_face_create
          // making the sides and on neighbouring quads sharing them.
          EM_face_create(em, a, b, c, d, nullptr, nullptr);
        }
      }
    }
  }
  EditMeshVert *at(int x, int y) { return v[size_t(y * (w + 1) + x)]; }
  EditMeshEdge *edge(int x0, int y0, int x1, int y1)
  {
    return EM_edge_lookup(em, at(x0, y0), at(x1, y1));
  }
  // Edges are compared by address, so a result can be checked directly against the sets from row()
  // and rungs(), whatever order the walk took.
  std::set<EditMeshEdge *> selected_edges()
  {
    std::set<EditMeshEdge *> out;
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      if (eed->select & EM_SELECT) {
        out.insert(eed);
      }
    }
    return out;
  }
  // The horizontal edges between vertices x0 and x1 at height y. The end is exclusive: row(1, 0,
  // 4) gives the four edges that span x = 0 to 4.
  std::set<EditMeshEdge *> row(int y, int x0, int x1)
  {
    std::set<EditMeshEdge *> out;
    for (int x = x0; x < x1; x++) {
      out.insert(edge(x, y, x + 1, y));
    }
    return out;
  }
  // The vertical edges from height y to y + 1, this time with x1 included: rungs(0, 0, 4) gives
  // five edges, at x = 0 to 4.
  std::set<EditMeshEdge *> rungs(int y, int x0, int x1)
  {
    std::set<EditMeshEdge *> out;
    for (int x = x0; x <= x1; x++) {
      out.insert(edge(x, y, x, y + 1));
    }
    return out;
  }
};

TEST(EdgeLoop, RunsAcrossTheGridWithoutTurningAndStopsAtTheBoundary)
{
  Grid g(4, 3);
  // The walk starts inside the row and must run both ways. Inner vertices have four edges, which
  // leaves one edge straight ahead; the vertices at x = 0 and x = 4 have three, and the loop ends
  // there.
  EM_edge_loop_select(g.em, g.edge(1, 1, 2, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.row(1, 0, 4));
}

TEST(EdgeLoop, StopsAtAPoleOfFiveEdges)
{
  Grid g(4, 3);
  EditMeshVert *spike = g.vert(2, 1, 1);
  // The inner vertex (2, 1) already has four edges, and the spike gives it a fifth. The loop keeps
  // the edge that leads up to it and goes no further, so two of the row's four edges are selected.
  EM_edge_create(g.em, g.at(2, 1), spike, nullptr);
  EM_edge_loop_select(g.em, g.edge(0, 1, 1, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.row(1, 0, 2));
}

TEST(EdgeLoop, FollowsTheFaceCountOfTheStartEdge)
{
  Grid g(4, 3);
  // The start edge has one face. At (1, 0) the edge going up has two faces, so only the next
  // boundary edge matches, and the loop does not turn at the grid's corners.
  EM_edge_loop_select(g.em, g.edge(1, 0, 2, 0), 1);
  EXPECT_EQ(g.selected_edges(), g.row(0, 0, 4)) << "the boundary, one face each";
}

TEST(EdgeLoop, HiddenEdgesAreLeftOutAndZeroDeselects)
{
  Grid g(4, 3);
  // This is the last edge of the row, so the loop from the other end should hold the three before
  // it.
  g.edge(3, 1, 4, 1)->hide = 1;
  EM_edge_loop_select(g.em, g.edge(0, 1, 1, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.row(1, 0, 3));
  // The same start edge with 0 has to clear exactly what the call with 1 selected.
  EM_edge_loop_select(g.em, g.edge(0, 1, 1, 1), 0);
  EXPECT_TRUE(g.selected_edges().empty());
}

TEST(EdgeRing, CrossesQuadsToOppositeEdges)
{
  Grid g(4, 1);
  // The start is the second rung, so the ring must be walked in both directions to reach all five.
  EM_edge_ring_select(g.em, g.edge(1, 0, 1, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.rungs(0, 0, 4));
}

TEST(EdgeRing, StopsAtATriangle)
{
  // The quad between the rungs at x = 2 and x = 3 is split. The rung at x = 2 is still reached
  // through the quad before it, though it also borders a triangle; the ring ends there because a
  // triangle has no opposite edge.
  Grid g(4, 1, true, 2);
  EM_edge_ring_select(g.em, g.edge(0, 0, 0, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.rungs(0, 0, 2));
}

TEST(EdgeRing, StopsAtAnEdgeOfThreeFaces)
{
  Grid g(4, 1);
  /* A fin on the rung at x = 3. */
  EditMeshVert *p = g.vert(3, 0, 1), *q = g.vert(3, 1, 1);
  // The fin is a third face on the rung at x = 3. That rung itself is left out, unlike the one
  // beside a triangle, which is still selected.
  EM_face_create(g.em, g.at(3, 0), g.at(3, 1), q, p, nullptr, nullptr);
  EM_edge_ring_select(g.em, g.edge(0, 0, 0, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.rungs(0, 0, 2));
}

TEST(FaceLoop, SelectsTheRingsQuadsOrOnlyMarksThem)
{
  Grid g(3, 2);
  // Mode 2 sets only mark1 on the quads that the ring crosses, and mode 1 selects them. The start
  // rung lies in the bottom row, so three of the six quads are concerned.
  EM_face_loop_select(g.em, g.edge(1, 0, 1, 1), 2);
  int marked = 0, selected = 0;
  for (auto *efa = static_cast<EditMeshFace *>(g.em->faces.first); efa; efa = efa->next) {
    marked += efa->mark1 ? 1 : 0;
    selected += (efa->select & EM_SELECT) ? 1 : 0;
  }
  EXPECT_EQ(marked, 3);
  EXPECT_EQ(selected, 0);
  EM_face_loop_select(g.em, g.edge(1, 0, 1, 1), 1);
  int row0 = 0;
  for (auto *efa = static_cast<EditMeshFace *>(g.em->faces.first); efa; efa = efa->next) {
    if (efa->select & EM_SELECT) {
      // v1 is the lower left corner of a grid quad, so its y is 0 in the bottom row and 1 in the
      // row above.
      EXPECT_FLOAT_EQ(efa->v1->co[1], 0.0f);
      row0++;
    }
  }
  EXPECT_EQ(row0, 3);
}

/* A mesh from vertex positions and faces (a -1 fourth corner makes a triangle), with extra
 * loose edges and hidden faces. */
struct MeshSpec {
  const char *name;
  std::vector<std::array<float, 3>> verts;
  std::vector<std::array<int, 4>> faces;
  // Pairs of indices into verts.
  std::vector<std::pair<int, int>> loose_edges;
  // Indices into faces.
  std::vector<int> hidden_faces;
};

/* A w x h grid of quads; wrapped sides join the last column (row) to the first. */
MeshSpec grid_spec(const char *name, int w, int h, bool wrap_x = false, bool wrap_y = false)
{
  MeshSpec spec{name, {}, {}, {}, {}};
  // A wrapped direction needs one vertex column or row fewer, as its last quads reuse the first
  // one.
  const int cols = wrap_x ? w : w + 1, rows = wrap_y ? h : h + 1;
  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < cols; x++) {
      spec.verts.push_back({float(x), float(y), 0.0f});
    }
  }
  // The modulo does the wrapping and changes nothing on an open side. For a tube of three quads
  // around there are three columns, so at(3, 0) is vertex 0 and the third quad becomes {2, 0, 3,
  // 5}. Positions are not wrapped: the closing quad reaches back across the flat grid.
  auto at = [&](int x, int y) { return (y % rows) * cols + (x % cols); };
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      spec.faces.push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
    }
  }
  return spec;
}

// One edit mesh built from a spec. Two built from the same spec create their elements in the same
// order, so an index into edges or verts names the matching element in both.
struct BuiltMesh : EditMeshFixture {
  std::vector<EditMeshEdge *> edges;
  std::vector<EditMeshVert *> verts;

  explicit BuiltMesh(const MeshSpec &spec)
  {
    for (const auto &co : spec.verts) {
      verts.push_back(vert(co[0], co[1], co[2]));
    }
    std::vector<EditMeshFace *> faces;
    for (const auto &f : spec.faces) {
      faces.push_back(EM_face_create(em, verts[size_t(f[0])], verts[size_t(f[1])],
                                     verts[size_t(f[2])],
                                     f[3] < 0 ? nullptr : verts[size_t(f[3])], nullptr, nullptr));
    }
    for (const auto &e : spec.loose_edges) {
      EM_edge_create(em, verts[size_t(e.first)], verts[size_t(e.second)], nullptr);
    }
    for (int f : spec.hidden_faces) {
      // Only the faces get the hide flag here; their edges and vertices are not touched.
      faces[size_t(f)]->hide = 1;
    }
    // Runs after the faces and loose edges are made, so that edges holds both kinds in list order.
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      edges.push_back(eed);
    }
  }
  // Edge flags come first, then vertex flags. Plain numbers in creation order can be compared
  // between two meshes, where element addresses could not.
  std::vector<int> selection() const
  {
    std::vector<int> out;
    for (const EditMeshEdge *eed : edges) {
      out.push_back(eed->select & EM_SELECT);
    }
    for (const EditMeshVert *eve : verts) {
      out.push_back(eve->select & EM_SELECT);
    }
    return out;
  }
};

TEST(MultiLoop, SelectsWhatSelectingEachEdgesLoopInTurnSelects)
{
  std::vector<MeshSpec> meshes = {grid_spec("grid", 6, 5)};
  meshes.push_back(grid_spec("grid with a pole", 6, 5));
  meshes.back().verts.push_back({3, 2, 1});
  // The grid has seven vertices per row, so 2 * 7 + 3 = 17 is vertex (3, 2). The loose edge to the
  // vertex just added makes it a pole of five edges.
  meshes.back().loose_edges.push_back({2 * 7 + 3, int(meshes.back().verts.size()) - 1});
  meshes.push_back(grid_spec("grid with triangles", 5, 4));
  // Face 7 is column 2 of row 1, with corners 8, 9, 15 and 14 at six vertices per row. It becomes
  // one triangle here, and the face pushed next fills the other half.
  meshes.back().faces[7] = {8, 9, 15, -1};
  meshes.back().faces.push_back({8, 15, 14, -1});
  meshes.push_back(grid_spec("grid with a fin", 5, 3));
  meshes.back().verts.push_back({2, 1, 1});
  meshes.back().verts.push_back({2, 2, 1});
  // Joins 8 = (2, 1) and 14 = (2, 2) to the two vertices added above them, which puts a third face
  // on the edge 8-14.
  meshes.back().faces.push_back({6 + 2, 12 + 2, int(meshes.back().verts.size()) - 1,
                                 int(meshes.back().verts.size()) - 2});
  meshes.push_back(grid_spec("grid with hidden faces", 6, 5));
  // With six quads per row, 8 and 9 are neighbours in row 1, so the edge between them has only
  // hidden faces. Face 20 lies alone in row 3, and its edges have visible faces on their other
  // sides.
  meshes.back().hidden_faces = {8, 9, 20};
  meshes.push_back(grid_spec("tube of three quads around", 3, 2, true));
  meshes.push_back(grid_spec("tube of five quads around", 5, 3, true));
  meshes.push_back(grid_spec("torus of three by three", 3, 3, true, true));
  meshes.push_back(grid_spec("torus of four by six", 4, 6, true, true));
  meshes.push_back(grid_spec("strip one quad wide", 6, 1));
  /* A loop walked from one of its edges is not always the loop walked from another: here
   * selecting every second edge needs the walk from each. */
  meshes.push_back(grid_spec("tube of two by three, half triangles, two hidden", 2, 3, false,
                             true));
  // Replaces the six quads but keeps the nine vertices. The first column stays quads; each quad of
  // the second is cut in two.
  meshes.back().faces = {{0, 1, 4, 3}, {1, 2, 5, -1}, {3, 4, 7, 6}, {4, 5, 8, -1},
                         {6, 7, 1, 0}, {7, 8, 2, -1}, {1, 5, 4, -1}, {4, 8, 7, -1},
                         {7, 2, 1, -1}};
  // Hides {1, 5, 4} and {7, 2, 1}, one half of two different split quads.
  meshes.back().hidden_faces = {6, 8};
  {
    MeshSpec fan{"fan of six triangles", {{0, 0, 0}}, {}, {}, {}};
    for (int i = 0; i < 6; i++) {
      fan.verts.push_back({float(i), 1.0f, 0.0f});
    }
    for (int i = 0; i < 6; i++) {
      // The modulo closes the fan: for i = 5 the triangle is 0, 6, 1. The centre has six edges and
      // the rim vertices three each.
      fan.faces.push_back({0, 1 + i, 1 + (i + 1) % 6, -1});
    }
    meshes.push_back(fan);
  }
  {
    /* A cube: every corner has three edges. */
    MeshSpec cube{"cube", {}, {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2},
                            {2, 6, 7, 3}, {3, 7, 4, 0}}, {}, {}};
    for (int i = 0; i < 8; i++) {
      cube.verts.push_back({float(i & 1), float((i >> 1) & 1), float(i >> 2)});
    }
    meshes.push_back(cube);
  }
  struct Pick {
    const char *name;
    // Gets the index into BuiltMesh::edges, so one pick chooses matching edges in both meshes.
    bool (*picked)(size_t i);
  };
  const Pick picks[] = {
      {"all", [](size_t) { return true; }},
      {"every second", [](size_t i) { return i % 2 == 0; }},
      {"every third", [](size_t i) { return i % 3 == 0; }},
      {"every fifth from the second", [](size_t i) { return i % 5 == 1; }},
      {"one", [](size_t i) { return i == 4; }},
      {"none", [](size_t) { return false; }},
  };
  for (const MeshSpec &spec : meshes) {
    for (const Pick &pick : picks) {
      for (int ring : {0, 1}) {
        SCOPED_TRACE(std::string(spec.name) + ", " + pick.name + (ring ? ", rings" : ", loops"));
        // walked gets one call that handles the whole selection; one_by_one gets a separate call
        // per start edge and serves as the reference.
        BuiltMesh walked(spec), one_by_one(spec);
        std::vector<EditMeshEdge *> starts;
        for (size_t i = 0; i < walked.edges.size(); i++) {
          if (pick.picked(i)) {
            EM_edge_select_flag_set(walked.edges[i], 1);
            EM_edge_select_flag_set(one_by_one.edges[i], 1);
            // The starts are noted before anything is walked. Gathering them from the selection
            // later would also take in edges that earlier loops had added.
            starts.push_back(one_by_one.edges[i]);
          }
        }
        EM_loop_multi_select(walked.em, ring);
        for (EditMeshEdge *start : starts) {
          if (ring) {
            EM_edge_ring_select(one_by_one.em, start, 1);
          }
          else {
            EM_edge_loop_select(one_by_one.em, start, 1);
          }
        }
        // Vertices are compared as well as edges, so a difference in flushing fails the test too.
        EXPECT_EQ(walked.selection(), one_by_one.selection());
      }
    }
  }
}

/* ---- Clicks in a projected view: world x, y in [-1, 1] fill the 200 x 100 region ---- */

class MouseSelect : public EditMeshContextTest
{
protected:
  EditMesh *m = nullptr;
  void SetUp() override
  {
    EditMeshContextTest::SetUp();
    /* The view walks the edit mesh through the index arrays it reaches by the hooks. */
    ED_mesh_hooks_install();
    /* A quad in the region's left half and a lone vertex on the right. */
    m = edit({{-0.8f, -0.8f, 0}, {-0.2f, -0.8f, 0}, {-0.2f, 0.8f, 0}, {-0.8f, 0.8f, 0},
              {0.6f, 0.0f, 0}},
             {{0, 1, 2, 3}});
    // Starting with everything selected lets a plain click show that it clears the rest: five
    // vertices go down to one.
    EM_flag_set_all(m, EM_SELECT);
  }
  // Index in list order, which follows the positions given to edit(): 0 to 3 are the quad's
  // corners, 4 the lone vertex.
  EditMeshVert *vert(int i) { return static_cast<EditMeshVert *>(QVI_list_link_at(&m->verts, i)); }
  // Null while the history is empty.
  EditMeshSelection *newest() { return static_cast<EditMeshSelection *>(m->selected.last); }
  int selected_verts()
  {
    int n = 0;
    for (auto *eve = static_cast<EditMeshVert *>(m->verts.first); eve; eve = eve->next) {
      n += (eve->select & EM_SELECT) ? 1 : 0;
    }
    return n;
  }
};

TEST_F(MouseSelect, AClickLeavesOnlyTheVertexSelectedNewestInTheHistory)
{
  m->selectmode = SCE_SELECT_VERTEX;
  const short mouse[2] = {162, 52}; /* (0.6, 0) is pixel (160, 50) */
  ASSERT_EQ(EM_mouse_select(C, mouse, 0), 1);
  EXPECT_EQ(selected_verts(), 1);
  EXPECT_EQ(vert(4)->select & EM_SELECT, EM_SELECT);
  ASSERT_NE(newest(), nullptr);
  EXPECT_EQ(newest()->data, vert(4));
  EXPECT_EQ(newest()->type, EDITVERT);

  /* With extend the selected vertex is deselected and leaves the history. */
  ASSERT_EQ(EM_mouse_select(C, mouse, 1), 1);
  EXPECT_EQ(selected_verts(), 0);
  EXPECT_EQ(m->selected.first, nullptr);

  // The lone vertex at pixel (160, 50) is the nearest, 39 pixels across and 49 down. Added
  // together that is 88, beyond the limit, while the straight distance of about 63 would be within
  // it; the expected miss therefore rests on the distance being a sum.
  const short nowhere[2] = {199, 99};
  EXPECT_EQ(EM_mouse_select(C, nowhere, 0), 0) << "nothing within 75 pixels";
}

TEST_F(MouseSelect, AFaceBecomesActiveAndSetsTheMaterialSlot)
{
  m->selectmode = SCE_SELECT_FACE;
  // Drops the selection from SetUp, so that the face's flag below can only come from the click.
  EM_flag_clear_all(m, EM_SELECT);
  auto *efa = static_cast<EditMeshFace *>(m->faces.first);
  efa->mat_nr = 2;
  // The quad spans x from -0.8 to -0.2 around y = 0; its middle (-0.5, 0) is pixel (50, 50).
  const short centre[2] = {50, 50};
  ASSERT_EQ(EM_mouse_select(C, centre, 0), 1);
  EXPECT_EQ(efa->select & EM_SELECT, EM_SELECT);
  EXPECT_EQ(m->act_face, efa);
  // The object's slot counts from 1 and the face's mat_nr from 0, so 2 becomes 3 here, while the
  // edit mesh keeps the 2.
  EXPECT_EQ(obedit->actcol, 3);
  EXPECT_EQ(m->mat_nr, 2);
  ASSERT_NE(newest(), nullptr);
  EXPECT_EQ(newest()->type, EDITFACE);
}

TEST_F(MouseSelect, ALoopClickSelectsTheNearestEdgesLoopAndAddsItInEdgeMode)
{
  m->selectmode = SCE_SELECT_EDGE;
  // Without this the quad's four edges would still be selected from SetUp, and the count below
  // would say nothing about the loop.
  EM_flag_clear_all(m, EM_SELECT);
  const short below[2] = {50, 12}; /* the quad's bottom edge runs along pixel row 10 */
  em_mouse_loop_select(C, below, 0, 0);
  int selected = 0;
  for (auto *eed = static_cast<EditMeshEdge *>(m->edges.first); eed; eed = eed->next) {
    selected += (eed->select & EM_SELECT) ? 1 : 0;
  }
  EXPECT_EQ(selected, 1) << "the loop does not turn the quad's corners";
  EXPECT_EQ(static_cast<EditMeshEdge *>(newest()->data)->v1->co[1], -0.8f);
  ASSERT_NE(newest(), nullptr);
  EXPECT_EQ(newest()->type, EDITEDGE);
}

} // namespace
