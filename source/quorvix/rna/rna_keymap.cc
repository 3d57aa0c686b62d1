/* Key map items ("KeyMapItem"): the event that runs an operator, as the key map editor and the
 * shortcut popups edit it. The event type and value items offered follow the item's map type,
 * which is derived from its event type. */
#include "rna_internal.h"

#include "event_codes.h"
#include "windowmanager_types.h"

/* The event types, grouped by separators (value 0, empty identifier) for menus. */
const EnumPropertyItem rna_event_type_items[] = {
    {0, "NONE", 0, "", ""},
    {LEFTMOUSE, "LEFTMOUSE", 0, "Left Mouse", ""},
    {MIDDLEMOUSE, "MIDDLEMOUSE", 0, "Middle Mouse", ""},
    {RIGHTMOUSE, "RIGHTMOUSE", 0, "Right Mouse", ""},
    {BUTTON4MOUSE, "BUTTON4MOUSE", 0, "Button4 Mouse", ""},
    {BUTTON5MOUSE, "BUTTON5MOUSE", 0, "Button5 Mouse", ""},
    {ACTIONMOUSE, "ACTIONMOUSE", 0, "Action Mouse", ""},
    {SELECTMOUSE, "SELECTMOUSE", 0, "Select Mouse", ""},
    {0, "", 0, nullptr, nullptr},
    {MOUSEMOVE, "MOUSEMOVE", 0, "Mouse Move", ""},
    {TRACKPADPAN, "TRACKPADPAN", 0, "Mouse/Trackpad Pan", ""},
    {TRACKPADZOOM, "TRACKPADZOOM", 0, "Mouse/Trackpad Zoom", ""},
    {MOUSEROTATE, "MOUSEROTATE", 0, "Mouse/Trackpad Rotate", ""},
    {0, "", 0, nullptr, nullptr},
    {WHEELUPMOUSE, "WHEELUPMOUSE", 0, "Wheel Up", ""},
    {WHEELDOWNMOUSE, "WHEELDOWNMOUSE", 0, "Wheel Down", ""},
    {WHEELINMOUSE, "WHEELINMOUSE", 0, "Wheel In", ""},
    {WHEELOUTMOUSE, "WHEELOUTMOUSE", 0, "Wheel Out", ""},
    {0, "", 0, nullptr, nullptr},
    {EVT_TWEAK_L, "EVT_TWEAK_L", 0, "Tweak Left", ""},
    {EVT_TWEAK_M, "EVT_TWEAK_M", 0, "Tweak Middle", ""},
    {EVT_TWEAK_R, "EVT_TWEAK_R", 0, "Tweak Right", ""},
    {EVT_TWEAK_A, "EVT_TWEAK_A", 0, "Tweak Action", ""},
    {EVT_TWEAK_S, "EVT_TWEAK_S", 0, "Tweak Select", ""},
    {0, "", 0, nullptr, nullptr},
    {A, "A", 0, "A", ""},
    {B, "B", 0, "B", ""},
    {C, "C", 0, "C", ""},
    {D, "D", 0, "D", ""},
    {E, "E", 0, "E", ""},
    {F, "F", 0, "F", ""},
    {G, "G", 0, "G", ""},
    {H, "H", 0, "H", ""},
    {I, "I", 0, "I", ""},
    {J, "J", 0, "J", ""},
    {K, "K", 0, "K", ""},
    {L, "L", 0, "L", ""},
    {M, "M", 0, "M", ""},
    {N, "N", 0, "N", ""},
    {O, "O", 0, "O", ""},
    {P, "P", 0, "P", ""},
    {Q, "Q", 0, "Q", ""},
    {R, "R", 0, "R", ""},
    {S, "S", 0, "S", ""},
    {T, "T", 0, "T", ""},
    {U, "U", 0, "U", ""},
    {V, "V", 0, "V", ""},
    {W, "W", 0, "W", ""},
    {X, "X", 0, "X", ""},
    {Y, "Y", 0, "Y", ""},
    {Z, "Z", 0, "Z", ""},
    {0, "", 0, nullptr, nullptr},
    {ZERO, "ZERO", 0, "0", ""},
    {ONE, "ONE", 0, "1", ""},
    {TWO, "TWO", 0, "2", ""},
    {THREE, "THREE", 0, "3", ""},
    {FOUR, "FOUR", 0, "4", ""},
    {FIVE, "FIVE", 0, "5", ""},
    {SIX, "SIX", 0, "6", ""},
    {SEVEN, "SEVEN", 0, "7", ""},
    {EIGHT, "EIGHT", 0, "8", ""},
    {NINE, "NINE", 0, "9", ""},
    {0, "", 0, nullptr, nullptr},
    {LEFT_CTRL, "LEFT_CTRL", 0, "Left Ctrl", ""},
    {LEFT_ALT, "LEFT_ALT", 0, "Left Alt", ""},
    {LEFT_SHIFT, "LEFT_SHIFT", 0, "Left Shift", ""},
    {RIGHT_ALT, "RIGHT_ALT", 0, "Right Alt", ""},
    {RIGHT_CTRL, "RIGHT_CTRL", 0, "Right Ctrl", ""},
    {RIGHT_SHIFT, "RIGHT_SHIFT", 0, "Right Shift", ""},
    {0, "", 0, nullptr, nullptr},
    {COMMAND, "COMMAND", 0, "Command", ""},
    {0, "", 0, nullptr, nullptr},
    {ESC, "ESC", 0, "Esc", ""},
    {TAB, "TAB", 0, "Tab", ""},
    {RET, "RET", 0, "Return", ""},
    {SPACE, "SPACE", 0, "Spacebar", ""},
    {LINE_FEED, "LINE_FEED", 0, "Line Feed", ""},
    {BACK_SPACE, "BACK_SPACE", 0, "Back Space", ""},
    {DEL, "DEL", 0, "Delete", ""},
    {SEMI_COLON, "SEMI_COLON", 0, ";", ""},
    {PERIOD, "PERIOD", 0, ".", ""},
    {COMMA, "COMMA", 0, ",", ""},
    {QUOTE, "QUOTE", 0, "Quote", ""},
    {ACCENT_GRAVE, "ACCENT_GRAVE", 0, "`", ""},
    {MINUS, "MINUS", 0, "-", ""},
    {SLASH, "SLASH", 0, "/", ""},
    {BACK_SLASH, "BACK_SLASH", 0, "Back Slash", ""},
    {EQUAL, "EQUAL", 0, "=", ""},
    {LEFT_BRACKET, "LEFT_BRACKET", 0, "[", ""},
    {RIGHT_BRACKET, "RIGHT_BRACKET", 0, "]", ""},
    {LEFT_ARROW, "LEFT_ARROW", 0, "Left Arrow", ""},
    {DOWN_ARROW, "DOWN_ARROW", 0, "Down Arrow", ""},
    {RIGHT_ARROW, "RIGHT_ARROW", 0, "Right Arrow", ""},
    {UP_ARROW, "UP_ARROW", 0, "Up Arrow", ""},
    {NUMPAD_2, "NUMPAD_2", 0, "Numpad 2", ""},
    {NUMPAD_4, "NUMPAD_4", 0, "Numpad 4", ""},
    {NUMPAD_6, "NUMPAD_6", 0, "Numpad 6", ""},
    {NUMPAD_8, "NUMPAD_8", 0, "Numpad 8", ""},
    {NUMPAD_1, "NUMPAD_1", 0, "Numpad 1", ""},
    {NUMPAD_3, "NUMPAD_3", 0, "Numpad 3", ""},
    {NUMPAD_5, "NUMPAD_5", 0, "Numpad 5", ""},
    {NUMPAD_7, "NUMPAD_7", 0, "Numpad 7", ""},
    {NUMPAD_9, "NUMPAD_9", 0, "Numpad 9", ""},
    {NUMPAD_PERIOD, "NUMPAD_PERIOD", 0, "Numpad .", ""},
    {NUMPAD_SLASH, "NUMPAD_SLASH", 0, "Numpad /", ""},
    {NUMPAD_ASTERIX, "NUMPAD_ASTERIX", 0, "Numpad *", ""},
    {NUMPAD_0, "NUMPAD_0", 0, "Numpad 0", ""},
    {NUMPAD_MINUS, "NUMPAD_MINUS", 0, "Numpad -", ""},
    {NUMPAD_ENTER, "NUMPAD_ENTER", 0, "Numpad Enter", ""},
    {NUMPAD_PLUS, "NUMPAD_PLUS", 0, "Numpad +", ""},
    {F1, "F1", 0, "F1", ""},
    {F2, "F2", 0, "F2", ""},
    {F3, "F3", 0, "F3", ""},
    {F4, "F4", 0, "F4", ""},
    {F5, "F5", 0, "F5", ""},
    {F6, "F6", 0, "F6", ""},
    {F7, "F7", 0, "F7", ""},
    {F8, "F8", 0, "F8", ""},
    {F9, "F9", 0, "F9", ""},
    {F10, "F10", 0, "F10", ""},
    {F11, "F11", 0, "F11", ""},
    {F12, "F12", 0, "F12", ""},
    {F13, "F13", 0, "F13", ""},
    {F14, "F14", 0, "F14", ""},
    {F15, "F15", 0, "F15", ""},
    {F16, "F16", 0, "F16", ""},
    {F17, "F17", 0, "F17", ""},
    {F18, "F18", 0, "F18", ""},
    {F19, "F19", 0, "F19", ""},
    {PAUSE, "PAUSE", 0, "Pause", ""},
    {INSERT, "INSERT", 0, "Insert", ""},
    {HOME, "HOME", 0, "Home", ""},
    {PAGE_UP, "PAGE_UP", 0, "Page Up", ""},
    {PAGE_DOWN, "PAGE_DOWN", 0, "Page Down", ""},
    {END, "END", 0, "End", ""},
    {0, "", 0, nullptr, nullptr},
    {WINDOW_DEACTIVATE, "WINDOW_DEACTIVATE", 0, "Window Deactivate", ""},
    {TIMER, "TIMER", 0, "Timer", ""},
    {TIMER0, "TIMER0", 0, "Timer0", ""},
    {TIMER1, "TIMER1", 0, "Timer1", ""},
    {TIMER2, "TIMER2", 0, "Timer2", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The general list: used when the value property is defined, and at run time for text input and
// timer items. It stays outside the RNA_RUNTIME test because both branches refer to it.
const EnumPropertyItem rna_event_value_items[] = {
    {WM_EVENT_ANY, "ANY", 0, "Any", ""},
    {WM_EVENT_NOTHING, "NOTHING", 0, "Nothing", ""},
    {WM_EVENT_PRESS, "PRESS", 0, "Press", ""},
    {WM_EVENT_RELEASE, "RELEASE", 0, "Release", ""},
    {WM_EVENT_CLICK, "CLICK", 0, "Click", ""},
    {WM_EVENT_DBL_CLICK, "DOUBLE_CLICK", 0, "Double Click", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "RNA_services.h"

#include "QVI_string.h"

#include <cstring>

namespace {

// These numbers are the values of the map_type property. The define branch cannot see this enum
// and repeats them as literals in map_type_items, so a change here must be made there too.
enum {
  KMI_MAP_KEYBOARD = 0,
  KMI_MAP_MOUSE = 1,
  KMI_MAP_TWEAK = 2,
  KMI_MAP_TEXTINPUT = 3,
  KMI_MAP_TIMER = 4,
};

// The one event type of text input items, recognised by equality and not by a range.
constexpr short kTextInput = -2;

// The cast is unchecked, so the callbacks below may be given only pointers whose data is a
// wmKeyMapItem.
wmKeyMapItem *rna_kmi(PointerRNA *ptr) { return static_cast<wmKeyMapItem *>(ptr->data); }

/* The timer range lies inside the keyboard range, so it is tested first. */
int rna_kmi_map_type(int type)
{
  if (type >= TIMER && type <= WM_TIMER_AUTOSAVE) {
    return KMI_MAP_TIMER;
  }
  // Both ends are inclusive: 320 passes this test and 321 goes on to the ones below.
  if (type >= 32 && type <= 320) {
    return KMI_MAP_KEYBOARD;
  }
  // Relies on EVT_TWEAK_L being the lowest tweak code; a tweak code below it would not be
  // recognised here.
  if (type >= EVT_TWEAK_L && type <= 20496) {
    return KMI_MAP_TWEAK;
  }
  // Relies on the order of the codes: every entry of mouse_type_items has to lie between these
  // two, or choosing it would move the item to another map type.
  if (type >= LEFTMOUSE && type <= MOUSEROTATE) {
    return KMI_MAP_MOUSE;
  }
  if (type == kTextInput) {
    return KMI_MAP_TEXTINPUT;
  }
  // A type that no range claims counts as keyboard, so every item has some map type.
  return KMI_MAP_KEYBOARD;
}

// Same codes and identifiers as the mouse groups of rna_event_type_items, with some labels
// shortened because the map type already says mouse. Keep the identifiers equal in both, as one
// property shows either list.
const EnumPropertyItem mouse_type_items[] = {
    {LEFTMOUSE, "LEFTMOUSE", 0, "Left", ""},
    {MIDDLEMOUSE, "MIDDLEMOUSE", 0, "Middle", ""},
    {RIGHTMOUSE, "RIGHTMOUSE", 0, "Right", ""},
    {BUTTON4MOUSE, "BUTTON4MOUSE", 0, "Button4", ""},
    {BUTTON5MOUSE, "BUTTON5MOUSE", 0, "Button5", ""},
    {ACTIONMOUSE, "ACTIONMOUSE", 0, "Action", ""},
    {SELECTMOUSE, "SELECTMOUSE", 0, "Select", ""},
    {0, "", 0, nullptr, nullptr},
    {MOUSEMOVE, "MOUSEMOVE", 0, "Move", ""},
    {TRACKPADPAN, "TRACKPADPAN", 0, "Mouse/Trackpad Pan", ""},
    {TRACKPADZOOM, "TRACKPADZOOM", 0, "Mouse/Trackpad Zoom", ""},
    {MOUSEROTATE, "MOUSEROTATE", 0, "Mouse/Trackpad Rotate", ""},
    {0, "", 0, nullptr, nullptr},
    {WHEELUPMOUSE, "WHEELUPMOUSE", 0, "Wheel Up", ""},
    {WHEELDOWNMOUSE, "WHEELDOWNMOUSE", 0, "Wheel Down", ""},
    {WHEELINMOUSE, "WHEELINMOUSE", 0, "Wheel In", ""},
    {WHEELOUTMOUSE, "WHEELOUTMOUSE", 0, "Wheel Out", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem tweak_type_items[] = {
    {EVT_TWEAK_L, "EVT_TWEAK_L", 0, "Left", ""},   {EVT_TWEAK_M, "EVT_TWEAK_M", 0, "Middle", ""},
    {EVT_TWEAK_R, "EVT_TWEAK_R", 0, "Right", ""},  {EVT_TWEAK_A, "EVT_TWEAK_A", 0, "Action", ""},
    {EVT_TWEAK_S, "EVT_TWEAK_S", 0, "Select", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// Narrower than the range test for timers, which accepts codes up to WM_TIMER_AUTOSAVE.
const EnumPropertyItem timer_type_items[] = {
    {TIMER, "TIMER", 0, "Timer", ""},   {TIMER0, "TIMER0", 0, "Timer0", ""},
    {TIMER1, "TIMER1", 0, "Timer1", ""}, {TIMER2, "TIMER2", 0, "Timer2", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The general value list without NOTHING, for keyboard and mouse items.
const EnumPropertyItem key_value_items[] = {
    {WM_EVENT_ANY, "ANY", 0, "Any", ""},
    {WM_EVENT_PRESS, "PRESS", 0, "Press", ""},
    {WM_EVENT_RELEASE, "RELEASE", 0, "Release", ""},
    {WM_EVENT_CLICK, "CLICK", 0, "Click", ""},
    {WM_EVENT_DBL_CLICK, "DOUBLE_CLICK", 0, "Double Click", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// Directions run clockwise from north, 1 to 8. They are stored in the same val field as press and
// release, so a number there can be read only together with the item's map type.
const EnumPropertyItem tweak_value_items[] = {
    {WM_EVENT_ANY, "ANY", 0, "Any", ""},
    {1, "NORTH", 0, "North", ""},
    {2, "NORTH_EAST", 0, "North-East", ""},
    {3, "EAST", 0, "East", ""},
    {4, "SOUTH_EAST", 0, "South-East", ""},
    {5, "SOUTH", 0, "South", ""},
    {6, "SOUTH_WEST", 0, "South-West", ""},
    {7, "WEST", 0, "West", ""},
    {8, "NORTH_WEST", 0, "North-West", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// The map type is not stored; it is worked out from the event type on each read.
static int rna_KeyMapItem_map_type_get(PointerRNA *ptr) { return rna_kmi_map_type(rna_kmi(ptr)->type); }

// Changes the map type by storing a default event type that rna_kmi_map_type turns back into the
// requested value. The val field is replaced with it, since a value left from the old map type
// could mean something else in the new one: 3 is east for a tweak.
static void rna_KeyMapItem_map_type_set(PointerRNA *ptr, int value)
{
  wmKeyMapItem *kmi = rna_kmi(ptr);
  // Setting the map type an item already has must not reset it: an item on key B stays on B
  // instead of going back to A.
  if (rna_kmi_map_type(kmi->type) == value) {
    return;
  }
  switch (value) {
    case KMI_MAP_KEYBOARD:
      kmi->type = A;
      kmi->val = WM_EVENT_PRESS;
      break;
    case KMI_MAP_MOUSE:
      kmi->type = LEFTMOUSE;
      kmi->val = WM_EVENT_PRESS;
      break;
    case KMI_MAP_TWEAK:
      kmi->type = EVT_TWEAK_L;
      // Any direction, so a fresh tweak item is not tied to one of the eight.
      kmi->val = WM_EVENT_ANY;
      break;
    case KMI_MAP_TEXTINPUT:
      kmi->type = kTextInput;
      kmi->val = 0;
      break;
    case KMI_MAP_TIMER:
      kmi->type = TIMER;
      kmi->val = 0;
      break;
    // An unknown value leaves both type and val as they were.
    default:
      break;
  }
}

// Gives the caller a list it may free. The tables are static and const while the callback has to
// return a writable pointer, so the entries are copied and the free flag is set.
static EnumPropertyItem *rna_kmi_items_copy(const EnumPropertyItem *list, int *free)
{
  EnumPropertyItem *items = nullptr;
  int total = 0;
  // Stops at a null identifier, not at value 0, because separators and the NONE entry also have
  // value 0 and have to be copied.
  for (const EnumPropertyItem *item = list; item->identifier; item++) {
    RNA_enum_item_append(&items, &total, item);
  }
  // The loop leaves out the source's end entry, so the copy needs its own before anyone walks it.
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

// Narrows the event types to the item's current map type. Keyboard and text input items get the
// full list, so a mouse event can be picked there, and the item then reads as a mouse item because
// the map type follows the event type.
static EnumPropertyItem *rna_KeyMapItem_type_itemf(bContext * /*C*/, PointerRNA *ptr, int *free)
{
  switch (rna_kmi_map_type(rna_kmi(ptr)->type)) {
    case KMI_MAP_MOUSE:
      return rna_kmi_items_copy(mouse_type_items, free);
    case KMI_MAP_TWEAK:
      return rna_kmi_items_copy(tweak_type_items, free);
    case KMI_MAP_TIMER:
      return rna_kmi_items_copy(timer_type_items, free);
    default:
      return rna_kmi_items_copy(rna_event_type_items, free);
  }
}

// Tweaks get directions, keyboard and mouse items get key actions, and the remaining map types,
// text input and timer, get the general list.
static EnumPropertyItem *rna_KeyMapItem_value_itemf(bContext * /*C*/, PointerRNA *ptr, int *free)
{
  switch (rna_kmi_map_type(rna_kmi(ptr)->type)) {
    case KMI_MAP_KEYBOARD:
    case KMI_MAP_MOUSE:
      return rna_kmi_items_copy(key_value_items, free);
    case KMI_MAP_TWEAK:
      return rna_kmi_items_copy(tweak_value_items, free);
    default:
      return rna_kmi_items_copy(rna_event_value_items, free);
  }
}

static int rna_KeyMapItem_any_get(PointerRNA *ptr)
{
  const wmKeyMapItem *kmi = rna_kmi(ptr);
  // Any is a state of all four fields together: with shift at -1 and the others at 0 the result is
  // 0.
  return kmi->shift == -1 && kmi->ctrl == -1 && kmi->alt == -1 && kmi->oskey == -1;
}

// Writes all four modifiers at once. Clearing therefore also drops modifiers that were set one by
// one: shift at 1 becomes 0 when any is set to false.
static void rna_KeyMapItem_any_set(PointerRNA *ptr, int value)
{
  wmKeyMapItem *kmi = rna_kmi(ptr);
  const short state = value ? -1 : 0;
  kmi->shift = kmi->ctrl = kmi->alt = kmi->oskey = state;
}

// Defines a getter and a setter for each modifier field. A getter reads -1 as pressed, so after
// any is switched on all four report true. A setter stores 1 or 0, never -1, so writing a single
// modifier ends the any state: from four times -1, setting shift leaves 1, -1, -1, -1 and any
// reads false. The generated names are the ones the modifiers table in the define branch spells
// out as strings.
#define RNA_KMI_MODIFIER(field)                                                                \
  static int rna_KeyMapItem_##field##_get(PointerRNA *ptr) { return rna_kmi(ptr)->field != 0; } \
  static void rna_KeyMapItem_##field##_set(PointerRNA *ptr, int value)                         \
  {                                                                                            \
    rna_kmi(ptr)->field = value ? 1 : 0;                                                       \
  }
RNA_KMI_MODIFIER(shift)
RNA_KMI_MODIFIER(ctrl)
RNA_KMI_MODIFIER(alt)
RNA_KMI_MODIFIER(oskey)
#undef RNA_KMI_MODIFIER

/* Without the window manager's conversion the stored identifier is shown as it is. */
static void rna_KeyMapItem_idname_get(PointerRNA *ptr, char *value)
{
  const wmKeyMapItem *kmi = rna_kmi(ptr);
  if (RNA_service_hooks.opname_to_script_form) {
    // The hook is not told the buffer size, so the converted name has to fit the buffer that the
    // caller supplies.
    RNA_service_hooks.opname_to_script_form(value, kmi->idname);
  }
  else {
    QVI_str_copy_bounded(value, kmi->idname, sizeof(kmi->idname));
  }
}

// Measures by running the getter into a local buffer, so the length agrees with what the getter
// writes whether or not a conversion hook is set. The buffer has the size of the stored field, and
// the converted name must fit in it with its terminator.
static int rna_KeyMapItem_idname_length(PointerRNA *ptr)
{
  char name[sizeof(wmKeyMapItem::idname)];
  rna_KeyMapItem_idname_get(ptr, name);
  return int(std::strlen(name));
}

// Converts into a local buffer first, so that the new name can be compared with the old one in
// stored form before the item is touched.
static void rna_KeyMapItem_idname_set(PointerRNA *ptr, const char *value)
{
  wmKeyMapItem *kmi = rna_kmi(ptr);
  char idname[sizeof(kmi->idname)];
  if (RNA_service_hooks.opname_from_script_form) {
    RNA_service_hooks.opname_from_script_form(idname, value);
  }
  else {
    QVI_str_copy_bounded(idname, value, sizeof(idname));
  }
  // Writing the same operator again must not reset the item's properties, so an unchanged name
  // ends here.
  if (std::strcmp(idname, kmi->idname) == 0) {
    return;
  }
  // Stored before the reset hook runs, because the hook receives only the item and has to find the
  // new operator name in it.
  QVI_str_copy_bounded(kmi->idname, idname, sizeof(kmi->idname));
  if (RNA_service_hooks.keymap_item_properties_reset) {
    RNA_service_hooks.keymap_item_properties_reset(kmi);
  }
}

static void rna_KeyMapItem_name_get(PointerRNA *ptr, char *value)
{
  const char *name = RNA_service_hooks.operator_ui_name
                         ? RNA_service_hooks.operator_ui_name(rna_kmi(ptr)->idname)
                         : nullptr;
  // A missing hook and an operator without a label both give an empty string. The bound of 256
  // counts the terminator.
  QVI_str_copy_bounded(value, name ? name : "", 256);
}

static int rna_KeyMapItem_name_length(PointerRNA *ptr)
{
  const char *name = RNA_service_hooks.operator_ui_name
                         ? RNA_service_hooks.operator_ui_name(rna_kmi(ptr)->idname)
                         : nullptr;
  // Limited to 255 to match the getter: a label of 300 characters is copied as 255 plus the
  // terminator and is measured as 255.
  return name ? int(QVI_str_length_bounded(name, 255)) : 0;
}

#else

// Shared steps for the enum properties of this struct. A null field skips the binding to stored
// data, and the caller then has to attach get and set callbacks, as is done for map_type. The
// property is returned so that callbacks can be added.
static PropertyRNA *def_kmi_enum(StructRNA *srna, const char *identifier, const char *field,
                                 const EnumPropertyItem *items, const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_ENUM, PROP_NONE);
  if (field) {
    RNA_def_property_enum_sdna(prop, nullptr, field);
  }
  RNA_def_property_enum_items(prop, items);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  return prop;
}

// Describes KeyMapItem for the generated records. Callbacks are given as strings because their
// functions exist only in the other preprocessor branch, so compiling this branch does not catch a
// misspelt or renamed one.
static void rna_def_keymap_item(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "KeyMapItem", nullptr);
  RNA_def_struct_sdna(srna, "wmKeyMapItem");
  RNA_def_struct_ui_text_set(srna, "Key Map Item", "Item in a Key Map");

  PropertyRNA *prop = RNA_def_property(srna, "idname", PROP_STRING, PROP_NONE);
  // A literal, whereas the callbacks take their buffer sizes from the idname field itself; if the
  // field's length changes, this number has to follow.
  RNA_def_property_string_maxlength(prop, 64);
  RNA_def_property_string_funcs(prop, "rna_KeyMapItem_idname_get",
                                "rna_KeyMapItem_idname_length", "rna_KeyMapItem_idname_set");
  RNA_def_property_ui_text_set(prop, "Identifier", "Identifier of operator to call on input event");
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_KeyMapItem_name_get", "rna_KeyMapItem_name_length",
                                nullptr);
  // The label is looked up from the operator and has no setter, so editing is switched off.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Name", "Name of operator to call on input event");

  // Entries are matched by number and listed in menu order, which is why TWEAK with 2 comes before
  // MOUSE with 1.
  static const EnumPropertyItem map_type_items[] = {
      {0, "KEYBOARD", 0, "Keyboard", ""}, {2, "TWEAK", 0, "Tweak", ""},
      {1, "MOUSE", 0, "Mouse", ""},       {3, "TEXTINPUT", 0, "Text Input", ""},
      {4, "TIMER", 0, "Timer", ""},       {0, nullptr, 0, nullptr, nullptr},
  };
  prop = def_kmi_enum(srna, "map_type", nullptr, map_type_items, "Map Type");
  RNA_def_property_enum_funcs(prop, "rna_KeyMapItem_map_type_get", "rna_KeyMapItem_map_type_set",
                              nullptr);

  prop = def_kmi_enum(srna, "type", "type", rna_event_type_items, "Type");
  // Null get and set leave reading and writing to the bound type field; only the offered list is
  // replaced at run time.
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_KeyMapItem_type_itemf");
  // The property is called value but the field is val. The list given here has no tweak
  // directions; those come from the callback alone.
  prop = def_kmi_enum(srna, "value", "val", rna_event_value_items, "Value");
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_KeyMapItem_value_itemf");

  // Has no field of its own, so both callbacks are required.
  prop = RNA_def_property(srna, "any", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_KeyMapItem_any_get", "rna_KeyMapItem_any_set");
  RNA_def_property_ui_text_set(prop, "Any", "Any modifier keys pressed");

  // The columns are identifier, label, description, getter and setter, read by position in the
  // loop below.
  static const char *const modifiers[][5] = {
      {"shift", "Shift", "Shift key pressed", "rna_KeyMapItem_shift_get",
       "rna_KeyMapItem_shift_set"},
      {"ctrl", "Ctrl", "Control key pressed", "rna_KeyMapItem_ctrl_get",
       "rna_KeyMapItem_ctrl_set"},
      {"alt", "Alt", "Alt key pressed", "rna_KeyMapItem_alt_get", "rna_KeyMapItem_alt_set"},
      {"oskey", "OS Key", "Operating system key pressed", "rna_KeyMapItem_oskey_get",
       "rna_KeyMapItem_oskey_set"},
  };
  for (const auto &m : modifiers) {
    prop = RNA_def_property(srna, m[0], PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(prop, m[3], m[4]);
    RNA_def_property_add_flag(prop, PF_RAW_ITEM);
    RNA_def_property_ui_text_set(prop, m[1], m[2]);
  }

  // Has no item callback, so the full event list is offered whatever the map type is; NONE stores
  // 0.
  def_kmi_enum(srna, "key_modifier", "keymodifier", rna_event_type_items, "Key Modifier");

  static const EnumPropertyItem propvalue_items[] = {
      {0, "NONE", 0, "None", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_kmi_enum(srna, "propvalue", "propvalue", propvalue_items, "Property Value");

  prop = RNA_def_property(srna, "active", PROP_BOOLEAN, PROP_NONE);
  // The bit means inactive, so the value is inverted: a flag of 0 reads as active, and setting
  // active to true clears the bit. The expanded property uses another bit of the same field.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", KMI_INACTIVE);
  RNA_def_property_ui_text_set(prop, "Active", "Activate or deactivate item");

  prop = RNA_def_property(srna, "expanded", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", KMI_EXPANDED);
  RNA_def_property_ui_text_set(prop, "Expanded", "Show key map event and property details");

  prop = RNA_def_property(srna, "id", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "id");
  // Scripts and the interface can read the number but not change it.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "id", "ID of the item");
}

// The one function of this branch visible outside the file; it needs a root to add the struct to.
void RNA_def_keymap(QuorvixRNA *root) { rna_def_keymap_item(root); }

#endif
