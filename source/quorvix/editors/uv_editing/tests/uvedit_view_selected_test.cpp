/* "View Center" of the image editor, which reaches the UV selection through the slot UV editing
 * fills: run through the window manager on a mesh in edit mode. */
#include "ED_uvedit.h"

#include "image_view_fixture.h"

#include "EM_editmesh.h"
#include "QKE_customdata.h"
#include "QVI_editmesh_types.h"

#include "mesh_types.h"
#include "meshdata_types.h"

#include <cstring>

namespace
{

class UvViewSelected : public ImageViewTest
{
protected:
  Object *ob = nullptr;
  ListBase stores{};

  void SetUp() override
  {
    ImageViewTest::SetUp();
    ED_uvedit_hooks_install();
    ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    EM_editmesh_from_mesh(scene, ob);
    scene->obedit = ob;
    EditMesh *em = static_cast<Mesh *>(ob->data)->edit_mesh;
    EM_data_layer_add(em, &em->fdata, CDMTFace);
    auto *efa = static_cast<EditMeshFace *>(em->faces.first);
    efa->select = EM_SELECT;
    MTFace *tf = ED_uvedit_face_uv(em, efa);
    const float uv[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.5f}, {0.25f, 0.5f}};
    std::memcpy(tf->uv, uv, sizeof(uv));
    PointerRNA ptr, scene_ptr;
    RNA_pointer_make_for_id(&ob->id, &ptr);
    RNA_pointer_make_for_id(&scene->id, &scene_ptr);
    CTX_store_add(&stores, "scene", &scene_ptr);
    CTX_set_store(C, CTX_store_add(&stores, "edit_object", &ptr));
  }
  void TearDown() override
  {
    CTX_set_store(C, nullptr);
    CTX_store_free_list(&stores);
    scene->obedit = nullptr;
    edit_mesh_free(ob);
    ImageViewTest::TearDown();
  }
  MTFace *uv_face()
  {
    EditMesh *em = static_cast<Mesh *>(ob->data)->edit_mesh;
    return ED_uvedit_face_uv(em, static_cast<EditMeshFace *>(em->faces.first));
  }
};

}  // namespace

TEST_F(UvViewSelected, CentresOnTheSelectedUvsAndCancelsWithoutAny)
{
  show_image(256, 256);
  sima.zoom = 1.5f;
  sima.xof = 7.0f;
  EXPECT_EQ(call("IMAGE_OT_view_selected"), OPERATOR_CANCELLED);
  EXPECT_FLOAT_EQ(sima.zoom, 1.5f);
  EXPECT_FLOAT_EQ(sima.xof, 7.0f);

  uv_face()->flag = UV_FACE_SEL_ALL;
  EXPECT_EQ(call("IMAGE_OT_view_selected"), OPERATOR_FINISHED);
  /* Centre (0.5, 0.375) in pixels from the image centre; the larger extent 0.5 of 256 pixels
   * at half size over 256 gives d 0.25. */
  EXPECT_FLOAT_EQ(sima.xof, 0.0f);
  EXPECT_FLOAT_EQ(sima.yof, -32.0f);
  EXPECT_FLOAT_EQ(sima.zoom, 0.7f / 0.25f);

  /* The numpad period of the "Image" keymap runs it. */
  sima.zoom = 1.0f;
  keymap_event(event(NUMPAD_PERIOD, WM_EVENT_PRESS));
  EXPECT_FLOAT_EQ(sima.zoom, 0.7f / 0.25f);
}

/* Showing an image in the editor gives it to the shown faces, through the slot UV editing fills;
 * a result image is shown without being given to any face. */
TEST_F(UvViewSelected, ShowingAnImageGivesItToTheShownFaces)
{
  Image *first = show_image(16, 16);
  uv_face()->tpage = first;
  const float colour[4] = {0, 0, 0, 1};
  Image *second = QKE_image_add_generated("Second", 8, 8, 0, 0, colour);
  second->id.us = 0;
  ED_space_image_set(nullptr, &sima, scene, ob, second);
  EXPECT_EQ(sima.image, second);
  EXPECT_EQ(uv_face()->tpage, second);
  EXPECT_TRUE(uv_face()->mode & UV_FACE_TEX);
  EXPECT_EQ(second->id.us, 1);

  Image *result = QKE_image_add_generated("Result", 8, 8, 0, 0, colour);
  result->type = IMA_TYPE_R_RESULT;
  ED_space_image_set(nullptr, &sima, scene, ob, result);
  EXPECT_EQ(sima.image, result);
  EXPECT_EQ(uv_face()->tpage, second);

  ED_space_image_set(nullptr, &sima, scene, ob, nullptr);
  EXPECT_EQ(uv_face()->tpage, nullptr);
  EXPECT_FALSE(uv_face()->mode & UV_FACE_TEX);
}
