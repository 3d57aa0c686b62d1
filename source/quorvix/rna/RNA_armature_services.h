/* What the armature, pose and keying-set definitions need of modules built after this layer,
 * as named hook slots those modules fill at start-up. Main thread only. */
#pragma once

struct EditBone;
struct KeyingSetInfo;
struct ListBase;
struct bArmature;
struct bContext;
struct bPose;
struct bPoseChannel;

/* The armature editors fill these at their install. */
struct RNA_ArmatureEditHooks {
  /* Renames the bone (the edit bone in edit mode) to a unique name and everything naming it:
   * pose channels, constraint sub-targets, bone parents, vertex groups, animation paths. */
  void (*bone_rename)(bArmature *arm, const char *old_name, const char *new_name);
  /* The other edit bone named as bone with its side flipped, or null. */
  EditBone *(*editbone_mirror)(ListBase *edbo, EditBone *bone);
  /* The roll turning bone's zero-roll Z axis onto the unit vector. */
  float (*editbone_roll_to_vector)(EditBone *bone, const float vec[3]);
  /* A new edit bone in arm's edit list, named uniquely (null outside edit mode); removing one
   * hands its children to its parent. */
  EditBone *(*editbone_add)(bArmature *arm, const char *name);
  void (*editbone_remove)(bArmature *arm, EditBone *bone);
};

extern RNA_ArmatureEditHooks RNA_armature_edit_hooks;

/* The animation editors keep the registered keying-set type infos and the built-in keying sets
 * made for them. Unset: script keying-set types register their struct type only, and no set
 * finds its type info. */
struct RNA_KeyingSetInfoHooks {
  KeyingSetInfo *(*typeinfo_lookup)(const char *idname);
  void (*typeinfo_add)(bContext *C, KeyingSetInfo *ksi);
  /* Frees the built-in sets of ksi's idname, then unlinks and frees ksi. */
  void (*typeinfo_remove)(bContext *C, KeyingSetInfo *ksi);
};

extern RNA_KeyingSetInfoHooks RNA_keyingset_info_hooks;
