/* A mesh object of the scene in edit mode and the mesh operator types, run through the window
 * manager's exec call: poll, reports and notifiers as a caller sees them. */
#pragma once

#include "editmesh_scene_fixture.h"

#include "ED_mesh.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <functional>
#include <string>

namespace tool_ops_fixture
{

inline Scene *g_scene = nullptr;

inline int provide(const bContext *, const char *member, ContextDataResult *result)
{
  if (std::strcmp(member, "scene") == 0) {
    result->ptr.data = g_scene;
  }
  else if (std::strcmp(member, "edit_object") == 0) {
    result->ptr.data = g_scene ? g_scene->obedit : nullptr;
  }
  else {
    return 0;
  }
  return 1;
}

} // namespace tool_ops_fixture

class MeshToolOps : public EditMeshSceneTest
{
protected:
  bContext *C = nullptr;
  wmWindowManager wm{};
  wmWindow win{};
  bScreen screen{};
  CTX_ServiceHooks saved{};
  std::string last_report;

  void SetUp() override
  {
    EditMeshSceneTest::SetUp();
    RNA_init();
    ED_mesh_operatortypes_register();
    tool_ops_fixture::g_scene = scene;
    saved = CTX_hooks;
    screen.context = reinterpret_cast<void *>(&tool_ops_fixture::provide);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    win.screen = &screen;
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
  }
  void TearDown() override
  {
    WM_operator_stack_empty(C);
    QKE_report_list_clear(&wm.reports);
    QVI_list_free_links(&wm.queue);
    CTX_free(C);
    CTX_hooks = saved;
    WM_operatortypes_free_all();
    RNA_shutdown();
    if (scene->obedit) {
      edit_mesh_free(scene->obedit);
    }
    tool_ops_fixture::g_scene = nullptr;
    EditMeshSceneTest::TearDown();
  }

  /* The object in edit mode with everything selected. */
  EditMesh *edit(Object *ob)
  {
    EM_editmesh_from_mesh(scene, ob);
    scene->obedit = ob;
    EditMesh *em = static_cast<Mesh *>(ob->data)->edit_mesh;
    EM_flag_set_all(em, EM_SELECT);
    return em;
  }

  int run(const char *idname, const std::function<void(PointerRNA *)> &set = {})
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    if (!ot) {
      return 0;
    }
    PointerRNA *ptr = nullptr;
    IDProperty *properties = nullptr;
    WM_op_item_properties_ensure(&ptr, &properties, idname);
    if (set) {
      set(ptr);
    }
    /* A finished operator goes on the register stack and takes its report list along. */
    auto *reports = MEM_calloc_struct<ReportList>("test reports");
    QKE_report_list_init(reports, RPT_STORE);
    const int result = WM_operator_call_with_reports(C, ot, WM_OP_EXEC_DEFAULT, ptr, reports);
    const auto *report = static_cast<const Report *>(reports->list.first);
    last_report = report ? report->message : "";
    /* A finished registered operator takes its report list onto the register stack. */
    if (!((result & OPERATOR_FINISHED) && (ot->flag & OPTYPE_REGISTER))) {
      QKE_report_list_clear(reports);
      MEM_free_block(reports);
    }
    WM_op_properties_release(ptr);
    MEM_free_block(ptr);
    return result;
  }

  std::string report_text() const { return last_report; }

  static int count_faces(EditMesh *em, int corners)
  {
    int count = 0;
    for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
      count += (efa->v4 ? 4 : 3) == corners ? 1 : 0;
    }
    return count;
  }
};

