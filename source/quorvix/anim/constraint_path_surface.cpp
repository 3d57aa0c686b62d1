/* Constraint types that place the owner on a curve or a surface, the settings-only types read by
 * the pose solver, the IK glue and the game engine, and the Script type. */

#include "anim_intern.h"
#include "constraint_intern.h"
#include "HOOK_registry.h"

#include "QKE_curve_path.h"

#include "QKE_DerivedMesh.h"
#include "QKE_bvhutils.h"
#include "QKE_shrinkwrap.h"
#include "QKE_idprop.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_bounds.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_transform.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"

#include "constraint_settings_types.h"
#include "curve_types.h"
#include "idprop_types.h"
#include "object_types.h"
#include "text_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// Supplies the records of callbacks for seven constraint types, through which the constraint code
// handles them without knowing their settings. For an evaluation, collect_targets lists the
// targets, compute_target_matrix fills in each one's matrix, solve changes the owner's work_matrix
// and return_targets takes temporary targets back. The matrix step must precede the solve, and for
// curve targets it also builds the path that the solve may read. IK, Spline IK and RigidBody Joint
// have no solve, so their records only provide settings, ID pointers and targets. Script
// constraints reach their scripts through the two hook slots defined here.
QKE_ConstraintHooks QKE_constraint_hooks = {};
HOOK_TABLE_BEGIN(QKE_ConstraintHooks, QKE_constraint_hooks)
  HOOK_SLOT(script_target_matrix)
  HOOK_SLOT(script_evaluate)
HOOK_TABLE_END(QKE_constraint_hooks)

static bool curve_has_path(const Object *ob)
{
  const Curve *cu = static_cast<const Curve *>(ob->data);
  return cu && cu->path && cu->path->point_count > 0 && cu->path->points;
}

/* The path is made by the curve's display building. */
static void curve_path_ensure(bConstraintOb *cob, Object *ob)
{
  // A path that already exists is kept, so repeated evaluation does not rebuild it.
  if (ob->type != OB_CURVE || curve_has_path(ob)) {
    return;
  }
  // Building needs both a scene and the installed hook. Without either the path stays missing,
  // which is why callers test curve_has_path again afterwards.
  if (cob && cob->scene && QKE_object_eval_hooks.curve_build_displists) {
    QKE_object_eval_hooks.curve_build_displists(cob->scene, ob, 0);
  }
}

/* ---- Follow Path ---- */

constexpr int FOLLOWPATH_FOLLOW = 0x1;
constexpr int FOLLOWPATH_STATIC = 0x2;
constexpr int FOLLOWPATH_RADIUS = 0x4;

// Sets the two axis choices that followpath_target_matrix hands to QVI_quat_from_direction; they
// matter only when the follow flag is set.
static void followpath_init(void *settings)
{
  auto *data = static_cast<bFollowPathConstraint *>(settings);
  data->trackflag = 1;
  data->upflag = 2;
}

