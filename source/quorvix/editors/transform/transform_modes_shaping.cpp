/* The modes that reshape a selection instead of moving it rigidly: to sphere, shear, warp,
 * shrink/fatten along normals, push/pull, tilt, curve radius, edge crease and bevel weights,
 * bevel, mirror and align. Each works on one number; none snaps to a target. */
#include "transform.h"

#include "ED_view3d.h"

#include "QME_qmesh_bevel.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "WM_event_types.h"

#include "object_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstdio>

// Turns the number the user drags or types into new positions, rotations or scalar weights for the
// elements of a running transform. A mode's init picks the mouse input mode, snap steps, flags and
// event handler, and may store a measurement in t->value that its apply divides or blends by, so
// init has to run first. A typical apply takes t->values[0], snaps it, passes it through typed
// input, builds the header text, then rewrites the elements from their starting state and finishes
// with a recalculation. Shear, warp and bevel also react to a middle mouse press, which switches
// their variant. Mirror and align read no number and work from the constraint or the orientation
// matrix.
constexpr float TRANS_DEG_TO_RAD = 0.017453292f;
constexpr float TRANS_RAD_TO_DEG = 57.295779513f;
constexpr float TRANS_FIVE_DEGREES = 0.08726646f;
constexpr float TRANS_ONE_DEGREE = 0.017453292f;

/* The settings every shaping mode shares: one numeric component with its step and flags. */
static void trans_shaping_common(TransInfo *t, int mode, int (*apply)(TransInfo *, const short[2]),
                                 int input, float step, int numeric_flags,
                                 void (*post)(TransInfo *, float[3]) = nullptr)
{
  trans_mode_common(t, mode, apply, INPUT_NONE);
  /* The post step before the input mode, so the first values already pass through it. */
  trans_mouse_input_post_set(&t->mouse, post);
  // Setting the input mode can already run the post step, so anything that step reads, such as
  // mode_toggle for warp, must be set before this helper is called.
  trans_mouse_input_mode_set(t, &t->mouse, input);
  // Index 0 is the highest component in use, for the mouse value as well as for typed input.
  t->value_index_max = 0;
  t->numeric.index_max = 0;
  t->numeric.step = step;
  t->numeric.flags = static_cast<unsigned short>(numeric_flags);
}

/* The typed text of the single component, or null when nothing is typed. */
static const char *trans_typed_text(TransInfo *t, char typed[60])
{
  if (!numeric_input_active(&t->numeric)) {
    return nullptr;
  }
  // The returned pointer is the caller's own buffer, so the text lives only as long as that array
  // does.
  typed[0] = '\0';
  numeric_input_text(&t->numeric, typed);
  return typed;
}

/* Elements an apply loop visits: stops at the first TDF_NOACTION one, passes over TDF_SKIP. */
template<typename Step> static void trans_each_element(TransInfo *t, Step step)
{
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (td->flag & TDF_NOACTION) {
      // Ending the loop here relies on the element order: whatever follows the first TDF_NOACTION
      // element is left untouched too, even if its own flag is clear.
      break;
    }
    if (td->flag & TDF_SKIP) {
      continue;
    }
    step(td);
  }
}

/* loc = loc_init + delta scaled by the element's weight. */
static void trans_loc_weighted(TransData *td, float delta[3])
{
  // The caller's delta is overwritten with its weighted form, so it can't be reused afterwards.
  // Starting from loc_init rather than loc lets apply run again on each input change without
  // adding up earlier moves.
  QVI_v3_scale(delta, delta, td->factor);
  QVI_v3_add(td->loc, td->loc_init, delta);
}

/* v by the 3x3 part of the 4x4 m. */
static void trans_rotate_only(const float m[4][4], float v[3])
{
  QVI_m4_transform_direction(m, v);
}

/* ---- To sphere ---- */

