/* Poses of armature objects in documents.
 *
 * Writing: per channel its ID properties, constraints and motion path, then the channel (its
 * selection bit taken from its bone first); the bone groups; the IK solver parameters as the
 * struct the solver names; the pose record. For an armature object the name of the armature's
 * active bone is kept in the pose, so a proxy finds it again after linking.
 *
 * Direct linking: channels and bone groups are relinked, every channel restored; the links
 * between channels are kept only when they name a channel of the same pose and are cut where
 * they would close a loop; bones are found again by name in library linking.
 *
 * Library linking: each channel gets its bone by name from the armature; a channel without one,
 * a proxy, or a local object on a linked armature marks the pose for rebuilding. */

#include "pose_io.h"
#include "particle_io.h"

#include "datablock_io.h"
#include "session_io.h"

#include "QVO_datablocks.h"
#include "QVO_format.h"
#include "readfile_intern.h"
#include "writefile_intern.h"

#include "QKE_idprop.h"
#include "QKE_object_hooks.h"

#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "SDNA.h"

#include "armature_types.h"
#include "bone_types.h"

#include "id_types.h"
#include "idprop_types.h"
#include "motionpath_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <algorithm>
#include <cstring>

static bool qvo_is_armature(const ID *id)
{
  return id && ID_CODE(id->name[0], id->name[1]) == ID_AR;
}

void qvo_terminate_record_strings(FileData *fd, const char *struct_name, void *record,
                                  const char *name_part)
{
  SDNA *sdna = fd->memsdna;
  const int index = SDNA_struct_index(sdna, struct_name);
  if (index < 0 || !record) {
    return;
  }
  const short *entry = sdna->struct_table[index];
  char *bytes = static_cast<char *>(record);
  size_t offset = 0;
  for (int f = 0; f < entry[1]; f++) {
    const int type = entry[2 + 2 * f];
    const int name_index = entry[3 + 2 * f];
    const char *name = sdna->name_table[name_index];
    const int size = SDNA_field_size(sdna, name_index, type);
    const bool pointer = name[0] == '*' || name[0] == '(';
    if (!pointer && size > 1 && std::strcmp(sdna->type_names[type], "char") == 0 &&
        (!name_part || std::strstr(name, name_part))) {
      bytes[offset + size_t(size) - 1] = '\0';
    }
    offset += size_t(size);
  }
}

/* ---------------------------------------------------------------------- */
/* Writing                                                                 */

static void qvo_write_motionpath(WriteData *wd, const bMotionPath *mpath)
{
  if (!mpath) {
    return;
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "bMotionPath", 1, mpath);
  if (mpath->points) {
    const int held = int(MEM_block_length(mpath->points) / sizeof(bMotionPathVert));
    qvo_write_struct(wd, QVO_CODE_DATA, "bMotionPathVert", std::min(mpath->length, held),
                     mpath->points);
  }
}

/* The armature's active bone is not stored with a proxy's armature: its name in the pose is. */
static void qvo_store_proxy_active_bone(const Object *ob, bPose *pose)
{
  if (!ob || ob->type != OB_ARMATURE) {
    return;
  }
  ID *armature = static_cast<ID *>(ob->data);
  if (!qvo_is_armature(armature)) {
    return;
  }
  if (const Bone *bone = reinterpret_cast<const bArmature *>(armature)->act_bone) {
    QVI_str_copy_bounded(pose->proxy_act_bone, bone->name, sizeof(pose->proxy_act_bone));
  }
}

void qvo_write_pose(WriteData *wd, Object *ob, bPose *pose)
{
  if (!pose) {
    return;
  }
  qvo_store_proxy_active_bone(ob, pose);

  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    qvo_write_id_property(wd, pchan->prop);
    qvo_write_constraints(wd, &pchan->constraints);
    qvo_write_motionpath(wd, pchan->mpath);
    /* Selection lives in the armature's bones; the channel keeps a copy for linked ones. */
    if (pchan->bone) {
      pchan->selectflag = short(pchan->bone->flag & 1);
    }
    qvo_write_struct(wd, QVO_CODE_DATA, "bPoseChannel", 1, pchan);
  }
  for (const bActionGroup *grp = static_cast<const bActionGroup *>(pose->agroups.first); grp;
       grp = grp->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bActionGroup", 1, grp);
  }
  if (pose->ikparam && QVO_rigging_hooks.pose_ikparam_struct) {
    if (const char *name = QVO_rigging_hooks.pose_ikparam_struct(pose)) {
      qvo_write_struct(wd, QVO_CODE_DATA, name, 1, pose->ikparam);
    }
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "bPose", 1, pose);
}