// Builds the point on the path in the curve's own space, with optional rotation and radius
// scaling, then carries it through the curve object's matrix. On each early return the matrix
// stays identity.
static void followpath_target_matrix(bConstraint *con, bConstraintOb *cob, bConstraintTarget *ct,
                                     float /*time*/)
{
  const auto *data = static_cast<const bFollowPathConstraint *>(con->data);
  QVI_m4_identity(ct->matrix);
  if (!ct->tar || !data || ct->tar->type != OB_CURVE) {
    return;
  }
  curve_path_ensure(cob, ct->tar);
  if (!curve_has_path(ct->tar)) {
    return;
  }
  const Curve *cu = static_cast<const Curve *>(ct->tar->data);
  float fraction;
  if (data->followflag & FOLLOWPATH_STATIC) {
    // A static position is the stored fraction itself and ignores time.
    fraction = data->offset_fac;
  }
  else {
    float ctime = cu->ctime;
    if (cob->scene) {
      ctime = QKE_scene_frame_to_time(cob->scene, ct->tar, ctime, 0.0f);
    }
    // With a pathlen of 100, an offset of 10 and a time of 35 the fraction is 0.25. A pathlen of 0
    // would divide by zero, so it gives the start of the path.
    fraction = cu->pathlen != 0 ? (ctime - data->offset) / float(cu->pathlen) : 0.0f;
  }
  // Times before the start or past the end hold the owner at that end: with the same settings,
  // time 150 gives 1.4, which becomes 1.
  fraction = std::clamp(fraction, 0.0f, 1.0f);

  // The fourth component of loc is the curve's tilt angle, used below. The radius starts at 1 so
  // that scaling by it has a neutral default.
  float loc[4], dir[3], radius = 1.0f;
  if (!QKE_curve_path_point_at(ct->tar, fraction, loc, dir, nullptr, &radius, nullptr)) {
    return;
  }
  float work[4][4];
  QVI_m4_identity(work);
  if (data->followflag & FOLLOWPATH_FOLLOW) {
    float quat[4], tilt[4];
    QVI_quat_from_direction(quat, dir, data->trackflag, data->upflag);
    // The tilt turns about dir, and a rotation quaternion needs a unit axis, so dir is normalized
    // before its components are used.
    QVI_v3_normalize(dir);
    // The quaternion holds the cosine of half the angle first, then the axis times the sine,
    // negated to reverse the turn. A tilt of pi gives 0 and minus dir, a half turn.
    tilt[0] = std::cos(loc[3] / 2.0f);
    const float s = -std::sin(loc[3] / 2.0f);
    tilt[1] = s * dir[0];
    tilt[2] = s * dir[1];
    tilt[3] = s * dir[2];
    QVI_quat_mul(quat, tilt, quat);
    QVI_quat_to_m4(work, quat);
  }
  if (data->followflag & FOLLOWPATH_RADIUS) {
    // Only the three axis rows are scaled; the location is written afterwards and stays on the
    // path.
    for (int i = 0; i < 3; i++) {
      QVI_v3_scale(work[i], work[i], radius);
    }
  }
  QVI_v3_copy(work[3], loc);
  QVI_m4_mul(ct->matrix, work, ct->tar->obmat);
}

static void followpath_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bFollowPathConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data) {
    return;
  }
  float size[3];
  // The sizes must be measured before the multiplication overwrites work_matrix.
  QVI_m4_axis_lengths(size, cob->work_matrix);
  QVI_m4_mul(cob->work_matrix, cob->work_matrix, ct->matrix);
  // With the radius flag the scale brought in by the target is the wanted result, so the owner's
  // old size is not restored.
  if (data->followflag & FOLLOWPATH_RADIUS) {
    return;
  }
  for (int i = 0; i < 3; i++) {
    const float length = QVI_v3_length(cob->work_matrix[i]);
    if (length != 0.0f) {
      // Brings each axis back to its former length: an axis of size 2 that has grown to 6 is
      // scaled by a third. A zero-length axis has no direction to scale and is left alone.
      QVI_v3_scale(cob->work_matrix[i], cob->work_matrix[i], size[i] / length);
    }
  }
}

const ConstraintTypeRecord constraint_type_followpath = {
    .type = CONSTRAINT_TYPE_FOLLOWPATH,
    .settings_size = sizeof(bFollowPathConstraint),
    .ui_name = "Follow Path",
    .struct_name = "bFollowPathConstraint",
    .walk_ids = constraint_single_target_walk<bFollowPathConstraint>,
    .init_settings = followpath_init,
    .collect_targets = constraint_single_target_collect<bFollowPathConstraint>,
    .return_targets = constraint_single_target_return<bFollowPathConstraint>,
    .compute_target_matrix = followpath_target_matrix,
    .solve = followpath_solve,
};

/* ---- Clamp To ---- */

constexpr int CLAMPTO_CYCLIC = 0x1;

// Only makes sure the path exists. The matrix stays identity because clampto_solve reads the curve
// object directly; Spline IK shares this function for the same path building.
static void clampto_target_matrix(bConstraint * /*con*/, bConstraintOb *cob,
                                  bConstraintTarget *ct, float /*time*/)
{
  if (ct->tar) {
    curve_path_ensure(cob, ct->tar);
  }
  QVI_m4_identity(ct->matrix);
}

