/* The graph editor space type: a new space with its four regions, free and duplicate (the ghost
 * curves are owned per space), the listeners and the refresh that colours the curves. */
#include "ED_graph.h"
#include "graph_intern.h"

#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_math_color.h"
#include "QVI_string.h"
#include "UI_view2d.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"

#include "fcurve_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace
{
// A short name for the membership test, so that the notifier switches below read as a code
// followed by the list it may be in.
constexpr auto in = &WM_notifier_part_in;

// Fields not set here stay zero from the allocation. The region is in no list yet, so the caller
// has to link it.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

// The cast to ID relies on Scene beginning with its ID. A null scene leaves the source null.
bDopeSheet *dopesheet_new(Scene *scene)
{
  auto *ads = MEM_calloc_struct<bDopeSheet>("GraphEdit DopeSheet");
  ads->source = reinterpret_cast<ID *>(scene);
  return ads;
}

// Looks just at the first space in the area, the one in use. A null area, an empty list or another
// editor's space gives null, so callers can test one pointer instead of three conditions. Until
// spacetype matches, no other field may be read through this pointer.
SpaceIpo *first_space(ScrArea *area)
{
  auto *sipo = static_cast<SpaceIpo *>(area ? area->spacedata.first : nullptr);
  return sipo && sipo->spacetype == SPACE_IPO ? sipo : nullptr;
}

/* ---- regions ---- */

wmKeyMap *generic_keymap(wmWindowManager *wm)
{
  return WM_keymap_ensure(wm->defaultconf, "Graph Editor Generic", SPACE_IPO, 0);
}

// The view is set up from the region's current size, so winx and winy must be known by now. The
// editor's own keymap is clipped to the view's mask, while the generic one is added without that
// limit.
void main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  // Without a default key configuration the region still gets its view, but no key handlers.
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "Graph Editor", SPACE_IPO, 0),
        &region->v2d.mask, &region->winrct);
    WM_event_add_keymap_handler(&region->handlers, generic_keymap(wm));
  }
}

void channel_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_LIST, region->winx, region->winy);
  if (wm->defaultconf) {
    // This map is looked up with space 0 instead of SPACE_IPO, so it is not tied to the graph
    // editor and can be shared with other channel lists.
    WM_event_add_keymap_handler_clipped(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, "Animation Channels", 0, 0),
        &region->v2d.mask, &region->winrct);
    WM_event_add_keymap_handler(&region->handlers, generic_keymap(wm));
  }
}

void buttons_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
  if (wm->defaultconf) {
    WM_event_add_keymap_handler(&region->handlers, generic_keymap(wm));
  }
}

void buttons_region_draw(const bContext *C, ARegion *region)
{
  // The draw callback receives a const context, but the panel code takes a mutable one, hence the
  // cast.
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

// Shared by the four region types, since region_type_new installs it in each of them. The decision
// is left to graph_region_listens, which needs no region and can be asked directly.
void region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (graph_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

// Returns the type already linked into st, so the caller fills in its callbacks and sizes but does
// not own it. Pushing to the front leaves the list in the reverse of the order of creation.
ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype graphedit region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  art->listener = region_listener;
  QVI_list_push_front(&st->regiontypes, art);
  return art;
}

} // namespace

// Opens the lookup to the editor's other code; graph_keys_deselect uses it to read the space's
// flags and copes with null.
SpaceIpo *graph_space_of_area(ScrArea *area)
{
  return first_space(area);
}

