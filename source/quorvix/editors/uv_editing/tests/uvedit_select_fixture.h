/* A mesh object in edit mode with a UV layer, seen from the main region of an image editor
 * whose 256 x 256 region shows UV 0..1 at one pixel per image pixel (no image: 256 x 256), with
 * the UV selection operator types run through the window manager's exec and invoke calls. */
#pragma once

#include "editmesh_scene_fixture.h"

#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "QKE_context.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <functional>
#include <string>

class UvSelectTest : public EditMeshSceneTest
{
protected:
  bContext *C = nullptr;
  wmWindowManager wm{};
  wmWindow win{};
  bScreen screen{};
  ScrArea area{};
  SpaceImage sima{};
  ARegion region{};
  CTX_ServiceHooks saved{};
  Object *obedit = nullptr;
  std::string last_report;

  static inline UvSelectTest *current = nullptr;

  static int provide(const bContext *, const char *member, ContextDataResult *result)
  {
    if (std::strcmp(member, "scene") == 0) {
      result->ptr.data = current->scene;
    }
    else if (std::strcmp(member, "edit_object") == 0 || std::strcmp(member, "active_object") == 0)
    {
      result->ptr.data = current->obedit;
    }
    else {
      return 0;
    }
    return 1;
  }

  void SetUp() override
  {
    EditMeshSceneTest::SetUp();
    current = this;
    RNA_init();
    ED_uvedit_register_operators();
    saved = CTX_hooks;
    CTX_hooks.window_screen = [](wmWindow *w) { return w->screen; };
    CTX_hooks.screen_context = [](bScreen *) -> ContextProviderFn { return &provide; };
    CTX_hooks.area_spacetype = [](ScrArea *a) -> char { return a->spacetype; };
    CTX_hooks.area_spacedata = [](ScrArea *a) { return &a->spacedata; };
    CTX_hooks.region_data = [](ARegion *r) { return r->regiondata; };
    area.spacetype = SPACE_IMAGE;
    sima.spacetype = SPACE_IMAGE;
    sima.sticky = SI_STICKY_DISABLE;
    QVI_list_push_back(&area.spacedata, &sima);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = region.winy = 256;
    region.winrct.xmin = region.winrct.ymin = 0;
    region.winrct.xmax = region.winrct.ymax = 255;
    region.v2d.mask.xmin = region.v2d.mask.ymin = 0;
    region.v2d.mask.xmax = region.v2d.mask.ymax = 256;
    region.v2d.cur.xmin = region.v2d.cur.ymin = 0.0f;
    region.v2d.cur.xmax = region.v2d.cur.ymax = 1.0f;
    QVI_list_push_back(&area.regionbase, &region);
    win.screen = &screen;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    CTX_set_scene(C, scene);
    scene->toolsettings->uv_selectmode = UV_SELECT_VERTEX;
  }

  void TearDown() override
  {
    WM_operator_stack_empty(C);
    QKE_report_list_clear(&wm.reports);
    wm_notifier_queue_free(&wm);
    CTX_free(C);
    CTX_hooks = saved;
    WM_operatortypes_free_all();
    RNA_shutdown();
    if (obedit) {
      edit_mesh_free(obedit);
    }
    current = nullptr;
    EditMeshSceneTest::TearDown();
  }

