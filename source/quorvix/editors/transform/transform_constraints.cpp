/* Axis constraints of a transform run: setting one along an axis or locking one (a plane) in
 * an orientation, choosing the axis with the middle button, turning the mouse vector into a
 * constrained one (with the corrections for axes and planes seen nearly end-on), reducing
 * scale matrices, picking rotation axes, spreading typed numbers onto the constrained axes, and
 * drawing the constraint and the proportional circle. */
#include "transform.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "UI_glutil.h"
#include "UI_resources.h"

#include "object_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

// Maps an axis index 0 to 2 to its mode bit. The same index picks the row of the constraint
// matrix, so this order must stay X, Y, Z.
static const int constraint_axis_bits[3] = {TC_AXIS_X, TC_AXIS_Y, TC_AXIS_Z};

// Counts the axes left free: 1 is a line, 2 a plane, 0 or 3 no reduction to either. TC_APPLY plays
// no part, so callers test it themselves.
int trans_constraint_dimension(const TransInfo *t)
{
  const int mode = t->constraint.mode;
  return ((mode & TC_AXIS_X) ? 1 : 0) + ((mode & TC_AXIS_Y) ? 1 : 0) +
         ((mode & TC_AXIS_Z) ? 1 : 0);
}

int trans_constraint_is_plane(const TransInfo *t)
{
  return trans_constraint_dimension(t) == 2;
}

int trans_constraint_letter(const TransInfo *t)
{
  const int mode = t->constraint.mode;
  if (!(mode & TC_APPLY)) {
    return 0;
  }
  // A plane is named after the axis it locks, so Y and Z together answer 'X' just as X alone does.
  // With no axis or all three there is no single letter and the result is 0.
  const int axes = mode & (TC_AXIS_X | TC_AXIS_Y | TC_AXIS_Z);
  if (axes == TC_AXIS_X || axes == (TC_AXIS_Y | TC_AXIS_Z)) {
    return 'X';
  }
  if (axes == TC_AXIS_Y || axes == (TC_AXIS_X | TC_AXIS_Z)) {
    return 'Y';
  }
  if (axes == TC_AXIS_Z || axes == (TC_AXIS_X | TC_AXIS_Y)) {
    return 'Z';
  }
  return 0;
}

// Builds pmtx, which projects a vector onto the free axes: imtx takes it into constraint space, d
// zeroes the locked components and mtx brings it back. It depends on both mtx and the axis bits,
// so it must be run again after either changes.
void trans_constraint_matrices(TransInfo *t)
{
  TransConstraint *con = &t->constraint;
  // A space that can't be inverted falls back to the identity, so imtx holds defined values.
  if (!QVI_m3_invert(con->imtx, con->mtx)) {
    QVI_m3_identity(con->imtx);
  }
  float d[3][3];
  QVI_m3_identity(d);
  for (int i = 0; i < 3; i++) {
    // With only X free d is diag(1, 0, 0), so in a global space (3, 4, 5) projects to (3, 0, 0).
    if (!(con->mode & constraint_axis_bits[i])) {
      QVI_v3_zero(d[i]);
    }
  }
  float tmp[3][3];
  QVI_m3_mul(tmp, con->mtx, d);
  QVI_m3_mul(con->pmtx, tmp, con->imtx);
}

void trans_constraint_start(TransInfo *t)
{
  t->constraint.mode |= TC_APPLY;
  // The first character of the text acts as its switch: a space shows the label, and the
  // terminator written by trans_constraint_stop hides it without losing the rest, so starting
  // again brings the label back.
  t->constraint.text[0] = ' ';
  // Typed input gets one field per free axis: a plane gives a highest index of 1, a single axis 0.
  // The mode's own limit still applies, and no free axis gives 0 rather than -1.
  int max = trans_constraint_dimension(t) - 1;
  if (max > t->value_index_max) {
    max = t->value_index_max;
  }
  t->numeric.index_max = short(max < 0 ? 0 : max);
}

void trans_constraint_stop(TransInfo *t)
{
  t->constraint.mode &= ~(TC_APPLY | TC_SELECT);
  t->constraint.text[0] = '\0';
  // Typed input gets back the full number of fields the mode allows.
  t->numeric.index_max = t->value_index_max;
}

