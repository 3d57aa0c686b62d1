/* B-bones: a bone drawn and deforming as a Bezier curve from head to tail whose handles follow
 * the neighbouring bones, cut into equal-length segments. */

#include "QKE_armature.h"
#include "QKE_armature_deform.h"

#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QVI_math_dualquat.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "bone_types.h"
#include "pose_types.h"

#include <cmath>
#include <cstdio>

namespace
{

/* The handle length of a cubic Bezier that approximates a quarter circle. */
constexpr float BEZIER_HANDLE = 0.390464f;

/* The roll of a neighbour's matrix against the unrolled frame of the handle direction. */
float neighbour_roll(const float dir[3], const float neighbour[4][4], const float imat[4][4],
                     bool neighbour_first)
{
  // dif is the neighbour's matrix in this bone's space. The angle is read from the Z row of the
  // product: a Z axis of (0, 0, 1) gives 0, one of (1, 0, 0) a quarter turn.
  float dif[4][4], dif3[3][3], frame[3][3], iframe[3][3], m[3][3];
  QVI_m4_mul(dif, neighbour, imat);
  QVI_m3_from_m4(dif3, dif);
  QKE_bone_axis_roll_to_mat3(dir, 0.0f, frame);
  QVI_m3_invert(iframe, frame);
  if (neighbour_first) {
    QVI_m3_mul_chain(m, dif3, iframe);
  } else {
    QVI_m3_mul_chain(m, iframe, dif3);
  }
  return atan2f(m[2][0], m[2][2]);
}

} // namespace

// Resamples the 33 curve points into segments + 1 rows at equal arc length, so out needs room for
// that many. Distance uses the first three values only; the fourth, the roll, is interpolated
// along with them.
void bbone_equalize_points(const float samples[33][4], int segments, float out[][4])
{
  float pdist[33];
  pdist[0] = 0.0f;
  for (int a = 0; a < 32; a++) {
    pdist[a + 1] = pdist[a] + QVI_v3_dist(samples[a], samples[a + 1]);
  }
  for (int c = 0; c < 4; c++) {
    out[0][c] = samples[0][c];
  }
  const float total = pdist[32];
  for (int k = 1; k < segments; k++) {
    const float dist = total * float(k) / float(segments);
    int n = 1;
    // Finds the first sample beyond dist: with a total of 2.0 and 4 segments, k = 1 looks for 0.5.
    // The cap at 32 covers a zero-length curve, where no sample lies beyond.
    while (n < 32 && !(pdist[n] > dist)) {
      n++;
    }
    const float span = pdist[n] - pdist[n - 1];
    const float fac = span > 0.0f ? (dist - pdist[n - 1]) / span : 0.0f;
    for (int c = 0; c < 4; c++) {
      out[k][c] = (1.0f - fac) * samples[n - 1][c] + fac * samples[n][c];
    }
  }
  for (int c = 0; c < 4; c++) {
    out[segments][c] = samples[32][c];
  }
}

