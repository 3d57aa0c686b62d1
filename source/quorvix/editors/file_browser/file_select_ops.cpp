/* Selecting entries, following the pointer, and handing the chosen file to the operator that
 * opened the browser (or cancelling it). */
#include "file_intern.h"
#include "file_operators.h"
#include "file_layout.h"
#include "file_params.h"
#include "filelist.h"
#include "folderlist.h"
#include "fsmenu.h"

#include "ED_screen.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_path.h"
#include "QVI_rect.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_event_api.h"
#include "WM_gesture_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Implements the browser's operators for selecting, highlighting, executing, cancelling and smooth
// scrolling, together with the functions they share. A pointer event becomes region coordinates,
// then a layout position, and file_select_range turns that into selection flags, an entered folder
// or a file name in SpaceFile.params. SpaceFile.op is the operator waiting for an answer:
// execute_exec copies the choice into its properties before broadcasting, cancel_exec only
// broadcasts, and both then leave the space without operator, histories or file list. Loops over
// entries run on visible positions, so entries removed by the filter are neither changed nor
// handed over.
constexpr unsigned NOTE_PARAMS = NOTIFY_SPACE | NDATA_SPACE_FILE_PARAMS;
constexpr unsigned NOTE_LIST = NOTIFY_SPACE | NDATA_SPACE_FILE_LIST;
/* Values of the file-select event. */
constexpr int FILESELECT_EXEC = 3;
constexpr int FILESELECT_CANCEL = 4;

// Gives null both when there is no active space and when it is of another type, so callers need
// just one test before using file browser fields.
SpaceFile *context_space(bContext *C)
{
  auto *space = static_cast<SpaceFile *>(CTX_get_space_data(C));
  return space && space->spacetype == SPACE_FILE ? space : nullptr;
}

bool poll_browser(bContext *C)
{
  return ED_poll_filebrowser_active(C) != 0;
}

// Stricter than poll_browser: a browser that no operator is waiting on has a null op, and there is
// then nothing to execute or cancel.
bool poll_browser_with_operator(bContext *C)
{
  SpaceFile *space = context_space(C);
  return space && space->op;
}

// The pointers are cleared because enter_folder tests folders_prev to decide whether it may push a
// folder; a stale pointer would be pushed to after the free.
void histories_free(SpaceFile *space)
{
  folderlist_free(space->folders_prev);
  folderlist_free(space->folders_next);
  space->folders_prev = space->folders_next = nullptr;
}

// file_list_reset gets the space while files still points at the list, so it has to run before the
// free. A second call finds a null list and does nothing.
void list_free(const bContext *C, SpaceFile *space)
{
  if (space->files) {
    file_list_reset(C, space);
    filelist_free(space->files);
    space->files = nullptr;
  }
}

int visible_height(const ARegion *region)
{
  return region->winrct.ymax - region->winrct.ymin;
}

/* Enters the entry's folder: ".." goes up, another name is appended. False when the result
 * would not fit. */
bool enter_folder(SpaceFile *space, const BrowseEntry *entry)
{
  FileSelectParams *params = space->params;
  char dir[sizeof(params->dir)];
  // The new path is built in a copy, so a refusal on any of the returns below leaves params->dir
  // as it was.
  QVI_str_copy_bounded(dir, params->dir, sizeof(dir));
  if (std::strcmp(entry->name, "..") == 0) {
    if (!QVI_path_parent_dir(dir)) {
      return false;
    }
  }
  else {
    // An absolute path with a trailing separator lets the entry's name be appended directly.
    if (QVI_path_make_absolute(dir, QKE_globals.document_path) < 0 ||
        QVI_path_add_separator(dir) < 0) {
      return false;
    }
    const size_t len = std::strlen(dir), name_len = std::strlen(entry->name);
    // The name, a closing '/' and the terminator must all fit. With 10 characters in dir and a
    // name of 4, 16 bytes are needed, so 10 + 4 + 1 = 15 has to be below the buffer size.
    if (len + name_len + 1 >= sizeof(dir)) {
      std::fprintf(stderr, "%s%s: folder path too long, not entered\n", dir, entry->name);
      return false;
    }
    std::memcpy(dir + len, entry->name, name_len);
    dir[len + name_len] = '/';
    dir[len + name_len + 1] = '\0';
  }
  // The folder being left is pushed before params->dir is overwritten; afterwards its path would
  // be lost to the history.
  if (space->folders_prev) {
    folderlist_push(space->folders_prev, params->dir);
  }
  QVI_str_copy_bounded(params->dir, dir, sizeof(params->dir));
  if (space->files) {
    filelist_set_dir(space->files, dir);
  }
  // The entry belongs to the list, so its name must have been used before this reset, and the
  // caller must not touch the entry afterwards.
  file_list_reset(nullptr, space);
  return true;
}

