/* The folder menu and its ".Qfs" file. */
#include "fsmenu.h"
#include "file_thumbnails.h"

#include "IMB_thumbs.h"

#include "MEM_guardedalloc.h"
#include "file_browser_mem.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Created on first use by folder_menu_get and set back to null by folder_menu_free, so a later
// call starts a new, empty menu.
static FolderMenu *process_menu = nullptr;

FolderMenu *folder_menu_get()
{
  if (process_menu == nullptr) {
    process_menu = static_cast<FolderMenu *>(MEM_alloc_block_zeroed(sizeof(FolderMenu), "fsmenu"));
  }
  return process_menu;
}

// Entries without a path count towards the index too, here as in folder_menu_count and
// folder_menu_remove, so one index means the same entry in all of them.
static FolderMenuEntry *entry_at(FolderMenu *menu, FolderMenuCategory category, int index)
{
  if (index < 0) {
    return nullptr;
  }
  FolderMenuEntry *entry = menu->categories[category];
  for (; entry && index > 0; index--) {
    entry = entry->next;
  }
  return entry;
}

int folder_menu_count(FolderMenu *menu, FolderMenuCategory category)
{
  int n = 0;
  for (FolderMenuEntry *entry = menu->categories[category]; entry; entry = entry->next) {
    n++;
  }
  return n;
}

const char *folder_menu_path(FolderMenu *menu, FolderMenuCategory category, int index)
{
  FolderMenuEntry *entry = entry_at(menu, category, index);
  return entry ? entry->path : nullptr;
}

bool folder_menu_is_saved(FolderMenu *menu, FolderMenuCategory category, int index)
{
  FolderMenuEntry *entry = entry_at(menu, category, index);
  return entry && entry->save;
}

void folder_menu_insert(FolderMenu *menu, FolderMenuCategory category, const char *path,
                        bool sorted, bool save)
{
  // After the loop the new entry goes between prev and entry. Sorted, "/b/" stops at "/c/" and
  // lands after "/a/"; unsorted, it goes to the end. A saved folder is placed before the first
  // entry without a path.
  FolderMenuEntry *prev = nullptr;
  FolderMenuEntry *entry = menu->categories[category];
  for (; entry; prev = entry, entry = entry->next) {
    if (entry->path) {
      if (std::strcmp(entry->path, path) == 0) {
        // A folder already listed is left as it is, including its save flag.
        return;
      }
      if (sorted && std::strcmp(path, entry->path) < 0) {
        break;
      }
    } else if (save) {
      break;
    }
  }
  FolderMenuEntry *added =
      static_cast<FolderMenuEntry *>(MEM_alloc_block_zeroed(sizeof(FolderMenuEntry), "fsme"));
  added->path = QVI_str_dup(path);
  added->save = save ? 1 : 0;
  added->next = entry;
  if (prev) {
    prev->next = added;
  } else {
    menu->categories[category] = added;
  }
}

void folder_menu_remove(FolderMenu *menu, FolderMenuCategory category, int index)
{
  if (index < 0) {
    return;
  }
  FolderMenuEntry *prev = nullptr;
  FolderMenuEntry *entry = menu->categories[category];
  for (; entry && index > 0; index--) {
    prev = entry;
    entry = entry->next;
  }
  // Only saved entries with a path can be removed. The built-in folders are inserted with save
  // off, so they stay.
  if (entry == nullptr || entry->path == nullptr || !entry->save) {
    return;
  }
  if (prev) {
    prev->next = entry->next;
  } else {
    menu->categories[category] = entry->next;
  }
  mem_free_optional(entry->path);
  mem_free_optional(entry);
}

/* The folder of one XDG user-folder key ("XDG_DOCUMENTS_DIR") from user-dirs.dirs, read as a
 * file rather than through a program; empty when unset or not a folder. */
static std::string xdg_user_dir(const char *key)
{
  std::string config;
  // A relative XDG_CONFIG_HOME is ignored and ~/.config is used instead.
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    config = std::string(QVI_dir_home()) + "/.config";
  }
  FILE *file = std::fopen((config + "/user-dirs.dirs").c_str(), "r");
  if (file == nullptr) {
    return {};
  }
  std::string result;
  char line[512];
  const size_t key_len = std::strlen(key);
  while (std::fgets(line, sizeof(line), file)) {
    // The "=" right after the key keeps a longer key with the same beginning from matching. When a
    // key appears more than once, the last line wins.
    if (std::strncmp(line, key, key_len) != 0 || line[key_len] != '=') {
      continue;
    }
    std::string value = line + key_len + 1;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
      value.pop_back();
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // The value "$HOME/Documents" loses its quotes above, and here its first five characters give
    // way to the home folder.
    if (value.rfind("$HOME", 0) == 0) {
      value = std::string(QVI_dir_home()) + value.substr(5);
    }
    result = value;
  }
  std::fclose(file);
  /* An unset folder points at the home folder itself; it is no bookmark then. */
  std::string home = QVI_dir_home();
  // Trailing slashes are removed so that "$HOME/" also compares equal to the home folder. A lone
  // "/" is kept.
  while (result.size() > 1 && result.back() == '/') {
    result.pop_back();
  }
  if (result.empty() || result[0] != '/' || result == home || !QVI_path_is_dir(result.c_str())) {
    return {};
  }
  return result + "/";
}

