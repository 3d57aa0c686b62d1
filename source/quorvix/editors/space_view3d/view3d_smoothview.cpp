/* View changes that animate: a region view moves its offset, rotation, distance and lens towards
 * targets over the preference's transition time, one timer step at a time. */

#include "ED_screen.h"
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "camera_types.h"
#include "lamp_types.h"
#include "object_types.h"
#include "screen_types.h"
#include "smoothview_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <cmath>

// Reads view settings out of cameras, lamps and other objects, places an object at a view, and
// runs the timed change between two views. ED_view3d_smooth_view fills a SmoothViewStore with
// start and end values, hangs it on rv3d->sms and starts a timer. Events of that timer drive
// smoothview_invoke, which blends the two ends and releases store and timer once the time is up.
// Store and timer belong to the region view, so view3d_smooth_view_free has to drop both when the
// region goes.
void view3d_lens_clip_from_object(Object *ob, float *r_near, float *r_lens, float *r_far)
{
  if (ob->type == OB_LAMP && ob->data) {
    const Lamp *lamp = static_cast<const Lamp *>(ob->data);
    // spotsize is a full cone angle in degrees, so pi / 360 turns it into half the angle in
    // radians. A 90 degree spot gives c = cos(45 degrees) = 0.707 and a lens of 16 * 0.707 / 0.707
    // = 16.
    const float c = std::cos(lamp->spotsize * float(M_PI) / 360.0f);
    const float angle = c <= -1.0f ? float(M_PI) : c >= 1.0f ? 0.0f : std::acos(c);
    if (r_lens) {
      *r_lens = 16.0f * c / std::sin(angle);
    }
    if (r_near) {
      *r_near = lamp->clipsta;
    }
    if (r_far) {
      *r_far = lamp->clipend;
    }
  }
  else if (ob->type == OB_CAMERA && ob->data) {
    const Camera *cam = static_cast<const Camera *>(ob->data);
    if (r_lens) {
      *r_lens = cam->lens;
    }
    if (r_near) {
      *r_near = cam->clipsta;
    }
    if (r_far) {
      *r_far = cam->clipend;
    }
  }
  else if (r_lens) {
    *r_lens = 35.0f;
  }
}

// r_ofs is a negated world point: the object's position without dist, or with it the point that
// lies dist ahead on the object's local -Z axis. For an unrotated object at (0, 0, 10) and a dist
// of 10, vec is (0, 0, -10) and r_ofs ends at the origin. Only r_ofs has to be given; dist, r_quat
// and r_lens may be null.
void view3d_settings_from_object(Object *ob, const float *dist, float r_quat[4], float r_ofs[3],
                                 float *r_lens)
{
  float mat[4][4];
  QVI_m4_copy(mat, ob->obmat);
  // Scale must go before the matrix is used for directions: with an object scaled by 2, vec would
  // come out twice as long as dist.
  QVI_m4_normalize_axes(mat);
  QVI_v3_negate(r_ofs, ob->obmat[3]);
  if (r_quat) {
    float inverse[4][4];
    // A view rotation takes world to view, the opposite direction of obmat, hence the inverse.
    QVI_m4_invert(inverse, mat);
    QVI_m4_to_quat(r_quat, inverse);
  }
  if (dist) {
    float vec[3] = {0.0f, 0.0f, -*dist};
    QVI_m4_transform_direction(mat, vec);
    QVI_v3_sub(r_ofs, r_ofs, vec);
  }
  if (r_lens) {
    view3d_lens_clip_from_object(ob, nullptr, r_lens, nullptr);
  }
}

// Reverses view3d_settings_from_object: from the pivot at -ofs it steps dist along viewinv[2], the
// view's backward axis in world space. With a zero ofs, a dist of 10 and the axis (0, 0, 1), the
// object lands at (0, 0, 10).
void view3d_object_from_view(RegionView3D *rv3d, Object *ob)
{
  for (int i = 0; i < 3; i++) {
    ob->loc[i] = rv3d->dist * rv3d->viewinv[2][i] - rv3d->ofs[i];
  }
  float quat[4], mat[3][3];
  QVI_quat_copy(quat, rv3d->viewquat);
  // Negating w alone gives the conjugate with all signs flipped, which for a unit quaternion is
  // the inverse rotation. The object needs that inverse because viewquat goes from world to view.
  quat[0] = -quat[0];
  QVI_quat_to_m3(mat, quat);
  QKE_object_store_rotation_from_matrix3(ob, mat, 0);
  ob->recalc = OB_RECALC_OB;
}

static void smooth_timer_remove(wmWindowManager *wm, wmWindow *win, RegionView3D *rv3d)
{
  if (rv3d->smooth_timer) {
    WM_window_timer_remove(wm, win, static_cast<wmTimer *>(rv3d->smooth_timer));
    rv3d->smooth_timer = nullptr;
  }
}

