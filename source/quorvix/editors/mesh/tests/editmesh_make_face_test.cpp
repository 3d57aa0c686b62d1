/* F-gons from selected faces, edges and faces from selected vertices or an edge net, and the
 * duplicate operator, run through their operators on a mesh object in edit mode. */

#include "editmesh_operator_fixture.h"

#include "QVI_math_vector.h"

#include <cmath>
#include <string>

namespace
{

/* 3 x 3 vertices, four unit quads counter-clockwise seen from +z; vertex 4 is the middle. */
const std::vector<std::array<float, 3>> grid_verts = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                                      {0, 1, 0}, {1, 1, 0}, {2, 1, 0},
                                                      {0, 2, 0}, {1, 2, 0}, {2, 2, 0}};
// Faces 0 and 1 share the edge 1-4, and all four quads meet at vertex 4, which makes it an
// interior vertex once they are selected together.
const std::vector<std::array<int, 4>> grid_faces = {
    {0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}};

class MakeFace : public EditMeshOperatorTest
{
protected:
  // Walks the face list from its head, so a test can tell triangles (3) from quads (4) without
  // depending on the order of the faces.
  int count_faces(int corners) const
  {
    int n = 0;
    for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
      n += em_face_corner_count(efa) == corners ? 1 : 0;
    }
    return n;
  }
};

TEST_F(MakeFace, FgonOfTwoQuadsMarksTheSharedEdgeAndClearsAgain)
{
  edit(grid_verts, grid_faces);
  select_faces({0, 1});
  /* The numbering moves the grouped faces to the end of the list. */
  EditMeshFace *grouped = face(0);
  EXPECT_EQ(run("MESH_OT_fgon_make"), OPERATOR_FINISHED);
  EditMeshEdge *shared = EM_edge_lookup(em(), vert(1), vert(4));
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->hide & EM_EDGE_FGON);
  EXPECT_NE(shared->fgon_index, 0);
  // Of the grid's twelve edges only 1-4 lies between the two selected quads. The count shows that
  // no outline edge was marked along with it.
  int inner = 0;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em()->edges.first); eed; eed = eed->next) {
    inner += (eed->hide & EM_EDGE_FGON) ? 1 : 0;
  }
  EXPECT_EQ(inner, 1);
  EXPECT_TRUE(grouped->fgon_flag & EM_FACE_FGON);

  // The clear works on the selection left by the make and has to undo both marks, the one on the
  // edge and the one on the face.
  EXPECT_EQ(run("MESH_OT_fgon_clear"), OPERATOR_FINISHED);
  EXPECT_FALSE(shared->hide & EM_EDGE_FGON);
  EXPECT_EQ(grouped->fgon_flag, 0);
}

TEST_F(MakeFace, FgonRefusals)
{
  struct Case {
    std::initializer_list<int> faces;
    const char *op;
    const char *report;
  };
  // All four quads enclose vertex 4, which the first case refuses. Clearing with nothing selected
  // cancels silently: its empty report also means that the text of the run before must not show
  // through.
  const Case cases[] = {
      {{0, 1, 2, 3}, "MESH_OT_fgon_make", "Cannot make a polygon with interior vertices"},
      {{}, "MESH_OT_fgon_make", "No faces were selected to make FGon"},
      {{}, "MESH_OT_fgon_clear", ""},
  };
  edit(grid_verts, grid_faces);
  for (const Case &c : cases) {
    select_faces(c.faces);
    EXPECT_EQ(run(c.op), OPERATOR_CANCELLED) << c.report;
    EXPECT_EQ(last_report(), c.report);
    for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em()->edges.first); eed;
         eed = eed->next) {
      EXPECT_FALSE(eed->hide & EM_EDGE_FGON);
    }
  }
}

TEST_F(MakeFace, EdgeFaceAddRefusals)
{
  struct Case {
    std::initializer_list<int> verts;
    const char *report;
  };
  const Case cases[] = {
      {{0}, "More vertices are needed to make an edge/face"},
      {{}, "More vertices are needed to make an edge/face"},
      {{0, 1, 2}, "The selected vertices already form a face"},
      {{0, 1, 2, 3}, "The selected vertices already form a face"},
      /* A quad over corners 1, 2, 3 of the existing triangle (0, 1, 2) and the free corner. */
      {{0, 1, 2, 4}, "The selected vertices already form a face"},
  };
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 3, 0}}, {{0, 1, 2, 0}, {5, 6, 7, 8}});
  for (const Case &c : cases) {
    // The cases share one mesh, so the count is taken anew before each run.
    const int faces = em()->totface;
    select_verts(c.verts);
    // A refusal still returns finished. It shows only in the report and in the unchanged face
    // count.
    EXPECT_EQ(run("MESH_OT_edge_face_add"), OPERATOR_FINISHED);
    EXPECT_EQ(last_report(), c.report);
    EXPECT_EQ(em()->totface, faces);
  }
}

