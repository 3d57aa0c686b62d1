/* Start-up of armature editing: the operator types and the slots this module fills. */

#include "armature_intern.h"

#include "ED_screen_hooks.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "ED_screen.h"
#include "RNA_access.h"
#include "WM_hooks.h"
#include "WM_keymap_api.h"
#include "WM_types.h"
#include "event_codes.h"
#include "WM_operator_api.h"
#include "transform_services.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "view3d_select_area.h"
#include "view3d_snap.h"

#include "armature_types.h"
#include "object_types.h"
#include "scene_types.h"

/* Registration order of the armature, sketch and pose operators. */
void ED_armature_operatortypes_register(void)
{
  // Each entry is a function that fills in one operator type. Key items and macros refer to
  // operators by idname string, so the compiler does not notice when a name there has no matching
  // entry here. A new operator of this module needs its define function added to this table.
  static void (*const types[])(wmOperatorType *) = {
      ARMATURE_OT_bone_primitive_add,
      ARMATURE_OT_align,
      ARMATURE_OT_calculate_roll,
      ARMATURE_OT_switch_direction,
      ARMATURE_OT_subdivs,
      ARMATURE_OT_subdivide_simple,
      ARMATURE_OT_subdivide_multi,
      ARMATURE_OT_parent_set,
      ARMATURE_OT_parent_clear,
      ARMATURE_OT_select_all,
      ARMATURE_OT_select_inverse,
      ARMATURE_OT_select_hierarchy,
      ARMATURE_OT_select_linked,
      ARMATURE_OT_delete,
      ARMATURE_OT_duplicate,
      ARMATURE_OT_extrude,
      ARMATURE_OT_click_extrude,
      ARMATURE_OT_fill,
      ARMATURE_OT_merge,
      ARMATURE_OT_separate,
      ARMATURE_OT_autoside_names,
      ARMATURE_OT_flip_names,
      ARMATURE_OT_flags_set,
      ARMATURE_OT_armature_layers,
      ARMATURE_OT_bone_layers,
      SKETCH_OT_gesture,
      SKETCH_OT_delete,
      SKETCH_OT_draw_stroke,
      SKETCH_OT_draw_preview,
      SKETCH_OT_finish_stroke,
      SKETCH_OT_cancel_stroke,
      SKETCH_OT_select,
      POSE_OT_hide,
      POSE_OT_reveal,
      POSE_OT_armature_apply,
      POSE_OT_visual_transform_apply,
      POSE_OT_rot_clear,
      POSE_OT_loc_clear,
      POSE_OT_scale_clear,
      POSE_OT_copy,
      POSE_OT_paste,
      POSE_OT_select_all,
      POSE_OT_select_inverse,
      POSE_OT_select_parent,
      POSE_OT_select_hierarchy,
      POSE_OT_select_linked,
      POSE_OT_select_constraint_target,
      POSE_OT_select_grouped,
      POSE_OT_group_add,
      POSE_OT_group_remove,
      POSE_OT_group_assign,
      POSE_OT_group_unassign,
      POSE_OT_paths_calculate,
      POSE_OT_paths_clear,
      POSE_OT_autoside_names,
      POSE_OT_flip_names,
      POSE_OT_quaternions_flip,
      POSE_OT_flags_set,
      POSE_OT_armature_layers,
      POSE_OT_bone_layers,
      POSELIB_OT_browse_interactive,
      POSELIB_OT_pose_add,
      POSELIB_OT_pose_remove,
      POSELIB_OT_pose_rename,
      POSE_OT_push,
      POSE_OT_relax,
      POSE_OT_breakdown,
  };
  // The loop variable is a plain function pointer, handed over for registration one by one in
  // table order.
  for (auto *define : types) {
    WM_operatortype_register(define);
  }
}

