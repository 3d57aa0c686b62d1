/* Armature deformation of points by the posed bones. */

#include "QKE_armature_deform.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_action.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_lattice.h"
#include "QVI_cpu.h"
#include "QVI_listbase.h"
#include "QVI_math_dualquat.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "armature_types.h"
#include "bone_types.h"
#include "deform_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>


float bone_envelope_factor(const float vec[3], const float head[3], const float tail[3],
                           float rad_head, float rad_tail, float falloff)
{
  float dir[3], rel[3];
  QVI_v3_sub(dir, tail, head);
  const float length = QVI_v3_normalize(dir);
  QVI_v3_sub(rel, vec, head);
  const float a = QVI_v3_dot(rel, dir);
  float dist_sq, radius;
  if (a < 0.0f) {
    dist_sq = QVI_v3_dist_sq(vec, head);
    radius = rad_head;
  } else if (a > length) {
    dist_sq = QVI_v3_dist_sq(vec, tail);
    radius = rad_tail;
  } else {
    float on_axis[3];
    QVI_v3_madd(on_axis, head, dir, a);
    dist_sq = QVI_v3_dist_sq(vec, on_axis);
    radius = length != 0.0f ? rad_head * (1.0f - a / length) + rad_tail * (a / length) : rad_head;
  }
  if (radius * radius > dist_sq) {
    return 1.0f;
  }
  if (falloff == 0.0f) {
    return 0.0f;
  }
  const float outer = radius + falloff;
  if (dist_sq < outer * outer) {
    const float d = sqrtf(dist_sq) - radius;
    return 1.0f - (d * d) / (falloff * falloff);
  }
  return 0.0f;
}

void pchan_deform_matrix_add(bPoseChannel *pchan, float weight, const float bbone_mat[3][3],
                             float mat[3][3])
{
  float wmat[3][3];
  if (bbone_mat) {
    QVI_m3_copy(wmat, bbone_mat);
  } else {
    QVI_m3_from_m4(wmat, pchan->chan_mat);
  }
  QVI_m3_scale(wmat, weight);
  QVI_m3_add(mat, mat, wmat);
}

void bone_weight_deform(bPoseChannel *pchan, float weight, float vec[3], DualQuat *dq,
                        float mat[3][3], const float co[3], float *contrib)
{
  if (weight == 0.0f) {
    return;
  }
  const bool bbone = pchan->b_bone_mats && pchan->bone->segments > 1;
  if (dq) {
    DualQuat segment;
    const DualQuat *source = pchan->dual_quat;
    if (bbone && pchan->b_bone_dual_quats) {
      float tmp[3];
      QVI_v3_copy(tmp, co);
      bbone_segment_deform(pchan->bone, tmp, pchan, &segment, nullptr);
      source = &segment;
    }
    if (source) {
      QVI_dquat_add_weighted(dq, source, weight);
    }
  } else {
    float cop[3], bbone_mat[3][3];
    QVI_v3_copy(cop, co);
    if (bbone) {
      bbone_segment_deform(pchan->bone, cop, pchan, nullptr, mat ? bbone_mat : nullptr);
    } else {
      QVI_m4_transform_point(pchan->chan_mat, cop);
    }
    if (vec) {
      float d[3];
      QVI_v3_sub(d, cop, co);
      QVI_v3_madd(vec, vec, d, weight);
    }
    if (mat) {
      pchan_deform_matrix_add(pchan, weight, bbone ? bbone_mat : nullptr, mat);
    }
  }
  *contrib += weight;
}

float bone_envelope_deform(bPoseChannel *pchan, float vec[3], DualQuat *dq, float mat[3][3],
                           const float co[3])
{
  const Bone *bone = pchan->bone;
  if (!bone) {
    return 0.0f;
  }
  float f = bone_envelope_factor(co, bone->arm_head, bone->arm_tail, bone->rad_head, bone->rad_tail,
                                 bone->dist);
  if (f <= 0.0f) {
    return 0.0f;
  }
  f *= bone->weight;
  float contrib = 0.0f;
  bone_weight_deform(pchan, f, vec, dq, mat, co, &contrib);
  return contrib;
}

