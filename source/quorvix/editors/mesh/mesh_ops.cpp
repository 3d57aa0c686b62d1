/* Registration of the mesh operator types in their fixed order, the mesh macros and the "Mesh"
 * keymap that is active while a mesh is in edit mode. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"
#include "HOOK_registry.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "RNA_access.h"

#include "QKE_idprop.h"

#include "windowmanager_types.h"

// Gives the window manager what the mesh editor offers the user: operator types, macros built from
// two of them, and key bindings. Macros and bindings refer to operators by identifier string, so a
// misspelt name is not caught when compiling. The operator types must be registered before
// ED_mesh_operator_macros_define runs, since it presets step properties only for types it can look
// up. The macros and keys are rows of constant tables, which the two define functions walk from
// top to bottom. The hook table defined here lets another module add its items to the finished
// "Mesh" keymap.
ED_MeshKeymapHooks ED_mesh_keymap_hooks;
HOOK_TABLE_BEGIN(ED_MeshKeymapHooks, ED_mesh_keymap_hooks)
  HOOK_SLOT(proportional_editing_items)
HOOK_TABLE_END(ED_mesh_keymap_hooks)

void ED_mesh_operatortypes_register(void)
{
  /* The order is part of the interface: scripts and the operator search list follow it. */
  WM_operatortype_register(MESH_OT_select_all);
  WM_operatortype_register(MESH_OT_select_more);
  WM_operatortype_register(MESH_OT_select_less);
  WM_operatortype_register(MESH_OT_select_inverse);
  WM_operatortype_register(MESH_OT_select_non_manifold);
  WM_operatortype_register(MESH_OT_select_linked);
  WM_operatortype_register(MESH_OT_select_linked_pick);
  WM_operatortype_register(MESH_OT_select_random);
  WM_operatortype_register(MESH_OT_hide);
  WM_operatortype_register(MESH_OT_reveal);
  WM_operatortype_register(MESH_OT_select_by_number_vertices);
  WM_operatortype_register(MESH_OT_select_mirror);
  WM_operatortype_register(MESH_OT_normals_make_consistent);
  WM_operatortype_register(MESH_OT_merge);
  WM_operatortype_register(MESH_OT_subdivide);
  WM_operatortype_register(MESH_OT_faces_select_linked_flat);
  WM_operatortype_register(MESH_OT_edges_select_sharp);
  WM_operatortype_register(MESH_OT_primitive_plane_add);
  WM_operatortype_register(MESH_OT_primitive_cube_add);
  WM_operatortype_register(MESH_OT_primitive_circle_add);
  WM_operatortype_register(MESH_OT_primitive_tube_add);
  WM_operatortype_register(MESH_OT_primitive_cone_add);
  WM_operatortype_register(MESH_OT_primitive_grid_add);
  WM_operatortype_register(MESH_OT_primitive_monkey_add);
  WM_operatortype_register(MESH_OT_primitive_uv_sphere_add);
  WM_operatortype_register(MESH_OT_primitive_ico_sphere_add);
  WM_operatortype_register(MESH_OT_fgon_clear);
  WM_operatortype_register(MESH_OT_fgon_make);
  WM_operatortype_register(MESH_OT_duplicate);
  WM_operatortype_register(MESH_OT_remove_doubles);
  // Four macros below use this type as their first step, with "type" 1 to 4. If it were registered
  // after them, those steps would be added without their "type" value.
  WM_operatortype_register(MESH_OT_extrude);
  WM_operatortype_register(MESH_OT_spin);
  WM_operatortype_register(MESH_OT_screw);
  WM_operatortype_register(MESH_OT_split);
  WM_operatortype_register(MESH_OT_extrude_repeat);
  WM_operatortype_register(MESH_OT_edge_rotate);
  WM_operatortype_register(MESH_OT_select_vertex_path);
  WM_operatortype_register(MESH_OT_loop_to_region);
  WM_operatortype_register(MESH_OT_region_to_loop);
  WM_operatortype_register(MESH_OT_select_axis);
  WM_operatortype_register(MESH_OT_uvs_rotate);
  WM_operatortype_register(MESH_OT_uvs_mirror);
  WM_operatortype_register(MESH_OT_colors_rotate);
  WM_operatortype_register(MESH_OT_colors_mirror);
  WM_operatortype_register(MESH_OT_fill);
  WM_operatortype_register(MESH_OT_beautify_fill);
  WM_operatortype_register(MESH_OT_quads_convert_to_tris);
  WM_operatortype_register(MESH_OT_tris_convert_to_quads);
  WM_operatortype_register(MESH_OT_edge_flip);
  WM_operatortype_register(MESH_OT_faces_shade_smooth);
  WM_operatortype_register(MESH_OT_faces_shade_flat);
  WM_operatortype_register(MESH_OT_delete);
  WM_operatortype_register(MESH_OT_separate);
  WM_operatortype_register(MESH_OT_dupli_extrude_cursor);
  WM_operatortype_register(MESH_OT_loop_select);
  WM_operatortype_register(MESH_OT_edge_face_add);
  WM_operatortype_register(MESH_OT_select_shortest_path);
  WM_operatortype_register(MESH_OT_select_similar);
  WM_operatortype_register(MESH_OT_loop_multi_select);
  WM_operatortype_register(MESH_OT_mark_seam);
  WM_operatortype_register(MESH_OT_mark_sharp);
  WM_operatortype_register(MESH_OT_vertices_smooth);
  WM_operatortype_register(MESH_OT_flip_normals);
  WM_operatortype_register(MESH_OT_knife_cut);
  WM_operatortype_register(MESH_OT_rip);
  WM_operatortype_register(MESH_OT_blend_from_shape);
  WM_operatortype_register(MESH_OT_shape_propagate_to_all);
  WM_operatortype_register(MESH_OT_uv_texture_add);
  WM_operatortype_register(MESH_OT_uv_texture_remove);
  WM_operatortype_register(MESH_OT_vertex_color_add);
  WM_operatortype_register(MESH_OT_vertex_color_remove);
  WM_operatortype_register(MESH_OT_sticky_add);
  WM_operatortype_register(MESH_OT_sticky_remove);
  WM_operatortype_register(MESH_OT_drop_named_image);
  WM_operatortype_register(MESH_OT_edgering_select);
  WM_operatortype_register(MESH_OT_loopcut);
  WM_operatortype_register(MESH_OT_solidify);
  // A type appended after this one leaves the position of the others unchanged, while one inserted
  // higher up shifts all that follow it.
  WM_operatortype_register(MESH_OT_select_nth);
}

