/* The camera and window of a session and sticky coordinates from the camera view. */

#include "RE_view.h"

#include "RE_pipeline.h"
#include "RE_render_types.h"

#include "QKE_customdata.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "view3d_types.h"

#include <cstdio>

// The window size and the field flag are inputs, so the session must be initialised first.
void RE_camera_set(RenderSession *re, Object *camera)
{
  QKE_object_camera_view_params(&re->settings, camera, re->win_width, re->win_height,
                                (re->flags & R_SEC_FIELD) != 0, re->win_mat, &re->view_plane,
                                &re->clip_start, &re->clip_end, &re->lens, &re->y_aspect,
                                &re->view_dx, &re->view_dy);
}

// The frame and the camera set here stay in the session after the matrix is copied out.
void RE_camera_window_get(RenderSession *re, Object *camera, int frame, float out[4][4])
{
  re->settings.cfra = frame;
  RE_camera_set(re, camera);
  QVI_m4_copy(out, re->win_mat);
}

void RE_view_set_window(RenderSession *re, const rctf *viewplane, float clip_start, float clip_end)
{
  re->view_plane = *viewplane;
  re->clip_start = clip_start;
  re->clip_end = clip_end;
  // The matrix built below is a perspective one. With R_ORTHO left on, pixel_view_vector would
  // keep returning rays with x = y = 0.
  re->settings.mode &= ~R_ORTHO;
  QVI_m4_frustum_projection(re->win_mat, viewplane->xmin, viewplane->xmax, viewplane->ymin,
                            viewplane->ymax, clip_start, clip_end);
}

void RE_view_set_matrix(RenderSession *re, const float mat[4][4])
{
  QVI_m4_copy(re->view_mat, mat);
  // view_inv has to follow each change of view_mat, so set the pair through this function.
  QVI_m4_invert(re->view_inv, re->view_mat);
}

static void re_mesh_sticky_make(Scene *scene, Object *ob, const float view_win[4][4])
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  // The old layer goes first, so that making sticky twice does not leave two layers on the mesh.
  CustomData_remove_active_layer(&me->vdata, CDMSticky, me->totvert);
  MSticky *sticky = static_cast<MSticky *>(
      CustomData_add_layer_of_type(&me->vdata, CDMSticky, CD_ZEROED, nullptr, me->totvert));
  // Assigned before the null test, so a failed allocation does not leave msticky pointing at the
  // removed layer.
  me->msticky = sticky;
  if (!sticky) {
    return;
  }
  QKE_object_evaluate_transform(scene, ob);
  float mat[4][4];
  // Object space goes to the world, then to the view and the window; the divide by out[3] below
  // finishes the projection.
  QVI_m4_mul(mat, ob->obmat, view_win);
  for (int a = 0; a < me->totvert; a++) {
    const float *co = me->mvert[a].co;
    const float p[4] = {co[0], co[1], co[2], 1.0f};
    float out[4];
    QVI_m4_transform_v4_to(out, mat, p);
    sticky[a].co[0] = out[0] / out[3];
    sticky[a].co[1] = out[1] / out[3];
  }
}

void RE_sticky_make(Scene *scene, View3D *v3d)
{
  if (!v3d) {
    printf("Need a 3d view to make sticky\n");
    return;
  }
  if (!scene->camera) {
    printf("Need camera to make sticky\n");
    return;
  }
  if (scene->obedit) {
    printf("Unable to make sticky in Edit Mode\n");
    return;
  }

  RenderSession *re = RE_render_acquire_named("_make sticky_");
  RE_render_init_state(re, nullptr, &scene->r, nullptr, scene->r.xsch, scene->r.ysch, nullptr);
  if (!re->init_ok) {
    return;
  }
  re->scene = scene;
  RE_camera_set(re, scene->camera);

  // Removes the camera's scale, which would otherwise enter the view matrix. This changes the
  // camera object's own matrix, not a copy.
  QVI_m4_normalize_axes(scene->camera->obmat);
  float view[4][4];
  QVI_m4_invert(view, scene->camera->obmat);
  RE_view_set_matrix(re, view);

  float view_win[4][4];
  QVI_m4_mul(view_win, re->view_mat, re->win_mat);
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!(base->flag & BA_SELECT) || !(base->lay & v3d->lay) || !ob) {
      continue;
    }
    // Meshes of objects from a linked library are left alone, as are objects hidden in the view.
    if (ob->type != OB_MESH || ob->id.lib || (ob->restrictflag & OB_RESTRICT_VIEW) ||
        !ob->data) {
      continue;
    }
    re_mesh_sticky_make(scene, ob, view_win);
  }
}
