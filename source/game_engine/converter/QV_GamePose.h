/* Game poses: copies of a document pose that the running game owns (bPose.flag GAME_POSE), made,
 * mixed and freed here. */
#pragma once

struct bPose;

#define GAME_POSE 0x40

/* *dst becomes a copy of src (none when src is none). Copying onto the pose *dst already holds
 * prints a line and leaves *dst empty. Constraints are copied only with copy_constraints. */
void game_copy_pose(bPose **dst, bPose *src, int copy_constraints);
/* Writes the values of each channel of src over the channel of dst at the same position. */
void game_copy_pose_values(bPose *dst, const bPose *src);
/* Mixes src into dst by src_weight, channel by channel in list order. */
void game_interpolate_poses(bPose *dst, const bPose *src, float src_weight);
/* Frees the pose with its channels and their data. Null is ignored. */
void game_discard_pose(bPose *pose);