// Entering a folder changes the entries themselves and not just the selection, hence the list
// notification in addition to the parameters one.
void select_notify(bContext *C, int result)
{
  WM_notifier_add(C, result == FILE_SELECT_DIR ? NOTE_LIST : NOTE_PARAMS, nullptr);
  WM_event_request_mousemove(C);
  WM_notifier_add(C, NOTE_PARAMS, nullptr);
}

/* The folder the last select entered, in which browser. A double click is a click and then
 * the double click: when the click has entered a folder, the double click would select the
 * entry that took that place in the new folder (".." again, or a sub-folder) and go on. */
struct EnteredByClick {
  // Only compared, never dereferenced, so it may outlive the space it points to.
  const SpaceFile *space = nullptr;
  // Kept along with the space so that the record stops matching once that browser shows another
  // folder.
  char dir[sizeof(FileSelectParams::dir)] = "";
};
// One record serves all browsers: a click inside another browser's main region replaces or clears
// it.
EnteredByClick entered_by_click;

/* ---- operators ---- */

int select_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  SpaceFile *space = context_space(C);
  if (!region || region->regiontype != RGN_TYPE_WINDOW || !space) {
    return OPERATOR_CANCELLED;
  }
  // Window coordinates become region coordinates by subtracting the region's corner: win_x 500 in
  // a region starting at 300 gives x 200.
  const int x = event->win_x - region->winrct.xmin, y = event->win_y - region->winrct.ymin;
  if (!QVI_rcti_contains_point(&region->winrct, event->win_x, event->win_y)) {
    return OPERATOR_CANCELLED;
  }
  // Must be worked out before the record is cleared below. Clearing it on each click means a
  // record can swallow at most one double click.
  const bool entered_just_now = entered_by_click.space == space && space->params &&
                                std::strcmp(entered_by_click.dir, space->params->dir) == 0;
  entered_by_click.space = nullptr;
  if (event->state == WM_EVENT_DBL_CLICK && entered_just_now) {
    /* Handled, so that the double click is not taken for one more click. */
    return OPERATOR_FINISHED;
  }
  const bool extend = RNA_boolean_get(op->ptr, "extend");
  // A plain click replaces the selection, so the old one goes first. With extend it stays, and
  // fill relies on that to find where to start.
  if (!extend) {
    file_deselect_all(space);
  }
  // A rectangle of no size maps both corners to the same position. file_select_range then sees a
  // single entry, which is its condition for entering a folder or taking over a file name.
  const rcti rect = {x, x, y, y};
  // Extend is passed as toggle, so an extending click on a selected entry deselects it.
  const int result = file_select_range(space, region, &rect, true, extend,
                                       RNA_boolean_get(op->ptr, "fill"));
  // params->dir already names the entered folder here, which is what the next click compares
  // against.
  if (result == FILE_SELECT_DIR && space->params) {
    entered_by_click.space = space;
    QVI_str_copy_bounded(entered_by_click.dir, space->params->dir, sizeof(entered_by_click.dir));
  }
  select_notify(C, result);
  return OPERATOR_FINISHED;
}

