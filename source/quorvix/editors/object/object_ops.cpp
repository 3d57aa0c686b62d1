/* Start-up of object editing: the operator types in their fixed order, the object macros, the
 * "Object Non-modal", "Object Mode" and "Lattice" keymaps and the hook slots object, curve,
 * text, metaball and lattice editing fill. */

#include "ED_object.h"
#include "object_intern.h"
#include "object_data_intern.h"

#include "COLLADA_editing_hooks.h"
#include "ED_armature.h"
#include "ED_curve.h"
#include "ED_lattice.h"
#include "ED_mball.h"
#include "ED_mesh.h"
#include "ED_object_data.h"
#include "ED_physics.h"
#include "ED_screen.h"
#include "ED_screen_hooks.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "WM_document_api.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "event_codes.h"
#include "object_types.h"

namespace
{

/* The registration order; the types other parts of object editing build register as they land. */
const ObjectOperatorEntry object_operators[] = {
    {"OBJECT_OT_location_clear", OBJECT_OT_location_clear},
    {"OBJECT_OT_rotation_clear", OBJECT_OT_rotation_clear},
    {"OBJECT_OT_scale_clear", OBJECT_OT_scale_clear},
    {"OBJECT_OT_origin_clear", OBJECT_OT_origin_clear},
    {"OBJECT_OT_visual_transform_apply", OBJECT_OT_visual_transform_apply},
    {"OBJECT_OT_location_apply", OBJECT_OT_location_apply},
    {"OBJECT_OT_scale_apply", OBJECT_OT_scale_apply},
    {"OBJECT_OT_rotation_apply", OBJECT_OT_rotation_apply},
    {"OBJECT_OT_origin_set", OBJECT_OT_origin_set},
    {"OBJECT_OT_mode_set", OBJECT_OT_mode_set},
    {"OBJECT_OT_editmode_toggle", OBJECT_OT_editmode_toggle},
    {"OBJECT_OT_posemode_toggle", OBJECT_OT_posemode_toggle},
    {"OBJECT_OT_proxy_make", OBJECT_OT_proxy_make},
    {"OBJECT_OT_restrictview_clear", OBJECT_OT_restrictview_clear},
    {"OBJECT_OT_restrictview_set", OBJECT_OT_restrictview_set},
    {"OBJECT_OT_restrictrender_clear", OBJECT_OT_restrictrender_clear},
    {"OBJECT_OT_restrictrender_set", OBJECT_OT_restrictrender_set},
    {"OBJECT_OT_shade_smooth", OBJECT_OT_shade_smooth},
    {"OBJECT_OT_shade_flat", OBJECT_OT_shade_flat},
    {"OBJECT_OT_paths_calculate", OBJECT_OT_paths_calculate},
    {"OBJECT_OT_paths_clear", OBJECT_OT_paths_clear},
    {"OBJECT_OT_parent_set", OBJECT_OT_parent_set},
    {"OBJECT_OT_parent_no_inverse_set", OBJECT_OT_parent_no_inverse_set},
    {"OBJECT_OT_parent_clear", OBJECT_OT_parent_clear},
    {"OBJECT_OT_vertex_parent_set", OBJECT_OT_vertex_parent_set},
    {"OBJECT_OT_track_set", OBJECT_OT_track_set},
    {"OBJECT_OT_track_clear", OBJECT_OT_track_clear},
    {"OBJECT_OT_slow_parent_set", OBJECT_OT_slow_parent_set},
    {"OBJECT_OT_slow_parent_clear", OBJECT_OT_slow_parent_clear},
    {"OBJECT_OT_make_local", OBJECT_OT_make_local},
    {"OBJECT_OT_make_single_user", OBJECT_OT_make_single_user},
    {"OBJECT_OT_make_links_scene", OBJECT_OT_make_links_scene},
    {"OBJECT_OT_make_links_data", OBJECT_OT_make_links_data},
    {"OBJECT_OT_move_to_layer", OBJECT_OT_move_to_layer},
    {"OBJECT_OT_select_inverse", OBJECT_OT_select_inverse},
    {"OBJECT_OT_select_random", OBJECT_OT_select_random},
    {"OBJECT_OT_select_all", OBJECT_OT_select_all},
    {"OBJECT_OT_select_same_group", OBJECT_OT_select_same_group},
    {"OBJECT_OT_select_by_type", OBJECT_OT_select_by_type},
    {"OBJECT_OT_select_by_layer", OBJECT_OT_select_by_layer},
    {"OBJECT_OT_select_linked", OBJECT_OT_select_linked},
    {"OBJECT_OT_select_grouped", OBJECT_OT_select_grouped},
    {"OBJECT_OT_select_mirror", OBJECT_OT_select_mirror},
    {"OBJECT_OT_select_name", OBJECT_OT_select_name},
    {"GROUP_OT_create", GROUP_OT_create},
    {"GROUP_OT_objects_remove", GROUP_OT_objects_remove},
    {"GROUP_OT_objects_add_active", GROUP_OT_objects_add_active},
    {"GROUP_OT_objects_remove_active", GROUP_OT_objects_remove_active},
    {"OBJECT_OT_delete", OBJECT_OT_delete},
    {"OBJECT_OT_curve_add", OBJECT_OT_curve_add},
    {"OBJECT_OT_text_add", OBJECT_OT_text_add},
    {"OBJECT_OT_surface_add", OBJECT_OT_surface_add},
    {"OBJECT_OT_armature_add", OBJECT_OT_armature_add},
    {"OBJECT_OT_lamp_add", OBJECT_OT_lamp_add},
    {"OBJECT_OT_camera_add", OBJECT_OT_camera_add},
    {"OBJECT_OT_add", OBJECT_OT_add},
    {"OBJECT_OT_add_named", OBJECT_OT_add_named},
    {"OBJECT_OT_effector_add", OBJECT_OT_effector_add},
    {"OBJECT_OT_group_instance_add", OBJECT_OT_group_instance_add},
    {"OBJECT_OT_metaball_add", OBJECT_OT_metaball_add},
    {"OBJECT_OT_duplicates_make_real", OBJECT_OT_duplicates_make_real},
    {"OBJECT_OT_duplicate", OBJECT_OT_duplicate},
    {"OBJECT_OT_join", OBJECT_OT_join},
    {"OBJECT_OT_join_shapes", OBJECT_OT_join_shapes},
    {"OBJECT_OT_convert", OBJECT_OT_convert},
    {"OBJECT_OT_modifier_add", OBJECT_OT_modifier_add},
    {"OBJECT_OT_modifier_remove", OBJECT_OT_modifier_remove},
    {"OBJECT_OT_modifier_move_up", OBJECT_OT_modifier_move_up},
    {"OBJECT_OT_modifier_move_down", OBJECT_OT_modifier_move_down},
    {"OBJECT_OT_modifier_apply", OBJECT_OT_modifier_apply},
    {"OBJECT_OT_modifier_convert", OBJECT_OT_modifier_convert},
    {"OBJECT_OT_modifier_copy", OBJECT_OT_modifier_copy},
    {"OBJECT_OT_multires_subdivide", OBJECT_OT_multires_subdivide},
    {"OBJECT_OT_multires_reshape", OBJECT_OT_multires_reshape},
    {"OBJECT_OT_multires_higher_levels_delete", OBJECT_OT_multires_higher_levels_delete},
    {"OBJECT_OT_multires_save_external", OBJECT_OT_multires_save_external},
    {"OBJECT_OT_multires_pack_external", OBJECT_OT_multires_pack_external},
    {"OBJECT_OT_meshdeform_bind", OBJECT_OT_meshdeform_bind},
    {"OBJECT_OT_explode_refresh", OBJECT_OT_explode_refresh},
    {"OBJECT_OT_constraint_add", OBJECT_OT_constraint_add},
    {"OBJECT_OT_constraint_add_with_targets", OBJECT_OT_constraint_add_with_targets},
    {"OBJECT_OT_constraint_copy", OBJECT_OT_constraint_copy},
    {"POSE_OT_constraint_add", POSE_OT_constraint_add},
    {"POSE_OT_constraint_add_with_targets", POSE_OT_constraint_add_with_targets},
    {"OBJECT_OT_constraints_clear", OBJECT_OT_constraints_clear},
    {"POSE_OT_constraints_clear", POSE_OT_constraints_clear},
    {"POSE_OT_ik_add", POSE_OT_ik_add},
    {"POSE_OT_ik_clear", POSE_OT_ik_clear},
    {"CONSTRAINT_OT_delete", CONSTRAINT_OT_delete},
    {"CONSTRAINT_OT_move_up", CONSTRAINT_OT_move_up},
    {"CONSTRAINT_OT_move_down", CONSTRAINT_OT_move_down},
    {"CONSTRAINT_OT_stretchto_reset", CONSTRAINT_OT_stretchto_reset},
    {"CONSTRAINT_OT_limitdistance_reset", CONSTRAINT_OT_limitdistance_reset},
    {"CONSTRAINT_OT_childof_set_inverse", CONSTRAINT_OT_childof_set_inverse},
    {"CONSTRAINT_OT_childof_clear_inverse", CONSTRAINT_OT_childof_clear_inverse},
    {"OBJECT_OT_vertex_group_add", OBJECT_OT_vertex_group_add},
    {"OBJECT_OT_vertex_group_remove", OBJECT_OT_vertex_group_remove},
    {"OBJECT_OT_vertex_group_assign", OBJECT_OT_vertex_group_assign},
    {"OBJECT_OT_vertex_group_remove_from", OBJECT_OT_vertex_group_remove_from},
    {"OBJECT_OT_vertex_group_select", OBJECT_OT_vertex_group_select},
    {"OBJECT_OT_vertex_group_deselect", OBJECT_OT_vertex_group_deselect},
    {"OBJECT_OT_vertex_group_copy_to_linked", OBJECT_OT_vertex_group_copy_to_linked},
    {"OBJECT_OT_vertex_group_copy_to_selected", OBJECT_OT_vertex_group_copy_to_selected},
    {"OBJECT_OT_vertex_group_copy", OBJECT_OT_vertex_group_copy},
    {"OBJECT_OT_vertex_group_normalize", OBJECT_OT_vertex_group_normalize},
    {"OBJECT_OT_vertex_group_normalize_all", OBJECT_OT_vertex_group_normalize_all},
    {"OBJECT_OT_vertex_group_invert", OBJECT_OT_vertex_group_invert},
    {"OBJECT_OT_vertex_group_levels", OBJECT_OT_vertex_group_levels},
    {"OBJECT_OT_vertex_group_blend", OBJECT_OT_vertex_group_blend},
    {"OBJECT_OT_vertex_group_clean", OBJECT_OT_vertex_group_clean},
    {"OBJECT_OT_vertex_group_mirror", OBJECT_OT_vertex_group_mirror},
    {"OBJECT_OT_vertex_group_set_active", OBJECT_OT_vertex_group_set_active},
    {"OBJECT_OT_vertex_group_sort", OBJECT_OT_vertex_group_sort},
    {"OBJECT_OT_vertex_group_move", OBJECT_OT_vertex_group_move},
    {"OBJECT_OT_game_property_new", OBJECT_OT_game_property_new},
    {"OBJECT_OT_game_property_remove", OBJECT_OT_game_property_remove},
    {"OBJECT_OT_game_property_copy", OBJECT_OT_game_property_copy},
    {"OBJECT_OT_logic_bricks_copy", OBJECT_OT_logic_bricks_copy},
    {"OBJECT_OT_shape_key_add", OBJECT_OT_shape_key_add},
    {"OBJECT_OT_shape_key_remove", OBJECT_OT_shape_key_remove},
    {"OBJECT_OT_shape_key_clear", OBJECT_OT_shape_key_clear},
    {"OBJECT_OT_shape_key_mirror", OBJECT_OT_shape_key_mirror},
    {"OBJECT_OT_shape_key_move", OBJECT_OT_shape_key_move},
    {"LATTICE_OT_select_all", LATTICE_OT_select_all},
    {"LATTICE_OT_make_regular", LATTICE_OT_make_regular},
    {"OBJECT_OT_group_add", OBJECT_OT_group_add},
    {"OBJECT_OT_group_link", OBJECT_OT_group_link},
    {"OBJECT_OT_group_remove", OBJECT_OT_group_remove},
    {"OBJECT_OT_hook_add_selob", OBJECT_OT_hook_add_selob},
    {"OBJECT_OT_hook_add_newob", OBJECT_OT_hook_add_newob},
    {"OBJECT_OT_hook_remove", OBJECT_OT_hook_remove},
    {"OBJECT_OT_hook_select", OBJECT_OT_hook_select},
    {"OBJECT_OT_hook_assign", OBJECT_OT_hook_assign},
    {"OBJECT_OT_hook_reset", OBJECT_OT_hook_reset},
    {"OBJECT_OT_hook_recenter", OBJECT_OT_hook_recenter},
    {"OBJECT_OT_bake_image", OBJECT_OT_bake_image},
    {"OBJECT_OT_drop_named_material", OBJECT_OT_drop_named_material},
};

} // namespace

