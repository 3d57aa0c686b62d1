/* The sound group's type writer and linkers, installed by qvo_register_sound_io. */
#pragma once

#include "readfile_intern.h"
#include "writefile_intern.h"

/* Every selected sound: its record, properties and packed bytes; then the buffer is emptied. */
void qvo_write_sounds(WriteData *wd, ListBase *list);
/* Packed files restored, stale audio sources cleared, the cached state kept for linking. */
void qvo_restore_sound(FileData *fd, Main *main, ID *id);
/* Legacy curves resolved; the audio opened again (and cached again when it was). */
void qvo_resolve_sound(FileData *fd, Main *main, ID *id);
