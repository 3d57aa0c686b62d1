/* Keying pose channels' transforms for the pose tools, the pose library and pose sliding: through
 * the built-in keying set of the name, or, when scripts did not register it (or unregistered
 * it), straight through the channel's location, rotation and scale properties, so that keys are
 * never silently left out. */
#include "armature_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "RNA_access.h"
#include "transform_services.h"

#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <string>

namespace
{

/* The rotation property the channel's rotation mode animates, and its length. */
const char *rotation_property(const bPoseChannel *pchan, int *r_length)
{
  if (pchan->rotmode == ROT_MODE_QUAT) {
    *r_length = 4;
    return "rotation_quaternion";
  }
  if (pchan->rotmode == ROT_MODE_AXISANGLE) {
    *r_length = 4;
    return "rotation_axis_angle";
  }
  *r_length = 3;
  return "rotation_euler";
}

/* The transforms a built-in set of the name keys (POSE_LOC, POSE_ROT, POSE_SIZE bits). */
short builtin_keyingset_transforms(const char *name)
{
  const std::string n = name ? name : "";
  short bits = 0;
  if (n.starts_with("Loc")) {
    bits |= POSE_LOC;
  }
  if (n.find("Rot") != std::string::npos) {
    bits |= POSE_ROT;
  }
  if (n.find("Scal") != std::string::npos) {
    bits |= POSE_SIZE;
  }
  return bits;
}

} // namespace

int pose_channel_transforms_key(bContext *C, Object *ob, bPoseChannel *pchan, bAction *act,
                                const char *group, short transforms, float frame)
{
  TransServiceHooks &h = TRANS_service_hooks;
  if (!h.anim_keyframe_insert_path || !ob || !pchan) {
    return 0;
  }
  StructRNA *type = RNA_struct_find("PoseBone");
  if (!type) {
    return 0;
  }
  PointerRNA ptr;
  RNA_pointer_make(&ob->id, type, pchan, &ptr);
  char *prefix = RNA_path_from_id_to_struct_build(&ptr);
  if (!prefix) {
    return 0;
  }
  int rotation_length = 3;
  const char *rotation = rotation_property(pchan, &rotation_length);
  const struct {
    short bit;
    const char *property;
    int length;
  } channels[] = {
      {POSE_LOC, "location", 3}, {POSE_ROT, rotation, rotation_length}, {POSE_SIZE, "scale", 3}};
  const int flag = h.anim_keyframing_flags ? h.anim_keyframing_flags(CTX_get_scene(C), 1) : 0;
  int keyed = 0;
  for (const auto &channel : channels) {
    if (!(transforms & channel.bit)) {
      continue;
    }
    const std::string path = std::string(prefix) + "." + channel.property;
    for (int i = 0; i < channel.length; i++) {
      keyed += h.anim_keyframe_insert_path(&ob->id, act, group, path.c_str(), i, frame, flag);
    }
  }
  MEM_free_block(prefix);
  return keyed;
}

int pose_builtin_keyingset_key(bContext *C, Object *ob, bPoseChannel *pchan, bAction *act,
                               const char *name, float frame)
{
  const short transforms = builtin_keyingset_transforms(name);
  TransServiceHooks &h = TRANS_service_hooks;
  /* Looked up on each use: scripts may register the built-in sets again, freeing the old ones. */
  KeyingSet *ks =
      h.anim_builtin_keyingset_by_name ? h.anim_builtin_keyingset_by_name(nullptr, name) : nullptr;
  if (ks && h.anim_keyingset_apply) {
    int keyed = 0;
    if (pchan && h.anim_relative_keyingset_source_add && h.anim_keyingset_sources_free) {
      ListBase sources = {nullptr, nullptr};
      h.anim_relative_keyingset_source_add(&sources, &ob->id, RNA_struct_find("PoseBone"), pchan);
      keyed = h.anim_keyingset_apply(C, &sources, act, ks, 0, frame);
      h.anim_keyingset_sources_free(&sources);
    } else if (!pchan) {
      keyed = h.anim_keyingset_apply(C, nullptr, act, ks, 0, frame);
    }
    /* A negative count: the set's kind is gone or refuses the context. */
    if (keyed >= 0) {
      return keyed;
    }
  }
  if (pchan) {
    return pose_channel_transforms_key(C, ob, pchan, act, name, transforms, frame);
  }
  int keyed = 0;
  for (bPoseChannel *each : armature_context_items<bPoseChannel>(C, "selected_pose_bones")) {
    keyed += pose_channel_transforms_key(C, ob, each, act, name, transforms, frame);
  }
  return keyed;
}
