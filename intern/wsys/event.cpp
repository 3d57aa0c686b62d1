/*
 * Releases what a drag-and-drop event carries when the event is deleted: the stored data type
 * selects between a file list, a text block and an image buffer freed through the hook.
 */
#include "WSYS_IEvent.h"
#include "HOOK_registry.h"

#include "WSYS_hooks.h"

#include "MEM_guardedalloc.h"

WSYS_ImageHooks WSYS_image_hooks = {nullptr};
HOOK_TABLE_BEGIN(WSYS_ImageHooks, WSYS_image_hooks)
  HOOK_SLOT(imbuf_release)
HOOK_TABLE_END(WSYS_image_hooks)

WSYS_GUARDED_ALLOC_DEFINE(WSYS_IEvent, "WSYS_IEvent")

void WSYS_EventDragnDrop::freeFileList(WSYS_FileList *list)
{
  if (list == nullptr) {
    return;
  }
  // The strings go first, then their array, then the list, because each step reads the block freed
  // after it.
  for (int32_t i = 0; i < list->count; i++) {
    MEM_free_block(list->strings[i]);
  }
  if (list->strings) {
    MEM_free_block(list->strings);
  }
  MEM_free_block(list);
}

WSYS_EventDragnDrop::~WSYS_EventDragnDrop()
{
  if (m_drag.data == nullptr) {
    return;
  }
  switch (m_drag.dataType) {
  case WSYS_DRAG_FILENAMES:
    freeFileList(static_cast<WSYS_FileList *>(m_drag.data));
    break;
  case WSYS_DRAG_STRING:
    MEM_free_block(m_drag.data);
    break;
  case WSYS_DRAG_IMAGE:
    if (WSYS_image_hooks.imbuf_release) {
      WSYS_image_hooks.imbuf_release(m_drag.data);
    }
    break;
  default:
    break;
  }
}
