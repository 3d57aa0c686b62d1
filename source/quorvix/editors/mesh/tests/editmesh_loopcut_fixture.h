/* A 3 x 3 grid of quads in edit mode seen through the context fixture's projected view (world
 * x, y in [-1, 1] fill the 200 x 100 region), whose region type takes draw callbacks, with the
 * loop cut and edge ring operators run as the window manager runs them. */
#pragma once

#include "editmesh_operator_fixture.h"

#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "WM_event_types.h"

#include <set>
#include <vector>

namespace loopcut_fixture
{

/* Grid vertex (i, j) at world (-0.75 + 0.5 i, -0.75 + 0.5 j): region pixel x 25 + 50 i, y
 * 12.5 + 25 j. */
constexpr int GRID = 3;

inline float grid_x(int i)
{
  return -0.75f + 0.5f * float(i);
}

class LoopCutTest : public EditMeshOperatorTest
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
    for (int j = 0; j <= GRID; j++) {
      for (int i = 0; i <= GRID; i++) {
        cos.push_back({grid_x(i), grid_x(j), 0.0f});
      }
    }
    std::vector<std::array<int, 4>> faces;
    for (int j = 0; j < GRID; j++) {
      for (int i = 0; i < GRID; i++) {
        const int a = j * (GRID + 1) + i;
        faces.push_back({a, a + 1, a + GRID + 2, a + GRID + 1});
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
    return EM_edge_lookup(em(), vert(j0 * (GRID + 1) + i0), vert(j1 * (GRID + 1) + i1));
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
    for (int j = 0; j <= GRID; j++) {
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

} // namespace loopcut_fixture