// A null context is accepted: the dope sheet then has no source and the view falls back to fixed
// bounds. The four regions go into the space's own regionbase, with the unaligned main region
// last.
SpaceLink *graph_space_new(const bContext *C)
{
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  auto *sipo = MEM_calloc_struct<SpaceIpo>("init graphedit");
  sipo->spacetype = SPACE_IPO;
  sipo->autosnap = 2;
  sipo->ads = dopesheet_new(scene);

  QVI_list_push_back(&sipo->regionbase,
                     region_new("header for graphedit", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));

  ARegion *channels = region_new("channels area for graphedit", RGN_TYPE_CHANNELS, RGN_ALIGN_LEFT);
  channels->v2d.scroll = V2D_SCROLL_RIGHT | V2D_SCROLL_BOTTOM;
  QVI_list_push_back(&sipo->regionbase, channels);

  ARegion *buttons = region_new("buttons area for graphedit", RGN_TYPE_UI, RGN_ALIGN_RIGHT);
  // The side panels start hidden, so a new editor opens with just the curves, the channels and the
  // header.
  buttons->flag = RGN_FLAG_HIDDEN;
  QVI_list_push_back(&sipo->regionbase, buttons);

  ARegion *main = region_new("main area for graphedit", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  View2D &v2d = main->v2d;
  v2d.tot.xmin = 0.0f;
  v2d.tot.xmax = scene ? float(scene->r.efra) : 0.0f;
  v2d.tot.ymin = scene ? float(scene->r.sfra) - 10.0f : -10.0f;
  v2d.tot.ymax = 10.0f;
  // The visible part starts equal to the total, so this copy has to come after the bounds are
  // filled in.
  v2d.cur = v2d.tot;
  // FLT_MIN is the smallest positive normal float, not the most negative one. The view may thus
  // shrink to almost nothing, but its least size stays above zero.
  v2d.min[0] = FLT_MIN;
  v2d.min[1] = FLT_MIN;
  // Frames are capped at a width of 300000, while the value axis is in practice unlimited.
  v2d.max[0] = 300000.0f;
  v2d.max[1] = FLT_MAX;
  v2d.scroll = V2D_SCROLL_BOTTOM | V2D_SCROLL_SCALE_HORIZONTAL | V2D_SCROLL_LEFT |
               V2D_SCROLL_SCALE_VERTICAL;
  v2d.keeptot = 0;
  QVI_list_push_back(&sipo->regionbase, main);
  return reinterpret_cast<SpaceLink *>(sipo);
}

// Frees what the space owns, its channel list, dope sheet and ghost curves, but not the SpaceIpo
// block itself. The channel list has to go before the dope sheet that holds its head.
void graph_space_free(SpaceLink *sl)
{
  auto *sipo = reinterpret_cast<SpaceIpo *>(sl);
  if (sipo->ads) {
    QVI_list_free_links(&sipo->ads->chanbase);
    MEM_free_block(sipo->ads);
    sipo->ads = nullptr;
  }
  QKE_fcurve_list_destroy(&sipo->ghostCurves);
}

// The plain struct copy brings the source's pointers along, so the owned parts are then replaced
// one by one. An owned pointer added to SpaceIpo needs the same treatment here and in
// graph_space_free, or two spaces would free the same memory.
SpaceLink *graph_space_duplicate(SpaceLink *sl)
{
  auto *src = reinterpret_cast<SpaceIpo *>(sl);
  auto *sipo = MEM_calloc_struct<SpaceIpo>("graphedit duplicate");
  *sipo = *src;
  if (src->ads) {
    sipo->ads = MEM_calloc_struct<bDopeSheet>("GraphEdit DopeSheet");
    *sipo->ads = *src->ads;
    // The copied list head still points at the source's channels. The duplicate starts with an
    // empty list instead of sharing them.
    sipo->ads->chanbase = {};
  }
  // Cleared first, so that the copies go into an empty list and not behind the source's own
  // curves.
  sipo->ghostCurves = {};
  QKE_fcurve_list_duplicate(&sipo->ghostCurves, &src->ghostCurves);
  return reinterpret_cast<SpaceLink *>(sipo);
}

// Gives a space that arrives without a dope sheet a new one, with the first scene of the main
// database as its source, or null when there is no database or scene. The refresh is requested in
// either case, so the curve colours get assigned.
void graph_space_init(wmWindowManager *, ScrArea *area)
{
  SpaceIpo *sipo = first_space(area);
  if (sipo && !sipo->ads) {
    Main *bmain = QKE_globals.main;
    sipo->ads = dopesheet_new(bmain ? static_cast<Scene *>(bmain->scenes.first) : nullptr);
  }
  ED_area_mark_refresh(area);
}

// Spreads hues over the list so that neighbours differ clearly. The position adds up to 0.21, and
// a cycle of four steps for an even count, or three for an odd one, adds 0.3 a step. For count 4,
// i = 1 gives 0.0525 + 0.3 = 0.3525, and i = 3 gives 0.1575 + 0.9 = 1.0575, which wraps to 0.0575.
void graph_curve_rainbow_color(int i, int count, float r_color[3])
{
  // White for an empty count, which also avoids dividing by zero below.
  if (count <= 0) {
    r_color[0] = r_color[1] = r_color[2] = 1.0f;
    return;
  }
  const int m = i % (4 - count % 2);
  float hue = (float(i) / float(count) * 0.7f) * 0.3f + float(m) * 0.3f;
  if (hue > 1.0f) {
    hue = std::fmod(hue, 1.0f);
  }
  // Hues between cyan and purple get a little less saturation. For count 4, i = 2 has hue 0.705
  // and so takes 0.5, while the other three take 0.6.
  const float sat = (hue > 0.5f && hue < 0.8f) ? 0.5f : 0.6f;
  QVI_color_hsv_to_rgb(hue, sat, 1.0f, &r_color[0], &r_color[1], &r_color[2]);
}

// Writes the colour into the curves themselves, for the drawing to read later. Automatic colours
// depend on the length of the filtered list, so showing or hiding one curve can shift the colours
// of the others.
void graph_curves_color_assign(AnimFilterContext *ac)
{
  ListBase list = {};
  const int count = ANIM_animdata_filter(
      ac, &list, ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY | ANIMFILTER_NO_DUPLICATES, ac->data,
      ac->datatype);
  int i = 0;
  // The index advances on skipped and custom coloured entries too, so it is the position in the
  // whole list and stays below count.
  for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next, i++) {
    auto *fcu = static_cast<FCurve *>(ale->data);
    if (!fcu) {
      continue;
    }
    switch (fcu->color_mode) {
      case FCURVE_COLOR_AUTO_RGB: {
        static const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        static const float other[3] = {0.3f, 0.8f, 1.0f};
        // Index 0, 1 and 2 give red, green and blue, matching the X, Y and Z axes. Another index,
        // such as 3, gets the light blue.
        const float *c = fcu->array_index >= 0 && fcu->array_index < 3 ? axes[fcu->array_index]
                                                                       : other;
        fcu->color[0] = c[0], fcu->color[1] = c[1], fcu->color[2] = c[2];
        break;
      }
      // The user's own colour is left as it is.
      case FCURVE_COLOR_CUSTOM:
        break;
      default:
        graph_curve_rainbow_color(i, count, fcu->color);
        break;
    }
  }
  QVI_list_free_links(&list);
}

