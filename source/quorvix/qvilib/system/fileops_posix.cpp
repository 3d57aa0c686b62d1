#include "QVI_fileops.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"
#include "QVI_linklist.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>

int QVI_path_exists(const char *path)
{
  struct stat st;
  return stat(path, &st) == 0;
}

int QVI_path_file_mode(const char *path)
{
  size_t len = std::strlen(path);
  if (len <= 1 || path[len - 1] != '/') {
    struct stat st;
    return stat(path, &st) == 0 ? int(st.st_mode) : 0;
  }
  /* A file named with a trailing '/' does not stat on POSIX, so drop it. */
  char trimmed[PATH_MAX];
  if (len >= sizeof(trimmed)) {
    return 0;
  }
  std::memcpy(trimmed, path, len + 1);
  while (len > 1 && trimmed[len - 1] == '/') {
    trimmed[--len] = '\0';
  }
  struct stat st;
  return stat(trimmed, &st) == 0 ? int(st.st_mode) : 0;
}

int QVI_path_is_dir(const char *path)
{
  return S_ISDIR(QVI_path_file_mode(path)) ? 1 : 0;
}

int64_t QVI_file_size_fd(int fd)
{
  if (fd < 0) {
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    return -1;
  }
  return int64_t(st.st_size);
}

int64_t QVI_file_size(const char *path)
{
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  const int64_t size = QVI_file_size_fd(fd);
  close(fd);
  return size;
}

int QVI_file_is_older(const char *a, const char *b)
{
  struct stat st_a, st_b;
  if (stat(a, &st_a) != 0 || stat(b, &st_b) != 0) {
    return 0;
  }
  if (st_a.st_mtim.tv_sec != st_b.st_mtim.tv_sec) {
    return st_a.st_mtim.tv_sec < st_b.st_mtim.tv_sec;
  }
  return st_a.st_mtim.tv_nsec < st_b.st_mtim.tv_nsec;
}

static int qvi_delete_entry(const char *path, const struct stat *, int, struct FTW *)
{
  if (remove(path) != 0) {
    QVI_report_error_path("Unable to delete file", path, errno);
    return 1;
  }
  return 0;
}

int QVI_file_delete(const char *path, int dir, int recursive)
{
  if (recursive) {
    /* Depth first so folders are empty when their turn comes; FTW_PHYS removes links instead of
     * following them and FTW_MOUNT keeps the walk on the file system it started on. */
    const int result = nftw(path, qvi_delete_entry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    if (result == -1) {
      QVI_report_error_path("Unable to delete file", path, errno);
    }
    return result == 0 ? 0 : 1;
  }
  if (dir) {
    if (rmdir(path) != 0) {
      QVI_error_print(path, errno, "Unable to remove directory");
      return 1;
    }
    return 0;
  }
  if (unlink(path) != 0) {
    QVI_report_error_path("Unable to delete file", path, errno);
    return 1;
  }
  return 0;
}

static bool qvi_write_all(int fd, const char *data, size_t len)
{
  while (len > 0) {
    const ssize_t written = write(fd, data, len);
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
    len -= size_t(written);
  }
  return true;
}

/* Copies the content of one open file into another; false on any read or write error. */
static bool qvi_copy_content(int from, int to)
{
  char buffer[65536];
  while (true) {
    const ssize_t got = read(from, buffer, sizeof(buffer));
    if (got == 0) {
      return true;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (!qvi_write_all(to, buffer, size_t(got))) {
      return false;
    }
  }
}

static bool qvi_copy_file(const char *source, const char *target)
{
  const int from = open(source, O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    return false;
  }
  struct stat from_st = {};
  if (fstat(from, &from_st) != 0 || !S_ISREG(from_st.st_mode)) {
    const int reason = errno;
    close(from);
    /* fstat succeeded on something that is not a file, such as a folder. */
    errno = S_ISDIR(from_st.st_mode) ? EISDIR : reason;
    return false;
  }
  /* Opened without O_TRUNC so that copying a file onto itself can be refused before anything of
   * it is lost. */
  const int to = open(target, O_WRONLY | O_CREAT | O_CLOEXEC, from_st.st_mode & 0777);
  if (to < 0) {
    close(from);
    return false;
  }
  struct stat to_st;
  bool ok = fstat(to, &to_st) == 0;
  if (ok && to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino) {
    errno = EINVAL; /* a file copied onto itself */
    ok = false;
  }
  ok = ok && ftruncate(to, 0) == 0 && qvi_copy_content(from, to);
  int reason = ok ? 0 : errno;
  close(from);
  if (close(to) != 0 && ok) {
    reason = errno;
    ok = false;
  }
  errno = reason;
  return ok;
}

int QVI_file_copy(const char *source, const char *target)
{
  char full_target[QVI_PATH_MAX];
  const size_t target_len = std::strlen(target);
  bool ok;
  if (target_len != 0 && target[target_len - 1] == '/') {
    const char *sep = QVI_path_last_separator(source);
    ok = QVI_path_join_dir_file(full_target, target, sep ? sep + 1 : source) &&
         qvi_copy_file(source, full_target);
  } else {
    ok = qvi_copy_file(source, target);
  }
  if (!ok) {
    const int reason = errno;
    QVI_report_error("Unable to copy file!");
    QVI_error_print(nullptr, reason, " Copy from '%s' to '%s' failed\n", source, target);
    return 1;
  }
  return 0;
}

int QVI_file_rename_replace(const char *source, const char *target)
{
  /* rename(2) replaces the target atomically, so a failure never leaves both names gone; a
   * missing source fails there too, so nothing reports a rename that did not happen. */
  return rename(source, target) == 0 ? 0 : -1;
}

int QVI_file_replace_target(const char *path, char *target, size_t target_size)
{
  struct stat st;
  const char *resolved = nullptr;
  char *link_target = nullptr;
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    /* A dangling link resolves to nothing: the rename then replaces the link. */
    link_target = realpath(path, nullptr);
    resolved = link_target;
  }
  const char *name = resolved ? resolved : path;
  const size_t length = strlen(name);
  if (length >= target_size) {
    free(link_target);
    errno = ENAMETOOLONG;
    return -1;
  }
  memcpy(target, name, length + 1);
  free(link_target);
  return (stat(target, &st) == 0 && !S_ISREG(st.st_mode)) ? 1 : 0;
}

int QVI_file_touch(const char *path)
{
  const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return 0;
  }
  const bool ok = futimens(fd, nullptr) == 0;
  close(fd);
  return ok ? 1 : 0;
}

