/* In-place editing in the file browser: the rename field of an entry and the name completion
 * of the folder and file-name fields. */
#include "file_intern.h"
#include "file_operators.h"
#include "file_ops.h"
#include "filelist.h"

#include "ED_screen.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_dirlist.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "UI_interface.h"

#include "space_editors_types.h"

#include <cstring>
#include <sys/stat.h>

namespace
{

/* Only one text field is edited at a time, so one buffer serves every browser. */
char rename_text[FILE_RENAME_MAX];

BrowseEntry *entry_being_renamed(FileList *list)
{
  for (int i = 0; list && i < list->visible_count; i++) {
    BrowseEntry *entry = filelist_entry_at(list, i);
    if (entry->flags & FILE_ENTRY_EDITING) {
      return entry;
    }
  }
  return nullptr;
}

/* Appends '/' when it fits in size bytes. */
void add_separator(char *text, int size)
{
  const size_t len = std::strlen(text);
  if (len > 0 && text[len - 1] != '/' && len + 2 <= size_t(size)) {
    text[len] = '/';
    text[len + 1] = '\0';
  }
}

} // namespace

char *file_rename_buffer()
{
  return rename_text;
}

void file_rename_done(bContext *C, void *, char *)
{
  SpaceFile *space = CTX_get_file_space(C);
  if (!space || !space->params) {
    return;
  }
  BrowseEntry *entry = entry_being_renamed(space->files);
  if (!entry) {
    return;
  }
  entry->flags &= ~FILE_ENTRY_EDITING;
  /* The file renamed is the entry's own: the text the field showed before editing is the same
   * name unless the list changed under the field. */
  char dir[QVI_PATH_MAX];
  QVI_str_copy_bounded(dir, space->params->dir, sizeof(dir));
  if (QVI_path_make_absolute(dir, QKE_globals.document_path) >= 0 &&
      QVI_path_add_separator(dir) >= 0 &&
      file_rename_in_folder(dir, entry->name, rename_text) == FILE_RENAME_DONE) {
    ED_file_browser_clear(C, space);
  }
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
}

void file_complete_folder(bContext *C, char *text, int size)
{
  SpaceFile *space = CTX_get_file_space(C);
  if (!text[0] || !space || !space->files || !space->params) {
    return;
  }
  char folder[QVI_PATH_MAX];
  QVI_str_copy_bounded(folder, text, sizeof(folder));
  char *slash = std::strrchr(folder, '/');
  if (!slash) {
    return;
  }
  slash[1] = '\0';
  if (!QVI_path_is_dir(folder)) {
    return;
  }
  QVIDirEntry *entries = nullptr;
  const int count = QVI_dir_list(folder, &entries);
  AutoComplete *complete = uiAutocompleteBegin(text, size);
  for (int i = 0; i < count; i++) {
    const QVIDirEntry &found = entries[i];
    if (std::strcmp(found.name, ".") == 0 || std::strcmp(found.name, "..") == 0) {
      continue;
    }
    if (S_ISDIR(found.type) && std::strlen(found.path) < QVI_PATH_MAX) {
      uiAutocompleteName(complete, found.path);
    }
  }
  QVI_dir_list_free(entries, count);
  uiAutocompleteEnd(complete, text);
  if (QVI_path_exists(text)) {
    add_separator(text, size);
  }
  else {
    QVI_str_copy_bounded(space->params->dir, text, sizeof(space->params->dir));
  }
}

void file_complete_file(bContext *C, char *text, int size)
{
  SpaceFile *space = CTX_get_file_space(C);
  if (!text[0] || !space || !space->files) {
    return;
  }
  AutoComplete *complete = uiAutocompleteBegin(text, size);
  for (int i = 0; i < space->files->visible_count; i++) {
    const BrowseEntry *entry = filelist_entry_at(space->files, i);
    if (S_ISREG(entry->type) && entry->name) {
      uiAutocompleteName(complete, entry->name);
    }
  }
  uiAutocompleteEnd(complete, text);
}
