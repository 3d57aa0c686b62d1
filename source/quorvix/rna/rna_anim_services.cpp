/* The table through which the animation definitions reach the animation kernel. */
#include "RNA_anim_services.h"

#include "HOOK_registry.h"

// Starts out empty; the entries are expected to be filled in later, so nothing may call through
// the table before that.
RNA_AnimCurveHooks RNA_anim_curve_hooks = {};

// The slots are the member names of RNA_AnimCurveHooks, so adding, renaming or dropping a hook
// there needs the same edit in this list.
HOOK_TABLE_BEGIN(RNA_AnimCurveHooks, RNA_anim_curve_hooks, "anim")
HOOK_SLOT(animdata_of_id)
HOOK_SLOT(fcurve_value_at)
HOOK_SLOT(fcurve_key_range)
HOOK_SLOT(fcurve_destroy)
HOOK_SLOT(fmodifier_append)
HOOK_SLOT(fmodifier_remove)
HOOK_SLOT(driver_append_variable)
HOOK_SLOT(driver_variable_set_type)
HOOK_SLOT(driver_remove_variable)
HOOK_SLOT(action_key_range)
HOOK_SLOT(action_group_create)
HOOK_SLOT(action_group_insert_fcurve)
HOOK_SLOT(action_group_remove_fcurve)
HOOK_SLOT(nlastrip_start_set)
HOOK_SLOT(nlastrip_end_set)
HOOK_SLOT(nlameta_fit_children)
HOOK_SLOT(nlastrip_ensure_control_curves)
HOOK_SLOT(nlastrip_make_name_unique)
HOOK_SLOT(keyingset_append_path)
HOOK_SLOT(keyingset_remove_path)
HOOK_TABLE_END(RNA_anim_curve_hooks)