// Typed numbers arrive packed from the first slot on and are moved here to the axes they belong
// to. With Y free, a typed 5 becomes (0, 5, 0), or (1, 5, 1) for modes with TF_NULL_ONE.
void trans_constraint_numeric_map(TransInfo *t, float vec[3])
{
  const int mode = t->constraint.mode;
  if (!(mode & TC_APPLY)) {
    return;
  }
  // The locked axes need the value that changes nothing: 1 for factors such as scale, 0 for
  // offsets.
  const float n = (t->flag & TF_NULL_ONE) ? 1.0f : 0.0f;
  const int axes = mode & (TC_AXIS_X | TC_AXIS_Y | TC_AXIS_Z);
  switch (axes) {
    case TC_AXIS_X:
      vec[1] = vec[2] = n;
      break;
    case TC_AXIS_Y:
      vec[1] = vec[0];
      vec[0] = vec[2] = n;
      break;
    case TC_AXIS_Z:
      vec[2] = vec[0];
      vec[0] = vec[1] = n;
      break;
    case TC_AXIS_X | TC_AXIS_Y:
      vec[2] = n;
      break;
    case TC_AXIS_Y | TC_AXIS_Z:
      // The last value moves first, since copying the other way round would overwrite the second
      // typed number. With Y and Z free, (2, 3, 0) becomes (0, 2, 3).
      vec[2] = vec[1];
      vec[1] = vec[0];
      vec[0] = n;
      break;
    case TC_AXIS_X | TC_AXIS_Z:
      vec[2] = vec[1];
      vec[1] = n;
      break;
    default:
      break;
  }
}

/* ---- The view helpers ---- */

void trans_view_vector(TransInfo *t, const float point[3], float vec[3])
{
  if (t->persp != 0) {
    // In perspective the direction differs from point to point. View space has the eye at its
    // origin, so doubling the point there puts it twice as far along the same ray, and the point
    // minus that one leads back to the eye.
    float p[3];
    QVI_m4_transform_point_to(p, t->viewmat, point);
    QVI_v3_scale(p, p, 2.0f);
    QVI_m4_transform_point(t->viewinv, p);
    QVI_v3_sub(vec, point, p);
  }
  else {
    // Without perspective the view rays are parallel, so the view's own Z axis serves for any
    // point.
    QVI_v3_copy(vec, t->viewinv[2]);
  }
  QVI_v3_normalize(vec);
}

float trans_view_pixel_size(ARegion *region, const float point[3])
{
  if (!region || !region->regiondata) {
    return 0.0f;
  }
  const RegionView3D *rv3d = static_cast<const RegionView3D *>(region->regiondata);
  const float(*m)[4] = rv3d->persmat;
  // This is the fourth component of the point after the perspective matrix, which makes the result
  // grow with depth in a perspective view.
  const float s = point[0] * m[0][3] + point[1] * m[1][3] + point[2] * m[2][3] + m[3][3];
  const float a = QVI_v3_length(rv3d->persinv[0]), b = QVI_v3_length(rv3d->persinv[1]);
  const int size = region->winx > region->winy ? region->winx : region->winy;
  if (size <= 0) {
    return 0.0f;
  }
  return s * 0.01f * (a > b ? a : b) * 1000.0f / float(size);
}

/* ---- Constraining the mouse vector ---- */

/* One axis a: the point of the axis line through the centre nearest the view ray through the
 * mouse, or a slide driven by vertical motion when the axis points at the viewer. */
