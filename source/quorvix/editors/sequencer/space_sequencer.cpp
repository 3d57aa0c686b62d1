/* The sequencer space type: a new area's space data and four regions, their set-up and
 * listeners, the drop boxes of dragged files, and the three view types. */
#include "ED_sequencer.h"
#include "sequencer_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "SEQ_render.h"

#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_resources.h"
#include "UI_view2d.h"
#include "WM_dragdrop_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"

#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <initializer_list>

namespace
{
// Builds the sequencer's space type and the data of each new sequencer area.
// seqed_space_type_register gathers the callbacks into one SpaceType with a region type per kind
// of region, and ED_sequencer_hooks_install puts that function in the editor hook table. A new
// space starts in the strips-only view; seqed_view_regions_apply later shows, hides and realigns
// the main and preview regions and sets the area up again. Region init functions attach keymaps,
// and for the main region the drop boxes, while the listeners turn matching notices into redraws.
constexpr auto in = &WM_notifier_part_in;

ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

// Returns the first region of the type in list order, or null if there is none, so callers have to
// test the result.
ARegion *area_region(ScrArea *area, short regiontype)
{
  for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == regiontype) {
      return region;
    }
  }
  return nullptr;
}

void rect_set(rctf &rect, float xmin, float xmax, float ymin, float ymax)
{
  rect.xmin = xmin;
  rect.xmax = xmax;
  rect.ymin = ymin;
  rect.ymax = ymax;
}

void space_free(SpaceLink *) {}

void space_init(wmWindowManager *, ScrArea *) {}

// Copies the SpaceSeq block alone; nothing here follows the lists or pointers inside it.
SpaceLink *space_duplicate(SpaceLink *sl)
{
  return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
}

/* ---- regions ---- */

void keymap_handler_add(wmWindowManager *wm, ARegion *region, const char *name)
{
  // Takes the keymap from the default key configuration, so the callers test wm->defaultconf
  // first. The mask and window rectangle are passed by address from the region itself.
  WM_event_add_keymap_handler_clipped(&region->handlers,
                                      WM_keymap_ensure(wm->defaultconf, name, SPACE_SEQ, 0),
                                      &region->v2d.mask, &region->winrct);
}

void seqed_main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  if (wm->defaultconf) {
    keymap_handler_add(wm, region, "SequencerCommon");
    keymap_handler_add(wm, region, "Sequencer");
  }
  // Stands outside the defaultconf test, so dropping does not depend on a key configuration. The
  // name, space and region type are the ones seqed_drop_boxes_register uses, which makes this the
  // list it fills.
  WM_event_add_drop_handler(&region->handlers,
                            WM_dropbox_list_ensure("Sequencer", SPACE_SEQ, RGN_TYPE_WINDOW));
}

void seqed_main_region_draw(const bContext *C, ARegion *region)
{
  seqed_timeline_draw(C, region);
}

// Shares the common keymap with the main region but adds its own second one, and attaches no drop
// boxes.
void seqed_preview_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_CUSTOM, region->winx, region->winy);
  if (wm->defaultconf) {
    keymap_handler_add(wm, region, "SequencerCommon");
    keymap_handler_add(wm, region, "SequencerPreview");
  }
}

void seqed_preview_region_draw(const bContext *C, ARegion *region)
{
  auto *space = static_cast<SpaceSeq *>(CTX_get_space_data(C));
  if (!space || space->spacetype != SPACE_SEQ) {
    return;
  }
  // Zero counts as "not set": the image display is chosen and stored in the space, so later draws
  // find it there.
  if (space->mainb == 0) {
    space->mainb = SEQ_DRAW_IMG_IMBUF;
  }
  seqed_preview_draw(C, CTX_get_scene(C), region, space);
}

void buttons_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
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

void seqed_main_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (seqed_main_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

/* The preview shows the strips at the current frame: it listens as the timeline does. */
void seqed_preview_region_listener(ARegion *region, wmNoticeEntry *note)
{
  seqed_main_region_listener(region, note);
}

void seqed_buttons_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (seqed_buttons_region_listens(note)) {
    ED_region_mark_redraw(region);
  }
}

// The block is zeroed, so a callback or preferred size that the caller does not set stays null or
// 0. The new type belongs to the list of st.
ARegionType *region_type_add(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype sequencer region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  QVI_list_push_back(&st->regiontypes, art);
  return art;
}

