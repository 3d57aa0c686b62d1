/* The NLA space type: a new editor with its four regions, the region set-up, the listeners and
 * the transform system's refresh after strips were moved. */
#include "ED_nla.h"
#include "nla_intern.h"

#include "ED_anim_api.h"
#include "ED_anim_install.h"
#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_nla_strips.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_view2d.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "transform_services.h"

#include "anim_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <initializer_list>

namespace
{

// Defines the NLA space type and manages the life of its editors: creating, initialising,
// duplicating and freeing them. Registration fills a table of callbacks for the space and its four
// region types, after which the window system drives the rest. Region set-up attaches the keymaps
// by name, and notices pass through plain predicate functions that decide what to redraw or
// refresh. A hook lets the transform system have the strips validated again after an operation.
constexpr auto in = &WM_notifier_part_in;

// The block is zeroed, so fields not set here start empty. The caller links the region into a
// list, which then owns it.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

bDopeSheet *dopesheet_new(Scene *scene)
{
  auto *ads = MEM_calloc_struct<bDopeSheet>("NlaEdit DopeSheet");
  // The source stays null when there is no scene.
  ads->source = scene ? &scene->id : nullptr;
  return ads;
}

// Returns null unless the area's first space is an NLA one; the type tag must be checked before
// the cast, since other editors share the same list.
SpaceNla *first_space(ScrArea *area)
{
  auto *sl = area ? static_cast<SpaceLink *>(area->spacedata.first) : nullptr;
  return sl && sl->spacetype == SPACE_NLA ? reinterpret_cast<SpaceNla *>(sl) : nullptr;
}

wmKeyMap *generic_keymap(wmWindowManager *wm)
{
  return WM_keymap_ensure(wm->defaultconf, "NLA Generic", SPACE_NLA, 0);
}

void main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  // Handlers are added only when a default key configuration exists; the view itself is set up
  // either way.
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "NLA Editor", SPACE_NLA, 0),
        nullptr, &region->winrct);
    WM_event_add_keymap_handler(&region->handlers, generic_keymap(wm));
  }
}

void channel_region_init(wmWindowManager *wm, ARegion *region)
{
  // Uses the list view preset, unlike the main region's custom one, as rows are stacked here
  // without a time axis.
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_LIST, region->winx, region->winy);
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "NLA Channels", SPACE_NLA, 0),
        nullptr, &region->winrct);
    WM_event_add_keymap_handler_clipped(&region->handlers, generic_keymap(wm), nullptr,
                                        &region->winrct);
  }
}

void buttons_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(&region->handlers, generic_keymap(wm), nullptr,
                                        &region->winrct);
  }
}

void buttons_region_draw(const bContext *C, ARegion *region)
{
  ED_region_panels_build_draw(const_cast<bContext *>(C), region, true, nullptr, -1);
}

void header_region_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void header_region_draw(const bContext *C, ARegion *region)
{
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

template <bool (*listens)(const wmNoticeEntry *)>
void region_listener(ARegion *region, wmNoticeEntry *note)
{
  // The predicate is a template argument, so each region gets a plain function that fits the
  // listener pointer and the predicates can be called on their own.
  if (listens(note)) {
    ED_region_mark_redraw(region);
  }
}

void space_listener(ScrArea *area, wmNoticeEntry *note)
{
  // A refresh rebuilds the area's data, while a redraw only paints it again.
  switch (nla_space_notice_effect(note)) {
    case NLA_SPACE_REFRESH:
      ED_area_mark_refresh(area);
      break;
    case NLA_SPACE_REDRAW:
      ED_area_mark_redraw(area);
      break;
    default:
      break;
  }
}

ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype nla region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  // Pushing to the front means the type registered last comes first in the list.
  QVI_list_push_front(&st->regiontypes, art);
  return art;
}

/* Strips moved by transform: the edited blocks' blends and extend modes follow. */
void after_transform_refresh(TransAnimContext *tac)
{
  AnimFilterContext ac = {};
  // The hook receives transform data rather than a bContext, so the filter context is filled from
  // that.
  ANIM_filter_context_from_transform(tac, &ac);
  nla_validate_all(&ac);
}

} // namespace

