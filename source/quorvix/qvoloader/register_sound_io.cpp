/* Registration of the sound group's writer and linkers. */
#include "session_io.h"

#include "scene_io.h"
#include "sound_io.h"

#include "QKE_idtype.h"
#include "QKE_sound.h"

#include "id_types.h"
#include "sound_types.h"

/* What a read sound owns (packed files, the sources library linking opened), for programs that
 * free read documents without having started the kernel's sound module. */
static void qvo_release_sound(ID *id)
{
  QKE_sound_free_data(reinterpret_cast<bSound *>(id));
}

void qvo_register_sound_io(void)
{
  if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(ID_SO)) {
    *slot = qvo_write_sounds;
  }
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_SO)) {
    slots->direct_link = qvo_restore_sound;
    slots->lib_link = qvo_resolve_sound;
  }
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_SO);
  if (ops && !ops->free) {
    ops->free = qvo_release_sound;
  }
}