namespace
{

/* bone_weight_deform for a channel without B-bone segments, blending linearly without a
 * deformation matrix: the same arithmetic, kept inline for the per-weight loop. */
inline void weight_deform_linear(const float chan_mat[4][4], float weight, float vec[3],
                                 const float co[3], float *contrib)
{
  if (weight == 0.0f) {
    return;
  }
  float cop[3], d[3];
  QVI_m4_transform_point_to(cop, chan_mat, co);
  QVI_v3_sub(d, cop, co);
  QVI_v3_madd(vec, vec, d, weight);
  *contrib += weight;
}

/* bone_weight_deform for a channel without B-bone segments blended as dual quaternions whose
 * deformation carries no scale: QVI_dquat_add_weighted's arithmetic, inline. */
inline void weight_add_dual_quat(const float quat[4], const float trans[4], float weight,
                                 DualQuat *sum)
{
  const float dot = sum->quat[0] * quat[0] + sum->quat[1] * quat[1] + sum->quat[2] * quat[2] +
                    sum->quat[3] * quat[3];
  const float w = dot < 0.0f ? -weight : weight;
  for (int i = 0; i < 4; i++) {
    sum->quat[i] += w * quat[i];
    sum->trans[i] += w * trans[i];
  }
}

inline void weight_deform_dual_quat(const bPoseChannel *pchan, float weight, DualQuat *sum,
                                    float *contrib)
{
  if (weight == 0.0f) {
    return;
  }
  *contrib += weight;
  const DualQuat *dq = pchan->dual_quat;
  if (!dq) {
    return;
  }
  weight_add_dual_quat(dq->quat, dq->trans, weight, sum);
}

bool is_identity(const float m[4][4])
{
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      if (m[i][j] != (i == j ? 1.0f : 0.0f)) {
        return false;
      }
    }
  }
  return true;
}

/* p through m; through the identity (an armature and target sharing their frame) each
 * component of a finite point comes out as itself plus zero, which is what the full product
 * gives it bit for bit. */
inline void transform_point_or_identity(const float m[4][4], bool identity, float p[3])
{
  if (identity) {
    p[0] = p[0] + 0.0f;
    p[1] = p[1] + 0.0f;
    p[2] = p[2] + 0.0f;
  } else {
    QVI_m4_transform_point(m, p);
  }
}

bool channel_deforms(const bPoseChannel *pchan)
{
  return pchan->bone && !(pchan->bone->flag & BONE_NO_DEFORM);
}

/* The target's own weight layer and its length. */
const MDeformVert *target_weights(Object *target, int *length)
{
  *length = 0;
  if (target->type == OB_MESH) {
    const Mesh *me = static_cast<const Mesh *>(target->data);
    if (me && me->dvert) {
      *length = me->totvert;
      return me->dvert;
    }
  } else if (target->type == OB_LATTICE) {
    const Lattice *lt = static_cast<const Lattice *>(target->data);
    const MDeformVert *dvert = QKE_lattice_object_deform_weights(target);
    if (lt && dvert) {
      *length = int(lt->pntsu) * int(lt->pntsv) * int(lt->pntsw);
      return dvert;
    }
  }
  return nullptr;
}

/* What the weight loop reads of the channel a vertex group deforms with, in one place. */
struct GroupChannel {
  bPoseChannel *pchan; /* null: the group deforms nothing */
  int linear_plain;    /* no B-bone segments: the inline linear blend applies */
  int mult_envelope;   /* the weight is scaled by the bone's envelope */
};

/* Every bone's envelope over co, for a point its groups leave undeformed. */
float envelope_deform_all(bPose *pose, float vec[3], DualQuat *dq, float mat[3][3],
                          const float co[3])
{
  float contrib = 0.0f;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (channel_deforms(pchan)) {
      contrib += bone_envelope_deform(pchan, vec, dq, mat, co);
    }
  }
  return contrib;
}

/* A group's deformation copied side by side with the others, so the weight loop reads one
 * small table instead of following each channel. */
struct WeightSlot {
  float chan_mat[4][4];
  float quat[4], trans[4];
  int live; /* 0: the group deforms nothing */
};

