/* Shortest edge paths: the step cost, the straight route winning, the second run clearing it,
 * hidden edges that cut the mesh, the tag modes and the clicks that build the path. */

#include "editmesh_selection_ops_fixture.h"
#include "editmesh_test_fixture.h"

#include "mesh_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

namespace
{

// Checks the edge path search on small flat grids, first by its step cost, then by calling the
// search directly, then through the operator that a click runs. The EdgePath helpers turn the mesh
// into sets of edges, so a result is compared as a whole route and a stray tag fails too. What
// counts as tagged depends on the scene's edge mode, so a test sets the mode before it runs the
// search and reads the tags under the same mode.
TEST(EdgePathCost, OnAUnitGridAStraightStepCostsThreeAndATurnFour)
{
  EditMeshFixture f;
  EditMeshVert *a = f.vert(0, 0, 0), *b = f.vert(1, 0, 0), *c = f.vert(2, 0, 0),
               *d = f.vert(1, 1, 0), *far = f.vert(5, 5, 0);
  // The edge every case starts from, along x from (0,0) to (1,0). The first two cases leave from
  // its end b; the edge from c to far shares no vertex with it.
  EditMeshEdge *ab = EM_edge_create(f.em, a, b, nullptr);
  struct Case {
    const char *name;
    EditMeshEdge *to;
    float cost;
  };
  const Case cases[] = {
      {"straight", EM_edge_create(f.em, b, c, nullptr), 3.0f},
      {"turn", EM_edge_create(f.em, b, d, nullptr), 4.0f},
      {"not adjacent", EM_edge_create(f.em, c, far, nullptr), 1e20f},
  };
  for (const Case &k : cases) {
    EXPECT_FLOAT_EQ(EM_edge_path_step_cost(ab, k.to), k.cost) << k.name;
  }
}

class EdgePath : public EditMeshOperatorTest
{
protected:
  std::set<EditMeshEdge *> tagged()
  {
    std::set<EditMeshEdge *> out;
    for (auto *eed = static_cast<EditMeshEdge *>(em()->edges.first); eed; eed = eed->next) {
      if (EM_edge_tag_get(scene, eed)) {
        out.insert(eed);
      }
    }
    return out;
  }
  // x1 is exclusive for the edges: row(1, 0, 4) holds the four edges from x = 0 to x = 4 at y = 1.
  std::set<EditMeshEdge *> row(int y, int x0, int x1)
  {
    std::set<EditMeshEdge *> out;
    for (int x = x0; x < x1; x++) {
      out.insert(edge(x, y, x + 1, y));
    }
    return out;
  }
};

TEST_F(EdgePath, TheStraightRowWinsAndASecondRunClearsItInEveryTagMode)
{
  grid(4, 2, 1.0f, 0, 0);
  struct Case {
    int mode;
    const char *name;
  };
  const Case cases[] = {{0, "select"}, {1, "seam"}, {2, "sharp"}, {3, "crease"}, {4, "bevel"}};
  for (const Case &c : cases) {
    scene->toolsettings->edge_mode = short(c.mode);
    /* From the middle row's first edge to its last: a staircase through the bottom row costs
     * more than the four straight edges. */
    ASSERT_EQ(EM_edge_tag_shortest_path(scene, em(), edge(0, 1, 1, 1), edge(3, 1, 4, 1)), 1)
        << c.name;
    EXPECT_EQ(tagged(), row(1, 0, 4)) << c.name;
    // The same ends again: the whole route is tagged by now, so this run takes the tags off.
    ASSERT_EQ(EM_edge_tag_shortest_path(scene, em(), edge(0, 1, 1, 1), edge(3, 1, 4, 1)), 1);
    EXPECT_TRUE(tagged().empty()) << c.name << ": a fully tagged path is cleared";
  }
  scene->toolsettings->edge_mode = 1;
  EM_edge_tag_shortest_path(scene, em(), edge(0, 0, 1, 0), edge(1, 0, 2, 0));
  EXPECT_EQ(edge(0, 0, 1, 0)->seam, 255);
}

TEST_F(EdgePath, OfTwoRoutesWithAsManyEdgesTheOneWithFewerTurnsWins)
{
  grid(3, 2, 1.0f, 0, 0);
  /* Along the bottom and up (straight, turn, straight) or up a staircase (three turns). */
  ASSERT_EQ(EM_edge_tag_shortest_path(scene, em(), edge(0, 0, 1, 0), edge(2, 1, 2, 2)), 1);
  // By the step costs above, the route along the bottom costs 3 + 4 + 3 = 10 and the staircase 4 +
  // 4 + 4 = 12.
  EXPECT_EQ(tagged(), (std::set<EditMeshEdge *>{edge(0, 0, 1, 0), edge(1, 0, 2, 0),
                                                edge(2, 0, 2, 1), edge(2, 1, 2, 2)}));
}

TEST_F(EdgePath, AroundAHiddenEdgeAndNoPathWhenHiddenEdgesCutTheMesh)
{
  grid(4, 2, 1.0f, 0, 0);
  edge(2, 1, 3, 1)->hide = EM_EDGE_HIDDEN;
  ASSERT_EQ(EM_edge_tag_shortest_path(scene, em(), edge(0, 1, 1, 1), edge(3, 1, 4, 1)), 1);
  EXPECT_EQ(tagged().count(edge(2, 1, 3, 1)), 0u);
  EXPECT_EQ(tagged().count(edge(3, 1, 4, 1)), 1u);
  // Drops the first run's selection, so that the empty set expected below speaks for the second
  // run alone.
  EM_flag_clear_all(em(), EM_SELECT);
  for (auto *eed = static_cast<EditMeshEdge *>(em()->edges.first); eed; eed = eed->next) {
    // Hiding each edge that touches x = 2 leaves the start on the left and the goal on the right
    // with no visible edge between them.
    if (eed->v1->co[0] == 2.0f || eed->v2->co[0] == 2.0f) {
      eed->hide = EM_EDGE_HIDDEN;
    }
  }
  EXPECT_EQ(EM_edge_tag_shortest_path(scene, em(), edge(0, 1, 1, 1), edge(3, 1, 4, 1)), 0);
  EXPECT_TRUE(tagged().empty());
  for (auto *eed = static_cast<EditMeshEdge *>(em()->edges.first); eed; eed = eed->next) {
    EXPECT_EQ(eed->mark2 & 2, 0) << "finished marks are cleared";
  }
}

/* Clicks on a 4 x 2 grid of 0.4 cells from world (-0.8, -0.4). */
class EdgePathClick : public EdgePath
{
protected:
  void SetUp() override
  {
    EdgePath::SetUp();
    scene->toolsettings->selectmode = SCE_SELECT_EDGE;
    grid(4, 2, 0.4f, -0.8f, -0.4f);
  }
  void click(int x0, int y0, int x1, int y1)
  {
    // The middle of the edge: half a cell is 0.2, so the edge from (0,1) to (1,1) is clicked at
    // world (-0.6, 0).
    const auto at = pixel(-0.8f + 0.2f * float(x0 + x1), -0.4f + 0.2f * float(y0 + y1));
    EXPECT_EQ(run("MESH_OT_select_shortest_path", {}, at.data()), OPERATOR_FINISHED);
  }
  EditMeshSelection *newest() { return static_cast<EditMeshSelection *>(em()->selected.last); }
};

TEST_F(EdgePathClick, ASecondClickSelectsTheRouteAndKeepsOnlyTheClickedEdgeInTheHistory)
{
  click(0, 1, 1, 1);
  EXPECT_EQ(tagged(), row(1, 0, 1)) << "no history edge: the clicked edge alone";
  ASSERT_NE(newest(), nullptr);
  EXPECT_EQ(newest()->data, edge(0, 1, 1, 1));
  click(3, 1, 4, 1);
  EXPECT_EQ(tagged(), row(1, 0, 4));
  ASSERT_NE(newest(), nullptr);
  EXPECT_EQ(newest()->data, edge(3, 1, 4, 1));
  EXPECT_EQ(newest()->prev, nullptr) << "the former end left the history";
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x105A0000u, obedit->data));
  // The clicked edge is now the newest history entry itself, so there is no route to search for.
  click(3, 1, 4, 1);
  EXPECT_EQ(tagged(), row(1, 0, 3)) << "the clicked history edge toggles alone";
  EXPECT_EQ(em()->selected.first, nullptr);
}

TEST_F(EdgePathClick, SeamModeMarksTheRouteAndTurnsOnTheSeamDisplay)
{
  scene->toolsettings->edge_mode = 1;
  auto *me = static_cast<Mesh *>(obedit->data);
  // Starts with no display flags, so the seam flag found at the end was set by the clicks.
  me->drawflag = 0;
  click(0, 0, 1, 0);
  click(2, 0, 3, 0);
  EXPECT_EQ(tagged(), row(0, 0, 3));
  EXPECT_EQ(edge(1, 0, 2, 0)->seam, 255);
  EXPECT_EQ(me->drawflag & ME_DRAW_SEAMS, ME_DRAW_SEAMS);
  // In seam mode the route lives in the seams, while selection only follows the last clicked edge.
  EXPECT_EQ(edge(0, 0, 1, 0)->select & EM_SELECT, 0) << "the former end is deselected";
  EXPECT_EQ(edge(2, 0, 3, 0)->select & EM_SELECT, EM_SELECT);
}

} // namespace
