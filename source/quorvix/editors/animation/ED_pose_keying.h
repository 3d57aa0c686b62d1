/* Pose-mode helpers that serve pose editing and keying: entering and leaving pose mode for a
 * base, marking the pose channels to key, the targeted-IK chain test and the pose's motion paths.
 * Main thread. */
#pragma once

struct Base;
struct Object;
struct Scene;
struct bContext;
struct bPoseChannel;

/* bPoseChannel.flag: the channel is to be keyed. */
#define POSE_CHANNEL_KEY 0x800

/* A local armature's object enters pose mode (its mode kept to return to); any other object is
 * left alone and nothing is sent. */
void ANIM_pose_mode_enter(bContext *C, Base *base);
/* The object leaves pose mode; a null base does nothing. */
void ANIM_pose_mode_exit(bContext *C, Base *base);
/* Each pose channel is to be keyed exactly when its bone is selected and on a shown layer. */
void ANIM_pose_channels_mark_keyable(Object *ob);
/* 1 when pchan or a channel of a child bone (at any depth) has an IK constraint with a target. */
int ANIM_pose_channel_has_target_ik(Object *ob, bPoseChannel *pchan);
/* Marks the pose's paths for recalculation and bakes the object's motion paths. */
void ANIM_pose_motion_paths_update(bContext *C, Scene *scene, Object *ob);
