/* Fly mode: the offset of the mouse from the region centre steers, keys set direction and speed,
 * the wheel accelerates, axis corrections level the horizon. In camera view the camera (or the
 * top of its parent chain) moves with the view. Runs on a 10 ms window timer. */
#include "view3d_fly.h"
#include "view3d_intern.h"
#include "HOOK_registry.h"

#include "ED_screen.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_object_bounds.h"
#include "QKE_object_transform.h"
#include "QKE_report.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "RNA_types.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cmath>

// Turns mouse and key events into a moving viewpoint, one timer tick at a time. fly_invoke stores
// the old view in a FlyState hung on op->customdata and sets dist to zero, so that during flight
// ofs is simply the negated eye position. fly_modal passes events to fly_event, which just records
// steering, speed and state; the tick of the flight's own timer then runs fly_step, which turns
// the view, moves ofs and lets camera_follow carry the result to the camera or its top parent.
// fly_end runs after each event but acts once the state has left FLY_RUNNING: it restores or keeps
// the result and frees the state.
View3DFlyHooks view3d_fly_hooks;
HOOK_TABLE_BEGIN(View3DFlyHooks, view3d_fly_hooks)
  HOOK_SLOT(autokey_allowed)
  HOOK_SLOT(builtin_keyingset_apply)
HOOK_TABLE_END(view3d_fly_hooks)

namespace {

// FLY_RUNNING has to stay 0: fly_invoke never sets the state and relies on the zeroed allocation
// to start in it.
enum { FLY_RUNNING = 0, FLY_CANCEL = 1, FLY_CONFIRM = 2 };

struct FlyState {
  RegionView3D *rv3d;
  View3D *v3d;
  ARegion *region;
  Scene *scene;
  wmTimer *timer;
  short state;
  short precision;
  short needs_redraw;
  short mouse[2];
  // Signed; the sign picks the direction along the chosen view axis. fly_step moves speed * dt *
  // 0.25, so a speed of 4 covers one unit per second.
  float speed;
  // Index of the view axis flown along: 0 sideways, 1 vertical, 2 depth.
  short axis;
  short pan;
  short lock_x, lock_z; /* 0 off, 1 on and idle, 2 on and correcting */
  float lock_x_momentum, lock_z_momentum;
  float grid;
  // Last ancestor of the camera; stays null for a camera without a parent and outside camera view.
  Object *top_parent;
  float saved_dist;
  float saved_ofs[3];
  float saved_quat[4];
  short saved_persp;
  // Owned here and freed by fly_end. Set in camera view only, and belongs to moved_object, not
  // necessarily to the camera.
  ObTfmBack *saved_transform;
  double last_wheel_time, last_step_time;
  // Motion of the step before, blended into the next one so that starts and turns are gradual.
  float previous_motion[3];
};

double now_seconds()
{
  return WM_time_now();
}

/* viewquat = viewquat * the rotation of angle about the unit axis. */
void view_rotate(RegionView3D *rv3d, const float axis[3], float angle)
{
  float q[4];
  QVI_axis_angle_to_quat(q, axis, angle);
  QVI_quat_mul(rv3d->viewquat, rv3d->viewquat, q);
}

/* The rotation of the view applied to v. */
void view_direction(const RegionView3D *rv3d, const float v[3], float out[3])
{
  // Reads viewinv, while view_rotate changes viewquat alone. The directions asked for within one
  // step therefore all describe the view as it was before that step's turns.
  float m[3][3];
  QVI_m3_from_m4(m, rv3d->viewinv);
  QVI_m3_transform_v3_to(out, m, v);
}

bool in_camera_view(const FlyState *fly)
{
  return fly->rv3d->persp == RV3D_CAMOB && fly->v3d->camera;
}

Object *moved_object(const FlyState *fly)
{
  // Moving the top parent carries the whole chain along and leaves the camera's own offset from
  // its parents intact. Callers use this in camera view, where the camera is known to exist.
  return fly->top_parent ? fly->top_parent : fly->v3d->camera;
}

void tag_update(Object *ob)
{
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_OB);
}