// Both pointers are cleared after their release, so a second call does nothing.
void view3d_smooth_view_free(RegionView3D *rv3d)
{
  if (rv3d->smooth_timer) {
    /* The region goes without a context: remove the timer from whichever manager holds it.
     * Its window's release may have freed it already, so it is matched, never read. */
    Main *main = QKE_globals.main;
    for (wmWindowManager *wm =
             main ? static_cast<wmWindowManager *>(main->window_managers.first) : nullptr;
         wm; wm = static_cast<wmWindowManager *>(wm->id.next)) {
      WM_window_timer_remove(wm, nullptr, static_cast<wmTimer *>(rv3d->smooth_timer));
    }
    rv3d->smooth_timer = nullptr;
  }
  if (rv3d->sms) {
    MEM_free_block(rv3d->sms);
    rv3d->sms = nullptr;
  }
}

// The comparison is exact. Even a tiny change counts, and so does a quaternion with all signs
// flipped, although it stands for the same rotation.
static bool targets_differ(const RegionView3D *rv3d, const View3D *v3d, const float ofs[3],
                           const float quat[4], float dist, float lens)
{
  for (int i = 0; i < 3; i++) {
    if (ofs[i] != rv3d->ofs[i]) {
      return true;
    }
  }
  for (int i = 0; i < 4; i++) {
    if (quat[i] != rv3d->viewquat[i]) {
      return true;
    }
  }
  return dist != rv3d->dist || lens != v3d->lens;
}

/* Angle between the normalised first three components of two rotations. */
static float rotation_angle_between(const float a[4], const float b[4])
{
  float u[3] = {a[0], a[1], a[2]}, v[3] = {b[0], b[1], b[2]};
  QVI_v3_normalize(u);
  QVI_v3_normalize(v);
  return QVI_v3_angle_unit(u, v);
}

// A null ofs, quat, dist or lens keeps the current value as the target. A camera replaces offset,
// rotation and lens, while the distance target is kept and used to place the offset.
void ED_view3d_smooth_view(bContext *C, Object *oldcamera, Object *camera, const float *ofs,
                           const float *quat, const float *dist, const float *lens)
{
  RegionView3D *rv3d = C ? CTX_get_view3d_region_data(C) : nullptr;
  View3D *v3d = C ? CTX_get_view3d_space(C) : nullptr;
  if (!rv3d || !v3d) {
    return;
  }
  SmoothViewStore target = {};
  QVI_v3_copy(target.end_ofs, rv3d->ofs);
  QVI_quat_copy(target.end_quat, rv3d->viewquat);
  target.end_dist = rv3d->dist;
  target.end_lens = v3d->lens;
  if (ofs) {
    QVI_v3_copy(target.end_ofs, ofs);
  }
  if (quat) {
    QVI_quat_copy(target.end_quat, quat);
  }
  if (dist) {
    target.end_dist = *dist;
  }
  if (lens) {
    target.end_lens = *lens;
  }
  if (camera) {
    view3d_settings_from_object(camera, &target.end_dist, target.end_quat, target.end_ofs,
                                &target.end_lens);
    target.to_camera = 1;
  }

  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = CTX_get_window(C);
  // The difference is measured against the present view, even when oldcamera supplies the start
  // values.
  if (QKE_userdef.smooth_viewtx > 0 && wm && win &&
      targets_differ(rv3d, v3d, target.end_ofs, target.end_quat, target.end_dist,
                     target.end_lens)) {
    if (oldcamera) {
      // start_dist has to be set before the call, which reads it to place start_ofs.
      target.start_dist = rv3d->dist;
      view3d_settings_from_object(oldcamera, &target.start_dist, target.start_quat,
                                  target.start_ofs, &target.start_lens);
    }
    else {
      target.start_dist = rv3d->dist;
      QVI_quat_copy(target.start_quat, rv3d->viewquat);
      QVI_v3_copy(target.start_ofs, rv3d->ofs);
      target.start_lens = v3d->lens;
    }
    target.duration = double(QKE_userdef.smooth_viewtx) / 1000.0;
    // A pure rotation takes time in proportion to the measured angle: pi / 2 keeps the full
    // duration and pi / 4 halves it. An angle of zero gives a zero duration, which
    // smoothview_invoke treats as finished.
    if (quat && !ofs && !dist) {
      target.duration *= double(rotation_angle_between(target.end_quat, target.start_quat) /
                                float(M_PI_2));
    }
    SmoothViewStore *running = static_cast<SmoothViewStore *>(rv3d->sms);
    if (!(rv3d->viewlock & RV3D_VIEWLOCK_ROTATION)) {
      // A running animation has already set rv3d->view to 0, so its saved start_view is carried
      // over; reading rv3d->view here would lose the original value.
      target.start_view = running && rv3d->smooth_timer ? running->start_view : rv3d->view;
      rv3d->view = 0;
    }
    if (target.to_camera) {
      rv3d->persp = RV3D_PERSP;
    }
    rv3d->rflag |= RV3D_FLAG_NAVIGATING;
    // An interrupted animation hands its block on to the new one, so nothing is leaked and sms
    // stays valid.
    if (!running) {
      running = MEM_calloc_struct<SmoothViewStore>("smoothview v3d");
      rv3d->sms = running;
    }
    *running = target;
    // Progress is taken from the timer's elapsed time, so the old timer is replaced and this
    // transition gets one of its own.
    smooth_timer_remove(wm, win, rv3d);
    rv3d->smooth_timer = WM_window_timer_add(wm, win, TIMER1, 0.01);
    return;
  }
  // Without an animation the targets are written at once. For a camera target the view fields stay
  // as they are and only the redraw follows.
  if (!target.to_camera) {
    QVI_v3_copy(rv3d->ofs, target.end_ofs);
    QVI_quat_copy(rv3d->viewquat, target.end_quat);
    rv3d->dist = target.end_dist;
    v3d->lens = target.end_lens;
  }
  ED_region_mark_redraw(CTX_get_region(C));
}

