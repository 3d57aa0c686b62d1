/* The node editor's operator types, macros and two keymaps, the properties-region toggle and
 * the panels of that region. */
#include "node_intern.h"

#include "ED_screen.h"
#include "ED_transform.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_idprop.h"
#include "QKE_node.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "idprop_types.h"
#include "node_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstring>

namespace
{

// Asks for a node editor area and nothing more, unlike the poll that node_op_define gives to the
// other operators.
bool properties_poll(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  return area && area->spacetype == SPACE_NODE;
}

int properties_exec(bContext *C, wmOperator *)
{
  ScrArea *area = CTX_get_area(C);
  // The region may be created here on first use. Without an area or region nothing is toggled, but
  // the operator still finishes.
  ARegion *region = area ? node_properties_region_find_or_add(area) : nullptr;
  if (region) {
    ED_region_hide_toggle(C, region);
  }
  return OPERATOR_FINISHED;
}

/* ---- panels ---- */

int item_panel_poll(const bContext *C, PanelType *)
{
  auto *snode = static_cast<SpaceNode *>(CTX_get_space_data(C));
  return snode && snode->spacetype == SPACE_NODE && snode->nodetree;
}

void item_panel_block_handle(bContext *C, void *, int event)
{
  if (event == 2) {
    ED_area_mark_redraw(CTX_get_area(C));
  }
}

// Draws the name of the edited tree's active node, then the buttons of its type if that type
// supplies a callback. With no active node or no layout the panel stays empty.
void item_panel_draw(const bContext *C, Panel *panel)
{
  auto *snode = static_cast<SpaceNode *>(CTX_get_space_data(C));
  auto *layout = static_cast<uiLayout *>(panel->layout);
  bNode *node = snode ? QKE_node_get_active(snode->edittree) : nullptr;
  if (!node || !layout) {
    return;
  }
  // Attached to the block that holds the buttons below, so that their events reach the handler,
  // which redraws the area for event 2.
  uiBlockHandleFuncSet(uiLayoutBlock(layout), item_panel_block_handle, nullptr);
  PointerRNA ptr;
  RNA_pointer_make(&snode->edittree->id, RNA_struct_find("Node"), node, &ptr);
  uiItemR(layout, &ptr, "name", 0, nullptr, ICON_NODE);
  if (node->typeinfo && node->typeinfo->butfunc) {
    node->typeinfo->butfunc(layout, const_cast<bContext *>(C), &ptr);
  }
}

void gpencil_panel_draw(const bContext *C, Panel *panel)
{
  // The hook is optional. The panel is registered either way and stays empty while the hook is
  // unset.
  if (ED_node_editor_hooks.gpencil_panel_draw) {
    ED_node_editor_hooks.gpencil_panel_draw(C, panel);
  }
}

// Allocates a panel type and hands it to the region type's list, which keeps the pointer, so it
// must not be freed here. A null poll is stored as it is.
void panel_type_add(ARegionType *art, const char *idname, const char *label, const char *tag,
                    int (*poll)(const bContext *, PanelType *),
                    void (*draw)(const bContext *, Panel *))
{
  auto *pt = MEM_calloc_struct<PanelType>(tag);
  // Copying one byte less than the field holds relies on the zeroed allocation for the terminator.
  // Longer names are cut off.
  std::strncpy(pt->idname, idname, sizeof(pt->idname) - 1);
  std::strncpy(pt->label, label, sizeof(pt->label) - 1);
  pt->space_type = SPACE_NODE;
  pt->region_type = RGN_TYPE_UI;
  pt->poll = poll;
  pt->draw = draw;
  QVI_list_push_back(&art->paneltypes, pt);
}

/* ---- keymaps ---- */

constexpr int PRESS = WM_EVENT_PRESS, ANY = WM_EVENT_ANY;

// One row of the key table, with room for a single operator setting. Booleans are stored as a
// float too, any nonzero value meaning true; a null prop leaves the operator's defaults.
struct KeyItem {
  const char *idname;
  int type, value, modifier;
  const char *prop; /* one boolean or float setting */
  float prop_value;
};

// The rows are added to the keymap in this order. Link, resize and the visibility toggle share the
// plain left press, which works because link_invoke passes the event on when no socket is hit. The
// menu row has no setting here; node_keymaps_define fills in its menu name.
const KeyItem node_editor_items[] = {
    {"NODE_OT_select", ACTIONMOUSE, PRESS, 0, nullptr, 0},
    {"NODE_OT_select", SELECTMOUSE, PRESS, 0, nullptr, 0},
    {"NODE_OT_select", ACTIONMOUSE, PRESS, KM_SHIFT, "extend", 1},
    {"NODE_OT_select", SELECTMOUSE, PRESS, KM_SHIFT, "extend", 1},
    {"NODE_OT_select_border", EVT_TWEAK_S, ANY, 0, "tweak", 1},
    {"NODE_OT_link", LEFTMOUSE, PRESS, 0, nullptr, 0},
    {"NODE_OT_resize", LEFTMOUSE, PRESS, 0, nullptr, 0},
    {"NODE_OT_visibility_toggle", LEFTMOUSE, PRESS, 0, nullptr, 0},
    {"NODE_OT_links_cut", LEFTMOUSE, PRESS, KM_CTRL, nullptr, 0},
    {"NODE_OT_select_link_viewer", LEFTMOUSE, PRESS, KM_SHIFT | KM_CTRL, nullptr, 0},
    {"NODE_OT_backimage_move", MIDDLEMOUSE, PRESS, KM_ALT, nullptr, 0},
    {"NODE_OT_backimage_zoom", V, PRESS, 0, "factor", 0.83333f},
    {"NODE_OT_backimage_zoom", V, PRESS, KM_ALT, "factor", 1.2f},
    {"NODE_OT_link_make", F, PRESS, 0, nullptr, 0},
    {"NODE_OT_link_make", F, PRESS, KM_CTRL, "replace", 1},
    {"WM_OT_call_menu", A, PRESS, KM_SHIFT, nullptr, 0},
    {"NODE_OT_duplicate_move", D, PRESS, KM_SHIFT, nullptr, 0},
    {"NODE_OT_hide", H, PRESS, 0, nullptr, 0},
    {"NODE_OT_mute", M, PRESS, 0, nullptr, 0},
    {"NODE_OT_show_cyclic_dependencies", C, PRESS, 0, nullptr, 0},
    {"NODE_OT_view_all", HOME, PRESS, 0, nullptr, 0},
    {"NODE_OT_select_border", B, PRESS, 0, nullptr, 0},
    {"NODE_OT_delete", X, PRESS, 0, nullptr, 0},
    {"NODE_OT_delete", DEL, PRESS, 0, nullptr, 0},
    {"NODE_OT_delete", BACK_SPACE, PRESS, 0, nullptr, 0},
    {"NODE_OT_select_all", A, PRESS, 0, nullptr, 0},
    {"NODE_OT_select_linked_to", L, PRESS, KM_SHIFT, nullptr, 0},
    {"NODE_OT_select_linked_from", L, PRESS, 0, nullptr, 0},
    {"NODE_OT_select_same_type", G, PRESS, KM_SHIFT, nullptr, 0},
    {"NODE_OT_select_same_type_next", RIGHT_BRACKET, PRESS, KM_SHIFT, nullptr, 0},
    {"NODE_OT_select_same_type_prev", LEFT_BRACKET, PRESS, KM_SHIFT, nullptr, 0},
    {"NODE_OT_group_make", G, PRESS, KM_CTRL, nullptr, 0},
    {"NODE_OT_group_ungroup", G, PRESS, KM_ALT, nullptr, 0},
    {"NODE_OT_group_edit", TAB, PRESS, 0, nullptr, 0},
    {"NODE_OT_read_renderlayers", R, PRESS, 0, nullptr, 0},
    {"NODE_OT_read_fullsamplelayers", R, PRESS, KM_SHIFT, nullptr, 0},
};

} // namespace

