/* The properties editor's space type: the space record's life, its main and header regions, the
 * "Property Editor" key map and the listener that decides which changes redraw which tab. */
#include "ED_properties.h"
#include "buttons_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "UI_view2d.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"

#include "event_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"
#include "notifier_codes.h"

#include <cstring>
#include <initializer_list>

namespace
{
constexpr auto in = &WM_notifier_part_in;

// The region comes zero-filled and in no list; the caller links it into a space's regionbase.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

// Looks only at the first space of the area, and gives null for a missing area, an empty list or a
// space of another type.
SpaceButs *area_space(ScrArea *area)
{
  auto *sbuts = static_cast<SpaceButs *>(area ? area->spacedata.first : nullptr);
  return sbuts && sbuts->spacetype == SPACE_BUTS ? sbuts : nullptr;
}

/* What a notifier asks of the editor: a redraw whatever the tab, a redraw when one of the tabs
 * is shown, and whether previews are to be drawn again. */
struct NoticeEffect {
  bool redraw = false;
  int tabs = 0; /* bit per tab */
  bool preview = false;
};

// The numbers are tab indices, in the order of the table in tab_context. For example {9, 13}, bone
// and bone_constraint, gives 512 + 8192 = 8704.
constexpr int tabs_of(std::initializer_list<int> tabs)
{
  int bits = 0;
  for (int tab : tabs) {
    bits |= 1 << tab;
  }
  return bits;
}

// Decides by category first, then by data or action. It touches neither area nor space;
// buttons_area_listener applies the answer. A category without a case has no effect.
NoticeEffect notice_effect(const wmNoticeParts &n)
{
  switch (n.category) {
  case NOTIFY_SCENE:
    switch (n.data) {
    case NDATA_FRAME:
      // A frame change can alter animated values, so it reaches the render, material, texture,
      // world, data and physics tabs, and the previews.
      return {false, tabs_of({0, 5, 6, 2, 4, 8}), true};
    case NDATA_RENDER_OPTIONS:
      return {false, tabs_of({0}), false};
    case NDATA_ACTIVE_OBJECT:
      return {true, 0, true};
    case NDATA_RENDER_RESULT:
      // Listed on its own because the default below would redraw the editor for each render
      // result.
      return {};
    case NDATA_KEYING_SET:
      return {false, tabs_of({1}), false};
    default:
      return {true, 0, false};
    }
  case NOTIFY_OBJECT:
    switch (n.data) {
    case NDATA_TRANSFORM:
      return {false, tabs_of({3}), false};
    case NDATA_POSE:
    case NDATA_BONE_ACTIVE:
    case NDATA_BONE_SELECT:
      return {false, tabs_of({9, 13}), false};
    case NDATA_DRAW:
      return {false, tabs_of({3, 4, 8}), true};
    case NDATA_MODIFIER:
      // A rename redraws whatever tab is shown; other modifier changes concern just the modifier
      // and physics tabs. The type is spelled out because a conditional expression cannot take
      // bare braced lists.
      return n.action == NOTIFY_ACTION_RENAMED ? NoticeEffect{true, tabs_of({8}), false}
                           : NoticeEffect{false, tabs_of({10, 8}), false};
    case NDATA_CONSTRAINT:
      return {false, tabs_of({12, 13}), false};
    case NDATA_PARTICLE:
      return {false, tabs_of({7}), false};
    case NDATA_SHADING:
    case NDATA_SHADING_DRAW:
      // No redraw is asked for here, only the preview mark.
      return {false, 0, true};
    default:
      return {true, 0, false};
    }
  case NOTIFY_MATERIAL:
    // The editor is redrawn for every material notice, but previews are renewed only for node and
    // shading changes.
    return {true, 0, in(n.data, {NDATA_NODES, NDATA_SHADING, NDATA_SHADING_DRAW})};
  case NOTIFY_TEXTURE:
  case NOTIFY_IMAGE:
    return {true, 0, true};
  case NOTIFY_LAMP:
    return {false, tabs_of({4}), true};
  case NOTIFY_BRUSH:
    return {false, tabs_of({6}), true};
  case NOTIFY_WORLD:
    return {false, tabs_of({2}), true};
  case NOTIFY_ANIMATION:
    return {n.data == NDATA_KEYFRAME_EDIT, 0, false};
  case NOTIFY_SPACE:
    return {n.data == NDATA_SPACE_PROPERTIES, 0, false};
  case NOTIFY_GEOMETRY:
    return {in(n.data, {NDATA_GEOMETRY_SELECT, NDATA_GEOMETRY_DATA}), 0, false};
  case NOTIFY_ID:
    return {n.action == NOTIFY_ACTION_RENAMED, 0, false};
  default:
    return {};
  }
}

void buttons_area_redraw_for_tab(ScrArea *area, SpaceButs *sbuts, int tab)
{
  if (sbuts->mainb == tab) {
    ED_area_mark_redraw(area);
  }
}

const char *tab_context(int mainb)
{
  // Indexed by tab number, so the order has to match the BCONTEXT values. Entry 11 is null: that
  // tab has no context name, and no panels are built for it.
  static const char *const contexts[BCONTEXT_TOT] = {
      "render",   "scene",   "world", "object",   "data",  "material",   "texture",
      "particle", "physics", "bone",  "modifier", nullptr, "constraint", "bone_constraint"};
  return mainb >= 0 && mainb < BCONTEXT_TOT ? contexts[mainb] : nullptr;
}

// The new type is already linked into st when it is returned; the caller then fills in its
// callbacks and panels.
ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype buttons region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  QVI_list_push_back(&st->regiontypes, art);
  return art;
}

} // namespace

