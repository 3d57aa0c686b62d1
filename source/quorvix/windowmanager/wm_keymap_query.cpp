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

// Reads keymaps to tell what a key does and which key runs an operator. The shortcut search walks
// the handlers of the window, the area and a region, resolves each bound keymap to the version in
// force, and returns the first fitting item, which is then given out as text or as an id. A
// separate table maps operator identifiers to the keymap where a new binding belongs. The last
// function fills the default "Window" keymap and relies on the difference between adding an item
// and ensuring one.
const EnumPropertyItem *const WM_event_type_items = rna_event_type_items;

const char *WM_event_type_name(int type)
{
  for (const EnumPropertyItem *item = WM_event_type_items; item->identifier; item++) {
    // Entries with an empty identifier only structure the list and are passed over.
    if (item->identifier[0] && item->value == type) {
      return item->name;
    }
  }
  // An unknown type gives an empty string rather than null, and the shortcut search tests the
  // first character for this.
  return "";
}

static void wm_text_append(char *text, const char *part, size_t capacity)
{
  size_t used = std::strlen(text);
  // The copy is bounded by the space left: with 6 characters used of 128, 122 remain, including
  // the terminator. Longer text is cut.
  QVI_str_copy_bounded(text + used, part, capacity - used);
}

char *WM_keymap_item_to_text(const wmKeyMapItem *kmi, char *buffer, int len)
{
  char text[128] = "";
  // "Any" is written only if all four modifiers are KM_ANY; otherwise each modifier is looked at
  // by itself.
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
      // States 1 and 2 print the same word. With shift 1 and ctrl 2 the text begins "Shift Ctrl ",
      // followed by the name of the key.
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

// KM_ANY on either side matches everything, so the relation does not chain: 0 matches KM_ANY and
// KM_ANY matches 1, but 0 does not match 1.
static bool wm_binding_part_equal(int a, int b)
{
  return a == KM_ANY || b == KM_ANY || a == b;
}

bool WM_keymap_item_same_binding(const wmKeyMapItem *a, const wmKeyMapItem *b)
{
  // An inactive item binds nothing, so it equals no other item, not even itself.
  if ((a->flag & KMI_INACTIVE) || (b->flag & KMI_INACTIVE)) {
    return false;
  }
  // Types are resolved first so that codes which the preferences remap to the same event compare
  // equal. The key modifier has no wildcard and must be identical.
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

// Maps an operator identifier to a keymap by the first table row whose part occurs in it. Longer
// parts must stay above the shorter ones they contain: "PAINT_OT_face_select" has to come before
// "PAINT_OT", or the Face Mask row would not be reached.
wmKeyMap *WM_keymap_from_opname(bContext *C, const char *idname)
{
  ScrArea *area = CTX_get_area(C);
  const int space = area ? area->spacetype : 0;
  /* In order: the first identifier part that matches decides; true in the last column means
   * the keymap belongs to the context area's editor. */
  static const struct {
    const char *part;
    // Null means that the name depends on the context: the paint mode for PAINT_OT, the editor
    // type for TRANSFORM_OT.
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
    // No name, as for a transform operator in an editor without a transform keymap, gives null. In
    // a graph editor, TRANSFORM_OT looks up "Graph Editor" with that editor's space and region 0.
    return name ? WM_keymap_lookup_active(C, name, row.in_space ? space : 0, 0) : nullptr;
  }
  return nullptr;
}

/* ---------------------------------------------------------------------- */
/* Which key runs an operator                                              */

static bool wm_hotkey_type(int type)
{
  // The exclusions are tested first and win over the ranges accepted at the end. There 16 and 32
  // pass, while 0 and 17 to 31 are refused.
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
    // Resolved first, so the user's edited items are the ones searched and the poll tested next is
    // the one just refreshed.
    wmKeyMap *keymap = WM_keymap_resolve_active(wm, h->bound_keymap);
    if (keymap->poll && !keymap->poll(C)) {
      continue;
    }
    for (auto *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi; kmi = kmi->next) {
      // An item whose event has no name is skipped, as it would give an empty shortcut text.
      if (std::strcmp(kmi->idname, idname) != 0 || !WM_event_type_name(kmi->type)[0]) {
        continue;
      }
      if (hotkey && !wm_hotkey_type(kmi->type)) {
        continue;
      }
      // When properties are given they must be equal as a whole; null accepts an item with any
      // properties.
      if (properties && !(kmi->ptr && IDP_equals(properties, kmi->properties))) {
        continue;
      }
      // Written only on a match, so the caller's pointer is untouched when nothing is found.
      if (r_keymap) {
        *r_keymap = keymap;
      }
      return kmi;
    }
  }
  return nullptr;
}

// Picks the region whose handlers are searched. Contexts that name a region type prefer the
// current region if it fits, then the first of that type in the area; other contexts use the
// current region as it is.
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
  // Searched from the window inwards, so a window binding is reported ahead of an area or region
  // binding for the same operator.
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
    // Falls back to a match on the operator alone, so the key found may run it with other
    // properties than those asked for.
    kmi = wm_operator_shortcut_find(C, idname, opcontext, nullptr, hotkey, r_keymap);
  }
  return kmi;
}

