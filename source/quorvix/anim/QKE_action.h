/* Actions and their groups, and poses: channels by name, copies, pose groups and the IK-solver
 * parameters. Main thread only. */
#pragma once

#include "listbase_types.h"

struct FCurve;
struct ID;
struct Object;
struct bAction;
struct bActionGroup;
struct bPose;
struct bPoseChannel;
struct bTaskspace;

/* Actions. */

/* A new action in the current main database with a fake user and one more user; null on
 * failure. */
bAction *QKE_action_create(const char *name);
bAction *QKE_action_duplicate(bAction *act);
/* Frees the curves, groups and markers; the record is the caller's. */
void QKE_action_release(bAction *act);
int QKE_action_has_keys(const bAction *act);
void QKE_action_key_range(const bAction *act, float *r_start, float *r_end, int with_modifiers);
/* Bits 0x1 location, 0x2 rotation, 0x4 scale among the curves under the owner (or the pose
 * channel); the curves go to r_curves as LinkData when given. */
short QKE_action_transform_curves(bAction *act, Object *owner, bPoseChannel *pchan,
                                  ListBase *r_curves);

/* Groups. */

bActionGroup *QKE_action_group_create(bAction *act, const char *name);
void QKE_action_group_insert_fcurve(bAction *act, bActionGroup *agrp, FCurve *fcurve);
void QKE_action_group_remove_fcurve(bAction *act, FCurve *fcu);
bActionGroup *QKE_action_group_lookup(bAction *act, const char *name);

/* Poses. */

bPoseChannel *QKE_pose_channel_verify(bPose *pose, const char *name);
bPoseChannel *QKE_pose_channel_lookup(const bPose *pose, const char *name);
void QKE_pose_channels_hash_build(bPose *pose);
void QKE_pose_channels_hash_release(bPose *pose);
/* *dst receives a copy of src (null for a null src, or when src is *dst). */
void copy_pose(bPose **dst, const bPose *src, int copy_constraints);
void QKE_pose_channel_release(bPoseChannel *pchan);
void QKE_pose_channels_release(bPose *pose);
void QKE_pose_destroy(bPose *pose);
void pose_channel_copy_values(const bPoseChannel *src, bPoseChannel *dst);
void QKE_pose_channel_copy_settings(bPoseChannel *dst, const bPoseChannel *src);
void extract_pose_from_pose(bPose *pose, const bPose *src);
void copy_pose_result(bPose *dst, const bPose *src);
void QKE_pose_reset_to_rest(bPose *pose);

/* Pose groups. */

void QKE_pose_group_add(Object *ob);
void QKE_pose_group_remove_active(Object *ob);

/* IK-solver parameters. */

void QKE_pose_ik_parameters_init(bPose *pose);
void QKE_taskspace_defaults(bTaskspace *param);
const char *QKE_pose_ik_parameters_name(const bPose *pose);

/* Evaluates the action (or only its group named group_name) on workob at time, for the action
 * constraint. */
void QKE_action_eval_on_workobject(Object *ob, Object *workob, bPose *pose, bAction *act,
                                   const char *group_name, float time);

/* A library block with exactly one user becomes local. */
void QKE_id_localize_single_user(ID *id);