/* ---------------------------------------------------------------------- */
/* Direct linking                                                          */

bMotionPath *qvo_restore_motionpath(FileData *fd, const void *old)
{
  bMotionPath *mpath =
      static_cast<bMotionPath *>(qvo_new_struct_address(fd, old, "bMotionPath", 1));
  if (!mpath) {
    return nullptr;
  }
  const bMotionPath stored = qvo_take_pointers(fd, "bMotionPath", mpath);
  mpath->points = static_cast<bMotionPathVert *>(
      qvo_restore_struct_array(fd, stored.points, "bMotionPathVert", &mpath->length));
  return mpath;
}

static void qvo_restore_pose_channel(FileData *fd, bPoseChannel *pchan)
{
  const bPoseChannel stored = qvo_take_pointers(fd, "bPoseChannel", pchan);
  pchan->next = stored.next;
  pchan->prev = stored.prev;
  qvo_terminate(pchan->name);
  /* Links to other channels are relinked once every channel is known. */
  pchan->parent = stored.parent;
  pchan->child = stored.child;
  pchan->custom_tx = stored.custom_tx;
  pchan->custom = stored.custom; /* library linking */

  pchan->constraints = stored.constraints;
  qvo_restore_constraints(fd, &pchan->constraints);
  pchan->prop = static_cast<IDProperty *>(qvo_new_struct_address(fd, stored.prop, "IDProperty", 1));
  if (pchan->prop) {
    qvo_restore_idprops(fd, pchan->prop, fd->flags & QVO_FD_SWITCH_ENDIAN);
  }
  pchan->mpath = qvo_restore_motionpath(fd, stored.mpath);
}

/* A channel's parent or child chain that comes back to a channel of the same walk is cut at
 * the link that closes it, so every walk up or down the hierarchy ends. members is sorted. */
static void qvo_cut_channel_loops(bPoseChannel **members, int count,
                                  bPoseChannel *bPoseChannel::*link, int *walk_of)
{
  std::fill(walk_of, walk_of + count, 0);
  for (int first = 0; first < count; first++) {
    if (walk_of[first]) {
      continue;
    }
    const int walk = first + 1;
    for (int at = first;;) {
      walk_of[at] = walk;
      bPoseChannel *next = members[at]->*link;
      if (!next) {
        break;
      }
      const int to = int(std::lower_bound(members, members + count, next) - members);
      if (walk_of[to] == walk) {
        members[at]->*link = nullptr;
        break;
      }
      if (walk_of[to]) {
        break; /* joins a walk that ended */
      }
      at = to;
    }
  }
}

static void qvo_restore_channel_links(FileData *fd, bPose *pose)
{
  const int count = QVI_list_count(&pose->chanbase);
  bPoseChannel **members =
      MEM_calloc_array<bPoseChannel *>(size_t(std::max(count, 1)), "qvo pose channels");
  int *walk_of = MEM_calloc_array<int>(size_t(std::max(count, 1)), "qvo pose channel walks");
  if (!members || !walk_of) {
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
         pchan = pchan->next) {
      pchan->parent = pchan->child = pchan->custom_tx = nullptr;
    }
    if (members) {
      MEM_free_block(members);
    }
    if (walk_of) {
      MEM_free_block(walk_of);
    }
    return;
  }
  int n = 0;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    members[n++] = pchan;
  }
  std::sort(members, members + count);

  auto relink = [&](bPoseChannel **field) {
    qvo_relink_shared(fd, reinterpret_cast<void **>(field), "bPoseChannel", 1);
    if (*field && !std::binary_search(members, members + count, *field)) {
      *field = nullptr;
    }
  };
  for (int i = 0; i < count; i++) {
    relink(&members[i]->parent);
    relink(&members[i]->child);
    relink(&members[i]->custom_tx);
  }
  qvo_cut_channel_loops(members, count, &bPoseChannel::parent, walk_of);
  qvo_cut_channel_loops(members, count, &bPoseChannel::child, walk_of);
  MEM_free_block(walk_of);
  MEM_free_block(members);
}

