/* Snapping of a transform run: increment snapping of the mode's value, and element snapping
 * that carries a source point of the selection onto a hit found under the mouse, with the
 * user's extra snap points, the projection of single elements onto surfaces and the drawing of
 * the hit. */

#include "transform.h"

#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_object_bounds.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "UI_resources.h"
#include "UI_view2d.h"
#include "WM_types.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include "transform_services.h"

#include <GL/gl.h>

#include <cfloat>
#include <chrono>
#include <cmath>

namespace
{

// Doubles as the neutral value: snap_init starts from it and snap_mode_decide falls back to it,
// and while it is set transform_apply_snapping leaves element snapping alone unless the hit is
// fixed.
constexpr short SNAP_ELEMENT_INCREMENT = 0;
constexpr short SNAP_ELEMENT_FACE = 3;
// Takes its own route in calc_view3d_hit, through depth peels instead of snap_objects.
constexpr short SNAP_ELEMENT_VOLUME = 4;

constexpr short SNAP_SOURCE_CLOSEST = 0;
constexpr short SNAP_SOURCE_CENTER = 1;
constexpr short SNAP_SOURCE_MEDIAN = 2;
constexpr short SNAP_SOURCE_ACTIVE = 3;

/* ToolSettings.snap_flag */
constexpr int SNAP_FLAG_ON = 1;
constexpr int SNAP_FLAG_ALIGN = 2;
constexpr int SNAP_FLAG_PEEL_OBJECT = 4;
constexpr int SNAP_FLAG_PROJECT = 8;

/* UserDef.flag: each inverts the snap key for its group of modes. */
constexpr int USER_SNAP_TRANSLATE = 2;
constexpr int USER_SNAP_ROTATE = 4;
constexpr int USER_SNAP_SCALE = 8;

/* Hits are searched again only after this many seconds. */
constexpr double SNAP_RECALC_INTERVAL = 0.01;
constexpr int SNAP_SEARCH_RADIUS = 30;
// Much wider than the mouse search, because a projected element looks for a surface around its own
// screen position rather than around the mouse.
constexpr int SNAP_PROJECT_RADIUS = 1000;

// A steady clock never runs backwards, so differences between two readings are usable as
// intervals; a single reading has no meaning of its own.
double snap_clock_seconds()
{
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

/* The matrix that takes points of an edit or pose transform into world space, or null. */
const float (*snap_object_matrix(const TransInfo *t))[4]
{
  // Without the edit or pose flag the centres are taken to be in world space already, and a null
  // result tells snap_to_world to leave the point alone.
  if (!(t->flag & (TF_EDIT | TF_POSE))) {
    return nullptr;
  }
  // The edit object wins when both are set; with neither there is no matrix and points pass
  // through unchanged.
  const Object *ob = t->obedit ? t->obedit : t->pose_object;
  return ob ? ob->obmat : nullptr;
}

void snap_to_world(const TransInfo *t, float co[3])
{
  const float(*mat)[4] = snap_object_matrix(t);
  if (mat) {
    QVI_m4_transform_point(mat, co);
  }
}

// Tolerates a missing operator or one without properties, so snap_init can probe optional settings
// before reading them.
bool snap_has_prop(wmOperator *op, const char *name)
{
  return op && op->ptr && RNA_struct_lookup_property(op->ptr, name);
}

// Keeps a vector that is practically zero at exactly zero instead of dividing by a tiny length.
// snap_normal_is_valid relies on this, since it takes a zero normal to mean there is none.
void normalize_or_zero(float v[3])
{
  if (QVI_v3_dot(v, v) <= 1e-35f) {
    QVI_v3_zero(v);
  }
  else {
    QVI_v3_normalize(v);
  }
}

// The constraint must be applied now, not merely defined, and it must supply a rotation callback;
// measure_angle calls that callback without checking it again.
bool constraint_gives_axis(const TransInfo *t)
{
  return (t->constraint.mode & TC_APPLY) && t->constraint.rot_op;
}

/* ---- Measures ---- */

float measure_distance(TransInfo * /*t*/, const float a[3], const float b[3])
{
  // The run is not needed here, but the parameter keeps the signature that snap.measure shares
  // with the angle and ratio measures.
  float d[3];
  QVI_v3_sub(d, b, a);
  return QVI_v3_length(d);
}

void snap_world_center(const TransInfo *t, float r_center[3])
{
  QVI_v3_copy(r_center, t->center);
  snap_to_world(t, r_center);
}

// Returns the signed angle in radians that carries a onto b around the centre, wrapped to lie
// between minus pi and pi. All inputs are in world space, which is why the centre is converted
// first.
float measure_angle(TransInfo *t, const float a[3], const float b[3])
{
  float center[3], start[3], end[3];
  snap_world_center(t, center);
  QVI_v3_sub(start, a, center);
  QVI_v3_sub(end, b, center);
  float angle;
  if (constraint_gives_axis(t)) {
    float axis[3] = {0.0f, 0.0f, 0.0f}, along[3], cross[3];
    t->constraint.rot_op(t, nullptr, axis, nullptr);
    // Removing the part along the axis flattens both directions into the plane of rotation, so
    // only the turn around the axis is measured.
    for (float *v : {start, end}) {
      QVI_v3_project_onto(along, v, axis);
      QVI_v3_sub(v, v, along);
      normalize_or_zero(v);
    }
    float dot = QVI_v3_dot(start, end);
    // Rounding can push the dot product of two unit vectors just past 1, and acos would then
    // return NaN.
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    angle = std::acos(dot);
    QVI_v3_cross(cross, start, end);
    // acos gives only the size of the angle; the cross product points against the axis when the
    // turn from start to end is negative around it.
    if (QVI_v3_dot(axis, cross) < 0.0f) {
      angle = -angle;
    }
  }
  else {
    float view[3][3];
    QVI_m3_from_m4(view, t->viewmat);
    QVI_m3_transform_v3(view, start);
    QVI_m3_transform_v3(view, end);
    // Without an axis the angle is measured on the screen plane, as start minus end. A start at
    // 170 degrees and an end at -170 give 340, which the wrap below turns into -20.
    angle = std::atan2(start[1], start[0]) - std::atan2(end[1], end[0]);
  }
  if (angle > float(M_PI)) {
    angle -= 2.0f * float(M_PI);
  }
  else if (angle < -float(M_PI)) {
    angle += 2.0f * float(M_PI);
  }
  return angle;
}

// Returns how much farther b lies from the centre than a. Distances of 2 for a and 3 for b give
// 1.5, the scale that brings a out to b's distance.
float measure_ratio(TransInfo *t, const float a[3], const float b[3])
{
  float center[3], start[3], end[3];
  snap_world_center(t, center);
  QVI_v3_sub(start, a, center);
  QVI_v3_sub(end, b, center);
  if (constraint_gives_axis(t)) {
    // Under a constraint only the part of each offset that survives the constraint's projection
    // counts towards the ratio.
    QVI_m3_transform_v3(t->constraint.pmtx, start);
    QVI_m3_transform_v3(t->constraint.pmtx, end);
  }
  const float from = QVI_v3_length(start);
  /* A source on the centre measures no ratio; an infinite scale would wreck the data. */
  if (!(from > 0.0f)) {
    return 1.0f;
  }
  return QVI_v3_length(end) / from;
}

/* ---- Apply ---- */

void apply_translation(TransInfo *t, float value[3])
{
  // The result is the world-space offset that lands the source on the target: a source at (1, 0,
  // 0) and a target at (4, 2, 0) give (3, 2, 0).
  float point[3];
  snap_point_get(t, point);
  QVI_v3_sub(value, point, t->snap_state.source_point);
}

void apply_rotation(TransInfo *t, float value[3])
{
  TransSnapState &snap = t->snap_state;
  // source_closest has already measured the winning candidate against the hit, so its stored
  // result is used directly. The other sources hold only a point and are measured here on every
  // call.
  if (snap.source == SNAP_SOURCE_CLOSEST) {
    value[0] = snap.best;
    return;
  }
  float point[3];
  snap_point_get(t, point);
  value[0] = snap.measure(t, snap.source_point, point);
}

void apply_resize(TransInfo *t, float value[3])
{
  TransSnapState &snap = t->snap_state;
  float ratio = snap.best;
  if (snap.source != SNAP_SOURCE_CLOSEST) {
    float point[3];
    snap_point_get(t, point);
    ratio = snap.measure(t, snap.source_point, point);
  }
  // Snapping measures a single ratio, so the same scale goes to all three axes.
  value[0] = value[1] = value[2] = ratio;
}

/* ---- Hit ---- */

void calc_volume_hit(TransInfo *t, const float mval[2])
{
  TransSnapState &snap = t->snap_state;
  ListBase peels = {};
  depth_peel_objects(t->scene, static_cast<View3D *>(t->view), t->region, t->obedit, &peels,
                     mval);
  const bool peel_whole_object = t->settings && (t->settings->snap_flag & SNAP_FLAG_PEEL_OBJECT);
  bool found = false;
  float best_dist = FLT_MAX, best[3] = {0.0f, 0.0f, 0.0f};
  // Pairs surface crossings of the same object and offers the middle of each pair. For one object
  // with crossings listed at depths 2, 4, 6 and 8, the candidates are 3 and 7; with the
  // peel-object flag the first pairs with the last and the only candidate is 5.
  for (auto *p = static_cast<DepthPeel *>(peels.first); p; p = p->next) {
    if (p->used) {
      continue;
    }
    DepthPeel *partner = nullptr;
    for (DepthPeel *q = p->next; q; q = q->next) {
      if (q->object != p->object) {
        continue;
      }
      if (peel_whole_object) {
        // Marks the crossings in between as used too, so the outer loop does not start further
        // pairs inside the same object.
        q->used = 1;
        partner = q;
      }
      else {
        partner = q;
        break;
      }
    }
    float candidate[3];
    if (partner) {
      partner->used = 1;
      QVI_v3_add(candidate, p->point, partner->point);
      QVI_v3_scale(candidate, candidate, 0.5f);
    }
    else {
      // A crossing without a partner, as on an open surface, is offered as it is.
      QVI_v3_copy(candidate, p->point);
    }
    // snap.hit still holds the previous hit here, so the candidate nearest to it wins. Writing the
    // new hit inside the loop would shift the reference while candidates are being compared.
    const float dist = measure_distance(t, snap.hit, candidate);
    if (dist < best_dist) {
      best_dist = dist;
      QVI_v3_copy(best, candidate);
      found = true;
    }
  }
  // The peel list belongs to this call and is freed whether or not a candidate was found.
  QVI_list_free_links(&peels);
  if (found) {
    QVI_v3_copy(snap.hit, best);
    /* A volume has no surface normal at its middle. */
    QVI_v3_zero(snap.hit_normal);
    snap.status |= SNAP_STATUS_HIT;
  }
  else {
    snap.status &= ~SNAP_STATUS_HIT;
  }
}

void calc_view3d_hit(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  /* A run outside the view's main region has no view ray to search along. */
  if (!t->scene || !t->view || !t->region || !t->region->regiondata) {
    snap.status &= ~SNAP_STATUS_HIT;
    return;
  }
  const float mval[2] = {float(t->mouse_pos[0]), float(t->mouse_pos[1])};
  if (snap.element == SNAP_ELEMENT_VOLUME) {
    calc_volume_hit(t, mval);
    return;
  }
  float loc[3], no[3] = {0.0f, 0.0f, 0.0f};
  // Passed by address, so snap_objects can change it; each search therefore starts again from the
  // full radius.
  int dist = SNAP_SEARCH_RADIUS;
  if (snap_objects(t->scene, static_cast<View3D *>(t->view), t->region, t->obedit, mval, &dist,
                   loc, no, snap.scope))
  {
    QVI_v3_copy(snap.hit, loc);
    QVI_v3_copy(snap.hit_normal, no);
    snap.status |= SNAP_STATUS_HIT;
  }
  else {
    // The old coordinates stay in snap.hit; the cleared flag is what marks them as no longer
    // valid.
    snap.status &= ~SNAP_STATUS_HIT;
  }
}

SpaceImage *snap_image_space(const TransInfo *t)
{
  return t->area ? static_cast<SpaceImage *>(t->area->spacedata.first) : nullptr;
}

// Yields 1 for both axes when there is no image space or no hook, so callers can multiply by the
// result without checking.
void snap_image_aspect(const TransInfo *t, float *r_x, float *r_y)
{
  *r_x = *r_y = 1.0f;
  if (SpaceImage *sima = snap_image_space(t); sima && TRANS_service_hooks.image_uv_aspect) {
    TRANS_service_hooks.image_uv_aspect(sima, r_x, r_y);
  }
}

void calc_image_hit(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  if (!t->obedit || t->obedit->type != OB_MESH) {
    return;
  }
  SpaceImage *sima = snap_image_space(t);
  float uv[2], nearest[2];
  UI_view2d_from_region_coords(static_cast<View2D *>(t->view), t->mouse_pos[0], t->mouse_pos[1],
                               &uv[0], &uv[1]);
  /* Without the UV editor's search there is no UV vertex to land on. */
  if (sima && TRANS_service_hooks.uv_nearest &&
      TRANS_service_hooks.uv_nearest(t->scene, t->obedit, sima->image, uv, nearest))
  {
    float ax, ay;
    snap_image_aspect(t, &ax, &ay);
    // Brings the UV point into the aspect-scaled space: a coordinate of 0.5 with an aspect of 2
    // becomes 1.0.
    snap.hit[0] = nearest[0] * ax;
    snap.hit[1] = nearest[1] * ay;
    snap.status |= SNAP_STATUS_HIT;
  }
  else {
    snap.status &= ~SNAP_STATUS_HIT;
  }
}

void calc_hit(TransInfo *t, float /*value*/[3])
{
  if (t->spacetype == SPACE_VIEW3D) {
    calc_view3d_hit(t);
  }
  else if (t->spacetype == SPACE_IMAGE) {
    calc_image_hit(t);
  }
}

/* ---- Sources ---- */

void source_center(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  // The source is worked out once and kept until snap_init clears the status. The same guard in
  // the median and active finders keeps the reference still while the elements move.
  if (snap.status & SNAP_STATUS_SOURCE) {
    return;
  }
  snap_world_center(t, snap.source_point);
  snap.status |= SNAP_STATUS_SOURCE;
}

void source_median(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  if (snap.status & SNAP_STATUS_SOURCE) {
    return;
  }
  float sum[3] = {0.0f, 0.0f, 0.0f};
  int count = 0;
  // Stops at the first unselected element, so it depends on the selected ones standing at the
  // front of the array.
  for (int i = 0; i < t->count && (t->elements[i].flag & TDF_SELECTED); i++) {
    QVI_v3_add(sum, sum, t->elements[i].center);
    count++;
  }
  if (count > 0) {
    QVI_v3_scale(sum, sum, 1.0f / float(count));
  }
  // Averaging first and converting once gives the same point as converting each centre, because
  // the matrix is an affine map.
  snap_to_world(t, sum);
  QVI_v3_copy(snap.source_point, sum);
  snap.status |= SNAP_STATUS_SOURCE;
}

void source_active(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  if (snap.status & SNAP_STATUS_SOURCE) {
    return;
  }
  for (int i = 0; i < t->count && (t->elements[i].flag & TDF_SELECTED); i++) {
    if (t->elements[i].flag & TDF_ACTIVE) {
      QVI_v3_copy(snap.source_point, t->elements[i].center);
      snap_to_world(t, snap.source_point);
      snap.status |= SNAP_STATUS_SOURCE;
      return;
    }
  }
  // With no active element among the selected ones the run switches to the median for good, so
  // later calls go straight to source_median.
  snap.source = SNAP_SOURCE_MEDIAN;
  snap.find_source = source_median;
  source_median(t);
}

// Unlike the other finders this one runs again after every search, because the nearest candidate
// depends on where the hit is. It needs a hit and a measure, and leaves the earlier source in
// place when either is missing.
void source_closest(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  if (!(snap.status & SNAP_STATUS_HIT) || !snap.measure) {
    return;
  }
  bool have = false;
  auto consider = [&](const float co[3]) {
    const float dist = snap.measure(t, co, snap.hit);
    // The magnitude decides, since angles can be negative: -0.1 beats 0.3. The signed value is
    // what gets stored, for apply_rotation and apply_resize to use.
    if (!have || std::fabs(dist) < std::fabs(snap.best)) {
      QVI_v3_copy(snap.source_point, co);
      snap.best = dist;
      have = true;
    }
  };
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (!(td->flag & TDF_SELECTED)) {
      continue;
    }
    if (t->flag & TF_OBJECT) {
      const BoundBox *bb = td->object ? QKE_object_bound_box_get(td->object) : nullptr;
      if (bb && td->extension) {
        // Objects offer the eight corners of their bounding box in place of their centre, so a
        // corner can be what lands on the hit.
        for (const float *corner : bb->vec) {
          float co[3];
          QVI_m4_transform_point_to(co, td->extension->obmat, corner);
          consider(co);
        }
        continue;
      }
      consider(td->center);
    }
    else {
      float co[3];
      QVI_v3_copy(co, td->center);
      snap_to_world(t, co);
      consider(co);
    }
  }
  if (have) {
    snap.status |= SNAP_STATUS_SOURCE;
  }
}

/* ---- Initialisation ---- */

void snap_callbacks_choose(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  snap.calc = calc_hit;
  switch (snap.source) {
    case SNAP_SOURCE_CENTER:
      snap.find_source = source_center;
      break;
    case SNAP_SOURCE_MEDIAN:
      snap.find_source = source_median;
      break;
    case SNAP_SOURCE_ACTIVE:
      snap.find_source = source_active;
      break;
    default:
      snap.find_source = source_closest;
      break;
  }
  switch (t->mode) {
    case TFM_TRANSLATION:
      snap.apply = apply_translation;
      snap.measure = measure_distance;
      break;
    case TFM_ROTATION:
      snap.apply = apply_rotation;
      snap.measure = measure_angle;
      break;
    case TFM_RESIZE:
      snap.apply = apply_resize;
      snap.measure = measure_ratio;
      break;
    default:
      // A null apply marks a mode without element snapping; snap_mode_decide then falls back to
      // increments.
      snap.apply = nullptr;
      break;
  }
  /* The centre does not move under these modes, so it cannot be the source. */
  if ((t->mode == TFM_ROTATION || t->mode == TFM_RESIZE) && snap.source == SNAP_SOURCE_CENTER) {
    snap.source = SNAP_SOURCE_MEDIAN;
    snap.find_source = source_median;
  }
}

bool active_object_in_particle_edit(const TransInfo *t)
{
  const Base *active = t->scene ? t->scene->basact : nullptr;
  return active && active->object && (active->object->mode & OB_MODE_PARTICLE_EDIT);
}

void snap_mode_decide(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  const int element = t->settings ? t->settings->snap_mode : 0;
  // Projection works only with face snapping. This has to be settled before the scope is chosen
  // below, because the scope depends on it.
  if (element != SNAP_ELEMENT_FACE) {
    snap.project = 0;
  }
  snap.element = short(element);
  if ((t->spacetype == SPACE_VIEW3D || t->spacetype == SPACE_IMAGE) &&
      !(t->flag & TF_CAMERA))
  {
    snap_callbacks_choose(t);
    if (snap.apply) {
      Object *obedit = t->obedit;
      if (obedit &&
          (obedit->type == OB_MESH || obedit->type == OB_CURVE || obedit->type == OB_ARMATURE))
      {
        // Proportional editing and projection leave the edited object out of the search, so moving
        // geometry is not snapped onto itself.
        snap.scope = ((t->flag & TF_PROP_EDIT) || snap.project) ? SNAP_SCOPE_NOT_EDIT
                                                                 : SNAP_SCOPE_ALL;
        return;
      }
      if (!obedit) {
        snap.scope = active_object_in_particle_edit(t) ? SNAP_SCOPE_ALL
                                                        : SNAP_SCOPE_NOT_SELECTED;
        return;
      }
    }
  }
  // Reached by every case that did not return above: other editors, camera transforms, modes
  // without an apply callback, and edit objects of other types.
  snap.element = SNAP_ELEMENT_INCREMENT;
}

int snap_increment_preference(const TransInfo *t)
{
  switch (t->mode) {
    case TFM_ROTATION:
    case TFM_WARP:
    case TFM_TILT:
    case TFM_TRACKBALL:
    case TFM_BONE_ROLL:
      return USER_SNAP_ROTATE;
    case TFM_RESIZE:
    case TFM_SHEAR:
    case TFM_SHRINKFATTEN:
    case TFM_BONESIZE:
    case TFM_CURVE_SHRINKFATTEN:
      return USER_SNAP_SCALE;
    default:
      return USER_SNAP_TRANSLATE;
  }
}

void snap_circle_draw(const float center[3], float radius, const float facing[4][4])
{
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 32; i++) {
    const float a = float(i) * 2.0f * float(M_PI) / 32.0f;
    const float ca = std::cos(a) * radius, sa = std::sin(a) * radius;
    glVertex3f(center[0] + ca * facing[0][0] + sa * facing[1][0],
               center[1] + ca * facing[0][1] + sa * facing[1][1],
               center[2] + ca * facing[0][2] + sa * facing[1][2]);
  }
  glEnd();
}

}  // namespace

