/* Poses: channels by name (with a name hash), copies and frees, pose groups, the IK-solver
 * parameters, and the evaluation of an action on a work object. */

#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_ik.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_object.h"
#include "QKE_object_hooks.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"
#include "RNA_access.h"

#include "action_types.h"
#include "anim_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// Finds the channel by a linear strcmp scan, without touching the hash, and appends a new one with
// rest values if none matches. The pose owns the result. Null arguments give null, but an empty
// name is accepted here, while QKE_pose_channel_lookup refuses it.
bPoseChannel *QKE_pose_channel_verify(bPose *pose, const char *name)
{
  if (!pose || !name) {
    return nullptr;
  }
  for (bPoseChannel *chan = static_cast<bPoseChannel *>(pose->chanbase.first); chan;
       chan = chan->next) {
    if (std::strcmp(chan->name, name) == 0) {
      return chan;
    }
  }
  bPoseChannel *chan = MEM_calloc_struct<bPoseChannel>("verifyPoseChannel");
  QVI_str_copy_bounded(chan->name, name, sizeof(chan->name));
  // The block arrives zeroed, so only the non-zero defaults are written: unit scale, identity
  // quaternion (1, 0, 0, 0), Y as rotation axis and limits spanning a full turn, -180 to 180.
  chan->size[0] = chan->size[1] = chan->size[2] = 1.0f;
  chan->quat[0] = 1.0f;
  chan->rotAxis[1] = 1.0f;
  for (int i = 0; i < 3; i++) {
    chan->limitmin[i] = -180.0f;
    chan->limitmax[i] = 180.0f;
  }
  QVI_m4_identity(chan->constinv);
  chan->protectflag = 0x400;
  QVI_list_push_back(&pose->chanbase, chan);
  // A hash built earlier has no entry for the new channel, and lookup trusts the hash alone once
  // it exists. Dropping it sends lookups back to the list until the hash is built again.
  QKE_pose_channels_hash_release(pose);
  return chan;
}

// Uses the hash when one is present and scans the list otherwise. A hash miss is final, with no
// fallback to the list, so code that adds, removes or renames channels must release the hash.
bPoseChannel *QKE_pose_channel_lookup(const bPose *pose, const char *name)
{
  if (!pose || !name || !name[0]) {
    return nullptr;
  }
  if (pose->chanhash) {
    return static_cast<bPoseChannel *>(
        QVI_ghash_lookup(static_cast<GHash *>(pose->chanhash), name));
  }
  return static_cast<bPoseChannel *>(
      QVI_list_find_name_at(&pose->chanbase, name, offsetof(bPoseChannel, name)));
}

// Does nothing if a hash already exists, so it never refreshes a stale one; call
// QKE_pose_channels_hash_release first to force a rebuild.
void QKE_pose_channels_hash_build(bPose *pose)
{
  if (!pose || pose->chanhash) {
    return;
  }
  GHash *gh = QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare, "make_pose_chan gh");
  for (bPoseChannel *chan = static_cast<bPoseChannel *>(pose->chanbase.first); chan;
       chan = chan->next) {
    // The key passed in is the name stored inside the channel itself, so it lives only as long as
    // the channel does.
    QVI_ghash_insert(gh, chan->name, chan);
  }
  pose->chanhash = gh;
}

void QKE_pose_channels_hash_release(bPose *pose)
{
  if (pose && pose->chanhash) {
    // Both free callbacks are null because keys and values belong to the channels, which must
    // outlive their hash entries.
    QVI_ghash_delete(static_cast<GHash *>(pose->chanhash), nullptr, nullptr);
    pose->chanhash = nullptr;
  }
}