int QVI_file_is_writable(const char *path)
{
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return 1;
  }
  if (errno != ENOENT) {
    return 0;
  }
  /* O_EXCL: never delete a file that someone else created meanwhile. */
  fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return 0;
  }
  close(fd);
  if (unlink(path) != 0) {
    QVI_report_error_path("Unable to delete file", path, errno);
  }
  return 1;
}

/* Syncs and closes; false (errno set) when either fails. The descriptor is closed either way. */
static bool qvi_sync_close(int fd)
{
  const bool synced = fsync(fd) == 0;
  const int sync_errno = errno;
  const bool closed = close(fd) == 0;
  if (!synced) {
    errno = sync_errno;
  }
  return synced && closed;
}

/* Each gzip member holds this much of the source: libdeflate compresses whole buffers, so the
 * members bound the memory a save of a large document needs. gzread and every gzip reader take
 * the concatenated members as one stream. */
constexpr size_t QVI_GZIP_MEMBER = size_t(32) << 20;

/* Fills buffer from in up to size bytes, stopping early only at the end of the file; the count
 * read, or -1 (errno set). */
static ssize_t qvi_read_full(int in, unsigned char *buffer, size_t size)
{
  size_t filled = 0;
  while (filled < size) {
    const ssize_t got = read(in, buffer + filled, size - filled);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    if (got == 0) {
      break;
    }
    filled += size_t(got);
  }
  return ssize_t(filled);
}

int QVI_file_gzip_fds_members(int in, const char *source, int out, const char *target,
                              size_t member_bytes)
{
  /* zlib's default level, which the files written before this compressor used. */
  libdeflate_compressor *compressor = libdeflate_alloc_compressor(6);
  const size_t out_size = compressor ? libdeflate_gzip_compress_bound(compressor, member_bytes) : 0;
  unsigned char *in_buffer =
      static_cast<unsigned char *>(MEM_alloc_block(member_bytes, "gzip read buffer"));
  unsigned char *out_buffer =
      out_size ? static_cast<unsigned char *>(MEM_alloc_block(out_size, "gzip write buffer")) :
                 nullptr;
  const bool ready = compressor && in_buffer && out_buffer;
  int result = ready ? 0 : -1;
  const char *write_error = ready ? nullptr : "out of memory";

  /* An empty source still gets one (empty) member: a gzip file is never zero bytes. */
  bool first = true;
  while (result == 0) {
    const ssize_t got = qvi_read_full(in, in_buffer, member_bytes);
    if (got < 0) {
      std::fprintf(stderr, "Error reading file %s: %s.\n", source, std::strerror(errno));
      result = -2;
      break;
    }
    if (got == 0 && !first) {
      break;
    }
    first = false;
    const size_t produced =
        libdeflate_gzip_compress(compressor, in_buffer, size_t(got), out_buffer, out_size);
    if (produced == 0) {
      write_error = "deflate failed";
      result = -1;
      break;
    }
    if (!qvi_write_all(out, reinterpret_cast<const char *>(out_buffer), produced)) {
      write_error = std::strerror(errno);
      result = -1;
      break;
    }
    if (size_t(got) < member_bytes) {
      break;
    }
  }
  if (compressor) {
    libdeflate_free_compressor(compressor);
  }
  if (in_buffer) {
    MEM_free_block(in_buffer);
  }
  if (out_buffer) {
    MEM_free_block(out_buffer);
  }
  close(in);

  /* Success means the compressed copy is on disk, not in the page cache. */
  if (!qvi_sync_close(out) && result == 0) {
    write_error = std::strerror(errno);
    result = -1;
  }
  if (result == -1) {
    std::fprintf(stderr, "Error writing gz file %s: %s.\n", target, write_error);
  }
  return result;
}