// Both handles are in the bone's own space, h1 relative to the head and h2 relative to the tail.
// scale and iscale are filled only when scaled is 1.
void bbone_handles(const bPoseChannel *pchan, int rest, BBoneHandles *out)
{
  const Bone *bone = pchan->bone;
  float length = bone->length;
  out->scaled = 0;
  if (!rest) {
    float s[3];
    QVI_m4_axis_lengths(s, pchan->pose_mat);
    // A uniform scale needs no correction, because inverting pose_mat takes it out again and the
    // rest length still fits.
    if (fabsf(s[0] - s[1]) > 1e-6f || fabsf(s[1] - s[2]) > 1e-6f) {
      QVI_m4_from_scale(out->scale, s);
      QVI_m4_invert(out->iscale, out->scale);
      length *= s[1];
      out->scaled = 1;
    }
  }
  out->length = length;
  const float h1len = bone->ease1 * length * BEZIER_HANDLE;
  const float h2len = bone->ease2 * length * BEZIER_HANDLE;

  const bPoseChannel *prev = (bone->flag & BONE_CONNECTED) ? pchan->parent : nullptr;
  const bPoseChannel *next = pchan->child;

  float imat[4][4];
  if (rest) {
    QVI_m4_invert(imat, bone->arm_mat);
  } else if (out->scaled) {
    // With the axes normalized, neighbour positions keep their true lengths and match the length
    // already multiplied by s[1].
    float unscaled[4][4];
    QVI_m4_copy(unscaled, pchan->pose_mat);
    QVI_m4_normalize_axes(unscaled);
    QVI_m4_invert(imat, unscaled);
  } else {
    QVI_m4_invert(imat, pchan->pose_mat);
  }

  float *h1 = out->h1, *h2 = out->h2;
  out->roll1 = out->roll2 = 0.0f;
  if (prev && prev->bone) {
    QVI_m4_transform_point_to(h1, imat, rest ? prev->bone->arm_head : prev->pose_head);
    if (prev->bone->segments > 1) {
      // For a segmented parent the direction runs from this bone's tail to the parent's head,
      // which averages the two bones' directions at the joint.
      h1[1] -= length;
    }
    QVI_v3_normalize(h1);
    // The vector points back towards the parent, so the negative factor turns it into the bone.
    QVI_v3_scale(h1, h1, -h1len);
    if (prev->bone->segments == 1) {
      out->roll1 = neighbour_roll(h1, rest ? prev->bone->arm_mat : prev->pose_mat, imat, false);
    }
  } else {
    h1[0] = 0.0f;
    h1[1] = h1len;
    h1[2] = 0.0f;
  }
  if (next && next->bone) {
    QVI_m4_transform_point_to(h2, imat, rest ? next->bone->arm_tail : next->pose_tail);
    if (next->bone->segments <= 1) {
      h2[1] -= length;
    }
    QVI_v3_normalize(h2);
    // The roll is taken while h2 still points on to the child's tail; the scaling below then turns
    // it back into the bone.
    out->roll2 = neighbour_roll(h2, rest ? next->bone->arm_mat : next->pose_mat, imat, true);
    QVI_v3_scale(h2, h2, -h2len);
  } else {
    h2[0] = 0.0f;
    h2[1] = -h2len;
    h2[2] = 0.0f;
  }
}

Mat4 *bbone_spline_matrices(bPoseChannel *pchan, int rest, Mat4 result[BBONE_SEGMENTS_MAX])
{
  Bone *bone = pchan->bone;
  BBoneHandles hd;
  bbone_handles(pchan, rest, &hd);
  const float length = hd.length;
  const float *h1 = hd.h1, *h2 = hd.h2;
  const float roll1 = hd.roll1, roll2 = hd.roll2;
  const bool doscale = hd.scaled != 0;
  float(*scale)[4] = hd.scale;
  float(*iscale)[4] = hd.iscale;

  // The cap is stored in the bone itself, while a count below 1 is replaced only in the local
  // copy.
  if (bone->segments > BBONE_SEGMENTS_MAX) {
    bone->segments = BBONE_SEGMENTS_MAX;
  }
  const int segments = bone->segments < 1 ? 1 : bone->segments;

  float samples[33][4];
  const int stride = int(sizeof(samples[0]));
  QKE_bezier_forward_differences(0.0f, h1[0], h2[0], 0.0f, &samples[0][0], 32, stride);
  QKE_bezier_forward_differences(0.0f, h1[1], length + h2[1], length, &samples[0][1], 32, stride);
  QKE_bezier_forward_differences(0.0f, h1[2], h2[2], 0.0f, &samples[0][2], 32, stride);
  // The roll eases between its ends as a fourth coordinate: from 0 to 1 the inner control values
  // are 0.390464 and 0.609536.
  QKE_bezier_forward_differences(roll1, roll1 + BEZIER_HANDLE * (roll2 - roll1),
                                 roll2 - BEZIER_HANDLE * (roll2 - roll1), roll2, &samples[0][3], 32,
                                 stride);
  float points[BBONE_SEGMENTS_MAX + 1][4];
  bbone_equalize_points(samples, segments, points);

  for (int k = 0; k < segments; k++) {
    float dir[3], m3[3][3];
    QVI_v3_sub(dir, points[k + 1], points[k]);
    QKE_bone_axis_roll_to_mat3(dir, points[k][3], m3);
    float(*mat)[4] = result[k].mat;
    QVI_m4_from_m3(mat, m3);
    QVI_v3_copy(mat[3], points[k]);
    if (doscale) {
      float tmp[4][4];
      // The curve was built in true lengths, so a point is scaled up first, bent, and then scaled
      // back into the bone's space.
      QVI_m4_mul(tmp, scale, mat);
      QVI_m4_mul(mat, tmp, iscale);
    }
  }
  return result;
}