// Accepts a null context, or one lacking area or scene, and falls back to frames 1 to 250 and a
// zero-height view.
SpaceLink *nla_space_new(const bContext *C)
{
  ScrArea *area = C ? CTX_get_area(C) : nullptr;
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  auto *snla = MEM_calloc_struct<SpaceNla>("initnla");
  snla->spacetype = SPACE_NLA;
  snla->ads = dopesheet_new(scene);
  snla->autosnap = 2;

  QVI_list_push_back(&snla->regionbase,
                     region_new("header for nla", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  ARegion *channels = region_new("channel list for nla", RGN_TYPE_CHANNELS, RGN_ALIGN_LEFT);
  channels->v2d.scroll = V2D_SCROLL_BOTTOM;
  // The main region carries the same flag, which keeps the channel rows level with their strips
  // when either is scrolled vertically.
  channels->v2d.flag = V2D_VIEWSYNC_AREA_VERTICAL;
  QVI_list_push_back(&snla->regionbase, channels);
  ARegion *buttons = region_new("buttons area for nla", RGN_TYPE_UI, RGN_ALIGN_RIGHT);
  // The side panel exists from the start but stays hidden until it is toggled.
  buttons->flag = RGN_FLAG_HIDDEN;
  QVI_list_push_back(&snla->regionbase, buttons);

  ARegion *main = region_new("main area for nla", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  View2D &v2d = main->v2d;
  const float start = scene ? float(scene->r.sfra) : 1.0f;
  const float end = scene ? float(scene->r.efra) : 250.0f;
  // Ten frames of margin are left on both sides, so a scene from 1 to 250 opens showing -9 to 260.
  v2d.tot.xmin = start - 10.0f;
  v2d.tot.xmax = end + 10.0f;
  // Rows go down from zero, so the view extends into negative y: an area 600 high gives a range of
  // -200 to 0.
  v2d.tot.ymin = area ? -float(area->winy) / 3.0f : 0.0f;
  v2d.tot.ymax = 0.0f;
  v2d.cur = v2d.tot;
  v2d.min[0] = 0.0f;
  v2d.min[1] = 0.0f;
  v2d.max[0] = 300000.0f;
  v2d.max[1] = 10000.0f;
  v2d.minzoom = 0.01f;
  v2d.maxzoom = 50.0f;
  v2d.scroll = V2D_SCROLL_BOTTOM | V2D_SCROLL_SCALE_HORIZONTAL | V2D_SCROLL_RIGHT;
  // Vertical zoom is locked because the rows have a fixed height that the hit tests also assume.
  v2d.keepzoom = V2D_LOCKZOOM_Y;
  v2d.flag = V2D_VIEWSYNC_AREA_VERTICAL;
  v2d.align = V2D_ALIGN_NO_POS_Y;
  QVI_list_push_back(&snla->regionbase, main);
  return reinterpret_cast<SpaceLink *>(snla);
}

// Frees what the space owns through its dope sheet. The SpaceNla block and its region list are not
// freed here.
void nla_space_free(SpaceLink *sl)
{
  auto *snla = reinterpret_cast<SpaceNla *>(sl);
  if (snla->ads) {
    // The links go first, because their list head is stored inside the block freed next.
    QVI_list_free_links(&snla->ads->chanbase);
    MEM_free_block(snla->ads);
    snla->ads = nullptr;
  }
}

void nla_space_init(wmWindowManager *, ScrArea *area)
{
  SpaceNla *snla = first_space(area);
  // A space may arrive without a dope sheet; it then gets one pointing at the first scene, or at
  // none if no main database is loaded.
  if (snla && !snla->ads) {
    Main *bmain = QKE_globals.main;
    snla->ads = dopesheet_new(bmain ? static_cast<Scene *>(bmain->scenes.first) : nullptr);
  }
  ED_area_mark_refresh(area);
}

SpaceLink *nla_space_duplicate(SpaceLink *sl)
{
  auto *src = reinterpret_cast<SpaceNla *>(sl);
  // This is a shallow copy, so at this point both spaces point at the same dope sheet. It must be
  // duplicated too, or freeing one space would leave the other with a dangling pointer.
  auto *snla = static_cast<SpaceNla *>(MEM_duplicate_block(src));
  if (src->ads) {
    snla->ads = static_cast<bDopeSheet *>(MEM_duplicate_block(src->ads));
    // The copied list head still points at links owned by the source, so the duplicate starts with
    // an empty list.
    snla->ads->chanbase = {};
  }
  return reinterpret_cast<SpaceLink *>(snla);
}

// Returns the existing side-panel region, or creates a hidden one when the area has a window
// region to place it by. Null means there was neither.
ARegion *nla_buttons_region_ensure(ScrArea *area)
{
  ARegion *main = nullptr;
  for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == RGN_TYPE_UI) {
      return region;
    }
    // The first window region is remembered but the loop goes on, because a side-panel region may
    // still follow it.
    if (region->regiontype == RGN_TYPE_WINDOW && !main) {
      main = region;
    }
  }
  if (!main) {
    return nullptr;
  }
  ARegion *buttons = region_new("buttons for nla", RGN_TYPE_UI, RGN_ALIGN_RIGHT);
  buttons->flag = RGN_FLAG_HIDDEN;
  QVI_list_insert_link(&area->regionbase, main, buttons);
  return buttons;
}

int nla_space_notice_effect(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
    case NOTIFY_ANIMATION:
      return NLA_SPACE_REFRESH;
    case NOTIFY_OBJECT:
      // Transform notices do not trigger a refresh; the main region listens for them itself and
      // only redraws.
      return n.data != NDATA_TRANSFORM ? NLA_SPACE_REFRESH : NLA_SPACE_NOTHING;
    case NOTIFY_SPACE:
      return n.data == NDATA_SPACE_NLA ? NLA_SPACE_REDRAW : NLA_SPACE_NOTHING;
    default:
      return NLA_SPACE_NOTHING;
  }
}

