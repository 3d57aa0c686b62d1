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
