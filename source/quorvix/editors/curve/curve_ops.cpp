/* Start-up of curve, surface and text editing: the operator types in their fixed order, the
 * "Font" and "Curve" keymaps and the slots this module fills. */

#include "ED_curve.h"
#include "curve_intern.h"

#include "ED_mesh.h"
#include "ED_screen.h"
#include "ED_space_api.h"
#include "ED_view3d_select.h"
#include "HOOK_registry.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "QKE_curve.h"

#include "event_codes.h"
#include "windowmanager_types.h"

// Three tables drive this code: one of define functions, and two of key entries that keymap_fill
// turns into keymap items. ED_curve_hooks_install stores the registration and keymap functions in
// the editor slots, and whoever owns those slots calls them later. The key entries name operators
// by string, so an entry works just when its idname matches the one the define function writes.
// Each keymap also gets a poll, which ties the "Font" keys to text editing and the "Curve" keys to
// curve and surface editing.
void ED_curve_operatortypes_register(void)
{
  // A define function that is left out of this table is not registered here, even if
  // curve_intern.h declares it and a key entry names it.
  static void (*const types[])(wmOperatorType *) = {
      FONT_OT_text_insert,     FONT_OT_line_break,          FONT_OT_insert_lorem,
      FONT_OT_case_toggle,     FONT_OT_case_set,            FONT_OT_style_toggle,
      FONT_OT_style_set,       FONT_OT_text_copy,           FONT_OT_text_cut,
      FONT_OT_text_paste,      FONT_OT_file_paste,          FONT_OT_buffer_paste,
      FONT_OT_move,            FONT_OT_move_select,         FONT_OT_delete,
      FONT_OT_change_character, FONT_OT_change_spacing,     FONT_OT_open,
      FONT_OT_unlink,          CURVE_OT_hide,               CURVE_OT_reveal,
      CURVE_OT_separate,       CURVE_OT_duplicate,          CURVE_OT_delete,
      CURVE_OT_spline_type_set, CURVE_OT_radius_set,        CURVE_OT_spline_weight_set,
      CURVE_OT_handle_type_set, CURVE_OT_shade_smooth,      CURVE_OT_shade_flat,
      CURVE_OT_tilt_clear,     CURVE_OT_smooth,             CURVE_OT_smooth_radius,
      CURVE_OT_de_select_first, CURVE_OT_de_select_last,    CURVE_OT_select_all,
      CURVE_OT_select_inverse, CURVE_OT_select_linked,      CURVE_OT_select_row,
      CURVE_OT_select_next,    CURVE_OT_select_previous,    CURVE_OT_select_more,
      CURVE_OT_select_less,    CURVE_OT_select_random,      CURVE_OT_select_nth,
      CURVE_OT_switch_direction, CURVE_OT_subdivide,        CURVE_OT_make_segment,
      CURVE_OT_spin,           CURVE_OT_vertex_add,         CURVE_OT_extrude,
      CURVE_OT_cyclic_toggle,
  };
  for (auto define : types) {
    WM_operatortype_register(define);
  }
}