int snap_is_active(const TransInfo *t)
{
  const bool toggle = (t->modifiers & TM_SNAP_TOGGLE) != 0;
  const bool invert = (t->modifiers & TM_SNAP_INVERT) != 0;
  // Holding the invert key flips the toggle: it turns snapping on when the toggle is off, and off
  // when it is on.
  return toggle != invert;
}

int snap_is_valid(const TransInfo *t)
{
  const short status = t->snap_state.status;
  // Needs a source and somewhere to go. Stored extra points count as a target even when the mouse
  // is over nothing.
  return (status & SNAP_STATUS_SOURCE) && (status & (SNAP_STATUS_HIT | SNAP_STATUS_MULTI));
}

int snap_uses_normal(const TransInfo *t)
{
  return t->snap_state.align;
}

int snap_normal_is_valid(const TransInfo *t)
{
  return snap_is_valid(t) && QVI_v3_dot(t->snap_state.hit_normal, t->snap_state.hit_normal) > 0.0f;
}

// Resets the snap state, then takes settings from the operator if it sets "snap" explicitly,
// otherwise from the tool settings in modal runs. An explicit false also keeps the tool settings
// from switching snapping on. The element and scope are decided last, since they depend on the
// projection setting read here.
void snap_init(TransInfo *t, wmOperator *op)
{
  TransSnapState &snap = t->snap_state;
  ToolSettings *ts = t->settings;
  int source = ts ? ts->snap_target : SNAP_SOURCE_CLOSEST;

  snap.last_time = 0.0;
  QVI_v3_zero(snap.hit_normal);
  snap.status = 0;
  snap.align = 0;
  snap.project = 0;
  snap.element = 0;
  snap.scope = 0;
  snap.source = 0;
  snap.apply = nullptr;
  /* Extra points survive a change of mode; their flag follows the list. */
  if (snap.points.first) {
    snap.status |= SNAP_STATUS_MULTI;
  }

  if (snap_has_prop(op, "snap") && RNA_property_was_set(op->ptr, "snap")) {
    if (RNA_boolean_get(op->ptr, "snap")) {
      t->modifiers |= TM_SNAP_TOGGLE;
      if (snap_has_prop(op, "snap_target") && RNA_property_was_set(op->ptr, "snap_target")) {
        source = RNA_enum_get(op->ptr, "snap_target");
      }
      if (snap_has_prop(op, "snap_point") && RNA_property_was_set(op->ptr, "snap_point")) {
        RNA_float_get_array(op->ptr, "snap_point", snap.hit);
        // A point given by the operator counts as a hit at once, and the fixed flag makes
        // transform_apply_snapping skip the search that would replace it.
        snap.status |= SNAP_STATUS_FIXED | SNAP_STATUS_HIT;
      }
      if (snap_has_prop(op, "snap_align")) {
        snap.align = short(RNA_boolean_get(op->ptr, "snap_align"));
        if (snap_has_prop(op, "snap_normal")) {
          RNA_float_get_array(op->ptr, "snap_normal", snap.hit_normal);
        }
        normalize_or_zero(snap.hit_normal);
      }
      if (snap_has_prop(op, "snap_project")) {
        snap.project = short(RNA_boolean_get(op->ptr, "snap_project"));
      }
    }
  }
  else if ((t->flag & TF_MODAL) && ts) {
    if (ts->snap_flag & SNAP_FLAG_ON) {
      t->modifiers |= TM_SNAP_TOGGLE;
    }
    snap.align = (ts->snap_flag & SNAP_FLAG_ALIGN) ? 1 : 0;
    snap.project = (ts->snap_flag & SNAP_FLAG_PROJECT) ? 1 : 0;
  }

  snap.source = short(source);
  snap_mode_decide(t);
}

