/* The tool shelf (operators the user chose for a context mode, and the "Add Tool" search) and
 * the redo panel, which re-runs the last undoable registered operator, undone first, whenever
 * one of its properties changes. */
#include "ED_view3d.h"
#include "HOOK_registry.h"
#include "view3d_intern.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_idprop.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "UI_search.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "screen_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

/* An entry of the space type's tool list (the list lives as long as the program). */
struct CustomTool {
  CustomTool *next, *prev;
  // Holds the operator's idname, by which the shelf finds it again, and not the name shown to the
  // user.
  char opname[64];
  char context[64];
};

// The search field edits this buffer directly, so it has to outlive the function that builds the
// popup. It is shared by all such popups and emptied when one opens.
char tool_search_text[64];

SpaceType *context_space_type(const bContext *C)
{
  const auto *sl = static_cast<const SpaceLink *>(CTX_get_space_data(C));
  return sl ? QKE_spacetype_find_by_id(sl->spacetype) : nullptr;
}

// Tries every start position in text: "cub" is found in "Add Cube" at the fifth character. An
// empty part matches any text, so an empty search field offers every operator that passes the
// poll.
bool contains_ignoring_case(const char *text, const char *part)
{
  const size_t n = std::strlen(part);
  for (const char *at = text; *at; at++) {
    size_t i = 0;
    // The casts matter because tolower is undefined for negative char values, which bytes outside
    // ASCII can be.
    while (i < n && at[i] &&
           std::tolower(static_cast<unsigned char>(at[i])) ==
               std::tolower(static_cast<unsigned char>(part[i]))) {
      i++;
    }
    if (i == n) {
      return true;
    }
  }
  return n == 0;
}

// Offers the operators whose shown name contains the text and that can run in the current context.
// The operator type travels as the item's data and comes back as chosen in tool_search_choose.
void tool_search_items(const bContext *C, void * /*tools*/, const char *text, void *items)
{
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    if (!contains_ignoring_case(ot->ui_name, text) ||
        !WM_operatortype_poll_check(const_cast<bContext *>(C), ot)) {
      continue;
    }
    if (!uiSearchItemsAppend(items, ot->ui_name, ot, 0)) {
      break;
    }
  }
}

void tool_search_choose(bContext *C, void *tools, void *chosen)
{
  auto *ot = static_cast<wmOperatorType *>(chosen);
  // tools is null when the popup was opened without a known space type, and the choice is then
  // dropped.
  if (!tools || !ot) {
    return;
  }
  CustomTool *tool = MEM_calloc_struct<CustomTool>("CustomTool");
  QVI_str_copy_bounded(tool->opname, ot->idname, sizeof(tool->opname));
  // The tool is tied to the mode that is active at the moment of choosing, and the shelf shows it
  // in that mode only. Choosing the same operator twice adds two entries.
  QVI_str_copy_bounded(tool->context, CTX_get_mode_name(C), sizeof(tool->context));
  QVI_list_push_back(static_cast<ListBase *>(tools), tool);
}

uiBlock *tool_search_menu(bContext *C, ARegion *region, void *tools)
{
  tool_search_text[0] = '\0';
  uiBlock *block = uiBlockCreate(C, region, "_popup", EMBOSS_NORMAL);
  uiBlockFlagAdd(block, BLOCK_MENU | 0x2u | 0x4u);
  uiButDefine(block, BTYPE_LABEL, 0, "", 10, 15, 150, short(uiSearchBoxDefaultHeight()), nullptr,
              0, 0, 0, 0, nullptr);
  uiBut *field = uiButDefineSearch(block, tool_search_text, 0, ICON_VIEWZOOM,
                                   sizeof(tool_search_text), 10, 0, 150, 19, 0, 0, "");
  if (field) {
    uiButSearchFuncSet(field, tool_search_items, tools, tool_search_choose, nullptr);
  }
  uiBlockBoundsSet(block, 6);
  uiBlockDirectionSet(block, UI_DIR_DOWN);
  uiBlockFinish(C, block);
  /* The search field takes the keys at once. */
  wmWindow *win = CTX_get_window(C);
  if (win && field) {
    // Starting from the window's last event state keeps its other fields meaningful for the
    // handler; a window without one gets an all-zero event.
    wmEvent event = win->eventstate ? *win->eventstate : wmEvent{};
    // The copy must not carry over the links of the event it was taken from.
    event.next = event.prev = nullptr;
    event.kind = EVT_OPEN_REQUEST;
    event.state = WM_EVENT_PRESS;
    event.data = field;
    event.data_kind = 0;
    event.data_owned = 0;
    WM_event_queue_append(win, &event);
  }
  return block;
}

