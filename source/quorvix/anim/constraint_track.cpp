/* Constraint types that turn, stretch, parent or drive the owner: Track To, Locked Track,
 * Damped Track, Stretch To, Child Of and Action. */

#include "anim_intern.h"
#include "constraint_intern.h"

#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_effect.h"

#include "QKE_object.h"
#include "QKE_object_transform.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"

#include "action_types.h"
#include "constraint_settings_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Computes the owner's new matrix for six constraint types, each published as a
// ConstraintTypeRecord that ties defaults, target handling and a solve callback together. A solve
// reads the first target's matrix, which the record's compute_target_matrix callback supplies, and
// rewrites cob->work_matrix in place. Matrices keep their axes in rows 0 to 2 and the location in
// row 3. The three track types and Stretch To replace only the axis rows, while Child Of and
// Action multiply whole matrices. Without a target, a solve leaves the owner as it was.
static void mat3_identity(float m[3][3])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      m[i][j] = i == j ? 1.0f : 0.0f;
    }
  }
}

/* dst = a.b in the row-vector sense (a applied first). */
static void mat3_product(float dst[3][3], const float a[3][3], const float b[3][3])
{
  // Gathered in r first because callers pass the same array as dst and a, and writing straight to
  // dst would overwrite values still to be read.
  float r[3][3];
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
  std::memcpy(dst, r, sizeof(r));
}

// Vectors shorter than about 3e-18 (squared length 1e-35) become exact zeros, so a direction that
// cannot be determined stays zero in later cross products.
static void normalize_or_zero(float v[3])
{
  if (QVI_v3_len_sq(v) > 1e-35f) {
    QVI_v3_normalize(v);
  }
  else {
    QVI_v3_zero(v);
  }
}

/* ---- Track To ---- */

static void constraint_axes_from_track_vector(const float vec[3], const float up_ref[3],
                                              int track, int up, int flags, float out[3][3])
{
  float n[3];
  QVI_v3_copy(n, vec);
  if (QVI_v3_len_sq(n) > 1e-35f) {
    QVI_v3_normalize(n);
  }
  else {
    n[0] = n[1] = 0.0f;
    n[2] = 1.0f;
  }
  // vec runs from target to owner. Tracks 0 to 2 aim a positive axis at the target, so n is
  // flipped; tracks 3 to 5 aim a negative one, so the row keeps pointing away. Track 4 gives row 1
  // with n unflipped.
  if (track < 3) {
    QVI_v3_negate(n, n);
  }
  else {
    track -= 3;
  }
  float u[3] = {0.0f, 0.0f, 1.0f};
  // Bit 0x1 takes the up direction from up_ref, which trackto_solve fills with the target's Z row;
  // otherwise world Z is used.
  if (flags & 0x1) {
    QVI_v3_copy(u, up_ref);
  }
  float p[3];
  // Removes the part of u along n, leaving an up direction at right angles to the track. If u is
  // parallel to n nothing is left, and world Y stands in.
  QVI_v3_madd(p, u, n, -QVI_v3_dot(u, n));
  if (QVI_v3_len_sq(p) > 1e-35f) {
    QVI_v3_normalize(p);
  }
  else {
    p[0] = p[2] = 0.0f;
    p[1] = 1.0f;
  }
  float r[3];
  QVI_v3_cross(r, p, n);
  normalize_or_zero(r);

  mat3_identity(out);
  // Settings that name one row twice or a row out of range keep the identity, and never reach the
  // indexing below.
  if (track == up || track < 0 || track > 2 || up < 0 || up > 2) {
    return;
  }
  // Row numbers add up to 3, which gives the remaining row. The sign keeps the axes right-handed:
  // with track 1 and up 2, Z cross Y is -X, difference is -1, and the sign of -1 turns row 0 back
  // to +X.
  const int third = 3 - track - up;
  const int difference = track - up;
  const float sign = (difference == 1 || difference == -2) ? 1.0f : -1.0f;
  QVI_v3_copy(out[track], n);
  QVI_v3_copy(out[up], p);
  QVI_v3_copy(out[third], r);
  QVI_v3_scale(out[third], out[third], sign);
}