static void insert_folder(FolderMenu *menu, FolderMenuCategory category, std::string path,
                          bool sorted)
{
  // The limit leaves room for the added slash and the terminator within QVI_PATH_MAX.
  if (path.empty() || path.size() >= QVI_PATH_MAX - 1) {
    return;
  }
  if (path.back() != '/') {
    path += '/';
  }
  folder_menu_insert(menu, category, path.c_str(), sorted, false);
}

void folder_menu_read(FolderMenu *menu, const char *file)
{
  // The built-in folders go in before the file is read, so a bookmark in the file that repeats one
  // is dropped as a duplicate and stays unsaved.
  insert_folder(menu, FS_CATEGORY_SYSTEM, "/", true);
  insert_folder(menu, FS_CATEGORY_SYSTEM, QVI_dir_home(), true);
  insert_folder(menu, FS_CATEGORY_BOOKMARKS, xdg_user_dir("XDG_DOCUMENTS_DIR"), true);
  insert_folder(menu, FS_CATEGORY_BOOKMARKS, xdg_user_dir("XDG_DESKTOP_DIR"), true);

  FILE *in = std::fopen(file, "r");
  if (in == nullptr) {
    return;
  }
  // Lines before the first heading count as bookmarks.
  FolderMenuCategory section = FS_CATEGORY_BOOKMARKS;
  char line[256];
  while (std::fgets(line, sizeof(line), in)) {
    if (std::strncmp(line, "[Bookmarks]", 11) == 0) {
      section = FS_CATEGORY_BOOKMARKS;
      continue;
    }
    if (std::strncmp(line, "[Recent]", 8) == 0) {
      section = FS_CATEGORY_RECENT;
      continue;
    }
    const size_t len = std::strlen(line);
    if (len > 0 && line[len - 1] == '\n') {
      line[len - 1] = '\0';
    }
    // Folders that no longer exist are skipped, so the next write leaves them out of the file.
    if (line[0] && QVI_path_exists(line)) {
      // Appending without sorting keeps the order of the file, which for recent folders is oldest
      // first.
      folder_menu_insert(menu, section, line, false, true);
    }
  }
  std::fclose(in);
}

/* The file keeps one folder a line: a folder whose name holds a line break would be read back
 * as other folders (or as a section heading), so it is kept for this session only. */
static bool fits_one_line(const char *path)
{
  return std::strpbrk(path, "\n\r") == nullptr;
}

bool folder_menu_write(FolderMenu *menu, const char *file)
{
  // The text goes to a temporary file beside the target and is renamed over it at the end, so a
  // failed write leaves the old file intact. The process id keeps two running programs from
  // sharing one temporary file.
  const std::string temp = std::string(file) + ".tmp" + std::to_string(getpid());
  FILE *out = std::fopen(temp.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "%s: cannot write bookmarks: %s\n", file, std::strerror(errno));
    return false;
  }
  std::fprintf(out, "[Bookmarks]\n");
  for (FolderMenuEntry *entry = menu->categories[FS_CATEGORY_BOOKMARKS]; entry;
       entry = entry->next) {
    if (entry->path && entry->save && fits_one_line(entry->path)) {
      std::fprintf(out, "%s\n", entry->path);
    }
  }
  std::fprintf(out, "[Recent]\n");
  /* New recent folders are appended, so the newest are the last ones of the list. */
  const int count = folder_menu_count(menu, FS_CATEGORY_RECENT);
  int index = 0;
  for (FolderMenuEntry *entry = menu->categories[FS_CATEGORY_RECENT]; entry;
       entry = entry->next, index++) {
    // Skips the oldest entries beyond the limit. With fewer entries than the limit the bound is
    // negative, so none is skipped for its age.
    if (index >= count - FS_RECENT_SAVED_MAX && entry->path && entry->save &&
        fits_one_line(entry->path)) {
      std::fprintf(out, "%s\n", entry->path);
    }
  }
  // The error state has to be read before fclose ends the stream. fclose is checked as well, since
  // the last buffered text may fail only then, and the rename runs only if both succeeded.
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written || std::rename(temp.c_str(), file) != 0) {
    std::fprintf(stderr, "%s: cannot write bookmarks: %s\n", file, std::strerror(errno));
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

void folder_menu_free(FolderMenu *menu)
{
  if (menu == nullptr) {
    return;
  }
  // The loop variable refers to the array slot itself, so each category head moves along and ends
  // as null.
  for (FolderMenuEntry *&first : menu->categories) {
    while (first) {
      FolderMenuEntry *next = first->next;
      mem_free_optional(first->path);
      mem_free_optional(first);
      first = next;
    }
  }
  // Without this, folder_menu_get would hand out the freed menu.
  if (menu == process_menu) {
    process_menu = nullptr;
  }
  mem_free_optional(menu);
}

bool folder_menu_file_path(char *out, int size)
{
  const int len = std::snprintf(out, size_t(size), "%s/.Qfs", QVI_dir_home());
  // snprintf returns the full length the path needs, so a value of size or more means the text was
  // cut and must not be used as a file name.
  return len > 0 && len < size;
}

void file_browser_startup()
{
  char file[QVI_PATH_MAX];
  if (folder_menu_file_path(file, sizeof(file))) {
    folder_menu_read(folder_menu_get(), file);
  }
  file_icons_load();
  IMB_thumb_dirs_create();
}

void file_browser_shutdown()
{
  // The menu is freed without being written, so changes have to be saved with folder_menu_write
  // before this. A menu that was never created is null, which is accepted.
  folder_menu_free(process_menu);
  file_icons_free();
}