/* What the plain loop needs: weights of whole strength, no deformation matrices, no previous
 * coordinates, and groups whose channels neither segment nor scale by envelope. */
struct PlainDeform {
  bPose *pose;
  const WeightSlot *slots;
  int group_count;
  const MDeformVert *dverts;
  int dvert_length;
  const float (*premat)[4];
  const float (*postmat)[4];
  bool pre_identity, post_identity;
  bool use_envelope, use_quaternion;
};

#if QVI_CPU_SSE2

/* The plain loops below run four float (or two double) lanes at a time with SSE2, the x86-64
 * baseline. Lane by lane each operation is the scalar one of the full loop, in the same order,
 * so both loops move every point to the same bits. */

/* Each point's weights are a block of its own somewhere in the heap, its address known only
 * once the point's record is read: both ends of the block (it may straddle two cache lines)
 * are asked for this many points ahead. */
constexpr int WEIGHT_PREFETCH_AHEAD = 16;

inline void prefetch_weights(const PlainDeform &pd, int i)
{
  if (i >= pd.dvert_length) {
    return;
  }
  const MDeformVert &dv = pd.dverts[i];
  const uintptr_t first = reinterpret_cast<uintptr_t>(dv.dw);
  __builtin_prefetch(reinterpret_cast<const void *>(first));
  if (dv.totweight > 1) {
    __builtin_prefetch(reinterpret_cast<const void *>(
        first + uintptr_t(dv.totweight) * sizeof(MDeformWeight) - 1));
  }
}

/* add(slot, w) for each of point i's weights of a deforming group, w not 0; true when the point
 * has a weight in such a group, even of weight 0. */
template <typename AddFn> inline bool for_each_live_weight(const PlainDeform &pd, int i, AddFn add)
{
  if (i >= pd.dvert_length) {
    return false;
  }
  bool deformed = false;
  const MDeformVert &dvert = pd.dverts[i];
  const MDeformWeight *dw = dvert.dw;
  for (int j = 0, n = dvert.totweight; j < n; j++) {
    if (unsigned(dw[j].def_nr) >= unsigned(pd.group_count)) {
      continue;
    }
    const WeightSlot &slot = pd.slots[dw[j].def_nr];
    if (!slot.live) {
      continue;
    }
    deformed = true;
    if (dw[j].weight != 0.0f) {
      add(slot, dw[j].weight);
    }
  }
  return deformed;
}

/* Each point carried into armature space, blended by blend(i, co) and carried back. */
template <typename BlendFn>
inline void for_each_plain_point(const PlainDeform &pd, float (*coords)[3], int count,
                                 BlendFn blend)
{
  for (int i = 0; i < count; i++) {
    prefetch_weights(pd, i + WEIGHT_PREFETCH_AHEAD);
    float co[3];
    QVI_v3_copy(co, coords[i]);
    transform_point_or_identity(pd.premat, pd.pre_identity, co);
    blend(i, co);
    transform_point_or_identity(pd.postmat, pd.post_identity, co);
    QVI_v3_copy(coords[i], co);
  }
}

void deform_points_linear_plain(const PlainDeform &pd, float (*coords)[3], int count)
{
  for_each_plain_point(pd, coords, count, [&](int i, float co[3]) {
    /* weight_deform_linear: cop = co through the channel matrix, sum += (cop - co) * w. */
    const __m128 x = _mm_set1_ps(co[0]), y = _mm_set1_ps(co[1]), z = _mm_set1_ps(co[2]);
    const __m128 co4 = _mm_setr_ps(co[0], co[1], co[2], 0.0f);
    __m128 sum = _mm_setzero_ps();
    float contrib = 0.0f;
    const bool deformed = for_each_live_weight(pd, i, [&](const WeightSlot &slot, float w) {
      const float *m = &slot.chan_mat[0][0];
      __m128 cop = _mm_add_ps(_mm_mul_ps(x, _mm_loadu_ps(m)), _mm_mul_ps(y, _mm_loadu_ps(m + 4)));
      cop = _mm_add_ps(_mm_add_ps(cop, _mm_mul_ps(z, _mm_loadu_ps(m + 8))), _mm_loadu_ps(m + 12));
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_sub_ps(cop, co4), _mm_set1_ps(w)));
      contrib += w;
    });
    alignas(16) float sumvec[4];
    _mm_store_ps(sumvec, sum);
    if (!deformed && pd.use_envelope) {
      contrib += envelope_deform_all(pd.pose, sumvec, nullptr, nullptr, co);
    }
    if (contrib > 0.0001f) {
      QVI_v3_madd(co, co, sumvec, 1.0f / contrib);
    }
  });
}

