/* Constraint types that copy, limit or map the owner's transform: Copy Location, Rotation,
 * Scale and Transforms, Maintain Volume, the three Limit types, Limit Distance, Floor and
 * Transform. */

#include "anim_intern.h"
#include "constraint_intern.h"

#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"

#include "QKE_ik_taskspace.h"
#include "constraint_settings_types.h"

#include <cmath>

// Each constraint here is a solve callback plus a ConstraintTypeRecord that publishes it with its
// settings size, names and optional hooks. A solve callback edits cob->work_matrix in place,
// treating rows 0 to 2 as the axis vectors and row 3 as the location. The target-based ones read
// the first target's matrix without computing it, so it has to be filled before solve runs, and
// they leave the owner untouched when no target is found. distlimit_solve and minmax_solve also
// write to their own settings, so their result can depend on earlier solves.
constexpr int COPY_X = 0x1;
// Shifted left by the axis index this gives 0x10, 0x20 and 0x40, just as COPY_X gives 0x1, 0x2 and
// 0x4, so one loop over the axes can test both sets.
constexpr int COPY_INVERT_X = 0x10;
constexpr int COPY_OFFSET = 0x80;
// Lies between the axis bits and the invert bits, so it must not be mixed up with COPY_OFFSET;
// sizelike_solve tests this one.
constexpr int COPY_SCALE_OFFSET = 0x8;

// Turns on all three axes without inversion or offset. Three records share this function though
// their settings structs differ: the write goes through bLocateLikeConstraint, so flag has to keep
// the same type and position in bRotateLikeConstraint and bSizeLikeConstraint.
static void copy_like_init(void *settings)
{
  static_cast<bLocateLikeConstraint *>(settings)->flag = COPY_X | 0x2 | 0x4;
}

/* ---- Copy Location ---- */

static void loclike_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bLocateLikeConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  // Takes the owner's location before the loop overwrites row 3. It stays zero when offset is off,
  // so the sum below needs no extra branch.
  float offset[3] = {0, 0, 0};
  if (data->flag & COPY_OFFSET) {
    QVI_v3_copy(offset, cob->work_matrix[3]);
  }
  for (int axis = 0; axis < 3; axis++) {
    if (data->flag & (COPY_X << axis)) {
      // Inversion flips only the target's part, and the offset is added afterwards: target 2 and
      // owner 5 with both options on give -2 + 5 = 3. An axis whose bit is clear keeps the owner's
      // value.
      const float value = ct->matrix[3][axis];
      cob->work_matrix[3][axis] =
          ((data->flag & (COPY_INVERT_X << axis)) ? -value : value) + offset[axis];
    }
  }
}

const ConstraintTypeRecord constraint_type_loclike = {
    .type = CONSTRAINT_TYPE_LOCLIKE,
    .settings_size = sizeof(bLocateLikeConstraint),
    .ui_name = "Copy Location",
    .struct_name = "bLocateLikeConstraint",
    .walk_ids = constraint_single_target_walk<bLocateLikeConstraint>,
    .init_settings = copy_like_init,
    .collect_targets = constraint_single_target_collect<bLocateLikeConstraint>,
    .return_targets = constraint_single_target_return<bLocateLikeConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = loclike_solve,
};

/* ---- Copy Rotation ---- */

static void rotlike_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bRotateLikeConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  // Both matrices are split in the owner's rotation order, because angles from the two can only be
  // mixed axis by axis when they share one order.
  const short order = cob->rotation_order;
  float loc[3], size[3], eul[3], obeul[3];
  // Location and axis lengths are saved because the rebuild at the end replaces the whole matrix,
  // while only the rotation should change.
  QVI_v3_copy(loc, cob->work_matrix[3]);
  QVI_m4_axis_lengths(size, cob->work_matrix);
  QVI_m4_to_euler_order(eul, order, ct->matrix);
  QVI_m4_to_euler_order(obeul, order, cob->work_matrix);
  for (int axis = 0; axis < 3; axis++) {
    if (data->flag & (COPY_X << axis)) {
      // The offset goes in before the inversion, so inverting negates the combined angle and not
      // just the target's. The whole eul triple is passed in, so later axes start from what
      // earlier passes left there.
      if (data->flag & COPY_OFFSET) {
        QVI_euler_order_rotate(eul, order, char('X' + axis), obeul[axis]);
      }
      if (data->flag & (COPY_INVERT_X << axis)) {
        eul[axis] = -eul[axis];
      }
    }
    else {
      // An axis that is not copied takes the owner's angle, since eul started out filled from the
      // target.
      eul[axis] = obeul[axis];
    }
  }
  QVI_euler_make_compatible(eul, obeul);
  QVI_m4_from_loc_euler_order_size(cob->work_matrix, loc, eul, size, order);
}

