/*
 * Keeps the current document path and the first one in fixed buffers. Each set replaces the
 * current path, while the first path stays until it is cleared.
 */
#include "DV_DocumentPaths.h"

#include "QVI_path.h"
#include "QVI_string.h"

static char current_document_path[240];
static char first_document_path[240];

void DV_ClearFirstDocumentPath()
{
  first_document_path[0] = '\0';
}

void DV_SetDocumentPath(const char *path)
{
  QVI_str_copy_bounded(current_document_path, path, sizeof(current_document_path));
  QVI_path_cleanup_file(nullptr, current_document_path);
  // An empty buffer means that no first path is stored yet. It receives the path as given, without
  // the cleanup done above.
  if (first_document_path[0] == '\0') {
    QVI_str_copy_bounded(first_document_path, path, sizeof(first_document_path));
  }
}

const char *DV_CurrentDocumentPath()
{
  return current_document_path;
}

const char *DV_FirstDocumentPath()
{
  return first_document_path;
}
