/* The NLA editor's operator types and its three keymaps. */
#include "ED_nla.h"
#include "nla_intern.h"

#include "ED_transform.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "space_types.h"

#include <initializer_list>

namespace
{

// Registers the editor's operators and binds keys to them in three keymaps: one generic, one for
// the channel list and one for the strip area. Keymap items refer to operators by idname string,
// so a key works only if the same name is registered by the operator list at the end. Small
// helpers add a plain press item or one that also presets a property, letting one operator serve
// several key combinations.
void item(wmKeyMap *km, const char *idname, int type, int modifier = 0)
{
  WM_keymap_item_add(km, idname, type, WM_EVENT_PRESS, modifier, 0);
}

// Presets the named boolean to true on the new item. The property has to exist on the operator
// under exactly this name, as "extend" does on the click operators.
void item_bool(wmKeyMap *km, const char *idname, int type, int modifier, const char *prop)
{
  wm_keymap_item_boolean_set(WM_keymap_item_add(km, idname, type, WM_EVENT_PRESS, modifier, 0),
                             prop, true);
}

/* The three delete keys. */
void delete_items(wmKeyMap *km, const char *idname)
{
  for (int type : {int(X), int(DEL), int(BACK_SPACE)}) {
    item(km, idname, type);
  }
}

void channels_keymap(wmKeyConfig *keyconf)
{
  // The name and space id form the lookup key. The channel region's set-up asks for the same pair,
  // so a rename must be made in both places.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "NLA Channels", SPACE_NLA, 0);
  item(km, "NLA_OT_channels_click", LEFTMOUSE);
  // Shift runs the same operator as the plain click; only the preset property makes it extend the
  // selection instead of replacing it.
  item_bool(km, "NLA_OT_channels_click", LEFTMOUSE, KM_SHIFT, "extend");
  item(km, "NLA_OT_tracks_add", A, KM_SHIFT);
  item_bool(km, "NLA_OT_tracks_add", A, KM_CTRL | KM_SHIFT, "above_selected");
  delete_items(km, "NLA_OT_delete_tracks");
  item(km, "ANIM_OT_channels_select_border", B);
  item(km, "ANIM_OT_channels_select_all_toggle", A);
  item_bool(km, "ANIM_OT_channels_select_all_toggle", I, KM_CTRL, "invert");
  item(km, "ANIM_OT_channels_setting_toggle", W, KM_SHIFT);
  item(km, "ANIM_OT_channels_setting_enable", W, KM_CTRL | KM_SHIFT);
  item(km, "ANIM_OT_channels_setting_disable", W, KM_ALT);
  item(km, "ANIM_OT_channels_editable_toggle", TAB);
  item(km, "ANIM_OT_channels_expand", NUMPAD_PLUS);
  item_bool(km, "ANIM_OT_channels_expand", NUMPAD_PLUS, KM_CTRL, "all");
  item(km, "ANIM_OT_channels_collapse", NUMPAD_MINUS);
  item_bool(km, "ANIM_OT_channels_collapse", NUMPAD_MINUS, KM_CTRL, "all");
}

void editor_keymap(wmKeyConfig *keyconf)
{
  // The main region's set-up fetches this keymap by the same name and space id.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "NLA Editor", SPACE_NLA, 0);
  item(km, "NLA_OT_click_select", SELECTMOUSE);
  item_bool(km, "NLA_OT_click_select", SELECTMOUSE, KM_SHIFT, "extend");
  // The -1 is only a nonzero marker for choosing a side by mouse position. The click operator
  // tests for nonzero, then overwrites it with 1 or 2 by comparing the clicked frame with the
  // current one.
  wm_keymap_item_int_set(
      WM_keymap_item_add(km, "NLA_OT_click_select", SELECTMOUSE, WM_EVENT_PRESS, KM_CTRL, 0),
      "left_right", -1);
  item(km, "NLA_OT_select_all_toggle", A);
  item_bool(km, "NLA_OT_select_all_toggle", I, KM_CTRL, "invert");
  item(km, "NLA_OT_select_border", B);
  item_bool(km, "NLA_OT_select_border", B, KM_ALT, "axis_range");
  /* one key for both: the polls decide which runs */
  item(km, "NLA_OT_tweakmode_enter", TAB);
  item(km, "NLA_OT_tweakmode_exit", TAB);
  item(km, "NLA_OT_actionclip_add", A, KM_SHIFT);
  item(km, "NLA_OT_transition_add", T, KM_SHIFT);
  item(km, "NLA_OT_meta_add", G, KM_SHIFT);
  item(km, "NLA_OT_meta_remove", G, KM_ALT);
  item(km, "NLA_OT_duplicate", D, KM_SHIFT);
  delete_items(km, "NLA_OT_delete");
  item(km, "NLA_OT_split", Y);
  item(km, "NLA_OT_mute_toggle", H);
  item(km, "NLA_OT_move_up", PAGE_UP);
  item(km, "NLA_OT_move_down", PAGE_DOWN);
  item(km, "NLA_OT_apply_scale", A, KM_CTRL);
  item(km, "NLA_OT_clear_scale", S, KM_ALT);
  item(km, "NLA_OT_snap", S, KM_SHIFT);
  item(km, "NLA_OT_fmodifier_add", M, KM_CTRL | KM_SHIFT);
  // Transform keys come from the transform system and share this keymap with the items above, so a
  // new binding here can compete with them.
  ED_transform_keymap_items_for_space(keyconf, km, SPACE_NLA);
}

} // namespace

void nla_operatortypes(void)
{
  // One list drives all registration: a new operator must be added here as well as to a keymap.
  // Some entries, such as the modifier copy and paste operators, are registered without a key in
  // these keymaps.
  for (void (*define)(wmOperatorType *) :
       {NLA_OT_properties, NLA_OT_channels_click, NLA_OT_tracks_add, NLA_OT_delete_tracks,
        NLA_OT_click_select, NLA_OT_select_border, NLA_OT_select_all_toggle,
        NLA_OT_tweakmode_enter, NLA_OT_tweakmode_exit, NLA_OT_actionclip_add,
        NLA_OT_transition_add, NLA_OT_meta_add, NLA_OT_meta_remove, NLA_OT_duplicate,
        NLA_OT_delete, NLA_OT_split, NLA_OT_mute_toggle, NLA_OT_move_up, NLA_OT_move_down,
        NLA_OT_action_sync_length, NLA_OT_apply_scale, NLA_OT_clear_scale, NLA_OT_snap,
        NLA_OT_fmodifier_add, NLA_OT_fmodifier_copy, NLA_OT_fmodifier_paste}) {
    WM_operatortype_register(define);
  }
}

void nla_keymap(wmKeyConfig *keyconf)
{
  // The main, channel and side-panel regions all attach this generic keymap, so N toggles the side
  // panel from any of the three.
  item(WM_keymap_ensure(keyconf, "NLA Generic", SPACE_NLA, 0), "NLA_OT_properties", N);
  channels_keymap(keyconf);
  editor_keymap(keyconf);
}