// Averages the extra points with the current hit, if there is one. Points at x = 1 and x = 3 with
// a hit at x = 5 give 3. Without extra points the hit is returned as stored, so callers check
// validity first.
void snap_point_get(const TransInfo *t, float r_point[3])
{
  const TransSnapState &snap = t->snap_state;
  if (!snap.points.first) {
    QVI_v3_copy(r_point, snap.hit);
    return;
  }
  float sum[3] = {0.0f, 0.0f, 0.0f};
  int count = 0;
  for (auto *p = static_cast<const SnapPoint *>(snap.points.first); p; p = p->next) {
    QVI_v3_add(sum, sum, p->co);
    count++;
  }
  if (snap.status & SNAP_STATUS_HIT) {
    QVI_v3_add(sum, sum, snap.hit);
    count++;
  }
  // The count is at least 1 here, because an empty list returned above.
  QVI_v3_scale(r_point, sum, 1.0f / float(count));
}

void snap_point_add(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  if (!(snap.status & SNAP_STATUS_HIT)) {
    return;
  }
  SnapPoint *p = MEM_calloc_struct<SnapPoint>("SnapPoint");
  if (!p) {
    return;
  }
  QVI_v3_copy(p->co, snap.hit);
  QVI_list_push_back(&snap.points, p);
  snap.status |= SNAP_STATUS_MULTI;
}