void tool_shelf_panel_draw(const bContext *C, Panel *panel)
{
  auto *layout = static_cast<uiLayout *>(panel->layout);
  SpaceType *st = context_space_type(C);
  const char *mode = CTX_get_mode_name(C);
  if (st) {
    // The list hangs on the space type, so all editors of that type share their tools, filtered
    // here by the mode name stored with each.
    for (auto *tool = static_cast<CustomTool *>(st->toolshelf.first); tool; tool = tool->next) {
      if (std::strncmp(tool->context, mode, sizeof(tool->context)) == 0) {
        uiItemOpFull(uiLayoutColumn(layout, 1), tool->opname, nullptr, 0, nullptr,
                     WM_OP_INVOKE_REGION_WIN, 0);
      }
    }
  }
  uiBlock *block = uiLayoutBlock(uiLayoutColumn(layout, 1));
  uiButDefineBlock(block, tool_search_menu, st ? &st->toolshelf : nullptr, "Add Tool", 0, 0, 20,
                   20, "Add Tool in shelf, gets saved in files");
}

// Searches from the newest operator backwards and skips those lacking either flag. If a move was
// followed by an operator that is not registered for undo, the move is returned. The type of a
// returned operator is never null, which the callers rely on.
wmOperator *last_redoable_operator(const bContext *C)
{
  const wmWindowManager *wm = CTX_get_window_manager(C);
  for (auto *op = wm ? static_cast<wmOperator *>(wm->operators.last) : nullptr; op;
       op = op->prev) {
    if (op->type && (op->type->flag & OPTYPE_REGISTER) && (op->type->flag & OPTYPE_UNDO)) {
      return op;
    }
  }
  return nullptr;
}

void redo_panel_header_draw(const bContext *C, Panel *panel)
{
  const wmOperator *op = last_redoable_operator(C);
  QVI_str_copy_bounded(panel->drawname, op ? op->type->ui_name : "Operator",
                       sizeof(panel->drawname));
}

void redo_callback(bContext *C, void *arg, void * /*unused*/)
{
  auto *op = static_cast<wmOperator *>(arg);
  if (!op) {
    return;
  }
  const bool debug = QKE_globals.flags & QKE_GFLAG_DEBUG;
  if (debug) {
    std::printf("operator redo %s\n", op->type->ui_name);
  }
  // The old result has to be undone before the repeat. If a move by 1 is changed to 2, repeating
  // it on top of the old result would give 3.
  ED_undo_restore_named(C, op);
  // A repeat that does not report finished has left no new result, so the undo system is stepped
  // once more.
  if (!(WM_operator_repeat_run(C, op) & OPERATOR_FINISHED)) {
    if (debug) {
      std::printf("operator redo failed %s\n", op->type->ui_name);
    }
    ed_undo_step_run(C, -1, nullptr);
  }
}

