/* The Taskspace IK solver at each evaluation: the pose turned into joint values, the scene
 * stepped while the library asks for the base and target frames and the control values of each
 * constraint set, the residual errors, and the solved frames written back into the channels. */
#include "QKE_ik.h"
#include "QKE_ik_taskspace.h"

#include "QKE_armature.h"
#include "QKE_constraint.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"

#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cmath>

/* ---- Joint values ---- */

static const double TS_EPSILON = 1e-6;

// Reads the X angle from a matrix whose axes are its columns. A turn of 30 degrees about X has
// R[1][2] = -0.5 and R[2][2] = 0.866, and the leading minus gives back +30 degrees.
static double ts_angle_x(const double R[3][3])
{
  if (std::sqrt(R[0][0] * R[0][0] + R[0][1] * R[0][1]) > 16.0 * TS_EPSILON) {
    return -std::atan2(R[1][2], R[2][2]);
  }
  // The first two entries of row 0 vanish when X and Z turns can no longer be told apart. The
  // whole turn is then read as X from the other two entries, which matches ts_angle_z returning 0
  // under the same test.
  return -std::atan2(-R[2][1], R[1][1]);
}

// Extracts the twist about Y even when R also swings: the two arguments are proportional to the y
// and w parts of the quaternion, so atan2 gives half the angle. For a pure 90 degree turn they are
// 2 and 2, giving 45 degrees, doubled to 90.
static double ts_angle_y(const double R[3][3])
{
  return 2.0 * std::atan2(R[0][2] - R[2][0], 1.0 + R[0][0] + R[1][1] + R[2][2]);
}

static double ts_angle_z(const double R[3][3])
{
  if (std::sqrt(R[0][0] * R[0][0] + R[0][1] * R[0][1]) <= 16.0 * TS_EPSILON) {
    return 0.0;
  }
  return -std::atan2(R[0][1], R[0][0]);
}

/* R = R . (rotation about Y by -angle). */
static void ts_remove_y_rotation(double R[3][3], double angle)
{
  const double c = std::cos(-angle), s = std::sin(-angle);
  for (int i = 0; i < 3; i++) {
    const double x = R[i][0], z = R[i][2];
    // Both columns are computed from the saved x and z, since the first assignment overwrites an
    // input of the second.
    R[i][0] = x * c - z * s;
    R[i][2] = x * s + z * c;
  }
}

/* The values of a joint of the given kind (without the stretch bit) that give rotation R. */
static void ts_joint_values_from_rotation(short kind, const double rotation[3][3], double *out)
{
  // Works on a copy because the compound kinds strip the Y rotation from the matrix before reading
  // the rest.
  double R[3][3];
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      R[i][j] = rotation[i][j];
    }
  }
  // Both decompositions are reached through function pointers that may be null; in that case out
  // keeps what the caller had put there.
  const QKE_TaskspaceLibrary &lib = QKE_taskspace_library;
  switch (kind) {
    case TS_JOINT_RX:
      out[0] = ts_angle_x(R);
      break;
    case TS_JOINT_RY:
      out[0] = ts_angle_y(R);
      break;
    case TS_JOINT_RZ:
      out[0] = ts_angle_z(R);
      break;
    case TS_JOINT_RXY:
      // Y is taken first and removed on the right, so R is treated as X . Y and the remainder is
      // the X turn. The slots are X in 0 and Y in 1, an order taskspace_joint_callback relies on.
      out[1] = ts_angle_y(R);
      ts_remove_y_rotation(R, out[1]);
      out[0] = ts_angle_x(R);
      break;
    case TS_JOINT_RYZ:
      out[1] = ts_angle_y(R);
      ts_remove_y_rotation(R, out[1]);
      out[0] = ts_angle_z(R);
      break;
    case TS_JOINT_SWING:
      if (lib.swing_decomposition) {
        lib.swing_decomposition(R, out);
      }
      break;
    case TS_JOINT_SWING_TWIST:
      // The twist goes into slot 2 and is removed before the swing is decomposed, leaving the
      // slots below it for the swing.
      out[2] = ts_angle_y(R);
      ts_remove_y_rotation(R, out[2]);
      if (lib.swing_decomposition) {
        lib.swing_decomposition(R, out);
      }
      break;
    case TS_JOINT_SPHERE:
      if (lib.rotation_vector) {
        lib.rotation_vector(R, out);
      }
      break;
    default:
      break;
  }
}

