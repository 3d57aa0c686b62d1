/* The image editor's space type: a new space with its four regions, their set-up and listeners,
 * the refresh that follows the edit mesh's active face, and the "edit_image" context member. */
#include "ED_image.h"
#include "image_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_view2d.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "WM_dragdrop_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"

#include "event_codes.h"
#include "image_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <initializer_list>

namespace
{
// Defines the image editor as a space type and keeps its areas up to date. ED_spacetype_image
// fills a SpaceType with the callbacks here, adds a type for each of the four regions and
// registers it. Notifiers take two paths: the area listener asks image_area_notice_effect what to
// do and may mark the scopes stale, refresh or redraw the whole area, while small per-region
// predicates redraw just their own region. The scopes are tied together by scopes.ok, which is
// cleared when the image changes or the scopes region is requested, and they are updated when that
// region draws.
constexpr auto in = &WM_notifier_part_in;

// The null pointer ends the list, which image_context hands out as a bare pointer without a
// length.
const char *const IMAGE_CONTEXT_MEMBERS[] = {"edit_image", nullptr};
/* SpaceImage.flag: edits update the other spaces live. */
const int sima_draw_modified = 0x20;

// Returns a zeroed region that belongs to no list yet; the caller has to link it into one. The tag
// merely names the allocation.
ARegion *region_new(const char *tag, short regiontype, short alignment, bool hidden)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  if (hidden) {
    region->flag |= RGN_FLAG_HIDDEN;
  }
  return region;
}

// The first entry of spacedata is taken as the area's current space. A null area, an empty list or
// a space of another type gives null, so the cast is reached only for an image space.
SpaceImage *area_space(ScrArea *area)
{
  auto *sl = area ? static_cast<SpaceLink *>(area->spacedata.first) : nullptr;
  return sl && sl->spacetype == SPACE_IMAGE ? reinterpret_cast<SpaceImage *>(sl) : nullptr;
}

// Returns the first region of the type, or null. Unlike area_space it needs a valid area.
ARegion *area_region(ScrArea *area, short type)
{
  for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == type) {
      return region;
    }
  }
  return nullptr;
}

SpaceLink *image_space_new(const bContext *)
{
  auto *sima = MEM_calloc_struct<SpaceImage>("initimage");
  sima->spacetype = SPACE_IMAGE;
  // Must not stay 0: panning divides by the zoom, and the zoom steps multiply it.
  sima->zoom = 1.0f;
  sima->lock = 1;
  sima->iuser.ok = 1;
  sima->iuser.fie_ima = 2;
  sima->iuser.frames = 100;
  QKE_scopes_init(&sima->scopes);

  // The order header, buttons, scopes, main is also the one that the two ensure functions at the
  // end keep when they insert a region. Buttons and scopes start hidden.
  QVI_list_push_back(&sima->regionbase, region_new("header for image", RGN_TYPE_HEADER,
                                                   RGN_ALIGN_BOTTOM, false));
  QVI_list_push_back(&sima->regionbase,
                     region_new("buttons for image", RGN_TYPE_UI, RGN_ALIGN_LEFT, true));
  QVI_list_push_back(&sima->regionbase,
                     region_new("buttons for image", RGN_TYPE_PREVIEW, RGN_ALIGN_RIGHT, true));
  QVI_list_push_back(&sima->regionbase,
                     region_new("main area for image", RGN_TYPE_WINDOW, 0, false));
  return reinterpret_cast<SpaceLink *>(sima);
}

// Releases what the space owns, the curve mapping and the scopes' data. The space's own block and
// the image it points to are not freed here.
void image_space_free(SpaceLink *sl)
{
  auto *sima = reinterpret_cast<SpaceImage *>(sl);
  if (sima->cumap) {
    QKE_curvemapping_destroy(sima->cumap);
    sima->cumap = nullptr;
  }
  QKE_scopes_free(&sima->scopes);
}