  /* The mesh in edit mode with a UV layer; every face selected in the mesh, so all are shown. */
  EditMesh *edit(const std::vector<std::array<float, 3>> &cos,
                 const std::vector<std::array<int, 4>> &faces)
  {
    obedit = mesh_object(cos, faces);
    scene->obedit = obedit;
    EM_editmesh_from_mesh(scene, obedit);
    EditMesh *e = em();
    EM_data_layer_add(e, &e->fdata, CDMTFace);
    for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
      EM_face_select_flag_set(efa, 1);
    }
    uv_clear();
    return e;
  }
  /* The UVs of every face from its vertices' x and y times scale. */
  void uvs_from_positions(float scale = 1.0f)
  {
    for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
      MTFace *t = ED_uvedit_face_uv(em(), efa);
      for (int i = 0; i < em_face_corner_count(efa); i++) {
        t->uv[i][0] = em_face_vert(efa, i)->co[0] * scale;
        t->uv[i][1] = em_face_vert(efa, i)->co[1] * scale;
      }
    }
  }

  EditMesh *em() const { return static_cast<Mesh *>(obedit->data)->edit_mesh; }
  EditMeshVert *vert(int i) const
  {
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
  MTFace *tf(int f) const { return ED_uvedit_face_uv(em(), face(f)); }
  /* The corner of face f that uses vertex v, -1 when none. */
  int corner_of(int f, int v) const
  {
    EditMeshFace *efa = face(f);
    for (int i = 0; i < em_face_corner_count(efa); i++) {
      if (em_face_vert(efa, i) == vert(v)) {
        return i;
      }
    }
    return -1;
  }
  bool uv_selected(int f, int v) const
  {
    const int i = corner_of(f, v);
    return i >= 0 && (tf(f)->flag & UV_CORNER_SEL(i));
  }
  void uv_select(int f, int v, bool on = true) const
  {
    const int i = corner_of(f, v);
    tf(f)->flag = on ? char(tf(f)->flag | UV_CORNER_SEL(i)) : char(tf(f)->flag & ~UV_CORNER_SEL(i));
  }
  /* Every face's UV bits off. */
  void uv_clear() const
  {
    for (EditMeshFace *efa = face(0); efa; efa = efa->next) {
      ED_uvedit_face_uv(em(), efa)->flag &= char(~UV_FACE_SEL_ALL);
    }
  }
  /* The vertices with any selected UV corner on any face, ascending. */
  std::vector<int> verts_with_selected_uv() const
  {
    std::vector<int> out;
    int v = 0;
    for (EditMeshVert *eve = vert(0); eve; eve = eve->next, v++) {
      bool any = false;
      for (EditMeshFace *efa = face(0); efa && !any; efa = efa->next) {
        for (int i = 0; i < em_face_corner_count(efa); i++) {
          any = any || (em_face_vert(efa, i) == eve &&
                        (ED_uvedit_face_uv(em(), efa)->flag & UV_CORNER_SEL(i)));
        }
      }
      if (any) {
        out.push_back(v);
      }
    }
    return out;
  }

  /* Exec through the window manager: poll, reports and the register stack. */
  int run(const char *idname, const std::function<void(PointerRNA *)> &set = {})
  {
    return call(idname, set, nullptr);
  }
  /* Invoke with the mouse at region pixel (x, y). */
  int invoke(const char *idname, int x, int y, const std::function<void(PointerRNA *)> &set = {})
  {
    wmEvent event{};
    event.kind = LEFTMOUSE;
    event.state = WM_EVENT_PRESS;
    event.win_x = short(x);
    event.win_y = short(y);
    return call(idname, set, &event);
  }
  /* Region pixel of a UV point. */
  static int px(float uv) { return int(uv * 256.0f + 0.5f); }

  /* Every set property of a pick at uv. */
  static std::function<void(PointerRNA *)> at(float u, float v, bool extend = false)
  {
    return [=](PointerRNA *ptr) {
      const float co[2] = {u, v};
      RNA_float_set_array(ptr, "location", co);
      RNA_boolean_set(ptr, "extend", extend);
    };
  }

private:
  int call(const char *idname, const std::function<void(PointerRNA *)> &set, wmEvent *event)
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
    auto *reports = MEM_calloc_struct<ReportList>("test reports");
    QKE_report_list_init(reports, RPT_STORE);
    const int result = event ? wm_operator_invoke_run(C, ot, event, ptr, reports) :
                               WM_operator_call_with_reports(C, ot, WM_OP_EXEC_DEFAULT, ptr,
                                                             reports);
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
};