static void trackto_init(void *settings)
{
  // reserved1 is read as the track and reserved2 as the up row, so positive Y aims at the target
  // with Z up.
  auto *data = static_cast<bTrackToConstraint *>(settings);
  data->reserved1 = 1;
  data->reserved2 = 2;
}

static void trackto_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bTrackToConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  float (*m)[4] = cob->work_matrix;
  float size[3], vec[3], axes[3][3];
  // Lengths must be read before the rows are overwritten, as they are put back on the new unit
  // axes. The owner's previous rotation is dropped.
  QVI_m4_axis_lengths(size, m);
  QVI_v3_sub(vec, m[3], ct->matrix[3]);
  constraint_axes_from_track_vector(vec, ct->matrix[2], data->reserved1, data->reserved2,
                                    data->flags, axes);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      m[i][j] = axes[i][j] * size[i];
    }
  }
}

const ConstraintTypeRecord constraint_type_trackto = {
    .type = CONSTRAINT_TYPE_TRACKTO,
    .settings_size = sizeof(bTrackToConstraint),
    .ui_name = "TrackTo",
    .struct_name = "bTrackToConstraint",
    .walk_ids = constraint_single_target_walk<bTrackToConstraint>,
    .init_settings = trackto_init,
    .collect_targets = constraint_single_target_collect<bTrackToConstraint>,
    .return_targets = constraint_single_target_return<bTrackToConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = trackto_solve,
};

/* ---- Locked Track ---- */

static void locktrack_init(void *settings)
{
  auto *data = static_cast<bLockTrackConstraint *>(settings);
  // Positive Y turns about a fixed Z. The two must name different rows, or locktrack_solve skips
  // the tracking step.
  data->trackflag = 1;
  data->lockflag = 2;
}

static void locktrack_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bLockTrackConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  float (*m)[4] = cob->work_matrix;
  const int lock = data->lockflag;
  const int track = data->trackflag;
  float axes[3][3];
  mat3_identity(axes);
  if (lock >= 0 && lock <= 2 && track >= 0 && track <= 5 && track % 3 != lock) {
    const int row = track % 3;
    float locked[3], vec[3];
    QVI_v3_copy(locked, m[lock]);
    normalize_or_zero(locked);
    QVI_v3_sub(vec, ct->matrix[3], m[3]);
    // The owner may turn only about the locked axis, so the direction to the target is projected
    // onto the plane perpendicular to it. A target lying on that axis leaves no direction here.
    QVI_v3_madd(axes[row], vec, locked, -QVI_v3_dot(vec, locked));
    normalize_or_zero(axes[row]);
    if (track > 2) {
      QVI_v3_negate(axes[row], axes[row]);
    }
    QVI_v3_copy(axes[lock], locked);
    // Crossing the other two rows in cyclic order keeps the set right-handed: lock 2 and track 1
    // give third 0, and Y cross Z is X.
    const int third = 3 - row - lock;
    QVI_v3_cross(axes[third], axes[(third + 1) % 3], axes[(third + 2) % 3]);
  }
  // normalised is the owner's orientation without scale, so its inverse followed by axes is the
  // turn from the old orientation to the new. Applied to the unnormalised rows below, it keeps
  // their scale.
  float normalised[3][3], inverse[3][3], change[3][3];
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(normalised[i], m[i]);
    normalize_or_zero(normalised[i]);
  }
  if (!QVI_m3_invert(inverse, normalised)) {
    mat3_identity(change);
  }
  else {
    mat3_product(change, inverse, axes);
    const float det = change[0][0] * (change[1][1] * change[2][2] - change[1][2] * change[2][1]) -
                      change[0][1] * (change[1][0] * change[2][2] - change[1][2] * change[2][0]) +
                      change[0][2] * (change[1][0] * change[2][1] - change[1][1] * change[2][0]);
    // A zero determinant means the wanted axes collapsed, and applying change would flatten the
    // owner; identity leaves it unturned.
    if (det == 0.0f) {
      mat3_identity(change);
    }
  }
  float owner[3][3];
  QVI_m3_from_m4(owner, m);
  mat3_product(owner, owner, change);
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(m[i], owner[i]);
  }
}