static void constraint_axis_correction(TransInfo *t, const float axis[3], const float in[3],
                                       float out[3])
{
  float a[3];
  QVI_v3_copy(a, axis);
  // With a zero axis or no mouse motion out keeps the projected vector it came in with.
  if (QVI_v3_normalize(a) == 0.0f || QVI_v3_len_sq(in) == 0.0f) {
    return;
  }
  float view_z[3];
  QVI_v3_copy(view_z, t->viewinv[2]);
  QVI_v3_normalize(view_z);
  // The absolute value treats an axis pointing at the viewer and one pointing away alike, and the
  // clamp keeps rounding above 1 from turning acos into NaN.
  const float angle = std::acos(std::fmin(1.0f, std::fabs(QVI_v3_dot(a, view_z))));
  // Within 5 degrees of the view direction the axis is nearly a dot on screen, and a nearest point
  // would jump wildly. Vertical motion drives it instead.
  if (angle < float(M_PI) * 5.0f / 180.0f) {
    float view_y[3], proj[3];
    QVI_v3_copy(view_y, t->viewinv[1]);
    QVI_v3_project_onto(proj, in, view_y);
    float f = 2.0f * QVI_v3_dot(proj, view_y);
    // Squares f but keeps its sign, so small motions are fine and large ones fast. With a unit
    // view Y, moving up by 3 gives f = 6, then 36, and the element slides 36 units against the
    // axis; moving down by 3 slides it 36 units along it.
    f = f < 0.0f ? -f * f : f * f;
    QVI_v3_scale(out, a, -f);
    return;
  }
  const float *centre = t->constraint.center;
  float n[3], norm[3], v[3], p[3], m[3];
  trans_view_vector(t, centre, n);
  QVI_v3_cross(norm, n, a);
  QVI_v3_copy(v, in);
  // norm is perpendicular to both the axis and the view ray, so removing that part of the mouse
  // vector leaves only motion along the axis as seen on screen. Sideways motion then has no
  // effect.
  if (QVI_v3_len_sq(norm) > 0.0f) {
    float along[3];
    QVI_v3_project_onto(along, v, norm);
    QVI_v3_sub(v, v, along);
  }
  QVI_v3_add(p, centre, v);
  trans_view_vector(t, p, m);
  const float am = QVI_v3_dot(a, m);
  // The ray through the mouse runs almost parallel to the axis, so their nearest point is
  // practically at infinity. A huge finite distance with the right sign stands for it and avoids
  // dividing by nearly zero.
  if (1.0f - std::fabs(am) < 0.0002f) {
    QVI_v3_scale(out, a, am < 0.0f ? -1e9f : 1e9f);
    return;
  }
  /* Nearest point of centre + s a to the line p + u m. */
  float w0[3];
  QVI_v3_sub(w0, centre, p);
  const float aa = QVI_v3_dot(a, a), mm = QVI_v3_dot(m, m);
  const float d = QVI_v3_dot(a, w0), e = QVI_v3_dot(m, w0);
  // For two unit vectors this is 1 minus the squared cosine between them, which becomes 0 when
  // they are parallel.
  const float denom = aa * mm - am * am;
  const float s = denom != 0.0f ? (am * e - mm * d) / denom : 0.0f;
  QVI_v3_scale(out, a, s);
}

/* A plane: the projected vector moved along the view ray until it lies in the plane. */
static void constraint_plane_correction(TransInfo *t, const float in[3], float out[3])
{
  // The ray is taken at the point under the mouse rather than at the centre, because in
  // perspective the two differ.
  float p[3], n[3], d[3];
  QVI_v3_add(p, t->constraint.center, in);
  trans_view_vector(t, p, n);
  // out must hold the projected vector on entry; d is what the projection removed.
  QVI_v3_sub(d, out, in);
  const float dn = QVI_v3_dot(d, n);
  // The view ray lies nearly in the plane, or the mouse vector is already in it. The projected
  // vector is kept, since the division below would blow up.
  if (std::fabs(dn) <= 0.001f) {
    return;
  }
  // For a plane with Z locked, in = (1, 0, 1) and out = (1, 0, 0) give d = (0, 0, -1). With the
  // ray n = (0, 0.6, 0.8) the factor is 1 / -0.8 = -1.25 and the result (1, -0.75, 0), which is in
  // the plane and still under the mouse.
  QVI_v3_madd(out, in, n, QVI_v3_len_sq(d) / dn);
}

static bool constraint_corrections_apply(const TransInfo *t)
{
  // The view corrections follow the mouse ray, so they are left out while snapping has a target
  // element, and the plain projection is used.
  return !(snap_is_active(t) && t->snap_state.element != 0);
}

/* Into constraint space, increment snapping, typed numbers, given values, the printable
 * vector, and back. */
