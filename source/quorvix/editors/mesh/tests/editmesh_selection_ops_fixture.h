/* A mesh grid in edit mode in the projected test view, with the mesh operators registered and
 * run by exec or by an invoke at a region pixel, their reports kept. */
#pragma once

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"

#include "editmesh_context_fixture.h"

#include "QKE_report.h"
#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "report_types.h"

#include <functional>
#include <set>
#include <string>

class EditMeshOperatorTest : public EditMeshContextTest
{
protected:
  ReportList reports{};
  int w = 0, h = 0;

  void SetUp() override
  {
    EditMeshContextTest::SetUp();
    RNA_init();
    ED_mesh_hooks_install();
    ED_mesh_operatortypes_register();
    QKE_report_list_init(&reports, RPT_STORE);
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    EditMeshContextTest::TearDown();
  }

  /* A w x h grid of quads, vertex (x, y) at index y * (w + 1) + x, placed at world
   * (x0 + x * step, y0 + y * step) so that it lies inside the region. */
  EditMesh *grid(int w_, int h_, float step = 0.2f, float x0 = -0.8f, float y0 = -0.8f)
  {
    w = w_;
    h = h_;
    std::vector<std::array<float, 3>> cos;
    std::vector<std::array<int, 4>> faces;
    for (int y = 0; y <= h; y++) {
      for (int x = 0; x <= w; x++) {
        cos.push_back({x0 + float(x) * step, y0 + float(y) * step, 0});
      }
    }
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        const int a = y * (w + 1) + x;
        faces.push_back({a, a + 1, a + w + 2, a + w + 1});
      }
    }
    return edit(cos, faces);
  }
  EditMeshVert *vert(int x, int y)
  {
    auto *eve = static_cast<EditMeshVert *>(em()->verts.first);
    for (int i = y * (w + 1) + x; i > 0; i--) {
      eve = eve->next;
    }
    return eve;
  }
  EditMeshEdge *edge(int x0, int y0, int x1, int y1)
  {
    return EM_edge_lookup(em(), vert(x0, y0), vert(x1, y1));
  }
  /* The quad whose lower-left corner is (x, y). */
  EditMeshFace *face(int x, int y)
  {
    auto *efa = static_cast<EditMeshFace *>(em()->faces.first);
    for (int i = y * w + x; i > 0; i--) {
      efa = efa->next;
    }
    return efa;
  }
  std::set<EditMeshFace *> selected_faces()
  {
    std::set<EditMeshFace *> out;
    for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
      if (efa->select & EM_SELECT) {
        out.insert(efa);
      }
    }
    return out;
  }
  int selected_count(const ListBase &list)
  {
    int n = 0;
    for (auto *link = static_cast<EditMeshVert *>(list.first); link; link = link->next) {
      n += (link->select & EM_SELECT) ? 1 : 0;
    }
    return n;
  }
  int selected_edges()
  {
    int n = 0;
    for (auto *eed = static_cast<EditMeshEdge *>(em()->edges.first); eed; eed = eed->next) {
      n += (eed->select & EM_SELECT) ? 1 : 0;
    }
    return n;
  }

  using PropSet = std::function<void(PointerRNA *)>;

  /* Runs the exec, or the invoke with the mouse at the region pixel when mouse is given. */
  int run(const char *idname, const PropSet &set = {}, const short *mouse = nullptr)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    if (!ot) {
      return 0;
    }
    wmOperator op{};
    WM_op_item_properties_ensure(&op.ptr, &op.properties, idname);
    if (set) {
      set(op.ptr);
    }
    op.type = ot;
    op.reports = &reports;
    int result;
    if (mouse) {
      wmEvent event{};
      event.region_x = mouse[0];
      event.region_y = mouse[1];
      result = ot->on_invoke(C, &op, &event);
    }
    else {
      result = ot->on_exec(C, &op);
    }
    WM_op_properties_release(op.ptr);
    MEM_free_block(op.ptr);
    return result;
  }
  /* The region pixel of world (x, y): the view maps [-1, 1] onto 200 x 100. */
  static std::array<short, 2> pixel(float x, float y)
  {
    return {short((x + 1) * 100), short((y + 1) * 50)};
  }

  std::string last_report() const
  {
    auto *r = static_cast<Report *>(reports.list.last);
    return r ? r->message : "";
  }
};
