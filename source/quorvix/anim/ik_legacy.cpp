/* The legacy IK solver: each tree of a root channel becomes a chain of Jacobian-solver segments,
 * is solved, and every channel's basis change is applied over its own transform. The solver
 * keeps nothing between evaluations. */
#include "QKE_ik.h"
#include "ik_intern.h"

#include "ik_solver_calls.h"

#include "MEM_guardedalloc.h"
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

#include <algorithm>

void legacy_ik_initialize(Scene * /*scene*/, Object *ob, float /*ctime*/)
{
  bPose *pose = ob ? ob->pose : nullptr;
  if (!pose) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (pchan->constflag & 0x1) {
      QKE_ik_tree_build_legacy(ob, pchan);
    }
  }
  pose->flag &= ~POSE_WAS_REBUILT;
}

static float legacy_bone_length(const bPoseChannel *pchan)
{
  return pchan->bone ? pchan->bone->length : 0.0f;
}

static int legacy_dof_flags(const bPoseChannel *pchan, const PoseTree *tree)
{
  int flags = 0;
  if (!(pchan->ikflag & (BONE_IK_NO_XDOF | BONE_IK_NO_XDOF_TEMP))) {
    flags |= IK_XDOF;
  }
  if (!(pchan->ikflag & (BONE_IK_NO_YDOF | BONE_IK_NO_YDOF_TEMP))) {
    flags |= IK_YDOF;
  }
  if (!(pchan->ikflag & (BONE_IK_NO_ZDOF | BONE_IK_NO_ZDOF_TEMP))) {
    flags |= IK_ZDOF;
  }
  if (tree->allow_stretch && pchan->ikstretch > 0.0f) {
    flags |= IK_TRANS_YDOF;
  }
  return flags;
}

static void legacy_segment_place(IK_SegmentHandle seg, const bPoseChannel *pchan, int is_root)
{
  float R[3][3], P[3][3], inv_p[3][3], rest_t[3][3], basis[3][3];
  QVI_m3_from_m4(R, pchan->pose_mat);
  if (pchan->parent) {
    QVI_m3_from_m4(P, pchan->parent->pose_mat);
  }
  else {
    QVI_m3_identity(P);
  }
  float start[3] = {0.0f, 0.0f, 0.0f};
  if (!is_root && pchan->parent) {
    QVI_v3_sub(start, pchan->pose_head, pchan->parent->pose_tail);
  }
  const float length = legacy_bone_length(pchan) * QVI_v3_length(R[1]);

  if (!QVI_m3_invert(inv_p, P)) {
    QVI_m3_identity(inv_p);
  }
  QVI_m3_normalize_axes(inv_p);
  float rest[3][3];
  if (pchan->bone) {
    QVI_m3_copy(rest, pchan->bone->bone_mat);
  }
  else {
    QVI_m3_identity(rest);
  }
  QVI_m3_copy(rest_t, rest);
  QVI_m3_transpose(rest_t);
  QVI_m3_mul_chain(basis, R, inv_p, rest_t);
  QVI_m3_normalize_axes(basis);
  QVI_m3_transform_v3(inv_p, start);

  IK_segment_set_transform(seg, start, rest, basis, length);
}

static void legacy_segment_limits(IK_SegmentHandle seg, const bPoseChannel *pchan, int stretch)
{
  static const int limit_bits[3] = {BONE_IK_XLIMIT, BONE_IK_YLIMIT, BONE_IK_ZLIMIT};
  for (int axis = 0; axis < 3; axis++) {
    if (pchan->ikflag & limit_bits[axis]) {
      IK_segment_set_limit(seg, axis, pchan->limitmin[axis], pchan->limitmax[axis]);
    }
    IK_segment_set_stiffness(seg, axis, pchan->stiffness[axis]);
  }
  if (stretch) {
    const float s = pchan->ikstretch;
    IK_segment_set_stiffness(seg, IK_TRANS_Y, std::min(1.0f - s * s, 0.99f));
    IK_segment_set_limit(seg, IK_TRANS_Y, 0.001f, 1e10f);
  }
}

/* Goal position and rotation of a target without pole, moved towards the current tip by the
 * constraint's influence. */
