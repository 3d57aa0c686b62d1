/*
 * Projects 3D points to UV coordinates through a camera, through a view matrix, or by a rotation
 * that drops one axis. The camera path first condenses the object into a heap block, which then
 * serves for each point and is released with the matching free function. The other two paths keep
 * no state and take their matrices on each call.
 */
#include "QVI_uvproject.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"
#include "camera_types.h"
#include "object_types.h"

#include <cmath>

UvCameraInfo *QVI_uvproject_camera_info(const Object *ob, const float rotmat[4][4], float width,
                                        float height)
{
  if (ob == nullptr || ob->type != OB_CAMERA || ob->data == nullptr) {
    return nullptr;
  }
  /* The aspect factors divide by both sizes. */
  if (!(width > 0.0f && height > 0.0f)) {
    return nullptr;
  }
  float caminv[4][4];
  // Inverting before the allocation means a singular matrix leaves nothing to free.
  if (!QVI_m4_invert(caminv, ob->obmat)) {
    return nullptr;
  }
  UvCameraInfo *uci = MEM_calloc_struct<UvCameraInfo>("UvCameraInfo");
  if (uci == nullptr) {
    return nullptr;
  }
  const Camera *camera = static_cast<const Camera *>(ob->data);
  QVI_m4_copy(uci->caminv, caminv);
  uci->do_persp = (camera->type == CAM_PERSP) ? 1 : 0;
  uci->do_pano = (camera->flag & CAM_PANORAMA) ? 1 : 0;
  uci->camangle = QVI_lens_to_angle(camera->lens) / 2.0f;
  // Perspective stores the tangent of the half angle, orthographic the full width, so only the
  // flat perspective branch later doubles it.
  uci->camsize = uci->do_persp ? std::tan(uci->camangle) : camera->ortho_scale;
  if (height < width) {
    uci->xasp = 1.0f;
    uci->yasp = width / height;
  } else {
    uci->xasp = height / width;
    uci->yasp = 1.0f;
  }
  uci->shiftx = 0.5f - camera->shiftx;
  uci->shifty = 0.5f - camera->shifty;
  // Without a matrix the zeroed allocation leaves do_rotmat at 0, and projection skips this step.
  if (rotmat) {
    QVI_m4_copy(uci->rotmat, rotmat);
    uci->do_rotmat = 1;
  }
  return uci;
}

void QVI_uvproject_camera_info_free(UvCameraInfo *uci)
{
  if (uci) {
    MEM_free_block(uci);
  }
}

void QVI_uvproject_from_camera(float uv[2], const float co[3], const UvCameraInfo *uci)
{
  float v[4] = {co[0], co[1], co[2], 1.0f};
  if (uci->do_rotmat) {
    QVI_m4_transform_v4(uci->rotmat, v);
  }
  QVI_m4_transform_v4(uci->caminv, v);

  /* The camera looks down its -Z axis. */
  float u, w;
  if (uci->do_pano) {
    const float angle = std::atan2(v[0], -v[2]) / (2.0f * QVI_PI_F);
    if (uci->do_persp) {
      // A point at the half angle camangle gives 0.5, the edge of the image before aspect and
      // shift.
      u = angle * QVI_PI_F / uci->camangle;
      w = v[1] / (std::sqrt(v[0] * v[0] + v[2] * v[2]) * uci->camsize);
    } else {
      u = angle;
      w = v[1] / uci->camsize;
    }
  } else {
    // Keeps the perspective division finite for a point in the camera's own plane.
    if (v[2] == 0.0f) {
      v[2] = 0.00001f;
    }
    if (uci->do_persp) {
      u = -v[0] / (2.0f * uci->camsize * v[2]);
      w = -v[1] / (2.0f * uci->camsize * v[2]);
    } else {
      u = v[0] / uci->camsize;
      w = v[1] / uci->camsize;
    }
  }
  uv[0] = u * uci->xasp + uci->shiftx;
  uv[1] = w * uci->yasp + uci->shifty;
}

void QVI_uvproject_from_view(float uv[2], const float co[3], const float persmat[4][4],
                             const float rotmat[4][4], float width, float height)
{
  float v[4] = {co[0], co[1], co[2], 1.0f};
  QVI_m4_transform_v4(rotmat, v);
  QVI_m4_transform_v4(persmat, v);

  const float cx = width / 2.0f;
  const float cy = height / 2.0f;
  if (std::fabs(v[3]) > 0.00001f) {
    uv[0] = cx + cx * v[0] / v[3];
    uv[1] = cy + cy * v[1] / v[3];
  } else {
    uv[0] = cx + cx * v[0];
    uv[1] = cy + cy * v[1];
  }

  /* Square the area on its longer side so the projection keeps its proportions. */
  if (width > height) {
    uv[0] = uv[0] / width;
    uv[1] = (uv[1] + (width - height) / 2.0f) / width;
  } else {
    uv[0] = (uv[0] + (height - width) / 2.0f) / height;
    uv[1] = uv[1] / height;
  }
}

float *QVI_uvproject_from_view_ortho(float uv[2], const float co[3], const float rotmat[4][4])
{
  float p[3];
  QVI_m4_transform_point_to(p, rotmat, co);
  uv[0] = -p[0];
  uv[1] = p[2];
  // This is the caller's own array, not new storage.
  return uv;
}
