/* The file browser space type: a new space with its four regions, the refresh that keeps the
 * list in step with the parameters, the listeners and the browser's keymaps. */
#include "ED_fileselect.h"
#include "file_browser_mem.h"
#include "file_intern.h"
#include "file_layout.h"
#include "file_panels.h"
#include "file_params.h"
#include "file_thumbnails.h"
#include "filelist.h"
#include "folderlist.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_view2d.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"

#include "event_codes.h"
#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstring>

namespace
{

// Every region of a new browser comes from here. The block is zeroed, so the handlers and the view
// start empty and the caller sets only what differs. The region belongs to no list yet:
// file_space_new links it into the space.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

// A notice concerns the browser when its category is the space one and its data is the file list.
// A parameter notice counts only with params_too, so the same notice can wake the main region and
// the space while the buttons region lets it pass.
bool file_notice(const wmNoticeEntry *note, bool params_too)
{
  const unsigned code = WM_notifier_code(note);
  if ((code & NOTIFY_CATEGORY_MASK) != NOTIFY_SPACE) {
    return false;
  }
  const unsigned data = code & NOTIFY_DATA_MASK;
  return data == NDATA_SPACE_FILE_LIST || (params_too && data == NDATA_SPACE_FILE_PARAMS);
}

// Name, space type and region id together pick the keymap, so they must match those file_keymap
// fills: SPACE_FILE and region id 0. The "File Browser" map goes to each of the four regions; the
// main and the buttons region add one of their own.
void keymap_handler_add(wmWindowManager *wm, ARegion *region, const char *name, int regionid)
{
  // Without a default key configuration there are no maps to hand over, and the region simply gets
  // no key handlers.
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(
        &region->handlers, WM_keymap_ensure(wm->defaultconf, name, SPACE_FILE, regionid),
        nullptr, &region->winrct);
  }
}

/* ---- regions ---- */

void main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_LIST, region->winx, region->winy);
  keymap_handler_add(wm, region, "File Browser", 0);
  keymap_handler_add(wm, region, "File Browser Main", 0);
}

void main_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (file_notice(note, true)) {
    ED_region_mark_redraw(region);
  }
}

void header_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_header_setup(region);
  keymap_handler_add(wm, region, "File Browser", 0);
}

void header_region_draw(const bContext *C, ARegion *region)
{
  // The draw callback hands over a const context while the shared header code takes a mutable one,
  // hence the cast.
  ED_region_header_draw(const_cast<bContext *>(C), region);
}

void ui_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_HEADER, region->winx, region->winy);
  keymap_handler_add(wm, region, "File Browser", 0);
  keymap_handler_add(wm, region, "File Browser Buttons", 0);
}

// Only list notices count here. Parameter notices are answered by space_listener, which marks the
// area as a whole.
void ui_region_listener(ARegion *region, wmNoticeEntry *note)
{
  if (file_notice(note, false)) {
    ED_region_mark_redraw(region);
  }
}

void channel_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
  keymap_handler_add(wm, region, "File Browser", 0);
}

void channel_region_draw(const bContext *C, ARegion *region)
{
  ED_region_panels_build_draw(const_cast<bContext *>(C), region, true, nullptr, -1);
}

// Deliberately empty: the side panels mark nothing themselves and rely on space_listener marking
// the area.
void channel_region_listener(ARegion *, wmNoticeEntry *) {}

// The returned type is already linked into the space type, and the caller goes on filling it in.
// Callbacks it leaves out stay null, as the header's listener does.
ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype file region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  QVI_list_push_back(&st->regiontypes, art);
  return art;
}

/* ---- space ---- */

void space_init(wmWindowManager *, ScrArea *area)
{
  // A space that has not been drawn yet may have no layout. An existing one is marked dirty
  // because the sizes it was worked out from may have changed since.
  if (SpaceFile *space = file_space_of_area(area); space && space->layout) {
    space->layout->dirty = 1;
  }
}

