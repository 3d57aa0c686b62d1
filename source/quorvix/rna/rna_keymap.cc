/* Key map items ("KeyMapItem"): the event that runs an operator, as the key map editor and the
 * shortcut popups edit it. The event type and value items offered follow the item's map type,
 * which is derived from its event type. */
#include "rna_internal.h"

#include "windowmanager_types.h"

/* The event types, grouped by separators (value 0, empty identifier) for menus. */
const EnumPropertyItem rna_event_type_items[] = {
    {0, "NONE", 0, "", ""},
    {1, "LEFTMOUSE", 0, "Left Mouse", ""},
    {2, "MIDDLEMOUSE", 0, "Middle Mouse", ""},
    {3, "RIGHTMOUSE", 0, "Right Mouse", ""},
    {7, "BUTTON4MOUSE", 0, "Button4 Mouse", ""},
    {8, "BUTTON5MOUSE", 0, "Button5 Mouse", ""},
    {5, "ACTIONMOUSE", 0, "Action Mouse", ""},
    {6, "SELECTMOUSE", 0, "Select Mouse", ""},
    {0, "", 0, nullptr, nullptr},
    {4, "MOUSEMOVE", 0, "Mouse Move", ""},
    {14, "TRACKPADPAN", 0, "Mouse/Trackpad Pan", ""},
    {15, "TRACKPADZOOM", 0, "Mouse/Trackpad Zoom", ""},
    {16, "MOUSEROTATE", 0, "Mouse/Trackpad Rotate", ""},
    {0, "", 0, nullptr, nullptr},
    {10, "WHEELUPMOUSE", 0, "Wheel Up", ""},
    {11, "WHEELDOWNMOUSE", 0, "Wheel Down", ""},
    {12, "WHEELINMOUSE", 0, "Wheel In", ""},
    {13, "WHEELOUTMOUSE", 0, "Wheel Out", ""},
    {0, "", 0, nullptr, nullptr},
    {20482, "EVT_TWEAK_L", 0, "Tweak Left", ""},
    {20483, "EVT_TWEAK_M", 0, "Tweak Middle", ""},
    {20484, "EVT_TWEAK_R", 0, "Tweak Right", ""},
    {20485, "EVT_TWEAK_A", 0, "Tweak Action", ""},
    {20486, "EVT_TWEAK_S", 0, "Tweak Select", ""},
    {0, "", 0, nullptr, nullptr},
    {97, "A", 0, "A", ""},
    {98, "B", 0, "B", ""},
    {99, "C", 0, "C", ""},
    {100, "D", 0, "D", ""},
    {101, "E", 0, "E", ""},
    {102, "F", 0, "F", ""},
    {103, "G", 0, "G", ""},
    {104, "H", 0, "H", ""},
    {105, "I", 0, "I", ""},
    {106, "J", 0, "J", ""},
    {107, "K", 0, "K", ""},
    {108, "L", 0, "L", ""},
    {109, "M", 0, "M", ""},
    {110, "N", 0, "N", ""},
    {111, "O", 0, "O", ""},
    {112, "P", 0, "P", ""},
    {113, "Q", 0, "Q", ""},
    {114, "R", 0, "R", ""},
    {115, "S", 0, "S", ""},
    {116, "T", 0, "T", ""},
    {117, "U", 0, "U", ""},
    {118, "V", 0, "V", ""},
    {119, "W", 0, "W", ""},
    {120, "X", 0, "X", ""},
    {121, "Y", 0, "Y", ""},
    {122, "Z", 0, "Z", ""},
    {0, "", 0, nullptr, nullptr},
    {48, "ZERO", 0, "0", ""},
    {49, "ONE", 0, "1", ""},
    {50, "TWO", 0, "2", ""},
    {51, "THREE", 0, "3", ""},
    {52, "FOUR", 0, "4", ""},
    {53, "FIVE", 0, "5", ""},
    {54, "SIX", 0, "6", ""},
    {55, "SEVEN", 0, "7", ""},
    {56, "EIGHT", 0, "8", ""},
    {57, "NINE", 0, "9", ""},
    {0, "", 0, nullptr, nullptr},
    {212, "LEFT_CTRL", 0, "Left Ctrl", ""},
    {213, "LEFT_ALT", 0, "Left Alt", ""},
    {217, "LEFT_SHIFT", 0, "Left Shift", ""},
    {214, "RIGHT_ALT", 0, "Right Alt", ""},
    {215, "RIGHT_CTRL", 0, "Right Ctrl", ""},
    {216, "RIGHT_SHIFT", 0, "Right Shift", ""},
    {0, "", 0, nullptr, nullptr},
    {172, "COMMAND", 0, "Command", ""},
    {0, "", 0, nullptr, nullptr},
    {218, "ESC", 0, "Esc", ""},
    {219, "TAB", 0, "Tab", ""},
    {220, "RET", 0, "Return", ""},
    {221, "SPACE", 0, "Spacebar", ""},
    {222, "LINE_FEED", 0, "Line Feed", ""},
    {223, "BACK_SPACE", 0, "Back Space", ""},
    {224, "DEL", 0, "Delete", ""},
    {225, "SEMI_COLON", 0, ";", ""},
    {226, "PERIOD", 0, ".", ""},
    {227, "COMMA", 0, ",", ""},
    {228, "QUOTE", 0, "Quote", ""},
    {229, "ACCENT_GRAVE", 0, "`", ""},
    {230, "MINUS", 0, "-", ""},
    {232, "SLASH", 0, "/", ""},
    {233, "BACK_SLASH", 0, "Back Slash", ""},
    {234, "EQUAL", 0, "=", ""},
    {235, "LEFT_BRACKET", 0, "[", ""},
    {236, "RIGHT_BRACKET", 0, "]", ""},
    {137, "LEFT_ARROW", 0, "Left Arrow", ""},
    {138, "DOWN_ARROW", 0, "Down Arrow", ""},
    {139, "RIGHT_ARROW", 0, "Right Arrow", ""},
    {140, "UP_ARROW", 0, "Up Arrow", ""},
    {152, "NUMPAD_2", 0, "Numpad 2", ""},
    {154, "NUMPAD_4", 0, "Numpad 4", ""},
    {156, "NUMPAD_6", 0, "Numpad 6", ""},
    {158, "NUMPAD_8", 0, "Numpad 8", ""},
    {151, "NUMPAD_1", 0, "Numpad 1", ""},
    {153, "NUMPAD_3", 0, "Numpad 3", ""},
    {155, "NUMPAD_5", 0, "Numpad 5", ""},
    {157, "NUMPAD_7", 0, "Numpad 7", ""},
    {159, "NUMPAD_9", 0, "Numpad 9", ""},
    {199, "NUMPAD_PERIOD", 0, "Numpad .", ""},
    {161, "NUMPAD_SLASH", 0, "Numpad /", ""},
    {160, "NUMPAD_ASTERIX", 0, "Numpad *", ""},
    {150, "NUMPAD_0", 0, "Numpad 0", ""},
    {162, "NUMPAD_MINUS", 0, "Numpad -", ""},
    {163, "NUMPAD_ENTER", 0, "Numpad Enter", ""},
    {164, "NUMPAD_PLUS", 0, "Numpad +", ""},
    {300, "F1", 0, "F1", ""},
    {301, "F2", 0, "F2", ""},
    {302, "F3", 0, "F3", ""},
    {303, "F4", 0, "F4", ""},
    {304, "F5", 0, "F5", ""},
    {305, "F6", 0, "F6", ""},
    {306, "F7", 0, "F7", ""},
    {307, "F8", 0, "F8", ""},
    {308, "F9", 0, "F9", ""},
    {309, "F10", 0, "F10", ""},
    {310, "F11", 0, "F11", ""},
    {311, "F12", 0, "F12", ""},
    {312, "F13", 0, "F13", ""},
    {313, "F14", 0, "F14", ""},
    {314, "F15", 0, "F15", ""},
    {315, "F16", 0, "F16", ""},
    {316, "F17", 0, "F17", ""},
    {317, "F18", 0, "F18", ""},
    {318, "F19", 0, "F19", ""},
    {165, "PAUSE", 0, "Pause", ""},
    {166, "INSERT", 0, "Insert", ""},
    {167, "HOME", 0, "Home", ""},
    {168, "PAGE_UP", 0, "Page Up", ""},
    {169, "PAGE_DOWN", 0, "Page Down", ""},
    {170, "END", 0, "End", ""},
    {0, "", 0, nullptr, nullptr},
    {260, "WINDOW_DEACTIVATE", 0, "Window Deactivate", ""},
    {272, "TIMER", 0, "Timer", ""},
    {273, "TIMER0", 0, "Timer0", ""},
    {274, "TIMER1", 0, "Timer1", ""},
    {275, "TIMER2", 0, "Timer2", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem rna_event_value_items[] = {
    {-1, "ANY", 0, "Any", ""},
    {0, "NOTHING", 0, "Nothing", ""},
    {1, "PRESS", 0, "Press", ""},
    {2, "RELEASE", 0, "Release", ""},
    {3, "CLICK", 0, "Click", ""},
    {4, "DOUBLE_CLICK", 0, "Double Click", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "RNA_services.h"

#include "QVI_string.h"

#include <cstring>

namespace {

enum {
  KMI_MAP_KEYBOARD = 0,
  KMI_MAP_MOUSE = 1,
  KMI_MAP_TWEAK = 2,
  KMI_MAP_TEXTINPUT = 3,
  KMI_MAP_TIMER = 4,
};

constexpr short kTextInput = -2;

wmKeyMapItem *rna_kmi(PointerRNA *ptr) { return static_cast<wmKeyMapItem *>(ptr->data); }

/* The timer range lies inside the keyboard range, so it is tested first. */
int rna_kmi_map_type(int type)
{
  if (type >= 272 && type <= 277) {
    return KMI_MAP_TIMER;
  }
  if (type >= 32 && type <= 320) {
    return KMI_MAP_KEYBOARD;
  }
  if (type >= 20482 && type <= 20496) {
    return KMI_MAP_TWEAK;
  }
  if (type >= 1 && type <= 16) {
    return KMI_MAP_MOUSE;
  }
  if (type == kTextInput) {
    return KMI_MAP_TEXTINPUT;
  }
  return KMI_MAP_KEYBOARD;
}

const EnumPropertyItem mouse_type_items[] = {
    {1, "LEFTMOUSE", 0, "Left", ""},
    {2, "MIDDLEMOUSE", 0, "Middle", ""},
    {3, "RIGHTMOUSE", 0, "Right", ""},
    {7, "BUTTON4MOUSE", 0, "Button4", ""},
    {8, "BUTTON5MOUSE", 0, "Button5", ""},
    {5, "ACTIONMOUSE", 0, "Action", ""},
    {6, "SELECTMOUSE", 0, "Select", ""},
    {0, "", 0, nullptr, nullptr},
    {4, "MOUSEMOVE", 0, "Move", ""},
    {14, "TRACKPADPAN", 0, "Mouse/Trackpad Pan", ""},
    {15, "TRACKPADZOOM", 0, "Mouse/Trackpad Zoom", ""},
    {16, "MOUSEROTATE", 0, "Mouse/Trackpad Rotate", ""},
    {0, "", 0, nullptr, nullptr},
    {10, "WHEELUPMOUSE", 0, "Wheel Up", ""},
    {11, "WHEELDOWNMOUSE", 0, "Wheel Down", ""},
    {12, "WHEELINMOUSE", 0, "Wheel In", ""},
    {13, "WHEELOUTMOUSE", 0, "Wheel Out", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem tweak_type_items[] = {
    {20482, "EVT_TWEAK_L", 0, "Left", ""},   {20483, "EVT_TWEAK_M", 0, "Middle", ""},
    {20484, "EVT_TWEAK_R", 0, "Right", ""},  {20485, "EVT_TWEAK_A", 0, "Action", ""},
    {20486, "EVT_TWEAK_S", 0, "Select", ""}, {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem timer_type_items[] = {
    {272, "TIMER", 0, "Timer", ""},   {273, "TIMER0", 0, "Timer0", ""},
    {274, "TIMER1", 0, "Timer1", ""}, {275, "TIMER2", 0, "Timer2", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem key_value_items[] = {
    {-1, "ANY", 0, "Any", ""},          {1, "PRESS", 0, "Press", ""},
    {2, "RELEASE", 0, "Release", ""},   {3, "CLICK", 0, "Click", ""},
    {4, "DOUBLE_CLICK", 0, "Double Click", ""}, {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem tweak_value_items[] = {
    {-1, "ANY", 0, "Any", ""},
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

static int rna_KeyMapItem_map_type_get(PointerRNA *ptr) { return rna_kmi_map_type(rna_kmi(ptr)->type); }

static void rna_KeyMapItem_map_type_set(PointerRNA *ptr, int value)
{
  wmKeyMapItem *kmi = rna_kmi(ptr);
  if (rna_kmi_map_type(kmi->type) == value) {
    return;
  }
  switch (value) {
    case KMI_MAP_KEYBOARD:
      kmi->type = 97;
      kmi->val = 1;
      break;
    case KMI_MAP_MOUSE:
      kmi->type = 1;
      kmi->val = 1;
      break;
    case KMI_MAP_TWEAK:
      kmi->type = 20482;
      kmi->val = -1;
      break;
    case KMI_MAP_TEXTINPUT:
      kmi->type = kTextInput;
      kmi->val = 0;
      break;
    case KMI_MAP_TIMER:
      kmi->type = 272;
      kmi->val = 0;
      break;
    default:
      break;
  }
}

static EnumPropertyItem *rna_kmi_items_copy(const EnumPropertyItem *list, int *free)
{
  EnumPropertyItem *items = nullptr;
  int total = 0;
  for (const EnumPropertyItem *item = list; item->identifier; item++) {
    RNA_enum_item_append(&items, &total, item);
  }
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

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
  return kmi->shift == -1 && kmi->ctrl == -1 && kmi->alt == -1 && kmi->oskey == -1;
}

static void rna_KeyMapItem_any_set(PointerRNA *ptr, int value)
{
  wmKeyMapItem *kmi = rna_kmi(ptr);
  const short state = value ? -1 : 0;
  kmi->shift = kmi->ctrl = kmi->alt = kmi->oskey = state;
}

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
    RNA_service_hooks.opname_to_script_form(value, kmi->idname);
  }
  else {
    QVI_str_copy_bounded(value, kmi->idname, sizeof(kmi->idname));
  }
}

static int rna_KeyMapItem_idname_length(PointerRNA *ptr)
{
  char name[sizeof(wmKeyMapItem::idname)];
  rna_KeyMapItem_idname_get(ptr, name);
  return int(std::strlen(name));
}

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
  if (std::strcmp(idname, kmi->idname) == 0) {
    return;
  }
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
  QVI_str_copy_bounded(value, name ? name : "", 256);
}

static int rna_KeyMapItem_name_length(PointerRNA *ptr)
{
  const char *name = RNA_service_hooks.operator_ui_name
                         ? RNA_service_hooks.operator_ui_name(rna_kmi(ptr)->idname)
                         : nullptr;
  return name ? int(QVI_str_length_bounded(name, 255)) : 0;
}

#else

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

static void rna_def_keymap_item(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "KeyMapItem", nullptr);
  RNA_def_struct_sdna(srna, "wmKeyMapItem");
  RNA_def_struct_ui_text_set(srna, "Key Map Item", "Item in a Key Map");

  PropertyRNA *prop = RNA_def_property(srna, "idname", PROP_STRING, PROP_NONE);
  RNA_def_property_string_maxlength(prop, 64);
  RNA_def_property_string_funcs(prop, "rna_KeyMapItem_idname_get",
                                "rna_KeyMapItem_idname_length", "rna_KeyMapItem_idname_set");
  RNA_def_property_ui_text_set(prop, "Identifier", "Identifier of operator to call on input event");
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_KeyMapItem_name_get", "rna_KeyMapItem_name_length",
                                nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Name", "Name of operator to call on input event");

  static const EnumPropertyItem map_type_items[] = {
      {0, "KEYBOARD", 0, "Keyboard", ""}, {2, "TWEAK", 0, "Tweak", ""},
      {1, "MOUSE", 0, "Mouse", ""},       {3, "TEXTINPUT", 0, "Text Input", ""},
      {4, "TIMER", 0, "Timer", ""},       {0, nullptr, 0, nullptr, nullptr},
  };
  prop = def_kmi_enum(srna, "map_type", nullptr, map_type_items, "Map Type");
  RNA_def_property_enum_funcs(prop, "rna_KeyMapItem_map_type_get", "rna_KeyMapItem_map_type_set",
                              nullptr);

  prop = def_kmi_enum(srna, "type", "type", rna_event_type_items, "Type");
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_KeyMapItem_type_itemf");
  prop = def_kmi_enum(srna, "value", "val", rna_event_value_items, "Value");
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_KeyMapItem_value_itemf");

  prop = RNA_def_property(srna, "any", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_KeyMapItem_any_get", "rna_KeyMapItem_any_set");
  RNA_def_property_ui_text_set(prop, "Any", "Any modifier keys pressed");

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

  def_kmi_enum(srna, "key_modifier", "keymodifier", rna_event_type_items, "Key Modifier");

  static const EnumPropertyItem propvalue_items[] = {
      {0, "NONE", 0, "None", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_kmi_enum(srna, "propvalue", "propvalue", propvalue_items, "Property Value");

  prop = RNA_def_property(srna, "active", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", KMI_INACTIVE);
  RNA_def_property_ui_text_set(prop, "Active", "Activate or deactivate item");

  prop = RNA_def_property(srna, "expanded", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", KMI_EXPANDED);
  RNA_def_property_ui_text_set(prop, "Expanded", "Show key map event and property details");

  prop = RNA_def_property(srna, "id", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "id");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "id", "ID of the item");
}

void RNA_def_keymap(QuorvixRNA *root) { rna_def_keymap_item(root); }

#endif