/* ---- drop boxes ---- */

bool drag_path_with_icon(const wmDragData *drag, std::initializer_list<int> icons)
{
  // Both tests must hold: a drag of another kind is refused even when its icon is in the list.
  if (drag->type != WM_DRAG_PATH) {
    return false;
  }
  for (int icon : icons) {
    if (drag->icon == icon) {
      return true;
    }
  }
  return false;
}

// Shared by the three drop boxes, so each of their operators needs a string property named "path".
void drop_path_copy(wmDragData *drag, wmDropBox *drop)
{
  RNA_string_set(drop->ptr, "path", drag->path);
}

} // namespace

void seqed_drop_boxes_register(void)
{
  ListBase *lb = WM_dropbox_list_ensure("Sequencer", SPACE_SEQ, RGN_TYPE_WINDOW);
  // A path with ICON_FILE_BLANK passes all three polls, so the icon alone does not tell these
  // boxes apart for such a file.
  static const struct {
    const char *idname;
    wmDropPollFunc poll;
  } boxes[] = {
      {"SEQUENCER_OT_image_strip_add", seqed_image_drop_poll},
      {"SEQUENCER_OT_movie_strip_add", seqed_movie_drop_poll},
      {"SEQUENCER_OT_sound_strip_add", seqed_sound_drop_poll},
  };
  for (const auto &box : boxes) {
    /* Only boxes whose operator is registered (callers without the editor's operators). */
    if (WM_operatortype_lookup_silent(box.idname)) {
      WM_dropbox_register(lb, box.idname, box.poll, drop_path_copy);
    }
  }
}

bool seqed_image_drop_poll(bContext *, wmDragData *drag, const wmEvent *)
{
  return drag_path_with_icon(drag, {ICON_FILE_IMAGE, ICON_FILE_BLANK});
}

bool seqed_movie_drop_poll(bContext *, wmDragData *drag, const wmEvent *)
{
  // Icon 0 is accepted here and not by the image and sound polls, so a dragged path with no icon
  // set can only match the movie box.
  return drag_path_with_icon(drag, {0, ICON_FILE_MOVIE, ICON_FILE_BLANK});
}

bool seqed_sound_drop_poll(bContext *, wmDragData *drag, const wmEvent *)
{
  return drag_path_with_icon(drag, {ICON_FILE_SOUND, ICON_FILE_BLANK});
}

// Decides for the timeline, the preview and the header, which all use this test through the main
// listener. Scene and space notices are judged by their data, ID notices by their action alone;
// any other category is ignored.
bool seqed_main_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return in(n.data, {NDATA_MARKERS, NDATA_FRAME, NDATA_SEQUENCER, NDATA_SEQUENCER_SELECT});
    case NOTIFY_SPACE:
      return n.data == NDATA_SPACE_SEQUENCER;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      return false;
  }
}

// Differs from the main region's test only in leaving out markers: a scene notice with
// NDATA_MARKERS redraws the timeline and the header but not the buttons.
bool seqed_buttons_region_listens(const wmNoticeEntry *note)
{
  const wmNoticeParts n = WM_notifier_parts(note);
  switch (n.category) {
    case NOTIFY_SCENE:
      return in(n.data, {NDATA_FRAME, NDATA_SEQUENCER, NDATA_SEQUENCER_SELECT});
    case NOTIFY_SPACE:
      return n.data == NDATA_SPACE_SEQUENCER;
    case NOTIFY_ID:
      return n.action == NOTIFY_ACTION_RENAMED;
    default:
      return false;
  }
}

