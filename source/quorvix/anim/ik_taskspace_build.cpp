/* The Taskspace IK solver's scenes: building them from a pose's IK trees (segments per channel,
 * goals per target, the base and target frames and the constraint sets), keeping them on the
 * pose and destroying them. */
#include "QKE_ik.h"
#include "QKE_ik_taskspace.h"
#include "ik_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <cmath>
#include <cstring>

static bTaskspace taskspace_default_parameters = {};

bTaskspace *taskspace_parameters(bPose *pose)
{
  if (pose && pose->ikparam) {
    return static_cast<bTaskspace *>(pose->ikparam);
  }
  if (taskspace_default_parameters.iksolver == 0) {
    QKE_taskspace_defaults(&taskspace_default_parameters);
  }
  return &taskspace_default_parameters;
}

/* ---- Frames ---- */

void taskspace_pose_from_m4(KINE::Pose &out, const float m[4][4])
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      out.rot[i][j] = double(m[j][i]);
    }
    out.pos.v[i] = double(m[3][i]);
  }
}

void taskspace_pose_to_m4(float out[4][4], const KINE::Pose &pose)
{
  QVI_m4_identity(out);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      out[j][i] = float(pose.rot[i][j]);
    }
  }
}

void taskspace_pose_mul(KINE::Pose &out, const KINE::Pose &a, const KINE::Pose &b)
{
  KINE::Pose r;
  for (int i = 0; i < 3; i++) {
    r.pos.v[i] = a.pos.v[i];
    for (int k = 0; k < 3; k++) {
      r.pos.v[i] += a.rot[i][k] * b.pos.v[k];
    }
    for (int j = 0; j < 3; j++) {
      r.rot[i][j] = 0.0;
      for (int k = 0; k < 3; k++) {
        r.rot[i][j] += a.rot[i][k] * b.rot[k][j];
      }
    }
  }
  out = r;
}

static KINE::Pose ts_identity_pose()
{
  KINE::Pose p{};
  p.rot[0][0] = p.rot[1][1] = p.rot[2][2] = 1.0;
  return p;
}

/* ---- Joint kinds ---- */

short taskspace_joint_kind(const bPoseChannel *pchan, int allow_stretch, int *r_dof_count)
{
  static const short lock[3] = {BONE_IK_NO_XDOF, BONE_IK_NO_YDOF, BONE_IK_NO_ZDOF};
  static const short temp_lock[3] = {BONE_IK_NO_XDOF_TEMP, BONE_IK_NO_YDOF_TEMP,
                                     BONE_IK_NO_ZDOF_TEMP};
  static const short limit[3] = {BONE_IK_XLIMIT, BONE_IK_YLIMIT, BONE_IK_ZLIMIT};
  bool free_axis[3];
  bool any_limit = false;
  for (int axis = 0; axis < 3; axis++) {
    free_axis[axis] = !(pchan->ikflag & (lock[axis] | temp_lock[axis]));
    if (free_axis[axis] && (pchan->ikflag & limit[axis])) {
      /* A limit of 0..0 leaves the axis nothing to turn. */
      free_axis[axis] = pchan->limitmin[axis] < 0.0f || pchan->limitmax[axis] > 0.0f;
      any_limit = any_limit || free_axis[axis];
    }
  }
  const int bits = (free_axis[0] ? 1 : 0) | (free_axis[1] ? 2 : 0) | (free_axis[2] ? 4 : 0);
  short kind = TS_JOINT_FIXED;
  int dof = 0;
  switch (bits) {
    case 1:
      kind = TS_JOINT_RX, dof = 1;
      break;
    case 2:
      kind = TS_JOINT_RY, dof = 1;
      break;
    case 3:
      kind = TS_JOINT_RXY, dof = 2;
      break;
    case 4:
      kind = TS_JOINT_RZ, dof = 1;
      break;
    case 5:
      kind = TS_JOINT_SWING, dof = 2;
      break;
    case 6:
      kind = TS_JOINT_RYZ, dof = 2;
      break;
    case 7:
      kind = any_limit ? TS_JOINT_SWING_TWIST : TS_JOINT_SPHERE, dof = 3;
      break;
    default:
      break;
  }
  if (allow_stretch && pchan->ikstretch > 0.0f) {
    kind |= TS_JOINT_STRETCH;
    dof++;
  }
  if (r_dof_count) {
    *r_dof_count = dof;
  }
  return kind;
}

