#include "QVI_dirlist.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"
#include "QVI_string.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <dirent.h>

/* Folders, then regular files, then the other types. */
static int qvi_type_rank(unsigned int mode)
{
  if (S_ISDIR(mode)) {
    return 0;
  }
  if (S_ISREG(mode)) {
    return 1;
  }
  return 2;
}

static int qvi_compare_entries(const void *a_ptr, const void *b_ptr)
{
  const QVIDirEntry *a = static_cast<const QVIDirEntry *>(a_ptr);
  const QVIDirEntry *b = static_cast<const QVIDirEntry *>(b_ptr);
  const int rank_a = qvi_type_rank(a->type), rank_b = qvi_type_rank(b->type);
  if (rank_a != rank_b) {
    return rank_a < rank_b ? -1 : 1;
  }
  const unsigned int fmt_a = a->type & S_IFMT, fmt_b = b->type & S_IFMT;
  if (fmt_a != fmt_b) {
    return fmt_a < fmt_b ? -1 : 1;
  }
  for (const char *first : {".", ".."}) {
    const bool is_a = std::strcmp(a->name, first) == 0;
    const bool is_b = std::strcmp(b->name, first) == 0;
    if (is_a || is_b) {
      return int(is_b) - int(is_a);
    }
  }
  return QVI_str_compare_natural(a->name, b->name);
}

/* folder + name, with a separator between them when the folder has none at its end. */
static char *qvi_join_path(const char *folder, const char *name)
{
  const size_t folder_len = std::strlen(folder);
  if (folder_len != 0 && folder[folder_len - 1] == '/') {
    return QVI_str_dup_cat(folder, name);
  }
  const size_t name_len = std::strlen(name);
  char *path = static_cast<char *>(MEM_alloc_block(folder_len + 1 + name_len + 1, "strdupcat"));
  if (path == nullptr) {
    return nullptr;
  }
  std::memcpy(path, folder, folder_len);
  path[folder_len] = '/';
  std::memcpy(path + folder_len + 1, name, name_len + 1);
  return path;
}

/* Size texts: 2^30 and 2^20 for GB and MB, whole kilobytes of 1024 bytes. The grouped size puts
 * a space between each three digits up to 100 million bytes. */
static bool qvi_fill_texts(QVIDirEntry *entry)
{
  const long long size = static_cast<long long>(entry->status.st_size);
  if (size > 1073741824LL) {
    std::snprintf(entry->size_text, sizeof(entry->size_text), "%.2f GB",
                  double(size) / 1073741824.0);
  } else if (size > 1048576LL) {
    std::snprintf(entry->size_text, sizeof(entry->size_text), "%.1f MB", double(size) / 1048576.0);
  } else if (size > 1024) {
    std::snprintf(entry->size_text, sizeof(entry->size_text), "%d KB", int(size / 1024));
  } else {
    std::snprintf(entry->size_text, sizeof(entry->size_text), "%d B", int(size));
  }

  char grouped[32];
  if (size < 1000) {
    std::snprintf(grouped, sizeof(grouped), "%10lld", size);
  } else if (size < 1000000) {
    std::snprintf(grouped, sizeof(grouped), "%6lld %03lld", size / 1000, size % 1000);
  } else if (size < 100000000) {
    std::snprintf(grouped, sizeof(grouped), "%2lld %03lld %03lld", size / 1000000,
                  (size / 1000) % 1000, size % 1000);
  } else {
    std::snprintf(grouped, sizeof(grouped), "%10lld", size);
  }

  std::strcpy(entry->mode1, "---");
  std::strcpy(entry->mode2, "---");
  std::strcpy(entry->mode3, "---");
  std::strcpy(entry->owner, "user");
  const time_t mtime = entry->status.st_mtime;
  struct tm local;
  if (localtime_r(&mtime, &local) != nullptr) {
    std::strftime(entry->time, sizeof(entry->time), "%H:%M", &local);
    std::strftime(entry->date, sizeof(entry->date), "%d-%b-%y", &local);
  }

  const char *format = "%s %s %s %7s %s %s %10s %s";
  const int len = std::snprintf(nullptr, 0, format, entry->mode1, entry->mode2, entry->mode3,
                                entry->owner, entry->date, entry->time, grouped, entry->name);
  if (len < 0) {
    return false;
  }
  entry->line = static_cast<char *>(MEM_alloc_block(size_t(len) + 1, "filestring"));
  if (entry->line == nullptr) {
    return false;
  }
  std::snprintf(entry->line, size_t(len) + 1, format, entry->mode1, entry->mode2, entry->mode3,
                entry->owner, entry->date, entry->time, grouped, entry->name);
  return true;
}

void QVI_dir_list_free(QVIDirEntry *entries, int count)
{
  if (entries == nullptr) {
    return;
  }
  for (int i = 0; i < count; i++) {
    /* A listing that ran out of memory leaves some of these null. */
    for (char *text : {entries[i].line, entries[i].name, entries[i].path}) {
      if (text != nullptr) {
        MEM_free_block(text);
      }
    }
  }
  std::free(entries);
}

/* Listing:
 * 1. read every name the system reports into a growing zeroed array, with its full path and
 *    status (read through the full path, so the working folder is never changed);
 * 2. sort: folders, files, other types by type; "." and ".." first; natural order of names;
 * 3. fill the display texts.
 * Running out of memory frees everything and lists nothing. */
int QVI_dir_list(const char *folder, QVIDirEntry **r_entries)
{
  *r_entries = nullptr;
  DIR *dir = opendir(folder);
  if (dir == nullptr) {
    QVI_error_print(nullptr, errno, "%s", folder);
    return 0;
  }

  QVIDirEntry *entries = static_cast<QVIDirEntry *>(std::calloc(1, sizeof(QVIDirEntry)));
  int capacity = 1;
  int count = 0;
  bool ok = entries != nullptr;
  while (ok) {
    errno = 0;
    const struct dirent *found = readdir(dir);
    if (found == nullptr) {
      if (errno != 0) {
        QVI_error_print(folder, errno, "Directory listing stopped early");
      }
      break;
    }
    if (count == capacity) {
      const int new_capacity = capacity * 2;
      void *grown = std::realloc(entries, size_t(new_capacity) * sizeof(QVIDirEntry));
      if (grown == nullptr) {
        ok = false;
        break;
      }
      entries = static_cast<QVIDirEntry *>(grown);
      std::memset(entries + capacity, 0, size_t(new_capacity - capacity) * sizeof(QVIDirEntry));
      capacity = new_capacity;
    }
    QVIDirEntry *entry = &entries[count++];
    entry->name = QVI_str_dup(found->d_name);
    entry->path = entry->name ? qvi_join_path(folder, found->d_name) : nullptr;
    if (entry->path == nullptr) {
      ok = false;
      break;
    }
    /* A dangling link still lists, as the link itself. */
    if (stat(entry->path, &entry->status) != 0 && lstat(entry->path, &entry->status) != 0) {
      std::memset(&entry->status, 0, sizeof(entry->status));
    }
    entry->type = entry->status.st_mode;
  }
  closedir(dir);

  if (ok && count == 0) {
    std::printf("%s empty directory\n", folder);
  }
  if (ok) {
    std::qsort(entries, size_t(count), sizeof(QVIDirEntry), qvi_compare_entries);
    for (int i = 0; i < count && ok; i++) {
      ok = qvi_fill_texts(&entries[i]);
    }
  }
  if (!ok) {
    QVI_error_print(folder, ENOMEM, "Couldn't get memory for dir\n");
    QVI_dir_list_free(entries, count);
    return 0;
  }
  *r_entries = entries;
  return count;
}