void qvo_restore_pose(FileData *fd, bPose *pose)
{
  if (!pose) {
    return;
  }
  const bPose stored = qvo_take_pointers(fd, "bPose", pose);
  qvo_terminate(pose->proxy_act_bone);

  pose->agroups = stored.agroups;
  qvo_relink_list(fd, &pose->agroups, "bActionGroup");
  for (bActionGroup *grp = static_cast<bActionGroup *>(pose->agroups.first); grp; grp = grp->next) {
    /* Bone groups hold no F-curves. */
    const bActionGroup group = qvo_take_pointers(fd, "bActionGroup", grp);
    grp->next = group.next;
    grp->prev = group.prev;
    qvo_terminate(grp->name);
  }
  const int groups = QVI_list_count(&pose->agroups);
  if (pose->active_group < 0 || pose->active_group > groups) {
    pose->active_group = 0;
  }

  pose->chanbase = stored.chanbase;
  qvo_relink_list(fd, &pose->chanbase, "bPoseChannel");
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    qvo_restore_pose_channel(fd, pchan);
    if (pchan->agrp_index < 0 || pchan->agrp_index > groups) {
      pchan->agrp_index = 0;
    }
  }
  qvo_restore_channel_links(fd, pose);

  const char *ikparam_struct =
      QVO_rigging_hooks.pose_ikparam_struct ? QVO_rigging_hooks.pose_ikparam_struct(pose) : nullptr;
  pose->ikparam =
      ikparam_struct ? qvo_new_struct_address(fd, stored.ikparam, ikparam_struct, 1) : nullptr;
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

void qvo_resolve_pose(FileData *fd, Object *ob, bPose *pose)
{
  if (!ob || !pose) {
    return;
  }
  ID *armature = static_cast<ID *>(ob->data);
  if (!qvo_is_armature(armature)) {
    /* No bones to find; the channels' pointers to other blocks must still not stay old
     * addresses. */
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
         pchan = pchan->next) {
      qvo_resolve_constraints(fd, &ob->id, &pchan->constraints);
      qvo_resolve_id(fd, &ob->id, &pchan->custom, ID_OB, 0);
    }
    return;
  }
  const QVO_RiggingHooks &hooks = QVO_rigging_hooks;
  const bool local_on_linked = !ob->id.lib && armature->lib;
  bool rebuild = ob->proxy || local_on_linked;

  if (ob->proxy && pose->proxy_act_bone[0] && hooks.armature_bone_lookup) {
    if (Bone *bone = hooks.armature_bone_lookup(armature, pose->proxy_act_bone)) {
      reinterpret_cast<bArmature *>(armature)->act_bone = bone;
    }
  }

  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;
       pchan = pchan->next) {
    qvo_resolve_constraints(fd, &ob->id, &pchan->constraints);
    pchan->bone =
        hooks.armature_bone_lookup ? hooks.armature_bone_lookup(armature, pchan->name) : nullptr;
    qvo_resolve_id(fd, armature, &pchan->custom, ID_OB, 0);
    if (!pchan->bone) {
      rebuild = true;
    } else if (local_on_linked) {
      /* The linked armature's selection comes from the local channel. */
      pchan->bone->flag = (pchan->bone->flag & ~1) | (pchan->selectflag & 1);
    }
  }
  if (rebuild) {
    ob->recalc = OB_RECALC_ALL;
    pose->flag |= POSE_RECALC;
  }
}

/* ---------------------------------------------------------------------- */
/* Release                                                                 */

void qvo_release_motionpath(bMotionPath *mpath)
{
  if (!mpath) {
    return;
  }
  if (mpath->points) {
    MEM_free_block(mpath->points);
  }
  MEM_free_block(mpath);
}

void qvo_release_pose(bPose *pose)
{
  if (!pose) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(pose->chanbase.first); pchan;) {
    bPoseChannel *next = pchan->next;
    if (pchan->prop) {
      IDP_free_property(pchan->prop);
    }
    qvo_release_constraints(&pchan->constraints);
    qvo_release_motionpath(pchan->mpath);
    MEM_free_block(pchan);
    pchan = next;
  }
  QVI_list_free_links(&pose->agroups);
  if (pose->ikparam) {
    MEM_free_block(pose->ikparam);
  }
  MEM_free_block(pose);
}

void QVO_install_pose_releases(void)
{
  HOOK_SET(QKE_object_hooks, pose_destroy, qvo_release_pose);
  HOOK_SET(QKE_object_hooks, constraint_list_free, qvo_release_constraints);
  HOOK_SET(QKE_object_hooks, motionpath_destroy, qvo_release_motionpath);
  HOOK_SET(QKE_object_hooks, particlesystem_destroy, qvo_particlesystem_release);
}
