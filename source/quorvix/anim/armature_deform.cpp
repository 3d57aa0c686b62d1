/* Armature deformation of points by the posed bones. */

#include "QKE_armature_deform.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_action.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_lattice.h"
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

/* QVI_dquat_normalize then QVI_dquat_transform_point for a sum without scale and without a
 * deformation matrix: the same arithmetic, inline, so the point loop makes no calls. */
inline void dquat_normalize_transform_unscaled(float co[3], const float quat[4],
                                               const float trans[4], float totweight)
{
  const float f = 1.0f / totweight;
  const float qw = quat[0] * f, qx = quat[1] * f, qy = quat[2] * f, qz = quat[3] * f;
  const float t0 = trans[0] * f, t1 = trans[1] * f, t2 = trans[2] * f, t3 = trans[3] * f;
  const double w = qw, x = qx, y = qy, z = qz;
  const float m00 = float(w * w + x * x - y * y - z * z);
  const float m01 = float(2.0 * (w * z + x * y));
  const float m02 = float(2.0 * (x * z - w * y));
  const float m10 = float(2.0 * (x * y - w * z));
  const float m11 = float(w * w + y * y - x * x - z * z);
  const float m12 = float(2.0 * (y * z + w * x));
  const float m20 = float(2.0 * (w * y + x * z));
  const float m21 = float(2.0 * (y * z - w * x));
  const float m22 = float(w * w + z * z - x * x - y * y);
  float s = float(w * w + x * x + y * y + z * z);
  if (s > 0.0f) {
    s = 1.0f / s;
  }
  const float t[3] = {
      2.0f * (qw * t1 - qx * t0 - qz * t2 + qy * t3),
      2.0f * (qw * t2 - qy * t0 + qz * t1 - qx * t3),
      2.0f * (qw * t3 - qz * t0 + qx * t2 - qy * t1),
  };
  const float v0 = co[0], v1 = co[1], v2 = co[2];
  co[0] = (v0 * m00 + v1 * m10 + v2 * m20 + t[0]) * s;
  co[1] = (v0 * m01 + v1 * m11 + v2 * m21 + t[1]) * s;
  co[2] = (v0 * m02 + v1 * m12 + v2 * m22 + t[2]) * s;
}

/* Four float lanes; lane by lane the same arithmetic as four scalars. */
typedef float Float4 __attribute__((vector_size(16)));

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

/* add(slot, weight) for each of the point's weights whose group deforms; true when there was
 * one, even of weight 0. */
template<typename AddFn>
inline bool for_each_slot_weight(const PlainDeform &pd, const MDeformVert *dvert, AddFn add)
{
  if (!dvert) {
    return false;
  }
  bool deformed = false;
  const MDeformWeight *dw = dvert->dw;
  for (int j = 0, n = dvert->totweight; j < n; j++) {
    if (unsigned(dw[j].def_nr) >= unsigned(pd.group_count)) {
      continue;
    }
    const WeightSlot &slot = pd.slots[dw[j].def_nr];
    if (slot.live) {
      deformed = true;
      add(slot, dw[j].weight);
    }
  }
  return deformed;
}

void deform_points_plain(const PlainDeform &pd, float (*coords)[3], int count)
{
  static const DualQuat zero_dq{};
  for (int i = 0; i < count; i++) {
    if (i + 16 < pd.dvert_length) {
      /* Each point's weights are a block of their own. */
      __builtin_prefetch(pd.dverts[i + 16].dw);
    }
    const MDeformVert *dvert = i < pd.dvert_length ? &pd.dverts[i] : nullptr;
    float co[3];
    QVI_v3_copy(co, coords[i]);
    transform_point_or_identity(pd.premat, pd.pre_identity, co);

    float contrib = 0.0f;
    bool deformed = false;
    if (pd.use_quaternion) {
      DualQuat sumdq;
      std::memset(sumdq.quat, 0, sizeof(sumdq.quat));
      std::memset(sumdq.trans, 0, sizeof(sumdq.trans));
      sumdq.scale_weight = 0.0f;
      deformed = for_each_slot_weight(pd, dvert, [&](const WeightSlot &slot, float w) {
        if (w != 0.0f) {
          contrib += w;
          weight_add_dual_quat(slot.quat, slot.trans, w, &sumdq);
        }
      });
      if (!deformed && pd.use_envelope) {
        std::memcpy(&sumdq, &zero_dq, sizeof(sumdq));
        contrib += envelope_deform_all(pd.pose, nullptr, &sumdq, nullptr, co);
      }
      if (contrib > 0.0001f) {
        if (sumdq.scale_weight != 0.0f) {
          QVI_dquat_normalize(&sumdq, contrib);
          QVI_dquat_transform_point(co, nullptr, &sumdq);
        } else {
          dquat_normalize_transform_unscaled(co, sumdq.quat, sumdq.trans, contrib);
        }
      }
    } else {
      /* weight_deform_linear four lanes wide (the fourth is thrown away), so that each weight
       * is a few vector multiply-adds. */
      Float4 sum4 = {0, 0, 0, 0};
      const Float4 co4 = {co[0], co[1], co[2], 0.0f};
      deformed = for_each_slot_weight(pd, dvert, [&](const WeightSlot &slot, float w) {
        if (w == 0.0f) {
          return;
        }
        Float4 rows[4];
        std::memcpy(rows, slot.chan_mat, sizeof(rows));
        const Float4 d = co4[0] * rows[0] + co4[1] * rows[1] + co4[2] * rows[2] + rows[3] - co4;
        sum4 = sum4 + d * w;
        contrib += w;
      });
      float sumvec[3] = {sum4[0], sum4[1], sum4[2]};
      if (!deformed && pd.use_envelope) {
        contrib += envelope_deform_all(pd.pose, sumvec, nullptr, nullptr, co);
      }
      if (contrib > 0.0001f) {
        QVI_v3_madd(co, co, sumvec, 1.0f / contrib);
      }
    }
    transform_point_or_identity(pd.postmat, pd.post_identity, co);
    QVI_v3_copy(coords[i], co);
  }
}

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