const ConstraintTypeRecord constraint_type_rotlike = {
    .type = CONSTRAINT_TYPE_ROTLIKE,
    .settings_size = sizeof(bRotateLikeConstraint),
    .ui_name = "Copy Rotation",
    .struct_name = "bRotateLikeConstraint",
    .walk_ids = constraint_single_target_walk<bRotateLikeConstraint>,
    .init_settings = copy_like_init,
    .collect_targets = constraint_single_target_collect<bRotateLikeConstraint>,
    .return_targets = constraint_single_target_return<bRotateLikeConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = rotlike_solve,
};

/* ---- Copy Scale ---- */

static void sizelike_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bSizeLikeConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  float size[3], obsize[3];
  QVI_m4_axis_lengths(size, ct->matrix);
  QVI_m4_axis_lengths(obsize, cob->work_matrix);
  for (int axis = 0; axis < 3; axis++) {
    // A zero-length axis has no direction to stretch and would divide by zero, so it is left
    // alone.
    if ((data->flag & (COPY_X << axis)) && obsize[axis] != 0.0f) {
      // Scaling the row by wanted length over current length keeps its direction. With owner 1.5
      // and target 2, a plain copy gives 2 / 1.5, hence length 2; with offset the wanted length is
      // 1.5 - 1 + 2 = 2.5, so a target scale of 1 changes nothing.
      const float factor = (data->flag & COPY_SCALE_OFFSET)
                               ? (obsize[axis] - 1.0f + size[axis]) / obsize[axis]
                               : size[axis] / obsize[axis];
      QVI_v3_scale(cob->work_matrix[axis], cob->work_matrix[axis], factor);
    }
  }
}

const ConstraintTypeRecord constraint_type_sizelike = {
    .type = CONSTRAINT_TYPE_SIZELIKE,
    .settings_size = sizeof(bSizeLikeConstraint),
    .ui_name = "Copy Scale",
    .struct_name = "bSizeLikeConstraint",
    .walk_ids = constraint_single_target_walk<bSizeLikeConstraint>,
    .init_settings = copy_like_init,
    .collect_targets = constraint_single_target_collect<bSizeLikeConstraint>,
    .return_targets = constraint_single_target_return<bSizeLikeConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = sizelike_solve,
};

/* ---- Copy Transforms ---- */

static void translike_solve(bConstraint * /*con*/, bConstraintOb *cob, ListBase *targets)
{
  // There are no axis flags here: all four rows are replaced, so nothing of the owner's earlier
  // transform survives, and any shear in the target comes along.
  if (const bConstraintTarget *ct = constraint_first_target(targets)) {
    QVI_m4_copy(cob->work_matrix, ct->matrix);
  }
}

const ConstraintTypeRecord constraint_type_translike = {
    .type = CONSTRAINT_TYPE_TRANSLIKE,
    .settings_size = sizeof(bTransLikeConstraint),
    .ui_name = "Copy Transforms",
    .struct_name = "bTransLikeConstraint",
    .walk_ids = constraint_single_target_walk<bTransLikeConstraint>,
    .collect_targets = constraint_single_target_collect<bTransLikeConstraint>,
    .return_targets = constraint_single_target_return<bTransLikeConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = translike_solve,
};

/* ---- Maintain Volume ---- */