static void constraint_space_finish(TransInfo *t, float out[3], float pvec[3])
{
  TransConstraint *con = &t->constraint;
  // Snapping and typed numbers work on the components along the constraint's axes, so the vector
  // has to be in that space until the last line takes it back.
  QVI_m3_transform_v3(con->imtx, out);
  snap_increment(t, out);
  // Typed numbers come after increment snapping so that they are not rounded by it.
  if (numeric_input_active(&t->numeric)) {
    numeric_input_apply(&t->numeric, out);
    trans_constraint_numeric_map(t, out);
  }
  // Given values override both the mouse and typed numbers, unless snapping has fixed the result.
  // Locked axes get the neutral value.
  if ((t->flag & TF_AUTOVALUES) && !(t->snap_state.status & SNAP_STATUS_FIXED)) {
    const float n = (t->flag & TF_NULL_ONE) ? 1.0f : 0.0f;
    for (int i = 0; i < 3; i++) {
      out[i] = (con->mode & constraint_axis_bits[i]) ? t->given_values[i] : n;
    }
  }
  if (pvec) {
    // pvec gets the free components packed from the start: with X and Z free, (2, 0, 5) becomes
    // (2, 5, 0).
    int k = 0;
    for (int i = 0; i < 3; i++) {
      if (con->mode & constraint_axis_bits[i]) {
        pvec[k++] = out[i];
      }
    }
    for (; k < 3; k++) {
      pvec[k] = 0.0f;
    }
  }
  QVI_m3_transform_v3(con->mtx, out);
}

static int constraint_single_axis(const TransConstraint *con)
{
  // The lowest free axis wins. The result is meaningful when exactly one is set, as its caller
  // checks; with none it is 0.
  for (int i = 0; i < 3; i++) {
    if (con->mode & constraint_axis_bits[i]) {
      return i;
    }
  }
  return 0;
}

static void constraint_axis_vec(TransInfo *t, TransData *td, const float in[3],
                                float out[3], float pvec[3])
{
  TransConstraint *con = &t->constraint;
  QVI_v3_copy(out, in);
  /* Per element the run's vector is final already. */
  if (td || !(con->mode & TC_APPLY)) {
    return;
  }
  QVI_m3_transform_v3(con->pmtx, out);
  if (constraint_corrections_apply(t)) {
    // With all three axes free neither correction applies, since the projection already leaves the
    // vector as it was.
    const int dims = trans_constraint_dimension(t);
    if (dims == 2) {
      if (QVI_v3_len_sq(out) != 0.0f) {
        constraint_plane_correction(t, in, out);
      }
    }
    else if (dims == 1) {
      constraint_axis_correction(t, con->mtx[constraint_single_axis(con)], in, out);
    }
  }
  constraint_space_finish(t, out, pvec);
}

// Works in two stages. The call without an element turns the mouse vector into packed values in
// constraint space, and the later call for an element spreads those values along that element's
// own axes. One motion thus moves objects with different orientations each in its own direction.
static void constraint_object_vec(TransInfo *t, TransData *td, const float in[3], float out[3],
                                  float pvec[3])
{
  TransConstraint *con = &t->constraint;
  if (!(con->mode & TC_APPLY)) {
    QVI_v3_copy(out, in);
    return;
  }
  if (td) {
    float packed[3] = {0.0f, 0.0f, 0.0f};
    int k = 0;
    for (int i = 0; i < 3; i++) {
      // Unpacks in the same order as constraint_space_finish packs: with X and Z free, (2, 5, 0)
      // becomes (2, 0, 5) before the element's axes are applied.
      if (con->mode & constraint_axis_bits[i]) {
        packed[i] = in[k++];
      }
    }
    QVI_v3_copy(out, packed);
    QVI_m3_transform_v3(td->axes, out);
    return;
  }
  float printable[3] = {0.0f, 0.0f, 0.0f};
  QVI_v3_copy(out, in);
  QVI_m3_transform_v3(con->pmtx, out);
  if (constraint_corrections_apply(t) && QVI_v3_len_sq(out) != 0.0f) {
    constraint_plane_correction(t, in, out);
  }
  constraint_space_finish(t, out, printable);
  // The world vector is replaced by the packed one, because that is what the per-element call
  // expects as its input.
  QVI_v3_copy(out, printable);
  if (pvec) {
    QVI_v3_copy(pvec, printable);
  }
}

static void constraint_size_in_space(const TransConstraint *con, const float space[3][3],
                                     float smat[3][3])
{
  // Locked axes scale by 1. With only X free, factors (2, 2, 2) become (2, 1, 1).
  for (int i = 0; i < 3; i++) {
    if (!(con->mode & constraint_axis_bits[i])) {
      smat[i][i] = 1.0f;
    }
  }
  float inverse[3][3], tmp[3][3];
  // If the space can't be inverted the matrix keeps the reduced factors but they act along the
  // world axes.
  if (!QVI_m3_invert(inverse, space)) {
    return;
  }
  // Goes into the space, scales along its axes and comes back. tmp is needed because smat is both
  // read and written.
  QVI_m3_mul(tmp, smat, inverse);
  QVI_m3_mul(smat, space, tmp);
}