// Transposes while widening to double: the float matrices keep their axes in rows, the solver side
// keeps them in columns. The angle functions above give the opposite sign if this step is skipped.
static void ts_rotation_from_m3(double out[3][3], const float m[3][3])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      out[i][j] = double(m[j][i]);
    }
  }
}

// Fills joint_values with one packed run of values, dof_count per channel in channel order, which
// ts_execute_scene hands to the armature as a flat array. Channel order must therefore match the
// armature's joint order.
void taskspace_convert_pose(TaskspaceSolveScene *ts)
{
  // Length of the object's Y axis, used to bring stretch lengths from armature space to the
  // object's scale.
  const float scale = QVI_v3_length(ts->armature_object->obmat[1]);
  int q = 0;
  for (int a = 0; a < ts->channel_count; a++) {
    TaskspaceChannel &chan = ts->channels[a];
    const bPoseChannel *pchan = chan.pose_channel;
    float rest[3][3], rest_inv[3][3], pose3[3][3], R[3][3];
    if (!pchan->parent) {
      QVI_m3_from_m4(rest, pchan->bone->arm_mat);
    }
    else {
      float parent3[3][3];
      QVI_m3_from_m4(parent3, pchan->parent->pose_mat);
      // The rest orientation follows the parent's current pose, so what is left after removing it
      // is this bone's own rotation and not the motion inherited from its parents.
      QVI_m3_mul_chain(rest, pchan->bone->bone_mat, parent3);
    }
    if (!QVI_m3_invert(rest_inv, rest)) {
      QVI_m3_identity(rest_inv);
    }
    QVI_m3_from_m4(pose3, pchan->pose_mat);
    QVI_m3_mul_chain(R, pose3, rest_inv);
    // Scale has to go before angles are read, because the angle formulas assume unit axes.
    QVI_m3_normalize_axes(R);
    double rotation[3][3];
    ts_rotation_from_m3(rotation, R);
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    ts_joint_values_from_rotation(short(chan.joint_kind & ~TS_JOINT_STRETCH), rotation, values);
    if (chan.joint_kind & TS_JOINT_STRETCH) {
      // The stretch length takes the last slot, after the rotation values. A swing joint with
      // stretch has dof_count 3: the swing in values[0] and values[1], the length in values[2].
      values[chan.dof_count - 1] = double(QVI_v3_dist(pchan->pose_head, pchan->pose_tail) *
                                          scale);
    }
    for (int i = 0; i < chan.dof_count && q < ts->joint_count; i++) {
      ts->joint_values[q++] = values[i];
    }
  }
}

/* ---- Frames the library asks for ---- */

static bool ts_muted(const bConstraint *con)
{
  return con->flag & CONSTRAINT_OFF;
}

/* Frame of the tree root's parent with its translation on the parent's tail. */
static bool ts_root_parent_matrix(const bPoseChannel *root, float out[4][4])
{
  if (!root->parent) {
    return false;
  }
  QVI_m4_copy(out, root->parent->pose_mat);
  QVI_v3_copy(out[3], root->parent->pose_tail);
  return true;
}

// Unit vector from b to a. Points closer than TS_EPSILON give the zero vector, which avoids a
// division by almost zero.
static void ts_v3_normalized_diff(double out[3], const double a[3], const double b[3])
{
  double len = 0.0;
  for (int i = 0; i < 3; i++) {
    out[i] = a[i] - b[i];
    len += out[i] * out[i];
  }
  len = std::sqrt(len);
  for (int i = 0; i < 3; i++) {
    out[i] = len < TS_EPSILON ? 0.0 : out[i] / len;
  }
}

static void ts_v3_cross_normalized(double out[3], const double a[3], const double b[3])
{
  const double zero[3] = {0.0, 0.0, 0.0};
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  ts_v3_normalized_diff(out, c, zero);
}

