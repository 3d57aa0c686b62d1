/* Dropping an image on the mesh under the mouse, under a real GL context on the private X
 * server: the object drawing draws the scene and the 3D view's GL pick finds the object under
 * the event's position. The image reaches the UV layer, a mesh in edit mode keeps its edit
 * mesh, and what is not a mesh or not an image is reported. */

#include "mesh_objects_fixture.h"

#include "ED_view3d_select.h"
#include "gpu_test_context.h"
#include "view3d_draw_object.h"
#include "view3d_intern.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"
#include "QKE_customdata.h"
#include "QKE_image.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "UI_resources.h"
#include "WM_event_types.h"

#include "image_types.h"
#include "meshdata_types.h"
#include "userdef_types.h"

#include <GL/gl.h>

#include <cmath>

namespace
{

/* The context's 200 x 100 main region looks down -z orthographically from 10 units. */
class ImageDropGL : public MeshObjectsTest
{
protected:
  GPUOffScreen *ofs = nullptr;
  Object *ob = nullptr;
  Mesh *me = nullptr;
  static inline bool had_edit_mesh = false;

  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    MeshObjectsTest::SetUp();
    GPU_hooks_install();
    UI_theme_default_init();
    UI_theme_set(SPACE_VIEW3D, RGN_TYPE_WINDOW);
    ofs = gpu_test_offscreen_begin(region.winx);
    ASSERT_NE(ofs, nullptr);
    glViewport(0, 0, region.winx, region.winy);
    region.winrct = {0, region.winx - 1, 0, region.winy - 1};
    v3d.lens = 35.0f;
    v3d.near = 0.01f;
    v3d.far = 500.0f;
    v3d.drawtype = OB_WIRE;
    rv3d = RegionView3D{};
    rv3d.viewquat[0] = 1.0f;
    rv3d.dist = 10.0f;
    rv3d.persp = RV3D_ORTHO;
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);
    view3d_draw_slots.object_draw = view3d_object_draw;
    had_edit_mesh = false;
    /* The UV editor's part: the image on every face, a UV layer made when missing. */
    ED_mesh_uv_hooks.image_assign = [](Scene *, Object *target, Image *ima, Image *) {
      EditMesh *em = mesh_of(target)->edit_mesh;
      had_edit_mesh = em != nullptr;
      if (!EM_has_uv_layer(em)) {
        EM_data_layer_add(em, &em->fdata, CDMTFace);
      }
      for (auto *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
        static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace))
            ->tpage = ima;
      }
    };
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    ED_mesh_uv_hooks = {};
    view3d_draw_slots.object_draw = nullptr;
    MeshObjectsTest::TearDown();
    QVI_list_free_links(&QKE_userdef.themes);
    GPU_offscreen_unbind(ofs);
    GPU_offscreen_free(ofs);
    GPU_buffer_pool_free(nullptr);
  }

  void quad(bool in_edit_mode)
  {
    ob = add_mesh(square_verts, square_faces, true);
    me = mesh_of(ob);
    if (in_edit_mode) {
      enter_edit(ob);
    }
  }
  /* The window position of world point (x, y, 0). */
  wmEvent event_at(float x, float y)
  {
    const float co[3] = {x, y, 0.0f};
    float px[2];
    ED_view3d_project_float_noclip(&region, co, px);
    wmEvent event{};
    event.win_x = short(std::lround(px[0]) + region.winrct.xmin);
    event.win_y = short(std::lround(px[1]) + region.winrct.ymin);
    return event;
  }
  int drop(const char *name, const wmEvent &event)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent("MESH_OT_drop_named_image");
    QKE_report_list_clear(&reports);
    wmOperator op{};
    WM_op_item_properties_ensure(&op.ptr, &op.properties, ot->idname);
    RNA_string_set(op.ptr, "name", name);
    op.type = ot;
    op.reports = &reports;
    const int result = ot->on_invoke(C, &op, &event);
    WM_op_properties_release(op.ptr);
    MEM_free_block(op.ptr);
    return result;
  }
};

TEST_F(ImageDropGL, TheImageReachesTheUVLayerAndTheMeshStaysOutOfEditMode)
{
  quad(false);
  Image *ima = QKE_image_alloc("Grid", 0, 0);
  ASSERT_EQ(drop("Grid", event_at(0.5f, 0.5f)), OPERATOR_FINISHED) << last_report();
  EXPECT_TRUE(had_edit_mesh);
  EXPECT_EQ(me->edit_mesh, nullptr);
  ASSERT_NE(me->mtface, nullptr) << "the new UV layer was written back";
  EXPECT_EQ(me->mtface[0].tpage, ima);
}

TEST_F(ImageDropGL, ADropOnAMeshInEditModeKeepsItsEditMesh)
{
  quad(true);
  QKE_image_alloc("Grid", 0, 0);
  EditMesh *em = me->edit_mesh;
  ASSERT_EQ(drop("Grid", event_at(0.5f, 0.5f)), OPERATOR_FINISHED) << last_report();
  EXPECT_EQ(me->edit_mesh, em);
  EXPECT_TRUE(EM_has_uv_layer(em));
}

TEST_F(ImageDropGL, WhatIsNotAMeshOrNotAnImageIsReported)
{
  quad(false);
  QKE_image_alloc("Grid", 0, 0);
  Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
  ASSERT_NE(camera, nullptr);
  QVI_m4_identity(camera->obmat);
  camera->obmat[3][0] = -4.0f;
  struct Case {
    const char *what;
    float x, y;
    Object *under;
    const char *name;
    const char *report;
  };
  for (const Case &c :
       {Case{"empty space", 3.0f, -3.0f, nullptr, "Grid", "Not an Object or Mesh"},
        Case{"the camera", -4.0f, 0.0f, camera, "Grid", "Not an Object or Mesh"},
        Case{"no such image", 0.5f, 0.5f, ob, "Missing", "Not an Image."}}) {
    SCOPED_TRACE(c.what);
    const wmEvent event = event_at(c.x, c.y);
    EXPECT_EQ(ED_view3d_object_under_mouse(C, &event), c.under);
    EXPECT_EQ(drop(c.name, event), OPERATOR_CANCELLED);
    EXPECT_EQ(last_report(), c.report);
  }
  EXPECT_EQ(me->mtface, nullptr);
}

} // namespace
