/* Sound data blocks in documents: the record with its properties and packed bytes, the restore
 * of its packed files, and the library linking that opens its audio again.
 *
 * The audio library's sources (handle, cache, playback source) are stored as the stale
 * addresses they were; reading never keeps them. Whether the sound was cached is all that
 * survives, so library linking, once the sound's path and packed bytes are final, can build the
 * cache again. */

#include "sound_io.h"

#include "datablock_io.h"

#include "QVO_format.h"

#include "QKE_sound.h"

#include "id_types.h"
#include "packedfile_types.h"
#include "sound_types.h"

/* ---------------------------------------------------------------------- */
/* Writer                                                                  */

void qvo_write_sounds(WriteData *wd, ListBase *list)
{
  for (bSound *sound = static_cast<bSound *>(list->first); sound;
       sound = static_cast<bSound *>(sound->id.next)) {
    if (!qvo_writer_selects(wd, &sound->id)) {
      continue;
    }
    qvo_write_struct(wd, QVO_idcode_block_code(ID_SO), "bSound", 1, sound);
    qvo_write_id_properties_of(wd, &sound->id);
    qvo_write_packedfile(wd, sound->packedfile);
  }
  /* Sounds end a chunk of undo memory files, so an unchanged sound shares its chunk. */
  qvo_write_bytes(wd, nullptr, 0);
}

/* ---------------------------------------------------------------------- */
/* Direct linking                                                          */

void qvo_restore_sound(FileData *fd, Main * /*main*/, ID *id)
{
  bSound *sound = reinterpret_cast<bSound *>(id);
  const bSound stored = qvo_take_pointers(fd, "bSound", sound);
  sound->id = stored.id;
  qvo_terminate(sound->name);
  /* handle, cache and playback_handle stay cleared: their stored values are stale. */
  sound->cache_on_load = stored.cache ? 1 : 0;
  sound->packedfile = qvo_restore_packedfile(fd, stored.packedfile);
  sound->newpackedfile = qvo_restore_packedfile(fd, stored.newpackedfile);
  sound->ipo = stored.ipo; /* library linking */
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

void qvo_resolve_sound(FileData *fd, Main *main, ID *id)
{
  bSound *sound = reinterpret_cast<bSound *>(id);
  qvo_resolve_id(fd, id, &sound->ipo, ID_IP, 1);
  QKE_sound_load(main, sound);
  if (sound->cache_on_load) {
    QKE_sound_cache_buffer(sound, 1);
  }
  sound->cache_on_load = 0;
}
