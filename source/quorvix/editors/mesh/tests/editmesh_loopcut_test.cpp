/* The edge ring click and the loop cut on the fixture's grid: which ring a click takes, face-mode
 * loop selection, the cut count under the wheel, the cut itself and what it selects,
 * cancelling. */

#include "editmesh_loopcut_fixture.h"

#include <cmath>

namespace
{

using namespace loopcut_fixture;
using LoopCut = LoopCutTest;

// Every edge starts selected, so comparing the whole set checks both halves at once: the four
// horizontal edges of column 1 stay in it, and the other 20 of the grid's 24 edges have to drop
// out.
TEST_F(LoopCut, ARingFromAHorizontalEdgeCoversItsColumnBothWays)
{
  em()->selectmode = SCE_SELECT_EDGE;
  EM_flag_set_all(em(), EM_SELECT);
  Instance ring("MESH_OT_edgering_select", &reports);
  ASSERT_NE(ring.ot, nullptr);
  EXPECT_EQ(invoke(ring, MID_X, MID_Y), OPERATOR_FINISHED);
  EXPECT_EQ(selected_edges(), column(1)) << "without extend the old selection goes";
  // The click is done inside invoke without a modal run, so no run data may be left on the
  // operator.
  EXPECT_EQ(ring.op.customdata, nullptr);
}

// The state of the clicked edge decides the direction. It is selected at the first click, so the
// ring is cleared. The second click reuses the same instance, with extend still set, finds the
// edge unselected and adds the ring back.
TEST_F(LoopCut, AnExtendedRingFromASelectedEdgeDeselectsTheRing)
{
  em()->selectmode = SCE_SELECT_EDGE;
  EM_flag_set_all(em(), EM_SELECT);
  Instance ring("MESH_OT_edgering_select", &reports);
  RNA_boolean_set(ring.op.ptr, "extend", 1);
  EXPECT_EQ(invoke(ring, MID_X, MID_Y), OPERATOR_FINISHED);
  for (EditMeshEdge *eed : column(1)) {
    EXPECT_FALSE(eed->select & EM_SELECT);
  }
  EXPECT_TRUE(edge_at(0, 0, 0, 1)->select & EM_SELECT) << "edges off the ring stay selected";

  /* From an unselected edge the same click adds the ring. */
  EXPECT_EQ(invoke(ring, MID_X, MID_Y), OPERATOR_FINISHED);
  for (EditMeshEdge *eed : column(1)) {
    EXPECT_TRUE(eed->select & EM_SELECT);
  }
}

// The ring operator itself returns cancelled here although the selection does change, so the test
// judges the run by the faces and not by the result code.
TEST_F(LoopCut, InFaceOnlyModeTheRingClickSelectsAFaceLoop)
{
  em()->selectmode = SCE_SELECT_FACE;
  EM_flag_clear_all(em(), EM_SELECT);
  Instance ring("MESH_OT_edgering_select", &reports);
  EXPECT_EQ(invoke(ring, MID_X, MID_Y), OPERATOR_CANCELLED);
  int selected = 0;
  for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
    if (efa->select & EM_SELECT) {
      selected++;
      // The middle column runs from grid_x(1) = -0.25 to grid_x(2) = 0.25, which puts its face
      // centres at x 0.
      EXPECT_FLOAT_EQ(efa->cent[0], 0.0f) << "the faces of the middle column";
    }
  }
  EXPECT_EQ(selected, GRID);
}

