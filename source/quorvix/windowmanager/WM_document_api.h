/* Opening and saving documents around the document reader and writer: file names, numbered
 * backups, the recent-files list ".Qlog", and the autosave file with its timer. */
#pragma once

struct Main;
struct ReportList;
struct bContext;
struct wmTimer;
struct wmWindowManager;

/* Writer options that the start-up document and the autosave never take over. */
#define WM_FILE_FLAGS_UNSAVED_MASK 0x186

/* Reads the document at path (or imports a foreign mesh file) and makes it current. Only the
 * start-up document applies user preferences; this never changes the script permission. */
void WM_document_open(bContext *C, const char *path, ReportList *reports);
/* WM_document_open that tells whether the document was read (or the foreign file imported). */
bool wm_document_read(bContext *C, const char *path, ReportList *reports);
/* Saves the main database under path (".quorv" appended when it has no document extension),
 * keeping the preferences' number of backups. 0, or -1 after an error report. */
int WM_document_save(bContext *C, const char *path, int write_flags, ReportList *reports);
/* The file name a save under path writes (QVI_PATH_MAX bytes). */
void wm_document_save_name(const char *path, char *out);
/* Shifts path1..path(n-1) to path2..path(n), then path to path1 (n the preferences' versions). */
void wm_backup_versions_make(const char *path, ReportList *reports);
/* Puts the current document path first in the recent files and rewrites ".Qlog". */
void wm_recent_files_store(void);

/* Autosave: "<pid>.quorv" in the per-user recovery folder; false when there is none. */
bool wm_autosave_path_make(char *out);
void wm_autosave_timer_start(wmWindowManager *wm);
void wm_autosave_timer_stop(wmWindowManager *wm);
void wm_autosave_timer_fire(bContext *C, wmWindowManager *wm, wmTimer *timer);
void wm_autosave_keep_as_quit(void);

/* Calls into other modules; null slots skip that step. */
struct WM_DocumentHooks {
  /* Writes the edited object's edit data and the active object's sculpt changes back; false
   * when the edit data could not be (short of memory, reported): the document would lack it. */
  bool (*edit_data_flush)(bContext *C);
};
extern WM_DocumentHooks WM_document_hooks;

