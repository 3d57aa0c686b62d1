/*
 * Builds the window and view matrices of a 3D region and answers what depends on them: clip range,
 * view plane, cursor and the matrices of a single object. view3d_matrices_setup leads: it takes
 * both matrices from its caller or has them built here, then derives product, inverses and pixel
 * size and loads GL. The results stay in the region's RegionView3D, so the per-object functions
 * are right only after that setup. Vectors are rows: translation sits in row 3, and
 * QVI_m4_mul(out, a, b) applies a first.
 */
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "QKE_context.h"
#include "QKE_object_transform.h"

#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_transform.h"

#include "WM_draw_api.h"

#include "camera_types.h"
#include "lamp_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

/* ---- Context and GL state ---- */

void view3d_operator_needs_opengl(const bContext *C)
{
  ARegion *region = CTX_get_region(C);
  if (!region || region->regiontype != RGN_TYPE_WINDOW) {
    std::printf("view3d_operator_needs_opengl error, wrong region\n");
    return;
  }
  wmWindow *win = CTX_get_window(C);
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  /* Without a window (or a region view) there is no GL context to set up. */
  if (!win || !rv3d) {
    return;
  }
  // The region's subwindow has to be current before the matrices are loaded, or they would end up
  // in the state of another one. The matrices themselves are those of the region's last setup.
  wmSubWindowSet(win, region->swinid, nullptr);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(&rv3d->winmat[0][0]);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&rv3d->viewmat[0][0]);
}

void ED_view3d_context_fill(const bContext *C, ViewContext3D *vc)
{
  // Clearing first leaves null whatever is not filled here. That includes edit_mesh, so the mesh
  // walks do nothing until the caller has set it.
  std::memset(vc, 0, sizeof(*vc));
  vc->region = CTX_get_region(C);
  vc->scene = CTX_get_scene(C);
  vc->view3d = CTX_get_view3d_space(C);
  vc->region_view = CTX_get_view3d_region_data(C);
  vc->active_object = CTX_get_active_object(C);
  vc->edit_object = CTX_get_edit_object(C);
}

RegionView3D *ED_view3d_context_region_view(const bContext *C)
{
  if (RegionView3D *rv3d = CTX_get_view3d_region_data(C)) {
    return rv3d;
  }
  // The context may point at another region of the same editor, such as the tool shelf. The area's
  // main region supplies the view then.
  ScrArea *area = CTX_get_area(C);
  if (area && area->spacetype == SPACE_VIEW3D) {
    for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_WINDOW) {
        return static_cast<RegionView3D *>(region->regiondata);
      }
    }
  }
  return nullptr;
}

// In local view the cursor is the view's own, otherwise the scene's. The pointer leads to the
// stored value, so writing through it moves the cursor.
float *ED_view3d_cursor_location(Scene *scene, View3D *v3d)
{
  if (v3d && v3d->localvd) {
    return v3d->cursor;
  }
  return scene->cursor;
}

void ED_view3d_object_matrices_set(Object *ob, RegionView3D *rv3d)
{
  QVI_m4_mul(rv3d->viewmatob, ob->obmat, rv3d->viewmat);
  QVI_m4_mul(rv3d->persmatob, ob->obmat, rv3d->persmat);
  // This multiplies the current GL matrix and does not replace it: the view matrix must be loaded
  // on entry, and the caller has to restore it before the next object.
  glMultMatrixf(&ob->obmat[0][0]);
  ED_view3d_clipping_local_update(rv3d, ob->obmat);
}

void ED_view3d_clipping_local_update(RegionView3D *rv3d, const float obmat[4][4])
{
  if (!(rv3d->rflag & RV3D_FLAG_CLIPPING)) {
    return;
  }
  /* A world plane p holds for a local point q when q . obmat . p > 0. */
  for (int a = 0; a < 6; a++) {
    for (int j = 0; j < 4; j++) {
      // No inverse is needed to bring a plane into local space. Take an object moved by 5 in x and
      // the world plane (1, 0, 0, -2), which keeps x > 2: the last component becomes 5 * 1 - 2 =
      // 3, so local points with x > -3 are kept.
      rv3d->clip_local[a][j] = obmat[j][0] * rv3d->clip[a][0] + obmat[j][1] * rv3d->clip[a][1] +
                               obmat[j][2] * rv3d->clip[a][2] + obmat[j][3] * rv3d->clip[a][3];
    }
  }
}