/* Turns the base so that the chain's plane goes through the pole. */
static void ts_base_pole_rotation(TaskspaceSolveScene *ts, const float base[4][4], double R[3][3])
{
  float inv_base[4][4];
  if (!QVI_m4_invert(inv_base, base)) {
    QVI_m4_identity(inv_base);
  }
  TaskspaceGoal *goal = ts->goals[0];
  bConstraint *con = ts->pole_constraint;
  const auto *data = static_cast<const bKinematicConstraint *>(con->data);

  float target[4][4], pole[4][4];
  QVI_m4_identity(target);
  QVI_m4_identity(pole);
  // Subtarget 0 is the goal and 1 is the pole. Both start as identity and are then moved into the
  // base's frame, where the armature's own frames are expressed.
  QKE_constraint_target_matrix_get(ts->owner_scene, goal->ik_constraint, 0,
                                   CONSTRAINT_OBTYPE_OBJECT, ts->armature_object, target, 1.0f);
  QKE_constraint_target_matrix_get(ts->owner_scene, con, 1, CONSTRAINT_OBTYPE_OBJECT,
                                   ts->armature_object, pole, 1.0f);
  QVI_m4_mul(target, target, inv_base);
  QVI_m4_mul(pole, pole, inv_base);

  KINE::Pose end_frame, root_frame;
  Taskspace::SegmentInfo root_info{};
  const char *root_segment = ts->channels[0].tail_segment;
  if (!ts->armature->relative_frame(ts->channels[goal->tip_channel].tail_segment, "root",
                                    end_frame) ||
      !ts->armature->relative_frame(root_segment, "root", root_frame) ||
      !ts->armature->find_segment(root_segment, root_info)) {
    // R is left untouched here, so the identity set by taskspace_base_callback stands and the base
    // is not turned.
    return;
  }
  const double back = root_info.joint == KINE::Joint::TransY ? root_info.rest_value :
                                                               root_info.length;
  double root_pos[3], goal_pos[3], pole_pos[3];
  for (int i = 0; i < 3; i++) {
    // The segment frame sits at the bone's tail, so this steps back along its Y axis to the head.
    // With unturned axes, a tail at (0, 2, 0) and a length of 2 give (0, 0, 0).
    root_pos[i] = root_frame.pos.v[i] - back * root_frame.rot[i][1];
    goal_pos[i] = double(target[3][i]);
    pole_pos[i] = double(pole[3][i]);
  }
  double d_end[3], d_goal[3], d_pole[3];
  ts_v3_normalized_diff(d_end, end_frame.pos.v, root_pos);
  ts_v3_normalized_diff(d_goal, goal_pos, root_pos);
  ts_v3_normalized_diff(d_pole, pole_pos, root_pos);

  const double c = std::cos(double(data->poleangle)), s = std::sin(double(data->poleangle));
  double x[3];
  for (int i = 0; i < 3; i++) {
    // Direction in the root bone's XZ plane that should face the pole: its X axis at pole angle 0,
    // its Z axis at 90 degrees.
    x[i] = c * root_frame.rot[i][0] + s * root_frame.rot[i][2];
  }
  /* Columns of E and P. */
  double e[3][3], p[3][3];
  // E is built from the chain's present end direction and x, P from the goal and pole directions,
  // in the same way, so R carries one onto the other. With the end and goal along Y, x along X and
  // the pole along Z, R keeps Y and sends X to Z: a quarter turn about the chain.
  ts_v3_cross_normalized(e[0], d_end, x);
  ts_v3_cross_normalized(e[1], e[0], d_end);
  ts_v3_cross_normalized(p[0], d_goal, d_pole);
  ts_v3_cross_normalized(p[1], p[0], d_goal);
  for (int i = 0; i < 3; i++) {
    e[2][i] = -d_end[i];
    p[2][i] = -d_goal[i];
  }
  /* R = P . transpose(E), with e[k] and p[k] the k-th columns. */
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      R[i][j] = 0.0;
      for (int k = 0; k < 3; k++) {
        R[i][j] += p[k][i] * e[k][j];
      }
    }
  }
}

