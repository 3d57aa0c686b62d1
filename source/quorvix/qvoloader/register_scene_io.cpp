/* Registration of the scene group's writer and linkers, and of the records-level releases the
 * kernel's scene free uses until the sequencer and the animation kernel provide their own. */
#include "session_io.h"
#include "HOOK_registry.h"

#include "scene_io.h"

#include "QKE_scene.h"

#include "id_types.h"

void qvo_register_scene_io(void)
{
  qvo_register_scene_writer();
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_SC)) {
    slots->direct_link = qvo_restore_scene;
    slots->lib_link = qvo_resolve_scene;
  }
  if (!QKE_scene_hooks.seq_free_editing) {
    HOOK_SET(QKE_scene_hooks, seq_free_editing, qvo_release_editing);
  }
  if (!QKE_scene_hooks.keyingsets_free) {
    HOOK_SET(QKE_scene_hooks, keyingsets_free, qvo_release_keyingsets);
  }
  if (!QKE_scene_hooks.animdata_release) {
    HOOK_SET(QKE_scene_hooks, animdata_release, qvo_release_animdata);
  }
}
