/* What keymaps answer: event-type names, the text of a binding, whether two items bind the
 * same event, the keymap in force for an operator, which key runs an operator; and the
 * "Window" keymap of the default configuration. */

#include "WM_event_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "QKE_context.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <cstring>

#define SEPARATOR {0, "", 0, nullptr, nullptr}

const EnumPropertyItem WM_event_type_items[] = {
    {0, "NONE", 0, "", ""},
    {LEFTMOUSE, "LEFTMOUSE", 0, "Left Mouse", ""},
    {MIDDLEMOUSE, "MIDDLEMOUSE", 0, "Middle Mouse", ""},
    {RIGHTMOUSE, "RIGHTMOUSE", 0, "Right Mouse", ""},
    {BUTTON4MOUSE, "BUTTON4MOUSE", 0, "Button4 Mouse", ""},
    {BUTTON5MOUSE, "BUTTON5MOUSE", 0, "Button5 Mouse", ""},
    {ACTIONMOUSE, "ACTIONMOUSE", 0, "Action Mouse", ""},
    {SELECTMOUSE, "SELECTMOUSE", 0, "Select Mouse", ""},
    SEPARATOR,
    {MOUSEMOVE, "MOUSEMOVE", 0, "Mouse Move", ""},
    {TRACKPADPAN, "TRACKPADPAN", 0, "Mouse/Trackpad Pan", ""},
    {TRACKPADZOOM, "TRACKPADZOOM", 0, "Mouse/Trackpad Zoom", ""},
    {MOUSEROTATE, "MOUSEROTATE", 0, "Mouse/Trackpad Rotate", ""},
    SEPARATOR,
    {WHEELUPMOUSE, "WHEELUPMOUSE", 0, "Wheel Up", ""},
    {WHEELDOWNMOUSE, "WHEELDOWNMOUSE", 0, "Wheel Down", ""},
    {WHEELINMOUSE, "WHEELINMOUSE", 0, "Wheel In", ""},
    {WHEELOUTMOUSE, "WHEELOUTMOUSE", 0, "Wheel Out", ""},
    SEPARATOR,
    {EVT_TWEAK_L, "EVT_TWEAK_L", 0, "Tweak Left", ""},
    {EVT_TWEAK_M, "EVT_TWEAK_M", 0, "Tweak Middle", ""},
    {EVT_TWEAK_R, "EVT_TWEAK_R", 0, "Tweak Right", ""},
    {EVT_TWEAK_A, "EVT_TWEAK_A", 0, "Tweak Action", ""},
    {EVT_TWEAK_S, "EVT_TWEAK_S", 0, "Tweak Select", ""},
    SEPARATOR,
    {A, "A", 0, "A", ""}, {B, "B", 0, "B", ""}, {C, "C", 0, "C", ""}, {D, "D", 0, "D", ""},
    {E, "E", 0, "E", ""}, {F, "F", 0, "F", ""}, {G, "G", 0, "G", ""}, {H, "H", 0, "H", ""},
    {I, "I", 0, "I", ""}, {J, "J", 0, "J", ""}, {K, "K", 0, "K", ""}, {L, "L", 0, "L", ""},
    {M, "M", 0, "M", ""}, {N, "N", 0, "N", ""}, {O, "O", 0, "O", ""}, {P, "P", 0, "P", ""},
    {Q, "Q", 0, "Q", ""}, {R, "R", 0, "R", ""}, {S, "S", 0, "S", ""}, {T, "T", 0, "T", ""},
    {U, "U", 0, "U", ""}, {V, "V", 0, "V", ""}, {W, "W", 0, "W", ""}, {X, "X", 0, "X", ""},
    {Y, "Y", 0, "Y", ""}, {Z, "Z", 0, "Z", ""},
    SEPARATOR,
    {ZERO, "ZERO", 0, "0", ""}, {ONE, "ONE", 0, "1", ""}, {TWO, "TWO", 0, "2", ""},
    {THREE, "THREE", 0, "3", ""}, {FOUR, "FOUR", 0, "4", ""}, {FIVE, "FIVE", 0, "5", ""},
    {SIX, "SIX", 0, "6", ""}, {SEVEN, "SEVEN", 0, "7", ""}, {EIGHT, "EIGHT", 0, "8", ""},
    {NINE, "NINE", 0, "9", ""},
    SEPARATOR,
    {LEFT_CTRL, "LEFT_CTRL", 0, "Left Ctrl", ""},
    {LEFT_ALT, "LEFT_ALT", 0, "Left Alt", ""},
    {LEFT_SHIFT, "LEFT_SHIFT", 0, "Left Shift", ""},
    {RIGHT_ALT, "RIGHT_ALT", 0, "Right Alt", ""},
    {RIGHT_CTRL, "RIGHT_CTRL", 0, "Right Ctrl", ""},
    {RIGHT_SHIFT, "RIGHT_SHIFT", 0, "Right Shift", ""},
    SEPARATOR,
    {COMMAND, "COMMAND", 0, "Command", ""},
    SEPARATOR,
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
    {F1, "F1", 0, "F1", ""}, {F1 + 1, "F2", 0, "F2", ""}, {F1 + 2, "F3", 0, "F3", ""},
    {F1 + 3, "F4", 0, "F4", ""}, {F1 + 4, "F5", 0, "F5", ""}, {F1 + 5, "F6", 0, "F6", ""},
    {F1 + 6, "F7", 0, "F7", ""}, {F1 + 7, "F8", 0, "F8", ""}, {F1 + 8, "F9", 0, "F9", ""},
    {F1 + 9, "F10", 0, "F10", ""}, {F1 + 10, "F11", 0, "F11", ""},
    {F1 + 11, "F12", 0, "F12", ""}, {F1 + 12, "F13", 0, "F13", ""},
    {F1 + 13, "F14", 0, "F14", ""}, {F1 + 14, "F15", 0, "F15", ""},
    {F1 + 15, "F16", 0, "F16", ""}, {F1 + 16, "F17", 0, "F17", ""},
    {F1 + 17, "F18", 0, "F18", ""}, {F1 + 18, "F19", 0, "F19", ""},
    {PAUSE, "PAUSE", 0, "Pause", ""},
    {INSERT, "INSERT", 0, "Insert", ""},
    {HOME, "HOME", 0, "Home", ""},
    {PAGE_UP, "PAGE_UP", 0, "Page Up", ""},
    {PAGE_DOWN, "PAGE_DOWN", 0, "Page Down", ""},
    {END, "END", 0, "End", ""},
    SEPARATOR,
    {WINDOW_DEACTIVATE, "WINDOW_DEACTIVATE", 0, "Window Deactivate", ""},
    {TIMER, "TIMER", 0, "Timer", ""},
    {TIMER0, "TIMER0", 0, "Timer 0", ""},
    {TIMER1, "TIMER1", 0, "Timer 1", ""},
    {TIMER2, "TIMER2", 0, "Timer 2", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

const char *WM_event_type_name(int type)
{
  for (const EnumPropertyItem *item = WM_event_type_items; item->identifier; item++) {
    if (item->identifier[0] && item->value == type) {
      return item->name;
    }
  }
  return "";
}

static void wm_text_append(char *text, const char *part, size_t capacity)
{
  size_t used = std::strlen(text);
  QVI_str_copy_bounded(text + used, part, capacity - used);
}

char *WM_keymap_item_to_text(const wmKeyMapItem *kmi, char *buffer, int len)
{
  char text[128] = "";
  if (kmi->shift == KM_ANY && kmi->ctrl == KM_ANY && kmi->alt == KM_ANY &&
      kmi->oskey == KM_ANY) {
    wm_text_append(text, "Any ", sizeof(text));
  }
  else {
    const struct {
      short state;
      const char *name;
    } modifiers[] = {
        {kmi->shift, "Shift "}, {kmi->ctrl, "Ctrl "}, {kmi->alt, "Alt "}, {kmi->oskey, "Cmd "}};
    for (const auto &m : modifiers) {
      if (m.state) {
        wm_text_append(text, m.name, sizeof(text));
      }
    }
  }
  if (kmi->keymodifier) {
    wm_text_append(text, WM_event_type_name(kmi->keymodifier), sizeof(text));
    wm_text_append(text, " ", sizeof(text));
  }
  wm_text_append(text, WM_event_type_name(kmi->type), sizeof(text));
  QVI_str_copy_bounded(buffer, text, static_cast<size_t>(len));
  return buffer;
}

static bool wm_binding_part_equal(int a, int b)
{
  return a == KM_ANY || b == KM_ANY || a == b;
}

bool WM_keymap_item_same_binding(const wmKeyMapItem *a, const wmKeyMapItem *b)
{
  if ((a->flag & KMI_INACTIVE) || (b->flag & KMI_INACTIVE)) {
    return false;
  }
  return wm_binding_part_equal(wm_event_type_resolve(a->type), wm_event_type_resolve(b->type)) &&
         wm_binding_part_equal(a->val, b->val) && wm_binding_part_equal(a->shift, b->shift) &&
         wm_binding_part_equal(a->ctrl, b->ctrl) && wm_binding_part_equal(a->alt, b->alt) &&
         wm_binding_part_equal(a->oskey, b->oskey) && a->keymodifier == b->keymodifier;
}

/* ---------------------------------------------------------------------- */
/* The keymap in force for an operator                                     */

static const char *wm_transform_keymap_name(int spacetype)
{
  switch (spacetype) {
    case SPACE_VIEW3D: return "3D View";
    case SPACE_IPO: return "Graph Editor";
    case SPACE_IMAGE: return "UV Editor";
    case SPACE_SEQ: return "Sequencer";
    case SPACE_ACTION: return "Dopesheet";
    case SPACE_NLA: return "NLA Editor";
    case SPACE_NODE: return "Node Editor";
    default: return nullptr;
  }
}

static const char *wm_paint_keymap_name(int mode)
{
  switch (mode) {
    case CTX_MODE_PAINT_VERTEX: return "Vertex Paint";
    case CTX_MODE_PAINT_WEIGHT: return "Weight Paint";
    case CTX_MODE_PAINT_TEXTURE: return "Image Paint";
    default: return nullptr;
  }
}

wmKeyMap *WM_keymap_from_opname(bContext *C, const char *idname)
{
  ScrArea *area = CTX_get_area(C);
  const int space = area ? area->spacetype : 0;
  /* In order: the first identifier part that matches decides; true in the last column means
   * the keymap belongs to the context area's editor. */
  static const struct {
    const char *part;
    const char *keymap;
    bool in_space;
  } table[] = {
      {"WM_OT", "Window", false},
      {"SCREEN_OT", "Screen", false},
      {"GPENCIL_OT", "Grease Pencil", false},
      {"MARKER_OT", "Markers", false},
      {"VIEW3D_OT", "3D View", true},
      {"OBJECT_OT", "Object Mode", false},
      {"MESH_OT", "Mesh", false},
      {"CURVE_OT", "Curve", false},
      {"ARMATURE_OT", "Armature", false},
      {"POSE_OT", "Pose", false},
      {"SCULPT_OT", "Sculpt", false},
      {"MBALL_OT", "Metaball", false},
      {"LATTICE_OT", "Lattice", false},
      {"PARTICLE_OT", "Particle", false},
      {"FONT_OT", "Font", false},
      {"PAINT_OT_face_select", "Face Mask", true},
      {"PAINT_OT", nullptr, false},
      {"TIME_OT", "Timeline", true},
      {"IMAGE_OT", "Image", true},
      {"UV_OT", "UV Editor", true},
      {"NODE_OT", "Node Editor", true},
      {"ANIM_OT_channels", "Animation Channels", true},
      {"ANIM_OT", "Animation", false},
      {"GRAPH_OT", "Graph Editor", true},
      {"ACTION_OT", "Dopesheet", true},
      {"NLA_OT", "NLA Editor", true},
      {"SCRIPT_OT", "Script", true},
      {"TEXT_OT", "Text", true},
      {"SEQUENCER_OT", "Sequencer", true},
      {"CONSOLE_OT", "Console", true},
      {"TRANSFORM_OT", nullptr, true},
  };
  for (const auto &row : table) {
    if (!std::strstr(idname, row.part)) {
      continue;
    }
    const char *name = row.keymap;
    if (!name) {
      name = std::strcmp(row.part, "PAINT_OT") == 0 ? wm_paint_keymap_name(CTX_get_mode(C)) :
                                                      wm_transform_keymap_name(space);
    }
    return name ? WM_keymap_lookup_active(C, name, row.in_space ? space : 0, 0) : nullptr;
  }
  return nullptr;
}

/* ---------------------------------------------------------------------- */
/* Which key runs an operator                                              */

static bool wm_hotkey_type(int type)
{
  if (type >= WM_KEY_UNMAPPED && type <= WM_KEY_GR_LESS) {
    return false;
  }
  if (type >= LEFT_CTRL && type <= ESC) {
    return false;
  }
  return (type >= 1 && type <= 16) || (type >= 32 && type <= 320);
}

static wmKeyMapItem *wm_keymap_item_in_handlers(bContext *C, ListBase *handlers,
                                                const char *idname, IDProperty *properties,
                                                bool hotkey, wmKeyMap **r_keymap)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  for (auto *h = static_cast<wmHandlerEntry *>(handlers->first); h; h = h->next) {
    if (!h->bound_keymap) {
      continue;
    }
    wmKeyMap *keymap = WM_keymap_resolve_active(wm, h->bound_keymap);
    if (keymap->poll && !keymap->poll(C)) {
      continue;
    }
    for (auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi; kmi = kmi->next) {
      if (std::strcmp(kmi->idname, idname) != 0 || !WM_event_type_name(kmi->type)[0]) {
        continue;
      }
      if (hotkey && !wm_hotkey_type(kmi->type)) {
        continue;
      }
      if (properties && !(kmi->ptr && IDP_equals(properties, kmi->properties))) {
        continue;
      }
      if (r_keymap) {
        *r_keymap = keymap;
      }
      return kmi;
    }
  }
  return nullptr;
}

static ARegion *wm_shortcut_region(bContext *C, int opcontext)
{
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  int wanted;
  switch (opcontext) {
    case WM_OP_INVOKE_REGION_WIN:
    case WM_OP_EXEC_REGION_WIN: wanted = 0; break;
    case WM_OP_INVOKE_REGION_CHANNELS:
    case WM_OP_EXEC_REGION_CHANNELS: wanted = 2; break;
    case WM_OP_INVOKE_REGION_PREVIEW:
    case WM_OP_EXEC_REGION_PREVIEW: wanted = 7; break;
    default: return region;
  }
  if (region && region->regiontype == wanted) {
    return region;
  }
  if (!area) {
    return nullptr;
  }
  for (auto *r = static_cast<ARegion *>(area->regionbase.first); r; r = r->next) {
    if (r->regiontype == wanted) {
      return r;
    }
  }
  return nullptr;
}

static wmKeyMapItem *wm_operator_shortcut_find(bContext *C, const char *idname, int opcontext,
                                               IDProperty *properties, bool hotkey,
                                               wmKeyMap **r_keymap)
{
  wmWindow *win = CTX_get_window(C);
  ScrArea *area = CTX_get_area(C);
  ARegion *region = wm_shortcut_region(C, opcontext);
  ListBase *lists[3] = {win ? &win->handlers : nullptr, area ? &area->handlers : nullptr,
                        region ? &region->handlers : nullptr};
  for (ListBase *handlers : lists) {
    if (!handlers) {
      continue;
    }
    if (wmKeyMapItem *kmi =
            wm_keymap_item_in_handlers(C, handlers, idname, properties, hotkey, r_keymap)) {
      return kmi;
    }
  }
  return nullptr;
}

static wmKeyMapItem *wm_operator_shortcut_best(bContext *C, const char *idname, int opcontext,
                                               IDProperty *properties, bool hotkey,
                                               wmKeyMap **r_keymap)
{
  wmKeyMapItem *kmi = nullptr;
  if (properties) {
    kmi = wm_operator_shortcut_find(C, idname, opcontext, properties, hotkey, r_keymap);
  }
  if (!kmi) {
    kmi = wm_operator_shortcut_find(C, idname, opcontext, nullptr, hotkey, r_keymap);
  }
  return kmi;
}

char *WM_operator_shortcut_text(bContext *C, const char *idname, int opcontext,
                                IDProperty *properties, char *buffer, int len)
{
  wmKeyMapItem *kmi = wm_operator_shortcut_best(C, idname, opcontext, properties, false, nullptr);
  return kmi ? WM_keymap_item_to_text(kmi, buffer, len) : nullptr;
}

int WM_operator_shortcut_id(bContext *C, const char *idname, int opcontext,
                            IDProperty *properties, bool hotkey, wmKeyMap **r_keymap)
{
  wmKeyMapItem *kmi = wm_operator_shortcut_best(C, idname, opcontext, properties, hotkey,
                                                r_keymap);
  return kmi ? kmi->id : 0;
}

/* ---------------------------------------------------------------------- */
/* The "Window" keymap                                                     */

void wm_window_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Window", 0, 0);
  const int press = WM_EVENT_PRESS;

  WM_keymap_item_ensure(km, "WM_OT_window_duplicate", W, press, KM_CTRL | KM_ALT, 0);
  WM_keymap_item_add(km, "WM_OT_read_homefile", N, press, KM_CTRL, 0);
  WM_keymap_item_add(km, "WM_OT_save_homefile", U, press, KM_CTRL, 0);
  WM_keymap_item_add_menu(km, "INFO_MT_file_open_recent", O, press, KM_SHIFT | KM_CTRL, 0);
  WM_keymap_item_add(km, "WM_OT_open_mainfile", O, press, KM_CTRL, 0);
  WM_keymap_item_add(km, "WM_OT_open_mainfile", F1, press, 0, 0);
  WM_keymap_item_add(km, "WM_OT_link_append", O, press, KM_CTRL | KM_ALT, 0);
  wmKeyMapItem *kmi = WM_keymap_item_add(km, "WM_OT_link_append", F1, press, KM_SHIFT, 0);
  wm_keymap_item_boolean_set(kmi, "link", false);
  wm_keymap_item_boolean_set(kmi, "instance_groups", false);
  WM_keymap_item_add(km, "WM_OT_save_mainfile", S, press, KM_CTRL, 0);
  WM_keymap_item_add(km, "WM_OT_save_mainfile", W, press, KM_CTRL, 0);
  WM_keymap_item_add(km, "WM_OT_save_as_mainfile", S, press, KM_SHIFT | KM_CTRL, 0);
  WM_keymap_item_add(km, "WM_OT_save_as_mainfile", F1 + 1, press, 0, 0);
  WM_keymap_item_ensure(km, "WM_OT_window_fullscreen_toggle", F1 + 10, press, KM_ALT, 0);
  WM_keymap_item_add(km, "WM_OT_exit_quorvix", Q, press, KM_CTRL, 0);
  WM_keymap_item_ensure(km, "WM_OT_redraw_timer", T, press, KM_CTRL | KM_ALT, 0);
  WM_keymap_item_ensure(km, "WM_OT_debug_menu", D, press, KM_CTRL | KM_ALT, 0);
  WM_keymap_item_ensure(km, "WM_OT_search_menu", SPACE, press, 0, 0);

  static const char *const editors[] = {"LOGIC_EDITOR",    "NODE_EDITOR",  "CONSOLE",
                                        "VIEW_3D",         "GRAPH_EDITOR", "PROPERTIES",
                                        "SEQUENCE_EDITOR", "OUTLINER",     "IMAGE_EDITOR",
                                        "TEXT_EDITOR",     "DOPESHEET_EDITOR"};
  for (int i = 0; i < 11; i++) {
    kmi = WM_keymap_item_add(km, "WM_OT_context_set_enum", F1 + 1 + i, press, KM_SHIFT, 0);
    wm_keymap_item_string_set(kmi, "path", "area.type");
    wm_keymap_item_string_set(kmi, "value", editors[i]);
  }
}