// Allocates a new pose and stores it in *dst, to be freed with QKE_pose_destroy. The hash is not
// copied and starts out null, and so does the solver's runtime data; the solver parameters get
// their own block. Groups are copied only when copy_constraints is set.
void copy_pose(bPose **dst, const bPose *src, int copy_constraints)
{
  if (!src) {
    *dst = nullptr;
    return;
  }
  if (*dst == src) {
    std::printf("copy_pose source and target are the same\n");
    *dst = nullptr;
    return;
  }
  bPose *out = MEM_calloc_struct<bPose>("pose");
  QVI_list_duplicate(&out->chanbase, &src->chanbase);
  out->iksolver = src->iksolver;
  out->ikdata = nullptr;
  out->ikparam = src->ikparam ? MEM_duplicate_block(src->ikparam) : nullptr;
  if (copy_constraints) {
    QVI_list_duplicate(&out->agroups, &src->agroups);
  }
  for (bPoseChannel *chan = static_cast<bPoseChannel *>(out->chanbase.first); chan;
       chan = chan->next) {
    if (copy_constraints) {
      // The duplicated channel still carries the source's list head. It is saved and the field
      // emptied first, so the copied constraints go into a fresh list; without the duplicate hook
      // the channel ends up with no constraints.
      ListBase source = chan->constraints;
      chan->constraints.first = chan->constraints.last = nullptr;
      if (QKE_object_hooks.constraint_list_duplicate) {
        QKE_object_hooks.constraint_list_duplicate(&chan->constraints, &source, 1);
      }
      // Both paths still point at the source channel's data, which the copy must not own, so they
      // are dropped rather than duplicated.
      chan->mpath = nullptr;
      chan->path = nullptr;
    }
    chan->prop = chan->prop ? IDP_duplicate(chan->prop) : nullptr;
  }
  *dst = out;
}

// Frees what the channel owns but not the channel itself, which stays linked and allocated.
// Pointers are cleared after freeing, so a second call finds nothing left to free for them.
void QKE_pose_channel_release(bPoseChannel *pchan)
{
  if (!pchan) {
    return;
  }
  if (pchan->path) {
    MEM_free_block(pchan->path);
    pchan->path = nullptr;
  }
  if (pchan->mpath) {
    if (QKE_object_hooks.motionpath_destroy) {
      QKE_object_hooks.motionpath_destroy(pchan->mpath);
    }
    pchan->mpath = nullptr;
  }
  if (QKE_object_hooks.constraint_list_free) {
    QKE_object_hooks.constraint_list_free(&pchan->constraints);
  }
  if (pchan->prop) {
    IDP_free_property(pchan->prop);
    pchan->prop = nullptr;
  }
}

void QKE_pose_channels_release(bPose *pose)
{
  if (!pose) {
    return;
  }
  for (bPoseChannel *chan = static_cast<bPoseChannel *>(pose->chanbase.first); chan;
       chan = chan->next) {
    // Contents go first and the links afterwards, because freeing the links takes away the only
    // pointers to each channel's paths, constraints and properties.
    QKE_pose_channel_release(chan);
    QKE_id_data_block_freed(nullptr, chan);
  }
  QVI_list_free_links(&pose->chanbase);
  QKE_pose_channels_hash_release(pose);
}

// Frees the pose and everything it owns, so the caller's pointer is dead afterwards. The solver's
// cleanup needs the pose itself and therefore runs before the final free.
void QKE_pose_destroy(bPose *pose)
{
  if (!pose) {
    return;
  }
  QKE_pose_channels_release(pose);
  QVI_list_free_links(&pose->agroups);
  QKE_ik_remove_pose_data(pose);
  if (pose->ikparam) {
    MEM_free_block(pose->ikparam);
  }
  MEM_free_block(pose);
}

/* The two constraint lists walked in parallel: each target takes the source's influence and
 * head-tail position. */
static void constraints_copy_values(ListBase *dst, const ListBase *src)
{
  bConstraint *pcon = static_cast<bConstraint *>(dst->first);
  const bConstraint *con = static_cast<const bConstraint *>(src->first);
  // Pairs are made by position, not by name or type, and the walk stops at the shorter list: with
  // three targets and two sources, the third target keeps its values.
  for (; pcon && con; pcon = pcon->next, con = con->next) {
    pcon->enforce = con->enforce;
    pcon->headtail = con->headtail;
  }
}