// Removes the margin from the offset instead of cutting it off, so steering grows from zero at the
// edge of the zone. With a margin of 40, an offset of 30 gives 0, 100 gives 60 and -100 gives -60.
float dead_zone(int offset, int margin)
{
  if (offset > margin) {
    return float(offset - margin);
  }
  if (offset < -margin) {
    return float(offset + margin);
  }
  return 0.0f;
}

void fly_event(FlyState *fly, const wmEvent *event)
{
  if (event->kind == TIMER && event->data == fly->timer) {
    fly->needs_redraw = 1;
  }
  else if (event->kind == MOUSEMOVE) {
    fly->mouse[0] = short(event->win_x - fly->region->winrct.xmin);
    fly->mouse[1] = short(event->win_y - fly->region->winrct.ymin);
  }
  else if (event->kind == EVT_MODAL_MAP) {
    const float fine = event->shift_key ? 0.1f : 1.0f;
    // The quicker the wheel turns, the larger the step: two events at the same moment give a
    // factor of 11, a gap of 0.25 s gives 6, and 0.5 s or more gives 1. The call also restarts the
    // gap, so it is made once per wheel event, even where the factor goes unused.
    auto wheel_factor = [&] {
      const double time = now_seconds();
      const double t = std::min(time - fly->last_wheel_time, 0.5);
      fly->last_wheel_time = time;
      return float(11.0 - 20.0 * t);
    };
    switch (event->state) {
      case FLY_MODAL_CANCEL:
        fly->state = FLY_CANCEL;
        break;
      case FLY_MODAL_CONFIRM:
        fly->state = FLY_CONFIRM;
        break;
      case FLY_MODAL_ACCELERATE: {
        const float f = wheel_factor();
        // Accelerating while flying backwards first stops the flight; a further step is needed to
        // go forwards.
        if (fly->speed < 0.0f) {
          fly->speed = 0.0f;
        }
        else {
          fly->speed += fly->grid * f * fine;
        }
        break;
      }
      case FLY_MODAL_DECELERATE: {
        const float f = wheel_factor();
        if (fly->speed > 0.0f) {
          fly->speed = 0.0f;
        }
        else {
          fly->speed -= fly->grid * f * fine;
        }
        break;
      }
      case FLY_MODAL_PAN_ENABLE:
      case FLY_MODAL_PAN_DISABLE:
        fly->pan = event->state == FLY_MODAL_PAN_ENABLE;
        break;
      case FLY_MODAL_FORWARD:
        // Reverses a backward flight at the same pace, -3 becoming 3, and otherwise adds one grid
        // unit. From a standstill this is what starts the flight.
        if (fly->speed < 0.0f) {
          fly->speed = -fly->speed;
        }
        else {
          fly->speed += fly->grid;
        }
        fly->axis = 2;
        break;
      case FLY_MODAL_BACKWARD:
        if (fly->speed > 0.0f) {
          fly->speed = -fly->speed;
        }
        else {
          fly->speed -= fly->grid;
        }
        fly->axis = 2;
        break;
      case FLY_MODAL_LEFT:
        // Sideways and vertical keys redirect the present speed and add none, so at speed zero
        // they merely choose the axis. Left is positive because motion is added to ofs, the
        // negated eye position: a positive x there moves the eye to the left.
        fly->speed = std::fabs(fly->speed);
        fly->axis = 0;
        break;
      case FLY_MODAL_RIGHT:
        fly->speed = -std::fabs(fly->speed);
        fly->axis = 0;
        break;
      case FLY_MODAL_UP:
        fly->speed = -std::fabs(fly->speed);
        fly->axis = 1;
        break;
      case FLY_MODAL_DOWN:
        fly->speed = std::fabs(fly->speed);
        fly->axis = 1;
        break;
      case FLY_MODAL_AXIS_LOCK_X:
        // Turning the correction on enters state 2, so levelling begins without waiting for a
        // steering move, and its momentum restarts from zero.
        fly->lock_x = fly->lock_x ? 0 : 2;
        fly->lock_x_momentum = fly->lock_x ? 0.0f : fly->lock_x_momentum;
        break;
      case FLY_MODAL_AXIS_LOCK_Z:
        fly->lock_z = fly->lock_z ? 0 : 2;
        fly->lock_z_momentum = fly->lock_z ? 0.0f : fly->lock_z_momentum;
        break;
      case FLY_MODAL_PRECISION_ENABLE:
      case FLY_MODAL_PRECISION_DISABLE:
        fly->precision = event->state == FLY_MODAL_PRECISION_ENABLE;
        break;
      default:
        break;
    }
  }
}

