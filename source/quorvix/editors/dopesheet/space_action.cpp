/* The dopesheet space type: a new space with its three regions, the listeners that decide
 * what to redraw and the refresh that takes the scene's selection into the channels. */
#include "ED_dopesheet.h"
#include "action_intern.h"

#include "ED_anim_channels.h"
#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_view2d.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"

#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cfloat>
#include <initializer_list>

namespace
{

// Defines the dopesheet's space type: its callbacks, its three region types and the layout a new
// space starts with. Notifiers reach it at two levels: the space listener marks the area for a
// sync, refresh or redraw, and each region's listener decides on its own redraw. Syncing channels
// with the scene's selection is deferred: a listener or the init callback sets
// SACTION_TEMP_NEEDCHANSYNC, and the next refresh does the work and clears it.
// ED_dopesheet_hooks_install() makes the registration function available to the editor hooks.
constexpr auto in = &WM_notifier_part_in;

// The region comes back zeroed and unlinked, and belongs to the caller until it is put in a
// space's regionbase.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

/* ---- space ---- */

void space_free(SpaceLink *) {}

SpaceLink *space_duplicate(SpaceLink *sl)
{
  // Copies the space's own block only; data reached through its pointers is not duplicated here.
  return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
}

// Returns null without an area, with an empty space list, or when the first space is of another
// type, so callers need only one check before touching SpaceAction fields.
SpaceAction *first_space(ScrArea *area)
{
  auto *saction = static_cast<SpaceAction *>(area ? area->spacedata.first : nullptr);
  return saction && saction->spacetype == SPACE_ACTION ? saction : nullptr;
}

// Only leaves a request. The sync itself needs a bContext, which listeners do not receive but
// dopesheet_space_refresh() does.
void sync_mark(ScrArea *area)
{
  if (SpaceAction *saction = first_space(area)) {
    saction->flag |= SACTION_TEMP_NEEDCHANSYNC;
  }
}

/* ---- regions ---- */

void main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  // Without a default key configuration the view is still set up and only the key handler is
  // skipped.
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(&region->handlers,
                                        WM_keymap_ensure(wm->defaultconf, "Dopesheet",
                                                         SPACE_ACTION, 0),
                                        nullptr, &region->winrct);
  }
}

// Unlike the main region, this one is a list view and uses a keymap registered for no particular
// space type.
void channel_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_LIST, region->winx, region->winy);
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(&region->handlers,
                                        WM_keymap_ensure(wm->defaultconf, "Animation Channels",
                                                         0, 0),
                                        nullptr, &region->winrct);
  }
}

