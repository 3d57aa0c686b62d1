/* The recovery document, written where no other user can plant or read it.
 *
 * The shared temporary folder is open to every user, so a fixed name in it could be a link
 * another user placed there (and the write would go wherever it points) or a file they can read.
 * Instead:
 *   1. the folder is "<temporary folder>/quorvix-<uid>/": created with mode 0700, and used only
 *      when it is a real folder (not a link) owned by this user; group and other permissions are
 *      taken away;
 *   2. the document is written to a new file of mode 0600 under a temporary name, created
 *      exclusively and without following links, and flushed to disk;
 *   3. only a complete file is renamed to "quit.quorv", which replaces the old one atomically
 *      (a link of that name is replaced, never followed), and the folder is synced. */

#include "QKE_undo.h"

#include "QKE_global.h"

#include "QVI_path.h"
#include "QVI_sysdirs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/* Opens folder (with its trailing separator) as a folder owned by this user, never through a
 * link; -1 (printed) otherwise. */
static int qke_recovery_open_folder(const char *folder)
{
  /* A trailing separator would make the system follow a link of that name. */
  char path[QVI_PATH_MAX];
  std::snprintf(path, sizeof(path), "%s", folder);
  QVI_path_remove_separators(path);
  const int dirfd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirfd < 0) {
    std::printf("Recovery folder %s cannot be used: %s\n", path, std::strerror(errno));
    return -1;
  }
  struct stat st;
  if (fstat(dirfd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    std::printf("Recovery folder %s is not a folder of user %u\n", path, unsigned(geteuid()));
    close(dirfd);
    return -1;
  }
  if ((st.st_mode & 077) != 0 && fchmod(dirfd, 0700) != 0) {
    std::printf("Recovery folder %s is open to other users and cannot be closed: %s\n", path,
                std::strerror(errno));
    close(dirfd);
    return -1;
  }
  return dirfd;
}

bool QKE_undo_recovery_folder(char *out)
{
  char temp[QVI_PATH_MAX];
  QVI_dir_temp(temp, 1);
  char folder[QVI_PATH_MAX];
  const int len = std::snprintf(folder, sizeof(folder), "%squorvix-%u", temp, unsigned(geteuid()));
  out[0] = '\0';
  /* Room for the separator added below. */
  if (len < 0 || size_t(len) + 1 >= sizeof(folder)) {
    std::printf("Recovery folder in %s: path too long\n", temp);
    return false;
  }
  if (mkdir(folder, 0700) != 0 && errno != EEXIST) {
    std::printf("Recovery folder %s cannot be created: %s\n", folder, std::strerror(errno));
    return false;
  }
  const int dirfd = qke_recovery_open_folder(folder);
  if (dirfd < 0) {
    return false;
  }
  close(dirfd);
  std::memcpy(out, folder, size_t(len));
  out[len] = QVI_PATH_SEP;
  out[len + 1] = '\0';
  return true;
}

/* Writes every chunk of memfile to fd; false at the first short write. */
static bool qke_recovery_write_chunks(int fd, const MemFile *memfile)
{
  for (const MemFileChunk *chunk = static_cast<const MemFileChunk *>(memfile->chunks.first); chunk;
       chunk = chunk->next) {
    const char *bytes = chunk->buffer;
    size_t left = chunk->size > 0 ? size_t(chunk->size) : 0;
    while (left > 0) {
      const ssize_t done = write(fd, bytes, left);
      if (done < 0 && errno == EINTR) {
        continue;
      }
      if (done <= 0) {
        return false;
      }
      bytes += done;
      left -= size_t(done);
    }
  }
  return true;
}

int QKE_undo_save_quit(void)
{
  if (!(QKE_userdef.uiflag & USER_GLOBALUNDO)) {
    return 0;
  }
  const UndoElem *current = QKE_undo_current();
  if (!current) {
    std::printf("No undo buffer to save recovery file\n");
    return 0;
  }
  const ListBase *stack = QKE_undo_stack();
  if (stack->first == stack->last) {
    return 0;
  }

  char folder[QVI_PATH_MAX];
  if (!QKE_undo_recovery_folder(folder)) {
    return 0;
  }
  const int dirfd = qke_recovery_open_folder(folder);
  if (dirfd < 0) {
    return 0;
  }
  char temp_name[64];
  std::snprintf(temp_name, sizeof(temp_name), "%s.%ld.tmp", QKE_UNDO_QUIT_FILE, long(getpid()));
  /* A file left by a crashed run of the same process id is ours and stale. */
  unlinkat(dirfd, temp_name, 0);
  const int fd =
      openat(dirfd, temp_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::printf("Unable to save session recovery to %s%s: %s\n", folder, QKE_UNDO_QUIT_FILE,
                std::strerror(errno));
    close(dirfd);
    return 0;
  }
  const bool written = qke_recovery_write_chunks(fd, &current->memfile);
  const int saved_errno = errno;
  const bool flushed = written && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !flushed || !closed) {
    std::printf("Unable to save session recovery to %s%s: %s\n", folder, QKE_UNDO_QUIT_FILE,
                std::strerror(written ? errno : saved_errno));
    unlinkat(dirfd, temp_name, 0);
    close(dirfd);
    return 0;
  }
  if (renameat(dirfd, temp_name, dirfd, QKE_UNDO_QUIT_FILE) != 0) {
    std::printf("Unable to save session recovery to %s%s: %s\n", folder, QKE_UNDO_QUIT_FILE,
                std::strerror(errno));
    unlinkat(dirfd, temp_name, 0);
    close(dirfd);
    return 0;
  }
  /* The new entry survives a crash only once the folder is on disk too. */
  if (fsync(dirfd) != 0) {
    std::printf("Unable to sync the folder of session recovery %s%s: %s\n", folder,
                QKE_UNDO_QUIT_FILE, std::strerror(errno));
  }
  close(dirfd);
  std::printf("Saved session recovery to %s%s\n", folder, QKE_UNDO_QUIT_FILE);
  return 1;
}