static void samevol_init(void *settings)
{
  // The flag is an axis index here, not a bit mask, so 1 makes Y the free axis.
  auto *data = static_cast<bSameVolumeConstraint *>(settings);
  data->flag = 1;
  data->volume = 1.0f;
}

static void samevol_solve(bConstraint *con, bConstraintOb *cob, ListBase * /*targets*/)
{
  const auto *data = static_cast<const bSameVolumeConstraint *>(con->data);
  // flag indexes obsize below, so anything outside 0 to 2 has to be turned away first.
  if (!data || data->flag < 0 || data->flag > 2) {
    return;
  }
  const int free_axis = data->flag;
  float obsize[3];
  QVI_m4_axis_lengths(obsize, cob->work_matrix);
  if (obsize[free_axis] == 0.0f) {
    return;
  }
  // The free axis keeps its length and the other two are scaled by the same factor. With all
  // lengths at 2 and volume 1, the factor is sqrt(1 / 2) / 2, about 0.354, so the others become
  // about 0.707 and the product is 2 * 0.707 * 0.707 = 1. The product matches the volume this way
  // when the three lengths start out equal.
  const float factor = std::sqrt(data->volume / obsize[free_axis]) / obsize[free_axis];
  for (int axis = 0; axis < 3; axis++) {
    if (axis != free_axis) {
      QVI_v3_scale(cob->work_matrix[axis], cob->work_matrix[axis], factor);
    }
  }
}

// No target hooks are set, because the solve works from the owner's matrix and the settings alone.
const ConstraintTypeRecord constraint_type_samevol = {
    .type = CONSTRAINT_TYPE_SAMEVOL,
    .settings_size = sizeof(bSameVolumeConstraint),
    .ui_name = "Maintain Volume",
    .struct_name = "bSameVolumeConstraint",
    .init_settings = samevol_init,
    .solve = samevol_solve,
};

/* ---- Limits ---- */

/* value raised to the minimum, then lowered to the maximum, where the flag enables each. */
static float limit_clamp(float value, const float bounds[6], int axis, int flag)
{
  // bounds holds a minimum and maximum pair per axis and flag holds two bits per axis in the same
  // order: X uses 0x1 and 0x2, Y 0x4 and 0x8, Z 0x10 and 0x20.
  if ((flag & (0x1 << (2 * axis))) && value < bounds[2 * axis]) {
    value = bounds[2 * axis];
  }
  // Testing the maximum last lets it win when the bounds cross: with minimum 5 and maximum 3, a
  // value of 1 becomes 5 and then 3.
  if ((flag & (0x2 << (2 * axis))) && value > bounds[2 * axis + 1]) {
    value = bounds[2 * axis + 1];
  }
  return value;
}

static void loclimit_solve(bConstraint *con, bConstraintOb *cob, ListBase * /*targets*/)
{
  const auto *data = static_cast<const bLocLimitConstraint *>(con->data);
  if (!data) {
    return;
  }
  const float bounds[6] = {data->xmin, data->xmax, data->ymin, data->ymax, data->zmin, data->zmax};
  for (int axis = 0; axis < 3; axis++) {
    cob->work_matrix[3][axis] = limit_clamp(cob->work_matrix[3][axis], bounds, axis, data->flag);
  }
}

static void rotlimit_solve(bConstraint *con, bConstraintOb *cob, ListBase * /*targets*/)
{
  const auto *data = static_cast<const bRotLimitConstraint *>(con->data);
  if (!data) {
    return;
  }
  const short order = cob->rotation_order;
  // These bounds are compared directly with the extracted Euler angles, so they are in radians,
  // unlike the degrees used by transform_solve.
  const float bounds[6] = {data->xmin, data->xmax, data->ymin, data->ymax, data->zmin, data->zmax};
  float loc[3], size[3], eul[3];
  QVI_v3_copy(loc, cob->work_matrix[3]);
  QVI_m4_axis_lengths(size, cob->work_matrix);
  QVI_m4_to_euler_order(eul, order, cob->work_matrix);
  for (int axis = 0; axis < 3; axis++) {
    // Here flag has one bit per axis that switches on both bounds together, so it is translated
    // into the bit pair limit_clamp expects: Y is 0x2 in flag and becomes 0x3 << 2 = 0xC.
    if (data->flag & (0x1 << axis)) {
      eul[axis] = limit_clamp(eul[axis], bounds, axis, 0x3 << (2 * axis));
    }
  }
  // The rebuild runs even when no axis is limited, so shear in the owner's matrix is dropped
  // either way.
  QVI_m4_from_loc_euler_order_size(cob->work_matrix, loc, eul, size, order);
}

