/* Orbiting, panning and zooming the 3D view's main region with the mouse, trackpad and wheel,
 * their modal keymaps, and the depth helpers that find the surface under a region position. */

#include "ED_screen.h"
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_paint.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_threads.h"

#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"

#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <GL/glu.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

/* UserDef bits the navigation reads. */
static constexpr int USER_TRACKBALL = 0x20;
static constexpr int USER_ORBIT_SELECTION = 0x4000;
static constexpr int USER_ZOOM_TO_MOUSE = 0x100000;
static constexpr int USER_ZOOM_INVERT = 0x2000000;
static constexpr int USER_ZOOM_HORIZONTAL = 0x4000000;

// The same bit as RV3D_VIEWLOCK_BOX_PREVIEW in view3d_intern.h; the two values have to stay equal.
static constexpr short RV3D_BOX_PREVIEW = 0x2;
static constexpr int PAINT_FAST_NAVIGATE = 0x2;

// Larger than any depth in a capture, so a search for the smallest depth can start from it and
// still hold it when nothing was found.
static constexpr float NO_DEPTH = FLT_MAX;

// Stored as a plain world position, whereas ViewNavData.pivot holds its negation. It starts at the
// world origin, so orbiting the selection before anything was ever selected turns about the
// origin.
float view3d_selection_pivot[3] = {0.0f, 0.0f, 0.0f};