// Applies a finished box to the entries under it, adding to the selection or removing from it
// according to gesture_mode. Nothing is deselected beforehand, so entries outside the box keep
// their state.
int select_border_exec(bContext *C, wmOperator *op)
{
  ARegion *region = CTX_get_region(C);
  SpaceFile *space = context_space(C);
  if (!region || !space) {
    return OPERATOR_CANCELLED;
  }
  rcti rect = {RNA_int_get(op->ptr, "xmin"), RNA_int_get(op->ptr, "xmax"),
               RNA_int_get(op->ptr, "ymin"), RNA_int_get(op->ptr, "ymax")};
  const int w = region->winrct.xmax - region->winrct.xmin, h = visible_height(region);
  // The box can reach past the region's edges, so it is cut to the region before being turned into
  // positions.
  rect.xmin = std::max(rect.xmin, 0), rect.ymin = std::max(rect.ymin, 0);
  rect.xmax = std::min(rect.xmax, w), rect.ymax = std::min(rect.ymax, h);
  const bool select = RNA_int_get(op->ptr, "gesture_mode") == GESTURE_MODAL_SELECT;
  // A selecting box that covers exactly one entry counts as a single choice in file_select_range
  // and so enters a folder, which is why the result is passed on to the notifications.
  select_notify(C, file_select_range(space, region, &rect, select, false, false));
  return OPERATOR_FINISHED;
}

// Works as a toggle: if anything visible is selected, folders included, everything visible is
// deselected; otherwise all visible entries except folders are selected. With one of five files
// selected, the first call leaves none and the second selects all five.
int select_all_exec(bContext *C, wmOperator *)
{
  SpaceFile *space = context_space(C);
  if (!space || !space->files) {
    return OPERATOR_CANCELLED;
  }
  FileList *list = space->files;
  bool any = false;
  for (int i = 0; i < list->visible_count; i++) {
    BrowseEntry *entry = filelist_entry_at(list, i);
    if (entry->flags & FILE_ENTRY_SELECTED) {
      entry->flags &= ~FILE_ENTRY_SELECTED;
      any = true;
    }
  }
  if (!any) {
    for (int i = 0; i < list->visible_count; i++) {
      BrowseEntry *entry = filelist_entry_at(list, i);
      if (!S_ISDIR(entry->type)) {
        entry->flags |= FILE_ENTRY_SELECTED;
      }
    }
  }
  ED_area_mark_redraw(CTX_get_area(C));
  return OPERATOR_FINISHED;
}

// Reports cancelled while the pointer stays on the same entry, so the area is redrawn only when
// the highlighted position changes.
int highlight_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  SpaceFile *space = context_space(C);
  if (!region || !space ||
      !file_highlight_at(space, region, event->win_x - region->winrct.xmin,
                         event->win_y - region->winrct.ymin)) {
    return OPERATOR_CANCELLED;
  }
  ED_area_mark_redraw(CTX_get_area(C));
  return OPERATOR_FINISHED;
}

int execute_exec(bContext *C, wmOperator *op)
{
  SpaceFile *space = context_space(C);
  if (!space || !space->op) {
    return OPERATOR_FINISHED;
  }
  FileList *list = space->files;
  // With need_active set, a list without a selected entry cancels before space->op is touched, so
  // the browser stays open and the operator keeps waiting.
  if (RNA_boolean_get(op->ptr, "need_active")) {
    bool selected = false;
    for (int i = 0; list && i < list->visible_count && !selected; i++) {
      selected = filelist_entry_at(list, i)->flags & FILE_ENTRY_SELECTED;
    }
    if (!selected) {
      return OPERATOR_CANCELLED;
    }
  }
  // Detached before the broadcast, so code run by it finds no operator waiting, and a nested
  // execute returns at the test above.
  wmOperator *waiting = space->op;
  space->op = nullptr;
  // Reads the selected entries from space->files, so it must precede list_free, and it must
  // precede the broadcast so that the operator receives filled properties.
  file_operator_fill(space, waiting);
  histories_free(space);

  FolderMenu *menu = folder_menu_get();
  // The chosen folder joins the recent ones and the menu is written at once, unless no path for
  // its file can be built.
  folder_menu_insert(menu, FS_CATEGORY_RECENT, space->params->dir, false, true);
  char qfs[QVI_PATH_MAX];
  if (folder_menu_file_path(qfs, sizeof(qfs))) {
    folder_menu_write(menu, qfs);
  }
  wm_event_broadcast_fileselect(C, waiting, FILESELECT_EXEC);
  list_free(C, space);
  return OPERATOR_FINISHED;
}