SpaceLink *buttons_space_new(const bContext *)
{
  auto *sbuts = MEM_calloc_struct<SpaceButs>("initbuts");
  sbuts->spacetype = SPACE_BUTS;
  // Left undecided here because no area size is known; buttons_space_init settles it.
  sbuts->align = BUT_AUTO;
  QVI_list_push_back(&sbuts->regionbase,
                     region_new("header for buts", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  QVI_list_push_back(&sbuts->regionbase,
                     region_new("main area for buts", RGN_TYPE_WINDOW, RGN_ALIGN_NONE));
  return reinterpret_cast<SpaceLink *>(sbuts);
}

// Frees what the space holds at runtime, not the space record itself. The pixel buffer goes before
// the preview record that points to it.
void buttons_space_free(SpaceLink *sl)
{
  auto *sbuts = reinterpret_cast<SpaceButs *>(sl);
  if (auto *ri = static_cast<ButsPreviewRender *>(sbuts->ri)) {
    if (ri->rect) {
      MEM_free_block(ri->rect);
    }
    MEM_free_block(ri);
    sbuts->ri = nullptr;
  }
  if (sbuts->path) {
    MEM_free_block(sbuts->path);
    sbuts->path = nullptr;
  }
}

void buttons_space_init(wmWindowManager *, ScrArea *area)
{
  SpaceButs *sbuts = area_space(area);
  // Only an undecided alignment is replaced, so a chosen one survives. An area 1200 wide and 400
  // high becomes horizontal; a square one becomes vertical, since the height is not smaller.
  if (sbuts && (sbuts->align == 0 || sbuts->align == BUT_AUTO)) {
    sbuts->align = area->winy < area->winx ? BUT_HORIZONTAL : BUT_VERTICAL;
  }
}

SpaceLink *buttons_space_duplicate(SpaceLink *sl)
{
  auto *copy = static_cast<SpaceButs *>(MEM_duplicate_block(sl));
  // The block copy still points at the original's preview and path. Both are cleared, otherwise
  // buttons_space_free would free the same blocks twice, once for each space.
  copy->ri = nullptr;
  copy->path = nullptr;
  return reinterpret_cast<SpaceLink *>(copy);
}

void buttons_keymap_define(wmKeyConfig *keyconf)
{
  // The name and space type must match the ones in buttons_main_region_init, which attaches this
  // map to the region.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Property Editor", SPACE_BUTS, 0);
  WM_keymap_item_add(km, "BUTTONS_OT_toolbox", RIGHTMOUSE, WM_EVENT_PRESS, 0, 0);
}

void buttons_area_listener(ScrArea *area, wmNoticeEntry *note)
{
  SpaceButs *sbuts = area_space(area);
  if (!sbuts) {
    return;
  }
  const wmNoticeParts n = WM_notifier_parts(note);
  const NoticeEffect effect = notice_effect(n);
  if (effect.redraw) {
    ED_area_mark_redraw(area);
  }
  for (int tab = 0; tab < BCONTEXT_TOT; tab++) {
    // The tab bits may name several tabs, but only the one equal to mainb leads to a redraw.
    if (effect.tabs & (1 << tab)) {
      buttons_area_redraw_for_tab(area, sbuts, tab);
    }
  }
  if (effect.preview) {
    // Set whichever tab is shown; this only leaves a mark in the space and draws nothing itself.
    sbuts->preview = 1;
  }
  // Tested outside the switch on category, so object key changes redraw the editor whatever
  // category they arrive under.
  if (n.data == NDATA_OBJECT_KEYS) {
    ED_area_mark_redraw(area);
  }
}

void buttons_main_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
  // Without a default key configuration the region gets no handler for the "Property Editor" map.
  if (wm->defaultconf) {
    WM_event_add_keymap_handler(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "Property Editor", SPACE_BUTS, 0));
  }
}