template <int A, int B, int C, int D> inline __m128 lanes(__m128 v)
{
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(D, C, B, A));
}

/* QVI_dquat_normalize then QVI_dquat_transform_point of co for a sum (quat, trans) without
 * scale and without a deformation matrix. The rotation is built in double as there: every
 * product of two floats is exact in double, so only the sums, taken in the same order, round. */
inline void dual_quat_transform_unscaled(float co[3], __m128 quat, __m128 trans, float totweight)
{
  const __m128 f = _mm_set1_ps(1.0f / totweight);
  const __m128 q = _mm_mul_ps(quat, f), t = _mm_mul_ps(trans, f); /* (w x y z), (t0 .. t3) */

  const __m128d wx = _mm_cvtps_pd(q), yz = _mm_cvtps_pd(_mm_movehl_ps(q, q));
  const __m128d sq_wx = _mm_mul_pd(wx, wx), sq_yz = _mm_mul_pd(yz, yz); /* ww xx, yy zz */
  const __m128d ww = _mm_unpacklo_pd(sq_wx, sq_wx), zz = _mm_unpackhi_pd(sq_yz, sq_yz);
  const __m128d neg_lo = _mm_setr_pd(-0.0, 0.0), neg_hi = _mm_setr_pd(0.0, -0.0);
  const __m128d xx_yy = _mm_shuffle_pd(sq_wx, sq_yz, 0b01);
  /* (m00, m11) = ww + xx - yy - zz, ww + yy - xx - zz */
  const __m128d diag =
      _mm_sub_pd(_mm_sub_pd(_mm_add_pd(ww, xx_yy), _mm_shuffle_pd(sq_yz, sq_wx, 0b10)), zz);
  /* (m22, |q|^2) = ww + zz - xx - yy, ww + xx + yy + zz */
  const __m128d m22_len = _mm_add_pd(
      _mm_add_pd(_mm_add_pd(ww, _mm_shuffle_pd(sq_yz, sq_wx, 0b11)), _mm_xor_pd(xx_yy, neg_lo)),
      _mm_xor_pd(sq_yz, neg_lo));
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d wz_xy = _mm_mul_pd(wx, _mm_shuffle_pd(yz, yz, 0b01));
  const __m128d wy_xz = _mm_mul_pd(wx, yz);
  const __m128d wx_xw = _mm_mul_pd(wx, _mm_shuffle_pd(wx, wx, 0b01));
  const __m128d yz_zy = _mm_mul_pd(yz, _mm_shuffle_pd(yz, yz, 0b01));
  /* (m01, m10) = 2 (wz + xy), 2 (xy - wz) */
  const __m128d m01_m10 =
      _mm_mul_pd(two, _mm_add_pd(wz_xy, _mm_xor_pd(_mm_shuffle_pd(wz_xy, wz_xy, 0b01), neg_hi)));
  /* (m02, m20) = 2 (xz - wy), 2 (wy + xz) */
  const __m128d m02_m20 =
      _mm_mul_pd(two, _mm_add_pd(_mm_shuffle_pd(wy_xz, wy_xz, 0b01), _mm_xor_pd(wy_xz, neg_lo)));
  /* (m12, m21) = 2 (yz + wx), 2 (yz - wx) */
  const __m128d m12_m21 =
      _mm_mul_pd(two, _mm_add_pd(_mm_unpacklo_pd(yz_zy, yz_zy), _mm_xor_pd(wx_xw, neg_hi)));

  const __m128 a = _mm_movelh_ps(_mm_cvtpd_ps(diag), _mm_cvtpd_ps(m22_len)); /* m00 m11 m22 len */
  const __m128 b =
      _mm_movelh_ps(_mm_cvtpd_ps(m01_m10), _mm_cvtpd_ps(m02_m20)); /* m01 m10 m02 m20 */
  const __m128 c = _mm_cvtpd_ps(m12_m21);                          /* m12 m21 */
  const __m128 u = _mm_unpacklo_ps(a, b);                          /* m00 m01 m11 m10 */
  const __m128 row0 = _mm_shuffle_ps(u, b, _MM_SHUFFLE(2, 2, 1, 0));
  const __m128 row1 = _mm_shuffle_ps(u, c, _MM_SHUFFLE(0, 0, 2, 3));
  const __m128 row2 =
      _mm_shuffle_ps(_mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 3, 3)), a, _MM_SHUFFLE(2, 2, 2, 0));
  float s = _mm_cvtss_f32(lanes<3, 3, 3, 3>(a));
  if (s > 0.0f) {
    s = 1.0f / s;
  }

  /* Translation 2 (qw t123 - q123 t0 - ...), lane by lane the scalar sums with their signs. */
  const __m128 neg_0 = _mm_setr_ps(-0.0f, 0.0f, 0.0f, 0.0f);
  const __m128 neg_12 = _mm_setr_ps(0.0f, -0.0f, -0.0f, 0.0f);
  __m128 tr = _mm_sub_ps(_mm_mul_ps(lanes<0, 0, 0, 0>(q), lanes<1, 2, 3, 3>(t)),
                         _mm_mul_ps(lanes<1, 2, 3, 3>(q), lanes<0, 0, 0, 0>(t)));
  tr = _mm_add_ps(tr, _mm_xor_ps(_mm_mul_ps(lanes<3, 3, 1, 1>(q), lanes<2, 1, 2, 2>(t)), neg_0));
  tr = _mm_add_ps(tr, _mm_xor_ps(_mm_mul_ps(lanes<2, 1, 2, 2>(q), lanes<3, 3, 1, 1>(t)), neg_12));
  tr = _mm_mul_ps(_mm_set1_ps(2.0f), tr);

  __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(co[0]), row0), _mm_mul_ps(_mm_set1_ps(co[1]), row1));
  p = _mm_add_ps(_mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(co[2]), row2)), tr);
  alignas(16) float out[4];
  _mm_store_ps(out, _mm_mul_ps(p, _mm_set1_ps(s)));
  QVI_v3_copy(co, out);
}

