/* Tests and small operations on files and folders: exists, mode, size, age,
 * delete, copy, rename (and where a replacing write renames to), touch, writability, gzip copies, reading a text file
 * as lines, creating folders. Failures are returned, and most are also
 * reported through QVI_report_error (QVI_error.h) in the words given below.
 * Paths are zero-terminated; a path that would have to be cut to fit
 * QVI_PATH_MAX fails instead. Thread-safe apart from what the file system
 * itself races on. */
#pragma once

#include <cstddef>
#include <cstdint>

struct LinkNode;

/* 1 when a file or folder exists at path, else 0. */
int QVI_path_exists(const char *path);
/* The mode bits of path (type and permissions), 0 when nothing is there. Trailing '/' are ignored
 * except for the root "/" itself. Symbolic links are followed. */
int QVI_path_file_mode(const char *path);
/* 1 when path is a folder (or a link to one). */
int QVI_path_is_dir(const char *path);
/* Size in bytes, -1 when the file cannot be opened. */
int64_t QVI_file_size(const char *path);
/* Size of an open file, -1 for a negative or unusable descriptor. */
int64_t QVI_file_size_fd(int fd);
/* 1 when both exist and a was modified earlier than b, else 0. */
int QVI_file_is_older(const char *a, const char *b);
/* Deletes path: recursive deletes the file or folder tree (links are removed, never followed;
 * other file systems are not entered); dir removes an empty folder, printing "Unable to remove
 * directory" on failure; else deletes a file, reporting "Unable to delete file" on failure.
 * 0 on success, 1 on failure. */
int QVI_file_delete(const char *path, int dir, int recursive);
/* Copies source's content over target (a target ending in '/' gets the source's file name
 * appended). Refuses a target that is the source itself. On failure reports "Unable to copy
 * file!" and prints " Copy from '%s' to '%s' failed\n"; 0 on success, 1 on failure. */
int QVI_file_copy(const char *source, const char *target);
/* Renames source to target, atomically replacing an existing target (rename(2)). 0 on success,
 * -1 when the system refuses or source does not exist. */
int QVI_file_rename_replace(const char *source, const char *target);
/* Where a write that goes through a temporary file beside path must rename to: the file a link at
 * path names (so that the link stays a link), else path itself, into target (target_size bytes).
 * 0 when nothing or a regular file stands there; 1 when it is something else (a device, a pipe,
 * a folder), which a rename must never replace; -1 with errno when the name does not fit. */
int QVI_file_replace_target(const char *path, char *target, size_t target_size);
/* Updates the modification time of an existing file, or creates an empty one; its content is
 * never changed. 1 on success, 0 when it can be neither opened for writing nor created. */
int QVI_file_touch(const char *path);
/* 1 when the file can be opened for reading and writing, or created (a file created for the
 * test is deleted again, "Unable to delete file" when that fails); 0 otherwise. */
int QVI_file_is_writable(const char *path);
/* Writes a gzip-compressed copy of source to target (created or truncated) and syncs it. 0 on
 * success, -1 when target cannot be opened, written, synced or closed ("Error writing gz file
 * %s: %s.\n"), -2 when source cannot be opened or read ("Error reading file %s: %s.\n");
 * messages to stderr. A failed target is deleted. */
int QVI_file_gzip(const char *source, const char *target);
/* The same from descriptor in to descriptor out, which the caller opened for source and target
 * (the names in messages): out is synced, and both are closed in every case; deleting a failed
 * target is the caller's. */
int QVI_file_gzip_fds(int in, const char *source, int out, const char *target);
/* The same in gzip members of member_bytes of the source each (the last one shorter). */
int QVI_file_gzip_fds_members(int in, const char *source, int out, const char *target,
                              size_t member_bytes);
/* The file's lines without their '\n' as a LinkNode chain of guarded strings, in order; a final
 * '\n' gives a last empty line and an empty file one empty line. Null when the file cannot be
 * opened or read, or on no memory. Free with QVI_file_free_lines. */
LinkNode *QVI_file_read_lines(const char *path);
/* Frees a chain from QVI_file_read_lines and its strings. Null: nothing. */
void QVI_file_free_lines(LinkNode *lines);

/* Creates the folder and any missing parents; reports "Unable to create directory\n" when a
 * creation fails. True when a folder stands at path afterwards. */
bool QVI_dir_create_recursive(const char *path);
/* Creates the folder part of a file path (recursively) when it does not exist. True when it
 * exists afterwards (or the path has no folder part). */
bool QVI_path_ensure_parent_dir(const char *file_path);