static void sizelimit_solve(bConstraint *con, bConstraintOb *cob, ListBase * /*targets*/)
{
  const auto *data = static_cast<const bSizeLimitConstraint *>(con->data);
  if (!data) {
    return;
  }
  const float bounds[6] = {data->xmin, data->xmax, data->ymin, data->ymax, data->zmin, data->zmax};
  float obsize[3];
  QVI_m4_axis_lengths(obsize, cob->work_matrix);
  for (int axis = 0; axis < 3; axis++) {
    if (obsize[axis] != 0.0f) {
      const float size = limit_clamp(obsize[axis], bounds, axis, data->flag);
      // Rescales the row to the clamped length without turning it: length 4 with maximum 2 gives a
      // factor of 0.5.
      QVI_v3_scale(cob->work_matrix[axis], cob->work_matrix[axis], size / obsize[axis]);
    }
  }
}

const ConstraintTypeRecord constraint_type_loclimit = {
    .type = CONSTRAINT_TYPE_LOCLIMIT,
    .settings_size = sizeof(bLocLimitConstraint),
    .ui_name = "Limit Location",
    .struct_name = "bLocLimitConstraint",
    .solve = loclimit_solve,
};

const ConstraintTypeRecord constraint_type_rotlimit = {
    .type = CONSTRAINT_TYPE_ROTLIMIT,
    .settings_size = sizeof(bRotLimitConstraint),
    .ui_name = "Limit Rotation",
    .struct_name = "bRotLimitConstraint",
    .solve = rotlimit_solve,
};

const ConstraintTypeRecord constraint_type_sizelimit = {
    .type = CONSTRAINT_TYPE_SIZELIMIT,
    .settings_size = sizeof(bSizeLimitConstraint),
    .ui_name = "Limit Scaling",
    .struct_name = "bSizeLimitConstraint",
    .solve = sizelimit_solve,
};

/* ---- Limit Distance ---- */

constexpr int LIMITDIST_USESOFT = 0x1;

static void distlimit_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  auto *data = static_cast<bDistLimitConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  const float dist = QVI_v3_dist(ct->matrix[3], cob->work_matrix[3]);
  // Zero means no distance is set yet. The current one is stored in the settings and serves as the
  // limit in later solves, so the solve that captures it does not move the owner. If the owner
  // sits exactly on the target, the value stays zero and a later solve captures it.
  if (data->dist == 0.0f) {
    data->dist = dist;
  }
  const float limit = data->dist;
  float new_dist = dist;
  switch (data->mode) {
  case LIMITDIST_INSIDE:
    if (limit <= dist) {
      new_dist = limit;
    }
    else if ((data->flag & LIMITDIST_USESOFT) && dist >= limit - data->soft &&
             data->soft != 0.0f) {
      new_dist = limit + data->soft * (1.0f - std::exp((limit - dist) / data->soft));
    }
    break;
  case LIMITDIST_OUTSIDE:
    if (!(limit < dist)) {
      new_dist = limit;
    }
    break;
  case LIMITDIST_ONSURFACE:
    // The tolerance avoids moving an owner that already lies on the sphere apart from rounding
    // error.
    if (std::fabs(dist - limit) >= ANIM_FLT_EPSILON) {
      new_dist = limit;
    }
    break;
  default:
    break;
  }
  /* An owner exactly at the target has no direction to move in: it stays. */
  if (new_dist == dist || dist == 0.0f) {
    return;
  }
  float offset[3];
  QVI_v3_sub(offset, cob->work_matrix[3], ct->matrix[3]);
  // Moves the owner along the line from the target through its current place: at distance 4 with
  // limit 3, the offset is scaled by 0.75. Rows 0 to 2 are untouched, so rotation and scale stay.
  QVI_v3_madd(cob->work_matrix[3], ct->matrix[3], offset, new_dist / dist);
}