void deform_points_dual_quat_plain(const PlainDeform &pd, float (*coords)[3], int count)
{
  static const DualQuat zero_dq{};
  const __m128 sign = _mm_set1_ps(-0.0f);
  for_each_plain_point(pd, coords, count, [&](int i, float co[3]) {
    /* weight_add_dual_quat per weight. */
    __m128 sum_q = _mm_setzero_ps(), sum_t = _mm_setzero_ps();
    float contrib = 0.0f;
    const bool deformed = for_each_live_weight(pd, i, [&](const WeightSlot &slot, float w) {
      contrib += w;
      const __m128 q = _mm_loadu_ps(slot.quat), t = _mm_loadu_ps(slot.trans);
      const __m128 prod = _mm_mul_ps(sum_q, q);
      const __m128 dot =
          _mm_add_ss(_mm_add_ss(_mm_add_ss(prod, lanes<1, 1, 1, 1>(prod)), lanes<2, 2, 2, 2>(prod)),
                     lanes<3, 3, 3, 3>(prod));
      /* A branch, not a mask: the sum's hemisphere rarely changes within a point, and a
       * predicted branch lets the next weight start before this dot product is known. */
      __m128 wv = _mm_set1_ps(w);
      if (__builtin_expect(_mm_cvtss_f32(dot) < 0.0f, 0)) {
        wv = _mm_xor_ps(wv, sign);
      }
      sum_q = _mm_add_ps(sum_q, _mm_mul_ps(wv, q));
      sum_t = _mm_add_ps(sum_t, _mm_mul_ps(wv, t));
    });
    bool scaled = false;
    DualQuat env;
    if (!deformed && pd.use_envelope) {
      std::memcpy(&env, &zero_dq, sizeof(env));
      contrib += envelope_deform_all(pd.pose, nullptr, &env, nullptr, co);
      /* A segmented bone's envelope may bring scale. */
      scaled = env.scale_weight != 0.0f;
      sum_q = _mm_loadu_ps(env.quat);
      sum_t = _mm_loadu_ps(env.trans);
    }
    if (contrib > 0.0001f) {
      if (scaled) {
        QVI_dquat_normalize(&env, contrib);
        QVI_dquat_transform_point(co, nullptr, &env);
      } else {
        dual_quat_transform_unscaled(co, sum_q, sum_t, contrib);
      }
    }
  });
}