// Takes the source first, unlike QKE_pose_channel_copy_settings, which takes the target first. It
// copies the animated transform, matrices and flag into an existing channel and allocates nothing.
// Neither pointer may be null.
void pose_channel_copy_values(const bPoseChannel *src, bPoseChannel *dst)
{
  std::memcpy(dst->loc, src->loc, sizeof(dst->loc));
  std::memcpy(dst->size, src->size, sizeof(dst->size));
  std::memcpy(dst->eul, src->eul, sizeof(dst->eul));
  std::memcpy(dst->quat, src->quat, sizeof(dst->quat));
  std::memcpy(dst->rotAxis, src->rotAxis, sizeof(dst->rotAxis));
  dst->rotAngle = src->rotAngle;
  dst->rotmode = src->rotmode;
  QVI_m4_copy(dst->chan_mat, src->chan_mat);
  QVI_m4_copy(dst->pose_mat, src->pose_mat);
  dst->flag = src->flag;
  constraints_copy_values(&dst->constraints, &src->constraints);
}

// Copies the setup of a channel, such as locks, limits, IK weights, group index and constraints,
// and leaves location, rotation values and scale alone. Constraints and properties are replaced by
// duplicates, whereas custom remains a pointer shared by both channels.
void QKE_pose_channel_copy_settings(bPoseChannel *dst, const bPoseChannel *src)
{
  if (!dst || !src) {
    return;
  }
  dst->protectflag = src->protectflag;
  dst->rotmode = src->rotmode;
  dst->agrp_index = src->agrp_index;
  dst->ikflag = src->ikflag;
  std::memcpy(dst->limitmin, src->limitmin, sizeof(dst->limitmin));
  std::memcpy(dst->limitmax, src->limitmax, sizeof(dst->limitmax));
  std::memcpy(dst->stiffness, src->stiffness, sizeof(dst->stiffness));
  dst->ikstretch = src->ikstretch;
  dst->ikrotweight = src->ikrotweight;
  dst->iklinweight = src->iklinweight;
  if (QKE_object_hooks.constraint_list_free) {
    QKE_object_hooks.constraint_list_free(&dst->constraints);
  }
  if (QKE_object_hooks.constraint_list_duplicate) {
    QKE_object_hooks.constraint_list_duplicate(&dst->constraints, &src->constraints, 1);
  }
  if (dst->prop) {
    IDP_free_property(dst->prop);
    dst->prop = nullptr;
  }
  if (src->prop) {
    dst->prop = IDP_duplicate(src->prop);
  }
  dst->custom = src->custom;
}

void extract_pose_from_pose(bPose *pose, const bPose *src)
{
  if (!pose || !src) {
    return;
  }
  if (pose == src) {
    std::printf("extract_pose_from_pose source and target are the same\n");
    return;
  }
  const bPoseChannel *schan = static_cast<const bPoseChannel *>(src->chanbase.first);
  bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first);
  // Channels are matched by position, so both poses must list the same channels in the same order.
  // Surplus channels in the longer pose are ignored; copy_pose_result is the variant that matches
  // by name.
  for (; schan && pchan; schan = schan->next, pchan = pchan->next) {
    pose_channel_copy_values(schan, pchan);
  }
}