const ConstraintTypeRecord constraint_type_locktrack = {
    .type = CONSTRAINT_TYPE_LOCKTRACK,
    .settings_size = sizeof(bLockTrackConstraint),
    .ui_name = "Locked Track",
    .struct_name = "bLockTrackConstraint",
    .walk_ids = constraint_single_target_walk<bLockTrackConstraint>,
    .init_settings = locktrack_init,
    .collect_targets = constraint_single_target_collect<bLockTrackConstraint>,
    .return_targets = constraint_single_target_return<bLockTrackConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = locktrack_solve,
};

/* ---- Damped Track ---- */

static void damptrack_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bDampTrackConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data || data->trackflag < 0 || data->trackflag > 5) {
    return;
  }
  // Indexed by trackflag, positive axes at 0 to 2 and negative ones at 3 to 5, hence the range
  // check before the lookup.
  static const float track_axes[6][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},
                                         {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  float (*m)[4] = cob->work_matrix;
  const float *axis_entry = track_axes[data->trackflag];
  float owner_axis[3], to_target[3];
  for (int j = 0; j < 3; j++) {
    owner_axis[j] = axis_entry[0] * m[0][j] + axis_entry[1] * m[1][j] + axis_entry[2] * m[2][j];
  }
  if (QVI_v3_len_sq(owner_axis) > 1e-35f) {
    QVI_v3_normalize(owner_axis);
  }
  else {
    QVI_v3_copy(owner_axis, axis_entry);
  }
  QVI_v3_sub(to_target, ct->matrix[3], m[3]);
  if (QVI_v3_len_sq(to_target) > 1e-35f) {
    QVI_v3_normalize(to_target);
  }
  else {
    // An owner on its target has nothing to aim at, so its current direction is reused and no turn
    // results.
    QVI_v3_copy(to_target, owner_axis);
  }
  float axis[3];
  // Turning about the common perpendicular by the angle between the directions is the shortest way
  // round, so no extra roll about the tracked axis is added.
  QVI_v3_cross(axis, owner_axis, to_target);
  const float cosine = QVI_v3_dot(owner_axis, to_target);
  // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos returns
  // NaN, so both ends are answered directly.
  const float angle = cosine <= -1.0f ? float(M_PI) : (cosine >= 1.0f ? 0.0f : std::acos(cosine));
  float rotation[3][3];
  if (QVI_v3_len_sq(axis) > 1e-35f) {
    QVI_axis_angle_to_m3(rotation, axis, angle);
  }
  else {
    mat3_identity(rotation);
  }
  float owner[3][3];
  QVI_m3_from_m4(owner, m);
  mat3_product(owner, owner, rotation);
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(m[i], owner[i]);
  }
}

const ConstraintTypeRecord constraint_type_damptrack = {
    .type = CONSTRAINT_TYPE_DAMPTRACK,
    .settings_size = sizeof(bDampTrackConstraint),
    .ui_name = "Damped Track",
    .struct_name = "bDampTrackConstraint",
    .walk_ids = constraint_single_target_walk<bDampTrackConstraint>,
    .init_settings = [](void *settings) {
      static_cast<bDampTrackConstraint *>(settings)->trackflag = 1;
    },
    .collect_targets = constraint_single_target_collect<bDampTrackConstraint>,
    .return_targets = constraint_single_target_return<bDampTrackConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = damptrack_solve,
};

/* ---- Stretch To ---- */

static void stretchto_init(void *settings)
{
  // orglength is not set here: stretchto_solve fills it in when it finds 0.
  static_cast<bStretchToConstraint *>(settings)->bulge = 1.0f;
}