/* The fraction along the path of the owner's coordinate between the curve's bounds. */
static float clampto_fraction(float own, float min, float max, bool cyclic)
{
  // Without cycling, bounds 2 to 6 and a coordinate of 5 give 0.75, and coordinates outside the
  // bounds stick to the nearer end.
  const float len = max - min;
  if (!cyclic) {
    if (own <= min) {
      return 0.0f;
    }
    if (own >= max) {
      return 1.0f;
    }
    return std::fabs(len) < ANIM_FLT_EPSILON ? 0.0f : (own - min) / len;
  }
  // A curve flat along this axis has no length to divide by, so its start is used.
  if (std::fabs(len) < ANIM_FLT_EPSILON) {
    return 0.0f;
  }
  // Both bounds belong to the first lap, so a coordinate exactly at max gives 1 and does not wrap
  // to 0.
  if (own >= min && own <= max) {
    return (own - min) / len;
  }
  /* Whole lengths at once: a far owner must not step for ever. */
  float start = min + std::floor((own - min) / len) * len;
  // Rounding in the floor step can leave start one length off; these two corrections put the
  // coordinate back between start and start + len. For example, bounds 2 to 6 and a coordinate of
  // 11 give a start of 10 and a fraction of 0.25; a coordinate of 1 gives a start of -2 and 0.75.
  if (own >= start + len) {
    start += len;
  }
  if (own < start) {
    start -= len;
  }
  return (own - start) / len;
}

// Turns the owner's coordinate along one axis into a fraction of the path and moves the owner to
// that point. The first target is only returned when it has an object, so ct->tar can be read
// without a test.
static void clampto_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  const auto *data = static_cast<const bClampToConstraint *>(con->data);
  const bConstraintTarget *ct = constraint_first_target(targets);
  if (!ct || !data || ct->tar->type != OB_CURVE) {
    return;
  }
  float own[3], target[4][4];
  QVI_v3_copy(own, cob->work_matrix[3]);
  QVI_m4_identity(target);
  // The bounds start inverted so that the first point added replaces both.
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  QKE_object_expand_min_max(ct->tar, min, max);

  if (curve_has_path(ct->tar)) {
    int axis;
    // Flags 1 to 3 choose axis 0 to 2 directly. Any other value picks the axis with the largest
    // extent, which must be strictly larger than both others; otherwise axis 0 is taken.
    if (data->flag >= 1 && data->flag <= 3) {
      axis = data->flag - 1;
    }
    else {
      const float extent[3] = {max[0] - min[0], max[1] - min[1], max[2] - min[2]};
      if (extent[2] > extent[0] && extent[2] > extent[1]) {
        axis = 2;
      }
      else if (extent[1] > extent[0] && extent[1] > extent[2]) {
        axis = 1;
      }
      else {
        axis = 0;
      }
    }
    const float fraction =
        clampto_fraction(own[axis], min[axis], max[axis], (data->flag2 & CLAMPTO_CYCLIC) != 0);
    float loc[4], dir[3];
    if (QKE_curve_path_point_at(ct->tar, fraction, loc, dir, nullptr, nullptr, nullptr)) {
      float placed[4][4];
      QVI_m4_identity(placed);
      QVI_v3_copy(placed[3], loc);
      // The path point is in the curve's space, so the object's matrix is applied before it can be
      // used as the owner's location.
      QVI_m4_mul(target, placed, ct->tar->obmat);
    }
  }
  // Only the location row is replaced; the owner keeps its rotation and size.
  QVI_v3_copy(cob->work_matrix[3], target[3]);
}

const ConstraintTypeRecord constraint_type_clampto = {
    .type = CONSTRAINT_TYPE_CLAMPTO,
    .settings_size = sizeof(bClampToConstraint),
    .ui_name = "Clamp To",
    .struct_name = "bClampToConstraint",
    .walk_ids = constraint_single_target_walk<bClampToConstraint>,
    .collect_targets = constraint_single_target_collect<bClampToConstraint>,
    .return_targets = constraint_single_target_return<bClampToConstraint>,
    .compute_target_matrix = clampto_target_matrix,
    .solve = clampto_solve,
};

/* ---- Shrinkwrap ---- */

