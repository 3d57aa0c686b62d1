/* One-shot view changes: framing everything or the selection, centring on the cursor, zooming to
 * a rectangle, the numpad and camera views, orbit and pan steps and the perspective toggle. */

#include "ED_particle.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "view3d_intern.h"
#include "view3d_snap.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_object_bounds.h"
#include "QKE_paint.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"

#include "WM_gesture_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/glu.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

// Computes a new offset, rotation, distance or projection for a 3D view from its contents, a
// rectangle or a fixed direction. The framing operators collect their pointers in a
// FramingContext, reduce what they frame to a bounding box, and turn it into ofs, the negated
// centre, and a distance, which ED_view3d_smooth_view receives as the target. Pan and the
// projection toggle write to the region data directly and request a redraw. Entering camera view
// saves the current view in lview, lviewquat and lpersp so that the next camera command can return
// to it, while view3d_last_persp carries the last projection used outside camera view from one
// numpad command to the next.
short view3d_last_persp = RV3D_PERSP;

void view3d_dist_aspect_correct(const ARegion *region, float *dist)
{
  if (region->winx > 2 && region->winy > 2) {
    // The factor is never below 1, so the distance grows for the narrower side whichever it is:
    // 800 by 400 and 400 by 800 both double it. Regions of two pixels or less are left alone,
    // which also rules out a division by zero.
    const float aspect = float(region->winx) / float(region->winy);
    *dist *= aspect < 1.0f ? 1.0f / aspect : aspect;
  }
}

/* What every framing operator reads of the context; false when the context has no view. */
struct FramingContext {
  Scene *scene;
  ScrArea *area;
  ARegion *region;
  View3D *v3d;
  RegionView3D *rv3d;
};

static bool framing_context(bContext *C, FramingContext *fc)
{
  fc->scene = CTX_get_scene(C);
  fc->area = CTX_get_area(C);
  fc->region = CTX_get_region(C);
  fc->v3d = CTX_get_view3d_space(C);
  fc->rv3d = CTX_get_view3d_region_data(C);
  // On true all five pointers are set, so the operators use them without further checks.
  return fc->scene && fc->area && fc->region && fc->v3d && fc->rv3d;
}

static void copy_under_box_preview(const FramingContext &fc)
{
  // Only views with the box preview lock pass their position on to the other quad views.
  if (fc.rv3d->viewlock & RV3D_VIEWLOCK_BOX_PREVIEW) {
    view3d_quad_copy(fc.area, fc.region);
  }
}

static float largest_extent(const float min[3], const float max[3])
{
  return std::max({max[0] - min[0], max[1] - min[1], max[2] - min[2]});
}

static void centre_offset(float ofs[3], const float min[3], const float max[3])
{
  for (int i = 0; i < 3; i++) {
    // A view looks at the negated ofs. A box from (2, 4, 6) to (4, 8, 10) gives (-3, -6, -8).
    ofs[i] = -(min[i] + max[i]) / 2.0f;
  }
}

// Starts with an inverted box, so the first point added sets both corners. If nothing is added the
// box stays inverted and must not be framed, hence the found and any flags of the callers.
static void init_bounds(float min[3], float max[3])
{
  for (int i = 0; i < 3; i++) {
    min[i] = 1.0e30f;
    max[i] = -1.0e30f;
  }
}

/* Camera view becomes perspective and the transition starts at the camera. */
static void smooth_to_framed(bContext *C, const FramingContext &fc, const float ofs[3],
                             const float *dist)
{
  // The projection is changed before the transition is requested, and the camera is passed as the
  // starting point so that the movement begins from what was on screen.
  if (fc.rv3d->persp == RV3D_CAMOB) {
    fc.rv3d->persp = RV3D_PERSP;
    ED_view3d_smooth_view(C, fc.v3d->camera, nullptr, ofs, nullptr, dist, nullptr);
  }
  else {
    ED_view3d_smooth_view(C, nullptr, nullptr, ofs, nullptr, dist, nullptr);
  }
}

/* ---- View all, view selected, centre to cursor ---- */

