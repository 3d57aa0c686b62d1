/* Navigation (parent, back, forward, refresh, hidden files), file management inside the shown
 * folder (rename, delete, new folder, numbered names) and the bookmark operators. Every change
 * clears the list so the next refresh reads the folder again. */
#include "file_operators.h"

#include "file_intern.h"
#include "file_ops.h"
#include "file_params.h"
#include "filelist.h"
#include "folderlist.h"
#include "filelist_intern.h"
#include "fsmenu.h"
#include "file_thumbnails.h"

#include "ED_screen.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "event_codes.h"
#include "notifier_codes.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>

namespace
{

// Runs the browser's commands on the SpaceFile found through the context. Commands that change
// folder write params->dir and then call file_browser_enter_dir, which empties the list, points it
// at the new folder and updates the history. Commands that change the folder's contents work on an
// absolute path and then call ED_file_browser_clear. Bookmark changes go to the shared folder menu
// and are written to its file at once. The FILE_OT functions tie these commands to operator types,
// which file_navigation_operatortypes registers.
constexpr unsigned int NOTIFY_FILE_LIST = NOTIFY_SPACE | NDATA_SPACE_FILE_LIST;
constexpr double SMOOTHSCROLL_STEP = 0.001;
constexpr short CHANNELS_ALIGN_LEFT = 3;

SpaceFile *file_space(bContext *C)
{
  return CTX_get_file_space(C);
}

FileSelectParams *file_params(bContext *C)
{
  SpaceFile *space = file_space(C);
  return space ? space->params : nullptr;
}

void area_redraw(bContext *C)
{
  if (ScrArea *area = CTX_get_area(C)) {
    ED_area_mark_redraw(area);
  }
}

/* dir made absolute against the document and ending with a separator; false (dir unchanged,
 * one line on stderr) when that does not fit. */
bool folder_normalise(char *dir)
{
  char work[QVI_PATH_MAX];
  QVI_str_copy_bounded(work, dir, sizeof(work));
  // All steps run on the copy, so a failure at any of them leaves dir as it was. The length test
  // also guarantees that the copy back fits a buffer of FILE_LIST_DIR_MAX bytes.
  if (QVI_path_make_absolute(work, QKE_globals.document_path) < 0 ||
      QVI_path_add_separator(work) < 0 || std::strlen(work) >= FILE_LIST_DIR_MAX) {
    std::fprintf(stderr, "%s: folder path too long (at most %d bytes), not entered\n", work,
                 FILE_LIST_DIR_MAX - 1);
    return false;
  }
  std::strcpy(dir, work);
  return true;
}

// A negative active_file means no entry is active. The entry belongs to the list, so the pointer
// must not be used after the list is cleared.
BrowseEntry *active_entry(SpaceFile *space)
{
  if (!space->files || !space->params || space->params->active_file < 0) {
    return nullptr;
  }
  return filelist_entry_at(space->files, space->params->active_file);
}

// Tells whether the list shows the inside of a document; the two buffers only satisfy the call and
// their contents are dropped. The rename and delete polls refuse to run when this is true.
bool browsing_inside_document(SpaceFile *space)
{
  char document[QVI_PATH_MAX], group[64];
  return space->files && filelist_in_document(space->files, document, group);
}

// Writes the whole menu, so it has to follow each change to the bookmarks. Without a path for the
// file, the change stays in memory only.
void write_bookmarks()
{
  char file[QVI_PATH_MAX];
  if (folder_menu_file_path(file, sizeof(file))) {
    folder_menu_write(folder_menu_get(), file);
  }
}

int parent_exec(bContext *C, wmOperator *)
{
  SpaceFile *space = file_space(C);
  if (!space || !space->params) {
    return OPERATOR_CANCELLED;
  }
  char dir[QVI_PATH_MAX];
  QVI_str_copy_bounded(dir, space->params->dir, sizeof(dir));
  // The parent is worked out in a local copy, so a folder without a parent, or a path that is too
  // long, leaves the shown folder alone. The operator still reports that it finished.
  if (QVI_path_has_parent(dir) && QVI_path_parent_dir(dir) && folder_normalise(dir)) {
    std::strcpy(space->params->dir, dir);
    file_browser_enter_dir(C, space, false);
    WM_notifier_add(C, NOTIFY_FILE_LIST, nullptr);
  }
  return OPERATOR_FINISHED;
}

/* One step through the history: the shown folder goes onto to_list, from_list's previous folder
 * is shown. */
void history_step(bContext *C, SpaceFile *space, ListBase *from_list, ListBase *to_list)
{
  FileSelectParams *params = space->params;
  // The folder being left goes onto the opposite list before the pop replaces it, so a step the
  // other way can find it again.
  folderlist_push(to_list, params->dir);
  char folder[160];
  // Starts as the shown folder, so if the pop writes nothing the browser stays where it is.
  QVI_str_copy_bounded(folder, params->dir, sizeof(folder));
  folderlist_pop(from_list, folder);
  QVI_str_copy_bounded(params->dir, folder, sizeof(params->dir));
  folderlist_push(to_list, params->dir);
  // Has to come after the last use of to_list, because entering a folder can free folders_next.
  // The check makes a folder that has since vanished from disk fall back to the list's own folder.
  file_browser_enter_dir(C, space, true);
  WM_notifier_add(C, NOTIFY_FILE_LIST, nullptr);
}

/* Back (forward false) or forward one folder; both histories exist from the first step on. */
int history_exec(bContext *C, bool forward)
{
  SpaceFile *space = file_space(C);
  if (space && space->params) {
    // file_browser_enter_dir may have freed folders_next and set it to null, so both lists are
    // made sure of before each step.
    for (ListBase **list : {&space->folders_prev, &space->folders_next}) {
      if (!*list) {
        *list = folderlist_create();
      }
    }
    if (forward) {
      history_step(C, space, space->folders_next, space->folders_prev);
    }
    else {
      history_step(C, space, space->folders_prev, space->folders_next);
    }
  }
  return OPERATOR_FINISHED;
}

int previous_exec(bContext *C, wmOperator *)
{
  return history_exec(C, false);
}

int next_exec(bContext *C, wmOperator *)
{
  return history_exec(C, true);
}

int refresh_exec(bContext *C, wmOperator *)
{
  if (SpaceFile *space = file_space(C)) {
    ED_file_browser_clear(C, space);
  }
  WM_notifier_add(C, NOTIFY_FILE_LIST, nullptr);
  return OPERATOR_FINISHED;
}

int hidedot_exec(bContext *C, wmOperator *)
{
  SpaceFile *space = file_space(C);
  if (space && space->params) {
    // Flips only this bit of the flags; the list is then emptied so that the next refresh builds
    // it under the new setting.
    space->params->flag ^= FILE_PARAMS_HIDE_DOT;
    ED_file_browser_clear(C, space);
    WM_notifier_add(C, NOTIFY_FILE_LIST, nullptr);
  }
  return OPERATOR_FINISHED;
}

// Changes only the name in the file-name field, not a file on disk, so a redraw is enough and the
// list is kept. An increment of 0 does nothing.
int filenum_exec(bContext *C, wmOperator *op)
{
  FileSelectParams *params = file_params(C);
  const int increment = RNA_int_get(op->ptr, "increment");
  if (params && increment != 0) {
    file_name_number_add(params->file, increment);
    area_redraw(C);
  }
  return OPERATOR_FINISHED;
}

// Unlike the delete poll, this one accepts folders, and it checks only that an active index is
// set; rename_exec looks up the entry itself.
bool file_rename_poll(bContext *C)
{
  if (!ED_poll_filebrowser_active(C)) {
    return false;
  }
  SpaceFile *space = file_space(C);
  return space && space->params && space->params->active_file >= 0 &&
         !browsing_inside_document(space);
}

int rename_exec(bContext *C, wmOperator *)
{
  SpaceFile *space = file_space(C);
  if (BrowseEntry *entry = space ? active_entry(space) : nullptr) {
    // Nothing is renamed on disk yet. The flag marks the entry as being edited, and
    // file_rename_done later finds it by that flag, clears the flag and does the rename.
    entry->flags |= FILE_ENTRY_EDITING;
    area_redraw(C);
  }
  return OPERATOR_FINISHED;
}

// Allows only an active entry that is not a folder and whose name stays in the shown folder, and
// never while the list shows the inside of a document.
bool file_delete_poll(bContext *C)
{
  if (!ED_poll_filebrowser_active(C)) {
    return false;
  }
  SpaceFile *space = file_space(C);
  if (!space || !space->params || browsing_inside_document(space)) {
    return false;
  }
  const BrowseEntry *entry = active_entry(space);
  return entry && !S_ISDIR(entry->type) && file_name_stays_in_folder(entry->name);
}

int delete_exec(bContext *C, wmOperator *op)
{
  SpaceFile *space = file_space(C);
  const BrowseEntry *entry = space ? active_entry(space) : nullptr;
  if (!entry || S_ISDIR(entry->type) || !file_name_stays_in_folder(entry->name)) {
    /* Reached without the poll (scripts): never leave the shown folder. */
    QKE_report_list_add(op->reports, RPT_ERROR, "No file inside the folder to delete");
    return OPERATOR_CANCELLED;
  }
  char dir[QVI_PATH_MAX], path[QVI_PATH_MAX];
  QVI_str_copy_bounded(dir, space->params->dir, sizeof(dir));
  // The folder may be given relative to the document, so it is made absolute before the file name
  // is joined to it. Either step failing stops the operator before anything is deleted.
  if (QVI_path_make_absolute(dir, QKE_globals.document_path) < 0 ||
      !QVI_path_join_dir_file(path, dir, entry->name)) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s%s: path too long", dir,
                                  entry->name);
    return OPERATOR_CANCELLED;
  }
  QVI_file_delete(path, 0, 0);
  // This empties the list that entry points into, so the path had to be built before it and entry
  // must not be read after it.
  ED_file_browser_clear(C, space);
  WM_notifier_add(C, NOTIFY_FILE_LIST, nullptr);
  return OPERATOR_FINISHED;
}