// Multiplying on the right turns the pose about its own axes; the position is saved and put back
// so that only the orientation changes.
static void ts_rotate_right(KINE::Pose &pose, const double R[3][3])
{
  KINE::Pose turn{};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      turn.rot[i][j] = R[i][j];
    }
  }
  const KINE::Vec3 pos = pose.pos;
  taskspace_pose_mul(pose, pose, turn);
  pose.pos = pos;
}

// Gives the library the base in world space through next, and keeps the same base in armature
// space in base_frame. ts_execute_scene later builds the solved bones on base_frame, so the two
// must always get the same turn.
bool taskspace_base_callback(const Taskspace::Timestamp &timestamp, const KINE::Pose & /*current*/,
                             KINE::Pose &next, void *data)
{
  auto *ts = static_cast<TaskspaceSolveScene *>(data);
  const bPoseChannel *root = ts->channels[0].pose_channel;
  float M[4][4], P[4][4];
  if (ts_root_parent_matrix(root, P)) {
    taskspace_pose_from_m4(ts->base_frame, P);
    QVI_m4_mul(M, P, ts->armature_object->obmat);
  }
  else {
    QVI_m4_copy(M, ts->armature_object->obmat);
    float identity[4][4];
    QVI_m4_identity(identity);
    taskspace_pose_from_m4(ts->base_frame, identity);
  }
  taskspace_pose_from_m4(next, M);
  // base_frame has just been rebuilt without the pole turn, so the turn is computed afresh on
  // calls flagged as an update and never accumulates.
  if (ts->pole_constraint && ts->goal_count > 0 && (timestamp.flag & Taskspace::TIMESTEP_UPDATE)) {
    double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ts_base_pole_rotation(ts, M, R);
    ts_rotate_right(next, R);
    ts_rotate_right(ts->base_frame, R);
  }
  return true;
}

bool taskspace_target_callback(const Taskspace::Timestamp & /*timestamp*/,
                               const KINE::Pose & /*current*/, KINE::Pose &next, void *data)
{
  auto *goal = static_cast<TaskspaceGoal *>(data);
  bConstraint *con = goal->ik_constraint;
  float T[4][4];
  QVI_m4_identity(T);
  QKE_constraint_target_matrix_get(goal->owner_scene->owner_scene, con, 0,
                                   CONSTRAINT_OBTYPE_OBJECT, goal->owner_object, T, 1.0f);
  // Below full enforcement the target is blended with the tip's rest frame, carried to world space
  // through the root's parent and the object. An enforce of 0.25 puts the goal a quarter of the
  // way from rest to target.
  if (con->enforce != 1.0f && goal->mix_from_rest) {
    float rest[4][4], P[4][4];
    if (ts_root_parent_matrix(goal->root_pose_channel, P)) {
      QVI_m4_mul(rest, goal->tip_rest, P);
      QVI_m4_mul(rest, rest, goal->owner_object->obmat);
    }
    else {
      QVI_m4_mul(rest, goal->tip_rest, goal->owner_object->obmat);
    }
    QVI_m4_interpolate(T, rest, T, con->enforce);
  }
  taskspace_pose_from_m4(next, T);
  return true;
}

/* ---- Control values ---- */

static const bTaskspace *ts_goal_parameters(const TaskspaceGoal *goal)
{
  return taskspace_parameters(goal->owner_object ? goal->owner_object->pose : nullptr);
}

// Outside simulation the gain is fixed at 0.8, the value taskspace_update_parameters also gives
// the armature.
static double ts_feedback(const TaskspaceGoal *goal)
{
  return goal->simulation ? double(ts_goal_parameters(goal)->feedback) : 0.8;
}