void header_region_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void header_region_draw(const bContext *C, ARegion *region)
{
  // The shared header drawing takes a non-const context, while the draw callback's signature hands
  // over a const one.
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

void main_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (dopesheet_main_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

void channel_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (dopesheet_channel_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

void header_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (dopesheet_header_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

// The new type is zeroed and linked at the front, so the list ends up in the reverse of the order
// of the calls. The returned pointer is for filling in callbacks; st keeps the type.
ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype action region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  QVI_list_push_front(&st->regiontypes, art);
  return art;
}

} // namespace

// Builds a zeroed space and links its header, channel and main regions in that order. A null
// context or area is accepted and gives the main view a width and height based on zero.
SpaceLink *dopesheet_space_new(const bContext *C)
{
  ScrArea *area = C ? CTX_get_area(C) : nullptr;
  auto *saction = MEM_calloc_struct<SpaceAction>("initaction");
  saction->spacetype = SPACE_ACTION;
  saction->autosnap = SACTSNAP_FRAME;
  saction->mode = SACTCONT_DOPESHEET;

  QVI_list_push_back(&saction->regionbase,
                     region_new("header for action", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));

  ARegion *channels = region_new("channel area for action", RGN_TYPE_CHANNELS, RGN_ALIGN_LEFT);
  channels->v2d.scroll = V2D_SCROLL_BOTTOM;
  // The main region has the same flag, which keeps the channel names and their key rows at the
  // same vertical scroll.
  channels->v2d.flag = V2D_VIEWSYNC_AREA_VERTICAL;
  QVI_list_push_back(&saction->regionbase, channels);

  ARegion *main = region_new("main area for action", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  View2D &v2d = main->v2d;
  const float winx = area ? float(area->winx) : 0.0f;
  const float winy = area ? float(area->winy) : 0.0f;
  // Rows run downwards from zero, so the view's top is 0 and its bottom negative. An area of 900
  // by 600 gives -10 to 900 across and -200 to 0 down, with the small negative start leaving room
  // before frame 0.
  v2d.tot.xmin = -10.0f;
  v2d.tot.xmax = winx;
  v2d.tot.ymin = -winy / 3.0f;
  v2d.tot.ymax = 0.0f;
  v2d.cur = v2d.tot;
  v2d.min[0] = 0.0f;
  v2d.min[1] = 0.0f;
  v2d.max[0] = 300000.0f;
  v2d.max[1] = FLT_MAX;
  v2d.minzoom = 0.01f;
  v2d.maxzoom = 50.0f;
  v2d.scroll = V2D_SCROLL_BOTTOM | V2D_SCROLL_SCALE_HORIZONTAL | V2D_SCROLL_RIGHT;
  // Vertical zoom is locked because rows have a fixed height and must match those in the channel
  // region.
  v2d.keepzoom = V2D_LOCKZOOM_Y;
  v2d.flag = V2D_VIEWSYNC_AREA_VERTICAL;
  v2d.align = V2D_ALIGN_NO_POS_Y;
  QVI_list_push_back(&saction->regionbase, main);
  return reinterpret_cast<SpaceLink *>(saction);
}

void dopesheet_space_init(wmWindowManager *, ScrArea *area)
{
  // A space put into an area may be out of date with the scene's selection, so its first refresh
  // is made to sync.
  sync_mark(area);
}

void dopesheet_space_refresh(const bContext *C, ScrArea *area)
{
  SpaceAction *saction = first_space(area);
  if (saction && (saction->flag & SACTION_TEMP_NEEDCHANSYNC)) {
    ANIM_sync_channels_to_data(C);
    // Cleared only once the sync has run, so several marks before one refresh cost a single sync
    // and later refreshes skip it.
    saction->flag &= ~SACTION_TEMP_NEEDCHANSYNC;
  }
}

void dopesheet_space_listener(ScrArea *area, wmNoticeEntry *note)
{
  switch (dopesheet_space_notice_effect(note)) {
    case DOPESHEET_NOTICE_SYNC:
      // The mark is set before the refresh is requested, so that refresh finds it.
      sync_mark(area);
      ED_area_mark_refresh(area);
      break;
    case DOPESHEET_NOTICE_REFRESH:
      ED_area_mark_refresh(area);
      break;
    case DOPESHEET_NOTICE_REDRAW:
      ED_area_mark_redraw(area);
      break;
    default:
      break;
  }
}

// Sorts a notifier by category first and by data second, and returns one effect. Changes of active
// object, object selection or bone selection need a sync, since they can change which channels
// count as selected.
int dopesheet_space_notice_effect(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return in(n.data, {NDATA_ACTIVE_OBJECT, NDATA_OBJECT_SELECT}) ? DOPESHEET_NOTICE_SYNC
                                                                    : DOPESHEET_NOTICE_REDRAW;
    case NOTIFY_OBJECT:
      if (in(n.data, {NDATA_BONE_ACTIVE, NDATA_BONE_SELECT})) {
        return DOPESHEET_NOTICE_SYNC;
      }
      return n.data == NDATA_TRANSFORM ? DOPESHEET_NOTICE_NONE : DOPESHEET_NOTICE_REDRAW;
    case NOTIFY_ANIMATION:
      // A changed key or channel selection only needs drawing again; other animation notices, such
      // as edited keys, go through a refresh.
      return in(n.data, {NDATA_KEYFRAME_SELECT, NDATA_CHANNEL_SELECT}) ? DOPESHEET_NOTICE_REDRAW
                                                                      : DOPESHEET_NOTICE_REFRESH;
    case NOTIFY_SPACE:
      if (n.data == NDATA_SPACE_CHANGED) {
        return DOPESHEET_NOTICE_SYNC;
      }
      return n.data == NDATA_SPACE_DOPESHEET ? DOPESHEET_NOTICE_REDRAW : DOPESHEET_NOTICE_NONE;
    default:
      return DOPESHEET_NOTICE_NONE;
  }
}

bool dopesheet_main_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return in(n.data, {NDATA_MARKERS, NDATA_FRAME, NDATA_RENDER_OPTIONS, NDATA_ACTIVE_OBJECT});
    case NOTIFY_OBJECT:
      return in(n.data, {NDATA_BONE_ACTIVE, NDATA_BONE_SELECT, NDATA_OBJECT_KEYS});
    case NOTIFY_ANIMATION:
      return true;
    case NOTIFY_NODE:
      return n.action == NOTIFY_ACTION_EDITED;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      // Other categories still count when their data says object keys changed.
      return n.data == NDATA_OBJECT_KEYS;
  }
}