void snap_point_remove(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  if (!(snap.status & SNAP_STATUS_MULTI) || !snap.points.last) {
    return;
  }
  // Takes back the most recently added point; the flag has to drop with the last one, or
  // snap_is_valid would still report a target.
  QVI_list_unlink_free(&snap.points, snap.points.last);
  if (!snap.points.first) {
    snap.status &= ~SNAP_STATUS_MULTI;
  }
}

void transform_apply_snapping(TransInfo *t, float *vec)
{
  TransSnapState &snap = t->snap_state;
  // Projection moves each element separately in snap_project_elements, so the shared value must
  // stay untouched.
  if (snap.project) {
    return;
  }
  // A fixed hit is applied without asking whether snapping is active and without any time limit.
  if (snap.status & SNAP_STATUS_FIXED) {
    if (snap.find_source) {
      snap.find_source(t);
    }
    if (snap.apply) {
      snap.apply(t, vec);
    }
    return;
  }
  if (snap.element == SNAP_ELEMENT_INCREMENT || !snap_is_active(t)) {
    return;
  }
  const double now = snap_clock_seconds();
  if (now - snap.last_time >= SNAP_RECALC_INTERVAL) {
    // The hit must be found before the source, because source_closest measures its candidates
    // against it.
    if (snap.calc) {
      snap.calc(t, vec);
    }
    if (snap.find_source) {
      snap.find_source(t);
    }
    snap.last_time = now;
  }
  // Stays outside the interval check so that calls between two searches still get the snapped
  // value, built from the last hit and source.
  if (snap_is_valid(t) && snap.apply) {
    snap.apply(t, vec);
  }
}