void copy_pose_result(bPose *dst, const bPose *src)
{
  if (!dst || !src) {
    std::printf("pose result copy error to:%p from:%p\n", static_cast<void *>(dst),
                static_cast<const void *>(src));
    return;
  }
  if (dst == src) {
    std::printf("copy_pose_result source and target are the same\n");
    return;
  }
  for (const bPoseChannel *schan = static_cast<const bPoseChannel *>(src->chanbase.first); schan;
       schan = schan->next) {
    // Matching by name lets the two poses differ in order and content. Source channels without a
    // counterpart are skipped, and target channels without one keep their values. Building the
    // target's hash beforehand avoids a list scan per channel.
    bPoseChannel *pchan = QKE_pose_channel_lookup(dst, schan->name);
    if (!pchan) {
      continue;
    }
    QVI_m4_copy(pchan->pose_mat, schan->pose_mat);
    QVI_m4_copy(pchan->chan_mat, schan->chan_mat);
    std::memcpy(pchan->loc, schan->loc, sizeof(pchan->loc));
    std::memcpy(pchan->size, schan->size, sizeof(pchan->size));
    std::memcpy(pchan->eul, schan->eul, sizeof(pchan->eul));
    std::memcpy(pchan->quat, schan->quat, sizeof(pchan->quat));
    std::memcpy(pchan->pose_head, schan->pose_head, sizeof(pchan->pose_head));
    std::memcpy(pchan->pose_tail, schan->pose_tail, sizeof(pchan->pose_tail));
    pchan->rotmode = schan->rotmode;
    pchan->flag = schan->flag;
    pchan->protectflag = schan->protectflag;
  }
}

// Resets the channel inputs only; pose_mat and chan_mat keep their old contents until the pose is
// evaluated again. The rotation mode is kept too, which is why Euler, quaternion and axis-angle
// values are all reset.
void QKE_pose_reset_to_rest(bPose *pose)
{
  if (!pose) {
    return;
  }
  std::memset(pose->stride_offset, 0, sizeof(pose->stride_offset));
  std::memset(pose->cyclic_offset, 0, sizeof(pose->cyclic_offset));
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    std::memset(pchan->loc, 0, sizeof(pchan->loc));
    std::memset(pchan->eul, 0, sizeof(pchan->eul));
    pchan->size[0] = pchan->size[1] = pchan->size[2] = 1.0f;
    pchan->quat[0] = 1.0f;
    pchan->quat[1] = pchan->quat[2] = pchan->quat[3] = 0.0f;
    pchan->rotAxis[0] = pchan->rotAxis[2] = 0.0f;
    pchan->rotAxis[1] = 1.0f;
    pchan->rotAngle = 0.0f;
    // Clears the three lowest bits and keeps the rest, so 0x0D becomes 0x08.
    pchan->flag &= short(~0x7);
  }
}

/* ---------------------------------------------------------------------- */
/* Pose groups                                                             */

void QKE_pose_group_add(Object *ob)
{
  if (!ob || !ob->pose) {
    return;
  }
  bPose *pose = ob->pose;
  bActionGroup *grp = MEM_calloc_struct<bActionGroup>("PoseGroup");
  QVI_str_copy_bounded(grp->name, "Group", sizeof(grp->name));
  QVI_list_push_back(&pose->agroups, grp);
  QVI_list_make_unique_name(&pose->agroups, grp, "Group", '.', offsetof(bActionGroup, name),
                            sizeof(grp->name));
  // Group numbers count from 1, with 0 meaning none. The new group is last in the list, so the
  // count is its number: adding to two groups makes 3 active.
  pose->active_group = QVI_list_count(&pose->agroups);
}

void QKE_pose_group_remove_active(Object *ob)
{
  if (!ob || !ob->pose || ob->pose->active_group <= 0) {
    return;
  }
  bPose *pose = ob->pose;
  // The list is indexed from 0, hence the minus one. A number past the end yields null and leaves
  // the pose unchanged.
  bActionGroup *grp =
      static_cast<bActionGroup *>(QVI_list_link_at(&pose->agroups, pose->active_group - 1));
  if (!grp) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    // Channels store group numbers, so removal must renumber them. With group 2 removed, channels
    // in groups 1, 2 and 3 end up with 1, 0 and 2.
    if (pchan->agrp_index == pose->active_group) {
      pchan->agrp_index = 0;
    }
    else if (pchan->agrp_index > pose->active_group) {
      pchan->agrp_index--;
    }
  }
  QVI_list_unlink(&pose->agroups, grp);
  QKE_id_data_block_freed(nullptr, grp);
  MEM_free_block(grp);
  pose->active_group = 0;
}

