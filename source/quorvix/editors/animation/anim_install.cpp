/* Start-up of the animation layer: its operator types and keymaps in the editors' registry, and
 * the slots of the modules below that reach keyframing, keying sets and markers through it. */
#include "ED_anim_install.h"
#include "ED_drivers.h"
#include "ED_fmodifier_ui.h"
#include "ED_anim_channels.h"
#include "ED_object.h"
#include "ED_keyframes_draw.h"
#include "ED_keyframes_general.h"
#include "ED_keyframing.h"

#include "HOOK_registry.h"
#include "QKE_animsys.h"
#include "QKE_context.h"
#include "QPY_api.h"
#include "RNA_access.h"
#include "ED_screen_hooks.h"
#include "ED_space_api.h"
#include "ED_view3d.h"
#include "UI_hooks.h"
#include "UI_view2d.h"
#include "WM_hooks.h"
#include "WM_operator_api.h"
#include "transform_services.h"
#include "view3d_fly.h"

#include "object_types.h"
#include "scene_types.h"

namespace
{

// Covers keyframe, driver-button and keying-set operators. ED_anim_operatortypes runs this after
// the common ones, and both sets reach the registry through the ED_OPS_ANIM slot.
void anim_keyframing_operatortypes(void)
{
  WM_operatortype_register(ANIM_OT_keyframe_insert);
  WM_operatortype_register(ANIM_OT_keyframe_delete);
  WM_operatortype_register(ANIM_OT_keyframe_insert_menu);
  WM_operatortype_register(ANIM_OT_keyframe_delete_v3d);
  WM_operatortype_register(ANIM_OT_keyframe_insert_button);
  WM_operatortype_register(ANIM_OT_keyframe_delete_button);
  WM_operatortype_register(ANIM_OT_driver_button_add);
  WM_operatortype_register(ANIM_OT_driver_button_remove);
  WM_operatortype_register(ANIM_OT_copy_driver_button);
  WM_operatortype_register(ANIM_OT_paste_driver_button);
  WM_operatortype_register(ANIM_OT_keyingset_button_add);
  WM_operatortype_register(ANIM_OT_keyingset_button_remove);
  WM_operatortype_register(ANIM_OT_keying_set_add);
  WM_operatortype_register(ANIM_OT_keying_set_remove);
  WM_operatortype_register(ANIM_OT_keying_set_path_add);
  WM_operatortype_register(ANIM_OT_keying_set_path_remove);
  WM_operatortype_register(ANIM_OT_keying_set_active_set);
}

// Keys ob at frame with the built-in keying set called name, by handing ANIM_keyingset_apply a
// source list that holds ob's ID alone. An unknown name or a null ob does nothing. The fly and
// object hooks both point here, so a change reaches both.
void builtin_keyingset_apply_to_object(bContext *C, Object *ob, const char *name, float frame)
{
  KeyingSet *ks = ANIM_builtin_keyingset_by_name(nullptr, name);
  if (!ks || !ob) {
    return;
  }
  // The list must start zeroed, since the source is added to whatever it holds. The early return
  // above comes before any element is made, so it has nothing to free.
  ListBase sources = {};
  ANIM_relative_keyingset_source_add(&sources, &ob->id, nullptr, nullptr);
  ANIM_keyingset_apply(C, &sources, nullptr, ks, 0, frame);
  ANIM_relative_keyingset_sources_free(&sources);
}

} // namespace

void ED_anim_operatortypes(void)
{
  ED_anim_common_operatortypes();
  anim_keyframing_operatortypes();
}

