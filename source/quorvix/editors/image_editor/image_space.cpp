/* The image an image editor space shows: assigning it (with the UV faces of the mesh being
 * edited), acquiring its buffer for the space's image user, and its size in pixels. */
#include "ED_image.h"

#include "EM_editmesh.h"
#include "ED_screen.h"
#include "ED_space_api.h"
#include "ED_screen_hooks.h"
#include "transform_services.h"
#include "HOOK_registry.h"
#include "IMB_imbuf_types.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QVI_editmesh_types.h"
#include "WM_notifier_api.h"

#include "image_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "space_editors_types.h"
#include "notifier_codes.h"

namespace
{
/* SpaceImage.flag bits 0-3: image painting and its modes. */
const int sima_paint_bits = 0xf;
/* RenderData.mode: render only the border, and crop the result to it. */
const int render_crop_to_border = 0x800;

bool is_result(const Image *image)
{
  return image && (image->type == IMA_TYPE_R_RESULT || image->type == IMA_TYPE_COMPOSITE);
}

}  // namespace

void ED_image_space_assign_image(bContext *C, SpaceImage *sima, Scene *scene, Object *obedit,
                                 Image *image)
{
  if (!is_result(image) && ED_image_uv_hooks.set_face_image) {
    ED_image_uv_hooks.set_face_image(scene, obedit, image, sima->image);
  }
  sima->image = image;
  if (!image || is_result(image)) {
    sima->flag &= ~sima_paint_bits;
  }
  if (image) {
    QKE_image_handle_signal(image, &sima->iuser, QKE_IMAGE_SIGNAL_USER_NEW_IMAGE);
    /* Neither the space nor the faces count users; an image shown only there is kept alive. */
    if (image->id.us == 0) {
      image->id.us = 1;
    }
  }
  if (C) {
    if (obedit) {
      WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data);
    }
    if (ScrArea *area = CTX_get_area(C)) {
      ED_area_mark_redraw(area);
    }
  }
}

ImBuf *ED_image_space_acquire_buffer(SpaceImage *sima, void **r_lock)
{
  *r_lock = nullptr;
  if (!sima->image) {
    return nullptr;
  }
  ImBuf *ibuf = QKE_image_acquire_buffer(sima->image, &sima->iuser, r_lock);
  if (ibuf && !ibuf->byte_pixels && !ibuf->float_pixels) {
    QKE_image_release_buffer(sima->image, *r_lock);
    *r_lock = nullptr;
    return nullptr;
  }
  return ibuf;
}

void ED_image_space_release_buffer(SpaceImage *sima, void *lock)
{
  if (sima->image) {
    QKE_image_release_buffer(sima->image, lock);
  }
}

void ED_image_space_pixel_size(SpaceImage *sima, int *r_width, int *r_height)
{
  void *lock = nullptr;
  const ImBuf *ibuf = ED_image_space_acquire_buffer(sima, &lock);
  const Image *image = sima->image;
  if (ibuf && ibuf->width > 0 && ibuf->height > 0) {
    *r_width = ibuf->width;
    *r_height = ibuf->height;
  }
  else if (image && image->type == IMA_TYPE_R_RESULT && sima->iuser.scene) {
    const RenderData &r = sima->iuser.scene->r;
    *r_width = r.xsch * r.size / 100;
    *r_height = r.ysch * r.size / 100;
    if ((r.mode & R_BORDER) && (r.mode & render_crop_to_border)) {
      *r_width = int(float(*r_width) * (r.border.xmax - r.border.xmin));
      *r_height = int(float(*r_height) * (r.border.ymax - r.border.ymin));
    }
  }
  else {
    *r_width = 256;
    *r_height = 256;
  }
  ED_image_space_release_buffer(sima, lock);
}

void ED_image_editor_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_IMAGE], ED_spacetype_image);
  HOOK_SET(ED_screen_hooks, image_textures_frame_update, ED_image_textures_update_frame);
  HOOK_SET(TRANS_service_hooks, image_size, ED_space_image_size);
  HOOK_SET(TRANS_service_hooks, image_uv_aspect, ED_space_image_uv_aspect);
}