static void legacy_goal_blend_with_tip(const bPoseChannel *tip, const Object *ob,
                                       const float inv_root[4][4], float influence,
                                       float goal_pos[3], float goal_rot[3][3])
{
  float tip_mat[4][4];
  QVI_m4_copy(tip_mat, tip->pose_mat);
  QVI_v3_copy(tip_mat[3], tip->pose_tail);
  QVI_m4_mul(tip_mat, tip_mat, ob->obmat);
  QVI_m4_mul(tip_mat, tip_mat, inv_root);
  const float f = influence;
  for (int i = 0; i < 3; i++) {
    goal_pos[i] = f * goal_pos[i] + (1.0f - f) * tip_mat[3][i];
  }
  float q_goal[4], q_tip[4], q[4], tip_rot[3][3];
  QVI_m3_to_quat(q_goal, goal_rot);
  QVI_m3_from_m4(tip_rot, tip_mat);
  QVI_m3_to_quat(q_tip, tip_rot);
  QVI_quat_slerp(q, q_goal, q_tip, 1.0f - f);
  QVI_quat_to_m3(goal_rot, q);
}

static void legacy_solve_tree(Scene *scene, Object *ob, PoseTree *tree, float ctime)
{
  const int count = tree->channel_count;
  if (count == 0) {
    return;
  }
  auto *segments = MEM_calloc_array<IK_SegmentHandle>(size_t(count), "ik tree");
  if (!segments) {
    return;
  }
  bool has_stretch = false;
  for (int a = 0; a < count; a++) {
    const bPoseChannel *pchan = tree->channels[a];
    const int flags = legacy_dof_flags(pchan, tree);
    const int stretch = (flags & IK_TRANS_YDOF) ? 1 : 0;
    has_stretch = has_stretch || stretch;
    IK_SegmentHandle seg = segments[a] = IK_segment_new(flags);
    const int parent = tree->parent_index[a];
    IK_segment_set_parent(seg, parent >= 0 ? segments[parent] : nullptr);
    legacy_segment_place(seg, pchan, parent < 0);
    legacy_segment_limits(seg, pchan, stretch);
  }

  IK_SolverHandle solver = IK_solver_new(segments[0]);

  /* Goals are handed over in the space of the tree root's parent, placed at the root's head. */
  float root_mat[4][4], inv_root[4][4];
  const bPoseChannel *root = tree->channels[0];
  if (root->parent) {
    QVI_m4_copy(root_mat, root->parent->pose_mat);
  }
  else {
    QVI_m4_identity(root_mat);
  }
  QVI_v3_copy(root_mat[3], root->pose_head);
  QVI_m4_mul(root_mat, root_mat, ob->obmat);
  if (!QVI_m4_invert(inv_root, root_mat)) {
    QVI_m4_identity(inv_root);
  }

  bool pole_met = false;
  float result_influence = 1.0f;
  bKinematicConstraint *read_back = nullptr;
  for (PoseTarget *target = static_cast<PoseTarget *>(tree->target_list.first); target;
       target = target->next) {
    bConstraint *con = target->constraint;
    auto *data = static_cast<bKinematicConstraint *>(con->data);
    IK_SegmentHandle tip_seg = segments[target->tip_index];

    float goal[4][4], goal_pos[3], goal_rot[3][3], pole_pos[3] = {0.0f, 0.0f, 0.0f};
    QVI_m4_identity(goal);
    QKE_constraint_target_matrix_get(scene, con, 0, CONSTRAINT_OBTYPE_OBJECT, ob, goal, ctime);
    QVI_m4_mul(goal, goal, inv_root);
    QVI_v3_copy(goal_pos, goal[3]);
    QVI_m3_from_m4(goal_rot, goal);

    if (!data->poletar) {
      if (!pole_met && con->enforce != 1.0f) {
        legacy_goal_blend_with_tip(tree->channels[target->tip_index], ob, inv_root, con->enforce,
                                   goal_pos, goal_rot);
      }
    }
    else {
      float pole[4][4];
      QVI_m4_identity(pole);
      QKE_constraint_target_matrix_get(scene, con, 1, CONSTRAINT_OBTYPE_OBJECT, ob, pole, ctime);
      if (data->flag & CONSTRAINT_IK_SETANGLE) {
        break;
      }
      QVI_m4_mul(pole, pole, inv_root);
      QVI_v3_copy(pole_pos, pole[3]);
      pole_met = true;
      result_influence = con->enforce;
      if (data->flag & CONSTRAINT_IK_GETANGLE) {
        data->flag &= ~CONSTRAINT_IK_GETANGLE;
        read_back = data;
      }
    }

    if (data->weight != 0.0f) {
      if (pole_met) {
        IK_solver_set_pole(solver, tip_seg, goal_pos, pole_pos, data->poleangle,
                           read_back == data);
      }
      IK_solver_add_position_goal(solver, tip_seg, goal_pos, data->weight);
    }
    if ((data->flag & CONSTRAINT_IK_ROT) && data->orientweight != 0.0f &&
        !(data->flag & CONSTRAINT_IK_AUTO)) {
      IK_solver_add_orientation_goal(solver, tip_seg, goal_rot, data->orientweight);
    }
  }

  IK_solver_solve(solver, 0.0f, tree->max_iterations);
  if (read_back) {
    read_back->poleangle = IK_solver_pole_angle(solver);
  }
  IK_solver_free(solver);

  ik_free_block(tree->basis_changes);
  tree->basis_changes = static_cast<float(*)[3][3]>(
      MEM_alloc_block_zeroed(sizeof(float[3][3]) * size_t(count), "ik basis change"));
  float *stretches = has_stretch ? MEM_calloc_array<float>(size_t(count), "ik stretch") : nullptr;
  float identity[3][3];
  QVI_m3_identity(identity);
  for (int a = 0; a < count; a++) {
    float basis[3][3];
    IK_segment_basis_change(segments[a], basis);
    const bPoseChannel *pchan = tree->channels[a];
    if (stretches) {
      float s = 1.0f;
      if (tree->allow_stretch && pchan->ikstretch > 0.0f) {
        float change[3];
        IK_segment_translation_change(segments[a], change);
        float length = legacy_bone_length(pchan) * QVI_v3_length(pchan->pose_mat[1]);
        if (length == 0.0f) {
          length = 1.0f;
        }
        s = (change[1] + length) / length;
      }
      stretches[a] = s;
      /* Stretch is relative to the parent, which already carries its own. */
      const int parent = tree->parent_index[a];
      const float p = parent < 0 ? 1.0f : stretches[parent];
      QVI_m3_scale(basis, p != 0.0f ? s / p : 1.0f);
    }
    if (pole_met && result_influence != 1.0f) {
      QVI_m3_interpolate(basis, identity, basis, result_influence);
    }
    if (tree->basis_changes) {
      QVI_m3_copy(tree->basis_changes[a], basis);
    }
    IK_segment_free(segments[a]);
  }
  ik_free_block(segments);
  ik_free_block(stretches);
}