void camera_follow(bContext *C, FlyState *fly, const float view_before[4][4], float ox, float oy)
{
  RegionView3D *rv3d = fly->rv3d;
  Object *camera = fly->v3d->camera;
  float view_after[4][4];
  view3d_view_to_object_matrix(view_after, rv3d);
  if (fly->top_parent) {
    /* The change of the view, applied to the top parent's world matrix. */
    float before_inv[4][4], change[4][4], parent_mat[4][4];
    // The inverse of the old view matrix combined with the new one is the movement of this step
    // alone; an unchanged view gives the identity and leaves the parent in place.
    QVI_m4_invert(before_inv, view_before);
    QVI_m4_mul(change, before_inv, view_after);
    QVI_m4_mul(parent_mat, fly->top_parent->obmat, change);
    QKE_object_set_transform_from_matrix(fly->top_parent, parent_mat);
    // Walks from the camera up to the top parent, since the world matrices along the chain all
    // depend on the object just moved.
    for (Object *ob = camera; ob; ob = ob->parent) {
      tag_update(ob);
    }
  }
  else {
    QKE_object_set_transform_from_matrix(camera, view_after);
    /* Its world matrix, which camera view draws from and confirm reads, follows at the next
     * update. */
    tag_update(camera);
  }
  Object *ob = moved_object(fly);
  if (view3d_fly_hooks.autokey_allowed && view3d_fly_hooks.builtin_keyingset_apply &&
      view3d_fly_hooks.autokey_allowed(fly->scene, &ob->id)) {
    const float frame = float(fly->scene->r.cfra);
    // A correction that is switched on counts as rotation even while idle. The offsets are just
    // tested against zero here, so the sign flip in fly_step does not matter.
    if (fly->lock_x || fly->lock_z || ox != 0.0f || oy != 0.0f) {
      view3d_fly_hooks.builtin_keyingset_apply(C, ob, "Rotation", frame);
    }
    if (fly->speed != 0.0f) {
      view3d_fly_hooks.builtin_keyingset_apply(C, ob, "Location", frame);
    }
  }
}

