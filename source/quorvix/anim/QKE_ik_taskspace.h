/* The Taskspace IK solver's glue: each IK tree of a pose becomes a solver scene that stays on the
 * pose until the pose is rebuilt; each evaluation steps the scenes and writes the solved frames
 * back into the channels. Main thread only. */
#pragma once

#include "taskspace_library.h"

struct Object;
struct Scene;
struct bConstraint;
struct bPose;
struct bPoseChannel;
struct bTaskspace;
struct TaskspaceSolveScene;

/* bTaskspace.flag */
#define TASKSPACE_AUTO_STEP 0x1
#define TASKSPACE_INITIAL_REITERATION 0x2
#define TASKSPACE_REITERATION 0x4
#define TASKSPACE_SIMULATION 0x8

/* bKinematicConstraint.type and .mode */
#define CONSTRAINT_IK_TYPE_COPYPOSE 0
#define CONSTRAINT_IK_TYPE_DISTANCE 1
#define LIMITDIST_INSIDE 0
#define LIMITDIST_OUTSIDE 1
#define LIMITDIST_ONSURFACE 2

struct TaskspaceChannel {
  bPoseChannel *pose_channel;
  KINE::Pose frame; /* solved tail frame in armature space */
  char *tail_segment;
  char *head_segment;
  int parent; /* index into the scene's channels, -1 for the root */
  short joint_kind;
  unsigned char dof_count;
  unsigned char joint_values_valid;
  Object *owner_object;
  double joint_values[4];
};

struct TaskspaceGoal {
  TaskspaceSolveScene *owner_scene;
  Taskspace::MovingFrame *target_frame;
  Taskspace::ConstraintSet *constraint_set;
  bConstraint *ik_constraint;
  bPoseChannel *root_pose_channel;
  Object *owner_object;
  void (*error_callback)(const Taskspace::ConstraintValues *values, unsigned count,
                         TaskspaceGoal *goal);
  char *target_name;
  char *constraint_name;
  short control_kind;
  short tip_channel;
  short end_effector;
  unsigned char simulation;
  unsigned char mix_from_rest;
  float tip_rest[4][4];
};

struct TaskspaceSolveScene {
  Scene *owner_scene;
  TaskspaceSolveScene *next;
  int channel_count;
  int joint_count;
  TaskspaceChannel *channels;
  Taskspace::Armature *armature;
  Taskspace::Cache *cache;
  Taskspace::Scene *solver_scene;
  Taskspace::MovingFrame *base;
  KINE::Pose base_frame;
  double *joint_values;
  Taskspace::Solver *solver;
  Object *armature_object;
  bConstraint *pole_constraint;
  TaskspaceGoal **goals;
  int goal_count;
};

struct TaskspacePoseData {
  TaskspaceSolveScene *first;
};

/* Joint kinds of a channel (bit 0x20 added for stretch). */
enum {
  TS_JOINT_FIXED = 0,
  TS_JOINT_RX = 1,
  TS_JOINT_RY = 2,
  TS_JOINT_RXY = 3,
  TS_JOINT_RZ = 4,
  TS_JOINT_RYZ = 6,
  TS_JOINT_SWING = 8,
  TS_JOINT_SWING_TWIST = 10,
  TS_JOINT_SPHERE = 0x10,
  TS_JOINT_STRETCH = 0x20,
};

/* Entry points. */
void taskspace_initialize(Scene *scene, Object *ob, float ctime);
void taskspace_execute(Scene *scene, Object *ob, bPoseChannel *root, float ctime);
void taskspace_remove_pose_data(bPose *pose);
void taskspace_clear_cache(bPose *pose);
void taskspace_update_parameters(bPose *pose);

/* Internal steps, open to the tests. */
void taskspace_create_scenes(Scene *scene, Object *ob);
TaskspaceSolveScene *taskspace_convert_tree(Scene *scene, Object *ob, bPoseChannel *root);
void taskspace_scene_destroy(TaskspaceSolveScene *scene);
/* The current pose as joint values, into the scene's joint_values. */
void taskspace_convert_pose(TaskspaceSolveScene *scene);
/* The pose's parameters, or the default record. */
bTaskspace *taskspace_parameters(bPose *pose);
/* Joint kind and value count of a channel, and whether it stretches, as a tree would give them. */
short taskspace_joint_kind(const bPoseChannel *pchan, int allow_stretch, int *r_dof_count);

/* Callbacks handed to the library. */
bool taskspace_base_callback(const Taskspace::Timestamp &timestamp, const KINE::Pose &current,
                             KINE::Pose &next, void *data);
bool taskspace_target_callback(const Taskspace::Timestamp &timestamp, const KINE::Pose &current,
                               KINE::Pose &next, void *data);
bool taskspace_copypose_callback(const Taskspace::Timestamp &timestamp,
                                 Taskspace::ConstraintValues *values, unsigned count, void *data);
void taskspace_copypose_error(const Taskspace::ConstraintValues *values, unsigned count,
                              TaskspaceGoal *goal);
bool taskspace_distance_callback(const Taskspace::Timestamp &timestamp,
                                 Taskspace::ConstraintValues *values, unsigned count, void *data);
void taskspace_distance_error(const Taskspace::ConstraintValues *values, unsigned count,
                              TaskspaceGoal *goal);
bool taskspace_joint_callback(const Taskspace::Timestamp &timestamp,
                              Taskspace::ConstraintValues *values, unsigned count, void *data);

/* Frame conversions: the kernel's rows are the solver's columns. */
void taskspace_pose_from_m4(KINE::Pose &out, const float m[4][4]);
void taskspace_pose_to_m4(float out[4][4], const KINE::Pose &pose);
void taskspace_pose_mul(KINE::Pose &out, const KINE::Pose &a, const KINE::Pose &b);