void buttons_main_region_draw(const bContext *C, ARegion *region)
{
  SpaceButs *sbuts = CTX_get_properties_space(C);
  if (!sbuts) {
    return;
  }
  const bool vertical = sbuts->align == BUT_VERTICAL;
  // Has to run before mainb is read: it may move the editor to another tab, as when the material
  // tab is wanted but an empty object is active and the object tab is shown.
  buttons_tabs_update(C, sbuts);
  if (const char *context = tab_context(sbuts->mainb)) {
    ED_region_panels_build_draw(const_cast<bContext *>(C), region, vertical, context, sbuts->mainb);
  }
  sbuts->re_align = 0;
  // Records the tab that was just drawn, so it is set after the update has settled mainb.
  sbuts->mainbo = sbuts->mainb;
}

void buttons_header_region_init(wmWindowManager *, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_HEADER, region->winx, region->winy);
}

// Fills one SpaceType with the callbacks of this editor and two region types, then registers it.
// The operators and the key map are not created here, only the functions that define them are
// stored.
void ED_spacetype_buttons(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype buttons");
  st->spaceid = SPACE_BUTS;
  QVI_str_copy_bounded(st->name, "Buttons", sizeof(st->name));
  st->create = buttons_space_new;
  st->free = buttons_space_free;
  st->init = buttons_space_init;
  st->duplicate = buttons_space_duplicate;
  st->operatortypes = buttons_operatortypes_register;
  st->keymap = buttons_keymap_define;
  st->listener = buttons_area_listener;
  st->context = buttons_context_member;

  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW, ED_KEYMAP_UI | ED_KEYMAP_FRAMES);
  art->init = buttons_main_region_init;
  art->draw = buttons_main_region_draw;
  auto *pt = MEM_calloc_struct<PanelType>("spacetype buttons panel context");
  QVI_str_copy_bounded(pt->idname, "BUTTONS_PT_context", sizeof(pt->idname));
  QVI_str_copy_bounded(pt->label, "Context", sizeof(pt->label));
  pt->space_type = SPACE_BUTS;
  pt->region_type = RGN_TYPE_WINDOW;
  // The context row is drawn without a panel title, above which nothing needs to be opened or
  // closed.
  pt->flag = PANEL_TYPE_NO_HEADER;
  pt->draw = buttons_context_panel_draw;
  // Must come before art is reused below, as the panel belongs to the main region and not to the
  // header.
  QVI_list_push_back(&art->paneltypes, pt);

  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = 31;
  art->init = buttons_header_region_init;
  art->draw = buttons_header_region_draw;

  // Comes last, when the regions, the panel and the callbacks are all in place.
  QKE_spacetype_register(st);
}

void ED_properties_hooks_install(void)
{
  // Only places the function in the hook slot for this editor; the space type is built when that
  // hook is called.
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_BUTTONS], ED_spacetype_buttons);
}