// The block copy is shallow, so at first both spaces point to the same curve mapping and scopes.
// Both must be separated before returning, or image_space_free would release them twice. The image
// pointer stays shared.
SpaceLink *image_space_duplicate(SpaceLink *sl)
{
  auto *copy = static_cast<SpaceImage *>(MEM_duplicate_block(sl));
  if (copy->cumap) {
    copy->cumap = QKE_curvemapping_duplicate(copy->cumap);
  }
  /* The scopes' buffers belong to the original; the copy computes its own. */
  std::memset(&copy->scopes, 0, sizeof(copy->scopes));
  QKE_scopes_init(&copy->scopes);
  return reinterpret_cast<SpaceLink *>(copy);
}

void image_space_init(wmWindowManager *, ScrArea *area)
{
  // Name, space and region type must match those in image_dropboxes, or the handler would get a
  // different list from the one holding the image drop box.
  WM_event_add_drop_handler(&area->handlers,
                            WM_dropbox_list_ensure("Image", SPACE_IMAGE, RGN_TYPE_WINDOW));
}

void image_scopes_tag_refresh(ScrArea *area)
{
  SpaceImage *sima = area_space(area);
  ARegion *preview = area_region(area, RGN_TYPE_PREVIEW);
  // Hidden scopes are not marked, which saves work nobody sees; image_scopes_region_ensure marks
  // them when they are asked for. With no scopes region at all the mark is still set.
  if (!sima || (preview && (preview->flag & RGN_FLAG_HIDDEN))) {
    return;
  }
  sima->scopes.ok = 0;
}

void image_space_listener(ScrArea *area, wmNoticeEntry *note)
{
  // The effect is a set of bits, so one notifier can trigger several of the steps below.
  const int effect = image_area_notice_effect(area_space(area), note);
  if (effect & IMAGE_AREA_SCOPES) {
    image_scopes_tag_refresh(area);
  }
  if (effect & IMAGE_AREA_REFRESH) {
    ED_area_mark_refresh(area);
  }
  if (effect & IMAGE_AREA_REDRAW) {
    ED_area_mark_redraw(area);
  }
}

void image_space_refresh(const bContext *C, ScrArea *area)
{
  SpaceImage *sima = area_space(area);
  if (sima) {
    ED_space_image_refresh_from_edit_mesh(sima, CTX_get_scene(C), CTX_get_edit_object(C));
  }
}

void image_operatortypes(void)
{
  image_view_operatortypes();
  image_new_open_operatortypes();
  image_save_operatortypes();
  image_file_operatortypes();
  image_render_operatortypes();
  image_sample_operatortypes();
  image_buttons_operatortypes();
}

void image_keymap(wmKeyConfig *keyconf)
{
  struct Item {
    const char *idname;
    int type, modifier;
  };
  // This map is attached to the main, buttons and scopes regions, so its keys work over all three.
  // The "Image" map below is attached to the main region alone.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Image Generic", SPACE_IMAGE, 0);
  const Item generic[] = {
      {"IMAGE_OT_new", N, KM_ALT},           {"IMAGE_OT_open", O, KM_ALT},
      {"IMAGE_OT_reload", R, KM_ALT},        {"IMAGE_OT_save", S, KM_ALT},
      {"IMAGE_OT_save_as", F3, 0},           {"IMAGE_OT_properties", N, 0},
      {"IMAGE_OT_scopes", P, 0},             {"IMAGE_OT_cycle_render_slot", J, 0},
  };
  for (const Item &it : generic) {
    WM_keymap_item_add(km, it.idname, it.type, WM_EVENT_PRESS, it.modifier, 0);
  }
  km = WM_keymap_ensure(keyconf, "Image", SPACE_IMAGE, 0);
  image_view_keymap(km);
  WM_keymap_item_add(km, "IMAGE_OT_sample", ACTIONMOUSE, WM_EVENT_PRESS, 0, 0);
  // Both bindings run the same operator and differ in the point property: Ctrl sets point 0, Shift
  // point 1.
  wm_keymap_item_int_set(
      WM_keymap_item_add(km, "IMAGE_OT_curves_point_set", ACTIONMOUSE, WM_EVENT_PRESS, KM_CTRL, 0),
      "point", 0);
  wm_keymap_item_int_set(WM_keymap_item_add(km, "IMAGE_OT_curves_point_set", ACTIONMOUSE,
                                            WM_EVENT_PRESS, KM_SHIFT, 0),
                         "point", 1);
  WM_keymap_item_add(km, "IMAGE_OT_toolbox", SPACE, WM_EVENT_PRESS, 0, 0);
}

