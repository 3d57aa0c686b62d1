/* The logic editor space type (17, "Logic"): its record with three regions, the region listener,
 * the header with its placeholder pulldowns, the keymap and the properties-region toggle. */
#include "logic_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "event_codes.h"
#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

namespace
{

constexpr int LOGIC_HEADER_HEIGHT = 26;
constexpr int LOGIC_PROPERTIES_WIDTH = 220;
/* Theme colours: the main region's back, a header in the active area and in the others. */
constexpr int TH_BACK = 2, TH_HEADER = 6, TH_HEADERDESEL = 7;

// The memory is zeroed, so a field not set here or by the caller starts as 0 or null. The region
// belongs to the caller until it is put in a list.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

// Builds the space with its regions in the order header, properties, main.
// logic_properties_region_find_or_add puts a missing properties region right after the header to
// keep this order.
SpaceLink *logic_space_create(const bContext *)
{
  auto *slogic = MEM_calloc_struct<SpaceLogic>("initlogic");
  slogic->spacetype = SPACE_LOGIC;
  slogic->scaflag = LOGIC_SCAFLAG_ALL;

  QVI_list_push_back(&slogic->regionbase,
                     region_new("header for logic", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  QVI_list_push_back(&slogic->regionbase,
                     region_new("buttons for logic", RGN_TYPE_UI, RGN_ALIGN_LEFT));

  ARegion *main = region_new("main area for logic", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  View2D &v2d = main->v2d;
  // The view starts out showing the whole 1280 by 240 area. Zoom is held between 0.5 and 1.21,
  // which keeps the buttons from being scaled far from their normal size.
  v2d.tot = {0.0f, 1280.0f, 0.0f, 240.0f};
  v2d.cur = v2d.tot;
  v2d.min[0] = v2d.min[1] = 1.0f;
  v2d.max[0] = v2d.max[1] = 32000.0f;
  v2d.minzoom = 0.5f;
  v2d.maxzoom = 1.21f;
  v2d.scroll = V2D_SCROLL_RIGHT | V2D_SCROLL_BOTTOM;
  v2d.keepzoom = 3;
  QVI_list_push_back(&slogic->regionbase, main);
  return reinterpret_cast<SpaceLink *>(slogic);
}

// The create, refresh and draw callbacks here hang no private data on the space, so these three
// have nothing to release or prepare.
void logic_space_free(SpaceLink *) {}
void logic_space_init(wmWindowManager *, ScrArea *) {}
void logic_space_refresh(const bContext *, ScrArea *) {}

// Copies the struct as one flat block, so settings such as scaflag carry over, while things it
// merely points to are not duplicated here.
SpaceLink *logic_space_duplicate(SpaceLink *sl)
{
  return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
}

int logic_space_context(const bContext *, const char *, ContextDataResult *)
{
  return 0;
}

void keymap_handler_add(wmWindowManager *wm, ARegion *region)
{
  // Without a default configuration the region gets no key handler. The name and space id must
  // match those in logic_keymap, or the handler would be given a different, empty map.
  if (wm->defaultconf) {
    WM_event_add_keymap_handler(&region->handlers,
                                WM_keymap_ensure(wm->defaultconf, "Logic Editor", SPACE_LOGIC, 0));
  }
}

void main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  keymap_handler_add(wm, region);
}

// The bricks are drawn between applying and restoring the view's projection, so they scroll and
// zoom with it. The scrollers come after the restore because they stay fixed to the region's
// edges, and they must be released after painting.
void main_region_draw(const bContext *C, ARegion *region)
{
  View2D *v2d = &region->v2d;
  UI_theme_clear_color(TH_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  UI_view2d_ortho_apply(C, v2d);
  logic_draw_bricks(C, region);
  UI_view2d_ortho_restore(C);
  View2DScrollers *scrollers = UI_view2d_scrollers_compute(C, v2d, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                                           V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}

void properties_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
  keymap_handler_add(wm, region);
}

void properties_region_draw(const bContext *C, ARegion *region)
{
  // Building panels needs a writable context, while draw callbacks receive a const one, hence the
  // cast.
  ED_region_panels_build_draw(const_cast<bContext *>(C), region, true, nullptr, -1);
}

void header_region_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

// Shared by the main and properties regions; the filtering is left to logic_region_listens.
void region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (logic_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

uiBlock *placeholder_menu(bContext *C, ARegion *region, void *)
{
  uiBlock *block = uiBlockCreate(C, region, "logic_addmenu", EMBOSS_MENU);
  // The callback does nothing on purpose: the single item is a placeholder, and choosing it just
  // closes the menu.
  uiBlockMenuCallbackSet(block, [](bContext *, void *, int) {}, nullptr);
  uiButDefineIconText(block, BTYPE_MENUITEM, 1, ICON_BLANK1, "Nothing yet", 0, -20, 120, 19,
                      nullptr, 0.0f, 0.0f, 1.0f, 0.0f, "");
  uiBlockDirectionSet(block, 1);
  uiBlockTextBoundsSet(block, 50);
  uiBlockFinish(C, block);
  return block;
}

// Appends a zeroed type to st, so callbacks that are not assigned afterwards stay null. The
// returned pointer is for filling in the rest; the list keeps the type.
ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype logic region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  QVI_list_push_back(&st->regiontypes, art);
  return art;
}

/* ---- LOGIC_OT_properties ---- */

bool properties_poll(bContext *C)
{
  return ED_poll_logic_editor_active(C) != 0;
}

int properties_exec(bContext *C, wmOperator *)
{
  ScrArea *area = CTX_get_area(C);
  // A missing area, or one with no header to attach to, gives null and the toggle is skipped; the
  // operator still reports that it finished.
  if (ARegion *region = area ? logic_properties_region_find_or_add(area) : nullptr) {
    ED_region_hide_toggle(C, region);
  }
  return OPERATOR_FINISHED;
}

void LOGIC_OT_properties(wmOperatorType *ot)
{
  ot->ui_name = "Properties";
  ot->idname = "LOGIC_OT_properties";
  ot->tip = "Toggle display properties panel";
  ot->on_exec = properties_exec;
  ot->on_poll = properties_poll;
}

} // namespace

ARegion *logic_properties_region_find_or_add(ScrArea *area)
{
  if (ARegion *region = QKE_area_find_region_type(area, RGN_TYPE_UI)) {
    return region;
  }
  // The header serves as the anchor for the new region. Without one there is no place to insert it
  // and null is returned, so callers must check.
  ARegion *header = QKE_area_find_region_type(area, RGN_TYPE_HEADER);
  if (!header) {
    return nullptr;
  }
  ARegion *region = region_new("buttons for logic", RGN_TYPE_UI, RGN_ALIGN_LEFT);
  // Created hidden, so that the toggle in properties_exec, which runs right after, makes it appear
  // on the first use.
  region->flag = RGN_FLAG_HIDDEN;
  QVI_list_insert_after(&area->regionbase, header, region);
  return region;
}

// Decides which notices cause a redraw: a new frame or active object in the scene, a renamed
// data-block, and any logic notice, which is what the brick and state callbacks send after a
// change. Other scene and data-block notices are ignored to save redraws.
bool logic_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return n.data == NDATA_FRAME || n.data == NDATA_ACTIVE_OBJECT;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    case NOTIFY_LOGIC:
      return true;
    default:
      return false;
  }
}

void logic_header_region_draw(const bContext *C, ARegion *region)
{
  auto *ctx = const_cast<bContext *>(C);
  ScrArea *area = CTX_get_area(C);
  UI_theme_clear_color(ED_screen_area_has_focus(C) ? TH_HEADER : TH_HEADERDESEL);
  glClear(GL_COLOR_BUFFER_BIT);

  uiBlock *block = uiBlockCreate(C, region, "header logic", EMBOSS_NORMAL);
  uiBlockHandleFuncSet(block, [](bContext *, void *, int) {}, nullptr);
  // x is the running left edge: the toggle button returns where the next item may start, and each
  // pulldown moves it on.
  int x = ED_area_header_pulldown_toggle_button(ctx, block, 3);
  // The pulldowns are left out only when an area exists and has its menus hidden.
  if (!area || !(area->flag & AREA_FLAG_HEADER_MENUS_HIDDEN)) {
    for (const char *label : {"View", "Select", "Add"}) {
      // Each label gets 15 units of padding, and the button is 3 narrower than its slot to leave a
      // gap. A text 30 wide takes a slot of 45 and a button of 42.
      const int width = UI_style_text_width(label) + 15;
      uiButDefinePulldown(block, placeholder_menu, nullptr, label, x, 3, short(width - 3), 20,
                          "");
      x += width;
    }
  }
  uiBlockEmbossSet(block, EMBOSS_NORMAL);
  // Sets the scrollable width from what was really laid out, plus 120 to spare, and keeps the
  // height as it was. It has to follow the loop, when x is final.
  UI_view2d_total_rect_set(&region->v2d, x + 120,
                           int(region->v2d.tot.ymax - region->v2d.tot.ymin));
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
}

// The keymap refers to these operators by their idname strings, so a renamed operator must be
// changed in logic_keymap too.
void logic_operatortypes(void)
{
  WM_operatortype_register(LOGIC_OT_properties);
  WM_operatortype_register(LOGIC_OT_links_cut);
}

void logic_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Logic Editor", SPACE_LOGIC, 0);
  // N toggles the properties region, Ctrl with the left mouse button cuts links, and Shift+A opens
  // the add menu.
  WM_keymap_item_add(km, "LOGIC_OT_properties", N, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "LOGIC_OT_links_cut", LEFTMOUSE, WM_EVENT_PRESS, KM_CTRL, 0);
  // The menu operator is general and learns which menu to open from its "name" property, which can
  // be set only if the item was made.
  if (wmKeyMapItem *kmi = WM_keymap_item_add(km, "WM_OT_call_menu", A, WM_EVENT_PRESS, KM_SHIFT,
                                             0)) {
    wm_keymap_item_string_set(kmi, "name", "LOGIC_MT_logicbricks_add");
  }
}