TEST_F(LoopCut, NoEdgeNearTheMouse)
{
  /* A mesh far off to the left leaves the right of the region empty. */
  for (auto *eve = static_cast<EditMeshVert *>(em()->verts.first); eve; eve = eve->next) {
    // The grid's x range of -0.75 to 0.75 becomes -0.975 to -0.825, that is pixels 2.5 to 17.5. A
    // click at x 190 is then more than 170 pixels from the nearest edge.
    eve->co[0] = eve->co[0] * 0.1f - 0.9f;
  }
  const int verts = em()->totvert;
  Instance ring("MESH_OT_edgering_select", &reports);
  EXPECT_EQ(invoke(ring, 190, 50), OPERATOR_CANCELLED);

  Instance cut("MESH_OT_loopcut", &reports);
  EXPECT_EQ(invoke(cut, 190, 50), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(modal(cut, LEFTMOUSE, WM_EVENT_PRESS, 190, 50), OPERATOR_FINISHED)
      << "a click without an edge finishes without cutting";
  EXPECT_EQ(em()->totvert, verts);
}

/* The cut count the modal handler leaves after a sequence of events, and what the click cuts. */
TEST_F(LoopCut, TheWheelAndPageKeysSetTheCutCount)
{
  struct Case {
    std::vector<std::array<int, 2>> events; /* kind, state */
    int cuts;
  };
  // The count starts at one and never drops below it: page up, down, down gives 2, 1, 1. Wheel and
  // page keys count on press only. In the last case the left button is released and the right
  // button and Escape are pressed, the halves of those events that neither confirm nor cancel, so
  // the 2 from page up remains.
  const std::vector<Case> cases = {
      {{{WHEELDOWNMOUSE, WM_EVENT_PRESS}}, 1},
      {{{WHEELUPMOUSE, WM_EVENT_PRESS}, {WHEELUPMOUSE, WM_EVENT_PRESS}}, 3},
      {{{PAGE_UP, WM_EVENT_PRESS}, {PAGE_DOWN, WM_EVENT_PRESS}, {PAGE_DOWN, WM_EVENT_PRESS}}, 1},
      {{{WHEELUPMOUSE, WM_EVENT_RELEASE}, {PAGE_UP, WM_EVENT_RELEASE}}, 1},
      {{{PAGE_UP, WM_EVENT_PRESS}, {LEFTMOUSE, WM_EVENT_RELEASE}, {RIGHTMOUSE, WM_EVENT_PRESS},
        {ESC, WM_EVENT_PRESS}, {A, WM_EVENT_PRESS}},
       2},
  };
  for (size_t k = 0; k < cases.size(); k++) {
    SCOPED_TRACE(k);
    rebuild();
    Instance cut("MESH_OT_loopcut", &reports);
    ASSERT_EQ(invoke(cut, MID_X, MID_Y), OPERATOR_RUNNING_MODAL);
    for (const auto &e : cases[k].events) {
      EXPECT_EQ(modal(cut, e[0], e[1]), OPERATOR_RUNNING_MODAL);
    }
    EXPECT_EQ(RNA_int_get(cut.op.ptr, "number_cuts"), cases[k].cuts);
    EXPECT_EQ(modal(cut, LEFTMOUSE, WM_EVENT_PRESS), OPERATOR_FINISHED);
    /* Each cut adds a vertex on each of the column's four edges. */
    EXPECT_EQ(em()->totvert, (GRID + 1) * (GRID + 1) + 4 * cases[k].cuts);
    // Each cut splits the column's three quads once more. Three cuts give 16 + 12 = 28 vertices
    // and 9 + 9 = 18 faces.
    EXPECT_EQ(em()->totface, GRID * GRID + GRID * cases[k].cuts);
  }
}

TEST_F(LoopCut, ACutInFaceModeLeavesEdgeModeWithTheNewLoopSelected)
{
  struct Case {
    short mode, after;
  };
  // The cut drops the face bit from the mode. Face mode alone would leave no mode at all, so edge
  // mode takes its place, while a vertex bit that was already set is kept.
  const Case cases[] = {
      {SCE_SELECT_FACE, SCE_SELECT_EDGE},
      {SCE_SELECT_VERTEX | SCE_SELECT_FACE, SCE_SELECT_VERTEX},
      {SCE_SELECT_VERTEX, SCE_SELECT_VERTEX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    rebuild();
    // The mode is held both in the scene's tool settings and in the edit mesh. Both are set here
    // because both are compared after the cut.
    scene->toolsettings->selectmode = c.mode;
    em()->selectmode = c.mode;
    EM_flag_set_all(em(), EM_SELECT);
    Instance cut("MESH_OT_loopcut", &reports);
    ASSERT_EQ(invoke(cut, MID_X, MID_Y), OPERATOR_RUNNING_MODAL);
    ASSERT_EQ(modal(cut, LEFTMOUSE, WM_EVENT_PRESS), OPERATOR_FINISHED);
    EXPECT_EQ(em()->selectmode, c.after);
    EXPECT_EQ(scene->toolsettings->selectmode, c.after);
    const std::set<EditMeshEdge *> sel = selected_edges();
    EXPECT_EQ(sel.size(), size_t(GRID)) << "the new loop across the column's three quads";
    for (EditMeshEdge *eed : sel) {
      EXPECT_FLOAT_EQ(eed->v1->co[0], 0.0f);
      EXPECT_FLOAT_EQ(eed->v2->co[0], 0.0f);
    }
    EXPECT_EQ(cut.op.customdata, nullptr);
  }
}

// The mesh is not rebuilt between the two kinds, so the second round also relies on the first
// cancel having left the grid untouched.
TEST_F(LoopCut, RightButtonOrEscapeCancelOnRelease)
{
  for (int kind : {RIGHTMOUSE, ESC}) {
    Instance cut("MESH_OT_loopcut", &reports);
    ASSERT_EQ(invoke(cut, MID_X, MID_Y), OPERATOR_RUNNING_MODAL);
    EXPECT_NE(region_type.drawcalls.first, nullptr) << "the preview is drawn while running";
    /* Moving onto another edge keeps running. */
    EXPECT_EQ(modal(cut, MOUSEMOVE, WM_EVENT_NOTHING, 25, 25), OPERATOR_RUNNING_MODAL);
    // The press must not end the run; the release that follows does.
    EXPECT_EQ(modal(cut, kind, WM_EVENT_PRESS), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(modal(cut, kind, WM_EVENT_RELEASE), OPERATOR_CANCELLED);
    EXPECT_EQ(cut.op.customdata, nullptr);
    EXPECT_EQ(em()->totvert, (GRID + 1) * (GRID + 1));
  }
}

TEST_F(LoopCut, TheCutFollowsTheEdgeTheMouseMovedTo)
{
  Instance cut("MESH_OT_loopcut", &reports);
  ASSERT_EQ(invoke(cut, MID_X, MID_Y), OPERATOR_RUNNING_MODAL);
  /* The vertical edge (0, 1)-(0, 2) lies along pixel column 25 between rows 37.5 and 62.5: its
   * ring is the middle row of quads. */
  EXPECT_EQ(modal(cut, MOUSEMOVE, WM_EVENT_NOTHING, 27, 50), OPERATOR_RUNNING_MODAL);
  ASSERT_EQ(modal(cut, LEFTMOUSE, WM_EVENT_PRESS, 27, 50), OPERATOR_FINISHED);
  for (EditMeshEdge *eed : selected_edges()) {
    EXPECT_FLOAT_EQ(eed->v1->co[1], 0.0f) << "a horizontal loop through the middle row";
    EXPECT_FLOAT_EQ(eed->v2->co[1], 0.0f);
  }
  // The loop above passes on an empty selection, so the count is what proves that a cut was made
  // and selected.
  EXPECT_EQ(selected_edges().size(), size_t(GRID));
}

} // namespace