/* ---- Names ---- */

static char *ts_name(const char *a, const char *b, const char *c = "")
{
  const size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  char *name = static_cast<char *>(MEM_alloc_block(la + lb + lc + 1, "Taskspace name"));
  if (name) {
    memcpy(name, a, la);
    memcpy(name + la, b, lb);
    memcpy(name + la + lb, c, lc + 1);
  }
  return name;
}

/* ---- Destroying ---- */

void taskspace_scene_destroy(TaskspaceSolveScene *ts)
{
  if (!ts) {
    return;
  }
  /* The solver scene refers to everything else, so it goes first. */
  delete ts->solver_scene;
  for (int i = 0; i < ts->goal_count; i++) {
    TaskspaceGoal *goal = ts->goals[i];
    if (!goal) {
      continue;
    }
    delete goal->constraint_set;
    delete goal->target_frame;
    ik_free_block(goal->target_name);
    ik_free_block(goal->constraint_name);
    MEM_free_block(goal);
  }
  ik_free_block(ts->goals);
  if (ts->channels) {
    for (int i = 0; i < ts->channel_count; i++) {
      ik_free_block(ts->channels[i].tail_segment);
      ik_free_block(ts->channels[i].head_segment);
    }
    MEM_free_block(ts->channels);
  }
  delete ts->solver;
  delete ts->armature;
  delete ts->base;
  delete ts->cache;
  ik_free_block(ts->joint_values);
  MEM_free_block(ts);
}

void taskspace_remove_pose_data(bPose *pose)
{
  if (!pose || !pose->ikdata) {
    return;
  }
  auto *data = static_cast<TaskspacePoseData *>(pose->ikdata);
  while (TaskspaceSolveScene *ts = data->first) {
    data->first = ts->next;
    taskspace_scene_destroy(ts);
  }
  MEM_free_block(data);
  pose->ikdata = nullptr;
}

/* ---- Building ---- */

static bool ts_library_complete(const QKE_TaskspaceLibrary &lib)
{
  return lib.armature_new && lib.scene_new && lib.moving_frame_new && lib.copy_pose_new &&
         lib.distance_new && lib.solver_new && lib.cache_new && lib.rotation_angle;
}

/* Adds one segment; name becomes the channel's newest segment name. */
static bool ts_add_segment(TaskspaceSolveScene *ts, TaskspaceChannel &chan, const char *bone,
                           const char *suffix, KINE::Joint::Kind kind, const KINE::Pose &tip,
                           double rest_value, const char **parent)
{
  char *name = ts_name(bone, suffix);
  if (!name || !ts->armature->add_segment(name, *parent, KINE::Joint(kind), tip, rest_value)) {
    ik_free_block(name);
    return false;
  }
  ik_free_block(chan.head_segment);
  chan.head_segment = chan.tail_segment;
  chan.tail_segment = name;
  *parent = name;
  return true;
}

static bool ts_limit(TaskspaceSolveScene *ts, const char *segment, unsigned value, float min,
                     float max)
{
  return ts->armature->add_limit(segment, value, double(min), double(max)) >= 0;
}