// init_settings leaves dist at zero, which makes the first solve with a target capture the current
// distance.
const ConstraintTypeRecord constraint_type_distlimit = {
    .type = CONSTRAINT_TYPE_DISTLIMIT,
    .settings_size = sizeof(bDistLimitConstraint),
    .ui_name = "Limit Distance",
    .struct_name = "bDistLimitConstraint",
    .walk_ids = constraint_single_target_walk<bDistLimitConstraint>,
    .init_settings = [](void *settings) { static_cast<bDistLimitConstraint *>(settings)->dist = 0; },
    .collect_targets = constraint_single_target_collect<bDistLimitConstraint>,
    .return_targets = constraint_single_target_return<bDistLimitConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = distlimit_solve,
};

/* ---- Floor ---- */

constexpr int MINMAX_STICKY = 0x1;
// Run-time state kept in the same flag field as the user options: it records that data->cache
// holds a valid contact point.
constexpr int MINMAX_STUCK = 0x2;
constexpr int MINMAX_USEROT = 0x4;

static void minmax_init(void *settings)
{
  auto *data = static_cast<bMinMaxConstraint *>(settings);
  // Selects Z as a lower bound, by the decoding in minmax_solve.
  data->minmaxflag = 2;
}

static void minmax_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  auto *data = static_cast<bMinMaxConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data || data->minmaxflag < 0 || data->minmaxflag > 5) {
    return;
  }
  float own[4][4], tar[4][4];
  QVI_m4_copy(own, cob->work_matrix);
  QVI_m4_copy(tar, ct->matrix);
  // With this option the test happens in the target's space, where the target's own transform is
  // the identity, so the plane turns with the target.
  if (data->flag & MINMAX_USEROT) {
    float inverse[4][4];
    QVI_m4_invert(inverse, ct->matrix);
    QVI_m4_mul(own, own, inverse);
    QVI_m4_identity(tar);
  }
  // Values 0 to 2 choose X, Y, Z as a lower bound and 3 to 5 the same axes as an upper bound: 4
  // gives axis 1 and the greater-than test.
  const int axis = data->minmaxflag % 3;
  const float height = own[3][axis] - data->offset;
  // True when the owner is on the wrong side, which for an upper bound means above it. With target
  // 1, offset 1 and owner 1.5 on a lower bound, height is 0.5, so the owner is moved to 2.
  const bool below = data->minmaxflag < 3 ? height < tar[3][axis] : height > tar[3][axis];
  if (!below) {
    // Leaving the plane releases the contact point, so the next touch stores a new one.
    data->flag &= ~MINMAX_STUCK;
    return;
  }
  own[3][axis] = tar[3][axis] + data->offset;
  if (data->flag & MINMAX_STICKY) {
    // The first touching solve stores the whole location, and later ones restore it, which also
    // stops sliding along the plane. With MINMAX_USEROT the point is kept in target space and so
    // moves with the target; otherwise it stays fixed in the matrix's own space.
    if (!(data->flag & MINMAX_STUCK)) {
      QVI_v3_copy(data->cache, own[3]);
      data->flag |= MINMAX_STUCK;
    }
    else {
      QVI_v3_copy(own[3], data->cache);
    }
  }
  if (data->flag & MINMAX_USEROT) {
    // own was moved into target space as a whole, so all of it has to be brought back, whereas the
    // other branch needs only the location.
    QVI_m4_mul(cob->work_matrix, own, ct->matrix);
  }
  else {
    QVI_v3_copy(cob->work_matrix[3], own[3]);
  }
}

const ConstraintTypeRecord constraint_type_minmax = {
    .type = CONSTRAINT_TYPE_MINMAX,
    .settings_size = sizeof(bMinMaxConstraint),
    .ui_name = "Floor",
    .struct_name = "bMinMaxConstraint",
    .walk_ids = constraint_single_target_walk<bMinMaxConstraint>,
    .init_settings = minmax_init,
    .collect_targets = constraint_single_target_collect<bMinMaxConstraint>,
    .return_targets = constraint_single_target_return<bMinMaxConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = minmax_solve,
};