// Fills function-pointer slots of other modules, which then call animation code without naming it.
// Where the signatures match, the function goes in directly; elsewhere a lambda adapts the types.
// These lambdas must stay without captures, as only such a lambda converts to a plain function
// pointer.
void ED_animation_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_ANIM], ED_anim_operatortypes);
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_MARKERS], ED_markers_operatortypes);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_ANIM], ED_anim_keymap_define);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_MARKERS], ED_markers_keymap_define);
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_ANIM_CHANNELS], ED_anim_channels_operatortypes);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_ANIM_CHANNELS], ED_anim_channels_keymap_define);

  // Answers 0 without a scene, without tool settings or with AUTOKEY_ON clear.
  // AUTOKEY_MODE_ADD_REPLACE answers 1 for any frame; every other mode depends on the ID already
  // having a key at this frame.
  HOOK_SET(UI_hooks, autokey_allowed, [](Scene *scene, ID *id, float frame) {
    if (!scene || !scene->toolsettings || !(scene->toolsettings->autokey_mode & AUTOKEY_ON)) {
      return 0;
    }
    // The whole mode word is compared, not one bit, so a mode that merely shares AUTOKEY_ON with
    // this one goes to the key lookup.
    return scene->toolsettings->autokey_mode == AUTOKEY_MODE_ADD_REPLACE
               ? 1
               : ANIM_id_has_key_at(id, frame, KEYFIND_LOCAL);
  });
  HOOK_SET(UI_hooks, autokey_flags,
           [](Scene *scene) { return int(ANIM_keyframing_flags_get(scene, true)); });
  HOOK_SET(UI_hooks, keyframe_insert,
           [](ID *id, const char *group, const char *path, int index, float frame, int flags) {
             // No action is named here, hence the null. flags narrows to short, so only bits that
             // fit a short get through.
             return int(ANIM_keyframe_insert_path(id, nullptr, group, path, index, frame,
                                                  short(flags)));
           });
  HOOK_SET(UI_view2d_hooks, timecode_write,
           [](char *buf, int len, const Scene *scene, int decimals, float value) {
             // The sign of decimals flips on the way: a slot call with 2 passes -2 to the
             // formatter.
             ANIM_time_string_format(buf, len, scene, -decimals, true, value);
           });

  // A reference, so the HOOK_SET lines below fill the shared record itself; a copy would leave the
  // transform code's slots untouched.
  TransServiceHooks &t = TRANS_service_hooks;
  HOOK_SET(t, anim_autokey_allowed, ANIM_autokey_allowed);
  HOOK_SET(t, anim_builtin_keyingset_by_name, ANIM_builtin_keyingset_by_name);
  HOOK_SET(t, anim_fcurve_key_delete_at,
           [](FCurve *fcu, int index, int recalc) { ANIM_fcurve_key_delete_at(fcu, index, recalc); });
  HOOK_SET(t, anim_keyframe_insert_path,
           [](ID *id, bAction *act, const char *group, const char *path, int index, float frame,
              int flags) {
             return int(ANIM_keyframe_insert_path(id, act, group, path, index, frame,
                                                  short(flags)));
           });
  HOOK_SET(t, anim_keyframing_flags, [](Scene *scene, int use_autokey) {
    return int(ANIM_keyframing_flags_get(scene, use_autokey != 0));
  });
  HOOK_SET(t, anim_keyingset_apply,
           [](bContext *C, ListBase *sources, bAction *act, KeyingSet *ks, int mode, float frame) {
             return ANIM_keyingset_apply(C, sources, act, ks, short(mode), frame);
           });
  HOOK_SET(t, anim_relative_keyingset_source_add, ANIM_relative_keyingset_source_add);
  HOOK_SET(t, anim_keyingset_sources_free, ANIM_relative_keyingset_sources_free);
  HOOK_SET(t, anim_scene_active_keyingset, ANIM_scene_active_keyingset);
  HOOK_SET(t, anim_markers_nearest_frame, ED_markers_find_nearest_frame);
  HOOK_SET(t, anim_unit_mapping_apply_fcurve,
           [](Scene *scene, ID *id, FCurve *fcu, int flags) {
             ANIM_fcurve_unit_map(scene, id, fcu, short(flags));
           });
  HOOK_SET(t, anim_nla_mapping_apply_fcurve,
           [](AnimData *adt, FCurve *fcu, int restore, int only_keys) {
             ANIM_fcurve_nla_map(adt, fcu, short(restore), short(only_keys));
           });
  ED_anim_transform_channels_install();
  ED_animation_exit_install();
  // One slot empties three separate copy buffers: keyframes, F-curve modifiers and drivers. A new
  // animation copy buffer would need its free call here too.
  HOOK_SET(WM_module_hooks, anim_copybuffer_free, [] {
    ANIM_keyframe_copybuf_free();
    ANIM_fmodifier_buffer_free();
    ANIM_driver_buffer_free();
  });
  HOOK_SET(UI_hooks, driver_paste_available, [](bContext *) { return ANIM_driver_buffer_full(); });
  HOOK_SET(WM_module_hooks, anim_channel_defs_free, ANIM_channel_typeinfo_free);
  HOOK_SET(ED_screen_hooks, keyframe_column_find, ANIM_keyframe_column_find);

  HOOK_SET(ED_view3d_hooks, object_has_key_at_frame, ANIM_object_has_key_at);
  HOOK_SET(view3d_fly_hooks, autokey_allowed, ANIM_autokey_allowed);
  HOOK_SET(view3d_fly_hooks, builtin_keyingset_apply, builtin_keyingset_apply_to_object);
  HOOK_SET(ED_object_service_hooks, autokey_allowed, ANIM_autokey_allowed);
  HOOK_SET(ED_object_service_hooks, builtin_keyingset_apply, builtin_keyingset_apply_to_object);


  /* The scripting layer's least key calls give way to the full ones (keying flags, groups). */
  HOOK_REPLACE(QPY_anim_editor_hooks, keyframe_insert_path,
               [](ID *id, const char *group, const char *path, int index, float frame, int flags) {
                 // Callers of this slot get 1 for any positive result and 0 otherwise, unlike the
                 // keyframe_insert slot of UI_hooks, which passes the insert's own result on.
                 return int(ANIM_keyframe_insert_path(id, nullptr, group, path, index, frame,
                                                      short(flags)) > 0);
               });
  HOOK_REPLACE(QPY_anim_editor_hooks, keyframe_delete_path,
               [](ID *id, const char *group, const char *path, int index, float frame, int flags) {
                 return int(ANIM_keyframe_delete_path(id, nullptr, group, path, index, frame,
                                                      short(flags)) > 0);
               });
  /* Likewise the driver calls (each new driver curve gets its Generator). */
  HOOK_REPLACE(QPY_anim_editor_hooks, driver_create_at_path,
               [](ID *id, const char *path, int index, int flags, int type) {
                 return int(ANIM_drivers_create(id, path, index, short(flags), type) > 0);
               });
  HOOK_REPLACE(QPY_anim_editor_hooks, driver_remove_at_path,
               [](ID *id, const char *path, int index, int flags) {
                 return ANIM_drivers_delete(id, path, index, short(flags));
               });
}

// Runs as the last step of script_classes_release_then_kinds; run earlier, it would free the kinds
// while script classes still exist.
void ED_animation_exit(void)
{
  ANIM_keyingset_kinds_free_all();
}

namespace
{
// The function that held the slot before the wrapper took it, or null when the slot was empty.
// ED_animation_exit_install is its one writer.
void (*script_classes_release_next)(void) = nullptr;

/* The scripts' keying-set kinds go with their classes; the built-in sets left over after them
 * go too. */
void script_classes_release_then_kinds(void)
{
  if (script_classes_release_next) {
    script_classes_release_next();
  }
  ED_animation_exit();
}
} // namespace

// Chains the wrapper in front of the slot's current function. The test makes a second call do
// nothing: without it the wrapper would be saved as its own next function and would call itself
// without end.
void ED_animation_exit_install(void)
{
  if (WM_module_hooks.script_classes_release != script_classes_release_then_kinds) {
    // Saved before the replacement, because afterwards the slot holds only the wrapper.
    script_classes_release_next = WM_module_hooks.script_classes_release;
    HOOK_REPLACE(WM_module_hooks, script_classes_release, script_classes_release_then_kinds);
  }
}