static int view_all_exec(bContext *C, wmOperator *op)
{
  FramingContext fc;
  if (!framing_context(C, &fc)) {
    return OPERATOR_CANCELLED;
  }
  float min[3], max[3];
  // The box starts as a point at the world origin instead of inverted, so the origin is always
  // part of what is framed. The 3D cursor is moved there as well.
  if (RNA_boolean_get(op->ptr, "center")) {
    QVI_v3_zero(min);
    QVI_v3_zero(max);
    QVI_v3_zero(ED_view3d_cursor_location(fc.scene, fc.v3d));
  }
  else {
    init_bounds(min, max);
  }
  bool any = false;
  for (Base *base = static_cast<Base *>(fc.scene->base.first); base; base = base->next) {
    if ((base->lay & fc.v3d->lay) && base->object) {
      QKE_object_expand_min_max(base->object, min, max);
      any = true;
    }
  }
  // Without a visible object the box may still be inverted, so the view is left as it is.
  if (!any) {
    return OPERATOR_FINISHED;
  }
  // An extent of 10 gives a distance of 7, and in a region twice as wide as high the aspect
  // correction makes it 14. A box without any size gives 0 and does not move the view.
  float dist = largest_extent(min, max) * 0.7f;
  if (dist != 0.0f) {
    float ofs[3];
    centre_offset(ofs, min, max);
    view3d_dist_aspect_correct(fc.region, &dist);
    smooth_to_framed(C, fc, ofs, &dist);
  }
  copy_under_box_preview(fc);
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, fc.v3d);
  return OPERATOR_FINISHED;
}

/* In weight paint with a posed armature selected, its bones are framed. */
static Object *selection_source_object(Scene *scene, View3D *v3d)
{
  Object *ob = scene->basact ? scene->basact->object : nullptr;
  if (!ob || !(ob->mode & OB_MODE_WEIGHT_PAINT)) {
    return ob;
  }
  // The first match in base order wins. Armatures that are linked from a library, hidden or on
  // another layer are passed over, and without a match the painted object itself is used.
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *other = base->object;
    if ((base->flag & BA_SELECT) && (base->lay & v3d->lay) && other && !other->id.lib &&
        !(other->restrictflag & OB_RESTRICT_VIEW) && other->type == OB_ARMATURE &&
        (other->mode & OB_MODE_POSE)) {
      return other;
    }
  }
  return ob;
}

static void expand_by_point(const float point[3], float min[3], float max[3])
{
  for (int i = 0; i < 3; i++) {
    min[i] = std::min(min[i], point[i]);
    max[i] = std::max(max[i], point[i]);
  }
}

static bool pose_min_max(Object *ob, float min[3], float max[3])
{
  // The caller has checked that ob->pose exists. A false result means that no selected bone was
  // visible, and min and max are then untouched.
  const bArmature *arm = static_cast<const bArmature *>(ob->data);
  bool found = false;
  for (bPoseChannel *chan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); chan;
       chan = chan->next) {
    if (!chan->bone || !(chan->bone->flag & BONE_SELECTED) || !arm ||
        !(chan->bone->layer & arm->layer)) {
      continue;
    }
    // A channel with a custom transform is measured at the head and tail of the channel it refers
    // to, not at its own.
    const bPoseChannel *source = chan->custom_tx ? chan->custom_tx : chan;
    float head[3], tail[3];
    // Pose positions are local to the armature; the object matrix brings them to world space,
    // where the box is kept.
    QVI_m4_transform_point_to(head, ob->obmat, source->pose_head);
    QVI_m4_transform_point_to(tail, ob->obmat, source->pose_tail);
    expand_by_point(head, min, max);
    expand_by_point(tail, min, max);
    found = true;
  }
  return found;
}