static void constraint_axis_size(TransInfo *t, TransData *td, float smat[3][3])
{
  // The shared space gives one matrix for the whole run, so a call for a single element leaves it
  // alone. constraint_object_size does the reverse, since the axes there belong to the element.
  if (td || !(t->constraint.mode & TC_APPLY)) {
    return;
  }
  constraint_size_in_space(&t->constraint, t->constraint.mtx, smat);
}

static void constraint_object_size(TransInfo *t, TransData *td, float smat[3][3])
{
  if (!td || !(t->constraint.mode & TC_APPLY)) {
    return;
  }
  constraint_size_in_space(&t->constraint, td->axes, smat);
}

/* The rotation axis: the constrained axis, or the one a plane locks. */
static void constraint_rotation_axis(TransInfo *t, const float space[3][3], float axis[3],
                                     float *angle)
{
  // With X and Y free the plane locks Z, so the rotation turns about Z, as it does with Z alone.
  // Row 0 also serves when no axis or all three are set.
  const int axes = t->constraint.mode & (TC_AXIS_X | TC_AXIS_Y | TC_AXIS_Z);
  int row = 0;
  if (axes == TC_AXIS_Y || axes == (TC_AXIS_X | TC_AXIS_Z)) {
    row = 1;
  }
  else if (axes == TC_AXIS_Z || axes == (TC_AXIS_X | TC_AXIS_Y)) {
    row = 2;
  }
  QVI_v3_copy(axis, space[row]);
  /* Dragging turns the same way on screen whichever way the axis points. */
  if (angle && !numeric_input_active(&t->numeric) && QVI_v3_dot(axis, t->viewinv[2]) > 0.0f) {
    *angle = -*angle;
  }
}

static void constraint_axis_rot(TransInfo *t, TransData *td, float axis[3], float *angle)
{
  if (td || !(t->constraint.mode & TC_APPLY)) {
    return;
  }
  constraint_rotation_axis(t, t->constraint.mtx, axis, angle);
}

static void constraint_object_rot(TransInfo *t, TransData *td, float axis[3], float *angle)
{
  if (!(t->constraint.mode & TC_APPLY)) {
    return;
  }
  // Without an element the first one stands in for the run, so there is still an axis to work
  // with. With no elements axis and angle stay unchanged.
  if (!td) {
    if (t->count == 0 || !t->elements) {
      return;
    }
    td = t->elements;
  }
  constraint_rotation_axis(t, td->axes, axis, angle);
}

// Sets the whole group of callbacks together, so none from an earlier per-object constraint
// remains. trans_constraint_set_local puts its own in place afterwards.
static void constraint_axis_ops_install(TransInfo *t)
{
  t->constraint.draw_op = nullptr;
  t->constraint.vec_op = constraint_axis_vec;
  t->constraint.size_op = constraint_axis_size;
  t->constraint.rot_op = constraint_axis_rot;
}

/* ---- Setting a constraint ---- */

static void constraint_text_set(TransConstraint *con, const char *text)
{
  // The first character is the switch that trans_constraint_start and trans_constraint_stop flip,
  // so the text itself begins at the second.
  con->text[0] = ' ';
  QVI_str_copy_bounded(con->text + 1, text, 49);
}

void trans_constraint_set(TransInfo *t, const float space[3][3], int mode, const char *text)
{
  TransConstraint *con = &t->constraint;
  constraint_text_set(con, text);
  QVI_m3_copy(con->mtx, space);
  // Replaces the mode as a whole, which also drops TC_SELECT and TC_USER from an earlier
  // constraint. It must come before the next two calls, which read the axis bits.
  con->mode = mode;
  trans_constraint_matrices(t);
  trans_constraint_start(t);
  constraint_axis_ops_install(t);
  t->redraw |= TREDRAW_HARD;
}