// Differs from the main region's check by leaving out markers and render options and by accepting
// a renamed modifier.
bool dopesheet_channel_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return in(n.data, {NDATA_FRAME, NDATA_ACTIVE_OBJECT});
    case NOTIFY_OBJECT:
      return in(n.data, {NDATA_BONE_ACTIVE, NDATA_BONE_SELECT, NDATA_OBJECT_KEYS}) ||
             (n.data == NDATA_MODIFIER && n.action == NOTIFY_ACTION_RENAMED);
    case NOTIFY_ANIMATION:
      return true;
    case NOTIFY_NODE:
      return n.data == NDATA_OBJECT_KEYS;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      return n.data == NDATA_OBJECT_KEYS;
  }
}

bool dopesheet_header_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  return (n.category == NOTIFY_SCENE && n.data == NDATA_ACTIVE_OBJECT) ||
         (n.category == NOTIFY_ID && n.action == NOTIFY_ACTION_RENAMED);
}

// Fills a zeroed type and hands it to the registry at the end, once every callback and region type
// is in place.
void ED_spacetype_dopesheet(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype action");
  st->spaceid = SPACE_ACTION;
  QVI_str_copy_bounded(st->name, "Action", sizeof(st->name));
  st->create = dopesheet_space_new;
  st->free = space_free;
  st->init = dopesheet_space_init;
  st->listener = dopesheet_space_listener;
  st->refresh = dopesheet_space_refresh;
  st->duplicate = space_duplicate;
  st->operatortypes = dopesheet_operatortypes;
  st->keymap = dopesheet_keymap;

  // art is pointed at a new region type by each call, so the assignments that follow belong to the
  // latest one and must stay below it.
  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW,
                                     ED_KEYMAP_VIEW2D | ED_KEYMAP_ANIMATION | ED_KEYMAP_FRAMES);
  art->init = main_region_init;
  art->draw = dopesheet_main_region_draw;
  art->listener = main_region_listener;

  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = DOPESHEET_HEADER_HEIGHT;
  art->init = header_region_init;
  art->draw = header_region_draw;
  art->listener = header_region_listener;

  art = region_type_new(st, RGN_TYPE_CHANNELS, ED_KEYMAP_UI | ED_KEYMAP_VIEW2D);
  art->prefsizex = DOPESHEET_CHANNELS_WIDTH;
  art->init = channel_region_init;
  art->draw = dopesheet_channel_region_draw;
  art->listener = channel_region_listener;

  QKE_spacetype_register(st);
}

void ED_dopesheet_hooks_install(void)
{
  // Only stores the function in its slot; the space type is registered when the hook is called.
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_ACTION], ED_spacetype_dopesheet);
}