static int view_selected_exec(bContext *C, wmOperator * /*op*/)
{
  FramingContext fc;
  if (!framing_context(C, &fc)) {
    return OPERATOR_CANCELLED;
  }
  Scene *scene = fc.scene;
  Object *ob = selection_source_object(scene, fc.v3d);
  float min[3], max[3];
  init_bounds(min, max);
  bool found = false;
  // The order of the cases matters: edit mode comes before everything else, and whole objects are
  // framed only when no special mode applies.
  if (scene->obedit) {
    found = view3d_snap_min_max_edit(scene, scene->obedit, min, max) != 0;
  }
  else if (ob && (ob->mode & OB_MODE_POSE)) {
    if (!ob->pose) {
      return OPERATOR_FINISHED;
    }
    found = pose_min_max(ob, min, max);
  }
  else if (ob && QKE_paint_face_mask_enabled(ob)) {
    // Without the hook nothing counts as found and the view stays put.
    found = ED_view3d_hooks.paint_face_min_max &&
            ED_view3d_hooks.paint_face_min_max(ob, min, max);
  }
  else if (ob && (ob->mode & OB_MODE_PARTICLE_EDIT)) {
    found = PE_selection_bounds(scene, min, max);
  }
  else {
    if (!scene->base.first) {
      return OPERATOR_FINISHED;
    }
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      Object *other = base->object;
      if ((base->flag & BA_SELECT) && (base->lay & fc.v3d->lay) && other &&
          !(other->restrictflag & OB_RESTRICT_VIEW)) {
        // The object's own bounds are the fallback for when the call that covers its duplicates
        // returns zero.
        if (!QKE_object_expand_min_max_of_duplicates(scene, other, min, max)) {
          QKE_object_expand_min_max(other, min, max);
        }
        found = true;
      }
    }
  }
  // An empty selection ends here, before the inverted box could reach the distance calculation.
  if (!found) {
    return OPERATOR_FINISHED;
  }
  const float extent = largest_extent(min, max);
  float dist = fc.rv3d->dist;
  bool keep_dist = false;
  // Camera view takes this branch too, as smooth_to_framed turns it into perspective.
  if (fc.rv3d->persp != RV3D_ORTHO) {
    dist = extent;
    // Keeps the view from ending up inside the near clipping distance. A single selected point has
    // extent 0, so with near at 0.1 the distance becomes 0.15. Written as a negated comparison,
    // the test also catches a distance that is not a number.
    if (!(dist > 1.5f * fc.v3d->near)) {
      dist = 1.5f * fc.v3d->near;
    }
  }
  else if (extent < 0.0001f) {
    // In an orthographic view the distance sets the zoom, and a point gives no size to zoom to.
    // The view is centred on it and keeps its scale.
    keep_dist = true;
  }
  else {
    dist = extent * 0.7f;
  }
  float ofs[3];
  centre_offset(ofs, min, max);
  if (!keep_dist) {
    view3d_dist_aspect_correct(fc.region, &dist);
  }
  smooth_to_framed(C, fc, ofs, keep_dist ? nullptr : &dist);
  copy_under_box_preview(fc);
  return OPERATOR_FINISHED;
}

static int center_cursor_exec(bContext *C, wmOperator * /*op*/)
{
  FramingContext fc;
  if (!framing_context(C, &fc)) {
    return OPERATOR_FINISHED;
  }
  // The position of a camera view belongs to the camera, so here only the shift of its frame
  // within the region is reset. Other views get the negated cursor position as their new ofs.
  if (fc.rv3d->persp == RV3D_CAMOB) {
    fc.rv3d->camdx = fc.rv3d->camdy = 0.0f;
    ED_region_mark_redraw(fc.region);
  }
  else {
    float ofs[3];
    QVI_v3_negate(ofs, ED_view3d_cursor_location(fc.scene, fc.v3d));
    ED_view3d_smooth_view(C, nullptr, nullptr, ofs, nullptr, nullptr, nullptr);
  }
  copy_under_box_preview(fc);
  return OPERATOR_FINISHED;
}

/* ---- Border zoom ---- */

static int unproject_at(const ViewGLMatrices &mats, double x, double y, double depth,
                        float out[3])
{
  double p[3];
  // The coordinates are relative to the region while gluUnProject expects window coordinates, so
  // the viewport origin is added. On failure out is not written.
  if (!gluUnProject(x + mats.viewport[0], y + mats.viewport[1], depth, mats.modelview,
                    mats.projection, mats.viewport, &p[0], &p[1], &p[2])) {
    return 0;
  }
  for (int i = 0; i < 3; i++) {
    out[i] = float(p[i]);
  }
  return 1;
}

/* The nearest depth strictly inside the captured range over the rectangle, clamped to the
 * buffer; FLT_MAX when there is none. */