/* 45-degree orientations the axis-snap key can reach: quaternion (w, x, y, z) and view number. */
static const float view3d_axis_snap_table[39][5] = {
    {0.7071068f, -0.7071068f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, -0.7071068f, -0.7071068f, 2.0f},
    {1.0f, 0.0f, 0.0f, 0.0f, 5.0f},
    {0.0f, -1.0f, 0.0f, 0.0f, 6.0f},
    {0.5f, -0.5f, -0.5f, -0.5f, 4.0f},
    {0.5f, -0.5f, 0.5f, 0.5f, 3.0f},
    {0.6532815f, -0.6532815f, 0.2705981f, 0.2705981f, 0.0f},
    {0.9238795f, 0.0f, 0.0f, 0.3826834f, 0.0f},
    {0.0f, -0.9238795f, 0.3826834f, 0.0f, 0.0f},
    {0.3535534f, -0.8535534f, 0.3535534f, 0.1464466f, 0.0f},
    {0.8535534f, -0.3535534f, 0.1464466f, 0.3535534f, 0.0f},
    {0.4999999f, -0.4999999f, 0.5f, 0.5f, 0.0f},
    {0.270598f, -0.6532815f, 0.6532815f, 0.270598f, 0.0f},
    {0.6532815f, -0.270598f, 0.270598f, 0.6532815f, 0.0f},
    {0.270598f, -0.270598f, 0.6532814f, 0.6532814f, 0.0f},
    {0.3826834f, 0.0f, 0.0f, 0.9238794f, 0.0f},
    {0.0f, -0.3826834f, 0.9238794f, 0.0f, 0.0f},
    {0.1464466f, -0.3535534f, 0.8535534f, 0.3535534f, 0.0f},
    {0.3535534f, -0.1464466f, 0.3535534f, 0.8535534f, 0.0f},
    {0.0f, 0.0f, 0.9238794f, 0.3826834f, 0.0f},
    {0.0f, 0.0f, 0.3826834f, 0.9238794f, 0.0f},
    {-0.270598f, 0.270598f, 0.6532813f, 0.6532813f, 0.0f},
    {-0.3826834f, 0.0f, 0.0f, 0.9238794f, 0.0f},
    {0.0f, 0.3826834f, 0.9238794f, 0.0f, 0.0f},
    {-0.1464466f, 0.3535534f, 0.8535533f, 0.3535533f, 0.0f},
    {-0.3535534f, 0.1464466f, 0.3535533f, 0.8535533f, 0.0f},
    {-0.4999999f, 0.4999999f, 0.4999999f, 0.4999999f, 0.0f},
    {-0.270598f, 0.6532815f, 0.6532814f, 0.270598f, 0.0f},
    {-0.6532815f, 0.270598f, 0.270598f, 0.6532814f, 0.0f},
    {-0.6532813f, 0.6532813f, 0.2705979f, 0.2705979f, 0.0f},
    {-0.9238793f, 0.0f, 0.0f, 0.3826833f, 0.0f},
    {0.0f, 0.9238793f, 0.3826833f, 0.0f, 0.0f},
    {-0.3535533f, 0.8535533f, 0.3535533f, 0.1464466f, 0.0f},
    {-0.8535533f, 0.3535533f, 0.1464466f, 0.3535533f, 0.0f},
    {-0.3826833f, 0.9238794f, 0.0f, 0.0f, 0.0f},
    {-0.9238794f, 0.3826833f, 0.0f, 0.0f, 0.0f},
    {-0.7071068f, 0.0f, 0.0f, 0.7071068f, 0.0f},
    {0.7071068f, 0.0f, 0.0f, 0.7071068f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
};

// Only casts: regiondata must already be known to be a 3D view's region data. The operators check
// the region type and the pointer before they come here.
static RegionView3D *region_view(ARegion *region)
{
  return static_cast<RegionView3D *>(region->regiondata);
}

static void view_tag_redraw(ARegion *region)
{
  ED_region_mark_redraw(region);
}

// The other views of a quad view follow only when this one carries the box-preview lock; for a
// view without it this does nothing.
static void quad_sync(ScrArea *area, ARegion *region)
{
  if (region_view(region)->viewlock & RV3D_BOX_PREVIEW) {
    view3d_quad_sync(region, area);
  }
}

/* ofs = q applied to (ofs - pivot), plus pivot. */
static void rotate_about_pivot(float ofs[3], const float from[3], const float pivot[3],
                               const float q[4])
{
  // The difference goes through a temporary, so ofs and from may be the same array, as in the
  // turntable steps. Both ofs and pivot are negated world positions, which is why they can be
  // subtracted directly.
  float v[3];
  QVI_v3_sub(v, from, pivot);
  QVI_quat_rotate_v3(q, v);
  QVI_v3_add(ofs, v, pivot);
}

/* Unprojects a region position at a depth through the matrices (whose viewport is the
 * region's place in the window). */
static int unproject_region(const ViewGLMatrices *mats, float x, float y, double depth,
                            float out[3])
{
  double p[3];
  // gluUnProject expects window coordinates, hence the viewport origin added to the region
  // position. When the matrices cannot be inverted it fails, and out is left untouched.
  if (!gluUnProject(double(x) + mats->viewport[0], double(y) + mats->viewport[1], depth,
                    mats->modelview, mats->projection, mats->viewport, &p[0], &p[1], &p[2])) {
    return 0;
  }
  out[0] = float(p[0]);
  out[1] = float(p[1]);
  out[2] = float(p[2]);
  return 1;
}

/* ---- Depth under a region position ---- */

float view3d_depth_at(ARegion *region, const short position[2], int margin)
{
  const ViewDepths *depths = region_view(region)->depths;
  if (!depths || !depths->values) {
    return NO_DEPTH;
  }
  const int x = position[0], y = position[1];
  // Both ends are excluded: a pixel whose depth equals a limit of the captured range counts as
  // having no surface.
  auto inside = [depths](float d) { return d > depths->range[0] && d < depths->range[1]; };
  if (margin == 0) {
    if (x < 0 || y < 0 || x >= depths->width || y >= depths->height) {
      return NO_DEPTH;
    }
    // Rows are stored one after another, width values each. The size_t casts keep the index from
    // being computed in int.
    const float d = depths->values[size_t(y) * depths->width + size_t(x)];
    return inside(d) ? d : NO_DEPTH;
  }
  // The window is clamped to the buffer, so a position far outside gives an empty loop and
  // NO_DEPTH. For example x = -10 with margin 4 gives x0 = 0 and x1 = -6.
  const int x0 = std::max(x - margin, 0), x1 = std::min(x + margin, depths->width - 1);
  const int y0 = std::max(y - margin, 0), y1 = std::min(y + margin, depths->height - 1);
  float best = NO_DEPTH;
  for (int j = y0; j < y1; j++) {
    for (int i = x0; i < x1; i++) {
      const float d = depths->values[size_t(j) * depths->width + size_t(i)];
      // Smaller depths are nearer to the viewer, so the minimum is the front surface around the
      // position.
      if (inside(d) && d < best) {
        best = d;
      }
    }
  }
  return best;
}

int view3d_depth_point_redraw(Scene *scene, ARegion *region, View3D *v3d, const short position[2],
                              float r_point[3])
{
  // The matrices are taken before the depth draw and used for the unprojection at the end, so
  // whatever the drawing does to the GL state does not affect the result.
  ViewGLMatrices mats;
  UI_gl_matrices_get(&mats);
  ED_view3d_depth_draw(scene, region, v3d, nullptr, nullptr);
  RegionView3D *rv3d = region_view(region);
  const bool had_depths = rv3d->depths != nullptr;
  // A capture that already exists predates the draw above; marking it stale asks the update to
  // read the new depths.
  if (had_depths) {
    rv3d->depths->stale = 1;
  }
  ED_view3d_depths_update(region);
  const float depth = view3d_depth_at(region, position, 4);
  if (depth == NO_DEPTH) {
    return 0;
  }
  // A depth was found, so rv3d->depths cannot be null here. If there was no capture before this
  // call, its pixel values are released again; the null pointer makes view3d_depth_at report
  // NO_DEPTH until the next update.
  if (!had_depths && rv3d->depths->values) {
    MEM_free_block(rv3d->depths->values);
    rv3d->depths->values = nullptr;
  }
  rv3d->depths->stale = 1;
  return unproject_region(&mats, position[0], position[1], depth, r_point);
}

int view3d_depth_prepare(Scene *scene, ARegion *region, View3D *v3d, int mode)
{
  // Mode 0 draws the scene's depth and mode 1 the strokes. Any other mode draws nothing, and the
  // update captures whatever depth is already there. The result is 1 in each case.
  if (mode == 0) {
    ED_view3d_depth_draw(scene, region, v3d, nullptr, nullptr);
  }
  else if (mode == 1) {
    ED_view3d_depth_draw_strokes(scene, region, v3d);
  }
  ED_view3d_depths_tag_damaged(region_view(region));
  ED_view3d_depths_update(region);
  return 1;
}

int view3d_depth_point(ARegion *region, const short position[2], float r_point[3], int margin,
                       const float *depth)
{
  // A depth from an earlier view3d_depth_sample can be passed in to skip the lookup; position is
  // then used just for the unprojection. FLT_MAX passed in this way also gives 0.
  const float d = depth ? *depth : view3d_depth_at(region, position, margin);
  if (d == NO_DEPTH) {
    return 0;
  }
  // These are the matrices current at the time of the call, so they must still be the ones the
  // depth was drawn with.
  ViewGLMatrices mats;
  UI_gl_matrices_get(&mats);
  return unproject_region(&mats, position[0], position[1], d, r_point);
}

// r_depth is written in both cases; after a miss it holds FLT_MAX, which view3d_depth_point
// accepts and answers with 0.
int view3d_depth_sample(ARegion *region, const short position[2], int margin, float *r_depth)
{
  *r_depth = view3d_depth_at(region, position, margin);
  return *r_depth != NO_DEPTH;
}

/* ---- The navigation record ---- */

void view3d_trackball_point(const rcti *rect, int x, int y, float r_point[3])
{
  // Offsets from the rectangle's centre with the sign reversed, in units of a quarter width and
  // half a height. In a rectangle from 0 to 800 by 0 to 600, the position (600, 450) gives px =
  // (400 - 600) / 200 = -1 and py = (300 - 450) / 300 = -0.5.
  const float px = float((rect->xmin + rect->xmax) / 2 - x) / float((rect->xmax - rect->xmin) / 4);
  const float py = float((rect->ymin + rect->ymax) / 2 - y) / float((rect->ymax - rect->ymin) / 2);
  const float radius = 1.1f;
  const float d = std::sqrt(px * px + py * py);
  float z;
  // Near the centre the point lies on a sphere of the given radius, further out on a hyperbola, so
  // positions outside the sphere still have a usable z. The two meet without a jump: at d = 0.778
  // both give z = 0.778.
  if (d < radius * float(M_SQRT1_2)) {
    z = std::sqrt(radius * radius - d * d);
  }
  else {
    z = (radius * radius / 2.0f) / d;
  }
  r_point[0] = px;
  r_point[1] = py;
  r_point[2] = -z;
}

int view3d_nav_begin(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  View3D *v3d = CTX_get_view3d_space(C);
  // The tests come before the allocation, so a 0 result leaves op->customdata as it was and the
  // caller has nothing to free.
  if (!region || region->regiontype != RGN_TYPE_WINDOW || !region->regiondata || !v3d) {
    return 0;
  }
  RegionView3D *rv3d = region_view(region);
  // Zeroed memory matters: no timer, no axis snap and no pivot are the starting state. The record
  // belongs to the operator until view3d_nav_end frees it.
  ViewNavData *vod = MEM_calloc_struct<ViewNavData>("viewops data");
  op->customdata = vod;
  vod->area = CTX_get_area(C);
  vod->region = region;
  vod->view_data = rv3d;
  vod->start_distance = rv3d->dist;
  QVI_quat_copy(vod->start_rotation, rv3d->viewquat);
  vod->start_x = vod->last_x = event->win_x;
  vod->start_y = vod->last_y = event->win_y;
  // Releasing this key or button ends the modal operators when the modal keymap has not translated
  // the event.
  vod->start_key = event->kind;

  const int uiflag = QKE_userdef.uiflag;
  // Orbiting the selection takes precedence over auto depth; with both set, the depth under the
  // mouse is not looked up here.
  vod->use_pivot = (uiflag & USER_ORBIT_SELECTION) ? 1 : 0;
  if (vod->use_pivot) {
    QVI_v3_copy(vod->start_offset, rv3d->ofs);
    float centre[3];
    if (ED_view3d_hooks.selection_centre && ED_view3d_hooks.selection_centre(C, centre)) {
      QVI_v3_copy(view3d_selection_pivot, centre);
    }
    // rv3d->ofs holds the negated view centre, so the pivot is negated as well and the two can be
    // combined in rotate_about_pivot.
    QVI_v3_negate(vod->pivot, view3d_selection_pivot);
  }
  else if (uiflag & USER_AUTO_DEPTH) {
    view3d_operator_needs_opengl(C);
    // The depth functions take region positions, while events carry window positions.
    const short position[2] = {short(event->win_x - region->winrct.xmin),
                               short(event->win_y - region->winrct.ymin)};
    vod->use_pivot = short(
        view3d_depth_point_redraw(CTX_get_scene(C), region, v3d, position, vod->pivot));
    if (vod->use_pivot) {
      // In perspective the view centre slides along the line of sight to the point nearest the
      // surface, and dist changes to match, so the eye does not move. With the centre at the
      // origin, dist 10 along z and a surface at (2, 0, 4), the new centre is (0, 0, 4) and dist
      // is 6, with the eye still at z = 10.
      if (rv3d->persp == RV3D_PERSP) {
        float centre[3], eye[3], nearest[3];
        QVI_v3_negate(centre, rv3d->ofs);
        QVI_v3_madd(eye, centre, rv3d->viewinv[2], rv3d->dist);
        QVI_v3_line_closest_point(nearest, vod->pivot, eye, centre);
        rv3d->dist = vod->start_distance = QVI_v3_dist(eye, nearest);
        QVI_v3_negate(rv3d->ofs, nearest);
      }
      // Negated only now, because the block above needs the surface point in world space. The
      // offset is saved after that block too, since trackball rotation starts from the adjusted
      // one.
      QVI_v3_negate(vod->pivot, vod->pivot);
      QVI_v3_copy(vod->start_offset, rv3d->ofs);
    }
    else {
      QVI_v3_zero(vod->start_offset);
    }
  }
  vod->grid = v3d->grid;
  vod->far_clip = v3d->far;
  view3d_trackball_point(&region->winrct, event->win_x, event->win_y,
                         vod->start_trackball_point);
  float centre[3];
  QVI_v3_negate(centre, rv3d->ofs);
  // Uses the centre as it stands after auto depth may have moved it. It prepares the scale for
  // ED_view3d_pixel_delta_to_world in the pan steps.
  ED_view3d_zoom_factor_init(rv3d, centre);
  // Negative when the world Z axis points down on screen. Being fixed for the whole drag, it keeps
  // the horizontal turning direction from reversing when the view passes over a pole.
  vod->turn_sign = rv3d->persmat[2][1] < 0.0f ? -1.0f : 1.0f;
  rv3d->rflag |= RV3D_FLAG_NAVIGATING;
  return 1;
}

void view3d_nav_end(bContext *C, wmOperator *op)
{
  ViewNavData *vod = static_cast<ViewNavData *>(op->customdata);
  // view3d_zoom_by_delta also gets here as a plain exec, where no record was ever made.
  if (!vod) {
    return;
  }
  vod->view_data->rflag &= ~RV3D_FLAG_NAVIGATING;
  if (Scene *scene = CTX_get_scene(C)) {
    const Paint *paint = QKE_paint_of_active_mode(scene);
    if (paint && (paint->flags & PAINT_FAST_NAVIGATE)) {
      // With this paint flag set, the region is redrawn once more now that the navigating flag is
      // cleared.
      view_tag_redraw(vod->region);
    }
  }
  if (vod->zoom_timer) {
    // The timer has to go before the record, which holds the only pointer to it here.
    WM_window_timer_remove(CTX_get_window_manager(C), CTX_get_window(C), vod->zoom_timer);
  }
  MEM_free_block(vod);
  op->customdata = nullptr;
}

/* Every way out of the navigation operators. */
static int nav_finish(bContext *C, wmOperator *op)
{
  // The depths are tagged first because view3d_nav_end frees the record that leads to the region
  // view. Captured depths no longer fit the view once it has moved.
  if (ViewNavData *vod = static_cast<ViewNavData *>(op->customdata)) {
    ED_view3d_depths_tag_damaged(vod->view_data);
  }
  view3d_nav_end(C, op);
  return OPERATOR_FINISHED;
}

/* ---- Steps ---- */

static void axis_snap(RegionView3D *rv3d)
{
  // Compares the three rows of the two rotation matrices. A dot product above 0.93 means that the
  // axes are less than about 21.6 degrees apart, and all three must agree. The first match in
  // table order is taken; without one the view stays as it is.
  float m[3][3];
  QVI_quat_to_m3(m, rv3d->viewquat);
  for (const float(&entry)[5] : view3d_axis_snap_table) {
    float s[3][3];
    QVI_quat_to_m3(s, entry);
    if (QVI_v3_dot(m[0], s[0]) > 0.93f && QVI_v3_dot(m[1], s[1]) > 0.93f &&
        QVI_v3_dot(m[2], s[2]) > 0.93f) {
      QVI_quat_copy(rv3d->viewquat, entry);
      // The fifth number is the view number, 0 for orientations between the named views.
      rv3d->view = short(int(entry[4]));
      return;
    }
  }
}

void view3d_nav_rotate_step(ViewNavData *vod, int x, int y)
{
  RegionView3D *rv3d = vod->view_data;
  // A freely turned view is no longer one of the numbered views; axis_snap below may set a number
  // again.
  rv3d->view = 0;
  // Trackball rotation is recomputed from the start of the drag on every step, so it gathers no
  // rounding error. The turntable branch instead adds the movement since the last step to the
  // current rotation.
  if (QKE_userdef.flag & USER_TRACKBALL) {
    float p[3], d[3], axis[3];
    view3d_trackball_point(&vod->region->winrct, x, y, p);
    QVI_v3_sub(d, p, vod->start_trackball_point);
    float s = QVI_v3_length(d) / 2.2f;
    QVI_v3_cross(axis, vod->start_trackball_point, p);
    QVI_v3_normalize(axis);
    /* s - 2 until at most 1, in one step: a region too narrow for the trackball gives an
     * infinite s, which a loop would never bring down. */
    if (s > 1.0f) {
      // For example s = 2.5 becomes 0.5 and s = 1.5 becomes -0.5.
      s -= 2.0f * std::ceil((s - 1.0f) / 2.0f);
    }
    // phi is half the turning angle, as a quaternion needs: s = 0.5 gives phi = 45 degrees and
    // turns the view by 90.
    const float phi = s * float(M_PI) / 2.0f;
    const float sine = std::sin(phi);
    const float q[4] = {std::cos(phi), axis[0] * sine, axis[1] * sine, axis[2] * sine};
    // Multiplied on the left, so the turn happens in view space, about an axis relative to the
    // screen.
    QVI_quat_mul(rv3d->viewquat, q, vod->start_rotation);
    if (vod->use_pivot) {
      // k becomes the inverse of the world-space turn made since the start. Applying it to the
      // starting offset keeps the pivot at the same place on screen while everything else turns
      // around it.
      float k[4];
      QVI_quat_copy(k, vod->start_rotation);
      QVI_quat_conjugate(k);
      QVI_quat_mul(k, k, rv3d->viewquat);
      QVI_quat_conjugate(k);
      rotate_about_pivot(rv3d->ofs, vod->start_offset, vod->pivot, k);
    }
  }
  else {
    float m[3][3], inv[3][3];
    QVI_quat_to_m3(m, rv3d->viewquat);
    QVI_m3_invert(inv, m);
    float xaxis[3];
    // The first row of the inverse is the screen's horizontal axis in world space; vertical mouse
    // movement turns about it.
    QVI_v3_copy(xaxis, inv[0]);
    // 0.0035 radians per pixel is the half angle, so 100 pixels turn the view by 0.7 radians,
    // about 40 degrees.
    float phi = 0.0035f * float(vod->last_y - y);
    float sine = std::sin(phi);
    float q[4] = {std::cos(phi), xaxis[0] * sine, xaxis[1] * sine, xaxis[2] * sine};
    QVI_quat_mul(rv3d->viewquat, rv3d->viewquat, q);
    if (vod->use_pivot) {
      // The offset takes the inverse of each turn, in the order in which the turns are multiplied
      // into viewquat: first this one, then the one about Z. Swapping them would let the pivot
      // drift on screen.
      QVI_quat_conjugate(q);
      rotate_about_pivot(rv3d->ofs, rv3d->ofs, vod->pivot, q);
    }
    // Horizontal movement turns about the world Z axis, which keeps the horizon level.
    phi = 0.0035f * vod->turn_sign * float(x - vod->last_x);
    sine = std::sin(phi);
    const float qz[4] = {std::cos(phi), 0.0f, 0.0f, sine};
    QVI_quat_mul(rv3d->viewquat, rv3d->viewquat, qz);
    if (vod->use_pivot) {
      float c[4];
      QVI_quat_copy(c, qz);
      QVI_quat_conjugate(c);
      rotate_about_pivot(rv3d->ofs, rv3d->ofs, vod->pivot, c);
    }
  }
  if (vod->snap_to_axes) {
    axis_snap(rv3d);
  }
  vod->last_x = x;
  vod->last_y = y;
  view_tag_redraw(vod->region);
}

void view3d_nav_pan_step(ViewNavData *vod, int x, int y)
{
  RegionView3D *rv3d = vod->view_data;
  ARegion *region = vod->region;
  // Looking through the camera, panning shifts the camera frame in the region rather than the view
  // centre. The shift is a fraction of the longer region side: dragging 100 pixels to the right in
  // a region 1000 wide lowers camdx by 0.1, down to -1 at most.
  if (rv3d->persp == RV3D_CAMOB) {
    const float m = float(std::max(region->winx, region->winy));
    rv3d->camdx = std::clamp(rv3d->camdx + float(vod->last_x - x) / m, -1.0f, 1.0f);
    rv3d->camdy = std::clamp(rv3d->camdy + float(vod->last_y - y) / m, -1.0f, 1.0f);
  }
  else {
    float d[3];
    ED_view3d_pixel_delta_to_world(region, d, float(x - vod->last_x), float(y - vod->last_y));
    QVI_v3_add(rv3d->ofs, rv3d->ofs, d);
    quad_sync(vod->area, region);
  }
  vod->last_x = x;
  vod->last_y = y;
  view_tag_redraw(region);
}

void view3d_zoom_about_mouse(ARegion *region, float factor, int x, int y)
{
  RegionView3D *rv3d = region_view(region);
  // Without zoom to mouse only the distance changes and the view centre stays. The distance is not
  // limited here in either case; the callers check the range.
  if (!(QKE_userdef.uiflag & USER_ZOOM_TO_MOUSE)) {
    rv3d->dist *= factor;
    return;
  }
  float target[3], d[3];
  QVI_v3_negate(target, rv3d->ofs);
  const int mx = x - region->winrct.xmin, my = y - region->winrct.ymin;
  // The pixel offset must be measured at the old distance, so the scale is set and d computed
  // before dist changes.
  ED_view3d_zoom_factor_init(rv3d, target);
  ED_view3d_pixel_delta_to_world(region, d, float(mx - region->winx / 2),
                                 float(my - region->winy / 2));
  for (int i = 0; i < 3; i++) {
    // Moves the centre so that the point under the mouse stays put. With the centre at 0, the
    // mouse 2 units to the right and factor 0.5, the new centre is at 1; the mouse offset has
    // shrunk to 1 unit, so it still points at 2.
    rv3d->ofs[i] = -(target[i] + d[i]) + d[i] * factor;
  }
  rv3d->dist *= factor;
}

void view3d_nav_zoom_step(ViewNavData *vod, int x, int y, int zoom_style)
{
  RegionView3D *rv3d = vod->view_data;
  const rcti &rect = vod->region->winrct;
  float factor = 1.0f;
  if (zoom_style == VIEW3D_ZOOM_CONTINUE) {
    const double now = QVI_time_now_seconds();
    // The zoom speed grows with the distance from the starting position, and the elapsed time
    // makes it independent of how often events arrive. Being 40 pixels below the start for 0.01
    // seconds gives 40 / 20 * 0.01 + 1 = 1.02, so the view moves away.
    factor = float((vod->start_x + vod->start_y) - x - y) / 20.0f *
                 float(now - vod->last_zoom_time) +
             1.0f;
    vod->last_zoom_time = now;
  }
  else if (zoom_style == VIEW3D_ZOOM_SCALE) {
    const int cx = (rect.xmin + rect.xmax) / 2, cy = (rect.ymin + rect.ymax) / 2;
    // Compares the distances of the start and current positions from the region's centre; the
    // added 5 keeps the ratio finite at the centre itself. Going from 95 to 195 pixels gives 100 /
    // 200, half the starting distance.
    const float l1 = float(int(std::hypot(float(vod->start_x - cx), float(vod->start_y - cy)))) +
                     5.0f;
    const float l2 = float(int(std::hypot(float(x - cx), float(y - cy)))) + 5.0f;
    // The target is relative to the distance at the start, so dividing by the current distance
    // turns it into a factor for this one step.
    factor = vod->start_distance * (l1 / l2) / rv3d->dist;
  }
  else {
    float l1, l2;
    if (QKE_userdef.uiflag & USER_ZOOM_HORIZONTAL) {
      l1 = float(rect.xmax - x) + 5.0f;
      l2 = float(rect.xmax - vod->start_x) + 5.0f;
    }
    else {
      // Measured from the top edge, or from the right edge for horizontal zoom. With ymax = 600, a
      // start at y = 305 and the mouse at y = 105, l2 = 300 and l1 = 500, which gives 2 * (0.6 -
      // 1) + 1 = 0.2 times the starting distance.
      l1 = float(rect.ymax - y) + 5.0f;
      l2 = float(rect.ymax - vod->start_y) + 5.0f;
    }
    if (QKE_userdef.uiflag & USER_ZOOM_INVERT) {
      std::swap(l1, l2);
    }
    factor = vod->start_distance * (2.0f * (l2 / l1 - 1.0f) + 1.0f) / rv3d->dist;
  }
  const float lowest = 0.001f * vod->grid, highest = 10.0f * vod->far_clip;
  // A step that would pass a limit is dropped whole rather than shortened. This also discards the
  // zero or negative factors that the dolly formula gives once l2 / l1 is 0.5 or less.
  if (factor != 1.0f && factor * rv3d->dist > lowest && factor * rv3d->dist < highest) {
    // Zoom steps do not update last_x and last_y, so the view keeps zooming about the position
    // where the drag began.
    view3d_zoom_about_mouse(vod->region, factor, vod->last_x, vod->last_y);
  }
  if ((QKE_userdef.uiflag & USER_AUTO_DEPTH) && zoom_style == VIEW3D_ZOOM_CONTINUE &&
      rv3d->persp == RV3D_PERSP) {
    // Instead of shrinking the distance, the change moves the view centre along the line of sight,
    // so zooming does not slow down near the centre. From a start distance of 10, a step to 9.8
    // with grid 1 moves the centre 0.2 forward and sets dist back to 10.
    const float v[3] = {0.0f, 0.0f, (vod->start_distance - rv3d->dist) * vod->grid};
    rv3d->dist = vod->start_distance;
    float m[3][3], w[3];
    QVI_m3_from_m4(m, rv3d->viewinv);
    QVI_m3_transform_v3_to(w, m, v);
    QVI_v3_add(rv3d->ofs, rv3d->ofs, w);
  }
  else {
    // The test above only rejects steps; this brings back a distance that was already out of
    // range.
    rv3d->dist = std::clamp(rv3d->dist, lowest, highest);
  }
  quad_sync(vod->area, vod->region);
  view_tag_redraw(vod->region);
}

int view3d_zoom_by_delta(bContext *C, wmOperator *op)
{
  ARegion *region = CTX_get_region(C);
  View3D *v3d = CTX_get_view3d_space(C);
  if (!region || region->regiontype != RGN_TYPE_WINDOW || !region->regiondata || !v3d) {
    return OPERATOR_CANCELLED;
  }
  RegionView3D *rv3d = region_view(region);
  // Only the sign counts: negative zooms out by one step, anything else zooms in by one. The
  // position is in window coordinates.
  const int delta = RNA_int_get(op->ptr, "delta");
  const int mx = RNA_int_get(op->ptr, "mx"), my = RNA_int_get(op->ptr, "my");
  if (delta < 0) {
    if (rv3d->persp == RV3D_CAMOB) {
      // In camera view the size of the camera frame changes in steps of 10, kept between -30 and
      // 300; dist is not touched.
      rv3d->camzoom = std::max(rv3d->camzoom - 10.0f, -30.0f);
    }
    else if (rv3d->dist < 10.0f * v3d->far) {
      // The limit is tested before the step, so the distance can end up to one step beyond it. The
      // factors 1.2 and 0.83333 are near inverses, so a step out and a step in almost cancel.
      view3d_zoom_about_mouse(region, 1.2f, mx, my);
    }
  }
  else {
    if (rv3d->persp == RV3D_CAMOB) {
      rv3d->camzoom = std::min(rv3d->camzoom + 10.0f, 300.0f);
    }
    else if (rv3d->dist > 0.001f * v3d->grid) {
      view3d_zoom_about_mouse(region, 0.83333f, mx, my);
    }
  }
  quad_sync(CTX_get_area(C), region);
  ED_view3d_depths_tag_damaged(rv3d);
  view_tag_redraw(region);
  // Frees the record when zoom_invoke made one; run through exec there is none and this returns at
  // once.
  view3d_nav_end(C, op);
  return OPERATOR_FINISHED;
}

/* ---- The operators ---- */

static void call_other_navigation(bContext *C, const char *idname)
{
  // The other operator starts through its invoke and keeps its own navigation record. The caller
  // still has to finish itself.
  WM_operator_call_by_name(C, idname, WM_OP_INVOKE_DEFAULT, nullptr);
}

int view3d_rotate_poll(bContext *C)
{
  if (!ED_poll_view3d_active(C)) {
    return 0;
  }
  const RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  // Any lock bit forbids rotation. A context without region data passes here and is turned down in
  // rotate_invoke.
  return !rv3d || rv3d->viewlock == 0;
}

static bool rotate_poll(bContext *C)
{
  return view3d_rotate_poll(C) != 0;
}

static bool view3d_active_poll(bContext *C)
{
  return ED_poll_view3d_active(C) != 0;
}

static int rotate_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  if (!rv3d || rv3d->viewlock) {
    return OPERATOR_CANCELLED;
  }
  if (!view3d_nav_begin(C, op, event)) {
    return OPERATOR_CANCELLED;
  }
  ViewNavData *vod = static_cast<ViewNavData *>(op->customdata);
  if (rv3d->persp != RV3D_PERSP) {
    // Camera view changes to perspective regardless of the preference, since turning leaves the
    // camera; an orthographic view changes only with auto perspective on.
    if ((QKE_userdef.uiflag & USER_AUTO_PERSPECTIVE) || rv3d->persp == RV3D_CAMOB) {
      rv3d->persp = RV3D_PERSP;
    }
    view_tag_redraw(vod->region);
  }
  // A trackpad event carries a complete movement, so one step is made and the operator finishes
  // without a modal handler. The step runs from the current position, stored as the start, to the
  // event's previous one.
  if (event->kind == TRACKPADPAN) {
    view3d_nav_rotate_step(vod, event->last_x, event->last_y);
    return nav_finish(C, op);
  }
  if (event->kind == MOUSEROTATE) {
    // The y passed equals the recorded starting y, so only the horizontal part of the movement
    // turns the view.
    view3d_nav_rotate_step(vod, event->last_x, event->win_y);
    return nav_finish(C, op);
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

static int rotate_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  ViewNavData *vod = static_cast<ViewNavData *>(op->customdata);
  if (event->kind == MOUSEMOVE) {
    view3d_nav_rotate_step(vod, event->win_x, event->win_y);
  }
  else if (event->kind == EVT_MODAL_MAP) {
    switch (event->state) {
      case VIEW3D_NAV_MODAL_CONFIRM:
        return nav_finish(C, op);
      case VIEW3D_NAV_MODAL_AXIS_SNAP_ENABLE:
      case VIEW3D_NAV_MODAL_AXIS_SNAP_DISABLE:
        vod->snap_to_axes = event->state == VIEW3D_NAV_MODAL_AXIS_SNAP_ENABLE;
        // Steps at once, so pressing or releasing the snap key takes effect before the mouse moves
        // again.
        view3d_nav_rotate_step(vod, event->win_x, event->win_y);
        break;
      case VIEW3D_NAV_MODAL_SWITCH_ZOOM:
        call_other_navigation(C, "VIEW3D_OT_zoom");
        return nav_finish(C, op);
      case VIEW3D_NAV_MODAL_SWITCH_MOVE:
        call_other_navigation(C, "VIEW3D_OT_move");
        return nav_finish(C, op);
      default:
        break;
    }
  }
  else if (event->kind == vod->start_key && event->state == WM_EVENT_RELEASE) {
    return nav_finish(C, op);
  }
  return OPERATOR_RUNNING_MODAL;
}

static int move_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // Unlike rotation, panning does not test viewlock, so it also works in the locked views of a
  // quad view.
  if (!view3d_nav_begin(C, op, event)) {
    return OPERATOR_CANCELLED;
  }
  if (event->kind == TRACKPADPAN) {
    view3d_nav_pan_step(static_cast<ViewNavData *>(op->customdata), event->last_x,
                        event->last_y);
    return nav_finish(C, op);
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

static int move_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  ViewNavData *vod = static_cast<ViewNavData *>(op->customdata);
  if (event->kind == MOUSEMOVE) {
    view3d_nav_pan_step(vod, event->win_x, event->win_y);
  }
  else if (event->kind == EVT_MODAL_MAP) {
    switch (event->state) {
      case VIEW3D_NAV_MODAL_CONFIRM:
        return nav_finish(C, op);
      case VIEW3D_NAV_MODAL_SWITCH_ZOOM:
        call_other_navigation(C, "VIEW3D_OT_zoom");
        return nav_finish(C, op);
      case VIEW3D_NAV_MODAL_SWITCH_ROTATE:
        call_other_navigation(C, "VIEW3D_OT_rotate");
        return nav_finish(C, op);
      default:
        break;
    }
  }
  else if (event->kind == vod->start_key && event->state == WM_EVENT_RELEASE) {
    return nav_finish(C, op);
  }
  return OPERATOR_RUNNING_MODAL;
}

static int zoom_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  // Positions given by the caller are kept only when both are set; otherwise both come from the
  // event.
  if (!RNA_property_was_set(op->ptr, "mx") || !RNA_property_was_set(op->ptr, "my")) {
    RNA_int_set(op->ptr, "mx", event->win_x);
    RNA_int_set(op->ptr, "my", event->win_y);
  }
  if (!view3d_nav_begin(C, op, event)) {
    return OPERATOR_CANCELLED;
  }
  if (RNA_int_get(op->ptr, "delta") != 0) {
    // A nonzero delta is a single step. view3d_zoom_by_delta repeats the context checks that
    // view3d_nav_begin has just passed, and it ends the record itself.
    return view3d_zoom_by_delta(C, op);
  }
  ViewNavData *vod = static_cast<ViewNavData *>(op->customdata);
  if (event->kind == TRACKPADZOOM) {
    // The gesture's amount is the difference between the two x values. For vertical zoom they are
    // put in the y places, because the dolly formula then reads y alone.
    int x = event->win_x, last_x = event->last_x;
    if (QKE_userdef.uiflag & USER_ZOOM_INVERT) {
      std::swap(x, last_x);
    }
    if (QKE_userdef.uiflag & USER_ZOOM_HORIZONTAL) {
      vod->start_x = vod->last_x = x;
      view3d_nav_zoom_step(vod, last_x, event->last_y, VIEW3D_ZOOM_DOLLY);
    }
    else {
      vod->start_y = vod->last_y = x;
      view3d_nav_zoom_step(vod, x, last_x, VIEW3D_ZOOM_DOLLY);
    }
    return nav_finish(C, op);
  }
  if (QKE_userdef.viewzoom == VIEW3D_ZOOM_CONTINUE) {
    // The timer keeps the zoom going while the mouse is held still.
    vod->zoom_timer = WM_window_timer_add(CTX_get_window_manager(C), CTX_get_window(C), TIMER,
                                          0.01);
    // Without this the first step would measure time from zero and get an enormous factor.
    vod->last_zoom_time = QVI_time_now_seconds();
  }
  WM_event_add_modal_op_handler(C, op);
  return OPERATOR_RUNNING_MODAL;
}