// Hands out a pointer to the file's own constant array together with its entry count. The array
// has static storage, so the caller must not free it and may keep the pointer. r_count is written
// unconditionally and therefore must not be null.
const ObjectOperatorEntry *object_operator_table(int *r_count)
{
  *r_count = int(sizeof(object_operators) / sizeof(object_operators[0]));
  return object_operators;
}

// Walks the table from top to bottom, so row order is registration order. It has to run before
// ED_object_operator_macros_define for the macros to get their step settings, because that
// function looks up OBJECT_OT_duplicate among the registered types.
void ED_object_operatortypes_register(void)
{
  for (const ObjectOperatorEntry &entry : object_operators) {
    // A row whose define pointer is null is passed over here, yet it still counts in what
    // object_operator_table reports. The reported count can thus be larger than the number of
    // types registered.
    if (entry.define) {
      WM_operatortype_register(entry.define);
    }
  }
}

/* ---- Macros ---- */

void ED_object_operator_macros_define(void)
{
  // One row per duplicate macro. The two macros share the same pair of steps, and linked is the
  // one setting that makes their behaviour differ.
  struct Macro {
    const char *idname, *ui_name;
    bool linked;
  };
  static const Macro duplicates[] = {{"OBJECT_OT_duplicate_move", "Duplicate", false},
                                     {"OBJECT_OT_duplicate_move_linked", "Duplicate Linked", true}};
  for (const Macro &m : duplicates) {
    wmOperatorType *ot = WM_macro_type_register(m.idname, m.ui_name, OPTYPE_REGISTER | OPTYPE_UNDO);
    // When no macro type comes back there is nothing to attach steps to, so this row is dropped
    // and the loop goes on with the next one.
    if (!ot) {
      continue;
    }
    // Steps are added in the order they are to run: the copy has to exist before the translate
    // step can move it.
    wmOperatorTypeMacro *dup = WM_macro_step_add(ot, "OBJECT_OT_duplicate");
    // The property belongs to the operator type behind the step, so it is written only if that
    // type is registered. For OBJECT_OT_duplicate_move the linked test fails first and the step
    // keeps its default; for OBJECT_OT_duplicate_move_linked the value 1 is stored in the macro
    // step itself.
    if (m.linked && WM_operatortype_lookup_silent("OBJECT_OT_duplicate")) {
      RNA_boolean_set(dup->ptr, "linked", 1);
    }
    wmOperatorTypeMacro *move = WM_macro_step_add(ot, "TRANSFORM_OT_translate");
    // The translate operator is not in this file's table, so its presence is checked before its
    // property is touched. If it is absent the step stays in the macro, just without the preset
    // for proportional.
    if (WM_operatortype_lookup_silent("TRANSFORM_OT_translate")) {
      RNA_enum_set(move->ptr, "proportional", 0);
    }
  }
  wmOperatorType *ot = WM_macro_type_register("OBJECT_OT_add_named_cursor",
                                              "Add named object at cursor",
                                              OPTYPE_REGISTER | OPTYPE_UNDO);
  if (ot) {
    // The name property is defined on the macro's own struct rather than on a step, with "Cube" as
    // its default. It sits inside the null test because ot is dereferenced here.
    RNA_def_string_prop(ot->props_struct, "name", "Cube", 24, "Name", "Object name to add.");
    // The cursor step goes in ahead of the add step, so the 3D cursor has been placed by the time
    // the named object is added. Swapping the two lines would add the object at the previous
    // cursor position.
    WM_macro_step_add(ot, "VIEW3D_OT_cursor3d");
    WM_macro_step_add(ot, "OBJECT_OT_add_named");
  }
}