float view3d_depths_nearest_in_rect(const ViewDepths *depths, rcti *rect)
{
  // The rectangle is clamped in place, so the caller goes on with the clamped one. One that lies
  // wholly outside ends up with its minimum beyond its maximum: from 200 to 300 in a buffer 100
  // wide becomes 200 to 99, the loops do not run and FLT_MAX is returned.
  rect->xmin = std::max(rect->xmin, 0);
  rect->ymin = std::max(rect->ymin, 0);
  rect->xmax = std::min(rect->xmax, int(depths->width) - 1);
  rect->ymax = std::min(rect->ymax, int(depths->height) - 1);
  float nearest = FLT_MAX;
  if (!depths->values) {
    return nearest;
  }
  for (int y = rect->ymin; y < rect->ymax; y++) {
    for (int x = rect->xmin; x < rect->xmax; x++) {
      // The row is widened before the multiplication, so a large buffer does not overflow an int.
      const float d = depths->values[size_t(y) * depths->width + size_t(x)];
      if (d > depths->range[0] && d < depths->range[1] && d < nearest) {
        nearest = d;
      }
    }
  }
  return nearest;
}

static int zoom_border_exec(bContext *C, wmOperator *op)
{
  FramingContext fc;
  if (!framing_context(C, &fc)) {
    return OPERATOR_CANCELLED;
  }
  RegionView3D *rv3d = fc.rv3d;
  // Comes before the matrices are read and the depths are drawn, both of which need the OpenGL
  // context.
  view3d_operator_needs_opengl(C);
  rcti rect;
  rect.xmin = RNA_int_get(op->ptr, "xmin");
  rect.ymin = RNA_int_get(op->ptr, "ymin");
  rect.xmax = RNA_int_get(op->ptr, "xmax");
  rect.ymax = RNA_int_get(op->ptr, "ymax");

  ViewGLMatrices mats;
  UI_gl_matrices_get(&mats);
  ED_view3d_depth_draw(fc.scene, fc.region, fc.v3d, nullptr, nullptr);
  // Remembers whether the view had a depth cache before this call, which decides below whether the
  // new buffer is kept.
  const bool had_depths = rv3d->depths != nullptr;
  if (had_depths) {
    // Marks an existing cache as outdated so that the update reads the depths just drawn.
    rv3d->depths->stale = 1;
  }
  ED_view3d_depths_update(fc.region);
  float depth = FLT_MAX;
  if (rv3d->depths) {
    depth = view3d_depths_nearest_in_rect(rv3d->depths, &rect);
    // A buffer created just for this call is freed again and its pointer cleared. Whatever remains
    // is marked stale, so that later users do not rely on it.
    if (!had_depths && rv3d->depths->values) {
      MEM_free_block(rv3d->depths->values);
      rv3d->depths->values = nullptr;
    }
    rv3d->depths->stale = 1;
  }
  // The centre is taken after the depth search, which may have clamped the rectangle.
  const double cx = (double(rect.xmin) + double(rect.xmax)) / 2.0;
  const double cy = (double(rect.ymin) + double(rect.ymax)) / 2.0;
  float ofs[3], dist;
  float centre[3];
  if (rv3d->persp == RV3D_PERSP) {
    // In perspective the depth decides where the rectangle lies in space, so without one there is
    // nothing to aim at.
    if (depth == FLT_MAX) {
      QKE_report_list_add(op->reports, RPT_ERROR, "Depth Too Large");
      return OPERATOR_CANCELLED;
    }
    float corner[3];
    if (!unproject_at(mats, cx, cy, depth, centre) ||
        !unproject_at(mats, rect.xmin, rect.ymin, depth, corner)) {
      return OPERATOR_CANCELLED;
    }
    // Centre and corner are unprojected at the same depth, so the new distance is half the
    // diagonal of the rectangle as it lies on the nearest surface.
    dist = QVI_v3_dist(centre, corner);
    if (!(dist > 1.5f * fc.v3d->near)) {
      dist = 1.5f * fc.v3d->near;
    }
    QVI_v3_negate(ofs, centre);
  }
  else {
    dist = rv3d->dist;
    // With a depth the view centres on the surface hit. Without one, an orthographic view can
    // still be shifted in its own plane.
    if (depth != FLT_MAX && unproject_at(mats, cx, cy, depth, centre)) {
      QVI_v3_negate(ofs, centre);
    }
    else {
      float origin[3], delta[3];
      QVI_v3_negate(origin, rv3d->ofs);
      ED_view3d_zoom_factor_init(rv3d, origin);
      // The pixel offset runs from the region centre to the rectangle centre: a rectangle from 100
      // to 300 in a region 800 wide gives (400 - 800) / 2 = -200. The zoom factor is set up at the
      // current view centre before the pixels are converted.
      ED_view3d_pixel_delta_to_world(fc.region, delta,
                                     float(rect.xmin + rect.xmax - fc.region->winx) / 2.0f,
                                     float(rect.ymin + rect.ymax - fc.region->winy) / 2.0f);
      QVI_v3_sub(ofs, rv3d->ofs, delta);
    }
    // The larger share wins, so the whole rectangle stays visible. A rectangle of 200 by 300 in a
    // region of 800 by 600 covers 0.25 and 0.5, and the distance is halved. The lower limit keeps
    // an empty rectangle from giving a distance of zero.
    const float scale = std::max(float(rect.xmax - rect.xmin) / float(fc.region->winx),
                                 float(rect.ymax - rect.ymin) / float(fc.region->winy));
    dist = std::max(dist * scale, 0.001f * fc.v3d->grid);
  }
  ED_view3d_smooth_view(C, nullptr, nullptr, ofs, nullptr, &dist, nullptr);
  if (rv3d->viewlock & RV3D_VIEWLOCK_BOX_PREVIEW) {
    view3d_quad_sync(fc.region, fc.area);
  }
  return OPERATOR_FINISHED;
}