static int zoom_modal(bContext *C, wmOperator *op, const wmEvent *event)
{
  ViewNavData *vod = static_cast<ViewNavData *>(op->customdata);
  // Timer events of others are ignored, and the null test keeps an event without data from
  // matching when no timer was made.
  const bool own_timer =
      event->kind == TIMER && vod->zoom_timer && event->data == vod->zoom_timer;
  if (own_timer || event->kind == MOUSEMOVE) {
    view3d_nav_zoom_step(vod, event->win_x, event->win_y, QKE_userdef.viewzoom);
  }
  else if (event->kind == EVT_MODAL_MAP) {
    switch (event->state) {
      case VIEW3D_NAV_MODAL_CONFIRM:
        return nav_finish(C, op);
      case VIEW3D_NAV_MODAL_SWITCH_MOVE:
        call_other_navigation(C, "VIEW3D_OT_move");
        return nav_finish(C, op);
      case VIEW3D_NAV_MODAL_SWITCH_ROTATE:
        call_other_navigation(C, "VIEW3D_OT_rotate");
        return nav_finish(C, op);
      default:
        break;
    }
  }
  else if (event->kind == vod->start_key && event->state == WM_EVENT_RELEASE) {
    return nav_finish(C, op);
  }
  return OPERATOR_RUNNING_MODAL;
}

