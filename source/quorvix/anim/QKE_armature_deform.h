/* Armature deformation: points of a mesh, lattice or curve moved by the posed bones through
 * vertex-group weights or bone envelopes, blended linearly or as dual quaternions, B-bones
 * bending per segment. Each call keeps its own buffers, so calls on distinct objects may run on
 * several threads. */
#pragma once

#include "armature_types.h"

struct Bone;
struct DerivedMesh;
struct DualQuat;
struct Object;
struct bPoseChannel;

/* One B-bone segment matrix (runtime only). */
struct Mat4 {
  float mat[4][4];
};

/* Deform flags (the armature modifier's and the armature's deformflag). */
#define ARM_DEF_INVERT_VGROUP 0x10

#define BBONE_SEGMENTS_MAX 32

/* Moves count points of target (coordinates in its object space, in place) with armob's pose.
 * def_mats (per-point 3x3, updated in place), prev_coords (multi-modifier mode: deform these and
 * mix by defgrp_name) and dm (the weight layer's source) may be null. */
void QKE_armature_deform_points(Object *armob, Object *target, DerivedMesh *dm, float (*coords)[3],
                                float (*def_mats)[3][3], int count, int deformflag,
                                float (*prev_coords)[3], const char *defgrp_name);

float bone_envelope_factor(const float vec[3], const float head[3], const float tail[3],
                           float rad_head, float rad_tail, float falloff);
/* The weight the channel's envelope gives co, added to the sums as a weighted deform. */
float bone_envelope_deform(bPoseChannel *pchan, float vec[3], DualQuat *dq, float mat[3][3],
                           const float co[3]);
void bone_weight_deform(bPoseChannel *pchan, float weight, float vec[3], DualQuat *dq,
                        float mat[3][3], const float co[3], float *contrib);
void pchan_deform_matrix_add(bPoseChannel *pchan, float weight, const float bbone_mat[3][3],
                             float mat[3][3]);

/* B-bone segments. */

/* The Bezier handles of a B-bone in its own space (rest or pose shape) and the rolls at its ends;
 * in a non-uniformly scaled pose the length is scaled and scale holds the pose's axis lengths. */
struct BBoneHandles {
  float h1[3], h2[3];
  float roll1, roll2;
  float length;
  int scaled;
  float scale[4][4], iscale[4][4];
};
void bbone_handles(const bPoseChannel *pchan, int rest, BBoneHandles *out);
/* Fills result with the bone's segments matrices in its own space (rest or pose shape) and
 * returns it; segments above 32 are clamped, in the bone too. */
Mat4 *bbone_spline_matrices(bPoseChannel *pchan, int rest, Mat4 result[BBONE_SEGMENTS_MAX]);
/* Resamples 33 samples (x, y, z, roll) to segments + 1 points at equal arc lengths. */
void bbone_equalize_points(const float samples[33][4], int segments, float out[][4]);
/* Allocates the channel's b_bone_mats (segments + 1) and, with use_quaternion, its
 * b_bone_dual_quats; rest_def takes the rest shape from the straight bone. */
void pchan_bbone_deform_matrices(bPoseChannel *pchan, int use_quaternion, int rest_def);
/* co (armature space) moved by the segment it falls in; fills dq (when non-null, instead of
 * moving co) or mat (when non-null) with the segment's deformation. */
void bbone_segment_deform(const Bone *bone, float co[3], const bPoseChannel *pchan, DualQuat *dq,
                          float mat[3][3]);
