/* The window manager's side of a browser opened for an operator: opening the browser in the
 * operator's area, and on execute or cancel putting the area back and finishing the operator. */
#include "file_browser_mem.h"
#include "file_intern.h"
#include "file_ops.h"
#include "file_operators.h"
#include "file_params.h"
#include "filelist.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "RNA_access.h"
#include "UI_interface.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_undo_api.h"

#include "event_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

namespace
{

constexpr int FILESELECT_OPEN = 1; /* maximized */
constexpr int FILESELECT_OPEN_AREA = 2;
constexpr int FILESELECT_EXEC = 3;
constexpr int FILESELECT_CANCEL = 4;

ScrArea *handler_area(bContext *C, const wmHandlerEntry *handler)
{
  bScreen *screen = CTX_get_screen(C);
  if (!screen) {
    return nullptr;
  }
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    if (area == handler->run_area) {
      return area;
    }
  }
  return static_cast<ScrArea *>(screen->areabase.first);
}

/* The browser area of the context's screen once the maximized screen is shown. */
ScrArea *maximized_browser_area(bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  for (auto *area = screen ? static_cast<ScrArea *>(screen->areabase.first) : nullptr; area;
       area = area->next) {
    if (area->full && file_space_of_area(area)) {
      return area;
    }
  }
  return nullptr;
}

void open_browser(bContext *C, wmHandlerEntry *handler, bool maximized)
{
  ScrArea *area = handler_area(C, handler);
  if (!area) {
    return;
  }
  /* Opened from a small area (a header strip, a side panel) the browser would have no room for
   * its panels and its list: the full open takes the whole window and gives it back after. */
  ScrArea *operator_area = area;
  if (maximized && !area->full) {
    ED_screen_maximized_new_space(C, area, SPACE_FILE);
    if (ScrArea *shown = maximized_browser_area(C)) {
      /* The operator's own area stays in the screen the browser gives back. */
      handler->browser_screen = CTX_get_screen(C);
      area = shown;
    }
    else {
      ED_area_space_set(C, area, SPACE_FILE);
    }
  }
  else {
    ED_area_space_set(C, area, SPACE_FILE);
  }
  SpaceFile *space = file_space_of_area(area);
  if (!space) {
    return;
  }
  space->op = handler->run_operator;
  /* The last browse's buttons (a field still under the pointer among them) point into the
   * parameters made anew here: they go first. */
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    UI_region_blocks_free(C, region);
  }
  mem_free_optional(space->params);
  space->params = nullptr;
  ED_file_params_from_operator(space);
  if (space->files) {
    file_list_reset(C, space);
    filelist_set_dir(space->files, space->params->dir);
  }
  handler->run_area = operator_area;
  ED_area_mark_refresh(area);
  ED_area_mark_redraw(area);
}

void finish_operator(bContext *C, wmOperator *op, int action)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  const bool undo = op->type->flag & OPTYPE_UNDO;
  if (action == FILESELECT_CANCEL) {
    if (op->type->on_cancel) {
      if (undo && wm) {
        wm->op_undo_depth++;
      }
      op->type->on_cancel(C, op);
      if (undo && wm) {
        wm->op_undo_depth--;
      }
    }
    WM_operator_release(op);
    return;
  }
  if (RNA_struct_lookup_property(op->ptr, "check_existing") &&
      RNA_boolean_get(op->ptr, "check_existing")) {
    char path[QVI_PATH_MAX];
    RNA_string_get(op->ptr, "path", path);
    if (QVI_path_exists(path)) {
      /* The confirmation popup runs the operator or releases it. */
      file_overwrite_confirm(C, op, path);
      return;
    }
  }
  int result = OPERATOR_CANCELLED;
  if (op->type->on_exec) {
    if (undo && wm) {
      wm->op_undo_depth++;
    }
    result = op->type->on_exec(C, op);
    /* Reading a document replaces the window manager: the old one is gone. */
    wmWindowManager *now = CTX_get_window_manager(C);
    if (undo && wm && now == wm) {
      wm->op_undo_depth--;
    }
    wm = now;
  }
  if ((result & OPERATOR_FINISHED) && wm && wm->op_undo_depth == 0 && undo) {
    ED_undo_push_step(C, op->type->ui_name);
  }
  if (op->reports && op->reports->list.first && wm) {
    if (WM_handler_hooks.reports_popup) {
      WM_handler_hooks.reports_popup(C, op->reports);
    }
    QVI_list_move_all_to_tail(&wm->reports.list, &op->reports->list);
  }
  WM_operator_release(op);
}

} // namespace

int file_browser_handler_call(wmHandlerEntry *handler, bContext *C, ListBase *handlers,
                              wmEvent *event)
{
  if (event->kind != EVT_FILESELECT || event->data != handler->run_operator ||
      event->state < FILESELECT_OPEN || event->state > FILESELECT_CANCEL) {
    return WM_HANDLER_CONTINUE;
  }
  if (event->state == FILESELECT_OPEN || event->state == FILESELECT_OPEN_AREA) {
    open_browser(C, handler, event->state == FILESELECT_OPEN);
    return WM_HANDLER_BREAK;
  }
  wmOperator *op = handler->run_operator;
  if (handler->browser_screen && CTX_get_screen(C) == handler->browser_screen) {
    handler->browser_screen = nullptr;
    if (ScrArea *area = maximized_browser_area(C)) {
      ED_screen_maximized_previous_space(C, area);
    }
  }
  else if (ScrArea *area = handler_area(C, handler); area && file_space_of_area(area)) {
    ED_area_space_previous(C, area);
  }
  wm_handler_context_restore(C, handler);
  handler->run_operator = nullptr;
  WM_handler_remove(handlers, handler);
  finish_operator(C, op, event->state);
  CTX_set_area(C, nullptr);
  return WM_HANDLER_BREAK;
}

void file_browser_exit(bContext *C, ScrArea *area)
{
  /* The list goes with the browser; it is read again when the browser comes back. */
  if (SpaceFile *space = file_space_of_area(area)) {
    ED_file_browser_leave(C, space);
    file_list_reset(C, space);
  }
}