constexpr int SHRINKWRAP_NEAREST_SURFACE = 0;
constexpr int SHRINKWRAP_PROJECT = 1;
constexpr int SHRINKWRAP_NEAREST_VERTEX = 2;
constexpr int SHRINKWRAP_FACE_DATA_MASK = 0x19;

// Collecting, returning and walking are written out for this type because its settings call the
// object target, while the shared templates expect a field called tar.
static int shrinkwrap_collect(bConstraint *con, ListBase *list)
{
  auto *data = static_cast<bShrinkwrapConstraint *>(con->data);
  if (!data) {
    return 0;
  }
  constraint_target_push(con, list, data->target, nullptr);
  return 1;
}

static void shrinkwrap_return(bConstraint *con, ListBase *list, int no_copy)
{
  if (auto *data = static_cast<bShrinkwrapConstraint *>(con->data)) {
    constraint_target_pop(con, list, no_copy, &data->target, nullptr);
  }
}

static void shrinkwrap_walk(bConstraint *con, QKE_ConstraintIDFn fn, void *user_data)
{
  if (auto *data = static_cast<bShrinkwrapConstraint *>(con->data)) {
    fn(con, reinterpret_cast<ID **>(&data->target), ID_OB, user_data);
  }
}

/* co (owner space) moved to the surface; false when nothing is found. */
static bool shrinkwrap_place(const bShrinkwrapConstraint *data, DerivedMesh *dm,
                             const WrapSpaceTransform *transform, float co[3])
{
  // Zeroed first because the free at the end also runs when no tree was built.
  BVHTreeFromMesh tree_data = {};
  bool found = false;
  if (data->shrinkType == SHRINKWRAP_NEAREST_SURFACE ||
      data->shrinkType == SHRINKWRAP_NEAREST_VERTEX) {
    BVHTree *tree = data->shrinkType == SHRINKWRAP_NEAREST_VERTEX
                        ? QKE_bvh_build_from_dm_verts(&tree_data, dm, 0.0f, 2, 6)
                        : QKE_bvh_build_from_dm_faces(&tree_data, dm, 0.0f, 2, 6);
    BVHNearestResult nearest = {-1, {0, 0, 0}, {0, 0, 0}, FLT_MAX};
    // The nearest search and its distance work in the target's space, so co is moved there first
    // and moved back below whether or not something was found.
    QKE_space_transform_apply(transform, co);
    if (tree && QVI_bvhtree_nearest(tree, co, &nearest, tree_data.nearest_callback,
                                    &tree_data) != -1) {
      const float d = QVI_v3_dist(co, nearest.co);
      // At distance 0 there is no direction to move along, and the division below would fail, so
      // the point stays where it is.
      if (d != 0.0f) {
        float offset[3];
        QVI_v3_sub(offset, nearest.co, co);
        // Stops dist short of the surface: at distance 5 with dist 1 the point covers 0.8 of the
        // way. When dist is larger than the distance the factor is negative and the point backs
        // off: distance 1 and dist 3 give -2, ending 3 away.
        QVI_v3_madd(co, co, offset, (d - data->dist) / d);
      }
      found = true;
    }
    QKE_space_transform_invert(transform, co);
  }
  else if (data->shrinkType == SHRINKWRAP_PROJECT) {
    // Each of the three low bits of projAxis adds one axis, so 0x5 gives a diagonal between X and
    // Z.
    float dir[3] = {(data->projAxis & 0x1) ? 1.0f : 0.0f, (data->projAxis & 0x2) ? 1.0f : 0.0f,
                    (data->projAxis & 0x4) ? 1.0f : 0.0f};
    // With no axis chosen the direction has no length and cannot be normalized, so no ray is cast
    // and nothing is found.
    if (QVI_v3_len_sq(dir) >= ANIM_FLT_EPSILON) {
      QVI_v3_normalize(dir);
      BVHTree *tree = QKE_bvh_build_from_dm_faces(&tree_data, dm, data->dist, 4, 6);
      BVHRayResult hit = {-1, {0, 0, 0}, {0, 0, 0}, 100000.0f};
      // Unlike the nearest search, this leaves co unconverted and passes the transform along
      // instead; hit.co is then taken as it stands.
      if (tree && QKE_shrinkwrap_project_point(0, co, dir, transform, tree, &hit,
                                               tree_data.raycast_callback, &tree_data)) {
        QVI_v3_copy(co, hit.co);
        found = true;
      }
    }
  }
  QKE_bvh_mesh_data_free(&tree_data);
  return found;
}

