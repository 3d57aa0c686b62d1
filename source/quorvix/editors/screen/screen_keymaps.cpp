/* The screen's keymaps ("Screen Editing", "Header", "Screen", "Frames") and the modal keymap the
 * edge drag reads ("Standard Modal Map"). */

#include "ED_screen.h"
#include "ED_screen_area_ops.h"

#include "WM_event_types.h"
#include "WM_keymap_api.h"

#include "RNA_types.h"

#include "windowmanager_types.h"

namespace
{

// The entry with a null identifier ends the table. The KM_MODAL values are the ones that
// standard_modal_keymap binds to keys, so a new modal action needs an entry here and a key there.
const EnumPropertyItem standard_modal_items[] = {
    {KM_MODAL_CANCEL, "CANCEL", 0, "Cancel", ""},
    {KM_MODAL_APPLY, "APPLY", 0, "Apply", ""},
    {KM_MODAL_STEP10, "STEP10", 0, "Steps on", ""},
    {KM_MODAL_STEP10_OFF, "STEP10_OFF", 0, "Steps off", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int PRESS = WM_EVENT_PRESS, RELEASE = WM_EVENT_RELEASE, ANY = WM_EVENT_ANY,
              NOTHING = WM_EVENT_NOTHING;

// Works in two stages: a left press starts the action zone operator, and the EVT_ACTIONZONE events
// bound below start the operator that does the work.
void screen_editing_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Screen Editing", 0, 0);
  const int modifiers[] = {0, KM_SHIFT, KM_CTRL};
  for (int i = 0; i < 3; i++) {
    wmKeyMapItem *kmi =
        WM_keymap_item_add(km, "SCREEN_OT_actionzone", LEFTMOUSE, PRESS, modifiers[i], 0);
    // The position in the array is stored as the modifier value: 0 for a plain press, 1 for Shift,
    // 2 for Ctrl. Reordering the array would change what the operator receives.
    wm_keymap_item_int_set(kmi, "modifier", i);
  }
  WM_keymap_item_ensure(km, "SCREEN_OT_area_split", EVT_ACTIONZONE_AREA, NOTHING, 0, 0);
  WM_keymap_item_ensure(km, "SCREEN_OT_area_join", EVT_ACTIONZONE_AREA, NOTHING, 0, 0);
  // Shift and Ctrl select duplicate and swap here, matching the modifiers of the presses above.
  // Split and join are both bound to the event without a modifier, so the keymap alone does not
  // choose between them.
  WM_keymap_item_ensure(km, "SCREEN_OT_area_dupli", EVT_ACTIONZONE_AREA, NOTHING, KM_SHIFT, 0);
  WM_keymap_item_ensure(km, "SCREEN_OT_area_swap", EVT_ACTIONZONE_AREA, NOTHING, KM_CTRL, 0);
  WM_keymap_item_ensure(km, "SCREEN_OT_region_scale", EVT_ACTIONZONE_REGION, NOTHING, 0, 0);
  // Uses the same plain left press as the first action zone item, so both operators are candidates
  // for one event.
  WM_keymap_item_ensure(km, "SCREEN_OT_area_move", LEFTMOUSE, PRESS, 0, 0);
}

void header_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Header", 0, 0);
  WM_keymap_item_add(km, "SCREEN_OT_header_toolbox", RIGHTMOUSE, PRESS, 0, 0);
}

void screen_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Screen", 0, 0);
  // Any value and any modifier match, so timer steps still arrive while the user holds a key such
  // as Shift.
  WM_keymap_item_add(km, "SCREEN_OT_animation_step", TIMER0, ANY, KM_ANY, 0);
  wmKeyMapItem *kmi =
      WM_keymap_item_add(km, "SCREEN_OT_screen_set", RIGHT_ARROW, PRESS, KM_CTRL, 0);
  // The two arrow keys share one operator and differ only in the sign of delta.
  wm_keymap_item_int_set(kmi, "delta", 1);
  kmi = WM_keymap_item_add(km, "SCREEN_OT_screen_set", LEFT_ARROW, PRESS, KM_CTRL, 0);
  wm_keymap_item_int_set(kmi, "delta", -1);
  WM_keymap_item_add(km, "SCREEN_OT_screen_full_area", UP_ARROW, PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "SCREEN_OT_screen_full_area", DOWN_ARROW, PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "SCREEN_OT_screen_full_area", SPACE, PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "SCREEN_OT_screenshot", F3, PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "SCREEN_OT_screencast", F3, PRESS, KM_ALT, 0);
  WM_keymap_item_add(km, "SCREEN_OT_region_quadview", Q, PRESS, KM_CTRL | KM_ALT, 0);
  // F3 is used three times in this keymap and told apart by modifier: none for the history menu,
  // Ctrl for the screenshot, Alt for the screencast.
  WM_keymap_item_ensure(km, "SCREEN_OT_repeat_history", F3, PRESS, 0, 0);
  WM_keymap_item_add(km, "SCREEN_OT_repeat_last", R, PRESS, KM_SHIFT, 0);
  WM_keymap_item_ensure(km, "SCREEN_OT_region_flip", F5, PRESS, 0, 0);
  WM_keymap_item_ensure(km, "SCREEN_OT_redo_last", F6, PRESS, 0, 0);
  WM_keymap_item_ensure(km, "WM_OT_reload_scripts", F8, PRESS, 0, 0);

  WM_keymap_item_add(km, "FILE_OT_execute", RET, PRESS, 0, 0);
  WM_keymap_item_add(km, "FILE_OT_execute", NUMPAD_ENTER, PRESS, 0, 0);
  WM_keymap_item_add(km, "FILE_OT_cancel", ESC, PRESS, 0, 0);