namespace
{

/* A mesh tool (with its "type" when type is not 0) followed by a transform; a move step runs
 * without proportional editing and without mirror, whatever the scene says. */
struct MacroDef {
  // String literals fill these, so the pointers stay valid for the whole run and can be stored
  // without copying.
  const char *idname, *ui_name, *tip;
  const char *tool;
  // Value for the tool's "type" property. 0 means the property is not touched, so a macro cannot
  // ask for the value 0 through this field.
  int type;
  const char *transform;
  // False leaves the transform's "proportional" and "mirror" properties alone, as for the edge
  // slide, the one row that does so.
  bool plain_move;
};

// The four extrude rows share one tool and differ in "type". Row 2 (individual faces) is followed
// by shrink/fatten, the other three by a translation.
const MacroDef mesh_macros[] = {
    {"MESH_OT_loopcut_slide", "Loop Cut and Slide", "Cut mesh loop and slide it",
     "MESH_OT_loopcut", 0, "TRANSFORM_OT_edge_slide", false},
    {"MESH_OT_duplicate_move", "Add Duplicate", "Duplicate mesh and move", "MESH_OT_duplicate",
     0, "TRANSFORM_OT_translate", true},
    {"MESH_OT_rip_move", "Rip", "Rip polygons and move the result", "MESH_OT_rip", 0,
     "TRANSFORM_OT_translate", true},
    {"MESH_OT_extrude_region_move", "Extrude Region and Move", "Extrude region and move result",
     "MESH_OT_extrude", 1, "TRANSFORM_OT_translate", true},
    {"MESH_OT_extrude_faces_move", "Extrude Individual Faces and Move",
     "Extrude faces and move result", "MESH_OT_extrude", 2, "TRANSFORM_OT_shrink_fatten", true},
    {"MESH_OT_extrude_edges_move", "Extrude Only Edges and Move", "Extrude edges and move result",
     "MESH_OT_extrude", 3, "TRANSFORM_OT_translate", true},
    {"MESH_OT_extrude_vertices_move", "Extrude Only Vertices and Move",
     "Extrude vertices and move result", "MESH_OT_extrude", 4, "TRANSFORM_OT_translate", true},
};

} // namespace

