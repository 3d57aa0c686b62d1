/* The four core modes of a run (translation, rotation, trackball, resize) with the element
 * steps they share: turning or scaling one element about a centre, the lock bits of objects and
 * bones, and the limit constraints honoured while an element moves. */
#include "transform.h"

#include "ED_screen.h"

#include "QKE_constraint.h"
#include "QKE_unit.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "constraint_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Each mode has an init function, which installs its apply function, mouse input, snap steps and
// numeric input limits, and an apply function that runs on every update. An apply function adjusts
// the input values by snapping and typed numbers, builds the header text, moves the elements, then
// calls trans_data_recalc and shows the text. Elements are computed from their stored initial
// state, so repeated calls do not pile up. The element loops stop at the first TDF_NOACTION
// element, so such elements must come last in the array. Locks act in an element's own space, and
// limit constraints run after them.
constexpr float TRANS_DEG_TO_RAD = 0.017453292f;
constexpr float TRANS_RAD_TO_DEG = 57.295779513f;
/* UnitSettings.flag: lengths split into two units. */
constexpr int TRANS_UNIT_SPLIT = 1;
/* bLocLimitConstraint.flag2: the limit also holds during interactive transforms. */
constexpr int TRANS_LIMIT_TRANSFORM = 2;
constexpr float TRANS_SIGN_EPSILON = 1.1920929e-7f;

/* ---- Small matrix helpers in the "A × B applies B first" notation ---- */

/* dst = a × b × c. */
static void trans_m3_mul3(float dst[3][3], const float a[3][3], const float b[3][3],
                          const float c[3][3])
{
  float tmp[3][3];
  QVI_m3_mul(tmp, b, c);
  QVI_m3_mul(dst, a, tmp);
}

/* A 4x4 that applies m after the 4x4 matrix: rotates its axes and its translation. */
static void trans_m4_then_m3(float mat[4][4], const float m[3][3])
{
  float m4[4][4], r[4][4];
  QVI_m4_from_m3(m4, m);
  QVI_m4_mul(r, mat, m4);
  QVI_m4_copy(mat, r);
}

/* ---- Six-degree-of-freedom input (never filled, so it never changes a value) ---- */

void trans_ndof_apply(const TransInfo *t, float *values)
{
  if (!(t->ndof.flag & 1)) {
    return;
  }
  // k moves on only for a selected axis, so the inputs are packed into the first outputs. A mask
  // of 40 has bits 3 and 5, which feed values[0] and values[1]. The values array needs room for as
  // many floats as the mask has bits, up to three.
  int k = 0;
  for (int axis = 0; axis < 7 && k < 3; axis++) {
    if (t->ndof.axis & (1 << axis)) {
      values[k] += t->ndof.fval[axis] * t->ndof.factor[k];
      k++;
    }
  }
}

void trans_header_show(TransInfo *t, const char *text)
{
  if (t->area) {
    ED_area_header_text_set(t->area, text);
  }
}

/* ---- Locks ---- */

static void trans_lock_location(int protectflag, float vec[3])
{
  if (protectflag & TD_LOCK_LOC_X) {
    vec[0] = 0.0f;
  }
  if (protectflag & TD_LOCK_LOC_Y) {
    vec[1] = 0.0f;
  }
  if (protectflag & TD_LOCK_LOC_Z) {
    vec[2] = 0.0f;
  }
}

// Takes factors, so a locked axis gets 1, the value that changes nothing.
static void trans_lock_scale(int protectflag, float size[3])
{
  if (protectflag & TD_LOCK_SCALE_X) {
    size[0] = 1.0f;
  }
  if (protectflag & TD_LOCK_SCALE_Y) {
    size[1] = 1.0f;
  }
  if (protectflag & TD_LOCK_SCALE_Z) {
    size[2] = 1.0f;
  }
}

static void trans_lock_euler(int protectflag, float eul[3], const float old[3])
{
  if (protectflag & TD_LOCK_ROT_X) {
    eul[0] = old[0];
  }
  if (protectflag & TD_LOCK_ROT_Y) {
    eul[1] = old[1];
  }
  if (protectflag & TD_LOCK_ROT_Z) {
    eul[2] = old[2];
  }
}

static bool trans_any_rotation_lock(int protectflag)
{
  return (protectflag & (TD_LOCK_ROT_X | TD_LOCK_ROT_Y | TD_LOCK_ROT_Z | TD_LOCK_ROT_W)) != 0;
}

/* Per-component locks of a quaternion or axis-angle: w is the angle part. */
static void trans_lock_4d(int protectflag, float *w, float xyz[3], float old_w,
                          const float old_xyz[3])
{
  if (protectflag & TD_LOCK_ROT_W) {
    *w = old_w;
  }
  trans_lock_euler(protectflag, xyz, old_xyz);
}

// Locks one of two ways: on the four components directly, or on Euler angles through a round trip.
// Without a lock it leaves early, so an unlocked quaternion is not altered by the conversion.
static void trans_lock_quat(int protectflag, float quat[4], const float old[4])
{
  if (!trans_any_rotation_lock(protectflag)) {
    return;
  }
  if (protectflag & TD_LOCK_ROT_4D) {
    trans_lock_4d(protectflag, &quat[0], &quat[1], old[0], &old[1]);
    return;
  }
  // q and -q are the same rotation, and the trip through Euler angles may return the other one.
  // Remembering the sign of w avoids a jump: if w was -0.7 and comes back as 0.7, the quaternion
  // is negated.
  const float w = quat[0];
  float eul[3], old_eul[3];
  QVI_quat_to_euler(eul, quat);
  QVI_quat_to_euler(old_eul, old);
  trans_lock_euler(protectflag, eul, old_eul);
  QVI_euler_to_quat(quat, eul);
  if ((w < 0.0f && quat[0] > 0.0f) || (w > 0.0f && quat[0] < 0.0f)) {
    QVI_quat_scale(quat, -1.0f);
  }
}