int QVI_file_gzip_fds(int in, const char *source, int out, const char *target)
{
  return QVI_file_gzip_fds_members(in, source, out, target, QVI_GZIP_MEMBER);
}

int QVI_file_gzip(const char *source, const char *target)
{
  int out;
  do {
    out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (out < 0 && errno == EINTR);
  if (out < 0) {
    std::fprintf(stderr, "Error writing gz file %s: %s.\n", target, std::strerror(errno));
    return -1;
  }
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::fprintf(stderr, "Error reading file %s: %s.\n", source, std::strerror(errno));
    close(out);
    unlink(target);
    return -2;
  }
  const int result = QVI_file_gzip_fds(in, source, out, target);
  /* A cut-off stream must not pass for a compressed copy. */
  if (result != 0) {
    unlink(target);
  }
  return result;
}

static void qvi_free_line(void *line)
{
  MEM_free_block(line);
}

/* Reading lines: the whole file goes into one guarded buffer, which is split at every '\n' and
 * at its end; the chain is built by prepending and reversed once. */
LinkNode *QVI_file_read_lines(const char *path)
{
  FILE *file = std::fopen(path, "r");
  if (file == nullptr) {
    return nullptr;
  }
  off_t size = -1;
  if (fseeko(file, 0, SEEK_END) == 0) {
    size = ftello(file);
  }
  if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return nullptr;
  }
  char *buffer = static_cast<char *>(MEM_alloc_block(size_t(size) + 1, "file_as_lines"));
  if (buffer == nullptr) {
    std::fclose(file);
    return nullptr;
  }
  const size_t got = std::fread(buffer, 1, size_t(size), file);
  const bool read_failed = std::ferror(file) != 0;
  std::fclose(file);
  if (read_failed) {
    MEM_free_block(buffer);
    return nullptr;
  }

  LinkNode *lines = nullptr;
  size_t start = 0;
  for (size_t i = 0; i <= got; i++) {
    if (i != got && buffer[i] != '\n') {
      continue;
    }
    char *line = QVI_str_dup_n(buffer + start, i - start);
    if (line == nullptr || QVI_linknode_prepend(&lines, line) == nullptr) {
      if (line != nullptr) {
        MEM_free_block(line);
      }
      QVI_linknode_free_all(lines, qvi_free_line);
      MEM_free_block(buffer);
      return nullptr;
    }
    start = i + 1;
  }
  MEM_free_block(buffer);
  QVI_linknode_reverse(&lines);
  return lines;
}

void QVI_file_free_lines(LinkNode *lines)
{
  QVI_linknode_free_all(lines, qvi_free_line);
}

/* Creates path (without trailing separators) after its parents; path is cut and restored in
 * place while the parents are made. */
static bool qvi_dir_create(char *path)
{
  if (QVI_path_exists(path)) {
    if (QVI_path_is_dir(path)) {
      return true;
    }
    /* A file stands where a folder must go. */
    QVI_report_error_path("Unable to create directory\n", path, ENOTDIR);
    return false;
  }
  char *sep = std::strrchr(path, '/');
  if (sep != nullptr && sep != path) {
    *sep = '\0';
    const bool parent_ok = qvi_dir_create(path);
    *sep = '/';
    if (!parent_ok) {
      return false;
    }
  }
  if (path[0] == '\0') {
    return true;
  }
  if (mkdir(path, 0777) != 0 && !(errno == EEXIST && QVI_path_is_dir(path))) {
    QVI_report_error_path("Unable to create directory\n", path, errno);
    return false;
  }
  return true;
}

bool QVI_dir_create_recursive(const char *path)
{
  char work[QVI_PATH_MAX];
  const size_t len = std::strlen(path);
  if (len >= sizeof(work)) {
    QVI_report_error_path("Unable to create directory\n", path, ENAMETOOLONG);
    return false;
  }
  std::memcpy(work, path, len + 1);
  QVI_path_remove_separators(work);
  if (work[0] == '\0') {
    /* Only separators: the root, which always exists. */
    return path[0] != '\0';
  }
  return qvi_dir_create(work);
}

bool QVI_path_ensure_parent_dir(const char *file_path)
{
  char dir[QVI_PATH_MAX];
  const size_t len = std::strlen(file_path);
  if (len >= sizeof(dir)) {
    return false;
  }
  std::memcpy(dir, file_path, len + 1);
  char *sep = std::strrchr(dir, '/');
  if (sep == nullptr) {
    return true;
  }
  sep[1] = '\0';
  if (QVI_path_is_dir(dir)) {
    return true;
  }
  return QVI_dir_create_recursive(dir);
}