// The waiting operator's properties are left as they are; it learns of the outcome from the cancel
// event alone.
int cancel_exec(bContext *C, wmOperator *)
{
  SpaceFile *space = context_space(C);
  if (!space || !space->op) {
    return OPERATOR_CANCELLED;
  }
  histories_free(space);
  wm_event_broadcast_fileselect(C, space->op, FILESELECT_CANCEL);
  space->op = nullptr;
  list_free(C, space);
  return OPERATOR_FINISHED;
}

// A null timer means no scrolling is under way. Clearing the pointer makes repeated calls harmless
// and lets smoothscroll_invoke ignore later timer events.
void smoothscroll_timer_remove(bContext *C, SpaceFile *space)
{
  if (space->smoothscroll_timer) {
    WM_window_timer_remove(CTX_get_window_manager(C), CTX_get_window(C),
                           space->smoothscroll_timer);
    space->smoothscroll_timer = nullptr;
  }
}

/* Steps the main region's view towards the entry being edited, one scroll per timer event. */
int smoothscroll_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  SpaceFile *space = context_space(C);
  // Timer events of other owners must pass through, so the event's data is compared with this
  // space's own timer.
  if (!space || !space->smoothscroll_timer || event->data != space->smoothscroll_timer) {
    return OPERATOR_PASS_THROUGH;
  }
  ScrArea *area = CTX_get_area(C);
  ARegion *main = nullptr;
  for (auto *r = static_cast<ARegion *>(area ? area->regionbase.first : nullptr); r; r = r->next) {
    if (r->regiontype == RGN_TYPE_WINDOW) {
      main = r;
    }
  }
  int edited = -1;
  for (int i = 0; space->files && i < space->files->visible_count && edited < 0; i++) {
    if (filelist_entry_at(space->files, i)->flags & FILE_ENTRY_EDITING) {
      edited = i;
    }
  }
  // With no entry being edited, or no region or layout to scroll in, there is no goal left, so the
  // timer is removed instead of firing on.
  if (edited < 0 || !main || !space->layout) {
    smoothscroll_timer_remove(C, space);
    return OPERATOR_PASS_THROUGH;
  }
  const FileLayout *l = space->layout;
  const View2D &v2d = main->v2d;
  // Position of the entry at the top left of the view. The vertical distance is taken from
  // tot.ymax downwards, and a negative result is raised to 0.
  const int offset = std::max(0, ED_file_layout_position(l, false, int(v2d.cur.xmin - v2d.tot.xmin),
                                                          int(v2d.tot.ymax - v2d.cur.ymax)));
  const bool horizontal = l->flow == FILE_FLOW_HORIZONTAL;
  // Entries per scroll step: a horizontal flow moves by columns, each holding l->rows entries, and
  // the other flow by rows of l->columns. At least 1, because it is a divisor below.
  const int step = std::max(1, horizontal ? l->rows : l->columns);
  // Zero stands for no target chosen yet, so a target is worked out once and kept for the
  // following timer events; a target of 0 is simply worked out again.
  if (space->scroll_offset == 0) {
    // Rounds down to the first entry of the column or row: edited 17 with step 5 gives 15. If the
    // view starts at 20, the target then becomes 10.
    int target = (edited / step) * step;
    /* One column (row) of context before it, but never before the first: a negative target
     * is never in view and would keep the timer scrolling for good. */
    if (target <= offset) {
      target = std::max(0, target - step);
    }
    space->scroll_offset = short(target);
  }
  const int visible = ED_file_layout_visible_count(l, v2d.cur.xmax - v2d.cur.xmin,
                                                   v2d.cur.ymax - v2d.cur.ymin);
  // The visible range excludes its end: with offset 10 and 8 visible entries, targets 10 to 17
  // count as in view.
  if (space->scroll_offset >= offset && space->scroll_offset < offset + visible) {
    smoothscroll_timer_remove(C, space);
    return OPERATOR_FINISHED;
  }
  // The scroll operators act on the region in the context, which need not be the main one during a
  // timer event. It is switched for the call and then restored.
  ARegion *saved = CTX_get_region(C);
  CTX_set_region(C, main);
  const bool back = space->scroll_offset < offset;
  const char *scroll = horizontal ? (back ? "VIEW2D_OT_scroll_left" : "VIEW2D_OT_scroll_right")
                                  : (back ? "VIEW2D_OT_scroll_up" : "VIEW2D_OT_scroll_down");
  WM_operator_call_by_name(C, scroll, WM_OP_EXEC_DEFAULT, nullptr);
  ED_region_mark_redraw(main);
  CTX_set_region(C, saved);
  return OPERATOR_FINISHED;
}