/* ---- Transform ---- */

/* The default: any value but rotation and scale reads location. */
[[maybe_unused]] constexpr int TRANS_LOCATION = 0;
// These modes are compared as whole values with from and to, while TRANS_EXTRAPOLATE is a bit in
// expo.
constexpr int TRANS_ROTATION = 1;
constexpr int TRANS_SCALE = 2;
constexpr int TRANS_EXTRAPOLATE = 0x1;

// Each output axis reads the input axis of the same index until the map is changed.
static void transform_init(void *settings)
{
  auto *data = static_cast<bTransformConstraint *>(settings);
  data->map[0] = 0;
  data->map[1] = 1;
  data->map[2] = 2;
}

static void transform_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bTransformConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  const short order = cob->rotation_order;
  float source[3];
  if (data->from == TRANS_ROTATION) {
    QVI_m4_to_euler_order(source, order, ct->matrix);
    for (float &value : source) {
      // Angles are turned into degrees because from_min and from_max are given in degrees for
      // rotation.
      value = value / 3.1415927f * 180.0f;
    }
  }
  else if (data->from == TRANS_SCALE) {
    QVI_m4_axis_lengths(source, ct->matrix);
  }
  else {
    QVI_v3_copy(source, ct->matrix[3]);
  }

  // Starting from the owner's own parts lets the channels that data->to does not select pass
  // through the rebuild.
  float loc[3], eul[3], size[3];
  QVI_v3_copy(loc, cob->work_matrix[3]);
  QVI_m4_to_euler_order(eul, order, cob->work_matrix);
  QVI_m4_axis_lengths(size, cob->work_matrix);

  float normalised[3];
  for (int i = 0; i < 3; i++) {
    // Without extrapolation the source is held within its range, so with from_min below from_max
    // the output stays between to_min and to_max.
    if (!(data->expo & TRANS_EXTRAPOLATE)) {
      if (source[i] < data->from_min[i]) {
        source[i] = data->from_min[i];
      }
      if (source[i] > data->from_max[i]) {
        source[i] = data->from_max[i];
      }
    }
    const float range = data->from_max[i] - data->from_min[i];
    // An empty source range gives 0, which selects to_min and avoids a division by zero.
    normalised[i] = range != 0.0f ? (source[i] - data->from_min[i]) / range : 0.0f;
  }
  for (int i = 0; i < 3; i++) {
    /* A stored axis map outside 0..2 would read past the source vector. */
    const int from_axis = (data->map[i] >= 0 && data->map[i] <= 2) ? data->map[i] : i;
    // Linear mapping: a source of 5 in 0 to 10 normalises to 0.5, and an output range of 0 to 90
    // then gives 45.
    const float value =
        data->to_min[i] + normalised[from_axis] * (data->to_max[i] - data->to_min[i]);
    if (data->to == TRANS_ROTATION) {
      // Rotation and scale replace the owner's values on all three axes, while location below is
      // added to the owner's. The output range for rotation is in degrees, hence the conversion
      // back to radians.
      eul[i] = value / 180.0f * 3.1415927f;
    }
    else if (data->to == TRANS_SCALE) {
      size[i] = value;
    }
    else {
      loc[i] = cob->work_matrix[3][i] + value;
    }
  }
  QVI_m4_from_loc_euler_order_size(cob->work_matrix, loc, eul, size, order);
}

const ConstraintTypeRecord constraint_type_transform = {
    .type = CONSTRAINT_TYPE_TRANSFORM,
    .settings_size = sizeof(bTransformConstraint),
    .ui_name = "Transform",
    .struct_name = "bTransformConstraint",
    .walk_ids = constraint_single_target_walk<bTransformConstraint>,
    .init_settings = transform_init,
    .collect_targets = constraint_single_target_collect<bTransformConstraint>,
    .return_targets = constraint_single_target_return<bTransformConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
    .solve = transform_solve,
};