// The axis-angle counterpart of trans_lock_quat. The Euler path uses XYZ order for both the new
// and the old rotation, so the components being swapped correspond.
static void trans_lock_axis_angle(int protectflag, float axis[3], float *angle,
                                  const float old_axis[3], float old_angle)
{
  if (!trans_any_rotation_lock(protectflag)) {
    return;
  }
  if (protectflag & TD_LOCK_ROT_4D) {
    trans_lock_4d(protectflag, angle, axis, old_angle, old_axis);
    return;
  }
  float eul[3], old_eul[3];
  QVI_axis_angle_to_euler_order(eul, QVI_EULER_XYZ, axis, *angle);
  QVI_axis_angle_to_euler_order(old_eul, QVI_EULER_XYZ, old_axis, old_angle);
  trans_lock_euler(protectflag, eul, old_eul);
  QVI_euler_order_to_axis_angle(axis, angle, eul, QVI_EULER_XYZ);
  /* An axis that came out with three equal components carries no direction. */
  if (std::fabs(axis[0] - axis[1]) < TRANS_SIGN_EPSILON &&
      std::fabs(axis[1] - axis[2]) < TRANS_SIGN_EPSILON)
  {
    axis[1] = 1.0f;
  }
}

/* ---- Limit constraints during the drag ---- */

static bool trans_limit_counts(const bConstraint *con, int type)
{
  if ((con->flag & CONSTRAINT_DISABLE) || con->enforce == 0.0f || con->type != type) {
    return false;
  }
  const auto *data = static_cast<const bLocLimitConstraint *>(con->data);
  if (!data || !(data->flag2 & TRANS_LIMIT_TRANSFORM)) {
    return false;
  }
  return con->ownspace == CONSTRAINT_SPACE_WORLD || con->ownspace == CONSTRAINT_SPACE_LOCAL;
}

/* Runs every counting limit constraint of type on mat; returns whether any counted. */
static bool trans_limit_run(TransData *td, int type, float mat[4][4], short order)
{
  bool any = false;
  for (bConstraint *con = td->first_constraint; con; con = con->next) {
    if (!trans_limit_counts(con, type)) {
      continue;
    }
    const ConstraintTypeRecord *info = QKE_constraint_typeinfo_from_type(type);
    if (!info || !info->solve) {
      continue;
    }
    // Set only once a solver is known, so a true result means that mat really went through a
    // constraint.
    any = true;
    bConstraintOb cob = {};
    cob.owner_kind = CONSTRAINT_OBTYPE_OBJECT;
    cob.rotation_order = order;
    QVI_m4_copy(cob.work_matrix, mat);
    // The matrix arrives in the element's own space. A world-space limit needs it in global space,
    // so it is converted before solving and converted back afterwards.
    const bool world = con->ownspace == CONSTRAINT_SPACE_WORLD;
    if (world) {
      trans_m4_then_m3(cob.work_matrix, td->to_global);
    }
    QVI_m4_copy(cob.start_matrix, cob.work_matrix);
    info->solve(con, &cob, nullptr);
    if (world) {
      trans_m4_then_m3(cob.work_matrix, td->from_global);
    }
    // The result is the input of the next constraint, so several limits act one after another in
    // list order.
    QVI_m4_copy(mat, cob.work_matrix);
  }
  return any;
}

// Lets trans_limit_rotation skip its conversion to a matrix and back when no limit applies, which
// would otherwise disturb the stored angles.
static bool trans_has_limit(const TransData *td, int type)
{
  for (const bConstraint *con = td->first_constraint; con; con = con->next) {
    if (trans_limit_counts(con, type)) {
      return true;
    }
  }
  return false;
}

void trans_limit_location(TransData *td)
{
  if (!td->first_constraint || !td->loc) {
    return;
  }
  // The solver works on matrices, so the location travels as the translation part of an identity
  // matrix and is written back only if a limit counted.
  float mat[4][4];
  QVI_m4_identity(mat);
  QVI_v3_copy(mat[3], td->loc);
  if (trans_limit_run(td, CONSTRAINT_TYPE_LOCLIMIT, mat, QVI_EULER_XYZ)) {
    QVI_v3_copy(td->loc, mat[3]);
  }
}

void trans_limit_rotation(TransData *td)
{
  TransExtension *ext = td->extension;
  if (!td->first_constraint || !ext || !trans_has_limit(td, CONSTRAINT_TYPE_ROTLIMIT)) {
    return;
  }
  float mat[4][4];
  // Positive rotation modes are Euler orders and are used directly; quaternion and axis-angle fall
  // back to XYZ for the solver.
  const short order = td->rotmode > 0 ? short(td->rotmode) : short(QVI_EULER_XYZ);
  if (td->rotmode == ROT_MODE_QUAT && ext->quat) {
    float q[4];
    // Normalizes a copy, because the conversion to a matrix expects unit length and the stored
    // quaternion should stay as it is until the result is written.
    QVI_quat_copy(q, ext->quat);
    QVI_quat_normalize(q);
    QVI_quat_to_m4(mat, q);
  }
  else if (td->rotmode == ROT_MODE_AXISANGLE && ext->rot_axis && ext->rot_angle) {
    QVI_axis_angle_to_m4(mat, ext->rot_axis, *ext->rot_angle);
  }
  else if (td->rotmode > 0 && ext->rot) {
    QVI_euler_order_to_m4(mat, ext->rot, order);
  }
  else {
    return;
  }
  trans_limit_run(td, CONSTRAINT_TYPE_ROTLIMIT, mat, order);
  // The branches repeat the choice made above. The pointers written here were checked there, and a
  // mode without its data has already returned.
  if (td->rotmode == ROT_MODE_QUAT) {
    QVI_m4_to_quat(ext->quat, mat);
  }
  else if (td->rotmode == ROT_MODE_AXISANGLE) {
    QVI_m4_to_axis_angle(ext->rot_axis, ext->rot_angle, mat);
  }
  else {
    QVI_m4_to_euler_order(ext->rot, order, mat);
  }
}