void trans_constraint_set_local(TransInfo *t, int mode, const char *text)
{
  if ((t->flag & TF_EDIT) && t->obedit) {
    float space[3][3];
    QVI_m3_from_m4(space, t->obedit->obmat);
    // The object's scale is taken out of the axes, so a distance along a constrained axis isn't
    // multiplied by it.
    QVI_m3_normalize_axes(space);
    trans_constraint_set(t, space, mode, text);
  }
  else if (t->count == 1 && t->elements) {
    trans_constraint_set(t, t->elements[0].axes, mode, text);
  }
  else if (t->count > 1 && t->elements) {
    // The first element's axes fill the shared matrices used for the run's own vector. The
    // callbacks must be replaced after this call, because it installs the shared-space ones.
    trans_constraint_set(t, t->elements[0].axes, mode, text);
    t->constraint.draw_op = trans_constraint_draw_objects;
    t->constraint.vec_op = constraint_object_vec;
    t->constraint.size_op = constraint_object_size;
    t->constraint.rot_op = constraint_object_rot;
  }
}

void trans_constraint_set_user(TransInfo *t, int orientation, int mode, const char *format)
{
  char text[64];
  switch (orientation) {
    case TRANS_ORIENT_GLOBAL: {
      float identity[3][3];
      QVI_m3_identity(identity);
      QVI_str_format_bounded(text, sizeof(text), format, "global");
      trans_constraint_set(t, identity, mode, text);
      break;
    }
    case TRANS_ORIENT_LOCAL:
      QVI_str_format_bounded(text, sizeof(text), format, "local");
      trans_constraint_set_local(t, mode, text);
      break;
    case TRANS_ORIENT_NORMAL:
      QVI_str_format_bounded(text, sizeof(text), format, "normal");
      trans_constraint_set(t, t->orient_matrix, mode, text);
      break;
    case TRANS_ORIENT_VIEW:
      QVI_str_format_bounded(text, sizeof(text), format, "view");
      trans_constraint_set(t, t->orient_matrix, mode, text);
      break;
    case TRANS_ORIENT_GIMBAL:
      QVI_str_format_bounded(text, sizeof(text), format, "gimbal");
      trans_constraint_set(t, t->orient_matrix, mode, text);
      break;
    default:
      QVI_str_format_bounded(text, sizeof(text), format, t->orient_name);
      trans_constraint_set(t, t->orient_matrix, mode, text);
      break;
  }
  // Added after the switch, since trans_constraint_set overwrites the mode and would clear it.
  t->constraint.mode |= TC_USER;
  t->constraint.orientation = short(orientation);
}

/* ---- Choosing the axis with the middle button ---- */

static void constraint_nearest_axis_2d(TransInfo *t)
{
  TransConstraint *con = &t->constraint;
  const int dx = t->mouse_pos[0] - con->start_mouse[0];
  const int dy = t->mouse_pos[1] - con->start_mouse[1];
  // Equal motion both ways, including none at all, picks X.
  if (std::abs(dx) >= std::abs(dy)) {
    con->mode |= TC_AXIS_X;
    QVI_str_copy_bounded(con->text, " along X axis", sizeof(con->text));
  }
  else {
    con->mode |= TC_AXIS_Y;
    QVI_str_copy_bounded(con->text, " along Y axis", sizeof(con->text));
  }
}

