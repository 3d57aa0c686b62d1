/* Registration of the sound group's writer and linkers. */
#include "session_io.h"

void qvo_register_sound_io(void) {}