// Accepts a null context, and a context without a scene. The caller takes over the new block with
// its regions; the cast at the end relies on SpaceSeq beginning with the fields of SpaceLink.
SpaceLink *seqed_space_create(const bContext *C)
{
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  auto *space = MEM_calloc_struct<SpaceSeq>("initsequencer");
  space->spacetype = SPACE_SEQ;
  space->zoom = 4.0f;
  space->chanshown = 0;
  space->view = SEQ_VIEW_SEQUENCE;
  space->mainb = SEQ_DRAW_IMG_IMBUF;

  QVI_list_push_back(&space->regionbase,
                     region_new("header for sequencer", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));

  ARegion *buttons = region_new("buttons for sequencer", RGN_TYPE_UI, RGN_ALIGN_RIGHT);
  // Stays hidden until the properties operator toggles it.
  buttons->flag = RGN_FLAG_HIDDEN;
  QVI_list_push_back(&space->regionbase, buttons);

  ARegion *preview = region_new("preview area for sequencer", RGN_TYPE_PREVIEW, RGN_ALIGN_TOP);
  // Hidden to agree with space->view, which is SEQ_VIEW_SEQUENCE above; changing one of them means
  // changing the other.
  preview->flag = RGN_FLAG_HIDDEN;
  View2D &pv = preview->v2d;
  // Centred on the origin and 1920 by 1080 units in size. preview_show returns to this total
  // rectangle whenever a hidden preview is shown.
  rect_set(pv.tot, -960.0f, 960.0f, -540.0f, 540.0f);
  pv.cur = pv.tot;
  pv.min[0] = pv.min[1] = 0.0f;
  pv.max[0] = pv.max[1] = 12000.0f;
  pv.minzoom = 0.00001f;
  pv.maxzoom = 100000.0f;
  pv.keepzoom = V2D_KEEPASPECT | V2D_KEEPZOOM;
  pv.keeptot = V2D_KEEPTOT_FREE;
  pv.align = 0;
  QVI_list_push_back(&space->regionbase, preview);

  ARegion *main = region_new("main area for sequencer", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  View2D &mv = main->v2d;
  // The timeline opens on frames 0 to the scene's end frame and channels 0 to 8; an end frame of
  // 100 gives 0..100, and without a scene 250 is used.
  rect_set(mv.tot, 0.0f, scene ? float(scene->r.efra) : 250.0f, 0.0f, 8.0f);
  mv.cur = mv.tot;
  // The limits are 10 to 300000 on the frame axis and 4 to 32 on the channel axis, so the opening
  // height of 8 lies within them.
  mv.min[0] = 10.0f;
  mv.min[1] = 4.0f;
  mv.max[0] = 300000.0f;
  mv.max[1] = 32.0f;
  mv.minzoom = 0.01f;
  mv.maxzoom = 100.0f;
  mv.scroll = 0x69;
  mv.align = V2D_ALIGN_NO_NEG_Y;
  mv.keepzoom = 0;
  mv.keeptot = 0;
  QVI_list_push_back(&space->regionbase, main);
  return reinterpret_cast<SpaceLink *>(space);
}

// Finds the buttons region or creates it hidden. Because a new one is hidden, the toggle in
// properties_exec shows it on first use, just as it does for a region that was there but hidden.
ARegion *seqed_buttons_region_ensure(ScrArea *area)
{
  if (!area) {
    return nullptr;
  }
  if (ARegion *region = area_region(area, RGN_TYPE_UI)) {
    return region;
  }
  ARegion *header = area_region(area, RGN_TYPE_HEADER);
  if (!header) {
    return nullptr;
  }
  ARegion *region = region_new("buttons for sequencer", RGN_TYPE_UI, RGN_ALIGN_RIGHT);
  region->flag = RGN_FLAG_HIDDEN;
  // Right after the header is the place that seqed_space_create gives this region too.
  QVI_list_insert_after(&area->regionbase, header, region);
  return region;
}

// Clearing V2D_IS_INITIALISED along with the hidden flag makes the next set-up treat the view as
// new, since the region may come back in another size.
static void region_show(ARegion *region)
{
  region->flag &= ~RGN_FLAG_HIDDEN;
  region->v2d.flag &= ~V2D_IS_INITIALISED;
}

// Besides the flags, the region's handlers are removed, so a hidden region does not go on taking
// events. The region's init function adds its handlers again.
static void region_hide(bContext *C, ScrArea *area, ARegion *region)
{
  region->flag |= RGN_FLAG_HIDDEN;
  region->v2d.flag &= ~V2D_IS_INITIALISED;
  WM_handlers_remove_for_area(C, &region->handlers, area);
}

static void preview_show(ARegion *preview)
{
  // This test has to come before region_show, which clears the flag. Going from the strips-only
  // view to the preview resets its zoom; going from the preview alone to both views keeps it.
  if (preview->flag & RGN_FLAG_HIDDEN) {
    preview->v2d.cur = preview->v2d.tot;
  }
  region_show(preview);
}

// Applies a view to the area's regions without storing it; the caller sets space->view itself. A
// main or preview region that the area does not have is skipped.
void seqed_view_regions_apply(bContext *C, int view)
{
  ScrArea *area = CTX_get_area(C);
  if (!area) {
    return;
  }
  ARegion *main = area_region(area, RGN_TYPE_WINDOW);
  ARegion *preview = area_region(area, RGN_TYPE_PREVIEW);
  switch (view) {
    case SEQ_VIEW_SEQUENCE:
      if (main) {
        region_show(main);
        main->alignment = RGN_ALIGN_NONE;
      }
      if (preview) {
        region_hide(C, area, preview);
        preview->alignment = RGN_ALIGN_NONE;
      }
      break;
    case SEQ_VIEW_PREVIEW:
      if (main) {
        region_hide(C, area, main);
        main->alignment = RGN_ALIGN_NONE;
      }
      if (preview) {
        preview_show(preview);
        preview->alignment = RGN_ALIGN_NONE;
      }
      break;
    // The only view that shows both regions, and the only one where the preview is aligned to the
    // top; alone, it has no alignment and can fill the space left over.
    case SEQ_VIEW_SEQUENCE_PREVIEW:
      if (main) {
        region_show(main);
        main->alignment = RGN_ALIGN_NONE;
      }
      if (preview) {
        preview_show(preview);
        preview->alignment = RGN_ALIGN_TOP;
      }
      break;
    // An unknown view leaves flags and alignments as they are, but the set-up and redraw below
    // still run.
    default:
      break;
  }
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = CTX_get_window(C);
  // The set-up works from the flags and alignments, so it follows the switch. Without a window
  // manager or window only the redraw mark is made.
  if (wm && win) {
    ED_area_setup(wm, win, area);
  }
  ED_area_mark_redraw(area);
}

static ImBuf *seqed_view3d_render(Scene *scene, int width, int height, int draw_type)
{
  return ED_view3d_draw_offscreen_imbuf_camera(scene, width, height, draw_type);
}

void seqed_space_type_register(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype sequencer");
  st->spaceid = SPACE_SEQ;
  QVI_str_copy_bounded(st->name, "Sequencer", sizeof(st->name));
  st->create = seqed_space_create;
  st->free = space_free;
  st->init = space_init;
  st->duplicate = space_duplicate;
  st->operatortypes = seqed_operatortypes_register;
  st->keymap = seqed_keymap_define;
  st->dropboxes = seqed_drop_boxes_register;

  // The main and preview regions take the same default keymaps, so a change here affects both.
  constexpr int view_anim_frames = ED_KEYMAP_VIEW2D | ED_KEYMAP_ANIMATION | ED_KEYMAP_FRAMES;
  ARegionType *art = region_type_add(st, RGN_TYPE_WINDOW, view_anim_frames);
  art->init = seqed_main_region_init;
  art->draw = seqed_main_region_draw;
  art->listener = seqed_main_region_listener;

  art = region_type_add(st, RGN_TYPE_PREVIEW, view_anim_frames);
  art->prefsizey = SEQED_PREVIEW_HEIGHT;
  art->init = seqed_preview_region_init;
  art->draw = seqed_preview_region_draw;
  art->listener = seqed_preview_region_listener;

  art = region_type_add(st, RGN_TYPE_UI, ED_KEYMAP_UI | ED_KEYMAP_FRAMES);
  art->prefsizex = SEQED_BUTTONS_WIDTH;
  art->init = buttons_region_init;
  art->draw = buttons_region_draw;
  art->listener = seqed_buttons_region_listener;

  art = region_type_add(st, RGN_TYPE_HEADER,
                        ED_KEYMAP_HEADER | ED_KEYMAP_FRAMES | ED_KEYMAP_VIEW2D | ED_KEYMAP_UI);
  // The header reuses the main region's listener below and so redraws for marker changes as well.
  art->prefsizey = SEQED_HEADER_HEIGHT;
  art->init = header_region_init;
  art->draw = header_region_draw;
  art->listener = seqed_main_region_listener;

  // Comes after every callback and region type is in place, so the type is complete once it can be
  // looked up. It is not freed here.
  QKE_spacetype_register(st);

  // In background mode the hook is left as it was, so this editor offers no offscreen 3D view
  // drawing there.
  if (!QKE_globals.background) {
    seq_view3d_render_hook = seqed_view3d_render;
  }
}

// Only stores the two functions in their slots; the space types come into being when the hooks are
// called.
void ED_sequencer_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_SEQUENCER], seqed_space_type_register);
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_SOUND], sndspace_type_register);
}