void fly_step(bContext *C, FlyState *fly)
{
  RegionView3D *rv3d = fly->rv3d;
  const int winx = fly->region->winx, winy = fly->region->winy;
  const int mx = winx / 20, my = winy / 20;
  float ox = dead_zone(fly->mouse[0] - winx / 2, mx);
  float oy = dead_zone(fly->mouse[1] - winy / 2, my);
  if (ox != 0.0f) {
    // Scales by the region without its dead zone, then squares while keeping the sign, for fine
    // control near the centre. In a region 800 wide the margin is 40; the pointer at the right
    // edge gives 360 / 720 = 0.5, squared to 0.25.
    ox /= float(winx - 2 * mx);
    ox *= std::fabs(ox);
  }
  if (oy != 0.0f) {
    oy /= float(winy - 2 * my);
    oy *= std::fabs(oy);
  }

  const double time = now_seconds();
  float motion[3] = {0.0f, 0.0f, 0.0f};
  // With no input the clock still advances; otherwise the next active step would cover the whole
  // idle time in one jump. Clearing the previous motion keeps an old glide from resuming later.
  if (fly->speed == 0.0f && ox == 0.0f && oy == 0.0f && !fly->lock_x && !fly->lock_z) {
    fly->last_step_time = time;
    QVI_v3_copy(fly->previous_motion, motion);
    return;
  }
  const float dt = float(time - fly->last_step_time);
  // Decay and axis corrections use the capped time. Precision mode multiplies the speed by 0.99
  // for a 10 ms step and by no less than 0.95 for a long one; uncapped, a stall of more than a
  // second would reverse the speed.
  const float dtc = std::min(dt, 0.05f);
  fly->last_step_time = time;
  if (fly->precision) {
    fly->speed *= 1.0f - dtc;
  }

  float view_before[4][4];
  const bool camera = in_camera_view(fly);
  // Must be taken before the view turns or moves, as camera_follow derives the step's movement
  // from the difference.
  if (camera) {
    view3d_view_to_object_matrix(view_before, rv3d);
  }

  if (fly->pan) {
    const float fine = fly->precision ? 0.1f : 1.0f;
    // Panning shifts the view by the pointer offset without turning it and ignores speed. The
    // signs are negative because ofs is the negated eye position, so the eye moves towards the
    // pointer.
    const float v[3] = {-ox * fine, -oy * fine, 0.0f};
    view_direction(rv3d, v, motion);
    QVI_v3_scale(motion, motion, fly->grid * dt * 200.0f);
  }
  else {
    const float x_axis[3] = {1, 0, 0}, y_axis[3] = {0, 1, 0}, z_axis[3] = {0, 0, 1};
    float axis[3];
    if (oy != 0.0f) {
      view_direction(rv3d, x_axis, axis);
      view_rotate(rv3d, axis, oy * dt * -20.0f);
      // Steering wakes a correction that had settled, 1 becoming 2, while one that is off stays
      // off. Pitching also resets the x momentum, so that correction starts gently once the
      // pitching ends.
      fly->lock_x = fly->lock_x ? 2 : 0;
      fly->lock_z = fly->lock_z ? 2 : 0;
      fly->lock_x_momentum = 0.0f;
    }
    if (ox != 0.0f) {
      view_direction(rv3d, y_axis, axis);
      // When the view's up axis points below the horizon, the horizontal steering is mirrored.
      // With the z correction on, the turn goes about the world z axis instead of the view's own
      // up axis, so turning adds no roll.
      if (axis[2] < 0.0f) {
        ox = -ox;
      }
      if (fly->lock_z) {
        QVI_v3_copy(axis, z_axis);
      }
      view_rotate(rv3d, axis, ox * dt * 20.0f);
      fly->lock_x = fly->lock_x ? 2 : 0;
      fly->lock_z = fly->lock_z ? 2 : 0;
    }
    if (fly->lock_z == 2) {
      view_direction(rv3d, x_axis, axis);
      // The z part of the view's sideways axis measures the roll and is zero when the horizon is
      // level. The view rolls back by an amount that shrinks with the remaining tilt and grows
      // with the momentum: a tilt of 0.5 at momentum 1 in a 10 ms step turns by 0.0025. Momentum
      // starts at zero, so the first step only builds it up.
      const float z = axis[2];
      if (std::fabs(z) > 0.00001f) {
        view_direction(rv3d, z_axis, axis);
        view_rotate(rv3d, axis, 5.0f * z * dtc * fly->lock_z_momentum * 0.1f);
        fly->lock_z_momentum += 0.05f;
      }
      else {
        fly->lock_z = 1;
        fly->lock_z_momentum = 0.0f;
      }
    }
    // The same scheme for pitch, measured on the view's depth axis, which is horizontal when
    // looking straight ahead. It waits while the pointer pitches the view, or the two would work
    // against each other.
    if (fly->lock_x == 2 && oy == 0.0f) {
      view_direction(rv3d, z_axis, axis);
      const float z = axis[2];
      if (std::fabs(z) > 0.00001f) {
        view_direction(rv3d, x_axis, axis);
        view_rotate(rv3d, axis, -5.0f * z * dtc * fly->lock_x_momentum * 0.1f);
        fly->lock_x_momentum += 0.05f;
      }
      else {
        fly->lock_x = 1;
        fly->lock_x_momentum = 0.0f;
      }
    }
    float unit[3] = {0.0f, 0.0f, 0.0f};
    unit[fly->axis] = 1.0f;
    view_direction(rv3d, unit, motion);
    QVI_v3_scale(motion, motion, fly->speed * dt * 0.25f);
  }

  // Share of the previous motion that survives. A 10 ms step keeps 1 / 1.05, about 95 percent, and
  // a 0.2 s step keeps half, so the smoothing depends on elapsed time rather than on the number of
  // steps.
  const float keep = 1.0f / (1.0f + 5.0f * dt);
  for (int i = 0; i < 3; i++) {
    motion[i] += (fly->previous_motion[i] - motion[i]) * keep;
  }
  if (camera) {
    const Object *ob = moved_object(fly);
    for (int i = 0; i < 3; i++) {
      // Bits 0 to 2 hold back x, y and z. Clearing after the smoothing, and before the motion is
      // stored, keeps a locked axis from building up a glide.
      if (ob->protectflag & (1 << i)) {
        motion[i] = 0.0f;
      }
    }
  }
  QVI_v3_add(rv3d->ofs, rv3d->ofs, motion);
  if (camera) {
    camera_follow(C, fly, view_before, ox, oy);
  }
  QVI_v3_copy(fly->previous_motion, motion);
}