int trans_tosphere_apply(TransInfo *t, const short /*mval*/[2])
{
  float ratio = t->values[0];
  snap_increment(t, &ratio);
  numeric_input_apply(&t->numeric, &ratio);
  // The clamp comes after snapping and typing, so neither can carry the blend past the sphere or
  // away from it. The clamped ratio is then written back to the run's values.
  ratio = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
  t->values[0] = ratio;

  char str[128], typed[60];
  if (const char *text = trans_typed_text(t, typed)) {
    std::snprintf(str, sizeof(str), "To Sphere: %s %s", text, t->falloff_text);
  }
  else {
    std::snprintf(str, sizeof(str), "To Sphere: %.4f %s", double(ratio), t->falloff_text);
  }
  trans_each_element(t, [&](TransData *td) {
    float vec[3];
    QVI_v3_sub(vec, td->loc_init, t->center);
    const float radius = QVI_v3_normalize(vec);
    const float weight = ratio * td->factor;
    // Blends the element's own distance from the centre with the mean distance found at init,
    // keeping the direction. With radius 2, a mean of 4, ratio 0.5 and factor 1 the new distance
    // is 2 * 0.5 + 4 * 0.5 = 3; at weight 1 it is exactly the mean.
    QVI_v3_scale(vec, vec, radius * (1.0f - weight) + t->value * weight);
    QVI_v3_add(td->loc, t->center, vec);
  });
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_tosphere_init(TransInfo *t)
{
  trans_shaping_common(t, TFM_TOSPHERE, trans_tosphere_apply, INPUT_HORIZONTAL_RATIO, 0.1f,
                       NF_NULL_ONE | NF_NO_NEGATIVE);
  trans_increments_set(t, 0.0f, 0.1f, 0.01f);
  t->flag |= TF_NO_CONSTRAINT;
  // The sphere's radius is the mean distance of the elements from t->center, which must therefore
  // be settled before this runs. It is measured once from loc_init, so it doesn't drift while the
  // elements move. The sum covers all t->count elements, including ones apply passes over, and an
  // empty run gets 0 instead of a division by zero.
  float sum = 0.0f;
  for (int i = 0; i < t->count; i++) {
    sum += QVI_v3_dist(t->center, t->elements[i].loc_init);
  }
  t->value = t->count > 0 ? sum / float(t->count) : 0.0f;
}

/* ---- Shear ---- */

static void trans_shear_input_post(TransInfo * /*t*/, float values[3])
{
  // Scales the mouse value down before apply sees it: an input of 20 becomes a shear value of 1.0.
  // Typed numbers enter later, in apply, and don't get this factor.
  values[0] *= 0.05f;
}

int trans_shear_event(TransInfo *t, const wmEvent *event)
{
  if (event->kind != MIDDLEMOUSE || event->state != WM_EVENT_PRESS) {
    return 0;
  }
  // Switches between the two shear directions and swaps the mouse axis to match, so the drag
  // follows the direction being sheared. Apply reads the same mode_toggle to choose the matrix
  // cell.
  t->mode_toggle = t->mode_toggle ? 0 : 1;
  trans_mouse_input_mode_set(t, &t->mouse,
                             t->mode_toggle ? INPUT_VERTICAL_ABSOLUTE : INPUT_HORIZONTAL_ABSOLUTE);
  return 1;
}

int trans_shear_apply(TransInfo *t, const short /*mval*/[2])
{
  float value = t->values[0];
  snap_increment(t, &value);
  numeric_input_apply(&t->numeric, &value);

  char str[128], typed[60];
  if (const char *text = trans_typed_text(t, typed)) {
    std::snprintf(str, sizeof(str), "Shear: %s %s", text, t->falloff_text);
  }
  else {
    std::snprintf(str, sizeof(str), "Shear: %.3f %s", double(value), t->falloff_text);
  }

  float smat[3][3], view[3][3], view_inv[3][3], tmp[3][3], total[3][3];
  // An identity with one off-diagonal cell set shifts one view axis in proportion to the other and
  // leaves depth alone. A value of 0 gives plain identity, hence no movement.
  QVI_m3_identity(smat);
  if (t->mode_toggle == 1) {
    smat[0][1] = value;
  }
  else {
    smat[1][0] = value;
  }
  QVI_m3_from_m4(view, t->viewmat);
  // The shear is defined in the view's axes, so it is wrapped between the view rotation and its
  // inverse to act on global vectors. A view matrix that can't be inverted falls back to identity
  // instead of using an undefined inverse.
  if (!QVI_m3_invert(view_inv, view)) {
    QVI_m3_identity(view_inv);
  }
  QVI_m3_mul(tmp, smat, view);
  QVI_m3_mul(total, view_inv, tmp);

  trans_each_element(t, [&](TransData *td) {
    float tmat[3][3];
    // In edit mode element coordinates are local to the object, so each element wraps the global
    // shear in its own to_global and from_global matrices. The shared tmp is only scratch space
    // here, since total is already complete.
    if (t->flag & TF_EDIT) {
      QVI_m3_mul(tmp, total, td->to_global);
      QVI_m3_mul(tmat, td->from_global, tmp);
    }
    else {
      QVI_m3_copy(tmat, total);
    }
    float vec[3];
    // The offset from the pivot is sheared, then turned into a displacement by taking the
    // element's centre off again. Only that difference may be weighted by falloff; weighting the
    // sheared position itself would pull elements towards the origin.
    QVI_v3_sub(vec, td->center, t->center);
    QVI_m3_transform_v3(tmat, vec);
    QVI_v3_add(vec, vec, t->center);
    QVI_v3_sub(vec, vec, td->center);
    trans_loc_weighted(td, vec);
  });
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_shear_init(TransInfo *t)
{
  t->mode_toggle = 0;
  trans_shaping_common(t, TFM_SHEAR, trans_shear_apply, INPUT_HORIZONTAL_ABSOLUTE, 0.1f, 0,
                       trans_shear_input_post);
  t->event_op = trans_shear_event;
  trans_increments_set(t, 0.0f, 0.1f, 0.01f);
  t->flag |= TF_NO_CONSTRAINT;
}

/* ---- Warp ---- */

static void trans_warp_input_post(TransInfo *t, float values[3])
{
  // An input ratio of 1 becomes a full turn in radians, so 0.25 bends by 90 degrees. The toggle
  // reverses the bend by negating the angle.
  values[0] *= 2.0f * float(M_PI);
  if (t->mode_toggle == 1) {
    values[0] = -values[0];
  }
}

int trans_warp_event(TransInfo *t, const wmEvent *event)
{
  if (event->kind != MIDDLEMOUSE || event->state != WM_EVENT_PRESS) {
    return 0;
  }
  // Only the flag changes here; the sign of the angle follows when the post step next handles
  // mouse input.
  t->mode_toggle = t->mode_toggle ? 0 : 1;
  return 1;
}

int trans_warp_apply(TransInfo *t, const short /*mval*/[2])
{
  // The cursor is the pivot of the bend. Without a scene or a cursor location it stays at the
  // origin.
  float cursor[3] = {0.0f, 0.0f, 0.0f};
  if (const float *c = t->scene ? ED_view3d_cursor_location(
                                      t->scene, t->spacetype == SPACE_VIEW3D
                                                    ? static_cast<View3D *>(t->view)
                                                    : nullptr)
                                : nullptr)
  {
    QVI_v3_copy(cursor, c);
  }
  // In edit mode the elements go through a 3x3 to_global, which carries no translation, so the
  // object's origin is taken off the cursor to put both in the same space.
  if ((t->flag & TF_EDIT) && t->obedit) {
    QVI_v3_sub(cursor, cursor, t->obedit->obmat[3]);
  }
  // Only the view's rotation is used, here and for the elements, so the two remain comparable
  // without the view's translation.
  trans_rotate_only(t->viewmat, cursor);

  float angle = t->values[0];
  snap_increment(t, &angle);
  char str[128], typed[60];
  if (numeric_input_active(&t->numeric)) {
    numeric_input_apply(&t->numeric, &angle);
    std::snprintf(str, sizeof(str), "Warp: %s", trans_typed_text(t, typed));
    // Typed input is in degrees and the header shows it as typed, so the conversion waits until
    // after the text is built: a typed 90 becomes about 1.5708. The mouse branch already holds
    // radians and converts only for display.
    angle *= TRANS_DEG_TO_RAD;
  }
  else {
    std::snprintf(str, sizeof(str), "Warp: %.3f", double(angle * TRANS_RAD_TO_DEG));
  }
  t->values[0] = angle;
  const float half = angle * 0.5f;

  trans_each_element(t, [&](TransData *td) {
    float p[3];
    QVI_m3_transform_v3_to(p, td->to_global, td->loc_init);
    trans_rotate_only(t->viewmat, p);
    // The distance from the cursor along view X sets the angle, and the height above the cursor is
    // the radius of the arc. With a 90 degree bend, half is 45 degrees, so an element one
    // half-width (t->value) to the side turns by 45 degrees. An element level with the cursor has
    // d = 0 and lands on the cursor in view X and Y; depth p[2] is kept.
    const float phi = half * (p[0] - cursor[0]) / t->value;
    const float d = p[1] - cursor[1];
    float moved[3] = {cursor[0] - std::sin(phi) * d, cursor[1] + std::cos(phi) * d, p[2]};
    // Goes back through the inverse view rotation and from_global, the reverse of the way in, so
    // the delta is in the same space as loc_init and can be weighted.
    trans_rotate_only(t->viewinv, moved);
    QVI_m3_transform_v3(td->from_global, moved);
    float delta[3];
    QVI_v3_sub(delta, moved, td->loc_init);
    trans_loc_weighted(td, delta);
  });
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_warp_init(TransInfo *t)
{
  // Cleared before the shared setup, because the post step reads it and may run during that setup.
  t->mode_toggle = 0;
  trans_shaping_common(t, TFM_WARP, trans_warp_apply, INPUT_HORIZONTAL_RATIO, 1.0f, 0,
                       trans_warp_input_post);
  t->event_op = trans_warp_event;
  trans_increments_set(t, 0.0f, TRANS_FIVE_DEGREES, TRANS_ONE_DEGREE);
  t->flag |= TF_NO_CONSTRAINT;

  /* The extent of the elements across the view, in the view's rotated space. */
  float min[3] = {0.0f, 0.0f, 0.0f}, max[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < t->count; i++) {
    float c[3];
    QVI_m3_transform_v3_to(c, t->elements[i].to_global, t->elements[i].center);
    trans_rotate_only(t->viewmat, c);
    // The first element seeds both bounds; starting from the zeros would wrongly stretch the
    // extent to include the origin.
    if (i == 0) {
      QVI_v3_copy(min, c);
      QVI_v3_copy(max, c);
      continue;
    }
    for (int k = 0; k < 3; k++) {
      min[k] = c[k] < min[k] ? c[k] : min[k];
      max[k] = c[k] > max[k] ? c[k] : max[k];
    }
  }
  if (max[0] == min[0]) {
    max[0] += 0.1f; /* all at one view X: keep the bend finite */
  }
  for (int k = 0; k < 3; k++) {
    t->center[k] = 0.5f * (min[k] + max[k]);
  }
  // Half the width across the view, which apply divides by. The widening above keeps it at about
  // 0.05 when all elements share one view X or there are none. The centre stored just before is in
  // rotated view space, not global space.
  t->value = 0.5f * (max[0] - min[0]);
}

/* ---- Shrink/fatten along the vertex normals ---- */

int trans_shrinkfatten_apply(TransInfo *t, const short /*mval*/[2])
{
  // The mouse value is negated before snapping and typing, so a typed distance keeps its own sign:
  // positive moves along axes[2], negative against it.
  float distance = -t->values[0];
  snap_increment(t, &distance);
  numeric_input_apply(&t->numeric, &distance);

  char str[128], typed[60];
  if (const char *text = trans_typed_text(t, typed)) {
    std::snprintf(str, sizeof(str), "Shrink/Fatten: %s %s", text, t->falloff_text);
  }
  else {
    std::snprintf(str, sizeof(str), "Shrink/Fatten: %.4f %s", double(distance), t->falloff_text);
  }
  trans_each_element(t, [&](TransData *td) {
    float vec[3];
    QVI_v3_scale(vec, td->axes[2], distance);
    trans_loc_weighted(td, vec);
  });
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_shrinkfatten_init(TransInfo *t)
{
  trans_shaping_common(t, TFM_SHRINKFATTEN, trans_shrinkfatten_apply, INPUT_VERTICAL_ABSOLUTE,
                       1.0f, 0);
  trans_increments_set(t, 0.0f, 1.0f, 0.1f);
  t->flag |= TF_NO_CONSTRAINT;
}

/* ---- Push/pull towards the centre ---- */

int trans_pushpull_apply(TransInfo *t, const short /*mval*/[2])
{
  float distance = t->values[0];
  trans_ndof_apply(t, &distance);
  snap_increment(t, &distance);
  numeric_input_apply(&t->numeric, &distance);

  char str[128], typed[60];
  if (const char *text = trans_typed_text(t, typed)) {
    std::snprintf(str, sizeof(str), "Push/Pull: %s%s %s", text, t->constraint.text,
                  t->falloff_text);
  }
  else {
    std::snprintf(str, sizeof(str), "Push/Pull: %.4f%s %s", double(distance), t->constraint.text,
                  t->falloff_text);
  }

  // Unlike most modes here, push/pull leaves constraints enabled, and they limit the direction of
  // the movement, not its length.
  const bool constrained = (t->constraint.mode & TC_APPLY) && t->constraint.rot_op;
  /* The run's own axis stays as it is: the constraint orients a copy. */
  float axis[3];
  QVI_v3_copy(axis, t->axis);
  if (constrained) {
    t->constraint.rot_op(t, nullptr, axis, nullptr);
  }
  const bool plane = trans_constraint_is_plane(t) != 0;
  trans_each_element(t, [&](TransData *td) {
    float vec[3];
    // Points from the element to the centre, so a positive distance pulls inwards and a negative
    // one pushes out.
    QVI_v3_sub(vec, t->center, td->center);
    if (constrained) {
      t->constraint.rot_op(t, td, axis, nullptr);
      float along[3] = {0.0f, 0.0f, 0.0f};
      // The length test avoids projecting onto a zero axis. In that case along stays zero, and a
      // plane constraint leaves the direction whole.
      if (QVI_v3_len_sq(axis) > 0.0f) {
        QVI_v3_project_onto(along, vec, axis);
      }
      // An axis constraint keeps the part along the axis, a plane constraint drops it. With vec
      // (3, 4, 0) and axis X, the first keeps (3, 0, 0) and the second (0, 4, 0).
      if (plane) {
        QVI_v3_sub(vec, vec, along);
      }
      else {
        QVI_v3_copy(vec, along);
      }
    }
    // Normalizing comes after the constraint, so elements move by the full distance times their
    // weight however far from the centre they are. One that starts closer than that passes through
    // it.
    QVI_v3_normalize(vec);
    QVI_v3_scale(vec, vec, distance);
    trans_loc_weighted(td, vec);
  });
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_pushpull_init(TransInfo *t)
{
  trans_shaping_common(t, TFM_PUSHPULL, trans_pushpull_apply, INPUT_VERTICAL_ABSOLUTE, 1.0f, 0);
  trans_increments_set(t, 0.0f, 1.0f, 0.1f);
  t->ndof.axis = 4;
  t->ndof.factor[0] = -1.0f;
}

/* ---- Tilt of curve points ---- */

int trans_tilt_apply(TransInfo *t, const short /*mval*/[2])
{
  float angle = t->values[0];
  trans_ndof_apply(t, &angle);
  snap_increment(t, &angle);
  char str[128], typed[60];
  if (numeric_input_active(&t->numeric)) {
    numeric_input_apply(&t->numeric, &angle);
    std::snprintf(str, sizeof(str), "Tilt: %s %s", trans_typed_text(t, typed), t->falloff_text);
    // As in warp, typed degrees become radians only after the header text is made, while snapping
    // has already worked in radians.
    angle *= TRANS_DEG_TO_RAD;
  }
  else {
    std::snprintf(str, sizeof(str), "Tilt: %.2f %s", double(angle * TRANS_RAD_TO_DEG),
                  t->falloff_text);
  }
  trans_each_element(t, [&](TransData *td) {
    // Elements without a value pointer have no tilt to write and are passed over.
    if (td->value) {
      *td->value = td->value_init + angle * td->factor;
    }
  });
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_tilt_init(TransInfo *t)
{
  trans_shaping_common(t, TFM_TILT, trans_tilt_apply, INPUT_ANGLE, TRANS_FIVE_DEGREES, 0);
  trans_increments_set(t, 0.0f, TRANS_FIVE_DEGREES, TRANS_ONE_DEGREE);
  t->flag |= TF_NO_CONSTRAINT;
  t->ndof.axis = 16;
  t->ndof.factor[0] = -0.2f;
}

/* ---- Curve radius ---- */

int trans_curve_shrinkfatten_apply(TransInfo *t, const short /*mval*/[2])
{
  float ratio = t->values[0];
  snap_increment(t, &ratio);
  numeric_input_apply(&t->numeric, &ratio);

  char str[128], typed[60];
  if (const char *text = trans_typed_text(t, typed)) {
    std::snprintf(str, sizeof(str), "Shrink/Fatten: %s", text);
  }
  else {
    std::snprintf(str, sizeof(str), "Shrink/Fatten: %3f", double(ratio));
  }
  // The ratio multiplies the starting radius without td->factor, so falloff plays no part. A zero
  // or negative result is raised to the small floor: radius 2 at ratio -0.5 gives 0.001, not -1.
  trans_each_element(t, [&](TransData *td) {
    if (td->value) {
      *td->value = td->value_init * ratio;
      if (*td->value <= 0.0f) {
        *td->value = 0.001f; /* a radius never reaches zero */
      }
    }
  });
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_curve_shrinkfatten_init(TransInfo *t)
{
  trans_shaping_common(t, TFM_CURVE_SHRINKFATTEN, trans_curve_shrinkfatten_apply, INPUT_SPRING,
                       0.1f, NF_NO_ZERO);
  trans_increments_set(t, 0.0f, 0.1f, 0.01f);
  t->flag |= TF_NO_CONSTRAINT;
}

/* ---- Edge crease and bevel weight ---- */

/* Both add a clamped offset to a 0..1 weight; label is "Crease" or "Bevel Weight". */
static int trans_weight_apply(TransInfo *t, const char *label)
{
  // The input is a ratio where 1 means no change, so 1.3 becomes an offset of +0.3. Only the upper
  // side is capped here; large negative offsets are caught by the clamp on each resulting weight.
  float offset = t->values[0] - 1.0f;
  if (offset > 1.0f) {
    offset = 1.0f;
  }
  snap_increment(t, &offset);
  numeric_input_apply(&t->numeric, &offset);

  char str[128], typed[60];
  // A negative number prints its own minus, so only the plus has to be added.
  const char *sign = offset >= 0.0f ? "+" : "";
  if (const char *text = trans_typed_text(t, typed)) {
    std::snprintf(str, sizeof(str), "%s: %s%s %s", label, sign, text, t->falloff_text);
  }
  else {
    std::snprintf(str, sizeof(str), "%s: %s%.3f %s", label, sign, double(offset),
                  t->falloff_text);
  }
  trans_each_element(t, [&](TransData *td) {
    if (td->value) {
      // Clamping the result keeps the weight in 0..1 whatever the offset: 0.8 with offset 0.5 and
      // factor 1 would be 1.3 and is stored as 1. Since the sum starts from value_init, dragging
      // back restores the original weight.
      float v = td->value_init + offset * td->factor;
      *td->value = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
  });
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

int trans_crease_apply(TransInfo *t, const short /*mval*/[2])
{
  return trans_weight_apply(t, "Crease");
}

int trans_bweight_apply(TransInfo *t, const short /*mval*/[2])
{
  return trans_weight_apply(t, "Bevel Weight");
}

void trans_crease_init(TransInfo *t)
{
  trans_shaping_common(t, TFM_CREASE, trans_crease_apply, INPUT_SPRING, 0.1f, 0);
  trans_increments_set(t, 0.0f, 0.1f, 0.01f);
  t->flag |= TF_NO_CONSTRAINT | TF_NO_PROJECT;
}

void trans_bweight_init(TransInfo *t)
{
  trans_shaping_common(t, TFM_BWEIGHT, trans_bweight_apply, INPUT_SPRING, 0.1f, 0);
  trans_increments_set(t, 0.0f, 0.1f, 0.01f);
  t->flag |= TF_NO_CONSTRAINT | TF_NO_PROJECT;
}

/* ---- Bevel ---- */

int trans_bevel_event(TransInfo *t, const wmEvent *event)
{
  if (event->kind != MIDDLEMOUSE || event->state != WM_EVENT_PRESS) {
    return 0;
  }
  /* The bevel tool restarts the run with the other mode. */
  QME_bevel_globals.options ^= QME_BEVEL_VERT;
  // The mode is a global option, so it outlives this cancelled run and is still flipped when the
  // next one starts.
  t->state = TRANS_CANCEL;
  return 1;
}

int trans_bevel_apply(TransInfo *t, const short /*mval*/[2])
{
  // Only the size of the drag counts, not its direction: an input of -2 gives 0.5. The absolute
  // value is taken again after typing, so a typed minus has no effect either.
  float distance = std::fabs(t->values[0] / 4.0f);
  snap_increment(t, &distance);
  numeric_input_apply(&t->numeric, &distance);
  distance = std::fabs(distance);

  const char *mode = (QME_bevel_globals.options & QME_BEVEL_VERT) ? "verts only" : "normal";
  char str[160], typed[60];
  if (const char *text = trans_typed_text(t, typed)) {
    std::snprintf(str, sizeof(str), "Bevel - Dist: %s, Mode: %s (MMB to toggle))", text, mode);
  }
  else {
    std::snprintf(str, sizeof(str), "Bevel - Dist: %.4f, Mode: %s (MMB to toggle))",
                  double(distance), mode);
  }
  // This loop doesn't use trans_each_element: the TDF flags and the falloff factor are not
  // consulted, and what matters is whether the element has both a location and a value.
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (!td->loc || !td->value) {
      continue;
    }
    float d = distance;
    // For bevel elements axes is not an orientation: axes[0] is the direction to slide in and
    // axes[1][0] the largest distance allowed, where zero or less means no limit. The limit
    // applies before the element's own multiplier, so distance 0.5 with limit 0.3 and *td->value 2
    // moves by 0.6 times axes[0].
    const float limit = td->axes[1][0];
    if (limit > 0.0f && limit < d) {
      d = limit;
    }
    float vec[3];
    QVI_v3_scale(vec, td->axes[0], *td->value * d);
    QVI_v3_add(td->loc, td->center, vec);
  }
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_bevel_init(TransInfo *t)
{
  trans_shaping_common(t, TFM_BEVEL, trans_bevel_apply, INPUT_HORIZONTAL_ABSOLUTE, 0.1f,
                       NF_NO_NEGATIVE);
  t->event_op = trans_bevel_event;
  trans_increments_set(t, 0.0f, 0.1f, 0.01f);
  t->flag |= TF_NO_CONSTRAINT;
  // The first click is kept in the bevel globals because toggling the mode cancels the run and its
  // TransInfo start position can't carry over. Both coordinates at zero stand for nothing saved
  // yet.
  short *saved = QME_bevel_globals.start_mouse;
  if (saved[0] != 0 || saved[1] != 0) {
    /* A restarted bevel keeps measuring from the first click. */
    t->start_mouse[0] = t->mouse.start[0] = saved[0];
    t->start_mouse[1] = t->mouse.start[1] = saved[1];
  }
  else {
    saved[0] = t->start_mouse[0];
    saved[1] = t->start_mouse[1];
  }
}

/* ---- Mirror ---- */

int trans_mirror_apply(TransInfo *t, const short /*mval*/[2])
{
  char str[128];
  float mat[3][3];
  if (t->constraint.mode & TC_APPLY) {
    // Starts as a flip on all three axes; the constraint's size_op then gets the matrix to adapt
    // it to the constrained axes. No element is passed, so one matrix serves the whole selection.
    const float size[3] = {-1.0f, -1.0f, -1.0f};
    QVI_m3_from_scale(mat, size);
    if (t->constraint.size_op) {
      t->constraint.size_op(t, nullptr, mat);
    }
    std::snprintf(str, sizeof(str), "Mirror%s", t->constraint.text);
  }
  else {
    /* Identity undoes a mirror whose constraint was just removed. */
    QVI_m3_identity(mat);
    std::snprintf(str, sizeof(str), "%s",
                  (t->flag & TF_2D_EDIT) ? "Select a mirror axis (X, Y)"
                                         : "Select a mirror axis (X, Y, Z)");
  }
  trans_each_element(t, [&](TransData *td) { trans_element_resize(t, td, mat); });
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

void trans_mirror_init(TransInfo *t)
{
  t->apply_op = trans_mirror_apply;
  t->event_op = nullptr;
  trans_mouse_input_post_set(&t->mouse, nullptr);
  // The mouse gives no value here; the axis comes from the constraint, which is why constraints
  // are not switched off as they are for align.
  trans_mouse_input_mode_set(t, &t->mouse, INPUT_NONE);
  t->flag |= TF_NULL_ONE;
}

/* ---- Align ---- */

int trans_align_apply(TransInfo *t, const short /*mval*/[2])
{
  // The shared pivot is saved because the loop may overwrite it for each element.
  float centre[3];
  QVI_v3_copy(centre, t->center);
  // Objects, pose bones and face selections turn about their own centres, so they change
  // orientation in place; otherwise the shared centre is the pivot.
  const bool own_centre = (t->flag & (TF_OBJECT | TF_POSE)) ||
                          (t->settings && (t->settings->selectmode & SCE_SELECT_FACE));
  trans_each_element(t, [&](TransData *td) {
    if (own_centre) {
      QVI_v3_copy(t->center, td->center);
    }
    float inv[3][3], mat[3][3];
    if (!QVI_m3_invert(inv, td->axes)) {
      QVI_m3_identity(inv);
    }
    // Undoing the element's current axes and then applying the target orientation gives the
    // rotation between the two. An element already aligned gets identity, and one whose axes can't
    // be inverted is rotated by the target matrix alone.
    QVI_m3_mul(mat, t->orient_matrix, inv);
    trans_element_rotate(t, td, mat, t->around);
  });
  // Without this, the run would go on with the last element's centre as its pivot.
  QVI_v3_copy(t->center, centre);
  trans_data_recalc(t);
  trans_header_show(t, "Align");
  return 1;
}

void trans_align_init(TransInfo *t)
{
  t->apply_op = trans_align_apply;
  t->event_op = nullptr;
  trans_mouse_input_post_set(&t->mouse, nullptr);
  trans_mouse_input_mode_set(t, &t->mouse, INPUT_NONE);
  t->flag |= TF_NO_CONSTRAINT;
}