void trans_limit_scale(TransData *td)
{
  TransExtension *ext = td->extension;
  // Elements with a single size value are left out, as their three size components are not what
  // the drag changes.
  if (!td->first_constraint || !ext || !ext->size || (td->flag & TDF_SINGLESIZE)) {
    return;
  }
  float mat[4][4];
  QVI_m4_from_scale(mat, ext->size);
  if (trans_limit_run(td, CONSTRAINT_TYPE_SIZELIMIT, mat, QVI_EULER_XYZ)) {
    QVI_m4_axis_lengths(ext->size, mat);
  }
}

/* ---- Element steps ---- */

static int trans_sign_class(float v)
{
  return v < -TRANS_SIGN_EPSILON ? -1 : (v > TRANS_SIGN_EPSILON ? 1 : 0);
}

// Recovers signed factors from a scaled matrix. A length has no sign, so each scaled axis is
// compared with the unscaled one: (-2, 0, 0) against (1, 0, 0) has length 2 and opposite signs,
// giving -2.
void trans_matrix_to_signed_size(const float mat[3][3], const float axes[3][3], float size[3])
{
  for (int i = 0; i < 3; i++) {
    const float len_sq = QVI_v3_len_sq(mat[i]);
    size[i] = len_sq <= 1e-35f ? 0.0f : std::sqrt(len_sq);
    for (int j = 0; j < 3; j++) {
      const int a = trans_sign_class(mat[i][j]), b = trans_sign_class(axes[i][j]);
      if (a != 0 && b != 0 && a != b) {
        size[i] = -size[i];
        // One opposite pair settles the sign; going on would flip it back at the next one.
        break;
      }
    }
  }
}

// Tells whether an element turns or scales about its own centre instead of the shared one.
// Rotation passes objects_only as false, which lets pose bones and face selection count as well;
// resize passes true, so face selection then counts only in edit mode and pose bones do not.
static bool trans_individual_centre(const TransInfo *t, short around, bool objects_only)
{
  if (around != TRANS_AROUND_INDIVIDUAL) {
    return false;
  }
  if (t->flag & (objects_only ? TF_OBJECT : (TF_OBJECT | TF_POSE))) {
    return true;
  }
  const bool faces = t->settings && (t->settings->selectmode & SCE_SELECT_FACE);
  return faces && (!objects_only || (t->flag & TF_EDIT));
}

/* The location step shared by pose bones and objects: the offset of the element's centre from
 * centre, turned by the rotation (given as a global offset function), re-based and added. */
static void trans_rotate_location(TransData *td, const float moved_centre[3])
{
  float vec[3];
  // The movement of the centre is used as an offset to the initial location, because the centre is
  // global while loc is in the element's own space. Converting before locking makes the locks
  // follow the element's own axes.
  QVI_v3_sub(vec, moved_centre, td->center);
  QVI_m3_transform_v3(td->from_global, vec);
  trans_lock_location(td->protectflag, vec);
  QVI_v3_add(td->loc, td->loc_init, vec);
  trans_limit_location(td);
}

/* Axis-angle turned by the quaternion q: the initial value as a quaternion, times q. */
static void trans_rotate_axis_angle(TransData *td, const float q[4])
{
  TransExtension *ext = td->extension;
  float init[4], result[4];
  QVI_axis_angle_to_quat(init, ext->rot_axis_init, ext->rot_angle_init);
  QVI_quat_mul(result, q, init);
  QVI_quat_to_axis_angle(ext->rot_axis, ext->rot_angle, result);
  // The lock compares with the initial rotation, not the previous step, so a locked component
  // stays exactly at its start value.
  trans_lock_axis_angle(td->protectflag, ext->rot_axis, ext->rot_angle, ext->rot_axis_init,
                        ext->rot_angle_init);
}

static void trans_rotate_quat(TransData *td, const float q[4])
{
  TransExtension *ext = td->extension;
  QVI_quat_mul(ext->quat, q, ext->quat_init);
  trans_lock_quat(td->protectflag, ext->quat, ext->quat_init);
}