static void shrinkwrap_target_matrix(bConstraint *con, bConstraintOb *cob, bConstraintTarget *ct,
                                     float /*time*/)
{
  const auto *data = static_cast<const bShrinkwrapConstraint *>(con->data);
  if (!data || !ct->tar || ct->tar->type != OB_MESH) {
    return;
  }
  DerivedMesh *dm =
      cob->scene ? QKE_object_final_derived_any(cob->scene, ct->tar, SHRINKWRAP_FACE_DATA_MASK)
                 : ct->tar->derivedFinal;
  QVI_m4_identity(ct->matrix);
  if (!dm) {
    return;
  }
  WrapSpaceTransform transform;
  // Maps between the owner's space, as given by its current work_matrix, and the target's. This
  // ties the result to the constraints already solved before this one.
  QKE_space_transform_set(&transform, cob->work_matrix, ct->tar->obmat);
  float co[3] = {0.0f, 0.0f, 0.0f};
  if (!shrinkwrap_place(data, dm, &transform, co)) {
    // The owner's origin is the fallback, so a failed search leaves the owner in place once co is
    // carried through work_matrix.
    QVI_v3_zero(co);
  }
  // The mesh is released only after the search, since the search tree is built from it.
  dm->release(dm);
  QVI_m4_transform_point_to(ct->matrix[3], cob->work_matrix, co);
}

static void shrinkwrap_solve(bConstraint * /*con*/, bConstraintOb *cob, ListBase *targets)
{
  if (const bConstraintTarget *ct = constraint_first_target(targets)) {
    QVI_v3_copy(cob->work_matrix[3], ct->matrix[3]);
  }
}

const ConstraintTypeRecord constraint_type_shrinkwrap = {
    .type = CONSTRAINT_TYPE_SHRINKWRAP,
    .settings_size = sizeof(bShrinkwrapConstraint),
    .ui_name = "Shrinkwrap",
    .struct_name = "bShrinkwrapConstraint",
    .walk_ids = shrinkwrap_walk,
    .collect_targets = shrinkwrap_collect,
    .return_targets = shrinkwrap_return,
    .compute_target_matrix = shrinkwrap_target_matrix,
    .solve = shrinkwrap_solve,
};

/* ---- IK ---- */

constexpr int IK_AUTO = 0x4;

// The default flag 0x31 does not include IK_AUTO, so a new constraint without a target gets an
// identity matrix until that bit is set.
static void kinematic_init(void *settings)
{
  auto *data = static_cast<bKinematicConstraint *>(settings);
  data->iterations = 500;
  data->flag = 0x31;
  data->weight = 1.0f;
  data->orientweight = 1.0f;
  data->dist = 1.0f;
}

static void kinematic_walk(bConstraint *con, QKE_ConstraintIDFn fn, void *user_data)
{
  if (auto *data = static_cast<bKinematicConstraint *>(con->data)) {
    fn(con, reinterpret_cast<ID **>(&data->tar), ID_OB, user_data);
    fn(con, reinterpret_cast<ID **>(&data->poletar), ID_OB, user_data);
  }
}

// Both targets are pushed even when their objects are null, the main one first. kinematic_return
// pops from the front, so it must take them in this same order or the two would be swapped on
// writing back.
static int kinematic_collect(bConstraint *con, ListBase *list)
{
  auto *data = static_cast<bKinematicConstraint *>(con->data);
  if (!data) {
    return 0;
  }
  constraint_target_push(con, list, data->tar, data->subtarget);
  constraint_target_push(con, list, data->poletar, data->polesubtarget);
  return 2;
}

static void kinematic_return(bConstraint *con, ListBase *list, int no_copy)
{
  if (auto *data = static_cast<bKinematicConstraint *>(con->data)) {
    constraint_target_pop(con, list, no_copy, &data->tar, data->subtarget);
    constraint_target_pop(con, list, no_copy, &data->poletar, data->polesubtarget);
  }
}