void pchan_bbone_deform_matrices(bPoseChannel *pchan, int use_quaternion, int rest_def)
{
  Bone *bone = pchan->bone;
  Mat4 pose[BBONE_SEGMENTS_MAX], rest[BBONE_SEGMENTS_MAX];
  bbone_spline_matrices(pchan, 0, pose);
  if (!rest_def) {
    bbone_spline_matrices(pchan, 1, rest);
  }
  // Read after the spline calls, which may have lowered the count to BBONE_SEGMENTS_MAX.
  const int segments = bone->segments;
  Mat4 *mats = MEM_calloc_array<Mat4>(size_t(segments) + 1, "BBone defmats");
  DualQuat *dqs =
      use_quaternion ? MEM_calloc_array<DualQuat>(size_t(segments), "BBone dqs") : nullptr;
  if (!mats || (use_quaternion && !dqs)) {
    fprintf(stderr, "%s: no memory for the B-bone segments\n", pchan->name);
    if (mats) {
      MEM_free_block(mats);
    }
    if (dqs) {
      MEM_free_block(dqs);
    }
    return;
  }
  // Slot 0 takes armature space to bone space, and segment k uses slot k + 1. Each segment matrix
  // already includes slot 0, so it applies to armature-space points directly.
  QVI_m4_invert(mats[0].mat, bone->arm_mat);
  for (int k = 0; k < segments; k++) {
    float t[4][4];
    if (rest_def) {
      QVI_m4_identity(t);
      // Without a curved rest shape, segment k starts k equal steps up the Y axis: for length 2
      // and 4 segments, k = 3 moves by -1.5.
      t[3][1] = -float(k) * (bone->length / float(segments));
    } else {
      QVI_m4_invert(t, rest[k].mat);
    }
    float m[4][4];
    QVI_m4_mul(m, mats[0].mat, t);
    QVI_m4_mul(m, m, pose[k].mat);
    QVI_m4_mul(m, m, bone->arm_mat);
    QVI_m4_mul(mats[k + 1].mat, m, pchan->chan_mat);
    if (dqs) {
      QVI_dquat_from_m4(&dqs[k], bone->arm_mat, mats[k + 1].mat);
    }
  }
  pchan->b_bone_mats = mats;
  pchan->b_bone_dual_quats = dqs;
}

// With dq given, only the segment's dual quaternion is copied out, while co and mat stay
// untouched. That path needs matrices built with use_quaternion set.
void bbone_segment_deform(const Bone *bone, float co[3], const bPoseChannel *pchan, DualQuat *dq,
                          float mat[3][3])
{
  const Mat4 *mats = pchan->b_bone_mats;
  float local[3];
  QVI_m4_transform_point_to(local, mats[0].mat, co);
  const int segments = bone->segments;
  const float seglen = bone->length / float(segments);
  const float f = seglen != 0.0f ? local[1] / seglen : 0.0f;
  int k = 0;
  // The range is tested before the cast, so points past either end use the end segment. For length
  // 2 and 4 segments, a local Y of 1.3 gives f = 2.6 and segment 2.
  if (f >= float(segments - 1)) {
    k = segments - 1;
  } else if (f > 0.0f) {
    k = int(f);
  }
  if (dq) {
    QVI_dquat_copy(dq, &pchan->b_bone_dual_quats[k]);
    return;
  }
  QVI_m4_transform_point(mats[k + 1].mat, co);
  if (mat) {
    QVI_m3_from_m4(mat, mats[k + 1].mat);
  }
}
