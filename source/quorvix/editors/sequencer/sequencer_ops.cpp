/* The sequencer editor's operator types in their registration order, and its keymaps. */
#include "ED_sequencer.h"
#include "sequencer_intern.h"

#include "ED_transform.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "space_types.h"

#include <initializer_list>

namespace
{

// Binds one operator to a key press with an exact modifier mask; a modifier of 0 means the bare
// key. The new item is returned so that the caller can set properties on it, as the cut and swap
// lines below do by nesting this call.
wmKeyMapItem *item(wmKeyMap *km, const char *idname, int type, int modifier = 0)
{
  return WM_keymap_item_add(km, idname, type, WM_EVENT_PRESS, modifier, 0);
}

// Same binding as item(), with each named boolean property switched on. Properties left out of the
// list keep the default of their operator type, which is why one operator can sit on several
// modifier combinations and behave differently on each.
void item_bool(wmKeyMap *km, const char *idname, int type, int modifier,
               std::initializer_list<const char *> props)
{
  wmKeyMapItem *kmi = item(km, idname, type, modifier);
  for (const char *prop : props) {
    wm_keymap_item_boolean_set(kmi, prop, true);
  }
}

} // namespace

void seqed_operatortypes_register(void)
{
  // The explicit function pointer type makes the braced list a single-typed sequence to loop over.
  // A new operator needs its define function here as well as its key below, because the keymap
  // refers to it by name alone.
  for (void (*define)(wmOperatorType *) : {
           SEQUENCER_OT_cut,
           SEQUENCER_OT_mute,
           SEQUENCER_OT_unmute,
           SEQUENCER_OT_lock,
           SEQUENCER_OT_unlock,
           SEQUENCER_OT_reload,
           SEQUENCER_OT_refresh_all,
           SEQUENCER_OT_duplicate,
           SEQUENCER_OT_delete,
           SEQUENCER_OT_images_separate,
           SEQUENCER_OT_meta_toggle,
           SEQUENCER_OT_meta_make,
           SEQUENCER_OT_meta_separate,
           SEQUENCER_OT_snap,
           SEQUENCER_OT_next_edit,
           SEQUENCER_OT_previous_edit,
           SEQUENCER_OT_swap,
           SEQUENCER_OT_rendersize,
           SEQUENCER_OT_view_all,
           SEQUENCER_OT_view_selected,
           SEQUENCER_OT_view_all_preview,
           SEQUENCER_OT_view_toggle,
           SEQUENCER_OT_select_all_toggle,
           SEQUENCER_OT_select_inverse,
           SEQUENCER_OT_select,
           SEQUENCER_OT_select_more,
           SEQUENCER_OT_select_less,
           SEQUENCER_OT_select_linked_pick,
           SEQUENCER_OT_select_linked,
           SEQUENCER_OT_select_handles,
           SEQUENCER_OT_select_active_side,
           SEQUENCER_OT_select_border,
           SEQUENCER_OT_scene_strip_add,
           SEQUENCER_OT_movie_strip_add,
           SEQUENCER_OT_sound_strip_add,
           SEQUENCER_OT_image_strip_add,
           SEQUENCER_OT_effect_strip_add,
           SEQUENCER_OT_properties,
           SEQUENCER_OT_copy,
           SEQUENCER_OT_paste,
       }) {
    WM_operatortype_register(define);
  }
}