void deform_points_plain(const PlainDeform &pd, float (*coords)[3], int count)
{
  if (pd.use_quaternion) {
    deform_points_dual_quat_plain(pd, coords, count);
  } else {
    deform_points_linear_plain(pd, coords, count);
  }
}

#endif /* QVI_CPU_SSE2 */

void release_runtime(bPose *pose, DualQuat *dualquats, GroupChannel *defnr_to_channel)
{
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (pchan->b_bone_mats) {
      MEM_free_block(pchan->b_bone_mats);
    }
    if (pchan->b_bone_dual_quats) {
      MEM_free_block(pchan->b_bone_dual_quats);
    }
    pchan->b_bone_mats = nullptr;
    pchan->b_bone_dual_quats = nullptr;
    pchan->dual_quat = nullptr;
  }
  if (dualquats) {
    MEM_free_block(dualquats);
  }
  if (defnr_to_channel) {
    MEM_free_block(defnr_to_channel);
  }
}

} // namespace

void QKE_armature_deform_points(Object *armob, Object *target, DerivedMesh *dm, float (*coords)[3],
                                float (*def_mats)[3][3], int count, int deformflag,
                                float (*prev_coords)[3], const char *defgrp_name)
{
  if (!armob || !target || !coords || count <= 0) {
    return;
  }
  bArmature *arm = static_cast<bArmature *>(armob->data);
  bPose *pose = armob->pose;
  if (!arm || !pose || arm->edbo) {
    return;
  }
  const bool use_envelope = deformflag & ARM_DEF_ENVELOPE;
  const bool use_quaternion = deformflag & ARM_DEF_QUATERNION;
  const bool invert_vgroup = deformflag & ARM_DEF_INVERT_VGROUP;

  float obinv[4][4], premat[4][4], postmat[4][4], pre3[3][3], post3[3][3];
  QVI_m4_invert(obinv, target->obmat);
  QVI_m4_mul(postmat, armob->obmat, obinv);
  QVI_m4_invert(premat, postmat);
  QVI_m3_from_m4(pre3, premat);
  QVI_m3_from_m4(post3, postmat);
  const bool pre_identity = is_identity(premat);
  const bool post_identity = is_identity(postmat);

  int channel_count = 0;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    channel_count++;
  }
  DualQuat *dualquats = nullptr;
  if (use_quaternion && channel_count > 0) {
    dualquats = MEM_calloc_array<DualQuat>(size_t(channel_count), "dualquats");
    if (!dualquats) {
      fprintf(stderr, "%s: no memory for the deformation of %s\n", armob->id.name + 2,
              target->id.name + 2);
      return;
    }
  }
  int index = 0;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next, index++) {
    if (!channel_deforms(pchan)) {
      continue;
    }
    if (pchan->bone->segments > 1) {
      pchan_bbone_deform_matrices(pchan, use_quaternion, deformflag & ARM_DEF_B_BONE_REST);
    }
    if (use_quaternion) {
      QVI_dquat_from_m4(&dualquats[index], pchan->bone->arm_mat, pchan->chan_mat);
      pchan->dual_quat = &dualquats[index];
    }
  }

  /* Only a deformation with scale makes the blend read its scale matrix. */
  bool any_scaled = false;
  for (int c = 0; dualquats && c < channel_count; c++) {
    any_scaled = any_scaled || dualquats[c].scale_weight != 0.0f;
  }

  const int defgrp_index =
      defgrp_name && defgrp_name[0] ? QKE_defgroup_index_of_name(target, defgrp_name) : -1;

  int group_count = 0, dvert_length = 0, dm_length = 0;
  const MDeformVert *dverts = nullptr;
  const MDeformVert *dm_dverts = nullptr;
  bool use_dverts = false;
  GroupChannel *defnr_to_channel = nullptr;
  if (target->type == OB_MESH || target->type == OB_LATTICE) {
    group_count = QVI_list_count(&target->defbase);
    dverts = target_weights(target, &dvert_length);
    if (dm) {
      dm_dverts = static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
      dm_length = dm->vertCount(dm);
    }
    if (deformflag & ARM_DEF_VGROUP) {
      use_dverts = dm ? dm_dverts != nullptr : dverts != nullptr;
    }
    if (use_dverts && group_count > 0) {
      defnr_to_channel = MEM_calloc_array<GroupChannel>(size_t(group_count), "defnrToBone");
      if (!defnr_to_channel) {
        fprintf(stderr, "%s: no memory for the deformation of %s\n", armob->id.name + 2,
                target->id.name + 2);
        release_runtime(pose, dualquats, nullptr);
        return;
      }
      int i = 0;
      for (const bDeformGroup *dg = static_cast<const bDeformGroup *>(target->defbase.first); dg;
           dg = dg->next, i++) {
        bPoseChannel *pchan = QKE_pose_channel_lookup(pose, dg->name);
        if (pchan && channel_deforms(pchan)) {
          defnr_to_channel[i].pchan = pchan;
          defnr_to_channel[i].linear_plain = !(pchan->b_bone_mats && pchan->bone->segments > 1);
          defnr_to_channel[i].mult_envelope = (pchan->bone->flag & BONE_MULT_VG_ENV) != 0;
        }
      }
    }
  }

