/* Where the program finds itself and its files on this machine: the working folder, the
 * program's own path and folder, the user's settings folder, the temporary folder, the lookup
 * of the program's data folders, cutting a path back to an existing folder, and the
 * registration of the document extension with the operating system.
 *
 * Start-up keeps three process-wide inputs here: the program's path (from
 * QVI_program_path_find), the system data folder (the QUORVIXPATH environment variable) and the
 * user preference for the temporary folder. Results in static buffers are overwritten by the
 * next call. Main thread only, except QVI_dir_current and QVI_dir_program, which are safe on
 * distinct buffers. */
#pragma once

/* Places QVI_dir_find_folder searches, as bits of its flags. */
#define QVI_FOLDER_LOCAL 2  /* "release" in the working folder and beside the program */
#define QVI_FOLDER_SYSTEM 4 /* the system data folder */
#define QVI_FOLDER_USER 8   /* ".quorvix" in the user's settings folder */

/* Keeps the program's path (null or empty clears it); false, and cleared, when it does not fit
 * in QVI_PATH_MAX. */
bool QVI_sysdirs_set_program_path(const char *path);
/* Keeps the system data folder (the QUORVIXPATH value; null or empty clears it); false, and
 * cleared, when it does not fit in QVI_PATH_MAX. */
bool QVI_sysdirs_set_system_data_folder(const char *folder);
/* Keeps the temporary-folder preference (null or empty clears it); false, and cleared, when it
 * does not fit in QVI_PATH_MAX. */
bool QVI_sysdirs_set_temp_preference(const char *folder);

/* Turns '\' into '/', then cuts the last component (keeping the separator before it) until the
 * path names something that exists; a path with no separator left becomes the default root.
 * path needs at least 2 bytes. */
void QVI_path_cut_to_existing(char *path);
/* The working folder into buffer (QVI_DIR_MAX bytes): PWD when set and it fits, else the
 * system's. Returns buffer, or null (buffer empty) for a null buffer or when neither fits. */
char *QVI_dir_current(char *buffer);
/* Composes a relative path (QVI_PATH_MAX bytes) with the working folder: 1. An absolute path is
 * left alone: 0. When the working folder is unknown it prints "Could not get the current
 * working directory - $PWD for an unknown reason." and returns 1 with path unchanged, as it
 * does when the composed path would not fit. */
int QVI_path_make_absolute_cwd(char *path);
/* The folder holding the program's file as the system names it (QVI_PATH_MAX bytes), without a
 * trailing separator; false (buffer empty) when the system cannot tell. */
bool QVI_dir_program(char *buffer);
/* The program's full path into out (QVI_PATH_MAX bytes): the system's answer, else
 * QVI_program_path_search on first_argument (argv[0], may be null), in its canonical form.
 * Returns the length of the canonical path, or 0 when the program could not be found or the path
 * resolved (out then holds the best guess, possibly empty). */
int QVI_program_path_find(char *out, const char *first_argument);
/* The search QVI_program_path_find falls back on when the system cannot name the program: a
 * first argument starting with '.' joined to the working folder, one with a '/' as it is, else
 * each folder of PATH in order; each completed with an extension of PATHEXT when the name
 * itself is not a file. 1 when out (QVI_PATH_MAX bytes) names an existing file, else 0 (out
 * holds the unverified name, or is empty for an empty or null argument). */
int QVI_program_path_search(char *out, const char *first_argument);
/* The user's settings folder: HOME when it names a folder, else the home folder of the user in
 * the password database, else "/tmp". A static buffer; never null. */
const char *QVI_dir_home(void);
/* The temporary folder with a trailing separator into out (QVI_PATH_MAX bytes): the preference
 * when use_preference is set and it names a folder, else TEMP, else TMPDIR when it names a
 * folder, else "/tmp/". */
void QVI_dir_temp(char *out, int use_preference);
/* The full path of the data folder name (such as "scripts/modules") in the first place of the
 * QVI_FOLDER_* flags where it exists; a static buffer, or null when none has it. */
const char *QVI_dir_find_folder(const char *name, int flags);
/* Associating the document extension with the program has no counterpart on this platform:
 * reports so through QVI_report_error and returns 0. */
int QVI_register_document_extension(const char *program_path);