// Applies the global rotation mat to one element. Points turn their location around the centre and
// return at once. Other elements first move their centre, then turn their stored rotation in
// whichever form it uses: quaternion, axis-angle or Euler. Rotation limits run last.
void trans_element_rotate(TransInfo *t, TransData *td, const float mat[3][3], short around)
{
  const float *centre = trans_individual_centre(t, around, false) ? td->center : t->center;
  float smat[3][3], q[4];
  // The same rotation expressed in the element's own space: out to global, turn, and back.
  trans_m3_mul3(smat, td->from_global, mat, td->to_global);
  TransExtension *ext = td->extension;

  if (t->flag & TF_POINTS) {
    if (td->loc) {
      float vec[3];
      QVI_v3_sub(vec, td->loc_init, centre);
      QVI_m3_transform_v3(smat, vec);
      QVI_v3_add(vec, vec, centre);
      // Reduced to an offset so that the locks can act on it. A point at (2, 0, 0) turned 90
      // degrees about Z around (1, 0, 0) lands on (1, 1, 0), an offset of (-1, 1, 0); with X
      // locked it ends at (2, 1, 0).
      QVI_v3_sub(vec, vec, td->loc_init);
      trans_lock_location(td->protectflag, vec);
      QVI_v3_add(td->loc, td->loc_init, vec);
    }
    if ((td->flag & TDF_USEQUAT) && ext && ext->quat) {
      QVI_m3_to_quat(q, smat);
      trans_rotate_quat(td, q);
    }
    return;
  }

  if (t->flag & TF_POSE) {
    float pmat[3][3], ipmat[3][3];
    QVI_m3_identity(pmat);
    if (t->pose_object) {
      QVI_m3_from_m4(pmat, t->pose_object->obmat);
    }
    // An object matrix that cannot be inverted, such as one scaled to zero, is answered with an
    // identity inverse so that the maths below stays defined.
    if (!QVI_m3_invert(ipmat, pmat)) {
      QVI_m3_identity(ipmat);
    }
    if (!(td->flag & TDF_NO_LOC) && td->loc) {
      float vec[3];
      QVI_v3_sub(vec, td->center, centre);
      // Bone centres are in the pose object's space while mat is global. The arm from the centre
      // goes out through pmat, is turned, and comes back through ipmat.
      QVI_m3_transform_v3(pmat, vec);
      QVI_m3_transform_v3(mat, vec);
      QVI_m3_transform_v3(ipmat, vec);
      QVI_v3_add(vec, vec, centre);
      trans_rotate_location(td, vec);
    }
  }
  else if (!(td->flag & TDF_NO_LOC) && td->loc) {
    float vec[3];
    QVI_v3_sub(vec, td->center, centre);
    QVI_m3_transform_v3(mat, vec);
    QVI_v3_add(vec, vec, centre);
    trans_rotate_location(td, vec);
  }

  // With TF_V3D_ALIGN the elements change place around the centre but keep their own orientation
  // and size.
  if ((t->flag & TF_V3D_ALIGN) || !ext) {
    return;
  }
  if ((td->rotmode == ROT_MODE_QUAT || (!(t->flag & TF_POSE) && (td->flag & TDF_USEQUAT))) &&
      ext->quat)
  {
    QVI_m3_to_quat(q, smat);
    trans_rotate_quat(td, q);
  }
  else if (td->rotmode == ROT_MODE_AXISANGLE && ext->rot_axis && ext->rot_angle) {
    QVI_m3_to_quat(q, smat);
    trans_rotate_axis_angle(td, q);
  }
  else if (td->rotmode > 0 && ext->rot) {
    const short order = short(td->rotmode);
    float eul[3], rmat[3][3], fmat[3][3];
    if (t->flag & TF_POSE) {
      QVI_euler_order_to_m3(rmat, ext->rot_init, order);
    }
    else {
      // The delta rotation is stored apart from rot. It is added so that the turn acts on the full
      // rotation and subtracted before storing; without that, it would be counted twice.
      QVI_v3_add(eul, ext->rot_init, ext->drot);
      QVI_euler_order_to_m3(rmat, eul, order);
    }
    QVI_m3_mul(fmat, smat, rmat);
    // Takes out scale that the space conversions may have brought in, since Euler angles can be
    // read only from a pure rotation.
    QVI_m3_normalize_axes(fmat);
    float old[3];
    // The reference is the angle from the previous update, not the initial one, so the Euler
    // values can run on past half a turn without jumping back.
    QVI_v3_copy(old, ext->rot);
    if (!(t->flag & TF_POSE)) {
      QVI_v3_add(old, old, ext->drot);
    }
    QVI_m3_to_euler_order_nearest(eul, old, order, fmat);
    if (!(t->flag & TF_POSE)) {
      QVI_v3_sub(eul, eul, ext->drot);
    }
    trans_lock_euler(td->protectflag, eul, ext->rot_init);
    QVI_v3_copy(ext->rot, eul);
  }
  trans_limit_rotation(td);
}

// Scales one element in two independent steps: its size values, if it has any, and then its
// location relative to the centre. Elements without a size, such as plain points, go straight to
// the second step.
void trans_element_resize(TransInfo *t, TransData *td, const float mat[3][3])
{
  float tmat[3][3];
  // Edit-mode coordinates are local, so the matrix is converted at the start. Objects and bones
  // keep the global matrix and have their offset converted near the end instead.
  if (t->flag & TF_EDIT) {
    trans_m3_mul3(tmat, td->from_global, mat, td->to_global);
  }
  else {
    QVI_m3_copy(tmat, mat);
  }
  if ((t->constraint.mode & TC_APPLY) && t->constraint.size_op) {
    t->constraint.size_op(t, td, tmat);
  }
  const float *centre = trans_individual_centre(t, t->around, true) ? td->center : t->center;

  TransExtension *ext = td->extension;
  if (ext && ext->size) {
    float fsize[3];
    if (t->flag & (TF_OBJECT | TF_POSE | TF_TEXTURE)) {
      float fmat[3][3];
      QVI_m3_mul(fmat, tmat, td->axes);
      // Comparing the scaled axes with the originals keeps negative factors, so objects and bones
      // can be mirrored; plain lengths would lose the sign.
      trans_matrix_to_signed_size(fmat, td->axes, fsize);
    }
    else {
      QVI_m3_axis_lengths(fsize, tmat);
    }
    trans_lock_scale(td->protectflag, fsize);
    if (!(t->flag & TF_V3D_ALIGN)) {
      // A single value replaces the three sizes unless a constraint is applied. Then the value
      // goes back to its start and the separate sizes are used, so the scaling is not applied
      // twice.
      if ((td->flag & TDF_SINGLESIZE) && td->value && !(t->constraint.mode & TC_APPLY)) {
        *td->value = td->value_init * ((fsize[0] - 1.0f) * td->factor + 1.0f);
        QVI_v3_copy(ext->size, ext->size_init);
      }
      else {
        if ((td->flag & TDF_SINGLESIZE) && td->value) {
          *td->value = td->value_init;
        }
        for (int i = 0; i < 3; i++) {
          // Fades the factor towards 1 by the element's influence: 1.5 at a factor of 0.5 becomes
          // 0.5 * 0.5 + 1 = 1.25, and an initial size of 4 becomes 5.
          ext->size[i] = ((fsize[i] - 1.0f) * td->factor + 1.0f) * ext->size_init[i];
        }
      }
    }
    trans_limit_scale(td);
  }

  if (!td->loc) {
    return;
  }
  // Points are moved by their own coordinates, other elements by their centre. In both cases only
  // the difference from the start is added to loc_init.
  const float *start = (t->flag & TF_POINTS) ? td->loc_init : td->center;
  float vec[3];
  QVI_v3_sub(vec, start, centre);
  QVI_m3_transform_v3(tmat, vec);
  QVI_v3_add(vec, vec, centre);
  QVI_v3_sub(vec, vec, start);
  // With start 3, centre 1 and scale 2, the position becomes 5 and the offset 2; an influence of
  // 0.5 halves the offset to 1.
  QVI_v3_scale(vec, vec, td->factor);
  if (t->flag & (TF_OBJECT | TF_POSE)) {
    QVI_m3_transform_v3(td->from_global, vec);
  }
  trans_lock_location(td->protectflag, vec);
  QVI_v3_add(td->loc, td->loc_init, vec);
  trans_limit_location(td);
}