static bool ts_build_channel_segments(TaskspaceSolveScene *ts, int index, float scale,
                                      double *weights, int *weight_count)
{
  TaskspaceChannel &chan = ts->channels[index];
  bPoseChannel *pchan = chan.pose_channel;
  Bone *bone = pchan->bone;
  const char *parent = chan.parent < 0 ? "root" : ts->channels[chan.parent].tail_segment;
  const char *hang = parent;
  const bool stretch = chan.joint_kind & TS_JOINT_STRETCH;
  const double length = double(bone->length * scale);

  KINE::Pose tail = ts_identity_pose();
  tail.pos.v[1] = stretch ? 0.0 : length;
  KINE::Pose head{};
  float head_mat[4][4];
  QVI_m4_from_m3(head_mat, bone->bone_mat);
  taskspace_pose_from_m4(head, head_mat);
  for (int i = 0; i < 3; i++) {
    head.pos.v[i] = double(bone->head[i] * scale);
  }
  const double head_offset = std::sqrt(head.pos.v[0] * head.pos.v[0] +
                                       head.pos.v[1] * head.pos.v[1] +
                                       head.pos.v[2] * head.pos.v[2]);
  if (head_offset > 1e-6 || QKE_taskspace_library.rotation_angle(head.rot) > 1e-6) {
    if (!ts_add_segment(ts, chan, bone->name, ":H", KINE::Joint::Fixed, head, 0.0, &parent)) {
      return false;
    }
  }

  const KINE::Pose identity = ts_identity_pose();
  auto weight = [&](double w) { weights[(*weight_count)++] = w; };
  const float *stiff = pchan->stiffness;
  const short ikflag = pchan->ikflag;
  const bool callback = ikflag & BONE_IK_ROTCTL;
  auto axis_controls = [&](int axis, short limit_bit) {
    if ((ikflag & limit_bit) &&
        !ts_limit(ts, chan.tail_segment, 0, pchan->limitmin[axis], pchan->limitmax[axis])) {
      return false;
    }
    if (callback &&
        ts->armature->add_joint_callback(chan.tail_segment, taskspace_joint_callback, &chan) < 0) {
      return false;
    }
    return true;
  };
  bool ok = true;
  switch (chan.joint_kind & ~TS_JOINT_STRETCH) {
    case TS_JOINT_FIXED:
      if (!stretch) {
        ok = ts_add_segment(ts, chan, bone->name, ":F", KINE::Joint::Fixed, tail, 0.0, &parent);
      }
      break;
    case TS_JOINT_RX:
      ok = ts_add_segment(ts, chan, bone->name, ":RX", KINE::Joint::RotX, tail, 0.0, &parent) &&
           axis_controls(0, BONE_IK_XLIMIT);
      weight(1.0 - stiff[0]);
      break;
    case TS_JOINT_RY:
      ok = ts_add_segment(ts, chan, bone->name, ":RY", KINE::Joint::RotY, tail, 0.0, &parent) &&
           axis_controls(1, BONE_IK_YLIMIT);
      weight(1.0 - stiff[1]);
      break;
    case TS_JOINT_RZ:
      ok = ts_add_segment(ts, chan, bone->name, ":RZ", KINE::Joint::RotZ, tail, 0.0, &parent) &&
           axis_controls(2, BONE_IK_ZLIMIT);
      weight(1.0 - stiff[2]);
      break;
    case TS_JOINT_RXY:
      ok = ts_add_segment(ts, chan, bone->name, ":RX", KINE::Joint::RotX, identity, 0.0,
                          &parent) &&
           axis_controls(0, BONE_IK_XLIMIT) &&
           ts_add_segment(ts, chan, bone->name, ":RY", KINE::Joint::RotY, tail, 0.0, &parent) &&
           axis_controls(1, BONE_IK_YLIMIT);
      weight(1.0 - stiff[0]);
      weight(1.0 - stiff[1]);
      break;
    case TS_JOINT_RYZ:
      ok = ts_add_segment(ts, chan, bone->name, ":RZ", KINE::Joint::RotZ, identity, 0.0,
                          &parent) &&
           axis_controls(2, BONE_IK_ZLIMIT) &&
           ts_add_segment(ts, chan, bone->name, ":RY", KINE::Joint::RotY, tail, 0.0, &parent) &&
           axis_controls(1, BONE_IK_YLIMIT);
      weight(1.0 - stiff[2]);
      weight(1.0 - stiff[1]);
      break;
    case TS_JOINT_SWING:
    case TS_JOINT_SWING_TWIST: {
      const bool twist = (chan.joint_kind & ~TS_JOINT_STRETCH) == TS_JOINT_SWING_TWIST;
      ok = ts_add_segment(ts, chan, bone->name, ":SW", KINE::Joint::Swing,
                          twist ? identity : tail, 0.0, &parent);
      ok = ok && (!(ikflag & BONE_IK_XLIMIT) ||
                  ts_limit(ts, chan.tail_segment, 0, pchan->limitmin[0], pchan->limitmax[0]));
      ok = ok && (!(ikflag & BONE_IK_ZLIMIT) ||
                  ts_limit(ts, chan.tail_segment, 1, pchan->limitmin[2], pchan->limitmax[2]));
      ok = ok && (!callback || ts->armature->add_joint_callback(
                                   chan.tail_segment, taskspace_joint_callback, &chan) >= 0);
      weight(1.0 - stiff[0]);
      weight(1.0 - stiff[2]);
      if (twist) {
        ok = ok &&
             ts_add_segment(ts, chan, bone->name, ":RY", KINE::Joint::RotY, tail, 0.0, &parent) &&
             axis_controls(1, BONE_IK_YLIMIT);
        weight(1.0 - stiff[1]);
      }
      break;
    }
    case TS_JOINT_SPHERE:
      ok = ts_add_segment(ts, chan, bone->name, ":SJ", KINE::Joint::Sphere, tail, 0.0, &parent) &&
           (!callback || ts->armature->add_joint_callback(chan.tail_segment,
                                                          taskspace_joint_callback, &chan) >= 0);
      weight(1.0 - stiff[0]);
      weight(1.0 - stiff[1]);
      weight(1.0 - stiff[2]);
      break;
    default:
      ok = false;
      break;
  }
  if (ok && stretch) {
    ok = ts_add_segment(ts, chan, bone->name, ":TY", KINE::Joint::TransY, identity, length,
                        &parent);
    const double s = double(pchan->ikstretch);
    weight(s * s > 0.01 ? s * s : 0.01);
  }
  /* A channel of one segment has what it hangs from before it. */
  if (ok && !chan.head_segment) {
    chan.head_segment = ts_name(hang, "");
  }
  return ok && chan.tail_segment;
}