// The sets are filled in a fixed order, position before orientation, and a group that is not
// controlled takes no entry. With control_kind 0x38 alone, values[0] is therefore the orientation.
// taskspace_copypose_error walks the array in the same way, so the two must change together.
bool taskspace_copypose_callback(const Taskspace::Timestamp & /*timestamp*/,
                                 Taskspace::ConstraintValues *values, unsigned count, void *data)
{
  auto *goal = static_cast<TaskspaceGoal *>(data);
  const bConstraint *con = goal->ik_constraint;
  const auto *ik = static_cast<const bKinematicConstraint *>(con->data);
  unsigned index = 0;
  auto fill = [&](double weight) {
    if (index >= count) {
      return;
    }
    Taskspace::ConstraintValues &v = values[index++];
    if (ts_muted(con)) {
      // A muted constraint keeps its set but with no weight; the feedback bit stays off, so no
      // gain is passed on.
      v.weight = 0.0;
      v.action = Taskspace::ACT_WEIGHT;
      return;
    }
    v.weight = weight;
    v.action = Taskspace::ACT_WEIGHT | Taskspace::ACT_FEEDBACK;
    v.feedback = ts_feedback(goal);
  };
  if (goal->control_kind & 0x7) {
    fill(double(ik->weight));
  }
  if (goal->control_kind & 0x38) {
    fill(double(ik->orientweight));
  }
  return true;
}

// Euclidean length of the residual: differences of 3 and 4 give 5.
static float ts_values_error(const Taskspace::ConstraintValues &v)
{
  double sum = 0.0;
  for (unsigned i = 0; i < v.value_count; i++) {
    const double d = v.values[i].current - v.values[i].desired;
    sum += d * d;
  }
  return float(std::sqrt(sum));
}

void taskspace_copypose_error(const Taskspace::ConstraintValues *values, unsigned count,
                              TaskspaceGoal *goal)
{
  bConstraint *con = goal->ik_constraint;
  unsigned index = 0;
  if ((goal->control_kind & 0x7) && index < count) {
    con->lin_error = ts_values_error(values[index++]);
  }
  if ((goal->control_kind & 0x38) && index < count) {
    con->rot_error = ts_values_error(values[index++]);
  }
}

bool taskspace_distance_callback(const Taskspace::Timestamp &timestamp,
                                 Taskspace::ConstraintValues *values, unsigned count, void *data)
{
  auto *goal = static_cast<TaskspaceGoal *>(data);
  const bConstraint *con = goal->ik_constraint;
  const auto *ik = static_cast<const bKinematicConstraint *>(con->data);
  if (count == 0 || values[0].value_count == 0) {
    return true;
  }
  Taskspace::ConstraintValues &v = values[0];
  Taskspace::ConstraintSingleValue &single = v.values[0];
  if (ts_muted(con)) {
    v.action |= Taskspace::ACT_WEIGHT;
    v.weight = 0.0;
    return true;
  }
  const double dist = double(ik->dist);
  v.weight = double(ik->weight);
  /* A limit that holds needs no correction. */
  if ((ik->mode == LIMITDIST_INSIDE && single.current <= dist) ||
      (ik->mode == LIMITDIST_OUTSIDE && single.current >= dist)) {
    // Only the pull is dropped; the desired value below is still refreshed. With an inside limit
    // of 2, a current distance of 1.5 gets weight 0, while 2.3 keeps the constraint's weight.
    v.weight = 0.0;
  }
  // The desired value and gain are set at the start of a step and left alone during its substeps,
  // while the weight is re-evaluated on each call.
  if (!(timestamp.flag & Taskspace::TIMESTEP_SUBSTEP)) {
    switch (ik->mode) {
      case LIMITDIST_INSIDE:
        // Aims 5 percent past the limit so the solution settles inside it and not on its edge: a
        // distance of 2 gives 1.9 here and 2.1 for the outside mode.
        single.desired = dist * 0.95;
        break;
      case LIMITDIST_OUTSIDE:
        single.desired = dist * 1.05;
        break;
      default:
        single.desired = dist;
        break;
    }
    single.action = Taskspace::ACT_VALUE | Taskspace::ACT_FEEDBACK;
    /* The gain is the group's: without its bit the set keeps its own. */
    v.feedback = ts_feedback(goal);
    v.action |= Taskspace::ACT_FEEDBACK;
  }
  v.action |= Taskspace::ACT_WEIGHT;
  return true;
}