// Carries out what the listener could just request. An area without a graph space is ignored, and
// if no animation context is available the curves keep their old colours.
void graph_space_refresh(const bContext *C, ScrArea *area)
{
  SpaceIpo *sipo = first_space(area);
  if (!sipo) {
    return;
  }
  // The flag is cleared after the sync, so one request leads to one sync however many notes asked
  // for it before this refresh.
  if (sipo->flag & SIPO_TEMP_NEEDCHANSYNC) {
    ANIM_sync_channels_to_data(C);
    sipo->flag &= ~SIPO_TEMP_NEEDCHANSYNC;
  }
  AnimFilterContext ac;
  if (ANIM_filter_context_get(const_cast<bContext *>(C), &ac)) {
    graph_curves_color_assign(&ac);
  }
}

// Works out the effect without touching an area, which keeps the decision apart from
// graph_space_listener. Sync is the strongest result, as it includes a refresh; redraw leaves the
// curve colours alone.
int graph_space_notice_effect(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      // A change of the active or selected object can change which channels should be selected, so
      // it asks for a sync. Other scene notes need just a redraw.
      return in(n.data, {NDATA_ACTIVE_OBJECT, NDATA_OBJECT_SELECT}) ? GRAPH_NOTICE_SYNC
                                                                    : GRAPH_NOTICE_REDRAW;
    case NOTIFY_OBJECT:
      if (in(n.data, {NDATA_BONE_ACTIVE, NDATA_BONE_SELECT})) {
        return GRAPH_NOTICE_SYNC;
      }
      // Object transforms alone do not touch the area.
      return n.data == NDATA_TRANSFORM ? GRAPH_NOTICE_NONE : GRAPH_NOTICE_REDRAW;
    case NOTIFY_ANIMATION:
      // Selection changes do not alter the set of curves, so a redraw will do. Other animation
      // notes may add or remove curves, and then the colours have to be assigned again.
      return in(n.data, {NDATA_KEYFRAME_SELECT, NDATA_CHANNEL_SELECT}) ? GRAPH_NOTICE_REDRAW
                                                                      : GRAPH_NOTICE_REFRESH;
    case NOTIFY_SPACE:
      return n.data == NDATA_SPACE_GRAPH ? GRAPH_NOTICE_REDRAW : GRAPH_NOTICE_NONE;
    default:
      return GRAPH_NOTICE_NONE;
  }
}

