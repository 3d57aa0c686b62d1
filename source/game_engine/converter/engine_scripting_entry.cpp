#include "QV_EngineScripting.h"

#include "QVI_string.h"

namespace {
char game_document_path[240];
char first_document_path[240];
}  // namespace

void DV_SetupEngineScripting(DV_DravelEngine *, DV_Scene *, Main *, PyObject *,
                             PyObject **r_gamelogic, PyObject **r_gamelogic_keys, int, char **)
{
  *r_gamelogic = nullptr;
  *r_gamelogic_keys = nullptr;
}

void DV_LeaveEngineScripting() {}

void DV_ClearFirstDocumentPath()
{
  first_document_path[0] = '\0';
}

void DV_SetGameDocumentPath(const char *path)
{
  QVI_str_copy_bounded(game_document_path, path, sizeof(game_document_path));
  if (first_document_path[0] == '\0') {
    QVI_str_copy_bounded(first_document_path, path, sizeof(first_document_path));
  }
}

const char *DV_GetGameDocumentPath()
{
  return game_document_path;
}
