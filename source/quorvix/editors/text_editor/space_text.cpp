/* The text editor space data and the callbacks that decide what an event or a notifier does to
 * it. */
#include "ED_text.h"

#include "ED_screen.h"
#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "text_draw.h"
#include "text_intern.h"
#include "text_view.h"
#include "QKE_text.h"
#include "QKE_text_undo.h"
#include "WM_undo_api.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "UI_icons.h"
#include "QKE_screen.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_resources.h"
#include "UI_view2d.h"
#include "WM_cursors.h"
#include "WM_dragdrop_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"

#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

namespace
{
// Ends in null because readers get no count. It is static because the context result keeps a
// pointer to it after the call returns.
const char *const TEXT_CONTEXT_MEMBERS[] = {"edit_text", nullptr};

// Starts zeroed, so fields not set here are 0 or null. The caller has to link the region into a
// list, which then holds it.
ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

// Looks only at the first space of the area, the one on show. A text space further down the list
// gives null, and so does a null area or an empty list.
SpaceText *first_text_space(ScrArea *area)
{
  auto *st = static_cast<SpaceText *>(area ? area->spacedata.first : nullptr);
  return st && st->spacetype == SPACE_TEXT ? st : nullptr;
}

void main_region_init(wmWindowManager *wm, ARegion *region)
{
  UI_view2d_setup_for_type(&region->v2d, UI_V2D_STANDARD, region->winx, region->winy);
  // Without a default key configuration the region gets no text keys, but files can still be
  // dropped on it.
  if (wm->defaultconf) {
    WM_event_add_keymap_handler_clipped(&region->handlers,
                                        WM_keymap_ensure(wm->defaultconf, "Text", SPACE_TEXT, 0),
                                        &region->v2d.mask, &region->winrct);
  }
  // The name, space and region used here must match those in text_space_dropboxes, since they
  // select the list in which the drop box was registered.
  WM_event_add_drop_handler(&region->handlers, WM_dropbox_list_ensure("Text", SPACE_TEXT, 0));
}

void main_region_draw(const bContext *C, ARegion *region)
{
  auto *st = static_cast<SpaceText *>(CTX_get_space_data(C));
  ED_region_ortho_pixels(region);
  UI_theme_clear_color(THC_BACK);
  // The background is cleared before the space is checked, so the region is blank and not stale
  // when there is no text space to draw.
  glClear(GL_COLOR_BUFFER_BIT);
  if (st && st->spacetype == SPACE_TEXT) {
    text_draw_main(st, region);
  }
}

void main_region_cursor(wmWindow *win, ScrArea *, ARegion *)
{
  WM_window_cursor_set(win, WM_CURSOR_TEXT_EDIT);
}

void properties_region_init(wmWindowManager *wm, ARegion *region)
{
  ED_region_panels_setup(wm, region);
}

void properties_region_draw(const bContext *C, ARegion *region)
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

void space_init(wmWindowManager *, ScrArea *) {}

// The copy points at the same Text as the original, which is fine because neither space owns it.
SpaceLink *space_duplicate(SpaceLink *sl)
{
  return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
}

ARegionType *region_type_new(SpaceType *st, int regionid, int keymapflag)
{
  auto *art = MEM_calloc_struct<ARegionType>("spacetype text region");
  art->regionid = regionid;
  art->keymapflag = keymapflag;
  // Pushing to the front reverses the order of the calls: the header type, made last in
  // ED_spacetype_text, comes first in the list and the main region type last.
  QVI_list_push_front(&st->regiontypes, art);
  return art;
}

// Runs for a drag that text_drop_poll accepted, and hands its path to the operator named in the
// registration.
void drop_copy_path(wmDragData *drag, wmDropBox *drop)
{
  RNA_string_set(drop->ptr, "path", drag->path);
}

} // namespace

void text_space_dropboxes(void)
{
  WM_dropbox_register(WM_dropbox_list_ensure("Text", SPACE_TEXT, 0), "TEXT_OT_open",
                      text_drop_poll, drop_copy_path);
}

void ED_spacetype_text(void)
{
  auto *st = MEM_calloc_struct<SpaceType>("spacetype text");
  st->spaceid = SPACE_TEXT;
  QVI_str_copy_bounded(st->name, "Text", sizeof(st->name));
  st->create = text_space_new;
  st->free = text_space_free;
  st->init = space_init;
  st->duplicate = space_duplicate;
  st->listener = text_space_listener;
  st->operatortypes = text_space_operatortypes;
  st->keymap = text_space_keymap;
  st->dropboxes = text_space_dropboxes;
  st->context = text_space_context;

  ARegionType *art = region_type_new(st, RGN_TYPE_WINDOW, 0);
  art->init = main_region_init;
  art->draw = main_region_draw;
  art->cursor = main_region_cursor;

  art = region_type_new(st, RGN_TYPE_UI, ED_KEYMAP_UI | ED_KEYMAP_VIEW2D);
  art->prefsizex = 160;
  art->init = properties_region_init;
  art->draw = properties_region_draw;

  art = region_type_new(st, RGN_TYPE_HEADER, ED_KEYMAP_UI | ED_KEYMAP_VIEW2D | ED_KEYMAP_HEADER);
  art->prefsizey = 26;
  art->init = header_region_init;
  art->draw = header_region_draw;

  // Registered last, once the callbacks and all three region types are in place, so nobody can
  // find a half-filled type.
  QKE_spacetype_register(st);
}

