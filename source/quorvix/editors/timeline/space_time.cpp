/* The timeline space type: a new timeline with its header and main region, the region set-up and
 * the listeners that decide what to redraw. */
#include "ED_timeline.h"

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
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

namespace
{
// Registers the timeline's space type and builds new timelines. ED_timeline_hooks_install puts
// ED_spacetype_timeline into the editor hook table; when called, that fills a SpaceType with
// callbacks, adds a main and a header region type and registers it. Its create callback,
// timeline_space_new, makes the regions and sets their starting view from the scene. The two
// listener wrappers pass each notifier to a predicate that needs no region, and mark the region
// for redraw when it answers true.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

// Leaves the region list alone, and timeline_space_new hangs nothing else on the space that would
// need releasing here.
void space_free(SpaceLink *) {}

void space_init(wmWindowManager *, ScrArea *) {}

// Copies the block of the space alone: pointers in the copy, such as those of the region list,
// still lead to the original's data.
SpaceLink *space_duplicate(SpaceLink *sl)
{
  return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
}

void header_region_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void header_region_draw(const bContext *C, ARegion *region)
{
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

void main_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (timeline_main_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

void header_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (timeline_header_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

// Adds to the head of the list, so the type made last comes first; calling for the main region and
// then the header leaves the header in front.
ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype time region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  QVI_list_push_front(&st->regiontypes, art);
  return art;
}

/* The new timeline's settings and main-region view over scene's range. */
void space_defaults(SpaceTime *stime, ARegion *main_region, const Scene *scene)
{
  stime->spacetype = SPACE_TIME;
  stime->flag |= TIME_DRAWFRAMES;
  stime->redraws = TIME_ALL_3D_WIN | TIME_ALL_ANIM_WIN;
  // The space's own settings are already in place here; only the view needs a region.
  if (!main_region) {
    return;
  }
  View2D &v2d = main_region->v2d;
  // Four frames of room on either side: a scene range of 10 to 100 gives 6 to 104, and no scene
  // gives -3 to 254.
  const float start = scene ? float(scene->r.sfra) : 1.0f;
  const float end = scene ? float(scene->r.efra) : 250.0f;
  v2d.tot.xmin = start - 4.0f;
  v2d.tot.xmax = end + 4.0f;
  v2d.tot.ymin = 0.0f;
  v2d.tot.ymax = 50.0f;
  v2d.cur = v2d.tot;
  // Equal minimum and maximum heights, together with the y zoom lock, keep the view 50 units high
  // while its width may vary.
  v2d.min[0] = 1.0f;
  v2d.min[1] = 50.0f;
  v2d.max[0] = 300000.0f;
  v2d.max[1] = 50.0f;
  v2d.minzoom = 0.1f;
  v2d.maxzoom = 10.0f;
  v2d.scroll |= V2D_SCROLL_BOTTOM | V2D_SCROLL_SCALE_HORIZONTAL;
  v2d.keepofs |= V2D_LOCKOFS_Y;
  v2d.align |= V2D_ALIGN_NO_NEG_Y;
  v2d.keepzoom |= V2D_LOCKZOOM_Y;
}

} // namespace

// Accepts a null context, which gives the default range. The header is appended before the main
// region, and callers may rely on that order.
SpaceLink *timeline_space_new(const bContext *C)
{
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  auto *stime = MEM_calloc_struct<SpaceTime>("inittime");
  QVI_list_push_back(&stime->regionbase,
                     region_new("header for time", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  ARegion *main = region_new("main area for time", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  QVI_list_push_back(&stime->regionbase, main);
  space_defaults(stime, main, scene);
  return reinterpret_cast<SpaceLink *>(stime);
}

void timeline_main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  // Without a default key configuration the region gets no handler. The map name and space id must
  // match those in timeline_keymap, or the handler would serve a different map.
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "Timeline", SPACE_TIME, 0), nullptr,
        &region->winrct);
  }
}

bool timeline_main_region_listens(const wmNoticeEntry *note)
{
  const unsigned code = WM_notifier_code(note);
  const unsigned category = code & NOTIFY_CATEGORY_MASK, data = code & NOTIFY_DATA_MASK;
  return category == NOTIFY_SCENE || category == NOTIFY_ANIMATION ||
         (category == NOTIFY_SPACE && data == NDATA_SPACE_TIME);
}

// Narrower than the main region's test: a scene selection change redraws the main region but not
// the header. The data code counts only within its category, so a keying set change sent as
// animation is ignored here.
bool timeline_header_region_listens(const wmNoticeEntry *note)
{
  const unsigned code = WM_notifier_code(note);
  const unsigned category = code & NOTIFY_CATEGORY_MASK, data = code & NOTIFY_DATA_MASK;
  switch (category) {
    case NOTIFY_SCREEN:
      return data == NDATA_ANIM_PLAY;
    case NOTIFY_SCENE:
      return data == NDATA_FRAME || data == NDATA_RENDER_OPTIONS || data == NDATA_COMPOSITE_RESULT ||
             data == NDATA_KEYING_SET;
    case NOTIFY_SPACE:
      return data == NDATA_SPACE_TIME;
    default:
      return false;
  }
}

void ED_spacetype_timeline(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype time");
  st->spaceid = SPACE_TIME;
  QVI_str_copy_bounded(st->name, "Timeline", sizeof(st->name));
  st->create = timeline_space_new;
  st->free = space_free;
  st->init = space_init;
  st->duplicate = space_duplicate;
  st->operatortypes = timeline_operatortypes;

  ARegionType *art = region_type_new(
      st, RGN_TYPE_WINDOW,
      ED_KEYMAP_VIEW2D | ED_KEYMAP_MARKERS | ED_KEYMAP_ANIMATION | ED_KEYMAP_FRAMES);
  art->init = timeline_main_region_init;
  art->draw = timeline_main_region_draw;
  art->listener = main_region_listener;
  art->keymap = timeline_keymap;

  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = TIME_HEADER_HEIGHT;
  art->init = header_region_init;
  art->draw = header_region_draw;
  art->listener = header_region_listener;

  QKE_spacetype_register(st);
}

void ED_timeline_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_TIMELINE], ED_spacetype_timeline);
}