/* Average length of the bones from the tip channel up to the tree's root. */
static double ts_arm_length(const TaskspaceSolveScene *ts, int tip, float scale)
{
  double sum = 0.0;
  int count = 0;
  for (int a = tip; a >= 0; a = ts->channels[a].parent) {
    sum += double(ts->channels[a].pose_channel->bone->length * scale);
    count++;
  }
  return count ? sum / count : 0.0;
}

static unsigned ts_copypose_control_bits(short flag)
{
  unsigned bits = 0;
  if (flag & CONSTRAINT_IK_ROT) {
    bits |= (flag & CONSTRAINT_IK_NO_ROT_X) ? 0 : 0x8;
    bits |= (flag & CONSTRAINT_IK_NO_ROT_Y) ? 0 : 0x10;
    bits |= (flag & CONSTRAINT_IK_NO_ROT_Z) ? 0 : 0x20;
  }
  if (flag & CONSTRAINT_IK_POS) {
    bits |= (flag & CONSTRAINT_IK_NO_POS_X) ? 0 : 0x1;
    bits |= (flag & CONSTRAINT_IK_NO_POS_Y) ? 0 : 0x2;
    bits |= (flag & CONSTRAINT_IK_NO_POS_Z) ? 0 : 0x4;
  }
  return bits;
}