void ED_view3d_gl_matrices_get(ARegion *region, RegionView3D *rv3d, Object *ob,
                               ViewGLMatrices *mats)
{
  float modelview[4][4];
  if (ob) {
    QVI_m4_mul(modelview, ob->obmat, rv3d->viewmat);
  }
  else {
    QVI_m4_copy(modelview, rv3d->viewmat);
  }
  // Flattens row by row, which keeps the memory order that GL expects: entry 12 is row 3, column
  // 0, the x translation.
  for (int i = 0; i < 16; i++) {
    mats->modelview[i] = modelview[i / 4][i % 4];
    mats->projection[i] = rv3d->winmat[i / 4][i % 4];
  }
  mats->viewport[0] = region->winrct.xmin;
  mats->viewport[1] = region->winrct.ymin;
  mats->viewport[2] = region->winx;
  mats->viewport[3] = region->winy;
}

/* ---- Matrices ---- */

static Camera *view_camera_data(View3D *v3d)
{
  if (v3d->camera && v3d->camera->type == OB_CAMERA) {
    return static_cast<Camera *>(v3d->camera->data);
  }
  return nullptr;
}

int ED_view3d_is_ortho(View3D *v3d, RegionView3D *rv3d)
{
  if (rv3d->persp == RV3D_CAMOB) {
    const Camera *cam = view_camera_data(v3d);
    return cam && cam->type == CAM_ORTHO;
  }
  return rv3d->persp == RV3D_ORTHO;
}

int ED_view3d_clip_range_get(View3D *v3d, RegionView3D *rv3d, float *r_near, float *r_far)
{
  int ortho = 0;
  *r_near = v3d->near;
  *r_far = v3d->far;
  if (rv3d->persp == RV3D_CAMOB && v3d->camera) {
    if (v3d->camera->type == OB_LAMP) {
      const Lamp *la = static_cast<const Lamp *>(v3d->camera->data);
      *r_near = la->clipsta;
      *r_far = la->clipend;
    }
    else if (const Camera *cam = view_camera_data(v3d)) {
      *r_near = cam->clipsta;
      *r_far = cam->clipend;
      ortho = cam->type == CAM_ORTHO;
    }
  }
  // The range is centred on the view point, so geometry behind it is shown as well: a far value of
  // 1000 gives -500 to 500.
  if (rv3d->persp == RV3D_ORTHO) {
    *r_far *= 0.5f;
    *r_near = -*r_far;
    ortho = 1;
  }
  return ortho;
}

/* The orthographic box of half size s for a region of winx by winy. */
static void ortho_plane(float s, int winx, int winy, float *x1, float *y1)
{
  // The longer side spans -s to s and the other shrinks in proportion, which keeps pixels square.
  // With s = 10 and 800 by 400 pixels the corner is (-10, -5).
  if (winx > winy) {
    *x1 = -s;
    *y1 = -float(winy) * s / float(winx);
  }
  else {
    *x1 = -float(winx) * s / float(winy);
    *y1 = -s;
  }
}