// Turns each row of mesh_macros into a macro type with two steps, the tool and then the transform.
// For "MESH_OT_extrude_region_move" the first step is MESH_OT_extrude with "type" 1, the second
// TRANSFORM_OT_translate with "proportional" and "mirror" set to 0. "MESH_OT_loopcut_slide" has
// type 0 and plain_move false, so both of its steps keep their properties as they are.
void ED_mesh_operator_macros_define(void)
{
  for (const MacroDef &def : mesh_macros) {
    wmOperatorType *ot =
        WM_macro_type_register(def.idname, def.ui_name, OPTYPE_REGISTER | OPTYPE_UNDO);
    // A macro that could not be registered is skipped and the remaining rows are still defined.
    if (!ot) {
      continue;
    }
    ot->tip = def.tip;
    // The step is added whether or not its operator type is registered; only the property preset
    // below depends on that.
    wmOperatorTypeMacro *tool = WM_macro_step_add(ot, def.tool);
    /* A step of a type not registered has no properties to set. */
    if (def.type && WM_operatortype_lookup_silent(def.tool)) {
      // Written to the step's own properties, not to the operator type, so each extrude macro
      // keeps its own value and a plain MESH_OT_extrude is unaffected.
      RNA_enum_set(tool->ptr, "type", def.type);
    }
    // Added second because the transform has to act on what the tool has just made or selected.
    wmOperatorTypeMacro *move = WM_macro_step_add(ot, def.transform);
    if (def.plain_move && WM_operatortype_lookup_silent(def.transform)) {
      // "proportional" is an enum and "mirror" a boolean, so each needs its own setter. The lookup
      // above guards both.
      RNA_enum_set(move->ptr, "proportional", 0);
      RNA_boolean_set(move->ptr, "mirror", 0);
    }
  }
}

