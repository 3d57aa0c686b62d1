/* The sound operators: opening sound files as sound blocks, and packing or unpacking the sound
 * of the sequencer's active sound strip. */
#pragma once

#include <cstddef>

#include "QKE_packedfile.h"

/* Registers "SOUND_OT_open", "SOUND_OT_pack" and "SOUND_OT_unpack". */
void ED_operatortypes_sound(void);
/* Fills the editor registry's operator slot of the sound module. */
void ED_sound_hooks_install(void);

/* The entries of the unpack menu of a sound at path carrying pf: their labels and methods. */
using SoundUnpackEntry = QKE_UnpackMenuEntry;
/* The folder, under the document's, that local unpacking uses (the kernel's). */
#define SOUND_UNPACK_FOLDER "sounds"
int sound_unpack_menu_entries(const char *path, PackedFile *pf, SoundUnpackEntry out[5]);
