#pragma once

/* Dual quaternions for volume-preserving skinning (Kavan et al., "Skinning with Dual
 * Quaternions", I3D 2007). Each bone's deform matrix becomes a DualQuat; the weighted sum of a
 * vertex's bones is normalised and transforms the vertex. Scale and mirroring, which a rigid dual
 * quaternion cannot carry, travel beside it as a weighted 4x4 matrix.
 *
 * Nothing allocates, nothing keeps state: every function is thread-safe. */

#include "QVI_math_rotation.h"

/* Runtime record (never stored in documents). */
struct DualQuat {
  float quat[4];      /* rotation (w, x, y, z), the non-dual part */
  float trans[4];     /* dual part: 0.5 (0, t) (x) quat for a translation t */
  float scale[4][4];  /* weighted sum of scale matrices */
  float scale_weight; /* total weight in scale; 0 when the record carries no scale */
};

/* The dual quaternion of mat applied after basemat. A mat that scales or mirrors also fills
 * dq.scale (scale_weight 1); otherwise scale is left as it was and scale_weight is 0. basemat must
 * be invertible when mat scales. */
void QVI_dquat_from_m4(DualQuat *dq, const float basemat[4][4], const float mat[4][4]);
/* sum += weight dq, the rotation part flipped when sum and dq lie in opposite hemispheres. */
void QVI_dquat_add_weighted(DualQuat *sum, const DualQuat *dq, float weight);
/* Turns a weighted sum into an average (totweight must be non-zero); missing scale weight counts
 * as identity. */
void QVI_dquat_normalize(DualQuat *dq, float totweight);
/* Transforms co in place; when mat is non-null it receives the 3x3 deform matrix. */
void QVI_dquat_transform_point(float co[3], float mat[3][3], const DualQuat *dq);
void QVI_dquat_copy(DualQuat *dst, const DualQuat *src);
