/* Names for new folders and numbered files, and the save-over popup. */
#include "file_ops.h"

#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QKE_context.h"
#include "UI_popup.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include <cstdio>
#include <cstring>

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
    const int len = std::snprintf(name, FILE_NEW_FOLDER_NAME_MAX, "New Folder(%d)", i);
    if (len >= FILE_NEW_FOLDER_NAME_MAX - 1) {
      return false;
    }
  }
}

bool file_name_number_add(char *name, int increment)
{
  char work[QVI_PATH_MAX];
  std::snprintf(work, sizeof(work), "%s", name);
  if (!QVI_path_next_number(work, increment) || std::strlen(work) >= FILE_NEW_FOLDER_NAME_MAX) {
    return false;
  }
  std::strcpy(name, work);
  return true;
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
