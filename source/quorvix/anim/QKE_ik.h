/* Inverse kinematics on armatures: the per-pose choice between the legacy Jacobian solver and
 * the Taskspace solver, and the IK trees both build from a pose's IK constraints (chains of
 * channels from a root to the tips of one or more IK constraints). Main thread only. */
#pragma once

#include "listbase_types.h"

struct Object;
struct Scene;
struct bConstraint;
struct bPose;
struct bPoseChannel;

/* bPoseChannel.flag bits the IK solvers set; the pose solver clears them before each solve. */
#define POSE_CHAIN 0x200
#define POSE_DONE 0x400
#define POSE_TREE 0x2000

/* bPose.flag: the channels were rebuilt, so solver data built on them is stale. */
#define POSE_WAS_REBUILT 0x20
/* bPose.flag: the game engine drives the pose. */
#define POSE_GAME_ENGINE 0x40

/* bKinematicConstraint.flag */
#define CONSTRAINT_IK_TIP 0x1
#define CONSTRAINT_IK_ROT 0x2
#define CONSTRAINT_IK_AUTO 0x4
#define CONSTRAINT_IK_STRETCH 0x10
#define CONSTRAINT_IK_POS 0x20
#define CONSTRAINT_IK_SETANGLE 0x40
#define CONSTRAINT_IK_GETANGLE 0x80
#define CONSTRAINT_IK_NO_POS_X 0x100
#define CONSTRAINT_IK_NO_POS_Y 0x200
#define CONSTRAINT_IK_NO_POS_Z 0x400
#define CONSTRAINT_IK_NO_ROT_X 0x800
#define CONSTRAINT_IK_NO_ROT_Y 0x1000
#define CONSTRAINT_IK_NO_ROT_Z 0x2000
#define CONSTRAINT_IK_REF_TARGET 0x4000

/* bPoseChannel.ikflag */
#define BONE_IK_NO_XDOF 0x1
#define BONE_IK_NO_YDOF 0x2
#define BONE_IK_NO_ZDOF 0x4
#define BONE_IK_XLIMIT 0x8
#define BONE_IK_YLIMIT 0x10
#define BONE_IK_ZLIMIT 0x20
#define BONE_IK_ROTCTL 0x40
#define BONE_IK_NO_XDOF_TEMP 0x400
#define BONE_IK_NO_YDOF_TEMP 0x800
#define BONE_IK_NO_ZDOF_TEMP 0x1000

/* Chains never hold more channels than these. */
#define IK_LEGACY_MAX_CHAIN 256
#define IK_TASKSPACE_MAX_CHAIN 255

/* One IK constraint of a tree and the tree position of its tip channel. */
struct PoseTarget {
  PoseTarget *next, *prev;
  bConstraint *constraint;
  int tip_index;
};

/* A tree of channels hanging in its root channel's iktree list; channels[0] is the root and
 * parent_index[0] is -1. */
struct PoseTree {
  PoseTree *next, *prev;
  int kind; /* always the IK constraint type */
  int channel_count;
  ListBase target_list; /* PoseTarget */
  bPoseChannel **channels;
  int *parent_index;
  float (*basis_changes)[3][3]; /* filled by the legacy solver */
  int max_iterations;
  int allow_stretch;
  int channel_capacity; /* entries allocated in channels and parent_index */
  /* Open-addressing table of channels to their index, position_mask + 1 slots (or null), so
   * that a joining chain finds its channels in the tree without scanning it. */
  unsigned int position_mask;
  struct PoseTreePosition *positions;
};

struct PoseTreePosition {
  bPoseChannel *pchan; /* null: free */
  int index;
  int pad;
};

/* Solver entry points of one solver, each optional. */
struct IKSolverPlugin {
  void (*initialize_tree)(Scene *scene, Object *ob, float ctime);
  void (*execute_tree)(Scene *scene, Object *ob, bPoseChannel *root, float ctime);
  void (*release_tree)(Scene *scene, Object *ob, float ctime);
  void (*remove_pose_data)(bPose *pose);
  void (*clear_cache)(bPose *pose);
  void (*update_parameters)(bPose *pose);
  void (*test_constraint)(Object *ob, bConstraint *con);
};

/* Dispatch by the pose's iksolver (0 legacy, 1 Taskspace); no pose, a null pose or another
 * solver index does nothing. */
void QKE_ik_initialize_trees(Scene *scene, Object *ob, float ctime);
void QKE_ik_execute_tree(Scene *scene, Object *ob, bPoseChannel *root, float ctime);
void QKE_ik_release_trees(Scene *scene, Object *ob, float ctime);
void QKE_ik_remove_pose_data(bPose *pose);
void QKE_ik_clear_cache(bPose *pose);
void QKE_ik_update_parameters(bPose *pose);
void QKE_ik_test_constraint(Object *ob, bConstraint *con);

/* Tree building. The legacy variant builds the chain of the first IK constraint of tip that
 * starts one; the Taskspace variant the chain of con, and returns 1 when it made a new tree. */
void QKE_ik_tree_build_legacy(Object *ob, bPoseChannel *tip);
int QKE_ik_tree_build_taskspace(Object *ob, bPoseChannel *tip, bConstraint *con);
/* Whether con is an IK constraint that starts a chain, for the legacy solver or not. */
int QKE_ik_constraint_starts_chain(const bConstraint *con, int legacy);
/* Unlinks the tree from list and frees it with its targets and arrays. */
void QKE_ik_tree_free(ListBase *list, PoseTree *tree);
void QKE_ik_trees_free(ListBase *list);

/* The legacy solver's entry points. */
void legacy_ik_initialize(Scene *scene, Object *ob, float ctime);
void legacy_ik_execute(Scene *scene, Object *ob, bPoseChannel *root, float ctime);
