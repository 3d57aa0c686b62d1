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

#include <set>
#include <vector>

namespace
{

/* A w x h grid of unit quads in z = 0; vertex (x, y) at index y * (w + 1) + x. */
struct Grid : EditMeshFixture {
  int w, h;
  std::vector<EditMeshVert *> v;

  Grid(int w_, int h_, bool split_quad = false, int split_x = -1) : w(w_), h(h_)
  {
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
  std::set<EditMeshEdge *> row(int y, int x0, int x1)
  {
    std::set<EditMeshEdge *> out;
    for (int x = x0; x < x1; x++) {
      out.insert(edge(x, y, x + 1, y));
    }
    return out;
  }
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
  EM_edge_loop_select(g.em, g.edge(1, 1, 2, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.row(1, 0, 4));
}

TEST(EdgeLoop, StopsAtAPoleOfFiveEdges)
{
  Grid g(4, 3);
  EditMeshVert *spike = g.vert(2, 1, 1);
  EM_edge_create(g.em, g.at(2, 1), spike, nullptr);
  EM_edge_loop_select(g.em, g.edge(0, 1, 1, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.row(1, 0, 2));
}

TEST(EdgeLoop, FollowsTheFaceCountOfTheStartEdge)
{
  Grid g(4, 3);
  EM_edge_loop_select(g.em, g.edge(1, 0, 2, 0), 1);
  EXPECT_EQ(g.selected_edges(), g.row(0, 0, 4)) << "the boundary, one face each";
}

TEST(EdgeLoop, HiddenEdgesAreLeftOutAndZeroDeselects)
{
  Grid g(4, 3);
  g.edge(3, 1, 4, 1)->hide = 1;
  EM_edge_loop_select(g.em, g.edge(0, 1, 1, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.row(1, 0, 3));
  EM_edge_loop_select(g.em, g.edge(0, 1, 1, 1), 0);
  EXPECT_TRUE(g.selected_edges().empty());
}

TEST(EdgeRing, CrossesQuadsToOppositeEdges)
{
  Grid g(4, 1);
  EM_edge_ring_select(g.em, g.edge(1, 0, 1, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.rungs(0, 0, 4));
}

TEST(EdgeRing, StopsAtATriangle)
{
  Grid g(4, 1, true, 2);
  EM_edge_ring_select(g.em, g.edge(0, 0, 0, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.rungs(0, 0, 2));
}

TEST(EdgeRing, StopsAtAnEdgeOfThreeFaces)
{
  Grid g(4, 1);
  /* A fin on the rung at x = 3. */
  EditMeshVert *p = g.vert(3, 0, 1), *q = g.vert(3, 1, 1);
  EM_face_create(g.em, g.at(3, 0), g.at(3, 1), q, p, nullptr, nullptr);
  EM_edge_ring_select(g.em, g.edge(0, 0, 0, 1), 1);
  EXPECT_EQ(g.selected_edges(), g.rungs(0, 0, 2));
}

TEST(FaceLoop, SelectsTheRingsQuadsOrOnlyMarksThem)
{
  Grid g(3, 2);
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
      EXPECT_FLOAT_EQ(efa->v1->co[1], 0.0f);
      row0++;
    }
  }
  EXPECT_EQ(row0, 3);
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
    EM_flag_set_all(m, EM_SELECT);
  }
  EditMeshVert *vert(int i) { return static_cast<EditMeshVert *>(QVI_list_link_at(&m->verts, i)); }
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

  const short nowhere[2] = {199, 99};
  EXPECT_EQ(EM_mouse_select(C, nowhere, 0), 0) << "nothing within 75 pixels";
}

TEST_F(MouseSelect, AFaceBecomesActiveAndSetsTheMaterialSlot)
{
  m->selectmode = SCE_SELECT_FACE;
  EM_flag_clear_all(m, EM_SELECT);
  auto *efa = static_cast<EditMeshFace *>(m->faces.first);
  efa->mat_nr = 2;
  const short centre[2] = {50, 50};
  ASSERT_EQ(EM_mouse_select(C, centre, 0), 1);
  EXPECT_EQ(efa->select & EM_SELECT, EM_SELECT);
  EXPECT_EQ(m->act_face, efa);
  EXPECT_EQ(obedit->actcol, 3);
  EXPECT_EQ(m->mat_nr, 2);
  ASSERT_NE(newest(), nullptr);
  EXPECT_EQ(newest()->type, EDITFACE);
}

TEST_F(MouseSelect, ALoopClickSelectsTheNearestEdgesLoopAndAddsItInEdgeMode)
{
  m->selectmode = SCE_SELECT_EDGE;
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