void taskspace_distance_error(const Taskspace::ConstraintValues *values, unsigned count,
                              TaskspaceGoal *goal)
{
  if (count && values[0].value_count) {
    // The sign is kept: a current distance of 2.3 against a desired 1.9 stores 0.4, and a distance
    // that is too short stores a negative error.
    goal->ik_constraint->lin_error = float(values[0].values[0].current -
                                           values[0].values[0].desired);
  }
}

bool taskspace_joint_callback(const Taskspace::Timestamp & /*timestamp*/,
                              Taskspace::ConstraintValues *values, unsigned count, void *data)
{
  auto *chan = static_cast<TaskspaceChannel *>(data);
  const bPoseChannel *pchan = chan->pose_channel;
  const short kind = short(chan->joint_kind & ~TS_JOINT_STRETCH);
  // The desired posture comes from the bone's own rotation channels, not from pose_mat. It is
  // decomposed once and reused until ts_execute_scene clears the flag at the start of the next
  // run.
  if (!chan->joint_values_valid) {
    float m[3][3];
    if (pchan->rotmode > 0) {
      QVI_euler_order_to_m3(m, pchan->eul, pchan->rotmode);
    }
    else if (pchan->rotmode == -1) {
      QVI_axis_angle_to_m3(m, pchan->rotAxis, pchan->rotAngle);
    }
    else {
      // Normalizes a copy, so the bone's stored quaternion is not altered.
      float q[4];
      QVI_quat_copy(q, pchan->quat);
      QVI_quat_normalize(q);
      QVI_quat_to_m3(m, q);
    }
    double rotation[3][3];
    ts_rotation_from_m3(rotation, m);
    ts_joint_values_from_rotation(kind, rotation, chan->joint_values);
    chan->joint_values_valid = 1;
  }
  const double feedback = double(
      taskspace_parameters(chan->owner_object ? chan->owner_object->pose : nullptr)->feedback);
  for (unsigned r = 0; r < count; r++) {
    Taskspace::ConstraintValues &v = values[r];
    // Finds where this set's values begin in joint_values, following the slots chosen by
    // ts_joint_values_from_rotation. For a swing-twist joint, id 3 reads the twist in slot 2 and
    // any other id starts at the swing in slot 0. Kinds with a single set start at 0.
    int index = 0;
    if (kind == TS_JOINT_RXY) {
      index = v.id == 2 ? 0 : 1;
    }
    else if (kind == TS_JOINT_RYZ) {
      index = v.id == 4 ? 0 : 1;
    }
    else if (kind == TS_JOINT_SWING_TWIST) {
      index = v.id == 3 ? 2 : 0;
    }
    for (unsigned i = 0; i < v.value_count && index < 4; i++, index++) {
      v.values[i].desired = chan->joint_values[index];
      v.values[i].action = Taskspace::ACT_VALUE;
    }
    v.weight = double(pchan->ikrotweight);
    v.feedback = feedback;
    v.action = Taskspace::ACT_WEIGHT | Taskspace::ACT_FEEDBACK;
  }
  return true;
}

/* ---- Execution ---- */