void VIEW3D_OT_rotate(wmOperatorType *ot)
{
  ot->ui_name = "Rotate view";
  ot->idname = "VIEW3D_OT_rotate";
  ot->tip = "Rotate the view";
  // There is no on_exec: rotation needs an event to start from.
  ot->on_invoke = rotate_invoke;
  ot->on_modal = rotate_modal;
  ot->on_poll = rotate_poll;
  ot->flag = OPTYPE_BLOCKING | OPTYPE_GRAB_POINTER;
}

void VIEW3D_OT_move(wmOperatorType *ot)
{
  ot->ui_name = "Move view";
  ot->idname = "VIEW3D_OT_move";
  ot->tip = "Move the view";
  ot->on_invoke = move_invoke;
  ot->on_modal = move_modal;
  ot->on_poll = view3d_active_poll;
  ot->flag = OPTYPE_BLOCKING | OPTYPE_GRAB_POINTER;
}

void VIEW3D_OT_zoom(wmOperatorType *ot)
{
  ot->ui_name = "Zoom view";
  ot->idname = "VIEW3D_OT_zoom";
  ot->tip = "Zoom in/out in the view";
  // Exec makes one step from the properties; invoke fills in the mouse position and, with delta 0,
  // starts the interactive zoom.
  ot->on_exec = view3d_zoom_by_delta;
  ot->on_invoke = zoom_invoke;
  ot->on_modal = zoom_modal;
  ot->on_poll = view3d_active_poll;
  ot->flag = OPTYPE_BLOCKING | OPTYPE_GRAB_POINTER;
  RNA_def_int_prop(ot->props_struct, "delta", 0, INT_MIN, INT_MAX, "Delta", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(ot->props_struct, "mx", 0, 0, INT_MAX, "Zoom Position X", "", 0, INT_MAX);
  RNA_def_int_prop(ot->props_struct, "my", 0, 0, INT_MAX, "Zoom Position Y", "", 0, INT_MAX);
}

/* ---- Modal keymaps ---- */

static const EnumPropertyItem rotate_modal_items[] = {
    {VIEW3D_NAV_MODAL_CONFIRM, "CONFIRM", 0, "Confirm", ""},
    {VIEW3D_NAV_MODAL_AXIS_SNAP_ENABLE, "AXIS_SNAP_ENABLE", 0, "Enable Axis Snap", ""},
    {VIEW3D_NAV_MODAL_AXIS_SNAP_DISABLE, "AXIS_SNAP_DISABLE", 0, "Disable Axis Snap", ""},
    {VIEW3D_NAV_MODAL_SWITCH_ZOOM, "SWITCH_TO_ZOOM", 0, "Switch to Zoom", ""},
    {VIEW3D_NAV_MODAL_SWITCH_MOVE, "SWITCH_TO_MOVE", 0, "Switch to Move", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem confirm_modal_items[] = {
    {VIEW3D_NAV_MODAL_CONFIRM, "CONFIRM", 0, "Confirm", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// One keymap row: the event type, its press or release value, and the VIEW3D_NAV_MODAL value it is
// translated to.
struct ModalItem {
  int type, value, modal;
};

static void modal_keymap_define(wmKeyConfig *keyconf, const char *name,
                                const EnumPropertyItem *items, const ModalItem *table, int count,
                                const char *opname)
{
  // Leaves an existing keymap alone, so calling this again adds no duplicate items.
  if (WM_modal_keymap_find_by_name(keyconf, name)) {
    return;
  }
  wmKeyMap *km = WM_modal_keymap_ensure(keyconf, name, items);
  for (int i = 0; i < count; i++) {
    // KM_ANY accepts any modifiers, so releasing the middle button still confirms while Shift,
    // Ctrl or Alt is held.
    WM_modal_keymap_item_add(km, table[i].type, table[i].value, KM_ANY, 0, table[i].modal);
  }
  modalkeymap_assign(km, opname);
}

void view3d_rotate_keymap_define(wmKeyConfig *keyconf)
{
  // Escape confirms like releasing the button: the view stays where it was turned to, and the
  // starting view is not restored.
  const ModalItem table[] = {
      {MIDDLEMOUSE, WM_EVENT_RELEASE, VIEW3D_NAV_MODAL_CONFIRM},
      {ESC, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_CONFIRM},
      {LEFT_ALT, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_AXIS_SNAP_ENABLE},
      {LEFT_ALT, WM_EVENT_RELEASE, VIEW3D_NAV_MODAL_AXIS_SNAP_DISABLE},
      {LEFTMOUSE, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_SWITCH_ZOOM},
      {LEFT_CTRL, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_SWITCH_ZOOM},
      {LEFT_SHIFT, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_SWITCH_MOVE},
  };
  modal_keymap_define(keyconf, "View3D Rotate Modal", rotate_modal_items, table,
                      int(sizeof(table) / sizeof(table[0])), "VIEW3D_OT_rotate");
}

void view3d_move_keymap_define(wmKeyConfig *keyconf)
{
  // Move is entered from rotate by pressing Shift, so releasing Shift leads back to rotate.
  const ModalItem table[] = {
      {MIDDLEMOUSE, WM_EVENT_RELEASE, VIEW3D_NAV_MODAL_CONFIRM},
      {ESC, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_CONFIRM},
      {LEFTMOUSE, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_SWITCH_ZOOM},
      {LEFT_CTRL, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_SWITCH_ZOOM},
      {LEFT_SHIFT, WM_EVENT_RELEASE, VIEW3D_NAV_MODAL_SWITCH_ROTATE},
  };
  modal_keymap_define(keyconf, "View3D Move Modal", confirm_modal_items, table,
                      int(sizeof(table) / sizeof(table[0])), "VIEW3D_OT_move");
}

void view3d_zoom_keymap_define(wmKeyConfig *keyconf)
{
  // The counterpart of the rotate table: pressing the left button or Ctrl there switches to zoom,
  // and releasing it here switches back.
  const ModalItem table[] = {
      {MIDDLEMOUSE, WM_EVENT_RELEASE, VIEW3D_NAV_MODAL_CONFIRM},
      {ESC, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_CONFIRM},
      {LEFTMOUSE, WM_EVENT_RELEASE, VIEW3D_NAV_MODAL_SWITCH_ROTATE},
      {LEFT_CTRL, WM_EVENT_RELEASE, VIEW3D_NAV_MODAL_SWITCH_ROTATE},
      {LEFT_SHIFT, WM_EVENT_PRESS, VIEW3D_NAV_MODAL_SWITCH_MOVE},
  };
  modal_keymap_define(keyconf, "View3D Zoom Modal", confirm_modal_items, table,
                      int(sizeof(table) / sizeof(table[0])), "VIEW3D_OT_zoom");
}