int ED_view3d_viewplane_get(View3D *v3d, RegionView3D *rv3d, int winx, int winy, rctf *r_plane,
                            float *r_near, float *r_far, float *r_pixsize)
{
  float lens = v3d->lens, near = v3d->near, far = v3d->far;
  const Camera *cam = nullptr;
  if (rv3d->persp == RV3D_CAMOB && v3d->camera) {
    if (v3d->camera->type == OB_LAMP) {
      const Lamp *la = static_cast<const Lamp *>(v3d->camera->data);
      // Half the cone angle, from degrees to radians. A spot of 90 degrees gives c = cos 45 and a
      // = 45 degrees, so the lens becomes 16 / tan 45 = 16.
      const float c = std::cos(la->spotsize * float(M_PI) / 360.0f);
      const float a = c <= -1.0f ? float(M_PI) : (c >= 1.0f ? 0.0f : std::acos(c));
      lens = 16.0f * c / std::sin(a);
      near = la->clipsta;
      far = la->clipend;
    }
    else if ((cam = view_camera_data(v3d))) {
      lens = cam->lens;
      near = cam->clipsta;
      far = cam->clipend;
    }
  }

  float x1, y1, x2, y2;
  int ortho = 0;
  float fac = 2.0f;
  if (rv3d->persp == RV3D_ORTHO) {
    ortho_plane(rv3d->dist, winx, winy, &x1, &y1);
    far *= 0.5f;
    near = -far;
    ortho = 1;
  }
  else {
    if (rv3d->persp == RV3D_CAMOB) {
      // At camzoom 0 the square is 2, the same factor as outside the camera view; 50 gives about
      // 5.83. A larger factor makes the plane smaller, which enlarges the picture.
      const float sum = rv3d->camzoom / 50.0f + 1.41421f;
      fac = sum * sum;
    }
    if (cam && cam->type == CAM_ORTHO) {
      ortho_plane(2.0f * cam->ortho_scale / fac, winx, winy, &x1, &y1);
      ortho = 1;
    }
    else {
      // Both axes share one factor taken from the longer side. For 800 by 400 pixels, lens 35,
      // near 0.1 and fac 2 it is 64 / 56000, so x1 is about -0.0914 and y1 about -0.0457.
      const float dfac = winx > winy ? 64.0f / (fac * lens * float(winx))
                                     : 64.0f / (fac * lens * float(winy));
      x1 = -near * float(winx) * dfac;
      y1 = -near * float(winy) * dfac;
    }
  }
  x2 = -x1;
  y2 = -y1;
  // Both edges of an axis move by the same amount, so the plane keeps its size and only goes off
  // centre. With fac 2, a camdx of 0.1 shifts it by a tenth of its width.
  if (cam) {
    const float dx = 0.5f * fac * float(rv3d->camdx) * (x2 - x1);
    const float dy = 0.5f * fac * float(rv3d->camdy) * (y2 - y1);
    x1 += dx;
    x2 += dx;
    y1 += dy;
    y2 += dy;
  }
  if (r_pixsize) {
    const float m = float(std::max(winx, winy));
    *r_pixsize = ortho ? 1.0f / m : near / (m * lens / 32.0f);
  }
  r_plane->xmin = x1;
  r_plane->xmax = x2;
  r_plane->ymin = y1;
  r_plane->ymax = y2;
  *r_near = near;
  *r_far = far;
  return ortho;
}

// pick_rect comes in as region pixels and goes out as view plane units. With it, winmat covers
// just that small box until the function is called again without one.
void ED_view3d_window_matrix_set(ARegion *region, View3D *v3d, rctf *pick_rect)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  rctf plane;
  float near, far;
  const int ortho =
      ED_view3d_viewplane_get(v3d, rv3d, region->winx, region->winy, &plane, &near, &far, nullptr);
  rctf box = plane;
  if (pick_rect) {
    const float w = plane.xmax - plane.xmin, h = plane.ymax - plane.ymin;
    // Pixels are turned into a share of the plane: for a plane from -1 to 1 over 800 pixels, 400
    // to 408 becomes 0 to 0.02.
    box.xmin = plane.xmin + w * pick_rect->xmin / float(region->winx);
    box.xmax = plane.xmin + w * pick_rect->xmax / float(region->winx);
    box.ymin = plane.ymin + h * pick_rect->ymin / float(region->winy);
    box.ymax = plane.ymin + h * pick_rect->ymax / float(region->winy);
    *pick_rect = box;
  }
  if (ortho) {
    wm_ortho_set(box.xmin, box.xmax, box.ymin, box.ymax, -far, far);
  }
  else {
    wm_frustum_set(box.xmin, box.xmax, box.ymin, box.ymax, near, far);
  }
  // The matrix is read back from GL, so the region's GL context must be current here.
  glGetFloatv(GL_PROJECTION_MATRIX, &rv3d->winmat[0][0]);
}

/* Rotations (w, x, y, z) of the six axis views, by view number. */
static const float AXIS_VIEW_QUATS[7][4] = {
    {0.0f, 0.0f, 0.0f, 0.0f},
    {float(M_SQRT1_2), -float(M_SQRT1_2), 0.0f, 0.0f},
    {0.0f, 0.0f, -float(M_SQRT1_2), -float(M_SQRT1_2)},
    {0.5f, -0.5f, 0.5f, 0.5f},
    {0.5f, -0.5f, -0.5f, -0.5f},
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, -1.0f, 0.0f, 0.0f},
};