void snap_increment(TransInfo *t, float *values)
{
  if (t->snap_state.element != SNAP_ELEMENT_INCREMENT) {
    return;
  }
  const bool preference = (QKE_userdef.flag & snap_increment_preference(t)) != 0;
  const bool on = (snap_is_active(t) != 0) != preference;
  // Slot 0 serves free movement, slot 1 snapping and slot 2 snapping with precision. A zero
  // increment in the chosen slot means no rounding.
  const int index = on ? ((t->modifiers & TM_PRECISION) ? 2 : 1) : 0;
  const float increment = t->increments[index];
  if (increment == 0.0f) {
    return;
  }
  float factor[3] = {1.0f, 1.0f, 1.0f};
  if (t->spacetype == SPACE_IMAGE && t->mode == TFM_TRANSLATION) {
    // Image values are aspect-scaled, so the step is scaled per axis to match.
    snap_image_aspect(t, &factor[0], &factor[1]);
  }
  for (int i = 0; i <= t->value_index_max && i < 3; i++) {
    const float step = factor[i] * increment;
    if (step != 0.0f) {
      // Rounds to the nearest multiple, with halves going up: with a step of 2, a value of 3
      // becomes 4 and -3 becomes -2.
      values[i] = step * std::floor(values[i] / step + 0.5f);
    }
  }
}

