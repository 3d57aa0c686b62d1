/* Saving a document file without ever putting a good file at risk.
 *
 *   1. The document goes into "path@", created exclusively (a stale file or link of that name is
 *      removed first, never followed), with the permissions and group of the document it
 *      replaces.
 *   2. Every write, the fsync and the close are checked; any failure reports the system's error
 *      text, deletes "path@" and leaves path as it was.
 *   3. Plain saves rename "path@" over path. Compressed saves gzip "path@" into "path@.gz"
 *      (checked and synced the same way), rename that over path and delete "path@"; a failed
 *      compression deletes both.
 *   4. The folder is synced, so the new entry survives a crash.
 *
 * rename(2) replaces the target atomically, so path holds either the old or the new document
 * at every moment. */

#include "QKE_bpath.h"
#include "QVO_writefile.h"

#include "writefile_intern.h"

#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static void qvo_report_error(ReportList *reports, const char *message)
{
  QKE_report_list_add(reports, RPT_ERROR, message);
}

/* A new file at path that is ours alone: whatever stands there (a stale temporary file, or a
 * link planted to redirect the write) is removed, and O_EXCL with O_NOFOLLOW refuses anything
 * that appears in between. -1 with errno on failure. */
static int qvo_create_exclusive(const char *path, const struct stat *mode)
{
  /* A folder or an undeletable entry stays; the open below then fails on it. */
  ::unlink(path);
  int fd;
  /* Readable by nobody else until it has the replaced document's permissions. */
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode ? 0600 : 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && mode) {
    /* The group only where the user may give it (a group they belong to); the mode after it,
     * since a change of owner clears the set-id bits. */
    if (::fchown(fd, uid_t(-1), mode->st_gid) != 0) {
      /* Keeps the folder's group then. */
    }
    if (::fchmod(fd, mode->st_mode & 07777) != 0) {
      const int chmod_errno = errno;
      ::close(fd);
      ::unlink(path);
      errno = chmod_errno;
      return -1;
    }
  }
  return fd;
}

/* The permissions and group of the document a save replaces, into st; null when there is none
 * (a new document gets the process's default mode). */
static const struct stat *qvo_replaced_mode(const char *path, struct stat *st)
{
  return (::stat(path, st) == 0 && S_ISREG(st->st_mode)) ? st : nullptr;
}

/* Syncs and closes; false (errno set) when either fails. The descriptor is closed either way. */
static bool qvo_fd_sync_close(int fd)
{
  bool ok = ::fsync(fd) == 0;
  const int sync_errno = errno;
  if (::close(fd) != 0 && ok) {
    return false;
  }
  if (!ok) {
    errno = sync_errno;
  }
  return ok;
}

/* The folder entry of a rename survives a crash only once the folder is synced. A failure is
 * told, not fatal: the document itself is already complete under its new name. */
static void qvo_sync_parent_dir(const char *path)
{
  char dir[QVI_PATH_MAX];
  if (!QVI_path_split_dir_file(path, dir, nullptr)) {
    return;
  }
  const char *folder = dir[0] ? dir : ".";
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    std::fprintf(stderr, "Unable to sync folder %s: %s\n", folder, std::strerror(errno));
  }
  if (fd >= 0) {
    ::close(fd);
  }
}

/* Compresses source into a new gzip file target (the shared writer, which syncs it). 0 on
 * success, -1 when target cannot be created or written, -2 when source cannot be read; a failed
 * target is deleted. target gets mode's permissions and group, as source did. */
static int qvo_gzip_file(const char *source, const char *target, const struct stat *mode)
{
  const int out = qvo_create_exclusive(target, mode);
  if (out < 0) {
    std::fprintf(stderr, "Error writing gz file %s: %s.\n", target, std::strerror(errno));
    return -1;
  }
  const int in = ::open(source, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    std::fprintf(stderr, "Error reading file %s: %s.\n", source, std::strerror(errno));
    ::close(out);
    ::unlink(target);
    return -2;
  }
  const int result = QVI_file_gzip_fds(in, source, out, target);
  if (result != 0) {
    ::unlink(target);
  }
  return result;
}

/* Where the document lands: a path relative to the working folder is made absolute, since
 * relative external paths are worked out from the document's folder. The path as given when the
 * working folder is unknown or the result does not fit. */
static void qvo_landing_path(const char *path, char *out)
{
  char folder[QVI_PATH_MAX];
  if (path[0] != '/' && ::getcwd(folder, sizeof(folder)) &&
      QVI_path_join_dir_file(out, folder, path) && QVI_path_cleanup_file(nullptr, out)) {
    return;
  }
  QVI_str_copy_bounded(out, path, QVI_PATH_MAX);
}

/* Relative external paths follow the document only when it moves to another folder. */
static int qvo_remap_paths_for_target(Main *main, const char *path, int save_flags)
{
  if (!(save_flags & QVO_SAVE_REMAP_RELATIVE)) {
    return save_flags;
  }
  char target_dir[QVI_PATH_MAX];
  char document_dir[QVI_PATH_MAX];
  /* Folders that cannot be compared count as different: remapping then only rewrites. */
  const bool same_folder = QVI_path_split_dir_file(path, target_dir, nullptr) &&
                           QVI_path_split_dir_file(main->name, document_dir, nullptr) &&
                           QVI_path_cleanup_dir(main->name, target_dir) &&
                           QVI_path_cleanup_dir(main->name, document_dir) &&
                           std::strcmp(target_dir, document_dir) == 0;
  if (same_folder) {
    return save_flags & ~QVO_SAVE_REMAP_RELATIVE;
  }
  QKE_paths_make_absolute(nullptr, nullptr);
  return save_flags;
}