static void constraint_nearest_axis_3d(TransInfo *t)
{
  TransConstraint *con = &t->constraint;
  const float m[2] = {float(t->mouse_pos[0] - con->start_mouse[0]),
                      float(t->mouse_pos[1] - con->start_mouse[1])};
  const float *c = con->center;
  const float w = c[0] * t->persmat[0][3] + c[1] * t->persmat[1][3] +
                  c[2] * t->persmat[2][3] + t->persmat[3][3];
  const int width = t->region && t->region->winx > 0 ? t->region->winx : 1;
  // Length of the test step along each axis. It grows with the depth of the centre and shrinks
  // with the region's width, which keeps its size on screen roughly even at any zoom.
  const float z = QVI_v3_length(t->persinv[0]) * 2.0f / float(width) * w * 30.0f;

  float best = 0.0f;
  int best_axis = 0;
  for (int i = 0; i < 3; i++) {
    float end[3];
    QVI_v3_madd(end, c, con->mtx[i], z);
    int px[2] = {0, 0};
    trans_project_int(t, end, px);
    // Directions are measured from center_px, so the centre's screen position has to be up to date
    // before an axis is chosen.
    float dir[2] = {float(px[0] - t->center_px[0]), float(px[1] - t->center_px[1])};
    float score;
    // An axis pointing straight at the viewer has no direction on screen, and the huge score keeps
    // it from winning over one that does.
    if (QVI_v2_len_sq(dir) <= 1e-35f) {
      score = 1e10f;
    }
    else {
      QVI_v2_normalize(dir);
      const float along = QVI_v2_dot(m, dir);
      const float off[2] = {m[0] - dir[0] * along, m[1] - dir[1] * along};
      // The score is how far the mouse motion strays from the axis on screen. For motion (10, 2),
      // an axis drawn along (1, 0) scores 2 and one along (0, 1) scores 10, so the first wins.
      // Dragging either way along an axis counts the same.
      score = QVI_v2_length(off);
    }
    if (i == 0 || score < best) {
      best = score;
      best_axis = i;
    }
  }
  static const char *const along_text[3] = {" along %s X axis", " along %s Y axis",
                                            " along %s Z axis"};
  static const char *const locking_text[3] = {" locking %s X axis", " locking %s Y axis",
                                              " locking %s Z axis"};
  static const int plane_bits[3] = {TC_AXIS_Y | TC_AXIS_Z, TC_AXIS_X | TC_AXIS_Z,
                                    TC_AXIS_X | TC_AXIS_Y};
  // With the plane modifier the axis nearest the motion is the one locked and the other two stay
  // free.
  if (t->modifiers & TM_CONSTRAINT_PLANE) {
    con->mode |= plane_bits[best_axis];
    QVI_str_format_bounded(con->text, sizeof(con->text), locking_text[best_axis],
                           t->orient_name);
  }
  else {
    con->mode |= constraint_axis_bits[best_axis];
    QVI_str_format_bounded(con->text, sizeof(con->text), along_text[best_axis], t->orient_name);
  }
}

static void constraint_nearest_axis(TransInfo *t)
{
  // The helpers only add bits, so the previous choice must be cleared first or axes would pile up
  // as the mouse moves.
  t->constraint.mode &= ~(TC_AXIS_X | TC_AXIS_Y | TC_AXIS_Z);
  if (t->spacetype == SPACE_VIEW3D) {
    constraint_nearest_axis_3d(t);
  }
  else {
    constraint_nearest_axis_2d(t);
  }
}

void trans_constraint_select_init(TransInfo *t, const float space[3][3])
{
  TransConstraint *con = &t->constraint;
  // The matrix has to be in place before the nearest axis is sought, as its rows are the candidate
  // directions in the 3D view.
  QVI_m3_copy(con->mtx, space);
  con->mode = TC_APPLY | TC_SELECT;
  constraint_nearest_axis(t);
  trans_constraint_matrices(t);
  constraint_axis_ops_install(t);
}

void trans_constraint_select_update(TransInfo *t)
{
  // The axis is picked afresh from the current mouse position, so the projection and the number of
  // typed fields have to follow it.
  constraint_nearest_axis(t);
  trans_constraint_matrices(t);
  trans_constraint_start(t);
}

void trans_constraint_select_end(TransInfo *t)
{
  // Ends the choosing but keeps TC_APPLY. The axis is picked one last time from the final mouse
  // position and then stays.
  t->constraint.mode &= ~TC_SELECT;
  constraint_nearest_axis(t);
  trans_constraint_matrices(t);
  trans_constraint_start(t);
  t->redraw |= TREDRAW_HARD;
}

/* ---- Drawing ---- */

void trans_axis_line_draw(TransInfo *t, const float center[3], const float dir[3], char axis,
                          int light)
{
  if (t->spacetype != SPACE_VIEW3D || !t->view) {
    return;
  }
  const float far_clip = static_cast<const View3D *>(t->view)->far;
  unsigned char source[3] = {220, 220, 220}, col[3];
  if (!light) {
    UI_theme_color_get_bytes3(THC_GRID, source);
  }
  // The axis letter tints the base colour: a fixed light grey for a highlighted line, the theme's
  // grid colour for a plain one.
  UI_theme_axis_color_make(source, col, axis);
  glColor3ubv(col);
  float a[3], b[3];
  // The line runs one far clip distance both ways from the centre, provided dir has unit length.
  QVI_v3_madd(a, center, dir, -far_clip);
  QVI_v3_madd(b, center, dir, far_clip);
  glBegin(GL_LINES);
  glVertex3fv(a);
  glVertex3fv(b);
  glEnd();
}