void ED_spacetype_logic(void)
{
  // Zeroed memory leaves unused callbacks null. The type is registered last, once its callbacks
  // and all three region types are in place.
  auto *st = MEM_calloc_struct<SpaceType>("spacetype logic");
  st->spaceid = SPACE_LOGIC;
  QVI_str_copy_bounded(st->name, "Logic", sizeof(st->name));
  st->create = logic_space_create;
  st->free = logic_space_free;
  st->init = logic_space_init;
  st->refresh = logic_space_refresh;
  st->duplicate = logic_space_duplicate;
  st->operatortypes = logic_operatortypes;
  st->keymap = logic_keymap;
  st->context = logic_space_context;

  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW,
                                     ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES);
  art->init = main_region_init;
  art->draw = main_region_draw;
  art->listener = region_listener;

  art = region_type_new(st, RGN_TYPE_UI, ED_KEYMAP_UI | ED_KEYMAP_FRAMES);
  art->prefsizex = LOGIC_PROPERTIES_WIDTH;
  art->init = properties_region_init;
  art->draw = properties_region_draw;
  art->listener = region_listener;

  // The header type gets no listener, so the notices that redraw the other two regions do not
  // redraw it through this file's filter.
  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = LOGIC_HEADER_HEIGHT;
  art->init = header_region_init;
  art->draw = logic_header_region_draw;

  QKE_spacetype_register(st);
}

// Only stores the two functions in the editor hook table; the space type and the brick operators
// are registered later, when those hooks are called. It must therefore run before the table is
// used.
void ED_logic_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_LOGIC], ED_spacetype_logic);
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_LOGIC], logic_register_brick_operators);
}