#if QVI_CPU_SSE2
  if (defnr_to_channel && !def_mats && !prev_coords && defgrp_index < 0 &&
      !(use_quaternion && any_scaled)) {
    bool plain = true;
    for (int g = 0; plain && g < group_count; g++) {
      const GroupChannel &gc = defnr_to_channel[g];
      plain = !gc.pchan || (gc.linear_plain && !gc.mult_envelope);
    }
    WeightSlot *slots =
        plain ? MEM_calloc_array<WeightSlot>(size_t(group_count), "deform weight slots") : nullptr;
    if (slots) {
      for (int g = 0; g < group_count; g++) {
        const bPoseChannel *pchan = defnr_to_channel[g].pchan;
        if (!pchan) {
          continue;
        }
        slots[g].live = 1;
        QVI_m4_copy(slots[g].chan_mat, pchan->chan_mat);
        if (pchan->dual_quat) {
          std::memcpy(slots[g].quat, pchan->dual_quat->quat, sizeof(slots[g].quat));
          std::memcpy(slots[g].trans, pchan->dual_quat->trans, sizeof(slots[g].trans));
        }
      }
      PlainDeform pd{};
      pd.pose = pose;
      pd.slots = slots;
      pd.group_count = group_count;
      pd.dverts = dm ? dm_dverts : dverts;
      pd.dvert_length = dm ? (dm_dverts ? dm_length : 0) : dvert_length;
      pd.premat = premat;
      pd.postmat = postmat;
      pd.pre_identity = pre_identity;
      pd.post_identity = post_identity;
      pd.use_envelope = use_envelope;
      pd.use_quaternion = use_quaternion;
      deform_points_plain(pd, coords, count);
      MEM_free_block(slots);
      release_runtime(pose, dualquats, defnr_to_channel);
      return;
    }
  }