/* ---- Keymaps ---- */

namespace
{

// Tells keymap_items_add which call creates the item and which setting follows. Menu and Ensure
// pick a different creation call, Bool, Int and Str use the plain one and then write a property,
// and None uses the plain one and writes nothing. A new value that carries a property also needs a
// case in that function's switch, since the default branch ignores it.
enum class Prop { None, Menu, Ensure, Bool, Int, Str };

// One shortcut as plain data. The kind field decides which of the later fields are read: None,
// Menu and Ensure rows leave prop and text null and number 0, while Bool and Int rows use prop and
// number, and Str rows use all three.
struct KeyItem {
  const char *idname;
  // The modifier is a bit mask built from KM_ flags, with 0 for a key pressed on its own; several
  // flags are joined with a bitwise or.
  int type, modifier;
  Prop kind;
  const char *prop;
  // Holds the value for Int rows and a truth value for Bool rows. In Str rows it has a separate
  // job: non-zero additionally switches on the item's "extend" property.
  int number;
  const char *text;
};

// Short aliases that keep the table rows below on one line; they are the same bits as the KM_
// flags and can be mixed with them.
constexpr int SHIFT = KM_SHIFT, CTRL = KM_CTRL, ALT = KM_ALT;

// Rows are added to the "Object Mode" keymap from top to bottom. No two rows share both key and
// modifier, so a new row needs a free pair. The pairs to avoid include three that
// ED_object_keymaps_define puts into the same keymap beforehand: P alone, O alone and Shift O.
const KeyItem object_mode_items[] = {
    {"OBJECT_OT_select_all", A, 0, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_select_inverse", I, CTRL, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_select_linked", L, SHIFT, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_select_grouped", G, SHIFT, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_select_mirror", M, SHIFT | CTRL, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_select_hierarchy", LEFT_BRACKET, 0, Prop::Str, "direction", 0, "PARENT"},
    {"OBJECT_OT_select_hierarchy", LEFT_BRACKET, SHIFT, Prop::Str, "direction", 1, "PARENT"},
    {"OBJECT_OT_select_hierarchy", RIGHT_BRACKET, 0, Prop::Str, "direction", 0, "CHILD"},
    {"OBJECT_OT_select_hierarchy", RIGHT_BRACKET, SHIFT, Prop::Str, "direction", 1, "CHILD"},
    {"OBJECT_OT_parent_set", P, CTRL, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_parent_no_inverse_set", P, SHIFT | CTRL, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_parent_clear", P, ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_track_set", T, CTRL, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_track_clear", T, ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_constraint_add_with_targets", C, SHIFT | CTRL, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_constraints_clear", C, CTRL | ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_location_clear", G, ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_rotation_clear", R, ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_scale_clear", S, ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_origin_clear", O, ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"OBJECT_OT_restrictview_clear", H, ALT, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_restrictview_set", H, 0, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_restrictview_set", H, SHIFT, Prop::Bool, "unselected", 1, nullptr},
    {"OBJECT_OT_restrictrender_clear", H, CTRL | ALT, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_restrictrender_set", H, CTRL, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_move_to_layer", M, 0, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_delete", X, 0, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_delete", DEL, 0, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_delete", BACK_SPACE, 0, Prop::None, nullptr, 0, nullptr},
    {"INFO_MT_add", A, SHIFT, Prop::Menu, nullptr, 0, nullptr},
    {"OBJECT_OT_duplicates_make_real", A, SHIFT | CTRL, Prop::None, nullptr, 0, nullptr},
    {"VIEW3D_MT_object_apply", A, CTRL, Prop::Menu, nullptr, 0, nullptr},
    {"VIEW3D_MT_make_single_user", U, 0, Prop::Menu, nullptr, 0, nullptr},
    {"VIEW3D_MT_make_links", L, CTRL, Prop::Menu, nullptr, 0, nullptr},
    {"OBJECT_OT_duplicate_move", D, SHIFT, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_duplicate_move_linked", D, ALT, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_join", J, CTRL, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_convert", C, ALT, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_proxy_make", P, CTRL | ALT, Prop::None, nullptr, 0, nullptr},
    {"OBJECT_OT_make_local", L, 0, Prop::None, nullptr, 0, nullptr},
    {"ANIM_OT_keyframe_insert_menu", I, 0, Prop::Ensure, nullptr, 0, nullptr},
    {"ANIM_OT_keyframe_delete_v3d", I, ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"ANIM_OT_keying_set_active_set", I, SHIFT | CTRL | ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"GROUP_OT_create", G, CTRL, Prop::Ensure, nullptr, 0, nullptr},
    {"GROUP_OT_objects_remove", G, CTRL | ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"GROUP_OT_objects_add_active", G, SHIFT | CTRL, Prop::Ensure, nullptr, 0, nullptr},
    {"GROUP_OT_objects_remove_active", G, SHIFT | ALT, Prop::Ensure, nullptr, 0, nullptr},
    {"VIEW3D_MT_object_specials", W, 0, Prop::Menu, nullptr, 0, nullptr},
    {"OBJECT_OT_subdivision_set", ZERO, CTRL, Prop::Int, "level", 0, nullptr},
    {"OBJECT_OT_subdivision_set", ONE, CTRL, Prop::Int, "level", 1, nullptr},
    {"OBJECT_OT_subdivision_set", TWO, CTRL, Prop::Int, "level", 2, nullptr},
    {"OBJECT_OT_subdivision_set", THREE, CTRL, Prop::Int, "level", 3, nullptr},
    {"OBJECT_OT_subdivision_set", FOUR, CTRL, Prop::Int, "level", 4, nullptr},
    {"OBJECT_OT_subdivision_set", FIVE, CTRL, Prop::Int, "level", 5, nullptr},
};

// Turns table rows into keymap items, all bound to the press event. As an example, the row with
// THREE, CTRL, Prop::Int, "level" and 3 becomes a Ctrl 3 item whose level property is 3. A count
// of 0 adds nothing.
void keymap_items_add(wmKeyMap *km, const KeyItem *items, size_t count)
{
  for (size_t i = 0; i < count; i++) {
    const KeyItem &it = items[i];
    // For menu rows idname names a menu, not an operator, so they go through their own call and
    // skip the property switch below.
    if (it.kind == Prop::Menu) {
      WM_keymap_item_add_menu(km, it.idname, it.type, WM_EVENT_PRESS, it.modifier, 0);
      continue;
    }
    // Both calls take identical arguments; the kind alone selects between them. The returned item
    // is needed only by the Bool, Int and Str cases, which all come from the plain add call.
    wmKeyMapItem *kmi =
        it.kind == Prop::Ensure
            ? WM_keymap_item_ensure(km, it.idname, it.type, WM_EVENT_PRESS, it.modifier, 0)
            : WM_keymap_item_add(km, it.idname, it.type, WM_EVENT_PRESS, it.modifier, 0);
    switch (it.kind) {
      case Prop::Bool: wm_keymap_item_boolean_set(kmi, it.prop, it.number != 0); break;
      case Prop::Int: wm_keymap_item_int_set(kmi, it.prop, it.number); break;
      // A string row may set two properties. The LEFT_BRACKET row with SHIFT stores direction as
      // "PARENT" and, because its number is 1, also sets extend to true; the row without SHIFT has
      // number 0 and leaves extend at its default.
      case Prop::Str:
        wm_keymap_item_string_set(kmi, it.prop, it.text);
        if (it.number) {
          wm_keymap_item_boolean_set(kmi, "extend", true);
        }
        break;
      // None and Ensure rows end here with no property written, so their null prop never reaches a
      // setter. Menu rows have already left through the continue above.
      default: break;
    }
  }
}

// Decides whether the "Object Mode" keymap applies. Having no active object counts as yes, so
// shortcuts such as Shift A for the add menu still work in a scene with nothing active.
int object_mode_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  // The null test must stay on the left: the short circuit is what keeps ob->mode from being read
  // through a null pointer.
  return !ob || ob->mode == 0;
}

} // namespace

// Adds the O key shortcuts for proportional editing to a keymap the caller supplies. Level 0 or
// below adds nothing, level 1 adds Shift O and plain O, and level 2 or above adds Alt O as well.
// The key configuration is not used, but the parameter has to remain because this function also
// fills the proportional_editing_items slots of the mesh and physics hooks.
void ED_keymap_proportional_editing_items(wmKeyConfig * /*keyconf*/, wmKeyMap *km, int level)
{
  if (level < 1) {
    return;
  }
  // Shift O steps through the falloff choices. The operator is a generic one that finds its
  // setting through the path string, so renaming that setting means changing the string here too;
  // the compiler cannot catch a mismatch.
  wmKeyMapItem *kmi =
      WM_keymap_item_add(km, "WM_OT_context_cycle_enum", O, WM_EVENT_PRESS, KM_SHIFT, 0);
  wm_keymap_item_string_set(kmi, "path", "tool_settings.proportional_editing_falloff");
  struct Toggle {
    int modifier;
    const char *other;
  };
  // Each row pairs a modifier with the value to switch to from "DISABLED". The order matters,
  // since level 1 takes just the first row.
  const Toggle toggles[] = {{0, "ENABLED"}, {KM_ALT, "CONNECTED"}};
  // At level 1 the loop runs once and Alt O is left alone. The object mode keymap depends on this,
  // because its table binds Alt O to OBJECT_OT_origin_clear.
  for (int i = 0; i < (level >= 2 ? 2 : 1); i++) {
    kmi = WM_keymap_item_add(km, "WM_OT_context_toggle_enum", O, WM_EVENT_PRESS,
                             toggles[i].modifier, 0);
    wm_keymap_item_string_set(kmi, "path", "tool_settings.proportional_editing");
    wm_keymap_item_string_set(kmi, "value_1", "DISABLED");
    wm_keymap_item_string_set(kmi, "value_2", toggles[i].other);
  }
}

// Fills three keymaps in turn, reusing km for the current one. Lines that add items therefore
// belong to the nearest WM_keymap_ensure above them, and moving one across such a call would put
// its shortcut in another keymap.
void ED_object_keymaps_define(wmKeyConfig *keyconf)
{
  struct ModeItem {
    int type, modifier, mode;
  };
  // Key, modifier and the mode handed to OBJECT_OT_mode_set. Ctrl Tab occurs in two rows with
  // different modes, so a key and modifier pair does not identify a row by itself.
  static const ModeItem mode_items[] = {
      {TAB, 0, OB_MODE_EDIT}, {TAB, KM_CTRL, OB_MODE_POSE}, {V, 0, 4}, {TAB, KM_CTRL, 8}};
  // No poll is assigned to this keymap here, in contrast to the two below, so this function does
  // not tie the mode switching keys to a particular mode.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Object Non-modal", 0, 0);
  for (const ModeItem &it : mode_items) {
    wmKeyMapItem *kmi = WM_keymap_item_add(km, "OBJECT_OT_mode_set", it.type, WM_EVENT_PRESS,
                                           it.modifier, 0);
    wm_keymap_item_int_set(kmi, "mode", it.mode);
    // With toggle set, the same key serves for entering a mode and for leaving it again, which is
    // why there are no separate exit rows.
    wm_keymap_item_boolean_set(kmi, "toggle", true);
  }
  WM_keymap_item_add(km, "OBJECT_OT_origin_set", C, WM_EVENT_PRESS, KM_SHIFT | KM_CTRL | KM_ALT,
                     0);

  km = WM_keymap_ensure(keyconf, "Object Mode", 0, 0);
  // Keeps single key bindings such as X for delete and G with its modifiers from applying while
  // the active object is in some other mode.
  km->poll = object_mode_poll;
  // Level 1 is required here: level 2 would add an Alt O item ahead of the one for
  // OBJECT_OT_origin_clear in the table added below.
  ED_keymap_proportional_editing_items(keyconf, km, 1);
  WM_keymap_item_add(km, "VIEW3D_OT_game_start", P, WM_EVENT_PRESS, 0, 0);
  keymap_items_add(km, object_mode_items, sizeof(object_mode_items) / sizeof(object_mode_items[0]));

  km = WM_keymap_ensure(keyconf, "Lattice", 0, 0);
  // Plain A is also bound in "Object Mode", to a different operator. The separate polls are what
  // tell the two keymaps apart.
  km->poll = ED_poll_editlattice;
  WM_keymap_item_add(km, "LATTICE_OT_select_all", A, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "OBJECT_OT_vertex_parent_set", P, WM_EVENT_PRESS, KM_CTRL, 0);
  WM_keymap_item_add_menu(km, "VIEW3D_MT_hook", H, WM_EVENT_PRESS, KM_CTRL, 0);
  ED_keymap_proportional_editing_items(keyconf, km, 1);
}

/* ---- Hook slots ---- */

namespace
{

// Adapts the slot's signature to ED_object_modes_toggle, which takes just the context and the
// mode. The object argument is left unnamed and has no influence on the call.
void object_hook_mode_enter(bContext *C, Object *, int mode)
{
  ED_object_modes_toggle(C, mode);
}

/* A save while editing writes the edit data back and keeps editing. */
bool object_hook_edit_data_flush(bContext *C)
{
  return ED_object_editmode_leave(C, 0);
}

// The undo handler that was in WM_undo_hooks.edit_push before object editing took the slot. It is
// null until ED_object_hooks_install stores it, and stays null if the slot was empty at that
// moment.
void (*mesh_edit_undo_push)(bContext *C, WM_EditUndoKind kind, const char *name) = nullptr;

/* The kinds whose edit data object editing owns; meshes stay with mesh editing. */
void object_edit_undo_push(bContext *C, WM_EditUndoKind kind, const char *name)
{
  // Five kinds are handled directly and never reach the saved handler. Any other kind is passed on
  // with its kind and name unchanged, or has no effect when no handler was saved. A new kind of
  // edit data owned by object editing needs its own case, or it will be sent to the mesh handler.
  switch (kind) {
    case WM_EDIT_UNDO_CURVE: ED_curve_undo_push(C, name); break;
    case WM_EDIT_UNDO_TEXT: ED_text_undo_push(C, name); break;
    case WM_EDIT_UNDO_METABALL: ED_metaball_undo_push(C, name); break;
    case WM_EDIT_UNDO_LATTICE: ED_lattice_undo_push(C, name); break;
    case WM_EDIT_UNDO_ARMATURE: ED_armature_undo_push(C, name); break;
    default:
      if (mesh_edit_undo_push) {
        mesh_edit_undo_push(C, kind, name);
      }
      break;
  }
}

} // namespace

// Connects object editing to the modules that call it through hook tables. The operator, macro and
// keymap functions above are only stored here, not run; they do their work when the owner of
// ED_editor_hooks calls those slots.
void ED_object_hooks_install(void)
{
  HOOK_SET(ED_screen_hooks, object_make_single_user, ED_object_single_users_make);
  HOOK_SET(COLLADA_editing_hooks, editbones_make, ED_armature_editbones_make);
  HOOK_SET(COLLADA_editing_hooks, editbone_add, ED_armature_editbone_add);
  HOOK_SET(COLLADA_editing_hooks, editbones_load, ED_armature_editbones_load);
  HOOK_SET(COLLADA_editing_hooks, editbones_free, ED_armature_editbones_free);
  HOOK_SET(COLLADA_editing_hooks, modifier_create, ED_object_modifier_create);
  HOOK_SET(COLLADA_editing_hooks, vgroup_new_named, ED_vgroup_new_named);
  HOOK_SET(COLLADA_editing_hooks, vgroup_vertex_assign, ED_vgroup_vertex_assign);
  // A reference to the same global table, so the object_mode_enter slot set through h sits beside
  // the three slots set through the full name.
  ED_EditorHooks &h = ED_editor_hooks;
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_OBJECT], ED_object_operatortypes_register);
  HOOK_SET(ED_editor_hooks, macros[ED_MACRO_OBJECT], ED_object_operator_macros_define);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_OBJECT], ED_object_keymaps_define);
  HOOK_SET(h, object_mode_enter, object_hook_mode_enter);
  HOOK_SET(WM_document_hooks, edit_data_flush, object_hook_edit_data_flush);
  // Mesh and physics keymaps get the same function that the object and lattice keymaps use, so a
  // change to its keys shows up in all of them. The level is still chosen by whoever calls the
  // slot.
  HOOK_SET(ED_mesh_keymap_hooks, proportional_editing_items, ED_keymap_proportional_editing_items);
  HOOK_SET(ED_physics_keymap_hooks, proportional_editing_items,
           ED_keymap_proportional_editing_items);
  // Guards against installing twice. On a second run the slot already holds object_edit_undo_push;
  // saving that as the mesh handler would make the default branch call itself without end.
  if (WM_undo_hooks.edit_push != object_edit_undo_push) {
    // The old handler must be saved before the slot is replaced, otherwise mesh undo pushes would
    // have nowhere to go. This also means mesh editing has to have filled the slot before this
    // function runs.
    mesh_edit_undo_push = WM_undo_hooks.edit_push;
    HOOK_REPLACE(WM_undo_hooks, edit_push, object_edit_undo_push);
  }
  // Through this table mesh editing reaches the object functions for adding objects, entering and
  // leaving edit mode, and duplicating or removing bases. Each function must keep the signature
  // its slot declares.
  ED_MeshObjectHooks &add = ED_mesh_object_hooks;
  HOOK_SET(add, add_props_define, ED_object_add_props_define);
  HOOK_SET(add, add_props_fill_defaults, ED_object_add_props_fill_defaults);
  HOOK_SET(add, add_invoke, ED_object_add_invoke);
  HOOK_SET(add, add_props_read, ED_object_add_props_read);
  HOOK_SET(add, add_of_type, ED_object_add_of_type);
  HOOK_SET(add, primitive_matrix, ED_object_primitive_matrix);
  HOOK_SET(add, editmode_enter, ED_object_editmode_enter);
  HOOK_SET(add, editmode_leave, ED_object_editmode_leave);
  HOOK_SET(add, modes_toggle, ED_object_modes_toggle);
  HOOK_SET(add, base_duplicate, ED_object_duplicate_base);
  HOOK_SET(add, base_remove, ED_object_base_remove_and_release);
  // The installers for curve, metaball, lattice, armature and object data run from here, so a
  // single call to this function covers them too. They come after the edit_push exchange above, so
  // the handler saved there is the one present before any of them has run.
  ED_curve_hooks_install();
  ED_metaball_hooks_install();
  ED_lattice_hooks_install();
  ED_armature_hooks_install();
  object_data_hooks_install();
}
