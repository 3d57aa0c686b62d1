#include "RNA_armature_services.h"

#include "HOOK_registry.h"

RNA_ArmatureEditHooks RNA_armature_edit_hooks = {};
HOOK_TABLE_BEGIN(RNA_ArmatureEditHooks, RNA_armature_edit_hooks, "editors/armature")
  HOOK_SLOT(bone_rename)
  HOOK_SLOT(editbone_mirror)
  HOOK_SLOT(editbone_roll_to_vector)
  HOOK_SLOT(editbone_add)
  HOOK_SLOT(editbone_remove)
HOOK_TABLE_END(RNA_armature_edit_hooks)

RNA_KeyingSetInfoHooks RNA_keyingset_info_hooks = {};
HOOK_TABLE_BEGIN(RNA_KeyingSetInfoHooks, RNA_keyingset_info_hooks, "editors/animation")
  HOOK_SLOT(typeinfo_lookup)
  HOOK_SLOT(typeinfo_add)
  HOOK_SLOT(typeinfo_remove)
HOOK_TABLE_END(RNA_keyingset_info_hooks)