static void stretchto_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  auto *data = static_cast<bStretchToConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  float (*m)[4] = cob->work_matrix;
  float size[3], xx[3], zz[3], d[3];
  QVI_m4_axis_lengths(size, m);
  QVI_v3_copy(xx, m[0]);
  QVI_v3_copy(zz, m[2]);
  normalize_or_zero(xx);
  normalize_or_zero(zz);
  QVI_v3_sub(d, m[3], ct->matrix[3]);
  // Dividing by the axis lengths makes dist relative to the owner's scale: a target 6 away from an
  // owner scaled by 2 gives 3.
  for (int i = 0; i < 3; i++) {
    d[i] = size[i] != 0.0f ? d[i] / size[i] : 0.0f;
  }
  const float dist = QVI_v3_len_sq(d) > 1e-35f ? QVI_v3_length(d) : 0.0f;
  // A rest length of 0 takes the current distance as rest. It is written back to the settings, so
  // later solves measure against it until it is set to 0 again.
  if (data->orglength == 0.0f) {
    data->orglength = dist;
  }
  if (data->bulge == 0.0f) {
    data->bulge = 1.0f;
  }
  const float rest = data->orglength;
  /* An owner on its target, or a rest length of 0, gives no direction and no ratio. */
  if (dist == 0.0f || rest == 0.0f || (data->plane != 0 && data->plane != 2)) {
    return;
  }
  const float bulge = data->bulge;
  float sx, sz;
  // The side axes shrink as the length grows. With bulge 1, rest 1 and dist 4, mode 0 gives sx =
  // sz = 0.5, and 0.5 * 0.5 * 4 keeps the volume at 1. Modes 1 and 2 put the whole change on X or
  // Z (0.25 * 4 = 1); mode 3 changes neither.
  switch (data->volmode) {
  case 0:
    sx = sz = 1.0f - std::sqrt(bulge) + std::sqrt(bulge * rest / dist);
    break;
  case 1:
    sx = (rest / dist - 1.0f) * bulge + 1.0f;
    sz = 1.0f;
    break;
  case 2:
    sx = 1.0f;
    sz = (rest / dist - 1.0f) * bulge + 1.0f;
    break;
  case 3:
    sx = sz = 1.0f;
    break;
  default:
    return;
  }
  float scaled[3][3] = {{sx * size[0], 0, 0}, {0, dist / rest * size[1], 0}, {0, 0, sz * size[2]}};
  float vec[3], axes[3][3], other[3];
  // The direction is taken again from the undivided positions, because d is skewed when the
  // owner's scale is uneven.
  QVI_v3_sub(vec, m[3], ct->matrix[3]);
  normalize_or_zero(vec);
  QVI_v3_copy(axes[1], vec);
  QVI_v3_negate(axes[1], axes[1]);
  // plane picks the owner axis the new frame stays closest to, X for 0 and Z for 2. Two cross
  // products rebuild it at right angles to the stretch, which preserves the owner's roll as far as
  // the new Y allows.
  if (data->plane == 0) {
    QVI_v3_cross(other, vec, xx);
    normalize_or_zero(other);
    QVI_v3_copy(axes[2], other);
    QVI_v3_cross(axes[0], other, vec);
    normalize_or_zero(axes[0]);
  }
  else {
    QVI_v3_cross(other, vec, zz);
    normalize_or_zero(other);
    QVI_v3_copy(axes[0], other);
    QVI_v3_negate(axes[0], axes[0]);
    QVI_v3_cross(axes[2], other, vec);
    normalize_or_zero(axes[2]);
  }
  // scaled goes first, so the sizes act along the local axes before those are turned to their new
  // directions.
  mat3_product(scaled, scaled, axes);
  for (int i = 0; i < 3; i++) {
    QVI_v3_copy(m[i], scaled[i]);
  }
}

const ConstraintTypeRecord constraint_type_stretchto = {
    .type = CONSTRAINT_TYPE_STRETCHTO,
    .settings_size = sizeof(bStretchToConstraint),
    .ui_name = "Stretch To",
    .struct_name = "bStretchToConstraint",
    .walk_ids = constraint_single_target_walk<bStretchToConstraint>,
    .init_settings = stretchto_init,
    .collect_targets = constraint_single_target_collect<bStretchToConstraint>,
    .return_targets = constraint_single_target_return<bStretchToConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = stretchto_solve,
};

/* ---- Child Of ---- */

static void childof_init(void *settings)
{
  auto *data = static_cast<bChildOfConstraint *>(settings);
  // All nine channel bits are on: location from 0x1, rotation from 0x8 and size from 0x40, X to Z
  // in each group. An identity invmat adds no offset.
  data->flag = 0x1ff;
  QVI_m4_identity(data->invmat);
}