int directory_new_exec(bContext *C, wmOperator *op)
{
  SpaceFile *space = file_space(C);
  if (!space || !space->params) {
    QKE_report_list_add(op->reports, RPT_WARNING, "No parent directory given.");
    return OPERATOR_CANCELLED;
  }
  char dir[QVI_PATH_MAX], name[FILE_NEW_FOLDER_NAME_MAX], path[QVI_PATH_MAX];
  QVI_str_copy_bounded(dir, space->params->dir, sizeof(dir));
  // The name is chosen against the absolute folder, the same one it is joined to below.
  if (QVI_path_make_absolute(dir, QKE_globals.document_path) < 0 ||
      !file_new_folder_name(dir, name)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Couldn't create new folder name.");
    return OPERATOR_CANCELLED;
  }
  // Checks the disk after creating, so the operator goes on only when a folder really stands at
  // the path.
  if (!QVI_path_join_dir_file(path, dir, name) || !QVI_dir_create_recursive(path) ||
      !QVI_path_is_dir(path)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Couldn't create new folder.");
    return OPERATOR_CANCELLED;
  }
  // The new folder has no list entry until the folder is read again, so its name is remembered in
  // the parameters across the clear below.
  QVI_str_copy_bounded(space->params->renamefile, name, sizeof(space->params->renamefile));
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = CTX_get_window(C);
  // A timer that is already running is kept, so repeated use does not stack timers. Without a
  // window the folder is still created, just without the scroll.
  if (wm && win && !space->smoothscroll_timer) {
    space->smoothscroll_timer = WM_window_timer_add(wm, win, TIMER1, SMOOTHSCROLL_STEP);
  }
  space->scroll_offset = 0;
  ED_file_browser_clear(C, space);
  WM_notifier_add(C, NOTIFY_FILE_LIST, nullptr);
  return OPERATOR_FINISHED;
}

