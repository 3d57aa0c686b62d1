/* Pose-mode helpers beside the keying sets: pose mode for a base, the to-be-keyed channel marks,
 * the targeted-IK test and the pose's motion paths. */
#include "ED_pose_keying.h"

#include "QKE_action.h"
#include "QKE_context.h"
#include "QKE_motion_path.h"
#include "QVI_listbase.h"
#include "WM_notifier_api.h"

#include "action_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "notifier_codes.h"

namespace
{
// Switches an object in and out of pose mode, marks the channels to be keyed, tests channels for
// targeted IK and asks for motion paths to be baked again. The functions stand alone and share no
// state beyond the object they are given; each public one tolerates a null object. The IK test
// looks at the channel itself first and then walks down its child bones.
constexpr int POSE_RECALC_PATHS = 0x1;
constexpr short IK_TARGETLESS = 0x4;

bool channel_has_target_ik(const bPoseChannel *pchan)
{
  for (auto *con = static_cast<bConstraint *>(pchan->constraints.first); con; con = con->next) {
    // Only a constraint with data and without the targetless flag counts. Later ones are still
    // examined after a miss.
    if (con->type == CONSTRAINT_TYPE_KINEMATIC && con->data &&
        !(static_cast<bKinematicConstraint *>(con->data)->flag & IK_TARGETLESS)) {
      return true;
    }
  }
  return false;
}

bool children_have_target_ik(const bPose *pose, const Bone *bone)
{
  for (auto *child = static_cast<Bone *>(bone->childbase.first); child; child = child->next) {
    const bPoseChannel *pchan = QKE_pose_channel_lookup(pose, child->name);
    // A child without a channel does not end the search; its own children are still visited.
    if ((pchan && channel_has_target_ik(pchan)) || children_have_target_ik(pose, child)) {
      return true;
    }
  }
  return false;
}

} // namespace

void ANIM_pose_mode_enter(bContext *C, Base *base)
{
  Object *ob = base ? base->object : nullptr;
  if (!ob || ob->id.lib || ob->type != OB_ARMATURE) {
    return;
  }
  // Saved before the pose bit is set, so it holds the mode the object had on entry.
  ob->restore_mode = ob->mode;
  ob->mode |= OB_MODE_POSE;
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_POSE, CTX_get_scene(C));
}

void ANIM_pose_mode_exit(bContext *C, Base *base)
{
  Object *ob = base ? base->object : nullptr;
  if (!ob) {
    return;
  }
  ob->restore_mode = ob->mode;
  ob->mode &= ~OB_MODE_POSE;
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE | NSUB_MODE_OBJECT, CTX_get_scene(C));
}

void ANIM_pose_channels_mark_keyable(Object *ob)
{
  if (!ob || !ob->pose) {
    return;
  }
  const auto *arm = static_cast<const bArmature *>(ob->type == OB_ARMATURE ? ob->data : nullptr);
  // Anything but an armature gets an empty layer mask, so no bone matches and every mark is
  // cleared.
  const int shown = arm ? arm->layer : 0;
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    const Bone *bone = pchan->bone;
    if (bone && (bone->flag & BONE_SELECTED) && (bone->layer & shown)) {
      pchan->flag |= POSE_CHANNEL_KEY;
    } else {
      pchan->flag &= ~POSE_CHANNEL_KEY;
    }
  }
}

int ANIM_pose_channel_has_target_ik(Object *ob, bPoseChannel *pchan)
{
  if (!ob || !pchan) {
    return 0;
  }
  if (channel_has_target_ik(pchan)) {
    return 1;
  }
  return ob->pose && pchan->bone && children_have_target_ik(ob->pose, pchan->bone) ? 1 : 0;
}

void ANIM_pose_motion_paths_update(bContext *, Scene *scene, Object *ob)
{
  if (!ob) {
    return;
  }
  if (ob->pose) {
    ob->pose->flag |= POSE_RECALC_PATHS;
  }
  ListBase targets = {};
  QKE_motionpath_gather_targets(ob, &targets);
  QKE_motionpath_bake(scene, &targets);
  // The list head is local, so its links have to be freed here once the bake is done.
  QVI_list_free_links(&targets);
}
