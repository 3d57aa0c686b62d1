/* Key map items ("KeyMapItem"): the event that runs an operator, as the key map editor and the
 * shortcut popups edit it. The event type and value items offered follow the item's map type,
 * which is derived from its event type. */
#include "rna_internal.h"

#include "event_codes.h"
#include "windowmanager_types.h"

#include <climits>

/* The editor kinds and region kinds that keymaps, panels and headers name. */
const EnumPropertyItem rna_space_type_items[] = {
    {0, "EMPTY", 0, "Empty", ""},
    {1, "VIEW_3D", 0, "3D View", ""},
    {2, "GRAPH_EDITOR", 0, "Graph Editor", ""},
    {3, "OUTLINER", 0, "Outliner", ""},
    {4, "PROPERTIES", 0, "Properties", ""},
    {5, "FILE_BROWSER", 0, "File Browser", ""},
    {6, "IMAGE_EDITOR", 0, "Image Editor", ""},
    {7, "INFO", 0, "Info", ""},
    {8, "SEQUENCE_EDITOR", 0, "Sequence Editor", ""},
    {9, "TEXT_EDITOR", 0, "Text Editor", ""},
    {11, "AUDIO_WINDOW", 0, "Audio Window", ""},
    {12, "DOPESHEET_EDITOR", 0, "DopeSheet Editor", ""},
    {13, "NLA_EDITOR", 0, "NLA Editor", ""},
    {14, "SCRIPTS_WINDOW", 0, "Scripts Window", ""},
    {15, "TIMELINE", 0, "Timeline", ""},
    {16, "NODE_EDITOR", 0, "Node Editor", ""},
    {17, "LOGIC_EDITOR", 0, "Logic Editor", ""},
    {18, "CONSOLE", 0, "Console", ""},
    {19, "USER_PREFERENCES", 0, "User Preferences", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// The numbers are what a keymap's regionid holds and what rna_KeyConfig_find_keymap compares, so
// an entry can be relabelled freely but not renumbered. Both enum tables stand outside the
// RNA_RUNTIME switch so that either branch can use them. The null identifier ends the list.
const EnumPropertyItem rna_region_type_items[] = {
    {0, "WINDOW", 0, "Window", ""},       {1, "HEADER", 0, "Header", ""},
    {2, "CHANNELS", 0, "Channels", ""},   {3, "TEMPORARY", 0, "Temporary", ""},
    {4, "UI", 0, "UI", ""},               {5, "TOOLS", 0, "Tools", ""},
    {6, "TOOL_PROPS", 0, "Tool Properties", ""}, {7, "PREVIEW", 0, "Preview", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "QKE_context.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"

#include "QVI_listbase.h"
#include "QVI_string.h"

#include <cstring>

namespace {

// These values also appear as plain numbers in the map_type_items table of rna_def_keymap_item,
// which is compiled only when this enum is not. The two have to be changed together: 2, for
// instance, must mean TWEAK in both.
enum {
  KMI_MAP_KEYBOARD = 0,
  KMI_MAP_MOUSE = 1,
  KMI_MAP_TWEAK = 2,
  KMI_MAP_TEXTINPUT = 3,
  KMI_MAP_TIMER = 4,
};

// Being negative, it lies outside the keyboard range of 32 to 320 and the timer range within it,
// so rna_kmi_map_type recognises it with a test of its own. It is a short constant that
// rna_KeyMapItem_map_type_set writes straight into the item's type.
constexpr short kTextInput = -2;

// The cast is unchecked: the callbacks below rely on being registered for KeyMapItem pointers
// only, whose data is a wmKeyMapItem.
wmKeyMapItem *rna_kmi(PointerRNA *ptr) { return static_cast<wmKeyMapItem *>(ptr->data); }

/* The timer range lies inside the keyboard range, so it is tested first. */
int rna_kmi_map_type(int type)
{
  // Both ends are inclusive. If this test came after the next one, timer items would be reported
  // as keyboard items and be offered key types and press values.
  if (type >= TIMER && type <= WM_TIMER_AUTOSAVE) {
    return KMI_MAP_TIMER;
  }
  if (type >= 32 && type <= 320) {
    return KMI_MAP_KEYBOARD;
  }
  if (type >= EVT_TWEAK_L && type <= 20496) {
    return KMI_MAP_TWEAK;
  }
  if (type >= LEFTMOUSE && type <= MOUSEROTATE) {
    return KMI_MAP_MOUSE;
  }
  if (type == kTextInput) {
    return KMI_MAP_TEXTINPUT;
  }
  // A type that fits none of the ranges counts as keyboard, so each item has a map type and the
  // callers need no error case.
  return KMI_MAP_KEYBOARD;
}

// Entries with an empty but non-null identifier are separators between the groups. They don't end
// the list; only the null identifier does, so rna_kmi_items_copy carries the separators along.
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

// Tweak types name the button only. The direction of the drag is kept in the item's value and
// offered by tweak_value_items.
const EnumPropertyItem tweak_type_items[] = {
    {EVT_TWEAK_L, "EVT_TWEAK_L", 0, "Left", ""},   {EVT_TWEAK_M, "EVT_TWEAK_M", 0, "Middle", ""},
    {EVT_TWEAK_R, "EVT_TWEAK_R", 0, "Right", ""},  {EVT_TWEAK_A, "EVT_TWEAK_A", 0, "Action", ""},
    {EVT_TWEAK_S, "EVT_TWEAK_S", 0, "Select", ""}, {0, nullptr, 0, nullptr, nullptr},
};

const EnumPropertyItem timer_type_items[] = {
    {TIMER, "TIMER", 0, "Timer", ""},   {TIMER0, "TIMER0", 0, "Timer0", ""},
    {TIMER1, "TIMER1", 0, "Timer1", ""}, {TIMER2, "TIMER2", 0, "Timer2", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Offered for both keyboard and mouse items, so a press value stays valid when an item moves
// between those two map types.
const EnumPropertyItem key_value_items[] = {
    {WM_EVENT_ANY, "ANY", 0, "Any", ""},
    {WM_EVENT_PRESS, "PRESS", 0, "Press", ""},
    {WM_EVENT_RELEASE, "RELEASE", 0, "Release", ""},
    {WM_EVENT_CLICK, "CLICK", 0, "Click", ""},
    {WM_EVENT_DBL_CLICK, "DOUBLE_CLICK", 0, "Double Click", ""}, {0, nullptr, 0, nullptr, nullptr},
};

// Directions run clockwise from north in steps of 45 degrees: 1 is north, 3 is two steps on, so
// east, and 8 is north-west. These numbers share the item's val field with the press and release
// values, so val can only be read together with the item's type.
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

// The map type isn't stored anywhere: it is worked out from the event type on each read, so it
// can't disagree with the type after a direct change to that.
static int rna_KeyMapItem_map_type_get(PointerRNA *ptr) { return rna_kmi_map_type(rna_kmi(ptr)->type); }

// Since the map type is derived, setting it means picking a representative event type of the
// wanted kind. Type and value are written together because the values on offer depend on the map
// type: a press value left on a tweak item would be read as a direction or as nothing listed.
static void rna_KeyMapItem_map_type_set(PointerRNA *ptr, int value)
{
  wmKeyMapItem *kmi = rna_kmi(ptr);
  // Choosing the map type the item already has must not lose its event. An item on RIGHTMOUSE set
  // to mouse again stays on RIGHTMOUSE instead of falling back to LEFTMOUSE.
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
    // A new tweak item starts with any direction, as there is no press among the tweak values.
    case KMI_MAP_TWEAK:
      kmi->type = EVT_TWEAK_L;
      kmi->val = WM_EVENT_ANY;
      break;
    // Text input has a single event type and no press or direction to choose, so the value is
    // cleared.
    case KMI_MAP_TEXTINPUT:
      kmi->type = kTextInput;
      kmi->val = 0;
      break;
    case KMI_MAP_TIMER:
      kmi->type = TIMER;
      kmi->val = 0;
      break;
    // A number that is no map type leaves the item as it was.
    default:
      break;
  }
}

// Builds a new array from a static list and sets the free flag, which tells the caller that the
// array is its own to release. The item callbacks below all return through here, so the static
// tables are never handed out and the flag is set on each of their paths.
static EnumPropertyItem *rna_kmi_items_copy(const EnumPropertyItem *list, int *free)
{
  EnumPropertyItem *items = nullptr;
  int total = 0;
  // The loop stops at a null identifier, not at an empty one, so separators are copied too. The
  // terminator isn't reached by the loop and has to be added afterwards.
  for (const EnumPropertyItem *item = list; item->identifier; item++) {
    RNA_enum_item_append(&items, &total, item);
  }
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

// Narrows the event types to those of the item's present map type, so picking from the list can't
// move the item to another map type for mouse, tweak and timer items. To get there the user
// changes map_type first, which puts the item on a type of the new kind.
static EnumPropertyItem *rna_KeyMapItem_type_itemf(bContext * /*C*/, PointerRNA *ptr, int *free)
{
  switch (rna_kmi_map_type(rna_kmi(ptr)->type)) {
    case KMI_MAP_MOUSE:
      return rna_kmi_items_copy(mouse_type_items, free);
    case KMI_MAP_TWEAK:
      return rna_kmi_items_copy(tweak_type_items, free);
    case KMI_MAP_TIMER:
      return rna_kmi_items_copy(timer_type_items, free);
    // Keyboard and text input items get the complete event list, which is also the static list the
    // property is defined with.
    default:
      return rna_kmi_items_copy(rna_event_type_items, free);
  }
}

// Follows the same map type as rna_KeyMapItem_type_itemf, so both lists change together when the
// event type does. A stored val of 1 is shown as North for a tweak item, but is looked up among
// the press values for a key.
static EnumPropertyItem *rna_KeyMapItem_value_itemf(bContext * /*C*/, PointerRNA *ptr, int *free)
{
  switch (rna_kmi_map_type(rna_kmi(ptr)->type)) {
    case KMI_MAP_KEYBOARD:
    case KMI_MAP_MOUSE:
      return rna_kmi_items_copy(key_value_items, free);
    case KMI_MAP_TWEAK:
      return rna_kmi_items_copy(tweak_value_items, free);
    // Text input and timer items have no list of their own and get the general one.
    default:
      return rna_kmi_items_copy(rna_event_value_items, free);
  }
}

// The list for items without modal values. It holds one entry, so the property has something to
// show for an item of a non-modal keymap.
static const EnumPropertyItem rna_kmi_propvalue_none[] = {
    {0, "NONE", 0, "None", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Tests by address, not by content: an equal item in another keymap doesn't count. An item has no
// link back to its keymap, so finding the owner means walking the item list of each candidate.
static bool rna_keymap_holds(const wmKeyMap *km, const wmKeyMapItem *kmi)
{
  return QVI_list_index_of(&km->items, kmi) != -1;
}

/* The modal values of the modal keymap that holds the item: a user-defined keymap takes them
 * from its system keymap when it has none yet. */
static EnumPropertyItem *rna_KeyMapItem_propvalue_itemf(bContext *C, PointerRNA *ptr, int *free)
{
  const wmKeyMapItem *kmi = rna_kmi(ptr);
  // The context may be null. Then neither the lookup of the system keymap nor the search of the
  // window manager's configurations is possible, and only values already present in the user
  // keymaps can be found.
  wmWindowManager *wm = C ? CTX_get_window_manager(C) : nullptr;
  // The user's keymaps are searched first. The first one that holds the item settles the answer:
  // if it still has no modal values after the attempt to fetch them, the result is the single NONE
  // entry and the configurations below aren't searched.
  for (wmKeyMap *km = static_cast<wmKeyMap *>(QKE_userdef.keymaps.first); km; km = km->next) {
    if (!rna_keymap_holds(km, kmi)) {
      continue;
    }
    // Modal keymaps can exist without their values until somebody asks for them. Here the values
    // are fetched on demand and stay on the keymap, so reading this list can change the keymap. A
    // failed fetch isn't reported; the test that follows falls back to NONE.
    if (!km->modal_items && wm) {
      WM_keymap_user_poll_copy(wm, km);
    }
    return rna_kmi_items_copy(km->modal_items
                                  ? static_cast<const EnumPropertyItem *>(km->modal_items)
                                  : rna_kmi_propvalue_none,
                              free);
  }
  if (wm) {
    for (wmKeyConfig *kc = static_cast<wmKeyConfig *>(wm->keyconfigs.first); kc; kc = kc->next) {
      for (wmKeyMap *km = static_cast<wmKeyMap *>(kc->keymaps.first); km; km = km->next) {
        // Checking modal_items first spares walking the item lists of ordinary keymaps. An item
        // held by one of those isn't found here and ends at the NONE list below.
        if (km->modal_items && rna_keymap_holds(km, kmi)) {
          return rna_kmi_items_copy(static_cast<const EnumPropertyItem *>(km->modal_items), free);
        }
      }
    }
  }
  return rna_kmi_items_copy(rna_kmi_propvalue_none, free);
}

// In the four modifier fields -1 means that the state doesn't matter, 0 not pressed and 1 pressed.
// The item counts as "any" only if all four are -1: with shift at 1 and the others at -1 the
// result is false.
static int rna_KeyMapItem_any_get(PointerRNA *ptr)
{
  const wmKeyMapItem *kmi = rna_kmi(ptr);
  return kmi->shift == -1 && kmi->ctrl == -1 && kmi->alt == -1 && kmi->oskey == -1;
}

// Switching "any" off clears all four modifiers to 0. Earlier settings aren't kept, so an item
// with ctrl at 1 that is switched to "any" and back ends up with no modifier.
static void rna_KeyMapItem_any_set(PointerRNA *ptr, int value)
{
  wmKeyMapItem *kmi = rna_kmi(ptr);
  const short state = value ? -1 : 0;
  kmi->shift = kmi->ctrl = kmi->alt = kmi->oskey = state;
}

// Makes a getter and a setter for one modifier field. The getter treats -1 as set, so an "any"
// item shows all four modifiers as on. The setter writes only 0 or 1: turning shift off on an
// "any" item gives shift 0 with the others still -1, and rna_KeyMapItem_any_get then returns
// false. The generated names are the ones the modifiers table in rna_def_keymap_item spells out as
// strings.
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

static void rna_KeyMapItem_idname_get(PointerRNA *ptr, char *value)
{
  WM_opname_to_script_form(value, rna_kmi(ptr)->idname);
}

// The length has to be that of the script form which rna_KeyMapItem_idname_get writes, not of the
// stored idname, so the conversion is run into a local buffer and measured. The two functions must
// stay in step, since the string accessors are registered as a pair.
static int rna_KeyMapItem_idname_length(PointerRNA *ptr)
{
  char name[sizeof(wmKeyMapItem::idname)];
  rna_KeyMapItem_idname_get(ptr, name);
  return int(std::strlen(name));
}

// Takes the script form and stores the internal one, the reverse of the getter.
static void rna_KeyMapItem_idname_set(PointerRNA *ptr, const char *value)
{
  wmKeyMapItem *kmi = rna_kmi(ptr);
  char idname[sizeof(kmi->idname)];
  WM_opname_from_script_form(idname, value);
  // The comparison is made on the converted name. Writing the same operator again returns here and
  // keeps the property values the user has set for it.
  if (std::strcmp(idname, kmi->idname) == 0) {
    return;
  }
  QVI_str_copy_bounded(kmi->idname, idname, sizeof(kmi->idname));
  // The old properties belong to the previous operator, so they are reset. This comes after the
  // copy because the reset is given only the item and has to find the new idname in it.
  WM_keymap_item_properties_reset(kmi);
}

/* The operator's input values the item runs it with: the item's own pointer, without owner. */
static PointerRNA rna_KeyMapItem_properties_get(PointerRNA *ptr)
{
  const wmKeyMapItem *kmi = rna_kmi(ptr);
  PointerRNA result;
  // An item without properties gives an empty pointer with neither type nor data, so result is
  // filled on both paths.
  if (kmi->ptr) {
    RNA_pointer_make(nullptr, kmi->ptr->type, kmi->ptr->data, &result);
  } else {
    RNA_pointer_make(nullptr, nullptr, nullptr, &result);
  }
  return result;
}

/* The UI name of the item's operator type; none when no type has its identifier. */
static const char *rna_kmi_operator_name(PointerRNA *ptr)
{
  const wmOperatorType *ot = WM_operatortype_lookup_silent(rna_kmi(ptr)->idname);
  return ot ? ot->ui_name : nullptr;
}

// Copies the UI name into the caller's buffer, at most 256 bytes. An unknown operator gives an
// empty string, which matches the length of 0 from rna_KeyMapItem_name_length.
static void rna_KeyMapItem_name_get(PointerRNA *ptr, char *value)
{
  const char *name = rna_kmi_operator_name(ptr);
  QVI_str_copy_bounded(value, name ? name : "", 256);
}

static int rna_KeyMapItem_name_length(PointerRNA *ptr)
{
  const char *name = rna_kmi_operator_name(ptr);
  // The limit is one less than the 256 bytes of the getter, leaving room for the terminator. A
  // name of 300 characters is therefore reported as 255 long. Changing one limit means changing
  // the other.
  return name ? int(QVI_str_length_bounded(name, 255)) : 0;
}

/* ---- key configurations, keymaps and their item methods ---- */

static int rna_keymap_modifier(int any, int shift, int ctrl, int alt, int oskey)
{
  // Packs the separate flags into the single number the add functions take: shift 1, ctrl 2, alt
  // 4, oskey 8. Shift with alt gives 1 | 4 = 5, and no modifier gives 0. "Any" overrides the rest
  // and gives -1, whatever else is passed. Each flag is tested for non-zero first, so a flag
  // passed as 2 can't spill into another bit.
  return any ? -1 : (shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0) | (oskey ? 8 : 0);
}

// Adds an item that runs an operator. Modal keymaps are refused because their items carry a
// property value in place of an operator name; those go through rna_KeyMap_item_new_modal. On
// refusal the error goes to the report list and the script gets no item.
static wmKeyMapItem *rna_KeyMap_item_new(wmKeyMap *km, ReportList *reports, const char *idname,
                                         int type, int value, int any, int shift, int ctrl,
                                         int alt, int oskey, int keymodifier)
{
  if (km->flag & KEYMAP_MODAL) {
    QKE_report_list_add(reports, RPT_ERROR, "Not a non-modal keymap.");
    return nullptr;
  }
  char internal[64];
  WM_opname_from_script_form(internal, idname);
  return WM_keymap_item_add(km, internal, type, value,
                            rna_keymap_modifier(any, shift, ctrl, alt, oskey), keymodifier);
}

// Adds an item that sends a modal value to a running operator. The value is given by its
// identifier and stored as a number, so the keymap's list of modal values must be there before the
// name can be looked up.
static wmKeyMapItem *rna_KeyMap_item_new_modal(wmKeyMap *km, bContext *C, ReportList *reports,
                                               const char *propvalue, int type, int value,
                                               int any, int shift, int ctrl, int alt, int oskey,
                                               int keymodifier)
{
  if (!(km->flag & KEYMAP_MODAL)) {
    QKE_report_list_add(reports, RPT_ERROR, "Not a modal keymap.");
    return nullptr;
  }
  // A keymap made by rna_KeyConfig_add_keymap is only flagged as modal and may not have its values
  // yet, so they are fetched from the matching system keymap the first time they are needed.
  if (!km->modal_items) {
    wmWindowManager *wm = C ? CTX_get_window_manager(C) : nullptr;
    if (!WM_keymap_user_poll_copy(wm, km)) {
      QKE_report_list_add(reports, RPT_ERROR,
                          "User defined keymap doesn't correspond to a system keymap.");
      return nullptr;
    }
  }
  // Tested again because a successful copy doesn't prove there are values: the corresponding
  // keymap may have none itself. Without this the loop below would start from a null pointer.
  if (!km->modal_items) {
    QKE_report_list_add(reports, RPT_ERROR, "No property values defined.");
    return nullptr;
  }
  int propvalue_value = 0;
  bool found = false;
  for (const EnumPropertyItem *item = static_cast<const EnumPropertyItem *>(km->modal_items);
       item->identifier; item++) {
    // Separators have an empty identifier. Skipping them keeps an empty propvalue from matching
    // one and passing as found.
    if (item->identifier[0] && std::strcmp(item->identifier, propvalue) == 0) {
      propvalue_value = item->value;
      found = true;
      break;
    }
  }
  // An unknown name is only a warning. The item is still added, with the property value 0, so a
  // script can't tell from the returned item alone that its name wasn't recognised.
  if (!found) {
    QKE_report_list_add(reports, RPT_WARNING, "Property value not in enumeration.");
  }
  return WM_modal_keymap_item_add(km, type, value,
                                  rna_keymap_modifier(any, shift, ctrl, alt, oskey), keymodifier,
                                  propvalue_value);
}

static wmKeyMap *rna_KeyMap_copy_to_user(wmKeyMap *km)
{
  return WM_keymap_copy_to_user_list(km);
}

static void rna_KeyMap_restore_to_default(wmKeyMap *km)
{
  WM_keymap_reset_to_default(km);
}

// The context is needed only for its window manager, against which the keymap is resolved.
static wmKeyMap *rna_KeyMap_active(wmKeyMap *km, bContext *C)
{
  return WM_keymap_resolve_active(CTX_get_window_manager(C), km);
}

static void rna_KeyMap_restore_item_to_default(wmKeyMap *km, bContext *C, wmKeyMapItem *kmi)
{
  // A null item is ignored here as well, although the parameter is declared PF_NEVER_NONE.
  if (kmi) {
    WM_keymap_item_reset_to_default(C, km, kmi);
  }
}

// The modal keymap is taken from the operator type, not searched for in the configuration, so the
// result is the same whichever configuration the method is called on. It is null for an unknown
// operator and for one without a modal keymap.
static wmKeyMap *rna_KeyConfig_find_keymap_modal(wmKeyConfig * /*keyconf*/, const char *name)
{
  const wmOperatorType *ot = WM_operatortype_lookup(name, false);
  return ot ? ot->modal_keymap : nullptr;
}

// Returns the first item with this id, or null. Unlike a position in the list, the id still finds
// the item after others have been added or removed.
static wmKeyMapItem *rna_KeyMap_item_from_id(wmKeyMap *km, int id)
{
  for (wmKeyMapItem *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    if (kmi->id == id) {
      return kmi;
    }
  }
  return nullptr;
}

static void rna_KeyMap_remove_item(wmKeyMap *km, wmKeyMapItem *kmi)
{
  // Deletion unlinks the item from this keymap's list, so the item must really be in it. Null and
  // items of another keymap are passed over without a report.
  if (kmi && QVI_list_index_of(&km->items, kmi) != -1) {
    WM_keymap_item_delete(km, kmi);
  }
}

// Compares what the two items are bound to; being the same object isn't required. A null second
// item compares as different.
static int rna_KeyMapItem_compare(wmKeyMapItem *k1, wmKeyMapItem *k2)
{
  return k2 && WM_keymap_item_same_binding(k1, k2);
}

// Gets or creates a keymap by name, so calling it twice with the same arguments doesn't have to be
// guarded by the script. For a modal keymap the space and region arguments are ignored and 0 is
// used for both, which means rna_KeyConfig_find_keymap finds it under EMPTY and WINDOW.
static wmKeyMap *rna_KeyConfig_add_keymap(wmKeyConfig *keyconf, const char *name, int spaceid,
                                          int regionid, int modal)
{
  if (modal) {
    /* A keymap found keeps the modal items it has. */
    wmKeyMap *keymap = WM_keymap_ensure(keyconf, name, 0, 0);
    keymap->flag |= KEYMAP_MODAL;
    return keymap;
  }
  return WM_keymap_ensure(keyconf, name, spaceid, regionid);
}

// Name, space and region must all match, as the same name may be used for several editors or
// regions. The comparison is limited to the size of the stored name. Returns null when nothing
// matches and, unlike rna_KeyConfig_add_keymap, creates nothing.
static wmKeyMap *rna_KeyConfig_find_keymap(wmKeyConfig *keyconf, const char *name, int spaceid,
                                           int regionid)
{
  for (wmKeyMap *km = static_cast<wmKeyMap *>(keyconf->keymaps.first); km; km = km->next) {
    if (std::strncmp(km->idname, name, sizeof(km->idname)) == 0 && km->spaceid == spaceid &&
        km->regionid == regionid) {
      return km;
    }
  }
  return nullptr;
}

#else

// Defines an enum property with its items and label. A null field leaves out the link to a struct
// member; the caller then has to supply get and set functions, as is done for map_type. Where a
// caller adds an item function, the list given here is the static one and the function narrows or
// replaces it at run time.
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

// Declared ahead because rna_def_keymap_item calls it before its definition.
static void rna_def_keymap_item_api(StructRNA *srna);

static void rna_def_keymap_item(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "KeyMapItem", nullptr);
  RNA_def_struct_sdna(srna, "wmKeyMapItem");
  RNA_def_struct_ui_text_set(srna, "Key Map Item", "Item in a Key Map");

  PropertyRNA *prop = RNA_def_property(srna, "idname", PROP_STRING, PROP_NONE);
  RNA_def_property_string_maxlength(prop, 64);
  // Accessors are given by name as strings. Nothing in this branch checks them against the
  // functions in the RNA_RUNTIME branch, so a renamed function has to be renamed here too.
  RNA_def_property_string_funcs(prop, "rna_KeyMapItem_idname_get",
                                "rna_KeyMapItem_idname_length", "rna_KeyMapItem_idname_set");
  RNA_def_property_ui_text_set(prop, "Identifier", "Identifier of operator to call on input event");
  RNA_def_struct_name_property(srna, prop);

  // There is no set function and the editable flag is removed: the name follows from idname and
  // changes only through it.
  prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_KeyMapItem_name_get", "rna_KeyMapItem_name_length",
                                nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Name", "Name of operator to call on input event");

  prop = RNA_def_property(srna, "properties", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_funcs(prop, "rna_KeyMapItem_properties_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Properties", "Properties to set when the operator is called");

  // The order is the one shown to the user, while the numbers follow the KMI_MAP_ enum. That is
  // why TWEAK, with 2, stands before MOUSE, with 1.
  static const EnumPropertyItem map_type_items[] = {
      {0, "KEYBOARD", 0, "Keyboard", ""}, {2, "TWEAK", 0, "Tweak", ""},
      {1, "MOUSE", 0, "Mouse", ""},       {3, "TEXTINPUT", 0, "Text Input", ""},
      {4, "TIMER", 0, "Timer", ""},       {0, nullptr, 0, nullptr, nullptr},
  };
  // No struct field is named, since the map type is computed from the event type.
  prop = def_kmi_enum(srna, "map_type", nullptr, map_type_items, "Map Type");
  RNA_def_property_enum_funcs(prop, "rna_KeyMapItem_map_type_get", "rna_KeyMapItem_map_type_set",
                              nullptr);

  // Type and value are bound directly to their fields and have only an item function. Setting type
  // therefore leaves val as it is, whereas setting map_type rewrites both.
  prop = def_kmi_enum(srna, "type", "type", rna_event_type_items, "Type");
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_KeyMapItem_type_itemf");
  prop = def_kmi_enum(srna, "value", "val", rna_event_value_items, "Value");
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_KeyMapItem_value_itemf");

  // Like map_type this has no field of its own; it is a view of the four modifier fields defined
  // next.
  prop = RNA_def_property(srna, "any", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_funcs(prop, "rna_KeyMapItem_any_get", "rna_KeyMapItem_any_set");
  RNA_def_property_ui_text_set(prop, "Any", "Any modifier keys pressed");

  // Each row holds identifier, label, description, getter and setter, in the order the loop below
  // indexes them. The functions are needed because the fields can hold -1 as well as 0 and 1.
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

  // The actual values depend on the keymap that holds the item and are known only at run time,
  // through rna_KeyMapItem_propvalue_itemf. This one-entry list repeats rna_kmi_propvalue_none,
  // which is compiled only in the other branch.
  static const EnumPropertyItem propvalue_items[] = {
      {0, "NONE", 0, "None", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = def_kmi_enum(srna, "propvalue", "propvalue", propvalue_items, "Property Value");
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_KeyMapItem_propvalue_itemf");

  prop = RNA_def_property(srna, "active", PROP_BOOLEAN, PROP_NONE);
  // The stored bit has the opposite sense: an item is active while KMI_INACTIVE is clear, so a
  // flag of 0 means active.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", KMI_INACTIVE);
  RNA_def_property_ui_text_set(prop, "Active", "Activate or deactivate item");

  prop = RNA_def_property(srna, "expanded", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", KMI_EXPANDED);
  RNA_def_property_ui_text_set(prop, "Expanded", "Show key map event and property details");

  // Read-only for scripts, because rna_KeyMap_item_from_id relies on it to find the item again.
  prop = RNA_def_property(srna, "id", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "id");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "id", "ID of the item");

  rna_def_keymap_item_api(srna);
}


static void rna_def_keymap_item_api(StructRNA *srna)
{
  MethodRNA *func = RNA_def_function(srna, "compare", "rna_KeyMapItem_compare", 0);
  PropertyRNA *parm = RNA_def_property(func, "item", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyMapItem");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_boolean_prop(func, "result", 0, "Comparison result", "");
  RNA_def_function_return(func, parm);
}

/* The event of an item added by a method: type, value, modifiers and key modifier. */
static void rna_def_keymap_item_event(MethodRNA *func)
{
  // The order of these definitions is the order of the trailing arguments of rna_KeyMap_item_new
  // and rna_KeyMap_item_new_modal: type, value, any, shift, ctrl, alt, oskey, keymodifier. Most
  // are plain integers there, so swapping two would compile and bind the wrong key. Only type and
  // value are required; the rest default to 0.
  PropertyRNA *parm = RNA_def_enum(func, "type", rna_event_type_items, 0, "Type", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_enum(func, "value", rna_event_value_items, 0, "Value", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_boolean_prop(func, "any", 0, "Any", "");
  RNA_def_boolean_prop(func, "shift", 0, "Shift", "");
  RNA_def_boolean_prop(func, "ctrl", 0, "Ctrl", "");
  RNA_def_boolean_prop(func, "alt", 0, "Alt", "");
  RNA_def_boolean_prop(func, "oskey", 0, "OS Key", "");
  RNA_def_enum(func, "key_modifier", rna_event_type_items, 0, "Key Modifier", "");
  PropertyRNA *ret = RNA_def_property(func, "item", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(ret, "KeyMapItem");
  RNA_def_property_ui_text_set(ret, "Item", "Added key map item.");
  RNA_def_function_return(func, ret);
}

static void rna_def_keymap_items(QuorvixRNA *root, PropertyRNA *cprop)
{
  // Gives the items collection a type of its own, so that add and add_modal are called on the
  // collection. That type is backed by wmKeyMap, not by a list, which is why both functions
  // receive the keymap as first argument.
  RNA_def_property_srna(cprop, "KeyMapItems");
  StructRNA *srna = RNA_def_struct(root, "KeyMapItems", nullptr);
  RNA_def_struct_sdna(srna, "wmKeyMap");
  RNA_def_struct_ui_text_set(srna, "KeyMap Items", "Collection of keymap items");

  MethodRNA *func = RNA_def_function(srna, "add", "rna_KeyMap_item_new", MF_USE_REPORTS);
  PropertyRNA *parm = RNA_def_string_prop(func, "idname", "", 0, "Operator Identifier", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  rna_def_keymap_item_event(func);

  // The two flags stand for the context and report list arguments that follow the keymap in
  // rna_KeyMap_item_new_modal. They must agree with its signature, and propvalue must come before
  // the shared event parameters.
  func = RNA_def_function(srna, "add_modal", "rna_KeyMap_item_new_modal",
                          MF_USE_CONTEXT | MF_USE_REPORTS);
  parm = RNA_def_string_prop(func, "propvalue", "", 0, "Property Value", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  rna_def_keymap_item_event(func);
}

static void rna_def_keymap(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "KeyMap", nullptr);
  RNA_def_struct_sdna(srna, "wmKeyMap");
  RNA_def_struct_ui_text_set(srna, "Key Map", "Input configuration, including keymaps");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "idname");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Name", "Name of the key map");
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "space_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "spaceid");
  RNA_def_property_enum_items(prop, rna_space_type_items);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Space Type", "Optional space type keymap is associated with");
  prop = RNA_def_property(srna, "region_type", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_sdna(prop, nullptr, "regionid");
  RNA_def_property_enum_items(prop, rna_region_type_items);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Region Type",
                               "Optional region type keymap is associated with");

  // Read-only, since the flag decides which of the two add methods accepts the keymap and items of
  // both kinds are stored differently.
  prop = RNA_def_property(srna, "modal", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", KEYMAP_MODAL);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Modal Keymap",
                               "Indicates that a keymap is used for translate modal events for "
                               "an operator");
  prop = RNA_def_property(srna, "user_defined", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", KEYMAP_USER);
  RNA_def_property_ui_text_set(prop, "User Defined", "Keymap is defined by the user");
  prop = RNA_def_property(srna, "items_expanded", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", KEYMAP_EXPANDED);
  RNA_def_property_ui_text_set(prop, "Items Expanded",
                               "Expanded in the user interface");
  prop = RNA_def_property(srna, "children_expanded", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", KEYMAP_CHILDREN_EXPANDED);
  RNA_def_property_ui_text_set(prop, "Children Expanded", "Children expanded in the user interface");

  prop = RNA_def_property(srna, "items", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "items", nullptr);
  RNA_def_property_struct_type(prop, "KeyMapItem");
  RNA_def_property_ui_text_set(prop, "Items", "Items in the keymap, linking an operator to an "
                                              "input event");
  // Needs the items property just defined, as it attaches the KeyMapItems type to it.
  rna_def_keymap_items(root, prop);

  MethodRNA *func = RNA_def_function(srna, "copy_to_user", "rna_KeyMap_copy_to_user", 0);
  PropertyRNA *parm = RNA_def_property(func, "keymap", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyMap");
  RNA_def_property_ui_text_set(parm, "Key Map", "User editable keymap");
  RNA_def_function_return(func, parm);

  RNA_def_function(srna, "restore_to_default", "rna_KeyMap_restore_to_default", 0);

  func = RNA_def_function(srna, "item_from_id", "rna_KeyMap_item_from_id", 0);
  parm = RNA_def_int_prop(func, "id", 0, INT_MIN, INT_MAX, "id", "ID of the item", INT_MIN,
                          INT_MAX);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_property(func, "item", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyMapItem");
  RNA_def_function_return(func, parm);

  // No result and no report are declared, so a script isn't told when the item wasn't in the
  // keymap.
  func = RNA_def_function(srna, "remove_item", "rna_KeyMap_remove_item", 0);
  parm = RNA_def_property(func, "item", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyMapItem");
  RNA_def_property_add_flag(parm, PF_REQUIRED);

  func = RNA_def_function(srna, "active", "rna_KeyMap_active", MF_USE_CONTEXT);
  parm = RNA_def_property(func, "keymap", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyMap");
  RNA_def_property_ui_text_set(parm, "Key Map", "Active key map");
  RNA_def_function_return(func, parm);

  func = RNA_def_function(srna, "restore_item_to_default", "rna_KeyMap_restore_item_to_default",
                          MF_USE_CONTEXT);
  parm = RNA_def_property(func, "item", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyMapItem");
  RNA_def_property_add_flag(parm, PF_REQUIRED | PF_NEVER_NONE);
}

static void rna_def_keyconfig(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "KeyConfig", nullptr);
  RNA_def_struct_sdna(srna, "wmKeyConfig");
  RNA_def_struct_ui_text_set(srna, "Key Configuration", "Input configuration, including keymaps");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "idname");
  RNA_def_property_ui_text_set(prop, "Name", "Name of the key configuration");
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "keymaps", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "keymaps", nullptr);
  RNA_def_property_struct_type(prop, "KeyMap");
  RNA_def_property_ui_text_set(prop, "Key Maps", "Key maps configured as part of this configuration");

  prop = RNA_def_property(srna, "user_defined", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", KEYCONF_USER);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "User Defined", "Indicates that a keyconfig was defined by the user");

  MethodRNA *func = RNA_def_function(srna, "add_keymap", "rna_KeyConfig_add_keymap", 0);
  PropertyRNA *parm = RNA_def_string_prop(func, "name", "", 0, "Name", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  // Space and region aren't required and default to 0, EMPTY and WINDOW. A keymap added with a
  // space must be looked up with the same one: find_keymap with the name alone matches only
  // keymaps stored under 0 and 0.
  RNA_def_enum(func, "space_type", rna_space_type_items, 0, "Space Type", "");
  RNA_def_enum(func, "region_type", rna_region_type_items, 0, "Region Type", "");
  RNA_def_boolean_prop(func, "modal", 0, "Modal", "");
  parm = RNA_def_property(func, "keymap", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyMap");
  RNA_def_property_ui_text_set(parm, "Key Map", "Added key map.");
  RNA_def_function_return(func, parm);

  func = RNA_def_function(srna, "find_keymap", "rna_KeyConfig_find_keymap", 0);
  parm = RNA_def_string_prop(func, "name", "", 0, "Name", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  RNA_def_enum(func, "space_type", rna_space_type_items, 0, "Space Type", "");
  RNA_def_enum(func, "region_type", rna_region_type_items, 0, "Region Type", "");
  parm = RNA_def_property(func, "keymap", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyMap");
  RNA_def_property_ui_text_set(parm, "Key Map", "Corresponding key map.");
  RNA_def_function_return(func, parm);

  func = RNA_def_function(srna, "find_keymap_modal", "rna_KeyConfig_find_keymap_modal", 0);
  parm = RNA_def_string_prop(func, "name", "", 0, "Operator Name", "");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  parm = RNA_def_property(func, "keymap", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "KeyMap");
  RNA_def_property_ui_text_set(parm, "Key Map", "Corresponding key map.");
  RNA_def_function_return(func, parm);
}

// Structs refer to each other by name, so KeyConfig can mention KeyMap, and KeyMap can mention
// KeyMapItem, before those are defined.
void RNA_def_keymap(QuorvixRNA *root)
{
  rna_def_keyconfig(root);
  rna_def_keymap(root);
  rna_def_keymap_item(root);
}

#endif
