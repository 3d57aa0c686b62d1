/* The view parameters of an object used as the viewing camera, and the camera focus distance. */

#include "QKE_object_transform.h"

#include "QVI_math.h"

#include "camera_types.h"
#include "lamp_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"

#include <cmath>

/* RenderData.mode bits of the view. */
#ifndef R_ORTHO
#endif
#ifndef R_FIELDS
#endif
#ifndef R_PANORAMA
#endif
#ifndef R_ODDFIELD
#endif

/* Steps: the pixel aspect; lens and clipping from the camera, the lamp's spot cone or the
 * caller; the size of one pixel on the near plane (orthographic: the ortho scale over the wider
 * side); the view plane centred on the window, shifted and, for the second field, moved by half
 * a line; the projection matrix. */
void QKE_object_camera_view_params(RenderData *rd, Object *camera_ob, int winx, int winy,
                                   int field_second, float winmat[4][4], rctf *viewplane,
                                   float *clipsta, float *clipend, float *lens, float *ycor,
                                   float *viewdx, float *viewdy)
{
  if (!rd || !camera_ob) {
    return;
  }
  const Camera *cam = nullptr;
  float shiftx = 0.0f, shifty = 0.0f;

  rd->mode &= ~R_ORTHO;
  *ycor = rd->yasp / rd->xasp;
  if (rd->mode & R_FIELDS) {
    *ycor *= 2.0f;
  }

  if (camera_ob->type == OB_CAMERA && camera_ob->data) {
    cam = static_cast<const Camera *>(camera_ob->data);
    if (cam->type == CAM_ORTHO) {
      rd->mode |= R_ORTHO;
    }
    if (cam->flag & CAM_PANORAMA) {
      rd->mode |= R_PANORAMA;
    }
    shiftx = cam->shiftx;
    shifty = cam->shifty;
    *lens = cam->lens;
    *clipsta = cam->clipsta;
    *clipend = cam->clipend;
  } else if (camera_ob->type == OB_LAMP && camera_ob->data) {
    const Lamp *la = static_cast<const Lamp *>(camera_ob->data);
    const float fac = std::cos(float(M_PI) * la->spotsize / 360.0f);
    const float phi = std::acos(fac);
    *lens = 16.0f * fac / std::sin(phi);
    /* A closed (0 degree) cone divides by zero; it gets the fallback lens as a zero one does. */
    if (*lens == 0.0f || !std::isfinite(*lens)) {
      *lens = 35.0f;
    }
    *clipsta = la->clipsta;
    *clipend = la->clipend;
  } else {
    if (*lens == 0.0f) {
      *lens = 16.0f;
    }
    if (*clipsta == 0.0f || *clipend == 0.0f) {
      *clipsta = 0.1f;
      *clipend = 1000.0f;
    }
  }

  const bool wide = rd->xasp * float(winx) >= rd->yasp * float(winy);
  float pixsize;
  if (cam && (rd->mode & R_ORTHO)) {
    const float viewfac = wide ? float(winx) : *ycor * float(winy);
    pixsize = cam->ortho_scale / viewfac;
  } else {
    const float viewfac =
        wide ? (*lens * float(winx)) / 32.0f : *ycor * (*lens * float(winy)) / 32.0f;
    pixsize = *clipsta / viewfac;
  }

  const float winside = float(winx > winy ? winx : winy);
  viewplane->xmin = -0.5f * float(winx) + shiftx * winside;
  viewplane->xmax = 0.5f * float(winx) + shiftx * winside;
  viewplane->ymin = -0.5f * *ycor * float(winy) + shifty * winside;
  viewplane->ymax = 0.5f * *ycor * float(winy) + shifty * winside;

  if (field_second) {
    const float half_line = (rd->mode & R_ODDFIELD) ? -0.5f * *ycor : 0.5f * *ycor;
    viewplane->ymin += half_line;
    viewplane->ymax += half_line;
  }

  viewplane->xmin *= pixsize;
  viewplane->xmax *= pixsize;
  viewplane->ymin *= pixsize;
  viewplane->ymax *= pixsize;
  *viewdx = pixsize;
  *viewdy = *ycor * pixsize;

  if (rd->mode & R_ORTHO) {
    QVI_m4_ortho_projection(winmat, viewplane->xmin, viewplane->xmax, viewplane->ymin,
                            viewplane->ymax, *clipsta, *clipend);
  } else {
    QVI_m4_frustum_projection(winmat, viewplane->xmin, viewplane->xmax, viewplane->ymin,
                              viewplane->ymax, *clipsta, *clipend);
  }
}

float QKE_camera_dof_distance(const Object *ob)
{
  if (!ob || ob->type != OB_CAMERA || !ob->data) {
    return 0.0f;
  }
  const Camera *cam = static_cast<const Camera *>(ob->data);
  if (!cam->dof_ob) {
    return cam->YF_dofdist;
  }
  /* The distance along the view axis, not to the camera's origin. */
  float obmat[4][4], imat[4][4], mat[4][4];
  QVI_m4_copy(obmat, ob->obmat);
  QVI_m4_normalize_axes(obmat);
  QVI_m4_invert(imat, obmat);
  QVI_m4_mul(mat, cam->dof_ob->obmat, imat);
  return std::fabs(mat[3][2]);
}