// Sets its fields directly instead of using node_op_define, since it needs its own poll and sets
// no flags.
void NODE_OT_properties(wmOperatorType *ot)
{
  ot->ui_name = "Properties";
  ot->idname = "NODE_OT_properties";
  ot->tip = "Toggles the properties panel display";
  ot->on_exec = properties_exec;
  ot->on_poll = properties_poll;
}

// Both panels go to the region type passed in. The grease pencil one has no poll, so the test for
// a node tree applies to the active node panel alone.
void node_properties_panels_register(ARegionType *art)
{
  panel_type_add(art, "NODE_PT_item", "Active Node", "spacetype node panel active node",
                 item_panel_poll, item_panel_draw);
  panel_type_add(art, "NODE_PT_gpencil", "Grease Pencil", "spacetype node panel gpencil",
                 nullptr, gpencil_panel_draw);
}

bool node_poll_active(bContext *C)
{
  return ED_poll_node_editor_active(C) != 0;
}

// Casts without checking the space type. The operators that use it rely on their poll having
// accepted the context first.
SpaceNode *node_space_of(bContext *C)
{
  return static_cast<SpaceNode *>(CTX_get_space_data(C));
}

// Fills in what the node operators have in common, including the poll. Callers add their own
// callbacks and properties afterwards, and a caller that needs another poll must set it after this
// call. The tip may be null, as it is for NODE_OT_link.
void node_op_define(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                    short flag)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = node_poll_active;
  ot->flag = flag;
}

