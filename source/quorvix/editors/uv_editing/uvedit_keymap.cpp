/* The "UV Editor" keymap: selection, the UV tools, unwrapping, hiding and the 2D cursor, then
 * proportional editing and the image editor's transform keys. */
#include "ED_uvedit.h"

#include "ED_object.h"
#include "ED_screen.h"
#include "ED_transform.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"

#include "event_codes.h"
#include "space_types.h"
#include "windowmanager_types.h"

namespace {

constexpr int SHIFT = KM_SHIFT, CTRL = KM_CTRL, ALT = KM_ALT;

// One row becomes one keymap item, triggered on press. A menu row is added through a different
// call and its flag is never read, so a flag there would have no effect.
struct KeyItem {
  const char *idname; /* operator, or menu when menu is set */
  int type, modifier;
  // Must name a boolean property that the operator defines, as "unselected" does for UV_OT_hide.
  const char *flag; /* boolean property switched on, or null */
  bool menu;
};

// Rows that share an operator differ in modifier and flag: H hides the selected UVs, while Shift H
// runs the same operator with "unselected" on. Each pair of key and modifiers appears once, so a
// new row should be checked against the others.
const KeyItem uv_items[] = {
    {"UV_OT_select", SELECTMOUSE, 0, nullptr, false},
    {"UV_OT_select", SELECTMOUSE, SHIFT, "extend", false},
    {"UV_OT_select_loop", SELECTMOUSE, ALT, nullptr, false},
    {"UV_OT_select_loop", SELECTMOUSE, SHIFT | ALT, "extend", false},
    {"UV_OT_select_border", B, 0, nullptr, false},
    {"UV_OT_select_border", B, SHIFT, "pinned", false},
    {"UV_OT_circle_select", C, 0, nullptr, false},
    {"UV_OT_select_linked", L, CTRL, nullptr, false},
    {"UV_OT_select_linked_pick", L, 0, nullptr, false},
    {"UV_OT_select_linked", L, SHIFT | CTRL, "extend", false},
    {"UV_OT_select_linked_pick", L, SHIFT, "extend", false},
    {"UV_OT_unlink_selection", L, ALT, nullptr, false},
    {"UV_OT_select_all", A, 0, nullptr, false},
    {"UV_OT_select_inverse", I, CTRL, nullptr, false},
    {"UV_OT_select_pinned", P, SHIFT, nullptr, false},
    {"IMAGE_MT_uvs_weldalign", W, 0, nullptr, true},
    {"UV_OT_stitch", V, 0, nullptr, false},
    {"UV_OT_pin", P, 0, nullptr, false},
    {"UV_OT_pin", P, ALT, "clear", false},
    {"UV_OT_unwrap", E, 0, nullptr, false},
    {"UV_OT_minimize_stretch", V, CTRL, nullptr, false},
    {"UV_OT_pack_islands", P, CTRL, nullptr, false},
    {"UV_OT_average_islands_scale", A, CTRL, nullptr, false},
    {"UV_OT_hide", H, 0, nullptr, false},
    {"UV_OT_hide", H, SHIFT, "unselected", false},
    {"UV_OT_reveal", H, ALT, nullptr, false},
    {"UV_OT_cursor_set", ACTIONMOUSE, 0, nullptr, false},
    {"UV_OT_tile_set", ACTIONMOUSE, SHIFT, nullptr, false},
    {"IMAGE_MT_uvs_snap", S, SHIFT, nullptr, true},
};

}  // namespace

void ED_uvedit_keymap_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "UV Editor", 0, 0);
  // The poll belongs to the keymap as a whole, so it covers the table's items as well as the
  // proportional editing and transform items added at the end.
  km->poll = ED_poll_uvedit;
  for (const KeyItem &it : uv_items) {
    if (it.menu) {
      WM_keymap_item_add_menu(km, it.idname, it.type, WM_EVENT_PRESS, it.modifier, 0);
      continue;
    }
    wmKeyMapItem *kmi = WM_keymap_item_add(km, it.idname, it.type, WM_EVENT_PRESS, it.modifier, 0);
    // Without a flag the item sets no property, leaving the operator to its defaults.
    if (it.flag) {
      wm_keymap_item_boolean_set(kmi, it.flag, true);
    }
  }
  // The shared items go into the same keymap after the table, so their keys are not listed in
  // uv_items and need checking separately before a key is reused.
  ED_keymap_proportional_editing_items(keyconf, km, 1);
  ED_transform_keymap_items_for_space(keyconf, km, SPACE_IMAGE);
}