bool image_drop_poll(bContext *, wmDragData *drag, const wmEvent *)
{
  // A dragged path is judged by its icon, not by its contents. Icon 0 is accepted too, so a path
  // that comes without an icon can still be dropped.
  return drag->type == WM_DRAG_PATH &&
         (drag->icon == 0 || drag->icon == ICON_FILE_BLANK || drag->icon == ICON_FILE_IMAGE);
}

void image_drop_copy(wmDragData *drag, wmDropBox *drop)
{
  // Hands the path to IMAGE_OT_open through its properties, as if it had been chosen by hand.
  RNA_string_set(drop->ptr, "path", drag->path);
}

void image_dropboxes(void)
{
  WM_dropbox_register(WM_dropbox_list_ensure("Image", SPACE_IMAGE, RGN_TYPE_WINDOW),
                      "IMAGE_OT_open", image_drop_poll, image_drop_copy);
}

int image_context(const bContext *C, const char *member, ContextDataResult *result)
{
  if (CTX_member_is_listing_request(member)) {
    result->dir = IMAGE_CONTEXT_MEMBERS;
    return 1;
  }
  // Returning 0 means that the member is not known here. For "edit_image" the answer is 1 even
  // when no image is shown, and the result is then left unset.
  if (std::strcmp(member, "edit_image") != 0) {
    return 0;
  }
  auto *sima = static_cast<SpaceImage *>(CTX_get_space_data(C));
  if (sima && sima->spacetype == SPACE_IMAGE && sima->image) {
    CTX_result_set_id_pointer(result, &sima->image->id);
  }
  return 1;
}

void image_main_area_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_STANDARD, region->winx, region->winy);
  // Without a default key configuration the view is still set up, but no key handlers are added.
  if (!wm->defaultconf) {
    return;
  }
  // The names and space ids passed to WM_keymap_ensure select the map, so for the two image maps
  // they have to equal those in image_keymap. The clipped handlers also receive the region's
  // window rectangle.
  WM_event_add_keymap_handler_clipped(
      &region->handlers, WM_keymap_ensure(wm->defaultconf, "Image Paint", 0, 0), nullptr,
      &region->winrct);
  WM_event_add_keymap_handler(&region->handlers,
                              WM_keymap_ensure(wm->defaultconf, "UV Editor", 0, 0));
  WM_event_add_keymap_handler(&region->handlers,
                              WM_keymap_ensure(wm->defaultconf, "Image Generic", SPACE_IMAGE, 0));
  WM_event_add_keymap_handler_clipped(
      &region->handlers, WM_keymap_ensure(wm->defaultconf, "Image", SPACE_IMAGE, 0), nullptr,
      &region->winrct);
}

// Shared by the buttons and the scopes region, which both draw panels.
void image_buttons_area_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
  if (wm->defaultconf) {
    WM_event_add_keymap_handler(&region->handlers,
                                WM_keymap_ensure(wm->defaultconf, "Image Generic", SPACE_IMAGE, 0));
  }
}

void image_buttons_area_draw(const bContext *C, ARegion *region)
{
  ED_region_panels_build_draw(const_cast<bContext *>(C), region, true, nullptr, -1);
}

void image_header_area_init(wmWindowManager *, ARegion *region)
{
  ED_region_header_setup(region);
}

void image_header_area_draw(const bContext *C, ARegion *region)
{
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

// Covers only what the area listener does not: image, scene and geometry changes redraw the main
// region through ED_area_mark_redraw.
bool main_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  return n.category == NOTIFY_SCREEN && n.data == NDATA_GREASE_PENCIL;
}