// Each pointer is cleared after its block is freed, so a second call on the same text finds
// nothing to free.
void text_free_formats(Text *text)
{
  for (auto *line = static_cast<TextLine *>(text->lines.first); line; line = line->next) {
    if (line->format) {
      MEM_free_block(line->format);
      line->format = nullptr;
    }
  }
}

SpaceLink *text_space_new(const bContext *)
{
  auto *st = MEM_calloc_struct<SpaceText>("inittext");
  st->spacetype = SPACE_TEXT;
  st->lheight = 12;
  st->tabnumber = 4;
  // The order counts: text_properties_region_ensure later inserts its region right after the
  // header, which gives header, properties, main.
  QVI_list_push_back(&st->regionbase,
                     region_new("header for text", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  QVI_list_push_back(&st->regionbase,
                     region_new("main area for text", RGN_TYPE_WINDOW, RGN_ALIGN_NONE));
  return reinterpret_cast<SpaceLink *>(st);
}

void text_space_free(SpaceLink *sl)
{
  // Only the link to the text is dropped. The space struct itself is left for the caller to free.
  reinterpret_cast<SpaceText *>(sl)->text = nullptr;
}

void text_space_listener(ScrArea *area, wmNoticeEntry *note)
{
  SpaceText *st = first_text_space(area);
  if (!st) {
    return;
  }
  const unsigned code = WM_notifier_code(note);
  const unsigned category = code & NOTIFY_CATEGORY_MASK;
  const unsigned data = code & NOTIFY_DATA_MASK;
  if (category == NOTIFY_TEXT) {
    // A null reference speaks for whatever text is shown. An edit of the shown text redraws the
    // area and drops its colouring; the same edit of another text does nothing here.
    if (!note->reference || note->reference == st->text) {
      ED_area_mark_redraw(area);
      // Formats are derived from the characters of a line, so they are thrown away only on an
      // edit. Other notices about the text just redraw and keep them.
      if ((code & NOTIFY_ACTION_MASK) == NOTIFY_ACTION_EDITED && st->text) {
        text_free_formats(st->text);
      }
    }
    else if (data == NDATA_TEXT_DISPLAY) {
      ED_area_mark_redraw(area);
    }
  }
  else if (category == NOTIFY_SPACE && data == NDATA_SPACE_TEXT) {
    ED_area_mark_redraw(area);
  }
}

int text_space_context(const bContext *C, const char *member, ContextDataResult *result)
{
  if (CTX_member_is_listing_request(member)) {
    result->dir = TEXT_CONTEXT_MEMBERS;
    return 1;
  }
  if (!strings_equal(member, "edit_text")) {
    return 0;
  }
  auto *st = static_cast<SpaceText *>(CTX_get_space_data(C));
  // The member is known even when no text is open: the answer is still 1, with the result left as
  // the caller passed it. 0 is kept for names this space does not know.
  if (st && st->spacetype == SPACE_TEXT && st->text) {
    CTX_result_set_id_pointer(result, &st->text->id);
  }
  return 1;
}

bool text_drop_poll(bContext *, wmDragData *drag, const wmEvent *)
{
  return drag->type == WM_DRAG_PATH && (drag->icon == 0 || drag->icon == ICON_FILE_BLANK);
}

ARegion *text_properties_region_ensure(ScrArea *area)
{
  ARegion *header = nullptr;
  for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == RGN_TYPE_UI) {
      return region;
    }
    // Finding the header does not end the search, because a properties region may follow it and
    // must be returned instead of adding a second one. With several headers, the first is used.
    if (!header && region->regiontype == RGN_TYPE_HEADER) {
      header = region;
    }
  }
  if (!header) {
    return nullptr;
  }
  ARegion *region = region_new("properties region", RGN_TYPE_UI, RGN_ALIGN_LEFT);
  region->flag = RGN_FLAG_HIDDEN;
  QVI_list_insert_after(&area->regionbase, header, region);
  return region;
}

void text_space_clear_text(SpaceLink *space, Text *text)
{
  auto *st = reinterpret_cast<SpaceText *>(space);
  // The type is checked before the text is compared, so a space of another kind is left alone. The
  // scroll position goes back to 0 because it belonged to the text that left; a space showing a
  // different text keeps its own.
  if (st && st->spacetype == SPACE_TEXT && st->text == text) {
    st->text = nullptr;
    st->top = 0;
  }
}

void ED_text_undo_step(bContext *C, int step)
{
  Text *text = CTX_get_edit_text(C);
  if (!text) {
    return;
  }
  if (step == 1) {
    QKE_text_undo(text);
  }
  else if (step == -1) {
    QKE_text_redo(text);
  }
  // A step can alter any line, so all colouring is dropped and not just that of the cursor line.
  // This and the notice also happen for a step other than 1 or -1, which changes no text.
  text_free_formats(text);
  text_update_cursor_moved(C);
  WM_notifier_add(C, NOTIFY_TEXT | NOTIFY_ACTION_EDITED, text);
}

void ED_text_hooks_install(void)
{
  HOOK_SET(QKE_text_hooks, space_clear_text, text_space_clear_text);
  HOOK_SET(WM_undo_hooks, text_step, ED_text_undo_step);
  // The function is only stored here; the space type comes into being when the slot is called.
  HOOK_SET(ED_editor_hooks, spacetype_register[ED_REG_TEXT], ED_spacetype_text);
}