namespace
{

/* Menu: idname names the menu, called through "WM_OT_call_menu". */
enum class PropKind { None, Boolean, Int, Float, Menu };

// One key binding: the event that triggers it, and at most one property to preset on the operator.
// A binding that needs two properties does not fit in a row.
struct KeyItem {
  const char *idname;
  int type;
  int value;
  int modifier;
  // A second key that has to be held, given as a key code and not as a modifier flag: K for the
  // knife, 0 for none.
  int keymodifier;
  // Null for the kinds None and Menu, and required for the other three, which pass it on as the
  // property's name.
  const char *prop;
  PropKind kind;
  // Read for Boolean (non-zero is true) and Int; a Float row puts 0 here and its value in the next
  // field.
  int number;
  // The default lets rows of the other kinds end at number.
  float real = 0.0f;
};

// Short names for the event value and modifier flags in the table. The flags combine with |, as in
// SHIFT | CTRL.
constexpr int PRESS = WM_EVENT_PRESS;
constexpr int SHIFT = KM_SHIFT, CTRL = KM_CTRL, ALT = KM_ALT;

/* In the order the items are added: with two items on one event the first that matches wins.
 * Items may name types of editors above this one, and "view3d.edit_mesh_extrude_move_normal" a
 * script-defined one; an item whose type is not there does nothing. Ends at the entry without an
 * identifier. */
const KeyItem mesh_items[] = {
    {"MESH_OT_loopcut_slide", R, PRESS, CTRL, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_loop_select", SELECTMOUSE, PRESS, ALT, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_loop_select", SELECTMOUSE, PRESS, SHIFT | ALT, 0, "extend", PropKind::Boolean, 1},
    {"MESH_OT_edgering_select", SELECTMOUSE, PRESS, CTRL | ALT, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_edgering_select", SELECTMOUSE, PRESS, SHIFT | CTRL | ALT, 0, "extend",
     PropKind::Boolean, 1},
    {"MESH_OT_select_shortest_path", SELECTMOUSE, PRESS, CTRL, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_select_all", A, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_select_more", NUMPAD_PLUS, PRESS, CTRL, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_select_less", NUMPAD_MINUS, PRESS, CTRL, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_select_inverse", I, PRESS, CTRL, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_select_non_manifold", M, PRESS, SHIFT | CTRL | ALT, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_select_linked", L, PRESS, CTRL, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_select_linked_pick", L, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_select_linked_pick", L, PRESS, SHIFT, 0, "deselect", PropKind::Boolean, 1},
    {"MESH_OT_faces_select_linked_flat", F, PRESS, SHIFT | CTRL | ALT, 0, "sharpness",
     PropKind::Float, 0, 135.0f},
    {"MESH_OT_select_similar", G, PRESS, SHIFT, 0, nullptr, PropKind::None, 0},
    {"VIEW3D_MT_edit_mesh_selection_mode", TAB, PRESS, CTRL, 0, nullptr, PropKind::Menu, 0},
    {"MESH_OT_hide", H, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_hide", H, PRESS, SHIFT, 0, "unselected", PropKind::Boolean, 1},
    {"MESH_OT_reveal", H, PRESS, ALT, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_normals_make_consistent", N, PRESS, CTRL, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_normals_make_consistent", N, PRESS, SHIFT | CTRL, 0, "inside", PropKind::Boolean, 1},
    {"view3d.edit_mesh_extrude_move_normal", E, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"VIEW3D_OT_edit_mesh_extrude_individual_move", E, PRESS, SHIFT, 0, nullptr, PropKind::None, 0},
    {"VIEW3D_MT_edit_mesh_extrude", E, PRESS, ALT, 0, nullptr, PropKind::Menu, 0},
    {"MESH_OT_spin", R, PRESS, ALT, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_fill", F, PRESS, ALT, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_beautify_fill", F, PRESS, SHIFT | ALT, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_quads_convert_to_tris", T, PRESS, CTRL, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_tris_convert_to_quads", J, PRESS, ALT, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_edge_flip", F, PRESS, SHIFT | CTRL, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_rip_move", V, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_merge", M, PRESS, ALT, 0, nullptr, PropKind::None, 0},
    {"TRANSFORM_OT_shrink_fatten", S, PRESS, ALT, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_edge_face_add", F, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_duplicate_move", D, PRESS, SHIFT, 0, nullptr, PropKind::None, 0},
    {"INFO_MT_mesh_add", A, PRESS, SHIFT, 0, nullptr, PropKind::Menu, 0},
    {"MESH_OT_separate", P, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_split", Y, PRESS, 0, 0, nullptr, PropKind::None, 0},
    /* A click, so that a Ctrl+drag with the action button is left to other tools. */
    {"MESH_OT_dupli_extrude_cursor", ACTIONMOUSE, WM_EVENT_CLICK, CTRL, 0, nullptr,
     PropKind::None, 0},
    {"MESH_OT_delete", X, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_delete", DEL, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_delete", BACK_SPACE, PRESS, 0, 0, nullptr, PropKind::None, 0},
    {"MESH_OT_knife_cut", LEFTMOUSE, PRESS, 0, K, nullptr, PropKind::None, 0},
    {"MESH_OT_knife_cut", LEFTMOUSE, PRESS, SHIFT, K, "type", PropKind::Int, KNIFE_MIDPOINTS},
    {"OBJECT_OT_vertex_parent_set", P, PRESS, CTRL, 0, nullptr, PropKind::None, 0},
    {"VIEW3D_MT_edit_mesh_specials", W, PRESS, 0, 0, nullptr, PropKind::Menu, 0},
    {"VIEW3D_MT_edit_mesh_faces", F, PRESS, CTRL, 0, nullptr, PropKind::Menu, 0},
    {"VIEW3D_MT_edit_mesh_edges", E, PRESS, CTRL, 0, nullptr, PropKind::Menu, 0},
    {"VIEW3D_MT_edit_mesh_vertices", V, PRESS, CTRL, 0, nullptr, PropKind::Menu, 0},
    {"VIEW3D_MT_hook", H, PRESS, CTRL, 0, nullptr, PropKind::Menu, 0},
    {"VIEW3D_MT_uv_map", U, PRESS, 0, 0, nullptr, PropKind::Menu, 0},
    {"VIEW3D_MT_vertex_group", G, PRESS, CTRL, 0, nullptr, PropKind::Menu, 0},
    {nullptr, 0, 0, 0, 0, nullptr, PropKind::None, 0},
};

// Float counterpart of the boolean and int setters used for key items. It builds an ID property
// and puts it straight into the item's property group under the given name, so the item must
// already have that group.
void keymap_item_float_set(wmKeyMapItem *kmi, const char *name, float value)
{
  // Cleared first, so that no field but f carries a value into IDP_create.
  IDPropertyTemplate tmpl = {};
  tmpl.f = value;
  // The new property is handed over to the group, and nothing here frees it.
  IDP_group_replace(kmi->properties, IDP_create(IDP_FLOAT, tmpl, name));
}

} // namespace

// Fills the "Mesh" keymap of the given configuration from mesh_items, then lets the hook add to
// it. Each row becomes a menu item or an operator item with at most one preset property.
void ED_mesh_keymap_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Mesh", 0, 0);
  // The poll belongs to the map and not to single items, so it also covers the menus and the
  // operators of other editors bound here.
  km->poll = ED_poll_editmesh;
  // Stops at the first row with a null idname, so new rows go before that one; a row placed after
  // it would never be read.
  for (const KeyItem *item = mesh_items; item->idname; item++) {
    const KeyItem &it = *item;
    // Menu rows are handled apart because their idname is no operator type: passed to
    // WM_keymap_item_add, a name such as "VIEW3D_MT_hook" would be taken for an operator.
    if (it.kind == PropKind::Menu) {
      WM_keymap_item_add_menu(km, it.idname, it.type, it.value, it.modifier, it.keymodifier);
      continue;
    }
    wmKeyMapItem *kmi =
        WM_keymap_item_add(km, it.idname, it.type, it.value, it.modifier, it.keymodifier);
    // Sets the row's property on the item just added. Shift+H, for example, gives MESH_OT_hide
    // with "unselected" true, while plain H is of kind None and leaves the operator's own
    // settings.
    switch (it.kind) {
      case PropKind::Boolean: wm_keymap_item_boolean_set(kmi, it.prop, it.number != 0); break;
      case PropKind::Int: wm_keymap_item_int_set(kmi, it.prop, it.number); break;
      // Takes real, not number: the "sharpness" row has 0 in number and 135.0 in real.
      case PropKind::Float: keymap_item_float_set(kmi, it.prop, it.real); break;
      case PropKind::None:
      // Menu rows have already left through the continue above. The case is listed so that the
      // switch names every kind, and a new kind needs its own case here.
      case PropKind::Menu: break;
    }
  }
  // The slot is optional; while it is null the map holds just the table's items. Calling it after
  // the loop puts its items behind those of the table, which therefore win when both match one
  // event.
  if (ED_mesh_keymap_hooks.proportional_editing_items) {
    ED_mesh_keymap_hooks.proportional_editing_items(keyconf, km, 2);
  }
}
