/* Saving a document file without ever putting a good file at risk.
 *
 *   1. The document goes into "path@", created exclusively (a stale file or link of that name is
 *      removed first, never followed).
 *   2. Every write, the fsync and the close are checked; any failure reports the system's error
 *      text, deletes "path@" and leaves path as it was.
 *   3. Plain saves rename "path@" over path. Compressed saves gzip "path@" into "path@.gz"
 *      (checked and synced the same way), rename that over path and delete "path@".
 *
 * rename(2) replaces the target atomically, so path holds either the old or the new document
 * at every moment. */

#include "QVO_writefile.h"

#include "writefile_intern.h"

#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static void qvo_report_error(ReportList *reports, const char *message)
{
  QKE_report_list_add(reports, RPT_ERROR, message);
}

/* A new file at path that is ours alone: whatever stands there (a stale temporary file, or a
 * link planted to redirect the write) is removed, and O_EXCL with O_NOFOLLOW refuses anything
 * that appears in between. -1 with errno on failure. */
static int qvo_create_exclusive(const char *path)
{
  /* A folder or an undeletable entry stays; the open below then fails on it. */
  ::unlink(path);
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

static bool qvo_fd_write_all(int fd, const unsigned char *data, size_t length)
{
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) {
        errno = EIO;
      }
      return false;
    }
    data += written;
    length -= size_t(written);
  }
  return true;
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

/* The folder entry of a rename survives a crash only once the folder is synced. Best effort:
 * the document itself is already complete under its new name. */
static void qvo_sync_parent_dir(const char *path)
{
  char dir[QVI_PATH_MAX];
  if (!QVI_path_split_dir_file(path, dir, nullptr)) {
    return;
  }
  const int fd = ::open(dir[0] ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

#define QVO_GZIP_BUFFER 262144

/* Compresses source into a new gzip file target with zlib's default level. 0 on success; -1
 * when target cannot be created, written, synced or closed ("Error writing gz file %s: %s.\n");
 * -2 when source cannot be opened or read ("Error reading file %s: %s.\n"). A failed target is
 * deleted; source is only read. */
static int qvo_gzip_file(const char *source, const char *target)
{
  const int out = qvo_create_exclusive(target);
  if (out < 0) {
    std::printf("Error writing gz file %s: %s.\n", target, std::strerror(errno));
    return -1;
  }
  const int in = ::open(source, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    std::printf("Error reading file %s: %s.\n", source, std::strerror(errno));
    ::close(out);
    ::unlink(target);
    return -2;
  }

  unsigned char *in_buffer =
      static_cast<unsigned char *>(MEM_alloc_block(QVO_GZIP_BUFFER, "gzip read buffer"));
  unsigned char *out_buffer =
      static_cast<unsigned char *>(MEM_alloc_block(QVO_GZIP_BUFFER, "gzip write buffer"));
  z_stream stream = {};
  /* Window bits 15 + 16: a gzip wrapper, as gzopen(..., "wb") writes. */
  const bool ready = in_buffer && out_buffer &&
                     deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                                  Z_DEFAULT_STRATEGY) == Z_OK;
  int result = ready ? 0 : -1;
  const char *write_error = ready ? nullptr : "out of memory";

  bool at_end = false;
  while (result == 0 && !at_end) {
    const ssize_t got = ::read(in, in_buffer, QVO_GZIP_BUFFER);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      std::printf("Error reading file %s: %s.\n", source, std::strerror(errno));
      result = -2;
      break;
    }
    at_end = got == 0;
    stream.next_in = in_buffer;
    stream.avail_in = unsigned(got);
    const int flush = at_end ? Z_FINISH : Z_NO_FLUSH;
    int status;
    do {
      stream.next_out = out_buffer;
      stream.avail_out = QVO_GZIP_BUFFER;
      status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) {
        write_error = "deflate failed";
        result = -1;
        break;
      }
      const size_t produced = QVO_GZIP_BUFFER - stream.avail_out;
      if (!qvo_fd_write_all(out, out_buffer, produced)) {
        write_error = std::strerror(errno);
        result = -1;
        break;
      }
    } while (stream.avail_out == 0 || (at_end && status != Z_STREAM_END));
  }
  if (ready) {
    deflateEnd(&stream);
  }
  MEM_free_block(in_buffer);
  MEM_free_block(out_buffer);
  ::close(in);

  if (!qvo_fd_sync_close(out) && result == 0) {
    write_error = std::strerror(errno);
    result = -1;
  }
  if (result == -1) {
    std::printf("Error writing gz file %s: %s.\n", target, write_error);
  }
  if (result != 0) {
    ::unlink(target);
  }
  return result;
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
  if (QVO_write_hooks.paths_make_absolute) {
    QVO_write_hooks.paths_make_absolute(nullptr, nullptr);
  }
  return save_flags;
}

static bool qvo_is_startup_document(const char *path)
{
  if (!QVO_write_hooks.user_settings_folder) {
    return false;
  }
  const char *folder = QVO_write_hooks.user_settings_folder();
  char startup[QVI_PATH_MAX];
  if (!folder || !QVI_path_join_dir_file(startup, folder, QVO_STARTUP_FILE)) {
    return false;
  }
  return std::strcmp(path, startup) == 0;
}

int QVO_write_file(Main *main, const char *path, int save_flags, ReportList *reports)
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
  char tempname[QVI_PATH_MAX + 8];
  std::snprintf(tempname, sizeof(tempname), "%s@", path);

  const int file = qvo_create_exclusive(tempname);
  if (file < 0) {
    qvo_report_error(reports, "Unable to open file for writing.");
    return 0;
  }

  save_flags = qvo_remap_paths_for_target(main, path, save_flags);
  const int write_user = qvo_is_startup_document(path) ? 1 : 0;
  if ((save_flags & QVO_SAVE_REMAP_RELATIVE) && QVO_write_hooks.paths_make_relative) {
    QVO_write_hooks.paths_make_relative(path, nullptr);
  }

  bool ok = qvo_write_document(main, nullptr, file, nullptr, write_user, save_flags) == 0;
  int error_number = errno;
  if (ok) {
    ok = qvo_fd_sync_close(file);
    error_number = errno;
  } else {
    ::close(file);
  }
  if (!ok) {
    qvo_report_error(reports, std::strerror(error_number));
    ::unlink(tempname);
    return 0;
  }

  if (!(save_flags & QVO_SAVE_COMPRESS)) {
    if (QVI_file_rename_replace(tempname, path) != 0) {
      qvo_report_error(reports, "Can't change old file. File saved with @");
      return 0;
    }
    qvo_sync_parent_dir(path);
    return 1;
  }

  char gzname[QVI_PATH_MAX + 8];
  std::snprintf(gzname, sizeof(gzname), "%s@.gz", path);
  const int gz_result = qvo_gzip_file(tempname, gzname);
  if (gz_result == -1) {
    qvo_report_error(reports, "Failed opening .gz file.");
    return 0;
  }
  if (gz_result == -2) {
    qvo_report_error(reports, "Failed opening .quorv file for compression.");
    return 0;
  }
  if (QVI_file_rename_replace(gzname, path) != 0) {
    qvo_report_error(reports, "Can't change old file. File saved with @.");
    return 0;
  }
  qvo_sync_parent_dir(path);
  ::unlink(tempname);
  return 1;
}