// Has only an invoke callback, since the timer to recognise arrives with the event.
void FILE_OT_smoothscroll(wmOperatorType *ot)
{
  ot->ui_name = "Smooth Scroll";
  ot->idname = "FILE_OT_smoothscroll";
  ot->tip = "Smooth scroll to make editable file visible.";
  ot->on_invoke = smoothscroll_invoke;
  ot->on_poll = poll_browser;
}

// Fill takes effect only together with extend: without extend, select_invoke has cleared the
// selection before file_select_range looks for its last selected entry.
void FILE_OT_select(wmOperatorType *ot)
{
  ot->ui_name = "Activate/Select File";
  ot->idname = "FILE_OT_select";
  ot->tip = "Activate/select file";
  ot->on_invoke = select_invoke;
  ot->on_poll = poll_browser;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend",
                       "Extend selection instead of deselecting everything first.");
  RNA_def_boolean_prop(ot->props_struct, "fill", 0, "Fill",
                       "Select everything beginning with the last selection.");
}

void FILE_OT_select_all_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Select/Deselect all files";
  ot->idname = "FILE_OT_select_all_toggle";
  ot->tip = "Select/deselect all files";
  ot->on_exec = select_all_exec;
  ot->on_poll = poll_browser;
}

void FILE_OT_select_border(wmOperatorType *ot)
{
  ot->ui_name = "Activate/Select File";
  ot->idname = "FILE_OT_select_border";
  ot->tip = "Activate/select the file(s) contained in the border";
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_exec = select_border_exec;
  ot->on_poll = poll_browser;
  WM_op_props_define_border_gesture(ot, false);
}

void FILE_OT_highlight(wmOperatorType *ot)
{
  ot->ui_name = "Highlight File";
  ot->idname = "FILE_OT_highlight";
  ot->tip = "Highlight selected file(s)";
  ot->on_invoke = highlight_invoke;
  ot->on_poll = poll_browser;
}

// Without need_active the folder and file name in the parameters are handed over even when no
// entry is selected.
void FILE_OT_execute(wmOperatorType *ot)
{
  ot->ui_name = "Execute File Window";
  ot->idname = "FILE_OT_execute";
  ot->tip = "Execute selected file";
  ot->on_exec = execute_exec;
  ot->on_poll = poll_browser_with_operator;
  RNA_def_boolean_prop(ot->props_struct, "need_active", 0, "Need Active",
                       "Only execute if there's an active selected file in the file list.");
}

void FILE_OT_cancel(wmOperatorType *ot)
{
  ot->ui_name = "Cancel File Load";
  ot->idname = "FILE_OT_cancel";
  ot->tip = "Cancel loading of selected file";
  ot->on_exec = cancel_exec;
  ot->on_poll = poll_browser_with_operator;
}

} // namespace

// Layout positions are measured from the left and downwards from the top, while view y grows
// upwards, hence the subtraction from tot.ymax: a top of 0 and vy of -120 give 120. The space must
// have a layout; callers check that first.
int file_position_at(const ARegion *region, int x, int y, const SpaceFile *space, bool clamp)
{
  float vx, vy;
  UI_view2d_from_region_coords(&region->v2d, x, y, &vx, &vy);
  const View2D &v2d = region->v2d;
  return ED_file_layout_position(space->layout, clamp, int(vx - v2d.tot.xmin),
                                 int(v2d.tot.ymax - vy));
}