namespace
{

// Tells keymap_fill how to finish an entry: Plain sets no property, Menu makes a menu item from
// idname, and Int and Bool both store number in the property named by prop.
enum class Kind { Plain, Menu, Int, Bool };

// One key binding. prop may be null just for Plain and Menu entries, because for the other kinds
// it is passed on as the property name. number is ignored when kind is Plain or Menu.
struct KeyItem {
  const char *idname;
  int type, value, modifier;
  Kind kind;
  const char *prop;
  int number;
};

constexpr int SHIFT = KM_SHIFT, CTRL = KM_CTRL, ALT = KM_ALT, OS = KM_OSKEY;
constexpr int PRESS = WM_EVENT_PRESS, CLICK = WM_EVENT_CLICK, ANY = WM_EVENT_ANY;
/* The item type that matches any typed character. */
constexpr int TEXT_INPUT = -2;

// Move and move_select use the same "type" numbers for the same keys, with SHIFT added for the
// selecting variant, so a change to one group needs the same change in the other. Copy, cut and
// paste are listed twice, once for CTRL and once for the OS key. The last entry takes typed
// characters with any event value and any modifier.
const KeyItem font_items[] = {
    {"FONT_OT_style_toggle", B, PRESS, CTRL, Kind::Int, "style", 1},
    {"FONT_OT_style_toggle", I, PRESS, CTRL, Kind::Int, "style", 2},
    {"FONT_OT_style_toggle", U, PRESS, CTRL, Kind::Int, "style", 4},
    {"FONT_OT_delete", DEL, PRESS, 0, Kind::Int, "type", 4},
    {"FONT_OT_delete", BACK_SPACE, PRESS, 0, Kind::Int, "type", 5},
    {"FONT_OT_delete", BACK_SPACE, PRESS, CTRL, Kind::Int, "type", 0},
    {"FONT_OT_move", HOME, PRESS, 0, Kind::Int, "type", 0},
    {"FONT_OT_move", END, PRESS, 0, Kind::Int, "type", 1},
    {"FONT_OT_move", LEFT_ARROW, PRESS, 0, Kind::Int, "type", 2},
    {"FONT_OT_move", RIGHT_ARROW, PRESS, 0, Kind::Int, "type", 3},
    {"FONT_OT_move", LEFT_ARROW, PRESS, CTRL, Kind::Int, "type", 4},
    {"FONT_OT_move", RIGHT_ARROW, PRESS, CTRL, Kind::Int, "type", 5},
    {"FONT_OT_move", UP_ARROW, PRESS, 0, Kind::Int, "type", 6},
    {"FONT_OT_move", DOWN_ARROW, PRESS, 0, Kind::Int, "type", 7},
    {"FONT_OT_move", PAGE_UP, PRESS, 0, Kind::Int, "type", 8},
    {"FONT_OT_move", PAGE_DOWN, PRESS, 0, Kind::Int, "type", 9},
    {"FONT_OT_move_select", HOME, PRESS, SHIFT, Kind::Int, "type", 0},
    {"FONT_OT_move_select", END, PRESS, SHIFT, Kind::Int, "type", 1},
    {"FONT_OT_move_select", LEFT_ARROW, PRESS, SHIFT, Kind::Int, "type", 2},
    {"FONT_OT_move_select", RIGHT_ARROW, PRESS, SHIFT, Kind::Int, "type", 3},
    {"FONT_OT_move_select", LEFT_ARROW, PRESS, SHIFT | CTRL, Kind::Int, "type", 4},
    {"FONT_OT_move_select", RIGHT_ARROW, PRESS, SHIFT | CTRL, Kind::Int, "type", 5},
    {"FONT_OT_move_select", UP_ARROW, PRESS, SHIFT, Kind::Int, "type", 6},
    {"FONT_OT_move_select", DOWN_ARROW, PRESS, SHIFT, Kind::Int, "type", 7},
    {"FONT_OT_move_select", PAGE_UP, PRESS, SHIFT, Kind::Int, "type", 8},
    {"FONT_OT_move_select", PAGE_DOWN, PRESS, SHIFT, Kind::Int, "type", 9},
    {"FONT_OT_change_spacing", LEFT_ARROW, PRESS, ALT, Kind::Int, "delta", -1},
    {"FONT_OT_change_spacing", RIGHT_ARROW, PRESS, ALT, Kind::Int, "delta", 1},
    {"FONT_OT_change_character", UP_ARROW, PRESS, ALT, Kind::Int, "delta", 1},
    {"FONT_OT_change_character", DOWN_ARROW, PRESS, ALT, Kind::Int, "delta", -1},
    {"FONT_OT_text_copy", C, PRESS, CTRL, Kind::Plain, nullptr, 0},
    {"FONT_OT_text_copy", C, PRESS, OS, Kind::Plain, nullptr, 0},
    {"FONT_OT_text_cut", X, PRESS, CTRL, Kind::Plain, nullptr, 0},
    {"FONT_OT_text_cut", X, PRESS, OS, Kind::Plain, nullptr, 0},
    {"FONT_OT_text_paste", V, PRESS, CTRL, Kind::Plain, nullptr, 0},
    {"FONT_OT_text_paste", V, PRESS, OS, Kind::Plain, nullptr, 0},
    {"FONT_OT_line_break", RET, PRESS, 0, Kind::Plain, nullptr, 0},
    {"FONT_OT_text_insert", TEXT_INPUT, ANY, KM_ANY, Kind::Plain, nullptr, 0},
};

// One key often serves several operators and is told apart by its modifier. H alone, with SHIFT,
// ALT, CTRL, CTRL | ALT and SHIFT | ALT gives six different actions, so check the whole table
// before adding a binding. Some entries name object and transform operators that are not in the
// registration table above.
const KeyItem curve_items[] = {
    {"OBJECT_OT_curve_add", A, PRESS, SHIFT, Kind::Plain, nullptr, 0},
    {"CURVE_OT_vertex_add", LEFTMOUSE, CLICK, CTRL, Kind::Plain, nullptr, 0},
    {"CURVE_OT_select_all", A, PRESS, 0, Kind::Plain, nullptr, 0},
    {"CURVE_OT_select_row", R, PRESS, SHIFT, Kind::Plain, nullptr, 0},
    {"CURVE_OT_select_more", NUMPAD_PLUS, PRESS, CTRL, Kind::Plain, nullptr, 0},
    {"CURVE_OT_select_less", NUMPAD_MINUS, PRESS, CTRL, Kind::Plain, nullptr, 0},
    {"CURVE_OT_select_linked", L, PRESS, 0, Kind::Plain, nullptr, 0},
    {"CURVE_OT_select_linked", L, PRESS, SHIFT, Kind::Bool, "deselect", 1},
    {"CURVE_OT_separate", P, PRESS, 0, Kind::Plain, nullptr, 0},
    {"CURVE_OT_extrude", E, PRESS, 0, Kind::Plain, nullptr, 0},
    {"CURVE_OT_duplicate", D, PRESS, SHIFT, Kind::Plain, nullptr, 0},
    {"CURVE_OT_make_segment", F, PRESS, 0, Kind::Plain, nullptr, 0},
    {"CURVE_OT_cyclic_toggle", C, PRESS, ALT, Kind::Plain, nullptr, 0},
    {"CURVE_OT_delete", X, PRESS, 0, Kind::Plain, nullptr, 0},
    {"CURVE_OT_delete", DEL, PRESS, 0, Kind::Plain, nullptr, 0},
    {"CURVE_OT_delete", BACK_SPACE, PRESS, 0, Kind::Plain, nullptr, 0},
    {"CURVE_OT_tilt_clear", T, PRESS, ALT, Kind::Plain, nullptr, 0},
    {"TRANSFORM_OT_tilt", T, PRESS, CTRL, Kind::Plain, nullptr, 0},
    {"TRANSFORM_OT_transform", S, PRESS, ALT, Kind::Int, "mode", 15},
    {"CURVE_OT_handle_type_set", H, PRESS, SHIFT, Kind::Int, "type", 1},
    {"CURVE_OT_handle_type_set", H, PRESS, 0, Kind::Int, "type", 3},
    {"CURVE_OT_handle_type_set", V, PRESS, 0, Kind::Int, "type", 2},
    {"CURVE_OT_reveal", H, PRESS, ALT, Kind::Plain, nullptr, 0},
    {"CURVE_OT_hide", H, PRESS, CTRL | ALT, Kind::Plain, nullptr, 0},
    {"CURVE_OT_hide", H, PRESS, SHIFT | ALT, Kind::Bool, "unselected", 1},
    {"OBJECT_OT_vertex_parent_set", P, PRESS, CTRL, Kind::Plain, nullptr, 0},
    {"VIEW3D_MT_edit_curve_specials", W, PRESS, 0, Kind::Menu, nullptr, 0},
    {"VIEW3D_MT_hook", H, PRESS, CTRL, Kind::Menu, nullptr, 0},
};

// Adds the entries in table order. Items are appended on each call, so the function relies on
// being run once for a given keymap.
void keymap_fill(wmKeyMap *km, const KeyItem *items, size_t count)
{
  for (size_t i = 0; i < count; i++) {
    const KeyItem &it = items[i];
    // Menu entries take another call and carry no property, so they must leave the loop body
    // before the property step.
    if (it.kind == Kind::Menu) {
      WM_keymap_item_add_menu(km, it.idname, it.type, it.value, it.modifier, 0);
      continue;
    }
    wmKeyMapItem *kmi = WM_keymap_item_add(km, it.idname, it.type, it.value, it.modifier, 0);
    // The property is set just when an item was really made. Bool goes the same way as Int, with
    // number 1 standing for true.
    if (kmi && it.kind != Kind::Plain) {
      wm_keymap_item_int_set(kmi, it.prop, it.number);
    }
  }
}

} // namespace