// Eases in and out with two parabolas that meet at 0.5. For t = 0.25 the result is 0.5 * 0.5 / 2 =
// 0.125, and for t = 0.75, u is 0.5 and the result 0.875.
static float eased(float t)
{
  if (t < 0.5f) {
    return (2.0f * t) * (2.0f * t) / 2.0f;
  }
  const float u = 2.0f * (1.0f - t);
  return 1.0f - u * u / 2.0f;
}

static int smoothview_invoke(bContext *C, wmOperator * /*op*/, const wmEvent *event)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  View3D *v3d = CTX_get_view3d_space(C);
  // Only an event that carries this region's own timer is a step; others pass through to further
  // handlers.
  if (!rv3d || !v3d || !rv3d->smooth_timer || event->data != rv3d->smooth_timer) {
    return OPERATOR_PASS_THROUGH;
  }
  SmoothViewStore *sms = static_cast<SmoothViewStore *>(rv3d->sms);
  const wmTimer *timer = static_cast<const wmTimer *>(rv3d->smooth_timer);
  // A missing store or a zero duration counts as 1.0, which avoids the division and ends the
  // animation in this step.
  const double t = sms && sms->duration > 0.0 ? timer->elapsed / sms->duration : 1.0;
  if (!sms || t >= 1.0) {
    if (sms) {
      // On arrival at a camera the region switches to RV3D_CAMOB and gets the start values back,
      // so the flight leaves no trace in its own offset, rotation, distance and lens.
      if (sms->to_camera) {
        rv3d->persp = RV3D_CAMOB;
        QVI_v3_copy(rv3d->ofs, sms->start_ofs);
        QVI_quat_copy(rv3d->viewquat, sms->start_quat);
        rv3d->dist = sms->start_dist;
        v3d->lens = sms->start_lens;
      }
      else {
        QVI_v3_copy(rv3d->ofs, sms->end_ofs);
        QVI_quat_copy(rv3d->viewquat, sms->end_quat);
        rv3d->dist = sms->end_dist;
        v3d->lens = sms->end_lens;
      }
      if (!(rv3d->viewlock & RV3D_VIEWLOCK_ROTATION)) {
        rv3d->view = short(sms->start_view);
      }
      MEM_free_block(sms);
      rv3d->sms = nullptr;
    }
    smooth_timer_remove(CTX_get_window_manager(C), CTX_get_window(C), rv3d);
    rv3d->rflag &= ~RV3D_FLAG_NAVIGATING;
  }
  else {
    const float f = eased(float(t));
    for (int i = 0; i < 3; i++) {
      rv3d->ofs[i] = sms->start_ofs[i] + f * (sms->end_ofs[i] - sms->start_ofs[i]);
    }
    // Slerp keeps the rotation at unit length, which a blend of the single components would not.
    QVI_quat_slerp(rv3d->viewquat, sms->start_quat, sms->end_quat, f);
    rv3d->dist = sms->start_dist + f * (sms->end_dist - sms->start_dist);
    v3d->lens = sms->start_lens + f * (sms->end_lens - sms->start_lens);
  }
  ED_region_mark_redraw(CTX_get_region(C));
  return OPERATOR_FINISHED;
}

// Only on_invoke is set, because a step needs the event to tell whose timer fired.
void VIEW3D_OT_smoothview(wmOperatorType *ot)
{
  ot->ui_name = "Smooth View";
  ot->idname = "VIEW3D_OT_smoothview";
  ot->tip = "The time to animate the change of view (in milliseconds)";
  ot->on_invoke = smoothview_invoke;
  ot->on_poll = view3d_space_poll;
}
