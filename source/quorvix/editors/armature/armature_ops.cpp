/* Start-up of armature editing: the operator types and the slots this module fills. */

#include "armature_intern.h"

#include "ED_screen_hooks.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "WM_hooks.h"
#include "WM_operator_api.h"
#include "transform_services.h"
#include "ED_view3d_select.h"
#include "view3d_select_area.h"
#include "view3d_snap.h"

#include "armature_types.h"
#include "object_types.h"
#include "scene_types.h"

void ED_armature_operatortypes_register(void)
{
  WM_operatortype_register(ARMATURE_OT_bone_primitive_add);
  WM_operatortype_register(ARMATURE_OT_subdivs);
  WM_operatortype_register(ARMATURE_OT_subdivide_simple);
  WM_operatortype_register(ARMATURE_OT_subdivide_multi);
  WM_operatortype_register(ARMATURE_OT_select_all);
  WM_operatortype_register(ARMATURE_OT_select_inverse);
  WM_operatortype_register(ARMATURE_OT_select_hierarchy);
  WM_operatortype_register(ARMATURE_OT_select_linked);
  WM_operatortype_register(ARMATURE_OT_duplicate);
  WM_operatortype_register(ARMATURE_OT_extrude);
  WM_operatortype_register(ARMATURE_OT_click_extrude);
  WM_operatortype_register(ARMATURE_OT_fill);
  WM_operatortype_register(POSE_OT_armature_apply);
  WM_operatortype_register(POSE_OT_visual_transform_apply);
  WM_operatortype_register(POSE_OT_rot_clear);
  WM_operatortype_register(POSE_OT_loc_clear);
  WM_operatortype_register(POSE_OT_scale_clear);
  WM_operatortype_register(POSE_OT_copy);
  WM_operatortype_register(POSE_OT_paste);
  WM_operatortype_register(POSE_OT_select_all);
  WM_operatortype_register(POSE_OT_select_inverse);
  WM_operatortype_register(POSE_OT_select_parent);
  WM_operatortype_register(POSE_OT_select_hierarchy);
  WM_operatortype_register(POSE_OT_select_linked);
  WM_operatortype_register(POSE_OT_select_constraint_target);
  WM_operatortype_register(POSE_OT_select_grouped);
  WM_operatortype_register(POSE_OT_group_add);
  WM_operatortype_register(POSE_OT_group_remove);
  WM_operatortype_register(POSE_OT_group_assign);
  WM_operatortype_register(POSE_OT_group_unassign);
  WM_operatortype_register(POSE_OT_paths_calculate);
  WM_operatortype_register(POSE_OT_paths_clear);
  WM_operatortype_register(POSE_OT_quaternions_flip);
  WM_operatortype_register(POSE_OT_hide);
  WM_operatortype_register(POSE_OT_reveal);
  WM_operatortype_register(ARMATURE_OT_autoside_names);
  WM_operatortype_register(ARMATURE_OT_flip_names);
  WM_operatortype_register(POSE_OT_autoside_names);
  WM_operatortype_register(POSE_OT_flip_names);
}

void ED_armature_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, editbones_free, ED_armature_editbones_free);
  HOOK_SET(ED_screen_hooks, edit_bone_mirror, [](bArmature *arm, EditBone *bone) {
    return ED_armature_editbone_get_mirror(arm ? arm->edbo : nullptr, bone);
  });
  HOOK_SET(TRANS_service_hooks, armature_mirror_update, ED_armature_editbones_mirror_update);
  HOOK_SET(TRANS_service_hooks, armature_roll_to_vector, [](EditBone *bone, const float up[3]) {
    return ED_armature_editbone_roll_to_vector(bone, up);
  });
  HOOK_SET(ED_view3d_snap_hooks, armature_edit_mirror_update, ED_armature_editbones_mirror_update);
  HOOK_SET(ED_view3d_area_select_hooks, armature_edit_select_sync, [](Object *obedit) {
    if (bArmature *arm = armature_of(obedit)) {
      ED_armature_editbones_sync_selection(arm->edbo);
    }
  });
  HOOK_SET(ED_view3d_area_select_hooks, armature_edit_active_validate, [](Object *obedit) {
    ED_armature_active_editbone_validate(armature_of(obedit));
  });
  HOOK_SET(ED_view3d_select_hooks, armature_select_pick, ED_armature_editbone_mouse_select);
  HOOK_SET(ED_view3d_select_hooks, pose_select_from_hits, ED_pose_select_from_hits);
  HOOK_SET(ED_view3d_area_select_hooks, armature_bone_from_pick_name,
           [](Base *base, unsigned int name) {
             return ED_pose_bone_from_hit(base ? base->object : nullptr, name);
           });
  HOOK_SET(WM_module_hooks, pose_buffers_free, ED_pose_copy_buffer_free);
  HOOK_SET(TRANS_service_hooks, anim_pose_motion_paths_recalc, ED_pose_motion_paths_recalc);
  ED_editor_hooks.operatortypes[ED_OPS_ARMATURE] = ED_armature_operatortypes_register;
}