/* ---- Translation ---- */

static void trans_length_text(const TransInfo *t, char *out, int len, float value, bool pad)
{
  const UnitSettings *unit = t->scene ? &t->scene->unit : nullptr;
  QKE_unit_format_value(out, len, double(value * unit->scale_length), 4, unit->system, 1,
                        (unit->flag & TRANS_UNIT_SPLIT) != 0, pad);
}

static bool trans_has_units(const TransInfo *t)
{
  return t->scene && t->scene->unit.system != 0;
}

static void trans_translation_header(TransInfo *t, const float vec[3], char *str, int size)
{
  // Three text slots of 20 bytes, one per axis. Typed input fills the same layout, so the formats
  // below work for either source.
  char tvec[60] = {};
  char dist_text[40];
  float dist;
  if (numeric_input_active(&t->numeric)) {
    numeric_input_text(&t->numeric, tvec);
    dist = QVI_v3_length(t->numeric.value);
  }
  else {
    float dvec[3];
    // The aspect correction is made on a copy, for display; the distance in brackets comes from
    // the uncorrected vector.
    QVI_v3_copy(dvec, vec);
    trans_aspect_apply(t, dvec);
    dist = QVI_v3_length(vec);
    for (int i = 0; i < 3; i++) {
      if (trans_has_units(t)) {
        trans_length_text(t, &tvec[i * 20], 20, dvec[i], true);
      }
      else {
        std::snprintf(&tvec[i * 20], 20, "%.4f", double(dvec[i]));
      }
    }
  }
  if (trans_has_units(t)) {
    trans_length_text(t, dist_text, sizeof(dist_text), dist, false);
  }
  else if (dist > 1e10f || dist < -1e10f) {
    std::snprintf(dist_text, sizeof(dist_text), "%.4e", double(dist));
  }
  else {
    std::snprintf(dist_text, sizeof(dist_text), "%.4f", double(dist));
  }
  char ik_text[24] = "";
  if ((t->flag & TF_AUTOIK) && t->settings && t->settings->autoik_chainlen) {
    std::snprintf(ik_text, sizeof(ik_text), "AutoIK-Len: %d", t->settings->autoik_chainlen);
  }
  const char *con = t->constraint.text;
  const char *fall = t->falloff_text;
  if (t->constraint.mode & TC_APPLY) {
    // index_max is the highest value index in use, so 0 prints one number, 1 prints two and
    // anything else three.
    switch (t->numeric.index_max) {
      case 0:
        std::snprintf(str, size_t(size), "D: %s (%s)%s %s  %s", &tvec[0], dist_text, con, fall,
                      ik_text);
        break;
      case 1:
        std::snprintf(str, size_t(size), "D: %s   D: %s (%s)%s %s  %s", &tvec[0], &tvec[20],
                      dist_text, con, fall, ik_text);
        break;
      default:
        std::snprintf(str, size_t(size), "D: %s   D: %s  D: %s (%s)%s %s  %s", &tvec[0],
                      &tvec[20], &tvec[40], dist_text, con, fall, ik_text);
        break;
    }
  }
  else if (t->flag & TF_2D_EDIT) {
    std::snprintf(str, size_t(size), "Dx: %s   Dy: %s (%s)%s %s", &tvec[0], &tvec[20], dist_text,
                  con, fall);
  }
  else {
    std::snprintf(str, size_t(size), "Dx: %s   Dy: %s  Dz: %s (%s)%s %s  %s", &tvec[0],
                  &tvec[20], &tvec[40], dist_text, con, fall, ik_text);
  }
}

/* The rotation that turns the element's Z axis onto the snap normal. */
static void trans_snap_normal_align(TransInfo *t, TransData *td)
{
  float mat[3][3];
  QVI_m3_identity(mat);
  // Without a valid normal the element still goes through trans_element_rotate with an identity
  // matrix, which returns its rotation to the initial one instead of leaving the last alignment in
  // place.
  if (snap_normal_is_valid(t)) {
    float axis[3];
    const float *normal = t->snap_state.hit_normal;
    QVI_v3_cross(axis, normal, td->axes[2]);
    const float dot = QVI_v3_dot(normal, td->axes[2]);
    // Rounding can take the dot product of two unit vectors slightly beyond 1, where acos gives
    // NaN; the ends are therefore handled separately.
    const float angle = dot <= -1.0f ? float(M_PI) : (dot >= 1.0f ? 0.0f : std::acos(dot));
    QVI_axis_angle_to_m3(mat, axis, angle);
  }
  trans_element_rotate(t, td, mat, TRANS_AROUND_INDIVIDUAL);
}