void trans_constraint_draw_objects(TransInfo *t)
{
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    // Objects use their own origin in world space and other elements their centre.
    const float *origin = td->object ? td->object->obmat[3] : td->center;
    for (int a = 0; a < 3; a++) {
      if (t->constraint.mode & constraint_axis_bits[a]) {
        // Only the first element's lines are drawn light, which sets it apart as the one whose
        // axes the shared matrices come from.
        trans_axis_line_draw(t, origin, td->axes[a], char('X' + a), i == 0);
      }
    }
  }
}

void trans_constraint_draw(const bContext * /*C*/, TransInfo *t)
{
  TransConstraint *con = &t->constraint;
  if (t->spacetype != SPACE_VIEW3D && t->spacetype != SPACE_IMAGE) {
    return;
  }
  if (!(con->mode & TC_APPLY) || (t->flag & TF_NO_CONSTRAINT)) {
    return;
  }
  // A per-object constraint draws its own lines, and the shared axes below would not match the
  // objects' orientations.
  if (con->draw_op) {
    con->draw_op(t);
    return;
  }
  // While an axis is being chosen all three are drawn dimly with a dashed line from the centre to
  // the mouse. The chosen ones are then drawn light over them by the last loop.
  if (con->mode & TC_SELECT) {
    for (int a = 0; a < 3; a++) {
      trans_axis_line_draw(t, con->center, con->mtx[a], char('X' + a), 0);
    }
    float delta[3] = {0.0f, 0.0f, 0.0f}, end[3];
    trans_pixel_delta_to_vector(t, delta, t->mouse_pos[0] - con->start_mouse[0],
                                t->mouse_pos[1] - con->start_mouse[1]);
    QVI_v3_add(end, con->center, delta);
    // Depth testing is switched off so that geometry can't hide the dashed line, and is restored
    // only if it was on before.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glColor3ub(255, 255, 255);
    UI_gl_line_stipple_set(1);
    glBegin(GL_LINES);
    glVertex3fv(con->center);
    glVertex3fv(end);
    glEnd();
    UI_gl_line_stipple_set(0);
    if (depth) {
      glEnable(GL_DEPTH_TEST);
    }
  }
  for (int a = 0; a < 3; a++) {
    if (con->mode & constraint_axis_bits[a]) {
      trans_axis_line_draw(t, con->center, con->mtx[a], char('X' + a), 1);
    }
  }
}

void trans_prop_circle_draw(const bContext * /*C*/, TransInfo *t)
{
  if (!(t->flag & TF_PROP_EDIT)) {
    return;
  }
  float facing[4][4];
  QVI_m4_identity(facing);
  float centre[3];
  QVI_v3_copy(centre, t->center);
  if (t->spacetype == SPACE_VIEW3D) {
    // The first two rows of the inverse view matrix are the screen's right and up directions, so
    // the circle faces the viewer from any angle. The identity leaves it flat in the image editor.
    QVI_m4_copy(facing, t->viewinv);
    if ((t->flag & TF_EDIT) && t->obedit) {
      // The radius is applied in world space, so the centre must be brought there from the edited
      // object's space first.
      QVI_m4_transform_point(t->obedit->obmat, centre);
    }
  }
  else if (t->spacetype != SPACE_IMAGE) {
    return;
  }
  UI_theme_color_apply(THC_GRID);
  UI_gl_inverted_set(1);
  glPushMatrix();
  if (t->spacetype == SPACE_IMAGE) {
    float ax = 1.0f, ay = 1.0f;
    if (t->area && TRANS_service_hooks.image_uv_aspect) {
      TRANS_service_hooks.image_uv_aspect(static_cast<SpaceImage *>(t->area->spacedata.first),
                                          &ax, &ay);
    }
    // Centres in this editor carry the UV aspect, so the drawing is scaled back by it. A zero
    // aspect would divide by zero and is left out.
    if (ax != 0.0f && ay != 0.0f) {
      glScalef(1.0f / ax, 1.0f / ay, 1.0f);
    }
  }
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 32; i++) {
    // The 32 points stop one step short of the full turn, and the line loop closes the gap.
    const float a = float(i) * 2.0f * float(M_PI) / 32.0f;
    const float ca = std::cos(a) * t->prop_radius, sa = std::sin(a) * t->prop_radius;
    glVertex3f(centre[0] + ca * facing[0][0] + sa * facing[1][0],
               centre[1] + ca * facing[0][1] + sa * facing[1][1],
               centre[2] + ca * facing[0][2] + sa * facing[1][2]);
  }
  glEnd();
  glPopMatrix();
  UI_gl_inverted_set(0);
}