static bool ts_build_goal_sets(TaskspaceSolveScene *ts, const char *armature_name, float scale,
                               const float rest_inv[4][4])
{
  const QKE_TaskspaceLibrary &lib = QKE_taskspace_library;
  for (int i = 0; i < ts->goal_count; i++) {
    TaskspaceGoal *goal = ts->goals[i];
    auto *data = static_cast<bKinematicConstraint *>(goal->ik_constraint->data);
    const double arm_length = ts_arm_length(ts, goal->tip_channel, scale);

    Bone *tip_bone = ts->channels[goal->tip_channel].pose_channel->bone;
    float tip_mat[4][4];
    QVI_m4_copy(tip_mat, tip_bone->arm_mat);
    QVI_v3_copy(tip_mat[3], tip_bone->arm_tail);
    QVI_m4_mul(goal->tip_rest, tip_mat, rest_inv);
    goal->mix_from_rest = (!ts->pole_constraint && data->type == CONSTRAINT_IK_TYPE_COPYPOSE);

    KINE::Pose initial = ts_identity_pose();
    const Taskspace::Timestamp start{0.0, 0.0, 0};
    taskspace_target_callback(start, initial, initial, goal);
    goal->target_frame = lib.moving_frame_new(initial);
    if (!goal->target_frame) {
      return false;
    }
    goal->target_frame->set_callback(taskspace_target_callback, goal);
    if (!ts->solver_scene->add_object(goal->target_name, goal->target_frame, nullptr)) {
      return false;
    }

    if (data->type == CONSTRAINT_IK_TYPE_COPYPOSE) {
      const unsigned bits = ts_copypose_control_bits(data->flag);
      if (!bits) {
        continue;
      }
      Taskspace::CopyPose *set = lib.copy_pose_new(bits, bits, arm_length, 1e-6, 100);
      goal->constraint_set = set;
      if (!set) {
        return false;
      }
      set->set_position_weight(double(data->weight));
      set->set_rotation_weight(double(data->orientweight));
      set->set_callback(taskspace_copypose_callback, goal);
      goal->error_callback = taskspace_copypose_error;
      goal->control_kind = short(bits);
      const bool target_reference = data->flag & CONSTRAINT_IK_REF_TARGET;
      if (!ts->solver_scene->add_constraint_set(
              goal->constraint_name, set, target_reference ? goal->target_name : armature_name,
              target_reference ? armature_name : goal->target_name, goal->end_effector)) {
        return false;
      }
    }
    else if (data->type == CONSTRAINT_IK_TYPE_DISTANCE) {
      Taskspace::Distance *set = lib.distance_new(arm_length, 1e-6, 100);
      goal->constraint_set = set;
      if (!set) {
        return false;
      }
      set->set_distance(double(data->dist));
      set->set_callback(taskspace_distance_callback, goal);
      goal->error_callback = taskspace_distance_error;
      set->run_every_substep(true);
      if (!ts->solver_scene->add_constraint_set(goal->constraint_name, set, armature_name,
                                                goal->target_name, goal->end_effector)) {
        return false;
      }
    }
  }
  return true;
}