void file_deselect_all(SpaceFile *space)
{
  FileList *list = space->files;
  for (int i = 0; list && i < list->visible_count; i++) {
    filelist_entry_at(list, i)->flags &= ~FILE_ENTRY_SELECTED;
  }
}

// Applies select, toggle or fill to the entries under the rectangle. FILE_SELECT_DIR is returned
// only when a single folder was chosen and entered; nothing hit, several entries, a file or a
// refused folder all give FILE_SELECT_FILE.
int file_select_range(SpaceFile *space, const ARegion *region, const rcti *rect, bool select,
                      bool toggle, bool fill)
{
  FileSelectParams *params = ED_file_params_get(space);
  FileList *list = space->files;
  params->selstate = 0;
  if (!list || !space->layout) {
    return FILE_SELECT_FILE;
  }
  const int n = list->visible_count;
  /* Region y grows upwards; the rectangle's top-left is its highest point. */
  int first = file_position_at(region, rect->xmin, rect->ymax, space, true);
  int last = file_position_at(region, rect->xmax, rect->ymin, space, true);
  if (first < 0 && last >= 0) {
    first = 0;
  }
  // Both ends beyond the entries means nothing was hit. With 10 entries, positions 12 to 14 select
  // nothing, while 8 to 14 is cut to 8 to 9 below.
  if (first >= n && (last < 0 || last >= n)) {
    first = last = -1;
  }
  else {
    if (last < 0 && first > 0) {
      last = n - 1;
    }
    if (last >= n) {
      last = n - 1;
    }
    if (first >= n) {
      first = n - 1;
    }
  }
  // Fill extends from the nearest selected entry before the clicked one: with 2 selected and a
  // click on 5, the range becomes 3 to 5. Those entries are all unselected, so toggling them
  // selects them.
  if (fill && last >= 0) {
    for (int i = last; i >= 0; i--) {
      if (filelist_entry_at(list, i)->flags & FILE_ENTRY_SELECTED) {
        first = i + 1;
        break;
      }
    }
  }
  if (first >= 0 && last >= 0) {
    // Happens when fill finds the clicked entry itself selected: for last 5, first becomes 6 and
    // nothing is left to change.
    if (last < first) {
      return FILE_SELECT_FILE;
    }
    for (int i = first; i <= last; i++) {
      BrowseEntry *entry = filelist_entry_at(list, i);
      if (toggle) {
        if (entry->flags & FILE_ENTRY_SELECTED) {
          entry->flags &= ~FILE_ENTRY_SELECTED;
          // An entry just toggled off must not count as the choice; clearing select makes the test
          // below fail, so its folder is not entered and its name not taken.
          select = false;
        }
        else {
          entry->flags |= FILE_ENTRY_SELECTED;
        }
      }
      else if (select) {
        entry->flags |= FILE_ENTRY_SELECTED;
      }
      else {
        entry->flags &= ~FILE_ENTRY_SELECTED;
      }
    }
  }
  // Only one selected entry becomes the active one; a range leaves active_file and the file name
  // alone.
  if (!(first == last && first >= 0 && select)) {
    return FILE_SELECT_FILE;
  }
  params->active_file = last;
  const BrowseEntry *entry = filelist_entry_at(list, last);
  if (S_ISDIR(entry->type)) {
    return enter_folder(space, entry) ? FILE_SELECT_DIR : FILE_SELECT_FILE;
  }
  QVI_str_copy_bounded(params->file, entry->name, sizeof(params->file));
  return FILE_SELECT_FILE;
}

