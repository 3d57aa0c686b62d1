/* The 3D view's operator types and its keymaps: "3D View Generic" and "3D View", the transform
 * keys and the modal keymaps of fly mode and the navigation operators. */

#include "ED_view3d.h"
#include "HOOK_registry.h"
#include "ED_view3d_select.h"
#include "view3d_intern.h"
#include "view3d_select_area.h"
#include "view3d_snap.h"
#include "view3d_border_cursor.h"
#include "view3d_fly.h"
#include "view3d_game_start.h"
#include "view3d_buttons.h"
#include "view3d_header.h"

#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "space_types.h"
#include "windowmanager_types.h"

// Registers the operators of the 3D view and fills the key configuration that triggers them,
// through two entry points that do not call each other. Bindings are mostly rows of constant
// tables, which a small helper turns into keymap items and operator settings. Rows name their
// operator by string, so a table and the registered types have to agree on spelling without help
// from the compiler. Table order matters: rows are added from top to bottom, and the layer keys
// and the snap menu are slotted in between tables.
void view3d_operatortypes_register(void)
{
  /* The tool shelf's "Add Tool" search lists the operators in this order. */
  void (*const defines[])(wmOperatorType *) = {
      VIEW3D_OT_rotate,
      VIEW3D_OT_move,
      VIEW3D_OT_zoom,
      VIEW3D_OT_view_all,
      VIEW3D_OT_viewnumpad,
      VIEW3D_OT_view_orbit,
      VIEW3D_OT_view_pan,
      VIEW3D_OT_view_persportho,
      VIEW3D_OT_add_background_image,
      VIEW3D_OT_remove_background_image,
      VIEW3D_OT_view_selected,
      VIEW3D_OT_view_center_cursor,
      VIEW3D_OT_select,
      VIEW3D_OT_select_border,
      VIEW3D_OT_clip_border,
      VIEW3D_OT_select_circle,
      VIEW3D_OT_smoothview,
      VIEW3D_OT_render_border,
      VIEW3D_OT_zoom_border,
      VIEW3D_OT_manipulator,
      VIEW3D_OT_enable_manipulator,
      VIEW3D_OT_cursor3d,
      VIEW3D_OT_select_lasso,
      VIEW3D_OT_camera_to_view,
      VIEW3D_OT_object_as_camera,
      VIEW3D_OT_localview,
      VIEW3D_OT_game_start,
      VIEW3D_OT_fly,
      VIEW3D_OT_layers,
      VIEW3D_OT_properties,
      VIEW3D_OT_toolshelf,
  };
  // Each entry is a function pointer that is passed on, not called here. A new operator needs its
  // function in the array above, and its position there sets its place in the search list.
  for (auto define : defines) {
    WM_operatortype_register(define);
  }
  // The snap operators come from their own module, so they are registered after the whole array
  // and are not part of its order.
  view3d_snap_operatortypes();
}