void snap_project_elements(TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  if (!snap.project || !snap_is_active(t) || (t->flag & TF_NO_PROJECT) ||
      t->spacetype != SPACE_VIEW3D || !t->region || !t->scene)
  {
    return;
  }
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    // Ends the whole loop rather than skipping one element, so elements that take no action must
    // come last.
    if (td->flag & TDF_NOACTION) {
      break;
    }
    if ((td->flag & TDF_SKIP) || !td->loc) {
      continue;
    }
    float iloc[3];
    QVI_v3_copy(iloc, td->loc);
    if (t->flag & (TF_EDIT | TF_POSE)) {
      snap_to_world(t, iloc);
    }
    else if ((t->flag & TF_OBJECT) && td->object) {
      // The matrix's translation row gives the object's world position, whereas its loc can be
      // relative to a parent.
      QVI_v3_copy(iloc, td->object->obmat[3]);
    }
    float mval[2];
    trans_project_float(t, iloc, mval);
    float loc[3], no[3];
    int dist = SNAP_PROJECT_RADIUS;
    if (snap_objects(t->scene, static_cast<View3D *>(t->view), t->region, t->obedit, mval, &dist,
                     loc, no, snap.scope))
    {
      float tvec[3];
      QVI_v3_sub(tvec, loc, iloc);
      // The world-space offset is turned into the element's own space and then added to its
      // location. Only the 3x3 part is needed, because an offset carries no translation.
      QVI_m3_transform_v3(td->from_global, tvec);
      QVI_v3_add(td->loc, td->loc, tvec);
    }
  }
}