static void kinematic_target_matrix(bConstraint *con, bConstraintOb *cob, bConstraintTarget *ct,
                                    float time)
{
  const auto *data = static_cast<const bKinematicConstraint *>(con->data);
  if (ct->tar) {
    constraint_standard_target_matrix(con, cob, ct, time);
  }
  else if (data && (data->flag & IK_AUTO) && cob->owner_object) {
    Object *ob = cob->owner_object;
    QVI_m4_copy(ct->matrix, ob->obmat);
    // Without a target the goal is grabtarget, a point in the owner object's space. This line must
    // follow the matrix copy, which would otherwise overwrite the location.
    QVI_m4_transform_point_to(ct->matrix[3], ob->obmat, data->grabtarget);
  }
  else {
    QVI_m4_identity(ct->matrix);
  }
}

const ConstraintTypeRecord constraint_type_kinematic = {
    .type = CONSTRAINT_TYPE_KINEMATIC,
    .settings_size = sizeof(bKinematicConstraint),
    .ui_name = "IK",
    .struct_name = "bKinematicConstraint",
    .walk_ids = kinematic_walk,
    .init_settings = kinematic_init,
    .collect_targets = kinematic_collect,
    .return_targets = kinematic_return,
    .compute_target_matrix = kinematic_target_matrix,
};

/* ---- Spline IK ---- */

static void splineik_release(bConstraint *con)
{
  auto *data = static_cast<bSplineIKConstraint *>(con->data);
  if (data && data->points) {
    MEM_free_block(data->points);
    // Resetting the pointer keeps a second release from freeing the same block.
    data->points = nullptr;
  }
}

// Expects dst's settings to hold the source's points pointer already, and replaces it with a block
// of its own. Without this, releasing one constraint would free the points of the other.
static void splineik_copy(bConstraint *dst, const bConstraint * /*src*/)
{
  auto *data = static_cast<bSplineIKConstraint *>(dst->data);
  if (data && data->points) {
    data->points = static_cast<float *>(MEM_duplicate_block(data->points));
  }
}

const ConstraintTypeRecord constraint_type_splineik = {
    .type = CONSTRAINT_TYPE_SPLINEIK,
    .settings_size = sizeof(bSplineIKConstraint),
    .ui_name = "Spline IK",
    .struct_name = "bSplineIKConstraint",
    .release_settings = splineik_release,
    .walk_ids = constraint_single_target_walk<bSplineIKConstraint>,
    .copy_settings = splineik_copy,
    .init_settings = [](void *settings) {
      static_cast<bSplineIKConstraint *>(settings)->chainlen = 1;
    },
    .collect_targets = constraint_single_target_collect<bSplineIKConstraint>,
    .return_targets = constraint_single_target_return<bSplineIKConstraint>,
    .compute_target_matrix = clampto_target_matrix,
};

/* ---- RigidBody Joint ---- */

/* The child object too: a document's old address must never survive reading. */
static void rigidbodyjoint_walk(bConstraint *con, QKE_ConstraintIDFn fn, void *user_data)
{
  if (auto *data = static_cast<bRigidBodyJointConstraint *>(con->data)) {
    fn(con, reinterpret_cast<ID **>(&data->tar), ID_OB, user_data);
    // The child is reported only here and is not collected as a target, so it takes no part in the
    // matrix step.
    fn(con, reinterpret_cast<ID **>(&data->child), ID_OB, user_data);
  }
}

const ConstraintTypeRecord constraint_type_rigidbodyjoint = {
    .type = CONSTRAINT_TYPE_RIGIDBODYJOINT,
    .settings_size = sizeof(bRigidBodyJointConstraint),
    .ui_name = "RigidBody Joint",
    .struct_name = "bRigidBodyJointConstraint",
    .walk_ids = rigidbodyjoint_walk,
    .init_settings = [](void *settings) {
      static_cast<bRigidBodyJointConstraint *>(settings)->type = 1;
    },
    .collect_targets = constraint_single_target_collect<bRigidBodyJointConstraint>,
    .return_targets = constraint_single_target_return<bRigidBodyJointConstraint>,
    .compute_target_matrix = constraint_standard_target_matrix,
};

/* ---- Script ---- */