/* ---------------------------------------------------------------------- */
/* IK-solver parameters                                                    */

void QKE_taskspace_defaults(bTaskspace *param)
{
  param->iksolver = IKSOLVER_TASKSPACE;
  param->precision = 0.005f;
  param->numiter = 100;
  param->numstep = 4;
  param->minstep = 0.01f;
  param->maxstep = 0.06f;
  param->solver = 0;
  param->flag = 3;
  param->feedback = 20.0f;
  param->maxvel = 50.0f;
  param->dampmax = 0.5f;
  param->dampeps = 0.15f;
}

// Call this after changing iksolver, so that the untyped ikparam block matches the solver.
// Existing parameters are discarded even if the solver is unchanged, and solvers other than
// IKSOLVER_TASKSPACE end up with null.
void QKE_pose_ik_parameters_init(bPose *pose)
{
  if (!pose) {
    return;
  }
  if (pose->ikparam) {
    MEM_free_block(pose->ikparam);
    pose->ikparam = nullptr;
  }
  if (pose->iksolver == IKSOLVER_TASKSPACE) {
    bTaskspace *param = MEM_calloc_struct<bTaskspace>("taskspace");
    QKE_taskspace_defaults(param);
    pose->ikparam = param;
  }
}

// Names the struct behind ikparam, judging by iksolver alone, so a name can come back even while
// ikparam is null.
const char *QKE_pose_ik_parameters_name(const bPose *pose)
{
  return pose && pose->iksolver == IKSOLVER_TASKSPACE ? "bTaskspace" : nullptr;
}

/* ---------------------------------------------------------------------- */
/* Work-object evaluation                                                  */

void QKE_action_eval_on_workobject(Object *ob, Object *workob, bPose *pose, bAction *act,
                                   const char *group_name, float time)
{
  if (!workob) {
    return;
  }
  QKE_object_reset_work_record(workob);
  if (ob) {
    QVI_m4_copy(workob->obmat, ob->obmat);
    QVI_m4_copy(workob->parentinv, ob->parentinv);
    QVI_m4_copy(workob->constinv, ob->constinv);
    workob->parent = ob->parent;
    workob->rotmode = ob->rotmode;
    workob->trackflag = ob->trackflag;
    workob->upflag = ob->upflag;
    workob->partype = ob->partype;
    workob->par1 = ob->par1;
    workob->par2 = ob->par2;
    workob->par3 = ob->par3;
    // Only the list head is copied, so the constraints still belong to ob and must not be freed
    // through workob. The parent and pose pointers are borrowed in the same way.
    workob->constraints = ob->constraints;
    QVI_str_copy_bounded(workob->parsubstr, ob->parsubstr, sizeof(workob->parsubstr));
  }
  workob->pose = pose;
  QVI_str_copy_bounded(workob->id.name, "OB<ConstrWorkOb>", sizeof(workob->id.name));
  bActionGroup *agrp = QKE_action_group_lookup(act, group_name);
  // A matching group limits evaluation to that group; otherwise the whole action runs through
  // temporary animation data.
  if (agrp) {
    PointerRNA id_ptr;
    RNA_pointer_make_for_id(&workob->id, &id_ptr);
    animsys_eval_action_group(&id_ptr, act, agrp, nullptr, time);
    return;
  }
  AnimData adt = {};
  adt.action = act;
  adt.recalc = ADT_RECALC_ANIM;
  // The struct starts zeroed, so influence must be raised to 1 for the action to apply at full
  // strength.
  adt.act_influence = 1.0f;
  workob->adt = &adt;
  QKE_animsys_eval_animdata(&workob->id, &adt, time, ADT_RECALC_ANIM);
  // adt lives on this function's stack, so the work object must let go of it before returning.
  workob->adt = nullptr;
}