void operator_layout(bContext *C, uiLayout *layout, wmOperator *op)
{
  // A macro shows the properties of its steps, each under its own label. The recursion also covers
  // a step that is itself a macro.
  if (op->type->flag & OPTYPE_MACRO) {
    for (auto *step = static_cast<wmOperator *>(op->macro.first); step; step = step->next) {
      uiItemLabel(layout, step->idname, 0);
      operator_layout(C, layout, step);
    }
    return;
  }
  // The group is created on demand and kept by the operator, so that the buttons have a place to
  // store their values and the repeat can read them.
  if (!op->properties) {
    IDPropertyTemplate tmpl = {};
    op->properties = IDP_create(IDP_GROUP, tmpl, "wmOperatorProperties");
  }
  PointerRNA ptr;
  wmWindowManager *wm = CTX_get_window_manager(C);
  RNA_pointer_make(wm ? &wm->id : nullptr, op->type->props_struct, op->properties, &ptr);
  if (op->type->on_draw) {
    // The layout is lent to the operator only for the duration of its own draw function and
    // cleared after it, so no stale pointer remains.
    op->layout = layout;
    op->type->on_draw(C, op);
    op->layout = nullptr;
  }
  else {
    uiLayoutAllProperties(layout, &ptr, 1);
  }
}

void redo_panel_draw(const bContext *C, Panel *panel)
{
  wmOperator *op = last_redoable_operator(C);
  // An operator that could not run in the present context gets an empty panel, since changing its
  // properties would lead to a repeat that cannot work.
  if (!op || !WM_operatortype_poll_check(const_cast<bContext *>(C), op->type)) {
    return;
  }
  auto *layout = static_cast<uiLayout *>(panel->layout);
  // The block keeps the bare operator pointer, and redo_callback receives it when a property in
  // the block changes.
  uiBlockCallbackSet(uiLayoutBlock(layout), redo_callback, op, nullptr);
  operator_layout(const_cast<bContext *>(C), layout, op);
}

// Creates a panel type for the region type art and appends it, so panels are listed in the order
// of registration. The draw functions are still null on return and are filled in by the caller.
PanelType *panel_type_add(ARegionType *art, const char *tag, const char *idname,
                          const char *label)
{
  PanelType *pt = MEM_calloc_struct<PanelType>(tag);
  QVI_str_copy_bounded(pt->idname, idname, sizeof(pt->idname));
  QVI_str_copy_bounded(pt->label, label, sizeof(pt->label));
  pt->space_type = SPACE_VIEW3D;
  pt->region_type = art->regionid;
  QVI_list_push_back(&art->paneltypes, pt);
  return pt;
}

int toolshelf_exec(bContext *C, wmOperator * /*op*/)
{
  ScrArea *area = CTX_get_area(C);
  // Without an area, or without a tools region in it, nothing is toggled, yet the operator still
  // finishes.
  if (ARegion *tools = area ? view3d_tools_region_ensure(area) : nullptr) {
    ED_region_hide_toggle(C, tools);
  }
  return OPERATOR_FINISHED;
}

}  // namespace

void view3d_toolshelf_panels_register(ARegionType *art)
{
  PanelType *pt = panel_type_add(art, "spacetype view3d panel tools", "VIEW3D_PT_tool_shelf",
                                 "Tool Shelf");
  pt->draw = tool_shelf_panel_draw;
}

void view3d_tool_props_panels_register(ARegionType *art)
{
  PanelType *pt = panel_type_add(art, "spacetype view3d panel last operator",
                                 "VIEW3D_PT_last_operator", "Operator");
  // The header function puts the name of the found operator into the panel's title, so the title
  // follows whichever operator the panel body shows.
  pt->draw_header = redo_panel_header_draw;
  pt->draw = redo_panel_draw;
}

void VIEW3D_OT_toolshelf(wmOperatorType *ot)
{
  ot->ui_name = "Tool Shelf";
  ot->idname = "VIEW3D_OT_toolshelf";
  ot->tip = "Toggles tool shelf display";
  ot->on_exec = toolshelf_exec;
  ot->on_poll = [](bContext *C) { return ED_poll_view3d_active(C) != 0; };
}
