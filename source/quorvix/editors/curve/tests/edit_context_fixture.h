/* A context without windows for the edit-mode tests: one scene whose active base, edit object
 * and selected bases the context answers, and the kernel set up around it. */
#pragma once

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace edit_fixture
{

inline Scene *&current_scene()
{
  static Scene *scene = nullptr;
  return scene;
}

inline int provide(const bContext *, const char *member, ContextDataResult *result)
{
  Scene *scene = current_scene();
  Base *basact = scene ? scene->basact : nullptr;
  if (std::strcmp(member, "scene") == 0) {
    result->ptr.data = scene;
  }
  else if (std::strcmp(member, "edit_object") == 0) {
    result->ptr.data = scene ? scene->obedit : nullptr;
  }
  else if (std::strcmp(member, "active_base") == 0) {
    result->ptr.data = basact;
  }
  else if (std::strcmp(member, "active_object") == 0) {
    result->ptr.data = basact ? basact->object : nullptr;
  }
  else if (std::strcmp(member, "selected_bases") == 0 ||
           std::strcmp(member, "selected_editable_bases") == 0) {
    for (Base *base = scene ? static_cast<Base *>(scene->base.first) : nullptr; base;
         base = base->next) {
      if (base->flag & BA_SELECT) {
        CTX_data_list_add(result, &scene->id, nullptr, base);
      }
    }
    CTX_result_set_type(result, CTX_RESULT_COLLECTION);
  }
  else {
    return 0;
  }
  return 1;
}

} // namespace edit_fixture

class EditContextFixture : public ::testing::Test
{
protected:
  bContext *C = nullptr;
  wmWindow win{};
  bScreen screen{};
  CTX_ServiceHooks saved{};
  Scene *scene = nullptr;
  wmWindowManager wm{};
  ReportList reports{};
  std::vector<wmOperator *> ops;

  void SetUp() override
  {
    RNA_init();
    QKE_report_list_init(&reports, RPT_STORE);
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    scene->lay = 1;
    edit_fixture::current_scene() = scene;
    saved = CTX_hooks;
    screen.context = reinterpret_cast<void *>(&edit_fixture::provide);
    C = CTX_create();
    win.screen = &screen;
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
  }
  void TearDown() override
  {
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_free(C);
    CTX_hooks = saved;
    edit_fixture::current_scene() = nullptr;
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
  /* A new object of type made the active base on layer lay. */
  Object *active(int type, int lay = 1)
  {
    Object *ob = QKE_object_add_of_type(scene, type);
    EXPECT_NE(ob, nullptr);
    scene->basact = QKE_scene_find_base(ob, scene);
    scene->basact->lay = lay;
    ob->lay = lay;
    return ob;
  }
  /* An instance of a registered operator type, released after the test. */
  wmOperator *op(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    if (!ot) {
      return nullptr;
    }
    wmOperator *made = wm_operator_instance_create(&wm, ot, nullptr, &reports);
    ops.push_back(made);
    return made;
  }
  int exec(wmOperator *o)
  {
    return o ? o->type->on_exec(C, o) : 0;
  }
  /* The message of the last report an operator made; empty when none did. */
  std::string last_report() const
  {
    const auto *report = static_cast<const Report *>(reports.list.last);
    return report ? report->message : "";
  }
  /* The object as the scene's edit object (what entering edit mode sets). */
  void set_edit(Object *ob)
  {
    scene->obedit = ob;
    ob->mode |= OB_MODE_EDIT;
  }
};
