/* Saving the main database as a document (".quorv", plain or gzip-compressed) and writing undo
 * steps into memory files. One document write at a time, on the main thread; the main database
 * must not change while it runs. */
#pragma once

struct Main;
struct MemFile;
struct ReportList;
struct bScreen;

/* Save flags the writer acts on; the whole word is stored in the document's "GLOB" block. */
#define QVO_SAVE_COMPRESS 0x2             /* gzip the finished document */
#define QVO_SAVE_NO_UI 0x400              /* never stored */
#define QVO_SAVE_REMAP_RELATIVE 0x1000000 /* rewrite relative external paths for the new folder */

/* The user's settings folder, which holds the start-up document: only a save to that document
 * stores the user preferences (the "USER" block). The home folder until set; null sets it back.
 * The start-up document maker and tests write elsewhere through it. */
void QVO_settings_folder_set(const char *folder);
const char *QVO_settings_folder(void);

/* The name of the start-up document inside the user's settings folder. */
#define QVO_STARTUP_FILE ".Q25.quorv"

/* Saves main to path (shorter than 240 characters) through the temporary file "path@"; with
 * QVO_SAVE_COMPRESS through "path@.gz" as well. 1 on success. 0 on failure, with an error in
 * reports (may be null: the error is printed): a failed write never replaces an existing file at
 * path, and a complete document that could not be renamed stays under the "@" name. */
int QVO_write_file(Main *main, const char *path, int save_flags, ReportList *reports);
/* The same; before_replace (may be null) runs once the complete document is synced under its
 * temporary name and before it replaces path (callers move the old file aside there). */
typedef void (*QVO_BeforeReplaceFn)(const char *path, void *data);
int QVO_write_file_then(Main *main, const char *path, int save_flags, ReportList *reports,
                        QVO_BeforeReplaceFn before_replace, void *data);
/* Writes main as an undo step into current (empty on entry), sharing unchanged chunks with
 * previous (null for the first step). No window layout and no user preferences are stored.
 * 1 on success; 0 for a null main or current, or when memory ran out (current then holds a
 * partial document the caller frees with QVO_memfile_free). */
int QVO_write_undo(Main *main, MemFile *previous, MemFile *current, int save_flags);