// Builds macros of two steps: the first duplicates or extrudes bones, the second is the translate
// operator, so that the new bones can be moved in the same action. The steps are added in that
// order because the move has to act on what the first step made.
void ED_armature_operator_macros_define(void)
{
  static const struct {
    const char *idname, *ui_name;
    // This one number picks the first step and its setting. A value of -1 selects
    // ARMATURE_OT_duplicate, while 0 and 1 select ARMATURE_OT_extrude and are also written to its
    // forked property.
    int forked; /* -1: the duplicate macro */
  } macros[] = {
      {"ARMATURE_OT_duplicate_move", "Duplicate", -1},
      {"ARMATURE_OT_extrude_move", "Extrude", 0},
      {"ARMATURE_OT_extrude_forked", "Extrude Forked", 1},
  };
  for (const auto &m : macros) {
    wmOperatorType *ot = WM_macro_type_register(m.idname, m.ui_name, OPTYPE_REGISTER | OPTYPE_UNDO);
    // A macro type that could not be made is skipped, and the remaining ones are still defined.
    if (!ot) {
      continue;
    }
    // For the row with forked 1 the test m.forked < 0 is false, so the step is ARMATURE_OT_extrude
    // and forked is then set to true. The row with -1 gets ARMATURE_OT_duplicate and no property.
    wmOperatorTypeMacro *first =
        WM_macro_step_add(ot, m.forked < 0 ? "ARMATURE_OT_duplicate" : "ARMATURE_OT_extrude");
    // The sign test keeps the forked property away from the duplicate step. The pointer tests
    // cover a step that was not created or has no properties to write to.
    if (m.forked >= 0 && first && first->ptr) {
      RNA_boolean_set(first->ptr, "forked", m.forked);
    }
    wmOperatorTypeMacro *move = WM_macro_step_add(ot, "TRANSFORM_OT_translate");
    // The property belongs to the translate operator, so it is written only when that operator
    // type is registered. Otherwise the step stays in the macro with its properties untouched.
    if (move && move->ptr && WM_operatortype_lookup_silent("TRANSFORM_OT_translate")) {
      RNA_enum_set(move->ptr, "proportional", 0);
    }
  }
}

// Turns the int result of the editor poll into the bool that on_poll callbacks return. The key
// maps below use the int version directly.
bool armature_poll_edit(bContext *C)
{
  return ED_poll_editarmature(C) != 0;
}

// The pose mode counterpart, with the same int to bool conversion.
bool armature_poll_pose(bContext *C)
{
  return ED_poll_posemode(C) != 0;
}