static int zoom_border_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  // In camera view the event is handed on and no box is drawn.
  if (rv3d && rv3d->persp == RV3D_CAMOB) {
    return OPERATOR_PASS_THROUGH;
  }
  return WM_gesture_box_invoke(C, op, event);
}

/* ---- Numpad views ---- */

static const float numpad_quats[7][4] = {
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.7071068f, -0.7071068f, 0.0f, 0.0f},
    {0.0f, 0.0f, -0.7071068f, -0.7071068f},
    {0.5f, -0.5f, 0.5f, 0.5f},
    {0.5f, -0.5f, -0.5f, -0.5f},
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, -1.0f, 0.0f, 0.0f},
};

/* Front and back, left and right, top and bottom share an axis. */
static bool opposite_views(int a, int b)
{
  // Integer division pairs the views: 1 and 2 give 0, 3 and 4 give 1, 5 and 6 give 2. A view is
  // not its own opposite, and the range test keeps out 0, which stands for no axis view.
  return a >= RV3D_VIEW_FRONT && a <= RV3D_VIEW_BOTTOM && b >= RV3D_VIEW_FRONT &&
         b <= RV3D_VIEW_BOTTOM && a != b && (a - 1) / 2 == (b - 1) / 2;
}

void view3d_axis_view_set(bContext *C, int view, const float quat_in[4], short persp_restore,
                          int align_active)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  View3D *v3d = CTX_get_view3d_space(C);
  if (!rv3d || !v3d) {
    return;
  }
  float quat[4];
  // A copy, because the alignment below multiplies into it while quat_in may be the constant table
  // or the region's own lviewquat.
  QVI_quat_copy(quat, quat_in);
  float active_mat[3][3];
  if (align_active && CTX_get_active_object(C) && ED_view3d_hooks.active_element_matrix &&
      ED_view3d_hooks.active_element_matrix(C, active_mat)) {
    // Combining with the inverse of the element's rotation makes front, top and so on relative to
    // that element. The result is no longer a world axis view, so view becomes 0. If the hook is
    // null or fails, the plain axis view is used.
    float inverse[4];
    QVI_m3_to_quat(inverse, active_mat);
    QVI_quat_invert(inverse);
    QVI_quat_mul(quat, quat, inverse);
    rv3d->view = 0;
  }
  else {
    // A locked view may only flip to the opposite side, for example from front to back; any other
    // request is ignored.
    if (rv3d->viewlock && !opposite_views(rv3d->view, view)) {
      return;
    }
    rv3d->view = short(view);
  }
  // For a locked view just the view number changes here; the quaternion is not applied and no
  // transition starts.
  if (rv3d->viewlock) {
    ED_region_mark_redraw(CTX_get_region(C));
    return;
  }
  const bool auto_ortho = (QKE_userdef.uiflag & USER_AUTO_PERSPECTIVE) != 0;
  if (rv3d->persp == RV3D_CAMOB && v3d->camera) {
    // With USER_AUTO_PERSPECTIVE set the result is orthographic and persp_restore is ignored, both
    // here and in the branch below.
    rv3d->persp = auto_ortho ? RV3D_ORTHO : persp_restore;
    const float ofs[3] = {rv3d->ofs[0], rv3d->ofs[1], rv3d->ofs[2]};
    ED_view3d_smooth_view(C, v3d->camera, nullptr, ofs, quat, nullptr, nullptr);
  }
  else {
    if (auto_ortho) {
      rv3d->persp = RV3D_ORTHO;
    }
    else if (rv3d->persp == RV3D_CAMOB) {
      rv3d->persp = persp_restore;
    }
    ED_view3d_smooth_view(C, nullptr, nullptr, nullptr, quat, nullptr, nullptr);
  }
}

