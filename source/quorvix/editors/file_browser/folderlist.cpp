/* The folder history of the file browser. */
#include "folderlist.h"

#include "MEM_guardedalloc.h"
#include "file_browser_mem.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "listbase_types.h"
#include "space_editors_types.h"

#include <algorithm>
#include <cstring>

ListBase *folderlist_create()
{
  return static_cast<ListBase *>(MEM_alloc_block_zeroed(sizeof(ListBase), "folderlist"));
}

// The name gets its own block, cut to QVI_DIR_MAX - 1 characters so that folderlist_pop can copy
// it whole into a caller's buffer of QVI_DIR_MAX.
static FolderList *entry_new(const char *folder)
{
  FolderList *entry =
      static_cast<FolderList *>(MEM_alloc_block_zeroed(sizeof(FolderList), "FolderList"));
  const size_t len = std::min(std::strlen(folder), size_t(QVI_DIR_MAX - 1));
  entry->foldername = static_cast<char *>(MEM_alloc_block(len + 1, "foldername"));
  std::memcpy(entry->foldername, folder, len);
  entry->foldername[len] = '\0';
  return entry;
}

void folderlist_push(ListBase *list, const char *folder)
{
  const FolderList *last = static_cast<const FolderList *>(list->last);
  // The comparison stops at the stored length, so a folder that was cut on storing still matches
  // itself. Only the last entry is checked: A, B, A stays three entries.
  if (last && std::strncmp(last->foldername, folder, QVI_DIR_MAX - 1) == 0) {
    return;
  }
  QVI_list_push_back(list, entry_new(folder));
}

void folderlist_pop(ListBase *list, char *folder)
{
  FolderList *last = static_cast<FolderList *>(list->last);
  if (last == nullptr) {
    return;
  }
  QVI_list_unlink(list, last);
  mem_free_optional(last->foldername);
  mem_free_optional(last);
  // The dropped entry was the current folder and the new last one is where to go back to: popping
  // A, B frees B and writes A. If nothing remains, folder keeps its old text.
  if (const FolderList *now = static_cast<const FolderList *>(list->last)) {
    QVI_str_copy_bounded(folder, now->foldername, QVI_DIR_MAX);
  }
}

bool folderlist_needs_clearing(const SpaceFile *space)
{
  if (space->folders_next == nullptr || space->folders_prev == nullptr || !space->params) {
    return false;
  }
  const FolderList *last = static_cast<const FolderList *>(space->folders_prev->last);
  return last && std::strcmp(last->foldername, space->params->dir) != 0;
}

void folderlist_clear(ListBase *list)
{
  // Only the names are freed in this loop, because entry->next is still needed. The links go
  // afterwards in one call.
  for (FolderList *entry = static_cast<FolderList *>(list->first); entry; entry = entry->next) {
    mem_free_optional(entry->foldername);
  }
  QVI_list_free_links(list);
}

void folderlist_free(ListBase *list)
{
  if (list) {
    folderlist_clear(list);
    mem_free_optional(list);
  }
}

ListBase *folderlist_duplicate(const ListBase *list)
{
  ListBase *copy = static_cast<ListBase *>(MEM_alloc_block_zeroed(sizeof(ListBase), "copy folderlist"));
  for (const FolderList *entry = static_cast<const FolderList *>(list->first); entry;
       entry = entry->next) {
    // Each name is copied again, so either list can be freed without touching the other.
    QVI_list_push_back(copy, entry_new(entry->foldername));
  }
  return copy;
}