static void trans_translation_elements(TransInfo *t, const float vec[3])
{
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (td->flag & TDF_NOACTION) {
      break;
    }
    if (td->flag & TDF_SKIP) {
      continue;
    }
    // Comes before the location is set, because trans_element_rotate may write loc as well. The
    // assignment further down starts from loc_init and replaces that.
    if (snap_uses_normal(t)) {
      trans_snap_normal_align(t, td);
    }
    float tvec[3];
    // A constraint works out the offset per element, which lets it use the element's own axes. The
    // copy in tvec matters, as the steps below change it and vec is shared by the loop.
    if (t->constraint.vec_op) {
      float pvec[3];
      t->constraint.vec_op(t, td, vec, tvec, pvec);
    }
    else {
      QVI_v3_copy(tvec, vec);
    }
    QVI_m3_transform_v3(td->from_global, tvec);
    // Influence is applied in the element's own space and before the lock, so a locked axis stays
    // at zero.
    QVI_v3_scale(tvec, tvec, td->factor);
    trans_lock_location(td->protectflag, tvec);
    if (td->loc) {
      QVI_v3_add(td->loc, td->loc_init, tvec);
    }
    trans_limit_location(td);
  }
}

int trans_translation_apply(TransInfo *t, const short /*mval*/[2])
{
  char str[320];
  if (t->constraint.mode & TC_APPLY) {
    float tvec[3], pvec[3] = {0.0f, 0.0f, 0.0f};
    // Snapping comes before the constraint, so the snapped vector is still forced onto the
    // permitted axes. The constraint also fills pvec, the values shown in the header.
    transform_apply_snapping(t, t->values);
    t->constraint.vec_op(t, nullptr, t->values, tvec, pvec);
    QVI_v3_copy(t->values, tvec);
    trans_translation_header(t, pvec, str, sizeof(str));
  }
  else {
    trans_ndof_apply(t, t->values);
    snap_increment(t, t->values);
    if (numeric_input_active(&t->numeric)) {
      numeric_input_apply(&t->numeric, t->values);
      // Typed numbers are in displayed units, so the aspect correction is taken out again before
      // they are used as an offset.
      trans_aspect_remove(t, t->values);
    }
    transform_apply_snapping(t, t->values);
    trans_translation_header(t, t->values, str, sizeof(str));
  }
  trans_translation_elements(t, t->values);
  if (t->flag & TF_CLIP_UV) {
    // Clipping adjusts the values and reports whether it did. The second pass starts from loc_init
    // again and therefore replaces the first result instead of adding to it.
    if (trans_uv_clip(t, t->values)) {
      trans_translation_elements(t, t->values);
    }
  }
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

/* ---- Rotation ---- */

static void trans_view_axis(TransInfo *t)
{
  // viewinv[2] points towards the viewer, so its negation points into the view. It is normalized
  // because the unit-axis matrix function needs length 1.
  QVI_v3_negate(t->axis, t->viewinv[2]);
  QVI_v3_normalize(t->axis);
}

/* Lets an applied constraint orient the axis and the angle while the mouse moves. */
static void trans_rotation_input_post(TransInfo *t, float values[3])
{
  if ((t->constraint.mode & TC_APPLY) && t->constraint.rot_op) {
    t->constraint.rot_op(t, nullptr, t->axis, values);
  }
}

// Wraps typed degrees into the range above -180 up to and including 180 and converts them. 270
// becomes -90; both 180 and -180 end as 180.
static float trans_rotation_typed_to_radians(float degrees)
{
  while (degrees >= 180.0f) {
    degrees -= 360.0f;
  }
  while (degrees <= -180.0f) {
    degrees += 360.0f;
  }
  return degrees * TRANS_DEG_TO_RAD;
}

static void trans_rotation_elements(TransInfo *t, float angle, float axis[3])
{
  float mat[3][3];
  // This matrix serves all elements when there is neither a constraint nor proportional editing;
  // otherwise it is rebuilt per element in the loop.
  QVI_unit_axis_angle_to_m3(mat, axis, angle);
  const bool per_element_axis = (t->constraint.mode & TC_APPLY) && t->constraint.rot_op;
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (td->flag & TDF_NOACTION) {
      break;
    }
    if (td->flag & TDF_SKIP) {
      continue;
    }
    if (per_element_axis) {
      // The constraint may rewrite axis for this element, so the matrix has to be rebuilt
      // afterwards. The angle is passed as null because it was settled before the loop.
      t->constraint.rot_op(t, td, axis, nullptr);
      QVI_unit_axis_angle_to_m3(mat, axis, angle * td->factor);
    }
    else if (t->flag & TF_PROP_EDIT) {
      // The influence scales the angle, not the matrix, so a half-influenced element turns by half
      // the angle and keeps its shape.
      QVI_unit_axis_angle_to_m3(mat, axis, angle * td->factor);
    }
    trans_element_rotate(t, td, mat, t->around);
  }
}