namespace
{

// ANY is an event value and stands in the value column; the modifier column uses KM_ANY for its
// own wildcard. The two columns are both plain ints, so a mix-up would compile.
constexpr int PRESS = WM_EVENT_PRESS, ANY = WM_EVENT_ANY, NOTHING = WM_EVENT_NOTHING;
// Modifiers are combined with a bitwise or, as in SHIFT | CTRL; 0 in that column means none is
// given.
constexpr int SHIFT = KM_SHIFT, CTRL = KM_CTRL, ALT = KM_ALT;

/* A setting of an item: an integer (booleans and enum values) or, with text, a string. */
struct ItemSetting {
  // A null name ends the list of settings, so used slots must come first, with no gap between
  // them.
  const char *name = nullptr;
  // Ignored when text is set, which is why string rows carry a 0 here, as in {"path", 0, SHADING}.
  int value = 0;
  // Non-null selects the string setter; null selects the integer one, even when value is 0, so
  // {"center", 0} is still written explicitly.
  const char *text = nullptr;
};

struct KeyItem {
  // The order of the members is the order of the columns in the tables below, which use positional
  // initializers.
  const char *idname;
  int type, value, modifier;
  // Ensured rows must precede plain rows for the same operator. Rotate is ensured on MIDDLEMOUSE
  // and then added for TRACKPADPAN; the other way round, the operator would already be bound and
  // the mouse binding would be skipped.
  bool ensure; /* only when the keymap binds nothing to the operator yet */
  // Slots left out of a row get the null default name. A row may fill all three, as select does
  // with Shift, Ctrl and Alt together, and then the array's end stops the reading instead of a
  // null name.
  ItemSetting settings[3];
};

/* Enum values of the view operators' "type". */
enum {
  // These numbers are stored as they are in the "type" setting, so they must match the values the
  // operators define. They have meaning only together with an operator: 1 is FRONT for viewnumpad
  // but ORBITLEFT for view_orbit.
  FRONT = 1,
  BACK = 2,
  LEFT = 3,
  RIGHT = 4,
  TOP = 5,
  BOTTOM = 6,
  // The view values skip 7, so this one cannot be left to automatic numbering.
  CAMERA = 8,
  // Orbit values start again at 1, while the pan values carry on from 5, so orbit and pan do not
  // overlap.
  ORBITLEFT = 1,
  ORBITRIGHT = 2,
  ORBITDOWN = 3,
  ORBITUP = 4,
  PANLEFT = 5,
  PANRIGHT = 6,
  PANDOWN = 7,
  PANUP = 8,
};

// Shorthands for the data paths in the context rows, undefined again after the last table. The
// pivot_point_align row spells out its path because it is a different property.
#define SHADING "space_data.viewport_shading"
#define PIVOT "space_data.pivot_point"

// The numpad rows follow a pattern: 1, 3 and 7 give a view, Ctrl gives the opposite one, and Shift
// adds align_active to either. NUMPAD_1 is thus FRONT, with Ctrl BACK, and with Shift and Ctrl
// BACK aligned to the active element. The wheel pans sideways with Ctrl and vertically with Shift;
// adding Alt to either turns the pan into an orbit.
const KeyItem view3d_items[] = {
    {"VIEW3D_OT_manipulator", LEFTMOUSE, PRESS, KM_ANY, true, {{"release_confirm", 1}}},
    {"VIEW3D_OT_cursor3d", ACTIONMOUSE, PRESS, 0, true, {}},
    {"VIEW3D_OT_rotate", MIDDLEMOUSE, PRESS, 0, true, {}},
    {"VIEW3D_OT_move", MIDDLEMOUSE, PRESS, SHIFT, true, {}},
    {"VIEW3D_OT_zoom", MIDDLEMOUSE, PRESS, CTRL, true, {}},
    {"VIEW3D_OT_view_selected", NUMPAD_PERIOD, PRESS, 0, true, {}},
    {"VIEW3D_OT_view_center_cursor", NUMPAD_PERIOD, PRESS, CTRL, true, {}},
    {"VIEW3D_OT_fly", F, PRESS, SHIFT, true, {}},
    {"VIEW3D_OT_smoothview", TIMER1, ANY, KM_ANY, true, {}},
    {"VIEW3D_OT_rotate", TRACKPADPAN, NOTHING, ALT, false, {}},
    {"VIEW3D_OT_rotate", MOUSEROTATE, NOTHING, 0, false, {}},
    {"VIEW3D_OT_move", TRACKPADPAN, NOTHING, 0, false, {}},
    {"VIEW3D_OT_zoom", TRACKPADZOOM, NOTHING, 0, false, {}},
    {"VIEW3D_OT_zoom", NUMPAD_PLUS, PRESS, 0, false, {{"delta", 1}}},
    {"VIEW3D_OT_zoom", NUMPAD_MINUS, PRESS, 0, false, {{"delta", -1}}},
    {"VIEW3D_OT_zoom", EQUAL, PRESS, CTRL, false, {{"delta", 1}}},
    {"VIEW3D_OT_zoom", MINUS, PRESS, CTRL, false, {{"delta", -1}}},
    {"VIEW3D_OT_zoom", WHEELINMOUSE, PRESS, 0, false, {{"delta", 1}}},
    {"VIEW3D_OT_zoom", WHEELOUTMOUSE, PRESS, 0, false, {{"delta", -1}}},
    {"VIEW3D_OT_view_all", HOME, PRESS, 0, false, {{"center", 0}}},
    {"VIEW3D_OT_view_all", C, PRESS, SHIFT, false, {{"center", 1}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_0, PRESS, 0, false, {{"type", CAMERA}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_1, PRESS, 0, false, {{"type", FRONT}}},
    {"VIEW3D_OT_view_orbit", NUMPAD_2, PRESS, 0, false, {{"type", ORBITDOWN}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_3, PRESS, 0, false, {{"type", RIGHT}}},
    {"VIEW3D_OT_view_orbit", NUMPAD_4, PRESS, 0, false, {{"type", ORBITLEFT}}},
    {"VIEW3D_OT_view_persportho", NUMPAD_5, PRESS, 0, false, {}},
    {"VIEW3D_OT_view_orbit", NUMPAD_6, PRESS, 0, false, {{"type", ORBITRIGHT}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_7, PRESS, 0, false, {{"type", TOP}}},
    {"VIEW3D_OT_view_orbit", NUMPAD_8, PRESS, 0, false, {{"type", ORBITUP}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_1, PRESS, CTRL, false, {{"type", BACK}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_3, PRESS, CTRL, false, {{"type", LEFT}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_7, PRESS, CTRL, false, {{"type", BOTTOM}}},
    {"VIEW3D_OT_view_pan", NUMPAD_2, PRESS, CTRL, false, {{"type", PANDOWN}}},
    {"VIEW3D_OT_view_pan", NUMPAD_4, PRESS, CTRL, false, {{"type", PANLEFT}}},
    {"VIEW3D_OT_view_pan", NUMPAD_6, PRESS, CTRL, false, {{"type", PANRIGHT}}},
    {"VIEW3D_OT_view_pan", NUMPAD_8, PRESS, CTRL, false, {{"type", PANUP}}},
    {"VIEW3D_OT_view_pan", WHEELUPMOUSE, PRESS, CTRL, false, {{"type", PANRIGHT}}},
    {"VIEW3D_OT_view_pan", WHEELDOWNMOUSE, PRESS, CTRL, false, {{"type", PANLEFT}}},
    {"VIEW3D_OT_view_pan", WHEELUPMOUSE, PRESS, SHIFT, false, {{"type", PANUP}}},
    {"VIEW3D_OT_view_pan", WHEELDOWNMOUSE, PRESS, SHIFT, false, {{"type", PANDOWN}}},
    {"VIEW3D_OT_view_orbit", WHEELUPMOUSE, PRESS, CTRL | ALT, false, {{"type", ORBITLEFT}}},
    {"VIEW3D_OT_view_orbit", WHEELDOWNMOUSE, PRESS, CTRL | ALT, false, {{"type", ORBITRIGHT}}},
    {"VIEW3D_OT_view_orbit", WHEELUPMOUSE, PRESS, SHIFT | ALT, false, {{"type", ORBITUP}}},
    {"VIEW3D_OT_view_orbit", WHEELDOWNMOUSE, PRESS, SHIFT | ALT, false, {{"type", ORBITDOWN}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_1, PRESS, SHIFT, false, {{"type", FRONT}, {"align_active", 1}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_3, PRESS, SHIFT, false, {{"type", RIGHT}, {"align_active", 1}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_7, PRESS, SHIFT, false, {{"type", TOP}, {"align_active", 1}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_1, PRESS, SHIFT | CTRL, false,
     {{"type", BACK}, {"align_active", 1}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_3, PRESS, SHIFT | CTRL, false,
     {{"type", LEFT}, {"align_active", 1}}},
    {"VIEW3D_OT_viewnumpad", NUMPAD_7, PRESS, SHIFT | CTRL, false,
     {{"type", BOTTOM}, {"align_active", 1}}},
    {"VIEW3D_OT_localview", NUMPAD_SLASH, PRESS, 0, false, {}},
    {"VIEW3D_OT_layers", ACCENT_GRAVE, PRESS, 0, false, {{"nr", 0}}},
};

/* After the layer keys. */
const KeyItem view3d_items_tail[] = {
    {"WM_OT_context_toggle_enum", Z, PRESS, 0, false,
     {{"path", 0, SHADING}, {"value_1", 0, "SOLID"}, {"value_2", 0, "WIREFRAME"}}},
    {"WM_OT_context_toggle_enum", Z, PRESS, ALT, false,
     {{"path", 0, SHADING}, {"value_1", 0, "TEXTURED"}, {"value_2", 0, "SOLID"}}},
    {"VIEW3D_OT_select", SELECTMOUSE, PRESS, 0, false, {}},
    {"VIEW3D_OT_select", SELECTMOUSE, PRESS, SHIFT, false, {{"extend", 1}}},
    {"VIEW3D_OT_select", SELECTMOUSE, PRESS, CTRL, false, {{"center", 1}}},
    {"VIEW3D_OT_select", SELECTMOUSE, PRESS, ALT, false, {{"enumerate", 1}}},
    {"VIEW3D_OT_select", SELECTMOUSE, PRESS, SHIFT | CTRL, false, {{"center", 1}, {"extend", 1}}},
    {"VIEW3D_OT_select", SELECTMOUSE, PRESS, CTRL | ALT, false,
     {{"center", 1}, {"enumerate", 1}}},
    {"VIEW3D_OT_select", SELECTMOUSE, PRESS, SHIFT | ALT, false,
     {{"extend", 1}, {"enumerate", 1}}},
    {"VIEW3D_OT_select", SELECTMOUSE, PRESS, SHIFT | CTRL | ALT, false,
     {{"center", 1}, {"extend", 1}, {"enumerate", 1}}},
    {"VIEW3D_OT_select_border", B, PRESS, 0, false, {}},
    {"VIEW3D_OT_select_lasso", EVT_TWEAK_A, ANY, CTRL, false, {}},
    {"VIEW3D_OT_select_lasso", EVT_TWEAK_A, ANY, SHIFT | CTRL, false, {{"deselect", 1}}},
    {"VIEW3D_OT_select_circle", C, PRESS, 0, false, {}},
    {"VIEW3D_OT_clip_border", B, PRESS, ALT, false, {}},
    {"VIEW3D_OT_zoom_border", B, PRESS, SHIFT, false, {}},
    {"VIEW3D_OT_render_border", B, PRESS, SHIFT, false, {}},
    {"VIEW3D_OT_camera_to_view", NUMPAD_0, PRESS, CTRL | ALT, false, {}},
    {"VIEW3D_OT_object_as_camera", NUMPAD_0, PRESS, CTRL, false, {}},
};

/* After the snap menu. */
const KeyItem view3d_items_pivot[] = {
    {"WM_OT_context_set_enum", COMMA, PRESS, 0, false,
     {{"path", 0, PIVOT}, {"value", 0, "BOUNDING_BOX_CENTER"}}},
    {"WM_OT_context_set_enum", COMMA, PRESS, CTRL, false,
     {{"path", 0, PIVOT}, {"value", 0, "MEDIAN_POINT"}}},
    {"WM_OT_context_toggle", COMMA, PRESS, ALT, false,
     {{"path", 0, "space_data.pivot_point_align"}}},
    {"WM_OT_context_toggle", SPACE, PRESS, CTRL, false, {{"path", 0, "space_data.manipulator"}}},
    {"WM_OT_context_set_enum", PERIOD, PRESS, 0, false, {{"path", 0, PIVOT}, {"value", 0, "CURSOR"}}},
    {"WM_OT_context_set_enum", PERIOD, PRESS, CTRL, false,
     {{"path", 0, PIVOT}, {"value", 0, "INDIVIDUAL_ORIGINS"}}},
    {"WM_OT_context_set_enum", PERIOD, PRESS, ALT, false,
     {{"path", 0, PIVOT}, {"value", 0, "ACTIVE_ELEMENT"}}},
};

#undef SHADING
#undef PIVOT

// Adds rows in array order; a count of 0 adds nothing.
void items_add(wmKeyMap *km, const KeyItem *items, int count)
{
  for (int i = 0; i < count; i++) {
    const KeyItem &it = items[i];
    // Both calls return the item that receives the settings below, so those of an ensured row are
    // applied to whatever item the ensure call hands back.
    wmKeyMapItem *kmi = it.ensure
                            ? WM_keymap_item_ensure(km, it.idname, it.type, it.value, it.modifier, 0)
                            : WM_keymap_item_add(km, it.idname, it.type, it.value, it.modifier, 0);
    for (const ItemSetting &s : it.settings) {
      if (!s.name) {
        break;
      }
      if (s.text) {
        wm_keymap_item_string_set(kmi, s.name, s.text);
      }
      else {
        wm_keymap_item_int_set(kmi, s.name, s.value);
      }
    }
  }
}

// Takes the row count from the array type, so a table can grow without a number to update. It
// works only on real arrays, as a pointer carries no length.
template <int N> void items_add(wmKeyMap *km, const KeyItem (&items)[N])
{
  items_add(km, items, N);
}

} // namespace

// Fills the maps in a fixed sequence; km is reused, so each add goes to the map fetched last.
void view3d_keymap_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "3D View Generic", SPACE_VIEW3D, 0);
  WM_keymap_item_add(km, "VIEW3D_OT_properties", N, PRESS, 0, 0);
  WM_keymap_item_add(km, "VIEW3D_OT_toolshelf", T, PRESS, 0, 0);

  km = WM_keymap_ensure(keyconf, "3D View", SPACE_VIEW3D, 0);
  items_add(km, view3d_items);
  // Layer numbers start at 1 here because the ACCENT_GRAVE row already uses nr 0.
  for (int nr = 1; nr <= 10; nr++) {
    // Layer 1 gives ONE + 0 and layer 9 gives ONE + 8, which relies on consecutive key codes for
    // the digits 1 to 9. Layer 10 takes the 0 key, which has to be named separately.
    const int type = nr == 10 ? ZERO : ONE + nr - 1;
    // KM_ANY lets one item per digit serve every modifier combination, so held modifiers do not
    // need rows of their own.
    wmKeyMapItem *kmi = WM_keymap_item_add(km, "VIEW3D_OT_layers", type, PRESS, KM_ANY, 0);
    wm_keymap_item_int_set(kmi, "nr", nr);
  }
  items_add(km, view3d_items_tail);
  WM_keymap_item_add_menu(km, "VIEW3D_MT_snap", S, PRESS, SHIFT, 0);
  items_add(km, view3d_items_pivot);

  // The hook is optional: when null, no transform keys are added here. It receives the "3D View"
  // map, so it has to run while km still points there, and its items follow the view's own.
  if (ED_view3d_hooks.transform_keymap) {
    ED_view3d_hooks.transform_keymap(keyconf, km, SPACE_VIEW3D);
  }
  // The modal maps need only the key configuration, so they do not depend on km.
  view3d_fly_modal_keymap(keyconf);
  view3d_rotate_keymap_define(keyconf);
  view3d_move_keymap_define(keyconf);
  view3d_zoom_keymap_define(keyconf);
}