// The refresh brings the list in step through file_space_refresh and the redraw shows the result,
// so both marks are needed.
void space_listener(ScrArea *area, wmNoticeEntry *note)
{
  if (file_notice(note, true)) {
    ED_area_mark_refresh(area);
    ED_area_mark_redraw(area);
  }
}

// Steps of 1, 10 and 100 on the numeric plus and minus keys: plain, with Shift and with Ctrl. Ctrl
// and minus, for example, gives -100. The same items go into the main and the buttons map, so they
// work with the pointer over either region.
void filenum_items(wmKeyMap *km)
{
  static const struct {
    int key, modifier, increment;
  } items[] = {
      {NUMPAD_PLUS, 0, 1},          {NUMPAD_PLUS, KM_SHIFT, 10},  {NUMPAD_PLUS, KM_CTRL, 100},
      {NUMPAD_MINUS, 0, -1},        {NUMPAD_MINUS, KM_SHIFT, -10}, {NUMPAD_MINUS, KM_CTRL, -100},
  };
  for (const auto &item : items) {
    wmKeyMapItem *kmi =
        WM_keymap_item_add(km, "FILE_OT_filenum", item.key, WM_EVENT_PRESS, item.modifier, 0);
    // The step is stored in the item's own properties, which lets one operator serve all six keys.
    RNA_int_set(kmi->ptr, "increment", item.increment);
  }
}

} // namespace

// Looks only at the first space of the area, the one it shows. Null for a null area, an area
// without spaces, or one showing another editor, so callers need a single check.
SpaceFile *file_space_of_area(ScrArea *area)
{
  auto *space = static_cast<SpaceFile *>(area ? area->spacedata.first : nullptr);
  return space && space->spacetype == SPACE_FILE ? space : nullptr;
}

