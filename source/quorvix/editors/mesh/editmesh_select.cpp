/* The edit-mesh selection model: selection bits of elements and their spreading by select mode,
 * the selection history and the active element, f-gons, and the counts of selected elements. */

#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

/* ---- Selection history ---- */

static EditMeshSelection *history_find(const EditMesh *em, const void *element)
{
  for (auto *entry = static_cast<EditMeshSelection *>(em->selected.first); entry;
       entry = entry->next) {
    if (entry->data == element) {
      return entry;
    }
  }
  return nullptr;
}

void EM_selection_history_add(EditMesh *em, void *element, int type)
{
  if (history_find(em, element)) {
    return;
  }
  auto *entry = static_cast<EditMeshSelection *>(
      MEM_alloc_block_zeroed(sizeof(EditMeshSelection), "Edit Selection"));
  entry->type = short(type);
  entry->data = element;
  QVI_list_push_back(&em->selected, entry);
}

void EM_selection_history_remove(EditMesh *em, const void *element)
{
  if (EditMeshSelection *entry = history_find(em, element)) {
    QVI_list_unlink_free(&em->selected, entry);
  }
}