static bool scripts_may_run()
{
  // Both script calls below ask this each time, so a change of the flag takes effect at the next
  // evaluation.
  return (QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC) != 0;
}

// Frees what the constraint owns, its properties and its target links. The text is only a
// reference and is left alone.
static void python_release(bConstraint *con)
{
  auto *data = static_cast<bPythonConstraint *>(con->data);
  if (!data) {
    return;
  }
  if (data->prop) {
    IDP_free_property(data->prop);
    data->prop = nullptr;
  }
  QVI_list_free_links(&data->targets);
}

static void python_remap_new_ids(bConstraint *con)
{
  auto *data = static_cast<bPythonConstraint *>(con->data);
  if (data && data->text && data->text->id.newid) {
    // The cast from ID to Text relies on the ID being the first member of Text.
    data->text = reinterpret_cast<Text *>(data->text->id.newid);
  }
}

static void python_walk(bConstraint *con, QKE_ConstraintIDFn fn, void *user_data)
{
  auto *data = static_cast<bPythonConstraint *>(con->data);
  if (!data) {
    return;
  }
  for (bConstraintTarget *ct = static_cast<bConstraintTarget *>(data->targets.first); ct;
       ct = ct->next) {
    fn(con, reinterpret_cast<ID **>(&ct->tar), ID_OB, user_data);
  }
  fn(con, reinterpret_cast<ID **>(&data->text), ID_TX, user_data);
}

static void python_copy(bConstraint *dst, const bConstraint * /*src*/)
{
  auto *data = static_cast<bPythonConstraint *>(dst->data);
  if (!data) {
    return;
  }
  data->prop = data->prop ? IDP_duplicate(data->prop) : nullptr;
  // The list head is copied first because the duplicate is written over the same field it reads
  // from.
  const ListBase source = data->targets;
  QVI_list_duplicate(&data->targets, &source);
}

static void python_init(void *settings)
{
  // The new constraint owns this empty property group; python_release frees it.
  IDPropertyTemplate value = {};
  static_cast<bPythonConstraint *>(settings)->prop =
      IDP_create(IDP_GROUP, value, "PyConstraintProps");
}

static int python_collect(bConstraint *con, ListBase *list)
{
  auto *data = static_cast<bPythonConstraint *>(con->data);
  if (!data) {
    return 0;
  }
  *list = data->targets;
  // The list now shares the constraint's own links instead of temporary copies, so matrices
  // computed later land in the stored targets. That is why this record has no return_targets. The
  // count is the stored tarnum, not a count of the links.
  return data->tarnum;
}

static void python_target_matrix(bConstraint *con, bConstraintOb *cob, bConstraintTarget *ct,
                                 float time)
{
  if (!ct->tar) {
    QVI_m4_identity(ct->matrix);
    return;
  }
  curve_path_ensure(cob, ct->tar);
  constraint_standard_target_matrix(con, cob, ct, time);
  // The script runs after the standard matrix is in place and can adjust it. If scripts are off or
  // the slot is empty, the standard matrix stands.
  if (scripts_may_run() && QKE_constraint_hooks.script_target_matrix) {
    QKE_constraint_hooks.script_target_matrix(static_cast<bPythonConstraint *>(con->data), ct);
  }
}

// When scripts may not run or no evaluator is installed, the owner's matrix is left as it was.
static void python_solve(bConstraint *con, bConstraintOb *cob, ListBase *targets)
{
  if (scripts_may_run() && QKE_constraint_hooks.script_evaluate && con->data) {
    QKE_constraint_hooks.script_evaluate(static_cast<bPythonConstraint *>(con->data), cob,
                                         targets);
  }
}

const ConstraintTypeRecord constraint_type_python = {
    .type = CONSTRAINT_TYPE_PYTHON,
    .settings_size = sizeof(bPythonConstraint),
    .ui_name = "Script",
    .struct_name = "bPythonConstraint",
    .release_settings = python_release,
    .remap_new_ids = python_remap_new_ids,
    .walk_ids = python_walk,
    .copy_settings = python_copy,
    .init_settings = python_init,
    .collect_targets = python_collect,
    .compute_target_matrix = python_target_matrix,
    .solve = python_solve,
};