static int numpad_exec(bContext *C, wmOperator *op)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  View3D *v3d = CTX_get_view3d_space(C);
  Scene *scene = CTX_get_scene(C);
  if (!rv3d || !v3d || !scene) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  const int align = RNA_boolean_get(op->ptr, "align_active");
  // In camera view the projection to return to is the one saved on entering it; elsewhere it is
  // the last one recorded by this operator.
  const short persp_restore = rv3d->persp == RV3D_CAMOB ? rv3d->lpersp : view3d_last_persp;
  // The type is used directly as a row index, so the range test also protects the table access.
  if (type >= RV3D_VIEW_FRONT && type <= RV3D_VIEW_BOTTOM) {
    view3d_axis_view_set(C, type, numpad_quats[type], persp_restore, align);
  }
  else if (type == RV3D_VIEW_CAMERA && rv3d->viewlock == 0) {
    // The camera command is a toggle: in camera view it goes back to the saved view, without
    // aligning to the active element.
    if (rv3d->persp == RV3D_CAMOB) {
      view3d_axis_view_set(C, rv3d->lview, rv3d->lviewquat, rv3d->lpersp, 0);
    }
    else {
      // During a running transition the region holds an intermediate rotation, so the view saved
      // earlier is kept instead.
      if (!rv3d->smooth_timer) {
        QVI_quat_copy(rv3d->lviewquat, rv3d->viewquat);
        rv3d->lview = rv3d->view;
        rv3d->lpersp = rv3d->persp;
      }
      Object *active = scene->basact ? scene->basact->object : nullptr;
      // The active camera takes over only when the view or the scene has none. After that any
      // camera of the scene will do, and without one the projection stays unchanged.
      if (active && (!v3d->camera || !scene->camera) && active->type == OB_CAMERA) {
        v3d->camera = active;
      }
      if (!v3d->camera) {
        v3d->camera = QKE_scene_find_any_camera(scene);
      }
      if (!v3d->camera) {
        return OPERATOR_CANCELLED;
      }
      rv3d->persp = RV3D_CAMOB;
      const float ofs[3] = {rv3d->ofs[0], rv3d->ofs[1], rv3d->ofs[2]};
      const float quat[4] = {rv3d->viewquat[0], rv3d->viewquat[1], rv3d->viewquat[2],
                             rv3d->viewquat[3]};
      const float dist = rv3d->dist, lens = v3d->lens;
      // Here the camera is passed as the end of the transition; view3d_axis_view_set passes it as
      // the start when leaving camera view.
      ED_view3d_smooth_view(C, nullptr, v3d->camera, ofs, quat, &dist, &lens);
    }
  }
  // Camera view is never recorded, so the fallback is always a projection that a free view can
  // use.
  if (rv3d->persp != RV3D_CAMOB) {
    view3d_last_persp = rv3d->persp;
  }
  return OPERATOR_FINISHED;
}

/* ---- Orbit, pan, perspective ---- */