static void ts_execute_scene(Scene *scene, Object *ob, TaskspaceSolveScene *ts,
                             const bTaskspace *param, float ctime, float frame_duration)
{
  const bool simulation = param->flag & TASKSPACE_SIMULATION;
  for (int a = 0; a < ts->channel_count; a++) {
    TaskspaceChannel &chan = ts->channels[a];
    bPoseChannel *pchan = chan.pose_channel;
    // Without simulation the solve starts from the animated pose, so each bone has to be evaluated
    // before taskspace_convert_pose reads its pose_mat. In simulation this is skipped and no joint
    // values are loaded.
    if (!simulation && !(pchan->flag & POSE_DONE)) {
      QKE_pose_channel_solve(scene, ob, pchan, ctime, 1);
    }
    pchan->flag |= POSE_CHAIN | POSE_DONE;
    chan.joint_values_valid = 0;
  }

  bool any_active = false;
  for (int i = ts->goal_count - 1; i >= 0 && !any_active; i--) {
    any_active = !ts_muted(ts->goals[i]->ik_constraint);
  }
  // With every goal muted, the armature's own constraints can still give the solver work; only
  // when there are none either is the solve skipped.
  if (!any_active && ts->armature->own_constraint_count() == 0) {
    return;
  }

  /* Kept positive so that the cache's millisecond times do not wrap. */
  const double timestamp = double(ctime) * double(frame_duration) + 2147483.648;
  double timestep = double(frame_duration);
  unsigned substeps = (param->flag & TASKSPACE_AUTO_STEP) ? 0u : unsigned(param->numstep);
  bool reiterate = param->flag & TASKSPACE_REITERATION;
  bool interpolate = true;

  if (simulation) {
    ts->solver->set_param(0, double(param->maxvel));
  }
  else {
    taskspace_convert_pose(ts);
    ts->armature->set_joint_values(ts->joint_values, unsigned(ts->joint_count));
    // A static solve is one unit step with no substeps, iterated to convergence, in keeping with
    // the step sizes of 1.0 set by taskspace_update_parameters.
    timestep = 1.0;
    reiterate = true;
    interpolate = false;
    substeps = 0;
  }

  if (ts->cache && !reiterate && interpolate) {
    // Whole milliseconds, rounded. Frame 10 at 25 frames per second is 0.4 s, giving 2147484048; a
    // preceding item at 2147484008 makes the timestep 0.04 s. Frame -10 still gives a positive
    // 2147483248.
    const unsigned ms = unsigned(timestamp * 1000.0 + 0.5);
    unsigned item_ms = 0;
    if (ts->cache->item_preceding(ts->armature, ms, &item_ms)) {
      if (item_ms != 0) {
        timestep = double(unsigned(ms - item_ms)) / 1000.0;
      }
    }
    else if (param->flag & TASKSPACE_INITIAL_REITERATION) {
      // No earlier state exists to continue from, so this first run iterates to a settled pose.
      reiterate = true;
    }
  }

  // The fifth argument is raised only on the update that ends a simulated run: this one when
  // nothing is iterated, otherwise the closing update after the loop. A static solve never raises
  // it.
  ts->solver_scene->update(timestamp, timestep, substeps, false, !reiterate, interpolate);
  if (reiterate) {
    for (int i = 0; i < param->numiter; i++) {
      // Either measure falling below the precision ends the loop, so joints that have stopped
      // moving are enough even if numiter is not reached.
      if (ts->armature->max_joint_change() < double(param->precision) ||
          ts->armature->max_end_effector_change() < double(param->precision)) {
        break;
      }
      ts->solver_scene->update(timestamp, timestep, substeps, true, false, interpolate);
    }
    if (interpolate) {
      ts->solver_scene->update(timestamp, timestep, substeps, true, true, true);
    }
  }

  for (int i = ts->goal_count - 1; i >= 0; i--) {
    TaskspaceGoal *goal = ts->goals[i];
    // Skipped goals keep the error values they already had.
    if (ts_muted(goal->ik_constraint) || !goal->constraint_set || !goal->error_callback) {
      continue;
    }
    Taskspace::ConstraintValues *values = nullptr;
    const unsigned count = goal->constraint_set->control_values(&values);
    if (values) {
      goal->error_callback(values, count, goal);
    }
  }

  for (int a = 0; a < ts->channel_count; a++) {
    TaskspaceChannel &chan = ts->channels[a];
    KINE::Pose relative;
    const bool first = a == 0 || chan.parent < 0;
    const char *base = first ? "root" : ts->channels[chan.parent].tail_segment;
    Taskspace::SegmentInfo info{};
    if (!ts->armature->relative_frame(chan.tail_segment, base, relative) ||
        !ts->armature->find_segment(chan.tail_segment, info)) {
      // Later channels may build on this one's frame, so writing back stops here and the remaining
      // bones keep their pose.
      break;
    }
    // Uses the parent's frame from earlier in this loop, so parents must come before their
    // children in the channel array.
    taskspace_pose_mul(chan.frame, first ? ts->base_frame : ts->channels[chan.parent].frame,
                       relative);
    double scale = 1.0, length = info.length;
    if (info.joint == KINE::Joint::TransY) {
      // A stretch joint scales the bone by its present length over its rest length: 3 over 2 gives
      // 1.5. A zero rest length falls back to 1.
      scale = info.rest_value != 0.0 ? info.value / info.rest_value : 1.0;
      length = info.value;
    }
    bPoseChannel *pchan = chan.pose_channel;
    taskspace_pose_to_m4(pchan->pose_mat, chan.frame);
    for (int i = 0; i < 3; i++) {
      pchan->pose_tail[i] = float(chan.frame.pos.v[i]);
    }
    // The solved frame lies at the tail, so the head is found by going back along the Y axis. This
    // must precede the scaling below: with the axis already at 1.5, a length of 3 would step back
    // 4.5.
    QVI_v3_madd(pchan->pose_head, pchan->pose_tail, pchan->pose_mat[1], -float(length));
    QVI_v3_copy(pchan->pose_mat[3], pchan->pose_head);
    for (int i = 0; i < 3; i++) {
      QVI_v3_scale(pchan->pose_mat[i], pchan->pose_mat[i], float(scale));
    }
  }
}