void legacy_ik_execute(Scene *scene, Object *ob, bPoseChannel *root, float ctime)
{
  if (!ob || !root) {
    return;
  }
  while (PoseTree *tree = static_cast<PoseTree *>(root->iktree.first)) {
    if (tree->kind != CONSTRAINT_TYPE_KINEMATIC) {
      break;
    }
    for (int a = 0; a < tree->channel_count; a++) {
      bPoseChannel *pchan = tree->channels[a];
      if (!(pchan->flag & POSE_DONE)) {
        QKE_pose_channel_solve(scene, ob, pchan, ctime, 1);
      }
      pchan->flag |= POSE_CHAIN;
    }

    legacy_solve_tree(scene, ob, tree, ctime);

    /* Each channel's transform relative to its parent, after its constraints. */
    for (int a = 0; a < tree->channel_count; a++) {
      bPoseChannel *pchan = tree->channels[a];
      if (pchan->parent) {
        float inv_parent[4][4];
        if (!QVI_m4_invert(inv_parent, pchan->parent->pose_mat)) {
          QVI_m4_identity(inv_parent);
        }
        QVI_m4_mul(pchan->chan_mat, pchan->pose_mat, inv_parent);
      }
      else {
        QVI_m4_copy(pchan->chan_mat, pchan->pose_mat);
      }
    }
    for (int a = 0; a < tree->channel_count; a++) {
      bPoseChannel *pchan = tree->channels[a];
      float change[4][4];
      QVI_m4_identity(change);
      if (tree->basis_changes) {
        QVI_m4_from_m3(change, tree->basis_changes[a]);
      }
      QVI_m4_mul(pchan->pose_mat, change, pchan->chan_mat);
      if (pchan->parent) {
        QVI_m4_mul(pchan->pose_mat, pchan->pose_mat, pchan->parent->pose_mat);
      }
      QVI_v3_copy(pchan->pose_head, pchan->pose_mat[3]);
      QVI_v3_madd(pchan->pose_tail, pchan->pose_head, pchan->pose_mat[1],
                  legacy_bone_length(pchan));
      pchan->flag |= POSE_DONE;
    }

    QKE_ik_tree_free(&root->iktree, tree);
  }
}