bool buttons_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  return (n.category == NOTIFY_SCREEN && n.data == NDATA_GREASE_PENCIL) ||
         (n.category == NOTIFY_BRUSH && n.action == 1u);
}

bool scope_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  return (n.category == NOTIFY_SCENE && in(n.data, {NDATA_MODE, NDATA_RENDER_RESULT, NDATA_COMPOSITE_RESULT})) ||
         n.category == NOTIFY_IMAGE || n.category == NOTIFY_NODE;
}

bool header_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  return (n.category == NOTIFY_SCENE && in(n.data, {NDATA_MODE, NDATA_TOOL_SETTINGS})) ||
         (n.category == NOTIFY_GEOMETRY && in(n.data, {NDATA_GEOMETRY_SELECT, NDATA_GEOMETRY_DATA}));
}

// The predicate is a template argument, so each instance is a plain function with the signature
// that ARegionType::listener takes, and no predicate has to be stored.
template <bool (*listens)(const wmNoticeEntry *)>
void region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (listens(note)) {
    ED_region_mark_redraw(region);
  }
}

void image_scope_area_draw(const bContext *C, ARegion *region)
{
  auto *sima = static_cast<SpaceImage *>(CTX_get_space_data(C));
  const Scene *scene = CTX_get_scene(C);
  if (sima) {
    void *lock;
    ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock);
    // The scopes are brought up to date before the panels that show them are drawn. Without a
    // scene the colour management argument is 0.
    if (ibuf) {
      QKE_scopes_update(&sima->scopes, ibuf, scene ? (scene->r.color_mgt_flag & 1) : 0);
    }
    // Runs for a null buffer as well, so that each acquire is paired with a release.
    ED_space_image_release_buffer(sima, lock);
  }
  ED_region_panels_build_draw(const_cast<bContext *>(C), region, true, nullptr, -1);
}

ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype image region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  // The space type owns the region type from here. Adding at the front leaves the list in reverse
  // order of creation.
  QVI_list_push_front(&st->regiontypes, art);
  return art;
}

}  // namespace

// Returns the buttons region, creating it for areas that lack one. It needs a header to be placed
// after and gives null without one, so callers must test the result. A new region is hidden until
// the caller shows it.
ARegion *image_buttons_region_ensure(ScrArea *area)
{
  if (ARegion *ui = area_region(area, RGN_TYPE_UI)) {
    return ui;
  }
  ARegion *header = area_region(area, RGN_TYPE_HEADER);
  if (!header) {
    return nullptr;
  }
  ARegion *ui = region_new("buttons for image", RGN_TYPE_UI, RGN_ALIGN_LEFT, true);
  QVI_list_insert_after(&area->regionbase, header, ui);
  return ui;
}

ARegion *image_scopes_region_ensure(ScrArea *area)
{
  ARegion *preview = area_region(area, RGN_TYPE_PREVIEW);
  if (!preview) {
    // The scopes go after the buttons region, so that one must exist first;
    // image_buttons_region_ensure can create it.
    ARegion *ui = area_region(area, RGN_TYPE_UI);
    if (!ui) {
      return nullptr;
    }
    preview = region_new("buttons for image", RGN_TYPE_PREVIEW, RGN_ALIGN_RIGHT, true);
    QVI_list_insert_after(&area->regionbase, ui, preview);
  }
  // Done for an existing region as well, because changes made while it was hidden were not
  // recorded.
  if (SpaceImage *sima = area_space(area)) {
    sima->scopes.ok = 0;
  }
  return preview;
}

