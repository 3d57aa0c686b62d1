/* A mesh object in edit mode with a UV layer, seen by a context whose area is an image editor
 * (its 100 x 100 main region shows the image's 0..1 square), with every UV operator type
 * registered and run through the window manager's calls: poll, reports and notifiers as a
 * caller sees them. */
#pragma once

#include "editmesh_scene_fixture.h"

#include "ED_uvedit.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace uvedit_ops_fixture
{

inline Scene *g_scene = nullptr;
inline Image *g_edit_image = nullptr;

inline int provide(const bContext *, const char *member, ContextDataResult *result)
{
  if (std::strcmp(member, "scene") == 0) {
    result->ptr.data = g_scene;
  } else if (std::strcmp(member, "edit_object") == 0) {
    result->ptr.data = g_scene ? g_scene->obedit : nullptr;
  } else if (std::strcmp(member, "edit_image") == 0 && g_edit_image) {
    result->ptr.data = g_edit_image;
  } else {
    return 0;
  }
  return 1;
}

} // namespace uvedit_ops_fixture

constexpr unsigned UV_NOTE_DATA = 0x105B0000u;
constexpr unsigned UV_NOTE_SELECT = 0x105A0000u;
constexpr unsigned UV_NOTE_IMAGE_SPACE = 0x0F030000u;

class UvEditOps : public EditMeshSceneTest
{
protected:
  bContext *C = nullptr;
  CTX_ServiceHooks saved{};
  wmWindowManager wm{};
  wmWindow win{};
  wmEvent eventstate{};
  bScreen screen{};
  ScrArea area{};
  ARegion region{};
  SpaceImage sima{};
  View3D v3d{};
  Object *obedit = nullptr;
  EditMesh *em = nullptr;
  std::string last_report;

  void SetUp() override
  {
    EditMeshSceneTest::SetUp();
    RNA_init();
    ED_uvedit_register_operators();
    uvedit_ops_fixture::g_scene = scene;
    saved = CTX_hooks;
    CTX_hooks.window_screen = [](wmWindow *w) { return w->screen; };
    CTX_hooks.screen_context = [](bScreen *) { return &uvedit_ops_fixture::provide; };
    CTX_hooks.area_spacetype = [](ScrArea *a) { return char(a->spacetype); };
    CTX_hooks.area_spacedata = [](ScrArea *a) { return &a->spacedata; };
    CTX_hooks.region_data = [](ARegion *r) { return r->regiondata; };
    sima.spacetype = SPACE_IMAGE;
    sima.iuser.ok = 1;
    area.spacetype = SPACE_IMAGE;
    QVI_list_push_back(&area.spacedata, &sima);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = region.winy = 100;
    region.v2d.mask = {0, 100, 0, 100};
    region.v2d.cur = {0.0f, 1.0f, 0.0f, 1.0f};
    QVI_list_push_back(&area.regionbase, &region);
    win.screen = &screen;
    win.eventstate = &eventstate;
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    CTX_set_scene(C, scene);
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
    uvedit_ops_fixture::g_scene = nullptr;
    uvedit_ops_fixture::g_edit_image = nullptr;
    EditMeshSceneTest::TearDown();
  }

  /* The object in edit mode, everything selected in the mesh, with a UV layer unless told not. */
  void edit(const std::vector<std::array<float, 3>> &cos,
            const std::vector<std::array<int, 4>> &faces, bool uv_layer = true)
  {
    obedit = mesh_object(cos, faces);
    scene->obedit = obedit;
    EM_editmesh_from_mesh(scene, obedit);
    em = static_cast<Mesh *>(obedit->data)->edit_mesh;
    if (uv_layer) {
      EM_data_layer_add(em, &em->fdata, CDMTFace);
    }
    EM_flag_set_all(em, EM_SELECT);
  }

  /* A unit quad (verts 0-3) and a triangle on its edge 1-2 (vert 4), UVs as the positions. */
  void quad_and_triangle()
  {
    edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0}}, {{0, 1, 2, 3}, {1, 4, 2, 0}});
    set_uvs(0, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    set_uvs(1, {{{1, 0}, {2, 0.5f}, {1, 1}, {0, 0}}});
  }

  EditMeshVert *vert(int i) const
  {
    auto *eve = static_cast<EditMeshVert *>(em->verts.first);
    while (eve && i-- > 0) {
      eve = eve->next;
    }
    return eve;
  }
  EditMeshFace *face(int i) const
  {
    auto *efa = static_cast<EditMeshFace *>(em->faces.first);
    while (efa && i-- > 0) {
      efa = efa->next;
    }
    return efa;
  }
  MTFace *tf(int f) const { return ED_uvedit_face_uv(em, face(f)); }
  void set_uvs(int f, const std::array<std::array<float, 2>, 4> &uvs) const
  {
    for (int i = 0; i < 4; i++) {
      tf(f)->uv[i][0] = uvs[size_t(i)][0];
      tf(f)->uv[i][1] = uvs[size_t(i)][1];
    }
  }
  /* Unsynced UV selection: exactly these corners of face f. */
  void select_corners(int f, std::initializer_list<int> corners) const
  {
    tf(f)->flag &= ~UV_FACE_SEL_ALL;
    for (int i : corners) {
      tf(f)->flag |= UV_CORNER_SEL(i);
    }
  }

  /* The context's area becomes a 3D view: no image editor. */
  void without_image_editor()
  {
    QVI_list_unlink(&area.spacedata, &sima);
    v3d.spacetype = SPACE_VIEW3D;
    area.spacetype = SPACE_VIEW3D;
    QVI_list_push_back(&area.spacedata, &v3d);
  }

  Image *tiled_edit_image(short xrep, short yrep)
  {
    Image *ima = QKE_image_alloc("Tiles", IMA_SRC_GENERATED, IMA_TYPE_IMAGE);
    ima->tpageflag |= IMA_TILES;
    ima->xrep = xrep;
    ima->yrep = yrep;
    sima.image = ima;
    uvedit_ops_fixture::g_edit_image = ima;
    return ima;
  }

  int call(const char *idname, const std::function<void(PointerRNA *)> &set = {},
           int context = WM_OP_EXEC_DEFAULT)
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
    const int result = WM_operator_call_with_reports(C, ot, context, ptr, reports);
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

  /* Invoke with the mouse at region pixel (x, y). */
  int invoke_at(const char *idname, int x, int y)
  {
    eventstate.win_x = short(x);
    eventstate.win_y = short(y);
    return call(idname, {}, WM_OP_INVOKE_DEFAULT);
  }

  bool queued(unsigned code, void *reference)
  {
    return wm_notifier_is_queued(&wm, code, reference);
  }
  void notes_clear() { wm_notifier_queue_free(&wm); }
};
