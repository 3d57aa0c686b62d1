/* Loading a document into the running program: reading it from a file, from memory or from an
 * undo memory file, and the set-up that makes the read document current (what of the running
 * program survives, how the new main database replaces the old, which global flags carry over,
 * which path is recorded); cleaning the paths of a read document; freeing the preference lists
 * and, at exit, everything.
 *
 * A failed read changes nothing but the report list. Main thread only. */
#pragma once

struct Main;
struct MemFile;
struct QuorvFileData;
struct ReportList;
struct bContext;

/* QKE_read_file results. */
#define QKE_READ_FILE_FAIL 0
#define QKE_READ_FILE_OK 1
#define QKE_READ_FILE_OK_USERPREFS 2 /* the document also carried user preferences */

/* Reads the document at path and makes it current. QKE_READ_FILE_* ; on failure every report of
 * reports (may be null) gets the prefix "Loading <path> failed: ". */
int QKE_read_file(bContext *C, const char *path, ReportList *reports);
/* The same for a document of length bytes in memory (the buffer stays the caller's), recorded
 * under the path "<memory2>"; 1, or 0 with the prefix "Loading failed: ". */
int QKE_read_file_from_memory(bContext *C, const void *buffer, int length, ReportList *reports);
/* The same for an undo memory file, read against the context's main database (linked data is
 * taken over from it) and the current document path; recorded under "<memory1>". */
int QKE_read_file_from_memfile(bContext *C, MemFile *memfile, ReportList *reports);
/* Makes a read document current and frees the read result. path is the path to record (the
 * globals' document path itself may be passed). Keeps the running windows and screens when the
 * document has none or the file flags ask for no layout (QKE_FILE_NO_UI). */
void QKE_setup_app_data(bContext *C, QuorvFileData *bfd, const char *path);
/* Turns the separators of the paths main stores (images, sounds, strips of the shown strip
 * list, render output) into this platform's, from their third character on. Null: nothing. */
void QKE_clean_paths(Main *main);
/* Frees the lists of the user preferences (themes, fonts, styles, key maps with their items,
 * add-ons); the lists end empty. */
void QKE_userdef_free(void);
/* At exit: frees the current main database (main becomes null), then the registered space
 * types, the image-buffer library and the node types. */
void QKE_free_all(void);
