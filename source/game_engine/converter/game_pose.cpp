/*
 * Copies, blends and frees poses for the game. A copy gets channels of its own, with parent and
 * child links redirected into it, so it can change without touching its source. Copying values and
 * blending both walk two channel lists in step and pair channels by position, not by name, so they
 * expect poses of the same layout, such as a pose and its copy.
 */
#include "QV_GamePose.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_object_hooks.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"

#include "constraint_types.h"
#include "pose_types.h"

#include <cstdio>

// Whatever *dst held is overwritten, not freed. A null source, or a source that *dst already
// points to, leaves *dst null.
void game_copy_pose(bPose **dst, bPose *src, int copy_constraints)
{
  if (src == nullptr) {
    *dst = nullptr;
    return;
  }
  if (*dst == src) {
    std::printf("copy_pose source and target are the same\n");
    *dst = nullptr;
    return;
  }
  // The block copy still shares every pointer with the source, so each one is cleared or
  // duplicated below before the copy is used.
  bPose *out = static_cast<bPose *>(MEM_duplicate_block(src));
  out->chanhash = nullptr;
  out->agroups.first = out->agroups.last = nullptr;
  out->ikdata = nullptr;
  out->ikparam = src->ikparam ? MEM_duplicate_block(src->ikparam) : nullptr;
  out->flag |= GAME_POSE;
  QVI_list_duplicate(&out->chanbase, &src->chanbase);

  /* Parent and child links still point into the source's channels. */
  GHash *map = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "game_copy_pose gh");
  // Both lists have the same order, so one walk pairs each source channel with its copy. The map
  // must be complete before links are translated, since a channel may point to one later in the
  // list.
  bPoseChannel *schan = static_cast<bPoseChannel *>(src->chanbase.first);
  for (bPoseChannel *chan = static_cast<bPoseChannel *>(out->chanbase.first); chan && schan;
       chan = chan->next, schan = schan->next) {
    QVI_ghash_insert(map, schan, chan);
  }
  for (bPoseChannel *chan = static_cast<bPoseChannel *>(out->chanbase.first); chan;
       chan = chan->next) {
    chan->parent = static_cast<bPoseChannel *>(QVI_ghash_lookup(map, chan->parent));
    chan->child = static_cast<bPoseChannel *>(QVI_ghash_lookup(map, chan->child));
    chan->path = nullptr;
    chan->mpath = nullptr;
    chan->prop = nullptr;
    chan->dual_quat = nullptr;
    chan->b_bone_dual_quats = nullptr;
    chan->b_bone_mats = nullptr;
    // The copied list head still points at the source's constraints. It is set aside and the
    // channel's list emptied first, so without copy_constraints or an installed hook the copy has
    // none.
    ListBase source = chan->constraints;
    chan->constraints.first = chan->constraints.last = nullptr;
    if (copy_constraints && QKE_object_hooks.constraint_list_duplicate) {
      QKE_object_hooks.constraint_list_duplicate(&chan->constraints, &source, 1);
    }
  }
  QVI_ghash_delete(map, nullptr, nullptr);
  // The copy's hash was cleared above and is built anew, now that its own channels are in place.
  QKE_pose_channels_hash_build(out);
  *dst = out;
}

void game_copy_pose_values(bPose *dst, const bPose *src)
{
  bPoseChannel *dchan = static_cast<bPoseChannel *>(dst->chanbase.first);
  const bPoseChannel *schan = static_cast<const bPoseChannel *>(src->chanbase.first);
  // Stops at the end of the shorter list; further channels of dst keep their values.
  for (; dchan && schan; dchan = dchan->next, schan = schan->next) {
    pose_channel_copy_values(schan, dchan);
  }
}

// Blends src into dst in place: w = 0 keeps dst, apart from its time, and w = 1 gives src. With w
// = 0.25, a location of 0 against 4 becomes 1, and a scale of 1 against 3 becomes 1.5.
void game_interpolate_poses(bPose *dst, const bPose *src, float w)
{
  bPoseChannel *dchan = static_cast<bPoseChannel *>(dst->chanbase.first);
  const bPoseChannel *schan = static_cast<const bPoseChannel *>(src->chanbase.first);
  for (; dchan && schan; dchan = dchan->next, schan = schan->next) {
    // The source's rotation mode decides for both: 0 blends quaternions, anything else the Euler
    // angles below.
    if (schan->rotmode == 0) {
      float q[4];
      QVI_quat_slerp(q, dchan->quat, schan->quat, w);
      QVI_quat_normalize(q);
      for (int i = 0; i < 4; i++) {
        dchan->quat[i] = q[i];
      }
    }
    for (int i = 0; i < 3; i++) {
      dchan->loc[i] = w * schan->loc[i] + (1.0f - w) * dchan->loc[i];
      /* Scale mixes as an offset from 1, so two unit scales stay unit. */
      dchan->size[i] = (1.0f - w) * (dchan->size[i] - 1.0f) + 1.0f + w * (schan->size[i] - 1.0f);
      if (schan->rotmode != 0) {
        dchan->eul[i] = w * schan->eul[i] + (1.0f - w) * dchan->eul[i];
      }
    }
    bConstraint *dcon = static_cast<bConstraint *>(dchan->constraints.first);
    const bConstraint *scon = static_cast<const bConstraint *>(schan->constraints.first);
    // Constraints are paired by position too, and only their influence is blended.
    for (; dcon && scon; dcon = dcon->next, scon = scon->next) {
      dcon->enforce = w * scon->enforce + (1.0f - w) * dcon->enforce;
    }
  }
  // Time is taken over from src, not blended.
  dst->ctime = src->ctime;
}

// The pose must not be used after this call.
void game_discard_pose(bPose *pose)
{
  QKE_pose_destroy(pose);
}