// A pose may hold several solve scenes, one per tree; the one whose first channel is the given
// root is run and the search ends there.
void taskspace_execute(Scene *scene, Object *ob, bPoseChannel *root, float ctime)
{
  bPose *pose = ob ? ob->pose : nullptr;
  if (!pose || !pose->ikdata || !root) {
    return;
  }
  for (TaskspaceSolveScene *ts = static_cast<TaskspacePoseData *>(pose->ikdata)->first; ts;
       ts = ts->next) {
    if (ts->channels[0].pose_channel != root) {
      continue;
    }
    // Seconds per frame: a rate of 30 with a base of 1 gives about 0.033. Without a scene or a
    // rate, 25 frames per second is assumed.
    const float frame_duration = scene && scene->r.frs_sec ?
                                     scene->r.frs_sec_base / float(scene->r.frs_sec) :
                                     1.0f / 25.0f;
    ts_execute_scene(scene, ob, ts, taskspace_parameters(pose), ctime, frame_duration);
    return;
  }
}

void taskspace_clear_cache(bPose *pose)
{
  if (!pose || !pose->ikdata) {
    return;
  }
  for (TaskspaceSolveScene *ts = static_cast<TaskspacePoseData *>(pose->ikdata)->first; ts;
       ts = ts->next) {
    if (ts->cache) {
      // Time 0 lies far below the offset timestamps used by ts_execute_scene, so clearing from
      // there covers the whole run.
      ts->cache->clear_from(0.0);
    }
  }
}

void taskspace_update_parameters(bPose *pose)
{
  if (!pose || !pose->ikdata || !pose->ikparam) {
    return;
  }
  const auto *param = static_cast<const bTaskspace *>(pose->ikparam);
  for (TaskspaceSolveScene *ts = static_cast<TaskspacePoseData *>(pose->ikdata)->first; ts;
       ts = ts->next) {
    const double arm_length = ts->armature->arm_length();
    // Damping is made proportional to the reach of the arm, so one setting behaves alike on small
    // and large rigs: a dampmax of 0.1 on an arm of length 2 gives 0.2.
    ts->solver->set_param(1, arm_length * double(param->dampmax));
    ts->solver->set_param(2, arm_length * double(param->dampeps));
    double feedback;
    if (param->flag & TASKSPACE_SIMULATION) {
      ts->solver_scene->set_step_sizes(double(param->minstep), double(param->maxstep));
      ts->solver->set_param(0, double(param->maxvel));
      feedback = double(param->feedback);
    }
    else {
      ts->solver_scene->set_step_sizes(1.0, 1.0);
      // Static solves ignore the user's speed limit and gain and use fixed ones. ts_execute_scene
      // sets parameter 0 again only in simulation, so this value holds for every static run.
      ts->solver->set_param(0, 0.52);
      feedback = 0.8;
    }
    ts->armature->set_feedback(feedback);
  }
}