static void childof_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bChildOfConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  float loc[3], eul[3], size[3], iloc[3], ieul[3], isize[3];
  QVI_v3_copy(loc, ct->matrix[3]);
  QVI_m4_to_euler_order(eul, ct->rotOrder, ct->matrix);
  QVI_m4_axis_lengths(size, ct->matrix);
  QVI_v3_copy(iloc, data->invmat[3]);
  QVI_m4_to_euler_order(ieul, cob->rotation_order, data->invmat);
  QVI_m4_axis_lengths(isize, data->invmat);
  for (int axis = 0; axis < 3; axis++) {
    // A disabled channel is neutralised in both the target and the stored inverse, since clearing
    // one side would leave the other's offset. Neutral is 0 for location and rotation but 1 for
    // size, where 0 would collapse the owner.
    if (!(data->flag & (0x1 << axis))) {
      loc[axis] = iloc[axis] = 0.0f;
    }
    if (!(data->flag & (0x8 << axis))) {
      eul[axis] = ieul[axis] = 0.0f;
    }
    if (!(data->flag & (0x40 << axis))) {
      size[axis] = isize[axis] = 1.0f;
    }
  }
  float parent[4][4], inverse[4][4];
  // Each matrix is rebuilt with the rotation order it was split by; another order would turn the
  // same angles into a different rotation.
  QVI_m4_from_loc_euler_order_size(parent, loc, eul, size, ct->rotOrder);
  QVI_m4_from_loc_euler_order_size(inverse, iloc, ieul, isize, cob->rotation_order);
  QVI_m4_mul(cob->work_matrix, cob->work_matrix, inverse);
  QVI_m4_mul(cob->work_matrix, cob->work_matrix, parent);
}

const ConstraintTypeRecord constraint_type_childof = {
    .type = CONSTRAINT_TYPE_CHILDOF,
    .settings_size = sizeof(bChildOfConstraint),
    .ui_name = "ChildOf",
    .struct_name = "bChildOfConstraint",
    .walk_ids = constraint_single_target_walk<bChildOfConstraint>,
    .init_settings = childof_init,
    .collect_targets = constraint_single_target_collect<bChildOfConstraint>,
    .return_targets = constraint_single_target_return<bChildOfConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = childof_solve,
};

/* ---- Action ---- */

static void action_remap_new_ids(bConstraint *con)
{
  auto *data = static_cast<bActionConstraint *>(con->data);
  if (data && data->act && data->act->id.newid) {
    data->act = reinterpret_cast<bAction *>(data->act->id.newid);
  }
}

static void action_walk_ids(bConstraint *con, QKE_ConstraintIDFn fn, void *user_data)
{
  if (auto *data = static_cast<bActionConstraint *>(con->data)) {
    // The address of each pointer is passed, so fn can replace the pointer inside the settings.
    fn(con, reinterpret_cast<ID **>(&data->tar), ID_OB, user_data);
    fn(con, reinterpret_cast<ID **>(&data->act), ID_AC, user_data);
  }
}

/* The channel value of the target matrix the action's frame is chosen by. */
static float action_channel_value(const bActionConstraint *data, const float mat[4][4])
{
  // type holds both group and axis: below 10 rotation, 10 to 19 size, 20 and up location, so 11
  // reads the Y size. Rotation comes back in degrees, so min and max are in degrees too.
  if (data->type < 10) {
    float eul[3];
    QVI_m4_to_euler(eul, mat);
    return eul[std::clamp(int(data->type), 0, 2)] * 57.29578f;
  }
  if (data->type < 20) {
    float size[3];
    QVI_m4_axis_lengths(size, mat);
    return size[std::clamp(data->type - 10, 0, 2)];
  }
  return mat[3][std::clamp(data->type - 20, 0, 2)];
}

/* Reading a curve's path makes the settings that are made when first read (force field and
 * collision, a game soft body) on the work object; they go with it. */
static void action_workob_free(Object *workob)
{
  QKE_partdeflect_free(workob->pd);
  if (workob->bsoft) {
    MEM_free_block(workob->bsoft);
  }
  MEM_free_block(workob);
}