void snap_draw(const bContext * /*C*/, TransInfo *t)
{
  TransSnapState &snap = t->snap_state;
  if (!snap_is_valid(t) || !snap_is_active(t) || t->spacetype != SPACE_VIEW3D ||
      !t->region || !t->region->regiondata)
  {
    return;
  }
  const RegionView3D *rv3d = static_cast<const RegionView3D *>(t->region->regiondata);
  unsigned char col[3];
  UI_theme_color_get_bytes3(THC_TRANSFORM, col);
  glColor4ub(col[0], col[1], col[2], 128);
  // Keeps the markers visible through geometry; the test is switched back on at the end only if
  // the view uses a depth buffer.
  glDisable(GL_DEPTH_TEST);
  const float vertex_size = float(UI_theme_value_get(THC_VERTEX_SIZE));
  for (auto *p = static_cast<SnapPoint *>(snap.points.first); p; p = p->next) {
    // Scaling by the size of a pixel at each point keeps the circles the same size on screen at
    // any depth.
    const float size = trans_view_pixel_size(t->region, p->co) * 0.5f * vertex_size;
    // The first two rows of the inverse view matrix are the screen's horizontal and vertical
    // directions in world space, which turns the circle towards the viewer.
    snap_circle_draw(p->co, size, rv3d->viewinv);
  }
  if (snap.status & SNAP_STATUS_HIT) {
    const float size = trans_view_pixel_size(t->region, snap.hit) * 0.5f * vertex_size;
    snap_circle_draw(snap.hit, size, rv3d->viewinv);
  }
  if (snap.align && snap_normal_is_valid(t)) {
    glBegin(GL_LINES);
    glVertex3f(snap.hit[0], snap.hit[1], snap.hit[2]);
    glVertex3f(snap.hit[0] + snap.hit_normal[0], snap.hit[1] + snap.hit_normal[1],
               snap.hit[2] + snap.hit_normal[2]);
    glEnd();
  }
  const View3D *v3d = static_cast<const View3D *>(t->view);
  if (v3d && v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
  }
}
