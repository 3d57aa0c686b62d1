/* A mesh object in edit mode with a UV layer, seen by a context whose area is an image editor
 * (its 100 x 100 main region shows the image's 0..1 square), with every UV operator type
 * registered and run through the window manager's calls (the mesh tool operator fixture's):
 * poll, reports and notifiers as a caller sees them. */
#pragma once

#include "editmesh_tool_ops_fixture.h"

#include "ED_uvedit.h"
#include "QKE_image.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"

#include "image_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <array>
#include <vector>

namespace uvedit_ops_fixture
{

inline Image *g_edit_image = nullptr;

/* The mesh tool fixture's members and the image editor's "edit_image". */
inline int provide(const bContext *C, const char *member, ContextDataResult *result)
{
  if (std::strcmp(member, "edit_image") == 0 && g_edit_image) {
    result->ptr.data = g_edit_image;
    return 1;
  }
  return tool_ops_fixture::provide(C, member, result);
}

} // namespace uvedit_ops_fixture

constexpr unsigned UV_NOTE_DATA = 0x105B0000u;
constexpr unsigned UV_NOTE_SELECT = 0x105A0000u;
constexpr unsigned UV_NOTE_IMAGE_SPACE = 0x0F030000u;

class UvEditOps : public MeshToolOps
{
protected:
  wmEvent eventstate{};
  ScrArea area{};
  ARegion region{};
  SpaceImage sima{};
  View3D v3d{};
  Object *obedit = nullptr;
  EditMesh *em = nullptr;

  void SetUp() override
  {
    MeshToolOps::SetUp();
    ED_uvedit_register_operators();
    /* The base fixture restores the hooks it saved. */
    screen.context = reinterpret_cast<void *>(&uvedit_ops_fixture::provide);
    sima.spacetype = SPACE_IMAGE;
    sima.iuser.ok = 1;
    area.spacetype = SPACE_IMAGE;
    QVI_list_push_back(&area.spacedata, &sima);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = region.winy = 100;
    region.v2d.mask = {0, 100, 0, 100};
    region.v2d.cur = {0.0f, 1.0f, 0.0f, 1.0f};
    QVI_list_push_back(&area.regionbase, &region);
    win.eventstate = &eventstate;
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }

  void TearDown() override
  {
    wm_notifier_queue_free(&wm);
    MeshToolOps::TearDown();
    uvedit_ops_fixture::g_edit_image = nullptr;
  }

  /* The object in edit mode, everything selected in the mesh, with a UV layer unless told not. */
  void edit(const std::vector<std::array<float, 3>> &cos,
            const std::vector<std::array<int, 4>> &faces, bool uv_layer = true)
  {
    obedit = mesh_object(cos, faces);
    em = MeshToolOps::edit(obedit);
    if (uv_layer) {
      EM_data_layer_add(em, &em->fdata, CDMTFace);
    }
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

  int call(const char *idname, const std::function<void(PointerRNA *)> &set = {})
  {
    return run(idname, set);
  }

  /* Invoke with the mouse at region pixel (x, y). */
  int invoke_at(const char *idname, int x, int y)
  {
    eventstate.win_x = short(x);
    eventstate.win_y = short(y);
    PointerRNA *ptr = nullptr;
    IDProperty *properties = nullptr;
    WM_op_item_properties_ensure(&ptr, &properties, idname);
    const int result = WM_operator_call_with_reports(C, WM_operatortype_lookup_silent(idname),
                                                     WM_OP_INVOKE_DEFAULT, ptr, nullptr);
    WM_op_properties_release(ptr);
    MEM_free_block(ptr);
    return result;
  }

  bool queued(unsigned code, void *reference)
  {
    return wm_notifier_is_queued(&wm, code, reference);
  }
  void notes_clear() { wm_notifier_queue_free(&wm); }
};