// Fills the fields shared by operators that only need a poll and an exec. It leaves on_invoke and
// menu_prop alone, so an operator that needs them sets them itself. The flags are assigned rather
// than added, so extra flags have to be set after this call. Note that poll comes before exec in
// the arguments.
void armature_operator_define(wmOperatorType *ot, const char *ui_name, const char *idname,
                              bool (*poll)(bContext *), int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->on_exec = exec;
  ot->on_poll = poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

namespace {

// Tells keymap_fill how to bind a row and which property to write. Plain and Once write none, and
// Menu treats the idname as a menu instead of an operator. Bool, Int and Str write one property,
// and Str2 writes a string and also turns on extend.
enum class Kind { Plain, Menu, Once, Bool, Int, Str, Str2 };

// One row of a key table. Which of the last three fields count depends on kind: Bool and Int read
// prop and number, Str and Str2 read prop and text, and the other kinds read none of them. The
// unused ones are filled with null or 0.
struct KeyItem {
  const char *idname;
  int type, value, modifier;
  Kind kind;
  const char *prop;
  int number;
  const char *text;
};

// Short names that keep each table row on one line. Modifiers are bits and can be combined, as in
// CTRL | ALT, and 0 means no modifier.
constexpr int SHIFT = KM_SHIFT, CTRL = KM_CTRL, ALT = KM_ALT;
constexpr int PRESS = WM_EVENT_PRESS, CLICK = WM_EVENT_CLICK, ANY = WM_EVENT_ANY;

// Bindings for armature edit mode, added in table order. Some events occur twice: X, DEL and
// BACK_SPACE are bound to both SKETCH_OT_delete and ARMATURE_OT_delete, and SELECTMOUSE to both
// SKETCH_OT_finish_stroke and SKETCH_OT_select. The sketch rows stand first, so moving rows
// changes which of the two comes first in the key map.
const KeyItem armature_items[] = {
    {"SKETCH_OT_delete", X, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"SKETCH_OT_delete", DEL, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"SKETCH_OT_delete", BACK_SPACE, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"SKETCH_OT_finish_stroke", SELECTMOUSE, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"SKETCH_OT_cancel_stroke", ESC, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"SKETCH_OT_select", SELECTMOUSE, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"SKETCH_OT_gesture", ACTIONMOUSE, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"SKETCH_OT_draw_stroke", ACTIONMOUSE, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"SKETCH_OT_draw_stroke", ACTIONMOUSE, PRESS, CTRL, Kind::Bool, "snap", 1, nullptr},
    {"SKETCH_OT_draw_preview", MOUSEMOVE, ANY, 0, Kind::Plain, nullptr, 0, nullptr},
    {"SKETCH_OT_draw_preview", MOUSEMOVE, ANY, CTRL, Kind::Bool, "snap", 1, nullptr},
    {"ARMATURE_OT_align", A, PRESS, CTRL | ALT, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_calculate_roll", N, PRESS, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_switch_direction", F, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_bone_primitive_add", A, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_parent_set", P, PRESS, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_parent_clear", P, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_select_all", A, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_select_inverse", I, PRESS, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_select_hierarchy", LEFT_BRACKET, PRESS, 0, Kind::Str, "direction", 0, "PARENT"},
    {"ARMATURE_OT_select_hierarchy", LEFT_BRACKET, PRESS, SHIFT, Kind::Str2, "direction", 0, "PARENT"},
    {"ARMATURE_OT_select_hierarchy", RIGHT_BRACKET, PRESS, 0, Kind::Str, "direction", 0, "CHILD"},
    {"ARMATURE_OT_select_hierarchy", RIGHT_BRACKET, PRESS, SHIFT, Kind::Str2, "direction", 0, "CHILD"},
    {"ARMATURE_OT_select_linked", L, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_delete", X, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_delete", DEL, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_delete", BACK_SPACE, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_duplicate_move", D, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_extrude_move", E, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_extrude_forked", E, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_click_extrude", LEFTMOUSE, CLICK, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_fill", F, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_merge", M, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_separate", P, PRESS, CTRL | ALT, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_flags_set", W, PRESS, SHIFT, Kind::Int, "mode", 2, nullptr},
    {"ARMATURE_OT_flags_set", W, PRESS, SHIFT | CTRL, Kind::Int, "mode", 1, nullptr},
    {"ARMATURE_OT_flags_set", W, PRESS, ALT, Kind::Int, "mode", 0, nullptr},
    {"ARMATURE_OT_armature_layers", M, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"ARMATURE_OT_bone_layers", M, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"TRANSFORM_OT_transform", S, PRESS, CTRL | ALT, Kind::Int, "mode", 13, nullptr},
    {"TRANSFORM_OT_transform", R, PRESS, CTRL, Kind::Int, "mode", 16, nullptr},
    {"VIEW3D_MT_armature_specials", W, PRESS, 0, Kind::Menu, nullptr, 0, nullptr},
};

// Bindings for pose mode. No two rows share both key and modifier, so a new row should be checked
// against the existing ones for its key; L, for instance, is already used plain and with CTRL,
// SHIFT, ALT and SHIFT | CTRL. Some rows name operators that are not registered by this module,
// such as OBJECT_OT_parent_set and the ANIM_OT ones, and they are tied to them by the string
// alone.
const KeyItem pose_items[] = {
    {"OBJECT_OT_parent_set", P, PRESS, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_hide", H, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_hide", H, PRESS, SHIFT, Kind::Bool, "unselected", 1, nullptr},
    {"POSE_OT_reveal", H, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"VIEW3D_MT_pose_apply", A, PRESS, CTRL, Kind::Menu, nullptr, 0, nullptr},
    {"POSE_OT_rot_clear", R, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_loc_clear", G, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_scale_clear", S, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_quaternions_flip", F, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_copy", C, PRESS, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_paste", V, PRESS, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_paste", V, PRESS, SHIFT | CTRL, Kind::Bool, "flipped", 1, nullptr},
    {"POSE_OT_select_all", A, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_select_inverse", I, PRESS, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_select_parent", P, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_select_hierarchy", LEFT_BRACKET, PRESS, 0, Kind::Str, "direction", 0, "PARENT"},
    {"POSE_OT_select_hierarchy", LEFT_BRACKET, PRESS, SHIFT, Kind::Str2, "direction", 0, "PARENT"},
    {"POSE_OT_select_hierarchy", RIGHT_BRACKET, PRESS, 0, Kind::Str, "direction", 0, "CHILD"},
    {"POSE_OT_select_hierarchy", RIGHT_BRACKET, PRESS, SHIFT, Kind::Str2, "direction", 0, "CHILD"},
    {"POSE_OT_select_linked", L, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_select_grouped", G, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_constraint_add_with_targets", C, PRESS, SHIFT | CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_constraints_clear", C, PRESS, CTRL | ALT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_ik_add", I, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_ik_clear", I, PRESS, CTRL | ALT, Kind::Plain, nullptr, 0, nullptr},
    {"VIEW3D_MT_pose_group", G, PRESS, CTRL, Kind::Menu, nullptr, 0, nullptr},
    {"POSE_OT_flags_set", W, PRESS, SHIFT, Kind::Int, "mode", 2, nullptr},
    {"POSE_OT_flags_set", W, PRESS, SHIFT | CTRL, Kind::Int, "mode", 1, nullptr},
    {"POSE_OT_flags_set", W, PRESS, ALT, Kind::Int, "mode", 0, nullptr},
    {"POSE_OT_armature_layers", M, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_bone_layers", M, PRESS, 0, Kind::Plain, nullptr, 0, nullptr},
    {"TRANSFORM_OT_transform", S, PRESS, CTRL | ALT, Kind::Int, "mode", 13, nullptr},
    {"ANIM_OT_keyframe_insert_menu", I, PRESS, 0, Kind::Once, nullptr, 0, nullptr},
    {"ANIM_OT_keyframe_delete_v3d", I, PRESS, ALT, Kind::Once, nullptr, 0, nullptr},
    {"ANIM_OT_keying_set_active_set", I, PRESS, SHIFT | CTRL | ALT, Kind::Once, nullptr, 0, nullptr},
    {"POSELIB_OT_browse_interactive", L, PRESS, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"POSELIB_OT_pose_add", L, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
    {"POSELIB_OT_pose_remove", L, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"POSELIB_OT_pose_rename", L, PRESS, SHIFT | CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_push", E, PRESS, CTRL, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_relax", E, PRESS, ALT, Kind::Plain, nullptr, 0, nullptr},
    {"POSE_OT_breakdown", E, PRESS, SHIFT, Kind::Plain, nullptr, 0, nullptr},
};

// Turns table rows into key map items in table order. The count is passed separately because the
// array arrives as a bare pointer.
void keymap_fill(wmKeyMap *km, const KeyItem *items, size_t count)
{
  for (size_t i = 0; i < count; i++) {
    const KeyItem &it = items[i];
    // Menus have their own add call and take no properties from the row, so they are finished here
    // and never reach the switch below.
    if (it.kind == Kind::Menu) {
      WM_keymap_item_add_menu(km, it.idname, it.type, it.value, it.modifier, 0);
      continue;
    }
    // Once rows go through the ensure call and the remaining kinds through the add call, with the
    // same arguments.
    wmKeyMapItem *kmi = it.kind == Kind::Once
                            ? WM_keymap_item_ensure(km, it.idname, it.type, it.value, it.modifier, 0)
                            : WM_keymap_item_add(km, it.idname, it.type, it.value, it.modifier, 0);
    // Without an item there is nothing to hold the properties, so the row is dropped and the loop
    // goes on with the next.
    if (!kmi) {
      continue;
    }
    // Writes the row's property onto the new item. Bool turns number into true or false, so the 1
    // in the snap rows becomes true, while Int passes it on unchanged, as with mode 2 for SHIFT
    // and W. Plain and Once end in the default case.
    switch (it.kind) {
      case Kind::Bool: wm_keymap_item_boolean_set(kmi, it.prop, it.number != 0); break;
      case Kind::Int: wm_keymap_item_int_set(kmi, it.prop, it.number); break;
      case Kind::Str: wm_keymap_item_string_set(kmi, it.prop, it.text); break;
      // LEFT_BRACKET with SHIFT, for example, gets direction PARENT and extend true, while the
      // same key without SHIFT is a Str row and gets the direction only.
      case Kind::Str2:
        wm_keymap_item_string_set(kmi, it.prop, it.text);
        wm_keymap_item_boolean_set(kmi, "extend", true);
        break;
      default: break;
    }
  }
}

} // namespace

// Sets up one key map per mode. Each gets a poll, so that the same key can mean different things:
// E extrudes in edit mode, but with CTRL, ALT or SHIFT it runs push, relax or breakdown in pose
// mode.
void ED_armature_keymaps_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Armature", 0, 0);
  km->poll = ED_poll_editarmature;
  // The row count comes from sizeof, which works only because the table is a true array here.
  // Through a pointer the division would give a wrong count.
  keymap_fill(km, armature_items, sizeof(armature_items) / sizeof(armature_items[0]));
  // The variable is reused, so the armature map has to be complete before this point.
  km = WM_keymap_ensure(keyconf, "Pose", 0, 0);
  km->poll = ED_poll_posemode;
  keymap_fill(km, pose_items, sizeof(pose_items) / sizeof(pose_items[0]));
}

// Fills slots owned by the screen, transform, 3D view and window manager code, through which they
// reach this module's functions. Nothing set here is run at this point. Lambdas stand in where a
// slot's arguments differ from those of the function behind it.
void ED_armature_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, editbones_free, ED_armature_editbones_free);
  // The slot passes an armature while the mirror search wants its edit bone list. A null armature
  // is turned into a null list instead of being dereferenced.
  HOOK_SET(ED_screen_hooks, edit_bone_mirror, [](bArmature *arm, EditBone *bone) {
    return ED_armature_editbone_get_mirror(arm ? arm->edbo : nullptr, bone);
  });
  HOOK_SET(TRANS_service_hooks, armature_mirror_update, ED_armature_editbones_mirror_update);
  HOOK_SET(TRANS_service_hooks, armature_roll_to_vector, [](EditBone *bone, const float up[3]) {
    return ED_armature_editbone_roll_to_vector(bone, up);
  });
  HOOK_SET(ED_view3d_snap_hooks, armature_edit_mirror_update, ED_armature_editbones_mirror_update);
  // The slot knows only the edit object, so the armature is looked up first. If the object has
  // none, there is no selection to sync and nothing happens.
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
  // The slot passes a scene base while the lookup takes an object, so a null base is passed on as
  // a null object.
  HOOK_SET(ED_view3d_area_select_hooks, armature_bone_from_pick_name,
           [](Base *base, unsigned int name) {
             return ED_pose_bone_from_hit(base ? base->object : nullptr, name);
           });
  // These two slots take the functions that free data kept by this module: the pose copy buffer
  // and the sketch templates.
  HOOK_SET(WM_module_hooks, pose_buffers_free, ED_pose_copy_buffer_free);
  HOOK_SET(WM_module_hooks, armature_buffers_free, ED_sketch_free_templates);
  HOOK_SET(ED_view3d_hooks, sketch_draw, ED_sketch_draw);
  HOOK_SET(ED_view3d_select_hooks, sketch_pick_draw, ED_sketch_draw_names);
  HOOK_SET(TRANS_service_hooks, anim_pose_motion_paths_recalc, ED_pose_motion_paths_recalc);
  // The three functions defined above are stored in arrays, each at the index set aside for this
  // module. This is how operator types, macros and key maps get set up without the caller naming
  // the functions.
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_ARMATURE], ED_armature_operatortypes_register);
  HOOK_SET(ED_editor_hooks, macros[ED_MACRO_ARMATURE], ED_armature_operator_macros_define);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_ARMATURE], ED_armature_keymaps_define);
}