// Decides without changing anything, so the listener alone acts on the answer. Cases that do not
// match break out of the switch instead of returning, since a geometry notifier may still match
// the transform test after it.
int image_area_notice_effect(const SpaceImage *sima, const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  const bool result = ED_space_image_show_render(sima);
  switch (n.category) {
    case NOTIFY_SCENE:
      if (n.data == NDATA_FRAME) {
        return IMAGE_AREA_SCOPES | IMAGE_AREA_REFRESH | IMAGE_AREA_REDRAW;
      }
      if (in(n.data, {NDATA_MODE, NDATA_RENDER_RESULT, NDATA_COMPOSITE_RESULT})) {
        // A finished render makes the scopes stale only if this space shows a render result;
        // otherwise the area is just refreshed and redrawn.
        return (result ? IMAGE_AREA_SCOPES : 0) | IMAGE_AREA_REFRESH | IMAGE_AREA_REDRAW;
      }
      break;
    case NOTIFY_IMAGE:
      // A notifier without a reference concerns any image. One with a reference counts only if it
      // names the image shown here.
      if (!note->reference || (sima && note->reference == sima->image)) {
        return IMAGE_AREA_SCOPES | IMAGE_AREA_REFRESH | IMAGE_AREA_REDRAW;
      }
      break;
    case NOTIFY_SPACE:
      if (n.data == NDATA_SPACE_IMAGE) {
        return IMAGE_AREA_SCOPES | IMAGE_AREA_REDRAW;
      }
      break;
    case NOTIFY_GEOMETRY:
      if (in(n.data, {NDATA_GEOMETRY_SELECT, NDATA_GEOMETRY_DATA})) {
        return IMAGE_AREA_REFRESH | IMAGE_AREA_REDRAW;
      }
      break;
    default:
      break;
  }
  // Transforms are followed live only when the space is locked to the others and has the
  // draw-modified flag; otherwise they have no effect here.
  if ((n.category == NOTIFY_OBJECT || n.category == NOTIFY_GEOMETRY) && n.data == NDATA_TRANSFORM &&
      sima && sima->lock && (sima->flag & sima_draw_modified))
  {
    return IMAGE_AREA_REFRESH | IMAGE_AREA_REDRAW;
  }
  return IMAGE_AREA_NOTHING;
}

void ED_spacetype_image(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype image");
  st->spaceid = SPACE_IMAGE;
  QVI_str_copy_bounded(st->name, "Image", sizeof(st->name));
  st->create = image_space_new;
  st->free = image_space_free;
  st->init = image_space_init;
  st->listener = image_space_listener;
  st->refresh = image_space_refresh;
  st->duplicate = image_space_duplicate;
  st->operatortypes = image_operatortypes;
  st->keymap = image_keymap;
  st->dropboxes = image_dropboxes;
  st->context = image_context;

  // The four types created from here on match the regions that image_space_new makes. The variable
  // art is reused, so each block of settings must follow its own region_type_new call.
  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW, ED_KEYMAP_FRAMES | ED_KEYMAP_GPENCIL);
  art->init = image_main_area_init;
  art->draw = image_main_area_draw;
  art->listener = region_listener<main_region_listens>;

  art = region_type_new(st, RGN_TYPE_UI, ED_KEYMAP_UI | ED_KEYMAP_FRAMES);
  art->prefsizex = 220;
  art->init = image_buttons_area_init;
  art->draw = image_buttons_area_draw;
  art->listener = region_listener<buttons_region_listens>;
  // Panels go to the buttons region's type, so this must come before art is pointed at the next
  // one.
  image_panels_register(art);

  art = region_type_new(st, RGN_TYPE_PREVIEW, ED_KEYMAP_UI | ED_KEYMAP_FRAMES);
  /* The layout sizes a region by its preferred width: the minimum alone left it 0 wide. */
  art->prefsizex = art->minsizex = 220;
  art->init = image_buttons_area_init;
  art->draw = image_scope_area_draw;
  art->listener = region_listener<scope_region_listens>;

  art = region_type_new(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_FRAMES | ED_KEYMAP_HEADER);
  art->prefsizey = 26;
  art->init = image_header_area_init;
  art->draw = image_header_area_draw;
  art->listener = region_listener<header_region_listens>;

  // Comes last, when the callbacks and region types are complete.
  QKE_spacetype_register(st);
}