TEST_F(MakeFace, TwoVerticesGiveASelectedEdge)
{
  // Two vertices are the smallest selection that works, and they yield an edge alone, never a
  // face.
  edit({{0, 0, 0}, {1, 0, 0}}, {});
  select_verts({0, 1});
  EXPECT_EQ(run("MESH_OT_edge_face_add"), OPERATOR_FINISHED);
  EditMeshEdge *eed = EM_edge_lookup(em(), vert(0), vert(1));
  ASSERT_NE(eed, nullptr);
  EXPECT_TRUE(eed->select & EM_SELECT);
  EXPECT_EQ(em()->totface, 0);
}

TEST_F(MakeFace, BowTieCornersGiveTheConvexOrder)
{
  /* In list order the corners cross: (0,0) (1,1) (1,0) (0,1). */
  edit({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {});
  // Taken in list order, 0-1 and 2-3 would be the two diagonals of the square. The order 0, 2, 1,
  // 3 walks round its outline instead, counter-clockwise seen from +z, which is why the normal
  // below points up.
  select_verts({0, 1, 2, 3});
  EXPECT_EQ(run("MESH_OT_edge_face_add"), OPERATOR_FINISHED);
  ASSERT_EQ(em()->totface, 1);
  EditMeshFace *efa = face(0);
  EXPECT_EQ(efa->v1, vert(0));
  EXPECT_EQ(efa->v2, vert(2));
  EXPECT_EQ(efa->v3, vert(1));
  EXPECT_EQ(efa->v4, vert(3));
  EXPECT_TRUE(efa->select & EM_SELECT);
  EXPECT_TRUE(efa->flag & 1) << "no neighbours: smooth";
  EXPECT_NEAR(efa->n[2], 1.0f, 1e-5f);
}

TEST_F(MakeFace, TwoTrianglesOfFourVerticesJoinIntoAQuad)
{
  // The triangles share the diagonal 0-2. With all four corners selected they are replaced by one
  // quad, so no triangle may remain beside it.
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 0}, {0, 2, 3, 0}});
  select_verts({0, 1, 2, 3});
  EXPECT_EQ(run("MESH_OT_edge_face_add"), OPERATOR_FINISHED);
  EXPECT_EQ(count_faces(4), 1);
  EXPECT_EQ(count_faces(3), 0);
}

TEST_F(MakeFace, FourEdgesOfALoopCloseIntoTheirQuad)
{
  /* Loose edges 0-1, 1-2, 2-3, 3-0 in a list order whose corners alone would cross. */
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
  select_verts({0, 1, 2, 3});
  EXPECT_EQ(run("MESH_OT_edge_face_add"), OPERATOR_FINISHED);
  ASSERT_EQ(em()->totface, 1);
  // Still four: the quad takes over the loose edges and adds neither a second edge on a pair nor a
  // diagonal.
  EXPECT_EQ(em()->totedge, 4);
}

TEST_F(MakeFace, NewFaceFollowsTheSmoothingAndWindingOfItsNeighbour)
{
  struct Case {
    bool neighbour_smooth;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    /* A quad facing +z and a loose vertex beside its edge 1-2. */
    edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0}}, {{0, 1, 2, 3}});
    // Bit 1 of the flag is the smooth bit. The new triangle has to copy it from the quad in both
    // states, so a fixed default would fail one of the two rounds.
    face(0)->flag = c.neighbour_smooth ? 1 : 0;
    select_verts({1, 2, 4});
    EXPECT_EQ(run("MESH_OT_edge_face_add"), OPERATOR_FINISHED);
    ASSERT_EQ(em()->totface, 2);
    // The new face is appended behind the quad, hence index 1.
    EditMeshFace *tri = face(1);
    EXPECT_EQ(bool(tri->flag & 1), c.neighbour_smooth);
    /* Listed as 1, 2, 4 it would run along the shared edge the same way as the quad. */
    EXPECT_NEAR(tri->n[2], 1.0f, 1e-5f);
    // The quad runs along the shared edge from 1 to 2, so a neighbour with the same facing must
    // run from 2 to 1. The order 1, 4, 2 does so on its closing side.
    EXPECT_EQ(tri->v1, vert(1));
    EXPECT_EQ(tri->v2, vert(4));
    EXPECT_EQ(tri->v3, vert(2));
    // The next round builds its own mesh with edit(), so this one is freed first.
    edit_mesh_free(obedit);
  }
}