// Syncing needs a context, which a listener does not get. The request is therefore stored as a
// flag in the space, and the refresh marked here lets graph_space_refresh carry it out.
void graph_space_listener(ScrArea *area, wmNoticeEntry *note)
{
  switch (graph_space_notice_effect(note)) {
    case GRAPH_NOTICE_SYNC:
      if (SpaceIpo *sipo = first_space(area)) {
        sipo->flag |= SIPO_TEMP_NEEDCHANSYNC;
      }
      ED_area_mark_refresh(area);
      break;
    case GRAPH_NOTICE_REFRESH:
      ED_area_mark_refresh(area);
      break;
    case GRAPH_NOTICE_REDRAW:
      ED_area_mark_redraw(area);
      break;
    default:
      break;
  }
}

// Decides for a single region, independently of graph_space_notice_effect, so a note can redraw
// regions without refreshing the area. A frame change, for example, is listed here.
bool graph_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_ANIMATION:
      return true;
    case NOTIFY_SCENE:
      return in(n.data, {NDATA_MARKERS, NDATA_FRAME, NDATA_RENDER_OPTIONS, NDATA_ACTIVE_OBJECT,
                         NDATA_SEQUENCER_SELECT});
    case NOTIFY_OBJECT:
      // A modifier note counts only when it is a rename; other modifier actions are passed over.
      return in(n.data, {NDATA_BONE_ACTIVE, NDATA_BONE_SELECT, NDATA_OBJECT_KEYS}) ||
             (n.data == NDATA_MODIFIER && n.action == NOTIFY_ACTION_RENAMED);
    case NOTIFY_NODE:
      return n.data == NDATA_NODE_SELECT || n.action == NOTIFY_ACTION_EDITED;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      // Object key notes are accepted under the remaining categories too.
      return n.data == NDATA_OBJECT_KEYS;
  }
}

// Builds the space type from zeroed memory, so callbacks not set here stay null. The variable art
// is reused for the four regions, which loses nothing because region_type_new has already linked
// the earlier ones into st.
void ED_spacetype_ipo(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype ipo");
  st->spaceid = SPACE_IPO;
  QVI_str_copy_bounded(st->name, "Graph", sizeof(st->name));
  st->create = graph_space_new;
  st->free = graph_space_free;
  st->init = graph_space_init;
  st->listener = graph_space_listener;
  st->refresh = graph_space_refresh;
  st->duplicate = graph_space_duplicate;
  st->operatortypes = graphedit_operatortypes;
  st->keymap = graphedit_keymap;

  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW,
                                     ED_KEYMAP_VIEW2D | ED_KEYMAP_ANIMATION | ED_KEYMAP_FRAMES);
  art->init = main_region_init;
  art->draw = graph_main_region_draw;

  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = GRAPH_HEADER_HEIGHT;
  art->init = header_region_init;
  art->draw = header_region_draw;

  art = region_type_new(st, RGN_TYPE_CHANNELS, ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES);
  art->prefsizex = GRAPH_CHANNELS_WIDTH;
  art->init = channel_region_init;
  art->draw = graph_channel_region_draw;

  art = region_type_new(st, RGN_TYPE_UI, ED_KEYMAP_UI);
  art->prefsizex = GRAPH_BUTTONS_WIDTH;
  art->init = buttons_region_init;
  art->draw = buttons_region_draw;
  // The panels go into this region type's own list, so this must be passed the side region's type
  // and not one of the other three.
  graph_buttons_register(art);

  // Comes last, so the type is registered with its callbacks and regions complete.
  QKE_spacetype_register(st);
}

// Just stores the function in the editor's slot; the space type is not built until that hook is
// called.
void ED_graph_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_GRAPH], ED_spacetype_ipo);
}
