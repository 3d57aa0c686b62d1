#include "RNA_armature_services.h"

#include "HOOK_registry.h"

RNA_PoseHooks RNA_pose_hooks = {};
HOOK_TABLE_BEGIN(RNA_PoseHooks, RNA_pose_hooks)
  HOOK_SLOT(pose_constraint_flags_refresh)
  HOOK_SLOT(bone_roll_to_mat3)
  HOOK_SLOT(pose_channel_local_matrix)
  HOOK_SLOT(pose_channel_apply_matrix)
  HOOK_SLOT(ik_remove_pose_data)
  HOOK_SLOT(ik_parameters_init)
  HOOK_SLOT(ik_update_parameters)
  HOOK_SLOT(ik_clear_cache)
HOOK_TABLE_END(RNA_pose_hooks)

RNA_ArmatureEditHooks RNA_armature_edit_hooks = {};
HOOK_TABLE_BEGIN(RNA_ArmatureEditHooks, RNA_armature_edit_hooks)
  HOOK_SLOT(bone_rename)
  HOOK_SLOT(editbone_mirror)
  HOOK_SLOT(editbone_roll_to_vector)
  HOOK_SLOT(editbone_add)
  HOOK_SLOT(editbone_remove)
HOOK_TABLE_END(RNA_armature_edit_hooks)

RNA_KeyingSetInfoHooks RNA_keyingset_info_hooks = {};
HOOK_TABLE_BEGIN(RNA_KeyingSetInfoHooks, RNA_keyingset_info_hooks)
  HOOK_SLOT(typeinfo_lookup)
  HOOK_SLOT(typeinfo_add)
  HOOK_SLOT(typeinfo_remove)
HOOK_TABLE_END(RNA_keyingset_info_hooks)