int select_bookmark_exec(bContext *C, wmOperator *op)
{
  SpaceFile *space = file_space(C);
  if (space && space->params) {
    char dir[QVI_PATH_MAX];
    RNA_string_get(op->ptr, "dir", dir);
    // Normalised in the local buffer first, so a bookmark that is too long leaves the shown folder
    // as it is.
    if (folder_normalise(dir)) {
      std::strcpy(space->params->dir, dir);
      // A bookmark can outlive its folder; the check then falls back to the folder the list last
      // showed.
      file_browser_enter_dir(C, space, true);
      WM_notifier_add(C, NOTIFY_FILE_LIST, nullptr);
    }
  }
  return OPERATOR_FINISHED;
}

int bookmark_add_exec(bContext *C, wmOperator *)
{
  FileSelectParams *params = file_params(C);
  // An empty folder is not bookmarked.
  if (params && params->dir[0]) {
    folder_menu_insert(folder_menu_get(), FS_CATEGORY_BOOKMARKS, params->dir, false, true);
    write_bookmarks();
    area_redraw(C);
  }
  return OPERATOR_FINISHED;
}

int delete_bookmark_exec(bContext *C, wmOperator *op)
{
  FolderMenu *menu = folder_menu_get();
  const int index = RNA_int_get(op->ptr, "index");
  // The property accepts values from -1 to 20000 whatever the number of bookmarks, so the real
  // count is tested here. The default of -1 fails the test, and a call without an index removes
  // nothing.
  if (index >= 0 && index < folder_menu_count(menu, FS_CATEGORY_BOOKMARKS)) {
    folder_menu_remove(menu, FS_CATEGORY_BOOKMARKS, index);
    write_bookmarks();
    area_redraw(C);
  }
  return OPERATOR_FINISHED;
}