int fly_end(bContext *C, wmOperator *op)
{
  FlyState *fly = static_cast<FlyState *>(op->customdata);
  // fly_modal calls this after every event, so a running flight has to leave here untouched.
  if (fly->state == FLY_RUNNING) {
    return OPERATOR_RUNNING_MODAL;
  }
  RegionView3D *rv3d = fly->rv3d;
  WM_window_timer_remove(CTX_get_window_manager(C), CTX_get_window(C), fly->timer);
  rv3d->dist = fly->saved_dist;
  const bool camera = fly->rv3d->persp == RV3D_CAMOB && fly->v3d->camera;
  if (fly->state == FLY_CANCEL) {
    if (camera) {
      Object *ob = moved_object(fly);
      // The saved quaternion and offset are not used in this branch, because fly_invoke fills them
      // outside camera view only.
      if (fly->saved_transform) {
        QKE_object_load_transform(ob, fly->saved_transform);
      }
      tag_update(ob);
    }
    else {
      QVI_quat_copy(rv3d->viewquat, fly->saved_quat);
      QVI_v3_copy(rv3d->ofs, fly->saved_ofs);
      rv3d->persp = fly->saved_persp;
    }
  }
  else if (camera) {
    // camera_follow has already written the parent's transform during flight, so a tag is enough.
    // A camera without a parent gets its rotation stored from its world matrix.
    if (fly->top_parent) {
      tag_update(fly->top_parent);
    }
    else {
      float m[3][3];
      QVI_m3_from_m4(m, fly->v3d->camera->obmat);
      QKE_object_store_rotation_from_matrix3(fly->v3d->camera, m, 1);
      tag_update(fly->v3d->camera);
    }
  }
  else {
    // Undoes the shift made in fly_invoke: ofs goes from the eye back to the pivot, saved_dist in
    // front of it. With a distance of 10 looking down world z, invoke lowers the z of ofs by 10
    // and this adds 10 along the new view direction.
    const float back[3] = {0.0f, 0.0f, fly->saved_dist};
    float eye[3];
    view_direction(rv3d, back, eye);
    QVI_v3_add(rv3d->ofs, rv3d->ofs, eye);
  }
  rv3d->rflag &= ~(RV3D_FLAG_NAV_CORNERS | RV3D_FLAG_NAVIGATING);
  // Read before the state is freed below.
  const int result = fly->state == FLY_CONFIRM ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
  if (fly->saved_transform) {
    MEM_free_block(fly->saved_transform);
  }
  MEM_free_block(fly);
  op->customdata = nullptr;
  return result;
}