// The three docked regions go into the list first and the unaligned main region last. Lists,
// parameters and layout stay null here; file_space_refresh makes the file list and the back
// history when it first runs.
SpaceLink *file_space_new(const bContext *)
{
  auto *space = MEM_calloc_struct<SpaceFile>("initfile");
  space->spacetype = SPACE_FILE;
  QVI_list_push_back(&space->regionbase,
                     region_new("header for file", RGN_TYPE_HEADER, RGN_ALIGN_TOP));
  QVI_list_push_back(&space->regionbase,
                     region_new("channel area for file", RGN_TYPE_CHANNELS, RGN_ALIGN_LEFT));
  QVI_list_push_back(&space->regionbase,
                     region_new("ui area for file", RGN_TYPE_UI, RGN_ALIGN_TOP));

  ARegion *main = region_new("main area for file", RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
  View2D &v2d = main->v2d;
  // Equal limits and the zoom locks pin the scale at 1, so the view can only be scrolled.
  v2d.minzoom = 1.0f;
  v2d.maxzoom = 1.0f;
  v2d.scroll = V2D_SCROLL_RIGHT | V2D_SCROLL_BOTTOM;
  v2d.keeptot = V2D_KEEPTOT_STRICT;
  v2d.keepzoom = V2D_LOCKZOOM_X | V2D_LOCKZOOM_Y | V2D_LIMITZOOM | V2D_KEEPASPECT;
  // Entries run right and down from the origin: x never goes below zero and y never above it.
  v2d.align = V2D_ALIGN_NO_NEG_X | V2D_ALIGN_NO_POS_Y;
  QVI_list_push_back(&space->regionbase, main);
  return reinterpret_cast<SpaceLink *>(space);
}

namespace
{

/* Lists a space let go of at an undo, freed at its next refresh or when it is freed. */
struct ReleasedLists {
  ReleasedLists *next, *prev;
  // Serves only as a key to compare with and is never followed.
  const SpaceFile *space;
  FileList *files;
  ListBase *folders_prev, *folders_next;
};

// Shared by all browser spaces. One space can have several items here, one for each undo since its
// last refresh.
ListBase released_lists = {nullptr, nullptr};

// Takes ownership of all three. The file list is null for a space without one, and the forward
// history is often null, since a refresh makes only the back one.
void lists_free(FileList *files, ListBase *folders_prev, ListBase *folders_next)
{
  if (files) {
    /* No context here: a job still serving the list must not deliver into it once freed. */
    file_thumbnails_stop(files, nullptr);
    // Has to come before filelist_free, as it still works on the list.
    filelist_close_document(files);
    filelist_free(files);
  }
  folderlist_free(folders_prev);
  folderlist_free(folders_next);
}

void released_lists_free(const SpaceFile *space)
{
  auto *item = static_cast<ReleasedLists *>(released_lists.first);
  while (item) {
    // Read first, because unlinking frees the item.
    auto *next = item->next;
    if (item->space == space) {
      lists_free(item->files, item->folders_prev, item->folders_next);
      QVI_list_unlink_free(&released_lists, item);
    }
    item = next;
  }
}

} // namespace

// Parks the lists instead of freeing them, as buttons from the last draw may still read them. The
// thumbnail job is stopped at once, though. A space holding none of the three adds no item, so a
// second call before the next refresh changes nothing.
void file_space_undo_release(SpaceLink *sl)
{
  auto *space = reinterpret_cast<SpaceFile *>(sl);
  if (space->files || space->folders_prev || space->folders_next) {
    if (space->files) {
      file_thumbnails_stop(space->files, nullptr);
    }
    auto *item = MEM_calloc_struct<ReleasedLists>("file browser released lists");
    item->space = space;
    item->files = space->files;
    item->folders_prev = space->folders_prev;
    item->folders_next = space->folders_next;
    QVI_list_push_back(&released_lists, item);
  }
  // The parked item now owns the lists. Leaving the pointers set would free them twice; with null
  // ones the next refresh starts a new list from params->dir.
  space->files = nullptr;
  space->folders_prev = space->folders_next = nullptr;
}

// Frees what the space owns, parked lists included, but not the space itself, which stays with the
// caller. The pointers are cleared so that none is left dangling.
void file_space_free(SpaceLink *sl)
{
  auto *space = reinterpret_cast<SpaceFile *>(sl);
  released_lists_free(space);
  lists_free(space->files, space->folders_prev, space->folders_next);
  space->files = nullptr;
  space->folders_prev = space->folders_next = nullptr;
  mem_free_optional(space->params);
  mem_free_optional(space->layout);
  space->params = nullptr;
  space->layout = nullptr;
}

// Starts from a flat copy, in which each owned pointer still refers to the old space's data, then
// replaces these one by one. An owned pointer added to SpaceFile needs the same treatment here, or
// both spaces will free it.
SpaceLink *file_space_duplicate(SpaceLink *sl)
{
  const auto *old = reinterpret_cast<const SpaceFile *>(sl);
  auto *space = static_cast<SpaceFile *>(MEM_duplicate_block(old));
  // The waiting operator and the scroll timer belong to the old space, so the copy starts without
  // them.
  space->op = nullptr;
  space->files = nullptr;
  space->smoothscroll_timer = nullptr;
  if (old->params) {
    space->params = static_cast<FileSelectParams *>(MEM_duplicate_block(old->params));
    // Entries are not copied. The new list only knows its folder, and being empty it is read at
    // the copy's first refresh. Without parameters the list stays null and that refresh creates
    // it.
    space->files = filelist_create(space->params->type);
    filelist_set_dir(space->files, space->params->dir);
  }
  space->folders_prev = old->folders_prev ? folderlist_duplicate(old->folders_prev) : nullptr;
  space->folders_next = old->folders_next ? folderlist_duplicate(old->folders_next) : nullptr;
  space->layout =
      old->layout ? static_cast<FileLayout *>(MEM_duplicate_block(old->layout)) : nullptr;
  return reinterpret_cast<SpaceLink *>(space);
}

// Empties the list but keeps it, which makes the next file_space_refresh read the folder again.
// The job must stop before the entries go, because its items point at them.
void file_list_reset(const bContext *C, SpaceFile *space)
{
  if (space->files) {
    file_thumbnails_stop(space->files, C);
    filelist_close_document(space->files);
    filelist_clear_entries(space->files);
  }
  if (space->params) {
    // The active file is an index into the entries just dropped.
    space->params->active_file = -1;
  }
}

void file_space_refresh(const bContext *C, ScrArea *area)
{
  SpaceFile *space = area ? file_space_of_area(area)
                          : static_cast<SpaceFile *>(CTX_get_space_data(C));
  // file_space_of_area has checked the type already, but the space from the context can be any
  // editor, so the check matters for a null area.
  if (!space || space->spacetype != SPACE_FILE) {
    return;
  }
  /* The draw after this one builds its buttons anew, so none reads them any more. */
  released_lists_free(space);
  FileSelectParams *params = ED_file_params_get(space);
  if (!space->folders_prev) {
    space->folders_prev = folderlist_create();
  }
  if (!space->files) {
    space->files = filelist_create(params->type);
    filelist_set_dir(space->files, params->dir);
    params->active_file = -1;
  }
  FileList *list = space->files;
  // Both settings are in place before the list is read or sorted below. With the filter flag off
  // the mask passed is 0, while params->filter keeps its value for when the flag returns.
  filelist_set_hide_dot(list, (params->flag & FILE_PARAMS_HIDE_DOT) ? 1 : 0);
  filelist_set_filter(list, (params->flag & FILE_PARAMS_FILTER) ? params->filter : 0);

  const bool thumbnails = params->display == FILE_IMGDISPLAY;
  // An empty list is a new one, a reset one or a folder that yielded nothing; the last is
  // therefore read again at each refresh. A filled list is only sorted again or, without a sort
  // order, filtered.
  if (filelist_is_empty(list)) {
    file_thumbnails_stop(list, C);
    filelist_read(list);
    if (params->sort) {
      filelist_order_by(list, params->sort);
    }
    // The folder is taken back from the list, so the parameters name the one that was actually
    // read.
    QVI_str_copy_bounded(params->dir, list->dir, sizeof(params->dir));
    if (thumbnails) {
      file_thumbnails_start(list, C);
    }
  }
  else if (params->sort) {
    /* Sorting moves the entries the job's items point at. */
    file_thumbnails_stop(list, C);
    filelist_order_by(list, params->sort);
    if (thumbnails) {
      file_thumbnails_start(list, C);
    }
  }
  else {
    // Nothing moves in this branch, so a running job may carry on. It is stopped only when the
    // display no longer shows thumbnails, and started only when none runs.
    if (!thumbnails) {
      file_thumbnails_stop(list, C);
    }
    else if (!file_thumbnails_running(list, C)) {
      file_thumbnails_start(list, C);
    }
    filelist_filter_apply(list);
  }
  // A request to open one entry for renaming, handled after reading, sorting and filtering so that
  // the index found is the final one.
  if (params->renamefile[0]) {
    const int at = filelist_find_visible(list, params->renamefile);
    if (BrowseEntry *entry = at >= 0 ? filelist_entry_at(list, at) : nullptr) {
      entry->flags |= FILE_ENTRY_EDITING;
    }
    // Cleared even when the name was not found, so the request is tried once and does not reopen
    // the field at later refreshes.
    params->renamefile[0] = '\0';
  }
  if (space->layout) {
    space->layout->dirty = 1;
  }
}

void file_keymap(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "File Browser", SPACE_FILE, 0);
  // Backspace has four uses: alone it goes back, with Shift forward, and with Ctrl or the system
  // key it deletes.
  static const struct {
    const char *op;
    int key, modifier;
  } browser[] = {
      {"FILE_OT_bookmark_toggle", N, 0}, {"FILE_OT_parent", P, 0},
      {"FILE_OT_bookmark_add", B, KM_CTRL}, {"FILE_OT_hidedot", H, 0},
      {"FILE_OT_previous", BACK_SPACE, 0}, {"FILE_OT_next", BACK_SPACE, KM_SHIFT},
      {"FILE_OT_directory_new", I, 0}, {"FILE_OT_delete", X, 0},
      {"FILE_OT_delete", DEL, 0}, {"FILE_OT_delete", BACK_SPACE, KM_CTRL},
      {"FILE_OT_delete", BACK_SPACE, KM_OSKEY},
  };
  for (const auto &item : browser) {
    WM_keymap_item_add(km, item.op, item.key, WM_EVENT_PRESS, item.modifier, 0);
  }
  // Driven by a timer event, so any value and any held modifier must match, or scrolling would
  // stall while a key is down.
  WM_keymap_item_ensure(km, "FILE_OT_smoothscroll", TIMER1, KM_ANY, KM_ANY, 0);

  km = WM_keymap_ensure(keyconf, "File Browser Main", SPACE_FILE, 0);
  WM_keymap_item_add(km, "FILE_OT_select_execute", LEFTMOUSE, WM_EVENT_DBL_CLICK, 0, 0);
  WM_keymap_item_add(km, "FILE_OT_select", LEFTMOUSE, WM_EVENT_CLICK, 0, 0);
  // Shift extends the selection by the clicked entry; Alt sets fill as well.
  wmKeyMapItem *kmi = WM_keymap_item_add(km, "FILE_OT_select", LEFTMOUSE, WM_EVENT_CLICK,
                                         KM_SHIFT, 0);
  RNA_boolean_set(kmi->ptr, "extend", 1);
  kmi = WM_keymap_item_add(km, "FILE_OT_select", LEFTMOUSE, WM_EVENT_CLICK, KM_ALT, 0);
  RNA_boolean_set(kmi->ptr, "extend", 1);
  RNA_boolean_set(kmi->ptr, "fill", 1);
  WM_keymap_item_add(km, "FILE_OT_select_all_toggle", A, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "FILE_OT_select_border", B, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "FILE_OT_select_border", EVT_TWEAK_L, KM_ANY, 0, 0);
  WM_keymap_item_add(km, "FILE_OT_rename", LEFTMOUSE, WM_EVENT_PRESS, KM_CTRL, 0);
  // Any modifier matches, so the entry under the pointer becomes active even while Ctrl is held
  // for the rename click, which works on the active entry.
  WM_keymap_item_add(km, "FILE_OT_highlight", MOUSEMOVE, KM_ANY, KM_ANY, 0);
  filenum_items(km);

  filenum_items(WM_keymap_ensure(keyconf, "File Browser Buttons", SPACE_FILE, 0));
}

