/* Names for new folders and numbered files, and the save-over popup. */
#include "file_ops.h"
#include "filelist.h"

#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_wildcard.h"
#include "QKE_context.h"
#include "UI_popup.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

// Probes the disk with one candidate after another. If "New Folder" and "New Folder(1)" exist, the
// second turn writes "New Folder(2)" and the third finds it free. On false, name still holds the
// last candidate tried, so callers must go by the result.
bool file_new_folder_name(const char *dir, char *name)
{
  std::snprintf(name, FILE_NEW_FOLDER_NAME_MAX, "New Folder");
  for (int i = 1;; i++) {
    char path[QVI_PATH_MAX];
    if (!QVI_path_join_dir_file(path, dir, name)) {
      return false;
    }
    if (!QVI_path_exists(path)) {
      return true;
    }
    // Tested at the top of the next turn, not here.
    const int len = std::snprintf(name, FILE_NEW_FOLDER_NAME_MAX, "New Folder(%d)", i);
    if (len >= FILE_NEW_FOLDER_NAME_MAX - 1) {
      return false;
    }
  }
}

// Works on a copy, so a failure at either check leaves the caller's name as it was.
bool file_name_number_add(char *name, int increment)
{
  char work[QVI_PATH_MAX];
  std::snprintf(work, sizeof(work), "%s", name);
  // 79 characters plus the terminator just fill the 80 bytes. This check is what lets the strcpy
  // below go without a bound.
  if (!QVI_path_next_number(work, increment) || std::strlen(work) >= FILE_NEW_FOLDER_NAME_MAX) {
    return false;
  }
  std::strcpy(name, work);
  return true;
}

// Only the exact names "." and ".." are refused, so "..." or "a..b" pass. Null counts as a bad
// name.
bool file_name_stays_in_folder(const char *name)
{
  return name && name[0] && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

FileRenameResult file_rename_in_folder(const char *dir, const char *old_name,
                                       const char *new_name)
{
  // Comes before the name checks, so an unchanged name touches no disk and prints nothing.
  if (std::strcmp(old_name, new_name) == 0) {
    return FILE_RENAME_UNCHANGED;
  }
  char from[QVI_PATH_MAX], to[QVI_PATH_MAX];
  if (!file_name_stays_in_folder(old_name) || !file_name_stays_in_folder(new_name)) {
    std::fprintf(stderr, "%s: not renamed to \"%s\", both names must stay inside the folder\n",
                 dir, new_name);
    return FILE_RENAME_REFUSED;
  }
  if (!QVI_path_join_dir_file(from, dir, old_name) || !QVI_path_join_dir_file(to, dir, new_name)) {
    std::fprintf(stderr, "%s%s: not renamed, path too long\n", dir, new_name);
    return FILE_RENAME_REFUSED;
  }
  /* No-replace in one step, so a file appearing meanwhile is not overwritten either. */
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) {
    std::fprintf(stderr, "%s: not renamed to %s: %s\n", from, new_name, std::strerror(errno));
    return FILE_RENAME_REFUSED;
  }
  return FILE_RENAME_DONE;
}

bool file_select_matching(FileList *list, char *name)
{
  // Plain names leave here untouched, and the caller can go on using them as file names.
  if (!list || !std::strpbrk(name, "*?[")) {
    return false;
  }
  bool matched = false;
  for (int i = 0; i < list->visible_count; i++) {
    BrowseEntry *entry = filelist_entry_at(list, i);
    if (entry && entry->name && QVI_wildcard_match(name, entry->name, 0) == 0) {
      // The bit is added, so entries selected earlier stay selected.
      entry->flags |= FILE_ENTRY_SELECTED;
      matched = true;
    }
  }
  if (matched) {
    name[0] = '\0';
  }
  return matched;
}

void file_overwrite_confirm(bContext *C, wmOperator *op, const char *path)
{
  if (CTX_get_window(C) == nullptr) {
    /* Nobody to ask (background runs): save as before this question existed rather than drop
     * the save. */
    if (!(WM_operator_run(C, op) & OPERATOR_HANDLED)) {
      WM_operator_release(op);
    }
    return;
  }
  uiPupMenuConfirmOperator(C, op, "Save Over", path);
}