// Covers the current frame, markers and object transforms, which the channel list below leaves
// out.
bool nla_main_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return in(n.data, {NDATA_MARKERS, NDATA_FRAME, NDATA_RENDER_OPTIONS, NDATA_ACTIVE_OBJECT});
    case NOTIFY_OBJECT:
      return in(n.data,
                {NDATA_TRANSFORM, NDATA_BONE_ACTIVE, NDATA_BONE_SELECT, NDATA_OBJECT_KEYS});
    case NOTIFY_ANIMATION:
      return true;
    case NOTIFY_NODE:
      return n.action == NOTIFY_ACTION_EDITED;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      // Object key notices redraw the region even when they arrive under a category not handled
      // above.
      return n.data == NDATA_OBJECT_KEYS;
  }
}

// Frame and marker changes alone do not redraw the channel list; renames do, as it shows names.
bool nla_channel_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return n.data == NDATA_ACTIVE_OBJECT;
    case NOTIFY_OBJECT:
      return in(n.data, {NDATA_BONE_ACTIVE, NDATA_BONE_SELECT, NDATA_OBJECT_KEYS});
    case NOTIFY_ANIMATION:
      return true;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      return n.data == NDATA_OBJECT_KEYS;
  }
}

// ID notices have no case of their own here, so a rename redraws this region only if its data part
// passes the default test.
bool nla_buttons_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return in(n.data, {NDATA_MARKERS, NDATA_FRAME, NDATA_ACTIVE_OBJECT});
    case NOTIFY_OBJECT:
      return in(n.data, {NDATA_BONE_ACTIVE, NDATA_BONE_SELECT, NDATA_OBJECT_KEYS});
    case NOTIFY_ANIMATION:
      return true;
    default:
      return n.data == NDATA_OBJECT_KEYS;
  }
}

// Validates the NLA of each editable animation block. The filter fills a temporary list that this
// function has to free.
void nla_validate_all(AnimFilterContext *ac)
{
  ListBase list = {};
  ANIM_animdata_filter(ac, &list, NLA_FILTER_EDITABLE_ANIMDATA, ac->data, ac->datatype);
  for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
    QKE_nla_validate(ale->adt);
  }
  QVI_list_free_links(&list);
}

void ED_spacetype_nla(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype nla");
  st->spaceid = SPACE_NLA;
  QVI_str_copy_bounded(st->name, "NLA", sizeof(st->name));
  st->create = nla_space_new;
  st->free = nla_space_free;
  st->init = nla_space_init;
  st->duplicate = nla_space_duplicate;
  st->listener = space_listener;
  st->operatortypes = nla_operatortypes;
  st->keymap = nla_keymap;

  // The one variable is reused for the four region types, so the assignments after each call
  // belong to the type just created.
  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW,
                                     ED_KEYMAP_VIEW2D | ED_KEYMAP_ANIMATION | ED_KEYMAP_FRAMES);
  art->init = main_region_init;
  art->draw = nla_main_region_draw;
  art->listener = region_listener<nla_main_region_listens>;

  // The header gets no listener, so this set-up gives it no redraw on notices of its own.
  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = NLA_HEADER_HEIGHT;
  art->init = header_region_init;
  art->draw = header_region_draw;

  art = region_type_new(st, RGN_TYPE_CHANNELS, ED_KEYMAP_UI | ED_KEYMAP_VIEW2D);
  art->prefsizex = NLA_CHANNEL_WIDTH;
  art->init = channel_region_init;
  art->draw = nla_channel_region_draw;
  art->listener = region_listener<nla_channel_region_listens>;

  art = region_type_new(st, RGN_TYPE_UI, ED_KEYMAP_UI);
  art->prefsizex = NLA_BUTTONS_WIDTH;
  art->init = buttons_region_init;
  art->draw = buttons_region_draw;
  art->listener = region_listener<nla_buttons_region_listens>;
  // The panels attach to the side-panel type, so this has to run while the variable still points
  // at it.
  nla_panels_register(art);

  // Registration comes last, once the callbacks and region types are in place.
  QKE_spacetype_register(st);
}

// Stores function pointers in hook tables owned by other modules; it has to run before the editor
// registration and the transform system use those slots.
void ED_nla_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_NLA], ED_spacetype_nla);
  HOOK_SET(TRANS_service_hooks, anim_nla_after_operation_refresh, after_transform_refresh);
}