// Fills in the callbacks and the four region types, whose ids match the regions file_space_new
// creates. Registration comes last, when the type is complete.
void ED_spacetype_file(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype file");
  st->spaceid = SPACE_FILE;
  QVI_str_copy_bounded(st->name, "File", sizeof(st->name));
  st->create = file_space_new;
  st->free = file_space_free;
  st->undo_release = file_space_undo_release;
  st->init = space_init;
  st->listener = space_listener;
  st->refresh = file_space_refresh;
  st->duplicate = file_space_duplicate;
  st->operatortypes = file_operator_types;
  st->keymap = file_keymap;

  ARegionType *art = region_type_new(st, RGN_TYPE_CHANNELS, ED_KEYMAP_UI);
  // The side region is docked left and needs a width; the buttons and the header are docked at the
  // top and need a height. The main region sets neither.
  art->prefsizex = FILE_CHANNELS_WIDTH;
  art->init = channel_region_init;
  art->draw = channel_region_draw;
  art->listener = channel_region_listener;
  file_panel_types_register(art);

  art = region_type_new(st, RGN_TYPE_UI, ED_KEYMAP_UI);
  art->prefsizey = FILE_BUTTONS_HEIGHT;
  art->init = ui_region_init;
  art->draw = file_draw_buttons;
  art->listener = ui_region_listener;

  art = region_type_new(st, RGN_TYPE_HEADER, ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_HEADER);
  art->prefsizey = FILE_HEADER_HEIGHT;
  art->init = header_region_init;
  art->draw = header_region_draw;

  art = region_type_new(st, RGN_TYPE_WINDOW, ED_KEYMAP_UI | ED_KEYMAP_VIEW2D);
  art->init = main_region_init;
  art->draw = file_draw_list;
  art->listener = main_region_listener;

  QKE_spacetype_register(st);
}
