/* The edge ring click and the loop cut on a 3 x 3 grid seen through the fixture's projected view
 * (world x, y in [-1, 1] fill the 200 x 100 region): which ring a click takes, face-mode loop
 * selection, the cut count under the wheel, the cut itself and what it selects, cancelling. */

#include "editmesh_operator_fixture.h"

#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "WM_event_types.h"

#include <cmath>
#include <set>
#include <vector>

namespace
{

/* Grid vertex (i, j) at world (-0.75 + 0.5 i, -0.75 + 0.5 j): region pixel x 25 + 50 i, y
 * 12.5 + 25 j. */
constexpr int N = 3;

float grid_x(int i)
{
  return -0.75f + 0.5f * float(i);
}

class LoopCut : public EditMeshOperatorTest
{
protected:
  ARegionType region_type{};
  wmEvent eventstate{};

  void SetUp() override
  {
    EditMeshOperatorTest::SetUp();
    ED_mesh_hooks_install();
    region.type = &region_type;
    win.eventstate = &eventstate;
    build();
  }
  void build()
  {
    std::vector<std::array<float, 3>> cos;
    for (int j = 0; j <= N; j++) {
      for (int i = 0; i <= N; i++) {
        cos.push_back({grid_x(i), grid_x(j), 0.0f});
      }
    }
    std::vector<std::array<int, 4>> faces;
    for (int j = 0; j < N; j++) {
      for (int i = 0; i < N; i++) {
        const int a = j * (N + 1) + i;
        faces.push_back({a, a + 1, a + N + 2, a + N + 1});
      }
    }
    edit(cos, faces);
  }
  /* A fresh grid in place of the edited one, for the next case of a table. */
  void rebuild()
  {
    QVI_list_free_links(&win.modalhandlers);
    edit_mesh_free(obedit);
    build();
  }
  void TearDown() override
  {
    /* The face-mode ring click runs the loop click through the window manager, which keeps it. */
    WM_operator_stack_empty(C);
    QVI_list_free_links(&win.modalhandlers);
    EXPECT_EQ(region_type.drawcalls.first, nullptr) << "the preview callback outlived the run";
    QVI_list_free_links(&region_type.drawcalls);
    region.type = nullptr;
    EditMeshOperatorTest::TearDown();
  }

  EditMeshEdge *edge_at(int i0, int j0, int i1, int j1) const
  {
    return EM_edge_lookup(em(), vert(j0 * (N + 1) + i0), vert(j1 * (N + 1) + i1));
  }
  std::set<EditMeshEdge *> selected_edges() const
  {
    std::set<EditMeshEdge *> out;
    for (auto *eed = static_cast<EditMeshEdge *>(em()->edges.first); eed; eed = eed->next) {
      if (eed->select & EM_SELECT) {
        out.insert(eed);
      }
    }
    return out;
  }
  /* The horizontal edges of column i, one per grid row. */
  std::set<EditMeshEdge *> column(int i) const
  {
    std::set<EditMeshEdge *> out;
    for (int j = 0; j <= N; j++) {
      out.insert(edge_at(i, j, i + 1, j));
    }
    return out;
  }

  static wmEvent event(int kind, int state, int x, int y)
  {
    wmEvent e{};
    e.kind = short(kind);
    e.state = short(state);
    e.win_x = e.region_x = short(x);
    e.win_y = e.region_y = short(y);
    return e;
  }

  /* An operator instance of idname with its properties, as the window manager makes one. */
  struct Instance {
    wmOperator op{};
    wmOperatorType *ot = nullptr;
    ReportList *reports = nullptr;
    explicit Instance(const char *idname, ReportList *r) : ot(WM_operatortype_lookup_silent(idname))
    {
      WM_op_item_properties_ensure(&op.ptr, &op.properties, idname);
      op.type = ot;
      op.reports = r;
    }
    ~Instance()
    {
      WM_op_properties_release(op.ptr);
      MEM_free_block(op.ptr);
    }
  };