void ED_curve_keymaps_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Font", 0, 0);
  km->poll = ED_poll_editfont;
  // The division gives the entry count and holds because font_items is a real array; a pointer in
  // its place would give a wrong count.
  keymap_fill(km, font_items, sizeof(font_items) / sizeof(font_items[0]));
  km = WM_keymap_ensure(keyconf, "Curve", 0, 0);
  km->poll = ED_poll_editsurfcurve;
  keymap_fill(km, curve_items, sizeof(curve_items) / sizeof(curve_items[0]));
  // The slot belongs to the mesh module and may be unset, in which case the "Curve" keymap simply
  // goes without the proportional editing keys.
  if (ED_mesh_keymap_hooks.proportional_editing_items) {
    ED_mesh_keymap_hooks.proportional_editing_items(keyconf, km, 2);
  }
}

// Must run before the editor code walks its operator and keymap slots, or the two functions above
// are not reached through them. The other two slots give the curve data code a way to free text
// edit data and the 3D view a way to select by mouse.
void ED_curve_hooks_install(void)
{
  HOOK_SET(QKE_curve_data_hooks, editfont_free, ED_text_editfont_free);
  HOOK_SET(ED_view3d_select_hooks, curve_select_pick, ED_curve_mouse_select);
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_CURVE], ED_curve_operatortypes_register);
  HOOK_SET(ED_editor_hooks, keymaps[ED_KM_CURVE], ED_curve_keymaps_define);
}