// An operator type has to be listed here to be registered. The key table and the macros refer to
// operators by idname string, so a missing entry or a renamed operator is not caught when
// compiling.
void node_operatortypes_register(void)
{
  static void (*const defines[])(wmOperatorType *) = {
      NODE_OT_properties,
      NODE_OT_select,
      NODE_OT_select_all,
      NODE_OT_select_linked_to,
      NODE_OT_select_linked_from,
      NODE_OT_select_border,
      NODE_OT_select_same_type,
      NODE_OT_select_same_type_next,
      NODE_OT_select_same_type_prev,
      NODE_OT_view_all,
      NODE_OT_visibility_toggle,
      NODE_OT_mute,
      NODE_OT_hide,
      NODE_OT_show_cyclic_dependencies,
      NODE_OT_duplicate,
      NODE_OT_delete,
      NODE_OT_resize,
      NODE_OT_link,
      NODE_OT_link_make,
      NODE_OT_links_cut,
      NODE_OT_group_make,
      NODE_OT_group_ungroup,
      NODE_OT_group_edit,
      NODE_OT_link_viewer,
      NODE_OT_read_renderlayers,
      NODE_OT_read_fullsamplelayers,
      NODE_OT_backimage_move,
      NODE_OT_backimage_zoom,
      NODE_OT_add_file,
  };
  for (auto *define : defines) {
    WM_operatortype_register(define);
  }
}

void ED_node_operator_macros_define(void)
{
  // Steps are added just when registration returned a type. Their order counts: the copies must
  // exist before they can be moved.
  if (wmOperatorType *ot = WM_macro_type_register("NODE_OT_duplicate_move", "Duplicate",
                                                  OPTYPE_REGISTER | OPTYPE_UNDO)) {
    WM_macro_step_add(ot, "NODE_OT_duplicate");
    WM_macro_step_add(ot, "TRANSFORM_OT_translate");
  }
  // Selecting comes first because link_viewer_exec works on the active node. One click can then
  // pick a node and show it in the viewer.
  if (wmOperatorType *ot = WM_macro_type_register("NODE_OT_select_link_viewer", "Link Viewer",
                                                  OPTYPE_UNDO)) {
    WM_macro_step_add(ot, "NODE_OT_select");
    WM_macro_step_add(ot, "NODE_OT_link_viewer");
  }
}

// Defines two keymaps for the node space: a generic one with the properties toggle, and the
// editor's own, filled from the table and then with the transform items.
void node_keymaps_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Node Generic", SPACE_NODE, 0);
  WM_keymap_item_add(km, "NODE_OT_properties", N, PRESS, 0, 0);

  km = WM_keymap_ensure(keyconf, "Node Editor", SPACE_NODE, 0);
  for (const KeyItem &item : node_editor_items) {
    wmKeyMapItem *kmi = WM_keymap_item_add(km, item.idname, item.type, item.value,
                                           item.modifier, 0);
    // No item was made, so there is nothing to set properties on; the remaining rows are still
    // added.
    if (!kmi) {
      continue;
    }
    if (std::strcmp(item.idname, "WM_OT_call_menu") == 0) {
      wm_keymap_item_string_set(kmi, "name", "NODE_MT_add");
    }
    else if (item.prop && std::strcmp(item.prop, "factor") == 0) {
      // The one float setting is written as an ID property, because the last branch can store no
      // more than true or false. The two factors in the table nearly cancel out: 0.83333 * 1.2 is
      // about 1.
      IDPropertyTemplate tmpl = {};
      tmpl.f = item.prop_value;
      IDP_group_replace(kmi->properties, IDP_create(IDP_FLOAT, tmpl, "factor"));
    }
    else if (item.prop) {
      wm_keymap_item_boolean_set(kmi, item.prop, item.prop_value != 0.0f);
    }
  }
  ED_transform_keymap_items_for_space(keyconf, km, SPACE_NODE);
}