void seqed_keymap_define(wmKeyConfig *keyconf)
{
  // Operators are bound by their idname strings, which the compiler can't check: a string here
  // must match the idname set by the operator's define function exactly.
  wmKeyMap *common = WM_keymap_ensure(keyconf, "SequencerCommon", SPACE_SEQ, 0);
  item(common, "SEQUENCER_OT_view_toggle", TAB, KM_CTRL);

  wmKeyMap *km = WM_keymap_ensure(keyconf, "Sequencer", SPACE_SEQ, 0);
  item(km, "SEQUENCER_OT_properties", N);
  item(km, "SEQUENCER_OT_select_all_toggle", A);
  item(km, "SEQUENCER_OT_select_inverse", I, KM_CTRL);
  // One operator on two keys, told apart by its integer property: plain K passes type 0, Shift K
  // passes type 1.
  wm_keymap_item_int_set(item(km, "SEQUENCER_OT_cut", K), "type", 0);
  wm_keymap_item_int_set(item(km, "SEQUENCER_OT_cut", K, KM_SHIFT), "type", 1);
  item(km, "SEQUENCER_OT_mute", H);
  // Shift turns the same operator on the strips that are not selected, through the property rather
  // than through a second operator.
  item_bool(km, "SEQUENCER_OT_mute", H, KM_SHIFT, {"unselected"});
  item(km, "SEQUENCER_OT_unmute", H, KM_ALT);
  item_bool(km, "SEQUENCER_OT_unmute", H, KM_SHIFT | KM_ALT, {"unselected"});
  item(km, "SEQUENCER_OT_lock", L, KM_SHIFT);
  item(km, "SEQUENCER_OT_unlock", L, KM_SHIFT | KM_ALT);
  item(km, "SEQUENCER_OT_reload", R, KM_ALT);
  item(km, "SEQUENCER_OT_duplicate", D, KM_SHIFT);
  // The casts give the braced list one element type, int, whatever type the key codes are declared
  // with. Three keys then share one delete binding.
  for (int type : {int(X), int(DEL), int(BACK_SPACE)}) {
    item(km, "SEQUENCER_OT_delete", type);
  }
  item(km, "SEQUENCER_OT_copy", C, KM_CTRL);
  item(km, "SEQUENCER_OT_paste", V, KM_CTRL);
  item(km, "SEQUENCER_OT_images_separate", Y);
  item(km, "SEQUENCER_OT_meta_toggle", TAB);
  item(km, "SEQUENCER_OT_meta_make", M);
  item(km, "SEQUENCER_OT_meta_separate", M, KM_ALT);
  item(km, "SEQUENCER_OT_view_all", HOME);
  item(km, "SEQUENCER_OT_view_selected", NUMPAD_PERIOD);
  item(km, "SEQUENCER_OT_next_edit", PAGE_UP);
  item(km, "SEQUENCER_OT_previous_edit", PAGE_DOWN);
  // The two arrows bind one operator and differ only in the side constant they store.
  wm_keymap_item_int_set(item(km, "SEQUENCER_OT_swap", LEFT_ARROW, KM_ALT), "side",
                         SEQED_SIDE_LEFT);
  wm_keymap_item_int_set(item(km, "SEQUENCER_OT_swap", RIGHT_ARROW, KM_ALT), "side",
                         SEQED_SIDE_RIGHT);
  item(km, "SEQUENCER_OT_snap", S, KM_SHIFT);
  // The modifiers are turned into properties here and seqed_select_invoke reads nothing but those
  // properties, so a new click variant needs a binding rather than a modifier test in the
  // operator.
  item(km, "SEQUENCER_OT_select", SELECTMOUSE);
  item_bool(km, "SEQUENCER_OT_select", SELECTMOUSE, KM_SHIFT, {"extend"});
  item_bool(km, "SEQUENCER_OT_select", SELECTMOUSE, KM_ALT, {"linked_handle"});
  item_bool(km, "SEQUENCER_OT_select", SELECTMOUSE, KM_SHIFT | KM_ALT,
            {"extend", "linked_handle"});
  // Both properties are set on purpose. Over a strip, linked_time wins and the strips at the same
  // time are selected; over empty space there is no strip to link to, so left_right selects by
  // side of the current frame.
  item_bool(km, "SEQUENCER_OT_select", SELECTMOUSE, KM_CTRL, {"left_right", "linked_time"});
  // Without left_right, a click on empty space falls to the ordinary path, where extend keeps the
  // present selection.
  item_bool(km, "SEQUENCER_OT_select", SELECTMOUSE, KM_CTRL | KM_SHIFT,
            {"extend", "linked_time"});
  item(km, "SEQUENCER_OT_select_more", NUMPAD_PLUS, KM_CTRL);
  item(km, "SEQUENCER_OT_select_less", NUMPAD_MINUS, KM_CTRL);
  item(km, "SEQUENCER_OT_select_linked_pick", L);
  item_bool(km, "SEQUENCER_OT_select_linked_pick", L, KM_SHIFT, {"extend"});
  item(km, "SEQUENCER_OT_select_linked", L, KM_CTRL);
  item(km, "SEQUENCER_OT_select_border", B);
  WM_keymap_item_add_menu(km, "SEQUENCER_MT_add", A, WM_EVENT_PRESS, KM_SHIFT, 0);
  // The transform items go into this same map, after the sequencer's own.
  ED_transform_keymap_items_for_space(keyconf, km, SPACE_SEQ);

  // Home is bound again in a map of its own, so it runs a different operator here than in the
  // strip map; N is repeated to reach the properties from here too.
  wmKeyMap *preview = WM_keymap_ensure(keyconf, "SequencerPreview", SPACE_SEQ, 0);
  item(preview, "SEQUENCER_OT_view_all_preview", HOME);
  item(preview, "SEQUENCER_OT_properties", N);
}