#endif

  static const DualQuat zero_dq{};
  for (int i = 0; i < count; i++) {
    /* Only what this mode reads is cleared: clearing a whole dual quaternion per point costs
     * more than a linear blend of four bones. */
    float sumvec[3] = {0, 0, 0}, summat[3][3];
    DualQuat sumdq;
    DualQuat *dq = nullptr;
    if (use_quaternion) {
      if (any_scaled) {
        std::memcpy(&sumdq, &zero_dq, sizeof(sumdq));
      } else {
        std::memset(sumdq.quat, 0, sizeof(sumdq.quat));
        std::memset(sumdq.trans, 0, sizeof(sumdq.trans));
        sumdq.scale_weight = 0.0f;
      }
      dq = &sumdq;
    }
    float(*smat)[3] = nullptr;
    if (def_mats) {
      std::memset(summat, 0, sizeof(summat));
      smat = summat;
    }
    if (use_dverts && i + 8 < count) {
      /* Each point's weights are a block of their own. */
      const MDeformVert *ahead = dm ? (dm_dverts && i + 8 < dm_length ? &dm_dverts[i + 8] : nullptr)
                                    : (dverts && i + 8 < dvert_length ? &dverts[i + 8] : nullptr);
      if (ahead) {
        __builtin_prefetch(ahead->dw);
      }
    }
    float contrib = 0.0f, weight = 1.0f, prev_weight = 1.0f;

    const MDeformVert *dvert = nullptr;
    if (use_dverts || defgrp_index >= 0) {
      if (dm) {
        dvert = dm_dverts && i < dm_length ? &dm_dverts[i] : nullptr;
      } else if (dverts && i < dvert_length) {
        dvert = &dverts[i];
      }
    }
    if (defgrp_index >= 0 && dvert) {
      weight = QKE_defvert_weight_of_group(dvert, defgrp_index);
      if (prev_coords) {
        prev_weight = invert_vgroup ? 1.0f - weight : weight;
        weight = 1.0f;
      } else if (weight == 0.0f) {
        continue;
      }
    }

    float co[3];
    QVI_v3_copy(co, prev_coords ? prev_coords[i] : coords[i]);
    transform_point_or_identity(premat, pre_identity, co);

    bool deformed = false;
    const bool linear_plain = !dq && !smat;
    const bool dual_quat_plain = dq && !any_scaled;
    if (use_dverts && dvert) {
      for (int j = 0; j < dvert->totweight; j++) {
        const MDeformWeight &dw = dvert->dw[j];
        if (dw.def_nr < 0 || dw.def_nr >= group_count || !defnr_to_channel) {
          continue;
        }
        const GroupChannel &gc = defnr_to_channel[dw.def_nr];
        bPoseChannel *pchan = gc.pchan;
        if (!pchan) {
          continue;
        }
        float w = dw.weight;
        if (gc.mult_envelope) {
          const Bone *bone = pchan->bone;
          w *= bone_envelope_factor(co, bone->arm_head, bone->arm_tail, bone->rad_head,
                                    bone->rad_tail, bone->dist);
        }
        if (linear_plain && gc.linear_plain) {
          weight_deform_linear(pchan->chan_mat, w, sumvec, co, &contrib);
        } else if (dual_quat_plain && gc.linear_plain) {
          weight_deform_dual_quat(pchan, w, dq, &contrib);
        } else {
          bone_weight_deform(pchan, w, sumvec, dq, smat, co, &contrib);
        }
        deformed = true;
      }
    }
    if (!deformed && use_envelope) {
      contrib += envelope_deform_all(pose, sumvec, dq, smat, co);
    }

    if (contrib > 0.0001f) {
      if (use_quaternion) {
        QVI_dquat_normalize(dq, contrib);
        if (weight != 1.0f) {
          float dco[3];
          QVI_v3_copy(dco, co);
          QVI_dquat_transform_point(dco, smat, dq);
          QVI_v3_sub(dco, dco, co);
          QVI_v3_madd(co, co, dco, weight);
        } else {
          QVI_dquat_transform_point(co, smat, dq);
        }
      } else {
        const float scale = weight / contrib;
        QVI_v3_madd(co, co, sumvec, scale);
        if (smat) {
          QVI_m3_scale(summat, scale);
        }
      }
      if (def_mats) {
        QVI_m3_mul_chain(def_mats[i], def_mats[i], pre3, summat, post3);
      }
    }

    transform_point_or_identity(postmat, post_identity, co);
    if (prev_coords) {
      float mixed[3];
      QVI_v3_sub(mixed, coords[i], co);
      QVI_v3_madd(coords[i], co, mixed, prev_weight);
    } else {
      QVI_v3_copy(coords[i], co);
    }
  }

  release_runtime(pose, dualquats, defnr_to_channel);
}
