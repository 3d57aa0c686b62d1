/* The text editor space data and the callbacks that decide what an event or a notifier does to
 * it. */
#include "ED_text.h"

#include "ED_screen.h"
#include "HOOK_registry.h"
#include "text_view.h"
#include "QKE_text.h"
#include "QKE_text_undo.h"
#include "WM_undo_api.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "UI_icons.h"
#include "WM_dragdrop_api.h"
#include "WM_notifier_api.h"

#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"

namespace
{

/* The notifier data byte on which every text editor redraws, whatever text it shows. */
constexpr unsigned NDATA_TEXT_ANY = 0x00330000u;

const char *const TEXT_CONTEXT_MEMBERS[] = {"edit_text", nullptr};

ARegion *region_new(const char *tag, short regiontype, short alignment)
{
  auto *region = MEM_calloc_struct<ARegion>(tag);
  region->regiontype = regiontype;
  region->alignment = alignment;
  return region;
}

SpaceText *first_text_space(ScrArea *area)
{
  auto *st = static_cast<SpaceText *>(area ? area->spacedata.first : nullptr);
  return st && st->spacetype == SPACE_TEXT ? st : nullptr;
}

} // namespace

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
  QVI_list_push_back(&st->regionbase,
                     region_new("header for text", RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM));
  QVI_list_push_back(&st->regionbase,
                     region_new("main area for text", RGN_TYPE_WINDOW, RGN_ALIGN_NONE));
  return reinterpret_cast<SpaceLink *>(st);
}

void text_space_free(SpaceLink *sl)
{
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
    if (!note->reference || note->reference == st->text) {
      ED_area_mark_redraw(area);
      if ((code & NOTIFY_ACTION_MASK) == NOTIFY_ACTION_EDITED && st->text) {
        text_free_formats(st->text);
      }
    }
    else if (data == NDATA_TEXT_ANY) {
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
  text_free_formats(text);
  text_update_cursor_moved(C);
  WM_notifier_add(C, NOTIFY_TEXT | NOTIFY_ACTION_EDITED, text);
}

void ED_text_hooks_install(void)
{
  HOOK_SET(QKE_text_hooks, space_clear_text, text_space_clear_text);
  HOOK_SET(WM_undo_hooks, text_step, ED_text_undo_step);
}