int bookmark_toggle_exec(bContext *C, wmOperator *)
{
  ScrArea *area = CTX_get_area(C);
  if (!area) {
    return OPERATOR_CANCELLED;
  }
  ARegion *channels = nullptr, *header = nullptr;
  // Keeps the first region of each type and ignores later ones.
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == RGN_TYPE_CHANNELS && !channels) {
      channels = region;
    }
    if (region->regiontype == RGN_TYPE_HEADER && !header) {
      header = region;
    }
  }
  // The bookmarks region is made on first use and placed right after the header. An area without a
  // header offers no place for it and is left unchanged.
  if (!channels) {
    if (!header) {
      return OPERATOR_FINISHED;
    }
    channels = MEM_calloc_struct<ARegion>("buttons for file panels");
    channels->regiontype = RGN_TYPE_CHANNELS;
    channels->alignment = CHANNELS_ALIGN_LEFT;
    // Created hidden because the toggle below flips the state: the first use then shows the new
    // region instead of hiding it.
    channels->flag = RGN_FLAG_HIDDEN;
    QVI_list_insert_after(&area->regionbase, header, channels);
  }
  ED_region_hide_toggle(C, channels);
  return OPERATOR_FINISHED;
}

bool filebrowser_poll(bContext *C)
{
  return ED_poll_filebrowser_active(C) != 0;
}

// Fills what the operators have in common, including the default poll. An operator with a stricter
// poll must set it after this call, or it would be overwritten here.
void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                   int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->on_poll = filebrowser_poll;
}

void FILE_OT_parent(wmOperatorType *ot)
{
  operator_base(ot, "Parent File", "FILE_OT_parent", "Move to parent directory", parent_exec);
}

void FILE_OT_previous(wmOperatorType *ot)
{
  operator_base(ot, "Previous Folder", "FILE_OT_previous", "Move to previous folder",
                previous_exec);
}

void FILE_OT_next(wmOperatorType *ot)
{
  operator_base(ot, "Next Folder", "FILE_OT_next", "Move to next folder", next_exec);
}

void FILE_OT_refresh(wmOperatorType *ot)
{
  operator_base(ot, "Refresh Filelist", "FILE_OT_refresh", "Refresh the file list",
                refresh_exec);
}

void FILE_OT_hidedot(wmOperatorType *ot)
{
  operator_base(ot, "Toggle Hide Dot Files", "FILE_OT_hidedot", "Toggle hide hidden dot files",
                hidedot_exec);
}

void FILE_OT_filenum(wmOperatorType *ot)
{
  operator_base(ot, "Increment Number in Filename", "FILE_OT_filenum",
                "Increment number in filename", filenum_exec);
  /* The keymap passes -1, -10 and -100 as well, so the range reaches below 0. */
  RNA_def_int_prop(ot->props_struct, "increment", 1, -100, 100, "Increment", "", -100, 100);
}

void FILE_OT_rename(wmOperatorType *ot)
{
  operator_base(ot, "Rename File or Directory", "FILE_OT_rename",
                "Rename file or file directory", rename_exec);
  // Replaces the default poll set by operator_base.
  ot->on_poll = file_rename_poll;
}

void FILE_OT_delete(wmOperatorType *ot)
{
  operator_base(ot, "Delete File", "FILE_OT_delete", "Delete selected file", delete_exec);
  // The confirmation belongs to the invoke path only. A direct execution goes straight to
  // delete_exec, which therefore repeats the checks of the poll.
  ot->on_invoke = WM_operator_invoke_confirm;
  ot->on_poll = file_delete_poll;
}

