/* The recent-files list read at start-up from ".Qlog" in the user folder: one absolute document
 * path per line, most recent first. */

#include "wm_intern.h"

#include "QKE_global.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_linklist.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"

#include <cstdio>
#include <cstring>

// Empties the list from its head until no entry is left, so an empty list is fine. Each entry owns
// its path string, which has to be freed before the entry that points to it.
void wm_recent_files_free(void)
{
  while (RecentFile *recent = static_cast<RecentFile *>(QKE_globals.recent_files.first)) {
    QVI_list_unlink(&QKE_globals.recent_files, recent);
    MEM_free_block(recent->filepath);
    MEM_free_block(recent);
  }
}

void wm_recent_files_load(void)
{
  char path[QVI_PATH_MAX];
  const bool have_path = QVI_path_join_dir_file(path, QVI_dir_home(), WM_RECENT_FILES_NAME);
  // A null list, from a path that does not fit or a file that gives no lines, simply skips the
  // loop and leaves the recent list empty.
  LinkNode *lines = have_path ? QVI_file_read_lines(path) : nullptr;
  wm_recent_files_free();
  int taken = 0;
  for (LinkNode *line = lines; line && taken < QKE_userdef.recent_files; line = line->next) {
    const char *file = static_cast<const char *>(line->value);
    if (!file[0] || !QVI_path_exists(file)) {
      continue;
    }
    if (QVI_str_length_bounded(file, QVI_PATH_MAX) >= QVI_PATH_MAX) {
      std::fprintf(stderr, "%s: a recent file's path is longer than %d characters, skipped\n",
                   path, QVI_PATH_MAX - 1);
      continue;
    }
    // The most recent usable file also becomes the current document path.
    if (taken == 0) {
      QVI_str_copy_bounded(QKE_globals.document_path, file, QVI_PATH_MAX);
    }
    RecentFile *recent = MEM_calloc_struct<RecentFile>("RecentFile");
    // The entry needs its own copy because the lines are freed after the loop.
    recent->filepath = QVI_str_dup(file);
    QVI_list_push_back(&QKE_globals.recent_files, recent);
    taken++;
  }
  QVI_file_free_lines(lines);
  if (!QKE_globals.document_path[0]) {
    QVI_path_join_dir_file(QKE_globals.document_path, QVI_dir_home(), "untitled.quorv");
  }
}
