/* Path arithmetic on caller buffers, never touching the file system: making
 * paths relative ("//" = the folder of the document, or of another base file)
 * and absolute, cleaning, splitting and joining, frame-number patterns ('#'
 * runs), numbered file names, extensions, and rebasing into another folder.
 *
 * Paths are zero-terminated strings in buffers of QVI_PATH_MAX bytes (folder
 * parts QVI_DIR_MAX, file names QVI_FILE_MAX) unless a line says otherwise.
 * A result that would not fit is never cut (that would name another file):
 * the call fails as stated and leaves in-place paths unchanged and out
 * buffers empty. The native separator is '/'; '\' separators of paths written
 * elsewhere count as separators where a line says so, and become '/' through
 * QVI_path_native_separators. All functions are thread-safe on distinct buffers. */
#pragma once

#include <cstddef>

#define QVI_PATH_MAX 240
#define QVI_DIR_MAX 160
#define QVI_FILE_MAX 80
#define QVI_PATH_SEP '/'

/* The last '/' or '\' of path; null when none. */
const char *QVI_path_last_separator(const char *path);
char *QVI_path_last_separator(char *path);
/* Appends '/' unless path ends with one (an empty path becomes "/"); the new length, or -1 when
 * it would not fit in QVI_PATH_MAX (path unchanged). */
int QVI_path_add_separator(char *path);
/* Removes all trailing '/'; returns the new length. */
int QVI_path_remove_separators(char *path);
/* When longer than 2 characters, turns every '\' after the first two into '/'. */
void QVI_path_native_separators(char *path);
/* Writes the default root that rootless paths hang from: "/" here (at least 2 bytes). */
void get_default_root(char *root);

/* With a base file: makes path absolute against it first. Without one a leading "//" is kept and
 * the rest is cleaned. "." becomes the default root. Then drops doubled separators, "/./" and
 * "/../" with the folder before it, and trailing separators. False only when resolving against
 * base does not fit (path unchanged). base may be null. */
bool QVI_path_cleanup_file(const char *base, char *path);
/* QVI_path_cleanup_file, then QVI_path_add_separator; false when either does not fit. */
bool QVI_path_cleanup_dir(const char *base, char *path);
/* Resolves a "//" path against the folder of base (a file path). 1 when path was relative, 0
 * when not (path cleaned), -1 when the result does not fit (path unchanged). */
int QVI_path_make_absolute(char *path, const char *base);
/* Rewrites an absolute path as "//" relative to the folder of base (a file path). Nothing for a
 * path already relative, an empty base, a base without a separator or paths without a common
 * root. False when the result does not fit (path unchanged), else true. */
bool QVI_path_make_relative(char *path, const char *base);
/* Replaces path by its parent folder (ends in '/'); 0 and path unchanged when there is none
 * (the result would still end in "../") or it does not fit, else 1. */
int QVI_path_parent_dir(char *path);
/* Turns '\' into '/' (from the third character), adds a trailing separator when it fits and
 * returns 1 when path then has more than one separator. */
int QVI_path_has_parent(char *path);

/* Folder part including the last separator (empty without one) into dir (QVI_DIR_MAX bytes) and
 * file part (all of path without a separator) into file (QVI_FILE_MAX bytes); either may be null.
 * False when a part does not fit (both outputs empty). */
bool QVI_path_split_dir_file(const char *path, char *dir, char *file);
/* Moves the file part into file (QVI_FILE_MAX bytes) and cuts path after its last separator (to
 * empty without one). False when the file part does not fit (path unchanged, file empty). */
bool QVI_path_split_file_off(char *path, char *file);
/* Everything after the next-to-last separator (for "a/b/c/" that is "c/"), or the whole path
 * with fewer than two separators, into out of capacity bytes. False when it does not fit (out
 * empty when capacity allows). */
bool QVI_path_last_dir_name(const char *path, char *out, size_t capacity);
/* out = dir, '/' when dir is non-empty and does not end with one, then file; out may be dir
 * itself. False when it does not fit in QVI_PATH_MAX (out unchanged when it is dir, else empty). */
bool QVI_path_join_dir_file(char *out, const char *dir, const char *file);
/* Full path from base (file path or null), dir and file: a "//" dir hangs from base's folder,
 * any other dir from the root. Nothing and false when out, dir or file is null or the result does
 * not fit (out empty). */
bool QVI_path_compose(const char *base, char *out, const char *dir, const char *file);
/* Replaces the extension (from the last '.' of the file part) by ext, or appends it; 0 and path
 * unchanged when the result does not fit in capacity bytes, else 1. */
int QVI_path_replace_extension(char *path, size_t capacity, const char *ext);

/* With digits != 0 and no '#' in the file part, first appends that many '#'. Then replaces the
 * last '#' run of the file part by frame, zero-padded to the run's length ("%.*d": -0005).
 * 1 when replaced, 0 when there is no run, -1 when it does not fit (path unchanged either way). */
int QVI_path_frame_number_insert(char *path, int frame, int digits);
/* The same with "start_end", both padded to the run's length. */
int QVI_path_frame_range_insert(char *path, int start, int end, int digits);
/* Splits a file name into head, number and tail ("img_0099.png": "img_", 99, ".png", 4 digits);
 * without a number: head up to the extension, tail the extension, 0 digits. Returns the number,
 * 0 without one. head and tail (QVI_PATH_MAX bytes) and digit_count may be null. A name that
 * does not fit or a number above INT_MAX counts as having none, with empty head and tail. */
int QVI_path_split_number(const char *name, char *head, char *tail, int *digit_count);
/* out = head, number zero-padded to digit_count (negative numbers as 0; digit count 0 writes
 * nothing for 0), tail. False when it does not fit in QVI_PATH_MAX (out empty). */
bool QVI_path_join_number(char *out, const char *head, const char *tail, int digit_count,
                          int number);
/* Adds step to the name's number keeping its width (a 3-digit 100 - 1 gives 99, not 099). False
 * when the number would overflow or the name would not fit (name unchanged). */
bool QVI_path_next_number(char *name, int step);

/* Moves source (a path of the document base_file) into target_dir, keeping its place below the
 * document's folder. abs_out gets the new path and rel_out its part below target_dir (either may
 * be null; both are emptied first). 0 for an empty source, 2 when the new path equals the
 * absolute source, 1 otherwise, -1 when a result does not fit (outputs empty). */
int QVI_path_rebase(char *abs_out, size_t abs_capacity, char *rel_out, size_t rel_capacity,
                    const char *base_file, const char *source, const char *target_dir);