int trans_rotation_apply(TransInfo *t, const short /*mval*/[2])
{
  char str[320];
  float angle = t->values[0];
  trans_ndof_apply(t, &angle);
  snap_increment(t, &angle);
  // The axis is found again on each update, from the constraint or from the current view, before
  // snapping and the element loop make use of it.
  if ((t->constraint.mode & TC_APPLY) && t->constraint.rot_op) {
    t->constraint.rot_op(t, nullptr, t->axis, nullptr);
  }
  else {
    trans_view_axis(t);
  }
  transform_apply_snapping(t, &angle);
  if (numeric_input_active(&t->numeric)) {
    char typed[60] = {};
    // Typed input comes after snapping and so has the last word. It is in degrees and is converted
    // only after the header text has been made.
    numeric_input_apply(&t->numeric, &angle);
    numeric_input_text(&t->numeric, typed);
    std::snprintf(str, sizeof(str), "Rot: %s %s %s", typed, t->constraint.text, t->falloff_text);
    angle = trans_rotation_typed_to_radians(angle);
  }
  else {
    std::snprintf(str, sizeof(str), "Rot: %.2f%s %s", double(angle * TRANS_RAD_TO_DEG),
                  t->constraint.text, t->falloff_text);
  }
  t->values[0] = angle;
  trans_rotation_elements(t, angle, t->axis);
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

/* ---- Trackball ---- */

int trans_trackball_apply(TransInfo *t, const short /*mval*/[2])
{
  char str[320];
  float axis1[3], axis2[3];
  // The first two rows of the inverse view matrix give the screen's horizontal and vertical
  // directions in the scene; the two mouse values turn about them.
  QVI_v3_copy(axis1, t->persinv[0]);
  QVI_v3_copy(axis2, t->persinv[1]);
  QVI_v3_normalize(axis1);
  QVI_v3_normalize(axis2);

  // The third component is unused padding, so that helpers which work on three values have room.
  float phi[3] = {t->values[0], t->values[1], 0.0f};
  trans_ndof_apply(t, phi);
  snap_increment(t, phi);
  if (numeric_input_active(&t->numeric)) {
    char typed[60] = {};
    numeric_input_apply(&t->numeric, phi);
    numeric_input_text(&t->numeric, typed);
    std::snprintf(str, sizeof(str), "Trackball: %s %s %s", &typed[0], &typed[20],
                  t->falloff_text);
    // Typed angles are degrees, whereas mouse angles are already radians; from here on both are
    // radians.
    phi[0] *= TRANS_DEG_TO_RAD;
    phi[1] *= TRANS_DEG_TO_RAD;
  }
  else {
    std::snprintf(str, sizeof(str), "Trackball: %.2f %.2f %s", double(phi[0] * TRANS_RAD_TO_DEG),
                  double(phi[1] * TRANS_RAD_TO_DEG), t->falloff_text);
  }

  float m1[3][3], m2[3][3], mat[3][3];
  QVI_unit_axis_angle_to_m3(m1, axis1, phi[0]);
  QVI_unit_axis_angle_to_m3(m2, axis2, phi[1]);
  QVI_m3_mul(mat, m1, m2);
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (td->flag & TDF_NOACTION) {
      break;
    }
    if (td->flag & TDF_SKIP) {
      continue;
    }
    if (t->flag & TF_PROP_EDIT) {
      // Scales both angles and rebuilds the product, so partial influence remains a true rotation,
      // which a blend of matrices would not.
      QVI_unit_axis_angle_to_m3(m1, axis1, td->factor * phi[0]);
      QVI_unit_axis_angle_to_m3(m2, axis2, td->factor * phi[1]);
      QVI_m3_mul(mat, m1, m2);
    }
    trans_element_rotate(t, td, mat, t->around);
  }
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

/* ---- Resize ---- */

void trans_size_text(TransInfo *t, const float size[3], char tvec[60])
{
  if (numeric_input_active(&t->numeric)) {
    // Cleared first so that slots without typed text print as empty strings.
    std::memset(tvec, 0, 60);
    numeric_input_text(&t->numeric, tvec);
    return;
  }
  for (int i = 0; i < 3; i++) {
    std::snprintf(&tvec[i * 20], 20, "%.4f", double(size[i]));
  }
}

static void trans_resize_header(TransInfo *t, const float size[3], char *str, int len)
{
  char tvec[60];
  trans_size_text(t, size, tvec);
  const char *con = t->constraint.text;
  const char *fall = t->falloff_text;
  if (t->constraint.mode & TC_APPLY) {
    switch (t->numeric.index_max) {
      case 0:
        std::snprintf(str, size_t(len), "Scale: %s%s %s", &tvec[0], con, fall);
        break;
      case 1:
        std::snprintf(str, size_t(len), "Scale: %s : %s%s %s", &tvec[0], &tvec[20], con, fall);
        break;
      default:
        std::snprintf(str, size_t(len), "Scale: %s : %s : %s%s %s", &tvec[0], &tvec[20],
                      &tvec[40], con, fall);
        break;
    }
  }
  else if (t->flag & TF_2D_EDIT) {
    std::snprintf(str, size_t(len), "Scale X: %s   Y: %s%s %s", &tvec[0], &tvec[20], con, fall);
  }
  else {
    std::snprintf(str, size_t(len), "Scale X: %s   Y: %s  Z: %s%s %s", &tvec[0], &tvec[20],
                  &tvec[40], con, fall);
  }
}

// Builds a diagonal scale matrix and lets an applied constraint reshape it. The null element marks
// the call for the whole run; trans_element_resize calls the constraint again per element.
static void trans_resize_matrix(TransInfo *t, const float size[3], float mat[3][3])
{
  QVI_m3_from_scale(mat, size);
  if ((t->constraint.mode & TC_APPLY) && t->constraint.size_op) {
    t->constraint.size_op(t, nullptr, mat);
  }
}

// With all set, the flags that would end the loop or skip an element are ignored.
static void trans_resize_elements(TransInfo *t, const float mat[3][3], bool all)
{
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (!all && (td->flag & TDF_NOACTION)) {
      break;
    }
    if (!all && (td->flag & TDF_SKIP)) {
      continue;
    }
    trans_element_resize(t, td, mat);
  }
}