void FILE_OT_directory_new(wmOperatorType *ot)
{
  operator_base(ot, "Create New Directory", "FILE_OT_directory_new", "Create a new directory",
                directory_new_exec);
  ot->on_invoke = WM_operator_invoke_confirm;
}

void FILE_OT_select_bookmark(wmOperatorType *ot)
{
  operator_base(ot, "Select Directory", "FILE_OT_select_bookmark",
                "Select a bookmarked directory", select_bookmark_exec);
  RNA_def_string_prop(ot->props_struct, "dir", "", 256, "Dir", "");
}

void FILE_OT_bookmark_add(wmOperatorType *ot)
{
  operator_base(ot, "Add Bookmark", "FILE_OT_bookmark_add",
                "Add a bookmark for the selected/active directory", bookmark_add_exec);
}

void FILE_OT_delete_bookmark(wmOperatorType *ot)
{
  operator_base(ot, "Delete Bookmark", "FILE_OT_delete_bookmark", "Delete selected bookmark",
                delete_bookmark_exec);
  RNA_def_int_prop(ot->props_struct, "index", -1, -1, 20000, "Index", "", -1, 20000);
}

void FILE_OT_bookmark_toggle(wmOperatorType *ot)
{
  operator_base(ot, "Toggle Bookmarks", "FILE_OT_bookmark_toggle", "Toggle bookmarks display",
                bookmark_toggle_exec);
}

} // namespace

// Empties the list and stops its thumbnail job; the notifier then announces the change so that the
// folder is read again. Pointers to entries are no longer valid afterwards.
void ED_file_browser_clear(bContext *C, SpaceFile *space)
{
  file_list_reset(C, space);
  WM_notifier_add(C, NOTIFY_FILE_LIST, nullptr);
}

// Stops only the thumbnail job and keeps the entries, unlike ED_file_browser_clear. A null space
// or a space without a list is accepted.
void ED_file_browser_leave(bContext *C, SpaceFile *space)
{
  if (space && space->files) {
    file_thumbnails_stop(space->files, C);
  }
}

// Expects the caller to have written the new folder to params->dir already. With check set, a path
// that is not a folder is replaced by the list's own; without it, the path is taken as given, as
// parent_exec does.
void file_browser_enter_dir(bContext *C, SpaceFile *space, bool check)
{
  FileSelectParams *params = space->params;
  if (!params) {
    return;
  }
  ED_file_browser_clear(C, space);
  // Must run before filelist_set_dir, while the list still holds the folder shown before. If
  // params->dir is "/a/gone/" and the list has "/a/", the browser stays in "/a/".
  if (check && !QVI_path_is_dir(params->dir) && space->files) {
    QVI_str_copy_bounded(params->dir, space->files->dir, sizeof(params->dir));
  }
  if (space->files) {
    filelist_set_dir(space->files, params->dir);
  }
  if (folderlist_needs_clearing(space)) {
    folderlist_free(space->folders_next);
    // Set to null so that history_exec creates a fresh list instead of using the freed one.
    space->folders_next = nullptr;
  }
  if (!space->folders_prev) {
    space->folders_prev = folderlist_create();
  }
  // Pushed last, after the fallback above, so the history records the folder really entered and
  // not a path that was rejected.
  folderlist_push(space->folders_prev, params->dir);
}

// The FILE_OT functions are local to this file, so a new operator becomes available only once it
// is added here.
void file_navigation_operatortypes()
{
  WM_operatortype_register(FILE_OT_select_bookmark);
  WM_operatortype_register(FILE_OT_parent);
  WM_operatortype_register(FILE_OT_previous);
  WM_operatortype_register(FILE_OT_next);
  WM_operatortype_register(FILE_OT_refresh);
  WM_operatortype_register(FILE_OT_bookmark_toggle);
  WM_operatortype_register(FILE_OT_bookmark_add);
  WM_operatortype_register(FILE_OT_delete_bookmark);
  WM_operatortype_register(FILE_OT_hidedot);
  WM_operatortype_register(FILE_OT_filenum);
  WM_operatortype_register(FILE_OT_directory_new);
  WM_operatortype_register(FILE_OT_delete);
  WM_operatortype_register(FILE_OT_rename);
}