static TaskspaceSolveScene *ts_convert_tree(Scene *scene, Object *ob, bPoseChannel *root,
                                            const PoseTree *tree)
{
  const QKE_TaskspaceLibrary &lib = QKE_taskspace_library;
  auto *ts = MEM_calloc_struct<TaskspaceSolveScene>("TaskspaceSolveScene");
  if (!ts) {
    return nullptr;
  }
  ts->owner_scene = scene;
  ts->armature_object = ob;
  ts->channel_count = tree->channel_count;
  ts->armature = lib.armature_new();
  ts->solver_scene = lib.scene_new();
  ts->channels = MEM_calloc_array<TaskspaceChannel>(size_t(tree->channel_count),
                                                    "TaskspaceChannel");
  if (!ts->armature || !ts->solver_scene || !ts->channels) {
    return ts;
  }

  bPose *pose = ob->pose;
  bTaskspace *param = taskspace_parameters(pose);
  const bool game = pose->flag & POSE_GAME_ENGINE;
  if (game && !(param->flag & TASKSPACE_AUTO_STEP)) {
    float step = scene && scene->r.frs_sec ? scene->r.frs_sec_base / float(scene->r.frs_sec)
                                           : 0.04f;
    if (param->numstep > 0) {
      step /= float(param->numstep);
    }
    param->minstep = param->maxstep = step;
    param->flag |= TASKSPACE_AUTO_STEP;
  }
  if ((param->flag & TASKSPACE_SIMULATION) && !game) {
    ts->cache = lib.cache_new();
    if (!ts->cache) {
      return ts;
    }
  }
  if (param->solver != Taskspace::WSDLSSolver && param->solver != Taskspace::WDLSSolver) {
    return ts;
  }
  ts->solver = lib.solver_new(Taskspace::SolverKind(param->solver));
  if (!ts->solver) {
    return ts;
  }

  const float scale = QVI_v3_length(ob->obmat[1]);
  for (int a = 0; a < tree->channel_count; a++) {
    TaskspaceChannel &chan = ts->channels[a];
    chan.pose_channel = tree->channels[a];
    chan.parent = a == 0 ? -1 : tree->parent_index[a];
    chan.owner_object = ob;
    int dof = 0;
    chan.joint_kind = taskspace_joint_kind(chan.pose_channel, tree->allow_stretch, &dof);
    chan.dof_count = (unsigned char)dof;
    ts->joint_count += dof;
    if (!chan.pose_channel->bone) {
      return ts;
    }
  }
  ts->joint_values = MEM_calloc_array<double>(size_t(ts->joint_count > 0 ? ts->joint_count : 1),
                                              "Taskspace joint values");
  if (!ts->joint_values) {
    return ts;
  }
  if (game) {
    taskspace_convert_pose(ts);
  }
  else {
    int q = 0;
    for (int a = 0; a < ts->channel_count; a++) {
      const TaskspaceChannel &chan = ts->channels[a];
      q += chan.dof_count;
      if (chan.joint_kind & TS_JOINT_STRETCH) {
        ts->joint_values[q - 1] = double(chan.pose_channel->bone->length * scale);
      }
    }
  }

  auto *weights = MEM_calloc_array<double>(size_t(ts->joint_count > 0 ? ts->joint_count : 1),
                                           "Taskspace joint weights");
  if (!weights) {
    return ts;
  }
  int weight_count = 0;
  for (int a = 0; a < ts->channel_count; a++) {
    if (!ts_build_channel_segments(ts, a, scale, weights, &weight_count)) {
      MEM_free_block(weights);
      return ts;
    }
  }
  ts->armature->set_joint_weights(weights, unsigned(weight_count));
  MEM_free_block(weights);

  const int target_count = QVI_list_count(&tree->target_list);
  ts->goals = MEM_calloc_array<TaskspaceGoal *>(size_t(target_count > 0 ? target_count : 1),
                                                "Taskspace goals");
  if (!ts->goals) {
    return ts;
  }
  for (const PoseTarget *target = static_cast<const PoseTarget *>(tree->target_list.first);
       target; target = target->next) {
    auto *goal = MEM_calloc_struct<TaskspaceGoal>("TaskspaceGoal");
    if (!goal) {
      return ts;
    }
    ts->goals[ts->goal_count++] = goal;
    goal->owner_scene = ts;
    goal->simulation = 1;
    goal->mix_from_rest = 1;
    const TaskspaceChannel &tip = ts->channels[target->tip_index];
    const int end_effector = ts->armature->add_end_effector(tip.tail_segment);
    if (end_effector < 0) {
      return ts;
    }
    bConstraint *con = target->constraint;
    goal->end_effector = short(end_effector);
    goal->ik_constraint = con;
    goal->tip_channel = short(target->tip_index);
    goal->simulation = (param->flag & TASKSPACE_SIMULATION) ? 1 : 0;
    goal->root_pose_channel = root;
    goal->owner_object = ob;
    goal->target_name = ts_name(tip.pose_channel->name, ":T:", con->name);
    goal->constraint_name = ts_name(tip.pose_channel->name, ":C:", con->name);
    if (!goal->target_name || !goal->constraint_name) {
      return ts;
    }
    if (target_count == 1 && static_cast<bKinematicConstraint *>(con->data)->poletar) {
      ts->pole_constraint = con;
    }
  }

  {
    KINE::Pose initial = ts_identity_pose();
    const Taskspace::Timestamp start{0.0, 0.0, 0};
    taskspace_base_callback(start, initial, initial, ts);
    ts->base = lib.moving_frame_new(initial);
    if (!ts->base) {
      return ts;
    }
    ts->base->set_callback(taskspace_base_callback, ts);
  }
  char *base_name = ts_name(ob->id.name, ":B");
  char *armature_name = ts_name(ob->id.name, ":AR");
  bool ok = base_name && armature_name &&
            ts->solver_scene->add_object(base_name, ts->base, nullptr) &&
            ts->solver_scene->add_object(armature_name, ts->armature, base_name);
  if (ok) {
    ts->armature->set_joint_values(ts->joint_values, unsigned(ts->joint_count));

    float rest[4][4], rest_inv[4][4];
    QVI_m4_identity(rest);
    if (Bone *parent_bone = root->parent ? root->parent->bone : nullptr) {
      QVI_m4_copy(rest, parent_bone->arm_mat);
      QVI_v3_copy(rest[3], parent_bone->arm_tail);
    }
    if (!QVI_m4_invert(rest_inv, rest)) {
      QVI_m4_identity(rest_inv);
    }
    ok = ts_build_goal_sets(ts, armature_name, scale, rest_inv);
  }
  ik_free_block(base_name);
  ik_free_block(armature_name);
  if (!ok) {
    return ts;
  }
  if ((ts->cache && !ts->solver_scene->add_cache(ts->cache)) ||
      !ts->solver_scene->add_solver(ts->solver) || !ts->solver_scene->prepare()) {
    return ts;
  }
  /* Marks a complete build; see taskspace_convert_tree. */
  ts->next = ts;
  return ts;
}

