/* Armatures and their bones: the rest hierarchy and its matrices, bone lookup and left/right
 * name mirroring, pose channels built from the bones, and pose solving (each channel's animated
 * transform turned into a pose-space matrix, parents first). Main thread only. */
#pragma once

#include "armature_types.h"
#include "bone_types.h"

struct Object;
struct Scene;
struct bPose;
struct bPoseChannel;

/* Armature records. */

bArmature *QKE_armature_create(const char *name);
void QKE_armature_release(bArmature *arm);
bArmature *QKE_armature_duplicate(bArmature *arm);
void QKE_bone_list_release(ListBase *list);
bArmature *QKE_object_armature_data(Object *ob);
/* Depth-first in root order: each bone, then its children. */
Bone *QKE_armature_bone_lookup(bArmature *arm, const char *name);

/* Breaks what would make a bone walk loop (a child list leading back to an ancestor, a parent
 * link that disagrees with the tree), one line on stderr for each; 1 when something was cut. */
int QKE_armature_bones_repair(bArmature *arm);

/* Rest matrices. */

void QKE_armature_rest_matrices(bArmature *arm);
void QKE_bone_axis_roll_to_mat3(const float direction[3], float roll, float out[3][3]);
void QKE_mat3_to_axis_roll(const float mat[3][3], float direction[3], float *roll);

/* Names (at most 31 characters, written back in place). */

void QKE_bone_name_flip(char name[32], int strip_number);
/* 1 when the name changed. */
int QKE_bone_name_autoside(char name[32], short axis, float head, float tail);

/* Pose channels and pose solving. */

void QKE_pose_rebuild_channels(Object *ob, bArmature *arm);
/* A proxy's pose takes its source's channels on the protected layers, and the custom shapes
 * and properties of the others. Nothing changes when a protected channel is missing there. */
void QKE_pose_proxy_sync(Object *ob, Object *from, int layer_protected);
/* Each channel's constflag from its constraints: 0x1 IK (0x8 also without a target), 0x20
 * spline IK, 0x2 others; pose flag 0x8 when a Follow Path follows a curve. Fills in negative IK
 * chain lengths. */
void QKE_pose_constraint_flags_refresh(bPose *pose);
/* The channel of the armature's active bone when that bone is on a visible layer. */
bPoseChannel *QKE_pose_channel_of_active_bone(Object *ob);
void QKE_pose_solve(Scene *scene, Object *ob);
void QKE_pose_channel_solve(Scene *scene, Object *ob, bPoseChannel *pchan, float ctime,
                            int with_extras);

/* Channel spaces and rotation modes. */

void QKE_pose_channel_local_matrix(const bPoseChannel *pchan, float out[4][4]);
void QKE_pose_channel_update_local(bPoseChannel *pchan);
void QKE_pose_channel_apply_matrix(bPoseChannel *pchan, const float mat[4][4]);
void QKE_pose_mat_to_channel_space(const bPoseChannel *pchan, const float in[4][4],
                                   float out[4][4]);
void QKE_pose_loc_to_channel_space(const bPoseChannel *pchan, const float in[3], float out[3]);
void QKE_rotation_mode_convert(float quat[4], float eul[3], float axis[3], float *angle,
                               short old_mode, short new_mode);
