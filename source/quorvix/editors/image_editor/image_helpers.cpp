/* The image editor's query helpers: the shown buffer, sizes and aspects, what the space shows
 * (render result, painting, UV editing or its shadow), and following the edit mesh's active
 * face. */
#include "ED_image.h"

#include "EM_editmesh.h"
#include "IMB_imbuf_types.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QVI_editmesh_types.h"

#include "image_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "texture_types.h"

namespace
{

/* SpaceImage.flag: keep curtile when the active face changes; image painting. */
const int sima_keep_tile = 0x2;
const int sima_image_painting = 0x8;
/* MTFace.mode: the face uses its image. */
const short uv_face_uses_texture = 0x4;
/* Tex.type of an image texture. */
const short texture_type_image = 8;

// Render and compositor results count as one kind: they are neither painted on nor UV edited here,
// and their pixels are treated as square.
bool is_result(const Image *image)
{
  return image && (image->type == IMA_TYPE_R_RESULT || image->type == IMA_TYPE_COMPOSITE);
}

// Gives the edit mesh only when it has at least one face and a UV layer, and null in every other
// case. UV editing, its shadow and following the active face all rest on this one test.
EditMesh *uv_edit_mesh(const Object *obedit)
{
  if (!obedit || obedit->type != OB_MESH || !obedit->data) {
    return nullptr;
  }
  EditMesh *em = static_cast<const Mesh *>(obedit->data)->edit_mesh;
  return em && em->faces.first && EM_has_uv_layer(em) ? em : nullptr;
}

}  // namespace

void ED_space_image_set(bContext *C, SpaceImage *sima, Scene *scene, Object *obedit,
                        Image *image)
{
  ED_image_space_assign_image(C, sima, scene, obedit, image);
}

// The lock is cleared for a null space too, and the release below ignores such a space, so callers
// can always pair the two calls without testing.
ImBuf *ED_space_image_acquire_buffer(SpaceImage *sima, void **r_lock)
{
  if (!sima) {
    *r_lock = nullptr;
    return nullptr;
  }
  return ED_image_space_acquire_buffer(sima, r_lock);
}

void ED_space_image_release_buffer(SpaceImage *sima, void *lock)
{
  if (sima) {
    ED_image_space_release_buffer(sima, lock);
  }
}

int ED_space_image_has_buffer(SpaceImage *sima)
{
  void *lock;
  const ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock);
  ED_space_image_release_buffer(sima, lock);
  // The buffer has been released by now, so the pointer may only be compared, not read.
  return ibuf != nullptr;
}

// Gives the size of the image's buffer, or 256 x 256 when there is no image, no buffer or an empty
// one, so callers can divide by the result.
void ED_image_size(Image *image, int *r_width, int *r_height)
{
  void *lock = nullptr;
  const ImBuf *ibuf = image ? QKE_image_acquire_buffer(image, nullptr, &lock) : nullptr;
  if (ibuf && ibuf->width > 0 && ibuf->height > 0) {
    *r_width = ibuf->width;
    *r_height = ibuf->height;
  }
  else {
    *r_width = 256;
    *r_height = 256;
  }
  // Needed whenever an image was given, even if the acquire returned no buffer.
  if (image) {
    QKE_image_release_buffer(image, lock);
  }
}

void ED_space_image_size(SpaceImage *sima, int *r_width, int *r_height)
{
  if (!sima) {
    *r_width = *r_height = 256;
    return;
  }
  ED_image_space_pixel_size(sima, r_width, r_height);
}

// Gives the pixel aspect relative to the width, so x is always 1: an image with 2 and 1 gives 1
// and 0.5. A missing image, a result or a zero in either value gives 1 and 1.
void ED_image_aspect(const Image *image, float *r_aspx, float *r_aspy)
{
  *r_aspx = *r_aspy = 1.0f;
  if (!image || is_result(image) || image->aspx == 0.0f) {
    return;
  }
  if (image->aspy != 0.0f) {
    *r_aspy = image->aspy / image->aspx;
  }
}

void ED_space_image_aspect(const SpaceImage *sima, float *r_aspx, float *r_aspy)
{
  ED_image_aspect(sima ? sima->image : nullptr, r_aspx, r_aspy);
}

// Screen pixels per image pixel on each axis, worked out from the visible range, which must be up
// to date. A region 800 pixels wide that shows a range of 2.0 of an image 200 wide gives 800 / (2
// * 200) = 2.
void ED_space_image_zoom(SpaceImage *sima, const ARegion *region, float *r_zoomx, float *r_zoomy)
{
  int width, height;
  ED_space_image_size(sima, &width, &height);
  const float curw = region->v2d.cur.xmax - region->v2d.cur.xmin;
  const float curh = region->v2d.cur.ymax - region->v2d.cur.ymin;
  const float winx = float(region->winrct.xmax - region->winrct.xmin + 1);
  const float winy = float(region->winrct.ymax - region->winrct.ymin + 1);
  /* An unset view has no size yet: one pixel per pixel. */
  *r_zoomx = curw != 0.0f ? winx / (curw * float(width)) : 1.0f;
  *r_zoomy = curh != 0.0f ? winy / (curh * float(height)) : 1.0f;
}

