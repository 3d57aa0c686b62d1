/* The context fixture with every mesh operator type registered, running one operator's exec on
 * the edit mesh with its properties set by the caller and its reports kept. */
#pragma once

#include "editmesh_context_fixture.h"

#include "ED_mesh.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include <functional>
#include <string>

/* A test selects elements with select_verts() or select_faces(), calls run(), then checks the
   mesh, the returned result and last_report(). */
class EditMeshOperatorTest : public EditMeshContextTest
{
protected:
  ReportList reports{};

  void SetUp() override
  {
    /* The base fixture and RNA come up before the operator types are registered; TearDown() undoes
       the steps in reverse order. */
    EditMeshContextTest::SetUp();
    RNA_init();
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

  /* Calls on_exec directly on a temporary operator, after set, if given, has filled in the
     properties. An unknown idname fails the test and returns 0. */
  int run(const char *idname, const std::function<void(PointerRNA *)> &set = {})
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    if (!ot) {
      return 0;
    }
    /* Cleared before the run, not after it, so last_report() speaks of the latest run only. */
    QKE_report_list_clear(&reports);
    wmOperator op{};
    WM_op_item_properties_ensure(&op.ptr, &op.properties, idname);
    if (set) {
      set(op.ptr);
    }
    op.type = ot;
    op.reports = &reports;
    const int result = ot->on_exec(C, &op);
    /* The release still needs the PointerRNA, so the block holding it is freed second. */
    WM_op_properties_release(op.ptr);
    MEM_free_block(op.ptr);
    return result;
  }

  std::string last_report() const
  {
    auto *r = static_cast<Report *>(reports.list.last);
    return r ? r->message : "";
  }

  EditMeshVert *vert(int i) const
  {
    /* Walks i links from the head: an index past the end gives null, a negative one the first
       vertex. */
    auto *eve = static_cast<EditMeshVert *>(em()->verts.first);
    while (eve && i-- > 0) {
      eve = eve->next;
    }
    return eve;
  }
  EditMeshFace *face(int i) const
  {
    auto *efa = static_cast<EditMeshFace *>(em()->faces.first);
    while (efa && i-- > 0) {
      efa = efa->next;
    }
    return efa;
  }
  /* Only the listed vertices selected, flushed to edges and faces. */
  void select_verts(std::initializer_list<int> indices) const
  {
    EM_flag_clear_all(em(), EM_SELECT);
    for (int i : indices) {
      /* Each index must name an existing vertex, as the result of vert() is used directly. */
      vert(i)->select |= EM_SELECT;
    }
    EM_selectmode_flush(em());
  }
  void select_faces(std::initializer_list<int> indices) const
  {
    EM_flag_clear_all(em(), EM_SELECT);
    for (int i : indices) {
      EM_face_select_flag_set(face(i), 1);
    }
  }
};
