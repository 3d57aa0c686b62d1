/* The modal keymaps of the gesture operators: events turned into gesture modal values. */

#include "WM_gesture_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "RNA_types.h"

namespace {

// Builds the four modal keymaps that translate key and mouse events into GESTURE_MODAL values for
// the gesture operators. Each row of gesture_keymaps ties together a keymap name, the list of
// values it may produce, its bindings and the operators that use it. wm_gesture_keymaps walks the
// rows in order, creates each keymap that the key configuration lacks, adds the shared cancel
// bindings and then its own, and assigns it to those operators whose types are registered.
const EnumPropertyItem circle_modal_items[] = {
    {GESTURE_MODAL_CANCEL, "CANCEL", 0, "Cancel", ""},
    {GESTURE_MODAL_CONFIRM, "CONFIRM", 0, "Confirm", ""},
    {GESTURE_MODAL_CIRCLE_ADD, "ADD", 0, "Add", ""},
    {GESTURE_MODAL_CIRCLE_SUB, "SUBTRACT", 0, "Subtract", ""},
    {GESTURE_MODAL_SELECT, "SELECT", 0, "Select", ""},
    {GESTURE_MODAL_DESELECT, "DESELECT", 0, "DeSelect", ""},
    {GESTURE_MODAL_NOP, "NOP", 0, "No Operation", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// A value used in a keymap's bindings also has an entry in its item list, and CANCEL stands in all
// four lists because CANCEL_BINDINGS goes into every keymap. The entry with the null identifier
// ends the list.
const EnumPropertyItem border_modal_items[] = {
    {GESTURE_MODAL_CANCEL, "CANCEL", 0, "Cancel", ""},
    {GESTURE_MODAL_SELECT, "SELECT", 0, "Select", ""},
    {GESTURE_MODAL_DESELECT, "DESELECT", 0, "DeSelect", ""},
    {GESTURE_MODAL_BEGIN, "BEGIN", 0, "Begin", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem zoom_border_modal_items[] = {
    {GESTURE_MODAL_CANCEL, "CANCEL", 0, "Cancel", ""},
    {GESTURE_MODAL_IN, "IN", 0, "In", ""},
    {GESTURE_MODAL_OUT, "OUT", 0, "Out", ""},
    {GESTURE_MODAL_BEGIN, "BEGIN", 0, "Begin", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem straight_line_modal_items[] = {
    {GESTURE_MODAL_CANCEL, "CANCEL", 0, "Cancel", ""},
    {GESTURE_MODAL_SELECT, "SELECT", 0, "Select", ""},
    {GESTURE_MODAL_BEGIN, "BEGIN", 0, "Begin", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// val and value are easily confused: val is the event's state (press, release or any), value is
// the GESTURE_MODAL result the binding produces.
struct ModalBinding {
  int type, val, modifier, value;
};

constexpr int PRESS = WM_EVENT_PRESS, RELEASE = WM_EVENT_RELEASE, ANY_VALUE = WM_EVENT_ANY;

/* Esc and the right button cancel every gesture. */
constexpr ModalBinding CANCEL_BINDINGS[] = {
    {ESC, PRESS, KM_ANY, GESTURE_MODAL_CANCEL},
    {RIGHTMOUSE, ANY_VALUE, KM_ANY, GESTURE_MODAL_CANCEL},
};

// The bindings have no end marker, so their number is stored beside the pointer; items and
// operators end with a null entry instead.
struct GestureKeymap {
  const char *name;
  const EnumPropertyItem *items;
  const ModalBinding *bindings;
  int binding_count;
  const char *const *operators;
};

// The left and middle buttons act on press here, and their release yields only NOP, unlike the
// border keymaps, where the release carries the result. Wheel up subtracts and wheel down adds.
constexpr ModalBinding circle_bindings[] = {
    {RET, PRESS, KM_ANY, GESTURE_MODAL_CONFIRM},
    {NUMPAD_ENTER, PRESS, 0, GESTURE_MODAL_CONFIRM},
    {LEFTMOUSE, PRESS, 0, GESTURE_MODAL_SELECT},
    {MIDDLEMOUSE, PRESS, 0, GESTURE_MODAL_DESELECT},
    {MIDDLEMOUSE, RELEASE, 0, GESTURE_MODAL_NOP},
    {LEFTMOUSE, RELEASE, 0, GESTURE_MODAL_NOP},
    {WHEELUPMOUSE, PRESS, 0, GESTURE_MODAL_CIRCLE_SUB},
    {NUMPAD_MINUS, PRESS, 0, GESTURE_MODAL_CIRCLE_SUB},
    {WHEELDOWNMOUSE, PRESS, 0, GESTURE_MODAL_CIRCLE_ADD},
    {NUMPAD_PLUS, PRESS, 0, GESTURE_MODAL_CIRCLE_ADD},
};
// Both buttons begin with the same value, so it is the release that tells them apart: left press
// and release give BEGIN then SELECT, the middle button BEGIN then DESELECT.
constexpr ModalBinding border_bindings[] = {
    {LEFTMOUSE, PRESS, 0, GESTURE_MODAL_BEGIN},
    {LEFTMOUSE, RELEASE, KM_ANY, GESTURE_MODAL_SELECT},
    {MIDDLEMOUSE, PRESS, 0, GESTURE_MODAL_BEGIN},
    {MIDDLEMOUSE, RELEASE, 0, GESTURE_MODAL_DESELECT},
};
// Follows the border pattern, with IN and OUT taking the place of SELECT and DESELECT on release.
constexpr ModalBinding zoom_border_bindings[] = {
    {LEFTMOUSE, PRESS, 0, GESTURE_MODAL_BEGIN},
    {LEFTMOUSE, RELEASE, 0, GESTURE_MODAL_IN},
    {MIDDLEMOUSE, PRESS, 0, GESTURE_MODAL_BEGIN},
    {MIDDLEMOUSE, RELEASE, 0, GESTURE_MODAL_OUT},
};
constexpr ModalBinding straight_line_bindings[] = {
    {LEFTMOUSE, PRESS, 0, GESTURE_MODAL_BEGIN},
    {LEFTMOUSE, RELEASE, 0, GESTURE_MODAL_SELECT},
};

const char *const circle_operators[] = {"VIEW3D_OT_select_circle", "UV_OT_circle_select", nullptr};
const char *const border_operators[] = {
    "ACTION_OT_select_border",   "ANIM_OT_channels_select_border", "ANIM_OT_previewrange_set",
    "CONSOLE_OT_select_border",  "FILE_OT_select_border",          "GRAPH_OT_select_border",
    "MARKER_OT_select_border",   "NLA_OT_select_border",           "NODE_OT_select_border",
    "SEQUENCER_OT_select_border", "UV_OT_select_border",           "VIEW2D_OT_zoom_border",
    "VIEW3D_OT_clip_border",     "VIEW3D_OT_render_border",        "VIEW3D_OT_select_border",
    "VIEW3D_OT_zoom_border",     nullptr};
// Both names also appear in border_operators, so each is assigned twice when registered. After the
// second assignment a left release gives IN for them, not SELECT.
const char *const zoom_border_operators[] = {"VIEW2D_OT_zoom_border", "VIEW3D_OT_zoom_border",
                                             nullptr};
const char *const straight_line_operators[] = {"IMAGE_OT_sample_line", nullptr};

// Takes the array by reference so that its length is deduced at compile time, 10 for
// circle_bindings; a plain pointer would not compile. Adding a binding therefore needs no change
// to a count.
template <int N> constexpr int count(const ModalBinding (&)[N])
{
  return N;
}

/* In this order: the zoom border keymap, made after the border one, wins for the two zoom
 * operators. */
const GestureKeymap gesture_keymaps[] = {
    {"View3D Gesture Circle", circle_modal_items, circle_bindings, count(circle_bindings),
     circle_operators},
    {"Gesture Border", border_modal_items, border_bindings, count(border_bindings),
     border_operators},
    {"Gesture Zoom Border", zoom_border_modal_items, zoom_border_bindings,
     count(zoom_border_bindings), zoom_border_operators},
    {"Gesture Straight Line", straight_line_modal_items, straight_line_bindings,
     count(straight_line_bindings), straight_line_operators},
};

} // namespace

// Register the operator types before the first call for a keyconf: a later call skips the keymaps
// already there, and with them the assignment of operators.
void wm_gesture_keymaps(wmKeyConfig *keyconf)
{
  for (const GestureKeymap &def : gesture_keymaps) {
    // Keeps a repeated call from adding the same bindings a second time.
    if (WM_modal_keymap_find_by_name(keyconf, def.name)) {
      continue;
    }
    wmKeyMap *keymap = WM_modal_keymap_ensure(keyconf, def.name, def.items);
    // The shared bindings come on top of binding_count: the circle keymap ends up with 2 + 10 = 12
    // items.
    for (const ModalBinding &b : CANCEL_BINDINGS) {
      WM_modal_keymap_item_add(keymap, b.type, b.val, b.modifier, 0, b.value);
    }
    for (int i = 0; i < def.binding_count; i++) {
      const ModalBinding &b = def.bindings[i];
      WM_modal_keymap_item_add(keymap, b.type, b.val, b.modifier, 0, b.value);
    }
    /* Editors not built yet have no operator types: nothing to assign, nothing wrong. */
    for (const char *const *name = def.operators; *name; name++) {
      if (WM_operatortype_lookup_silent(*name)) {
        modalkeymap_assign(keymap, *name);
      }
    }
  }
}