/* Empty: the home folder. A copy, so a caller's string may go away after setting it. */
static char qvo_settings_folder[QVI_PATH_MAX] = "";

void QVO_settings_folder_set(const char *folder)
{
  QVI_str_copy_bounded(qvo_settings_folder, folder ? folder : "", sizeof(qvo_settings_folder));
}

const char *QVO_settings_folder(void)
{
  return qvo_settings_folder[0] ? qvo_settings_folder : QVI_dir_home();
}

static bool qvo_is_startup_document(const char *path)
{
  const char *folder = QVO_settings_folder();
  char startup[QVI_PATH_MAX];
  if (!folder || !QVI_path_join_dir_file(startup, folder, QVO_STARTUP_FILE)) {
    return false;
  }
  return std::strcmp(path, startup) == 0;
}

int QVO_write_file(Main *main, const char *path, int save_flags, ReportList *reports)
{
  return QVO_write_file_then(main, path, save_flags, reports, nullptr, nullptr);
}

int QVO_write_file_then(Main *main, const char *path, int save_flags, ReportList *reports,
                        QVO_BeforeReplaceFn before_replace, void *data)
{
  /* The temporary names must never be cut: a cut "path@" could name the target itself. */
  if (!main) {
    qvo_report_error(reports, "Unable to open file for writing: no main database.");
    return 0;
  }
  const size_t path_length = path ? std::strlen(path) : 0;
  if (path_length == 0 || path_length >= QVI_PATH_MAX) {
    char message[128];
    std::snprintf(message, sizeof(message),
                  "Unable to open file for writing: path of %zu characters (1 to %d allowed).",
                  path_length, QVI_PATH_MAX - 1);
    qvo_report_error(reports, message);
    return 0;
  }
  /* A document reached through a link is written where the link points, and the link stays; a
   * folder, device or pipe at the path is never replaced by a file. A folder is refused here,
   * before the caller's backups could move it out of the way. */
  char target[QVI_PATH_MAX];
  const int kind = QVI_file_replace_target(path, target, sizeof(target));
  if (kind != 0) {
    char message[QVI_PATH_MAX + 64];
    std::snprintf(message, sizeof(message), "Unable to open file for writing: %s: %s", path,
                  kind < 0                  ? std::strerror(errno)
                  : QVI_path_is_dir(target) ? "is a folder"
                                            : "not a regular file");
    qvo_report_error(reports, message);
    return 0;
  }
  char tempname[QVI_PATH_MAX + 8];
  std::snprintf(tempname, sizeof(tempname), "%s@", target);

  struct stat replaced;
  const struct stat *mode = qvo_replaced_mode(target, &replaced);
  const int file = qvo_create_exclusive(tempname, mode);
  if (file < 0) {
    char message[QVI_PATH_MAX + 128];
    std::snprintf(message, sizeof(message), "Unable to open file for writing. %s: %s", tempname,
                  std::strerror(errno));
    qvo_report_error(reports, message);
    return 0;
  }

  char landing[QVI_PATH_MAX];
  qvo_landing_path(path, landing);
  save_flags = qvo_remap_paths_for_target(main, landing, save_flags);
  const int write_user = qvo_is_startup_document(path) ? 1 : 0;
  if (save_flags & QVO_SAVE_REMAP_RELATIVE) {
    QKE_paths_make_relative(landing, nullptr);
  }

  bool ok = qvo_write_document(main, nullptr, file, nullptr, write_user, save_flags) == 0;
  int error_number = errno;
  if (ok && !(save_flags & QVO_SAVE_COMPRESS)) {
    ok = qvo_fd_sync_close(file);
    error_number = errno;
  } else if (::close(file) != 0 && ok) {
    /* A compressed save replaces the target with the synced gzip copy; the plain copy it is
     * made from is read back at once and deleted, so syncing it only costs time. */
    ok = false;
    error_number = errno;
  }
  if (!ok) {
    qvo_report_error(reports, std::strerror(error_number));
    ::unlink(tempname);
    return 0;
  }

  if (!(save_flags & QVO_SAVE_COMPRESS)) {
    if (before_replace) {
      before_replace(target, data);
    }
    if (QVI_file_rename_replace(tempname, target) != 0) {
      qvo_report_error(reports, "Can't change old file. File saved with @");
      return 0;
    }
    qvo_sync_parent_dir(target);
    return 1;
  }

  char gzname[QVI_PATH_MAX + 8];
  std::snprintf(gzname, sizeof(gzname), "%s@.gz", target);
  const int gz_result = qvo_gzip_file(tempname, gzname, mode);
  if (gz_result != 0) {
    /* Nothing was replaced: the uncompressed copy would only be left behind. */
    ::unlink(tempname);
  }
  if (gz_result == -1) {
    qvo_report_error(reports, "Failed opening .gz file.");
    return 0;
  }
  if (gz_result == -2) {
    qvo_report_error(reports, "Failed opening .quorv file for compression.");
    return 0;
  }
  if (before_replace) {
    before_replace(target, data);
  }
  if (QVI_file_rename_replace(gzname, target) != 0) {
    qvo_report_error(reports, "Can't change old file. File saved with @.");
    return 0;
  }
  qvo_sync_parent_dir(target);
  ::unlink(tempname);
  return 1;
}