  WM_keymap_item_add(km, "ED_OT_undo", Z, PRESS, KM_CTRL, 0);
  WM_keymap_item_add(km, "ED_OT_redo", Z, PRESS, KM_SHIFT | KM_CTRL, 0);

  WM_keymap_item_add(km, "RENDER_OT_render", F12, PRESS, 0, 0);
  kmi = WM_keymap_item_add(km, "RENDER_OT_render", F12, PRESS, KM_CTRL, 0);
  wm_keymap_item_boolean_set(kmi, "animation", true);
  // Plain Esc is also bound to FILE_OT_cancel above, so the key does not decide which of the two
  // operators applies.
  WM_keymap_item_add(km, "RENDER_OT_view_cancel", ESC, PRESS, 0, 0);
  WM_keymap_item_add(km, "RENDER_OT_view_show", F11, PRESS, 0, 0);
  WM_keymap_item_add(km, "RENDER_OT_play_rendered_anim", F11, PRESS, KM_CTRL, 0);

  WM_keymap_item_add(km, "SCREEN_OT_userpref_show", U, PRESS, KM_CTRL | KM_ALT, 0);
}

// Arrow keys are bound here plain or with Shift, while the "Screen" keymap takes them with Ctrl,
// so the two sets do not collide. Keep that split when adding keys.
void frames_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Frames", 0, 0);
  struct Offset {
    int type, modifier, delta;
  };
  // Each row gives key, modifier and step: Up passes 10, Left passes -1. The wheel needs Alt, and
  // turning it down steps forward.
  const Offset offsets[] = {
      {UP_ARROW, 0, 10},   {DOWN_ARROW, 0, -10},        {LEFT_ARROW, 0, -1},
      {RIGHT_ARROW, 0, 1}, {WHEELDOWNMOUSE, KM_ALT, 1}, {WHEELUPMOUSE, KM_ALT, -1},
  };
  for (const Offset &o : offsets) {
    wmKeyMapItem *kmi =
        WM_keymap_item_add(km, "SCREEN_OT_frame_offset", o.type, PRESS, o.modifier, 0);
    wm_keymap_item_int_set(kmi, "delta", o.delta);
  }
  struct Jump {
    int type;
    bool end;
  };
  const Jump jumps[] = {
      {UP_ARROW, true}, {DOWN_ARROW, false}, {RIGHT_ARROW, true}, {LEFT_ARROW, false}};
  for (const Jump &j : jumps) {
    wmKeyMapItem *kmi = WM_keymap_item_add(km, "SCREEN_OT_frame_jump", j.type, PRESS, KM_SHIFT, 0);
    wm_keymap_item_boolean_set(kmi, "end", j.end);
  }
  // Page Up sets nothing and relies on the default of "next"; Page Down turns it off explicitly.
  // Changing that default would change what Page Up does.
  WM_keymap_item_add(km, "SCREEN_OT_keyframe_jump", PAGE_UP, PRESS, KM_CTRL, 0);
  wmKeyMapItem *kmi =
      WM_keymap_item_add(km, "SCREEN_OT_keyframe_jump", PAGE_DOWN, PRESS, KM_CTRL, 0);
  wm_keymap_item_boolean_set(kmi, "next", false);

  WM_keymap_item_add(km, "SCREEN_OT_animation_play", A, PRESS, KM_ALT, 0);
  // The last argument names L as a second key that goes with K; the other items pass 0 there.
  WM_keymap_item_add(km, "SCREEN_OT_animation_play", K, PRESS, 0, L);
  kmi = WM_keymap_item_add(km, "SCREEN_OT_animation_play", A, PRESS, KM_SHIFT | KM_ALT, 0);
  wm_keymap_item_boolean_set(kmi, "reverse", true);
  WM_keymap_item_add(km, "SCREEN_OT_animation_cancel", ESC, PRESS, 0, 0);
}

void standard_modal_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_modal_keymap_find_by_name(keyconf, "Standard Modal Map");
  // The item table is handed over only when the map does not exist yet; an existing map is reused.
  if (!km) {
    km = WM_modal_keymap_ensure(keyconf, "Standard Modal Map", standard_modal_items);
  }
  WM_modal_keymap_item_add(km, ESC, PRESS, KM_ANY, 0, KM_MODAL_CANCEL);
  // Any value is accepted, so both a press and a release of the button apply. A drag can thus end
  // by letting go.
  WM_modal_keymap_item_add(km, LEFTMOUSE, ANY, KM_ANY, 0, KM_MODAL_APPLY);
  WM_modal_keymap_item_add(km, RET, PRESS, KM_ANY, 0, KM_MODAL_APPLY);
  WM_modal_keymap_item_add(km, NUMPAD_ENTER, PRESS, KM_ANY, 0, KM_MODAL_APPLY);
  // Press and release form a pair: stepping is on only while left Ctrl is held. This is why the
  // items use KM_ANY, as Enter or Esc must still match with Ctrl down.
  WM_modal_keymap_item_add(km, LEFT_CTRL, PRESS, KM_ANY, 0, KM_MODAL_STEP10);
  WM_modal_keymap_item_add(km, LEFT_CTRL, RELEASE, KM_ANY, 0, KM_MODAL_STEP10_OFF);
  // Ties the map to the edge drag by the operator's idname, so renaming that operator means
  // changing this string too.
  modalkeymap_assign(km, "SCREEN_OT_area_move");
}

} // namespace

void ED_keymap_screen(wmKeyConfig *keyconf)
{
  screen_editing_keymap(keyconf);
  header_keymap(keyconf);
  screen_keymap(keyconf);
  frames_keymap(keyconf);
  standard_modal_keymap(keyconf);
}