  int invoke(Instance &in, int x, int y)
  {
    eventstate = event(MOUSEMOVE, WM_EVENT_NOTHING, x, y);
    const wmEvent e = event(LEFTMOUSE, WM_EVENT_PRESS, x, y);
    return in.ot->on_invoke(C, &in.op, &e);
  }
  int modal(Instance &in, int kind, int state, int x = 100, int y = 37)
  {
    const wmEvent e = event(kind, state, x, y);
    return in.ot->on_modal(C, &in.op, &e);
  }
};

/* On the horizontal edge (1, 1)-(2, 1), which runs along pixel row 37.5 from x 75 to 125. */
constexpr int MID_X = 100, MID_Y = 37;

TEST_F(LoopCut, ARingFromAHorizontalEdgeCoversItsColumnBothWays)
{
  em()->selectmode = SCE_SELECT_EDGE;
  EM_flag_set_all(em(), EM_SELECT);
  Instance ring("MESH_OT_edgering_select", &reports);
  ASSERT_NE(ring.ot, nullptr);
  EXPECT_EQ(invoke(ring, MID_X, MID_Y), OPERATOR_FINISHED);
  EXPECT_EQ(selected_edges(), column(1)) << "without extend the old selection goes";
  EXPECT_EQ(ring.op.customdata, nullptr);
}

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
      EXPECT_FLOAT_EQ(efa->cent[0], 0.0f) << "the faces of the middle column";
    }
  }
  EXPECT_EQ(selected, N);
}

TEST_F(LoopCut, NoEdgeNearTheMouse)
{
  /* A mesh far off to the left leaves the right of the region empty. */
  for (auto *eve = static_cast<EditMeshVert *>(em()->verts.first); eve; eve = eve->next) {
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
    EXPECT_EQ(em()->totvert, (N + 1) * (N + 1) + 4 * cases[k].cuts);
    EXPECT_EQ(em()->totface, N * N + N * cases[k].cuts);
  }
}

TEST_F(LoopCut, ACutInFaceModeLeavesEdgeModeWithTheNewLoopSelected)
{
  struct Case {
    short mode, after;
  };
  const Case cases[] = {
      {SCE_SELECT_FACE, SCE_SELECT_EDGE},
      {SCE_SELECT_VERTEX | SCE_SELECT_FACE, SCE_SELECT_VERTEX},
      {SCE_SELECT_VERTEX, SCE_SELECT_VERTEX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    rebuild();
    scene->toolsettings->selectmode = c.mode;
    em()->selectmode = c.mode;
    EM_flag_set_all(em(), EM_SELECT);
    Instance cut("MESH_OT_loopcut", &reports);
    ASSERT_EQ(invoke(cut, MID_X, MID_Y), OPERATOR_RUNNING_MODAL);
    ASSERT_EQ(modal(cut, LEFTMOUSE, WM_EVENT_PRESS), OPERATOR_FINISHED);
    EXPECT_EQ(em()->selectmode, c.after);
    EXPECT_EQ(scene->toolsettings->selectmode, c.after);
    const std::set<EditMeshEdge *> sel = selected_edges();
    EXPECT_EQ(sel.size(), size_t(N)) << "the new loop across the column's three quads";
    for (EditMeshEdge *eed : sel) {
      EXPECT_FLOAT_EQ(eed->v1->co[0], 0.0f);
      EXPECT_FLOAT_EQ(eed->v2->co[0], 0.0f);
    }
    EXPECT_EQ(cut.op.customdata, nullptr);
  }
}

TEST_F(LoopCut, RightButtonOrEscapeCancelOnRelease)
{
  for (int kind : {RIGHTMOUSE, ESC}) {
    Instance cut("MESH_OT_loopcut", &reports);
    ASSERT_EQ(invoke(cut, MID_X, MID_Y), OPERATOR_RUNNING_MODAL);
    EXPECT_NE(region_type.drawcalls.first, nullptr) << "the preview is drawn while running";
    /* Moving onto another edge keeps running. */
    EXPECT_EQ(modal(cut, MOUSEMOVE, WM_EVENT_NOTHING, 25, 25), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(modal(cut, kind, WM_EVENT_PRESS), OPERATOR_RUNNING_MODAL);
    EXPECT_EQ(modal(cut, kind, WM_EVENT_RELEASE), OPERATOR_CANCELLED);
    EXPECT_EQ(cut.op.customdata, nullptr);
    EXPECT_EQ(em()->totvert, (N + 1) * (N + 1));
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
  EXPECT_EQ(selected_edges().size(), size_t(N));
}

} // namespace
