/* Document commands around the reader and writer: open, save with numbered backups, the
 * recent-files list and the autosave file. */

#include "notifier_codes.h"
#include "WM_document_api.h"
#include "QKE_packedfile.h"
#include "WM_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_hooks.h"
#include "WM_window_api.h"
#include "ED_space_api.h"
#include "WM_notifier_api.h"
#include "wm_intern.h"
#include "HOOK_registry.h"

#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_undo.h"
#include "QKE_foreign_import.h"

#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"

#include "id_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens and saves the document and keeps the files that go with it: numbered backups, the
// recent-files list and the autosave. A save first refuses bad paths and linked libraries, then
// flushes edit data and writes; the writer calls back to shift the backups just before the new
// file takes its place. A read first offers the path to the foreign-file importer, and otherwise
// swaps in the new document between a prepare and a finish step for the windows. Both record the
// path through the shared globals, which the recent list reads back. The autosave runs on a timer
// that is removed and added again at each firing.
WM_DocumentHooks WM_document_hooks = {};
HOOK_TABLE_BEGIN(WM_DocumentHooks, WM_document_hooks)
  HOOK_SLOT(edit_data_flush)
HOOK_TABLE_END(WM_document_hooks)

namespace {

// Bit of QKE_userdef.flag that lets wm_autosave_timer_start add the timer.
constexpr int USERDEF_AUTOSAVE = 0x1;

void report_error(ReportList *reports, const char *message)
{
  if (reports) {
    QKE_report_list_add(reports, RPT_ERROR, message);
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
}

void notifier_add(bContext *C, unsigned int code)
{
  WM_notifier_add(C, code, nullptr);
}

/* True for a folder, pipe, device or socket: a backup name the user gave to something of their
 * own, which the chain must neither move nor delete. */
bool is_foreign_entry(const char *path)
{
  // lstat judges a link by itself, not by its target, so a link to a folder still counts as
  // movable. A path that does not exist gives false.
  struct stat st;
  return ::lstat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
}

/* 0 when src is missing or was moved over dst. */
int backup_rename(const char *src, const char *dst)
{
  if (!QVI_path_exists(src)) {
    return 0;
  }
  if (is_foreign_entry(src) || is_foreign_entry(dst)) {
    return -1;
  }
  // The old dst is deleted first, except when both names differ in letter case alone: on a file
  // system that ignores case they are one file, and the delete would take src with it.
  if (QVI_path_exists(dst) && strcasecmp(src, dst) != 0) {
    QVI_file_delete(dst, 0, 0);
  }
  return QVI_file_rename_replace(src, dst) == 0 ? 0 : -1;
}

// Adapter for the writer's callback, which carries the report list as an untyped pointer;
// WM_document_save passes the list in.
void backups_before_replace(const char *path, void *reports)
{
  wm_backup_versions_make(path, static_cast<ReportList *>(reports));
}

bool recent_path_of_qlog(char *out)
{
  return QVI_path_join_dir_file(out, QVI_dir_home(), WM_RECENT_FILES_NAME);
}

// Looks through the handlers of all windows, since the autosave timer is added without a window
// and a modal operator may be running in a different one.
bool any_modal_operator_running(wmWindowManager *wm)
{
  for (auto *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    for (auto *h = static_cast<wmHandlerEntry *>(win->modalhandlers.first); h; h = h->next) {
      if (h->run_operator) {
        return true;
      }
    }
  }
  return false;
}

/* The document's own user preferences are dropped: only the start-up document sets them. */
void document_user_preferences_drop(QuorvFileData *bfd)
{
  if (!bfd->user) {
    return;
  }
  // QKE_userdef_free works on the global alone, so the document's preferences are put there for
  // the call and the running ones put back after it. The struct copies are shallow: the saved copy
  // keeps the pointers of the running preferences, which therefore survive the free.
  const UserDef running = QKE_userdef;
  QKE_userdef = *bfd->user;
  QKE_userdef_free();
  QKE_userdef = running;
  MEM_free_block(bfd->user);
  bfd->user = nullptr;
}

} // namespace

void wm_document_save_name(const char *path, char *out)
{
  const size_t length = std::strlen(path);
  // From 234 characters on, the name is left without the extension: 233 plus the six of ".quorv"
  // makes 239, still under the 240 at which WM_document_save refuses a path.
  if (QVO_has_document_extension(path) || length >= 234) {
    QVI_str_copy_bounded(out, path, QVI_PATH_MAX);
  } else {
    QVI_str_format_bounded(out, QVI_PATH_MAX, "%s.quorv", path);
  }
}

void wm_backup_versions_make(const char *path, ReportList *reports)
{
  const int versions = QKE_userdef.versions;
  if (versions <= 0 || std::strlen(path) < 2) {
    return;
  }
  char from[QVI_PATH_MAX + 16], to[QVI_PATH_MAX + 16];
  // Runs from the oldest number down, so each name is vacated before the next file moves into it.
  // With versions at 2, a.quorv1 becomes a.quorv2, replacing the old one, and after the loop
  // a.quorv becomes a.quorv1. From then on nothing exists at path until the caller puts the new
  // document there.
  for (int n = versions; n > 1; n--) {
    std::snprintf(from, sizeof(from), "%s%d", path, n - 1);
    std::snprintf(to, sizeof(to), "%s%d", path, n);
    if (backup_rename(from, to) != 0) {
      report_error(reports, "Unable to make version backup");
    }
  }
  std::snprintf(to, sizeof(to), "%s%d", path, 1);
  if (backup_rename(path, to) != 0) {
    report_error(reports, "Unable to make version backup");
  }
}

// Moves the current document path to the front of the list and rewrites the file on disk. When it
// is already at the front nothing is written, so repeated saves of one document cost nothing here.
void wm_recent_files_store(void)
{
  ListBase &list = QKE_globals.recent_files;
  const char *current = QKE_globals.document_path;
  auto *first = static_cast<RecentFile *>(list.first);
  if (first && std::strcmp(first->filepath, current) == 0) {
    return;
  }
  /* The list holds one path a line: a name with a line break in it would come back as two
   * other paths, each opening the wrong file or none. */
  if (std::strpbrk(current, "\n\r")) {
    std::fprintf(stderr, "%s: not kept among the recent files: its name holds a line break\n",
                 current);
    return;
  }
  char qlog[QVI_PATH_MAX], temp[QVI_PATH_MAX + 8];
  if (!recent_path_of_qlog(qlog)) {
    return;
  }
  /* Written beside and renamed over, so a crash never leaves a cut list. */
  std::snprintf(temp, sizeof(temp), "%s@", qlog);
  ::unlink(temp);
  const int fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  FILE *fp = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  // When fdopen fails the descriptor still belongs to this function and must be closed by hand;
  // once it succeeds, fclose closes both.
  if (!fp) {
    std::fprintf(stderr, "%s: cannot write the recent files: %s\n", temp, std::strerror(errno));
    if (fd >= 0) {
      ::close(fd);
    }
    return;
  }
  auto *recent = MEM_calloc_struct<RecentFile>("RecentFile");
  recent->filepath = QVI_str_dup(current);
  QVI_list_push_front(&list, recent);
  std::fprintf(fp, "%s\n", current);
  int considered = 1;
  // The count starts at 1 for the current path: a limit of 10 looks at nine older entries. Those
  // past the limit stay in the memory list but are not written.
  for (auto *entry = recent->next; entry && considered < QKE_userdef.recent_files;
       considered++) {
    // Taken before the entry may be freed as a duplicate of the current path.
    auto *next = entry->next;
    if (std::strcmp(entry->filepath, current) != 0) {
      std::fprintf(fp, "%s\n", entry->filepath);
    } else {
      QVI_list_unlink(&list, entry);
      MEM_free_block(entry->filepath);
      MEM_free_block(entry);
    }
    entry = next;
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file. fclose stands first in the next line so that it runs even when the flush
  // failed.
  bool ok = std::fflush(fp) == 0 && ::fsync(fileno(fp)) == 0;
  ok = (std::fclose(fp) == 0) && ok;
  if (!ok || QVI_file_rename_replace(temp, qlog) != 0) {
    std::fprintf(stderr, "%s: cannot write the recent files: %s\n", qlog, std::strerror(errno));
    ::unlink(temp);
  }
}

// Returns 0 once the document is written and -1 on any refusal or failure. The globals, the
// document path and the recent list change only after a successful write, so a failed save leaves
// the session tied to its former file.
int WM_document_save(bContext *C, const char *path, int write_flags, ReportList *reports)
{
  const size_t length = std::strlen(path);
  if (length == 0) {
    QKE_report_list_add(reports, RPT_ERROR, "Path is empty, cannot save");
    return -1;
  }
  if (length >= 240) {
    QKE_report_list_add(reports, RPT_ERROR, "Path too long, cannot save");
    return -1;
  }
  Main *bmain = CTX_get_main(C);
  char name[QVI_PATH_MAX];
  wm_document_save_name(path, name);
  /* The same file under another name ("./", "..", a link, the added extension) is the library
   * all the same: written over, the document would link from itself. */
  struct stat target;
  const bool target_exists = ::stat(name, &target) == 0;
  for (auto *lib = bmain ? static_cast<Library *>(bmain->libraries.first) : nullptr; lib;
       lib = static_cast<Library *>(lib->id.next)) {
    struct stat used;
    // Equal device and inode numbers mean one file, whatever the spelling. A target that does not
    // exist yet can only be caught by the comparison of names.
    const bool same_file = target_exists && ::stat(lib->filename, &used) == 0 &&
                           used.st_dev == target.st_dev && used.st_ino == target.st_ino;
    if (std::strcmp(lib->filename, path) == 0 || same_file) {
      QKE_report_list_add(reports, RPT_ERROR, "Cannot overwrite used library");
      return -1;
    }
  }

  if (write_flags & QKE_FILE_AUTOPACK) {
    QKE_pack_all(bmain, reports);
  }
  // Edit-mode changes live outside the data being written until this hook stores them back, so it
  // must run before the write. Without a hook the save simply goes on.
  if (WM_document_hooks.edit_data_flush && !WM_document_hooks.edit_data_flush(C)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Out of memory for writing the edit mode changes back, \"%s\" "
                                  "was not saved",
                                  name);
    return -1;
  }

  /* Backups move only once the new document is complete, so a failed write loses none. */
  if (!QVO_write_file_then(bmain, name, write_flags, reports, backups_before_replace, reports)) {
    return -1;
  }
  QVI_str_copy_bounded(QKE_globals.document_path, name, sizeof(QKE_globals.document_path));
  QVI_str_copy_bounded(bmain->name, name, sizeof(bmain->name));
  QKE_globals.relbase_valid = 1;
  QKE_globals.save_over = 1;
  // Only compression and autoplay carry over from this save to the session's flags; the other bits
  // keep their earlier values.
  QKE_globals.file_flags = (QKE_globals.file_flags & ~(QKE_FILE_COMPRESS | QKE_FILE_AUTOPLAY)) |
                           (write_flags & (QKE_FILE_COMPRESS | QKE_FILE_AUTOPLAY));
  wm_recent_files_store();
  return 0;
}

void WM_document_open(bContext *C, const char *path, ReportList *reports)
{
  wm_document_read(C, path, reports);
}

bool wm_document_read(bContext *C, const char *path, ReportList *reports)
{
  // 1 means the file was imported into the current scene: the open document stays, and the import
  // becomes one undo step. -1 means the import failed. Any other result sends the path on to the
  // document reader.
  const int imported = QKE_read_foreign_file(CTX_get_scene(C), path);
  if (imported == 1) {
    QKE_undo_push(C, "Import file");
    return true;
  }
  if (imported == -1) {
    if (reports) {
      char message[QVI_PATH_MAX + 32];
      std::snprintf(message, sizeof(message), "Can't read file \"%s\".", path);
      QKE_report_list_add(reports, RPT_ERROR, message);
    }
    return false;
  }
  // Reading a document may change the global flags, so the session's own choice on running scripts
  // is kept here and put back after the read.
  const int autoexec = QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC;
  wm_windows_match_prepare(C);
  std::printf("read quorv: %s\n", path);
  QuorvFileData *bfd = QVO_read_document_file(path, reports);
  bool read = false;
  if (bfd) {
    document_user_preferences_drop(bfd);
    QKE_setup_app_data(C, bfd, path);
    read = true;
  } else {
    QKE_report_list_prepend_formatted(reports, "Loading %s failed: ", path);
  }
  QKE_globals.save_over = 1;
  QKE_globals.flags = (QKE_globals.flags & ~QKE_GFLAG_SCRIPT_AUTOEXEC) | autoexec;
  // Reached after a failed read too, so that the prepare call before it is always matched.
  wm_windows_match_finish(C);
  WM_manager_ensure(C);
  if (read) {
    QKE_globals.relbase_valid = 1;
    if (!QKE_globals.background) {
      wm_recent_files_store();
    }
  }
  // The old undo steps belong to the document that was replaced; "original" becomes the first
  // state to return to.
  QKE_undo_clear();
  QKE_undo_push(C, "original");
  notifier_add(C, NOTIFY_WM | NDATA_FILE_READ);
  // The mode restore and the script loading run with the first window in the context, which is
  // cleared again at the end.
  if (wmWindowManager *wm = CTX_get_window_manager(C)) {
    CTX_set_window(C, static_cast<wmWindow *>(wm->windows.first));
  }
  ED_editors_modes_restore(C);
  wm_call(WM_module_hooks.script_text_modules_load, C);
  CTX_set_window(C, nullptr);
  return read;
}

/* ---------------------------------------------------------------------- */
/* Autosave                                                                */

bool wm_autosave_path_make(char *out)
{
  char folder[QVI_PATH_MAX];
  if (!QKE_undo_recovery_folder(folder)) {
    out[0] = '\0';
    return false;
  }
  // The process id keeps sessions apart: folder "/tmp/" and process 4242 give "/tmp/4242.quorv".
  // The folder is joined as it comes, with no separator added. A name that does not fit gives
  // false.
  const int written =
      QVI_str_format_bounded(out, QVI_PATH_MAX, "%s%d.quorv", folder, int(::getpid()));
  return written > 0 && written < QVI_PATH_MAX;
}

void wm_autosave_timer_stop(wmWindowManager *wm)
{
  if (wm->autosavetimer) {
    WM_window_timer_remove(wm, nullptr, wm->autosavetimer);
    wm->autosavetimer = nullptr;
  }
}

void wm_autosave_timer_start(wmWindowManager *wm)
{
  wm_autosave_timer_stop(wm);
  if (QKE_userdef.flag & USERDEF_AUTOSAVE) {
    // savetime is multiplied by 60 for the timer's step: 2 gives 120.0.
    wm->autosavetimer =
        WM_window_timer_add(wm, nullptr, WM_TIMER_AUTOSAVE, QKE_userdef.savetime * 60.0);
  }
}

void wm_autosave_timer_fire(bContext *C, wmWindowManager *wm, wmTimer * /*timer*/)
{
  wm_autosave_timer_stop(wm);
  // Saving is put off while a modal operator is at work, with a short step of 10.0 to try again
  // instead of waiting the full interval.
  if (any_modal_operator_running(wm)) {
    wm->autosavetimer = WM_window_timer_add(wm, nullptr, WM_TIMER_AUTOSAVE, 10.0);
    return;
  }
  char path[QVI_PATH_MAX];
  if (wm_autosave_path_make(path)) {
    // Goes straight to the writer, not through WM_document_save, so the document path, the backups
    // and the recent list stay untouched. Errors are not reported, and the timer is added again
    // either way.
    QVO_write_file(CTX_get_main(C), path, QKE_globals.file_flags & ~WM_FILE_FLAGS_UNSAVED_MASK,
                   nullptr);
  }
  wm->autosavetimer =
      WM_window_timer_add(wm, nullptr, WM_TIMER_AUTOSAVE, QKE_userdef.savetime * 60.0);
}

void wm_autosave_keep_as_quit(void)
{
  char path[QVI_PATH_MAX];
  if (!wm_autosave_path_make(path) || !QVI_path_exists(path)) {
    return;
  }
  // With global undo on, the autosave is deleted; otherwise it is renamed to quit.quorv in the
  // same folder, replacing an earlier one.
  if (QKE_userdef.uiflag & USER_GLOBALUNDO) {
    ::unlink(path);
    return;
  }
  char folder[QVI_PATH_MAX], quit[QVI_PATH_MAX];
  if (QKE_undo_recovery_folder(folder) &&
      QVI_str_format_bounded(quit, QVI_PATH_MAX, "%squit.quorv", folder) < QVI_PATH_MAX) {
    if (QVI_file_rename_replace(path, quit) != 0) {
      std::fprintf(stderr, "%s: cannot keep the autosave as %s: %s\n", path, quit,
                   std::strerror(errno));
    }
  }
}