/* The start checks; each failure is reported and changes nothing. */
const char *fly_start_error(const RegionView3D *rv3d, const View3D *v3d)
{
  const bool camera = rv3d->persp == RV3D_CAMOB && v3d->camera;
  if (camera && v3d->camera->id.lib) {
    return "Cannot fly a camera from an external library";
  }
  if (v3d->ob_centre) {
    return "Cannot fly when the view is locked to an object";
  }
  if (camera && v3d->camera->constraints.first) {
    return "Cannot fly an object with constraints";
  }
  return nullptr;
}

int fly_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  View3D *v3d = CTX_get_view3d_space(C);
  ARegion *region = CTX_get_region(C);
  if (!rv3d || !v3d || !region || rv3d->viewlock) {
    return OPERATOR_CANCELLED;
  }
  if (const char *error = fly_start_error(rv3d, v3d)) {
    QKE_report_list_add(op->reports, RPT_ERROR, error);
    return OPERATOR_CANCELLED;
  }
  // The refusals above come first, so they have nothing to undo. Speed, pan, precision and state
  // are not set below and depend on the zeroed memory.
  FlyState *fly = MEM_calloc_struct<FlyState>("FlyOperation");
  if (!fly) {
    return OPERATOR_CANCELLED;
  }
  op->customdata = fly;
  fly->rv3d = rv3d;
  fly->v3d = v3d;
  fly->region = region;
  fly->scene = CTX_get_scene(C);
  fly->axis = 2;
  fly->grid = 1.0f;
  fly->timer = WM_window_timer_add(CTX_get_window_manager(C), CTX_get_window(C), TIMER, 0.01);
  fly->mouse[0] = short(event->win_x - region->winrct.xmin);
  fly->mouse[1] = short(event->win_y - region->winrct.ymin);
  fly->last_wheel_time = fly->last_step_time = now_seconds();
  rv3d->rflag |= RV3D_FLAG_NAV_CORNERS | RV3D_FLAG_NAVIGATING;
  // A view whose horizon is nearly level starts with the z correction idle; the first steering
  // move then wakes it. A clearly rolled view keeps its roll.
  fly->lock_z = std::fabs(rv3d->viewinv[0][2]) < 0.1f ? 1 : 0;
  // Recorded before an orthographic view is switched to perspective below, so that cancelling can
  // bring it back.
  fly->saved_persp = rv3d->persp;
  fly->saved_dist = rv3d->dist;

  if (in_camera_view(fly)) {
    Object *camera = v3d->camera;
    for (Object *ob = camera->parent; ob; ob = ob->parent) {
      fly->top_parent = ob;
    }
    fly->saved_transform = QKE_object_save_transform(moved_object(fly));
    // The world matrix must be current before the eye position is read from it.
    QKE_object_evaluate_transform(fly->scene, camera);
    QVI_v3_negate(rv3d->ofs, camera->obmat[3]);
    rv3d->dist = 0.0f;
  }
  else {
    if (rv3d->persp == RV3D_ORTHO) {
      rv3d->persp = RV3D_PERSP;
    }
    QVI_quat_copy(fly->saved_quat, rv3d->viewquat);
    QVI_v3_copy(fly->saved_ofs, rv3d->ofs);
    const float back[3] = {0.0f, 0.0f, fly->saved_dist};
    float eye[3];
    view_direction(rv3d, back, eye);
    rv3d->dist = 0.0f;
    // Moves ofs from the pivot to the eye, which with dist at zero leaves the viewpoint where it
    // was.
    QVI_v3_sub(rv3d->ofs, rv3d->ofs, eye);
  }

  wmWindow *win = CTX_get_window(C);
  // The region centre lies within the dead zone, so a pointer resting there does not steer.
  WM_pointer_move_to(win, region->winrct.xmin + region->winx / 2,
                     region->winrct.ymin + region->winy / 2);
  fly_event(fly, event);
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