// Scales the pixel aspect by the size in units of 256 pixels: a 512 x 256 image with square pixels
// gives 2 and 1. The divisor equals the fallback size, so without a space the result is 1 and 1.
void ED_space_image_uv_aspect(SpaceImage *sima, float *r_aspx, float *r_aspy)
{
  int width, height;
  ED_space_image_aspect(sima, r_aspx, r_aspy);
  ED_space_image_size(sima, &width, &height);
  *r_aspx *= float(width) / 256.0f;
  *r_aspy *= float(height) / 256.0f;
}

void ED_image_uv_aspect(Image *image, float *r_aspx, float *r_aspy)
{
  int width, height;
  ED_image_aspect(image, r_aspx, r_aspy);
  ED_image_size(image, &width, &height);
  *r_aspx *= float(width) / 256.0f;
  *r_aspy *= float(height) / 256.0f;
}

bool ED_space_image_show_render(const SpaceImage *sima)
{
  return sima && is_result(sima->image);
}

// A render result wins over the painting flag, which may still be set while one is shown.
bool ED_space_image_show_paint(const SpaceImage *sima)
{
  return sima && !ED_space_image_show_render(sima) && (sima->flag & sima_image_painting);
}

// A null space counts as neither showing a render nor painting, so the answer then depends only on
// the object.
bool ED_space_image_show_uvedit(const SpaceImage *sima, const Object *obedit)
{
  if (ED_space_image_show_render(sima) || ED_space_image_show_paint(sima)) {
    return false;
  }
  return uv_edit_mesh(obedit) != nullptr;
}

// Asks for painting where the query above refuses it, so the two are never true for the same space
// and object.
bool ED_space_image_show_uv_shadow(const SpaceImage *sima, const Object *obedit)
{
  if (ED_space_image_show_render(sima) || !ED_space_image_show_paint(sima)) {
    return false;
  }
  return uv_edit_mesh(obedit) != nullptr;
}

void ED_image_update_frame(const bContext *C)
{
  ED_image_textures_update_frame(CTX_get_main(C), CTX_get_scene(C));
}

void ED_image_textures_update_frame(Main *bmain, Scene *scene)
{
  if (!bmain || !scene) {
    return;
  }
  for (ID *id = static_cast<ID *>(bmain->textures.first); id; id = static_cast<ID *>(id->next)) {
    // The list holds textures by their leading ID, which allows the cast in this direction.
    Tex *tex = reinterpret_cast<Tex *>(id);
    if (tex->type != texture_type_image || !tex->ima) {
      continue;
    }
    const short source = tex->ima->source;
    // Only sequences and movies have frames to follow, and only those users whose flag asks for
    // constant updates.
    if ((source == IMA_SRC_SEQUENCE || source == IMA_SRC_MOVIE) &&
        (tex->iuser.flag & IMA_ANIM_ALWAYS))
    {
      QKE_image_user_compute_frame(&tex->iuser, scene->r.cfra, 0);
    }
  }
}

// The space must not be null. Brings its image and tile in line with the active face of the mesh
// being edited.
void ED_space_image_refresh_from_edit_mesh(SpaceImage *sima, const Scene *scene,
                                           const Object *obedit)
{
  // Done before the early returns, so pinned and viewer images, and spaces without an edit mesh,
  // still follow the current frame.
  if (scene && (sima->iuser.flag & IMA_ANIM_ALWAYS)) {
    QKE_image_user_compute_frame(&sima->iuser, scene->r.cfra, 0);
  }
  // A viewer image or a pinned one stays whatever face is active. The pin counts only while there
  // is an image, so a pinned empty space still takes one from the mesh.
  if (sima->image && (sima->image->source == IMA_SRC_VIEWER || sima->pin)) {
    return;
  }
  if (!obedit || obedit->type != OB_MESH || !obedit->data) {
    return;
  }
  EditMesh *em = uv_edit_mesh(obedit);
  if (!em) {
    return;
  }
  // Cleared first, so an active face without a texture, or no active face, leaves the space empty
  // instead of showing the previous face's image.
  sima->image = nullptr;
  const MTFace *tf = EM_active_uv_face_get(em, nullptr, nullptr, 1);
  if (tf && (tf->mode & uv_face_uses_texture)) {
    sima->image = tf->tpage;
    // With this flag set the user's tile stays while the image still changes with the face.
    if (!(sima->flag & sima_keep_tile)) {
      sima->curtile = tf->tile;
    }
  }
}