char *WM_operator_shortcut_text(bContext *C, const char *idname, int opcontext,
                                IDProperty *properties, char *buffer, int len)
{
  wmKeyMapItem *kmi = wm_operator_shortcut_best(C, idname, opcontext, properties, false, nullptr);
  // The buffer is written only when an item is found; otherwise the result is null.
  return kmi ? WM_keymap_item_to_text(kmi, buffer, len) : nullptr;
}

int WM_operator_shortcut_id(bContext *C, const char *idname, int opcontext,
                            IDProperty *properties, bool hotkey, wmKeyMap **r_keymap)
{
  wmKeyMapItem *kmi = wm_operator_shortcut_best(C, idname, opcontext, properties, hotkey,
                                                r_keymap);
  // Zero stands for no shortcut.
  return kmi ? kmi->id : 0;
}

/* ---------------------------------------------------------------------- */
/* The "Window" keymap                                                     */

void wm_window_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Window", 0, 0);
  const int press = WM_EVENT_PRESS;

  // WM_keymap_item_ensure compares operator names only, so it fits operators with a single binding
  // here. Those with several, such as WM_OT_open_mainfile on O and on F1, must use
  // WM_keymap_item_add, or the second binding would be lost.
  WM_keymap_item_ensure(km, "WM_OT_window_duplicate", W, press, KM_CTRL | KM_ALT, 0);
  WM_keymap_item_add(km, "WM_OT_read_homefile", N, press, KM_CTRL, 0);
  WM_keymap_item_add(km, "WM_OT_save_homefile", U, press, KM_CTRL, 0);
  WM_keymap_item_add_menu(km, "INFO_MT_file_open_recent", O, press, KM_SHIFT | KM_CTRL, 0);
  WM_keymap_item_add(km, "WM_OT_open_mainfile", O, press, KM_CTRL, 0);
  WM_keymap_item_add(km, "WM_OT_open_mainfile", F1, press, 0, 0);
  WM_keymap_item_add(km, "WM_OT_link_append", O, press, KM_CTRL | KM_ALT, 0);
  wmKeyMapItem *kmi = WM_keymap_item_add(km, "WM_OT_link_append", F1, press, KM_SHIFT, 0);
  // These properties set this binding apart from the one on O above, which runs the same operator
  // without them.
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
  // The eleven editors take the codes F1 + 1 to F1 + 11 in table order; i = 3 gives F1 + 4 and
  // "VIEW_3D". The bound must match the length of the table.
  for (int i = 0; i < 11; i++) {
    // All these items share one operator name, so ensuring instead of adding would return the
    // first item each time and overwrite its value.
    kmi = WM_keymap_item_add(km, "WM_OT_context_set_enum", F1 + 1 + i, press, KM_SHIFT, 0);
    wm_keymap_item_string_set(kmi, "path", "area.type");
    wm_keymap_item_string_set(kmi, "value", editors[i]);
  }
}