int fly_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  FlyState *fly = static_cast<FlyState *>(op->customdata);
  // Taken out first, because fly_end may free the state and the region is still needed afterwards
  // for the last redraw.
  ARegion *region = fly->region;
  fly->needs_redraw = 0;
  fly_event(fly, event);
  if (event->kind == TIMER && event->data == fly->timer) {
    fly_step(C, fly);
  }
  if (fly->needs_redraw) {
    ED_region_mark_redraw(region);
  }
  const int result = fly_end(C, op);
  if (!(result & OPERATOR_RUNNING_MODAL)) {
    ED_region_mark_redraw(region);
  }
  return result;
}

int fly_cancel(bContext *C, wmOperator *op)
{
  FlyState *fly = static_cast<FlyState *>(op->customdata);
  // fly_end clears customdata, so a flight that has already finished is not ended twice.
  if (fly) {
    fly->state = FLY_CANCEL;
    fly_end(C, op);
  }
  return OPERATOR_CANCELLED;
}

bool fly_poll(bContext *C)
{
  return view3d_space_poll(C);
}

// The zero entry ends the list, which is why the modal values start at 1.
const EnumPropertyItem fly_modal_items[] = {
    {FLY_MODAL_CANCEL, "CANCEL", 0, "Cancel", ""},
    {FLY_MODAL_CONFIRM, "CONFIRM", 0, "Confirm", ""},
    {FLY_MODAL_ACCELERATE, "ACCELERATE", 0, "Accelerate", ""},
    {FLY_MODAL_DECELERATE, "DECELERATE", 0, "Decelerate", ""},
    {FLY_MODAL_PAN_ENABLE, "PAN_ENABLE", 0, "Pan Enable", ""},
    {FLY_MODAL_PAN_DISABLE, "PAN_DISABLE", 0, "Pan Disable", ""},
    {FLY_MODAL_FORWARD, "FORWARD", 0, "Fly Forward", ""},
    {FLY_MODAL_BACKWARD, "BACKWARD", 0, "Fly Backward", ""},
    {FLY_MODAL_LEFT, "LEFT", 0, "Fly Left", ""},
    {FLY_MODAL_RIGHT, "RIGHT", 0, "Fly Right", ""},
    {FLY_MODAL_UP, "UP", 0, "Fly Up", ""},
    {FLY_MODAL_DOWN, "DOWN", 0, "Fly Down", ""},
    {FLY_MODAL_AXIS_LOCK_X, "AXIS_LOCK_X", 0, "X Axis Correction", "X axis correction (toggle)"},
    {FLY_MODAL_AXIS_LOCK_Z, "AXIS_LOCK_Z", 0, "Z Axis Correction", "Z axis correction (toggle)"},
    {FLY_MODAL_PRECISION_ENABLE, "PRECISION_ENABLE", 0, "Precision Enable", ""},
    {FLY_MODAL_PRECISION_DISABLE, "PRECISION_DISABLE", 0, "Precision Disable", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

}  // namespace

void view3d_view_to_object_matrix(float mat[4][4], const RegionView3D *rv3d)
{
  float q[4];
  QVI_quat_copy(q, rv3d->viewquat);
  // Negating w of a unit quaternion gives the inverse rotation, here from view space to world
  // space. In flight dist is zero, so the position below is the negated ofs.
  q[0] = -q[0];
  QVI_quat_to_m4(mat, q);
  for (int i = 0; i < 3; i++) {
    mat[3][i] = -rv3d->dist * mat[2][i] - rv3d->ofs[i];
  }
}

void VIEW3D_OT_fly(wmOperatorType *ot)
{
  ot->ui_name = "Fly Navigation";
  ot->idname = "VIEW3D_OT_fly";
  ot->tip = "Interactively fly around the scene";
  ot->on_invoke = fly_invoke;
  ot->on_modal = fly_modal;
  ot->on_cancel = fly_cancel;
  ot->on_poll = fly_poll;
  ot->flag = OPTYPE_BLOCKING;
}

void view3d_fly_modal_keymap(wmKeyConfig *keyconf)
{
  // An existing keymap is left as it is, so repeated calls add no duplicate items.
  if (WM_modal_keymap_find_by_name(keyconf, "View3D Fly Modal")) {
    return;
  }
  struct Item {
    int type, value, modifier, modal;
  };
  // Pan and precision each have a press and a release item, so they last as long as the button or
  // key is held.
  const Item items[] = {
      {ESC, WM_EVENT_PRESS, KM_ANY, FLY_MODAL_CANCEL},
      {RIGHTMOUSE, WM_EVENT_ANY, KM_ANY, FLY_MODAL_CANCEL},
      {LEFTMOUSE, WM_EVENT_ANY, KM_ANY, FLY_MODAL_CONFIRM},
      {RET, WM_EVENT_PRESS, KM_ANY, FLY_MODAL_CONFIRM},
      {SPACE, WM_EVENT_PRESS, KM_ANY, FLY_MODAL_CONFIRM},
      {NUMPAD_ENTER, WM_EVENT_PRESS, KM_ANY, FLY_MODAL_CONFIRM},
      {NUMPAD_PLUS, WM_EVENT_PRESS, 0, FLY_MODAL_ACCELERATE},
      {NUMPAD_MINUS, WM_EVENT_PRESS, 0, FLY_MODAL_DECELERATE},
      {WHEELUPMOUSE, WM_EVENT_PRESS, 0, FLY_MODAL_ACCELERATE},
      {WHEELDOWNMOUSE, WM_EVENT_PRESS, 0, FLY_MODAL_DECELERATE},
      {MIDDLEMOUSE, WM_EVENT_PRESS, KM_ANY, FLY_MODAL_PAN_ENABLE},
      {MIDDLEMOUSE, WM_EVENT_RELEASE, KM_ANY, FLY_MODAL_PAN_DISABLE},
      {W, WM_EVENT_PRESS, 0, FLY_MODAL_FORWARD},
      {S, WM_EVENT_PRESS, 0, FLY_MODAL_BACKWARD},
      {A, WM_EVENT_PRESS, 0, FLY_MODAL_LEFT},
      {D, WM_EVENT_PRESS, 0, FLY_MODAL_RIGHT},
      {R, WM_EVENT_PRESS, 0, FLY_MODAL_UP},
      {F, WM_EVENT_PRESS, 0, FLY_MODAL_DOWN},
      {X, WM_EVENT_PRESS, 0, FLY_MODAL_AXIS_LOCK_X},
      {Z, WM_EVENT_PRESS, 0, FLY_MODAL_AXIS_LOCK_Z},
      {LEFT_SHIFT, WM_EVENT_PRESS, KM_ANY, FLY_MODAL_PRECISION_ENABLE},
      {LEFT_SHIFT, WM_EVENT_RELEASE, KM_ANY, FLY_MODAL_PRECISION_DISABLE},
  };
  wmKeyMap *km = WM_modal_keymap_ensure(keyconf, "View3D Fly Modal", fly_modal_items);
  for (const Item &it : items) {
    WM_modal_keymap_item_add(km, it.type, it.value, it.modifier, 0, it.modal);
  }
  modalkeymap_assign(km, "VIEW3D_OT_fly");
}