int trans_resize_apply(TransInfo *t, const short /*mval*/[2])
{
  const float ratio = t->values[0];
  // The mouse gives one ratio for three axes; typed numbers may then set them separately.
  float size[3] = {ratio, ratio, ratio};
  snap_increment(t, size);
  if (numeric_input_active(&t->numeric)) {
    numeric_input_apply(&t->numeric, size);
    trans_constraint_numeric_map(t, size);
  }
  transform_apply_snapping(t, size);
  // Values given in advance replace mouse, typed and snapped input, so this test must come after
  // those steps.
  if (t->flag & TF_AUTOVALUES) {
    QVI_v3_copy(size, t->given_values);
  }
  QVI_v3_copy(t->values, size);

  float mat[3][3];
  trans_resize_matrix(t, size, mat);
  QVI_m3_copy(t->last_matrix, mat);

  char str[320];
  trans_resize_header(t, size, str, sizeof(str));
  trans_resize_elements(t, mat, false);
  // Clipping changes size, so the matrix is rebuilt before the second pass. That pass sets all and
  // visits the elements the first one left out too. The stored values and last_matrix keep the
  // state from before clipping.
  if ((t->flag & TF_CLIP_UV) && trans_uv_clip(t, size)) {
    trans_resize_matrix(t, size, mat);
    trans_resize_elements(t, mat, true);
  }
  trans_data_recalc(t);
  trans_header_show(t, str);
  return 1;
}

/* ---- Init operations ---- */

void trans_mode_common(TransInfo *t, int mode, int (*apply)(TransInfo *, const short[2]),
                       int input)
{
  t->mode = mode;
  t->apply_op = apply;
  t->event_op = nullptr;
  // Clears the hook left by an earlier mode. A mode that wants its own, such as rotation, must set
  // it after calling this function.
  trans_mouse_input_post_set(&t->mouse, nullptr);
  trans_mouse_input_mode_set(t, &t->mouse, input);
}

void trans_increments_set(TransInfo *t, float a, float b, float c)
{
  t->increments[0] = a;
  t->increments[1] = b;
  t->increments[2] = c;
}

void trans_translation_init(TransInfo *t)
{
  trans_mode_common(t, TFM_TRANSLATION, trans_translation_apply, INPUT_VECTOR);
  // The highest usable index, not a count: 1 stands for two values and 2 for three.
  t->value_index_max = short((t->flag & TF_2D_EDIT) ? 1 : 2);
  t->numeric.index_max = t->value_index_max;
  t->numeric.flags = 0;
  // A bit mask of input axes: 3 selects the first two and 7 the first three, matching the number
  // of values.
  t->ndof.axis = (t->flag & TF_2D_EDIT) ? 3 : 7;
  if (t->spacetype == SPACE_VIEW3D) {
    const RegionView3D *rv3d =
        t->region ? static_cast<const RegionView3D *>(t->region->regiondata) : nullptr;
    // Without region data the increments keep their previous contents; with a grid of 1 the steps
    // become 1 and 0.1.
    if (rv3d) {
      trans_increments_set(t, 0.0f, rv3d->gridview, rv3d->gridview * 0.1f);
    }
  }
  else if (t->spacetype == SPACE_IMAGE) {
    trans_increments_set(t, 0.0f, 0.125f, 0.0625f);
  }
  else {
    trans_increments_set(t, 0.0f, 1.0f, 1.0f);
  }
  t->numeric.step = t->spacetype == SPACE_IMAGE ? 0.125f : t->increments[1];
}

void trans_rotation_init(TransInfo *t)
{
  trans_mode_common(t, TFM_ROTATION, trans_rotation_apply, INPUT_ANGLE);
  // Has to follow trans_mode_common, which resets the hook to null.
  trans_mouse_input_post_set(&t->mouse, trans_rotation_input_post);
  t->value_index_max = 0;
  t->numeric.index_max = 0;
  t->numeric.flags = 0;
  t->numeric.step = 1.0f;
  // Radians for 5 degrees and 1 degree, while the numeric step above is in degrees like the typed
  // input.
  trans_increments_set(t, 0.0f, 0.08726646f, 0.017453292f);
  // Only bit 4 is set, so a single float is written; trans_rotation_apply passes the address of
  // one angle and relies on this.
  t->ndof.axis = 16;
  t->ndof.factor[0] = -0.2f;
  if (t->flag & TF_2D_EDIT) {
    t->flag |= TF_NO_CONSTRAINT;
  }
  // Gives the run a valid axis before the first apply, since the mouse hook may already hand it to
  // a constraint.
  trans_view_axis(t);
}

void trans_trackball_init(TransInfo *t)
{
  trans_mode_common(t, TFM_TRACKBALL, trans_trackball_apply, INPUT_TRACKBALL);
  t->value_index_max = 1;
  t->numeric.index_max = 1;
  t->numeric.flags = 0;
  t->numeric.step = 1.0f;
  trans_increments_set(t, 0.0f, 0.08726646f, 0.017453292f);
  // Two angles about screen axes cannot be tied to one constraint axis, so constraints are turned
  // off for the run.
  t->flag |= TF_NO_CONSTRAINT;
  // Bits 3 and 5 feed the two angles in turn, which is why two scale factors are set below.
  t->ndof.axis = 40;
  t->ndof.factor[0] = t->ndof.factor[1] = 0.2f;
}

void trans_resize_init(TransInfo *t)
{
  trans_mode_common(t, TFM_RESIZE, trans_resize_apply, INPUT_SPRING_FLIP);
  // Marks 1, not 0, as the neutral value of this mode; the numeric input gets the matching flag
  // below.
  t->flag |= TF_NULL_ONE;
  t->value_index_max = 2;
  t->numeric.index_max = 2;
  // Zero is refused for typed input outside edit mode, where it would collapse the size of an
  // object or bone.
  t->numeric.flags = NF_NULL_ONE | NF_AFFECT_ALL | (t->obedit ? 0 : NF_NO_ZERO);
  t->numeric.step = 0.1f;
  trans_increments_set(t, 0.0f, 0.1f, 0.01f);
}