void ED_view3d_view_matrix_set(Scene *scene, View3D *v3d, RegionView3D *rv3d)
{
  if (rv3d->persp == RV3D_CAMOB) {
    if (v3d->camera) {
      // The camera's matrix has to be evaluated before it is read, or the view would lag behind
      // its animation or parents.
      QKE_object_evaluate_transform(scene, v3d->camera);
      float m[4][4];
      QVI_m4_copy(m, v3d->camera->obmat);
      // Without this a scaled camera object would scale the whole view.
      QVI_m4_normalize_axes(m);
      QVI_m4_invert(rv3d->viewmat, m);
      // No axis view applies any more, and the quaternion is taken from the matrix so that it
      // agrees with what the camera shows.
      rv3d->view = 0;
      QVI_m4_to_quat(rv3d->viewquat, rv3d->viewmat);
    }
    else {
      QVI_quat_to_m4(rv3d->viewmat, rv3d->viewquat);
      rv3d->viewmat[3][2] -= rv3d->dist;
    }
    return;
  }
  // A locked view is put back to its exact axis rotation each time. The bounds keep the index
  // inside the table, and row 0 is never used.
  if (rv3d->viewlock && rv3d->view >= 1 && rv3d->view <= 6) {
    std::memcpy(rv3d->viewquat, AXIS_VIEW_QUATS[rv3d->view], sizeof(rv3d->viewquat));
  }
  QVI_quat_to_m4(rv3d->viewmat, rv3d->viewquat);
  // Only perspective steps back by dist. In orthographic view dist sets the size of the view plane
  // instead.
  if (rv3d->persp == RV3D_PERSP) {
    rv3d->viewmat[3][2] -= rv3d->dist;
  }
  if (Object *ob = v3d->ob_centre) {
    float centre[3] = {ob->obmat[3][0], ob->obmat[3][1], ob->obmat[3][2]};
    // Centres on the named bone: its pose position is in armature space and is taken to world
    // space by the object matrix. If no channel has the name, the object's origin stays the
    // centre.
    if (ob->type == OB_ARMATURE && v3d->ob_centre_bone[0] && ob->pose) {
      for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
           pchan = pchan->next) {
        if (std::strncmp(pchan->name, v3d->ob_centre_bone, sizeof(v3d->ob_centre_bone)) == 0) {
          QVI_m4_transform_point_to(centre, ob->obmat, pchan->pose_mat[3]);
          break;
        }
      }
    }
    QVI_m4_translate(rv3d->viewmat, -centre[0], -centre[1], -centre[2]);
  }
  else {
    // ofs is the negated centre: (-1, -2, -3) gives the same view as an object at (1, 2, 3) above.
    QVI_m4_translate(rv3d->viewmat, rv3d->ofs[0], rv3d->ofs[1], rv3d->ofs[2]);
  }
}

void ED_view3d_depths_tag_damaged(RegionView3D *rv3d)
{
  if (rv3d->depths) {
    rv3d->depths->stale = 1;
  }
}

void view3d_matrices_setup(float winmat[4][4], float viewmat[4][4], View3D *v3d, Scene *scene,
                           ARegion *region)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  if (winmat) {
    QVI_m4_copy(rv3d->winmat, winmat);
  }
  else {
    ED_view3d_window_matrix_set(region, v3d, nullptr);
  }
  if (viewmat) {
    QVI_m4_copy(rv3d->viewmat, viewmat);
  }
  else {
    ED_view3d_view_matrix_set(scene, v3d, rv3d);
  }
  // The product needs both matrices in their final state, and the inverses and the pixel size
  // follow from it, so this order has to be kept.
  QVI_m4_mul(rv3d->persmat, rv3d->viewmat, rv3d->winmat);
  QVI_m4_invert(rv3d->persinv, rv3d->persmat);
  QVI_m4_invert(rv3d->viewinv, rv3d->viewmat);

  auto guarded_length = [](const float v[4]) {
    const float len_sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return len_sq > 1.0e-35f ? std::sqrt(len_sq) : 0.0f;
  };
  // The first two rows of the inverse are the world vectors that span half the region in x and y.
  // For an orthographic plane of 10 by 5 half units on 800 by 400 pixels the longer is 10, so a
  // pixel measures 2 * 10 / 800 = 0.025.
  const float len = std::max(guarded_length(rv3d->persinv[0]), guarded_length(rv3d->persinv[1]));
  rv3d->pixsize = 2.0f * len / float(std::max(region->winx, region->winy));

  // Loaded again because matrices passed in by the caller have not been through GL yet. Modelview
  // is left as the current mode, ready for object matrices.
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(&rv3d->winmat[0][0]);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&rv3d->viewmat[0][0]);
}