// Stores the position under the pointer as the active entry, or -1 when the pointer is outside the
// region or past the last entry, and tells whether it changed.
bool file_highlight_at(SpaceFile *space, const ARegion *region, int region_x, int region_y)
{
  if (!space || !space->files || !space->params) {
    return false;
  }
  const int w = region->winrct.xmax - region->winrct.xmin;
  int position = -1;
  if (region_x >= 0 && region_y >= 0 && region_x <= w && region_y <= visible_height(region) &&
      space->layout) {
    // Unlike selecting, highlighting does not ask for clamping, as pointing beside the entries
    // should not highlight one.
    position = file_position_at(region, region_x, region_y, space, false);
    if (position >= space->files->visible_count) {
      position = -1;
    }
  }
  const bool changed = position != space->params->active_file;
  space->params->active_file = position;
  return changed;
}

// Hands the browser's choice to the operator. Properties are optional, so each is looked up before
// it is set and an operator receives only the ones it defines.
void file_operator_fill(SpaceFile *space, wmOperator *op)
{
  const FileSelectParams *params = ED_file_params_get(space);
  PointerRNA *ptr = op->ptr;
  if (RNA_struct_lookup_property(ptr, "filename")) {
    RNA_string_set(ptr, "filename", params->file);
  }
  if (RNA_struct_lookup_property(ptr, "directory")) {
    RNA_string_set(ptr, "directory", params->dir);
  }
  char path[QVI_PATH_MAX];
  if (!QVI_path_join_dir_file(path, params->dir, params->file)) {
    std::fprintf(stderr, "%s%s: path too long\n", params->dir, params->file);
    // A path that does not fit is passed on as empty instead of cut short, since a shortened path
    // could name another file.
    path[0] = '\0';
  }
  /* Relative to a document never saved, the path would resolve elsewhere once it is. */
  if (QKE_globals.relbase_valid && RNA_struct_lookup_property(ptr, "relative_path") &&
      RNA_boolean_get(ptr, "relative_path")) {
    QVI_path_make_relative(path, QKE_globals.document_path);
  }
  if (RNA_struct_lookup_property(ptr, "path")) {
    RNA_string_set(ptr, "path", path);
  }
  const FileList *list = space->files;
  const bool files = RNA_struct_lookup_property(ptr, "files") != nullptr;
  const bool dirs = RNA_struct_lookup_property(ptr, "dirs") != nullptr;
  for (int i = 0; list && (files || dirs) && i < list->visible_count; i++) {
    const BrowseEntry *entry = filelist_entry_at(list, i);
    if (!(entry->flags & FILE_ENTRY_SELECTED)) {
      continue;
    }
    const bool folder = S_ISDIR(entry->type);
    // Selected folders go to "dirs" and everything else to "files"; a selected entry whose
    // collection the operator lacks is skipped.
    if ((folder && dirs) || (!folder && files)) {
      PointerRNA item;
      RNA_collection_add(ptr, folder ? "dirs" : "files", &item);
      RNA_string_set(&item, "name", entry->name);
    }
  }
}

void file_operators_register(void)
{
  WM_operatortype_register(FILE_OT_select);
  WM_operatortype_register(FILE_OT_select_all_toggle);
  WM_operatortype_register(FILE_OT_select_border);
  WM_operatortype_register(FILE_OT_highlight);
  WM_operatortype_register(FILE_OT_execute);
  WM_operatortype_register(FILE_OT_cancel);
  WM_operatortype_register(FILE_OT_smoothscroll);
}

void file_operator_types(void)
{
  file_operators_register();
  file_navigation_operatortypes();
}

// Joins selecting and executing into one action. need_active is set on the execute step alone, so
// the macro stops there when the select step leaves nothing selected, while FILE_OT_execute run by
// itself keeps its own setting.
void file_operator_macros_define(void)
{
  wmOperatorType *ot = WM_macro_type_register("FILE_OT_select_execute", "Select and Execute",
                                              OPTYPE_REGISTER | OPTYPE_UNDO);
  if (!ot) {
    return;
  }
  WM_macro_step_add(ot, "FILE_OT_select");
  wmOperatorTypeMacro *step = WM_macro_step_add(ot, "FILE_OT_execute");
  if (step && step->ptr) {
    RNA_boolean_set(step->ptr, "need_active", 1);
  }
}