TaskspaceSolveScene *taskspace_convert_tree(Scene *scene, Object *ob, bPoseChannel *root)
{
  const PoseTree *tree = root ? static_cast<const PoseTree *>(root->iktree.first) : nullptr;
  if (!ob || !ob->pose || !tree || tree->channel_count == 0 ||
      !ts_library_complete(QKE_taskspace_library)) {
    return nullptr;
  }
  TaskspaceSolveScene *ts = ts_convert_tree(scene, ob, root, tree);
  if (!ts || ts->next != ts) {
    taskspace_scene_destroy(ts);
    return nullptr;
  }
  ts->next = nullptr;
  return ts;
}

void taskspace_create_scenes(Scene *scene, Object *ob)
{
  bPose *pose = ob->pose;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (!pchan->iktree.first) {
      continue;
    }
    if (!pose->ikdata) {
      pose->ikdata = MEM_calloc_struct<TaskspacePoseData>("Taskspace ikdata");
      taskspace_parameters(pose);
    }
    TaskspaceSolveScene *ts = pose->ikdata ? taskspace_convert_tree(scene, ob, pchan) : nullptr;
    auto *data = static_cast<TaskspacePoseData *>(pose->ikdata);
    if (ts) {
      ts->next = data->first;
      data->first = ts;
    }
    else {
      /* Without a scene nothing would compute the root: the pose solver does. */
      pchan->flag &= ~POSE_TREE;
    }
    QKE_ik_trees_free(&pchan->iktree);
  }
}

void taskspace_initialize(Scene *scene, Object *ob, float /*ctime*/)
{
  bPose *pose = ob ? ob->pose : nullptr;
  if (!pose) {
    return;
  }
  if (pose->ikdata && !(pose->flag & POSE_WAS_REBUILT)) {
    for (TaskspaceSolveScene *ts = static_cast<TaskspacePoseData *>(pose->ikdata)->first; ts;
         ts = ts->next) {
      ts->channels[0].pose_channel->flag |= POSE_TREE;
    }
    return;
  }
  taskspace_remove_pose_data(pose);
  int built = 0;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (!(pchan->constflag & 0x1)) {
      continue;
    }
    for (bConstraint *con = static_cast<bConstraint *>(pchan->constraints.first); con;
         con = con->next) {
      built += QKE_ik_tree_build_taskspace(ob, pchan, con);
    }
  }
  if (built) {
    taskspace_create_scenes(scene, ob);
  }
  taskspace_update_parameters(pose);
  pose->flag &= ~POSE_WAS_REBUILT;
}