static void action_target_matrix(bConstraint *con, bConstraintOb *cob, bConstraintTarget *ct,
                                 float /*time*/)
{
  const auto *data = static_cast<const bActionConstraint *>(con->data);
  // Set first so that the early returns below hand action_solve an identity, which leaves the
  // owner unchanged.
  QVI_m4_identity(ct->matrix);
  if (!ct->tar || !data) {
    return;
  }
  float tmat[4][4];
  // The standard matrix goes into a copy because it only selects the frame; ct->matrix has to end
  // up with the action's pose.
  bConstraintTarget probe = *ct;
  constraint_standard_target_matrix(con, cob, &probe, 0.0f);
  QVI_m4_copy(tmat, probe.matrix);

  const float range = data->max - data->min;
  // Maps the channel from min..max to start..end. With min 0, max 90, start 1 and end 11, a value
  // of 45 gives s = 0.5 and frame 6. Values outside the range hold the nearest end, and an empty
  // range gives the start frame.
  float s = range != 0.0f ? (action_channel_value(data, tmat) - data->min) / range : 0.0f;
  s = std::clamp(s, 0.0f, 1.0f);
  const float frame = s * float(data->end - data->start) + float(data->start);

  if (anim_debug()) {
    std::printf("do Action Constraint %s - Ob %s Pchan %s \n", con->name,
                cob->owner_object ? ANIM_ID_NAME(&cob->owner_object->id) : "(null)",
                cob->owner_channel ? cob->owner_channel->name : "(null)");
  }

  // The action is evaluated on a scratch object, and for bones a scratch pose, so the owner's own
  // channels are not used as the output.
  Object *workob = MEM_calloc_struct<Object>("Action constraint work object");
  if (!workob) {
    return;
  }
  if (cob->owner_kind == CONSTRAINT_OBTYPE_BONE && cob->owner_channel) {
    bPose *pose = MEM_calloc_struct<bPose>("pose");
    bPoseChannel *tchan = pose ? QKE_pose_channel_verify(pose, cob->owner_channel->name) : nullptr;
    if (tchan) {
      tchan->rotmode = cob->owner_channel->rotmode;
      QKE_action_eval_on_workobject(cob->owner_object, workob, pose, data->act,
                                    cob->owner_channel->name, frame);
      // The matrix must be read before the pose is destroyed, as tchan belongs to that pose.
      QKE_pose_channel_local_matrix(tchan, ct->matrix);
    }
    QKE_pose_destroy(pose);
  }
  else if (cob->owner_kind == CONSTRAINT_OBTYPE_OBJECT) {
    QKE_action_eval_on_workobject(cob->owner_object, workob, nullptr, data->act, nullptr, frame);
    QKE_object_local_matrix4(workob, ct->matrix);
  }
  else {
    std::printf("Error: unknown owner type for Action Constraint\n");
  }
  action_workob_free(workob);
}

static void action_solve(bConstraint * /*con*/, bConstraintOb *cob, ListBase *targets)
{
  if (const bConstraintTarget *ct = constraint_first_target(targets)) {
    // The action's matrix is the first operand here, whereas Child Of puts the work matrix first.
    // Matrix products do not commute, so swapping them changes the result.
    QVI_m4_mul(cob->work_matrix, ct->matrix, cob->work_matrix);
  }
}

// Unlike the other records here, this one has its own ID walk, because the settings also point to
// an action, and its own target matrix, which holds the evaluated pose.
const ConstraintTypeRecord constraint_type_action = {
    .type = CONSTRAINT_TYPE_ACTION,
    .settings_size = sizeof(bActionConstraint),
    .ui_name = "Action",
    .struct_name = "bActionConstraint",
    .remap_new_ids = action_remap_new_ids,
    .walk_ids = action_walk_ids,
    .init_settings = [](void *settings) { static_cast<bActionConstraint *>(settings)->type = 20; },
    .collect_targets = constraint_single_target_collect<bActionConstraint>,
    .return_targets = constraint_single_target_return<bActionConstraint>,
    .compute_target_matrix = action_target_matrix,
    .solve = action_solve,
};