static int orbit_exec(bContext *C, wmOperator *op)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  if (!rv3d || rv3d->viewlock || rv3d->persp == RV3D_CAMOB) {
    return OPERATOR_FINISHED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  // The factor is pi / 360: it converts degrees to radians and halves them, as a quaternion holds
  // the half angle. A setting of 15 degrees gives about 0.131.
  float phi = float(QKE_userdef.pad_rot_angle) * 0.008726646f;
  float q[4];
  if (type == 1 || type == 2) {
    if (type == 2) {
      phi = -phi;
    }
    // Left and right turn about the world z axis, so orbiting sideways keeps the horizon level.
    q[0] = std::cos(phi);
    q[1] = q[2] = 0.0f;
    q[3] = std::sin(phi);
  }
  else if (type == 3 || type == 4) {
    if (type == 3) {
      phi = -phi;
    }
    // Up and down turn about the view's horizontal axis, given in world space. The length is
    // tested first, because a zero axis cannot be normalised.
    float axis[3] = {rv3d->viewinv[0][0], rv3d->viewinv[0][1], rv3d->viewinv[0][2]};
    if (QVI_v3_dot(axis, axis) > 1.0e-35f) {
      QVI_v3_normalize(axis);
    }
    else {
      QVI_v3_zero(axis);
    }
    q[0] = std::cos(phi);
    for (int i = 0; i < 3; i++) {
      q[i + 1] = axis[i] * std::sin(phi);
    }
  }
  else {
    return OPERATOR_FINISHED;
  }
  float quat[4];
  QVI_quat_mul(quat, rv3d->viewquat, q);
  // After a free turn the view no longer matches a numbered axis view.
  rv3d->view = 0;
  ED_view3d_smooth_view(C, nullptr, nullptr, nullptr, quat, nullptr, nullptr);
  return OPERATOR_FINISHED;
}

static int pan_exec(bContext *C, wmOperator *op)
{
  ARegion *region = CTX_get_region(C);
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  if (!region || !rv3d) {
    return OPERATOR_CANCELLED;
  }
  float dx = 0.0f, dy = 0.0f;
  // The values are those of pan_items, and the steps are in pixels. Left is positive because ofs
  // is the negated view centre: adding to its x moves the view to the left. An unknown type gives
  // no movement.
  switch (RNA_enum_get(op->ptr, "type")) {
    case 5:
      dx = 32.0f;
      break;
    case 6:
      dx = -32.0f;
      break;
    case 8:
      dy = -25.0f;
      break;
    case 7:
      dy = 25.0f;
      break;
    default:
      break;
  }
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  ED_view3d_zoom_factor_init(rv3d, origin);
  float delta[3];
  ED_view3d_pixel_delta_to_world(region, delta, dx, dy);
  // Applied at once without a transition, so the quad views and the redraw are handled here.
  QVI_v3_add(rv3d->ofs, rv3d->ofs, delta);
  if (rv3d->viewlock & RV3D_VIEWLOCK_BOX_PREVIEW) {
    view3d_quad_sync(region, CTX_get_area(C));
  }
  ED_region_mark_redraw(region);
  return OPERATOR_FINISHED;
}

static int persp_ortho_exec(bContext *C, wmOperator * /*op*/)
{
  RegionView3D *rv3d = CTX_get_view3d_region_data(C);
  if (rv3d && rv3d->viewlock == 0) {
    // Camera view counts as not orthographic, so the toggle leaves the camera for an orthographic
    // view. Locked views are not changed.
    rv3d->persp = rv3d->persp != RV3D_ORTHO ? RV3D_ORTHO : RV3D_PERSP;
    ED_region_mark_redraw(CTX_get_region(C));
  }
  return OPERATOR_FINISHED;
}

/* ---- Operator types ---- */

static const EnumPropertyItem numpad_items[] = {
    {1, "FRONT", 0, "Front", "View From the Front"},
    {2, "BACK", 0, "Back", "View From the Back"},
    {3, "LEFT", 0, "Left", "View From the Left"},
    {4, "RIGHT", 0, "Right", "View From the Right"},
    {5, "TOP", 0, "Top", "View From the Top"},
    {6, "BOTTOM", 0, "Bottom", "View From the Bottom"},
    {8, "CAMERA", 0, "Camera", "View From the active amera"},
    {0, nullptr, 0, nullptr, nullptr},
};