TEST_F(MakeFace, FiveVerticesFillTheirEdgeNet)
{
  /* A square ring and a triangle hung on its side 1-2. */
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0}}, {},
       {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 2}});
  select_verts({0, 1, 2, 3, 4});
  EXPECT_EQ(run("MESH_OT_edge_face_add"), OPERATOR_FINISHED);
  EXPECT_EQ(count_faces(4), 1);
  EXPECT_EQ(count_faces(3), 1);
  // The quad's four sides and the triangle's three share 1-2, which makes 4 + 3 - 1 = 6 edges. All
  // of them were there before, so the fill creates none.
  EXPECT_EQ(em()->totedge, 6);
  for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
    EXPECT_TRUE(efa->select & EM_SELECT);
  }
}

/* The faces an edge net gives, in list order: corners by vertex index, then 's' for smooth. */
TEST_F(MakeFace, EdgeNetFacesKeepTheirOrderWindingAndSmoothing)
{
  struct Case {
    const char *name;
    std::vector<std::array<float, 3>> verts;
    std::vector<std::array<int, 4>> faces;
    std::vector<std::array<int, 2>> edges;
    bool smooth;
    std::initializer_list<int> selected;
    const char *expected;
  };
  // The six horizontal edges come first, then the six vertical ones. The expected strings depend
  // on the order of the faces, so reordering this list may change them.
  const std::vector<std::array<int, 2>> grid_edges = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {6, 7},
                                                      {7, 8}, {0, 3}, {3, 6}, {1, 4}, {4, 7},
                                                      {2, 5}, {5, 8}};
  std::vector<std::array<int, 2>> diagonal_edges = grid_edges;
  // The diagonals 0-4 and 4-8 split the lower left and the upper right cell, so these two come out
  // as triangle pairs while the other two cells stay quads.
  diagonal_edges.push_back({0, 4});
  diagonal_edges.push_back({4, 8});
  // Vertex 0 is the hub with five vertices around it. The given triangle 0, 2, 1 runs clockwise
  // seen from +z and the new ones must follow it: it passes the spoke 0-1 from 1 to 0, so the
  // neighbour 0, 1, 5 passes it from 0 to 1.
  const std::vector<std::array<float, 3>> fan_verts = {
      {0, 0, 0}, {1, 0, 0}, {0.3f, 1, 0}, {-0.8f, 0.6f, 0}, {-0.8f, -0.6f, 0}, {0.3f, -1, 0}};
  const Case cases[] = {
      {"loose grid", grid_verts, {}, grid_edges, false, {0, 1, 2, 3, 4, 5, 6, 7, 8},
       "0143s 1254s 3476s 4587s "},
      {"grid with diagonals", grid_verts, {}, diagonal_edges, false,
       {0, 1, 2, 3, 4, 5, 6, 7, 8}, "014s 043s 1254s 3476s 458s 487s "},
      {"beside a flat quad", grid_verts, {{0, 1, 4, 3}}, grid_edges, false, {1, 2, 4, 5, 7, 8},
       "0143 1254 4587 "},
      {"beside a smooth quad", grid_verts, {{0, 1, 4, 3}}, grid_edges, true, {1, 2, 4, 5, 7, 8},
       "0143s 1254s 4587s "},
      {"fan round a smooth triangle", fan_verts, {{0, 2, 1, 0}},
       {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}}, true,
       {0, 1, 2, 3, 4, 5}, "021s 015s 032s 043s 054s "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    edit(c.verts, c.faces, c.edges);
    for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
      // Sets the smoothing of the faces given by the case before the operator runs. Without such
      // faces the new ones come out smooth although the case says false, as the two loose grids
      // show.
      efa->flag = c.smooth ? 1 : 0;
    }
    select_verts(c.selected);
    EXPECT_EQ(run("MESH_OT_edge_face_add"), OPERATOR_FINISHED);
    std::string got;
    for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        int index = 0;
        // The index is the corner's position in the vertex list. The cases have at most nine
        // vertices, so each index is a single digit and the joined string stays unambiguous.
        for (EditMeshVert *eve = vert(0); eve != em_face_vert(efa, i); eve = eve->next) {
          index++;
        }
        got += std::to_string(index);
      }
      got += (efa->flag & 1) ? "s " : " ";
    }
    EXPECT_EQ(got, c.expected);
    edit_mesh_free(obedit);
  }
}

TEST_F(MakeFace, DuplicateCopiesTheSelection)
{
  edit(grid_verts, grid_faces);
  select_faces({0});
  EXPECT_EQ(run("MESH_OT_duplicate"), OPERATOR_FINISHED);
  // The copy brings its own four corners, 9 + 4 = 13, and shares none with the original quad.
  EXPECT_EQ(em()->totvert, 13);
  EXPECT_EQ(em()->totface, 5);
  EXPECT_EQ(EM_count_selected_faces(em()), 1);
  EXPECT_FALSE(face(0)->select & EM_SELECT) << "the copy is selected, not the original";
}

} // namespace