// The values are those tested in orbit_exec; the 0 used as the default is no item and does nothing
// there.
static const EnumPropertyItem orbit_items[] = {
    {1, "ORBITLEFT", 0, "Orbit Left", "Orbit the view around to the Left"},
    {2, "ORBITRIGHT", 0, "Orbit Right", "Orbit the view around to the Right"},
    {4, "ORBITUP", 0, "Orbit Up", "Orbit the view Up"},
    {3, "ORBITDOWN", 0, "Orbit Down", "Orbit the view Down"},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem pan_items[] = {
    {5, "PANLEFT", 0, "Pan Left", "Pan the view to the Left"},
    {6, "PANRIGHT", 0, "Pan Right", "Pan the view to the Right"},
    {8, "PANUP", 0, "Pan Up", "Pan the view Up"},
    {7, "PANDOWN", 0, "Pan Down", "Pan the view Down"},
    {0, nullptr, 0, nullptr, nullptr},
};

// Sets the poll function too, so an operator that needs another one must assign it after this
// call, as VIEW3D_OT_view_orbit does.
static void define(wmOperatorType *ot, const char *ui_name, const char *idname, const char *tip,
                   int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->on_poll = view3d_space_poll;
  ot->flag = 0;
}

void VIEW3D_OT_view_all(wmOperatorType *ot)
{
  define(ot, "View All", "VIEW3D_OT_view_all", "View all objects in scene", view_all_exec);
  RNA_def_boolean_prop(ot->props_struct, "center", 0, "Center", "");
}

void VIEW3D_OT_view_selected(wmOperatorType *ot)
{
  define(ot, "View Selected", "VIEW3D_OT_view_selected", "Move the view to the selection center",
         view_selected_exec);
}

void VIEW3D_OT_view_center_cursor(wmOperatorType *ot)
{
  define(ot, "Center View to Cursor", "VIEW3D_OT_view_center_cursor",
         "Centers the view so that the cursor is in the middle of the view", center_cursor_exec);
}

void VIEW3D_OT_zoom_border(wmOperatorType *ot)
{
  define(ot, "Border Zoom", "VIEW3D_OT_zoom_border",
         "Zoom in the view to the nearest object contained in the border", zoom_border_exec);
  // Interactive use draws a box first; zoom_border_exec then reads the rectangle from the
  // operator's properties, so it can also run with values given directly.
  ot->on_invoke = zoom_border_invoke;
  ot->on_modal = WM_gesture_box_modal;
  view3d_rect_props_define(ot);
}

void VIEW3D_OT_viewnumpad(wmOperatorType *ot)
{
  define(ot, "View numpad", "VIEW3D_OT_viewnumpad", "Set the view", numpad_exec);
  // The default 0 is no item: numpad_exec then changes no view and just records the current
  // projection.
  RNA_def_enum(ot->props_struct, "type", numpad_items, 0, "View", "The Type of view");
  RNA_def_boolean_prop(ot->props_struct, "align_active", 0, "Align Active",
                       "Align to the active objects axis");
}

static bool orbit_poll(bContext *C)
{
  return view3d_rotate_poll(C) != 0;
}

void VIEW3D_OT_view_orbit(wmOperatorType *ot)
{
  define(ot, "View Orbit", "VIEW3D_OT_view_orbit", "Orbit the view", orbit_exec);
  ot->on_poll = orbit_poll;
  RNA_def_enum(ot->props_struct, "type", orbit_items, 0, "Orbit", "Direction of View Orbit");
}

void VIEW3D_OT_view_pan(wmOperatorType *ot)
{
  define(ot, "View Pan", "VIEW3D_OT_view_pan", "Pan the view", pan_exec);
  RNA_def_enum(ot->props_struct, "type", pan_items, 0, "Pan", "Direction of View Pan");
}

void VIEW3D_OT_view_persportho(wmOperatorType *ot)
{
  define(ot, "View Persp/Ortho", "VIEW3D_OT_view_persportho",
         "Switch the current view from perspective/orthographic", persp_ortho_exec);
}

// An operator type added to this group has to be registered here before it can be called by name.
void view3d_framing_operatortypes(void)
{
  WM_operatortype_register(VIEW3D_OT_view_all);
  WM_operatortype_register(VIEW3D_OT_view_selected);
  WM_operatortype_register(VIEW3D_OT_view_center_cursor);
  WM_operatortype_register(VIEW3D_OT_zoom_border);
  WM_operatortype_register(VIEW3D_OT_viewnumpad);
  WM_operatortype_register(VIEW3D_OT_view_orbit);
  WM_operatortype_register(VIEW3D_OT_view_pan);
  WM_operatortype_register(VIEW3D_OT_view_persportho);
}
